/*
 * Flattens a graph template into tables on the view, so that later steps can walk arrays instead
 * of asking host objects again. Set-up runs the parent first, then builds axes, legends, chart
 * data with their roles, and last the charts, which point into the chart data. Entry counts grow
 * as entries are filled, so a set-up that stops halfway leaves tables that can still be walked.
 * The tables come from graph_view_alloc, which chains each block to the view, and the destroy
 * method frees the whole chain. The monospace view adds trace lines and hands the work to its
 * parent.
 */
#include "graph/views/graph_view.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/abi/graph_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/describe/describe_names.h"
#include "graph/graph_classes.h"
#include "graph/templates/template_frame.h"

namespace qor::graph {

namespace {

constexpr char kBaseModuleText[] = "QORBIN  ";

// The blocks a view allocates are chained through a header so that the
// view's destroy returns every one of them.
struct BlockHeader {
  // `size` is that of the whole block with this header included, because the pool wants it back
  // when the block is freed.
  BlockHeader* next;
  uint64_t size;
};

// Returns a reference to the view's own field, so that callers can move the head of the chain by
// assigning to it.
BlockHeader*& block_chain(GraphViewInstance* v) {
  return *reinterpret_cast<BlockHeader**>(&v->base.blocks);
}

// Fetches one object from a host list. Positions start at 1, which is why the builders pass i + 1.
// A null list and a failed fetch both give null.
void* list_item(void* list, int32_t index) {
  ArgRecord item = arg_empty(ARG_ITEM, AT_OBJECT);
  if (list == nullptr || graph_list_get(list, index, &item) < 0) return nullptr;
  return item.as_ptr();
}

// Calls the same method one level up, starting from the parent's class node so that the call does
// not come back to the caller's own class. Having no parent, or a parent without the method,
// counts as success.
Status view_method_parent(void* view, const BindingData* data, int32_t number, int32_t count,
                          ArgRecord* args) {
  const ClassNode* parent = data != nullptr ? data->parent : nullptr;
  if (parent == nullptr) return ST_OK;
  const Status s = invoke_method(view, parent, number, count, args);
  return s == ST_NO_METHOD ? ST_OK : s;
}

// A table of `count` entries for the items of `list`, kept in `field`; null
// when there is nothing to hold or the allocator fails.
template <class T>
T* table_alloc(GraphViewInstance* v, int32_t count, void* list, T** field) {
  // The builders test count and list themselves before they call, so for them a null result means
  // that the allocation failed. The entries arrive zeroed from graph_view_alloc.
  if (count <= 0 || list == nullptr) return nullptr;
  *field = static_cast<T*>(graph_view_alloc(v, sizeof(T) * count));
  return *field;
}

std::string_view class_name_of(void* object) {
  const char* family = nullptr;
  const char* name = nullptr;
  int32_t fl = 0;
  int32_t nl = 0;
  // The family is asked for but not used. The returned view refers to the host's own text and
  // copies nothing.
  if (host_object_class_name(object, &family, &fl, &name, &nl) < 0 || name == nullptr) return {};
  return {name, static_cast<size_t>(nl)};
}

// The data type of a role: 5 for roles 10 and 17, 1 for a character column, else 2.
int32_t role_data_type(int32_t role, const ColumnDescription* column) {
  if (role == 10 || role == 17) return 5;
  return column_is_character(column) ? 1 : 2;
}

// Fills one entry for each axis in the template's list. An empty or missing list is no error, but
// an item that cannot be fetched ends the set-up with ST_NOT_FOUND.
Status build_axes(GraphViewInstance* v, int32_t count, void* list) {
  if (count <= 0 || list == nullptr) return ST_OK;
  AxisEntry* axes = table_alloc(v, count, list, &v->base.axes);
  if (axes == nullptr) return ST_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) {
    void* axis = list_item(list, i + 1);
    if (axis == nullptr) return ST_NOT_FOUND;
    GraphAttrs a;
    a.add(GA_CHART_KIND, AT_INT).add(GA_REFLINE_COUNT, AT_INT).add(GA_REFLINE_LIST, AT_OBJECT);
    if (const Status s = a.read(axis); s < 0) return s;
    AxisEntry& e = axes[i];
    e.axis = axis;
    e.kind = a.i(GA_CHART_KIND);
    e.refline_count = a.i(GA_REFLINE_COUNT);
    e.reflines = a.find(GA_REFLINE_LIST).as_ptr();
    // Counts the earlier axes of the same kind, adding to a field that starts at zero. Kinds 1, 2,
    // 1 get the occurrences 0, 0, 1.
    for (int32_t j = 0; j < i; ++j) e.occurrence += axes[j].kind == e.kind ? 1 : 0;
    // Raised once the entry is complete, so the count covers just the filled entries if a later
    // axis fails.
    v->base.axis_count = static_cast<int16_t>(i + 1);
  }
  return ST_OK;
}

// The legend's entry objects, in the order the legend added them.
Status legend_entries(GraphViewInstance* v, LegendRow* row) {
  GraphAttrs a;
  a.add(GA_LEGEND_COUNT_OWN, AT_INT).add(GA_LEGEND_NAMES, AT_POINTER);
  if (const Status s = a.read(row->legend); s < 0) return s;
  // The legend's own count is capped at kLegendMaxEntries before it sizes the table and bounds the
  // walk over the names.
  const int32_t count = std::min<int32_t>(a.i(GA_LEGEND_COUNT_OWN), kLegendMaxEntries);
  auto* const* names = static_cast<HostString* const*>(a.find(GA_LEGEND_NAMES).as_ptr());
  if (count <= 0 || names == nullptr) return ST_OK;
  row->entries = static_cast<void**>(graph_view_alloc(v, sizeof(void*) * count));
  if (row->entries == nullptr) return ST_NO_MEMORY;
  for (int32_t j = 0; j < count; ++j) {
    // The first record carries the name to look for, and the second receives the object that was
    // found.
    ArgRecord find[2] = {arg_string(ARG_MAIN, names[j]), arg_empty(ARG_MAIN, AT_OBJECT)};
    if (names[j] == nullptr) continue;
    if (const Status s = invoke_method(row->legend, nullptr, MID_FIND_NESTED, 2, find); s < 0) {
      return s;
    }
    // Null names and names without an object are skipped and the rest are packed. If the second of
    // three names is null and the others are found, entries 0 and 1 are used and entry_count is 2,
    // though the table has room for three.
    if (find[1].as_ptr() != nullptr) row->entries[row->entry_count++] = find[1].as_ptr();
  }
  return ST_OK;
}

Status build_legends(GraphViewInstance* v, int32_t count, void* list) {
  if (count <= 0 || list == nullptr) return ST_OK;
  LegendRow* legends = table_alloc(v, count, list, &v->base.legends);
  if (legends == nullptr) return ST_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) {
    legends[i].legend = list_item(list, i + 1);
    if (legends[i].legend == nullptr) return ST_NOT_FOUND;
    // The row counts as soon as its legend object is known, even if reading its entries fails on
    // the next line.
    v->base.legend_count = static_cast<int16_t>(i + 1);
    if (const Status s = legend_entries(v, &legends[i]); s < 0) return s;
  }
  return ST_OK;
}

