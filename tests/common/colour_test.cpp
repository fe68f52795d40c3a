// Colour specifications through the real host: every kind, the models, the
// per-task cache, user colour names from the settings store, and the
// resolution that the graph views call, with its substitutions and warnings.
#include "common/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "common/graph_options.h"
#include "common/host.h"
#include "common/support.h"
#include "host/host.h"
#include "host/internal.h"

namespace qor {
namespace {

// The kind that the parser returned, with the colour as three bytes.
struct Rgb {
  int32_t kind;
  int r, g, b;
};
Rgb parse_bytes(const std::string& text) {
  ColourValue v{};
  // The model is an input here: it names the form in which the caller wants the colour, whatever
  // form the text uses.
  v.model = CM_BYTES;
  const int32_t kind = colour_spec_parse(text.data(), static_cast<int32_t>(text.size()), &v, 0);
  uint8_t rgb[3];
  // In the byte model the three colour bytes lie in the storage of the first double, so they are
  // copied out and not read as a number.
  std::memcpy(rgb, &v.c[0], 3);
  return {kind, rgb[0], rgb[1], rgb[2]};
}

// The colour cache lives with the name tables of the task. Restarting these before and after each
// test means that no answer comes from a text parsed in another test.
class ColourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::host_start();
    host::name_tables_restart();
    host::settings_clear();
    host::host_records_clear();
  }
  void TearDown() override {
    host::name_tables_restart();
    host::settings_clear();
  }

  // Like parse_bytes, but gives back the whole value in the model asked for; the kind is optional.
  static ColourValue parse_as(const std::string& text, int32_t model, int32_t* kind = nullptr) {
    ColourValue v{};
    v.model = model;
    const int32_t k = colour_spec_parse(text.data(), static_cast<int32_t>(text.size()), &v, 0);
    if (kind != nullptr) *kind = k;
    return v;
  }
  // Counts every block from the head on. The head repeats the latest result, so one cached text
  // makes a chain of two.
  static int chain_length() {
    int n = 0;
    for (ColourCacheBlock* b = colour_cache_get(); b != nullptr; b = b->next) ++n;
    return n;
  }
  // Picks out messages by group and number, so other host records do not disturb the counts.
  static std::vector<host::Recorded> messages(int32_t group, int32_t number) {
    std::vector<host::Recorded> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message && r.group == group && r.number == number) {
        out.push_back(r);
      }
    }
    return out;
  }
};

// --- kinds and colours

struct KindCase {
  const char* text;
  int32_t kind;
  int r, g, b;
};
// Taking the array by reference lets the compiler supply its length.
template <size_t N>
void expect_kinds(const KindCase (&cases)[N]) {
  for (const KindCase& c : cases) {
    ColourValue v{};
    v.model = CM_BYTES;
    const int32_t kind =
        colour_spec_parse(c.text, static_cast<int32_t>(std::strlen(c.text)), &v, 0);
    uint8_t rgb[3];
    std::memcpy(rgb, &v.c[0], 3);
    EXPECT_EQ(kind, c.kind) << "'" << c.text << "'";
    EXPECT_EQ(rgb[0], c.r) << "'" << c.text << "'";
    EXPECT_EQ(rgb[1], c.g) << "'" << c.text << "'";
    EXPECT_EQ(rgb[2], c.b) << "'" << c.text << "'";
  }
}

