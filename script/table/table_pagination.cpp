// What a collecting script table does before it is cut into pages: its
// columns sized from what its cells measured (1753), every row laid out
// for those columns (5817), the rows' sizes brought up to date (5794), and
// the table's and a column's measured size (3636, 5800).
#include "script/table/table_pagination.h"

#include <algorithm>

#include "common/abi/script_table.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/table/table_support.h"

namespace qor::script {
namespace {

// Measures a script table and decides how many body rows go on the current page. Preparation
// counts the panels, has the rows laid out and sets up a per-column array. Sizes are gathered from
// the cells upward, or a given width is shared out over the regions of the body rows. The page fit
// then takes the room that furniture, regions and slots leave, fills it with rows, and keeps
// `rows_on_page`, `block_height`, `first_pass_rows` and `trailing_space` in the record. With
// several panels, the first pass also limits the rows of the later ones.
#define TRY SCRIPT_TRY

ScriptTableRecord* rec(void* table) {
  return table_part<ScriptTableRecord>(table);
}

// Invokes a method on every row of the three sections, head first.
Status each_row(void* table, int32_t number, int32_t count = 0, ArgRecord* args = nullptr) {
  // The same `args` array goes to row after row, so a result written by one would be visible to
  // the next; the callers here pass none.
  for (int32_t section = 0; section < kSections; ++section) {
    void* const* rows = nullptr;
    int32_t n = 0;
    TRY(host_table_section_rows(table, section, &rows, &n));
    for (int32_t i = 0; i < n; ++i) TRY(object_call(rows[i], number, count, args));
  }
  return ST_OK;
}

}  // namespace

int32_t script_table_panel_count(void* table) {
  const ScriptTableRecord* t = rec(table);
  int32_t panels = 0;
  // Panels are numbered from 0: columns in panels 0, 0 and 1 give 2, and a table without columns
  // gives 0.
  for (const TableColumnRecord* c = t->generic.first_column; c != nullptr; c = c->grid_next) {
    panels = std::max(panels, c->panel + 1);
  }
  return panels;
}

Status script_table_prepare(void* table, const BindingData* data, int32_t number, int32_t count,
                            ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  TRY(parent_call(table, data, number, count, args));
  if (t->generic.mode == 0) return ST_OK;
  // Has to be set before the layout call, because `script_table_layout_all` reads it to decide
  // whether the head rows need the panel pass.
  t->own.panel_count = script_table_panel_count(table);
  if (t->own.furniture_role == 0) TRY(invoke_method(table, nullptr, MID_LAYOUT_ALL, 0, nullptr));
  t->own.prepared = 1;
  // Cleared after the layout has used the real count; from here on the tests for two or more
  // panels fail and the page fit treats the table as one piece.
  if (t->own.extent_mode == EXTENT_PRINTABLE && t->own.panel_count >= 0) t->own.panel_count = 0;
  if (t->generic.kind != 1) return ST_OK;
  int32_t total = 0;
  for (const TableColumnRecord* c = t->generic.first_column; c != nullptr; c = c->grid_next)
    ++total;
  if (total == 0) total = t->generic.column_count;
  // An array that is long enough is kept together with its contents.
  if (t->own.column_cells != nullptr && t->own.column_cells_count >= total) return ST_OK;
  if (t->own.column_cells != nullptr) pool_free_unsized(host_pool_current(), t->own.column_cells);
  // Reset before the allocation, so that a return for no columns or no memory leaves an empty
  // array and not a freed pointer.
  t->own.column_cells = nullptr;
  t->own.column_cells_count = 0;
  if (total <= 0) return ST_OK;
  auto* cells = static_cast<void**>(
      pool_alloc(host_pool_current(), static_cast<size_t>(total) * sizeof(void*), 0x2006));
  if (cells == nullptr) return ST_NO_MEMORY;
  std::fill(cells, cells + total, nullptr);
  t->own.column_cells = cells;
  t->own.column_cells_count = total;
  return ST_OK;
}

Status script_table_layout_all(void* table, const BindingData*, int32_t number, int32_t,
                               ArgRecord*) {
  ScriptTableRecord* t = rec(table);
  TRY(each_row(table, number));
  if (t->generic.mode == 0 || t->own.panel_count < 2) return ST_OK;
  // Head rows learn how tall they grow when a cell wider than a panel is
  // narrowed to it.
  void* const* heads = nullptr;
  int32_t n = 0;
  TRY(host_table_section_rows(table, 0, &heads, &n));
  // Selecting a panel affects the calls that follow, so it comes before the head rows are asked,
  // and panel 0 is selected again after the loop.
  for (int32_t panel = 0; panel < t->own.panel_count; ++panel) {
    ArgRecord select[] = {arg_int(ARG_MAIN, panel), arg_int(ARG_MAIN, 0),
                          arg_pointer(ARG_MAIN, nullptr)};
    TRY(invoke_method(table, nullptr, MID_PANEL_SELECT, 3, select));
    for (int32_t i = 0; i < n; ++i) {
      ArgRecord group = arg_int(ARG_COLUMN_GROUP, panel);
      TRY(object_call(heads[i], MID_GROUP_FIT, 1, &group));
    }
  }
  ArgRecord select[] = {arg_int(ARG_MAIN, 0), arg_int(ARG_MAIN, 0), arg_pointer(ARG_MAIN, nullptr)};
  return invoke_method(table, nullptr, MID_PANEL_SELECT, 3, select);
}

Status script_table_size_update(void* table, const BindingData*, int32_t number, int32_t,
                                ArgRecord*) {
  return each_row(table, number);
}

Status script_table_get_size(void* table, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  // A request to store widths implies measuring them, even when no width result is asked for.
  const bool want_width = arg_find(count, args, ARG_WIDTH) != nullptr ||
                          arg_find(count, args, ARG_STORE_WIDTHS) != nullptr;
  const bool store = arg_whole_number(arg_find(count, args, ARG_STORE_WIDTHS), 0) != 0;
  int64_t width = 0;
  if (want_width) {
    int32_t index = 0;
    // `index` counts along the `next` chain from 0 and tells the measure method which column is
    // meant; the width comes back in the third argument. Columns of 100 and 150 give a table width
    // of 250.
    for (TableColumnRecord* c = t->generic.first_column; c != nullptr; c = c->next, ++index) {
      ArgRecord column[] = {arg_int(ARG_MAIN, index), arg_int(ARG_HEIGHT, 0),
                            arg_int(ARG_WIDTH, 0)};
      TRY(invoke_method(table, nullptr, MID_COLUMN_MEASURE, 3, column));
      const int32_t w = arg_whole_number(&column[2], 0);
      width += w;
      if (store) c->width = w;
    }
  }
  int64_t height = 0;
  if (arg_find(count, args, ARG_HEIGHT) != nullptr) {
    for (int32_t section = 0; section < kSections; ++section) {
      void* const* rows = nullptr;
      int32_t n = 0;
      TRY(host_table_section_rows(table, section, &rows, &n));
      for (int32_t i = 0; i < n; ++i) {
        ArgRecord h = arg_int(ARG_HEIGHT, 0);
        TRY(object_call(rows[i], MID_GET_SIZE, 1, &h));
        height += arg_whole_number(&h, 0);
      }
    }
  }
  // The sums run in 64 bits and are capped, so a very long table reports INT32_MAX and not a
  // negative size.
  rewrite_int(count, args, ARG_HEIGHT, static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX)));
  rewrite_int(count, args, ARG_WIDTH, static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)));
  return ST_OK;
}

