// The stylesheet reader's shared records and routines: the reader context of
// one sheet, values, compound selectors, the property table and the readers
// that every property handler uses. The reader works in place on the sheet
// text; a routine that needs a terminated piece cuts it with CssCut, which
// puts the character back on every path.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/abi/css.h"
#include "common/host.h"
#include "template/css/css_import.h"

namespace qor::css {

using CssExtraColour = std::array<uint16_t, 4>;  // red, green, blue, alpha

struct CssValueLog;

// The elements the sheet's selectors named, by the names their compounds
// hold (interned, so the same words are the same names) and the media
// label's number: a selector met again finds its element without its name
// being written and looked up again. The reader only finds and adds
// elements, so an element found stays the one its name names.
struct CssElementCache {
  struct Entry {
    std::vector<uintptr_t> key;
    HostString* name;
    void* element;
  };
  std::unordered_map<uint64_t, Entry> entries;
  std::vector<uintptr_t> key;  // the key being looked up
};

// One stylesheet being read.
struct CssReaderContext {
  const char* sheet_location;  // null for a sheet read by file reference
  int32_t base_line;           // line breaks before the current statement
  int32_t line;                // line breaks inside it before the position
  int32_t apply;               // 1: handlers set what they read
  // The sheet's colours outside the built-in palette, in order of first use:
  // palette index 152 + i is entry i.
  std::vector<CssExtraColour> extra_colours;
  // The palette index of every colour the sheet used, by its four values.
  std::unordered_map<uint64_t, int32_t> colour_indexes;
  std::string element_name;  // the name of the element a selector names
  CssElementCache elements;
  CssImportTarget* target;
  HostAllocator* allocator;
  void* name_pool;
  CssMediaCondition* media_rule_label;
  char* gradient_out;
  // The reader's own: whether the debug list names css_import (asked once
  // per sheet), and the number the template's list gave the last label.
  int32_t diagnostics;
  int32_t numbered_value;
  const CssMediaCondition* numbered_label;
  // While set, the setter keeps a copy of every value it is handed.
  CssValueLog* value_log;
  // The rule set being read (counted), and the values its first selector's
  // declarations handed over, kept for the others of its group.
  int32_t rule_set;
  int32_t logged_rule_set;
  CssValueLog* rule_log;
};

// A character cut to NUL for the duration of a scope.
class CssCut {
 public:
  explicit CssCut(char* at) : at_(at), saved_(at != nullptr ? *at : '\0') {
    if (at_ != nullptr) *at_ = '\0';
  }
  ~CssCut() {
    if (at_ != nullptr) *at_ = saved_;
  }
  CssCut(const CssCut&) = delete;
  CssCut& operator=(const CssCut&) = delete;

 private:
  char* at_;
  char saved_;
};

// Value kinds; 2 to 10, 12 and 13 are also unit codes.
enum CssValueKind : int32_t {
  VK_NONE = 0,
  VK_INTEGER = 1,
  VK_PT = 2,
  VK_PC = 3,
  VK_IN = 4,
  VK_CM = 5,
  VK_MM = 6,
  VK_EM = 7,
  VK_PX = 8,
  VK_PERCENT = 9,
  VK_EX = 10,
  VK_NUMBER = 11,
  VK_RAD = 12,
  VK_DEG = 13,
  VK_COUNT = 14,
  VK_AUTO = 15,
  VK_INHERIT = 16,
  VK_FORMAT = 17,
  VK_RESOLVE = 18,
  VK_DYNAMIC = 19,
  VK_EXPRESSION = 20,
  VK_SYMGET = 21,
  VK_FILEREF = 22,
};

struct CssValue {
  int32_t attribute;
  int32_t number;  // thousandths when is_decimal
  int32_t kind;
  int32_t is_decimal;
  const char* text;
};

// The values a reading handed to the setter, in order, to be handed over
// again (to another element, or under other attributes) without reading
// the same text again. The setter keeps every value it is handed in the
// context's current log, and in each log that log is inside.
struct CssValueLog {
  struct Entry {
    CssValue value;
    int32_t text_at;  // the value's text in `texts`, or -1 for none
  };
  std::vector<Entry> entries;
  std::string texts;  // the values' texts, which the reading may have cut
  CssValueLog* outer = nullptr;

