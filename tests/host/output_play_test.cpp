// A listing played through a recording destination: a test family ("REC")
// whose driver, document, table, row and cell classes derive from the host's
// generic output classes. The driver makes a document at its options; the
// document answers events and records them; everything else is the generic
// classes' behaviour. The call log of the whole play is compared with a
// golden log.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/abi/document.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/abi/script_table.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/listing.h"
#include "host/output/output.h"
#include "host/output/play.h"
#include "host/output/trace.h"

namespace qor {
namespace {

// The document's events: answered, so that the log shows them.
Status rec_event(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  // The event is not handed on to the parent class, so it ends here.
  return ST_OK;
}

// What the driver saw of each output's contents at its start: the leaf's
// label and its item list from the top.
std::vector<std::string>& seen_contents() {
  // Handlers are plain functions without access to the test object, so they leave their findings
  // here. The list lasts for the whole process and grows with each play; a test that reads it
  // clears it first.
  static std::vector<std::string> seen;
  return seen;
}
// Notes the contents path of the output in the first record, then lets the generic start do the
// work. The path runs from the top item to the leaf, each label with its flags, followed by the
// anchor and the procedure's label. It is taken before the parent runs, so it shows what the
// driver was given.
Status rec_output_start(void* driver, const BindingData* data, int32_t number, int32_t count,
                        ArgRecord* args) {
  const auto* out = host::part_of<OutputObjectRecord>(args[0].as_ptr());
  auto label = [](void* item) {
    const auto* r = host::part_of<ContentsItemRecord>(item);
    // names holds the name, one more byte and then the label, so the label starts at name_length +
    // 1. Its length comes from the record, not from a terminator.
    return std::string(r->names + r->name_length + 1, static_cast<size_t>(r->label_length));
  };
  std::string text;
  for (int32_t i = 0; i < out->item_count; ++i) {
    text += label(out->items[i]) + "(" +
            std::to_string(host::part_of<ContentsItemRecord>(out->items[i])->flags) + ") > ";
  }
  const auto* leaf = host::part_of<ContentsItemRecord>(out->contents);
  const CountedText& procedure = host::driver_part(driver)->procedure_label;
  text += label(out->contents) + "(" + std::to_string(leaf->flags) + ") #" +
          std::string(out->anchor.text, out->anchor.length) + " in " +
          std::string(procedure.text, procedure.length);
  seen_contents().push_back(text);
  // data->parent makes the lookup start at the parent class. With nullptr it would start at the
  // object's own class and come straight back to this handler.
  return invoke_method(driver, data->parent, number, count, args);
}

// The driver's options: the generic options, then a body document of the
// family, kept as the driver's document (attribute 765).
Status rec_options(void* driver, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  // The generic options go first; if they fail, no document has been made yet and there is nothing
  // to release.
  Status s = invoke_method(driver, data->parent, number, count, args);
  if (status_failed(s)) return s;
  void* document = nullptr;
  s = host::object_new("REC", "DOCUMENT", &document);
  if (status_failed(s)) return s;
  ArgRecord record = arg_object(ARG_DOCUMENT, document);
  // From here on the driver's attribute is the one place that holds the document, and rec_close
  // finds it there.
  return object_set_attributes(driver, 1, &record);
}

// The driver's output close ends its document.
Status rec_close(void* driver, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ArgRecord record = arg_object(ARG_DOCUMENT, nullptr);
  // An attribute that cannot be read counts as having no document, so the close still succeeds.
  if (status_failed(object_get_attributes(driver, 1, &record))) return ST_OK;
  if (record.as_ptr() != nullptr) host::object_destroy(record.as_ptr());
  // Clearing the attribute keeps the driver from holding a pointer to the destroyed document, and
  // lets a second close find null and do nothing.
  record = arg_object(ARG_DOCUMENT, nullptr);
  return object_set_attributes(driver, 1, &record);
}

void define_recording_family() {
  host::ClassInfo info;
  // Classes stay defined for the whole process while SetUp runs before each test. One class
  // answers for all five, because they are defined together.
  if (host::class_info("REC.ODA", &info)) return;
  // static keeps the method tables in place after this function returns, so a pointer to them
  // stays good.
  static constexpr host::HostMethod kDriver[] = {{MID_DESTINATION_OPTIONS, &rec_options},
                                                 {MID_OUTPUT_CLOSE, &rec_close},
                                                 {MID_OUTPUT_START, &rec_output_start}};
  static constexpr host::HostMethod kDocument[] = {{MID_EVENT, &rec_event}};
  // The last number is the length of the method table: 3 for the driver, 1 for the document. A
  // method added to a table needs its count raised here too.
  host::host_class_define({"REC", "ODA", "GENDOC.ODA", 0, kDriver, 3});
  host::host_class_define({"REC", "DOCUMENT", "ZODIR.DOCUMENT", 0, kDocument, 1});
  // These three add no methods: their objects behave as the ZODIR classes do, under names of the
  // REC family.
  host::host_class_define({"REC", "TABLE", "ZODIR.TABLE", 0, nullptr, 0});
  host::host_class_define({"REC", "TROW", "ZODIR.TROW", 0, nullptr, 0});
  host::host_class_define({"REC", "TCELL", "ZODIR.TCELL", 0, nullptr, 0});
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty text, so
// a missing file shows up as a failed comparison.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class OutputPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::host_start();
    define_recording_family();
    // The test's name is part of the folder's name, so tests running at the same time in different
    // processes do not share files.
    dir_ = std::filesystem::temp_directory_path() /
           ("qor_play_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes what a run that never reached TearDown may have left.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Plays a CSV text through the recording family and answers the log.
  std::string play(const std::string& csv, std::string_view by, host::PlayView view) {
    std::ofstream(dir_ / "sales.csv", std::ios::binary) << csv;
    host::Listing listing;
    EXPECT_EQ(host::listing_build((dir_ / "sales.csv").string(), by, {"Sales", "by region"},
                                  {"Source: test"}, &listing),
              ST_OK);
    host::PlayOptions options;
    options.family = "REC";
    options.tagset = "tagsets.rec";
    options.out = dir_.string();
    options.view = view;
    options.trace = (dir_ / "calls.log").string();
    std::vector<std::string> written;
    // Counted before the play and again after it: the play has to destroy every object it makes,
    // the driver and its document included.
    const uint64_t live = host::live_object_count();
    EXPECT_EQ(host::play_listing(listing, options, &written), ST_OK);
    EXPECT_EQ(host::live_object_count(), live);
    // The play starts the call log from options.trace and has to stop it too, or later calls would
    // still be logged.
    EXPECT_FALSE(host::call_log_on());
    // The folder differs from run to run: the log names it DIR.
    std::string log = read_file(options.trace);
    const std::string folder = dir_.string();
    // The search goes on from the replaced place. It ends because "DIR" cannot contain the
    // folder's path.
    for (size_t at = log.find(folder); at != std::string::npos; at = log.find(folder, at)) {
      log.replace(at, folder.size(), "DIR");
    }
    return log;
  }

  // A listing of a CSV text, without by-groups, titles or footnotes.
  void listing_from(const std::string& csv, host::Listing* listing) {
    std::ofstream(dir_ / "in.csv", std::ios::binary) << csv;
    // ASSERT_EQ needs a function that returns void, so the listing goes out through a pointer. A
    // failure ends this helper but not the test that called it.
    ASSERT_EQ(host::listing_build((dir_ / "in.csv").string(), "", {}, {}, listing), ST_OK);
  }

  std::filesystem::path dir_;
};

TEST_F(OutputPlayTest, TwoByGroupsPlayToTheGoldenCallLog) {
  seen_contents().clear();
  // The rows hold a quoted comma, an empty amount and a negative number. Two East rows and one
  // West row make two by-groups, so the driver starts two outputs.
  const std::string log = play("region,item,amount\nEast,\"a,b\",1.50\nEast,c,\nWest,d,-3.25\n",
                               "region", host::PlayView::Print);
  const std::filesystem::path golden =
      std::filesystem::path(QOR_TEST_DATA) / "output" / "recording_family.log";
  // With the variable set, this run's log becomes the golden file and the comparison below then
  // passes by itself; the change has to be judged in the file.
  if (std::getenv("QOR_UPDATE_GOLDEN") != nullptr) std::ofstream(golden) << log;
  EXPECT_EQ(log, read_file(golden));
  // Contents: the procedure's folder, a by-group folder per group, a leaf
  // per output with its own anchor.
  EXPECT_EQ(seen_contents(),
            (std::vector<std::string>{"Print(0) > region=East(4096) > Print(2) #IDX in Print",
                                      "Print(0) > region=West(4096) > Print(2) #IDX1 in Print"}));
}

TEST_F(OutputPlayTest, EveryViewPlaysTheSameCellsAndTheBatchViewItsLines) {
  const std::string csv = "k,v\nx,1\ny,2\n";
  const std::string print = play(csv, "", host::PlayView::Print);
  const std::string table = play(csv, "", host::PlayView::Table);
  auto cells = [](const std::string& log) {
    std::string out;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find("REC.DOCUMENT 2535 {0:32}");
      // Cutting the line at the match drops what stands before it, such as the indentation of a
      // nested call, so the same cell compares equal whichever view sent it.
      if (at != std::string::npos) out += line.substr(at) + "\n";
    }
    return out;
  };
  // Without this check two logs with no cells at all would count as equal.
  EXPECT_NE(cells(print), "");
  EXPECT_EQ(cells(print), cells(table));
  // The table view makes its table through 958, as the table's delegate.
  EXPECT_NE(table.find("GENDOC.TABLE_VIEW 958 {5650:@GENDOC.TABLE_VIEW}\n"
                       "    REC.DOCUMENT 823 {4119:1} {3796:1} {555:\"\"} "
                       "{2538:0} {144:null} {5650:@GENDOC.TABLE_VIEW}"),
            std::string::npos)
      << table;
  const std::string batch = play(csv, "", host::PlayView::Batch);
  // The batch view sends whole lines instead of cells: the kind letter (h for the header, d for
  // data), the carriage control character and the text go as three records.
  EXPECT_NE(batch.find("GENDOC.BATCH_VIEW 767 {103:\"h\"} {0:\"0\"} {287:\"k  v\"}"),
            std::string::npos)
      << batch;
  EXPECT_NE(batch.find("GENDOC.BATCH_VIEW 767 {103:\"d\"} {0:\" \"} {287:\"y  2\"}"),
            std::string::npos)
      << batch;
}

// A document's caller builds a table through the document's methods: a
// head section, rows of cells, one-cell items; the table plays at its end.
TEST_F(OutputPlayTest, DocumentTableMethodsBuildAndPlayTheCurrentTable) {
  void* document = nullptr;
  ASSERT_EQ(host::object_new("REC", "DOCUMENT", &document), ST_OK);
  const std::filesystem::path log_file = dir_ / "doc.log";
  std::FILE* log = std::fopen(log_file.c_str(), "w");
  ASSERT_NE(log, nullptr);
  host::call_log_start(log, {"REC"});
  // The records are taken by value because the methods may write into them. Those answers are
  // dropped, as the test needs just the status.
  auto call = [&](int32_t number, std::vector<ArgRecord> records) {
    return invoke_method(document, nullptr, number, static_cast<int32_t>(records.size()),
                         records.data());
  };
  EXPECT_EQ(call(MID_TABLE_START, {arg_int(ARG_TABLE_KIND, 4), arg_int(ARG_DEPTH, 2)}), ST_OK);
  // The document keeps the table open between calls. The row, section and cell calls name no table
  // and act on this one until MID_TABLE_END clears it.
  EXPECT_NE(generic_document_part(document)->current_table, nullptr);
  EXPECT_EQ(call(MID_SECTION_START, {arg_int(ARG_SECTION, SECTION_HEAD)}), ST_OK);
  EXPECT_EQ(call(MID_ROW_START, {}), ST_OK);
  EXPECT_EQ(call(MID_CELL_START, {arg_int(ARG_HEADER_CELL, 1), arg_text(ARG_VALUE, "H")}), ST_OK);
  EXPECT_EQ(call(MID_CELL_END, {}), ST_OK);
  EXPECT_EQ(call(MID_ROW_END, {}), ST_OK);
  EXPECT_EQ(call(MID_SECTION_END, {}), ST_OK);
  // No section or row is open at this point: a text item brings its own cell, and the number below
  // is passed under ARG_VALUE instead of ARG_TEXT.
  EXPECT_EQ(call(MID_TEXT_ITEM, {arg_text(ARG_TEXT, "first"), arg_text(ARG_STYLE_ELEMENT, "Note")}),
            ST_OK);
  EXPECT_EQ(call(MID_TEXT_ITEM, {arg_double(ARG_VALUE, 2.5)}), ST_OK);
  EXPECT_EQ(call(MID_TABLE_END, {}), ST_OK);
  EXPECT_EQ(generic_document_part(document)->current_table, nullptr);
  host::call_log_stop();
  std::fclose(log);
  std::string events;
  std::istringstream lines(read_file(log_file));
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("REC.DOCUMENT 2535 ");
    if (at != std::string::npos && line.find("{458:1}") == std::string::npos) {
      // 18 is the length of "REC.DOCUMENT 2535 ". substr takes a length, so the start is
      // subtracted from the place of " {840:", which leaves the first three records.
      events += line.substr(at + 18, line.find(" {840:") - at - 18) + "\n";
    }
  }
  // The header cell comes as event 48 and the two items as 32. The double arrives as the text
  // "2.5", with 5 under 103 where the texts have 20.
  EXPECT_EQ(events,
            "{0:48} {287:\"H\"} {103:20}\n"
            "{0:32} {287:\"first\"} {103:20}\n"
            "{0:32} {287:\"2.5\"} {103:5}\n");
  host::object_destroy(document);
}

TEST_F(OutputPlayTest, PrintViewOffersItsColumnsAndStylesToADestinationsView) {
  host::Listing listing;
  listing_from("name,amount\nann,1.50\nbo,22.25\n", &listing);
  const uint64_t live = host::live_object_count();
  void* view = nullptr;
  ASSERT_EQ(host::object_new("GENDOC", "PRINT_VIEW", &view), ST_OK);
  auto* v = host::part_of<GendocViewRecord>(view);
  // No driver is involved, so the test puts the listing into the record itself. The view reads it
  // while writing, so it has to be set before MID_VIEW_WRITE.
  v->listing = &listing;
  ASSERT_EQ(invoke_method(view, nullptr, MID_VIEW_WRITE, 0, nullptr), ST_OK);
  ASSERT_NE(v->column_attributes, nullptr);
  ArgRecord count = arg_int(ARG_COLUMN_COUNT, 0);
  ASSERT_EQ(object_get_attributes(v->column_attributes, 1, &count), ST_OK);
  // The view counts three columns more than the two of the listing.
  EXPECT_EQ(count.as_int(), 2 + 3);
  // After the index the records go in pairs, a name to ask for and a record for its answer. The
  // answer also sets the record's type: the label's record goes in as an integer and comes back as
  // text.
  ArgRecord ask[] = {arg_int(ARG_COLUMN_INDEX, 2), arg_text(ARG_ATTRIBUTE_NAME, "label"),
                     arg_int(ARG_VALUE, 0),        arg_text(ARG_ATTRIBUTE_NAME, "raw_width"),
                     arg_int(ARG_VALUE, 0),        arg_text(ARG_ATTRIBUTE_NAME, "varlist_type"),
                     arg_int(ARG_VALUE, 0)};
  ASSERT_EQ(invoke_method(v->column_attributes, nullptr, MID_COLUMN_FORMAT, 7, ask), ST_OK);
  EXPECT_EQ(std::string(ask[2].text(), ask[2].text_length()), "amount");
  // The longest amount, 22.25, has five characters; the label "amount" has six and does not count.
  EXPECT_EQ(ask[4].as_int(), 5);
  EXPECT_EQ(ask[6].as_int(), 1);
  // A linked list with one record per listed column, in order, typed by the column's data and
  // ended by null.
  ASSERT_NE(v->listed_columns, nullptr);
  EXPECT_EQ(v->listed_columns->type, AT_TEXT);
  ASSERT_NE(v->listed_columns->next, nullptr);
  EXPECT_EQ(v->listed_columns->next->type, AT_DOUBLE);
  EXPECT_EQ(v->listed_columns->next->next, nullptr);
  ArgRecord style = arg_text(ARG_NAME, "", 0);
  ASSERT_EQ(object_get_attributes(v->data_style_plain, 1, &style), ST_OK);
  EXPECT_EQ(std::string(style.text(), style.text_length()), "Data");
  // The column attributes, the styles and the list came from the view. Destroying it alone has to
  // bring the live count back.
  host::object_destroy(view);
  EXPECT_EQ(host::live_object_count(), live);
}

TEST_F(OutputPlayTest, TableViewOffersItsColumnsAndHeaderLevels) {
  host::Listing listing;
  listing_from("name,amount\nann,1.50\n", &listing);
  const uint64_t live = host::live_object_count();
  void* view = nullptr;
  ASSERT_EQ(host::object_new("GENDOC", "TABLE_VIEW", &view), ST_OK);
  auto* v = host::part_of<GendocViewRecord>(view);
  v->listing = &listing;
  ASSERT_EQ(invoke_method(view, nullptr, MID_VIEW_WRITE, 0, nullptr), ST_OK);
  EXPECT_EQ(v->column_count, 2);
  EXPECT_EQ(v->row_header_count, 0);
  ASSERT_NE(v->first_column, nullptr);
  const TableViewColumn* second = v->first_column->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::string(second->label.text, second->label.length), "amount");
  // The column of numbers has type 2 and is set to the right; number counts columns from 1.
  EXPECT_EQ(second->type, 2);
  EXPECT_EQ(second->data_just, 'R');
  EXPECT_EQ(second->number, 2);
  ArgRecord levels = arg_int(ARG_LEVEL_COUNT, 0);
  ASSERT_EQ(object_get_attributes(v->header_rows, 1, &levels), ST_OK);
  EXPECT_EQ(levels.as_int(), 1);
  // MID_GET takes a position, counted from 1, and fills the second record. It is used twice: first
  // on the header rows for a level, then on that level for an entry.
  ArgRecord get_level[] = {arg_int(ARG_MAIN, 1), arg_object(ARG_MAIN, nullptr)};
  ASSERT_EQ(invoke_method(v->header_rows, nullptr, MID_GET, 2, get_level), ST_OK);
  ArgRecord get_entry[] = {arg_int(ARG_MAIN, 2), arg_handle(ARG_MAIN, nullptr)};
  ASSERT_EQ(invoke_method(get_level[1].as_ptr(), nullptr, MID_GET, 2, get_entry), ST_OK);
  const auto* entry = static_cast<const HeaderLevelEntry*>(get_entry[1].as_ptr());
  EXPECT_EQ(entry->kind, 1);
  // The entry points at the very column record of the view's chain, so a reader can go from a
  // header cell to its column without a search.
  EXPECT_EQ(entry->record, second);
  // The level has two entries, so position 3 is the first past the end. ST_NOT_FOUND tells a
  // caller to stop.
  get_entry[0] = arg_int(ARG_MAIN, 3);
  EXPECT_EQ(invoke_method(get_level[1].as_ptr(), nullptr, MID_GET, 2, get_entry), ST_NOT_FOUND);
  host::object_destroy(view);
  EXPECT_EQ(host::live_object_count(), live);
}

