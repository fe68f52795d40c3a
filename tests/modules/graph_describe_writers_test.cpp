// The graph description's element writers through a generic-document graph
// view on a recording document: the name tables, encoded text runs and
// their text, label and font attributes, axes with their tick values and
// legends with their entry labels, each checked as the events and pairs the
// view fires.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "common/abi/graph_describe.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/graph_options.h"
#include "graph/describe/describe_names.h"
#include "host/output/graph_procs.h"
#include "tests/modules/graph_recorder.h"

namespace qor::testing {
namespace {

// An encoded text run, opcode by opcode.
struct TextRun {
  // Operands follow their opcode byte with no padding between them, so positions in the run are
  // plain byte counts: T(1).Q("Low") is 3 + 5 = 8 bytes, the position the indexed decoding test
  // expects after its first call.
  std::vector<uint8_t> b;
  TextRun& op(char c) {
    b.push_back(static_cast<uint8_t>(c));
    return *this;
  }
  // Writes the eight bytes of the double lowest first, whatever the host's byte order. For 1.0,
  // whose bits are 0x3FF0000000000000, the run gets six zero bytes, then F0 and 3F.
  TextRun& num(double d) {
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
  }
  // The length goes into one byte ahead of the characters, with no terminator after them. A piece
  // must stay within 255 bytes, or the length byte would no longer match what follows.
  TextRun& text(std::string_view t) {
    b.push_back(static_cast<uint8_t>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
  TextRun& A(double d) { return op('A').num(d); }
  TextRun& R(double d) { return op('R').num(d); }
  // A colour has no length byte: its field is 16 bytes wide, so a shorter name is filled with
  // blanks and a longer one is cut. Taking the parameter by value lets the resize work on a
  // private copy.
  TextRun& C(std::string c) {
    c.resize(16, ' ');
    op('C');
    b.insert(b.end(), c.begin(), c.end());
    return *this;
  }
  TextRun& F(std::string_view font) { return op('F').text(font); }
  TextRun& H(char unit, double h) { return op('H').op(unit).num(h); }
  TextRun& J(char how) { return op('J').op(how); }
  TextRun& Q(std::string_view piece) { return op('Q').text(piece); }
  // The index is two bytes, low byte first, so T(5) is 'T', 05, 00. The writers put it one lower:
  // this piece comes out as Index=4.
  TextRun& T(int16_t index) {
    op('T');
    b.push_back(static_cast<uint8_t>(index & 0xFF));
    b.push_back(static_cast<uint8_t>((index >> 8) & 0xFF));
    return *this;
  }
  int32_t size() const { return static_cast<int32_t>(b.size()); }
  // Points into the vector, so opcodes appended later may move the bytes away from it. Finish the
  // run before handing the pointer to a template or a view, and keep the run alive while either
  // may read it.
  uint8_t* data() { return b.data(); }
};

// A test attaches templates to `root_`, calls start() to build a view over them, then fires one of
// the view's methods and compares either `g_events`, the elements in the order they were fired, or
// pairs(), what the attribute list holds. Settings kept in the view's own `gendoc` can be changed
// once start() has returned the instance.
class DescribeWritersTest : public GraphViewFixture {
 protected:
  void SetUp() override {
    GraphViewFixture::SetUp();
    root_ = make("template", "graph");
  }
  // A template of `cls` attached to the root by `method`; it belongs to the root.
  void* attach(const char* cls, int32_t method, int16_t key, const char* name) {
    // The new object goes in under the key its method expects. The checks here are EXPECT because
    // an ASSERT cannot be used in a function that returns a value; after a failure the test
    // carries on with whatever `o` holds.
    void* o = nullptr;
    EXPECT_EQ(host::object_new("template", cls, &o), ST_OK);
    ArgRecord args[2] = {arg_string(ARG_NAME, str(name)), arg_object(key, o)};
    EXPECT_EQ(invoke_method(root_, nullptr, method, 2, args), ST_OK);
    return o;
  }
  void* axis(const char* name) { return attach("axis", MID_ATTACH_AXIS, GA_AXIS_ARG, name); }
  void* legend(const char* name) {
    return attach("legend", MID_ATTACH_LEGEND, GA_LEGEND_ARG, name);
  }
  // Builds the view over the present `root_`, so a test that swaps the root has to call this
  // again. Initialising may fire events of its own; clearing them afterwards lets a test compare
  // `g_events` from its first entry.
  GraphViewInstance* start() {
    GraphViewInstance* v = view(root_);
    EXPECT_EQ(call(view_, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}), ST_OK);
    g_events.clear();
    return v;
  }
  void* list() { return graph_view_instance(view_)->gendoc.attribute_list; }
  std::string pairs() { return pairs_of(list()); }
  void clear() { call(list(), MID_CLEAR, {}); }

  // 1761 on the view: the record, the remaining length and the position after.
  struct Decoded {
    TextRunRecord r;
    // Bytes of the run not yet read, as the decoder leaves them in its length argument.
    int32_t remaining;
    // Counted from the start of the whole run, not from the offset the call began at, so the value
    // can be passed on as the next offset.
    int32_t consumed;
    std::string text() const {
      return r.text_length >= 0 && r.text != nullptr
                 ? std::string(r.text, static_cast<size_t>(r.text_length))
                 : "<none>";
    }
  };
  Decoded decode(TextRun& run, int32_t mode, int32_t offset = 0) {
    Decoded d{};
    // The record starts out with nothing in it: the angles hold the bit pattern for a missing
    // value and the text length is -1. A field the run does not set can then be told from one set
    // to zero.
    d.r.baseline_angle = d.r.character_angle = std::bit_cast<double>(kTextRunMissingBits);
    d.r.text_length = -1;
    // The length and the position are read back from `args` after the call, because the decoder
    // moves both on. With an offset, the length passed is what is left from there, not the size of
    // the run.
    ArgRecord args[4] = {arg_pointer(0, &d.r), arg_int(0, run.size() - offset),
                         arg_pointer(0, run.data() + offset), arg_int(0, mode)};
    EXPECT_EQ(invoke_method(view_, nullptr, MID_GV_DECODE_TEXT_RUN, 4, args), ST_OK);
    d.remaining = args[1].as_int();
    d.consumed = static_cast<int32_t>(static_cast<uint8_t*>(args[2].as_ptr()) - run.data());
    return d;
  }
  // 2063 on a run: the pairs it puts.
  std::string label(TextRun& run, int32_t no_text = 0) {
    // The attribute list keeps its pairs between calls, so without this the result would also hold
    // pairs from an earlier run.
    clear();
    EXPECT_EQ(call(view_, MID_GV_LABEL_TEXT,
                   {arg_pointer(0, run.data()), arg_int(0, run.size()),
                    arg_int(ARG_NO_TEXT_VALUE, no_text)}),
              ST_OK);
    return pairs();
  }
  // Both ends are included and matched as prefixes. The test for `last` comes after the push and
  // looks at the same event, so between("Grid", "Grid") gives exactly one element. If `first`
  // never turns up the result is empty; if `last` never does, it runs to the end of the events.
  std::vector<std::string> between(const std::string& first, const std::string& last) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& e : g_events) {
      if (e.rfind(first, 0) == 0) in = true;
      if (in) out.push_back(e);
      if (in && e.rfind(last, 0) == 0) break;
    }
    return out;
  }

