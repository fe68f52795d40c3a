// Records that the host's classic graph procedures hand to the graph
// module's converters (the AXIS and LEGEND statements, the METER and MOSAIC
// control blocks), the host's character value descriptor and variable
// record, the cells of the graph session record the converters write, and
// the step record's name counters. The host fills and owns them; the
// converters read them (and write the few cells their comments name).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/abi/host_types.h"
#include "common/abi/status.h"

namespace qor {

// A counted name: 16-bit length and N characters.
template <int N>
struct CountedName {
  int16_t length;
  char text[N];
};
static_assert(sizeof(CountedName<256>) == 258);
static_assert(sizeof(CountedName<32>) == 34);

// The host's character value descriptor: a value cell of a character column.
struct CharValueDescriptor {
  int64_t width;   // field width (readers use the low 32 bits)
  int64_t length;  // current length of the text
  char* text;      // the field, `width` characters
  uint8_t host_part[32];
};
static_assert(sizeof(CharValueDescriptor) == 56);
static_assert(offsetof(CharValueDescriptor, length) == 8);
static_assert(offsetof(CharValueDescriptor, text) == 16);

// The host's variable record (192 bytes): the fields the converters read.
struct VariableRecord {
  int16_t name_length;
  int16_t label_length;
  int16_t display_width;  // character display width
  int16_t unused;
  const char* name;
  const char* label;
  uint8_t host_part[168];
};
static_assert(sizeof(VariableRecord) == 192);

// --- AXIS statement record
struct AxisStatement {
  int16_t given;
  double first_offset;
  double second_offset;  // receives the first offset when only that is given
  double extra_value;
  double base_value;
  int16_t number_for_2079;
  int16_t style_letter;
  int16_t number_for_1716;
  int16_t first_block_mark;
  int16_t second_block_mark;
  int16_t list_mark;
  int16_t third_mark;
  int16_t fourth_mark;
  uint8_t offset_flags;  // 4: first offset given; 2: second offset given
  double lower_bound;
  double upper_bound;
  const uint8_t* second_block;
  int32_t second_block_length;
  const uint8_t* first_block;
  int32_t first_block_length;
  int32_t tick_mode;
  int32_t value_list_count;
  int32_t tick_count;
  int32_t number_for_1528;
  int32_t number_for_2946;
  int32_t number_for_2947;
  char colour_name_a[16];
  char colour_name_b[16];
  char colour_name_c[16];
  char colour_name_d[16];
  uint8_t flags_a;
  uint8_t flags_b;
  uint8_t flags_e;
  uint8_t flags_d;
  uint8_t flags_c;
  const void* values;  // doubles, or 56-byte character entries
  int16_t reference_line_count;
  const void* reference_line_values;
  char reference_line_colour[16];
  char major_colour[16];
  int32_t line_style;
  int32_t major_style;
  int32_t per_line_colour_count;
  const char (*per_line_colours)[16];
  int32_t per_line_style_count;
  const int32_t* per_line_styles;
  char value_type;  // 'F' numeric, 'C' character
};
static_assert(offsetof(AxisStatement, first_offset) == 8);
static_assert(offsetof(AxisStatement, offset_flags) == 56);
static_assert(offsetof(AxisStatement, colour_name_a) == 132);
static_assert(offsetof(AxisStatement, flags_a) == 196);
static_assert(offsetof(AxisStatement, values) == 208);
static_assert(sizeof(AxisStatement) == 312);

// --- LEGEND statement record
struct LegendStatement {
  char name_a[16];
  char name_b[16];
  char name_c[16];
  int16_t number_for_1620;
  int16_t number_for_1621;
  int16_t number_for_1728;
  int16_t number_for_1729;
  int16_t number_for_2104;
  int16_t number_for_486;
  uint8_t flags_1;  // 0x10 switched off, 0x80 outlined
  uint8_t flags_2;
  uint8_t flags_3;
  const uint8_t* first_block;
  int32_t first_block_length;
  const uint8_t* position_codes;
  int32_t position_codes_length;
  char name_d[16];
  uint8_t position_bytes[2];
};
static_assert(offsetof(LegendStatement, flags_1) == 60);
static_assert(offsetof(LegendStatement, first_block) == 64);
static_assert(sizeof(LegendStatement) == 112);

// --- METER control block
struct MeterControl {
  int32_t number_for_1320;
  int32_t number_for_4812;
  double value_for_287;
  double value_for_789;
  CountedName<32> text_for_269;
  int32_t number_for_4837;
  int32_t switch_for_3432;
  int32_t count_for_2764;
  int32_t switch_for_4817;
  int32_t switch_for_4818;
  const void* list_for_5010;
  const void* list_for_4813;
  const void* list_for_4815;
  int32_t count_for_4816;
  int32_t count_for_4814;
  char description[256];
  char text_for_4856[256];
  char text_for_5591[256];
  int32_t length_for_4856;
  int32_t switch_for_5591;
  int32_t number_for_788;
  CountedName<32> short_texts[4];  // 4859, 4860, 1986, 6298
  CountedName<256> long_texts[4];  // 4857, 4858, 3238, 6297
  double values[4];                // 4861, 4862, 4863, 6299
  char unit_letters[4];
  char default_name[8];
  CountedName<256> chart_name;
  CountedName<32> variable_name;
  char alignment_letter;
  void* output_object;
  int32_t switch_for_6296;
};
static_assert(offsetof(MeterControl, text_for_269) == 24);
static_assert(offsetof(MeterControl, description) == 112);
static_assert(offsetof(MeterControl, values) == 2064);
static_assert(sizeof(MeterControl) == 2424);

// --- MOSAIC control block
struct MosaicControl {
  int32_t identification_count;
  const int32_t* identification_types;  // 1 numeric
  int32_t colour_type;
  const int32_t* format_flags;
  const int32_t* format_widths;
  const int32_t* format_decimals;
  int32_t colour_format[3];  // flag, width, decimals
  int32_t size_format[3];
  int32_t number_for_4822;
  int32_t tile_count;
  int32_t number_for_4894;
  int32_t rewrite_flag;
  int32_t legend_count;  // set to 0 after use
  int32_t layout_code;
  const double* tile_values;
  double* numeric_cells;
  double colour_cell;
  double size_cell;
  double lower_limit;
  double upper_limit;
  double value_for_4895;
  int32_t number_for_4896;
  int32_t colour_value_mode;
  CharValueDescriptor* character_cells;
  CharValueDescriptor colour_descriptor;
  char description[256];
  char default_name[8];
  char text_for_4925[16];
  char text_for_1469[16];
  const char (*tile_texts)[16];
  CountedName<256> chart_name;
  const CountedName<32>* identification_names;
  CountedName<32> colour_name;
  CountedName<32> size_name;
  void* procedure;  // rewrite handle and rows handle
  void* row_companion;
  const VariableRecord* variables;
  VariableRecord colour_variable;
  VariableRecord size_variable;
  uint8_t legend_switch;
  void* creator;
  void* output_object;
  void** legend_list;  // the cell that holds the legend array
  const int32_t* identification_format_ids;
  int32_t size_format_id;
  int32_t colour_format_id;
};
static_assert(offsetof(MosaicControl, tile_values) == 96);
static_assert(offsetof(MosaicControl, character_cells) == 160);
static_assert(offsetof(MosaicControl, description) == 224);
static_assert(sizeof(MosaicControl) == 1328);

struct PatternDefinition;

// --- TALLY: the bar and pie chart procedure's records
// One variable of a chart (432 bytes). Only the midpoint variable's record
// carries the cell arrays and the total count; a cell (j, i, k) of group j,
// midpoint i and subgroup k has the index (j * n + i) * m + k.
struct ChartVariable {
  int32_t character_width;
  int32_t name_length;
  const char* name;
  int64_t label_length;
  const char* label;
  uint32_t format_id;
  int32_t format_width;
  int32_t format_decimals;
  int32_t has_format;
  int32_t analysis_index;
  int16_t type;  // 1 numeric, 2 character
  int16_t group_index;
  int16_t subgroup_index;
  int16_t unused0;
  int32_t total_count;
  int32_t* counts;
  double* sums;
  double* standard_errors;  // or null
  CharValueDescriptor* links;
  void* values;  // doubles or character value descriptors
  int32_t value_count;
  uint8_t unused1[324];
};
static_assert(offsetof(ChartVariable, name) == 8);
static_assert(offsetof(ChartVariable, type) == 52);
static_assert(offsetof(ChartVariable, counts) == 64);
static_assert(offsetof(ChartVariable, value_count) == 104);
static_assert(sizeof(ChartVariable) == 432);

// The analysis variable of a sum or mean chart (152 bytes).
struct AnalysisVariable {
  uint32_t format_id;
  int16_t has_format;
  int16_t format_width;
  int16_t format_decimals;
  int16_t unused0;
  int32_t name_length;
  const char* name;
  int64_t label_length;
  const char* label;
  uint8_t unused1[112];
};
static_assert(offsetof(AnalysisVariable, name) == 16);
static_assert(offsetof(AnalysisVariable, label) == 32);
static_assert(sizeof(AnalysisVariable) == 152);

// Style names and the background image of a chart.
struct TallyStyle {
  char style_name[16];   // root 1469
  char wall_colour[16];  // root 2200
  int64_t image_length;  // root 2652
  const char* image;
  int32_t image_placement;  // root 3218
  int32_t unused0;
};
static_assert(sizeof(TallyStyle) == 56);

// The chart statement and its options, one per chart.
struct TallyDescription {
  char statement_name[8];
  double other_threshold;
  double bar_width;
  double bar_space;  // the start angle of a pie
  double group_space;
  double hole_size;
  double error_bar_limit;
  int32_t chart_statistic;  // 1 freq, 2 cum freq, 3 percent, 4 cum percent, 5 sum, 6 mean
  int32_t inside_label_statistic;
  int32_t outside_label_statistic;
  int32_t pies_across;
  int32_t pies_down;
  int32_t error_bar_shape;
  int32_t pie_size;
  int32_t bar_shape;
  int32_t rotation_y;
  int32_t rotation_x;
  int16_t midpoint_index;
  int16_t explode_count;
  int16_t invisible_count;
  int16_t value_list_switch;
  int16_t midpoint_kind;  // 0 or 99 none, 1 numeric, 2 character
  int16_t explode_kind;
  int16_t invisible_kind;
  int16_t outline_width;
  int16_t description_switch;
  int16_t unused0;
  int32_t group_index;
  int32_t subgroup_index;
  int32_t url_index;
  int32_t unused1;
  const char* donut_label;
  int32_t donut_label_count;
  int32_t unused2;
  const TallyStyle* style;
  const void* invisible_values;
  const void* explode_values;
  char description[256];
  char pie_fill_mode;
  char outline_colour[16];
  char error_bar_colour[16];
  char other_colour[33];  // terminated
  char label_colour[33];  // terminated
  char slice_label_letter;
  char value_label_letter;
  char percent_label_letter;
  char pie_fill_name[8];
  char default_name[8];
  uint8_t flags[8];  // flags 1 to 8
  char pattern_letter;
  uint8_t unused3[3];
  int64_t other_label_length;
  const char* other_label;
  int16_t detail_switch;
  int16_t unused4[3];
  double detail_threshold;
  int32_t detail_radius;
  int32_t detail_percent_labels;
  int32_t detail_value_labels;
  int32_t detail_slice_labels;
  int32_t inside_label_override;
  int32_t default_label_switch;
  char label_font[9];  // terminated
  char label_height_unit;
  uint8_t unused5[6];
  double label_height;
  CountedName<256> chart_name;
};
static_assert(offsetof(TallyDescription, chart_statistic) == 56);
static_assert(offsetof(TallyDescription, description) == 176);
static_assert(offsetof(TallyDescription, flags) == 550);
static_assert(sizeof(TallyDescription) % 8 == 0);

// A fresh description as the procedure starts one: zero numbers, blank
// character fields and no statement letter yet.
inline void tally_description_blank(TallyDescription* d) {
  *d = TallyDescription{};
  auto blank = [](char* f, size_t n) {
    for (size_t i = 0; i < n; ++i) f[i] = ' ';
  };
  blank(d->statement_name, sizeof d->statement_name);
  blank(d->description, sizeof d->description);
  blank(d->outline_colour, sizeof d->outline_colour);
  blank(d->error_bar_colour, sizeof d->error_bar_colour);
  blank(d->pie_fill_name, sizeof d->pie_fill_name);
  blank(d->default_name, sizeof d->default_name);
  d->pie_fill_mode = d->slice_label_letter = d->value_label_letter = d->percent_label_letter =
      d->pattern_letter = ' ';
  d->group_index = d->subgroup_index = d->url_index = -1;
}

// The control block of the bar and pie chart converter.
struct TallyControl {
  int32_t pattern_count;
  int32_t pattern_index;  // 1-based
  void* rewrite;
  TallyDescription* description;
  ChartVariable* variables;
  AnalysisVariable* analysis;
  PatternDefinition* patterns;
  void* creator;
  void* output_object;
  void* midpoint_axis;
  void* response_axis;
  void* second_response_axis;
  void* group_axis;
  void** legends;
  int32_t legend_count;
  int32_t unused0;
  void* annotate;
};
static_assert(offsetof(TallyControl, description) == 16);
static_assert(sizeof(TallyControl) == 120);

// --- COMBO: the bar-line chart procedure's records
struct SymbolDefinition;
struct RowsHandle;

// A plot statement of the bar-line chart: one node per line plot; the
// first node's symbol array holds one symbol per plot.
struct ComboPlotNode {
  ComboPlotNode* next;
  uint8_t flags;  // 0x08: the second response axis scale code is 1
  uint8_t unused0[3];
  int32_t symbol_count;
  SymbolDefinition* symbols;
};
static_assert(offsetof(ComboPlotNode, symbol_count) == 12);
static_assert(sizeof(ComboPlotNode) == 24);

// The order values of a response axis statement; `mark` is tested for -1
// on the second response axis.
struct ComboAxisOrder {
  int32_t count;
  int16_t mark;
  int16_t unused0;
  const double* values;
};
static_assert(sizeof(ComboAxisOrder) == 16);

// The chart description of one bar-line chart.
struct ComboDescription {
  ComboPlotNode* plots;  // null: no line plots
  double bar_width;
  double bar_space;
  double group_space;
  double error_bar_limit;
  int32_t bar_statistic;  // 1 freq, 2 cum freq, 3 percent, 4 cum percent, 5 sum, 6 mean
  int32_t inside_label_statistic;
  int32_t outside_label_statistic;
  int32_t error_bar_shape;
  int32_t rotation_y;
  int32_t rotation_x;
  int16_t midpoint_index;
  int16_t value_list_switch;
  int16_t midpoint_kind;  // 0 or 99 none, 1 numeric, 2 character
  int16_t outline_width;
  int16_t description_switch;
  int16_t unused0;
  int32_t subgroup_index;
  int32_t url_index;
  const TallyStyle* style;
  char description[256];
  char outline_colour[16];
  char error_bar_colour[16];
  char default_name[8];
  uint8_t flags[8];  // flags 1 to 8
  char pattern_letter;
  uint8_t unused2;
  int16_t subgroup_level_switch;
  int32_t inside_label_override;
  CountedName<256> chart_name;
};
static_assert(offsetof(ComboDescription, bar_statistic) == 40);
static_assert(offsetof(ComboDescription, style) == 88);
static_assert(offsetof(ComboDescription, description) == 96);
static_assert(offsetof(ComboDescription, flags) == 392);
static_assert(sizeof(ComboDescription) % 8 == 0);

// One variable of a bar-line chart. The bar variable's record carries the
// cells of midpoint i and subgroup j at index i * m + j; a line plot's
// variable carries its counts and sums per midpoint.
struct ComboVariable {
  int32_t character_width;
  int32_t name_length;
  const char* name;
  int64_t label_length;  // 0: no label
  const char* label;
  uint32_t format_id;
  int32_t format_width;
  int32_t format_decimals;
  int32_t has_format;
  int32_t statistic;  // line plots: as the bar statistic
  int32_t analysis_index;
  int32_t url_index;  // line plots: negative, none
  int16_t type;       // 1 numeric, 2 character
  int16_t subgroup_index;
  int32_t total_count;
  int32_t unused0;
  int32_t* counts;
  double* sums;
  double* standard_errors;  // or null
  CharValueDescriptor* links;
  void* values;  // doubles or character value descriptors
  int32_t value_count;
  uint8_t sort_flags;    // 4: ascending by statistic, 2: descending
  uint8_t value_source;  // 0x08: a line plot's values are the sums
  uint8_t label_flags_1;
  uint8_t label_flags_2;
};
static_assert(offsetof(ComboVariable, type) == 60);
static_assert(offsetof(ComboVariable, counts) == 72);
static_assert(offsetof(ComboVariable, value_count) == 112);
static_assert(sizeof(ComboVariable) == 120);

// The control block of the bar-line chart converter.
struct ComboControl {
  int32_t pattern_count;
  int32_t pattern_index;  // 1-based
  int32_t end_index;      // the plots' variables end before this index
  int32_t bar_index;
  void* rewrite;
  ComboDescription* description;
  ComboVariable* variables;
  AnalysisVariable* analysis;
  PatternDefinition* patterns;
  void* creator;
  void* output_object;
  void* midpoint_axis;
  void* response_axis;
  void* second_response_axis;
  void* group_axis;
  void** legends;  // the bar chart's, then the line plots'
  int32_t legend_count;
  int32_t bar_legend_mode;   // -1: hidden
  int32_t plot_legend_mode;  // -1: hidden
  int32_t unused0;
  void* annotate;
  const ComboAxisOrder* response_order;
  const ComboAxisOrder* second_response_order;
};
static_assert(offsetof(ComboControl, rewrite) == 16);
static_assert(offsetof(ComboControl, legends) == 104);
static_assert(sizeof(ComboControl) == 152);

// --- WIDECOL: the area bar chart procedure's records
// A variable's name and label (length 0: no label).
struct WidecolVariable {
  int16_t name_length;
  int16_t label_length;
  int32_t unused0;
  const char* name;
  const char* label;
};
static_assert(sizeof(WidecolVariable) == 24);

struct WidecolControl {
  int32_t response_named;
  int32_t subgroup_present;
  int32_t pattern_count;
  int32_t url_present;
  int32_t category_type;  // 1 numeric, otherwise character
  int32_t subgroup_type;  // 2 character, otherwise numeric
  int32_t rewrite_flag;
  int32_t orientation;
  int32_t two_dimensional;
  int32_t response_statistic;  // 1 sum, otherwise percentage
  int32_t width_statistic;     // 1 sum, 2 percentage, 3 first, 4 last
  int32_t frame;
  int32_t width_discrete;
  int32_t category_has_format;
  int32_t subgroup_has_format;
  int32_t category_format_width;
  int32_t subgroup_format_width;
  int32_t category_format_decimals;
  int32_t subgroup_format_decimals;
  int32_t width_has_format;
  int32_t response_has_format;
  int32_t width_format_width;
  int32_t response_format_width;
  int32_t width_format_decimals;
  int32_t response_format_decimals;
  int32_t no_legend;
  int16_t legend_given;
  int16_t unused0;
  int32_t unused1;
  double category_value;
  double* subgroup_value;
  double* width_value;
  double response_value;
  const char* subgroup_text;  // 32 characters of the current row
  const char* category_text;
  char description[256];
  char default_name[8];
  char wall_colour[16];
  char outline_colour[16];
  char style_name[16];
  CountedName<256> chart_name;
  uint8_t unused2[6];
  CharValueDescriptor category_cell;
  CharValueDescriptor subgroup_cell;
  CountedName<32> category_name;
  CountedName<32> subgroup_name;
  CountedName<32> width_name;
  CountedName<32> response_name;
  RowsHandle* rows;
  void* row_companion;
  void* text_allocator;  // the allocator of the per-row text copies
  const WidecolVariable* category_info;
  const WidecolVariable* width_info;
  const WidecolVariable* response_info;
  const WidecolVariable* subgroup_info;
  PatternDefinition* patterns;
  const LegendStatement* legend_statement;
  int32_t legend_count;
  int32_t unused3;
  char* url_value;  // 1024 bytes
  void* context;
  void* output_object;
  void** legends;
  uint32_t category_format_id;
  uint32_t subgroup_format_id;
  uint32_t width_format_id;
  uint32_t response_format_id;
};
static_assert(offsetof(WidecolControl, category_value) == 112);
static_assert(offsetof(WidecolControl, description) == 160);
static_assert(offsetof(WidecolControl, category_cell) == 736);
static_assert(sizeof(WidecolControl) % 8 == 0);

// --- CURVE: the plot procedure's records

// A value of a value table (56 bytes): its text at 8 and 16; the other
// bytes travel unchanged.
struct ValueRecord {
  uint8_t head[8];
  int64_t length;
  const char* text;
  uint8_t rest[32];
};
static_assert(offsetof(ValueRecord, length) == 8);
static_assert(offsetof(ValueRecord, text) == 16);
static_assert(sizeof(ValueRecord) == 56);

// A link slot: read by the data object as a character value cell.
struct LinkSlot {
  int32_t size;  // the buffer's size
  int32_t unused;
  int64_t length;  // the current length
  char* buffer;
  uint8_t host_part[32];
};
static_assert(offsetof(LinkSlot, length) == offsetof(CharValueDescriptor, length));
static_assert(offsetof(LinkSlot, buffer) == offsetof(CharValueDescriptor, text));
static_assert(sizeof(LinkSlot) == sizeof(CharValueDescriptor));

// A plotted variable: its value cell (a double, or a character value cell
// of the declared length, trimmed length and buffer) and its catalogue part.
struct VariableSlot {
  double value;
  CharValueDescriptor text;
  int32_t type;  // 1 numeric, otherwise character
  int16_t column_length;
  int16_t format_width;
  int16_t format_decimals;
  int16_t has_format;
  int32_t format_id;
  int32_t name_length;
  int32_t label_length;
  const char* name;
  const char* label;
  int32_t axis_order;  // the order values define the discrete axis
  int32_t unused;
};
static_assert(offsetof(VariableSlot, text) == 8);
static_assert(sizeof(VariableSlot) == 112);

// A third (group, subgroup or size) variable: a variable slot with its
// formatted text and the table of its distinct values.
struct GroupVariableSlot {
  VariableSlot slot;
  CharValueDescriptor formatted;  // width = the buffer's size
  int32_t value_count;
  int32_t unused;
  ValueRecord* values;
  double* numbers;  // null for a character variable
};

// The label text a request gives a variable.
struct LabelRecord {
  int64_t length;
  const char* text;
};

struct PlotRequest {
  int32_t y_index;
  int32_t x_index;
  int32_t z_index;       // into the group variables; -1 none
  int32_t symbol_index;  // -1: the next symbol in sequence
  LabelRecord y_label;
  LabelRecord x_label;
  VariableSlot* y;
  VariableSlot* x;
  void* horizontal_axis;
  void* vertical_axis;
  void* right_axis;
  char name[8];
  char description[256];
  int32_t description_given;
  CountedName<256> long_name;
  void** legends;
  int32_t legend_count;
  int32_t single_legend;
};

struct PlotStatement {
  PlotStatement* right;          // the right-axis statement of a left statement
  PlotStatement* left;           // the left statement of a right-axis statement
  char colour[16];               // 2080
  char bubble_label_colour[16];  // 2364
  char bubble_colour[16];        // 1695
  char wall_colour_name[16];     // root 2200
  uint8_t has_right;
  uint8_t is_right;
  uint8_t bubble_flag;
  uint8_t overlay_flag;
  int32_t area_count;
  uint8_t first_sharing_flag;
  uint8_t second_sharing_flag;
  uint8_t missing_flag;  // chart 2116, role 2453
  uint8_t bubble_label_flag;
  int32_t bubble_label_font_length;
  const char* bubble_label_font;
  double bubble_size;
  int32_t x_order_count;
  int32_t y_order_count;
  ValueRecord* x_order_values;
  ValueRecord* y_order_values;
  int32_t request_count;
  int32_t url_count;
  int32_t url2_count;
  uint8_t url_wrap;
  uint8_t url2_wrap;
  uint8_t background_fit_flag;
  uint8_t unused0;
  int64_t background_image_length;
  const char* background_image;
  int32_t value_for_3709;
  int16_t suppress_flag;  // no root 1822 and no axis line sharing
  int16_t role_kind_flag;
  PlotRequest* requests;
};

// A point-label definition (152 bytes).
struct PointLabelDefinition {
  uint32_t unused0;
  char colour[16];
  uint8_t unused1[20];
  const ValueRecord* font;  // its text at 8 and 16
  uint8_t unused2[16];
  float height;
  int32_t first_placement;
  int32_t second_placement;
  uint8_t unused3[76];
};
static_assert(offsetof(PointLabelDefinition, colour) == 4);
static_assert(offsetof(PointLabelDefinition, font) == 40);
static_assert(offsetof(PointLabelDefinition, height) == 64);
static_assert(offsetof(PointLabelDefinition, first_placement) == 68);
static_assert(offsetof(PointLabelDefinition, second_placement) == 72);
static_assert(sizeof(PointLabelDefinition) == 152);

// Rows the procedure has read ahead: fixed-size rows in segments, one
// segment per graph; `segments[k]` is the first row of segment k.
struct CurveRowBuffer {
  uint8_t* rows;
  int32_t row_size;
  int32_t total_rows;
  int32_t segment_count;
  int32_t current_segment;
  const int32_t* segments;
};

// A variable filled per row that has no column of its own.
struct ExtraVariable {
  ExtraVariable* next;
  VariableSlot slot;
};

struct CurveControl {
  int32_t current_request;
  int32_t plot_variable_count;
  VariableSlot** plot_variables;
  int32_t group_variable_count;
  int32_t symbol_count;
  GroupVariableSlot** group_variables;
  SymbolDefinition* symbols;
  int32_t pattern_count;
  int32_t group_legend_flag;
  PatternDefinition* patterns;
  PlotStatement* first_statement;
  PlotStatement* statement;
  PointLabelDefinition* point_labels;
  int32_t point_label_count;
  int32_t unused0;
  RowsHandle* rows;
  void* companion;
  CurveRowBuffer* row_buffer;
  int32_t link_present[4];
  LinkSlot links[4];
  ExtraVariable* chain;
  int32_t chain_flag;
  int32_t chain_count;
  int32_t chain_limit;
  int32_t chain_counter;
  ExtraVariable* chain_current;
  void* legend_allocator;
  void* output_object;
  void* annotate;
};

// --- TERRAIN: the three-dimensional plot procedure's records
struct TerrainStatement {
  int32_t plot_kind;  // 1 surface, 2 scatter with its extra variables
  int32_t unused0;
  const int32_t* variables;  // y, x, z
  int32_t shape_variable;
  int32_t colour_variable;
  int32_t size_variable;
  int32_t unused1;
  double size_value;     // 2019
  double z_first;        // 1523
  double z_second;       // 1599
  int32_t axis_1522[3];  // X, Y, Z; set when 0 or more
  int32_t value_for_2383;
  int16_t value_for_2061;
  int16_t value_for_2382;
  char text_for_2062[16];
  char text_for_2059[16];
  int32_t tilt_flag;
  int32_t rotation_flag;
  char query_text[16];
  char text_for_1469[16];
  int16_t shape_code;
  char scatter_colour[16];
  uint8_t flag_byte_a;
  uint8_t flag_byte_b;
  char default_name[8];
  char description[256];
  int16_t description_given_flag;
  int16_t unused2;
  int32_t axis_statements[3];  // X, Y, Z; 0 none
  CountedName<256> chart_name;
};

struct TerrainControl {
  void* axis_context;
  void* output_object;
  RowsHandle* rows;
  void* companion;
  TerrainStatement* statement;
  const uint8_t* rewrite_record;  // its flag byte: bit 1 the name rewrite
  CharValueDescriptor colour_value;
  CharValueDescriptor shape_value;
  double size_value;
  double y_value;
  double x_value;
  double z_value;
  void* annotate;
};

// The host's name table of a graph: three names from byte 136 (message
// inserts), the rotation and the tilt.
struct TerrainNames {
  uint8_t head[136];
  ValueRecord names[3];
  uint8_t unused[104];
  double rotation;  // 2449
  double tilt;      // 2448
};
static_assert(offsetof(TerrainNames, names) == 136);
static_assert(offsetof(TerrainNames, rotation) == 408);
static_assert(offsetof(TerrainNames, tilt) == 416);

// A variable's catalogue descriptor (host_catalog_member_get).
struct VariableDescriptor {
  int16_t name_length;
  int16_t label_length;
  int32_t width;
  const char* name;
  const char* label;
  int16_t format_width;
  int16_t format_decimals;
  int16_t second_format;
  int16_t numeric;  // 1 numeric
  int32_t format_id;
  int32_t unused;
};

// The query of an axis definition (host_graph_query_b), 464 bytes.
struct AxisQuery {
  uint8_t head[60];
  int32_t minus_one;  // -1
  int32_t statement;  // the axis statement number; 0 none
  uint32_t unused0;
  int32_t zero;
  char names[3][16];  // the first: the statement's query text
  uint8_t flags[8];   // 124..131
  char letter;        // 'F'
  uint8_t unused1[3];
  int64_t zero2;
  uint8_t rest[320];
};
static_assert(offsetof(AxisQuery, minus_one) == 60);
static_assert(offsetof(AxisQuery, statement) == 64);
static_assert(offsetof(AxisQuery, zero) == 72);
static_assert(offsetof(AxisQuery, names) == 76);
static_assert(offsetof(AxisQuery, flags) == 124);
static_assert(offsetof(AxisQuery, letter) == 132);
static_assert(offsetof(AxisQuery, zero2) == 136);
static_assert(sizeof(AxisQuery) == 464);

// --- ISOLINE: the contour procedure's records
struct IsolineStatement {
  char description[256];
  char default_name[8];
  uint8_t flag_byte_a;
  uint8_t flag_byte_b;
  uint8_t flag_byte_c;
  uint8_t unused0;
  char wall_colour_name[16];   // root 2200
  char colour[16];             // 2080
  int32_t level_count;         // 2253
  int32_t style_number_count;  // 2256
  int32_t style_colour_count;  // 2254
  int32_t description_given_flag;
  const double* levels;             // 1204
  const int32_t* style_numbers;     // 2257
  const char (*style_colours)[16];  // 2255
  int16_t variables[3];             // horizontal, vertical, contoured
  CountedName<256> chart_name;
};

struct IsolineControl {
  RowsHandle* rows;
  void* companion;
  const uint8_t* rewrite_record;  // its flag byte: bit 6 the name rewrite
  IsolineStatement* statement;
  double vertical_value;
  double horizontal_value;
  double contoured_value;
  void* owner;  // the template owner
  void* output_object;
  void* horizontal_axis;
  void* vertical_axis;
  void** legends;
  int32_t legend_count;
  int32_t unused;
  void* annotate;
};

// --- ROSETTE: the radar chart, wind rose and calendar procedure's records.
// Statistics of one chart variable in one class cell: position i shows
// entry order[i].
struct SpokeStatistics {
  int32_t count;
  int32_t unused;
  const char (*texts)[32];
  const double* frequencies;
  const double* sums;
  const double* values;
  const int32_t* order;
  uint8_t host_part[120];
};
static_assert(sizeof(SpokeStatistics) == 168);

// One value of a class variable; `inner` starts the next level's list.
struct ClassValueNode {
  ClassValueNode* next;
  char list_text[32];
  char slot_text[32];
  char cell_colour[16];
  double value;
  CharValueDescriptor* urls;  // one per category position
  ClassValueNode* inner;
  SpokeStatistics* statistics;  // per chart index
};

struct RadarStyle {
  double text_height;
  char label_height[8];
  int16_t* star_thicknesses;
  int16_t* star_styles;
  const int16_t* spoke_thicknesses;  // or null
  const int16_t* spoke_styles;       // or null
  const char (*spoke_axis_names)[16];
  const char (*star_line_colours)[16];
  const char (*star_fill_colours)[16];
  char style_name[16];
  char* star_fill_kinds;  // 'S' solid
};

struct RadarColourOptions {
  uint8_t flags;  // bit 1: keep blank categories under class lists
  uint8_t unused[3];
  int32_t fill_colour_count;    // chart 4929
  int32_t line_colour_count;    // chart 4928
  int32_t circle_colour_count;  // chart 4930
};

struct RadarVariableInfo {
  int16_t format_width;
  int16_t format_decimals;
  int16_t label_length;
  int16_t unused;
  int32_t format_id;  // 0 none
  int32_t unused2;
  const char* label;
};

struct ShortCountedText {
  int16_t length;
  const char* text;
};

struct RadarLegendLabel {
  char text[32];
  int32_t length;
};

struct RosetteControl {
  void* creator;
  void* output_object;
  void* annotate;  // or null
  void* rewrite;
  double slot_values[2];
  double cell_spacing;
  const double* circle_radii;
  double predefined_count;
  int32_t format_ids[4];  // down or group, across, category, response
  int32_t slot_kinds[2];  // 1 numeric
  int32_t calendar_levels_kind;
  int32_t row_count;
  int32_t column_count;
  int32_t unused0;
  const int32_t* circle_styles;
  const int32_t* circle_thicknesses;
  int32_t circle_count;
  int32_t label_height_flag;
  int32_t calendar_level_count;
  int32_t chart_index;
  int32_t category_value_count;
  int32_t class_levels;
  int32_t frequency_present;
  int32_t across_present;
  int32_t down_present;
  int32_t response_present;
  int32_t sum_flag;
  int32_t group_present;
  int32_t group_label_length;
  int32_t across_label_length;
  int32_t format_given[4];
  int32_t format_widths[4];
  int32_t format_decimals[4];
  int32_t spoke_scale_code;
  int32_t sector_width_code;
  int16_t description_given;
  int16_t unused1;
  int32_t url_count;
  const char (*circle_colours)[16];
  CharValueDescriptor slot_texts[2];
  CountedName<32> slot_names[2];
  char default_name[8];
  char font_name[8];
  double text_height_given;
  double start_angle;
  const int32_t* category_kinds;  // per chart index
  int32_t spider_flag;
  int32_t no_zero_flag;
  const int32_t* spoke_counts;  // per chart index
  const RadarLegendLabel* legend_label;
  uint64_t second_legend;
  uint64_t first_legend;
  char wall_colour[16];
  char top_colour[16];
  char side_colour[16];
  int32_t group_count;
  const CharValueDescriptor* urls;
  ClassValueNode* classes;
  const SpokeStatistics* statistics;  // per chart index
  const RadarColourOptions* colour_options;
  ShortCountedText frequency_name;
  ShortCountedText frequency_label;
  const RadarVariableInfo* response_info;
  const RadarVariableInfo* category_info;
  RadarStyle* style;
  struct HostAllocator* text_pool;
  const CountedName<32>* response_names;  // per chart index
  const CountedName<32>* category_names;  // per chart index
  const char* group_label;
  const char* across_label;
  uint8_t star_legend_gate;
  int32_t url_width;
  const char (*predefined_texts)[3];
  uint8_t no_legend;
  uint8_t star_legend_veto;
  uint8_t missing_flag;
  uint8_t no_frame;
  uint8_t legend_flag;
  uint8_t wind_rose;
  uint8_t calendar;
  uint8_t star_type;
  uint8_t star_legend_code;
  uint8_t text_mode;
  int64_t background_length;
  const char* background_path;
  int32_t background_placement;
  int32_t spoke_tick_limit;
  AxisStatement* spoke_axes;  // one per spoke
  CountedName<256> chart_name;
  char description[256];
};

// --- annotate: one observation of an annotate data set and the context
// the host keeps for a graph's annotation.
struct AnnotateObservation {
  double x, y, z;
  double group_value, subgroup_value, midpoint_value;
  double size, angle, rotate, line;
  char x_system, y_system, z_system, h_system, when, position;
  char text[200];
  char function[8];
  char colour[64];
  char style[258];
  char cbox[64];
  char cborder[64];
  char x_text[256];
  char y_text[256];
  char group_text[256];
  char midpoint_text[256];
  char subgroup_text[256];
  int64_t html_length;
  char* html;
  const char* image_path;  // terminated
  double width;
  int32_t style_given;
  int32_t fixed_angle;
  int32_t function_code;
  int32_t end_flag;
  int32_t mode;                                   // -1 break, 0 nothing, 1 or more an entry
  char midpoint_kind, group_kind, subgroup_kind;  // 'F' or 'C'
};

// A fresh observation: zero numbers, blank texts and codes, WHEN 'B' and
// POSITION '5' (the defaults an entry leaves out), an entry's mode 1.
inline void annotate_observation_blank(AnnotateObservation* o) {
  *o = AnnotateObservation{};
  std::memset(o->text, ' ', sizeof o->text);
  std::memset(o->function, ' ', sizeof o->function);
  std::memset(o->colour, ' ', sizeof o->colour);
  std::memset(o->style, ' ', sizeof o->style);
  std::memset(o->cbox, ' ', sizeof o->cbox);
  std::memset(o->cborder, ' ', sizeof o->cborder);
  std::memset(o->x_text, ' ', sizeof o->x_text);
  std::memset(o->y_text, ' ', sizeof o->y_text);
  std::memset(o->group_text, ' ', sizeof o->group_text);
  std::memset(o->midpoint_text, ' ', sizeof o->midpoint_text);
  std::memset(o->subgroup_text, ' ', sizeof o->subgroup_text);
  o->x_system = o->y_system = o->z_system = o->h_system = ' ';
  o->when = 'B';
  o->position = '5';
  o->midpoint_kind = o->group_kind = o->subgroup_kind = ' ';
  o->size = o->line = o->width = -1;
  o->mode = 1;
}

struct AnnotateContext {
  int32_t procedure_code;
  int32_t chart_code;
  int32_t phase;
  int32_t first_break_flag;
  int32_t second_break_flag;
  int32_t unused;
  void* collection;  // made by the first entry, released by the end call
  void* creator;
};

// The annotate functions by code (NFUNCTION).
inline constexpr const char* kAnnotateFunctions[36] = {
    "Comment", "Label",       "SuperMon",  "Draw",      "Move",   "Frame",
    "Bar",     "PolygonList", "Vertex",    "Pie",       "PieXY",  "Push",
    "Pop",     "Swap",        "Text2Cntl", "Cntl2Text", "Point",  "Draw2Text",
    "Debug",   "Axis",        "Legend",    "PieCenter", "Marker", "SetError",
    "Average", "PolyMove",    "AxisMin",   "AxisMax",   "Text",   "Default",
    "NPie",    "NPieCenter",  "Trace",     "PolyLine",  "Image",  "Arrow"};

// --- the graph session record (the library entry's first record): cells
// that the converters read or write, by position.
inline constexpr size_t kSessionFlags = 50;  // bit 1: name rewrite of the bar and pie converter
inline constexpr size_t kSessionLastTemplate = 800;     // the last template root (never read)
inline constexpr size_t kSessionFontAliases = 808;      // head of the font alias chain
inline constexpr size_t kSessionGraphSetting = 816;     // the byte handed on as 4936
inline constexpr size_t kSessionTextTranslation = 824;  // the text translation handle (or null)

struct FontAliasNode {
  FontAliasNode* next;
  char alias[8];
  int16_t length;
  char replacement[258];
};

// --- ATLAS: the map procedure's records. The converter reads them; the
// levels record's flags byte is the one field it writes.

// The levels of one response (88 bytes).
struct MapLevels {
  const void* explicit_values;  // not null: explicit levels were given
  uint8_t options;              // bit 5: 2453; bit 6: categorised
  uint8_t force;                // bit 1 forces bit 1 of `flags`
  uint8_t flags;                // bit 0: no chart 3222; bit 1: listed levels
  uint8_t unused0;
  int32_t count;
  const CharValueDescriptor* texts;  // character levels
  const double* numbers;             // numeric levels
  uint8_t rest[56];
};
static_assert(sizeof(MapLevels) == 88);
static_assert(offsetof(MapLevels, options) == 8);
static_assert(offsetof(MapLevels, flags) == 10);
static_assert(offsetof(MapLevels, count) == 12);
static_assert(offsetof(MapLevels, texts) == 16);
static_assert(offsetof(MapLevels, numbers) == 24);

// An identification variable of the map's areas.
struct MapIdVariable {
  int16_t name_length;
  int16_t unused0[3];
  const char* name;
  int16_t label_length;
  int16_t unused1[3];
  const char* label;
  uint8_t type;  // 1 numeric
  uint8_t unused2[3];
  int32_t format_id;  // 0: none
  int16_t format_width;
  int16_t unused3[3];
};
static_assert(sizeof(MapIdVariable) == 48);
static_assert(offsetof(MapIdVariable, name) == 8);
static_assert(offsetof(MapIdVariable, label) == 24);
static_assert(offsetof(MapIdVariable, type) == 32);

// A response variable: its place in the rows' response data and its format.
struct MapResponse {
  int32_t format_id;
  int32_t variable;  // number in the data set's catalogue
  int32_t type;      // 1 numeric
  int32_t length;
  int32_t format_width;
  int32_t format_decimals;
  int32_t offset;  // in the row's response data
  uint8_t has_format;
  int8_t statistic;
  uint8_t unused[2];
};
static_assert(sizeof(MapResponse) == 32);

// One map area as the area reader hands it over.
struct MapAreaRow {
  uintptr_t link;                 // bit 1 set: the next row (bits 0 and 1 cleared)
  CharValueDescriptor link_text;  // the area's link
  int16_t empty;                  // the area has no response values
  int16_t unused0;
  int32_t geometry_length;  // ready geometry
  const uint8_t* geometry;
  const double* pairs;    // coordinates: x, y pairs; NaN pairs separate rings
  const int32_t* starts;  // pair index of each segment's start
  int32_t pair_count;
  int32_t start_count;
  const uint8_t* values;  // identification values, then the response data
};
static_assert(offsetof(MapAreaRow, link_text) == 8);
static_assert(offsetof(MapAreaRow, empty) == 64);
static_assert(offsetof(MapAreaRow, geometry_length) == 68);

struct MapAreaReader;
struct MapAreaOps {
  Status (*open)(MapAreaOps* ops, int32_t zero, int32_t one);
  Status (*close)(MapAreaOps* ops);
};
struct MapAreaReader {
  MapAreaOps* ops;
  MapAreaRow* (*first)(void* context);
  MapAreaRow* (*next)(MapAreaRow* row, MapAreaReader* reader);
  void* context;
};

// The map statement.
struct MapStatement {
  MapLevels* levels;  // indexed by the control block's levels index
  double view_x, view_y, view_z;
  double block_width;
  int32_t link_first_offset;
  int32_t link_item_count;
  int32_t link_variable;  // negative: no link
  int32_t kind;           // 1 to 4
  char texts[4][16];      // first (kind 4), second, third, fourth
  uint8_t link_options;   // bit 2: links wrapped as href="..."
  uint8_t map_flags;      // bit 7 kind-1 extras, bit 6 their value; kind 4: bits 6..3
  char default_name[8];
  CountedName<256> chart_name;
  char description[256];
  int32_t levels_setting;
  int32_t label_switch;  // 1: no default label
  int32_t chart_count_setting;
  void* second_data_set;
  const MapResponse* second_response;
  int32_t second_switch;  // not zero: a second response
  int32_t unused0;
  MapLevels second_levels;
  const char* kind_1_text;  // zero-terminated
};

// Items of host_object_query on the procedure's query handle.
inline constexpr int32_t kQueryDataSetName = 81;  // 16-bit length and the text
inline constexpr int32_t kQueryWhere = 53;        // the WHERE condition

struct MapOptions {
  uint8_t options;  // bit 2: latitude and longitude wanted
  uint8_t unused[7];
};

struct MapControl {
  MapStatement* statement;
  const MapIdVariable* ids;
  int32_t id_count;
  int32_t unused0;
  const int32_t* id_lengths;  // declared lengths
  const MapResponse* responses;
  int32_t response_index;
  int32_t levels_index;
  MapAreaReader* reader;
  void* query;     // host_object_query
  void* data_set;  // host_catalog_member_get
  MapOptions* options;
  uint32_t map_flags;   // bit 0 ready geometry; bit 2 one level fewer in 2482
  int32_t coordinates;  // not zero: coordinates mode
  int32_t geometry_size;
  int32_t value_offset;  // of the rows' response data
  int16_t empty_switch;
  int16_t unused1[3];
  void* annotate;  // chart 2922
  void** legends;
  int32_t legend_count;
  int32_t unused2;
  const uint8_t* rewrite_record;  // its flag byte: bit 6 the name rewrite
  void* owner;                    // the template owner
  void* output_object;
};

// --- the step record behind host_context_get: the host's context record
// followed by the name counters of the step.
struct StepRecord {
  HostContext head;
  CountedName<256> pending_name;  // used once by the next template name
  void* counters;                 // associative array of name use counts
};
static_assert(offsetof(StepRecord, pending_name) == sizeof(HostContext));

}  // namespace qor

