// The content methods of the tagset document: values, line breaks,
// anchors, lists, paragraphs, headings, verbatim and centred blocks, image
// maps, the document's styles, one-cell container tables, associations and
// a graph's on-load block. Almost each turns its arguments into markup
// events fired on the document itself; some run inside a style scope or
// around the same method of the generic document.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "common/abi/output.h"
#include "common/abi/tagset_table.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "tagset/document/tagset_document.h"
#include "tagset/document/tagset_document_fire.h"

namespace qor::tagset {

namespace {

constexpr int32_t kStyleEntryBlank = 138;
constexpr int32_t kStyleEntryClass = 124;
constexpr int32_t kStyleEntryInline = 125;
constexpr int32_t kStyleEntryLast = 142;
constexpr int16_t kPointerKeyExcluded = 626;
// The table-kind event table's column of the format-section event.
constexpr int32_t kEventRowFormatColumn = 18;
constexpr int32_t kDataNoteEvent = EV_DATA_NOTE;

Status bad_input(int32_t method, std::string_view what) {
  char digits[16];
  const int32_t n = int_to_text(method, digits);
  message_issue(990, 367,
                {TextInsert{digits, static_cast<uint32_t>(n), 0},
                 TextInsert{what.data(), static_cast<uint32_t>(what.size()), 0}});
  return ST_ARG_REJECTED;
}

std::string_view first_text(int32_t count, ArgRecord* args) {
  return args != nullptr && count > 0 ? record_text_of(args[0]) : std::string_view();
}

Status style_push(void* self, int32_t context, int32_t count, ArgRecord* args) {
  ArgRecord r[2] = {arg_int(ARG_CONTEXT_METHOD, context), callers(count, args)};
  return invoke_method(self, nullptr, MID_STYLE_PUSH, 2, r);
}

Status style_pop(void* self, int32_t context) {
  ArgRecord r = arg_int(ARG_CONTEXT_METHOD, context);
  return invoke_method(self, nullptr, MID_STYLE_POP, 1, &r);
}

// The events of the plain methods: method, event, part, whether the event
// fires in one call, and whether the caller's array travels with it.
struct PlainEvent {
  int32_t method;
  int32_t event;
  Part part;
  bool one;
  bool with_callers;
};
constexpr PlainEvent kPlainEvents[] = {
    {MID_LINE_BREAK, EV_BREAKLINE, Part::Start, true, true},
    {MID_LINE, EV_LINE, Part::Start, false, true},
    {MID_MAP_START, EV_MAP, Part::Start, false, true},
    {MID_MAP_END, EV_MAP, Part::Finish, false, true},
    {MID_PARAGRAPH, EV_PARAGRAPH, Part::Start, true, true},
    {MID_PARAGRAPH_START, EV_PARAGRAPH, Part::Start, false, true},
    {MID_PARAGRAPH_END, EV_PARAGRAPH, Part::Finish, false, true},
    {MID_HEADING_START, EV_HEADING, Part::Start, false, true},
    {MID_HEADING_END, EV_HEADING, Part::Finish, false, true},
    {MID_VERBATIM_START, EV_VERBATIM, Part::Start, false, true},
    {MID_VERBATIM_END, EV_VERBATIM, Part::Finish, false, true},
    {MID_CENTER_START, EV_CENTER, Part::Start, false, true},
    {MID_CENTER_END, EV_CENTER, Part::Finish, false, true},
    {MID_GRAPH_ONLOAD_START, EV_GRAPH_ONLOAD, Part::Start, false, false},
    {MID_GRAPH_ONLOAD_END, EV_GRAPH_ONLOAD, Part::Finish, false, false},
};

Status fire_plain(void* self, const PlainEvent& p, int32_t count, ArgRecord* args) {
  if (p.one && p.with_callers)
    return fire(self, p.event, {one_call(), callers(count, args)}, p.part);
  if (p.with_callers) return fire(self, p.event, {callers(count, args)}, p.part);
  return fire(self, p.event, {}, p.part);
}

const PlainEvent* plain_event(int32_t method) {
  for (const PlainEvent& p : kPlainEvents) {
    if (p.method == method) return &p;
  }
  return nullptr;
}

}  // namespace

// The methods that only fire their event, some after or before the
// generic document's method of the same number.
Status tagset_document_plain_event(void* self, const BindingData* data, int32_t number,
                                   int32_t count, ArgRecord* args) {
  const PlainEvent* p = plain_event(number);
  if (p == nullptr) return ST_NO_METHOD;
  switch (number) {
    case MID_PARAGRAPH_START:
    case MID_HEADING_START:
      TRY(parent(self, data, number, count, args));
      return fire_plain(self, *p, count, args);
    case MID_PARAGRAPH_END:
    case MID_HEADING_END:
      TRY(fire_plain(self, *p, count, args));
      return parent(self, data, number, count, args);
    case MID_GRAPH_ONLOAD_START:
      TRY(invoke_method(self, nullptr, MID_GRAPH_FILLIN, 0, nullptr));
      return fire_plain(self, *p, count, args);
    default:
      return fire_plain(self, *p, count, args);
  }
}

// 808: an anchor named by the first argument's text.
Status tagset_document_anchor(void* self, const BindingData*, int32_t, int32_t count,
                              ArgRecord* args) {
  return fire(self, EV_ANCHOR, {one_call(), text_arg(ARG_NAME, first_text(count, args))});
}

// 820 and 6093: a value, prepared by the generic document unless the
// caller asks for it unchanged.
Status tagset_document_write_text(void* self, const BindingData*, int32_t, int32_t count,
                                  ArgRecord* args) {
  GenericDocumentPart* g = doc_generic(self);
  std::string_view text = first_text(count, args);
  const int32_t line_end = last_int(count, args, ARG_LINE_END, 0);
  if (last_int(count, args, ARG_UNCHANGED, 0) == 0 && !text.empty()) {
    const int32_t split = last_int(count, args, EVK_SPLIT, 0);
    const int32_t blank_default =
        g->style_record != nullptr ? g->style_record[kStyleEntryBlank].as_int() : 0;
    const int32_t blank = last_int(count, args, ARG_BLANK_TEXT, blank_default);
    ArgRecord prepare[4] = {text_arg(0, text), arg_int(EVK_SPLIT, split),
                            arg_int(ARG_BLANK_TEXT, blank), callers(count, args)};
    TRY(invoke_method(self, nullptr, MID_PREPARE_TEXT, 4, prepare));
    text = std::string_view(g->prepared_text.text != nullptr ? g->prepared_text.text : "",
                            g->prepared_text.length);
  }
  return fire(self, line_end != 0 ? EV_PUT_VALUE_CR : EV_PUT_VALUE,
              {one_call(), text_arg(ARG_VALUE, text)});
}

// 818: whether a text is already markup: between the tagset's two markers,
// blanks around it left aside. The answer goes into the second record.
Status tagset_document_is_markup(void* self, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_OK;
  args[1] = arg_int(0, 0);
  const TagsetDocumentPart* tp = doc_part(self);
  const std::string_view open = text_of(tp->prefix_marker), close = text_of(tp->suffix_marker);
  if (open.empty() && close.empty()) return ST_OK;
  std::string_view text = record_text_of(args[0]);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() <= open.size() + close.size()) return ST_OK;
  const auto n = [](std::string_view t) { return static_cast<int32_t>(t.size()); };
  if (host_text_equal_nocase(text.data(), n(open), open.data(), n(open)) != 0 &&
      host_text_equal_nocase(text.data() + text.size() - close.size(), n(close), close.data(),
                             n(close)) != 0) {
    args[1] = arg_int(0, 1);
  }
  return ST_OK;
}

