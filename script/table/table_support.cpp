/*
 * Shared helpers that the table code uses to call methods, read and write attributes, send events
 * and work out column offsets. The method calls go through invoke_method with records built on the
 * stack, and results are read back from those same records. The attribute readers set their output
 * to zero or null first, so an absent object or value looks like zero with ST_OK. Style entries
 * are read straight from the caller's array.
 */
#include "script/table/table_support.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/abi/inline_element.h"
#include "common/abi/output.h"
#include "common/host.h"
#include "common/invoke.h"

namespace qor::script {

Status parent_call(void* self, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  // Dispatch starts at data->parent, so data must not be null.
  const Status s = invoke_method(self, data->parent, number, count, args);
  return s == ST_NO_METHOD ? ST_OK : s;
}

Status object_call(void* object, int32_t number, int32_t count, ArgRecord* args) {
  if (object == nullptr) return ST_OK;
  const Status s = invoke_method(object, nullptr, number, count, args);
  // An unanswered number counts as success, so callers preset their result records: render_page's
  // three fit values stay 0 if nothing handles the call.
  return s == ST_NO_METHOD ? ST_OK : s;
}

Status class_new(const char* family, const char* name, std::initializer_list<ArgRecord> extra,
                 void** out) {
  ArgRecord records[24];
  // Three records are reserved below, which leaves room for 21 extras.
  if (extra.size() > std::size(records) - 3) return ST_ARG_REJECTED;
  int32_t n = 0;
  records[n++] = arg_text(ARG_FAMILY, family);
  records[n++] = arg_text(ARG_CLASS, name);
  records[n++] = arg_object(ARG_OUT_OBJECT, nullptr);
  for (const ArgRecord& r : extra) records[n++] = r;
  // ST_NO_METHOD is not softened here as it is in object_call. The new object is read from index
  // 2, so the order of the first three records matters.
  SCRIPT_TRY(invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, n, records));
  *out = records[2].as_ptr();
  return ST_OK;
}

ArgRecord continuation(int32_t count, ArgRecord* args) {
  return arg_ref(ARG_MORE, args, static_cast<uint64_t>(args != nullptr && count > 0 ? count : 0));
}

Status fire_event(void* document, int32_t event, std::initializer_list<ArgRecord> records) {
  if (document == nullptr) return ST_OK;
  ArgRecord all[20];
  int32_t n = 0;
  all[n++] = arg_int(ARG_MAIN, event);
  for (const ArgRecord& r : records) {
    // The event number takes the first slot, so 19 records fit; a twentieth rejects the call
    // before anything is sent.
    if (n == static_cast<int32_t>(std::size(all))) return ST_ARG_REJECTED;
    all[n++] = r;
  }
  return invoke_method(document, nullptr, MID_EVENT, n, all);
}

void rewrite_int(int32_t count, ArgRecord* args, int16_t key, int32_t value, int32_t start) {
  ArgScan scan(count, args, start);
  for (ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
    // The scan goes on after a match, so duplicates change too, and a match of another type
    // becomes an integer.
    if (a->key == key) *a = arg_int(key, value);
  }
}

Status attribute_int(void* object, int16_t key, int32_t* out) {
  *out = 0;
  if (object == nullptr) return ST_OK;
  ArgRecord r = arg_int(key, 0);
  SCRIPT_TRY(object_get_attributes(object, 1, &r));
  *out = arg_not_held(r) != 0 ? 0 : arg_whole_number(&r, 0);
  return ST_OK;
}

Status attribute_pointer(void* object, int16_t key, void** out) {
  *out = nullptr;
  if (object == nullptr) return ST_OK;
  ArgRecord r = arg_pointer(key, nullptr);
  SCRIPT_TRY(object_get_attributes(object, 1, &r));
  // A value of any other type leaves null with ST_OK.
  if (arg_not_held(r) == 0 && (r.type == AT_POINTER || r.type == AT_OBJECT)) *out = r.as_ptr();
  return ST_OK;
}

int32_t table_role_event(const ScriptTableRecord* t, int32_t role) {
  // A row set on the table wins over the one for its kind; role indexes either without a range
  // check.
  const TableEventRow* row = t->tagset.event_row;
  return row != nullptr ? row->events[role] : table_kind_event_row(t->generic.kind).events[role];
}