Status script_table_column_measure(void* table, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  // The column index is taken from the first argument by position, not by key, so a call without
  // arguments is rejected.
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  const int32_t index = arg_whole_number(&args[0], 0);
  int64_t height = 0;
  int32_t width = 0;
  for (int32_t section = 0; section < kSections; ++section) {
    void* const* rows = nullptr;
    int32_t n = 0;
    TRY(host_table_section_rows(table, section, &rows, &n));
    for (int32_t i = 0; i < n; ++i) {
      ArgRecord cell[] = {arg_int(ARG_MAIN, index), arg_int(ARG_HEIGHT, 0), arg_int(ARG_WIDTH, 0)};
      TRY(object_call(rows[i], MID_CELL_SIZE, 3, cell));
      // The cells of a column stand on top of each other: heights add up, while cells 40, 90 and
      // 60 wide give a width of 90.
      height += arg_whole_number(&cell[1], 0);
      width = std::max(width, arg_whole_number(&cell[2], 0));
    }
  }
  rewrite_int(count, args, ARG_HEIGHT, static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX)));
  rewrite_int(count, args, ARG_WIDTH, width);
  return ST_OK;
}

// A negative height counts as 0. `group_fit` is optional and is passed on unclamped, so the caller
// compares it with the height before using it.
Status script_row_height(void* row, bool spanning, int32_t* height, int32_t* group_fit) {
  ArgRecord r[] = {arg_int(ARG_HEIGHT, 0), arg_int(ATTR_GROUP_FIT_HEIGHT, 0),
                   arg_int(ARG_SPANNING, spanning ? 1 : 0)};
  TRY(object_call(row, MID_GET_SIZE, 3, r));
  *height = std::max(0, arg_whole_number(&r[0], 0));
  if (group_fit != nullptr) *group_fit = arg_whole_number(&r[1], 0);
  return ST_OK;
}

