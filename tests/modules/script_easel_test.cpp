// The measuring side of script documents through the real modules and the
// host's measuring device: family aliases and bracketed aliases, the
// easel's set-up (resolution, page, margins, orientation, the swapped
// option text) and measures, DC.FONT's family lists, and the document's
// start, style words, captured events, character map, named numbers,
// text, line advances, page breaks and layout counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/abi/easel.h"
#include "common/abi/measured.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/style_template.h"
#include "common/abi/tagset_oda.h"
#include "host/document/document_scopes.h"
#include "host/services.h"
#include "script/document/script_font.h"
#include "tests/modules/document_fixture.h"

namespace qor::testing {
namespace {

using script::font_family_alias;
using script::font_settings_key;
using script::resolve_font_alias;

// Runs each text through the matcher with the last argument 0 and then 1, since the two modes do
// not nest. "ITC bookman" gives 6 in exact mode and -1 in prefix mode, while "bookman" gives the
// reverse. A negative answer is no family number. Case does not count, as the two spellings of
// Helvetica show.
TEST_F(ModulesTest, FontFamilyAliasRowsInBothModes) {
  struct Case {
    const char* text;
    // Expected answers with the last argument 0 (exact) and 1 (prefix).
    int32_t exact, prefix;
  };
  // "timesnewroman" matches by prefix but "tim" does not: the text has to start with the whole
  // table word. "arial" and "helv" answer -2 in both modes, a result callers have to keep apart
  // from the -1 of an unknown name.
  const Case cases[] = {
      {"Times Roman", -1, 1},
      {"times", 1, 1},
      {"arial", -2, -2},
      {"helv", -2, -2},
      {"Helvetica", 2, 2},
      {"HELVETICA", 2, 2},
      {"helvet", -1, 2},
      {"courier", 3, 3},
      {"Courier New", -1, 3},
      {"symbol", 4, 4},
      {"ITC avant Garde Gothic", 5, -1},
      {"avant", -1, 5},
      {"ITC bookman", 6, -1},
      {"bookman", -1, 6},
      {"new century schoolbook", 7, 7},
      {"palatino", 8, 8},
      {"ITC Zaph chancery", 9, -1},
      {"chancery", -1, 9},
      {"ITC Zaph Dingbats", 10, -1},
      {"dingbats", -1, 10},
      {"timesnewroman", -1, 1},
      {"tim", -1, -1},
      {"", -1, -1},
      {"Zorblax", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The length travels separately from the text, so the empty row asks about a text of length 0.
    const auto n = static_cast<int32_t>(std::strlen(c.text));
    EXPECT_EQ(font_family_alias(c.text, n, 0), c.exact);
    EXPECT_EQ(font_family_alias(c.text, n, 1), c.prefix);
  }
}

class FontAliasTest : public ModulesTest {
 protected:
  // The settings store belongs to the host and outlives a test. Without clearing it, entries set
  // by one test would give another a font key where it expects none.
  void TearDown() override { host::settings_clear(); }
};

// A name in angle brackets is looked up as an entry under the font key, and another name is copied
// as it stands. The rows cover a hit, a value too long for the buffer, a missing entry, an
// unclosed bracket and a plain name that gets cut.
TEST_F(FontAliasTest, BracketedNamesReadTheSettingsStore) {
  host::settings_set("RPX\\FONTS", "body", host::SETTING_TEXT, "DejaVu Serif");
  // Forty characters, twice the capacity of 20 that the "<long>" row passes.
  host::settings_set("RPX\\FONTS", "long", host::SETTING_TEXT, std::string(40, 'x'));
  struct Case {
    const char* name;
    int16_t capacity;
    Status status;
    const char* out;
  };
  // A failed lookup still writes the bracketed name itself, so the caller has something to show
  // next to the status. The two kinds of text differ when they do not fit: an alias value is
  // refused with a status, while a plain name is cut without one, "a long plain name" becoming "a
  // long" at capacity 6.
  const Case cases[] = {{"Helvetica", 255, ST_OK, "Helvetica"},
                        {"<body>", 255, ST_OK, "DejaVu Serif"},
                        {"<long>", 20, ST_FONT_ALIAS_TOO_LONG, "<long>"},
                        {"<none>", 255, ST_NOT_FOUND, "<none>"},
                        {"<body", 255, ST_OK, "<body"},
                        {"a long plain name", 6, ST_OK, "a long"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[256] = {};
    // Filling with '#' makes bytes the call did not write visible in the comparison. The last byte
    // keeps its zero from the initialiser.
    std::memset(out, '#', sizeof out - 1);
    // The length goes in as the capacity and comes back as the number of characters written, so it
    // has to be set afresh for each call.
    int16_t length = c.capacity;
    EXPECT_EQ(resolve_font_alias(nullptr, c.name, static_cast<int32_t>(std::strlen(c.name)), out,
                                 &length),
              c.status);
    EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.out);
    EXPECT_LE(length, c.capacity);
  }
  // A value that fits is terminated; its byte after the capacity stays free.
  char out[13] = {};
  // The value has 12 characters, equal to the capacity passed, and the buffer has 13 bytes of '#'.
  // The string comparison below can only succeed if the call puts a terminator in out[12], so a
  // caller has to provide one byte more than the capacity it states.
  std::memset(out, '#', sizeof out);
  int16_t length = 12;
  ASSERT_EQ(resolve_font_alias(nullptr, "<body>", 6, out, &length), ST_OK);
  EXPECT_EQ(std::string(out), "DejaVu Serif");
}

// With no font key in the store at all, a bracketed name fails before anything is written. That
// differs from a key that exists but lacks the entry, where the name is copied out.
TEST_F(FontAliasTest, NoKeyLeavesTheOutputUntouched) {
  char out[8] = "same";
  int16_t length = 7;
  EXPECT_NE(resolve_font_alias(nullptr, "<x>", 3, out, &length), ST_OK);
  EXPECT_STREQ(out, "same");
  EXPECT_EQ(length, 7);
}

// The candidates are added from weakest to strongest. First nothing is set and the base comes
// back, then the EN_US key wins over the base, then the UTF-8 key wins although the EN_US key is
// still there.
TEST_F(FontAliasTest, SettingsKeyByEncodingThenContextThenBase) {
  char out[64] = {};
  EXPECT_EQ(std::string(out, static_cast<size_t>(font_settings_key("RPX\\FONTS", out, 64))),
            "RPX\\FONTS");
  // Setting one entry is what makes the key exist; its name and value play no part in the choice.
  host::settings_set("RPX\\FONTS\\EN_US", "a", host::SETTING_TEXT, "b");
  EXPECT_EQ(std::string(out, static_cast<size_t>(font_settings_key("RPX\\FONTS", out, 64))),
            "RPX\\FONTS\\EN_US");
  host::settings_set("RPX\\FONTS\\UTF-8", "a", host::SETTING_TEXT, "b");
  EXPECT_EQ(std::string(out, static_cast<size_t>(font_settings_key("RPX\\FONTS", out, 64))),
            "RPX\\FONTS\\UTF-8");
  // A candidate that does not fit the capacity gives the base.
  EXPECT_EQ(font_settings_key("RPX\\FONTS", out, 12), 9);
  // The base "RPX\FONTS" has 9 characters and the UTF-8 candidate 15. Capacity 12 therefore falls
  // back to the base and returns 9, while capacity 5 holds neither and returns 0.
  EXPECT_EQ(font_settings_key("RPX\\FONTS", out, 5), 0);
}

// A script document whose Lua tagset is written for the test.
class EaselTest : public DocumentFixture {
 protected:
  // Writes a Lua tagset from the given settings and event functions, then makes a script document
  // that uses it. Both strings are pasted into the file as Lua source, so they need valid Lua
  // quoting. With an owner set, null is also returned when the sharing step fails, so callers
  // assert on the result.
  void* scripted(const std::string& settings, const std::string& events = "") {
    // The counter gives each document its own file, because one test may create several with
    // different settings.
    const std::string file = dir_ + "/t" + std::to_string(++files_) + ".lua";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before a document loads it.
    std::ofstream(file) << "local T = {settings = {" << settings << "}, events = {}}\n"
                        << events << "\nreturn T\n";
    std::vector<ArgRecord> extra = {
        arg_text(ARG_TAGSET_NAME, file.data(), static_cast<uint32_t>(file.size()))};
    // A document without an owner skips this step and loads the file by itself.
    if (!owner_records_.empty()) {
      // An owner shares the tagset of a document of its own, as a driver
      // shares its own with the documents it makes.
      void* shared = document(extra, nullptr, "script");
      if (shared == nullptr || fake_owner_share(owner_records_[0].as_ptr(), shared) < 0) {
        return nullptr;
      }
    }
    // The owner records are added after the shared document has been made, so that one has no
    // owner and only the document returned below gets it.
    for (const ArgRecord& r : owner_records_) extra.push_back(r);
    return document(std::move(extra), nullptr, "script");
  }
  static ScriptDocumentPart* part(void* d) { return script_document_part(d); }
  static int32_t frame(void* d, int16_t key) { return int_attr(part(d)->viewport_stack, key); }
  // Reads what the document has written so far, so a test sends MID_FLUSH first. A file that
  // cannot be opened reads as an empty string.
  static std::string body(const std::string& dir) {
    std::ifstream in(dir + "/out/body.txt");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // Extra records for the next document made; empty means a free-standing one. They point to an
  // owner without keeping it alive, so the test that created the owner clears them once it is
  // destroyed.
  std::vector<ArgRecord> owner_records_;
  int files_ = 0;
};

TEST_F(EaselTest, PageAndMarginsAtTheResolutionAsked) {
  struct Case {
    const char* settings;
    int32_t width, height, inset, resolution;
  };
  // The sizes follow from a page of 8.5 by 11 inches with quarter-inch insets: at 300 units per
  // inch 2550 by 3300 and 75, at 96 units 816 by 1056 and 24. Both landscape words swap width and
  // height, and letter case does not count. The misspelt 'landscap3' is no failure and leaves the
  // page upright.
  const Case cases[] = {
      {"[4314] = 300", 2550, 3300, 75, 300},
      {"[4314] = 96", 816, 1056, 24, 96},
      {"[4314] = 300, [1320] = 'landscape'", 3300, 2550, 75, 300},
      {"[4314] = 300, [1320] = 'REVERSELANDSCAPE'", 3300, 2550, 75, 300},
      {"[4314] = 300, [1320] = 'reverseportrait'", 2550, 3300, 75, 300},
      {"[4314] = 300, [1320] = 'landscap3'", 2550, 3300, 75, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    void* d = scripted(c.settings);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(part(d)->viewport_stack, nullptr);
    EXPECT_EQ(frame(d, VP_OUTER_WIDTH), c.width);
    EXPECT_EQ(frame(d, VP_OUTER_HEIGHT), c.height);
    // The insets do not turn with the page: the four sides are equal, so landscape expects the
    // same 75.
    for (int16_t k : {VP_TOP_INSET, VP_BOTTOM_INSET, VP_LEFT_INSET, VP_RIGHT_INSET}) {
      EXPECT_EQ(frame(d, k), c.inset) << k;
    }
    ArgRecord r = arg_double(ARG_EASEL_RESOLUTION, 0);
    ASSERT_EQ(object_get_attributes(part(d)->easel, 1, &r), ST_OK);
    EXPECT_EQ(r.as_double(), c.resolution);
    // The device's orientation is put back after the set-up.
    GfxOptionRecord o{GFX_OPTION_ORIENTATION, 0, kGfxOptionType, -5, 0};
    ASSERT_EQ(hostimpl::host_gfx_options_get(&o, 1), ST_OK);
    EXPECT_EQ(o.value, 0);
  }
}

// 5809 switches the device's orientation to the one asked, or back.
TEST_F(EaselTest, SelectSwitchesTheOrientation) {
  // Making the document puts the device back to 0, as the page test checks, so the 1 read below
  // can only come from the select call.
  void* d = scripted("[4314] = 300, [1320] = 'LANDSCAPE'");
  ASSERT_NE(d, nullptr);
  const auto orientation = [] {
    GfxOptionRecord o{GFX_OPTION_ORIENTATION, 0, kGfxOptionType, -5, 0};
    EXPECT_EQ(hostimpl::host_gfx_options_get(&o, 1), ST_OK);
    return o.value;
  };
  // The argument says whether to switch to the document's own orientation, here landscape, and 0
  // returns the device to its former state.
  ArgRecord asked = arg_int(ARG_ORIENTATION_SELECT, 1);
  ASSERT_EQ(invoke_method(d, nullptr, MID_EASEL_SELECT, 1, &asked), ST_OK);
  EXPECT_EQ(orientation(), 1);
  ArgRecord back = arg_int(ARG_ORIENTATION_SELECT, 0);
  ASSERT_EQ(invoke_method(d, nullptr, MID_EASEL_SELECT, 1, &back), ST_OK);
  EXPECT_EQ(orientation(), 0);
}

// An easel made on its own: a resolution of 0 with a fallback of 0 takes
// the device's (this host's default device: 96); the option text 4320 is
// put back after a set-up that swapped it.
TEST_F(EaselTest, ResolutionFallbackAndTheSwappedOptionText) {
  // A known text is set beforehand so that the check further down can tell a restored option from
  // one left at "other".
  host::option_set(OPT_DEVICE_TEXT, "before");
  void* easel = nullptr;
  // Both resolutions are 0, which leaves the device's own as the last choice. The scales then come
  // out as 1.0, since easel and device agree.
  ArgRecord make[3] = {arg_double(ARG_UPI, 0), arg_double(ARG_FALLBACK_RESOLUTION, 0),
                       arg_text(ARG_OPTION_TEXT, "other")};
  ASSERT_EQ(host::object_new("script", "easel", &easel, 3, make), ST_OK);
  ArgRecord r[4] = {arg_double(ARG_EASEL_RESOLUTION, 0), arg_double(ARG_EASEL_SCALE_X, 0),
                    arg_double(ARG_EASEL_SCALE_Y, 0), arg_int(ARG_EASEL_PERCENT, 0)};
  ASSERT_EQ(object_get_attributes(easel, 4, r), ST_OK);
  EXPECT_EQ(r[0].as_double(), 96);
  EXPECT_EQ(r[1].as_double(), 1.0);
  EXPECT_EQ(r[2].as_double(), 1.0);
  EXPECT_EQ(r[3].as_int(), 100);
  char text[16] = {};
  // Goes in as the buffer size and comes back as the text length, which the comparison uses
  // instead of a terminator.
  int32_t n = sizeof text;
  ASSERT_EQ(hostimpl::host_option_get_text(nullptr, OPT_DEVICE_TEXT, text, &n, nullptr), ST_OK);
  EXPECT_EQ(std::string(text, static_cast<size_t>(n)), "before");
  // Lengths in easel units.
  struct Case {
    int32_t unit;
    double value;
    int32_t units;
  };
  // At 96 units per inch, 1.5 inches are 144, and 72 points or 6 picas are one inch, so 96. A
  // length without a unit is taken as units already and loses its fraction: 7.9 gives 7, not 8.
  for (const Case& c :
       {Case{SU_IN, 1.5, 144}, Case{SU_PT, 72, 96}, Case{SU_PC, 6, 96}, Case{SU_NONE, 7.9, 7}}) {
    // The unit and value go in by position, and the third record receives the result.
    ArgRecord length[3] = {arg_int(0, c.unit), arg_double(0, c.value), arg_int(0, 0)};
    ASSERT_EQ(invoke_method(easel, nullptr, MID_LENGTH_TO_UNITS, 3, length), ST_OK);
    EXPECT_EQ(length[2].as_int(), c.units) << c.unit;
  }
  host::object_destroy(easel);
  // The option lives in the host rather than in the easel, so destroying the easel does not undo
  // the text set at the top.
  host::option_set(OPT_DEVICE_TEXT, "");
}

// Blanks alone are blank widths and never reach the device; the widest
// digit is measured once per font record; the line and blank extents and
// the digit and x measures come from the record.
TEST_F(EaselTest, MeasuresFromTheFontRecord) {
  void* d = scripted("[4314] = 300");
  ASSERT_NE(d, nullptr);
  void* easel = part(d)->easel;
  // A record filled by hand with a different number in each field, so that a measure taken from
  // the wrong field gives itself away. The widest digit is left unset for the last part of the
  // test.
  ScriptFontRecord font{};
  font.space_width = 13;
  font.line_height = 40;
  font.em_width = 31;
  font.digit_width = 17;
  font.x_height = 19;
  ArgRecord style[kStyleRecordEntries];
  // The style carries nothing but the font record, which shows that the measures below need no
  // other slot.
  for (ArgRecord& e : style) e = arg_empty(0);
  style[kStyleSlotFontRecord] = arg_pointer(ARG_FONT_RECORD, &font);
  // Height and width start at -1, so a call that succeeds without writing them fails the
  // comparison that follows.
  const auto measure = [&](std::string_view text, int32_t* height) {
    ArgRecord m[4] = {arg_pointer(ARG_STYLE_RECORD, style),
                      arg_text(ARG_MEASURED_TEXT, text.data(), static_cast<uint32_t>(text.size())),
                      arg_int(ARG_LINE_HEIGHT, -1), arg_int(ARG_TEXT_WIDTH, -1)};
    EXPECT_EQ(invoke_method(easel, nullptr, MID_MEASURE_TEXT, 4, m), ST_OK);
    *height = m[2].as_int();
    return m[3].as_int();
  };
  int32_t h = 0;
  // Five blanks at a space width of 13 give 65, and the height is the record's 40. The empty text
  // gives 0 by the same rule.
  EXPECT_EQ(measure("     ", &h), 65);
  EXPECT_EQ(h, 40);
  EXPECT_EQ(measure("", &h), 0);
  // A visible character is measured by the device, and its width depends on the installed font, so
  // the test asks only for a positive one.
  EXPECT_GT(measure("8", &h), 0);
  struct Extent {
    int32_t method, width;
  };
  // Both calls answer the line height of 40; the width is the em width for the line extent and the
  // space width for the blank extent.
  for (const Extent& e : {Extent{MID_LINE_EXTENT, 31}, Extent{MID_BLANK_EXTENT, 13}}) {
    ArgRecord r[3] = {arg_pointer(0, style), arg_int(ARG_LINE_HEIGHT, 0),
                      arg_int(ARG_TEXT_WIDTH, 0)};
    ASSERT_EQ(invoke_method(easel, nullptr, e.method, 3, r), ST_OK);
    EXPECT_EQ(r[1].as_int(), 40);
    EXPECT_EQ(r[2].as_int(), e.width);
  }
  for (const Extent& e : {Extent{MID_DIGIT_ZERO_WIDTH, 17}, Extent{MID_EASEL_FONT_METRIC, 19}}) {
    ArgRecord r[2] = {arg_pointer(0, style), arg_int(0, 0)};
    ASSERT_EQ(invoke_method(easel, nullptr, e.method, 2, r), ST_OK);
    EXPECT_EQ(r[1].as_int(), e.width);
  }
  int32_t widest = 0;
  // The expected value is built from ten separate measurements before the easel is asked, so it
  // does not depend on the value the easel stores in the record.
  for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, measure(std::string(1, c), &h));
  ArgRecord digit[2] = {arg_pointer(0, style), arg_int(0, 0)};
  ASSERT_EQ(invoke_method(easel, nullptr, MID_EASEL_DIGIT_WIDTH, 2, digit), ST_OK);
  EXPECT_EQ(digit[1].as_int(), widest);
  EXPECT_EQ(font.widest_digit, widest);
  // Kept: a changed record answers what it holds.
  font.widest_digit = 999;
  ASSERT_EQ(invoke_method(easel, nullptr, MID_EASEL_DIGIT_WIDTH, 2, digit), ST_OK);
  EXPECT_EQ(digit[1].as_int(), 999);
}

// DC.FONT from font attributes: sizes, the family list's passes, the
// missing flag, the line height, and one record address per font.
TEST_F(EaselTest, FontsFromAttributes) {
  void* d = scripted("[4314] = 300");
  ASSERT_NE(d, nullptr);
  struct Case {
    const char* family;
    double size;
    int32_t unit;
    const char* face;
    bool missing;
    int32_t device_size;
  };
  // In the first row the second name wins: "Courier New" has no exact alias in the table test
  // above and Helvetica has one, which fits a pass of exact matches over the whole list before one
  // by prefix. A size of 3 without a unit gives 11, and no size gives 10. NONE takes the default
  // face without counting as missing.
  const Case cases[] = {
      {"'Courier New', Helvetica", 0, 0, "Liberation Sans", false, 10},
      {"\"Liberation Serif\"", 12, SU_PT, "Liberation Serif", false, 12},
      {"Times Roman", 3, 0, "Liberation Serif", false, 11},
      {"NONE", 0, 0, "Liberation Sans", false, 10},
      {"nothing, at all", 0, 0, "Liberation Sans", true, 10},
      {"palatino", 0, 0, "DejaVu Sans", false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    // The attributes hold plain pointers to this size and to the family text, so both stay in
    // scope until the font is destroyed at the end of the pass.
    LengthValue size{c.size, c.unit, 0, 0};
    FontAttributes a{};
    a.family_set = 1;
    a.family = c.family;
    a.family_length = static_cast<int32_t>(std::strlen(c.family));
    // A size of 0 in the table stands for no size given: the flag stays 0, although the pointer
    // below is set regardless.
    a.size_set = c.size != 0 ? 1 : 0;
    a.size = &size;
    void* font = nullptr;
    ArgRecord make[2] = {arg_pointer(ARG_FONT_ATTRIBUTES, &a),
                         arg_object(ARG_EASEL, part(d)->easel)};
    ASSERT_EQ(host::object_new("script", "font", &font, 2, make), ST_OK);
    ArgRecord rec = arg_pointer(ARG_FONT_RECORD, nullptr);
    ASSERT_EQ(invoke_method(font, nullptr, MID_FONT_RECORD_GET, 1, &rec), ST_OK);
    // The record is fetched twice because styles refer to it by address; a fresh record per call
    // would leave them with different pointers for one font.
    ArgRecord again = arg_pointer(ARG_FONT_RECORD, nullptr);
    ASSERT_EQ(invoke_method(font, nullptr, MID_FONT_RECORD_GET, 1, &again), ST_OK);
    EXPECT_EQ(rec.as_ptr(), again.as_ptr());
    const auto* f = static_cast<const ScriptFontRecord*>(rec.as_ptr());
    EXPECT_EQ(text_attr(f->face_name, ATTR_TEXT_GET), c.face);
    EXPECT_EQ(f->family_missing != 0, c.missing);
    // When nothing in the list can be used, the record keeps the whole list as written, "nothing,
    // at all", and not just its last name.
    EXPECT_EQ(text_attr(f->missing_families, ATTR_TEXT_GET), c.missing ? c.family : "");
    EXPECT_EQ(f->device_size, c.device_size);
    EXPECT_GT(f->space_width, 0);
    EXPECT_GE(f->line_height, f->ascent + f->descent);
    host::object_destroy(font);
  }
}

// The document's line spacing percent: the font's line height is the
// device's spacing unless the percent of ascent and descent is more; with
// none, the device's spacing.
TEST_F(EaselTest, LineHeightByTheDocumentsLineSpacing) {
  void* d = scripted("[4314] = 300");
  ASSERT_NE(d, nullptr);
  int32_t spacing = 0, both = 0;
  // The 0 pass has to come first: it records the device's spacing and the sum of ascent and
  // descent that the other two passes compare against.
  for (int32_t percent : {0, 100, 200}) {
    SCOPED_TRACE(percent);
    ArgRecord p = arg_int(ARG_LINE_SPACING_PERCENT, percent);
    // The percent is set on the document, yet the font is given only the easel, so it has to find
    // the value through that. It is set before the font is made because the record is filled from
    // it.
    ASSERT_EQ(object_set_attributes(d, 1, &p), ST_OK);
    void* font = nullptr;
    ArgRecord make[1] = {arg_object(ARG_EASEL, part(d)->easel)};
    ASSERT_EQ(host::object_new("script", "font", &font, 1, make), ST_OK);
    ArgRecord rec = arg_pointer(ARG_FONT_RECORD, nullptr);
    ASSERT_EQ(invoke_method(font, nullptr, MID_FONT_RECORD_GET, 1, &rec), ST_OK);
    const auto* f = static_cast<const ScriptFontRecord*>(rec.as_ptr());
    if (percent == 0) {
      spacing = f->line_height;
      both = f->ascent + f->descent;
    } else {
      // The product is divided as integers, as the expected line height is. At 200 percent the
      // right-hand value is twice the sum of ascent and descent.
      EXPECT_EQ(f->line_height, std::max(spacing, percent * both / 100));
    }
    host::object_destroy(font);
  }
  EXPECT_GT(spacing, 0);
  // Makes sure the 200 percent pass really exceeds the device's spacing; otherwise the maximum
  // above would pick the spacing each time and the percent would go untested.
  EXPECT_GT(2 * both, spacing);
}

TEST_F(EaselTest, ThemeElementsCarryWordsAndColours) {
  // The handler writes one entry ending in '|' per event, with empty fields for values that are
  // not there, so the body shows both which events came and in what order.
  void* d =
      scripted("[4314] = 300, [5083] = 1",
               "T.events.theme_element = function(e) local s = e.style\n"
               "  qor.put(s[138], ':', e[2969], ':', s[3409] or s[666], ':', s[3411] or '', ':',\n"
               "    s[3412] or '', ':', s[3905] or '', '|') end");
  ASSERT_NE(d, nullptr);
  // Codes outside their columns give empty words.
  host::document_style_describe(d, "Odd",
                                {{kStyleSlotFontFamily, arg_text(0, "Courier")},
                                 {kStyleSlotFontWeight, arg_int(0, 8)},
                                 {kStyleSlotFontStyle, arg_int(0, 3)},
                                 {kStyleSlotFontWidth, arg_int(0, 6)},
                                 {kStyleSlotBackground, arg_text(0, "cx102030")}});
  ASSERT_EQ(invoke_method(d, nullptr, MID_DOC_START, 0, nullptr), ST_OK);
  // The output is buffered, so it has to be flushed before the file is read back.
  invoke_method(d, nullptr, MID_FLUSH, 0, nullptr);
  EXPECT_EQ(body(dir_),
            "Body:font:Liberation Sans:medium:roman:normal|Body:foreground:#000000:::|"
            "Body:background:#FFFFFF:::|Odd:font:Liberation Mono:::|"
            "Odd:background:#102030:::|");
}

// A document start leaves the viewport alone when the driver's extent
// mode is 3; otherwise the top frame loses its insets.
TEST_F(EaselTest, DocumentStartAndTheExtentMode) {
  for (int32_t mode : {0, 3}) {
    SCOPED_TRACE(mode);
    void* owner = fake_owner_new();
    // The mode is put on the owner before the document exists, so it is in place when the document
    // starts.
    ArgRecord m = arg_int(ARG_EXTENT_MODE, mode);
    ASSERT_EQ(object_set_attributes(owner, 1, &m), ST_OK);
    owner_records_ = {arg_object(ARG_OWNER, owner)};
    void* d = scripted("[4314] = 300");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(invoke_method(d, nullptr, MID_DOC_START, 0, nullptr), ST_OK);
    // The page is 2550 wide at 300 units, and giving up two insets of 75 leaves 2400. In mode 3
    // the comparison only asks for some other width, because the start has not touched the frame.
    // The 75 reappears as the top margin in the other mode.
    EXPECT_EQ(frame(d, ARG_TEXT_WIDTH) == 2400, mode != 3);
    EXPECT_EQ(frame(d, VP_MARGIN_TOP), mode == 3 ? 0 : 75);
    // The document goes first and its owner after it, and the records are emptied last so that no
    // later document is given the destroyed owner.
    forget(d);
    host::object_destroy(d);
    fake_owner_destroy(owner);
    owner_records_.clear();
  }
}

TEST_F(EaselTest, EventToTextTranslateAndNamedNumbers) {
  // The settings map '&' to "&amp;"; the leading slash of the second one does not appear in the
  // result. The metatable answers whatever event name is asked for, so the test can read back the
  // name the document used.
  void* d = scripted("[2690] = '&', [2691] = '/&amp;'",
                     "setmetatable(T.events, {__index = function(t, name)\n"
                     "  return function(e) qor.put('<', name, ':', e.VALUE, '>') end end})");
  ASSERT_NE(d, nullptr);
  // Forty capitals, longer than the 32 characters of the name that reach the tagset, in lower
  // case.
  const std::string name(40, 'E');
  ArgRecord capture[3] = {arg_text(ARG_FUNCTION_NAME, name.data(), 40),
                          arg_text(ARG_FUNCTION_ARGS, "v"), arg_text(ARG_FUNCTION_RESULT, "old")};
  // The third record holds "old" and is replaced by what the event wrote. The text is caught on
  // its way out, which is why the body is still empty after the flush.
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT_TO_TEXT, 3, capture), ST_OK);
  EXPECT_EQ(std::string(capture[2].text(), capture[2].text_length()),
            "<" + std::string(32, 'e') + ":v>");
  // The redirection has to be back at 0 after the call, or later output would go on being caught
  // instead of reaching the body.
  EXPECT_EQ(part(d)->redirecting, 0);
  invoke_method(d, nullptr, MID_FLUSH, 0, nullptr);
  EXPECT_EQ(body(dir_), "");
  // Unmapped text stays as it is and the buffer untouched; one mapped byte
  // gives five characters in a buffer of 32.
  ArgRecord plain = arg_text(7, "plain");
  ASSERT_EQ(invoke_method(d, nullptr, MID_TRANSLATE_TEXT, 1, &plain), ST_OK);
  EXPECT_EQ(plain.key, 7);
  EXPECT_EQ(part(d)->translate_capacity, 0u);
  ArgRecord mapped = arg_text(7, "&");
  ASSERT_EQ(invoke_method(d, nullptr, MID_TRANSLATE_TEXT, 1, &mapped), ST_OK);
  EXPECT_EQ(std::string(mapped.text(), mapped.text_length()), "&amp;");
  EXPECT_EQ(part(d)->translate_capacity, 32u);
  // A document without variables answers the missing value.
  ArgRecord number[2] = {arg_text(0, "x"), arg_empty(0)};
  ASSERT_EQ(invoke_method(d, nullptr, MID_VARIABLE_VALUE, 2, number), ST_OK);
  uint64_t bits = 0;
  // The bits are compared because this value is a NaN, and a NaN is unequal even to itself.
  std::memcpy(&bits, &number[1].value.bits, sizeof bits);
  EXPECT_EQ(number[1].type, AT_DOUBLE);
  EXPECT_EQ(bits, 0xFFFFD10000000000ull);
}

TEST_F(EaselTest, TextAdvancesPageBreaksAndLayouts) {
  // Text as events, in a document that writes its own body.
  void* free = scripted("[4314] = 300",
                        "T.events.put_value = function(e) qor.put('[', e.VALUE, ']') end\n"
                        "T.events.put_value_cr = function(e) qor.put('{', e.VALUE, '}') end");
  ASSERT_NE(free, nullptr);
  // Marked as unchanged, so the '<' reaches the event as it is and not in a translated form.
  ArgRecord raw[2] = {arg_text(0, "a<b"), arg_int(ARG_UNCHANGED, 1)};
  ASSERT_EQ(invoke_method(free, nullptr, MID_WRITE_TEXT, 2, raw), ST_OK);
  ArgRecord cr[3] = {arg_text(0, "c"), arg_int(ARG_UNCHANGED, 1), arg_int(ARG_NEW_LINE_FIRST, 1)};
  ASSERT_EQ(invoke_method(free, nullptr, MID_WRITE_TEXT, 3, cr), ST_OK);
  invoke_method(free, nullptr, MID_FLUSH, 0, nullptr);
  EXPECT_EQ(body(dir_), "[a<b]{c}");
  void* owner = fake_owner_new();
  // The owner is set only now, so the first document above was made without one.
  owner_records_ = {arg_object(ARG_OWNER, owner)};
  void* d = scripted("[4314] = 300");
  ASSERT_NE(d, nullptr);
  // An ordinary advance: offset 95, limit 100, step 10 -> 100; 4 -> 0.
  void* stack = part(d)->viewport_stack;
  // The step of 10 would carry 95 to 105, so the offset stops at the limit of 100. The 4 units
  // still available would become -6 and stop at 0.
  ArgRecord set[4] = {arg_int(VP_USED, 95), arg_int(VP_HEIGHT_LIMIT, 100),
                      arg_int(VP_LINE_STEP, 10), arg_int(VP_AVAILABLE, 4)};
  ASSERT_EQ(object_set_attributes(stack, 4, set), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_LINE_ADVANCE, 0, nullptr), ST_OK);
  EXPECT_EQ(int_attr(stack, VP_USED), 100);
  EXPECT_EQ(int_attr(stack, VP_AVAILABLE), 0);
  // The once-only advance runs once per document.
  ArgRecord once_set[5] = {arg_int(VP_USED, 0), arg_int(VP_AVAILABLE, 50),
                           arg_int(VP_ONCE_LIMIT, 5), arg_int(VP_ONCE_COUNT, 1),
                           arg_int(VP_HEIGHT_LIMIT, 100)};
  ASSERT_EQ(object_set_attributes(stack, 5, once_set), ST_OK);
  ArgRecord once[2] = {arg_int(ARG_ADVANCE_ONCE, 1), arg_int(ARG_ADVANCE_LINES, 1)};
  ASSERT_EQ(invoke_method(d, nullptr, MID_LINE_ADVANCE, 2, once), ST_OK);
  EXPECT_EQ(int_attr(stack, VP_USED), 10);
  EXPECT_EQ(int_attr(stack, VP_HEIGHT_LIMIT), 90);
  EXPECT_EQ(int_attr(stack, VP_AVAILABLE), 30);
  ASSERT_EQ(invoke_method(d, nullptr, MID_LINE_ADVANCE, 2, once), ST_OK);
  EXPECT_EQ(int_attr(stack, VP_USED), 10);
  EXPECT_EQ(part(d)->advance_done, 1);
  // A page break with extent mode 0 and 372 = 0: the driver's page set-up,
  // and its 951 cleared.
  ArgRecord started = arg_int(ARG_PAGE_STARTED, 1);
  ASSERT_EQ(object_set_attributes(owner, 1, &started), ST_OK);
  // Calls from the earlier steps are dropped, so the list holds just what the page break sends to
  // the owner.
  fake_owner_calls().clear();
  ASSERT_EQ(invoke_method(d, nullptr, MID_PAGE_BREAK, 0, nullptr), ST_OK);
  EXPECT_EQ(fake_owner_calls(), std::vector<int32_t>{MID_PAGE_SETUP});
  EXPECT_EQ(int_attr(owner, ARG_PAGE_STARTED), 0);
  EXPECT_EQ(part(d)->page_break_guard, 0);
  // Layout start twice, end once: one layout more in progress.
  ArgRecord zero = arg_int(ARG_LAYOUTS_OPEN, 0);
  ASSERT_EQ(object_set_attributes(owner, 1, &zero), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_LAYOUT_START, 0, nullptr), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_LAYOUT_START, 0, nullptr), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_LAYOUT_END, 0, nullptr), ST_OK);
  EXPECT_EQ(int_attr(owner, ARG_LAYOUTS_OPEN), 1);
  forget(d);
  host::object_destroy(d);
  fake_owner_destroy(owner);
  owner_records_.clear();
}

