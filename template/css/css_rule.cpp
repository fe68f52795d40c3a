// Rule sets: one selector of a group read into a chain of compound
// selectors, the style element it names, and its declarations handed to the
// property handlers of CssPropertyTable. A selector of more compounds than
// the chain holds is dropped whole and reported.
#include <array>
#include <cstring>
#include <string>

#include "common/host.h"
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

bool is_control(char c) {
  const auto u = static_cast<uint8_t>(c);
  return u >= 1 && u <= 32;
}

bool stops_name(const char* p) {
  return *p == '\0' || *p == ',' || *p == '.' || *p == ':' || *p == '#' || *p == '[' ||
         css_is_blank(p);
}

HostString* intern(CssReaderContext* c, const std::string& text) {
  return host_string_intern(c->name_pool, text.data(), static_cast<uint32_t>(text.size()));
}

// Skips blanks and comments without counting their line breaks.
char* skip_quietly(CssReaderContext* c, char* p) {
  const int32_t line = c->line;
  p = css_skip_blanks(c, p);
  c->line = line;
  return p;
}

void report_text(CssReaderContext* c, const char* message, const std::string& text) {
  css_report(c, message, text.c_str());
}

// Reads an id, class or pseudo name at p; a class takes escapes, a pseudo a
// parenthesised argument.
char* read_name(char* p, bool escapes, bool parentheses, std::string* out) {
  int32_t depth = 0;
  while (*p != '\0' && (depth > 0 || !stops_name(p))) {
    if (escapes && *p == '\\' && p[1] != '\0') {
      out->push_back(p[1]);
      p += 2;
      continue;
    }
    if (parentheses && *p == '(') ++depth;
    if (parentheses && *p == ')' && depth > 0) --depth;
    out->push_back(*p++);
  }
  return p;
}

std::string trimmed(const std::string& text) {
  size_t a = 0;
  size_t b = text.size();
  while (a < b && text[a] == ' ') ++a;
  while (b > a && text[b - 1] == ' ') --b;
  return text.substr(a, b - a);
}

// The attribute condition at p (just after '['); returns where reading goes
// on, or null when the selector ends inside the value.
char* read_attribute(CssReaderContext* c, char* p, CssAttributeCondition* slot) {
  std::string name;
  while (*p != '\0' && std::strchr("]=~|^!*$", *p) == nullptr) name.push_back(*p++);
  int32_t op = 0;
  switch (*p) {
    case '~':
      op = 1;
      ++p;
      break;
    case '|':
      op = 5;
      ++p;
      break;
    case '^':
      op = 2;
      ++p;
      break;
    case '*':
      op = 4;
      ++p;
      break;
    case '$':
      op = 3;
      ++p;
      break;
    default:
      break;
  }
  if (name.empty() || is_control(name[0])) {
    report_text(c, "Invalid attribute", name);
    c->apply = 0;
  } else if (slot != nullptr) {
    slot->name = intern(c, name);
  }
  if (slot != nullptr) slot->operator_code = op;
  if (*p == ']') return p + 1;
  if (*p != '=') {
    report_text(c, "Invalid attribute", std::string(1, *p));
    c->apply = 0;
    if (*p != '\0') ++p;
    if (*p != '\0') ++p;
    return p;
  }
  ++p;
  std::string value;
  if (*p == '"' || *p == '\'') {
    const char q = *p++;
    char* start = p;
    while (*p != '\0' && !(*p == q && p[-1] != '\\')) value.push_back(*p++);
    if (*p == '\0') {
      report_text(c, "Invalid attribute value", value);
      c->apply = 0;
      return nullptr;
    }
    (void)start;
    ++p;  // the closing quote
    if (*p != ']') {
      report_text(c, "Invalid attribute value", value);
      c->apply = 0;
    } else {
      ++p;
    }
  } else {
    char* start = p;
    while (*p != '\0' && *p != ']') value.push_back(*p++);
    if (*p == '\0') {
      report_text(c, "Invalid attribute value", value);
      c->apply = 0;
      return nullptr;
    }
    (void)start;
    ++p;
  }
  if (op == 1) {
    // Each blank of a "~=" value is reported with the selector from there.
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == ' ') {
        report_text(c, "No space allowed here: ", value.substr(i));
        c->apply = 0;
      }
    }
  }
  if (slot != nullptr) slot->value = intern(c, value);
  return p;
}

