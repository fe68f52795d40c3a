// SCRIPT.ELEMENTMGR, for now: it keeps the text (153) of each put (164) and
// answers it unchanged (878) until it is emptied (196). Inline formatting
// replaces the unchanged answer with the formatted elements.
#include "script/inline/element_manager.h"

#include <new>
#include <string>

#include "common/abi/event_record.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "common/invoke.h"
#include "script/script_classes.h"

namespace qor::script {

namespace {

struct ElementManagerPart {
  std::string* text;
};

ElementManagerPart* part(void* object, const BindingData* data) {
  return instance_part<ElementManagerPart>(object, data);
}

Status elementmgr_create(void* first, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  void* object = nullptr;
  const Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  part(object, data)->text = new (std::nothrow) std::string();
  return part(object, data)->text != nullptr ? ST_OK : ST_NO_MEMORY;
}

Status elementmgr_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  delete part(object, data)->text;
  part(object, data)->text = nullptr;
  return destroy_through_parent(object, data, count, args);
}

Status elementmgr_put(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  std::string* text = part(object, data)->text;
  const ArgRecord* given = arg_find(count, args, EVK_TEXT);
  if (text == nullptr) return ST_NO_MEMORY;
  if (given != nullptr && given->type == AT_TEXT && given->address != nullptr) {
    text->append(given->text(), given->text_length());
  }
  return ST_OK;
}

Status elementmgr_text(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  const std::string* text = part(object, data)->text;
  args[0] = text != nullptr ? arg_text(0, text->data(), static_cast<uint32_t>(text->size()))
                            : arg_text(0, nullptr, 0);
  return ST_OK;
}

Status elementmgr_clear(void* object, const BindingData* data, int32_t, int32_t, ArgRecord*) {
  if (part(object, data)->text != nullptr) part(object, data)->text->clear();
  return ST_OK;
}

constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &elementmgr_create},
    {MID_DESTROY, &elementmgr_destroy},
    {MID_PUT, &elementmgr_put},
    {MID_ELEMENTS_TEXT, &elementmgr_text},
    {MID_ELEMENTS_CLEAR, &elementmgr_clear},
};

}  // namespace

Status script_elementmgr_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "ELEMENTMGR",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .instance_size = sizeof(ElementManagerPart)};
  return class_define(request, kSpec);
}

}  // namespace qor::script
