// SCRIPT.TCELL: a cell of a script table. Each cell keeps an element
// manager for its text and the texts and numbers its start brings, and
// turns into a start event (its value as text, or its rendered elements)
// and a finish event with its borders, fills for the columns it spans and,
// when it wrote nothing, the table's empty-cell event first.
#include "script/table/script_tcell.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "common/abi/css.h"
#include "common/abi/document.h"
#include "common/abi/script_table.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/script_classes.h"
#include "script/table/cell_measure.h"
#include "script/table/table_support.h"

namespace qor::script {
namespace {

#define TRY SCRIPT_TRY

// Stands in for a row limit that was not given: events_start takes the smaller of span and limit,
// so with this value a span of 3 stays 3.
constexpr int32_t kNoLimit = 2147483647;

ScriptCellRecord* rec(void* cell) {
  return table_part<ScriptCellRecord>(cell);
}

// The cell's own document wins and the table's is the fallback. Null means that neither has been
// handed over yet, and cell_create then puts off making the element manager.
void* document_of(const ScriptCellRecord* c) {
  if (c->generic.document != nullptr) return c->generic.document;
  if (c->generic.table != nullptr)
    return table_part<ZodirTablePart>(c->generic.table)->context.document;
  return nullptr;
}

// The output context whose text-written flag the cell events share.
TableOutputContext* context_of(const ScriptCellRecord* c) {
  // A context set on the cell itself comes before the table's. The answer may be null, so a caller
  // tests it before it touches text_written.
  if (c->generic.context != nullptr) return static_cast<TableOutputContext*>(c->generic.context);
  if (c->generic.table != nullptr) return &table_part<ZodirTablePart>(c->generic.table)->context;
  return nullptr;
}

// Same order as for the document: the cell's own driver, then the table's, then null.
void* driver_of(const ScriptCellRecord* c) {
  if (c->generic.driver != nullptr) return c->generic.driver;
  if (c->generic.table != nullptr) return table_part<ZodirTablePart>(c->generic.table)->driver;
  return nullptr;
}

// What a cell does with a record key: the text it keeps (its index in
// kCellTextKeys), the number it keeps, the own field it sets (an index in
// kIntFields, defined with the start) and whether its start reads it at
// all; one look per key instead of a walk of each list.
constexpr int32_t kKeyLimit = 8192;
// An index of -1 says the key is not in that list. The indexes are int8_t, so a list may not grow
// past 128 entries without a wider type here.
struct KeySlots {
  int8_t text = -1, number = -1, field = -1;
  bool read = false;
};
struct KeyTable {
  KeySlots slots[kKeyLimit] = {};
};

// Declared ahead because text_index needs the table here, while the field list it is built from
// comes further down, beside the cell start.
const KeyTable& key_table();

// The range test must come before the lookup: keys are signed 16-bit numbers, and a negative one
// or one from 8192 up would index outside the slots. Such a key answers -1, like a key that is no
// text.
int32_t text_index(int16_t key) {
  return key >= 0 && key < kKeyLimit ? key_table().slots[key].text : -1;
}

// Answers a record with the asked key in every case, with empty text when the cell keeps none. The
// record points into the cell's own storage, so it must be used or copied before that text is set
// again.
ArgRecord kept_text(const ScriptCellRecord* c, int16_t key) {
  const int32_t i = text_index(key);
  if (i < 0 || c->own.texts[i].address == nullptr) return arg_text(key, nullptr, 0);
  return arg_text(key, c->own.texts[i].address, static_cast<uint32_t>(c->own.texts[i].length));
}

// What the host's table put in the cell: its number as the shortest text
// that reads back the same, and its column's format "w.d".
struct HostCellValue {
  // The longest number is 24 characters: a sign, 17 digits, a point and an exponent such as e-308.
  // That leaves room for the closing zero.
  char number[32];
  int32_t number_length = 0;
  // Room for two 32-bit numbers of up to 11 characters, the point between them and a closing zero,
  // 24 bytes in all.
  char format[24];
  int32_t format_length = 0;
};
// The two lengths tell the caller what was filled in. The character arrays are not initialised, so
// they may be read only when their length is not zero.
HostCellValue host_cell_value(const ScriptCellRecord* c) {
  HostCellValue v;
  const ZodirCellPart& g = c->generic;
  const TableColumnRecord* column = g.column;
  // A header cell is never a number here. Another cell is one when the host marked it numeric or
  // when its column has type 2.
  const bool number = g.header == 0 && (g.numeric != 0 || (column != nullptr && column->type == 2));
  if (!number || g.text.length == 0) return v;
  // Written as "%.*g" writes it, 15 digits first (std::to_chars with a
  // precision: every cell has one, and printf's path is many times slower).
  if (g.missing == 0 && std::isfinite(g.value)) {
    // One byte is held back because std::to_chars writes no closing zero.
    char* const end = v.number + sizeof v.number - 1;
    // Takes the first precision that survives the trip back. 0.1 is done at 15 digits, as "0.1";
    // the sum 0.1 + 0.2 gives "0.3" at 15 and 16 digits, which reads back as another double, and
    // needs 17 for "0.30000000000000004". Seventeen digits are enough for a double.
    for (int digits = 15; digits <= 17; ++digits) {
      const std::to_chars_result r =
          std::to_chars(v.number, end, g.value, std::chars_format::general, digits);
      *r.ptr = '\0';
      v.number_length = static_cast<int32_t>(r.ptr - v.number);
      double back = 0;
      std::from_chars(v.number, r.ptr, back);
      if (back == g.value) break;
    }
  }
  if (column != nullptr) {
    // A column of width 8 with 2 decimals gives "8.2". The format is built even when the value is
    // missing or not finite, so a missing number still carries its column's format.
    char* at = v.format;
    char* const end = v.format + sizeof v.format - 1;
    at = std::to_chars(at, end, column->width).ptr;
    if (at < end) *at++ = '.';
    at = std::to_chars(at, end, column->decimals).ptr;
    *at = '\0';
    v.format_length = static_cast<int32_t>(at - v.format);
  }
  return v;
}

// Answers 0 for a key that is not among the kept numbers, which a caller cannot tell from a kept
// 0.
int32_t kept_number(const ScriptCellRecord* c, int16_t key) {
  for (int32_t i = 0; i < kCellNumbers; ++i) {
    if (kCellNumberKeys[i] == key) return c->own.numbers[i];
  }
  return 0;
}

// Sets the text by its attribute key rather than by writing the field, because the text attributes
// are declared as owned. A null text of length 0 empties the kept one.
Status set_text(void* cell, int16_t key, const char* text, uint32_t length) {
  ArgRecord r = arg_text(key, text, length);
  return object_set_attributes(cell, 1, &r);
}

// Having no document counts as success with nothing done. A null style is passed on as it is and
// so takes the document's style record away.
Status set_document_style(void* document, void* style) {
  if (document == nullptr) return ST_OK;
  ArgRecord r = arg_pointer(ARG_STYLE_RECORD, style);
  return object_set_attributes(document, 1, &r);
}

// Sets the document's style record for a scope and puts the one it had back
// on every way out.
class StyleScope {
 public:
  // The old record is read before the new one is set. If either step fails the status stays
  // failed, so the code that opens the scope must look at status() before it goes on.
  StyleScope(void* document, void* style) : document_(document) {
    status_ = attribute_pointer(document, ARG_STYLE_RECORD, &saved_);
    if (!status_failed(status_)) status_ = set_document_style(document, style);
  }
  // Puts back only after a good start. When the read failed, saved_ may still be null, and setting
  // that would wipe the document's own style record.
  ~StyleScope() {
    if (!status_failed(status_)) set_document_style(document_, saved_);
  }
  Status status() const { return status_; }

