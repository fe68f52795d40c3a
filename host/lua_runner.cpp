// The scripted-tagset runner ("rpx"/"lua") and the event class of scripted
// tagsets ("script"/"event"): a tagset written in Lua, run in a sandbox.
// What a tagset sees and may do is written in docs/scripted-tagsets.md.
//
// Every call into Lua goes through one protected call of a C function, so no
// Lua error ever unwinds a C++ frame; the C functions that Lua calls keep no
// C++ object alive across a call that may raise. One Lua state per runner,
// for its life; an instruction count and a memory ceiling bound every
// outermost load or event (nested runs share its budget).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "common/abi/easel.h"
#include "common/abi/event_record.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/style_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/lua_package.h"
#include "host/services.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

constexpr int64_t kDefaultSteps = 100'000'000;
constexpr int64_t kDefaultMemory = 256LL * 1024 * 1024;
constexpr int kHookEvery = 1000;  // instructions between two looks at the budget
constexpr char kFileSuffix[] = ".lua";
constexpr char kStorePrefix[] = "tagsets.";

// The one list of globals a tagset sees; every other global of the base
// library is removed.
constexpr const char* kBaseGlobals[] = {"assert", "error",  "getmetatable", "ipairs",   "next",
                                        "pairs",  "pcall",  "rawequal",     "rawget",   "rawlen",
                                        "rawset", "select", "setmetatable", "tonumber", "tostring",
                                        "type",   "xpcall", "_G",           "_VERSION"};
constexpr const char* kLibraries[] = {"string", "table", "math", "utf8", "qor"};

struct Profile {
  int64_t calls = 0;
  int64_t nanoseconds = 0;
};

// What the event being run exposes to Lua; null outside an event.
struct EventView {
  const ArgRecord* record = nullptr;  // kEventRecordSlots slots
  const ArgRecord* style = nullptr;   // kStyleRecordEntries entries, or none
  const ArgRecord* kept = nullptr;
  int32_t kept_count = 0;
};

struct Runner {
  lua_State* L = nullptr;
  std::string name;  // as loaded, for messages
  int64_t step_limit = kDefaultSteps;
  int64_t steps_left = 0;
  size_t memory_used = 0;
  size_t memory_limit = kDefaultMemory;
  bool over_steps = false;
  bool over_memory = false;
  int hook_count = 0;  // instructions between the hook's calls as set now
  int depth = 0;       // runs in progress
  int tagset_ref = LUA_NOREF;
  int e_ref = LUA_NOREF;  // the event view table, made once
  bool trace = false, log_loads = false, profile = false;
  std::map<std::string, Profile> profiles;
  void* document = nullptr;  // where qor.put writes
  EventView view;
  std::vector<std::string> redirects;  // captures, innermost last
  std::string captured;                // the last capture ended, answered by pointer
  ArgRecord captured_record{};
  std::set<std::string> texts;  // setting texts answered, kept for the runner's life
  int current_item_ref = LUA_NOREF;
  std::set<struct ItemPart*> items;  // made by 6308 and still alive
  int32_t role = 0;
  void* attached = nullptr;
  int32_t started = 0;
  // Fonts qor.measure made, one per document, easel and font asked, with
  // the font attributes they were made from; destroyed with the runner.
  struct MeasureFont {
    void* font = nullptr;
    std::string family;
    LengthValue size{};
    FontAttributes attributes{};
  };
  std::map<std::tuple<void*, void*, std::string>, std::unique_ptr<MeasureFont>> fonts;
};

struct RunnerPart {
  Runner* runner;
};

struct ItemPart {
  Runner* runner;
  int ref;  // the item's table in the runner's registry
  int32_t unused;
};

// Laid out so that attribute 138 reads the name as a counted text. The
// style element is asked of the tagset once: T.styles is read as a setting.
struct EventPart {
  uint64_t name_length;
  char* name;
  void* tagset;
  const std::string* style;  // the runner's kept text, or null for none
  int32_t style_asked;
  int32_t unused;
};

HostClass*& runner_class() {
  static HostClass* cls = nullptr;
  return cls;
}
HostClass*& item_class() {
  static HostClass* cls = nullptr;
  return cls;
}
HostClass*& event_class() {
  static HostClass* cls = nullptr;
  return cls;
}

Runner* runner_of(void* object) {
  if (object == nullptr || runner_class() == nullptr) return nullptr;
  for (const ClassNode* n = object_class(object); n != nullptr; n = n->parent) {
    if (n == &runner_class()->node) {
      return reinterpret_cast<RunnerPart*>(static_cast<uint8_t*>(object) +
                                           runner_class()->node.private_offset)
          ->runner;
    }
  }
  return nullptr;
}

int64_t option_number_or(const char* name, int64_t fallback) {
  Status s = ST_OK;
  const char* text = hostimpl::host_option_get_string(name, &s);
  if (s < 0 || text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  return end != text && *end == '\0' && v > 0 ? static_cast<int64_t>(v) : fallback;
}

// --- the state: memory, budget, sandbox

void* lua_allocate(void* ud, void* ptr, size_t old_size, size_t new_size) {
  auto* r = static_cast<Runner*>(ud);
  if (ptr == nullptr) old_size = 0;
  if (new_size == 0) {
    std::free(ptr);
    r->memory_used -= old_size;
    return nullptr;
  }
  if (new_size > old_size && r->memory_used - old_size + new_size > r->memory_limit) {
    r->over_memory = true;
    return nullptr;
  }
  void* p = std::realloc(ptr, new_size);
  if (p == nullptr) return nullptr;
  r->memory_used = r->memory_used - old_size + new_size;
  return p;
}

Runner* runner_from_state(lua_State* L) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  return static_cast<Runner*>(ud);
}

void budget_hook(lua_State* L, lua_Debug*) {
  Runner* r = runner_from_state(L);
  r->steps_left -= kHookEvery;
  if (r->steps_left < 0) r->over_steps = true;
  if (r->over_steps || r->over_memory) {
    // From now on every instruction fails, so that no pcall of the script
    // can catch the stop and go on.
    lua_sethook(L, &budget_hook, LUA_MASKCOUNT, 1);
    r->hook_count = 1;
    luaL_error(L, r->over_steps ? "instruction limit" : "memory limit");
  }
}

void budget_start(Runner* r) {
  if (r->depth > 0) return;
  r->steps_left = r->step_limit;
  r->over_steps = r->over_memory = false;
  if (r->hook_count != kHookEvery) {
    lua_sethook(r->L, &budget_hook, LUA_MASKCOUNT, kHookEvery);
    r->hook_count = kHookEvery;
  }
}

// --- values

void push_record(lua_State* L, const ArgRecord& r) {
  switch (r.type) {
    case AT_TEXT:
      if (r.text_length() == 0 || r.address == nullptr) {
        lua_pushnil(L);
      } else {
        lua_pushlstring(L, r.text(), r.text_length());
      }
      return;
    case AT_INT:
      lua_pushinteger(L, r.as_int());
      return;
    case AT_DOUBLE:
      if (r.value.bits == kMissingValueBits) {
        lua_pushnil(L);
      } else {
        lua_pushnumber(L, r.as_double());
      }
      return;
    case AT_YESNO:
      lua_pushboolean(L, r.as_yes() ? 1 : 0);
      return;
    case AT_FLAG:
      // A flag is a boolean; a byte that holds a letter (a justification)
      // is that letter.
      if (r.value.flag > 1) {
        const char c = static_cast<char>(r.value.flag);
        lua_pushlstring(L, &c, 1);
      } else {
        lua_pushboolean(L, r.value.flag != 0 ? 1 : 0);
      }
      return;
    default:
      lua_pushnil(L);
      return;
  }
}

