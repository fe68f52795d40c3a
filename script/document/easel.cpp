// SCRIPT.EASEL, the measuring surface of a script document: it opens the
// host's default graphics device at the resolution asked, works out the
// page and its margins in its own units (dots of 1/R inch), makes the
// document's viewport stack with that geometry, and measures text in the
// fonts of style records.
#include "script/document/easel.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/abi/easel.h"
#include "common/abi/measured.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/script_classes.h"

namespace qor::script {

namespace {

// Stands in when no device name record comes; a name record that holds no text gives an empty name
// instead, and the set-up then skips its last step, MID_FONT_READY.
constexpr char kDefaultFontName[] = "RTF Measurement";
// Goes to the host as the capacity of the saved text, so it has to stay the size of
// OptionSwap::saved.
constexpr int32_t kOptionBuffer = 520;
constexpr int32_t kWorkBufferSize = 64;

// The easel's part of an instance. kAttributes publishes fields by offset and type, so a changed
// field type needs its row changed too. The set-up reads device, the font record and its ownership
// flag before it has written them, so the record has to start zeroed.
struct EaselRecord {
  void* owner_document;  // 765
  void* page_data;
  void* font_record;
  void* work_buffer;    // 5454
  uint8_t font_handle;  // 5217
  uint8_t unused[3];
  int32_t font_known;  // 5218
  int32_t encoding;    // 2020
  // Nonzero only while font_record is the block allocated by the set-up; it decides whether that
  // block is freed here or left to the caller.
  int32_t owns_font_record;
  void* device;  // 5214
  uint8_t device_defaults[kGfxDefaultsSize];
  // Factor from device pixels to easel units per axis; it stays 1.0 when the device already runs
  // at the resolution asked.
  double scale_x;  // 5215
  double scale_y;  // 5216
  double resolution_copy[2];
  // The dots per inch really in use, never the zero that may stand in requested_resolution once a
  // set-up has succeeded.
  double resolution;            // 2514
  double requested_resolution;  // 4314
  double fallback_resolution;
  double device_item_4, device_item_3;
  int32_t percent;  // 1756
  int32_t page_ready;
  // -1 means not read or not asked, because 0 is a real orientation (portrait).
  int32_t orientation_before;
  int32_t orientation_asked;
  uint16_t device_item_1;
  uint16_t unused2[3];
};

EaselRecord* easel_of(void* object, const BindingData* data) {
  return instance_part<EaselRecord>(object, data);
}

// Graphics options as one record each.
Status gfx_option_set(int16_t option, int32_t value) {
  const GfxOptionRecord r{option, 0, kGfxOptionType, value, 0};
  return host_gfx_options_set(&r, 1);
}
// The value is written even when the call fails, so a caller has to look at the status first.
Status gfx_option_get(int16_t option, int32_t* value) {
  GfxOptionRecord r{option, 0, kGfxOptionType, 0, 0};
  const Status s = host_gfx_options_get(&r, 1);
  *value = r.value;
  return s;
}

// The orientation a text asks for: -1 none.
int32_t orientation_asked(const char* text, uint32_t length) {
  char up[32] = {};
  // At most 31 characters are taken, so the copy fits and the zero-filled buffer still ends in a
  // zero byte.
  if (length == 0 || length > 31) return -1;
  std::memcpy(up, text, length);
  host_text_upper(up, static_cast<int32_t>(length));
  const std::string_view t(up, length);
  // Odd codes are landscape and even ones portrait, with 2 added for the reverse forms; the set-up
  // relies on this when it sorts the page sides.
  if (t == "LANDSCAPE") return 1;
  if (t == "PORTRAIT") return 0;
  // A 22-character text names a reverse orientation by its start; the
  // exact words are recognised too.
  if (t == "REVERSELANDSCAPE") return 3;
  if (t == "REVERSEPORTRAIT") return 2;
  if (length == 22 && t.substr(0, 16) == "REVERSELANDSCAPE") return 3;
  if (length == 22 && t.substr(0, 15) == "REVERSEPORTRAIT") return 2;
  return -1;
}

// The option text 4320 put back when the set-up swapped it.
struct OptionSwap {
  char saved[kOptionBuffer] = {};
  int32_t saved_length = 0;
  bool swapped = false;
  // Runs on early returns as well as on success. The flag is set only after the host took the new
  // text, so an unchanged or refused option is not written back.
  ~OptionSwap() {
    if (swapped) host_option_set_text(nullptr, OPT_DEVICE_TEXT, saved, saved_length, 0x8000000);
  }
};

// The orientation put back on every exit of the set-up.
struct OrientationRestore {
  EaselRecord* e;
  ~OrientationRestore() {
    // Nothing is put back when the old orientation was never read or already equalled the one
    // asked.
    if (e->orientation_before != -1 && e->orientation_before != e->orientation_asked) {
      gfx_option_set(GFX_OPTION_ORIENTATION, e->orientation_before);
    }
  }
};

// A missing record, another type or a null address all give an empty view. The view points into
// the caller's text without copying it, so it is good only while the arguments live.
std::string_view text_of(const ArgRecord* r) {
  if (r == nullptr || r->type != AT_TEXT || r->address == nullptr) return {};
  return {r->text(), r->text_length()};
}

// Runs from easel_create with the creation arguments. The order matters: the open call carries no
// resolution or orientation, so both are set as options first; the scale comes from the opened
// device, and the page and margins come from the scale. The guards put the options back on every
// exit, while the device stays open for measuring.
Status easel_setup(void* self, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  EaselRecord* e = easel_of(self, data);
  std::string_view font_name = kDefaultFontName;
  // Used when no ARG_UPI comes. An ARG_UPI of 0 is different: it passes the choice to the fallback
  // resolution, and then to the device.
  double requested = 300.0;
  std::string_view orientation, option;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    switch (r->key) {
      case ARG_EASEL_DOCUMENT:
        e->owner_document = r->as_ptr();
        break;
      case ARG_DEVICE_NAME:
        font_name = text_of(r);
        break;
      case ARG_UPI:
        requested = r->type == AT_INT ? r->as_int() : r->as_double();
        break;
      case ARG_FALLBACK_RESOLUTION:
        e->fallback_resolution = r->type == AT_INT ? r->as_int() : r->as_double();
        break;
      case ARG_PAGE_DATA:
        e->page_data = r->as_ptr();
        break;
      case ARG_DEFAULT_FONT_RECORD:
        // A block allocated by an earlier set-up is freed before its pointer is overwritten. The
        // new record stays the caller's, so the flag is cleared and easel_destroy will not free
        // it.
        if (e->owns_font_record != 0) std::free(e->font_record);
        e->font_record = r->as_ptr();
        e->owns_font_record = 0;
        break;
      case ARG_ORIENTATION_TEXT:
        orientation = text_of(r);
        break;
      case ARG_OPTION_TEXT:
        option = text_of(r);
        break;
      default:
        break;
    }
  }
  // May still be 0 here when neither value is given; the device's own resolution then replaces it
  // after the open.
  double R = requested != 0 ? requested : e->fallback_resolution;
  e->requested_resolution = requested;
  e->percent = 100;
  // The scales are written below only when they differ from 1, so values from an earlier set-up
  // have to be reset.
  e->scale_x = e->scale_y = 1.0;