// 980, 982, 983: a list (or a contents list) in its own style scope, and
// its entries.
Status tagset_document_list(void* self, const BindingData*, int32_t number, int32_t count,
                            ArgRecord* args) {
  const int32_t event =
      last_int(count, args, ARG_CONTENTS_LIST, 0) != 0 ? EV_CONTENTS_LIST : EV_LIST;
  if (number == MID_LIST_START) {
    TRY(style_push(self, MID_LIST_START, count, args));
    return fire(self, event);
  }
  if (number == MID_LIST_END) {
    TRY(fire(self, event, {}, Part::Finish));
    return style_pop(self, MID_LIST_START);
  }
  TRY(style_push(self, MID_LIST_ENTRY, count, args));
  ArgRecord prepare[2] = {text_arg(0, first_text(count, args)),
                          arg_int(EVK_SPLIT, last_int(count, args, EVK_SPLIT, 0))};
  TRY(invoke_method(self, nullptr, MID_PREPARE_TEXT, 2, prepare));
  TRY(fire(self, EV_LIST_ENTRY, {one_call(), callers(count, args)}));
  return style_pop(self, MID_LIST_ENTRY);
}

// 838: a format section; its event is the current table's, by the kind
// of table.
Status tagset_document_format_section(void* self, const BindingData*, int32_t, int32_t count,
                                      ArgRecord* args) {
  int32_t event = EV_FORMAT;
  if (void* table = doc_generic(self)->current_table; table != nullptr) {
    ArgRecord row = arg_pointer(ARG_EVENT_ROW, nullptr);
    TRY(object_get_attributes(table, 1, &row));
    if (row.as_ptr() != nullptr)
      event = static_cast<const int32_t*>(row.as_ptr())[kEventRowFormatColumn];
  }
  return fire(self, event,
              {arg_int(EVK_EMPTY, 1), one_call(),
               arg_int(ARG_POST_PASS, last_int(count, args, ARG_POST_PASS, 1)),
               text_arg(ARG_VALUE, first_text(count, args)), callers(count, args)});
}