// 5798 {5224 the width; 924, 278 out}: a layout's width shared over the
// regions of each body row, and the grid of at most four columns measured.
Status script_table_measure_at_width(void* table, const BindingData*, int32_t, int32_t count,
                                     ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  // The width limit is ignored for these extents: the columns keep their measured widths and the
  // resulting size is passed back.
  if (t->own.extent_mode == EXTENT_UNBOUNDED || t->own.extent_mode == EXTENT_PRINTABLE) {
    ArgRecord m[] = {arg_int(ARG_STORE_WIDTHS, 1), arg_int(ARG_HEIGHT, 0), arg_int(ARG_WIDTH, 0)};
    TRY(invoke_method(table, nullptr, MID_GET_SIZE, 3, m));
    rewrite_int(count, args, ARG_HEIGHT, arg_whole_number(&m[1], 0));
    rewrite_int(count, args, ARG_WIDTH, arg_whole_number(&m[2], 0));
    return ST_OK;
  }
  const double w = arg_whole_number(arg_find(count, args, ARG_WIDTH_LIMIT), -1);
  void* const* rows = nullptr;
  int32_t n = 0;
  TRY(host_table_section_rows(table, 1, &rows, &n));
  auto regions_of = [](void* row) {
    const auto* r = table_part<ZodirRowPart>(row);
    return r->cells != nullptr ? r->cell_count : 0;
  };
  for (int32_t i = 0; i < n; ++i) {
    const int32_t regions = regions_of(rows[i]);
    // The shares of one, two or three regions; more share alike.
    double shares[3] = {w, 0, 0};
    // The last region takes what the others leave, so the shares add up before they are cut to
    // whole numbers: 110 over three regions is 36.3, 37.4 and 36.3, handed out as 36, 37 and 36.
    if (regions == 2) {
      shares[0] = 0.5 * w;
      shares[1] = w - 0.5 * w;
    } else if (regions == 3) {
      shares[0] = 0.33 * w;
      shares[1] = 0.34 * w;
      shares[2] = w - 0.33 * w - 0.34 * w;
    }
    for (int32_t k = 0; k < regions; ++k) {
      // `shares` has three entries, so rows with more regions divide evenly: 100 over five gives
      // 20.
      const double share = regions <= 3 ? shares[k] : w / regions;
      ArgRecord give[] = {arg_int(ARG_MAIN, k), arg_yesno(ARG_NO_SPLIT, false),
                          arg_int(ARG_WIDTH_LIMIT, static_cast<int32_t>(share))};
      TRY(object_call(rows[i], MID_MEASURE_AT_WIDTH, 3, give));
    }
  }
  // The bounds match the four entries of `widths`; a declared count of 0 is measured as one
  // column.
  const int32_t columns = std::clamp(t->generic.column_count, 1, 4);
  int32_t widths[4] = {};
  int64_t height = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t regions = std::min(regions_of(rows[i]), 3);
    int32_t rw[3] = {}, rh[3] = {};
    for (int32_t k = 0; k < regions; ++k) {
      ArgRecord size[] = {arg_int(ARG_MAIN, k), arg_int(ARG_WIDTH, 0), arg_int(ARG_HEIGHT, 0)};
      TRY(object_call(rows[i], MID_CELL_SIZE, 3, size));
      rw[k] = arg_whole_number(&size[1], 0);
      rh[k] = arg_whole_number(&size[2], 0);
    }
    // A column is as wide as the widest need among the rows: rows of 60 and 40 and of 30 and 80
    // give 60 and 80, a total of 140 that no single row reaches.
    auto widen = [&](int32_t k, double v) {
      widths[k] = std::max(widths[k], static_cast<int32_t>(v));
    };
    // A lone region spans the grid. Two columns split 101 into 50 and 51; the wider grid turns 110
    // into 36, 18, 18 and 37, the last being 110 less the cut 0.67 share of 73.
    if (columns == 1 || regions <= 1) {
      if (columns == 1) {
        widen(0, rw[0]);
      } else if (columns == 2) {
        widen(0, rw[0] / 2);
        widen(1, rw[0] - rw[0] / 2);
      } else {
        widen(0, 0.33 * rw[0]);
        widen(1, 0.17 * rw[0]);
        widen(2, 0.17 * rw[0]);
        widen(3, rw[0] - static_cast<int32_t>(0.67 * rw[0]));
      }
    } else if (columns == 2) {
      widen(0, rw[0]);
      widen(1, rw[1]);
    } else if (regions == 2) {
      // Two regions meet in the middle of the grid, with the broad columns outside: 110 gives 72
      // and 37, and 120 gives 40 and 79.
      widen(0, 0.66 * rw[0]);
      widen(1, 0.34 * rw[0]);
      widen(2, 0.34 * rw[1]);
      widen(3, 0.66 * rw[1]);
    } else {
      // The middle region covers the two inner columns, so 75 splits into 37 and 38.
      widen(0, rw[0]);
      widen(1, rw[1] / 2);
      widen(2, rw[1] - rw[1] / 2);
      widen(3, rw[2]);
    }
    // Regions stand side by side, so the tallest one sets the row's height.
    height += *std::max_element(rh, rh + 3);
  }
  int64_t total = 0;
  for (TableColumnRecord* c = t->generic.first_column; c != nullptr; c = c->next) {
    // Column numbers start at 1, `widths` at 0. A column numbered outside the grid keeps the width
    // it had.
    if (c->number >= 1 && c->number <= columns) c->width = widths[c->number - 1];
  }
  for (int32_t k = 0; k < columns; ++k) total += widths[k];
  rewrite_int(count, args, ARG_HEIGHT, static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX)));
  rewrite_int(count, args, ARG_WIDTH, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
  return ST_OK;
}

