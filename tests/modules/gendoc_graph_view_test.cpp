// The generic-document graph view's set-up, device choice and common
// methods, against an output object and a recording document of the
// test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_events;

// The output object: its document, style, graph tagset and device.
struct FakeOutput {
  void* document;
  void* style;
  uint64_t tagset_length;
  const char* tagset;
  uint64_t device_length;
  const char* device;
};
// The output document.
struct FakeDocument {
  int32_t separate;
  int32_t kind;
  uint64_t destination_length;
  const char* destination;
};

std::string arg_line(int32_t number, int32_t count, const ArgRecord* args) {
  std::string line = std::to_string(number);
  for (int32_t i = 0; i < count; ++i) {
    const ArgRecord& r = args[i];
    line += " " + std::to_string(r.key) + "=";
    if (r.type == AT_TEXT) {
      line += "\"" + std::string(r.text() != nullptr ? r.text() : "", r.text_length()) + "\"";
    } else if (r.type == AT_INT) {
      line += std::to_string(r.as_int());
    } else if (r.type == AT_YESNO) {
      line += r.as_yes() ? "yes" : "no";
    } else {
      line += "t" + std::to_string(r.type);
    }
  }
  return line;
}

Status record_event(void*, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  g_events.push_back(arg_line(number, count, args));
  return ST_OK;
}

void define_fakes() {
  static bool defined = false;
  if (defined) return;
  defined = true;
  static const AttrRow kOutputRows[] = {
      host::host_attr_row(OA_DOCUMENT, offsetof(FakeOutput, document), ATTR_PLAIN, AT_OBJECT),
      host::host_attr_row(OA_STYLE, offsetof(FakeOutput, style), ATTR_PLAIN, AT_OBJECT),
      host::host_attr_row(OA_GRAPH_TAGSET, offsetof(FakeOutput, tagset_length), ATTR_PLAIN,
                          AT_TEXT),
      host::host_attr_row(OA_DEVICE, offsetof(FakeOutput, device_length), ATTR_PLAIN, AT_TEXT)};
  host::host_class_define(
      {"VIEWTEST", "GRAPHOUT", "RPX.RPX", sizeof(FakeOutput), nullptr, 0, kOutputRows, 4});
  static const host::HostMethod kDocMethods[] = {{MID_EVENT, &record_event},
                                                 {MID_DOC_FLUSH, &record_event},
                                                 {MID_STYLE_PUSH, &record_event},
                                                 {MID_STYLE_POP, &record_event}};
  static const AttrRow kDocRows[] = {
      host::host_attr_row(DOC_SEPARATE, offsetof(FakeDocument, separate), ATTR_PLAIN, AT_INT),
      host::host_attr_row(DOC_KIND, offsetof(FakeDocument, kind), ATTR_PLAIN, AT_INT),
      host::host_attr_row(DOC_DESTINATION, offsetof(FakeDocument, destination_length), ATTR_PLAIN,
                          AT_TEXT)};
  host::host_class_define(
      {"VIEWTEST", "GRAPHDOC", "RPX.RPX", sizeof(FakeDocument), kDocMethods, 4, kDocRows, 3});
}

template <class T>
T* part(void* object) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

class GendocGraphViewTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    define_fakes();
    g_events.clear();
    std::string root = (fs::temp_directory_path() / "qor-gview-XXXXXX").string();
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    root_ = root;
    for (int i = 0; i < 10; ++i) {
      fs::create_directories(root_ / ("gdevice" + std::to_string(i)) / "devices");
    }
    fs::create_directories(root_ / "qorhelp" / "devices");
    host::catalog_root_set(root_.string());
    for (const auto& [name, cls] : std::vector<std::pair<std::string, int>>{
             {"activex", 7200}, {"png", 7201}, {"java", 7202}, {"javaimg", 7203}, {"odd", 7204}}) {
      std::ofstream(root_ / "gdevice0" / "devices" / (name + ".dev")) << "class = " << cls << "\n";
    }
    document_ = make("VIEWTEST", "GRAPHDOC");
    output_ = make("VIEWTEST", "GRAPHOUT");
    part<FakeOutput>(output_)->document = document_;
    part<FakeDocument>(document_)->kind = kOutputKindMarkup;
  }
  void TearDown() override {
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) host::object_destroy(*it);
    host::catalog_root_set("");
    fs::remove_all(root_);
  }
  void* make(const char* family, const char* cls) {
    void* o = nullptr;
    EXPECT_EQ(host::object_new(family, cls, &o), ST_OK) << family << "." << cls;
    if (o != nullptr) objects_.push_back(o);
    return o;
  }
  void set_device(const char* name) {
    part<FakeOutput>(output_)->device = name;
    part<FakeOutput>(output_)->device_length = std::strlen(name);
  }
  GraphViewInstance* view(void* templ = nullptr) {
    view_ = make("GENDOC", "graph_view");
    GraphViewInstance* v = graph_view_instance(view_);
    GraphViewHostFields* h = graph_view_host(v);
    h->trace_flags = &h->trace_word;
    h->graph_template = templ;
    h->output_object = output_;
    return v;
  }
  static Status call(void* o, int32_t method, std::vector<ArgRecord> args) {
    return invoke_method(o, nullptr, method, static_cast<int32_t>(args.size()), args.data());
  }
  static std::vector<int32_t> messages() {
    std::vector<int32_t> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message) out.push_back(r.group * 10000 + r.number);
    }
    return out;
  }
  std::string lookup(const char* name) {
    GraphViewInstance* v = graph_view_instance(view_);
    const char* text = nullptr;
    int32_t length = 0;
    auto fn =
        reinterpret_cast<GraphAttributeLookup>(host::callback_function(v->gendoc.attribute_lookup));
    EXPECT_EQ(
        fn(v->gendoc.attribute_list, name, static_cast<int32_t>(std::strlen(name)), &text, &length),
        ST_OK);
    return text != nullptr ? std::string(text, static_cast<size_t>(length)) : "<none>";
  }

  fs::path root_;
  void* document_ = nullptr;
  void* output_ = nullptr;
  void* view_ = nullptr;
  std::vector<void*> objects_;
};

