// DC.FONT: one font of a script document, resolved from a style's font
// attributes to a font of the easel's device and measured once; and the
// font-name helpers: family aliases, bracketed aliases kept in the
// settings store, and the key they are kept under.
#include "script/document/script_font.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "common/abi/easel.h"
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

// The instance data: the device, then the font record 5220 hands out.
struct ScriptFontPart {
  void* device;
  // Method 5220 returns the address of this member and not a copy, so a holder of that address
  // depends on the font object staying alive.
  ScriptFontRecord record;
};

ScriptFontPart* font_part(void* object, const BindingData* data) {
  return instance_part<ScriptFontPart>(object, data);
}

// Style codes by the style's enumerated values (index 0 when unset).
constexpr int32_t kWeightCodes[] = {4, 1, 3, 3, 8, 9, 11, 13};
constexpr int32_t kStyleCodes[] = {1, 2, 3};
constexpr int32_t kWidthCodes[] = {2, 7, 6, 1, 3, 4};

// An unset attribute and an index outside the table both take entry 0. For weights, index 4 gives
// 8, while index 9 or an unset weight gives 4.
template <size_t N>
int32_t code_of(const int32_t (&table)[N], int32_t set, int32_t index) {
  if (set == 0 || index < 0 || static_cast<size_t>(index) >= N) return table[0];
  return table[index];
}

struct AliasRow {
  const char* name;
  const char* prefix;
  int32_t prefix_from;  // where the prefix starts in the name
  // A negative code is not a family number. -2 is turned into family 2 by resolve_family_list, and
  // -1 reads the same as no match.
  int32_t exact_code;
  int32_t prefix_code;
  bool only_four;  // tried only for a text of exactly 4 characters
};
// The order counts, because font_family_alias returns at the first row that fits. The "helv" row
// must stand before "helvetica", or a bare "Helv" in prefix mode would get 2 instead of -2.
constexpr AliasRow kAliases[] = {
    {"times roman", "times", 0, -1, 1, false},
    {"times", "times", 0, 1, 1, false},
    {"arial", "arial", 0, -2, -2, false},
    {"helv", "helv", 0, -2, -2, true},
    {"helvetica", "helv", 0, 2, 2, false},
    {"courier", "couri", 0, 3, 3, false},
    {"symbol", "symbo", 0, 4, 4, false},
    {"ITC avant Garde Gothic", "avant", 4, 5, 5, false},
    {"ITC bookman", "bookm", 4, 6, 6, false},
    {"new century schoolbook", "new c", 0, 7, 7, false},
    {"palatino", "palat", 0, 8, 8, false},
    {"ITC Zaph chancery", "chanc", 9, 9, 9, false},
    {"ITC Zaph dingbats", "dingb", 9, 10, 10, false},
};
static_assert(sizeof kAliases / sizeof kAliases[0] == 13, "13 alias rows");

// The new object comes back in the third record. *out is null after a failure; after success the
// font record keeps the object until script_font_destroy.
Status new_builder(void** out) {
  ArgRecord recs[3] = {arg_text(ARG_FAMILY, "Rpx"), arg_text(ARG_CLASS, "Genstr"),
                       arg_object(ARG_OUT_OBJECT, nullptr)};
  const Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 3, recs);
  *out = s >= 0 ? recs[2].as_ptr() : nullptr;
  return s;
}

Status builder_set(void* builder, std::string_view text) {
  ArgRecord r = arg_text(ATTR_TEXT_SET, text.data(), static_cast<uint32_t>(text.size()));
  return object_set_attributes(builder, 1, &r);
}

