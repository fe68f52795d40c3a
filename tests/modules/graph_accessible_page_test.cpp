// A graph on an HTML page through the real modules and host: a
// generic-document graph view on a client device writes its description
// into the page's body as the parameters of an embedding object, and with
// accessible graphs asked for, the accessible document of kind
// "accessible" (made by 6167) writes the description in words and a table
// of the rows after it at "Generate". The page is read back by xmllint and
// by the system python's HTML parser.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/abi/graph_describe.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/graph_options.h"
#include "host/output/graph_procs.h"
#include "tests/modules/document_fixture.h"
#include "tests/modules/graph_recorder.h"

namespace qor::testing {
namespace {

class GraphAccessiblePageTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    store_example_tagset("graph_xml.tpl", "tagsets.graph_xml");
    graph_devices_make(dir_ + "/catalog");
    options_ = graph_options_block_open(0);
    ASSERT_NE(options_, nullptr);
    kept_switch_ = options_->accessible_switch;
  }
  void TearDown() override {
    options_->accessible_switch = kept_switch_;
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) host::object_destroy(*it);
    host::catalog_root_set("");
    DocumentFixture::TearDown();
  }
  void* keep(void* o) {
    objects_.push_back(o);
    return o;
  }
  static void call_out(void* o, int32_t m, std::vector<ArgRecord> args, void** out) {
    ASSERT_EQ(invoke_method(o, nullptr, m, static_cast<int32_t>(args.size()), args.data()), ST_OK);
    if (out != nullptr) *out = args[0].as_ptr();
  }
  static HostString* str(std::string_view text) {
    return host_string_new(nullptr, text.data(), static_cast<uint32_t>(text.size()));
  }
  // A flat bar chart of the sum of Sales by Region.
  void* bar_chart(const char* label) {
    void* t = nullptr;
    EXPECT_EQ(host::object_new("template", "graph", &t), ST_OK);
    keep(t);
    ArgRecord settings[2] = {arg_string(DA_DESCRIPTION, str(label)), arg_int(GR_FLAT, 1)};
    EXPECT_GE(object_set_attributes(t, 2, settings), 0);
    void* cd = nullptr;
    call_out(t, MID_ADD_CHART_DATA,
             {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("d"))}, &cd);
    for (const auto& [role, column] :
         std::vector<std::pair<int32_t, const char*>>{{1, "Region"}, {9, "Sales"}}) {
      void* r = nullptr;
      call_out(cd, MID_ADD_ROLE,
               {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str(column)),
                arg_int(GA_ROLE, role), arg_string(GA_ROLE_COLUMN, str(column))},
               &r);
      ArgRecord sum = arg_int(GA_ROLE_STATISTIC, 2);
      EXPECT_GE(object_set_attributes(r, 1, &sum), 0);
    }
    void* chart = nullptr;
    call_out(t, MID_ADD_CHART,
             {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("c")),
              arg_int(GA_CHART_KIND, 2)},
             &chart);
    ArgRecord named = arg_string(GA_CHART_DATA_NAME, str("d"));
    EXPECT_GE(object_set_attributes(chart, 1, &named), 0);
    return t;
  }

  // The graph played on a page of the test's HTML tagset as a markup view
  // plays it: device choice, files, set-up, one write with the end flag,
  // then the accessible document generated and destroyed; the page's text.
  std::string page(void* templ, void* rows, const char* device) {
    void* body = named_document();
    // A document of its own beside the page's, for a destination named
    // otherwise than the one whose graphs go to the page's document itself.
    ArgRecord settings[2] = {arg_int(DOC_SEPARATE, 1), arg_text(DOC_DESTINATION, "HTML")};
    EXPECT_GE(object_set_attributes(body, 2, settings), 0);
    void* output = nullptr;
    EXPECT_EQ(host::object_new("RPX", "OUTPUT", &output), ST_OK);
    keep(output);
    auto* o = part<OutputObjectRecord>(output);
    o->template_object = templ;
    o->document = body;
    o->device = CountedText{std::strlen(device), device};
    void* view = nullptr;
    EXPECT_EQ(host::object_new("GENDOC", "graph_view", &view), ST_OK);
    GraphViewInstance* v = graph_view_instance(view);
    GraphViewHostFields* h = graph_view_host(v);
    h->trace_flags = &h->trace_word;
    h->view_data = rows;
    h->graph_template = templ;
    h->output_object = output;
    const auto call = [&](int32_t method, std::vector<ArgRecord> args) {
      return invoke_method(view, nullptr, method, static_cast<int32_t>(args.size()), args.data());
    };
    EXPECT_EQ(call(MID_GV_CHOOSE_DEVICE, {arg_int(GV_FALLBACK, 0)}), ST_OK);
    EXPECT_EQ(call(MID_GV_PREPARE_FILES,
                   {arg_int(ARG_MAIN, kOutputKindClient), arg_object(DOC_BODY_STREAM, body)}),
              ST_OK);
    EXPECT_EQ(call(MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}), ST_OK);
    host::GraphData* d = host::graph_data_of(rows);
    std::vector<uint8_t> records;
    host::graph_data_records(d, 0, d->rows.size(), &records);
    EXPECT_EQ(call(MID_VIEW_WRITE,
                   {arg_pointer(ARG_MAIN, records.data()),
                    arg_int(ARG_MAIN, static_cast<int32_t>(d->rows.size())), arg_int(ARG_MAIN, 1)}),
              ST_OK);
    EXPECT_EQ(v->gendoc.failed, 0);
    if (void* accessible = v->gendoc.accessible_document) {
      EXPECT_EQ(invoke_method(body, nullptr, MID_DOC_FLUSH, 0, nullptr), ST_OK);
      ArgRecord generate[2] = {arg_text(ARG_MAIN, "Generate"), arg_int(ARG_ONE_CALL, 1)};
      EXPECT_EQ(invoke_method(accessible, nullptr, MID_EVENT, 2, generate), ST_OK);
      EXPECT_EQ(invoke_method(accessible, nullptr, MID_DOC_FLUSH, 0, nullptr), ST_OK);
      EXPECT_EQ(host::object_destroy(accessible), ST_OK);
      v->gendoc.accessible_document = nullptr;
    }
    EXPECT_EQ(host::object_destroy(view), ST_OK);
    host::object_destroy(body);
    forget(body);
    return file(dir_ + "/out/body.html");
  }
  // What the page check of the test data reads of a page.
  static std::string checked(const std::string& path) {
    const std::string command = "python3 " + std::string(QOR_SOURCE_DIR) +
                                "/tests/data/graph_accessible/page_check.py " + path + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return "python3 could not be started";
    std::string said;
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) said += buf;
    pclose(p);
    return said;
  }

  GraphOptionsBlock* options_ = nullptr;
  uint8_t kept_switch_ = 0;
  std::vector<void*> objects_;
};

