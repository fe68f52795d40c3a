// Entries 4 and 5: an AXIS statement into a TEMPLATE.AXIS with its
// reference lines, a LEGEND statement into a TEMPLATE.LEGEND appended to
// its caller's growing list.
#include <cstring>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/convert/convert_frame.h"
#include "graph/convert/converter_table.h"
#include "graph/templates/template_frame.h"

namespace qor::graph {
namespace {

// Creates a template of the given class through the creator. The five records go in as one
// argument array and the call puts the new object in the third one, so r[2] is read only after a
// result that is not negative. On failure the caller gets null.
void* new_template(void* creator, const char* class_name, const char* name) {
  ArgRecord r[5] = {arg_text(ARG_FAMILY, "template"), arg_text(ARG_CLASS, class_name),
                    arg_empty(ARG_OUT_OBJECT, AT_OBJECT), arg_int(ARG_CREATE_FLAG, -1),
                    arg_text(ARG_NAME, name)};
  return invoke_method(creator, nullptr, MID_NEW_OBJECT, 5, r) >= 0 ? r[2].as_ptr() : nullptr;
}

// Passes a fixed length of 16, so `field` must have 16 readable bytes even when the text in it is
// shorter. Text of another length goes through set_text directly.
void set_field(void* object, int16_t id, const char* field) {
  set_text(object, id, field, 16);
}

// A copy of a block that belongs to `owner`; the step ends when none can be had.
void* block_copy(void* owner, const uint8_t* block, int32_t length) {
  // The block is allocated against `owner`, so callers pass the axis or legend that will hold the
  // pointer rather than the statement record.
  void* copy = host_object_block_alloc(owner, static_cast<uint64_t>(length));
  if (copy == nullptr) {
    host_memory_report_failure(0);
    host_abort(1016, 0);
    return nullptr;
  }
  std::memcpy(copy, block, static_cast<size_t>(length));
  return copy;
}

// Appends item `i` of a typed array to a list. 'F' means an array of doubles and 'C' an array of
// 56-byte character descriptors; with another type letter nothing is appended and the list stays
// as it was.
void put_value(void* list, int16_t key, char type, const void* values, int32_t i) {
  ArgRecord r;
  if (type == 'F') {
    r = arg_double(key, static_cast<const double*>(values)[i]);
  } else if (type == 'C') {
    // The descriptor is read by offset: length at byte 8, text address at byte 16. Item 2
    // therefore starts at byte 112. The memcpy calls avoid any need for the array to be aligned.
    const auto* e = static_cast<const uint8_t*>(values) + static_cast<size_t>(i) * 56;
    int64_t n = 0;
    const char* text = nullptr;
    std::memcpy(&n, e + 8, sizeof n);
    std::memcpy(&text, e + 16, sizeof text);
    // A negative length becomes 0, and a null text also gives length 0, so such an item is still
    // appended as an empty string and the later items keep their positions.
    if (n < 0) n = 0;
    r = arg_string(key, host_string_new(nullptr, text, static_cast<uint32_t>(text ? n : 0)));
  } else {
    return;
  }
  invoke_method(list, nullptr, MID_PUT, 1, &r);
}

// The lower limit lets the caller decide about style 1. With `low` 2 a style of 1 counts as not
// given and the caller falls back to another setting; with `low` 1 it is accepted and written.
bool style_ok(int32_t style, int32_t low) {
  return style >= low && style <= 46;
}

// The tick values appended to the axis's own tick list.
void ticks_append(void* axis, const AxisStatement& a, bool reverse) {
  // The list already exists on the axis and is only borrowed here. The values are read as doubles
  // whatever the statement's value type letter says.
  void* ticks = graph_read_ptr(axis, GA_AXIS_VALUES, AT_OBJECT);
  if (ticks == nullptr) return;
  const auto* v = static_cast<const double*>(a.values);
  for (int32_t k = 0; k < a.tick_count; ++k) {
    // Reversing only changes the reading order. With three ticks, k = 0 reads v[2] and k = 2 reads
    // v[0].
    ArgRecord r = arg_double(0, v[reverse ? a.tick_count - 1 - k : k]);
    invoke_method(ticks, nullptr, MID_PUT, 1, &r);
  }
}

}  // namespace

// Fills a new axis template from the statement. The cell receives the axis even when it is null,
// and the status is ST_OK in that case too, so a caller learns of a failed creation from the cell
// and not from the status. The record is not read-only: the second offset may be written back into
// it.
Status axis_statement_to_template(void* creator_arg, void* record, void* cell, void* number) {
  auto* a = static_cast<AxisStatement*>(record);
  auto** out = static_cast<void**>(cell);
  void* axis = new_template(creator_arg, "Axis", "AXIS");
  if (out != nullptr) *out = axis;
  if (axis == nullptr || a == nullptr) return ST_OK;
  // `number` is not an address: the pointer argument carries the integer itself and must not be
  // dereferenced.
  set_int(axis, GA_OPT_POSITION, static_cast<int32_t>(reinterpret_cast<intptr_t>(number)));
  set_int(axis, GA_AXIS_GIVEN, a->given > 0 ? 1 : 0);
  const double missing = missing_value_nan();
  set_double(axis, GA_AXIS_LOWER, missing);
  set_double(axis, GA_AXIS_UPPER, missing);
  // Two zero bounds count as no bounds. A range of 0 to 100 is taken because the upper one is not
  // zero, while 0 to 0 leaves both attributes at the missing value set above.
  const bool bounds = a->lower_bound != 0 || a->upper_bound != 0;
  if ((a->flags_c & 0x20) != 0 && a->value_type == 'F' && bounds) {
    set_double(axis, GA_AXIS_LOWER, a->lower_bound);
    set_double(axis, GA_AXIS_UPPER, a->upper_bound);
    set_int(axis, GA_AXIS_1686, 1);
  }
  if (a->value_list_count > 0) {
    // GA_AXIS_1686 is settled in several steps, and later ones may overwrite earlier ones: the
    // bounds, this value list, then the ticks below. The tally converter reads the same attribute
    // from its axes to learn whether they carry an order.
    set_int(axis, GA_AXIS_1686, a->list_mark > 0 || (a->flags_c & 0x20) != 0 ? 1 : 0);
    set_byte(axis, GA_AXIS_VALUE_TYPE, static_cast<uint8_t>(a->value_type));
    set_int(axis, GA_AXIS_VALUE_COUNT, a->value_list_count);
    ArgRecord l[3] = {arg_text(ARG_FAMILY, "Collection"), arg_text(ARG_CLASS, "List"),
                      arg_empty(ARG_OUT_OBJECT, AT_OBJECT)};
    void* list = nullptr;
    if (invoke_method(creator_arg, nullptr, MID_NEW_OBJECT, 3, l) >= 0) list = l[2].as_ptr();
    if (list != nullptr && a->values != nullptr) {
      for (int32_t i = 0; i < a->value_list_count; ++i) {
        put_value(list, ARG_ITEM, a->value_type, a->values, i);
      }
    }
    // The list is stored under the negated id, while the tally converter reads it back under the
    // positive GA_AXIS_VALUE_LIST.
    if (list != nullptr) set_object(axis, static_cast<int16_t>(-GA_AXIS_VALUE_LIST), list);
  } else if ((a->flags_c & 0x20) == 0) {
    set_int(axis, GA_AXIS_1686, 0);
  }
  // Makes one child template for each reference line. Style and colour are each chosen by falling
  // through from the line's own setting to the statement's.
  for (int32_t i = 0; i < a->reference_line_count; ++i) {
    // The name is made whole: "REFLINE" and the index in decimal.
    char name[24] = "REFLINE";
    // int_to_text returns the number of digits, which places the terminator. An int32 index has at
    // most 10 digits, so 7 + 10 + 1 = 18 of the 24 bytes are used at most.
    name[7 + int_to_text(i, name + 7)] = '\0';
    void* line = new_template(creator_arg, "refline", name);
    // A line that could not be created is skipped and the remaining ones are still made, so the
    // numbers in the attached names may have gaps.
    if (line == nullptr) continue;
    set_byte(line, GA_AXIS_VALUE_TYPE, static_cast<uint8_t>(a->value_type));
    // The line's own style wins when it is 2 to 46, then the statement's, otherwise the attribute
    // stays unset. With own styles {1, 5} and statement style 3, REFLINE0 gets 3 and REFLINE1 gets
    // 5.
    if (i < a->per_line_style_count && a->per_line_styles != nullptr &&
        style_ok(a->per_line_styles[i], 2)) {
      set_int(line, GA_CONTOUR_STYLE, a->per_line_styles[i]);
    } else if (style_ok(a->line_style, 2)) {
      set_int(line, GA_CONTOUR_STYLE, a->line_style);
    }
    // A per-line colour slot is read within its 16 bytes.
    if (i < a->per_line_colour_count && a->per_line_colours != nullptr &&
        std::memcmp(a->per_line_colours[i], "DEFAULT ", 8) != 0) {
      const char* slot = a->per_line_colours[i];
      // A slot need not be terminated: "RED" followed by a NUL gives length 3, and a slot without
      // a NUL gives 16.
      const void* nul = std::memchr(slot, '\0', 16);
      const int32_t n =
          nul != nullptr ? static_cast<int32_t>(static_cast<const char*>(nul) - slot) : 16;
      set_text(line, GA_PATTERN_COLOUR, slot, n);
    } else if (field_given(a->reference_line_colour)) {
      set_field(line, GA_PATTERN_COLOUR, a->reference_line_colour);
    } else if (field_given(a->colour_name_a)) {
      set_field(line, GA_PATTERN_COLOUR, a->colour_name_a);
    }
    if (a->reference_line_values != nullptr) {
      // The same attribute takes a double or a text, depending on the value type. Character values
      // use the descriptor layout of put_value, and an empty one leaves the attribute unset.
      if (a->value_type == 'F') {
        set_double(line, GA_SYMBOL_TEXT, static_cast<const double*>(a->reference_line_values)[i]);
      } else if (a->value_type == 'C') {
        const auto* e = static_cast<const uint8_t*>(a->reference_line_values) + i * 56;
        int64_t n = 0;
        const char* text = nullptr;
        std::memcpy(&n, e + 8, sizeof n);
        std::memcpy(&text, e + 16, sizeof text);
        if (text != nullptr && n > 0) set_text(line, GA_SYMBOL_TEXT, text, static_cast<int32_t>(n));
      }
    }
    // Name, object and total go in that order, all with key 0. The total is the statement's count,
    // not the number of lines attached so far.
    ArgRecord attach[3] = {arg_string(0, host_string_new(nullptr, name, std::strlen(name))),
                           arg_object(0, line), arg_int(0, a->reference_line_count)};
    invoke_method(axis, nullptr, MID_AXIS_ATTACH_OBJECT, 3, attach);
  }
  bool used = false;
  const bool have_ticks = a->tick_count > 0 && a->values != nullptr;
  // Tick mode 3 is accepted here only for a numeric axis with bounds; without them it adds no
  // ticks at all. Mode 6 has a branch of its own below.
  const bool step = a->tick_mode <= 2 || a->tick_mode == 4 || a->tick_mode == 5 ||
                    (a->tick_mode == 3 && a->value_type == 'F' && bounds);
  if (step) {
    if (have_ticks && (a->flags_e & 0x80) == 0) {
      const auto* v = static_cast<const double*>(a->values);
      // Only the first and last ticks are compared. Ticks 10, 5, 0 are appended as 0, 5, 10 and
      // the axis is marked reversed; a single tick or equal ends keep their order.
      const bool reverse = v[0] > v[a->tick_count - 1];
      ticks_append(axis, *a, reverse);
      if (reverse) set_int(axis, GA_AXIS_REVERSED, 1);
      set_int(axis, GA_AXIS_1686, 1);
      used = true;
    }
  } else if (a->tick_mode == 6 && have_ticks) {
    ticks_append(axis, *a, false);
    set_int(axis, GA_AXIS_1686, 1);
    // In mode 6 the ticks keep the order of the statement, and a message is issued as well.
    host_message_issue(203, 61, 0, nullptr);
    used = true;
  }
  if ((a->flags_a & 0x20) != 0) set_int(axis, GA_AXIS_REVERSED, 1);
  if ((a->flags_a & 0x80) != 0) set_int(axis, GA_AXIS_HIDDEN, 1);
  // This setting gives way to explicit ticks: once either branch above has appended them, it is
  // not written.
  if ((a->flags_a & 4) != 0 && !used) set_int(axis, GA_AXIS_1532, 1);
  // The two grid flags exclude each other, and flags_b wins when both are set. Only its branch
  // looks at the major style and colour.
  if ((a->flags_b & 0x20) != 0) {
    set_int(axis, GA_AXIS_WALLED, 1);
    // A major style of exactly 1 blocks the fallback. Major 0 with line style 4 writes 4, but
    // major 1 with line style 4 writes nothing.
    if (style_ok(a->major_style, 2)) {
      set_int(axis, GA_AXIS_2513, a->major_style);
    } else if (a->major_style != 1 && style_ok(a->line_style, 2)) {
      set_int(axis, GA_AXIS_2513, a->line_style);
    }
    if (field_given(a->major_colour)) {
      set_field(axis, GA_AXIS_2512, a->major_colour);
    } else if (field_given(a->reference_line_colour)) {
      set_field(axis, GA_AXIS_2512, a->reference_line_colour);
    }
  } else if ((a->flags_d & 0x20) != 0) {
    set_int(axis, GA_AXIS_WALLED, 1);
    if (style_ok(a->line_style, 1)) set_int(axis, GA_AXIS_2513, a->line_style);
    if (field_given(a->reference_line_colour)) {
      set_field(axis, GA_AXIS_2512, a->reference_line_colour);
    }
  }
  if ((a->flags_b & 8) != 0) set_int(axis, GA_AXIS_1506, 1);
  // A mark of zero sets its attribute here. For the first and second blocks a positive mark
  // instead leads to the copies at the end, and a negative one does neither.
  if (a->second_block_mark == 0) set_int(axis, GA_AXIS_2122, 1);
  if (a->third_mark == 0) set_int(axis, GA_AXIS_2123, 1);
  if (a->fourth_mark == 0) set_int(axis, GA_AXIS_2124, 1);
  if (a->first_block_mark == 0) set_int(axis, GA_AXIS_2121, 1);
  if ((a->flags_c & 0x80) != 0) set_int(axis, GA_AXIS_NO_WALL, 1);
  if ((a->flags_e & 0x80) != 0) {
    const double base = a->base_value;
    // Base 0 gives code 4, base 1 gives 3 and the rest give 2. The base itself is stored only when
    // it is positive and not 1: base 10 stores code 2 and the value 10.
    set_int(axis, GA_AXIS_1989, base == 0 ? 4 : base == 1.0 ? 3 : 2);
    if (base > 0 && base != 1.0) set_double(axis, GA_AXIS_BASE, base);
    if (a->style_letter == 'P') set_int(axis, GA_AXIS_1517, 1);
  }
  set_int(axis, GA_AXIS_1522, a->tick_count);
  set_int(axis, GA_AXIS_1528, a->number_for_1528);
  if (a->number_for_2946 > 1) set_int(axis, GA_AXIS_2946, a->number_for_2946);
  if (a->number_for_2947 > 1) set_int(axis, GA_AXIS_2947, a->number_for_2947);
  // An extra value of -1 means none, and the flag must be set as well.
  if (a->extra_value != -1.0 && (a->flags_d & 2) != 0) {
    set_double(axis, GA_AXIS_EXTRA, a->extra_value);
  }
  const bool first = (a->offset_flags & 4) != 0;
  bool second = (a->offset_flags & 2) != 0;
  // A first offset given alone serves both ends, so it counts twice in the sum. 10 alone gives 10
  // and 10; 60 alone gives 120, which issues the message and sets neither offset.
  if (first && !second) {
    a->second_offset = a->first_offset;
    second = true;
  }
  const double sum = (first ? a->first_offset : 0) + (second ? a->second_offset : 0);
  if (sum >= 100) {
    host_message_issue(203, 63, 0, nullptr);
  } else {
    if (first) set_double(axis, GA_AXIS_OFFSET1, a->first_offset);
    if (second) set_double(axis, GA_AXIS_OFFSET2, a->second_offset);
  }
  set_int(axis, GA_SYMBOL_LINE_TYPE, a->number_for_1716);
  set_int(axis, GA_SYMBOL_LINE_WIDTH, a->number_for_2079);
  if (field_given(a->colour_name_a)) set_field(axis, GA_SYMBOL_COLOUR2, a->colour_name_a);
  if (field_given(a->colour_name_b)) {
    set_field(axis, GA_AXIS_COLOUR_B, a->colour_name_b);
    set_field(axis, GA_AXIS_COLOUR_B2, a->colour_name_b);
  }
  if (field_given(a->colour_name_c)) set_field(axis, GA_AXIS_COLOUR_C, a->colour_name_c);
  if (field_given(a->colour_name_d)) set_field(axis, GA_AXIS_COLOUR_D, a->colour_name_d);
  // Each length is written next to its own block: the first block goes with GA_BYTES2 and the
  // second with GA_BYTES1.
  if (a->first_block_mark > 0 && a->first_block != nullptr && a->first_block_length > 0) {
    set_pointer(axis, static_cast<int16_t>(-GA_BYTES2),
                block_copy(axis, a->first_block, a->first_block_length));
    set_int(axis, GA_BYTES2_LENGTH, a->first_block_length);
  }
  if (a->second_block_mark > 0 && a->second_block != nullptr && a->second_block_length > 0) {
    set_pointer(axis, static_cast<int16_t>(-GA_BYTES1),
                block_copy(axis, a->second_block, a->second_block_length));
    set_int(axis, GA_BYTES1_LENGTH, a->second_block_length);
  }
  return ST_OK;
}

namespace {

// The comparison covers eight bytes including the trailing blank, so a name that merely begins
// with DEFAULT and goes on is still taken as a name.
bool legend_name_given(const char* field) {
  return field_given(field) && std::memcmp(field, "DEFAULT ", 8) != 0;
}

// Walks a stream of one-byte codes, each followed by an operand whose size depends on the code.
// Only X and Y set anything; the others are recognised so that their operands are not mistaken for
// codes. The bytes "XLYM" set X to 0 and Y to 1.
void read_position_codes(void* legend, const uint8_t* codes, int32_t length) {
  int32_t at = 0;
  while (length - at > 0) {
    const uint8_t code = codes[at++];
    int32_t operand = 0;
    switch (code) {
      case 'A':
      case 'R':
        operand = 8;
        break;
      case 'C':
        operand = 16;
        break;
      case 'F':
      case 'Q':
        // The operand starts with its own length byte: a length of 3 means 4 bytes to skip.
        operand = at < length ? 1 + codes[at] : 1;
        break;
      case 'H':
        operand = 9;
        break;
      case 'J':
        operand = 1;
        break;
      case 'X':
      case 'Y':
        if (at < length) {
          const uint8_t v = codes[at];
          const int32_t k = code == 'X' ? (v == 'L'   ? 0
                                           : v == 'C' ? 1
                                                      : 2)
                                        : (v == 'T'   ? 0
                                           : v == 'M' ? 1
                                                      : 2);
          set_int(legend, code == 'X' ? GA_LEGEND_X : GA_LEGEND_Y, k);
        }
        // Stepping past the end is harmless to the loop, since its test on the remaining length
        // then fails.
        operand = 1;
        break;
      default:
        break;
    }
    at += operand;
  }
}

}  // namespace

Status legend_statement_to_template(void* creator, void* record, void* count_arg, void* list_arg) {
  const auto* s = static_cast<const LegendStatement*>(record);
  auto* count = static_cast<int32_t*>(count_arg);
  auto** list = static_cast<void***>(list_arg);
  if (count == nullptr || list == nullptr || s == nullptr) return ST_ARG_REJECTED;
  // A negative count is treated as an empty list. The array is replaced by one that is a slot
  // longer, and the caller's list and count change only at the very end, so a failed allocation
  // leaves both as they were.
  const int32_t n = *count < 0 ? 0 : *count;
  // The list belongs to the creator: every array it grows through goes with it.
  auto** grown = static_cast<void**>(
      host_object_block_alloc(creator, static_cast<uint64_t>(n + 1) * sizeof(void*)));
  if (grown == nullptr) {
    host_memory_report_failure(0);
    host_abort(1016, 0);
    return ST_NO_MEMORY;
  }
  if (n > 0 && *list != nullptr) std::memcpy(grown, *list, static_cast<size_t>(n) * sizeof(void*));
  void* legend = new_template(creator, "Legend", "LEGEND");
  // A legend that could not be created still takes its slot as null and is counted, so users of
  // the list must test each entry.
  grown[n] = legend;
  if (legend != nullptr) {
    // This flag turns the legend off: the four layout values get 127 and the rest of the statement
    // is ignored.
    if ((s->flags_1 & 0x10) != 0) {
      for (int16_t id : {GA_LEGEND_ACROSS, GA_LEGEND_DOWN, GA_LEGEND_X, GA_LEGEND_Y}) {
        set_int(legend, id, 127);
      }
      set_int(legend, GA_LEGEND_SHOWN, 0);
    } else {
      set_int(legend, GA_LEGEND_X, 11);
      set_int(legend, GA_LEGEND_Y, 11);
      if (s->position_codes_length == 0) set_int(legend, GA_LEGEND_2120, 1);
      if (s->first_block_length == 0) set_int(legend, GA_AXIS_2121, 1);
      const bool pair = (s->flags_2 & 2) != 0;
      // Across and down are taken as a pair under one flag; without it both get 127, the value
      // also used when the legend is off.
      set_int(legend, GA_LEGEND_ACROSS, pair ? s->number_for_1728 : 127);
      set_int(legend, GA_LEGEND_DOWN, pair ? s->number_for_1729 : 127);
      if (s->number_for_2104 != 0) set_int(legend, GA_LEGEND_2104, s->number_for_2104);
      if (s->number_for_486 != 127) set_int(legend, GA_SYMBOL_486, s->number_for_486);
      if ((s->flags_2 & 8) != 0) set_int(legend, GA_LEGEND_1620, s->number_for_1620);
      if ((s->flags_2 & 4) != 0) set_int(legend, GA_LEGEND_1621, s->number_for_1621);
      if (s->position_codes_length > 0 && s->position_codes != nullptr) {
        // With number_for_2104 zero the two position bytes are used as they are. Otherwise X and Y
        // start at 11 and the code stream replaces whichever it mentions.
        if (s->number_for_2104 == 0) {
          set_int(legend, GA_LEGEND_X, s->position_bytes[0]);
          set_int(legend, GA_LEGEND_Y, s->position_bytes[1]);
        } else {
          set_int(legend, GA_LEGEND_X, 11);
          set_int(legend, GA_LEGEND_Y, 11);
          read_position_codes(legend, s->position_codes, s->position_codes_length);
        }
      }
      set_int(legend, GA_LEGEND_4656, (s->flags_3 & 2) != 0 ? (s->flags_2 & 1) : 2);
      if (legend_name_given(s->name_d)) set_field(legend, GA_LEGEND_2387, s->name_d);
      // `mark` records that the border went to code 8, either for lack of name_a or because name_c
      // is given. The name_b step needs it to pick its own code.
      bool mark = false;
      if ((s->flags_1 & 0x80) != 0) {
        set_int(legend, GA_LEGEND_BORDER, 1);
        if (legend_name_given(s->name_a)) {
          set_field(legend, GA_LEGEND_427, s->name_a);
        } else {
          set_int(legend, GA_LEGEND_BORDER, 8);
          mark = true;
        }
        if (legend_name_given(s->name_c)) {
          set_int(legend, GA_LEGEND_BORDER, 8);
          mark = true;
          set_field(legend, GA_LEGEND_668, s->name_c);
        }
      }
      if (legend_name_given(s->name_b)) {
        set_field(legend, GA_LEGEND_2714, s->name_b);
        // name_b replaces the border code set so far. With the bit clear, a marked border becomes
        // 2 and an unmarked one 9; with the bit set they become 3 and 10.
        const bool bit = (s->flags_2 & 0x40) != 0;
        set_int(legend, GA_LEGEND_BORDER, bit ? (mark ? 3 : 10) : (mark ? 2 : 9));
      }
      if (s->first_block_length > 0 && s->first_block != nullptr) {
        set_pointer(legend, static_cast<int16_t>(-GA_BYTES2),
                    block_copy(legend, s->first_block, s->first_block_length));
        set_int(legend, GA_BYTES2_LENGTH, s->first_block_length);
      }
      if (s->position_codes_length > 0 && s->position_codes != nullptr) {
        set_pointer(legend, static_cast<int16_t>(-GA_BYTES1),
                    block_copy(legend, s->position_codes, s->position_codes_length));
        set_int(legend, GA_BYTES1_LENGTH, s->position_codes_length);
      }
      set_int(legend, GA_LEGEND_SHOWN, 1);
    }
  }
  *list = grown;
  *count = n + 1;
  return ST_OK;
}

}  // namespace qor::graph