// Passes over the rest of a selector up to the comma that ends it.
char* skip_selector(char* p) {
  int32_t depth = 0;
  char quote = 0;
  for (; *p != '\0'; ++p) {
    if (quote != 0) {
      if (*p == quote && p[-1] != '\\') quote = 0;
      continue;
    }
    if (*p == '"' || *p == '\'') quote = *p;
    if (*p == '(' || *p == '[') ++depth;
    if ((*p == ')' || *p == ']') && depth > 0) --depth;
    if (*p == ',' && depth == 0) return p + 1;
  }
  return p;
}

// The 20 properties skipped without a diagnostic.
constexpr const char* kQuietList[] = {
    "caption-side", "clip",           "counter-increment", "counter-reset", "empty-cells",
    "font-stretch", "letter-spacing", "marker-offset",     "max-height",    "max-width",
    "min-height",   "min-width",      "outline-color",     "outline-style", "outline-width",
    "outline",      "quotes",         "table-layout",      "text-shadow",   "visibility"};
static_assert(sizeof(kQuietList) / sizeof(kQuietList[0]) == 20);

bool is_quiet(const char* declaration) {
  const char c = static_cast<char>(*declaration | 0x20);
  for (const char* name : kQuietList) {
    if (name[0] == c && css_starts_with(declaration, name)) return true;
  }
  return false;
}

const CssPropertyRow* find_property(const char* p, int32_t* out_length);

char* read_declarations(CssReaderContext* c, char* declarations) {
  char* p = declarations;
  for (;;) {
    p = css_skip_blanks(c, p);
    if (*p == '\0') break;
    if (!css_is_letter(*p)) {
      ++p;
    } else {
      int32_t name_length = 0;
      const CssPropertyRow* row = find_property(p, &name_length);
      char* q = row != nullptr ? css_skip_blanks(c, p + name_length) : p;
      if (row == nullptr || *q != ':') {
        p = css_ignore_declaration(c, p);
      } else {
        q = css_skip_blanks(c, q + 1);
        char* stopped = row->handler(c, q);
        char* after = css_skip_blanks(c, stopped);
        if (*after != ';' && *after != '\0') {
          css_report_span(c, "Missing closing ';'", p, stopped);
        }
        p = after;
      }
    }
    p = css_skip_blanks(c, p);
    if (*p == '}') {
      css_report(c, "Invalid character", "}");
      p = css_skip_blanks(c, p + 1);
    } else if (*p == ';' || *p == ',') {
      p = css_skip_blanks(c, p + 1);
    }
    if (*p == '\0') break;
  }
  return p;
}

// The declarations of a rule set read for one selector of its group.
// Reading them again for a further selector gives the same values and,
// with no diagnostics to write, nothing else: the values the first reading
// handed over are kept and handed over again to the further selectors'
// elements.
void read_or_hand_over(CssReaderContext* c, char* declarations) {
  if (c->diagnostics != 0 || c->value_log != nullptr || c->rule_log == nullptr) {
    read_declarations(c, declarations);
    return;
  }
  CssValueLog& log = *c->rule_log;
  if (c->logged_rule_set == c->rule_set) {
    // A selector in error hands nothing over, as its reading would.
    if (c->apply != 1) return;
    for (const CssValueLog::Entry& e : log.entries) {
      CssValue value = log.value_of(e);
      css_set_style_attribute(c, &value);
    }
    return;
  }
  // A reading that hands nothing over keeps nothing for the others.
  if (c->apply != 1) {
    read_declarations(c, declarations);
    return;
  }
  log.clear();
  c->value_log = &log;
  read_declarations(c, declarations);
  c->value_log = nullptr;
  c->logged_rule_set = c->rule_set;
}

}  // namespace

char* css_ignore_declaration(CssReaderContext* context, char* declaration) {
  // The characters that end the scan or start a quoted run.
  static constexpr auto kStops = [] {
    std::array<bool, 256> t{};
    for (const char c : {'\0', ';', '}', '"'}) t[static_cast<uint8_t>(c)] = true;
    return t;
  }();
  char* p = declaration;
  for (;;) {
    while (!kStops[static_cast<uint8_t>(*p)]) ++p;
    if (*p != '"') break;
    if (p != declaration && p[-1] == '\\') {
      ++p;
      continue;
    }
    ++p;
    while (*p != '\0' && !(*p == '"' && p[-1] != '\\')) ++p;
    if (*p == '\0') break;
    ++p;
  }
  if (p != declaration && context->diagnostics != 0 && !is_quiet(declaration)) {
    css_report_span(context, "CSS property ignored:", declaration, p);
  }
  return p;
}

