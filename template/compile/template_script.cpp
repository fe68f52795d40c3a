#include "template/compile/template_script.h"

#include "template/compile/template_completion.h"

namespace qor::tmpl {

Status template_script_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = module_template_spec("SCRIPT", 384);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
