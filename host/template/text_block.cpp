// The host's side of the text block family. An element's text is a compiled
// expression held as the hidden attribute 283, which the element owns: the
// load reads it back from the text block's frame, the destroy frees it.
#include "host/template/text_block.h"

#include "common/abi/table_template.h"
#include "host/internal.h"
#include "host/template/frame_reader.h"
#include "host/template/template_instance.h"

namespace qor::host {
namespace {

TemplateAttrEntry* text_entry(void* object) {
  for (TemplateAttrEntry* e = template_part(object)->attributes; e != nullptr; e = e->next) {
    if (e->record.key == ATTR_COMPUTE && e->record.type == AT_HANDLE) return e;
  }
  return nullptr;
}

Status text_block_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  if (TemplateAttrEntry* e = text_entry(object)) {
    expr_free(static_cast<ExprNode*>(e->record.as_ptr()));
    e->record.value.ptr = nullptr;
  }
  return destroy_through_parent(object, data, count, args);
}

Status text_block_load(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  return load_frame(object, data, count, args, [](const FrameReader& f, int16_t tag) {
    if (tag != ATTR_COMPUTE) return ST_LOAD_FAILED;
    ExprNode* text = nullptr;
    Status s = f.expression(&text);
    if (s < 0) return s;
    if (TemplateAttrEntry* e = text_entry(f.object)) {
      expr_free(static_cast<ExprNode*>(e->record.as_ptr()));
      e->record.value.ptr = nullptr;
    }
    ArgRecord rec = arg_handle(static_cast<int16_t>(-ATTR_COMPUTE), text);
    s = object_set_attributes(f.object, 1, &rec);
    if (s < 0) expr_free(text);
    return s;
  });
}

}  // namespace

std::string text_block_dump(void* object, int depth) {
  const TemplateAttrEntry* e = text_entry(object);
  if (e == nullptr || e->record.as_ptr() == nullptr) return {};
  return std::string(static_cast<size_t>(depth) * 2, ' ') + "text " +
         expr_to_text(static_cast<const ExprNode*>(e->record.as_ptr())) + "\n";
}

void text_block_class_start(HostClass* cls) {
  if (cls->full != "TEMPLATE.TEXTBLOCK") return;
  host_bind(cls, MID_LOAD, &text_block_load);
  host_bind(cls, MID_DESTROY, &text_block_destroy);
}

}  // namespace qor::host
