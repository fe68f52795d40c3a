// The table family through the real host and qortmpc: titles, tables,
// columns, cell values, crosstab headings and crosstabs compiled from text,
// their stored texts and lists, the messages of bad statements, the source
// they write back, and what a store and a load keep.
#include "host/template/table_family.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/abi/table_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/store/store.h"
#include "host/template/template_instance.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// Compiles template definitions written as text and checks what the host makes of them: stored
// attributes, lists, recorded messages, the source written back and what survives a store and a
// load. A test hands a body to compile, which creates the object and goes on to compile_into, then
// reads the results through text, nested, source or a dump. Objects made on the way go into
// objects_, so they last as long as the test. Messages come from the host's shared record list,
// which compile_into clears first, so has_message must be asked before the next compile.
class TableFamilyTest : public StoreModulesTest {
 protected:
  // Compiles a definition body of `kind` into a new object (kept for the test).
  Status compile(const std::string& kind, const std::string& body, void** out = nullptr) {
    // The object is handed out before the compile runs, so a caller can still read what a failed
    // definition left behind. EXPECT is used because ASSERT cannot return from a function that
    // gives back a Status.
    void* object = nullptr;
    EXPECT_EQ(host::object_new("template", kind, &object), ST_OK);
    objects_.push_back(object);
    if (out != nullptr) *out = object;
    return compile_into(object, body);
  }
  // A new, empty name table serves this one compile, so no entry of an earlier compile's table
  // carries over. Records are cleared just before compile_text, so anything recorded while the
  // table was made does not mix in. The closing END is added here, so a body must leave out its
  // own final END.
  Status compile_into(void* object, const std::string& body) {
    void* table = nullptr;
    host::object_new("collection", "associativeArray", &table);
    objects_.push_back(table);
    host::host_records_clear();
    return compile_text(object, table, body + "\nEND;");
  }
  // The definition is written under the fixed name x, so the sources of two objects can be
  // compared as whole strings.
  static std::string source(void* object, const std::string& kind) {
    std::string out;
    EXPECT_EQ(host::template_source(object, kind, "x", &out), ST_OK);
    return out;
  }
  // The text of a string attribute, "<none>" when it has none.
  static std::string text(void* object, int16_t key) {
    ArgRecord r = arg_empty(key);
    object_get_attributes(object, 1, &r);
    if (r.type != AT_STRING || r.as_ptr() == nullptr) return "<none>";
    const auto* s = static_cast<const HostString*>(r.as_ptr());
    return std::string(s->text, s->length);
  }
  // Messages as "group/number inserts", reported statuses as their text
  // ("ERROR 0x80045817").
  static std::vector<std::string> messages() {
    // The result keeps the order of recording and skips records of other kinds. Group 580, number
    // 33 with the inserts nosuch and DYNAMIC/MVAR/NMVAR becomes "580/33 nosuch
    // DYNAMIC/MVAR/NMVAR".
    std::vector<std::string> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Status) out.push_back(r.text);
      if (r.kind == host::RecordKind::Message) {
        std::string m = std::to_string(r.group) + "/" + std::to_string(r.number);
        for (const std::string& i : r.inserts) m += " " + i;
        out.push_back(m);
      }
    }
    return out;
  }
  // Matches at the start of a message, so later text may be left off: "580/33 nosuch DYNAMIC"
  // accepts the message that goes on with /MVAR/NMVAR. An empty prefix would match the first
  // message of whatever kind, so the table-driven tests skip the call when their message is empty;
  // they do not check that none was issued.
  static bool has_message(const std::string& prefix) {
    for (const std::string& m : messages()) {
      if (m.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  // The nested definition of that name.
  static void* nested(void* owner, const std::string& name) {
    // The second argument is the result slot. It starts as a null object and the method's status
    // is not looked at, so a lookup that writes nothing gives null.
    HostString* n = host_string_intern(nullptr, name.data(), static_cast<uint32_t>(name.size()));
    ArgRecord args[2] = {arg_string(0, n), arg_object(0, nullptr)};
    invoke_method(owner, nullptr, MID_FIND_NESTED, 2, args);
    return args[1].as_ptr();
  }
  // After a failed save or load the function still returns, possibly with null, so callers check
  // the pointer before using it. The loaded object stands beside the original, which lets a test
  // compare the two.
  void* store_and_load(const std::string& name, void* object) {
    EXPECT_EQ(host::store_save_object(name, object), ST_OK);
    void* loaded = nullptr;
    EXPECT_EQ(host::store_load_object(name, &loaded), ST_OK);
    if (loaded != nullptr) objects_.push_back(loaded);
    return loaded;
  }
};

// --- titles

struct TitleCase {
  const char* body;
  // Attribute that holds the text: 577 for TEXT, 578 for TEXT2, 579 for TEXT3.
  int16_t key;
  // In the stored form a literal percent sign is doubled and a reference is %(name), with & before
  // an MVAR, * before an NMVAR and a format in braces ahead of the parenthesis.
  const char* stored;
  const char* source_line;  // as the source writes the statement back
};

TEST_F(TableFamilyTest, TitleTextsAreStoredWithPercentDoubledAndWrittenBack) {
  // In the last case the literal a%(b) is stored as a%%(b) and the dynamic x as %(x). On the way
  // back the source puts the literal inside %nrstr, doubles its percent sign and marks both
  // parentheses with a percent of their own, which gives a%%%(b%).
  const TitleCase cases[] = {
      {"TEXT 'Sales 100%';", 577, "Sales 100%%", "text %nrstr(\"Sales 100%%\");"},
      {"TEXT 'Page' _page_;", 577, "Page%(_page_)", "text \"Page\" _page_;"},
      {"MVAR total; TEXT2 'Sum ' total 8.2;", 578, "Sum %{8.2}(&total)",
       "text2 \"Sum \" total 8.2;"},
      {"NMVAR n; TEXT3 n;", 579, "%(*n)", "text3 n;"},
      {"DYNAMIC d; TEXT d 'x';", 577, "%(d)x", "text d \"x\";"},
      // An empty piece adds nothing, first or later.
      {"TEXT '' 'a' '';", 577, "a", "text \"a\";"},
      // A doubled "%" before "(" is a literal: the reference after it is
      // still a reference.
      {"DYNAMIC x; TEXT 'a%(b)' x;", 577, "a%%(b)%(x)", "text %nrstr(\"a%%%(b%)\") x;"},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.body);
    void* title = nullptr;
    // A failed compile ends the test here, since the stored text would then say nothing; the
    // EXPECT checks below let the remaining cases run.
    ASSERT_EQ(compile("title", c.body, &title), ST_OK);
    EXPECT_EQ(text(title, c.key), c.stored);
    EXPECT_NE(source(title, "title").find(c.source_line), std::string::npos)
        << source(title, "title");
  }
}

TEST_F(TableFamilyTest, TitleWithAnUndeclaredNameFailsAndKeepsNoText) {
  void* title = nullptr;
  EXPECT_LT(compile("title", "TEXT 'a' nosuch;", &title), 0);
  EXPECT_TRUE(has_message("580/33 nosuch DYNAMIC/MVAR/NMVAR"));
  EXPECT_EQ(text(title, 577), "<none>");
}

TEST_F(TableFamilyTest, TitleWithTheLabelFlagWritesTextLabel) {
  void* title = nullptr;
  ASSERT_EQ(compile("footer", "UNDERLINE;", &title), ST_OK);
  // The flag is set on the compiled object and not by a statement, so the source has to be built
  // from the attributes rather than from the text that was compiled.
  ArgRecord flag = arg_yesno(ATTR_HEADER_LABEL, true);
  object_set_attributes(title, 1, &flag);
  const std::string src = source(title, "footer");
  EXPECT_NE(src.find("text _label_;"), std::string::npos) << src;
  EXPECT_NE(src.find("underline;"), std::string::npos) << src;
}

// --- tables

struct ListCase {
  const char* body;
  bool compiles;
  // Lists without names have no line, so "" means that no list was filled. The dump is taken at
  // level 1, which puts two blanks before a line; level 0 puts none.
  const char* dump;     // the lists as the dump shows them
  const char* message;  // a message that must have been issued, or ""
};

// A range counts up or down between its end numbers and keeps the first name as written: x01 - x03
// gives x01, then x2 and x3 without the zero. Both ends need a number and the same stem, so a - x3
// and ab1 - cd3 fail. In a group, @ and the group's first name follow a name, so (a b) * (c d)
// gives a@a b@a c@c d@c, and the star pair a*c joins the groups by their first names. A name
// already in another list is left out with 580/34, yet the compile succeeds.
TEST_F(TableFamilyTest, TableListStatements) {
  const ListCase cases[] = {
      {"COLUMN a b; COLUMN c;", true, "  column list c\n", ""},
      {"COLUMN x1 - x3;", true, "  column list x1 x2 x3\n", ""},
      {"COLUMN x3 - x1;", true, "  column list x3 x2 x1\n", ""},
      {"COLUMN x01 - x03;", true, "  column list x01 x2 x3\n", ""},
      {"COLUMN a - x3;", false, "  column list a\n", ""},
      {"COLUMN ab1 - cd3;", false, "  column list ab1\n", "580/37"},
      {"ROW 'q';", false, "", "580/38"},
      {"CELL _LABEL_;", false, "", "580/39"},
      {"HEADER h; COLUMN h k;", true, "  column list k\n  header list h\n", "580/34 COLUMN COLUMN"},
      {"COLUMN (a b) * (c d);", true, "  column list a@a b@a c@c d@c\n  star pairs a*c\n", ""},
      // A star pair ends with its pair and its statement; a COLUMN
      // statement replaces the star pairs with the columns.
      {"COLUMN (a b) * (c d) (e f);", true,
       "  column list a@a b@a c@c d@c e@e f@e\n  star pairs a*c\n", ""},
      {"COLUMN (a b) * (c d); COLUMN (e f);", true, "  column list e@e f@e\n", ""},
      {"COLUMN a.b 'x y'n;", true, "  column list a.b(dotted) x y\n", ""},
      {"ROW r1 r2; CELL c; FOOTER f;", true, "  row list r1 r2\n  footer list f\n  cell list c\n",
       ""},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.body);
    void* table = nullptr;
    const Status s = compile("table", c.body, &table);
    // A failure is a negative status; zero or above counts as compiled.
    EXPECT_EQ(s >= 0, c.compiles);
    // The lists are checked after a failure too: a - x3 leaves its first name a in the column
    // list, unlike a title, which keeps nothing of a failed TEXT.
    EXPECT_EQ(host::table_family_dump(table, 1), c.dump);
    if (*c.message != '\0') {
      EXPECT_TRUE(has_message(c.message)) << ::testing::PrintToString(messages());
    }
  }
}

