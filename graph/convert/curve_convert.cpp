// Entry 2: plots from the CURVE control block. One chart and chart data per
// plot request (a left-axis statement and its right-axis partner in one
// call), the symbol step of each chart (symbols, patterns, interpolation,
// point labels, areas, bubbles), columns shared by variables that reappear
// in the same role, and the rows of the procedure's row buffer or rows
// handle.
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/script_document.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/convert/convert_frame.h"
#include "graph/convert/converter_table.h"
#include "graph/convert/curve_symbols.h"

namespace qor::graph {
namespace {

// The x and y variables take category or response depending on whether y is numeric. A third
// variable takes subgroup, or size when the statement is a bubble plot.
constexpr int32_t kRoleCategory = 1, kRoleSubgroup = 4, kRoleSize = 7, kRoleResponse = 9,
                  kRoleUrl = 13;

// One entry of the call's column table: a variable's name, the role it
// took and the column it fills.
struct ColumnEntry {
  // Points into the variable's own slot and has no terminator of its own, so the slot must outlive
  // the table and name_length must be used with it.
  const char* name;
  int32_t name_length;
  int32_t role;
  HostString* column;
};

// The state of one call. It lives on the stack of curve_to_template and is also the context of the
// row refresh, so it has to stay in place until the last row has been sent.
struct Curve {
  CurveControl* c = nullptr;
  ConvertFrame f;
  PlotStatement* first = nullptr;  // the left statement
  PlotStatement* st = nullptr;     // the statement being converted
  // Symbol, point label, area and chart counters carried from request to request. They run on from
  // the left statement into the right one, except where curve_to_template resets them between the
  // two.
  CurveCallState call;
  bool right_phase = false;
  // Stays set once a request has an axis with line type 0; nothing clears it within the call.
  bool sharing_off = false;
  bool annotate_attached = false;
  bool url_added = false, url2_added = false;
  // Taken from the statement that added the link column, because the row refresh runs after all
  // requests and can't tell which statement that was.
  bool url_wrap = false, url2_wrap = false;
  ColumnEntry* table = nullptr;
  int32_t table_size = 0, table_used = 0;
  // Overwritten by each request, so the frame ends up with the description of the last one
  // converted.
  HostString* description = nullptr;
};

// Narrows a 64-bit length into 0..limit. With limit 256, -3 gives 0, 40 gives 40 and 300 gives
// 256.
int32_t clamp_length(int64_t n, int32_t limit) {
  return n < 0 ? 0 : n > limit ? limit : static_cast<int32_t>(n);
}

// A null slot counts as not numeric, so code that goes on to read the text cell needs its own null
// check.
bool numeric(const VariableSlot* v) {
  return v != nullptr && v->type == 1;
}

// The view covers at most 32 characters and points into the slot. A null slot or name gives an
// empty view.
std::string_view name_of(const VariableSlot* v) {
  if (v == nullptr || v->name == nullptr) return {};
  return {v->name, static_cast<size_t>(clamp_length(v->name_length, 32))};
}

// Returns `otherwise` for a null object, a failed read and an attribute the object doesn't hold,
// so callers choose a default that can't be mistaken for a real value.
int32_t get_int(void* object, int16_t id, int32_t otherwise) {
  ArgRecord r = arg_int(id, otherwise);
  if (object == nullptr || object_get_attributes(object, 1, &r) < 0 || arg_not_held(r) != 0)
    return otherwise;
  return r.as_int();
}

void* get_object(void* object, int16_t id, uint8_t type) {
  ArgRecord r = arg_empty(id, type);
  if (object == nullptr || object_get_attributes(object, 1, &r) < 0 || arg_not_held(r) != 0)
    return nullptr;
  return r.as_ptr();
}

// Does nothing when either side is null, which lets callers pass optional legends and axes without
// testing them.
void attach(void* root, int32_t method, int16_t arg, const char* name, void* object) {
  if (root == nullptr || object == nullptr) return;
  ArgRecord r[2] = {arg_string(ARG_NAME, host_string_new(nullptr, name,
                                                         static_cast<uint32_t>(std::strlen(name)))),
                    arg_object(arg, object)};
  invoke_method(root, nullptr, method, 2, r);
}

// The legends of a request, named after `number`, attached and taken out
// of the request.
void request_legends(Curve* t, PlotRequest* q, int32_t number, int32_t first, int32_t n) {
  if (q->legends == nullptr || q->legend_count < 1) {
    q->legends = nullptr;
    q->legend_count = 0;
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "Legend%d", number);
  // The chart count written to each legend of the request. A single legend gets n unless
  // single_legend is set, then 0; several legends get n only when first is above 0. Two legends on
  // request 0 of 3 therefore get 0.
  int32_t charts = 0;
  if (q->legend_count == 1) {
    charts = q->single_legend != 0 ? 0 : n;
  } else {
    charts = first > 0 ? n : 0;
  }
  for (int32_t i = 0; i < q->legend_count; ++i) {
    void* legend = q->legends[i];
    if (legend == nullptr) continue;
    set_text(legend, ARG_NAME, name, static_cast<int32_t>(std::strlen(name)));
    set_int(legend, GA_LEGEND_CHARTS, charts);
    attach(t->f.root, MID_ATTACH_LEGEND, GA_LEGEND_ARG, name, legend);
  }
  // The array is a block of the procedure's output object; the request lets go of it.
  q->legends = nullptr;
  q->legend_count = 0;
}

// The 1686 mark set here is read back by variable_role, which then takes the value list from the
// axis. The axes must therefore be named before the requests are converted.
void named_axis(Curve* t, void* axis, bool ordered, const char* name, int32_t kind) {
  if (axis == nullptr) return;
  if (ordered) set_int(axis, GA_AXIS_1686, 1);
  set_text(axis, ARG_NAME, name, static_cast<int32_t>(std::strlen(name)));
  set_int(axis, GA_CHART_KIND, kind);
  attach(t->f.root, MID_ATTACH_AXIS, GA_AXIS_ARG, name, axis);
}

// The requests [first, end) of a statement for the control block's
// current request. An index beyond the requests takes the last one.
void request_range(const PlotStatement* s, int32_t current, int32_t* first, int32_t* end) {
  // Callers make sure there is at least one request. With three requests, an overlay gives [0,3);
  // without overlay, index 1 gives [1,2), index 5 gives [2,3) and a negative index gives [0,1).
  const int32_t n = s->request_count;
  if (s->overlay_flag != 0 && n != 1) {
    *first = 0;
    *end = n;
    return;
  }
  int32_t i = current < 0 ? 0 : current;
  if (i >= n) i = n - 1;
  *first = i;
  *end = i + 1;
}

// Matches on role and exact name together, so one variable used in two roles gets a column for
// each. In an overlay of two requests with the same x, the second request finds the x column here
// and adds only its y.
HostString* column_of(Curve* t, const VariableSlot* v, int32_t role, bool* reused) {
  const std::string_view name = name_of(v);
  for (int32_t k = 0; k < t->table_used; ++k) {
    const ColumnEntry& e = t->table[k];
    if (e.role == role && std::string_view(e.name, static_cast<size_t>(e.name_length)) == name) {
      *reused = true;
      return e.column;
    }
  }
  *reused = false;
  return nullptr;
}

// A full table drops the entry without an error. The effect would be a second column for a
// variable that reappears, not a failure.
void table_enter(Curve* t, const VariableSlot* v, int32_t role, HostString* column) {
  if (t->table_used >= t->table_size) return;
  const std::string_view name = name_of(v);
  t->table[t->table_used++] = {name.data(), static_cast<int32_t>(name.size()), role, column};
}

// A column for a variable: numeric on its value, character on its text cell.
HostString* new_column(Curve* t, VariableSlot* v, std::string_view label) {
  const std::string_view name = name_of(v);
  // The column name may differ from the variable's name after being made unique, so the
  // description falls back to the original name when there is no label.
  HostString* column = frame_unique(&t->f, name.data(), static_cast<int32_t>(name.size()));
  if (label.empty()) label = name;
  if (numeric(v)) {
    // The column is bound to the slot's value cell, not to a value. Each row is delivered by
    // refilling the slot in place, so slots must not move once their columns exist.
    ArgRecord r[4] = {arg_int(ARG_COLUMN_TYPE, kColumnNumeric),
                      arg_text(ARG_DESCRIPTION, label.data(), static_cast<uint32_t>(label.size())),
                      arg_string(ARG_NAME, column), arg_handle(ARG_VALUE_CELL, &v->value)};
    invoke_method(t->f.data, nullptr, MID_DATA_COLUMN, 4, r);
  } else {
    ArgRecord r[6] = {arg_int(ARG_COLUMN_TYPE, kColumnCharacter),
                      arg_text(ARG_DESCRIPTION, label.data(), static_cast<uint32_t>(label.size())),
                      arg_string(ARG_NAME, column),
                      arg_int(ARG_CELL_SIZE, 56),
                      arg_int(ARG_DISPLAY_WIDTH, v->column_length),
                      arg_handle(ARG_VALUE_CELL, &v->text)};
    invoke_method(t->f.data, nullptr, MID_DATA_COLUMN, 6, r);
  }
  if (v->has_format != 0 || v->format_width != 0)
    column_format(t->f.data, column, v->format_id, v->format_width, v->format_decimals);
  return column;
}

// Returns an empty view when there is no label, and new_column then uses the name. The match with
// the given record is by address, not by content. A label of 300 characters is cut to 256, or to
// 40 if the matching record says 40.
std::string_view label_of(const VariableSlot* v, const LabelRecord& given) {
  if (v->label == nullptr || v->label_length <= 0) return {};
  int32_t n = clamp_length(v->label_length, 256);
  // The request's label record for the same text cuts it to its own length.
  if (given.text == v->label) n = std::min(n, clamp_length(given.length, 256));
  return {v->label, static_cast<size_t>(n)};
}

// A value list role of a discrete axis: the order values' texts.
void order_list(Curve* t, void* role, const ValueRecord* values, int32_t count) {
  ArgRecord r[3] = {arg_text(ARG_FAMILY, "Collection"), arg_text(ARG_CLASS, "List"),
                    arg_empty(ARG_OUT_OBJECT, AT_OBJECT)};
  // If the list can't be created the role is left without midpoints and the chart is still built.
  if (invoke_method(t->f.output, nullptr, MID_NEW_OBJECT, 3, r) < 0) return;
  void* list = r[2].as_ptr();
  set_object(role, GA_ROLE_MIDPOINTS, list);
  set_int(role, GA_ROLE_MIDPOINT_COUNT, count);
  set_int(role, GA_ROLE_MIDPOINT_KIND, 1);
  // Items are put one at a time in the order of the statement's values, and that sequence is the
  // order the list holds.
  for (int32_t i = 0; list != nullptr && values != nullptr && i < count; ++i) {
    ArgRecord v = arg_string(
        ARG_ITEM, host_string_new(nullptr, values[i].text != nullptr ? values[i].text : "",
                                  static_cast<uint32_t>(clamp_length(values[i].length, 1 << 16))));
    invoke_method(list, nullptr, MID_PUT, 1, &v);
  }
}

// A role named by the variable (made unique) on `column`, with its 1848.
void* variable_role_add(Curve* t, void* chart_data, const VariableSlot* v, int32_t role,
                        HostString* column, bool reused) {
  const std::string_view name = name_of(v);
  void* ro =
      add_role(chart_data, frame_unique(&t->f, name.data(), static_cast<int32_t>(name.size())),
               role, column);
  if (ro != nullptr) set_int(ro, GA_ROLE_REPEATED, reused ? 1 : 0);
  return ro;
}

// The x (is_x) or y column and role of request `r`.
void variable_role(Curve* t, void* chart_data, int32_t r, VariableSlot* v, const LabelRecord& given,
                   int32_t role, bool is_x) {
  if (v == nullptr) return;
  PlotStatement* st = t->st;
  bool reused = false;
  HostString* column = column_of(t, v, role, &reused);
  if (!reused) {
    column = new_column(t, v, label_of(v, given));
    table_enter(t, v, role, column);
  }
  void* ro = variable_role_add(t, chart_data, v, role, column, reused);
  if (ro == nullptr) return;
  // highlow_box is set by convert_request before the roles are added and isn't cleared afterwards,
  // so once one request draws a high-low or box chart the x roles of later requests get this sort
  // as well.
  if (is_x && t->call.highlow_box) set_int(ro, GA_ROLE_SORT, st->role_kind_flag != 0 ? 4 : 2);
  if (st->missing_flag != 0) set_int(ro, GA_ROLE_MISSING, 1);
  if (!numeric(v)) {
    // Overlaid charts take their horizontal axis from request 0, while each keeps the vertical
    // axis of its own request.
    const int32_t at = is_x && st->overlay_flag != 0 ? 0 : r;
    void* axis = is_x ? st->requests[at].horizontal_axis : st->requests[r].vertical_axis;
    const VariableSlot* ordered = nullptr;
    if (is_x) {
      // The x order flag is read from the left statement even while the right one is converted.
      // The right statement may have more requests than the left, hence the bound.
      if (at < t->first->request_count) ordered = t->first->requests[at].x;
    } else {
      ordered = st->requests[0].y;
    }
    if (axis != nullptr && get_int(axis, GA_AXIS_1686, 0) != 0) {
      ArgRecord s[3] = {
          arg_object(GA_ROLE_MIDPOINTS, get_object(axis, GA_AXIS_VALUE_LIST, AT_OBJECT)),
          arg_int(GA_ROLE_MIDPOINT_COUNT, get_int(axis, GA_AXIS_VALUE_COUNT, 0)),
          arg_int(GA_ROLE_MIDPOINT_KIND, 1)};
      for (ArgRecord& x : s) object_set_attributes(ro, 1, &x);
    } else if (ordered != nullptr && ordered->axis_order != 0) {
      if (is_x) {
        order_list(t, ro, st->x_order_values, st->x_order_count);
      } else {
        order_list(t, ro, st->y_order_values, st->y_order_count);
      }
    } else {
      set_int(ro, GA_ROLE_SORT, st->role_kind_flag != 0 ? 4 : 2);
    }
  }
  // This is y in the usual orientation, but x when y is a character variable and the roles are
  // swapped.
  if (role == kRoleResponse) set_int(ro, GA_ROLE_STATISTIC, 1);
}

// Adds the group or bubble size variable as a further role of the chart data. It makes its own
// column without consulting the table, so the role is marked as not repeated.
void third_role(Curve* t, void* chart_data, GroupVariableSlot* z) {
  PlotStatement* st = t->st;
  VariableSlot* v = &z->slot;
  const int32_t role = st->bubble_flag != 0 ? kRoleSize : kRoleSubgroup;
  HostString* column = new_column(t, v, label_of(v, LabelRecord{}));
  table_enter(t, v, role, column);
  void* ro = variable_role_add(t, chart_data, v, role, column, false);
  if (ro == nullptr) return;
  // The group values come from the group variable of the statement's request 0, whichever request
  // is being converted.
  const PlotRequest& q0 = st->requests[0];
  if (t->c->group_legend_flag != 0 && q0.z_index >= 0 && q0.z_index < t->c->group_variable_count) {
    GroupVariableSlot* g = t->c->group_variables[q0.z_index];
    if (g != nullptr) {
      set_int(ro, GA_GROUP_VALUE_COUNT, g->value_count);
      // Numbers are preferred over texts when both exist. The role gets a bare pointer into the
      // group slot together with the count set above.
      set_pointer(
          ro, GA_GROUP_VALUES,
          g->numbers != nullptr ? static_cast<void*>(g->numbers) : static_cast<void*>(g->values));
    }
  }
  if (st->bubble_flag == 0) set_int(ro, GA_ROLE_MISSING, 1);
  // A numeric variable with role_kind_flag set gets no sort attribute at all; a character one gets
  // 4, and without the flag both kinds get 2.
  if (st->role_kind_flag == 0) {
    set_int(ro, GA_ROLE_SORT, 2);
  } else if (!numeric(v)) {
    set_int(ro, GA_ROLE_SORT, 4);
  }
}

// The length 8 is fixed in each call below, so `name` must have exactly eight characters, as both
// callers' names do. The same plain name links the role to its column.
void link_column(Curve* t, void* chart_data, const char* name, LinkSlot* slot) {
  HostString* v = host_string_new(nullptr, name, 8);
  host_unique_name_make(nullptr, g_host->allocator, t->f.names, &v, 32, -1, 1);
  HostString* plain = host_string_new(nullptr, name, 8);
  add_role(chart_data, plain, kRoleUrl, plain);
  ArgRecord r[6] = {arg_int(ARG_COLUMN_TYPE, kColumnCharacter),
                    arg_text(ARG_DESCRIPTION, name, 8),
                    arg_text(ARG_NAME, name, 8),
                    arg_int(ARG_CELL_SIZE, 56),
                    arg_int(ARG_DISPLAY_WIDTH, slot->size),
                    arg_handle(ARG_VALUE_CELL, slot)};
  invoke_method(t->f.data, nullptr, MID_DATA_COLUMN, 6, r);
  if (t->f.root != nullptr) set_int(t->f.root, GA_LINKS, 1);
}

// Slots 0 and 2 can become columns, each at most once per call: the first chart whose statement
// has links gets the role, and later charts are skipped through the added flags.
void link_columns(Curve* t, void* chart_data) {
  PlotStatement* st = t->st;
  CurveControl* c = t->c;
  if (st->url_count > 0 && !t->url_added && c->link_present[0] != 0) {
    t->url_wrap = st->url_wrap != 0;
    link_column(t, chart_data, "HTML_URL", &c->links[0]);
    t->url_added = true;
  }
  if (st->url2_count > 0 && !t->url2_added && c->link_present[2] != 0) {
    t->url2_wrap = st->url2_wrap != 0;
    link_column(t, chart_data, "HTML_UR2", &c->links[2]);
    t->url2_added = true;
  }
}

// A non-blank description wins. If request 0 says one was given but this request's is blank, the
// result is an empty string. Otherwise a host message is built from the variable names.
HostString* request_description(Curve* t, const PlotRequest& q) {
  const int32_t n = trimmed_length(q.description, 256);
  if (n > 0 && q.description[0] != '\0')
    return host_string_new(nullptr, q.description, static_cast<uint32_t>(n));
  if (t->st->requests[0].description_given != 0) return host_string_new(nullptr, "", 0);
  const std::string_view y = name_of(q.y), x = name_of(q.x);
  // The inserts are positional: y first, then x, then the group variable. Message 27 takes two of
  // them, while 25 (bubble) and 26 take three.
  TextInsert inserts[3] = {{y.data(), static_cast<uint32_t>(y.size()), 0},
                           {x.data(), static_cast<uint32_t>(x.size()), 0},
                           {nullptr, 0, 0}};
  int32_t number = 27, count = 2;
  if (q.z_index >= 0 && q.z_index < t->c->group_variable_count &&
      t->c->group_variables[q.z_index] != nullptr) {
    const std::string_view z = name_of(&t->c->group_variables[q.z_index]->slot);
    inserts[2] = {z.data(), static_cast<uint32_t>(z.size()), 0};
    number = t->st->bubble_flag != 0 ? 25 : 26;
    count = 3;
  }
  char buffer[256];
  const int32_t len = host_message_text(buffer, sizeof buffer, 268, number, count, inserts);
  return host_string_new(nullptr, buffer,
                         static_cast<uint32_t>(trimmed_length(buffer, std::max(len, 0))));
}

// Decides whether the two axes share their line style, records it on the root and, if they do,
// shares the lines. It runs in the left phase, for the first request of an overlay.
void axis_sharing(Curve* t, const PlotRequest& q) {
  PlotStatement* st = t->st;
  for (void* axis : {q.horizontal_axis, q.vertical_axis}) {
    // The default -1 keeps an axis that holds no line type from being read as type 0.
    if (axis != nullptr && get_int(axis, GA_SYMBOL_LINE_TYPE, -1) == 0) t->sharing_off = true;
  }
  const PlotStatement* partner = st->is_right != 0 ? st->left : st->right;
  const bool axis_style = t->f.options != nullptr && (t->f.options->byte_759 & 0x40) != 0;
  // Sharing is off if the first flag is set or an axis has line type 0. The style option bit
  // counts only when neither flag is set. A partner's first flag counts only when this statement's
  // second flag is clear and the two form a left and right pair.
  const bool off = st->first_sharing_flag != 0 || t->sharing_off ||
                   (st->first_sharing_flag == 0 && st->second_sharing_flag == 0 && axis_style) ||
                   (partner != nullptr && st->second_sharing_flag == 0 &&
                    partner->first_sharing_flag != 0 && (st->is_right != 0 || st->has_right != 0));
  if (t->f.root == nullptr) return;
  if (off) {
    set_int(t->f.root, GA_STAT_DRAW_FLAG, 0);
    return;
  }
  set_int(t->f.root, GA_STAT_DRAW_FLAG, 1);
  if (st->suppress_flag == 0) axis_lines_share(q.vertical_axis, q.horizontal_axis, false);
}

// The annotate observations that name no axis are moved onto chart `k`.
void annotate_axis(Curve* t, int32_t k) {
  void* a = t->c->annotate;
  const int32_t count = get_int(a, ATTR_ITEM_COUNT, 0);
  for (int32_t i = 1; i <= count; ++i) {
    ArgRecord g[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM, AT_OBJECT)};
    if (invoke_method(a, nullptr, MID_GET, 2, g) < 0) continue;
    void* item = g[1].as_ptr();
    // Presence is asked before the value, so observations without an AXIS entry are left alone. Of
    // the others, those holding 0 are changed. Once moved to a nonzero chart they no longer match,
    // so a second right-axis chart doesn't take them again.
    ArgRecord has[2] = {arg_text(0, "AXIS"), arg_int(0, 0)};
    if (item == nullptr || invoke_method(item, nullptr, MID_ITEM_PRESENT, 2, has) < 0 ||
        has[1].as_int() == 0)
      continue;
    ArgRecord v[2] = {arg_text(0, "AXIS"), arg_int(0, -1)};
    if (invoke_method(item, nullptr, MID_GET, 2, v) < 0 || v[1].as_int() != 0) continue;
    ArgRecord put[2] = {arg_text(0, "AXIS"), arg_int(0, k)};
    invoke_method(item, nullptr, MID_REPLACE, 2, put);
  }
}

// Converts one request into one chart. The order matters: the symbol letter fixes the chart kind
// before the chart is created, the symbol step comes next, and the x and y roles follow because
// their sort depends on highlow_box.
void convert_request(Curve* t, int32_t r, int32_t first) {
  CurveControl* c = t->c;
  PlotStatement* st = t->st;
  PlotRequest& q = st->requests[r];
  const int32_t k = t->call.chart_counter;
  // A request with symbol index -1 takes the running symbol, which moves on by one for an
  // ungrouped chart and by the number of symbols used for a grouped one.
  const int32_t u = q.symbol_index == -1 ? t->call.running_symbol : q.symbol_index;
  const bool symbol_ok = c->symbols != nullptr && u >= 0 && u < c->symbol_count;
  // Chart kind.
  int32_t kind = 1;
  if (st->bubble_flag == 0 && symbol_ok && curve_symbol_in_use(c, u)) {
    kind = curve_chart_kind(curve_symbol_letter(c, u));
    if (kind != 1) t->call.highlow_box = true;
  }
  char chart_name[32], data_name[32];
  std::snprintf(chart_name, sizeof chart_name, "Chart%d", k);
  std::snprintf(data_name, sizeof data_name, "ChartData%d", k);
  void* chart_data = nullptr;
  void* chart = frame_chart_named(&t->f, kind, chart_name, data_name, true, &chart_data);
  // Annotations.
  if (c->annotate != nullptr && chart != nullptr) {
    // The annotate object is attached once, to the first chart made. For a right-axis chart its
    // observations are renumbered in that same object, even if it is already attached.
    if (st->is_right != 0 && st->right == nullptr) annotate_axis(t, k);
    if (!t->annotate_attached) {
      frame_annotate(chart, c->annotate);
      t->annotate_attached = true;
    }
  }
  if (t->f.root != nullptr && st->suppress_flag == 0) set_int(t->f.root, GA_STAT_DRAW_KIND, 1);
  if (chart != nullptr && st->missing_flag != 0) set_int(chart, GA_PLOT_2116, st->missing_flag);
  // Symbol step.
  if (chart != nullptr) {
    // -1 means no group variable. Any other index outside the group table, or one with an empty
    // entry, skips the symbol step and the third role.
    if (q.z_index == -1) {
      if (symbol_ok) curve_symbols_ungrouped(c, st, t->f.root, chart, u, &t->call);
    } else if (q.z_index >= 0 && q.z_index < c->group_variable_count &&
               c->group_variables[q.z_index] != nullptr) {
      curve_symbols_grouped(c, st, t->f.root, chart, c->group_variables[q.z_index], &t->call);
    }
  }
  frame_data_references(&t->f, chart_data);
  // Orientation and the x and y roles.
  int32_t x_role = kRoleCategory, y_role = kRoleResponse;
  // A character y can't be the response, so the roles swap and the root is told through 1320. With
  // a city name as y and sales as x, x takes role 9 and y takes role 1.
  if (!numeric(q.y)) {
    if (t->f.root != nullptr) set_int(t->f.root, GA_KPI_1320, 2);
    x_role = kRoleResponse;
    y_role = kRoleCategory;
  }
  variable_role(t, chart_data, r, q.x, q.x_label, x_role, true);
  variable_role(t, chart_data, r, q.y, q.y_label, y_role, false);
  if (chart != nullptr) {
    if (t->right_phase) set_int(chart, GA_PLOT_RIGHT, 10);
    set_int(chart, GA_STAT_CHART_NUMBER, t->right_phase ? 1 : 0);
  }
  if (q.z_index >= 0 && q.z_index < c->group_variable_count &&
      c->group_variables[q.z_index] != nullptr)
    third_role(t, chart_data, c->group_variables[q.z_index]);
  link_columns(t, chart_data);
  t->description = request_description(t, q);
  if (t->f.root != nullptr) set_string(t->f.root, ARG_DESCRIPTION, t->description);
  // In an overlay the decision is made once, from the first request's axes. Without overlay there
  // is one request per statement anyway.
  if (!t->right_phase && (st->overlay_flag == 0 || r == first)) axis_sharing(t, q);
  // Comes last because the chart name, data name and annotation number above all belong to the old
  // value.
  ++t->call.chart_counter;
}

// --- rows

void trim_text(CharValueDescriptor* d) {
  if (d->text == nullptr || d->width <= 0) return;
  // The width is 64-bit and is capped at 2^30 to fit the 32-bit length that trimmed_length takes.
  d->length = trimmed_length(d->text, static_cast<int32_t>(std::min<int64_t>(d->width, 1 << 30)));
}

// The slot's text wrapped as an href attribute, formatted from a copy and
// bounded by the buffer.
void wrap_link(LinkSlot* slot) {
  if (slot->buffer == nullptr || slot->size <= 0) return;
  const int32_t n = clamp_length(slot->length, slot->size);
  // The output goes into the buffer the text came from, so the source has to be a copy; otherwise
  // writing the start of the attribute would overwrite the text still to be read.
  std::string copy(slot->buffer, static_cast<size_t>(n));
  slot->length = link_href_write(slot->buffer, slot->size, copy.data(), n);
}

// Brings the slots bound to columns into shape for the next row: trims texts and links, picks the
// chain entry, then wraps links. Wrapping must follow trimming because wrap_link relies on the
// trimmed length.
void refresh_row(Curve* t) {
  CurveControl* c = t->c;
  for (int32_t i = 0; i < c->plot_variable_count; ++i) {
    VariableSlot* v = c->plot_variables[i];
    if (v != nullptr && !numeric(v)) trim_text(&v->text);
  }
  for (int32_t i = 0; i < c->group_variable_count; ++i) {
    GroupVariableSlot* g = c->group_variables[i];
    if (g == nullptr) continue;
    if (!numeric(&g->slot)) trim_text(&g->slot.text);
    trim_text(&g->formatted);
  }
  for (int32_t l = 0; l < 4; ++l) {
    if (c->link_present[l] == 0) continue;
    LinkSlot& s = c->links[l];
    if (s.buffer != nullptr && s.size > 0) s.length = trimmed_length(s.buffer, s.size);
  }
  if (c->chain_flag != 0 && c->chain != nullptr) {
    ExtraVariable* e = c->chain;
    if (c->chain_count > 1 && c->chain_limit != 0) {
      // The counter goes up once per refresh and selects the entry that many steps after the head.
      // Starting from 0 with limit 2, the first refresh picks the second entry, the next the
      // third, and the one after passes the limit and returns to the head.
      ++c->chain_counter;
      if (c->chain_counter >= 1 && c->chain_counter <= c->chain_limit) {
        for (int32_t i = 0; i < c->chain_counter && e->next != nullptr; ++i) e = e->next;
      }
    }
    c->chain_current = e;
    if (!numeric(&e->slot)) trim_text(&e->slot.text);
  }
  if (c->link_present[0] != 0 && t->url_wrap) wrap_link(&c->links[0]);
  if (c->link_present[2] != 0 && t->url2_wrap) wrap_link(&c->links[2]);
}

void refresh_thunk(void* context) {
  refresh_row(static_cast<Curve*>(context));
}

// Copies `size` bytes of the row into a value: a double or a text field.
const uint8_t* take(const uint8_t* at, VariableSlot* v) {
  if (numeric(v)) {
    std::memcpy(&v->value, at, sizeof v->value);
    return at + 8;
  }
  const auto w = static_cast<size_t>(std::max<int64_t>(v->text.width, 0));
  if (v->text.text != nullptr) std::memcpy(v->text.text, at, w);
  return at + w;
}

// Replays the current segment of the row buffer. The reads below define the row layout: plot
// variables, each group variable followed by its formatted text, the link slots that are present,
// then the chain. Any change in that order must be matched by whoever fills the buffer.
void buffer_rows(Curve* t) {
  CurveControl* c = t->c;
  const CurveRowBuffer* b = c->row_buffer;
  if (b->rows == nullptr || b->row_size <= 0 || b->segments == nullptr || b->segment_count < 1)
    return;
  // Segments hold start rows, and each ends where the next begins or at total_rows. With starts 0,
  // 40, 90 and 120 rows, segment 1 covers rows 40 to 89, segment 2 covers 90 to 119, and an index
  // of 7 is taken as segment 2.
  const int32_t k = b->current_segment < 0 ? 0 : std::min(b->current_segment, b->segment_count - 1);
  const int32_t start = std::max(b->segments[k], 0);
  const int32_t stop =
      std::min(k + 1 < b->segment_count ? b->segments[k + 1] : b->total_rows, b->total_rows);
  for (int32_t row = start; row < stop; ++row) {
    // Widened before multiplying so that a large buffer doesn't overflow 32 bits.
    const uint8_t* at = b->rows + static_cast<size_t>(row) * static_cast<size_t>(b->row_size);
    for (int32_t i = 0; i < c->plot_variable_count; ++i) {
      if (c->plot_variables[i] != nullptr) at = take(at, c->plot_variables[i]);
    }
    for (int32_t i = 0; i < c->group_variable_count; ++i) {
      GroupVariableSlot* g = c->group_variables[i];
      if (g == nullptr) continue;
      at = take(at, &g->slot);
      const auto w = static_cast<size_t>(std::max<int64_t>(g->formatted.width, 0));
      if (g->formatted.text != nullptr) std::memcpy(g->formatted.text, at, w);
      at += w;
    }
    for (int32_t l = 0; l < 4; ++l) {
      if (c->link_present[l] == 0) continue;
      LinkSlot& s = c->links[l];
      if (s.buffer != nullptr && s.size > 0) std::memcpy(s.buffer, at, static_cast<size_t>(s.size));
      // A present link with no buffer still occupies its size in the row; an absent one occupies
      // nothing.
      at += std::max(s.size, 0);
    }
    // Every entry of the chain is stored in each row, not just the one that refresh_row will pick.
    for (ExtraVariable* e = c->chain; e != nullptr; e = e->next) at = take(at, &e->slot);
    // The copies stand in for the host's fills; the refresh trims them.
    const int32_t counter = c->chain_counter;
    refresh_row(t);
    c->chain_counter = counter;
    // No values are passed: the columns read the slots filled and trimmed just above.
    invoke_method(t->f.data, nullptr, MID_DATA_ROW, 0, nullptr);
  }
}

}  // namespace

