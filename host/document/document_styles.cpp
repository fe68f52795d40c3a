// Style scopes (803/804), document start and end (805/806) and text
// preparation (918) of the generic document, and the small style object
// whose attributes set-up fills (1879 style switch, 486 style mode).
#include <cstddef>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/internal.h"

namespace qor::host {

// 803: opens a style scope.
Status document_style_push(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ++document_part(object)->style_scope_depth;
  return ST_OK;
}

// 804: closes the innermost scope; closing with none open changes nothing.
Status document_style_pop(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GenericDocumentPart* part = document_part(object);
  if (part->style_scope_depth > 0) --part->style_scope_depth;
  return ST_OK;
}

// 805: nothing is written before the tagset's own start events; the
// document has started (attribute 708).
Status document_start(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  document_part(object)->started = 1;
  return ST_OK;
}

// 806: what the document wrote reaches its files.
Status document_end(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return document_streams_flush(object);
}

// 918 {0: text}, {396}, {1780}: the prepared text is the text itself; it
// stays valid for as long as the caller's text does.
Status document_prepare_text(void* object, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  std::string_view text;
  if (args == nullptr || count < 1 || !record_text(&args[0], &text)) {
    host_message(990, 4, {std::to_string(MID_PREPARE_TEXT)});
    return ST_ARG_REJECTED;
  }
  GenericDocumentPart* part = document_part(object);
  part->prepared_text = TextInsert{text.data(), static_cast<uint32_t>(text.size()), 0};
  return ST_OK;
}

namespace {
struct DocStylePart {
  int32_t style_off;   // 1879
  int32_t style_mode;  // 486
};
}  // namespace

void document_style_class_start() {
  static const AttrRow kRows[] = {
      host_attr_row(ARG_STYLE_OFF, offsetof(DocStylePart, style_off), ATTR_PLAIN, AT_INT),
      host_attr_row(ARG_STYLE_MODE, offsetof(DocStylePart, style_mode), ATTR_PLAIN, AT_INT)};
  host_class_define({"ZODIR", "DOC_STYLE", "RPX.RPX", sizeof(DocStylePart), nullptr, 0, kRows, 2});
}

}  // namespace qor::host
