// Style definitions through the template compiler and the host: TEMPLATE.STYLE
// compiles its statements (522), reads bracketed attribute lists for other
// templates (1825), and its elements keep the settings the host's 868 copied.
// Settings are checked as the compile dump shows them.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/parse.h"
#include "common/abi/style_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// Compiles one definition at a time and looks at the outcome as text: compile makes a template,
// runs the statements through compile_text and dumps the template, and setting_of cuts a single
// setting line out of that dump. Messages are checked separately through issued, which reads the
// host's records. Every object made on the way goes into objects_ and lives until TearDown, so
// last_ can still be queried after compile has returned.
class StyleCompileTest : public ModulesTest {
 protected:
  void TearDown() override {
    for (void* o : objects_) host::object_destroy(o);
  }
  // Hands the object over to the fixture and returns it, so that a creation can be wrapped in an
  // expression. A test must not destroy a kept object itself, because TearDown destroys everything
  // on the list.
  void* keep(void* o) {
    objects_.push_back(o);
    return o;
  }
  // A failed creation is reported by a non-fatal EXPECT, so the test goes on and shows its later
  // failures too.
  void* new_object(const char* kind) {
    void* o = nullptr;
    EXPECT_EQ(host::object_new("template", kind, &o), ST_OK);
    return keep(o);
  }
  // Compiles a style definition's statements; the dump of the template.
  Status compile(const std::string& text, std::string* dump = nullptr, const char* kind = "style") {
    // The kind defaults to a style, but the same path compiles "tree" and "basetest" definitions,
    // which is how styles nested in or attached to other templates are reached.
    void* object = new_object(kind);
    void* table = nullptr;
    // Each compile gets a fresh, empty table, so nothing can pass from one definition to the next
    // through it.
    host::object_new("collection", "associativeArray", &table);
    keep(table);
    const Status s = compile_text(object, table, text);
    // The dump is taken whatever the status was. Tests of failing definitions depend on this: they
    // check both the status and what the failed compile left in the template.
    if (dump != nullptr) *dump = host::template_dump(object);
    last_ = object;
    return s;
  }
  // The dump line of the first setting of the first element of `statement`.
  std::string setting_of(const std::string& statement) {
    // Only the first setting line is returned, so a statement given here should make one setting.
    // Searching with four blanks and cutting from at + 4 drops the indentation: with a match at 40
    // and the line's end at 75, the result is the 31 characters from 44 to 74. Without a setting
    // the whole dump comes back behind "(none)", so a failed comparison shows what was compiled
    // instead.
    std::string dump;
    EXPECT_EQ(compile(statement + "\nEND;", &dump), ST_OK) << statement << "\n" << dump;
    const size_t at = dump.find("    setting ");
    if (at == std::string::npos) return "(none) " + dump;
    return dump.substr(at + 4, dump.find('\n', at) - at - 4);
  }
  // Looks through everything recorded since the last host_records_clear. A test that compiles more
  // than once has to clear the records first, or a message of an earlier compile would satisfy the
  // check.
  bool issued(int32_t group, int32_t number) {
    for (const host::Recorded& r : host::host_records()) {
      if (r.group == group && r.number == number) return true;
    }
    return false;
  }
  // Owns the templates, tables and styles the test made; they are destroyed in the order they were
  // added.
  std::vector<void*> objects_;
  // The object of the latest compile, borrowed from objects_ and therefore valid until TearDown.
  void* last_ = nullptr;
};

// The statement stands without END, which setting_of appends; the expected text is the dump line
// without its indentation.
struct SettingCase {
  const char* statement;
  const char* expected;
};

