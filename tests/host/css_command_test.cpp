// qor css end to end: the project's own site stylesheet (imports with and
// without media, media blocks with and without conditions, pages, font faces
// and refused declarations) stored by qor css, written back by qor source
// and compiled again, and imported by an IMPORT statement, stores the same
// records each way.
#include <fstream>
#include <sstream>

#include "tests/host/store_fixture.h"

namespace qor::testing_store {
namespace {

class CssCommandTest : public StoreTest {
 protected:
  std::string records(const char* name, const char* from) const {
    const DriverRun run = run_qor(std::string("records ") + name + " --store " + store(from));
    EXPECT_EQ(run.status, 0) << run.out;
    return run.out;
  }
  static std::string sheet() { return std::string(QOR_TEST_DATA) + "/css/site.css"; }

  // The item written back by qor source from store `from`, compiled into
  // store `to`: its records there.
  std::string written_back_and_compiled(const char* name, const char* from, const char* to) {
    DriverRun run = run_qor(std::string("source ") + name + " --store " + store(from));
    EXPECT_EQ(run.status, 0) << run.out;
    const std::filesystem::path source = dir_ / (std::string(name) + ".tpl");
    std::ofstream(source, std::ios::binary) << run.out;
    run = run_qor("compile " + source.string() + " --generic --store " + store(to));
    EXPECT_EQ(run.status, 0) << run.out;
    return records(name, to);
  }

  // The sheet imported by an IMPORT statement into store `to`: the records.
  std::string imported(const char* name, const std::string& path, const char* to) {
    const std::filesystem::path definition = dir_ / "import.tpl";
    std::ofstream(definition) << "DEFINE style " << name << ";\n  IMPORT '" << path << "';\nEND;\n";
    const DriverRun run =
        run_qor("compile " + definition.string() + " --generic --store " + store(to));
    EXPECT_EQ(run.status, 0) << run.out;
    return records(name, to);
  }
};

TEST_F(CssCommandTest, SiteSheetStoresTheSameRecordsEveryWay) {
  DriverRun run = run_qor("css " + sheet() + " --generic --diagnostics --store " + store("css"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("stored site"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("CSS property ignored: (colr: red) on line 265"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Invalid margin-top value (5e) on line 265"), std::string::npos);
  // The screen sheet imports the site sheet again: not read twice.
  EXPECT_NE(run.out.find("990-444"), std::string::npos) << run.out;
  const std::string stored = records("site", "css");
  EXPECT_NE(stored.find("!a#item-id"), std::string::npos);
  EXPECT_NE(stored.find("/*mq-"), std::string::npos);
  // Written back and compiled again.
  EXPECT_EQ(written_back_and_compiled("site", "css", "again"), stored);
  // An IMPORT statement stores what qor css stores.
  EXPECT_EQ(imported("site", sheet(), "import"), stored);
}

// The report styles use the properties of every kind the reader knows:
// written back, each element has exactly the settings its declarations give
// it (a later declaration replacing an earlier one), and the written-back
// source and an IMPORT statement store what qor css stores.
TEST_F(CssCommandTest, ReportStylesWriteBackExactlyTheirSettings) {
  const std::string data = std::string(QOR_TEST_DATA) + "/css/";
  DriverRun run =
      run_qor("css " + data + "styles.css --generic --diagnostics --store " + store("css"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find(" on line "), std::string::npos) << run.out;
  const std::string stored = records("styles", "css");
  run = run_qor("source styles --store " + store("css"));
  ASSERT_EQ(run.status, 0) << run.out;
  std::string written = run.out;
  // Image names are resolved against the sheet's folder.
  for (size_t at = written.find(data); at != std::string::npos; at = written.find(data)) {
    written.erase(at, data.size());
  }
  std::ifstream golden(data + "styles.source", std::ios::binary);
  std::ostringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(written, expected.str());
  EXPECT_EQ(written_back_and_compiled("styles", "css", "again"), stored);
  EXPECT_EQ(imported("styles", data + "styles.css", "import"), stored);
}

// Quotes and escapes in families, content, markers and free texts, empty
// texts, value forms and decimals come back through qor source unchanged.
TEST_F(CssCommandTest, AwkwardValuesWriteBackToTheSameRecords) {
  const std::string sheet = std::string(QOR_TEST_DATA) + "/css/awkward.css";
  const DriverRun run =
      run_qor("css " + sheet + " --generic --diagnostics --store " + store("css"));
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string stored = records("awkward", "css");
  // As the record printer writes them: backslashes and quotes escaped.
  for (const char* text :
       {"\"a\\\\\\\"b\"", "\"'It''s', \\\"Q \\\\\\\"x\\\\\\\"\\\", serif\"", "\"x\\\\y\""}) {
    EXPECT_NE(stored.find(text), std::string::npos) << text << "\n" << stored;
  }
  EXPECT_EQ(written_back_and_compiled("awkward", "css", "again"), stored);
}

TEST_F(CssCommandTest, MediaFilerefsAndRefusals) {
  // The print sheet is read for print only.
  DriverRun run =
      run_qor("css " + sheet() + " --name printed --media Print --store " + store("p") + " --dump");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("!.noprint"), std::string::npos) << run.out;
  run = run_qor("css " + sheet() + " --store " + store("s") + " --dump");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find("!.noprint"), std::string::npos);
  // By file reference.
  run = run_qor("css SITEREF --fileref --assign SITEREF=" + sheet() + " --name byref --store " +
                store("f"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("stored byref"), std::string::npos);
  // A URL is refused with a message naming it; nothing is stored.
  run = run_qor("css http://example.invalid/site.css --store " + store("u"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("990-440"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("http://example.invalid/site.css"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "u" / "site.qit"));
  // A missing file: the host's message, exit non-zero.
  run = run_qor("css " + (dir_ / "missing.css").string() + " --store " + store("m"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("990-441"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace qor::testing_store