namespace qor {

// --- the rows handle of a procedure's input observations. `read` reads
// the next observation into the value cells the control block names and
// points `current_row` at it (null at the end); a handle that asks to be
// read from its start is read with host_rows_first first.
struct RowsHandle;
using RowsRead = Status (*)(RowsHandle* handle, void* cursor);
struct RowsHandle {
  int32_t from_start;
  int32_t option;
  RowsRead read;
  void* cursor;
  void* first_row;
  void* current_row;
  void* host;  // the host's reader
};
static_assert(sizeof(RowsHandle) == 48);

// The rows option the row transfer sets.
inline constexpr int32_t kRowsOptionTransfer = 66;

// --- methods of the data object and the output object
inline constexpr int32_t MID_DATA_COLUMN = 338;
inline constexpr int32_t MID_DATA_COLUMN_FORMAT = 346;
inline constexpr int32_t MID_DATA_ROW = 329;
inline constexpr int32_t MID_GRAPH_OUTPUT_PREPARE = 435;
inline constexpr int32_t MID_GRAPH_OUTPUT_COMPLETE = 428;

// Argument keys of those methods.
inline constexpr int16_t ARG_COLUMN_TYPE = 103;
inline constexpr int16_t ARG_DESCRIPTION = 296;
inline constexpr int16_t ARG_CELL_SIZE = 133;
inline constexpr int16_t ARG_DISPLAY_WIDTH = 289;
inline constexpr int16_t ARG_VALUE_CELL = 285;
inline constexpr int16_t ARG_FORMAT_COLUMN = 348;
inline constexpr int16_t ARG_DATA_FORMAT_NAME = 340;
inline constexpr int16_t ARG_DATA_FORMAT_WIDTH = 272;
inline constexpr int16_t ARG_FORMAT_DECIMALS = 270;
inline constexpr int16_t ARG_OUTPUT_LABEL = 310;
inline constexpr int16_t ARG_TEMPLATE_ROOT = 339;
inline constexpr int16_t ARG_OBJECT_HANDLE = 139;
inline constexpr int16_t ARG_ZERO_162 = 162;
inline constexpr int16_t ARG_CREATE_FLAG = 148;

// Column types of MID_DATA_COLUMN.
inline constexpr int32_t kColumnNumeric = 5;
inline constexpr int32_t kColumnCharacter = 20;
inline constexpr int32_t kColumnCount = 4;  // a 32-bit integer cell

// --- attributes the converters set (the host's numbering)
// Template root.
inline constexpr int16_t GA_ROOT_CONVERTED = 444, GA_ROOT_LABEL = 616;
inline constexpr int16_t GA_OPT_774 = 774, GA_OPT_DEVICE = 771, GA_OPT_1444 = 1444,
                         GA_OPT_1499 = 1499, GA_OPT_1469 = 1469, GA_OPT_TEXT_HEIGHT = 2152,
                         GA_OPT_TEXT_HEIGHT_UNIT = 2511, GA_OPT_UNIT = 2510, GA_OPT_WIDTH = 278,
                         GA_OPT_HEIGHT = 924, GA_OPT_IMAGE = 2650, GA_OPT_IMAGE_POSITION = 3217,
                         GA_OPT_3320 = 3320, GA_OPT_2169 = 2169;
// Chart and chart data.
inline constexpr int16_t GA_CHART_DATA_NAME = 1430, GA_CHART_DATA_SETTING = 4936,
                         GA_DATA_REF1 = 1818, GA_DATA_REF2 = 1886, GA_DATA_REF3 = 1887;
// Axis and reference lines.
inline constexpr int16_t GA_AXIS_GIVEN = 2627, GA_AXIS_LOWER = 1599, GA_AXIS_UPPER = 1523,
                         GA_AXIS_1686 = 1686, GA_AXIS_VALUE_TYPE = 1996, GA_AXIS_VALUE_COUNT = 1998,
                         GA_AXIS_VALUE_LIST = 1997,