TEST_F(GraphAccessiblePageTest, TheClientObjectCarriesTheDescriptionAndTheAccessibleTextFollows) {
  options_->accessible_switch = 1;
  void* rows = keep(region_sales_data({{"East", 12.5}, {"West", 7}, {"R&D <lab>", 3}}));
  const std::string html = page(bar_chart("Sales \"by\" region"), rows, "JAVA");
  ASSERT_FALSE(html.empty());
  const std::string path = dir_ + "/out/page.html";
  {
    std::ofstream out(path);
    out << "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n"
        << html << "</body></html>\n";
  }
  int status = 0;
  EXPECT_EQ(xmllint_html(path, &status), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(checked(path),
            "object application/x-java-applet\n"
            "pieces 3 count 3\n"
            // Values on the client road are rendered twice: the control reads
            // them once more.
            "description GraphRADIdedud variables Region,Sales values East,12.5,West,7,"
            "R&amp;D &lt;lab&gt;,3\n"
            "label Sales \"by\" region\n"
            "sentence Vertical bar chart of Sales (sum) by Region.\n"
            "head Region|Sales (sum)\n"
            "row East|12.5\n"
            "row West|7\n"
            "row R&D <lab>|3\n");
}

// Without the switch no accessible text; a control's object carries its
// class identifier, an applet's its type, both the description's pieces.
TEST_F(GraphAccessiblePageTest, WithoutTheSwitchThereIsNoAccessibleText) {
  options_->accessible_switch = 0;
  struct Case {
    const char* device;
    int32_t border;
    std::string object;
  };
  const Case cases[] = {{"JAVA", 0, "object application/x-java-applet\n"},
                        {"ACTIVEX", 1, std::string("object ") + kGraphControlClassId + "\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    void* graph = bar_chart("Plain");
    ArgRecord border = arg_int(GA_LEGEND_BORDER, c.border);
    ASSERT_GE(object_set_attributes(graph, 1, &border), 0);
    const std::string html = page(graph, keep(region_sales_data({{"East", 1}})), c.device);
    // A graph with a border is drawn inside its border's container.
    EXPECT_EQ(html.find("<div class=\"graph-border\">\n<object") != std::string::npos,
              c.border != 0)
        << html;
    EXPECT_EQ(html.find("graph-description"), std::string::npos) << html;
    EXPECT_NE(html.find("<param name=\"GraphXMLParam1\""), std::string::npos) << html;
    EXPECT_NE(html.find("<param name=\"XMLPARMCOUNT\" value=\"3\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<param name=\"description\" value=\"Plain\">"), std::string::npos) << html;
    const std::string path = dir_ + "/out/page.html";
    std::ofstream(path) << html;
    int status = 0;
    EXPECT_EQ(xmllint_html(path, &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(checked(path),
              c.object +
                  "pieces 3 count 3\n"
                  "description GraphRADIdedud variables Region,Sales values East,1\n");
  }
}

}  // namespace
}  // namespace qor::testing