// A null builder, a failed read and a null address all give an empty view. Otherwise the view
// points at the address the builder returned, so it should be used up before the builder's text is
// changed.
std::string_view builder_text(void* builder) {
  ArgRecord r = arg_text(ATTR_TEXT_GET, nullptr, 0);
  if (builder == nullptr || object_get_attributes(builder, 1, &r) < 0 || r.address == nullptr) {
    return {};
  }
  return {r.text(), r.text_length()};
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// One attempt at the request: a match and its metrics.
bool try_request(void* device, const GfxFontRequest& request, void** handle, GfxFontBlock* block) {
  // The match and the metrics must both return exactly 0, and *handle is written only then. A font
  // that matches but can't be measured counts as no match.
  void* font = nullptr;
  if (host_gfx_font_match(device, &font, &request) != 0) return false;
  if (host_gfx_device_font_metrics(device, font, block) != 0) return false;
  *handle = font;
  return true;
}

struct Resolution {
  void* handle = nullptr;
  GfxFontBlock block{};
};

// The family list resolution: an exact pass over the items, a prefix pass
// over the last, then the default family.
Status resolve_family_list(ScriptFontRecord* f, void* device, GfxFontRequest* request,
                           std::string_view given, const GfxFontBlock& default_block,
                           Resolution* out) {
  // -1 stands for no family code. It may survive to the end when a font matched by face name
  // alone, and script_font_create then fills in the family from the metrics.
  f->family_code = -1;
  request->family = -1;
  char list[256] = {};
  // The list is cut at 255 characters, which leaves a terminator in the buffer and also guarantees
  // that any item fits into face with its own.
  const int32_t n = given.size() < sizeof list - 1 ? static_cast<int32_t>(given.size())
                                                   : static_cast<int32_t>(sizeof list - 1);
  std::memcpy(list, given.data(), static_cast<size_t>(n));
  // Quotes become blanks in place, so the length n still holds and font_family_item trims them off
  // like other blanks around a name.
  translate_chars(list, n, "  ", "'\"", 2);
  char face[256] = {};
  // Remembers the family of the latest item that had a prefix match, as a positive code. It is
  // used only if the last item has no prefix match of its own.
  int32_t fallback = 0;
  int32_t at = 0;
  std::string_view item;
  bool matched = false;
  Status s;
  while (true) {
    int32_t start = 0;
    const int32_t item_length = font_family_item(list, n, &at, &start);
    item = std::string_view(list + start, static_cast<size_t>(item_length));
    // font_family_item leaves at just past the comma it stopped on, so a comma right before at
    // means another item follows. For "Arial, Foo" at is 6 after the first item and 10, the end,
    // after the second.
    const bool more = at <= n && at > 0 && list[at - 1] == ',';
    request->flags &= ~kFontRequestClearedBits;
    const int32_t length = static_cast<int32_t>(item.size());
    const int32_t exact = font_family_alias(item.data(), length, 0);
    const int32_t prefix = font_family_alias(item.data(), length, 1);
    if (prefix != -1) fallback = prefix < 0 ? -prefix : prefix;
    // An exact code of -1 changes nothing here, so request->family keeps what an earlier item of
    // the list set.
    if (exact >= 0) {
      request->family = exact;
    } else if (exact == -2) {
      request->family = 2;
      // Set only for names whose exact code is -2, such as "arial". The prefix pass below also
      // maps -2 to family 2 but leaves this field alone.
      f->family_variant = 1;
    }
    // The builder follows the item being tried, so after a match it holds the name that matched.
    // script_font_create later compares it with the device's own face name.
    if ((s = builder_set(f->face_name, item)) < 0) return s;
    std::memcpy(face, item.data(), item.size());
    face[item.size()] = '\0';
    // The request now points into this function's stack buffer. The caller must not match with it
    // again after the return unless it sets face anew.
    request->face = face;
    if (item.empty()) {
      matched = true;
      break;
    }
    if (try_request(device, *request, &out->handle, &out->block)) {
      matched = true;
      break;
    }
    if (!more) break;
    // Takes the failed name out before the next item. After the last item this is not reached, so
    // the prefix pass runs with that item's name still in the builder.
    if ((s = invoke_method(f->face_name, nullptr, MID_TEXT_CLEAR, 0, nullptr)) < 0) return s;
    std::memset(face, 0, sizeof face);
  }
  if (!matched) {
    // The last item again, by its prefix, with no face name.
    const int32_t prefix = font_family_alias(item.data(), static_cast<int32_t>(item.size()), 1);
    if (prefix >= 0) {
      request->family = prefix;
    } else if (prefix == -2) {
      request->family = 2;
    } else if (fallback != 0) {
      // For "Times New, Foo" the last item has no alias, but the first left 1 in fallback, so
      // family 1 is asked for.
      request->family = fallback;
    }
    // Without a face name the match rests on the family code and the other attributes of the
    // request.
    request->face = nullptr;
    request->flags &= ~kFontRequestClearedBits;
    // If no item gave a code, request->family is still -1, and a match is accepted only when the
    // found font's own family is negative. A font of a known family would then be unrelated to
    // what the style asked for.
    matched = try_request(device, *request, &out->handle, &out->block) &&
              (out->block.family < 0 || request->family != -1);
  }
  if (!matched) {
    // Tests the text as given, before quotes were blanked. A bare NONE in any letter case goes to
    // the default without being recorded as missing.
    const bool none = given.size() == 4 && host_text_equal_nocase(given.data(), 4, "NONE", 4) != 0;
    if (!none) {
      // Records the whole list as the style gave it, not the last item tried.
      if ((s = builder_set(f->missing_families, given)) < 0) return s;
      f->family_missing = 1;
    }
    // Only the family is replaced by the default's. Size, weight, style and width stay as
    // requested, and just when that fails too is the default font itself taken, with its own
    // block.
    request->family = default_block.family;
    request->face = nullptr;
    // An emptied name makes script_font_create take the device's face name for the font that is
    // finally chosen.
    if ((s = invoke_method(f->face_name, nullptr, MID_TEXT_CLEAR, 0, nullptr)) < 0) return s;
    request->flags &= ~kFontRequestClearedBits;
    if (!try_request(device, *request, &out->handle, &out->block)) {
      out->handle = default_block.handle;
      out->block = default_block;
    }
  }
  f->family_code = request->family;
  return ST_OK;
}

// 3 {0: out}, 542 (the font attributes, optional), 5213 (the easel).
Status script_font_create(void* first, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  const FontAttributes* attributes = nullptr;
  void* easel = nullptr;
  {
    ArgScan scan(count, args);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      if (r->key == ARG_FONT_ATTRIBUTES)
        attributes = static_cast<const FontAttributes*>(r->as_ptr());
      if (r->key == ARG_EASEL && r->type == AT_OBJECT) easel = r->as_ptr();
    }
  }
  // Checked before the object is created, because the device, scales and default font all come
  // from the easel.
  if (easel == nullptr) return ST_ARG_REJECTED;
  ArgRecord owner = arg_object(ARG_EASEL_OWNER, nullptr);
  Status s = object_get_attributes(easel, 1, &owner);
  if (s < 0) return s;
  // Stays 0 when the easel has no owner, which below means that no minimum line height is worked
  // out from a percentage.
  int32_t percent = 0;
  if (owner.as_ptr() != nullptr) {
    ArgRecord spacing = arg_int(ARG_LINE_SPACING_PERCENT, 0);
    if ((s = object_get_attributes(owner.as_ptr(), 1, &spacing)) < 0) return s;
    percent = spacing.as_int();
  }
  void* self = nullptr;
  if ((s = create_through_parent(first, data, count, args, &self)) < 0) return s;
  ScriptFontPart* p = font_part(self, data);
  ScriptFontRecord* f = &p->record;
  // The results are read back by position, so the order of these records and the indexes below
  // must change together.
  ArgRecord nine[9] = {arg_pointer(ARG_EASEL_DEVICE, nullptr),
                       arg_double(ARG_EASEL_RESOLUTION, 0),
                       arg_double(ARG_EASEL_SCALE_X, 1),
                       arg_double(ARG_EASEL_SCALE_Y, 1),
                       arg_int(ARG_EASEL_ENCODING, 0),
                       arg_int(ARG_EASEL_PERCENT, 0),
                       arg_int(ARG_EASEL_FONT_KNOWN, 0),
                       arg_flag(ARG_EASEL_FONT_HANDLE, 0),
                       arg_pointer(ARG_EASEL_FONT_BLOCK, nullptr)};
  if ((s = object_get_attributes(easel, 9, nine)) < 0) return s;
  p->device = nine[0].as_ptr();
  const double resolution = nine[1].as_double();
  const double scale_x = nine[2].as_double(), scale_y = nine[3].as_double();
  const int32_t encoding = nine[4].as_int();
  // Despite the key's name, this value serves as a font size in tenths of a point: it goes
  // straight into deci_points.
  const int32_t default_size = nine[5].as_int();
  const bool font_known = nine[6].as_int() != 0;
  auto* easel_block = static_cast<GfxFontBlock*>(nine[8].as_ptr());
  // A working copy. The easel's own block is written only further down, once the new default has
  // been measured.
  GfxFontBlock default_block = easel_block != nullptr ? *easel_block : GfxFontBlock{};
  if (f->face_name == nullptr && (s = new_builder(&f->face_name)) < 0) return s;
  if (f->missing_families == nullptr && (s = new_builder(&f->missing_families)) < 0) return s;

  Resolution chosen;
  std::string_view family;
  // The flag, the pointer and the length must all be good. Without a family the default font is
  // taken as it is, and any size, weight, style or width in the attributes is ignored.
  if (attributes != nullptr && attributes->family_set != 0 && attributes->family != nullptr &&
      attributes->family_length > 0) {
    family = std::string_view(attributes->family, static_cast<size_t>(attributes->family_length));
  }
  if (!font_known) {
    // The device's current font becomes the easel's default, once.
    void* current = nullptr;
    if ((s = host_gfx_font_current(p->device, &current)) != 0) return s;
    if ((s = host_gfx_device_font_metrics(p->device, current, &default_block)) != 0) return s;
  }
  if (attributes != nullptr && !family.empty()) {
    GfxFontRequest request{};
    request.family = default_block.family;
    // -42 is the one negative encoding passed on; with any other the field keeps its zero from the
    // initialisation.
    if (encoding >= 0 || encoding == -42) request.encoding = encoding;
    request.deci_points = default_size;
    if (attributes->size_set != 0 && attributes->size != nullptr) {
      const LengthValue& size = *attributes->size;
      if (size.unit != 0) {
        double n = 0;
        // The length is converted to device units, then to tenths of a point, 720 to the inch, and
        // rounded. With n 50 at resolution 300, 720 * 50 / 300 gives 120, or 12 points. A
        // resolution of 0 or below gives 0 and so ends at the default size.
        if ((s = host_length_to_number(&size, resolution, kLengthOwnUnit, f, 0, &n)) < 0) return s;
        request.deci_points =
            resolution > 0 ? static_cast<int32_t>(std::floor(720 * n / resolution + 0.5)) : 0;
      } else if (size.value != 0) {
        // A size without a unit is a step relative to the default size. Step 3 with a default of
        // 100 gives (4.5 + 6.5) * 100 / 10 = 110, and step 1 gives 80. Step 0 changes nothing.
        request.deci_points = static_cast<int32_t>((1.5 * size.value + 6.5) * default_size / 10);
      }
    }
    // A size of 0 or below takes the default size.
    if (request.deci_points <= 0) request.deci_points = default_size;
    request.weight = code_of(kWeightCodes, attributes->weight_set, attributes->weight);
    request.style = code_of(kStyleCodes, attributes->style_set, attributes->style);
    request.width = code_of(kWidthCodes, attributes->width_set, attributes->width);
    if ((s = resolve_family_list(f, p->device, &request, family, default_block, &chosen)) < 0) {
      return s;
    }
  } else {
    f->default_taken = 1;
    chosen.handle = default_block.handle;
    chosen.block = default_block;
  }
  if (!font_known) {
    // The block is filled before the easel is told that its font is known, so later fonts that
    // skip the measuring find the values in place.
    if (easel_block != nullptr) *easel_block = default_block;
    ArgRecord back[3] = {
        arg_int(ARG_EASEL_FONT_KNOWN, 1),
        arg_flag(ARG_EASEL_FONT_HANDLE,
                 static_cast<uint8_t>(reinterpret_cast<uintptr_t>(default_block.handle))),
        arg_pointer(ARG_EASEL_FONT_BLOCK, easel_block)};
    if ((s = object_set_attributes(easel, 3, back)) < 0) return s;
  }

  // The font's metrics, measured once.
  f->handle = chosen.handle;
  GfxExtent sample{};
  // The ascent and descent of this one sample, which has both tall and descending characters,
  // stand for the whole font.
  s = host_gfx_device_extent(p->device, f->handle, "(/hAg", 5, &sample);
  if (s < 0) {
    host_status_report(nullptr, s);
    return ST_SCRIPT_FAILED;
  }
  // The casts here and below drop the fraction, so scaled measures are cut and not rounded.
  f->ascent = static_cast<int32_t>(sample.ascent * scale_y);
  f->descent = static_cast<int32_t>(sample.descent * scale_y);
  GfxFontBlock metrics{};
  if ((s = host_gfx_device_font_metrics(p->device, f->handle, &metrics)) < 0) return s;
  f->device_size = metrics.points;
  const char* device_face = nullptr;
  int32_t device_face_length = 0;
  host_gfx_font_face_name(p->device, f->handle, &device_face, &device_face_length);
  const std::string_view face(device_face != nullptr ? device_face : "",
                              static_cast<size_t>(device_face_length));
  ArgRecord length = arg_int(ARG_BUILDER_LENGTH, 0);
  if ((s = object_get_attributes(f->face_name, 1, &length)) < 0) return s;
  // An empty builder takes the device's face name. Otherwise the names are compared without regard
  // to case: a result of 0 keeps the name already held, and any other replaces it with the
  // device's.
  if (!face.empty() && length.as_int() == 0) {
    if ((s = builder_set(f->face_name, face)) < 0) return s;
  } else {
    ArgRecord compare[2] = {arg_text(0, face.data(), static_cast<uint32_t>(face.size())),
                            arg_int(ARG_BUILDER_NOCASE, 1)};
    if (invoke_method(f->face_name, nullptr, MID_BUILDER_COMPARE, 2, compare) != 0 &&
        (s = builder_set(f->face_name, face)) < 0) {
      return s;
    }
  }
  {
    const std::string_view name = builder_text(f->face_name);
    char resolved[kFontAliasCapacity + 1] = {};
    int16_t resolved_length = kFontAliasCapacity;
    // Only a name in angle brackets is looked up. A failed lookup is not an error for the font,
    // which then keeps its name.
    if (resolve_font_alias(nullptr, name.data(), static_cast<int32_t>(name.size()), resolved,
                           &resolved_length) == 0 &&
        std::string_view(resolved, static_cast<size_t>(resolved_length)) != name) {
      if ((s = builder_set(f->face_name,
                           std::string_view(resolved, static_cast<size_t>(resolved_length)))) < 0) {
        return s;
      }
    }
  }
  // Starts at -1 so that a spacing the device doesn't supply stays negative and leads to the 1.2
  // rule below.
  GfxFontAttribute spacing{GFX_FONT_LINE_SPACING, -1};
  host_gfx_font_select(p->device, f->handle, &spacing);
  const int32_t both = f->ascent + f->descent;
  if (percent != 0) {
    const int32_t h = static_cast<int32_t>(spacing.value * scale_y);
    // The percentage sets a lower limit and the font's own spacing wins if it is larger. Ascent 12
    // and descent 4 at 120 percent want 16 * 120 / 100 = 19 in whole numbers.
    const int32_t wanted = percent * both / 100;
    f->line_height = h >= wanted ? h : wanted;
  } else if (spacing.value >= 0) {
    f->line_height = static_cast<int32_t>(spacing.value * scale_y);
  } else {
    f->line_height = static_cast<int32_t>(both * 1.2);
  }
  // The widths below are read by index, so the order of these samples is fixed: digit, em, space,
  // x.
  static constexpr const char* kSamples[4] = {"0", "M", " ", "x"};
  GfxCharMeasure w[4] = {};
  for (int32_t i = 0; i < 4; ++i) {
    s = host_gfx_font_scale(p->device, f->handle, kSamples[i], 1, &w[i]);
    if (i < 3) {
      // Measures how far a character reaches past its advance, not its width. An extent of 11 with
      // an advance of 9 at scale 1 gives 2, and widest keeps the largest such value of the four
      // samples.
      const int32_t over = static_cast<int32_t>((w[i].extent - w[i].advance) * scale_x);
      if (over > f->widest) f->widest = over;
    }
  }
  f->digit_width = static_cast<int32_t>(w[0].advance * scale_x);
  f->em_width = static_cast<int32_t>(w[1].advance * scale_x);
  f->space_width = static_cast<int32_t>(w[2].advance * scale_x);
  const int32_t x_over = static_cast<int32_t>((w[3].extent - w[3].advance) * scale_x);
  if (x_over > f->widest) f->widest = x_over;
  f->x_height = static_cast<int32_t>(w[3].height * scale_y);
  f->device_family = metrics.family;
  // Fills the gap left when a face name matched without any alias code.
  if (f->family_code == -1) f->family_code = metrics.family;
  return s;
}