TEST_F(OutputPlayTest, EnvironmentManagerResolvesFontsAndColours) {
  const uint64_t live = host::live_object_count();
  void* manager = nullptr;
  ASSERT_EQ(host::object_new("ZODIR", "ENV_MGR", &manager), ST_OK);
  // A style record is an array with a fixed slot for each property. Slots left empty are
  // properties not given; here just the family and the size are filled.
  std::vector<ArgRecord> style(kStyleRecordSlots, arg_empty(0));
  style[kStyleSlotFontFamily] = arg_text(0, "Arial");
  style[kStyleSlotFontSize] = arg_double(0, 10.5);
  ArgRecord font_args[] = {arg_pointer(ARG_STYLE_RECORD, style.data()),
                           arg_object(ARG_OUT_OBJECT, nullptr)};
  ASSERT_EQ(invoke_method(manager, nullptr, MID_ENV_FONT, 2, font_args), ST_OK);
  ArgRecord metrics = arg_pointer(ARG_FONT_RECORD, nullptr);
  ASSERT_EQ(object_get_attributes(font_args[1].as_ptr(), 1, &metrics), ST_OK);
  const auto* m = static_cast<const FontMetrics*>(metrics.as_ptr());
  EXPECT_EQ(std::string(m->name.text, m->name.length), "Arial");
  // The size is kept in tenths of a point: 10.5 * 10 = 105.
  EXPECT_EQ(m->deci_points, 105);
  struct Case {
    const char* spec;
    ColourBytes expected;
  };
  // After CX come three pairs of hex digits: FF is 255, 80 is 128 and 00 is 0.
  for (const Case& c : {Case{"CXFF8000", {255, 128, 0, 1}}, Case{"", {0, 0, 0, COLOUR_NONE}}}) {
    SCOPED_TRACE(c.spec);
    ArgRecord colour_args[] = {arg_text(ARG_VALUE, c.spec), arg_object(ARG_OUT_OBJECT, nullptr)};
    ASSERT_EQ(invoke_method(manager, nullptr, MID_ENV_COLOUR, 2, colour_args), ST_OK);
    ArgRecord bytes = arg_pointer(ARG_COLOUR_RECORD, nullptr);
    ASSERT_EQ(object_get_attributes(colour_args[1].as_ptr(), 1, &bytes), ST_OK);
    const auto* b = static_cast<const ColourBytes*>(bytes.as_ptr());
    EXPECT_EQ(b->kind, c.expected.kind);
    // With COLOUR_NONE there is no colour to compare, so the kind alone is checked.
    if (c.expected.kind != COLOUR_NONE) {
      EXPECT_EQ(b->r, c.expected.r);
      EXPECT_EQ(b->g, c.expected.g);
      EXPECT_EQ(b->b, c.expected.b);
    }
  }
  // 878: the target takes the source's identification words and size.
  FontRecord source{}, target{};
  source.id[0] = 7;
  source.id[3] = 9;
  source.size_kind = 1;
  source.size = 12;
  ArgRecord resolve[] = {arg_pointer(ARG_TARGET_FONT, &target),
                         arg_pointer(ARG_SOURCE_FONT, &source)};
  ASSERT_EQ(invoke_method(manager, nullptr, MID_ENV_RESOLVE, 2, resolve), ST_OK);
  EXPECT_EQ(target.id[0], 7u);
  EXPECT_EQ(target.id[3], 9u);
  EXPECT_EQ(target.size_kind, 1);
  EXPECT_EQ(target.size, 12);
  // The test destroys none of the font and colour objects it was given. The manager keeps them,
  // and the live count shows that they go with it.
  host::object_destroy(manager);
  EXPECT_EQ(host::live_object_count(), live);
}