// Slots by event variable keyword, compared without regard to case.
int32_t slot_by_name(const char* name, size_t length) {
  for (int32_t i = 0; i < kEventNamedSlots; ++i) {
    const char* v = kEventSlotTable[i].variable;
    if (v == nullptr || std::strlen(v) != length) continue;
    bool same = true;
    for (size_t k = 0; k < length && same; ++k) {
      same = std::toupper(static_cast<unsigned char>(name[k])) == v[k];
    }
    if (same) return i;
  }
  return -1;
}

const ArgRecord* record_by_key(const EventView& v, lua_Integer key) {
  if (v.record == nullptr) return nullptr;
  for (int32_t i = 0; i < kEventRecordSlots; ++i) {
    const ArgRecord& r = v.record[i];
    if (r.type != AT_NONE && r.key == key) return &r;
  }
  for (int32_t i = 0; i < v.kept_count; ++i) {
    if (v.kept[i].key == key) return &v.kept[i];
  }
  return nullptr;
}

// The slot of the STYLE keyword, whose lower-case spelling reads e.style.
constexpr int32_t kStyleKeywordSlot = [] {
  for (int32_t i = 0; i < kEventNamedSlots; ++i) {
    const char* v = kEventSlotTable[i].variable;
    if (v != nullptr && std::string_view(v) == "STYLE") return i;
  }
  return -1;
}();

// e[...]: an event variable by keyword, a record by key, e.style.
int event_index(lua_State* L) {
  Runner* r = runner_from_state(L);
  // Most reads are keywords of the name table (the second upvalue): looked
  // up first, before the other forms are told apart. The STYLE keyword's
  // slot goes the long way, where "style" in lower case is the style view.
  if (r->view.record != nullptr) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) == LUA_TNUMBER) {
      const auto slot = static_cast<int32_t>(lua_tointeger(L, -1));
      if (slot != kStyleKeywordSlot) {
        push_record(L, r->view.record[slot]);
        return 1;
      }
    }
    lua_pop(L, 1);
  }
  if (lua_type(L, 2) == LUA_TNUMBER && lua_isinteger(L, 2)) {
    const ArgRecord* rec = record_by_key(r->view, lua_tointeger(L, 2));
    if (rec == nullptr) return 0;
    push_record(L, *rec);
    return 1;
  }
  if (lua_type(L, 2) != LUA_TSTRING || r->view.record == nullptr) return 0;
  size_t length = 0;
  const char* name = lua_tolstring(L, 2, &length);
  if (length == 5 && std::strcmp(name, "style") == 0) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
  }
  // Keywords in upper and in lower case are found in the name table (the
  // second upvalue); other spellings by a scan.
  lua_pushvalue(L, 2);
  int32_t slot = lua_rawget(L, lua_upvalueindex(2)) == LUA_TNUMBER
                     ? static_cast<int32_t>(lua_tointeger(L, -1))
                     : slot_by_name(name, length);
  if (slot < 0) return 0;
  push_record(L, r->view.record[slot]);
  return 1;
}

// e.style[KEY]: the style record's entry by attribute number or name.
int style_index(lua_State* L) {
  Runner* r = runner_from_state(L);
  if (r->view.style == nullptr) return 0;
  lua_Integer key = -1;
  if (lua_type(L, 2) == LUA_TNUMBER && lua_isinteger(L, 2)) {
    key = lua_tointeger(L, 2);
  } else if (lua_type(L, 2) == LUA_TSTRING) {
    size_t length = 0;
    const char* name = lua_tolstring(L, 2, &length);
    key = hostimpl::host_id_lookup(name, static_cast<int32_t>(length));
  }
  if (key < 0) return 0;
  for (int32_t i = 0; i < kStyleRecordEntries; ++i) {
    const ArgRecord& e = r->view.style[i];
    if (e.type == AT_NONE || e.key != key) continue;
    if (e.type == AT_POINTER && e.as_ptr() != nullptr) {
      // A length: its value is the record's first double.
      double value = 0;
      std::memcpy(&value, e.as_ptr(), sizeof value);
      lua_pushnumber(L, value);
      return 1;
    }
    push_record(L, e);
    return 1;
  }
  return 0;
}

// --- the qor table

// Writes one value where the output goes now; 0, or an error raised.
int put_value(lua_State* L, Runner* r, int index) {
  char number[64];
  const char* text = nullptr;
  size_t length = 0;
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      return 0;
    case LUA_TBOOLEAN:
      text = lua_toboolean(L, index) ? "true" : "false";
      length = std::strlen(text);
      break;
    case LUA_TNUMBER: {
      if (lua_isinteger(L, index)) {
        length = static_cast<size_t>(std::snprintf(
            number, sizeof number, "%lld", static_cast<long long>(lua_tointeger(L, index))));
      } else {
        const double d = lua_tonumber(L, index);
        if (d == static_cast<double>(static_cast<long long>(d)) && d > -1e18 && d < 1e18) {
          length = static_cast<size_t>(
              std::snprintf(number, sizeof number, "%lld", static_cast<long long>(d)));
        } else {
          length = static_cast<size_t>(std::snprintf(number, sizeof number, "%.15g", d));
        }
      }
      text = number;
      break;
    }
    case LUA_TSTRING:
      text = lua_tolstring(L, index, &length);
      break;
    default:
      return luaL_error(L, "qor.put cannot write a %s", luaL_typename(L, index));
  }
  if (!r->redirects.empty()) {
    r->redirects.back().append(text, length);
    return 0;
  }
  if (r->document == nullptr) return luaL_error(L, "no document to write to");
  if (document_write(r->document, text, length) < 0) return luaL_error(L, "the write failed");
  return 0;
}

int qor_put(lua_State* L) {
  Runner* r = runner_from_state(L);
  const int n = lua_gettop(L);
  for (int i = 1; i <= n; ++i) put_value(L, r, i);
  return 0;
}

int qor_putl(lua_State* L) {
  Runner* r = runner_from_state(L);
  qor_put(L);
  lua_pushliteral(L, "\n");
  put_value(L, r, lua_gettop(L));
  return 0;
}

// qor.warn(text): a warning of the tagset, as message 990/1151.
int qor_warn(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  host_message(990, 1151, {runner_from_state(L)->name, std::string_view(text, length)});
  return 0;
}

int qor_item(lua_State* L) {
  Runner* r = runner_from_state(L);
  if (lua_rawgeti(L, LUA_REGISTRYINDEX, r->current_item_ref) == LUA_TBOOLEAN) lua_pushnil(L);
  return 1;
}

// The script document qor.measure and qor.viewport look at: the event's
// document, else the attached one; a document of another class has none.
void* script_document_of(Runner* r) {
  void* document = r->document != nullptr ? r->document : r->attached;
  if (document == nullptr) return nullptr;
  const char* family = nullptr;
  const char* cls = nullptr;
  int32_t fl = 0, cl = 0;
  if (hostimpl::host_object_class_name(document, &family, &fl, &cls, &cl) < 0 ||
      std::string_view(family, static_cast<size_t>(fl)) != "SCRIPT" ||
      std::string_view(cls, static_cast<size_t>(cl)) != "DOCUMENT") {
    return nullptr;
  }
  return document;
}