// Runs the whole conversion: checks the control block, begins the frame, names the legends and
// axes, converts the left and then the right requests, hands the result over and sends the rows.
// Bad input is rejected before anything is created.
Status curve_to_template(void* control, void*, void*, void*) {
  auto* c = static_cast<CurveControl*>(control);
  if (c == nullptr || c->statement == nullptr) return ST_ARG_REJECTED;
  Curve t;
  t.c = c;
  PlotStatement* s = c->statement;
  // A call made with the right statement starts over from its left partner, so both are converted
  // in the same left-then-right order.
  if (s->is_right != 0 && s->left != nullptr) s = s->left;
  if (s->requests == nullptr || s->request_count < 1) return ST_ARG_REJECTED;
  t.first = t.st = s;
  // Name: request 0's long name or 8-character name, upper-cased in place.
  PlotRequest& q0 = s->requests[0];
  int32_t by_line = 0;
  if (q0.long_name.length > 0) {
    const int32_t n = clamp_length(q0.long_name.length, 256);
    // Changes the procedure's own text. This must precede frame_begin, which is given the name and
    // the #BY result; the search depends on the upper-casing, so "#by" is found too.
    upcase_in_place(q0.long_name.text, n);
    by_line = find_substring(q0.long_name.text, n, "#BY", 3) >= 0 ? 1 : 0;
  } else if (q0.name[0] == ' ' || q0.name[0] == '\0') {
    std::memcpy(q0.name, "CURVE   ", 8);
  } else {
    upcase_in_place(q0.name, 8);
    by_line = find_substring(q0.name, trimmed_length(q0.name, 8), "#BY", 3) >= 0 ? 1 : 0;
  }
  // The data object's description: "Curve" for a given blank one.
  char description[256];
  // Works on a copy, so request_description still sees the request's original blank text.
  std::memcpy(description, q0.description, sizeof description);
  if (trimmed_length(description, 256) == 0 && q0.description_given != 0) {
    std::memset(description, ' ', sizeof description);
    std::memcpy(description, "Curve", 5);
  }
  frame_begin(&t.f, c->output_object, c->output_object, c->rows, by_line, q0.long_name, q0.name,
              description, "Curve", "Curve", false);
  // The column table: every column a request can add, over both statements.
  int32_t requests = s->request_count;
  if (s->has_right != 0 && s->right != nullptr) requests += std::max(s->right->request_count, 0);
  // Three entries per request, for x, y and the third variable. Two left requests and one right
  // request give 9.
  t.table_size = 3 * requests;
  t.table = static_cast<ColumnEntry*>(pool_alloc(
      g_host->allocator, static_cast<uint64_t>(t.table_size) * sizeof(ColumnEntry), 0x2006));
  if (t.table == nullptr) {
    // Abandoned before any chart: the root and the data object go with it.
    if (t.f.root != nullptr) destroy_object(t.f.root);
    if (t.f.data != nullptr) destroy_object(t.f.data);
    host_unique_names_free(t.f.names);
    return ST_NO_MEMORY;
  }
  int32_t first = 0, end = 0;
  request_range(s, c->current_request, &first, &end);
  t.call.area_left = s->area_count;
  // Legends and axes of the first request.
  PlotRequest& qf = s->requests[first];
  request_legends(&t, &qf, first, first, s->request_count);
  // The kind follows the roles convert_request will give: 1 for the horizontal axis and 9 for the
  // vertical when y is numeric, the other way round when it isn't.
  named_axis(&t, qf.horizontal_axis, qf.x != nullptr && qf.x->axis_order != 0, "H1axis",
             numeric(qf.y) ? 1 : 9);
  named_axis(&t, qf.vertical_axis, qf.y != nullptr && qf.y->axis_order != 0, "V1axis",
             numeric(qf.y) ? 9 : 1);
  // Background image and area fills.
  if (t.f.root != nullptr && s->background_image != nullptr && s->background_image_length > 0) {
    // Stays 0 when there is no style or entry to ask, and the statement's image is then used. Only
    // a result of 2 holds it back. The resolved location itself isn't needed and is freed at once.
    int32_t result = 0;
    if (t.f.options != nullptr && t.f.options->style_context != nullptr && t.f.entry != nullptr) {
      OwnedText location{};
      int32_t mode = 0, position = 0;
      result =
          texture_location_resolve(t.f.entry, "GraphBackground", 15, &location, &mode, &position);
      if (location.address != nullptr) pool_free_unsized(host_pool_current(), location.address);
    }
    if (result != 2) {
      set_text(t.f.root, GA_BACKGROUND_IMAGE, s->background_image,
               clamp_length(s->background_image_length, 1 << 20));
      set_int(t.f.root, GA_BACKGROUND_PLACEMENT, s->background_fit_flag != 0 ? 0 : 1);
    }
  }
  if (t.f.root != nullptr && end > 1 && s->area_count > 0) set_int(t.f.root, GA_PLOT_AREAS, 1);
  // One chart per request: the left statement, then its right-axis partner.
  for (int32_t r = first; r < end; ++r) convert_request(&t, r, first);
  if (s->has_right != 0 && s->right != nullptr && s->right->requests != nullptr &&
      s->right->request_count > 0) {
    PlotStatement* right = s->right;
    // After a bubble plot on the left, the right statement starts again from the first symbol;
    // otherwise it carries on from where the left one stopped.
    if (s->bubble_flag != 0) t.call.running_symbol = 0;
    t.call.area_left = right->area_count;
    t.right_phase = true;
    // t.first keeps pointing at the left statement, since variable_role still needs it for the
    // order of x.
    t.st = right;
    request_range(right, c->current_request, &first, &end);
    PlotRequest& rf = right->requests[first];
    named_axis(&t, rf.right_axis, rf.y != nullptr && rf.y->axis_order != 0, "V2axis", 9);
    // The offset keeps the names apart: request 0 gives Legend0 on the left and Legend1000 on the
    // right.
    request_legends(&t, &rf, first + 1000, first, t.call.chart_counter);
    for (int32_t r = first; r < end; ++r) convert_request(&t, r, first);
  }
  // Root 2200: the left statement's name, else its partner's.
  if (t.f.root != nullptr) {
    const int32_t n = trimmed_length(s->wall_colour_name, 16);
    if (n > 0 && s->wall_colour_name[0] != '\0') {
      set_text(t.f.root, GA_WALL_COLOUR, s->wall_colour_name, n);
    } else if (s->right != nullptr && s->right->wall_colour_name[0] != '\0') {
      const int32_t m = trimmed_length(s->right->wall_colour_name, 16);
      if (m > 0) set_text(t.f.root, GA_WALL_COLOUR, s->right->wall_colour_name, m);
    }
  }
  t.f.description = t.description;
  // Everything on the root and charts must be set by now; what follows is row data.
  frame_hand_over(&t.f);
  // With a row buffer, this function sends the rows and the end call itself. Otherwise frame_rows
  // reads the rows handle and is given refresh_thunk to prepare the slots.
  if (c->row_buffer != nullptr) {
    buffer_rows(&t);
    invoke_method(t.f.data, nullptr, MID_PROC_END, 0, nullptr);
  } else {
    frame_rows(&t.f, c->rows, c->companion, &refresh_thunk, &t);
  }
  frame_end(&t.f, true);
  // The block is freed with the same size it was allocated with, so table_size must not change in
  // between.
  pool_free(g_host->allocator, t.table, static_cast<uint64_t>(t.table_size) * sizeof(ColumnEntry),
            0);
  return ST_OK;
}

}  // namespace qor::graph