  void* root_ = nullptr;
};

const std::string kBlanks(32, ' ');
// Numbers are expected left-aligned in a field of 32 characters: number("90") is "90" and 30
// blanks. A text longer than 32 would make substr throw.
std::string number(const std::string& text) {
  return text + kBlanks.substr(text.size());
}

TEST(DescribeNames, EveryTableHasItsRowsInOrder) {
  struct Case {
    const char* name;
    int32_t size;
    const char* first;
    const char* last;
  };
  // The rows stand in the order of `kNameTables`, since the loop pairs them by index. A table
  // added there needs its row at the same place here.
  const Case cases[] = {
      {"StatisticNames", 14, "Unknown", "SubPercent"},
      {"ChartRoleNames", 28, "None", "Percent"},
      {"UnitNames", 9, "Unknown", "rel"},
      {"LineStyleNames", 47, "Unknown", "Dash3Dot3Dash3Dot2"},
      {"AxisPositionNames", 15, "Left", "RightTop"},
      {"LegendPositionNames", 11, "Unknown", "Center"},
      {"BorderStyleNames", 11, "Unknown", "BlockShadowNoLine"},
      {"ChartTypeNames", 15, "Unknown", "Tile"},
      {"LabelPositionNames", 13, "Unknown", "Hide"},
      {"ScatterShapeNames", 15, "BALLOON", "STAR"},
      {"KPITypeNames", 8, "Unknown", "speedometerQuarter"},
      {"AnnotationFunctionNames", 36, "Comment", "Arrow"},
      {"DataTypeNames", 6, "Unknown", "MapWKB"},
      {"SortOrderNames", 7, "Unknown", "DescendingStatistic"},
      {"OrientationNames", 3, "Unknown", "Horizontal"},
      {"WallNames", 4, "Unknown", "Side"},
      {"FillTypeNames", 5, "Unknown", "QORPattern"},
      {"StyleByNames", 7, "Unknown", "Response"},
      {"AxisScaleNames", 6, "Unknown", "PartialLogarithm"},
      {"GridPositionNames", 3, "Unknown", "Front"},
      {"BooleanNames", 2, "false", "true"},
      {"StepPlacementNames", 4, "Unknown", "Right"},
      {"RegressionTypeNames", 4, "Unknown", "Cubic"},
      {"ConfidenceTypeNames", 4, "Unknown", "Individual"},
      {"BarShapeNames", 6, "Unknown", "Star"},
      {"ErrorBarShapeNames", 5, "Unknown", "Hourglass"},
      {"BoxChartTypeNames", 3, "Unknown", "StandardDeviation"},
      {"HighLowTypeNames", 6, "Unknown", "StandardDeviation"},
      {"BoxStyleNames", 5, "Unknown", "Stock"},
      {"BoxCapStyleNames", 4, "Unknown", "Line"},
      {"SurfaceStyleNames", 5, "Unknown", "GradientSmooth"},
      {"GridStyleNames", 4, "None", "XYLines"},
      {"SurfaceContourStyleNames", 3, "None", "Above"},
      {"ContourStyleNames", 6, "Unknown", "Block"},
      {"StarTypeNames", 6, "Unknown", "Wedge"},
      {"SpokeScaleNames", 3, "Unknown", "Vertex"},
      {"CircularGraphTypeNames", 5, "Unknown", "Calendar"},
      {"SectorTypeNames", 3, "Unknown", "arc"},
      {"TextModeNames", 4, "Reserve", "Hide"},
      {"StarLegendNames", 4, "Clock", "Degrees"},
      {"TileLayoutNames", 4, "Standard", "Geographic"},
      {"ColorTypeNames", 3, "Unknown", "Discrete"},
      {"RenderTypeNames", 4, "Unknown", "modern"},
  };
  // Has to stop the test on a mismatch, because the loop below indexes `kNameTables` by the number
  // of cases.
  ASSERT_EQ(std::size(cases), static_cast<size_t>(graph::kNameTableCount));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const graph::NamedTable& t = graph::kNameTables[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t.name, c.name);
    EXPECT_EQ(t.table->count, c.size);
    EXPECT_EQ((*t.table)[0], c.first);
    // The count is one more than the highest valid value: with 9 units the last is 8, "rel", and
    // both 9 and -1 must give an empty name instead of reading beyond the rows.
    EXPECT_EQ((*t.table)[c.size - 1], c.last);
    // A value outside the table has no row.
    EXPECT_EQ((*t.table)[c.size], "");
    EXPECT_EQ((*t.table)[-1], "");
  }
  // Some names stand for two values, so a name alone does not lead back to one value. These checks
  // keep the repeated rows from being taken for mistakes and merged, which would shift the rows
  // after them.
  EXPECT_EQ(graph::kChartRoleNames[10], "Spatial");
  EXPECT_EQ(graph::kChartRoleNames[17], "Spatial");
  EXPECT_EQ(graph::kUnitNames[6], "pt");
  EXPECT_EQ(graph::kUnitNames[7], "pt");
  EXPECT_EQ(graph::kChartTypeNames[1], "Plot");
  EXPECT_EQ(graph::kChartTypeNames[9], "Plot");
}

