// The spreadsheet driver SCRIPT.ODA through the real modules and host: its
// creation, its scripted tagset ("rpx"/"luatagset", a Lua file of the test)
// made once and its settings read on every call, the temporary directory
// (made exclusively, removed exactly), the sheet options and the layout
// methods' sheet state.
#include "common/abi/script_oda.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/abi/script_document.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "host/host.h"
#include "host/internal.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

namespace fs = std::filesystem;

// Each test owns at most one driver, held in driver_, and one scratch directory of its own. The
// usual path is to write a Lua tagset with tagset(), create the driver, set any attributes it
// needs, call load(), and then read the result through the records, the attributes or the driver's
// own record.
class ScriptOdaTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    // The seed and the test's name keep the directories of different tests apart, and the removal
    // below clears what an interrupted run with the same name left behind.
    dir_ = fs::temp_directory_path() /
           ("qor-script-oda-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    // The option is set in the host and not on a driver, so a value left set would be seen by
    // drivers created later.
    host::option_reset(OPT_NESTING);
  }
  void TearDown() override {
    // The driver goes first because its destruction may still remove a temporary directory that
    // lies under dir_.
    if (driver_ != nullptr) destroy_object(driver_);
    fs::remove_all(dir_);
  }

  // A tagset whose settings are the Lua table constructor `settings`.
  std::string tagset(const std::string& settings) {
    // The name is fixed, so a second call in the same test overwrites the first tagset.
    const fs::path file = dir_ / "t.lua";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(file) << "local T = {events = {}}\nT.settings = " << settings << "\nreturn T\n";
    return file.string();
  }

  // A failed ASSERT in a helper returns from the helper only; the test that called it goes on,
  // with driver_ as the creation left it.
  void make_driver() { ASSERT_EQ(host::object_new("SCRIPT", "oda", &driver_), ST_OK); }

  // The destination's output path as the tagset driver's options set it: a
  // path (527).
  Status set_output(const std::string& path) {
    ArgRecord r[2] = {arg_text(ARG_OUTPUT_PATH_2, path.data(), static_cast<uint32_t>(path.size())),
                      arg_int(ARG_OUTPUT_KIND_2, ARG_BODY_FILE)};
    return object_set_attributes(driver_, 2, r);
  }
  Status set_text(int16_t key, const std::string& text) {
    ArgRecord r = arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
    return object_set_attributes(driver_, 1, &r);
  }
  // A failed read, a record without text and an empty text all come back as "", so a comparison
  // with "" does not tell them apart.
  std::string get_text(int16_t key) {
    ArgRecord r = arg_text(key, nullptr, 0);
    std::string_view t;
    if (object_get_attributes(driver_, 1, &r) < 0 || !host::record_text(&r, &t)) return "";
    return std::string(t);
  }

  // One settings call as the tagset driver's options make it: the name,
  // the request flag, the three buffers.
  struct Hook {
    // The last three records of a call are given these arrays, so a Hook has to stay alive while
    // its records are read.
    char style[64] = {};
    char type[256] = {};
    char package[64] = {};
    ArgRecord records[7];
  };
  Status load(const std::string& name, Hook* h, int32_t options = 0) {
    h->records[0] = arg_text(ARG_TAGSET_NAME, name.data(), static_cast<uint32_t>(name.size()));
    h->records[1] = arg_int(ARG_OPTIONS_SET, options);
    // The flag starts at -1, which is neither of the expected answers, so a 0 (tagset just made)
    // or a 1 (made before) shows that the call wrote it.
    h->records[2] = arg_int(ARG_INITIALISED, -1);
    // The log text has no buffer: it starts null, and a call that returns one leaves the address
    // of a pool block that the caller frees.
    h->records[3] = arg_text(ARG_LOG_TEXT, nullptr, 0);
    h->records[4] = arg_text(ARG_DEFAULT_STYLE, h->style, 0);
    h->records[5] = arg_text(ARG_OUTPUT_TYPE_TEXT, h->type, 0);
    h->records[6] = arg_text(ARG_PACKAGE_NAME, h->package, 0);
    return invoke_method(driver_, nullptr, MID_TAGSET_SETTINGS, 7, h->records);
  }

  // Both accessors look the record up again through driver_ on each call, because the looping
  // tests replace the driver; a pointer kept from them does not outlive it.
  ScriptOdaPart* own() { return &script_oda_record(driver_)->script; }
  TagsetOdaPart* tag() { return &script_oda_record(driver_)->tagset.tagset; }

  // An empty insert matches the message whatever its inserts are; otherwise only the first insert
  // is compared, and a message without inserts does not match.
  bool message_seen(int32_t group, int32_t number, const std::string& insert = "") {
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message && r.group == group && r.number == number &&
          (insert.empty() || (!r.inserts.empty() && r.inserts[0] == insert))) {
        return true;
      }
    }
    return false;
  }
  int count_messages(int32_t group, int32_t number) {
    int n = 0;
    for (const host::Recorded& r : host::host_records()) {
      n += r.kind == host::RecordKind::Message && r.group == group && r.number == number;
    }
    return n;
  }

  fs::path dir_;
  // Null means there is nothing to destroy. A test that destroys the driver itself must set this
  // back to null, or TearDown would destroy it a second time.
  void* driver_ = nullptr;
};