// The kind number in the dump tells which form a value was read as: 1 is a reference, 2 a colour,
// 3 a font, 4 a length, 5 a text, 6 a switch, 7 a justification, 8 to 10 a font weight, style or
// width, 11 a format and 12 undefined. The keyword decides as much as the value does: solid is a
// text for BORDERSTYLE, while notacolour after COLOR stays a colour literal that merely shows no
// rgba.
TEST_F(StyleCompileTest, EachValueFormGivesItsSetting) {
  const SettingCase cases[] = {
      // Colours: several words make one literal; "#" and its digits are one word.
      {"STYLE a / BACKGROUNDCOLOR = light gray;",
       "setting BACKGROUND kind=2 value=light_gray rgba=ABABABFF"},
      {"STYLE a / COLOR = #ff00ff;", "setting FOREGROUND kind=2 value=#ff00ff rgba=FF00FFFF"},
      {"STYLE a / COLOR = medium blue;",
       "setting FOREGROUND kind=2 value=medium_blue rgba=0000FFFF"},
      {"STYLE a / BORDERCOLOR = dmblack;",
       "setting BORDERCOLOR kind=2 value=dmblack rgba=000000FF"},
      {"STYLE a / COLOR = accent1;", "setting FOREGROUND kind=2 value=accent1 literal"},
      {"STYLE a / COLOR = notacolour;", "setting FOREGROUND kind=2 value=notacolour"},
      // Fonts.
      {"STYLE a / FONT = (\"Arial\", 10pt, bold italic);",
       "setting FONT kind=3 face=Arial number=10 unit=pt weight=5 style=1 width=0"},
      {"STYLE a / FONT = heading_font;",
       "setting FONT kind=3 face=heading_font unit=none weight=0 style=0 width=0 literal"},
      {"STYLE a / FONT = (Courier, 8 pt, light slant wide);",
       "setting FONT kind=3 face=Courier number=8 unit=pt weight=2 style=2 width=4"},
      {"STYLE a / FONT = (\"Times\");",
       "setting FONT kind=3 face=Times unit=none weight=0 style=0 width=0"},
      {"STYLE a / FONT_FACE = Arial;", "setting FONTFAMILY kind=5 text=Arial unquoted"},
      {"STYLE a / FONTFAMILY = 'Times New Roman';",
       "setting FONTFAMILY kind=5 text=\"Times New Roman\""},
      // Lengths: the number and its unit, written together or apart.
      {"STYLE a / MARGINLEFT = *;", "setting MARGINLEFT kind=4 number=missing unit=none"},
      {"STYLE a / CELLWIDTH = 2.5ex;", "setting CELLWIDTH kind=4 number=2.5 unit=ex"},
      {"STYLE a / WIDTH = 2.5 ex;", "setting CELLWIDTH kind=4 number=2.5 unit=ex"},
      {"STYLE a / PADDING = 12;", "setting PADDING kind=4 number=12 unit=none"},
      // Texts, keywords of a set and images.
      {"STYLE a / PRETEXT = 'it''s';", "setting PRETEXT kind=5 text=it's"},
      {"STYLE a / FRAME = box;", "setting FRAME kind=5 text=box unquoted"},
      {"STYLE a / BORDERSTYLE = solid;", "setting BORDERSTYLE kind=5 text=solid unquoted"},
      {"STYLE a / BULLET = decimal_leading_zero;",
       "setting LISTSTYLETYPE kind=5 text=decimal_leading_zero unquoted"},
      {"STYLE a / LISTSTYLETYPE = 'x';", "setting LISTSTYLETYPE kind=5 text=x"},
      {"STYLE a / DISPLAY = table_cell;", "setting DISPLAY kind=5 text=table_cell unquoted"},
      {"STYLE a / BACKGROUNDIMAGE = 'a.png';", "setting BACKGROUNDIMAGE kind=5 text=a.png"},
      {"STYLE a / IMAGE = img.logo;", "setting BACKGROUNDIMAGE kind=5 text=img.logo unquoted"},
      {"STYLE a / PREIMAGE = logo;", "setting PREIMAGE kind=5 text=logo unquoted"},
      // A gradient notation becomes the gradient text; one that cannot be
      // read is kept as written.
      {"STYLE a / BACKGROUNDIMAGE = 'linear-gradient(red, blue)';",
       "setting BACKGROUNDIMAGE kind=5 text=\":slg:tc ff0000ff@* 0000ffff@*\""},
      {"STYLE a / BACKGROUNDIMAGE = 'linear-gradient(red blue)';",
       "setting BACKGROUNDIMAGE kind=5 text=\"linear-gradient(red blue)\""},
      // Switches, weights, undefined and formats.
      {"STYLE a / BODYSCROLLBAR = auto;", "setting BODYSCROLLBAR kind=6 value=-1"},
      {"STYLE a / ASIS = 5;", "setting ASIS kind=6 value=1"},
      {"STYLE a / FONT_WEIGHT = bold;", "setting FONTWEIGHT kind=8 weight=5"},
      {"STYLE a / FONTSTYLE = italic;", "setting FONTSTYLE kind=9 style=1"},
      {"STYLE a / FONTWIDTH = narrow;", "setting FONTWIDTH kind=10 width=3"},
      {"STYLE a / JUST = _undef_;", "setting JUST kind=12"},
      {"STYLE a / FONTSIZE = best12.;", "setting FONTSIZE kind=11 value=best12."},
      // References.
      {"STYLE a / COLOR = symget('mycolour');",
       "setting FOREGROUND kind=1 value=symget argument=mycolour ref=2"},
      {"STYLE a / BORDERWIDTH = fontsize('x');",
       "setting BORDERWIDTH kind=1 value=fontsize argument=x ref=0"},
      {"STYLE a / BORDERWIDTH = fontsize(BACKGROUNDCOLOR);",
       "setting BORDERWIDTH kind=1 value=fontsize argument=BACKGROUND ref=0"},
      {"STYLE a / PRETEXT = dynamic('d');",
       "setting PRETEXT kind=1 value=dynamic argument=d ref=6"},
      {"STYLE a / PRETEXT = resolve('r');",
       "setting PRETEXT kind=1 value=resolve argument=r ref=4"},
      {"STYLE a / PRETEXT = registry('k');",
       "setting PRETEXT kind=1 value=registry argument=k ref=3"},
      {"STYLE a / COLOR = my colours('x');",
       "setting FOREGROUND kind=1 value=my_colours argument=x ref=0"},
      // Marked assignments and quoted attribute names.
      {"STYLE a / BACKGROUNDCOLOR =| red;",
       "setting BACKGROUND kind=2 value=red rgba=FF0000FF marked"},
      {"STYLE a / COLOR =! red;", "setting FOREGROUND kind=2 value=red rgba=FF0000FF marked"},
      {"STYLE a / 'myattr' = 'x';", "setting 'myattr' kind=5 text=x"},
      {"STYLE a / 'mycolour' = dark red;",
       "setting 'mycolour' kind=2 value=dark_red rgba=BD0000FF"},
  };
  // Each statement is compiled into a template of its own, so no setting of an earlier row can
  // show up in a later one.
  for (const SettingCase& c : cases) {
    EXPECT_EQ(setting_of(c.statement), c.expected) << c.statement;
  }
}

