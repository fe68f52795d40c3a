// Fonts, text, display and lists, graph drawing styles, paging and generated
// content of a stylesheet, read by qor css and written back by qor source:
// each case is a rule of its own, compared by the settings qor source writes
// for it (in store order) and by the reader's messages.
#include "tests/host/css_case_fixture.h"

namespace qor::testing_store {
namespace {

// Carries a case from rule to verdict: check_source wraps the declarations in a p rule, read_sheet
// has run_case store the sheet and hand back its written source, and settings_of cuts one
// element's settings out of that text. The settings are compared as one string, so their order
// counts as much as their values: "fontsize = 12pt; fontweight = bold" would not match a case that
// lists the weight first.
class CssTextTest : public CssCaseTest {
 protected:
  // Reads the sheet and returns the written-back settings of the element
  // `name`.
  std::string read_sheet(const std::string& sheet, const std::string& name, std::string* messages) {
    return settings_of(run_case(sheet, "source", messages), name);
  }

  // The settings lines of "context 'NAME' /" up to the one ending in ';'.
  static std::string settings_of(const std::string& source, const std::string& name) {
    // Walks the source as a two-state scan: lines are passed over until the element's opening line
    // is met, then gathered until one ends in ';'. The first block with that name wins. A name
    // that is not found gives an empty string, the same answer as a block without settings, so a
    // case expecting "" accepts both.
    std::istringstream in(source);
    std::string line;
    std::string out;
    bool inside = false;
    while (std::getline(in, line)) {
      const size_t first = line.find_first_not_of(' ');
      // A blank line has to be dropped here: substr with npos as its start would throw, and
      // line.back() further down needs at least one character.
      if (first == std::string::npos) continue;
      line = line.substr(first);
      if (!inside) {
        // The whole line must match, quotes and trailing slash included, so asking for 'p' does
        // not stop at 'p:before'. The opening line itself is not added to the result.
        if (line == "context '" + name + "' /") inside = true;
        continue;
      }
      // Looks at the last character alone, so a ';' inside a quoted setting such as "a;b" does not
      // end the block.
      const bool last = line.back() == ';';
      if (last) line.pop_back();
      // Joins before each setting but the first, which leaves no separator at the end: the lines
      // "fontstyle = italic" and "fontweight = bold;" become "fontstyle = italic; fontweight =
      // bold".
      if (!out.empty()) out += "; ";
      out += line;
      if (last) break;
    }
    return out;
  }

