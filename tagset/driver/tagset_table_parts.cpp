// The tagset table's rows and cells, its colour and its font environment:
// the row fires its row event and opens and closes its cells, the cell keeps
// the event it fires and renders its number losslessly as base64, and the
// environment manager turns font sizes into CSS size words and writes a
// font's style through the document.
#include "tagset/driver/tagset_table_parts.h"

#include <cstring>

#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tagset/document/tagset_document_fire.h"
#include "tagset/driver/base64.h"
#include "tagset/driver/tagset_records.h"
#include "tagset/tagset_classes.h"

namespace qor::tagset {
namespace {

void* row_document(const TagsetRowRecord* r) {
  return r->generic.context != nullptr ? r->generic.context->document : r->generic.document;
}

// The first record with the key (a caller's own record comes before the
// continuation it passes on), as an integer.
int32_t first_int(int32_t count, ArgRecord* args, int16_t key, int32_t fallback) {
  const ArgRecord* r = arg_find(count, args, key);
  return r != nullptr && r->type == AT_INT ? r->as_int() : fallback;
}

Status part_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* object = nullptr;
  return create_through_parent(first, data, count, args, &object);
}

Status part_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                    ArgRecord* args) {
  return destroy_through_parent(object, data, count, args);
}

// --- TAGSET.TROW

Status row_start(void* row, const BindingData* data, int32_t number, int32_t count,
                 ArgRecord* args) {
  TagsetRowRecord* r = row_record(row);
  r->own.row_event = first_int(count, args, ARG_CELL_EVENT, r->own.row_event);
  r->own.value_785 = first_int(count, args, ARG_ROW_VALUE, r->own.value_785);
  r->own.value_5384 = first_int(count, args, ARG_ROW_VALUE_2, r->own.value_5384);
  return parent(row, data, number, count, args);
}

// The row's start event: its event and section, then only the records the
// caller gave (a style element may come as an object, a text and a string
// value, each kept on its own).
Status row_open(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  TagsetRowRecord* r = row_record(row);
  const ArgRecord* style_object = nullptr;
  const ArgRecord* style_text = nullptr;
  const ArgRecord* style_string = nullptr;
  const ArgRecord* style_override = nullptr;
  const ArgRecord* text_1 = nullptr;
  const ArgRecord* text_2 = nullptr;
  int32_t flags = 0, value = 0;
  uint8_t just = 0, vjust = 0;
  ArgScan scan(count, args);
  for (ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
    switch (a->key) {
      case ARG_ROW_STYLE_FLAGS:
        flags = a->as_int();
        break;
      case ARG_ROW_VALUE:
        value = a->as_int();
        break;
      case ARG_STYLE_ELEMENT:
        if (a->type == AT_OBJECT) style_object = a;
        if (a->type == AT_TEXT) style_text = a;
        if (a->type == AT_STRING) style_string = a;
        break;
      case ARG_JUST:
        just = a->value.flag;
        break;
      case ARG_VJUST:
        vjust = a->value.flag;
        break;
      case ARG_STYLE_OBJECT_1830:
        style_override = a;
        break;
      case ARG_ROW_TEXT_1:
        text_1 = a;
        break;
      case ARG_ROW_TEXT_2:
        text_2 = a;
        break;
      default:
        break;
    }
  }
  ArgRecord event[12];
  int32_t n = 0;
  event[n++] = event_arg(r->own.row_event);
  event[n++] = arg_int(ARG_SECTION, r->generic.section);
  if (flags != 0) event[n++] = arg_int(ARG_ROW_STYLE_FLAGS, flags);
  if (value != 0) event[n++] = arg_int(ARG_ROW_VALUE, value);
  if (style_object != nullptr) event[n++] = *style_object;
  if (style_text != nullptr && style_text->text_length() != 0) event[n++] = *style_text;
  if (style_string != nullptr) event[n++] = *style_string;
  if (just != 0) event[n++] = arg_flag(ARG_JUST, just);
  if (vjust != 0) event[n++] = arg_flag(ARG_VJUST, vjust);
  if (style_override != nullptr) event[n++] = *style_override;
  if (text_1 != nullptr && text_1->text() != nullptr) event[n++] = *text_1;
  if (text_2 != nullptr && text_2->text() != nullptr) event[n++] = *text_2;
  void* document = row_document(r);
  if (document == nullptr) return ST_OK;
  return invoke_method(document, nullptr, MID_EVENT, n, event);
}

Status row_close(void* row, const BindingData*, int32_t, int32_t, ArgRecord*) {
  TagsetRowRecord* r = row_record(row);
  return emit(row_document(r), {event_arg(r->own.row_event), finish_arg(),
                                arg_int(ARG_SECTION, r->generic.section)});
}

