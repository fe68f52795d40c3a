// MEASURED.TCELL: a cell collects its text while the table is built; when
// its row renders it, it works out its width over the columns of the
// current panel, its borders, alignment and insets, prepares its text (as it
// stands, or through the document's inline formatting), breaks it into lines
// and answers whether its row still fits the page. A cell that fits is sent
// to the document as a "data" event, together with the cells of earlier rows
// that span into the columns before and after it; a cell that spans rows
// leaves a pending record for the rows below.
#include "measured/table/measured_tcell.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/measured.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "measured/document/doc_calls.h"
#include "measured/measured_classes.h"
#include "measured/table/cell_align.h"
#include "measured/table/cell_borders.h"
#include "measured/table/cell_events.h"
#include "measured/table/cell_lines.h"
#include "measured/table/cell_span.h"
#include "measured/table/cell_text.h"
#include "measured/table/pending_cell.h"
#include "measured/table/style_values.h"

namespace qor::measured {
namespace {

MeasuredCellPart* own(void* cell) {
  return measured_cell_part(cell);
}
ZodirCellPart* base(void* cell) {
  return zodir_cell_part(cell);
}

// A method the host's generic classes may not bind is no step.
Status optional(Status s) {
  return s == ST_NO_METHOD ? ST_OK : s;
}

std::string_view builder_text_of(void* builder) {
  return builder != nullptr ? attr_text(builder, ARG_NAME_TEXT) : std::string_view();
}

Status builder_set(void* builder, std::string_view text) {
  return attr_set(builder, arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size())));
}

void builder_free(void** builder) {
  if (*builder != nullptr) destroy_object(*builder);
  *builder = nullptr;
}

// --- text collection, destroy

// The cell's text: the content builder's once the cell was given a text of
// its own or more text, else the text the table gave the cell. The builder
// is made only then, so that the cells of a long table cost no more than
// their records.
std::string_view record_text(void* cell) {
  const CountedText& t = base(cell)->text;
  return t.text != nullptr ? std::string_view(t.text, static_cast<size_t>(t.length))
                           : std::string_view();
}

Status content_ready(void* cell) {
  MeasuredCellPart* o = own(cell);
  if (o->content != nullptr) return ST_OK;
  Status s = builder_new(base(cell)->document, &o->content);
  if (!status_failed(s)) s = builder_set(o->content, record_text(cell));
  return s;
}

std::string_view cell_text_of(void* cell) {
  void* content = own(cell)->content;
  return content != nullptr ? builder_text_of(content) : record_text(cell);
}

Status cell_destroy(void* cell, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  MeasuredCellPart* o = own(cell);
  builder_free(&o->content);
  builder_free(&o->text_builder);
  return destroy_through_parent(cell, data, count, args);
}

// The collection keys of 846 and 820; answers the text given under 153.
std::string_view collection_keys(void* cell, int32_t count, ArgRecord* args) {
  MeasuredCellPart* o = own(cell);
  std::string_view text;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    switch (r->key) {
      case ARG_TEXT:
        text = record_text_of(r);
        break;
      case ARG_CELL_ASIS:
        o->asis_mode = record_int(r, o->asis_mode);
        break;
      case ARG_SPLIT_CHAR:
        o->split_char = record_int(r, o->split_char);
        break;
      case ARG_CONVERT_917:
        o->percent_codes = record_int(r, o->percent_codes);
        break;
      default:
        break;
    }
  }
  return text;
}

const ArgRecord* style_of(void* cell) {
  return static_cast<const ArgRecord*>(base(cell)->style);
}

