// The script colour class (DC.COLOR), the script null view, and the
// environment manager of script documents (SCRIPT.ENV_MGR): on top of the
// tagset environment manager it converts a style's lengths with the
// document's rules and resolves the style's font to a DC.FONT, putting the
// font's record, size and face name into the destination's records.
#include "script/document/script_color_env.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>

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

// Resolves style records for script documents and registers three classes, of which the
// environment manager is the one with code here. A resolution enters at script_env_mgr_convert,
// which lets the parent resolve first and goes on alone for a generic document: lengths pass
// through the manager's length converter, and the font slot calls back into
// script_env_mgr_apply_font, which asks script_env_mgr_font for a font object. Both steps write
// sizes through destination_block, so a block shared with the source is not overwritten. The
// blocks made there live in the manager's deque from create to destroy, and the destination
// records point straight into it.
constexpr char kScriptFamily[] = "script";

// The manager's own part: the size blocks it hung into destination records.
struct ScriptEnvPart {
  // Has to be a container that keeps its elements in place while it grows at the end, as a deque
  // does. Destination records hold the addresses of these blocks, and a vector would leave them
  // dangling at its next growth.
  std::deque<LengthValue>* sizes;
};

// The chain's data: the generic manager's part, then this one.
struct ScriptEnvRecord {
  // The generic part must stay first: env_of finds it directly at the start of the instance data,
  // without the binding data that own_of needs.
  EnvManagerPart env;
  ScriptEnvPart own;
};
ScriptEnvPart* own_of(void* manager, const BindingData* data) {
  return &instance_part<ScriptEnvRecord>(manager, data)->own;
}

EnvManagerPart* env_of(void* manager) {
  return reinterpret_cast<EnvManagerPart*>(static_cast<uint8_t*>(manager) + kInstanceDataOffset);
}

// The 154 records a record refers to (a pointer or a reference).
ArgRecord* style_array(const ArgRecord* r) {
  // A pointer record keeps the array in its value, a reference keeps it in its address. A record
  // of another type gives null, which the callers take as an absent array.
  if (r == nullptr) return nullptr;
  if (r->type == AT_POINTER) return static_cast<ArgRecord*>(r->as_ptr());
  if (r->type == AT_REF) return static_cast<ArgRecord*>(r->address);
  return nullptr;
}

struct Arrays {
  ArgRecord* destination = nullptr;
  ArgRecord* source = nullptr;
  const ArgRecord* convert = nullptr;  // 1778
};
Arrays arrays_of(int32_t count, ArgRecord* args) {
  Arrays a;
  ArgScan scan(count, args);
  // The scan runs to the end, so of two records with the same key the later one counts.
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_TARGET_FONT) a.destination = style_array(r);
    if (r->key == ARG_SOURCE_FONT) a.source = style_array(r);
    if (r->key == ARG_CONVERT_1778) a.convert = r;
  }
  return a;
}

Status script_env_mgr_create(void* first, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  void* self = nullptr;
  const Status s = create_through_parent(first, data, count, args, &self);
  if (s < 0) return s;
  // When this allocation fails the pointer is null and the manager still works: destination_block
  // tests for it and then gives no block, so the length in question is left alone.
  own_of(self, data)->sizes = new (std::nothrow) std::deque<LengthValue>();
  // The default family is set only when the parent's creation recorded no destination. The 6 is
  // the length of "script" and must follow the text if that changes.
  if (env_of(self)->destination_set == 0) {
    ArgRecord family = arg_text(ARG_DEFAULT_TAGSET, kScriptFamily, 6);
    object_set_attributes(self, 1, &family);
  }
  return ST_OK;
}

Status script_env_mgr_destroy(void* self, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  // The deque goes before the parent's destroy, because the pointer to it lives in the instance
  // which that call takes down. Records still pointing at the blocks must not be read after this.
  ScriptEnvPart* p = own_of(self, data);
  delete p->sizes;
  p->sizes = nullptr;
  return destroy_through_parent(self, data, count, args);
}