TEST_F(OutputPlayTest, ByGroupObjectAnswersItsBylineVariablesAndSubstitution) {
  void* group = nullptr;
  ASSERT_EQ(host::object_new("RPX", "BYGROUP", &group), ST_OK);
  auto* g = host::part_of<ByGroupRecord>(group);
  // The counts 11, 6 and 4 are the lengths of the texts beside them and have to change with them.
  g->byline = CountedText{11, "region=East"};
  g->column = CountedText{6, "region"};
  g->value = CountedText{4, "East"};
  ArgRecord byline = arg_text(ARG_BYLINE_TEXT, "", 0);
  ASSERT_EQ(object_get_attributes(group, 1, &byline), ST_OK);
  EXPECT_EQ(std::string(byline.text(), byline.text_length()), "region=East");
  g->variable_count = 1;
  // A by-group view answers for the object it holds: its byline, the
  // number of by-variables, the by-variables put into an associative array
  // (4002) and their substitution into a text (3352).
  void* view = nullptr;
  ASSERT_EQ(host::object_new("GENDOC", "BY_VIEW", &view), ST_OK);
  // The view refers to the group without owning it: the test destroys the view first and then the
  // group itself.
  host::part_of<GendocViewRecord>(view)->by_group = group;
  ArgRecord read[] = {arg_text(ARG_BYLINE_TEXT, "", 0), arg_int(ARG_BY_COUNT, 0)};
  ASSERT_EQ(object_get_attributes(view, 2, read), ST_OK);
  EXPECT_EQ(std::string(read[0].text(), read[0].text_length()), "region=East");
  EXPECT_EQ(read[1].as_int(), 1);
  void* array = nullptr;
  ASSERT_EQ(host::object_new("collection", "associativeArray", &array), ST_OK);
  ArgRecord fill = arg_object(ARG_MAIN, array);
  ASSERT_EQ(invoke_method(view, nullptr, MID_BY_VARIABLES, 1, &fill), ST_OK);
  // The by-variable's column name is the key and its value the entry. The second record starts as
  // an empty text and takes the answer.
  ArgRecord get[] = {arg_text(ARG_MAIN, "region"), arg_text(ARG_MAIN, "", 0)};
  ASSERT_EQ(invoke_method(array, nullptr, MID_GET, 2, get), ST_OK);
  EXPECT_EQ(std::string(get[1].text(), get[1].text_length()), "East");
  // Case does not matter: #byval1 becomes East and #BYVAR1 becomes region. #byval without a number
  // names no variable and stays as it is. The new text replaces the old one in the same record.
  ArgRecord text = arg_text(ARG_MAIN, "Sales for #byval1 (#BYVAR1), #byval");
  ASSERT_EQ(invoke_method(view, nullptr, MID_BY_SUBSTITUTE, 1, &text), ST_OK);
  EXPECT_EQ(std::string(text.text(), text.text_length()), "Sales for East (region), #byval");
  // An integer record holds no array to fill, so the call is refused.
  ArgRecord none = arg_int(ARG_MAIN, 0);
  EXPECT_EQ(invoke_method(group, nullptr, MID_BY_VARIABLES, 1, &none), ST_ARG_REJECTED);
  host::object_destroy(array);
  host::object_destroy(view);
  host::object_destroy(group);
}