 private:
  void* document_;
  void* saved_ = nullptr;
  Status status_;
};

// --- create and destroy

}  // namespace

// Makes the manager on first use and keeps it until cell_destroy. It is null while the cell has no
// document. One made here gets the document and the style alone; the pool and the other object
// that cell_create was given are not kept for it.
void* script_cell_element_manager(ScriptCellRecord* c) {
  if (c->own.element_manager == nullptr && document_of(c) != nullptr) {
    (void)class_new("Script", "ElementMgr",
                    {arg_object(ARG_FOR_DOCUMENT, document_of(c)),
                     arg_pointer(ARG_STYLE_RECORD, c->generic.style)},
                    &c->own.element_manager);
  }
  return c->own.element_manager;
}

namespace {

// The parent makes the instance first, since there is no record to fill before that. The scan
// afterwards picks out what this class needs from the same arguments.
Status cell_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* cell = nullptr;
  TRY(create_through_parent(first, data, count, args, &cell));
  ScriptCellRecord* c = rec(cell);
  void* pool_object = nullptr;
  void* other = nullptr;
  ArgScan scan(count, args);
  for (ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
    // The style may come as the record's address or as its pointer value; the address is preferred
    // when there is one.
    if (a->key == ATTR_CELL_STYLE)
      c->generic.style = a->address != nullptr ? a->address : a->as_ptr();
    // The type test keeps a record with the right key but another kind of value from being passed
    // on as an object.
    if (a->key == ATTR_DOC_VALUE_POOL && a->type == AT_OBJECT) pool_object = a->as_ptr();
    if (a->key == 384 && a->type == AT_OBJECT) other = a->as_ptr();
  }
  // The host hands a cell its table and document after making it; the
  // element manager needs the document, so without one here it is made
  // when the cell first needs it.
  if (document_of(c) != nullptr) {
    // Unlike the late making in script_cell_element_manager, a failure here fails the creation of
    // the cell.
    TRY(class_new("Script", "ElementMgr",
                  {arg_object(ARG_FOR_DOCUMENT, document_of(c)),
                   arg_pointer(ARG_STYLE_RECORD, c->generic.style),
                   arg_object(ATTR_DOC_VALUE_POOL, pool_object), arg_object(866, other)},
                  &c->own.element_manager));
  }
  // No text builder is made: nothing of the cell writes through one, and
  // a table makes its cells anew for every row.
  return ST_OK;
}

// The cell gives up its own parts first and calls the parent last, because the fields read here
// belong to the instance the parent destroys.
Status cell_destroy(void* cell, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  // The length is the mark that cell_start stored a file reference; zero means there is none to
  // free.
  if (c->own.fileref_name_length != 0) {
    // The field holds a blank-padded name without a closing zero. The zeroed copy is one byte
    // longer, which ends the name for the call.
    char name[kFilerefNameBytes + 1] = {};
    std::memcpy(name, c->own.fileref_name, kFilerefNameBytes);
    host_fileref_free(name);
    c->own.fileref_name_length = 0;
  }
  if (c->own.element_manager != nullptr) TRY(destroy_object(c->own.element_manager));
  // Cleared once the manager is gone, so that a destroy repeated after a later step failed does
  // not free it twice. The text object below is handled the same way.
  c->own.element_manager = nullptr;
  // The stand-in host frees no memory context with the cell: its text
  // object goes with it.
  if (c->own.text_object != nullptr) TRY(destroy_object(c->own.text_object));
  c->own.text_object = nullptr;
  return destroy_through_parent(cell, data, count, args);
}

// --- cell start and end

struct IntField {
  int16_t key;
  // A pointer to a member, through which cell_start stores the number. A new int32_t field of the
  // cell therefore needs a row in the list below and no new case in the switch.
  int32_t ScriptCellPart::*field;
};
// The position in this list is what KeySlots keeps as field, and the table is built from the list,
// so rows may be added or moved freely as long as a key appears once.
constexpr IntField kIntFields[] = {
    {2542, &ScriptCellPart::flag_2542},       {2967, &ScriptCellPart::row_number_2967},
    {3260, &ScriptCellPart::flag_292},        {922, &ScriptCellPart::number_922},
    {4029, &ScriptCellPart::content_height},  {4028, &ScriptCellPart::content_width},
    {903, &ScriptCellPart::number_903},       {3034, &ScriptCellPart::flag_288},
    {3262, &ScriptCellPart::flag_296},        {785, &ScriptCellPart::list_level},
    {3478, &ScriptCellPart::number_3478},     {2712, &ScriptCellPart::number_2712},
    {1605, &ScriptCellPart::number_1605},     {2537, &ScriptCellPart::number_2537},
    {858, &ScriptCellPart::section},          {396, &ScriptCellPart::number_396},
    {6118, &ScriptCellPart::content_scaled},  {4119, &ScriptCellPart::kind},
    {2538, &ScriptCellPart::number_2538},     {5813, &ScriptCellPart::fixed_width_flag},
    {3360, &ScriptCellPart::value_kind_3360}, {3361, &ScriptCellPart::number_3361},
    {917, &ScriptCellPart::number_917},       {231, &ScriptCellPart::number_231},
};

// The keys a cell start reads beside its texts, numbers and fields.
constexpr int16_t kStartOtherKeys[] = {
    340, ARG_RAW_VALUE, ARG_RAW_LENGTH, ARG_COLLECT, ARG_FILEREF_NAME, ARG_CELL_EVENT, 3358, 1628};

// Evaluated at compile time, so a listed key outside the slots stops the build instead of writing
// past them. One key may have a text, a number and a field index at once, but a key listed twice
// in the same list keeps the later index.
constexpr KeyTable make_key_table() {
  KeyTable t;
  for (int32_t i = 0; i < kCellTexts; ++i) {
    t.slots[kCellTextKeys[i]].text = static_cast<int8_t>(i);
    t.slots[kCellTextKeys[i]].read = true;
  }
  for (int32_t i = 0; i < kCellNumbers; ++i) {
    t.slots[kCellNumberKeys[i]].number = static_cast<int8_t>(i);
    t.slots[kCellNumberKeys[i]].read = true;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kIntFields)); ++i) {
    t.slots[kIntFields[i].key].field = static_cast<int8_t>(i);
    t.slots[kIntFields[i].key].read = true;
  }
  // These keys get no index, just the mark that lets them through to the switch in cell_start. A
  // new case there has no effect unless its key is also listed.
  for (int16_t key : kStartOtherKeys) t.slots[key].read = true;
  return t;
}
constexpr KeyTable kKeyTable = make_key_table();

const KeyTable& key_table() {
  return kKeyTable;
}

