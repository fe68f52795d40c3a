// The measuring fonts of the host: faces found with fontconfig among the
// Debian fonts (Liberation for the built-in serif, sans and mono families,
// DejaVu for the rest), read with FreeType, unhinted. Widths are in twips
// (1440 an inch): the sum of the glyph advances of a UTF-8 text at the
// font's size, no kerning. Advances are cached per face and code point, so
// measuring and drawing use the same numbers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/status.h"

typedef struct FT_FaceRec_* FT_Face;

namespace qor::host::fonts {

struct Face;

// A face at one size: the handle measured text and drawn text share.
struct MeasuringFont {
  Face* face;
  int32_t deci_points;  // size in tenths of a point
  bool bold;
  bool italic;
};

// What a font answers about itself, in twips at its size.
struct FontFacts {
  int32_t ascent;
  int32_t descent;      // positive, below the baseline
  int32_t line_height;  // the face's line spacing
  int32_t em_width;     // advance of "M"
  int32_t space_width;  // advance of a blank
  int32_t x_height;
  std::string family;  // the face's family name
  std::string file;    // the face file
};

// The face for a font name (a built-in family, an installed family, or the
// default face when the name resolves to nothing: then `resolved` is
// false). Faces live until fonts_release.
Face* face_find(std::string_view name, bool bold, bool italic, bool* resolved);
// The face file that fails to open gives null and message 990/381.
Face* face_open_file(const std::string& file);
// The font of a face at a size; one object per (face, size), kept.
MeasuringFont* font_at(Face* face, int32_t deci_points, bool bold = false, bool italic = false);
// The default data font of the measured style.
MeasuringFont* default_data_font();

// Width of a UTF-8 text in twips (bytes that are not UTF-8 count as one
// character each, U+FFFD's advance).
int32_t text_width(const MeasuringFont* font, const char* text, size_t length);
// The sum of the advances of a UTF-8 text in font units (unhinted, no
// kerning): what text_width scales.
int64_t text_units(Face* face, const char* text, size_t length);
// The box of the first character of a text in font units: left bearing,
// bearing + ink width, advance, height above and depth below the baseline.
struct GlyphBox {
  int32_t bearing, extent, advance, height, depth;
};
GlyphBox glyph_box(Face* face, const char* text, size_t length);
// The face's vertical metrics in font units (descender positive).
struct FaceUnits {
  int32_t upem, ascender, descender, height;
};
FaceUnits face_units(const Face* face);
// The face's family name ("Liberation Sans"), owned by the face.
const char* face_family(const Face* face);
// The face of an installed family (its name compared without regard to
// case; fontconfig's aliases are not followed), or null.
Face* face_installed(std::string_view family, bool bold, bool italic);

// The advances in font units of each character of the text, and the glyph
// index of each; the page writer places glyphs with them.
struct Glyphs {
  std::vector<uint32_t> index;
  std::vector<int32_t> advance;        // font units
  std::vector<int32_t> cluster_bytes;  // UTF-8 bytes of each character
};
void text_glyphs(const MeasuringFont* font, const char* text, size_t length, Glyphs* out);
// Font units per em of the face.
int32_t units_per_em(const Face* face);
FT_Face face_handle(const Face* face);
const std::string& face_file(const Face* face);
FontFacts font_facts(const MeasuringFont* font);

// Frees every face (the process end, tests).
void fonts_release();

}  // namespace qor::host::fonts
