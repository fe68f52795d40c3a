// The element writer pattern of the graph description: the pairs a writer
// puts into the view's attribute list and the events it fires at the
// view's graph document.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/graph_view.h"
#include "common/abi/status.h"
#include "graph/describe/describe_names.h"

namespace qor::graph {

// Pairs, put with MID_PUT as two counted texts.
Status put_text_attribute(void* list, std::string_view name, std::string_view value);
// "%-32g": the number left-aligned in 32 characters.
Status put_number_attribute(void* list, const char* name, int32_t name_length, double value);
Status put_integer_attribute(void* list, const char* name, int32_t name_length, int32_t value);
// "%g" and the unit's name.
Status put_length_attribute(void* list, std::string_view name, double value, int32_t unit);
Status put_pixel_attribute(void* list, std::string_view name, int32_t value);
Status put_boolean_attribute(void* list, std::string_view name, bool value);
// The table's row of the value; nothing for a value outside the table.
Status put_enum_attribute(void* list, std::string_view name, const NameTable& table, int32_t value);
// The colour as "CX" text through the view's 1409; nothing for a colour that
// begins with a blank or converts to no text.
Status put_colour_attribute(void* view, std::string_view name, const char* colour, int32_t length);
// A colour specification as "CX" text through the view's 1409, into `out`
// of `capacity` bytes; `result` is empty when it converts to no text.
Status colour_to_cx(void* view, std::string_view colour, char* out, int32_t capacity,
                    std::string_view* result);

// The event forms, fired with MID_EVENT on the view's graph document; the
// forms that carry the attribute list clear it after the event.
Status fire_element_start(GraphViewInstance* v, std::string_view name);
Status fire_element_finish(GraphViewInstance* v, std::string_view name);
Status fire_element_with_attributes(GraphViewInstance* v, std::string_view name,
                                    std::string_view id = {});
// A finish that hands the pairs over with it, then clears the list.
Status fire_element_finish_with_attributes(GraphViewInstance* v, std::string_view name);
// An empty element whose value is `value`, carrying no pairs.
Status fire_value_element(GraphViewInstance* v, std::string_view name, std::string_view value);
// The same, leaving the pairs in the list for the element that follows.
Status fire_element_keeping_attributes(GraphViewInstance* v, std::string_view name);
Status fire_empty_element(GraphViewInstance* v, std::string_view name, std::string_view id = {});
// An empty element carrying the pairs, leaving them for the next element.
Status fire_empty_element_keeping(GraphViewInstance* v, std::string_view name);
Status fire_empty_element_object(GraphViewInstance* v, std::string_view name);

// Events of the view's accessible document: a start or finish part, or an
// element complete in one call, with or without the view's attribute list
// (which they leave as it is).
enum class AccessibleForm : uint8_t { Start, Finish, Empty };
Status fire_accessible(GraphViewInstance* v, std::string_view name, AccessibleForm form,
                       bool with_attributes);

// Writes "Exited." for a writer method when bit 0 of the view's trace word is set.
void writer_exited(void* view, int32_t method);

}  // namespace qor::graph
