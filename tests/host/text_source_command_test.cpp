// Text blocks and packages across processes: `qor compile --store` in one
// run, `qor source` in another, and the regenerated source compiled again
// stores the same bytes; `--dump` shows their elements and paths.
#include <fstream>
#include <sstream>

#include "tests/host/store_fixture.h"

namespace qor::testing_store {
namespace {

// Runs qor as separate processes and looks at what they print and store. One test sends named
// items from store a through printed source into store b and compares files and text, while the
// other reads the dump of a compile run without a store.
class TextSourceCommandTest : public StoreTest {};

TEST_F(TextSourceCommandTest, TextBlocksAndPackagesRoundTripThroughSource) {
  const std::string data = std::string(QOR_TEST_DATA) + "/text/roundtrip.tpl";
  DriverRun run = run_qor("compile " + data + " --generic --store " + store("a"));
  ASSERT_EQ(run.status, 0) << run.out;
  for (const char* name : {"letter", "empty", "everything", "archive_only", "properties_only"}) {
    SCOPED_TRACE(name);
    const DriverRun source = run_qor(std::string("source ") + name + " --store " + store("a"));
    ASSERT_EQ(source.status, 0) << source.out;
    const std::filesystem::path again = dir_ / (std::string(name) + ".tpl");
    // The stream is a temporary that closes at the semicolon, so the next process finds the whole
    // text on disk, with its newlines unchanged.
    std::ofstream(again, std::ios::binary) << source.out;
    run = run_qor("compile " + again.string() + " --generic --store " + store("b"));
    // A fatal failure ends the whole test, so the names after this one are not tried.
    ASSERT_EQ(run.status, 0) << run.out << source.out;
    const std::string item = std::string(name) + ".qit";
    // The record listings are made only on failure, when they help to find the differing bytes.
    EXPECT_TRUE(file(dir_ / "a" / item) == file(dir_ / "b" / item))
        << source.out << run_qor(std::string("records ") + name + " --store " + store("a")).out
        << run_qor(std::string("records ") + name + " --store " + store("b")).out;
    // Equal text from both stores shows that the printed source is stable: printing, compiling and
    // printing again changes nothing.
    EXPECT_EQ(run_qor(std::string("source ") + name + " --store " + store("b")).out, source.out);
  }
  // Fixed text is checked as well, because two stores can agree with each other and still both
  // hold the wrong paragraph or heading.
  const DriverRun letter = run_qor("source letter --store " + store("a"));
  EXPECT_NE(letter.out.find("   p;\n   h 'Details' / level = 3 style = sub;\n"), std::string::npos)
      << letter.out;
}

TEST_F(TextSourceCommandTest, DumpShowsElementsAndPaths) {
  const std::string data = std::string(QOR_TEST_DATA) + "/text/roundtrip.tpl";
  const DriverRun run = run_qor("compile " + data + " --generic --dump");
  ASSERT_EQ(run.status, 0) << run.out;
  // The fragments are searched for one by one, so their order in the dump is not tested, but the
  // words within a path line must follow in exactly this order.
  for (const char* line :
       {"define TEMPLATE.HEADING ^^tmpl^^1 (anonymous)", "attribute LEVEL = 3 (integer)",
        "text ('Dear ' || who)", "attribute STYLE = \"closing\" (text)", "define TEMPLATE.ITEM",
        "publish webdav", "property host = \"example.test\"",
        "path \"site/root\" files body contents pages frame stylesheet code data filename "
        "\"index.html\" mimetypes \"text/html\" mimetype \"text/plain\"",
        "path \"scripts\" files code body data filename \"a.js\"", "switch CLEAR = on"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
}

}  // namespace
}  // namespace qor::testing_store