char* css_parse_rule(CssReaderContext* context, char* selector, char* declarations) {
  CssReaderContext* c = context;
  CssCompoundSelector chain[kCssCompoundsMax];
  int32_t count = 0;
  int32_t combinator = 0;
  char* p = skip_quietly(c, selector);
  char* start = p;
  char* next = nullptr;
  for (;;) {
    if (count == kCssCompoundsMax) {
      // Too many compounds: the whole selector is dropped.
      char* end = skip_selector(p);
      css_report_span(c, "Too many compound selectors", start,
                      end > start && end[-1] == ',' ? end - 1 : end);
      c->apply = 1;
      return end;
    }
    CssCompoundSelector& cs = chain[count];
    cs = CssCompoundSelector{};
    cs.combinator = combinator;
    cs.previous = count > 0 ? &chain[count - 1] : nullptr;
    ++count;
    const char* name = p;
    while (*p != '\0' && !stops_name(p) && *p != '>' && *p != '+') ++p;
    const auto name_length = static_cast<uint32_t>(p - name);
    if (name_length > 0 && is_control(name[0])) {
      report_text(c, "Invalid element", std::string(name, name_length));
      c->apply = 1;
      return nullptr;
    }
    if (name_length > 0 && !(name_length == 1 && name[0] == '*')) {
      cs.element = host_string_intern(c->name_pool, name, name_length);
    }
    int32_t classes = 0;
    int32_t pseudos = 0;
    int32_t attributes = 0;
    bool ended = false;
    while (!ended && (*p == '#' || *p == '.' || *p == ':' || *p == '[')) {
      const char kind = *p++;
      std::string text;
      if (kind == '#') {
        p = read_name(p, false, false, &text);
        if (text.empty() || is_control(text[0])) {
          report_text(c, "Invalid id", text);
          c->apply = 0;
        } else {
          HostString* id = intern(c, text);
          if (cs.id != nullptr && cs.id != id) {
            report_text(c, "Too many ids", text);
            c->apply = 0;
          } else {
            cs.id = id;
          }
        }
      } else if (kind == '.') {
        p = read_name(p, true, false, &text);
        if (text.empty() || is_control(text[0])) {
          report_text(c, "Invalid class", text);
          c->apply = 0;
        } else if (classes < kCssClasses) {
          cs.classes[classes++] = intern(c, text);
        }
      } else if (kind == ':') {
        if (*p == ':') ++p;
        p = read_name(p, false, true, &text);
        if (text.empty() || is_control(text[0])) {
          report_text(c, "Invalid pseudoclass/pseudoelement", text);
          c->apply = 0;
        } else if (pseudos < kCssPseudos) {
          const size_t open = text.find('(');
          if (open == std::string::npos) {
            cs.pseudos[pseudos].name = intern(c, text);
          } else {
            std::string before = text.substr(0, open);
            while (!before.empty() && before.back() == ' ') before.pop_back();
            std::string inside = text.substr(open + 1);
            if (!inside.empty() && inside.back() == ')') inside.pop_back();
            cs.pseudos[pseudos].name = intern(c, before);
            cs.pseudos[pseudos].argument = intern(c, trimmed(inside));
          }
          ++pseudos;
        }
      } else {
        CssAttributeCondition* slot =
            attributes < kCssAttributes ? &cs.attributes[attributes] : nullptr;
        ++attributes;
        char* after = read_attribute(c, p, slot);
        if (after == nullptr) {
          while (*p != '\0') ++p;
          ended = true;
        } else {
          p = after;
        }
      }
    }
    p = skip_quietly(c, p);
    if (*p == '\0') {
      next = p;
      break;
    }
    if (*p == ',') {
      char* q = skip_quietly(c, p + 1);
      if (*q == '\0') {
        css_report(c, "Syntax error:", q);
        c->apply = 1;
        return nullptr;
      }
      next = q;
      break;
    }
    if (*p == '>' || *p == '+' || *p == '~') {
      combinator = *p == '>' ? 2 : *p == '+' ? 3 : 4;
      p = skip_quietly(c, p + 1);
    } else {
      combinator = 1;
    }
  }
  css_rule_to_style_element(c, &chain[count - 1]);
  const int32_t line = c->line;
  if (declarations != nullptr && *declarations != '\0') read_or_hand_over(c, declarations);
  css_context_clear(c);
  c->apply = 1;
  c->line = line;
  return next;
}