// Walks the linked columns and returns the first with this name. The walk ends at `count` or at
// the end of the chain, whichever comes first, so a null chain simply gives null.
ColumnDescription* column_named(const HostString* name, ColumnDescription* first, int32_t count) {
  if (name == nullptr) return nullptr;
  ColumnDescription* c = first;
  for (int32_t n = 0; c != nullptr && n < count; ++n, c = c->next) {
    if (graph_strings_equal(c->name, name)) return c;
  }
  return nullptr;
}

// Fills the role table of one chart data entry and links each role to the data object's column.
// `columns` may be null and `properties` may be null; the roles are then still built, without a
// column or without renaming.
Status build_roles(GraphViewInstance* v, ChartDataEntry* entry, void* properties,
                   ColumnDescription* columns, int32_t column_count) {
  GraphAttrs d;
  d.add(GA_ROLE_COUNT, AT_INT).add(GA_ROLE_LIST, AT_OBJECT);
  if (const Status s = d.read(entry->chart_data); s < 0) return s;
  const int32_t count = d.i(GA_ROLE_COUNT);
  void* list = d.find(GA_ROLE_LIST).as_ptr();
  if (count <= 0 || list == nullptr) return ST_OK;
  auto* roles = static_cast<RoleEntry*>(graph_view_alloc(v, sizeof(RoleEntry) * count));
  if (roles == nullptr) return ST_NO_MEMORY;
  // Attached before it is filled, while role_count is still 0. The count rises only after a role
  // is complete, so a failure in the middle leaves no half-read role within the count.
  entry->roles = roles;
  for (int32_t j = 0; j < count; ++j) {
    void* role = list_item(list, j + 1);
    if (role == nullptr) return ST_NOT_FOUND;
    GraphAttrs r;
    r.add(GA_ROLE, AT_INT)
        .add(GA_ROLE_STATISTIC, AT_INT)
        .add(ARG_NAME, AT_STRING)
        .add(GA_ROLE_COLUMN, AT_STRING)
        .add(GA_ROLE_REPEATED, AT_INT);
    if (const Status s = r.read(role); s < 0) return s;
    RoleEntry& e = roles[j];
    e.role = role;
    e.name = static_cast<HostString*>(r.find(ARG_NAME).as_ptr());
    e.role_kind = r.i(GA_ROLE);
    e.statistic = r.i(GA_ROLE_STATISTIC);
    e.duplicate = r.i(GA_ROLE_REPEATED);
    auto* column_name = static_cast<HostString*>(r.find(GA_ROLE_COLUMN).as_ptr());
    // The data object may carry a property under the template's column name whose text value is
    // the column to use instead. If the template says "X" and property "X" holds "SALES", the
    // search below looks for "SALES". Without such a text value the template's name stands.
    if (properties != nullptr && column_name != nullptr) {
      ArgRecord renamed{};
      find_pst_property(&renamed, properties, column_name, true);
      if (renamed.type == AT_STRING && renamed.as_ptr() != nullptr) {
        column_name = static_cast<HostString*>(renamed.as_ptr());
      }
    }
    // A name that matches no column leaves null here, and the data dump passes over such a role.
    e.column = column_named(column_name, columns, column_count);
    e.data_type = role_data_type(e.role_kind, e.column);
    entry->role_count = j + 1;
  }
  return ST_OK;
}