// Works in three stages: collect the records into local arrays, write them to the cell as
// attributes in one call, then let the parent start and take over what it found, the style and the
// column. Texts and numbers that were not given are reset; the single fields keep their earlier
// values, apart from the two set first.
Status cell_start(void* cell, const BindingData* data, int32_t number, int32_t count,
                  ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  // These two are set before the scan so that a record with key 2542 or 3360 can still override
  // them, while a value from an earlier start cannot linger.
  c->own.flag_2542 = 1;
  c->own.value_kind_3360 = 0;
  ArgRecord texts[kCellTexts];
  // Starts with an empty record for each text key. Since the whole array is written later, a text
  // this start does not bring is emptied rather than left over from the start before.
  for (int32_t i = 0; i < kCellTexts; ++i) texts[i] = arg_text(kCellTextKeys[i], nullptr, 0);
  // The defaults go by position in kCellNumberKeys: -1 for the first four and 0 for the fifth,
  // which is compared with 5 further down. Changing the order of the keys means changing this
  // line.
  int32_t numbers[kCellNumbers] = {-1, -1, -1, -1, 0};
  const ArgRecord* raw = nullptr;
  int32_t raw_length = 0;
  int32_t collect = 0;
  const ArgRecord* fileref = nullptr;
  int32_t handle_length = -1;
  ArgScan scan(count, args);
  for (ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
    // The range test guards the table lookup behind it. Keys the cell start does not read are
    // dropped here, before any list is consulted.
    if (a->key < 0 || a->key >= kKeyLimit || !kKeyTable.slots[a->key].read) continue;
    // Key 340 is another spelling of 3359: the rest of the loop sees just 3359.
    const int16_t key = a->key == 340 ? 3359 : a->key;
    const KeySlots& slots = kKeyTable.slots[key];
    const int32_t t = slots.text;
    // Four texts are not taken from the arguments: the encoded value and the missing letter are
    // made from the raw value below, and the value and the source label are set at other points.
    // Key 3357 may also come as a handle, which is turned into text after the loop.
    if (t >= 0 && key != ARG_MISSING_LETTER && key != ARG_ENCODED_VALUE && key != ARG_VALUE &&
        key != ARG_SOURCE_LABEL && (a->type == AT_TEXT || (key == 3357 && a->type == AT_HANDLE))) {
      texts[t] = *a;
      // The copied record may still carry 340, and it is later written under the key it holds.
      texts[t].key = key;
      continue;
    }
    // The present number is passed as the fallback, so a record that holds no whole number leaves
    // it alone. A key may have both a number and a field, hence two tests and no else.
    if (slots.number >= 0) numbers[slots.number] = arg_whole_number(a, numbers[slots.number]);
    if (slots.field >= 0) {
      int32_t ScriptCellPart::*field = kIntFields[slots.field].field;
      c->own.*field = arg_whole_number(a, c->own.*field);
    }
    switch (key) {
      case ARG_RAW_VALUE:
        raw = a;
        break;
      case ARG_RAW_LENGTH:
        raw_length = arg_whole_number(a, 0);
        break;
      case ARG_COLLECT:
        collect = arg_whole_number(a, 0);
        break;
      case ARG_FILEREF_NAME:
        if (a->type == AT_TEXT) fileref = a;
        break;
      case ARG_CELL_EVENT:
        c->tagset.cell_event = arg_whole_number(a, c->tagset.cell_event);
        break;
      case 3358:
        handle_length = arg_whole_number(a, -1);
        // Held back until after the loop, because this length may come before or after the handle
        // it belongs to.
        break;
      case 1628:
        c->own.flag_1628 = static_cast<uint8_t>(arg_whole_number(a, 0));
        break;
      default:
        break;
    }
  }
  // A file reference name longer than its field is refused, not cut.
  if (fileref != nullptr && fileref->text_length() > static_cast<uint32_t>(kFilerefNameBytes)) {
    // Refused ahead of the copy below, which takes the text's full length and would otherwise run
    // past the end of the field.
    return ST_ARG_REJECTED;
  }
  if (fileref != nullptr && fileref->text_length() > 0 && fileref->text() != nullptr) {
    // Blanks first, then the name over them, so a short name is padded to the full width that
    // cell_destroy copies.
    std::memset(c->own.fileref_name, ' ', kFilerefNameBytes);
    std::memcpy(c->own.fileref_name, fileref->text(), fileref->text_length());
    c->own.fileref_name_length = fileref->text_length();
  }
  // The index is used without a test, so 3357 must stay among the text keys. The same holds for
  // the encoded value and the missing letter below.
  const int32_t handle = text_index(3357);
  // Turns the handle into an ordinary text with the length from key 3358. Without that record
  // handle_length is still -1 and the text gets length 0.
  if (texts[handle].type == AT_HANDLE) {
    texts[handle] = arg_text(3357, static_cast<const char*>(texts[handle].as_ptr()),
                             handle_length > 0 ? static_cast<uint32_t>(handle_length) : 0);
  }
  char letter = 0;
  // Kind 5 may be given through the fifth kept number or through key 3360. Otherwise the encoded
  // value and the missing letter stay empty.
  if (numbers[4] == 5 || c->own.value_kind_3360 == 5) {
    ArgRecord value[] = {
        arg_text(
            0, raw != nullptr ? static_cast<const char*>(raw->as_ptr()) : nullptr,
            raw != nullptr && raw->as_ptr() != nullptr ? static_cast<uint32_t>(raw_length) : 0),
        arg_text(0, &letter, 0)};
    // Makes sure the method sees a null address when no raw value came, whatever arg_text put
    // there.
    if (raw == nullptr || raw->as_ptr() == nullptr) value[0].address = nullptr;
    // Both records serve as input and answer: the first goes in as the raw value and comes back as
    // the encoded one, the second offers the one-byte letter to be filled.
    TRY(invoke_method(cell, nullptr, MID_CELL_RAW_VALUE, 2, value));
    texts[text_index(ARG_ENCODED_VALUE)] =
        arg_text(ARG_ENCODED_VALUE, value[0].text(),
                 value[0].text() != nullptr ? value[0].text_length() : 0);
    // The letter counts only when the method really set it; a letter still zero is stored as an
    // empty text.
    texts[text_index(ARG_MISSING_LETTER)] =
        arg_text(ARG_MISSING_LETTER, value[1].text(),
                 value[1].text() != nullptr && letter != 0 ? value[1].text_length() : 0);
  }
  // Sized for all texts and numbers together. Two texts are left out below, so the count cannot
  // pass the end.
  ArgRecord write[kCellTexts + kCellNumbers];
  int32_t n = 0;
  for (int32_t i = 0; i < kCellTexts; ++i) {
    // Writing these two would empty them. The label is set further down when collecting, and the
    // value is set by events_start.
    if (kCellTextKeys[i] == ARG_SOURCE_LABEL || kCellTextKeys[i] == ARG_VALUE) continue;
    write[n++] = texts[i];
  }
  for (int32_t i = 0; i < kCellNumbers; ++i) write[n++] = arg_int(kCellNumberKeys[i], numbers[i]);
  TRY(object_set_attributes(cell, n, write));
  // Emptied so that a style from an earlier start does not carry over. What the field holds after
  // the next line was put there by the parent call.
  c->generic.style = nullptr;
  TRY(parent_call(cell, data, number, count, args));
  // Comes after the parent call because the label is taken from the style that call has set.
  if (collect != 0) {
    const std::string_view text =
        style_text(static_cast<const ArgRecord*>(c->generic.style), SE_STYLE_TEXT);
    TRY(set_text(cell, ARG_SOURCE_LABEL, text.data(), static_cast<uint32_t>(text.size())));
  }
  TRY(attribute_int(c->generic.table, ARG_SECTION, &c->own.table_section));
  // Column 3 with a span of 2 covers columns 3 to 4. The visible range starts out the same and is
  // narrowed later by visible_span. Without a column the spans and numbers keep their earlier
  // values.
  if (const TableColumnRecord* column = c->generic.column; column != nullptr) {
    c->own.row_span = column->row_span;
    c->own.column_span = c->own.visible_span = column->column_span;
    c->own.first_column_number = c->own.first_visible_column = column->number;
    c->own.last_column_number = c->own.last_visible_column =
        column->number + column->column_span - 1;
  }
  return ST_OK;
}

// Stores the end's records before it calls the parent, so the fields are in place for whatever
// that call sets off. events_end reads three of them: flag_288, number_2712 and collect_at_end. A
// record that is absent leaves its field as it was.
Status cell_end(void* cell, const BindingData* data, int32_t number, int32_t count,
                ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  ArgScan scan(count, args);
  for (ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
    if (a->key == 3034) c->own.flag_288 = arg_whole_number(a, c->own.flag_288);
    if (a->key == ARG_ONE_CALL) c->own.number_2712 = arg_whole_number(a, c->own.number_2712);
    if (a->key == ARG_COLLECT) c->own.collect_at_end = arg_whole_number(a, 0);
    if (a->key == ARG_STYLE_RECORD) c->own.end_style = a->as_ptr();
  }
  if (c->generic.container != nullptr && c->own.container_flag != 0) {
    TRY(attribute_set_int(c->generic.container, ATTR_LAYOUT_FLAG, 1));
  }
  return parent_call(cell, data, number, count, args);
}

// --- texts

