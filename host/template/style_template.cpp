// The host's side of TEMPLATE.STYLE. A style template holds style elements
// (style templates themselves, kept as its nested definitions under their
// names) and, like each element, a list of attribute settings. Method 868
// keeps a copy of each setting it is handed: by attribute id in the first
// list, by quoted attribute name in the second, in the order first written;
// a later setting of the same attribute replaces the earlier one in place.
// A literal word is tried as a colour specification and keeps the colour's
// bytes with the setting.
#include "host/template/style_template.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <vector>

#include "common/abi/css.h"
#include "common/abi/style_template.h"
#include "common/colour.h"
#include "common/invoke.h"
#include "common/support.h"
#include "host/expr/expr.h"
#include "host/internal.h"
#include "host/services.h"
#include "host/template/frame_reader.h"
#include "host/template/template_instance.h"

namespace qor::host {
namespace {

bool flag_of(void* object, int16_t attribute);
std::string id_text(int32_t id);

StylePart* style_part(void* object) {
  return style_part_of(template_part(object));
}

// The settings of an element live in blocks the element owns, each twice
// the size of the one before: a stylesheet gives thousands of elements
// tens of settings each, which are then near each other in memory and made
// and freed a block at a time rather than one by one.
struct SettingBlock {
  SettingBlock* older;
  uint32_t used;
  uint32_t capacity;
  StyleAttributeSetting* items() { return reinterpret_cast<StyleAttributeSetting*>(this + 1); }
};
static_assert(sizeof(SettingBlock) % alignof(StyleAttributeSetting) == 0);
constexpr uint32_t kFirstBlockSettings = 4;
constexpr uint32_t kLargestBlockSettings = 64;

StyleAttributeSetting* setting_new(StylePart* style) {
  auto* block = static_cast<SettingBlock*>(style->setting_blocks);
  if (block == nullptr || block->used == block->capacity) {
    const uint32_t capacity = block == nullptr
                                  ? kFirstBlockSettings
                                  : std::min(2 * block->capacity, kLargestBlockSettings);
    HostAllocator* a = host_allocator();
    auto* grown = static_cast<SettingBlock*>(
        a->allocate(a, sizeof(SettingBlock) + capacity * sizeof(StyleAttributeSetting), 0, 0));
    if (grown == nullptr) return nullptr;
    *grown = SettingBlock{block, 0, capacity};
    style->setting_blocks = grown;
    block = grown;
  }
  return &block->items()[block->used++];
}

void setting_blocks_release(StylePart* style) {
  for (auto* block = static_cast<SettingBlock*>(style->setting_blocks); block != nullptr;) {
    SettingBlock* older = block->older;
    host_allocator()->free(host_allocator(), block, 0, FREE_UNSIZED);
    block = older;
  }
  style->setting_blocks = nullptr;
}

bool owns_expression(const StyleAttributeSetting& s) {
  return s.value_kind == SVK_REFERENCE && s.reference_kind == SRK_EXPRESSION &&
         s.unit.compiled != nullptr;
}

// What a setting owns besides its place in the element's blocks.
void setting_release(StyleAttributeSetting* s) {
  if (owns_expression(*s)) expr_free(s->unit.compiled);
  s->unit.compiled = nullptr;
}

void settings_release(StyleAttributeSetting* s) {
  while (s != nullptr) {
    StyleAttributeSetting* next = s->next;
    setting_release(s);
    s = next;
  }
}

uint8_t byte_of(double fraction) {
  if (!(fraction > 0)) return 0;
  return fraction >= 1 ? 255 : static_cast<uint8_t>(fraction * 255 + 0.5);
}

// The colours of literal words resolved lately. The colour cache keeps a
// colour text's first reading for as long as the name tables live, so a
// text read once gives the same colour again while they do: a stylesheet
// sets its few colour texts thousands of times, and each is read here
// from the text and the word it was interned as, without the colour cache
// and its slot lookup. An entry holds a copy of its text, so a word freed
// and another made in its place is never taken for it.
struct ColourMemoEntry {
  const HostString* word;
  uint64_t generation;
  uint32_t length;
  char text[32];
  uint8_t colour[4];
};
constexpr size_t kColourMemoSize = 64;
thread_local std::array<ColourMemoEntry, kColourMemoSize> t_colour_memo{};

ColourMemoEntry& colour_memo_entry(const HostString* word) {
  const auto at = reinterpret_cast<uintptr_t>(word);
  return t_colour_memo[((at >> 4) ^ (at >> 10)) & (kColourMemoSize - 1)];
}

bool colour_memo_holds(const ColourMemoEntry& e, const HostString* word, uint64_t generation) {
  return e.word == word && e.generation == generation && e.length == word->length &&
         std::memcmp(e.text, word->text, word->length) == 0;
}

// The colour of a literal word, "_" read as a blank ("light_gray").
void resolve_colour(StyleAttributeSetting* s) {
  s->argument.string = nullptr;
  const HostString* word = s->value.string;
  if (word == nullptr || word->length == 0) {
    s->argument.colour[4] = kStyleColourNone;
    return;
  }
  const uint64_t generation = name_tables_generation();
  ColourMemoEntry& memo = colour_memo_entry(word);
  if (colour_memo_holds(memo, word, generation)) {
    std::memcpy(s->argument.colour, memo.colour, 4);
    s->argument.colour[4] = kStyleColourValid;
    return;
  }
  std::string text(word->text, word->length);
  for (char& c : text) {
    if (c == '_') c = ' ';
  }
  ColourValue value{};
  value.model = CM_RGBA;
  const int32_t kind = colour_spec_parse(text.data(), static_cast<int32_t>(text.size()), &value, 0);
  // An unknown text is read again each time: it may be one the cache had
  // no room for.
  if (kind == CK_UNKNOWN) {
    s->argument.colour[4] = kStyleColourNone;
    return;
  }
  s->argument.colour[0] = byte_of(value.c[0]);
  s->argument.colour[1] = byte_of(value.c[1]);
  s->argument.colour[2] = byte_of(value.c[2]);
  s->argument.colour[3] = byte_of(value.fourth);
  s->argument.colour[4] = kStyleColourValid;
  if (word->length <= sizeof memo.text) {
    memo.word = word;
    memo.generation = generation;
    memo.length = word->length;
    std::memcpy(memo.text, word->text, word->length);
    std::memcpy(memo.colour, s->argument.colour, 4);
  }
}

bool same_name(const StyleAttributeSetting& a, const StyleAttributeSetting& b) {
  return hostimpl::host_text_equal_nocase(
             a.attribute_name->text, static_cast<int32_t>(a.attribute_name->length),
             b.attribute_name->text, static_cast<int32_t>(b.attribute_name->length)) != 0;
}

// The first list by attribute id, kept beside the list once it is long
// enough for a scan to cost (a stylesheet gives one element hundreds of
// settings, most of them replacing earlier ones): an open-addressed table
// at most half full, in one block with the list's last entry, for
// appending.
struct SettingIndex {
  struct Slot {
    int32_t attribute;
    StyleAttributeSetting* setting;  // null: a free slot
  };
  size_t capacity;  // a power of two
  size_t used;
  StyleAttributeSetting* last;
  Slot* slots() { return reinterpret_cast<Slot*>(this + 1); }
};
static_assert(sizeof(SettingIndex) % alignof(SettingIndex::Slot) == 0);
constexpr int32_t kIndexedFrom = 8;

SettingIndex* index_new(size_t capacity) {
  void* block =
      ::operator new(sizeof(SettingIndex) + capacity * sizeof(SettingIndex::Slot), std::nothrow);
  if (block == nullptr) return nullptr;
  auto* x = new (block) SettingIndex{capacity, 0, nullptr};
  for (size_t i = 0; i < capacity; ++i) new (&x->slots()[i]) SettingIndex::Slot{0, nullptr};
  return x;
}

void index_free(SettingIndex* x) {
  ::operator delete(x);
}

SettingIndex::Slot* index_probe(SettingIndex* x, int32_t attribute) {
  const size_t mask = x->capacity - 1;
  // Fibonacci hashing spreads the clustered attribute ids over the table.
  const uint64_t h = static_cast<uint32_t>(attribute) * 0x9E3779B97F4A7C15ull;
  for (size_t i = static_cast<size_t>(h >> 32) & mask;; i = (i + 1) & mask) {
    SettingIndex::Slot& slot = x->slots()[i];
    if (slot.setting == nullptr || slot.attribute == attribute) return &slot;
  }
}

// Adds a setting unless its attribute is indexed already (the first of a
// list's equal attributes is the one a replacement finds); the index,
// moved when it grew, or null when it could not grow.
SettingIndex* index_add(SettingIndex* x, StyleAttributeSetting* s) {
  if (2 * (x->used + 1) > x->capacity) {
    SettingIndex* grown = index_new(2 * x->capacity);
    if (grown == nullptr) {
      index_free(x);
      return nullptr;
    }
    grown->used = x->used;
    grown->last = x->last;
    for (size_t i = 0; i < x->capacity; ++i) {
      const SettingIndex::Slot& slot = x->slots()[i];
      if (slot.setting != nullptr) *index_probe(grown, slot.attribute) = slot;
    }
    index_free(x);
    x = grown;
  }
  SettingIndex::Slot* slot = index_probe(x, s->attribute);
  if (slot->setting == nullptr) {
    *slot = {s->attribute, s};
    ++x->used;
  }
  return x;
}

SettingIndex* setting_index(StylePart* style) {
  return static_cast<SettingIndex*>(style->setting_index);
}

void setting_index_release(StylePart* style) {
  if (SettingIndex* x = setting_index(style)) index_free(x);
  style->setting_index = nullptr;
}

// Adds a setting to the element's index, if it has one; without memory for
// a larger one, the element goes on without.
void setting_index_add(StylePart* style, StyleAttributeSetting* s) {
  SettingIndex* x = setting_index(style);
  if (x == nullptr) return;
  x = index_add(x, s);
  if (x != nullptr) x->last = s;
  style->setting_index = x;
}

// The index of a list that has grown long, made on first need (a loaded
// element's list too).
SettingIndex* setting_index_for(StylePart* style) {
  if (SettingIndex* x = setting_index(style)) return x;
  if (style->setting_count < kIndexedFrom) return nullptr;
  SettingIndex* x = index_new(32);
  for (StyleAttributeSetting* s = style->settings; x != nullptr && s != nullptr; s = s->next) {
    x = index_add(x, s);
    if (x != nullptr) x->last = s;
  }
  style->setting_index = x;
  return x;
}

// The setting of the same attribute in its list, or null; *tail is the
// list's last link when there is none.
StyleAttributeSetting* setting_find(StylePart* style, const StyleAttributeSetting& s,
                                    StyleAttributeSetting*** tail) {
  const bool named = s.attribute_name != nullptr;
  if (!named) {
    // A long list has its index already: probed at once.
    SettingIndex* x = setting_index(style);
    if (x == nullptr) x = setting_index_for(style);
    if (x != nullptr) {
      SettingIndex::Slot* slot = index_probe(x, s.attribute);
      *tail = x->last != nullptr ? &x->last->next : &style->settings;
      return slot->setting;
    }
  }
  StyleAttributeSetting** link = named ? &style->named_settings : &style->settings;
  for (; *link != nullptr; link = &(*link)->next) {
    const StyleAttributeSetting& o = **link;
    if (named ? o.attribute_name != nullptr && same_name(o, s)
              : o.attribute_name == nullptr && o.attribute == s.attribute) {
      return *link;
    }
  }
  *tail = link;
  return nullptr;
}

// Whether a stored setting is what keeping a copy of `given` would make
// of it: the same bytes, the colour a literal's text gave aside (the same
// text gives the same colour).
bool same_setting(const StyleAttributeSetting& stored, const StyleAttributeSetting& given) {
  if (owns_expression(given) || owns_expression(stored)) return false;
  // Compared in place: the fields before the argument, the argument unless
  // a literal's, and the fields after it; the link aside.
  static_assert(offsetof(StyleAttributeSetting, next) == 0);
  constexpr size_t kFrom = offsetof(StyleAttributeSetting, attribute_name);
  constexpr size_t kArgument = offsetof(StyleAttributeSetting, argument);
  constexpr size_t kAfter = kArgument + sizeof(StyleAttributeSetting::argument);
  const auto* a = reinterpret_cast<const unsigned char*>(&stored);
  const auto* b = reinterpret_cast<const unsigned char*>(&given);
  return std::memcmp(a + kFrom, b + kFrom, kArgument - kFrom) == 0 &&
         (given.value_kind == SVK_LITERAL ||
          std::memcmp(a + kArgument, b + kArgument, kAfter - kArgument) == 0) &&
         std::memcmp(a + kAfter, b + kAfter, sizeof(StyleAttributeSetting) - kAfter) == 0;
}

// Keeps a copy of a setting, replacing an earlier one of its attribute in
// its place in the list. A stylesheet sets the same values again and
// again: a setting equal to the one it replaces leaves that one as it is.
// `old` and `tail` are what setting_find gave for the attribute.
Status setting_store(StylePart* style, const StyleAttributeSetting* given,
                     StyleAttributeSetting* old, StyleAttributeSetting** tail) {
  if (old != nullptr && same_setting(*old, *given)) return ST_OK;
  StyleAttributeSetting* copy = old;
  if (copy == nullptr) {
    copy = setting_new(style);
    if (copy == nullptr) return ST_NO_MEMORY;
  } else if (owns_expression(*old)) {
    expr_free(old->unit.compiled);
  }
  StyleAttributeSetting* const next = old != nullptr ? old->next : nullptr;
  *copy = *given;
  copy->next = next;
  // The compiled expression stays the caller's: the copy compiles its own.
  if (owns_expression(*given)) {
    std::string error;
    copy->unit.compiled = nullptr;
    if (expr_compile(expr_to_text(given->unit.compiled), &copy->unit.compiled, &error) < 0) {
      copy->unit.compiled = nullptr;
    }
  }
  if (copy->value_kind == SVK_LITERAL) resolve_colour(copy);
  if (old != nullptr) return ST_OK;
  *tail = copy;
  if (copy->attribute_name != nullptr) {
    ++style->named_count;
    return ST_OK;
  }
  ++style->setting_count;
  // A list just grown long enough is indexed with its new setting.
  if (setting_index(style) == nullptr) {
    setting_index_for(style);
  } else {
    setting_index_add(style, copy);
  }
  return ST_OK;
}

Status setting_apply(void* object, const StyleAttributeSetting* given) {
  if (given->value_kind <= SVK_NONE || given->value_kind >= kStyleValueKindCount) {
    return ST_ARG_REJECTED;
  }
  StylePart* style = style_part(object);
  StyleAttributeSetting** tail = nullptr;
  StyleAttributeSetting* old = setting_find(style, *given, &tail);
  return setting_store(style, given, old, tail);
}

// 868: {0, type 7, the setting}.
Status style_set_setting(void* object, const BindingData*, int32_t, int32_t count,
                         ArgRecord* args) {
  if (args == nullptr || count < 1 || args[0].type != AT_POINTER || args[0].as_ptr() == nullptr) {
    return ST_ARG_REJECTED;
  }
  return setting_apply(object, static_cast<const StyleAttributeSetting*>(args[0].as_ptr()));
}

// --- 3003: an attribute given as text, as the stylesheet reader writes it

// How the definition language holds the text of each attribute the reader
// sets; attributes not listed hold texts.
enum TextForm { TF_TEXT, TF_COLOUR, TF_LENGTH, TF_JUST, TF_WEIGHT, TF_STYLE, TF_KEYWORD };
struct TextFormRow {
  int32_t attribute;
  TextForm form;
};
constexpr TextFormRow kTextForms[] = {
    {427, TF_COLOUR},   {666, TF_COLOUR},   {2080, TF_COLOUR},  {2925, TF_COLOUR},
    {2926, TF_COLOUR},  {3200, TF_COLOUR},  {3201, TF_COLOUR},  {3577, TF_COLOUR},
    {3578, TF_COLOUR},  {3579, TF_COLOUR},  {3580, TF_COLOUR},  {675, TF_LENGTH},
    {690, TF_LENGTH},   {2079, TF_LENGTH},  {2273, TF_LENGTH},  {2893, TF_LENGTH},
    {3585, TF_LENGTH},  {3586, TF_LENGTH},  {3587, TF_LENGTH},  {3588, TF_LENGTH},
    {3906, TF_LENGTH},  {3907, TF_LENGTH},  {3908, TF_LENGTH},  {3909, TF_LENGTH},
    {3947, TF_LENGTH},  {3948, TF_LENGTH},  {3949, TF_LENGTH},  {3950, TF_LENGTH},
    {5883, TF_LENGTH},  {5884, TF_LENGTH},  {5885, TF_LENGTH},  {5886, TF_LENGTH},
    {673, TF_LENGTH},   {6077, TF_LENGTH},  {3919, TF_LENGTH},  {3410, TF_LENGTH},
    {2927, TF_LENGTH},  {1716, TF_LENGTH},  {3945, TF_LENGTH},  {3974, TF_LENGTH},
    {273, TF_JUST},     {274, TF_JUST},     {3411, TF_WEIGHT},  {3412, TF_STYLE},
    {770, TF_KEYWORD},  {2833, TF_KEYWORD}, {3581, TF_KEYWORD}, {3582, TF_KEYWORD},
    {3583, TF_KEYWORD}, {3584, TF_KEYWORD}, {3946, TF_KEYWORD}, {3898, TF_KEYWORD},
    {3902, TF_KEYWORD}, {3903, TF_KEYWORD}, {3922, TF_KEYWORD}, {3932, TF_KEYWORD},
    {4476, TF_KEYWORD}, {5880, TF_KEYWORD}, {5881, TF_KEYWORD}, {3916, TF_KEYWORD},
};

// The forms by attribute number, for the numbers the table uses.
constexpr int32_t kTextFormLimit = 6078;
constexpr auto kTextFormIndex = [] {
  std::array<uint8_t, kTextFormLimit> index{};
  for (const TextFormRow& r : kTextForms) index[static_cast<size_t>(r.attribute)] = r.form;
  return index;
}();

TextForm text_form(int32_t attribute) {
  if (attribute <= 0 || attribute >= kTextFormLimit) return TF_TEXT;
  return static_cast<TextForm>(kTextFormIndex[static_cast<size_t>(attribute)]);
}

// Length units as the stylesheet reader writes them, with their codes.
struct UnitWord {
  std::string_view word;
  int32_t unit;
};
constexpr UnitWord kLengthUnits[] = {{"pt", SU_PT}, {"pc", SU_PC}, {"in", SU_IN},
                                     {"cm", SU_CM}, {"mm", SU_MM}, {"em", SU_EM},
                                     {"px", SU_PX}, {"ex", SU_EX}, {"%", SU_PCT}};

// A unit word of a character or two as one number: its characters' bytes.
constexpr uint32_t unit_key(std::string_view word) {
  uint32_t key = 0;
  for (char c : word) key = key << 8 | static_cast<uint8_t>(c);
  return key;
}
// The keys of kLengthUnits, in its order.
constexpr auto kLengthUnitKeys = [] {
  std::array<uint32_t, std::size(kLengthUnits)> keys{};
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = unit_key(kLengthUnits[i].word);
  return keys;
}();

// The code of a unit word of kLengthUnits, SU_NONE for none, -1 for any
// other text. Units are a character or two: compared as one number each.
constexpr int32_t length_unit_code(std::string_view unit) {
  if (unit.empty()) return SU_NONE;
  if (unit.size() > 2) return -1;
  const uint32_t key = unit_key(unit);
  for (size_t i = 0; i < kLengthUnitKeys.size(); ++i) {
    if (kLengthUnitKeys[i] == key && kLengthUnits[i].word.size() == unit.size()) {
      return kLengthUnits[i].unit;
    }
  }
  return -1;
}
static_assert(length_unit_code("pt") == SU_PT && length_unit_code("%") == SU_PCT &&
              length_unit_code("") == SU_NONE && length_unit_code("p") == -1 &&
              length_unit_code("ptx") == -1 && length_unit_code("%%") == -1 &&
              length_unit_code(std::string_view("%\0", 2)) == -1);

constexpr const char* kWeightWords[] = {"medium",    "extra_light", "light",      "demi_light",
                                        "demi_bold", "bold",        "extra_bold", "black"};
constexpr const char* kStyleWords[] = {"roman", "italic", "slant"};

int32_t code_of(std::string_view text, const char* const* words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (text == words[i]) return static_cast<int32_t>(i);
  }
  return -1;
}

// Whether an interned value holds the text: then it is what interning the
// text gives (there is one value per text).
bool same_text(const HostString* value, std::string_view text) {
  if (value == nullptr || value->length != text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (value->text[i] != text[i]) return false;
  }
  return true;
}

// A length "12.5pt": the trimmed number text, its value and unit (the
// interned number text of the setting it replaces when that is the same).
// False for a text the language cannot hold as a length.
bool read_length(std::string_view text, void* pool, const StyleAttributeSetting* old,
                 StyleAttributeSetting* s) {
  size_t a = 0;
  while (a < text.size() && text[a] == ' ') ++a;
  size_t b = a;
  if (b < text.size() && (text[b] == '-' || text[b] == '+')) ++b;
  while (b < text.size() && ((text[b] >= '0' && text[b] <= '9') || text[b] == '.')) ++b;
  const std::string_view number = text.substr(a, b - a);
  const std::string_view unit = text.substr(b);
  if (number.empty() || number.size() > 63) return false;
  if (number.size() == 1 && (number[0] == '-' || number[0] == '+')) return false;
  const int32_t code = length_unit_code(unit);
  if (code < 0) return false;
  s->value_kind = SVK_LENGTH;
  s->unit.unit = code;
  // The setting this one replaces mostly has the same number text: then its
  // value and interned text are what reading the text again would give.
  const HostString* known =
      old != nullptr && old->value_kind == SVK_LENGTH ? old->number_text : nullptr;
  if (same_text(known, number)) {
    s->number = old->number;
    s->number_text = const_cast<HostString*>(known);
    return true;
  }
  // The value as strtod reads the digits: from_chars rounds the same way,
  // but takes no '+' and nothing at all for a lone point.
  const std::string_view digits = number[0] == '+' ? number.substr(1) : number;
  double value = 0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc()) {
    value = 0;
  }
  s->number = value;
  s->number_text =
      hostimpl::host_string_intern(pool, number.data(), static_cast<uint32_t>(number.size()));
  return true;
}