TEST_F(TableFamilyTest, AnonymousHeadersAndFootersAreWrittenInPlace) {
  void* table = nullptr;
  // One counter numbers the anonymous headers and footers together, so the footer after four of
  // them is number 5. The word named is not declared, so it stays in the list as a plain reference
  // and uses up no number.
  ASSERT_EQ(compile("table",
                    "DYNAMIC dv; MVAR mv; HEADER 'Top & 50%' _LABEL_ dv mv named; "
                    "FOOTER 'end';",
                    &table),
            ST_OK);
  EXPECT_EQ(host::table_family_dump(table, 0),
            "header list ^def^ttl^1^ ^def^ttl^2^ ^def^ttl^3^ ^def^ttl^4^ named\n"
            "footer list ^def^ttl^5^\n");
  // A HEADER literal is kept as typed, with a single percent sign, where a TEXT statement doubles
  // it. The source below doubles it on the way out.
  EXPECT_EQ(text(nested(table, "^def^ttl^1^"), 577), "Top & 50%");
  EXPECT_EQ(text(nested(table, "^def^ttl^2^"), 577), "%(_LABEL_)");
  EXPECT_EQ(text(nested(table, "^def^ttl^3^"), 577), "%(dv)");
  // The MVAR is stored here without the ampersand that a column's HEADER = puts before it.
  EXPECT_EQ(text(nested(table, "^def^ttl^4^"), 577), "%(mv)");
  const std::string src = source(table, "table");
  EXPECT_NE(src.find("header %nrstr(\"Top & 50%%\") _LABEL_ dv mv named;"), std::string::npos)
      << src;
  EXPECT_NE(src.find("footer \"end\";"), std::string::npos) << src;
  // Written in place, the anonymous definitions are no DEFINE blocks.
  EXPECT_EQ(src.find("define"), src.rfind("define")) << src;
}