// The attribute keywords as the statement grammar lists them.
std::vector<std::string> grammar_attribute_keywords() {
  // The grammar is read from the source tree at run time, so the test follows a change of the
  // keyword list by itself, and the tree named by QOR_SOURCE_DIR has to be present where the test
  // runs.
  std::ifstream in(QOR_SOURCE_DIR "/template/compile/style.grammar");
  std::stringstream text;
  text << in.rdbuf();
  const std::string grammar = text.str();
  // The newline on both sides makes the match a line that holds just this word, so a mention of
  // attribute_word inside a longer line is passed over. The rule must exist in this layout:
  // without a match start is npos and the substr below throws.
  const size_t start = grammar.find("\nattribute_word\n");
  // The rule runs to the first semicolon after its name, so none may occur inside it before its
  // end.
  const size_t end = grammar.find(';', start);
  std::istringstream rule(grammar.substr(start, end - start));
  std::vector<std::string> words;
  // Words are split at white space alone, so the colon and the bars of the rule count as
  // separators only where they stand apart from the keywords.
  for (std::string w; rule >> w;) {
    if (w == "attribute_word" || w == ":" || w == "|") continue;
    // A trailing "$" belongs to the grammar's notation and is cut off, so "COLOR$" would be tested
    // as "COLOR". Extraction with >> never yields an empty word, which keeps back() valid.
    if (w.back() == '$') w.pop_back();
    words.push_back(w);
  }
  return words;
}

// Runs every keyword of the grammar through the compiler, so a keyword added to the grammar but
// not tied to an attribute is noticed here. Adding one also means raising the expected count.
TEST_F(StyleCompileTest, EveryAttributeKeywordSetsAnAttribute) {
  const std::vector<std::string> keywords = grammar_attribute_keywords();
  // 160, and three for attributes that only an imported stylesheet sets
  // (ALTCOLOR, GRADIENTTRANSFORM, BACKGROUNDATTACHMENT).
  ASSERT_EQ(keywords.size(), 163u);
  for (const std::string& k : keywords) {
    // _undef_ is accepted by every attribute whatever its value type, so one statement form serves
    // colours, lengths, fonts and texts alike.
    const std::string got = setting_of("STYLE a / " + k + " = _undef_;");
    // An attribute that the dump can only show as 0 fails here, even though its value was read.
    EXPECT_EQ(got.find("setting 0 "), std::string::npos) << k << ": " << got;
    // This check also catches a keyword that set nothing at all: setting_of then returns its
    // "(none)" text, which passes the check above but holds no kind=12.
    EXPECT_NE(got.find(" kind=12"), std::string::npos) << k << ": " << got;
  }
  // Aliases set the attribute of the keyword they stand for.
  EXPECT_EQ(setting_of("STYLE a / TEXTALIGN = r;"), "setting JUST kind=7 value=R");
  // The dump names the attribute and not the keyword that was written, so OUTPUTWIDTH appears as
  // CELLWIDTH, just as WIDTH does in the table of value forms.
  EXPECT_EQ(setting_of("STYLE a / OUTPUTWIDTH = 1in;"),
            "setting CELLWIDTH kind=4 number=1 unit=in");
  EXPECT_EQ(setting_of("STYLE a / LEFTMARGIN = 1in;"),
            "setting MARGINLEFT kind=4 number=1 unit=in");
}

