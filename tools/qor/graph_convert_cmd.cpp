// qor graph-convert REQUEST... --store DIR [--data FILE.csv] [--maps DIR] [--json] [--generic]
//
// Plays a classic graph procedure: each request file holds the records the
// procedure hands its converter (the format in docs/graph-convert.md). The
// stand-in procedure fills the control block from the request and the CSV
// file, calls the converter's entry of the graph module's converter table
// and prints what was made: one line per request, or with --json one JSON
// document of every conversion. All requests run in one host step, so
// their template names are counted together (GRAPH, GRAPH1, ...).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/module_frame.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/map_file.h"
#include "common/map_geometry.h"
#include "common/named_store.h"
#include "common/support.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_procs.h"
#include "host/output/graph_request.h"
#include "host/output/json.h"
#include "host/output/listing.h"
#include "host/store/store.h"
#include "tools/qor/commands.h"
#include "tools/qor/graph_json.h"

namespace qor::cli {
namespace {

// --- fields of the records a request fills

enum class Kind : uint8_t {
  // Integer values are checked against the field's own range before they are cast. A request that
  // gives 40000 for a 16-bit field is refused with its line number instead of being stored as a
  // wrapped negative number.
  I16,
  I32,
  U32,
  U8,
  F64,
  Letter,    // one character
  // The character passes through an unsigned byte on its way to the 16-bit field, so a character
  // code above 127 is stored as a positive number and is not sign extended.
  Letter16,  // one character in a 16-bit field
  // Fewer values than `width` are accepted. The positions that are not given keep the blanks that
  // blank_fields wrote, while more values than `width` are refused.
  Letters,   // `width` characters, one per list item
  Field,     // `width` characters, blank padded
  // The text begins two bytes after the field's offset, right behind its length, so the field
  // covers `width` + 2 bytes of the record. A table entry must name the offset of the length, not
  // that of the characters.
  Counted,   // 16-bit length and `width` characters
  ListF64,   // address of doubles; `count` is beside it
  ListI32,
  ListSlot16,  // address of 16-byte slots
  // The first value of the list decides the form. After a text, each further value must be a text
  // too, and after a number each must be a number, otherwise the entry is refused.
  Values,      // doubles, or 56-byte character entries for texts
  // The length is written 8 bytes after the field's offset, so the record member must be a 64-bit
  // address with its 32-bit length directly behind it.
  Block,       // address and 32-bit length of the text's bytes
  Pair16,      // two 16-bit numbers
  PairU8,      // two bytes (numbers or characters)
  F32,         // a float
};

// Marks an absent offset. Zero would not do, because it is the valid offset of a record's first
// member. The tables therefore rely on this default wherever a field has no count, given-flag or
// length beside it.
constexpr int32_t kNone = -1;

// Ties one request key to one place in a binary record. The tables below are lists of these, and
// fill_section looks a key up by name and lets fill_field write the bytes. Nothing checks `kind`
// against the real type of the member, so an entry must be changed together with the record it
// describes.
struct FieldSpec {
  const char* key;
  Kind kind;
  int32_t offset;
  int32_t width = 0;      // characters of a text field
  // Has a second use besides receiving the list's length. When a request sets the member at this
  // offset through a key of its own, fill_section recognises it by this offset and writes it again
  // after the lists.
  int32_t count = kNone;  // offset of the count beside a list
  Kind count_kind = Kind::I32;
  // The bit in `given_bit` is ORed into this byte once the value has been written, so several
  // fields can share a byte, as the pen fields of the symbol table do.
  int32_t given = kNone;  // offset of a given-flag byte
  uint8_t given_bit = 0;
  // Written together with the text and holds its size before blank padding. Unlike a list count it
  // is not written a second time, so when a request also sets the length through its own key, the
  // later of the two entries wins.
  int32_t length = kNone;  // offset of a 32-bit length that defaults to the text's
};

// The offsets are kept as signed 32-bit numbers so that they can share a type with kNone.
#define AT(T, F) static_cast<int32_t>(offsetof(T, F))

// `values` has no count beside it in this table, so a request has to give `value_list_count`
// itself, whereas `reference_line_values` fills its 16-bit count from the list. The two offsets
// set bits 4 and 2 of `offset_flags`. A later `offset_flags` entry overwrites the whole byte, and
// an offset given after it adds its bit again.
constexpr FieldSpec kAxisFields[] = {
    {"given", Kind::I16, AT(AxisStatement, given)},
    {"first_offset", Kind::F64, AT(AxisStatement, first_offset), 0, kNone, Kind::I32,
     AT(AxisStatement, offset_flags), 4},
    {"second_offset", Kind::F64, AT(AxisStatement, second_offset), 0, kNone, Kind::I32,
     AT(AxisStatement, offset_flags), 2},
    {"extra_value", Kind::F64, AT(AxisStatement, extra_value)},
    {"base_value", Kind::F64, AT(AxisStatement, base_value)},
    {"number_for_2079", Kind::I16, AT(AxisStatement, number_for_2079)},
    {"style_letter", Kind::Letter16, AT(AxisStatement, style_letter)},
    {"number_for_1716", Kind::I16, AT(AxisStatement, number_for_1716)},
    {"first_block_mark", Kind::I16, AT(AxisStatement, first_block_mark)},
    {"second_block_mark", Kind::I16, AT(AxisStatement, second_block_mark)},
    {"list_mark", Kind::I16, AT(AxisStatement, list_mark)},
    {"third_mark", Kind::I16, AT(AxisStatement, third_mark)},
    {"fourth_mark", Kind::I16, AT(AxisStatement, fourth_mark)},
    {"offset_flags", Kind::U8, AT(AxisStatement, offset_flags)},
    {"lower_bound", Kind::F64, AT(AxisStatement, lower_bound)},
    {"upper_bound", Kind::F64, AT(AxisStatement, upper_bound)},
    {"second_block", Kind::Block, AT(AxisStatement, second_block)},
    {"first_block", Kind::Block, AT(AxisStatement, first_block)},
    {"tick_mode", Kind::I32, AT(AxisStatement, tick_mode)},
    {"value_list_count", Kind::I32, AT(AxisStatement, value_list_count)},
    {"tick_count", Kind::I32, AT(AxisStatement, tick_count)},
    {"number_for_1528", Kind::I32, AT(AxisStatement, number_for_1528)},
    {"number_for_2946", Kind::I32, AT(AxisStatement, number_for_2946)},
    {"number_for_2947", Kind::I32, AT(AxisStatement, number_for_2947)},
    {"colour_name_a", Kind::Field, AT(AxisStatement, colour_name_a), 16},
    {"colour_name_b", Kind::Field, AT(AxisStatement, colour_name_b), 16},
    {"colour_name_c", Kind::Field, AT(AxisStatement, colour_name_c), 16},
    {"colour_name_d", Kind::Field, AT(AxisStatement, colour_name_d), 16},
    {"flags_a", Kind::U8, AT(AxisStatement, flags_a)},
    {"flags_b", Kind::U8, AT(AxisStatement, flags_b)},
    {"flags_e", Kind::U8, AT(AxisStatement, flags_e)},
    {"flags_d", Kind::U8, AT(AxisStatement, flags_d)},
    {"flags_c", Kind::U8, AT(AxisStatement, flags_c)},
    {"values", Kind::Values, AT(AxisStatement, values)},
    {"reference_line_count", Kind::I16, AT(AxisStatement, reference_line_count)},
    {"reference_line_values", Kind::Values, AT(AxisStatement, reference_line_values), 0,
     AT(AxisStatement, reference_line_count), Kind::I16},
    {"reference_line_colour", Kind::Field, AT(AxisStatement, reference_line_colour), 16},
    {"major_colour", Kind::Field, AT(AxisStatement, major_colour), 16},
    {"line_style", Kind::I32, AT(AxisStatement, line_style)},
    {"major_style", Kind::I32, AT(AxisStatement, major_style)},
    {"per_line_colour_count", Kind::I32, AT(AxisStatement, per_line_colour_count)},
    {"per_line_colours", Kind::ListSlot16, AT(AxisStatement, per_line_colours), 0,
     AT(AxisStatement, per_line_colour_count)},
    {"per_line_style_count", Kind::I32, AT(AxisStatement, per_line_style_count)},
    {"per_line_styles", Kind::ListI32, AT(AxisStatement, per_line_styles), 0,
     AT(AxisStatement, per_line_style_count)},
    {"value_type", Kind::Letter, AT(AxisStatement, value_type)},
};

// `first_number_pair` names the first of two neighbouring 16-bit members and also writes the two
// bytes behind it. `position_bytes` takes its two bytes either as numbers or as single characters.
constexpr FieldSpec kLegendFields[] = {
    {"name_a", Kind::Field, AT(LegendStatement, name_a), 16},
    {"name_b", Kind::Field, AT(LegendStatement, name_b), 16},
    {"name_c", Kind::Field, AT(LegendStatement, name_c), 16},
    {"number_for_1620", Kind::I16, AT(LegendStatement, number_for_1620)},
    {"number_for_1621", Kind::I16, AT(LegendStatement, number_for_1621)},
    {"first_number_pair", Kind::Pair16, AT(LegendStatement, number_for_1728)},
    {"number_for_2104", Kind::I16, AT(LegendStatement, number_for_2104)},
    {"number_for_486", Kind::I16, AT(LegendStatement, number_for_486)},
    {"flags_1", Kind::U8, AT(LegendStatement, flags_1)},
    {"flags_2", Kind::U8, AT(LegendStatement, flags_2)},
    {"flags_3", Kind::U8, AT(LegendStatement, flags_3)},
    {"first_block", Kind::Block, AT(LegendStatement, first_block)},
    {"position_codes", Kind::Block, AT(LegendStatement, position_codes)},
    {"name_d", Kind::Field, AT(LegendStatement, name_d), 16},
    {"position_bytes", Kind::PairU8, AT(LegendStatement, position_bytes)},
};

// The lists fill the counts they name, and an explicit count key overrides that. For
// `text_for_4856` the order of the entries matters: a text of 5 characters stores 5 in
// `length_for_4856`, and a length entry further down replaces that 5, while one further up is
// replaced by it.
constexpr FieldSpec kMeterFields[] = {
    {"number_for_1320", Kind::I32, AT(MeterControl, number_for_1320)},
    {"number_for_4812", Kind::I32, AT(MeterControl, number_for_4812)},
    {"value_for_287", Kind::F64, AT(MeterControl, value_for_287)},
    {"value_for_789", Kind::F64, AT(MeterControl, value_for_789)},
    {"text_for_269", Kind::Counted, AT(MeterControl, text_for_269), 32},
    {"number_for_4837", Kind::I32, AT(MeterControl, number_for_4837)},
    {"switch_for_3432", Kind::I32, AT(MeterControl, switch_for_3432)},
    {"count_for_2764", Kind::I32, AT(MeterControl, count_for_2764)},
    {"switch_for_4817", Kind::I32, AT(MeterControl, switch_for_4817)},
    {"switch_for_4818", Kind::I32, AT(MeterControl, switch_for_4818)},
    {"list_for_5010", Kind::ListF64, AT(MeterControl, list_for_5010), 0,
     AT(MeterControl, count_for_2764)},
    {"list_for_4813", Kind::ListSlot16, AT(MeterControl, list_for_4813), 0,
     AT(MeterControl, count_for_4814)},
    {"list_for_4815", Kind::ListSlot16, AT(MeterControl, list_for_4815), 0,
     AT(MeterControl, count_for_4816)},
    {"count_for_4816", Kind::I32, AT(MeterControl, count_for_4816)},
    {"count_for_4814", Kind::I32, AT(MeterControl, count_for_4814)},
    {"description", Kind::Field, AT(MeterControl, description), 256},
    {"text_for_4856", Kind::Field, AT(MeterControl, text_for_4856), 256, kNone, Kind::I32, kNone, 0,
     AT(MeterControl, length_for_4856)},
    {"text_for_5591", Kind::Field, AT(MeterControl, text_for_5591), 256},
    {"length_for_4856", Kind::I32, AT(MeterControl, length_for_4856)},
    {"switch_for_5591", Kind::I32, AT(MeterControl, switch_for_5591)},
    {"number_for_788", Kind::I32, AT(MeterControl, number_for_788)},
    {"text_for_4859", Kind::Counted, AT(MeterControl, short_texts[0]), 32},
    {"text_for_4860", Kind::Counted, AT(MeterControl, short_texts[1]), 32},
    {"text_for_1986", Kind::Counted, AT(MeterControl, short_texts[2]), 32},
    {"text_for_6298", Kind::Counted, AT(MeterControl, short_texts[3]), 32},
    {"text_for_4857", Kind::Counted, AT(MeterControl, long_texts[0]), 256},
    {"text_for_4858", Kind::Counted, AT(MeterControl, long_texts[1]), 256},
    {"text_for_3238", Kind::Counted, AT(MeterControl, long_texts[2]), 256},
    {"text_for_6297", Kind::Counted, AT(MeterControl, long_texts[3]), 256},
    {"value_for_4861", Kind::F64, AT(MeterControl, values[0])},
    {"value_for_4862", Kind::F64, AT(MeterControl, values[1])},
    {"value_for_4863", Kind::F64, AT(MeterControl, values[2])},
    {"value_for_6299", Kind::F64, AT(MeterControl, values[3])},
    {"unit_letters", Kind::Letters, AT(MeterControl, unit_letters), 4},
    {"default_name", Kind::Field, AT(MeterControl, default_name), 8},
    {"chart_name", Kind::Counted, AT(MeterControl, chart_name), 256},
    {"alignment_letter", Kind::Letter, AT(MeterControl, alignment_letter)},
    {"switch_for_6296", Kind::I32, AT(MeterControl, switch_for_6296)},
};

// `tile_values` and `tile_texts` share one count. If both are given, the count is the length of
// the one that comes later in the request, unless `tile_list_count` is present, which wins over
// both.
constexpr FieldSpec kMosaicFields[] = {
    {"number_for_4822", Kind::I32, AT(MosaicControl, number_for_4822)},
    {"tile_list_count", Kind::I32, AT(MosaicControl, tile_count)},
    {"number_for_4894", Kind::I32, AT(MosaicControl, number_for_4894)},
    {"rewrite_flag", Kind::I32, AT(MosaicControl, rewrite_flag)},
    {"layout_code", Kind::I32, AT(MosaicControl, layout_code)},
    {"tile_values", Kind::ListF64, AT(MosaicControl, tile_values), 0,
     AT(MosaicControl, tile_count)},
    {"lower_limit", Kind::F64, AT(MosaicControl, lower_limit)},
    {"upper_limit", Kind::F64, AT(MosaicControl, upper_limit)},
    {"value_for_4895", Kind::F64, AT(MosaicControl, value_for_4895)},
    {"number_for_4896", Kind::I32, AT(MosaicControl, number_for_4896)},
    {"colour_value_mode", Kind::I32, AT(MosaicControl, colour_value_mode)},
    {"description", Kind::Field, AT(MosaicControl, description), 256},
    {"default_name", Kind::Field, AT(MosaicControl, default_name), 8},
    {"text_for_4925", Kind::Field, AT(MosaicControl, text_for_4925), 16},
    {"text_for_1469", Kind::Field, AT(MosaicControl, text_for_1469), 16},
    {"tile_texts", Kind::ListSlot16, AT(MosaicControl, tile_texts), 0,
     AT(MosaicControl, tile_count)},
    {"chart_name", Kind::Counted, AT(MosaicControl, chart_name), 256},
    {"legend_switch", Kind::U8, AT(MosaicControl, legend_switch)},
};

#define TD(F) AT(TallyDescription, F)
// The counts of `explode_values` and `invisible_values` have no key of their own, so they are the
// lengths of the lists as written. They are 16-bit members, which is why these entries name
// Kind::I16 for the count.
constexpr FieldSpec kTallyFields[] = {
    {"statement_name", Kind::Field, TD(statement_name), 8},
    {"other_slice_threshold", Kind::F64, TD(other_threshold)},
    {"bar_width", Kind::F64, TD(bar_width)},
    {"bar_space_or_start_angle", Kind::F64, TD(bar_space)},
    {"group_space", Kind::F64, TD(group_space)},
    {"hole_size", Kind::F64, TD(hole_size)},
    {"error_bar_limit", Kind::F64, TD(error_bar_limit)},
    {"chart_statistic", Kind::I32, TD(chart_statistic)},
    {"inside_label_statistic", Kind::I32, TD(inside_label_statistic)},
    {"outside_label_statistic", Kind::I32, TD(outside_label_statistic)},
    {"pies_across", Kind::I32, TD(pies_across)},
    {"pies_down", Kind::I32, TD(pies_down)},
    {"error_bar_shape", Kind::I32, TD(error_bar_shape)},
    {"pie_size", Kind::I32, TD(pie_size)},
    {"bar_shape", Kind::I32, TD(bar_shape)},
    {"rotation_y", Kind::I32, TD(rotation_y)},
    {"rotation_x", Kind::I32, TD(rotation_x)},
    {"value_list_switch", Kind::I16, TD(value_list_switch)},
    {"midpoint_kind", Kind::I16, TD(midpoint_kind)},
    {"explode_kind", Kind::I16, TD(explode_kind)},
    {"invisible_kind", Kind::I16, TD(invisible_kind)},
    {"explode_values", Kind::Values, TD(explode_values), 0, TD(explode_count), Kind::I16},
    {"invisible_values", Kind::Values, TD(invisible_values), 0, TD(invisible_count), Kind::I16},
    {"outline_width", Kind::I16, TD(outline_width)},
    {"description_switch", Kind::I16, TD(description_switch)},
    {"description", Kind::Field, TD(description), 256},
    {"pie_fill_mode", Kind::Letter, TD(pie_fill_mode)},
    {"outline_colour", Kind::Field, TD(outline_colour), 16},
    {"error_bar_colour", Kind::Field, TD(error_bar_colour), 16},
    {"other_slice_colour", Kind::Field, TD(other_colour), 32},
    {"label_colour", Kind::Field, TD(label_colour), 32},
    {"slice_label_letter", Kind::Letter, TD(slice_label_letter)},
    {"value_label_letter", Kind::Letter, TD(value_label_letter)},
    {"percent_label_letter", Kind::Letter, TD(percent_label_letter)},
    {"pie_fill_name", Kind::Field, TD(pie_fill_name), 8},
    {"default_name", Kind::Field, TD(default_name), 8},
    {"flags_1", Kind::U8, TD(flags[0])},
    {"flags_2", Kind::U8, TD(flags[1])},
    {"flags_3", Kind::U8, TD(flags[2])},
    {"flags_4", Kind::U8, TD(flags[3])},
    {"flags_5", Kind::U8, TD(flags[4])},
    {"flags_6", Kind::U8, TD(flags[5])},
    {"flags_7", Kind::U8, TD(flags[6])},
    {"flags_8", Kind::U8, TD(flags[7])},
    {"pattern_letter", Kind::Letter, TD(pattern_letter)},
    {"detail_switch", Kind::I16, TD(detail_switch)},
    {"detail_threshold", Kind::F64, TD(detail_threshold)},
    {"detail_radius", Kind::I32, TD(detail_radius)},
    {"detail_percent_labels", Kind::I32, TD(detail_percent_labels)},
    {"detail_value_labels", Kind::I32, TD(detail_value_labels)},
    {"detail_slice_labels", Kind::I32, TD(detail_slice_labels)},
    {"inside_label_override", Kind::I32, TD(inside_label_override)},
    {"default_label_switch", Kind::I32, TD(default_label_switch)},
    {"label_font", Kind::Field, TD(label_font), 8},
    {"label_height_unit", Kind::Letter, TD(label_height_unit)},
    {"label_height", Kind::F64, TD(label_height)},
    {"chart_name", Kind::Counted, TD(chart_name), 256},
};

#define PD(F) AT(PatternDefinition, F)
// The picture of a pattern is not in this table. The tally converter reads `image_name` itself,
// and the other converters refuse that key in a [pattern] section.
constexpr FieldSpec kPatternFields[] = {
    {"pattern_value", Kind::Field, PD(value), 8},
    {"colour", Kind::Field, PD(colour), 16},
    {"kind", Kind::I32, PD(kind)},
};

#define PS(F) AT(PlotStatement, F)
// Holds the fields that belong to a plot statement as a whole. Keys that belong to its single
// requests, such as names, descriptions and symbol indexes, are read by plot_statement.
constexpr FieldSpec kPlotFields[] = {
    {"colour", Kind::Field, PS(colour), 16},
    {"bubble_label_colour", Kind::Field, PS(bubble_label_colour), 16},
    {"bubble_colour", Kind::Field, PS(bubble_colour), 16},
    {"wall_colour_name", Kind::Field, PS(wall_colour_name), 16},
    {"bubble_flag", Kind::U8, PS(bubble_flag)},
    {"overlay_flag", Kind::U8, PS(overlay_flag)},
    {"area_count", Kind::I32, PS(area_count)},
    {"first_sharing_flag", Kind::U8, PS(first_sharing_flag)},
    {"second_sharing_flag", Kind::U8, PS(second_sharing_flag)},
    {"missing_flag", Kind::U8, PS(missing_flag)},
    {"bubble_label_flag", Kind::U8, PS(bubble_label_flag)},
    {"bubble_size", Kind::F64, PS(bubble_size)},
    {"url_wrap", Kind::U8, PS(url_wrap)},
    {"url2_wrap", Kind::U8, PS(url2_wrap)},
    {"background_fit_flag", Kind::U8, PS(background_fit_flag)},
    {"value_for_3709", Kind::I32, PS(value_for_3709)},
    {"suppress_flag", Kind::I16, PS(suppress_flag)},
    {"role_kind_flag", Kind::I16, PS(role_kind_flag)},
};

#define SD(F) AT(SymbolDefinition, F)
constexpr int32_t kSymbolGiven = SD(given);
// Seven fields record in one byte that they were given. A symbol with only `colour` and `height`
// ends with 0x04 | 0x40 = 0x44 there. `value_symbol` keeps its bit in another byte. The remaining
// entries set no bit, so the record does not show whether they were given.
constexpr FieldSpec kSymbolFields[] = {
    {"interpolation_text", Kind::Field, SD(interpolation_text), 8},
    {"interpolation_kind_letter", Kind::Letter, SD(interpolation)},
    {"value_symbol", Kind::Field, SD(value_symbol), 32, kNone, Kind::I32, SD(given_more), 0x80},
    {"marker_colour", Kind::Field, SD(marker_colour), 16, kNone, Kind::I32, kSymbolGiven, 0x01},
    {"line_colour", Kind::Field, SD(line_colour), 16, kNone, Kind::I32, kSymbolGiven, 0x02},
    {"colour", Kind::Field, SD(colour), 16, kNone, Kind::I32, kSymbolGiven, 0x04},
    {"line_width", Kind::I16, SD(line_width), 0, kNone, Kind::I32, kSymbolGiven, 0x08},
    {"line_type", Kind::I16, SD(line_type), 0, kNone, Kind::I32, kSymbolGiven, 0x10},
    {"bar_width", Kind::F32, SD(bar_width), 0, kNone, Kind::I32, kSymbolGiven, 0x20},
    {"height", Kind::F32, SD(height), 0, kNone, Kind::I32, kSymbolGiven, 0x40},
    {"marker_code", Kind::I16, SD(marker)},
    {"value_for_486", Kind::I16, SD(value_486)},
    {"in_use_flag", Kind::I32, SD(in_use)},
    {"point_label_count", Kind::I32, SD(label_count)},
};

#define PL(F) AT(PointLabelDefinition, F)
constexpr FieldSpec kPointLabelFields[] = {
    {"colour", Kind::Field, PL(colour), 16},
    {"height", Kind::F32, PL(height)},
    {"first_placement_value", Kind::I32, PL(first_placement)},
    {"second_placement_value", Kind::I32, PL(second_placement)},
};

#define OPT(F) static_cast<int32_t>(offsetof(GraphOptionsBlock, F))
// Most entries take their offset from the options block's members. The three data reference texts
// use plain numbers, so they do not follow when the block's layout changes and must be kept in
// step by hand.
constexpr FieldSpec kOptionFields[] = {
    {"horizontal_size_in_inches", Kind::F64, OPT(width_inches)},
    {"vertical_size_in_inches", Kind::F64, OPT(height_inches)},
    {"text_height", Kind::F64, OPT(text_height)},
    {"device_name", Kind::Field, OPT(device), 8},
    {"first_16_character_name_field", Kind::Field, OPT(colour_name), 16},
    {"second_16_character_name_field", Kind::Field, OPT(template_name), 16},
    {"font_name", Kind::Field, OPT(font_name), 8},
    {"graph_unit_code", Kind::I16, OPT(unit_612)},
    {"text_height_unit_code", Kind::I16, OPT(text_height_unit)},
    {"flags_byte", Kind::U8, OPT(flags_758)},
    {"horizontal_size_in_pixels", Kind::U32, OPT(width_pixels)},
    {"vertical_size_in_pixels", Kind::U32, OPT(height_pixels)},
    {"flag_byte_for_attribute_1499", Kind::U8, OPT(option_2445)},
    {"long_font_name", Kind::Counted, OPT(long_font_length), 256},
    {"first_8_character_name_field", Kind::Field, OPT(name_4391), 8},
    {"first_data_reference_text", Kind::Counted, 4400, 256},
    {"inline_data_flag", Kind::U8, OPT(byte_4658)},
    {"second_data_reference_text", Kind::Counted, 4668, 256},
    {"third_data_reference_text", Kind::Counted, 4926, 256},
    {"counted_text_for_attribute_2169", Kind::Counted, OPT(text_5444_length), 256},
    {"position_code", Kind::U32, OPT(image_setting)},
    {"flag_byte_for_attribute_3320", Kind::U8, OPT(option_6356)},
    {"default_unit_letter", Kind::Letter16, OPT(unit_letter_614)},
    {"statistic_columns_flag", Kind::U8, OPT(statistic_columns)},
};

// --- a failure in a request: its file and line

struct RequestError {
  // Zero stands for a failure that belongs to the file as a whole, for example one that cannot be
  // opened.
  int32_t line;
  std::string message;
  std::string file;  // a file the request names (its annotate file); empty: the request
};

// Leaves by throwing, so callers may use a pointer or index right after the check that calls it.
// run_graph_convert catches the error both while requests are read and while they are converted,
// and turns it into a message with file, line and text.
[[noreturn]] void refuse(int32_t line, std::string message) {
  throw RequestError{line, std::move(message)};
}

// Storage of what a filled record points to; it lives for the conversion.
struct Arena {
  // Each block is a vector with its own heap storage, and a deque does not move its elements when
  // it grows at the end. Addresses handed out earlier therefore stay valid while further blocks
  // are added.
  std::deque<std::vector<uint8_t>> blocks;
  // A shared_ptr<void> remembers how to destroy what it was made from. That lets this list hold
  // C++ objects with destructors as well as host objects that need host::object_destroy, as
  // combo_axis adds them.
  std::vector<std::shared_ptr<void>> objects;  // destroyed with the arena
  // The bytes are zero, and the fillers rely on it: members that no key sets read as 0 or null.
  // For a size of 0 the address may be null, which is why many callers ask for one element more
  // than they need.
  uint8_t* make(size_t size) { return blocks.emplace_back(size, 0).data(); }
  template <class T>
  T* own() {
    // For types that need their constructor and destructor to run. Plain records use make(), which
    // only hands out zeroed bytes.
    auto p = std::make_shared<T>();
    objects.push_back(p);
    return p.get();
  }
};

template <class T>
void put(uint8_t* record, int32_t offset, T v) {
  // The type T decides how many bytes are written, so callers name it explicitly. Copying the
  // bytes also avoids any demand on the alignment of the offset.
  std::memcpy(record + offset, &v, sizeof v);
}

// A missing value is handed on as the host's missing NaN, so it reaches double and float fields as
// data. The caller must make sure that the entry has a value at `i`.
double number_value(const host::RequestEntry& e, size_t i = 0) {
  const host::RequestValue& v = e.values[i];
  if (v.is_text) refuse(e.line, "the value of '" + e.key + "' is a number, not a text");
  if (v.missing) return missing_value_nan();
  return v.number;
}

// Goes through number_value, so texts are refused there first. A missing value arrives as NaN and
// is refused here because NaN differs from itself. With the range 0 to 255, both 256 and 1.5 are
// refused, while 7 is returned.
int64_t integer_value(const host::RequestEntry& e, size_t i, int64_t low, int64_t high) {
  const double d = number_value(e, i);
  // The range is tested before the value is cast to a 64-bit integer and back. The cast is only
  // reached for numbers within `low` and `high`, where it is defined.
  if (d != d || d < static_cast<double>(low) || d > static_cast<double>(high) ||
      d != static_cast<double>(static_cast<int64_t>(d))) {
    refuse(e.line, "the value of '" + e.key + "' is not an integer from " + std::to_string(low) +
                       " to " + std::to_string(high));
  }
  return static_cast<int64_t>(d);
}

// Returns a reference into the entry, so the text lives as long as the parsed request does.
const std::string& text_value(const host::RequestEntry& e, size_t i = 0) {
  const host::RequestValue& v = e.values[i];
  if (!v.is_text) refuse(e.line, "the value of '" + e.key + "' is a text, not a number");
  return v.text;
}

char letter_value(const host::RequestEntry& e, size_t i = 0) {
  const std::string& t = text_value(e, i);
  if (t.size() != 1) refuse(e.line, "'" + e.key + "' takes one character");
  return t[0];
}

// Called before the value is read at index 0. It refuses an empty list as well as one with several
// values, so it also guards that access.
void single(const host::RequestEntry& e) {
  if (e.values.size() != 1) refuse(e.line, "'" + e.key + "' takes one value, not a list");
}

// The list kinds call this only when the table names a count. The width matters because a 32-bit
// write into a 16-bit count would also change the two bytes behind it.
void set_count(uint8_t* record, const FieldSpec& f, int32_t n) {
  if (f.count_kind == Kind::I16) {
    put<int16_t>(record, f.count, static_cast<int16_t>(n));
  } else {
    put<int32_t>(record, f.count, n);
  }
}

// Writes one entry into its field; `given` collects the keys given, so that
// a count beside a list given explicitly is not replaced by its length.
void fill_field(uint8_t* record, const FieldSpec& f, const host::RequestEntry& e, Arena* arena) {
  // `arena` receives the storage of lists and texts that the record only points to. The record is
  // thus usable only while the arena lives. Every check refuses by throwing, which can leave the
  // record partly filled, and such a record is not handed to a converter.
  switch (f.kind) {
    case Kind::I16:
      single(e);
      put<int16_t>(record, f.offset, static_cast<int16_t>(integer_value(e, 0, -32768, 32767)));
      break;
    case Kind::I32:
      single(e);
      put<int32_t>(record, f.offset,
                   static_cast<int32_t>(integer_value(e, 0, INT32_MIN, INT32_MAX)));
      break;
    case Kind::U32:
      single(e);
      put<uint32_t>(record, f.offset, static_cast<uint32_t>(integer_value(e, 0, 0, UINT32_MAX)));
      break;
    case Kind::U8:
      single(e);
      put<uint8_t>(record, f.offset, static_cast<uint8_t>(integer_value(e, 0, 0, 255)));
      break;
    case Kind::F64:
      single(e);
      // number_value turns a missing value into NaN, so a request can state a missing number here,
      // unlike in the integer kinds, where it is refused.
      put<double>(record, f.offset, number_value(e));
      break;
    case Kind::F32:
      single(e);
      put<float>(record, f.offset, static_cast<float>(number_value(e)));
      break;
    case Kind::Letter:
      single(e);
      put<char>(record, f.offset, letter_value(e));
      break;
    case Kind::Letter16:
      single(e);
      put<int16_t>(record, f.offset, static_cast<int16_t>(static_cast<uint8_t>(letter_value(e))));
      break;
    case Kind::Letters:
      if (e.values.size() > static_cast<size_t>(f.width)) {
        refuse(e.line, "'" + e.key + "' takes at most " + std::to_string(f.width) + " letters");
      }
      for (size_t i = 0; i < e.values.size(); ++i) {
        put<char>(record, f.offset + static_cast<int32_t>(i), letter_value(e, i));
      }
      break;
    case Kind::Field: {
      single(e);
      const std::string& t = text_value(e);
      if (t.size() > static_cast<size_t>(f.width)) {
        refuse(e.line, "the text of '" + e.key + "' is longer than its " + std::to_string(f.width) +
                           " characters");
      }
      // The whole field is blanked before the text is copied in. Giving a key a second time with a
      // shorter text therefore leaves no tail of the first one.
      std::memset(record + f.offset, ' ', static_cast<size_t>(f.width));
      std::memcpy(record + f.offset, t.data(), t.size());
      if (f.length != kNone) put<int32_t>(record, f.length, static_cast<int32_t>(t.size()));
      break;
    }
    case Kind::Counted: {
      single(e);
      const std::string& t = text_value(e);
      if (t.size() > static_cast<size_t>(f.width)) {
        refuse(e.line, "the text of '" + e.key + "' is longer than its " + std::to_string(f.width) +
                           " characters");
      }
      // For the text `abc` in a field of width 32 this stores the length 3, blanks all 32
      // characters and puts `abc` at their start. The stored length tells the text from its
      // padding.
      put<int16_t>(record, f.offset, static_cast<int16_t>(t.size()));
      std::memset(record + f.offset + 2, ' ', static_cast<size_t>(f.width));
      std::memcpy(record + f.offset + 2, t.data(), t.size());
      break;
    }
    case Kind::ListF64: {
      // An empty list cannot reach this point through fill_section, which refuses entries without
      // values.
      auto* v = reinterpret_cast<double*>(arena->make(e.values.size() * sizeof(double)));
      for (size_t i = 0; i < e.values.size(); ++i) v[i] = number_value(e, i);
      put<void*>(record, f.offset, v);
      if (f.count != kNone) set_count(record, f, static_cast<int32_t>(e.values.size()));
      break;
    }
    case Kind::ListI32: {
      auto* v = reinterpret_cast<int32_t*>(arena->make(e.values.size() * sizeof(int32_t)));
      for (size_t i = 0; i < e.values.size(); ++i) {
        v[i] = static_cast<int32_t>(integer_value(e, i, INT32_MIN, INT32_MAX));
      }
      put<void*>(record, f.offset, v);
      if (f.count != kNone) set_count(record, f, static_cast<int32_t>(e.values.size()));
      break;
    }
    case Kind::ListSlot16: {
      uint8_t* v = arena->make(e.values.size() * 16);
      for (size_t i = 0; i < e.values.size(); ++i) {
        const std::string& t = text_value(e, i);
        if (t.size() > 16) refuse(e.line, "a text of '" + e.key + "' is longer than 16 characters");
        std::memset(v + i * 16, ' ', 16);
        std::memcpy(v + i * 16, t.data(), t.size());
        // A text shorter than 16 characters gets a NUL right behind it, with blanks after that:
        // `ab` becomes a, b, NUL and 13 blanks. A text of exactly 16 characters fills the slot and
        // has no end mark.
        if (t.size() < 16) v[i * 16 + t.size()] = '\0';
      }
      put<void*>(record, f.offset, v);
      if (f.count != kNone) set_count(record, f, static_cast<int32_t>(e.values.size()));
      break;
    }
    case Kind::Values: {
      const bool texts = !e.values.empty() && e.values[0].is_text;
      if (texts) {
        uint8_t* v = arena->make(e.values.size() * sizeof(CharValueDescriptor));
        for (size_t i = 0; i < e.values.size(); ++i) {
          const std::string& t = text_value(e, i);
          char* copy = reinterpret_cast<char*>(arena->make(t.size() + 1));
          std::memcpy(copy, t.data(), t.size());
          auto* d = reinterpret_cast<CharValueDescriptor*>(v + i * sizeof(CharValueDescriptor));
          // Width and length are both the text's own size, so nothing is padded. The descriptor
          // points to a copy in the arena with one zero byte behind the text.
          d->width = static_cast<int64_t>(t.size());
          d->length = static_cast<int64_t>(t.size());
          d->text = copy;
        }
        put<void*>(record, f.offset, v);
      } else {
        auto* v = reinterpret_cast<double*>(arena->make(e.values.size() * sizeof(double)));
        for (size_t i = 0; i < e.values.size(); ++i) v[i] = number_value(e, i);
        put<void*>(record, f.offset, v);
      }
      if (f.count != kNone) set_count(record, f, static_cast<int32_t>(e.values.size()));
      break;
    }
    case Kind::Block: {
      single(e);
      const std::string& t = text_value(e);
      // One spare byte keeps the block's address usable for an empty text. The stored length does
      // not count it.
      uint8_t* v = arena->make(t.size() + 1);
      std::memcpy(v, t.data(), t.size());
      put<void*>(record, f.offset, v);
      put<int32_t>(record, f.offset + 8, static_cast<int32_t>(t.size()));
      break;
    }
    case Kind::Pair16:
      if (e.values.size() != 2) refuse(e.line, "'" + e.key + "' takes two numbers");
      put<int16_t>(record, f.offset, static_cast<int16_t>(integer_value(e, 0, -32768, 32767)));
      put<int16_t>(record, f.offset + 2, static_cast<int16_t>(integer_value(e, 1, -32768, 32767)));
      break;
    case Kind::PairU8:
      if (e.values.size() != 2) refuse(e.line, "'" + e.key + "' takes two bytes");
      for (int i = 0; i < 2; ++i) {
        const host::RequestValue& v = e.values[static_cast<size_t>(i)];
        // Each of the two values chooses its form for itself, so a request may mix a character and
        // a number, such as the letter A and 3.
        const uint8_t b =
            v.is_text ? static_cast<uint8_t>(letter_value(e, static_cast<size_t>(i)))
                      : static_cast<uint8_t>(integer_value(e, static_cast<size_t>(i), 0, 255));
        put<uint8_t>(record, f.offset + i, b);
      }
      break;
  }
  // Reached only after the value has been accepted. The bit is ORed in, so bits that other fields
  // set in the same byte are kept.
  if (f.given != kNone) record[f.given] |= f.given_bit;
}

// Blank characters of a fresh record: texts and letters are blank when unset.
template <size_t N>
void blank_fields(uint8_t* record, const FieldSpec (&fields)[N]) {
  // Counted texts are left alone here, because the zero length of a fresh record already says that
  // they are empty. Call this before fill_section, since it would wipe the texts that section
  // wrote.
  for (const FieldSpec& f : fields) {
    if (f.kind == Kind::Field || f.kind == Kind::Letters) {
      std::memset(record + f.offset, ' ', static_cast<size_t>(f.width));
    } else if (f.kind == Kind::Letter) {
      record[f.offset] = ' ';
    }
  }
}

// Applies the entries in file order, so when a key is repeated the last one stays. Keys the table
// does not know must be in `extra_keys`, which the caller reads itself, and anything else is
// refused. This is how a misspelt key is reported with its line instead of being ignored.
template <size_t N>
void fill_section(uint8_t* record, const FieldSpec (&fields)[N], const host::RequestSection& s,
                  Arena* arena, const std::vector<std::string>& extra_keys = {}) {
  // Counts given explicitly win over the length of their lists.
  std::vector<const host::RequestEntry*> counts;
  for (const host::RequestEntry& e : s.entries) {
    const FieldSpec* spec = nullptr;
    for (const FieldSpec& f : fields) {
      if (e.key == f.key) spec = &f;
    }
    if (spec == nullptr) {
      bool extra = false;
      for (const std::string& k : extra_keys) extra |= k == e.key;
      if (!extra) refuse(e.line, "unknown key '" + e.key + "' in [" + s.kind + "]");
      // An extra key is passed over without any check of its values. The caller that looks it up
      // has to test the number and the type of the values itself.
      continue;
    }
    if (e.values.empty()) refuse(e.line, "'" + e.key + "' has no value");
    fill_field(record, *spec, e, arena);
    for (const FieldSpec& f : fields) {
      // Asks whether some list in the table uses the field just written as its count. Fields
      // without a count hold -1 there, which matches no real offset.
      if (f.count == spec->offset) counts.push_back(&e);
    }
  }
  // Writes the explicit counts a second time after all lists. With `count_for_2764 = 2` and a list
  // of five doubles, the count ends as 2 whichever of the two comes first in the request.
  for (const host::RequestEntry* e : counts) {
    for (const FieldSpec& f : fields) {
      if (e->key == f.key) fill_field(record, f, *e, arena);
    }
  }
}

// Returns the first entry with the key, or null. The pointer leads into the section, which belongs
// to the parsed request.
const host::RequestEntry* find_entry(const host::RequestSection& s, std::string_view key) {
  for (const host::RequestEntry& e : s.entries) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

// --- one request

struct Conversion {
  std::string converter;
  std::string template_name;
  // Message group and number of each host message that messages_since found for this conversion.
  std::vector<std::pair<int32_t, int32_t>> messages;
  std::vector<std::string> calls;
  // Already JSON text. The default `null` keeps the document valid when the converter delivers no
  // tree or data.
  std::string tree = "null";
  std::string data = "null";
  int32_t charts = 0;
  size_t columns = 0, rows = 0;
  // The result of storing the graph, as the sink receives it. It stays ST_OK when the sink was not
  // called, so a conversion that delivered nothing does not by itself fail the command.
  Status stored = ST_OK;
  // When this is not empty, the printed line shows it in place of the chart, column and row
  // counts. Annotate requests use it as well, for their number of entries.
  std::string object;  // AXIS and LEGEND requests: the object's class and name
};

struct Run {
  // The last element is the conversion in progress. The sink and the run functions write to it, so
  // a run function that makes several graphs must append an element before each further converter
  // call.
  std::vector<Conversion> conversions;
  const GraphConverterTable* table = nullptr;
  // The output object made once in run_graph_convert and shared by all requests. The converters
  // receive it as creator and as output object.
  void* output = nullptr;
  bool failed = false;
  // The axes and legends the last completed graph holds: the root destroys
  // them; the procedure destroys the others it made.
  std::vector<void*> attached;
};

// The objects of a root's list (axes 1690, legends 1692).
void list_objects(void* root, int16_t list_id, std::vector<void*>* out) {
  // Asks the root for the list, the list for its item count, and then fetches the items one at a
  // time. Any step that fails or holds nothing leaves `out` as it is, so a null root yields no
  // objects.
  ArgRecord l = arg_empty(list_id, AT_OBJECT);
  if (root == nullptr || object_get_attributes(root, 1, &l) < 0 || arg_not_held(l) != 0) return;
  void* list = l.as_ptr();
  ArgRecord n = arg_empty(ATTR_ITEM_COUNT, AT_INT);
  if (list == nullptr || object_get_attributes(list, 1, &n) < 0) return;
  // The list's items are numbered from 1, so the loop includes the count itself.
  for (int32_t i = 1; i <= n.as_int(); ++i) {
    ArgRecord g[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM, AT_OBJECT)};
    if (invoke_method(list, nullptr, MID_GET, 2, g) >= 0) out->push_back(g[1].as_ptr());
  }
}

// Called through the host's graph sink when a converter delivers a graph. It copies what the
// report needs into the current conversion as text and numbers, so the report does not depend on
// the objects afterwards. At least one conversion must have been added before a converter runs.
void sink(void* context, void* root, void* data, const std::string&, Status stored) {
  auto* run = static_cast<Run*>(context);
  Conversion& c = run->conversions.back();
  c.template_name = host::object_name_text(root);
  c.tree = graph_tree_json(root);
  c.data = graph_data_json(data);
  if (const host::GraphData* d = host::graph_data_of(data)) {
    c.calls = d->call_texts();
    c.columns = d->columns.size();
    c.rows = d->rows.size();
  }
  // The argument keeps its empty value when there is no root to ask, and the chart count is taken
  // from it in either case.
  ArgRecord n = arg_empty(GA_CHART_COUNT, AT_INT);
  if (root != nullptr) object_get_attributes(root, 1, &n);
  c.charts = n.as_int();
  c.stored = stored;
  // Replaces the list of the graph before. The run functions that look at `attached` after a
  // converter call then see the objects of the graph just completed.
  run->attached.clear();
  list_objects(root, GA_AXIS_LIST, &run->attached);
  list_objects(root, GA_LEGEND_LIST, &run->attached);
}

// The CSV records fed through a rows handle into the control block's cells.
struct CsvRows {
  // Must stay the first member. csv_read receives only the handle's address and converts it back
  // to the address of the whole structure.
  RowsHandle handle{};
  const host::Listing* listing = nullptr;
  // Record 0 holds the column headings, so the data starts at 1. Setting this back to 1 makes the
  // handle deliver the file again, which run_curve does before each call.
  size_t next = 1;
  // One column feeds one cell. In the targets built here either `number` or `text` is set and the
  // other is null, according to the type of the cell in the control block.
  struct Target {
    const host::ListingColumn* column;
    double* number;
    CharValueDescriptor* text;
  };
  std::vector<Target> targets;
};

// Delivers one CSV record by writing into the cells that the targets point to. At the end it
// clears the current row and reports ST_NOT_FOUND. The control block must therefore stay at its
// address while the converter reads.
Status csv_read(RowsHandle* h, void*) {
  auto* rows = reinterpret_cast<CsvRows*>(h);
  if (rows->next >= rows->listing->data.records()) {
    h->current_row = nullptr;
    return ST_NOT_FOUND;
  }
  for (const CsvRows::Target& t : rows->targets) {
    const host::ListingCell cell = rows->listing->cell(rows->next, *t.column);
    if (t.number != nullptr) *t.number = cell.missing ? missing_value_nan() : cell.value;
    if (t.text != nullptr) {
      const auto width = static_cast<size_t>(t.text->width);
      // A text longer than the cell is cut to the cell's width, and a shorter one leaves blanks
      // behind it. `abcdef` in a cell of width 4 becomes `abcd` with length 4. Blanking first
      // removes what the previous record left.
      const size_t n = std::min(width, cell.text.size());
      std::memset(t.text->text, ' ', width);
      std::memcpy(t.text->text, cell.text.data(), n);
      t.text->length = static_cast<int64_t>(n);
    }
  }
  ++rows->next;
  // A non-null address marks that a row is present. It is the handle itself, since the values are
  // in the cells and no separate row record exists.
  h->current_row = h;
  return ST_OK;
}

struct Variable {
  std::string label;
  bool has_format = false;
  std::string format;
  int32_t width = 0, decimals = 0;
  // Bar-line charts: a line plot's statistic (0: by the column's type),
  // sort and label flags.
  int32_t statistic = 0;
  uint8_t sort_flags = 0, label_flags_1 = 0, label_flags_2 = 0;
};

// "num10.2" -> NUM, 10, 2.
Variable variable_of(const host::RequestSection& s) {
  // Turns a [variable] section into display attributes. The keys outside `label` and `format` are
  // read for the line plots of a bar-line chart, but they are accepted for each converter.
  Variable v;
  for (const host::RequestEntry& e : s.entries) {
    single(e);
    if (e.key == "label") {
      v.label = text_value(e);
    } else if (e.key == "format") {
      // A format given as a number becomes an empty text, which the check below refuses with the
      // same message as a malformed one.
      const std::string& t = e.values[0].is_text ? e.values[0].text : std::string();
      size_t i = 0;
      while (i < t.size() && (std::isalpha(static_cast<unsigned char>(t[i])) != 0 || t[i] == '$'))
        ++i;
      const size_t dot = t.find('.', i);
      // The name must have at least one letter or `$`, and a dot must follow somewhere after it.
      // Both conditions hold before the substrings are taken.
      if (i == 0 || dot == std::string::npos) refuse(e.line, "a format is written as num10.2");
      try {
        // In `num10.2` the name ends at index 3 and the dot is at 5, so the width is 10 and the
        // decimals are 2. `num8.` gives 8 and 0, and `num.` gives 0 for both, since an absent
        // number counts as 0.
        v.width = i < dot ? std::stoi(t.substr(i, dot - i)) : 0;
        v.decimals = dot + 1 < t.size() ? std::stoi(t.substr(dot + 1)) : 0;
      } catch (...) {
        refuse(e.line, "a format is written as num10.2");
      }
      v.format = t.substr(0, i);
      v.has_format = true;
    } else if (e.key == "statistic") {
      // Kept as given: the converter takes a code outside 1 to 6 its own way.
      v.statistic = static_cast<int32_t>(integer_value(e, 0, INT32_MIN, INT32_MAX));
    } else if (e.key == "sort_flags") {
      v.sort_flags = static_cast<uint8_t>(integer_value(e, 0, 0, 255));
    } else if (e.key == "label_flags_1") {
      v.label_flags_1 = static_cast<uint8_t>(integer_value(e, 0, 0, 255));
    } else if (e.key == "label_flags_2") {
      v.label_flags_2 = static_cast<uint8_t>(integer_value(e, 0, 0, 255));
    } else {
      refuse(e.line, "unknown key '" + e.key + "' in [variable]");
    }
  }
  return v;
}

struct Request {
  std::string path;
  host::GraphRequest parsed;
  std::string converter;
  int32_t converter_line = 1;
  std::string data;
  // These pointers, like `axes`, `legends` and `annotate_section`, lead into `parsed`. A copy of a
  // Request would still point into the sections of the original, so pass requests by reference and
  // keep the original alive.
  const host::RequestSection* options = nullptr;
  const host::RequestSection* chart = nullptr;
  std::vector<const host::RequestSection*> axes, legends;
  // Filled by name, so a later [variable] section for the same column replaces the earlier one.
  // Look-ups must convert the column name with host::upper first.
  std::map<std::string, Variable> variables;  // upper-case column names
  std::string annotate;                       // the annotate file
  const host::RequestSection* annotate_section = nullptr;
};

// The names accepted for `converter`. A new one also needs its branch in run_graph_convert,
// because a name without a branch falls through to run_statements, which treats anything but
// `axis` as a legend request.
constexpr std::string_view kConverters[] = {"tally",  "curve",   "terrain", "isoline",  "meter",
                                            "mosaic", "axis",    "legend",  "annotate", "rosette",
                                            "combo",  "widecol", "atlas"};

// Parses the file and sorts its sections into a Request. Unknown sections and sections the
// converter does not read are refused here. The keys inside most sections are checked only when
// the run function fills its records, while [variable] sections are parsed at once.
Request read_request(const std::string& path) {
  Request r;
  r.path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) refuse(0, "cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  int32_t line = 0;
  if (!host::graph_request_parse(text.str(), &r.parsed, &error, &line)) refuse(line, error);
  for (const host::RequestSection& s : r.parsed.sections) {
    if (s.kind.empty()) {
      for (const host::RequestEntry& e : s.entries) {
        single(e);
        if (e.key == "converter") {
          r.converter = text_value(e);
          r.converter_line = e.line;
          bool known = false;
          for (std::string_view c : kConverters) known |= c == r.converter;
          if (!known) refuse(e.line, "unknown converter '" + r.converter + "'");
        } else if (e.key == "data") {
          // A relative data path is taken from the folder of the request file and not from the
          // working directory. An absolute path replaces the folder, as the path operator does by
          // definition.
          r.data = (std::filesystem::path(path).parent_path() / text_value(e)).string();
        } else if (e.key == "annotate") {
          r.annotate = (std::filesystem::path(path).parent_path() / text_value(e)).string();
        } else {
          refuse(e.line, "unknown key '" + e.key + "' before the first section");
        }
      }
    } else if (s.kind == "options") {
      r.options = &s;
    } else if (s.kind == "chart") {
      r.chart = &s;
    } else if (s.kind == "axis") {
      r.axes.push_back(&s);
    } else if (s.kind == "legend") {
      r.legends.push_back(&s);
    } else if (s.kind == "annotate") {
      r.annotate_section = &s;
    } else if (s.kind == "variable") {
      // A repeated or badly written variable attribute is thus refused before any conversion has
      // started.
      r.variables[host::upper(s.name)] = variable_of(s);
    } else if (s.kind == "pattern" &&
               (r.converter == "tally" || r.converter == "curve" || r.converter == "combo" ||
                r.converter == "widecol" || r.converter == "atlas")) {
      // The test for this branch uses the converter's name as read so far. The `converter` key
      // stands before the first section, so it is known by the time a [pattern], [levels] or
      // [symbol] section is reached.
      continue;  // read with the chart
    } else if (s.kind == "levels" && r.converter == "atlas") {
      continue;  // read with the chart
    } else if ((s.kind == "symbol" || s.kind == "pointlabel" || s.kind == "right") &&
               r.converter == "curve") {
      continue;  // read with the chart
    } else if (s.kind == "symbol" && r.converter == "combo") {
      continue;  // read with the chart
    } else {
      refuse(s.line, "[" + s.kind + "] is not read by this converter");
    }
  }
  if (r.converter.empty()) refuse(1, "the request names no converter");
  if ((r.converter == "meter" || r.converter == "mosaic") &&
      (!r.axes.empty() || !r.legends.empty())) {
    // Reports the line of the first [axis] section if there is one, otherwise that of the first
    // [legend] section.
    refuse((!r.axes.empty() ? r.axes[0] : r.legends[0])->line,
           "the " + r.converter + " converter reads no [axis] or [legend] section");
  }
  return r;
}

// The options of a request change a fresh default block.
// The head of the graph session's font alias list.
void font_aliases_set(FontAliasNode* head) {
  // Copies the pointer itself into the session's graph record. The nodes are not copied, so they
  // must outlive their use or the list must be reset with null. Without a library entry or a graph
  // record the call does nothing.
  GraphLibraryEntry* entry = graph_library_entry_find(nullptr);
  if (entry != nullptr && entry->graph_record != nullptr)
    std::memcpy(entry->graph_record + kSessionFontAliases, &head, sizeof head);
}

// `font_alias = NAME=TEXT, ...`: the session's font aliases for the request.
FontAliasNode* font_aliases(const host::RequestEntry& e, Arena* arena) {
  // Builds the list in the order of the request. `link` points to the place where the next node's
  // address belongs, first `head` and then the `next` member of the latest node, so no special
  // case for the first node is needed.
  FontAliasNode* head = nullptr;
  FontAliasNode** link = &head;
  for (size_t i = 0; i < e.values.size(); ++i) {
    const std::string& t = text_value(e, i);
    const size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0 || eq > 8)
      refuse(e.line, "a font alias is NAME=TEXT with a name of 1 to 8 characters");
    if (t.size() - eq - 1 > 258) refuse(e.line, "a font alias's text takes at most 258 characters");
    auto* node = reinterpret_cast<FontAliasNode*>(arena->make(sizeof(FontAliasNode)));
    std::memset(node->alias, ' ', sizeof node->alias);
    std::memcpy(node->alias, t.data(), eq);
    // For `ABC=Text` the equals sign is at 3, so the alias is `ABC` with five blanks and the
    // length is 8 - 3 - 1 = 4. Only the first equals sign divides the entry, so the text may
    // contain more of them. An empty text has length 0.
    node->length = static_cast<int16_t>(t.size() - eq - 1);
    std::memcpy(node->replacement, t.data() + eq + 1, t.size() - eq - 1);
    *link = node;
    link = &node->next;
  }
  return head;
}

// The request's [options] default_legend_byte, else `fallback`.
uint8_t default_legend_byte(const Request& r, uint8_t fallback) {
  // Shared by options_apply and run_widecol, which pass different fallbacks. An explicit value
  // from the request wins in both.
  const host::RequestEntry* e =
      r.options != nullptr ? find_entry(*r.options, "default_legend_byte") : nullptr;
  if (e == nullptr) return fallback;
  single(*e);
  return static_cast<uint8_t>(integer_value(*e, 0, 0, 255));
}

// Rebuilds the session's options block for one request, so settings of the request before do not
// carry over. It does nothing when the session has no library entry or options block.
void options_apply(const Request& r, Arena* arena) {
  GraphLibraryEntry* entry = graph_library_entry_find(nullptr);
  GraphOptionsBlock* b = entry != nullptr ? graph_options_block_get(entry, nullptr) : nullptr;
  if (b == nullptr) return;
  // The name table belongs to the block across requests. It is saved before the block is cleared
  // and put back after the defaults are set, otherwise the pointer would be lost.
  void* table = b->name_table;
  std::memset(b, 0, sizeof *b);
  graph_options_block_defaults(b);
  b->name_table = table;
  font_aliases_set(nullptr);
  // Legends nobody asked for are made unless a request turns them off.
  if (entry->colours != nullptr) entry->colours->default_legend = default_legend_byte(r, 1);
  if (r.options == nullptr) return;
  // The two extra keys do not belong to the options block. One goes to the session's font aliases
  // and the other to the colour record, where it was stored just above.
  fill_section(reinterpret_cast<uint8_t*>(b), kOptionFields, *r.options, arena,
               {"font_alias", "default_legend_byte"});
  if (const host::RequestEntry* e = find_entry(*r.options, "font_alias"))
    font_aliases_set(font_aliases(*e, arena));
}

const host::ListingColumn& csv_column(const host::Listing& listing, const std::string& name,
                                      int32_t line) {
  // Compares names without regard to case and returns a reference into the listing. Callers keep
  // that address in reader targets, so the listing must outlive the conversion. A name that is not
  // found is refused with the given line.
  for (const host::ListingColumn& c : listing.columns) {
    if (host::upper(c.name) == host::upper(name)) return c;
  }
  refuse(line, "the data has no column '" + name + "'");
}

// Copies name and label into the arena, because the record holds only addresses. The name has the
// spelling of the CSV heading, and the label is empty when the request has no [variable] section
// for the column.
VariableRecord variable_record(const Request& r, const host::ListingColumn& c, Arena* arena) {
  VariableRecord v{};
  auto it = r.variables.find(host::upper(c.name));
  const std::string label = it != r.variables.end() ? it->second.label : std::string();
  char* name = reinterpret_cast<char*>(arena->make(c.name.size() + 1));
  std::memcpy(name, c.name.data(), c.name.size());
  char* text = reinterpret_cast<char*>(arena->make(label.size() + 1));
  std::memcpy(text, label.data(), label.size());
  v.name = name;
  v.name_length = static_cast<int16_t>(c.name.size());
  v.label = text;
  v.label_length = static_cast<int16_t>(label.size());
  v.display_width = static_cast<int16_t>(c.width);
  return v;
}

// Blanks the 32 characters and copies the name to their start, so both the length and the padded
// form can be used. Names over 32 characters are refused and not cut.
void counted_name(CountedName<32>* out, const std::string& name, int32_t line) {
  if (name.size() > 32) refuse(line, "the column name '" + name + "' is longer than 32 characters");
  out->length = static_cast<int16_t>(name.size());
  std::memset(out->text, ' ', sizeof out->text);
  std::memcpy(out->text, name.data(), name.size());
}

// A blank text cell as wide as the column, for csv_read to fill. The width is at least 1, so that
// a column whose width is 0 still gets storage.
CharValueDescriptor text_cell(const host::ListingColumn& c, Arena* arena) {
  CharValueDescriptor d{};
  d.width = c.width > 0 ? c.width : 1;
  d.text = reinterpret_cast<char*>(arena->make(static_cast<size_t>(d.width)));
  std::memset(d.text, ' ', static_cast<size_t>(d.width));
  return d;
}

// Describes the identification, colour and size columns in the control block and connects each of
// them with a cell. The converter then pulls the records through the rows handle, with csv_read
// refilling those cells. The size column is required, the other two are optional.
void run_mosaic(Run* run, const Request& r, const host::Listing* listing, Arena* arena) {
  auto* m = reinterpret_cast<MosaicControl*>(arena->make(sizeof(MosaicControl)));
  blank_fields(reinterpret_cast<uint8_t*>(m), kMosaicFields);
  std::memset(m->colour_descriptor.host_part, 0, sizeof m->colour_descriptor.host_part);
  if (r.chart != nullptr) {
    fill_section(reinterpret_cast<uint8_t*>(m), kMosaicFields, *r.chart, arena,
                 {"identification", "colour", "size"});
  }
  const int32_t chart_line = r.chart != nullptr ? r.chart->line : 1;
  const host::RequestEntry* ids =
      r.chart != nullptr ? find_entry(*r.chart, "identification") : nullptr;
  const host::RequestEntry* colour = r.chart != nullptr ? find_entry(*r.chart, "colour") : nullptr;
  const host::RequestEntry* size = r.chart != nullptr ? find_entry(*r.chart, "size") : nullptr;
  if (size == nullptr) refuse(chart_line, "a tile chart names its size column ('size')");
  if (listing == nullptr) refuse(chart_line, "a tile chart reads a data file ('data' or --data)");
  // The reader is owned by the arena and not by this function's stack, so the handle the control
  // block points to lasts as long as the block itself.
  auto* rows = arena->own<CsvRows>();
  rows->listing = listing;
  rows->handle.read = &csv_read;
  rows->handle.cursor = &rows->handle;
  const size_t n = ids != nullptr ? ids->values.size() : 0;
  // Each array has room for one more element than there are columns. Without identification
  // columns the addresses are then still not null, and the extra element is zero.
  auto* types = reinterpret_cast<int32_t*>(arena->make(n * 4 + 4));
  auto* flags = reinterpret_cast<int32_t*>(arena->make(n * 4 + 4));
  auto* widths = reinterpret_cast<int32_t*>(arena->make(n * 4 + 4));
  auto* decimals = reinterpret_cast<int32_t*>(arena->make(n * 4 + 4));
  auto* format_ids = reinterpret_cast<int32_t*>(arena->make(n * 4 + 4));
  auto* numbers = reinterpret_cast<double*>(arena->make(n * 8 + 8));
  auto* texts =
      reinterpret_cast<CharValueDescriptor*>(arena->make((n + 1) * sizeof(CharValueDescriptor)));
  auto* names = reinterpret_cast<CountedName<32>*>(arena->make((n + 1) * sizeof(CountedName<32>)));
  auto* variables =
      reinterpret_cast<VariableRecord*>(arena->make((n + 1) * sizeof(VariableRecord)));
  // Leaves the four outputs at zero when the column has no format. The flag alone tells whether
  // width, decimals and id mean anything.
  auto format_of = [&](const host::ListingColumn& c, int32_t* flag, int32_t* w, int32_t* d,
                       int32_t* id) {
    auto it = r.variables.find(host::upper(c.name));
    if (it == r.variables.end() || !it->second.has_format) return;
    *flag = 1;
    *w = it->second.width;
    *d = it->second.decimals;
    *id = host::symbol_name_id(it->second.format);
  };
  for (size_t i = 0; i < n; ++i) {
    const host::ListingColumn& c = csv_column(*listing, text_value(*ids, i), ids->line);
    counted_name(&names[i], c.name, ids->line);
    variables[i] = variable_record(r, c, arena);
    // The type code is 1 for numbers and 2 for characters, the same coding as in the other control
    // blocks that are filled here.
    types[i] = c.numeric ? 1 : 2;
    format_of(c, &flags[i], &widths[i], &decimals[i], &format_ids[i]);
    if (c.numeric) {
      // The cell chosen here has to agree with the type code above. Numbers go into the array of
      // doubles and texts into a descriptor, both at the column's own index.
      rows->targets.push_back({&c, &numbers[i], nullptr});
    } else {
      texts[i] = text_cell(c, arena);
      rows->targets.push_back({&c, nullptr, &texts[i]});
    }
  }
  m->identification_count = static_cast<int32_t>(n);
  m->identification_types = types;
  m->format_flags = flags;
  m->format_widths = widths;
  m->format_decimals = decimals;
  m->identification_format_ids = format_ids;
  m->numeric_cells = numbers;
  m->character_cells = texts;
  m->identification_names = names;
  m->variables = variables;
  if (colour != nullptr) {
    single(*colour);
    const host::ListingColumn& c = csv_column(*listing, text_value(*colour), colour->line);
    counted_name(&m->colour_name, c.name, colour->line);
    m->colour_variable = variable_record(r, c, arena);
    m->colour_type = c.numeric ? 1 : 2;
    format_of(c, &m->colour_format[0], &m->colour_format[1], &m->colour_format[2],
              &m->colour_format_id);
    if (c.numeric) {
      rows->targets.push_back({&c, &m->colour_cell, nullptr});
    } else {
      m->colour_descriptor = text_cell(c, arena);
      rows->targets.push_back({&c, nullptr, &m->colour_descriptor});
    }
  }
  // `size` was checked for null further up, and the column must be numeric because its cell is a
  // double.
  single(*size);
  const host::ListingColumn& sc = csv_column(*listing, text_value(*size), size->line);
  if (!sc.numeric) refuse(size->line, "the size column '" + sc.name + "' is not numeric");
  counted_name(&m->size_name, sc.name, size->line);
  m->size_variable = variable_record(r, sc, arena);
  format_of(sc, &m->size_format[0], &m->size_format[1], &m->size_format[2], &m->size_format_id);
  rows->targets.push_back({&sc, &m->size_cell, nullptr});
  m->procedure = &rows->handle;
  m->creator = run->output;
  m->output_object = run->output;
  auto* legends = reinterpret_cast<void**>(arena->make(sizeof(void*)));
  m->legend_list = legends;
  // Entry 13 of the converter table is the mosaic converter. It reads the rows during this call,
  // so all cells and targets must be complete before it.
  run->table->entries[13](m, nullptr, nullptr, nullptr);
}

// --- the stand-in bar and pie chart procedure

// A class column's distinct values in ascending order (numbers by value,
// texts by bytes); records with an empty field are left out (-1).
struct ClassValues {
  // Holds the levels of one column and, for each CSV record, the position of its level. Only one
  // of the two value lists is filled, according to the column's type.
  const host::ListingColumn* column = nullptr;
  std::vector<double> numbers;
  std::vector<std::string> texts;
  // Indexed by the record number itself, so element 0, the heading, stays at -1. Any user has to
  // skip negative positions before computing a cell from them.
  std::vector<int32_t> index;  // per CSV record
  int32_t count() const {
    return static_cast<int32_t>(column->numeric ? numbers.size() : texts.size());
  }
};

// Works in two passes. The first collects the values, which are then sorted and stripped of
// duplicates, and the second finds the position of each record's value. The values 3, 1, missing,
// 3 give the levels 1, 3 and the positions 1, 0, -1, 1.
ClassValues class_values(const host::Listing& listing, const host::ListingColumn& c) {
  ClassValues v;
  v.column = &c;
  const size_t records = listing.data.records();
  for (size_t r = 1; r < records; ++r) {
    const host::ListingCell cell = listing.cell(r, c);
    if (c.numeric) {
      if (!cell.missing) v.numbers.push_back(cell.value);
    } else if (!cell.text.empty()) {
      v.texts.emplace_back(cell.text);
    }
  }
  std::sort(v.numbers.begin(), v.numbers.end());
  v.numbers.erase(std::unique(v.numbers.begin(), v.numbers.end()), v.numbers.end());
  std::sort(v.texts.begin(), v.texts.end());
  v.texts.erase(std::unique(v.texts.begin(), v.texts.end()), v.texts.end());
  v.index.assign(records, -1);
  for (size_t r = 1; r < records; ++r) {
    const host::ListingCell cell = listing.cell(r, c);
    if (c.numeric) {
      if (cell.missing) continue;
      // The search hits exactly, because each value that is looked up was put into the list in the
      // first pass. That is why no comparison follows it.
      auto it = std::lower_bound(v.numbers.begin(), v.numbers.end(), cell.value);
      v.index[r] = static_cast<int32_t>(it - v.numbers.begin());
    } else if (!cell.text.empty()) {
      auto it = std::lower_bound(v.texts.begin(), v.texts.end(), std::string(cell.text));
      v.index[r] = static_cast<int32_t>(it - v.texts.begin());
    }
  }
  return v;
}

// The cell is as wide as the larger of `width` and the text, so nothing is cut. With width 0 it
// fits the text, and `length` gives the size without the padding.
CharValueDescriptor text_value_cell(const std::string& t, int32_t width, Arena* arena) {
  CharValueDescriptor d{};
  const auto w = static_cast<size_t>(std::max<int32_t>(width, static_cast<int32_t>(t.size())));
  d.text = reinterpret_cast<char*>(arena->make(w + 1));
  std::memset(d.text, ' ', w);
  std::memcpy(d.text, t.data(), t.size());
  d.width = static_cast<int64_t>(w);
  d.length = static_cast<int64_t>(t.size());
  return d;
}

// The chart variable record of a class column with its values.
void chart_variable(ChartVariable* out, const Request& r, const host::ListingColumn& c,
                    const ClassValues* values, Arena* arena) {
  // Takes name and label from variable_record and adds type, format and, when `values` is given,
  // the list of levels. A null `values` is used for columns that are measured and not classified,
  // and then the count stays 0.
  const VariableRecord base = variable_record(r, c, arena);
  out->name = base.name;
  out->name_length = base.name_length;
  out->label = base.label;
  out->label_length = base.label_length;
  out->type = c.numeric ? 1 : 2;
  out->character_width = std::max(c.width, 1);
  auto it = r.variables.find(host::upper(c.name));
  if (it != r.variables.end() && it->second.has_format) {
    out->has_format = 1;
    out->format_id = static_cast<uint32_t>(host::symbol_name_id(it->second.format));
    out->format_width = it->second.width;
    out->format_decimals = it->second.decimals;
  }
  if (values == nullptr) return;
  const int32_t n = values->count();
  out->value_count = n;
  if (c.numeric) {
    // The extra element keeps the address valid for a column without levels.
    auto* v = reinterpret_cast<double*>(arena->make(static_cast<size_t>(n) * 8 + 8));
    for (int32_t i = 0; i < n; ++i) v[i] = values->numbers[static_cast<size_t>(i)];
    out->values = v;
  } else {
    auto* v = reinterpret_cast<CharValueDescriptor*>(
        arena->make((static_cast<size_t>(n) + 1) * sizeof(CharValueDescriptor)));
    for (int32_t i = 0; i < n; ++i)
      v[i] = text_value_cell(values->texts[static_cast<size_t>(i)], c.width, arena);
    out->values = v;
  }
}

// Finds an [axis] or [legend] section by name without regard to case. The first match wins. The
// result is not null, because a missing section is refused with the line of the entry that named
// it.
const host::RequestSection* section_named(const std::vector<const host::RequestSection*>& list,
                                          const std::string& name, int32_t line) {
  for (const host::RequestSection* s : list) {
    if (host::upper(s->name) == host::upper(name)) return s;
  }
  refuse(line, "the request has no section named '" + name + "'");
}

void annotate_file(Run* run, const Request& r, AnnotateContext* ctx, Arena* arena,
                   std::vector<AnnotateObservation>* observations);

// The annotation of one graph: the request's annotate file through entry 8
// before the chart converter, the end call after it.
struct Annotation {
  Run* run;
  AnnotateContext ctx{};
  std::vector<AnnotateObservation> observations;
  // Without an annotate file the context stays zeroed and its collection is null. annotate_file
  // does all its checks before its first converter call. If it refuses the file, this constructor
  // throws and the end call is not made, but then nothing has been started either.
  Annotation(Run* r_, const Request& r, Arena* arena) : run(r_) {
    if (!r.annotate.empty()) annotate_file(run, r, &ctx, arena, &observations);
  }
  // Sends the end observation when the scope closes, which also covers a failure after
  // construction. The object must therefore be declared before the chart converter's call and live
  // past it, since the chart's control block uses the collection.
  ~Annotation() {
    AnnotateObservation end{};
    end.end_flag = 1;
    run->table->entries[8](&end, &ctx, nullptr, nullptr);
  }
  // A copy would send the end call for the same context twice.
  Annotation(const Annotation&) = delete;
  Annotation& operator=(const Annotation&) = delete;
};

// The CSV column a [chart] key names, or null when the key is absent.
const host::ListingColumn* chart_column(const host::RequestSection& chart,
                                        const host::Listing& listing, const char* key) {
  // Leaves the type of the column to the caller. Only an unknown name or a list of names is
  // refused here.
  const host::RequestEntry* e = find_entry(chart, key);
  if (e == nullptr) return nullptr;
  single(*e);
  return &csv_column(listing, text_value(*e), e->line);
}

// The analysis variable record of a sum or mean chart's analysis column.
AnalysisVariable* analysis_record(const Request& r, const host::ListingColumn* analysis,
                                  Arena* arena) {
  // Without an analysis column the record is all zero but still present, so the control block has
  // an address in either case. The name and format come from chart_variable, with the narrower
  // format members cast to 16 bits.
  auto* av = reinterpret_cast<AnalysisVariable*>(arena->make(sizeof(AnalysisVariable)));
  if (analysis == nullptr) return av;
  ChartVariable a{};
  chart_variable(&a, r, *analysis, nullptr, arena);
  av->name = a.name;
  av->name_length = a.name_length;
  av->label = a.label;
  av->label_length = a.label_length;
  av->has_format = static_cast<int16_t>(a.has_format);
  av->format_id = a.format_id;
  av->format_width = static_cast<int16_t>(a.format_width);
  av->format_decimals = static_cast<int16_t>(a.format_decimals);
  return av;
}

// Axes and legends a converter did not take are the procedure's to destroy.
void destroy_untaken(std::initializer_list<void*> axes, void** legends, int32_t legend_count) {
  // Anything that is not null in these places counts as not taken. A caller must pass the control
  // block's members as they are after the converter call, not the addresses it stored before.
  for (void* a : axes) {
    if (a != nullptr) host::object_destroy(a);
  }
  for (int32_t i = 0; legends != nullptr && i < legend_count; ++i) {
    if (legends[i] != nullptr) host::object_destroy(legends[i]);
  }
}

// The cells of a bar chart: count, sum, standard error of the mean and
// the first URL of each cell; `cell_of` gives a record's cell or -1.
struct CellStatistics {
  // The arrays have one element per cell, in the order that the caller's `cell_of` defines.
  // `total` counts the records that entered any cell.
  int32_t* counts;
  double* sums;
  double* errors;
  CharValueDescriptor* links;
  int32_t total = 0;
};

// One pass over the records adds up count, sum and sum of squares, and a second pass over the
// cells derives the errors. The layout of the cells is left to `cell_of`, so the tally and combo
// charts share this with different orders.
template <class CellOf>
CellStatistics cell_statistics(const host::Listing& listing, size_t cells, CellOf cell_of,
                               const host::ListingColumn* analysis, bool sums,
                               const host::ListingColumn* url, Arena* arena) {
  CellStatistics s;
  s.counts = reinterpret_cast<int32_t*>(arena->make(cells * 4 + 4));
  s.sums = reinterpret_cast<double*>(arena->make(cells * 8 + 8));
  auto* squares = reinterpret_cast<double*>(arena->make(cells * 8 + 8));
  s.errors = reinterpret_cast<double*>(arena->make(cells * 8 + 8));
  s.links = reinterpret_cast<CharValueDescriptor*>(
      arena->make((cells + 1) * sizeof(CharValueDescriptor)));
  std::vector<bool> linked(cells, false);
  const size_t records = listing.data.records();
  for (size_t rec = 1; rec < records; ++rec) {
    const int64_t at = cell_of(rec);
    if (at < 0) continue;
    const auto q = static_cast<size_t>(at);
    double x = 0;
    if (analysis != nullptr) {
      const host::ListingCell a = listing.cell(rec, *analysis);
      // For a sum or mean chart a record without an analysis value is left out completely, also
      // from the count and the links. For the other statistics it is counted, with 0 as its
      // contribution to the sum.
      if (sums && a.missing) continue;
      x = a.missing ? 0 : a.value;
    }
    ++s.counts[q];
    ++s.total;
    s.sums[q] += x;
    squares[q] += x * x;
    // The first counted record of a cell decides its link, even when its text is empty. Later
    // records do not replace it.
    if (url != nullptr && !linked[q]) {
      const host::ListingCell u = listing.cell(rec, *url);
      s.links[q] = text_value_cell(std::string(u.text), 0, arena);
      linked[q] = true;
    }
  }
  for (size_t q = 0; q < cells; ++q) {
    const double c = s.counts[q];
    // A cell without records gets an empty text and not a null descriptor, so each cell has a
    // usable link when the chart has links.
    if (url != nullptr && !linked[q]) s.links[q] = text_value_cell("", 0, arena);
    // One value has no spread to estimate, and the division by count minus one would fail, so the
    // error is missing.
    if (s.counts[q] < 2) {
      s.errors[q] = missing_value_nan();
      continue;
    }
    // For the values 2 and 4 the count is 2, the sum 6 and the squares 20. The mean is 3, the
    // variance (20 - 2 * 9) / 1 = 2, and the error is the root of 2 / 2, which is 1. Rounding can
    // push the difference slightly below zero, so it is held at 0 before the root is taken.
    const double mean = s.sums[q] / c;
    const double variance = std::max(0.0, (squares[q] - c * mean * mean) / (c - 1));
    s.errors[q] = std::sqrt(variance / c);
  }
  return s;
}

// The style record of a bar chart from the [chart] keys.
TallyStyle* style_record(const host::RequestSection& chart, Arena* arena) {
  // The caller must have listed these keys as extra keys for fill_section, which otherwise refuses
  // them. The two names are blank padded to 16 characters, while the image is passed as an address
  // and a length.
  auto* style = reinterpret_cast<TallyStyle*>(arena->make(sizeof(TallyStyle)));
  std::memset(style->style_name, ' ', 16);
  std::memset(style->wall_colour, ' ', 16);
  for (const char* key : {"style_name", "wall_colour"}) {
    if (const host::RequestEntry* e = find_entry(chart, key)) {
      single(*e);
      const std::string& t = text_value(*e);
      if (t.size() > 16) refuse(e->line, std::string("'") + key + "' takes at most 16 characters");
      // The first letter is enough to tell the two keys of the loop apart. A third key would need
      // a different test.
      std::memcpy(key[0] == 's' ? style->style_name : style->wall_colour, t.data(), t.size());
    }
  }
  if (const host::RequestEntry* e = find_entry(chart, "background_image")) {
    single(*e);
    const std::string& t = text_value(*e);
    char* copy = reinterpret_cast<char*>(arena->make(t.size() + 1));
    std::memcpy(copy, t.data(), t.size());
    style->image = copy;
    style->image_length = static_cast<int64_t>(t.size());
  }
  if (const host::RequestEntry* e = find_entry(chart, "image_placement")) {
    single(*e);
    style->image_placement = static_cast<int32_t>(integer_value(*e, 0, INT32_MIN, INT32_MAX));
  }
  return style;
}

// Does the counting that the procedure does before its converter runs: finds the levels of the
// midpoint, group and subgroup columns, sorts the records into cells, converts the axis and legend
// statements and then calls the converter with the finished tables. No rows handle is involved.
void run_tally(Run* run, const Request& r, const host::Listing* listing, Arena* arena) {
  const int32_t line = r.chart != nullptr ? r.chart->line : 1;
  if (r.chart == nullptr) refuse(1, "a bar or pie chart request holds a [chart] section");
  auto* d = reinterpret_cast<TallyDescription*>(arena->make(sizeof(TallyDescription)));
  blank_fields(reinterpret_cast<uint8_t*>(d), kTallyFields);
  // blank_fields set this letter to a blank like the others. It is put back to zero before the
  // request is read, so that an absent unit is zero here.
  d->label_height_unit = '\0';
  // The indexes point into the variable array, where 0 is a real element, so -1 has to stand for
  // an absent column.
  d->group_index = d->subgroup_index = d->url_index = -1;
  const std::vector<std::string> extra = {
      "pattern_index", "midpoint",      "group",         "subgroup",         "analysis",
      "url",           "midpoint_axis", "response_axis", "group_axis",       "legend",
      "style_name",    "wall_colour",   "midpoints",     "background_image", "image_placement"};
  fill_section(reinterpret_cast<uint8_t*>(d), kTallyFields, *r.chart, arena, extra);
  const std::string_view statements = "BHVPDS";
  // The first letter alone selects the kind of chart. A request without a statement name has a
  // blank there, which is not in the list and is refused too.
  if (statements.find(d->statement_name[0]) == std::string_view::npos) {
    const host::RequestEntry* e = find_entry(*r.chart, "statement_name");
    refuse(e != nullptr ? e->line : line,
           "'statement_name' begins with B, H, V, P, D or S (block, horizontal bar, vertical "
           "bar, pie, donut, star)");
  }
  // Block and bar charts have axes, while the pie, donut and star forms go without any axis
  // object.
  const bool bars =
      d->statement_name[0] == 'B' || d->statement_name[0] == 'H' || d->statement_name[0] == 'V';
  if (listing == nullptr) refuse(line, "a bar or pie chart reads a data file ('data' or --data)");
  auto column_of = [&](const char* key) { return chart_column(*r.chart, *listing, key); };
  const host::ListingColumn* mid = column_of("midpoint");
  if (mid == nullptr) refuse(line, "a bar or pie chart names its midpoint column ('midpoint')");
  const host::ListingColumn* group = column_of("group");
  const host::ListingColumn* sub = column_of("subgroup");
  const host::ListingColumn* analysis = column_of("analysis");
  const host::ListingColumn* url = column_of("url");
  // Statistics 5 and 6 need a value for each record, so the analysis column becomes mandatory and
  // must be numeric. Its missing values then drop the record in cell_statistics.
  const bool sums = d->chart_statistic == 5 || d->chart_statistic == 6;
  if (sums && (analysis == nullptr || !analysis->numeric)) {
    const host::RequestEntry* e = find_entry(*r.chart, "analysis");
    refuse(e != nullptr ? e->line : line, "a sum or mean chart names a numeric 'analysis' column");
  }
  // Variables: 0 midpoint, 1 group, 2 subgroup (or detail).
  auto* vars = reinterpret_cast<ChartVariable*>(arena->make(3 * sizeof(ChartVariable)));
  ClassValues mv = class_values(*listing, *mid);
  // A listed set of midpoints replaces the distinct values.
  if (const host::RequestEntry* e = find_entry(*r.chart, "midpoints")) {
    if (d->midpoint_kind != 1 && d->midpoint_kind != 2)
      refuse(e->line, "'midpoints' needs midpoint_kind 1 (numbers) or 2 (texts)");
    // Listed midpoints keep the order of the request and are not sorted. This is why the positions
    // are found below by comparing one by one and not by a binary search.
    mv.numbers.clear();
    mv.texts.clear();
    for (size_t i = 0; i < e->values.size(); ++i) {
      if (d->midpoint_kind == 1) {
        mv.numbers.push_back(number_value(*e, i));
      } else {
        mv.texts.push_back(text_value(*e, i));
      }
    }
    // Records whose value is not in the list get position -1 and fall out of all cells. If the
    // list names a value twice, the later position is kept, since the loop runs on after a match.
    const size_t records = listing->data.records();
    for (size_t rec = 1; rec < records; ++rec) {
      const host::ListingCell cell = listing->cell(rec, *mid);
      mv.index[rec] = -1;
      for (size_t i = 0; i < (mid->numeric ? mv.numbers.size() : mv.texts.size()); ++i) {
        if (mid->numeric ? (!cell.missing && mv.numbers[i] == cell.value)
                         : cell.text == mv.texts[i]) {
          mv.index[rec] = static_cast<int32_t>(i);
        }
      }
    }
    if (mid->numeric != (d->midpoint_kind == 1))
      refuse(e->line, "'midpoint_kind' does not match the midpoint column's type");
  }
  chart_variable(&vars[0], r, *mid, &mv, arena);
  // Group and subgroup are entered further down only if their columns exist. The numbers 1 and 2
  // are their fixed places in the variable array.
  vars[0].group_index = vars[0].subgroup_index = -1;
  ClassValues gv, sv;
  // Without a group or subgroup the count is 1 and not 0, so the product of the three counts still
  // gives one cell per midpoint.
  int32_t g = 1, m = 1;
  if (group != nullptr) {
    gv = class_values(*listing, *group);
    chart_variable(&vars[1], r, *group, &gv, arena);
    vars[0].group_index = 1;
    d->group_index = 1;
    g = gv.count();
  }
  if (sub != nullptr) {
    sv = class_values(*listing, *sub);
    chart_variable(&vars[2], r, *sub, &sv, arena);
    vars[0].subgroup_index = 2;
    d->subgroup_index = 2;
    m = sv.count();
  }
  AnalysisVariable* av = analysis_record(r, analysis, arena);
  // The cells: count, sum, standard error of the mean and first link.
  const int32_t n = mv.count();
  const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(g) * static_cast<size_t>(m);
  const CellStatistics st = cell_statistics(
      *listing, cells,
      [&](size_t rec) -> int64_t {
        const int32_t i = mv.index[rec];
        const int32_t j = group != nullptr ? gv.index[rec] : 0;
        const int32_t k = sub != nullptr ? sv.index[rec] : 0;
        if (i < 0 || j < 0 || k < 0) return -1;
        // The group varies slowest and the subgroup fastest. With 3 midpoints, 2 groups and 2
        // subgroups, group 1, midpoint 2, subgroup 1 lands in (1 * 3 + 2) * 2 + 1 = 11, the last
        // of the 12 cells.
        return (static_cast<int64_t>(j) * n + i) * m + k;
      },
      analysis, sums, url, arena);
  vars[0].counts = st.counts;
  vars[0].sums = st.sums;
  vars[0].standard_errors = st.errors;
  vars[0].links = url != nullptr ? st.links : nullptr;
  vars[0].total_count = st.total;
  if (url != nullptr) d->url_index = 0;
  d->style = style_record(*r.chart, arena);
  // Patterns: the [pattern] records, room for what the converter writes
  // (a record per value and one more) and an ending kind 0.
  std::vector<const host::RequestSection*> pattern_sections;
  for (const host::RequestSection& ps : r.parsed.sections) {
    if (ps.kind == "pattern") pattern_sections.push_back(&ps);
  }
  // Three midpoints and one [pattern] section give max(1, 4) + 1 = 5 slots. Five sections with
  // three midpoints give max(5, 4) + 1 = 6. The last slot is thus beyond both the given patterns
  // and the written ones.
  const size_t slots = std::max(pattern_sections.size(), static_cast<size_t>(n) + 1) + 1;
  auto* patterns =
      reinterpret_cast<PatternDefinition*>(arena->make(slots * sizeof(PatternDefinition)));
  for (size_t i = 0; i < pattern_sections.size(); ++i) {
    auto* rec = reinterpret_cast<uint8_t*>(&patterns[i]);
    blank_fields(rec, kPatternFields);
    fill_section(rec, kPatternFields, *pattern_sections[i], arena, {"image_name"});
    if (const host::RequestEntry* e = find_entry(*pattern_sections[i], "image_name")) {
      single(*e);
      const std::string& t = text_value(*e);
      char* copy = reinterpret_cast<char*>(arena->make(t.size() + 1));
      std::memcpy(copy, t.data(), t.size());
      patterns[i].image = copy;
      patterns[i].image_length = static_cast<int32_t>(t.size());
    }
  }
  // The unused slots get blank texts, and their kind stays 0 from the zeroed arena.
  for (size_t i = pattern_sections.size(); i < slots; ++i) {
    std::memset(patterns[i].value, ' ', sizeof patterns[i].value);
    std::memset(patterns[i].colour, ' ', sizeof patterns[i].colour);
  }
  auto* c = reinterpret_cast<TallyControl*>(arena->make(sizeof(TallyControl)));
  c->pattern_count = static_cast<int32_t>(pattern_sections.size());
  if (const host::RequestEntry* e = find_entry(*r.chart, "pattern_index")) {
    single(*e);
    c->pattern_index = static_cast<int32_t>(integer_value(*e, 0, INT32_MIN, INT32_MAX));
  }
  c->description = d;
  c->variables = vars;
  c->analysis = av;
  c->patterns = patterns;
  c->creator = run->output;
  c->output_object = run->output;
  // Axes for bar statements: from the named [axis] sections, else a blank statement.
  auto axis_of = [&](const char* key, int32_t number) -> void* {
    // Converts one axis statement and returns its object, or null. `key` names the request entry
    // with the section's name, and `number` travels to the converter as a pointer-sized integer in
    // the fourth argument. The statement is converted even when the request names no section.
    auto* a = reinterpret_cast<AxisStatement*>(arena->make(sizeof(AxisStatement)));
    blank_fields(reinterpret_cast<uint8_t*>(a), kAxisFields);
    // The procedure's order mode of the axis (its 1686 after the axis
    // statement's conversion): 2 when the procedure orders the midpoints by
    // the axis's own value list.
    const host::RequestEntry* mode = nullptr;
    if (const host::RequestEntry* e = find_entry(*r.chart, key)) {
      single(*e);
      const host::RequestSection& s = *section_named(r.axes, text_value(*e), e->line);
      // `order_mode` is not part of the axis statement. It is allowed as an extra key here and set
      // on the finished object below. The other converters that read [axis] sections refuse the
      // key.
      fill_section(reinterpret_cast<uint8_t*>(a), kAxisFields, s, arena, {"order_mode"});
      mode = find_entry(s, "order_mode");
      if (mode != nullptr) single(*mode);
    }
    void* object = nullptr;
    // Entry 4 of the converter table makes an axis object from a statement, and entry 5 further
    // down does the same for legends.
    run->table->entries[4](run->output, a, &object,
                           reinterpret_cast<void*>(static_cast<intptr_t>(number)));
    // Has to follow the conversion, since there is no object to set the attribute on before.
    // Values outside 0 to 2 are refused.
    if (mode != nullptr && object != nullptr) {
      ArgRecord m = arg_int(GA_AXIS_1686, static_cast<int32_t>(integer_value(*mode, 0, 0, 2)));
      object_set_attributes(object, 1, &m);
    }
    return object;
  };
  if (bars) {
    c->midpoint_axis = axis_of("midpoint_axis", 1);
    c->response_axis = axis_of("response_axis", 2);
    if (group != nullptr) c->group_axis = axis_of("group_axis", 3);
  }
  int32_t legend_count = 0;
  void** legend_list = nullptr;
  if (const host::RequestEntry* e = find_entry(*r.chart, "legend")) {
    single(*e);
    auto* l = reinterpret_cast<LegendStatement*>(arena->make(sizeof(LegendStatement)));
    blank_fields(reinterpret_cast<uint8_t*>(l), kLegendFields);
    fill_section(reinterpret_cast<uint8_t*>(l), kLegendFields,
                 *section_named(r.legends, text_value(*e), e->line), arena);
    run->table->entries[5](run->output, l, &legend_count, &legend_list);
  }
  c->legends = legend_list;
  c->legend_count = legend_count;
  // Declared after the last check of the request and before the converter call. Its destructor
  // runs when this function returns, so the collection stored in the control block stays in use
  // until after the call.
  const Annotation annotation(run, r, arena);
  c->annotate = annotation.ctx.collection;
  run->table->entries[1](c, nullptr, nullptr, nullptr);
  // Reads the axes and legends back from the control block. Charts without axes have null pointers
  // there, which are skipped.
  destroy_untaken({c->midpoint_axis, c->response_axis, c->group_axis}, c->legends, c->legend_count);
}

// --- the stand-in bar-line and area bar chart procedures

#define CD(F) AT(ComboDescription, F)
// Very close to the tally table but with offsets into another record, so the two are maintained
// apart. The style keys, the plots and the two legend modes are read by run_combo itself.
constexpr FieldSpec kComboFields[] = {
    {"bar_width", Kind::F64, CD(bar_width)},
    {"bar_space", Kind::F64, CD(bar_space)},
    {"group_space", Kind::F64, CD(group_space)},
    {"error_bar_limit", Kind::F64, CD(error_bar_limit)},
    {"bar_statistic", Kind::I32, CD(bar_statistic)},
    {"inside_label_statistic", Kind::I32, CD(inside_label_statistic)},
    {"outside_label_statistic", Kind::I32, CD(outside_label_statistic)},
    {"error_bar_shape", Kind::I32, CD(error_bar_shape)},
    {"rotation_y", Kind::I32, CD(rotation_y)},
    {"rotation_x", Kind::I32, CD(rotation_x)},
    {"value_list_switch", Kind::I16, CD(value_list_switch)},
    {"midpoint_kind", Kind::I16, CD(midpoint_kind)},
    {"outline_width", Kind::I16, CD(outline_width)},
    {"description_switch", Kind::I16, CD(description_switch)},
    {"description", Kind::Field, CD(description), 256},
    {"outline_colour", Kind::Field, CD(outline_colour), 16},
    {"error_bar_colour", Kind::Field, CD(error_bar_colour), 16},
    {"default_name", Kind::Field, CD(default_name), 8},
    {"flags_1", Kind::U8, CD(flags[0])},
    {"flags_2", Kind::U8, CD(flags[1])},
    {"flags_3", Kind::U8, CD(flags[2])},
    {"flags_4", Kind::U8, CD(flags[3])},
    {"flags_5", Kind::U8, CD(flags[4])},
    {"flags_6", Kind::U8, CD(flags[5])},
    {"flags_7", Kind::U8, CD(flags[6])},
    {"flags_8", Kind::U8, CD(flags[7])},
    {"pattern_letter", Kind::Letter, CD(pattern_letter)},
    {"subgroup_level_switch", Kind::I16, CD(subgroup_level_switch)},
    {"inside_label_override", Kind::I32, CD(inside_label_override)},
    {"chart_name", Kind::Counted, CD(chart_name), 256},
};

#define WC(F) AT(WidecolControl, F)
// These fields lie directly in the control block, because this converter has no separate
// description record.
constexpr FieldSpec kWidecolFields[] = {
    {"orientation", Kind::I32, WC(orientation)},
    {"two_dimensional_switch", Kind::I32, WC(two_dimensional)},
    {"response_statistic", Kind::I32, WC(response_statistic)},
    {"width_statistic", Kind::I32, WC(width_statistic)},
    {"frame", Kind::I32, WC(frame)},
    {"width_discrete", Kind::I32, WC(width_discrete)},
    {"no_legend", Kind::I32, WC(no_legend)},
    {"rewrite_flag", Kind::I32, WC(rewrite_flag)},
    {"description", Kind::Field, WC(description), 256},
    {"default_name", Kind::Field, WC(default_name), 8},
    {"wall_colour", Kind::Field, WC(wall_colour), 16},
    {"outline_colour", Kind::Field, WC(outline_colour), 16},
    {"style_name", Kind::Field, WC(style_name), 16},
    {"chart_name", Kind::Counted, WC(chart_name), 256},
};

// The [pattern] sections of a request as pattern definition records.
PatternDefinition* request_patterns(const Request& r, Arena* arena, int32_t* count) {
  // Gathers the sections in file order. The array has one zeroed record behind the last pattern,
  // and without any section the result is null although `count` is set to 0.
  std::vector<const host::RequestSection*> sections;
  for (const host::RequestSection& ps : r.parsed.sections) {
    if (ps.kind == "pattern") sections.push_back(&ps);
  }
  *count = static_cast<int32_t>(sections.size());
  auto* patterns = reinterpret_cast<PatternDefinition*>(
      arena->make((sections.size() + 1) * sizeof(PatternDefinition)));
  for (size_t i = 0; i < sections.size(); ++i) {
    auto* rec = reinterpret_cast<uint8_t*>(&patterns[i]);
    blank_fields(rec, kPatternFields);
    fill_section(rec, kPatternFields, *sections[i], arena);
  }
  return sections.empty() ? nullptr : patterns;
}

// The AXIS statement object of a [chart] key naming an [axis] section, or
// of a zeroed statement; the section's order values go to `order`.
void* combo_axis(Run* run, const Request& r, const char* key, int32_t number, Arena* arena,
                 ComboAxisOrder* order) {
  // Used for the bar-line chart in place of the axis code of run_tally, because this chart also
  // needs the order values of its response axes in a separate record.
  auto* a = reinterpret_cast<AxisStatement*>(arena->make(sizeof(AxisStatement)));
  blank_fields(reinterpret_cast<uint8_t*>(a), kAxisFields);
  if (const host::RequestEntry* e = find_entry(*r.chart, key)) {
    single(*e);
    fill_section(reinterpret_cast<uint8_t*>(a), kAxisFields,
                 *section_named(r.axes, text_value(*e), e->line), arena);
  }
  if (order != nullptr) {
    order->mark = a->list_mark;
    // Only numeric order values fit the record's array of doubles, so character axes pass their
    // mark alone. The count is the request's `value_list_count`, not the length of the list. The
    // values stay in the arena and are shared with the statement.
    if (a->value_type != 'C' && a->values != nullptr) {
      order->count = a->value_list_count;
      order->values = static_cast<const double*>(a->values);
    }
  }
  void* object = nullptr;
  run->table->entries[4](run->output, a, &object,
                         reinterpret_cast<void*>(static_cast<intptr_t>(number)));
  // The axis holds its order list without owning it; the bar-line chart
  // copies what it needs, so the procedure destroys the list afterwards.
  ArgRecord l = arg_empty(GA_AXIS_VALUE_LIST, AT_OBJECT);
  // The list is handed to the arena with a deleter of its own, so it is destroyed when the
  // request's arena goes, after the converter call is over.
  if (object != nullptr && object_get_attributes(object, 1, &l) >= 0 && arg_not_held(l) == 0 &&
      l.as_ptr() != nullptr)
    arena->objects.push_back(
        std::shared_ptr<void>(l.as_ptr(), [](void* p) { host::object_destroy(p); }));
  return object;
}

// The record of a bar-line chart variable, with its values when given.
void combo_variable(ComboVariable* out, const Request& r, const host::ListingColumn& c,
                    const ClassValues* values, Arena* arena) {
  // Reuses chart_variable and copies its result member by member, since the two records have
  // different layouts.
  ChartVariable base{};
  chart_variable(&base, r, c, values, arena);
  out->character_width = base.character_width;
  out->name_length = base.name_length;
  out->name = base.name;
  out->label_length = base.label_length;
  out->label = base.label;
  out->format_id = base.format_id;
  out->format_width = base.format_width;
  out->format_decimals = base.format_decimals;
  out->has_format = base.has_format;
  out->type = base.type;
  out->values = base.values;
  out->value_count = base.value_count;
  // Set to -1 for each variable as a start. run_combo replaces them where an analysis column,
  // links or a subgroup exist.
  out->analysis_index = out->url_index = -1;
  out->subgroup_index = -1;
  auto it = r.variables.find(host::upper(c.name));
  if (it != r.variables.end()) {
    out->statistic = it->second.statistic;
    out->sort_flags = it->second.sort_flags;
    out->label_flags_1 = it->second.label_flags_1;
    out->label_flags_2 = it->second.label_flags_2;
  }
}

// Prepares a chart of bars with line plots over the same midpoints. The bars get cells per
// midpoint and subgroup, and each plot gets a count and a sum per midpoint. Variables, plot nodes,
// symbols, axes and legends then go to entry 11 in one control block.
void run_combo(Run* run, const Request& r, const host::Listing* listing, Arena* arena) {
  if (r.chart == nullptr) refuse(1, "a bar-line chart request holds a [chart] section");
  const int32_t line = r.chart->line;
  auto* d = reinterpret_cast<ComboDescription*>(arena->make(sizeof(ComboDescription)));
  blank_fields(reinterpret_cast<uint8_t*>(d), kComboFields);
  d->subgroup_index = d->url_index = -1;
  // A default for requests without a `bar_statistic` key. It has to be set before fill_section,
  // which may replace it.
  d->bar_statistic = 1;
  const std::vector<std::string> extra = {"pattern_index",
                                          "midpoint",
                                          "subgroup",
                                          "analysis",
                                          "plots",
                                          "url",
                                          "midpoint_axis",
                                          "first_response_axis",
                                          "second_response_axis",
                                          "group_axis",
                                          "legends",
                                          "plot_flags",
                                          "style_name",
                                          "wall_colour",
                                          "bar_legend_mode",
                                          "plot_legend_mode",
                                          "background_image",
                                          "image_placement"};
  fill_section(reinterpret_cast<uint8_t*>(d), kComboFields, *r.chart, arena, extra);
  if (listing == nullptr) refuse(line, "a bar-line chart reads a data file ('data' or --data)");
  auto column_of = [&](const char* key) { return chart_column(*r.chart, *listing, key); };
  const host::ListingColumn* mid = column_of("midpoint");
  if (mid == nullptr) refuse(line, "a bar-line chart names its midpoint column ('midpoint')");
  const host::ListingColumn* sub = column_of("subgroup");
  const host::ListingColumn* analysis = column_of("analysis");
  const host::ListingColumn* url = column_of("url");
  const bool sums = d->bar_statistic == 5 || d->bar_statistic == 6;
  if (sums && (analysis == nullptr || !analysis->numeric)) {
    const host::RequestEntry* e = find_entry(*r.chart, "analysis");
    refuse(e != nullptr ? e->line : line, "a sum or mean bar names a numeric 'analysis' column");
  }
  std::vector<const host::ListingColumn*> plot_columns;
  const host::RequestEntry* plots = find_entry(*r.chart, "plots");
  if (plots != nullptr) {
    for (size_t k = 0; k < plots->values.size(); ++k)
      plot_columns.push_back(&csv_column(*listing, text_value(*plots, k), plots->line));
  }
  std::vector<const host::RequestSection*> symbol_sections;
  for (const host::RequestSection& s : r.parsed.sections) {
    if (s.kind == "symbol") symbol_sections.push_back(&s);
  }
  // A request without plots passes this test because no size is below zero. `plots` is therefore
  // not null wherever the refusal uses it.
  if (symbol_sections.size() < plot_columns.size()) {
    refuse(plots->line, "each of the " + std::to_string(plot_columns.size()) +
                            " plots needs a [symbol] section; the request has " +
                            std::to_string(symbol_sections.size()));
  }
  const host::RequestEntry* plot_flags = find_entry(*r.chart, "plot_flags");
  if (plot_flags != nullptr && plot_flags->values.size() != plot_columns.size())
    refuse(plot_flags->line, "'plot_flags' gives one value per plot");
  // Variables: 0 the bar variable, 1 its subgroup, 2.. the line plots.
  const size_t count = 2 + plot_columns.size();
  auto* vars = reinterpret_cast<ComboVariable*>(arena->make(count * sizeof(ComboVariable)));
  const ClassValues mv = class_values(*listing, *mid);
  combo_variable(&vars[0], r, *mid, &mv, arena);
  ClassValues sv;
  int32_t m = 1;
  if (sub != nullptr) {
    sv = class_values(*listing, *sub);
    combo_variable(&vars[1], r, *sub, &sv, arena);
    vars[0].subgroup_index = 1;
    d->subgroup_index = 1;
    m = sv.count();
  } else {
    // Without a subgroup this record stays in the array and is marked as numeric, with a count and
    // values of zero.
    vars[1].type = 1;
  }
  AnalysisVariable* av = analysis_record(r, analysis, arena);
  if (analysis != nullptr) vars[0].analysis_index = 0;
  // The bar cells; each plot's counts and sums per midpoint.
  const int32_t n = mv.count();
  const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(m);
  const CellStatistics st = cell_statistics(
      *listing, cells,
      [&](size_t rec) -> int64_t {
        const int32_t i = mv.index[rec];
        const int32_t j = sub != nullptr ? sv.index[rec] : 0;
        // The midpoint varies slowest here, unlike in the tally chart. With 2 subgroups, midpoint
        // 3 and subgroup 1 give the cell 3 * 2 + 1 = 7. The plots' links below depend on this
        // order.
        return i < 0 || j < 0 ? -1 : static_cast<int64_t>(i) * m + j;
      },
      analysis, sums, url, arena);
  std::vector<int32_t*> plot_counts;
  std::vector<double*> plot_sums;
  for (size_t k = 0; k < plot_columns.size(); ++k) {
    plot_counts.push_back(reinterpret_cast<int32_t*>(arena->make(static_cast<size_t>(n) * 4 + 4)));
    plot_sums.push_back(reinterpret_cast<double*>(arena->make(static_cast<size_t>(n) * 8 + 8)));
  }
  for (size_t rec = 1; rec < listing->data.records(); ++rec) {
    const int32_t i = mv.index[rec];
    // Records without a midpoint are skipped for each plot. A record without a subgroup is still
    // counted here, because the lines are not divided by subgroup.
    for (size_t k = 0; i >= 0 && k < plot_columns.size(); ++k) {
      const host::ListingCell p = listing->cell(rec, *plot_columns[k]);
      if (plot_columns[k]->numeric && p.missing) continue;
      ++plot_counts[k][i];
      if (plot_columns[k]->numeric) plot_sums[k][i] += p.value;
    }
  }
  const CharValueDescriptor* links = st.links;
  vars[0].counts = st.counts;
  vars[0].sums = st.sums;
  // The errors are computed in any case but are only passed on when the request chose an error bar
  // shape.
  vars[0].standard_errors = d->error_bar_shape != 0 ? st.errors : nullptr;
  vars[0].links = url != nullptr ? st.links : nullptr;
  vars[0].total_count = st.total;
  if (url != nullptr) d->url_index = 0;
  // The line plots' variables; a plot's URLs are the bar's of the midpoint's first cell.
  for (size_t k = 0; k < plot_columns.size(); ++k) {
    ComboVariable& v = vars[2 + k];
    combo_variable(&v, r, *plot_columns[k], nullptr, arena);
    // Zero means that the request gave no statistic for the column. A numeric column then gets 5
    // and a character column 1.
    if (v.statistic == 0) v.statistic = plot_columns[k]->numeric ? 5 : 1;
    v.counts = plot_counts[k];
    v.sums = plot_sums[k];
    // Set for statistics 5 and 6 alone, the two for which the bar's side also demands an analysis
    // column.
    if (v.statistic == 5 || v.statistic == 6) v.value_source = 0x08;
    if (url != nullptr && m > 0) {
      auto* pl = reinterpret_cast<CharValueDescriptor*>(
          arena->make((static_cast<size_t>(n) + 1) * sizeof(CharValueDescriptor)));
      // The cell i * m is the first subgroup's cell of midpoint i, given the cell order above.
      // With 2 subgroups the plots take the links of the cells 0, 2, 4 and so on.
      for (int32_t i = 0; i < n; ++i) pl[i] = links[static_cast<size_t>(i) * m];
      v.links = pl;
      v.url_index = 0;
    }
  }
  d->style = style_record(*r.chart, arena);
  // Plot statement nodes and the symbols of the first.
  auto* symbols = reinterpret_cast<SymbolDefinition*>(
      arena->make((symbol_sections.size() + 1) * sizeof(SymbolDefinition)));
  for (size_t i = 0; i < symbol_sections.size(); ++i) {
    auto* rec = reinterpret_cast<uint8_t*>(&symbols[i]);
    blank_fields(rec, kSymbolFields);
    std::memset(symbols[i].name, ' ', sizeof symbols[i].name);
    symbols[i].in_use = 1;
    fill_section(rec, kSymbolFields, *symbol_sections[i], arena);
    // When the letter is not given, the first character of the interpolation text is used. If that
    // text is absent too, this is the blank that blank_fields wrote.
    if (find_entry(*symbol_sections[i], "interpolation_kind_letter") == nullptr)
      symbols[i].interpolation = static_cast<uint8_t>(symbols[i].interpolation_text[0]);
  }
  ComboPlotNode* head = nullptr;
  // Builds the list from the last plot to the first and puts each node in front, so the finished
  // list runs in the order of the request. The condition tests before it decrements, which lets
  // the unsigned counter stop at 0.
  for (size_t k = plot_columns.size(); k-- > 0;) {
    auto* node = reinterpret_cast<ComboPlotNode*>(arena->make(sizeof(ComboPlotNode)));
    node->next = head;
    if (plot_flags != nullptr)
      node->flags = static_cast<uint8_t>(integer_value(*plot_flags, k, 0, 255));
    // Each node receives the whole symbol array with its full count. The nodes differ in their
    // flags and their place in the list.
    node->symbol_count = static_cast<int32_t>(symbol_sections.size());
    node->symbols = symbols;
    head = node;
  }
  d->plots = head;
  auto* c = reinterpret_cast<ComboControl*>(arena->make(sizeof(ComboControl)));
  c->patterns = request_patterns(r, arena, &c->pattern_count);
  if (const host::RequestEntry* e = find_entry(*r.chart, "pattern_index")) {
    single(*e);
    c->pattern_index = static_cast<int32_t>(integer_value(*e, 0, INT32_MIN, INT32_MAX));
  }
  // The first letter tells the two keys apart. Values other than -1, 0 and 1 are refused.
  for (const char* key : {"bar_legend_mode", "plot_legend_mode"}) {
    if (const host::RequestEntry* e = find_entry(*r.chart, key)) {
      single(*e);
      (key[0] == 'b' ? c->bar_legend_mode : c->plot_legend_mode) =
          static_cast<int32_t>(integer_value(*e, 0, -1, 1));
    }
  }
  c->bar_index = 0;
  c->end_index = plot_columns.empty() ? 1 : static_cast<int32_t>(2 + plot_columns.size());
  c->bar_index = plot_columns.empty() ? 0 : 1;
  // The bar variable sits just before the plots: move the subgroup first.
  if (!plot_columns.empty()) {
    // After the swap the array holds the subgroup at 0, the bar variable at 1 and the plots from 2
    // on. The bar index and its subgroup index are adapted to that. The end index 2 + plots is one
    // past the last plot, so two plots give 4.
    std::swap(vars[0], vars[1]);
    if (sub != nullptr) vars[1].subgroup_index = 0;
  }
  c->description = d;
  c->variables = vars;
  c->analysis = av;
  c->creator = run->output;
  c->output_object = run->output;
  auto* orders = reinterpret_cast<ComboAxisOrder*>(arena->make(2 * sizeof(ComboAxisOrder)));
  c->midpoint_axis = combo_axis(run, r, "midpoint_axis", 1, arena, nullptr);
  // The two response axes fill separate order records, whose addresses go into the control block
  // below. The midpoint and group axes pass null and keep no order values here.
  c->response_axis = combo_axis(run, r, "first_response_axis", 2, arena, &orders[0]);
  c->second_response_axis = combo_axis(run, r, "second_response_axis", 2, arena, &orders[1]);
  c->response_order = &orders[0];
  c->second_response_order = &orders[1];
  if (find_entry(*r.chart, "group_axis") != nullptr)
    c->group_axis = combo_axis(run, r, "group_axis", 3, arena, nullptr);
  int32_t legend_count = 0;
  void** legend_list = nullptr;
  // Several legends may be named. The same count and list are passed to each call of entry 5,
  // which adds to them.
  if (const host::RequestEntry* e = find_entry(*r.chart, "legends")) {
    for (size_t i = 0; i < e->values.size(); ++i) {
      auto* l = reinterpret_cast<LegendStatement*>(arena->make(sizeof(LegendStatement)));
      blank_fields(reinterpret_cast<uint8_t*>(l), kLegendFields);
      fill_section(reinterpret_cast<uint8_t*>(l), kLegendFields,
                   *section_named(r.legends, text_value(*e, i), e->line), arena);
      run->table->entries[5](run->output, l, &legend_count, &legend_list);
    }
  }
  c->legends = legend_list;
  c->legend_count = legend_count;
  const Annotation annotation(run, r, arena);
  c->annotate = annotation.ctx.collection;
  run->table->entries[11](c, nullptr, nullptr, nullptr);
  // The four axes are read back from the control block. `group_axis` is null there when the
  // request did not name one.
  destroy_untaken({c->midpoint_axis, c->response_axis, c->second_response_axis, c->group_axis},
                  c->legends, c->legend_count);
}

// The rows of a CSV file into the area bar chart's cells; character
// columns fill 32-character row texts.
void run_widecol(Run* run, const Request& r, const host::Listing* listing, Arena* arena) {
  // Sets up the area bar chart, which does its own counting. This function only describes the
  // columns, points the reader at the control block's cells and calls entry 10. Category and width
  // are required, the rest is optional.
  if (r.chart == nullptr) refuse(1, "an area bar chart request holds a [chart] section");
  const int32_t line = r.chart->line;
  auto* c = reinterpret_cast<WidecolControl*>(arena->make(sizeof(WidecolControl)));
  blank_fields(reinterpret_cast<uint8_t*>(c), kWidecolFields);
  // Defaults that stand before fill_section, so the request can replace either of them.
  c->width_statistic = c->response_statistic = 1;
  fill_section(reinterpret_cast<uint8_t*>(c), kWidecolFields, *r.chart, arena,
               {"category", "width", "response", "subgroup", "url", "legend_statement"});
  if (listing == nullptr) refuse(line, "an area bar chart reads a data file ('data' or --data)");
  auto column_of = [&](const char* key) { return chart_column(*r.chart, *listing, key); };
  const host::ListingColumn* category = column_of("category");
  if (category == nullptr) refuse(line, "an area bar chart names its 'category' column");
  const host::ListingColumn* width = column_of("width");
  if (width == nullptr || !width->numeric)
    refuse(line, "an area bar chart names a numeric 'width' column");
  const host::ListingColumn* response = column_of("response");
  if (response != nullptr && !response->numeric)
    refuse(find_entry(*r.chart, "response")->line, "the 'response' column is not numeric");
  const host::ListingColumn* sub = column_of("subgroup");
  const host::ListingColumn* url = column_of("url");
  auto* rows = arena->own<CsvRows>();
  rows->listing = listing;
  rows->handle.read = &csv_read;
  rows->handle.cursor = &rows->handle;
  // Writes the name and format of a column through the addresses it is given and returns a new
  // record with name and label. The format outputs stay zero without a format. An overlong name is
  // reported with the line of the [chart] section.
  auto info = [&](const host::ListingColumn& col, CountedName<32>* name, int32_t* has, int32_t* w,
                  int32_t* dec, uint32_t* id) {
    counted_name(name, col.name, line);
    auto* v = reinterpret_cast<WidecolVariable*>(arena->make(sizeof(WidecolVariable)));
    const VariableRecord base = variable_record(r, col, arena);
    v->name = base.name;
    v->name_length = base.name_length;
    v->label = base.label;
    v->label_length = base.label_length;
    auto it = r.variables.find(host::upper(col.name));
    if (it != r.variables.end() && it->second.has_format) {
      *has = 1;
      *w = it->second.width;
      *dec = it->second.decimals;
      *id = static_cast<uint32_t>(host::symbol_name_id(it->second.format));
    }
    return v;
  };
  // Row texts: 32 characters each, refreshed by the CSV reader.
  auto row_text = [&](const host::ListingColumn& col) {
    // Returns the address of the characters alone, which is what the control block stores, while
    // the reader keeps the descriptor. Both share the same 32 bytes, so a new record shows up in
    // the block at once. Longer texts are cut to 32.
    auto* d = reinterpret_cast<CharValueDescriptor*>(arena->make(sizeof(CharValueDescriptor)));
    d->width = 32;
    d->text = reinterpret_cast<char*>(arena->make(32));
    std::memset(d->text, ' ', 32);
    rows->targets.push_back({&col, nullptr, d});
    return d->text;
  };
  c->category_info =
      info(*category, &c->category_name, &c->category_has_format, &c->category_format_width,
           &c->category_format_decimals, &c->category_format_id);
  c->category_type = category->numeric ? 1 : 2;
  if (category->numeric) {
    rows->targets.push_back({category, &c->category_value, nullptr});
  } else {
    c->category_text = row_text(*category);
  }
  c->width_info = info(*width, &c->width_name, &c->width_has_format, &c->width_format_width,
                       &c->width_format_decimals, &c->width_format_id);
  // This value is reached through an address in the control block, so its cell comes from the
  // arena. The response value, by contrast, is a member of the block itself.
  c->width_value = reinterpret_cast<double*>(arena->make(sizeof(double)));
  rows->targets.push_back({width, c->width_value, nullptr});
  if (response != nullptr) {
    c->response_named = 1;
    c->response_info =
        info(*response, &c->response_name, &c->response_has_format, &c->response_format_width,
             &c->response_format_decimals, &c->response_format_id);
    rows->targets.push_back({response, &c->response_value, nullptr});
  }
  if (sub != nullptr) {
    c->subgroup_present = 1;
    c->subgroup_info =
        info(*sub, &c->subgroup_name, &c->subgroup_has_format, &c->subgroup_format_width,
             &c->subgroup_format_decimals, &c->subgroup_format_id);
    c->subgroup_type = sub->numeric ? 1 : 2;
    if (sub->numeric) {
      c->subgroup_value = reinterpret_cast<double*>(arena->make(sizeof(double)));
      rows->targets.push_back({sub, c->subgroup_value, nullptr});
    } else {
      c->subgroup_text = row_text(*sub);
    }
  }
  if (url != nullptr) {
    c->url_present = 1;
    auto* d = reinterpret_cast<CharValueDescriptor*>(arena->make(sizeof(CharValueDescriptor)));
    // The link cell has a fixed width of 1024 characters, and csv_read cuts longer links to it.
    d->width = 1024;
    d->text = reinterpret_cast<char*>(arena->make(1024));
    std::memset(d->text, ' ', 1024);
    rows->targets.push_back({url, nullptr, d});
    c->url_value = d->text;
  }
  c->patterns = request_patterns(r, arena, &c->pattern_count);
  if (const host::RequestEntry* e = find_entry(*r.chart, "legend_statement")) {
    single(*e);
    auto* l = reinterpret_cast<LegendStatement*>(arena->make(sizeof(LegendStatement)));
    blank_fields(reinterpret_cast<uint8_t*>(l), kLegendFields);
    fill_section(reinterpret_cast<uint8_t*>(l), kLegendFields,
                 *section_named(r.legends, text_value(*e), e->line), arena);
    // The statement is passed on as it is and not converted here. The converter makes the legend,
    // and what is left in the block afterwards is destroyed below.
    c->legend_statement = l;
    c->legend_given = 1;
  }
  // The colour record's default-legend byte for this request.
  GraphLibraryEntry* entry = graph_library_entry_find(nullptr);
  // options_apply has already set this byte with the fallback 1. For this chart the fallback is 0,
  // while a value given in the request is the same in both places.
  if (entry != nullptr && entry->colours != nullptr)
    entry->colours->default_legend = default_legend_byte(r, 0);
  c->rows = &rows->handle;
  c->context = run->output;
  c->output_object = run->output;
  run->table->entries[10](c, nullptr, nullptr, nullptr);
  // Put back to 0 after the call, so the setting of this chart does not remain in the session's
  // colour record.
  if (entry != nullptr && entry->colours != nullptr) entry->colours->default_legend = 0;
  destroy_untaken({}, c->legends, c->legend_count);
  // The converter's cell buffers stay with the control block: the procedure frees them.
  for (CharValueDescriptor* d : {&c->category_cell, &c->subgroup_cell}) {
    if (d->text != nullptr) pool_free_unsized(g_host->allocator, d->text);
  }
}

// The meter chart needs no rows, so this function only fills the control block and calls entry 12.
// A data file is optional and used for one thing, the spelling of the variable's name.
void run_meter(Run* run, const Request& r, const host::Listing* listing, Arena* arena) {
  auto* m = reinterpret_cast<MeterControl*>(arena->make(sizeof(MeterControl)));
  blank_fields(reinterpret_cast<uint8_t*>(m), kMeterFields);
  if (r.chart != nullptr) {
    fill_section(reinterpret_cast<uint8_t*>(m), kMeterFields, *r.chart, arena, {"variable_name"});
  }
  const host::RequestEntry* variable =
      r.chart != nullptr ? find_entry(*r.chart, "variable_name") : nullptr;
  if (variable != nullptr) {
    single(*variable);
    std::string name = text_value(*variable);
    // With a data file the column must exist, and its heading replaces the request's spelling.
    // Without one the name is taken as written.
    if (listing != nullptr) name = csv_column(*listing, name, variable->line).name;
    counted_name(&m->variable_name, name, variable->line);
  }
  m->output_object = run->output;
  run->table->entries[12](m, nullptr, nullptr, nullptr);
}

// --- the stand-in plot procedure

// "Y*X" or "Y*X=Z" of a `plot` or `right` list.
struct PlotItem {
  std::string y, x, z;
};

// `A*B=C` becomes y = A, x = B and z = C, and `A*B` leaves z empty. The names are not looked up
// here, so a wrong one is reported later by csv_column.
PlotItem plot_item(const host::RequestEntry& e, size_t i) {
  const std::string& t = text_value(e, i);
  const size_t star = t.find('*');
  const size_t eq = t.find('=');
  PlotItem p;
  // Refuses a text without a star, with nothing before the star, or with an equals sign in front
  // of it. The substrings below depend on these conditions.
  if (star == std::string::npos || star == 0 || (eq != std::string::npos && eq < star)) {
    refuse(e.line, "a plot request is written Y*X or Y*X=Z, not '" + t + "'");
  }
  p.y = t.substr(0, star);
  p.x = t.substr(star + 1, eq == std::string::npos ? std::string::npos : eq - star - 1);
  if (eq != std::string::npos) p.z = t.substr(eq + 1);
  // Catches the rest: an empty x, an equals sign with nothing after it, and further stars or
  // equals signs in z.
  if (p.x.empty() || (eq != std::string::npos && p.z.empty()) ||
      p.z.find_first_of("*=") != std::string::npos || p.x.find('=') != std::string::npos) {
    refuse(e.line, "a plot request is written Y*X or Y*X=Z, not '" + t + "'");
  }
  return p;
}

// A text copied into the arena.
const char* arena_text(const std::string& t, Arena* arena) {
  // The copy ends with a zero byte from the arena, so it can be used with a length or as a C
  // string.
  char* copy = reinterpret_cast<char*>(arena->make(t.size() + 1));
  std::memcpy(copy, t.data(), t.size());
  return copy;
}

// One record more than there are texts keeps the address valid for an empty list. The lengths
// leave out the ending zero byte.
ValueRecord* value_records(const std::vector<std::string>& texts, Arena* arena) {
  auto* v = reinterpret_cast<ValueRecord*>(arena->make((texts.size() + 1) * sizeof(ValueRecord)));
  for (size_t i = 0; i < texts.size(); ++i) {
    v[i].text = arena_text(texts[i], arena);
    v[i].length = static_cast<int64_t>(texts[i].size());
  }
  return v;
}

// Fills the shared part of plot and group variables. The text cell is made for numeric columns as
// well, and whoever uses the slot picks the number or the text by `type`.
void slot_of(VariableSlot* v, const Request& r, const host::ListingColumn& c, Arena* arena) {
  const VariableRecord base = variable_record(r, c, arena);
  v->type = c.numeric ? 1 : 2;
  v->name = base.name;
  v->name_length = base.name_length;
  v->label = base.label;
  v->label_length = base.label_length;
  v->column_length = static_cast<int16_t>(std::max(c.width, 1));
  v->text = text_cell(c, arena);
  auto it = r.variables.find(host::upper(c.name));
  if (it != r.variables.end() && it->second.has_format) {
    v->has_format = 1;
    v->format_id = host::symbol_name_id(it->second.format);
    v->format_width = static_cast<int16_t>(it->second.width);
    v->format_decimals = static_cast<int16_t>(it->second.decimals);
  }
}

// The texts of a numeric value as the group variable's formatted text.
std::string number_text(double v) {
  char buffer[64];
  // Up to 15 significant digits without trailing zeros: 0.5 gives `0.5` and 3 gives `3`. run_curve
  // uses the same text for a group's level and in each row, which lets the two be matched.
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

struct CurveSetup {
  // Shared between the left and the right plot statement while they are read. Both add their
  // columns to the same two lists, and the indexes stored in the requests are positions in these
  // lists.
  CurveControl* c = nullptr;
  std::vector<const host::ListingColumn*> plot_columns, group_columns;
  const host::ListingColumn* url = nullptr;
  const host::ListingColumn* url2 = nullptr;
  // The axis and legend sections the requests name.
  const host::RequestSection* horizontal = nullptr;
  const host::RequestSection* vertical = nullptr;
  const host::RequestSection* right_axis = nullptr;
  const host::RequestSection* legend = nullptr;
  const host::RequestSection* right_legend = nullptr;
};

// Returns the position of the column and appends it if it is new, so a column used in several
// requests has one slot. Comparing addresses is enough, since csv_column returns references into
// the one listing.
int32_t index_of(std::vector<const host::ListingColumn*>* list, const host::ListingColumn* c) {
  for (size_t i = 0; i < list->size(); ++i) {
    if ((*list)[i] == c) return static_cast<int32_t>(i);
  }
  list->push_back(c);
  return static_cast<int32_t>(list->size()) - 1;
}

const host::RequestSection* named_section(const Request& r, const host::RequestSection& s,
                                          const char* key, bool legend) {
  // Returns null when the key is absent, so the caller can tell an unnamed axis from a wrong name,
  // which is refused.
  const host::RequestEntry* e = find_entry(s, key);
  if (e == nullptr) return nullptr;
  single(*e);
  return section_named(legend ? r.legends : r.axes, text_value(*e), e->line);
}

// One plot statement from its section: fields, requests and their slots.
PlotStatement* plot_statement(const Request& r, const host::RequestSection& s, const char* list_key,
                              const host::Listing& listing, CurveSetup* setup, Arena* arena) {
  // Serves both statements of a plot. `list_key` is `plot` for the left and `right` for the right
  // one. It stores column positions only, because the variable slots do not exist until both
  // statements have been read and the lists are complete.
  auto* st = reinterpret_cast<PlotStatement*>(arena->make(sizeof(PlotStatement)));
  blank_fields(reinterpret_cast<uint8_t*>(st), kPlotFields);
  const std::vector<std::string> extra = {"plot",
                                          "right",
                                          "symbol_index",
                                          "horizontal_axis",
                                          "vertical_axis",
                                          "right_axis",
                                          "legend",
                                          "url",
                                          "url2",
                                          "description",
                                          "default_name",
                                          "chart_name",
                                          "description_given_flag",
                                          "x_order_values",
                                          "y_order_values",
                                          "background_image",
                                          "bubble_label_font",
                                          "segments",
                                          "rows_from"};
  fill_section(reinterpret_cast<uint8_t*>(st), kPlotFields, s, arena, extra);
  const host::RequestEntry* plot = find_entry(s, list_key);
  if (plot == nullptr)
    refuse(s.line, std::string("a plot statement names its requests ('") + list_key + "')");
  const size_t n = plot->values.size();
  const host::RequestEntry* symbols = find_entry(s, "symbol_index");
  // An index list must match the requests one to one. If it is absent, each request gets -1.
  if (symbols != nullptr && symbols->values.size() != n)
    refuse(symbols->line, "'symbol_index' gives one index per request");
  st->request_count = static_cast<int32_t>(n);
  st->requests = reinterpret_cast<PlotRequest*>(arena->make(n * sizeof(PlotRequest)));
  auto text_of = [&](const char* key) -> const host::RequestEntry* {
    const host::RequestEntry* e = find_entry(s, key);
    if (e != nullptr) single(*e);
    return e;
  };
  const host::RequestEntry* description = text_of("description");
  const host::RequestEntry* given = text_of("description_given_flag");
  for (size_t i = 0; i < n; ++i) {
    const PlotItem item = plot_item(*plot, i);
    PlotRequest& q = st->requests[i];
    std::memset(q.name, ' ', sizeof q.name);
    std::memset(q.description, ' ', sizeof q.description);
    std::memset(q.long_name.text, ' ', sizeof q.long_name.text);
    // Names are looked up in the listing first, so y and x of one request may also be the same
    // column and then share a position.
    q.y_index = index_of(&setup->plot_columns, &csv_column(listing, item.y, plot->line));
    q.x_index = index_of(&setup->plot_columns, &csv_column(listing, item.x, plot->line));
    q.z_index = item.z.empty()
                    ? -1
                    : index_of(&setup->group_columns, &csv_column(listing, item.z, plot->line));
    q.symbol_index =
        symbols != nullptr ? static_cast<int32_t>(integer_value(*symbols, i, -1, 9999)) : -1;
    // The same description is copied into each request of the statement, while the default name
    // and the chart name below go to the first request only.
    if (description != nullptr) {
      const std::string& t = text_value(*description);
      if (t.size() > 256) refuse(description->line, "'description' takes at most 256 characters");
      std::memcpy(q.description, t.data(), t.size());
    }
    if (given != nullptr) {
      q.description_given = static_cast<int32_t>(integer_value(*given, 0, INT32_MIN, INT32_MAX));
    }
  }
  if (const host::RequestEntry* e = text_of("default_name")) {
    const std::string& t = text_value(*e);
    if (t.size() > 8) refuse(e->line, "'default_name' takes at most 8 characters");
    std::memcpy(st->requests[0].name, t.data(), t.size());
  }
  if (const host::RequestEntry* e = text_of("chart_name")) {
    const std::string& t = text_value(*e);
    if (t.size() > 256) refuse(e->line, "'chart_name' takes at most 256 characters");
    st->requests[0].long_name.length = static_cast<int16_t>(t.size());
    std::memcpy(st->requests[0].long_name.text, t.data(), t.size());
  }
  // Reads the order values as texts, also for numeric axes, so a request has to write them in
  // quotes or whatever form the format uses for texts. A missing key leaves count and address at
  // zero.
  auto orders = [&](const char* key, int32_t* count, ValueRecord** values) {
    const host::RequestEntry* e = find_entry(s, key);
    if (e == nullptr) return;
    std::vector<std::string> texts;
    for (size_t i = 0; i < e->values.size(); ++i) texts.push_back(text_value(*e, i));
    *count = static_cast<int32_t>(texts.size());
    *values = value_records(texts, arena);
  };
  orders("x_order_values", &st->x_order_count, &st->x_order_values);
  orders("y_order_values", &st->y_order_count, &st->y_order_values);
  if (const host::RequestEntry* e = text_of("background_image")) {
    st->background_image = arena_text(text_value(*e), arena);
    st->background_image_length = static_cast<int64_t>(text_value(*e).size());
  }
  if (const host::RequestEntry* e = text_of("bubble_label_font")) {
    st->bubble_label_font = arena_text(text_value(*e), arena);
    st->bubble_label_font_length = static_cast<int32_t>(text_value(*e).size());
  }
  return st;
}

// The row buffer: each record's plot values, group values and formatted
// texts and link texts, in the order the converter reads them.
CurveRowBuffer* row_buffer(CurveControl* c, const CurveSetup& setup, const host::Listing& listing,
                           const std::vector<int32_t>& segments, Arena* arena) {
  // Lays the CSV records out as fixed-size rows for a converter that reads from memory. This first
  // part adds up the size of a row and the loop further down writes it. Both walk plot variables,
  // group variables and links in the same order, and a change to one must be made to the other.
  size_t size = 0;
  for (int32_t i = 0; i < c->plot_variable_count; ++i) {
    const VariableSlot* v = c->plot_variables[i];
    size += v->type == 1 ? 8 : static_cast<size_t>(v->text.width);
  }
  for (int32_t i = 0; i < c->group_variable_count; ++i) {
    // A group variable takes space twice, for its value and for its formatted text. A numeric one
    // with a formatted width of 12 needs 8 + 12 = 20 bytes.
    const GroupVariableSlot* g = c->group_variables[i];
    size += (g->slot.type == 1 ? 8 : static_cast<size_t>(g->slot.text.width)) +
            static_cast<size_t>(g->formatted.width);
  }
  for (int l = 0; l < 4; ++l) {
    if (c->link_present[l] != 0) size += static_cast<size_t>(c->links[l].size);
  }
  const size_t records = listing.data.records();
  const size_t rows = records > 0 ? records - 1 : 0;
  auto* b = reinterpret_cast<CurveRowBuffer*>(arena->make(sizeof(CurveRowBuffer)));
  // At least 1, so that a row has a size even when no variable is present.
  b->row_size = static_cast<int32_t>(std::max<size_t>(size, 1));
  b->total_rows = static_cast<int32_t>(rows);
  // One more byte than the rows need gives a valid address for a file without data records.
  b->rows = arena->make(rows * static_cast<size_t>(b->row_size) + 1);
  auto* starts = reinterpret_cast<int32_t*>(arena->make(segments.size() * sizeof(int32_t)));
  for (size_t k = 0; k < segments.size(); ++k) starts[k] = segments[k];
  b->segments = starts;
  b->segment_count = static_cast<int32_t>(segments.size());
  // Writes one blank padded text, cut at `width`, and returns the position behind it. The next
  // field follows directly, without any alignment.
  auto put_text = [](uint8_t* at, std::string_view t, size_t width) {
    std::memset(at, ' ', width);
    std::memcpy(at, t.data(), std::min(width, t.size()));
    return at + width;
  };
  for (size_t rec = 1; rec < records; ++rec) {
    // Data record 1 becomes row 0. `at` is moved along by each field that is written below.
    uint8_t* at = b->rows + (rec - 1) * static_cast<size_t>(b->row_size);
    auto value = [&](const host::ListingColumn& col, const VariableSlot& v) {
      const host::ListingCell cell = listing.cell(rec, col);
      if (v.type == 1) {
        // The number is copied as bytes because the position in the row need not be aligned for a
        // double.
        const double d = cell.missing ? missing_value_nan() : cell.value;
        std::memcpy(at, &d, 8);
        at += 8;
      } else {
        at = put_text(at, cell.text, static_cast<size_t>(v.text.width));
      }
      return cell;
    };
    for (int32_t i = 0; i < c->plot_variable_count; ++i)
      value(*setup.plot_columns[static_cast<size_t>(i)], *c->plot_variables[i]);
    for (int32_t i = 0; i < c->group_variable_count; ++i) {
      const GroupVariableSlot& g = *c->group_variables[i];
      const host::ListingCell cell = value(*setup.group_columns[static_cast<size_t>(i)], g.slot);
      // A missing number has no formatted value, so its text from the file is used, the same as
      // for a character column.
      const std::string t =
          g.slot.type == 1 && !cell.missing ? number_text(cell.value) : std::string(cell.text);
      at = put_text(at, t, static_cast<size_t>(g.formatted.width));
    }
    for (int l = 0; l < 4; ++l) {
      if (c->link_present[l] == 0) continue;
      // `url` belongs to slot 0 and `url2` to slot 2. The other two slots are not filled in this
      // program and were skipped by the test above.
      const host::ListingColumn* col = l == 0 ? setup.url : setup.url2;
      at = put_text(at, listing.cell(rec, *col).text, static_cast<size_t>(c->links[l].size));
    }
  }
  return b;
}

// The escaped length of a link wrapped as an attribute and its 7 characters.
size_t wrapped_length(std::string_view t) {
  // Counts what the text needs once quotes, ampersands and angle brackets are written as character
  // references, plus 7. `a&b` needs 7 + 1 + 5 + 1 = 14.
  size_t n = 7;
  for (char ch : t) {
    n += ch == '"' ? 6 : ch == '&' ? 5 : ch == '<' || ch == '>' ? 4 : 1;
  }
  return n;
}

// Reads the plot statements, builds the variable slots and definitions, and then calls entry 2
// once per graph. The data goes either through a row buffer or through the rows handle. Axes and
// legends are made anew for each call, since a graph may keep them.
void run_curve(Run* run, const Request& r, const host::Listing* listing, Arena* arena) {
  if (r.chart == nullptr) refuse(1, "a plot request holds a [chart] section");
  if (listing == nullptr) refuse(r.chart->line, "a plot reads a data file ('data' or --data)");
  const host::RequestSection* right_section = nullptr;
  for (const host::RequestSection& s : r.parsed.sections) {
    if (s.kind == "right") right_section = &s;
  }
  CurveSetup setup;
  PlotStatement* left = plot_statement(r, *r.chart, "plot", *listing, &setup, arena);
  PlotStatement* right = nullptr;
  if (const host::RequestEntry* e = find_entry(*r.chart, "right")) {
    // The right statement's requests stand in [chart] while its other fields stand in [right]. A
    // copy of the section takes the `right` entry in, so that plot_statement finds everything in
    // one place. The line is that of the entry, which exists even without a [right] section.
    host::RequestSection rs = right_section != nullptr ? *right_section : host::RequestSection{};
    rs.kind = "right";
    rs.line = e->line;
    rs.entries.push_back(*e);
    right = plot_statement(r, rs, "right", *listing, &setup, arena);
    // The two statements point to each other and carry a flag each, so either can be recognised
    // and reached from the other.
    left->right = right;
    left->has_right = 1;
    right->left = left;
    right->is_right = 1;
  } else if (right_section != nullptr) {
    refuse(right_section->line, "[right] holds the fields of the statement that 'right' names");
  }
  auto* c = reinterpret_cast<CurveControl*>(arena->make(sizeof(CurveControl)));
  setup.c = c;
  // Plot variables and third variables.
  c->plot_variable_count = static_cast<int32_t>(setup.plot_columns.size());
  // The pointer array has 8 bytes to spare, which keeps its address valid when there are no
  // columns.
  c->plot_variables = reinterpret_cast<VariableSlot**>(
      arena->make(setup.plot_columns.size() * sizeof(VariableSlot*) + 8));
  for (size_t i = 0; i < setup.plot_columns.size(); ++i) {
    auto* v = reinterpret_cast<VariableSlot*>(arena->make(sizeof(VariableSlot)));
    slot_of(v, r, *setup.plot_columns[i], arena);
    c->plot_variables[i] = v;
  }
  c->group_variable_count = static_cast<int32_t>(setup.group_columns.size());
  c->group_variables = reinterpret_cast<GroupVariableSlot**>(
      arena->make(setup.group_columns.size() * sizeof(GroupVariableSlot*) + 8));
  for (size_t i = 0; i < setup.group_columns.size(); ++i) {
    auto* g = reinterpret_cast<GroupVariableSlot*>(arena->make(sizeof(GroupVariableSlot)));
    const host::ListingColumn& col = *setup.group_columns[i];
    slot_of(&g->slot, r, col, arena);
    // Records with a blank group value do not form a level, because class_values leaves them out.
    // They still appear in the rows.
    const ClassValues values = class_values(*listing, col);
    std::vector<std::string> texts;
    if (col.numeric) {
      auto* numbers = reinterpret_cast<double*>(arena->make(values.numbers.size() * 8 + 8));
      for (size_t k = 0; k < values.numbers.size(); ++k) {
        numbers[k] = values.numbers[k];
        texts.push_back(number_text(values.numbers[k]));
      }
      g->numbers = numbers;
    } else {
      texts = values.texts;
    }
    g->value_count = static_cast<int32_t>(texts.size());
    g->values = value_records(texts, arena);
    // The formatted text must hold the longest level. A numeric column of width 3 with the level
    // 0.125 gets a width of 5. The row buffer uses this width as well.
    size_t width = static_cast<size_t>(std::max(col.width, 1));
    for (const std::string& t : texts) width = std::max(width, t.size());
    g->formatted.width = static_cast<int64_t>(width);
    g->formatted.text = reinterpret_cast<char*>(arena->make(width));
    c->group_variables[i] = g;
  }
  // The requests' variable slots, and the order flags of the discrete axes.
  for (PlotStatement* st : {left, right}) {
    if (st == nullptr) continue;
    for (int32_t i = 0; i < st->request_count; ++i) {
      PlotRequest& q = st->requests[i];
      q.y = c->plot_variables[q.y_index];
      q.x = c->plot_variables[q.x_index];
      q.y_label = {q.y->label_length, q.y->label};
      q.x_label = {q.x->label_length, q.x->label};
      // The flag is set on the shared variable slot, so it holds for each request that uses the
      // same column.
      if (st->x_order_count > 0) q.x->axis_order = 1;
      if (st->y_order_count > 0) q.y->axis_order = 1;
    }
  }
  // Symbols, patterns and point labels.
  std::vector<const host::RequestSection*> symbols, patterns, labels;
  for (const host::RequestSection& s : r.parsed.sections) {
    if (s.kind == "symbol") symbols.push_back(&s);
    if (s.kind == "pattern") patterns.push_back(&s);
    if (s.kind == "pointlabel") labels.push_back(&s);
  }
  c->symbol_count = static_cast<int32_t>(symbols.size());
  c->symbols = symbols.empty() ? nullptr
                               : reinterpret_cast<SymbolDefinition*>(
                                     arena->make(symbols.size() * sizeof(SymbolDefinition)));
  for (size_t i = 0; i < symbols.size(); ++i) {
    auto* rec = reinterpret_cast<uint8_t*>(&c->symbols[i]);
    blank_fields(rec, kSymbolFields);
    std::memset(c->symbols[i].name, ' ', sizeof c->symbols[i].name);
    // Set before the section is read, so a request can switch a symbol off with `in_use_flag = 0`.
    c->symbols[i].in_use = 1;
    c->symbols[i].interpolation = 0;
    fill_section(rec, kSymbolFields, *symbols[i], arena);
    // Works as in run_combo: without an explicit letter the first character of the text counts, or
    // a blank if there is none.
    if (find_entry(*symbols[i], "interpolation_kind_letter") == nullptr)
      c->symbols[i].interpolation = static_cast<uint8_t>(c->symbols[i].interpolation_text[0]);
  }
  c->pattern_count = static_cast<int32_t>(patterns.size());
  c->patterns = patterns.empty() ? nullptr
                                 : reinterpret_cast<PatternDefinition*>(
                                       arena->make(patterns.size() * sizeof(PatternDefinition)));
  for (size_t i = 0; i < patterns.size(); ++i) {
    auto* rec = reinterpret_cast<uint8_t*>(&c->patterns[i]);
    blank_fields(rec, kPatternFields);
    fill_section(rec, kPatternFields, *patterns[i], arena);
  }
  c->point_label_count = static_cast<int32_t>(labels.size());
  c->point_labels = labels.empty() ? nullptr
                                   : reinterpret_cast<PointLabelDefinition*>(
                                         arena->make(labels.size() * sizeof(PointLabelDefinition)));
  for (size_t i = 0; i < labels.size(); ++i) {
    auto* rec = reinterpret_cast<uint8_t*>(&c->point_labels[i]);
    blank_fields(rec, kPointLabelFields);
    fill_section(rec, kPointLabelFields, *labels[i], arena, {"font"});
    if (const host::RequestEntry* e = find_entry(*labels[i], "font")) {
      single(*e);
      // The font is a value record of its own, built from a list with one text.
      c->point_labels[i].font = value_records({text_value(*e)}, arena);
    }
  }
  // Link slots 1 (url) and 3 (url2): as wide as the longest link, or its
  // wrapped form and one more.
  auto link = [&](const char* key, int slot, uint8_t wrap, int32_t* count,
                  const host::ListingColumn** column) {
    // Finds the column, measures its links and reserves the buffer. `slot` is the place in the
    // control block. Without the key nothing is changed and the slot stays absent.
    const host::RequestEntry* e = find_entry(*r.chart, key);
    if (e == nullptr) return;
    single(*e);
    *column = &csv_column(*listing, text_value(*e), e->line);
    // Starts at 1, so the buffer is not empty when all links are. For a wrapped `a&b` the width is
    // 14 + 1 = 15, for the plain one 3.
    size_t width = 1;
    for (size_t rec = 1; rec < listing->data.records(); ++rec) {
      const std::string_view t = listing->cell(rec, **column).text;
      width = std::max(width, wrap != 0 ? wrapped_length(t) + 1 : t.size());
    }
    c->link_present[slot] = 1;
    c->links[slot].size = static_cast<int32_t>(width);
    c->links[slot].buffer = reinterpret_cast<char*>(arena->make(width));
    *count = 1;
  };
  link("url", 0, left->url_wrap, &left->url_count, &setup.url);
  link("url2", 2, left->url2_wrap, &left->url2_count, &setup.url2);
  // Segments of the row buffer (first rows), or the rows handle.
  std::vector<int32_t> segments = {0};
  // Without the key there is one segment that begins at row 0. Each number is the first row of a
  // segment, so 0, 10, 25 describes three of them. Equal neighbours pass the check, and only a
  // falling order is refused.
  if (const host::RequestEntry* e = find_entry(*r.chart, "segments")) {
    segments.clear();
    for (size_t i = 0; i < e->values.size(); ++i) {
      segments.push_back(static_cast<int32_t>(integer_value(*e, i, 0, INT32_MAX)));
      if (i > 0 && segments[i] < segments[i - 1])
        refuse(e->line, "'segments' are first rows in ascending order");
    }
  }
  bool from_handle = false;
  if (const host::RequestEntry* e = find_entry(*r.chart, "rows_from")) {
    single(*e);
    from_handle = text_value(*e) == "handle";
    if (!from_handle && text_value(*e) != "buffer")
      refuse(e->line, "'rows_from' is buffer or handle");
    // The handle delivers the file from start to end and has no segments, so more than one of them
    // needs the buffer.
    if (from_handle && segments.size() > 1)
      refuse(e->line, "segments belong to the row buffer ('rows_from = buffer')");
  }
  CsvRows* rows = nullptr;
  if (from_handle) {
    rows = arena->own<CsvRows>();
    rows->listing = listing;
    rows->handle.read = &csv_read;
    rows->handle.cursor = &rows->handle;
    for (int32_t i = 0; i < c->plot_variable_count; ++i) {
      // The cell is chosen by the slot's type, and the other pointer stays null, as csv_read
      // expects it.
      VariableSlot* v = c->plot_variables[i];
      rows->targets.push_back({setup.plot_columns[static_cast<size_t>(i)],
                               v->type == 1 ? &v->value : nullptr,
                               v->type == 1 ? nullptr : &v->text});
    }
    for (int32_t i = 0; i < c->group_variable_count; ++i) {
      GroupVariableSlot* g = c->group_variables[i];
      rows->targets.push_back({setup.group_columns[static_cast<size_t>(i)],
                               g->slot.type == 1 ? &g->slot.value : nullptr,
                               g->slot.type == 1 ? nullptr : &g->slot.text});
    }
    for (int l = 0; l < 4; ++l) {
      if (c->link_present[l] == 0) continue;
      auto* d = reinterpret_cast<CharValueDescriptor*>(&c->links[l]);
      rows->targets.push_back({l == 0 ? setup.url : setup.url2, nullptr, d});
    }
    c->rows = &rows->handle;
  } else {
    // Built once for all calls. The loop below only changes the current segment in it.
    c->row_buffer = row_buffer(c, setup, *listing, segments, arena);
  }
  c->output_object = run->output;
  c->first_statement = left;
  // Calls: one per segment and per request (or one for an overlay).
  const bool overlay = left->overlay_flag != 0 && left->request_count != 1;
  int32_t calls = overlay ? 1 : left->request_count;
  // Three left and two right requests without overlay need three calls per segment. With two
  // segments that makes six graphs. A right statement with overlay adds none.
  if (right != nullptr && right->overlay_flag == 0 && !overlay)
    calls = std::max(calls, right->request_count);
  const host::RequestSection* h = named_section(r, *r.chart, "horizontal_axis", false);
  const host::RequestSection* v = named_section(r, *r.chart, "vertical_axis", false);
  const host::RequestSection* ra = named_section(r, *r.chart, "right_axis", false);
  const host::RequestSection* lg = named_section(r, *r.chart, "legend", true);
  const host::RequestSection* rlg =
      right_section != nullptr ? named_section(r, *right_section, "legend", true) : nullptr;
  bool first_call = true;
  // Each pass makes one graph. The control block is reused, so the request number, the segment,
  // the reader's position, the axes and the legends are set again in each pass.
  for (size_t k = 0; k < segments.size(); ++k) {
    for (int32_t call = 0; call < calls; ++call) {
      // run_graph_convert has already added the first conversion. Each further call needs its own
      // before the sink writes into the last one.
      if (!first_call) {
        run->conversions.emplace_back();
        run->conversions.back().converter = r.converter;
      }
      first_call = false;
      c->current_request = call;
      if (c->row_buffer != nullptr) c->row_buffer->current_segment = static_cast<int32_t>(k);
      // Puts the reader back to the first data record. Otherwise the second graph would find the
      // end of the file at once.
      if (rows != nullptr) rows->next = 1;
      // The objects of this graph: named axes held by every request, a
      // legend for each statement's first request.
      std::vector<void*> made;
      // Remembers each object in `made`, because the control block does not show afterwards which
      // axes the graph has kept. The statement is filled again in each pass.
      auto axis_of = [&](const host::RequestSection* s, int32_t code) -> void* {
        if (s == nullptr) return nullptr;
        auto* a = reinterpret_cast<AxisStatement*>(arena->make(sizeof(AxisStatement)));
        blank_fields(reinterpret_cast<uint8_t*>(a), kAxisFields);
        fill_section(reinterpret_cast<uint8_t*>(a), kAxisFields, *s, arena);
        void* object = nullptr;
        run->table->entries[4](run->output, a, &object,
                               reinterpret_cast<void*>(static_cast<intptr_t>(code)));
        if (object != nullptr) made.push_back(object);
        return object;
      };
      void* ho = axis_of(h, 8);
      void* vo = axis_of(v, 12);
      void* ro = axis_of(ra, 12);
      for (PlotStatement* st : {left, right}) {
        if (st == nullptr) continue;
        for (int32_t i = 0; i < st->request_count; ++i) {
          PlotRequest& q = st->requests[i];
          // All requests of both statements share the same three objects. This is why they are
          // destroyed through `made`, once each, and not by walking over the requests.
          q.horizontal_axis = ho;
          q.vertical_axis = vo;
          q.right_axis = ro;
          q.legends = nullptr;
          q.legend_count = 0;
        }
        const host::RequestSection* ls = st == left ? lg : rlg;
        if (ls != nullptr) {
          auto* l = reinterpret_cast<LegendStatement*>(arena->make(sizeof(LegendStatement)));
          blank_fields(reinterpret_cast<uint8_t*>(l), kLegendFields);
          fill_section(reinterpret_cast<uint8_t*>(l), kLegendFields, *ls, arena);
          // The legend goes to the statement's first request. The counts and lists of the others
          // were just reset to zero.
          run->table->entries[5](run->output, l, &st->requests[0].legend_count,
                                 &st->requests[0].legends);
          st->requests[0].single_legend = 1;
        }
      }
      c->statement = left;
      // Emptied before the call. If the converter completes no graph, the list stays empty and all
      // axes made for this pass are destroyed below.
      run->attached.clear();
      const Annotation annotation(run, r, arena);
      c->annotate = annotation.ctx.collection;
      // The sink fills `attached` during this call, which is what the clean-up after it relies on.
      run->table->entries[2](c, nullptr, nullptr, nullptr);
      // What the graph does not hold is the procedure's to destroy.
      for (void* o : made) {
        if (std::find(run->attached.begin(), run->attached.end(), o) == run->attached.end())
          host::object_destroy(o);
      }
      // Legends still present in the requests are destroyed, then the list is cleared so that the
      // next pass does not meet old addresses.
      for (PlotStatement* st : {left, right}) {
        if (st == nullptr) continue;
        for (int32_t i = 0; i < st->request_count; ++i) {
          PlotRequest& q = st->requests[i];
          for (int32_t j = 0; q.legends != nullptr && j < q.legend_count; ++j) {
            if (q.legends[j] != nullptr) host::object_destroy(q.legends[j]);
          }
          q.legends = nullptr;
          q.legend_count = 0;
        }
      }
    }
  }
}

// --- the stand-in three-dimensional plot and contour procedures

#define TS(F) AT(TerrainStatement, F)
// `size_value` and `shape_code` set bits in the flag bytes, which also have keys of their own. A
// flag byte given further down in the request replaces those bits, while one given further up
// keeps them.
constexpr FieldSpec kTerrainFields[] = {
    {"plot_kind", Kind::I32, TS(plot_kind)},
    {"size_value", Kind::F64, TS(size_value), 0, kNone, Kind::I32, TS(flag_byte_b), 0x10},
    {"first_range_value", Kind::F64, TS(z_first)},
    {"second_range_value", Kind::F64, TS(z_second)},
    {"x_value_for_1522", Kind::I32, TS(axis_1522[0])},
    {"y_value_for_1522", Kind::I32, TS(axis_1522[1])},
    {"z_value_for_1522", Kind::I32, TS(axis_1522[2])},
    {"value_for_2383", Kind::I32, TS(value_for_2383)},
    {"value_for_2061", Kind::I16, TS(value_for_2061)},
    {"value_for_2382", Kind::I16, TS(value_for_2382)},
    {"text_for_2062", Kind::Field, TS(text_for_2062), 16},
    {"text_for_2059", Kind::Field, TS(text_for_2059), 16},
    {"query_text", Kind::Field, TS(query_text), 16},
    {"text_for_1469", Kind::Field, TS(text_for_1469), 16},
    {"shape_code", Kind::I16, TS(shape_code), 0, kNone, Kind::I32, TS(flag_byte_a), 0x01},
    {"scatter_colour", Kind::Field, TS(scatter_colour), 16},
    {"flag_byte_a", Kind::U8, TS(flag_byte_a)},
    {"flag_byte_b", Kind::U8, TS(flag_byte_b)},
    {"default_name", Kind::Field, TS(default_name), 8},
    {"description", Kind::Field, TS(description), 256},
    {"description_given_flag", Kind::I16, TS(description_given_flag)},
    {"chart_name", Kind::Counted, TS(chart_name), 256},
};

#define IS(F) AT(IsolineStatement, F)
// The three lists write their lengths into counts without keys, so a request cannot state a count
// that differs from its list.
constexpr FieldSpec kIsolineFields[] = {
    {"description", Kind::Field, IS(description), 256},
    {"default_name", Kind::Field, IS(default_name), 8},
    {"flag_byte_a", Kind::U8, IS(flag_byte_a)},
    {"flag_byte_b", Kind::U8, IS(flag_byte_b)},
    {"flag_byte_c", Kind::U8, IS(flag_byte_c)},
    {"wall_colour_name", Kind::Field, IS(wall_colour_name), 16},
    {"colour", Kind::Field, IS(colour), 16},
    {"description_given_flag", Kind::I32, IS(description_given_flag)},
    {"levels", Kind::ListF64, IS(levels), 0, IS(level_count)},
    {"style_numbers", Kind::ListI32, IS(style_numbers), 0, IS(style_number_count)},
    {"style_colours", Kind::ListSlot16, IS(style_colours), 0, IS(style_colour_count)},
    {"chart_name", Kind::Counted, IS(chart_name), 256},
};

// The catalogue of the CSV's columns (numbered from 1 in file order) for
// host_catalog_member_get, forgotten when the procedure ends.
struct Catalog {
  // The catalogue is registered under the address of the rows handle. Converters that name their
  // columns by number look them up through the host under the same address, so handle and
  // catalogue must exist together.
  void* rows = nullptr;
  Catalog(const Request& r, const host::Listing& listing, void* handle, Arena* arena)
      : rows(handle) {
    std::vector<VariableDescriptor> v;
    for (const host::ListingColumn& c : listing.columns) {
      const VariableRecord base = variable_record(r, c, arena);
      VariableDescriptor d{};
      d.name = base.name;
      d.name_length = base.name_length;
      d.label = base.label;
      d.label_length = base.label_length;
      d.width = std::max(c.width, 1);
      // Here numeric is 1 and character 0, unlike the type codes 1 and 2 in the control blocks.
      d.numeric = c.numeric ? 1 : 0;
      auto it = r.variables.find(host::upper(c.name));
      if (it != r.variables.end() && it->second.has_format) {
        d.format_id = host::symbol_name_id(it->second.format);
        d.format_width = static_cast<int16_t>(it->second.width);
        d.format_decimals = static_cast<int16_t>(it->second.decimals);
        d.second_format = 1;
      }
      v.push_back(d);
    }
    host::graph_catalog_set(rows, std::move(v));
  }
  // An empty list replaces the entry when the scope ends, also after a refusal. The host then
  // keeps no descriptors whose names lie in a destroyed arena.
  ~Catalog() { host::graph_catalog_set(rows, {}); }
};

// A column's number in the catalogue; `numeric` refuses a character column.
int32_t column_number(const host::Listing& listing, const host::RequestSection& s, const char* key,
                      bool numeric, bool required) {
  // Numbers start at 1, so 0 can mean that the key is absent. With the columns A, B, C, the key
  // naming B returns 2. If `required` is set, an absent key is refused and the result is above 0.
  const host::RequestEntry* e = find_entry(s, key);
  if (e == nullptr) {
    if (required) refuse(s.line, std::string("the request names its '") + key + "' column");
    return 0;
  }
  single(*e);
  const host::ListingColumn& c = csv_column(listing, text_value(*e), e->line);
  if (numeric && !c.numeric)
    refuse(e->line, "the column '" + c.name + "' of '" + key + "' is not numeric");
  for (size_t i = 0; i < listing.columns.size(); ++i) {
    // Compares addresses, which works because csv_column returned a reference to an element of
    // this same vector.
    if (&listing.columns[i] == &c) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

// The request's [axis] sections, numbered from 1 in file order, as the
// host's axis definitions; cleared when the procedure ends.
struct AxisDefinitions {
  std::vector<const host::RequestSection*> sections;
  // Fills one statement per section and registers statements and names in the same order, so that
  // a position plus one is the axis number. The statements lie in the arena, which must outlive
  // this object.
  AxisDefinitions(const Request& r, Arena* arena) : sections(r.axes) {
    std::vector<const AxisStatement*> v;
    for (const host::RequestSection* s : r.axes) {
      auto* a = reinterpret_cast<AxisStatement*>(arena->make(sizeof(AxisStatement)));
      blank_fields(reinterpret_cast<uint8_t*>(a), kAxisFields);
      fill_section(reinterpret_cast<uint8_t*>(a), kAxisFields, *s, arena);
      v.push_back(a);
    }
    std::vector<std::string> names;
    for (const host::RequestSection* s : r.axes) names.push_back(s->name);
    host::graph_axis_definitions_set(std::move(v), std::move(names));
  }
  // Runs at the end of the scope and removes the registered pointers before the arena that holds
  // the statements goes.
  ~AxisDefinitions() { host::graph_axis_definitions_set({}); }
  // Returns 0 for an absent key and refuses a name without a section. The first section with the
  // name counts.
  int32_t number_of(const host::RequestSection& chart, const char* key) const {
    const host::RequestEntry* e = find_entry(chart, key);
    if (e == nullptr) return 0;
    single(*e);
    for (size_t i = 0; i < sections.size(); ++i) {
      if (host::upper(sections[i]->name) == host::upper(text_value(*e)))
        return static_cast<int32_t>(i) + 1;
    }
    refuse(e->line, "the request has no section named '" + text_value(*e) + "'");
  }
};

// The statement names its columns by catalogue number, and the reader fills the matching cells of
// the control block. Axis sections are registered as definitions and referred to by number. They
// are not converted here, as the other charts do it.
void run_terrain(Run* run, const Request& r, const host::Listing* listing, Arena* arena) {
  if (r.chart == nullptr) refuse(1, "a three-dimensional plot request holds a [chart] section");
  if (listing == nullptr)
    refuse(r.chart->line, "a three-dimensional plot reads a data file ('data' or --data)");
  auto* st = reinterpret_cast<TerrainStatement*>(arena->make(sizeof(TerrainStatement)));
  blank_fields(reinterpret_cast<uint8_t*>(st), kTerrainFields);
  // The range starts as missing and the three settings below as -1, so values that the request
  // leaves out can be told from a real 0.
  st->z_first = st->z_second = missing_value_nan();
  st->axis_1522[0] = st->axis_1522[1] = st->axis_1522[2] = -1;
  fill_section(reinterpret_cast<uint8_t*>(st), kTerrainFields, *r.chart, arena,
               {"x", "y", "z", "shape", "colour_variable", "size", "x_axis", "y_axis", "z_axis",
                "tilt", "rotation"});
  const host::RequestSection& s = *r.chart;
  // The order is y, x, z. The names and the cells further down follow the same order, so all three
  // places must be changed together.
  auto* numbers = reinterpret_cast<int32_t*>(arena->make(3 * sizeof(int32_t)));
  numbers[0] = column_number(*listing, s, "y", true, true);
  numbers[1] = column_number(*listing, s, "x", true, true);
  numbers[2] = column_number(*listing, s, "z", true, true);
  st->variables = numbers;
  st->shape_variable = column_number(*listing, s, "shape", false, false);
  st->colour_variable = column_number(*listing, s, "colour_variable", false, false);
  st->size_variable = column_number(*listing, s, "size", true, false);
  // ORed in after the request's own flag bytes were stored, so the bits for the columns are set
  // whatever the request wrote there.
  if (st->shape_variable != 0) st->flag_byte_a |= 0x02;
  if (st->colour_variable != 0) st->flag_byte_b |= 0x80;
  if (st->size_variable != 0) st->flag_byte_b |= 0x20;
  const AxisDefinitions axes(r, arena);
  st->axis_statements[0] = axes.number_of(s, "x_axis");
  st->axis_statements[1] = axes.number_of(s, "y_axis");
  st->axis_statements[2] = axes.number_of(s, "z_axis");
  auto* names = reinterpret_cast<TerrainNames*>(arena->make(sizeof(TerrainNames)));
  // Stores the angle in the names record and a flag in the statement. A request can thus give an
  // angle of 0 that differs from no angle at all.
  for (const char* key : {"tilt", "rotation"}) {
    if (const host::RequestEntry* e = find_entry(s, key)) {
      single(*e);
      const bool tilt = key[0] == 't';
      (tilt ? names->tilt : names->rotation) = number_value(*e);
      (tilt ? st->tilt_flag : st->rotation_flag) = 1;
    }
  }
  auto* c = reinterpret_cast<TerrainControl*>(arena->make(sizeof(TerrainControl)));
  auto* rows = arena->own<CsvRows>();
  rows->listing = listing;
  rows->handle.read = &csv_read;
  rows->handle.cursor = &rows->handle;
  // Must be alive during the converter call, and it is declared after the reader because it is
  // registered under the reader's handle.
  const Catalog catalog(r, *listing, &rows->handle, arena);
  const int32_t order[3] = {numbers[0], numbers[1], numbers[2]};
  for (int i = 0; i < 3; ++i) {
    const host::ListingColumn& col = listing->columns[static_cast<size_t>(order[i]) - 1];
    // Column numbers start at 1 and the vector at 0, hence the subtraction here and in the targets
    // below.
    names->names[i].text = arena_text(col.name, arena);
    names->names[i].length = static_cast<int64_t>(col.name.size());
  }
  double* cells[3] = {&c->y_value, &c->x_value, &c->z_value};
  for (int i = 0; i < 3; ++i)
    rows->targets.push_back(
        {&listing->columns[static_cast<size_t>(order[i]) - 1], cells[i], nullptr});
  if (st->size_variable != 0)
    rows->targets.push_back(
        {&listing->columns[static_cast<size_t>(st->size_variable) - 1], &c->size_value, nullptr});
  if (st->shape_variable != 0) {
    // The shape text has a fixed width of 8, so longer values in the file are cut. The colour text
    // below is as wide as its column.
    c->shape_value.width = 8;
    c->shape_value.text = reinterpret_cast<char*>(arena->make(8));
    rows->targets.push_back(
        {&listing->columns[static_cast<size_t>(st->shape_variable) - 1], nullptr, &c->shape_value});
  }
  if (st->colour_variable != 0) {
    c->colour_value =
        text_cell(listing->columns[static_cast<size_t>(st->colour_variable) - 1], arena);
    rows->targets.push_back({&listing->columns[static_cast<size_t>(st->colour_variable) - 1],
                             nullptr, &c->colour_value});
  }
  c->axis_context = run->output;
  c->output_object = run->output;
  c->rows = &rows->handle;
  c->statement = st;
  c->rewrite_record = arena->make(1);
  const Annotation annotation(run, r, arena);
  c->annotate = annotation.ctx.collection;
  // Entry 3 takes the names record as its second argument, next to the control block.
  run->table->entries[3](c, names, nullptr, nullptr);
}

// Like the terrain chart, this one numbers its columns through the catalogue. Unlike it, the axes
// and legends are converted here, handed over as objects and destroyed afterwards when the graph
// has not kept them.
void run_isoline(Run* run, const Request& r, const host::Listing* listing, Arena* arena) {
  if (r.chart == nullptr) refuse(1, "a contour request holds a [chart] section");
  if (listing == nullptr) refuse(r.chart->line, "a contour reads a data file ('data' or --data)");
  auto* st = reinterpret_cast<IsolineStatement*>(arena->make(sizeof(IsolineStatement)));
  blank_fields(reinterpret_cast<uint8_t*>(st), kIsolineFields);
  fill_section(
      reinterpret_cast<uint8_t*>(st), kIsolineFields, *r.chart, arena,
      {"horizontal", "vertical", "contoured", "horizontal_axis", "vertical_axis", "legend"});
  const host::RequestSection& s = *r.chart;
  // The column numbers are 16-bit members in this statement. All three columns are required and
  // must be numeric, so the cells below can all be doubles.
  st->variables[0] = static_cast<int16_t>(column_number(*listing, s, "horizontal", true, true));
  st->variables[1] = static_cast<int16_t>(column_number(*listing, s, "vertical", true, true));
  st->variables[2] = static_cast<int16_t>(column_number(*listing, s, "contoured", true, true));
  auto* c = reinterpret_cast<IsolineControl*>(arena->make(sizeof(IsolineControl)));
  auto* rows = arena->own<CsvRows>();
  rows->listing = listing;
  rows->handle.read = &csv_read;
  rows->handle.cursor = &rows->handle;
  const Catalog catalog(r, *listing, &rows->handle, arena);
  double* cells[3] = {&c->horizontal_value, &c->vertical_value, &c->contoured_value};
  for (int i = 0; i < 3; ++i) {
    rows->targets.push_back(
        {&listing->columns[static_cast<size_t>(st->variables[i]) - 1], cells[i], nullptr});
  }
  std::vector<void*> made;
  // Returns null for an axis that the request does not name. Objects that were made are also noted
  // in `made` for the clean-up after the call.
  auto axis_of = [&](const char* key, int32_t code) -> void* {
    const host::RequestSection* a = named_section(r, s, key, false);
    if (a == nullptr) return nullptr;
    auto* rec = reinterpret_cast<AxisStatement*>(arena->make(sizeof(AxisStatement)));
    blank_fields(reinterpret_cast<uint8_t*>(rec), kAxisFields);
    fill_section(reinterpret_cast<uint8_t*>(rec), kAxisFields, *a, arena);
    void* object = nullptr;
    run->table->entries[4](run->output, rec, &object,
                           reinterpret_cast<void*>(static_cast<intptr_t>(code)));
    if (object != nullptr) made.push_back(object);
    return object;
  };
  c->horizontal_axis = axis_of("horizontal_axis", 8);
  c->vertical_axis = axis_of("vertical_axis", 12);
  if (const host::RequestEntry* e = find_entry(s, "legend")) {
    for (size_t i = 0; i < e->values.size(); ++i) {
      auto* l = reinterpret_cast<LegendStatement*>(arena->make(sizeof(LegendStatement)));
      blank_fields(reinterpret_cast<uint8_t*>(l), kLegendFields);
      fill_section(reinterpret_cast<uint8_t*>(l), kLegendFields,
                   *section_named(r.legends, text_value(*e, i), e->line), arena);
      run->table->entries[5](run->output, l, &c->legend_count, &c->legends);
    }
  }
  c->rows = &rows->handle;
  c->statement = st;
  c->rewrite_record = arena->make(1);
  c->owner = run->output;
  c->output_object = run->output;
  // Cleared for the same reason as in run_curve: an old list must not be mistaken for the objects
  // of this graph.
  run->attached.clear();
  const Annotation annotation(run, r, arena);
  c->annotate = annotation.ctx.collection;
  run->table->entries[6](c, nullptr, nullptr, nullptr);
  // An axis found in `attached` belongs to the completed graph, and destroying it here would
  // destroy it twice.
  for (void* o : made) {
    if (std::find(run->attached.begin(), run->attached.end(), o) == run->attached.end())
      host::object_destroy(o);
  }
  for (int32_t i = 0; c->legends != nullptr && i < c->legend_count; ++i) {
    if (c->legends[i] != nullptr) host::object_destroy(c->legends[i]);
  }
}

// --- the stand-in map procedure

#define MS(F) AT(MapStatement, F)
// The link options, the flags and the level setting are plain numbers for the converter. Columns,
// map name and geometry are read by run_atlas through its extra keys.
constexpr FieldSpec kAtlasFields[] = {
    {"map_kind", Kind::I32, MS(kind)},
    {"view_point_x", Kind::F64, MS(view_x)},
    {"view_point_y", Kind::F64, MS(view_y)},
    {"view_point_z", Kind::F64, MS(view_z)},
    {"block_width_value", Kind::F64, MS(block_width)},
    {"first_text", Kind::Field, MS(texts[0]), 16},
    {"second_text", Kind::Field, MS(texts[1]), 16},
    {"third_text", Kind::Field, MS(texts[2]), 16},
    {"fourth_text", Kind::Field, MS(texts[3]), 16},
    {"link_options_byte", Kind::U8, MS(link_options)},
    {"map_flags_byte", Kind::U8, MS(map_flags)},
    {"levels_setting", Kind::I32, MS(levels_setting)},
    {"label_switch", Kind::I32, MS(label_switch)},
    {"chart_count_setting", Kind::I32, MS(chart_count_setting)},
    {"description", Kind::Field, MS(description), 256},
    {"default_name", Kind::Field, MS(default_name), 8},
    {"chart_name", Kind::Counted, MS(chart_name), 256},
};

// The map areas in map order, handed to the converter by the area reader.
struct AtlasAreas {
  // The reader's context leads back to this structure, whose first and next functions walk over
  // `rows`. The vector must not change its size once the reader is in use, because the converter
  // holds addresses of its elements.
  MapAreaOps ops{};
  MapAreaReader reader{};
  std::vector<MapAreaRow> rows;
  static MapAreaRow* first(void* context) {
    auto* a = static_cast<AtlasAreas*>(context);
    return a->rows.empty() ? nullptr : a->rows.data();
  }
  // Finds the position from the row's address, so the reader keeps no position of its own and can
  // be started again with first(). The last row is followed by null.
  static MapAreaRow* next(MapAreaRow* row, MapAreaReader* reader) {
    auto* a = static_cast<AtlasAreas*>(reader->context);
    const size_t i = static_cast<size_t>(row - a->rows.data()) + 1;
    return i < a->rows.size() ? &a->rows[i] : nullptr;
  }
};

// A [levels NAME] section into a levels record.
void atlas_levels(MapLevels* l, const Request& r, const std::string& name, bool numeric,
                  Arena* arena) {
  // Uses the first [levels] section with the given name and returns after it. Without one the
  // record stays zero. `numeric` is the type of the response column and decides whether the listed
  // values are read as numbers or as texts.
  for (const host::RequestSection& s : r.parsed.sections) {
    if (s.kind != "levels" || host::upper(s.name) != host::upper(name)) continue;
    for (const host::RequestEntry& e : s.entries) {
      if (e.key == "options_byte") {
        single(e);
        l->options = static_cast<uint8_t>(integer_value(e, 0, 0, 255));
      } else if (e.key == "flags_byte") {
        single(e);
        l->flags |= static_cast<uint8_t>(integer_value(e, 0, 0, 255));
      } else if (e.key == "explicit" || e.key == "listed") {
        const size_t n = e.values.size();
        // `explicit` and `listed` share the count and the value arrays. If a section has both, the
        // later entry sets them.
        l->count = static_cast<int32_t>(n);
        if (numeric) {
          auto* v = reinterpret_cast<double*>(arena->make(n * sizeof(double)));
          for (size_t i = 0; i < n; ++i) v[i] = number_value(e, i);
          l->numbers = v;
        } else {
          auto* d =
              reinterpret_cast<CharValueDescriptor*>(arena->make(n * sizeof(CharValueDescriptor)));
          for (size_t i = 0; i < n; ++i) {
            const std::string& t = text_value(e, i);
            // Width and length are both the text's own size. The value itself lies in the arena.
            d[i].width = d[i].length = static_cast<int64_t>(t.size());
            d[i].text = const_cast<char*>(arena_text(t, arena));
          }
          l->texts = d;
        }
        if (e.key == "explicit") {
          l->explicit_values =
              numeric ? static_cast<const void*>(l->numbers) : static_cast<const void*>(l->texts);
        } else {
          l->flags |= 0x02;
        }
      } else {
        refuse(e.line, "unknown key '" + e.key + "' in [levels]");
      }
    }
    return;
  }
}

// The outline of every area through the map access module, as the map
// procedure delivers ready geometry: one store handle for the request.
std::vector<std::vector<uint8_t>> ready_outlines(const std::vector<std::string>& access,
                                                 int32_t capacity, bool latlon) {
  // Returns one byte block per area in the order of `access`. A block is empty when its access
  // text could not be resolved, and all are empty when the module could not be opened, so callers
  // have to test for that.
  std::vector<std::vector<uint8_t>> out(access.size());
  // The module writes each geometry into this one buffer, so the bytes are copied out before the
  // next text is opened. `capacity` has to cover the largest area, which the caller works out
  // beforehand.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(capacity, 1)));
  WkbAllocBlock block{};
  StoreHandle* handle = nullptr;
  if (map_access_open(host::host_vector()->task, &block, buffer.data(), capacity, latlon, nullptr,
                      &handle) < 0)
    return out;
  for (size_t i = 0; i < access.size(); ++i) {
    StoreValue* value = nullptr;
    if (access_method_open(handle, access[i].data(), static_cast<int64_t>(access[i].size()),
                           &value) < 0)
      continue;
    if (value != nullptr) {
      out[i].assign(buffer.data(), buffer.data() + value->length);
      named_store_value_release(value);
    }
  }
  named_store_close(handle);
  return out;
}

// Joins a map file with the CSV data. Each area of the map becomes a row with its identification
// values, the response values of the matching record and its outline. Entry 7 receives a reader
// over these rows, while the host is told the query and the patterns separately.
void run_atlas(Run* run, const Request& r, const host::Listing* listing, Arena* arena) {
  if (r.chart == nullptr) refuse(1, "a map request holds a [chart] section");
  if (listing == nullptr) refuse(r.chart->line, "a map reads a data file ('data' or --data)");
  const host::RequestSection& cs = *r.chart;
  auto* st = reinterpret_cast<MapStatement*>(arena->make(sizeof(MapStatement)));
  blank_fields(reinterpret_cast<uint8_t*>(st), kAtlasFields);
  // These defaults stand before fill_section so that the request can replace them. The link
  // variable starts at -1 and is set further down if there is a link column.
  st->view_x = 0.5;
  st->view_y = -2;
  st->view_z = 3;
  st->block_width = 2;
  st->kind = 1;
  st->link_variable = -1;
  fill_section(reinterpret_cast<uint8_t*>(st), kAtlasFields, cs, arena,
               {"map", "geometry", "where", "id", "response", "response2", "link", "kind_1_text",
                "map_options_byte", "empty_area_flag_switch", "geometry_area_size", "legends"});
  if (st->kind < 1 || st->kind > 4) refuse(cs.line, "'map_kind' is 1 to 4");
  auto text_of_key = [&](const char* key, bool required) -> std::string {
    const host::RequestEntry* e = find_entry(cs, key);
    if (e == nullptr) {
      if (required) refuse(cs.line, std::string("a map request names its '") + key + "'");
      return {};
    }
    single(*e);
    return text_value(*e);
  };
  // The map file: a plain name in the map folder.
  const std::string map = text_of_key("map", true);
  const host::RequestEntry* map_entry = find_entry(cs, "map");
  // Tested before the path is built, so that only a plain name is ever joined to the map folder.
  if (!map_name_plain(map))
    refuse(map_entry->line, "the map '" + map + "' is not a plain name of a map file");
  const std::string path = host::map_folder() + "/" + map + ".csv";
  std::ifstream in(path, std::ios::binary);
  if (!in) refuse(map_entry->line, "the map '" + map + "' has no file " + path);
  std::stringstream text;
  text << in.rdbuf();
  MapFile file;
  std::string error;
  if (!map_file_parse(text.str(), &file, &error)) {
    RequestError e{0, error, path};
    const size_t at = error.find("line ");
    if (at == 0) {
      e.line = std::atoi(error.c_str() + 5);
      const size_t colon = error.find(": ");
      if (colon != std::string::npos) e.message = error.substr(colon + 2);
    }
    throw e;
  }
  const std::string geometry = text_of_key("geometry", false);
  auto* c = reinterpret_cast<MapControl*>(arena->make(sizeof(MapControl)));
  // Three ways to deliver the outlines. `ready` sets a bit in the map flags, coordinates, which is
  // also the default, sets its own switch, and `access` sets neither of the two.
  if (geometry == "ready") {
    c->map_flags |= 1;
  } else if (geometry.empty() || geometry == "coordinates") {
    c->coordinates = 1;
  } else if (geometry != "access") {
    refuse(find_entry(cs, "geometry")->line, "'geometry' is coordinates, access or ready");
  }
  const bool ready = geometry == "ready";
  // Identification variables: the CSV columns the `id` list names.
  const host::RequestEntry* ids = find_entry(cs, "id");
  if (ids == nullptr) refuse(cs.line, "a map request names its identification columns ('id')");
  // The `id` list must have as many columns as the map and name them in the same order. The loop
  // below compares them position by position, without regard to case.
  if (ids->values.size() != file.id_columns.size())
    refuse(ids->line, "the map '" + map + "' has " + std::to_string(file.id_columns.size()) +
                          " identification columns");
  std::vector<const host::ListingColumn*> id_columns;
  for (size_t i = 0; i < ids->values.size(); ++i) {
    const host::ListingColumn& col = csv_column(*listing, text_value(*ids, i), ids->line);
    if (host::upper(col.name) != host::upper(file.id_columns[i]))
      refuse(ids->line, "the map '" + map + "' has no identification column '" + col.name + "'");
    id_columns.push_back(&col);
  }
  auto* rows = arena->own<CsvRows>();
  rows->listing = listing;
  const Catalog catalog(r, *listing, &rows->handle, arena);
  auto number_of = [&](const host::ListingColumn& col) {
    for (size_t i = 0; i < listing->columns.size(); ++i)
      if (&listing->columns[i] == &col) return static_cast<int32_t>(i) + 1;
    return 0;
  };
  // With ready geometry the identification columns are replaced by a single text variable that
  // holds the area's access text. Its name and label are those of the first identification column.
  const size_t nid = ready ? 1 : id_columns.size();
  auto* vars = reinterpret_cast<MapIdVariable*>(arena->make(nid * sizeof(MapIdVariable)));
  auto* lengths = reinterpret_cast<int32_t*>(arena->make(nid * sizeof(int32_t)));
  std::vector<std::string> access(file.areas.size());
  for (size_t a = 0; a < file.areas.size(); ++a) {
    // For a map `area` with the columns ID and PART and the values 5 and 1 the text is
    // `AM=map&DN=area&ID=5&PART=1`. It serves as the key for the outline and, with ready geometry,
    // as the area's identification.
    access[a] = "AM=map&DN=" + map;
    for (size_t i = 0; i < id_columns.size(); ++i)
      access[a] += "&" + id_columns[i]->name + "=" + file.areas[a].ids[i];
  }
  for (size_t i = 0; i < nid; ++i) {
    const host::ListingColumn& col = *id_columns[i];
    const VariableRecord v = variable_record(r, col, arena);
    vars[i].name = v.name;
    vars[i].name_length = v.name_length;
    vars[i].label = v.label;
    vars[i].label_length = v.label_length;
    // The access text is character data, so with ready geometry the type is 2 even when the column
    // is numeric.
    vars[i].type = !ready && col.numeric ? 1 : 2;
    int32_t width = 1;
    if (ready) {
      for (const std::string& t : access)
        width = std::max<int32_t>(width, static_cast<int32_t>(t.size()));
    } else {
      // Takes the wider of the CSV column and the map's own values, so that neither is cut.
      width = std::max(col.width, 1);
      for (const MapArea& area : file.areas)
        width = std::max<int32_t>(width, static_cast<int32_t>(area.ids[i].size()));
    }
    lengths[i] = vars[i].type == 1 ? 8 : width;
    // The column's format writes its values in the area labels.
    const auto format = r.variables.find(host::upper(col.name));
    if (!ready && format != r.variables.end() && format->second.has_format) {
      vars[i].format_id = host::symbol_name_id(format->second.format);
      vars[i].format_width = format->second.width;
    }
  }
  // Responses: the response, the second response and the link, catalogued.
  std::vector<const host::ListingColumn*> response_columns;
  // Keeps one place for each of the three keys, null when absent, so that later code can ask for a
  // role by its position. The records built from them are packed and leave no gaps.
  for (const char* key : {"response", "response2", "link"}) {
    const std::string name = text_of_key(key, std::strcmp(key, "response") == 0);
    const host::RequestEntry* e = find_entry(cs, key);
    response_columns.push_back(name.empty() ? nullptr : &csv_column(*listing, name, e->line));
  }
  auto* responses = reinterpret_cast<MapResponse*>(arena->make(3 * sizeof(MapResponse)));
  int32_t response_bytes = 0;
  int32_t count = 0;
  std::vector<const host::ListingColumn*> described;
  for (const host::ListingColumn* col : response_columns) {
    if (col == nullptr) continue;
    MapResponse& m = responses[count++];
    m.variable = number_of(*col);
    m.type = col->numeric ? 1 : 2;
    m.length = col->numeric ? 8 : std::max(col->width, 1);
    // The responses lie one behind the other in a row's data. A number followed by a text of width
    // 12 has the offsets 0 and 8, and the total becomes 20.
    m.offset = response_bytes;
    response_bytes += m.length;
    auto it = r.variables.find(host::upper(col->name));
    if (it != r.variables.end() && it->second.has_format) {
      m.has_format = 1;
      m.format_id = host::symbol_name_id(it->second.format);
      m.format_width = it->second.width;
      m.format_decimals = it->second.decimals;
    }
    described.push_back(col);
  }
  const bool has_second = response_columns[1] != nullptr;
  // The response is required, so a second response is in record 1 whenever it exists.
  if (has_second) {
    st->second_switch = 1;
    st->second_response = &responses[1];
    st->second_data_set = &rows->handle;
  }
  // The link is the last of the three keys, so its record is the last one made, at `count` - 1,
  // whether or not a second response stands before it.
  if (response_columns[2] != nullptr) {
    st->link_first_offset = 1;
    st->link_item_count = count - 1;
    st->link_variable = responses[count - 1].variable;
  }
  auto* levels = reinterpret_cast<MapLevels*>(arena->make(sizeof(MapLevels)));
  atlas_levels(levels, r, "response", response_columns[0]->numeric, arena);
  if (has_second)
    atlas_levels(&st->second_levels, r, "response2", response_columns[1]->numeric, arena);
  st->levels = levels;
  const std::string kind_1 = text_of_key("kind_1_text", false);
  st->kind_1_text = arena_text(kind_1, arena);
  // The value area of each area: identification values, then the response data.
  int32_t id_bytes = 0;
  for (size_t i = 0; i < nid; ++i) id_bytes += lengths[i];
  const int32_t link_width =
      response_columns[2] != nullptr ? std::max(response_columns[2]->width, 1) : 0;
  auto* areas = arena->own<AtlasAreas>();
  areas->rows.resize(file.areas.size());
  // True when the request's option byte has the bit 0x04. The same bit is passed to the converter
  // in the options record, so that both sides work with the same set of coordinates.
  const bool latlon = [&] {
    const host::RequestEntry* e = find_entry(cs, "map_options_byte");
    if (e == nullptr) return false;
    single(*e);
    return (integer_value(*e, 0, 0, 255) & 0x04) != 0;
  }();
  if (latlon && !file.has_lonlat)
    refuse(cs.line, "the map '" + map + "' has no LONG and LAT columns");
  // Looks for the largest outline of all areas in the chosen coordinates. This sizes the buffer
  // for ready outlines and is also the default for the control block's geometry size.
  int64_t largest = 1;
  for (const MapArea& area : file.areas) {
    const std::vector<double>& xy = latlon ? area.lonlat : area.xy;
    largest = std::max(
        largest, map_geometry_size(xy.data(), static_cast<int32_t>(xy.size() / 2),
                                   area.starts.data(), static_cast<int32_t>(area.starts.size())));
  }
  std::vector<std::vector<uint8_t>> outlines;
  if (ready) outlines = ready_outlines(access, static_cast<int32_t>(largest), latlon);
  for (size_t a = 0; a < file.areas.size(); ++a) {
    const MapArea& area = file.areas[a];
    MapAreaRow& row = areas->rows[a];
    // One block per area: identification values first, then the responses. It is blanked as a
    // whole, so texts shorter than their field are already padded.
    uint8_t* values = arena->make(static_cast<size_t>(id_bytes + response_bytes));
    std::memset(values, ' ', static_cast<size_t>(id_bytes + response_bytes));
    row.values = values;
    // The data row of the area: equal identification values.
    size_t found = 0;
    // Takes the first record whose identification values all agree with the area's. The comparison
    // is one of texts with trailing blanks ignored, so `5` and `05` do not match. Zero means that
    // no record fits, since record 0 is the heading.
    for (size_t rec = 1; rec < listing->data.records() && found == 0; ++rec) {
      bool same = true;
      for (size_t i = 0; i < id_columns.size() && same; ++i) {
        std::string_view t = listing->cell(rec, *id_columns[i]).text;
        std::string_view m = area.ids[i];
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        while (!m.empty() && m.back() == ' ') m.remove_suffix(1);
        same = t == m;
      }
      if (same) found = rec;
    }
    uint8_t* at = values;
    if (ready) {
      std::memcpy(at, access[a].data(), access[a].size());
      at += lengths[0];
    } else {
      for (size_t i = 0; i < nid; ++i) {
        if (vars[i].type == 1) {
          // The map file holds its identification values as text, so numeric ones are converted
          // before their 8 bytes are stored.
          const double d = std::strtod(area.ids[i].c_str(), nullptr);
          std::memcpy(at, &d, 8);
        } else {
          std::memcpy(at, area.ids[i].data(),
                      std::min<size_t>(area.ids[i].size(), static_cast<size_t>(lengths[i])));
        }
        at += lengths[i];
      }
    }
    // An area without data stays in the map and is only marked. Its numeric responses are missing
    // and its text responses blank.
    row.empty = found == 0 ? 1 : 0;
    for (int32_t k = 0; k < count; ++k) {
      const MapResponse& m = responses[k];
      uint8_t* v = values + id_bytes + m.offset;
      const host::ListingCell cell = found != 0
                                         ? listing->cell(found, *described[static_cast<size_t>(k)])
                                         : host::ListingCell{{}, true, 0};
      if (m.type == 1) {
        const double d = cell.missing || found == 0 ? missing_value_nan() : cell.value;
        std::memcpy(v, &d, 8);
      } else if (!cell.text.empty()) {
        std::memcpy(v, cell.text.data(),
                    std::min<size_t>(cell.text.size(), static_cast<size_t>(m.length)));
      }
    }
    // The link is cut to the column's width, and its length leaves out the unused rest. Areas
    // without a record get a cell of length 0.
    if (link_width > 0) {
      row.link_text.width = link_width;
      char* t = reinterpret_cast<char*>(arena->make(static_cast<size_t>(link_width)));
      std::string_view l =
          found != 0 ? listing->cell(found, *response_columns[2]).text : std::string_view();
      l = l.substr(0, static_cast<size_t>(link_width));
      if (!l.empty()) std::memcpy(t, l.data(), l.size());
      row.link_text.text = t;
      row.link_text.length = static_cast<int64_t>(l.size());
    }
    const std::vector<double>& xy = latlon ? area.lonlat : area.xy;
    // The row points into the parsed map file, which is a local of this function. It stays valid
    // because the converter call happens before the function returns.
    row.pairs = xy.data();
    row.pair_count = static_cast<int32_t>(xy.size() / 2);
    row.starts = area.starts.data();
    row.start_count = static_cast<int32_t>(area.starts.size());
    if (ready) {
      // An area whose outline could not be delivered gets a null address and length 0.
      row.geometry = outlines[a].empty() ? nullptr : outlines[a].data();
      row.geometry_length = static_cast<int32_t>(outlines[a].size());
    }
  }
  areas->reader.ops = &areas->ops;
  areas->reader.first = &AtlasAreas::first;
  areas->reader.next = &AtlasAreas::next;
  areas->reader.context = areas;
  auto* options = reinterpret_cast<MapOptions*>(arena->make(sizeof(MapOptions)));
  options->options = latlon ? 0x04 : 0;
  c->statement = st;
  c->ids = vars;
  c->id_count = static_cast<int32_t>(nid);
  c->id_lengths = lengths;
  c->responses = responses;
  c->reader = &areas->reader;
  c->query = &rows->handle;
  c->data_set = &rows->handle;
  c->options = options;
  // The first byte behind the identification values, where the response data begins. The offsets
  // in the response records count from there.
  c->value_offset = id_bytes;
  c->geometry_size = static_cast<int32_t>(largest);
  if (const host::RequestEntry* e = find_entry(cs, "geometry_area_size")) {
    single(*e);
    c->geometry_size = static_cast<int32_t>(integer_value(*e, 0, 0, INT32_MAX));
  }
  if (const host::RequestEntry* e = find_entry(cs, "empty_area_flag_switch")) {
    single(*e);
    c->empty_switch = static_cast<int16_t>(integer_value(*e, 0, 0, 32767));
  }
  c->rewrite_record = arena->make(1);
  c->owner = run->output;
  c->output_object = run->output;
  if (const host::RequestEntry* e = find_entry(cs, "legends")) {
    for (size_t i = 0; i < e->values.size(); ++i) {
      auto* l = reinterpret_cast<LegendStatement*>(arena->make(sizeof(LegendStatement)));
      blank_fields(reinterpret_cast<uint8_t*>(l), kLegendFields);
      fill_section(reinterpret_cast<uint8_t*>(l), kLegendFields,
                   *section_named(r.legends, text_value(*e, i), e->line), arena);
      run->table->entries[5](run->output, l, &c->legend_count, &c->legends);
    }
  }
  // The query is registered under the rows handle that the control block names as its query, which
  // is how the two are brought together. An absent `where` gives an empty text.
  host::graph_map_query_set(&rows->handle, {map, text_of_key("where", false)});
  int32_t pattern_count = 0;
  PatternDefinition* patterns = request_patterns(r, arena, &pattern_count);
  host::graph_map_patterns_set(
      patterns != nullptr ? std::vector<PatternDefinition>(patterns, patterns + pattern_count)
                          : std::vector<PatternDefinition>{});
  // Clears the host's query and patterns when this function ends, whichever way. It is declared
  // before the annotation, so the annotation's end call still runs before the query is forgotten.
  struct Forget {
    void* query;
    ~Forget() {
      host::graph_map_query_clear(query);
      host::graph_map_patterns_set({});
    }
  } forget{&rows->handle};
  const Annotation annotation(run, r, arena);
  c->annotate = annotation.ctx.collection;
  run->table->entries[7](c, nullptr, nullptr, nullptr);
}

// --- the stand-in annotate procedure

constexpr FieldSpec kAnnotateContextFields[] = {
    {"procedure_code", Kind::I32, AT(AnnotateContext, procedure_code)},
    {"chart_code", Kind::I32, AT(AnnotateContext, chart_code)},
    {"phase", Kind::I32, AT(AnnotateContext, phase)},
    {"first_break_flag", Kind::I32, AT(AnnotateContext, first_break_flag)},
    {"second_break_flag", Kind::I32, AT(AnnotateContext, second_break_flag)},
};

// Annotate variables by column name: where each goes in the observation.
enum class AnnotateKind : uint8_t { Number, Letter, Text, Class, Html, Path, Integer, Function };
// Maps one column of an annotate file to its place in the observation. For most texts `width` is
// the number of characters, but for the Class kind it holds a second offset.
struct AnnotateColumn {
  const char* name;
  AnnotateKind kind;
  int32_t offset;
  int32_t width = 0;
};
#define AO(F) AT(AnnotateObservation, F)
// GROUP, MIDPOINT and SUBGROUP have two places each: `offset` for a numeric value and `width` as
// the offset of the text form. The type of the CSV column decides which one is used.
constexpr AnnotateColumn kAnnotateColumns[] = {
    {"X", AnnotateKind::Number, AO(x)},
    {"Y", AnnotateKind::Number, AO(y)},
    {"Z", AnnotateKind::Number, AO(z)},
    {"SIZE", AnnotateKind::Number, AO(size)},
    {"ANGLE", AnnotateKind::Number, AO(angle)},
    {"ROTATE", AnnotateKind::Number, AO(rotate)},
    {"LINE", AnnotateKind::Number, AO(line)},
    {"WIDTH", AnnotateKind::Number, AO(width)},
    {"XSYS", AnnotateKind::Letter, AO(x_system)},
    {"YSYS", AnnotateKind::Letter, AO(y_system)},
    {"ZSYS", AnnotateKind::Letter, AO(z_system)},
    {"HSYS", AnnotateKind::Letter, AO(h_system)},
    {"WHEN", AnnotateKind::Letter, AO(when)},
    {"POSITION", AnnotateKind::Letter, AO(position)},
    {"TEXT", AnnotateKind::Text, AO(text), 200},
    {"FUNCTION", AnnotateKind::Function, AO(function), 8},
    {"COLOR", AnnotateKind::Text, AO(colour), 64},
    {"STYLE", AnnotateKind::Text, AO(style), 258},
    {"CBOX", AnnotateKind::Text, AO(cbox), 64},
    {"CBORDER", AnnotateKind::Text, AO(cborder), 64},
    {"XC", AnnotateKind::Text, AO(x_text), 256},
    {"YC", AnnotateKind::Text, AO(y_text), 256},
    {"GROUP", AnnotateKind::Class, AO(group_value), AO(group_text)},
    {"MIDPOINT", AnnotateKind::Class, AO(midpoint_value), AO(midpoint_text)},
    {"SUBGROUP", AnnotateKind::Class, AO(subgroup_value), AO(subgroup_text)},
    {"HTML", AnnotateKind::Html, AO(html_length)},
    {"IMGPATH", AnnotateKind::Path, AO(image_path)},
    {"NFUNCTION", AnnotateKind::Integer, AO(function_code)},
    {"MODE", AnnotateKind::Integer, AO(mode)},
};

// The code of an annotate function name (any case); -1 for none.
int32_t function_code(std::string_view name) {
  // The position in the list of 36 names is the code itself, so the order of that list matters.
  for (int32_t i = 0; i < 36; ++i) {
    if (host::upper(name) == host::upper(kAnnotateFunctions[i])) return i;
  }
  return -1;
}

// One observation per record of the annotate file.
void annotate_observation(const host::Listing& listing, size_t rec, const std::string& path,
                          AnnotateObservation* o, Arena* arena) {
  // Starts from the blank observation, so columns that the file does not have keep their defaults.
  // The columns are then taken one by one and written by offset.
  annotate_observation_blank(o);
  const auto line = static_cast<int32_t>(rec + 1);
  // Reports errors against the annotate file and not against the request that names it.
  auto fail = [&](const std::string& m) -> void { throw RequestError{line, m, path}; };
  auto* bytes = reinterpret_cast<uint8_t*>(o);
  bool code_given = false;
  for (const host::ListingColumn& c : listing.columns) {
    const std::string name = host::upper(c.name);
    const AnnotateColumn* col = nullptr;
    for (const AnnotateColumn& k : kAnnotateColumns) {
      if (name == k.name) col = &k;
    }
    if (col == nullptr) throw RequestError{1, "unknown annotate variable '" + c.name + "'", path};
    const host::ListingCell cell = listing.cell(rec, c);
    const std::string_view t = cell.text;
    auto number = [&]() {
      // The whole text has to be a number. `12x` stops at the x and is refused.
      double v = 0;
      if (t.empty()) return missing_value_nan();
      const std::string s(t);
      char* end = nullptr;
      v = std::strtod(s.c_str(), &end);
      if (end == nullptr || *end != '\0')
        fail("the value '" + s + "' of " + name + " is not a number");
      return v;
    };
    switch (col->kind) {
      case AnnotateKind::Number:
        // An empty field keeps the variable's default; "." is missing.
        if (!t.empty()) put<double>(bytes, col->offset, t == "." ? missing_value_nan() : number());
        break;
      case AnnotateKind::Integer: {
        if (t.empty()) break;
        const double v = number();
        if (v != static_cast<double>(static_cast<int32_t>(v)))
          fail(name + " takes an integer, not '" + std::string(t) + "'");
        put<int32_t>(bytes, col->offset, static_cast<int32_t>(v));
        // Remembers that the code came from the file. The function name is then not looked up
        // below, so a code wins over a name.
        if (name == "NFUNCTION") code_given = true;
        break;
      }
      case AnnotateKind::Letter:
        if (t.size() > 1) fail(name + " takes one character, not '" + std::string(t) + "'");
        if (!t.empty()) bytes[col->offset] = static_cast<uint8_t>(t[0]);
        break;
      case AnnotateKind::Text:
      case AnnotateKind::Function:
        if (t.size() > static_cast<size_t>(col->width))
          fail("the text of " + name + " is longer than its " + std::to_string(col->width) +
               " characters");
        // Function names take this path too and are stored as text first. They are turned into a
        // code after all columns have been read.
        std::memcpy(bytes + col->offset, t.data(), t.size());
        break;
      case AnnotateKind::Class: {
        // The observation has one kind letter for each of the three class variables. F marks a
        // number and C a text, so the reader of the record knows which of the two places is
        // filled.
        char& kind = name == "GROUP"      ? o->group_kind
                     : name == "MIDPOINT" ? o->midpoint_kind
                                          : o->subgroup_kind;
        if (c.numeric) {
          kind = 'F';
          put<double>(bytes, col->offset, cell.missing ? missing_value_nan() : cell.value);
        } else {
          kind = 'C';
          if (t.size() > 256) fail("the text of " + name + " is longer than its 256 characters");
          std::memcpy(bytes + col->width, t.data(), t.size());
        }
        break;
      }
      case AnnotateKind::Html:
        if (!t.empty()) {
          char* copy = reinterpret_cast<char*>(arena->make(t.size() + 1));
          std::memcpy(copy, t.data(), t.size());
          o->html = copy;
          // The length is stored at the same offset that the table names for this column. An empty
          // field leaves both the address and the length as they were.
          o->html_length = static_cast<int64_t>(t.size());
        }
        break;
      case AnnotateKind::Path:
        if (!t.empty()) o->image_path = arena_text(std::string(t), arena);
        break;
    }
  }
  // Derived from the stored text, so a style of blanks only does not count as given.
  o->style_given = trimmed_length(o->style, 258) > 0 ? 1 : 0;
  if (!code_given) {
    const int32_t n = trimmed_length(o->function, 8);
    // An observation without a function name gets the code 1. A name that is present but unknown
    // is refused, with the line of the record.
    if (n == 0) {
      o->function_code = 1;
    } else {
      o->function_code = function_code(std::string_view(o->function, static_cast<size_t>(n)));
      if (o->function_code < 0)
        fail("unknown annotate function '" + std::string(o->function, static_cast<size_t>(n)) +
             "'");
    }
  }
}

// The annotate file's observations through entry 8 into `ctx`; the
// listing is read and every record checked before the first call.
void annotate_file(Run* run, const Request& r, AnnotateContext* ctx, Arena* arena,
                   std::vector<AnnotateObservation>* observations) {
  // Reads the file into a listing of its own, apart from the chart's data. The links and paths it
  // needs later are copied into the arena, so the listing may go when this function returns.
  host::Listing listing;
  if (host::listing_build(r.annotate, "", {}, {}, &listing) < 0)
    throw RequestError{0, "cannot be read as a CSV file", r.annotate};
  const size_t records = listing.data.records();
  observations->resize(records > 0 ? records - 1 : 0);
  for (size_t rec = 1; rec < records; ++rec)
    annotate_observation(listing, rec, r.annotate, &(*observations)[rec - 1], arena);
  // The [annotate] section can set the context's codes and flags before the first observation is
  // sent. Its checks can still refuse the request at this point without anything having been
  // started.
  if (r.annotate_section != nullptr)
    fill_section(reinterpret_cast<uint8_t*>(ctx), kAnnotateContextFields, *r.annotate_section,
                 arena);
  ctx->creator = run->output;
  for (AnnotateObservation& o : *observations) run->table->entries[8](&o, ctx, nullptr, nullptr);
}

// An annotate request makes no chart, so the sink does not report it. The result is read from the
// context's collection instead, and the template name is the fixed word ANNOTATE.
void run_annotate(Run* run, const Request& r, Arena* arena) {
  if (r.annotate.empty()) refuse(1, "an annotate request names its file ('annotate')");
  AnnotateContext ctx{};
  std::vector<AnnotateObservation> observations;
  annotate_file(run, r, &ctx, arena, &observations);
  Conversion& c = run->conversions.back();
  c.template_name = "ANNOTATE";
  c.tree = graph_value_json(arg_object(0, ctx.collection));
  ArgRecord n = arg_empty(ATTR_ITEM_COUNT, AT_INT);
  if (ctx.collection != nullptr) object_get_attributes(ctx.collection, 1, &n);
  c.object = std::to_string(n.as_int()) + " entries";
  // The end call comes after the tree and the number of entries have been taken from the
  // collection.
  AnnotateObservation end{};
  end.end_flag = 1;
  run->table->entries[8](&end, &ctx, nullptr, nullptr);
}

// --- the stand-in radar chart, wind rose and calendar procedure

#define RC(F) AT(RosetteControl, F)
// Together with the style table below this describes one [chart] section. Since two records are
// filled from the same section, each pass has to accept the keys of the other.
constexpr FieldSpec kRosetteFields[] = {
    {"description", Kind::Field, RC(description), 256},
    {"description_given_flag", Kind::I16, RC(description_given)},
    {"chart_name", Kind::Counted, RC(chart_name), 256},
    {"default_name", Kind::Field, RC(default_name), 8},
    {"font_name", Kind::Field, RC(font_name), 8},
    {"cell_spacing", Kind::F64, RC(cell_spacing)},
    {"start_angle", Kind::F64, RC(start_angle)},
    {"text_height_given", Kind::F64, RC(text_height_given)},
    {"calendar_levels_kind", Kind::I32, RC(calendar_levels_kind)},
    {"calendar_level_count", Kind::I32, RC(calendar_level_count)},
    {"number_of_rows", Kind::I32, RC(row_count)},
    {"number_of_columns", Kind::I32, RC(column_count)},
    {"reference_circle_count", Kind::I32, RC(circle_count)},
    {"spoke_label_height_flag", Kind::I32, RC(label_height_flag)},
    {"spoke_scale_code", Kind::I32, RC(spoke_scale_code)},
    {"sector_width_code", Kind::I32, RC(sector_width_code)},
    {"spider_flag", Kind::I32, RC(spider_flag)},
    {"no_zero_flag", Kind::I32, RC(no_zero_flag)},
    {"first_legend_reference", Kind::U32, RC(first_legend)},
    {"second_legend_reference", Kind::U32, RC(second_legend)},
    {"wall_colour_name", Kind::Field, RC(wall_colour), 16},
    {"top_fill_colour", Kind::Field, RC(top_colour), 16},
    {"side_fill_colour", Kind::Field, RC(side_colour), 16},
    {"star_legend_gate", Kind::U8, RC(star_legend_gate)},
    {"no_legend_flag", Kind::U8, RC(no_legend)},
    {"star_legend_veto", Kind::U8, RC(star_legend_veto)},
    {"missing_flag", Kind::U8, RC(missing_flag)},
    {"no_frame_flag", Kind::U8, RC(no_frame)},
    {"legend_flag", Kind::U8, RC(legend_flag)},
    {"wind_rose_flag", Kind::U8, RC(wind_rose)},
    {"calendar_flag", Kind::U8, RC(calendar)},
    {"star_type_code", Kind::U8, RC(star_type)},
    {"star_legend_code", Kind::U8, RC(star_legend_code)},
    {"text_mode_code", Kind::U8, RC(text_mode)},
    {"background_placement", Kind::I32, RC(background_placement)},
    {"spoke_tick_count_limit", Kind::I32, RC(spoke_tick_limit)},
};
#define RS(F) AT(RadarStyle, F)
constexpr FieldSpec kRadarStyleFields[] = {
    {"text_height", Kind::F64, RS(text_height)},
    {"label_height", Kind::Field, RS(label_height), 8},
    {"style_name", Kind::Field, RS(style_name), 16},
    {"spoke_axis_names", Kind::ListSlot16, RS(spoke_axis_names)},
};
// Keys of [chart] that the procedure reads itself.
const std::vector<std::string> kRosetteOwnKeys = {"chart",
                                                  "response",
                                                  "frequency",
                                                  "across",
                                                  "down",
                                                  "group",
                                                  "url",
                                                  "cell_colours",
                                                  "circle_radii",
                                                  "circle_colours",
                                                  "circle_line_styles",
                                                  "circle_line_thicknesses",
                                                  "star_line_colours",
                                                  "star_fill_colours",
                                                  "star_line_thicknesses",
                                                  "star_line_styles",
                                                  "star_fill_kinds",
                                                  "spoke_line_thicknesses",
                                                  "spoke_line_styles",
                                                  "predefined_category_texts",
                                                  "legend_label_text",
                                                  "background_image",
                                                  "keep_blank_categories",
                                                  "fill_colour_count",
                                                  "line_colour_count",
                                                  "circle_colour_count"};

// Collects the names of a table's keys behind those in `more`, for use as the extra keys of a
// fill_section call on another record.
template <size_t N>
std::vector<std::string> keys_of(const FieldSpec (&fields)[N], std::vector<std::string> more) {
  for (const FieldSpec& f : fields) more.emplace_back(f.key);
  return more;
}

// `count` 16-character entries from a list key, blank (NUL after the
// text) where the list is short.
char (*slot16_list(const host::RequestSection& s, const char* key, int32_t count,
                   Arena* arena))[16] {
  // Returns at least `count` entries and at least one, and more if the request lists more. The
  // entries that the request leaves out are 16 blanks. The given texts are padded with blanks as
  // well, unlike the slots that fill_field makes for ListSlot16.
  const host::RequestEntry* e = find_entry(s, key);
  const size_t given = e != nullptr ? e->values.size() : 0;
  const size_t n = std::max<size_t>(given, static_cast<size_t>(std::max(count, 1)));
  auto* v = reinterpret_cast<char(*)[16]>(arena->make(n * 16));
  for (size_t i = 0; i < n; ++i) std::memset(v[i], ' ', 16);
  for (size_t i = 0; i < given; ++i) {
    const std::string& t = text_value(*e, i);
    if (t.size() > 16) refuse(e->line, "a text of '" + e->key + "' is longer than 16 characters");
    std::memcpy(v[i], t.data(), t.size());
  }
  return v;
}

// The same idea for integers, with `fill` in the places the request leaves out. For a count of 3
// and the list 5, 6 with the fill 1, the result is 5, 6, 1.
template <class T>
T* number_list(const host::RequestSection& s, const char* key, int32_t count, T fill, Arena* arena,
               int64_t low, int64_t high) {
  const host::RequestEntry* e = find_entry(s, key);
  const size_t given = e != nullptr ? e->values.size() : 0;
  const size_t n = std::max<size_t>(given, static_cast<size_t>(std::max(count, 1)));
  auto* v = reinterpret_cast<T*>(arena->make(n * sizeof(T)));
  for (size_t i = 0; i < n; ++i) v[i] = fill;
  for (size_t i = 0; i < given; ++i) v[i] = static_cast<T>(integer_value(*e, i, low, high));
  return v;
}

// The procedure's text pool: blocks kept until the procedure ends.
struct TextPool {
  // Must remain the first member, because the two functions get the address of the allocator and
  // convert it to that of the pool.
  HostAllocator base{&allocate, &release};
  std::map<void*, uint64_t> blocks;
  static void* allocate(HostAllocator* self, uint64_t size, uint32_t, uint64_t) {
    auto* pool = reinterpret_cast<TextPool*>(self);
    // Zeroed memory of at least one byte, so a request for size 0 also gets an address of its own.
    // Each block is noted for the destructor.
    void* p = std::calloc(1, size > 0 ? size : 1);
    if (p != nullptr) pool->blocks[p] = size;
    return p;
  }
  static Status release(HostAllocator* self, void* block, uint64_t, uint32_t) {
    auto* pool = reinterpret_cast<TextPool*>(self);
    // Frees a block only if it is in the list and removes it from there. The destructor therefore
    // does not free it again.
    if (block != nullptr && pool->blocks.erase(block) > 0) std::free(block);
    return ST_OK;
  }
  ~TextPool() {
    for (auto& [p, size] : blocks) std::free(p);
  }
};

// A chart variable's categories: distinct values ascending, blanks kept.
struct Categories {
  // Differs from ClassValues in that blank and missing values are categories of their own, because
  // a radar chart shows a spoke for them.
  const host::ListingColumn* column = nullptr;
  std::vector<double> numbers;
  std::vector<std::string> texts;
  int32_t count() const {
    return static_cast<int32_t>(column->numeric ? numbers.size() : texts.size());
  }
  // Finds the category of a cell from the same column. A missing number becomes NaN, which is
  // equal to nothing, so the second half of the comparison matches it with the missing category.
  int32_t index_of(const host::ListingCell& cell) const {
    if (column->numeric) {
      const double v = cell.missing ? missing_value_nan() : cell.value;
      for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] == v || (v != v && numbers[i] != numbers[i])) return static_cast<int32_t>(i);
      }
      return -1;
    }
    // The text is known to be in the list, as categories_of collected all texts of the column, so
    // the position found is the text's own.
    auto it = std::lower_bound(texts.begin(), texts.end(), std::string(cell.text));
    return static_cast<int32_t>(it - texts.begin());
  }
};

Categories categories_of(const host::Listing& listing, const host::ListingColumn& c) {
  Categories k;
  k.column = &c;
  bool missing = false;
  for (size_t r = 1; r < listing.data.records(); ++r) {
    const host::ListingCell cell = listing.cell(r, c);
    if (c.numeric) {
      if (cell.missing) {
        missing = true;
      } else {
        k.numbers.push_back(cell.value);
      }
    } else {
      k.texts.emplace_back(cell.text);
    }
  }
  std::sort(k.numbers.begin(), k.numbers.end());
  k.numbers.erase(std::unique(k.numbers.begin(), k.numbers.end()), k.numbers.end());
  // The missing category is added after the sorting, because NaN has no place in an order. It goes
  // to the front, so the values 2, missing, 1 give missing, 1, 2.
  if (missing) k.numbers.insert(k.numbers.begin(), missing_value_nan());
  std::sort(k.texts.begin(), k.texts.end());
  k.texts.erase(std::unique(k.texts.begin(), k.texts.end()), k.texts.end());
  return k;
}

// The statistics of the records `in` (one class cell) for chart variable k.
SpokeStatistics statistics_of(const host::Listing& listing, const Categories& k,
                              const std::vector<size_t>& in, const host::ListingColumn* weight,
                              const host::ListingColumn* response, Arena* arena) {
  // Adds up frequencies and weighted responses for each category over the given records. A
  // category without records keeps a frequency and sum of 0, so all cells of a chart have the same
  // number of spokes.
  SpokeStatistics s{};
  const int32_t n = k.count();
  s.count = n;
  const auto size = static_cast<size_t>(std::max(n, 1));
  auto* texts = reinterpret_cast<char(*)[32]>(arena->make(size * 32));
  auto* frequencies = reinterpret_cast<double*>(arena->make(size * 8));
  auto* sums = reinterpret_cast<double*>(arena->make(size * 8));
  auto* values = reinterpret_cast<double*>(arena->make(size * 8));
  auto* order = reinterpret_cast<int32_t*>(arena->make(size * 4));
  for (int32_t i = 0; i < n; ++i) {
    std::memset(texts[i], ' ', 32);
    if (k.column->numeric) {
      values[i] = k.numbers[static_cast<size_t>(i)];
    } else {
      const std::string& t = k.texts[static_cast<size_t>(i)];
      // The category's text is cut to the 32 characters of its field. For a numeric column the
      // field stays blank and the value is in `values`.
      std::memcpy(texts[i], t.data(), std::min<size_t>(t.size(), 32));
    }
    order[i] = i;
  }
  for (size_t r : in) {
    const int32_t j = k.index_of(listing.cell(r, *k.column));
    if (j < 0) continue;
    double w = 1;
    if (weight != nullptr) {
      const host::ListingCell c = listing.cell(r, *weight);
      // A record with a missing weight counts for nothing. A missing response further down only
      // leaves out the sum, and the frequency is still counted.
      if (c.missing) continue;
      w = c.value;
    }
    frequencies[j] += w;
    if (response != nullptr) {
      const host::ListingCell c = listing.cell(r, *response);
      // The response is multiplied by the record's weight, so a response of 4 with weight 3 adds
      // 12 to the sum and 3 to the frequency.
      if (!c.missing) sums[j] += c.value * w;
    }
  }
  s.texts = texts;
  s.frequencies = frequencies;
  s.sums = sums;
  s.values = values;
  s.order = order;
  return s;
}

// Null when the request has no [variable] section for the name. A section without a label leaves
// the address null, so a user has to test the label apart from the record.
RadarVariableInfo* variable_info(const Request& r, const std::string& name, Arena* arena) {
  auto it = r.variables.find(host::upper(name));
  if (it == r.variables.end()) return nullptr;
  auto* info = reinterpret_cast<RadarVariableInfo*>(arena->make(sizeof(RadarVariableInfo)));
  if (!it->second.label.empty()) {
    info->label = arena_text(it->second.label, arena);
    info->label_length = static_cast<int16_t>(std::min<size_t>(it->second.label.size(), 256));
  }
  if (it->second.has_format) {
    info->format_id = host::symbol_name_id(it->second.format);
    info->format_width = static_cast<int16_t>(it->second.width);
    info->format_decimals = static_cast<int16_t>(it->second.decimals);
  }
  return info;
}

const host::ListingColumn* optional_column(const host::Listing& listing,
                                           const host::RequestSection& s, const char* key,
                                           bool numeric) {
  // An absent key gives null. If `numeric` is set, a character column is refused, so the values
  // may be read as doubles.
  const host::RequestEntry* e = find_entry(s, key);
  if (e == nullptr) return nullptr;
  single(*e);
  const host::ListingColumn& c = csv_column(listing, text_value(*e), e->line);
  if (numeric && !c.numeric)
    refuse(e->line, "the column '" + c.name + "' of '" + key + "' is not numeric");
  return &c;
}

// Computes the statistics of each class cell for each column in `chart`, arranges them in a linked
// list of class values and calls entry 9 once per chart column with the same control block. The
// class columns are across and either down or group.
void run_rosette(Run* run, const Request& r, const host::Listing* listing, Arena* arena) {
  if (r.chart == nullptr) refuse(1, "a radar chart request holds a [chart] section");
  if (listing == nullptr)
    refuse(r.chart->line, "a radar chart reads a data file ('data' or --data)");
  const host::RequestSection& s = *r.chart;
  auto* c = reinterpret_cast<RosetteControl*>(arena->make(sizeof(RosetteControl)));
  auto* style = reinterpret_cast<RadarStyle*>(arena->make(sizeof(RadarStyle)));
  blank_fields(reinterpret_cast<uint8_t*>(c), kRosetteFields);
  blank_fields(reinterpret_cast<uint8_t*>(style), kRadarStyleFields);
  // Both records are filled from the one [chart] section. Each call is told the other table's keys
  // and those the procedure reads itself, so a key unknown to all three is still refused.
  fill_section(reinterpret_cast<uint8_t*>(c), kRosetteFields, s, arena,
               keys_of(kRadarStyleFields, kRosetteOwnKeys));
  fill_section(reinterpret_cast<uint8_t*>(style), kRadarStyleFields, s, arena,
               keys_of(kRosetteFields, kRosetteOwnKeys));
  const host::RequestEntry* charts = find_entry(s, "chart");
  if (charts == nullptr) refuse(s.line, "the request names its 'chart' columns");
  const host::ListingColumn* weight = optional_column(*listing, s, "frequency", true);
  const host::ListingColumn* response = optional_column(*listing, s, "response", true);
  const host::ListingColumn* across = optional_column(*listing, s, "across", false);
  const host::ListingColumn* down = optional_column(*listing, s, "down", false);
  const host::ListingColumn* group = optional_column(*listing, s, "group", false);
  const host::ListingColumn* url = optional_column(*listing, s, "url", false);
  if (down != nullptr && group != nullptr)
    refuse(find_entry(s, "group")->line, "a radar chart takes a down or a group column, not both");
  // Down and group both take the place of the outer class. Only the flags set below tell the
  // converter which of them it is.
  const host::ListingColumn* outer = down != nullptr ? down : group;
  c->frequency_present = weight != nullptr ? 1 : 0;
  c->response_present = response != nullptr ? 1 : 0;
  c->sum_flag = response != nullptr ? 1 : 0;
  c->across_present = across != nullptr ? 1 : 0;
  c->down_present = down != nullptr ? 1 : 0;
  c->group_present = group != nullptr ? 1 : 0;
  // Across needs two levels even when it stands alone, as its values are placed under one blank
  // outer node. An outer column alone needs one level, and no class column none.
  c->class_levels = across != nullptr ? 2 : outer != nullptr ? 1 : 0;
  c->url_count = url != nullptr ? 1 : 0;
  c->url_width = url != nullptr ? std::max(url->width, 1) : 0;
  // Fills place 0 for the outer and place 1 for the across column with name, type, label and
  // format. A null column leaves its place at zero.
  auto slot = [&](int32_t i, const host::ListingColumn* col) {
    if (col == nullptr) return;
    counted_name(&c->slot_names[i], col->name, s.line);
    c->slot_kinds[i] = col->numeric ? 1 : 2;
    auto it = r.variables.find(host::upper(col->name));
    if (it != r.variables.end() && !it->second.label.empty()) {
      const char* label = arena_text(it->second.label, arena);
      const auto n = static_cast<int32_t>(it->second.label.size());
      (i == 0 ? c->group_label : c->across_label) = label;
      (i == 0 ? c->group_label_length : c->across_label_length) = n;
    }
    if (it != r.variables.end() && it->second.has_format) {
      c->format_given[i] = 1;
      c->format_ids[i] = host::symbol_name_id(it->second.format);
      c->format_widths[i] = it->second.width;
      c->format_decimals[i] = it->second.decimals;
    }
  };
  slot(0, outer);
  slot(1, across);
  if (weight != nullptr) {
    c->frequency_name = {static_cast<int16_t>(weight->name.size()),
                         arena_text(weight->name, arena)};
    if (const RadarVariableInfo* w = variable_info(r, weight->name, arena);
        w != nullptr && w->label)
      c->frequency_label = {w->label_length, w->label};
  }
  // Every record belongs to one class cell: outer value, then inner.
  ClassValues outer_values, inner_values;
  // The class values leave out missing ones, so records without a class value belong to no cell.
  // This is the opposite of the chart columns, whose blanks are kept.
  if (outer != nullptr) outer_values = class_values(*listing, *outer);
  if (across != nullptr) inner_values = class_values(*listing, *across);
  const int32_t outer_count = outer != nullptr ? outer_values.count() : 1;
  const int32_t inner_count = across != nullptr ? inner_values.count() : 1;
  std::vector<std::vector<size_t>> cells(static_cast<size_t>(outer_count * inner_count));
  std::vector<size_t> all;
  for (size_t rec = 1; rec < listing->data.records(); ++rec) {
    // Taken before the class test, so this list holds each data record. It is used for charts
    // without class columns.
    all.push_back(rec);
    const int32_t o = outer != nullptr ? outer_values.index[rec] : 0;
    const int32_t i = across != nullptr ? inner_values.index[rec] : 0;
    if (o < 0 || i < 0) continue;
    // The across value varies fastest. With 3 across values, outer 1 and across 2 give the cell 1
    // * 3 + 2 = 5.
    cells[static_cast<size_t>(o * inner_count + i)].push_back(rec);
  }
  const auto n_charts = charts->values.size();
  auto* kinds = reinterpret_cast<int32_t*>(arena->make(n_charts * 4));
  auto* spokes = reinterpret_cast<int32_t*>(arena->make(n_charts * 4));
  auto* category_names =
      reinterpret_cast<CountedName<32>*>(arena->make(n_charts * sizeof(CountedName<32>)));
  auto* response_names =
      reinterpret_cast<CountedName<32>*>(arena->make(n_charts * sizeof(CountedName<32>)));
  std::vector<Categories> categories;
  for (size_t k = 0; k < n_charts; ++k) {
    const host::ListingColumn& col = csv_column(*listing, text_value(*charts, k), charts->line);
    // The categories come from the whole file and not from one cell, so the spokes are the same in
    // all cells.
    categories.push_back(categories_of(*listing, col));
    kinds[k] = col.numeric ? 1 : 2;
    spokes[k] = categories.back().count();
    counted_name(&category_names[k], col.name, charts->line);
    if (response != nullptr) counted_name(&response_names[k], response->name, s.line);
  }
  c->category_kinds = kinds;
  c->spoke_counts = spokes;
  c->category_names = category_names;
  c->response_names = response_names;
  // URL values: the first link of each category position in a cell.
  auto urls_of = [&](const std::vector<size_t>& in, const Categories& k) -> CharValueDescriptor* {
    // Without a `url` column the result is null. Otherwise each category has a descriptor, filled
    // with blanks if no record of the cell belongs to it.
    if (url == nullptr) return nullptr;
    const auto n = static_cast<size_t>(std::max(k.count(), 1));
    auto* v = reinterpret_cast<CharValueDescriptor*>(arena->make(n * sizeof(CharValueDescriptor)));
    for (size_t i = 0; i < n; ++i) v[i] = text_value_cell("", c->url_width, arena);
    std::vector<bool> set(n, false);
    for (size_t rec : in) {
      const int32_t j = k.index_of(listing->cell(rec, *k.column));
      // The first record of a category settles its link, even an empty one. Later records are
      // passed over.
      if (j < 0 || set[static_cast<size_t>(j)]) continue;
      set[static_cast<size_t>(j)] = true;
      v[j] = text_value_cell(std::string(listing->cell(rec, *url).text), c->url_width, arena);
    }
    return v;
  };
  auto statistics_for = [&](const std::vector<size_t>& in) {
    auto* v = reinterpret_cast<SpokeStatistics*>(arena->make(n_charts * sizeof(SpokeStatistics)));
    for (size_t k = 0; k < n_charts; ++k)
      v[k] = statistics_of(*listing, categories[k], in, weight, response, arena);
    return v;
  };
  // The class value lists: the outer column's values, the across values
  // inside each (across alone: under one blank outer node).
  const host::RequestEntry* cell_colours = find_entry(s, "cell_colours");
  size_t colour_at = 0;
  auto node_of = [&](const ClassValues* values, int32_t i) {
    auto* node = reinterpret_cast<ClassValueNode*>(arena->make(sizeof(ClassValueNode)));
    std::memset(node->list_text, ' ', 32);
    std::memset(node->slot_text, ' ', 32);
    std::memset(node->cell_colour, ' ', 16);
    if (values != nullptr) {
      // A numeric class value is stored as a number and as text in `list_text`, while a character
      // value fills both texts. Texts are cut at 32 characters. With null `values` the node stays
      // blank, which gives the single outer node for across alone.
      if (values->column->numeric) {
        node->value = values->numbers[static_cast<size_t>(i)];
        const std::string t = number_text(node->value);
        std::memcpy(node->list_text, t.data(), std::min<size_t>(t.size(), 32));
      } else {
        const std::string& t = values->texts[static_cast<size_t>(i)];
        std::memcpy(node->list_text, t.data(), std::min<size_t>(t.size(), 32));
        std::memcpy(node->slot_text, t.data(), std::min<size_t>(t.size(), 32));
      }
    }
    return node;
  };
  // Hands out the colours in the order in which the cells are built, one per cell. When the list
  // ends early, the remaining cells keep blank colours.
  auto colour_next = [&](ClassValueNode* node) {
    if (cell_colours == nullptr || colour_at >= cell_colours->values.size()) return;
    const std::string& t = text_value(*cell_colours, colour_at++);
    if (t.size() > 16) refuse(cell_colours->line, "a cell colour is longer than 16 characters");
    std::memcpy(node->cell_colour, t.data(), t.size());
  };
  // Holds the place for the next node's address, so nodes are appended in order. The inner lists
  // are built in the same way.
  ClassValueNode** link = &c->classes;
  if (c->class_levels > 0) {
    for (int32_t o = 0; o < outer_count; ++o) {
      ClassValueNode* node = node_of(outer != nullptr ? &outer_values : nullptr, o);
      if (c->class_levels == 1) {
        colour_next(node);
        node->statistics = statistics_for(cells[static_cast<size_t>(o)]);
        // The links are taken for the categories of the first chart column only, whatever the
        // number of chart columns.
        node->urls = urls_of(cells[static_cast<size_t>(o)], categories[0]);
      } else {
        ClassValueNode** inner = &node->inner;
        for (int32_t i = 0; i < inner_count; ++i) {
          ClassValueNode* in = node_of(&inner_values, i);
          const auto& records = cells[static_cast<size_t>(o * inner_count + i)];
          colour_next(in);
          in->statistics = statistics_for(records);
          in->urls = urls_of(records, categories[0]);
          *inner = in;
          inner = &in->next;
        }
      }
      *link = node;
      link = &node->next;
    }
  } else {
    // Without class columns there are no nodes, and the statistics over all records go directly
    // into the control block.
    c->statistics = statistics_for(all);
    c->urls = urls_of(all, categories[0]);
  }
  // Checked after the list is built, when the number of cells used is known. Too many colours are
  // refused, too few are accepted.
  if (cell_colours != nullptr && colour_at < cell_colours->values.size())
    refuse(cell_colours->line, "more cell colours than class cells");
  if (group != nullptr) c->group_count = outer_count;
  // A group column draws one star per group value, otherwise there is one. The star lists below
  // are at least that long, so each star has its own entry.
  const int32_t stars = group != nullptr ? std::max(outer_count, 1) : 1;
  style->star_line_colours = slot16_list(s, "star_line_colours", stars, arena);
  style->star_fill_colours = slot16_list(s, "star_fill_colours", stars, arena);
  style->star_thicknesses =
      number_list<int16_t>(s, "star_line_thicknesses", stars, 1, arena, -32768, 32767);
  style->star_styles = number_list<int16_t>(s, "star_line_styles", stars, 1, arena, -32768, 32767);
  {
    const host::RequestEntry* e = find_entry(s, "star_fill_kinds");
    const size_t n = std::max<size_t>(e != nullptr ? e->values.size() : 0, stars);
    style->star_fill_kinds = reinterpret_cast<char*>(arena->make(n));
    std::memset(style->star_fill_kinds, ' ', n);
    for (size_t i = 0; e != nullptr && i < e->values.size(); ++i)
      style->star_fill_kinds[i] = letter_value(*e, i);
  }
  int32_t spoke_max = 0;
  // The largest number of spokes of any chart column. The spoke lists are shared by all of them,
  // so they are made long enough for the largest.
  for (size_t k = 0; k < n_charts; ++k) spoke_max = std::max(spoke_max, spokes[k]);
  if (find_entry(s, "spoke_line_thicknesses") != nullptr)
    style->spoke_thicknesses =
        number_list<int16_t>(s, "spoke_line_thicknesses", spoke_max, 1, arena, -32768, 32767);
  if (find_entry(s, "spoke_line_styles") != nullptr)
    style->spoke_styles =
        number_list<int16_t>(s, "spoke_line_styles", spoke_max, 1, arena, -32768, 32767);
  // A spoke naming no [axis] section is left without an axis.
  if (find_entry(s, "spoke_axis_names") != nullptr)
    style->spoke_axis_names = slot16_list(s, "spoke_axis_names", spoke_max, arena);
  c->circle_colours = slot16_list(s, "circle_colours", c->circle_count, arena);
  c->circle_styles = number_list<int32_t>(s, "circle_line_styles", c->circle_count, 1, arena,
                                          INT32_MIN, INT32_MAX);
  c->circle_thicknesses = number_list<int32_t>(s, "circle_line_thicknesses", c->circle_count, 1,
                                               arena, INT32_MIN, INT32_MAX);
  {
    const host::RequestEntry* e = find_entry(s, "circle_radii");
    // Radii that are not given stay 0, and there is room for at least one. More radii than
    // `reference_circle_count` are stored but do not change that count.
    const size_t n = std::max<size_t>(e != nullptr ? e->values.size() : 0,
                                      static_cast<size_t>(std::max(c->circle_count, 1)));
    auto* radii = reinterpret_cast<double*>(arena->make(n * 8));
    for (size_t i = 0; e != nullptr && i < e->values.size(); ++i) radii[i] = number_value(*e, i);
    c->circle_radii = radii;
  }
  if (const host::RequestEntry* e = find_entry(s, "predefined_category_texts")) {
    auto* texts = reinterpret_cast<char(*)[3]>(arena->make(e->values.size() * 3 + 1));
    for (size_t i = 0; i < e->values.size(); ++i) {
      const std::string& t = text_value(*e, i);
      if (t.size() > 3) refuse(e->line, "a predefined category text takes at most 3 characters");
      // The entries are 3 characters wide and packed without an end mark. Shorter texts are padded
      // with blanks, and the control block stores their number as a double.
      std::memset(texts[i], ' ', 3);
      std::memcpy(texts[i], t.data(), t.size());
    }
    c->predefined_texts = texts;
    c->predefined_count = static_cast<double>(e->values.size());
  }
  if (const host::RequestEntry* e = find_entry(s, "legend_label_text")) {
    single(*e);
    const std::string& t = text_value(*e);
    if (t.size() > 32) refuse(e->line, "the legend label text takes at most 32 characters");
    auto* l = reinterpret_cast<RadarLegendLabel*>(arena->make(sizeof(RadarLegendLabel)));
    std::memset(l->text, ' ', 32);
    std::memcpy(l->text, t.data(), t.size());
    l->length = static_cast<int32_t>(t.size());
    c->legend_label = l;
  }
  if (const host::RequestEntry* e = find_entry(s, "background_image")) {
    single(*e);
    c->background_path = arena_text(text_value(*e), arena);
    c->background_length = static_cast<int64_t>(text_value(*e).size());
  }
  auto* options = reinterpret_cast<RadarColourOptions*>(arena->make(sizeof(RadarColourOptions)));
  const char* count_keys[3] = {"fill_colour_count", "line_colour_count", "circle_colour_count"};
  int32_t* counts[3] = {&options->fill_colour_count, &options->line_colour_count,
                        &options->circle_colour_count};
  for (int i = 0; i < 3; ++i) {
    if (const host::RequestEntry* e = find_entry(s, count_keys[i])) {
      single(*e);
      *counts[i] = static_cast<int32_t>(integer_value(*e, 0, 0, INT32_MAX));
    }
  }
  if (const host::RequestEntry* e = find_entry(s, "keep_blank_categories")) {
    single(*e);
    if (integer_value(*e, 0, 0, 1) != 0) options->flags |= 0x02;
  }
  c->colour_options = options;
  // The value count and the category's label record describe the first chart column and are set
  // once, before the loop over the charts.
  c->category_value_count = spokes[0];
  c->category_info = variable_info(r, categories[0].column->name, arena);
  if (response != nullptr) c->response_info = variable_info(r, response->name, arena);
  c->spoke_axes = reinterpret_cast<AxisStatement*>(
      arena->make(static_cast<size_t>(std::max(spoke_max, 1)) * sizeof(AxisStatement)));
  c->style = style;
  // Owned by the arena, so texts that the converter takes from this pool last until the request is
  // finished and are freed with it if the converter did not release them.
  auto* pool = arena->own<TextPool>();
  c->text_pool = &pool->base;
  c->creator = run->output;
  c->output_object = run->output;
  const AxisDefinitions axes(r, arena);
  // One annotation serves all charts of the request, so its end call comes after the last of them.
  const Annotation annotation(run, r, arena);
  c->annotate = annotation.ctx.collection;
  for (size_t k = 0; k < n_charts; ++k) {
    c->chart_index = static_cast<int32_t>(k);
    c->category_kinds = kinds;
    // The first chart uses the conversion that run_graph_convert added. The sink writes into the
    // last one, so a new one is needed before each further call.
    if (k > 0) {
      run->conversions.emplace_back();
      run->conversions.back().converter = r.converter;
    }
    run->table->entries[9](c, nullptr, nullptr, nullptr);
  }
}

// The messages issued since record `before`, as the conversion's.
void messages_since(size_t before, Conversion* c) {
  // `before` is the number of host records at the start of the conversion. Records of other kinds
  // in between are skipped.
  const auto& records = host::host_records();
  for (size_t k = before; k < records.size(); ++k) {
    if (records[k].kind == host::RecordKind::Message) {
      c->messages.emplace_back(records[k].group, records[k].number);
    }
  }
}

// AXIS and LEGEND requests: each section converted in turn; nothing stored.
void run_statements(Run* run, const Request& r, Arena* arena) {
  // Makes one conversion per section and reports the object itself, as these requests pass through
  // no chart converter and no sink. This is why the messages are collected here for each section
  // and not by run_graph_convert.
  const bool axis = r.converter == "axis";
  const auto& sections = axis ? r.axes : r.legends;
  int32_t number = 0;
  for (const host::RequestSection* s : sections) {
    ++number;
    if (number > 1) {
      run->conversions.emplace_back();
      run->conversions.back().converter = r.converter;
    }
    Conversion& c = run->conversions.back();
    // Taken inside the loop, so that a section's messages do not include those of the section
    // before.
    const size_t before = host::host_records().size();
    void* object = nullptr;
    if (axis) {
      auto* a = reinterpret_cast<AxisStatement*>(arena->make(sizeof(AxisStatement)));
      blank_fields(reinterpret_cast<uint8_t*>(a), kAxisFields);
      fill_section(reinterpret_cast<uint8_t*>(a), kAxisFields, *s, arena);
      // The number passed with the statement is the section's position, starting at 1.
      run->table->entries[4](run->output, a, &object,
                             reinterpret_cast<void*>(static_cast<intptr_t>(number)));
      c.template_name = s->name.empty() ? "AXIS" : s->name;
      c.object = "TEMPLATE.AXIS " + host::object_name_text(object);
      c.tree = graph_tree_json(object);
      messages_since(before, &c);
      // The name and the tree were read above, so the object is no longer needed. No graph holds
      // it.
      if (object != nullptr) host::object_destroy(object);
    } else {
      auto* l = reinterpret_cast<LegendStatement*>(arena->make(sizeof(LegendStatement)));
      blank_fields(reinterpret_cast<uint8_t*>(l), kLegendFields);
      fill_section(reinterpret_cast<uint8_t*>(l), kLegendFields, *s, arena);
      int32_t count = 0;
      void** list = nullptr;
      run->table->entries[5](run->output, l, &count, &list);
      // The list starts empty for each section, so the last entry is the legend just made. With a
      // count of 0 the object is null.
      object = count > 0 && list != nullptr ? list[count - 1] : nullptr;
      c.template_name = s->name.empty() ? "LEGEND" : s->name;
      c.object = "TEMPLATE.LEGEND " + host::object_name_text(object);
      c.tree = graph_tree_json(object);
      messages_since(before, &c);
      if (object != nullptr) host::object_destroy(object);
    }
  }
  // Tested after the loop, which did nothing in this case. The empty conversion added by the
  // caller is removed when the error is caught.
  if (sections.empty()) {
    refuse(1,
           std::string("an ") + r.converter + " request holds [" + r.converter + " NAME] sections");
  }
}

std::string calls_json(const std::vector<std::string>& calls) {
  std::string out = "[";
  for (size_t i = 0; i < calls.size(); ++i) out += (i > 0 ? ",\"" : "\"") + calls[i] + "\"";
  return out + "]";
}

// Puts the document together as one text and writes it at once. Tree and data are inserted without
// quotes because they are JSON values already, `null` included.
void print_json(const Run& run) {
  std::string out = "{\"conversions\":[";
  for (size_t i = 0; i < run.conversions.size(); ++i) {
    const Conversion& c = run.conversions[i];
    if (i > 0) out += ",";
    out += "{\"converter\":\"" + c.converter + "\",\"template\":";
    host::json_append_string(out, c.template_name);
    out += ",\"messages\":[";
    for (size_t k = 0; k < c.messages.size(); ++k) {
      if (k > 0) out += ",";
      out += "[" + std::to_string(c.messages[k].first) + "," +
             std::to_string(c.messages[k].second) + "]";
    }
    out +=
        "],\"calls\":" + calls_json(c.calls) + ",\"tree\":" + c.tree + ",\"data\":" + c.data + "}";
  }
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
}

}  // namespace