TEST_F(TableFamilyTest, StarGroupsAreWrittenBackWithoutBlanksInsideParentheses) {
  void* table = nullptr;
  // The plain names a and f on either side check that the writer closes a group after its last
  // name and then goes back to single names.
  ASSERT_EQ(compile("table", "COLUMN a (b c) * (d e) f;", &table), ST_OK);
  const std::string src = source(table, "table");
  EXPECT_NE(src.find("column a (b c) * (d e) f;"), std::string::npos) << src;
}

TEST_F(TableFamilyTest, NestedDefinitionsJoinTheirListsAndTableHasNoPlainText) {
  void* table = nullptr;
  // A nested definition joins the list of its type: c2 follows a in the column list and h1 starts
  // the header list. NOLIST keeps other out, and the source then writes both its type and the
  // option, while the listed c2 is written without a type.
  ASSERT_EQ(compile("table",
                    "COLUMN a; DEFINE COLUMN c2; WIDTH = 3; END; "
                    "DEFINE HEADER h1; TEXT 'H'; END; DEFINE column other / NOLIST; END;",
                    &table),
            ST_OK);
  EXPECT_EQ(host::table_family_dump(table, 0), "column list a c2\nheader list h1\n");
  const std::string src = source(table, "table");
  EXPECT_NE(src.find("define c2;"), std::string::npos) << src;
  EXPECT_NE(src.find("define column other / nolist;"), std::string::npos) << src;
  // The call succeeds yet leaves the pointer null, so a caller has to test the answer and not the
  // status alone.
  ArgRecord plain[2] = {arg_empty(0), arg_empty(0)};
  ASSERT_EQ(invoke_method(table, nullptr, 1812, 2, plain), ST_OK);
  EXPECT_EQ(plain[0].as_ptr(), nullptr);
}

