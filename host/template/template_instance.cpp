// The base template's instance as the host keeps it: creation fills the
// fields the host owns, destruction releases the lists and what they own,
// attributes without a row of their own go to the attribute list (a
// negative key hides the value, a following {633, form} gives its value
// form), single-bit switch attributes live in the part's switch blocks, and
// the host methods 263, 264, 265 and 163 find and add nested definitions.
#include "host/template/template_instance.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

template <class T>
T* allocate_zeroed() {
  HostAllocator* a = host_allocator();
  return static_cast<T*>(a->allocate(a, sizeof(T), 0, 0));
}

void release(void* block) {
  if (block == nullptr) return;
  HostAllocator* a = host_allocator();
  a->free(a, block, 0, FREE_UNSIZED);
}

// Names of one list often differ only at their end ("e1", "e2"): two plain
// ASCII last characters that differ in any case settle it at once.
bool differ_at_end(std::string_view a, std::string_view b) {
  const auto x = static_cast<unsigned char>(a.back());
  const auto y = static_cast<unsigned char>(b.back());
  return x < 0x80 && y < 0x80 && std::tolower(x) != std::tolower(y);
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return !differ_at_end(a, b) &&
         hostimpl::host_text_equal_nocase(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                          static_cast<int32_t>(b.size())) != 0;
}

// The text of a name record (a string value or a counted text), else empty.
std::string_view name_text(const ArgRecord* r) {
  std::string_view text;
  return record_text(r, &text) ? text : std::string_view();
}

// --- attribute rows of the class chain

const AttrRow* attribute_row(const ClassNode* node, int32_t number) {
  for (HostClass* c = class_of(node); c != nullptr; c = c->parent) {
    for (const AttrRow& row : c->attributes) {
      if (row.number == number) return &row;
    }
  }
  return nullptr;
}

bool is_switch_row(const AttrRow* row) {
  return row != nullptr && row->type == AT_YESNO && row->offset < 0 && row->bit >= 1 &&
         row->bit < kTemplateSwitchBytes * 8;
}

void switch_set(TemplatePart* part, int32_t bit, bool on) {
  const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit % 8));
  part->switch_set[bit / 8] |= mask;
  if (on) {
    part->switch_values[bit / 8] |= mask;
  } else {
    part->switch_values[bit / 8] &= static_cast<uint8_t>(~mask);
  }
}

int32_t integer_of(const ArgRecord& r) {
  switch (r.type) {
    case AT_FLAG:
      return r.value.flag;
    case AT_YESNO:
      return r.value.yesno.yes;
    default:
      return r.value.i32;
  }
}

// --- typed reads

bool numeric_type(uint8_t type) {
  return type == AT_FLAG || type == AT_INT16 || type == AT_INT || type == AT_DOUBLE ||
         type == AT_YESNO;
}

double numeric_value(const ArgRecord& r) {
  switch (r.type) {
    case AT_FLAG:
      return r.value.flag;
    case AT_INT16: {
      int16_t v;
      std::memcpy(&v, &r.value, sizeof v);
      return v;
    }
    case AT_DOUBLE:
      return r.value.dbl;
    case AT_YESNO:
      return r.value.yesno.yes;
    default:
      return r.value.i32;
  }
}

