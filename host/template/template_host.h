// The host's side of the base template TEMPLATE.TEMPLATE: its instance set-up
// and release, its attribute store (the attribute list of the shared data
// region) and the list operations that its load and the tests use.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/template_part.h"
#include "host/classes.h"

namespace qor::host {

// The host's own fields, in the host-reserved bytes of the data region.
struct TemplateHostFields {
  HostString* kind_text;  // the text handed over under key 1815
  uint32_t class_flags;   // what the class flag word of the part points at
  uint8_t anonymous;      // the definition was given no name
  uint8_t unused[3];
  uint8_t spare[40];
};
static_assert(sizeof(TemplateHostFields) == sizeof(TemplatePart::host_reserved));

// Keys the attribute store keeps outside the attribute list.
inline constexpr int16_t KEY_VALUE_FORM = 633;
inline constexpr int16_t KEY_KIND_TEXT = 1815;
inline constexpr int16_t KEY_ANONYMOUS = 4795;

TemplatePart* template_part(void* object);
TemplateHostFields* template_host_fields(TemplatePart* part);
// Whether the object's class is TEMPLATE.TEMPLATE or derives from it.
bool is_template(const void* object);

// Puts a record into the attribute list (replacing the entry of the same
// key), keeping its own copy of a text or of the record a reference names.
Status template_attribute_put(TemplatePart* part, const ArgRecord& record, int32_t value_form,
                              bool hidden);
const TemplateAttrEntry* template_attribute_find(const TemplatePart* part, int32_t key);
// Appends a nested definition to the list.
Status template_nested_add(TemplatePart* part, HostString* name, void* object, bool in_place);
// Puts a reference entry ({key, 28, count 1} naming a copy of `inner`),
// replacing the entry of the same key.
Status template_reference_put(TemplatePart* part, int32_t key, const ArgRecord& inner, bool hidden);
// Appends a declaration to the end of the DYNAMIC (1), MVAR (2) or NMVAR (3)
// list, allocating the scratch record when there is none.
Status template_declaration_append(TemplatePart* part, int32_t list, const DeclarationEntry& entry);
// Sets switch `bit` in both blocks.
void template_switch_set(TemplatePart* part, int32_t bit, bool on);

void template_classes_start(HostClass* base);
// Binds the base template's load (184).
void template_load_start(HostClass* base);

}  // namespace qor::host