  void clear() {
    entries.clear();
    texts.clear();
  }
  void keep(const CssValue& value) {
    Entry e{value, -1};
    if (value.text != nullptr) {
      e.text_at = static_cast<int32_t>(texts.size());
      texts += value.text;
      texts += '\0';
    }
    entries.push_back(e);
    if (outer != nullptr) outer->keep(value);
  }
  // The entry's value, its text in the log.
  CssValue value_of(const Entry& e) const {
    CssValue v = e.value;
    v.text = e.text_at >= 0 ? texts.data() + e.text_at : nullptr;
    return v;
  }
};

struct CssUnitRow {
  const char* name;
  int32_t length;
  int32_t kind;
};
inline constexpr CssUnitRow CssUnitTable[] = {
    {"pt", 2, VK_PT},     {"pc", 2, VK_PC},   {"in", 2, VK_IN},   {"cm", 2, VK_CM},
    {"mm", 2, VK_MM},     {"em", 2, VK_EM},   {"px", 2, VK_PX},   {"ex", 2, VK_EX},
    {"%", 1, VK_PERCENT}, {"rad", 3, VK_RAD}, {"deg", 3, VK_DEG},
};
static_assert(sizeof(CssUnitTable) / sizeof(CssUnitTable[0]) == 11);

// The unit name of a value kind, or null.
const char* css_unit_name(int32_t kind);

inline constexpr int32_t kCssClasses = 5;
inline constexpr int32_t kCssPseudos = 3;
inline constexpr int32_t kCssAttributes = 5;
inline constexpr int32_t kCssCompoundsMax = 25;

struct CssPseudo {
  HostString* name;
  HostString* argument;
};
struct CssAttributeCondition {
  HostString* name;
  HostString* value;
  int32_t operator_code;  // 0 "=", 1 "~=", 2 "^=", 3 "$=", 4 "*=", 5 "|="
};
struct CssCompoundSelector {
  HostString* element;
  HostString* id;
  HostString* classes[kCssClasses];
  CssPseudo pseudos[kCssPseudos];
  CssAttributeCondition attributes[kCssAttributes];
  int32_t combinator;  // 0 none, 1 descendant, 2 ">", 3 "+", 4 "~"
  CssCompoundSelector* previous;
};

using CssHandler = char* (*)(CssReaderContext* context, char* position);
// A handler made of a reading that takes one more number (an attribute, a
// side) and that number.
using CssReading = char* (*)(CssReaderContext* context, char* position, int32_t which);
template <CssReading Read, int32_t Which>
char* css_bound(CssReaderContext* context, char* position) {
  return Read(context, position, Which);
}
struct CssPropertyRow {
  const char* name;
  CssHandler handler;
};

// --- Part of the door: diagnostics and blanks
void css_report(const CssReaderContext* context, const char* message, const char* text);
inline bool css_is_blank(const char* position) {
  const char c = *position;
  return c == 8 || c == 9 || c == 10 || c == 13 || c == 32;
}
// Skips blanks and comments, counting line breaks; most positions hold
// neither, and are answered here.
char* css_skip_blanks_and_comments(CssReaderContext* context, char* position);
inline char* css_skip_blanks(CssReaderContext* context, char* position) {
  if (*position != '/' && !css_is_blank(position)) return position;
  return css_skip_blanks_and_comments(context, position);
}
// Case-insensitive: does the text begin with the keyword (over its length)?
// Keywords are compared a great many times: this is inline and rejects on
// the first character at once.
inline bool css_starts_with(const char* text, const char* keyword, int32_t length) {
  const uint8_t* upper = g_host->upper_table;
  for (int32_t i = 0; i < length; ++i) {
    const auto a = static_cast<uint8_t>(text[i]);
    const auto b = static_cast<uint8_t>(keyword[i]);
    if (a == b) continue;
    if (a == 0 || upper[a] != upper[b]) return false;
  }
  return true;
}
inline bool css_starts_with(const char* text, const char* keyword) {
  const uint8_t* upper = g_host->upper_table;
  for (int32_t i = 0; keyword[i] != '\0'; ++i) {
    const auto a = static_cast<uint8_t>(text[i]);
    const auto b = static_cast<uint8_t>(keyword[i]);
    if (a == b) continue;
    if (a == 0 || upper[a] != upper[b]) return false;
  }
  return true;
}
// Letters, digits (host classes).
bool css_is_alnum(char c);
bool css_is_letter(char c);

// Reads and joins the records of the stream behind a fileref name into one
// text ("\n" before each record, NUL after the last) from the allocator.
Status css_read_joined(const char* fileref, const CssReadOptions* options, const char* shown,
                       char** out_text, int32_t* out_length);

// --- the sheet
Status css_parse_sheet(char* text, int32_t length, const char* media, int32_t media_length,
                       const char* location, int32_t location_length, const CssReadOptions* options,
                       CssImportTarget* target, CssMediaCondition* media_rule_label);
// Reads the sheet at a location (resolved already) for @import: assigns,
// reads, parses, releases. Nothing is reported when it cannot be read.
void css_import_location(const char* resolved, const char* media, int32_t media_length,
                         const CssReadOptions* options, CssImportTarget* target,
                         CssMediaCondition* label);
int32_t css_media_match(CssReaderContext* context, const char* target_media, int32_t target_length,
                        char* query, int32_t query_length);

// --- rules
char* css_parse_rule(CssReaderContext* context, char* selector, char* declarations);
char* css_ignore_declaration(CssReaderContext* context, char* declaration);
extern const CssPropertyRow CssPropertyTable[126];

// --- rule to element
void css_selector_text(void* pool, const CssCompoundSelector* subject, std::string* out);
void css_rule_to_style_element(CssReaderContext* context, CssCompoundSelector* subject);
void css_context_clear(CssReaderContext* context);
// Frees a media-rule label that no style element took (none of its rules
// reached the template's list).
void css_label_release(CssReaderContext* context, CssMediaCondition* label);

// --- values
char* css_read_value_form(CssReaderContext* context, char* position, int32_t attribute);
char* css_read_argument(CssReaderContext* context, char* position, char** out_argument,
                        int32_t* out_length);
char* css_read_url(CssReaderContext* context, char* position, char** out_resolved);
char* css_read_number(CssReaderContext* context, char* position, CssValue* value);
char* css_read_unit(CssReaderContext* context, char* position, CssValue* value);
char* css_skip_word(char* position);
char* css_read_important(CssReaderContext* context, char* position);
char* css_find_declaration_end(CssReaderContext* context, char* position);
// Reports `message` with the text from `from` to `to` (cut there for it).
void css_report_span(CssReaderContext* context, const char* message, char* from, char* to);
// The bad-value ending: reports the rest of the declaration from `from`
// unless it is empty or begins with ','; returns its end.
char* css_report_rest(CssReaderContext* context, char* from, const char* message);
// The trailing check after a value that was handed over: unless the
// position is at a stop (the end, a blank, '/' or ';'), reports the text
// from `start` to the next stop and returns that stop.
bool css_is_stop(const char* position);
// The closing quote of the string whose opening quote is at `open` (a
// backslash takes the character after it), or the end of the text.
char* css_quoted_end(char* open);
char* css_trailing_check(CssReaderContext* context, char* start, char* position,
                         const char* message);
// The end of a text that runs from `start` to `end` without a trailing
// "!important" and the blanks before it; `end` when there is none.
char* css_text_end_before_important(const char* start, char* end);
// Copies the declaration's text from `start` to the end of the declaration
// (without a trailing "!important") into `buffer`, at most size - 1
// characters, terminated; returns the end of the declaration.
char* css_read_free_text(CssReaderContext* context, char* start, char* buffer, int32_t size,
                         int32_t* out_length);

// --- the setter and its tables
void css_set_style_attribute(CssReaderContext* context, CssValue* value);
inline constexpr int32_t COLOUR_INDEX_TRANSPARENT = -2;
void css_palette_colour(const CssReaderContext* context, int32_t index, uint16_t* red,
                        uint16_t* green, uint16_t* blue, uint16_t* alpha);
struct CssPaletteRow {
  const char* name;
  uint16_t red, green, blue, fourth;
};
extern const CssPaletteRow CssPalette[152];

// --- colours
// Parses the colour at the text; returns the position after it, or the text
// itself when no colour is there. Never reports, counts no lines.
const char* css_parse_colour(const char* text, uint16_t* red, uint16_t* green, uint16_t* blue,
                             uint16_t* alpha);
// A name through the colour specification language: the kind it recognised
// (0 when none) and the colour as bytes red, green, blue, alpha.
int32_t css_colour_spec_to_rgba(const char* name, int32_t length, uint8_t rgba[4]);
// The palette index of a colour: a built-in row or an entry of the sheet's
// extra colours, added when new.
int32_t css_palette_index(CssReaderContext* context, uint16_t red, uint16_t green, uint16_t blue,
                          uint16_t alpha);
// The colour value reader of the property handlers: a colour, a system
// colour name or "inherit"; "Invalid color value" otherwise.
char* css_read_colour(CssReaderContext* context, char* position, CssValue* value);
// The same, where "transparent" (as a word prefix) stands for no colour:
// COLOUR_INDEX_TRANSPARENT.
char* css_read_colour_or_transparent(CssReaderContext* context, char* position, CssValue* value);
// What every handler does last: when the context applies, sets the
// attribute on the value and hands it to the setter.
void css_hand_over(CssReaderContext* context, CssValue* value, int32_t attribute);
extern const char* const CssListStyleTypeTable[102];

// --- colour and opacity properties
// color (SA_COLOR) and the alternate colours (SA_ALT_COLOR).
char* css_colour_property(CssReaderContext* context, char* position, int32_t attribute);
// start-color (SA_START_COLOR) and stop-color (SA_END_COLOR).
char* css_gradient_colour(CssReaderContext* context, char* position, int32_t attribute);
char* css_background_color(CssReaderContext* context, char* position);
char* css_opacity(CssReaderContext* context, char* position);
// transparency and background-transparency: an opacity limited to 0..1.
char* css_transparency(CssReaderContext* context, char* position);

// The border style keywords in the order they are tried; a style's code is
// its place plus one.
inline constexpr int32_t kBorderStyleCount = 10;
inline constexpr const char* BorderStyleCode[kBorderStyleCount] = {
    "none", "hidden", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset", "outset"};

// --- backgrounds and border spacing
char* css_background_image(CssReaderContext* context, char* position);
char* css_background_repeat(CssReaderContext* context, char* position);
char* css_background_attachment(CssReaderContext* context, char* position);
char* css_background_position(CssReaderContext* context, char* position);
char* css_background(CssReaderContext* context, char* position);
char* css_border_spacing(CssReaderContext* context, char* position);

// Gives a text taken from the context's allocator back to it.
inline constexpr uint32_t kCssFreeFlags = 4;
inline void css_free_text(CssReaderContext* context, char* text) {
  if (text != nullptr) context->allocator->free(context->allocator, text, 0, kCssFreeFlags);
}

// A text resolved against the sheet's location, given back to the
// context's allocator when the reading is done.
class CssResolved {
 public:
  explicit CssResolved(CssReaderContext* c) : c_(c) {}
  ~CssResolved() { css_free_text(c_, text); }
  CssResolved(const CssResolved&) = delete;
  CssResolved& operator=(const CssResolved&) = delete;
  char* text = nullptr;

 private:
  CssReaderContext* c_;
};

// An image named by "url(...)" (resolved against the sheet) or by
// "fileref(...)" at the position, handed over under the attribute; null
// when the position holds neither. `important_after_url`: "!important" is
// read after a url as after a fileref.
char* css_read_image_reference(CssReaderContext* context, char* position, int32_t attribute,
                               bool important_after_url);

// --- gradients
// Reads a gradient notation at the position: into the context's
// gradient_out when set (that buffer, or null), else handed to the setter as
// the background image ("Invalid gradient value" when it cannot be read).
char* css_read_gradient(CssReaderContext* context, char* position);

// --- four-side forms
// Reads one to four values for the sides top, right, bottom, left (or the
// corners top-left, top-right, bottom-right, bottom-left) with
// `read(context, position, side)`, giving the sides their values as the
// four-side forms do: 1 value all four, 2 top/bottom and right/left, 3 top,
// right/left, bottom. A value serving further sides is read again for each,
// and line breaks are counted once.
template <typename ReadSide>
char* css_four_values(CssReaderContext* context, char* position, ReadSide read) {
  const auto ends = [](const char* p) { return *p == '\0' || *p == ';' || *p == ','; };
  const auto again = [&](char* value, int32_t side) {
    const int32_t line = context->line;
    read(context, value, side);
    context->line = line;
  };
  char* v1 = css_skip_blanks(context, position);
  char* p = css_skip_blanks(context, read(context, v1, 0));
  if (ends(p)) {
    again(v1, 1);
    again(v1, 2);
    again(v1, 3);
    return p;
  }
  char* v2 = p;
  char* q = css_skip_blanks(context, read(context, v2, 1));
  if (ends(q)) {
    again(v1, 2);
    again(v2, 3);
    return q;
  }
  char* r = css_skip_blanks(context, read(context, q, 2));
  if (ends(r)) {
    again(v2, 3);
    return r;
  }
  return css_skip_blanks(context, read(context, r, 3));
}

// --- borders, corner radii and outlines
// A width: thin, medium, thick or a length with a unit ("%" not); kind
// VK_NONE when none was read. Reports "Invalid border-width value".
char* css_read_border_width(CssReaderContext* context, char* position, CssValue* value);
// A border style keyword as its BorderStyleCode; kind VK_NONE when none.
char* css_read_border_style(CssReaderContext* context, char* position, CssValue* value);
// The per-side readings with the attribute they set (the handlers of the
// per-side properties through css_bound).
char* css_border_width_side(CssReaderContext* context, char* position, int32_t attribute);
char* css_border_style_side(CssReaderContext* context, char* position, int32_t attribute);
char* css_border_colour_side(CssReaderContext* context, char* position, int32_t attribute);
char* css_border_width(CssReaderContext* context, char* position);
char* css_border_style(CssReaderContext* context, char* position);
char* css_border_color(CssReaderContext* context, char* position);
// The side shorthands (0 top, 1 right, 2 bottom, 3 left) and "border".
char* css_border_side(CssReaderContext* context, char* position, int32_t side);
char* css_border(CssReaderContext* context, char* position);
char* css_outline(CssReaderContext* context, char* position);
char* css_border_corner(CssReaderContext* context, char* position, int32_t attribute);
char* css_border_radius(CssReaderContext* context, char* position);

// --- box sizes, margins and paddings
char* css_width(CssReaderContext* context, char* position);
char* css_height(CssReaderContext* context, char* position);
char* css_margin_top(CssReaderContext* context, char* position);
char* css_margin_right(CssReaderContext* context, char* position);
char* css_margin_bottom(CssReaderContext* context, char* position);
char* css_margin_left(CssReaderContext* context, char* position);
char* css_padding_top(CssReaderContext* context, char* position);
char* css_padding_right(CssReaderContext* context, char* position);
char* css_padding_bottom(CssReaderContext* context, char* position);
char* css_padding_left(CssReaderContext* context, char* position);
char* css_margin(CssReaderContext* context, char* position);
char* css_padding(CssReaderContext* context, char* position);

// --- text properties
// The keyword properties, read by one handler.
enum CssTextKeyword : int32_t {
  CTK_TEXT_ALIGN,
  CTK_TEXT_JUSTIFY,
  CTK_TEXT_ANCHOR,
  CTK_DIRECTION,
  CTK_UNICODE_BIDI,
  CTK_TEXT_DECORATION,
  CTK_WHITE_SPACE,
  CTK_VERTICAL_ALIGN,
  CTK_COUNT
};
char* css_text_keyword(CssReaderContext* context, char* position, int32_t which);
char* css_text_indent(CssReaderContext* context, char* position);
// A length that must carry a unit of CssUnitTable, a zero being 0 px;
// `message` otherwise. `inherit`: "inherit" is read and sets nothing.
char* css_unit_length(CssReaderContext* context, char* position, int32_t attribute,
                      const char* message, bool inherit);
// The line-height rules, also read after the '/' of a font size.
char* css_line_height(CssReaderContext* context, char* position);
// letter-spacing, text-transform and word-spacing: passed over.
char* css_pass_over(CssReaderContext* context, char* position);

// --- fonts
char* css_font_family(CssReaderContext* context, char* position);
char* css_font_size(CssReaderContext* context, char* position);
char* css_font_style(CssReaderContext* context, char* position);
char* css_font_variant(CssReaderContext* context, char* position);
char* css_font_weight(CssReaderContext* context, char* position);
char* css_font_size_adjust(CssReaderContext* context, char* position);
char* css_font(CssReaderContext* context, char* position);

// --- display, float, clear, lists, cursor and overflow
char* css_display(CssReaderContext* context, char* position);
char* css_float(CssReaderContext* context, char* position);
char* css_clear(CssReaderContext* context, char* position);
char* css_list_style_type(CssReaderContext* context, char* position);
char* css_list_style_position(CssReaderContext* context, char* position);
char* css_list_style_image(CssReaderContext* context, char* position);
char* css_list_style_marker(CssReaderContext* context, char* position);
char* css_list_style(CssReaderContext* context, char* position);
char* css_cursor(CssReaderContext* context, char* position);
char* css_overflow(CssReaderContext* context, char* position);
char* css_overflow_x(CssReaderContext* context, char* position);
char* css_overflow_y(CssReaderContext* context, char* position);

// --- graph drawing properties
// A free text (cap-style, connect, the skins, markers, ...) under the
// attribute.
char* css_text_property(CssReaderContext* context, char* position, int32_t attribute);
// The same; `keep_empty` hands an empty value over as an empty text rather
// than as no text.
char* css_text_value(CssReaderContext* context, char* position, int32_t attribute, bool keep_empty);
char* css_line_style(CssReaderContext* context, char* position);
char* css_stroke_dasharray(CssReaderContext* context, char* position);
// stroke and fill: a colour, whatever follows it left for the rule reader.
char* css_plain_colour(CssReaderContext* context, char* position, int32_t attribute);
char* css_stroke_width(CssReaderContext* context, char* position);
char* css_marker_length(CssReaderContext* context, char* position);

// --- paging, positioning and generated content
char* css_border_collapse(CssReaderContext* context, char* position);
// The page breaks under their (negative) attribute numbers.
char* css_page_break(CssReaderContext* context, char* position, int32_t attribute);
char* css_position(CssReaderContext* context, char* position);
// top (0), right (1), bottom (2), left (3) and z-index (4).
char* css_offset(CssReaderContext* context, char* position, int32_t which);
// orphans and widows under their attributes.
char* css_line_count(CssReaderContext* context, char* position, int32_t attribute);
char* css_content(CssReaderContext* context, char* position);

}  // namespace qor::css