// Kind 0 comes with the fallback gray 105,105,105. Digits are hexadecimal: GRAY80 is 128. The same
// hue number means different colours by prefix: 078 is 120 degrees, which is red after "H" and
// green after "V". In H0787F80, lightness 127/255 and saturation 128/255 give 191,63,63. A digit
// too few or a wrong digit makes the whole text unknown; it is not read in part.
TEST_F(ColourTest, EveryFormGivesItsKindAndColour) {
  const KindCase cases[] = {
      {"CXFF8000", 1, 255, 128, 0},
      {"#FF8000", 10, 255, 128, 0},
      {"ORANGE", 8, 255, 128, 0},
      {"cx00ff00", 1, 0, 255, 0},
      {"#ff8000", 10, 255, 128, 0},
      {"CXFF80ZZ", 0, 105, 105, 105},
      {"#FF80", 0, 105, 105, 105},
      {"GRAY80", 3, 128, 128, 128},
      {"grey0a", 3, 10, 10, 10},
      {"GRAYBLUE", 0, 105, 105, 105},
      {"GRAYISH BLUE", 6, 96, 96, 159},
      {"GRAY", 8, 128, 128, 128},
      {"GRAY 80", 6, 128, 128, 128},  // the saturation word GRAY alone
      {"CHARCOAL", 8, 79, 79, 79},
      {"ORANGES", 6, 255, 170, 0},  // a phrase: what follows the hue is ignored
      {"DMRED", 7, 255, 0, 0},
      {"SYSBACK", 7, 255, 255, 255},
      {"DMMAGENT", 7, 255, 0, 255},
      {"00FF0000", 4, 255, 0, 255},
      {"00FF00FF", 4, 0, 0, 0},
      {"K00FF00FF", 4, 0, 0, 0},
      {"CMYK00FF00FF", 4, 0, 0, 0},
      {"CMYK00FF0000", 4, 255, 0, 255},
      {"CMYK00FF00", 0, 105, 105, 105},
      {"CMYK00FF", 0, 105, 105, 105},
      {"CMYK00FF00GG", 0, 105, 105, 105},
      {"HOTPINKS", 0, 105, 105, 105},
      {"H0F0FF80", 2, 255, 255, 255},
      {"H0787F80", 2, 191, 63, 63},
      {"V000FFFF", 5, 255, 0, 0},
      {"V078FFFF", 5, 0, 255, 0},
      {"RGBAFF000080", 12, 255, 0, 0},
      {"AFF000080", 12, 255, 0, 0},
      {"RGBAFF00008", 0, 105, 105, 105},
      {"RGBAFF00008000", 0, 105, 105, 105},
      {"VLIB", 9, 118, 116, 217},
      {"PA B", 9, 133, 133, 166},
      {"WH", 8, 255, 255, 255},  // a short name before an abbreviation
      {"VLIBXYZ", 0, 105, 105, 105},
      {"_STYLE_", 11, 0, 0, 0},
      {"", 0, 105, 105, 105},
      {"notacolour", 0, 105, 105, 105},
  };
  expect_kinds(cases);
}

