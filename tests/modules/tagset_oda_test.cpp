// The tagset output driver TAGSET.ODA through a recording document: a test
// class (RECD.DOCUMENT, a generic document) that answers every event, so
// that the call log shows what the driver asks of its documents. The driver
// is the module's own; its documents are set in its record where a case
// needs them, or made by its options from a stored tagset.
#include "common/abi/tagset_oda.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/abi/style_template.h"
#include "host/classes.h"
#include "host/output/graph_output.h"
#include "host/output/output.h"
#include "host/output/trace.h"
#include "tests/modules/document_fixture.h"

namespace qor::testing {
namespace {

Status recd_event(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

// 4002 of a by-group: its one by-variable into the array given.
Status recd_by_variables(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (count < 1 || args[0].as_ptr() == nullptr) return ST_ARG_REJECTED;
  ArgRecord put[] = {arg_text(0, "region"), arg_text(0, "East")};
  return invoke_method(args[0].as_ptr(), nullptr, MID_PUT, 2, put);
}

// 1848 of a style source: a new list, which is no style.
Status recd_style_object(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  void* list = nullptr;
  if (count < 1 || host::object_new("collection", "list", &list) < 0) return ST_ARG_REJECTED;
  args[0] = arg_object(0, list);
  return ST_OK;
}

// 263 of an output's attribute source: its flag word (the handle record)
// from the test's static, 371 and 619.
uint32_t g_output_flags = 0;
Status recd_output_attributes(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key == 0) args[i] = arg_int(0, static_cast<int32_t>(g_output_flags));
    if (args[i].key == ARG_OUTPUT_ATTRIBUTE_371) args[i] = arg_int(args[i].key, 37);
    if (args[i].key == ARG_OUTPUT_ATTRIBUTE_619) args[i] = arg_int(args[i].key, 61);
  }
  return ST_OK;
}

void define_recording_document() {
  host::ClassInfo info;
  if (host::class_info("RECD.DOCUMENT", &info)) return;
  static constexpr host::HostMethod kDocument[] = {{MID_EVENT, &recd_event}};
  host::host_class_define({"RECD", "DOCUMENT", "ZODIR.DOCUMENT", 0, kDocument, 1});
  host::host_class_define({"RECD", "TABLE", "ZODIR.TABLE", 0, nullptr, 0});
  static constexpr host::HostMethod kStyler[] = {{MID_STYLE_OBJECT, &recd_style_object}};
  host::host_class_define({"RECD", "STYLER", "RPX.RPX", 0, kStyler, 1});
  static constexpr host::HostMethod kByGroup[] = {{MID_BY_VARIABLES, &recd_by_variables}};
  host::host_class_define({"RECD", "BYGROUP", "RPX.RPX", 0, kByGroup, 1});
  host::host_class_define({"RECD", "TROW", "ZODIR.TROW", 0, nullptr, 0});
  host::host_class_define({"RECD", "TCELL", "ZODIR.TCELL", 0, nullptr, 0});
  static constexpr host::HostMethod kSource[] = {{MID_GET_ATTRIBUTE, &recd_output_attributes}};
  host::host_class_define({"RECD", "ATTRIBUTES", "RPX.RPX", 0, kSource, 1});
  // Views whose class parts the view set-up classifies.
  host::host_class_define({"RECD", "GRAPH_VIEW", "RPX.RPX", 0, nullptr, 0});
  host::host_class_define({"RECD", "GRAPH_VIEWX", "RPX.RPX", 0, nullptr, 0});
}

class TagsetOdaTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    define_recording_document();
    ASSERT_EQ(host::object_new("tagset", "oda", &driver_), ST_OK);
    log_path_ = dir_ + "/calls.log";
  }
  void TearDown() override {
    if (host::call_log_on()) host::call_log_stop();
    if (log_ != nullptr) std::fclose(log_);
    if (driver_ != nullptr) {
      // Recording documents a case left in the record are the case's.
      for (void** d : {&record()->gendoc.document, &record()->gendoc.pages_document}) {
        if (*d != nullptr && host::object_class_text(*d) == "RECD.DOCUMENT") {
          host::object_destroy(*d);
          *d = nullptr;
        }
      }
      host::object_destroy(driver_);
    }
    host::option_set(OPT_BYLINE, "1");
    DocumentFixture::TearDown();
  }

  TagsetOdaRecord* record() { return tagset_oda_record(driver_); }

  // A recording document, started (708 = 1) unless said otherwise.
  void* recording(bool started = true) {
    void* d = nullptr;
    EXPECT_EQ(host::object_new("recd", "document", &d), ST_OK);
    if (started) EXPECT_EQ(invoke_method(d, nullptr, MID_DOC_START, 0, nullptr), ST_OK);
    return d;
  }

  void log_start() {
    log_ = std::fopen(log_path_.c_str(), "w");
    host::call_log_start(log_, {"TAGSET", "RECD", "GENDOC", "ZODIR", "RPX.OUTPUT_SHARED"});
  }
  // The log so far; logging stops.
  std::string log_take() {
    host::call_log_stop();
    std::fclose(log_);
    log_ = nullptr;
    return file(log_path_);
  }
  static size_t count(const std::string& log, const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  }

  Status call(int32_t number, std::vector<ArgRecord> records = {}) {
    return invoke_method(driver_, nullptr, number, static_cast<int32_t>(records.size()),
                         records.empty() ? nullptr : records.data());
  }

  void* driver_ = nullptr;
  std::string log_path_;
  std::FILE* log_ = nullptr;
};

TEST_F(TagsetOdaTest, RegistersItsBindingsRowsAndOwnedTexts) {
  host::ClassInfo info;
  ASSERT_TRUE(host::class_info("TAGSET.ODA", &info));
  EXPECT_EQ(info.parent, "GENDOC.ODA");
  EXPECT_EQ(info.instance_size, sizeof(TagsetOdaRecord));
  const host::HostClass* cls = host::class_of(object_class(driver_));
  EXPECT_EQ(cls->descriptor.method_count, 36u);  // 37 rows, 3 among them
  EXPECT_EQ(cls->descriptor.attribute_count, 55u);
  EXPECT_EQ(cls->descriptor.owned_count, 33u);
  EXPECT_EQ(cls->descriptor.flags & 0x801u, 0x801u);
  EXPECT_EQ(cls->bound.size(), 38u);
  // 5741 is bound without a row; 5112 is the binding context's closure.
  EXPECT_EQ(cls->bound.back(), MID_PAGE_ITEMS);
  EXPECT_EQ(call(MID_PAGE_ITEMS, {arg_int(0, 1)}), ST_OK);
  // The collections: "options" and "byvars" are held by the properties.
  EXPECT_NE(record()->tagset.options, nullptr);
  EXPECT_NE(record()->tagset.style_list, nullptr);
  ArgRecord get[] = {arg_text(0, "byvars"), arg_object(0, nullptr)};
  ASSERT_EQ(invoke_method(record()->tagset.properties, nullptr, MID_GET, 2, get), ST_OK);
  EXPECT_EQ(get[1].as_ptr(), record()->tagset.by_variables);
}

TEST_F(TagsetOdaTest, CloseOfOneRoleClosesOnlyItsDocument) {
  record()->gendoc.document = recording();
  record()->gendoc.pages_document = recording();
  log_start();
  EXPECT_EQ(call(MID_OUTPUT_CLOSE, {arg_int(ARG_CLOSE_ROLE, 3)}), ST_OK);
  const std::string log = log_take();
  EXPECT_EQ(record()->gendoc.pages_document, nullptr);
  EXPECT_NE(record()->gendoc.document, nullptr);
  EXPECT_NE(log.find("TAGSET.ODA 5113 {0:@RECD.DOCUMENT} {0:0} {0:3}"), std::string::npos) << log;
  EXPECT_EQ(log.find(" 5605"), std::string::npos) << log;
  EXPECT_EQ(log.find(" 5729"), std::string::npos) << log;
  EXPECT_EQ(count(log, "TAGSET.ODA 4568"), 2u);
}