// 884 [0] the source records, [1] the font out: none without a document.
Status script_env_mgr_font(void* self, const BindingData* data, int32_t number, int32_t count,
                           ArgRecord* args) {
  // A manager without a document answers success with a null object, so a caller has to test the
  // object as well as the status, as script_env_mgr_apply_font does.
  if (env_of(self)->document == nullptr) {
    if (args != nullptr && count > 1) args[1] = arg_object(0, nullptr);
    return ST_OK;
  }
  invoke_method(self, data->parent, number, count, args);
  return ST_OK;
}

// The destination's own length block for a position: the block its record
// points to, unless that is the source's (a resolution that copies records
// shares them), in which case a block of the manager's own, with the
// source's value, takes its place; null when there is none to write.
LengthValue* destination_block(void* self, const BindingData* data, ArgRecord& to,
                               const ArgRecord& from, int16_t key) {
  auto* block = to.type == AT_POINTER ? static_cast<LengthValue*>(to.as_ptr()) : nullptr;
  const void* shared = from.type == AT_POINTER ? from.as_ptr() : nullptr;
  if (block != nullptr && block != shared) return block;
  auto* sizes = own_of(self, data)->sizes;
  if (sizes == nullptr) return nullptr;
  LengthValue fresh{0, 0, 0, 0};
  // A block that is not null here is the one shared with the source, since an own block has
  // already been returned. With 12.0 shared, the new block starts at 12.0 too, and the caller's
  // write then changes the destination alone. Without a block the new one starts at zero.
  if (block != nullptr) fresh = *block;
  block = &sizes->emplace_back(fresh);
  to = arg_pointer(key, block);
  return block;
}

// 5219 {852: destination}, {864: source}: the style's font as a DC.FONT
// record at 126, with its size at 74 and its face name at 41.
Status script_env_mgr_apply_font(void* self, const BindingData* data, int32_t, int32_t count,
                                 ArgRecord* args) {
  const Arrays a = arrays_of(count, args);
  if (a.destination == nullptr || a.source == nullptr) return ST_OK;
  // The key of the source's font slot is taken before `source` may be redirected to the local
  // record, and the destination's font slot is written under it.
  const int16_t font_key = a.source[kStyleSlotFontRecord].key;
  ArgRecord* source = a.source;
  ArgRecord local[kStyleRecordSlots];
  int32_t resolved = 0;
  // A source that names a font family is first resolved by the parent into a scratch record. When
  // that fails, the unresolved source stays in use and `resolved` stays 0, so the font lookup
  // below still runs.
  if (a.source[kStyleSlotFontFamily].type != AT_NONE) {
    for (ArgRecord& r : local) r = arg_empty(0);
    ArgRecord attributes[3] = {arg_ref(ARG_MORE, a.source, kStyleRecordSlots),
                               arg_ref(ARG_MORE, local, kStyleRecordSlots), arg_int(0, 0)};
    if (invoke_method(self, data->parent, MID_ENV_ATTRIBUTES, 3, attributes) >= 0) {
      source = local;
      resolved = attributes[2].as_int();
    }
  }
  ArgRecord font[2] = {arg_ref(ARG_MORE, source, kStyleRecordSlots), arg_object(0, nullptr)};
  ScriptFontRecord* record = nullptr;
  // Success with a null object is an expected answer here, namely for a manager without a
  // document, and leaves `record` null.
  if (invoke_method(self, nullptr, MID_ENV_FONT, 2, font) >= 0 && font[1].as_ptr() != nullptr) {
    ArgRecord get = arg_pointer(ARG_FONT_RECORD, nullptr);
    if (invoke_method(font[1].as_ptr(), nullptr, MID_FONT_RECORD_GET, 1, &get) >= 0) {
      record = static_cast<ScriptFontRecord*>(get.as_ptr());
    }
  }
  // The slot is written even when no font was found, so the destination cannot keep the font of an
  // earlier resolution. A document that writes HTML gets this record too, but its size and face
  // name stay as the style gave them.
  a.destination[kStyleSlotFontRecord] = arg_pointer(font_key, record);
  if (record == nullptr) return ST_OK;
  void* document = env_of(self)->document;
  if (document != nullptr && tagset_writes_html(document)) return ST_OK;
  ArgRecord& size = a.destination[kStyleSlotFontSize];
  LengthValue* block =
      destination_block(self, data, size, a.source[kStyleSlotFontSize], ARG_FONT_HEIGHT);
  if (block == nullptr) return ST_OK;
  *block = LengthValue{static_cast<double>(record->device_size), 0, 0, 0};
  // destination_block leaves the record untouched when the destination already has a block of its
  // own, so the key is set here for both cases.
  size = arg_pointer(ARG_FONT_HEIGHT, block);
  // The font's own face name replaces the family only when the parent's attribute resolution
  // reported 0. Otherwise the family in the destination stands.
  if (resolved == 0 && record->face_name != nullptr) {
    ArgRecord face = arg_text(ATTR_TEXT_GET, nullptr, 0);
    if (object_get_attributes(record->face_name, 1, &face) >= 0 && face.address != nullptr) {
      a.destination[kStyleSlotFontFamily] =
          arg_text(ARG_FONT_FACE, face.text(), face.text_length());
    }
  }
  return ST_OK;
}