TEST_F(OutputPlayTest, DriverAnswersAnchorsAndRelativeAddresses) {
  void* driver = nullptr;
  ASSERT_EQ(host::object_new("REC", "ODA", &driver), ST_OK);
  std::string names;
  for (int i = 0; i < 3; ++i) {
    // Advancing and naming are separate calls: the first moves to the next anchor, the second
    // reads its name and can be repeated. The first name carries no number, and the next ones are
    // numbered from 1.
    ASSERT_EQ(invoke_method(driver, nullptr, MID_NEXT_ANCHOR, 0, nullptr), ST_OK);
    ArgRecord name = arg_text(ARG_MAIN, "", 0);
    ASSERT_EQ(invoke_method(driver, nullptr, MID_ANCHOR_NAME, 1, &name), ST_OK);
    names += std::string(name.text(), name.text_length()) + " ";
  }
  EXPECT_EQ(names, "IDX IDX1 IDX2 ");
  const std::string body = (dir_ / "index.html").string();
  ArgRecord options[] = {arg_text(ARG_BODY_FILE, body.c_str())};
  ASSERT_EQ(invoke_method(driver, nullptr, MID_DESTINATION_OPTIONS, 1, options), ST_OK);
  const std::string image = (dir_ / "img" / "a.png").string();
  // Works on the paths alone: neither the img folder nor the picture exists. The part shared with
  // the body file's folder is taken off and the result goes back into the same record.
  ArgRecord file = arg_text(ARG_MAIN, image.c_str());
  ASSERT_EQ(invoke_method(driver, nullptr, MID_BODY_RELATIVE, 1, &file), ST_OK);
  EXPECT_EQ(std::string(file.text(), file.text_length()), "img/a.png");
  // The next body file: base name, the sequence its caller advanced,
  // extension.
  GendocOdaPart* p = host::driver_part(driver);
  // The start reads the sequence but does not advance it: index, 1 and .html make index1.html.
  p->file_sequence = 1;
  ASSERT_EQ(invoke_method(driver, nullptr, MID_BODY_FILE_START, 0, nullptr), ST_OK);
  EXPECT_EQ(std::string(p->body_file.text, p->body_file.length), (dir_ / "index1.html").string());
  // Entries handed to 4748 are recorded.
  ArgRecord entry[] = {arg_int(ARG_BYLINE_ENTRY, 1), arg_text(ARG_TEXT, "region=East")};
  ASSERT_EQ(invoke_method(driver, nullptr, MID_OUTPUT_ENTRY, 2, entry), ST_OK);
  EXPECT_EQ(host::driver_entries(driver),
            std::vector<std::string>{"4748 {4752:1} {153:\"region=East\"}"});
  // The options above made a document, and no output close runs in this test, so the handler is
  // called directly to destroy it before the driver goes.
  rec_close(driver, nullptr, 0, 0, nullptr);
  host::object_destroy(driver);
  void* document = nullptr;
  ASSERT_EQ(host::object_new("REC", "DOCUMENT", &document), ST_OK);
  // An object of another class has no driver part, and the answer is null, which a caller can
  // test.
  EXPECT_EQ(host::driver_part(document), nullptr);
  host::object_destroy(document);
  // The markup driver's part follows the generic one; its flag pointer and
  // the generic part's address their own words.
  void* markup = nullptr;
  ASSERT_EQ(host::object_new("MARKUP", "ODA", &markup), ST_OK);
  GendocOdaPart* g = host::driver_part(markup);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->parent_flags, &g->parent_flags_word);
  // Each flag pointer aims at a word inside its own part. A bytewise copy of such an object would
  // therefore still point into the first one.
  auto* m = reinterpret_cast<MarkupOdaPart*>(g + 1);
  EXPECT_EQ(m->driver_flags, &m->driver_flags_word);
  EXPECT_EQ(m->skip_lines, -1);
  host::object_destroy(markup);
}