TEST_F(TableFamilyTest, ListsAreAnsweredAsCountedArrays) {
  void* table = nullptr;
  ASSERT_EQ(compile("table", "COLUMN a b; ROW r;", &table), ST_OK);
  // One call answers several attributes, one per record. A list comes back as a reference: length
  // is the count of names, not of bytes, and address points to that many argument records holding
  // strings.
  ArgRecord recs[2] = {arg_empty(ATTR_COLUMN_LIST), arg_empty(ATTR_ROW_LIST)};
  ASSERT_EQ(invoke_method(table, nullptr, MID_GET_ATTRIBUTE, 2, recs), ST_OK);
  ASSERT_EQ(recs[0].type, AT_REF);
  ASSERT_EQ(recs[0].length, 2u);
  const auto* names = static_cast<const ArgRecord*>(recs[0].address);
  // Only the first character is read, which is enough for the one-letter names used here.
  EXPECT_EQ(std::string(static_cast<const HostString*>(names[1].as_ptr())->text, 1), "b");
  EXPECT_EQ(recs[1].length, 1u);
  // The crosstabs' three lists the same way.
  void* xt = nullptr;
  // CELLVALUE keeps a repeated name, so f f p counts three and p is at index 2. The DYNAMIC name
  // dv turns into an anonymous heading and still counts as one entry.
  ASSERT_EQ(compile("crosstabs", "DYNAMIC dv; CELLVALUE f f p; HEADER dv; FOOTER e;", &xt), ST_OK);
  ArgRecord lists[3] = {arg_empty(ATTR_CELLVALUE_LIST), arg_empty(ATTR_HEADER_LIST),
                        arg_empty(ATTR_FOOTER_LIST)};
  ASSERT_EQ(invoke_method(xt, nullptr, MID_GET_ATTRIBUTE, 3, lists), ST_OK);
  ASSERT_EQ(lists[0].type, AT_REF);
  EXPECT_EQ(lists[0].length, 3u);
  const auto* values = static_cast<const ArgRecord*>(lists[0].address);
  EXPECT_EQ(std::string(static_cast<const HostString*>(values[2].as_ptr())->text, 1), "p");
  EXPECT_EQ(lists[1].length, 1u);
  EXPECT_EQ(lists[2].length, 1u);
}

TEST_F(TableFamilyTest, AnonymousNumbersResumeAfterTheLargestStoredOne) {
  void* table = nullptr;
  // Seven literals use up the numbers 1 to 7, and the load brings those names back. The next
  // HEADER statement replaces the list but has to number its heading 8; starting again at 1 would
  // reuse the name of a loaded definition.
  ASSERT_EQ(compile("table", "HEADER 'a' 'b' 'c' 'd' 'e' 'f' 'g';", &table), ST_OK);
  void* loaded = store_and_load("tb", table);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(host::table_family_dump(loaded, 0),
            "header list ^def^ttl^1^ ^def^ttl^2^ ^def^ttl^3^ ^def^ttl^4^ ^def^ttl^5^ "
            "^def^ttl^6^ ^def^ttl^7^\n");
  ASSERT_EQ(compile_into(loaded, "HEADER 'next';"), ST_OK);
  EXPECT_EQ(host::table_family_dump(loaded, 0), "header list ^def^ttl^8^\n");
}

// --- columns

struct ColumnCase {
  const char* body;
  const char* header_text;  // 1811
  const char* reference;    // 267
  // An empty string skips the check. It stands for the cases that need no anonymous header and for
  // a.b, whose header text is not compared.
  const char* anonymous;    // the text of the anonymous header, or ""
  const char* source_line;
};

// Declared variables and _LABEL_ go into a nested header named ^def^ttl^, which needs no number
// because a column keeps one. Its text marks the kind: bare for DYNAMIC, & for MVAR and # for
// NMVAR, where a title's TEXT writes * for NMVAR. An undeclared abc is kept as a reference by its
// own name. A literal is stored with its percent sign single and is doubled in the source.
TEST_F(TableFamilyTest, ColumnHeaderForms) {
  const ColumnCase cases[] = {
      {"HEADER = 'Total';", "Total", "<none>", "", "header = \"Total\";"},
      {"HEADER = 'A & 5%';", "A & 5%", "<none>", "", "header = %nrstr(\"A & 5%%\");"},
      {"DYNAMIC abc; HEADER = abc;", "<none>", "^def^ttl^", "%(abc)", "header = abc;"},
      {"MVAR abc; HEADER = abc;", "<none>", "^def^ttl^", "%(&abc)", "header = abc;"},
      {"NMVAR abc; HEADER = abc;", "<none>", "^def^ttl^", "%(#abc)", "header = abc;"},
      {"HEADER = abc;", "<none>", "abc", "", "header = abc;"},
      {"HEADER = _LABEL_;", "<none>", "^def^ttl^", "%(_LABEL_)", "header = _LABEL_;"},
      // A dotted name is written back bare, so that it reads back the same.
      {"HEADER = a.b;", "<none>", "^def^ttl^", "", "header = a.b;"},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.body);
    void* column = nullptr;
    ASSERT_EQ(compile("column", c.body, &column), ST_OK);
    EXPECT_EQ(text(column, ATTR_HEADER_TEXT), c.header_text);
    EXPECT_EQ(text(column, ATTR_HEADER_REF), c.reference);
    if (*c.anonymous != '\0') EXPECT_EQ(text(nested(column, "^def^ttl^"), 577), c.anonymous);
    EXPECT_NE(source(column, "column").find(c.source_line), std::string::npos)
        << source(column, "column");
  }
}

