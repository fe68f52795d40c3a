// MEASURED.FONT, MEASURED.COLOR and MEASURED.ENV_MGR: the font and colour
// tables of a measured document. Each font and colour gets a number once
// and is announced to the document ("addfont", "addcolor"); the manager
// announces the tables again for a new output file and resolves a style's
// attribute array into the form the measured classes read.
#include "measured/fonts/measured_fonts.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

#include "common/abi/measured.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "measured/document/doc_calls.h"
#include "measured/measured_classes.h"

namespace qor::measured {

// The built-in families by code: the family name used when a font has no
// name, and the 8-character family module name.
struct BuiltInFamily {
  // Used by env_add_font, for codes 1 to 10, when a font brings no name of its own.
  const char* family;
  // Has to be 8 characters in each row: env_add_font and send_addfont take 8 without looking for
  // the terminator.
  const char* module;
};
constexpr BuiltInFamily kBuiltInFamilies[] = {
    {"", "FNILFONT"},
    {"Times", "WUGFTMRM"},
    {"Helvetica", "WUGFHELV"},
    {"Courier", "WUGFCOUR"},
    {"Symbol", "WUGFSYMB"},
    {"ITC Avant Garde Gothic", "WUGFAVGG"},
    {"ITC Bookman", "WUGFBOKI"},
    {"New Century Schoolbook", "WUGFCNTS"},
    {"Palatino", "WUGFPALA"},
    {"ITC Zapf Chancery", "WUGFZAPC"},
    {"ITC Zapf Dingbats", "WUGFZAPD"},
};
// Codes 0 to 10 index the table, and env_add_font's range checks have the 10 written in, so a new
// row needs those changed too.
static_assert(std::size(kBuiltInFamilies) == 11);

// Font types the PANOSE lookup knows (name, file kind); it asks "TRUETYPE".
struct FontType {
  const char* name;
  const char* kind;
};
// panose_lookup takes row 0 by index to build its "<ttf> " prefix, so the TrueType row has to stay
// first.
constexpr FontType kFontTypes[] = {{"TRUETYPE", "ttf"}, {"TYPE1", "at1"}, {"TYPE42", "t42"},
                                   {"WINFONTS", "fon"}, {"CFF", "cff"},   {"T1CID", "cid"},
                                   {"PCF", "pcf"},      {"PFR", "pfr"},   {"BDF", "bdf"}};

namespace {

constexpr int32_t kNameCapacity = 256;
constexpr uint32_t kRegistryMissing = 0x8001b004u;

// Finds this class's own part, which shares the instance data with the parent's EnvManagerPart
// read by host_env_part. The ME macro below leaves out kInstanceDataOffset, because attribute
// offsets count from the start of the instance data.
MeasuredEnvPart* env_part(void* manager) {
  return reinterpret_cast<MeasuredEnvPart*>(static_cast<uint8_t*>(manager) + kInstanceDataOffset +
                                            kMeasuredEnvOffset);
}
EnvManagerPart* host_env_part(void* manager) {
  return reinterpret_cast<EnvManagerPart*>(static_cast<uint8_t*>(manager) + kInstanceDataOffset);
}
MeasuredColourPart* colour_part(void* colour) {
  return reinterpret_cast<MeasuredColourPart*>(static_cast<uint8_t*>(colour) + kInstanceDataOffset +
                                               kMeasuredColourOffset);
}

// The tables hang on the document's layout, not on the manager, so they outlast it unless
// env_destroy is told to free them. Null means no layout is attached, which the methods here take
// as nothing to do.
PageLayoutState* tables_of(void* manager) {
  MeasuredDocState* st = env_part(manager)->doc_state;
  return st != nullptr ? st->layout : nullptr;
}

ArgRecord text_arg(int16_t key, std::string_view text) {
  return arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
}

// The text of one of an entry's string objects.
std::string_view text_object(void* object) {
  return object != nullptr ? attr_text(object, ARG_NAME_TEXT) : std::string_view();
}

// --- MEASURED.COLOR

Status colour_create(void* first, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  void* colour = nullptr;
  const Status s = create_through_parent(first, data, count, args, &colour);
  if (status_failed(s) || colour == nullptr) return s;
  MeasuredColourPart* c = colour_part(colour);
  // -1 marks a colour not yet announced; resolve_colour replaces it with a number the first time
  // the colour is used.
  c->number = -1;
  // Points into the object itself, so readers of the record attribute get the object's own copy
  // and the caller's bytes need not outlive the creation.
  c->record = &c->colour;
  if (ArgRecord* r = arg_find(count, args, ARG_COLOUR_RECORD, 1);
      r != nullptr && r->type == AT_POINTER && r->as_ptr() != nullptr) {
    // The host's colour record is its four bytes; the copy keeps them.
    std::memcpy(c->colour, r->as_ptr(), sizeof(ColourBytes));
  }
  return s;
}

// --- MEASURED.ENV_MGR

Status env_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* manager = nullptr;
  Status s = create_through_parent(first, data, count, args, &manager);
  if (status_failed(s) || manager == nullptr) return s;
  env_part(manager)->counter = 0;
  // The family is filled in only when creation left it empty, so one given by the creator stays.
  if (attr_text(manager, ARG_ENV_FAMILY).empty()) {
    s = attr_set(manager, arg_text(ARG_ENV_FAMILY, "measured"));
    if (status_failed(s)) return s;
  }
  env_part(manager)->mode = 2;
  return ST_OK;
}

// args[0] picks the counter, 1 for fonts and 2 for colours, and args[1] is overwritten with the
// result. The counters are raised before they are read, so the first number is 1 and 0 stays free:
// env_add_font takes an index of 0 as not numbered yet. Without a document state, or for another
// kind, the answer is 0.
Status env_next_number(void* manager, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  MeasuredDocState* st = env_part(manager)->doc_state;
  int32_t number = 0;
  const int32_t kind = record_int(&args[0], 0);
  if (st != nullptr && kind == 1) number = ++st->font_counter;
  if (st != nullptr && kind == 2) number = ++st->colour_counter;
  args[1] = arg_int(ARG_MAIN, number);
  return ST_OK;
}

// Keeps a colour for env_announce_again. It goes at the tail, so the replay follows the order of
// the first announcements, which matters because the addcolor event carries no number. Missing
// arguments count as 0.
Status env_record_colour(void* manager, const BindingData*, int32_t, int32_t count,
                         ArgRecord* args) {
  PageLayoutState* tables = tables_of(manager);
  if (tables == nullptr) return ST_OK;
  auto* entry = static_cast<ColourEntry*>(pool_alloc(host_pool_current(), sizeof(ColourEntry), 6));
  if (entry == nullptr) return ST_NO_MEMORY;
  std::memset(entry, 0, sizeof *entry);
  entry->red = record_int(arg_find(count, args, ARG_RED), 0);
  entry->green = record_int(arg_find(count, args, ARG_GREEN), 0);
  entry->blue = record_int(arg_find(count, args, ARG_BLUE), 0);
  entry->number = record_int(arg_find(count, args, ARG_COLOUR_NUMBER), 0);
  ColourEntry** tail = &tables->color_list;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = entry;
  return ST_OK;
}

// e.family indexes the module table unchecked, so it has to be 0 to 10, as env_add_font makes it.
// The text views borrow from the entry's string objects, which must stay alive for the call. The
// first announcement passes with_mode and adds a type text, "S" for a font_mode above 0 and empty
// otherwise; the replay leaves that argument out.
Status send_addfont(void* document, const FontEntry& e, int32_t dbcs, bool with_mode,
                    int32_t font_mode) {
  const std::string_view module(kBuiltInFamilies[e.family].module, 8);
  const std::string_view name = text_object(e.name_text);
  const std::string_view charset = text_object(e.charset_text);
  const std::string_view code_page = text_object(e.code_page_text);
  const std::string_view panose = text_object(e.panose_text);
  if (with_mode) {
    const std::string_view mode_text = std::string_view("S").substr(0, font_mode > 0 ? 1 : 0);
    return event_named(document, "addfont",
                       {arg_int(ARG_DBCS_FONTS, dbcs), arg_int(ARG_FONT_NUMBER, e.number),
                        text_arg(ARG_FAMILY_MODULE, module), text_arg(ARG_VALUE, name),
                        text_arg(ARG_TITLE_TEXT, panose), text_arg(ARG_TYPE, mode_text),
                        text_arg(ARG_CHARSET_TEXT, charset),
                        text_arg(ARG_CODE_PAGE_TEXT, code_page), arg_int(ARG_ONE_CALL, 1)});
  }
  return event_named(document, "addfont",
                     {arg_int(ARG_ONE_CALL, 1), arg_int(ARG_DBCS_FONTS, dbcs),
                      arg_int(ARG_FONT_NUMBER, e.number), text_arg(ARG_FAMILY_MODULE, module),
                      text_arg(ARG_VALUE, name), text_arg(ARG_CHARSET_TEXT, charset),
                      text_arg(ARG_CODE_PAGE_TEXT, code_page), text_arg(ARG_TITLE_TEXT, panose)});
}

Status env_announce_again(void* manager, const BindingData*, int32_t, int32_t, ArgRecord*) {
  PageLayoutState* tables = tables_of(manager);
  void* document = host_env_part(manager)->document;
  if (tables == nullptr || document == nullptr) return ST_OK;
  Status s = ST_OK;
  // New fonts are put at the head of the list, so the walk goes to the end first and then back
  // along previous, which gives oldest first.
  const FontEntry* oldest = tables->font_list;
  while (oldest != nullptr && oldest->next != nullptr) oldest = oldest->next;
  for (const FontEntry* e = oldest; e != nullptr; e = e->previous) {
    s = send_addfont(document, *e, tables->dbcs_fonts, false, 0);
    if (status_failed(s)) return s;
  }
  for (const ColourEntry* c = tables->color_list; c != nullptr; c = c->next) {
    s = event_named(document, "addcolor",
                    {arg_int(ARG_ONE_CALL, 1), arg_int(ARG_RED, c->red),
                     arg_int(ARG_GREEN, c->green), arg_int(ARG_BLUE, c->blue)});
    if (status_failed(s)) return s;
  }
  return s;
}

// A font name in angle brackets is replaced by the settings store's value
// under "RPX\FONTS" for it; any other name is copied. 0x8000480c when the
// result does not fit.
Status resolve_font_alias(std::string_view name, char* out, int32_t* length) {
  // *length is the room in out on entry and the length of the result on return; no terminator is
  // written. A name such as "<mono>" is looked up with its brackets, and when the store cannot be
  // opened or gives no usable value, the bracketed name itself is the result.
  std::string_view result = name;
  char value[kNameCapacity];
  if (name.size() > 2 && name.front() == '<' && name.back() == '>') {
    void* key = nullptr;
    if (!status_failed(host_registry_open(nullptr, "RPX\\FONTS", 9, &key)) && key != nullptr) {
      int32_t value_length = sizeof value;
      int32_t type = 0;
      if (!status_failed(host_registry_get_value(
              key, name.data(), static_cast<int32_t>(name.size()), value, &value_length, &type)) &&
          value_length >= 0 && value_length <= static_cast<int32_t>(sizeof value)) {
        result = std::string_view(value, static_cast<size_t>(value_length));
      }
      host_registry_close(key);
    }
  }
  if (static_cast<int32_t>(result.size()) > *length) return static_cast<Status>(0x8000480Cu);
  std::memcpy(out, result.data(), result.size());
  *length = static_cast<int32_t>(result.size());
  return ST_OK;
}

// The PANOSE bytes of a font from the settings store, as 20 hexadecimal
// characters; false when the store has none.
bool panose_lookup(std::string_view name, char* hex) {
  // A bracketed head is cut, with the blanks after it, and the TrueType one put in its place, so
  // "Arial" and "<ttf> Arial" both look under CORE\PRINTING\FREETYPE\FONTS\<ttf> Arial\CODE.
  std::string key_name = "<" + std::string(kFontTypes[0].kind) + "> ";
  if (const size_t gt = name.find('>'); gt != std::string_view::npos) {
    name.remove_prefix(gt + 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  }
  key_name += name;
  char path[256];
  const char* base = "CORE\\PRINTING\\FREETYPE\\FONTS";
  const int32_t n =
      join_fields(path, sizeof path - 1, '\\', 3, base, static_cast<int32_t>(std::strlen(base)),
                  key_name.c_str(), static_cast<int32_t>(key_name.size()), "CODE", 4);
  void* key = nullptr;
  if (status_failed(host_registry_open(nullptr, path, n, &key)) || key == nullptr) return false;
  bool found = false;
  // The sub-keys are tried in this order, and the first one that opens ends the search even if it
  // holds no PANOSE value of at least 10 bytes.
  for (const char* style : {"104", "109", "204", "209"}) {
    void* sub = nullptr;
    const Status s = host_registry_open(key, style, 3, &sub);
    if (status_failed(s)) {
      // A missing sub-key (the host's "not found" too) tries the next.
      if ((static_cast<uint32_t>(s) & 0xffffu) == (kRegistryMissing & 0xffffu) ||
          status_is(s, ST_NOT_FOUND)) {
        continue;
      }
      break;
    }
    uint8_t bytes[32];
    int32_t length = sizeof bytes;
    int32_t type = 0;
    found = !status_failed(host_registry_get_value(sub, "PANOSE", 6, bytes, &length, &type)) &&
            length >= 10;
    if (found) host_hex_encode(bytes, 10, 2, 1, hex);  // two digits a byte
    host_registry_close(sub);
    break;
  }
  host_registry_close(key);
  return found;
}

// The arguments are not checked against the format, so each one passed has to match its
// conversion.
void log_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  host_log_vprintf(format, args);
  va_end(args);
}

// The FONT record's trace; the name is printed with its length.
void font_dump(const FontMetrics& f) {
  log_line("struct FONT -----------------------");
  log_line("   baselineSkip = %d", f.baseline_skip);
  log_line("   fgWidth = %d", f.widths);
  log_line("   emWidth = %d", f.widths);
  log_line("   spWidth = %d", f.widths);
  log_line("   height = %d", f.height);
  log_line("   depth = %d", f.depth);
  log_line("   xheight = %d", f.xheight);
  log_line("   italicCorrection = %d", 0);
  log_line("   deciPoints = %d", f.deci_points);
  log_line("   index = %d", f.index);
  log_line("   builtin = %d", f.builtin);
  log_line("   name ");
  log_line("      len = %d", static_cast<int32_t>(f.name.length));
  log_line("      buf = %.*s", static_cast<int>(f.name.length),
           f.name.text != nullptr ? f.name.text : "");
  log_line("   bestfam = %d", f.best_family);
  log_line("   fam = %d", f.family);
  log_line("   arial = %d", f.arial);
}

// The object is made even for empty text, so an entry that env_add_font completes has all four. If
// storing the text fails, *out still holds the object and it is freed with the entry.
Status text_object_new(void* document, void** out, std::string_view text) {
  Status s = builder_new(document, out);
  if (status_failed(s)) return s;
  if (!text.empty()) s = attr_set(*out, text_arg(ARG_MAIN, text));
  return s;
}

// Null string objects are skipped, since an entry starts zeroed and may be only partly filled. The
// entry is not unlinked here; env_destroy clears the list head after freeing them all.
void entry_free(FontEntry* e) {
  for (void* t : {e->name_text, e->code_page_text, e->charset_text, e->panose_text}) {
    if (t != nullptr) destroy_object(t);
  }
  pool_free(host_pool_current(), e, 0, 4);
}

// Runs the parent's method first, which hands back the font object in args[1], then numbers the
// font if its record has no number. An entry with the same table name lends its number; otherwise
// a new entry is stored, numbered and announced, so font objects that agree in module and name
// share one addfont.
Status env_add_font(void* manager, const BindingData* data, int32_t number, int32_t count,
                    ArgRecord* args) {
  Status s = invoke_method(manager, data->parent, number, count, args);
  if (status_failed(s)) return s;
  void* font = count >= 2 && args[1].type == AT_OBJECT ? args[1].as_ptr() : nullptr;
  if (font == nullptr) return s;
  ArgRecord record = arg_pointer(ARG_FONT_RECORD, nullptr);
  s = object_get_attributes(font, 1, &record);
  if (status_failed(s)) return s;
  auto* f = static_cast<FontMetrics*>(record.as_ptr());
  // A non-zero index shows that the record has its number already, so a font used by many styles
  // is looked up just once.
  if (f == nullptr || f->index != 0) return s;
  PageLayoutState* tables = tables_of(manager);
  void* document = host_env_part(manager)->document;
  if (tables == nullptr || document == nullptr) return s;
  // A code outside 0 to 10 becomes 0, which keeps the later indexes into kBuiltInFamilies in
  // range. best_family picks the module, while a missing name below is filled from family.
  const int32_t family = f->best_family >= 0 && f->best_family <= 10 ? f->best_family : 0;
  char name[kNameCapacity];
  int32_t name_length = 0;
  if (f->name.length > 0 && f->name.text != nullptr) {
    name_length = kNameCapacity;
    s = resolve_font_alias({f->name.text, static_cast<size_t>(f->name.length)}, name, &name_length);
    if (status_failed(s)) return s;
  } else if (f->family >= 1 && f->family <= 10) {
    const char* fallback = kBuiltInFamilies[f->family].family;
    name_length = static_cast<int32_t>(std::strlen(fallback));
    std::memcpy(name, fallback, static_cast<size_t>(name_length));
  }
  int32_t language = 1033, code_page = 1252, charset = 0;
  // No charset or code page text is sent for code page 1252 or charset 0, so a failed query falls
  // back to both. Code page 1250 with charset 238 would send "238" and "1250".
  if (status_failed(host_encoding_info_get(0, &language, &code_page, &charset))) {
    code_page = 1252;
    charset = 0;
  }
  attr_object(document, ARG_MEASURING_DEVICE);
  // "%*s\%*s": the family module name, a backslash, the font name.
  std::string table_name(kBuiltInFamilies[family].module, 8);
  // A font named Arial with best_family 2 gives "WUGFHELV\Arial". name has no terminator, so its
  // length has to go along. The search below ignores case, so "arial" finds the same entry.
  table_name += '\\';
  table_name.append(name, static_cast<size_t>(name_length));
  FontEntry* found = nullptr;
  for (FontEntry* e = tables->font_list; e != nullptr; e = e->next) {
    if (e->name_length == static_cast<int32_t>(table_name.size()) &&
        name_equal_nocase(e->name, e->name_length, table_name.data(),
                          static_cast<int32_t>(table_name.size())) != 0) {
      found = e;
      break;
    }
  }
  if (found != nullptr) {
    f->index = found->number;
  } else {
    // The name is stored in the entry's own tail, so the size depends on the text: the 14
    // characters of "WUGFHELV\Arial" need the offset of name plus 15 bytes, and the memset
    // supplies the terminator.
    const size_t bytes = offsetof(FontEntry, name) + table_name.size() + 1;
    auto* e = static_cast<FontEntry*>(pool_alloc(host_pool_current(), bytes, 6));
    if (e == nullptr) return ST_NO_MEMORY;
    std::memset(e, 0, bytes);
    e->name_length = static_cast<int32_t>(table_name.size());
    std::memcpy(e->name, table_name.data(), table_name.size());
    e->next = tables->font_list;
    if (e->next != nullptr) e->next->previous = e;
    tables->font_list = e;
    // Kind 1 asks env_next_number for a font number. It goes into the entry for later fonts of
    // this name and into the record for this one.
    ArgRecord next[] = {arg_int(ARG_MAIN, 1), arg_int(ARG_MAIN, 0)};
    s = invoke_method(manager, nullptr, MID_NEXT_NUMBER, 2, next);
    if (status_failed(s)) return s;
    e->number = next[1].as_int();
    f->index = e->number;
    e->family = family;
    char panose[21] = {};
    const bool have_panose = host_option_get_flag("GENERIC", 0) == 0 &&
                             panose_lookup({name, static_cast<size_t>(name_length)}, panose);
    std::string charset_text, code_page_text;
    if (code_page != 1252 && charset != 0) {
      charset_text = std::to_string(charset);
      if (code_page != 0) code_page_text = std::to_string(code_page);
    }
    s = text_object_new(document, &e->name_text, {name, static_cast<size_t>(name_length)});
    if (!status_failed(s)) s = text_object_new(document, &e->code_page_text, code_page_text);
    if (!status_failed(s)) s = text_object_new(document, &e->charset_text, charset_text);
    if (!status_failed(s)) {
      s = text_object_new(document, &e->panose_text,
                          have_panose ? std::string_view(panose, 20) : "");
    }
    if (status_failed(s)) return s;
    s = send_addfont(document, *e, tables->dbcs_fonts, true, tables->font_mode);
    if (status_failed(s)) return s;
    if (debug_list_match("Font_Dump") != 0) font_dump(*f);
    found = e;
  }
  // Whether new or found, the entry's table name goes on the font object, through the attribute
  // declared in kFontAttributes.
  return attr_set(font,
                  arg_text(ARG_TITLE_TEXT, found->name, static_cast<uint32_t>(found->name_length)));
}

Status env_destroy(void* manager, const BindingData* data, int32_t, int32_t count,
                   ArgRecord* args) {
  // The tables are freed before the parent destroys the manager, because they are reached through
  // it. Without the destroy-tables argument they stay with the document's layout.
  PageLayoutState* tables = tables_of(manager);
  if (record_int(arg_find(count, args, ARG_DESTROY_TABLES), 0) != 0 && tables != nullptr) {
    for (FontEntry* e = tables->font_list; e != nullptr;) {
      FontEntry* next = e->next;
      entry_free(e);
      e = next;
    }
    tables->font_list = nullptr;
    for (ColourEntry* c = tables->color_list; c != nullptr;) {
      ColourEntry* next = c->next;
      pool_free(host_pool_current(), c, sizeof *c, 6);
      c = next;
    }
    tables->color_list = nullptr;
  }
  destroy_through_parent(manager, data, count, args);
  return ST_OK;
}

// --- style resolution (878)

bool record_set(const ArgRecord& r) {
  return r.type != AT_NONE;
}

// Marks a value the resolver filled in itself, so that it can be told from one the style gave.
void mark_default(ArgRecord* r) {
  arg_set_not_held(r, kDefaultMarker);
}

// Turns a style's colour at one slot into a number. The colour object remembers its number, so
// just the first use announces it, draws a number from env_next_number and records the colour for
// replay; later uses stop after the attribute read. The announcement goes to target, which may be
// another object than the document.
Status resolve_colour(void* manager, void* target, ArgRecord* source, int32_t slot, bool font_mode,
                      ArgRecord* out) {
  ArgRecord request[] = {arg_ref(ARG_MAIN, source, kStyleRecordEntries), arg_int(ARG_MAIN, slot),
                         arg_object(ARG_MAIN, nullptr)};
  Status s = invoke_method(manager, nullptr, MID_ENV_COLOUR, 3, request);
  if (status_failed(s)) return s;
  void* colour = request[2].type == AT_OBJECT ? request[2].as_ptr() : nullptr;
  // Without a colour object slot 102 gets 0, as does any slot in font mode, and the others get 1.
  if (colour == nullptr) {
    *out = arg_int(static_cast<int16_t>(slot), slot == 102 || font_mode ? 0 : 1);
    mark_default(out);
    return ST_OK;
  }
  ArgRecord reads[] = {arg_pointer(ARG_COLOUR_RECORD, nullptr), arg_int(ARG_COLOUR_NUMBER, -1)};
  s = object_get_attributes(colour, 2, reads);
  if (status_failed(s)) return s;
  int32_t number = reads[1].as_int();
  const auto* bytes = static_cast<const ColourBytes*>(reads[0].as_ptr());
  if (number == -1) {
    // A record without a colour resolves to 0; nothing is announced or counted for it.
    if (bytes == nullptr || bytes->kind == COLOUR_NONE) {
      number = 0;
    } else {
      s = event_named(target, "addcolor",
                      {arg_int(ARG_ONE_CALL, 1), arg_int(ARG_RED, bytes->r),
                       arg_int(ARG_GREEN, bytes->g), arg_int(ARG_BLUE, bytes->b)});
      if (status_failed(s)) return s;
      ArgRecord next[] = {arg_int(ARG_MAIN, 2), arg_int(ARG_MAIN, 0)};
      s = invoke_method(manager, nullptr, MID_NEXT_NUMBER, 2, next);
      if (status_failed(s)) return s;
      number = next[1].as_int();
      s = call(manager, nullptr, MID_RECORD_COLOUR,
               {arg_int(ARG_RED, bytes->r), arg_int(ARG_GREEN, bytes->g),
                arg_int(ARG_BLUE, bytes->b), arg_int(ARG_COLOUR_NUMBER, number)});
      if (status_failed(s)) return s;
      // Written last, so the colour keeps its -1 until all the steps above have worked.
      s = attr_set(colour, arg_int(ARG_COLOUR_NUMBER, number));
      if (status_failed(s)) return s;
    }
  }
  *out = arg_int(static_cast<int16_t>(slot), number);
  return ST_OK;
}

// MID_ENV_FONT leads to env_add_font, so the index has been filled in before it is read here.
// Writes dest[74], dest[126] and dest[149], so dest needs at least 150 entries although
// env_resolve loops only to 143. When there is no font, nothing is written.
Status resolve_font(void* manager, ArgRecord* source, ArgRecord* dest) {
  ArgRecord request[] = {arg_ref(ARG_MAIN, source, kStyleRecordEntries),
                         arg_object(ARG_MAIN, nullptr)};
  Status s = invoke_method(manager, nullptr, MID_ENV_FONT, 2, request);
  if (status_failed(s)) return s;
  void* font = request[1].type == AT_OBJECT ? request[1].as_ptr() : nullptr;
  if (font == nullptr) return ST_OK;
  ArgRecord record = arg_pointer(ARG_FONT_RECORD, nullptr);
  s = object_get_attributes(font, 1, &record);
  if (status_failed(s) || record.as_ptr() == nullptr) return s;
  const auto* f = static_cast<const FontMetrics*>(record.as_ptr());
  dest[126] = arg_pointer(ARG_FONT_RECORD, record.as_ptr());
  // A deci_points of 120 gives 24; the integer division drops a remainder.
  dest[74] = arg_dimension(ARG_SPACING_3410, f->deci_points / 5, 0);
  dest[149] = arg_int(ARG_FONT_INDEX, f->index);
  return ST_OK;
}

// A dimension record converted to twips by the document (5662).
Status resolve_dimension(void* document, const ArgRecord& source, int32_t slot, int32_t value_1778,
                         ArgRecord* out) {
  double v = 0;
  bool defaulted = false;
  if (source.type == AT_DIMENSION || source.type == AT_DOUBLE) {
    v = source.as_double();
    if (is_nan_or_inf(v)) {
      *out = source;
      return ST_OK;
    }
  } else if (source.type == AT_INT) {
    v = source.as_int();
  } else {
    defaulted = true;
    // The defaults are 1 for slots 65 and 71, a large negative number for 85 to 88 and 0 for the
    // rest. They pass through the document's conversion like given values, but only slots 65 to 69
    // are marked as defaults afterwards.
    v = (slot == 65 || slot == 71) ? 1 : (slot >= 85 && slot <= 88) ? -2147483647.0 : 0;
  }
  ArgRecord request[] = {
      arg_dimension(ARG_MAIN, v,
                    source.type == AT_DIMENSION ? static_cast<int32_t>(source.length) : 0),
      arg_int(ARG_MAIN, value_1778), arg_int(ARG_MAIN, 0), arg_double(ARG_MAIN, 0)};
  const Status s = invoke_method(document, nullptr, MID_DIMENSION_TO_TWIPS, 4, request);
  if (status_failed(s)) return s;
  double twips = request[3].as_double();
  // Slots 65 and 71 are capped at 240. Adding 0.5 before the floor rounds halves upward: 10.5
  // becomes 11 and -10.5 becomes -10.
  if ((slot == 65 || slot == 71) && twips > 240) twips = 240;
  *out = arg_dimension(static_cast<int16_t>(slot), std::floor(twips + 0.5), 0);
  if (defaulted && slot >= 65 && slot <= 69) mark_default(out);
  return ST_OK;
}

// Runs the parent's resolution, then fills dest slot by slot according to the kind of value a
// range holds: texts to 58, dimensions to 100, colours to 120, upper-cased texts to 125, the font
// at 126, then plain values. The ascending order matters, as resolve_font at 126 overwrites the
// dest[74] that the dimension range filled. MID_ENV_FINAL gets the same arguments at the end, or
// at once when either array is missing.
Status env_resolve(void* manager, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  Status s = invoke_method(manager, data->parent, number, count, args);
  if (status_failed(s)) return s;
  MeasuredDocState* st = env_part(manager)->doc_state;
  if (st == nullptr) return s;
  ArgRecord* dest_record = arg_find(count, args, ARG_STYLE_ARRAY);
  ArgRecord* source_record = arg_find(count, args, ARG_SOURCE_FONT);
  auto array_of = [](ArgRecord* r) -> ArgRecord* {
    if (r == nullptr) return nullptr;
    if (r->type == AT_REF) return static_cast<ArgRecord*>(r->address);
    return r->type == AT_POINTER ? static_cast<ArgRecord*>(r->as_ptr()) : nullptr;
  };
  ArgRecord* dest = array_of(dest_record);
  ArgRecord* source = array_of(source_record);
  if (dest == nullptr || source == nullptr)
    return invoke_method(manager, nullptr, MID_ENV_FINAL, count, args);
  void* document = host_env_part(manager)->document;
  // Colour announcements go to the output target when the document has one, else to the document.
  void* target = attr_object(document, ARG_OUTPUT_TARGET);
  if (target == nullptr) target = document;
  const int32_t value_1778 = record_int(arg_find(count, args, ARG_CONVERT_1778), 0);
  const bool font_mode = st->layout != nullptr && st->layout->font_mode != 0;
  dest[0] = source[0];
  for (int32_t slot = 1; slot <= 143; ++slot) {
    ArgRecord& from = source[slot];
    ArgRecord& to = dest[slot];
    const bool set = record_set(from);
    if (slot <= 58) {
      // Unset texts become empty rather than absent; slots 9 to 12 are also marked as defaults,
      // and slot 13 gets "SOLID".
      if (!set) {
        to = arg_text(static_cast<int16_t>(slot), "");
        if (slot >= 9 && slot <= 12) mark_default(&to);
        if (slot == 13) to = arg_text(static_cast<int16_t>(slot), "SOLID");
      } else {
        to = from;
        to.key = static_cast<int16_t>(slot);
        if (slot >= 9 && slot <= 13 && to.type == AT_TEXT && to.address != nullptr) {
          // Upper-cased in place: the destination's texts are the style's own copies.
          host_text_upper(static_cast<char*>(to.address), static_cast<int32_t>(to.text_length()));
        }
      }
    } else if (slot <= 100) {
      if (slot == 74 && font_mode) continue;  // handled with the font
      if (slot == 83) {
        // Slot 83 skips the conversion to twips and is 1.0 when unset.
        to = arg_dimension(ARG_DIMENSION_1858, set ? from.as_double() : 1.0, 0);
        continue;
      }
      s = resolve_dimension(document, from, slot, value_1778, &to);
      if (status_failed(s)) return s;
    } else if (slot <= 120) {
      s = resolve_colour(manager, target, source, slot, font_mode, &to);
      if (status_failed(s)) return s;
    } else if (slot <= 125) {
      to = from;
      if (to.type == AT_TEXT && to.address != nullptr) {
        host_text_upper(static_cast<char*>(to.address), static_cast<int32_t>(to.text_length()));
      }
    } else if (slot == 126) {
      if (!font_mode) {
        s = resolve_font(manager, source, dest);
        if (status_failed(s)) return s;
      } else {
        ArgRecord& size = dest[74];
        if (!set && size.type == AT_DIMENSION && size.as_double() != 0 &&
            !is_nan_or_inf(size.as_double()) && st->resolution > 0) {
          // The loop skipped slot 74 in font mode, so this rescales the size dest held before the
          // loop: 240 at a resolution of 1440 gives 480 / 20 = 24, cut to a whole number. If slot
          // 41 is set, resolve_font may then replace it.
          size.value.dbl = static_cast<double>(static_cast<int64_t>(size.as_double() * 2) /
                                               static_cast<int64_t>(st->resolution / 72));
        }
        if (record_set(source[41]) || set) {
          s = resolve_font(manager, source, dest);
          if (status_failed(s)) return s;
        }
      }
    } else if (slot <= 140) {
      if (set) {
        to = from;
        // Set integers are shifted by 2, so a set 0 arrives as 2 and can be told from the 0 of an
        // unset slot.
        if (slot == 139 && to.type == AT_INT) to.value.i32 += 2;
      } else {
        to = arg_int(static_cast<int16_t>(slot), 0);
        if (slot == 139) to.value.i32 = 0;
      }
    } else if (slot == 141) {
      to = set ? from : arg_int(141, 0);
      if (!set && font_mode) continue;
    } else if (slot == 142) {
      to = set ? from : arg_int(142, 0);
      // In font mode a set 0 is sent as 3; the fallback of -1 keeps a record without an integer
      // from counting as 0.
      if (font_mode && set && record_int(&from, -1) == 0) to = arg_int(142, 3);
    }
  }
  return invoke_method(manager, nullptr, MID_ENV_FINAL, count, args);
}

constexpr MethodSpec kColourMethods[] = {{MID_CREATE, &colour_create}};
#define MC(field) static_cast<int32_t>(kMeasuredColourOffset + offsetof(MeasuredColourPart, field))
constexpr AttrSpec kColourAttributes[] = {
    {ARG_COLOUR_RECORD, MC(record), ATTR_PLAIN, AT_POINTER},
    {ARG_COLOUR_NUMBER, MC(number), ATTR_PLAIN, AT_INT},
};
#undef MC

constexpr AttrSpec kFontAttributes[] = {
    {ARG_TITLE_TEXT,
     static_cast<int32_t>(kMeasuredFontOffset + offsetof(MeasuredFontPart, table_name)), ATTR_PLAIN,
     AT_TEXT},
};

// The create, destroy, font and resolve handlers pass the call to the parent as well as doing
// their own work, and have to keep doing so; the other three answer alone.
constexpr MethodSpec kEnvMethods[] = {
    {MID_CREATE, &env_create},
    {MID_DESTROY, &env_destroy},
    {MID_ENV_FONT, &env_add_font},
    {MID_NEXT_NUMBER, &env_next_number},
    {MID_ANNOUNCE_AGAIN, &env_announce_again},
    {MID_RECORD_COLOUR, &env_record_colour},
    {MID_ENV_RESOLVE, &env_resolve},
};
static_assert(row_count(kEnvMethods) == 7);
#define ME(field) static_cast<int32_t>(kMeasuredEnvOffset + offsetof(MeasuredEnvPart, field))
// doc_state comes in through this attribute; until it is set, tables_of gives null and
// env_next_number answers 0.
constexpr AttrSpec kEnvAttributes[] = {
    {ARG_DOC_STATE, ME(doc_state), ATTR_PLAIN, AT_POINTER},
};
#undef ME

}  // namespace

