#include "tagset/document/tagset_document.h"

#include "common/class_define.h"
#include "tagset/tagset_classes.h"

namespace qor::tagset {

Status tagset_document_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "DOCUMENT",
                                      .parent = "ZODIR.DOCUMENT",
                                      .module_text = kModuleText,
                                      .instance_size = kTagsetDocumentSize};
  return class_define(request, kSpec);
}

}  // namespace qor::tagset
