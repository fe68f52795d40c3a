// The measured views: eleven classes that answer the host's view requests
// for the measured family. Most add nothing to their parents; the report
// and frequency views write their table headings into the measured
// document, the graph segment view places its graph through the document's
// graph placement, and the batch view marks itself at creation.
#include "measured/document/measured_views.h"

#include <algorithm>
#include <string_view>

#include "common/abi/measured.h"
#include "common/abi/tagset_oda.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/views.h"
#include "measured/document/doc_calls.h"
#include "measured/measured_classes.h"

namespace qor::measured {
namespace {

// The parent's method of the same number, with the same arguments; its
// status unchanged.
Status as_parent(void* view, const BindingData* data, int32_t number, int32_t count,
                 ArgRecord* args) {
  // The search starts at data->parent, so this class's own entry for the same number is not picked
  // again, which would recurse. The number is passed through unchanged, which lets one function
  // serve several rows of the method tables below. data must not be null here.
  return invoke_method(view, data->parent, number, count, args);
}

// The first failure of a heading's calls is kept; later calls still run
// where the heading goes on regardless.
struct FirstFailure {
  Status first = ST_OK;
  Status last = ST_OK;
  // The status is handed back unchanged, so a caller can still test a single call. With the
  // results OK, failure A, OK, failure B, first ends as A: a later success does not clear it and a
  // later failure does not replace it.
  Status operator()(Status s) {
    last = s;
    if (status_failed(s) && !status_failed(first)) first = s;
    return s;
  }
};

// --- the report heading (967)
//
// The report view's fields, as the host fills them: heading_source is the
// report's title word, option_level the value at 428, option_switch the
// byte at 728, heading_reference the pointer at 768, heading_sent the byte
// at 858, span_extra the value at 488.
Status report_heading(void* view, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // args[0] is written as the answer further down, so at least one record must be present. The
  // others are optional, and each is read only after count has been checked.
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  GendocViewRecord* v = view_record(view);
  ReportViewFields* f = view_kind_fields<ReportViewFields>(v);
  // The answer starts as 0, meaning no title row, so the early return below already leaves it
  // right. It becomes 1 only on the path that starts the table head.
  args[0] = arg_int(ARG_MAIN, 0);
  const int32_t suppressed = count > 1 ? record_int(&args[1], 0) : 0;
  const std::string_view text = count > 2 ? record_text_of(&args[2]) : std::string_view();
  // A title needs all three: the view's title word set, no suppression in args[1], and text in
  // args[2]. A caller that passes one record gets no title, because the missing text counts as
  // empty.
  const bool heading = f->title_word != 0 && suppressed == 0 && !text.empty();
  // A record of another type counts as no style. The name is then sent empty and the overrides as
  // a null object, but both records still go to the table start.
  const auto* style = count > 4 && args[4].type == AT_POINTER
                          ? static_cast<const ViewStyleReference*>(args[4].as_ptr())
                          : nullptr;
  // The length is capped at the size of the name array, and zero or negative lengths give an empty
  // name. The name is passed by length, so it may fill the array with no terminator.
  const int32_t name_length =
      style != nullptr && style->length > 0
          ? std::min<int32_t>(style->length, static_cast<int32_t>(sizeof style->name))
          : 0;
  const ArgRecord style_name = arg_text(ARG_STYLE_ELEMENT, style != nullptr ? style->name : "",
                                        static_cast<uint32_t>(name_length));
  const ArgRecord overrides =
      arg_object(ARG_STYLE_OBJECT_1830, style != nullptr ? style->overrides : nullptr);
  void* document = f->document;
  FirstFailure status;
  if (heading) {
    status(call(document, nullptr, MID_DOC_HEADING, {}));
    // Set even when the heading call just failed, since this path records failures and carries on.
    f->style_applied = 1;
  }
  // This is the plain column count. The title cell further down adds value_488 to it, so the two
  // numbers can differ.
  const ArgRecord columns = arg_int(ARG_HEADER_COLUMNS, f->column_count);
  // With the flag set, the skip record is sent even when it is zero: a value_428 of 1 sends 0, and
  // 2 or more sends 4. With the flag clear, the record is left out altogether.
  if (f->flag_728 != 0) {
    status(
        call(document, nullptr, MID_TABLE_START,
             {style_name, columns, arg_int(ARG_SKIP_371, f->value_428 >= 2 ? 4 : 0), overrides}));
  } else {
    status(call(document, nullptr, MID_TABLE_START, {style_name, columns, overrides}));
  }
  // The body method runs on the view after the table start and before the title row. It runs even
  // if the table start failed, and its own failure does not stop the title.
  status(call(view, nullptr, MID_REPORT_BODY, {}));
  if (!heading) return status.first;
  status(call(document, nullptr, MID_HEAD_START, {}));
  // The caller is told 1 once the head start has been attempted, whatever its status. This method
  // sends no head end, so the head is left open on return.
  args[0] = arg_int(ARG_MAIN, 1);
  status(call(document, nullptr, MID_ROW_START, {}));
  // The cell goes through the view's own text method, not straight to the document. It spans the
  // table's columns plus value_488, so 5 columns and a value of 1 give a span of 6. Three records
  // share the key ARG_MAIN, so keep their order.
  status(call(view, nullptr, MID_TEXT_ITEM,
              {arg_object(ARG_MAIN, nullptr),
               arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size())),
               arg_pointer(ARG_MAIN, f->pointer_768), arg_flag(ARG_FURNITURE_ALIGN, 'B'),
               arg_int(ARG_SPAN_COLUMNS, f->column_count + f->value_488),
               arg_int(ARG_CELL_FLAGS_2378, 0x7000008)}));
  status(call(document, nullptr, MID_ROW_END, {}));
  // Every call above has run by now, so a failure here does not mean that the later output was
  // left out.
  return status.first;
}