TEST_F(TagsetOdaTest, CloseOfAllEndsTheBodyLastAndDestroysItWith772) {
  record()->gendoc.document = recording();
  // The output's item lives: documents are ended.
  void* item = nullptr;
  ASSERT_EQ(host_item_create(nullptr, "_O_TAGS", 7, 1024, &item), ST_OK);
  ASSERT_EQ(host_item_open(item, &record()->tagset.item_ref), ST_OK);
  record()->tagset.item_table = item;
  log_start();
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
  const std::string log = log_take();
  EXPECT_EQ(record()->gendoc.document, nullptr);
  const size_t open = log.find("TAGSET.ODA 4568 {4568:1}");
  const size_t dest = log.find("RECD.DOCUMENT 5605");
  const size_t shut = log.find("TAGSET.ODA 4568 {4568:0}");
  const size_t close = log.find("TAGSET.ODA 5113 {0:@RECD.DOCUMENT} {0:0} {0:1}");
  const size_t epilogue = log.find("RECD.DOCUMENT 2535 {0:\"doc_epilogue\"} {2712:1}");
  ASSERT_NE(epilogue, std::string::npos) << log;
  EXPECT_TRUE(open < dest && dest < shut && shut < close && close < epilogue) << log;
}

TEST_F(TagsetOdaTest, ADocumentNeverStartedIsNotEnded) {
  void* d = recording(false);
  log_start();
  EXPECT_EQ(call(MID_DOCUMENT_CLOSE, {arg_object(0, d), arg_int(0, 0), arg_int(0, 1)}), ST_OK);
  const std::string log = log_take();
  EXPECT_EQ(log.find(" 806"), std::string::npos) << log;
  EXPECT_EQ(log.find("doc_epilogue"), std::string::npos) << log;
  host::object_destroy(d);
}

TEST_F(TagsetOdaTest, DestroyWithoutOptionsReleasesTheCollections) {
  const uint64_t before = host::live_object_count();
  host::object_destroy(driver_);
  driver_ = nullptr;
  // The driver, its four collections and the parent's title resolver.
  EXPECT_EQ(host::live_object_count(), before - 6);
}

// A driver destroyed before its output was closed takes the documents it
// still holds with it (they were left to leak, and wrote to files whose
// names had gone with the driver).
TEST_F(TagsetOdaTest, DestroyTakesTheDocumentsStillOpen) {
  const uint64_t before = host::live_object_count();
  record()->gendoc.document = recording();
  record()->gendoc.pages_document = recording();
  host::object_destroy(driver_);
  driver_ = nullptr;
  // The documents and all they made go; so do the driver, its four
  // collections and the title resolver.
  EXPECT_EQ(host::live_object_count(), before - 6);
}

// The options make, name and number the body files.
TEST_F(TagsetOdaTest, DefaultBodyNameIsNumberedThroughTheSharedCounter) {
  const std::string first = dir_ + "/out/qorhtml.html";
  ASSERT_EQ(
      call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                                     arg_text(ARG_BODY_FILE, first.c_str())}),
      ST_OK);
  EXPECT_EQ(record()->gendoc.shared_output->file_counter, 1);
  EXPECT_NE(record()->gendoc.document, nullptr);
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr), arg_text(ARG_BODY_FILE, first.c_str())}),
            ST_OK);
  EXPECT_EQ(record()->gendoc.shared_output->file_counter, 2);
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/out/qorhtml.html"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/out/qorhtml1.html"));
  // After a hyphen the ending is numbered; after a letter it is not.
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr),
                  arg_text(ARG_BODY_FILE, (dir_ + "/out/x-qorhtml.html").c_str())}),
            ST_OK);
  EXPECT_EQ(record()->gendoc.shared_output->file_counter, 3);
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr),
                  arg_text(ARG_BODY_FILE, (dir_ + "/out/xqorhtml.html").c_str())}),
            ST_OK);
  EXPECT_EQ(record()->gendoc.shared_output->file_counter, 3);
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/out/x-qorhtml2.html"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/out/xqorhtml.html"));
}

TEST_F(TagsetOdaTest, TheTagsetNameSetsTheMedia) {
  struct Case {
    const char* name;
    const char* media;
  };
  for (const Case& c : {Case{"aLATEXb", "print"}, Case{"pwrpoint", "projection"}, Case{"latex", ""},
                        Case{"word", "print"}}) {
    record()->tagset.media = CountedText{};
    // The tagset is not stored: the options fail after reading the name.
    call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_TYPE, c.name)});
    const CountedText& m = record()->tagset.media;
    EXPECT_EQ(std::string(m.text != nullptr ? m.text : "", m.length), c.media) << c.name;
  }
}

TEST_F(TagsetOdaTest, StatementsFireWithTheirFlagRecord) {
  log_start();
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                  arg_text(ARG_BODY_FILE, (dir_ + "/out/body.html").c_str()),
                  arg_text(ARG_STATEMENT, "one"), arg_int(ARG_STATEMENT_START_ONLY, 1),
                  arg_text(ARG_STATEMENT, "two"), arg_int(ARG_STATEMENT_FINISH_ONLY, 1),
                  arg_text(ARG_STATEMENT, "three"), arg_text(ARG_TITLE_TEXT, "v"),
                  arg_int(ARG_STATEMENT_START_ONLY, 1), arg_int(ARG_STATEMENT_FINISH_ONLY, 1),
                  // After a flag the statement is no longer the list's end.
                  arg_text(ARG_TITLE_TEXT, "dropped")}),
            ST_OK);
  const std::string log = log_take();
  EXPECT_NE(log.find("2535 {0:\"one\"} {2724:1} {818:0} {1810:\"statement\"}"), std::string::npos)
      << log;
  EXPECT_NE(log.find("2535 {0:\"two\"} {2724:1} {818:0} {458:1} {1810:\"statement\"}"),
            std::string::npos);
  EXPECT_NE(log.find("2535 {0:\"three\"} {2724:1} {818:0} {287:\"v\"} {2712:1} "
                     "{1810:\"statement\"}"),
            std::string::npos);
  EXPECT_EQ(count(log, "dropped"), 1u);  // in the options call only
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
}

TEST_F(TagsetOdaTest, OptionsReachTheTagsetAndAnUnknownStyleFallsBack) {
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                  arg_text(ARG_BODY_FILE, (dir_ + "/out/body.html").c_str()),
                  arg_text(ARG_OPTION_NAME, "a"), arg_text(ARG_VALUE, "1"),
                  arg_text(ARG_VALUE, "2"), arg_text(ARG_STYLE_ELEMENT, "Nope")}),
            ST_OK);
  ArgRecord get[] = {arg_text(0, "a"), arg_text(0, nullptr, 0)};
  ASSERT_EQ(invoke_method(record()->tagset.options, nullptr, MID_GET, 2, get), ST_OK);
  EXPECT_EQ(text_of(get[1]), "1");
  // A value without a name puts an empty name.
  ArgRecord empty[] = {arg_text(0, ""), arg_text(0, nullptr, 0)};
  ASSERT_EQ(invoke_method(record()->tagset.options, nullptr, MID_GET, 2, empty), ST_OK);
  EXPECT_EQ(text_of(empty[1]), "2");
  bool fallback = false;
  for (const host::Recorded& m : messages()) {
    if (m.group == 580 && m.number == 225) {
      fallback = m.inserts == std::vector<std::string>{"Nope", "Styles.Default"};
    }
  }
  EXPECT_TRUE(fallback);
  EXPECT_NE(record()->tagset.style, nullptr);
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
}

// Procedure, page and contents structure on a recording document.
TEST_F(TagsetOdaTest, ProcedureEndAtDepthThreeClosesEachLevel) {
  record()->gendoc.document = recording();
  record()->gendoc.contents_depth = 3;
  log_start();
  EXPECT_EQ(call(MID_PROC_END), ST_OK);
  const std::string log = log_take();
  const size_t b3 = log.find("RECD.DOCUMENT 2535 {0:9} {2538:3} {458:1}");
  const size_t b2 = log.find("RECD.DOCUMENT 2535 {0:9} {2538:2} {458:1}");
  const size_t pb = log.find("RECD.DOCUMENT 2535 {0:177} {2538:1} {458:1}");
  const size_t page = log.find("TAGSET.ODA 948 {949:0} {586:1} {2989:1} {950:1}");
  const size_t proc = log.find("RECD.DOCUMENT 2535 {0:64} {2541:1} {2442:0} {458:1}");
  ASSERT_NE(proc, std::string::npos) << log;
  EXPECT_TRUE(b3 < b2 && b2 < pb && pb < page && page < proc) << log;
}

