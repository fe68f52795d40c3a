// SCRIPT.DOCUMENT's layout requests: a layout kind becomes its named event,
// the request's attributes become event arguments (lengths in output units
// against the top viewport frame, letters upper case, the table kind a
// role), its style records a style scope around the event. Also the end of
// a layout, an image's size in output units and the easel's font measures.
#include "script/document/script_layout.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/abi/easel.h"
#include "common/abi/media.h"
#include "common/abi/script_document.h"
#include "common/abi/script_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/image_records.h"
#include "common/invoke.h"
#include "script/table/table_support.h"

namespace qor::script {

// A length (a record's value) in output units by the document's 5662
// against `reference`.
Status length_units(void* document, const ArgRecord& value, int32_t reference, double* out) {
  LengthRecord length{};
  if (!requested_length(&value, &length)) length = LengthRecord{};
  ArgRecord r[4] = {arg_pointer(0, &length), arg_int(0, reference), arg_pointer(0, nullptr),
                    arg_double(0, 0)};
  SCRIPT_TRY(invoke_method(document, nullptr, MID_LENGTH_PIXELS, 4, r));
  *out = r[3].as_double();
  return ST_OK;
}

namespace {

// How one attribute of a layout request becomes event arguments.
enum class Convert : uint8_t {
  HeightDouble,  // a length against the frame's height, truncated, as a double
  HeightInt,     // the same as a whole number
  WidthDouble,   // a length against the frame's width, not truncated
  WidthInt,      // a length against the frame's width, truncated
  HeightList,    // into the request's height list
  WidthList,     // into the request's width list
  Int,           // the 32-bit value
  Letter,        // the byte, upper case
  TableKind,     // 4 and 5: the role "title" or "footnote"
  Style,         // kept for the style scope
};
struct LayoutAttributeRule {
  int16_t key;
  int16_t event_key;
  Convert how;
};
constexpr LayoutAttributeRule kLayoutAttributeRules[] = {
    {LA_Y, LA_Y, Convert::HeightDouble},
    {LA_HEIGHT, LE_HEIGHT, Convert::HeightInt},
    {LA_3107, LA_3107, Convert::HeightInt},
    {LA_X, LA_X, Convert::WidthDouble},
    {LA_WIDTH, LE_WIDTH, Convert::WidthInt},
    {LA_3108, LA_3108, Convert::WidthInt},
    {LA_HEIGHT_LIST, LA_HEIGHT_LIST, Convert::HeightList},
    {LA_WIDTH_LIST, LA_WIDTH_LIST, Convert::WidthList},
    {LA_373, LA_373, Convert::Int},
    {LA_2352, LA_2352, Convert::Int},
    {LA_1371, LA_1371, Convert::Int},
    {LA_COLUMN_SPAN, LA_COLUMN_SPAN, Convert::Int},
    {LA_ROW_SPAN, LA_ROW_SPAN, Convert::Int},
    {LA_376, LE_3078, Convert::Int},
    {LA_JUST, LA_JUST, Convert::Letter},
    {LA_VJUST, LA_VJUST, Convert::Letter},
    {LA_TABLE_KIND, LA_TABLE_KIND, Convert::TableKind},
    {LA_STYLE_ELEMENT, LA_STYLE_ELEMENT, Convert::Style},
    {LA_STYLE_OVERRIDES, LA_STYLE_OVERRIDES, Convert::Style},
};

const LayoutAttributeRule* attribute_rule(int16_t key) {
  for (const LayoutAttributeRule& r : kLayoutAttributeRules) {
    if (r.key == key) return &r;
  }
  return nullptr;
}

std::string_view record_text(const ArgRecord* r) {
  if (r == nullptr || r->type != AT_TEXT || r->address == nullptr) return {};
  return {r->text(), r->text_length()};
}

int32_t whole(double v) {
  const double t = std::trunc(v);
  return std::isfinite(t) && std::fabs(t) < 2147483648.0 ? static_cast<int32_t>(t) : 0;
}

// What one request makes: its event arguments, style records and lists.
struct LayoutRequest {
  void* document = nullptr;
  std::vector<ArgRecord> arguments;
  std::vector<ArgRecord> styles;
  void* height_list = nullptr;
  void* width_list = nullptr;
  bool frame_read = false;
  int32_t frame_height = 0;
  int32_t frame_width = 0;

