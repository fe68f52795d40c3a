/*
 * Finds font files through fontconfig, opens them with FreeType and measures UTF-8 text in font
 * units or twips. A font name leads to a family, the family to a file and the file to one kept
 * face, with the answers cached in a process-wide record set up on first use. Text is decoded a
 * character at a time, and each character's glyph and advance come from a cache on the face that
 * FreeType fills on demand. Sums are made in font units and scaled to twips afterwards. Pointers
 * to faces and sized fonts hold until the release call frees them together.
 */
#include "host/fonts/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>

#include "host/internal.h"

namespace qor::host::fonts {

// One opened font file with what has been measured from it. The FreeType handle is not freed by
// destroying this object; fonts_release does that first.
struct Face {
  FT_Face ft = nullptr;
  std::string file;
  int32_t upem = 1000;
  // Advance (font units) and glyph index of the code points below 0x10000,
  // -1 until asked; the rest in a map.
  std::vector<int32_t> advance;
  // Means something only where advance is not -1: index 0 is also a real answer, the glyph for a
  // missing character.
  std::vector<uint32_t> glyph;
  std::unordered_map<uint32_t, std::pair<uint32_t, int32_t>> far;
  // The fonts are held by pointer, so the address font_at returns stays the same as more sizes are
  // added.
  std::map<int64_t, std::unique_ptr<MeasuringFont>> sizes;
};

namespace {

constexpr uint32_t kNearLimit = 0x10000;
constexpr uint32_t kReplacement = 0xFFFD;

// Only faces owns the Face objects; by_request and unresolved point into it and must be emptied
// along with it.
struct Library {
  FT_Library ft = nullptr;
  std::map<std::string, std::unique_ptr<Face>> faces;  // by file
  std::map<std::string, Face*> by_request;             // "name|b|i"
  std::map<std::string, Face*> unresolved;             // names that gave the default face
  std::map<std::string, std::string> installed;        // "family|b|i": its file, "" none
};

Library& library() {
  static Library lib;
  if (lib.ft == nullptr) {
    // A failure leaves the handle null, which face_open_file checks before using it.
    FT_Init_FreeType(&lib.ft);
    // fontconfig's configuration lives until the process ends.
    FcInit();
    std::atexit(&FcFini);
  }
  return lib;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Font names the measured style and its users write, and the installed
// family each one is drawn with. The first three rows are the built-in
// serif, sans and mono families.
struct FamilyRule {
  // Must be in lower case, because face_find compares it with the lowered request.
  const char* name;
  const char* family;
};
constexpr FamilyRule kFamilyRules[] = {
    {"times", "Liberation Serif"},
    {"helvetica", "Liberation Sans"},
    {"courier", "Liberation Mono"},
    {"times new roman", "Liberation Serif"},
    {"times roman", "Liberation Serif"},
    {"serif", "Liberation Serif"},
    {"arial", "Liberation Sans"},
    {"sans-serif", "Liberation Sans"},
    {"courier new", "Liberation Mono"},
    {"monospace", "Liberation Mono"},
    {"symbol", "DejaVu Sans"},
    {"itc avant garde gothic", "DejaVu Sans"},
    {"itc bookman", "DejaVu Serif"},
    {"new century schoolbook", "DejaVu Serif"},
    {"palatino", "DejaVu Serif"},
    {"itc zapf chancery", "DejaVu Serif"},
    {"itc zapf dingbats", "DejaVu Sans"},
};
constexpr const char* kDefaultFamily = "DejaVu Sans";

// The file fontconfig matches for a family in a weight and slant, when the
// match is that family (fontconfig substitutes freely otherwise).
bool family_file(const std::string& family, bool bold, bool italic, std::string* file) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Both substitutions have to be done before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  bool found = false;
  if (match != nullptr) {
    FcChar8* matched_family = nullptr;
    FcChar8* path = nullptr;
    // The strings belong to the match pattern, so the path is copied into file before the pattern
    // is destroyed.
    if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        lower(reinterpret_cast<const char*>(matched_family)) == lower(family)) {
      *file = reinterpret_cast<const char*>(path);
      found = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

// Installed Liberation and DejaVu families answer to their own names.
bool installed_family(const std::string& name) {
  const std::string l = lower(name);
  return l.rfind("liberation ", 0) == 0 || l.rfind("dejavu ", 0) == 0;
}

}  // namespace

// Opens a file once and returns the same face on later calls. A failure is not remembered, so the
// next call tries the file again.
Face* face_open_file(const std::string& file) {
  Library& lib = library();
  if (auto it = lib.faces.find(file); it != lib.faces.end()) return it->second.get();
  FT_Face ft = nullptr;
  const FT_Error error = lib.ft == nullptr ? 1 : FT_New_Face(lib.ft, file.c_str(), 0, &ft);
  // Measuring works in font units, which bitmap-only faces do not have, so those are closed again
  // and refused.
  if (error != 0 || ft == nullptr || !FT_IS_SCALABLE(ft)) {
    if (ft != nullptr) FT_Done_Face(ft);
    host_message(990, 381, {file, "not a scalable face FreeType can read"});
    return nullptr;
  }
  auto face = std::make_unique<Face>();
  face->ft = ft;
  face->file = file;
  face->upem = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
  // Both tables cover the code points below 0x10000 from the start, so char_glyph can index them
  // without a bounds check.
  face->advance.assign(kNearLimit, -1);
  face->glyph.assign(kNearLimit, 0);
  Face* kept = face.get();
  lib.faces.emplace(file, std::move(face));
  return kept;
}

// Looks in the two request caches, then in the family rules, then among the installed Liberation
// and DejaVu names, and last takes the default family. The result is null if no usable file is
// found even for that.
Face* face_find(std::string_view name, bool bold, bool italic, bool* resolved) {
  Library& lib = library();
  // Case does not matter and each style has its own entry: "Arial" in bold italic becomes
  // "arial|bi", the plain one "arial|".
  const std::string key = lower(name) + (bold ? "|b" : "|") + (italic ? "i" : "");
  if (auto it = lib.by_request.find(key); it != lib.by_request.end()) {
    if (resolved != nullptr) *resolved = true;
    return it->second;
  }
  // A name that resolved to nothing is reported once.
  if (auto it = lib.unresolved.find(key); it != lib.unresolved.end()) {
    if (resolved != nullptr) *resolved = false;
    return it->second;
  }
  std::string family;
  const std::string l = lower(name);
  for (const FamilyRule& rule : kFamilyRules) {
    if (l == rule.name) family = rule.family;
  }
  if (family.empty() && installed_family(std::string(name))) family = std::string(name);
  std::string file;
  // A known family whose file is not installed is treated like an unknown name: message, then the
  // default family.
  bool ok = !family.empty() && family_file(family, bold, italic, &file);
  if (!ok) {
    if (resolved != nullptr) *resolved = false;
    host_message(990, 380, {name, kDefaultFamily});
    if (!family_file(kDefaultFamily, bold, italic, &file)) return nullptr;
  } else if (resolved != nullptr) {
    *resolved = true;
  }
  Face* face = face_open_file(file);
  // The map chosen keeps the value of resolved the same for repeated requests. A null face is not
  // stored, so that request goes through the whole search again.
  if (face != nullptr) (ok ? lib.by_request : lib.unresolved)[key] = face;
  return face;
}

MeasuringFont* font_at(Face* face, int32_t deci_points, bool bold, bool italic) {
  if (face == nullptr) return nullptr;
  // The two low bits hold the style: 10 points bold is 100 * 4 + 1 = 401, bold italic 403.
  const int64_t key = (static_cast<int64_t>(deci_points) << 2) | (bold ? 1 : 0) | (italic ? 2 : 0);
  auto& slot = face->sizes[key];
  if (!slot) slot = std::make_unique<MeasuringFont>(MeasuringFont{face, deci_points, bold, italic});
  return slot.get();
}

// Null if no face could be opened, as font_at passes a null face on.
MeasuringFont* default_data_font() {
  // The measured style's data font (docs/measured.md): Helvetica 10pt.
  return font_at(face_find("Helvetica", false, false, nullptr), 100);
}

namespace {

// Decodes one UTF-8 character at text[i]; a byte that begins no valid
// sequence is one character, U+FFFD.
inline uint32_t next_char(const unsigned char* text, size_t length, size_t* i) {
  const unsigned char c = text[*i];
  if (c < 0x80) {
    ++*i;
    return c;
  }
  int extra = 0;
  uint32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++*i;
    return kReplacement;
  }
  // The last continuation byte must lie inside the text. In a cut-off sequence just the lead byte
  // is consumed, so the bytes after it are decoded afresh and may give further U+FFFD.
  if (*i + static_cast<size_t>(extra) >= length) {
    ++*i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char d = text[*i + static_cast<size_t>(k)];
    if ((d & 0xC0) != 0x80) {
      ++*i;
      return kReplacement;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
    cp = (cp << 6) | (d & 0x3F);
  }
  *i += static_cast<size_t>(extra) + 1;
  return cp;
}

// Advance in font units and glyph index of a code point, from the cache or
// FreeType (unscaled, unhinted).
inline void char_glyph(Face* face, uint32_t cp, uint32_t* glyph, int32_t* advance) {
  if (cp < kNearLimit && face->advance[cp] >= 0) {
    *glyph = face->glyph[cp];
    *advance = face->advance[cp];
    return;
  }
  if (cp >= kNearLimit) {
    if (auto it = face->far.find(cp); it != face->far.end()) {
      *glyph = it->second.first;
      *advance = it->second.second;
      return;
    }
  }
  // Gives 0 for a character the face lacks; the advance of the missing-character glyph is then
  // what counts.
  const FT_UInt index = FT_Get_Char_Index(face->ft, cp);
  FT_Fixed units = 0;
  if (FT_Get_Advance(face->ft, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &units) != 0) {
    // The zero is cached like any other advance, so FreeType is not asked again for this
    // character.
    units = 0;
  }
  *glyph = index;
  *advance = static_cast<int32_t>(units);
  if (cp < kNearLimit) {
    face->glyph[cp] = index;
    face->advance[cp] = *advance;
  } else {
    face->far[cp] = {index, *advance};
  }
}

// Rounds to the nearest twip, halves away from zero, so descents round like ascents. With 2048
// units per em at 10 points, 1000 units give (200000 + 1024) / 2048 = 98.
inline int32_t units_to_twips(int64_t units, int32_t deci_points, int32_t upem) {
  // twips = units / upem * points * 20 = units * deci_points * 2 / upem
  const int64_t scaled = units * deci_points * 2;
  return static_cast<int32_t>(scaled >= 0 ? (scaled + upem / 2) / upem
                                          : -((-scaled + upem / 2) / upem));
}

}  // namespace

// Scales the sum once instead of each character: three advances of 1000 units in the example of
// units_to_twips give 293 twips, where adding rounded ones would give 294.
int32_t text_width(const MeasuringFont* font, const char* text, size_t length) {
  if (font == nullptr || text == nullptr) return 0;
  return units_to_twips(text_units(font->face, text, length), font->deci_points, font->face->upem);
}

int64_t text_units(Face* face, const char* text, size_t length) {
  if (face == nullptr || text == nullptr) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int64_t sum = 0;
  for (size_t i = 0; i < length;) {
    uint32_t glyph = 0;
    int32_t advance = 0;
    const unsigned char c = bytes[i];
    // A shortcut for ASCII characters already measured. The first use of each goes through
    // char_glyph, which fills the entry.
    if (c < 0x80 && face->advance[c] >= 0) {
      sum += face->advance[c];
      ++i;
      continue;
    }
    char_glyph(face, next_char(bytes, length, &i), &glyph, &advance);
    sum += advance;
  }
  return sum;
}

GlyphBox glyph_box(Face* face, const char* text, size_t length) {
  GlyphBox box{};
  if (face == nullptr || text == nullptr || length == 0) return box;
  size_t i = 0;
  const uint32_t cp = next_char(reinterpret_cast<const unsigned char*>(text), length, &i);
  uint32_t glyph = 0;
  int32_t advance = 0;
  char_glyph(face, cp, &glyph, &advance);
  box.advance = advance;
  // Without scaling the metrics are in font units, like the advance. If the glyph cannot be
  // loaded, the box keeps its advance and the other fields stay 0.
  if (FT_Load_Glyph(face->ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
    // The glyph slot belongs to the face and is overwritten by the next load, so the values are
    // copied out at once.
    const FT_Glyph_Metrics& m = face->ft->glyph->metrics;
    box.bearing = static_cast<int32_t>(m.horiBearingX);
    box.extent = static_cast<int32_t>(m.horiBearingX + m.width);
    box.height = static_cast<int32_t>(m.horiBearingY);
    // The part of the height not above the baseline: a height of 1800 with 1400 above leaves 400
    // below.
    box.depth = static_cast<int32_t>(m.height - m.horiBearingY);
  }
  return box;
}

FaceUnits face_units(const Face* face) {
  FaceUnits u{};
  if (face == nullptr) return u;
  u.upem = face->upem;
  u.ascender = face->ft->ascender;
  // FreeType counts the descender upwards from the baseline, normally a negative number, so the
  // sign is turned.
  u.descender = -face->ft->descender;
  u.height = face->ft->height;
  return u;
}

const char* face_family(const Face* face) {
  return face != nullptr && face->ft->family_name != nullptr ? face->ft->family_name : "";
}

// Unlike face_find it applies no family rules, falls back to no default and sends no message when
// the family is not there.
Face* face_installed(std::string_view family, bool bold, bool italic) {
  Library& lib = library();
  if (family.empty()) return nullptr;
  // Fontconfig's answer for a family, weight and slant is asked once: every
  // document and table of a run asks again for the same few fonts.
  const std::string key = std::string(family) + (bold ? "|b" : "|") + (italic ? "i" : "");
  auto it = lib.installed.find(key);
  if (it == lib.installed.end()) {
    std::string file;
    // An empty file name records that the family is missing, so that answer is cached too.
    if (!family_file(std::string(family), bold, italic, &file)) file.clear();
    it = lib.installed.emplace(key, std::move(file)).first;
  }
  // The cache holds a file name and not a face, so its entries stay usable after fonts_release;
  // the file is simply opened again.
  return it->second.empty() ? nullptr : face_open_file(it->second);
}

// Fills three lists of equal length, one entry per character. The byte counts add up to length, so
// a caller can walk the text alongside: "a" followed by a two-byte character gives 1 and 2. The
// lists are emptied even when there is no font.
void text_glyphs(const MeasuringFont* font, const char* text, size_t length, Glyphs* out) {
  out->index.clear();
  out->advance.clear();
  out->cluster_bytes.clear();
  if (font == nullptr || text == nullptr) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < length;) {
    const size_t start = i;
    uint32_t glyph = 0;
    int32_t advance = 0;
    char_glyph(font->face, next_char(bytes, length, &i), &glyph, &advance);
    out->index.push_back(glyph);
    out->advance.push_back(advance);
    out->cluster_bytes.push_back(static_cast<int32_t>(i - start));
  }
}

// This and the two accessors below expect a face that is not null, unlike face_units and
// face_family.
int32_t units_per_em(const Face* face) {
  return face->upem;
}
// The handle stays owned by the face, so callers must not close it.
FT_Face face_handle(const Face* face) {
  return face->ft;
}
const std::string& face_file(const Face* face) {
  return face->file;
}

FontFacts font_facts(const MeasuringFont* font) {
  FontFacts f{};
  if (font == nullptr) return f;
  Face* face = font->face;
  const int32_t dp = font->deci_points;
  f.ascent = units_to_twips(face->ft->ascender, dp, face->upem);
  f.descent = units_to_twips(-face->ft->descender, dp, face->upem);
  f.line_height = units_to_twips(face->ft->height, dp, face->upem);
  uint32_t glyph = 0;
  int32_t advance = 0;
  char_glyph(face, 'M', &glyph, &advance);
  f.em_width = units_to_twips(advance, dp, face->upem);
  char_glyph(face, ' ', &glyph, &advance);
  f.space_width = units_to_twips(advance, dp, face->upem);
  // The table belongs to the face and is not freed here. A font without it, or without a positive
  // x-height, gets half the width of "M" instead.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2));
  f.x_height = os2 != nullptr && os2->sxHeight > 0 ? units_to_twips(os2->sxHeight, dp, face->upem)
                                                   : f.em_width / 2;
  f.family = face->ft->family_name != nullptr ? face->ft->family_name : "";
  f.file = face->file;
  return f;
}

// Makes every Face and MeasuringFont pointer handed out so far invalid. The FreeType library stays
// open, so fonts can be looked up again afterwards.
void fonts_release() {
  Library& lib = library();
  lib.by_request.clear();
  lib.unresolved.clear();
  // The handles are closed before the map is cleared, because they could not be reached once the
  // Face objects are gone.
  for (auto& [file, face] : lib.faces) FT_Done_Face(face->ft);
  lib.faces.clear();
}

}  // namespace qor::host::fonts
