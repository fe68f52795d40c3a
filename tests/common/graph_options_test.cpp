// The graphics state of a task through the real host: the options block in
// the shared name table, the graph library entry, stored-graph names under a
// fixed clock, device lookup in catalogs on disk, and background images.
#include "common/graph_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

// The tests share one process-wide host, so whatever one test leaves in the name tables, records,
// options or clock would reach the next. The fixture therefore resets that state on both sides of
// a test.
class GraphStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::host_start();
    host::name_tables_restart();
    // Clearing comes after the restart, so a record made while the old tables are taken down is
    // not counted against the test that follows.
    host::host_records_clear();
    host::option_set(OPT_DEVICE, "");
    host::option_set(OPT_TEXTURELOC, "");
    host::graphics_init_fail(false);
  }
  // The clock and the catalog root are put back here because name_at fixes the first and
  // DeviceLookupTest points the second at a temporary directory that it deletes.
  void TearDown() override {
    host::name_tables_restart();
    host::clock_use_system();
    host::catalog_root_set("");
    host::graphics_init_fail(false);
  }
  // Returns copies, so the result stays usable after host_records_clear. Filtering by kind lets a
  // test count log lines or status reports without being upset by records of another kind.
  static std::vector<host::Recorded> records_of(host::RecordKind kind) {
    std::vector<host::Recorded> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == kind) out.push_back(r);
    }
    return out;
  }
};

// --- the options block

// The block a module makes, written out from the list of defaults field by
// field, independently of the code's table.
std::vector<uint8_t> expected_defaults() {
  // Bytes not set below stay zero, and expect_bytes compares the whole vector, so a stray non-zero
  // byte between the listed fields fails the test too.
  std::vector<uint8_t> b(6368, 0);
  // The setters copy bytes at plain offsets, so no struct layout is assumed and alignment does not
  // matter. Values land in the machine's own byte order, as they would in the block.
  auto i16 = [&](size_t at, int16_t v) { std::memcpy(&b[at], &v, 2); };
  auto f64 = [&](size_t at, double v) { std::memcpy(&b[at], &v, 8); };
  // Text fields are padded with blanks and carry no NUL: text(376, 8, "8.00") gives "8.00" and
  // four blanks. The string must not be longer than the width, or it would run into the next
  // field.
  auto text = [&](size_t at, size_t width, const char* t) {
    std::memset(&b[at], ' ', width);
    std::memcpy(&b[at], t, std::strlen(t));
  };
  i16(0, 1);
  f64(24, -1.0);
  f64(72, -1.0);
  f64(80, -1.0);
  f64(88, 0.0625);
  f64(96, -0.0625);
  // Blanks run from 264 up to 375 and so cover the device name at 280, which a test overwrites
  // when it sets a device.
  text(264, 112, "");
  text(376, 8, "8.00");
  b[385] = 10;
  b[386] = 1;
  b[387] = 13;
  b[388] = 5;
  text(392, 8, "");
  text(400, 16, "");
  text(416, 8, "");
  text(424, 8, "DEFAULT");
  text(432, 32, "");
  text(464, 8, "DEFAULT");
  text(472, 16, "");
  text(488, 16, "");
  text(504, 8, "LOCAL");
  text(512, 8, "QORHEB");
  text(520, 24, "");
  text(544, 8, "WORK");
  // Thirteen 16-bit fields, at 568, 570 and so on up to 592, hold -1. The field right after them,
  // at 594, has its own value.
  for (size_t at = 568; at <= 592; at += 2) i16(at, -1);
  i16(594, 1200);
  i16(608, 2);
  i16(610, -1);
  i16(612, 4);
  i16(636, 3);
  i16(642, 20);
  i16(654, 3);
  i16(656, 3);
  i16(664, 3);
  i16(666, 3);
  b[758] = 0x4A;
  b[760] = 0x07;
  b[761] = 0x88;
  text(763, 4, "");
  b[767] = 'N';
  b[768] = 'G';
  text(770, 16, "");
  b[786] = 1;
  b[4658] = 1;
  b[4667] = 1;
  b[5776] = 1;
  return b;
}

// The assertion stops at the first differing byte, so the offset printed is the lowest one. It
// leaves only this helper, not the calling test. The block must be at least as long as the
// expected vector, since its size is not checked.
void expect_bytes(const void* block, const std::vector<uint8_t>& expected) {
  const auto* got = static_cast<const uint8_t*>(block);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(got[i], expected[i]) << "first difference at byte " << i;
  }
}