// The index of a style word in its column (the words of theme elements).
template <size_t N>
int word_index(const char* const (&words)[N], const char* word) {
  for (size_t i = 0; i < N; ++i) {
    if (std::strcmp(words[i], word) == 0) return static_cast<int>(i);
  }
  return -1;
}

// What qor.measure's font table asks for (plain data: a Lua error may
// leave the frame that reads it).
struct FontAsk {
  bool given = false;
  const char* family = nullptr;  // the Lua string, kept on the stack
  size_t family_length = 0;
  double size = 0;
  int32_t weight_set = 0, weight = 0, style_set = 0, style = 0, width_set = 0, width = 0;
};

// Reads qor.measure's font table; a Lua error names a bad field.
void measure_font_read(lua_State* L, int index, FontAsk* ask) {
  ask->given = true;
  lua_getfield(L, index, "family");
  if (!lua_isnil(L, -1)) {
    if (lua_type(L, -1) != LUA_TSTRING) luaL_error(L, "font.family must be a text");
    ask->family = lua_tolstring(L, -1, &ask->family_length);
    const std::string_view f(ask->family, ask->family_length);
    if (f.find_first_not_of(" ,'\"") == std::string_view::npos) {
      luaL_error(L, "font.family names no family");
    }
  }
  lua_replace(L, index + 1);  // the family text stays on the stack
  lua_getfield(L, index, "size");
  if (!lua_isnil(L, -1)) {
    if (lua_type(L, -1) != LUA_TNUMBER || !(lua_tonumber(L, -1) > 0) ||
        lua_tonumber(L, -1) > 10000) {
      luaL_error(L, "font.size must be a number of points above 0");
    }
    ask->size = lua_tonumber(L, -1);
  }
  lua_pop(L, 1);
  const auto word = [&](const char* field, auto& words, int32_t* set, int32_t* value) {
    lua_getfield(L, index, field);
    if (!lua_isnil(L, -1)) {
      const int i = lua_type(L, -1) == LUA_TSTRING ? word_index(words, lua_tostring(L, -1)) : -1;
      if (i < 0) luaL_error(L, "font.%s: unknown word", field);
      *set = 1;
      *value = i;
    }
    lua_pop(L, 1);
  };
  word("weight", kFontWeightWords, &ask->weight_set, &ask->weight);
  word("style", kFontStyleWords, &ask->style_set, &ask->style);
  word("width", kFontWidthWords, &ask->width_set, &ask->width);
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    lua_pop(L, 1);
    const char* key = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    if (key == nullptr || (std::strcmp(key, "family") != 0 && std::strcmp(key, "size") != 0 &&
                           std::strcmp(key, "weight") != 0 && std::strcmp(key, "style") != 0 &&
                           std::strcmp(key, "width") != 0)) {
      luaL_error(L, "font.%s is not a font field", key != nullptr ? key : "?");
    }
  }
}

struct MeasureAnswer {
  int32_t width = 0, line_height = 0;
  const char* face = "";  // the font's face-name text
  uint32_t face_length = 0;
  bool missing = false;
  const char* error = nullptr;
};

// The measure itself, with no Lua call: the font of the ask (made once per
// document and easel) and the easel's 1054.
MeasureAnswer measure_text(Runner* r, const char* text, size_t length, const FontAsk& ask) {
  MeasureAnswer answer;
  void* document = script_document_of(r);
  void* easel = document != nullptr ? script_document_part(document)->easel : nullptr;
  if (easel == nullptr) {
    answer.error = "qor.measure: the document has no easel";
    return answer;
  }
  std::string key;
  if (ask.given) {
    key.assign(ask.family != nullptr ? ask.family : "", ask.family_length);
    key += "|" + std::to_string(ask.size) + "|" + std::to_string(ask.weight_set ? ask.weight : -1) +
           "|" + std::to_string(ask.style_set ? ask.style : -1) + "|" +
           std::to_string(ask.width_set ? ask.width : -1);
  }
  auto& slot = r->fonts[{document, easel, key}];
  if (!slot) {
    slot = std::make_unique<Runner::MeasureFont>();
    FontAttributes& a = slot->attributes;
    if (ask.family != nullptr) {
      slot->family.assign(ask.family, ask.family_length);
      a.family_set = 1;
      a.family = slot->family.c_str();
      a.family_length = static_cast<int32_t>(slot->family.size());
    }
    if (ask.size > 0) {
      slot->size = LengthValue{ask.size, SU_PT, 0, 0};
      a.size_set = 1;
      a.size = &slot->size;
    }
    a.weight_set = ask.weight_set;
    a.weight = ask.weight;
    a.style_set = ask.style_set;
    a.style = ask.style;
    a.width_set = ask.width_set;
    a.width = ask.width;
    ArgRecord make[2] = {arg_pointer(ARG_FONT_ATTRIBUTES, ask.given ? &a : nullptr),
                         arg_object(ARG_EASEL, easel)};
    if (status_failed(object_new("script", "font", &slot->font, 2, make))) {
      r->fonts.erase({document, easel, key});
      answer.error = "qor.measure: the font cannot be made";
      return answer;
    }
  }
  ArgRecord record = arg_pointer(ARG_FONT_RECORD, nullptr);
  invoke_method(slot->font, nullptr, MID_FONT_RECORD_GET, 1, &record);
  const auto* font = static_cast<const ScriptFontRecord*>(record.as_ptr());
  ArgRecord style[kStyleRecordEntries];
  for (ArgRecord& e : style) e = arg_empty(0);
  style[kStyleSlotFontRecord] = arg_pointer(ARG_FONT_RECORD, record.as_ptr());
  ArgRecord measure[4] = {arg_pointer(ARG_STYLE_RECORD, style),
                          arg_text(ARG_MEASURED_TEXT, text, static_cast<uint32_t>(length)),
                          arg_int(ARG_LINE_HEIGHT, 0), arg_int(ARG_TEXT_WIDTH, 0)};
  if (status_failed(invoke_method(easel, nullptr, MID_MEASURE_TEXT, 4, measure))) {
    answer.error = "qor.measure: the text cannot be measured";
    return answer;
  }
  answer.width = measure[3].as_int();
  answer.line_height = measure[2].as_int();
  ArgRecord face = arg_text(ATTR_TEXT_GET, nullptr, 0);
  if (font != nullptr && font->face_name != nullptr &&
      !status_failed(object_get_attributes(font->face_name, 1, &face)) && face.address != nullptr) {
    answer.face = face.text();
    answer.face_length = face.text_length();
  }
  answer.missing = font != nullptr && font->family_missing != 0;
  return answer;
}

// qor.measure(text [, font]): width and line height in easel units, the
// face name and whether no family of the list was found.
int qor_measure(lua_State* L) {
  Runner* r = runner_from_state(L);
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  FontAsk ask;
  lua_settop(L, 3);
  if (!lua_isnil(L, 2)) {
    luaL_checktype(L, 2, LUA_TTABLE);
    measure_font_read(L, 2, &ask);
  }
  const MeasureAnswer answer = measure_text(r, text, length, ask);
  if (answer.error != nullptr) return luaL_error(L, "%s", answer.error);
  lua_pushinteger(L, answer.width);
  lua_pushinteger(L, answer.line_height);
  lua_pushlstring(L, answer.face, answer.face_length);
  lua_pushboolean(L, answer.missing ? 1 : 0);
  return 4;
}