// 5473 ends the body file through the driver's document close, 5468 opens
// the next one through the document's 708: two real files, each whole.
TEST_F(OutputPlayTest, BodyFileEndAndStartMoveTheDocumentToItsNextFile) {
  const uint64_t live = host::live_object_count();
  void* driver = nullptr;
  void* document = nullptr;
  // The generic classes are used here and not the recording family, because this test needs real
  // text in real files.
  ASSERT_EQ(host::object_new("GENDOC", "ODA", &driver), ST_OK);
  ASSERT_EQ(host::object_new("ZODIR", "DOCUMENT", &document), ST_OK);
  const std::string first = (dir_ / "index.html").string();
  // The driver takes the file name from its options, to build later names from. The document is
  // opened separately below with the same name.
  ArgRecord options = arg_text(ARG_BODY_FILE, first.c_str());
  ASSERT_EQ(invoke_method(driver, nullptr, MID_DESTINATION_OPTIONS, 1, &options), ST_OK);
  ArgRecord set = arg_object(ARG_DOCUMENT, document);
  ASSERT_EQ(object_set_attributes(driver, 1, &set), ST_OK);
  ArgRecord open = arg_text(ARG_BODY_FILE, first.c_str());
  ASSERT_EQ(invoke_method(document, nullptr, MID_OPEN_FILE, 1, &open), ST_OK);
  // What a driver reads of its document: whether it has started, its URL
  // (its file; read only), whether its style may change, its flavour.
  ArgRecord read[] = {arg_int(ARG_DOCUMENT_STARTED, -1), arg_text(ARG_DOCUMENT_URL, "", 0),
                      arg_int(ARG_STYLE_CHANGEABLE, -1), arg_int(ARG_GENERIC_FLAVOUR, -1)};
  ASSERT_EQ(object_get_attributes(document, 4, read), ST_OK);
  EXPECT_EQ(read[0].as_int(), 0);
  EXPECT_EQ(std::string(read[1].text(), read[1].text_length()), first);
  EXPECT_EQ(read[2].as_int(), 1);
  EXPECT_EQ(read[3].as_int(), 0);
  // read[1] now holds the URL just read; setting even the same value is refused.
  EXPECT_TRUE(status_failed(object_set_attributes(document, 1, &read[1])));
  ASSERT_EQ(invoke_method(document, nullptr, MID_DOC_START, 0, nullptr), ST_OK);
  ASSERT_EQ(object_get_attributes(document, 1, read), ST_OK);
  EXPECT_EQ(read[0].as_int(), 1);
  // The length is given without the terminating null: 6 here and 7 for the second text.
  ASSERT_EQ(host::document_write(document, "first\n", 6), ST_OK);
  ArgRecord end[] = {arg_int(ARG_MAIN, 5), arg_object(ARG_MAIN, document), arg_int(ARG_MAIN, 1)};
  ASSERT_EQ(invoke_method(driver, nullptr, MID_BODY_FILE_END, 3, end), ST_OK);
  // Read while the document still exists: the end of the body file has to write everything out,
  // without waiting for the document's destruction.
  EXPECT_EQ(read_file(first), "first\n");
  host::driver_part(driver)->file_sequence = 1;
  ArgRecord kind = arg_int(ARG_MAIN, 5);
  ASSERT_EQ(invoke_method(driver, nullptr, MID_BODY_FILE_START, 1, &kind), ST_OK);
  ASSERT_EQ(host::document_write(document, "second\n", 7), ST_OK);
  host::object_destroy(document);
  // Both objects go before the files are read again, so the second file has been closed by then.
  host::object_destroy(driver);
  // The first file is read once more to show that nothing of the second text went into it.
  EXPECT_EQ(read_file(first), "first\n");
  EXPECT_EQ(read_file(dir_ / "index1.html"), "second\n");
  EXPECT_EQ(host::live_object_count(), live);
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// A destination's table open runs the generic start again without records
// (as the tagset table does): the table keeps its kind, number and depth.
TEST_F(OutputPlayTest, ATableStartWithoutRecordsKeepsTheTable) {
  void* document = nullptr;
  ASSERT_EQ(host::object_new("REC", "DOCUMENT", &document), ST_OK);
  ArgRecord start[] = {arg_int(ARG_TABLE_KIND, 4), arg_int(ARG_TABLE_NUMBER, 3),
                       arg_int(ARG_DEPTH, 2)};
  ASSERT_EQ(invoke_method(document, nullptr, MID_TABLE_START, 3, start), ST_OK);
  void* table = generic_document_part(document)->current_table;
  ASSERT_NE(table, nullptr);
  // With no records there is nothing to set. The start must not put defaults in place of the kind
  // 4, number 3 and depth 2 given the first time, which the checks below read back.
  ASSERT_EQ(invoke_method(table, nullptr, MID_TABLE_START, 0, nullptr), ST_OK);
  const auto* t = host::part_of<ZodirTablePart>(table);
  // A column's layout starts as one column of every group and panel.
  const TableColumnRecord* column = host::table_column_add(table, "c", 3, 'L', 1, 0);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->column_span, 1);
  EXPECT_EQ(column->column_group, -1);
  EXPECT_EQ(column->panel, -1);
  ASSERT_NE(host::table_row_add(table, SECTION_HEAD), nullptr);
  EXPECT_EQ(t->head_count, 1);
  EXPECT_EQ(t->kind, 4);
  EXPECT_EQ(t->number, 3);
  EXPECT_EQ(t->depth, 2);
  // An object that is no table of the document ends nothing; {788: 0}
  // writes the document's current table.
  ArgRecord other = arg_object(ARG_MAIN, document);
  // The call succeeds although it ends nothing, so the current table has to be checked as well as
  // the status.
  ASSERT_EQ(invoke_method(document, nullptr, MID_TABLE_END, 1, &other), ST_OK);
  EXPECT_EQ(generic_document_part(document)->current_table, table);
  ArgRecord render[] = {arg_int(MID_RENDER, 0), arg_int(ARG_TABLE_ENDED, 1)};
  ASSERT_EQ(invoke_method(document, nullptr, MID_TABLE_END, 2, render), ST_OK);
  EXPECT_EQ(generic_document_part(document)->current_table, nullptr);
  // By now no table is open; ending once more is accepted and changes nothing.
  ASSERT_EQ(invoke_method(document, nullptr, MID_TABLE_END, 0, nullptr), ST_OK);
  host::object_destroy(document);
  // A document that goes with tables open takes them with it.
  const uint64_t live = host::live_object_count();
  ASSERT_EQ(host::object_new("REC", "DOCUMENT", &document), ST_OK);
  ASSERT_EQ(invoke_method(document, nullptr, MID_TABLE_START, 3, start), ST_OK);
  // The second start comes while the first table is still open, so the document holds two tables
  // when it is destroyed.
  ASSERT_EQ(invoke_method(document, nullptr, MID_TABLE_START, 3, start), ST_OK);
  host::object_destroy(document);
  EXPECT_EQ(host::live_object_count(), live);
  void* next = nullptr;
  ASSERT_EQ(host::object_new("REC", "DOCUMENT", &next), ST_OK);
  // A new document may get the address of the one just destroyed. Whatever the host kept for the
  // old one must be gone, or the new one would seem to have a table open.
  EXPECT_EQ(host::document_table_current(next), nullptr);
  host::object_destroy(next);
}