Status table_viewport(const ScriptTableRecord* t, void** viewport) {
  *viewport = t->own.viewport;
  if (*viewport != nullptr) return ST_OK;
  return attribute_pointer(t->generic.context.document, ATTR_DOC_VIEWPORT, viewport);
}

Status document_layout(void* document, const PageLayoutRecord** out) {
  void* record = nullptr;
  // On failure *out is left untouched, so callers initialise it first.
  SCRIPT_TRY(attribute_pointer(document, ARG_LAYOUT_RECORD, &record));
  *out = static_cast<const PageLayoutRecord*>(record);
  return ST_OK;
}

// With avail 100 and item 40, 'R' gives 60 and 'C' gives 30; an item of 140 gives -40 and -20.
int32_t justify_offset(int32_t code, int32_t avail, int32_t item) {
  switch (code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code) {
    case 'R':
    case 'D':
      return avail - item;
    case 'C':
      return (avail - item) / 2;
    case 'L':
      return 0;
    default:
      return item;
  }
}

int32_t table_visible_width(const ScriptTableRecord* t) {
  const bool panels = t->own.panel_count >= 2;
  int64_t sum = 0;
  for (const TableColumnRecord* c = t->generic.first_column; c != nullptr; c = c->grid_next) {
    // Panel -1 counts in every panel. Widths 50 (panel -1), 80 (panel 0) and 70 (panel 1) give 120
    // while panel_number is 1, and 200 without panels.
    if (c->panel == -1 || c->panel == t->own.panel_number || !panels) sum += c->width;
  }
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

Status attribute_double(void* object, int16_t key, double* out) {
  *out = 0;
  if (object == nullptr) return ST_OK;
  ArgRecord r = arg_double(key, 0);
  SCRIPT_TRY(object_get_attributes(object, 1, &r));
  if (arg_not_held(r) != 0) return ST_OK;
  *out = r.type == AT_DOUBLE ? r.as_double() : r.type == AT_INT ? r.as_int() : 0;
  return ST_OK;
}

Status attribute_set_int(void* object, int16_t key, int32_t value) {
  if (object == nullptr) return ST_OK;
  ArgRecord r = arg_int(key, value);
  return object_set_attributes(object, 1, &r);
}

int32_t style_int(const ArgRecord* style, int32_t entry) {
  if (style == nullptr || entry < 0) return 0;
  const ArgRecord& r = style[entry];
  if (r.type != AT_POINTER || r.as_ptr() == nullptr) return 0;
  const double v = *static_cast<const double*>(r.as_ptr());
  // The range test comes first because casting an out-of-range double is undefined; 12.9 becomes
  // 12.
  return std::isfinite(v) && std::fabs(v) < 2147483648.0 ? static_cast<int32_t>(v) : 0;
}

std::string_view style_text(const ArgRecord* style, int32_t entry) {
  if (style == nullptr || entry < 0) return {};
  const ArgRecord& r = style[entry];
  if (r.type != AT_TEXT || r.text() == nullptr) return {};
  // The view borrows the record's text and must not outlive it.
  return {r.text(), r.text_length()};
}

void document_texts(void* document, ArgRecord out[2]) {
  out[0] = arg_text(ARG_DOC_TEXT_1, nullptr, 0);
  out[1] = arg_text(ARG_DOC_TEXT_2, nullptr, 0);
  for (int32_t i = 0; i < 2 && document != nullptr; ++i) {
    // Reading into a copy keeps the empty default when one text fails, and the other is still
    // tried.
    ArgRecord r = out[i];
    if (!status_failed(object_get_attributes(document, 1, &r)) && r.type == AT_TEXT) out[i] = r;
  }
}

void style_use(ArgRecord* style, int32_t delta) {
  if (style == nullptr) return;
  ArgRecord& entry = style[kStyleSlotUseCount];
  // An entry that is not an integer counts as zero, so the first use stores delta itself.
  entry = arg_int(ARG_STYLE_USE_COUNT, entry.type != AT_INT ? delta : entry.as_int() + delta);
}

}  // namespace qor::script