// The properties the reader knows, searched in this order: no name begins
// with the name of an earlier row.
constexpr CssPropertyRow CssPropertyTable[126] = {
    {"alt-color", &css_bound<css_colour_property, SA_ALT_COLOR>},
    {"alt-text-color", &css_bound<css_colour_property, SA_ALT_COLOR>},
    {"background-color", &css_background_color},
    {"background-image", &css_background_image},
    {"background-repeat", &css_background_repeat},
    {"background-attachment", &css_background_attachment},
    {"background-position", &css_background_position},
    {"background-transparency", &css_transparency},
    {"background", &css_background},
    {"border-top-width", &css_bound<css_border_width_side, SA_BORDER_TOP_WIDTH>},
    {"border-right-width", &css_bound<css_border_width_side, SA_BORDER_RIGHT_WIDTH>},
    {"border-bottom-width", &css_bound<css_border_width_side, SA_BORDER_BOTTOM_WIDTH>},
    {"border-left-width", &css_bound<css_border_width_side, SA_BORDER_LEFT_WIDTH>},
    {"border-width", &css_border_width},
    {"border-top-color", &css_bound<css_border_colour_side, SA_BORDER_TOP_COLOR>},
    {"border-right-color", &css_bound<css_border_colour_side, SA_BORDER_RIGHT_COLOR>},
    {"border-bottom-color", &css_bound<css_border_colour_side, SA_BORDER_BOTTOM_COLOR>},
    {"border-left-color", &css_bound<css_border_colour_side, SA_BORDER_LEFT_COLOR>},
    {"border-color", &css_border_color},
    {"border-top-style", &css_bound<css_border_style_side, SA_BORDER_TOP_STYLE>},
    {"border-right-style", &css_bound<css_border_style_side, SA_BORDER_RIGHT_STYLE>},
    {"border-bottom-style", &css_bound<css_border_style_side, SA_BORDER_BOTTOM_STYLE>},
    {"border-left-style", &css_bound<css_border_style_side, SA_BORDER_LEFT_STYLE>},
    {"border-spacing", &css_border_spacing},
    {"border-collapse", &css_border_collapse},
    {"border-style", &css_border_style},
    {"border-top-left-radius", &css_bound<css_border_corner, SA_BORDER_TOP_LEFT_RADIUS>},
    {"border-top-right-radius", &css_bound<css_border_corner, SA_BORDER_TOP_RIGHT_RADIUS>},
    {"border-bottom-left-radius", &css_bound<css_border_corner, SA_BORDER_BOTTOM_LEFT_RADIUS>},
    {"border-bottom-right-radius", &css_bound<css_border_corner, SA_BORDER_BOTTOM_RIGHT_RADIUS>},
    {"border-radius", &css_border_radius},
    {"border-top", &css_bound<css_border_side, 0>},
    {"border-right", &css_bound<css_border_side, 1>},
    {"border-bottom", &css_bound<css_border_side, 2>},
    {"border-left", &css_bound<css_border_side, 3>},
    {"border", &css_border},
    {"bottom", &css_bound<css_offset, 2>},
    {"cap-style", &css_bound<css_text_property, SA_CAP_STYLE>},
    {"clear", &css_clear},
    {"color", &css_bound<css_colour_property, SA_COLOR>},
    {"connect", &css_bound<css_text_property, SA_CONNECT>},
    {"content", &css_content},
    {"cursor", &css_cursor},
    {"data-skin", &css_bound<css_text_property, SA_DATA_SKIN>},
    {"direction", &css_bound<css_text_keyword, CTK_DIRECTION>},
    {"display-opts", &css_bound<css_text_property, SA_DISPLAY_OPTS>},
    {"display", &css_display},
    {"fill-color", &css_bound<css_colour_property, SA_ALT_COLOR>},
    {"fill-gradient-end-color", &css_bound<css_colour_property, SA_END_COLOR>},
    {"fill-gradient-neutral-color", &css_bound<css_colour_property, SA_NEUTRAL_COLOR>},
    // The start colour is stored as the end colour, as the system has it.
    {"fill-gradient-start-color", &css_bound<css_colour_property, SA_END_COLOR>},
    {"float", &css_float},
    {"font-family", &css_font_family},
    {"font-style", &css_font_style},
    {"font-variant", &css_font_variant},
    {"font-weight", &css_font_weight},
    {"font-size-adjust", &css_font_size_adjust},
    {"font-size", &css_font_size},
    {"font", &css_font},
    {"height", &css_height},
    {"left", &css_bound<css_offset, 3>},
    {"letter-spacing", &css_pass_over},
    {"line-height", &css_line_height},
    {"list-style-type", &css_list_style_type},
    {"list-style-image", &css_list_style_image},
    {"list-style-marker", &css_list_style_marker},
    {"list-style-position", &css_list_style_position},
    {"list-style", &css_list_style},
    {"kpi-skin", &css_bound<css_text_property, SA_KPI_SKIN>},
    {"line-color", &css_bound<css_colour_property, SA_ALT_COLOR>},
    {"line-style", &css_line_style},
    {"margin-bottom", &css_margin_bottom},
    {"margin-top", &css_margin_top},
    {"margin-right", &css_margin_right},
    {"margin-left", &css_margin_left},
    {"margin", &css_margin},
    {"marker-color", &css_bound<css_colour_property, SA_ALT_COLOR>},
    {"marker-size", &css_bound<css_border_width_side, SA_MARKER_SIZE>},
    {"marker-symbol", &css_bound<css_text_property, SA_MARKER_SYMBOL>},
    {"orphans", &css_bound<css_line_count, SA_ORPHANS>},
    {"outline-color", &css_bound<css_border_colour_side, SA_OUTLINE_COLOR>},
    {"outline-style", &css_bound<css_border_style_side, SA_OUTLINE_STYLE>},
    {"outline-width", &css_bound<css_border_width_side, SA_OUTLINE_WIDTH>},
    {"outline", &css_outline},
    {"overflow-x", &css_overflow_x},
    {"overflow-y", &css_overflow_y},
    {"overflow", &css_overflow},
    {"padding-top", &css_padding_top},
    {"padding-right", &css_padding_right},
    {"padding-bottom", &css_padding_bottom},
    {"padding-left", &css_padding_left},
    {"padding", &css_padding},
    {"page-break-before", &css_bound<css_page_break, SA_PAGE_BREAK_BEFORE>},
    {"page-break-after", &css_bound<css_page_break, SA_PAGE_BREAK_AFTER>},
    {"page-break-inside", &css_bound<css_page_break, SA_PAGE_BREAK_INSIDE>},
    {"position", &css_position},
    {"right", &css_bound<css_offset, 1>},
    {"text-align", &css_bound<css_text_keyword, CTK_TEXT_ALIGN>},
    {"text-anchor", &css_bound<css_text_keyword, CTK_TEXT_ANCHOR>},
    {"text-indent", &css_text_indent},
    {"text-decoration", &css_bound<css_text_keyword, CTK_TEXT_DECORATION>},
    {"text-justify", &css_bound<css_text_keyword, CTK_TEXT_JUSTIFY>},
    {"text-transform", &css_pass_over},
    {"text-color", &css_bound<css_colour_property, SA_ALT_COLOR>},
    {"top", &css_bound<css_offset, 0>},
    {"transparency", &css_transparency},
    {"unicode-bidi", &css_bound<css_text_keyword, CTK_UNICODE_BIDI>},
    {"vertical-align", &css_bound<css_text_keyword, CTK_VERTICAL_ALIGN>},
    {"white-space", &css_bound<css_text_keyword, CTK_WHITE_SPACE>},
    {"width", &css_width},
    {"widows", &css_bound<css_line_count, SA_WIDOWS>},
    {"word-spacing", &css_pass_over},
    {"z-index", &css_bound<css_offset, 4>},
    {"stroke-width", &css_stroke_width},
    {"stroke-dasharray", &css_stroke_dasharray},
    {"fill-opacity", &css_opacity},
    {"fill", &css_bound<css_plain_colour, SA_COLOR>},
    {"stroke", &css_bound<css_plain_colour, SA_ALT_COLOR>},
    {"marker-width", &css_marker_length},
    {"marker-height", &css_marker_length},
    {"marker", &css_bound<css_text_property, SA_MARKER_SYMBOL>},
    {"start-color", &css_bound<css_gradient_colour, SA_START_COLOR>},
    {"stop-color", &css_bound<css_gradient_colour, SA_END_COLOR>},
    {"start-opacity", &css_opacity},
    {"stop-opacity", &css_opacity},
    {"gradient-transform", &css_bound<css_text_property, SA_GRADIENT_TRANSFORM>},
};