// A value read as another type than it was set with: numbers convert between
// the numeric types (a double to an integer type is truncated and held only
// when it fits), texts and string values answer each other's reads. A pointer
// or object read of a number, or a number read of a pointer, is not held, so
// that no reader takes an integer for an address.
bool typed_read(const ArgRecord& stored, ArgRecord* r) {
  const int16_t key = r->key;
  const uint8_t want = r->type;
  if (numeric_type(stored.type) && numeric_type(want)) {
    const double v = numeric_value(stored);
    ArgRecord out = arg_empty(key, want);
    switch (want) {
      case AT_DOUBLE:
        out.value.dbl = v;
        break;
      case AT_YESNO:
        out.value.yesno.yes = v != 0 ? 1 : 0;
        break;
      case AT_FLAG:
        if (!(v >= -128 && v <= 255)) return false;
        out.value.flag = static_cast<uint8_t>(static_cast<int32_t>(v));
        break;
      case AT_INT16: {
        if (!(v >= -32768 && v <= 32767)) return false;
        const auto i = static_cast<int16_t>(v);
        std::memcpy(&out.value, &i, sizeof i);
        break;
      }
      default:
        if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
        out.value.i32 = static_cast<int32_t>(v);
        break;
    }
    *r = out;
    return true;
  }
  const bool stored_text = stored.type == AT_TEXT || stored.type == AT_STRING;
  if (stored_text && want == AT_TEXT) {
    std::string_view text;
    if (!record_text(&stored, &text)) return false;
    *r = arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
    return true;
  }
  if (stored_text && want == AT_STRING && stored.type == AT_TEXT) {
    *r =
        arg_string(key, hostimpl::host_string_intern(nullptr, stored.text(), stored.text_length()));
    return true;
  }
  return false;
}

// --- the attribute list

TemplateAttrEntry* attr_find(TemplatePart* part, int32_t key) {
  for (TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    if (e->record.key == key) return e;
  }
  return nullptr;
}

// Attributes whose object belongs to the template: the style override
// blocks (STYLE's and the crosstabs' style statements').
constexpr int16_t kOwnedObjectKeys[] = {
    ARG_STYLE_OVERRIDE, 4271, 4273, 4274, 4275, 4276, 4277, 4278};

bool owned_object_key(int32_t key) {
  for (int16_t k : kOwnedObjectKeys) {
    if (k == key) return true;
  }
  return false;
}

bool is_collection(const void* object) {
  const ClassNode* base = nullptr;
  if (object == nullptr || class_find("COLLECTION", "COLLECTION", &base) < 0) return false;
  for (const ClassNode* n = object_class(object); n != nullptr; n = n->parent) {
    if (n == base) return true;
  }
  return false;
}

void attr_release_value(TemplateAttrEntry* e) {
  if (e->record.type == AT_OBJECT && owned_object_key(e->record.key)) {
    destroy_object(e->record.value.ptr);
  } else if (e->record.type == AT_OBJECT && e->hidden == 0 && is_collection(e->record.value.ptr)) {
    destroy_object(e->record.value.ptr);
  }
  // So does the copy of the record a reference names.
  if (e->record.type == AT_REF) release(e->record.address);
  e->record.address = nullptr;
}

// A reference's record (a variable's kind and name) is the caller's, often
// on its stack: the entry keeps a copy of its own.
Status attr_keep_reference(ArgRecord* r) {
  if (r->type != AT_REF || r->address == nullptr) return ST_OK;
  auto* copy = allocate_zeroed<ArgRecord>();
  if (copy == nullptr) return ST_NO_MEMORY;
  *copy = *static_cast<const ArgRecord*>(r->address);
  r->address = copy;
  r->length = 1;
  return ST_OK;
}

// Stores one record; the list keeps the order in which keys first came.
Status attr_put(TemplatePart* part, const ArgRecord& r) {
  const int32_t key = r.key < 0 ? -r.key : r.key;
  TemplateAttrEntry* e = attr_find(part, key);
  if (e == nullptr) {
    e = allocate_zeroed<TemplateAttrEntry>();
    if (e == nullptr) return ST_NO_MEMORY;
    TemplateAttrEntry** link = &part->attributes;
    while (*link != nullptr) link = &(*link)->next;
    *link = e;
  } else if (e->record.type == AT_REF ||
             !(e->record.type == r.type && e->record.value.bits == r.value.bits)) {
    attr_release_value(e);
  }
  e->record = r;
  e->record.key = static_cast<int16_t>(key);
  if (attr_keep_reference(&e->record) < 0) {
    e->record = arg_empty(static_cast<int16_t>(key));
    return ST_NO_MEMORY;
  }
  e->hidden = r.key < 0 ? 1 : 0;
  e->value_form = VALUE_FORM_NONE;
  template_host_fields(part)->last_set = e;
  return ST_OK;
}