TEST_F(StyleCompileTest, EveryUnitSwitchJustificationAndFontWord) {
  // A word as written in a statement and the way the dump shows it. In the justification table the
  // first member is a whole assignment, because the keyword changes from row to row there.
  struct Word {
    const char* value;
    const char* shown;
  };
  // Joined and separate spellings are mixed on purpose, as "12pt" and "12 pt" reach the compiler
  // as different tokens or token pairs but must give one unit. "%" and "pct" are two spellings of
  // the same unit, shown as "%".
  const Word units[] = {{"12pt", "pt"},   {"12 pt", "pt"}, {"1in", "in"},   {"2 cm", "cm"},
                        {"3px", "px"},    {"50%", "%"},    {"50 pct", "%"}, {"4mm", "mm"},
                        {"5 spx", "spx"}, {"2.5ex", "ex"}, {"6em", "em"},   {"7 pc", "pc"}};
  for (const Word& w : units) {
    // The numbers differ from row to row, so only the unit part of the line is searched for
    // instead of comparing the whole line.
    const std::string got = setting_of(std::string("STYLE a / MARGIN = ") + w.value + ";");
    EXPECT_NE(got.find(std::string(" unit=") + w.shown), std::string::npos)
        << w.value << ": " << got;
  }
  // A switch has three states: the on words give 1, the off words 0 and auto gives -1. Numbers are
  // reduced to the same range: 0 stays 0 here, and the 5 given to ASIS in the table of value forms
  // becomes 1.
  const Word switches[] = {{"on", "1"},    {"yes", "1"},  {"true", "1"}, {"_on_", "1"},
                           {"_yes_", "1"}, {"off", "0"},  {"no", "0"},   {"false", "0"},
                           {"_off_", "0"}, {"_no_", "0"}, {"0", "0"},    {"auto", "-1"}};
  for (const Word& w : switches) {
    EXPECT_EQ(setting_of(std::string("STYLE a / PROTECTSPECIALCHARS = ") + w.value + ";"),
              std::string("setting PROTECTSPECIALCHARS kind=6 value=") + w.shown)
        << w.value;
  }
  // Full words and their abbreviations end as one capital letter. The letter alone does not tell
  // the direction: JUST = c and VJUST = c both show C, while VJUST = middle is kept apart as M.
  const Word justifications[] = {
      {"JUST = L", "L"},          {"JUST = left", "L"},    {"TEXTALIGN = r", "R"},
      {"JUST = right", "R"},      {"JUST = c", "C"},       {"JUST = center", "C"},
      {"JUST = d", "D"},          {"JUST = dec", "D"},     {"JUST = j", "J"},
      {"JUST = justify", "J"},    {"VJUST = t", "T"},      {"VJUST = top", "T"},
      {"VERTICALALIGN = b", "B"}, {"VJUST = bottom", "B"}, {"VJUST = m", "M"},
      {"VJUST = middle", "M"},    {"VJUST = c", "C"},      {"CONTENTPOSITION = top", "T"}};
  for (const Word& w : justifications) {
    const std::string got = setting_of(std::string("STYLE a / ") + w.value + ";");
    EXPECT_NE(got.find(std::string("kind=7 value=") + w.shown), std::string::npos)
        << w.value << ": " << got;
  }
  // The numbers are codes and not a scale: medium is 0 and so comes before extra_light at 1. Code
  // that compares weights by size would get them wrong.
  const Word weights[] = {{"medium", "0"},     {"extra_light", "1"}, {"light", "2"},
                          {"demi_light", "3"}, {"demi_bold", "4"},   {"bold", "5"},
                          {"extra_bold", "6"}};
  for (const Word& w : weights) {
    EXPECT_EQ(setting_of(std::string("STYLE a / FONTWEIGHT = ") + w.value + ";"),
              std::string("setting FONTWEIGHT kind=8 weight=") + w.shown);
  }
  const Word styles[] = {{"roman", "0"}, {"italic", "1"}, {"slant", "2"}};
  for (const Word& w : styles) {
    EXPECT_EQ(setting_of(std::string("STYLE a / FONT_STYLE = ") + w.value + ";"),
              std::string("setting FONTSTYLE kind=9 style=") + w.shown);
  }
  // As with the weights, the neutral word has code 0, and the remaining widths count up from the
  // narrowest, extra_compressed, at 1 to expanded at 5.
  const Word widths[] = {{"normal", "0"},     {"extra_compressed", "1"},
                         {"compressed", "2"}, {"narrow", "3"},
                         {"wide", "4"},       {"expanded", "5"}};
  for (const Word& w : widths) {
    EXPECT_EQ(setting_of(std::string("STYLE a / FONT_WIDTH = ") + w.value + ";"),
              std::string("setting FONTWIDTH kind=10 width=") + w.shown);
  }
}

// All of these values end as kind 1, and ref tells where the value will come from: 2 for symget, 5
// for an expression and 6 for dynamic. A name between underscores is turned into an expression
// without any function being written.
TEST_F(StyleCompileTest, ExpressionsAndDeclaredNamesBecomeReferences) {
  EXPECT_EQ(setting_of("STYLE a / COLOR = _myvar_;"),
            "setting FOREGROUND kind=1 value=expression argument=_myvar_ ref=5 compiled=_myvar_");
  // The argument keeps the expression as the user wrote it, while compiled holds the form made
  // from it, here with parentheses around the operation.
  EXPECT_EQ(
      setting_of("STYLE a / PRETEXT = expression('a + 1');"),
      "setting PRETEXT kind=1 value=expression argument=\"a + 1\" ref=5 compiled=\"(a + 1)\"");
  // A name declared in the definition around a nested style.
  define_basetest_class();
  std::string dump;
  // The declarations stand in the outer definition and the uses in the nested one, so the lookup
  // has to go outwards. mc was declared by MVAR and becomes a symget reference; dc was declared by
  // DYNAMIC and becomes a dynamic one. Without the declarations such bare words after COLOR would
  // be plain colour literals, as notacolour is.
  ASSERT_EQ(compile("MVAR mc; DYNAMIC dc;\n"
                    "DEFINE STYLE inner; STYLE e, f / COLOR = mc BORDERCOLOR = dc "
                    "BACKGROUNDCOLOR = _x_; END;\nEND;",
                    &dump, "basetest"),
            ST_OK)
      << dump;
  // The nested style is indented two columns deeper than a style on its own. The text runs on into
  // element f to show that each name of the list "e, f" receives the settings of the statement.
  const std::string expected =
      "    element style e\n"
      "      setting FOREGROUND kind=1 value=symget argument=mc ref=2\n"
      "      setting BORDERCOLOR kind=1 value=dynamic argument=dc ref=6\n"
      "      setting BACKGROUND kind=1 value=expression argument=_x_ ref=5 compiled=_x_\n"
      "    element style f\n"
      "      setting FOREGROUND kind=1 value=symget argument=mc ref=2\n";
  EXPECT_NE(dump.find(expected), std::string::npos) << dump;
}

