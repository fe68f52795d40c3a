// The measuring device of script documents: graphics options 0
// (orientation) and 31 (resolution), the default device at the resolution
// asked with a letter page (A4 under PAPERSIZE=A4) and no margins, and its
// fonts, which are the measuring faces of fonts.h measured in device pixels
// (the same unhinted advances as the measured destination, no kerning).
// Also the length, encoding and context services the easel and its fonts
// use, and the state word of text options.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "common/abi/easel.h"
#include "common/abi/style_template.h"
#include "host/fonts/fonts.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

constexpr int32_t kDefaultResolution = 300;
constexpr double kMmPerInch = 25.4;

// Process-wide settings that host_gfx_options_set writes and each newly opened device copies. The
// mutex covers both values, so hold it for every read or write.
struct GraphicsOptions {
  std::mutex mutex;
  int32_t orientation = 0;
  int32_t resolution = kDefaultResolution;
};
// The object is built on the first call and shared by all later ones. Returning the reference
// takes no lock; the caller locks the mutex itself.
GraphicsOptions& gfx_options() {
  static GraphicsOptions o;
  return o;
}

// One open device. Resolution, orientation and page size are fixed when it is opened, so later
// option changes leave it as it was, and values cached per font stay right for its whole life.
struct Device {
  char tag[4] = {'q', 'g', 'f', 'x'};
  double resolution;  // dots per inch
  int32_t orientation;
  int32_t page_width, page_height;  // pixels
  uint8_t defaults[kGfxDefaultsSize];
  // The font measured last, with its pixels per font unit and its ascent
  // and descent: measuring runs of text in one font asks nothing again.
  const fonts::MeasuringFont* last_font = nullptr;
  double last_scale = 0;
  int32_t last_ascent = 0, last_descent = 0;
};

// Handles arrive as untyped pointers, so each entry point passes through here first. Null or a
// block without the four tag bytes gives null, which the callers turn into an error status. A
// non-null handle must point to at least four readable bytes.
Device* device_of(void* handle) {
  auto* d = static_cast<Device*>(handle);
  return d != nullptr && std::memcmp(d->tag, "qgfx", 4) == 0 ? d : nullptr;
}

// The font handle of the device is the measuring font itself; null is the
// device's current font.
const fonts::MeasuringFont* font_of(void* font) {
  return font != nullptr ? static_cast<const fonts::MeasuringFont*>(font)
                         : fonts::default_data_font();
}

// Font units at a size to device pixels, rounded to the nearest.
int32_t to_pixels(int64_t units, const fonts::MeasuringFont* font, double resolution) {
  const double upem = fonts::units_per_em(font->face);
  return static_cast<int32_t>(
      std::lround(static_cast<double>(units) * font->deci_points * resolution / (720.0 * upem)));
}

// The built-in family of a face: 1 serif, 2 sans, 3 mono (the Liberation
// faces), else 0.
int32_t family_code_of(const fonts::Face* face) {
  const std::string name = fonts::face_family(face);
  if (name == "Liberation Serif") return 1;
  if (name == "Liberation Sans") return 2;
  if (name == "Liberation Mono") return 3;
  return 0;
}

// The comparison ignores case, so "a4" counts too. An option that cannot be read means letter
// paper.
bool paper_is_a4() {
  char text[16] = {};
  // One byte less than the buffer is offered as room; after the call n is used as the length of
  // the text.
  int32_t n = sizeof text - 1;
  if (hostimpl::host_option_get_text(nullptr, OPT_PAPER_SIZE, text, &n, nullptr) < 0) return false;
  return upper(std::string_view(text, static_cast<size_t>(n))) == "A4";
}

}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

using host::Device;

