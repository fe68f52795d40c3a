// Graph documents through the real host and tagset module: a markup
// document of kind "graph" running the example graph tagset on a file of its
// own or on another document's body stream, its text conversions (915, 918),
// the pairs an event lends through its attribute lookup, and what graph
// views read of output objects (897, 4963) and of the data class (330, 331,
// 335 and the observation records).
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/abi/output.h"
#include "common/graph_options.h"
#include "host/output/graph_procs.h"
#include "tests/modules/document_fixture.h"
#include "tests/modules/graph_recorder.h"

namespace qor::testing {
namespace {

// The pairs of the test's attribute list, read as a graph view's lookup reads them.
Status lookup(void* list, const char* name, int32_t length, const char** text, int32_t* out) {
  *text = nullptr;
  *out = 0;
  // The name is passed with its own length, so it needs no terminator. Record 1 starts as an empty
  // text and is where MID_GET leaves the value.
  ArgRecord get[2] = {arg_text(0, name, static_cast<uint32_t>(length)), arg_empty(0, AT_TEXT)};
  const Status s = invoke_method(list, nullptr, MID_GET, 2, get);
  // A get that fails, as for a name the list lacks, is not an error to the caller: it sees ST_OK
  // with the null text and length 0 set at the top. That is how an optional attribute reads as
  // having no value.
  if (s < 0) return ST_OK;
  *text = get[1].text();
  *out = static_cast<int32_t>(get[1].text_length());
  return ST_OK;
}

// Tests here make a document through the class manager, drive it with MID_EVENT calls and compare
// the resulting file with the exact expected text.
class GraphDocumentTest : public DocumentFixture {
 protected:
  // The tagset is stored before a test body runs, because the documents name it by its path,
  // tagsets.graph_xml, when they are created.
  void SetUp() override {
    DocumentFixture::SetUp();
    store_example_tagset("graph_xml.tpl", "tagsets.graph_xml");
  }
  // ("markup", "document") of kind "graph" with these records.
  Status graph_document(std::vector<ArgRecord> extra, void** out) {
    // The order of the first records matters: the out object stands at index 2 and is read back
    // from there after the call.
    std::vector<ArgRecord> args = {arg_text(ARG_FAMILY, "markup"), arg_text(ARG_CLASS, "document"),
                                   arg_object(ARG_OUT_OBJECT, nullptr), arg_text(GV_KIND, "graph"),
                                   arg_text(OA_GRAPH_TAGSET, "tagsets.graph_xml")};
    // The extra records go at the end so that the out object stays at index 2. The insert may move
    // the vector's storage, so data() is taken after it.
    args.insert(args.end(), extra.begin(), extra.end());
    const Status s = invoke_method(host::class_manager(), nullptr, MID_NEW_OBJECT,
                                   static_cast<int32_t>(args.size()), args.data());
    *out = args[2].as_ptr();
    // The out pointer is written on failure too, which lets the test of a refused creation check
    // that it is null.
    return s;
  }
  // A conversion leaves its result on the document, where ATTR_RENDERED_TEXT reads it. Returning a
  // string keeps the result apart from what the next conversion writes there.
  static std::string converted(void* d, int32_t method, std::vector<ArgRecord> args) {
    EXPECT_EQ(invoke_method(d, nullptr, method, static_cast<int32_t>(args.size()), args.data()),
              ST_OK);
    return text_attr(d, ATTR_RENDERED_TEXT);
  }
};

// Follows one document from creation to closed file: attributes first, then text conversions, then
// a small element tree whose bytes are compared in full. The conversions leave no trace in the
// file, as the expected text shows.
TEST_F(GraphDocumentTest, AGraphDocumentWritesItsFileWithTheGraphTagset) {
  const std::string path = dir_ + "/out/g.xml";
  void* d = nullptr;
  ASSERT_EQ(graph_document({arg_text(GV_GRAPH_FILE, path.c_str())}, &d), ST_OK);
  ASSERT_NE(d, nullptr);
  // The document was asked for as kind "graph", yet its output kind is markup, since DOC_KIND
  // reports another thing than GV_KIND.
  EXPECT_EQ(int_attr(d, DOC_KIND), kOutputKindMarkup);
  ArgRecord stream = arg_object(DOC_BODY_STREAM, nullptr);
  ASSERT_EQ(object_get_attributes(d, 1, &stream), ST_OK);
  // With a file of its own the document is its own body stream. The next test passes another
  // document in this attribute instead.
  EXPECT_EQ(stream.as_ptr(), d);

  // Texts through the tagset's map; with a mark, lines joined at it.
  EXPECT_EQ(converted(d, MID_RENDER_TEXT, {arg_text(0, "a<b & \"c\"")}),
            "a&lt;b &amp; &quot;c&quot;");
  // A byte that begins no UTF-8 character becomes U+FFFD; characters stay.
  EXPECT_EQ(converted(d, MID_RENDER_TEXT, {arg_text(0, "\xC3\xA9\xFF|\xE2\x82|\xF0\x9F\x98\x80")}),
            "\xC3\xA9\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|\xF0\x9F\x98\x80");
  // Both "\n" and "\r\n" count as one line end: the input has one of each and gives two marks with
  // no "\r" left over. The ">" still goes through the tagset's map, while the mark itself is put
  // in unchanged.
  EXPECT_EQ(converted(d, MID_PREPARE_TEXT,
                      {arg_text(0, "x\ny\r\nz>"), arg_text(ARG_LINE_BREAK_MARK, "^[n]^")}),
            "x^[n]^y^[n]^z&gt;");

  // An element with its records and the pairs its lookup lends, by name.
  void* list = nullptr;
  ASSERT_EQ(host::object_new("collection", "AssociativeArray", &list), ST_OK);
  // Width carries trailing blanks on purpose, and the file must show Width="640" without them.
  // Format is put first but written last, so the order of attributes in the element does not
  // follow the order of the puts.
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"Format", "F8.2"}, {"Width", "640                             "}}) {
    ArgRecord put[2] = {arg_text(0, name), arg_text(0, value)};
    ASSERT_EQ(invoke_method(list, nullptr, MID_PUT, 2, put), ST_OK);
  }
  // The plain function is wrapped as a host callback so that it can travel in an argument record.
  // It must stay alive until the last event that carries it and is freed at the end of the test.
  void* callback = nullptr;
  ASSERT_EQ(host_callback_make(reinterpret_cast<void*>(&lookup), &callback, nullptr, nullptr),
            ST_OK);
  // An event with neither ARG_FINISH nor ARG_ONE_CALL opens an element, which stays open until the
  // same name arrives with ARG_FINISH.
  ArgRecord start[1] = {arg_text(0, "GraphRADIdedud")};
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 1, start), ST_OK);
  // ARG_ONE_CALL makes an element complete in itself. The id and name come from their own records,
  // while Width and Format are reached through the callback, which takes the list as its first
  // argument.
  ArgRecord variable[6] = {arg_text(0, "Variable"),
                           arg_int(ARG_ONE_CALL, 1),
                           arg_text(ARG_REF_ID, "Sales9"),
                           arg_text(ARG_NAME, "Sales"),
                           arg_make(ARG_ATTRIBUTE_LOOKUP, AT_CALLBACK, arg_bits(callback)),
                           arg_handle(ARG_ATTRIBUTE_LIST, list)};
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 6, variable), ST_OK);
  // Without the lookup the same names have no value.
  ArgRecord plain[3] = {arg_text(0, "Variable"), arg_int(ARG_ONE_CALL, 1),
                        arg_text(ARG_NAME, "Bare")};
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 3, plain), ST_OK);
  ArgRecord finish[2] = {arg_text(0, "GraphRADIdedud"), arg_int(ARG_FINISH, 1)};
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 2, finish), ST_OK);
  // Flush and close come before the file is read, so that the comparison sees all that was
  // written.
  ASSERT_EQ(invoke_method(d, nullptr, MID_DOC_FLUSH, 0, nullptr), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_DOC_CLOSE, 0, nullptr), ST_OK);
  EXPECT_EQ(file(path),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GraphRADIdedud>\n"
            "<Variable id=\"Sales9\" name=\"Sales\" Width=\"640\" Format=\"F8.2\"/>\n"
            "<Variable name=\"Bare\"/>\n</GraphRADIdedud>\n");
  // The document goes first, so the list and the callback it was lent outlive it.
  host::object_destroy(d);
  host::object_destroy(list);
  host_callback_free(callback);
}