// The length positions of a style record the conversion reaches.
constexpr bool length_position(int32_t p) {
  // Position 70 is left out on purpose: the caller names it beside this test, because an absent
  // source gives it the integer 0, whereas these positions become empty.
  return p == 59 || (p >= 65 && p <= 69) || p == 71 || p == 75 || p == 76 || p == 81 || p == 82 ||
         (p >= 84 && p <= 88) || (p >= 90 && p <= 95);
}
constexpr int16_t kExtraWordKeys[] = {5136, 3950, 3948, 3588, 3587, 3905, 3412, 3411,
                                      3410, 3409, 675,  674,  673,  667,  626};
bool extra_word_key(int16_t key) {
  // The key compared is that of the source record, not its position in the style.
  for (int16_t k : kExtraWordKeys) {
    if (k == key) return true;
  }
  return false;
}

// 878 {852: destination}, {864: source}, {1778}: the parent's resolution,
// then, for a generic document, lengths in the document's units and the
// font.
Status script_env_mgr_convert(void* self, const BindingData* data, int32_t number, int32_t count,
                              ArgRecord* args) {
  const Arrays a = arrays_of(count, args);
  // The parent resolves whole style records given by reference.
  ArgRecord pass[4];
  // At most three of the four records are filled. Absent arrays are left out altogether, so the
  // parent does not see empty references.
  int32_t n = 0;
  if (a.destination != nullptr)
    pass[n++] = arg_ref(ARG_TARGET_FONT, a.destination, kStyleRecordSlots);
  if (a.source != nullptr) pass[n++] = arg_ref(ARG_SOURCE_FONT, a.source, kStyleRecordSlots);
  if (a.convert != nullptr) pass[n++] = *a.convert;
  invoke_method(self, data->parent, number, n, pass);
  EnvManagerPart* env = env_of(self);
  // For a document that is not generic, or a call without both arrays, the parent's resolution is
  // the whole result.
  if (env->document == nullptr || a.destination == nullptr || a.source == nullptr) return ST_OK;
  ArgRecord generic = arg_int(ARG_GENERIC_FLAVOUR, 0);
  if (object_get_attributes(env->document, 1, &generic) < 0 || generic.as_int() == 0) return ST_OK;
  // Record 0 is copied whole, and the loop covers 1 to 143, so both arrays must hold at least 144
  // records.
  a.destination[0] = a.source[0];
  const int32_t convert = a.convert != nullptr ? a.convert->as_int() : 0;
  for (int32_t p = 1; p <= 143; ++p) {
    ArgRecord& to = a.destination[p];
    const ArgRecord& from = a.source[p];
    if (p == kStyleSlotFontRecord) {
      // The original arguments are passed on, so the font step finds the same destination and
      // source arrays that this loop works on.
      invoke_method(self, nullptr, MID_ENV_APPLY_FONT, count, args);
    } else if (p == 70 || length_position(p)) {
      if (from.type == AT_NONE) {
        if (p == 70) {
          to = arg_int(from.key, 0);
        } else {
          to.type = AT_NONE;
        }
      } else if (from.type == AT_POINTER && from.as_ptr() != nullptr &&
                 std::isfinite(*static_cast<const double*>(from.as_ptr())) &&
                 to.type == AT_POINTER && to.as_ptr() != nullptr &&
                 env->length_converter != nullptr) {
        ArgRecord length[4] = {arg_pointer(0, from.as_ptr()), arg_int(0, convert),
                               arg_pointer(0, nullptr), arg_double(0, 0)};
        if (invoke_method(env->length_converter, nullptr, MID_LENGTH_CONVERT, 4, length) >= 0) {
          // Writing through an own block matters when both records share one: the converted number
          // would otherwise land in the source, and the next resolution would convert it a second
          // time. Only the number is replaced; the block's other fields keep their values.
          if (LengthValue* block = destination_block(self, data, to, from, to.key)) {
            block->value = length[3].as_double();
          }
        }
      }
    }
    // This runs at each position from 1 to 143, whichever branch was taken above, as long as the
    // lowest bit of the flags is set.
    if ((env->flags & 1) != 0 && extra_word_key(from.key))
      arg_set_not_held(&to, arg_not_held(from));
  }
  invoke_method(self, nullptr, MID_ENV_FINAL, count, args);
  return ST_OK;
}