Status cell_start(void* cell, const BindingData* data, int32_t number, int32_t count,
                  ArgRecord* args) {
  const std::string_view text = collection_keys(cell, count, args);
  Status s = optional(invoke_method(cell, data->parent, number, count, args));
  if (status_failed(s)) return s;
  const ArgRecord* style = style_of(cell);
  if (!text.empty() || !record_text(cell).empty()) {
    own(cell)->blank_sensitive = style != nullptr ? style_int(style[kStyleBlankSensitive]) : 0;
  }
  // Without a text of the caller's the cell keeps the one the table gave it.
  if (text.empty()) return s;
  s = content_ready(cell);
  return status_failed(s) ? s : builder_set(own(cell)->content, text);
}

Status cell_write_text(void* cell, const BindingData* data, int32_t number, int32_t count,
                       ArgRecord* args) {
  collection_keys(cell, count, args);
  Status s = optional(invoke_method(cell, data->parent, number, count, args));
  if (!status_failed(s)) s = content_ready(cell);
  if (status_failed(s) || count < 1 || args == nullptr) return s;
  const std::string_view piece = record_text_of(&args[0]);
  ArgRecord append = arg_text(ARG_MAIN, piece.data(), static_cast<uint32_t>(piece.size()));
  return invoke_method(own(cell)->content, nullptr, MID_STRING_APPEND, 1, &append);
}

Status cell_end(void* cell, const BindingData* data, int32_t number, int32_t count,
                ArgRecord* args) {
  own(cell)->end_value =
      record_int(arg_find(count, args, ARG_CELL_END_VALUE), own(cell)->end_value);
  return optional(invoke_method(cell, data->parent, number, count, args));
}

// --- render

// The row's keyed records; continuation records are not followed.
struct RenderArgs {
  int32_t section = RENDER_SECTION_BODY;
  int32_t position = 1;
  const ArgRecord* table_style = nullptr;
  PendingCells pending;
  int32_t offset = 0;
  void* table = nullptr;
  void* row = nullptr;
  int32_t draw_rule = 0, spacer_digits = 0, spacer_units = 0, fake = 0;
};

RenderArgs render_args(int32_t count, const ArgRecord* args) {
  RenderArgs a;
  for (int32_t i = 0; args != nullptr && i < count; ++i) {
    const ArgRecord& r = args[i];
    switch (r.key) {
      case ARG_SECTION:
        a.section = r.as_int();
        break;
      case ARG_CELL_POSITION:
        a.position = r.as_int();
        break;
      case ARG_TABLE_ATTRIBUTES:
        a.table_style = static_cast<const ArgRecord*>(r.address);
        break;
      case ARG_PENDING_CELLS:
        if (r.type == AT_REF && r.address != nullptr) {
          a.pending = {static_cast<PendingCell**>(r.address), static_cast<int32_t>(r.length)};
        }
        break;
      case ARG_ROW_OFFSET:
        a.offset = r.as_int();
        break;
      case ARG_OWNING_TABLE:
        a.table = r.as_ptr();
        break;
      case ARG_RENDERED_ROW:
        a.row = r.as_ptr();
        break;
      case ARG_DRAW_RULE:
        a.draw_rule = r.as_int();
        break;
      case ARG_SPACER_DIGITS:
        a.spacer_digits = r.as_int();
        break;
      case ARG_SPACER_UNITS:
        a.spacer_units = r.as_int();
        break;
      case ARG_FAKE_SPACER:
        a.fake = r.as_int();
        break;
      default:
        break;
    }
  }
  return a;
}

// Text widths in the cell's font; without a measuring font every byte is
// one hundred units wide, so that a cell still breaks its lines.
int32_t measure_text(void* context, std::string_view text) {
  void* font = context;
  if (font == nullptr) return static_cast<int32_t>(text.size()) * 100;
  int32_t width = 0;
  if (status_failed(host_gfx_text_extent(nullptr, font, text.data(),
                                         static_cast<int32_t>(text.size()), &width))) {
    return static_cast<int32_t>(text.size()) * 100;
  }
  return width;
}

// The table columns a cell covers, as the span walk sees them: the panel
// chain is kept only between the columns the cell covers.
struct SpanColumns {
  std::vector<SpanColumn> columns;
  std::vector<const TableColumnRecord*> records;
};