  ~LayoutRequest() {
    if (height_list != nullptr) destroy_object(height_list);
    if (width_list != nullptr) destroy_object(width_list);
  }

  Status reference(bool height, int32_t* out) {
    if (!frame_read) {
      void* stack = script_document_part(document)->viewport_stack;
      SCRIPT_TRY(attribute_int(stack, LA_HEIGHT, &frame_height));
      SCRIPT_TRY(attribute_int(stack, LA_WIDTH, &frame_width));
      frame_read = true;
    }
    *out = height ? frame_height : frame_width;
    return ST_OK;
  }

  Status converted(const ArgRecord& value, bool height, double* out) {
    int32_t size = 0;
    SCRIPT_TRY(reference(height, &size));
    return length_units(document, value, size, out);
  }

  Status into_list(void** list, int16_t key, int32_t value) {
    if (*list == nullptr) {
      SCRIPT_TRY(class_new("Collection", "List", {}, list));
      arguments.push_back(arg_object(key, *list));
    }
    ArgRecord put = arg_int(0, value);
    return invoke_method(*list, nullptr, MID_PUT, 1, &put);
  }

  Status convert(const ArgRecord& a) {
    const LayoutAttributeRule* rule = attribute_rule(a.key);
    if (rule == nullptr) return ST_OK;
    double units = 0;
    switch (rule->how) {
      case Convert::HeightDouble:
        SCRIPT_TRY(converted(a, true, &units));
        arguments.push_back(arg_double(rule->event_key, std::trunc(units)));
        return ST_OK;
      case Convert::HeightInt:
      case Convert::WidthInt:
        SCRIPT_TRY(converted(a, rule->how == Convert::HeightInt, &units));
        arguments.push_back(arg_int(rule->event_key, whole(units)));
        return ST_OK;
      case Convert::WidthDouble:
        SCRIPT_TRY(converted(a, false, &units));
        arguments.push_back(arg_double(rule->event_key, units));
        return ST_OK;
      case Convert::HeightList:
      case Convert::WidthList: {
        const bool height = rule->how == Convert::HeightList;
        SCRIPT_TRY(converted(a, height, &units));
        return into_list(height ? &height_list : &width_list, rule->event_key, whole(units));
      }
      case Convert::Int:
        arguments.push_back(arg_int(rule->event_key, a.as_int()));
        return ST_OK;
      case Convert::Letter: {
        // A letter given as a text counts by its first byte.
        const std::string_view text = record_text(&a);
        const uint8_t byte =
            a.type == AT_TEXT ? (text.empty() ? 0 : static_cast<uint8_t>(text[0])) : a.value.flag;
        arguments.push_back(arg_flag(rule->event_key, g_host->upper_table[byte]));
        return ST_OK;
      }
      case Convert::TableKind: {
        const int32_t kind = a.as_int();
        if (kind == 4 || kind == 5) {
          arguments.push_back(arg_int(LE_ROLE_FLAG, 1));
          arguments.push_back(arg_text(LE_ROLE, kind == 4 ? "title" : "footnote"));
        }
        return ST_OK;
      }
      case Convert::Style:
        styles.push_back(a);
        return ST_OK;
    }
    return ST_OK;
  }
};

ArgRecord more(std::vector<ArgRecord>& records) {
  return arg_ref(ARG_MORE, records.empty() ? nullptr : records.data(), records.size());
}

Status fire_named(void* document, const LayoutEventRow& row, ArgRecord second) {
  ArgRecord event[2] = {arg_text(ARG_MAIN, row.name, static_cast<uint32_t>(row.length)), second};
  return invoke_method(document, nullptr, MID_EVENT, 2, event);
}

}  // namespace

const LayoutEventRow* layout_event_row(int32_t kind) {
  for (const LayoutEventRow& row : kLayoutEventTable) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

// 6027 [440 start] [2723 end] [3124 kind] [138 name] [296] [5617] [621
// attributes]: the layout kind's event.
Status script_document_layout_event(void* object, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args) {
  if (args == nullptr || count <= 0) return ST_OK;
  int32_t start = 0, end = 0, kind = -1;
  const ArgRecord *name = nullptr, *label = nullptr, *extra = nullptr, *list = nullptr;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    switch (r->key) {
      case ARG_LAYOUT_START:
        start = arg_whole_number(r, 0);
        break;
      case ARG_LAYOUT_END:
        end = arg_whole_number(r, 0);
        break;
      case ARG_LAYOUT_KIND:
        kind = arg_whole_number(r, -1);
        break;
      case ARG_LAYOUT_NAME:
        name = r;
        break;
      case ARG_LAYOUT_LABEL:
        label = r;
        break;
      case ARG_LAYOUT_EXTRA:
        extra = r;
        break;
      case ARG_LAYOUT_ATTRIBUTES:
        list = r;
        break;
      default:
        break;
    }
  }
  if (kind < 0) {
    if (start == 0 && end == 0) return ST_OK;
    if (start == 0) {
      ArgRecord finish[2] = {arg_int(ARG_MAIN, EV_EXPORT_LAYOUT), arg_int(ARG_FINISH, 1)};
      return invoke_method(object, nullptr, MID_EVENT, 2, finish);
    }
    const std::string_view n = record_text(name), l = record_text(label);
    ArgRecord more_args[3] = {arg_text(ARG_LAYOUT_NAME, n.data(), static_cast<uint32_t>(n.size())),
                              arg_text(ARG_LAYOUT_LABEL, l.data(), static_cast<uint32_t>(l.size())),
                              arg_empty(0)};
    int32_t n_more = 2;
    if (extra != nullptr && extra->type == AT_TEXT) {
      const std::string_view x = record_text(extra);
      more_args[n_more++] = arg_text(ARG_LAYOUT_EXTRA, x.data(), static_cast<uint32_t>(x.size()));
    }
    ArgRecord event[2] = {arg_int(ARG_MAIN, EV_EXPORT_LAYOUT),
                          arg_ref(ARG_MORE, more_args, static_cast<uint64_t>(n_more))};
    return invoke_method(object, nullptr, MID_EVENT, 2, event);
  }
  // A kind without a row fires nothing.
  const LayoutEventRow* row = layout_event_row(kind);
  if (start == 0) {
    if (end == 0 || row == nullptr) return ST_OK;
    return fire_named(object, *row, arg_int(ARG_FINISH, 1));
  }
  if (row == nullptr) return ST_OK;
  LayoutRequest request;
  request.document = object;
  if (list != nullptr && list->type != AT_NONE) {
    // The list: a count (the low word of the record's length) and records.
    const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(list->length));
    if (n < 0 || (n > 0 && list->address == nullptr)) return ST_ARG_REJECTED;
    const auto* attributes = static_cast<const ArgRecord*>(list->address);
    request.arguments.reserve(static_cast<size_t>(n) + 1);
    for (int32_t i = 0; i < n; ++i) SCRIPT_TRY(request.convert(attributes[i]));
  }
  const bool scoped = !request.styles.empty();
  if (scoped) {
    ArgRecord push[2] = {arg_int(ARG_CONTEXT_METHOD, MID_LAYOUT_EVENT), more(request.styles)};
    SCRIPT_TRY(invoke_method(object, nullptr, MID_STYLE_PUSH, 2, push));
  }
  Status s = fire_named(object, *row, more(request.arguments));
  if (scoped && s >= 0) {
    ArgRecord pop = arg_int(ARG_CONTEXT_METHOD, MID_LAYOUT_EVENT);
    s = invoke_method(object, nullptr, MID_STYLE_POP, 1, &pop);
  }
  return s;
}