// A same_as case checks that two spellings agree: blank, hyphen, underscore or no separator,
// either letter case, and either order of two hues. The other cases fix the bytes themselves.
TEST_F(ColourTest, PhrasesOfTheColourNamingSystem) {
  struct Case {
    const char* text;
    const char* same_as;  // null: check the bytes
    int r, g, b;
  };
  const Case cases[] = {
      {"LIGHT BLUE", nullptr, 87, 87, 255},
      {"BLUE GREEN", nullptr, 0, 255, 255},
      {"GREEN BLUE", "BLUE GREEN", 0, 0, 0},
      {"VERY LIGHT GRAYISH BLUE", nullptr, 201, 201, 222},
      {"VERY-LIGHT_GRAYISH BLUE", "VERY LIGHT GRAYISH BLUE", 0, 0, 0},
      {"very light grayish blue", "VERY LIGHT GRAYISH BLUE", 0, 0, 0},
      {"VERYLIGHT GRAYISH BLUE", "VERY LIGHT GRAYISH BLUE", 0, 0, 0},
      {"LIGHT GRAY", nullptr, 171, 171, 171},
      {"DARK RED", nullptr, 189, 0, 0},
      {"GREENISH BLUE", nullptr, 0, 128, 255},
      {"LIGHT BLUE WITH MORE WORDS AFTER IT", "LIGHT BLUE", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Rgb got = parse_bytes(c.text);
    EXPECT_EQ(got.kind, CK_PHRASE) << c.text;
    // A same_as text is parsed as well, so its colour need not be repeated in the table; just r, g
    // and b of the result are compared.
    const Rgb want = c.same_as != nullptr ? parse_bytes(c.same_as) : Rgb{6, c.r, c.g, c.b};
    EXPECT_EQ(got.r, want.r) << c.text;
    EXPECT_EQ(got.g, want.g) << c.text;
    EXPECT_EQ(got.b, want.b) << c.text;
  }
  // Words without a hue make no colour unless they name black, white or gray.
  for (const char* text : {"VERY DARK", "DARK", "MODERATE", "MEDIUM VIVID"}) {
    EXPECT_EQ(parse_bytes(text).kind, CK_UNKNOWN) << text;
  }
}

// The factors are powers of sixteen, so each part of a phrase has its own hex digit in the code:
// BLUE GREEN is 0x71000, BLUISH GREEN 0x7100, VERY LIGHT GRAYISH BLUE 0x1015 and LIGHT GRAY 0x26.
TEST_F(ColourTest, PhraseCodesAndHues) {
  struct Case {
    const char* text;
    int32_t valid, code;
  };
  const Case cases[] = {
      {"BLUE GREEN", 1, 7 * 65536 + 1 * 4096},
      {"BLUISH GREEN", 1, 7 * 4096 + 1 * 256},
      {"VERY LIGHT GRAYISH BLUE", 1, 1 * 4096 + 1 * 16 + 5},
      {"WHITE", 1, 7},
      {"LIGHT GRAY", 1, 2 * 16 + 6},
      {"DARK", 0, 0},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // Starts at -1 so that the 0 expected for "DARK" proves the parser writes the code even when
    // it finds no valid phrase.
    int32_t code = -1;
    EXPECT_EQ(colour_phrase_parse(text.data(), static_cast<int32_t>(text.size()), &code), c.valid)
        << c.text;
    EXPECT_EQ(code, c.code) << c.text;
  }
  // Hues in the system's convention: 0 blue, 120 red, 240 green.
  const ColourValue light_blue = parse_as("LIGHT BLUE", CM_HLS);
  EXPECT_NEAR(light_blue.c[0], 0, 1e-9);
  EXPECT_NEAR(light_blue.c[1], 0.67, 1e-9);
  EXPECT_NEAR(light_blue.c[2], 1.0, 1e-9);
  // Halfway between green at 240 and blue at 360, which is the same hue as 0. The order of the two
  // words does not matter.
  EXPECT_NEAR(parse_as("BLUE GREEN", CM_HLS).c[0], 300, 1e-9);
  EXPECT_NEAR(parse_as("GREEN BLUE", CM_HLS).c[0], 300, 1e-9);
  EXPECT_NEAR(parse_as("RED", CM_HLS).c[0], 120, 1e-9);
}

// The fourth member carries black for CMYK and alpha for RGBA, and is 0 in the other models. Rows
// marked "as parsed" ask for the model the text is written in, so the numbers must come through
// unchanged. For CXFF8000 the HSV hue is 60 * 128/255 = 30.12, and the HLS hue is 120 more because
// red is at 120 there.
TEST_F(ColourTest, ModelConversions) {
  struct Case {
    const char* text;
    int32_t model;
    double c0, c1, c2, fourth;
  };
  // The value of the hex pair 80 on a scale from 0 to 1, about 0.502.
  const double h80 = 128 / 255.0;
  const Case cases[] = {
      {"CMYK00FF00FF", CM_CMYK, 0, 1, 0, 1},  // as parsed
      {"CMYK00FF00FF", CM_RGB, 0, 0, 0, 0},
      {"CMYK00FF0080", CM_RGB, 1 - h80, 0, 1 - h80, 0},
      {"CXFF8000", CM_CMY, 0, 1 - h80, 1, 0},
      {"CXFF8000", CM_CMYK, 0, 1 - h80, 1, 0},
      {"CXFF8000", CM_HSV, 30.117647058823529, 1, 1, 0},
      {"CXFF8000", CM_HLS, 150.11764705882354, 0.5, 1, 0},
      {"CXFF8000", CM_RGBA, 1, h80, 0, 1},
      {"RGBAFF000080", CM_RGBA, 1, 0, 0, h80},
      {"H0F0FF80", CM_HLS, 240, 1, h80, 0},  // as parsed
      {"V078FFFF", CM_HSV2, 120, 1, 1, 0},
      {"GRAY80", CM_GRAY, h80, 0, 0, 0},
      {"GRAY80", CM_HLS, 0, h80, 0, 0},
  };
  for (const Case& c : cases) {
    const ColourValue v = parse_as(c.text, c.model);
    EXPECT_EQ(v.model, c.model) << c.text;
    EXPECT_NEAR(v.c[0], c.c0, 1e-9) << c.text << " model " << c.model;
    EXPECT_NEAR(v.c[1], c.c1, 1e-9) << c.text << " model " << c.model;
    EXPECT_NEAR(v.c[2], c.c2, 1e-9) << c.text << " model " << c.model;
    EXPECT_NEAR(v.fourth, c.fourth, 1e-9) << c.text << " model " << c.model;
    EXPECT_EQ(v.black, 0);
  }
  // Only a coloured value turned gray is worth a message.
  EXPECT_TRUE(messages(249, 121).empty());
  const ColourValue gray = parse_as("CXFF8000", CM_GRAY);
  // Red counts 0.3 and green 0.59 * 0.502; blue is 0 here. With the small addend the sum is about
  // 0.5967, which on a scale of 255 is the 152 in the message.
  EXPECT_NEAR(gray.c[0], 0.3 + 0.59 * h80 + 0.0005, 1e-9);
  const auto issued = messages(249, 121);
  ASSERT_EQ(issued.size(), 1u);
  EXPECT_EQ(issued[0].inserts, (std::vector<std::string>{"CXFF8000", "152"}));
}

TEST_F(ColourTest, DisplayColoursFallBackToShortNames) {
  // No windowing system on this host: the short-name row serves, with or
  // without the run mode that allows a window session.
  EXPECT_EQ(parse_bytes("DMRED").r, 255);
  // Without this restart the second DMRED would be answered from the cache, and the run mode would
  // have no influence on it.
  host::name_tables_restart();
  ASSERT_EQ(host::named_slot_put(host::name_table_task(), "__EXECUTIVE_RUNMODE", nullptr, nullptr),
            ST_OK);
  uint32_t id = 0;
  // The name must have an id before it can be bound again: the id is looked up, and the same id
  // with bit 0x02 added is then bound to the name.
  ASSERT_EQ(host_named_id_find(host::name_table_task(), 0, "__EXECUTIVE_RUNMODE", 19, &id, nullptr),
            ST_OK);
  ASSERT_EQ(host_named_id_bind(host::name_table_task(), 1, "__EXECUTIVE_RUNMODE", 19, id | 0x02),
            ST_OK);
  const Rgb red = parse_bytes("DMRED");
  EXPECT_EQ(red.kind, CK_DISPLAY);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 0);
  EXPECT_EQ(parse_bytes("SYSSECB").r, 128);
}

