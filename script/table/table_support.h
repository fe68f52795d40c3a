// What the script table, row and cell classes share: their records, calls
// on the parent class and on other objects, and the values of a style record.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/document.h"
#include "common/abi/script_table.h"
#include "common/abi/status.h"

namespace qor::script {

#define SCRIPT_TRY(call)                   \
  do {                                     \
    const Status try_status = (call);      \
    if (try_status < 0) return try_status; \
  } while (0)

template <class T>
T* table_part(void* object) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

// The parent class's method; a number no parent binds is no step.
Status parent_call(void* self, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args);
// A method on another object from its own class; no object or a number
// nobody binds is no step.
Status object_call(void* object, int32_t number, int32_t count = 0, ArgRecord* args = nullptr);
// A new object of a class by name (MID_NEW_OBJECT with family, class, the
// out record and at most 21 further records).
Status class_new(const char* family, const char* name, std::initializer_list<ArgRecord> extra,
                 void** out);
// The caller's array as a continuation.
ArgRecord continuation(int32_t count, ArgRecord* args);
// MID_EVENT on a document: {0: event}, then the records (no document: nothing).
Status fire_event(void* document, int32_t event, std::initializer_list<ArgRecord> records);

// Writes an int32 into every record with the key (continuations followed),
// from the record at `start` on.
void rewrite_int(int32_t count, ArgRecord* args, int16_t key, int32_t value, int32_t start = 0);

// One attribute of another object: an int32 (0 when the object holds none),
// a pointer or an object (null when none).
Status attribute_int(void* object, int16_t key, int32_t* out);
Status attribute_pointer(void* object, int16_t key, void** out);
Status attribute_set_int(void* object, int16_t key, int32_t value);
// A double attribute (an integer one counts as its value; 0 when the object
// holds none).
Status attribute_double(void* object, int16_t key, double* out);

// The event a table fires for a role: its kind's row from the table start,
// else the kind's own.
int32_t table_role_event(const ScriptTableRecord* t, int32_t role);
// The viewport a table is placed in: its own (5143), else the document's.
Status table_viewport(const ScriptTableRecord* t, void** viewport);

// The document's page-layout record (its 2842); null when it keeps none.
Status document_layout(void* document, const PageLayoutRecord** out);

// The offset of an item `item` wide in `avail` by a justification code
// (L, C, R or D; any other code offsets by the item's width).
int32_t justify_offset(int32_t code, int32_t avail, int32_t item);

// The sum of the widths of the columns the current panel shows (every
// column of a table without panels).
int32_t table_visible_width(const ScriptTableRecord* t);

// The document's texts 2942 and 2943 as text records (empty when it holds
// none or refuses them).
void document_texts(void* document, ArgRecord out[2]);

// Values of a style record (an array of records indexed by style
// attribute): a number counts when its entry points to a double (truncated
// toward zero; NaN or infinite counts as 0), a text is the entry's counted
// text. A null record has neither.
int32_t style_int(const ArgRecord* style, int32_t entry);
std::string_view style_text(const ArgRecord* style, int32_t entry);

// A holder's use of a style record (its use count 2131): retaining (+1)
// or releasing (-1) a count not yet held starts it at the delta.
void style_use(ArgRecord* style, int32_t delta);

}  // namespace qor::script