Status put_text(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // Puts up to three texts into the element manager: the style's leading text, the main text and
  // the style's trailing text. The style supplies the defaults, the arguments may override them,
  // and the outer two depend on the document's render mode.
  ScriptCellRecord* c = rec(cell);
  const auto* style = static_cast<const ArgRecord*>(c->generic.style);
  void* document = document_of(c);
  int32_t nbsp = style_int(style, SE_NBSP_BLANKS);
  int32_t raw_mode = style_int(style, SE_RAW_MODE);
  // The document is asked only when the style leaves the raw mode at 0.
  if (raw_mode == 0) TRY(attribute_int(document, ATTR_DOC_RAW_MODE, &raw_mode));
  ArgRecord text = arg_text(ARG_TEXT, nullptr, 0);
  ArgRecord alt = arg_text(ARG_CELL_ALT_TEXT, nullptr, 0);
  bool split_given = false;
  int32_t split = 0, percent = 0, keep = 0, asis = 0, nest = 0, no_leading = 0, blank = 0;
  void* put_style = nullptr;
  ArgScan scan(count, args);
  for (ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
    switch (a->key) {
      case ARG_TEXT:
        if (a->type == AT_TEXT) text = *a;
        break;
      case ARG_CELL_ALT_TEXT:
        if (a->type == AT_TEXT) alt = *a;
        break;
      case ARG_SPLIT_LINES:
        // Giving the record counts by itself, even with the value 0, so its presence is noted
        // apart from its flags. write_text relies on this distinction.
        split_given = true;
        split = arg_whole_number(a, 0);
        break;
      case ARG_PERCENT_CODES:
        percent = arg_whole_number(a, 0);
        break;
      case ARG_KEEP_BLANKS:
        keep = arg_whole_number(a, 0);
        break;
      case ARG_ASIS_818:
        asis = arg_whole_number(a, 0);
        break;
      case ARG_EL_NBSP:
        nbsp = arg_whole_number(a, nbsp);
        break;
      case ARG_NEST_STYLE:
        nest = arg_whole_number(a, 0);
        break;
      case ARG_STYLE_RECORD:
        put_style = a->as_ptr();
        break;
      case ARG_NO_LEADING:
        no_leading = arg_whole_number(a, 0);
        break;
      case ARG_BLANK_IF_EMPTY:
        blank = arg_whole_number(a, 0);
        break;
      default:
        break;
    }
  }
  // Comes after the scan on purpose: a style with this entry turns both settings on even when the
  // arguments turned them off.
  if (style_int(style, SE_ALT_TEXT) != 0) {
    keep = 1;
    nbsp = 1;
  }
  // The alternative text replaces the main one only while blanks are kept and only when it is not
  // empty.
  if (keep != 0 && alt.text_length() > 0 && alt.text() != nullptr) {
    text = arg_text(ARG_TEXT, alt.text(), alt.text_length());
  }
  int32_t mode = 0;
  TRY(attribute_int(document, ATTR_DOC_RENDER_MODE, &mode));
  bool leading_put = false;
  // Sends one text with the settings gathered above. The append flag is 1 for the main text after
  // a leading text was put, and 0 for the leading and trailing texts themselves.
  auto put = [&](std::string_view t, bool main) {
    ArgRecord records[] = {arg_int(ARG_NEST_STYLE, nest),
                           arg_int(ARG_PUT_APPEND, main && leading_put ? 1 : 0),
                           arg_pointer(ARG_STYLE_RECORD, put_style),
                           arg_int(ARG_SPLIT_LINES, split_given ? 1 : 0),
                           arg_int(ARG_PUT_SPLIT_FLAGS, split),
                           arg_int(ARG_PERCENT_CODES, percent),
                           arg_int(ARG_EL_NBSP, nbsp),
                           arg_int(ARG_EL_RAW_MODE, raw_mode),
                           arg_int(ARG_ASIS_818, asis),
                           arg_int(ARG_KEEP_BLANKS, keep),
                           arg_text(ARG_TEXT, t.data(), static_cast<uint32_t>(t.size()))};
    return object_call(script_cell_element_manager(c), MID_PUT,
                       static_cast<int32_t>(std::size(records)), records);
  };
  // The no-leading record holds back the leading text alone; the trailing text further down
  // depends on the mode and not on this record.
  if (mode != 0 && no_leading == 0) {
    const std::string_view leading = style_text(style, SE_LEADING_TEXT);
    if (!leading.empty()) {
      TRY(put(leading, false));
      leading_put = true;
    }
  }
  // A null text becomes an empty view over a real string, so the view never has a null address.
  std::string_view main_text(text.text() != nullptr ? text.text() : "",
                             text.text() != nullptr ? text.text_length() : 0);
  if (blank != 0 && main_text.empty()) main_text = " ";
  // The main text is put even when it is empty, so a call brings at least this one put.
  Status s = put(main_text, true);
  if (status_failed(s)) return s;
  if (mode != 0) {
    const std::string_view trailing = style_text(style, SE_TRAILING_TEXT);
    if (!trailing.empty()) s = put(trailing, false);
  }
  return s;
}

// Has two ways. When collecting, the text is added to the elements for a later render. Otherwise
// the element manager serves as a scratch pad: it is cleared, filled through put_text and read
// back, and the result goes out at once as a put event.
Status write_text(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  const int32_t collect = arg_whole_number(arg_find(count, args, ARG_COLLECT), 0);
  const int32_t line_break = arg_whole_number(arg_find(count, args, ARG_LINE_BREAK), 0);
  // A record missing from the arguments is replaced by a default, which keeps the five records at
  // fixed places for the calls below.
  auto copy = [&](int16_t key, ArgRecord fallback) {
    const ArgRecord* r = arg_find(count, args, key);
    return r != nullptr ? *r : fallback;
  };
  ArgRecord records[] = {copy(ARG_TEXT, arg_text(ARG_TEXT, nullptr, 0)),
                         copy(ARG_PERCENT_CODES, arg_int(ARG_PERCENT_CODES, 0)),
                         copy(ARG_KEEP_BLANKS, arg_int(ARG_KEEP_BLANKS, 0)),
                         copy(ARG_SPLIT_LINES, arg_int(ARG_SPLIT_LINES, 0)),
                         copy(ARG_EL_NBSP, arg_int(ARG_EL_NBSP, 0))};
  // The default record would make put_text believe that splitting was asked for, since its mere
  // presence counts there. With key 0 it matches no case.
  if (arg_find(count, args, ARG_SPLIT_LINES) == nullptr) records[3].key = 0;
  if (collect != 0) {
    TRY(invoke_method(cell, nullptr, MID_PUT_TEXT, 5, records));
    if (line_break == 0) return ST_OK;
    // line_break reads its first argument by position, so this record needs a value but no key.
    // Passing collect on makes the break an element as well.
    ArgRecord flag = arg_empty(0, AT_INT);
    flag.value.i32 = collect;
    return invoke_method(cell, nullptr, MID_LINE_BREAK, 1, &flag);
  }
  // Drops elements collected before this call. If they stayed, their text would come out again
  // together with the new one.
  TRY(object_call(script_cell_element_manager(c), MID_ELEMENTS_CLEAR));
  TRY(invoke_method(cell, nullptr, MID_PUT_TEXT, 5, records));
  ArgRecord answer = arg_text(0, nullptr, 0);
  TRY(object_call(script_cell_element_manager(c), MID_ELEMENTS_TEXT, 1, &answer));
  // A wanted line break is folded into the choice of event, so no separate break event follows.
  const Status s = fire_event(
      document_of(c), line_break != 0 ? EV_PUT_VALUE_CR : EV_PUT_VALUE,
      {arg_int(ARG_ONE_CALL, 1),
       arg_text(ARG_VALUE, answer.text(), answer.text() != nullptr ? answer.text_length() : 0)});
  // The document's cell-level flag: a value was written in an open cell.
  TableOutputContext* context = context_of(c);
  // Only a successful event with more than blanks marks the cell as written. This code sets the
  // flag and does not clear it, so an empty write after a full one does not bring back the
  // empty-cell event in events_end.
  if (!status_failed(s) && context != nullptr && answer.text() != nullptr &&
      trimmed_length(answer.text(), static_cast<int32_t>(answer.text_length())) > 0) {
    context->text_written = 1;
  }
  return s;
}

// The first argument, read by position, chooses the way: nonzero adds a break to the collected
// elements, zero or no argument fires the break event at once.
Status line_break(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  const int32_t collect = args != nullptr && count > 0 ? arg_whole_number(&args[0], 0) : 0;
  if (collect != 0) return object_call(script_cell_element_manager(c), MID_ADD_LINE_BREAK);
  return fire_event(document_of(c), EV_BREAKLINE,
                    {arg_int(ARG_ONE_CALL, 1), continuation(count, args)});
}

// --- placement