// --- the frequency heading (967)
//
// The frequency view's fields: the document is the table the host hands
// it (1032); value_619 is the column count at 480, has_levels the row flag
// at 488; the corner and spanning cells are the two headers; the levels
// are the entries (entry_count of them and one more, the label-only last);
// level cells take the cell style; the four flags are the state words.
Status freq_heading(void* view, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GendocViewRecord* v = view_record(view);
  FreqViewFields* f = view_kind_fields<FreqViewFields>(v);
  void* document = f->table;
  // These are references into the view's record, so progress outlives this call. Apart from
  // heading_begun, each word is changed only after its document call succeeds, so after an early
  // return they show which parts are open.
  int32_t& heading_begun = f->state[0];
  int32_t& table_open = f->state[1];
  int32_t& head_open = f->state[2];
  int32_t& body_open = f->state[3];
  // Set before the first call, so it reads 1 even when the heading itself fails.
  heading_begun = 1;
  Status s = call(document, nullptr, MID_DOC_HEADING, {arg_int(ARG_SKIP_371, 2)});
  if (status_failed(s)) return s;
  // The table gets one column more than the view's count: 4 becomes 5.
  s = call(document, nullptr, MID_TABLE_START,
           {arg_object(ARG_STYLE_ELEMENT, f->table_style),
            arg_object(ARG_STYLE_OBJECT_1830, f->table_override),
            arg_int(ARG_CONTAINER_619, f->column_count + 1)});
  if (status_failed(s)) return s;
  table_open = 1;
  s = call(document, nullptr, MID_HEAD_START, {});
  if (status_failed(s)) return s;
  head_open = 1;
  s = call(view, nullptr, MID_VIEW_TITLE, {arg_pointer(ARG_MAIN, f->pointer_768)});
  if (status_failed(s)) return s;
  // Without the row flag the heading is just two titles. It returns with the table and head words
  // at 1 and the body word untouched, so neither the head end nor the body start is sent from
  // here.
  if (f->row_flag == 0)
    return call(view, nullptr, MID_VIEW_TITLE, {arg_pointer(ARG_MAIN, f->pointer_784)});
  // A null pointer gives empty text whatever its length says, and a negative length counts as
  // zero.
  const auto text = [](const char* t, int32_t n) {
    return arg_text(ARG_TEXT, t != nullptr ? t : "",
                    static_cast<uint32_t>(t != nullptr && n > 0 ? n : 0));
  };
  // From here to the level row, each step runs only if the one before succeeded, and one test at
  // the end returns the first failure. A failure part way leaves the row unended.
  s = call(document, nullptr, MID_ROW_START, {});
  if (!status_failed(s)) {
    s = call(document, nullptr, MID_TEXT_ITEM,
             {text(f->header1, f->header1_length), arg_flag(ARG_JUST, 'C'),
              arg_object(ARG_STYLE_ELEMENT, f->header1_style),
              arg_object(ARG_STYLE_OBJECT_1830, f->header1_override), arg_int(ARG_HEADER_CELL, 1),
              arg_flag(ARG_HEAD_JUST_1005, 'B')});
  }
  if (!status_failed(s)) {
    // The spanning cell covers one column for each level plus one for the label-only entry, so 3
    // levels give a span of 4. This matches the number of cells the loop below sends.
    s = call(document, nullptr, MID_TEXT_ITEM,
             {text(f->header2, f->header2_length), arg_flag(ARG_JUST, 'C'),
              arg_object(ARG_STYLE_ELEMENT, f->header2_style),
              arg_object(ARG_STYLE_OBJECT_1830, f->header2_override), arg_int(ARG_HEADER_CELL, 1),
              arg_int(ARG_SPAN_COLUMNS, f->entry_count + 1), arg_flag(ARG_HEAD_JUST_1005, 'B')});
  }
  if (!status_failed(s)) s = call(document, nullptr, MID_ROW_END, {});
  if (!status_failed(s)) s = call(document, nullptr, MID_ROW_START, {});
  // Called after the second row has started and before the level cells, so anything it writes to
  // the document comes ahead of them.
  if (!status_failed(s)) s = call(view, nullptr, MID_VIEW_LEVEL_ROW, {});
  if (status_failed(s)) return s;
  // The level count is read again before each step: a format call may change it.
  for (int32_t i = 0; i <= f->entry_count; ++i) {
    // The loop runs up to and including entry_count, so the array must hold one entry more than
    // the count. With 3 levels it reads entries 0 to 3, and entry 3 is the label-only one.
    const FreqEntry& level = f->entries[i];
    // Decided once per pass, before the format call, so a count changed by that call affects the
    // next loop test and not this pass.
    const bool last = i == f->entry_count;
    const ArgRecord label =
        arg_text(ARG_TEXT, level.label != nullptr ? level.label : "",
                 static_cast<uint32_t>(level.label != nullptr ? level.label_length : 0));
    if (f->format_switch != 0) {
      ArgRecord value = label;
      // The last entry has no value of its own, so its label is formatted instead. The others send
      // a number when value_kind is 5 and text otherwise.
      if (!last) {
        value =
            f->value_kind == 5
                ? arg_double(ARG_MAIN, level.value)
                : arg_text(
                      ARG_MAIN, level.value_text != nullptr ? level.value_text : "",
                      static_cast<uint32_t>(level.value_text != nullptr ? level.value_length : 0));
      }
      // A value copied from the label still carries the key ARG_TEXT. Resetting it gives all five
      // records of the format call the same key.
      value.key = ARG_MAIN;
      // The record carries the address and size of the view's own buffer, so every level shares
      // that storage. A negative size is sent as zero.
      ArgRecord buffer = arg_empty(ARG_MAIN, AT_BUFFER);
      buffer.length = static_cast<uint64_t>(f->buffer_length > 0 ? f->buffer_length : 0);
      buffer.address = const_cast<char*>(f->buffer);
      ArgRecord zero_int = arg_empty(ARG_MAIN, 14);
      ArgRecord zero_a = arg_empty(ARG_MAIN, AT_HANDLE);
      ArgRecord zero_b = arg_empty(ARG_MAIN, AT_HANDLE);
      ArgRecord records[] = {value, buffer, zero_int, zero_a, zero_b};
      s = invoke_method(f->format_object, nullptr, MID_FORMAT_VALUE, 5, records);
      // A failed format ends the heading for a real level but is ignored for the label-only entry,
      // whose cell is still sent. The cell call then replaces the status.
      if (status_failed(s) && !last) return s;
    }
    // The format object goes with each cell under the key held in format_key, even when
    // format_switch is zero and no format call was made.
    s = call(document, nullptr, MID_TEXT_ITEM,
             {label, arg_object(ARG_STYLE_ELEMENT, f->cell_style),
              arg_object(static_cast<int16_t>(f->format_key), f->format_object),
              arg_int(ARG_HEADER_CELL, 1), arg_flag(ARG_BANNER_KIND, 'B'),
              arg_flag(ARG_FURNITURE_ALIGN, 'R')});
    if (status_failed(s)) return s;
  }
  s = call(document, nullptr, MID_ROW_END, {});
  if (status_failed(s)) return s;
  s = call(document, nullptr, MID_HEAD_END, {});
  if (status_failed(s)) return s;
  // Cleared only once the head end has succeeded. If the row end or head end fails, the word stays
  // at 1.
  head_open = 0;
  s = call(document, nullptr, MID_BODY_START, {});
  if (status_failed(s)) return s;
  body_open = 1;
  return s;
}

