/*
 * Turns names and values into text pairs in an attribute list and fires element events that carry
 * them to the view's graph document or accessible document. A writer first puts its pairs, then
 * fires a form that carries the list; the clearing forms empty it so the next element starts with
 * none. The list belongs to the view and is shared by its writers, so a pair put before the wrong
 * event ends up on the wrong element. Statuses below zero are failures and are passed straight
 * back to the caller.
 */
#include "graph/describe/describe_events.h"

#include <cstring>

#include "common/abi/document.h"
#include "common/abi/media.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

ArgRecord text_record(std::string_view text) {
  return arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size()));
}

Status clear_list(GraphViewInstance* v) {
  return invoke_method(v->gendoc.attribute_list, nullptr, MID_CLEAR, 0, nullptr);
}

// The list is cleared only after an event that succeeded, so a failed event leaves its pairs in
// place. A failed clear replaces the event's status; otherwise the event's own status is returned,
// even when it is a positive one.
Status fire(GraphViewInstance* v, ArgRecord* args, int32_t count, bool carries_list) {
  const Status s = invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, count, args);
  if (s < 0 || !carries_list) return s;
  const Status c = clear_list(v);
  return c < 0 ? c : s;
}

// Appends two records, or three with an id, from index n and returns the new count. The caller's
// array needs that room: fire_empty_element starts at 2 and with an id fills all 5 of its records.
int32_t list_records(GraphViewInstance* v, ArgRecord* args, int32_t n, std::string_view id) {
  if (!id.empty()) {
    args[n++] = arg_text(ARG_REF_ID, id.data(), static_cast<uint32_t>(id.size()));
  }
  args[n++] = arg_make(ARG_ATTRIBUTE_LOOKUP, AT_CALLBACK, arg_bits(v->gendoc.attribute_lookup));
  args[n++] = arg_handle(ARG_ATTRIBUTE_LIST, v->gendoc.attribute_list);
  return n;
}

}  // namespace

Status put_text_attribute(void* list, std::string_view name, std::string_view value) {
  ArgRecord pair[2] = {text_record(name), text_record(value)};
  return invoke_method(list, nullptr, MID_PUT, 2, pair);
}

// The blanks that pad the number belong to the value: 1.5 is put as "1.5" followed by 29 blanks.
Status put_number_attribute(void* list, const char* name, int32_t name_length, double value) {
  char buffer[100];
  const int32_t n = host_format_text(buffer, sizeof buffer, "%-32g", value);
  return put_text_attribute(list, {name, static_cast<size_t>(name_length)},
                            {buffer, static_cast<size_t>(n)});
}

Status put_integer_attribute(void* list, const char* name, int32_t name_length, int32_t value) {
  char buffer[100];
  const int32_t n = host_format_text(buffer, sizeof buffer, "%d", value);
  return put_text_attribute(list, {name, static_cast<size_t>(name_length)},
                            {buffer, static_cast<size_t>(n)});
}

// The unit indexes kUnitNames without a range check, so the caller must pass a valid row. The name
// is printed with an explicit length because a string view need not end in a zero byte.
Status put_length_attribute(void* list, std::string_view name, double value, int32_t unit) {
  char buffer[40];
  const std::string_view u = kUnitNames[unit];
  const int32_t n = host_format_text(buffer, sizeof buffer, "%g%.*s", value,
                                     static_cast<int>(u.size()), u.data());
  return put_text_attribute(list, name, {buffer, static_cast<size_t>(n)});
}

Status put_pixel_attribute(void* list, std::string_view name, int32_t value) {
  char buffer[40];
  const int32_t n = host_format_text(buffer, sizeof buffer, "%d%s", value, "px");
  return put_text_attribute(list, name, {buffer, static_cast<size_t>(n)});
}

Status put_boolean_attribute(void* list, std::string_view name, bool value) {
  return put_text_attribute(list, name, kBooleanNames[value ? 1 : 0]);
}

// A value outside the table returns ST_OK, so the attribute is simply absent and the caller's
// element still goes out.
Status put_enum_attribute(void* list, std::string_view name, const NameTable& table,
                          int32_t value) {
  if (!table.holds(value)) return ST_OK;
  return put_text_attribute(list, name, table[value]);
}