Status place(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  void* document = document_of(c);
  void* entered = nullptr;
  // A plain early return is fine here, as nothing has been changed yet. From the next style change
  // on, failures are gathered in s so that the last lines can put this record back.
  TRY(attribute_pointer(document, ARG_STYLE_RECORD, &entered));
  const int32_t x = args != nullptr && count > 0 ? arg_whole_number(&args[0], 0) : 0;
  const int32_t fresh = args != nullptr && count > 1 ? arg_whole_number(&args[1], 0) : 0;
  // Opens or closes the layout region. The TRY inside leaves the lambda and not place, so the
  // style is still restored at the end.
  auto region = [&](bool finish) -> Status {
    // Set anew for the closing call too, because the container step in between puts the group's
    // record on the document.
    TRY(set_document_style(document, c->generic.style));
    const ArgRecord label = kept_text(c, ARG_SOURCE_LABEL);
    Status s = finish ? fire_event(document, EV_LAYOUT_REGION, {arg_int(ARG_FINISH, 1)})
                      : fire_event(document, EV_LAYOUT_REGION,
                                   {arg_int(ARG_SPAN_COLUMNS, c->generic.span_columns),
                                    arg_int(3113, 0), label});
    return s;
  };
  Status s = ST_OK;
  if (fresh != 0) s = region(false);
  const TableColumnRecord* column = c->generic.column;
  // The container is placed once: placed stays set after a complete run. A cell in a hidden column
  // is passed over, while a cell without a column is treated as visible.
  if (!status_failed(s) && c->generic.container != nullptr && c->own.placed == 0 &&
      (column == nullptr || column->hidden == 0)) {
    void* container = c->generic.container;
    void* group = nullptr;
    int32_t kind = 0;
    s = attribute_pointer(container, ATTR_GROUP_RECORD, &group);
    if (!status_failed(s)) s = attribute_int(container, ARG_TABLE_KIND, &kind);
    if (!status_failed(s)) s = set_document_style(document, group);
    const int32_t x0 = column != nullptr ? column->x_position : 0;
    // The second width wins when it is not zero. With a width of 40 and a second width of 55 the
    // result is 55; with a second width of 0 it is 40.
    const int32_t w2 = column == nullptr           ? 0
                       : column->second_width != 0 ? column->second_width
                                                   : column->width;
    if (!status_failed(s) && kind != 10 && kind != 19) {
      // The offset passed in is added to the column's own position, so an x of 10 and a column at
      // 25 give 35.
      ArgRecord end[] = {arg_int(3198, x + x0), arg_int(ARG_WIDTH, w2)};
      s = object_call(container, MID_TABLE_END, 2, end);
      int32_t pending = 0;
      if (!status_failed(s)) s = attribute_int(container, ARG_PENDING_OUTPUT, &pending);
      // While the container still has pending output, the table is told to track it and placed
      // stays 0, so a later call comes back to it. Without pending output its group record is
      // removed and the placing is final.
      if (!status_failed(s) && pending != 0) {
        ArgRecord tracked = arg_object(0, container);
        s = object_call(c->generic.table, MID_TABLE_TRACK, 1, &tracked);
      } else if (!status_failed(s)) {
        ArgRecord none = arg_pointer(ATTR_GROUP_RECORD, nullptr);
        s = object_set_attributes(container, 1, &none);
        c->own.placed = 1;
      }
    }
  }
  if (!status_failed(s) && fresh != 0) s = region(true);
  // The document's style record as it was, on every way out.
  const Status back = set_document_style(document, entered);
  // The first failure is the one reported; trouble in putting the style back shows only when
  // everything before it went well.
  return status_failed(s) ? s : back;
}

// --- events

Status visible_span(void* cell, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ScriptCellRecord* c = rec(cell);
  // Assumes the worst until a visible column turns up, so a cell without a column also ends as all
  // hidden.
  c->own.all_hidden = 1;
  const int32_t span = c->own.column_span > 0 ? c->own.column_span : 1;
  int32_t walked = 0;
  // Follows span_next where there is one and next otherwise, for at most as many columns as the
  // cell spans; a shorter chain ends the walk early.
  for (const TableColumnRecord* k = c->generic.column; k != nullptr && walked < span;
       k = k->span_next != nullptr ? k->span_next : k->next, ++walked) {
    if (k->hidden == 0) c->own.all_hidden = 0;
  }
  // A cell of one column keeps the range cell_start gave it, since there is nothing to narrow.
  if (c->own.all_hidden != 0 || c->own.column_span <= 1) return ST_OK;
  bool met = false;
  walked = 0;
  for (const TableColumnRecord* k = c->generic.column; k != nullptr && walked < span;
       k = k->span_next != nullptr ? k->span_next : k->next, ++walked) {
    if (k->hidden != 0) continue;
    if (!met) {
      c->own.first_visible_column = c->own.last_visible_column = k->number;
      met = true;
    } else {
      c->own.last_visible_column = k->number;
    }
  }
  if (!met) c->own.last_visible_column = c->own.first_visible_column;
  // Counts by column number, so a hidden column between two visible ones is included. With columns
  // 3, 4 and 5 and 3 hidden, the range is 4 to 5 and the span 2; with 4 hidden instead, it is 3 to
  // 5 and the span 3.
  c->own.visible_span = c->own.last_visible_column - c->own.first_visible_column + 1;
  return ST_OK;
}

// Whether fewer than `steps` records follow the column on the grid link.
bool edge_reached(const TableColumnRecord* column, int32_t steps) {
  // With two steps and a column that has one follower, the first step moves on and the second
  // finds no link, so the answer is true. A null column answers false.
  for (int32_t i = 0; i < steps && column != nullptr; ++i) {
    if (column->grid_next == nullptr) return true;
    column = column->grid_next;
  }
  return false;
}

// The cell's elements cleared; a cell without an element manager has none
// to clear.
Status clear_elements(ScriptCellRecord* c) {
  if (c->own.element_manager == nullptr) return ST_OK;
  return object_call(c->own.element_manager, MID_ELEMENTS_CLEAR);
}

