// The host's measuring fonts against FreeType read directly: the advances
// of the face file, unhinted, summed and scaled to twips; font names and
// their faces; bad face files and bad UTF-8.
#include "host/fonts/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"

namespace qor::host::fonts {
namespace {

// The width FreeType gives for a text of ASCII characters, in twips.
double freetype_twips(const std::string& file, const std::string& text, double points) {
  FT_Library lib = nullptr;
  FT_Init_FreeType(&lib);
  FT_Face face = nullptr;
  EXPECT_EQ(FT_New_Face(lib, file.c_str(), 0, &face), 0);
  long units = 0;
  // Reading bytes as unsigned char keeps character codes from going negative. One byte is taken as
  // one character, which holds for ASCII only.
  for (unsigned char c : text) {
    // FT_LOAD_NO_SCALE leaves advances in whole font units, so the sum is exact and rounding is
    // left to the caller.
    EXPECT_EQ(
        FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    units += face->glyph->advance.x;
  }
  // A point is 20 twips. With 2048 units to the em, a text of 1024 units at 10 points is 0.5 * 10
  // * 20 = 100 twips.
  const double twips = static_cast<double>(units) / face->units_per_EM * points * 20;
  // The face goes before the library that created it, because FT_Done_FreeType also destroys the
  // library's remaining faces.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return twips;
}

// Names match whatever their case, and bold and italic pick the file within the family. "Palatino"
// is served by a DejaVu face yet still counts as resolved, unlike an unknown name.
TEST(Fonts, BuiltInFamiliesUseTheLiberationFacesAndTheRestDejaVu) {
  struct Case {
    const char* name;
    bool bold, italic;
    const char* file_part;
  };
  const Case cases[] = {
      {"Times", false, false, "LiberationSerif-Regular"},
      {"helvetica", true, false, "LiberationSans-Bold"},
      {"COURIER", false, true, "LiberationMono-Italic"},
      {"Courier", true, true, "LiberationMono-BoldItalic"},
      {"Palatino", false, false, "DejaVuSerif"},
      {"DejaVu Sans Mono", false, false, "DejaVuSansMono"},
  };
  for (const Case& c : cases) {
    bool resolved = false;
    Face* face = face_find(c.name, c.bold, c.italic, &resolved);
    ASSERT_NE(face, nullptr) << c.name;
    EXPECT_TRUE(resolved) << c.name;
    EXPECT_NE(face_file(face).find(c.file_part), std::string::npos)
        << c.name << " " << face_file(face);
  }
}

TEST(Fonts, AnUnknownNameGivesTheDefaultFaceAndAMessage) {
  host_start();
  host_records_clear();
  // Starts as true, so the check below proves that face_find writes false for an unknown name.
  bool resolved = true;
  Face* face = face_find("No Such Family", false, false, &resolved);
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(resolved);
  EXPECT_NE(face_file(face).find("DejaVuSans.ttf"), std::string::npos);
  bool messaged = false;
  // Searches all the records rather than the last one, so other messages logged during the lookup
  // do not matter.
  for (const Recorded& r : host_records()) {
    if (r.group == 990 && r.number == 380) {
      messaged = true;
      EXPECT_EQ(r.inserts.at(0), "No Such Family");
    }
  }
  EXPECT_TRUE(messaged);
}

TEST(Fonts, AnUnreadableFaceFileIsRefusedWithAMessage) {
  host_start();
  host_records_clear();
  EXPECT_EQ(face_open_file("/nonexistent/face.ttf"), nullptr);
  // Must stop the test when nothing was recorded, since back() on an empty list is undefined.
  ASSERT_FALSE(host_records().empty());
  EXPECT_EQ(host_records().back().group, 990);
  EXPECT_EQ(host_records().back().number, 381);
}

TEST(Fonts, WidthsAreTheFaceFilesAdvancesAtTheSize) {
  const char* texts[] = {"Hello world", "The quick brown fox jumps over the lazy dog", "W", "",
                         "1234567890.,;:!?"};
  const struct {
    const char* name;
    bool bold;
    int32_t deci_points;
  } fonts[] = {{"Helvetica", false, 100},
               {"Times", true, 125},
               {"Courier", false, 80},
               {"Symbol", false, 240}};
  for (const auto& f : fonts) {
    // Sizes are in tenths of a point: 125 is 12.5 points, which is why the expected width divides
    // by 10.0.
    MeasuringFont* font = font_at(face_find(f.name, f.bold, false, nullptr), f.deci_points);
    ASSERT_NE(font, nullptr);
    for (const char* text : texts) {
      // Measures the very file the host chose, so the comparison holds whichever face a name such
      // as "Symbol" leads to. The empty text must give 0.
      const double expected = freetype_twips(face_file(font->face), text, f.deci_points / 10.0);
      // Asked twice: the second answer comes from the cache.
      for (int pass = 0; pass < 2; ++pass) {
        // The host must round once, after summing; rounding each character's advance would drift
        // from this total on longer texts.
        EXPECT_EQ(text_width(font, text, std::strlen(text)), std::lround(expected))
            << f.name << " '" << text << "'";
      }
    }
  }
}

TEST(Fonts, Utf8CharactersAndBadBytesEachCountOnce) {
  MeasuringFont* font = font_at(face_find("Helvetica", false, false, nullptr), 100);
  const std::string e_acute = "\xc3\xa9";
  Glyphs g;
  text_glyphs(font, e_acute.data(), e_acute.size(), &g);
  // Guards the indexing on the next line, and shows that the two bytes of the accented letter form
  // one glyph.
  ASSERT_EQ(g.index.size(), 1u);
  EXPECT_EQ(g.cluster_bytes[0], 2);
  // A lone lead byte, a cut sequence and a stray continuation byte are one
  // character each.
  const std::string bad =
      "a\xc3"
      "b\xe2\x82"
      "\x80";
  // Reuses g on purpose: the byte counts must add up to the 6 bytes of this text, not 8, so
  // text_glyphs has to replace the earlier result. The literal is split after \xc3 because the "b"
  // would otherwise be read as part of the hex escape.
  text_glyphs(font, bad.data(), bad.size(), &g);
  int32_t bytes = 0;
  for (int32_t n : g.cluster_bytes) bytes += n;
  EXPECT_EQ(bytes, static_cast<int32_t>(bad.size()));
  EXPECT_GT(text_width(font, bad.data(), bad.size()), 0);
  // The width of two texts is the sum of their unrounded advances.
  EXPECT_EQ(text_width(font, "AA", 2),
            std::lround(2 * freetype_twips(face_file(font->face), "A", 10)));
}

// qor measure prints the width FreeType's advances give.
TEST(Fonts, QorMeasurePrintsTheFaceFilesAdvances) {
  // Runs the built program through the shell and reads one line of tab-separated width, height and
  // face file.
  std::FILE* p = popen(QOR_BINARY " measure --font Times --size 12 --bold Quarterly", "r");
  ASSERT_NE(p, nullptr);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
  pclose(p);
  int width = 0, height = 0;
  char file[400] = {};
  // The limit of 399 leaves room for the terminator in file. All three fields must be read before
  // any is used.
  ASSERT_EQ(std::sscanf(line, "%d\t%d\t%399s", &width, &height, file), 3) << line;
  EXPECT_NE(std::string(file).find("LiberationSerif-Bold"), std::string::npos);
  // The expected width is computed from the file the program printed, after the check above that
  // it is the bold face.
  EXPECT_EQ(width, std::lround(freetype_twips(file, "Quarterly", 12)));
}

TEST(Fonts, FactsComeFromTheFace) {
  MeasuringFont* font = font_at(face_find("Times", false, false, nullptr), 100);
  const FontFacts f = font_facts(font);
  EXPECT_GT(f.ascent, 0);
  EXPECT_GT(f.descent, 0);
  // Allows the line height to fall one unit short of ascent plus descent.
  EXPECT_GE(f.line_height, f.ascent + f.descent - 1);
  // The stored space width must agree with measuring a space as text, so layouts may use either.
  EXPECT_EQ(f.space_width, text_width(font, " ", 1));
  EXPECT_EQ(f.family, "Liberation Serif");
}

}  // namespace
}  // namespace qor::host::fonts