TEST_F(TableFamilyTest, ColumnKeepsOneAnonymousHeaderAndTheSecondComputeBlock) {
  void* column = nullptr;
  // The second HEADER leaves %(w) under the one anonymous name, and the second COMPUTE AS takes
  // the place of the first. The expression is stored with blanks round its operators and in
  // parentheses, so a>=2 || 'x' becomes (a >= 2 || 'x').
  ASSERT_EQ(compile("column",
                    "DYNAMIC v w; HEADER = v; HEADER = w; CHOOSE_FORMAT = MAX_ABS;\n"
                    "COMPUTE AS a + 1; COMPUTE AS a>=2 || 'x';",
                    &column),
            ST_OK);
  EXPECT_EQ(text(nested(column, "^def^ttl^"), 577), "%(w)");
  EXPECT_EQ(text(column, ATTR_CHOOSE_FORMAT), "MAX_ABS");
  // Operators the column grammar does not know come through whole.
  EXPECT_EQ(host::table_family_dump(column, 0), "compute (a >= 2 || 'x')\n");
  const std::string src = source(column, "column");
  EXPECT_NE(src.find("compute as (a >= 2 || 'x');"), std::string::npos) << src;
  EXPECT_EQ(src.find("a + 1"), std::string::npos) << src;
}

TEST_F(TableFamilyTest, NestedColumnsKeepTheirOwnAnonymousHeaders) {
  void* table = nullptr;
  // Both columns use the same header name without a clash, because the lookup starts in the column
  // and not in the table. v and w are declared in the table and are known inside the nested
  // columns.
  ASSERT_EQ(compile("table",
                    "DYNAMIC v w; DEFINE COLUMN c1; HEADER = v; END; "
                    "DEFINE COLUMN c2; HEADER = w; END;",
                    &table),
            ST_OK);
  EXPECT_EQ(text(nested(nested(table, "c1"), "^def^ttl^"), 577), "%(v)");
  EXPECT_EQ(text(nested(nested(table, "c2"), "^def^ttl^"), 577), "%(w)");
}

TEST_F(TableFamilyTest, AnEmptyComputeBlockFailsTheStatement) {
  void* column = nullptr;
  // A valid WIDTH statement follows, but the definition as a whole still fails. The empty dump
  // shows that no compute block was left on the column.
  EXPECT_LT(compile("column", "COMPUTE AS ; WIDTH = 3;", &column), 0);
  EXPECT_TRUE(has_message("580/165"));
  EXPECT_EQ(host::table_family_dump(column, 0), "");
}

// --- cell values and crosstab headings

TEST_F(TableFamilyTest, CellValueHeaderAndFlags) {
  void* cell = nullptr;
  // PRINT is written back bare, while DATA_FORMAT_OVERRIDE given without a value is expected back
  // with = OFF.
  ASSERT_EQ(compile("cellvalue", "HEADER = 'Pct'; PRINT; DATA_FORMAT_OVERRIDE;", &cell), ST_OK);
  EXPECT_EQ(text(cell, ATTR_HEADER_TEXT), "Pct");
  const std::string src = source(cell, "cellvalue");
  EXPECT_NE(src.find("header = \"Pct\";"), std::string::npos) << src;
  EXPECT_NE(src.find("print;"), std::string::npos) << src;
  EXPECT_NE(src.find("data_format_override = OFF;"), std::string::npos) << src;
  // A cell value takes no nested definition, so DEFINE fails the compile. The records were cleared
  // at its start, so 580/46 belongs to this body and not to the one above.
  EXPECT_LT(compile("cellvalue", "DEFINE inner; END;"), 0);
  EXPECT_TRUE(has_message("580/46"));
}

struct HeadingCase {
  const char* body;
  bool compiles;
  const char* dump;
  const char* message;
};

TEST_F(TableFamilyTest, HeadingLines) {
  // A line is dumped as its text, a slash and its condition, or "1 (default)" when none was given.
  // The condition is normalised: d >= 3 & _COL_NAME_ = 'x' comes out with the word and, inside
  // parentheses. An undeclared name is treated differently on the two sides of the slash: in the
  // condition it gives 580/32 and the line is kept, in the text it gives 580/33 and the compile
  // fails.
  const HeadingCase cases[] = {
      {"TEXT '100%';", true, "line \"100%%\" / 1 (default)\n", ""},
      {"TEXT 'Row ' _ROW_LABEL_ 8.2;", true, "line \"Row %{8.2}(_ROW_LABEL_)\" / 1 (default)\n",
       ""},
      {"DYNAMIC d; TEXT d / d >= 3 & _COL_NAME_ = 'x';", true,
       "line \"%(d)\" / (d >= 3 and _COL_NAME_ = 'x')\n", ""},
      {"TEXT 'a' / other = 1;", true, "line \"a\" / (other = 1)\n", "580/32 other"},
      // A failed statement fails the compile: no later line is made.
      {"TEXT 'a' nosuch; TEXT 'b';", false, "", "580/33 nosuch DYNAMIC"},
      // An empty condition fails the statement with 0x80045817.
      {"TEXT 'a' / ;", false, "", "ERROR 0x80045817"},
      {"TEXT '' / ;", false, "", "ERROR 0x80045817"},
      {"TEXT 'one'; TEXT 'two'; TEXT 'three';", true,
       "line \"one\" / 1 (default)\nline \"two\" / 1 (default)\nline \"three\" / 1 (default)\n",
       ""},
  };
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(c.body);
    void* heading = nullptr;
    EXPECT_EQ(compile("xtabheader", c.body, &heading) >= 0, c.compiles);
    EXPECT_EQ(host::table_family_dump(heading, 0), c.dump);
    if (*c.message != '\0') {
      EXPECT_TRUE(has_message(c.message)) << ::testing::PrintToString(messages());
    }
  }
}