// Runs in a fixed order: settle which columns are visible, let the table write its fills, build
// the record list, then send the value as text or render the elements. The records point at locals
// and at the cell's own storage, so these must stay unchanged until the event has gone out.
Status events_start(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  void* document = document_of(c);
  // The names are positions in kFind and in found, so the enum and the array must keep the same
  // order.
  enum { kCollect, kRowSpan, kLimit, kIndex, kGroup, kPanel, kPassed, kKeys };
  static constexpr int16_t kFind[kKeys] = {ARG_COLLECT,    ARG_ROW_SPAN,     ARG_ROW_LIMIT,
                                           ARG_CELL_INDEX, ARG_COLUMN_GROUP, ARG_PANEL,
                                           ARG_PASSED_TEXT};
  ArgRecord* found[kKeys];
  arg_find_each(count, args, kFind, kKeys, found);
  const int32_t collect = arg_whole_number(found[kCollect], 0);
  if (const ArgRecord* r = found[kRowSpan]; r != nullptr) {
    c->own.row_span = arg_whole_number(r, c->own.row_span);
  }
  const int32_t limit = arg_whole_number(found[kLimit], kNoLimit);
  const int32_t index = arg_whole_number(found[kIndex], 0);
  const int32_t group = arg_whole_number(found[kGroup], 0);
  const int32_t panel = arg_whole_number(found[kPanel], 0);
  const ArgRecord* passed = found[kPassed];
  int32_t extent_mode = 0;
  TRY(attribute_int(driver_of(c), ATTR_ODA_EXTENT_MODE, &extent_mode));
  // In modes 0 and 3 a cell with no visible column sends nothing. all_hidden stays set so that
  // events_end skips its part too.
  if (extent_mode == 3 || extent_mode == 0) {
    TRY(invoke_method(cell, nullptr, MID_VISIBLE_SPAN, 0, nullptr));
    if (c->own.all_hidden != 0) return ST_OK;
  }
  // These records have no keys: the table method gets them by position, so their order matters.
  ArgRecord fill[] = {arg_object(0, document),
                      arg_int(0, c->own.section),
                      arg_pointer(0, c->own.fill_start),
                      arg_pointer(0, c->generic.column),
                      arg_object(0, cell),
                      arg_int(0, index),
                      continuation(count, args)};
  TRY(object_call(c->generic.table, MID_FILL_BEFORE_CELL, 7, fill));
  // The encoded value goes with this event only.
  const ArgRecord encoded_kept = kept_text(c, ARG_ENCODED_VALUE);
  // Copied before the next step empties the kept text, because the kept record points into that
  // storage. The string lives to the end of the method, as the event records refer to it.
  std::string encoded(encoded_kept.text() != nullptr ? encoded_kept.text() : "",
                      encoded_kept.text() != nullptr ? encoded_kept.text_length() : 0);
  TRY(set_text(cell, ARG_ENCODED_VALUE, nullptr, 0));
  ArgRecord doc_texts[2];
  document_texts(document, doc_texts);
  // At most 34 of these are filled, counting the optional ones. The array has no bounds check, so
  // compare the count when adding records.
  ArgRecord records[48];
  int32_t n = 0;
  records[n++] = arg_text(ARG_RAW_VALUE, encoded.data(), static_cast<uint32_t>(encoded.size()));
  // A cell the host's table filled (its text, number and column) and no
  // cell start described: the number unformatted, its column's format and
  // its missing letter go with the event as the host's cells send them.
  const HostCellValue host_value = host_cell_value(c);
  const ArgRecord format = kept_text(c, ARG_FORMAT_NAME);
  // A format given at the cell start wins; the column's "w.d" is used when there was none. The
  // unformatted number below follows the same rule.
  records[n++] = format.text_length() > 0 || host_value.format_length == 0
                     ? format
                     : arg_text(ARG_FORMAT_NAME, host_value.format,
                                static_cast<uint32_t>(host_value.format_length));
  records[n++] = arg_int(1989, kept_number(c, 1989));
  records[n++] = arg_int(2713, kept_number(c, 2713));
  const ArgRecord unformatted = kept_text(c, 3357);
  records[n++] =
      unformatted.text_length() > 0 || host_value.number_length == 0
          ? unformatted
          : arg_text(3357, host_value.number, static_cast<uint32_t>(host_value.number_length));
  if (c->generic.missing != 0) records[n++] = arg_text(ARG_MISSING_LETTER, &c->generic.missing, 1);
  records[n++] = arg_int(ARG_VALUE_KIND, c->own.value_kind_3360);
  records[n++] = arg_int(ARG_COLUMN_NUMBER, c->own.first_visible_column);
  records[n++] = passed != nullptr ? *passed : arg_text(ARG_PASSED_TEXT, nullptr, 0);
  for (const ArgRecord& t : doc_texts) {
    if (t.text() != nullptr && t.text_length() > 0) records[n++] = t;
  }
  // The last column is sent only when it differs from the first, which has already gone in as the
  // column number.
  if (c->own.last_visible_column != c->own.first_visible_column) {
    records[n++] = arg_int(841, c->own.last_visible_column);
  }
  if (c->own.visible_span > 1) records[n++] = arg_int(ARG_SPAN_COLUMNS, c->own.visible_span);
  // The running row span: kept on the document's current table.
  void* current = nullptr;
  TRY(attribute_pointer(document, ATTR_DOC_CURRENT_TABLE, &current));
  // In section 0 the row's first cell, index 0, leaves its row span on the current table and the
  // later cells read it from there. Other sections set the mark to 0 and go on with their own
  // span.
  int32_t running = c->own.row_span;
  if (current != nullptr) {
    if (c->own.section != 0) {
      TRY(attribute_set_int(current, ATTR_TABLE_6152, 0));
    } else if (index == 0) {
      TRY(attribute_set_int(current, ATTR_TABLE_6152, c->own.row_span));
    } else {
      TRY(attribute_int(current, ATTR_TABLE_6152, &running));
    }
  }
  const int32_t v = c->own.row_span;
  if (v > 1 && limit > 1) {
    // A span of 5 with a limit of 3 becomes 3. Both are above 1 here, so rows starts at 2 or more.
    int32_t rows = v < limit ? v : limit;
    // For panel output in mode 0 the span may be cut to one row. That happens to a section 0 cell
    // whose columns run to the end of the grid links, and to a section 1 cell whose first column
    // has group -1 while the next grid column belongs to a group. The second case applies only
    // when group is negative or the panel is the one right after it.
    if (extent_mode == 0 && panel != 0 && (running > 1 || c->own.section != 0)) {
      const TableColumnRecord* first = c->generic.column;
      if (group < 0 || panel == group + 1) {
        if (rows < 1 || c->own.visible_span < 1 || c->own.section != 0) {
          if (c->own.section == 1 && first != nullptr && first->column_group == -1 &&
              first->grid_next != nullptr && first->grid_next->column_group != -1) {
            rows = 1;
          }
        } else if (edge_reached(first, c->own.visible_span)) {
          rows = 1;
        }
      } else if (rows > 0 && c->own.visible_span > 0 && c->own.section == 0 &&
                 edge_reached(first, c->own.visible_span)) {
        rows = 1;
      }
    }
    records[n++] = arg_int(ARG_ROW_SPAN, rows);
  }
  records[n++] = arg_int(3772, kept_number(c, 3772));
  records[n++] = arg_int(2754, kept_number(c, 2754));
  records[n++] = kept_text(c, ARG_NAME);
  records[n++] = arg_int(ARG_ASIS_818, 0);
  records[n++] = kept_text(c, 296);
  records[n++] = kept_text(c, 2982);
  records[n++] = arg_int(ARG_SECTION, c->own.table_section);
  records[n++] = kept_text(c, 949);
  records[n++] = arg_int(103, kept_number(c, 103));
  records[n++] = arg_int(ARG_ONE_CALL, c->own.number_2712);
  records[n++] = arg_int(ARG_ROW_SPAN_VALUE, c->own.height);
  records[n++] = arg_int(1605, c->own.number_1605);
  records[n++] = arg_int(3478, c->own.number_3478);
  records[n++] = kept_text(c, ARG_SOURCE_LABEL);
  if (c->own.flag_288 != 0) records[n++] = arg_int(3034, c->own.flag_288);
  if (c->own.flag_1628 != 0) records[n++] = arg_flag(1628, c->own.flag_1628);
  if (c->own.number_231 > 0) records[n++] = arg_int(231, c->own.number_231);
  // For these two kinds the position is the viewport's origin plus the table's offset, for example
  // 100 + 20 = 120, and the extra value is the table's width. Other kinds send the cell's own
  // width and no position.
  if (c->own.kind == 38 || c->own.kind == 8) {
    void* viewport = nullptr;
    int32_t vx = 0, vy = 0, tx = 0, ty = 0, tw = 0;
    TRY(attribute_pointer(document, ATTR_DOC_VIEWPORT, &viewport));
    TRY(attribute_int(viewport, 5256, &vx));
    TRY(attribute_int(viewport, 5258, &vy));
    TRY(attribute_int(c->generic.table, ATTR_TABLE_X, &tx));
    TRY(attribute_int(c->generic.table, ATTR_TABLE_Y, &ty));
    TRY(attribute_int(c->generic.table, ATTR_TABLE_WIDTH, &tw));
    records[n++] = arg_double(1050, vx + tx);
    records[n++] = arg_double(1051, vy + ty);
    records[n++] = arg_int(ARG_EXTRA_VALUE, tw);
  } else {
    records[n++] = arg_int(ARG_EXTRA_VALUE, c->own.width);
  }
  // Opened after the fills, so the cell's style is in force for its own event only. A failure from
  // here on leaves through the scope, which puts the document's record back.
  StyleScope scope(document, c->generic.style);
  TRY(scope.status());
  int32_t mode = 0;
  TRY(attribute_int(document, ATTR_DOC_RENDER_MODE, &mode));
  TableOutputContext* context = context_of(c);
  Status s = ST_OK;
  // In mode 0 the elements are flattened to one text that travels in the event; in the other modes
  // the element manager renders them itself.
  if (mode == 0) {
    // A cell given no text of its own has no element manager yet: nothing
    // was put, so its text is empty and none is made to say so.
    ArgRecord answer = arg_text(0, nullptr, 0);
    if (c->own.element_manager != nullptr) {
      TRY(object_call(c->own.element_manager, MID_ELEMENTS_TEXT, 1, &answer));
    }
    // The text the host put in the cell is used when the elements give none, so collected text
    // takes precedence.
    if ((answer.text() == nullptr || answer.text_length() == 0) && c->generic.text.length > 0) {
      answer = arg_text(0, c->generic.text.text, static_cast<uint32_t>(c->generic.text.length));
    }
    const uint32_t length = answer.text() != nullptr ? answer.text_length() : 0;
    // Stored in the cell before it is sent, because events_end sends the value again with the
    // finish event. Reading it back also makes the event use the cell's copy, not the manager's
    // answer.
    TRY(set_text(cell, ARG_VALUE, answer.text(), length));
    const ArgRecord value = kept_text(c, ARG_VALUE);
    ArgRecord event[] = {arg_int(ARG_MAIN, c->tagset.cell_event), arg_int(ARG_ASIS_818, 1), value,
                         continuation(n, records)};
    TRY(s = object_call(document, MID_EVENT, 4, event));
    // Sets the flag to 1 or 0 outright, so what an earlier cell left there is forgotten. flag_288
    // counts as written even when the text is blank.
    if (context != nullptr) {
      context->text_written =
          c->own.flag_288 != 0 ||
                  (value.text() != nullptr &&
                   trimmed_length(value.text(), static_cast<int32_t>(value.text_length())) != 0)
              ? 1
              : 0;
    }
  } else {
    ArgRecord event[] = {arg_int(ARG_MAIN, c->tagset.cell_event), continuation(n, records)};
    TRY(s = object_call(script_cell_element_manager(c), MID_RENDER, 2, event));
    // Rendered elements count as written without a look at their text, so no empty-cell event
    // follows them.
    if (context != nullptr) context->text_written = 1;
  }
  // When collecting, the elements stay for what is still to come; otherwise the next cell text
  // starts from none.
  if (collect == 0) TRY(s = clear_elements(c));
  return s;
}

// A border entry's double, made when the entry holds none; the entry's old
// record is kept for putting back.
struct Changed {
  int32_t entry;
  ArgRecord before;
};