// qor.viewport(): the top frame of the document's viewport stack.
int qor_viewport(lua_State* L) {
  Runner* r = runner_from_state(L);
  void* document = script_document_of(r);
  void* stack = document != nullptr ? script_document_part(document)->viewport_stack : nullptr;
  if (stack == nullptr) return luaL_error(L, "qor.viewport: the document has no viewport");
  static constexpr std::pair<const char*, int16_t> kFields[] = {{"x", 1050},
                                                                {"y", 1051},
                                                                {"width", ARG_TEXT_WIDTH},
                                                                {"height", ARG_LINE_HEIGHT},
                                                                {"limit", VP_HEIGHT_LIMIT},
                                                                {"available", VP_AVAILABLE},
                                                                {"used", VP_USED},
                                                                {"top", VP_MARGIN_TOP},
                                                                {"bottom", VP_MARGIN_BOTTOM},
                                                                {"left", VP_MARGIN_LEFT},
                                                                {"right", VP_MARGIN_RIGHT}};
  constexpr int32_t n = static_cast<int32_t>(std::size(kFields));
  ArgRecord read[n];
  for (int32_t i = 0; i < n; ++i) read[i] = arg_int(kFields[i].second, 0);
  if (status_failed(object_get_attributes(stack, n, read))) {
    return luaL_error(L, "qor.viewport: the frame cannot be read");
  }
  lua_createtable(L, 0, n);
  for (int32_t i = 0; i < n; ++i) {
    lua_pushinteger(L, read[i].as_int());
    lua_setfield(L, -2, kFields[i].first);
  }
  return 1;
}

// setmetatable without finalizers: Lua runs a __gc metamethod with its
// hooks off, so the instruction limit could not stop one.
int safe_setmetatable(lua_State* L) {
  if (lua_type(L, 2) == LUA_TTABLE) {
    lua_pushliteral(L, "__gc");
    const bool finalizer = lua_rawget(L, 2) != LUA_TNIL;
    lua_pop(L, 1);
    if (finalizer) return luaL_error(L, "a metatable with __gc is not allowed");
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

// Pattern matching runs in C, where the instruction limit does not reach:
// a pattern with q unbounded repetitions (*, +, -) may backtrack over a
// subject of n bytes some n^(q+1) times (n^q when anchored with ^). The
// pattern functions refuse a match whose bound passes kPatternWork.
constexpr double kPatternWork = 1e9;

int pattern_repetitions(const char* p, size_t length) {
  int q = 0;
  for (size_t i = 0; i < length; ++i) {
    if (p[i] == '%') {
      ++i;
    } else if (p[i] == '[') {
      ++i;
      if (i < length && p[i] == '^') ++i;
      if (i < length && p[i] == ']') ++i;
      while (i < length && p[i] != ']') i += p[i] == '%' ? 2 : 1;
    } else if (p[i] == '*' || p[i] == '+' || p[i] == '-') {
      ++q;
    }
  }
  return q;
}

int bounded_pattern(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TSTRING) {
    size_t n = 0, m = 0;
    lua_tolstring(L, 1, &n);
    const char* pattern = lua_tolstring(L, 2, &m);
    const bool plain = lua_toboolean(L, 4) != 0 && lua_tocfunction(L, lua_upvalueindex(2)) != 0;
    const int q = plain ? 0 : pattern_repetitions(pattern, m);
    const int power = q + (m > 0 && pattern[0] == '^' ? 0 : 1);
    double work = 1;
    for (int i = 0; i < power && work <= kPatternWork; ++i) work *= static_cast<double>(n) + 1;
    if (q > 0 && work > kPatternWork) {
      return luaL_error(L, "the pattern is too costly for a subject of %d bytes",
                        static_cast<int>(n));
    }
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

bool allowed_global(const char* name) {
  for (const char* g : kBaseGlobals) {
    if (std::strcmp(g, name) == 0) return true;
  }
  for (const char* g : kLibraries) {
    if (std::strcmp(g, name) == 0) return true;
  }
  return false;
}

// Builds the sandbox: the base globals of the list, the libraries of the
// list without string.dump, `qor`, and the event view `e` (kept in the
// registry) with its style view.
int sandbox_open(lua_State* L) {
  Runner* r = runner_from_state(L);
  luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
  luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
  luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
  luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
  luaL_requiref(L, LUA_UTF8LIBNAME, luaopen_utf8, 1);
  lua_settop(L, 0);
  lua_newtable(L);
  lua_pushcfunction(L, &qor_put);
  lua_setfield(L, -2, "put");
  lua_pushcfunction(L, &qor_putl);
  lua_setfield(L, -2, "putl");
  lua_pushcfunction(L, &qor_item);
  lua_setfield(L, -2, "item");
  lua_pushcfunction(L, &qor_warn);
  lua_setfield(L, -2, "warn");
  lua_pushcfunction(L, &qor_measure);
  lua_setfield(L, -2, "measure");
  lua_pushcfunction(L, &qor_viewport);
  lua_setfield(L, -2, "viewport");
  lua_setglobal(L, "qor");
  // Globals off the list go; the names are gathered first, as a table may
  // not change while it is walked.
  lua_newtable(L);         // 1: names to remove
  lua_pushglobaltable(L);  // 2
  lua_Integer n = 0;
  lua_pushnil(L);
  while (lua_next(L, 2) != 0) {
    lua_pop(L, 1);
    if (lua_type(L, -1) != LUA_TSTRING || !allowed_global(lua_tostring(L, -1))) {
      lua_pushvalue(L, -1);
      lua_rawseti(L, 1, ++n);
    }
  }
  for (lua_Integer i = 1; i <= n; ++i) {
    lua_rawgeti(L, 1, i);
    lua_pushnil(L);
    lua_rawset(L, 2);
  }
  lua_getfield(L, 2, LUA_STRLIBNAME);
  lua_pushnil(L);
  lua_setfield(L, -2, "dump");
  // The pattern functions, bounded; find's fourth argument asks for a
  // plain search (the second upvalue marks it).
  for (const char* f : {"find", "match", "gmatch", "gsub"}) {
    lua_getfield(L, -1, f);
    if (std::strcmp(f, "find") == 0) {
      lua_pushcfunction(L, &bounded_pattern);
    } else {
      lua_pushnil(L);
    }
    lua_pushcclosure(L, &bounded_pattern, 2);
    lua_setfield(L, -2, f);
  }
  lua_getfield(L, 2, "setmetatable");
  lua_pushcclosure(L, &safe_setmetatable, 1);
  lua_setfield(L, 2, "setmetatable");
  lua_settop(L, 0);
  // e and e.style.
  lua_newtable(L);  // 1: e
  lua_newtable(L);  // 2: its metatable
  lua_newtable(L);  // 3: the style view
  lua_newtable(L);  // 4: its metatable
  lua_pushcfunction(L, &style_index);
  lua_setfield(L, 4, "__index");
  lua_setmetatable(L, 3);
  // The keywords' slots by name, in upper and lower case.
  lua_createtable(L, 0, 2 * kEventNamedSlots);
  char lower[64];
  for (int32_t i = 0; i < kEventNamedSlots; ++i) {
    const char* v = kEventSlotTable[i].variable;
    if (v == nullptr || std::strlen(v) >= sizeof lower) continue;
    lua_pushinteger(L, i);
    lua_setfield(L, -2, v);
    size_t n = 0;
    for (; v[n] != '\0'; ++n) {
      lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(v[n])));
    }
    lower[n] = '\0';
    lua_pushinteger(L, i);
    lua_setfield(L, -2, lower);
  }
  lua_pushcclosure(L, &event_index, 2);  // the style view and the name table
  lua_setfield(L, 2, "__index");
  lua_setmetatable(L, 1);
  r->e_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  // The current item's slot holds false while there is none (a nil would
  // free the slot for another reference).
  lua_pushboolean(L, 0);
  r->current_item_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

// One run of Lua: `body` as a protected call with `data`; the budget is
// reset for an outermost run. 0, or 1 with the cause in `cause`.
int run_protected(Runner* r, lua_CFunction body, void* data, std::string* cause) {
  lua_State* L = r->L;
  const int top = lua_gettop(L);
  budget_start(r);
  ++r->depth;
  lua_pushcfunction(L, body);
  lua_pushlightuserdata(L, data);
  const int rc = lua_pcall(L, 1, 0, 0);
  --r->depth;
  if (rc != LUA_OK) {
    if (r->over_steps) {
      *cause = "instruction limit";
    } else if (r->over_memory || rc == LUA_ERRMEM) {
      *cause = "memory limit";
    } else {
      const char* why = lua_tostring(L, -1);
      *cause = why != nullptr ? why : "an error that is not a text";
    }
  }
  lua_settop(L, top);
  if (r->depth == 0) r->over_steps = r->over_memory = false;
  return rc != LUA_OK ? 1 : 0;
}

void report_failure(const Runner* r, std::string_view event, std::string_view part,
                    const std::string& cause) {
  host_message(990, 480, {r->name, event, part, cause});
}

// --- load

bool valid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t more = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      more = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + more >= s.size() + (more > 0 ? 0 : 1) && i + more > s.size() - 1) return false;
    for (size_t k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

bool ends_with_nocase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i]))) {
      return false;
    }
  }
  return true;
}