Status build_chart_data(GraphViewInstance* v, int32_t count, void* list, void* properties,
                        ColumnDescription* columns, int32_t column_count) {
  if (count <= 0 || list == nullptr) return ST_OK;
  ChartDataEntry* entries = table_alloc(v, count, list, &v->base.chart_data);
  if (entries == nullptr) return ST_NO_MEMORY;
  for (int32_t k = 0; k < count; ++k) {
    entries[k].chart_data = list_item(list, k + 1);
    if (entries[k].chart_data == nullptr) return ST_NOT_FOUND;
    // Raised before the roles are read, so that the destroy method's walk also reaches an entry
    // whose roles were only partly built.
    v->base.chart_data_count = static_cast<int16_t>(k + 1);
    if (const Status s = build_roles(v, &entries[k], properties, columns, column_count); s < 0) {
      return s;
    }
  }
  return ST_OK;
}

// Links each chart to the chart data it names. The chart data table must be complete and stay
// where it is, because the entries keep pointers into it.
Status build_charts(GraphViewInstance* v, int32_t count, void* list) {
  if (count <= 0 || list == nullptr) return ST_OK;
  ChartEntry* charts = table_alloc(v, count, list, &v->base.charts);
  if (charts == nullptr) return ST_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) {
    void* chart = list_item(list, i + 1);
    if (chart == nullptr) return ST_NOT_FOUND;
    charts[i].chart = chart;
    v->base.chart_count = static_cast<int16_t>(i + 1);
    GraphAttrs c;
    c.add(GA_CHART_DATA_NAME, AT_STRING);
    if (const Status s = c.read(chart); s < 0) return s;
    const auto* wanted = static_cast<const HostString*>(c.find(GA_CHART_DATA_NAME).as_ptr());
    // A chart that names no chart data is kept, with a null `data`.
    if (wanted == nullptr) continue;
    for (int32_t k = 0; k < v->base.chart_data_count; ++k) {
      ArgRecord name = arg_empty(ARG_NAME, AT_STRING);
      if (const Status s = object_get_attributes(v->base.chart_data[k].chart_data, 1, &name);
          s < 0) {
        return s;
      }
      if (graph_strings_equal(static_cast<const HostString*>(name.as_ptr()), wanted)) {
        // The search does not stop at a match, so among chart data of the same name the last one
        // is kept.
        charts[i].data = &v->base.chart_data[k];
      }
    }
  }
  return ST_OK;
}