// Text for a current table goes to the table when no region is current or
// in layout mode; in layout mode containers do nothing and table text is
// cell content inside a style scope. A recording object stands in for the
// script table.
TEST_F(EaselTest, TextForTheCurrentTable) {
  void* d = scripted("[4314] = 300");
  ASSERT_NE(d, nullptr);
  // The same recording object that serves as an owner elsewhere; its call list shows which methods
  // the document passes on to its table.
  void* table = fake_owner_new();
  GenericDocumentPart* g = generic_document_part(d);
  g->current_table = table;
  struct Case {
    // In both fields -1 means none. The pair -1, -1 is text outside any region, and 0, 0 is layout
    // mode.
    int32_t region, layouts;
    int32_t method;
    // The methods expected to arrive at the table, in order; an empty list means the call succeeds
    // and the table hears nothing.
    std::vector<int32_t> calls;
  };
  // The method sent and the one received need not be the same: in layout mode a section arrives as
  // cell content, and the end of a container row as a line break.
  const Case cases[] = {
      {-1, -1, MID_WRITE_TEXT, {MID_WRITE_TEXT}},
      {0, 0, MID_WRITE_TEXT, {MID_WRITE_TEXT}},
      {-1, -1, MID_LINE_BREAK, {MID_LINE_BREAK}},
      {0, 0, MID_CONTAINER_START, {}},
      {0, 0, MID_CONTAINER_END, {}},
      {0, 0, MID_FORMAT_SECTION, {MID_CELL_CONTENT}},
      {0, 0, MID_CONTAINER_ROW_END, {MID_LINE_BREAK}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    g->layout_region = c.region;
    g->open_layout_count = c.layouts;
    fake_owner_calls().clear();
    ArgRecord text = arg_text(0, "t");
    // The depth is taken before the call and compared after it, so a style scope opened for cell
    // content has to be closed again within the same call.
    const int32_t depth = g->style_scope_depth;
    EXPECT_EQ(invoke_method(d, nullptr, c.method, 1, &text), ST_OK);
    EXPECT_EQ(fake_owner_calls(), c.calls);
    EXPECT_EQ(g->style_scope_depth, depth);
  }
  // The document outlives the table here, so the pointer is taken out before the table is
  // destroyed.
  g->current_table = nullptr;
  g->open_layout_count = -1;
  fake_owner_destroy(table);
}

// A free-standing document: no driver to read, no failure.
TEST_F(EaselTest, FreeStandingDocumentsNeedNoDriver) {
  void* d = scripted("[4314] = 300");
  ASSERT_NE(d, nullptr);
  // The same four calls that the tests above make with an owner; here the lack of one has to count
  // as nothing to do rather than as an error.
  for (int32_t m : {MID_DOC_START, MID_PAGE_BREAK, MID_LAYOUT_START, MID_LAYOUT_END}) {
    EXPECT_EQ(invoke_method(d, nullptr, m, 0, nullptr), ST_OK) << m;
  }
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// SCRIPT.ENV_MGR: "script" as its destination, no font without a
// document, the parent's resolution alone unless the document is generic,
// and an HTML tagset's font record without size and face.
class ScriptEnvTest : public EaselTest {
 protected:
  // The starting values stand for slots the manager did not fill: a size of -1 cannot be mistaken
  // for a resolved one.
  struct Resolved {
    const ScriptFontRecord* font = nullptr;
    std::string family;
    double size = -1;
    int16_t family_key = 0;
  };
  // Gets the document's environment manager, hands it a source style of 14 points with an optional
  // family, and collects what it put into the target. The family and size are copied out, but the
  // font is a bare pointer, so look at it while the document still exists.
  static Resolved resolve(void* d, const char* family) {
    ArgRecord manager = arg_object(ARG_ENV_MANAGER, nullptr);
    EXPECT_EQ(object_get_attributes(d, 1, &manager), ST_OK);
    // The arrays are static and so shared by successive calls; the loop below empties them, or one
    // document's result could show up in the next one's.
    static ArgRecord source[kStyleRecordEntries], target[kStyleRecordEntries];
    static LengthValue size{14, SU_PT, 0, 0};
    for (int32_t i = 0; i < kStyleRecordEntries; ++i) source[i] = target[i] = arg_empty(0);
    // Without a family the slot stays empty, which is a different case from an empty family name.
    if (family != nullptr) {
      source[kStyleSlotFontFamily] = arg_text(ARG_FONT_FACE, family);
    }
    source[kStyleSlotFontSize] = arg_pointer(ARG_FONT_HEIGHT, &size);
    source[kStyleSlotFontRecord] = arg_pointer(ARG_FONT_RECORD, nullptr);
    ArgRecord call[3] = {arg_pointer(ARG_SOURCE_FONT, source), arg_pointer(ARG_TARGET_FONT, target),
                         arg_int(ARG_CONVERT_1778, 0)};
    EXPECT_EQ(invoke_method(manager.as_ptr(), nullptr, MID_ENV_RESOLVE, 3, call), ST_OK);
    // The style's own size is never written through.
    EXPECT_EQ(size.value, 14);
    Resolved r;
    const ArgRecord& f = target[kStyleSlotFontRecord];
    // The slot may hold something other than a pointer when no font was resolved, so the type is
    // checked before the address is used.
    r.font = f.type == AT_POINTER ? static_cast<const ScriptFontRecord*>(f.as_ptr()) : nullptr;
    const ArgRecord& name = target[kStyleSlotFontFamily];
    if (name.type == AT_TEXT && name.address != nullptr)
      r.family.assign(name.text(), name.text_length());
    r.family_key = name.key;
    // The number is read straight from the slot's address, which requires a size to begin with its
    // value, as the one above does.
    const ArgRecord& s = target[kStyleSlotFontSize];
    if (s.type == AT_POINTER && s.as_ptr() != nullptr)
      r.size = *static_cast<const double*>(s.as_ptr());
    return r;
  }
};

TEST_F(ScriptEnvTest, ResolutionByDocumentKind) {
  struct Case {
    const char* settings;
    const char* family;
    bool font;
    const char* face;
    double size;
  };
  // With 5083 at 0 the style passes through unchanged and gets no font. At 1 the family becomes an
  // installed face, and a style without a family takes the default face and the default size of
  // 10, even though the source asks for 14. The HTML row has a font record but keeps the name
  // Courier, and its trailing blank does not stop the type from being recognised.
  const Case cases[] = {
      {"[5083] = 0", "Helvetica", false, "Helvetica", 14},
      {"[5083] = 1", "Helvetica", true, "Liberation Sans", 14},
      {"[5083] = 1", "Times", true, "Liberation Serif", 14},
      {"[5083] = 1", nullptr, true, "Liberation Sans", 10},
      {"[5083] = 1, output_type = 'html '", "Courier", true, "Courier", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + " " + (c.family != nullptr ? c.family : "-"));
    void* d = scripted(std::string("[4314] = 300, ") + c.settings);
    ASSERT_NE(d, nullptr);
    const Resolved r = resolve(d, c.family);
    EXPECT_EQ(r.font != nullptr, c.font);
    EXPECT_EQ(r.family, c.face);
    EXPECT_EQ(r.size, c.size);
    forget(d);
    host::object_destroy(d);
  }
}

TEST_F(ScriptEnvTest, ManagerNamesItsFamilyAndNeedsADocumentForFonts) {
  void* manager = nullptr;
  ASSERT_EQ(host::object_new("script", "env_mgr", &manager), ST_OK);
  EXPECT_EQ(text_attr(manager, ARG_DEFAULT_TAGSET), "script");
  ArgRecord records[kStyleRecordEntries];
  for (ArgRecord& r : records) r = arg_empty(0);
  // The second record starts out holding the manager, so the null read below shows that the call
  // really wrote its answer. No font is therefore a success with a null object, not an error
  // status.
  ArgRecord font[2] = {arg_ref(ARG_MORE, records, kStyleRecordEntries), arg_object(0, manager)};
  ASSERT_EQ(invoke_method(manager, nullptr, MID_ENV_FONT, 2, font), ST_OK);
  EXPECT_EQ(font[1].type, AT_OBJECT);
  EXPECT_EQ(font[1].as_ptr(), nullptr);
  // Conversion and font steps pass no failure on: without records to work
  // on they still answer 0 (kept as intended).
  for (int32_t method : {MID_ENV_RESOLVE, MID_ENV_APPLY_FONT}) {
    EXPECT_EQ(invoke_method(manager, nullptr, method, 0, nullptr), ST_OK) << method;
  }
  host::object_destroy(manager);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// Entries by number in a host collection: present (166), taken out (181);
// a viewport frame answers 5159 through them.
TEST_F(ModulesTest, CollectionEntriesByNumberArePresentAndTakenOut) {
  void* items = nullptr;
  ASSERT_EQ(host::object_new("collection", "associativeArray", &items), ST_OK);
  int value = 0;
  // The entry holds the address of a local variable, and the test checks that exactly this address
  // is handed back on removal.
  ArgRecord put[2] = {arg_int(ARG_ENTRY_NAME, 7), arg_pointer(ARG_VALUE, &value)};
  ASSERT_EQ(invoke_method(items, nullptr, MID_PUT, 2, put), ST_OK);
  struct Case {
    int32_t method;
    Status status;
    int32_t present;  // 166's answer; -1 not asked
    void* taken;
  };
  // The rows share one collection and depend on their order: present, taken out, gone, and a
  // second removal that fails. Asking after a missing entry is no error and answers 0, while
  // removing one gives ST_NOT_FOUND.
  const Case cases[] = {{MID_ITEM_PRESENT, ST_OK, 1, nullptr},
                        {MID_ITEM_REMOVE, ST_OK, -1, &value},
                        {MID_ITEM_PRESENT, ST_OK, 0, nullptr},
                        {MID_ITEM_REMOVE, ST_NOT_FOUND, -1, nullptr}};
  for (const Case& c : cases) {
    // The second record fits the method: a number starting at -1 for the presence question, or a
    // pointer that receives the removed value.
    ArgRecord call[2] = {arg_int(ARG_ENTRY_NAME, 7), c.method == MID_ITEM_PRESENT
                                                         ? arg_int(0, -1)
                                                         : arg_pointer(ARG_VALUE, nullptr)};
    EXPECT_EQ(invoke_method(items, nullptr, c.method, 2, call), c.status);
    if (c.present >= 0) EXPECT_EQ(call[1].as_int(), c.present);
    if (c.method == MID_ITEM_REMOVE && c.status == ST_OK) EXPECT_EQ(call[1].as_ptr(), c.taken);
  }
  host::object_destroy(items);
  void* stack = nullptr;
  ASSERT_EQ(host::object_new("script", "viewport", &stack), ST_OK);
  // Starts as yes, so the no expected below has to come from the call. The viewport is new and has
  // no entry 7.
  ArgRecord has[2] = {arg_int(0, 7), arg_yesno(0, true)};
  ASSERT_EQ(invoke_method(stack, nullptr, MID_FRAME_ITEM_HAS, 2, has), ST_OK);
  EXPECT_FALSE(has[1].as_yes());
  ArgRecord take = arg_int(0, 7);
  // Taking a missing entry from a frame gives the same status as removing one from the collection
  // itself.
  EXPECT_EQ(invoke_method(stack, nullptr, MID_FRAME_ITEM_TAKE, 1, &take), ST_NOT_FOUND);
  host::object_destroy(stack);
}

}  // namespace
}  // namespace qor::testing