// --- the cache

TEST_F(ColourTest, RepeatedTextIsServedFromTheCache) {
  ASSERT_EQ(parse_bytes("cx00ff00").kind, CK_CX);
  const int blocks = chain_length();
  EXPECT_EQ(blocks, 2);  // the head and the block of the text

  // The same text, and the same code in another case (by its key).
  EXPECT_EQ(parse_bytes("cx00ff00").kind, CK_CX);
  // The letters differ from the cached text, so a match on the text fails and the key has to find
  // it.
  EXPECT_EQ(parse_bytes("CX00FF00").kind, CK_CX);
  EXPECT_EQ(chain_length(), blocks);

  // The head holds the most recent result; older ones are found further on.
  EXPECT_EQ(parse_bytes("LIGHT BLUE").kind, CK_PHRASE);
  EXPECT_EQ(parse_bytes("cx00ff00").g, 255);
  // The older result was found behind the head and copied into it. No block was added: the chain
  // is the head plus one block for each of the two texts.
  EXPECT_EQ(colour_cache_get()->kind, CK_CX);
  EXPECT_EQ(chain_length(), 3);

  // A text without a key is never taken for another: empty and blank texts.
  EXPECT_EQ(parse_bytes("").kind, CK_UNKNOWN);
  EXPECT_EQ(parse_bytes("    ").kind, CK_UNKNOWN);
  EXPECT_EQ(parse_bytes("LIGHT BLUE").kind, CK_PHRASE);
  // A long text is not served by a key made of its first 16 characters.
  EXPECT_EQ(parse_bytes("RGBAFF000080").kind, CK_RGBA);
  // Twelve characters and four blanks fill 16 places, and the X is the 17th. Cut to 16, this text
  // would look like the one before and wrongly return its RGBA answer.
  EXPECT_EQ(parse_bytes("RGBAFF000080    X").kind, CK_UNKNOWN);
}