// Covers the other way to give a graph document somewhere to write: DOC_BODY_STREAM holds an
// existing document and no file name is passed.
TEST_F(GraphDocumentTest, WithoutAFileItWritesIntoTheOtherDocumentsBodyStream) {
  void* body = named_document();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(int_attr(body, DOC_KIND), kOutputKindClient);  // the test tagset writes HTML
  void* d = nullptr;
  ASSERT_EQ(graph_document({arg_object(DOC_BODY_STREAM, body)}, &d), ST_OK);
  // Inside another document the description has no XML declaration.
  for (std::vector<ArgRecord> event : {std::vector<ArgRecord>{arg_text(0, "GraphRADIdedud")},
                                       {arg_text(0, "GraphData")},
                                       {arg_text(0, "GraphData"), arg_int(ARG_FINISH, 1)},
                                       {arg_text(0, "GraphRADIdedud"), arg_int(ARG_FINISH, 1)}}) {
    // The events nest GraphData inside GraphRADIdedud, and the finishes come in reverse order of
    // the starts, as the expected file shows.
    ASSERT_EQ(
        invoke_method(d, nullptr, MID_EVENT, static_cast<int32_t>(event.size()), event.data()),
        ST_OK);
  }
  // The graph document is destroyed before the body it writes into. The body was destroyed by hand
  // too, so the fixture is told to forget it before the file is read.
  host::object_destroy(d);
  host::object_destroy(body);
  forget(body);
  EXPECT_EQ(file(dir_ + "/out/body.html"),
            "<GraphRADIdedud>\n<GraphData>\n</GraphData>\n</GraphRADIdedud>\n");
}

