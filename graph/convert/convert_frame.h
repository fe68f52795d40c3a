// The conversion frame every converter follows: the template name, the
// graph options written into the root, the hand-over of template and data
// to the output object and the row transfer.
#pragma once
#include <cstdint>

#include "common/abi/graph_procs.h"
#include "common/abi/graphics.h"
#include "common/abi/host_types.h"

namespace qor::graph {

// One conversion's objects, kept from the first frame step to the last.
struct ConvertFrame {
  GraphLibraryEntry* entry = nullptr;
  GraphOptionsBlock* options = nullptr;
  void* output = nullptr;  // the procedure's output object
  void* root = nullptr;
  void* data = nullptr;
  void* names = nullptr;  // the unique-name set
  void* item = nullptr;   // the graph output item of 422
  HostString* description = nullptr;
  const char* short_name = nullptr;
};

// The template name of a graph, made unique within the host step.
HostString* graph_template_name_make(void* rewrite, void* array_maker, int32_t rewrite_flag,
                                     const CountedName<256>& chart_name, const char* default_name);
void graph_options_to_template(void* root);

// Frame steps 1 to 8: names, root on `creator`, data object on the output
// object, the root's 444 and 616 and the options. `describe_root` passes
// the description to the root's create too.
void frame_begin(ConvertFrame* f, void* creator, void* output, void* rewrite, int32_t rewrite_flag,
                 const CountedName<256>& chart_name, const char* default_name,
                 const char* description, const char* label, const char* short_name,
                 bool describe_root);
// A name made unique within the conversion (limit 32).
HostString* frame_unique(ConvertFrame* f, const char* text, int32_t length);
// A role of the chart data (1576) referring to `column`; null without one.
void* add_role(void* chart_data, HostString* name, int32_t role, HostString* column);
// MID_COLUMN_FORMAT of a column: the format named by `id`, width and decimals.
void column_format(void* data, HostString* column, int32_t id, int32_t width, int32_t decimals);
// Step 9's chart and chart data with 1430 and 4936.
void* frame_chart(ConvertFrame* f, int32_t kind, void** out_chart_data);
// A chart and chart data by name; `setting` writes the chart data's 4936.
void* frame_chart_named(ConvertFrame* f, int32_t kind, const char* chart_name,
                        const char* data_name, bool setting, void** out_chart_data);
// The annotate collection as the chart's property sets (2922). The host's
// annotate context owns it: the chart holds it under the negated key, so
// that destroying the chart empties it (its entries) but leaves the list
// to the context's end call.
void frame_annotate(void* chart, void* collection);
// Step 10: data references when the inline-data flag is clear.
void frame_data_references(ConvertFrame* f, void* chart_data);
bool frame_inline_data(const ConvertFrame* f);
// Steps 11 to 13.
void frame_hand_over(ConvertFrame* f);
// Step 14's rows: `refresh` runs before each 329.
void frame_rows(ConvertFrame* f, RowsHandle* rows, void* companion, void (*refresh)(void* context),
                void* context);
// Steps 15 to 17; `keep_last` writes the session's last-template cell.
void frame_end(ConvertFrame* f, bool keep_last);

// Attribute sets that test no status, as converters do.
void set_int(void* object, int16_t id, int32_t v);
void set_double(void* object, int16_t id, double v);
void set_byte(void* object, int16_t id, uint8_t v);
void set_text(void* object, int16_t id, const char* text, int32_t length);
void set_string(void* object, int16_t id, HostString* v);
void set_pointer(void* object, int16_t id, void* p);
void set_object(void* object, int16_t id, void* o);
// The entity of a character that a double-quoted attribute value escapes
// (", &, < and >); null for the others.
const char* link_escape_of(char c);
// href="TEXT" with TEXT escaped, at most `size` characters; the length written.
int32_t link_href_write(char* out, int64_t size, const char* text, int64_t n);
// The line colour, type and width two axes share: the colour of one goes
// to the other (with `by_given`, only from an axis whose 2627 is set), a
// line type or width other than 1 from the vertical axis to the horizontal
// one, else back.
void axis_lines_share(void* vertical, void* horizontal, bool by_given);
// A 16-character field given when its first byte is neither NUL nor blank.
bool field_given(const char* field);
// Text of a blank-padded field without trailing blanks, as a string value.
HostString* trimmed_string(const char* field, int32_t width);

}  // namespace qor::graph