TEST_F(ColourTest, CacheServesUntilTheTaskEnds) {
  host::settings_set("COLORNAMES", "ACTIVE", host::SETTING_TEXT, "Mine");
  // A user colour is a binary value of three bytes, red, green and blue, stored under the set that
  // ACTIVE names.
  host::settings_set("COLORNAMES\\Mine", "Sunset", host::SETTING_BINARY, "\xFF\x80\x40");
  EXPECT_EQ(parse_bytes("Sunset").kind, CK_USER);
  host::settings_clear();
  EXPECT_EQ(parse_bytes("Sunset").kind, CK_USER);  // from the cache
  // Ends the cache along with the tables, so the name is looked up again in a store that is now
  // empty.
  host::name_tables_restart();
  EXPECT_EQ(parse_bytes("Sunset").kind, CK_UNKNOWN);
}

TEST_F(ColourTest, CacheIsReleasedWithItsTable) {
  // Taken after SetUp has restarted the tables, so the cache does not exist yet and the count is a
  // clean base.
  const uint64_t before = host::live_block_count();
  // Unknown and empty texts are included because their blocks have to be released too.
  for (const char* text : {"RED", "LIGHT BLUE", "CX123456", "nothing at all", ""}) {
    parse_bytes(text);
  }
  EXPECT_GT(host::live_block_count(), before);
  host::name_tables_restart();
  // Equality, not merely a lower count, shows that the head and every block behind it were freed.
  EXPECT_EQ(host::live_block_count(), before);
}

TEST_F(ColourTest, LongTextsHaveADefinedAnswer) {
  const std::string long_text(10000, 'Q');
  EXPECT_EQ(parse_bytes(long_text).kind, CK_UNKNOWN);
  EXPECT_EQ(parse_bytes(long_text).r, 105);
  const std::string long_phrase = "VERY LIGHT GRAYISH BLUE" + std::string(5000, ' ') + "X";
  // The phrase is settled at its hue, so the 5000 blanks and the X after it change nothing.
  EXPECT_EQ(parse_bytes(long_phrase).kind, CK_PHRASE);
  const std::string hex_run = "CMYK" + std::string(3000, 'F');
  // Surplus digits do not spoil a CMYK text, although an RGBA text with surplus digits is unknown
  // in the table of kinds.
  EXPECT_EQ(parse_bytes(hex_run).kind, CK_CMYK);
  EXPECT_EQ(parse_bytes(std::string(9, '#')).kind, CK_UNKNOWN);
}

// --- user colour names

TEST_F(ColourTest, UserColourNamesFromTheSettingsStore) {
  std::string error;
  // The text form of the store: bracketed section paths, text values in quotes, bytes as hex
  // pairs, and "#" for comment lines.
  ASSERT_TRUE(
      host::settings_load_text("# colour sets\n"
                               "[COLORNAMES]\n"
                               "ACTIVE = \"Mine\"\n"
                               "[COLORNAMES\\Mine]\n"
                               "Sunset = hex:FF8040\n"
                               "Red = hex:010203\n"
                               "SunsetGlow = hex:FA8072\n"
                               "Long = hex:01020304\n"
                               "[COLORNAMES\\Other]\n"
                               "Moss = hex:8A9A5B\n",
                               &error))
      << error;
  // The order of the cases matters. SUNSET and RED follow Sunset and Red, so a cached user name
  // must not serve another letter case. CXFA8072 follows SunsetGlow and gets kind 11 instead of 1,
  // because the earlier answer is found by its key.
  const KindCase cases[] = {
      {"Sunset", 11, 255, 128, 64},
      {"SUNSET", 0, 105, 105, 105},  // names are read as written
      {"Red", 11, 1, 2, 3},          // before the short names
      {"RED", 8, 255, 0, 0},
      {"SunsetGlow", 11, 250, 128, 114},
      {"CXFA8072", 11, 250, 128, 114},  // the key of a long user name
      {"Long", 0, 105, 105, 105},       // not three bytes
      {"Moss", 0, 105, 105, 105},       // not in the active set
  };
  expect_kinds(cases);
  // Every lookup, including those that found nothing, must have closed the settings keys it
  // opened.
  EXPECT_EQ(host::settings_open_handles(), 0);

  // An active set name longer than 32 bytes is not followed.
  host::name_tables_restart();
  host::settings_set("COLORNAMES", "ACTIVE", host::SETTING_TEXT, std::string(40, 'M'));
  host::settings_set("COLORNAMES\\" + std::string(40, 'M'), "Sunset", host::SETTING_BINARY,
                     "\x01\x02\x03");
  EXPECT_EQ(parse_bytes("Sunset").kind, CK_UNKNOWN);
  EXPECT_EQ(host::settings_open_handles(), 0);
}

