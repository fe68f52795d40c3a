// SCRIPT.ELEMENT: one piece of a text value that inline formatting made (a
// text run, blanks, a line break, an inline function, a span with its
// children), measured when made, collected as text or rendered as events.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/inline_element.h"
#include "common/abi/status.h"

namespace qor::script {

// The ordered elements of a manager or of a span; each element is owned.
using ElementList = ElementArray;

// Appends an element (ST_NO_MEMORY when the array cannot grow).
Status element_list_push(ElementList& list, void* element);
// Destroys every element of the list and empties it; the first failure.
Status element_list_clear(ElementList& list);
// Releases the array itself after clearing it.
Status element_list_free(ElementList*& list);

// A new element through the element class, with the creation records
// (kind, text, easel, style, ...); a span's children list is written back
// into its ARG_EL_CHILDREN record.
Status element_new(ArgRecord* records, int32_t count, void** out);

Status script_element_define_class(ClassRequest* request);

}  // namespace qor::script