TEST_F(GendocGraphViewTest, WithoutAFileTheOutputDocumentTakesTheEvents) {
  for (int32_t kind : {kOutputKindMarkup, kOutputKindClient}) {
    SCOPED_TRACE(kind);
    part<FakeDocument>(document_)->kind = kind;
    GraphViewInstance* v = view();
    ASSERT_EQ(call(view_, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}), ST_OK);
    EXPECT_EQ(v->gendoc.graph_document, document_);
    EXPECT_EQ(v->gendoc.output_kind, kind);
    EXPECT_EQ(v->gendoc.xml_param_counter, 1);
    EXPECT_EQ(v->gendoc.description_head_pending, 1);
    EXPECT_EQ(v->gendoc.failed, 0);
    ASSERT_NE(v->gendoc.attribute_list, nullptr);
    ASSERT_NE(v->gendoc.name_length_list, nullptr);
    EXPECT_EQ(v->gendoc.name_length_list[0], -1);
  }
}

TEST_F(GendocGraphViewTest, TheDeviceChoiceFallsBackWithItsMessages) {
  struct Case {
    const char* device;
    int32_t fallback;
    int32_t device_class;
    std::vector<int32_t> messages;
  };
  const Case cases[] = {
      {"JAVA", 0, 7202, {}},
      {"PNG", 0, 7201, {}},
      {"JAVA", 1, 7203, {5801127}},
      {"ACTIVEX", 1, 7203, {5801128}},
      {"ODD", 0, 7203, {5800777, 5800533}},
      {"NOSUCH", 0, 7203, {5800777, 5800533}},
      {"JAVAIMG PLUS", 0, 7203, {}},  // cut to 8 characters
      {"JAVAPLUS", 0, 7203, {5800777, 5800533}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.fallback));
    set_device(c.device);
    GraphViewInstance* v = view();
    host::host_records_clear();
    ASSERT_EQ(call(view_, 6165, {arg_int(GV_FALLBACK, c.fallback)}), ST_OK);
    EXPECT_EQ(v->base.device_class, c.device_class);
    EXPECT_EQ(v->gendoc.image_mode, c.device_class == 7201 || c.device_class == 7203 ? 1 : 0);
    EXPECT_EQ(v->gendoc.output_document, document_);
    EXPECT_EQ(messages(), c.messages);
  }
  // With the control image device known, a control falls back to it.
  std::ofstream(root_ / "gdevice0" / "devices" / "actximg.dev") << "class = 7201\n";
  set_device("ACTIVEX");
  GraphViewInstance* v = view();
  host::host_records_clear();
  ASSERT_EQ(call(view_, 6165, {arg_int(GV_FALLBACK, 1)}), ST_OK);
  EXPECT_EQ(v->base.device_class, 7201);
  EXPECT_EQ(messages(), std::vector<int32_t>{5801126});
}

TEST_F(GendocGraphViewTest, TheAttributeLookupReadsPairsByName) {
  view();
  ASSERT_EQ(call(view_, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}), ST_OK);
  void* list = graph_view_instance(view_)->gendoc.attribute_list;
  EXPECT_EQ(lookup("missing"), "<none>");  // an empty list
  const std::string long_name(56, 'n');
  for (const std::string& name : {std::string("x"), long_name, long_name + "n"}) {
    ASSERT_EQ(call(list, MID_PUT, {arg_text(0, name.c_str()), arg_text(0, ("v" + name).c_str())}),
              ST_OK);
  }
  EXPECT_EQ(lookup("x"), "vx");
  EXPECT_EQ(lookup(long_name.c_str()), "v" + long_name);
  // A name longer than 56 bytes is never found.
  EXPECT_EQ(lookup((long_name + "n").c_str()), "<none>");
  EXPECT_EQ(lookup("missing"), "<none>");
}

TEST_F(GendocGraphViewTest, EscapingColoursAndTheGraphIdentifier) {
  view();
  ASSERT_EQ(call(view_, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}), ST_OK);
  struct Escape {
    std::string in;
    std::string out;
  };
  const Escape escapes[] = {
      {"plain text  ", "plain text"},
      {"a\tb\x01", "a b"},
      {"back\\slash", "back\\\\slash"},
      {"say \"hi\"", "say \\\"hi\\\""},
  };
  for (const Escape& e : escapes) {
    std::string text = e.in;
    ArgRecord args[2] = {arg_text(0, text.data(), static_cast<uint32_t>(text.size())),
                         arg_text(0, "", 0)};
    ASSERT_EQ(invoke_method(view_, nullptr, 2106, 2, args), ST_OK);
    EXPECT_EQ(std::string(args[1].text(), args[1].text_length()), e.out) << e.in;
  }
  char buffer[16];
  ArgRecord cx[2] = {arg_text(0, "red"), arg_text(0, buffer, sizeof buffer)};
  ASSERT_EQ(invoke_method(view_, nullptr, 1409, 2, cx), ST_OK);
  EXPECT_EQ(std::string(cx[1].text(), cx[1].text_length()), "CXFF 0 0");

  ASSERT_EQ(call(view_, 2605, {}), ST_OK);
  const std::string id = lookup("graphid");
  EXPECT_EQ(id.rfind("Graph_", 0), 0u) << id;
  EXPECT_EQ(id.substr(id.size() - 3), "006") << id;
}

}  // namespace
}  // namespace qor::testing
