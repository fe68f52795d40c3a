/*
 * Turns the text, container, inline style and page layout requests of a measured document into
 * named events, calls on the container cell or table, and further calls on the document itself.
 * While a container cell is open, text and line breaks go into it; otherwise they become "bodytbl"
 * and "newline" events. The container start stores that cell in the document and the container end
 * clears it, so the methods between them depend on this order. A style push is matched by a pop
 * under the same context method. The layout methods work on the region records and heights kept in
 * the document state, sending events around the parent's own work.
 */
#include "measured/document/measured_doc_text.h"

#include <cctype>
#include <cstring>
#include <string>

#include "common/abi/measured.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/measured_support.h"
#include "measured/document/doc_calls.h"

namespace qor::measured {
namespace {

// Neither mark ends in a zero, so its length of 2 has to be passed wherever it is used.
constexpr char kLineBreakMark[] = {kMarkLead, 'n'};
constexpr char kNbspMark[] = {kMarkLead, '_'};
constexpr int32_t kStyleMarkLength = 19;  // 0x03 "S:" and 16 characters

MarkupDocumentPart* markup(void* doc) {
  return markup_document_part(doc);
}

// Null when the document has no state yet, so callers test the result before reading a height or
// mode from it.
PageLayoutState* layout_of(void* doc) {
  MeasuredDocState* st = markup(doc)->doc_state;
  return st != nullptr ? st->layout : nullptr;
}

// Wraps the caller's records as one nested record for an inner call. It holds their address, so
// the records must outlive that call; a negative count becomes 0.
ArgRecord more_of(int32_t count, ArgRecord* args) {
  return arg_ref(ARG_MORE, args, static_cast<uint64_t>(count > 0 ? count : 0));
}

}  // namespace

// An open container cell takes the break as a two-character mark inside its text; without a cell
// the break is an event of its own.
Status doc_line_break(void* doc, const BindingData*, int32_t, int32_t, ArgRecord*) {
  if (void* cell = markup(doc)->container_cell; cell != nullptr) {
    return call(cell, nullptr, MID_WRITE_TEXT, {arg_text(ARG_MAIN, kLineBreakMark, 2)});
  }
  // In this code ARG_ONE_CALL goes with events that stand alone, with no later ARG_FINISH event to
  // close them.
  return event_named(doc, "newline", {arg_int(ARG_ONE_CALL, 1)});
}

// With an open cell the request is handed on unchanged, the new-line flag included. Otherwise this
// method acts on the flag itself and sends the break ahead of the text; if the break fails, the
// text is not sent.
Status doc_write_text(void* doc, const BindingData*, int32_t number, int32_t count,
                      ArgRecord* args) {
  if (void* cell = markup(doc)->container_cell; cell != nullptr) {
    return invoke_method(cell, nullptr, number, count, args);
  }
  if (record_int(arg_find(count, args, ARG_NEW_LINE_FIRST), 0) != 0) {
    const Status s = event_named(doc, "newline", {arg_int(ARG_ONE_CALL, 1)});
    if (status_failed(s)) return s;
  }
  const std::string_view text = record_text_of(arg_find(count, args, ARG_MAIN));
  return event_named(doc, "bodytbl",
                     {arg_int(ARG_ONE_CALL, 1),
                      arg_text(ARG_VALUE, text.data(), static_cast<uint32_t>(text.size()))});
}

// Answers by overwriting the caller's first record: the key is kept and the value becomes the line
// break mark. The mark has static storage, so the record stays valid after the return.
Status doc_line_break_text(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  args[0] = arg_text(args[0].key, kLineBreakMark, 2);
  return ST_OK;
}

// Same way of answering as doc_line_break_text, with the mark that ends in '_'.
Status doc_nbsp_text(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  args[0] = arg_text(args[0].key, kNbspMark, 2);
  return ST_OK;
}

// The first two records are positional: args[0] is the text and args[1] its style. An
// ARG_STYLE_TEXT_811 record may follow at index 2 or later and is applied last.
Status doc_cell_text_styled(void* doc, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  int32_t at_811 = -1;
  // Starts behind the two positional records and stops at the first match; the null test lets the
  // loop run before the arguments have been checked.
  for (int32_t i = 2; args != nullptr && i < count; ++i) {
    if (args[i].key == ARG_STYLE_TEXT_811) {
      at_811 = i;
      break;
    }
  }
  void* cell = markup(doc)->container_cell;
  // A closed cell is a normal case and is tested before the arguments, so a short argument list is
  // rejected only while a cell is open.
  if (cell == nullptr) return ST_OK;
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  Status s = invoke_method(cell, nullptr, MID_WRITE_TEXT, 1, &args[0]);
  if (status_failed(s)) return s;
  // The key is changed on a copy, so the caller's record keeps its own.
  ArgRecord style = args[1];
  style.key = ARG_STYLE_TEXT;
  s = object_set_attributes(cell, 1, &style);
  if (status_failed(s)) return s;
  if (at_811 >= 0) {
    ArgRecord r = args[at_811];
    return object_set_attributes(cell, 1, &r);
  }
  return s;
}

// Writes text in a pushed style: push, a mark that names the style record, the caller's text, pop.
// The mark has to come before the text it applies to.
Status doc_styled_text(void* doc, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  MarkupDocumentPart* m = markup(doc);
  // Without an open container cell there is nowhere to write the text.
  if (m->container_cell == nullptr) return ST_OK;
  const ArgRecord more = more_of(count, args);
  Status s = call(doc, data->bound_class, MID_STYLE_PUSH,
                  {arg_int(ARG_CONTEXT_METHOD, MID_STYLED_TEXT), more});
  if (status_failed(s)) return s;
  // The push is a call on the document and may change its state, so the style record and the cell
  // are tested again after it.
  if (m->style_record != nullptr && m->container_cell != nullptr) {
    // Three lead characters and 16 characters of handle text make the 19 that are sent.
    // doc_inline_function reads a mark of the same layout back by skipping those three characters.
    char mark[kStyleMarkLength] = {kMarkLead, 'S', ':'};
    s = host_handle_to_text(doc, m->style_record, mark + 3);
    if (!status_failed(s)) {
      s = call(m->container_cell, nullptr, MID_WRITE_TEXT,
               {arg_text(ARG_TEXT, mark, kStyleMarkLength)});
    }
  }
  if (!status_failed(s) && m->container_cell != nullptr) {
    s = invoke_method(m->container_cell, nullptr, MID_WRITE_TEXT, count, args);
  }
  // Runs after a failed write too, so that the push above does not stay on the style stack. A
  // write failure takes precedence over the status of the pop.
  const Status pop = call(doc, data->bound_class, MID_STYLE_POP,
                          {arg_int(ARG_CONTEXT_METHOD, MID_STYLED_TEXT), more});
  return status_failed(s) ? s : pop;
}

// Pushes the cell style before the table starts the cell, because the table is given the resulting
// style record. Without a container table there is nothing to start and the call succeeds.
Status doc_container_start(void* doc, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  MarkupDocumentPart* m = markup(doc);
  if (m->container_table == nullptr) return ST_OK;
  const ArgRecord more = more_of(count, args);
  Status s = call(doc, data->bound_class, MID_STYLE_PUSH,
                  {arg_int(ARG_CONTEXT_METHOD, MID_CELL_START), more});
  if (status_failed(s)) return s;
  // The second record is where the table answers with the new cell; the style array is passed with
  // 0 entries when there is no style record.
  ArgRecord records[] = {arg_ref(ARG_STYLE_ARRAY, m->style_record,
                                 m->style_record != nullptr ? kStyleRecordEntries : 0),
                         arg_object(ARG_OUT_OBJECT, nullptr), more};
  s = invoke_method(m->container_table, nullptr, MID_CELL_START, 3, records);
  if (!status_failed(s) && records[1].type == AT_OBJECT) m->container_cell = records[1].as_ptr();
  return s;
}

// Undoes doc_container_start in reverse: the table ends the cell, the stored cell is cleared, then
// the style is popped. The pop names MID_CELL_START because the push was made under that method.
Status doc_container_end(void* doc, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  MarkupDocumentPart* m = markup(doc);
  if (m->container_table == nullptr) return ST_OK;
  Status s = invoke_method(m->container_table, nullptr, MID_CELL_END, count, args);
  if (status_failed(s)) return s;
  m->container_cell = nullptr;
  return call(doc, data->bound_class, MID_STYLE_POP,
              {arg_int(ARG_CONTEXT_METHOD, MID_CELL_START), more_of(count, args)});
}

// Sends the text back through the document's own MID_WRITE_TEXT, so doc_write_text's choice
// between cell and event applies here as well. A nonzero ARG_SUPPRESS_TEXT drops the text and
// still succeeds.
Status doc_container_text(void* doc, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  if (record_int(arg_find(count, args, ARG_SUPPRESS_TEXT), 0) != 0) return ST_OK;
  return invoke_method(doc, data->bound_class, MID_WRITE_TEXT, count, args);
}

Status doc_container_break(void* doc, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  if (record_int(arg_find(count, args, ARG_SUPPRESS_BREAK), 0) != 0) return ST_OK;
  // The caller's records are not passed on; a line break takes none.
  return invoke_method(doc, data->bound_class, MID_LINE_BREAK, 0, nullptr);
}

// A one-cell table of a text: table start, row, text item, row end, table end.
Status one_cell_table(void* doc, int32_t count, ArgRecord* args, bool user_text) {
  // For user text the caller's records travel nested behind the style element name. Otherwise they
  // go directly to both the table start and the text item.
  const ArgRecord more = more_of(count, args);
  Status s = user_text
                 ? call(doc, nullptr, MID_TABLE_START, {arg_text(ARG_STYLE_ELEMENT, "USERTEXT")})
                 : invoke_method(doc, nullptr, MID_TABLE_START, count, args);
  // Each step runs only while the ones before it succeeded, and the first failure is what the
  // caller gets.
  if (!status_failed(s)) s = call(doc, nullptr, MID_ROW_START, {});
  if (!status_failed(s)) {
    s = user_text
            ? call(doc, nullptr, MID_TEXT_ITEM, {arg_text(ARG_STYLE_ELEMENT, "USERTEXT"), more})
            : invoke_method(doc, nullptr, MID_TEXT_ITEM, count, args);
  }
  if (!status_failed(s)) s = call(doc, nullptr, MID_ROW_END, {});
  if (!status_failed(s)) s = call(doc, nullptr, MID_TABLE_END, {});
  return s;
}

// A user text with content becomes a one-cell table; an empty one becomes a paragraph skip of one
// line, sent to the output driver.
Status doc_user_text(void* doc, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (!record_text_of(arg_find(count, args, ARG_TEXT)).empty()) {
    return one_cell_table(doc, count, args, true);
  }
  return call(markup(doc)->output_driver, nullptr, MID_PARSKIP,
              {arg_int(ARG_PARSKIP_LINES, 1), arg_int(ARG_DESTROY_TABLES, 1)});
}

// The parent handles the block first. The table is added only for document kind 'T' and a text
// that is not empty.
Status doc_text_block(void* doc, const BindingData* data, int32_t number, int32_t count,
                      ArgRecord* args) {
  const Status s = invoke_method(doc, data->parent, number, count, args);
  if (status_failed(s)) return s;
  if (markup(doc)->doc_kind == 'T' && !record_text_of(arg_find(count, args, ARG_TEXT)).empty()) {
    return one_cell_table(doc, count, args, false);
  }
  return s;
}

// Resolves an inline function into the caller's result object. With a nonzero font mode the parent
// does it. Otherwise "style" becomes a style mark with its content, and another name yields its
// arguments as plain text.
Status doc_inline_function(void* doc, const BindingData* data, int32_t number, int32_t count,
                           ArgRecord* args) {
  MarkupDocumentPart* m = markup(doc);
  if (PageLayoutState* p = layout_of(doc); p != nullptr && p->font_mode != 0) {
    return invoke_method(doc, data->parent, number, count, args);
  }
  // The function name is lower-cased on a copy of the caller's text.
  const std::string_view given = record_text_of(arg_find(count, args, ARG_FUNCTION_NAME));
  std::string name(given);
  if (!name.empty()) host_text_lower(name.data(), static_cast<int32_t>(name.size()));
  const std::string_view arguments = record_text_of(arg_find(count, args, ARG_FUNCTION_ARGS));
  ArgRecord* result_record = arg_find(count, args, ARG_FUNCTION_RESULT);
  void* result = result_record != nullptr && result_record->type == AT_OBJECT
                     ? result_record->as_ptr()
                     : nullptr;
  const int32_t flags = record_int(arg_find(count, args, ARG_FUNCTION_FLAGS), 0);
  // For an unknown function the arguments are the result, or the lower-cased name when there are
  // none: "Foo" without arguments gives "foo", with "abc" it gives "abc".
  if (name != "style") {
    const std::string_view text = !arguments.empty() ? arguments : std::string_view(name);
    return attr_set(result, arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size())));
  }
  // The split must lie between 0 and the length of the arguments, because substr throws
  // std::out_of_range for a start past the end.
  const int32_t spec_length =
      style_argument_split(arguments.data(), static_cast<int32_t>(arguments.size()));
  const std::string_view spec = arguments.substr(0, static_cast<size_t>(spec_length));
  const std::string_view content = arguments.substr(static_cast<size_t>(spec_length));
  void* builder = nullptr;
  Status s = builder_new(doc, &builder);
  if (status_failed(s)) return s;
  // Rebuilds the style as inline markup for the builder to parse. With '^' as escape character and
  // braces as open and close characters, the spec "color=red" gives "^S={color=red}".
  std::string style_text;
  style_text += m->escape_char;
  style_text += "S=";
  style_text += m->open_char;
  style_text += spec;
  style_text += m->close_char;
  std::string_view ignored;
  s = builder_text(builder, style_text, &ignored);
  // Two records share the key ARG_MAIN and are told apart by position: the first receives the
  // mark, the second is the builder. The last record answers a length, and 0 there means that no
  // style was recognised.
  ArgRecord request[] = {arg_object(ARG_MAIN, nullptr),
                         arg_object(ARG_MAIN, builder),
                         arg_object(ARG_STRING_POOL, m->string_pool),
                         arg_int(ARG_STYLE_MARK_5572, 1),
                         arg_object(ARG_DOCUMENT_OBJECT, doc),
                         arg_int(ARG_LENGTH_381, 0)};
  if (!status_failed(s)) s = invoke_method(builder, nullptr, MID_STYLE_MARK, 6, request);
  void* mark = request[0].type == AT_OBJECT ? request[0].as_ptr() : nullptr;
  if (!status_failed(s) && request[5].as_int() != 0 && mark != nullptr) {
    const std::string_view mark_text = attr_text(mark, ARG_NAME_TEXT);
    void* style = nullptr;
    // The three lead characters of the mark are skipped and the rest is turned back into a style
    // handle. The size test keeps the subtraction from going below zero.
    if (mark_text.size() >= 3 &&
        !status_failed(host_handle_from_text(doc, mark_text.data() + 3,
                                             static_cast<int32_t>(mark_text.size() - 3), &style)) &&
        style != nullptr) {
      const auto* record = static_cast<const ArgRecord*>(style);
      // The result is put together in order: mark, text of style entry 55, content, text of style
      // entry 53. Flag 0x20 leaves out the two entry texts, so just the mark and the content
      // remain.
      s = attr_set(result,
                   arg_text(ARG_MAIN, mark_text.data(), static_cast<uint32_t>(mark_text.size())));
      const bool bare = (flags & 0x20) != 0;
      if (!status_failed(s) && !bare) {
        const std::string_view before = record_text_of(&record[55]);
        s = call(result, nullptr, MID_STRING_APPEND,
                 {arg_text(ARG_MAIN, before.data(), static_cast<uint32_t>(before.size()))});
      }
      if (!status_failed(s)) {
        s = call(result, nullptr, MID_STRING_APPEND,
                 {arg_text(ARG_MAIN, content.data(), static_cast<uint32_t>(content.size()))});
      }
      if (!status_failed(s) && !bare) {
        const std::string_view after = record_text_of(&record[53]);
        s = call(result, nullptr, MID_STRING_APPEND,
                 {arg_text(ARG_MAIN, after.data(), static_cast<uint32_t>(after.size()))});
      }
    }
  }
  // The mark is kept until here because mark_text was read from it. Mark and builder are released
  // whether or not the steps above succeeded.
  if (mark != nullptr) destroy_object(mark);
  destroy_object(builder);
  return s;
}

