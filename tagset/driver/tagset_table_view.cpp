// TAGSET.TABLE_VIEW: the column specifications of a procedure's table. The
// generic table view lays the table out; this view names itself as the
// table's delegate and, when the table writes its column specifications,
// writes the table headers (spanning headings, leaf columns and their
// labels), the row-header group, the header rows' cell specifications and
// the colspecs block as markup events on the document.
#include "tagset/driver/tagset_table_view.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/abi/template_part.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tagset/document/tagset_document_fire.h"
#include "tagset/driver/tagset_records.h"
#include "tagset/tagset_classes.h"

namespace qor::tagset {
namespace {

using Column = TableViewColumn;

// The generic view's fields and this class's own fields share one record, so the helpers reach the
// document, the column list and the trace flags through this cast. It holds only for objects
// created with the instance size given in the class definition below.
TagsetTableViewRecord* view_record(void* view) {
  return record_at<TagsetTableViewRecord>(view);
}
// Null until view_init has obtained a document from the owner; callers must allow for that.
void* document_of(void* view) {
  return view_record(view)->generic.document;
}

// "Entered." and "Exited." when the view's trace bit is set.
void trace(void* view, int32_t number, const char* what) {
  // The flags are read through a pointer on every call, so tracing can be switched between the
  // "Entered." and "Exited." of one method. A null pointer means no tracing.
  const uint8_t* flags = view_record(view)->generic.trace_flags;
  if (flags != nullptr && (*flags & 1) != 0) {
    host_trace_printf("TAGSET.TABLE_VIEW %d: %s", number, what);
  }
}

// Sends one markup event to the document; the records carry the event and its attributes in order.
// Without a document it reports success, so the walks below run to their end and simply write
// nothing.
Status events(void* view, std::vector<ArgRecord> records) {
  void* document = document_of(view);
  if (document == nullptr) return ST_OK;
  return invoke_method(document, nullptr, MID_EVENT, static_cast<int32_t>(records.size()),
                       records.data());
}

// Dispatches by method number on the view object instead of calling the C++ function directly, so
// the method registered for that number is the one that runs. The records are a local copy, so
// anything the method writes back into them is lost to the caller.
Status call_self(void* view, int32_t number, std::vector<ArgRecord> records) {
  return invoke_method(view, nullptr, number, static_cast<int32_t>(records.size()), records.data());
}

// The cast only adapts const style and name pointers to the parameter type of arg_string.
ArgRecord string_arg(int16_t key, const void* value) {
  return arg_string(key, const_cast<void*>(value));
}

// --- header levels

int32_t item_count(void* collection) {
  // A missing collection counts as empty, and so does one whose count cannot be read. Callers use
  // the result as a loop bound, so both cases skip the loop rather than raise an error.
  if (collection == nullptr) return 0;
  ArgRecord r = arg_int(ATTR_ITEM_COUNT, 0);
  if (status_failed(object_get_attributes(collection, 1, &r))) return 0;
  return r.as_int();
}

// Levels are numbered from 1, the lowest, up to the item count. Both records use the same key, so
// their order matters: the first passes the number in and the second brings the level back. On
// failure the output is left untouched.
Status level_at(void* rows, int32_t n, void** out) {
  ArgRecord records[] = {arg_int(ARG_MAIN, n), arg_object(ARG_MAIN, nullptr)};
  TRY(invoke_method(rows, nullptr, MID_GET, 2, records));
  *out = records[1].as_ptr();
  return ST_OK;
}

// Copies the entry for column position p, so the caller's entry does not depend on the
// collection's storage afterwards. When the level returns no entry, the caller gets a cleared one
// together with ST_OK.
Status entry_at(void* level, int32_t p, HeaderLevelEntry* out) {
  *out = HeaderLevelEntry{};
  ArgRecord records[] = {arg_int(ARG_MAIN, p), arg_handle(ARG_MAIN, nullptr)};
  TRY(invoke_method(level, nullptr, MID_GET, 2, records));
  if (const auto* e = static_cast<const HeaderLevelEntry*>(records[1].as_ptr()); e != nullptr) {
    *out = *e;
  }
  return ST_OK;
}

// --- column measures

int32_t column_w(const Column* c) {
  // The width of a column is the largest raw_width or width2 found in it and its stacked columns.
  // With 8 and 10 in the column and 12 and 9 in a stacked one, the result is 12.
  int32_t w = std::max(c->raw_width, c->width2);
  for (const Column* s = c->stacked; s != nullptr; s = s->next) {
    w = std::max({w, s->raw_width, s->width2});
  }
  return w;
}
int32_t column_m(const Column* c) {
  // Takes the largest width3 of the stack but never less than column_w, so a width3 of 9 beside a
  // column_w of 12 gives 12.
  int32_t m = c->width3;
  for (const Column* s = c->stacked; s != nullptr; s = s->next) m = std::max(m, s->width3);
  return std::max(m, column_w(c));
}
int32_t column_fourth(const Column* c) {
  // Unlike column_m, this maximum has no lower bound taken from the other widths.
  int32_t v = c->width4;
  for (const Column* s = c->stacked; s != nullptr; s = s->next) v = std::max(v, s->width4);
  return v;
}

// Searches by the number field and not by place in the list. Null means that no column has this
// number, and callers have to handle it.
const Column* column_at(void* view, int32_t number) {
  for (const Column* c = view_record(view)->generic.first_column; c != nullptr; c = c->next) {
    if (c->number == number) return c;
  }
  return nullptr;
}

// The sum adds up column_w and the total adds up column_m. As column_m is at least column_w for
// each column, the total is not below the sum.
struct SpanWidths {
  int32_t sum = 0;
  int32_t total = 0;
};
// Both ends are inclusive. The early break relies on the list being in ascending order of number;
// a column out of order after it would be missed. For columns 2 to 3 with column_w 5 and 7 and
// column_m 6 and 9, the result is 12 and 15.
SpanWidths span_widths(void* view, int32_t a, int32_t b) {
  SpanWidths widths;
  for (const Column* c = view_record(view)->generic.first_column; c != nullptr; c = c->next) {
    if (c->number < a) continue;
    if (c->number > b) break;
    widths.sum += column_w(c);
    widths.total += column_m(c);
  }
  return widths;
}

// The length travels with the text, so the label is not measured by a terminator.
ArgRecord label_arg(const CountedText& label) {
  return arg_text(ARG_VALUE, label.text, static_cast<uint32_t>(label.length));
}

// The vertical justification of a source object (attribute 274); 0 when
// there is no source.
Status vjust_of(void* source, uint8_t* out) {
  *out = 0;
  if (source == nullptr) return ST_OK;
  // The answer can come back in two places: as a flag in the third record or as the first byte of
  // this buffer. A nonzero flag wins. The buffer starts zeroed, so if neither is filled in the
  // result is 0 and the caller applies its default.
  uint8_t area[4] = {};
  ArgRecord records[] = {arg_empty(ARG_MAIN, AT_BUFFER), arg_handle(ARG_MAIN, area),
                         arg_flag(ARG_VJUST, 0)};
  TRY(invoke_method(source, nullptr, MID_GET_ATTRIBUTE, 3, records));
  *out = records[2].value.flag != 0 ? records[2].value.flag : area[0];
  return ST_OK;
}

// 0 stands for "no column" here, which lets callers take the number of an absent end of a span
// without a null test.
int32_t number_of(const Column* c) {
  return c != nullptr ? c->number : 0;
}

// Selects the event and the flags that differ between the three forms. Only a Group is sent
// without the one-call flag and can be marked as a container, and only a CellSpec sets the span
// flag.
enum class SpanUse { Group, HeaderSpec, CellSpec };

// The 16 records of a spanning heading: a span group start, a header_spec
// start or a spanning cellspec.
Status span_records(void* view, const SpanningHeading* h, const HeaderLevelEntry& e, SpanUse use,
                    bool upper_level, std::vector<ArgRecord>* out) {
  uint8_t vjust = 0;
  // This runs before the output is assigned, so a failure leaves the caller's vector as it was.
  TRY(vjust_of(h->vjust_source, &vjust));
  const int32_t a = number_of(h->first);
  // A heading without a last column covers just its first one: first 3 and no last gives the range
  // 3 to 3.
  const int32_t b = h->last != nullptr ? number_of(h->last) : a;
  const SpanWidths widths = span_widths(view, a, b);
  const int32_t event = use == SpanUse::Group        ? EV_SPAN_GROUP
                        : use == SpanUse::HeaderSpec ? EV_HEADER_SPEC
                                                     : EV_CELLSPEC;
  *out = {event_arg(event),
          arg_int(ARG_CONTAINER_CELL, use == SpanUse::Group && upper_level ? 1 : 0),
          arg_int(ARG_ONE_CALL, use == SpanUse::Group ? 0 : 1),
          arg_int(ARG_POST_PASS, 0),
          arg_int(ARG_OVERRIDDEN_VALUE, h->value_override != 0 ? 0 : h->value_396),
          arg_int(ARG_SPAN_FLAG, use == SpanUse::CellSpec ? 1 : 0),
          label_arg(h->label),
          string_arg(ARG_STYLE_ELEMENT, h->style),
          arg_int(ARG_COLUMN_NUMBER, a),
          arg_int(ARG_ROW_NUMBER, b),
          arg_int(ARG_SPAN_ROWS, e.integer),
          arg_int(ARG_UNCHANGED, h->flag_1779 != 0 ? -1 : 0),
          arg_flag(ARG_VJUST, vjust != 0 ? vjust : 'B'),
          arg_flag(ARG_JUST, h->just != 0 ? static_cast<uint8_t>(h->just) : 'c'),
          arg_int(ARG_COLUMN_WIDTH, widths.sum),
          arg_int(ARG_SPAN_TOTAL, widths.total)};
  return ST_OK;
}

// --- one column

// Numeric columns centred by default are right-aligned unless the column
// or the view keeps them centred.
void centred_numbers_right(void* view, Column* x) {
  // Either the column's own bit or the view's bit is enough to keep the centring.
  const bool keep =
      (x->flags2 & TVC2_KEEP_CENTRED) != 0 || (view_record(view)->generic.centring & 2) != 0;
  // The change is stored in the column itself, so whatever reads data_just later sees 'R' as well.
  // A type 3 column with 'C' becomes 'R', one with 'L' stays as it is, and a second call changes
  // nothing.
  if (!keep && x->type >= 2 && x->type <= 5 && x->data_just == 'C') x->data_just = 'R';
}

// The field has a fixed size and may fill it without a terminator, so the scan is bounded by that
// size. The result points into the given text and copies nothing; a field of blanks gives an empty
// view.
std::string_view trimmed(const char* text, size_t size) {
  std::string_view v(text, strnlen(text, size));
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

// Appends the format width and name for a column. Types outside 2 to 5 get the name "$" with their
// code as the width; the others are split by ranges of the code. A code in no range, such as 40,
// adds no record at all.
void format_records(const Column* x, std::vector<ArgRecord>* out) {
  if (x->type < 2 || x->type > 5) {
    out->push_back(arg_int(ARG_FORMAT_WIDTH, x->format_code));
    out->push_back(arg_text(ARG_FORMAT_NAME, "$"));
    return;
  }
  // Code 98 is treated as 83, so it falls in the 80 to 90 range below and comes out as "D" with
  // width 3.
  int32_t code = x->format_code == 98 ? 83 : x->format_code;
  // In this range the code itself is the width, and the name comes from the column's own format
  // field without its blanks.
  if (code >= 0 && code <= 31) {
    const std::string_view name = trimmed(x->format_name, sizeof x->format_name);
    out->push_back(arg_int(ARG_FORMAT_WIDTH, code));
    out->push_back(arg_text(ARG_FORMAT_NAME, name.data(), static_cast<uint32_t>(name.size())));
  } else if (code >= 80 && code <= 90) {
    out->push_back(arg_int(ARG_FORMAT_WIDTH, code - 80));
    out->push_back(arg_text(ARG_FORMAT_NAME, "D"));
  } else if (code == 99) {
    // Here only the name is sent, with no width record.
    out->push_back(arg_text(ARG_FORMAT_NAME, "BEST"));
  }
}

// A justification letter under 273, or under 2343 when its explicit bit is set.
ArgRecord just_arg(char letter, bool explicit_key) {
  return arg_flag(explicit_key ? ARG_EXPLICIT_JUST : ARG_JUST, static_cast<uint8_t>(letter));
}

// A letter found in the source and the default 'B' go out under different keys, so the receiver
// can tell a set value from a default.
Status vjust_arg(const Column* x, ArgRecord* out) {
  uint8_t vjust = 0;
  TRY(vjust_of(x->vjust_source, &vjust));
  *out = vjust != 0 ? arg_flag(ARG_VJUST, vjust) : arg_flag(ARG_DEFAULT_VJUST, 'B');
  return ST_OK;
}

// The column event's records (the leaf form leaves out 818, the label and
// 5226).
Status column_event(void* view, Column* x, int32_t e, int32_t f, bool leaf) {
  TagsetTableViewRecord* v = view_record(view);
  // The first record is the string handle, followed by three pairs: record 1 + 2i holds the value
  // to resolve and record 2 + 2i receives its text. For i = 2 these are records 5 and 6. The name
  // lambda below depends on this layout.
  ArgRecord names[7] = {arg_handle(ARG_STRING_HANDLE, v->generic.string_handle)};
  for (int i = 0; i < 3; ++i) {
    names[1 + 2 * i] = string_arg(ARG_RESOLVE_VALUE, x->names[i]);
    names[2 + 2 * i] = arg_text(ARG_TEXT, nullptr, 0);
  }
  // Without a string service the text records stay null, and the names are then sent as empty
  // text.
  if (v->generic.string_service != nullptr) {
    TRY(invoke_method(v->generic.string_service, nullptr, MID_STRING_RESOLVE, 7, names));
  }
  auto name = [&](int i) {
    const ArgRecord& r = names[2 + 2 * i];
    return r.text() != nullptr ? std::string_view(r.text(), r.text_length()) : std::string_view();
  };
  std::vector<ArgRecord> records = {event_arg(e)};
  // EV_SUB_HEADER_COLSPEC stays open, because its heading and stacked entries follow inside it and
  // the caller finishes it. It therefore carries neither the one-call flag nor the keep-scope
  // flag, and the value of f has no effect for it.
  if (e != EV_SUB_HEADER_COLSPEC) {
    records.push_back(arg_int(ARG_ONE_CALL, f));
    records.push_back(arg_int(ARG_KEEP_SCOPE, 1));
  }
  records.insert(records.end(), {arg_int(ARG_SPAN_TOTAL, column_m(x)),
                                 arg_int(ARG_COLUMN_MEASURE, column_fourth(x)),
                                 arg_flag(ARG_JUST, static_cast<uint8_t>(x->data_just))});
  if (!leaf) records.push_back(arg_int(ARG_POST_PASS, 0));
  // The names do not go out in index order: names[0] is the name, names[2] the column label name
  // and names[1] the label.
  records.insert(records.end(),
                 {text_arg(ARG_NAME, name(0)), text_arg(ARG_COLUMN_LABEL_NAME, name(2)),
                  text_arg(ARG_LABEL, name(1))});
  if (!leaf) records.push_back(label_arg(x->label));
  records.insert(
      records.end(),
      {string_arg(ARG_STYLE_ELEMENT, x->data_style), arg_int(ARG_COLUMN_POSITION, x->number),
       arg_int(ARG_TYPE, x->type), arg_int(ARG_SECOND_CODE, x->second_code),
       arg_int(ARG_TYPE_CODE, x->type), arg_int(ARG_TYPE, x->type),
       arg_int(ARG_COLUMN_WIDTH, column_w(x)), arg_int(ARG_RAW_WIDTH, x->raw_width),
       arg_int(ARG_UNCHANGED, (x->flags & TVC_FLAG_1779) != 0 ? 1 : 0),
       arg_int(ARG_CONTAINER_CELL, x->stacked != nullptr ? 1 : 0)});
  if (!leaf && x->extra != nullptr) {
    records.push_back(arg_int(ARG_EXTRA_VALUE, *static_cast<const int32_t*>(x->extra)));
  }
  // The format records come last because their number varies from none to two.
  format_records(x, &records);
  return events(view, records);
}

// The column heading "col_header_label": empty (styled "HeaderEmpty")
// unless the heading is shown and has a label; a shown heading is finished.
Status heading_event(void* view, const Column* x, const ArgRecord& just) {
  // Both conditions are needed: a column flagged as shown but with an empty label still gets the
  // empty heading.
  const bool shown = (x->flags & TVC_HEADER_SHOWN) != 0 && x->label.length > 0;
  // The style is passed as a string handle here, so the literal has to be interned first; 11 is
  // its length.
  const void* style = shown ? x->header_style : host_string_intern(nullptr, "HeaderEmpty", 11);
  ArgRecord vjust;
  TRY(vjust_arg(x, &vjust));
  TRY(events(view, {event_arg(EV_COL_HEADER_LABEL), arg_int(ARG_POST_PASS, 0),
                    arg_int(ARG_OVERRIDDEN_VALUE, x->value_override != 0 ? 0 : x->value_396),
                    arg_int(ARG_CONTAINER_CELL, 0), arg_text(ARG_HEADER_POSITION, "top"),
                    string_arg(ARG_STYLE_ELEMENT, style), just, vjust,
                    arg_int(ARG_UNCHANGED, (x->flags & TVC_FLAG_1779) != 0 ? 1 : 0),
                    arg_empty(ARG_NO_BODY), arg_empty(ARG_ONE_CALL),
                    shown ? label_arg(x->label) : arg_text(ARG_VALUE, "", 0)}));
  if (!shown) return ST_OK;
  return events(view, {event_arg(EV_COL_HEADER_LABEL), finish_arg()});
}

// 2991: (column record, event E, flag f[, style]).
Status view_column_spec(void* view, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 3 || args[0].as_ptr() == nullptr) return ST_ARG_REJECTED;
  auto* x = static_cast<Column*>(args[0].as_ptr());
  const int32_t e = args[1].as_int();
  // This must come before the column event, which sends data_just.
  centred_numbers_right(view, x);
  TRY(column_event(view, x, e, args[2].as_int(), false));
  // For any other event the column event is the whole output. Those sent with f = 1 are complete
  // in one call, while view_colspecs itself finishes the entries it opens with f = 0.
  if (e != EV_SUB_HEADER_COLSPEC) return ST_OK;
  ArgRecord just;
  // A header letter wins. Otherwise the heading is centred, and the data letter decides only the
  // key: with data 'R' that is not explicit, 'C' goes under ARG_JUST, while an explicit or absent
  // data letter puts it under ARG_EXPLICIT_JUST. view_header_spec differs in that it sends the
  // data letter itself.
  if (x->header_just != 0) {
    just = just_arg(x->header_just, (x->flags & TVC_HEADER_JUST_EXPLICIT) != 0);
  } else if (x->data_just != 0 && (x->flags & TVC_DATA_JUST_EXPLICIT) == 0) {
    just = arg_flag(ARG_JUST, 'C');
  } else {
    just = arg_flag(ARG_EXPLICIT_JUST, 'C');
  }
  TRY(heading_event(view, x, just));
  if (x->stacked != nullptr) {
    // The column itself is the first entry of its stack. The step from x must go to x->stacked,
    // because x->next is the neighbouring table column; after that, next follows the stack. With
    // stacked columns s1 and s2 the order is x, s1, s2. The nested calls use another event, so
    // they return after their column event and do not recurse further.
    for (Column* sub = x; sub != nullptr; sub = sub == x ? x->stacked : sub->next) {
      TRY(call_self(
          view, MID_VIEW_COLUMN_SPEC,
          {arg_pointer(ARG_MAIN, sub), arg_int(ARG_MAIN, EV_SUB_HEADER_STACKED_COLSPEC_ENTRY),
           arg_int(ARG_MAIN, 1)}));
    }
  }
  // Closes the event that column_event opened, after everything nested in it has been written.
  return events(view, {event_arg(e), finish_arg()});
}

// 2995: (column record, event E, flag f): one column's heading specification.
Status view_header_spec(void* view, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 3 || args[0].as_ptr() == nullptr) return ST_ARG_REJECTED;
  const auto* x = static_cast<const Column*>(args[0].as_ptr());
  // One flag serves as both the span flag and the one-call flag. With 1 the specification is
  // complete by itself, as for header cells; with 0 it stays open, and view_colspecs finishes it
  // after nesting a column specification inside.
  const int32_t f = args[2].as_int();
  ArgRecord just;
  // The justification falls back from the header letter to the data letter and then to an explicit
  // 'C'. For the first two, the column's matching bit selects the key.
  if (x->header_just != 0) {
    just = just_arg(x->header_just, (x->flags & TVC_HEADER_JUST_EXPLICIT) != 0);
  } else if (x->data_just != 0) {
    just = just_arg(x->data_just, (x->flags & TVC_DATA_JUST_EXPLICIT) != 0);
  } else {
    just = arg_flag(ARG_EXPLICIT_JUST, 'C');
  }
  ArgRecord vjust;
  TRY(vjust_arg(x, &vjust));
  return events(view,
                {event_arg(args[1].as_int()), arg_int(ARG_POST_PASS, 0),
                 arg_int(ARG_OVERRIDDEN_VALUE, x->value_override != 0 ? 0 : x->value_396),
                 label_arg(x->label), arg_int(ARG_SPAN_FLAG, f), arg_int(ARG_ONE_CALL, f),
                 string_arg(ARG_STYLE_ELEMENT, x->header_style),
                 arg_int(ARG_UNCHANGED, (x->flags & TVC_FLAG_1779) != 0 ? -1 : 0), just, vjust});
}

// 2994: (first, last, event E): each column's specification with flag 1.
Status view_column_range(void* view, const BindingData*, int32_t number, int32_t count,
                         ArgRecord* args) {
  if (args == nullptr || count < 3) return ST_ARG_REJECTED;
  trace(view, number, "Entered.");
  Status s = ST_OK;
  // Both ends are inclusive. The loop stops at the first failure, and also at the first number
  // that has no column, which is not an error: a range of 2 to 5 without a column 4 writes 2 and 3
  // and returns ST_OK.
  for (int32_t n = args[0].as_int(); n <= args[1].as_int() && !status_failed(s); ++n) {
    const Column* c = column_at(view, n);
    if (c == nullptr) break;
    s = call_self(view, MID_VIEW_COLUMN_SPEC,
                  {arg_pointer(ARG_MAIN, const_cast<Column*>(c)),
                   arg_int(ARG_MAIN, args[2].as_int()), arg_int(ARG_MAIN, 1)});
  }
  trace(view, number, "Exited.");
  return s;
}

// A leaf column's specification in the header tree: its column event, its
// heading justified by the data letter under 2343, the stacked columns'
// entries, and the finish.
Status leaf_spec(void* view, Column* x) {
  // header_walk passes on the result of column_at without testing it, so a position without a
  // column arrives here as null and writes nothing.
  if (x == nullptr) return ST_OK;
  // Has to run first, since both the column event and the heading use data_just. A centred numeric
  // column that is not kept centred is thus 'R' in both.
  centred_numbers_right(view, x);
  TRY(column_event(view, x, EV_SUB_HEADER_COLSPEC, 0, true));
  TRY(heading_event(view, x, arg_flag(ARG_EXPLICIT_JUST, static_cast<uint8_t>(x->data_just))));
  if (x->stacked != nullptr) {
    // Starts with the column itself and then follows its stack. Each entry is opened with flag 0,
    // gets its heading specification inside and is finished in the same turn. view_column_spec
    // instead writes its stacked entries as single calls without a heading.
    for (Column* sub = x; sub != nullptr; sub = sub == x ? x->stacked : sub->next) {
      TRY(call_self(
          view, MID_VIEW_COLUMN_SPEC,
          {arg_pointer(ARG_MAIN, sub), arg_int(ARG_MAIN, EV_SUB_HEADER_STACKED_COLSPEC_ENTRY),
           arg_int(ARG_MAIN, 0), string_arg(ARG_STYLE_ELEMENT, sub->data_style)}));
      TRY(call_self(view, MID_VIEW_HEADER_SPEC,
                    {arg_pointer(ARG_MAIN, sub),
                     arg_int(ARG_MAIN, EV_SUB_HEADER_STACKED_COLSPEC_HEAD), arg_int(ARG_MAIN, 1)}));
      TRY(events(view, {event_arg(EV_SUB_HEADER_STACKED_COLSPEC_ENTRY), finish_arg(),
                        arg_int(ARG_KEEP_SCOPE, 1)}));
    }
  }
  return events(view, {event_arg(EV_SUB_HEADER_COLSPEC), finish_arg()});
}

// The header tree from level `level` down: the shared position `*position`
// walks columns up to `last`.
Status header_walk(void* view, void* rows, int32_t level, int32_t* position, int32_t last) {
  // Empty levels are passed over until one with entries is found. Only that level is walked by
  // this loop; the levels below it are reached through the recursive calls.
  for (int32_t l = level; l >= 1; --l) {
    void* lv = nullptr;
    TRY(level_at(rows, l, &lv));
    const int32_t entries = item_count(lv);
    if (entries == 0) continue;
    if (*position > last) return ST_OK;
    // Remembers the last record seen, so that a heading repeated at several positions is written
    // only once.
    const void* previous = nullptr;
    while (*position <= last) {
      HeaderLevelEntry e;
      TRY(entry_at(lv, *position, &e));
      if (e.record == nullptr) {
        // At the lowest level an empty position means no heading above the column, so the column
        // is written by itself.
        if (l == 1) {
          leaf_spec(view, const_cast<Column*>(column_at(view, *position)));
          // Leaves the position on the last column instead of past it. When a higher level asked
          // for just this column, that level's own increment then makes the step.
          if (*position == last) break;
        } else {
          // Nothing spans this position at this level, so the levels below handle it. The bound is
          // passed by value and stays at this column even though the inner walk can move the
          // shared position.
          header_walk(view, rows, l - 1, position, *position);
        }
      } else if (e.record == previous) {
        // the same heading as the previous position
      } else if (e.kind == 2) {
        const auto* h = static_cast<const SpanningHeading*>(e.record);
        const int32_t a = number_of(h->first);
        const int32_t b = h->last != nullptr ? number_of(h->last) : a;
        std::vector<ArgRecord> start;
        TRY(span_records(view, h, e, SpanUse::HeaderSpec, l != 1, &start));
        events(view, start);
        if (l == 1) {
          // No headings lie below level 1, so the columns of the span are written directly, inside
          // the open header_spec.
          TRY(call_self(view, MID_VIEW_COLUMN_RANGE,
                        {arg_int(ARG_MAIN, a), arg_int(ARG_MAIN, b),
                         arg_int(ARG_MAIN, EV_SUB_HEADER_COLSPEC)}));
        } else {
          // The nested walk gets its own counter, so the shared position is moved only by the
          // assignment below. For a heading over columns 2 to 4 the position becomes 4 and the
          // increment at the end of the turn makes it 5.
          int32_t inner = a;
          header_walk(view, rows, l - 1, &inner, b);
        }
        *position = b;
        // The nested headings and columns have to be written before this finish, because they
        // belong inside the header_spec.
        TRY(events(view, {event_arg(EV_HEADER_SPEC), finish_arg()}));
        previous = e.record;
        if (l == 1 && *position >= last) break;
      } else if (e.kind == 1) {
        leaf_spec(view, static_cast<Column*>(e.record));
      } else if (e.kind == 3 && l == 1) {
        // This kind writes the columns of its range without a header_spec around them. The
        // position moves on by one only, and following positions that hold the same record are
        // skipped by the comparison with previous.
        const auto* h = static_cast<const SpanningHeading*>(e.record);
        const int32_t a = number_of(h->first);
        const int32_t b = number_of(h->last) != 0 ? number_of(h->last) : a;
        TRY(call_self(view, MID_VIEW_COLUMN_RANGE,
                      {arg_int(ARG_MAIN, a), arg_int(ARG_MAIN, b),
                       arg_int(ARG_MAIN, EV_SUB_HEADER_COLSPEC)}));
      }
      // An empty position does not reset the remembered record.
      if (e.record != nullptr) previous = e.record;
      ++*position;
    }
    // A level walked to its end leaves the position past the last column.
    return ST_OK;
  }
  return ST_OK;
}

// 2992: (k): k = 0 every column's colspec entry; k > 0 the row headers.
Status view_colspecs(void* view, const BindingData*, int32_t number, int32_t count,
                     ArgRecord* args) {
  // A missing argument counts as 0 and so selects the colspec entries.
  const int32_t k = args != nullptr && count > 0 ? args[0].as_int() : 0;
  trace(view, number, "Entered.");
  TagsetTableViewRecord* v = view_record(view);
  // Ends up as the position of the last column flagged as a row header, or stays k when none is
  // flagged. With k = 1 and flags on columns 1 and 2 it becomes 2. The row-header form uses it as
  // its limit, the other form as the place to split the column group.
  int32_t s = k;
  int32_t position = 0;
  for (const Column* c = v->generic.first_column; c != nullptr; c = c->next) {
    ++position;
    if ((c->flags & TVC_ROW_HEADER) != 0) s = position;
  }
  Status result = ST_OK;
  // A failed TRY returns from the lambda only, so the "Exited." trace is still written.
  auto run = [&]() -> Status {
    position = 0;
    for (Column* x = v->generic.first_column; x != nullptr; x = x->next) {
      ++position;
      if (k > 0) {
        // Takes the first s columns of the list, including an unflagged one that stands before the
        // last flagged one.
        if (position > s) break;
        // Flag 0 leaves the row header specification open, the column specification goes inside
        // it, and the finish comes last.
        TRY(call_self(view, MID_VIEW_HEADER_SPEC,
                      {arg_pointer(ARG_MAIN, x), arg_int(ARG_MAIN, EV_ROW_HEADER_SPEC),
                       arg_int(ARG_MAIN, 0)}));
        TRY(call_self(view, MID_VIEW_COLUMN_SPEC,
                      {arg_pointer(ARG_MAIN, x), arg_int(ARG_MAIN, EV_SUB_ROWHEADER_COLSPEC),
                       arg_int(ARG_MAIN, 1)}));
        TRY(events(view, {event_arg(EV_ROW_HEADER_SPEC), finish_arg()}));
        continue;
      }
      // Separators go between entries, so the first column gets none.
      if (x != v->generic.first_column) {
        TRY(events(view, {event_arg(EV_COLSPECSEP), arg_int(ARG_NO_BODY, 1),
                          arg_int(ARG_ONE_CALL, 1), arg_int(ARG_KEEP_SCOPE, 1)}));
      }
      // Flag 0 keeps the entry open for the column's header and its stacked columns; the finish
      // follows after the stack loop.
      TRY(call_self(view, MID_VIEW_COLUMN_SPEC,
                    {arg_pointer(ARG_MAIN, x), arg_int(ARG_MAIN, EV_COLSPEC_ENTRY),
                     arg_int(ARG_MAIN, 0), string_arg(ARG_STYLE_ELEMENT, x->data_style)}));
      TRY(call_self(view, MID_VIEW_HEADER_SPEC,
                    {arg_pointer(ARG_MAIN, x), arg_int(ARG_MAIN, EV_SUB_COLSPEC_HEADER),
                     arg_int(ARG_MAIN, 1)}));
      // Begins at the stacked columns, since the column itself was written just above. Their
      // entries are nested inside the column's own.
      for (Column* y = x->stacked; y != nullptr; y = y->next) {
        TRY(call_self(view, MID_VIEW_COLUMN_SPEC,
                      {arg_pointer(ARG_MAIN, y), arg_int(ARG_MAIN, EV_STACKED_COLSPEC_ENTRY),
                       arg_int(ARG_MAIN, 0), string_arg(ARG_STYLE_ELEMENT, y->data_style)}));
        TRY(call_self(view, MID_VIEW_HEADER_SPEC,
                      {arg_pointer(ARG_MAIN, y), arg_int(ARG_MAIN, EV_SUB_STACKED_COLSPEC_HEADER),
                       arg_int(ARG_MAIN, 1)}));
        TRY(events(
            view, {event_arg(EV_STACKED_COLSPEC_ENTRY), finish_arg(), arg_int(ARG_KEEP_SCOPE, 1)}));
      }
      TRY(events(view, {event_arg(EV_COLSPEC_ENTRY), finish_arg(), arg_int(ARG_KEEP_SCOPE, 1)}));
      // Closes the current column group after the last row header column and opens another.
      // view_colspecs_write opens the first group and closes the final one, so the events stay
      // balanced. With s = 2 and five columns the groups hold two and three columns. When s is 0
      // and the numbers start at 1, there is no split.
      if (x->number == s) {
        TRY(events(view, {event_arg(EV_COLGROUP), finish_arg(), arg_int(ARG_KEEP_SCOPE, 1)}));
        TRY(events(view, {event_arg(EV_COLGROUP), arg_int(ARG_KEEP_SCOPE, 1)}));
      }
    }
    return ST_OK;
  };
  result = run();
  trace(view, number, "Exited.");
  return result;
}

// 2993: (header rows, 0): the cell specifications of the header rows.
Status view_header_cellspecs(void* view, const BindingData*, int32_t number, int32_t count,
                             ArgRecord* args) {
  void* rows = args != nullptr && count > 0 ? args[0].as_ptr() : nullptr;
  trace(view, number, "Entered.");
  const int32_t columns = view_record(view)->generic.column_count;
  auto run = [&]() -> Status {
    // Rows are written from the highest level down to level 1. Without header rows the count is 0
    // and nothing is written.
    for (int32_t n = item_count(rows); n >= 1; --n) {
      void* lv = nullptr;
      TRY(level_at(rows, n, &lv));
      // The row is opened only once something has to go into it, so a level without headings
      // leaves no empty row behind.
      bool started = false;
      const void* previous = nullptr;
      // Positions without a heading are collected rather than written at once: run_length counts
      // them, and run_integer holds their row span.
      int32_t run_length = 0, run_integer = 0;
      auto row_start = [&]() -> Status {
        if (started) return ST_OK;
        started = true;
        return events(view, {event_arg(EV_ROWSPEC), arg_int(ARG_KEEP_SCOPE, 1)});
      };
      // The argument is the column position of the cell, so column 1 gets no separator before it.
      auto separator = [&](int32_t h) -> Status {
        if (h < 2) return ST_OK;
        return events(view, {event_arg(EV_CELLSPECSEP), arg_int(ARG_ONE_CALL, 1)});
      };
      auto empty_cellspec = [&](bool full) -> Status {
        if (full) {
          return events(
              view, {event_arg(EV_CELLSPEC), arg_int(ARG_ONE_CALL, 1), arg_int(ARG_SPAN_FLAG, 1),
                     arg_text(ARG_STYLE_ELEMENT, "HeaderEmpty"),
                     arg_int(ARG_SPAN_COLUMNS, run_length), arg_int(ARG_SPAN_ROWS, run_integer),
                     arg_int(ARG_NO_BODY, 1), arg_int(ARG_HEADER_CELL, 1)});
        }
        return events(view,
                      {event_arg(EV_CELLSPEC), arg_int(ARG_ONE_CALL, 1),
                       arg_text(ARG_STYLE_ELEMENT, "HeaderEmpty"),
                       arg_int(ARG_SPAN_COLUMNS, run_length), arg_int(ARG_SPAN_ROWS, run_integer)});
      };
      // Writes the collected empty positions as one cell. It has to run before a heading's cell is
      // written, to keep the cells in column order.
      auto flush = [&](int32_t h) -> Status {
        if (run_length == 0) return ST_OK;
        TRY(separator(h));
        TRY(empty_cellspec(true));
        run_length = 0;
        return ST_OK;
      };
      for (int32_t h = 1; h <= columns; ++h) {
        HeaderLevelEntry e;
        TRY(entry_at(lv, h, &e));
        if (e.kind == 3) {
          TRY(row_start());
        } else if (e.kind == 4) {
          // This kind takes its style and width from a lower level. The search goes down from the
          // next level and uses the first column or spanning heading it finds at the same
          // position. If that has no style, or nothing is found, the position joins the empty run.
          TRY(row_start());
          TRY(flush(h));
          previous = e.record;
          bool found = false;
          if (n > 1) {
            for (int32_t lower = n - 1; lower >= 1 && !found; --lower) {
              void* ll = nullptr;
              TRY(level_at(rows, lower, &ll));
              if (item_count(ll) == 0) continue;
              HeaderLevelEntry le;
              TRY(entry_at(ll, h, &le));
              if (le.record == nullptr) continue;
              const void* style = nullptr;
              int32_t width = 0;
              if (le.kind == 1) {
                style = static_cast<const Column*>(le.record)->header_style;
                width = 1;
              } else if (le.kind == 2) {
                const auto* sh = static_cast<const SpanningHeading*>(le.record);
                style = sh->style;
                // Counts both ends: a heading from column 2 to column 4 has width 3.
                width = number_of(sh->last) - number_of(sh->first) + 1;
              } else {
                continue;
              }
              found = style != nullptr;
              if (found) {
                TRY(separator(h));
                TRY(events(view, {event_arg(EV_CELLSPEC), arg_int(ARG_ONE_CALL, 1),
                                  arg_int(ARG_SPAN_FLAG, 1), arg_int(ARG_NO_BODY, 1),
                                  string_arg(ARG_STYLE_ELEMENT, style),
                                  arg_int(ARG_SPAN_COLUMNS, width)}));
              }
              break;
            }
          }
          if (!found) ++run_length;
        } else if (e.record != nullptr) {
          TRY(row_start());
          // The heading's cell was already written at an earlier position and covers this one.
          if (e.record == previous) continue;
          TRY(flush(h));
          if (e.kind == 1) {
            TRY(separator(h));
            // Flag 1 makes the cell specification complete in one call, so no finish is needed.
            TRY(call_self(view, MID_VIEW_HEADER_SPEC,
                          {arg_pointer(ARG_MAIN, e.record), arg_int(ARG_MAIN, EV_CELLSPEC),
                           arg_int(ARG_MAIN, 1)}));
          } else if (e.kind == 2) {
            const auto* sh = static_cast<const SpanningHeading*>(e.record);
            const int32_t a = number_of(sh->first);
            const int32_t b = sh->last != nullptr ? number_of(sh->last) : a;
            TRY(separator(h));
            std::vector<ArgRecord> spec;
            if (!status_failed(span_records(view, sh, e, SpanUse::CellSpec, n != 1, &spec))) {
              events(view, spec);
            }
            // One event for each further column the heading covers: two for a heading over columns
            // 2 to 4.
            for (int32_t i = a; i < b; ++i) {
              TRY(events(view, {event_arg(EV_CELLSPECSPAN), arg_int(ARG_ONE_CALL, 1)}));
            }
            // Skips the covered columns; for a heading over 2 to 4 the loop continues at 5. The
            // lower bound of 0 keeps a reversed range from moving h backwards, which could repeat
            // the same heading without end.
            h += std::max(0, b - a);
          }
          previous = e.record;
        } else {
          // One empty cell has a single row span, so a change of the integer ends the run. With
          // the values 2, 2, 1 the first two positions become a cell of two columns and two rows,
          // and the third starts a new run of length 1.
          if (run_length > 0 && e.integer != run_integer) {
            TRY(row_start());
            TRY(separator(h));
            TRY(empty_cellspec(false));
            run_length = 1;
            run_integer = e.integer;
          } else {
            ++run_length;
            run_integer = e.integer;
          }
        }
      }
      // A level of empty positions that all share one integer never opens its row. Its collected
      // run is dropped here, as the run variables belong to this turn of the loop.
      if (!started) continue;
      // Empty positions after the last heading are still pending and must be written before the
      // row is closed.
      if (run_length > 0) {
        TRY(empty_cellspec(true));
        for (int32_t i = 0; i < run_length; ++i) {
          TRY(events(view, {event_arg(EV_CELLSPECSPAN), arg_int(ARG_ONE_CALL, 1)}));
        }
      }
      TRY(events(view, {event_arg(EV_ROWSPEC), finish_arg(), arg_int(ARG_KEEP_SCOPE, 1)}));
    }
    return ST_OK;
  };
  const Status s = run();
  trace(view, number, "Exited.");
  return s;
}

// 5168: every column specification of the table, in a style scope of the
// view's own. A failure after the scope opened closes it again.
Status view_colspecs_write(void* view, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  TagsetTableViewRecord* v = view_record(view);
  void* document = v->generic.document;
  trace(view, number, "Entered.");
  if (document == nullptr) {
    trace(view, number, "Exited.");
    return ST_OK;
  }
  // The scope is tagged with this method's number, and the pop at the end uses the same tag; the
  // two must stay equal.
  ArgRecord push[] = {arg_int(ARG_CONTEXT_METHOD, MID_COLSPECS_WRITE),
                      string_arg(ARG_STYLE_ELEMENT, v->generic.view_style),
                      arg_object(ARG_STYLE_OBJECT_1830, v->generic.view_style_object)};
  Status s = invoke_method(document, nullptr, MID_STYLE_PUSH, 3, push);
  // No scope was opened in this case, so the method returns without the pop.
  if (status_failed(s)) {
    trace(view, number, "Exited.");
    return s;
  }
  void* rows = v->generic.header_rows;
  // Keeping the body in a lambda means that every TRY in it returns to the pop below instead of
  // leaving the style scope open.
  auto run = [&]() -> Status {
    const int32_t d = item_count(rows);
    const EncodingRecord* encoding = nullptr;
    // The encoding name is optional: when it cannot be read, the same event is sent without a
    // value.
    if (!status_failed(host_context_encoding_get(nullptr, &encoding)) && encoding != nullptr) {
      TRY(events(view, {event_arg(EV_TABLE_HEADERS), arg_text(ARG_VALUE, encoding->short_name)}));
    } else {
      TRY(events(view, {event_arg(EV_TABLE_HEADERS)}));
    }
    // Span groups, from the top level down; a failure ends only this pass.
    for (int32_t l = d; l >= 1; --l) {
      void* lv = nullptr;
      if (status_failed(level_at(rows, l, &lv))) break;
      const int32_t entries = item_count(lv);
      const void* previous = nullptr;
      bool failed = false;
      for (int32_t p = 1; p <= entries && !failed; ++p) {
        HeaderLevelEntry e;
        if (status_failed(entry_at(lv, p, &e))) {
          failed = true;
          break;
        }
        // A heading appears at each position it covers, so equal neighbours are skipped and its
        // group is written once.
        if (e.record == previous) continue;
        previous = e.record;
        if (e.record == nullptr || e.kind != 2) continue;
        const auto* h = static_cast<const SpanningHeading*>(e.record);
        std::vector<ArgRecord> start;
        if (status_failed(span_records(view, h, e, SpanUse::Group, l != 1, &start))) continue;
        events(view, start);
        const int32_t a = number_of(h->first);
        const int32_t b = h->last != nullptr ? number_of(h->last) : a;
        // The finish is sent only if the range was written, because the second call is not
        // evaluated after a failure of the first.
        failed = status_failed(call_self(view, MID_VIEW_COLUMN_RANGE,
                                         {arg_int(ARG_MAIN, a), arg_int(ARG_MAIN, b),
                                          arg_int(ARG_MAIN, EV_SPAN_HEADER_COLSPEC)})) ||
                 status_failed(events(view, {event_arg(EV_SPAN_GROUP), finish_arg()}));
      }
      if (failed) break;
    }
    // The walk counts columns from 1 and advances this variable through a pointer.
    int32_t position = 1;
    if (d > 0) header_walk(view, rows, d, &position, v->generic.column_count);
    TRY(events(view, {event_arg(EV_TABLE_HEADERS), finish_arg()}));
    // Tables without row headers get no row group at all. Otherwise the count is passed as k,
    // which selects the row-header form of view_colspecs.
    if (const int32_t k = v->generic.row_header_count; k != 0) {
      TRY(events(view, {event_arg(EV_ROW_GROUP)}));
      TRY(call_self(view, MID_VIEW_COLSPECS, {arg_int(ARG_MAIN, k)}));
      TRY(events(view, {event_arg(EV_ROW_GROUP), finish_arg()}));
    }
    TRY(call_self(view, MID_VIEW_HEADER_CELLSPECS,
                  {arg_object(ARG_MAIN, rows), arg_int(ARG_MAIN, 0)}));
    TRY(events(view, {event_arg(EV_COLSPECS), arg_int(ARG_FRAME_SPLIT, v->generic.column_count),
                      arg_int(ARG_KEEP_SCOPE, 1)}));
    // view_colspecs can close this group and open another after the row header columns, so the
    // finish below closes whichever group is open by then.
    TRY(events(view, {event_arg(EV_COLGROUP), arg_int(ARG_KEEP_SCOPE, 1)}));
    TRY(call_self(view, MID_VIEW_COLSPECS, {arg_int(ARG_MAIN, 0)}));
    TRY(events(view, {event_arg(EV_COLGROUP), finish_arg(), arg_int(ARG_KEEP_SCOPE, 1)}));
    return events(view, {event_arg(EV_COLSPECS), arg_int(ARG_KEEP_SCOPE, 1), finish_arg()});
  };
  s = run();
  // Runs after success and failure alike, to match the push above.
  ArgRecord pop = arg_int(ARG_CONTEXT_METHOD, MID_COLSPECS_WRITE);
  const Status popped = invoke_method(document, nullptr, MID_STYLE_POP, 1, &pop);
  trace(view, number, "Exited.");
  // An error from the body takes precedence, and a failed pop is reported only when the body
  // succeeded.
  return status_failed(s) ? s : popped;
}

// 733: the owner's objects and document, then the generic set-up.
Status view_init(void* view, const BindingData* data, int32_t number, int32_t count,
                 ArgRecord* args) {
  trace(view, number, "Entered.");
  TagsetTableViewRecord* v = view_record(view);
  Status s = ST_OK;
  // An owner passed as an object argument takes precedence over the stored one, and is used here
  // without being stored.
  void* owner = v->generic.owner;
  if (const ArgRecord* o = arg_find(count, args, ARG_MAIN); o != nullptr && o->type == AT_OBJECT) {
    owner = o->as_ptr();
  }
  if (owner != nullptr) {
    // All three objects are fetched in one call and read back by index, so the order here must
    // match the assignments below.
    ArgRecord objects[] = {arg_object(ARG_CONTENTS_DOCUMENT, nullptr),
                           arg_object(ARG_PAGES_DOCUMENT, nullptr),
                           arg_object(ARG_DOCUMENT, nullptr)};
    s = object_get_attributes(owner, 3, objects);
    v->own.contents_object = objects[0].as_ptr();
    v->own.pages_document = objects[1].as_ptr();
    v->generic.document = objects[2].as_ptr();
  }
  if (!status_failed(s) && v->generic.document != nullptr) {
    // Starts at 0, so if the attribute call succeeds without changing the record, no_2753 is set
    // as well.
    ArgRecord flag = arg_int(ARG_NO_VIEW_2753, 0);
    s = object_get_attributes(v->generic.document, 1, &flag);
    if (!status_failed(s) && flag.as_int() == 0) v->generic.no_2753 = 1;
  }
  v->generic.set_up = 1;
  // The generic set-up comes last so that it finds the document and the flags in place. It is
  // skipped when fetching them failed.
  if (!status_failed(s)) s = parent(view, data, number, count, args);
  trace(view, number, "Exited.");
  return s;
}

// 958: the generic view makes the table with this view as its delegate.
Status view_make_table(void* view, const BindingData* data, int32_t number, int32_t, ArgRecord*) {
  // The parent receives only this record; the caller's own arguments are not passed on.
  ArgRecord delegate = arg_object(ARG_DELEGATE_VIEW, view);
  return parent(view, data, number, 1, &delegate);
}

// Ties each method number to its function. The calls made through call_self reach the functions
// above by these entries, so removing one breaks the callers of that number too.
constexpr MethodSpec kMethods[] = {
    {MID_VIEW_INIT, &view_init},
    {MID_VIEW_COLUMNS, &view_make_table},
    {MID_COLSPECS_WRITE, &view_colspecs_write},
    {MID_VIEW_COLUMN_SPEC, &view_column_spec},
    {MID_VIEW_COLSPECS, &view_colspecs},
    {MID_VIEW_HEADER_CELLSPECS, &view_header_cellspecs},
    {MID_VIEW_COLUMN_RANGE, &view_column_range},
    {MID_VIEW_HEADER_SPEC, &view_header_spec},
};
// Must be changed together with the table whenever a method is added or removed.
static_assert(row_count(kMethods) == 8);

}  // namespace

Status tagset_table_view_define_class(ClassRequest* request) {
  // Static storage keeps the specification valid after this call returns. The instance size has to
  // cover the whole record, the generic part and this class's own, because view_record casts to
  // it.
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "TABLE_VIEW",
                                      .parent = "GENDOC.TABLE_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .instance_size = sizeof(TagsetTableViewRecord)};
  return class_define(request, kSpec);
}

}  // namespace qor::tagset