std::vector<std::string>* g_text_settings = nullptr;

// 3003: {the attribute number, counted text}, {2267, 2 for a fileref name,
// else -1}. The text becomes the setting the definition language reads for
// that attribute.
Status style_set_text(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 1 || args[0].type != AT_TEXT || args[0].key <= 0) {
    return ST_ARG_REJECTED;
  }
  // The reader gives the value type second: found there without a scan.
  const ArgRecord* type =
      count >= 2 && args[1].key == ARG_STYLE_VALUE_TYPE && args[0].key != ARG_STYLE_VALUE_TYPE
          ? &args[1]
          : arg_find(count, args, ARG_STYLE_VALUE_TYPE);
  const bool fileref = type != nullptr && type->as_int() == kStyleValueTypeFileref;
  const std::string_view text(args[0].text() != nullptr ? args[0].text() : "",
                              args[0].text_length());
  if (g_text_settings != nullptr) {
    g_text_settings->push_back(std::to_string(args[0].key) + " '" + std::string(text) + "' " +
                               std::to_string(type != nullptr ? type->as_int() : 0));
  }
  TemplatePart* const part = template_part(object);
  void* pool = part->string_pool;
  // The setting this one replaces mostly holds the same text: its interned
  // value is the one interning would give.
  // It is found once, for the text and for storing the setting.
  StylePart* const style = style_part_of(part);
  StyleAttributeSetting** tail = nullptr;
  StyleAttributeSetting* old = nullptr;
  {
    StyleAttributeSetting probe;
    probe.attribute = args[0].key;
    probe.attribute_name = nullptr;
    old = setting_find(style, probe, &tail);
  }
  // It is read after the text: its memory is asked for now.
  if (old != nullptr) __builtin_prefetch(old);
  const auto intern = [&](std::string_view t) {
    const HostString* known =
        old != nullptr && (old->value_kind == SVK_TEXT || old->value_kind == SVK_LITERAL)
            ? old->value.string
            : nullptr;
    return same_text(known, t)
               ? const_cast<HostString*>(known)
               : hostimpl::host_string_intern(pool, t.data(), static_cast<uint32_t>(t.size()));
  };
  // Cleared with wide stores (an empty setting copied), not a string
  // instruction: this runs for every declaration of a stylesheet.
  static constexpr StyleAttributeSetting kEmpty{};
  StyleAttributeSetting s;
  std::memcpy(&s, &kEmpty, sizeof s);
  s.attribute = args[0].key;
  bool held = true;
  if (text == "_undef_") {
    s.value_kind = SVK_UNDEFINED;
  } else if (fileref) {
    s.value_kind = SVK_TEXT;
    s.value.string = intern(text);
    s.reference_kind = 1;
  } else {
    switch (text_form(s.attribute)) {
      case TF_COLOUR:
        s.value_kind = SVK_LITERAL;
        s.value.string = intern(text);
        held = !text.empty();
        break;
      case TF_KEYWORD:
        // A keyword of the attribute's set: an unquoted text.
        s.value_kind = SVK_TEXT;
        s.value.string = intern(text);
        s.reference_kind = 1;
        held = !text.empty();
        break;
      case TF_LENGTH:
        held = read_length(text, pool, old, &s);
        break;
      case TF_JUST: {
        const char first = text.empty() ? '\0' : static_cast<char>(std::toupper(text[0]));
        held = std::string_view("LRCJTMB").find(first) != std::string_view::npos;
        s.value_kind = SVK_JUST;
        s.value.number = first;
        break;
      }
      case TF_WEIGHT:
        s.value_kind = SVK_WEIGHT;
        s.weight = code_of(text, kWeightWords, std::size(kWeightWords));
        held = s.weight >= 0;
        break;
      case TF_STYLE:
        s.value_kind = SVK_STYLE;
        s.style = code_of(text, kStyleWords, std::size(kStyleWords));
        held = s.style >= 0;
        break;
      case TF_TEXT:
        s.value_kind = SVK_TEXT;
        s.value.string = intern(text);
        break;
    }
  }
  if (!held) {
    host_message(990, 446, {id_text(s.attribute), text});
    return ST_ARG_REJECTED;
  }
  return setting_store(style, &s, old, tail);
}