// 6046: the event "term_layout".
Status script_document_layout_term(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ArgRecord event[2] = {arg_int(ARG_MAIN, EV_TERM_LAYOUT), arg_int(ARG_ONE_CALL, 1)};
  return invoke_method(object, nullptr, MID_EVENT, 2, event);
}

Status script_document_output_resolution(void* document, double* out) {
  void* owner = generic_document_part(document)->owner;
  if (owner != nullptr) return attribute_double(owner, ARG_UPI, out);
  *out = 0;
  void* easel = script_document_part(document)->easel;
  if (easel != nullptr) SCRIPT_TRY(attribute_double(easel, ARG_EASEL_RESOLUTION, out));
  if (*out <= 0) *out = 96.0;  // neither a driver nor an easel: pixels
  return ST_OK;
}

// 6040 {526: file name or "FILEREF:" name}: every 924 and 278 record of the
// call receives the image's height and width in output units.
Status script_document_image_size(void* object, const BindingData*, int32_t, int32_t count,
                                  ArgRecord* args) {
  const std::string_view file = record_text(arg_find(count, args, ARG_FILE_REF));
  char ref[kFilerefNameLength];
  // A named reference is the caller's: it is queried as it is and never
  // released here.
  const bool named = fileref_named(file, ref);
  if (!named) {
    std::memset(ref, ' ', sizeof ref);
    const Status s = host_fileref_assign(object, ref, kDeviceDisk, file.data(),
                                         static_cast<int32_t>(file.size()));
    if (s < 0) {
      host_status_report(nullptr, s);
      return s;
    }
  }
  const auto release = [&]() -> Status {
    if (named) return ST_OK;
    const Status s = host_fileref_free(ref);
    if (s < 0) host_status_report(nullptr, s);
    return s;
  };
  ArgRecord query[5] = {
      arg_text(ARG_FILE_REF, ref, kFilerefNameLength), arg_double(ARG_IMAGE_X_RESOLUTION, 0),
      arg_double(ARG_IMAGE_Y_RESOLUTION, 0), arg_int(LA_WIDTH, 0), arg_int(LA_HEIGHT, 0)};
  Status s = invoke_method(object, nullptr, MID_IMAGE_SIZE, 5, query);
  if (s < 0) {
    release();
    return s;
  }
  const int32_t pixels_w = query[3].as_int(), pixels_h = query[4].as_int();
  if (pixels_w == 0 && pixels_h == 0) {
    const TextInsert insert{file.data(), static_cast<uint32_t>(file.size()), 0};
    host_message_issue(580, 806, 1, &insert);
    return release();
  }
  if ((s = release()) < 0) return s;
  double x_res = query[1].as_double(), y_res = query[2].as_double();
  if (x_res == 0) x_res = 100.0;
  if (y_res == 0) y_res = 100.0;
  double out = 0;
  SCRIPT_TRY(script_document_output_resolution(object, &out));
  const int32_t width = whole(std::floor(pixels_w / x_res * out + 0.5));
  const int32_t height = whole(std::floor(pixels_h / y_res * out + 0.5));
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == LA_HEIGHT) *r = arg_int(LA_HEIGHT, height);
    if (r->key == LA_WIDTH) *r = arg_int(LA_WIDTH, width);
  }
  return ST_OK;
}

// 6755, 6757 and 6756: record 0 becomes the easel's widest digit, its font
// metric or the width of "M" in the current style's font.
Status script_document_easel_measure(void* object, const BindingData*, int32_t number,
                                     int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  void* easel = script_document_part(object)->easel;
  ArgRecord* style = generic_document_part(object)->style_record;
  const bool em = number == MID_EASEL_EM_WIDTH;
  ArgRecord ask[2] = {arg_pointer(ARG_STYLE_RECORD, style),
                      em ? arg_int(ARG_TEXT_WIDTH, 0) : arg_int(0, 0)};
  int32_t value = 0;
  if (easel != nullptr) {
    SCRIPT_TRY(invoke_method(easel, nullptr, em ? MID_LINE_EXTENT : number, 2, ask));
    value = ask[1].as_int();
  }
  args[0] = arg_int(0, value);
  return ST_OK;
}

}  // namespace qor::script
