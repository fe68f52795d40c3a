// Graph template trees across processes: `qor graph-template build` runs a
// script of method calls and stores the tree; `qor graph-template load` in a
// new run dumps it and saves it byte for byte into a second store. A script
// error names its line and stops the script before anything more is stored.
#include <fstream>
#include <sstream>

#include "tests/host/store_fixture.h"

namespace qor::testing_store {
namespace {

// Runs the qor program in separate processes and judges it by its exit status, its printed text
// and the bytes it stores. Stores are folders under dir_: "a" takes the first result and "b" what
// a later process makes of it, so equal files show that nothing was lost on the way. script()
// writes a text into dir_ and answers the path for the command line. The refusal tests feed one
// bad statement at a time and look for its message.
class GraphTemplateCommandTest : public StoreTest {
 protected:
  std::string script(const char* name, const std::string& text) const {
    const std::filesystem::path p = dir_ / name;
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // another process opens it.
    std::ofstream(p) << text;
    return p.string();
  }
};

TEST_F(GraphTemplateCommandTest, ATreeOfEveryKindLoadsAndSavesTheSameBytes) {
  const std::string tree = std::string(QOR_TEST_DATA) + "/graph/tree.gts";
  DriverRun run = run_qor("graph-template build " + tree + " --store " + store("a") + " --generic");
  ASSERT_EQ(run.status, 0) << run.out;
  run = run_qor("graph-template load tree --store " + store("a") + " --dump --save " + store("b") +
                " --generic");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(file(dir_ / "a" / "tree.qit"), file(dir_ / "b" / "tree.qit"));
  // A sample of the dump. The indentation is part of what is checked: two spaces for each level of
  // the tree, so a plot stands at two and its data role at four.
  for (const char* line :
       {"TEMPLATE.GRAPH tree\n", "  TEMPLATE.PLOT Plot1\n", "  TEMPLATE.TILE Tile1\n",
        "    4898 3 3\n", "  TEMPLATE.KPI Kpi1\n", "    TEMPLATE.CHARTDATAROLE Category\n",
        "      - \"North\"\n", "    TEMPLATE.REFLINE REFLINE1\n", "      2138 5 12.5\n",
        "    TEMPLATE.LEGENDENTRY North\n", "  TEMPLATE.PATTERN pattern1.\n",
        "  TEMPLATE.SYMBOL symbol3.\n", "    287 66 \"North\"\n", "  1458 3 3\n", "  -1449 3 13\n",
        "  -3643 3 1\n", "  3377 3 2\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  }
  // A third run loads the second store's copy the same way.
  const DriverRun again = run_qor("graph-template load tree --store " + store("b") + " --dump");
  ASSERT_EQ(again.status, 0) << again.out;
  // This run reads the other store and saves nothing, yet has to print the same text, so the dump
  // may not mention the store or the save.
  EXPECT_EQ(again.out, run.out);
}

TEST_F(GraphTemplateCommandTest, AScriptErrorNamesItsLineAndStoresNothingMore) {
  const std::string path = script("bad.gts",
                                  "new R graph first\n"
                                  "store R\n"
                                  "# a comment\n"
                                  "call R 1428 144=o: 138=s:Bad 103=i:0\n"
                                  "new S graph second\n"
                                  "store S\n");
  const DriverRun run = run_qor("graph-template build " + path + " --store " + store("a"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("bad.gts:4: "), std::string::npos) << run.out;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "a" / "first.qit"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a" / "second.qit"));
}

TEST_F(GraphTemplateCommandTest, ScriptStatementsRefuseWhatTheyCannotRead) {
  // Each statement is refused for one reason. "!call" wants its call to fail, so a call that
  // succeeds is the error. In r152:150/i32/1 a four-byte value at 150 would end at 154, past the
  // 152 bytes of its record.
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"!call R 513", "expected a failure"},
      {"call X 513", "unknown handle 'X'"},
      {"set R 4898=q:1", "unknown argument type 'q'"},
      {"set R 4898", "KEY=T:VALUE"},
      {"set R 4898=i:x", "not an integer"},
      {"call R 3375 1741=i:1 1742=r152:150/i32/1", "lies outside its record"},
      {"frobnicate R", "unknown statement"},
      {"new T graph \"unclosed", "unclosed double quote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string path = script("case.gts", std::string("new R graph g\n") + c.line + "\n");
    const DriverRun run = run_qor("graph-template build " + path + " --store " + store("a"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("case.gts:2: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

// The example of the main job: stored, printed as source by another
// process, and that source compiled again stores the same bytes.
TEST_F(GraphTemplateCommandTest, TheExampleGraphRoundTripsThroughSource) {
  const std::string example = std::string(QOR_TEST_DATA) + "/../../examples/graph_sales.tpl";
  DriverRun run = run_qor("compile " + example + " --generic --store " + store("a"));
  ASSERT_EQ(run.status, 0) << run.out;
  const DriverRun source = run_qor("source sales --store " + store("a"));
  ASSERT_EQ(source.status, 0) << source.out;
  for (const char* line :
       {"define graph sales;\n", "      barwidth = 5 Pixels;\n", "   annotation editing = ON;\n",
        "   background = ( file = \"sky.png\" );\n", "         statistic = Cumulative Frequency;\n",
        "         symbol ????;\n", "      minortickappearance = Crossed;\n",
        "   rotationy = .;\n"}) {
    EXPECT_NE(source.out.find(line), std::string::npos) << line << source.out;
  }
  EXPECT_EQ(source.out.find("graph_view"), std::string::npos) << source.out;
  // All that the source command printed goes to the compiler, so a stray line in its output would
  // fail here.
  const std::string again = script("again.tpl", source.out);
  run = run_qor("compile " + again + " --generic --store " + store("b"));
  ASSERT_EQ(run.status, 0) << run.out;
  // Stored bytes are compared rather than source texts, so the layout of the example does not
  // matter.
  EXPECT_EQ(file(dir_ / "a" / "sales.qit"), file(dir_ / "b" / "sales.qit"));
}

// What each grammar refuses: a syntax error (992/1), and the definition fails
// (992/10); what a grammar takes compiles.
TEST_F(GraphTemplateCommandTest, EachGrammarTakesItsOwnStatementsOnly) {
  // Most cases come in pairs that differ in one point: BarWidth needs its unit, and ChartData
  // belongs to the pie chart but not to the bar chart. The axis keyword is spelt Minumum, so
  // Minimum is refused; MinorTIckAppearance shows that letter case is ignored.
  const struct {
    const char* text;
    bool compiles;
  } cases[] = {
      {"define barchart b; BarWidth = 5; end;", false},
      {"define barchart b; BarWidth = 5 Pixels; end;", true},
      {"define barchart b; ChartData = d; end;", false},
      {"define piechart p; ChartData = d ID = 3 Position = 2; end;", true},
      {"define pattern p; BarShape = Block; end;", false},
      {"define symbol s; just = c; end;", true},
      {"define graph g; translate a into b; end;", false},
      {"define graph g; define piechart p; end; end;", false},
      {"define axis a; Minimum = 0; end;", false},
      {"define axis a; Minumum = 0 MinorTIckAppearance = Inside; end;", true},
      {"define chartdatarole r; Statistic = Cumulative Percentage; end;", true},
      {"define graph g; Background = (BackColor = 1 ForeColor = 2); end;", false},
      {"define legendvalue v; Symbol ???? Position = South; end;", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = script("case.tpl", std::string(c.text) + "\n");
    const DriverRun run = run_qor("compile " + path);
    EXPECT_EQ(run.status == 0, c.compiles) << run.out;
    if (!c.compiles) {
      EXPECT_NE(run.out.find("ERROR 992-10"), std::string::npos) << run.out;
      // The colon matters: without it the search would also match the 992-10 line.
      EXPECT_NE(run.out.find("ERROR 992-1:"), std::string::npos) << run.out;
    }
  }
}

}  // namespace
}  // namespace qor::testing_store