TEST_F(ScriptOdaTest, CreateNamesTheContentTypesPartAndReadsTheNestingOption) {
  struct Case {
    const char* option;  // null: not set
    int32_t registered;
  };
  for (const Case& c :
       {Case{nullptr, 0}, Case{"1.0", 1}, Case{"2.0", 0}, Case{"0.5", 0}, Case{"1", 1}}) {
    SCOPED_TRACE(c.option != nullptr ? c.option : "unset");
    // The option has to be set before the driver is made: the registration is checked straight
    // after creation, with no other call between.
    if (c.option != nullptr) host::option_set(OPT_NESTING, c.option);
    make_driver();
    EXPECT_EQ(get_text(ARG_CONTENT_TYPES_PART), "[Content_Types].xml");
    EXPECT_EQ(tag()->nesting_registered, c.registered);
    EXPECT_EQ(own()->proc_sheet_rule, -1);
    EXPECT_EQ(script_oda_record(driver_)->tagset.gendoc.content_flag, 0x80000u);
    destroy_object(driver_);
    driver_ = nullptr;
    host::option_reset(OPT_NESTING);
  }
}

// Key 5740 is absent from the table, so its reads reach __index, which counts them in "asked". The
// count goes on only while the same Lua table lives: running the file again would start it at 0
// and answer "OBJECT" once more.
TEST_F(ScriptOdaTest, TheTagsetIsMadeOnceAndItsSettingsAreReadOnEveryCall) {
  // 5740 answers "OBJECT" first and "table" after: the object mode sticks.
  const std::string name = tagset(R"(setmetatable({output_type = "XLSX", [2269] = "Styles.Mine",
    [4748] = "package-name-of-more-than-thirty-two-bytes", [3064] = "a log line",
    [6275] = "printable", [4314] = 0, [5654] = false}, {__index = function(t, k)
      if k == 5740 then
        local n = rawget(t, "asked") or 0
        rawset(t, "asked", n + 1)
        return n == 0 and "OBJECT" or "table"
      end
    end}))");
  make_driver();
  Hook first;
  ASSERT_EQ(load(name, &first), ST_OK);
  void* runner = tag()->tagset;
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(first.records[2].as_int(), 0);
  EXPECT_EQ(std::string(first.records[3].text(), first.records[3].text_length()), "a log line");
  EXPECT_EQ(std::string(first.records[4].text(), first.records[4].text_length()), "Styles.Mine");
  // The name has 42 bytes and the buffer 64, so the limit of 32 is not the buffer's size.
  EXPECT_EQ(std::string(first.records[6].text(), first.records[6].text_length()),
            "package-name-of-more-than-thirty");  // cut to 32
  EXPECT_EQ(std::string(first.records[5].text(), first.records[5].text_length()), "XLSX");
  EXPECT_EQ(own()->print_area, 2);
  // A scale setting of 0 is stored as 1.0.
  EXPECT_EQ(tag()->scale, 1.0);
  EXPECT_EQ(own()->object_mode, 1);
  EXPECT_EQ(tag()->setting_6775, 1);
  // The block is freed here, after its text has been compared. The second call returns a null
  // address, so it leaves nothing to free.
  pool_free_unsized(host_pool_current(), first.records[3].address);
  Hook second;
  ASSERT_EQ(load(name, &second), ST_OK);
  EXPECT_EQ(tag()->tagset, runner);
  EXPECT_EQ(second.records[2].as_int(), 1);
  EXPECT_EQ(second.records[3].address, nullptr);
  EXPECT_EQ(own()->object_mode, 1) << "a later \"table\" leaves the object mode";
}