TEST_F(StyleCompileTest, ElementsTheirKindsNamesAndInheritance) {
  std::string dump;
  // One definition goes through every element statement. Body gets red, blue and, through EDIT,
  // green, yet ends with a single FOREGROUND that still stands before FONTSIZE. The second SCHEME
  // adds no element of its own: it renames the first and puts DARK1 behind the settings already
  // there.
  ASSERT_EQ(compile("STYLE Body FROM Document 'the body' / COLOR = red COLOR = blue "
                    "FONTSIZE = 3pt;\n"
                    "CLASS Table;\n"
                    "CONTEXT 'td.x', 'th' FROM Body / PADDING = 2px;\n"
                    "REPLACE Own FROM _SELF_;\n"
                    "EDIT Body / COLOR = green;\n"
                    "SCHEME 'office' / ACCENT1 = blue BODY_FONT = (\"Calibri\");\n"
                    "SCHEME 'second' / DARK1 = black;\n"
                    "END;",
                    &dump),
            ST_OK)
      << dump;
  // The whole dump is compared, so an extra element fails the test as well. Context names are
  // shown with "!" and the scheme with "@", and Own has no "from" because its parent was given as
  // _SELF_.
  const std::string expected =
      "define TEMPLATE.STYLE\n"
      "  element style Body from Document\n"
      "    setting FOREGROUND kind=2 value=green rgba=00FF00FF\n"
      "    setting FONTSIZE kind=4 number=3 unit=pt\n"
      "  element class Table\n"
      "  element context !td.x from Body\n"
      "    setting PADDING kind=4 number=2 unit=px\n"
      "  element context !th from Body\n"
      "    setting PADDING kind=4 number=2 unit=px\n"
      "  element style Own\n"
      "  element scheme @second\n"
      "    setting ACCENT1 kind=2 value=blue rgba=0000FFFF\n"
      "    setting BODY_FONT kind=3 face=Calibri unit=none weight=0 style=0 width=0\n"
      "    setting DARK1 kind=2 value=black rgba=000000FF\n"
      "end\n";
  EXPECT_EQ(dump, expected);
  // The element's text is its NOTES.
  void* body = nullptr;
  // The first record carries the name in, and the second is where the method puts the object it
  // finds; that is why find[1] is read only after the call.
  ArgRecord find[2] = {arg_string(0, host_string_intern(nullptr, "Body", 4)),
                       arg_object(0, nullptr)};
  invoke_method(last_, nullptr, MID_FIND_NESTED, 2, find);
  body = find[1].as_ptr();
  ASSERT_NE(body, nullptr);
  ArgRecord notes = arg_empty(ARG_NOTES);
  object_get_attributes(body, 1, &notes);
  // The type must be known before the pointer is cast to a HostString, so this is an ASSERT and
  // stops the test.
  ASSERT_EQ(notes.type, AT_STRING);
  EXPECT_EQ(std::string(static_cast<const HostString*>(notes.as_ptr())->text), "the body");
}

TEST_F(StyleCompileTest, BaseStatementsOfAStyle) {
  std::string dump;
  // LIGHT_ON_DARK without a value means on, and PRIVATE = no means off. Both still appear in the
  // dump, which shows a switch that was set to off and not only those that are on.
  ASSERT_EQ(compile("PARENT = base.styles; LIGHT_ON_DARK; PRIVATE = no; NOTES 'n';\n"
                    "STYLE a / COLOR = red;\nEND;",
                    &dump),
            ST_OK);
  // The dump groups by category and not by statement order: attributes come first, then switches,
  // then elements. NOTES was written last of the base statements but is listed above both
  // switches.
  EXPECT_EQ(dump,
            "define TEMPLATE.STYLE\n"
            "  attribute PARENT = \"base.styles\" (text, parent)\n"
            "  attribute NOTES = \"n\" (text, quoted) hidden\n"
            "  switch LIGHT_ON_DARK = on\n"
            "  switch PRIVATE = off\n"
            "  element style a\n"
            "    setting FOREGROUND kind=2 value=red rgba=FF0000FF\n"
            "end\n");
}

TEST_F(StyleCompileTest, EditFindsItsNameAsWritten) {
  std::string dump;
  // After a CONTEXT statement, EDIT still looks up the plain name.
  ASSERT_EQ(compile("STYLE a; CONTEXT 'td'; EDIT a / COLOR = red;\nEND;", &dump), ST_OK) << dump;
  EXPECT_NE(dump.find("  element style a\n    setting FOREGROUND kind=2 value=red"),
            std::string::npos)
      << dump;
  // EDIT of an element that does not exist applies nothing and fails.
  host::host_records_clear();
  // The failing compile still fills the dump, and the check below uses it to show that COLOR was
  // neither put on another element nor on a newly made one.
  EXPECT_LT(compile("EDIT missing / COLOR = red;\nEND;", &dump), 0);
  EXPECT_TRUE(issued(580, 206));
  EXPECT_EQ(dump.find("setting"), std::string::npos) << dump;
}