TEST_F(TagsetOdaTest, Key3204SkipsTheNextProcBranchFinish) {
  record()->gendoc.document = recording();
  ASSERT_EQ(call(MID_PROC_START, {arg_text(ARG_NAME, "P"), arg_int(ARG_PROC_BRANCH_OFF, 1)}),
            ST_OK);
  record()->gendoc.contents_depth = 1;
  log_start();
  EXPECT_EQ(call(MID_PROC_END), ST_OK);
  const std::string log = log_take();
  EXPECT_EQ(log.find("{0:177}"), std::string::npos) << log;
  EXPECT_EQ(record()->tagset.proc_branch_off, 0);
}

TEST_F(TagsetOdaTest, IntervalSixStartsOneNewFileOnly) {
  record()->gendoc.document = recording();
  const std::string page = dir_ + "/out/page";
  ArgRecord base = arg_text(ARG_BODY_BASE, page.c_str());
  ASSERT_EQ(object_set_attributes(driver_, 1, &base), ST_OK);
  record()->tagset.new_file_interval = 6;
  record()->tagset.output_pending = 1;
  log_start();
  ASSERT_EQ(call(MID_PROC_START, {arg_text(ARG_NAME, "P")}), ST_OK);
  record()->tagset.output_pending = 1;
  ASSERT_EQ(call(MID_PROC_START, {arg_text(ARG_NAME, "P")}), ST_OK);
  const std::string log = log_take();
  EXPECT_EQ(count(log, "TAGSET.ODA 5468"), 1u) << log;
  EXPECT_EQ(record()->tagset.new_file_interval, 0);
}

TEST_F(TagsetOdaTest, FootnotesAreWrittenOnceBetweenTitles) {
  record()->gendoc.document = recording();
  log_start();
  EXPECT_EQ(call(MID_SYSTEM_TITLES, {arg_int(0, 1), arg_int(0, 0)}), ST_OK);
  EXPECT_EQ(call(MID_SYSTEM_TITLES, {arg_int(0, 1), arg_int(0, 0)}), ST_OK);
  EXPECT_EQ(call(MID_SYSTEM_TITLES, {arg_int(0, 0), arg_int(0, 0)}), ST_OK);
  EXPECT_EQ(call(MID_SYSTEM_TITLES, {arg_int(0, 1), arg_int(0, 0)}), ST_OK);
  const std::string log = log_take();
  EXPECT_EQ(count(log, "TAGSET.ODA 779 {103:1} {4119:5}"), 2u) << log;
  EXPECT_EQ(count(log, "TAGSET.ODA 779 {103:0} {4119:4}"), 1u) << log;
}

TEST_F(TagsetOdaTest, ViewClassesAreClassifiedByTheirWholeClassPart) {
  record()->gendoc.document = recording();
  struct Case {
    const char* part;
    const char* word;
    int32_t graph_mode;
  };
  for (const Case& c : {Case{"graph_view", "Graph", 2}, Case{"graph_viewx", "Object", 0}}) {
    void* view = nullptr;
    ASSERT_EQ(host::object_new("recd", c.part, &view), ST_OK);
    EXPECT_EQ(call(MID_VIEW_INIT, {arg_object(0, nullptr), arg_object(0, view)}), ST_OK);
    EXPECT_EQ(text_attr(driver_, ARG_VIEW_TYPE), c.word) << c.part;
    EXPECT_EQ(record()->tagset.graph_mode, c.graph_mode) << c.part;
    EXPECT_EQ(record()->tagset.output_pending, 1);
    host::object_destroy(view);
  }
  // With 5559 a graph view names graphs from the source's first part.
  record()->tagset.attr_5559 = 1;
  static const char kSource[] = "salesgraphs.q1";
  record()->gendoc.graph_name_source = CountedText{sizeof kSource - 1, kSource};
  for (const Case& c : {Case{"graph_view", "salesgra", 2}, Case{"graph_viewx", "salesgra", 0}}) {
    std::memcpy(record()->gendoc.shared_output->graph_name, "xxxxxxxx", 8);
    void* view = nullptr;
    ASSERT_EQ(host::object_new("recd", c.part, &view), ST_OK);
    EXPECT_EQ(call(MID_VIEW_INIT, {arg_object(0, nullptr), arg_object(0, view)}), ST_OK);
    const std::string name(record()->gendoc.shared_output->graph_name, 8);
    EXPECT_EQ(name, c.graph_mode == 2 ? c.word : "xxxxxxxx") << c.part;
    host::object_destroy(view);
  }
}

TEST_F(TagsetOdaTest, AContentsItemIsWrittenOnce) {
  record()->gendoc.document = recording();
  void* item = nullptr;
  ASSERT_EQ(host::object_new("rpx", "contents_item", &item), ST_OK);
  auto* r = host::part_of<ContentsItemRecord>(item);
  static const char kNames[] = "Print\0Label";
  r->flags = CONTENTS_LEAF;
  r->id = 7;
  r->names = kNames;
  r->name_length = 5;
  r->label_length = 5;
  r->root = item;
  log_start();
  EXPECT_EQ(call(MID_CONTENTS_ITEM, {arg_handle(0, item)}), ST_OK);
  EXPECT_EQ(call(MID_CONTENTS_ITEM, {arg_handle(0, item)}), ST_OK);
  const std::string log = log_take();
  EXPECT_EQ(count(log, "RECD.DOCUMENT 2535 {0:54}"), 1u) << log;
  // Its close drains the set: the item may be written again.
  EXPECT_EQ(call(MID_CONTENTS_CLOSE, {arg_handle(0, item)}), ST_OK);
  EXPECT_EQ(record()->tagset.contents_seen, nullptr);
  host::object_destroy(item);
}

TEST_F(TagsetOdaTest, ContentsEntriesNestNineDeepAndEndOnlyWhatIsOpen) {
  record()->gendoc.document = recording();
  record()->tagset.new_file_interval = 3;
  log_start();
  EXPECT_EQ(call(MID_CONTENTS_ENTRY_START, {arg_int(ARG_FOLDER, 0)}), ST_OK);
  const std::string log = log_take();
  EXPECT_NE(log.find("{0:54} {818:0} {380:\"ContentItem\"} {287:\"Continued\"}"), std::string::npos)
      << log;
  for (int i = 1; i < 9; ++i)
    EXPECT_EQ(call(MID_CONTENTS_ENTRY_START, {arg_text(ARG_TEXT, "e")}), ST_OK);
  EXPECT_EQ(call(MID_CONTENTS_ENTRY_START, {arg_text(ARG_TEXT, "tenth")}), ST_ARG_REJECTED);
  EXPECT_EQ(messages().back().number, 430);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(call(MID_CONTENTS_ENTRY_END), ST_OK);
  EXPECT_EQ(record()->tagset.contents_level_count, 0);
  // No entry open: nothing to end.
  EXPECT_EQ(call(MID_CONTENTS_ENTRY_END), ST_OK);
  EXPECT_EQ(record()->tagset.contents_level_count, 0);
}