// Both builders go before the parent's destroy, since the record that holds them is part of the
// instance. The font handle and the device are not released here.
Status script_font_destroy(void* self, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  ScriptFontRecord* f = &font_part(self, data)->record;
  if (f->face_name != nullptr) destroy_object(f->face_name);
  if (f->missing_families != nullptr) destroy_object(f->missing_families);
  f->face_name = f->missing_families = nullptr;
  return destroy_through_parent(self, data, count, args);
}

// 5220 {0 out}: the font record's address.
Status script_font_record(void* self, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  args[0].value.bits = arg_bits(&font_part(self, data)->record);
  // The record is retyped as a pointer, so a caller may pass it in with another type.
  if (args[0].type != AT_POINTER) args[0].type = AT_POINTER;
  return ST_OK;
}

constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &script_font_create},
    {MID_DESTROY, &script_font_destroy},
    {MID_FONT_RECORD_GET, &script_font_record},
};

}  // namespace

// Returns the trimmed length, puts the item's first character in *start and moves *at past the
// comma. "Arial , Foo" gives start 0, length 5 and *at 7, then start 8, length 3 and *at 11.
int32_t font_family_item(const char* list, int32_t n, int32_t* at, int32_t* start) {
  int32_t i = *at;
  while (i < n && is_blank(list[i])) ++i;
  const int32_t comma = i < n ? find_char(list + i, n - i, ',') : -1;
  const int32_t cut = comma >= 0 ? comma : n - i;
  *start = i;
  *at = i + cut + (comma >= 0 ? 1 : 0);
  // An item of nothing but blanks, or nothing between two commas, has length 0.
  return cut > 0 ? trimmed_length(list + i, cut) : 0;
}