Status colour_to_cx(void* view, std::string_view colour, char* out, int32_t capacity,
                    std::string_view* result) {
  // The second record is the output buffer: it goes in with the capacity as its length, and the
  // length of the converted text is read back from it. The result points into `out`, so it must
  // not outlive that buffer.
  ArgRecord args[2] = {arg_text(ARG_MAIN, colour.data(), static_cast<uint32_t>(colour.size())),
                       arg_text(ARG_MAIN, out, static_cast<uint32_t>(capacity))};
  const Status s = invoke_method(view, nullptr, MID_GV_COLOUR_TO_CX, 2, args);
  *result = s < 0 ? std::string_view() : std::string_view(out, args[1].text_length());
  return s;
}

Status put_colour_attribute(void* view, std::string_view name, const char* colour, int32_t length) {
  if (colour == nullptr || length <= 0 || colour[0] == ' ') return ST_OK;
  char buffer[40];
  std::string_view cx;
  const Status s =
      colour_to_cx(view, {colour, static_cast<size_t>(length)}, buffer, sizeof buffer, &cx);
  if (s < 0 || cx.empty()) return s;
  // The pair goes into the view's own list, not one chosen by the caller. The text still lies in
  // the local buffer here, so it has to be put before returning.
  return put_text_attribute(graph_view_instance(view)->gendoc.attribute_list, name, cx);
}

Status fire_element_start(GraphViewInstance* v, std::string_view name) {
  ArgRecord args[1] = {text_record(name)};
  return fire(v, args, 1, false);
}

Status fire_element_finish(GraphViewInstance* v, std::string_view name) {
  ArgRecord args[2] = {text_record(name), arg_int(ARG_FINISH, 1)};
  return fire(v, args, 2, false);
}

Status fire_element_with_attributes(GraphViewInstance* v, std::string_view name,
                                    std::string_view id) {
  ArgRecord args[4] = {text_record(name)};
  return fire(v, args, list_records(v, args, 1, id), true);
}

Status fire_element_finish_with_attributes(GraphViewInstance* v, std::string_view name) {
  ArgRecord args[4] = {text_record(name), arg_int(ARG_FINISH, 1)};
  return fire(v, args, list_records(v, args, 2, {}), true);
}

Status fire_value_element(GraphViewInstance* v, std::string_view name, std::string_view value) {
  ArgRecord args[3] = {text_record(name), arg_int(ARG_ONE_CALL, 1), text_record(value)};
  // text_record gives every text the key ARG_MAIN, which the name already uses; the new key marks
  // this record as the element's value.
  args[2].key = ARG_VALUE;
  return fire(v, args, 3, false);
}

Status fire_element_keeping_attributes(GraphViewInstance* v, std::string_view name) {
  ArgRecord args[3] = {text_record(name)};
  // The list does travel with this event; passing false only suppresses the clear afterwards.
  return fire(v, args, list_records(v, args, 1, {}), false);
}

Status fire_empty_element(GraphViewInstance* v, std::string_view name, std::string_view id) {
  ArgRecord args[5] = {text_record(name), arg_int(ARG_ONE_CALL, 1)};
  return fire(v, args, list_records(v, args, 2, id), true);
}

Status fire_empty_element_keeping(GraphViewInstance* v, std::string_view name) {
  ArgRecord args[4] = {text_record(name), arg_int(ARG_ONE_CALL, 1)};
  return fire(v, args, list_records(v, args, 2, {}), false);
}

Status fire_empty_element_object(GraphViewInstance* v, std::string_view name) {
  // Hands the list over as a single object record instead of the lookup callback and list handle
  // that list_records adds.
  ArgRecord args[3] = {text_record(name), arg_int(ARG_ONE_CALL, 1),
                       arg_object(ARG_ATTRIBUTE_OBJECT, v->gendoc.attribute_list)};
  return fire(v, args, 3, true);
}

Status fire_accessible(GraphViewInstance* v, std::string_view name, AccessibleForm form,
                       bool with_attributes) {
  // Four records are enough: the name, at most one form flag and the two list records. A Start
  // adds no flag.
  ArgRecord args[4] = {text_record(name)};
  int32_t n = 1;
  if (form == AccessibleForm::Finish) args[n++] = arg_int(ARG_FINISH, 1);
  if (form == AccessibleForm::Empty) args[n++] = arg_int(ARG_ONE_CALL, 1);
  if (with_attributes) n = list_records(v, args, n, {});
  // Calls the document directly instead of through fire, so the pairs remain for a graph document
  // event that may still need them.
  return invoke_method(v->gendoc.accessible_document, nullptr, MID_EVENT, n, args);
}

void writer_exited(void* view, int32_t method) {
  graph_view_trace(view, method, "Exited.");
}

}  // namespace qor::graph