// The template dump: the data object's columns, then the template's chart
// data, roles and charts as definition source.
Status graph_view_template_dump(void* view, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GraphViewInstance* v = graph_view_instance(view);
  GraphViewHostFields* h = graph_view_host(v);
  host_log_printf("Data object contains the following columns");
  if (h->view_data != nullptr) {
    ArgRecord d[2] = {arg_empty(DA_FIRST_COLUMN, AT_POINTER), arg_empty(DA_COLUMN_COUNT, AT_INT)};
    if (object_get_attributes(h->view_data, 2, d) >= 0) {
      const auto* c = static_cast<const ColumnDescription*>(d[0].as_ptr());
      for (int32_t n = 0; c != nullptr && n < d[1].as_int(); ++n, c = c->next) {
        const std::string_view name = graph_string_text(c->name).substr(0, 32);
        host_log_printf("   Column(%d) Name: %*s", n, static_cast<int>(name.size()), name.data());
      }
    }
  }
  // Without a template there is no source to print, and the dump ends after the columns.
  if (h->graph_template == nullptr) return ST_OK;
  host_log_printf("================================================");
  host_log_printf("Template source;");
  host_log_printf("   Define graph a.a.a;");
  for (int32_t k = 0; k < v->base.chart_data_count; ++k) {
    const ChartDataEntry& e = v->base.chart_data[k];
    ArgRecord name = arg_empty(ARG_NAME, AT_STRING);
    // Leaves the loop over the chart data but not the method: the charts and the closing line are
    // still printed.
    if (object_get_attributes(e.chart_data, 1, &name) < 0) break;
    const std::string_view dn =
        graph_string_text(static_cast<HostString*>(name.as_ptr())).substr(0, 32);
    host_log_printf("      Define ChartData %*s;", static_cast<int>(dn.size()), dn.data());
    for (int32_t j = 0; j < e.role_count; ++j) {
      const RoleEntry& r = e.roles[j];
      const std::string_view rn = graph_string_text(r.name).substr(0, 32);
      host_log_printf("         Define ChartDataRole %*s;", static_cast<int>(rn.size()), rn.data());
      const std::string_view role = kChartRoleNames[r.role_kind];
      host_log_printf("            Role = %.*s", static_cast<int>(role.size()), role.data());
      // Statistic 1 is left out of the printed source; other numbers are printed by name.
      if (r.statistic != 1) {
        const std::string_view statistic = kStatisticNames[r.statistic];
        host_log_printf("            Statistic = %.*s", static_cast<int>(statistic.size()),
                        statistic.data());
      }
      host_log_printf("            End;");
    }
    host_log_printf("         End;");
  }
  for (int32_t i = 0; i < v->base.chart_count; ++i) {
    void* chart = v->base.charts[i].chart;
    const std::string_view cls = class_name_of(chart);
    GraphAttrs c;
    c.add(ARG_NAME, AT_STRING).add(GA_CHART_DATA_NAME, AT_STRING);
    if (c.read(chart) < 0) break;
    const std::string_view cn =
        graph_string_text(static_cast<HostString*>(c.find(ARG_NAME).as_ptr()));
    const std::string_view dn =
        graph_string_text(static_cast<HostString*>(c.find(GA_CHART_DATA_NAME).as_ptr()));
    host_log_printf("      Define %*s %*s;", static_cast<int>(cls.size()), cls.data(),
                    static_cast<int>(cn.size()), cn.data());
    host_log_printf("         ChartData = %*s", static_cast<int>(dn.size()), dn.data());
    host_log_printf("         End;");
  }
  host_log_printf("================================================");
  return ST_OK;
}

