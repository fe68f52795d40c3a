#include "script/document/script_document.h"

#include "common/class_define.h"
#include "script/script_classes.h"

namespace qor::script {

Status script_document_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "DOCUMENT",
                                      .parent = "TAGSET.DOCUMENT",
                                      .module_text = kModuleText,
                                      .instance_size = kScriptDocumentSize};
  return class_define(request, kSpec);
}

}  // namespace qor::script
