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

Status script_element_define_class(ClassRequest* request);

}  // namespace qor::script