// An error gives the line number and the line as written. The cases are an entry before the first
// section, a text without quotes, an odd number of hex digits and a section without a name.
TEST_F(ColourTest, SettingsTextErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"Sunset = hex:FF8040\n", "line 1: Sunset = hex:FF8040"},
      {"[COLORNAMES]\nACTIVE = Mine\n", "line 2: ACTIVE = Mine"},
      {"[K]\nx = hex:FF804\n", "line 2: x = hex:FF804"},
      {"[]\n", "line 1: []"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(host::settings_load_text(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// --- resolution for the graph views

struct Resolved {
  int32_t code;
  int r, g, b, a;
  std::string name;
};
Resolved resolve(const char* text) {
  char name[16];
  // The resolver takes a fixed field of 16 blank-padded characters, not a C string.
  blank_pad_copy(text, static_cast<int32_t>(std::strlen(text)), name, 16);
  ResolvedColour out;
  // Zeroed first, so the 16 blanks checked below must have been written by the call.
  std::memset(&out, 0, sizeof out);
  const int32_t code = graph_colour_resolve(name, &out, 16);
  EXPECT_EQ(std::string(out.blanks, 16), std::string(16, ' '));
  return {code, out.rgba[0], out.rgba[1], out.rgba[2], out.rgba[3], std::string(name, 16)};
}

// These codes are not the parser's kinds: CMYK is kind 4 but code 5, the "V" form is kind 5 but
// code 6, and an unknown colour is kind 0 but code 4. Phrases, short names and style names share
// -1, while display names and RGBA give 0.
TEST_F(ColourTest, ResolveCodePerKind) {
  struct Case {
    const char* text;
    int32_t code;
    int r, g, b;
  };
  const Case cases[] = {
      {"CXFF8000", 1, 255, 128, 0},     {"#FF8000", 1, 255, 128, 0},
      {"H0F0FF80", 2, 255, 255, 255},   {"GRAY80", 3, 128, 128, 128},
      {"CMYK00FF0000", 5, 255, 0, 255}, {"V000FFFF", 6, 255, 0, 0},
      {"LIGHT BLUE", -1, 87, 87, 255},  {"DMRED", 0, 255, 0, 0},
      {"ORANGE", -1, 255, 128, 0},      {"VLIB", -1, 118, 116, 217},
      {"_STYLE_", -1, 0, 0, 0},         {"RGBAFF000080", 0, 255, 0, 0},
      {"NOSUCH", 4, 105, 105, 105},
  };
  for (const Case& c : cases) {
    const Resolved got = resolve(c.text);
    EXPECT_EQ(got.code, c.code) << c.text;
    EXPECT_EQ(got.r, c.r) << c.text;
    EXPECT_EQ(got.g, c.g) << c.text;
    EXPECT_EQ(got.b, c.b) << c.text;
    // Alpha is 255 even for RGBAFF000080, whose own alpha is 128.
    EXPECT_EQ(got.a, 255) << c.text;
  }
  // Without a graph library entry nothing is warned about.
  EXPECT_TRUE(messages(280, 71).empty());
}

TEST_F(ColourTest, UnknownColourWarnsOncePerGraph) {
  GraphLibraryEntry* entry = host::graph_library_install(kGraphLibrarySlot, "BLUE");
  EXPECT_EQ(resolve("NOSUCH").code, 4);
  // A different unknown name still adds no second message, as the mark is kept in the graph record
  // and not per name.
  EXPECT_EQ(resolve("NOTHING").code, 4);
  EXPECT_EQ(messages(280, 71).size(), 1u);
  EXPECT_NE(entry->graph_record[kGraphRecordFlags] & kGraphColourWarned, 0);

  // A new graph record warns again.
  host::name_tables_restart();
  host::host_records_clear();
  host::graph_library_install(kGraphLibrarySlotOld, "BLUE");
  EXPECT_EQ(resolve("NOSUCH").code, 4);
  EXPECT_EQ(messages(280, 71).size(), 1u);
}

// The warning is withheld in one combination: a count of 1 with no style flag set, where the code
// is 0 instead of 4. Either flag, or a count of 0, brings back both. The fallback gray is the same
// in every case.
TEST_F(ColourTest, GraphRecordCanForbidTheWarning) {
  struct Case {
    int32_t count;
    uint8_t style_flags;
    int32_t code;
    size_t warnings;
  };
  const Case cases[] = {
      {1, 0x00, 0, 0},
      {1, 0x10, 4, 1},
      {1, 0x01, 4, 1},
      {0, 0x00, 4, 1},
  };
  for (const Case& c : cases) {
    host::name_tables_restart();
    host::host_records_clear();
    GraphLibraryEntry* entry = host::graph_library_install(kGraphLibrarySlot, "BLUE");
    // The graph record is a plain byte area, so the count is copied in at its offset.
    std::memcpy(entry->graph_record + kGraphRecordCount, &c.count, 4);
    entry->style_record[kStyleRecordFlags] = c.style_flags;
    const Resolved got = resolve("NOSUCH");
    EXPECT_EQ(got.code, c.code) << c.count << " " << int{c.style_flags};
    EXPECT_EQ(got.r, 105);
    EXPECT_EQ(messages(280, 71).size(), c.warnings) << c.count << " " << int{c.style_flags};
  }
}

TEST_F(ColourTest, SubstitutionsReplaceTheName) {
  host::graph_library_install(kGraphLibrarySlot, "BLUE",
                              {{"BRAND", "CXFF8000"}, {"CORPORATE", "DARK RED"}});
  Resolved got = resolve("BRAND");
  EXPECT_EQ(got.code, 1);
  EXPECT_EQ(got.r, 255);
  EXPECT_EQ(got.g, 128);
  // The replacement is written back into the caller's name field, padded to its 16 places.
  EXPECT_EQ(got.name, "CXFF8000        ");
  got = resolve("CORPORATE");
  // The substitute is itself resolved as a phrase, hence -1 and the red of DARK RED.
  EXPECT_EQ(got.code, -1);
  EXPECT_EQ(got.r, 189);
  // A substitution needs the whole name to match; beginning with BRAND is not enough.
  EXPECT_EQ(resolve("BRANDX").code, 4);
}

TEST_F(ColourTest, OptionsColourFallsBackToTheDefaultOncePerName) {
  GraphLibraryEntry* entry = host::graph_library_install(kGraphLibrarySlot, "BLUE");
  GraphOptionsBlock* block = graph_options_block_open(0);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(graph_options_block_get(nullptr, nullptr), nullptr);
  // The opened block is attached to the library entry, so changes made through block below are
  // seen by the resolver.
  ASSERT_EQ(entry->options, block);
  block->flags_4662 |= 0x20;

  for (int round = 0; round < 2; ++round) {
    // Set again in each round because a resolution that falls back blanks this field, as checked
    // at the end of the loop.
    blank_pad_copy("MYCOLOUR", 8, block->colour_name, 16);
    const Resolved got = resolve("MYCOLOUR");
    EXPECT_EQ(got.code, -1);  // the default colour is a short name
    // The default is the BLUE given at installation, so the answer is 255 in blue and not the gray
    // of an unknown colour.
    EXPECT_EQ(got.b, 255);
    EXPECT_EQ(std::string(block->colour_name, 16), std::string(16, ' '));
  }
  const auto warned = messages(280, 5);
  // Two rounds fell back but one message was issued: the second time the same name is replaced
  // silently.
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].inserts, std::vector<std::string>{"MYCOLOUR"});
  EXPECT_TRUE(messages(280, 71).empty());

  // Without the bit, or in mode 2, the name is simply unknown.
  blank_pad_copy("OTHER", 5, block->colour_name, 16);
  block->flags_4662 = 0;
  EXPECT_EQ(resolve("OTHER").code, 4);
  int32_t mode = 2;
  std::memcpy(entry->graph_record + kGraphRecordMode, &mode, 4);
  // The bit is set again, so it is mode 2 alone that prevents the fallback this time.
  block->flags_4662 |= 0x20;
  EXPECT_EQ(resolve("OTHER").code, 4);
  EXPECT_EQ(messages(280, 5).size(), 1u);
}

}  // namespace
}  // namespace qor
