// The record of a SCRIPT.ELEMENT as the element's own operations see it
// (the element class and its split), with the helpers both use.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/status.h"
#include "script/inline/element.h"

namespace qor::script {

// The element's record; the first fields are its attributes.
struct ElementPart {
  uint64_t text_length;  // ATTR_EL_TEXT, a plain text the element owns
  char* text;
  ElementList* children;  // ATTR_EL_CHILDREN
  ArgRecord* style;       // the StyleRecord measured with
  ArgRecord* span_style;  // ATTR_EL_SPAN_STYLE
  int32_t kind;
  int32_t flags;
  int32_t height;
  int32_t width;
  int32_t repeat;
  int32_t count;
  int32_t shift;
  int32_t spare;
  void* easel;
};

// Replaces the element's text with a copy of `text` (which may lie in the
// text it replaces).
Status element_text_set(ElementPart* p, std::string_view text);
// The element's easel's height and width for a text (MID_MEASURE_TEXT) or
// for one blank or line (MID_BLANK_EXTENT, MID_LINE_EXTENT), in the
// element's style; nothing without an easel.
Status element_easel_measure(ElementPart* p, int32_t method, std::string_view text, int32_t* height,
                             int32_t* width);

// MID_ELEMENT_SPLIT.
Status script_element_split(void* object, const BindingData* data, int32_t number, int32_t count,
                            ArgRecord* args);

}  // namespace qor::script
