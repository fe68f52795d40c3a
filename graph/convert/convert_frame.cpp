/*
 * Builds the graph template and the data object of one conversion and hands both to the
 * procedure's output object. A converter calls frame_begin, adds charts, roles and data
 * references, then calls frame_hand_over, frame_rows and frame_end in that order, while the
 * ConvertFrame carries the objects from step to step. frame_begin derives the template name from
 * counters kept on the host step, so the numbering goes on from one conversion to the next, and
 * copies the graph options into the root. The frame steps return no status: a failed create shows
 * as a null member of the frame.
 */
#include "graph/convert/convert_frame.h"

#include <cstring>

#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"

namespace qor::graph {
namespace {

// Counted texts of the options block that its record gives no name: the
// first data reference (with the inline-data flag behind it), the second
// and third, and the text for 2169.
constexpr size_t kDataRef1 = 4400, kDataRef2 = 4668, kDataRef3 = 4926, kText2169 = 5444;

// Points into the options block itself and has no terminator, so it must be used by its length and
// not after the block is closed.
struct CountedView {
  const char* text;
  int32_t length;
};
// Reads a 16-bit length followed by the text. A negative length becomes 0 and a length above
// `limit` is cut to it, so a damaged count cannot lead past the field. The length is copied with
// memcpy because the block is addressed as plain bytes.
CountedView counted_at(const GraphOptionsBlock* b, size_t offset, int32_t limit) {
  const auto* at = reinterpret_cast<const uint8_t*>(b) + offset;
  int16_t n = 0;
  std::memcpy(&n, at, sizeof n);
  if (n < 0) n = 0;
  if (n > limit) n = static_cast<int16_t>(limit);
  return {reinterpret_cast<const char*>(at + 2), n};
}

// The unit attribute of a unit code; `other` for 4 and codes outside 1..7.
int32_t unit_of_code(int32_t code, int32_t other) {
  switch (code) {
    case 1:
    case 5:
      return 4;
    case 2:
      return 3;
    case 3:
      return 2;
    case 6:
      return 6;
    case 7:
      return 7;
    default:
      return other;
  }
}

void* task_of() {
  return current_task_handle();
}

}  // namespace

// This and the setters below send a single attribute in a record on the stack. The status is
// dropped, so a caller that must know whether the value arrived has to read it back.
void set_int(void* object, int16_t id, int32_t v) {
  ArgRecord r = arg_int(id, v);
  object_set_attributes(object, 1, &r);
}
void set_double(void* object, int16_t id, double v) {
  ArgRecord r = arg_double(id, v);
  object_set_attributes(object, 1, &r);
}
void set_byte(void* object, int16_t id, uint8_t v) {
  ArgRecord r = arg_flag(id, v);
  object_set_attributes(object, 1, &r);
}
// Texts go to a template as string values: a counted text would keep the
// address of the caller's buffer.
void set_text(void* object, int16_t id, const char* text, int32_t length) {
  set_string(object, id,
             host_string_new(nullptr, text, static_cast<uint32_t>(length < 0 ? 0 : length)));
}
void set_string(void* object, int16_t id, HostString* v) {
  ArgRecord r = arg_string(id, v);
  object_set_attributes(object, 1, &r);
}
void set_pointer(void* object, int16_t id, void* p) {
  ArgRecord r = arg_pointer(id, p);
  object_set_attributes(object, 1, &r);
}
void set_object(void* object, int16_t id, void* o) {
  ArgRecord r = arg_object(id, o);
  object_set_attributes(object, 1, &r);
}

const char* link_escape_of(char c) {
  switch (c) {
    case '"':
      return "&quot;";
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return nullptr;
  }
}

// Everything past `size` is dropped, the closing quote included, and no NUL is added. The longest
// entity has 6 characters, so 7 + 6 * n characters of room hold any result whole. For example, a&b
// with n = 3 gives href="a&amp;b" and returns 14. A null text gives an empty attribute.
int32_t link_href_write(char* out, int64_t size, const char* text, int64_t n) {
  int64_t at = 0;
  auto put = [&](const char* s, size_t len) {
    for (size_t i = 0; i < len && at < size; ++i) out[at++] = s[i];
  };
  put("href=\"", 6);
  for (int64_t i = 0; text != nullptr && i < n; ++i) {
    const char* e = link_escape_of(text[i]);
    if (e != nullptr) {
      put(e, std::strlen(e));
    } else {
      put(&text[i], 1);
    }
  }
  put("\"", 1);
  return static_cast<int32_t>(at);
}

bool field_given(const char* field) {
  return field[0] != '\0' && field[0] != ' ';
}

HostString* trimmed_string(const char* field, int32_t width) {
  return host_string_new(nullptr, field, static_cast<uint32_t>(trimmed_length(field, width)));
}

// The base name is the chart name, else the default name, else GRAPH. A name pending on the step
// overrides it; otherwise the step's counter for that base adds a number. With base SALES the
// first call returns SALES and stores 1, the second returns SALES1 and stores 2. Without a step
// the base is returned unnumbered.
HostString* graph_template_name_make(void* rewrite, void* array_maker, int32_t rewrite_flag,
                                     const CountedName<256>& chart_name, const char* default_name) {
  char buffer[256];
  // The blank fill lets trimmed_length find the end of the name further down, since the copies
  // below write no terminator.
  std::memset(buffer, ' ', sizeof buffer);
  int32_t length = 0;
  bool translate = true;
  if (chart_name.length > 0) {
    length = chart_name.length > 256 ? 256 : chart_name.length;
    std::memcpy(buffer, chart_name.text, static_cast<size_t>(length));
  } else if (default_name[0] == ' ' || default_name[0] == '\0') {
    std::memcpy(buffer, "GRAPH", 5);
    length = 5;
    // The built-in name is kept as it stands; names that came from the caller may go through the
    // translation.
    translate = false;
  } else {
    length = trimmed_length(default_name, 8);
    std::memcpy(buffer, default_name, static_cast<size_t>(length));
  }
  if (translate && rewrite_flag != 0 && rewrite != nullptr) {
    host_text_translate(rewrite, buffer, &length);
    // The translation changes the length in place. A value outside 0..256 is replaced by the
    // buffer size, because the copy into `name` and the records below rely on it staying within
    // the buffer.
    if (length < 0 || length > 256) length = 256;
  }
  auto* step = reinterpret_cast<StepRecord*>(host_context_get(nullptr));
  if (step == nullptr) return host_string_new(nullptr, buffer, static_cast<uint32_t>(length));
  if (step->pending_name.length > 0) {
    const int32_t n = step->pending_name.length > 256 ? 256 : step->pending_name.length;
    // Clearing the length makes the pending name serve one graph, so the next call goes back to
    // the counters. The text itself stays, which is why `n` is taken first and the string is still
    // made from it.
    step->pending_name.length = 0;
    return host_string_new(nullptr, step->pending_name.text, static_cast<uint32_t>(n));
  }
  // The counters are created on first need and left on the step, where later calls find them. If
  // the create fails the pointer stays null and the next call tries again.
  if (step->counters == nullptr && array_maker != nullptr) {
    ArgRecord r[6] = {arg_text(ARG_FAMILY, "Collection"), arg_text(ARG_CLASS, "AssociativeArray"),
                      arg_empty(ARG_OUT_OBJECT, AT_OBJECT),
                      arg_handle(ARG_OBJECT_HANDLE, step->head.object), arg_int(ARG_ZERO_162, 0)};
    if (invoke_method(array_maker, nullptr, MID_NEW_OBJECT, 5, r) >= 0) {
      step->counters = r[2].as_ptr();
    }
  }
  if (step->counters == nullptr) {
    // Without counters no number can be added, and the name is shortened to its first 8 characters
    // without trailing blanks.
    return host_string_new(nullptr, buffer, static_cast<uint32_t>(trimmed_length(buffer, 8)));
  }
  ArgRecord get[2] = {arg_text(ARG_ENTRY_NAME, buffer, static_cast<uint32_t>(length)),
                      arg_int(ARG_VALUE, 0)};
  int32_t counter = 0;
  // A base that is not yet in the array makes the get fail, which leaves the counter at 0 and the
  // name without a number.
  if (invoke_method(step->counters, nullptr, MID_GET, 2, get) >= 0) counter = get[1].as_int();
  // The 12 extra bytes hold the largest counter, 2147483647, which has 10 digits, behind a base of
  // full length.
  char name[256 + 12];
  std::memcpy(name, buffer, static_cast<size_t>(length));
  int32_t n = length;
  if (counter > 0) n += int_to_text(counter, name + n);
  // The entry is stored under the base and not under the numbered name, so all graphs of one base
  // share a counter. At 2147483647 it restarts at 0, since adding 1 would overflow.
  ArgRecord put[2] = {arg_text(ARG_ENTRY_NAME, buffer, static_cast<uint32_t>(length)),
                      arg_int(ARG_VALUE, counter == 2147483647 ? 0 : counter + 1)};
  invoke_method(step->counters, nullptr, MID_PUT, 2, put);
  HostString* v = host_string_new(nullptr, name, static_cast<uint32_t>(n));
  return v != nullptr ? v : host_string_new(nullptr, buffer, static_cast<uint32_t>(length));
}

// Uses the options block of the active graph library entry, or opens one when there is no entry.
// Fields that are blank, zero or empty are mostly skipped, so the root keeps its own defaults for
// them. Where two fields feed one attribute, the later write wins, which makes the order of the
// sets matter.
void graph_options_to_template(void* root) {
  GraphLibraryEntry* entry = graph_library_entry_find(nullptr);
  GraphOptionsBlock* b = nullptr;
  bool opened = false;
  if (entry != nullptr) {
    b = graph_options_block_get(entry, nullptr);
  } else {
    b = graph_options_block_open(0);
    // Remembers that the block was opened here, because a block that belongs to an existing entry
    // must not be closed at the end.
    opened = b != nullptr;
  }
  if (b == nullptr) return;
  if (field_given(b->name_4391) && trimmed_length(b->name_4391, 8) > 0) {
    set_string(root, GA_OPT_774, trimmed_string(b->name_4391, 8));
  }
  if (field_given(b->device) && trimmed_length(b->device, 8) > 0) {
    set_string(root, GA_OPT_DEVICE, trimmed_string(b->device, 8));
  }
  if (trimmed_length(b->colour_name, 16) > 0) {
    set_string(root, GA_OPT_1444, trimmed_string(b->colour_name, 16));
  }
  if (b->option_2445 != 0) set_int(root, GA_OPT_1499, 1);
  if (trimmed_length(b->template_name, 16) > 0) {
    set_string(root, GA_OPT_1469, trimmed_string(b->template_name, 16));
  }
  const int32_t font_length = trimmed_length(b->font_name, 8);
  if (font_length > 0) {
    if (b->long_font_length <= 0) {
      set_text(root, GA_STAT_FONT, b->font_name, font_length);
    } else if (std::memcmp(b->font_name, "HWSYS", 5) == 0 || entry == nullptr) {
      const int32_t n = b->long_font_length > 256 ? 256 : b->long_font_length;
      set_text(root, GA_STAT_FONT, b->long_font_name, n);
    }
  }
  set_int(root, GA_LEGEND_BORDER, (b->flags_758 & 0x20) != 0 ? 32 : 0);
  if (b->text_height > 0) {
    double height = b->text_height;
    set_double(root, GA_OPT_TEXT_HEIGHT, height);
    // A text height without a unit of its own takes the general unit of the block.
    const int32_t u = b->text_height_unit != 0 ? b->text_height_unit : b->unit_612;
    const int32_t unit = u == 7 ? 6 : unit_of_code(u, 4);
    // Unit 7 is turned into unit attribute 6 by a factor of 12: a height of 2 is written first as
    // 2 and then replaced by 24.
    if (u == 7) {
      height *= 12;
      set_double(root, GA_OPT_TEXT_HEIGHT, height);
    } else if (u < 1 || u > 7 || u == 4) {
      // Unit 4 and codes outside 1..7 need a conversion, and both are written with unit attribute
      // 4. Without an entry the host cannot convert, so a fixed factor stands in: a height of 10
      // becomes about 23.26.
      height = entry != nullptr ? host_unit_convert(entry, 0, 2, height) : height * 2.3255813953;
      set_double(root, GA_OPT_TEXT_HEIGHT, height);
    }
    set_int(root, GA_OPT_TEXT_HEIGHT_UNIT, unit);
  }
  // Code 4 and unknown codes give 1 here, while the text height above passes 4 for the same codes.
  const int32_t unit = unit_of_code(b->unit_612, 1);
  set_int(root, GA_OPT_UNIT, unit);
  // Inches count as 96 pixels each and the fraction is cut off: 6.5 inches give 624. A pixel size,
  // if not 0, is written afterwards to the same attribute and so takes precedence.
  if (b->width_inches > 0) set_int(root, GA_OPT_WIDTH, static_cast<int32_t>(b->width_inches * 96));
  if (b->height_inches > 0) {
    set_int(root, GA_OPT_HEIGHT, static_cast<int32_t>(b->height_inches * 96));
  }
  if (b->width_pixels != 0) set_int(root, GA_OPT_WIDTH, b->width_pixels);
  if (b->height_pixels != 0) set_int(root, GA_OPT_HEIGHT, b->height_pixels);
  if (b->converter_count > 0) {
    set_int(root, GA_OPTION_ENTRY_COUNT, b->converter_count);
    // The id is negated, the same form frame_annotate uses for a collection that stays with its
    // owner.
    set_pointer(root, static_cast<int16_t>(-GA_OPTION_ENTRIES), b->converter_buffer);
  }
  if (b->image_name_length > 0 && b->image_name != nullptr) {
    int32_t result = 0;
    if (b->style_context != nullptr && entry != nullptr) {
      OwnedText location{};
      int32_t mode = 0, position = 0;
      result = texture_location_resolve(entry, "GraphBackground", 15, &location, &mode, &position);
      // The resolved location is not used here; the result code decides below, so the text is
      // released at once.
      if (location.address != nullptr) pool_free_unsized(host_pool_current(), location.address);
    }
    // Result 2 leaves out both the image and its position. When no lookup was made the result
    // stays 0 and the image is written.
    if (result != 2) {
      set_text(root, GA_OPT_IMAGE, static_cast<const char*>(b->image_name), b->image_name_length);
      set_int(root, GA_OPT_IMAGE_POSITION, b->image_setting);
    }
  }
  if (b->option_6356 == 0) set_int(root, GA_OPT_3320, 1);
  const CountedView t = counted_at(b, kText2169, 256);
  if (t.length > 0) set_text(root, GA_OPT_2169, t.text, t.length);
  // Must stay behind the last read of `b`, including the text view `t`, which points into the
  // block.
  if (opened) host_graphics_term(task_of(), 15);
}

namespace {

// Axis attribute `id` read into `r`; false when the axis does not hold it.
bool axis_attribute(void* axis, ArgRecord* r) {
  return axis != nullptr && object_get_attributes(axis, 1, r) >= 0 && arg_not_held(*r) == 0;
}

// The line colour, type and width two axes share: the colour of the axis
// that was given goes to the other, a line type or width other than 1
// goes from the vertical axis to the horizontal one or back.
}  // namespace

// `by_given` restricts the colour alone; line type and width are shared in either case. If both
// axes qualify, the vertical colour wins.
void axis_lines_share(void* vertical, void* horizontal, bool by_given) {
  if (vertical == nullptr || horizontal == nullptr) return;
  ArgRecord vg = arg_int(GA_AXIS_GIVEN, 0), hg = arg_int(GA_AXIS_GIVEN, 0);
  const bool v_given = !by_given || (axis_attribute(vertical, &vg) && vg.as_int() != 0);
  const bool h_given = !by_given || (axis_attribute(horizontal, &hg) && hg.as_int() != 0);
  ArgRecord vc = arg_empty(GA_SYMBOL_COLOUR2, AT_STRING),
            hc = arg_empty(GA_SYMBOL_COLOUR2, AT_STRING);
  const bool v_colour = axis_attribute(vertical, &vc) && vc.as_ptr() != nullptr;
  const bool h_colour = axis_attribute(horizontal, &hc) && hc.as_ptr() != nullptr;
  if (v_given && v_colour) {
    set_string(horizontal, GA_SYMBOL_COLOUR2, static_cast<HostString*>(vc.as_ptr()));
  } else if (h_given && h_colour) {
    set_string(vertical, GA_SYMBOL_COLOUR2, static_cast<HostString*>(hc.as_ptr()));
  }
  for (int16_t id : {GA_SYMBOL_LINE_TYPE, GA_SYMBOL_LINE_WIDTH}) {
    // Both start at 1, the value that causes no copy. With vertical 2 and horizontal 3 the
    // horizontal axis becomes 2; with vertical 1 and horizontal 3 the vertical axis becomes 3.
    ArgRecord v = arg_int(id, 1), h = arg_int(id, 1);
    axis_attribute(vertical, &v);
    axis_attribute(horizontal, &h);
    if (v.as_int() != 1) {
      set_int(horizontal, id, v.as_int());
    } else if (h.as_int() != 1) {
      set_int(vertical, id, h.as_int());
    }
  }
}

// The data object and the name set are made even if the root could not be created, so those
// members may be filled while `root` is null. The label and the graph options are then skipped.
void frame_begin(ConvertFrame* f, void* creator, void* output, void* rewrite, int32_t rewrite_flag,
                 const CountedName<256>& chart_name, const char* default_name,
                 const char* description, const char* label, const char* short_name,
                 bool describe_root) {
  f->entry = graph_library_entry_find(nullptr);
  f->options = f->entry != nullptr ? graph_options_block_get(f->entry, nullptr) : nullptr;
  f->output = output;
  f->short_name = short_name;
  CountedName<256> name_copy = chart_name;
  HostString* name =
      graph_template_name_make(rewrite, output, rewrite_flag, name_copy, default_name);
  const int32_t dl = trimmed_length(description, 256);
  // A blank description stays null, which frame_hand_over takes as the sign to label the output
  // with `short_name`.
  f->description =
      dl > 0 ? host_string_new(nullptr, description, static_cast<uint32_t>(dl)) : nullptr;
  ArgRecord r[6] = {
      arg_text(ARG_FAMILY, "template"),     arg_text(ARG_CLASS, "graph"),
      arg_empty(ARG_OUT_OBJECT, AT_OBJECT), arg_int(ARG_CREATE_FLAG, -1),
      arg_string(ARG_NAME, name),           arg_string(ARG_DESCRIPTION, f->description)};
  // The description is the last record, so passing a count of 5 leaves it out of the root's
  // create.
  if (invoke_method(creator, nullptr, MID_NEW_OBJECT, describe_root ? 6 : 5, r) >= 0) {
    f->root = r[2].as_ptr();
  }
  ArgRecord d[6] = {
      arg_text(ARG_FAMILY, "rpx"),          arg_text(ARG_CLASS, "data"),
      arg_empty(ARG_OUT_OBJECT, AT_OBJECT), arg_int(ARG_CREATE_FLAG, -1),
      arg_text(ARG_NAME, short_name),       arg_string(ARG_DESCRIPTION, f->description)};
  if (invoke_method(output, nullptr, MID_NEW_OBJECT, 6, d) >= 0) f->data = d[2].as_ptr();
  host_unique_names_new(&f->names);
  if (f->root == nullptr) return;
  ArgRecord converted = arg_yesno(GA_ROOT_CONVERTED, true);
  object_set_attributes(f->root, 1, &converted);
  char text[64] = "Chart definition for Proc ";
  const size_t head = std::strlen(text);
  // The fixed text takes 26 of the 64 bytes, which leaves 37 for the label and one for the
  // terminator; a longer label is cut.
  std::strncat(text, label, sizeof text - head - 1);
  set_text(f->root, GA_ROOT_LABEL, text, static_cast<int32_t>(std::strlen(text)));
  graph_options_to_template(f->root);
}

void* add_role(void* chart_data, HostString* name, int32_t role, HostString* column) {
  ArgRecord r[4] = {arg_empty(ARG_OUT_OBJECT, AT_OBJECT), arg_string(ARG_NAME, name),
                    arg_int(GA_ROLE, role), arg_string(GA_ROLE_COLUMN, column)};
  if (chart_data == nullptr) return nullptr;
  return invoke_method(chart_data, nullptr, MID_ADD_ROLE, 4, r) >= 0 ? r[0].as_ptr() : nullptr;
}

void column_format(void* data, HostString* column, int32_t id, int32_t width, int32_t decimals) {
  char name[32];
  // The blank fill gives trimmed_length a defined field to measure after the host has written the
  // format name.
  std::memset(name, ' ', sizeof name);
  host_symbol_name(current_task_handle(), id, name);
  ArgRecord r[4] = {
      arg_string(ARG_FORMAT_COLUMN, column),
      arg_text(ARG_DATA_FORMAT_NAME, name, static_cast<uint32_t>(trimmed_length(name, 32))),
      arg_int(ARG_DATA_FORMAT_WIDTH, width), arg_int(ARG_FORMAT_DECIMALS, decimals)};
  invoke_method(data, nullptr, MID_DATA_COLUMN_FORMAT, 4, r);
}

// Needs the name set from frame_begin and so cannot be used after frame_end. The string is passed
// by address because the host may put another value in its place; the result is whatever `v` holds
// afterwards.
HostString* frame_unique(ConvertFrame* f, const char* text, int32_t length) {
  HostString* v = host_string_new(nullptr, text, static_cast<uint32_t>(length < 0 ? 0 : length));
  host_unique_name_make(nullptr, g_host->allocator, f->names, &v, 32, -1, 1);
  return v;
}

void* frame_chart(ConvertFrame* f, int32_t kind, void** out_chart_data) {
  return frame_chart_named(f, kind, "Chart0", "ChartData0", true, out_chart_data);
}

// Chart and chart data are created independently, so either may be null while the other exists.
// `out_chart_data` is written in all cases, with null on failure.
void* frame_chart_named(ConvertFrame* f, int32_t kind, const char* chart_name,
                        const char* data_name, bool setting, void** out_chart_data) {
  // Names as string values: the root keeps what it is given.
  ArgRecord c[3] = {
      arg_empty(ARG_OUT_OBJECT, AT_OBJECT),
      arg_string(ARG_NAME, host_string_new(nullptr, chart_name,
                                           static_cast<uint32_t>(std::strlen(chart_name)))),
      arg_int(GA_CHART_KIND, kind)};
  void* chart = nullptr;
  if (f->root != nullptr && invoke_method(f->root, nullptr, MID_ADD_CHART, 3, c) >= 0) {
    chart = c[0].as_ptr();
  }
  ArgRecord d[2] = {
      arg_empty(ARG_OUT_OBJECT, AT_OBJECT),
      arg_string(ARG_NAME, host_string_new(nullptr, data_name,
                                           static_cast<uint32_t>(std::strlen(data_name))))};
  void* chart_data = nullptr;
  if (f->root != nullptr && invoke_method(f->root, nullptr, MID_ADD_CHART_DATA, 2, d) >= 0) {
    chart_data = d[0].as_ptr();
  }
  // The chart finds its data through this name, so it must be the same text that the chart data
  // was created with.
  if (chart != nullptr)
    set_text(chart, GA_CHART_DATA_NAME, data_name, static_cast<int32_t>(std::strlen(data_name)));
  if (chart_data != nullptr && setting) {
    const uint8_t byte = f->entry != nullptr && f->entry->graph_record != nullptr
                             ? f->entry->graph_record[kSessionGraphSetting]
                             : 0;
    set_int(chart_data, GA_CHART_DATA_SETTING, byte);
  }
  *out_chart_data = chart_data;
  return chart;
}

void frame_annotate(void* chart, void* collection) {
  if (chart != nullptr && collection != nullptr)
    set_object(chart, static_cast<int16_t>(-GA_PROPERTY_SETS), collection);
}

bool frame_inline_data(const ConvertFrame* f) {
  // Without an options block the data counts as inline. frame_data_references depends on this:
  // once the test is false, `options` is known not to be null.
  return f->options == nullptr || f->options->byte_4658 != 0;
}

void frame_data_references(ConvertFrame* f, void* chart_data) {
  if (frame_inline_data(f) || chart_data == nullptr) return;
  // The limit of 256 matches the layout: 4400 + 2 + 256 ends at 4658, where the inline-data flag
  // begins, and 4668 + 2 + 256 ends at 4926, the start of the third reference.
  const CountedView r1 = counted_at(f->options, kDataRef1, 256);
  if (r1.length > 0) {
    set_text(chart_data, GA_DATA_REF1, r1.text, r1.length);
  } else {
    // The first reference is written even when its field is empty; the second and third are left
    // out in that case.
    set_text(chart_data, GA_DATA_REF1, "local", 5);
  }
  const CountedView r2 = counted_at(f->options, kDataRef2, 256);
  if (r2.length > 0) set_text(chart_data, GA_DATA_REF2, r2.text, r2.length);
  const CountedView r3 = counted_at(f->options, kDataRef3, 256);
  if (r3.length > 0) set_text(chart_data, GA_DATA_REF3, r3.text, r3.length);
}

// The data object is started and the output prepared before the two are joined with the template.
// If the last call fails, `item` stays null and frame_end passes that null on.
void frame_hand_over(ConvertFrame* f) {
  invoke_method(f->data, nullptr, MID_PROC_START, 0, nullptr);
  invoke_method(f->output, nullptr, MID_GRAPH_OUTPUT_PREPARE, 0, nullptr);
  ArgRecord r[5] = {arg_empty(0, AT_OBJECT), arg_object(0, f->data),
                    arg_string(ARG_DESCRIPTION, f->description),
                    f->description != nullptr ? arg_string(ARG_OUTPUT_LABEL, f->description)
                                              : arg_text(ARG_OUTPUT_LABEL, f->short_name),
                    arg_object(ARG_TEMPLATE_ROOT, f->root)};
  if (invoke_method(f->output, nullptr, MID_ADD_GRAPH_OUTPUT, 5, r) >= 0) f->item = r[0].as_ptr();
}

// Ends at the first pass that yields no row. MID_PROC_END is sent even when `rows` is null, so the
// start made in frame_hand_over is matched for a graph without rows.
void frame_rows(ConvertFrame* f, RowsHandle* rows, void* companion, void (*refresh)(void* context),
                void* context) {
  if (rows != nullptr) {
    host_rows_option(rows, kRowsOptionTransfer);
    for (;;) {
      void* row = nullptr;
      if (rows->from_start != 0) {
        if (host_rows_first(rows->cursor) >= 0) row = rows->first_row;
      } else {
        // A handle without a read function counts as having no more rows.
        Status s = rows->read != nullptr ? rows->read(rows, rows->cursor) : ST_NOT_FOUND;
        if (s != ST_OK) host_catalog_member_init(rows->cursor, 1);
        row = s == ST_OK ? rows->current_row : nullptr;
      }
      if (row == nullptr) break;
      // The companion moves on once for each row, which keeps it level with the main rows; its
      // status does not end the loop.
      if (companion != nullptr) host_rows_next(companion, 0);
      if (refresh != nullptr) refresh(context);
      // The call carries no values, so whatever `refresh` prepares for this row has to be in place
      // before it.
      invoke_method(f->data, nullptr, MID_DATA_ROW, 0, nullptr);
    }
  }
  invoke_method(f->data, nullptr, MID_PROC_END, 0, nullptr);
}

// Completes the output item while the template still exists, then destroys the root. Root and
// names are set to null afterwards, whereas `data`, `output` and `item` keep their pointers.
void frame_end(ConvertFrame* f, bool keep_last) {
  ArgRecord item = arg_object(0, f->item);
  invoke_method(f->output, nullptr, MID_GRAPH_OUTPUT_COMPLETE, 1, &item);
  void* root = f->root;
  if (root != nullptr) destroy_object(root);
  // The cell keeps the identity of the destroyed root; nothing reads it.
  if (keep_last && f->entry != nullptr && f->entry->graph_record != nullptr) {
    // Copies the bytes of the pointer, not of the object it pointed to. A null root is stored as
    // well, which replaces the value of an earlier graph.
    std::memcpy(f->entry->graph_record + kSessionLastTemplate, &root, sizeof root);
  }
  host_unique_names_free(f->names);
  f->names = nullptr;
  f->root = nullptr;
}

}  // namespace qor::graph