TEST(DescribeNames, FindBlankOrControlFindsTheLowestCode) {
  struct Case {
    // A std::string and not a C string, since one case has a zero byte inside: "ab\0c d" is built
    // with its length of 6, and the zero at position 2 beats the blank at 4.
    std::string text;
    int32_t position;
  };
  // The answer is the position of the lowest code, not of the first match. In "x\x1f\x01" the 0x1F
  // at 1 comes first, but 0x01 is lower, so the result is 2. The code 0x7F does not count as a
  // control character here.
  const Case cases[] = {
      {"", -1},
      {"Name_1", -1},
      {"a b", 1},
      {"a b\t", 3},  // the tab's code is lower than the blank's
      {std::string("ab\0c d", 6), 2},
      {"x\x1f\x01", 2},
      {"~\x7f", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(graph::find_blank_or_control(c.text.data(), static_cast<int32_t>(c.text.size())),
              c.position)
        << c.text;
  }
  // A null pointer must give "not found" even when the length says there are characters.
  EXPECT_EQ(graph::find_blank_or_control(nullptr, 4), -1);
}

TEST_F(DescribeWritersTest, TheDecoderReadsEveryOpcode) {
  start();
  // Angles come into [0, 360).
  for (const auto& [in, out] :
       std::vector<std::pair<double, double>>{{450, 90}, {-30, 330}, {360, 0}, {720.5, 0.5}}) {
    TextRun run;
    // Both angle opcodes get the same input because each is brought into range on its own: 450 -
    // 360 = 90, -30 + 360 = 330, 720.5 - 720 = 0.5, and 360 itself becomes 0.
    run.A(in).R(in).Q("x");
    const Decoded d = decode(run, 0);
    EXPECT_DOUBLE_EQ(d.r.baseline_angle, out) << in;
    EXPECT_DOUBLE_EQ(d.r.character_angle, out) << in;
  }
  // A plain run ends after its first piece of text; the rest stays.
  TextRun plain;
  // The 'X' and '1' are no opcodes and are stepped over one byte at a time, so the text after them
  // is still found.
  plain.C("red").J('C').F("Sans/b").H('T', 9).op('X').op('1').Q("ab").Q("cd");
  Decoded d = decode(plain, 0);
  EXPECT_EQ(d.r.index, 0);
  EXPECT_EQ(d.text(), "ab");
  // What remains is the whole second piece: 'Q', its length byte, 'c' and 'd'.
  EXPECT_EQ(d.remaining, 4);
  EXPECT_EQ(std::string(d.r.colour, 3), "red");
  // 'C' is stored as 4, and 'L' as 1 in the whole-run case below.
  EXPECT_EQ(d.r.alignment, 4);
  EXPECT_EQ(std::string(d.r.font, static_cast<size_t>(d.r.font_length)), "Sans/b");
  EXPECT_EQ(d.r.height, 9);
  // The unit letter 'T' becomes 6, which is a row of `kUnitNames` and reads "pt".
  EXPECT_EQ(d.r.height_unit, 6);
  // Whole-run mode joins the pieces, a line break after a 'J'.
  TextRun lines;
  // The 'J' between "ab" and "cd" gives the break. "cd" and "ef" have none between them and join
  // directly, and the last 'J' adds nothing because no text follows it.
  lines.Q("ab").J('L').Q("cd").Q("ef").J('R');
  d = decode(lines, 1);
  EXPECT_EQ(d.r.index, 1);
  EXPECT_EQ(d.text(), "ab^[n]^cdef");
  EXPECT_EQ(d.r.alignment, 1);  // the first 'J' sets it
  EXPECT_EQ(d.remaining, 0);
  // Indexed texts: each call takes one and stops at the next 'T'.
  TextRun indexed;
  // The first call reads 'T' and its index (3 bytes) and "Low" (5 bytes), then stops at position 8
  // on the second 'T'. The next call starts there and reads the other 9 bytes.
  indexed.T(1).Q("Low").T(2).Q("High");
  d = decode(indexed, 0);
  EXPECT_EQ(d.r.index, 1);
  EXPECT_EQ(d.text(), "Low");
  EXPECT_EQ(d.consumed, 8);
  d = decode(indexed, 0, 8);
  EXPECT_EQ(d.r.index, 2);
  EXPECT_EQ(d.text(), "High");
  EXPECT_EQ(d.remaining, 0);
}

TEST_F(DescribeWritersTest, BadRunsEndWithoutReadingPastTheirLength) {
  start();
  struct Case {
    TextRun run;
    int32_t mode;
    std::string text;
  };
  std::vector<Case> cases;
  cases.push_back({TextRun().Q("ok").op('A').op('1').op('2'), 1, "ok"});  // an angle cut short
  cases.push_back({TextRun().op('Z').op('?').Q("ok"), 0, "ok"});  // unknown opcodes passed over
  // The length byte claims 9 characters where one is left. The piece is dropped whole, not
  // shortened, so the record's text length keeps its -1.
  cases.push_back(
      {TextRun().op('Q').op('\x09').op('a'), 0, "<none>"});      // a piece longer than the run
  cases.push_back({TextRun().op('F').op('\x40'), 0, "<none>"});  // a font longer than the run
  cases.push_back({TextRun().op('T').op('\x01'), 0, "<none>"});  // an index cut short
  cases.push_back({TextRun().T(3), 1, "<none>"});  // whole-run mode passes a 'T' at its start
  // The unit letter is there but none of the eight bytes of the height.
  cases.push_back({TextRun().op('H').op('P'), 0, "<none>"});
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Case& c = cases[i];
    // The run in a block of its own exact size: ASan sees any read past it.
    std::vector<uint8_t> exact(c.run.b);
    TextRun copy;
    copy.b = exact;
    const Decoded d = decode(copy, c.mode);
    EXPECT_EQ(d.text(), c.text);
    // An operand that is cut short uses up what is left, so the remaining length is zero and not
    // negative, and a caller that decodes until nothing remains comes to an end.
    EXPECT_EQ(d.remaining, 0);
    EXPECT_GT(d.consumed, 0);
  }
}

