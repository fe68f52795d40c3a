/*
 * Turns the symbol, pattern and point label tables of a control block into attributes of one
 * chart. The small lookups let the caller test a symbol and pick the chart kind from its letter
 * before the chart exists. One of two steps then fills the chart: one symbol for a request without
 * a group variable, or a run of symbols for one with it. Both steps pass symbols to the root and
 * move the counters in the shared CurveCallState, so charts must be handled in plotting order.
 */
#include "graph/convert/curve_symbols.h"

#include <cfloat>
#include <cstddef>
#include <cstring>

#include "common/abi/graph_template.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/convert/convert_frame.h"

namespace qor::graph {
namespace {

// Attribute 2366 by the second placement value (rows) and the first (columns).
constexpr int32_t kPlacements[3][3] = {{7, 8, 9}, {2, 4, 5}, {1, 3, 6}};

// Looks at the first character alone, so a field that starts with a blank counts as not given.
bool text_given(const char* field) {
  return field[0] != ' ' && field[0] != '\0';
}

// The field is 16 characters wide and blank padded. An all-blank one leaves the attribute unset.
void set_field16(void* object, int16_t id, const char* field) {
  const int32_t n = trimmed_length(field, 16);
  if (n > 0) set_text(object, id, field, n);
}

// A letter of the interpolation text found after its first character.
bool found(const char* text, char letter, int32_t from = 1) {
  // Positions refer to the 8-character text, which needs no terminator. The default start skips
  // the first character, so that one can't be taken for an option.
  return find_char(text + from, 8 - from, letter) >= 0;
}

void point_labels(CurveControl* c, void* chart, CurveCallState* call) {
  // Labels are switched on even when no definition exists for the index; the chart then simply
  // carries no label colour, font, height or placement.
  set_int(chart, GA_STAT_LABELS, 1);
  if (c->point_labels == nullptr || call->point_label < 0 ||
      call->point_label >= c->point_label_count)
    return;
  const PointLabelDefinition& p = c->point_labels[call->point_label];
  if (text_given(p.colour)) set_field16(chart, GA_POINT_LABEL_COLOUR, p.colour);
  if (p.font != nullptr && p.font->length > 0 && p.font->text != nullptr)
    set_text(chart, GA_POINT_LABEL_FONT, p.font->text,
             static_cast<int32_t>(std::min<int64_t>(p.font->length, 256)));
  if (p.height > 0) set_double(chart, GA_POINT_LABEL_HEIGHT, p.height);
  // Both values must be 0 to 2 to index the table. A first placement of 0 with a second of 1 reads
  // row 1, column 0, giving 2; anything outside the range leaves the attribute unset.
  if (p.first_placement >= 0 && p.first_placement <= 2 && p.second_placement >= 0 &&
      p.second_placement <= 2)
    set_int(chart, GA_POINT_LABEL_AT, kPlacements[p.second_placement][p.first_placement]);
}

// The interpolation attributes of a symbol's kind letter; true when the
// letter was one of C, H, K, S or X.
bool interpolation(const SymbolDefinition& d, const PlotStatement* st, void* chart,
                   CurveCallState* call) {
  const char* text = d.interpolation_text;
  const char letter = static_cast<char>(d.interpolation);
  switch (letter) {
    case 'C':
    case 'K':
      // The chart stays a high-low chart; the letter travels in 2095/2094.
      set_int(chart, GA_SYMBOL_INTERPOLATION, static_cast<uint8_t>(letter));
      set_text(chart, GA_SYMBOL_INTERPOLATION_TEXT, text, 8);
      return true;
    case 'H':
      set_int(chart, GA_CONTOUR_STYLE, 2);
      // B takes precedence over T. For HILOTJ there is no B, so T gives 3, J turns the join on,
      // and without a C the last attribute is 1.
      if (found(text, 'B')) {
        set_int(chart, GA_HILO_2041, 1);
        if (d.bar_width > 0) set_double(chart, GA_SYMBOL_WIDTH, d.bar_width);
      } else if (found(text, 'T')) {
        set_int(chart, GA_HILO_2041, 3);
      } else {
        set_int(chart, GA_HILO_2041, 2);
      }
      if (found(text, 'J')) set_int(chart, GA_JOIN_2033, 1);
      set_int(chart, GA_HILO_2040, found(text, 'C') ? 2 : 1);
      return true;
    case 'S': {
      if (found(text, 'M')) set_int(chart, GA_BOX_2292, 1);
      if (found(text, 'P')) set_int(chart, GA_BOX_2293, 1);
      if (found(text, 'B')) {
        set_int(chart, GA_BOX_2032, 2);
        if (d.bar_width > 0) set_double(chart, GA_SYMBOL_WIDTH, d.bar_width);
      } else if (found(text, 'T', 2)) {
        // The search starts at the third character so that the T in a text beginning with STD
        // isn't taken for this option.
        set_int(chart, GA_BOX_2032, 1);
      }
      if (found(text, 'J')) set_int(chart, GA_JOIN_2033, 1);
      // Looks at the first five characters for a 1, then for a 3, and otherwise uses 2. STD1J
      // gives 1 and plain STD gives 2.
      const int32_t multiplier = find_char(text, 5, '1') >= 0   ? 1
                                 : find_char(text, 5, '3') >= 0 ? 3
                                                                : 2;
      set_int(chart, GA_BOX_MULTIPLIER, multiplier);
      set_int(chart, GA_BOX_KIND, 2);
      return true;
    }
    case 'X':
      set_int(chart, GA_BOX_PERCENTILE, curve_box_percentile(text));
      if (found(text, 'F')) set_int(chart, GA_BOX_2289, 1);
      if (found(text, 'J')) set_int(chart, GA_JOIN_2033, 1);
      if (found(text, 'T')) set_int(chart, GA_BOX_2032, 1);
      set_int(chart, GA_BOX_KIND, 1);
      if (d.bar_width > 0) set_double(chart, GA_SYMBOL_WIDTH, d.bar_width);
      return true;
    // Other letters go to the chart unchanged with their text. The area count is written here
    // before the caller lowers it, so the chart gets the number that includes itself.
    default:
      set_int(chart, GA_SYMBOL_INTERPOLATION, static_cast<uint8_t>(letter));
      set_text(chart, GA_SYMBOL_INTERPOLATION_TEXT, text, 8);
      if (call->area_left > 0) set_int(chart, GA_PLOT_AREA_COUNT, call->area_left);
      set_int(chart, GA_PLOT_3709, st->value_for_3709);
      return false;
  }
}

void symbol_attributes(const SymbolDefinition& d, const PlotStatement* st, void* chart) {
  if ((d.given_more & 0x80) != 0 && d.value_symbol[0] != ' ' && d.value_symbol[0] != '\0') {
    set_text(chart, GA_SYMBOL_VALUE_NAME, d.value_symbol, 8);
  } else if (d.marker == -1) {
    set_text(chart, GA_SYMBOL_VALUE_NAME, "NONE    ", 8);
  } else {
    set_text(chart, GA_SYMBOL_VALUE_NAME, "DEFAULT ", 8);
  }
  if ((d.given & 0x40) != 0 && d.height > 0) {
    set_double(chart, GA_SYMBOL_HEIGHT, d.height);
  } else {
    set_double(chart, GA_SYMBOL_HEIGHT,
               host_unit_convert(graph_library_entry_find(nullptr), 0, 2, 1.0));
  }
  // Each of the two colours stands in for the other. With only a line colour given, both
  // attributes get it; with both given, the marker takes the first and the line the second.
  const bool marker = (d.given & 0x01) != 0 && trimmed_length(d.marker_colour, 16) > 0;
  const bool line = (d.given & 0x02) != 0 && trimmed_length(d.line_colour, 16) > 0;
  if (marker) {
    set_field16(chart, GA_SYMBOL_COLOUR1, d.marker_colour);
  } else if (line) {
    set_field16(chart, GA_SYMBOL_COLOUR1, d.line_colour);
  }
  if ((d.given & 0x04) != 0 && trimmed_length(d.colour, 16) > 0)
    set_field16(chart, GA_SYMBOL_COLOUR3, d.colour);
  // Must follow the symbol's own colour above, because a colour on the statement replaces it.
  if (trimmed_length(st->colour, 16) > 0) set_field16(chart, GA_SYMBOL_COLOUR3, st->colour);
  if (line) {
    set_field16(chart, GA_SYMBOL_COLOUR2, d.line_colour);
  } else if (marker) {
    set_field16(chart, GA_SYMBOL_COLOUR2, d.marker_colour);
  }
  if ((d.given & 0x10) != 0 && d.line_type >= 1 && d.line_type <= 46)
    set_int(chart, GA_SYMBOL_LINE_TYPE, d.line_type);
  if ((d.given & 0x08) != 0 && d.line_width > 0) set_int(chart, GA_SYMBOL_LINE_WIDTH, d.line_width);
  if ((d.given & 0x20) != 0 && d.bar_width > 0) set_double(chart, GA_SYMBOL_WIDTH, d.bar_width);
  set_double(chart, GA_SYMBOL_486, d.value_486);
}

// Passes the whole table plus the range to use, not a pointer to the first symbol. Group values
// must be in the table before this call.
void add_symbols(void* root, CurveControl* c, int32_t count, int32_t first) {
  if (root == nullptr) return;
  ArgRecord r[3] = {arg_int(GA_SYMBOL_COUNT, count), arg_int(GA_FIRST_INDEX_ARG, first),
                    arg_handle(GA_SYMBOL_LIST, c->symbols)};
  invoke_method(root, nullptr, MID_ADD_SYMBOL, 3, r);
}

}  // namespace

// Covers the null table and the index range, so it has to be asked before curve_symbol_letter,
// which indexes without checks.
bool curve_symbol_in_use(const CurveControl* c, int32_t u) {
  return c->symbols != nullptr && u >= 0 && u < c->symbol_count && c->symbols[u].in_use != 0;
}

char curve_symbol_letter(const CurveControl* c, int32_t u) {
  return static_cast<char>(c->symbols[u].interpolation);
}

// The letters must stay in step with the cases of interpolation(), which writes high-low
// attributes for kind 8 and box attributes for kind 7.
int32_t curve_chart_kind(char letter) {
  switch (letter) {
    case 'C':
    case 'H':
    case 'K':
      return 8;
    case 'S':
    case 'X':
      return 7;
    default:
      return 1;
  }
}

// A word known to the host's name table wins. Otherwise one or two digits are read from the fourth
// character on, so BOX25 gives 25 and BOX5 gives 5. Without a digit there the result is -1.
int32_t curve_box_percentile(const char* text8) {
  char word[8];
  int32_t number = 0;
  if (host_name_pair_lookup(1, text8, 8, word, 8, &number) != 0) return number;
  auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  if (!digit(text8[3])) return -1;
  int32_t p = text8[3] - '0';
  if (digit(text8[4])) p = p * 10 + (text8[4] - '0');
  return p;
}

void curve_symbols_ungrouped(CurveControl* c, const PlotStatement* st, void* root, void* chart,
                             int32_t u, CurveCallState* call) {
  add_symbols(root, c, 1, u);
  // Moves on even when the request named its own symbol or the symbol isn't in use.
  ++call->running_symbol;
  const SymbolDefinition& d = c->symbols[u];
  // An unused symbol passes on its letter and text and stops; the point label index and the area
  // count stay as they were for the next chart.
  if (d.in_use == 0) {
    set_int(chart, GA_SYMBOL_INTERPOLATION, d.interpolation);
    set_text(chart, GA_SYMBOL_INTERPOLATION_TEXT, d.interpolation_text, 8);
    return;
  }
  if (d.label_count > 0) point_labels(c, chart, call);
  // Counts this symbol whether or not it has labels, after point_labels has used the old index.
  ++call->point_label;
  interpolation(d, st, chart, call);
  symbol_attributes(d, st, chart);
  if (call->area_left != 0) {
    if (u < c->pattern_count && c->patterns != nullptr) {
      const PatternDefinition& p = c->patterns[u];
      if (p.kind == 2 || p.kind == 3) {
        set_field16(chart, GA_PLOT_AREA_COLOUR, p.colour);
      } else if (p.kind == 4) {
        // The counted fill description that starts at byte 24 of the record.
        set_pointer(chart, GA_PLOT_AREA_FILL,
                    const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(&p) + 24));
      }
    }
    // Uses up one area even when no pattern matched. With two areas, the first chart sees 2, the
    // next 1, and the third gets no fill.
    --call->area_left;
  }
}