// Builds a table of two rows, a container cell and a blank title, under a style pushed for it.
// Afterwards the status is narrowed, so that a caller sees a failure as ST_OUTPUT_FAILED.
Status doc_system_container(void* doc, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  MarkupDocumentPart* m = markup(doc);
  // An earlier failure sticks to the document and stops further output here at once.
  if (m->image_failed != 0) return ST_OUTPUT_FAILED;
  ArgRecord height = arg_dimension(ARG_HEIGHT_3586, 1.0, 1);
  // A caller's length replaces the default height only if it is a dimension; it is copied and
  // given the key the text item expects.
  if (const ArgRecord* r = arg_find(count, args, ARG_LENGTH_381);
      r != nullptr && r->type == AT_DIMENSION) {
    height = *r;
    height.key = ARG_HEIGHT_3586;
  }
  const ArgRecord spacing = arg_dimension(ARG_SPACING_3410, 3.0, 1);
  Status s = call(doc, data->bound_class, MID_STYLE_PUSH,
                  {arg_int(ARG_CONTEXT_METHOD, MID_SYSTEM_CONTAINER)});
  if (!status_failed(s)) s = call(doc, nullptr, MID_TABLE_START, {});
  if (!status_failed(s)) s = call(doc, nullptr, MID_ROW_START, {});
  if (!status_failed(s)) {
    s = call(doc, nullptr, MID_TEXT_ITEM,
             {arg_text(ARG_STYLE_ELEMENT, "SysTitleAndFooterContainer"), spacing, height});
  }
  if (!status_failed(s)) s = call(doc, nullptr, MID_ROW_END, {});
  if (!status_failed(s)) s = call(doc, nullptr, MID_ROW_START, {});
  if (!status_failed(s))
    s = call(doc, nullptr, MID_TEXT_ITEM, {spacing, arg_text(ARG_TITLE_TEXT, " ")});
  if (!status_failed(s)) s = call(doc, nullptr, MID_ROW_END, {});
  if (!status_failed(s)) s = call(doc, nullptr, MID_TABLE_END, {});
  if (!status_failed(s)) {
    s = call(doc, data->bound_class, MID_STYLE_POP,
             {arg_int(ARG_CONTEXT_METHOD, MID_SYSTEM_CONTAINER)});
  }
  if (status_failed(s)) m->image_failed = 1;
  const uint32_t code = static_cast<uint32_t>(s) & kStatusCodeMask;
  // This code counts as success. The failure codes tested below are returned without a report,
  // while other failures are reported first.
  if (code == 0x00008005u) return ST_OK;
  if (!status_failed(s)) return s;
  if (code == 0x8000801Eu || code == 0x80008020u ||
      code == static_cast<uint32_t>(ST_OUTPUT_FAILED)) {
    return ST_OUTPUT_FAILED;
  }
  host_status_report(nullptr, s);
  return ST_OUTPUT_FAILED;
}