TEST_F(DescribeWritersTest, LabelTextsPutTheirAttributes) {
  GraphViewInstance* v = start();
  struct Case {
    TextRun run;
    std::string pairs;
  };
  std::vector<Case> cases;
  // Heights are converted by unit letter: an 'A' height is multiplied by 12 and written in points,
  // so 1 gives 12pt.
  cases.push_back({TextRun().H('A', 1).Q("t"), " TextValue=t TextSize=12pt"});
  // An 'L' height of 43 is the full size, 100%, whereas a 'P' height is already a percentage and
  // passes unchanged.
  cases.push_back({TextRun().H('L', 43).Q("t"), " TextValue=t TextSize=100%"});
  cases.push_back({TextRun().H('P', 12).Q("t"), " TextValue=t TextSize=12%"});
  // The first 'J' comes before any text and makes no line break; the second stands between "a" and
  // "b" and does. The angles are brought into range before they are written, as padded numbers.
  cases.push_back({TextRun().A(450).R(-30).J('C').Q("a").J('C').Q("b"),
                   " TextValue=a^[n]^b TextBaselineAngle=" + number("90") +
                       " TextCharacterAngle=" + number("330") + " TextHorizontalAlignment=Center"});
  cases.push_back({TextRun().Q("a").Q("b"), " TextValue=ab"});
  // The font's name ends at the first slash and the parts after it are style marks. The marks are
  // put first and the name last, and the expected string depends on that order.
  cases.push_back({TextRun().F("Sans/b/u").Q("t"),
                   " TextValue=t FontWeight=Bold TextDecoration=Underline TextFont=Sans"});
  // The quotes around a font name are not part of the value.
  cases.push_back({TextRun().F("\"Sans Serif\"").Q("t"), " TextValue=t TextFont=Sans Serif"});
  // The mark "x" is not known and is passed over without losing the marks before it or the name.
  cases.push_back({TextRun().F("Sans/i/s/x").Q("t"),
                   " TextValue=t FontStyle=Italic TextDecoration=Line-through TextFont=Sans"});
  // With the "uni" mark the first two bytes of the text are one character code, 04 and 10 giving
  // 0410, and the rest is not written. In the literal the hex escape ends at the 'r' because that
  // is no hex digit; a letter from a to f there would change the byte.
  cases.push_back({TextRun().F("Sans/uni").Q("\x04\x10rest"),
                   " TextValue=(*ESC*){unicode '0410'x} TextFont=Sans"});
  // An empty piece is a text that was given but shows nothing, so "TextVisible" replaces
  // "TextValue".
  cases.push_back({TextRun().Q(""), " TextVisible=false"});
  // Colour components are two characters wide and filled with a blank, not a zero, so red is "CX",
  // "FF", " 0", " 0".
  cases.push_back({TextRun().C("red").Q("t"), " TextColor=CXFF 0 0 TextValue=t"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.pairs);
    EXPECT_EQ(label(c.run), c.pairs);
  }
  // Without a unit letter of its own a height takes the graph's unit.
  v->gendoc.default_text_unit = 8;
  TextRun rel;
  rel.H(' ', 12).Q("t");
  EXPECT_EQ(label(rel), " TextValue=t TextSize=12rel");
  // Unit 7 is also named "pt" but multiplies the height by 12: 12 becomes 144pt. Unit 8 above
  // writes the number as it stands.
  v->gendoc.default_text_unit = 7;
  EXPECT_EQ(label(rel), " TextValue=t TextSize=144pt");
  // Without the text value flag neither "TextValue" nor "TextVisible".
  TextRun empty;
  empty.Q("");
  EXPECT_EQ(label(empty, 1), "");
  // The label writer takes the state's colour and empties the state.
  std::memcpy(v->gendoc.text_attribute_state.text, "CX00FF00", 8);
  v->gendoc.text_attribute_state.length = 8;
  TextRun t;
  t.Q("t");
  EXPECT_EQ(label(t), " TextColor=CX00FF00 TextValue=t");
  EXPECT_EQ(v->gendoc.text_attribute_state.length, 0);
  // The same run a second time has no colour, because the first call used it up. A colour meant
  // for several texts must be put into the state again before each one.
  EXPECT_EQ(label(t), " TextValue=t");
}

TEST_F(DescribeWritersTest, TextAttributesFallBackOnTheDefaultsOfIndexedPieces) {
  GraphViewInstance* v = start();
  // Calls the attribute writer on a piece and its defaults directly, without a run to decode. Here
  // the text value is put last, while the label writer puts it before the size.
  const auto attributes = [&](const TextRunRecord& a, const TextRunRecord& d) {
    clear();
    EXPECT_EQ(call(view_, MID_GV_TEXT_ATTRIBUTES,
                   {arg_pointer(0, const_cast<TextRunRecord*>(&a)),
                    arg_pointer(0, const_cast<TextRunRecord*>(&d))}),
              ST_OK);
    return pairs();
  };
  const double missing = std::bit_cast<double>(kTextRunMissingBits);
  TextRunRecord d{};
  std::memcpy(d.colour, "blue            ", 16);
  d.height = 10;
  d.height_unit = 6;
  d.alignment = 1;
  d.baseline_angle = 45;
  // The default's character angle is itself missing, so even an indexed piece gets no
  // "TextCharacterAngle".
  d.character_angle = missing;
  d.text_length = -1;
  TextRunRecord a{};
  a.baseline_angle = a.character_angle = missing;
  a.text = "v";
  a.text_length = 1;
  // An indexed piece takes what it lacks from the defaults; a plain one does not.
  a.index = 2;
  EXPECT_EQ(attributes(a, d), " TextColor=CX 0 0FF TextSize=10pt TextBaselineAngle=" +
                                  number("45") + " TextHorizontalAlignment=Left TextValue=v");
  a.index = 0;
  EXPECT_EQ(attributes(a, d), " TextValue=v");
  // A plain piece without a colour takes the state's, which stays.
  std::memcpy(v->gendoc.text_attribute_state.text, "CX00FF00", 8);
  v->gendoc.text_attribute_state.length = 8;
  EXPECT_EQ(attributes(a, d), " TextColor=CX00FF00 TextValue=v");
  // Unlike the label writer, this one leaves the state's colour in place, so the next piece can
  // use it too. Whoever set the state has to empty it.
  EXPECT_EQ(v->gendoc.text_attribute_state.length, 8);
  v->gendoc.text_attribute_state.length = 0;
  // An empty text is one blank here (the label writer says it is not visible).
  a.text_length = 0;
  EXPECT_EQ(attributes(a, d), " TextValue= ");
  // With a length of -1 there is no text at all and nothing is written, in contrast to the single
  // blank for length 0.
  a.text_length = -1;
  EXPECT_EQ(attributes(a, d), "");
}

TEST_F(DescribeWritersTest, ATranslationRewritesPieces) {
  GraphLibraryEntry* entry = graph_library_entry_find(nullptr);
  // An entry may already be installed, so one is made only when the lookup finds none.
  if (entry == nullptr) entry = host::graph_library_install(kGraphLibrarySlot, "", {});
  ASSERT_NE(entry, nullptr);
  // The translation works in place: it overwrites the buffer, sets the new length and returns
  // true, or returns false to leave the piece as it is. No terminator is written. The comparison
  // with exactly "Low" shows that it sees one piece at a time and not the joined text.
  void* handle = host::text_translation_register([](char* buffer, int32_t* length, int32_t) {
    if (std::string_view(buffer, static_cast<size_t>(*length)) != "Low") return false;
    std::memcpy(buffer, "Lower", 5);
    *length = 5;
    return true;
  });
  // The slot at this offset in the record holds the handle itself, so its pointer bytes are copied
  // in.
  std::memcpy(entry->graph_record + kSessionTextTranslation, &handle, sizeof handle);
  start();
  TextRun run;
  run.Q("Low").J('L').Q("High");
  EXPECT_EQ(label(run), " TextValue=Lower^[n]^High TextHorizontalAlignment=Left");
  void* none = nullptr;
  // The slot is emptied while the same view stays in use, and the next label reads "Low" again. So
  // the slot is looked up for each label and not remembered by the view. It also keeps the
  // translation from reaching later users of this entry.
  std::memcpy(entry->graph_record + kSessionTextTranslation, &none, sizeof none);
  EXPECT_EQ(label(run), " TextValue=Low^[n]^High TextHorizontalAlignment=Left");
}