// The stylesheet reader's media-query list of a template, and the labels it
// holds, go with the template; an element only points at its label.
void media_list_release(void* object) {
  StylePart* style = style_part(object);
  void* list = style->media_queries;
  style->media_queries = nullptr;
  if (list == nullptr || flag_of(object, ATTR_STYLE_CONTEXT)) return;
  ArgRecord count = arg_int(0, 0);
  invoke_method(list, nullptr, MID_COUNT, 1, &count);
  for (int32_t i = 1; i <= count.as_int(); ++i) {
    ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
    if (invoke_method(list, nullptr, MID_GET, 2, get) >= 0 && get[1].as_ptr() != nullptr) {
      host_allocator()->free(host_allocator(), get[1].as_ptr(), 0, FREE_UNSIZED);
    }
  }
  destroy_object(list);
}

Status style_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  TemplatePart* part = template_part(object);
  StylePart* style = style_part_of(part);
  media_list_release(object);
  settings_release(style->settings);
  settings_release(style->named_settings);
  setting_blocks_release(style);
  setting_index_release(style);
  style->settings = style->named_settings = nullptr;
  style->setting_count = style->named_count = 0;
  // What the compile state owns besides the base template's record, which
  // the base template releases.
  if (part->scratch != nullptr && part->scratch->record_size == sizeof(StyleParseState)) {
    auto* st = reinterpret_cast<StyleParseState*>(part->scratch);
    if (owns_expression(st->setting)) expr_free(st->setting.unit.compiled);
    st->setting.unit.compiled = nullptr;
    if (st->media != nullptr) host_allocator()->free(host_allocator(), st->media, 0, FREE_UNSIZED);
    st->media = nullptr;
  }
  return destroy_through_parent(object, data, count, args);
}