// Builds the view's tables after the parent's set-up has succeeded. The steps below run in a fixed
// order, and the first negative status ends them; blocks already allocated stay on the chain until
// the destroy.
Status graph_view_set_up(void* view, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  GraphViewHostFields* h = graph_view_host(v);
  graph_view_trace(view, number, "Entered.");
  Status s = view_method_parent(view, data, number, count, args);
  if (s < 0) return s;
  if ((graph_view_trace_word(v) & kGraphTraceDumps) != 0) {
    invoke_method(view, nullptr, MID_GRAPH_TEMPLATE_DUMP, count, args);
  }
  ArgRecord d[4] = {arg_empty(DA_RECORD_LENGTH, AT_INT), arg_empty(DA_FIRST_COLUMN, AT_POINTER),
                    arg_empty(DA_COLUMN_COUNT, AT_INT), arg_empty(DA_DESCRIPTION, AT_STRING)};
  // Having no data object is allowed: the columns then stay as the empty records give them. A data
  // object that cannot be read is a failure.
  if (h->view_data != nullptr && (s = object_get_attributes(h->view_data, 4, d)) < 0) return s;
  auto* columns = static_cast<ColumnDescription*>(d[1].as_ptr());
  const int32_t column_count = d[2].as_int();
  if (h->graph_template == nullptr) return ST_OK;
  GraphAttrs t;
  t.add(ARG_NAME, AT_STRING)
      .add(DA_DESCRIPTION, AT_STRING)
      .add(ARG_STYLE_ELEMENT, AT_STRING)
      .add(GA_CHART_COUNT, AT_INT)
      .add(GA_CHART_LIST, AT_OBJECT)
      .add(GA_CHART_DATA_COUNT, AT_INT)
      .add(GA_CHART_DATA_LIST, AT_OBJECT)
      .add(GA_AXIS_COUNT, AT_INT)
      .add(GA_AXIS_LIST, AT_OBJECT)
      .add(GA_LEGEND_COUNT, AT_INT)
      .add(GA_LEGEND_LIST, AT_OBJECT);
  if ((s = t.read(h->graph_template)) < 0) return s;
  if ((s = build_axes(v, t.i(GA_AXIS_COUNT), t.find(GA_AXIS_LIST).as_ptr())) < 0) return s;
  if ((s = build_legends(v, t.i(GA_LEGEND_COUNT), t.find(GA_LEGEND_LIST).as_ptr())) < 0) return s;
  void* properties = nullptr;
  // The properties are optional. When they cannot be read, the pointer stays null and build_roles
  // uses the template's column names unchanged.
  if (h->view_data != nullptr) {
    ArgRecord p = arg_empty(DA_PROPERTIES, AT_OBJECT);
    if (object_get_attributes(h->view_data, 1, &p) >= 0 && arg_not_held(p) == 0) {
      properties = p.as_ptr();
    }
  }
  s = build_chart_data(v, t.i(GA_CHART_DATA_COUNT), t.find(GA_CHART_DATA_LIST).as_ptr(), properties,
                       columns, column_count);
  if (s < 0) return s;
  // Comes last because build_charts searches the chart data table filled just above.
  return build_charts(v, t.i(GA_CHART_COUNT), t.find(GA_CHART_LIST).as_ptr());
}

// Writes no graph itself; with the dump bit set in the trace word it calls the data dump and
// returns that status. The arguments are passed on unchanged, since the dump takes its rows from
// them.
Status graph_view_write(void* view, const BindingData*, int32_t number, int32_t count,
                        ArgRecord* args) {
  graph_view_trace(view, number, "Entered.");
  Status s = ST_OK;
  if ((graph_view_trace_word(graph_view_instance(view)) & kGraphTraceDumps) != 0) {
    s = invoke_method(view, nullptr, MID_GRAPH_DATA_DUMP, count, args);
  }
  graph_view_trace(view, number, "Exited.");
  return s;
}