TEST_F(StyleCompileTest, WrongValuesFailWithLineAndColumn) {
  // Each text is well formed up to one wrong value, so the failure comes from the value's type and
  // not from an unknown keyword. solid, for instance, is valid for BORDERSTYLE but does not belong
  // to the words of FRAME.
  const char* bad[] = {
      "STYLE a / COLOR = 12pt;",             // a length for a colour
      "STYLE a / MARGIN = red;",             // a colour word for a length
      "STYLE a / FONT = (\"Arial\", 10pt;",  // an unclosed font
      "STYLE a / FRAME = solid;",            // a word of another set
      "SCHEME office;",                      // a scheme is named by a quoted string
  };
  for (const char* text : bad) {
    // Cleared for each text, since all of them are expected to give the same message and the first
    // one would otherwise vouch for the rest.
    host::host_records_clear();
    std::string dump;
    EXPECT_LT(compile(std::string(text) + "\nEND;", &dump), 0) << text;
    EXPECT_TRUE(issued(992, 1)) << text;
  }
}

TEST_F(StyleCompileTest, LimitsOfTheNameBufferAndOfElementsPerStatement) {
  std::string words;
  // The words of a colour are joined by underscores into one name, so 120 words of four letters
  // make 480 letters and 119 joins, 599 characters in all, which is more than a name may have.
  for (int i = 0; i < 120; ++i) words += " word";
  host::host_records_clear();
  EXPECT_LT(compile("STYLE a / COLOR =" + words + ";\nEND;"), 0);
  EXPECT_TRUE(issued(990, 185));
  std::string names = "STYLE n0";
  // Counting from n0 to n100 gives 101 names, one above the limit; the loop further down stops at
  // n99 and so gives exactly one hundred.
  for (int i = 1; i <= 100; ++i) names += ", n" + std::to_string(i);
  host::host_records_clear();
  EXPECT_LT(compile(names + " / COLOR = red;\nEND;"), 0);
  EXPECT_TRUE(issued(990, 186));
  // A hundred names are allowed.
  names = "STYLE n0";
  for (int i = 1; i < 100; ++i) names += ", n" + std::to_string(i);
  std::string dump;
  EXPECT_EQ(compile(names + " / COLOR = red;\nEND;", &dump), ST_OK);
  // The last name is checked because it shows that the settings reached the end of the list and
  // not only its first elements.
  EXPECT_NE(dump.find("element style n99\n    setting FOREGROUND"), std::string::npos);
}

// An element holding many settings (a stylesheet gives one hundreds) keeps
// each attribute once: a later setting replaces the earlier one where it
// stands, and a new attribute goes last, however long the list is.
TEST_F(StyleCompileTest, LaterSettingsReplaceTheirAttributeWhereItStands) {
  const std::vector<std::string> keywords = grammar_attribute_keywords();
  // Counts the setting lines of a dump. The blanks around the word keep it from matching inside a
  // longer word, and searching on from at + 1 leaves the match just counted.
  const auto settings_in = [](const std::string& dump) {
    size_t n = 0;
    for (size_t at = dump.find(" setting "); at != std::string::npos;
         at = dump.find(" setting ", at + 1)) {
      ++n;
    }
    return n;
  };
  struct Case {
    size_t settings;  // the element holds before the edit
    const char* name;
  };
  // The sizes include the COLOR and FONTSIZE that every statement ends with, so 3 means one
  // further keyword. 7 and 8 lie on either side of the length at which, by the case names, the
  // list gets an index; 60 is well beyond it.
  for (const Case& c : {Case{3, "short"}, Case{7, "just below the index"},
                        Case{8, "indexed on its last setting"}, Case{60, "long"}}) {
    // Keywords are added until the element holds that many settings (some
    // keywords are aliases of others).
    std::string statement;
    std::string before;
    // The element is compiled anew after each added keyword and its settings are counted in the
    // dump, because an alias of an earlier keyword does not make the list longer. A pass adds at
    // most one setting after the first, so the wanted size is not jumped over.
    for (size_t k = 0; settings_in(before) < c.settings && k < keywords.size(); ++k) {
      statement += " " + keywords[k] + " = _undef_";
      ASSERT_EQ(compile("STYLE a /" + statement + " COLOR = red FONTSIZE = 3pt;\nEND;", &before),
                ST_OK);
    }
    ASSERT_EQ(settings_in(before), c.settings) << c.name << "\n" << before;
    statement = "STYLE a /" + statement + " COLOR = red FONTSIZE = 3pt;\n";
    std::string after;
    // The edit sets COLOR twice, with a new attribute in between, so the second assignment has to
    // find an attribute that was already replaced once. 'x' and 'X' do the same for a quoted name
    // that was added only by this edit.
    ASSERT_EQ(compile(statement + "EDIT a / FONTSIZE = 4pt COLOR = blue 'x' = 'one' 'X' = 'two'"
                                  " COLOR = green;\nEND;",
                      &after),
              ST_OK)
        << c.name;
    // The expected dump is made from the earlier one by exchanging just the changed values, so any
    // setting that moved, vanished or was doubled makes the comparison fail.
    std::string expected = before;
    // An ASSERT inside a lambda leaves only the lambda. A missing text is reported here, and the
    // test itself still goes on to the comparison.
    const auto change = [&](const std::string& from, const std::string& to) {
      const size_t at = expected.find(from);
      ASSERT_NE(at, std::string::npos) << c.name << ": " << from << "\n" << before;
      expected.replace(at, from.size(), to);
    };
    change("value=red rgba=FF0000FF", "value=green rgba=00FF00FF");
    change("number=3 unit=pt", "number=4 unit=pt");
    // A quoted attribute name is the same whatever its case: the later
    // setting takes its place.
    change("end\n", "    setting 'X' kind=5 text=two\nend\n");
    EXPECT_EQ(after, expected) << c.name;
  }
}