TEST_F(TagsetOdaTest, GenericTagsFireTheirEvents) {
  record()->gendoc.document = recording();
  log_start();
  EXPECT_EQ(call(MID_GENERIC_START,
                 {arg_text(ARG_GENERIC_TAG, "div"), arg_text(ARG_GENERIC_ATTRIBUTE, "a"),
                  arg_text(ARG_GENERIC_ATTRIBUTE_VALUE, "1"), arg_text(ARG_GENERIC_ATTRIBUTE, "b"),
                  arg_text(ARG_GENERIC_ATTRIBUTE_VALUE, "2")}),
            ST_OK);
  const std::string log = log_take();
  const size_t s1 = log.find("RECD.DOCUMENT 2535 {0:127} {2968:\"div\"}");
  const size_t a1 = log.find("RECD.DOCUMENT 2535 {0:129} {2969:\"a\"} {2970:\"1\"}");
  const size_t a2 = log.find("RECD.DOCUMENT 2535 {0:129} {2969:\"b\"} {2970:\"2\"}");
  const size_t s2 = log.find("RECD.DOCUMENT 2535 {0:127} {458:1}");
  ASSERT_NE(s2, std::string::npos) << log;
  EXPECT_TRUE(s1 < a1 && a1 < a2 && a2 < s2) << log;
  // Bad records are refused.
  EXPECT_EQ(
      call(MID_GENERIC_START, {arg_text(ARG_GENERIC_TAG, "div"), arg_text(ARG_FINISH, "MAYBE")}),
      ST_ARG_REJECTED);
  EXPECT_EQ(call(MID_GENERIC_START,
                 {arg_text(ARG_GENERIC_TAG, "div"), arg_text(ARG_GENERIC_ATTRIBUTE, "a")}),
            ST_ARG_REJECTED);
}

// Title items for 439.
class TitleItems {
 public:
  explicit TitleItems(const std::vector<std::string>& texts) : texts_(texts) {
    for (const std::string& t : texts_) {
      void* item = nullptr;
      host::object_new("TEMPLATE", "TITLE", &item);
      ArgRecord r = arg_text(ARG_TITLE_TEXT, t.data(), static_cast<uint32_t>(t.size()));
      object_set_attributes(item, 1, &r);
      items_.push_back(item);
    }
    list_ = TitleItemList{static_cast<int32_t>(items_.size()), 0, items_.data()};
  }
  ~TitleItems() {
    for (void* i : items_) host::object_destroy(i);
  }
  TitleItemList* list() { return &list_; }

 private:
  std::vector<std::string> texts_;
  std::vector<void*> items_;
  TitleItemList list_{};
};

TEST_F(TagsetOdaTest, TitleLinesWriteTenAtMostWithBannersForMessages) {
  record()->gendoc.document = recording();
  std::vector<std::string> twelve(12, "line");
  TitleItems many(twelve);
  log_start();
  EXPECT_EQ(call(MID_TITLE_LINES, {arg_pointer(ARG_TITLE_LIST, many.list())}), ST_OK);
  std::string log = log_take();
  EXPECT_EQ(count(log, "RECD.DOCUMENT 839 "), 10u) << log;
  TitleItems note({"%3zSomething", "%z"});
  log_start();
  EXPECT_EQ(call(MID_TITLE_LINES, {arg_pointer(ARG_TITLE_LIST, note.list())}), ST_OK);
  log = log_take();
  EXPECT_NE(log.find("RECD.DOCUMENT 823 {4119:12} {380:\"notecontent\"}"), std::string::npos)
      << log;
  EXPECT_NE(log.find("{380:\"notebanner\"} {273:\"\\u0000\"} {2538:1} {421:0} {153:\"NOTE:\"}"),
            std::string::npos)
      << log;
  EXPECT_NE(
      log.find("{380:\"notecontent\"} {273:\"\\u0000\"} {2538:1} {421:0} {153:\"Something\"}"),
      std::string::npos)
      << log;
  // Two characters are not tested for a prefix.
  EXPECT_NE(log.find("{380:\"ProcTitle\"} {273:\"\\u0000\"} {2538:1} {421:0} {153:\"%z\"}"),
            std::string::npos)
      << log;
}

TEST_F(TagsetOdaTest, BylineOffStillMakesTheEntryCall) {
  record()->gendoc.document = recording();
  host::option_set(OPT_BYLINE, "0");
  log_start();
  EXPECT_EQ(call(MID_BYLINE), ST_OK);
  const std::string log = log_take();
  EXPECT_NE(log.find("TAGSET.ODA 4748 {4752:1} {3324:1} {3262:1}"), std::string::npos) << log;
  EXPECT_EQ(log.find("5549"), std::string::npos) << log;
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

TEST_F(TagsetOdaTest, OrientationPropertyKeepsItsSpellingAndUnknownNumbersPutNone) {
  void* companion = nullptr;
  void* properties = nullptr;
  ASSERT_EQ(host::object_new("collection", "list", &companion), ST_OK);
  for (int32_t orientation : {3, 4}) {
    ASSERT_EQ(host::object_new("collection", "associativeArray", &properties), ST_OK);
    record()->gendoc.companion_object = companion;
    record()->gendoc.document_properties = properties;
    record()->gendoc.orientation = orientation;
    ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                   {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                    arg_text(ARG_BODY_FILE, (dir_ + "/out/body.html").c_str())}),
              ST_OK);
    ArgRecord get[] = {arg_text(0, "_orientation_"), arg_text(0, nullptr, 0)};
    const Status s = invoke_method(properties, nullptr, MID_GET, 2, get);
    if (orientation == 3) {
      ASSERT_EQ(s, ST_OK);
      EXPECT_EQ(text_of(get[1]), "REVSERSELANDSCAPE");
    } else {
      EXPECT_NE(s, ST_OK);
    }
    EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
    record()->gendoc.companion_object = record()->gendoc.document_properties = nullptr;
    host::object_destroy(properties);
  }
  host::object_destroy(companion);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

TEST_F(TagsetOdaTest, BadOptionsLeaveNoDocumentOpen) {
  // A file named by a number: refused through the failure exit.
  EXPECT_EQ(
      call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                                     arg_int(ARG_BODY_FILE, 7)}),
      static_cast<Status>(0x8012213f));
  EXPECT_EQ(record()->gendoc.document, nullptr);
  bool refused = false, exit_message = false;
  for (const host::Recorded& m : messages()) {
    refused = refused || (m.group == 990 && m.number == 433);
    exit_message = exit_message || (m.group == 580 && m.number == 512);
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(exit_message);
  // An interval given as a text.
  host::host_records_clear();
  EXPECT_EQ(
      call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_NEW_FILE, "bygroup"),
                                     arg_text(ARG_BODY_FILE, (dir_ + "/out/body.html").c_str())}),
      static_cast<Status>(0x8012213f));
  EXPECT_EQ(record()->gendoc.document, nullptr);
  EXPECT_EQ(record()->tagset.new_file_interval, 0);
  const std::vector<host::Recorded> said = messages();
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const host::Recorded& m) {
    return m.group == 990 && m.number == 434;
  }));
  // A URL before any file is dropped; after the contents file it is the
  // contents file's, behind the URL base.
  host::host_records_clear();
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr), arg_text(ARG_URL, "early.html"),
                  arg_text(ARG_TYPE, "tagsets.doc_test"),
                  arg_text(ARG_BODY_FILE, (dir_ + "/out/body.html").c_str()),
                  arg_text(973, (dir_ + "/out/toc.html").c_str()), arg_text(ARG_URL, "toc.html")}),
            ST_OK);
  EXPECT_EQ(text_attr(driver_, 3041), "toc.html");
  EXPECT_EQ(text_attr(driver_, ARG_BODY_ADDRESS), "");
  EXPECT_NE(record()->gendoc.contents_document, nullptr);
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
  EXPECT_EQ(record()->gendoc.contents_document, nullptr);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

TEST_F(TagsetOdaTest, ReplacedStylesLiveUntilTheDriverGoes) {
  // The task's context object is made on first use and lives on.
  host_context_get(driver_);
  const uint64_t before = host::live_object_count();
  ASSERT_EQ(
      call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                                     arg_text(ARG_BODY_FILE, (dir_ + "/out/body.html").c_str()),
                                     arg_text(ARG_STYLE_ELEMENT, "Styles.Default")}),
      ST_OK);
  void* first = record()->tagset.style;
  ASSERT_NE(first, nullptr);
  // A style named while the body document is open: the old one is kept.
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr), arg_text(ARG_STYLE_ELEMENT, "Default")}),
            ST_OK);
  EXPECT_NE(record()->tagset.style, first);
  EXPECT_NE(record()->tagset.style, nullptr);
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
  host::object_destroy(driver_);
  driver_ = nullptr;
  // The driver, its four collections and the parent's title resolver.
  EXPECT_EQ(host::live_object_count(), before - 6);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

