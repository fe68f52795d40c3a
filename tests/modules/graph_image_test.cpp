// The graph image class and temporary files, through the graph module and
// the host: creation by device class, the arguments each renderer is handed
// (recorded by stand-in services put into the host vector for the test),
// refused kinds, and make_temp_fileref's names, paths and failures.
#include "common/abi/graph_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/abi/graph_view.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "graph/views/automation_call.h"
#include "graph/views/temp_fileref.h"
#include "host/host.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// Puts a stand-in service into the host vector for the test's span.
class ServiceSwap {
 public:
  // The old entry is saved before the slot is overwritten. This relies on slot_ being declared
  // before old_, since members are initialised in order of declaration and old_ is read through
  // slot_.
  ServiceSwap(uint32_t table, uint32_t entry, void* service)
      : slot_(&const_cast<void**>(host::host_vector()->tables[table])[entry]), old_(*slot_) {
    *slot_ = service;
  }
  // The entry is put back when the scope ends, including when a failed ASSERT returns early, so
  // later tests find the host's own service.
  ~ServiceSwap() { *slot_ = old_; }

 private:
  void** slot_;
  void* old_;
};

struct RunSeen {
  std::vector<std::string> arguments;
  std::string main_class;
  int calls = 0;
};
RunSeen g_run;

Status recording_command_run(int32_t count, const char* const* arguments, const int32_t* lengths,
                             const int32_t*, int32_t* out_result) {
  ++g_run.calls;
  // Each argument is copied by its given length, so the record stays valid after the renderer's
  // buffers are gone and holds any padding exactly.
  for (int32_t i = 0; i < count; ++i) g_run.arguments.emplace_back(arguments[i], lengths[i]);
  *out_result = 0;
  return ST_OK;
}

Status recording_java_run(const char*, const char* main_class, int32_t count,
                          const char* const* arguments, const int32_t* lengths,
                          int32_t* out_result) {
  g_run.main_class = main_class;
  return recording_command_run(count, arguments, lengths, nullptr, out_result);
}

std::vector<AutomationArgument> g_invoked;
int32_t g_operation = 0;
Status recording_automation_invoke(void*, int32_t operation, int32_t, AutomationArgument* arguments,
                                   int32_t count, int32_t) {
  g_operation = operation;
  // The copy is taken before the loop below fills in the out references, so g_invoked shows the
  // arguments as they were handed over.
  g_invoked.assign(arguments, arguments + count);
  for (int32_t i = 0; i < count; ++i) {
    if (arguments[i].variant_type == kVariantOutRef) {
      // A recognisable value is planted in the out argument, and the test later checks that it
      // reaches the caller's variable. It is never followed as a pointer.
      arguments[i].value.out = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5150));
    }
  }
  return ST_OK;
}

Status failing_tokens_create(void*, void** out_track) {
  *out_track = nullptr;
  return ST_CREATE_FAILED;
}

