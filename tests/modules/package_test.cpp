// Package templates through the real host and qortmpc: what each statement
// stores, the source written back, recompiles, and loads of good and
// damaged frames.
#include <algorithm>
#include <string>
#include <vector>

#include "common/abi/package_template.h"
#include "common/abi/template_part.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/store/store.h"
#include "tests/modules/definition_test_support.h"

namespace qor::testing {
namespace {

// Adds two views of a package to the definition tests: its live data in memory and its records in
// the store.
class PackageTest : public DefinitionTest {
 protected:
  // The package's part lies directly behind the template part in the instance data. The pointer
  // looks into the object itself, so it is good only while the object lives.
  static const PackagePart* package(void* object) {
    return reinterpret_cast<const PackagePart*>(static_cast<uint8_t*>(object) +
                                                kInstanceDataOffset + sizeof(TemplatePart));
  }
  // The package frame's records: from the last frame begin to its end.
  static std::string frame(const std::string& name) {
    const std::string all = records(name);
    // The last frame begin is taken, so earlier frames are left out. Without a begin mark substr
    // throws; without the strings member the text runs to the end of the records.
    const size_t begin = all.rfind("613 l");
    const size_t end = all.find("member _strings_");
    return all.substr(begin, end - begin);
  }
};

// One statement text and what must and must not appear after compiling it. The frame fragments are
// matched exactly, line breaks and indentation included.
struct StoreCase {
  const char* body;
  const char* frame_has;    // in the stored frame ("" for nothing)
  const char* frame_lacks;  // never in it ("" for nothing)
  const char* source_has;   // in the source
  const char* source_lacks;
};

TEST_F(PackageTest, StatementsStoreAndWriteBack) {
  // In these frames BODY shows as "ii 1 2", FRAME as "ii 4 2" and CODE as "ii 6 2". Two FILES
  // clauses keep the order written, so CODE may stand before BODY there. Of two FILENAME clauses
  // the later wins: the source holds "b" and no "a".
  const StoreCase cases[] = {
      {"PUBLISH = ARCHIVE;", "789 i 16\n    3226 i 0\n  614", "105", "Publish = archive;",
       "properties"},
      {"PUBLISH = PROPERTIES (a = 'x');", "105\n      i 1\n      ii 14 2\n      ii 15 3", "789",
       "Publish = properties ( a=\"x\" );", "archive"},
      {"PUBLISH = ;", "3226 i 0", "789", "", "Publish"},
      {"PATH 'out' FILES = BODY FRAME;", "4787\n      i 2\n      ii 1 2\n      ii 4 2", "",
       "Path \"out\"\n      Files = body frame;", ""},
      {"PATH 'out' FILES = CODE FILES = BODY;", "ii 6 2\n      ii 1 2", "",
       "Files = code\n      Files = body;", ""},
      {"NOTES 'n';", "3226 i 0\n  614", "784", "notes \"n\";", "Path"},
      {"PATH 'p' FILENAME = 'a' FILENAME = 'b';", "527\n      ii 10 3", "ii 10 4",
       "Filename = \"b\"", "\"a\""},
      {"PATH 'p' MIMETYPES = 't' MIMETYPE = 'u'; MIMETYPE = 'v';", "4788\n      ii 11", "",
       "Mimetypes = \"t\"\n      Mimetype = \"u\";", ""},
      {"PUBLISH = EMAIL PROP (to = 'a@b' cc = 'c'); CLEAR; NO_PUBLISHING_FRAMEWORK = YES;",
       "789 i 19", "", "Publish = email properties ( to=\"a@b\" cc=\"c\" );", ""},
  };
  int n = 0;
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.body);
    void* object = nullptr;
    ASSERT_EQ(compile("package", c.body, &object), ST_OK);
    // Each case gets its own name, p0, p1 and so on, so the load below reads back the object just
    // saved.
    const std::string name = "p" + std::to_string(n++);
    ASSERT_EQ(host::store_save_object(name, object), ST_OK);
    const std::string f = frame(name);
    if (*c.frame_has != 0) EXPECT_NE(f.find(c.frame_has), std::string::npos) << f;
    // An empty search text is found at position 0 of any string, so without the guard this check
    // would fail.
    if (*c.frame_lacks != 0) EXPECT_EQ(f.find(c.frame_lacks), std::string::npos) << f;
    const std::string src = source(object, "package");
    if (*c.source_has != 0) EXPECT_NE(src.find(c.source_has), std::string::npos) << src;
    if (*c.source_lacks != 0) EXPECT_EQ(src.find(c.source_lacks), std::string::npos) << src;
    // What is stored loads back to the same source and the same records.
    void* loaded = nullptr;
    ASSERT_EQ(host::store_load_object(name, &loaded), ST_OK);
    objects_.push_back(loaded);
    // The source is compared first, then the frame of a second save, which also catches a stored
    // value that the source does not print.
    EXPECT_EQ(source(loaded, "package"), src);
    ASSERT_EQ(host::store_save_object("again", loaded), ST_OK);
    EXPECT_EQ(frame("again"), f);
  }
}

// The same two files in the order BODY CODE compile in other tests here, so the order alone is
// what fails. The message check ties the failure to the syntax error.
TEST_F(PackageTest, FilesOutOfOrderInOneClauseAreASyntaxError) {
  EXPECT_LT(compile("package", "PATH 'o' FILES = CODE BODY;"), 0);
  EXPECT_TRUE(has_message("992/1"));
}