// 994: an area of an image map and its coordinates, each truncated toward
// zero.
Status tagset_document_map_area(void* self, const BindingData*, int32_t, int32_t count,
                                ArgRecord* args) {
  const int32_t n = last_int(count, args, ARG_MAP_POINTS, 0);
  const ArgRecord* points = last_record(count, args, ARG_MAP_COORDS);
  const auto* xy = points != nullptr && points->type == AT_POINTER
                       ? static_cast<const double*>(points->as_ptr())
                       : nullptr;
  if (n < 0) return bad_input(MID_MAP_AREA, "a point count that is not negative");
  // A caller that says how many numbers it passes (the record's length)
  // must pass two for each point.
  if (n > 0 &&
      (xy == nullptr || (points->length != 0 && points->length / 2 < static_cast<uint64_t>(n)))) {
    return bad_input(MID_MAP_AREA, "the points of its count");
  }
  for (int32_t i = 0; i < 2 * n; ++i) {
    if (!std::isfinite(xy[i]) || std::fabs(xy[i]) >= 2147483648.0) {
      return bad_input(MID_MAP_AREA, "coordinates that are whole numbers when truncated");
    }
  }
  TRY(fire(self, EV_MAP_AREA,
           {text_arg(ARG_MAP_SHAPE, last_text(count, args, ARG_MAP_SHAPE)),
            text_arg(ARG_URL, last_text(count, args, ARG_MAP_LINK)),
            text_arg(ARG_MAP_TARGET, last_text(count, args, ARG_MAP_TIP)),
            text_arg(ARG_MAP_ALT, last_text(count, args, ARG_MAP_ALT)),
            text_arg(ARG_VALUE, last_text(count, args, ARG_MAP_TEXT))}));
  for (int32_t i = 0; i < 2 * n; ++i) {
    TRY(fire(self, EV_MAP_COORDINATE,
             {arg_int(ARG_COORDINATE, static_cast<int32_t>(std::trunc(xy[i]))), one_call()}));
  }
  return fire(self, EV_MAP_AREA, {}, Part::Finish);
}

// 810: text for the current text item, with its link and a position.
Status tagset_document_item_text(void* self, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  void* item = doc_generic(self)->current_text_item;
  if (item == nullptr) return ST_OK;
  std::string_view link;
  const ArgRecord* position = nullptr;
  for (int32_t i = 1; i < count; ++i) {
    if (args[i].key == ARG_MAP_ALT) link = record_text_of(args[i]);
    if (args[i].key == ARG_ITEM_POSITION) position = &args[i];
  }
  ArgRecord text = text_arg(0, first_text(count, args));
  TRY(invoke_method(item, nullptr, MID_WRITE_TEXT, 1, &text));
  TRY(attr_set_text(item, ARG_URL, link));
  if (position == nullptr) return ST_OK;
  ArgRecord set = *position;
  return object_set_attributes(item, 1, &set);
}

// 2049: the document's styles, written by its style-sheet object.
Status tagset_document_styles(void* self, const BindingData*, int32_t, int32_t count,
                              ArgRecord* args) {
  GenericDocumentPart* g = doc_generic(self);
  if (args != nullptr && count > 0 && args[0].as_int() == 0 && g->dynamic != 0) {
    TRY(fire(self, EV_DYNAMIC, {one_call()}));
  }
  TRY(fire(self, EV_STYLES));
  if (g->stylesheet_object != nullptr) {
    ArgRecord me = arg_object(0, self);
    TRY(invoke_method(g->stylesheet_object, nullptr, MID_STYLES, 1, &me));
  }
  TRY(fire(self, EV_STYLES, {}, Part::Finish));
  return fire(self, EV_SHORTSTYLES,
              {one_call(), arg_int(ARG_STYLE_OFF, 1), arg_int(2342, g->setting_2342)});
}