Status set_one(void* object, TemplatePart* part, ArgRecord* r) {
  const int32_t key = r->key < 0 ? -r->key : r->key;
  TemplateHostFields* host = template_host_fields(part);
  if (key == ARG_VALUE_FORM) {
    if (host->last_set != nullptr) host->last_set->value_form = integer_of(*r);
    return ST_OK;
  }
  if (key == ARG_ANONYMOUS) {
    host->anonymous = integer_of(*r) != 0 ? 1 : 0;
    return ST_OK;
  }
  const AttrRow* row = attribute_row(object_class(object), key);
  if (is_switch_row(row)) {
    switch_set(part, row->bit, integer_of(*r) != 0);
    host->last_set = nullptr;
    return ST_OK;
  }
  if (row != nullptr) {
    host->last_set = nullptr;
    return attribute_set_by_row(object, r);
  }
  return attr_put(part, *r);
}

Status get_one(void* object, TemplatePart* part, ArgRecord* r) {
  const int16_t key = r->key;
  const TemplateHostFields* host = template_host_fields(part);
  const AttrRow* row = attribute_row(object_class(object), key);
  if (is_switch_row(row)) {
    *r = arg_yesno(key, template_switch(part->switch_values, row->bit));
    return ST_OK;
  }
  if (row != nullptr) return attribute_get_by_row(object, r);
  if (const TemplateAttrEntry* e = attr_find(part, key)) {
    if (r->type == AT_NONE || r->type == e->record.type) {
      *r = e->record;
    } else if (!typed_read(e->record, r)) {
      arg_set_not_held(r, 1);
    }
    return ST_OK;
  }
  if (key == ARG_ANONYMOUS) {
    *r = arg_yesno(key, host->anonymous != 0);
  } else if (key == ARG_KIND_TEXT && host->kind_text != nullptr) {
    *r = arg_text(key, host->kind_text->text, host->kind_text->length);
  } else if (r->type == AT_NONE) {
    *r = arg_empty(key);
    arg_set_not_held(r, 1);
  } else {
    arg_set_not_held(r, 1);  // a typed read keeps the caller's value
  }
  return ST_OK;
}

Status template_attributes(void* object, const BindingData*, int32_t op, int32_t count,
                           ArgRecord* records) {
  if (object == nullptr) return ST_ARG_REJECTED;
  TemplatePart* part = template_part(object);
  // A {633, form} record applies to the value set before it in the same call.
  template_host_fields(part)->last_set = nullptr;
  Status result = ST_OK;
  ArgScan scan(count, records);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    const Status s = op == OP_GET_ATTRIBUTES ? get_one(object, part, r) : set_one(object, part, r);
    if (s < 0 && result == ST_OK) result = s;
  }
  return result;
}

// --- creation and destruction

Status template_create(void* first, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  TemplatePart* part = template_part(object);
  TemplateHostFields* host = template_host_fields(part);
  part->trace_byte = &part->trace;
  part->class_flags = &host->class_flags;
  part->allocator = host_allocator();
  part->no_nodefine = 1;
  part->anonymous_count = 1;  // the first unnamed definition is ^^tmpl^^1
  if (const ArgRecord* r = arg_find(count, args, ARG_MEMORY_CONTEXT, 1)) {
    part->memory_context = r->as_ptr();
  }
  if (const ArgRecord* r = arg_find(count, args, ARG_STRING_POOL, 1)) {
    part->string_pool = r->as_ptr();
  }
  if (const ArgRecord* r = arg_find(count, args, ARG_KIND_TEXT, 1)) {
    const std::string_view text = name_text(r);
    if (!text.empty()) {
      host->kind_text = hostimpl::host_string_intern(part->string_pool, text.data(),
                                                     static_cast<uint32_t>(text.size()));
    }
  }
  if (const ArgRecord* r = arg_find(count, args, ARG_ANONYMOUS, 1)) {
    host->anonymous = integer_of(*r) != 0 ? 1 : 0;
  }
  // A name given to the class manager's 147 names the new template.
  if (const ArgRecord* r = arg_find(count, args, ARG_NAME, 1)) {
    const std::string_view text = name_text(r);
    if (!text.empty()) {
      // Kept as a string value: the caller's text may not outlive the call.
      ArgRecord name =
          arg_string(ARG_NAME, hostimpl::host_string_intern(part->string_pool, text.data(),
                                                            static_cast<uint32_t>(text.size())));
      const Status n = set_one(object, part, &name);
      if (n < 0) return n;
    }
  }
  return s;
}