// The chunk's bytes: a file for a name ending ".lua", else the script
// template of the store (a dotted name is the item, else "tagsets.NAME").
Status chunk_read(std::string_view name, std::string* out, std::string* why) {
  if (ends_with_nocase(name, kFileSuffix)) {
    std::ifstream in{std::string(name), std::ios::binary};
    if (!in) {
      *why = "the file cannot be read";
      return ST_NOT_FOUND;
    }
    std::ostringstream all;
    all << in.rdbuf();
    *out = all.str();
    return ST_OK;
  }
  const std::string item = name.find('.') != std::string_view::npos
                               ? std::string(name)
                               : std::string(kStorePrefix) + std::string(name);
  void* script = nullptr;
  Status s = store_load_object(item, &script);
  if (s < 0 || script == nullptr) {
    *why = "no stored script " + item;
    return s < 0 ? s : ST_NOT_FOUND;
  }
  for (;;) {
    ArgRecord run[2] = {arg_empty(0), arg_empty(0)};
    s = invoke_method(script, nullptr, MID_READ_CHUNK, 2, run);
    if (s == ST_END_OF_DATA) {
      s = ST_OK;
      break;
    }
    if (s < 0) break;
    if (run[0].as_ptr() != nullptr && run[1].as_int() > 0) {
      out->append(static_cast<const char*>(run[0].as_ptr()), static_cast<size_t>(run[1].as_int()));
    }
  }
  object_destroy(script);
  if (s < 0) *why = "the stored script " + item + " cannot be read";
  return s;
}

struct LoadCall {
  const std::string* bytes;
  const char* chunk_name;
  const char* mode;
};

int load_body(lua_State* L) {
  const auto* c = static_cast<const LoadCall*>(lua_touserdata(L, 1));
  Runner* r = runner_from_state(L);
  if (luaL_loadbufferx(L, c->bytes->data(), c->bytes->size(), c->chunk_name, c->mode) != LUA_OK) {
    return lua_error(L);
  }
  lua_call(L, 0, 1);
  if (lua_type(L, -1) != LUA_TTABLE) return luaL_error(L, "the chunk returns no table");
  lua_getfield(L, -1, "events");
  if (lua_type(L, -1) != LUA_TTABLE) return luaL_error(L, "its events are not a table");
  lua_pop(L, 1);
  lua_pushvalue(L, -1);
  r->tagset_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

Status runner_load(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  Runner* r = runner_of(object);
  std::string_view name;
  if (r == nullptr || count < 1 || !record_text(&args[0], &name) || name.empty()) {
    host_message(990, 4, {std::to_string(MID_RUNNER_LOAD)});
    return ST_ARG_REJECTED;
  }
  const auto flag = [&](int16_t key) {
    const ArgRecord* a = arg_find(count, args, key);
    return a != nullptr && (a->type == AT_YESNO ? a->as_yes() : a->value.flag != 0);
  };
  r->trace = flag(ARG_RUNNER_TRACE);
  r->log_loads = flag(ARG_RUNNER_TAGSET);
  r->profile = flag(ARG_RUNNER_PROFILE);
  r->name.assign(name);
  std::string bytes, why;
  if (chunk_read(name, &bytes, &why) < 0) {
    report_failure(r, "load", "read", why);
    return ST_NOT_FOUND;
  }
  const bool binary = bytes.compare(0, 4, LUA_SIGNATURE) == 0;
  if (binary && !compiled_scripts_on()) {
    report_failure(r, "load", "read",
                   "a compiled chunk, and the host setting COMPILED_SCRIPTS is off");
    return ST_ARG_REJECTED;
  }
  if (!binary && !valid_utf8(bytes)) {
    report_failure(r, "load", "read", "the text is not UTF-8");
    return ST_ARG_REJECTED;
  }
  const std::string chunk_name = "=" + r->name;
  LoadCall call{&bytes, chunk_name.c_str(), binary ? "b" : "t"};
  if (r->tagset_ref != LUA_NOREF) {
    luaL_unref(r->L, LUA_REGISTRYINDEX, r->tagset_ref);
    r->tagset_ref = LUA_NOREF;
  }
  const auto begun = std::chrono::steady_clock::now();
  std::string cause;
  if (run_protected(r, &load_body, &call, &cause) != 0) {
    report_failure(r, "load", "chunk", cause);
    return ST_ARG_REJECTED;
  }
  if (r->log_loads) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - begun)
                        .count();
    host_message(990, 482, {r->name, generic_option_on() ? "0" : std::to_string(ms)});
  }
  return ST_OK;
}

// --- settings

struct SettingsCall {
  ArgRecord* args;
  int32_t count;
};