// Records are applied in order under one lock, and the first bad one ends the call. Those before
// it stay applied: nothing is rolled back.
Status host_gfx_options_set(const GfxOptionRecord* records, int32_t count) {
  if (records == nullptr || count < 0) return ST_ARG_REJECTED;
  std::lock_guard lock(host::gfx_options().mutex);
  for (int32_t i = 0; i < count; ++i) {
    const GfxOptionRecord& r = records[i];
    if (r.type != kGfxOptionType) return ST_ARG_REJECTED;
    if (r.option == GFX_OPTION_ORIENTATION) {
      host::gfx_options().orientation = r.value;
    } else if (r.option == GFX_OPTION_RESOLUTION) {
      host::gfx_options().resolution = r.value;
    } else {
      return ST_NOT_FOUND;
    }
  }
  return ST_OK;
}

// The caller fills in only the option number of each record; type and value are written here. On
// an unknown option the records before it are already answered, and the unknown one has its type
// set but not its value.
Status host_gfx_options_get(GfxOptionRecord* records, int32_t count) {
  if (records == nullptr || count < 0) return ST_ARG_REJECTED;
  std::lock_guard lock(host::gfx_options().mutex);
  for (int32_t i = 0; i < count; ++i) {
    GfxOptionRecord& r = records[i];
    r.type = kGfxOptionType;
    if (r.option == GFX_OPTION_ORIENTATION) {
      r.value = host::gfx_options().orientation;
    } else if (r.option == GFX_OPTION_RESOLUTION) {
      r.value = host::gfx_options().resolution;
    } else {
      return ST_NOT_FOUND;
    }
  }
  return ST_OK;
}

Status host_gfx_options_reset() {
  return ST_OK;
}

// The five numeric arguments are ignored; the device is shaped by the options alone. The caller
// owns the new device and gives it back through host_gfx_device_close.
Status host_gfx_device_open_default(int32_t, int32_t, int32_t, int32_t, int32_t,
                                    void** out_device) {
  if (out_device == nullptr) return ST_ARG_REJECTED;
  auto* d = new Device();
  {
    // The lock covers just the copying of the two options, so resolution and orientation come from
    // the same moment and the paper option is read without holding it.
    std::lock_guard lock(host::gfx_options().mutex);
    const int32_t r = host::gfx_options().resolution;
    // A zero or negative resolution falls back to 96, which keeps page sizes and font scales
    // positive.
    d->resolution = r > 0 ? r : 96;
    d->orientation = host::gfx_options().orientation;
  }
  const bool a4 = host::paper_is_a4();
  // At 300 dots per inch letter gives 2550 by 3300 pixels; A4 gives 210 / 25.4 * 300 = 2480.3, so
  // 2480, by 3508.
  const double width_in = a4 ? 210 / host::kMmPerInch : 8.5;
  const double height_in = a4 ? 297 / host::kMmPerInch : 11.0;
  d->page_width = static_cast<int32_t>(std::lround(width_in * d->resolution));
  d->page_height = static_cast<int32_t>(std::lround(height_in * d->resolution));
  // Orientations 1 and 3 lay the page on its side, so letter at 300 becomes 3300 by 2550. Other
  // values keep it upright.
  if (d->orientation == 1 || d->orientation == 3) std::swap(d->page_width, d->page_height);
  std::memset(d->defaults, 0, sizeof d->defaults);
  // The defaults record is zero except for its first four bytes, which hold the resolution as an
  // integer. The cast loses nothing, since the resolution came from an integer.
  const int32_t dpi = static_cast<int32_t>(d->resolution);
  std::memcpy(d->defaults, &dpi, sizeof dpi);
  *out_device = d;
  return ST_OK;
}

// The caller's record must have room for kGfxDefaultsSize bytes; the whole block is copied
// whatever the caller needs of it.
Status host_gfx_defaults_get(void* device, void* out_record) {
  Device* d = host::device_of(device);
  if (d == nullptr || out_record == nullptr) return ST_ARG_REJECTED;
  std::memcpy(out_record, d->defaults, sizeof d->defaults);
  return ST_OK;
}

// A bad handle gives ST_NOT_FOUND here, where most device calls give ST_ARG_REJECTED. Both axes
// share one resolution: 300 dots per inch is about 11.81 pixels per millimetre.
Status host_gfx_device_state(void* device, GfxDeviceState* out) {
  Device* d = host::device_of(device);
  if (d == nullptr || out == nullptr) return ST_NOT_FOUND;
  out->pixels_per_mm_x = out->pixels_per_mm_y = d->resolution / host::kMmPerInch;
  out->page_width = d->page_width;
  out->page_height = d->page_height;
  return ST_OK;
}

