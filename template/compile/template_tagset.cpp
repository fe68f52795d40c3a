#include "template/compile/template_tagset.h"

#include "template/compile/template_completion.h"

namespace qor::tmpl {

Status template_tagset_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = module_template_spec("TAGSET", 288);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
