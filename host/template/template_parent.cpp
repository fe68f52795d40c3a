// The parent template of a loaded template: the item that its PARENT
// attribute names, loaded from the template store and kept (and released)
// with the template.
#include <string>
#include <string_view>

#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "host/internal.h"
#include "host/services.h"
#include "host/store/store.h"
#include "host/template/template_instance.h"

namespace qor::host {
namespace {

// Parents of parents are loaded one inside the other; a chain that names
// itself again stops here.
constexpr int kMaxParentDepth = 32;
int g_parent_depth = 0;

std::string_view parent_name_of(const TemplatePart* part) {
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    if (e->record.key != ATTR_PARENT) continue;
    if (e->record.type == AT_STRING && e->record.value.ptr != nullptr) {
      const auto* s = static_cast<const HostString*>(e->record.value.ptr);
      return {s->text, s->length};
    }
    if (e->record.type == AT_TEXT) return {e->record.text(), e->record.text_length()};
  }
  return {};
}

}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

using host::store_load_object;
using host::template_host_fields;
using host::template_part;
using host::TemplateHostFields;

Status host_template_parent_load(void* object) {
  if (object == nullptr) return ST_ARG_REJECTED;
  TemplatePart* part = template_part(object);
  TemplateHostFields* fields = template_host_fields(part);
  if (part->parent_template != nullptr) return ST_OK;
  const std::string_view name = host::parent_name_of(part);
  if (name.empty()) return ST_OK;
  if (host::g_parent_depth >= host::kMaxParentDepth) {
    host::host_message(990, 70, {std::string(name), std::to_string(host::kMaxParentDepth)});
    return ST_LOAD_FAILED;
  }
  ++host::g_parent_depth;
  void* parent = nullptr;
  const Status s = store_load_object(name, &parent);
  --host::g_parent_depth;
  if (s < 0) return s;
  part->parent_template = parent;
  fields->loaded_parent = parent;
  return ST_OK;
}

}  // namespace qor::hostimpl