// Paths and properties add up over two compiles, while the publish kind is replaced by the later
// statement.
TEST_F(PackageTest, ASecondCompileAppendsAfterThePathsAndProperties) {
  void* object = nullptr;
  ASSERT_EQ(compile("package", "PATH 'a' FILES = BODY; PUBLISH = PROP (x = '1');", &object), ST_OK);
  // A recompile (key 342) starts a new compile state.
  void* table = nullptr;
  host::object_new("collection", "associativeArray", &table);
  objects_.push_back(table);
  void* track = nullptr;
  ASSERT_EQ(host_tokens_create(nullptr, &track), ST_OK);
  // The text goes straight to the token track, so it must bring its own END.
  const std::string text = "PATH 'b' FILES = DATA; PUBLISH = ARCHIVE PROP (y = '2'); END;";
  host_tokens_set_text(track, text.data(), static_cast<int32_t>(text.size()));
  // The compile is invoked by hand to pass the recompile record along with the track and the name
  // table.
  ArgRecord args[3] = {arg_handle(ARG_TOKEN_TRACK, track), arg_object(ARG_NAME_TABLE, table),
                       arg_int(ARG_RECOMPILE, 1)};
  EXPECT_EQ(invoke_method(object, nullptr, MID_COMPILE, 3, args), ST_OK);
  // The track belongs to this test and is released only after the compile has read it.
  host_tokens_destroy(track);
  const PackagePart* p = package(object);
  // One path and one property from each compile make 2 and 2. The kind comes from the second text,
  // as the first PUBLISH names only properties.
  EXPECT_EQ(p->path_count, 2);
  EXPECT_EQ(p->property_count, 2);
  EXPECT_EQ(p->publish_kind, PUBLISH_ARCHIVE);
  const std::string src = source(object, "package");
  EXPECT_NE(src.find("Path \"a\""), std::string::npos) << src;
  EXPECT_NE(src.find("Path \"b\""), std::string::npos) << src;
  // Both properties stand in one list, the first compile's ahead of the second's.
  EXPECT_NE(src.find("x=\"1\" y=\"2\""), std::string::npos) << src;
}

TEST_F(PackageTest, TheHeadPartHoldsNoneOfThePackagesStatements) {
  void* object = nullptr;
  // The template does hold both statements, so their absence below comes from the part asked for,
  // not from an empty package.
  ASSERT_EQ(compile("package", "PUBLISH = QUEUE; PATH 'a';", &object), ST_OK);
  for (const std::string& w : source_tokens(object, 596)) {
    EXPECT_EQ(w.find("Publish"), std::string::npos);
    EXPECT_EQ(w.find("Path"), std::string::npos);
  }
}

TEST_F(PackageTest, AFrameCutShortFailsTheLoadNamingTheItem) {
  void* object = nullptr;
  // The body fills properties, files, a file name and MIME types, so the cuts can fall in several
  // kinds of record.
  ASSERT_EQ(compile("package",
                    "PUBLISH = EMAIL PROP (to = 'a'); PATH 'p' FILES = BODY CODE FILENAME = 'f' "
                    "MIMETYPES = 'm' MIMETYPE = 'n'; CLEAR;",
                    &object),
            ST_OK);
  ASSERT_EQ(host::store_save_object("cut", object), ST_OK);
  expect_truncations_fail("cut", 0);
}

// The words and markers of a publish statement.
TEST_F(PackageTest, ThePublishStatementsWordsAndMarkers) {
  void* object = nullptr;
  ASSERT_EQ(compile("package", "PUBLISH = ARCHIVE;", &object), ST_OK);
  std::vector<std::string> items = source_tokens(object, 0);
  // The minimum stops resize from padding a short list with empty strings, so a failure shows the
  // items that were really there.
  items.resize(std::min<size_t>(items.size(), 5));
  EXPECT_EQ(items, (std::vector<std::string>{"Publish =", "0", "archive", "0", "-1"}));
}

TEST_F(PackageTest, ADamagedFrameFailsTheLoadNamingTheItem) {
  void* object = nullptr;
  ASSERT_EQ(compile("package", "PATH 'a' FILES = BODY CODE; PUBLISH = PROP (k = 'v');", &object),
            ST_OK);
  // Counts that promise more than the frame holds.
  auto* p = const_cast<PackagePart*>(package(object));
  // The true counts are 1 path, 1 property and 2 files. Raised to 3, 2 and 4, each promises items
  // that are not in the lists.
  const struct {
    int32_t* count;
    int32_t value;
  } damages[] = {{&p->path_count, 3}, {&p->property_count, 2}, {&p->path_list->file_count, 4}};
  for (const auto& d : damages) {
    const int32_t kept = *d.count;
    *d.count = d.value;
    // The status is kept and checked only after the count is put back, since a failing ASSERT
    // leaves the test at once and the object would be destroyed with a wrong count.
    const Status saved = host::store_save_object("bad", object);
    *d.count = kept;
    ASSERT_EQ(saved, ST_OK);
    // Each round expects the same message under the same name, so one left from the round before
    // would hide a missing one.
    host::host_records_clear();
    void* loaded = nullptr;
    EXPECT_LT(host::store_load_object("bad", &loaded), 0);
    // A failed load must leave no object behind, which is why nothing is added to objects_ here.
    EXPECT_EQ(loaded, nullptr);
    EXPECT_TRUE(has_message("990/53 bad")) << ::testing::PrintToString(messages());
  }
}

}  // namespace
}  // namespace qor::testing
