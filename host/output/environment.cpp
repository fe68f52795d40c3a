// The generic environment manager (ZODIR.ENV_MGR) with its font and colour
// objects (ZODIR.FONT, ZODIR.COLOR): fonts and colours of a style record
// resolved into objects whose records destinations read.
#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/easel.h"
#include "common/abi/style_template.h"
#include "common/abi/vocabulary.h"
#include "common/colour.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/fonts/fonts.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/output.h"

namespace qor::host {
namespace {

struct MadeObjects {
  std::vector<void*> objects;
  std::deque<std::string> texts;
  OwnedText family{};  // 2752: the family whose font and colour classes it makes
  // 5642: the style element whose attributes are being resolved (a string
  // value the caller's pool holds).
  void* element_name = nullptr;
  // Font attributes handed to the fonts of a family of its own (542).
  std::deque<FontAttributes> attributes;
  std::deque<LengthValue> sizes;
};

// A style record's slot: from {2479: the record}, or from a first record
// that refers to the 154 records (the measured classes' form).
const ArgRecord* style_slot(int32_t count, ArgRecord* args, int32_t slot) {
  const ArgRecord* r = arg_find(count, args, ARG_STYLE_RECORD);
  if (r != nullptr && r->type == AT_POINTER && r->as_ptr() != nullptr) {
    return static_cast<const ArgRecord*>(r->as_ptr()) + slot;
  }
  if (args != nullptr && count > 0 && args[0].key == ARG_MAIN && args[0].type == AT_REF &&
      args[0].address != nullptr && args[0].length == kStyleRecordSlots) {
    return static_cast<const ArgRecord*>(args[0].address) + slot;
  }
  return nullptr;
}

// The out-object record of a request: 144, else the first key-0 object
// record after the first record.
ArgRecord* out_record(int32_t count, ArgRecord* args) {
  if (ArgRecord* r = arg_find(count, args, ARG_OUT_OBJECT); r != nullptr) return r;
  for (int32_t i = 1; args != nullptr && i < count; ++i) {
    if (args[i].key == ARG_MAIN && args[i].type == AT_OBJECT) return &args[i];
  }
  return nullptr;
}

MadeObjects* made_by(void* manager) {
  auto* p = part_of<EnvManagerPart>(manager);
  if (p->fonts == nullptr) p->fonts = new MadeObjects;
  return static_cast<MadeObjects*>(p->fonts);
}

// Makes a font or colour object that the manager keeps until it is
// destroyed, answered in the caller's out-object record: of the manager's
// family (2752) when that family has the class (with `own_extra`), else
// the generic one. `*own_family` tells which.
Status make_kept(void* manager, const char* part, int32_t count, ArgRecord* args, void** out,
                 int32_t extra_count = 0, ArgRecord* extra = nullptr, int32_t own_extra_count = 0,
                 ArgRecord* own_extra = nullptr, bool* own_family = nullptr) {
  const OwnedText& family = made_by(manager)->family;
  Status s = ST_NOT_FOUND;
  if (own_family != nullptr) *own_family = false;
  if (family.length > 0) {
    const std::string name(static_cast<const char*>(family.address), family.length);
    const ClassNode* node = nullptr;
    if (!status_failed(class_find(name, part, &node, true))) {
      // A class of the family's own that does not build on the generic
      // class of that part is made with the records meant for it.
      const ClassNode* generic = nullptr;
      class_find("ZODIR", part, &generic, false);
      bool derived = false;
      for (const ClassNode* n = node; n != nullptr && !derived; n = n->parent)
        derived = n == generic;
      const bool own = own_extra != nullptr && !derived;
      s = own ? object_new(name, part, out, own_extra_count, own_extra)
              : object_new(name, part, out, extra_count, extra);
      if (!status_failed(s) && own_family != nullptr) *own_family = own;
    }
  }
  if (status_failed(s)) s = object_new("ZODIR", part, out, extra_count, extra);
  if (status_failed(s)) return s;
  made_by(manager)->objects.push_back(*out);
  if (ArgRecord* r = out_record(count, args); r != nullptr) *r = arg_object(r->key, *out);
  return s;
}

// Creation: the context (443) and the document (765, else the context's
// 2397 or 1139, the first that is set); the manager converts its own
// lengths.
Status env_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* manager = nullptr;
  const Status s = create_through_parent(first, data, count, args, &manager);
  if (status_failed(s)) return s;
  auto* p = part_of<EnvManagerPart>(manager);
  p->length_converter = manager;
  if (const ArgRecord* r = arg_find(count, args, ARG_OWNER); r != nullptr && r->type == AT_OBJECT) {
    p->context = r->as_ptr();
  }
  if (const ArgRecord* r = arg_find(count, args, ARG_DOCUMENT);
      r != nullptr && r->type == AT_OBJECT) {
    p->document = r->as_ptr();
  }
  for (int16_t key : {ARG_STYLESHEET_DOCUMENT, ARG_CLIENT_OBJECT}) {
    if (p->document != nullptr || p->context == nullptr) break;
    if (attribute_row_find(p->context, key) == nullptr) continue;
    ArgRecord r = arg_object(key, nullptr);
    if (!status_failed(object_get_attributes(p->context, 1, &r))) p->document = r.as_ptr();
  }
  return s;
}

// 2752 as an attribute: the destination's name; setting it marks it set.
Status env_destination_attribute(void* manager, const BindingData*, int32_t op, int32_t,
                                 ArgRecord* record) {
  auto* p = part_of<EnvManagerPart>(manager);
  if (op == OP_GET_ATTRIBUTES) {
    *record =
        arg_text(record->key, p->destination.text, static_cast<uint32_t>(p->destination.length));
    return ST_OK;
  }
  std::string_view text;
  if (!record_text(record, &text)) return ST_ARG_REJECTED;
  const std::string& kept = made_by(manager)->texts.emplace_back(text);
  p->destination = CountedText{kept.size(), kept.data()};
  p->destination_set = 1;
  // The destination names the family whose font and colour classes it makes.
  return owned_text_set(&made_by(manager)->family, text);
}
constexpr MethodClosure kDestinationAccessor{&env_destination_attribute, 0, 0};

// 5644: the style's attributes as the destination takes them: records 0
// and 1 are the source and the result (continuations of 154 records, or
// pointers to them); the result gets the source's records; record 2, an
// integer, answers 0.
ArgRecord* style_array(const ArgRecord& r) {
  if (r.type == AT_REF) return static_cast<ArgRecord*>(r.address);
  if (r.type == AT_POINTER) return static_cast<ArgRecord*>(r.as_ptr());
  return nullptr;
}
Status env_attributes(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  const ArgRecord* source = style_array(args[0]);
  ArgRecord* result = style_array(args[1]);
  if (source == nullptr || result == nullptr) return ST_ARG_REJECTED;
  if (source != result) std::copy(source, source + kStyleRecordSlots, result);
  if (count > 2 && args[2].type == AT_INT) args[2] = arg_int(args[2].key, 0);
  return ST_OK;
}

}  // namespace