  OptionSwap swap;
  // Goes in as the buffer's capacity and comes back as the length of the text; a failed read
  // counts as an empty text.
  swap.saved_length = kOptionBuffer;
  if (host_option_get_text(nullptr, OPT_DEVICE_TEXT, swap.saved, &swap.saved_length, nullptr) < 0) {
    swap.saved_length = 0;
  }
  // The option is changed only if the new text differs, ignoring case and padding blanks, which
  // saves a needless swap and restore.
  if (!option.empty() &&
      blank_padded_compare_nocase(option.data(), static_cast<int32_t>(option.size()), swap.saved,
                                  swap.saved_length, 0) != 0) {
    Status s = host_option_set_text(nullptr, OPT_DEVICE_TEXT, option.data(),
                                    static_cast<int32_t>(option.size()), 0x8000000);
    if (s < 0) return s;
    swap.swapped = true;
  }
  Status s;
  if (e->owner_document != nullptr) {
    ArgRecord name =
        arg_text(ARG_DEVICE_NAME, font_name.data(), static_cast<uint32_t>(font_name.size()));
    if ((s = invoke_method(e->owner_document, nullptr, MID_FONT_NAME, 1, &name)) < 0) return s;
  }
  // The option takes whole dots: 203.2 is set as 203, while R keeps the fraction and the scales
  // below make up the difference.
  if ((s = gfx_option_set(GFX_OPTION_RESOLUTION, static_cast<int32_t>(R))) < 0) return s;
  e->resolution = R;
  if ((s = host_gfx_options_reset()) < 0) return s;

