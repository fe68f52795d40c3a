#include "template/compile/template_text_blocks.h"

#include "template/compile/template_completion.h"

namespace qor::tmpl {

Status template_list_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion();
  return class_define(request, kSpec);
}

Status template_item_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion();
  return class_define(request, kSpec);
}

Status template_paragraph_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion();
  return class_define(request, kSpec);
}

Status template_textblock_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion();
  return class_define(request, kSpec);
}

Status template_heading_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion();
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