// --- the load (184): the style frame after the base template's

Status read_short(const FrameReader& f, int32_t* out) {
  int16_t v = 0;
  const Status s = reader_get_i16(f.r, &v);
  *out = v;
  return s;
}

Status read_unit(const FrameReader& f, int32_t* out) {
  Status s = read_short(f, out);
  return s >= 0 && (*out < 0 || *out >= kStyleUnitCount) ? ST_LOAD_FAILED : s;
}

// A small code (weight, style, width, switch, justification letter).
Status read_code(const FrameReader& f, int32_t* out) {
  return read_short(f, out);
}

Status read_reference(const FrameReader& f, StyleAttributeSetting* s) {
  int32_t argument = 0, zero = 0;
  Status st = f.string(&s->value.string);
  if (st >= 0) st = reader_get_i32(f.r, &argument);
  if (st >= 0) st = reader_get_i32(f.r, &zero);
  if (st >= 0) st = read_short(f, &s->reference_kind);
  if (st < 0) return st;
  if (argument < 0) {
    s->referenced_attribute = -argument;
  } else {
    st = load_context_value(*f.strings, argument, &s->argument.string);
  }
  if (st < 0 || s->reference_kind != SRK_EXPRESSION) return st;
  // An expression that was never compiled is stored empty.
  int32_t total = 0, chunks = 0;
  const int32_t at = f.r->position;
  st = reader_get_i32(f.r, &total);
  if (st >= 0) st = reader_get_i32(f.r, &chunks);
  if (st < 0) return st;
  if (total == 0 && chunks == 0) return ST_OK;
  f.r->position = at;
  return f.expression(&s->unit.compiled);
}