void curve_symbols_grouped(CurveControl* c, const PlotStatement* st, void* root, void* chart,
                           const GroupVariableSlot* z, CurveCallState* call) {
  set_int(chart, GA_PLOT_GROUP_COUNT, z->value_count);
  // The count isn't lowered here, since one grouped chart takes the areas for its groups together.
  if (call->area_left > 0) {
    set_int(chart, GA_PLOT_AREA_COUNT, call->area_left);
    if (c->patterns != nullptr && root != nullptr) {
      ArgRecord r[2] = {arg_int(GA_PATTERN_COUNT, c->pattern_count),
                        arg_handle(GA_PATTERN_LIST, c->patterns)};
      invoke_method(root, nullptr, MID_ADD_PATTERN, 2, r);
    }
  }
  set_int(chart, GA_PLOT_3709, st->value_for_3709);
  if (st->bubble_flag != 0) {
    set_int(chart, GA_SYMBOL_INTERPOLATION, 'B');
    if (st->bubble_label_flag != 0) set_int(chart, GA_STAT_LABELS, 1);
    if (st->bubble_label_font_length != 0 && st->bubble_label_font != nullptr)
      set_text(chart, GA_POINT_LABEL_FONT, st->bubble_label_font,
               std::min(std::max(st->bubble_label_font_length, 0), 256));
    set_text(chart, GA_SYMBOL_VALUE_NAME, "DOT     ", 8);
    set_text(chart, GA_SYMBOL_COLOUR1, st->bubble_colour, 16);
    set_text(chart, GA_POINT_LABEL_COLOUR, st->bubble_label_colour, 16);
    if (st->bubble_size != 0) set_double(chart, GA_BUBBLE_SIZE, st->bubble_size);
    // Bubbles leave early, so the symbol table, the running symbol and the point label index are
    // untouched by them.
    return;
  }
  // Groups take the symbols from the running index on, as far as the table goes.
  int32_t m = c->symbols != nullptr ? std::min(z->value_count, c->symbol_count) : 0;
  // Limits the run to what is left in the table. Five groups with 8 symbols and a running index of
  // 6 give 2; an index past the end gives 0.
  m = std::max(0, std::min(m, c->symbol_count - call->running_symbol));
  for (int32_t j = 0; j < m; ++j) {
    SymbolDefinition& d = c->symbols[call->running_symbol + j];
    if (z->values != nullptr) {
      std::memcpy(reinterpret_cast<uint8_t*>(&d) + offsetof(SymbolDefinition, group_record),
                  &z->values[j], sizeof(ValueRecord));
    }
    // DBL_MIN marks a group that has no numeric value and is identified by its text record.
    d.group_number = z->numbers != nullptr ? z->numbers[j] : DBL_MIN;
    if (d.in_use != 0 && d.label_count > 0) set_int(chart, GA_STAT_LABELS, 1);
  }
  if (m > 0) {
    add_symbols(root, c, m, call->running_symbol);
    call->running_symbol += m;
    const SymbolDefinition& d0 = c->symbols[0];
    // Only the letters of high-low and box charts are applied to the chart as a whole. For other
    // letters the interpolation stays with the individual symbols passed to the root.
    switch (d0.interpolation) {
      case 'C':
      case 'H':
      case 'K':
      case 'S':
      case 'X':
        interpolation(d0, st, chart, call);
        set_double(chart, GA_SYMBOL_486, d0.value_486);
        break;
      default:
        break;
    }
  }
  // Moves by one for the whole grouped request, however many symbols it used.
  if (c->symbols != nullptr) ++call->point_label;
  set_int(chart, GA_STAT_CLASS_KIND, 5);
}

}  // namespace qor::graph
