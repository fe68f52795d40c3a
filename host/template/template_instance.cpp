// The base template's instances as the host keeps them: the data region is
// set up at creation and its lists are released with the instance; the
// attributes of a template live in its attribute list.
#include <cstring>

#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/internal.h"
#include "host/services.h"
#include "host/template/rule_list.h"
#include "host/template/template_host.h"

namespace qor::host {
namespace {

constexpr int16_t ARG_MEMORY_CONTEXT = 118;
constexpr int16_t ARG_STRING_POOL = 284;

HostClass* g_base = nullptr;

void* allocate(uint64_t size) {
  return host_allocator()->allocate(host_allocator(), size, 0, 0);
}
void release(void* block) {
  if (block != nullptr) host_allocator()->free(host_allocator(), block, 0, FREE_UNSIZED);
}

// The copy that an entry keeps of what its record refers to: a counted
// text's characters or, for a reference to one record, that record (and
// its text, when it is one).
uint64_t copy_size(const ArgRecord& r) {
  if (r.type == AT_TEXT) return r.text_length() + 1;
  if (r.type == AT_REF && r.address != nullptr) {
    const auto* inner = static_cast<const ArgRecord*>(r.address);
    return sizeof(ArgRecord) + (inner->type == AT_TEXT ? inner->text_length() + 1 : 0);
  }
  return 0;
}

void copy_into(ArgRecord* record, uint8_t* room) {
  if (record->type == AT_TEXT) {
    if (record->text_length() > 0) std::memcpy(room, record->address, record->text_length());
    record->address = room;
    return;
  }
  if (record->type == AT_REF && record->address != nullptr) {
    auto* inner = reinterpret_cast<ArgRecord*>(room);
    *inner = *static_cast<const ArgRecord*>(record->address);
    record->address = inner;
    record->length = 1;
    if (inner->type == AT_TEXT) copy_into(inner, room + sizeof(ArgRecord));
  }
}

void declarations_free(DeclarationEntry* e) {
  while (e != nullptr) {
    DeclarationEntry* next = e->next;
    release(e);
    e = next;
  }
}

void part_release(TemplatePart* part) {
  for (TemplateAttrEntry* e = part->attributes; e != nullptr;) {
    TemplateAttrEntry* next = e->next;
    // An object value (a style block) belongs to the template.
    if (e->record.type == AT_OBJECT && e->record.as_ptr() != nullptr) {
      destroy_object(e->record.as_ptr());
    }
    release(e);
    e = next;
  }
  for (TemplateNestedEntry* e = part->nested; e != nullptr;) {
    TemplateNestedEntry* next = e->next;
    if (e->object != nullptr && e->object != part->parent_template) destroy_object(e->object);
    release(e);
    e = next;
  }
  for (TemplateRefEntry* e = part->references; e != nullptr;) {
    TemplateRefEntry* next = e->next;
    release(e);
    e = next;
  }
  if (part->scratch != nullptr) {
    declarations_free(part->scratch->dynamic_list);
    declarations_free(part->scratch->mvar_list);
    declarations_free(part->scratch->nmvar_list);
    release(part->scratch);
  }
  rule_list_free(part->translate_rules);
  rule_list_free(part->cellstyle_rules);
  part->translate_rules = nullptr;
  part->cellstyle_rules = nullptr;
  part->attributes = nullptr;
  part->nested = nullptr;
  part->references = nullptr;
  part->scratch = nullptr;
}

Status template_create(void* first, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  TemplatePart* part = template_part(object);
  std::memset(part, 0, sizeof *part);
  TemplateHostFields* own = template_host_fields(part);
  part->trace_byte = &part->trace;
  part->class_flags = &own->class_flags;
  part->allocator = host_allocator();
  ArgScan scan(count, args, 1);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_MEMORY_CONTEXT) part->memory_context = r->as_ptr();
    if (r->key == ARG_STRING_POOL) part->string_pool = r->as_ptr();
    if (r->key == KEY_KIND_TEXT && r->type == AT_TEXT) {
      own->kind_text = hostimpl::host_string_intern(nullptr, r->text(), r->text_length());
    }
    if (r->key == KEY_ANONYMOUS) own->anonymous = r->as_yes() ? 1 : 0;
  }
  return s;
}