  // Here a case's `stored` is the written-back settings joined by "; ".
  void check_source(const Case& c) {
    // The wrapper adds a blank and a closing brace but no ';'. A case without its own ';' is
    // therefore ended by the brace, and that blank can show up in the result: "font-size: big" is
    // reported as "(big )" and "display-opts: all" is stored as "all " with the blank kept.
    std::string messages;
    EXPECT_EQ(read_sheet(std::string("p { ") + c.declarations + " }\n", "p", &messages), c.stored)
        << c.declarations << "\n"
        << messages;
    // Runs even when the settings differ, because EXPECT_EQ does not leave the function; one run
    // then shows both what was stored and what was reported.
    check_messages(c, messages);
  }
};

// The shorthand is read part by part, and what was read before a fault stays: "font: bold Sans;"
// keeps the weight, reports Sans as a bad size and sets no family. A line height is checked but
// gets no setting, so "12pt/14pt" gives fontsize alone and "12pt/abc" adds a message while size
// and family survive. The single word menu passes without settings, but is refused once more text
// follows it.
TEST_F(CssTextTest, FontShorthand) {
  // Each entry holds the declarations, the expected settings and the expected message. A family
  // list is written as one quoted text with its inner quotes doubled: the list "Sans One", serif
  // comes back between outer quotes as ""Sans One"", serif, which is why three quotes stand
  // together at its start.
  const Case cases[] = {
      {"font: italic bold 12pt/14pt \"Sans One\", serif;",
       "fontstyle = italic; fontweight = bold; fontsize = 12pt; "
       "fontfamily = \"\"\"Sans One\"\", serif\"",
       ""},
      {"font: small-caps italic bold 12pt Sans;",
       "fontstyle = italic; fontweight = bold; fontsize = 12pt; fontfamily = \"Sans\"", ""},
      {"font: bold Sans;", "fontweight = bold", "Invalid font-size value (Sans)"},
      {"font: 12pt/inherit Sans;", "fontsize = 12pt; fontfamily = \"Sans\"", ""},
      {"font: 12pt/abc Sans;", "fontsize = 12pt; fontfamily = \"Sans\"",
       "Invalid line-height value (abc )"},
      {"font: menu;", "", ""},
      {"font: menu 12pt;", "", "Invalid font value (12pt)"},
      {"font: italic;", "fontstyle = italic", ""},
      {"font: oblique 100 x-small serif;",
       "fontstyle = slant; fontweight = extra_light; fontsize = 2; fontfamily = \"serif\"", ""},
      // The size look-ahead ends the passes before the weight.
      {"font: normal normal 12 Sans;", "fontstyle = roman; fontfamily = \"Sans\"", ""},
      {"font: inherit;", "", ""},
      {"font: bold 14pt Sans !important;",
       "fontweight = bold; fontsize = 14pt; fontfamily = \"Sans\"", ""},
      {"font:\n italic\n bold 12pt\n Sans;",
       "fontstyle = italic; fontweight = bold; "
       "fontsize = 12pt; fontfamily = \"Sans\"",
       ""},
  };
  for (const Case& c : cases) check_source(c);
}

// Size words become numbers or percentages: x-small is 2, xx-large is 7, larger is 130% and
// smaller is 80%. A number needs a unit unless it is 0, so "12" sets nothing while "0" is stored;
// a blank before the unit is accepted, as in "12 pt". Trailing letters do not undo a size already
// read: "12ptx" stores 12pt and is reported as well.
TEST_F(CssTextTest, FontProperties) {
  // Weights map from words and hundreds alike, lighter to medium and 900 to extra_bold. Properties
  // that are known but have no setting, such as font-variant: small-caps or font-size-adjust,
  // expect an empty result with no message text, unlike a bad value such as "caps".
  const Case cases[] = {
      {"font-size: larger", "fontsize = 130%", ""},
      {"font-size: smaller", "fontsize = 80%", ""},
      {"font-size: x-small", "fontsize = 2", ""},
      {"font-size: xx-large", "fontsize = 7", ""},
      {"font-size: 12pt", "fontsize = 12pt", ""},
      {"font-size: 10.5pt", "fontsize = 10.5pt", ""},
      {"font-size: 12 pt", "fontsize = 12pt", ""},
      {"font-size: 12", "", ""},
      {"font-size: 0", "fontsize = 0", ""},
      {"font-size: 12ptx", "fontsize = 12pt", "Invalid font-size value (12ptx)"},
      {"font-size: 12pt/14pt", "fontsize = 12pt", ""},
      {"font-size: big", "", "Invalid font-size value (big )"},
      {"font-size: 12pt/", "fontsize = 12pt", "Invalid line-height value ("},
      {"font-size: inherit", "", ""},
      {"font-weight: lighter", "fontweight = medium", ""},
      {"font-weight: bolder", "fontweight = bold", ""},
      {"font-weight: 900", "fontweight = extra_bold", ""},
      {"font-weight: 100%", "", "Invalid font-weight value (100%"},
      {"font-weight: heavy", "", "Invalid font-weight value (heavy"},
      {"font-style: oblique", "fontstyle = slant", ""},
      {"font-style: upright", "", "Invalid font-style value (upright"},
      {"font-variant: small-caps", "", ""},
      {"font-variant: caps", "", "Invalid font-variant value (caps"},
      {"font-family: inherit", "", ""},
      {"font-family: Arial, \"Times New Roman\";",
       "fontfamily = \"Arial, \"\"Times New Roman\"\"\"", ""},
      {"font-family: Sans !important;", "fontfamily = \"Sans\"", ""},
      {"font-family: \"a;b\" , c;", "fontfamily = \"\"\"a;b\"\" , c\"", ""},
      {"font-family: Dynamic Sans;", "", ""},
      {"font-size-adjust: 0.5", "", ""},
  };
  for (const Case& c : cases) check_source(c);
}

// Keywords are matched from the front, so "leftish" stores left and then reports the whole word,
// while "middle" matches no alignment and stores nothing. With two decorations the first is kept
// and the full value reported. Lengths are normalised on the way: a text-indent of 0pt comes back
// as 0px, negative values pass, and a bare 12 is refused.
TEST_F(CssTextTest, TextProperties) {
  // Some entries put several declarations into one rule. An empty expected result then covers them
  // together: in "line-height: inherit; line-height: 1.2; line-height: normal" none of the three
  // may leave a setting behind.
  const Case cases[] = {
      {"text-align: CENTER", "textalign = center", ""},
      {"text-align: leftish", "textalign = left", "Invalid text-align value (leftish)"},
      {"text-align: middle", "", "Invalid text-align value (middle"},
      {"text-align: justify !important", "textalign = justify", ""},
      {"text-justify: auto", "textjustify = inter_word", ""},
      {"text-justify: inter-character", "textjustify = inter_character", ""},
      {"white-space: normal", "whitespace = _undef_", ""},
      {"white-space: pre-wrap", "whitespace = pre_wrap", ""},
      {"white-space: pre", "whitespace = pre", ""},
      {"text-decoration: none; text-decoration: blink", "", ""},
      {"text-decoration: line-through", "textdecoration = line_through", ""},
      {"text-decoration: underline overline", "textdecoration = underline",
       "Invalid text-decoration value (underline overline"},
      {"vertical-align: middle", "verticalalign = middle", ""},
      {"vertical-align: baseline; vertical-align: 50%", "", ""},
      {"vertical-align: foo", "", "Invalid vertical-align value (foo)"},
      {"text-indent: 2em", "textindent = 2em", ""},
      {"text-indent: 0pt", "textindent = 0px", ""},
      {"text-indent: -1.5em", "textindent = -1.5em", ""},
      {"text-indent: 12", "", "Invalid text-indent value (12"},
      {"text-indent: inherit", "", "Invalid text-indent value (inherit)"},
      {"line-height: inherit; line-height: 1.2; line-height: normal", "", ""},
      {"line-height: abc", "", "Invalid line-height value (abc"},
      {"direction: rtl; unicode-bidi: embed; text-anchor: middle", "", ""},
      {"direction: up", "", "Invalid direction value (up"},
      {"word-spacing: anything at all; letter-spacing: 1px; text-transform: none", "", ""},
  };
  for (const Case& c : cases) check_source(c);
}

// Hyphens in a keyword become underscores in the written setting, as inline-block becomes
// inline_block. overflow sets both axes from one value, while auto and inherit leave them unset.
// In list-style the settings follow the order of the parts, so putting the image first puts
// liststyleimage first, and of two types the later one replaces the earlier: "circle disc" gives
// disc.
TEST_F(CssTextTest, DisplayListsCursorsAndOverflow) {
  const std::string marker(1200, 'm');
  // The written form shows where a value came from: url(dot.png) comes back as a quoted text,
  // while fileref(bullets) and format(x) come back as the bare names bullets and x. Messages keep
  // the sheet's own spelling, so WAITING is stored as wait but reported in capitals.
  const Case cases[] = {
      {"display: inline-block", "display = inline_block", ""},
      {"display: inline-table", "display = inline_table", ""},
      {"display: TABLE-ROW", "display = table_row", ""},
      {"display: table", "display = table", ""},
      {"display: inlinex", "display = inline", "Invalid display value (inlinex)"},
      {"display: foo", "", "Invalid display value (foo)"},
      {"float: left; clear: both", "", ""},
      {"float: middle", "", "Invalid float value (middle"},
      {"clear: left junk !important", "", ""},
      {"list-style-type: decimal-leading-zero", "liststyletype = decimal_leading_zero", ""},
      {"list-style-type: ethiopic-halehame-tig", "liststyletype = ethiopic_halehame_tig", ""},
      {"list-style-type: none", "liststyletype = none", ""},
      {"list-style-type: lower-roman !important", "liststyletype = lower_roman", ""},
      {"list-style-type: roman", "", "Invalid list-style-type value (roman"},
      {"list-style-position: inside", "", ""},
      {"list-style-position: middle", "", "Invalid list-style-position value (middle"},
      {"list-style: square inside url(dot.png)",
       "liststyletype = square; liststyleimage = \"dot.png\"", ""},
      {"list-style: url(dot.png) inside square",
       "liststyleimage = \"dot.png\"; liststyletype = square", ""},
      {"list-style: none", "liststyletype = none", ""},
      {"list-style: squarex", "liststyletype = square", ""},
      {"list-style: inherit", "", ""},
      {"list-style: circle disc", "liststyletype = disc", ""},
      {"list-style-image: none", "", ""},
      {"list-style-image: fileref(bullets)", "liststyleimage = bullets", ""},
      {"list-style-image: dots", "", "Invalid list-style-image value (dots"},
      {"list-style-marker: \"*\";", "liststylemarker = \"\"\"*\"\"\"", ""},
      {"list-style-marker: x !important;", "liststylemarker = \"x\"", ""},
      {"cursor: n-resize", "cursor = n_resize", ""},
      {"cursor: hand", "", "Invalid cursor value (hand"},
      {"cursor: WAITING", "cursor = wait", "Invalid cursor value (WAITING)"},
      {"overflow: hidden", "overflowx = hidden; overflowy = hidden", ""},
      {"overflow: auto; overflow-x: inherit", "", ""},
      {"overflow-y: no-display", "overflowy = no_display", ""},
      {"overflow: format(x)", "overflowx = x; overflowy = x", ""},
  };
  for (const Case& c : cases) check_source(c);
  // A marker of 1200 characters keeps its first 999.
  std::string messages;
  // Of the 1200 characters 201 are dropped, and the expected text is 999 letters between the two
  // quotes that the source form adds. The messages are collected here but not compared.
  EXPECT_EQ(read_sheet("p { list-style-marker: " + marker + "; }", "p", &messages),
            "liststylemarker = \"" + std::string(999, 'm') + "\"");
}

// Free texts keep their trailing blanks, so "flat  ;" stays "flat  ", but lose "!important" with
// the blank before it; an empty text is written as _undef_. transparency is held to the range 0 to
// 1, turning 2 into 1 and -1 into 0, whereas fill-opacity writes the same setting unclamped and
// leaves 1.5 as it is.
TEST_F(CssTextTest, GraphDrawingProperties) {
  const std::string long_text(1200, 's');
  // Text left over after a value gives the "Missing closing" message but keeps what was read.
  // "transparency: 50%" reads 50, clamps it to 1 and then stops at the percent sign; "dotted" is
  // taken as dot, 34, with "ted" left over. The property named in a message can differ from the
  // declared one: marker-width is reported as marker-height, and marker-size: 50% as border-width.
  const Case cases[] = {
      {"cap-style: flat  ;", "capstyle = \"flat  \"", ""},
      {"connect: \"a;b\" c;", "connect = \"\"\"a;b\"\" c\"", ""},
      {"data-skin: ;", "dataskin = _undef_", ""},
      {"kpi-skin: gloss !important;", "kpiskin = \"gloss\"", ""},
      {"marker: circle; display-opts: all", "markersymbol = \"circle\"; displayopts = \"all \"",
       ""},
      {"gradient-transform: rotate(45)", "gradienttransform = \"rotate(45) \"", ""},
      {"connect: symget(link)", "connect = symget('link')", ""},
      {"line-style: dotdash", "linestyle = 15", ""},
      {"line-style: dotthin", "linestyle = 35", ""},
      {"line-style: dot", "linestyle = 34", ""},
      {"line-style: dotted", "linestyle = 34", "Missing closing ';' (line-style: dot)"},
      {"line-style: 2.7", "linestyle = 2", ""},
      {"line-style: thick", "", "Missing closing ';' (line-style: )"},
      {"stroke-dasharray: 5px, 3px", "linestyle = 5",
       "Missing closing ';' (stroke-dasharray: 5px)"},
      {"stroke-dasharray: none", "", "Invalid stroke-dasharray value (none)"},
      {"transparency: 0.5", "transparency = 0.5", ""},
      {"transparency: 2", "transparency = 1", ""},
      {"transparency: -1", "transparency = 0", ""},
      {"background-transparency: 1.5", "transparency = 1", ""},
      {"fill-opacity: 1.5", "transparency = 1.5", ""},
      {"transparency: 50%", "transparency = 1", "Missing closing ';' (transparency: 50)"},
      {"fill-opacity: 50%", "transparency = 50", "Missing closing ';' (fill-opacity: 50)"},
      {"stroke-width: 0", "", "Invalid stroke-width value (0"},
      {"stroke-width: 0em", "linethickness = 0px", ""},
      {"stroke-width: 2%", "linethickness = 2%", ""},
      {"stroke-width: inherit", "", ""},
      {"marker-width: big", "", "Invalid marker-height value (big)"},
      {"marker-height: 4pt", "markersize = 4pt", ""},
      {"marker-size: medium", "markersize = 3px", ""},
      {"marker-size: 50%", "", "Invalid border-width value (50%)"},
      {"fill-gradient-start-color: blue", "endcolor = #0000FF", ""},
      {"fill-gradient-neutral-color: red", "neutralcolor = #FF0000", ""},
      {"fill-gradient-neutral-color: red blue", "", "Invalid value (red blue"},
      {"fill: red blue", "color = #FF0000", "Missing closing ';' (fill: red"},
      {"stroke: transparent", "", "Invalid color value (transparent)"},
      {"stroke: #00FF00", "altcolor = #00FF00", ""},
  };
  for (const Case& c : cases) check_source(c);
  std::string messages;
  // The limit of 999 characters applies to the skin texts as it does to the list marker, so a
  // change to it has to be made in both expectations.
  EXPECT_EQ(read_sheet("p { data-skin: " + long_text + "; }", "p", &messages),
            "dataskin = \"" + std::string(999, 's') + "\"");
}

// Offsets, page breaks, position and z-index are checked but leave no setting, so for them the
// message is what tells a good value from a bad one: "left: 0" passes and "right: 10" is reported
// for its lack of a unit. orphans cuts decimals off, 2.9 to 2, and a word stores 0 along with its
// message.
TEST_F(CssTextTest, PagingAndPositions) {
  const Case cases[] = {
      {"border-collapse: collapse", "bordercollapse = collapse", ""},
      {"border-collapse: collapsed", "bordercollapse = collapse", ""},
      {"border-collapse: separate", "bordercollapse = separate", ""},
      {"border-collapse: wide", "", ""},
      {"page-break-before: always; page-break-after: symget(x); page-break-inside: avoid", "", ""},
      {"position: absolute", "", ""},
      {"position: sticky", "", "Invalid Position value (sticky"},
      {"position: ;", "", ""},
      {"right: 10px; left: 0; top: auto; bottom: inherit", "", ""},
      {"right: 10", "", "right value (10"},
      {"top: 5", "", "top value (5"},
      // The offsets take no value forms: the word is passed over.
      {"right: format(x)", "", "Missing closing ';' (right: format)"},
      {"z-index: 3; z-index: 2.5; z-index: auto", "", ""},
      {"z-index: 3px", "", "z-index value (3px"},
      {"z-index: high", "", "z-index value (high"},
      {"orphans: 3", "orphans = 3", ""},
      {"orphans: 2.9", "orphans = 2", ""},
      {"widows: 4", "widows = 4", ""},
      {"orphans: few", "orphans = 0", "CSS property ignored: (few"},
  };
  for (const Case& c : cases) check_source(c);
}

// Generated content: strings go to CONTENT whatever the rule; images to the
// before or after attribute by the rule's pseudo-element, empty in a plain
// rule; a value form to the before or after text.
TEST_F(CssTextTest, GeneratedContent) {
  // Needs its own shape because the selector and the element name differ: a rule for p::before is
  // stored as p:before, with one colon, and settings_of must be asked for the stored form.
  struct ContentCase {
    const char* selector;
    const char* value;
    const char* element;
    const char* settings;
  };
  // Parts are read from left to right, and a later string replaces an earlier one: 'it''s' is two
  // strings side by side, so "s" remains, and the none after it keeps the image from being stored.
  // A counter() likewise keeps the string behind it out. An unclosed string runs on to the end of
  // the sheet and takes the closing brace with it.
  const ContentCase cases[] = {
      {"p::before", "url(a.png)", "p:before", "preimage = \"a.png\""},
      {"p::after", "url(a.png)", "p:after", "postimage = \"a.png\""},
      {"p", "url(a.png)", "p", "preimage = \"\""},
      {"p:after", "format(n)", "p:after", "posttext = n"},
      {"p:before", "symget(&x)", "p:before", "pretext = symget('x')"},
      {"p::after", "fileref(pics)", "p:after", "postimage = pics"},
      {"p::before", "\"a\\\"b\" url(x.png)", "p:before",
       "content = \"a\\\"\"b\"; preimage = \"x.png\""},
      {"p::after", "'it''s' none url(x.png)", "p:after", "content = \"s\""},
      {"p", "\"never closed", "p", "content = \"never closed }\""},
      {"p", "none", "p", ""},
      {"p", "counter(x) \"y\"", "p", ""},
  };
  for (const ContentCase& c : cases) {
    std::string messages;
    // The value is ended by the brace, since no ';' is added. Messages are printed when a case
    // fails but are not part of what is checked.
    EXPECT_EQ(
        read_sheet(std::string(c.selector) + " { content: " + c.value + " }", c.element, &messages),
        c.settings)
        << c.selector << " " << c.value << "\n"
        << messages;
  }
}

// A line break inside a value counts once, whatever reads it again (the
// font shorthand's passes and look-ahead, a value form set twice, the
// list-style parts).
TEST_F(CssTextTest, LineBreaksInsideValuesCountOnce) {
  std::string messages;
  read_sheet(
      "p {\n font:\n italic\n small-caps\n bold\n 12pt\n Sans;\n colr: x;\n overflow:\n "
      "format(\nx);\n colr: y;\n list-style:\n square\n inside\n url(a.png);\n colr: z;\n "
      "font: bold\n Sans;\n font: inherit\n;\n colr: w;\n font: 12\n Sans;\n colr: v;\n}\n",
      "p", &messages);
  for (const char* line :
       {"CSS property ignored: (colr: x) on line 8", "CSS property ignored: (colr: y) on line 12",
        "CSS property ignored: (colr: z) on line 17", "Invalid font-size value (Sans) on line 19",
        "CSS property ignored: (colr: w) on line 22",
        "CSS property ignored: (colr: v) on line 25"}) {
    EXPECT_NE(messages.find(line), std::string::npos) << line << "\n" << messages;
  }
}

// Texts of any length, unclosed quotes, a '/' with nothing after it and
// words where numbers belong are reported or passed over; nothing is read
// past the text, and a family list is kept whole whatever its length.
TEST_F(CssTextTest, BadValuesEndQuietly) {
  // Builds a list of 10,895 characters, far beyond the 999 at which markers and skins are cut, so
  // a limit of that kind applied to families would show.
  std::string families;
  for (int i = 0; i < 1000; ++i) families += "Family" + std::to_string(i) + ", ";
  families += "serif";
  std::string messages;
  EXPECT_EQ(read_sheet("p { font-family: " + families + "; }", "p", &messages),
            "fontfamily = \"" + families + "\"");
  // An unclosed quote swallows the wrapper's " }", which then appears inside the stored text, and
  // the rule must still be stored although its brace is gone. "1e3" is not taken as 1000, and a
  // lone '-' or '.' gives no number.
  const Case cases[] = {
      {"font: bold 12pt/ ;", "fontweight = bold; fontsize = 12pt", "Invalid line-height value ("},
      {"font-size: /;", "", "Missing closing ';' (font-size: )"},
      {"font-size: .;", "", ""},
      {"font-weight: 1e3;", "", "Invalid font-weight value (1e3)"},
      {"text-indent: -;", "", "Invalid text-indent value (-)"},
      {"orphans: many;", "orphans = 0", "CSS property ignored: (many)"},
      {"stroke-width: thick;", "", "Invalid stroke-width value (thick)"},
      {"line-style: ;", "", ""},
      {"font: ;", "", ""},
      {"content: \"abc\\\\", "content = \"abc\\\\ }\"", ""},
      {"list-style-marker: \"x", "liststylemarker = \"\"\"x }\"", ""},
      {"font-family: \"Sans", "fontfamily = \"\"\"Sans }\"", ""},
  };
  for (const Case& c : cases) check_source(c);
}

}  // namespace
}  // namespace qor::testing_store