namespace {

// Style attributes that do not make a style worth writing on their own.
constexpr bool left_out(int32_t n) {
  switch (n) {
    case 2:
    case 4:
    case 5:
    case 15:
    case 20:
    case 27:
    case 31:
    case 35:
    case 38:
    case 40:
    case 43:
    case 44:
    case 45:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 58:
    case 89:
    case 95:
    case 97:
    case 110:
    case 111:
    case 117:
    case 118:
    case 121:
    case 127:
    case 128:
    case 129:
    case 130:
    case 131:
    case 133:
    case 135:
    case 136:
    case 138:
    case 139:
    case 140:
      return true;
    default:
      return false;
  }
}
constexpr int32_t left_out_count() {
  int32_t n = 0;
  for (int32_t i = 1; i <= kStyleEntryLast; ++i) n += left_out(i) ? 1 : 0;
  return n;
}
static_assert(left_out_count() == 39, "39 style attributes are left out");

uint64_t third_word(const ArgRecord& r) {
  uint64_t w;
  std::memcpy(&w, reinterpret_cast<const uint8_t*>(&r) + 16, sizeof w);
  return w;
}

bool style_has_something(const ArgRecord* style) {
  if (style == nullptr) return false;
  if (style[kStyleEntryClass].value.flag != 0 || style[kStyleEntryInline].value.flag != 0) {
    return true;
  }
  for (int32_t i = 1; i <= kStyleEntryLast; ++i) {
    if (left_out(i)) continue;
    const ArgRecord& r = style[i];
    if (r.type == AT_POINTER && r.key != kPointerKeyExcluded) {
      if (r.as_ptr() != nullptr && third_word(*static_cast<const ArgRecord*>(r.as_ptr())) != 0) {
        return true;
      }
    } else if (third_word(r) != 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// 1897: a style's class or inline part, when the current style has
// something to say.
Status tagset_document_style_part(void* self, const BindingData*, int32_t, int32_t count,
                                  ArgRecord* args) {
  if (!style_has_something(doc_generic(self)->style_record)) return ST_OK;
  const bool inline_part = args != nullptr && count > 0 && args[0].as_int() != 0;
  return fire(self, inline_part ? EV_STYLE_INLINE : EV_STYLE_CLASS,
              {arg_int(ARG_STYLE_INLINE, 1), one_call(), callers(count, args)});
}

// 848 and 849: the split and blank texts of the tagset.
Status tagset_document_marker_text(void* self, const BindingData*, int32_t number, int32_t count,
                                   ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_OK;
  const TagsetDocumentPart* tp = doc_part(self);
  args[0] = text_arg(0, text_of(number == MID_SPLIT_TEXT ? tp->split_text : tp->blank_text));
  return ST_OK;
}

// 1034: the owner's count of graphs in a fill-in block.
Status tagset_document_graph_fillin(void* self, const BindingData*, int32_t, int32_t, ArgRecord*) {
  void* owner = doc_generic(self)->owner;
  if (owner == nullptr) return ST_OK;
  int32_t graphs = 0;
  TRY(owner_int(owner, ARG_GRAPH_COUNT, &graphs));
  char field[30];
  const int32_t n = int_to_text(graphs, field);
  return fire(self, EV_GRAPH_FILLIN_BLOCK,
              {one_call(), arg_text(ARG_VALUE, field, static_cast<uint32_t>(n))});
}

// 1630 and 1631: an association, after the generic document's start and
// before its end; the end fires only when the association is open.
Status tagset_document_association(void* self, const BindingData* data, int32_t number,
                                   int32_t count, ArgRecord* args) {
  const TagsetDocumentPart* tp = doc_part(self);
  if (number == MID_ASSOCIATION_START) {
    TRY(parent(self, data, number, count, args));
    return fire(self, EV_ASSOCIATION,
                {text_arg(EVK_OUTPUT_NAME, text_of(tp->association_a)),
                 text_arg(EVK_OUTPUT_LABEL, text_of(tp->association_b))});
  }
  Status fired = ST_OK;
  if (doc_generic(self)->association_flag != 0)
    fired = fire(self, EV_ASSOCIATION, {}, Part::Finish);
  const Status s = parent(self, data, number, count, args);
  return fired < 0 ? fired : s;
}

// 4115: a one-cell container table. The caller's content texts are held
// back from the container's cell and given back on every path.
Status tagset_document_container_start(void* self, const BindingData* data, int32_t, int32_t count,
                                       ArgRecord* args) {
  const int32_t width = last_int(count, args, EVK_WIDTH, 0);
  const ArgRecord* just = last_record(count, args, ARG_JUST);
  const uint8_t just_byte = just != nullptr && just->type == AT_FLAG ? just->value.flag : 'r';
  const int32_t type = last_int(count, args, ARG_TYPE, -1);
  // The caller's own records: texts emptied, a whole-number width hidden.
  struct Held {
    ArgRecord* record;
    ArgRecord saved;
  };
  Held held[8];
  int32_t n_held = 0;
  for (int32_t i = 0; args != nullptr && i < count && n_held < 8; ++i) {
    ArgRecord& r = args[i];
    if (r.key == ARG_TEXT || r.key == ARG_VALUE) {
      held[n_held++] = {&r, r};
      r = arg_text(r.key, "", 0);
    } else if (r.key == EVK_WIDTH && r.type == AT_INT) {
      held[n_held++] = {&r, r};
      r.key = 0;
    }
  }
  Status s = ST_OK;
  {
    ArgRecord cell[2] = {arg_int(ARG_CONTAINER_CELL, 1), callers(count, args)};
    s = invoke_method(self, nullptr, MID_CELL_START, 2, cell);
  }
  if (s >= 0) {
    ArgRecord table[2] = {arg_int(ARG_TABLE_KIND, ARG_CONTAINER_KIND_VALUE), callers(count, args)};
    s = parent(self, data, MID_TABLE_START, 2, table);
  }
  if (s >= 0) {
    ArgRecord colspecs = arg_int(ARG_HEADER_COLUMNS, 1);
    s = parent(self, data, MID_COLSPECS_START, 1, &colspecs);
  }
  if (s >= 0) {
    ArgRecord column[3] = {arg_int(0, width), arg_flag(0, just_byte), arg_int(0, type)};
    s = parent(self, data, MID_TABLE_COLUMN, 3, column);
  }
  if (s >= 0) {
    ArgRecord columns = arg_int(ARG_TABLE_COLUMNS, 1);
    s = parent(self, data, MID_COLSPECS_END, 1, &columns);
  }
  if (s >= 0) s = parent(self, data, MID_SECTION_START, 0, nullptr);
  // The texts go back to the caller whether or not the container opened.
  for (int32_t i = 0; i < n_held; ++i) {
    if (held[i].saved.key != EVK_WIDTH) *held[i].record = held[i].saved;
  }
  return s;
}

// 4116: the container closed and its cell ended.
Status tagset_document_container_end(void* self, const BindingData* data, int32_t, int32_t,
                                     ArgRecord*) {
  TRY(parent(self, data, MID_SECTION_END, 0, nullptr));
  TRY(parent(self, data, MID_TABLE_END, 0, nullptr));
  ArgRecord cell = arg_int(ARG_CONTAINER_CELL, 1);
  return invoke_method(self, nullptr, MID_CELL_END, 1, &cell);
}

// 4117 and 4118: a row of a container with its one cell.
Status tagset_document_container_row(void* self, const BindingData* data, int32_t number,
                                     int32_t count, ArgRecord* args) {
  if (number == MID_CONTAINER_ROW_START) {
    TRY(parent(self, data, MID_ROW_START, count, args));
    return parent(self, data, MID_CELL_START, count, args);
  }
  TRY(parent(self, data, MID_CELL_END, 0, nullptr));
  return parent(self, data, MID_ROW_END, 0, nullptr);
}

// 4178 and 4180: a data note across every column of the table.
Status tagset_document_data_note(void* self, const BindingData*, int32_t number, int32_t count,
                                 ArgRecord* args) {
  if (number == MID_DATA_NOTE_END) {
    ArgRecord cell = arg_int(EVK_EVENT_NAME, kDataNoteEvent);
    TRY(invoke_method(self, nullptr, MID_CELL_END, 1, &cell));
    return invoke_method(self, nullptr, MID_ROW_END, 0, nullptr);
  }
  ArgRecord columns = arg_int(ARG_TABLE_COLUMNS, 0);
  TRY(object_get_attributes(self, 1, &columns));
  const int32_t n = columns.as_int();
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_SPAN_COLUMNS || r->key == ARG_ROW_NUMBER) *r = arg_int(r->key, n);
    if (r->key == ARG_COLUMN_NUMBER) *r = arg_int(r->key, 1);
  }
  TRY(invoke_method(self, nullptr, MID_ROW_START, 0, nullptr));
  ArgRecord cell[5] = {arg_int(EVK_EVENT_NAME, kDataNoteEvent), arg_int(ARG_COLUMN_NUMBER, 1),
                       arg_int(ARG_ROW_NUMBER, n), arg_int(ARG_SPAN_COLUMNS, n),
                       callers(count, args)};
  return invoke_method(self, nullptr, MID_CELL_START, 5, cell);
}

}  // namespace qor::tagset