TEST_F(TagsetOdaTest, AStyleThatIsNoStyleOrCannotBeFoundGivesWay) {
  void* styler = nullptr;
  ASSERT_EQ(host::object_new("recd", "styler", &styler), ST_OK);
  ASSERT_EQ(
      call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                                     arg_text(ARG_BODY_FILE, (dir_ + "/out/body.html").c_str()),
                                     arg_object(ARG_STYLE_ELEMENT, styler)}),
      ST_OK);
  // The list the object answered is no style: the default style instead.
  ASSERT_NE(record()->tagset.style, nullptr);
  EXPECT_EQ(host::object_class_text(record()->tagset.style), "TEMPLATE.STYLE");
  EXPECT_EQ(text_attr(driver_, ARG_STYLE_NAME), "Styles.Default");
  // A style that does not exist while one is current: the current stays.
  void* current = record()->tagset.style;
  host::host_records_clear();
  ASSERT_EQ(
      call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_STYLE_ELEMENT, "Nope")}),
      ST_OK);
  EXPECT_EQ(record()->tagset.style, current);
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages().front().number, 225);
  EXPECT_EQ(messages().front().inserts, (std::vector<std::string>{"Nope", "Styles.Default"}));
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
  host::object_destroy(styler);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

TEST_F(TagsetOdaTest, AMarkIsPostedWithTheContentKindOfTheBody) {
  ASSERT_EQ(
      call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                                     arg_text(ARG_BODY_FILE, (dir_ + "/out/body.csv").c_str())}),
      ST_OK);
  set_text(record()->gendoc.document, ARG_DEFAULT_TAGSET, "csv");
  record()->gendoc.parent_flags_word |= 0x100;
  host::host_records_clear();
  log_start();
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_MARK_TEXT, "m1")}),
            ST_OK);
  const std::string log = log_take();
  EXPECT_NE(log.find("TAGSET.DOCUMENT 2535 {0:\"mark\"} {287:\"m1\"}"), std::string::npos) << log;
  const host::Recorded* post = nullptr;
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Post) post = &r;
  }
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->inserts, (std::vector<std::string>{"8", std::to_string(0x80000), "256"}));
  ASSERT_EQ(post->text.size(), 23u);
  EXPECT_EQ(post->text.substr(16, 3), std::string("m1\0", 3));
  // The encoding word: by the encoding name, else by the code page in
  // characters 5 to 8 of the 898 text, else 0.
  struct Case {
    const char* name;
    const char* text_898;
    uint32_t encoding;
  };
  for (const Case& c : {Case{"UTF-8", "", 1}, Case{"nosuch", "ansi1252", 2}, Case{"", "ansi12", 0},
                        Case{"", "", 0}, Case{"latin1", "ansi1252", 3}}) {
    // The body document takes both texts from the driver when made.
    record()->gendoc.document_text_2578 = CountedText{std::strlen(c.name), c.name};
    record()->gendoc.document_text_898 = CountedText{std::strlen(c.text_898), c.text_898};
    host::host_records_clear();
    ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                   {arg_object(0, nullptr), arg_text(ARG_BODY_FILE, (dir_ + "/out/e.csv").c_str()),
                    arg_text(ARG_MARK_TEXT, "m")}),
              ST_OK);
    std::string posted;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Post) posted = r.text;
    }
    ASSERT_EQ(posted.size(), 22u) << c.name;
    uint32_t encoding = 0;
    std::memcpy(&encoding, posted.data() + 8, sizeof encoding);
    EXPECT_EQ(encoding, c.encoding) << c.name << " " << c.text_898;
  }
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

TEST_F(TagsetOdaTest, ACompanionOutputGetsTheByVariablesAsSubstitutionValues) {
  record()->gendoc.document = recording();
  void* companion = nullptr;
  void* values = nullptr;
  void* group = nullptr;
  void* view = nullptr;
  ASSERT_EQ(host::object_new("collection", "list", &companion), ST_OK);
  ASSERT_EQ(host::object_new("collection", "associativeArray", &values), ST_OK);
  ASSERT_EQ(host::object_new("recd", "bygroup", &group), ST_OK);
  ASSERT_EQ(host::object_new("recd", "graph_viewx", &view), ST_OK);
  record()->gendoc.companion_flag = 1;
  record()->gendoc.companion_object = companion;
  record()->gendoc.substitution_values = values;
  record()->gendoc.bygroup_info = group;
  EXPECT_EQ(call(MID_VIEW_INIT, {arg_object(0, nullptr), arg_object(0, view)}), ST_OK);
  for (const auto& [name, value] : {std::pair<const char*, const char*>{"_BYVAR_", "region"},
                                    {"_BYVAL_", "East"},
                                    {"_BYVAR1_", "region"},
                                    {"_BYVAL1_", "East"}}) {
    ArgRecord get[] = {arg_text(0, name), arg_text(0, nullptr, 0)};
    ASSERT_EQ(invoke_method(values, nullptr, MID_GET, 2, get), ST_OK) << name;
    EXPECT_EQ(text_of(get[1]), value) << name;
  }
  record()->gendoc.companion_object = record()->gendoc.substitution_values = nullptr;
  record()->gendoc.bygroup_info = nullptr;
  for (void* o : {companion, values, group, view}) host::object_destroy(o);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

TEST_F(TagsetOdaTest, ATitleStatementHandsATitleItemToTheContentsList) {
  log_start();
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                  arg_text(ARG_BODY_FILE, (dir_ + "/out/body.html").c_str()),
                  arg_text(ARG_STATEMENT, "999999999"), arg_text(ARG_TITLE_TEXT, "Report")}),
            ST_OK);
  const std::string log = log_take();
  EXPECT_NE(log.find("TAGSET.ODA 292 {0:null} {0:pointer} {2460:0} {358:true} {292:false} "
                     "{5447:true} {510:null}"),
            std::string::npos)
      << log;
  // "999999999" names no statement event.
  EXPECT_EQ(log.find("{0:\"999999999\"}"), std::string::npos);
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// A package: the destination's 4748 text names it; the files become members
// of an archive that the parent's 4748 opens with seven records.
TEST_F(TagsetOdaTest, APackageOpensItsArchiveThroughTheParent) {
  const std::string body = dir_ + "/out/body.html";
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                  arg_text(MID_OUTPUT_ENTRY, "pkg"), arg_text(ARG_BODY_FILE, body.c_str())}),
            ST_OK);
  EXPECT_EQ(record()->tagset.package_open, 1);
  EXPECT_EQ(record()->tagset.package_mode_seen, 1);
  // The body's message names the body file as given.
  const std::vector<host::Recorded> said = messages();
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&body](const host::Recorded& m) {
    return m.group == 580 && m.number == 511 && m.inserts.size() == 2 && m.inserts[1] == body;
  }));
  const std::vector<std::string> entries = host::driver_entries(driver_);
  ASSERT_FALSE(entries.empty());
  EXPECT_NE(entries.back().find("{708:1} {138:"), std::string::npos) << entries.back();
  EXPECT_NE(entries.back().find("{339:\"pkg\"} {2640:1} {6239:\"        \"} {6240:\"" + body +
                                "\"} {4981:\"\"}"),
            std::string::npos)
      << entries.back();
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
}