Status row_pass(void* row, const BindingData* data, int32_t number, int32_t count,
                ArgRecord* args) {
  return parent(row, data, number, count, args);
}

// Opens and closes each cell in turn, each the row's current cell.
Status row_cells(void* row, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  TagsetRowRecord* r = row_record(row);
  for (int32_t i = 0; i < r->generic.cell_count; ++i) {
    r->generic.current_cell = r->generic.cells[i];
    ArgRecord records[] = {arg_int(ARG_CELL_INDEX, i), callers(count, args)};
    TRY(invoke_method(row, nullptr, MID_CELL_OPEN, 2, records));
    TRY(invoke_method(row, nullptr, MID_CELL_CLOSE, 2, records));
  }
  return ST_OK;
}

Status row_cell_step(void* row, const BindingData*, int32_t number, int32_t count,
                     ArgRecord* args) {
  void* cell = row_record(row)->generic.current_cell;
  if (cell == nullptr) return ST_OK;
  return invoke_method(cell, nullptr, number, count, args);
}

constexpr MethodSpec kRowMethods[] = {
    {MID_CREATE, &part_create},       {MID_DESTROY, &part_destroy}, {MID_CELL_OPEN, &row_cell_step},
    {MID_CELL_CLOSE, &row_cell_step}, {MID_ROW_START, &row_start},  {MID_ROW_OPEN, &row_open},
    {MID_ROW_END, &row_pass},         {MID_ROW_CLOSE, &row_close},  {MID_ROW_CELLS, &row_cells},
};
static_assert(row_count(kRowMethods) == 9);

// --- TAGSET.TCELL

Status cell_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* cell = nullptr;
  TRY(create_through_parent(first, data, count, args, &cell));
  TagsetCellRecord* c = cell_record(cell);
  c->own.cell_event = first_int(count, args, ARG_CELL_EVENT, c->own.cell_event);
  return ST_OK;
}

Status cell_start(void* cell, const BindingData* data, int32_t number, int32_t count,
                  ArgRecord* args) {
  TagsetCellRecord* c = cell_record(cell);
  c->own.cell_event = first_int(count, args, ARG_CELL_EVENT, c->own.cell_event);
  return parent(cell, data, number, count, args);
}

// The host's missing numbers are not-a-number patterns: all exponent bits set.
bool number_missing(uint64_t bits) {
  return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

}  // namespace

char missing_value_letter(uint64_t bits) {
  if ((bits >> 48) != 0xFFFF) return 0;
  const auto letter = static_cast<char>(~(bits >> 40) & 0xFF);
  return letter == '-' ? '_' : letter;
}

