// Style templates across processes: `qor compile --store` in one run, `qor
// source` in another, and the regenerated source compiled again stores the
// same bytes, for a style holding every statement and value kind and for
// trees holding style blocks.
#include <fstream>
#include <sstream>

#include "tests/host/store_fixture.h"

namespace qor::testing_store {
namespace {

// Drives the qor command through run_qor and judges it by exit status, printed output and the item
// files left in store directories under dir_. The round trip goes from store a to printed source,
// from there through a second compile into store b, and back to printed source, comparing both the
// item files and the two texts. The import test takes the failing path and checks that no item
// file appears.
class StyleSourceCommandTest : public StoreTest {
 protected:
  // A failed run is only an expectation here, so its output still goes back to the caller and
  // shows up in the comparisons there.
  std::string source(const std::string& name, const char* from) const {
    const DriverRun run = run_qor("source " + name + " --store " + store(from));
    EXPECT_EQ(run.status, 0) << run.out;
    return run.out;
  }
};

TEST_F(StyleSourceCommandTest, StylesAndStyleBlocksRoundTripThroughSource) {
  const std::string data = std::string(QOR_TEST_DATA) + "/style/";
  DriverRun run = run_qor("compile " + data + "every_kind.tpl " + data +
                          "every_scheme.tpl --generic --store " + store("a"));
  ASSERT_EQ(run.status, 0) << run.out;
  for (const char* name : {"Every", "Schemes", "Blocks", "Braces"}) {
    SCOPED_TRACE(name);
    const std::string text = source(name, "a");
    const std::filesystem::path again = dir_ / (std::string(name) + ".tpl");
    // Binary mode keeps the printed bytes as they are. The unnamed stream closes at the end of the
    // statement, so the file is complete before the next process reads it.
    std::ofstream(again, std::ios::binary) << text;
    run = run_qor("compile " + again.string() + " --generic --store " + store("b"));
    ASSERT_EQ(run.status, 0) << run.out << text;
    // Item files carry the lower-case name: "Every" is looked for as every.qit. The cast to
    // unsigned char is needed because tolower is undefined for negative char values.
    std::string item = name;
    for (char& c : item) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    item += ".qit";
    // Comparing inside EXPECT_TRUE keeps raw item bytes out of the failure text, which shows the
    // source and both record listings instead. The streamed commands run only when the check
    // fails.
    EXPECT_TRUE(file(dir_ / "a" / item) == file(dir_ / "b" / item))
        << text << run_qor(std::string("records ") + name + " --store " + store("a")).out
        << run_qor(std::string("records ") + name + " --store " + store("b")).out;
    EXPECT_EQ(source(name, "b"), text);
  }
  const std::string every = source("Every", "a");
  // The round trip alone would not notice a statement lost in the first compile, since both stores
  // would lack it alike. These fragments, with their indentation and line order, pin what must be
  // there.
  for (const char* line : {
           "   notes \"Every statement and value kind of a style definition\";\n"
           "   parent = Styles.Default;\n   private;\n   light_on_dark = OFF;\n",
           "   style Body from Document\n      \"the body\" /\n      backgroundcolor = light "
           "gray\n",
           "      font = (\"Arial\",10pt,bold italic wide)\n      marginleft = *\n",
           "      'my-attr' = \"my value\"\n      'other' =| \"x\"\n      font = heading_font\n",
           "      color = SYMGET('fg')\n",
           "      activelinkcolor = expression('_myvar_')\n",
           "      outlinecolor = myfunc('an ''arg''')\n      contrastcolor = myfunc(color)\n",
           "   class Table /\n      pretext = \"it's\"\n      posttext = %nrstr(\"a & b %%x\")\n",
           "   class Cell from Data /\n",
           "      bodyscrollbar = auto\n",
           "   context 'td.x' /\n      color = red;\n   context 'th.y' from Header;\n",
           "   scheme 'Light' /;\n   style Plain;\n",
           "      font = (\"Courier\",8pt,light slant)\n",
       }) {
    EXPECT_NE(every.find(line), std::string::npos) << line << "\n" << every;
  }
}

// A stylesheet that cannot be imported fails the definition: nothing of it
// is stored.
TEST_F(StyleSourceCommandTest, FailedImportStoresNothing) {
  const std::filesystem::path definition = dir_ / "import.tpl";
  std::ofstream(definition) << "DEFINE STYLE Imported;\n  IMPORT 'missing.css' print;\n"
                               "  STYLE a / COLOR = red;\nEND;\n";
  const DriverRun run = run_qor("compile " + definition.string() + " --store " + store("c"));
  EXPECT_NE(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("990-441"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("missing.css"), std::string::npos) << run.out;
  // The check looks for the lower-case name of Imported. It also holds when directory c was never
  // made, because exists is false for a missing path.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "c" / "imported.qit"));
}

}  // namespace
}  // namespace qor::testing_store