                         GA_AXIS_REVERSED = 1530, GA_AXIS_1532 = 1532, GA_AXIS_2513 = 2513,
                         GA_AXIS_2512 = 2512, GA_AXIS_1506 = 1506, GA_AXIS_2121 = 2121,
                         GA_AXIS_2122 = 2122, GA_AXIS_2123 = 2123, GA_AXIS_2124 = 2124,
                         GA_AXIS_1989 = 1989, GA_AXIS_BASE = 1516, GA_AXIS_1517 = 1517,
                         GA_AXIS_2946 = 2946, GA_AXIS_2947 = 2947, GA_AXIS_EXTRA = 289,
                         GA_AXIS_OFFSET1 = 2957, GA_AXIS_OFFSET2 = 2958, GA_AXIS_COLOUR_B = 1988,
                         GA_AXIS_COLOUR_B2 = 1986, GA_AXIS_COLOUR_C = 1684, GA_AXIS_COLOUR_D = 1685;
// Legend.
inline constexpr int16_t GA_LEGEND_X = 1748, GA_LEGEND_Y = 1749, GA_LEGEND_SHOWN = 1535,
                         GA_LEGEND_2120 = 2120, GA_LEGEND_1621 = 1621, GA_LEGEND_4656 = 4656,
                         GA_LEGEND_2387 = 2387, GA_LEGEND_427 = 427, GA_LEGEND_668 = 668,
                         GA_LEGEND_2714 = 2714, GA_LEGEND_2121 = 2121;
// Bar and pie charts.
inline constexpr int16_t GA_BAR_SHAPE = 1559, GA_BAR_SPACE = 2455, GA_BAR_WIDTH = 1562,
                         GA_BAR_2274 = 2274, GA_BAR_WITHIN_GROUPS = 1991, GA_BAR_2202 = 2202,
                         GA_LABEL_INSIDE = 2325, GA_LABEL_OUTSIDE = 2326, GA_OUTLINE_NONE = 2272,
                         GA_OUTLINE_WIDTH = 2273, GA_WALL_COLOUR = 2200, GA_AXIS_SCALE = 2304,
                         GA_GROUP_SPACE = 2197, GA_PIE_HOLE = 1623, GA_PIE_SIZE = 4452,
                         GA_PIE_START = 1624, GA_PIE_OTHER = 2102, GA_PIE_OTHER_LABEL = 2101,
                         GA_PIE_OTHER_COLOUR = 2996, GA_PIE_PERCENT_AT = 2110,
                         GA_PIE_SLICE_AT = 2111, GA_PIE_VALUE_AT = 2112, GA_PIE_2016 = 2016,
                         GA_PIE_2338 = 2338, GA_PIE_2153 = 2153, GA_PIE_3701 = 3701,
                         GA_LABEL_FONT = 4719, GA_LABEL_COLOUR = 4718, GA_LABEL_HEIGHT = 4720,
                         GA_ROTATE_X = 1492, GA_ROTATE_Y = 1493, GA_ERROR_SHAPE = 1567,
                         GA_ERROR_LIMIT = 2044, GA_ERROR_COLOUR = 2045, GA_LINKS = 1465,
                         GA_BACKGROUND_IMAGE = 2652, GA_BACKGROUND_PLACEMENT = 3218;
inline constexpr int16_t ARG_COLUMN_VALUES = 341, ARG_COLUMN_RUN = 342;
// Plot charts and their symbols, point labels, areas and bubbles.
inline constexpr int16_t GA_PLOT_AREAS = 2716, GA_PLOT_2116 = 2116, GA_PLOT_RIGHT = 3677,
                         GA_PLOT_GROUP_COUNT = 2544, GA_PLOT_AREA_COUNT = 2127, GA_PLOT_3709 = 3709,
                         GA_PLOT_AREA_COLOUR = 2034, GA_PLOT_AREA_FILL = 2488,
                         GA_BUBBLE_SIZE = 2393, GA_POINT_LABEL_COLOUR = 2364,
                         GA_POINT_LABEL_FONT = 2365, GA_POINT_LABEL_AT = 2366,
                         GA_POINT_LABEL_HEIGHT = 2367, GA_GROUP_VALUE_COUNT = 3699,
                         GA_GROUP_VALUES = 3700, GA_PLOT_LABEL_STATISTIC = 3435;
// Interpolation attributes of high-low and box charts.
inline constexpr int16_t GA_HILO_2041 = 2041, GA_HILO_2040 = 2040, GA_JOIN_2033 = 2033,
                         GA_BOX_2292 = 2292, GA_BOX_2293 = 2293, GA_BOX_2032 = 2032,
                         GA_BOX_MULTIPLIER = 2290, GA_BOX_KIND = 2039, GA_BOX_PERCENTILE = 2291,
                         GA_BOX_2289 = 2289;
// Three-dimensional plots.
inline constexpr int16_t GA_TILT_GIVEN = 2789, GA_TILT = 2448, GA_ROTATION_GIVEN = 2790,
                         GA_ROTATION = 2449, GA_SCATTER_1696 = 1696, GA_SURFACE_2060 = 2060;
// KPI chart.
inline constexpr int16_t GA_KPI_4812 = 4812, GA_KPI_788 = 788, GA_KPI_1320 = 1320,
                         GA_KPI_5591 = 5591, GA_KPI_269 = 269, GA_KPI_4837 = 4837, GA_KPI_789 = 789,
                         GA_KPI_3432 = 3432, GA_KPI_4856 = 4856, GA_KPI_4818 = 4818,
                         GA_KPI_4817 = 4817, GA_KPI_6296 = 6296, GA_KPI_ALIGN = 4997;
// A chart's format text (a KPI's value format), read for the catalogued formats.
inline constexpr int16_t GA_CHART_FORMAT = GA_KPI_269;
inline constexpr int16_t kKpiLongTexts[4] = {4857, 4858, 3238, 6297};
inline constexpr int16_t kKpiShortTexts[4] = {4859, 4860, 1986, 6298};
inline constexpr int16_t kKpiValues[4] = {4861, 4862, 4863, 6299};
inline constexpr int16_t kKpiUnits[4] = {4864, 4865, 4866, 6300};
// Map charts (their counts, outlines, bar shape and width, view angles and
// links use the ids above: 2273, 2272, 1559, 1562, 1492, 1493, 1465).
inline constexpr int16_t GA_MAP_KIND1_TEXT = 6110, GA_MAP_KIND1_FLAG = 6111,
                         GA_MAP_TEXT_2949 = 2949, GA_MAP_TEXT_4659 = 4659, GA_MAP_TEXT_2956 = 2956,
                         GA_MAP_LEVELS_3222 = 3222, GA_MAP_VIEW_1494 = 1494,
                         GA_ROLE_LEVELS_1551 = 1551, GA_ROLE_LEVELS_2685 = 2685;
// The data object: the row buffer offset of a column, a spatial column and
// the data reference switch.
inline constexpr int16_t ARG_BUFFER_OFFSET = 104, ARG_SPATIAL = 3521, GA_DATA_REFERENCE = 333;
inline constexpr int32_t kColumnFlag = 3;       // a 32-bit flag cell
inline constexpr int32_t kColumnText = 6;       // text at a row-buffer offset
inline constexpr int32_t kColumnGeometry = 17;  // a geometry cell
// A geometry cell: its length and the bytes.
struct GeometryCell {
  int32_t length;
  int32_t unused;
  const uint8_t* bytes;
};
static_assert(sizeof(GeometryCell) == 16);
// Tile chart.
inline constexpr int16_t GA_TILE_4822 = 4822, GA_TILE_4894 = 4894, GA_TILE_4895 = 4895,
                         GA_TILE_4896 = 4896, GA_TILE_LOWER = 5326, GA_TILE_LOWER_GIVEN = 5327,
                         GA_TILE_UPPER = 5328, GA_TILE_UPPER_GIVEN = 5329, GA_TILE_LAYOUT = 4821,
                         GA_TILE_4925 = 4925;

}  // namespace qor
