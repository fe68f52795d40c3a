// Registration values of the template compiler's classes.
#pragma once
#include <cstdint>

#include "common/class_define.h"
#include "template/template_classes.h"

namespace qor::tmpl {

// A template class that the host registers: the constructor only binds the
// module's methods onto the class the request names.
constexpr ClassSpec host_template_completion() {
  return {.host_owned = true};
}

// The same with the methods the module binds.
template <uint32_t N>
constexpr ClassSpec host_template_completion(const MethodSpec (&methods)[N]) {
  return {.methods = methods, .method_count = N, .host_owned = true};
}

// A template class that this module registers under TEMPLATE.TEMPLATE.
constexpr ClassSpec module_template_spec(const char* class_name, uint32_t instance_size) {
  return {.family = "TEMPLATE",
          .class_name = class_name,
          .parent = "TEMPLATE.TEMPLATE",
          .module_text = kModuleText,
          .instance_size = instance_size};
}

// The same with the class's method and attribute rows.
template <uint32_t M, uint32_t A>
constexpr ClassSpec module_template_spec(const char* class_name, uint32_t instance_size,
                                         const MethodSpec (&methods)[M],
                                         const AttrSpec (&attributes)[A]) {
  ClassSpec spec = module_template_spec(class_name, instance_size);
  spec.methods = methods;
  spec.method_count = M;
  spec.attributes = attributes;
  spec.attribute_count = A;
  return spec;
}

}  // namespace qor::tmpl