Status read_literal(const FrameReader& f, StyleAttributeSetting* s) {
  int32_t kind = 0;
  Status st = f.string(&s->value.string);
  if (st >= 0) st = read_short(f, &kind);
  if (st < 0) return st;
  s->argument.string = nullptr;
  s->argument.colour[4] = static_cast<uint8_t>(kind);
  if (kind != kStyleColourValid && kind != 0) return ST_OK;
  for (int i = 0; st >= 0 && i < 4; ++i) {
    int32_t byte = 0;
    st = read_short(f, &byte);
    s->argument.colour[i] = static_cast<uint8_t>(byte);
  }
  return st;
}

Status read_value(const FrameReader& f, StyleAttributeSetting* s) {
  Status st = ST_OK;
  switch (s->value_kind) {
    case SVK_REFERENCE:
      return read_reference(f, s);
    case SVK_LITERAL:
      return read_literal(f, s);
    case SVK_FONT:
      st = f.string(&s->value.string);
      if (st >= 0) st = f.string(&s->number_text);
      if (st >= 0) st = reader_get_f64(f.r, &s->number);
      if (st >= 0) st = read_unit(f, &s->unit.unit);
      if (st >= 0) st = read_code(f, &s->weight);
      if (st >= 0) st = read_code(f, &s->style);
      if (st >= 0) st = read_code(f, &s->width);
      return st;
    case SVK_LENGTH:
      st = reader_get_f64(f.r, &s->number);
      if (st >= 0) st = f.string(&s->number_text);
      if (st >= 0) st = read_unit(f, &s->unit.unit);
      return st;
    case SVK_TEXT: {
      uint8_t unquoted = 0;
      st = f.string(&s->value.string);
      if (st >= 0) st = reader_get_u8(f.r, &unquoted);
      s->reference_kind = unquoted;
      return st;
    }
    case SVK_SWITCH:
    case SVK_JUST:
      return read_code(f, &s->value.number);
    case SVK_WEIGHT:
      return read_code(f, &s->weight);
    case SVK_STYLE:
      return read_code(f, &s->style);
    case SVK_WIDTH:
      return read_code(f, &s->width);
    case SVK_FORMAT:
      return f.string(&s->value.string);
    default:
      return ST_OK;
  }
}