  e->orientation_asked =
      orientation_asked(orientation.data(), static_cast<uint32_t>(orientation.size()));
  // Built before the option is touched, so each later return is covered. Being declared after swap
  // it is destroyed first: the orientation goes back before the option text.
  OrientationRestore restore{e};
  if (!orientation.empty()) {
    int32_t before = -1;
    // The old value is stored before the change, both for the restore and for later calls of
    // easel_select.
    if ((s = gfx_option_get(GFX_OPTION_ORIENTATION, &before)) < 0) return s;
    e->orientation_before = before;
    if (before != e->orientation_asked) {
      if ((s = gfx_option_set(GFX_OPTION_ORIENTATION, e->orientation_asked)) < 0) return s;
    }
  }
  // A repeated set-up closes its former device. The pointer is cleared before the open, so a
  // failure does not leave a closed device for easel_destroy to close again.
  if (e->device != nullptr) host_gfx_device_close(e->device);
  e->device = nullptr;
  if ((s = host_gfx_device_open_default(-1, -1, -1, -1, 0x41, &e->device)) < 0) return s;
  if ((s = host_gfx_defaults_get(e->device, e->device_defaults)) < 0) return s;

  GfxDeviceState state{};
  if (host_gfx_device_state(e->device, &state) < 0) return ST_SCRIPT_FAILED;
  // 25.4 millimetres to the inch turn the density into dots per inch: 11.811 pixels per millimetre
  // give about 300.
  const double dx = state.pixels_per_mm_x * 25.4, dy = state.pixels_per_mm_y * 25.4;
  if (R == 0) {
    // The mean of both axes, rounded to a whole number: 203.2 on each gives floor(203.7), so 203.
    // The scales stay 1 in this case.
    R = std::floor((dx + dy) * 0.5 + 0.5);
  } else {
    // Differences up to 0.05 count as rounding noise. Beyond that, 300 asked of a 600 dot device
    // gives 0.5, and a page 4960 pixels wide becomes 2480 units.
    if (std::fabs(R - dx) > 0.05) e->scale_x = R / dx;
    if (std::fabs(R - dy) > 0.05) e->scale_y = R / dy;
  }
  e->resolution = e->resolution_copy[0] = e->resolution_copy[1] = R;
  int32_t H = static_cast<int32_t>(state.page_height * e->scale_y);
  int32_t W = static_cast<int32_t>(state.page_width * e->scale_x);