std::vector<std::string> events_of(std::vector<std::string> events) {
  return events;
}

TEST_F(DescribeWritersTest, AxesWriteTheirSettingsAndParts) {
  // A category axis with a range, counts, a grid and two reference lines;
  // a response axis and a second one; a hidden group axis.
  void* x = axis("X");
  set(x,
      {arg_int(AX_KIND, 1), arg_int(AX_SCALE, 2), arg_double(AX_LOG_BASE, 10),
       arg_int(AX_RANGE_GIVEN, 1), arg_double(AX_MINIMUM, 2.5), arg_double(AX_MAXIMUM, 1e6),
       arg_int(AX_MAJOR_COUNT, 0), arg_int(AX_MINOR_COUNT, -1), arg_int(AX_GRID_ON, 1),
       arg_int(AX_GRID_STYLE, 2), arg_string(AX_GRID_COLOUR, str("red")), arg_int(AX_LINE_STYLE, 1),
       arg_int(AX_LINE_THICKNESS, 3), arg_double(AX_LENGTH, 80), arg_double(AX_START_OFFSET, 5),
       arg_int(AX_REFLINE_STYLE, 4), arg_string(AX_REFLINE_COLOUR, str("blue"))});
  // The axis was given a reference line style and colour, yet neither appears for these lines. R1
  // sets no style and gets no appearance element; R2's style 5 is written as Dash4.
  for (const auto& [name, value, style] :
       std::vector<std::tuple<const char*, double, int32_t>>{{"R1", 7.5, 0}, {"R2", 9, 5}}) {
    void* line = nullptr;
    ASSERT_EQ(host::object_new("template", "refline", &line), ST_OK);
    set(line, {arg_flag(RL_VALUE_TYPE, 'F'), arg_double(RL_VALUE, value)});
    // Leaves R1's style untouched instead of writing a zero, so the line keeps the template's own
    // initial value.
    if (style != 0) set(line, {arg_int(RL_STYLE, style)});
    ArgRecord add[2] = {arg_string(0, str(name)), arg_object(0, line)};
    ASSERT_EQ(invoke_method(x, nullptr, MID_AXIS_ATTACH_OBJECT, 2, add), ST_OK);
  }
  // Values that must be left out: the minimum 10 lies above the maximum 5, so neither is written,
  // and line style 47 is one past the last row of `LineStyleNames`, so the line is visible but has
  // no style. A thickness of 1 is not written either.
  void* y = axis("Y");
  set(y, {arg_int(AX_KIND, 9), arg_int(AX_RANGE_GIVEN, 1), arg_double(AX_MINIMUM, 10),
          arg_double(AX_MAXIMUM, 5), arg_int(AX_LINE_STYLE, 47), arg_int(AX_LINE_THICKNESS, 1)});
  // A range with only its minimum set writes that end alone. Line style 0 turns the line off.
  void* y2 = axis("Y2");
  set(y2, {arg_int(AX_KIND, 9), arg_int(AX_POSITION, 1), arg_int(AX_RANGE_GIVEN, 1),
           arg_double(AX_MINIMUM, 5), arg_int(AX_LINE_STYLE, 0)});
  // A hidden axis still writes its own element and its grid, but no line, label or values.
  void* g = axis("G");
  set(g, {arg_int(AX_KIND, 3), arg_int(AX_HIDDEN, 1), arg_int(AX_BRACKET_GROUPS, 1),
          arg_double(AX_GROUP_SPACING, 0), arg_int(AX_SCALE, 1)});
  GraphViewInstance* v = start();
  v->gendoc.needle_secondary_axis = 1;
  ASSERT_EQ(call(view_, MID_GV_AXES, {}), ST_OK);
  // An event ending in "/" after the name is an element without children; the others are closed by
  // a later "/Name". The axes are numbered by their place among those attached, 0, 1 and 3, except
  // the second response axis, which is #Axis10 and not 2.
  const std::vector<std::string> expected = {
      "GraphAxes",
      "GraphAxis #Axis0 Role=Category AxisLength=80% AxisScale=Logarithm LogarithmicBase=" +
          number("10") + " Minimum=" + number("2.5") + " Maximum=" + number("1e+06") +
          " MajorTickCount=0 GridPosition=Back StartOffset=5%",
      "Grid/ #Axis0 LineVisible=true LineStyle=Dash1 LineColor=CXFF 0 0", "AxisReferenceLines",
      // A numeric line takes its own style and colour, none here.
      "AxisReference DataValue=" + number("7.5") + " Position=Back", "/AxisReference",
      "AxisReference DataValue=" + number("9") + " Position=Back",
      "LineAppearance/ LineStyle=Dash4", "/AxisReference", "/AxisReferenceLines",
      "LineAppearance/ LineVisible=true LineThickness=3px", "GraphLabel TextVisible=true",
      "/GraphLabel", "AxisValues TextVisible=true", "/AxisValues", "/GraphAxis",
      "GraphAxis #Axis1 Role=Response", "Grid/ #Axis1 LineVisible=false",
      "LineAppearance/ LineVisible=true", "GraphLabel TextVisible=true", "/GraphLabel",
      "AxisValues TextVisible=true", "/AxisValues", "/GraphAxis",
      "GraphAxis #Axis10 Role=Response AxisPosition=Right Minimum=" + number("5") +
          " BaseLineValue=0",
      "Grid/ #Axis10 LineVisible=false", "LineAppearance/ LineVisible=false",
      "GraphLabel TextVisible=true", "/GraphLabel", "AxisValues TextVisible=true", "/AxisValues",
      "/GraphAxis", "GraphAxis #Axis3 Role=Category Visible=false GroupSpacing=0%",
      "Grid/ #Axis3 LineVisible=false", "/GraphAxis", "/GraphAxes"};
  EXPECT_EQ(g_events, expected);
}

