// The chart data list of the description: per chart data its roles, each
// tied to its variable, with statistic, format, other slice, sort order
// and the categorization of its values.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/describe/describe_data.h"
#include "graph/describe/describe_events.h"
#include "graph/describe/describe_names.h"
#include "graph/describe/describe_write.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

// Writes nested elements for the view's chart data: a list, its ChartData entries, their Roles,
// and inside a Role the Categorization with its values. Control runs from
// gendoc_write_chart_data_list through chart_data_list and write_role to categorization. They
// share one attribute list: pairs are put into it first, the event that opens the element takes
// them along, and it must be cleared before the next element is filled. A negative status ends the
// walk at once, leaves the elements already opened unclosed, and reaches the caller with the view
// marked as failed.
constexpr int32_t kChartDataLeftOut = 2;
constexpr int32_t kChartMap = 5, kChartPie = 6, kChartHighLow = 8, kChartRadar = 10;
constexpr int16_t GA_EQUAL_LEVELS = 2482, GA_RANGES = 2764, GA_CONTINUOUS = 2685;
constexpr int16_t GA_CIRCULAR_TYPE = 3912;

ArgRecord text_arg(int16_t key, std::string_view text) {
  return arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
}

// One role's attributes as write_role reads them. The struct is filled by position, so a field
// added or moved here needs the same change in that initializer, where neighbouring integers would
// otherwise swap unnoticed.
struct RoleFacts {
  int32_t role, statistic, sort, missing, discrete, equal_levels, duplicate, levels, list_kind,
      ranges, continuous, midpoints;
  void* value_list;
};

// A value is a complete element in a single event, through ARG_ONE_CALL, so the callers fire no
// finish for it.
Status data_value(GraphViewInstance* v, ArgRecord value) {
  ArgRecord args[3] = {arg_text(ARG_MAIN, "DataValue"), arg_int(ARG_ONE_CALL, 1), value};
  return invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 3, args);
}

Status number_value(GraphViewInstance* v, double d, bool keep_blanks) {
  // NaN and the infinities have no digits to write; they go out as a missing flag whose one
  // character is derived from the value itself.
  if (!std::isfinite(d)) {
    const char c = missing_value_character(d);
    return data_value(v, arg_text(ARG_FLAG_MISSING, &c, 1));
  }
  char out[100];
  // The format pads on the right to 32 columns: 2.5 becomes "2.5" and 29 blanks. Trimming brings
  // the length back to 3, while keep_blanks sends all 32 characters.
  int32_t n = host_format_text(out, sizeof out, "%-32g", d);
  if (!keep_blanks) n = trimmed_length(out, n);
  return data_value(v, arg_text(ARG_VALUE, out, static_cast<uint32_t>(std::max(n, 0))));
}