TEST_F(GraphStateTest, NewOptionsBlockHoldsTheDefaultsAndTheDevice) {
  // The device has to be set before the open, because the block takes the option over when it is
  // made.
  host::option_set(OPT_DEVICE, "png");
  GraphOptionsBlock* block = graph_options_block_open(0);
  ASSERT_NE(block, nullptr);

  std::vector<uint8_t> expected = expected_defaults();
  // The name keeps its lower case and is padded to eight characters.
  std::memcpy(&expected[280], "png     ", 8);
  void* shared = host::name_table_shared();
  // The address of the shared table differs from run to run, so it cannot be part of the fixed
  // defaults and is patched in here.
  std::memcpy(&expected[5704], &shared, sizeof shared);
  expect_bytes(block, expected);

  // Filed in the shared table, cached in the task's control block.
  EXPECT_EQ(named_slot_find(host::name_table_task(), kGraphOptionsSlot).owner, shared);
  EXPECT_EQ(named_slot_find(shared, kGraphOptionsSlot).value, block);
  // The control block hangs in the task's own table, while the options block is filed in the
  // shared one. The two pointers must agree, as the control block serves as a short cut to the
  // filed block.
  auto* control = static_cast<GraphControlBlock*>(
      named_slot_find(host::name_table_task(), kGraphControlSlot).value);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->options, block);
}

TEST_F(GraphStateTest, SecondOpenReturnsTheSameBlock) {
  GraphOptionsBlock* first = graph_options_block_open(0);
  const NamedSlot filed = named_slot_find(host::name_table_shared(), kGraphOptionsSlot);
  // Changing the option between the two opens tells a cached block from a rebuilt one: a rebuilt
  // block would show SVG, while the cached one keeps the eight blanks of the empty option. The
  // unchanged slot id shows that nothing was filed a second time.
  host::option_set(OPT_DEVICE, "SVG");
  GraphOptionsBlock* second = graph_options_block_open(0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(named_slot_find(host::name_table_shared(), kGraphOptionsSlot).id, filed.id);
  // The cached block is handed back as it stands.
  EXPECT_EQ(std::string(second->device, 8), "        ");
}

TEST_F(GraphStateTest, CreateCopiesTheDeviceOptionEvenWhenEmpty) {
  struct Case {
    const char* device;
    const char* field;
  };
  const Case cases[] = {
      {"", "        "},
      {"GIF", "GIF     "},
      {"ACTXIMG", "ACTXIMG "},
      {"AVERYLONGDEVICENAME", "AVERYLON"},
  };
  // There is no restart between the cases, so create has to read the option again on each call,
  // unlike a second open. GIF gets five blanks, and the long name is cut to its first eight
  // characters, AVERYLON.
  for (const Case& c : cases) {
    host::option_set(OPT_DEVICE, c.device);
    GraphOptionsBlock* block = graph_options_block_create();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block->device, 8), c.field) << c.device;
  }
}

TEST_F(GraphStateTest, StartUpFailureWritesTheLogLine) {
  host::graphics_init_fail(true);
  EXPECT_EQ(graph_options_block_open(0), nullptr);
  const auto logs = records_of(host::RecordKind::Log);
  // This must be an assertion that stops the test, since the next lines read logs[0].
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].text, "Could not initialize GRAPH.");
  EXPECT_EQ(logs[0].number, 1);
}

TEST_F(GraphStateTest, EndOfSharedTableFreesTheBlockAndWhatItOwns) {
  // The count is taken before the open, so the block itself must be gone at the end as well as the
  // three buffers attached below.
  const uint64_t before = host::live_block_count();
  GraphOptionsBlock* block = graph_options_block_open(0);
  ASSERT_NE(block, nullptr);
  HostAllocator* pool = host_pool_current();
  // The three buffers are reachable only through fields of the block, so they have to be released
  // before the block is, or their addresses are lost and the count stays too high.
  block->buffer_144 = pool_alloc_bytes(pool, 40);
  block->image_name = pool_alloc_bytes(pool, 12);
  block->buffer_3608 = pool_alloc_bytes(pool, 8);
  // Restarting ends the shared table, which is what sets off the freeing; the test does not call
  // graph_options_block_free itself.
  host::name_tables_restart();
  EXPECT_EQ(host::live_block_count(), before);
  // The new task starts without a block.
  EXPECT_FALSE(named_slot_find(host::name_table_shared(), kGraphOptionsSlot).found);
}

