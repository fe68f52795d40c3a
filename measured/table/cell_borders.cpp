/*
 * Works out the width, style and colour of a cell's four borders. For each side the cell's own
 * style comes first, then the table's, then the table-wide defaults; a side still without a width
 * may get one from the table's rules. Adjustments for rule and spacer cells come last and
 * overwrite parts of that result.
 */
#include "measured/table/cell_borders.h"

#include <algorithm>

#include "common/abi/measured.h"
#include "measured/table/style_values.h"

namespace qor::measured {
namespace {

// Style positions of the table-wide entries.
constexpr int32_t kGeneralWidthPos = 65;
constexpr int32_t kDefaultStylePos = 104;
constexpr int32_t kDefaultColourPos = 13;
constexpr int32_t kBorderCodePos = kSlotBorderCode.position;
constexpr int32_t kRuleWidthPos = 71;
constexpr int16_t kBorderCodeKey = kSlotBorderCode.key;
// Rule bits (a, b) of each side in rule_bits and its frame bit in the
// cell's flags.
constexpr int32_t kRuleA[4] = {0x04, 0x08, 0x01, 0x02};
// Each bit is the kRuleA bit of the same side shifted left by four. kFrame repeats the kRuleA
// values but is tested against cell_flags, not rule_bits.
constexpr int32_t kRuleB[4] = {0x40, 0x80, 0x10, 0x20};
constexpr int32_t kFrame[4] = {0x04, 0x08, 0x01, 0x02};
constexpr int32_t kNoTableRules = 0x20000;

}  // namespace

CellBorders cell_borders_resolve(const CellBorderInput& in) {
  CellBorders out;
  const ArgRecord* c = in.cell_style;
  const ArgRecord* t = in.table_style;
  const int32_t general = style_length(t[kGeneralWidthPos]);
  const int32_t rule_width = style_length(t[kRuleWidthPos]);
  const int32_t default_style = style_int(t[kDefaultStylePos]);
  const int32_t table_code = style_int(t[kBorderCodePos]);
  // Settled before the loop because the rule tests below compare against it. It stays 0 if the
  // cell sets no code and the table's entry lacks the expected key.
  if (style_set(c[kBorderCodePos])) {
    out.code = style_int(c[kBorderCodePos]);
  } else if (t[kBorderCodePos].key == kBorderCodeKey) {
    out.code = table_code;
  }
  for (int side = 0; side < 4; ++side) {
    // d is the width a line would have, w the width the cell itself has asked for. A table width
    // changes only d, so it draws nothing alone.
    int32_t d = general;
    int32_t w = 0;
    if (style_set(c[kSlotBorderWidths[side].position])) {
      d = w = style_length(c[kSlotBorderWidths[side].position]);
    } else if (style_set(t[kSlotBorderWidths[side].position])) {
      d = style_length(t[kSlotBorderWidths[side].position]);
    }
    out.styles[side] = default_style;
    if (style_set(c[kSlotBorderStyles[side].position])) {
      out.styles[side] = style_int(c[kSlotBorderStyles[side].position]);
      if (w == 0) w = d;
    } else if (style_set(t[kSlotBorderStyles[side].position])) {
      out.styles[side] = style_int(t[kSlotBorderStyles[side].position]);
    }
    out.colours[side] = style_text(t[kDefaultColourPos]);
    if (style_set(c[kSlotBorderColours[side].position])) {
      out.colours[side] = style_text(c[kSlotBorderColours[side].position]);
      // A colour alone also brings a line, two units wider: d = 1 gives 3. If a style already set
      // w, nothing is added.
      if (w == 0) w = d + 2;
    } else if (style_set(t[kSlotBorderColours[side].position])) {
      out.colours[side] = style_text(t[kSlotBorderColours[side].position]);
    }
    if (w == 0) {
      int kind = 0;
      // At a page start side 0 takes the general width, whatever the rule bits say or the table
      // sets for that side.
      if (side == 0 && (in.row_state_flags & ROW_STATE_PAGE_START) != 0) {
        kind = 1;
        d = general;
      } else {
        const bool a = (in.rule_bits & kRuleA[side]) != 0;
        const bool b = (in.rule_bits & kRuleB[side]) != 0;
        const bool f = (in.cell_flags & kFrame[side]) != 0;
        // Kinds 1 and 2 exclude each other through the frame bit, and kind 3 is tried only when
        // neither applied. For side 0 with rule bit 0x04, general 1, rule width 2 and a default
        // style unlike the code, frame bit 0x04 gives kind 1; without it, kind 2 and width 2.
        if (a && f && general != 0 && default_style != out.code) kind = 1;
        if (a && !f && rule_width != 0 && default_style != out.code) kind = 2;
        if (kind == 0 && b && rule_width != 0 && (in.rule_bits & kNoTableRules) == 0 &&
            table_code != out.code) {
          kind = 3;
        }
      }
      if (kind == 1) w = d;
      if (kind == 2 || kind == 3) w = rule_width;
      if (kind == 3) out.styles[side] = table_code;
    }
    out.widths[side] = w;
  }
  // The first match wins. This must follow the loop, since clearing the code earlier would change
  // the rule tests. For a drawn rule, width 1 and general 2 give 6.
  if (in.draw_rule != 0) {
    out.widths[0] = 3 * std::max(out.widths[0], general);
  } else if (in.spacer_units != 0) {
    out.code = 0;
    out.widths[2] = out.widths[3] = 0;
  } else if (in.spacer_digits != 0) {
    out.widths[0] = general;
    out.code = 0;
  }
  return out;
}

}  // namespace qor::measured
