// Stored templates across processes: `qor compile --store` in one run, `qor
// source` in another, and the regenerated source compiled again stores the
// same bytes. Bad input never replaces a good item.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/host/store_fixture.h"

namespace qor::testing_store {
namespace {

class SourceCommandTest : public StoreTest {
 protected:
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

// What a definition says comes back through store, `qor source` in a new
// process and a second compile, byte for byte: NOTES with quotes and
// ampersands, declarations of every kind in their order, an unnamed nested
// definition, every keyword operand of an event in either spelling, events
// with START: and FINISH: parts.
TEST_F(SourceCommandTest, RoundTripCasesStoreTheSameRecords) {
  struct Case {
    const char* title;
    const char* text;
    const char* item;   // the stored item's name
    const char* shown;  // a text the written source holds
  };
  const Case cases[] = {
      {"notes with quotes and ampersands",
       "DEFINE tree notes_tree; NOTES 'He said \"R&D\" isn''t 50% done & (more)'; REPEAT = 2;"
       " END;\n",
       "notes_tree", "notes %nrstr(\"He said \"\"R&D\"\" isn't 50%% done & %(more%)\");"},
      {"notes of a tagset and of its event",
       "DEFINE TAGSET t.notes; NOTES 'Tagset & \"notes\"'; INDENT = 2;\n"
       "  DEFINE EVENT e; NOTES 'Event''s notes'; put 'x'; END;\nEND;\n",
       "t.notes", "notes \"Event's notes\";"},
      {"declarations of each kind, labelled and unlabelled",
       "DEFINE tree decls;\n"
       "  DYNAMIC a b = 2 'The b' c d = 'text' 'The d' e = 1.5;\n"
       "  MVAR m1 = 'x' 'First' m2 m3 'Third' m4 = 'y';\n"
       "  NMVAR n1 n2 = 2.5 'N two' n3 = 7 n4;\n"
       "  CONTENTS = b; CONTENTS_LABEL = m2;\nEND;\n",
       "decls", "mvar m1 = \"x\" 'First'"},
      {"declarations in a tagset",
       "DEFINE TAGSET t.decls; DYNAMIC x y z; MVAR p 'P' q; NMVAR r s;\n"
       "  DEFINE EVENT e; put $x @y p; END;\nEND;\n",
       "t.decls", "dynamic x y z;"},
      {"an unnamed nested definition",
       "DEFINE TAGSET t.anon;\n"
       "  DEFINE EVENT '^^tmpl^^1'n; put 'a' NL; END;\n"
       "  DEFINE EVENT named; put 'b'; END;\nEND;\n",
       "t.anon", "define event '^^tmpl^^1'n;"},
      {"a nested definition named by a name literal, its kind word left out",
       "DEFINE table t.literal;\n  DEFINE column 'my col'n; HEADER = 'h'; END;\nEND;\n",
       "t.literal", "define 'my col'n;"},
      {"every keyword operand, NL in either spelling",
       "DEFINE TAGSET t.words;\n"
       "  DEFINE EVENT e;\n"
       "    put 'x' nl 'y' NL cr LF;\n"
       "    putq name NAME value /if exists(TEXT) and not (ROWSPAN gt 1 or COLSPAN ge 2);\n"
       "    putl 'q' nl /where exist(VALUE);\n"
       "    put 'w' /if cmp(TYPE, 'num') or any($a, $b) or contains(TEXT, 'x');\n"
       "    put 'w' /when $a like 'x%' or $a in ('a', 'b') or $a between 1 and 5;\n"
       "    put 'w' /if $a ne 1 and $a eq 2 and $a le 3 and $a lt 4 and $a ge 0;\n"
       "    put 'w' /if $a min $b > 2 or $a max || $b > 2 or MAX = 'm';\n"
       "    unset all; unset _ALL_;\n"
       "    putvars event 'n' nl; putvars mem 'n' NL; putvars style 'n' Nl;\n"
       "    putvars dynamic 'n' NL; putvars stream 'n' nl; putvars $list 'i' NL;\n"
       "    dovars event each; dovars mem each;\n"
       "    put color background nl;\n"
       "  END;\nEND;\n",
       "t.words", "put \"x\" NL \"y\" NL NL NL;"},
      {"three events with START: and FINISH: parts",
       "DEFINE TAGSET t.parts;\n"
       "  DEFINE EVENT one; start: put 'a' nl; ndent; finish: xdent; put 'b' NL; END;\n"
       "  DEFINE EVENT two; put 'before'; start: put 'c'; finish: put 'd';"
       " do /if $n; put 'e'; else; put 'f'; done; END;\n"
       "  DEFINE EVENT three; finish: put 'g'; start: put 'h'; finish: put 'i'; END;\nEND;\n",
       "t.parts", "finish:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::filesystem::remove_all(dir_ / "a");
    std::filesystem::remove_all(dir_ / "b");
    write(dir_ / "first.tpl", c.text);
    DriverRun run =
        run_qor("compile " + (dir_ / "first.tpl").string() + " --generic --store " + store("a"));
    ASSERT_EQ(run.status, 0) << run.out;
    const DriverRun source = run_qor(std::string("source ") + c.item + " --store " + store("a"));
    ASSERT_EQ(source.status, 0) << source.out;
    EXPECT_NE(source.out.find(c.shown), std::string::npos) << source.out;
    write(dir_ / "again.tpl", source.out);
    run = run_qor("compile " + (dir_ / "again.tpl").string() + " --generic --store " + store("b"));
    ASSERT_EQ(run.status, 0) << run.out << source.out;
    const DriverRun first = run_qor(std::string("records ") + c.item + " --store " + store("a"));
    const DriverRun second = run_qor(std::string("records ") + c.item + " --store " + store("b"));
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out, second.out) << source.out;
    EXPECT_EQ(run_qor(std::string("source ") + c.item + " --store " + store("b")).out, source.out);
  }
}

// The written source of a tagset with several events, laid out as a person
// writes it: each nested definition one level in from its parent, its
// statements one level in from it.
TEST_F(SourceCommandTest, SourceLayoutOfATagsetMatchesTheGoldenFile) {
  const std::string data = std::string(QOR_TEST_DATA) + "/store/";
  DriverRun run = run_qor("compile " + data + "layout.tpl --generic --store " + store("a"));
  ASSERT_EQ(run.status, 0) << run.out;
  const DriverRun source = run_qor("source tagsets.layout --store " + store("a"));
  ASSERT_EQ(source.status, 0) << source.out;
  EXPECT_EQ(source.out, file(data + "layout.golden"));
  run = run_qor("compile " + data + "layout.golden --generic --store " + store("b"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(file(dir_ / "a/tagsets/layout.qit") == file(dir_ / "b/tagsets/layout.qit"));
}

// A stored item is created as any file is (the process's umask decides);
// replacing it keeps the permissions the old item had.
TEST_F(SourceCommandTest, StoreFilesFollowTheUmaskAndKeepTheirPermissions) {
  write(dir_ / "t.tpl", "DEFINE tree t; REPEAT = 2; END;\n");
  const std::string compile = "compile " + (dir_ / "t.tpl").string() + " --store " + store("s");
  auto mode = [&] {
    struct stat st {};
    EXPECT_EQ(stat((dir_ / "s" / "t.qit").c_str(), &st), 0);
    return st.st_mode & 07777;
  };
  const mode_t saved = umask(022);
  ASSERT_EQ(run_qor(compile).status, 0);
  EXPECT_EQ(mode(), 0644u);
  std::filesystem::remove(dir_ / "s" / "t.qit");
  umask(027);
  ASSERT_EQ(run_qor(compile).status, 0);
  EXPECT_EQ(mode(), 0640u);
  ASSERT_EQ(chmod((dir_ / "s" / "t.qit").c_str(), 0604), 0);
  umask(077);
  ASSERT_EQ(run_qor(compile).status, 0);
  EXPECT_EQ(mode(), 0604u) << "the replaced item's permissions";
  umask(saved);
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

// A definition that fails is passed over whole: its nested definitions are
// neither compiled nor stored as definitions of their own, and the
// definitions after it compile.
TEST_F(SourceCommandTest, AFailedDefinitionStoresNoneOfItsNestedDefinitions) {
  struct Case {
    const char* title;
    const char* text;
  };
  const Case cases[] = {
      {"a bad list entry before nested columns",
       "DEFINE table bad; ROW 'q';\n  DEFINE COLUMN a; HEADER = 'A'; END;\n"
       "  DEFINE COLUMN b; WIDTH = 3; END;\nEND;\n"},
      {"a failure inside a nested definition",
       "DEFINE table bad; COLUMN a b;\n  DEFINE COLUMN a; COMPUTE AS ; END;\n"
       "  DEFINE COLUMN b; WIDTH = 3; END;\n  DEFINE HEADER h; TEXT 'x'; END;\nEND;\n"},
      {"a tagset whose first event fails",
       "DEFINE TAGSET bad;\n  DEFINE EVENT e1; = 'a'; END;\n"
       "  DEFINE EVENT e2; put 'b'; END;\nEND;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::filesystem::remove_all(dir_ / "s");
    write(dir_ / "bad.tpl", std::string(c.text) + "DEFINE tree after; REPEAT = 2; END;\n");
    const DriverRun run =
        run_qor("compile " + (dir_ / "bad.tpl").string() + " --store " + store("s"));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("1 definitions compiled, 1 failed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("stored after"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("expected DEFINE"), std::string::npos) << run.out;
    for (const char* item : {"bad.qit", "a.qit", "b.qit", "h.qit", "e2.qit"}) {
      EXPECT_FALSE(std::filesystem::exists(dir_ / "s" / item)) << item;
    }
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

// The statistical graph of the main job: stored in one run, its source
// printed by another, that source compiled in a third stores the same bytes
// and writes the same text; the tree it built loads in a fourth with its
// charts' view attributes.
TEST_F(SourceCommandTest, StatisticalGraphExampleRoundTripsByteForByte) {
  const std::string example = std::string(QOR_TEST_DATA) + "/../../examples/statgraph.tpl";
  DriverRun run = run_qor("compile " + example + " --generic --store " + store("a"));
  ASSERT_EQ(run.status, 0) << run.out;
  const DriverRun source = run_qor("source growth --store " + store("a"));
  ASSERT_EQ(source.status, 0) << source.out;
  EXPECT_EQ(source.out.rfind("define statgraph growth;\n   LINEPLOT X=age Y=height / ", 0), 0u)
      << source.out;
  EXPECT_NE(source.out.find("   Overlay SCATTERPLOT Y=weight CLASS=sex / LABELS=name "),
            std::string::npos);
  const std::filesystem::path again = dir_ / "growth.tpl";
  write(again, source.out);
  run = run_qor("compile " + again.string() + " --generic --store " + store("b"));
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string first = file(dir_ / "a" / "growth.qit");
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == file(dir_ / "b" / "growth.qit")) << "the stores differ";
  EXPECT_EQ(run_qor("source growth --store " + store("b")).out, source.out);
  const DriverRun dump = run_qor("graph-template load growth --store " + store("b") + " --dump");
  ASSERT_EQ(dump.status, 0) << dump.out;
  for (const char* line : {"TEMPLATE.STATGRAPH growth", "  TEMPLATE.PLOT Chart0",
                           "    2094 66 \"SM50\"", "    2094 66 \"STEPC\"",
                           "  TEMPLATE.LEGEND Legend", "    1729 3 2", "  path \"Growth.Fit\""}) {
    EXPECT_NE(dump.out.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace qor::testing_store