// Opens Categorization with a kind word, then writes up to two groups of values: the midpoints
// read from the role and the entries of the value list. The code says how the variable is treated:
// 1 as text, 2 as a number, 5 as spatial.
Status categorization(GraphViewInstance* v, const RoleEntry& r, const RoleFacts& f, int32_t code,
                      int32_t chart_type) {
  void* list = v->gendoc.attribute_list;
  const int32_t L = f.levels, R = f.ranges, M = f.midpoints, K = f.list_kind;
  void* V = f.value_list;
  // With none of these facts set there is no element at all, not even an empty one. A value list
  // alone does not count.
  if (L == 0 && f.discrete == 0 && f.equal_levels == 0 && R == 0 && f.continuous == 0 && M == 0) {
    return ST_OK;
  }
  Status s = ST_OK;
  std::string_view word;
  // The order of the tests decides when several facts are set: levels and ranges win over
  // discrete, then come equal levels, then continuous. Five levels without a value list give
  // "Levels" with NumberOfLevels 5; with a list of kind 1 and no ranges they give "List".
  if (L != 0 || R != 0) {
    if (V == nullptr) {
      word = "Levels";
      s = put_integer_attribute(list, "NumberOfLevels", 14, L);
    } else if (R != 0) {
      word = "Ranges";
    } else if (K == 2 && chart_type == kChartMap) {
      word = "Midpoint";
    } else {
      word = "List";
    }
  } else if (f.discrete != 0) {
    word = "Discrete";
  } else if (f.equal_levels != 0) {
    word = "EqualSizeLevels";
    s = put_integer_attribute(list, "NumberOfLevels", 14, f.equal_levels);
  } else if (f.continuous != 0) {
    word = "Continuous";
  } else {
    // Reached when a nonzero midpoint count is the sole fact set.
    word = "List";
  }
  if (s < 0) return s;
  ArgRecord cat[4] = {
      arg_text(ARG_MAIN, "Categorization"), text_arg(GV_KIND, word),
      arg_make(ARG_ATTRIBUTE_LOOKUP, AT_CALLBACK, arg_bits(v->gendoc.attribute_lookup)),
      arg_handle(ARG_ATTRIBUTE_LIST, list)};
  if ((s = invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 4, cat)) < 0) return s;
  // The opening event has taken the attributes along; left in the list they would be carried by
  // MidpointValues as well.
  if ((s = invoke_method(list, nullptr, MID_CLEAR, 0, nullptr)) < 0) return s;
  if (M > 0) {
    // The array comes without a length of its own, so the count read earlier by write_role bounds
    // the loop.
    ArgRecord mp = arg_empty(GA_GROUP_VALUES, AT_POINTER);
    if ((s = graph_read(r.role, &mp, 1)) < 0) return s;
    if (code == 1 && r.column->format_name != nullptr &&
        (s = put_text_attribute(list, "Formatted", "true")) < 0) {
      return s;
    }
    if ((s = fire_element_with_attributes(v, "MidpointValues")) < 0) return s;
    // An array that is not delivered does not fail the description: MidpointValues is then opened
    // and closed without values.
    const void* points = arg_not_held(mp) == 0 ? mp.as_ptr() : nullptr;
    for (int32_t i = 0; i < M && points != nullptr; ++i) {
      if (code == 1) {
        // The layout must match the entries the role stores for text. For the other codes the same
        // pointer is read as an array of doubles, so the code must agree with the stored type.
        struct TextItem {
          const char* text;
          int32_t length;
        };
        const TextItem& t = static_cast<const TextItem*>(points)[i];
        int32_t n = t.text != nullptr ? std::max(t.length, 0) : 0;
        // Trailing blanks are dropped, but text made of blanks alone keeps its length: "ab" with
        // two blanks is sent as 2 characters, three blanks as 3.
        const int32_t trimmed = trimmed_length(t.text, n);
        if (trimmed > 0) n = trimmed;
        s = data_value(
            v, arg_text(ARG_VALUE, t.text != nullptr ? t.text : "", static_cast<uint32_t>(n)));
      } else {
        s = number_value(v, static_cast<const double*>(points)[i], false);
      }
      if (s < 0) return s;
    }
    if ((s = fire_element_finish(v, "MidpointValues")) < 0) return s;
  }
  if (V != nullptr) {
    if (R != 0) {
      s = fire_element_start(v, "Ranges");
    } else {
      // A list of kind 1 is read as strings below, so on a numeric variable its entries are marked
      // as formatted text.
      if (K == 1 && code == 2 && (s = put_text_attribute(list, "Formatted", "true")) < 0) return s;
      s = fire_element_with_attributes(v, "MidpointValues");
    }
    if (s < 0) return s;
    // The value list is indexed from 1 to L inclusive. With L at 0 the surrounding element is
    // still written, but empty.
    for (int32_t k = 1; k <= L; ++k) {
      if (K == 2) {
        ArgRecord item = arg_empty(ARG_MAIN, AT_DOUBLE);
        ArgRecord get[2] = {arg_int(ARG_MAIN, k), item};
        if ((s = invoke_method(V, nullptr, MID_GET, 2, get)) < 0) return s;
        // The answer is read from the argument array, since item was copied into it and stays
        // empty. The padding of the number is kept here, unlike for the midpoints above.
        if ((s = number_value(v, get[1].as_double(), true)) < 0) return s;
        continue;
      }
      ArgRecord get[2] = {arg_int(ARG_MAIN, k), arg_empty(ARG_MAIN, AT_STRING)};
      if ((s = invoke_method(V, nullptr, MID_GET, 2, get)) < 0) return s;
      // The cut to 256 bytes matches the size of the buffer that render_text gets below.
      std::string_view text =
          graph_string_text(static_cast<HostString*>(get[1].as_ptr())).substr(0, 256);
      // Without a text mark all leading blanks go. With one they are dropped just until the text
      // fits the display width: at width 8, four blanks and "12.50" make 9 bytes, so one blank
      // goes and three stay to keep the alignment.
      while (!text.empty() && text[0] == ' ') {
        if (static_cast<int32_t>(text.size()) <= r.column->display_width && r.text_mark != 0) break;
        text.remove_prefix(1);
      }
      text = text.substr(
          0, static_cast<size_t>(trimmed_length(text.data(), static_cast<int32_t>(text.size()))));
      // Text that was nothing but blanks is empty by now and is described as a missing value.
      if (text.empty()) {
        s = data_value(v, arg_text(ARG_FLAG_MISSING, "."));
      } else {
        char buffer[256];
        const std::string_view out = render_text(v, text, buffer, sizeof buffer,
                                                 v->gendoc.output_kind == kOutputKindClient, &s);
        if (s < 0) return s;
        s = data_value(v, text_arg(ARG_VALUE, out));
      }
      if (s < 0) return s;
    }
    if (R != 0) {
      s = fire_element_finish(v, "Ranges");
    } else if ((s = fire_element_finish(v, "MidpointValues")) >= 0) {
      // MidpointValues may have carried "Formatted"; clearing the list keeps it from the next
      // role's attributes.
      s = invoke_method(list, nullptr, MID_CLEAR, 0, nullptr);
    }
    if (s < 0) return s;
  }
  return fire_element_finish(v, "Categorization");
}