// Mode 0 compares the whole name and any other mode only the start of the text, both without
// regard to case. "Helvetica Narrow" gives -1 in mode 0 and 2 in mode 1. A result of -1 means no
// usable code.
int32_t font_family_alias(const char* text, int32_t length, int32_t mode) {
  if (text == nullptr || length <= 0) return -1;
  for (const AliasRow& row : kAliases) {
    const int32_t name_length = static_cast<int32_t>(std::strlen(row.name));
    if (row.only_four && length != 4) continue;
    if (mode == 0) {
      if (length == name_length &&
          host_text_equal_nocase(text, length, row.name, name_length) != 0) {
        return row.exact_code;
      }
      continue;
    }
    const int32_t n = static_cast<int32_t>(std::strlen(row.prefix));
    if (length >= n && host_text_equal_nocase(text, n, row.prefix, n) != 0) return row.prefix_code;
  }
  return -1;
}

// Writes the base key, or the base with a subkey if a suitable one exists, and returns its length.
// The text is not terminated, so callers must use the length. 0 means that there is no output or
// the base doesn't fit.
int32_t font_settings_key(const char* base, char* output, int32_t capacity) {
  const int32_t L = base != nullptr ? static_cast<int32_t>(std::strlen(base)) : 0;
  if (capacity < L || output == nullptr) return 0;
  // The base is stored first, so each later exit that returns L already has its result in place.
  if (L > 0) std::memcpy(output, base, static_cast<size_t>(L));
  const auto candidate_opens = [&](std::string_view name, char* out, int32_t* out_length) {
    // With the 9 characters of "RPX\FONTS" and a capacity of 24, a name of up to 13 characters
    // fits. The limit is the caller's capacity, so that must not exceed the 512 bytes of
    // candidate.
    if (L + 1 + static_cast<int32_t>(name.size()) >= capacity) return false;
    std::memcpy(out, base, static_cast<size_t>(L));
    out[L] = '\\';
    std::memcpy(out + L + 1, name.data(), name.size());
    *out_length = L + 1 + static_cast<int32_t>(name.size());
    host_text_upper(out + L + 1, static_cast<int32_t>(name.size()));
    void* key = nullptr;
    if (host_registry_open(nullptr, out, *out_length, &key) != 0) return false;
    int32_t counts[3] = {};
    const Status info = host_registry_key_info(key, counts);
    host_registry_close(key);
    // A key that opens but whose third count is 0 is passed over, so the next choice is tried.
    return info == 0 && counts[2] != 0;
  };
  const EncodingRecord* encoding = nullptr;
  // An encoding name shorter than 5 characters ends the search at the base key, without trying the
  // context text either.
  if (host_context_encoding_get(nullptr, &encoding) != 0 || encoding == nullptr ||
      encoding->short_name == nullptr || std::strlen(encoding->short_name) < 5) {
    return L;
  }
  char candidate[512];
  int32_t n = 0;
  // The encoding's subkey comes first and the context text's second. Each is built in candidate,
  // so a failed try leaves the base in output intact.
  if (candidate_opens(encoding->short_name, candidate, &n)) {
    std::memcpy(output, candidate, static_cast<size_t>(n));
    return n;
  }
  const char* context = nullptr;
  int32_t context_length = 0;
  if (host_context_text_get(nullptr, 2, &context, &context_length) != 0 || context == nullptr ||
      context_length <= 0) {
    return L;
  }
  if (candidate_opens(std::string_view(context, static_cast<size_t>(context_length)), candidate,
                      &n)) {
    std::memcpy(output, candidate, static_cast<size_t>(n));
    return n;
  }
  return L;
}

