// SCRIPT.DOCUMENT's text blocks, paragraphs and headings.
#include "script/document/script_text_blocks.h"

#include "common/abi/document.h"
#include "common/abi/easel.h"
#include "common/abi/output.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "script/table/table_support.h"

namespace qor::script {

namespace {

// A block kind: its start and end methods, its table kind and style
// element when the caller names none.
struct TextBlockKind {
  // Also the context method that both the style push and the style pop name, so that a block's end
  // closes the scope its start opened.
  int32_t start;
  int32_t end;
  // Used only when the caller passes no usable table kind record: 8 for a paragraph, 38 for a
  // heading.
  int32_t table_kind;
  const char* element;
};
constexpr TextBlockKind kTextBlockKinds[] = {
    {MID_PARAGRAPH_START, MID_PARAGRAPH_END, 8, "Paragraph"},
    {MID_HEADING_START, MID_HEADING_END, 38, "Heading"},
};

// Start and end numbers lead to the same entry, so either half of a block sees the same defaults.
// A number in neither column falls back to the paragraph entry.
const TextBlockKind& kind_of(int32_t method) {
  for (const TextBlockKind& k : kTextBlockKinds) {
    if (k.start == method || k.end == method) return k;
  }
  return kTextBlockKinds[0];
}

}  // namespace

Status script_document_text_block(void* object, const BindingData*, int32_t, int32_t count,
                                  ArgRecord* args) {
  const ArgRecord* text = arg_find(count, args, ARG_TEXT);
  // A missing record, one of another type and an empty text count alike as no text and only
  // advance the line.
  if (text == nullptr || text->type != AT_TEXT || text->text_length() == 0) {
    return invoke_method(object, nullptr, MID_LINE_ADVANCE, 0, nullptr);
  }
  // Start and end get the same records, so the style scope is pushed and popped with the same
  // continuation. The end runs only after the start succeeded.
  SCRIPT_TRY(invoke_method(object, nullptr, MID_PARAGRAPH_START, count, args));
  return invoke_method(object, nullptr, MID_PARAGRAPH_END, count, args);
}

Status script_document_block_start(void* object, const BindingData*, int32_t number, int32_t count,
                                   ArgRecord* args) {
  const TextBlockKind& k = kind_of(number);
  const ArgRecord* kind = arg_find(count, args, ARG_TABLE_KIND);
  const ArgRecord* element = arg_find(count, args, ARG_STYLE_ELEMENT);
  // The context method comes first and the caller's own records follow as a continuation.
  ArgRecord push[2] = {arg_int(ARG_CONTEXT_METHOD, k.start), continuation(count, args)};
  SCRIPT_TRY(invoke_method(object, nullptr, MID_STYLE_PUSH, 2, push));
  ArgRecord table = arg_int(ARG_TABLE_KIND, arg_whole_number(kind, k.table_kind));
  SCRIPT_TRY(invoke_method(object, nullptr, MID_TABLE_START, 1, &table));
  SCRIPT_TRY(invoke_method(object, nullptr, MID_ROW_START, 0, nullptr));
  // The caller's style element wins only as non-empty text; otherwise the kind's own name is used.
  ArgRecord cell[2] = {element != nullptr && element->type == AT_TEXT && element->text_length() > 0
                           ? *element
                           : arg_text(ARG_STYLE_ELEMENT, k.element),
                       continuation(count, args)};
  return invoke_method(object, nullptr, MID_CELL_START, 2, cell);
}

Status script_document_block_end(void* object, const BindingData*, int32_t number, int32_t count,
                                 ArgRecord* args) {
  const TextBlockKind& k = kind_of(number);
  // Closing runs in the reverse order of the start: cell, row, table, then style scope.
  SCRIPT_TRY(invoke_method(object, nullptr, MID_CELL_END, 0, nullptr));
  SCRIPT_TRY(invoke_method(object, nullptr, MID_ROW_END, 0, nullptr));
  SCRIPT_TRY(invoke_method(object, nullptr, MID_TABLE_END, 0, nullptr));
  // The pop names the start method, not the end method, because that is what the push was given.
  ArgRecord pop[2] = {arg_int(ARG_CONTEXT_METHOD, k.start), continuation(count, args)};
  return invoke_method(object, nullptr, MID_STYLE_POP, 2, pop);
}

}  // namespace qor::script