TEST_F(TableFamilyTest, HeadingLinesSurviveTheStore) {
  void* heading = nullptr;
  // The middle line has a condition and its neighbours have none, so a load that lost a condition
  // or moved it to another line would change the dump.
  ASSERT_EQ(compile("xtabfooter", "DYNAMIC d; TEXT 'a'; TEXT d / d > 1; TEXT 'c';", &heading),
            ST_OK);
  void* loaded = store_and_load("hf", heading);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(host::table_family_dump(loaded, 0), host::table_family_dump(heading, 0));
  std::string records;
  ASSERT_EQ(host::store_records_text("hf", &records), ST_OK);
  EXPECT_NE(records.find("4268 i 3"), std::string::npos) << records;
  EXPECT_NE(source(loaded, "xtabfooter").find("text d / (d > 1);"), std::string::npos);
}

// --- crosstabs

TEST_F(TableFamilyTest, CrosstabsListsAndHeadings) {
  void* xt = nullptr;
  // The three names after HEADER take different paths. dv is DYNAMIC and becomes ^def^ttl^1^, c1
  // already stands in the cell value list and is left out with 580/34, and h1 stays as a
  // reference. Defining h1 later does not list it twice, while f2, not listed before, is added to
  // the footers by its definition. The cell value list keeps freq twice.
  ASSERT_EQ(compile("crosstabs",
                    "DYNAMIC dv; CELLVALUE freq freq pct c1; HEADER dv c1 h1; FOOTER f1;\n"
                    "STYLE = Table; ROW_TOTAL_STYLE = Total;\n"
                    "DEFINE HEADER h1; TEXT 'H' / _ROW_NAME_ = 'a'; END;\n"
                    "DEFINE Footer f2; TEXT 'F'; END;",
                    &xt),
            ST_OK);
  EXPECT_TRUE(has_message("580/34 HEADER HEADER"));
  EXPECT_EQ(host::table_family_dump(xt, 0),
            "cellvalue list freq freq pct c1\nheader list ^def^ttl^1^ h1\nfooter list f1 f2\n");
  // DEFINE HEADER inside crosstabs makes an object of the crosstab heading class, so its TEXT can
  // carry a condition after the slash.
  void* h1 = nested(xt, "h1");
  const char* family = nullptr;
  const char* name = nullptr;
  int32_t fl = 0, nl = 0;
  ASSERT_EQ(host_object_class_name(h1, &family, &fl, &name, &nl), ST_OK);
  EXPECT_EQ(std::string(name, static_cast<size_t>(nl)), "XTABHEADER");
  const std::string src = source(xt, "crosstabs");
  EXPECT_NE(src.find("header dv h1;"), std::string::npos) << src;
  EXPECT_NE(src.find("style = Table;"), std::string::npos) << src;
  EXPECT_NE(src.find("row_total_style = Total;"), std::string::npos) << src;
  EXPECT_NE(src.find("define h1;"), std::string::npos) << src;
}