// Undoes what events_start began, in this order: the empty-cell event if nothing was written, the
// finish event with collapsed borders, the clearing of the elements and the fills for spanned
// columns.
Status events_end(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  void* document = document_of(c);
  // The records the end reads, found in one scan.
  enum {
    kCollapse,
    kRightWidth,
    kBottomWidth,
    kRightColour,
    kRightStyle,
    kBottomColour,
    kBottomStyle,
    kEmptyEvent,
    kHeaderPosition,
    kFirstMark,
    kLastMark,
    kRowFirstMark,
    kRowLastMark,
    kKeys
  };
  // Listed in the order of the enum above, since found is read by those positions.
  static constexpr int16_t kFind[kKeys] = {ATTR_ODA_BORDER_COLLAPSE,
                                           SA_BORDER_RIGHT_WIDTH,
                                           SA_BORDER_BOTTOM_WIDTH,
                                           SA_BORDER_RIGHT_COLOR,
                                           SA_BORDER_RIGHT_STYLE,
                                           SA_BORDER_BOTTOM_COLOR,
                                           SA_BORDER_BOTTOM_STYLE,
                                           ARG_EMPTY_EVENT,
                                           ARG_GROUP_BOTTOM,
                                           ARG_FIRST_MARK,
                                           ARG_LAST_MARK,
                                           ARG_ROW_FIRST_MARK,
                                           ARG_ROW_LAST_MARK};
  ArgRecord* found[kKeys];
  arg_find_each(count, args, kFind, kKeys, found);
  const bool collapse = arg_whole_number(found[kCollapse], 0) != 0;
  // Views into the caller's records, empty when the record is absent or holds no text. An empty
  // view later means that the style's own border entry stays.
  auto text_of = [&](int32_t which) {
    const ArgRecord* r = found[which];
    return r != nullptr && r->type == AT_TEXT && r->text() != nullptr
               ? std::string_view(r->text(), r->text_length())
               : std::string_view();
  };
  // Accepts a mark as text, of which the first byte counts, or as a number. A mark that is absent
  // or empty becomes a blank.
  auto byte_of = [&](int32_t which) -> uint8_t {
    const ArgRecord* r = found[which];
    if (r == nullptr) return ' ';
    if (r->type == AT_TEXT)
      return r->text() != nullptr && r->text_length() > 0 ? r->text()[0] : ' ';
    return static_cast<uint8_t>(arg_whole_number(r, ' '));
  };
  const int32_t right_width = arg_whole_number(found[kRightWidth], -1);
  const int32_t bottom_width = arg_whole_number(found[kBottomWidth], -1);
  const std::string_view right_colour = text_of(kRightColour);
  const std::string_view right_style = text_of(kRightStyle);
  const std::string_view bottom_colour = text_of(kBottomColour);
  const std::string_view bottom_style = text_of(kBottomStyle);
  const int32_t empty_event = arg_whole_number(found[kEmptyEvent], -1);
  const std::string_view header_position = text_of(kHeaderPosition);
  int32_t extent_mode = 0;
  TRY(attribute_int(driver_of(c), ATTR_ODA_EXTENT_MODE, &extent_mode));
  // The counterpart of the early return in events_start: a cell that sent no start gets no finish.
  // The flag is cleared here for the next use of the cell.
  if ((extent_mode == 3 || extent_mode == 0) && c->own.all_hidden != 0) {
    c->own.all_hidden = 0;
    return ST_OK;
  }
  TableOutputContext* context = context_of(c);
  // Having no context is treated like nothing written. flag_288 holds the empty-cell event back in
  // either case.
  if ((context == nullptr || context->text_written == 0) && c->own.flag_288 == 0) {
    TRY(fire_event(document, empty_event,
                   {arg_int(ARG_ONE_CALL, 1), arg_int(ARG_SECTION, c->own.table_section)}));
  }
  Status s = ST_OK;
  // number_2712 went out with the start event as its one-call record. When it is nonzero, that
  // event already stood for the whole cell and no finish event follows.
  if (c->own.number_2712 == 0) {
    ArgRecord records[] = {
        kept_text(c, ARG_NAME),
        kept_text(c, 296),
        kept_text(c, 268),
        kept_text(c, ARG_VALUE),
        kept_text(c, ARG_MISSING_LETTER),
        arg_int(ARG_SECTION, c->own.table_section),
        arg_int(3772, kept_number(c, 3772)),
        arg_int(2754, kept_number(c, 2754)),
        arg_int(1989, kept_number(c, 1989)),
        arg_int(103, kept_number(c, 103)),
        arg_int(2713, kept_number(c, 2713)),
        arg_flag(ARG_FIRST_MARK, byte_of(kFirstMark)),
        arg_flag(ARG_LAST_MARK, byte_of(kLastMark)),
        arg_flag(ARG_ROW_FIRST_MARK, byte_of(kRowFirstMark)),
        arg_flag(ARG_ROW_LAST_MARK, byte_of(kRowLastMark)),
        arg_text(ARG_GROUP_BOTTOM, header_position.data(), static_cast<uint32_t>(header_position.size())),
        kept_text(c, ARG_SOURCE_LABEL),
        arg_flag(1628, c->own.flag_1628),
        arg_int(ARG_FINISH, 1)};
    int32_t n = static_cast<int32_t>(std::size(records));
    // Drops the 1628 record, which stands next to last, by moving the finish record over it. Both
    // must therefore stay the last two entries of the list.
    if (c->own.flag_1628 == 0) {
      records[n - 2] = records[n - 1];
      --n;
    }
    StyleScope scope(document, c->generic.style);
    TRY(scope.status());
    auto* style = static_cast<ArgRecord*>(c->generic.style);
    // Six at most: a width, a colour and a style for each of the right and bottom borders.
    Changed changed[6];
    int32_t changes = 0;
    // The changed style entries point at these numbers, so they must outlive the event call.
    double widths[2] = {0, 0};
    // The overrides go straight into the cell's style record, the same one the scope has set on
    // the document, so the finish event sees them without another call.
    if (collapse && style != nullptr) {
      auto set_width = [&](int32_t entry, int16_t key, int32_t width, double* storage) {
        // The old entry is saved before it is overwritten; the putting back after the event
        // depends on that.
        changed[changes++] = {entry, style[entry]};
        *storage = width;
        style[entry] = arg_pointer(key, storage);
      };
      auto set_text_entry = [&](int32_t entry, int16_t key, std::string_view text) {
        changed[changes++] = {entry, style[entry]};
        style[entry] = arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
      };
      if (right_width > 0)
        set_width(SE_BORDER_RIGHT_WIDTH, SA_BORDER_RIGHT_WIDTH, right_width, &widths[0]);
      if (bottom_width > 0)
        set_width(SE_BORDER_BOTTOM_WIDTH, SA_BORDER_BOTTOM_WIDTH, bottom_width, &widths[1]);
      if (!right_colour.empty())
        set_text_entry(SE_BORDER_RIGHT_COLOUR, SA_BORDER_RIGHT_COLOR, right_colour);
      if (!right_style.empty())
        set_text_entry(SE_BORDER_RIGHT_STYLE, SA_BORDER_RIGHT_STYLE, right_style);
      if (!bottom_colour.empty())
        set_text_entry(SE_BORDER_BOTTOM_COLOUR, SA_BORDER_BOTTOM_COLOR, bottom_colour);
      if (!bottom_style.empty())
        set_text_entry(SE_BORDER_BOTTOM_STYLE, SA_BORDER_BOTTOM_STYLE, bottom_style);
    }
    ArgRecord event[] = {arg_int(ARG_MAIN, c->tagset.cell_event), continuation(n, records)};
    // Its status is not tested until the loop below has run. Returning here would leave the style
    // with pointers to widths that are gone.
    s = object_call(document, MID_EVENT, 2, event);
    // The style's own entries again, whatever the event answered.
    for (int32_t i = changes - 1; i >= 0; --i) style[changed[i].entry] = changed[i].before;
    TRY(s);
  }
  if (c->own.collect_at_end == 0) TRY(s = clear_elements(c));
  // The first visible column is the cell itself, so a visible span of 3 brings two pairs of
  // separator and fill, and a span of 1 or less brings none.
  for (int32_t k = 1; k < c->own.visible_span; ++k) {
    TRY(s = fire_event(document, EV_COLSPANFILLSEP, {arg_int(ARG_ONE_CALL, 1)}));
    TRY(s = fire_event(document, EV_COLSPANFILL,
                       {arg_int(ARG_ROW_SPAN, c->own.row_span > 1 ? c->own.row_span : 1),
                        arg_int(ARG_ONE_CALL, 1)}));
  }
  return s;
}