// Adds one text field to the parent's font and no methods; the manager does the work on fonts.
// instance_size counts the parent's part too, as both share one instance.
Status measured_font_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "FONT",
                                      .parent = "ZODIR.FONT",
                                      .module_text = kModuleText,
                                      .attributes = kFontAttributes,
                                      .attribute_count = row_count(kFontAttributes),
                                      .instance_size = sizeof(FontPart) + sizeof(MeasuredFontPart),
                                      .stop_without_bindings = true};
  return class_define(request, kSpec);
}

// Overrides creation alone, to give each colour its own copy of the bytes and the -1 number.
Status measured_color_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {
      .family = "MEASURED",
      .class_name = "COLOR",
      .parent = "ZODIR.COLOR",
      .module_text = kModuleText,
      .methods = kColourMethods,
      .method_count = row_count(kColourMethods),
      .attributes = kColourAttributes,
      .attribute_count = row_count(kColourAttributes),
      .instance_size = sizeof(ColourPart) + sizeof(MeasuredColourPart)};
  return class_define(request, kSpec);
}

Status measured_env_mgr_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {
      .family = "MEASURED",
      .class_name = "ENV_MGR",
      .parent = "ZODIR.ENV_MGR",
      .module_text = kModuleText,
      .methods = kEnvMethods,
      .method_count = row_count(kEnvMethods),
      .attributes = kEnvAttributes,
      .attribute_count = row_count(kEnvAttributes),
      .instance_size = sizeof(EnvManagerPart) + sizeof(MeasuredEnvPart)};
  return class_define(request, kSpec);
}

}  // namespace qor::measured