// A document of kind "accessible" on a file of its own gathers the
// description's events and writes them in words at "Generate": the byline,
// a plot's subplots, an overlaid chart in depth, variables of other kinds
// and no table where the graph lists no rows.
TEST_F(GraphDocumentTest, AnAccessibleDocumentWritesTheDescriptionInWordsAtGenerate) {
  const std::string path = dir_ + "/out/described.html";
  void* d = nullptr;
  // These are the records graph_document would build except for the kind, which that helper fixes
  // as "graph". The out object is again at index 2.
  std::vector<ArgRecord> args = {arg_text(ARG_FAMILY, "markup"),
                                 arg_text(ARG_CLASS, "document"),
                                 arg_object(ARG_OUT_OBJECT, nullptr),
                                 arg_text(GV_KIND, "accessible"),
                                 arg_text(OA_GRAPH_TAGSET, "tagsets.graph_xml"),
                                 arg_text(GV_GRAPH_FILE, path.c_str())};
  ASSERT_EQ(invoke_method(host::class_manager(), nullptr, MID_NEW_OBJECT,
                          static_cast<int32_t>(args.size()), args.data()),
            ST_OK);
  d = args[2].as_ptr();
  ASSERT_NE(d, nullptr);
  void* list = nullptr;
  ASSERT_EQ(host::object_new("collection", "AssociativeArray", &list), ST_OK);
  void* callback = nullptr;
  ASSERT_EQ(host_callback_make(reinterpret_cast<void*>(&lookup), &callback, nullptr, nullptr),
            ST_OK);
  // One step of the scripted description. The form doubles as the key of an extra record, so 0
  // adds no record and means a start.
  struct Event {
    const char* name;
    int16_t form;  // 0 start, ARG_FINISH or ARG_ONE_CALL
    std::vector<std::pair<const char*, const char*>> pairs;
  };
  // Order carries meaning here: the variables after the subplots belong to the first plot, and
  // those after graph_type belong to the overlaid chart. Month is therefore given twice.
  const Event events[] = {
      {"definition", 0, {{"label", "Profit & loss"}, {"index", "G1234567"}}},
      {"by_information", ARG_ONE_CALL, {{"bygroup", "Year=2026"}}},
      {"subplot_type", 0, {}},
      {"subplot_table", 0, {{"graphtype", "line plot"}, {"value", "East"}}},
      {"subplot_table", 0, {{"graphtype", "regression plot"}, {"value", "West"}}},
      {"subplot_type", ARG_FINISH, {}},
      {"primary_variables", 0, {{"variable", "Month"}, {"type", "category"}}},
      {"primary_variables",
       0,
       {{"variable", "Profit"}, {"type", "response"}, {"statistic", "mean"}, {"by", "TRUE"}}},
      {"graph_type",
       0,
       {{"overlay", "TRUE"}, {"dimension", "3-D"}, {"graphtype", "vertical bar chart"}}},
      {"primary_variables", 0, {{"variable", "Month"}, {"type", "category"}}},
      {"other_variables", 0, {{"variable", "Region"}, {"type", "group"}, {"first", "TRUE"}}},
      {"other_variables", 0, {{"type", "frequency value"}}},
      {"end_description", ARG_ONE_CALL, {}},
      {"write_data", ARG_ONE_CALL, {{"startrow", "true"}, {"value", "Jan"}}},
      {"end_data", ARG_ONE_CALL, {}},
      {"no_table", ARG_ONE_CALL, {}},
      {"definition", ARG_FINISH, {}},
      {"Generate", ARG_ONE_CALL, {}},
  };
  for (const Event& e : events) {
    SCOPED_TRACE(e.name);
    // One list serves all the events, so it is emptied before each. Otherwise a pair such as
    // overlay=TRUE would still be found by the lookup during later events.
    ASSERT_EQ(invoke_method(list, nullptr, MID_CLEAR, 0, nullptr), ST_OK);
    for (const auto& [name, value] : e.pairs) {
      ArgRecord put[2] = {arg_text(0, name), arg_text(0, value)};
      ASSERT_EQ(invoke_method(list, nullptr, MID_PUT, 2, put), ST_OK);
    }
    std::vector<ArgRecord> event = {arg_text(0, e.name),
                                    arg_make(ARG_ATTRIBUTE_LOOKUP, AT_CALLBACK, arg_bits(callback)),
                                    arg_handle(ARG_ATTRIBUTE_LIST, list)};
    // The form is added as a record with the value 1, keyed by ARG_FINISH or ARG_ONE_CALL.
    if (e.form != 0) event.push_back(arg_int(e.form, 1));
    ASSERT_EQ(
        invoke_method(d, nullptr, MID_EVENT, static_cast<int32_t>(event.size()), event.data()),
        ST_OK);
  }
  ASSERT_EQ(invoke_method(d, nullptr, MID_DOC_FLUSH, 0, nullptr), ST_OK);
  host::object_destroy(d);
  host::object_destroy(list);
  host_callback_free(callback);
  // Month as category and Profit as response with statistic mean give "Profit (mean) by Month",
  // and the two subplot tables give the list for East and West. The overlaid chart has a category
  // alone, so it reads "of Month". The frequency entry names no variable and gets a sentence about
  // its type. The value Jan from write_data appears nowhere.
  EXPECT_EQ(file(path),
            "<div class=\"graph-description\" id=\"G1234567\">\n"
            "<p class=\"graph-label\">Profit &amp; loss</p>\n"
            "<p class=\"graph-byline\">Year=2026</p>\n"
            "<p>Plot of Profit (mean) by Month: line plot for East, regression plot for West.</p>\n"
            "<p>Overlaid on it: 3-D vertical bar chart of Month.</p>\n"
            "<p>Group: Region.</p>\n"
            "<p>The frequency value is shown.</p>\n"
            "</div>\n");
  int status = 0;
  // The same file is also put through an HTML check, which must print nothing and end with status
  // 0.
  EXPECT_EQ(xmllint_html(path, &status), "");
  EXPECT_EQ(status, 0);
}

