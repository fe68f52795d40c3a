// The easel's default font as the current style of a free-standing script
// document, for the commands and benchmarks that measure text in one
// without starting it.
#include "common/abi/document.h"
#include "common/abi/easel.h"
#include "common/abi/output.h"
#include "common/invoke.h"
#include "host/host.h"

namespace qor::host {

Status script_document_default_font(void* document, DefaultFontStyle* out) {
  ArgRecord r[2] = {arg_object(ARG_EASEL, nullptr), arg_pointer(ARG_STYLE_RECORD, nullptr)};
  Status s = object_get_attributes(document, 2, r);
  if (s < 0 || r[0].as_ptr() == nullptr) return s;
  ArgRecord easel = arg_object(ARG_EASEL, r[0].as_ptr());
  if ((s = object_new("script", "font", &out->font, 1, &easel)) < 0) return s;
  ArgRecord record = arg_pointer(0, nullptr);
  if ((s = invoke_method(out->font, nullptr, MID_FONT_RECORD_GET, 1, &record)) < 0) return s;
  out->style.assign(kStyleRecordEntries, arg_empty(0));
  if (const auto* style = static_cast<const ArgRecord*>(r[1].as_ptr()); style != nullptr) {
    out->style.assign(style, style + kStyleRecordEntries);
  }
  out->style[kStyleSlotFontRecord] = arg_pointer(ARG_FONT_RECORD, record.as_ptr());
  ArgRecord set = arg_pointer(ARG_STYLE_RECORD, out->style.data());
  return object_set_attributes(document, 1, &set);
}

void default_font_style_clear(DefaultFontStyle* out) {
  if (out->font != nullptr) object_destroy(out->font);
  out->font = nullptr;
  out->style.clear();
}

}  // namespace qor::host