// Puts the role's attributes, opens Role with them, and lets categorization write the inside
// before closing it. The slot is the caller's running index into the name length list.
Status write_role(GraphViewInstance* v, RoleEntry& r, int32_t j, int32_t chart_type, void* chart,
                  int32_t* slot) {
  GendocGraphViewPart& g = v->gendoc;
  void* list = g.attribute_list;
  GraphAttrs a;
  a.add(GA_ROLE, AT_INT)
      .add(GA_ROLE_STATISTIC, AT_INT)
      .add(GA_ROLE_SORT, AT_INT)
      .add(GA_ROLE_MISSING, AT_INT)
      .add(GA_ROLE_CATEGORIZATION, AT_INT)
      .add(GA_EQUAL_LEVELS, AT_INT)
      .add(GA_ROLE_REPEATED, AT_INT)
      .add(GA_ROLE_MIDPOINT_COUNT, AT_INT)
      .add(GA_ROLE_MIDPOINT_KIND, AT_INT)
      .add(GA_RANGES, AT_INT)
      .add(GA_ROLE_MIDPOINTS, AT_OBJECT)
      .add(GA_CONTINUOUS, AT_INT)
      .add(GA_GROUP_VALUE_COUNT, AT_INT);
  Status s = a.read(r.role);
  if (s < 0) return s;
  RoleFacts f{a.i(GA_ROLE),
              a.i(GA_ROLE_STATISTIC),
              a.i(GA_ROLE_SORT),
              a.i(GA_ROLE_MISSING),
              a.i(GA_ROLE_CATEGORIZATION),
              a.i(GA_EQUAL_LEVELS),
              a.i(GA_ROLE_REPEATED),
              a.i(GA_ROLE_MIDPOINT_COUNT),
              a.i(GA_ROLE_MIDPOINT_KIND),
              a.i(GA_RANGES),
              a.i(GA_CONTINUOUS),
              a.i(GA_GROUP_VALUE_COUNT),
              a.find(GA_ROLE_MIDPOINTS).as_ptr()};
  int32_t role = f.role;
  // These kinds return before an attribute is put or a slot is used. write_variables passes over
  // the same four kinds, so they get neither a Variable nor a Role.
  if (role == 19 || role == 22 || role == 26 || role == 27) return ST_OK;
  char name_buffer[100];
  std::string_view name = graph_string_text(r.column->name).substr(0, sizeof name_buffer);
  // The conditions for rendering match those in write_variables; if they differed, the ids built
  // from the names would no longer agree.
  if (role != 14 && role != 15 && g.name_length_list != nullptr) {
    name = render_text(v, name, name_buffer, sizeof name_buffer, g.output_kind == kOutputKindClient,
                       &s);
    if (s < 0) return s;
  }
  int32_t code;
  if (role == 10 || role == 17) {
    code = 5;
    role = 10;  // areas through access methods are described as spatial roles
  } else {
    // write_variables sets text_mark on variables it describes by their formatted text, so a
    // numeric column with the mark is handled as text here too.
    code = column_is_character(r.column) || r.text_mark != 0 ? 1 : 2;
  }
  // Lengths are stored for the first chart data alone, and not for repeated roles. The slot moves
  // on just when a length is stored, which keeps the entries dense.
  if (j == 0 && f.duplicate == 0 && g.name_length_list != nullptr) {
    g.name_length_list[(*slot)++] = static_cast<int16_t>(name.size());
  }
  char id[120];
  // The name is a view without a terminator, hence the explicit precision. "Sales" in role 1 gives
  // "Sales1", the pattern write_variables uses for the id of the variable.
  const int32_t idn =
      host_format_text(id, sizeof id, "%.*s%d", static_cast<int>(name.size()), name.data(), role);
  if ((s = put_text_attribute(list, "VariableID", {id, static_cast<size_t>(std::max(idn, 0))})) <
      0) {
    return s;
  }
  if (f.statistic != 0 &&
      (s = put_enum_attribute(list, "Statistic", kStatisticNames, f.statistic)) < 0) {
    return s;
  }
  // A text mark suppresses the format, as the values are then already formatted text.
  if (code == 2 && r.column->format_name != nullptr && r.text_mark == 0) {
    const std::string fname(graph_string_text(r.column->format_name).substr(0, 40));
    char out[80];
    const int32_t w = r.column->display_width, d = r.column->decimals;
    // A negative width or negative decimals means that part is left out: COMMA with width 8 and
    // decimals 2 gives "COMMA8.2", with decimals -1 "COMMA8.", and with width -1 "COMMA.".
    const int32_t n = w < 0   ? host_format_text(out, sizeof out, "%s.", fname.c_str())
                      : d < 0 ? host_format_text(out, sizeof out, "%s%d.", fname.c_str(), w)
                              : host_format_text(out, sizeof out, "%s%d.%d", fname.c_str(), w, d);
    // At most 30 bytes are kept, so a long format name can lose its width; a negative result from
    // the formatter becomes empty text.
    if ((s = put_text_attribute(list, "format", {out, static_cast<size_t>(std::clamp(n, 0, 30))})) <
        0) {
      return s;
    }
  }
  if (chart_type == kChartPie && role == 1 && chart != nullptr) {
    GraphAttrs o;
    o.add(GA_PIE_OTHER, AT_DOUBLE).add(GA_PIE_OTHER_LABEL, AT_STRING);
    if ((s = o.read(chart)) < 0) return s;
    const double percent = o.find(GA_PIE_OTHER).as_double();
    // A percentage of 0 or less means no other slice, and then its label is not written either.
    if (percent > 0) {
      if ((s = put_text_attribute(list, "OtherEnabled", "true")) < 0) return s;
      if ((s = put_text_attribute(list, "OtherType", "Percentage")) < 0) return s;
      if ((s = put_number_attribute(list, "OtherValue", 10, percent)) < 0) return s;
      auto* label = static_cast<HostString*>(o.find(GA_PIE_OTHER_LABEL).as_ptr());
      if (label != nullptr) {
        char buffer[100];
        const std::string_view text =
            render_text(v, graph_string_text(label).substr(0, sizeof buffer), buffer, sizeof buffer,
                        g.output_kind == kOutputKindClient, &s);
        if (s < 0) return s;
        if ((s = put_text_attribute(list, "otherlabel", text)) < 0) return s;
      }
    }
  }
  if (f.sort != 0 && (s = put_enum_attribute(list, "SortOrder", kSortOrderNames, f.sort)) < 0)
    return s;
  // These cases ask for ascending order whatever the sort fact says: role 9 of a high-low chart,
  // and role 1 of a radar chart unless its circular type is 2 or 4.
  bool ascending = chart_type == kChartHighLow && role == 9;
  if (chart_type == kChartRadar && role == 1 && chart != nullptr) {
    const int32_t circular = graph_read_int(chart, GA_CIRCULAR_TYPE);
    ascending = circular != 2 && circular != 4;
  }
  if (ascending && (s = put_text_attribute(list, "SortOrder", "Ascending")) < 0) return s;
  if (f.missing != 0 && (s = put_text_attribute(list, "MissingEnabled", "true")) < 0) return s;
  // The role indexes the name table directly, so it must be a kind the table covers. All
  // attributes have to be in the list by now.
  ArgRecord event[4] = {arg_text(ARG_MAIN, "Role"), text_arg(GV_KIND, kChartRoleNames[role]),
                        arg_make(ARG_ATTRIBUTE_LOOKUP, AT_CALLBACK, arg_bits(g.attribute_lookup)),
                        arg_handle(ARG_ATTRIBUTE_LIST, list)};
  if ((s = invoke_method(g.graph_document, nullptr, MID_EVENT, 4, event)) < 0) return s;
  // categorization fills the same list, so the role's attributes must be gone before it starts.
  if ((s = invoke_method(list, nullptr, MID_CLEAR, 0, nullptr)) < 0) return s;
  if ((s = categorization(v, r, f, code, chart_type)) < 0) return s;
  return fire_element_finish(v, "Role");
}

