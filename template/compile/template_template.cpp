#include "template/compile/template_template.h"

#include "common/abi/vocabulary.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_template_store.h"

namespace qor::tmpl {

namespace {

constexpr MethodSpec kMethods[] = {
    {MID_PLAIN_TEXT, &template_base_plain_text},
    {MID_SAVE_TO_STORE, &template_base_save_to_store},
    {MID_SAVE, &template_base_save},
    {MID_WRITE_SOURCE, &template_base_write_source},
    {MID_WRITE_ATTRIBUTES, &template_base_write_attributes},
};

}  // namespace

Status template_template_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = [] {
    ClassSpec spec = host_template_completion();
    spec.methods = kMethods;
    spec.method_count = row_count(kMethods);
    return spec;
  }();
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