void release_declarations(DeclarationEntry* e) {
  while (e != nullptr) {
    DeclarationEntry* next = e->next;
    release(e);
    e = next;
  }
}

void release_scratch(TemplatePart* part) {
  DefinitionScratch* d = part->scratch;
  if (d == nullptr) return;
  release_declarations(d->dynamic_list);
  release_declarations(d->mvar_list);
  release_declarations(d->nmvar_list);
  hostimpl::host_expr_free(d->condition);
  hostimpl::host_expr_free(d->value);
  if (d->classifier_cell != nullptr) hostimpl::host_callback_free(d->classifier_cell);
  if (d->style_owned != 0 && d->style_or_edit_object != nullptr) {
    destroy_object(d->style_or_edit_object);
  }
  release(d);
  part->scratch = nullptr;
}

void nested_index_free(TemplatePart* part);

Status template_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                        ArgRecord* args) {
  TemplatePart* part = template_part(object);
  for (TemplateAttrEntry* e = part->attributes; e != nullptr;) {
    TemplateAttrEntry* next = e->next;
    attr_release_value(e);
    release(e);
    e = next;
  }
  part->attributes = nullptr;
  for (TemplateNestedEntry* e = part->nested; e != nullptr;) {
    TemplateNestedEntry* next = e->next;
    if (e->object != part->parent_template) destroy_object(e->object);
    release(e);
    e = next;
  }
  part->nested = nullptr;
  nested_index_free(part);
  for (TemplateRefEntry* e = part->references; e != nullptr;) {
    TemplateRefEntry* next = e->next;
    release(e);
    e = next;
  }
  part->references = nullptr;
  // A parent that the host loaded for this template goes with it.
  if (TemplateHostFields* host = template_host_fields(part); host->loaded_parent != nullptr) {
    destroy_object(host->loaded_parent);
    host->loaded_parent = nullptr;
    part->parent_template = nullptr;
  }
  hostimpl::host_rule_list_free(&part->translate_rules);
  hostimpl::host_rule_list_free(&part->cellstyle_rules);
  release_scratch(part);
  if (part->grammar_builder != nullptr) {
    hostimpl::host_callback_free(part->grammar_builder);
    part->grammar_builder = nullptr;
  }
  return destroy_through_parent(object, data, count, args);
}

// --- nested definitions

// The nested definitions of a template by their names folded as names
// compare, and the last of the chain: a table with thousands of nested
// columns, or a stylesheet naming thousands of elements again and again,
// finds and adds each at constant cost, without a copy of the name. Made
// at the first add, freed with the chain; only 265 adds to the chain.
struct NestedIndex {
  struct Slot {
    uint64_t hash;
    TemplateNestedEntry* entry;  // null: a free slot
    std::string_view name;       // the entry's name when indexed (an interned text)
  };
  std::vector<Slot> slots = std::vector<Slot>(16);  // a power of two, at most half full
  size_t used = 0;
  TemplateNestedEntry* last = nullptr;
};

uint8_t folded(char c) {
  return g_host->upper_table[static_cast<uint8_t>(c)];
}

uint64_t folded_hash(std::string_view name) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const char c : name) h = (h ^ folded(c)) * 0x100000001B3ull;
  return h ^ (h >> 29);
}

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && folded(a[i]) != folded(b[i])) return false;
  }
  return true;
}