// --- the graph segment placement (767)

Status grseg_emit(void* view, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  GendocViewRecord* v = view_record(view);
  GrsegViewFields* f = view_kind_fields<GrsegViewFields>(v);
  const bool trace = v->trace_flags != nullptr && (*v->trace_flags & 1) != 0;
  if (trace) host_trace_printf("MEASURED.GRSEG_VIEW %d: Entered.", number);
  // Both attributes start at 0 and are read back from these same records after the query. The
  // order matters: index 0 is titles and index 1 is footnotes.
  ArgRecord shown[] = {arg_int(ARG_TITLES_IN_GRAPHS, 0), arg_int(ARG_GRAPH_FOOTNOTES, 0)};
  // A view with no graph object is rejected without reaching the document. It still falls through
  // to the exit trace, as does a failed query.
  Status s = f->graph_object != nullptr ? object_get_attributes(f->graph_object, 2, shown)
                                        : ST_ARG_REJECTED;
  if (!status_failed(s)) {
    auto name = [&](int16_t key, const SegmentName& n) {
      return arg_text(key, n.text != nullptr ? n.text : "",
                      static_cast<uint32_t>(n.text != nullptr ? n.length : 0));
    };
    // The graph object says what is shown, while the document is told what to leave out, so the
    // two values are inverted. Titles 1 and footnotes 0 give no-title false and no-foot true.
    ArgRecord records[] = {name(ARG_GRAPH_LIBRARY, f->names[0]),
                           name(ARG_GRAPH_CATALOG, f->names[1]),
                           name(ARG_GRAPH_ENTRY, f->names[2]),
                           arg_yesno(ARG_GRAPH_NO_TITLE, record_int(&shown[0], 0) == 0),
                           arg_yesno(ARG_GRAPH_NO_FOOT, record_int(&shown[1], 0) == 0),
                           arg_yesno(ARG_GRAPH_1793, false)};
    // The count of 6 is written by hand and must change with the array above.
    s = invoke_method(v->document, nullptr, MID_GRAPH_OUTPUT, 6, records);
  }
  if (trace) host_trace_printf("MEASURED.GRSEG_VIEW %d: Exited.", number);
  return s;
}