TEST_F(DescribeWritersTest, TickListsAndTickValueTexts) {
  void* x = axis("X");
  set(x, {arg_int(AX_KIND, 1), arg_string(AX_VALUE_COLOUR, str("red"))});
  // The third argument asks for the axis's list of tick values and comes back holding that object.
  // The values are then put into the axis's own list, where the view finds them.
  ArgRecord read[3] = {arg_empty(0, AT_BUFFER), arg_empty(0, AT_HANDLE),
                       arg_empty(GA_AXIS_VALUES, AT_OBJECT)};
  uint8_t scratch[64] = {};
  read[1] = arg_handle(0, scratch);
  ASSERT_EQ(invoke_method(x, nullptr, MID_GET_ATTRIBUTE, 3, read), ST_OK);
  ASSERT_NE(read[2].as_ptr(), nullptr);

  // The values cover the number forms: a zero, a fraction, both exponent signs, and a NaN. The NaN
  // still gets its element, so the count of ticks stays right, but without a value.
  for (double d : {0.0, 0.25, 1e-07, 50.0, 1e6, std::numeric_limits<double>::quiet_NaN()}) {
    ArgRecord put = arg_double(ARG_ITEM, d);
    ASSERT_EQ(invoke_method(read[2].as_ptr(), nullptr, MID_PUT, 1, &put), ST_OK);
  }
  TextRun run;
  // The opcodes before the first 'T' set the defaults, blue and 8 points. The second piece
  // replaces the colour with green for itself alone; the third, index 5, is blue again and written
  // as Index=4.
  run.C("blue").H('T', 8).T(1).Q("Low").T(2).C("green").Q("High").T(5).Q("x").J('L').Q("y");
  set(x, {arg_pointer(RUN_VALUES, run.data()), arg_int(RUN_VALUES_LENGTH, run.size())});
  start();
  ASSERT_EQ(call(view_, MID_GV_AXES, {}), ST_OK);
  EXPECT_EQ(between("GraphTickList", "/GraphTickList"),
            (std::vector<std::string>{
                "GraphTickList", "GraphTickValue/ value=" + number("0"),
                "GraphTickValue/ value=" + number("0.25"),
                "GraphTickValue/ value=" + number("1e-07"), "GraphTickValue/ value=" + number("50"),
                "GraphTickValue/ value=" + number("1e+06"), "GraphTickValue/", "/GraphTickList"}));
  // The grid after the list carries no tick's value.
  EXPECT_EQ(between("Grid", "Grid"), std::vector<std::string>{"Grid/ #Axis0 LineVisible=false"});
  // Indexed pieces fall back on the plain piece before them (its colour
  // and height); the first element also carries the axis's "TextVisible".
  EXPECT_EQ(between("TickValues", "AxisValues"),
            (std::vector<std::string>{
                "TickValues",
                "Value/ TextVisible=true Index=0 TextColor=CX 0 0FF TextSize=8pt TextValue=Low",
                "Value/ Index=1 TextColor=CX 0FF 0 TextSize=8pt TextValue=High",
                "Value/ Index=4 TextColor=CX 0 0FF TextSize=8pt TextHorizontalAlignment=Left "
                "TextValue=x^[n]^y",
                "/TickValues", "AxisValues/ TextColor=CX 0 0FF TextSize=8pt"}));
  // The axis's own value colour, red, does not show because the run brings its own, and it must
  // not stay in the state, or the next text written would take it.
  EXPECT_EQ(graph_view_instance(view_)->gendoc.text_attribute_state.length, 0);
}

TEST_F(DescribeWritersTest, AnEmptyTickRunWritesOnlyItsValuesElement) {
  void* g = axis("G");
  TextRun run;
  // The run has real bytes but is attached with length 0, so the length alone has to decide that
  // nothing is read.
  run.Q("never read");
  set(g, {arg_int(AX_KIND, 3), arg_pointer(RUN_VALUES, run.data()), arg_int(RUN_VALUES_LENGTH, 0),
          arg_int(AX_LABEL_HIDDEN, 1)});
  // In a flat framed graph the border draws a line that is on: an axis
  // with a line style says nothing of its line, and has no grid.
  void* y = axis("Y");
  set(y, {arg_int(AX_KIND, 9), arg_int(AX_LINE_STYLE, 3), arg_int(AX_LABEL_HIDDEN, 1),
          arg_int(AX_VALUES_HIDDEN, 1)});
  set(root_, {arg_int(GR_FLAT, 1), arg_int(GR_FRAME, 1)});
  start();
  ASSERT_EQ(call(view_, MID_GV_AXES, {}), ST_OK);
  // The group axis uses the group variants of the label and values elements. Its line is off and
  // is still written as such, since the border replaces a line that is on and not one that is off.
  EXPECT_EQ(g_events,
            (std::vector<std::string>{
                "GraphAxes", "GraphAxis #Axis0 Role=Category", "LineAppearance/ LineVisible=false",
                "GraphGroupLabel TextVisible=false", "/GraphGroupLabel",
                "GroupAxisValues/ TextVisible=true TextBaselineAngle=" + number("0") +
                    " TextCharacterAngle=" + number("0"),
                "/GraphAxis", "GraphAxis #Axis1 Role=Response", "GraphLabel TextVisible=false",
                "/GraphLabel", "AxisValues TextVisible=false", "/AxisValues", "/GraphAxis",
                "/GraphAxes"}));
}

TEST_F(DescribeWritersTest, AGraphWithoutAxesWritesAnEmptyContainer) {
  start();
  ASSERT_EQ(call(view_, MID_GV_AXES, {}), ST_OK);
  // The container is opened and closed even when there is nothing to put in it.
  EXPECT_EQ(g_events, (std::vector<std::string>{"GraphAxes", "/GraphAxes"}));
}

TEST_F(DescribeWritersTest, AGraphWithoutLegendsGetsAnInvisibleOneForEachChart) {
  for (const char* name : {"a", "b", "c"}) {
    // The first argument is the slot through which the new chart is handed back; this test does
    // not use it. The legends refer to the charts by position, Chart0 to Chart2, and not by the
    // names given here.
    ArgRecord args[3] = {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str(name)),
                         arg_int(GA_CHART_KIND, 2)};
    ASSERT_EQ(invoke_method(root_, nullptr, MID_ADD_CHART, 3, args), ST_OK);
  }
  start();
  ASSERT_EQ(call(view_, MID_GV_LEGENDS, {arg_int(0, 0)}), ST_OK);
  EXPECT_EQ(g_events, (std::vector<std::string>{"Legends", "Legend ChartID=Chart0 Visible=false",
                                                "/Legend", "Legend ChartID=Chart1 Visible=false",
                                                "/Legend", "Legend ChartID=Chart2 Visible=false",
                                                "/Legend", "/Legends"}));
}