// The slot of a name: its entry's, or the free slot where it belongs.
NestedIndex::Slot& nested_slot(NestedIndex& x, std::string_view name, uint64_t hash) {
  const size_t mask = x.slots.size() - 1;
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    NestedIndex::Slot& slot = x.slots[i];
    if (slot.entry == nullptr || (slot.hash == hash && same_folded(slot.name, name))) {
      return slot;
    }
  }
}

// Adds an entry unless its name is there already (the first keeps it).
bool nested_index_add(NestedIndex& x, TemplateNestedEntry* e, std::string_view name) {
  if (2 * (x.used + 1) > x.slots.size()) {
    std::vector<NestedIndex::Slot> old(2 * x.slots.size());
    old.swap(x.slots);
    const size_t mask = x.slots.size() - 1;
    for (const NestedIndex::Slot& s : old) {
      if (s.entry == nullptr) continue;
      size_t i = static_cast<size_t>(s.hash) & mask;
      while (x.slots[i].entry != nullptr) i = (i + 1) & mask;
      x.slots[i] = s;
    }
  }
  const uint64_t hash = folded_hash(name);
  NestedIndex::Slot& slot = nested_slot(x, name, hash);
  if (slot.entry != nullptr) return false;
  slot = {hash, e, name};
  ++x.used;
  return true;
}

NestedIndex* nested_index(TemplatePart* part) {
  return static_cast<NestedIndex*>(template_host_fields(part)->nested_index);
}

void nested_index_free(TemplatePart* part) {
  delete nested_index(part);
  template_host_fields(part)->nested_index = nullptr;
}

TemplateNestedEntry* nested_find(TemplatePart* part, std::string_view name) {
  if (NestedIndex* index = nested_index(part); index != nullptr) {
    return nested_slot(*index, name, folded_hash(name)).entry;
  }
  for (TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
    if (same_name(name_text(&e->record), name)) return e;
  }
  return nullptr;
}

// Appends a new entry named `name` (an interned text, which the index
// keeps) to the chain; null when out of memory.
TemplateNestedEntry* nested_append(TemplatePart* part, std::string_view name) {
  NestedIndex* index = nested_index(part);
  if (index == nullptr) {
    index = new (std::nothrow) NestedIndex;
    if (index == nullptr) return nullptr;
    for (TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
      nested_index_add(*index, e, name_text(&e->record));
      index->last = e;
    }
    template_host_fields(part)->nested_index = index;
  }
  auto* e = allocate_zeroed<TemplateNestedEntry>();
  if (e == nullptr) return nullptr;
  (index->last != nullptr ? index->last->next : part->nested) = e;
  index->last = e;
  nested_index_add(*index, e, name);
  return e;
}

// 264: {0, name}, {0, type 12, out}: the nested definition of that name, or
// none in the out record.
Status template_find_nested(void* object, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  if (count < 2) return ST_ARG_REJECTED;
  TemplateNestedEntry* e = nested_find(template_part(object), name_text(&args[0]));
  args[1] = arg_object(args[1].key, e != nullptr ? e->object : nullptr);
  return ST_OK;
}

// 265: {0, name}, {0, type 12, object}, optionally {1813, in place}. A name
// already listed gets the new object; an unnamed definition counts.
Status template_add_nested(void* object, const BindingData*, int32_t, int32_t count,
                           ArgRecord* args) {
  if (count < 2 || args[0].type != AT_STRING || args[0].value.ptr == nullptr) {
    return ST_ARG_REJECTED;
  }
  TemplatePart* part = template_part(object);
  void* child = args[1].as_ptr();
  const ArgRecord* in_place = arg_find(count, args, ARG_IN_PLACE, 2);
  TemplateNestedEntry* e = nested_find(part, name_text(&args[0]));
  const bool added = e == nullptr;
  if (added) {
    e = nested_append(part, name_text(&args[0]));
    if (e == nullptr) return ST_NO_MEMORY;
  } else if (e->object != child && e->object != part->parent_template) {
    destroy_object(e->object);
  }
  e->record = arg_string(0, args[0].value.ptr);
  e->object = child;
  e->in_place = in_place != nullptr && integer_of(*in_place) != 0 ? 1 : 0;
  if (added && is_template(child) && template_host_fields(template_part(child))->anonymous != 0) {
    ++part->anonymous_count;
  }
  return ST_OK;
}