Status host_gfx_device_query(void* device, int32_t item, double* out_value) {
  Device* d = host::device_of(device);
  if (d == nullptr || out_value == nullptr) return ST_ARG_REJECTED;
  *out_value = 0;
  // Items 1, 3 and 4 succeed with the zero stored above, while an unlisted item leaves the same
  // zero but reports ST_NOT_FOUND, so callers must look at the status to tell them apart.
  switch (item) {
    case GFX_ITEM_ORIENTATION:
      *out_value = d->orientation;
      return ST_OK;
    case 1:
    case 3:
    case 4:
      return ST_OK;
    default:
      // No margins: the page is all printable.
      return ST_NOT_FOUND;
  }
}

Status host_gfx_device_close(void* device) {
  // An unrecognised handle becomes null here, and deleting null does nothing, so the call still
  // gives ST_OK.
  delete host::device_of(device);
  return ST_OK;
}

Status host_gfx_device_extent(void* device, void* font, const char* text, int32_t length,
                              GfxExtent* out) {
  Device* d = host::device_of(device);
  if (d == nullptr || out == nullptr || length < 0 || (text == nullptr && length > 0)) {
    return ST_ARG_REJECTED;
  }
  const host::fonts::MeasuringFont* f = host::font_of(font);
  if (f == nullptr) return ST_NOT_FOUND;
  // The cache is keyed by the font pointer alone, which is enough because the device's resolution
  // does not change. Scale, ascent and descent must be replaced together with last_font.
  if (f != d->last_font) {
    const host::fonts::FaceUnits u = host::fonts::face_units(f->face);
    d->last_font = f;
    d->last_scale = f->deci_points * d->resolution / (720.0 * u.upem);
    d->last_ascent = host::to_pixels(u.ascender, f, d->resolution);
    d->last_descent = host::to_pixels(u.descender, f, d->resolution);
  }
  out->ascent = d->last_ascent;
  out->descent = d->last_descent;
  out->height = out->ascent + out->descent;
  // Advances are summed in font units and scaled once, so rounding happens a single time for the
  // run. Adding the rounded widths of its pieces can give a different total.
  const double width =
      static_cast<double>(host::fonts::text_units(f->face, text, static_cast<size_t>(length))) *
      d->last_scale;
  out->width = static_cast<int32_t>(width + 0.5);
  return ST_OK;
}

Status host_gfx_font_current(void* device, void** out_font) {
  if (host::device_of(device) == nullptr || out_font == nullptr) return ST_ARG_REJECTED;
  *out_font = host::fonts::default_data_font();
  return *out_font != nullptr ? ST_OK : ST_NOT_FOUND;
}

// A face name matches an installed family; else family codes 1 to 3 give
// the Liberation serif, sans and mono faces, other positive codes DejaVu
// Sans; else nothing matches.
Status host_gfx_font_match(void* device, void** out_font, const GfxFontRequest* request) {
  if (host::device_of(device) == nullptr || out_font == nullptr || request == nullptr) {
    return ST_ARG_REJECTED;
  }
  *out_font = nullptr;
  const bool bold = request->weight >= kFontWeightBold;
  const bool italic = request->style >= kFontStyleItalic;
  host::fonts::Face* face = nullptr;
  if (request->face != nullptr && request->face[0] != '\0') {
    face = host::fonts::face_installed(request->face, bold, italic);
  }
  if (face == nullptr && request->family > 0) {
    // The order must follow the codes of family_code_of, so that a font matched by code 1 to 3
    // reports the same code in its metrics.
    static constexpr const char* kBuiltIn[] = {"Liberation Serif", "Liberation Sans",
                                               "Liberation Mono"};
    face = host::fonts::face_installed(
        request->family <= 3 ? kBuiltIn[request->family - 1] : "DejaVu Sans", bold, italic);
  }
  if (face == nullptr) return ST_NOT_FOUND;
  // A missing size means 100 tenths, which is 10 points.
  const int32_t size = request->deci_points > 0 ? request->deci_points : 100;
  *out_font = host::fonts::font_at(face, size, bold, italic);
  return ST_OK;
}

