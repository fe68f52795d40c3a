#include "measured/document/measured_doc.h"

#include "common/class_define.h"
#include "measured/measured_classes.h"

namespace qor::measured {

Status measured_doc_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "DOC",
                                      .parent = "MARKUP.DOCUMENT",
                                      .module_text = kModuleText,
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

}  // namespace qor::measured
