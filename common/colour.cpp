/*
 * Reads colour specifications into values, converts them between colour models and resolves style
 * colours for graphs. A text is copied into an upper-cased, blank-padded work area and looked up
 * in a linked cache; on a miss it is classified, parsed and stored in the model it was written in.
 * Conversion to the caller's model happens on each call, passing through RGB unless the models
 * already agree. The head block is a copy of the block used last and shares its text pointer, so
 * lookup, insertion and freeing all treat the head specially.
 */
#include "common/colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "common/abi/graphics.h"
#include "common/colour_names.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/scratch.h"
#include "common/support.h"

namespace qor {
namespace {

constexpr char kColourCacheSlot[] = "__CCH_GRAPH";
constexpr char kRunModeName[] = "__EXECUTIVE_RUNMODE";
constexpr int32_t kKeyWidth = 16;
constexpr uint8_t kUnknownGray = 105;

// Values this small beside the largest magnitude count as 0.
constexpr double kRelativeZero = 1.110223024625157e-13;

// --- the cache

HostAllocator* cache_allocator() {
  return name_table_allocator(parent_name_table(task_name_table()));
}

// Whether the key holds a character other than a blank or NUL: eight at a
// time, a byte being 0 after "^ 0x20" and "& ~0x20" only for those two.
bool key_set(const ColourCacheBlock* b) {
  static_assert(sizeof b->key == 16);
  uint64_t words[2];
  std::memcpy(words, b->key, sizeof words);
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  // A blank gives 0x20 ^ 0x20 = 0, and a NUL gives 0x20, which the mask clears. "A" gives 0x41 ^
  // 0x20 = 0x61, masked to 0x41, so the key counts as set.
  return (((words[0] ^ kBlanks) | (words[1] ^ kBlanks)) & ~kBlanks) != 0;
}

// A block matches its exact text, or its key the upper-cased work text. A
// block without a key is found by its text only, so that an empty or blank
// colour text never takes the colour of an unrelated block.
bool block_matches(const ColourCacheBlock* b, const char* text, int32_t length, const char* work,
                   int32_t work_length) {
  // The lengths must agree before memcmp runs, which keeps the comparison inside both texts.
  // Letter case counts here; only the key comparison uses the upper-cased text.
  if (b->text != nullptr && b->length == length &&
      std::memcmp(b->text, text, static_cast<size_t>(length)) == 0) {
    return true;
  }
  return key_set(b) && blank_padded_compare(b->key, kKeyWidth, work, work_length) == 0;
}

ColourCacheBlock* cache_find(ColourCacheBlock* head, const char* text, int32_t length,
                             const char* work, int32_t work_length) {
  // The search begins at the head, which holds a copy of the last block used, so a text repeated
  // in a row is found at the first step.
  for (ColourCacheBlock* b = head; b != nullptr; b = b->next) {
    if (block_matches(b, text, length, work, work_length)) return b;
  }
  return nullptr;
}

void text_free(HostAllocator* allocator, ColourCacheBlock* b) {
  // The size must be the one allocated in cache_block_new, where an empty text still takes one
  // byte.
  if (b->text != nullptr) pool_free(allocator, b->text, b->length > 0 ? b->length : 1, ALLOC_BYTES);
}

// A new block after the head, holding a copy of the text.
ColourCacheBlock* cache_block_new(ColourCacheBlock* head, const char* text, int32_t length) {
  HostAllocator* allocator = cache_allocator();
  auto* block = static_cast<ColourCacheBlock*>(colour_cache_block_alloc(allocator));
  if (block == nullptr) {
    host_memory_report_failure(sizeof(ColourCacheBlock));
    return nullptr;
  }
  // An empty text gets one byte, so a finished block has a text pointer that is not null and
  // block_matches can find it by length 0.
  block->text = static_cast<char*>(pool_alloc_bytes(allocator, length > 0 ? length : 1));
  if (block->text == nullptr) {
    host_memory_report_failure(static_cast<uint64_t>(length));
    // The block is not linked yet, so it is released here and the list stays as it was.
    pool_free(allocator, block, sizeof *block, ALLOC_BYTES);
    return nullptr;
  }
  if (length > 0) std::memcpy(block->text, text, static_cast<size_t>(length));
  block->length = block->length_again = length;
  // A blank key keeps the block out of key matches until block_parse writes one.
  std::memset(block->key, ' ', kKeyWidth);
  // The new block goes second, because the head must stay first: the slot points to it.
  block->next = head->next;
  head->next = block;
  return block;
}

// --- reading a colour text

bool is_hex(char c) {
  // The cast keeps characters above 0x7F from becoming negative indexes.
  return (g_host->class_table[static_cast<uint8_t>(c)] & CC_HEX) != 0;
}
bool all_hex(const char* text, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (!is_hex(text[i])) return false;
  }
  return true;
}
bool starts(const char* text, int32_t length, const char* prefix) {
  const int32_t n = static_cast<int32_t>(std::strlen(prefix));
  // The length is tested first, so a text shorter than the prefix is not read past its end.
  return length >= n && std::memcmp(text, prefix, static_cast<size_t>(n)) == 0;
}
double hex_fraction(char* at) {
  // Two digits give 0 to 255: "80" is 128 / 255, about 0.502, and "FF" is exactly 1.
  return hex_to_int(at, 2) / 255.0;
}

// Packs the three bytes into the first bytes of c[0] and zeroes the rest. In this model c[0] is
// not a usable number; readers copy the bytes back out with memcpy.
void set_rgb_bytes(ColourValue* v, const uint8_t* rgb) {
  v->model = CM_BYTES;
  v->c[0] = v->c[1] = v->c[2] = v->fourth = 0;
  std::memcpy(&v->c[0], rgb, 3);
}
void set_rgb(ColourValue* v, double r, double g, double b) {
  v->model = CM_RGB;
  v->c[0] = r;
  v->c[1] = g;
  v->c[2] = b;
  v->fourth = 0;
}

// A user colour name from the settings store: COLORNAMES names the active
// set in its value ACTIVE; the set holds 3-byte values named by the
// specification itself, letter case counting.
bool user_colour(const char* text, int32_t length, uint8_t* rgb) {
  if (length <= 0) return false;
  void* names = nullptr;
  if (host_registry_open(nullptr, "COLORNAMES", 10, &names) < 0) return false;
  bool found = false;
  char active[32];
  // Holds the buffer's capacity on the way in and the value's length on the way out, which is
  // checked before it serves as the length of the set's name.
  int32_t active_length = sizeof active;
  int32_t type = 0;
  if (host_registry_get_value(names, "ACTIVE", 6, active, &active_length, &type) >= 0 &&
      active_length >= 1 && active_length <= static_cast<int32_t>(sizeof active)) {
    void* set = nullptr;
    if (host_registry_open(names, active, active_length, &set) >= 0) {
      uint8_t bytes[4];  // one byte more, so that a longer value is not taken for a colour
      int32_t n = sizeof bytes;
      // Only a value of exactly 3 bytes is taken, and rgb is written only then, so the caller's
      // initial bytes survive every failure.
      if (host_registry_get_value(set, text, length, bytes, &n, &type) >= 0 && n == 3 &&
          type == 1) {
        std::memcpy(rgb, bytes, 3);
        found = true;
      }
      host_registry_close(set);
    }
  }
  host_registry_close(names);
  return found;
}

// The kind of the upper-cased work text W: `length` is the colour text's
// length, `trimmed` W's without trailing blanks. *prefix receives where the
// digits start.
int32_t classify(char* w, int32_t length, int32_t trimmed, int32_t* prefix, int32_t* code) {
  *prefix = 0;
  // Tested before any name, so eight hexadecimal digits are read as C, M, Y, K pairs even if they
  // spell a word. Lengths of the fixed forms include trailing blanks; the longer CMYK and RGBA
  // forms use the trimmed length.
  if (length == 8 && all_hex(w, 8)) return CK_CMYK;
  if (trimmed > 8 && (starts(w, trimmed, "CMYK") || (w[0] == 'K' && all_hex(w + 1, 8)))) {
    *prefix = w[0] == 'K' ? 1 : 4;
    // "CMYK00FF0000" has 12 characters and prefix 4, leaving 8 digits; "K00FF0000" has prefix 1
    // and also leaves 8. Further hexadecimal digits are accepted, but parse_value reads only the
    // first eight.
    const int32_t digits = trimmed - *prefix;
    return digits >= 8 && all_hex(w + *prefix, digits) ? CK_CMYK : CK_UNKNOWN;
  }
  if (length > 8 && trimmed > 8 &&
      (starts(w, trimmed, "RGBA") || (w[0] == 'A' && all_hex(w + 1, 8)))) {
    *prefix = w[0] == 'A' ? 1 : 4;
    return trimmed - *prefix == 8 && all_hex(w + *prefix, 8) ? CK_RGBA : CK_UNKNOWN;
  }
  if (length == 8 && starts(w, length, "CX")) return all_hex(w + 2, 6) ? CK_CX : CK_UNKNOWN;
  // An eight-character text starting with H is settled here: if the rest is not hexadecimal it is
  // unknown, and the name lookups below are not tried.
  if (length == 8 && w[0] == 'H') return all_hex(w + 1, 7) ? CK_HLS : CK_UNKNOWN;
  if (length == 7 && w[0] == '#') return all_hex(w + 1, 6) ? CK_HASH : CK_UNKNOWN;
  // A blank after GRAY, or the ISH ending, marks a name or phrase, so those go on to the lookups.
  // "GRAY80" stops here with level 0x80.
  if (length >= 6 && w[4] != ' ' && (starts(w, length, "GRAY") || starts(w, length, "GREY")) &&
      !starts(w, length, "GRAYISH") && !starts(w, length, "GREYISH")) {
    return is_hex(w[4]) && is_hex(w[5]) ? CK_GRAY : CK_UNKNOWN;
  }
  int32_t number = 0;
  // For a display colour, code receives the short-name row that parse_value falls back on when the
  // windowing system gives no colour.
  if (display_colour_find(w, length, &number, code) >= 0) return CK_DISPLAY;
  if ((*code = short_colour_find(w, length)) >= 0) return CK_SHORT_NAME;
  // The phrase parser may turn hyphens and underscores in w into blanks, so the lookups after it
  // see the altered text.
  if (colour_phrase_parse(w, length, code) != 0) return CK_PHRASE;
  uint8_t rgb[3];
  if ((*code = abbreviation_find(w, length, rgb)) >= 0) return CK_ABBREV;
  // Unlike H, a V text is tried against the names first and read as hexadecimal only when none of
  // them matched.
  if (length == 8 && w[0] == 'V' && all_hex(w + 1, 7)) return CK_HSV;
  return CK_UNKNOWN;
}

// A display colour from the windowing system, when there is one for the
// task or the run mode allows a window session; false to fall back on the
// short-name row.
bool display_colour(int32_t number, ColourValue* v) {
  uint16_t intensities[3] = {0, 0, 0};
  void* task = current_task_handle();
  // Starts as a failure, so a task with no window record and no permitted session returns false
  // without asking for a colour.
  Status s = ST_NOT_FOUND;
  if (host_window_record_get(task) != nullptr) {
    s = host_display_color_get(number, intensities);
  } else {
    const NamedSlot run_mode = named_slot_find(task_name_table(), kRunModeName);
    // A session opened here is ended here too, whether or not the colour was found; an existing
    // window record needs neither step.
    if (run_mode.found && (run_mode.id & 0x02) != 0 && host_window_session_begin(task, 1) >= 0) {
      s = host_display_color_get(number, intensities);
      host_window_session_end(task);
    }
  }
  if (s < 0) return false;
  set_rgb(v, intensities[0] / 65535.0, intensities[1] / 65535.0, intensities[2] / 65535.0);
  return true;
}

// Turns a classified text into a value. It relies on classify having checked the digits and does
// not test them again. set_rgb resets the model and the fourth component, so forms other than RGB
// set theirs after calling it.
void parse_value(int32_t kind, char* w, int32_t length, int32_t prefix, int32_t code,
                 ColourValue* v) {
  switch (kind) {
    case CK_CX:
    case CK_HASH: {
      const int32_t at = kind == CK_CX ? 2 : 1;
      set_rgb(v, hex_fraction(w + at), hex_fraction(w + at + 2), hex_fraction(w + at + 4));
      break;
    }
    case CK_RGBA:
    case CK_CMYK:
      // Four 2-digit groups: R, G, B, A or C, M, Y, K.
      set_rgb(v, hex_fraction(w + prefix), hex_fraction(w + prefix + 2),
              hex_fraction(w + prefix + 4));
      v->model = kind == CK_RGBA ? CM_RGBA : CM_CMYK;
      v->fourth = hex_fraction(w + prefix + 6);
      break;
    case CK_GRAY:
      set_rgb(v, hex_fraction(w + 4), 0, 0);
      v->model = CM_GRAY;
      break;
    case CK_HLS:
    case CK_HSV:
      // "H07880FF" gives hue 0x078 = 120, lightness 128 / 255 and saturation 1. Three digits can
      // reach 4095, so the hue is wrapped: 0x1FF = 511 becomes 151.
      set_rgb(v, hex_to_int(w + 1, 3) % 360, hex_fraction(w + 4), hex_fraction(w + 6));
      v->model = kind == CK_HLS ? CM_HLS : CM_HSV;
      break;
    case CK_DISPLAY: {
      int32_t number = 0, row = 0;
      // Looked up a second time because classify passes on the row but not the display colour
      // number.
      display_colour_find(w, length, &number, &row);
      if (!display_colour(number, v)) palette_index_to_rgb(row, v);
      break;
    }
    case CK_SHORT_NAME:
      palette_index_to_rgb(code, v);
      break;
    case CK_ABBREV: {
      uint8_t rgb[3] = {0, 0, 0};
      abbreviation_find(w, length, rgb);
      set_rgb(v, rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
      break;
    }
    case CK_PHRASE:
      phrase_colour(code, v);
      break;
    default:
      set_rgb(v, kUnknownGray / 255.0, kUnknownGray / 255.0, kUnknownGray / 255.0);
      break;
  }
}

// Reads a new specification into its block: the settings store first, then
// "_STYLE_", then the forms of the language.
void block_parse(ColourCacheBlock* b, const char* text, int32_t length, char* w,
                 int32_t work_length) {
  // These zeros are the colour of "_STYLE_" when the settings store has no entry of that name:
  // black, with the user-colour kind.
  uint8_t rgb[3] = {0, 0, 0};
  const bool style = length == 7 && std::memcmp(text, "_STYLE_", 7) == 0;
  if (user_colour(text, length, rgb) || style) {
    b->kind = CK_USER;
    set_rgb_bytes(&b->value, rgb);
    if (length <= 8) {
      blank_pad_copy(text, length, b->key, kKeyWidth);
    } else {
      // A name too long for the 8-character key is keyed by its colour instead: bytes 255, 128, 0
      // give "CXFF8000". The rest of the key is still blank from cache_block_new.
      b->key[0] = 'C';
      b->key[1] = 'X';
      for (int i = 0; i < 3; ++i) host_hex_encode(&rgb[i], 1, 2, 1, b->key + 2 + 2 * i);
    }
    return;
  }
  const int32_t trimmed = trimmed_length(w, work_length);
  int32_t prefix = 0, code = 0;
  b->kind = classify(w, length, trimmed, &prefix, &code);
  // Besides user colours, only the CX and RGBA forms get a key. Other kinds are found by exact
  // text, so "red" and "RED" occupy two blocks.
  if (b->kind == CK_CX) blank_pad_copy(w, 8, b->key, kKeyWidth);
  if (b->kind == CK_RGBA) blank_pad_copy(w, min_int(work_length, kKeyWidth), b->key, kKeyWidth);
  parse_value(b->kind, w, length, prefix, code, &b->value);
}

// --- model conversions

void snap_small(double* c, int n) {
  // The threshold scales with the largest component: beside 1.0, a remainder of 1e-14 becomes 0.
  // When all components are 0 the strict comparison changes nothing.
  double largest = 0;
  for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(c[i]));
  for (int i = 0; i < n; ++i) {
    if (std::fabs(c[i]) < kRelativeZero * largest) c[i] = 0;
  }
}

// The standard hue (0 red) of an RGB colour whose chroma is not 0.
double standard_hue(const double* rgb, double largest, double chroma) {
  double h;
  // Exact comparison works because largest is a copy of one of the components; on a tie red is
  // taken before green, and green before blue.
  if (largest == rgb[0]) {
    h = std::fmod((rgb[1] - rgb[2]) / chroma, 6.0);
  } else if (largest == rgb[1]) {
    h = (rgb[2] - rgb[0]) / chroma + 2;
  } else {
    h = (rgb[0] - rgb[1]) / chroma + 4;
  }
  h *= 60;
  // (1, 0.5, 0) gives 0.5 * 60 = 30. (1, 0, 0.5) gives -30, which becomes 330.
  return h < 0 ? h + 360 : h;
}

// Hue 0 is red here, unlike the HLS model, where it is blue. For hue 150 with s and value 1, h is
// 2.5: sector 2, f 0.5, p 0 and t 0.5, giving (0, 1, 0.5).
void hsv_to_rgb(ColourValue* v) {
  const double h = std::fmod(v->c[0], 360.0) / 60.0;
  const double s = v->c[1];
  const double value = v->c[2];
  const double sector = std::floor(h);
  const double f = h - sector;
  const double p = value * (1 - s);
  const double q = value * (1 - s * f);
  const double t = value * (1 - s * (1 - f));
  switch (static_cast<int>(sector) % 6) {
    case 0:
      set_rgb(v, value, t, p);
      break;
    case 1:
      set_rgb(v, q, value, p);
      break;
    case 2:
      set_rgb(v, p, value, t);
      break;
    case 3:
      set_rgb(v, p, q, value);
      break;
    case 4:
      set_rgb(v, t, p, value);
      break;
    default:
      set_rgb(v, value, p, q);
      break;
  }
}

// The common step of every conversion between differing models. A value already in RGB, or in a
// model not listed, keeps its components apart from the final snap.
void to_rgb(ColourValue* v) {
  switch (v->model) {
    case CM_CMY:
      set_rgb(v, 1 - v->c[0], 1 - v->c[1], 1 - v->c[2]);
      break;
    case CM_CMYK: {
      // Black is folded into each ink before inverting: with C 0.5 and K 0.5, 0.5 * 0.5 + 0.5 =
      // 0.75, so red is 0.25.
      const double k = v->fourth;
      set_rgb(v, 1 - std::min(1.0, v->c[0] * (1 - k) + k), 1 - std::min(1.0, v->c[1] * (1 - k) + k),
              1 - std::min(1.0, v->c[2] * (1 - k) + k));
      break;
    }
    case CM_HLS:
      hls_to_rgb(v);
      break;
    case CM_HSV:
    case CM_HSV2:
      hsv_to_rgb(v);
      break;
    case CM_GRAY:
      set_rgb(v, v->c[0], v->c[0], v->c[0]);
      break;
    case CM_BYTES: {
      uint8_t rgb[3];
      // The bytes are copied out first because set_rgb overwrites the c[0] they are stored in.
      std::memcpy(rgb, &v->c[0], 3);
      set_rgb(v, rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
      break;
    }
    case CM_RGBA:
      // The components are already RGB fractions; only the alpha is dropped.
      v->model = CM_RGB;
      v->fourth = 0;
      break;
    default:
      break;
  }
  snap_small(v->c, 3);
}

void rgb_to_hls(ColourValue* v) {
  const double largest = std::max({v->c[0], v->c[1], v->c[2]});
  const double smallest = std::min({v->c[0], v->c[1], v->c[2]});
  double chroma = largest - smallest;
  // A spread that is tiny beside the largest component counts as gray. This also keeps black,
  // where both are 0, away from the divisions below.
  if (chroma < kRelativeZero * largest) chroma = 0;
  const double l = (largest + smallest) / 2;
  double h = 0, s = 0;
  if (chroma != 0) {
    s = l <= 0.5 ? chroma / (largest + smallest) : chroma / (2 - largest - smallest);
    // The shift moves red from 0 to 120, green from 120 to 240 and blue from 240 to 360, which
    // wraps to 0. (1, 0.5, 0.5) has chroma 0.5 and lightness 0.75, so its saturation is 0.5 / (2 -
    // 1.5) = 1.
    h = std::fmod(standard_hue(v->c, largest, chroma) + 120, 360.0);
  }
  v->c[0] = h;
  v->c[1] = l;
  v->c[2] = s;
}

void rgb_to_hsv(ColourValue* v) {
  const double largest = std::max({v->c[0], v->c[1], v->c[2]});
  const double smallest = std::min({v->c[0], v->c[1], v->c[2]});
  double chroma = largest - smallest;
  if (chroma < kRelativeZero * largest) chroma = 0;
  // Calculated before c[0] is overwritten, since standard_hue reads all three components; the two
  // lines after it use only locals. The hue keeps its standard origin, without the shift of
  // rgb_to_hls.
  v->c[0] = chroma != 0 ? standard_hue(v->c, largest, chroma) : 0;
  v->c[1] = largest > 0 ? chroma / largest : 0;
  v->c[2] = largest;
}

// Converting a coloured value to gray is worth a word to the user.
void rgb_to_gray(ColourValue* v, const char* text, int32_t length) {
  // Weighted sum of the channels, capped because the small addition takes white to 1.0005. Pure
  // red gives 0.3005, reported to the user as shade 76 (76.6 truncated).
  const double level = std::min(1.0, 0.3 * v->c[0] + 0.59 * v->c[1] + 0.11 * v->c[2] + 0.0005);
  if (!(v->c[0] == v->c[1] && v->c[1] == v->c[2])) {
    const std::string shade = std::to_string(static_cast<int32_t>(level * 255));
    message_issue(249, 121,
                  {TextInsert{text, static_cast<uint32_t>(length), 0},
                   TextInsert{shade.c_str(), static_cast<uint32_t>(shade.size()), 0}});
  }
  set_rgb(v, level, 0, 0);
}

void rgb_to_bytes(ColourValue* v) {
  uint8_t rgb[3];
  for (int i = 0; i < 3; ++i) {
    // Clamped before the cast, as converting an out-of-range double to uint8_t is undefined.
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    rgb[i] = static_cast<uint8_t>(std::clamp(v->c[i], 0.0, 1.0) * 255 + 0.5);
  }
  set_rgb_bytes(v, rgb);
}

// The two HSV model numbers share one component layout, so a change between them needs only a new
// number.
bool same_model(int32_t a, int32_t b) {
  const bool hsv_a = a == CM_HSV || a == CM_HSV2;
  const bool hsv_b = b == CM_HSV || b == CM_HSV2;
  return a == b || (hsv_a && hsv_b);
}

// Copies the parsed colour and converts it to the model the caller set.
void colour_convert(const ColourValue& parsed, ColourValue* out, const char* text, int32_t length) {
  // Must be saved before the copy below, which overwrites the model the caller asked for.
  const int32_t wanted = out->model;
  *out = parsed;
  // Skipping the trip through RGB keeps the fourth component: CMYK asked for as CMYK retains its
  // black, and RGBA its alpha.
  if (same_model(parsed.model, wanted)) {
    out->model = wanted;
    return;
  }
  to_rgb(out);
  switch (wanted) {
    case CM_RGB:
      break;
    case CM_CMY:
      rgb_to_cmy(out);
      break;
    case CM_CMYK:
      rgb_to_cmy(out);
      out->model = CM_CMYK;
      // The black already went into the three inks on the way through RGB, so none is left to
      // report separately.
      out->fourth = 0;
      break;
    case CM_HLS:
      rgb_to_hls(out);
      break;
    case CM_HSV:
    case CM_HSV2:
      rgb_to_hsv(out);
      break;
    case CM_GRAY:
      rgb_to_gray(out, text, length);
      break;
    case CM_BYTES:
      rgb_to_bytes(out);
      // Leaves early because c[0] now holds packed bytes rather than a fraction, and the model is
      // already set.
      return;
    case CM_RGBA:
      // A source in another model has no alpha, so the colour is made fully opaque.
      out->fourth = 1;
      break;
    default:
      return;  // a model this system does not know: the colour stays RGB
  }
  out->model = wanted;
  out->black = 0;
  snap_small(out->c, 3);
}

// --- resolution for the graph views

// The code graph_colour_resolve returns, indexed by kind.
constexpr int32_t kResolveCode[] = {4, 1, 2, 3, 5, 6, -1, 0, -1, -1, 1, -1, 0};
// Both tables are indexed by kind, so a new kind needs an entry at the same position in each. CX
// and "#" texts share code 1, and an unknown colour has code 4.
static_assert(std::size(kResolveCode) == CK_COUNT);

constexpr const char* kKindText[] = {
    "not recognised",
    "CX and red, green, blue in hexadecimal",
    "H and hue, lightness, saturation in hexadecimal",
    "gray level in hexadecimal",
    "cyan, magenta, yellow, black in hexadecimal",
    "V and hue, saturation, value in hexadecimal",
    "colour-naming phrase",
    "display colour",
    "short colour name",
    "colour-naming abbreviation",
    "# and red, green, blue in hexadecimal",
    "user colour name",
    "red, green, blue, alpha in hexadecimal",
};
static_assert(std::size(kKindText) == CK_COUNT);

// Replaces the name by its first matching pair and stops, so substitutions do not chain. All 16
// characters are compared, so the name must be blank padded.
void substitute(const GraphLibraryEntry* entry, char* name) {
  if (entry == nullptr || entry->colours == nullptr) return;
  const ColourSubstitution* pairs = colour_record_pairs(entry->colours);
  for (int32_t i = 0; i < entry->colours->count; ++i) {
    if (std::memcmp(pairs[i].from, name, kKeyWidth) == 0) {
      std::memcpy(name, pairs[i].to, kKeyWidth);
      return;
    }
  }
}

int32_t record_int(const uint8_t* record, size_t at) {
  int32_t v;
  // Copied rather than read through a cast pointer, since the field may not be aligned within the
  // byte record.
  std::memcpy(&v, record + at, 4);
  return v;
}

// Warns once per name (280/5): false when the name was warned about before.
bool warn_once(GraphLibraryEntry* entry, const char* name, int32_t length) {
  for (const WarnedColourNode* n = entry->warned; n != nullptr; n = n->next) {
    if (n->length == length && std::memcmp(n->name, name, static_cast<size_t>(length)) == 0) {
      return false;
    }
  }
  auto* node =
      static_cast<WarnedColourNode*>(pool_alloc_bytes(g_host->allocator, sizeof(WarnedColourNode)));
  // Without a node the warning still goes out, but the name is not remembered and would be warned
  // about again.
  if (node == nullptr) {
    host_memory_report_failure(sizeof(WarnedColourNode));
  } else {
    node->length = static_cast<int16_t>(length);
    std::memcpy(node->name, name, static_cast<size_t>(length));
    node->next = entry->warned;
    entry->warned = node;
  }
  message_issue(280, 5, {TextInsert{name, static_cast<uint32_t>(length), 0}});
  return true;
}

}  // namespace

ColourCacheBlock* colour_cache_get() {
  void* shared = parent_name_table(task_name_table());
  if (shared == nullptr) return nullptr;
  NamedSlot slot = named_slot_find(shared, kColourCacheSlot);
  if (slot.found && slot.value != nullptr) return static_cast<ColourCacheBlock*>(slot.value);
  // A slot may exist with a null value, as colour_cache_free leaves it; it is then reused and only
  // a new head is made.
  if (!slot.found) {
    slot.owner = parent_name_table(shared);
    if (named_slot_create(slot.owner, kColourCacheSlot, &colour_cache_free, &slot.id) < 0) {
      return nullptr;
    }
  }
  auto* head =
      static_cast<ColourCacheBlock*>(colour_cache_block_alloc(name_table_allocator(slot.owner)));
  if (head == nullptr) {
    host_memory_report_failure(sizeof(ColourCacheBlock));
    return nullptr;
  }
  // Stored only after the allocation succeeded, so a failed call leaves the slot empty and the
  // next one tries again.
  host_slot_set(slot.owner, slot.id, head);
  return head;
}

Status colour_cache_free(void* table, uint32_t id) {
  auto* head = static_cast<ColourCacheBlock*>(named_slot_value(table, id));
  HostAllocator* allocator = name_table_allocator(table);
  for (ColourCacheBlock* b = head; b != nullptr;) {
    ColourCacheBlock* next = b->next;
    if (b != head) text_free(allocator, b);  // the head shares its text with another block
    pool_free(allocator, b, sizeof *b, ALLOC_BYTES);
    b = next;
  }
  // Cleared so that a later colour_cache_get makes a new head rather than returning the freed one.
  if (head != nullptr) host_slot_set(table, id, nullptr);
  return ST_OK;
}

int32_t colour_spec_parse(const char* text, int32_t length, ColourValue* value, int32_t) {
  // A null text is read as an empty one, which is cached and classified like any other.
  if (text == nullptr || length < 0) length = 0;
  ColourCacheBlock* head = colour_cache_get();
  if (head == nullptr) return 0;
  // The work area fits the whole text, and at least the 16-character key.
  const int32_t work_length = std::max(length, kKeyWidth);
  // Colour texts are short: their work area is on the stack.
  char small[64];
  // Declared outside the branch so that the memory behind w lasts until the function returns.
  std::optional<Scratch> large;
  char* w = small;
  if (work_length > static_cast<int32_t>(sizeof small)) {
    large.emplace(work_length);
    if (!large->ok()) {
      host_memory_report_failure(static_cast<uint64_t>(work_length));
      return 0;
    }
    w = large->data();
  }
  // The blank padding lets short texts be compared with the 16-character keys, and lets classify
  // look at w[0] and w[4] whatever the length.
  std::memset(w, ' ', static_cast<size_t>(work_length));
  if (length > 0) std::memcpy(w, text, static_cast<size_t>(length));
  upcase_in_place(w, length);

  ColourCacheBlock* block = cache_find(head, text, length, w, work_length);
  if (block == nullptr) {
    block = cache_block_new(head, text, length);
    if (block == nullptr) return 0;
    // Unknown texts are kept too, so repeating one does not search again. The settings store is
    // consulted only here, so a cached text keeps its colour if the settings change later.
    block_parse(block, text, length, w, work_length);
  }
  if (value != nullptr) colour_convert(block->value, value, text, length);
  if (block != head) {
    // The whole-block copy would also replace the head's link and cut off the blocks between, so
    // the link is saved and put back. The text stays owned by the original block.
    ColourCacheBlock* rest = head->next;
    *head = *block;
    head->next = rest;
  }
  return head->kind;
}

void rgb_to_cmy(ColourValue* value) {
  value->model = CM_CMY;
  for (double& c : value->c) c = 1 - c;
}

void hls_to_rgb(ColourValue* value) {
  // A local result is needed because set_rgb overwrites the components that were the input.
  double rgb[3];
  hls_system_to_rgb(value->c[0], value->c[1], value->c[2], rgb);
  set_rgb(value, rgb[0], rgb[1], rgb[2]);
}

int32_t graph_colour_resolve(char* name, ResolvedColour* out, int32_t length) {
  GraphLibraryEntry* entry = graph_library_entry_find(nullptr);
  char before[kKeyWidth];
  std::memcpy(before, name, kKeyWidth);
  substitute(entry, name);
  // The caller's length described the old name; after a substitution the full width is taken and
  // then trimmed.
  if (std::memcmp(before, name, kKeyWidth) != 0) length = kKeyWidth;
  length = trimmed_length(name, std::clamp(length, 0, kKeyWidth));

  ColourValue value{};
  // Asking for bytes lets the result be copied straight from the start of c[0] into out->rgba.
  value.model = CM_BYTES;
  int32_t kind = colour_spec_parse(name, length, &value, 0);
  const uint8_t* graph = entry != nullptr ? entry->graph_record : nullptr;
  const ColourRecord* colours = entry != nullptr ? entry->colours : nullptr;
  // The default colour replaces an unknown name only when that name is the one in the options
  // block and its flag is set. A name that already equals the default is left out, as parsing it
  // again would fail the same way.
  if (kind == CK_UNKNOWN && graph != nullptr && colours != nullptr &&
      record_int(graph, kGraphRecordMode) != 2 &&
      std::memcmp(name, colours->default_colour, kKeyWidth) != 0) {
    GraphOptionsBlock* block = entry->options;
    if (block != nullptr && std::memcmp(name, block->colour_name, kKeyWidth) == 0 &&
        (block->flags_4662 & 0x20) != 0) {
      warn_once(entry, name, length);
      const char* fallback = colours->default_colour;
      value.model = CM_BYTES;
      kind = colour_spec_parse(fallback, trimmed_length(fallback, kKeyWidth), &value, 0);
      // With the stored name blanked, the same unknown name no longer matches on the next call, so
      // this replacement is not repeated for it.
      std::memset(block->colour_name, ' ', kKeyWidth);
    }
  }
  std::memset(out->blanks, ' ', kKeyWidth);
  out->rgba[0] = out->rgba[1] = out->rgba[2] = kUnknownGray;
  // Opaque whatever the specification says: only three bytes are copied below, so the alpha of an
  // RGBA text does not reach the result.
  out->rgba[3] = 255;
  if (kind != CK_UNKNOWN) std::memcpy(out->rgba, &value.c[0], 3);
  if (kind == CK_UNKNOWN && graph != nullptr) {
    const uint8_t* style = entry->style_record;
    // In this case the gray default is kept and 0 is returned without a message, instead of the
    // code 4 of an unknown colour.
    if (record_int(graph, kGraphRecordCount) > 0 && style != nullptr &&
        (style[kStyleRecordFlags] & 0x11) == 0) {
      return 0;
    }
    uint8_t& flags = entry->graph_record[kGraphRecordFlags];
    // The flag lives in the graph record, so the message is issued once per record however many
    // colours fail.
    if ((flags & kGraphColourWarned) == 0) {
      message_issue(280, 71);
      flags |= kGraphColourWarned;
    }
  }
  return kResolveCode[kind];
}

const char* colour_kind_text(int32_t kind) {
  // The range check keeps a number that is not a kind from indexing past the table.
  return kind >= 0 && kind < CK_COUNT ? kKindText[kind] : "";
}

}  // namespace qor