// The data dump: per chart, each role's raw value of each observation.
Status graph_view_data_dump(void* view, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  GraphViewHostFields* h = graph_view_host(v);
  ArgRecord length = arg_empty(DA_RECORD_LENGTH, AT_INT);
  if (h->view_data == nullptr) return ST_OK;
  Status s = object_get_attributes(h->view_data, 1, &length);
  if (s < 0) return s;
  // The first argument is the address of the rows and the second is their number. If either is
  // missing, no values are printed.
  const auto* rows = count >= 1 ? static_cast<const uint8_t*>(args[0].as_ptr()) : nullptr;
  const int32_t n = count >= 2 ? args[1].as_int() : 0;
  for (int32_t i = 0; i < v->base.chart_count; ++i) {
    const ChartEntry& c = v->base.charts[i];
    const std::string_view cls = class_name_of(c.chart);
    host_log_printf("Processing Data for %*s %*s", static_cast<int>(cls.size()), cls.data(), 0, "");
    host_log_printf("");
    // The heading is already out at this point, so a chart without data still shows up in the log.
    if (c.data == nullptr || rows == nullptr) continue;
    for (int32_t o = 0; o < n; ++o) {
      // Rows lie end to end, each of the data object's record length: with 40 bytes a row, row 3
      // starts at byte 120. The widening to 64 bits comes before the multiplication, so a large
      // table does not overflow the product.
      const uint8_t* row = rows + static_cast<int64_t>(o) * length.as_int();
      char line[70] = {};
      int32_t used = 0;
      // A value normally takes a blank and 12 characters. Values thus start at 0, 13, 26, 39 and
      // 52, and the fifth ends at 65, past the limit of 56 and still within the 70 bytes of the
      // line.
      for (int32_t j = 0; j < c.data->role_count && used < 56; ++j) {
        const ColumnDescription* col = c.data->roles[j].column;
        if (col == nullptr) continue;
        if (column_is_character(col)) {
          // The precision stops the read at the column's width or at 12 characters, whichever is
          // less, because text inside a row need not end in a NUL.
          used += host_format_text(line + used, 70 - used, " %12.*s",
                                   std::min(col->storage_width, 12), row + col->offset);
        } else {
          double value = 0;
          // Copied byte by byte, since a column's offset in the row need not be aligned for a
          // double. Only type 5 is read as one.
          if (col->type == 5) std::memcpy(&value, row + col->offset, sizeof value);
          used += host_format_text(line + used, 70 - used, " %12.2f", value);
        }
      }
      host_log_printf("%s", line);
    }
  }
  return ST_OK;
}

// Takes the view apart in three steps: the format handles held by the roles, the blocks that hold
// the tables, then the parent's destroy.
Status graph_view_destroy(void* view, const BindingData* data, int32_t number, int32_t count,
                          ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  // The host formats the description looked up for its roles.
  for (int32_t k = 0; k < v->base.chart_data_count && v->base.chart_data != nullptr; ++k) {
    ChartDataEntry& e = v->base.chart_data[k];
    for (int32_t j = 0; j < e.role_count && e.roles != nullptr; ++j) {
      // The handles are stored inside the chained blocks, so they have to be released before the
      // loop below frees those blocks.
      if (e.roles[j].format != nullptr) host_handle_release(e.roles[j].format);
      e.roles[j].format = nullptr;
    }
  }
  for (BlockHeader* b = block_chain(v); b != nullptr;) {
    // Read before the free, because the link lives in the block that is about to go.
    BlockHeader* next = b->next;
    pool_free(host_pool_current(), b, b->size, 0);
    b = next;
  }
  block_chain(v) = nullptr;
  return destroy_through_parent(view, data, count, args);
}

// The parent class is RPX.GRAPH_VIEW, so the tables are built by graph_view_set_up; what is added
// here is a trace line under this view.
Status monospace_set_up(void* view, const BindingData* data, int32_t number, int32_t count,
                        ArgRecord* args) {
  graph_view_trace(view, number, "Entered.");
  view_method_parent(view, data, number, count, args);
  return ST_OK;
}

// Wraps the parent's write, which is graph_view_write, between two trace lines and returns its
// status.
Status monospace_write(void* view, const BindingData* data, int32_t number, int32_t count,
                       ArgRecord* args) {
  graph_view_trace(view, number, "Entered.");
  const Status s = view_method_parent(view, data, number, count, args);
  graph_view_trace(view, number, "Exited.");
  return s;
}

}  // namespace

// Allocates a zeroed block that belongs to the view; the caller gets the address just behind the
// header. With a 16-byte header, a request for 40 bytes takes 56 from the pool. Returns null when
// the pool has no room, and the chain is then unchanged.
void* graph_view_alloc(GraphViewInstance* view, uint64_t size) {
  const uint64_t whole = size + sizeof(BlockHeader);
  auto* b = static_cast<BlockHeader*>(pool_alloc(host_pool_current(), whole, 0));
  if (b == nullptr) return nullptr;
  // The builders rely on the zeros: counts start at 0, pointers at null, and the axis occurrence
  // is added to without being set first.
  std::memset(b, 0, whole);
  b->size = whole;
  b->next = block_chain(view);
  block_chain(view) = b;
  return b + 1;
}

