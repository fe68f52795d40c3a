#include "template/compile/template_title.h"

#include "template/compile/template_completion.h"

namespace qor::tmpl {

Status template_title_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion();
  return class_define(request, kSpec);
}

Status template_xtitltext_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion();
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
