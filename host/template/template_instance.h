// The host's part of the base template TEMPLATE.TEMPLATE: what it keeps in
// the instance besides the fields that the template compiler reads, and the
// entry points the rest of the host and the driver use.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/host_types.h"
#include "common/abi/status.h"
#include "common/abi/template_part.h"

namespace qor::host {

struct HostClass;

// Kept in TemplatePart::host_reserved.
struct TemplateHostFields {
  uint32_t class_flags;  // what TemplatePart::class_flags points at
  uint8_t anonymous;     // attribute 4795: made by an unnamed DEFINE
  uint8_t unused[3];
  HostString* kind_text;        // attribute 1815: the text the creator handed over
  TemplateAttrEntry* last_set;  // the entry a following {633, form} applies to
  void* loaded_parent;          // the PARENT template the host loaded for this one
  void* nested_index;           // NestedIndex: the nested definitions by folded name
};
static_assert(sizeof(TemplateHostFields) <= sizeof(TemplatePart{}.host_reserved));

TemplatePart* template_part(void* object);
// Whether the object's class is family.name or derives from it.
bool object_derives_from(const void* object, std::string_view family, std::string_view name);
// Whether the object's class is the base template or derives from it: only
// such an object has the template's data region.
bool is_template(const void* object);
TemplateHostFields* template_host_fields(TemplatePart* part);
// Whether the template releases an object held as the value of an
// attribute record set under this (positive) key: a style block, or a
// collection.
bool template_owns_attribute_object(const ArgRecord& record);

// Binds the base template's host methods and attribute entries.
void template_class_start(HostClass* cls);
// Binds the base template's load (184), which reads back the base frame.
void template_load_start(HostClass* cls);

}  // namespace qor::host