TEST_F(ScriptOdaTest, PrintAreaWordsAndScales) {
  struct Case {
    const char* area;
    int32_t scale;
    int32_t print_area;
    double scale_set;
  };
  // The five cases cover the words for 1, 2 and 3, and an empty and an unknown word, which both
  // give 0. A scale of 0 becomes 1.0, while 1, 3 and 96 are kept as they are.
  for (const Case& c :
       {Case{"printable", 0, 2, 1.0}, Case{"PanelPrintable", 3, 3, 3.0}, Case{"", 96, 0, 96.0},
        Case{"sideways", 1, 0, 1.0}, Case{"unbounded", 0, 1, 1.0}}) {
    SCOPED_TRACE(c.area);
    // Each case needs a new driver, since a driver keeps the tagset it made first and t.lua is
    // rewritten for every case.
    make_driver();
    Hook h;
    ASSERT_EQ(load(tagset(std::string("{[6275] = \"") + c.area +
                          "\", [4314] = " + std::to_string(c.scale) + "}"),
                   &h),
              ST_OK);
    EXPECT_EQ(own()->print_area, c.print_area);
    EXPECT_EQ(tag()->scale, c.scale_set);
    destroy_object(driver_);
    driver_ = nullptr;
  }
}

TEST_F(ScriptOdaTest, TheTemporaryDirectoryIsMadeUnderTheOutputPathAndRemovedExactly) {
  make_driver();
  // The output path must be set before the settings call, because that call makes the temporary
  // directory under it.
  ASSERT_EQ(set_output((dir_ / "out").string()), ST_OK);
  Hook h;
  ASSERT_EQ(load(tagset("{[5654] = true, [1993] = \"a/b\"}"), &h), ST_OK);
  // The path is copied now because the attribute is overwritten further down, and the checks after
  // destruction need the original directory.
  const std::string temp = get_text(ARG_TEMP_DIRECTORY);
  ASSERT_EQ(fs::path(temp).parent_path(), dir_ / "out");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(fs::path(temp).filename().string().rfind("_T", 0), 0u);
  EXPECT_TRUE(fs::is_directory(temp));
  EXPECT_EQ(own()->temp_made, 1);
  // The image folder "a/b" reaches the path builder as "a\b" and comes
  // back as a folder under the temporary directory.
  EXPECT_EQ(get_text(ARG_OUTPUT_PATH), temp + "/a/b");
  EXPECT_EQ(get_text(ARG_IMAGE_FOLDER), "a/b");
  // A file the tagset wrote in it goes with it; the output folder stays.
  std::ofstream(fs::path(temp) / "part.xml") << "x";
  // Attribute 6770 pointed elsewhere does not move what is removed.
  ASSERT_EQ(set_text(ARG_TEMP_DIRECTORY, (dir_ / "out").string()), ST_OK);
  destroy_object(driver_);
  driver_ = nullptr;
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(fs::is_directory(dir_ / "out"));
  EXPECT_FALSE(message_seen(580, 1054));
}