// 163: {0, dotted name}, {0, pool}, {0, none}, {0, type 12, out}: follows
// the name's parts through the nested definitions, starting at this template.
Status template_find_dotted(void* object, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  if (count < 4) return ST_ARG_REJECTED;
  std::string_view rest = name_text(&args[0]);
  void* at = object;
  // A name may begin with this template's own name.
  const TemplateAttrEntry* own = attr_find(template_part(object), ARG_NAME);
  const size_t first = rest.find('.');
  if (own != nullptr && first != std::string_view::npos &&
      same_name(name_text(&own->record), rest.substr(0, first))) {
    rest = rest.substr(first + 1);
  }
  while (at != nullptr && !rest.empty()) {
    const size_t dot = rest.find('.');
    TemplateNestedEntry* e = nested_find(template_part(at), rest.substr(0, dot));
    at = e != nullptr ? e->object : nullptr;
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  }
  args[3] = arg_object(args[3].key, at);
  return at != nullptr ? ST_OK : ST_NOT_FOUND;
}

// 263: each record is filled with the attribute its key names; a record of
// type 26 (a buffer) receives the 29 bytes of switch values.
Status template_get_attribute(void* object, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  TemplatePart* part = template_part(object);
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].type == AT_BUFFER) {
      if (args[i].address != nullptr && args[i].length >= kTemplateSwitchBytes) {
        std::memcpy(args[i].address, part->switch_values, kTemplateSwitchBytes);
      }
      continue;
    }
    if (args[i].key != 0) template_attributes(object, data, OP_GET_ATTRIBUTES, 1, &args[i]);
  }
  return ST_OK;
}

// The switches every template class shares, with their bit numbers.
constexpr AttrRow kSwitchRows[] = {
    {.number = 7001, .offset = -1, .type = AT_YESNO, .bit = 1},  // COMPRESS_BLANKS
    {.number = 7003, .offset = -1, .type = AT_YESNO, .bit = 2},  // CONTENTS
    {.number = 7008, .offset = -1, .type = AT_YESNO, .bit = 3},  // PRIVATE
    // Asked of every tagset by the documents, declared by none of the
    // tagset classes; it answers off unless a definition sets it.
    {.number = 5083, .offset = -1, .type = AT_YESNO, .bit = 229},
};

}  // namespace

bool object_derives_from(const void* object, std::string_view family, std::string_view name) {
  const ClassNode* base = nullptr;
  if (object == nullptr || class_find(family, name, &base) < 0) return false;
  for (const ClassNode* n = object_class(object); n != nullptr; n = n->parent) {
    if (n == base) return true;
  }
  return false;
}

bool is_template(const void* object) {
  return object_derives_from(object, "TEMPLATE", "TEMPLATE");
}

TemplatePart* template_part(void* object) {
  return reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

TemplateHostFields* template_host_fields(TemplatePart* part) {
  return reinterpret_cast<TemplateHostFields*>(part->host_reserved);
}

void template_class_start(HostClass* cls) {
  host_bind(cls, MID_CREATE, &template_create);
  host_bind(cls, MID_DESTROY, &template_destroy);
  host_bind(cls, MID_GET_ATTRIBUTE, &template_get_attribute);
  host_bind(cls, MID_FIND_NESTED, &template_find_nested);
  host_bind(cls, MID_ADD_NESTED, &template_add_nested);
  host_bind(cls, MID_FIND_DOTTED, &template_find_dotted);
  cls->attributes.assign(std::begin(kSwitchRows), std::end(kSwitchRows));
  cls->node.set_attributes = {&template_attributes, &cls->binding};
  cls->node.get_attributes = {&template_attributes, &cls->binding};
}

bool template_owns_attribute_object(const ArgRecord& record) {
  return record.type == AT_OBJECT &&
         (owned_object_key(record.key) || is_collection(record.value.ptr));
}

}  // namespace qor::host
