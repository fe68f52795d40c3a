// Colours, gradients, backgrounds, borders, corner radii and outlines of a
// stylesheet, read by qor css: each case is one declaration in a rule of its
// own, and the test compares the style attributes the rule stores (number and
// colour text or value, in order) and the reader's messages.
#include "tests/host/css_case_fixture.h"

namespace qor::testing_store {
namespace {

using CssColourTest = CssCaseTest;

// In these cases an opaque colour is expected as # and six digits, and one with an alpha as RGBA
// and eight. Hex notation is accepted with three, six or eight digits and refused with four, five
// or seven. The bare word bad counts as three hex digits and gives #BBAADD, while the stored form
// RGBAFF000080 is refused as input. GREY and gray are two different colours here, #BEBEBE and
// #808080.
TEST_F(CssColourTest, ColourNotations) {
  // Fractions are cut, not rounded: 50% of 255 is 127.5, kept as 127 or 7F, and an alpha of 0.25
  // is 63.75, kept as 63 or 3F. A component above the range is held at its top, so 300 gives FF.
  // The way an rgba alpha is written matters: 1 gives the byte 01, while 1.0 gives the opaque
  // #FF0000.
  const Case cases[] = {
      {"color: #F00", "666=#FF0000", ""},
      {"color: #FF000080", "666=RGBAFF000080", ""},
      {"color: #12345", "", "Invalid color value (#12345)"},
      {"color: #1234", "", "Invalid color value (#1234)"},
      {"color: #FF00000", "", "Invalid value (#FF00000"},
      {"color: rgb(100%, 50%, 0%)", "666=#FF7F00", ""},
      {"color: rgb(300,0,0)", "666=#FF0000", ""},
      {"color: RGB (1,2,3)", "666=#010203", ""},
      {"color: rgba(255,0,0,0.5)", "666=RGBAFF00007F", ""},
      {"color: rgba(255,0,0,50%)", "666=RGBAFF00007F", ""},
      {"color: rgba(255,0,0,1)", "666=RGBAFF000001", ""},
      {"color: rgba(255,0,0,1.0)", "666=#FF0000", ""},
      {"color: hsl(120, 100%, 50%)", "666=#00FF00", ""},
      {"color: hsl(0, 0%, 50%)", "666=#7F7F7F", ""},
      {"color: hsla(120, 100%, 50%, 0.5)", "666=RGBA00FF007F", ""},
      {"color: cmyk(0, 100, 100, 0)", "666=#FF0000", ""},
      {"color: cmyk(0,0,0,100)", "666=#000000", ""},
      {"color: cmyka(0,100,100,0,1)", "666=#FF0000", ""},
      {"color: cmyka(0,100,100,0,0.5)", "666=RGBAFF00007F", ""},
      {"color: cmyka(0,100,100,0,0.25)", "666=RGBAFF00003F", ""},
      {"color: cmyka(0,100,100,0,0.05)", "666=RGBAFF000000", ""},
      {"color: cmyka(0%,100%,100%,0%,50%)", "666=RGBAFF00007F", ""},
      {"color: RGBAFF000080", "", "Invalid color value (RGBAFF000080)"},
      {"color: purple", "666=#800080", ""},
      {"color: GREY", "666=#BEBEBE", ""},
      {"color: gray", "666=#808080", ""},
      {"color: LightRed4", "666=RGBAFFEDED00", ""},
      {"color: Red", "666=#FF0000", ""},
      {"color: bad", "666=#BBAADD", ""},
      {"color: Background", "666=Background", ""},
      {"color: buttonface", "666=ButtonFace", ""},
      {"color: Windows", "", "Invalid value (Windows"},
      {"color: inherit", "", ""},
      {"color: RED !important", "666=#FF0000", ""},
      {"color: red blue", "", "Invalid value (red blue"},
      {"color: transparent", "", "Invalid color value (transparent)"},
      // Missing values and endless digits stay inside the text.
      {"color: rgba(", "666=RGBA00000000", ""},
      {"color: rgb(1000000000000000000000, 2", "666=#640200", ""},
      {"color: hsl(x, y, z)", "666=#000000", ""},
  };
  // Each pass imports its declarations into a store that was emptied first, so no case sees the
  // attributes of an earlier one. The checks are EXPECTs, so a failing case prints its
  // declarations and the loop goes on. An empty message column is a check too: it demands that
  // nothing is reported, as for inherit, which stores nothing and stays silent.
  for (const Case& c : cases) check(c);
}

// Several properties can share one attribute: the five declarations of the alternative colours
// leave a single 3201, and both opacities go to 2927. A message does not mean that the value was
// dropped: "red blue" stores red and reports only the rest, so both columns have to be right.
TEST_F(CssColourTest, ColourAndOpacityProperties) {
  const Case cases[] = {
      {"text-color: #00FF00", "3201=#00FF00", ""},
      {"alt-color: red; alt-text-color: red; fill-color: red; line-color: red; marker-color: red",
       "3201=#FF0000", ""},
      {"background-color: transparent", "427=RGBA00000000", ""},
      {"background-color: TRANSPARENT", "427=RGBA00000000", ""},
      {"background-color: red blue", "427=#FF0000", "CSS property ignored: (blue )"},
      {"start-color: transparent", "2927=1", ""},
      {"stop-color: rgba(0,0,255,0.5)", "2926=RGBA0000FF7F", ""},
      {"start-color: red", "2925=#FF0000", ""},
      {"start-opacity: 0.25", "2927=0.25", ""},
      {"stop-opacity: 50%", "2927=50", "Missing closing ';' (stop-opacity: 50)"},
      {"start-opacity: inherit", "", "CSS property ignored: (inherit"},
  };
  for (const Case& c : cases) check(c);
}

// In the shorthands of one side the parts are stored in the order written: "red solid 1px" gives
// colour, style, width. A word that cannot fill a free width or style is tried as the colour,
// which is why a second solid or a second width is reported as an invalid colour. Once all three
// are taken, the next word is an invalid border value.
TEST_F(CssColourTest, BordersAndCornerRadii) {
  // Values go round the box as top, right, bottom, left, but the attribute numbers do not: the
  // widths are 3585, 3588, 3586, 3587. A missing left takes the right's value and a missing bottom
  // the top's, so "dotted solid" puts dotted on 3581 and 3582. Radii run 5883 to 5886 from the top
  // left, and three values give the fourth corner the second. A width without a unit is accepted
  // for 0 and refused for 2.
  const Case cases[] = {
      {"border-width: 0", "3585=0 3588=0 3586=0 3587=0", ""},
      {"border-width: 2", "", "Invalid border-width value (2"},
      {"border-width: 1px solid", "3585=1", "Missing closing ';' (border-width: 1px"},
      {"border-top-width: 1.5em; border-left-width: THICK", "3585=1.5 3587=5", ""},
      {"border-top-width: 50%", "", "Invalid border-width value (50%"},
      {"border-top-width: inherit", "", "CSS property ignored: (inherit"},
      {"border-top-style: Dashed", "3581=dashed", ""},
      {"border-style: dotted solid", "3581=dotted 3584=solid 3582=dotted 3583=solid", ""},
      {"border-color: red green blue", "3577=#FF0000 3580=#008000 3578=#0000FF 3579=#008000", ""},
      {"border-top-color: TRANSPARENT", "3577=RGBA00000000", ""},
      {"border-width: 1px 2px 3px 4px 5px", "3585=1 3588=2 3586=3 3587=4",
       "Missing closing ';' (border-width: 1px 2px 3px 4px"},
      {"border: 2px dashed blue",
       "3585=2 3581=dashed 3577=#0000FF 3588=2 3584=dashed 3580=#0000FF 3586=2 3582=dashed "
       "3578=#0000FF 3587=2 3583=dashed 3579=#0000FF",
       ""},
      {"border-top: red solid 1px", "3577=#FF0000 3581=solid 3585=1", ""},
      {"border-top: solid solid", "3581=solid", "Invalid color value (solid)"},
      {"border-top: 1px 2px", "3585=1", "Invalid color value (2px)"},
      {"border-top: 1px solid red blue", "3585=1 3581=solid 3577=#FF0000",
       "Invalid border value (blue"},
      {"border-bottom: 0; border-left: none; border-right: transparent",
       "3586=0 3583=none 3580=RGBA00000000", ""},
      {"border-radius: 10px / 20px", "5883=10", "Missing closing ';' (border-radius: 10px"},
      {"border-radius: 1px 2px 3px", "5883=1 5884=2 5885=3 5886=2", ""},
      {"border-radius: 50%", "", "Invalid border-radius value (50%"},
      {"border-top-right-radius: 1.23456em", "5884=1.234", ""},
      {"border-top-left-radius: 0%", "5883=0", ""},
      {"border-top-left-radius: .x", "", "Invalid border-radius value (.x"},
  };
  for (const Case& c : cases) check(c);
}

// Width, style and colour go to 2273, 3946 and 2080 in the order written. A refused part does not
// end the reading: "5 red" reports the width, which has no unit, and still stores the colour. The
// keywords thin and medium stand for 1 and 3.
TEST_F(CssColourTest, Outlines) {
  const Case cases[] = {
      {"outline: thin solid red", "2273=1 3946=solid 2080=#FF0000", ""},
      {"outline: red solid thin", "2080=#FF0000 3946=solid 2273=1", ""},
      {"outline: 2px dotted", "2273=2 3946=dotted", ""},
      {"outline: solid dashed", "3946=solid", "Invalid color value (dashed)"},
      {"outline: solid 2px red blue", "3946=solid 2273=2 2080=#FF0000",
       "Invalid outline value (blue"},
      {"outline: none", "3946=none", ""},
      {"outline: transparent", "2080=RGBA00000000", ""},
      {"outline: ;", "", ""},
      {"outline: 5 red", "2080=#FF0000", "Invalid border-width value (5"},
      {"outline-width: medium", "2273=3", ""},
      {"outline-width: 0em", "2273=0", ""},
      {"outline-width: 50%", "", "Invalid border-width value (50%"},
      {"outline-style: inherit", "", "Missing closing ';' (outline-style: )"},
  };
  for (const Case& c : cases) check(c);
}

// The image names are compared without a folder because the fixture cuts the temporary folder out
// of the listing. A gradient the reader cannot take is reported and stores nothing, unlike in a
// style definition, where the next test expects the text to be kept.
TEST_F(CssColourTest, BackgroundsAndBorderSpacing) {
  // A position ends as one of nine named places, with the horizontal value written first and the
  // vertical one named first: "right top" becomes top_right. In "33% 67%" the 33 already counts as
  // the middle across and the 67 as the bottom, giving bottom, while "25% 75%" gives bottom_left.
  // The middle is left out of the name unless both directions have it.
  const Case cases[] = {
      {"background: red url(a.png) no-repeat fixed right top",
       "427=#FF0000 678=a.png 3903=no_repeat 1845=yes 3902=top_right", ""},
      {"background: transparent", "427=RGBA00000000", ""},
      {"background: #ff0000 repeat-y", "427=#FF0000 3903=repeat_y", ""},
      {"background: qqq", "", "Invalid color value (qqq)"},
      {"background-position: 25% 75%", "3902=bottom_left", ""},
      {"background-position: 33% 67%", "3902=bottom", ""},
      {"background-position: 50%", "3902=center", ""},
      {"background-position: 40.5% 40.5%", "3902=center", ""},
      {"background-position: 10px 20px", "3902=top_left", ""},
      {"background-position: left top", "3902=top_left", ""},
      {"background-position: right bottom", "3902=bottom_right", ""},
      {"background-position: center bottom", "3902=bottom", ""},
      {"background-position: left center", "3902=left", ""},
      // Nothing read, nothing handed over; "!important" is no position.
      {"background-position: middle", "", "Invalid background-position value (middle"},
      {"background-position: center !important", "3902=center", ""},
      {"background-repeat: repeat-x", "3903=repeat_x", ""},
      {"background-repeat: REPEAT", "3903=repeat", ""},
      {"background-repeat: repeatedly", "3903=repeat", ""},
      {"background-repeat: repeat x", "3903=repeat", "Invalid background-repeat value (x"},
      {"background-repeat: tile", "", "Invalid background-repeat value (tile"},
      {"background-attachment: fixed", "1845=yes", ""},
      {"background-attachment: float", "", "Invalid background-attachement value (float"},
      {"background-image: 'my pic.png'", "678=my pic.png", ""},
      {"background-image: url(pic.png)", "678=pic.png", ""},
      {"background-image: linear-gradient(red, blue)", "678=:slg:tc ff0000ff@* 0000ffff@*", ""},
      {"background-image: linear-gradient(to right, red, blue)", "",
       "Invalid gradient value (to right, red, blue)"},
      {"border-spacing: 2px 4px", "673=2 6077=4", ""},
      {"border-spacing: 3pt", "673=3", ""},
      {"border-spacing: 1.5em", "673=1.5", ""},
      {"border-spacing: inherit", "", ""},
  };
  for (const Case& c : cases) check(c);
}

// The stored form starts with the kind, such as slg for linear, rlg for repeating, scg for circle
// and seg for ellipse. Numbers carry a letter for their unit: c for percent, l for pixels, p for
// points, d for degrees. A stop without a position ends in @*. Angles are brought into one turn,
// so -90deg is d270, and absolute lengths become points: 1in is p72 and 1cm is 72 / 2.54, cut to
// p28.346.
TEST_F(CssColourTest, GradientsOfStyleDefinitions) {
  // Each notation as the background image of a style element; a text that
  // is no gradient is kept as written.
  const std::pair<const char*, const char*> cases[] = {
      {"linear-gradient(red, blue)", ":slg:tc ff0000ff@* 0000ffff@*"},
      {"linear-gradient(left, red 0%, blue 100%)", ":slg:cl ff0000ff@c0 0000ffff@c100"},
      {"linear-gradient(bottom right, red, blue)", ":slg:br ff0000ff@* 0000ffff@*"},
      {"repeating-linear-gradient(45deg, red, blue 20px)", ":rlg:d45 ff0000ff@* 0000ffff@l20"},
      {"linear-gradient(-90deg, red, blue)", ":slg:d270 ff0000ff@* 0000ffff@*"},
      {"linear-gradient(3.1416rad, red, blue)", ":slg:d180 ff0000ff@* 0000ffff@*"},
      {"radial-gradient(red, blue)", ":seg:c50 c50 fc ff0000ff@* 0000ffff@*"},
      {"radial-gradient(circle closest-side, red, blue)", ":scg:c50 c50 cs ff0000ff@* 0000ffff@*"},
      {"radial-gradient(left top, red, blue)", ":seg:c0 c0 fc ff0000ff@* 0000ffff@*"},
      {"radial-gradient(20% 30%, red, blue)", ":seg:c20 c30 fc ff0000ff@* 0000ffff@*"},
      {"radial-gradient(10px circle, red, blue)", ":scg:c50 c50 l10 ff0000ff@* 0000ffff@*"},
      {"radial-gradient(ellipse 10px 20px, red, blue)",
       ":seg:c50 c50 l10 l20 ff0000ff@* 0000ffff@*"},
      {"radial-gradient(10px 20px ellipse, red, blue)",
       ":scg:l10 c50 l20 l20 ff0000ff@* 0000ffff@*"},
      {"radial-gradient(1in circle, red, blue)", ":scg:c50 c50 p72 ff0000ff@* 0000ffff@*"},
      {"radial-gradient(ellipse 1cm 10mm, red, blue)",
       ":seg:c50 c50 p28.346 p28.346 ff0000ff@* 0000ffff@*"},
      {"radial-gradient(ellipse 1pc, red, blue)", ":scg:c50 c50 p12 p12 ff0000ff@* 0000ffff@*"},
      {"linear-gradient(red 12.5pt, blue)", ":slg:tc ff0000ff@p12.5 0000ffff@*"},
      {"linear-gradient(#FF000080, #0A0B0C)", ":slg:tc ff000080@* 0a0b0cff@*"},
      {"LINEAR-GRADIENT(red, blue)", ":slg:tc ff0000ff@* 0000ffff@*"},
      {"linear-gradient(to right, red, blue)", "linear-gradient(to right, red, blue)"},
      {"linear-gradient(red blue)", "linear-gradient(red blue)"},
      {"linear-gradient(red, blue", "linear-gradient(red, blue"},
  };
  std::string stops;
  // Twenty-one stops are more than the compiler turns into a gradient, so this text is expected to
  // come back as written. Only the first stop goes without the leading comma.
  for (int i = 0; i < 21; ++i) stops += i == 0 ? "red" : ", red";
  const std::string too_many = "linear-gradient(" + stops + ")";
  const std::filesystem::path definition = dir_ / "gradients.tpl";
  {
    // The block ends the stream's life, which flushes and closes the file before the compiler
    // reads it.
    std::ofstream out(definition);
    out << "DEFINE style gradients;\n";
    // The counter gives each case a style element of its own, e0, e1 and so on, so that no image
    // replaces another in the definition.
    int i = 0;
    for (const auto& c : cases)
      out << "  style e" << i++ << " / backgroundimage = \"" << c.first << "\";\n";
    out << "  style many / backgroundimage = \"" << too_many << "\";\nEND;\n";
  }
  const std::string store = (dir_ / "g").string();
  DriverRun run = run_qor("compile " + definition.string() + " --generic --store " + store);
  // Without a compiled store the later steps have nothing to read, so a failure here ends the
  // test, where the comparisons below merely record theirs.
  ASSERT_EQ(run.status, 0) << run.out;
  run = run_qor("records gradients --store " + store);
  for (const auto& c : cases) {
    // The quotes belong to the search, so the whole stored string has to match: a value with an
    // extra stop or size would not pass for a shorter one.
    EXPECT_NE(run.out.find(std::string("\"") + c.second + "\""), std::string::npos)
        << c.first << "\n"
        << run.out;
  }
  EXPECT_NE(run.out.find(too_many), std::string::npos);
  // Written back as notation and compiled again: the same records.
  const std::string stored = run.out;
  run = run_qor("source gradients --store " + store);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::filesystem::path again = dir_ / "again.tpl";
  std::ofstream(again, std::ios::binary) << run.out;
  // The second compile gets a store of its own, so the records compared below can come only from
  // the written source and not from the first run.
  const std::string store2 = (dir_ / "g2").string();
  run = run_qor("compile " + again.string() + " --generic --store " + store2);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run_qor("records gradients --store " + store2).out, stored);
}

TEST_F(CssColourTest, SheetStoresTheSameRecordsWrittenBackAndCompiledAgain) {
  // The style takes its name from the sheet's file name, so renaming colours.css means changing
  // the "records colours" and "source colours" commands below as well.
  const std::string sheet = std::string(QOR_TEST_DATA) + "/css/colours.css";
  const std::string first = (dir_ / "first").string();
  DriverRun run = run_qor("css " + sheet + " --generic --diagnostics --store " + first);
  ASSERT_EQ(run.status, 0) << run.out;
  // Every declaration of the sheet is read: nothing is reported.
  EXPECT_EQ(run.out.find(" on line "), std::string::npos) << run.out;
  const std::string stored = run_qor("records colours --store " + first).out;
  // These are samples of the kinds of value in the sheet, so that a listing with missing values is
  // noticed here; the comparison at the end would pass if both runs lost the same ones.
  for (const char* text : {"\"#333333\"", "\"RGBA0000FF7F\"", "\"RGBAFF00003F\"", "\"ButtonFace\"",
                           "\":slg:cl ff0000ff@c0 0000ffff@c100\"",
                           "\":scg:c50 c50 cs ff000080@* 0000ff7f@c50 ffffffff@c100\"",
                           "\":rlg:d45 ff0000ff@* 0000ffff@l20\"", "\"repeat_x\"", "\"groove\"",
                           "\"RGBA00FF0080\"", "\"bottom_left\""}) {
    EXPECT_NE(stored.find(text), std::string::npos) << text << "\n" << stored;
  }
  run = run_qor("source colours --store " + first);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::filesystem::path source = dir_ / "colours.tpl";
  std::ofstream(source, std::ios::binary) << run.out;
  const std::string again = (dir_ / "again").string();
  run = run_qor("compile " + source.string() + " --generic --store " + again);
  ASSERT_EQ(run.status, 0) << run.out;
  // The whole listing is compared, so a value that changes when written as source and compiled
  // shows up even if it is not among the samples above.
  EXPECT_EQ(run_qor("records colours --store " + again).out, stored);
}

TEST_F(CssColourTest, EveryColourOfALargeSheetKeepsItsValue) {
  // 210 colours outside the built-in palette: none becomes another.
  std::string declarations;
  std::string expected;
  for (int i = 0; i < 210; ++i) {
    // Six digits and the closing null need seven bytes. The values run from 102030 to 1025E7 in
    // steps of 7, so they stay at six digits and no two are equal.
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06X", 0x102030 + i * 7);
    // Even numbers go to color and odd ones to text-color, so each of the two attributes is set
    // 105 times within one rule.
    declarations += std::string(i % 2 == 0 ? "color" : "text-color") + ": #" + colour + "; ";
  }
  std::string messages;
  const std::string stored = read(declarations, &messages);
  // The last colours of each attribute are the ones the rule keeps.
  char last[2][8];
  // The last even number is 208 and the last odd one 209: 208 * 7 is 1456, or 5B0 in hex, giving
  // 1025E0 for color, and 209 gives 1025E7 for text-color. Changing the count of colours means
  // changing both.
  std::snprintf(last[0], sizeof last[0], "%06X", 0x102030 + 208 * 7);
  std::snprintf(last[1], sizeof last[1], "%06X", 0x102030 + 209 * 7);
  EXPECT_EQ(stored, std::string("666=#") + last[0] + " 3201=#" + last[1]) << messages;
  // Each of them, one per rule, in one sheet.
  const std::filesystem::path sheet = dir_ / "many.css";
  {
    std::ofstream out(sheet, std::ios::binary);
    for (int i = 0; i < 210; ++i) {
      char colour[8];
      std::snprintf(colour, sizeof colour, "%06X", 0x102030 + i * 7);
      // With a class for each colour nothing is overwritten, so all 210 must be found in the
      // listing, where the single rule above shows only the last two.
      out << ".c" << i << " { color: #" << colour << " }\n";
    }
  }
  const std::string store = (dir_ / "many").string();
  DriverRun run = run_qor("css " + sheet.string() + " --generic --store " + store);
  ASSERT_EQ(run.status, 0) << run.out;
  run = run_qor("records many --store " + store);
  for (int i = 0; i < 210; ++i) {
    // The pattern holds two quotes, the # and six digits, ten bytes with the null, so it needs
    // more room than the buffers above.
    char colour[16];
    std::snprintf(colour, sizeof colour, "\"#%06X\"", 0x102030 + i * 7);
    EXPECT_NE(run.out.find(colour), std::string::npos) << colour;
  }
}

}  // namespace
}  // namespace qor::testing_store
