// Stored templates across processes: `qor compile --store` in one run, `qor
// source` in another, and the regenerated source compiled again stores the
// same bytes. Bad input never replaces a good item.
#include <fstream>
#include <sstream>

#include "tests/host/store_fixture.h"

namespace qor::testing_store {
namespace {

class SourceCommandTest : public StoreTest {
 protected:
  std::string store(const char* name) const { return (dir_ / name).string(); }
  static std::string file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const std::filesystem::path& p, const std::string& text) const {
    std::ofstream(p, std::ios::binary) << text;
  }
};

TEST_F(SourceCommandTest, RoundTripThroughSourceStoresTheSameBytes) {
  const std::string data = std::string(QOR_TEST_DATA) + "/store/roundtrip.tpl";
  DriverRun run = run_qor("compile " + data + " --generic --store " + store("a"));
  ASSERT_EQ(run.status, 0) << run.out;
  for (const char* name : {"every_form", "more_values", "undefined", "empty"}) {
    SCOPED_TRACE(name);
    const DriverRun source = run_qor(std::string("source ") + name + " --store " + store("a"));
    ASSERT_EQ(source.status, 0) << source.out;
    EXPECT_EQ(source.out.rfind(std::string("define tree ") + name + ";\n", 0), 0u) << source.out;
    const std::filesystem::path again = dir_ / (std::string(name) + ".tpl");
    write(again, source.out);
    run = run_qor("compile " + again.string() + " --generic --store " + store("b"));
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string item = std::string(name) + ".qit";
    EXPECT_EQ(file(dir_ / "a" / item), file(dir_ / "b" / item));
    EXPECT_EQ(run_qor(std::string("source ") + name + " --store " + store("b")).out, source.out);
  }
}

// Tagsets with their event definitions: the example of the main job and a
// large tagset with every statement type, plain and compiled conditions and
// 300 events. The source of the stored tagset, printed by another process,
// compiles into the same bytes.
TEST_F(SourceCommandTest, TagsetsRoundTripThroughSource) {
  struct Case {
    std::string file;
    const char* name;
    const char* item;
  };
  const Case cases[] = {
      {std::string(QOR_TEST_DATA) + "/../../examples/html_table.tpl", "tagsets.html_table",
       "tagsets/html_table.qit"},
      {std::string(QOR_TEST_DATA) + "/tagset/large.tpl", "tagsets.large", "tagsets/large.qit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRun run = run_qor("compile " + c.file + " --generic --store " + store("a"));
    ASSERT_EQ(run.status, 0) << run.out;
    const DriverRun source = run_qor(std::string("source ") + c.name + " --store " + store("a"));
    ASSERT_EQ(source.status, 0) << source.out;
    EXPECT_EQ(source.out.rfind(std::string("define tagset ") + c.name + ";\n", 0), 0u);
    EXPECT_NE(source.out.find("define event "), std::string::npos);
    const std::filesystem::path again = dir_ / "again.tpl";
    write(again, source.out);
    run = run_qor("compile " + again.string() + " --generic --store " + store("b"));
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string first = file(dir_ / "a" / c.item);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == file(dir_ / "b" / c.item)) << "the stores differ";
    EXPECT_EQ(run_qor(std::string("source ") + c.name + " --store " + store("b")).out, source.out);
  }
}

// The table family: a report table with every list and header form, a
// crosstabulation with its headings and cell values, a title, a column, a
// cell value and a crosstab title, each compiled and stored, written back
// by another process and compiled again into the same bytes.
TEST_F(SourceCommandTest, TableTemplatesRoundTripThroughSource) {
  const std::string data = std::string(QOR_TEST_DATA) + "/tables/report.tpl";
  DriverRun run = run_qor("compile " + data + " --generic --store " + store("a"));
  ASSERT_EQ(run.status, 0) << run.out;
  std::string sources;
  for (const char* name : {"sales", "freq", "title", "amount", "pct", "xtitle"}) {
    const DriverRun source =
        run_qor(std::string("source reports.") + name + " --store " + store("a"));
    ASSERT_EQ(source.status, 0) << source.out;
    sources += source.out;
  }
  write(dir_ / "again.tpl", sources);
  run = run_qor("compile " + (dir_ / "again.tpl").string() + " --generic --store " + store("b"));
  ASSERT_EQ(run.status, 0) << run.out;
  for (const char* name : {"sales", "freq", "title", "amount", "pct", "xtitle"}) {
    SCOPED_TRACE(name);
    const std::string item = std::string("reports/") + name + ".qit";
    const std::string first = file(dir_ / "a" / item);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == file(dir_ / "b" / item)) << "the stores differ";
    const std::string records = std::string("records reports.") + name + " --store ";
    EXPECT_EQ(run_qor(records + store("a")).out, run_qor(records + store("b")).out);
  }
}

TEST_F(SourceCommandTest, BadInputLeavesTheGoodItem) {
  write(dir_ / "good.tpl", "DEFINE tree t; REPEAT = 2; END;\n");
  ASSERT_EQ(run_qor("compile " + (dir_ / "good.tpl").string() + " --store " + store("s")).status,
            0);
  const std::string before = file(dir_ / "s" / "t.qit");
  ASSERT_FALSE(before.empty());
  // A definition that does not compile is not stored.
  write(dir_ / "bad.tpl", "DEFINE tree t; REPEAT = ; END;\n");
  DriverRun run = run_qor("compile " + (dir_ / "bad.tpl").string() + " --store " + store("s"));
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(file(dir_ / "s" / "t.qit"), before);
  // A store that cannot be written: the message names the item.
  write(dir_ / "plain_file", "");
  run = run_qor("compile " + (dir_ / "good.tpl").string() + " --store " +
                (dir_ / "plain_file").string());
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("Item t was not saved"), std::string::npos) << run.out;
  // A damaged item: the load fails with a message naming it.
  std::string damaged = before;
  damaged.resize(damaged.size() - 7);
  write(dir_ / "s" / "t.qit", damaged);
  run = run_qor("source t --store " + store("s"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find(" t "), std::string::npos) << run.out;
}

}  // namespace
}  // namespace qor::testing_store