// The block's address is held in three places: the control block, the library entry and the shared
// slot. Freeing must clear each of them, since a pointer left behind would be handed out by a
// later open or get.
TEST_F(GraphStateTest, FreeClearsTheControlBlockAndLibraryEntry) {
  GraphLibraryEntry* entry = host::graph_library_install(kGraphLibrarySlot, "BLACK");
  GraphOptionsBlock* block = graph_options_block_open(0);
  // With a null entry, get finds the installed library entry by itself and stores the block there.
  // Without this call, the later check that entry->options is null would prove nothing.
  ASSERT_EQ(graph_options_block_get(nullptr, nullptr), block);
  EXPECT_EQ(entry->options, block);
  EXPECT_EQ(graph_options_block_free(nullptr, 0), ST_OK);
  auto* control = static_cast<GraphControlBlock*>(
      named_slot_find(host::name_table_task(), kGraphControlSlot).value);
  EXPECT_EQ(control->options, nullptr);
  EXPECT_EQ(entry->options, nullptr);
  EXPECT_EQ(named_slot_find(host::name_table_shared(), kGraphOptionsSlot).value, nullptr);
}

TEST_F(GraphStateTest, SlotWithoutBlockGetsOneWithoutDefaults) {
  uint32_t id = 0;
  void* shared = host::name_table_shared();
  // The slot is filed by hand with no value, so create meets an existing slot and has to fill it
  // instead of adding another.
  ASSERT_EQ(named_slot_create(shared, kGraphOptionsSlot, &graph_options_block_free, &id), ST_OK);
  GraphOptionsBlock* block = graph_options_block_create();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(named_slot_find(shared, kGraphOptionsSlot).value, block);
  // The defaults put 1 at the start of the block, so a zero here shows that they were not applied.
  // The link to the shared table is set all the same.
  EXPECT_EQ(block->value_0, 0);
  EXPECT_EQ(block->name_table, shared);
}