  // Margins: horizontal items 8, 9, 19, 20, vertical 10, 11, 21, 22; an
  // item without a value is a quarter inch.
  constexpr int32_t kItems[12] = {8, 9, 10, 11, 19, 20, 21, 22, 0, 3, 4, 1};
  double item[12] = {};
  // The first eight entries are margins and end in easel units; the last four are kept as the
  // device reports them, or 0 if the query fails.
  for (int32_t i = 0; i < 12; ++i) {
    double v = 0;
    const Status q = host_gfx_device_query(e->device, kItems[i], &v);
    if (i < 8) {
      const bool horizontal =
          kItems[i] == 8 || kItems[i] == 9 || kItems[i] == 19 || kItems[i] == 20;
      // The query value is in millimetres. At 300 dots an item of 5 gives 5 * 11.811 = 59.055,
      // rounded to 59; a failed query gives 75.
      item[i] = q < 0 ? 0.25 * R
                      : std::floor(v * (horizontal ? state.pixels_per_mm_x * e->scale_x
                                                   : state.pixels_per_mm_y * e->scale_y) +
                                   0.5);
    } else {
      item[i] = q < 0 ? 0 : v;
    }
  }
  // A failed query leaves 0 here, which counts as portrait below.
  const int32_t O = static_cast<int32_t>(item[8]);
  e->device_item_3 = item[9];
  e->device_item_4 = item[10];
  e->device_item_1 = static_cast<uint16_t>(item[11]);
  // With an option text but no orientation text, the device's reported orientation decides which
  // side is the longer. With H 3508, W 2480 and orientation 1, W becomes 3508 and H 2480.
  if (!option.empty() && orientation.empty()) {
    const int32_t big = H > W ? H : W, small = H > W ? W : H;
    if (O == 1 || O == 3) {
      W = big;
      H = small;
    } else if (O == 0 || O == 2) {
      H = big;
      W = small;
    }
  }
  // Takes positions in kItems, not item numbers: larger(2, 6) compares items 10 and 21. The cast
  // drops a fraction left by the quarter inch, so 50.75 becomes 50.
  const auto larger = [&](int32_t a, int32_t b) {
    return static_cast<int32_t>(item[a] > item[b] ? item[a] : item[b]);
  };
  if (e->owner_document != nullptr) {
    // Each side gets the larger of its two margin items, so the inset satisfies both.
    ArgRecord geometry[7] = {
        arg_int(VP_OUTER_HEIGHT, H),          arg_int(VP_OUTER_WIDTH, W),
        arg_int(VP_TOP_INSET, larger(2, 6)),  arg_int(VP_BOTTOM_INSET, larger(3, 7)),
        arg_int(VP_LEFT_INSET, larger(0, 4)), arg_int(VP_RIGHT_INSET, larger(1, 5)),
        arg_int(ARG_ORIENTATION_TEXT, O)};
    if ((s = invoke_method(e->owner_document, nullptr, MID_VIEWPORT_CREATE, 7, geometry)) < 0) {
      return s;
    }
  }
  e->page_ready = 1;
  // Both blocks are allocated only when absent, so a repeated set-up keeps the ones it has.
  if (e->work_buffer == nullptr) e->work_buffer = std::calloc(1, kWorkBufferSize);
  if (e->font_record == nullptr) {
    e->font_record = std::calloc(1, kEaselFontRecordSize);
    e->owns_font_record = 1;
  }
  if (e->work_buffer == nullptr || e->font_record == nullptr) return ST_NO_MEMORY;
  // Comes last, when the device, the viewport stack and the font record are all in place.
  if (!font_name.empty() && e->owner_document != nullptr) {
    if ((s = invoke_method(e->owner_document, nullptr, MID_FONT_READY, 0, nullptr)) < 0) return s;
  }
  return ST_OK;
}

// The parent makes the instance first, since the easel's part cannot be reached before. Both
// orientations become -1 ahead of the set-up, whose restore guard reads them.
Status easel_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* self = nullptr;
  Status s = create_through_parent(first, data, count, args, &self);
  if (s < 0) return s;
  EaselRecord* e = easel_of(self, data);
  e->orientation_before = e->orientation_asked = -1;
  if ((s = host_encoding_setup(&e->encoding, -1)) < 0) return s;
  return invoke_method(self, nullptr, MID_OUTPUT_PREPARE, count, args);
}