Status read_setting(const FrameReader& f, StyleAttributeSetting* s) {
  int32_t kind = 0, id = 0;
  uint8_t marked = 0, literal = 0;
  Status st = read_short(f, &kind);
  if (st >= 0) st = reader_get_u8(f.r, &marked);
  if (st >= 0) st = reader_get_u8(f.r, &literal);
  if (st >= 0) st = reader_get_i32(f.r, &id);
  if (st < 0) return st;
  const bool named = kind < 0;
  s->value_kind = named ? -kind : kind;
  if (s->value_kind >= kStyleValueKindCount) return ST_LOAD_FAILED;
  s->marked = marked;
  s->literal = literal;
  if (named) {
    st = load_context_value(*f.strings, id, &s->attribute_name);
    if (st >= 0 && s->attribute_name == nullptr) st = ST_LOAD_FAILED;
  } else {
    s->attribute = id;
  }
  return st < 0 ? st : read_value(f, s);
}

// Both lists in stored order: the first list's settings, then the second's.
Status read_settings(const FrameReader& f, StylePart* style) {
  int32_t first = 0, second = 0, references = 0, tag = 0;
  Status s = reader_get_i32(f.r, &first);
  if (s >= 0) s = reader_get_i32(f.r, &second);
  if (s >= 0) s = reader_get_i32(f.r, &references);
  if (s >= 0) s = read_short(f, &tag);
  if (s >= 0) s = f.count(first);
  if (s >= 0) s = f.count(second);
  if (s >= 0 &&
      (tag != TAG_ATTRIBUTES || style->settings != nullptr || style->named_settings != nullptr)) {
    s = ST_LOAD_FAILED;
  }
  StyleAttributeSetting** links[2] = {&style->settings, &style->named_settings};
  for (int32_t i = 0; s >= 0 && i < first + second; ++i) {
    StyleAttributeSetting* setting = setting_new(style);
    if (setting == nullptr) return ST_NO_MEMORY;
    std::memset(setting, 0, sizeof *setting);
    s = read_setting(f, setting);
    if (s < 0) {
      setting_release(setting);
      break;
    }
    const int list = i < first ? 0 : 1;
    *links[list] = setting;
    links[list] = &setting->next;
    ++(list == 0 ? style->setting_count : style->named_count);
  }
  return s;
}