constexpr MethodSpec kEnvMethods[] = {
    {MID_CREATE, &script_env_mgr_create},
    {MID_ENV_RESOLVE, &script_env_mgr_convert},
    {MID_ENV_FONT, &script_env_mgr_font},
    {MID_ENV_APPLY_FONT, &script_env_mgr_apply_font},
    {MID_DESTROY, &script_env_mgr_destroy, MethodKind::BoundNoRow},
};

}  // namespace

bool tagset_writes_html(void* document) {
  ArgRecord tagset = arg_object(ARG_TAGSET, nullptr);
  // Any failure on the way, or a tagset without an output type, counts as not writing HTML.
  if (object_get_attributes(document, 1, &tagset) < 0 || tagset.as_ptr() == nullptr) return false;
  ArgRecord query[2] = {arg_text(ARG_OUTPUT_TYPE, nullptr, 0), arg_object(284, nullptr)};
  if (invoke_method(tagset.as_ptr(), nullptr, MID_TAGSET_GET, 2, query) < 0 ||
      query[0].type != AT_TEXT || query[0].address == nullptr) {
    return false;
  }
  // The compare pads with blanks and ignores case, so "html" and "HTML  " both match, while
  // "HTML5" does not.
  return blank_padded_compare_nocase(query[0].text(), static_cast<int32_t>(query[0].text_length()),
                                     "HTML", 4, 0) == 0;
}

Status script_color_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {
      .family = "DC", .class_name = "COLOR", .parent = "TAGSET.COLOR"};
  return class_define(request, kSpec);
}

Status script_env_mgr_define_class(ClassRequest* request) {
  // instance_size covers the parent's part and this one together, so a field added to
  // ScriptEnvPart is counted without a change here.
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "ENV_MGR",
                                      .parent = "TAGSET.ENV_MGR",
                                      .module_text = kModuleText,
                                      .methods = kEnvMethods,
                                      .method_count = row_count(kEnvMethods),
                                      .instance_size = sizeof(ScriptEnvRecord)};
  return class_define(request, kSpec);
}

Status script_null_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {
      .family = "SCRIPT", .class_name = "NULL_VIEW", .parent = "GENDOC.NULL_VIEW"};
  return class_define(request, kSpec);
}

}  // namespace qor::script
