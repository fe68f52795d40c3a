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

#define TRY SCRIPT_TRY

ScriptTableRecord* rec(void* table) {
  return table_part<ScriptTableRecord>(table);
}

// Invokes a method on every row of the three sections, head first.
Status each_row(void* table, int32_t number, int32_t count = 0, ArgRecord* args = nullptr) {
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
  t->own.panel_count = script_table_panel_count(table);
  if (t->own.furniture_role == 0) TRY(invoke_method(table, nullptr, MID_LAYOUT_ALL, 0, nullptr));
  t->own.prepared = 1;
  if (t->own.extent_mode == EXTENT_PRINTABLE && t->own.panel_count >= 0) t->own.panel_count = 0;
  if (t->generic.kind != 1) return ST_OK;
  int32_t total = 0;
  for (const TableColumnRecord* c = t->generic.first_column; c != nullptr; c = c->grid_next)
    ++total;
  if (total == 0) total = t->generic.column_count;
  if (t->own.column_cells != nullptr && t->own.column_cells_count >= total) return ST_OK;
  if (t->own.column_cells != nullptr) pool_free_unsized(host_pool_current(), t->own.column_cells);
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
  const bool want_width = arg_find(count, args, ARG_WIDTH) != nullptr ||
                          arg_find(count, args, ARG_STORE_WIDTHS) != nullptr;
  const bool store = arg_whole_number(arg_find(count, args, ARG_STORE_WIDTHS), 0) != 0;
  int64_t width = 0;
  if (want_width) {
    int32_t index = 0;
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
  rewrite_int(count, args, ARG_HEIGHT, static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX)));
  rewrite_int(count, args, ARG_WIDTH, static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)));
  return ST_OK;
}

Status script_table_column_measure(void* table, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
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
      height += arg_whole_number(&cell[1], 0);
      width = std::max(width, arg_whole_number(&cell[2], 0));
    }
  }
  rewrite_int(count, args, ARG_HEIGHT, static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX)));
  rewrite_int(count, args, ARG_WIDTH, width);
  return ST_OK;
}

}  // namespace qor::script
