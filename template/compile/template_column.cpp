#include "template/compile/template_column.h"

#include "template/compile/template_completion.h"

namespace qor::tmpl {

Status template_column_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion();
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