// A literal's colour is read once per text while the name tables live: many
// texts in turn (more than are kept at once, so that they push each other
// out) each keep their own colour, and a user colour name reads as the
// colour cache has it, which holds until the tables start again.
TEST_F(StyleCompileTest, LiteralColoursAreReadOncePerTextUntilTheTaskEnds) {
  std::string statements;
  std::vector<std::string> expected;
  // All 150 colours are used once before any is used again. In the second round the early texts
  // have had many others after them, so they must give the right colour even if their first
  // reading is no longer kept.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 150; ++i) {
      char hex[8];
      // The first byte is i itself, which makes every text different. For i = 10 the bytes are 0A,
      // F5 and 46, so the text is #0AF546 and the dump shows rgba=0AF546FF. The mask keeps the
      // third product within two digits, and eight characters leave room for six digits and the
      // terminator.
      std::snprintf(hex, sizeof hex, "%02X%02X%02X", i, 255 - i, (i * 7) & 255);
      statements += "STYLE e" + std::to_string(i) + "_" + std::to_string(round) + " / COLOR = #" +
                    hex + ";\n";
      expected.push_back(std::string("value=#") + hex + " rgba=" + hex + "FF");
    }
  }
  std::string dump;
  ASSERT_EQ(compile(statements + "END;", &dump), ST_OK);
  size_t at = 0;
  for (const std::string& e : expected) {
    // Each search starts at the previous match, so the colours must also appear in the order of
    // the statements, and a second-round element cannot be satisfied by its first-round twin.
    at = dump.find(e, at);
    ASSERT_NE(at, std::string::npos) << e;
  }

  struct Case {
    const char* bytes;  // the user colour's value in the settings store
    bool restart;       // the name tables start again first
    const char* rgba;
  };
  // The rows depend on their order. The second changes the stored value without a restart and
  // still expects the colour of the first; the third stores the same bytes again and sees them
  // because the tables start anew.
  const Case cases[] = {
      {"\x01\x02\x03", false, "rgba=010203FF"},
      {"\x04\x05\x06", false, "rgba=010203FF"},  // the cache's reading holds
      {"\x04\x05\x06", true, "rgba=040506FF"},
      {"\x07\x08\x09", true, "rgba=070809FF"},
  };
  for (const Case& c : cases) {
    host::settings_set("COLORNAMES", "ACTIVE", host::SETTING_TEXT, "Mine");
    // The value is handed over without a length, so the byte strings in the table contain no zero
    // byte.
    host::settings_set("COLORNAMES\\Mine", "Brand", host::SETTING_BINARY, c.bytes);
    // The restart has to follow the store's change and precede the compile, so that the first
    // lookup of Brand afterwards meets the new value.
    if (c.restart) host::name_tables_restart();
    EXPECT_EQ(setting_of("STYLE a / COLOR = Brand;"),
              std::string("setting FOREGROUND kind=2 value=Brand ") + c.rgba);
  }
  // Both steps are needed: clearing the settings removes Brand from the store, and the restart
  // drops the reading of it that later tests would otherwise still get.
  host::settings_clear();
  host::name_tables_restart();
}

TEST_F(StyleCompileTest, ImportIsAnnouncedAndHandedToTheTemplate) {
  host::host_records_clear();
  // A sheet that cannot be read fails the definition rather than let it go
  // on without the sheet.
  std::string dump;
  EXPECT_LT(compile("IMPORT 'sheet.css' screen, print;\nSTYLE a / COLOR = red;\nEND;", &dump), 0);
  EXPECT_TRUE(issued(580, 788));
  EXPECT_TRUE(issued(990, 441));
}

// --- the attribute-list parse (1825)

class StyleBlockTest : public StyleCompileTest {
 protected:
  // What one call of the list reader left behind. The flags are named after their argument
  // positions, 2 for formats and 3 for references.
  struct Result {
    Status status;
    bool flag2, flag3;
    std::string dump;
    std::string after;  // the token the track delivers after the list
  };
  // Calls the reader directly, without a surrounding template. The arguments are the token track,
  // the terminator, the two permission flags and then any number of attribute ids that may not be
  // set.
  Result read(const std::string& text, bool formats, bool references,
              std::vector<int32_t> refused = {}) {
    void* style = new_object("style");
    void* track = nullptr;
    host_tokens_create(nullptr, &track);
    host_tokens_set_text(track, text.data(), static_cast<int32_t>(text.size()));
    std::vector<ArgRecord> args = {arg_handle(0, track), arg_text(0, "]"), arg_yesno(0, formats),
                                   arg_yesno(0, references)};
    // The refused ids have no count of their own; the reader can tell how many there are only from
    // the total number of arguments.
    for (int32_t id : refused) args.push_back(arg_int(0, id));
    Result r{};
    r.status = invoke_method(style, nullptr, MID_STYLE_READ_BLOCK,
                             static_cast<int32_t>(args.size()), args.data());
    // The same two records serve as input and output: they go in as permissions and are read back
    // here after the call has rewritten them.
    r.flag2 = args[2].as_yes();
    r.flag3 = args[3].as_yes();
    r.dump = host::template_dump(style);
    // One more token is taken to see where the reader stopped. It is copied by its length into the
    // result before the track is destroyed, so nothing in Result refers to the track.
    Token* next = host_tokens_next(track, 0, nullptr, 0);
    r.after = std::string(next->raw, static_cast<size_t>(next->raw_length));
    host_tokens_destroy(track);
    return r;
  }
};