// Images made through make are destroyed in TearDown, after any ServiceSwap in the test body has
// already been undone.
class GraphImageObjectTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    // Settings are cleared both before and after a test, because the helper folder and the
    // language change how renderers are called and would leak into the next test.
    host::settings_clear();
    g_run = RunSeen{};
  }
  void TearDown() override {
    for (void* o : objects_) host::object_destroy(o);
    host::settings_clear();
  }

  // A new graph image object and its creation's status.
  Status make(int32_t device, int32_t width, int32_t height, void** out) {
    ArgRecord r[] = {arg_int(GI_DEVICE_CLASS, device), arg_int(GI_WIDTH, width),
                     arg_int(GI_HEIGHT, height)};
    const Status s = host::object_new("RPX", "graph_image", out, 3, r);
    // The pointer decides, not the status: a creation that falls back to another device answers 1
    // and still gives an object that has to be destroyed.
    if (*out != nullptr) objects_.push_back(*out);
    return s;
  }
  static int32_t device_of(void* image) {
    ArgRecord r = arg_empty(GI_DEVICE_CLASS, AT_INT);
    EXPECT_GE(object_get_attributes(image, 1, &r), 0);
    return r.as_int();
  }
  static Status render(void* image, int32_t kind, const char* format, const char* map) {
    static const char kDescription[] = "/data/graph.xml";
    // The description's length comes from sizeof, so it counts the terminating null: 16 for a
    // 15-character path. The arguments expected by the tests hold the path without it, so a render
    // has to drop it.
    ArgRecord r[] = {arg_text(GI_DESCRIPTION_FILE, kDescription, sizeof kDescription),
                     arg_int(GI_CHART_KIND, kind), arg_text(GI_FORMAT, format),
                     arg_text(GI_OUTPUT_PATH, "/data/out"), arg_text(GI_MAP_FILE, map)};
    return invoke_method(image, nullptr, MID_RENDER, 5, r);
  }
  // Looks through all the messages recorded so far, not just the last. An empty insert list
  // matches any inserts.
  static bool recorded(int32_t group, int32_t number, std::vector<std::string> inserts = {}) {
    for (const host::Recorded& r : host::host_records()) {
      if (r.group == group && r.number == number && (inserts.empty() || r.inserts == inserts)) {
        return true;
      }
    }
    return false;
  }

  std::vector<void*> objects_;
};

// The classes 7201 and 7203 are kept, while 7200, 7202 and 0 all read back as 0. An image of class
// 0 still accepts a render and answers ST_OK, but starts no helper.
TEST_F(GraphImageObjectTest, DeviceClassesAtCreation) {
  struct Case {
    int32_t asked, kept;
  };
  for (const Case c :
       {Case{7200, 0}, Case{7202, 0}, Case{0, 0}, Case{7201, 7201}, Case{7203, 7203}}) {
    SCOPED_TRACE(c.asked);
    void* image = nullptr;
    ASSERT_EQ(make(c.asked, 640, 480, &image), ST_OK);
    EXPECT_EQ(device_of(image), c.kept);
    if (c.kept == 0) {
      ServiceSwap run(HT_PROCESS, 862, reinterpret_cast<void*>(&recording_command_run));
      EXPECT_EQ(render(image, CHART_BAR, "PNG", ""), ST_OK);
      EXPECT_EQ(g_run.calls, 0);
    }
  }
}

TEST_F(GraphImageObjectTest, NoHelperFolderFallsBackToTheApplication) {
  // The folder setting is present but empty, which is not the same as absent: with no setting at
  // all, HelperArguments expects the helper under the module's own path.
  host::settings_set("MACHINE64\\Software\\QOR\\GraphRenderer", kHelperFolderValue,
                     host::SETTING_TEXT, "");
  void* image = nullptr;
  // The answer 1 is a success with a notice: an object exists, message 580/533 was recorded, and
  // the device class has become the application.
  EXPECT_EQ(make(kDeviceServerHelper, 640, 480, &image), 1);
  EXPECT_TRUE(recorded(580, 533));
  EXPECT_EQ(device_of(image), kDeviceServerApplication);
  // The 32-bit view still names one.
  host::settings_set("MACHINE32\\Software\\QOR\\GraphRenderer", kHelperFolderValue,
                     host::SETTING_TEXT, "/opt/helpers");
  void* second = nullptr;
  // The 64-bit setting is still empty here, so this creation shows that the search goes on to the
  // 32-bit one. The folder found there appears in the helper's path below.
  EXPECT_EQ(make(kDeviceServerHelper, 640, 480, &second), ST_OK);
  ServiceSwap run(HT_PROCESS, 862, reinterpret_cast<void*>(&recording_command_run));
  EXPECT_EQ(render(second, CHART_BAR, "BMP", ""), ST_OK);
  ASSERT_FALSE(g_run.arguments.empty());
  EXPECT_EQ(g_run.arguments[0], "/opt/helpers\\grfXsnap.exe");
}