// Pushes T.settings[key], or T.settings[lower-case id name] when that is nil.
void push_setting(lua_State* L, int settings, int16_t key) {
  lua_geti(L, settings, key);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  const char* text = nullptr;
  int32_t length = 0;
  char lower[128];
  if (hostimpl::host_id_name(key, &text, &length) < 0 || text == nullptr || length <= 0 ||
      length >= static_cast<int32_t>(sizeof lower)) {
    lua_pushnil(L);
    return;
  }
  for (int32_t i = 0; i < length; ++i) {
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  lua_pushlstring(L, lower, static_cast<size_t>(length));
  lua_gettable(L, settings);
}

int settings_body(lua_State* L) {
  auto* c = static_cast<SettingsCall*>(lua_touserdata(L, 1));
  Runner* r = runner_from_state(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, r->tagset_ref);
  if (lua_type(L, -1) == LUA_TTABLE) {
    lua_getfield(L, -1, "settings");
  } else {
    lua_pushnil(L);
  }
  const int settings = lua_gettop(L);
  const bool have = lua_type(L, settings) == LUA_TTABLE;
  for (int32_t i = 0; i < c->count; ++i) {
    ArgRecord& a = c->args[i];
    if (a.key == ARG_STRING_POOL && a.type == AT_OBJECT) continue;
    if (have) {
      push_setting(L, settings, a.key);
    } else {
      lua_pushnil(L);
    }
    const int v = lua_gettop(L);
    const int t = lua_type(L, v);
    switch (a.type) {
      case AT_INT:
        a = arg_int(a.key, t == LUA_TNUMBER    ? static_cast<int32_t>(lua_tonumber(L, v))
                           : t == LUA_TBOOLEAN ? lua_toboolean(L, v)
                                               : 0);
        break;
      case AT_DOUBLE:
        a = arg_double(a.key, t == LUA_TNUMBER ? lua_tonumber(L, v) : 0.0);
        break;
      case AT_YESNO:
        a = arg_yesno(a.key, t != LUA_TNIL && !(t == LUA_TBOOLEAN && !lua_toboolean(L, v)) &&
                                 !(t == LUA_TNUMBER && lua_tonumber(L, v) == 0));
        break;
      case AT_FLAG:
        a = arg_flag(a.key, t != LUA_TNIL && !(t == LUA_TBOOLEAN && !lua_toboolean(L, v)) &&
                                    !(t == LUA_TNUMBER && lua_tonumber(L, v) == 0)
                                ? 1
                                : 0);
        break;
      case AT_TEXT: {
        size_t length = 0;
        const char* text =
            t == LUA_TSTRING || t == LUA_TNUMBER ? lua_tolstring(L, v, &length) : nullptr;
        if (text == nullptr || length == 0) {
          a = arg_text(a.key, nullptr, 0);
        } else {
          const std::string& kept = *r->texts.emplace(text, length).first;
          a = arg_text(a.key, kept.data(), static_cast<uint32_t>(kept.size()));
        }
        break;
      }
      default:
        break;
    }
    lua_settop(L, settings);
  }
  return 0;
}

Status runner_settings(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  Runner* r = runner_of(object);
  if (r == nullptr || args == nullptr || count < 1) return ST_ARG_REJECTED;
  SettingsCall call{args, count};
  std::string cause;
  if (run_protected(r, &settings_body, &call, &cause) != 0) {
    report_failure(r, "settings", "read", cause);
    return ST_ARG_REJECTED;
  }
  return ST_OK;
}

// --- events

struct EventCall {
  const char* name;  // lower case
  bool finish;
  bool one_call;
};

// Calls the function at the top with e; pops it.
void call_with_e(lua_State* L, Runner* r) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, r->e_ref);
  lua_call(L, 1, 0);
}

int event_body(lua_State* L) {
  const auto* c = static_cast<const EventCall*>(lua_touserdata(L, 1));
  Runner* r = runner_from_state(L);
  // The picture an image event names is one the tagset may pack.
  if (!c->finish && std::strcmp(c->name, "image") == 0) {
    if (const ArgRecord* file = record_by_key(r->view, ARG_URL);
        file != nullptr && file->type == AT_TEXT && file->address != nullptr) {
      lua_package_file_named(L, std::string_view(file->text(), file->text_length()));
    }
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, r->tagset_ref);
  if (lua_type(L, -1) != LUA_TTABLE) return 0;
  lua_getfield(L, -1, "events");
  if (lua_type(L, -1) != LUA_TTABLE) return 0;
  lua_getfield(L, -1, c->name);
  const int handler = lua_gettop(L);
  if (lua_isfunction(L, handler)) {
    lua_pushvalue(L, handler);
    call_with_e(L, r);
    return 0;
  }
  if (lua_type(L, handler) != LUA_TTABLE) return 0;
  // {start = f, finish = g}: the part running; a one-call event runs both.
  if (!c->finish) {
    lua_getfield(L, handler, "start");
    if (lua_isfunction(L, -1)) {
      call_with_e(L, r);
    } else {
      lua_pop(L, 1);
    }
  }
  if (c->finish || c->one_call) {
    lua_getfield(L, handler, "finish");
    if (lua_isfunction(L, -1)) {
      call_with_e(L, r);
    } else {
      lua_pop(L, 1);
    }
  }
  return 0;
}

std::string_view slot_view(const ArgRecord* record, int32_t slot) {
  const ArgRecord& r = record[slot];
  if (r.type != AT_TEXT || r.address == nullptr) return {};
  return std::string_view(r.text(), r.text_length());
}

// 5036: {0, the variable record}, {0, the style record or nothing},
// {1830, the kept arguments}, {1776, the document}.
Status runner_event(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  Runner* r = runner_of(object);
  if (r == nullptr || args == nullptr || count < 1 || args[0].type != AT_REF ||
      args[0].address == nullptr || args[0].length < kEventRecordSlots) {
    host_message(990, 4, {std::to_string(MID_HOOK_OUTPUT)});
    return ST_ARG_REJECTED;
  }
  EventView view;
  view.record = static_cast<const ArgRecord*>(args[0].address);
  if (count > 1 && args[1].type == AT_REF && args[1].address != nullptr &&
      args[1].length >= kStyleRecordEntries) {
    view.style = static_cast<const ArgRecord*>(args[1].address);
  }
  void* document = r->attached;
  for (int32_t i = 1; i < count; ++i) {
    if (args[i].key == EVK_EXTRA_LIST && args[i].type == AT_REF) {
      view.kept = static_cast<const ArgRecord*>(args[i].address);
      view.kept_count = static_cast<int32_t>(args[i].length);
    } else if (args[i].key == ARG_FOR_DOCUMENT && args[i].type == AT_OBJECT) {
      document = args[i].as_ptr();
    }
  }
  char name[256];
  const std::string_view given = slot_view(view.record, ES_EVENT_NAME);
  const size_t length = std::min(given.size(), sizeof name - 1);
  for (size_t i = 0; i < length; ++i) {
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(given[i])));
  }
  name[length] = '\0';
  const bool finish = slot_view(view.record, ES_STATE) == "finish";
  const ArgRecord& empty = view.record[ES_EMPTY];
  EventCall call{name, finish, empty.type == AT_YESNO && empty.as_yes()};
  const EventView saved_view = r->view;
  void* saved_document = r->document;
  r->view = view;
  r->document = document;
  if (r->trace) host_message(990, 483, {r->name, name, finish ? "finish" : "start"});
  const auto begun =
      r->profile ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  std::string cause;
  const int failed = run_protected(r, &event_body, &call, &cause);
  if (r->profile) {
    Profile& p = r->profiles[name];
    ++p.calls;
    p.nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now() - begun)
                         .count();
  }
  r->view = saved_view;
  r->document = saved_document;
  if (failed != 0) {
    report_failure(r, name, finish ? "finish" : "start", cause);
    return ST_ARG_REJECTED;
  }
  return ST_OK;
}

// --- redirection, the document, items