TEST_F(ScriptOdaTest, LongOutputPathsAroundTheLocalBuffer) {
  // The joined path is 260 bytes (the local buffer) or 261 (a block).
  for (int total : {260, 261}) {
    SCOPED_TRACE(total);
    make_driver();
    char name[32];
    // The directory's name contains the driver's address, so its length is known only once the
    // driver exists.
    const int name_length = std::snprintf(name, sizeof name, "_T%p", driver_);
    // The joined path is the folder, one separator and the name. With a name of 16 characters, a
    // total of 260 needs a folder of 260 - 1 - 16 = 243.
    const int folder = total - 1 - name_length;
    std::string path = (dir_ / "p").string();
    // The base path must be no longer than the wanted folder, because the unsigned subtraction
    // would otherwise wrap to a huge count.
    path += std::string(static_cast<size_t>(folder) - path.size(), 'x');
    ASSERT_EQ(static_cast<int>(path.size()), folder);
    fs::create_directories(path);
    ASSERT_EQ(set_output(path), ST_OK);
    Hook h;
    ASSERT_EQ(load(tagset("{[5654] = true}"), &h), ST_OK);
    const std::string temp = get_text(ARG_TEMP_DIRECTORY);
    EXPECT_EQ(static_cast<int>(temp.size()), total);
    EXPECT_TRUE(fs::is_directory(temp));
    destroy_object(driver_);
    driver_ = nullptr;
    EXPECT_FALSE(fs::exists(temp));
    fs::remove_all(path);
  }
}