TEST_F(StyleBlockTest, ReadsUpToTheTerminatorAndRewritesTheFlags) {
  // The next token is LHS and not "]", which shows that the reader consumes the terminator itself.
  Result r = read("COLOR = red FONTSIZE = 12pt] LHS", true, true);
  EXPECT_EQ(r.status, ST_OK);
  EXPECT_TRUE(r.flag2);
  EXPECT_TRUE(r.flag3);
  EXPECT_NE(r.dump.find("  setting FOREGROUND kind=2 value=red rgba=FF0000FF\n"
                        "  setting FONTSIZE kind=4 number=12 unit=pt\n"),
            std::string::npos)
      << r.dump;
  EXPECT_EQ(r.after, "LHS");
  // An empty list holds no settings: both flags come back off.
  r = read("] x", true, true);
  EXPECT_EQ(r.status, ST_OK);
  EXPECT_FALSE(r.flag2);
  EXPECT_FALSE(r.flag3);
  EXPECT_EQ(r.after, "x");
}

TEST_F(StyleBlockTest, RefusedFormsAndAttributes) {
  host::host_records_clear();
  // A format value is given while formats are not permitted. The status reports the refusal, but
  // the list is still read to its terminator, so the caller can go on with the token after it.
  Result r = read("FONTSIZE = best12. ] x", false, true);
  EXPECT_EQ(r.status, static_cast<Status>(0x80000000u));
  EXPECT_TRUE(issued(580, 215));
  EXPECT_EQ(r.after, "x");

  host::host_records_clear();
  // The same with the flags exchanged: formats are permitted and references are not, and the
  // message number differs so that the user can tell the two apart.
  r = read("COLOR = symget('c') ] x", true, false);
  EXPECT_EQ(r.status, static_cast<Status>(0x80000000u));
  EXPECT_TRUE(issued(580, 216));
  EXPECT_EQ(r.after, "x");

  // An attribute that is not allowed here (given by an alias of it) is not
  // applied; the others are.
  host::host_records_clear();
  // 427 is the id under which BACKGROUND is refused. Unlike a refused value form, a refused
  // attribute leaves the status at ST_OK: the message is issued, this setting is dropped and COLOR
  // after it is applied.
  r = read("BACKGROUNDCOLOR = red COLOR = blue ] x", true, true, {427});
  EXPECT_EQ(r.status, ST_OK);
  EXPECT_TRUE(issued(580, 223));
  EXPECT_EQ(r.dump.find("BACKGROUND "), std::string::npos) << r.dump;
  EXPECT_NE(r.dump.find("setting FOREGROUND kind=2 value=blue"), std::string::npos) << r.dump;
  EXPECT_EQ(r.after, "x");
}

TEST_F(StyleBlockTest, StyleBlocksInATree) {
  std::string dump;
  // A name followed by a list gives two attributes: STYLE keeps the name and STYLE_OVERRIDE holds
  // an object with the settings. LHS after the block shows that the tree's own parse takes over
  // again behind the bracket.
  ASSERT_EQ(compile("STYLE = Data [ BACKGROUNDCOLOR = red FONT_SIZE = 12pt ];\nLHS = 'x';\nEND;",
                    &dump, "tree"),
            ST_OK)
      << dump;
  EXPECT_NE(dump.find("  attribute STYLE = \"Data\" (text)\n"
                      "  attribute STYLE_OVERRIDE = (object)\n"
                      "    setting BACKGROUND kind=2 value=red rgba=FF0000FF\n"
                      "    setting FONTSIZE kind=4 number=12 unit=pt\n"
                      "  attribute LHS = \"x\" (text, quoted)\n"),
            std::string::npos)
      << dump;
  // Braces enclose a list as well as brackets do, and the style name before it may be left out.
  ASSERT_EQ(compile("STYLE = { COLOR = blue };\nEND;", &dump, "tree"), ST_OK) << dump;
  EXPECT_NE(dump.find("    setting FOREGROUND kind=2 value=blue"), std::string::npos) << dump;
  // A bad value fails the definition; the parse goes on after the block.
  host::host_records_clear();
  EXPECT_LT(compile("STYLE = [ COLOR = 12pt ];\nLHS = 'y';\nEND;", &dump, "tree"), 0);
  EXPECT_TRUE(issued(992, 1));
}

}  // namespace
}  // namespace qor::testing