// The first three are positions in the style record, the other three the keys that border records
// carry. Their order differs, width first among the entries and last among the keys, and the
// initialisers below must follow it.
struct BorderSide {
  int32_t width_entry, colour_entry, style_entry;
  int16_t colour_key, style_key, width_key;
};
constexpr BorderSide kLeft = {SE_BORDER_LEFT_WIDTH, SE_BORDER_LEFT_COLOUR, SE_BORDER_LEFT_STYLE,
                              SA_BORDER_LEFT_COLOR, SA_BORDER_LEFT_STYLE,  SA_BORDER_LEFT_WIDTH};
constexpr BorderSide kTop = {SE_BORDER_TOP_WIDTH, SE_BORDER_TOP_COLOUR, SE_BORDER_TOP_STYLE,
                             SA_BORDER_TOP_COLOR, SA_BORDER_TOP_STYLE,  SA_BORDER_TOP_WIDTH};

// A colour or style entry counts when it has a type and its second word is
// not the host's empty marker.
std::string_view border_text(const ArgRecord* style, int32_t entry) {
  // A missing style has no border texts. The second word is read with memcpy because the record is
  // looked at as raw bytes here, not through one of its members.
  if (style == nullptr) return {};
  const ArgRecord& r = style[entry];
  uint32_t second = 0;
  std::memcpy(&second, reinterpret_cast<const uint8_t*>(&r) + 4, sizeof second);
  if (r.type == 0 || second == 0x8038) return {};
  return style_text(style, entry);
}

// Answers in place, by overwriting the border records the caller passed. Side 1 asks for the left
// border and 4 for the top; another number matches neither.
Status border_query(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  const auto* style = static_cast<const ArgRecord*>(c->generic.style);
  const int32_t side = arg_whole_number(arg_find(count, args, ARG_SIDE), 0);
  const BorderSide* asked = side == 1 ? &kLeft : side == 4 ? &kTop : nullptr;
  // Goes over both sides and not just the one asked for, so that records for the other side are
  // answered too, with width -1 and empty texts, and do not keep what the caller had in them.
  for (const BorderSide* b : {&kLeft, &kTop}) {
    const bool answer = b == asked;
    int32_t width = -1;
    // The width is read only from an entry that holds a pointer which is not null; otherwise the
    // answer stays -1.
    if (answer && style != nullptr && style[b->width_entry].type == AT_POINTER &&
        style[b->width_entry].as_ptr() != nullptr) {
      width = style_int(style, b->width_entry);
    }
    const std::string_view colour =
        answer ? border_text(style, b->colour_entry) : std::string_view();
    const std::string_view kind = answer ? border_text(style, b->style_entry) : std::string_view();
    ArgScan scan(count, args);
    for (ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
      if (a->key == b->width_key) *a = arg_int(b->width_key, width);
      if (a->key == b->colour_key) {
        *a = arg_text(b->colour_key, colour.data(), static_cast<uint32_t>(colour.size()));
      }
      if (a->key == b->style_key) {
        *a = arg_text(b->style_key, kind.data(), static_cast<uint32_t>(kind.size()));
      }
    }
  }
  return ST_OK;
}

// Hands the call to the parent unchanged, for methods that need a row in the table below but no
// work of this class.
Status pass(void* cell, const BindingData* data, int32_t number, int32_t count, ArgRecord* args) {
  return parent_call(cell, data, number, count, args);
}

// Ties the method numbers to the functions above. The methods of this file reach one another
// through these numbers, as write_text does with put_text, so a row removed here also breaks calls
// within the file.
constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &cell_create},
    {MID_DESTROY, &cell_destroy},
    {MID_CELL_START, &cell_start},
    {MID_PUT_TEXT, &put_text},
    {MID_CELL_LAYOUT, &script_cell_layout},
    {MID_MEASURE_AT_WIDTH, &script_cell_measure_at_width},
    {MID_CELL_GROUP_FIT, &script_cell_group_fit},
    {MID_GET_SIZE, &script_cell_get_size},
    {MID_TABLE_EXTENT, &script_cell_measure},
    {MID_PLACE, &place},
    {MID_CELL_OPEN, &events_start},
    {MID_CELL_END, &cell_end},
    {MID_CELL_CLOSE, &events_end},
    {MID_BORDER_QUERY, &border_query},
    {MID_WRITE_TEXT, &write_text},
    {MID_LINE_BREAK, &line_break},
    {MID_VISIBLE_SPAN, &visible_span},
    {MID_CONTENT_SIZE, &pass},
    {MID_CONTENT_WRITE, &pass, MethodKind::BoundNoRow},
};
// Adding or removing a row means changing this count as well.
static_assert(row_count(kMethods) == 19);

// Offset from the start of the whole record, so the place of the own part within it is added to
// that of the field.
#define OWN(field) \
  static_cast<int32_t>(offsetof(ScriptCellRecord, own) + offsetof(ScriptCellPart, field))
// Key i belongs to slot i of the texts, the same pairing that text_index answers. These texts are
// marked as owned, unlike the plain numbers and pointers in the other rows.
#define TEXT(i)                                                                               \
  {                                                                                           \
    kCellTextKeys[i], OWN(texts) + (i) * static_cast<int32_t>(sizeof(OwnedText)), ATTR_OWNED, \
        AT_TEXT                                                                               \
  }
#define NUMBER(i)                                                                               \
  {                                                                                             \
    kCellNumberKeys[i], OWN(numbers) + (i) * static_cast<int32_t>(sizeof(int32_t)), ATTR_PLAIN, \
        AT_INT                                                                                  \
  }
// cell_start writes its texts and numbers by attribute key, so each of those keys needs a row
// here. A text added to kCellTextKeys needs a further TEXT row, and a new number a further NUMBER
// row.
constexpr AttrSpec kAttributes[] = {
    {ATTR_CELL_HEIGHT, OWN(height), ATTR_PLAIN, AT_INT},
    TEXT(0),
    TEXT(1),
    TEXT(2),
    TEXT(3),
    TEXT(4),
    TEXT(5),
    TEXT(6),
    TEXT(7),
    TEXT(8),
    TEXT(9),
    {ATTR_CELL_FIXED_WIDTH, OWN(fixed_width_flag), ATTR_PLAIN, AT_INT},
    {ATTR_CELL_GAP_COPY, OWN(fill_start), ATTR_PLAIN, AT_POINTER},
    {ATTR_CELL_SPAN_5970, OWN(row_span), ATTR_PLAIN, AT_INT},
    {ATTR_CELL_SPAN_5971, OWN(visible_span), ATTR_PLAIN, AT_INT},
    {ARG_SECTION, OWN(section), ATTR_PLAIN, AT_INT},
    TEXT(10),
    TEXT(11),
    TEXT(12),
    {ATTR_CELL_CONTENT_SCALED, OWN(content_scaled), ATTR_PLAIN, AT_INT},
    TEXT(13),
    {ATTR_CELL_TABLE,
     static_cast<int32_t>(offsetof(ScriptCellRecord, generic) + offsetof(ZodirCellPart, table)),
     ATTR_PLAIN, AT_OBJECT},
    // What the host's cell does not keep: the rest of the cell start's
    // texts and numbers, the cell's column and its style.
    TEXT(14),
    TEXT(15),
    TEXT(16),
    TEXT(17),
    TEXT(18),
    NUMBER(0),
    NUMBER(1),
    NUMBER(2),
    NUMBER(3),
    NUMBER(4),
    {ATTR_CELL_GAP, OWN(gap), ATTR_PLAIN, AT_POINTER},
    {ATTR_CELL_1700, OWN(mark_1700), ATTR_PLAIN, AT_INT},
    {ATTR_CELL_COLUMN,
     static_cast<int32_t>(offsetof(ScriptCellRecord, generic) + offsetof(ZodirCellPart, column)),
     ATTR_PLAIN, AT_POINTER},
    {ATTR_CELL_STYLE,
     static_cast<int32_t>(offsetof(ScriptCellRecord, generic) + offsetof(ZodirCellPart, style)),
     ATTR_PLAIN, AT_POINTER},
};
#undef TEXT
#undef NUMBER
#undef OWN

}  // namespace

// The specification is static, so it and the tables it points to remain valid after this function
// returns. The instance size covers the whole cell record, the generic part included, because the
// offsets above count from its start.
Status script_tcell_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "TCELL",
                                      .parent = "TAGSET.TCELL",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = sizeof(ScriptCellRecord)};
  return class_define(request, kSpec);
}

}  // namespace qor::script