Status host_gfx_device_font_metrics(void* device, void* font, GfxFontBlock* out) {
  Device* d = host::device_of(device);
  if (d == nullptr || out == nullptr) return ST_ARG_REJECTED;
  const host::fonts::MeasuringFont* f = host::font_of(font);
  if (f == nullptr) return ST_NOT_FOUND;
  *out = GfxFontBlock{};
  const host::fonts::FaceUnits u = host::fonts::face_units(f->face);
  out->family = host::family_code_of(f->face);
  out->ascent = host::to_pixels(u.ascender, f, d->resolution);
  out->descent = host::to_pixels(u.descender, f, d->resolution);
  out->line_spacing = host::to_pixels(u.height, f, d->resolution);
  // Tenths of a point round to whole points with halves going up: 104 gives 10, 105 gives 11.
  out->points = (f->deci_points + 5) / 10;
  out->handle = const_cast<host::fonts::MeasuringFont*>(f);
  return ST_OK;
}

// Nothing is selected on the device: the call only answers the line spacing attribute, with the
// same value as line_spacing in the metrics block.
Status host_gfx_font_select(void* device, void* font, GfxFontAttribute* attribute) {
  Device* d = host::device_of(device);
  if (d == nullptr || attribute == nullptr) return ST_ARG_REJECTED;
  const host::fonts::MeasuringFont* f = host::font_of(font);
  if (f == nullptr) return ST_NOT_FOUND;
  if (attribute->kind != GFX_FONT_LINE_SPACING) return ST_NOT_FOUND;
  attribute->value = host::to_pixels(host::fonts::face_units(f->face).height, f, d->resolution);
  return ST_OK;
}

Status host_gfx_font_scale(void* device, void* font, const char* text, int32_t length,
                           GfxCharMeasure* out) {
  Device* d = host::device_of(device);
  if (d == nullptr || out == nullptr || length < 0 || (text == nullptr && length > 0)) {
    return ST_ARG_REJECTED;
  }
  const host::fonts::MeasuringFont* f = host::font_of(font);
  if (f == nullptr) return ST_NOT_FOUND;
  const host::fonts::GlyphBox b =
      host::fonts::glyph_box(f->face, text, static_cast<size_t>(length));
  // Each measure is rounded on its own, so sums of them can be a pixel away from a rounded sum.
  out->bearing = host::to_pixels(b.bearing, f, d->resolution);
  out->extent = host::to_pixels(b.extent, f, d->resolution);
  out->advance = host::to_pixels(b.advance, f, d->resolution);
  out->height = host::to_pixels(b.height, f, d->resolution);
  out->depth = host::to_pixels(b.depth, f, d->resolution);
  return ST_OK;
}

// Without a font the name is empty and the status still ST_OK, unlike the measuring calls, which
// give ST_NOT_FOUND.
Status host_gfx_font_face_name(void* device, void* font, const char** out_name,
                               int32_t* out_length) {
  if (host::device_of(device) == nullptr || out_name == nullptr || out_length == nullptr) {
    return ST_ARG_REJECTED;
  }
  const host::fonts::MeasuringFont* f = host::font_of(font);
  *out_name = f != nullptr ? host::fonts::face_family(f->face) : "";
  *out_length = static_cast<int32_t>(std::strlen(*out_name));
  return ST_OK;
}