// All seven rows lead to the parent through the same function, which tells them apart by the
// method number. The last five are consecutive numbers starting at MID_HEADER_LEVELS.
constexpr MethodSpec kTableViewMethods[] = {
    {MID_VIEW_INIT, &as_parent},         {MID_REPORT_BODY, &as_parent},
    {MID_HEADER_LEVELS, &as_parent},     {MID_HEADER_LEVELS + 1, &as_parent},
    {MID_HEADER_LEVELS + 2, &as_parent}, {MID_HEADER_LEVELS + 3, &as_parent},
    {MID_HEADER_LEVELS + 4, &as_parent}};
constexpr MethodSpec kTreeViewMethods[] = {{MID_VIEW_HEADING, &as_parent}};
// Replaces the parent's heading outright: report_heading does not call the parent's method.
constexpr MethodSpec kReportViewMethods[] = {{MID_VIEW_HEADING, &report_heading}};
constexpr MethodSpec kBatchViewMethods[] = {{MID_CREATE, &batch_view_create}};
// Init goes straight to the parent, and only the emit method has code of its own.
constexpr MethodSpec kGrsegViewMethods[] = {{MID_VIEW_INIT, &as_parent},
                                            {MID_VIEW_EMIT, &grseg_emit}};
constexpr MethodSpec kFreqViewMethods[] = {{MID_VIEW_HEADING, &freq_heading}};

}  // namespace