// Only DYNAMIC names become anonymous headings: a name that the compile
// name table holds as an MVAR or NMVAR variable gives 580/34 and is left out.
TEST_F(TableFamilyTest, CrosstabsHeadingsOfVariablesOtherThanDynamic) {
  struct Case {
    // The kind is passed as the key of the name table entry; the entry's object stays null.
    int16_t kind;
    const char* dump;
    const char* message;
  };
  const Case cases[] = {
      {596, "header list ^def^ttl^1^\n", ""},
      {544, "", "580/34 HEADER HEADER"},
      {625, "", "580/34 HEADER HEADER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // compile() is not used here because it makes its own empty name table. The entry for v has to
    // be in the table before compile_text runs, as the text itself declares nothing.
    void* xt = nullptr;
    ASSERT_EQ(host::object_new("template", "crosstabs", &xt), ST_OK);
    objects_.push_back(xt);
    void* table = nullptr;
    host::object_new("collection", "associativeArray", &table);
    objects_.push_back(table);
    HostString* name = host_string_intern(nullptr, "v", 1);
    ArgRecord put[2] = {arg_string(0, name), arg_object(c.kind, nullptr)};
    ASSERT_EQ(invoke_method(table, nullptr, MID_PUT, 2, put), ST_OK);
    host::host_records_clear();
    // Leaving the name out is not a failure: the status is ST_OK in all three cases, and the dump
    // and the message tell them apart.
    ASSERT_EQ(compile_text(xt, table, "HEADER v;\nEND;"), ST_OK);
    EXPECT_EQ(host::table_family_dump(xt, 0), c.dump);
    if (*c.message != '\0') {
      EXPECT_TRUE(has_message(c.message)) << ::testing::PrintToString(messages());
    } else {
      EXPECT_EQ(text(nested(xt, "^def^ttl^1^"), 577), "%(v)");
    }
  }
}

// The eight style statements keep the element named and the block in braces
// or brackets (a style object under the statement's _OVERRIDE attribute);
// the source writes the element, then the block in braces.
TEST_F(TableFamilyTest, CrosstabsStyleStatementsKeepTheirElementAndBlock) {
  void* xt = nullptr;
  // The statements cover an element with a block, an element alone and a block alone, and the last
  // one sets two styles before its semicolon. The order differs from the one the crosstabs write,
  // so the position checks at the end cannot pass by copying the input.
  ASSERT_EQ(compile("crosstabs",
                    "CELL_STYLE = DataCell { BACKGROUNDCOLOR = red FONT_SIZE = 12pt };\n"
                    "STYLE = Table; LEGEND_STYLE = [ COLOR = blue ];\n"
                    "ROW_TOTAL_STYLE = Total ROW_VAR_STYLE = RowVar;",
                    &xt),
            ST_OK);
  const std::string dump = host::template_dump(xt);
  EXPECT_NE(dump.find("  attribute CELL_STYLE = \"DataCell\" (text)\n"
                      "  attribute CELL_STYLE_OVERRIDE = (object)\n"
                      "    setting BACKGROUND kind=2 value=red rgba=FF0000FF\n"
                      "    setting FONTSIZE kind=4 number=12 unit=pt\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("  attribute LEGEND_STYLE_OVERRIDE = (object)\n"
                      "    setting FOREGROUND kind=2 value=blue rgba=0000FFFF\n"),
            std::string::npos)
      << dump;
  // A block without an element leaves the LEGEND_STYLE attribute unset. The blank and equals sign
  // in the search keep LEGEND_STYLE_OVERRIDE from matching.
  EXPECT_EQ(dump.find("LEGEND_STYLE ="), std::string::npos) << dump;
  // An element without a block gets no override object. The search starts at the word attribute,
  // since CELL_STYLE_OVERRIDE also contains STYLE_OVERRIDE.
  EXPECT_EQ(dump.find("  attribute STYLE_OVERRIDE"), std::string::npos) << dump;
  EXPECT_NE(dump.find("  attribute ROW_VAR_STYLE = \"RowVar\" (text)\n"), std::string::npos)
      << dump;
  const std::string src = source(xt, "crosstabs");
  // The leading blanks tie a match to the start of the setting; without them "style = Table" could
  // also be found at the end of a longer style name. The block given in brackets comes back in
  // braces.
  EXPECT_NE(src.find("   cell_style = DataCell {\n"), std::string::npos) << src;
  EXPECT_NE(src.find("   legend_style = {\n"), std::string::npos) << src;
  EXPECT_NE(src.find("   style = Table;\n"), std::string::npos) << src;
  EXPECT_NE(src.find("   row_total_style = Total;\n"), std::string::npos) << src;
  // In the order the crosstabs write them.
  EXPECT_LT(src.find("style = Table"), src.find("cell_style"));
  EXPECT_LT(src.find("row_total_style"), src.find("row_var_style"));
  EXPECT_LT(src.find("row_var_style"), src.find("legend_style"));
}

// A list counts its names in 16 bits: a statement naming more than 32,767
// fails with a status, and nothing of it is kept.
TEST_F(TableFamilyTest, AListPastItsCountFailsTheDefinition) {
  // The names run from c0 to c32767, which is 32,768 and one more than a signed 16-bit count can
  // hold. A blank stands before each name, so the list can follow the word COLUMN directly.
  std::string names;
  for (int i = 0; i < 32768; ++i) names += " c" + std::to_string(i);
  void* table = nullptr;
  EXPECT_LT(compile("table", "COLUMN" + names + ";", &table), 0);
  EXPECT_TRUE(has_message("ERROR 0x8000200D")) << ::testing::PrintToString(messages());
  // Cutting at the last blank drops c32767 and leaves 32,767 names, the largest list that fits. It
  // is compiled into a new table, so the failed one has no part in the result.
  ASSERT_EQ(compile("table", "COLUMN" + names.substr(0, names.rfind(' ')) + ";", &table), ST_OK);
  ArgRecord list = arg_empty(ATTR_COLUMN_LIST);
  ASSERT_EQ(invoke_method(table, nullptr, MID_GET_ATTRIBUTE, 1, &list), ST_OK);
  EXPECT_EQ(list.length, 32767u);
}

// --- the store

TEST_F(TableFamilyTest, EveryClassLoadsWhatItStored) {
  // The bodies mix lists, star groups, anonymous headings, nested definitions, compute blocks and
  // conditions, so a frame that loses a part shows up either in the source or in the records.
  struct Case {
    const char* kind;
    const char* body;
  };
  const Case cases[] = {
      {"title", "MVAR t; TEXT 'A' t 8.2; TEXT3 '%%'; REPEAT;"},
      {"table",
       "DYNAMIC dv; COLUMN a (b c) * (d e) x1 - x2; ROW r; HEADER 'h' dv; FOOTER f; CELL c;"
       " NEWPAGE; PANELS = 2; DEFINE COLUMN cc; HEADER = 'T'; COMPUTE AS a + b; END;"},
      {"column", "DYNAMIC v; HEADER = v; COMPUTE AS v * 2; FLOW; WIDTH = 8;"},
      {"cellvalue", "HEADER = 'Pct'; PRINT;"},
      {"xtabtitle", "TEXT 'T' _COL_LABEL_ / _COL_LABEL_ ^= ' ';"},
      {"crosstabs", "DYNAMIC dv; CELLVALUE a.b c; HEADER dv; LABEL = 'x';"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    void* object = nullptr;
    ASSERT_EQ(compile(c.kind, c.body, &object), ST_OK);
    const std::string name = std::string("s_") + c.kind;
    void* loaded = store_and_load(name, object);
    ASSERT_NE(loaded, nullptr);
    // Equal sources show that the loaded object says the same; the second store below also catches
    // differences that the source does not show.
    EXPECT_EQ(source(loaded, c.kind), source(object, c.kind));
    // Stored again, the loaded template gives the same records.
    ASSERT_EQ(host::store_save_object("again", loaded), ST_OK);
    std::string first, second;
    ASSERT_EQ(host::store_records_text(name, &first), ST_OK);
    ASSERT_EQ(host::store_records_text("again", &second), ST_OK);
    // The two items were stored under different names, so the first line of both texts is left out
    // and the comparison starts at its line end.
    EXPECT_EQ(second.substr(second.find('\n')), first.substr(first.find('\n')));
  }
}

TEST_F(TableFamilyTest, AHeadingLineOfAnotherClassFailsTheLoad) {
  void* heading = nullptr;
  ASSERT_EQ(compile("xtabheader", "TEXT 'a';", &heading), ST_OK);
  // A title where a text line should stand.
  void* title = nullptr;
  ASSERT_EQ(compile("title", "TEXT 'x';", &title), ST_OK);
  // The heading's own collection of lines is fetched and a title is added to it directly, as no
  // statement could put one there.
  ArgRecord lines = arg_empty(ATTR_LINES);
  object_get_attributes(heading, 1, &lines);
  ArgRecord put = arg_object(0, title);
  ASSERT_EQ(invoke_method(lines.as_ptr(), nullptr, MID_PUT, 1, &put), ST_OK);
  // The collection now holds the title, so it leaves objects_ and the fixture no longer keeps it
  // separately. This comes after the put has succeeded; until then the fixture still has to keep
  // it.
  objects_.erase(std::find(objects_.begin(), objects_.end(), title));
  // The store accepts the mixed collection, so it is the load that has to notice the wrong class.
  // It must then give back no object, not a heading with part of its lines.
  ASSERT_EQ(host::store_save_object("bad", heading), ST_OK);
  host::host_records_clear();
  void* loaded = nullptr;
  EXPECT_LT(host::store_load_object("bad", &loaded), 0);
  EXPECT_EQ(loaded, nullptr);
  EXPECT_TRUE(has_message("990/53 bad"));
}

// Damaged stores: the load fails naming the item, without a crash.
TEST_F(TableFamilyTest, DamagedListRecordsFailTheLoad) {
  void* table = nullptr;
  ASSERT_EQ(compile("table", "COLUMN a b c; ROW r;", &table), ST_OK);
  ASSERT_EQ(host::store_save_object("good", table), ST_OK);
  host::StoreItem item;
  ASSERT_EQ(host::store_item_read("good", &item), ST_OK);
  const std::vector<uint8_t> data = item.find("_def_")->data;
  // The table's frame follows the base frame: its column list record.
  size_t at = data.size();
  // Numbers are stored low byte first, so 613 is the pair 65 02 and 376 is 78 01. The search runs
  // backwards to find the last 613, then forwards to the column list tag. Starting two bytes
  // before the end keeps data[i + 1] in range.
  for (size_t i = data.size() - 2; i > 0; --i) {
    if (data[i] == 0x65 && data[i + 1] == 0x02) {  // 613
      at = i;
      break;
    }
  }
  while (at + 1 < data.size() && !(data[at] == 0x78 && data[at + 1] == 0x01)) ++at;  // 376
  // The tag takes two bytes and the count the two after it, so all four must exist before they are
  // overwritten. If a tag was not found, at has run to the end and the test stops here.
  ASSERT_LT(at + 3, data.size());
  struct Damage {
    const char* what;
    size_t offset;
    uint8_t low, high;
  };
  // With the low byte first, 0F 27 reads as 9999, 30 75 as 30000, far more than the three names
  // stored, and FF FF as -1 in a signed 16-bit count.
  const Damage cases[] = {
      {"an unknown tag", at, 0x0F, 0x27},
      {"a count past the end", at + 2, 0x30, 0x75},
      {"a negative count", at + 2, 0xFF, 0xFF},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    // Each case damages its own copy of the good item, so one wrong value is tested at a time, and
    // the item named bad is written anew.
    host::StoreItem bad = item;
    std::vector<uint8_t>& bytes = bad.find("_def_")->data;
    bytes[d.offset] = d.low;
    bytes[d.offset + 1] = d.high;
    ASSERT_EQ(host::store_item_write("bad", bad), ST_OK);
    host::host_records_clear();
    void* loaded = nullptr;
    EXPECT_LT(host::store_load_object("bad", &loaded), 0);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_TRUE(has_message("990/53 bad"));
  }
}

}  // namespace
}  // namespace qor::testing