Status chart_data_list(GraphViewInstance* v) {
  Status s = fire_element_start(v, "ChartDataList");
  if (s < 0) return s;
  // Lives outside the loop so that the name lengths continue from role to role.
  int32_t slot = 0;
  for (int32_t j = 0; j < v->base.chart_data_count; ++j) {
    ChartDataEntry& e = v->base.chart_data[j];
    GraphAttrs d;
    d.add(GV_KIND, AT_INT).add(GA_CHART_DATA_SETTING, AT_INT);
    if ((s = d.read(e.chart_data)) < 0) return s;
    // Skipping does not renumber: with the second of three left out, the ids are ChartData0 and
    // ChartData2.
    if (d.i(GV_KIND) == kChartDataLeftOut) continue;
    // A chart data without a chart at its position is described as data
    // of no chart type.
    void* chart = j < v->base.chart_count ? v->base.charts[j].chart : nullptr;
    const int32_t chart_type = chart != nullptr ? graph_read_int(chart, GA_CHART_KIND) : 0;
    char id[16];
    const int32_t n = host_format_text(id, sizeof id, "ChartData%d", j);
    // Refers to the data element that graph_data opens under the same id.
    if ((s = put_text_attribute(v->gendoc.attribute_list, "DataID", "Data0")) < 0) return s;
    if (d.i(GA_CHART_DATA_SETTING) != 0 &&
        (s = put_text_attribute(v->gendoc.attribute_list, "Collation", "Linguistic")) < 0) {
      return s;
    }
    if ((s = fire_element_with_attributes(v, "ChartData", {id, static_cast<size_t>(n)})) < 0) {
      return s;
    }
    if ((s = fire_element_start(v, "Roles")) < 0) return s;
    for (int32_t k = 0; k < e.role_count; ++k) {
      // A role without a column has no variable to refer to, and write_role reads the column
      // without a test.
      if (e.roles[k].column == nullptr) continue;
      if ((s = write_role(v, e.roles[k], j, chart_type, chart, &slot)) < 0) return s;
    }
    if ((s = fire_element_finish(v, "Roles")) < 0) return s;
    if ((s = fire_element_finish(v, "ChartData")) < 0) return s;
  }
  return fire_element_finish(v, "ChartDataList");
}

}  // namespace

Status gendoc_write_chart_data_list(void* view, const BindingData*, int32_t number, int32_t,
                                    ArgRecord*) {
  GraphViewInstance* v = graph_view_instance(view);
  const Status s = chart_data_list(v);
  // The flag records the failure in the view beside the returned status; the exit trace is written
  // in both cases.
  if (s < 0) v->gendoc.failed = 1;
  graph_view_trace(view, number, "Exited.");
  return s;
}

}  // namespace qor::graph