TEST_F(GraphImageObjectTest, HelperArguments) {
  struct Case {
    int32_t width, height;
    const char* map;
    const char* w;
    const char* h;
  };
  // Sizes are written right-aligned in four characters, so 640 becomes " 640". The five digits of
  // 12345 do not fit, and the field is filled with asterisks instead of being cut or widened.
  for (const Case c : {Case{640, 480, "/data/out.map", " 640", " 480"},
                       Case{640, 480, "", " 640", " 480"}, Case{12345, 480, "", "****", " 480"}}) {
    SCOPED_TRACE(c.map);
    g_run = RunSeen{};
    void* image = nullptr;
    ASSERT_EQ(make(kDeviceServerHelper, c.width, c.height, &image), ST_OK);
    ServiceSwap run(HT_PROCESS, 862, reinterpret_cast<void*>(&recording_command_run));
    EXPECT_EQ(render(image, CHART_BAR, "BMP", c.map), ST_OK);
    // Thirteen is the helper itself plus six pairs of switch and value. With no map file the /map
    // switch is still passed, followed by an empty argument, so the positions stay the same.
    ASSERT_EQ(g_run.arguments.size(), 13u);
    const std::string helper = host::module_path() + "\\grfXsnap.exe";
    // The temporary name differs from run to run, so it is taken from the recording and checked
    // apart: the format in lower case as its ending, and an underscore as the first character
    // after the last slash.
    const std::string& temp = g_run.arguments[4];
    EXPECT_EQ(g_run.arguments,
              (std::vector<std::string>{helper, "/in", "/data/graph.xml", "/out", temp, "/w", c.w,
                                        "/h", c.h, "/map", c.map, "/kind", "2"}));
    EXPECT_EQ(temp.substr(temp.size() - 4), ".bmp");
    EXPECT_EQ(temp.find('_', temp.rfind('/')), temp.rfind('/') + 1);
  }
}

