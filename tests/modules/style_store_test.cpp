// Style templates through store, load and source: the statements a style
// writes back, the records each value kind stores, IMPORT handing its
// stylesheet to the reader's entry, and gradient texts written back as
// gradient notation.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/style_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/store/store.h"
#include "host/template/template_instance.h"
#include "tests/modules/definition_test_support.h"

namespace qor::testing {
namespace {

// Drives a style from its text to its stored and rewritten forms. source_of compiles a body and
// returns the statements written back, while element_records saves the compiled style and returns
// part of its record listing. Both reduce the output to the lines that depend on the body, so the
// tests can compare short texts.
class StyleStoreTest : public DefinitionTest {
 protected:
  // The source of a style compiled from `body`, between its header and END.
  std::string source_of(const std::string& body) {
    void* object = nullptr;
    EXPECT_EQ(compile("style", body, &object), ST_OK) << body;
    const std::string text = source(object, "style");
    // The header ends with the first newline, and the last "end;" closes the definition. Searching
    // for it from the back keeps an earlier "end;" in a quoted text from cutting the source short.
    const size_t start = text.find('\n') + 1;
    return text.substr(start, text.rfind("end;") - start);
  }
  // The records of a style compiled from `body` and stored, from the first
  // element's style frame on.
  std::string element_records(const std::string& body) {
    void* object = nullptr;
    EXPECT_EQ(compile("style", body, &object), ST_OK) << body;
    EXPECT_EQ(host::store_save_object("s", object), ST_OK);
    const std::string r = records("s");
    // The element's frame opens with a 613 line and closes with a 614 line. The 9 is the length of
    // the closing text with both its newlines, so the closing line is part of the result. If there
    // is no frame, all records are returned and show up in the failure.
    const size_t at = r.find("    613 li ");
    return at == std::string::npos ? r : r.substr(at, r.find("\n    614\n", at) + 9 - at);
  }
};

TEST_F(StyleStoreTest, ElementsWriteBackTheirStatements) {
  // The source is normalized and not copied: keywords come back in lower case, each setting has
  // its own line, and the semicolon follows the last one.
  EXPECT_EQ(source_of("STYLE Body FROM Document / BACKGROUNDCOLOR = white; CLASS Table;"),
            "   style Body from Document /\n      backgroundcolor = white;\n   class Table;\n");
  EXPECT_EQ(source_of("CONTEXT 'td.x' / COLOR = red;"),
            "   context 'td.x' /\n      color = red;\n");
  // An explicit FROM of a class or context element is kept.
  EXPECT_EQ(source_of("CLASS Cell FROM Data; CONTEXT 'th' FROM Head;"),
            "   class Cell from Data;\n   context 'th' from Head;\n");
  // A second scheme renames the first, in the template's list too.
  EXPECT_EQ(source_of("SCHEME 'A' / ACCENT1 = red; SCHEME 'B' / ACCENT2 = blue;"),
            "   scheme 'B' /\n      accent1 = red\n      accent2 = blue;\n");
  // A scheme always has its slash.
  EXPECT_EQ(source_of("SCHEME 'Office' /;"), "   scheme 'Office' /;\n");
  // Base statements are written in a fixed order, not in the order given, so private comes first
  // here. A switch set to OFF is written out, since leaving it away would lose the explicit
  // setting.
  EXPECT_EQ(source_of("LIGHT_ON_DARK = OFF; PRIVATE;"), "   private;\n   light_on_dark = OFF;\n");
}

// An input and the text expected from it. The tables below use it for single settings, for whole
// statements with their records, and for gradient texts with their notation.
struct ValueCase {
  const char* setting;
  const char* written;
};

TEST_F(StyleStoreTest, EachValueKindWritesBack) {
  // Several forms come back in one spelling: JUST = d becomes textalign = dec, "2.5 ex" loses its
  // blank and a font face always gets quotes. A font without a size keeps its empty place between
  // two commas, because otherwise italic would move into the position of the size.
  const ValueCase cases[] = {
      {"FONT = heading_font", "font = heading_font"},
      {"FONT = (\"Times\")", "font = (\"Times\")"},
      {"FONT = (\"Arial\", 10pt, bold)", "font = (\"Arial\",10pt,bold)"},
      {"FONT = (Arial, 8 pt, light slant wide)", "font = (\"Arial\",8pt,light slant wide)"},
      {"FONT = (Arial, , italic)", "font = (\"Arial\",,italic)"},
      {"MARGINLEFT = *", "marginleft = *"},
      {"BODYSCROLLBAR = auto", "bodyscrollbar = auto"},
      {"CELLPADDING = 2.5 ex", "cellpadding = 2.5ex"},
      {"COLOR = light gray", "color = light gray"},
      {"PRETEXT = 'it''s'", "pretext = \"it's\""},
      {"FRAME = box", "frame = box"},
      {"JUST = d", "textalign = dec"},
      {"FONTWIDTH = extra_compressed", "fontwidth = extra_compressed"},
      {"FONTSIZE = best12.", "fontsize = best12."},
      {"JUST = _undef_", "textalign = _undef_"},
      {"COLOR =| REGISTRY('a/b')", "color =| REGISTRY('a/b')"},
      {"'data-x' = 'y'", "'data-x' = \"y\""},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.setting);
    // The setting is the only one of element e, so the source is known completely and is compared
    // as a whole.
    EXPECT_EQ(source_of(std::string("STYLE e / ") + c.setting + ";"),
              std::string("   style e /\n      ") + c.written + ";\n");
  }
}

TEST_F(StyleStoreTest, TextFormatterPutsStringValues) {
  HostString* function = host_string_intern(nullptr, "symget", 6);
  HostString* argument = host_string_intern(nullptr, "a b", 3);
  HostString* out = nullptr;
  // %k takes a host string and not a C string. The precision of "%.*s" comes from the arguments,
  // so 2 cuts "xyz" to "xy", and "%5s" fills "r" up to five characters with blanks in front.
  ASSERT_EQ(host_text_printf(nullptr, &out, 100, "%k('%k') %d%% %.*s|%5s", function, argument, 7, 2,
                             "xyz", "r"),
            ST_OK);
  EXPECT_EQ(std::string(out->text, out->length), "symget('a b') 7% xy|    r");
  // The number before the format limits the length of the result. "symget" is cut to four
  // characters, and that counts as success; only the unknown conversion below is an error.
  ASSERT_EQ(host_text_printf(nullptr, &out, 4, "%k", function), ST_OK);
  EXPECT_EQ(std::string(out->text, out->length), "symg");
  EXPECT_LT(host_text_printf(nullptr, &out, 10, "%q"), 0);
}

TEST_F(StyleStoreTest, InheritedSettingsAndElementsOnlyWithTheDebugSwitch) {
  void* object = nullptr;
  ASSERT_EQ(compile("style", "STYLE a / COLOR = red FONTSTYLE = italic; STYLE b / COLOR = blue;",
                    &object),
            ST_OK);
  void* a = nullptr;
  void* b = nullptr;
  // Walks the nested elements in the order they were defined: the first entry goes to a and a
  // later one to b, which with two elements gives exactly these two.
  for (const TemplateNestedEntry* e = host::template_part(object)->nested; e != nullptr;
       e = e->next) {
    (a == nullptr ? a : b) = e->object;
  }
  ASSERT_NE(b, nullptr);
  // The marks are set by hand, because nothing in this definition inherits. The first setting of a
  // is its COLOR, so COLOR should vanish from the source while FONTSTYLE stays; b is marked as a
  // whole element.
  style_part_of_object(a)->settings->inherited = 1;
  style_part_of_object(b)->inherited_element = 1;
  const std::string own = source(object, "style");
  EXPECT_NE(own.find("   style a /\n      fontstyle = italic;\n"), std::string::npos) << own;
  EXPECT_EQ(own.find("style b"), std::string::npos) << own;
  host::option_set(OPT_DEBUG_LIST, "RPX_INHERIT");
  const std::string all = source(object, "style");
  // The option is put back before the result is checked, so a failing expectation cannot leave it
  // switched on for other tests.
  host::option_set(OPT_DEBUG_LIST, "");
  EXPECT_NE(all.find("   style a /\n      color = red\n      fontstyle = italic;\n   style b /\n"),
            std::string::npos)
      << all;
}

TEST_F(StyleStoreTest, EachValueKindStoresItsRecords) {
  // The first number of a value's record is its kind, the same number that the compile dump shows,
  // and it is negated for a quoted attribute name, as in the -5 of 'data-x'. The numbers behind it
  // depend on the kind: red stores its parts 255 0 0 255, whereas notacolour has a shorter group
  // without them.
  const ValueCase cases[] = {
      // An element without settings and from-name: the style frame alone.
      {"STYLE e;", "    613 li 2 0\n    614\n"},
      {"CLASS e;", "    613 li 2 0\n      1649 i 1\n    614\n"},
      {"STYLE e / COLOR = red;",
       "      628 iiis 1 0 0 622\n      2 cc \"\\x00\" \"\\x00\"\n        iisssss 666 2 99 255 0 0 "
       "255\n"},
      {"STYLE e / COLOR = notacolour;", "      2 cc \"\\x00\" \"\\x00\"\n        iis 666 2 255\n"},
      {"STYLE e / FONT = (\"Arial\", 10pt, bold italic);",
       "      3 cc \"\\x00\" \"\\x00\"\n        iiidssss 6033 2 3 10 1 5 1 0\n"},
      {"STYLE e / FONT = heading_font;",
       "      3 cc \"\\x00\" \"\\x01\"\n        iiidssss 6033 2 0 0 0 0 0 0\n"},
      {"STYLE e / MARGINLEFT = 2.5cm;",
       "      4 cc \"\\x00\" \"\\x00\"\n        idis 3907 2.5 2 3\n"},
      {"STYLE e / PRETEXT = 'only here';",
       "      5 cc \"\\x00\" \"\\x00\"\n        iic 694 2 \"\\x00\"\n"},
      {"STYLE e / FRAME = box;", "      5 cc \"\\x00\" \"\\x00\"\n        iic 6051 2 \"\\x01\"\n"},
      {"STYLE e / BODYSCROLLBAR = auto;", "      6 cc \"\\x00\" \"\\x00\"\n        is 6049 -1\n"},
      {"STYLE e / JUST = r;", "      7 cc \"\\x00\" \"\\x00\"\n        is 273 82\n"},
      {"STYLE e / FONTWEIGHT = bold;", "      8 cc \"\\x00\" \"\\x00\"\n        is 3411 5\n"},
      {"STYLE e / FONTSTYLE = slant;", "      9 cc \"\\x00\" \"\\x00\"\n        is 3412 2\n"},
      {"STYLE e / FONTWIDTH = wide;", "      10 cc \"\\x00\" \"\\x00\"\n        is 6038 4\n"},
      {"STYLE e / FONTSIZE = best12.;", "      11 cc \"\\x00\" \"\\x00\"\n        ii 3410 2\n"},
      {"STYLE e / JUST = _undef_;", "      12 cc \"\\x00\" \"\\x00\"\n        i 273\n"},
      {"STYLE e / COLOR =| SYMGET('fg');",
       "      628 iiis 1 0 1 622\n      1 cc \"\\x01\" \"\\x00\"\n        iiiis 666 2 3 0 2\n"},
      {"STYLE e / COLOR = EXPRESSION('1 + 2');",
       "      1 cc \"\\x00\" \"\\x00\"\n        iiiis 666 2 3 0 5\n        ii 7 1\n        *b 7 "
       "x2831202b203229\n"},
      {"STYLE e / 'data-x' = 'y';",
       "      628 iiis 0 1 0 622\n      -5 cc \"\\x00\" \"\\x00\"\n        iic 2 3 \"\\x00\"\n"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.setting);
    const std::string r = element_records(c.setting);
    // The rows are fragments that begin where the form of interest begins, so they are searched
    // for within the element's records instead of being compared with all of them.
    EXPECT_NE(r.find(c.written), std::string::npos) << r;
  }
}

TEST_F(StyleStoreTest, LoadedStyleStoresTheSameBytesAndWritesTheSameSource) {
  void* object = nullptr;
  // The style mixes references, an expression, a font, a quoted attribute, a marked assignment and
  // all four kinds of element, so that a value lost or altered by the load changes either the
  // source or the second set of records.
  ASSERT_EQ(compile("style",
                    "NOTES 'n'; PARENT = p.q; LIGHT_ON_DARK; SCHEME 'Office' / ACCENT1 = red;"
                    " STYLE a FROM b 'text' / COLOR = SYMGET('x') LINKCOLOR = EXPRESSION('1+2')"
                    " FONT = (\"A\", 2pt, bold) 'n' =| 'v' FRAME = box WIDTH = 3%;"
                    " CONTEXT 'c.d' / JUST = c; CLASS k FROM a;",
                    &object),
            ST_OK);
  ASSERT_EQ(host::store_save_object("one", object), ST_OK);
  void* loaded = store_and_load("one", object);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(source(loaded, "style"), source(object, "style"));
  // The loaded object is stored again under another name. Equal source alone could hide a field
  // that the source does not show; equal records leave less room for that.
  ASSERT_EQ(host::store_save_object("two", loaded), ST_OK);
  const std::string one = records("one");
  const std::string two = records("two");
  // Only the part after the first line is compared, as the two items were saved under different
  // names.
  EXPECT_EQ(one.substr(one.find('\n')), two.substr(two.find('\n')));
  // The scheme element is found again, under its latest name.
  void* renamed = nullptr;
  ASSERT_EQ(compile("style", "SCHEME 'A' / ACCENT1 = red; SCHEME 'B' /;", &renamed), ST_OK);
  ASSERT_EQ(host::store_save_object("renamed", renamed), ST_OK);
  // The rename must reach every place that holds the element's name, so the first name may not be
  // left anywhere in the records.
  EXPECT_EQ(records("renamed").find("\"@A\""), std::string::npos) << records("renamed");
  const StylePart* style = style_part_of_object(loaded);
  // The pointer to the scheme element must be set again by the load, so that the style knows its
  // scheme element without a SCHEME statement having been compiled.
  ASSERT_NE(style->scheme_element, nullptr);
}

TEST_F(StyleStoreTest, ImportHandsTheSheetToTheReaderEntry) {
  // The process id in the directory name keeps test runs that happen at the same time from sharing
  // or removing each other's sheet.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qor_style_import_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string sheet = (dir / "Sheet.css").string();
  // The stream is a temporary and closes at the end of this statement, so the sheet is completely
  // written before the first IMPORT reads it. Each medium holds one selector, which lets the
  // elements found tell which media were applied.
  std::ofstream(sheet) << "@media print { a { width: 1pt } }\n@media screen { b { width: 2pt } }\n";
  // The media are gathered in lower case; each IMPORT starts with none, so
  // that the sheet is read for "screen".
  const auto elements = [&](const std::string& body) {
    void* object = nullptr;
    EXPECT_EQ(compile("style", body, &object), ST_OK) << body;
    const std::string dump = host::template_dump(object);
    // Selectors arrive as context elements, shown with "!" in the dump, so "ab" means that both
    // media blocks were read and "b" that only the screen block was.
    std::string found;
    if (dump.find("!a") != std::string::npos) found += "a";
    if (dump.find("!b") != std::string::npos) found += "b";
    return found;
  };
  EXPECT_EQ(elements("IMPORT '" + sheet + "' Print, 'SCREEN';"), "ab");
  EXPECT_EQ(elements("IMPORT '" + sheet + "' print;"), "a");
  EXPECT_EQ(elements("IMPORT '" + sheet + "';"), "b");
  // A fileref name is cut to eight characters.
  host::fileref_set("LONGNAME", sheet);
  // LONGNAME9 has nine characters and only LONGNAME is registered, so the sheet is found only
  // because the ninth is cut off.
  EXPECT_EQ(elements("IMPORT LONGNAME9 print;"), "a");
  host::fileref_set("LONGNAME", "");
  std::filesystem::remove_all(dir);
}

// Each row of the reader's gradient table: the text the reader makes of a
// notation, and the notation written back, which the reader reads to the
// same text.
TEST_F(StyleStoreTest, GradientTextsBecomeNotation) {
  // In the gradient text r in front stands for repeating, and a letter before each number gives
  // its unit: d for deg, c for %, l for px, p for pt, m for em, x for ex and u for none. "@*" is a
  // stop without a position. So ":rlg:d45" with a stop at "@l20" becomes a repeating linear
  // gradient of 45deg whose stop ends in 20px. A circle given two equal radii is written with one
  // length and without the word circle.
  const ValueCase cases[] = {
      {":slg:tc ff0000ff@* 0000ffff@*", "linear-gradient(top, #FF0000FF, #0000FFFF)"},
      {":slg:cl ff0000ff@c0 0000ffff@c100", "linear-gradient(left, #FF0000FF 0%, #0000FFFF 100%)"},
      {":slg:br ff0000ff@* 0000ffff@*", "linear-gradient(bottom right, #FF0000FF, #0000FFFF)"},
      {":rlg:d45 ff0000ff@* 0000ffff@l20",
       "repeating-linear-gradient(45deg, #FF0000FF, #0000FFFF 20px)"},
      {":slg:d270 ff0000ff@* 0000ffff@*", "linear-gradient(270deg, #FF0000FF, #0000FFFF)"},
      {":slg:d180 ff0000ff@* 0000ffff@*", "linear-gradient(180deg, #FF0000FF, #0000FFFF)"},
      {":seg:c50 c50 fc ff0000ff@* 0000ffff@*",
       "radial-gradient(50% 50%, ellipse farthest-corner, #FF0000FF, #0000FFFF)"},
      {":scg:c50 c50 cs ff0000ff@* 0000ffff@*",
       "radial-gradient(50% 50%, circle closest-side, #FF0000FF, #0000FFFF)"},
      {":seg:c0 c0 fc ff0000ff@* 0000ffff@*",
       "radial-gradient(0% 0%, ellipse farthest-corner, #FF0000FF, #0000FFFF)"},
      {":seg:c20 c30 fc ff0000ff@* 0000ffff@*",
       "radial-gradient(20% 30%, ellipse farthest-corner, #FF0000FF, #0000FFFF)"},
      {":scg:c50 c50 l10 ff0000ff@c0 00ff00ff@c100",
       "radial-gradient(50% 50%, circle 10px, #FF0000FF 0%, #00FF00FF 100%)"},
      {":seg:c50 c50 l10 l20 ff0000ff@* 0000ffff@*",
       "radial-gradient(50% 50%, ellipse 10px 20px, #FF0000FF, #0000FFFF)"},
      {":scg:l10 c50 l20 l20 ff0000ff@* 0000ffff@*",
       "radial-gradient(10px 50%, 20px, #FF0000FF, #0000FFFF)"},
      {":scg:c50 c50 p72 ff0000ff@* 0000ffff@*",
       "radial-gradient(50% 50%, circle 72pt, #FF0000FF, #0000FFFF)"},
      {":seg:c50 c50 p28.346 p28.346 ff0000ff@* 0000ffff@*",
       "radial-gradient(50% 50%, ellipse 28.346pt 28.346pt, #FF0000FF, #0000FFFF)"},
      {":scg:c50 c50 p12 p12 ff0000ff@* 0000ffff@*",
       "radial-gradient(50% 50%, 12pt, #FF0000FF, #0000FFFF)"},
      {":slg:tc ff0000ff@p12.5 0000ffff@*", "linear-gradient(top, #FF0000FF 12.5pt, #0000FFFF)"},
      {":slg:tc ff000080@* 0000ffff@*", "linear-gradient(top, #FF000080, #0000FFFF)"},
      // A byte below 16 is written with a blank.
      {":rcg:m1 x2 fs  f 0 0ff@u3",
       "repeating-radial-gradient(1em 2ex, circle farthest-side, "
       "#0F0000FF 3)"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.setting);
    std::string out;
    // The return value is checked along with the text, since it alone tells whether the text was
    // read as a gradient.
    EXPECT_TRUE(host::gradient_spec_notation(c.setting, &out));
    EXPECT_EQ(out, c.written);
  }
  // Each text breaks the form in another place, among them an unknown gradient type, a stop
  // without its position, an unknown unit letter and an unknown direction. All of them must be
  // refused and not written back in part.
  for (const char* bad : {":slg:", ":xlg:tc ff0000ff@*", ":slg:tc ff0000ff", ":seg:c50 fc ff@*",
                          ":slg:tc ff0000ff@q1", ":slg:zz ff0000ff@*"}) {
    std::string out;
    EXPECT_FALSE(host::gradient_spec_notation(bad, &out)) << bad;
  }
  // In a style, a gradient text of BACKGROUNDIMAGE is written as notation.
  EXPECT_EQ(source_of("STYLE e / BACKGROUNDIMAGE = ':rlg:d45 ff0000ff@* 0000ffff@l20';"),
            "   style e /\n      backgroundimage = "
            "\"repeating-linear-gradient(45deg, #FF0000FF, #0000FFFF 20px)\";\n");
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// A damaged style item: the load fails with a status and a message naming
// the item; nothing crashes.
class StyleDamagedLoadTest : public StyleStoreTest {
 protected:
  // The offset of the n-th group written with `letters` in the "_def_" member.
  static size_t group_offset(const host::StoreMember& m, const std::string& letters, int n = 1) {
    // The layout has one line for each group: a kind letter, the offset in the data and the
    // group's letters. Finding offsets by the letters keeps the tests free of fixed positions,
    // which would shift with every change of the stored style.
    std::istringstream lines(m.layout);
    std::string line;
    while (std::getline(lines, line)) {
      char kind = 0;
      size_t offset = 0;
      char rest[64] = {};
      // The countdown stands last in the condition, so it runs only for lines that match in every
      // other respect; with n = 2 the first match lowers it to 1 and the second one returns. The
      // width 63 leaves room for the terminator in rest.
      if (std::sscanf(line.c_str(), "%c %zu %63s", &kind, &offset, rest) == 3 && kind == 'w' &&
          letters == rest && --n == 0) {
        return offset;
      }
    }
    // The failure is recorded, but the test is not stopped, so the caller goes on with offset 0.
    ADD_FAILURE() << "no group " << letters << " in\n" << m.layout;
    return 0;
  }
  // Stores the style, damages its records and loads it again.
  Status load_damaged(const std::function<void(host::StoreMember*)>& damage) {
    void* object = nullptr;
    // FONT comes first and gives the group with the double, COLOR gives the group that the
    // shortened data ends in. The damage functions look for these groups by their letters, so both
    // settings have to stay.
    EXPECT_EQ(compile("style", "STYLE e / FONT = (\"A\", 2pt) COLOR = red;", &object), ST_OK);
    EXPECT_EQ(host::store_save_object("damaged", object), ST_OK);
    host::StoreItem item;
    EXPECT_EQ(host::store_item_read("damaged", &item), ST_OK);
    // The member is changed in place inside item, which is then written back under the same name,
    // so the load meets the damaged bytes and not the object still in memory.
    damage(item.find("_def_"));
    EXPECT_EQ(host::store_item_write("damaged", item), ST_OK);
    // Saving and writing may leave messages too; clearing here makes sure that the one found below
    // comes from the load.
    host::host_records_clear();
    void* loaded = nullptr;
    const Status s = host::store_load_object("damaged", &loaded);
    // A failed load must not hand out a partly built object, so the pointer has to stay null in
    // every case that uses this helper.
    EXPECT_EQ(loaded, nullptr);
    EXPECT_TRUE(has_message("990/53 damaged")) << ::testing::PrintToString(messages());
    return s;
  }
};

TEST_F(StyleDamagedLoadTest, DamagedSettingsFailTheLoad) {
  // An unknown value kind.
  EXPECT_TRUE(
      status_is(load_damaged([](host::StoreMember* m) { m->data[group_offset(*m, "scc")] = 13; }),
                ST_LOAD_FAILED));
  // A unit outside 0 to 10.
  EXPECT_TRUE(status_is(load_damaged([](host::StoreMember* m) {
                          // After three ints, the double at its alignment, then the unit.
                          const size_t number =
                              (group_offset(*m, "iiidssss") + 12 + 7) & ~size_t{7};
                          // The three ints take 12 bytes, and the double begins at the next
                          // multiple of 8: a group at 104 gives 116, rounded up to 120, and the
                          // unit follows the 8 bytes of the double at 128. 11 is the first value
                          // above the permitted range.
                          m->data[number + 8] = 11;
                        }),
                        ST_LOAD_FAILED));
  // A count past the end.
  EXPECT_LT(
      load_damaged([](host::StoreMember* m) { m->data[group_offset(*m, "siiis") + 4] = 0x7F; }), 0);
  // A setting cut short: the data ends inside it.
  EXPECT_LT(load_damaged([](host::StoreMember* m) {
              // The group starts with two ints of four bytes, so keeping six bytes ends the data
              // in the middle of the second one.
              m->data.resize(group_offset(*m, "iisssss") + 6);
              // The layout describes offsets that the shortened data no longer has, so it is
              // dropped along with them.
              m->layout.clear();
            }),
            0);
}

}  // namespace
}  // namespace qor::testing