Status runner_redirect(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  Runner* r = runner_of(object);
  std::string_view what;
  if (r == nullptr || count < 1 || !record_text(&args[0], &what)) return ST_ARG_REJECTED;
  if (what == "start_redirect") {
    r->redirects.emplace_back();
    return ST_OK;
  }
  if (what != "end_redirect" || r->redirects.empty()) return ST_ARG_REJECTED;
  r->captured = std::move(r->redirects.back());
  r->redirects.pop_back();
  r->captured_record = arg_text(0, r->captured.data(), static_cast<uint32_t>(r->captured.size()));
  if (count > 1) args[1] = arg_pointer(ARG_REDIRECT_OUT, &r->captured_record);
  return ST_OK;
}

Status runner_attach(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  Runner* r = runner_of(object);
  if (r == nullptr) return ST_ARG_REJECTED;
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].type == AT_INT) r->role = args[i].as_int();
    if (args[i].type == AT_OBJECT) r->attached = args[i].as_ptr();
  }
  return ST_OK;
}

Status runner_start(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  Runner* r = runner_of(object);
  if (r == nullptr) return ST_ARG_REJECTED;
  r->started = count > 0 && args[0].type == AT_INT ? args[0].as_int() : 1;
  return ST_OK;
}

// 5041: the by-variables of a by-group; a Lua tagset has nothing to do.
Status runner_by_variables(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

Status runner_role(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  Runner* r = runner_of(object);
  if (r == nullptr) return ST_ARG_REJECTED;
  if (count > 0 && args[0].type == AT_INT) r->role = args[0].as_int();
  return ST_OK;
}

ItemPart* item_part(void* object) {
  if (object == nullptr || item_class() == nullptr || object_class(object) != &item_class()->node) {
    return nullptr;
  }
  return reinterpret_cast<ItemPart*>(static_cast<uint8_t*>(object) +
                                     item_class()->node.private_offset);
}

int item_new_body(lua_State* L) {
  auto* p = static_cast<ItemPart*>(lua_touserdata(L, 1));
  lua_newtable(L);
  p->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

Status runner_item_new(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  Runner* r = runner_of(object);
  if (r == nullptr || count < 1) return ST_ARG_REJECTED;
  void* item = nullptr;
  Status s = object_new("rpx", "lua_item", &item);
  if (s < 0) return s;
  ItemPart* p = item_part(item);
  p->runner = r;
  r->items.insert(p);
  std::string cause;
  if (run_protected(r, &item_new_body, p, &cause) != 0) {
    r->items.erase(p);
    p->runner = nullptr;
    object_destroy(item);
    report_failure(r, "item", "new", cause);
    return ST_NO_MEMORY;
  }
  args[0] = arg_object(0, item);
  return ST_OK;
}

struct ItemCall {
  const char* function;
  int ref;           // the item's table, or LUA_NOREF
  void* dictionary;  // a host collection seen read-only, or null
};

// A dictionary's entry by name (or by position for an integer); nil when
// it has none or it is no plain value.
int dictionary_index(lua_State* L) {
  void* dictionary = lua_touserdata(L, lua_upvalueindex(1));
  ArgRecord get[2];
  if (lua_type(L, 2) == LUA_TSTRING) {
    size_t length = 0;
    const char* key = lua_tolstring(L, 2, &length);
    get[0] = arg_text(0, key, static_cast<uint32_t>(length));
  } else if (lua_type(L, 2) == LUA_TNUMBER && lua_isinteger(L, 2)) {
    get[0] = arg_int(ARG_INDEX, static_cast<int32_t>(lua_tointeger(L, 2)));
  } else {
    return 0;
  }
  get[1] = arg_empty(ARG_ITEM);
  if (invoke_method(dictionary, nullptr, MID_GET, 2, get) < 0) return 0;
  push_record(L, get[1]);
  return 1;
}

int read_only(lua_State* L) {
  return luaL_error(L, "a dictionary of the host is read-only");
}

int item_call_body(lua_State* L) {
  const auto* c = static_cast<const ItemCall*>(lua_touserdata(L, 1));
  Runner* r = runner_from_state(L);
  if (c->dictionary != nullptr) {
    lua_newtable(L);
    lua_createtable(L, 0, 2);
    lua_pushlightuserdata(L, c->dictionary);
    lua_pushcclosure(L, &dictionary_index, 1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &read_only);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_rawseti(L, LUA_REGISTRYINDEX, r->current_item_ref);
  } else if (c->ref != LUA_NOREF) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->ref);
    lua_rawseti(L, LUA_REGISTRYINDEX, r->current_item_ref);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, r->tagset_ref);
  if (lua_type(L, -1) != LUA_TTABLE) return 0;
  lua_getfield(L, -1, c->function);
  if (!lua_isfunction(L, -1)) return 0;
  lua_rawgeti(L, LUA_REGISTRYINDEX, r->current_item_ref);
  lua_call(L, 1, 0);
  return 0;
}

// 5038 makes an item (or a host dictionary, seen read-only) current and
// calls T.item_start; 6307 calls T.item_finish and clears it.
Status runner_item_step(void* object, const BindingData*, int32_t method, int32_t count,
                        ArgRecord* args) {
  Runner* r = runner_of(object);
  void* given = count > 0 && args[0].type == AT_OBJECT ? args[0].as_ptr() : nullptr;
  ItemPart* p = item_part(given);
  const bool start = method == MID_RUNNER_ITEM_START;
  // A finish without an item ends the current one.
  if (r == nullptr || (given == nullptr && start) || (p != nullptr && p->runner != r)) {
    host_message(990, 4, {std::to_string(method)});
    return ST_ARG_REJECTED;
  }
  ItemCall call{start ? "item_start" : "item_finish", p != nullptr ? p->ref : LUA_NOREF,
                p == nullptr && start ? given : nullptr};
  std::string cause;
  const int failed = run_protected(r, &item_call_body, &call, &cause);
  if (!start) {
    // The slot exists: clearing it allocates nothing.
    lua_pushboolean(r->L, 0);
    lua_rawseti(r->L, LUA_REGISTRYINDEX, r->current_item_ref);
  }
  if (failed != 0) {
    report_failure(r, call.function, "item", cause);
    return ST_ARG_REJECTED;
  }
  return ST_OK;
}

Status item_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                    ArgRecord* args) {
  ItemPart* p = instance_part<ItemPart>(object, data);
  if (p->runner != nullptr && p->runner->L != nullptr) {
    luaL_unref(p->runner->L, LUA_REGISTRYINDEX, p->ref);
    p->runner->items.erase(p);
  }
  p->runner = nullptr;
  return destroy_through_parent(object, data, count, args);
}

// --- the runner's life

Status runner_create(void* first, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  auto* r = new (std::nothrow) Runner();
  if (r == nullptr) return ST_NO_MEMORY;  // the destroy finds no runner
  instance_part<RunnerPart>(object, data)->runner = r;
  r->step_limit = option_number_or("LUASTEPS", kDefaultSteps);
  r->memory_limit = static_cast<size_t>(option_number_or("LUAMEMORY", kDefaultMemory));
  r->L = lua_newstate(&lua_allocate, r);
  if (r->L == nullptr) return ST_NO_MEMORY;
  std::string cause;
  if (run_protected(r, &sandbox_open, nullptr, &cause) != 0) {
    host_message(990, 480, {"", "sandbox", "open", cause});
    return ST_NO_MEMORY;
  }
  return ST_OK;
}