TEST_F(GraphDocumentTest, AGraphDocumentNeedsAFileOrADocument) {
  void* d = nullptr;
  // Earlier messages are cleared so that the last one recorded comes from the creation below.
  host::host_records_clear();
  // A null body stream counts as none at all: creation fails with a negative status and gives no
  // object.
  EXPECT_LT(graph_document({arg_object(DOC_BODY_STREAM, nullptr)}, &d), 0);
  EXPECT_EQ(d, nullptr);
  ASSERT_FALSE(messages().empty());
  // Group and number are compared as one value: group 990 and number 4 give 990 * 10000 + 4 =
  // 9900004.
  EXPECT_EQ(messages().back().group * 10000 + messages().back().number, 9900004);
}

TEST_F(GraphDocumentTest, OutputObjectsAnswerTheGraphTagsetAndPixelSize) {
  void* output = nullptr;
  ASSERT_EQ(host::object_new("RPX", "OUTPUT", &output), ST_OK);
  // The instance's own fields begin kInstanceDataOffset bytes past the object pointer. The test
  // reaches them directly to attach a template without running a whole output.
  auto* o =
      reinterpret_cast<OutputObjectRecord*>(static_cast<uint8_t*>(output) + kInstanceDataOffset);
  EXPECT_EQ(text_attr(output, OA_GRAPH_TAGSET), "");  // a table
  void* graph = nullptr;
  ASSERT_EQ(host::object_new("template", "graph", &graph), ST_OK);
  o->template_object = graph;
  EXPECT_EQ(text_attr(output, OA_GRAPH_TAGSET), "tagsets.graph_xml");
  // Each side: the template's when positive, else the session's graph
  // options' when positive, else 640 by 480.
  struct Case {
    int32_t width, height;                // the template's 278 and 924
    int32_t option_width, option_height;  // the options block's pixel size
    double want_width, want_height;
  };
  // The block belongs to the session and is shared, so its two sizes are kept before the cases
  // overwrite them.
  GraphOptionsBlock* options = graph_options_block_open(0);
  ASSERT_NE(options, nullptr);
  const int32_t kept[2] = {options->width_pixels, options->height_pixels};
  // Each side is settled on its own. With a template of 300 by 0 and options of 800 by 600 the
  // answer is 300 by 600. A negative number counts as unset, so -5 by 200 without options gives
  // 640 by 200.
  const Case cases[] = {
      {0, 0, 0, 0, 640, 480},         {300, 0, 0, 0, 300, 480},   {300, 200, 0, 0, 300, 200},
      {-5, 200, 0, 0, 640, 200},      {0, 0, 800, 600, 800, 600}, {300, 0, 800, 600, 300, 600},
      {300, 200, 800, 600, 300, 200}, {0, 0, -1, 0, 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " options " +
                 std::to_string(c.option_width) + "x" + std::to_string(c.option_height));
    options->width_pixels = c.option_width;
    options->height_pixels = c.option_height;
    ArgRecord set[2] = {arg_int(GA_OPT_WIDTH, c.width), arg_int(GA_OPT_HEIGHT, c.height)};
    ASSERT_GE(object_set_attributes(graph, 2, set), 0);
    // The records go in as 0 and the method overwrites them, so an answer of 0 would mean that
    // nothing was filled in.
    ArgRecord size[2] = {arg_double(GA_OPT_WIDTH, 0), arg_double(GA_OPT_HEIGHT, 0)};
    ASSERT_EQ(invoke_method(output, nullptr, MID_IMAGE_PIXEL_SIZE, 2, size), ST_OK);
    EXPECT_EQ(size[0].as_double(), c.want_width);
    EXPECT_EQ(size[1].as_double(), c.want_height);
  }
  // The session's options are left as they were found.
  options->width_pixels = kept[0];
  options->height_pixels = kept[1];
  // The template is detached before it is destroyed, so the output is not left holding a pointer
  // to a dead object when its own turn comes.
  o->template_object = nullptr;
  host::object_destroy(graph);
  host::object_destroy(output);
}