bool outside_panel(const TableColumnRecord* c, int32_t panel) {
  if (c->hidden != 0) return true;
  if (c->panel == -1 || panel < 0 || panel > 30) return false;
  return (c->panel & (1 << panel)) == 0;
}

void span_columns(const TableColumnRecord* first, int32_t span, int32_t panel, SpanColumns* out) {
  for (const TableColumnRecord* c = first; c != nullptr && span-- > 0; c = c->next) {
    out->records.push_back(c);
    out->columns.push_back(
        {.position = c->x_position, .width = c->width, .outside_panel = outside_panel(c, panel)});
  }
  const size_t n = out->columns.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 1 < n) out->columns[i].next_column = &out->columns[i + 1];
    for (size_t j = 0; j < n; ++j) {
      if (out->records[i]->panel_next == out->records[j])
        out->columns[i].panel_next = &out->columns[j];
    }
  }
}

const TableColumnRecord* record_of(const SpanColumns& s, const SpanColumn* c) {
  return c != nullptr ? s.records[static_cast<size_t>(c - s.columns.data())] : nullptr;
}

// Everything one render works with and puts back on the way out.
struct Render {
  void* cell;
  MeasuredCellPart* o;
  ZodirCellPart* b;
  MeasuredDocState* st;
  PageLayoutState* layout;
  ArgRecord* style;
  // The style as the render found it (the caller's array, filled whole
  // from the style at once, not zeroed first).
  std::array<ArgRecord, kStyleRecordEntries>& kept;
  RenderArgs a;
  void* text_builder = nullptr;  // the full text with pre- and post-texts
  void* swap_builder = nullptr;  // content's own text while another is measured
  bool repeat = false;           // the table re-emits its repeat row
};

// Line measurement on a pending record's values; its answers go into it.
Status measure_pending(Render& r, PendingCell* p) {
  CellLineInput in;
  in.line_height = p->line_height;
  in.inset_top = p->inset_top;
  in.inset_bottom = p->inset_bottom;
  in.inset_left = p->inset_left;
  in.inset_right = p->inset_right;
  in.section = p->row_section;
  CellLineOutput out;
  const Status s = cell_line_measure(in, r.layout, &measure_text, nullptr, &out);
  if (s == ST_OK) {
    p->row_height = out.row_height;
    p->height_answer = out.line_height;
  }
  return s;
}

Status send_pending(Render& r, int32_t slot, const PendingCell& p, bool eight) {
  pending_cell_to_style(p, r.style);
  ArgRecord records[kPendingDataRecordsMax];
  const std::string_view text = builder_text_of(p.text_holder);
  const int32_t n =
      pending_data_records({.start_row = (r.layout->row_state_flags & ROW_STATE_FIRST_ROW) != 0,
                            .slot = slot,
                            .spanned_rows = p.spanned_rows,
                            .with_text = eight,
                            .font_number = p.font_number,
                            .text = text,
                            .style = r.style},
                           records);
  const Status s = invoke_method(r.b->document, nullptr, MID_EVENT, n, records);
  r.style[kSlotRightEdge.position] = r.kept[kSlotRightEdge.position];
  return s;
}

// The pending records of the columns before the row's first cell.
Status pending_before(Render& r, int32_t first_slot) {
  bool emitted = false;
  for (int32_t i = 0; i < first_slot && i < r.a.pending.count;) {
    PendingCell* p = r.a.pending.slots[i];
    if (p == nullptr) {
      ++i;
      continue;
    }
    const Status fit = measure_pending(r, p);
    if (fit != ST_OK) {
      if (p->row_section == 0) {
        for (int32_t k = 0; k < r.a.pending.count; ++k) {
          if (r.a.pending.slots[k] != nullptr) r.a.pending.slots[k]->done = true;
        }
      }
      return fit;
    }
    PendingCell copy = *p;
    if ((r.layout->row_state_flags & ROW_STATE_PAGE_START) != 0) {
      copy.border_widths[0] = p->general_width;
    }
    const Status s = send_pending(r, i, copy, true);
    if (status_failed(s)) return s;
    emitted = true;
    i += p->columns_spanned > 0 ? p->columns_spanned : 1;
  }
  std::memcpy(r.style, r.kept.data(), sizeof r.kept);
  if (emitted && (r.layout->row_state_flags & ROW_STATE_REPEAT) == 0) {
    r.layout->row_state_flags &= ~ROW_STATE_FIRST_ROW;
  }
  return ST_OK;
}

