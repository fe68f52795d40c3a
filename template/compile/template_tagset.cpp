// TEMPLATE.TAGSET: the compiled template that drives a markup document. The
// base template parses its statements into attributes and nested event
// definitions; this class adds its grammar, the declared switches, the
// attachment of its events after a load (the parent tagset's first) and
// method 5035, which answers one setting by key and type.
#include "template/compile/template_tagset.h"

#include <cstdio>
#include <cstring>

#include "common/abi/event_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tagset_grammar.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_pool.h"
#include "template/compile/template_shared.h"

namespace qor::tmpl {

namespace {

// Extends the base template with a small cache of switch bits and with the work that must follow a
// load. A load runs the parent class's load first, then brings in the parent tagset, and then
// walks that chain so that inherited events are attached before the tagset's own. Destroy goes the
// other way: the nested objects are released while the instance is still whole, and the parent's
// destroy comes last. Settings are answered in place in the caller's record, switches from the
// cached bits and the other types through the attribute query.
constexpr int32_t MID_RELEASE_NESTED = 5111;
constexpr int32_t MID_ATTACH_EVENT = 878;
constexpr int16_t ARG_NO_ATTACH = 233;
constexpr uint8_t AT_BUFFER = 26;
constexpr char kTypeName[] = "Base.Template.Tagset";

// Holds bits 0 to 287; switch_bit treats numbers outside that range as off.
constexpr int kSwitchBytes = 36;

// The tagset's own fields after the base template's part.
struct TagsetPart {
  int32_t flags_loaded;  // 1 once the first switch query fetched the bits
  uint8_t switch_bits[kSwitchBytes];
};
static_assert(sizeof(TagsetPart) == 40);
// The tagset's fields sit directly behind the base part. The assertion below fixes the total at
// 288, of which 40 bytes are TagsetPart, so a change in either part's size stops the build.
constexpr uint32_t kTagsetInstanceSize = sizeof(TemplatePart) + sizeof(TagsetPart);
static_assert(kTagsetInstanceSize == 288);

// The instance's private area begins with TemplatePart, so the tagset's own fields are found by
// stepping over it.
TagsetPart* tagset_part(void* instance, const BindingData* data) {
  return reinterpret_cast<TagsetPart*>(instance_part<uint8_t>(instance, data) +
                                       sizeof(TemplatePart));
}

// The declared switches: key and bit number, in registration order.
constexpr AttrSpec kSwitches[] = {
    {2750, -1, ATTR_PLAIN, AT_YESNO, 23},  {2966, -1, ATTR_PLAIN, AT_YESNO, 75},
    {3310, -1, ATTR_PLAIN, AT_YESNO, 77},  {3756, -1, ATTR_PLAIN, AT_YESNO, 106},
    {2342, -1, ATTR_PLAIN, AT_YESNO, 74},  {3683, -1, ATTR_PLAIN, AT_YESNO, 104},
    {3695, -1, ATTR_PLAIN, AT_YESNO, 105}, {4084, -1, ATTR_PLAIN, AT_YESNO, 147},
    {2232, -1, ATTR_PLAIN, AT_YESNO, 144}, {4949, -1, ATTR_PLAIN, AT_YESNO, 151},
    {5016, -1, ATTR_PLAIN, AT_YESNO, 153}, {5725, -1, ATTR_PLAIN, AT_YESNO, 178},
    {5268, -1, ATTR_PLAIN, AT_YESNO, 176}, {5872, -1, ATTR_PLAIN, AT_YESNO, 179},
    {6022, -1, ATTR_PLAIN, AT_YESNO, 192}, {6023, -1, ATTR_PLAIN, AT_YESNO, 193},
    {6030, -1, ATTR_PLAIN, AT_YESNO, 194}, {5877, -1, ATTR_PLAIN, AT_YESNO, 180},
    {5969, -1, ATTR_PLAIN, AT_YESNO, 188}, {6272, -1, ATTR_PLAIN, AT_YESNO, 213},
};
static_assert(row_count(kSwitches) == 20);

// Bits count from the high end of each byte. Bit 75 lies in byte 9 (75 / 8) under mask 0x80 >> 3 =
// 0x10, and bit 23 in byte 2 under mask 0x01. A negative number, such as the -1 that
// switch_setting starts with, reads as off.
bool switch_bit(const uint8_t* bits, int32_t b) {
  return b >= 0 && b < kSwitchBytes * 8 && (bits[b / 8] & (0x80u >> (b % 8))) != 0;
}

// --- compile

Status template_tagset_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  return compile_with_setting_off(instance, data, reinterpret_cast<void*>(&template_tagset_grammar),
                                  count, args);
}

// --- load and attachment of the event definitions

bool is_event(void* object) {
  // The class must match exactly: an object of a class derived from EVENT does not count. When the
  // class lookup itself fails the answer is false, so nothing is attached.
  const ClassNode* event = nullptr;
  if (host_class_find("TEMPLATE", 8, "EVENT", 5, &event) < 0) return false;
  return object != nullptr && object_class(object) == event;
}

// Attaches the event definitions of `tagset` (its parent's first) to `owner`.
void attach_events(void* tagset, void* owner, int depth) {
  // Parent chains are short; the bound guards against a tagset that names
  // itself through its parents.
  constexpr int kMaxParents = 64;
  // The first call has depth 0, so up to 65 tagsets are visited; beyond that the walk ends without
  // a message.
  if (tagset == nullptr || depth > kMaxParents) return;
  // Only the object is at hand here, with no binding data, so its part is located through the
  // offset that its own class records.
  const auto* part = reinterpret_cast<const TemplatePart*>(static_cast<uint8_t*>(tagset) +
                                                           object_class(tagset)->private_offset);
  // The owner is passed on unchanged, so a parent's events are attached to the tagset being loaded
  // and not to the parent.
  attach_events(part->parent_template, owner, depth + 1);
  for (const TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
    // An entry that is the parent template itself has been handled by the recursion above.
    if (e->object == part->parent_template || !is_event(e->object)) continue;
    ArgRecord arg = arg_object(0, owner);
    const Status s = invoke_method(e->object, nullptr, MID_ATTACH_EVENT, 1, &arg);
    // One event that can't be attached is reported and the walk goes on, so the load still
    // succeeds with the others attached.
    if (s < 0) host_status_report(part->memory_context, s);
  }
}

Status template_tagset_load(void* instance, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  // Taken before the call because the parent's load works on the same records. With fewer than
  // four arguments the key is 0 and the attachment takes place.
  const int16_t key = count > 3 ? args[3].key : 0;
  const Status s = invoke_method(instance, data->parent, MID_LOAD, count, args);
  if (s < 0) return s;
  // This leaves before the parent tagset is loaded as well, not just before the attachment.
  if (key == ARG_NO_ATTACH) return s;
  // The tagset named by PARENT = comes from the store with it.
  const Status parent = host_template_parent_load(instance);
  // A parent that fails to load does not fail this load; the tagset's own events are still
  // attached below.
  if (parent < 0)
    host_status_report(instance_part<TemplatePart>(instance, data)->memory_context, parent);
  attach_events(instance, instance, 0);
  return s;
}

// --- release and destroy

Status template_tagset_release_nested(void* instance, const BindingData* data, int32_t, int32_t,
                                      ArgRecord*) {
  const auto* part = instance_part<TemplatePart>(instance, data);
  for (const TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
    const Status s = invoke_method(e->object, nullptr, MID_RELEASE_NESTED, 0, nullptr);
    // A nested object whose class has no such method is passed over. Another failure ends the walk
    // and is returned, which also keeps template_tagset_destroy from going on.
    if (s < 0 && s != ST_NO_METHOD) return s;
  }
  return ST_OK;
}

Status template_tagset_destroy(void* instance, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  // The release reads the nested list from the instance's part, so it has to come before the
  // parent's destroy.
  const Status s = invoke_method(instance, nullptr, MID_RELEASE_NESTED, 0, nullptr);
  if (s < 0) return s;
  return destroy_through_parent(instance, data, count, args);
}

Status template_tagset_type_name(void*, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  if (count < 1) return ST_ARG_REJECTED;
  HostString* name = host_string_intern(nullptr, kTypeName, sizeof kTypeName - 1);
  if (name == nullptr) return ST_NO_MEMORY;
  args[0] = arg_string(ARG_TYPE_NAME, name);
  return ST_OK;
}

// --- settings (5035)

// MID_GET_ATTRIBUTE on the template for one key, answered in `answer`.
Status attribute_of(void* instance, int16_t key, uint8_t type, ArgRecord* answer) {
  // The first two records are empty placeholders; the third carries the key and the wanted type,
  // and the answer is read back from it. On failure the caller's record stays as it was.
  ArgRecord recs[3] = {arg_empty(0, AT_BUFFER), arg_empty(0, AT_HANDLE), arg_empty(key, type)};
  const Status s = invoke_method(instance, nullptr, MID_GET_ATTRIBUTE, 3, recs);
  if (s < 0) return s;
  *answer = recs[2];
  return ST_OK;
}

// Converts whichever numeric type came back. A double loses its fraction (2.9 gives 2, -2.9 gives
// -2), and a type not listed, such as a string, gives 0.
int32_t integer_of(const ArgRecord& r) {
  switch (r.type) {
    case AT_INT:
      return r.as_int();
    case AT_DOUBLE:
      return static_cast<int32_t>(r.as_double());
    case AT_YESNO:
      return r.value.yesno.yes;
    case AT_FLAG:
      return r.value.flag;
    default:
      return 0;
  }
}

double double_of(const ArgRecord& r) {
  return r.type == AT_DOUBLE ? r.as_double() : static_cast<double>(integer_of(r));
}

const HostString* string_of(const ArgRecord& r) {
  return r.type == AT_STRING ? static_cast<const HostString*>(r.as_ptr()) : nullptr;
}

// The switch bits are fetched once per instance; the key's bit number comes
// from this class's declarations, else from an ancestor's.
Status switch_setting(void* instance, const BindingData* data, ArgRecord* out) {
  TagsetPart* tp = tagset_part(instance, data);
  if (tp->flags_loaded == 0) {
    ArgRecord recs[2] = {arg_empty(0, AT_BUFFER), arg_handle(0, tp->switch_bits)};
    // The buffer record points straight at the instance's own bits, so the query fills the cache
    // without a copy in between.
    recs[0].address = tp->switch_bits;
    recs[0].length = kSwitchBytes;
    invoke_method(instance, nullptr, MID_GET_ATTRIBUTE, 2, recs);
    tp->flags_loaded = 1;
  }
  const int16_t key = out->key;
  for (const AttrSpec& row : kSwitches) {
    // Key 2750, for example, matches the first row, which gives bit 23.
    if (row.number == key && row.type == AT_YESNO) {
      *out = arg_yesno(key, switch_bit(tp->switch_bits, row.bit));
      return ST_OK;
    }
  }
  // A switch that an ancestor class declares.
  int32_t bit = -1;
  // An ancestor's bit number indexes the same cached bits as the switches declared here.
  if (host_class_switch_bit(instance, key, &bit) >= 0) {
    *out = arg_yesno(key, switch_bit(tp->switch_bits, bit));
    return ST_OK;
  }
  // The key's name, or its number when the host has no name for it.
  const char* name = nullptr;
  int32_t length = 0;
  // A 16-bit key needs at most six characters, as in -32768, so the text fits and the length that
  // snprintf returns is the length written.
  char number[12];
  if (host_id_name(key, &name, &length) < 0 || name == nullptr || length <= 0) {
    length = std::snprintf(number, sizeof number, "%d", key);
    name = number;
  }
  // An unknown key is answered with a message and a switch that is off; the status stays ST_OK so
  // that the caller can carry on.
  message_issue(580, 41, {{name, static_cast<uint32_t>(length)}});
  *out = arg_yesno(key, false);
  return ST_OK;
}

Status template_tagset_get_setting(void* instance, const BindingData* data, int32_t, int32_t count,
                                   ArgRecord* args) {
  if (count < 1) return ST_ARG_REJECTED;
  // The one record is both question and answer: its key and type are read first, then it is
  // overwritten with the result. If the query fails it is left untouched.
  ArgRecord* out = &args[0];
  const int16_t key = out->key;
  ArgRecord answer{};
  Status s = ST_OK;
  switch (out->type) {
    case AT_YESNO:
      return switch_setting(instance, data, out);
    case AT_INT:
      if ((s = attribute_of(instance, key, AT_INT, &answer)) < 0) return s;
      *out = arg_int(key, integer_of(answer));
      return ST_OK;
    case AT_DOUBLE:
      if ((s = attribute_of(instance, key, AT_DOUBLE, &answer)) < 0) return s;
      *out = arg_double(key, double_of(answer));
      return ST_OK;
    case AT_TEXT: {
      // Text is asked for as a string and then handed out as characters and length; an answer that
      // is not a string becomes an empty text of length 0.
      if ((s = attribute_of(instance, key, AT_STRING, &answer)) < 0) return s;
      const HostString* text = string_of(answer);
      *out = text != nullptr ? arg_text(key, text->text, text->length) : arg_text(key, nullptr, 0);
      return ST_OK;
    }
    case AT_STRING:
      if ((s = attribute_of(instance, key, AT_STRING, &answer)) < 0) return s;
      *out = arg_string(key, const_cast<HostString*>(string_of(answer)));
      return ST_OK;
    // A type not handled above leaves the record unchanged and still counts as success.
    default:
      return ST_OK;
  }
}

constexpr MethodSpec kMethods[] = {
    {MID_LOAD, &template_tagset_load},
    {MID_COMPILE, &template_tagset_compile},
    {MID_DESTROY, &template_tagset_destroy},
    {MID_RELEASE_NESTED, &template_tagset_release_nested},
    {MID_TYPE_NAME, &template_tagset_type_name},
    {MID_TAGSET_GET, &template_tagset_get_setting},
    {5043, &method_return_zero},
    {5044, &method_return_zero},
    {5038, &method_return_zero},
    {5045, &method_return_zero},
    {5041, &method_return_zero},
};
static_assert(row_count(kMethods) == 11);

}  // namespace

Status template_tagset_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec =
      module_template_spec("TAGSET", kTagsetInstanceSize, kMethods, kSwitches);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