Status doc_layout_start(void* doc, const BindingData* data, int32_t number, int32_t count,
                        ArgRecord* args) {
  const Status s = invoke_method(doc, data->parent, number, count, args);
  if (status_failed(s)) return s;
  return event_named(doc, "layout_start", {arg_int(ARG_ONE_CALL, 1)});
}

// Mirrors doc_layout_start: the region is finished before the parent ends the layout, and the end
// event comes last, where the start event followed the parent.
Status doc_layout_end(void* doc, const BindingData* data, int32_t number, int32_t count,
                      ArgRecord* args) {
  Status s = event_named(doc, "layout_region", {arg_int(ARG_PART_2541, 1), arg_int(ARG_FINISH, 1)});
  if (!status_failed(s)) s = invoke_method(doc, data->parent, number, count, args);
  if (!status_failed(s)) s = event_named(doc, "layout_end", {arg_int(ARG_ONE_CALL, 1)});
  return s;
}

// Moves the layout to its next region: finishes the open one, lets the parent advance, then sends
// the new region's position and pushes its viewport. Without regions switched on or without a
// document state, the parent does everything.
Status doc_layout_region(void* doc, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args) {
  MarkupDocumentPart* m = markup(doc);
  MeasuredDocState* st = m->doc_state;
  if (attr_int(m->output_driver, ARG_REGIONS_ON, 0) == 0 || st == nullptr) {
    return invoke_method(doc, data->parent, number, count, args);
  }
  const int32_t value = record_int(arg_find(count, args, ARG_REGION_VALUE), -1);
  // Looked up anew on each use, because the parent's call may change the current region. An index
  // outside 0 to kLayoutRegionCount - 1 falls back to region 0.
  auto current = [&]() -> LayoutRegion& {
    const int32_t i =
        st->current_region >= 0 && st->current_region < kLayoutRegionCount ? st->current_region : 0;
    return st->regions[i];
  };
  Status s = ST_OK;
  if ((current().flags & REGION_OPEN) != 0) {
    s = event_named(doc, "layout_region", {arg_int(ARG_PART_2541, 1), arg_int(ARG_FINISH, 1)});
    if (status_failed(s)) return s;
  }
  s = invoke_method(doc, data->parent, number, count, args);
  if (status_failed(s)) return s;
  const int32_t depth = attr_int(doc, ARG_LAYOUT_DEPTH, -1);
  LayoutRegion& r = current();
  r.value_2128 = value;
  if (depth >= 0) {
    const PageLayoutState* p = st->layout;
    // The region starts below the page's fixed parts. With heights of 10, 20, 15 and 5 the top is
    // 50, and a region with y 30 is placed at 80.
    const int32_t top =
        p != nullptr ? p->reserved_top + p->titles_height + p->header_height + p->parskip_height
                     : 0;
    // Six consecutive keys carry the position on the page, the region's own x and y, then height
    // before width. The viewport push below takes width before height.
    s = event_named(doc, "layout_region",
                    {arg_int(ARG_REGION_X, st->offset_left + st->margin_left + r.x),
                     arg_int(ARG_REGION_X + 1, top + r.y), arg_int(ARG_REGION_X + 2, r.x),
                     arg_int(ARG_REGION_X + 3, r.y), arg_int(ARG_REGION_X + 4, r.height),
                     arg_int(ARG_REGION_X + 5, r.width)});
    if (status_failed(s)) return s;
  }
  // No viewport is pushed for a region in state 1, for a suppressed region or without a layout
  // depth. A successful push resets the region's placed mark.
  if (r.state != 1 && depth >= 0 && r.suppressed == 0) {
    s = call(m->viewport, nullptr, MID_VIEWPORT_PUSH,
             {arg_int(ARG_MAIN, r.x), arg_int(ARG_MAIN, r.y), arg_int(ARG_MAIN, r.width),
              arg_int(ARG_MAIN, r.height), arg_int(ARG_FRESH_VIEWPORT, 1),
              arg_ref(ARG_STYLE_ARRAY, m->style_record,
                      m->style_record != nullptr ? kStyleRecordEntries : 0)});
    if (!status_failed(s)) r.placed = 0;
  }
  return s;
}

}  // namespace qor::measured