// The output has room for capacity + 1 bytes (a value that fits is
// terminated); no copy passes the capacity.
Status resolve_font_alias(void*, const char* name, int32_t length, char* output,
                          int16_t* output_length) {
  if (output == nullptr || output_length == nullptr || *output_length < 0 || length < 0 ||
      (name == nullptr && length > 0)) {
    return ST_ARG_REJECTED;
  }
  // *output_length carries the capacity in and the length out, so the capacity is kept before
  // anything overwrites it.
  const int32_t capacity = *output_length;
  // Hands back the name itself, cut to the capacity and without a terminator.
  const auto copy_name = [&]() {
    const int32_t n = length < capacity ? length : capacity;
    if (n > 0) std::memcpy(output, name, static_cast<size_t>(n));
    *output_length = static_cast<int16_t>(n);
  };
  // Anything not wrapped in angle brackets is returned unchanged with ST_OK. The length test comes
  // first, so that both brackets are separate characters and an empty name is never indexed.
  if (length < 2 || name[0] != '<' || name[length - 1] != '>') {
    copy_name();
    return ST_OK;
  }
  char key_text[24];
  const int32_t key_length = font_settings_key("RPX\\FONTS", key_text, 24);
  void* key = nullptr;
  Status s = host_registry_open(nullptr, key_text, key_length, &key);
  // On this exit output and *output_length are left as they came in, so the caller must check the
  // status before using them.
  if (s != 0) return s;
  char value[256];
  int32_t value_length = sizeof value;
  int32_t type = 0;
  // The value is looked up without its brackets: "<Body>" asks for "Body", 4 characters from name
  // + 1.
  s = host_registry_get_value(key, name + 1, length - 2, value, &value_length, &type);
  // A value over the capacity is refused and not cut. The caller gets this status, with the
  // bracketed name in output.
  if (value_length > capacity) s = ST_FONT_ALIAS_TOO_LONG;
  if (s == 0 && value_length <= capacity && value_length <= static_cast<int32_t>(sizeof value)) {
    std::memcpy(output, value, static_cast<size_t>(value_length));
    // When the value fills the capacity exactly, this lands on the extra byte the output must
    // have.
    output[value_length] = '\0';
    *output_length = static_cast<int16_t>(value_length);
  } else {
    copy_name();
  }
  host_registry_close(key);
  return s;
}

// Registers DC.FONT under RPX.RPX. The instance size must stay that of ScriptFontPart, the
// structure font_part lays over the object's data.
Status script_font_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "DC",
                                      .class_name = "FONT",
                                      .parent = "RPX.RPX",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .instance_size = sizeof(ScriptFontPart)};
  return class_define(request, kSpec);
}

}  // namespace qor::script
