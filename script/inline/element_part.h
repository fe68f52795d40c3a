// The record of a SCRIPT.ELEMENT as the element's own operations see it
// (the element class and its split), with the helpers both use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/status.h"
#include "script/inline/element.h"

namespace qor::script {

// The bytes an element's text lies in. The remainder a split cuts from a
// text keeps lying in the text's block, so that a cut copies nothing of the
// rest; a block may have room after its text to grow by joins. It goes
// with its last user.
struct TextBlock;

// The element's record; the first fields are its attributes.
struct ElementPart {
  uint64_t text_length;  // ATTR_EL_TEXT, a text the element holds
  char* text;            // in `block`
  TextBlock* block;
  void* children;         // ATTR_EL_CHILDREN: a span's host list
  ArgRecord* style;       // the StyleRecord measured with
  ArgRecord* span_style;  // ATTR_EL_SPAN_STYLE
  void* pool;             // the memory context it was made in
  void* easel;
  int32_t kind;
  int32_t flags;
  int32_t height;
  int32_t width;
  int32_t repeat;
  int32_t count;
  int32_t shift;
  int32_t spare;
};

// The element's text.
std::string_view element_text(const ElementPart* p);
// Replaces the element's text with a copy of `text` (which may lie in the
// text it replaces).
Status element_text_set(ElementPart* p, std::string_view text);
// The element's text becomes its bytes from `from` to `to` (each between
// two characters), copied by the host's text service into a block of its
// own.
Status element_text_keep(ElementPart* p, size_t from, size_t to);
// `to` holds the text of `from` from byte `offset` on, lying where it lies.
void element_text_share(ElementPart* to, const ElementPart* from, size_t offset);
// The easel's height and width for a text (MID_MEASURE_TEXT) or for one
// blank or line (MID_BLANK_EXTENT, MID_LINE_EXTENT), in the element's
// style; nothing without an easel.
Status element_easel_measure(ElementPart* p, int32_t method, std::string_view text, int32_t* height,
                             int32_t* width);

// MID_ELEMENT_SPLIT.
Status script_element_split(void* object, const BindingData* data, int32_t number, int32_t count,
                            ArgRecord* args);

}  // namespace qor::script