// 5662: a length (its double first) in the destination's units: the
// generic destination's unit is the length's own, so the value passes
// unchanged into the last record.
Status length_convert_method(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 4 || args[0].as_ptr() == nullptr) return ST_ARG_REJECTED;
  args[3] = arg_double(args[3].key, *static_cast<const double*>(args[0].as_ptr()));
  return ST_OK;
}

namespace {

Status env_destroy(void* manager, const BindingData* data, int32_t, int32_t count,
                   ArgRecord* args) {
  auto* p = part_of<EnvManagerPart>(manager);
  if (auto* made = static_cast<MadeObjects*>(p->fonts); made != nullptr) {
    for (void* o : made->objects) destroy_object(o);
    owned_text_free(&made->family);
    delete made;
    p->fonts = nullptr;
  }
  return destroy_through_parent(manager, data, count, args);
}

// 878: the target font gets the source's identification words and size.
// Whole style records (852 and 864 refer to 154 records) are resolved as
// they are: the target takes the source's records.
Status env_resolve(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  const ArgRecord* target = arg_find(count, args, ARG_TARGET_FONT);
  const ArgRecord* source = arg_find(count, args, ARG_SOURCE_FONT);
  if (target == nullptr || source == nullptr) return ST_ARG_REJECTED;
  if (target->type == AT_REF || source->type == AT_REF) {
    ArgRecord* to = target->type == AT_REF && target->length == kStyleRecordSlots
                        ? static_cast<ArgRecord*>(target->address)
                        : nullptr;
    const ArgRecord* from = source->type == AT_REF && source->length == kStyleRecordSlots
                                ? static_cast<const ArgRecord*>(source->address)
                                : nullptr;
    if (to != nullptr && from != nullptr && to != from) {
      std::copy(from, from + kStyleRecordSlots, to);
    }
    return ST_OK;
  }
  if (target->as_ptr() == nullptr || source->as_ptr() == nullptr) return ST_ARG_REJECTED;
  auto* t = static_cast<FontRecord*>(target->as_ptr());
  const auto* s = static_cast<const FontRecord*>(source->as_ptr());
  for (int i = 0; i < 4; ++i) t->id[i] = s->id[i];
  t->size_kind = s->size_kind;
  t->size = s->size;
  t->unit = s->unit;
  return ST_OK;
}

// The FONT record of a font named in the style: the measuring font's
// handle and facts at its size (10 points when none is given).
void font_metrics_fill(FontMetrics* m, std::string_view name) {
  if (m->deci_points <= 0) m->deci_points = 100;
  fonts::Face* face = fonts::face_find(name.empty() ? "Helvetica" : name, false, false, nullptr);
  fonts::MeasuringFont* font = fonts::font_at(face, m->deci_points);
  if (font == nullptr) return;
  const fonts::FontFacts f = fonts::font_facts(font);
  m->handle = font;
  m->baseline_skip = f.line_height;
  m->widths = f.em_width;
  m->height = f.ascent;
  m->depth = f.descent;
  m->xheight = f.x_height;
  // The nearest built-in family: 1 serif, 2 sans, 3 mono.
  const std::string fam = f.family;
  m->best_family = fam.find("Mono") != std::string::npos    ? 3
                   : fam.find("Serif") != std::string::npos ? 1
                                                            : 2;
}

// The easel a document measures on (its attribute 5213), or none.
void* document_easel(void* document) {
  if (document == nullptr || attribute_row_find(document, ARG_EASEL) == nullptr) return nullptr;
  ArgRecord r = arg_object(ARG_EASEL, nullptr);
  return status_failed(object_get_attributes(document, 1, &r)) ? nullptr : r.as_ptr();
}

// The font attributes of a style record: the family list (41), the size
// (74: points, a length record or a dimension), the weight, style and width
// indexes (42 to 44).
template <class Slot>
void font_attributes_from(Slot slot, MadeObjects* made, FontAttributes* out) {
  *out = FontAttributes{};
  std::string_view family;
  if (const ArgRecord* r = slot(kStyleSlotFontFamily);
      r != nullptr && record_text(r, &family) && !family.empty()) {
    const std::string& kept = made->texts.emplace_back(family);
    out->family_set = 1;
    out->family = kept.data();
    out->family_length = static_cast<int32_t>(kept.size());
  }
  if (const ArgRecord* r = slot(kStyleSlotFontSize); r != nullptr) {
    LengthValue size{0, SU_PT, 0, 0};
    bool given = true;
    if (r->type == AT_DOUBLE) {
      size.value = r->as_double();
    } else if (r->type == AT_DIMENSION) {
      size.value = r->as_double();
      size.unit = r->length == 0 ? SU_PT : static_cast<int64_t>(r->length);
    } else if (r->type == AT_POINTER && r->as_ptr() != nullptr) {
      size = *static_cast<const LengthValue*>(r->as_ptr());
    } else if (r->type == AT_INT) {
      size.value = r->as_int();
    } else {
      given = false;
    }
    if (given && std::isfinite(size.value)) {
      out->size_set = 1;
      out->size = &made->sizes.emplace_back(size);
    }
  }
  const auto index = [&](int32_t n, int32_t* set, int32_t* value) {
    const ArgRecord* r = slot(n);
    if (r != nullptr && r->type == AT_INT) {
      *set = 1;
      *value = r->as_int();
    }
  };
  index(kStyleSlotFontWeight, &out->weight_set, &out->weight);
  index(kStyleSlotFontStyle, &out->style_set, &out->style);
  index(kStyleSlotFontWidth, &out->width_set, &out->width);
}

// 884: a font object from the style record's family and size: the style
// record under 2479, or positional (record 0 its 154 records, record 1 the
// out object). 883: a colour object from a colour text ({287}) or none.
Status env_font(void* manager, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  void* font = nullptr;
  const ArgRecord* style = nullptr;
  if (arg_find(count, args, ARG_STYLE_RECORD) == nullptr && count >= 2) {
    style = style_array(args[0]);
  }
  auto slot = [&](int32_t n) { return style != nullptr ? style + n : style_slot(count, args, n); };
  // A font class of the manager's own family is made from the font
  // attributes of the style and measures on the document's easel.
  MadeObjects* made = made_by(manager);
  FontAttributes& attributes = made->attributes.emplace_back();
  font_attributes_from(slot, made, &attributes);
  ArgRecord own_extra[2] = {
      arg_pointer(ARG_FONT_ATTRIBUTES, &attributes),
      arg_object(ARG_EASEL, document_easel(part_of<EnvManagerPart>(manager)->document))};
  bool own_family = false;
  Status s = make_kept(manager, "FONT", count, args, &font, 0, nullptr, 2, own_extra, &own_family);
  if (status_failed(s)) return s;
  if (arg_find(count, args, ARG_OUT_OBJECT) == nullptr && style != nullptr) {
    args[1] = arg_object(args[1].key, font);
  }
  if (own_family) return ST_OK;
  auto* f = part_of<FontPart>(font);
  std::string_view given;
  if (const ArgRecord* r = slot(kStyleSlotFontFamily); r != nullptr) record_text(r, &given);
  const std::string& family = made_by(manager)->texts.emplace_back(given);
  f->metrics.name = CountedText{family.size(), family.data()};
  f->record.name = arg_text(ARG_NAME, family.data(), static_cast<uint32_t>(family.size()));
  if (const ArgRecord* r = slot(kStyleSlotFontSize);
      r != nullptr && (r->type == AT_DOUBLE || r->type == AT_DIMENSION) &&
      std::isfinite(r->as_double())) {
    f->record.size_kind = 1;
    f->record.size = r->as_double();
    f->metrics.deci_points = static_cast<int32_t>(std::lround(r->as_double() * 10));
  }
  font_metrics_fill(&f->metrics, given);
  return ST_OK;
}

Status env_colour(void* manager, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ColourBytes c{0, 0, 0, COLOUR_NONE};
  std::string_view text;
  const bool measured_form = args != nullptr && count >= 2 && args[0].key == ARG_MAIN &&
                             args[0].type == AT_REF && args[0].address != nullptr;
  if (measured_form && args[0].length == 1) {
    // {0: a record that refers to the colour's four bytes}
    const auto* held = static_cast<const ArgRecord*>(args[0].address);
    if (held->type != AT_POINTER || held->as_ptr() == nullptr) return ST_ARG_REJECTED;
    c = *static_cast<const ColourBytes*>(held->as_ptr());
  } else if (measured_form && args[0].length == kStyleRecordSlots) {
    // {0: the 154 records}, {0: the slot}: the slot's colour text; an unset
    // slot gives no colour object.
    const int32_t slot = args[1].type == AT_INT ? args[1].as_int() : 0;
    if (slot <= 0 || slot >= kStyleRecordSlots) return ST_ARG_REJECTED;
    record_text(static_cast<const ArgRecord*>(args[0].address) + slot, &text);
    if (text.empty()) return ST_OK;
  } else {
    record_text(arg_find(count, args, ARG_VALUE), &text);
  }
  if (!text.empty()) {
    ColourValue value{};
    value.model = CM_RGBA;
    const int32_t kind =
        colour_spec_parse(text.data(), static_cast<int32_t>(text.size()), &value, 0);
    if (kind != CK_UNKNOWN) {
      auto byte = [](double f) {
        return static_cast<uint8_t>(f <= 0 ? 0 : f >= 1 ? 255 : std::lround(f * 255));
      };
      c = ColourBytes{byte(value.c[0]), byte(value.c[1]), byte(value.c[2]),
                      static_cast<uint8_t>(kind)};
    }
  }
  // The colour object gets its bytes at creation (1816) and keeps them.
  ArgRecord given = arg_pointer(ARG_COLOUR_RECORD, &c);
  void* colour = nullptr;
  const Status s = make_kept(manager, "COLOR", count, args, &colour, 1, &given);
  if (!status_failed(s)) part_of<ColourPart>(colour)->colour = c;
  return s;
}

// 5642: the style element being resolved, a string value.
Status env_element_attribute(void* manager, const BindingData*, int32_t op, int32_t,
                             ArgRecord* record) {
  MadeObjects* made = made_by(manager);
  if (op == OP_GET_ATTRIBUTES) {
    *record = arg_string(record->key, made->element_name);
    return ST_OK;
  }
  if (record->type != AT_STRING) return ST_ARG_REJECTED;
  made->element_name = record->as_ptr();
  return ST_OK;
}
constexpr MethodClosure kElementAccessor{&env_element_attribute, 0, 0};

Status env_nothing(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

// Attributes 626 and 1816 answer the address of the record inside the
// object; they cannot be set.
Status font_record_get(void* font, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  *record = arg_pointer(record->key, &part_of<FontPart>(font)->metrics);
  return ST_OK;
}
Status colour_record_get(void* colour, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  *record = arg_pointer(record->key, &part_of<ColourPart>(colour)->colour);
  return ST_OK;
}
constexpr MethodClosure kFontRecordAccessor{&font_record_get, 0, 0};

constexpr MethodClosure kColourRecordAccessor{&colour_record_get, 0, 0};

}  // namespace

void environment_classes_bind(HostClass* cls) {
  if (cls->full == "ZODIR.ENV_MGR") {
    host_bind(cls, MID_CREATE, &env_create);
    host_bind(cls, MID_DESTROY, &env_destroy);
    host_bind(cls, MID_ENV_ATTRIBUTES, &env_attributes);
    host_bind(cls, MID_LENGTH_CONVERT, &length_convert_method);
    cls->attributes.push_back(host_attr_row(ARG_DEFAULT_TAGSET, -1, ATTR_PLAIN, AT_TEXT));
    cls->accessors[ARG_DEFAULT_TAGSET] = &kDestinationAccessor;
    host_bind(cls, MID_ENV_RESOLVE, &env_resolve);
    host_bind(cls, MID_ENV_COLOUR, &env_colour);
    host_bind(cls, MID_ENV_FONT, &env_font);
    host_bind(cls, MID_ENV_FINAL, &env_nothing);
    cls->attributes.push_back(host_attr_row(ARG_STYLE_ELEMENT_NAME, -1, ATTR_PLAIN, AT_STRING));
    cls->accessors[ARG_STYLE_ELEMENT_NAME] = &kElementAccessor;
  } else if (cls->full == "ZODIR.FONT") {
    cls->attributes.push_back(host_attr_row(ARG_FONT_RECORD, -1, ATTR_PLAIN, AT_POINTER));
    cls->accessors[ARG_FONT_RECORD] = &kFontRecordAccessor;
  } else if (cls->full == "ZODIR.COLOR") {
    cls->attributes.push_back(host_attr_row(ARG_COLOUR_RECORD, -1, ATTR_PLAIN, AT_POINTER));
    cls->accessors[ARG_COLOUR_RECORD] = &kColourRecordAccessor;
  }
}

}  // namespace qor::host