// 779 writes the set-up forms too: kind 6 the titles, 7 the footnotes, at
// the depth 2538 gives; 2778 answers only for the footnotes themselves.
TEST_F(OutputPlayTest, SystemTitlesWriteEachKindAtTheDepthGiven) {
  host::Listing listing;
  listing_from("k\nx\n", &listing);
  listing.titles = {"T1"};
  listing.footnotes = {"F1"};
  void* output = nullptr;
  void* driver = nullptr;
  // The titles and footnotes reach the driver through an output object: the listing goes into the
  // output, and the output goes into the driver's options.
  ASSERT_EQ(host::object_new("RPX", "OUTPUT", &output), ST_OK);
  host::part_of<OutputObjectRecord>(output)->listing = &listing;
  ASSERT_EQ(host::object_new("REC", "ODA", &driver), ST_OK);
  ArgRecord options = arg_object(ARG_MAIN, output);
  ASSERT_EQ(invoke_method(driver, nullptr, MID_DESTINATION_OPTIONS, 1, &options), ST_OK);
  const std::filesystem::path log_file = dir_ / "titles.log";
  std::FILE* log = std::fopen(log_file.c_str(), "w");
  ASSERT_NE(log, nullptr);
  // The filter names the class families to log; calls on objects of other families leave no line.
  host::call_log_start(log, {"REC", "ZODIR"});
  struct Case {
    int32_t kind;
    int32_t footnotes_written;
  };
  for (const Case c : {Case{6, 0}, Case{7, 0}, Case{5, 1}}) {
    ArgRecord records[] = {arg_int(ARG_TABLE_KIND, c.kind), arg_int(ARG_DEPTH, 3),
                           arg_int(ARG_FOOTNOTES_WRITTEN, 0)};
    ASSERT_EQ(invoke_method(driver, nullptr, MID_SYSTEM_TITLES, 3, records), ST_OK);
    // The record goes in as 0, so the 1 for kind 5 is written by the call, while kinds 6 and 7
    // leave it 0.
    EXPECT_EQ(records[2].as_int(), c.footnotes_written) << c.kind;
  }
  // 435: the current anchor on the body document.
  ASSERT_EQ(invoke_method(driver, nullptr, MID_NEXT_ANCHOR, 0, nullptr), ST_OK);
  ASSERT_EQ(invoke_method(driver, nullptr, MID_ANCHOR_OUTPUT, 0, nullptr), ST_OK);
  host::call_log_stop();
  std::fclose(log);
  const std::string text = read_file(log_file);
  for (const char* expected :
       {"REC.DOCUMENT 823 {4119:6} {3796:0} {555:\"\"} {2538:3}", "{287:\"T1\"}",
        "REC.DOCUMENT 823 {4119:7} {3796:0} {555:\"\"} {2538:3}", "{287:\"F1\"}",
        "REC.DOCUMENT 2535 {0:4} {2712:1} {138:\"IDX\"}"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // rec_close destroys the document that the options made; the driver goes before the output it
  // was given.
  rec_close(driver, nullptr, 0, 0, nullptr);
  host::object_destroy(driver);
  host::object_destroy(output);
}

// A destination's batch view reads each line from the record: its kind
// letter and the line, carriage control first.
std::vector<std::string>& batch_lines_read() {
  static std::vector<std::string> lines;
  return lines;
}
Status recv_batch_line(void* view, const BindingData*, int32_t, int32_t, ArgRecord*) {
  // The line is read from the view's own record and not from the call's records, which is the path
  // that this test checks.
  const auto* f = view_kind_fields<BatchViewFields>(host::part_of<GendocViewRecord>(view));
  batch_lines_read().push_back(std::string(1, f->kind) + "|" +
                               std::string(f->line, static_cast<size_t>(f->line_length)));
  return ST_OK;
}

TEST_F(OutputPlayTest, BatchViewLinesAreInTheRecordForADestinationsView) {
  host::ClassInfo info;
  // The class outlives the test, so a repeated run in the same process must not define it again.
  if (!host::class_info("RECV.BATCH_VIEW", &info)) {
    static constexpr host::HostMethod kBatch[] = {{MID_VIEW_LINE, &recv_batch_line}};
    host::host_class_define({"RECV", "BATCH_VIEW", "GENDOC.BATCH_VIEW", 0, kBatch, 1});
  }
  host::Listing listing;
  listing_from("k,v\nx,1\n", &listing);
  void* view = nullptr;
  ASSERT_EQ(host::object_new("RECV", "BATCH_VIEW", &view), ST_OK);
  host::part_of<GendocViewRecord>(view)->listing = &listing;
  batch_lines_read().clear();
  ASSERT_EQ(invoke_method(view, nullptr, MID_VIEW_WRITE, 0, nullptr), ST_OK);
  // Before the bar stands the kind letter. After it comes the carriage control, 1 for the header
  // and a blank for the row, and then the text itself.
  EXPECT_EQ(batch_lines_read(), (std::vector<std::string>{"h|1k  v", "d| x  1"}));
  host::object_destroy(view);
}

// What a destination's views read of the generic view record: a trace byte
// (clear), the batch view's flag at its offset, the table view's column
// styles and a resolver answering 644 for the columns' name strings.
TEST_F(OutputPlayTest, ViewRecordsHoldWhatDestinationViewsRead) {
  host::Listing listing;
  listing_from("name,amount\nann,1.50\n", &listing);
  const uint64_t live = host::live_object_count();
  void* batch = nullptr;
  ASSERT_EQ(host::object_new("GENDOC", "BATCH_VIEW", &batch), ST_OK);
  const auto* b = host::part_of<GendocViewRecord>(batch);
  ASSERT_NE(b->trace_flags, nullptr);
  EXPECT_EQ(*b->trace_flags & 1, 0);
  int32_t flag = 0;
  // The flag is read by its byte offset, as a view that knows just the layout would do. A field
  // added or resized before it moves it and fails here. memcpy avoids reading an integer through a
  // pointer of another type.
  std::memcpy(&flag, reinterpret_cast<const uint8_t*>(b) + 412, sizeof flag);
  EXPECT_EQ(flag, 1);
  host::object_destroy(batch);

  void* view = nullptr;
  ASSERT_EQ(host::object_new("GENDOC", "TABLE_VIEW", &view), ST_OK);
  auto* v = host::part_of<GendocViewRecord>(view);
  v->listing = &listing;
  ASSERT_EQ(invoke_method(view, nullptr, MID_VIEW_WRITE, 0, nullptr), ST_OK);
  ASSERT_NE(v->first_column, nullptr);
  ASSERT_NE(v->string_service, nullptr);
  auto text = [](const ArgRecord& r) { return std::string(r.text(), r.text_length()); };
  // The column holds a handle to a string and not the text itself, so record_text has to turn it
  // into characters before it can be compared.
  ArgRecord style = arg_string(ARG_MAIN, const_cast<void*>(v->first_column->data_style));
  std::string_view name;
  ASSERT_TRUE(host::record_text(&style, &name));
  EXPECT_EQ(name, "Data");
  // The tagset view's call: the handle, then each name string and its out
  // record; a string it does not have answers an empty text.
  ArgRecord resolve[] = {
      arg_handle(645, v->string_handle),
      arg_string(ARG_RESOLVE_VALUE, const_cast<void*>(v->first_column->names[0])),
      arg_empty(ARG_TEXT, AT_TEXT),
      arg_string(ARG_RESOLVE_VALUE, const_cast<void*>(v->first_column->names[1])),
      arg_empty(ARG_TEXT, AT_TEXT)};
  ASSERT_EQ(invoke_method(v->string_service, nullptr, MID_TITLE_RESOLVE, 5, resolve), ST_OK);
  EXPECT_EQ(text(resolve[2]), "name");
  // The answer keeps the text type even when the string is missing, so a reader can take its
  // length, 0, without a special case.
  EXPECT_EQ(resolve[4].type, AT_TEXT);
  EXPECT_EQ(text(resolve[4]), "");
  host::object_destroy(view);
  EXPECT_EQ(host::live_object_count(), live);
}

// The environment manager: its document from the creation or from its
// context; 884 with the positional records of a derived manager; 5644
// copies the style's attributes; 5662 converts a length; 2752 is settable.
TEST_F(OutputPlayTest, EnvironmentManagerServesDerivedManagers) {
  const uint64_t live = host::live_object_count();
  void* driver = nullptr;
  void* document = nullptr;
  ASSERT_EQ(host::object_new("REC", "ODA", &driver), ST_OK);
  ASSERT_EQ(host::object_new("REC", "DOCUMENT", &document), ST_OK);
  void* manager = nullptr;
  ArgRecord made[] = {arg_object(ARG_OWNER, driver), arg_object(ARG_DOCUMENT, document)};
  // The records given at creation fill the manager's part: the owner becomes its context and the
  // document is kept beside it.
  ASSERT_EQ(host::object_new("ZODIR", "ENV_MGR", &manager, 2, made), ST_OK);
  auto* p = host::part_of<EnvManagerPart>(manager);
  EXPECT_EQ(p->context, driver);
  EXPECT_EQ(p->document, document);
  // The manager is its own length converter here. The conversion below goes through this pointer,
  // as a caller that does not know the converter would.
  EXPECT_EQ(p->length_converter, manager);
  std::vector<ArgRecord> source(kStyleRecordSlots, arg_empty(0));
  std::vector<ArgRecord> result(kStyleRecordSlots, arg_empty(0));
  source[kStyleSlotFontFamily] = arg_text(0, "Courier");
  // The font call takes its records by position: both have the key ARG_MAIN, the style first and
  // the font's place second.
  ArgRecord font[] = {arg_ref(ARG_MAIN, source.data(), kStyleRecordSlots),
                      arg_object(ARG_MAIN, nullptr)};
  ASSERT_EQ(invoke_method(manager, nullptr, MID_ENV_FONT, 2, font), ST_OK);
  ASSERT_NE(font[1].as_ptr(), nullptr);
  // 7 is the length of "Courier", so just the first seven characters are compared.
  EXPECT_EQ(std::string(host::part_of<FontPart>(font[1].as_ptr())->metrics.name.text, 7),
            "Courier");
  // The result array starts with empty slots, and the last record with 9. A text in the family
  // slot and a 0 in the record are therefore both seen to come from the call.
  ArgRecord resolve[] = {arg_ref(ARG_MAIN, source.data(), kStyleRecordSlots),
                         arg_ref(ARG_MAIN, result.data(), kStyleRecordSlots), arg_int(ARG_MAIN, 9)};
  ASSERT_EQ(invoke_method(manager, nullptr, MID_ENV_ATTRIBUTES, 3, resolve), ST_OK);
  EXPECT_EQ(result[kStyleSlotFontFamily].type, AT_TEXT);
  EXPECT_EQ(resolve[2].as_int(), 0);
  double length = 12.5;
  ArgRecord convert[] = {arg_pointer(ARG_MAIN, &length), arg_int(ARG_MAIN, 0),
                         arg_pointer(ARG_MAIN, nullptr), arg_double(ARG_MAIN, 0)};
  // The length goes in by address and the answer comes back in the fourth record: 12.5 stays 12.5.
  ASSERT_EQ(invoke_method(p->length_converter, nullptr, MID_LENGTH_CONVERT, 4, convert), ST_OK);
  EXPECT_EQ(convert[3].as_double(), 12.5);
  ArgRecord destination = arg_text(ARG_DEFAULT_TAGSET, "script");
  ASSERT_EQ(object_set_attributes(manager, 1, &destination), ST_OK);
  // Setting the attribute also raises this mark, which tells a tagset that was set from one that
  // was not.
  EXPECT_EQ(p->destination_set, 1);
  ArgRecord read = arg_text(ARG_DEFAULT_TAGSET, "", 0);
  ASSERT_EQ(object_get_attributes(manager, 1, &read), ST_OK);
  EXPECT_EQ(std::string(read.text(), read.text_length()), "script");
  host::object_destroy(manager);
  rec_close(driver, nullptr, 0, 0, nullptr);
  host::object_destroy(document);
  host::object_destroy(driver);
  EXPECT_EQ(host::live_object_count(), live);
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// How the call log writes each kind of value.
TEST(CallLogValueTest, EachKindOfValueHasItsForm) {
  struct Case {
    ArgRecord record;
    const char* text;
  };
  // Texts and single characters are quoted, and quotes inside a text get a backslash. The two
  // bytes of the accented letter pass unchanged. A null object is written as null without quotes.
  const Case cases[] = {
      {arg_int(0, -12), "-12"},
      {arg_yesno(0, true), "true"},
      {arg_yesno(0, false), "false"},
      {arg_flag(273, 'R'), "\"R\""},
      {arg_text(287, "caf\xC3\xA9 \"x\""), "\"caf\xC3\xA9 \\\"x\\\"\""},
      {arg_object(0, nullptr), "null"},
      {arg_double(0, 2.5), "2.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::call_log_value(c.record), c.text) << c.text;
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// A destination's table as the tagset table is: its table open runs the
// generic start again without records, and it publishes an event row
// (attribute 1467) whose row column names the rows' event.
constexpr int32_t kRowEvents[kEventRowWords] = {79, 26, 23, 25, 95, 99, 96, 97, 98, 92, 67, 93,
                                                82, 80, 81, 66, 32, 48, 41, 15, -1, 0,  0,  0};
// Calls the parent's table start and not its table open, so the generic start runs a second time
// for a table that is already set up.
Status rect_table_open(void* table, const BindingData* data, int32_t, int32_t, ArgRecord*) {
  return invoke_method(table, data->parent, MID_TABLE_START, 0, nullptr);
}
Status rect_event_row(void*, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  // One accessor serves both reading and setting; op tells which. Refusing everything but a read
  // makes the attribute read only. The answer keeps the key that was asked for and points at the
  // constant array, so a reader must not write through it.
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  *record = arg_pointer(record->key, const_cast<int32_t*>(kRowEvents));
  return ST_OK;
}
constexpr MethodClosure kEventRowAccessor{&rect_event_row, 0, 0};

TEST_F(OutputPlayTest, RowsTakeTheirEventFromTheTablesEventRow) {
  host::ClassInfo info;
  if (!host::class_info("RECT.TABLE", &info)) {
    static constexpr host::HostMethod kDocument[] = {{MID_EVENT, &rec_event}};
    static constexpr host::HostMethod kTable[] = {{MID_TABLE_OPEN, &rect_table_open}};
    host::host_class_define({"RECT", "DOCUMENT", "ZODIR.DOCUMENT", 0, kDocument, 1});
    host::HostClass* table =
        host::host_class_define({"RECT", "TABLE", "ZODIR.TABLE", 0, kTable, 1});
    // The attribute needs both entries: the row declares its key and type, and the accessor
    // answers for it. They are added inside the check, so the row is not appended twice.
    table->attributes.push_back(host::host_attr_row(ARG_EVENT_ROW, -1, ATTR_PLAIN, AT_POINTER));
    table->accessors[ARG_EVENT_ROW] = &kEventRowAccessor;
    host::host_class_define({"RECT", "TROW", "ZODIR.TROW", 0, nullptr, 0});
    host::host_class_define({"RECT", "TCELL", "ZODIR.TCELL", 0, nullptr, 0});
  }
  void* document = nullptr;
  ASSERT_EQ(host::object_new("RECT", "DOCUMENT", &document), ST_OK);
  const std::filesystem::path log_file = dir_ / "rows.log";
  std::FILE* log = std::fopen(log_file.c_str(), "w");
  ASSERT_NE(log, nullptr);
  host::call_log_start(log, {"RECT", "ZODIR"});
  ArgRecord start[] = {arg_int(ARG_TABLE_KIND, 1), arg_int(ARG_DEPTH, 2)};
  ASSERT_EQ(invoke_method(document, nullptr, MID_TABLE_START, 2, start), ST_OK);
  ASSERT_EQ(invoke_method(document, nullptr, MID_ROW_START, 0, nullptr), ST_OK);
  ArgRecord cell = arg_text(ARG_VALUE, "v");
  // Unlike the items in the earlier document test, this one comes while a row is open, so the cell
  // goes into that row.
  ASSERT_EQ(invoke_method(document, nullptr, MID_TEXT_ITEM, 1, &cell), ST_OK);
  ASSERT_EQ(invoke_method(document, nullptr, MID_ROW_END, 0, nullptr), ST_OK);
  ASSERT_EQ(invoke_method(document, nullptr, MID_TABLE_END, 0, nullptr), ST_OK);
  host::call_log_stop();
  std::fclose(log);
  const std::string text = read_file(log_file);
  // 66 stands at index 15 of kRowEvents. The row therefore carries the number that the table
  // publishes.
  EXPECT_NE(text.find("RECT.TROW 835 {3164:66} {858:2}"), std::string::npos) << text;
  // The cell's event carries the depth the table started with, kept across
  // the table open's second start.
  EXPECT_NE(text.find("RECT.DOCUMENT 2535 {0:32} {287:\"v\"} {103:20} {840:1} {841:1} {842:1} "
                      "{843:1} {211:0} {2538:2}"),
            std::string::npos)
      << text;
  host::object_destroy(document);
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// What a driver asks of every document answers for a plain markup
// document: nothing to do, and a length in its own units.
TEST_F(OutputPlayTest, TheGenericDocumentAnswersWhatDriversAskOfIt) {
  void* document = nullptr;
  ASSERT_EQ(host::object_new("ZODIR", "DOCUMENT", &document), ST_OK);
  for (int32_t number : {MID_SIDE_BLOCK_START, MID_SIDE_BLOCK_END, MID_DOC_STYLE_SET,
                         MID_DOC_STYLE_CHANGE, MID_DEST_CLOSE, MID_SECTION_CLOSE, MID_PAGE_BOUNDARY,
                         MID_OUTPUT_DONE, MID_FONT_NAME, MID_FONT_READY}) {
    // No records are passed, so these methods also have to accept an empty call.
    EXPECT_EQ(invoke_method(document, nullptr, number, 0, nullptr), ST_OK) << number;
  }
  // The document's 5662 takes a length record; one of unit 0 is already in
  // the document's units.
  LengthRecord length{0.75, LU_NONE, 0, 0};
  // The same four positions as in the manager's conversion, but the first points at a record with
  // a unit instead of a plain double.
  ArgRecord convert[] = {arg_pointer(ARG_MAIN, &length), arg_int(ARG_MAIN, 0),
                         arg_pointer(ARG_MAIN, nullptr), arg_double(ARG_MAIN, 0)};
  ASSERT_EQ(invoke_method(document, nullptr, MID_LENGTH_CONVERT, 4, convert), ST_OK);
  EXPECT_EQ(convert[3].as_double(), 0.75);
  // A null length is refused before anything is read through it. The other three records are used
  // again as they are.
  convert[0] = arg_pointer(ARG_MAIN, nullptr);
  EXPECT_EQ(invoke_method(document, nullptr, MID_LENGTH_CONVERT, 4, convert), ST_ARG_REJECTED);
  host::object_destroy(document);
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// A picture item (816) or a picture the output cannot show (6114) sent to
// a driver that places none of its own is recorded as a trace line.
TEST_F(OutputPlayTest, TheGenericDriverRecordsPicturesItDoesNotPlace) {
  void* driver = nullptr;
  ASSERT_EQ(host::object_new("GENDOC", "ODA", &driver), ST_OK);
  // The host's records outlive a test, so without this the list could hold lines from earlier
  // ones.
  host::host_records_clear();
  for (int32_t number : {816, 6114}) {
    ArgRecord item[3] = {arg_int(ARG_TABLE_KIND, 28), arg_text(4999, "a.png"),
                         arg_text(2953, "png")};
    // The driver answers ST_OK although it places nothing, so its caller goes on; the trace line
    // is what remains of the picture.
    EXPECT_EQ(invoke_method(driver, nullptr, number, 3, item), ST_OK);
  }
  std::vector<std::string> lines;
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Trace) lines.push_back(r.text);
  }
  // The line starts with the method's number and then gives each record as key=value, in the order
  // passed.
  EXPECT_EQ(lines, (std::vector<std::string>{"picture 816 4119=28 4999=a.png 2953=png",
                                             "picture 6114 4119=28 4999=a.png 2953=png"}));
  host::object_destroy(driver);
}

}  // namespace
}  // namespace qor