// The pending records of the columns after the cell, up to the first gap.
Status pending_after(Render& r, int32_t after_slot, const TableColumnRecord* first) {
  int32_t i = after_slot;
  while (i < r.a.pending.count) {
    PendingCell* p = r.a.pending.slots[i];
    if (p == nullptr && first != nullptr && first->panel == -1 && first->panel_next != nullptr &&
        first->panel_next->number - 1 > i) {
      i = first->panel_next->number - 1;
      continue;
    }
    if (p == nullptr || p->rows_remaining == 0 || p->right_edge == 0) break;
    const Status fit = measure_pending(r, p);
    if (fit != ST_OK) return fit;
    const bool repeat_row = (r.layout->row_state_flags & ROW_STATE_REPEAT) != 0;
    if (!repeat_row || p->text_holder != nullptr) {
      const Status s = send_pending(r, i, *p, repeat_row);
      if (status_failed(s)) return s;
    }
    if (--p->rows_remaining <= 0) {
      p->rows_remaining = 0;
      p->done = true;
    }
    i += p->columns_spanned > 0 ? p->columns_spanned : 1;
  }
  return ST_OK;
}

// Hands `text` to `content` for the measurement, keeping content's own text.
Status hand_over(Render& r, std::string_view text) {
  Status s = content_ready(r.cell);
  if (!status_failed(s)) s = builder_new(r.b->document, &r.swap_builder);
  if (!status_failed(s)) s = builder_set(r.swap_builder, builder_text_of(r.o->content));
  if (!status_failed(s)) s = builder_set(r.o->content, std::string(text));
  return s;
}

// One conversion pass of the document (915) over a text with line breaks.
Status convert_pass(void* context, const std::string& text, std::string* out) {
  void* document = context;
  const Status s = call(document, nullptr, MID_CONVERT_TEXT,
                        {arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size())),
                         arg_int(ARG_CONVERT_442, 1), arg_int(ARG_CONVERT_917, 1)});
  if (status_failed(s)) return s;
  const CountedText& t = markup_document_part(document)->converted_text;
  out->assign(t.text != nullptr ? t.text : "", t.text != nullptr ? t.length : 0);
  return ST_OK;
}

// The document converts escapes, legacy codes and the split character; the
// line-break sequences it leaves are converted until none is left or a
// pass changes nothing.
Status inline_format(Render& r, std::string_view full) {
  Status s = hand_over(r, full);
  if (status_failed(s)) return s;
  void* document = r.b->document;
  r.layout->font_mode |= 0x01;
  s = call(document, nullptr, MID_PREPARE_TEXT,
           {arg_text(ARG_MAIN, full.data(), static_cast<uint32_t>(full.size())),
            arg_int(ARG_SPLIT_CHAR, r.o->split_char), arg_int(ARG_CONVERT_442, 1),
            arg_int(ARG_CONVERT_917, r.o->percent_codes)});
  std::string text;
  if (!status_failed(s)) {
    const CountedText& t = markup_document_part(document)->converted_text;
    text.assign(t.text != nullptr ? t.text : "", t.text != nullptr ? t.length : 0);
    s = cell_text_convert_line_breaks(&text, &convert_pass, document);
  }
  if (!status_failed(s)) s = builder_set(r.o->content, text);
  r.layout->font_mode = 0;
  return s;
}