// Covers the Java renderer: which main class is run, what follows the two file names, and which
// chart kinds are turned away before anything is started.
TEST_F(GraphImageObjectTest, ApplicationArgumentsAndRefusedKinds) {
  host::settings_set("Session", "LanguageId", host::SETTING_TEXT, "en");
  struct Case {
    int32_t kind;
    Status result;
    std::vector<std::string> tail;  // after the two files
    const char* refused;
  };
  // CHART_KPI gets batch switches and no size, while the pie and the map get width and height
  // right-aligned in seven characters, so 640 has four blanks before it. A refused kind has no
  // tail, since no run takes place.
  const Case cases[] = {
      {CHART_KPI, ST_OK, {"-batch", "-keepvmalive", "-langid", "en", "-chartkind", "13"}, nullptr},
      {CHART_PIE,
       ST_OK,
       {"    640", "    480", "1", "-mapfile", "/m.map", "-langid", "en", "-chartkind", "6"},
       nullptr},
      {CHART_MAP,
       ST_OK,
       {"    640", "    480", "2", "-mapfile", "/m.map", "-langid", "en", "-chartkind", "5"},
       nullptr},
      {CHART_STATGRAPH, 1, {}, "StatGraph"},
      {CHART_RADAR, 1, {}, "PROC DOVERE"},
      {CHART_AREABAR, 1, {}, "PROC ZOZUDIRA"},
      {CHART_BARLINE, 1, {}, "PROC ZIZIROZE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    g_run = RunSeen{};
    // Messages are cleared for each case so that a refusal recorded by an earlier kind cannot
    // satisfy the check.
    host::host_records_clear();
    void* image = nullptr;
    ASSERT_EQ(make(kDeviceServerApplication, 640, 480, &image), ST_OK);
    ServiceSwap run(HT_PROCESS, 863, reinterpret_cast<void*>(&recording_java_run));
    EXPECT_EQ(render(image, c.kind, "JPG", "/m.map"), c.result);
    if (c.refused != nullptr) {
      EXPECT_TRUE(recorded(580, 532, {c.refused, "JAVAIMG"}));
      EXPECT_EQ(g_run.calls, 0);
      // Nothing was run, so there are no arguments to look at.
      continue;
    }
    ASSERT_GE(g_run.arguments.size(), 2u);
    EXPECT_EQ(g_run.arguments[0], "/data/graph.xml");
    EXPECT_EQ(g_run.arguments[1].substr(g_run.arguments[1].size() - 4), ".jpg");
    // The second argument is a temporary path that cannot be known ahead, so its ending is checked
    // by itself and the comparison starts at index 2.
    EXPECT_EQ(std::vector<std::string>(g_run.arguments.begin() + 2, g_run.arguments.end()), c.tail);
    EXPECT_EQ(g_run.main_class,
              c.kind == CHART_KPI ? "qor.graph.ReportView" : "qor.graph.GraphImage");
  }
}

TEST_F(GraphImageObjectTest, RunsOtherThanTheRenderersAreRefused) {
  const char* args[] = {"/bin/sh", "-c", "true"};
  const int32_t lengths[] = {7, 2, 4};
  int32_t result = 0;
  EXPECT_LT(host_command_run(3, args, lengths, nullptr, &result), 0);
  EXPECT_TRUE(recorded(990, 1283, {"/bin/sh"}));
  EXPECT_LT(host_java_run(kGraphClassList, "org.example.Main", 3, args, lengths, &result), 0);
  EXPECT_TRUE(recorded(990, 1284, {"org.example.Main"}));
  // Too many arguments, or one too long.
  std::vector<const char*> many(kRunArgumentCount + 1, "x");
  // One argument over the count limit and one character over the length limit are the smallest
  // inputs that must be refused.
  EXPECT_LT(
      host_command_run(static_cast<int32_t>(many.size()), many.data(), nullptr, nullptr, &result),
      0);
  const std::string longer(kRunArgumentLimit + 1, 'a');
  const char* one[] = {longer.c_str()};
  EXPECT_LT(host_command_run(1, one, nullptr, nullptr, &result), 0);
  EXPECT_TRUE(recorded(990, 1285));
}

TEST_F(GraphImageObjectTest, TemporaryFilesHaveNamesOfTheirOwn) {
  // File references are eight characters filled with blanks and carry no terminator, so they are
  // compared by length and not as C strings.
  char first[8], second[8];
  TempFileInfo a{}, b{};
  ASSERT_EQ(graph::make_temp_fileref(nullptr, "PNG     ", first, &a), ST_OK);
  ASSERT_EQ(graph::make_temp_fileref(nullptr, "PNG     ", second, &b), ST_OK);
  const std::string pa(a.path, static_cast<size_t>(a.path_length));
  const std::string pb(b.path, static_cast<size_t>(b.path_length));
  EXPECT_NE(pa, pb);
  EXPECT_NE(std::string(first, 8), std::string(second, 8));
  for (const std::string& p : {pa, pb}) {
    const std::string name = std::filesystem::path(p).filename().string();
    // The name is kTempNameLength characters plus the four of ".PNG". The first character outside
    // underscore and lower-case hex digits must be the dot, which fixes where the generated part
    // ends.
    ASSERT_EQ(name.size(), graph::kTempNameLength + 4u) << name;
    EXPECT_EQ(name[0], '_');
    EXPECT_EQ(name.substr(graph::kTempNameLength), ".PNG");
    EXPECT_EQ(name.find_first_not_of("_0123456789abcdef"),
              static_cast<size_t>(graph::kTempNameLength));
  }
  // The reference is known to the host although no file exists yet. Once it is freed, the same
  // check answers ST_NOT_FOUND.
  EXPECT_EQ(host_fileref_check(first), ST_OK);
  EXPECT_NE(host_fileref_in_use(first), 0);  // nothing stands at the path yet
  EXPECT_EQ(host_fileref_free(first), ST_OK);
  EXPECT_EQ(host_fileref_free(second), ST_OK);
  EXPECT_EQ(host_fileref_check(first), ST_NOT_FOUND);
}

TEST_F(GraphImageObjectTest, AFailedTokenTrackFails) {
  char reference[8];
  TempFileInfo info{};
  {
    // The failing service is limited to this block, so the host's own is back in place before the
    // results are examined.
    ServiceSwap tokens(HT_SCANNER, 0, reinterpret_cast<void*>(&failing_tokens_create));
    EXPECT_LT(graph::make_temp_fileref(nullptr, "bmp     ", reference, &info), 0);
  }
  // After a failure the reference is all blanks and the path is null with length 0, so a caller
  // finds nothing that looks like a usable file.
  EXPECT_EQ(std::string(reference, 8), "        ");
  EXPECT_EQ(info.path, nullptr);
  EXPECT_EQ(info.path_length, 0);
  bool logged = false;
  for (const host::Recorded& r : host::host_records()) {
    logged |= r.text.find("can't create token track") != std::string::npos;
  }
  EXPECT_TRUE(logged);
  // The render then fails, with its message.
  void* image = nullptr;
  ASSERT_EQ(make(kDeviceServerHelper, 640, 480, &image), ST_OK);
  // The image is created before the services are swapped, so the failure falls in the render. The
  // helper must not be started without an output file, hence no calls.
  ServiceSwap tokens(HT_SCANNER, 0, reinterpret_cast<void*>(&failing_tokens_create));
  ServiceSwap run(HT_PROCESS, 862, reinterpret_cast<void*>(&recording_command_run));
  EXPECT_LT(render(image, CHART_BAR, "BMP", ""), 0);
  EXPECT_EQ(g_run.calls, 0);
  EXPECT_TRUE(recorded(990, 1287));
}

TEST_F(GraphImageObjectTest, AutomationCallRecords) {
  void* answer = nullptr;
  {
    ServiceSwap invoke(HT_WINDOW, 868, reinterpret_cast<void*>(&recording_automation_invoke));
    // After the operation and the name with its length come values led by their type. kVariantText
    // takes a length before its text, while kVariantTerminated takes the text alone and its length
    // is measured.
    EXPECT_EQ(graph::automation_call(nullptr, kAutomationGetProperty, "Value", 5, kVariantText, 3,
                                     "abc", kVariantDouble, 2.5, kVariantInteger, 7,
                                     kVariantTerminated, "xy", kVariantOutRef, &answer),
              ST_OK);
  }
  EXPECT_EQ(g_operation, kAutomationGetProperty);
  // Seven is a leading record, the name and the five values. The integer 7 arrives as the double
  // 7.0, and the terminated "xy" arrives as ordinary text of length 2.
  ASSERT_EQ(g_invoked.size(), 7u);
  EXPECT_EQ(g_invoked[1].marker, 3);
  EXPECT_EQ(g_invoked[1].variant_type, kVariantText);
  EXPECT_EQ(std::string(g_invoked[1].value.text.text, g_invoked[1].value.text.length), "Value");
  EXPECT_EQ(std::string(g_invoked[2].value.text.text, g_invoked[2].value.text.length), "abc");
  EXPECT_EQ(g_invoked[3].variant_type, kVariantDouble);
  EXPECT_EQ(g_invoked[3].value.number, 2.5);
  EXPECT_EQ(g_invoked[4].variant_type, kVariantDouble);
  EXPECT_EQ(g_invoked[4].value.number, 7.0);
  EXPECT_EQ(g_invoked[5].variant_type, kVariantText);
  EXPECT_EQ(g_invoked[5].value.text.length, 2);
  EXPECT_EQ(g_invoked[6].marker, 0);
  EXPECT_EQ(g_invoked[6].variant_type, kVariantOutRef);
  EXPECT_EQ(answer, reinterpret_cast<void*>(static_cast<uintptr_t>(0x5150)));
  // This host has no automation objects: the failure is reported, the
  // call still answers 0.
  host::host_records_clear();
  EXPECT_EQ(graph::automation_call(nullptr, 7, nullptr, 0), ST_OK);
  bool reported = false;
  for (const host::Recorded& r : host::host_records()) reported |= r.status == ST_NOT_FOUND;
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace qor::testing