TEST_F(DescribeWritersTest, LegendsPlaceThemselvesAndTheirTitles) {
  struct Case {
    std::vector<ArgRecord> settings;
    std::string legend;
  };
  // Horizontal 0 and 2 are west and east, vertical 0 and 2 north and south, and a 1 adds no
  // direction, so title 2 and 1 gives East. Out of range, the result depends on the value:
  // horizontal 127 leaves the position out, vertical 7 counts as the middle, and a title at 9 and
  // 9 becomes Northwest. Across and down are written for 2 and 3 but not for 0 and -1.
  const Case cases[] = {
      {{arg_int(LG_HORIZONTAL, 0), arg_int(LG_VERTICAL, 2), arg_int(LG_TITLE_HORIZONTAL, 2),
        arg_int(LG_TITLE_VERTICAL, 1), arg_int(LG_VISIBLE, 1)},
       "Legend Visible=true Position=Southwest TitlePosition=East LayoutOrder=Horizontal "
       "Border=None ChartID=Chart0"},
      {{arg_int(LG_HORIZONTAL, 127), arg_int(LG_TITLE_HORIZONTAL, 11), arg_int(LG_LAYOUT_ORDER, 5),
        arg_int(LG_ACROSS, 0), arg_int(LG_DOWN, -1), arg_int(LG_BORDER_STYLE, 2),
        arg_int(LG_CHART, 3)},
       "Legend Visible=false LayoutOrder=Default Border=DropShadow ChartID=Chart3"},
      {{arg_int(LG_HORIZONTAL, 1), arg_int(LG_VERTICAL, 7), arg_int(LG_TITLE_HORIZONTAL, 9),
        arg_int(LG_TITLE_VERTICAL, 9), arg_int(LG_LAYOUT_ORDER, 1), arg_int(LG_INSIDE, 1),
        arg_int(LG_ACROSS, 2), arg_int(LG_DOWN, 3), arg_string(LG_BORDER_COLOUR, str("red")),
        arg_string(LG_SHADOW_COLOUR, str(" blank"))},
       "Legend Visible=false Position=Center TitlePosition=Northwest LayoutOrder=Vertical "
       // Legend colours convert without the blank test.
       "Outside=false Border=None BorderColor=CXFF 0 0 BorderShadowColor=CX696969 Across=2 "
       "Down=3 ChartID=Chart0"},
      {{arg_int(LG_HORIZONTAL, 2), arg_int(LG_VERTICAL, 0), arg_int(LG_TITLE_HORIZONTAL, 0),
        arg_int(LG_TITLE_HIDDEN, 1)},
       "Legend Visible=false Position=Northeast LayoutOrder=Horizontal Border=None ChartID=Chart0"},
  };
  for (const Case& c : cases) set(legend("L"), c.settings);
  start();
  ASSERT_EQ(call(view_, MID_GV_LEGENDS, {arg_int(0, 0)}), ST_OK);
  std::vector<std::string> legends;
  for (const std::string& e : g_events) {
    // The blank after the name matters: without it the prefix would also match "Legends" and
    // "LegendTitle/".
    if (e.rfind("Legend ", 0) == 0) legends.push_back(e);
  }
  // Has to stop here on a mismatch, because the next loop indexes both lists. Legends are written
  // in the order they were attached, which is the order of the cases.
  ASSERT_EQ(legends.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(legends[i], cases[i].legend);
  // A hidden title says so; no title runs and no colour say nothing.
  std::vector<std::string> titles;
  for (const std::string& e : g_events) {
    if (e.rfind("LegendTitle", 0) == 0) titles.push_back(e);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"LegendTitle/", "LegendTitle/", "LegendTitle/",
                                              "LegendTitle/ TextVisible=false"}));
}