TEST_F(TagsetOdaTest, APackageRefusesABodyItCannotPlace) {
  // The third form of a body name: refused, the tagset kept.
  EXPECT_EQ(
      call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                                     arg_text(MID_OUTPUT_ENTRY, "pkg"), arg_text(1866, "third")}),
      static_cast<Status>(0x8012213f));
  EXPECT_EQ(record()->gendoc.document, nullptr);
  EXPECT_NE(record()->tagset.tagset, nullptr);
  EXPECT_EQ(record()->tagset.package_open, 0);
  // A file reference the host does not know: its record cannot be read,
  // and the tagset is released.
  record()->tagset.body_file_kind = 0;
  EXPECT_EQ(
      call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                                     arg_text(MID_OUTPUT_ENTRY, "pkg"), arg_text(526, "NOSUCH")}),
      static_cast<Status>(0x8012213f));
  EXPECT_EQ(record()->tagset.tagset, nullptr);
  EXPECT_EQ(record()->gendoc.document, nullptr);
  EXPECT_TRUE(host::driver_entries(driver_).empty());
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// The DOM file: a record stream on a file reference, replaced by the next
// 5765 and released with the driver.
TEST_F(TagsetOdaTest, TheDomFileOpensARecordStream) {
  const std::string dom = dir_ + "/dom.txt";
  std::ofstream(dom) << "one\ntwo\n";
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                  arg_text(ARG_BODY_FILE, (dir_ + "/out/body.html").c_str()),
                  arg_int(ARG_DOM_VALUE, 3), arg_text(ARG_DOM_FILE, dom.c_str()), arg_int(0, 0)}),
            ST_OK);
  TagsetOdaPart& t = record()->tagset;
  ASSERT_NE(t.dom_stream, nullptr);
  const std::string ref(t.dom_name, sizeof t.dom_name);
  EXPECT_NE(ref, std::string(8, ' '));
  const char* line = nullptr;
  int32_t length = 0;
  ASSERT_EQ(host_file_read_record(t.dom_stream, &line, &length, nullptr), ST_OK);
  EXPECT_EQ(std::string(line, length), "one");
  // A file reference name of nine characters is dropped with 580/541; the
  // earlier stream is closed either way.
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr), arg_text(ARG_DOM_FILE, "NINECHARS"), arg_int(0, 1)}),
            ST_OK);
  EXPECT_EQ(t.dom_stream, nullptr);
  EXPECT_EQ(std::string(t.dom_name, sizeof t.dom_name), std::string(8, ' '));
  EXPECT_EQ(t.dom_value, 0);
  const std::vector<host::Recorded> said = messages();
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const host::Recorded& m) {
    return m.group == 580 && m.number == 541 &&
           m.inserts == std::vector<std::string>{"DOM", "NINECHARS"};
  }));
  // Last in the list, without its flag record: a path.
  ASSERT_EQ(
      call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_DOM_FILE, dom.c_str())}),
      ST_OK);
  EXPECT_NE(t.dom_stream, nullptr);
  // A file that is not there: the stream fails and its reference goes.
  EXPECT_LT(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr), arg_text(ARG_DOM_FILE, (dir_ + "/none.txt").c_str()),
                  arg_int(0, 0)}),
            0);
  EXPECT_EQ(t.dom_stream, nullptr);
  EXPECT_EQ(std::string(t.dom_name, sizeof t.dom_name), std::string(8, ' '));
  ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                 {arg_object(0, nullptr), arg_text(ARG_DOM_FILE, dom.c_str()), arg_int(0, 0)}),
            ST_OK);
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
  // The driver's destroy (in TearDown) closes the last stream.
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// A style given with options: the host builds the style from the group;
// the record after the group's first is consumed, and an empty media record
// two further on receives the destination's media.
TEST_F(TagsetOdaTest, AStyleWithOptionsIsTakenFromItsGroup) {
  static const char kPrint[] = "print";
  record()->tagset.media = CountedText{5, kPrint};
  const std::string body = dir_ + "/out/body.html";
  std::vector<ArgRecord> records = {arg_object(0, nullptr),
                                    arg_text(ARG_TYPE, "tagsets.doc_test"),
                                    arg_text(ARG_BODY_FILE, body.c_str()),
                                    arg_text(ARG_STYLE_OPTIONS, "Default"),
                                    arg_text(ARG_STYLE_ELEMENT, "Nope"),
                                    arg_text(ARG_IMPORT_MEDIA, "")};
  ASSERT_EQ(invoke_method(driver_, nullptr, MID_DESTINATION_OPTIONS,
                          static_cast<int32_t>(records.size()), records.data()),
            ST_OK);
  EXPECT_EQ(text_of(records[5]), "print");
  EXPECT_EQ(text_attr(driver_, ARG_STYLE_NAME), "Styles.Default");
  EXPECT_NE(record()->tagset.style, nullptr);
  EXPECT_NE(record()->tagset.string_pool, nullptr);
  for (const host::Recorded& m : messages()) EXPECT_FALSE(m.group == 580 && m.number == 225);
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
  // A group naming an unknown style: said, and no style is asked for.
  host::host_records_clear();
  ASSERT_EQ(
      call(MID_DESTINATION_OPTIONS, {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                                     arg_text(ARG_STYLE_OPTIONS, "Unknown"), arg_int(0, 0),
                                     arg_text(ARG_BODY_FILE, (dir_ + "/out/body2.html").c_str())}),
      ST_OK);
  const std::vector<host::Recorded> said = messages();
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const host::Recorded& m) {
    return m.group == 990 && m.number == 611 && m.inserts == std::vector<std::string>{"Unknown"};
  }));
  EXPECT_EQ(text_attr(driver_, ARG_STYLE_NAME), "Styles.Default");
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// The output's attribute source: its 371 is kept for derived drivers; its
// flag word asks for a byline (0x4) or has the output write its own
// anchor instead of the byline decision (0x40).
TEST_F(TagsetOdaTest, TheOutputsFlagWordDecidesTheByline) {
  record()->gendoc.document = recording();
  record()->gendoc.byline_wanted = 0;
  struct Case {
    uint32_t flags;
    size_t bylines;
  };
  for (const Case& c : {Case{0, 0}, Case{0x4, 1}, Case{0x44, 0}}) {
    void* output = nullptr;
    void* source = nullptr;
    void* view = nullptr;
    ASSERT_EQ(host::object_new("rpx", "output", &output), ST_OK);
    ASSERT_EQ(host::object_new("recd", "attributes", &source), ST_OK);
    ASSERT_EQ(host::object_new("recd", "graph_view", &view), ST_OK);
    host::part_of<OutputObjectRecord>(output)->attributes = source;
    g_output_flags = c.flags;
    record()->tagset.output_attribute_371 = 0;
    log_start();
    EXPECT_EQ(call(MID_VIEW_INIT, {arg_object(0, output), arg_object(0, view)}), ST_OK);
    const std::string log = log_take();
    EXPECT_EQ(record()->tagset.output_attribute_371, 37);
    // The driver's own calls: "TAGSET.ODA N" with or without records.
    const auto calls = [&log](int32_t number) {
      const std::string head = "TAGSET.ODA " + std::to_string(number);
      return count(log, head + " ") + count(log, head + "\n");
    };
    EXPECT_EQ(calls(MID_BYLINE), c.bylines) << c.flags << log;
    EXPECT_EQ(calls(MID_ANCHOR_OUTPUT), (c.flags & 0x40) != 0 ? 1u : 0u) << log;
    host::part_of<OutputObjectRecord>(output)->attributes = nullptr;
    host::object_destroy(view);
    host::object_destroy(source);
    host::object_destroy(output);
  }
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// --- graphs handed to the driver and graph archives. The shared output
// object is the host's, with one target node (id 1, "sales", the output
// folder); graphs are stand-in statistical graphs of the host.
class TagsetOdaGraphTest : public TagsetOdaTest {
 protected:
  void SetUp() override {
    TagsetOdaTest::SetUp();
    ASSERT_EQ(host::object_new("gendoc", "title_resolver", &resolver_), ST_OK);
    ASSERT_EQ(host::object_new("rpx", "output_shared", &shared_), ST_OK);
    host::part_of<host::SharedOutputObject>(shared_)->state = &state_;
    ASSERT_EQ(host::object_new("rpx", "output_node", &node_), ST_OK);
    auto* n = host::part_of<host::OutputNodeAttributes>(node_);
    out_ = dir_ + "/out";
    n->path = CountedText{out_.size(), out_.data()};
    n->kind = 527;
    n->name = CountedText{5, "sales"};
    OutputNode node{};
    std::memcpy(node.identity, "node 1", 6);
    node.id = 1;
    node.attributes = node_;
    state_.nodes.push_back(node);
    state_.list = OutputNodeList{1, 0, state_.nodes.data()};
    std::memcpy(identity_, node.identity, sizeof identity_);
    GendocOdaPart& g = record()->gendoc;
    g.shared_output->output = shared_;
    g.archive_target = 1;
    g.archive_record = identity_;
    column_.name = "units";
    column_.values = {"12", "", "7"};
  }
  void TearDown() override {
    for (void* o : objects_made_) host::object_destroy(o);
    for (void* o : {node_, shared_, resolver_}) host::object_destroy(o);
    TagsetOdaTest::TearDown();
  }

  // The driver's options with the stored tagset and a body file.
  void open() {
    ASSERT_EQ(call(MID_DESTINATION_OPTIONS,
                   {arg_object(0, nullptr), arg_text(ARG_TYPE, "tagsets.doc_test"),
                    arg_text(ARG_BODY_FILE, (out_ + "/index.html").c_str())}),
              ST_OK);
    // The node's style is the destination's: a graph does not restyle it.
    const CountedText& style = record()->gendoc.style_name;
    host::part_of<host::OutputNodeAttributes>(node_)->style = style;
  }

  void* made(void* o) {
    objects_made_.push_back(o);
    return o;
  }
  void* statgraph(const char* no_archive_a = "", const char* no_archive_b = "") {
    void* t = nullptr;
    EXPECT_EQ(host::object_new("gendoc", "statgraph", &t), ST_OK);
    auto* r = host::part_of<host::StatgraphStandIn>(t);
    r->no_archive_a = CountedText{std::strlen(no_archive_a), no_archive_a};
    r->no_archive_b = CountedText{std::strlen(no_archive_b), no_archive_b};
    r->kind = CountedText{5, "Graph"};
    r->name = CountedText{5, "Graph"};
    r->data = &column_;
    return made(t);
  }
  // An output item: its template (none for a table), kind and name.
  void* item(void* graph_template, const char* kind = nullptr, const char* name = "Graph") {
    void* o = nullptr;
    EXPECT_EQ(host::object_new("rpx", "output", &o), ST_OK);
    auto* r = host::part_of<OutputObjectRecord>(o);
    r->template_object = graph_template;
    r->resolver = resolver_;
    r->label = host::intern_text("Graph of units");
    r->name = host::intern_text(name);
    r->link = host::intern_text("#IDX1");
    r->kind = kind != nullptr ? host::intern_text(kind) : nullptr;
    return made(o);
  }
  struct DeclaredArchiveView {
    bool found = false;
    host::DeclaredArchive archive;
  };
  // The archive declared under an upper-case base name.
  DeclaredArchiveView archive(const std::string& key) {
    auto it = state_.archives.find(key);
    if (it == state_.archives.end()) return {};
    return {true, it->second};
  }
  bool message_seen(int32_t group, int32_t number, std::vector<std::string> inserts) {
    for (const host::Recorded& m : messages()) {
      if (m.group == group && m.number == number && m.inserts == inserts) return true;
    }
    return false;
  }

  host::SharedOutputState state_;
  host::GraphValues column_;
  uint8_t identity_[kOutputNodeIdentity] = {};
  std::string out_;
  void* resolver_ = nullptr;
  void* shared_ = nullptr;
  void* node_ = nullptr;
  std::vector<void*> objects_made_;
};

// Outside archive mode: the parent's 422 starts the graph's output, which
// the end closes; a document without image formats gets nothing and 580/604.
TEST_F(TagsetOdaGraphTest, AStatisticalGraphNeedsADocumentWithImageFormats) {
  void* document = recording();
  record()->gendoc.document = document;
  void* graph = item(statgraph());
  log_start();
  EXPECT_EQ(call(MID_ADD_GRAPH_OUTPUT, {arg_object(0, graph)}), ST_OK);
  EXPECT_EQ(call(MID_OUTPUT_END, {arg_object(0, graph)}), ST_OK);
  std::string log = log_take();
  EXPECT_EQ(log.find("{0:61}"), std::string::npos) << log;
  EXPECT_TRUE(message_seen(580, 604, {""}));
  ArgRecord formats = arg_text(ARG_IMAGE_FORMATS, "png");
  ASSERT_EQ(object_set_attributes(document, 1, &formats), ST_OK);
  log_start();
  EXPECT_EQ(call(MID_ADD_GRAPH_OUTPUT, {arg_object(0, graph)}), ST_OK);
  EXPECT_EQ(call(MID_OUTPUT_END, {arg_object(0, graph)}), ST_OK);
  log = log_take();
  const size_t start = log.find(
      "RECD.DOCUMENT 2535 {0:61} {818:0} {296:\"Graph of units\"} {138:\"Graph\"} "
      "{2943:\"Graph of units\"} {2942:\"Graph\"} {310:\"#IDX1\"} {2541:1} {2442:1}");
  const size_t finish = log.find("RECD.DOCUMENT 2535 {0:61} {2442:0} {458:1}");
  ASSERT_NE(start, std::string::npos) << log;
  EXPECT_LT(start, finish) << log;
  // The start came once, through the parent; the end marked the document.
  EXPECT_EQ(count(log, "{0:61} {818:0}"), 1u) << log;
  EXPECT_EQ(count(log, "GENDOC.ODA 2945") + count(log, "TAGSET.ODA 2945"), 1u) << log;
  EXPECT_EQ(record()->tagset.page_layout_done, 1);
  ArgRecord ended = arg_int(ARG_OUTPUT_ENDED, 0);
  ASSERT_EQ(object_get_attributes(document, 1, &ended), ST_OK);
  EXPECT_EQ(ended.as_int(), 1);
}

// A by-group view item: no output event; its label, name and link go to
// the driver; at its end only the pending bygroup finish.
TEST_F(TagsetOdaGraphTest, AByGroupViewItemWritesNoOutputEvent) {
  record()->gendoc.document = recording();
  void* by = item(nullptr, "BY_VIEW", "ByGroup1");
  log_start();
  EXPECT_EQ(call(MID_ADD_GRAPH_OUTPUT, {arg_object(0, by)}), ST_OK);
  record()->tagset.bygroup_folder_open = 1;
  EXPECT_EQ(call(MID_OUTPUT_END, {arg_object(0, by)}), ST_OK);
  EXPECT_EQ(call(MID_OUTPUT_END, {arg_object(0, by)}), ST_OK);
  const std::string log = log_take();
  EXPECT_EQ(log.find("{0:61}"), std::string::npos) << log;
  EXPECT_EQ(count(log, "RECD.DOCUMENT 2535 {0:101} {458:1}"), 1u) << log;
  EXPECT_EQ(log.find(" 5763"), std::string::npos) << log;
  EXPECT_EQ(text_attr(driver_, ARG_BYVIEW_LABEL), "Graph of units");
  EXPECT_EQ(text_attr(driver_, ARG_BYVIEW_NAME), "ByGroup1");
  EXPECT_EQ(text_attr(driver_, ARG_BYVIEW_LINK), "#IDX1");
  EXPECT_EQ(record()->tagset.bygroup_folder_open, 0);
}

// Archive mode keeps out what it does not archive: another graph or a
// table, and a statistical graph naming 4235 or 4236.
TEST_F(TagsetOdaGraphTest, ArchiveModeWritesOnlyArchivableStatisticalGraphs) {
  open();
  record()->gendoc.archive_mode = 1;
  void* body = record()->gendoc.document;
  void* other = nullptr;
  ASSERT_EQ(host::object_new("gendoc", "graph", &other), ST_OK);
  made(other);
  struct Case {
    const char* what;
    void* graph_template;
  };
  for (const Case& c : {Case{"another graph", other}, Case{"a table", nullptr},
                        Case{"4235 set", statgraph("x")}, Case{"4236 set", statgraph("", "y")}}) {
    SCOPED_TRACE(c.what);
    void* output = item(c.graph_template);
    log_start();
    EXPECT_EQ(call(MID_ADD_GRAPH_OUTPUT, {arg_object(0, output)}), ST_OK);
    EXPECT_EQ(call(MID_OUTPUT_END, {arg_object(0, output)}), ST_OK);
    const std::string log = log_take();
    EXPECT_EQ(log.find("2535 {0:61}"), std::string::npos) << log;
    EXPECT_EQ(log.find("4748"), std::string::npos) << log;
    EXPECT_EQ(record()->gendoc.document, body);
    EXPECT_EQ(record()->tagset.data_document, nullptr);
  }
  EXPECT_TRUE(state_.archives.empty());
  EXPECT_EQ(call(MID_OUTPUT_CLOSE), ST_OK);
}

// An archived graph: the body file is ended whole before the graph
// document takes its place; the two documents become the archive's
// entries; a "." of the base name is a "_" in every name.
TEST_F(TagsetOdaGraphTest, AGraphIsArchivedAsDefinitionAndData) {
  open();
  record()->gendoc.archive_mode = 1;
  void* graph = item(statgraph(), nullptr, "a.b");
  log_start();
  ASSERT_EQ(call(MID_ADD_GRAPH_OUTPUT, {arg_object(0, graph)}), ST_OK);
  EXPECT_EQ(text_attr(driver_, ARG_BODY_ADDRESS), out_ + "/graph_sales.xml");
  EXPECT_EQ(text_attr(driver_, ARG_GRAPH_FILE_EXTENSION), ".xml");
  EXPECT_NE(record()->tagset.data_document, nullptr);
  ASSERT_EQ(call(MID_OUTPUT_END, {arg_object(0, graph)}), ST_OK);
  const std::string log = log_take();
  // The body document was ended (its file is whole) and went.
  EXPECT_NE(file(out_ + "/index.html").find("doc"), std::string::npos);
  EXPECT_NE(log.find("RPX.OUTPUT_SHARED 4748 {138:\"a_b\"} {4759:\"image/wtz+zip\"} {708:1} "
                     "{4982:1} {2937:1}"),
            std::string::npos)
      << log;
  const DeclaredArchiveView a = archive("A_B");
  ASSERT_TRUE(a.found);
  EXPECT_EQ(a.archive.name, "A_B.wtz");
  EXPECT_EQ(a.archive.path, out_);
  ASSERT_EQ(a.archive.entries.size(), 2u);
  EXPECT_EQ(a.archive.entries[0].file, "graph_sales.xml");
  EXPECT_EQ(a.archive.entries[0].label, "A_B Graph Definition");
  EXPECT_EQ(a.archive.entries[1].file, "data_sales.xml");
  EXPECT_EQ(a.archive.entries[1].label, "A_B Data");
  EXPECT_EQ(a.archive.entries[1].mime, "text/xml");
  EXPECT_TRUE(a.archive.written);
  EXPECT_TRUE(std::filesystem::is_regular_file(out_ + "/A_B.wtz"));
  // Every document closed; the values reached the data file.
  EXPECT_EQ(record()->gendoc.document, nullptr);
  EXPECT_EQ(record()->tagset.data_document, nullptr);
  EXPECT_NE(file(out_ + "/data_sales.xml").find("<value>12</value>"), std::string::npos);
  EXPECT_FALSE(message_seen(580, 961, {"sales", "A_B.wtz"}));
}

// Short file names: ".", five characters of the base name, "grf" or "dat"
// and ".xml"; the second extension names the archive .obn with 580/961.
TEST_F(TagsetOdaGraphTest, ShortNamesAndTheSecondExtension) {
  open();
  GendocOdaPart& g = record()->gendoc;
  g.archive_mode = 1;
  g.shared_output->short_names = 1;
  g.shared_output->second_extension = 1;
  // The archive goes to the output folder, named as a relative path.
  auto* n = host::part_of<host::OutputNodeAttributes>(node_);
  n->path = CountedText{3, "out"};
  std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  void* graph = item(statgraph(), nullptr, "salesgraph");
  ASSERT_EQ(call(MID_ADD_GRAPH_OUTPUT, {arg_object(0, graph)}), ST_OK);
  EXPECT_EQ(text_attr(driver_, ARG_BODY_ADDRESS), out_ + "/.salesgrf.xml");
  const Status end = call(MID_OUTPUT_END, {arg_object(0, graph)});
  std::filesystem::current_path(cwd);
  ASSERT_EQ(end, ST_OK);
  const DeclaredArchiveView a = archive("SALESGRAPH");
  ASSERT_TRUE(a.found);
  EXPECT_EQ(a.archive.name, "SALES.OBN");
  ASSERT_EQ(a.archive.entries.size(), 2u);
  EXPECT_EQ(a.archive.entries[0].file, ".salesgrf.xml");
  EXPECT_EQ(a.archive.entries[1].file, ".salesdat.xml");
  EXPECT_TRUE(std::filesystem::is_regular_file(out_ + "/SALES.OBN"));
  EXPECT_TRUE(message_seen(580, 961, {"sales", "SALES.OBN"}));
}

// An archive that cannot be written: the host's message, the failure
// returned, every document closed.
TEST_F(TagsetOdaGraphTest, AnArchiveThatCannotBeWrittenFailsWithTheHostsMessage) {
  open();
  record()->gendoc.archive_mode = 1;
  const std::string missing = dir_ + "/no/such/folder";
  auto* n = host::part_of<host::OutputNodeAttributes>(node_);
  n->path = CountedText{missing.size(), missing.data()};
  void* graph = item(statgraph());
  ASSERT_EQ(call(MID_ADD_GRAPH_OUTPUT, {arg_object(0, graph)}), ST_OK);
  EXPECT_LT(call(MID_OUTPUT_END, {arg_object(0, graph)}), 0);
  bool refused = false;
  for (const host::Recorded& m : messages())
    refused = refused || (m.group == 990 && m.number == 701);
  EXPECT_TRUE(refused);
  EXPECT_EQ(record()->gendoc.document, nullptr);
  EXPECT_EQ(record()->tagset.data_document, nullptr);
}

// A view set-up tells the shared output of the view only when the
// parent's flag 0x100 asks for it.
TEST_F(TagsetOdaGraphTest, TheSharedOutputHearsOfAViewWhenTheParentAsks) {
  record()->gendoc.document = recording();
  void* view = nullptr;
  ASSERT_EQ(host::object_new("gendoc", "table_view", &view), ST_OK);
  made(view);
  void* table = item(nullptr, "TABLE_VIEW", "Print");
  for (const uint32_t flags : {0u, 0x100u}) {
    SCOPED_TRACE(flags);
    state_.calls.clear();
    *record()->gendoc.parent_flags = flags;
    EXPECT_EQ(call(MID_VIEW_INIT, {arg_object(0, table), arg_object(0, view)}), ST_OK);
    if (flags == 0) {
      EXPECT_TRUE(state_.calls.empty());
    } else {
      ASSERT_EQ(state_.calls.size(), 1u);
      EXPECT_EQ(state_.calls[0].rfind("531 {0:@RPX.OUTPUT} {0:@GENDOC.TABLE_VIEW} {0:0} {0:0}", 0),
                0u)
          << state_.calls[0];
    }
  }
  *record()->gendoc.parent_flags = 0;
}

// A base name longer than the name area is cut, never overrun. (An
// archive name that long is more than a file system takes: the host says
// so, and the driver returns the failure.)
TEST_F(TagsetOdaGraphTest, ALongBaseNameIsCut) {
  open();
  record()->gendoc.archive_mode = 1;
  const std::string long_name(600, 'n');
  void* graph = item(statgraph(), nullptr, long_name.c_str());
  ASSERT_EQ(call(MID_ADD_GRAPH_OUTPUT, {arg_object(0, graph)}), ST_OK);
  const Status ended = call(MID_OUTPUT_END, {arg_object(0, graph)});
  ASSERT_EQ(state_.archives.size(), 1u);
  const host::DeclaredArchive& a = state_.archives.begin()->second;
  EXPECT_EQ(a.base, std::string(255, 'n'));
  EXPECT_EQ(a.name, std::string(251, 'N') + ".wtz");
  // The label's area holds the base name and what it can of the rest.
  EXPECT_EQ(a.entries.at(0).label, std::string(255, 'N'));
  EXPECT_TRUE(ended == ST_OK || messages().back().number == 701);
}

}  // namespace
}  // namespace qor::testing