// Releases the easel's own parts before the parent destroys the instance that holds them. A font
// record supplied by a caller is only forgotten, not freed.
Status easel_destroy(void* self, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  EaselRecord* e = easel_of(self, data);
  std::free(e->work_buffer);
  e->work_buffer = nullptr;
  if (e->owns_font_record != 0) std::free(e->font_record);
  e->font_record = nullptr;
  if (e->device != nullptr) host_gfx_device_close(e->device);
  e->device = nullptr;
  return destroy_through_parent(self, data, count, args);
}

// 5809 {103}: the device orientation of the task, asked or as it was.
Status easel_select(void* self, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  EaselRecord* e = easel_of(self, data);
  const ArgRecord* which = arg_find(count, args, ARG_ORIENTATION_SELECT);
  // Nonzero selects the orientation asked at set-up; zero or no record selects the earlier one. A
  // stored -1 means there is nothing to set, which is a success.
  if (which != nullptr && which->as_int() != 0) {
    return e->orientation_asked >= 0 ? gfx_option_set(GFX_OPTION_ORIENTATION, e->orientation_asked)
                                     : ST_OK;
  }
  return e->orientation_before >= 0 ? gfx_option_set(GFX_OPTION_ORIENTATION, e->orientation_before)
                                    : ST_OK;
}

// The font record of a style record (a pointer to its 154 records, or a
// reference to them), else the easel's own.
const ArgRecord* style_records(const ArgRecord* r) {
  if (r == nullptr) return nullptr;
  if (r->type == AT_POINTER) return static_cast<const ArgRecord*>(r->as_ptr());
  if (r->type == AT_REF) return static_cast<const ArgRecord*>(r->address);
  return nullptr;
}
// A usable font in the style wins; a null, unsuitable or fontless style falls back to the easel's
// record. The result can still be null, so callers test it.
ScriptFontRecord* font_of(EaselRecord* e, const ArgRecord* style) {
  if (const ArgRecord* records = style_records(style); records != nullptr) {
    const ArgRecord& slot = records[kStyleSlotFontRecord];
    if (slot.type == AT_POINTER && slot.as_ptr() != nullptr) {
      return static_cast<ScriptFontRecord*>(slot.as_ptr());
    }
  }
  return static_cast<ScriptFontRecord*>(e->font_record);
}

// The width of a text in a font: blanks alone are blank widths, anything
// else the device's extent.
Status text_width(EaselRecord* e, const ScriptFontRecord* font, std::string_view text,
                  int32_t* width) {
  *width = 0;
  if (text.empty()) return ST_OK;
  // The first character is tested before the full search, so ordinary text skips the scan. Three
  // blanks at a space width of 12 give 36 without asking the device; with no font they give 0.
  if (text[0] == ' ' && text.find_first_not_of(' ') == std::string_view::npos) {
    *width = static_cast<int32_t>(text.size()) * (font != nullptr ? font->space_width : 0);
    return ST_OK;
  }
  GfxExtent extent{};
  const Status s = host_gfx_device_extent(e->device, font != nullptr ? font->handle : nullptr,
                                          text.data(), static_cast<int32_t>(text.size()), &extent);
  if (s < 0) {
    // The host's own status is reported here because the caller receives only the general failure
    // code.
    host_status_report(nullptr, s);
    return ST_SCRIPT_FAILED;
  }
  *width = extent.width;
  return ST_OK;
}