Status style_load(void* object, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  StylePart* style = style_part(object);
  const Status s = load_frame(
      object, data, count, args,
      [style](const FrameReader& f, int16_t tag) {
        if (tag == TAG_STYLE_FROM) return f.string(&style->from_name);
        if (tag == TAG_COUNTS) return read_settings(f, style);
        return ST_LOAD_FAILED;
      },
      1);
  if (s < 0) return s;
  // A style declares no variables: declarations in its frame are damage.
  if (template_part(object)->scratch != nullptr) return ST_LOAD_FAILED;
  // The scheme element is one of the elements the base frame brought back.
  for (const TemplateNestedEntry* e = template_part(object)->nested; e != nullptr; e = e->next) {
    if (e->object != nullptr && is_style(e->object) && flag_of(e->object, ATTR_STYLE_SCHEME)) {
      style->scheme_element = e->object;
    }
  }
  return ST_OK;
}

// The yes/no attributes of a style element, kept in the base template's
// switch blocks after the base's own switches.
constexpr AttrRow kStyleSwitchRows[] = {
    {.number = ATTR_STYLE_CLASS, .offset = -1, .type = AT_YESNO, .bit = 4},
    {.number = ATTR_STYLE_CONTEXT, .offset = -1, .type = AT_YESNO, .bit = 5},
    {.number = ATTR_STYLE_SCHEME, .offset = -1, .type = AT_YESNO, .bit = 6},
    {.number = ATTR_LIGHT_ON_DARK, .offset = -1, .type = AT_YESNO, .bit = 7},
};

// --- the dump

constexpr const char* kUnitNames[] = {"none", "pt",  "in", "cm", "px", "%",
                                      "mm",   "spx", "ex", "em", "pc"};
static_assert(std::size(kUnitNames) == kStyleUnitCount);

std::string text_of(const HostString* s) {
  return s != nullptr ? std::string(s->text, s->length) : std::string();
}

// A value word: quoted when it holds a blank or is empty.
std::string word(const std::string& text) {
  return text.empty() || text.find(' ') != std::string::npos ? "\"" + text + "\"" : text;
}

std::string id_text(int32_t id) {
  const char* text = nullptr;
  int32_t length = 0;
  if (hostimpl::host_id_name(id, &text, &length) == ST_OK && text != nullptr) {
    return std::string(text, static_cast<size_t>(length));
  }
  return std::to_string(id);
}

