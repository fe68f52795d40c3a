#include "template/compile/template_tree.h"

#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "template/compile/template_completion.h"
#include "tree_grammar.h"

namespace qor::tmpl {

namespace {

// Installs the tree grammar's builder in the grammar-builder cell and leaves
// the compile to the base template, whose statements are all the tree has.
Status template_tree_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  host_callback_make(reinterpret_cast<void*>(&template_tree_grammar), &part->grammar_builder,
                     part->memory_context, g_module_data);
  return invoke_method(instance, data->parent, MID_COMPILE, count, args);
}

constexpr MethodSpec kMethods[] = {{MID_COMPILE, &template_tree_compile}};

}  // namespace

Status template_tree_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kMethods);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