// Frees one block ahead of the destroy. It accepts null, and the address must be the one
// graph_view_alloc returned, since the header is found by stepping back from it.
void graph_view_free(GraphViewInstance* view, void* block) {
  if (block == nullptr) return;
  BlockHeader* b = static_cast<BlockHeader*>(block) - 1;
  // Walks the links rather than the blocks, so the head of the chain and a block further on are
  // unhooked by the same assignment. A block that is not on this view's chain is left alone.
  for (BlockHeader** link = &block_chain(view); *link != nullptr; link = &(*link)->next) {
    if (*link == b) {
      *link = b->next;
      pool_free(host_pool_current(), b, b->size, 0);
      return;
    }
  }
}

// A view without a trace word reads as 0, which turns both the trace lines and the dumps off.
uint32_t graph_view_trace_word(GraphViewInstance* view) {
  const uint32_t* word = graph_view_host(view)->trace_flags;
  return word != nullptr ? *word : 0;
}

void graph_view_trace(void* view, int32_t method, const char* text) {
  if ((graph_view_trace_word(graph_view_instance(view)) & kGraphTraceLines) == 0) return;
  graph_trace_line(view, method, text);
}

// The view returned refers to text held by the host, so it must not be kept longer than the
// string. Null, a failed read and an empty string all look the same to the caller: an empty view.
std::string_view graph_string_text(const HostString* value) {
  const char* text = nullptr;
  uint32_t length = 0;
  if (value == nullptr || host_string_text_pooled(nullptr, value, &text, &length) < 0 ||
      text == nullptr) {
    return {};
  }
  return {text, length};
}

// Two nulls are not equal, so a missing name never matches another missing name. The same non-null
// string is equal to itself without its text being read.
bool graph_strings_equal(const HostString* a, const HostString* b) {
  if (a == b) return a != nullptr;
  if (a == nullptr || b == nullptr) return false;
  return graph_string_text(a) == graph_string_text(b);
}

Status graph_view_define_class(ClassRequest* request) {
  // The model values method is listed without a body in this class. The destroy row is marked with
  // a kind of its own, unlike the plain methods above it.
  static constexpr MethodSpec kMethods[] = {
      {MID_VIEW_INIT, &graph_view_set_up},
      {MID_VIEW_WRITE, &graph_view_write},
      {MID_GRAPH_TEMPLATE_DUMP, &graph_view_template_dump},
      {MID_GRAPH_DATA_DUMP, &graph_view_data_dump},
      {MID_GRAPH_MODEL_VALUES, nullptr, MethodKind::NoBody},
      {MID_DESTROY, &graph_view_destroy, MethodKind::BoundNoRow},
  };
  static constexpr ClassSpec kSpec = {.family = "RPX",
                                      .class_name = "GRAPH_VIEW",
                                      .parent = "RPX.VIEW",
                                      .module_text = kBaseModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .instance_size = kGraphViewBaseSize};
  return class_define(request, kSpec);
}

Status monospace_graph_view_define_class(ClassRequest* request) {
  // No destroy is listed here: this class allocates nothing of its own and adds no fields, which
  // is why its instance size equals that of its parent.
  static constexpr MethodSpec kMethods[] = {
      {MID_VIEW_INIT, &monospace_set_up},
      {MID_VIEW_WRITE, &monospace_write},
      {MID_GRAPH_MODEL_VALUES, nullptr, MethodKind::NoBody},
  };
  static constexpr ClassSpec kSpec = {.family = "MONOSPACE",
                                      .class_name = "GRAPH_VIEW",
                                      .parent = "RPX.GRAPH_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .instance_size = kGraphViewBaseSize};
  return class_define(request, kSpec);
}

// Gives null until the set-up has built at least one chart. The object returned is the one from
// the template's list, not a copy.
void* graph_view_first_chart(const GraphViewInstance* view) {
  return view->base.chart_count > 0 && view->base.charts != nullptr ? view->base.charts[0].chart
                                                                    : nullptr;
}

}  // namespace qor::graph