// Puts back what the render changed: the style entries, content's own text
// and the builders it made.
Status render_finish(Render& r, Status result) {
  std::memcpy(r.style, r.kept.data(), sizeof r.kept);
  builder_free(&r.text_builder);
  if (r.swap_builder != nullptr) {
    const std::string previous(builder_text_of(r.swap_builder));
    const Status s = builder_set(r.o->content, previous);
    builder_free(&r.swap_builder);
    if (status_failed(s)) return s;
  }
  return result;
}

void write_borders(ArgRecord* style, const CellBorders& borders) {
  for (int i = 0; i < 4; ++i) {
    style[kSlotBorderWidths[i].position] =
        arg_dimension(kSlotBorderWidths[i].key, borders.widths[i], 0);
    style[kSlotBorderStyles[i].position] = arg_int(kSlotBorderStyles[i].key, borders.styles[i]);
    style[kSlotBorderColours[i].position] =
        arg_text(kSlotBorderColours[i].key, borders.colours[i].data(),
                 static_cast<uint32_t>(borders.colours[i].size()));
  }
  style[kSlotBorderCode.position] = arg_int(kSlotBorderCode.key, borders.code);
}

void fill_pending(PendingCell* p, const Render& r, const CellBorders& borders,
                  const CellAlignment& align, const CellInsets& insets, const CellFontRecord* font,
                  const CellLineOutput& lines, int32_t right_edge) {
  p->right_edge = right_edge;
  p->border_code = borders.code;
  for (int i = 0; i < 4; ++i) {
    p->border_widths[i] = borders.widths[i];
    p->border_styles[i] = borders.styles[i];
    p->border_colour_texts[i] = borders.colours[i].data();
  }
  // The colour lengths are kept in the order of sides 1, 2, 4, 3.
  p->border_colour_lengths[0] = static_cast<int32_t>(borders.colours[0].size());
  p->border_colour_lengths[1] = static_cast<int32_t>(borders.colours[1].size());
  p->border_colour_lengths[2] = static_cast<int32_t>(borders.colours[3].size());
  p->border_colour_lengths[3] = static_cast<int32_t>(borders.colours[2].size());
  p->valign = static_cast<uint8_t>(align.valign);
  p->justify = align.justify;
  p->inset_top = insets.top;
  p->inset_bottom = insets.bottom;
  p->inset_left = insets.left;
  p->inset_right = insets.right;
  p->font_extra = font != nullptr ? font->second_height : 0;
  p->line_height = font != nullptr ? font->line_height : 0;
  p->font_size_fifth = font != nullptr ? font->size_tenths / 5 : 0;
  p->font_number = font != nullptr ? font->number : 0;
  p->row_section = r.a.section < 0 ? -r.a.section : r.a.section;
  p->general_width = r.a.table_style != nullptr ? style_length(r.a.table_style[65]) : 0;
  p->row_height = lines.row_height;
  p->height_answer = lines.line_height;
  p->spanned_rows = r.b->span_rows;
  const std::string_view s21 = style_text(r.kept[21]);
  p->style_21_text = s21.data();
  p->style_21_length = static_cast<int32_t>(s21.size());
}