// The spec is static constexpr, so the method table it points to must have static storage too,
// which is why the tables sit at namespace scope. The row count is taken from the table, so a new
// row needs no change here.
Status measured_table_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "TABLE_VIEW",
                                      .parent = "GENDOC.TABLE_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kTableViewMethods,
                                      .method_count = row_count(kTableViewMethods),
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

// This class is defined in the family MARKUP, while the other ten here use MEASURED. It has no
// method table, so it names no module text either.
Status measured_text_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MARKUP",
                                      .class_name = "TEXT_VIEW",
                                      .parent = "GENDOC.TEXT_VIEW",
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

// The parent is the MARKUP tree view, not a GENDOC class, so the forwarded heading lands there.
Status measured_tree_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "TREE_VIEW",
                                      .parent = "MARKUP.TREE_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kTreeViewMethods,
                                      .method_count = row_count(kTreeViewMethods),
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

// With no methods listed, this class adds only its name and its place under the parent. The null,
// rep and print views below follow the same pattern.
Status measured_by_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "BY_VIEW",
                                      .parent = "GENDOC.BY_VIEW",
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_report_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "REPORT_VIEW",
                                      .parent = "GENDOC.REPORT_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kReportViewMethods,
                                      .method_count = row_count(kReportViewMethods),
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

// The one method here is the create method, batch_view_create, which is not defined among the
// local functions above.
Status measured_batch_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "BATCH_VIEW",
                                      .parent = "GENDOC.BATCH_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kBatchViewMethods,
                                      .method_count = row_count(kBatchViewMethods),
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_null_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "NULL_VIEW",
                                      .parent = "GENDOC.NULL_VIEW",
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

// Like the tree view, this derives from a MARKUP class, and that is where its forwarded init call
// goes.
Status measured_grseg_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "GRSEG_VIEW",
                                      .parent = "MARKUP.GRSEG_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kGrsegViewMethods,
                                      .method_count = row_count(kGrsegViewMethods),
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_rep_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "REP_VIEW",
                                      .parent = "GENDOC.REP_VIEW",
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

// This is the one class here that gives kRtfModuleText as its module text. The others with methods
// give kModuleText.
Status measured_freq_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "FREQ_VIEW",
                                      .parent = "GENDOC.FREQ_VIEW",
                                      .module_text = kRtfModuleText,
                                      .methods = kFreqViewMethods,
                                      .method_count = row_count(kFreqViewMethods),
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status measured_print_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "PRINT_VIEW",
                                      .parent = "GENDOC.PRINT_VIEW",
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

}  // namespace qor::measured