namespace {

Status row_height(void* row, bool spanning, int32_t* height, int32_t* group_fit = nullptr) {
  return script_row_height(row, spanning, height, group_fit);
}

// The height of a region the table places around it (3636); 0 for none.
Status region_height(void* object, int32_t* height) {
  *height = 0;
  if (object == nullptr) return ST_OK;
  ArgRecord h = arg_int(ARG_HEIGHT, 0);
  TRY(object_call(object, MID_GET_SIZE, 1, &h));
  *height = std::max(0, arg_whole_number(&h, 0));
  return ST_OK;
}

// What the regions and slots took from an ordinary table's page: the first
// and second regions' heights (-1: not counted), slot 1's and the spacing.
struct Taken {
  // Neither -1 nor 0 passes the `>= 1` test made before a region is given back, since no room
  // would be gained.
  int32_t first = -1, second = -1;
  int32_t slot1 = 0;
  bool slot1_counted = false;
  int32_t slot1_code = 0;
  int32_t gap = 0;
};

// The height the page leaves the table, by its furniture role.
Status fit_available(void* table, ScriptTableRecord* t, int64_t* out, Taken* taken) {
  void* document = t->generic.context.document;
  void* viewport = nullptr;
  TRY(attribute_pointer(document, ATTR_DOC_VIEWPORT, &viewport));
  auto vp = [&](int16_t key, int32_t* v) { return attribute_int(viewport, key, v); };
  int64_t available = 0;
  switch (t->own.furniture_role) {
    case 1: {
      int32_t page = 0, title_y = 0, reserved = 0, bottom = 0;
      TRY(vp(ATTR_VP_OUTER_HEIGHT, &page));
      TRY(attribute_int(document, ATTR_DOC_TITLE_Y, &title_y));
      TRY(vp(ATTR_VP_OFFSET, &reserved));
      TRY(vp(ATTR_VP_MARGIN_BOTTOM, &bottom));
      // With a page of 800, a title y of 20, 30 reserved and a bottom margin of 50, the title may
      // use 700.
      available = int64_t{page} - title_y - (int64_t{reserved} + bottom);
      break;
    }
    case 2: {
      int32_t base = 0, top = 0;
      TRY(attribute_int(document, ATTR_DOC_FOOTER_BASE, &base));
      TRY(vp(ATTR_VP_HEAD, &top));
      // The footer grows upward from its base, so its room lies between the two: 730 - 50 = 680.
      available = int64_t{base} - top;
      break;
    }
    case 3:
    case 4: {
      int32_t height = 0;
      TRY(vp(ATTR_VP_HEIGHT, &height));
      available = height;
      break;
    }
    default: {
      int32_t left = 0;
      TRY(vp(ATTR_VP_HEIGHT_LEFT, &left));
      TRY(vp(ATTR_VP_ROW_GAP, &taken->gap));
      const int32_t gap = taken->gap;
      available = left;
      // A region costs its height and one gap: 500 left, a gap of 10 and a first region of 40
      // leave 450. Kind 10 is not charged for the first region, nor kind 19 for the second.
      if (t->generic.kind != 10 && t->own.first_region != nullptr) {
        TRY(region_height(t->own.first_region, &taken->first));
        available -= int64_t{taken->first} + gap;
      }
      if (t->generic.kind != 19 && t->own.second_region != nullptr) {
        TRY(region_height(t->own.second_region, &taken->second));
        available -= int64_t{taken->second} + gap;
      }
      // The pending slots cost their height and the spacing.
      for (int32_t i = 0; i < 2 && t->generic.kind != 26; ++i) {
        const TableSlot& slot = t->own.slots[i];
        if (slot.object == nullptr) continue;
        ArgRecord extent[] = {arg_int(ARG_MAIN, i), arg_int(ARG_SLOT_EXTENT, 0)};
        TRY(invoke_method(table, nullptr, MID_TABLE_SLOT_GET, 2, extent));
        const int32_t h = arg_whole_number(&extent[1], 0);
        // Recorded even when the slot is not charged below, because the page fit may charge it
        // later.
        if (i == 1) {
          taken->slot1 = h;
          taken->slot1_code = slot.code;
        }
        // Slot 0 is charged whatever its code. Slot 1 with code 2 is charged here if there are two
        // or more panels; otherwise the page fit decides, once it knows whether the table ends on
        // the page.
        const bool counted = i == 0 || slot.code == 0 || slot.code == 1 ||
                             (slot.code == 2 && t->own.panel_count >= 2);
        if (h > 0 && counted) {
          available -= int64_t{h} + gap;
          if (i == 1) taken->slot1_counted = true;
        }
      }
      void* region = nullptr;
      if (t->own.region_switch == 0) TRY(attribute_pointer(document, ATTR_DOC_REGION, &region));
      if (region != nullptr) {
        int32_t h = 0;
        TRY(region_height(region, &h));
        available -= int64_t{h} + gap;
      }
      break;
    }
  }
  *out = std::max<int64_t>(0, available);
  return ST_OK;
}

}  // namespace