// The search takes the first row whose name begins the declaration: no
// row's name may begin with the name of an earlier row.
constexpr bool kRowsReachable = [] {
  for (int i = 0; i < 126; ++i) {
    for (int j = 0; j < i; ++j) {
      const char* a = CssPropertyTable[i].name;
      const char* b = CssPropertyTable[j].name;
      int k = 0;
      while (b[k] != '\0' && a[k] == b[k]) ++k;
      if (b[k] == '\0') return false;
    }
  }
  return true;
}();
static_assert(kRowsReachable, "a property row is hidden by an earlier row that begins it");

namespace {

// The rows by the lower-case first letter and the length of their names, in
// table order, so that a declaration is compared with the rows it can match
// only.
struct PropertyIndex {
  static constexpr int kLongest = 32;
  static constexpr int kBucket = 8;
  std::array<std::array<std::array<int16_t, kBucket>, kLongest + 1>, 26> rows{};
  std::array<std::array<int8_t, kLongest + 1>, 26> counts{};
  std::array<int16_t, 126> lengths{};
  int16_t longest = 0;
};
constexpr PropertyIndex kPropertyIndex = [] {
  PropertyIndex x;
  for (int16_t i = 0; i < 126; ++i) {
    const int letter = CssPropertyTable[i].name[0] - 'a';
    int16_t n = 0;
    while (CssPropertyTable[i].name[n] != '\0') ++n;
    // A longer name or a fuller bucket stops the compile here.
    if (n > PropertyIndex::kLongest || x.counts[letter][n] == PropertyIndex::kBucket) {
      throw "the property index needs more room";
    }
    x.rows[letter][n][x.counts[letter][n]++] = i;
    x.lengths[i] = n;
    if (n > x.longest) x.longest = n;
  }
  return x;
}();

// Row names are lower-case letters and hyphens only.
constexpr bool kRowNamesPlain = [] {
  for (const CssPropertyRow& row : CssPropertyTable) {
    for (const char* c = row.name; *c != '\0'; ++c) {
      if (!((*c >= 'a' && *c <= 'z') || *c == '-')) return false;
    }
  }
  return true;
}();
static_assert(kRowNamesPlain);

// A row whose name begins the declaration but is shorter than the
// declaration's first word (up to a blank, ':', '/' or the end) is followed
// by a letter or '-', never by the ':' that gives the row its handler; a
// row longer than that word cannot begin it (the word ends in a character
// no row name holds). So only rows as long as the word are compared: the
// row found is the one the search in table order would give the handler.
const CssPropertyRow* find_property(const char* p, int32_t* out_length) {
  const char c = static_cast<char>(*p | 0x20);
  if (c < 'a' || c > 'z') return nullptr;
  const PropertyIndex& x = kPropertyIndex;
  // The characters that end the word: NUL, ':', '/' and the blanks.
  static constexpr auto kEndsWord = [] {
    std::array<bool, 256> t{};
    for (const char e : {'\0', ':', '/', '\b', '\t', '\n', '\r', ' '})
      t[static_cast<uint8_t>(e)] = true;
    return t;
  }();
  int32_t word = 0;
  while (word <= x.longest && !kEndsWord[static_cast<uint8_t>(p[word])]) ++word;
  if (word > x.longest) return nullptr;
  const int letter = c - 'a';
  for (int8_t k = 0; k < x.counts[letter][word]; ++k) {
    const int16_t i = x.rows[letter][word][k];
    if (css_starts_with(p, CssPropertyTable[i].name, word)) {
      *out_length = word;
      return &CssPropertyTable[i];
    }
  }
  return nullptr;
}

}  // namespace

}  // namespace qor::css