// Three steps settle the order: with no library the result is null, with the old slot alone its
// entry is found, and once both exist the new slot wins.
TEST_F(GraphStateTest, LibraryEntryPrefersTheNewSlotName) {
  EXPECT_EQ(graph_library_entry_find(nullptr), nullptr);
  GraphLibraryEntry* old_entry = host::graph_library_install(kGraphLibrarySlotOld, "BLACK");
  EXPECT_EQ(graph_library_entry_find(nullptr), old_entry);
  GraphLibraryEntry* new_entry = host::graph_library_install(kGraphLibrarySlot, "BLACK");
  EXPECT_EQ(graph_library_entry_find(nullptr), new_entry);

  // A library entry given to get receives the block when it has none.
  host::graphics_init_fail(false);
  void* cell[2] = {nullptr, nullptr};
  ASSERT_EQ(host_graphics_init(cell, 0xF), 0);
  // Passing the old entry explicitly bypasses the preference checked above: the block goes into
  // the entry that was given, and the new one stays empty.
  GraphOptionsBlock* block = graph_options_block_get(old_entry, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(old_entry->options, block);
  EXPECT_EQ(new_entry->options, nullptr);
}

// --- names of stored graphs

std::string name_at(const host::ClockTime& t) {
  // The clock is set again on each call, so two calls with the same time see the same second
  // however long the test takes.
  host::clock_set(t);
  // A name has eight characters; the ninth byte stays zero as a terminator.
  char out[9] = {};
  graph_entry_name_make(out);
  return std::string(out, 8);
}

TEST_F(GraphStateTest, TwoNamesInOneSecondDifferByOne) {
  // 5 May 2026, 14:00:07: year 2026 mod 34 = 20 ("K"), month and day 5,
  // hour 14 ("E"), counter 600 x 0 + 10 x 7 = 70 ("01Y").
  const host::ClockTime t{2026, 5, 5, 14, 0, 7};
  EXPECT_EQ(name_at(t), "GK55E01Y");
  // The second name takes counter 71, which is 1 x 36 + 35 and so "01Z", although the clock has
  // not moved.
  EXPECT_EQ(name_at(t), "GK55E01Z");
}

TEST_F(GraphStateTest, NamesFollowTheClock) {
  struct Case {
    host::ClockTime t;
    const char* name;
  };
  // The fields are base 36 digits with A for 10 up to Z for 35, and the counter takes three of
  // them. For 35990 that is 27 x 1296 + 27 x 36 + 26, or "RRQ"; for 18010 it is 13, 32 and 10, or
  // "DWA".
  const Case cases[] = {
      {{2026, 1, 1, 0, 0, 0}, "GK110000"},
      {{2026, 12, 31, 23, 59, 59}, "GKCVNRRQ"},  // 600 x 59 + 590 = 35990
      {{2024, 2, 29, 9, 30, 1}, "GI2T9DWA"},     // 2024 mod 34 = 18, 18010
      {{1992, 7, 4, 12, 1, 0}, "GK74C0GO"},      // 1992 mod 34 = 20, 600
  };
  for (const Case& c : cases) {
    // A fresh task has made no names yet, so the counter comes from the case's clock alone and not
    // from the name before it.
    host::name_tables_restart();
    EXPECT_EQ(name_at(c.t), c.name);
  }
}

TEST_F(GraphStateTest, NamesStayDistinctAndAlphanumeric) {
  const host::ClockTime t{2026, 5, 5, 14, 0, 7};
  std::set<std::string> seen;
  // The counters run from 70 to 94 while the clock stands still.
  for (int i = 0; i < 25; ++i) {
    const std::string name = name_at(t);
    EXPECT_TRUE(seen.insert(name).second) << name;
  }
  // A later second within the same hour does not go back behind the counter.
  EXPECT_TRUE(seen.insert(name_at({2026, 5, 5, 14, 0, 8})).second);
  // A new hour starts from the clock again.
  EXPECT_EQ(name_at({2026, 5, 5, 15, 0, 7}), "GK55F01Y");

  for (int year = 1990; year < 2060; year += 7) {
    for (int month = 1; month <= 12; month += 5) {
      for (int hour = 0; hour < 24; hour += 5) {
        // The last second of an hour gives the largest value the clock can supply, 35990, which
        // still fits three base 36 digits, whose limit is 46655.
        const std::string name = name_at({year, month, 31, hour, 59, 59});
        ASSERT_EQ(name.size(), 8u);
        EXPECT_EQ(name[0], 'G');
        for (char c : name) EXPECT_TRUE(std::isdigit(c) || std::isupper(c)) << name;
      }
    }
  }
}

// --- device lookup

class DeviceLookupTest : public GraphStateTest {
 protected:
  void SetUp() override {
    // The base set-up goes first, because it starts the host that the catalog calls below rely on.
    GraphStateTest::SetUp();
    // The process id keeps test programs running side by side out of each other's directories. A
    // tree left under the same id by an earlier run is removed before the new one is built.
    root_ = fs::temp_directory_path() / ("qor_catalogs_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (int i = 0; i < 10; ++i) {
      fs::create_directories(root_ / ("gdevice" + std::to_string(i)) / "devices");
    }
    fs::create_directories(root_ / "qorhelp" / "devices");
    host::catalog_root_set(root_.string());
    // Taking the log also empties it, so the first lookup of a test is charged only with the
    // libraries it opens itself.
    host::catalog_take_open_log();
  }
  void TearDown() override {
    fs::remove_all(root_);
    GraphStateTest::TearDown();
  }
  // Writes one device description as a text file. The library directory must exist already; a
  // missing one makes the stream fail without any report.
  void entry(const std::string& library, const std::string& name, const std::string& body) {
    std::ofstream(root_ / library / "devices" / (name + ".dev")) << body;
  }
  fs::path root_;
};

TEST_F(DeviceLookupTest, LibrariesAreSearchedInOrder) {
  // The same device is described in two libraries with different classes, so the class returned
  // tells which library answered.
  entry("qorhelp", "helpdev", "class = 7201\n");
  entry("gdevice3", "mine", "class = 7202\n");
  entry("qorhelp", "mine", "class = 7203\n");
  entry("gdevice7", "late", "description = no class here\n");
  entry("qorhelp", "late", "class = 7200\n");

  struct Case {
    const char* name;  // 8 characters
    uint32_t device_class;
    // Counts the library that answers too: MINE is found in the fourth one, so GDEVICE0 to
    // GDEVICE3 are opened and the search stops there.
    size_t libraries_opened;
    size_t failures_reported;
  };
  const Case cases[] = {
      {"HELPDEV ", 7201, 11, 0},  // only in the help library
      {"MINE    ", 7202, 4, 0},   // GDEVICE3 comes before the help library
      {"mine\0xyz", 7202, 4, 0},  // cut at the NUL, any case
      {"LATE    ", 7200, 11, 1},  // a broken entry is reported and skipped
      {"NOWHERE ", 0, 11, 0},     // described nowhere
      {"../MINE ", 0, 11, 0},     // not a name: no path is built from it
      {"        ", 0, 0, 0},      // no name at all
  };
  for (const Case& c : cases) {
    host::host_records_clear();
    EXPECT_EQ(device_class_lookup(c.name), c.device_class) << c.name;
    const std::vector<std::string> opened = host::catalog_take_open_log();
    EXPECT_EQ(opened.size(), c.libraries_opened) << c.name;
    for (size_t i = 0; i < opened.size(); ++i) {
      // Library names are logged eight characters wide. GDEVICE0 fills that width exactly, while
      // QORHELP needs one blank.
      EXPECT_EQ(opened[i], i < 10 ? "GDEVICE" + std::to_string(i) : "QORHELP ");
    }
    EXPECT_EQ(records_of(host::RecordKind::Status).size(), c.failures_reported) << c.name;
  }
}

TEST_F(DeviceLookupTest, MissingLibrariesAreSkipped) {
  // The first and the last library of the search order are gone, and the device sits in the tenth,
  // so a missing library must not end the search early.
  fs::remove_all(root_ / "gdevice0");
  fs::remove_all(root_ / "qorhelp");
  entry("gdevice9", "svgdev", "class = 7100\n");
  EXPECT_EQ(device_class_lookup("SVGDEV  "), 7100u);
}

// The plain fixture sets no catalog root of its own, so these lookups read the shipped library
// instead of files written by a test.
TEST_F(GraphStateTest, ShippedHelpLibraryDescribesTheGraphDevices) {
  EXPECT_EQ(device_class_lookup("ACTIVEX "), DEVICE_CONTROL);
  EXPECT_EQ(device_class_lookup("ACTXIMG "), DEVICE_CONTROL_IMAGE);
  EXPECT_EQ(device_class_lookup("JAVA    "), DEVICE_APPLET);
  EXPECT_EQ(device_class_lookup("JAVAIMG "), DEVICE_APPLET_IMAGE);
  EXPECT_EQ(device_class_lookup("NOSUCHDV"), 0u);
}

// --- background images

// A style context whose push hands back the attribute records of the test.
struct StyleContext {
  // The host calls push and pop as plain functions, so what they return and count has to be
  // static. TextureTest::SetUp resets it for each test.
  static inline std::vector<ArgRecord> attributes;
  static inline Status push_status = ST_OK;
  static inline Status pop_status = ST_OK;
  static inline int pushes = 0, pops = 0;
  static inline std::string element;

  static Status push(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
    // Counted before the status check, so a failed push shows up in the number as well.
    ++pushes;
    if (push_status < 0) return push_status;
    const ArgRecord* e = arg_find(count, args, ARG_STYLE_ELEMENT);
    element = e != nullptr ? std::string(e->text(), e->text_length()) : "";
    ArgRecord* out = arg_find(count, args, 864);
    if (out != nullptr && !attributes.empty()) {
      // The caller receives the address of the test's own records, not a copy, so the vector must
      // not grow or shrink while a lookup is running.
      out->address = attributes.data();
      out->length = attributes.size();
    }
    return push_status;
  }
  static Status pop(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
    ++pops;
    return pop_status;
  }
};

class TextureTest : public GraphStateTest {
 protected:
  void SetUp() override {
    GraphStateTest::SetUp();
    // Both the method table and the class are static: SetUp runs once per test, but the class may
    // be defined once per process, and its methods have to outlive the first test.
    static const host::HostMethod methods[] = {{MID_STYLE_PUSH, &StyleContext::push},
                                               {MID_STYLE_POP, &StyleContext::pop}};
    static host::HostClass* cls =
        host::host_class_define({"TEST", "STYLE_CONTEXT", "RPX.RPX", 0, methods, 2});
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(host::object_new("TEST", "STYLE_CONTEXT", &context_), ST_OK);
    entry_ = host::graph_library_install(kGraphLibrarySlot, "BLACK");
    ASSERT_NE(graph_options_block_open(0), nullptr);
    // This get is what puts the block into the library entry. Without it, entry_->options would be
    // null on the next line.
    ASSERT_NE(graph_options_block_get(nullptr, nullptr), nullptr);
    entry_->options->style_context = context_;
    // 126 records make indexes 0 to 125 valid, enough for the two images at 1 and 2 and the
    // justifications at 124 and 125.
    StyleContext::attributes.assign(126, arg_empty(0));
    StyleContext::push_status = ST_OK;
    StyleContext::pop_status = ST_OK;
    StyleContext::pushes = StyleContext::pops = 0;
    ::unsetenv("QORROOT");
  }
  void TearDown() override {
    ::unsetenv("QORROOT");
    host::object_destroy(context_);
    GraphStateTest::TearDown();
  }
  // Resolves and returns the text, freeing it.
  int32_t resolve(std::string* text, int32_t* mode, int32_t* position) {
    OwnedText out{};
    *mode = *position = -1;
    const int32_t result =
        texture_location_resolve(entry_, "GraphBackground", 15, &out, mode, position);
    // The length does not count the terminating NUL, which is checked separately below. The pool
    // gets the capacity back, not the length, as the buffer is larger than the text.
    text->assign(out.address != nullptr ? out.address : "", out.length);
    if (out.address != nullptr) {
      EXPECT_EQ(out.address[out.length], '\0');
      pool_free(g_host->allocator, out.address, out.capacity, ALLOC_BYTES);
    }
    return result;
  }
  void* context_ = nullptr;
  GraphLibraryEntry* entry_ = nullptr;
};

TEST_F(TextureTest, LocationCases) {
  struct Case {
    const char* image;  // attribute 2, the background image
    const char* textureloc;
    const char* qorroot;  // null: unset
    // 2 means the image was joined to a location, 1 that it is used as it stands, and 0 that there
    // is no image.
    int32_t result;
    const char* text;
  };
  // The location decides the separator: a backslash after "C:\img", a slash after
  // "/opt/app/textures" or a bare "imgdir", a dot after "USER.TEXTURES", and nothing extra where
  // "/srv/img/" already ends in one. An image that names its own place ignores the location. A
  // leading !qorroot, in either case, is replaced by the environment variable, or by nothing when
  // that is unset.
  const Case cases[] = {
      {"sky.png", "C:\\img", nullptr, 2, "C:\\img\\sky.png"},
      {"C:\\pics\\sky.png", "C:\\img", nullptr, 1, "C:\\pics\\sky.png"},
      {"sky.png", "!qorroot\\textures", "D:\\app", 2, "D:\\app\\textures\\sky.png"},
      {"sky.png", "!QORROOT/textures", "/opt/app", 2, "/opt/app/textures/sky.png"},
      {"sky.png", "!qorroot\\textures", nullptr, 2, "\\textures\\sky.png"},
      {"sky.png", "/srv/img/", nullptr, 2, "/srv/img/sky.png"},
      {"sky.png", "./img", nullptr, 2, "./img/sky.png"},
      {"sky.png", "../img", nullptr, 2, "../img/sky.png"},
      {"sky.png", "USER.TEXTURES", nullptr, 2, "USER.TEXTURES.sky.png"},
      {"sky.png", "imgdir", nullptr, 2, "imgdir/sky.png"},
      {"sky.png", "", nullptr, 1, "sky.png"},
      {"disk:[pics]sky.png", "/srv/img", nullptr, 1, "disk:[pics]sky.png"},
  };
  for (const Case& c : cases) {
    host::option_set(OPT_TEXTURELOC, c.textureloc);
    // The environment outlasts a case, so the variable has to be removed again where a case wants
    // it unset.
    if (c.qorroot != nullptr) {
      ::setenv("QORROOT", c.qorroot, 1);
    } else {
      ::unsetenv("QORROOT");
    }
    StyleContext::attributes[2] = arg_text(0, c.image);
    std::string text;
    int32_t mode = 0, position = 0;
    EXPECT_EQ(resolve(&text, &mode, &position), c.result) << c.image << " " << c.textureloc;
    EXPECT_EQ(text, c.text) << c.image << " " << c.textureloc;
  }
  EXPECT_EQ(StyleContext::element, "GraphBackground");
  // Each scope opened during the cases must have been closed again.
  EXPECT_EQ(StyleContext::pushes, StyleContext::pops);
}

TEST_F(TextureTest, LongLocationsAreJoinedWhole) {
  // The joined text has 5000 + 301 + 1 + 400 = 5702 characters, and it is compared whole, so a cut
  // at any of the joins would show.
  const std::string root(5000, 'r');
  const std::string rest = "/" + std::string(300, 't');
  ::setenv("QORROOT", root.c_str(), 1);
  host::option_set(OPT_TEXTURELOC, "!QORROOT" + rest);
  const std::string name(400, 'n');
  StyleContext::attributes[2] = arg_text(0, name.c_str());
  std::string text;
  int32_t mode = 0, position = 0;
  EXPECT_EQ(resolve(&text, &mode, &position), 2);
  EXPECT_EQ(text, root + rest + "/" + name);
}

TEST_F(TextureTest, JustificationGivesModeAndPosition) {
  struct Case {
    const char* just;  // null: the record has no type
    const char* vjust;
    int32_t mode, position;
  };
  // Position numbers a 3 by 3 grid row by row: T, M and B start at 0, 3 and 6, and L, C and R add
  // 1, 2 and 3, so R with B is 6 + 3 = 9. A missing or unknown letter counts as the middle, so L
  // alone is 3 + 1 = 4, and "x" with "b" is 6 + 2 = 8. With neither given, mode is 1 and position
  // 0.
  const Case cases[] = {
      {"R", "B", 0, 9}, {"L", nullptr, 0, 4}, {nullptr, nullptr, 1, 0}, {"C", "T", 0, 2},
      {"L", "T", 0, 1}, {nullptr, "M", 0, 5}, {"x", "b", 0, 8},
  };
  StyleContext::attributes[2] = arg_text(0, "/pics/sky.png");
  for (const Case& c : cases) {
    StyleContext::attributes[124] = c.just ? arg_text(0, c.just) : arg_empty(0);
    StyleContext::attributes[125] = c.vjust ? arg_text(0, c.vjust) : arg_empty(0);
    std::string text;
    int32_t mode = 0, position = 0;
    EXPECT_EQ(resolve(&text, &mode, &position), 1);
    EXPECT_EQ(mode, c.mode) << (c.just ? c.just : "-") << (c.vjust ? c.vjust : "-");
    EXPECT_EQ(position, c.position) << (c.just ? c.just : "-") << (c.vjust ? c.vjust : "-");
  }
  // Attribute 1 alone: mode 0, position 0.
  StyleContext::attributes[2] = arg_empty(0);
  StyleContext::attributes[1] = arg_text(0, "/pics/a.png");
  std::string text;
  int32_t mode = 0, position = 0;
  EXPECT_EQ(resolve(&text, &mode, &position), 1);
  EXPECT_EQ(text, "/pics/a.png");
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(position, 0);
}

TEST_F(TextureTest, ScopeFailuresGiveNothing) {
  std::string text;
  int32_t mode = 0, position = 0;
  // No image text at all.
  EXPECT_EQ(resolve(&text, &mode, &position), 0);
  // The push succeeded, so its scope has to be closed even though no image was found.
  EXPECT_EQ(StyleContext::pops, 1);

  StyleContext::attributes[2] = arg_text(0, "sky.png");
  StyleContext::push_status = ST_ARG_REJECTED;  // push fails: no pop
  EXPECT_EQ(resolve(&text, &mode, &position), 0);
  EXPECT_EQ(StyleContext::pops, 1);

  // The result is still 0, but a positive status counts as an open scope, so the pop total rises
  // from 1 to 2.
  StyleContext::push_status = 1;  // a positive status closes the scope
  EXPECT_EQ(resolve(&text, &mode, &position), 0);
  EXPECT_EQ(StyleContext::pops, 2);

  StyleContext::push_status = ST_OK;
  StyleContext::pop_status = ST_ARG_REJECTED;  // the text made is released
  // The resolve helper frees whatever text it is given, so an unchanged count alone would not show
  // who released it. The empty text checked with it shows that nothing was handed out.
  const uint64_t before = host::live_block_count();
  EXPECT_EQ(resolve(&text, &mode, &position), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(host::live_block_count(), before);
}

}  // namespace
}  // namespace qor