TEST_F(DescribeWritersTest, LegendBackgrounds) {
  struct Case {
    std::vector<ArgRecord> settings;
    // Null stands for a graph whose background is not set.
    const char* graph_background;
    std::string background;
  };
  // With fill mode 2 the legend's own colour comes first, then the graph's background; with
  // neither, the element only says that the fill is visible. Mode 0 turns the fill off whatever
  // the graph's background is.
  const Case cases[] = {
      {{arg_string(LG_FILL_COLOUR, str("red")), arg_int(LG_FILL_MODE, 2)},
       "blue",
       "Background/ FillColor=CXFF 0 0"},
      {{arg_int(LG_FILL_MODE, 2)}, "blue", "Background/ FillColor=CX 0 0FF"},
      {{arg_int(LG_FILL_MODE, 2)}, nullptr, "Background/ FillVisible=true"},
      {{arg_int(LG_FILL_MODE, 0)}, "blue", "Background/ FillVisible=false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background);
    // A new graph for each case, so that earlier legends and the last background do not carry
    // over. It must be in place before legend(), which attaches to `root_`.
    root_ = make("template", "graph");
    if (c.graph_background != nullptr) {
      set(root_, {arg_string(GR_BACKGROUND, str(c.graph_background))});
    }
    set(legend("L"), c.settings);
    start();
    ASSERT_EQ(call(view_, MID_GV_LEGENDS, {arg_int(0, 0)}), ST_OK);
    EXPECT_EQ(between("Background", "Background"), std::vector<std::string>{c.background});
  }
}

TEST_F(DescribeWritersTest, TitlesAndEntryLabelsOfALegend) {
  void* l = legend("L");
  TextRun title;
  // The title run has no colour, so it takes the legend's text colour, red. The label run below
  // names green and keeps it.
  title.H('T', 10).Q("Regions");
  // A first plain piece without text sets the defaults only; indexed
  // pieces name their entries; plain pieces with text are numbered.
  TextRun labels;
  labels.C("green").F("Sans/b").T(5).Q("Fifth").T(1).Q("First");
  set(l, {arg_pointer(RUN_LABEL, title.data()), arg_int(RUN_LABEL_LENGTH, title.size()),
          arg_pointer(RUN_VALUES, labels.data()), arg_int(RUN_VALUES_LENGTH, labels.size()),
          arg_string(LG_TEXT_COLOUR, str("red"))});
  void* plain = legend("P");
  TextRun numbered;
  // A plain piece with text and no index of its own is counted from the first entry, so it is
  // written as Index=0.
  numbered.Q("one");
  set(plain, {arg_pointer(RUN_VALUES, numbered.data()), arg_int(RUN_VALUES_LENGTH, numbered.size()),
              arg_int(LG_NO_TEXT, 1), arg_string(LG_TEXT_COLOUR, str("blue"))});
  GraphViewInstance* v = start();
  ASSERT_EQ(call(view_, MID_GV_LEGENDS, {arg_int(0, 0)}), ST_OK);
  EXPECT_EQ(between("LegendTitle", "GraphLabels"),
            (std::vector<std::string>{
                "LegendTitle/ TextColor=CXFF 0 0 TextValue=Regions TextSize=10pt", "EntryLabels",
                "GraphLabel/ Index=4 TextColor=CX 0FF 0 FontWeight=Bold TextFont=Sans "
                "TextValue=Fifth",
                "GraphLabel/ Index=0 TextColor=CX 0FF 0 FontWeight=Bold TextFont=Sans "
                "TextValue=First",
                "/EntryLabels", "GraphLabels/ TextColor=CX 0FF 0 FontWeight=Bold TextFont=Sans"}));
  // Without the text value: the labels keep their other attributes; the
  // plain piece takes the legend's colour from the state.
  std::vector<std::string> graph_labels;
  for (const std::string& e : g_events) {
    // The prefix also matches the closing "GraphLabels/" element. The first legend gives three
    // events, two labels and that element, so indexes 3 and 4 belong to the second legend.
    if (e.rfind("GraphLabel", 0) == 0) graph_labels.push_back(e);
  }
  ASSERT_EQ(graph_labels.size(), 5u);
  EXPECT_EQ(graph_labels[3], "GraphLabel/ Index=0 TextColor=CX 0 0FF");
  EXPECT_EQ(graph_labels[4], "GraphLabels/ TextColor=CX 0 0FF");
  // The legend's colour goes no further than the legend.
  EXPECT_EQ(v->gendoc.text_attribute_state.length, 0);
}

TEST_F(DescribeWritersTest, StatisticalGraphLegendsListTheirChartsAndEntries) {
  // Both rounds build the same legend, and only the class of the graph differs. The plain graph
  // must write neither associations nor entries.
  for (const char* cls : {"graph", "statgraph"}) {
    SCOPED_TRACE(cls);
    root_ = make("template", cls);
    void* l = legend("L");
    // The legend owns its association list.
    void* texts = nullptr;
    ASSERT_EQ(host::object_new("collection", "list", &texts), ST_OK);
    // The angle brackets show that the text reaches the element as it is, without escaping at this
    // level.
    for (const char* t : {"Bar<1>", "Pie1"}) {
      ArgRecord put = arg_text(ARG_ITEM, t);
      ASSERT_EQ(invoke_method(texts, nullptr, MID_PUT, 1, &put), ST_OK);
    }
    set(l, {arg_object(LG_ASSOCIATIONS, texts)});
    // Entries without a name of their own (288) are known by position.
    for (const char* name : {"North", "South"}) {
      // The new entry comes back in the first argument, which is how the label is set on it below.
      // South gets none, so its entry is written without a text element.
      ArgRecord add[2] = {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str(name))};
      ASSERT_EQ(invoke_method(l, nullptr, MID_LEGEND_ADD_ENTRY, 2, add), ST_OK);
      if (std::string_view(name) == "North") {
        set(add[0].as_ptr(), {arg_int(LE_HAS_LABEL, 1), arg_string(LE_LABEL, str("Up north"))});
      }
    }
    start();
    ASSERT_EQ(call(view_, MID_GV_LEGENDS, {arg_int(0, 0)}), ST_OK);
    if (std::string_view(cls) == "graph") {
      // An empty result means that "ChartAssociations" was never fired.
      EXPECT_EQ(between("ChartAssociations", "/Entrys"), std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(
        between("ChartAssociations", "/Entrys"),
        (std::vector<std::string>{"ChartAssociations", "DataValue/ Bar<1>", "DataValue/ Pie1",
                                  "/ChartAssociations", "Entrys", "LegendEntry entryindex=0",
                                  "GraphText/ entryindex=0 TextValue=Up north", "/LegendEntry",
                                  "LegendEntry entryindex=1", "/LegendEntry", "/Entrys"}));
  }
}

TEST_F(DescribeWritersTest, EveryWriterSaysExitedWhenTraced) {
  GraphViewInstance* v = start();
  // Tracing is switched on after start(), on the view's host.
  graph_view_host(v)->trace_word = kGraphTraceLines;
  // A length of -1 gives the attribute writer nothing to write, so its trace is checked on the
  // path with no text.
  TextRunRecord r{};
  r.text_length = -1;
  TextRun run;
  run.Q("x");
  const struct {
    int32_t method;
    std::vector<ArgRecord> args;
  } calls[] = {
      {MID_GV_AXES, {}},
      {MID_GV_TICK_VALUES, {arg_pointer(0, run.data()), arg_int(0, run.size()), arg_int(0, 1)}},
      {MID_GV_TEXT_ATTRIBUTES, {arg_pointer(0, &r), arg_pointer(0, &r)}},
      {MID_GV_FONT_ATTRIBUTES, {arg_text(0, "Sans")}},
      {MID_GV_DECODE_TEXT_RUN,
       {arg_pointer(0, &r), arg_int(0, run.size()), arg_pointer(0, run.data()), arg_int(0, 1)}},
      {MID_GV_LABEL_TEXT, {arg_pointer(0, run.data()), arg_int(0, run.size())}},
      {MID_GV_LEGENDS, {arg_int(0, 0)}},
      {MID_GV_ENTRY_LABELS, {arg_pointer(0, run.data()), arg_int(0, run.size())}},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.method);
    // Each call starts from an empty record, otherwise the last line could come from the call
    // before.
    host::host_records_clear();
    EXPECT_EQ(call(view_, c.method, c.args), ST_OK);
    std::vector<std::string> lines;
    for (const host::Recorded& rec : host::host_records()) {
      if (rec.kind == host::RecordKind::Trace) lines.push_back(rec.text);
    }
    // Must stop the test when there is no line, since back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    // The last line has to be the exit of the method that was called, with its own number. A
    // writer that calls others must therefore log its exit after theirs.
    EXPECT_NE(lines.back().find("Exited."), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find(std::to_string(c.method)), std::string::npos) << lines.back();
  }
}

TEST_F(DescribeWritersTest, TheClientRoadRendersTextsTwice) {
  GraphViewInstance* v = start();
  TextRun run;
  run.Q("t");
  // A text is rendered once, twice on the client road.
  for (const int32_t kind : {kOutputKindMarkup, kOutputKindClient}) {
    v->gendoc.output_kind = kind;
    // The counter runs on across calls, so it is set back before each label.
    g_renders = 0;
    // Rendering twice must not change the result: the value is in the list once on both roads.
    EXPECT_EQ(label(run), " TextValue=t");
    EXPECT_EQ(g_renders, kind == kOutputKindClient ? 2 : 1);
  }
}

TEST_F(DescribeWritersTest, TheAttributeListKeepsPutOrderAndReplacesInPlace) {
  start();
  // The second "b" replaces the first value but keeps its place ahead of "a". The new value is
  // much longer, so an entry must be able to grow without disturbing its neighbours.
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"b", "1"}, {"a", "2"}, {"b", "a longer value than before"}, {"c", "3"}}) {
    ASSERT_EQ(call(list(), MID_PUT, {arg_text(0, name), arg_text(0, value)}), ST_OK);
  }
  EXPECT_EQ(pairs(), " b=a longer value than before a=2 c=3");
}

}  // namespace
}  // namespace qor::testing
