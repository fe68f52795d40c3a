// MEASURED.TROW: a row renders itself when its table puts it on a page. It
// sends the "row" events, puts a spacer row in front of rows of a spacer
// type, has each cell render itself, emits the cells of earlier rows that
// span into it, commits its height and tells the table when the page is full.
#include "measured/table/measured_trow.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "common/abi/measured.h"
#include "common/class_define.h"
#include "common/invoke.h"
#include "common/measured_support.h"
#include "measured/document/doc_calls.h"
#include "measured/measured_classes.h"
#include "measured/table/cell_events.h"
#include "measured/table/pending_cell.h"
#include "measured/table/style_values.h"

namespace qor::measured {
namespace {

// The row's arguments are read by position, not by key: 0 is the section, 2 the table attributes,
// 3 the pending cells, 4 the mark, 5 the offset and 6 the table. A shorter list is rejected before
// any of them is read.
constexpr int32_t kRenderArgs = 7;

// Expects the section without its sign; a negated section falls to the default and gives an empty
// name.
std::string_view section_text(int32_t section) {
  switch (section) {
    case RENDER_SECTION_HEAD:
      return "HEAD";
    case RENDER_SECTION_BODY:
      return "BODY";
    case RENDER_SECTION_FOOT:
      return "FOOT";
    default:
      return "";
  }
}

// The spacer a row gets in front of it: its unit count, whether it is a
// digit row and whether it only measures.
struct Spacer {
  bool present = false;
  bool fake = false;
  bool digits = false;
  int32_t units = 0;
  char type = 0;
};

// The fake flag wins over the row type and gives zero units, so the spacer's height is 0.
// FIRST_ROW_NO_SPACER holds back the digit types only; 'B' and 'b' pass this function regardless
// of it. Type '3' gives a digit spacer of 3 units, while '0' or another character gives none.
Spacer spacer_of(char type, int32_t first_row_flags) {
  Spacer s;
  if ((first_row_flags & FIRST_ROW_FAKE_SPACER) != 0) {
    s = {.present = true, .fake = true, .units = 0, .type = type};
  } else if (type == 'B' || type == 'b') {
    s = {.present = true, .units = 1, .type = type};
  } else if (type >= '1' && type <= '9' && (first_row_flags & FIRST_ROW_NO_SPACER) == 0) {
    s = {.present = true, .digits = true, .units = type - '0', .type = type};
  }
  return s;
}

// The pending cells the table passes: a counted array of records.
PendingCells pending_of(const ArgRecord& record) {
  // For an AT_REF record the length is the number of slots, not a byte size. Another type or a
  // null address answers an empty array.
  if (record.type != AT_REF || record.address == nullptr) return {};
  return {static_cast<PendingCell**>(record.address), static_cast<int32_t>(record.length)};
}

bool any_pending(const PendingCells& pending) {
  for (int32_t i = 0; i < pending.count; ++i) {
    if (pending.slots[i] != nullptr) return true;
  }
  return false;
}

// The row height the first cell whose style fixes one gives (truncated),
// else 0.
int32_t fixed_row_height(const ZodirRowPart* r) {
  // The first nonzero height in cell order wins, even if a later cell fixes a larger one. Cells
  // without a style, or whose height truncates to 0, are passed over.
  for (int32_t i = 0; i < r->cell_count; ++i) {
    const auto* style = static_cast<const ArgRecord*>(attr_object(r->cells[i], ARG_CELL_STYLE));
    if (style == nullptr) continue;
    if (const int32_t h = style_length(style[kCellStyleRowHeight]); h != 0) return h;
  }
  return 0;
}

// What every cell of one pass gets beside its position.
struct CellPass {
  // The two record pointers refer to the caller's argument array, so a pass must not outlive that
  // render call. A negative section marks a row that was passed as marked or that has a span value
  // above 1.
  int32_t section;
  const ArgRecord* table_attributes;
  const ArgRecord* pending;
  int32_t offset;
  void* table;
  void* row;
  int32_t rule, digits, units, fake;
};

// Renders every cell in order; `failed_at` gets the index of a failing
// cell. Answers the first failure, else 1 when no cell emitted, else 0.
Status render_cells(const ZodirRowPart* r, const CellPass& p, int32_t* failed_at,
                    bool* all_silent) {
  // Success is answered as ST_OK even when no cell emitted; that case is reported through
  // `all_silent` alone, which is also true for a row without cells.
  int32_t emitted = 0;
  *all_silent = true;
  for (int32_t i = 0; i < r->cell_count; ++i) {
    // Positions count the cells that emitted, not the cell index, so a cell hidden in the current
    // panel uses up no number. The last cell gets its position negated. With three cells of which
    // the second answers 1, the positions are 1, 2 and -2. A cell at position 1 or -1 sends the
    // pending cells of the columns before it.
    const int32_t k = 1 + emitted;
    const int32_t position = i + 1 == r->cell_count ? -k : k;
    ArgRecord records[] = {
        arg_int(ARG_SECTION, p.section),
        arg_int(ARG_CELL_POSITION, position),
        arg_ref(ARG_TABLE_ATTRIBUTES, p.table_attributes->address, p.table_attributes->length),
        arg_ref(ARG_PENDING_CELLS, p.pending->address, p.pending->length),
        arg_int(ARG_ROW_OFFSET, p.offset),
        arg_object(ARG_OWNING_TABLE, p.table),
        arg_object(ARG_RENDERED_ROW, p.row),
        arg_int(ARG_DRAW_RULE, p.rule),
        arg_int(ARG_SPACER_DIGITS, p.digits),
        arg_int(ARG_SPACER_UNITS, p.units),
        arg_int(ARG_FAKE_SPACER, p.fake)};
    const Status s = invoke_method(r->cells[i], nullptr, MID_RENDER, 11, records);
    if (status_failed(s)) {
      *failed_at = i;
      return s;
    }
    // A cell answers 1 when the current panel shows none of its columns. Other statuses that are
    // not failures count as emitted.
    if (s != 1) {
      ++emitted;
      *all_silent = false;
    }
  }
  return ST_OK;
}

// Runs the row's own cells once more as a blank row between a start and a finish event, then
// commits its height before the real row starts. `pass` is a copy, so the spacer values set here
// don't reach the caller's pass. On a failure it returns without its finish event and without a
// commit; row_render then sends the closing "NULL" event.
Status spacer_row(void* row, const ZodirRowPart* r, MeasuredDocState* st, const Spacer& spacer,
                  CellPass pass) {
  void* doc = st->document;
  const std::string_view section = spacer.fake ? "FAKE" : section_text(pass.section);
  const char type = spacer.type;
  // The division is done in floating point and truncated only at the end: a spacing height of 50
  // with 2 units gives 3, where integer division would give 2.
  const auto height = static_cast<int32_t>(st->spacing_height / 30.0 * spacer.units);
  Status s =
      event_numbered(doc, EVENT_ROW,
                     {text_record(ARG_ROW_TYPE, {&type, 1}), text_record(ARG_SECTION, section),
                      text_record(ARG_ROW_CENTERING, pass.offset != 0 ? "NOCENTER" : ""),
                      arg_int(ARG_ROW_HEIGHT, height)});
  if (status_failed(s)) return s;
  pass.digits = spacer.digits ? 1 : 0;
  pass.units = spacer.units;
  pass.fake = spacer.fake ? 1 : 0;
  pass.row = row;
  int32_t failed_at = -1;
  bool silent = true;
  s = render_cells(r, pass, &failed_at, &silent);
  if (status_failed(s)) return s;
  s = event_numbered(doc, EVENT_ROW,
                     {text_record(ARG_SECTION, section), text_record(ARG_ROW_TYPE, {&type, 1}),
                      arg_int(ARG_FINISH, 1)});
  if (status_failed(s)) return s;
  // A nonzero spacer height replaces the maximum, even a larger one. A zero height, as for a fake
  // spacer, leaves the maximum as it stands for the commit.
  if (height != 0) st->layout->row_height_max = height;
  commit_row_height(st->layout);
  return ST_OK;
}

// The style entries a pending cell is written into, in one list so that
// they are kept and put back together.
constexpr int32_t kPendingSlotCount = 2 + 4 + 4 + 4 + 4 + 2;
// The count above has to match the entries filled in here, since the array is indexed without a
// bounds check. An entry that pending_cell_to_style writes but this list lacks would not be put
// back in the row's style.
std::array<CellStyleSlot, kPendingSlotCount> pending_slots() {
  std::array<CellStyleSlot, kPendingSlotCount> slots{};
  size_t n = 0;
  slots[n++] = kSlotRightEdge;
  slots[n++] = kSlotHeight;
  for (const CellStyleSlot& s : kSlotInsets) slots[n++] = s;
  for (const CellStyleSlot& s : kSlotBorderWidths) slots[n++] = s;
  for (const CellStyleSlot& s : kSlotBorderStyles) slots[n++] = s;
  for (const CellStyleSlot& s : kSlotBorderColours) slots[n++] = s;
  slots[n++] = kSlotBorderCode;
  slots[n++] = kSlotValign;
  return slots;
}

// Sends the cells of earlier rows that span into this row, each with its
// geometry in the row's style record; the record is put back afterwards.
Status emit_pending(MeasuredDocState* st, const PendingCells& pending, ArgRecord* style) {
  static const std::array<CellStyleSlot, kPendingSlotCount> kSlots = pending_slots();
  std::array<ArgRecord, kPendingSlotCount> kept{};
  if (style != nullptr) {
    for (size_t i = 0; i < kSlots.size(); ++i) kept[i] = style[kSlots[i].position];
  }
  Status s = ST_OK;
  // The loop ends at the first failed event, but control still reaches the restore below, so the
  // row's style record is put back on failure too.
  for (int32_t i = 0; i < pending.count && !status_failed(s); ++i) {
    PendingCell* p = pending.slots[i];
    if (p == nullptr) continue;
    if (style != nullptr) pending_cell_to_style(*p, style);
    // Raising the maximum here lets row_render's page test count the spanning cells, as no cell of
    // the row itself has emitted.
    if (p->row_height > st->layout->row_height_max) st->layout->row_height_max = p->row_height;
    ArgRecord records[kPendingDataRecordsMax];
    const int32_t n =
        pending_data_records({.slot = i, .spanned_rows = p->spanned_rows, .style = style}, records);
    s = invoke_method(st->document, nullptr, MID_EVENT, n, records);
    // A row is counted off only once its event was sent. A record with 2 rows remaining goes to 1
    // and stays; one with 1 goes to 0 and is marked done. Releasing it is left to row_render.
    if (!status_failed(s) && p->rows_remaining > 0 && --p->rows_remaining == 0) p->done = true;
  }
  if (style != nullptr) {
    for (size_t i = 0; i < kSlots.size(); ++i) style[kSlots[i].position] = kept[i];
  }
  return s;
}

// Sends an optional spacer row, the start event, the cells and the finish event. Each step is
// skipped once `s` has failed, yet the cleanup of flags and pending records runs either way.
// Success answers ST_OK or ST_PAGE_COMPLETE; a failure closes the row with a "NULL" event.
Status row_render(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (count < kRenderArgs || args == nullptr) return ST_ARG_REJECTED;
  ZodirRowPart* r = zodir_row_part(row);
  MeasuredRowPart* own = measured_row_part(row);
  // A row the host's table made learns its document's state at its first
  // render.
  if (own->doc_state == nullptr && r->document != nullptr) {
    own->doc_state = markup_document_part(r->document)->doc_state;
  }
  MeasuredDocState* st = own->doc_state;
  if (st == nullptr || st->layout == nullptr) return ST_ARG_REJECTED;
  PageLayoutState* layout = st->layout;
  int32_t section = args[0].as_int();
  const int32_t marked = args[4].as_int();
  const int32_t offset = args[5].as_int();
  void* table = args[6].as_ptr();
  const PendingCells pending = pending_of(args[3]);

  Status s = ST_OK;
  int32_t failed_at = -1;
  ArgRecord* style_record = nullptr;
  if (r->style != nullptr) {
    style_record = static_cast<ArgRecord*>(attr_object(r->style, ARG_ROW_STYLE_RECORD));
  }

  CellPass pass{.section = section,
                .table_attributes = &args[2],
                .pending = &args[3],
                .offset = offset,
                .table = table,
                .row = row,
                .rule = 0,
                .digits = 0,
                .units = 0,
                .fake = 0};
  Spacer spacer = spacer_of(own->row_type, layout->first_row_flags);
  // No spacer goes between rows that cells span: the first row meeting
  // pending cells marks the table so that the following ones skip it too.
  if ((layout->first_row_flags & FIRST_ROW_NO_SPACER) == 0 && spacer.present) {
    if (attr_int(table, ARG_PENDING_PRESENT, 0) != 0) {
      spacer.present = false;
    } else if (any_pending(pending)) {
      // Once set, this attribute drops the spacers of later rows reaching this test, even if they
      // have no pending cells themselves.
      attr_set(table, arg_int(ARG_PENDING_PRESENT, 1));
      spacer.present = false;
    }
  }
  if (spacer.present) s = spacer_row(row, r, st, spacer, pass);

  bool silent = true;
  if (!status_failed(s)) {
    char offset_text[16] = "";
    // The longest 32-bit value, -2147483648, takes 12 bytes with its terminator and fits. A zero
    // offset is sent as an empty text.
    if (offset != 0) std::snprintf(offset_text, sizeof offset_text, "%d", offset);
    const int32_t height = fixed_row_height(r);
    const ArgRecord section_record = text_record(ARG_SECTION, section_text(section));
    const ArgRecord centering = text_record(ARG_ROW_CENTERING, offset_text);
    // A height of 0 means that no cell fixes one, so the height record is left out instead of
    // being sent as zero.
    s = height != 0 ? event_numbered(st->document, EVENT_ROW,
                                     {section_record, centering, arg_int(ARG_ROW_HEIGHT, height)})
                    : event_numbered(st->document, EVENT_ROW, {section_record, centering});
  }
  if (!status_failed(s)) {
    // The sign carries the mark to the cells, which take the absolute value where they need the
    // section itself. The start event has to take its section name before this, and the finish
    // event removes the sign again.
    if (marked != 0 || r->span_value > 1) section = -section;
    // In a repeated row with as many cells as the table has columns, the records of earlier rows
    // are released before the cells could send them.
    if ((layout->row_state_flags & ROW_STATE_REPEAT) != 0 && r->cell_count == own->column_count &&
        section != 0) {
      for (int32_t i = 0; i < pending.count; ++i) pending_cell_release(&pending.slots[i]);
    }
    pass.section = section;
    pass.rule = own->row_type == '-' ? 1 : 0;
    s = render_cells(r, pass, &failed_at, &silent);
  }
  // Cells that emit send the pending records around them themselves. Only when none did are the
  // records sent here; doing both would send them twice and count their rows down twice.
  if (!status_failed(s) && silent) s = emit_pending(st, pending, style_record);
  if (!status_failed(s)) {
    s = event_numbered(st->document, EVENT_ROW,
                       {text_record(ARG_SECTION, section_text(section < 0 ? -section : section)),
                        arg_int(ARG_FINISH, 1)});
  }

  layout->row_state_flags &= ~ROW_STATE_RENDERING;
  // Outside a repeat, finished records are released whether or not the row succeeded. During a
  // repeat they are kept, unless a cell after the first failed.
  if ((layout->row_state_flags & ROW_STATE_REPEAT) == 0) {
    for (int32_t i = 0; i < pending.count; ++i) {
      if (pending.slots[i] != nullptr && pending.slots[i]->done)
        pending_cell_release(&pending.slots[i]);
    }
  } else if (failed_at > 0) {
    // With 5 columns and 4 cells this releases slots 1 to 3. The start is negative when the row
    // has more cells than the table has columns, hence the check inside the loop.
    for (int32_t i = own->column_count - r->cell_count; i < r->cell_count && i < pending.count;
         ++i) {
      if (i >= 0) pending_cell_release(&pending.slots[i]);
    }
  }
  if (!status_failed(s)) {
    // The test is strict: a row of 40 with a continued height of 10 fits when 50 remain and
    // completes the page when 45 do. It is made before the commit, and the height is committed in
    // both cases.
    const Status answer =
        layout->row_height_max + layout->continued_height > layout->remaining_height
            ? ST_PAGE_COMPLETE
            : ST_OK;
    commit_row_height(layout);
    return answer;
  }
  // The row's height is not committed on this path. The original failure is answered unless the
  // closing event fails as well, in which case that status replaces it.
  const Status abandoned = event_numbered(st->document, EVENT_ROW,
                                          {arg_int(ARG_FINISH, 1), text_record(ARG_VALUE, "NULL")});
  return status_failed(abandoned) ? abandoned : s;
}

constexpr MethodSpec kMethods[] = {{MID_RENDER, &row_render}};

// Attribute offsets count from the start of the instance, so the offset of this class's part is
// added to that of the field.
#define MR(field) static_cast<int32_t>(kMeasuredRowOffset + offsetof(MeasuredRowPart, field))
constexpr AttrSpec kAttributes[] = {
    {ARG_ROW_EMITTED, MR(emitted), ATTR_PLAIN, AT_INT},
    {ARG_ROW_MEASURE_STATE, MR(measure_state), ATTR_PLAIN, AT_INT},
    {ARG_ROW_PANEL_BITS, MR(panel_bits), ATTR_PLAIN, AT_INT},
    {ARG_ROW_REPEAT_KIND, MR(repeat_kind), ATTR_PLAIN, AT_INT},
    {ARG_ROW_LAST_FLAG, MR(last_row_flag), ATTR_PLAIN, AT_INT},
    {ARG_ROW_PANEL_SPACE, MR(panel_space), ATTR_PLAIN, AT_INT},
};
#undef MR

}  // namespace

Status measured_trow_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "TROW",
                                      .parent = "ZODIR.TROW",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = kMeasuredRowChainSize};
  return class_define(request, kSpec);
}

}  // namespace qor::measured