Status template_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                        ArgRecord* args) {
  part_release(template_part(object));
  return destroy_through_parent(object, data, count, args);
}

// A switch record of a declared single-bit attribute goes to the switch
// blocks of the part.
bool switch_record(TemplatePart* part, void* object, int32_t op, ArgRecord* r) {
  const AttrRow* row = attribute_row(object, r->key);
  if (row == nullptr || row->type != AT_YESNO || row->offset >= 0 || row->bit < 1 ||
      row->bit >= kTemplateSwitchBytes * 8) {
    return false;
  }
  if (op == OP_GET_ATTRIBUTES) {
    *r = arg_yesno(r->key, template_switch(part->switch_values, row->bit));
  } else {
    template_switch_set(part, row->bit, r->type == AT_YESNO ? r->as_yes() : r->as_int() != 0);
  }
  return true;
}

Status get_one(TemplatePart* part, ArgRecord* r) {
  TemplateHostFields* own = template_host_fields(part);
  const int16_t key = r->key;
  if (key == KEY_KIND_TEXT) {
    if (own->kind_text == nullptr) return ST_NOT_FOUND;
    *r = arg_text(key, own->kind_text->text, own->kind_text->length);
    return ST_OK;
  }
  if (key == KEY_ANONYMOUS) {
    *r = arg_yesno(key, own->anonymous != 0);
    return ST_OK;
  }
  const TemplateAttrEntry* e = template_attribute_find(part, key);
  if (e == nullptr) {
    *r = arg_empty(key);
    return ST_NOT_FOUND;
  }
  *r = e->record;
  r->key = key;
  return ST_OK;
}

Status set_one(TemplatePart* part, ArgRecord* r, const ArgRecord* next) {
  TemplateHostFields* own = template_host_fields(part);
  if (r->key == KEY_KIND_TEXT && r->type == AT_TEXT) {
    own->kind_text = hostimpl::host_string_intern(nullptr, r->text(), r->text_length());
    return ST_OK;
  }
  if (r->key == KEY_ANONYMOUS) {
    own->anonymous = r->as_yes() ? 1 : 0;
    return ST_OK;
  }
  const int32_t form = next != nullptr && next->key == KEY_VALUE_FORM ? next->as_int() : 0;
  const bool hidden = r->key < 0;
  ArgRecord record = *r;
  record.key = static_cast<int16_t>(hidden ? -r->key : r->key);
  return template_attribute_put(part, record, form, hidden);
}

// The attribute-set and -get operation of every template class: declared
// rows first (switches go to the part's switch blocks); other keys live in
// the attribute list, where a record {633, integer} gives the value form of
// the record before it and a negative key sets the hidden mark.
Status template_attributes(void* object, const BindingData*, int32_t op, int32_t count,
                           ArgRecord* records) {
  TemplatePart* part = template_part(object);
  Status result = ST_OK;
  ArgScan scan(count, records);
  ArgRecord* r = scan.next();
  while (r != nullptr) {
    ArgRecord* next = scan.next();
    Status s = ST_OK;
    if (r->key == KEY_VALUE_FORM) {
      // Consumed with the record before it.
    } else if (op == OP_SET_ATTRIBUTES && switch_record(part, object, op, r)) {
    } else if (op == OP_GET_ATTRIBUTES && switch_record(part, object, op, r)) {
    } else if (attribute_declared(object, op, r, &s)) {
    } else if (op == OP_GET_ATTRIBUTES) {
      s = get_one(part, r);
    } else {
      s = set_one(part, r, next);
    }
    if (s < 0 && result == ST_OK) result = s;
    r = next;
  }
  return result;
}

}  // namespace