TEST_F(GraphDocumentTest, TheDataClassDescribesItsColumnsAndRecords) {
  // The second row has a missing value, given as NaN, and a name of exactly 10 characters, which
  // fills the character column.
  void* data = region_sales_data({{"East", 1.5}, {"North-West", NAN}});
  ASSERT_NE(data, nullptr);
  ArgRecord a[3] = {arg_empty(DA_COLUMN_COUNT, AT_INT), arg_empty(DA_RECORD_LENGTH, AT_INT),
                    arg_empty(DA_FIRST_COLUMN, AT_POINTER)};
  ASSERT_EQ(object_get_attributes(data, 3, a), ST_OK);
  EXPECT_EQ(a[0].as_int(), 2);
  EXPECT_EQ(a[1].as_int(), 24);  // 10 characters, the double at 16
  const auto* first = static_cast<const ColumnDescription*>(a[2].as_ptr());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(std::string_view(first->name->text, first->name->length), "Region");
  // The character column is type 1 at offset 0 and the number is type 5. The 10 characters are
  // padded to the next multiple of 8, so the number starts at 16 and the record ends at 16 + 8 =
  // 24.
  EXPECT_EQ((std::vector<int32_t>{first->type, first->storage_width, first->offset}),
            (std::vector<int32_t>{1, 10, 0}));
  EXPECT_EQ((std::vector<int32_t>{first->next->type, first->next->offset}),
            (std::vector<int32_t>{5, 16}));
  std::vector<uint8_t> records;
  // Five records are asked for from index 1 of a two-row table. The request is cut to the one row
  // left, hence 24 bytes and not 120.
  host::graph_data_records(host::graph_data_of(data), 1, 5, &records);
  ASSERT_EQ(records.size(), 24u);
  EXPECT_EQ(std::string(records.begin(), records.begin() + 10), "North-West");
  double read = 0;
  // The bytes are copied into a double because a byte buffer gives no right to read one in place.
  // NaN never equals itself, so the check uses isnan.
  std::memcpy(&read, records.data() + 16, 8);
  EXPECT_TRUE(std::isnan(read));
  host::graph_data_records(host::graph_data_of(data), 0, 1, &records);
  // The second call replaces the vector's content, so row 0 is now at the front. "East" is filled
  // with six blanks to the column's 10 characters.
  EXPECT_EQ(std::string(records.begin(), records.begin() + 10), "East      ");
  host::object_destroy(data);
}

}  // namespace
}  // namespace qor::testing