Status render_body(Render& r) {
  MeasuredCellPart* o = r.o;
  ZodirCellPart* b = r.b;
  const RenderArgs& a = r.a;
  void* document = b->document;
  const int32_t section = a.section < 0 ? -a.section : a.section;

  // 802: the object whose allocator serves the measurement records.
  ArgRecord cells_owner = arg_object(ARG_STYLE_CELLS, nullptr);
  Status s = object_get_attributes(document, 1, &cells_owner);
  if (status_failed(s)) return s;
  if (o->suppress_text != 0) r.style[kStyleSuppressed] = arg_text(ARG_SUPPRESSED_TEXT, "", 0);

  // Width over the columns the current panel shows.
  SpanColumns columns;
  span_columns(b->column, b->span_columns > 0 ? b->span_columns : 1, r.layout->current_panel,
               &columns);
  const CellSpan span = cell_span(columns.columns.empty() ? nullptr : columns.columns.data(),
                                  b->span_columns > 0 ? b->span_columns : 1, a.offset);
  if (!span.visible) return 1;
  o->span_width = span.width;
  r.style[kSlotRightEdge.position] = arg_dimension(kSlotRightEdge.key, span.right_edge, 0);
  const TableColumnRecord* first = record_of(columns, span.first);
  const TableColumnRecord* last = first;
  for (size_t i = 0; i < columns.columns.size(); ++i) {
    if (!columns.columns[i].outside_panel) last = columns.records[i];
  }
  // A column narrower inside than its widest text, or a spanning cell,
  // lets the cell's own 2636 adjust its geometry first.
  const int32_t inner = first->width - first->left_pad - first->right_pad;
  if (inner < first->largest_width || b->span_columns > 1) {
    s = optional(invoke_method(r.cell, nullptr, MID_CELL_SPAN_PREPARE, 0, nullptr));
    if (status_failed(s)) return s;
  }
  const int32_t first_slot = b->column != nullptr ? b->column->number - 1 : 0;
  const int32_t position = a.position < 0 ? -a.position : a.position;
  if (position == 1) {
    s = pending_before(r, first_slot);
    if (s != ST_OK) return s;
    // The pending cells leave the style as it was kept: the cell's own
    // right edge again.
    r.style[kSlotRightEdge.position] = arg_dimension(kSlotRightEdge.key, span.right_edge, 0);
  }

  // A row span starts here: a record for the rows below and the
  // continuation cell the table makes.
  char span_start = 0;
  PendingCell* own_pending = nullptr;
  const int32_t marked =
      section == RENDER_SECTION_BODY && a.section > 0 && a.spacer_units == 0 ? 0 : 1;
  if (b->span_rows > 1 && a.fake == 0 && !r.repeat) {
    own_pending = pending_cell_open(a.pending, first_slot, b->span_rows, b->span_columns);
    if (own_pending == nullptr && first_slot < a.pending.count) return ST_NO_MEMORY;
    if (a.table != nullptr) {
      ArgRecord made[] = {arg_object(ARG_CONTINUED_ROW, a.row),
                          arg_int(ARG_CELL_END_VALUE, b->span_rows),
                          arg_object(ARG_OUT_OBJECT, nullptr)};
      s = optional(invoke_method(a.table, nullptr, MID_CONTINUATION_CELL, 3, made));
      if (status_failed(s)) return s;
      if (made[2].as_ptr() != nullptr) {
        o->cell_flags |= attr_int(made[2].as_ptr(), ARG_CONTINUATION_FLAGS, 0);
      }
    }
    ArgRecord mark = arg_int(ARG_ROW_MARK_KIND, ROW_MARK_SPAN_START);
    s = optional(invoke_method(r.cell, nullptr, MID_ROW_MARK, 1, &mark));
    if (status_failed(s)) return s;
    span_start = '1';
    if (position == 1) pending_cells_step_before(a.pending, first_slot, marked);
  }

  // Borders, alignment and insets.
  CellBorderInput bin{.cell_style = r.style,
                      .table_style = a.table_style != nullptr ? a.table_style : r.kept.data(),
                      .rule_bits = o->rule_bits,
                      .cell_flags = o->cell_flags,
                      .row_state_flags = r.layout->row_state_flags,
                      .draw_rule = a.draw_rule,
                      .spacer_units = a.spacer_units,
                      .spacer_digits = a.spacer_digits};
  const CellBorders borders = cell_borders_resolve(bin);
  const DecimalColumn decimal{.position = last->x_position,
                              .inner_width = last->width - last->left_pad - last->right_pad,
                              .decimal_left = 0,
                              .decimal_right = 0};
  const CellAlignment align =
      cell_alignment(r.style, o->default_valign, a.section, b->span_columns, decimal);
  const CellInsets insets = cell_insets(r.style);
  write_borders(r.style, borders);
  r.style[kStyleJustify] = arg_flag(ARG_JUST, static_cast<uint8_t>(align.justify));
  r.style[kSlotValign.position] = arg_flag(kSlotValign.key, static_cast<uint8_t>(align.valign));

  // The text: the stored text or the builder's, between the pre- and
  // post-texts.
  std::string cell_text;
  if (o->content == nullptr) {
    cell_text = record_text(r.cell);
  } else if (style_int(r.kept[kStyleTextAsStored]) == 0) {
    ArgRecord ask[] = {arg_yesno(ARG_TEXT_STORED, true), arg_empty(ARG_BUILDER_ANSWER, AT_TEXT)};
    s = invoke_method(o->content, nullptr, MID_BUILDER_TEXT, 2, ask);
    if (s == ST_NO_METHOD) {
      s = ST_OK;
      cell_text = builder_text_of(o->content);
    } else if (status_failed(s)) {
      return s;
    } else {
      cell_text = record_text_of(&ask[1]);
    }
  } else {
    cell_text = builder_text_of(o->content);
  }
  const bool has_pre = style_set(r.kept[kStylePreText]);
  const bool has_post = style_set(r.kept[kStylePostText]);
  std::string full;
  if (has_pre) full = style_text(r.kept[kStylePreText]);
  full += cell_text;
  if (has_post) full += style_text(r.kept[kStylePostText]);

  const FastPathInput fast{
      .split_char = o->split_char,
      .percent_codes = o->percent_codes != 0,
      .escape_char = static_cast<uint8_t>(markup_document_part(document)->escape_char),
      .special = o->special,
      .blank_sensitive = o->blank_sensitive != 0};
  if (cell_text_fast(full, fast)) {
    if (has_pre || has_post) s = hand_over(r, full);
  } else {
    s = inline_format(r, full);
  }
  if (status_failed(s)) return s;

  const auto* font = static_cast<const CellFontRecord*>(
      r.kept[kStyleFontRecord].type == AT_POINTER ? r.kept[kStyleFontRecord].as_ptr() : nullptr);
  if (a.fake != 0) {
    s = event_named(document, "fake_render",
                    {arg_int(ARG_ONE_CALL, 1), arg_pointer(ARG_STYLE_RECORD, r.style)});
    if (status_failed(s)) return s;
    return pending_after(r, first_slot + b->span_columns, first);
  }

  const std::string measured(cell_text_of(r.cell));
  CellLineInput in;
  in.text = measured;
  in.span_width = span.width;
  in.natural_width = b->natural_width;
  in.end_value = o->end_value;
  in.line_height = font != nullptr ? font->line_height : 0;
  in.inset_top = insets.top;
  in.inset_bottom = insets.bottom;
  in.inset_left = insets.left;
  in.inset_right = insets.right;
  in.section = section;
  in.keep_leading_blanks = style_int(r.kept[kStyleTextAsStored]) != 0;
  CellLineOutput lines;
  const Status fit = cell_line_measure(in, r.layout, &measure_text,
                                       font != nullptr ? font->font : nullptr, &lines);
  // 0x0012209d says the row fits once the page shows one panel: the cell
  // is sent like any that fits (its text would be lost otherwise) and the
  // answer passed on.
  if (fit != ST_OK && fit != ST_PAGE_COMPLETE) {
    if (section == RENDER_SECTION_BODY && (r.layout->row_state_flags & ROW_STATE_REPEAT) != 0 &&
        position >= 1 && position - 1 < a.pending.count &&
        a.pending.slots[position - 1] != nullptr) {
      a.pending.slots[position - 1]->done = true;
    }
    if (section != RENDER_SECTION_HEAD) o->asis_mode = 99;
    return fit;
  }
  r.style[kSlotHeight.position] = arg_dimension(kSlotHeight.key, lines.line_height, 0);

  // The host's text builder keeps no "text present" setting (asking for
  // one would be reported as an error): the text is present.
  const bool send_text =
      a.spacer_units == 0 && (o->cell_flags & CELL_FLAG_SKIPPED) == 0 && !r.repeat;
  if (own_pending != nullptr) {
    fill_pending(own_pending, r, borders, align, insets, font, lines, span.right_edge);
    s = builder_new(document, &own_pending->text_holder);
    if (!status_failed(s)) s = builder_set(own_pending->text_holder, measured);
    if (status_failed(s)) return s;
  }
  const std::string_view name(o->name_text.address != nullptr ? o->name_text.address : "",
                              o->name_text.address != nullptr ? o->name_text.length : 0);
  ArgRecord records[kCellDataRecords];
  cell_data_records({.span_start = span_start != 0,
                     .decimal_offset = align.decimal_offset,
                     .section = a.section,
                     .spacer_units = a.spacer_units,
                     .font_number = font != nullptr ? font->number : 0,
                     .text = send_text ? std::string_view(measured) : std::string_view(),
                     .column_id = first->number,
                     .column_span = b->span_columns,
                     .row_span = b->span_rows,
                     .name = name,
                     .style = r.style},
                    records);
  s = invoke_method(document, nullptr, MID_EVENT, kCellDataRecords, records);
  if (status_failed(s)) return s;
  s = pending_after(r, first_slot + b->span_columns, first);
  return s == ST_OK ? fit : s;
}