TemplatePart* template_part(void* object) {
  return reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

TemplateHostFields* template_host_fields(TemplatePart* part) {
  return reinterpret_cast<TemplateHostFields*>(part->host_reserved);
}

bool is_template(const void* object) {
  if (object == nullptr || g_base == nullptr) return false;
  for (const ClassNode* n = object_class(object); n != nullptr; n = n->parent) {
    if (n == &g_base->node) return true;
  }
  return false;
}

const TemplateAttrEntry* template_attribute_find(const TemplatePart* part, int32_t key) {
  const int32_t k = key < 0 ? -key : key;
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    if (e->record.key == k) return e;
  }
  return nullptr;
}

// A new key goes to the end of the list, so that the attributes are written
// back in the order they were given.
Status template_attribute_put(TemplatePart* part, const ArgRecord& record, int32_t value_form,
                              bool hidden) {
  auto* e =
      static_cast<TemplateAttrEntry*>(allocate(sizeof(TemplateAttrEntry) + copy_size(record)));
  if (e == nullptr) return ST_NO_MEMORY;
  e->record = record;
  copy_into(&e->record, reinterpret_cast<uint8_t*>(e + 1));
  e->value_form = value_form;
  e->hidden = hidden ? 1 : 0;
  TemplateAttrEntry** link = &part->attributes;
  while (*link != nullptr && (*link)->record.key != record.key) link = &(*link)->next;
  if (*link != nullptr) {
    TemplateAttrEntry* old = *link;
    e->next = old->next;
    release(old);
  }
  *link = e;
  return ST_OK;
}

Status template_nested_add(TemplatePart* part, HostString* name, void* object, bool in_place) {
  auto* e = static_cast<TemplateNestedEntry*>(allocate(sizeof(TemplateNestedEntry)));
  if (e == nullptr) return ST_NO_MEMORY;
  e->record = arg_string(0, name);
  e->object = object;
  e->in_place = in_place ? 1 : 0;
  TemplateNestedEntry** link = &part->nested;
  while (*link != nullptr) link = &(*link)->next;
  *link = e;
  return ST_OK;
}

Status template_reference_put(TemplatePart* part, int32_t key, const ArgRecord& inner,
                              bool hidden) {
  TemplateRefEntry* e = part->references;
  while (e != nullptr && e->record.key != key) e = e->next;
  if (e == nullptr) {
    e = static_cast<TemplateRefEntry*>(allocate(sizeof(TemplateRefEntry)));
    if (e == nullptr) return ST_NO_MEMORY;
    e->next = part->references;
    part->references = e;
  }
  e->hidden = hidden ? 1 : 0;
  e->inner = inner;
  e->record = arg_ref(static_cast<int16_t>(key), &e->inner, 1);
  return ST_OK;
}

Status template_declaration_append(TemplatePart* part, int32_t list,
                                   const DeclarationEntry& entry) {
  if (list < 1 || list > 3) return ST_ARG_REJECTED;
  if (part->scratch == nullptr) {
    part->scratch = static_cast<DefinitionScratch*>(allocate(sizeof(DefinitionScratch)));
    if (part->scratch == nullptr) return ST_NO_MEMORY;
  }
  auto* e = static_cast<DeclarationEntry*>(allocate(sizeof(DeclarationEntry)));
  if (e == nullptr) return ST_NO_MEMORY;
  *e = entry;
  e->next = nullptr;
  DeclarationEntry** link = list == 1   ? &part->scratch->dynamic_list
                            : list == 2 ? &part->scratch->mvar_list
                                        : &part->scratch->nmvar_list;
  while (*link != nullptr) link = &(*link)->next;
  *link = e;
  return ST_OK;
}

void template_switch_set(TemplatePart* part, int32_t bit, bool on) {
  const auto mask = static_cast<uint8_t>(0x80u >> (bit % 8));
  uint8_t& value = part->switch_values[bit / 8];
  value = on ? (value | mask) : (value & ~mask);
  part->switch_set[bit / 8] |= mask;
}

void template_classes_start(HostClass* base) {
  g_base = base;
  host_bind(base, MID_CREATE, &template_create);
  host_bind(base, MID_DESTROY, &template_destroy);
  base->attribute_store = &template_attributes;
  template_load_start(base);
}

}  // namespace qor::host