// Runs in two phases. All requests are parsed first, then the host is prepared and each request is
// converted with an arena of its own. The result is 2 for wrong usage, 1 if a request, the set-up
// or a store failed, and 0 otherwise.
int run_graph_convert(const Args& args) {
  std::vector<std::string> requests;
  std::string store, data;
  bool json = false, usage_error = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option that needs a value is only recognised when an argument follows. As the last
    // argument it falls through to the test for unknown options and leads to the usage message.
    if (args[i] == "--store" && i + 1 < args.size()) {
      store = args[++i];
    } else if (args[i] == "--data" && i + 1 < args.size()) {
      data = args[++i];
    } else if (args[i] == "--maps" && i + 1 < args.size()) {
      host::map_folder_set(args[++i]);
    } else if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--generic") {
      host::option_set(OPT_GENERIC, "1");
    } else if (args[i].substr(0, 2) == "--") {
      usage_error = true;
    } else {
      requests.emplace_back(args[i]);
    }
  }
  if (usage_error || requests.empty() || store.empty()) {
    std::fprintf(stderr,
                 "usage: qor graph-convert REQUEST... --store DIR [--data FILE.csv] [--maps DIR] "
                 "[--json] [--generic]\n");
    return 2;
  }
  // Every request is read before anything is converted: a faulty one stores nothing.
  std::vector<Request> parsed;
  for (const std::string& path : requests) {
    try {
      // The first faulty request ends the command here. Errors that only show while records are
      // filled come later, and then just the request concerned is left out.
      parsed.push_back(read_request(path));
    } catch (const RequestError& e) {
      host::host_message_list(990, 534, {path, std::to_string(e.line), e.message});
      return 1;
    }
  }
  if (host::modules_load_default() < 0) return 1;
  host::store_set_root(store);
  if (json) host::host_set_echo(nullptr);
  Run run;
  const void* table = nullptr;
  void* module_data = nullptr;
  // Fetches the converter table that the loaded graph module has published. The run functions call
  // it by entry number: 1 tally, 2 curve, 3 terrain, 4 axis, 5 legend, 6 isoline, 7 atlas, 8
  // annotate, 9 rosette, 10 widecol, 11 combo, 12 meter and 13 mosaic.
  if (!host::function_vector(kConverterVectorId, &table, &module_data)) {
    std::fprintf(stderr, "qor: the graph module published no converter table\n");
    return 1;
  }
  run.table = static_cast<const GraphConverterTable*>(table);
  // The task's graphics state: the control block and a library entry.
  void* cell[1] = {nullptr};
  host_graphics_init(cell, 15);
  // The entry is installed only if the graphics start left none. options_apply and the font
  // aliases do nothing without it.
  if (graph_library_entry_find(nullptr) == nullptr)
    host::graph_library_install(kGraphLibrarySlot, "", {});
  if (host::object_new("rpx", "graph_output", &run.output) < 0) return 1;
  // Connects completed graphs with `run`, which is a local of this function. It must be
  // disconnected before the function returns, as is done after the loop.
  host::graph_proc_sink_set(&sink, &run);
  host::context_step_begin(true);
  int result = 0;
  for (const Request& r : parsed) {
    // Declared first in the loop body and thus destroyed last. The alias reset and the listing go
    // before it, so the session drops its alias list while the nodes still exist.
    Arena arena;
    // The font aliases live in the request's arena: the session forgets them with it.
    struct AliasReset {
      ~AliasReset() { font_aliases_set(nullptr); }
    } alias_reset;
    host::Listing listing;
    // A file given on the command line replaces the `data` entry of each request. With neither,
    // the run functions receive null and refuse if they need data.
    const std::string csv = !data.empty() ? data : r.data;
    try {
      // A listing that cannot be built fails this request alone, and the loop goes on with the
      // next one.
      if (!csv.empty() && host::listing_build(csv, "", {}, {}, &listing) < 0) {
        result = 1;
        continue;
      }
      options_apply(r, &arena);
      // Marks where this request's messages begin. It is read after the options are applied, so
      // messages from that step are not counted.
      const size_t before = host::host_records().size();
      run.conversions.emplace_back();
      run.conversions.back().converter = r.converter;
      if (r.converter == "tally") {
        run_tally(&run, r, csv.empty() ? nullptr : &listing, &arena);
      } else if (r.converter == "mosaic") {
        run_mosaic(&run, r, csv.empty() ? nullptr : &listing, &arena);
      } else if (r.converter == "meter") {
        run_meter(&run, r, csv.empty() ? nullptr : &listing, &arena);
      } else if (r.converter == "curve") {
        run_curve(&run, r, csv.empty() ? nullptr : &listing, &arena);
      } else if (r.converter == "annotate") {
        run_annotate(&run, r, &arena);
      } else if (r.converter == "terrain") {
        run_terrain(&run, r, csv.empty() ? nullptr : &listing, &arena);
      } else if (r.converter == "isoline") {
        run_isoline(&run, r, csv.empty() ? nullptr : &listing, &arena);
      } else if (r.converter == "rosette") {
        run_rosette(&run, r, csv.empty() ? nullptr : &listing, &arena);
      } else if (r.converter == "combo") {
        run_combo(&run, r, csv.empty() ? nullptr : &listing, &arena);
      } else if (r.converter == "widecol") {
        run_widecol(&run, r, csv.empty() ? nullptr : &listing, &arena);
      } else if (r.converter == "atlas") {
        run_atlas(&run, r, csv.empty() ? nullptr : &listing, &arena);
      } else {
        // Reached by the axis and legend requests, the two names without a branch of their own
        // above.
        run_statements(&run, r, &arena);
      }
      if (r.converter == "mosaic" || r.converter == "meter" || r.converter == "tally" ||
          r.converter == "curve" || r.converter == "terrain" || r.converter == "isoline" ||
          r.converter == "annotate" || r.converter == "rosette" || r.converter == "combo" ||
          r.converter == "widecol" || r.converter == "atlas") {
        // The messages of the whole request go to its last conversion. Axis and legend requests
        // are left out because they have already collected theirs per section.
        messages_since(before, &run.conversions.back());
      }
    } catch (const RequestError& e) {
      // The error may name another file, such as the annotate or map file. If it does not, the
      // request's own path is shown.
      host::host_message_list(
          990, 534, {e.file.empty() ? r.path : e.file, std::to_string(e.line), e.message});
      run.conversions.pop_back();
      result = 1;
      continue;
    }
    for (const Conversion& c : run.conversions) {
      // A graph that could not be stored makes the command fail, but its conversion stays in the
      // report.
      if (c.stored < 0) result = 1;
    }
  }
  host::context_step_end();
  // Disconnected before the output object is destroyed, so nothing can reach `run` through the
  // sink from then on.
  host::graph_proc_sink_set(nullptr, nullptr);
  host::object_destroy(run.output);
  if (json) {
    print_json(run);
  } else {
    for (const Conversion& c : run.conversions) {
      // Axis, legend and annotate conversions have an object text and no chart counts. All others
      // are printed with their counts, where the plural s is left off for exactly 1.
      if (!c.object.empty()) {
        std::printf("%s %s: %s\n", c.converter.c_str(), c.template_name.c_str(), c.object.c_str());
        continue;
      }
      std::printf("%s %s: %d chart%s, %zu column%s, %zu row%s\n", c.converter.c_str(),
                  c.template_name.c_str(), c.charts, c.charts == 1 ? "" : "s", c.columns,
                  c.columns == 1 ? "" : "s", c.rows, c.rows == 1 ? "" : "s");
    }
  }
  return result;
}

}  // namespace qor::cli
