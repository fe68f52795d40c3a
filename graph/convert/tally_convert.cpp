// Entry 1: bar, block, pie, donut and star charts from the TALLY control
// block. The procedure has counted every cell; the converter builds the
// template, the data columns and roles, the percent and mean texts, and one
// row per cell whose count is positive.
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/convert/convert_frame.h"
#include "graph/convert/converter_table.h"

namespace qor::graph {
namespace {

// The position of the statement's first letter here becomes Tally::letter, which also indexes
// kDescriptionMessage, so the two must keep the same order. Code below tests letter 0 to recognise
// a block chart.
constexpr std::string_view kStatements = "BHVPDS";
// Chart statistic 1..7 -> the label statistic code.
constexpr int32_t kStatisticMap[8] = {0, 7, 10, 11, 12, 2, 5, 13};
// Graph description message of each statement letter.
constexpr int32_t kDescriptionMessage[6] = {152, 149, 149, 150, 151, 153};

// `flags` counts bytes from 1 and `b` counts bits from the low end: bit(d, 1, 3) tests the value 8
// in flags[0].
bool bit(const TallyDescription& d, int flags, int b) {
  return (d.flags[flags - 1] >> b & 1) != 0;
}

// The exponent bits are all ones and the fraction is not zero, so this is a NaN. Copying the bits
// keeps this particular pattern, which an ordinary NaN constant would not supply.
double missing_cell() {
  uint64_t bits = 0xFFFFD10000000000ull;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// 0 stands for a letter that names no placement, so callers can test it before setting an
// attribute.
int32_t placement_of(char letter) {
  switch (letter) {
    case 'A':
      return 11;
    case 'I':
      return 9;
    case 'N':
      return 12;
    case 'O':
      return 10;
    default:
      return 0;
  }
}

// Counts the characters a link takes once escaped, without writing it. A character with no escape
// counts 1; in "a&b" with a five-character escape for the ampersand the result is 7. Null text or
// a negative length gives 0.
int64_t escaped_length(const CharValueDescriptor& l) {
  const int64_t n = l.text != nullptr ? std::max<int64_t>(l.length, 0) : 0;
  int64_t out = 0;
  for (int64_t i = 0; i < n; ++i) {
    const char* e = link_escape_of(l.text[i]);
    out += e != nullptr ? static_cast<int64_t>(std::strlen(e)) : 1;
  }
  return out;
}

int32_t clamp_length(int64_t n, int32_t limit) {
  return n < 0 ? 0 : n > limit ? limit : static_cast<int32_t>(n);
}

// Returns a view into the variable's own storage, so the variable must outlive it. A label is cut
// at 256 characters and the name that stands in for it at 32.
std::string_view label_of(const ChartVariable& v) {
  if (v.label_length > 0 && v.label != nullptr)
    return {v.label, static_cast<size_t>(clamp_length(v.label_length, 256))};
  if (v.name != nullptr) return {v.name, static_cast<size_t>(clamp_length(v.name_length, 32))};
  return {};
}

HostString* text(const char* t) {
  return host_string_new(nullptr, t, static_cast<uint32_t>(std::strlen(t)));
}

// A data column bound to `cell`; character columns carry the 56-byte cell
// size and their display width.
void data_column(void* data, int32_t type, std::string_view label, HostString* name, void* cell,
                 int32_t values, int32_t run, int32_t width) {
  // The argument list is built step by step because some arguments are left out altogether for
  // certain columns.
  std::vector<ArgRecord> r = {
      arg_int(ARG_COLUMN_TYPE, type),
      arg_text(ARG_DESCRIPTION, label.data(), static_cast<uint32_t>(label.size())),
      arg_string(ARG_NAME, name)};
  // A negative `values` or `run` means the argument is not sent at all, which differs from sending
  // 0.
  if (values >= 0) r.push_back(arg_int(ARG_COLUMN_VALUES, values));
  if (run >= 0) r.push_back(arg_int(ARG_COLUMN_RUN, run));
  if (type == kColumnCharacter) {
    r.push_back(arg_int(ARG_CELL_SIZE, 56));
    r.push_back(arg_int(ARG_DISPLAY_WIDTH, width));
  }
  // The column is bound to the address of the cell, not to its present value. The cell must stay
  // where it is until the last row has been sent, because rows changes its content between rows.
  r.push_back(arg_handle(ARG_VALUE_CELL, cell));
  invoke_method(data, nullptr, MID_DATA_COLUMN, static_cast<int32_t>(r.size()), r.data());
}

// A value list made on the template creator, filled with the first
// `count` values (doubles, or character value descriptors).
void* value_list(void* creator, const void* values, int32_t count, bool numeric) {
  // Returns null when there is no creator or the list cannot be made, but an empty list when
  // `values` is null.
  void* list = nullptr;
  ArgRecord r[3] = {arg_text(ARG_FAMILY, "Collection"), arg_text(ARG_CLASS, "List"),
                    arg_empty(ARG_OUT_OBJECT, AT_OBJECT)};
  if (creator == nullptr || invoke_method(creator, nullptr, MID_NEW_OBJECT, 3, r) < 0)
    return nullptr;
  list = r[2].as_ptr();
  for (int32_t i = 0; list != nullptr && values != nullptr && i < count; ++i) {
    ArgRecord v;
    if (numeric) {
      v = arg_double(ARG_ITEM, static_cast<const double*>(values)[i]);
    } else {
      const auto& d = static_cast<const CharValueDescriptor*>(values)[i];
      // Lengths are forced into 0 to 1,048,576 before the narrowing cast, so a negative length
      // gives an empty string.
      v = arg_string(
          ARG_ITEM,
          host_string_new(nullptr, d.text, static_cast<uint32_t>(clamp_length(d.length, 1 << 20))));
    }
    invoke_method(list, nullptr, MID_PUT, 1, &v);
  }
  return list;
}

// One conversion's working state.
struct Tally {
  // Both pointers are borrowed from the caller. Several steps write into what they point at, such
  // as the patterns, legends, counts and label statistic.
  TallyControl* c;
  TallyDescription* d;
  ConvertFrame f;
  void* chart = nullptr;
  void* chart_data = nullptr;
  // 2 covers bar and block charts, 6 covers pie, donut and star. `flat` is 0 for block charts and
  // the 3D statements and stays 1 otherwise.
  int32_t kind = 2;
  int32_t flat = 1;
  bool horizontal = false;
  int32_t letter = 0;
  // 0 means no order was given, 1 or more that the axis supplies one, and -1 that the statement
  // lists its own midpoints. axes sets both orders, and columns depends on them.
  int32_t midpoint_order = 0;
  int32_t group_order = 0;
  ChartVariable* mid = nullptr;
  ChartVariable* group = nullptr;
  ChartVariable* sub = nullptr;  // subgroup or detail variable
  // Counts of midpoints, groups and subgroups. g and m start at 1 so that n * g * m is still the
  // number of cells when a chart has no group or subgroup.
  int32_t n = 0, g = 1, m = 1;
  // value cells
  double group_number = 0, mid_number = 0, sub_number = 0;
  CharValueDescriptor group_text{}, mid_text{}, sub_text{};
  int32_t frequency = 0;
  double response = 0, standard_error = 0;
  CharValueDescriptor link{}, statistic_text{}, pie_text{};
  CharValueDescriptor* statistic_texts = nullptr;
  CharValueDescriptor* pie_texts = nullptr;
  char* link_buffer = nullptr;
  int32_t link_width = 0;
  bool links_as_attributes = false;
  // 1 for statistics 1 to 4, where rows leaves the response cell alone; 3 and 2 for statistics 5
  // and 6.
  int32_t response_mode = 0;
};

// The line and text settings of one axis as read before any change.
struct AxisStyle {
  void* axis = nullptr;
  void* colour = nullptr;  // string values, null when absent
  int32_t style = 1;
  int32_t thickness = 1;
  void* label_colour = nullptr;
  void* value_colour = nullptr;
};

// A null axis yields the defaults: no colours, style 1 and thickness 1. An absent group axis
// therefore looks like one with default settings in the comparisons that follow.
AxisStyle axis_style_read(void* axis, bool texts) {
  AxisStyle a;
  a.axis = axis;
  if (axis == nullptr) return a;
  ArgRecord r[3] = {arg_empty(GA_SYMBOL_COLOUR2, AT_STRING), arg_empty(GA_SYMBOL_LINE_TYPE, AT_INT),
                    arg_empty(GA_SYMBOL_LINE_WIDTH, AT_INT)};
  for (ArgRecord& x : r) object_get_attributes(axis, 1, &x);
  a.colour = r[0].as_ptr();
  a.style = r[1].as_int();
  a.thickness = r[2].as_int();
  if (texts) {
    ArgRecord t[2] = {arg_empty(GA_AXIS_COLOUR_B2, AT_STRING),
                      arg_empty(GA_AXIS_COLOUR_B, AT_STRING)};
    for (ArgRecord& x : t) object_get_attributes(axis, 1, &x);
    a.label_colour = t[0].as_ptr();
    a.value_colour = t[1].as_ptr();
  }
  return a;
}

// This and the setters after it ignore an absent axis, so the alignment code can call them without
// testing for a group.
void set_colour(const AxisStyle& a, void* colour) {
  if (a.axis == nullptr) return;
  ArgRecord r = arg_string(GA_SYMBOL_COLOUR2, colour);
  object_set_attributes(a.axis, 1, &r);
}
void set_style(const AxisStyle& a, int32_t v) {
  if (a.axis != nullptr) set_int(a.axis, GA_SYMBOL_LINE_TYPE, v);
}
void set_thickness(const AxisStyle& a, int32_t v) {
  if (a.axis != nullptr) set_int(a.axis, GA_SYMBOL_LINE_WIDTH, v);
}
// B's label and value colours copied to G.
void copy_texts(const AxisStyle& b, const AxisStyle& g) {
  if (g.axis == nullptr) return;
  ArgRecord r[2] = {arg_string(GA_AXIS_COLOUR_B2, b.label_colour),
                    arg_string(GA_AXIS_COLOUR_B, b.value_colour)};
  object_set_attributes(g.axis, 2, r);
}

// A first axis thicker than 1 imposes its thickness on the others; at exactly 1 all three take the
// larger of the other two. With a 1, b 3 and g 1 all become 3; with a 2 and b 5, b drops to 2. A
// thickness below 1 on the first axis changes nothing.
void thickness_align(const AxisStyle& a, const AxisStyle& b, const AxisStyle& g) {
  if (a.thickness == 1) {
    const int32_t m = std::max(g.thickness, b.thickness);
    set_thickness(a, m);
    set_thickness(b, m);
    set_thickness(g, m);
  } else if (a.thickness > 1) {
    set_thickness(b, a.thickness);
    set_thickness(g, a.thickness);
  }
}

}  // namespace

// Makes the line colour, style and thickness and the text colours of a bar
// chart's axes agree: `first` is the vertical axis, `second` the horizontal.
// Every value is read before any is set.
void tally_axis_style_align(void* first, void* second, void* group, int32_t plain, int32_t flat) {
  const AxisStyle a = axis_style_read(first, false);
  const AxisStyle b = axis_style_read(second, true);
  const AxisStyle g = axis_style_read(group, true);
  const bool has_g = group != nullptr;
  // Style 0 on the first axis cuts the link, and so does style 0 on both of the others. With no
  // group axis g.style is 1, so only the first axis decides.
  const bool linked = a.style != 0 && (g.style != 0 || b.style != 0);
  if (plain != 0 && flat != 0) {
    // A colour on the first axis wins. The group axis takes it only if it had a colour of its own,
    // and it gets the second axis's text colours if it has no label colour.
    if (a.colour != nullptr && linked) {
      if (g.colour != nullptr) set_colour(g, a.colour);
      set_colour(b, a.colour);
      if (has_g && g.label_colour == nullptr) copy_texts(b, g);
    } else if (a.colour == nullptr && linked) {
      if (g.colour != nullptr) {
        set_colour(a, g.colour);
        set_colour(b, g.colour);
      } else if (b.colour != nullptr) {
        set_colour(a, b.colour);
      }
      if (has_g) set_colour(g, b.colour);
      if (has_g && g.label_colour == nullptr) copy_texts(b, g);
    }
    if (linked) {
      // Style 1 is the neutral value. The first axis then adopts the group's style, or failing
      // that the second's: a 1, g 1, b 4 makes all three 4. A first axis above 1 imposes its own
      // style instead, but leaves a second axis of style 0 alone.
      if (a.style == 1) {
        if (g.style > 1) {
          set_style(a, g.style);
          set_style(b, g.style);
        } else if (b.style > 1) {
          set_style(a, b.style);
          set_style(g, b.style);
        }
      } else if (a.style > 1) {
        if (b.style != 0) set_style(b, a.style);
        set_style(g, a.style);
      }
    }
    thickness_align(a, b, g);
  } else if (plain != 0) {
    // On a 3D chart the first axis keeps its colour and style. Only the second and the group axis
    // are made to agree, while thickness is still aligned over all three.
    if (a.colour == nullptr && linked && g.colour != nullptr) set_colour(b, g.colour);
    if (linked) {
      if (g.style > 1) {
        set_style(b, g.style);
      } else if (b.style > 1 && g.style == 1 && has_g) {
        set_style(g, b.style);
      }
    }
    if (has_g && g.label_colour == nullptr) copy_texts(b, g);
    thickness_align(a, b, g);
  } else {
    // Without `plain` the first axis is not touched at all. For style, thickness and colour the
    // group axis has priority, and the second axis supplies the value only where the group still
    // has the default.
    if (g.style != 1) {
      set_style(b, g.style);
    } else if (has_g && b.style != 1) {
      set_style(g, b.style);
    }
    if (g.thickness == 1 && has_g && b.thickness > 1) {
      set_thickness(g, b.thickness);
    } else if (g.thickness > 1) {
      set_thickness(b, g.thickness);
    }
    if (g.colour != nullptr) {
      set_colour(b, g.colour);
    } else if (b.colour != nullptr && has_g) {
      set_colour(g, b.colour);
      if (g.label_colour == nullptr) copy_texts(b, g);
    }
  }
}

namespace {

void label_statistics(Tally* t) {
  TallyDescription& d = *t->d;
  // The first source that is given decides: the outside statistic, then the inside one, then the
  // flag bits. An outside value above 6 sets nothing, yet still keeps the later sources from being
  // tried.
  if (d.outside_label_statistic >= 1) {
    if (d.outside_label_statistic <= 6)
      set_int(t->chart, GA_LABEL_OUTSIDE, kStatisticMap[d.outside_label_statistic]);
  } else if (d.inside_label_statistic >= 1 || d.inside_label_override >= 1) {
    // The override is written back into the description. One of the two is at least 1 here, so
    // together with the limit of 7 the index stays inside kStatisticMap.
    if (d.inside_label_override >= 1) d.inside_label_statistic = d.inside_label_override;
    if (d.inside_label_statistic <= 7)
      set_int(t->chart, GA_LABEL_INSIDE, kStatisticMap[d.inside_label_statistic]);
  } else if (!bit(d, 4, 1) && d.default_label_switch == 1) {
    // The bits are tried in order and the first one set wins, so several requests at once still
    // give a single label.
    int32_t code = bit(d, 4, 4)   ? 7
                   : bit(d, 4, 0) ? 10
                   : bit(d, 5, 7) ? 11
                   : bit(d, 5, 6) ? 12
                   : bit(d, 5, 5) ? 2
                   : bit(d, 5, 4) ? 5
                                  : 0;
    const bool analysis = d.chart_statistic == 5 || d.chart_statistic == 6;
    // Codes 2 and 5 are what kStatisticMap gives for statistics 5 and 6, so they are dropped for
    // charts of any other statistic.
    if ((code == 2 || code == 5) && !analysis) code = 0;
    if (code != 0) set_int(t->chart, GA_LABEL_OUTSIDE, code);
  }
}

// Turns the three label letters into placement codes. It reads legend_count, so it must run before
// `legend`, which resets that count to 0; otherwise a chart with a legend would be treated as one
// without.
void pie_placements(Tally* t) {
  const TallyDescription& d = *t->d;
  const int32_t p = placement_of(d.percent_label_letter);
  if (p != 0) set_int(t->chart, GA_PIE_PERCENT_AT, p);
  const int32_t s = placement_of(d.slice_label_letter);
  if (s != 0) set_int(t->chart, GA_PIE_SLICE_AT, s);
  int32_t v = 0;
  const char vl = d.value_label_letter;
  if (vl == 'A' || vl == 'I' || vl == 'O') {
    v = placement_of(vl);
    set_int(t->chart, GA_PIE_VALUE_AT, v);
    set_int(t->chart, GA_STAT_LABELS, 1);
  } else if (vl == 'N') {
    v = 12;
    set_int(t->chart, GA_PIE_VALUE_AT, 12);
    set_int(t->chart, GA_STAT_LABELS, 0);
  } else if (s == 12 || t->c->legend_count != 0) {
    set_int(t->chart, GA_STAT_LABELS, 0);
  } else {
    // Reached when no value letter was recognised, slices are not switched off and there is no
    // legend. Values go to 10, or to the slice placement when one was given.
    set_int(t->chart, GA_PIE_VALUE_AT, 10);
    set_int(t->chart, GA_STAT_LABELS, 1);
    v = 10;
    if (s != 0) set_int(t->chart, GA_PIE_VALUE_AT, s);
  }
  // v is still 0 only where the value labels were switched off by the slice letter or the legend.
  if (v == 0) return;
  // The slice labels follow the value labels when no slice letter was given and each group has a
  // single pie. Value letter 'I' then puts both at 9.
  if (s == 0 && t->c->legend_count == 0 && (d.subgroup_index < 0 || d.detail_switch > 0))
    set_int(t->chart, GA_PIE_SLICE_AT, v);
}

// The explode or invisible values as a list with their kind and count,
// set as the integers the pie class reads.
void pie_list(Tally* t, int16_t kind, int16_t count, const void* values, int16_t list_id,
              int16_t count_id, int16_t kind_id) {
  // Kind 1 means an array of doubles and higher kinds an array of character descriptors. Below 1
  // there is no list, and none of the three attributes is set.
  if (kind < 1) return;
  void* list = value_list(t->c->creator, values, count, kind == 1);
  set_int(t->chart, kind_id, kind);
  set_int(t->chart, count_id, count);
  if (list != nullptr) set_object(t->chart, list_id, list);
}

void label_text(Tally* t) {
  TallyDescription& d = *t->d;
  const int32_t fl = static_cast<int32_t>(strnlen(d.label_font, 8));
  if (fl > 0 && trimmed_length(d.label_font, fl) > 0) {
    // A font name with SYS from its third character is not used directly but looked up in the
    // session's alias list. When no alias matches, the font attribute stays unset.
    if (std::memcmp(d.label_font + 2, "SYS", 3) != 0) {
      set_text(t->chart, GA_LABEL_FONT, d.label_font, 8);
    } else if (t->f.entry != nullptr && t->f.entry->graph_record != nullptr) {
      FontAliasNode* node = nullptr;
      // The head of the list is a pointer stored inside a byte record, so it is copied out rather
      // than read through a cast.
      std::memcpy(&node, t->f.entry->graph_record + kSessionFontAliases, sizeof node);
      char key[8];
      // The key is filled with blanks because aliases are compared over all eight bytes; a shorter
      // name padded with NULs would not match a blank-padded alias.
      std::memset(key, ' ', sizeof key);
      std::memcpy(key, d.label_font, static_cast<size_t>(fl));
      for (; node != nullptr; node = node->next) {
        if (std::memcmp(node->alias, key, 8) == 0) {
          set_text(t->chart, GA_LABEL_FONT, node->replacement, clamp_length(node->length, 258));
          break;
        }
      }
    }
  }
  const int32_t cl = trimmed_length(
      d.label_colour, static_cast<int32_t>(strnlen(d.label_colour, sizeof d.label_colour)));
  if (cl > 0) set_text(t->chart, GA_LABEL_COLOUR, d.label_colour, cl);
  // A height of 0 means none was given, and the unit is then left alone as well. A NaN counts as
  // given and is passed on.
  if (d.label_height != 0 || std::isnan(d.label_height)) {
    set_double(t->chart, GA_LABEL_HEIGHT, d.label_height);
    const GraphOptionsBlock* o = t->f.options;
    char unit = d.label_height_unit;
    // A missing unit letter is taken from the graph options. With no options block it becomes a
    // blank, which ends in the default case below.
    if (unit == '\0') unit = o != nullptr ? static_cast<char>(o->unit_letter_614 & 0xFF) : ' ';
    const double base = o != nullptr ? o->text_height : 0;
    switch (unit) {
      case 'I':
        set_int(t->chart, GA_OPT_TEXT_HEIGHT_UNIT, 2);
        break;
      case 'C':
        set_int(t->chart, GA_OPT_TEXT_HEIGHT_UNIT, 3);
        break;
      case 'D':
      case 'P':
        set_int(t->chart, GA_OPT_TEXT_HEIGHT_UNIT, 4);
        break;
      case 'T':
        set_int(t->chart, GA_OPT_TEXT_HEIGHT_UNIT, 6);
        break;
      case 'A':
        // The product uses the option's text height and not the label height: an option height of
        // 1.5 gives 18.
        set_double(t->chart, GA_OPT_TEXT_HEIGHT, 12 * base);
        set_int(t->chart, GA_OPT_TEXT_HEIGHT_UNIT, 6);
        break;
      default:
        set_double(t->chart, GA_OPT_TEXT_HEIGHT, host_unit_convert(t->f.entry, 0, 2, base));
        set_int(t->chart, GA_OPT_TEXT_HEIGHT_UNIT, 4);
        break;
    }
  }
  // Rotations of 0 or less are treated as not given, and they go on the root rather than on the
  // chart.
  if (t->f.root != nullptr) {
    if (d.rotation_x >= 1) set_int(t->f.root, GA_ROTATE_X, d.rotation_x);
    if (d.rotation_y >= 1) set_int(t->f.root, GA_ROTATE_Y, d.rotation_y);
  }
  if (d.error_bar_shape != 0) {
    set_int(t->chart, GA_ERROR_SHAPE, d.error_bar_shape);
    if (d.error_bar_limit > 0) set_double(t->chart, GA_ERROR_LIMIT, d.error_bar_limit);
    if (d.error_bar_colour[0] != ' ') set_text(t->chart, GA_ERROR_COLOUR, d.error_bar_colour, 16);
  }
  // Each of these is written only when it is not zero, so a zero field leaves the template's own
  // setting in force.
  if (d.detail_switch > 0) {
    if (d.detail_threshold != 0 || std::isnan(d.detail_threshold))
      set_double(t->chart, 3000, d.detail_threshold);
    if (d.detail_radius != 0) set_int(t->chart, 2998, d.detail_radius);
    if (d.detail_slice_labels != 0) set_int(t->chart, 2999, d.detail_slice_labels);
    if (d.detail_value_labels != 0) set_int(t->chart, 3001, d.detail_value_labels);
    if (d.detail_percent_labels != 0) set_int(t->chart, 2997, d.detail_percent_labels);
  }
}

void axes(Tally* t) {
  TallyControl& c = *t->c;
  const TallyDescription& d = *t->d;
  const bool block = t->letter == 0;
  // The flag works in opposite directions: on a flat chart its bit selects 1 and the default is 2,
  // on a 3D chart its bit selects 2 and the default is 1.
  const int32_t scale = t->flat == 1 ? (bit(d, 5, 3) ? 1 : 2) : (bit(d, 7, 5) ? 2 : 1);
  // Without a root the axes still receive their settings but are attached to nothing.
  auto attach = [&](const char* name, void* axis) {
    if (t->f.root == nullptr) return;
    ArgRecord r[2] = {arg_text(ARG_NAME, name), arg_object(GA_AXIS_ARG, axis)};
    invoke_method(t->f.root, nullptr, MID_ATTACH_AXIS, 2, r);
  };
  // Reads back GA_AXIS_1686, which the axis converter sets to 1 when the statement gave usable
  // bounds, values or ticks.
  auto order_of = [](void* axis) {
    ArgRecord r = arg_empty(GA_AXIS_1686, AT_INT);
    object_get_attributes(axis, 1, &r);
    return r.as_int();
  };
  if (void* a = c.midpoint_axis) {
    t->midpoint_order = order_of(a);
    // Overwrites whatever direction the axis carried: horizontal charts get a reversed midpoint
    // axis and the others do not.
    set_int(a, GA_AXIS_REVERSED, t->horizontal ? 1 : 0);
    ArgRecord r[5] = {arg_text(ARG_NAME, "Maxis"), arg_int(GA_CHART_KIND, 1),
                      arg_double(GA_AXIS_LOWER, 0.0), arg_double(GA_AXIS_UPPER, 0.0),
                      arg_int(GA_AXIS_SCALE, scale)};
    object_set_attributes(a, 5, r);
    if (block) set_int(a, GA_AXIS_WALLED, 1);
    attach("Maxis", a);
  }
  // Explicit midpoints with no axis order become -1. That is not 0, so columns adds no default
  // sort, and not 1 or more, so it does not fetch values from the axis. Kind 99 is left at 0.
  if (t->midpoint_order == 0 && d.midpoint_kind != 0 && d.midpoint_kind != 99)
    t->midpoint_order = -1;
  if (void* a = c.response_axis) {
    ArgRecord r[3] = {arg_text(ARG_NAME, "R1axis"), arg_int(GA_CHART_KIND, 9),
                      arg_int(GA_AXIS_SCALE, scale)};
    object_set_attributes(a, 3, r);
    if (block) set_int(a, GA_AXIS_WALLED, 1);
    attach("R1axis", a);
  }
  if (void* a = c.group_axis) {
    t->group_order = order_of(a);
    if (block) {
      ArgRecord r[5] = {arg_text(ARG_NAME, "Gaxis"), arg_int(GA_CHART_KIND, 2),
                        arg_double(GA_AXIS_LOWER, 0.0), arg_double(GA_AXIS_UPPER, 0.0),
                        arg_int(GA_AXIS_WALLED, 1)};
      object_set_attributes(a, 5, r);
    } else {
      ArgRecord r[4] = {arg_text(ARG_NAME, "Gaxis"), arg_int(GA_CHART_KIND, 3),
                        arg_double(GA_AXIS_LOWER, 0.0), arg_double(GA_AXIS_UPPER, 0.0)};
      object_set_attributes(a, 4, r);
      // A negative space is passed on unconverted as a special value. Otherwise the conversion
      // depends on the direction in which the bars are laid out.
      const double space =
          d.group_space < 0 ? d.group_space
                            : host_unit_convert(nullptr, 4, t->horizontal ? 2 : 1, d.group_space);
      set_double(a, GA_GROUP_SPACE, space);
    }
    attach("Gaxis", a);
  }
}

// Attaches the first legend to the root and empties the control block's list. A null first entry
// is tolerated, since the legend converter may leave one there.
void legend(Tally* t) {
  TallyControl& c = *t->c;
  if (c.legend_count < 1 || c.legends == nullptr) return;
  void* first = c.legends[0];
  if (first != nullptr) {
    set_text(first, ARG_NAME, "Legend", 6);
    set_int(first, GA_LEGEND_CHARTS, 0);
    if (t->chart != nullptr) set_int(t->chart, GA_STAT_CHART_NUMBER, 0);
    if (t->f.root != nullptr) {
      ArgRecord r[2] = {arg_text(ARG_NAME, "Legend"), arg_object(GA_LEGEND_ARG, first)};
      invoke_method(t->f.root, nullptr, MID_ATTACH_LEGEND, 2, r);
    }
  }
  // Legends after the first are not used: destroyed rather than leaked.
  for (int32_t i = 1; i < c.legend_count; ++i) {
    if (c.legends[i] != nullptr) destroy_object(c.legends[i]);
  }
  // The list held pointers to legends that are now attached or destroyed, so it must not be walked
  // again.
  c.legends = nullptr;
  c.legend_count = 0;
}

// The class value column of a variable: numeric or character.
void class_column(Tally* t, ChartVariable* v, void* number_cell, CharValueDescriptor* text_cell,
                  int32_t values, int32_t run, int32_t width, HostString** out_name) {
  // The column name is made unique within the conversion and handed back, because the role that
  // refers to the column needs exactly this name.
  HostString* name = frame_unique(&t->f, v->name, clamp_length(v->name_length, 32));
  *out_name = name;
  if (v->type == 2) {
    // The width is kept in the bound cell as well, where class_value uses it as a lower limit when
    // it loads each value.
    text_cell->width = width;
    data_column(t->f.data, kColumnCharacter, label_of(*v), name, text_cell, values, run, width);
  } else {
    data_column(t->f.data, kColumnNumeric, label_of(*v), name, number_cell, values, run, 0);
    if (v->has_format != 0)
      column_format(t->f.data, name, static_cast<int32_t>(v->format_id), v->format_width,
                    v->format_decimals);
  }
}

void* class_role(Tally* t, ChartVariable* v, HostString* column, int32_t role) {
  // The variable's name made unique a second time: its column took the first.
  HostString* name = frame_unique(&t->f, v->name, clamp_length(v->name_length, 32));
  return add_role(t->chart_data, name, role, column);
}

// The cell values of a statistic text column (statistic 3, 4 or 6).
void statistic_values(Tally* t, double* out) {
  // Cells are laid out with the subgroup running fastest, then the midpoint, then the group: cell
  // (j, i, k) is at (j * n + i) * m + k. `out` must have room for n * g * m doubles.
  const TallyDescription& d = *t->d;
  const ChartVariable& v = *t->mid;
  const int32_t cells = t->n * t->g * t->m;
  const bool within = bit(d, 1, 3) && d.group_index >= 0;
  for (int32_t j = 0; j < t->g; ++j) {
    // The base of a percent is this group's total when `within` holds and the variable's overall
    // count otherwise. Counts 3 and 1 in a group give 75 and 25; against an overall count of 8
    // they give 37.5 and 12.5.
    double total = 0;
    const int32_t per_group = t->n * t->m;
    if (within) {
      for (int32_t q = j * per_group; q < (j + 1) * per_group; ++q)
        if (v.counts[q] > 0) total += v.counts[q];
    }
    for (int32_t q = j * per_group; q < (j + 1) * per_group && q < cells; ++q) {
      const int32_t count = v.counts[q];
      // An empty cell is written as missing and not as 0, and this test also keeps the division by
      // `count` below from meeting a zero.
      if (count < 1) {
        out[q] = missing_cell();
      } else if (within) {
        out[q] = total > 0 ? count / total * 100 : missing_cell();
      } else if (d.chart_statistic == 6) {
        out[q] = v.sums != nullptr ? v.sums[q] / count : missing_cell();
      } else {
        out[q] =
            v.total_count > 0 ? count / static_cast<double>(v.total_count) * 100 : missing_cell();
      }
    }
  }
}

// The percent of each cell within its pie.
void pie_values(Tally* t, double* out) {
  const TallyDescription& d = *t->d;
  const ChartVariable& v = *t->mid;
  // With no subgroup, or in detail mode, a pie takes in all cells of its group. Otherwise each
  // pair of group and subgroup is a pie of its own.
  const bool whole_group = d.subgroup_index < 0 || d.detail_switch > 0;
  const int32_t pies = whole_group ? t->g : t->g * t->m;
  // Measures a slice by its sum, mean or count. It is called only for cells with a count of at
  // least 1, so the mean never divides by zero.
  auto amount = [&](int32_t q) {
    const int32_t count = v.counts[q];
    if (d.chart_statistic == 5) return v.sums != nullptr ? v.sums[q] : 0.0;
    if (d.chart_statistic == 6) return v.sums != nullptr ? v.sums[q] / count : 0.0;
    return static_cast<double>(count);
  };
  std::vector<int32_t> members;
  for (int32_t p = 0; p < pies; ++p) {
    members.clear();
    if (whole_group) {
      for (int32_t q = p * t->n * t->m; q < (p + 1) * t->n * t->m; ++q) members.push_back(q);
    } else {
      const int32_t j = p / t->m, k = p % t->m;
      // Members of one subgroup lie m cells apart. With n = 3 and m = 2, pie 1 has j = 0 and k = 1
      // and takes cells 1, 3 and 5.
      for (int32_t i = 0; i < t->n; ++i) members.push_back((j * t->n + i) * t->m + k);
    }
    double total = 0;
    for (int32_t q : members)
      if (v.counts[q] >= 1) total += amount(q);
    for (int32_t q : members) {
      // A total of zero or one that is not finite makes the whole pie missing instead of yielding
      // meaningless percents.
      out[q] = v.counts[q] >= 1 && total != 0 && std::isfinite(total) ? amount(q) / total * 100
                                                                      : missing_cell();
    }
  }
}

// The columns and roles of the data; false when the conversion is abandoned.
bool columns(Tally* t) {
  // Declares the columns first and leaves their cells to be filled by `rows`. It expects n, g, m,
  // the class variables and the two axis orders to be settled. The one way to get false is a
  // failed allocation of the link buffer.
  TallyDescription& d = *t->d;
  ChartVariable& v = *t->mid;
  const bool numeric = v.type != 2;
  HostString* column = nullptr;
  // Midpoint column and Category role.
  class_column(t, &v, &t->mid_number, &t->mid_text, t->n, 1, v.character_width, &column);
  void* category = class_role(t, &v, column, 1);
  if (category != nullptr) {
    set_int(category, GA_ROLE_REPEATED, 0);
    // An explicit sort request cancels the order from the axis or the midpoint list by resetting
    // midpoint_order to 0, so the later tests on that value no longer apply.
    if (bit(d, 1, 2)) {
      set_int(category, GA_ROLE_SORT, 5);
      t->midpoint_order = 0;
    } else if (bit(d, 1, 1)) {
      set_int(category, GA_ROLE_SORT, 6);
      t->midpoint_order = 0;
    } else if (t->midpoint_order == 0) {
      set_int(category, GA_ROLE_SORT, 2);
    }
    // Attaches the counted midpoints to the role, with kind code 2 for numbers and 1 for text. The
    // count is written even when the list could not be made.
    auto list_of = [&](int32_t kind_code, bool as_numbers) {
      set_int(category, GA_ROLE_MIDPOINT_KIND, kind_code);
      void* list = value_list(t->c->creator, v.values, t->n, as_numbers);
      if (list != nullptr) set_object(category, GA_ROLE_MIDPOINTS, list);
      set_int(category, GA_ROLE_MIDPOINT_COUNT, t->n);
    };
    // The description and the role number these kinds the other way round: midpoint_kind 1 is
    // numeric and becomes 2, midpoint_kind 2 is character and becomes 1.
    const bool explicit_list = d.midpoint_kind == 1 || d.midpoint_kind == 2;
    if (explicit_list) {
      list_of(d.midpoint_kind == 1 ? 2 : 1, d.midpoint_kind == 1);
    } else if (bit(d, 1, 5) && t->midpoint_order == 0) {
      set_int(category, GA_ROLE_CATEGORIZATION, 1);
    } else if (d.value_list_switch > 0 && t->midpoint_order == 0 && numeric) {
      list_of(2, true);
    } else if (!frame_inline_data(&t->f)) {
      // When the data is not inline, both types get a list. With inline data only numeric
      // midpoints do, and character ones are left to the data itself.
      list_of(numeric ? 2 : 1, numeric);
    } else if (numeric) {
      list_of(2, true);
    }
    // Missing midpoints are shown when the flag asks for them or when an explicit list contains
    // one: a NaN or infinity among numbers, a null or blank text among strings. The search stops
    // at the first hit.
    bool missing = bit(d, 1, 6);
    for (int32_t i = 0; explicit_list && !missing && v.values != nullptr && i < t->n; ++i) {
      if (d.midpoint_kind == 1) {
        missing = is_nan_or_inf(static_cast<const double*>(v.values)[i]) != 0;
      } else {
        const auto& c = static_cast<const CharValueDescriptor*>(v.values)[i];
        missing = c.text == nullptr || trimmed_length(c.text, clamp_length(c.length, 1 << 20)) == 0;
      }
    }
    if (missing) set_int(category, GA_ROLE_MISSING, 1);
    // Runs after the list above so that the values from the axis replace it. It is skipped when a
    // sort request has reset the order.
    if (t->midpoint_order >= 1 && t->c->midpoint_axis != nullptr) {
      ArgRecord r[3] = {arg_empty(GA_AXIS_VALUE_LIST, AT_OBJECT),
                        arg_empty(GA_AXIS_VALUE_COUNT, AT_INT),
                        arg_empty(GA_AXIS_VALUE_TYPE, AT_FLAG)};
      for (ArgRecord& a : r) object_get_attributes(t->c->midpoint_axis, 1, &a);
      ArgRecord s[3] = {arg_object(GA_ROLE_MIDPOINTS, r[0].as_ptr()),
                        arg_int(GA_ROLE_MIDPOINT_COUNT, r[1].as_int()),
                        arg_int(GA_ROLE_MIDPOINT_KIND, r[2].as_int() == 'F' ? 2 : 1)};
      object_set_attributes(category, 3, s);
    }
  }
  // Pie layout.
  if (d.group_index >= 0 && t->chart != nullptr) {
    // Both counts are used only for grouped charts, where several pies share the page, and only
    // from 1 upwards.
    if (d.pies_across >= 1) set_int(t->chart, GA_LEGEND_1620, d.pies_across);
    if (d.pies_down >= 1) set_int(t->chart, GA_LEGEND_1621, d.pies_down);
  }
  // Group.
  if (t->group != nullptr) {
    const bool block = t->letter == 0;
    HostString* gc = nullptr;
    class_column(t, t->group, &t->group_number, &t->group_text, t->g, t->n, 32, &gc);
    // On a block chart the group is a second category with role 2; on the other charts it is role
    // 3.
    void* role = class_role(t, t->group, gc, block ? 2 : 3);
    if (role != nullptr) {
      set_int(role, GA_ROLE_REPEATED, 0);
      set_int(role, GA_ROLE_MISSING, 1);
      if (block) set_int(role, GA_ROLE_CATEGORIZATION, 1);
      // An ordered group axis supplies the value list, and the kind comes from the group
      // variable's type. Without one the groups are sorted by code 2.
      if (t->group_order != 0 && t->c->group_axis != nullptr) {
        ArgRecord r[2] = {arg_empty(GA_AXIS_VALUE_LIST, AT_OBJECT),
                          arg_empty(GA_AXIS_VALUE_COUNT, AT_INT)};
        for (ArgRecord& a : r) object_get_attributes(t->c->group_axis, 1, &a);
        set_int(role, GA_ROLE_MIDPOINT_KIND, t->group->type != 2 ? 2 : 1);
        ArgRecord s[2] = {arg_object(GA_ROLE_MIDPOINTS, r[0].as_ptr()),
                          arg_int(GA_ROLE_MIDPOINT_COUNT, r[1].as_int())};
        object_set_attributes(role, 2, s);
      } else {
        set_int(role, GA_ROLE_SORT, 2);
      }
    }
  }
  // Subgroup or detail.
  if (t->sub != nullptr) {
    HostString* sc = nullptr;
    // The same variable plays one of two parts: role 23 with sort 6 for detail slices, or role 4
    // for an ordinary subgroup. No run length is passed for it.
    const bool detail = d.detail_switch > 0;
    class_column(t, t->sub, &t->sub_number, &t->sub_text, t->m, -1,
                 detail ? 32 : t->sub->character_width, &sc);
    void* role = class_role(t, t->sub, sc, detail ? 23 : 4);
    if (role != nullptr) {
      if (detail) {
        set_int(role, GA_ROLE_SORT, 6);
      } else {
        ArgRecord r[3] = {arg_int(GA_ROLE_REPEATED, 0), arg_int(GA_ROLE_SORT, 2),
                          arg_int(GA_ROLE_MISSING, 1)};
        object_set_attributes(role, 3, r);
      }
    }
  }
  // Chart statistic.
  const int32_t statistic = d.chart_statistic;
  AnalysisVariable* a = nullptr;
  // Statistics 1 to 4 rest on counts alone, so the code goes on the category role. 5 and 6 need an
  // analysis variable and put their code on a separate response role.
  if (statistic >= 1 && statistic <= 4) {
    if (category != nullptr) set_int(category, GA_ROLE_STATISTIC, kStatisticMap[statistic]);
  } else if ((statistic == 5 || statistic == 6) && t->c->analysis != nullptr &&
             v.analysis_index >= 0) {
    a = &t->c->analysis[v.analysis_index];
    const int32_t nl = clamp_length(a->name_length, 32);
    std::string_view label = a->label_length > 0 && a->label != nullptr
                                 ? std::string_view(a->label, clamp_length(a->label_length, 256))
                                 : std::string_view(a->name, static_cast<size_t>(nl));
    HostString* rc = frame_unique(&t->f, a->name, nl);
    data_column(t->f.data, kColumnNumeric, label, rc, &t->response, -1, -1, 0);
    if (a->has_format != 0)
      column_format(t->f.data, rc, static_cast<int32_t>(a->format_id), a->format_width,
                    a->format_decimals);
    // Column and role each ask for a unique name from the same source name, and the role is then
    // linked to the column by the column's name.
    HostString* rn = frame_unique(&t->f, a->name, nl);
    void* role = add_role(t->chart_data, rn, 9, rc);
    if (role != nullptr) {
      set_int(role, GA_ROLE_REPEATED, 0);
      set_int(role, GA_ROLE_STATISTIC, statistic == 6 ? 5 : 2);
    }
  } else if (category != nullptr) {
    // Covers the remaining cases, including statistic 5 or 6 without an analysis variable. No
    // response column is declared then.
    set_int(category, GA_ROLE_STATISTIC, 2);
  }
  // Frequency.
  HostString* frequency_label = host_message_text_value(580, 770, 0, nullptr);
  {
    // The frequency column is declared for each chart kind, since rows are sent per cell and not
    // per observation.
    ArgRecord r[4] = {arg_int(ARG_COLUMN_TYPE, kColumnCount),
                      arg_string(ARG_DESCRIPTION, frequency_label), arg_text(ARG_NAME, "__FREQ__"),
                      arg_handle(ARG_VALUE_CELL, &t->frequency)};
    invoke_method(t->f.data, nullptr, MID_DATA_COLUMN, 4, r);
    add_role(t->chart_data, text("Frequency"), 14, text("__FREQ__"));
  }
  // Links.
  const int32_t cells = t->n * t->g * t->m;
  if (d.url_index >= 0 && v.links != nullptr && cells > 0) {
    HostString* lc = frame_unique(&t->f, "HTML_URL", 8);
    add_role(t->chart_data, text("HTML_URL"), 13, lc);
    // The column needs one width for all rows, so it takes the longest link. Cells with no count
    // are included in the search.
    int64_t w = v.links[0].length;
    for (int32_t q = 1; q < cells; ++q) w = std::max(w, v.links[q].length);
    if (w < 0) w = 0;
    if (bit(d, 8, 3)) {
      // href="..." with the link's quotes, ampersands and angle brackets
      // escaped: the buffer holds the longest escaped link and 8 more.
      int64_t escaped = 0;
      for (int32_t q = 0; q < cells; ++q) escaped = std::max(escaped, escaped_length(v.links[q]));
      // The text around the link, href="", takes 7 of the 8 extra bytes. A longest escaped link of
      // 20 characters gives a buffer of 28, and the same size serves as column width.
      const int64_t size = escaped + 8;
      // A block of the data object: it lives as long as the rows that use it.
      t->link_buffer =
          t->f.data != nullptr
              ? static_cast<char*>(host_object_block_alloc(t->f.data, static_cast<uint64_t>(size)))
              : nullptr;
      if (t->link_buffer == nullptr) return false;
      // From here on `rows` rebuilds the text in this one buffer for each row; without the flag it
      // copies the link's descriptor into the bound cell.
      t->links_as_attributes = true;
      t->link.text = t->link_buffer;
      t->link.width = size;
      w = size;
    }
    t->link_width = static_cast<int32_t>(w);
    data_column(t->f.data, kColumnCharacter, "HTML_URL", lc, &t->link, t->n, -1, t->link_width);
    if (t->f.root != nullptr) set_int(t->f.root, GA_LINKS, 1);
  }
  // Statistic and pie percent texts.
  const bool pie = t->kind == 6;
  const GraphOptionsBlock* o = t->f.options;
  if (o != nullptr && o->statistic_columns != 0 && cells > 0 &&
      (pie || statistic == 3 || statistic == 4 || statistic == 6)) {
    std::vector<double> values(static_cast<size_t>(cells));
    // -1 stands for no particular format; only a mean takes over the format of its analysis
    // variable.
    int32_t format_id = -1, format_width = -1;
    const char* name = nullptr;
    int32_t role = 0;
    if (statistic == 6) {
      name = "_MEAN_";
      role = 26;
      if (a != nullptr && a->has_format != 0) {
        format_id = static_cast<int32_t>(a->format_id);
        format_width = a->format_width;
      }
    } else if (statistic == 3 || statistic == 4) {
      name = "_PERCENT_";
      role = 27;
    }
    const bool within = bit(d, 1, 3) && d.group_index >= 0;
    // A pie normally has its percents in the pie column below. It gets this extra column only for
    // a mean, or for percents computed within groups.
    const bool text_column = name != nullptr && (!pie || statistic == 6 || within);
    if (text_column) {
      statistic_values(t, values.data());
      // Formats the numbers into one text descriptor per cell and stores the array's address in
      // the Tally, where `rows` picks entry q. The numbers themselves are not needed after this
      // call.
      host_graph_output_write(values.data(), cells, t->chart_data, &t->statistic_texts, 256,
                              format_id, format_width, 1);
      // Registered with the conversion's names, so that a pie percent
      // column beside it gets a name of its own.
      HostString* sn = text(name);
      host_unique_name_make(nullptr, g_host->allocator, t->f.names, &sn, 32, -1, 1);
      add_role(t->chart_data, text(name), role, text(name));
      data_column(t->f.data, kColumnCharacter, name, text(name), &t->statistic_text, cells, -1, 32);
    }
    if (pie) {
      pie_values(t, values.data());
      host_graph_output_write(values.data(), cells, t->chart_data, &t->pie_texts, 256, -1, -1, 1);
      // Beside a "_PERCENT_" statistic column the pie column needs its own name.
      HostString* pc = text("_PERCENT_");
      // Only a percent column clashes by name; beside a "_MEAN_" column the plain name can be
      // used.
      if (text_column && role == 27) pc = frame_unique(&t->f, "_PERCENT_", 9);
      add_role(t->chart_data, pc, 27, pc);
      data_column(t->f.data, kColumnCharacter, "_PERCENT_", pc, &t->pie_text, cells, -1, 32);
    }
  }
  // Standard errors.
  if (d.error_bar_shape != 0) {
    add_role(t->chart_data, text("_STDERR_"), 15, text("_STDERR_"));
    data_column(t->f.data, kColumnNumeric, "_STDERR_", text("_STDERR_"), &t->standard_error, -1, -1,
                0);
  }
  return true;
}

// Loads class value `i` into the bound cell. A number goes to one cell and a text descriptor to
// the other, chosen by the same type test as in class_column, so the two must agree.
void class_value(const ChartVariable* v, int32_t i, double* number, CharValueDescriptor* cell) {
  if (v->values == nullptr) return;
  if (v->type == 2) {
    const auto& src = static_cast<const CharValueDescriptor*>(v->values)[i];
    const int64_t width = cell->width;
    std::memcpy(cell, &src, sizeof *cell);
    // The copy has just overwritten the width set for the column. Taking the larger value restores
    // it: a column width of 32 and a value width of 8 give 32.
    if (width > 0) cell->width = std::max(width, src.width);
  } else {
    *number = static_cast<const double*>(v->values)[i];
  }
}

// Sends one data row for each cell that has a count. It loads the cells bound by columns and then
// calls the row method, so columns must have run first on the same Tally.
void rows(Tally* t) {
  const TallyDescription& d = *t->d;
  ChartVariable& v = *t->mid;
  // q runs through all cells in storage order and is never reset. It advances in the innermost
  // loop header, so a skipped cell still moves it on.
  int32_t q = 0;
  for (int32_t j = 0; j < t->g; ++j) {
    if (t->group != nullptr) class_value(t->group, j, &t->group_number, &t->group_text);
    for (int32_t i = 0; i < t->n; ++i) {
      class_value(&v, i, &t->mid_number, &t->mid_text);
      if (d.detail_switch > 0 && v.counts != nullptr) {
        // Detail slices are added up for each midpoint. The sum is held in a double because it may
        // exceed an int32; above 2147483647 the counts of that midpoint are set to 0 in the
        // control block, and the loop below sends no rows for it.
        double sum = 0;
        for (int32_t k = 0; k < t->m; ++k) sum += v.counts[q + k];
        if (sum > 2147483647.0) {
          for (int32_t k = 0; k < t->m; ++k) v.counts[q + k] = 0;
        }
      }
      for (int32_t k = 0; k < t->m; ++k, ++q) {
        if (t->sub != nullptr) class_value(t->sub, k, &t->sub_number, &t->sub_text);
        if (v.counts == nullptr || v.counts[q] < 1) continue;
        t->frequency = v.counts[q];
        // Mode 1 charts have no response column, so the cell is left alone.
        if (t->response_mode != 1 && v.sums != nullptr) t->response = v.sums[q];
        if (d.url_index >= 0 && v.links != nullptr) {
          if (t->links_as_attributes) {
            const CharValueDescriptor& l = v.links[q];
            // The buffer is reused from row to row, so the length has to be set again for each
            // link while the address stays the same.
            t->link.length =
                link_href_write(t->link_buffer, t->link_width, l.text,
                                l.text != nullptr ? std::max<int64_t>(l.length, 0) : 0);
          } else {
            std::memcpy(&t->link, &v.links[q], sizeof t->link);
          }
        }
        if (v.standard_errors != nullptr) t->standard_error = v.standard_errors[q];
        if (t->statistic_texts != nullptr) t->statistic_text = t->statistic_texts[q];
        if (t->pie_texts != nullptr) t->pie_text = t->pie_texts[q];
        // The call takes no arguments because the object reads the row from the bound cells.
        // Whatever belongs to the row must be stored before this point.
        invoke_method(t->f.data, nullptr, MID_DATA_ROW, 0, nullptr);
      }
    }
  }
  invoke_method(t->f.data, nullptr, MID_PROC_END, 0, nullptr);
}

}  // namespace

// Runs the whole conversion from the control block to a finished template. The order matters: the
// chart settings come before `legend`, `axes` before `columns`, and `columns` before `rows`.
Status tally_to_template(void* control, void*, void*, void*) {
  auto* c = static_cast<TallyControl*>(control);
  if (c == nullptr || c->description == nullptr || c->variables == nullptr) return ST_ARG_REJECTED;
  Tally t;
  t.c = c;
  t.d = c->description;
  TallyDescription& d = *t.d;
  // midpoint_index is used without a range test, so it must be a valid index into the variables.
  t.mid = &c->variables[d.midpoint_index];
  // Only the first letter selects the chart. An unknown one is rejected before frame_begin, when
  // there is nothing to undo.
  const size_t at = kStatements.find(d.statement_name[0]);
  if (at == std::string_view::npos) return ST_ARG_REJECTED;
  t.letter = static_cast<int32_t>(at);
  // The rewrite flag: bit 1 of the session byte.
  graph_options_block_open(0);
  GraphLibraryEntry* entry = graph_library_entry_find(nullptr);
  int32_t rewrite = 0;
  if (entry != nullptr && entry->graph_record != nullptr)
    rewrite = (entry->graph_record[kSessionFlags] & 2) != 0 ? 1 : 0;
  // Data description: "Tally" for a blank one with the switch 1.
  char data_description[256];
  std::memcpy(data_description, d.description, sizeof data_description);
  const bool blank = trimmed_length(d.description, 256) == 0;
  // A blank description with the switch at 1 names the data "Tally", while the graph itself later
  // gets an empty description.
  if (blank && d.description_switch == 1) {
    std::memset(data_description, ' ', sizeof data_description);
    std::memcpy(data_description, "Tally", 5);
  }
  frame_begin(&t.f, c->creator, c->output_object, c->rewrite, rewrite, d.chart_name, d.default_name,
              data_description, "Tally", "Tally", false);
  // Kind, flat flag, orientation and pattern count.
  const char* s = d.statement_name;
  // Bar and block charts use the pattern count of the control block. The pie family replaces it
  // with a count based on the number of midpoints.
  int32_t patterns = c->pattern_count;
  const int32_t n = t.mid->value_count;
  switch (d.statement_name[0]) {
    case 'B':
      t.kind = 2;
      t.flat = 0;
      break;
    case 'H':
      t.kind = 2;
      // The 3D form shares its first letter with the flat one, so the full word is compared.
      t.flat = std::memcmp(s, "HBAR3D", 6) == 0 ? 0 : 1;
      t.horizontal = true;
      break;
    case 'V':
      t.kind = 2;
      t.flat = std::memcmp(s, "VBAR3D", 6) == 0 ? 0 : 1;
      break;
    case 'P':
      t.kind = 6;
      t.flat = std::memcmp(s, "PIE3D", 5) == 0 ? 0 : 1;
      // One pattern more than there are midpoints. The loop and the call below reach entry n, so
      // the array must hold n + 1 definitions.
      patterns = n + 1;
      break;
    case 'D':
      t.kind = 6;
      patterns = n + 1;
      break;
    default:  // S: a star is drawn as a pie
      host_message_issue(209, 135, 0, nullptr);
      t.kind = 6;
      patterns = n;
      break;
  }
  // pie_size and the other pie settings are shared, but the hole is taken only for a donut and is
  // 0 for the others.
  const double hole = d.statement_name[0] == 'D' ? d.hole_size : 0.0;
  // Patterns.
  if (patterns >= 1 && c->patterns != nullptr && t.f.root != nullptr) {
    // A common fill is copied over the patterns in the caller's control block, replacing the value
    // and kind of each one used.
    if (t.kind == 6 && d.pie_fill_name[0] != ' ') {
      for (int32_t i = 0; i < patterns; ++i) {
        std::memcpy(c->patterns[i].value, d.pie_fill_name, 8);
        c->patterns[i].kind = d.pie_fill_mode == ' ' ? 1 : 3;
      }
    }
    const int32_t p = c->pattern_index;
    // pattern_index counts from 1. With letter 'B' and an index in range a single pattern is added
    // instead of the array: index 3 sends patterns[2].
    if (d.pattern_letter == 'B' && p >= 1 && patterns >= p) {
      PatternDefinition* one = &c->patterns[p - 1];
      if (one->kind == 0) one->kind = 3;
      ArgRecord r[2] = {arg_int(GA_PATTERN_COUNT, 1), arg_handle(GA_PATTERN_LIST, one)};
      invoke_method(t.f.root, nullptr, MID_ADD_PATTERN, 2, r);
    } else {
      ArgRecord r[2] = {arg_int(GA_PATTERN_COUNT, patterns),
                        arg_handle(GA_PATTERN_LIST, c->patterns)};
      invoke_method(t.f.root, nullptr, MID_ADD_PATTERN, 2, r);
    }
  }
  if (t.f.root != nullptr) set_int(t.f.root, GA_STAT_DRAW_KIND, t.flat);
  t.chart = frame_chart(&t.f, t.kind, &t.chart_data);
  if (t.chart != nullptr && c->annotate != nullptr) frame_annotate(t.chart, c->annotate);
  if (t.chart != nullptr) {
    const char pl = d.pattern_letter;
    // Letter 'S' means by subgroup and falls back to 1 when there is none. 'G' depends on whether
    // this is a block chart, and an unknown letter is handled like 'M'.
    const int32_t k = pl == 'B'   ? 1
                      : pl == 'G' ? (t.letter == 0 ? 2 : 4)
                      : pl == 'M' ? 3
                      : pl == 'S' ? (d.subgroup_index >= 0 ? 5 : 1)
                                  : 3;
    set_int(t.chart, GA_STAT_CLASS_KIND, k);
    // A dash as first character asks for no outline; a blank field sets nothing.
    if (d.outline_colour[0] == '-') {
      set_int(t.chart, GA_OUTLINE_NONE, 1);
    } else if (d.outline_colour[0] != ' ' && trimmed_length(d.outline_colour, 16) > 0) {
      set_string(t.chart, GA_SYMBOL_COLOUR3, trimmed_string(d.outline_colour, 16));
    }
    if (d.outline_width >= 2) set_int(t.chart, GA_OUTLINE_WIDTH, d.outline_width);
    if (t.kind == 2) {
      // Entry 0 is a filler, since shapes count from 1: bar_shape 2 becomes 4 and 5 becomes 2.
      // Flat charts and shapes out of range use 1.
      static constexpr int32_t kShapes[6] = {1, 1, 4, 3, 5, 2};
      set_int(t.chart, GA_BAR_SHAPE,
              t.flat == 1 ? 1 : (d.bar_shape >= 1 && d.bar_shape <= 5 ? kShapes[d.bar_shape] : 1));
      set_double(t.chart, GA_BAR_SPACE, d.bar_space);
      if (t.horizontal && t.f.root != nullptr) set_int(t.f.root, GA_KPI_1320, 2);
      if (bit(d, 4, 5)) set_int(t.chart, GA_BAR_2274, 1);
      label_statistics(&t);
      const TallyStyle* st = d.style;
      if (st != nullptr && t.f.root != nullptr && st->wall_colour[0] != '\0' &&
          trimmed_length(st->wall_colour, 16) > 0)
        set_string(t.f.root, GA_WALL_COLOUR, trimmed_string(st->wall_colour, 16));
      if (st != nullptr && st->image_length >= 1 && st->image != nullptr && t.f.root != nullptr) {
        // A style that gives the graph background its own image wins.
        int32_t result = 0;
        // The lookup is made only for its result code. The location it returns is not used and is
        // given back to the pool at once.
        if (t.f.options != nullptr && t.f.options->style_context != nullptr &&
            t.f.entry != nullptr) {
          OwnedText location{};
          int32_t mode = 0, position = 0;
          result = texture_location_resolve(t.f.entry, "GraphBackground", 15, &location, &mode,
                                            &position);
          if (location.address != nullptr) pool_free_unsized(host_pool_current(), location.address);
        }
        if (result != 2) {
          set_text(t.f.root, GA_BACKGROUND_IMAGE, st->image,
                   clamp_length(st->image_length, 1 << 20));
          set_int(t.f.root, GA_BACKGROUND_PLACEMENT, st->image_placement);
        }
      }
      if (t.f.root != nullptr) set_int(t.f.root, GA_STAT_DRAW_FLAG, bit(d, 7, 7) ? 0 : 1);
      const int32_t plain = bit(d, 7, 7) ? 0 : 1;
      // The alignment expects the vertical axis first. On horizontal bars that is the midpoint
      // axis, on the others the response axis.
      if (t.horizontal) {
        tally_axis_style_align(c->midpoint_axis, c->response_axis, c->group_axis, plain, t.flat);
      } else {
        tally_axis_style_align(c->response_axis, c->midpoint_axis, c->group_axis, plain, t.flat);
      }
      if (d.bar_width > 0)
        set_double(t.chart, GA_BAR_WIDTH,
                   host_unit_convert(nullptr, 4, t.horizontal ? 2 : 1, d.bar_width));
      if (bit(d, 1, 3) && d.group_index >= 0) set_int(t.chart, GA_BAR_WITHIN_GROUPS, 1);
      if (bit(d, 3, 3) && !bit(d, 5, 1)) set_int(t.chart, GA_BAR_2202, 1);
    }
    if (d.style != nullptr && t.f.root != nullptr && trimmed_length(d.style->style_name, 16) > 0)
      set_string(t.f.root, GA_OPT_1469, trimmed_string(d.style->style_name, 16));
    if (t.kind == 6) {
      set_double(t.chart, GA_PIE_HOLE, hole);
      if (d.pie_size >= 1)
        set_int(t.chart, GA_PIE_SIZE,
                static_cast<int32_t>(host_unit_convert(nullptr, 4, 1, d.pie_size)));
      if (d.donut_label != nullptr) {
        // The address of the caller's text is stored without a copy being made here, unlike the
        // blocks of the axis and legend converters, so that text must remain valid as long as the
        // chart refers to it.
        set_pointer(t.chart, static_cast<int16_t>(-GA_PIE_LABEL), const_cast<char*>(d.donut_label));
        set_int(t.chart, GA_PIE_LABEL_LENGTH, d.donut_label_count);
      }
      if (bit(d, 3, 3)) set_int(t.chart, GA_PIE_2016, 1);
      pie_list(&t, d.explode_kind, d.explode_count, d.explode_values, GA_PIE_EXPLODE,
               GA_PIE_EXPLODE_COUNT, GA_PIE_EXPLODE_KIND);
      pie_list(&t, d.invisible_kind, d.invisible_count, d.invisible_values, GA_PIE_INVISIBLE,
               GA_PIE_INVISIBLE_COUNT, GA_PIE_INVISIBLE_KIND);
      if (bit(d, 3, 1)) set_int(t.chart, GA_PIE_2338, 1);
      // For the pie family this field holds the starting position rather than a bar space; a
      // missing value leaves the default in place.
      if (is_nan_or_inf(d.bar_space) == 0) set_double(t.chart, GA_PIE_START, d.bar_space);
      set_double(t.chart, GA_PIE_OTHER, d.other_threshold);
      if (d.other_label != nullptr)
        set_text(t.chart, GA_PIE_OTHER_LABEL, d.other_label,
                 clamp_length(d.other_label_length, 1 << 16));
      const int32_t oc = trimmed_length(
          d.other_colour, static_cast<int32_t>(strnlen(d.other_colour, sizeof d.other_colour)));
      if (oc > 0) set_text(t.chart, GA_PIE_OTHER_COLOUR, d.other_colour, oc);
      if (bit(d, 3, 2)) {
        set_int(t.chart, GA_PIE_2153, 1);
        set_int(t.chart, GA_PIE_3701, 12);
      }
      // Has to come before the call of `legend` below, because it decides by the number of legends
      // still in the control block.
      pie_placements(&t);
    }
    label_text(&t);
  }
  frame_data_references(&t.f, t.chart_data);
  // Reads the order of the midpoint and group axes into the Tally, which columns uses to choose
  // between sorting and the axis's own values.
  axes(&t);
  legend(&t);
  // The class variables and their cell counts.
  t.n = n > 0 ? n : 0;
  // Both the description and the midpoint variable must name a group, and the variable's index is
  // the one used. A group with no values makes g 0, so no cells are visited.
  if (d.group_index >= 0 && t.mid->group_index >= 0) {
    t.group = &c->variables[t.mid->group_index];
    t.g = std::max(t.group->value_count, 0);
  }
  // In detail mode the variable comes straight from the description; an ordinary subgroup is
  // reached through the midpoint variable's own index.
  if (d.detail_switch > 0 && d.subgroup_index >= 0) {
    t.sub = &c->variables[d.subgroup_index];
  } else if (d.subgroup_index >= 0 && t.mid->subgroup_index >= 0) {
    t.sub = &c->variables[t.mid->subgroup_index];
  }
  if (t.sub != nullptr) t.m = std::max(t.sub->value_count, 0);
  const int32_t statistic = d.chart_statistic;
  t.response_mode = statistic >= 1 && statistic <= 4 ? 1
                    : statistic == 6                 ? 2
                    : statistic == 5                 ? 3
                                                     : 0;
  if (!columns(&t)) {
    // Abandoned: the root and the data object go with it.
    if (t.f.root != nullptr) destroy_object(t.f.root);
    if (t.f.data != nullptr) destroy_object(t.f.data);
    // The names are released by hand on this path, as frame_end is not reached.
    host_unique_names_free(t.f.names);
    return ST_NO_MEMORY;
  }
  // Graph description.
  const int32_t dl = trimmed_length(d.description, 256);
  // Three cases: the user's text without trailing blanks, an empty text when the switch is 1, or a
  // message for the chart's letter with the midpoint variable's name inserted.
  HostString* description = nullptr;
  if (dl > 0) {
    description = host_string_new(nullptr, d.description, static_cast<uint32_t>(dl));
  } else if (d.description_switch == 1) {
    description = host_string_new(nullptr, "", 0);
  } else {
    char buffer[256];
    TextInsert insert{t.mid->name, static_cast<uint32_t>(clamp_length(t.mid->name_length, 32)), 0};
    const int32_t len =
        host_message_text(buffer, sizeof buffer, 209, kDescriptionMessage[t.letter], 1, &insert);
    description = host_string_new(nullptr, buffer,
                                  static_cast<uint32_t>(trimmed_length(buffer, std::max(len, 0))));
  }
  if (t.f.root != nullptr) set_string(t.f.root, ARG_DESCRIPTION, description);
  t.f.description = description;
  // The template is handed over once the roles and descriptions are complete and before the first
  // row is sent.
  frame_hand_over(&t.f);
  rows(&t);
  frame_end(&t.f, true);
  // The axes now belong with the finished graph, so the control block drops its pointers and a
  // later conversion cannot use them again.
  c->midpoint_axis = c->response_axis = c->second_response_axis = c->group_axis = nullptr;
  return ST_OK;
}

}  // namespace qor::graph