Status runner_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  Runner* r = instance_part<RunnerPart>(object, data)->runner;
  if (r != nullptr) {
    if (r->profile) {
      for (const auto& [name, p] : r->profiles) {
        host_message(990, 484,
                     {r->name, name, std::to_string(p.calls),
                      generic_option_on() ? "0" : std::to_string(p.nanoseconds / 1000000)});
      }
    }
    for (auto& [key, font] : r->fonts) {
      if (font->font != nullptr) destroy_object(font->font);
    }
    r->fonts.clear();
    // Items that outlive their runner keep no way back to it.
    for (ItemPart* item : r->items) item->runner = nullptr;
    if (r->L != nullptr) lua_close(r->L);
    delete r;
    instance_part<RunnerPart>(object, data)->runner = nullptr;
  }
  return destroy_through_parent(object, data, count, args);
}

constexpr HostMethod kRunnerMethods[] = {
    {MID_CREATE, &runner_create},
    {MID_DESTROY, &runner_destroy},
    {MID_RUNNER_LOAD, &runner_load},
    {MID_TAGSET_GET, &runner_settings},
    {MID_HOOK_OUTPUT, &runner_event},
    {MID_TAGSET_REDIRECT, &runner_redirect},
    {MID_TAGSET_ATTACH_DOC, &runner_attach},
    {MID_TAGSET_START, &runner_start},
    {MID_TAGSET_ROLE, &runner_role},
    {MID_TAGSET_BY_VARIABLES, &runner_by_variables},
    {MID_RUNNER_ITEM_NEW, &runner_item_new},
    {MID_RUNNER_ITEM_START, &runner_item_step},
    {MID_RUNNER_ITEM_FINISH, &runner_item_step},
};

constexpr HostMethod kItemMethods[] = {{MID_DESTROY, &item_destroy}};

// The spreadsheet's runner ("rpx"/"luatagset"): the same runner, made with
// {0: the driver}, {0: the companion}, {2327: the shared output}, {139};
// its tagset also sees `zip` and `xml` (the package of the driver's body
// file).
Status package_runner_create(void* first, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  Runner* r = runner_of(object);
  if (r == nullptr || r->L == nullptr) return ST_NO_MEMORY;
  // The first object of key 0 after the instance record is the driver.
  void* driver = nullptr;
  for (int32_t i = 1; i < count && driver == nullptr; ++i) {
    if (args[i].key == 0 && args[i].type == AT_OBJECT) driver = args[i].as_ptr();
  }
  struct Open {
    void* driver;
  } open{driver};
  const auto body = [](lua_State* L) -> int {
    const auto* o = static_cast<const Open*>(lua_touserdata(L, 1));
    lua_package_open(L, o->driver, [](lua_State* state) -> void* {
      return script_document_of(runner_from_state(state));
    });
    return 0;
  };
  std::string cause;
  if (run_protected(r, body, &open, &cause) != 0) {
    host_message(990, 480, {"", "sandbox", "open", cause});
    return ST_NO_MEMORY;
  }
  return ST_OK;
}

constexpr HostMethod kPackageRunnerMethods[] = {{MID_CREATE, &package_runner_create}};

// --- the event class of scripted tagsets

struct StyleCall {
  const char* name;
  size_t length;
  ArgRecord* answer;
  const std::string* kept = nullptr;
};

int style_body(lua_State* L) {
  auto* c = static_cast<StyleCall*>(lua_touserdata(L, 1));
  Runner* r = runner_from_state(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, r->tagset_ref);
  if (lua_type(L, -1) != LUA_TTABLE) return 0;
  lua_getfield(L, -1, "styles");
  if (lua_type(L, -1) != LUA_TTABLE) return 0;
  lua_pushlstring(L, c->name, c->length);
  lua_gettable(L, -2);
  size_t length = 0;
  const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
  if (text != nullptr && length > 0) {
    c->kept = &*r->texts.emplace(text, length).first;
  }
  return 0;
}

EventPart* event_part(void* object, const BindingData* data) {
  return instance_part<EventPart>(object, data);
}

Status event_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  std::string_view name;
  if (!record_text(arg_find(count, args, ARG_EVENT_NAME_KEY), &name)) {
    host_message(990, 4, {std::to_string(MID_CREATE)});
    return ST_ARG_REJECTED;
  }
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  EventPart* p = event_part(object, data);
  p->name = static_cast<char*>(std::malloc(name.size() + 1));
  if (p->name == nullptr) return ST_NO_MEMORY;
  std::memcpy(p->name, name.data(), name.size());
  p->name[name.size()] = '\0';
  p->name_length = name.size();
  const ArgRecord* tagset = arg_find(count, args, ARG_TAGSET);
  if (tagset != nullptr && tagset->type == AT_OBJECT) p->tagset = tagset->as_ptr();
  return ST_OK;
}

Status event_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  EventPart* p = event_part(object, data);
  std::free(p->name);
  p->name = nullptr;
  return destroy_through_parent(object, data, count, args);
}

// 5035: 380 from T.styles[name], 2342 no, anything else its empty answer.
Status event_settings(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  EventPart* p = event_part(object, data);
  for (int32_t i = 0; i < count; ++i) {
    ArgRecord& a = args[i];
    if (a.key == ARG_STRING_POOL && a.type == AT_OBJECT) continue;
    switch (a.type) {
      case AT_TEXT:
      case AT_INT:
      case AT_YESNO:
      case AT_FLAG:
        arg_write(a, a.key, a.type, 0);
        break;
      default:
        break;
    }
    if (a.key != ARG_SCOPE_ELEMENT || a.type != AT_TEXT || p->name == nullptr) continue;
    if (p->style_asked == 0) {
      Runner* r = runner_of(p->tagset);
      if (r == nullptr) continue;
      StyleCall call{p->name, static_cast<size_t>(p->name_length), &a};
      std::string cause;
      if (run_protected(r, &style_body, &call, &cause) != 0) {
        report_failure(r, p->name, "style", cause);
        return ST_ARG_REJECTED;
      }
      p->style = call.kept;
      p->style_asked = 1;
    }
    if (p->style != nullptr) {
      a.length = p->style->size();
      a.address = const_cast<char*>(p->style->data());
    }
  }
  return ST_OK;
}

constexpr HostMethod kEventMethods[] = {
    {MID_CREATE, &event_create},
    {MID_DESTROY, &event_destroy},
    {MID_TAGSET_GET, &event_settings},
};

}  // namespace

void lua_runner_classes_start() {
  runner_class() = host_class_define({"RPX", "LUA", "RPX.RPX", sizeof(RunnerPart), kRunnerMethods,
                                      static_cast<uint32_t>(std::size(kRunnerMethods))});
  host_class_define({"RPX", "LUATAGSET", "RPX.LUA", 0, kPackageRunnerMethods,
                     static_cast<uint32_t>(std::size(kPackageRunnerMethods))});
  item_class() = host_class_define({"RPX", "LUA_ITEM", "RPX.RPX", sizeof(ItemPart), kItemMethods,
                                    static_cast<uint32_t>(std::size(kItemMethods))});
  // RPX.RPX has no fields: the event's part starts the instance data.
  static const AttrRow kEventAttributes[] = {
      host_attr_row(ARG_EVENT_NAME_KEY, static_cast<int32_t>(offsetof(EventPart, name_length)),
                    ATTR_PLAIN, AT_TEXT)};
  event_class() =
      host_class_define({"SCRIPT", "EVENT", "RPX.RPX", sizeof(EventPart), kEventMethods,
                         static_cast<uint32_t>(std::size(kEventMethods)), kEventAttributes, 1});
}

}  // namespace qor::host