TEST_F(ScriptOdaTest, BadOutputPathsAndImageFoldersAreRefused) {
  std::ofstream(dir_ / "afile") << "x";
  struct Case {
    std::string output;
    const char* settings;
    Status status;
    int32_t group, number;
  };
  // The first two cases expect error inserts, so their group and number are not read. In the last
  // one the backslashes are halved twice, by C++ and then by Lua, and the setting arrives as
  // a\..\b.
  const std::vector<Case> cases = {
      {(dir_ / "afile").string(), "{[5654] = true}", ST_NOT_A_DIRECTORY, 0, 0},
      {(dir_ / "missing").string(), "{[5654] = true}", ST_NOT_A_DIRECTORY, 0, 0},
      {(dir_ / "out").string(), "{[5654] = true, [1993] = \"../up\"}", ST_ARG_REJECTED, 990, 1150},
      {(dir_ / "out").string(), "{[5654] = true, [1993] = \"/abs\"}", ST_ARG_REJECTED, 990, 1150},
      {(dir_ / "out").string(), "{[5654] = true, [1993] = \"a\\\\..\\\\b\"}", ST_ARG_REJECTED, 990,
       1150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    // Three cases expect the same message 990/1150, so one recorded for an earlier case would
    // satisfy a later one if the records were kept.
    host::host_records_clear();
    make_driver();
    ASSERT_EQ(set_output(c.output), ST_OK);
    Hook h;
    EXPECT_EQ(load(tagset(c.settings), &h), c.status);
    EXPECT_EQ(tag()->tagset, nullptr) << "a failed creation keeps no tagset";
    if (c.status == ST_NOT_A_DIRECTORY) {
      // The inserts are the path's length as decimal text and then the path itself.
      const std::vector<std::string> inserts = host::host_take_error_inserts();
      ASSERT_EQ(inserts.size(), 2u);
      EXPECT_EQ(inserts[0], std::to_string(c.output.size()));
      EXPECT_EQ(inserts[1], c.output);
    } else {
      EXPECT_TRUE(message_seen(c.group, c.number));
    }
    destroy_object(driver_);
    driver_ = nullptr;
    // Whatever was made is gone.
    for (const auto& e : fs::directory_iterator(dir_ / "out")) ADD_FAILURE() << e.path();
  }
}

TEST_F(ScriptOdaTest, WithoutTheFlagOrAPathNothingIsRemoved) {
  make_driver();
  // No temporary directory wanted: none made, nothing removed.
  Hook h;
  ASSERT_EQ(load(tagset("{[5654] = false}"), &h), ST_OK);
  EXPECT_EQ(get_text(ARG_TEMP_DIRECTORY), "");
  // The attribute now names a real directory that the driver did not make, and destroying the
  // driver must leave it in place.
  ASSERT_EQ(set_text(ARG_TEMP_DIRECTORY, (dir_ / "out").string()), ST_OK);
  destroy_object(driver_);
  driver_ = nullptr;
  EXPECT_TRUE(fs::is_directory(dir_ / "out"));
  EXPECT_FALSE(message_seen(580, 1054));
}

TEST_F(ScriptOdaTest, SheetOptionsAndLayoutEnds) {
  make_driver();
  Hook h;
  ASSERT_EQ(load(tagset("{}"), &h), ST_OK);
  // The state is set by hand so that the layout ends below have something to keep or to clear.
  own()->sheet_name_pending = 1;
  tag()->sheet_switch = 1;
  tag()->sheet_hold = 1;
  // A layout end of a nested level leaves the sheet name alone.
  ArgRecord nested = arg_int(ARG_TITLE_PARENT_ONLY, 1);
  EXPECT_EQ(invoke_method(driver_, nullptr, MID_LAYOUT_TERM, 1, &nested), ST_OK);
  // The nested end does mark a sheet break as pending, although it leaves the name and the switch
  // alone.
  EXPECT_EQ(own()->sheet_break_pending, 1);
  EXPECT_EQ(own()->sheet_name_pending, 1);
  EXPECT_EQ(tag()->sheet_switch, 1);
  // Two ends of the procedure's own level: 580/1277 once.
  for (int i = 0; i < 2; ++i) {
    ArgRecord own_level = arg_int(ARG_TITLE_PARENT_ONLY, 0);
    EXPECT_EQ(invoke_method(driver_, nullptr, MID_LAYOUT_TERM, 1, &own_level), ST_OK);
  }
  // The count covers all three ends, so the nested one adds no message and the second end at the
  // own level, with the name no longer pending, does not repeat it.
  EXPECT_EQ(count_messages(580, 1277), 1);
  EXPECT_EQ(own()->sheet_name_pending, 0);
  EXPECT_EQ(tag()->sheet_switch, 0);
  EXPECT_EQ(tag()->sheet_hold, 0);
  // A layout start with a new sheet pending and a page started sets no
  // page up and clears the pending sheet; the rule is put back.
  own()->new_sheet_pending = 1;
  tag()->page_started = 1;
  EXPECT_EQ(invoke_method(driver_, nullptr, MID_LAYOUT_START, 0, nullptr), ST_OK);
  EXPECT_EQ(own()->new_sheet_pending, 0);
  EXPECT_EQ(own()->proc_sheet_rule, -1);
}

TEST_F(ScriptOdaTest, TheItemStackTopAndTheCompanion) {
  make_driver();
  ArgRecord top = arg_object(ARG_ITEM_STACK_TOP, nullptr);
  ASSERT_EQ(object_get_attributes(driver_, 1, &top), ST_OK);
  // With nothing pushed the read still succeeds and gives a null top.
  EXPECT_EQ(top.as_ptr(), nullptr);
  ArgRecord companion = arg_object(ARG_COMPANION_OUTPUT, nullptr);
  ASSERT_EQ(object_get_attributes(driver_, 1, &companion), ST_OK);
  EXPECT_EQ(companion.as_ptr(), nullptr);
  // With the companion flag the tagset's items are pushed: the top is the
  // last one, and 6307 with the top's owner hands it over.
  Hook h;
  ASSERT_EQ(load(tagset("{[4949] = true}"), &h), ST_OK);
  ASSERT_EQ(invoke_method(driver_, nullptr, MID_ITEM_PUSH, 0, nullptr), ST_OK);
  ASSERT_EQ(invoke_method(driver_, nullptr, MID_ITEM_PUSH, 0, nullptr), ST_OK);
  // The same record is read again, so its earlier null is replaced by the item pushed last.
  ASSERT_EQ(object_get_attributes(driver_, 1, &top), ST_OK);
  EXPECT_NE(top.as_ptr(), nullptr);
  ArgRecord self = arg_object(0, driver_);
  EXPECT_EQ(invoke_method(driver_, nullptr, MID_RUNNER_ITEM_FINISH, 1, &self), ST_OK);
  // The item handed over is compared with the top read before the finish call, as that call may
  // change the stack.
  EXPECT_EQ(own()->item_handed, top.as_ptr());
}

}  // namespace
}  // namespace qor::testing