// Converts a length to dots, with the reference as dots per inch: 12 points at 300 give 12 * 300 /
// 72 = 50. The output is written only on success.
Status host_length_to_number(const LengthValue* length, double reference, int32_t unit_code,
                             const void* font_record, int32_t, double* out_value) {
  if (length == nullptr || out_value == nullptr) return ST_ARG_REJECTED;
  // -1 and kLengthOwnUnit both take the length's own unit.
  const int32_t unit = unit_code == kLengthOwnUnit || unit_code == -1
                           ? static_cast<int32_t>(length->unit)
                           : unit_code;
  // The check follows the substitution, so it covers the length's own unit as well as one passed
  // in.
  if (unit < 0 || unit >= kStyleUnitCount) return ST_ARG_REJECTED;
  const double v = length->value;
  const auto* font = static_cast<const ScriptFontRecord*>(font_record);
  double dots = v;
  switch (unit) {
    case SU_PT:
      dots = v * reference / 72.0;
      break;
    case SU_IN:
      dots = v * reference;
      break;
    case SU_CM:
      dots = v * reference / 2.54;
      break;
    case SU_MM:
      dots = v * reference / 25.4;
      break;
    case SU_PX:
      dots = v * reference / 96.0;
      break;
    case SU_PC:
      dots = v * reference / 6.0;
      break;
    case SU_EM:
      // A font record gives the em directly in dots. Without one an em counts as a sixth of an
      // inch, 12 points, and an ex below as half of that.
      dots = font != nullptr ? v * font->em_width : v * reference / 6.0;
      break;
    case SU_EX:
      dots = font != nullptr ? v * font->x_height : v * reference / 12.0;
      break;
    default:
      break;  // a number without a unit is already in dots
  }
  // An infinite or undefined value or reference is caught here, before it can reach the caller's
  // layout sums.
  if (!std::isfinite(dots)) return ST_ARG_REJECTED;
  *out_value = dots;
  return ST_OK;
}

Status host_encoding_setup(int32_t* area, int32_t) {
  if (area == nullptr) return ST_ARG_REJECTED;
  const EncodingRecord* session = nullptr;
  const Status s = host_context_encoding_get(nullptr, &session);
  if (s < 0) return s;
  *area = session->code;
  return ST_OK;
}

// Only kind 2 has a text; other kinds succeed with an empty one. The pointers are to string
// literals, so they stay valid and must not be freed.
Status host_context_text_get(void*, int32_t kind, const char** out_text, int32_t* out_length) {
  if (out_text == nullptr || out_length == nullptr) return ST_ARG_REJECTED;
  *out_text = kind == 2 ? "en_US" : "";
  *out_length = static_cast<int32_t>(std::strlen(*out_text));
  return ST_OK;
}

// A failed read counts as not set and is not reported: the status is ST_OK whenever there is
// somewhere to write.
Status host_option_state_get(int32_t number, uint32_t* out_state) {
  if (out_state == nullptr) return ST_ARG_REJECTED;
  char text[8];
  int32_t n = sizeof text;
  const Status s = host_option_get_text(nullptr, number, text, &n, nullptr);
  *out_state = s >= 0 && n > 0 ? kOptionStateSet : 0;
  return ST_OK;
}

// Tells whether the byte ends a UTF-8 character, so a single-byte character answers 1. In E2 82 AC
// positions 0 and 1 give 0 and position 2 gives 1. The text must be readable up to the position.
int32_t host_mbcs_is_trail_byte(const char* text, int32_t position) {
  if (text == nullptr || position < 0) return 0;
  const auto byte = [&](int32_t i) { return static_cast<uint8_t>(text[i]); };
  if (byte(position) < 0x80) return 1;
  if ((byte(position) & 0xC0) != 0x80) return 0;  // a lead byte begins a longer character
  // Steps back over continuation bytes, at most three, as a character has at most four bytes, and
  // stops at the start of the text.
  int32_t lead = position;
  while (lead > 0 && position - lead < 3 && (byte(lead) & 0xC0) == 0x80) --lead;
  const uint8_t l = byte(lead);
  // The lead byte tells the character's length; the byte asked about is the last one when its
  // distance from the lead matches. For C3 A9 at position 1, n is 2 and 1 - 0 + 1 = 2, so the
  // answer is 1.
  const int32_t n = l >= 0xF0 ? 4 : l >= 0xE0 ? 3 : l >= 0xC0 ? 2 : 1;
  return position - lead + 1 == n ? 1 : 0;
}

}  // namespace qor::hostimpl