namespace {

// 5603: record 0 holds the stored number (its length the byte count, its
// address the bytes); record 1 addresses one writable character for a
// missing value's letter. Both come back as counted texts.
Status cell_raw_value(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_OK;
  TagsetCellRecord* c = cell_record(cell);
  ArgRecord& number = args[0];
  ArgRecord& letter = args[1];
  auto* letter_cell = static_cast<char*>(letter.address);
  auto missing = [&](char value) {
    if (letter_cell != nullptr) *letter_cell = value;
    letter = arg_text(ARG_MAIN, letter_cell, 1);
    number = arg_text(ARG_MAIN, c->own.value_text, 0);
    return ST_OK;
  };
  const auto length = static_cast<int32_t>(number.length);
  if (number.address == nullptr || length < 1) return missing('.');
  double value = 0;
  if (length >= 8) {
    std::memcpy(&value, number.address, sizeof value);
  } else if (status_failed(host_number_widen(number.address, length, &value))) {
    return missing('.');
  }
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if (number_missing(bits)) return missing(missing_value_letter(bits));
  uint8_t bytes[8];
  host_number_to_bytes(value, bytes);
  int64_t written = 0;
  base64_encode(bytes, sizeof bytes, c->own.value_text, kCellValueTextBytes, &written, false);
  const uint64_t letter_length = letter.length;
  letter = arg_text(ARG_MAIN, letter_cell, static_cast<uint32_t>(letter_length));
  number = arg_text(ARG_MAIN, c->own.value_text, static_cast<uint32_t>(written));
  return ST_OK;
}

constexpr MethodSpec kCellMethods[] = {
    {MID_CREATE, &cell_create},
    {MID_DESTROY, &part_destroy},
    {MID_CELL_START, &cell_start},
    {MID_CELL_RAW_VALUE, &cell_raw_value},
};

// --- TAGSET.ENV_MGR

EnvManagerPart* env_part(void* manager) {
  return record_at<EnvManagerPart>(manager);
}

constexpr const char* kSizeWords[] = {"xx-small", "x-small", "small",   "medium",
                                      "large",    "x-large", "xx-large"};
constexpr uint8_t kSizeGivenAsWord = 7;

// 878: after the parent's resolution the target keeps the source's identity
// and a CSS size word for its size (1 to 7; 0 counts as 3).
Status env_resolve(void* manager, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  TRY(parent(manager, data, number, count, args));
  const ArgRecord* target_record = last_record(count, args, ARG_TARGET_FONT);
  const ArgRecord* source_record = last_record(count, args, ARG_SOURCE_FONT);
  auto* target =
      target_record != nullptr ? static_cast<FontRecord*>(target_record->as_ptr()) : nullptr;
  const auto* source =
      source_record != nullptr ? static_cast<const FontRecord*>(source_record->as_ptr()) : nullptr;
  if (target == nullptr || source == nullptr) return ST_OK;
  std::memcpy(target->id, source->id, sizeof target->id);
  if (source->size_kind == 0) {
    target->size_kind = kSizeGivenAsWord;
    return ST_OK;
  }
  uint64_t bits;
  std::memcpy(&bits, &source->size, sizeof bits);
  if (number_missing(bits) || source->unit != 0) return ST_OK;
  double size = source->size == 0 ? 3 : source->size;
  if (size < 1) size = 1;
  if (size > 7) size = 7;
  const char* word = kSizeWords[static_cast<int32_t>(size - 1)];
  target->size_word = CountedText{std::strlen(word), word};
  return ST_OK;
}

// 5829: (name, font record): the font's style written as a style class by
// the document, with the font record installed as its style for the call.
Status env_font_style(void* manager, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  auto* font = static_cast<FontRecord*>(args[1].as_ptr());
  if (font == nullptr) return ST_ARG_REJECTED;
  font->name = arg_text(ARG_NAME, args[0].text(), args[0].text_length());
  void* context = env_part(manager)->context;
  if (context == nullptr) return ST_OK;
  ArgRecord documents[] = {arg_object(ARG_STYLESHEET_DOCUMENT, nullptr),
                           arg_object(ARG_CLIENT_OBJECT, nullptr)};
  TRY(object_get_attributes(context, 2, documents));
  void* document = documents[0].as_ptr() != nullptr ? documents[0].as_ptr() : documents[1].as_ptr();
  // Without a document there is nothing to write the style to.
  if (document == nullptr) return ST_OK;
  ArgRecord saved = arg_pointer(ARG_STYLE_RECORD, nullptr);
  TRY(object_get_attributes(document, 1, &saved));
  // The document reads its style as a whole style record: the font goes in
  // as one, its family and size word at their slots, so that nothing reads
  // past the smaller font record.
  ArgRecord style[kStyleRecordSlots];
  for (int32_t i = 0; i < kStyleRecordSlots; ++i) style[i] = arg_empty(static_cast<int16_t>(i));
  style[kStyleSlotFontFamily] =
      arg_text(kStyleSlotFontFamily, font->name.text(),
               font->name.text() != nullptr ? font->name.text_length() : 0);
  if (font->size_word.text != nullptr) {
    style[kStyleSlotFontSize] = arg_text(kStyleSlotFontSize, font->size_word.text,
                                         static_cast<uint32_t>(font->size_word.length));
  }
  ArgRecord installed = arg_pointer(ARG_STYLE_RECORD, style);
  TRY(object_set_attributes(document, 1, &installed));
  ArgRecord as_class = arg_int(ARG_MAIN, 0);
  const Status written = invoke_method(document, nullptr, MID_STYLE_PART, 1, &as_class);
  TRY(object_set_attributes(document, 1, &saved));
  return written;
}

constexpr MethodSpec kEnvMethods[] = {
    {MID_ENV_RESOLVE, &env_resolve},
    {MID_FONT_STYLE, &env_font_style},
};

}  // namespace

Status tagset_trow_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "TROW",
                                      .parent = "ZODIR.TROW",
                                      .module_text = kModuleText,
                                      .methods = kRowMethods,
                                      .method_count = row_count(kRowMethods),
                                      .instance_size = sizeof(TagsetRowRecord)};
  return class_define(request, kSpec);
}

Status tagset_tcell_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "TCELL",
                                      .parent = "ZODIR.TCELL",
                                      .module_text = kModuleText,
                                      .methods = kCellMethods,
                                      .method_count = row_count(kCellMethods),
                                      .instance_size = sizeof(TagsetCellRecord)};
  return class_define(request, kSpec);
}

Status tagset_color_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "COLOR",
                                      .parent = "ZODIR.COLOR",
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

Status tagset_env_mgr_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "ENV_MGR",
                                      .parent = "ZODIR.ENV_MGR",
                                      .module_text = kModuleText,
                                      .methods = kEnvMethods,
                                      .method_count = row_count(kEnvMethods),
                                      .instance_size = sizeof(EnvManagerPart)};
  return class_define(request, kSpec);
}

}  // namespace qor::tagset