// 1054 {2479: style record}, {577: text}, {924 out}, {278 out}.
Status easel_measure(void* self, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  EaselRecord* e = easel_of(self, data);
  const ArgRecord* style = nullptr;
  std::string_view text;
  // The out records, at most a few of each (continuations followed).
  ArgRecord* heights[4];
  ArgRecord* widths[4];
  int32_t n_heights = 0, n_widths = 0;
  // Gathers without measuring, because an out record may come before the style or the text. If a
  // style or text is repeated, the last one counts.
  const auto see = [&](ArgRecord* r) {
    if (r->key == ARG_STYLE_RECORD) {
      style = r;
    } else if (r->key == ARG_MEASURED_TEXT) {
      text = text_of(r);
    } else if (r->key == ARG_LINE_HEIGHT || r->key == ARG_TEXT_WIDTH) {
      // Set in place: a whole record built on the stack and copied costs
      // more than the measure on this path.
      r->type = AT_INT;
      // Clears the whole value, as only its 32-bit part is filled later; the outputs therefore
      // read 0 if the measure fails.
      r->value.bits = 0;
      // Records past the fourth of a kind stay integer 0 and get no measured value.
      if (r->key == ARG_LINE_HEIGHT && n_heights < 4) heights[n_heights++] = r;
      if (r->key == ARG_TEXT_WIDTH && n_widths < 4) widths[n_widths++] = r;
    }
  };
  // Callers pass their few records in one array; continuations are
  // followed when there are any.
  bool more = false;
  for (int32_t i = 0; i < count; ++i) more = more || args[i].key == ARG_MORE;
  if (!more) {
    for (int32_t i = 0; i < count; ++i) see(&args[i]);
  } else {
    ArgScan scan(count, args);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) see(r);
  }
  const ScriptFontRecord* font = font_of(e, style);
  int32_t width = 0;
  const Status s = text_width(e, font, text, &width);
  if (s < 0) return s;
  const int32_t height = font != nullptr ? font->line_height : 0;
  for (int32_t i = 0; i < n_heights; ++i) heights[i]->value.i32 = height;
  for (int32_t i = 0; i < n_widths; ++i) widths[i]->value.i32 = width;
  return ST_OK;
}

// 5619 and 6160: [0] style record, then 924 the line height and 278 the
// width of "M" or of a blank.
Status easel_line_extent(void* self, const BindingData* data, int32_t method, int32_t count,
                         ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  const ScriptFontRecord* font = font_of(easel_of(self, data), &args[0]);
  // The method number chooses between blank and "M", as kMethods binds this function twice.
  const int32_t width = font == nullptr              ? 0
                        : method == MID_BLANK_EXTENT ? font->space_width
                                                     : font->em_width;
  for (int32_t i = 1; i < count; ++i) {
    if (args[i].key == ARG_LINE_HEIGHT) {
      // The record is replaced whole but keeps its key, by which the caller finds it.
      args[i] = arg_int(args[i].key, font != nullptr ? font->line_height : 0);
    } else if (args[i].key == ARG_TEXT_WIDTH) {
      args[i] = arg_int(args[i].key, width);
    }
  }
  return ST_OK;
}

// 5863 and 6757: [0] style record, [1] the width of "0" or the font's x
// height.
Status easel_font_value(void* self, const BindingData* data, int32_t method, int32_t count,
                        ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  const ScriptFontRecord* font = font_of(easel_of(self, data), &args[0]);
  // Also bound to two methods; without a font the answer is 0, not an error.
  const int32_t v = font == nullptr                  ? 0
                    : method == MID_DIGIT_ZERO_WIDTH ? font->digit_width
                                                     : font->x_height;
  args[1] = arg_int(0, v);
  return ST_OK;
}

// 6755: [0] style record, [1] the largest width of "0" to "9", measured
// once per font record.
Status easel_digit_width(void* self, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  EaselRecord* e = easel_of(self, data);
  ScriptFontRecord* font = font_of(e, &args[0]);
  // Zero or less means not measured yet. The result is kept in the font record itself, so easels
  // sharing a record share the result.
  if (font != nullptr && font->widest_digit > 0) {
    args[1] = arg_int(0, font->widest_digit);
    return ST_OK;
  }
  int32_t widest = 0;
  for (char digit = '0'; digit <= '9'; ++digit) {
    // A first argument that is neither pointer nor reference becomes a null pointer, which makes
    // font_of choose the easel's own font.
    ArgRecord measure[4] = {args[0].type == AT_POINTER || args[0].type == AT_REF
                                ? args[0]
                                : arg_pointer(ARG_STYLE_RECORD, nullptr),
                            arg_text(ARG_MEASURED_TEXT, &digit, 1), arg_int(ARG_LINE_HEIGHT, 0),
                            arg_int(ARG_TEXT_WIDTH, 0)};
    // The caller passes the style by position, whereas easel_measure looks for it by key.
    measure[0].key = ARG_STYLE_RECORD;
    const Status s = invoke_method(self, nullptr, MID_MEASURE_TEXT, 4, measure);
    if (s < 0) return s;
    if (measure[3].as_int() > widest) widest = measure[3].as_int();
  }
  if (font != nullptr) font->widest_digit = widest;
  args[1] = arg_int(0, widest);
  return ST_OK;
}

