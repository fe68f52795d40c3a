// SCRIPT.ELEMENT: one piece of a text value that inline formatting made (a
// text run, blanks, a line break, an inline function, a span with its
// children), measured when made, collected as text or rendered as events.
// A manager's elements and a span's children are host lists of element
// objects (common/object_list.h), their holder destroying the elements
// with the list.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/inline_element.h"
#include "common/abi/status.h"

namespace qor::script {

// A new element through the element class, with the creation records
// (kind, text, easel, style, ...); a span's children list is written back
// into its ARG_EL_CHILDREN record.
Status element_new(ArgRecord* records, int32_t count, void** out);

Status script_element_define_class(ClassRequest* request);

}  // namespace qor::script