// 6170 {5815, 5802, 6522 out}: how many body rows fit the page from
// `first_body_row` on, below the head rows and above the foot rows.
Status script_table_page_fit(void* table, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  void* document = t->generic.context.document;
  t->own.trailing_space = 0;
  int32_t dropped = 0, furniture_stop = 0, overflow = 0;
  int64_t available = 0;
  Taken taken;
  TRY(fit_available(table, t, &available, &taken));
  void* const* sections[kSections] = {};
  int32_t counts[kSections] = {};
  for (int32_t i = 0; i < kSections; ++i) {
    TRY(host_table_section_rows(table, i, &sections[i], &counts[i]));
  }
  const int32_t body = counts[1];
  int32_t page_content = 0;
  TRY(attribute_int(document, ATTR_DOC_PAGE_CONTENT, &page_content));
  int64_t head = 0, foot = 0;
  for (int32_t i = 0; i < counts[0]; ++i) {
    int32_t h = 0, fit = 0;
    TRY(row_height(sections[0][i], false, &h, &fit));
    // A head row of 20 that grows to 32 when narrowed adds 12. The sum is charged to the head, so
    // the page keeps room for the taller form.
    if (fit > h) t->own.trailing_space += fit - h;
    head += h;
  }
  head += t->own.trailing_space;
  for (int32_t i = 0; i < counts[2]; ++i) {
    int32_t h = 0;
    TRY(row_height(sections[2][i], false, &h));
    foot += h;
  }
  // Later panels repeat the rows of the first, so their count may not pass the one stored in the
  // first pass.
  const int32_t limit =
      t->own.panel_count >= 2 && t->own.next_panel >= 1 ? t->own.first_pass_rows : body;
  // A start beyond the body gives an empty fill instead of a read past the rows.
  const int32_t first = std::clamp(t->own.first_body_row, 0, body);
  int32_t placed = 0;
  int64_t used = 0;
  // Rows from the first row of the page while they fit; `force` places the
  // first one whatever its height, so that a page always moves on. No page
  // of an ordinary table starts with the body's lone last row.
  auto fill = [&](bool force) -> Status {
    // The fill can run several times in one fit. It starts over against the current `available`,
    // `head` and `foot`, which it sees by reference.
    placed = 0;
    used = 0;
    overflow = 0;
    int32_t last_height = 0;
    for (int32_t r = first; r < body && placed < limit; ++r) {
      int32_t h = 0;
      TRY(row_height(sections[1][r], placed == 0, &h));
      // With 100 available, a head of 20, a foot of 10 and rows of 30, two rows make 90 and a
      // third would make 120, so `placed` is 2 and `overflow` 1. Reaching `limit` ends the loop
      // without an overflow.
      if (head + foot + used + h > available && !(force && placed == 0)) {
        overflow = 1;
        break;
      }
      used += h;
      last_height = h;
      ++placed;
    }
    if (t->own.furniture_role != 0 || force) return ST_OK;
    // Nine rows out of ten would leave the tenth alone, so one is handed over and the next page
    // starts with two.
    if (placed > 2 && first + placed == body - 1) {
      --placed;
      used -= last_height;
    } else if (placed == 1 && body >= 2 && page_content != 0) {
      // A single row is not placed on a page that already has content; the table waits for a fresh
      // page, where this rule does not apply.
      placed = 0;
      used = 0;
    }
    return ST_OK;
  };
  const bool kind_29_short = t->generic.kind == 29 && [&] {
    void* viewport = nullptr;
    int32_t page = 0, top = 0, bottom = 0;
    attribute_pointer(document, ATTR_DOC_VIEWPORT, &viewport);
    attribute_int(viewport, ATTR_VP_OUTER_HEIGHT, &page);
    attribute_int(viewport, ATTR_VP_MARGIN_TOP, &top);
    attribute_int(viewport, ATTR_VP_MARGIN_BOTTOM, &bottom);
    // Kind 29 places no row in a third of the page or less: 800 with margins of 50 and 50 gives
    // 700 / 3 = 233.3, so 230 available ends in an overflow.
    return static_cast<double>(available) <= (page - top - bottom) / 3.0;
  }();
  if (kind_29_short) {
    overflow = 1;
  } else {
    TRY(fill(false));
    // A table that does not end on this page reserves slot 1 of code 2.
    const int32_t next_row = first + placed;
    // Whether the table ends here is known after the first fill, so the slot is charged now and
    // the rows are filled again: 300 less a slot of 40 and a gap of 10 is 250.
    if (next_row > 0 && next_row < body && taken.slot1_code == 2 && !taken.slot1_counted &&
        t->own.panel_count < 2 && t->generic.kind != 26) {
      available = std::max<int64_t>(0, available - (int64_t{taken.slot1} + taken.gap));
      taken.slot1_counted = true;
      TRY(fill(false));
    }
    // A fresh page that takes no row gives back the region before the
    // table, else the one after it.
    auto give_back = [&](int32_t height, int32_t message, int32_t close, void** region) {
      // The height comes back without its gap. The pointer is cleared once the document call has
      // succeeded, so a later fit no longer charges the region.
      available += height;
      host_message_issue(MSG_GROUP_TABLES, message, 0, nullptr);
      ArgRecord self = arg_object(ARG_MAIN, table);
      TRY(object_call(document, close, 1, &self));
      *region = nullptr;
      return fill(false);
    };
    if (placed == 0 && page_content == 0 && first < body) {
      if (taken.first >= 1) {
        TRY(give_back(taken.first, MSG_FIRST_REGION_GIVEN_BACK, MID_AFTER_CAPTION_WRITE,
                      &t->own.first_region));
      } else if (taken.second >= 1) {
        TRY(give_back(taken.second, MSG_SECOND_REGION_GIVEN_BACK, MID_BEFORE_CAPTION_WRITE,
                      &t->own.second_region));
      }
    }
    // Furniture has to fit whole, so leftover rows stop it. The four messages must be numbered in
    // role order: role 3 uses the title's number plus 2.
    if (t->own.furniture_role >= 1 && t->own.furniture_role <= 4 && placed < body) {
      furniture_stop = 1;
      host_message_issue(MSG_GROUP_TABLES, MSG_TITLE_DOES_NOT_FIT + t->own.furniture_role - 1, 0,
                         nullptr);
    } else if (placed == 0 && page_content == 0 && first < body) {
      // A fresh page that takes no row: the head and foot rows go first,
      // and one row is placed whatever its height.
      if (counts[0] + counts[2] > 0) {
        dropped = 1;
        host_message_issue(MSG_GROUP_TABLES, MSG_HEADS_DROPPED, 0, nullptr);
        // The forced fill sees these zeros, and the block height below leaves the head and foot
        // rows out too.
        head = foot = 0;
        t->own.trailing_space = 0;
      }
      TRY(fill(true));
    }
  }
  t->own.rows_on_page = placed;
  // Stored in the first panel's pass, to serve as `limit` in the passes after it.
  if (t->own.panel_count >= 2 && t->own.next_panel == 0) t->own.first_pass_rows = placed;
  // Without a body row the block has no height, even if there are head rows. A head of 20, a foot
  // of 10 and 60 of body rows give 90, the height the furniture steps place and reserve.
  t->own.block_height =
      placed == 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(head + foot + used, INT32_MAX));
  rewrite_int(count, args, ARG_FIT_HEADS_DROPPED, dropped);
  rewrite_int(count, args, ARG_FIT_FURNITURE_STOP, furniture_stop);
  rewrite_int(count, args, ARG_FIT_OVERFLOW, overflow);
  return ST_OK;
}

}  // namespace qor::script