std::string number_text(double v) {
  const double missing = missing_value_nan();
  if (std::memcmp(&v, &missing, sizeof v) == 0 || v != v) return "missing";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

std::string setting_text(const StyleAttributeSetting& s) {
  std::string t = "setting ";
  t += s.attribute_name != nullptr ? "'" + text_of(s.attribute_name) + "'" : id_text(s.attribute);
  t += " kind=" + std::to_string(s.value_kind);
  switch (s.value_kind) {
    case SVK_REFERENCE:
      t += " value=" + word(text_of(s.value.string));
      if (s.referenced_attribute != 0) {
        t += " argument=" + id_text(s.referenced_attribute);
      } else {
        t += " argument=" + word(text_of(s.argument.string));
      }
      t += " ref=" + std::to_string(s.reference_kind);
      if (owns_expression(s)) t += " compiled=" + word(expr_to_text(s.unit.compiled));
      break;
    case SVK_LITERAL:
    case SVK_FORMAT:
      t += " value=" + word(text_of(s.value.string));
      break;
    case SVK_TEXT:
      t += " text=" + word(text_of(s.value.string));
      if ((s.reference_kind & 0xFF) != 0) t += " unquoted";
      break;
    case SVK_FONT:
      t += " face=" + word(text_of(s.value.string));
      if (s.number_text != nullptr) t += " number=" + number_text(s.number);
      t += " unit=" +
           std::string(
               kUnitNames[s.unit.unit >= 0 && s.unit.unit < kStyleUnitCount ? s.unit.unit : 0]);
      t += " weight=" + std::to_string(s.weight) + " style=" + std::to_string(s.style) +
           " width=" + std::to_string(s.width);
      break;
    case SVK_LENGTH:
      t += " number=" + number_text(s.number) + " unit=" +
           kUnitNames[s.unit.unit >= 0 && s.unit.unit < kStyleUnitCount ? s.unit.unit : 0];
      break;
    case SVK_SWITCH:
      t += " value=" + std::to_string(s.value.number);
      break;
    case SVK_JUST:
      t += " value=" + std::string(1, static_cast<char>(s.value.number));
      break;
    case SVK_WEIGHT:
      t += " weight=" + std::to_string(s.weight);
      break;
    case SVK_STYLE:
      t += " style=" + std::to_string(s.style);
      break;
    case SVK_WIDTH:
      t += " width=" + std::to_string(s.width);
      break;
    default:
      break;
  }
  if (s.value_kind == SVK_LITERAL && s.argument.colour[4] == kStyleColourValid) {
    char rgba[16];
    std::snprintf(rgba, sizeof rgba, "%02X%02X%02X%02X", s.argument.colour[0], s.argument.colour[1],
                  s.argument.colour[2], s.argument.colour[3]);
    t += std::string(" rgba=") + rgba;
  }
  if (s.marked != 0) t += " marked";
  if (s.literal != 0) t += " literal";
  if (s.inherited != 0) t += " inherited";
  return t;
}

void line(std::string* out, int depth, const std::string& text) {
  out->append(static_cast<size_t>(2 * depth), ' ');
  *out += text;
  *out += '\n';
}

void dump_settings(void* object, int depth, std::string* out) {
  const StylePart* style = style_part(object);
  for (const StyleAttributeSetting* s = style->settings; s != nullptr; s = s->next) {
    line(out, depth, setting_text(*s));
  }
  for (const StyleAttributeSetting* s = style->named_settings; s != nullptr; s = s->next) {
    line(out, depth, setting_text(*s));
  }
}

bool flag_of(void* object, int16_t attribute) {
  ArgRecord r = arg_empty(attribute);
  object_get_attributes(object, 1, &r);
  return r.type == AT_YESNO && r.as_yes();
}

std::string element_head(void* element) {
  ArgRecord name = arg_empty(ARG_NAME);
  object_get_attributes(element, 1, &name);
  const std::string own =
      name.type == AT_STRING ? text_of(static_cast<const HostString*>(name.as_ptr())) : "";
  const char* kind = flag_of(element, ATTR_STYLE_SCHEME)    ? "scheme"
                     : flag_of(element, ATTR_STYLE_CONTEXT) ? "context"
                     : flag_of(element, ATTR_STYLE_CLASS)   ? "class"
                                                            : "style";
  std::string t = std::string("element ") + kind + " " + word(own);
  const std::string from = text_of(style_part(element)->from_name);
  if (!from.empty() && from != own) t += " from " + word(from);
  return t;
}

}  // namespace

void style_text_settings_record(std::vector<std::string>* out) {
  g_text_settings = out;
}

bool is_style(const void* object) {
  return object_derives_from(object, "TEMPLATE", "STYLE");
}

std::string style_dump(void* object, int depth) {
  std::string out;
  dump_settings(object, depth, &out);
  for (const TemplateNestedEntry* e = template_part(object)->nested; e != nullptr; e = e->next) {
    if (e->object == nullptr || !is_style(e->object)) continue;
    line(&out, depth, element_head(e->object));
    dump_settings(e->object, depth + 1, &out);
  }
  return out;
}

void style_class_start(HostClass* cls) {
  host_bind(cls, MID_STYLE_SET_SETTING, &style_set_setting);
  host_bind(cls, MID_SET_STYLE_ATTRIBUTE, &style_set_text);
  host_bind(cls, MID_DESTROY, &style_destroy);
  host_bind(cls, MID_LOAD, &style_load);
  cls->attributes.assign(std::begin(kStyleSwitchRows), std::end(kStyleSwitchRows));
}

}  // namespace qor::host

namespace qor::hostimpl {

Status host_style_element_in(void* style, const char* name, int32_t length, void** out_element) {
  if (out_element == nullptr) return ST_ARG_REJECTED;
  *out_element = nullptr;
  if (style == nullptr || name == nullptr || length <= 0 || !host::is_style(style))
    return ST_NOT_FOUND;
  const std::string_view wanted(name, static_cast<size_t>(length));
  for (const TemplateNestedEntry* e = host::template_part(style)->nested; e != nullptr;
       e = e->next) {
    std::string_view element;
    if (e->object != nullptr && host::record_text(&e->record, &element) && element == wanted) {
      *out_element = e->object;
      return ST_OK;
    }
  }
  return ST_NOT_FOUND;
}

}  // namespace qor::hostimpl