Status cell_render(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  MeasuredCellPart* o = own(cell);
  ZodirCellPart* b = base(cell);
  if ((o->cell_flags & CELL_FLAG_SKIPPED) != 0) return ST_OK;
  std::array<ArgRecord, kStyleRecordEntries> kept;
  Render r{.cell = cell,
           .o = o,
           .b = b,
           .st = o->doc_state,
           .layout = nullptr,
           .style = nullptr,
           .kept = kept};
  r.a = render_args(count, args);
  if (r.st == nullptr && r.a.row != nullptr) r.st = measured_row_part(r.a.row)->doc_state;
  if (r.st == nullptr || r.st->layout == nullptr || b->document == nullptr || b->style == nullptr ||
      b->column == nullptr) {
    return ST_ARG_REJECTED;
  }
  r.layout = r.st->layout;
  r.style = static_cast<ArgRecord*>(b->style);
  std::memcpy(kept.data(), r.style, sizeof kept);
  r.repeat = o->keep_text_on_repeat == 0 && (r.layout->row_state_flags & ROW_STATE_REPEAT_ROW) != 0;
  return render_finish(r, render_body(r));
}

constexpr MethodSpec kMethods[] = {
    {MID_RENDER, &cell_render},   {MID_CELL_START, &cell_start},      {MID_CELL_END, &cell_end},
    {MID_DESTROY, &cell_destroy}, {MID_WRITE_TEXT, &cell_write_text},
};

#define MC(field) static_cast<int32_t>(kMeasuredCellOffset + offsetof(MeasuredCellPart, field))
constexpr AttrSpec kAttributes[] = {
    {ARG_STYLE_TEXT, MC(name_text), ATTR_OWNED, AT_TEXT},
    {ARG_STYLE_TEXT_811, MC(setting_811), ATTR_PLAIN, AT_INT},
    {ARG_CELL_STYLE, static_cast<int32_t>(offsetof(ZodirCellPart, style)), ATTR_PLAIN, AT_POINTER},
};
#undef MC

}  // namespace

Status measured_tcell_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "TCELL",
                                      .parent = "ZODIR.TCELL",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = kMeasuredCellChainSize};
  return class_define(request, kSpec);
}

}  // namespace qor::measured