// 5269: [0] unit code, [1] length value, [2] out: whole easel units.
Status easel_length_to_units(void* self, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  if (args == nullptr || count < 3) return ST_ARG_REJECTED;
  EaselRecord* e = easel_of(self, data);
  // The value may come as an integer or a double; the unit code serves both as the length's unit
  // and as the conversion's unit argument.
  const LengthValue length{args[1].type == AT_INT ? args[1].as_int() : args[1].as_double(),
                           args[0].as_int(), 0, 0};
  double n = 0;
  const Status s =
      host_length_to_number(&length, e->resolution, args[0].as_int(), e->font_record, 0, &n);
  if (s < 0) return s;
  // The cast cuts towards zero: 59.9 becomes 59 units.
  args[2] = arg_int(0, static_cast<int32_t>(n));
  return ST_OK;
}

// Binds method numbers to functions. Where two numbers share one function, it tells them apart by
// its method argument.
constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &easel_create},
    {MID_OUTPUT_PREPARE, &easel_setup},
    {MID_EASEL_SELECT, &easel_select},
    {MID_DESTROY, &easel_destroy},
    {MID_MEASURE_TEXT, &easel_measure},
    {MID_LENGTH_TO_UNITS, &easel_length_to_units},
    {MID_LINE_EXTENT, &easel_line_extent},
    {MID_BLANK_EXTENT, &easel_line_extent},
    {MID_DIGIT_ZERO_WIDTH, &easel_font_value},
    {MID_EASEL_FONT_METRIC, &easel_font_value},
    {MID_EASEL_DIGIT_WIDTH, &easel_digit_width, MethodKind::BoundNoRow},
};

#define EF(field) static_cast<int32_t>(offsetof(EaselRecord, field))
constexpr AttrSpec kAttributes[] = {
    {ARG_EASEL_OWNER, EF(owner_document), ATTR_PLAIN, AT_OBJECT},
    {ARG_EASEL_FONT_BLOCK, EF(work_buffer), ATTR_PLAIN, AT_POINTER},
    {ARG_DEFAULT_FONT_RECORD, EF(font_record), ATTR_PLAIN, AT_POINTER},
    {ARG_EASEL_FONT_HANDLE, EF(font_handle), ATTR_PLAIN, AT_FLAG},
    {ARG_EASEL_FONT_KNOWN, EF(font_known), ATTR_PLAIN, AT_INT},
    {ARG_EASEL_ENCODING, EF(encoding), ATTR_PLAIN, AT_INT},
    {ARG_EASEL_DEVICE, EF(device), ATTR_PLAIN, AT_POINTER},
    {ARG_EASEL_SCALE_X, EF(scale_x), ATTR_PLAIN, AT_DOUBLE},
    {ARG_EASEL_SCALE_Y, EF(scale_y), ATTR_PLAIN, AT_DOUBLE},
    {ARG_EASEL_RESOLUTION, EF(resolution), ATTR_PLAIN, AT_DOUBLE},
    {ARG_UPI, EF(requested_resolution), ATTR_PLAIN, AT_DOUBLE},
    {ARG_EASEL_PERCENT, EF(percent), ATTR_PLAIN, AT_INT},
};
#undef EF

}  // namespace

// The instance size follows EaselRecord by sizeof, so every instance has room for the record that
// easel_of returns.
Status script_easel_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "EASEL",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kViewerModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = sizeof(EaselRecord)};
  return class_define(request, kSpec);
}

}  // namespace qor::script
