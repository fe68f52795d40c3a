// The sheet parser: copies the joined text of one sheet into a working
// buffer a character at a time, dropping comments and carriage returns,
// following quotes, braces and at-rules, and cuts it into statements. Rule
// sets go to the rule parser; @media blocks and @import media lists to the
// media-query routine; @import rules read further sheets; @page, @font-face
// and every other at-rule are passed over.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "common/host.h"
#include "common/support.h"
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

constexpr uint32_t kWorkFlags = 0x2006;
constexpr int32_t kAtNameSaved = 16;

// The characters the copy loop looks at; every other one is only copied.
constexpr auto kHasRole = [] {
  std::array<bool, 256> t{};
  for (const char c :
       {'\0', '\n', '\r', '"', '\'', '*', '/', '<', '-', '>', '@', ' ', ';', '{', '}'}) {
    t[static_cast<uint8_t>(c)] = true;
  }
  return t;
}();
// The same outside comments and HTML comment mode, where no at-rule name
// waits for its blank: there '-', '>' and ' ' are only copied, and a line
// break is only counted.
constexpr auto kQuietRole = [] {
  std::array<bool, 256> t = kHasRole;
  for (const char c : {'\n', '-', '>', ' '}) t[static_cast<uint8_t>(c)] = false;
  return t;
}();
// The same where no at-rule waits for a ';' to end it (none is open, or an
// @media block is): there a ';' is only copied too.
constexpr auto kQuieterRole = [] {
  std::array<bool, 256> t = kQuietRole;
  t[static_cast<uint8_t>(';')] = false;
  return t;
}();

// The line breaks among eight characters: a byte of `x` is 0 where the
// character is one, and each such byte gets its high bit (exactly: no
// carry crosses a byte); the bits are summed into the top byte.
int32_t line_breaks_in(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Aull;
  const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
  return static_cast<int32_t>(((zero >> 7) * 0x0101010101010101ull) >> 56);
}

enum StatementEnd { END_NONE, END_RULE_SET, END_OTHER };

struct SheetState {
  CssReaderContext* context;
  const char* media;
  int32_t media_length;
  const CssReadOptions* options;
  char* buffer;
  int32_t write = 0;
  char quote = 0;
  int32_t comment_start = -1;
  int32_t depth = 0;
  int32_t at_rule = -1;  // in the buffer while at_in_statement
  bool at_in_statement = false;
  char at_saved[kAtNameSaved + 1] = {};
  bool media_block = false;
  bool skip = false;
  bool page_block = false;
  bool font_face_block = false;
  bool html = false;
  bool gate = true;
  int32_t pending = 0;
  StatementEnd end = END_NONE;
  CssMediaCondition* owned_label = nullptr;  // made by this sheet's media matches
};

// The label this sheet made is given up when its block or @import ends.
void label_done(SheetState* st) {
  // A label this sheet numbered stays with the template's list.
  if (st->owned_label != nullptr && st->context->numbered_label != st->owned_label) {
    css_label_release(st->context, st->owned_label);
  }
  st->owned_label = nullptr;
}

int32_t match_media(SheetState* st, char* query, int32_t length) {
  label_done(st);
  const int32_t answer = css_media_match(st->context, st->media, st->media_length, query, length);
  st->owned_label = st->context->media_rule_label;
  return answer;
}

bool at_open(const SheetState& st) {
  return st.at_rule >= 0;
}

// The at-rule's name (the characters after '@'), from the statement or from
// the copy kept when its statement ended.
const char* at_name(const SheetState& st) {
  return st.at_in_statement ? st.buffer + st.at_rule + 1 : st.at_saved;
}

bool at_is(const SheetState& st, const char* name) {
  return at_open(st) && css_starts_with(at_name(st), name);
}

void at_close(SheetState* st) {
  st->at_rule = -1;
  st->at_in_statement = false;
}

// The text after "@import": the location in one of three forms, then an
// optional media list.
void read_import(SheetState* st, char* statement) {
  CssReaderContext* c = st->context;
  const int32_t new_base = c->base_line + st->pending;
  char* p = statement + st->at_rule + 7;
  p = css_skip_blanks(c, p);
  char* location = nullptr;
  int32_t location_length = 0;
  bool fileref = false;
  if (css_starts_with(p, "url")) {
    p = css_skip_blanks(c, p + 3);
    if (*p == '(') {
      p = css_skip_blanks(c, p + 1);
      const char quote = *p == '"' || *p == '\'' ? *p : '\0';
      if (quote != '\0') ++p;
      location = p;
      // A quoted location ends at its closing quote, whatever blanks stand
      // before the ')'.
      while (*p != '\0' && *p != ')' && (quote == '\0' || *p != quote)) ++p;
      char* end = p;
      if (quote == '\0') {
        while (end > location && end[-1] == ' ') --end;
      }
      location_length = static_cast<int32_t>(end - location);
      while (*p != '\0' && *p != ')') ++p;
      if (*p == ')') ++p;
    }
  } else if (css_starts_with(p, "fileref")) {
    fileref = true;
    p = css_read_argument(c, p + 7, &location, &location_length);
  } else if (*p == '"' || *p == '\'') {
    const char q = *p++;
    p = css_skip_blanks(c, p);
    location = p;
    while (*p != '\0' && !(*p == q && (p == location || p[-1] != '\\'))) ++p;
    location_length = static_cast<int32_t>(p - location);
    if (*p == q) ++p;
  }
  p = css_skip_blanks(c, p);
  bool read = false;
  if (*p == ';') {
    read = st->gate;
  } else {
    char* list_end = p;
    while (*list_end != '\0' && *list_end != ';') ++list_end;
    const bool matched = match_media(st, p, static_cast<int32_t>(list_end - p)) != 0;
    st->gate = matched;
    read = matched;
  }
  if (read && location != nullptr && location_length > 0) {
    if (fileref) {
      const CssCut cut(location + location_length);
      css_import_fileref(location, st->media, st->media_length, st->options, c->target,
                         c->media_rule_label);
    } else {
      const CssCut cut(location + location_length);
      char* resolved = nullptr;
      host_url_resolve(c->sheet_location, -1, location, -1, &resolved, c->allocator);
      // An unresolved location reads nothing.
      if (resolved != nullptr) {
        css_import_location(resolved, st->media, st->media_length, st->options, c->target,
                            c->media_rule_label);
        c->allocator->free(c->allocator, resolved, 0, kCssFreeFlags);
      }
    }
  }
  c->base_line = new_base;
  c->line = 0;
  at_close(st);
  c->media_rule_label = nullptr;
  label_done(st);
}

void read_rule_set(SheetState* st, char* statement, int32_t length) {
  CssReaderContext* c = st->context;
  st->gate = false;
  c->line = 0;
  char* p = css_skip_blanks(c, statement);
  if (*p == '\0') {
    css_report(c, "Invalid selector", "");
  } else if (*p != '{') {
    char* brace = p;
    while (*brace != '\0' && *brace != '{') {
      if (*brace == '\n') ++c->line;
      ++brace;
    }
    if (*brace == '\0') {
      css_report(c, "Invalid selector", p);
    } else {
      char* end = statement + length;
      char* declarations = brace + 1;
      // The declarations lose their last character, the closing brace.
      if (end > declarations) end[-1] = '\0';
      char* selector_end = brace;
      while (selector_end > p && css_is_blank(selector_end - 1)) --selector_end;
      *selector_end = '\0';
      char* next = p;
      ++c->rule_set;
      while (next != nullptr && *next != '\0') next = css_parse_rule(c, next, declarations);
    }
  }
  c->base_line += st->pending;
}

void finish_statement(SheetState* st) {
  char* statement = st->buffer;
  const int32_t length = st->write;
  if (length > 0) {
    statement[length] = '\0';
    if (st->end == END_RULE_SET && !st->skip) {
      read_rule_set(st, statement, length);
    } else if (at_is(*st, "import") && st->at_in_statement) {
      read_import(st, statement);
    } else {
      st->context->base_line += st->pending;
    }
    st->pending = 0;
  }
  // An at-rule that stays open keeps its name past its statement.
  if (at_open(*st) && st->at_in_statement) {
    int32_t n = 0;
    const char* name = st->buffer + st->at_rule + 1;
    while (n < kAtNameSaved && st->at_rule + 1 + n < length && name[n] != '\0') {
      st->at_saved[n] = name[n];
      ++n;
    }
    st->at_saved[n] = '\0';
    st->at_in_statement = false;
  }
  st->write = 0;
  st->end = END_NONE;
}

char previous(const SheetState& st) {
  return st.write > 0 ? st.buffer[st.write - 1] : '\0';
}

}  // namespace

Status css_parse_sheet(char* text, int32_t length, const char* media, int32_t media_length,
                       const char* location, int32_t, const CssReadOptions* options,
                       CssImportTarget* target, CssMediaCondition* media_rule_label) {
  const CssReadOptions own{};
  if (options == nullptr) options = &own;
  CssReaderContext context{};
  context.sheet_location = location;
  context.apply = 1;
  context.target = target;
  context.allocator = options->allocator != nullptr ? options->allocator : g_host->allocator;
  context.name_pool = options->name_pool;
  context.media_rule_label = media_rule_label;
  context.diagnostics = debug_list_match("css_import") != 0 ? 1 : 0;
  CssValueLog rule_log;
  context.rule_log = &rule_log;
  context.logged_rule_set = -1;
  if (media == nullptr) {
    media = "screen";
    media_length = 6;
  } else if (media_length < 0) {
    media_length = static_cast<int32_t>(std::strlen(media));
  }
  if (text == nullptr || length <= 0) return ST_OK;
  auto* buffer = static_cast<char*>(context.allocator->allocate(
      context.allocator, static_cast<uint64_t>(length) + 1, kWorkFlags, 0));
  if (buffer == nullptr) return ST_NO_MEMORY;
  SheetState st{};
  st.context = &context;
  st.media = media;
  st.media_length = media_length;
  st.options = options;
  st.buffer = buffer;
  for (int32_t i = 0; i <= length; ++i) {
    const char ch = text[i];
    st.buffer[st.write] = ch;
    // Most characters have no role: a run of them is copied at once, and
    // the statement goes on.
    const bool quiet = !st.html && st.comment_start < 0 && !(at_open(st) && st.depth == 0);
    const std::array<bool, 256>& roles = !quiet                           ? kHasRole
                                         : at_open(st) && !st.media_block ? kQuietRole
                                                                          : kQuieterRole;
    if (!roles[static_cast<uint8_t>(ch)] && i < length && st.write + 1 < length) {
      int32_t run = 1;
      const int32_t limit = std::min(length - 1 - st.write, length - i);
      // Line breaks are in a run only where they are only counted: they
      // are counted as the run is found, eight characters at a time while
      // none of the eight has a role.
      int32_t lines = ch == '\n' ? 1 : 0;
      const auto* u = reinterpret_cast<const uint8_t*>(text + i);
      while (run + 8 <= limit) {
        const uint8_t* w = u + run;
        if (roles[w[0]] | roles[w[1]] | roles[w[2]] | roles[w[3]] | roles[w[4]] | roles[w[5]] |
            roles[w[6]] | roles[w[7]]) {
          break;
        }
        uint64_t word = 0;
        std::memcpy(&word, w, sizeof word);
        lines += line_breaks_in(word);
        run += 8;
      }
      while (run < limit) {
        const uint8_t c = u[run];
        if (roles[c]) break;
        lines += c == '\n' ? 1 : 0;
        ++run;
      }
      std::memcpy(st.buffer + st.write + 1, text + i + 1, static_cast<size_t>(run - 1));
      st.write += run;
      st.pending += lines;
      i += run - 1;
      continue;
    }
    bool advance = ch != '\r';
    const bool in_comment = st.comment_start >= 0;
    const bool plain = st.quote == 0 && !st.page_block && !st.font_face_block;
    if (ch == '\n') {
      ++st.pending;
    } else if (in_comment) {
      if (ch == '/' && previous(st) == '*' && st.write - 1 > st.comment_start + 1 &&
          st.quote == 0) {
        st.write = st.comment_start;
        st.comment_start = -1;
        advance = false;
        if (st.pending > 0 && st.write >= 2) {
          while (st.write > 1 && css_is_blank(st.buffer + st.write - 1)) {
            if (st.buffer[st.write - 1] == '\n') {
              --st.pending;
              ++context.base_line;
            }
            --st.write;
          }
        }
      }
    } else if (ch == '"' || ch == '\'') {
      if (previous(st) != '\\') {
        if (st.quote == 0) {
          st.quote = ch;
        } else if (st.quote == ch) {
          st.quote = 0;
        }
      }
    } else if (st.quote != 0) {
      // Inside quotes every other character is copied as it is.
    } else if (ch == '*' && previous(st) == '/') {
      st.comment_start = st.write - 1;
    } else if (ch == '/' && plain && previous(st) == '<') {
      st.end = END_OTHER;
      --st.write;
      advance = false;
    } else if (ch == '<' && plain && i + 1 < length && text[i + 1] == '!') {
      st.buffer[++st.write] = '!';
      ++i;
      st.html = true;
    } else if (ch == '-' && plain && previous(st) == '-' && st.html) {
      st.end = END_OTHER;
    } else if (ch == '>' && plain && st.html) {
      st.end = END_OTHER;
    } else if (ch == '@' && plain) {
      st.at_rule = st.write;
      st.at_in_statement = true;
    } else if (ch == ' ' && at_open(st) && st.depth == 0) {
      st.media_block = at_is(st, "media");
    } else if (ch == ';' && !st.media_block && at_open(st)) {
      if (!at_is(st, "import")) at_close(&st);
      st.end = END_OTHER;
    } else if (ch == '{') {
      ++st.depth;
      if (at_open(st)) {
        if (st.depth == 1 && st.media_block) {
          char* query = at_is(st, "media") && st.at_in_statement ? st.buffer + st.at_rule + 6
                                                                 : st.buffer + st.write;
          char* brace = st.buffer + st.write;
          int32_t answer = 0;
          if (query <= brace) {
            const CssCut cut(brace);
            answer = match_media(&st, query, static_cast<int32_t>(brace - query));
          }
          st.skip = answer == 0;
          st.end = END_OTHER;
        } else if (at_is(st, "page")) {
          st.page_block = true;
          st.end = END_OTHER;
        } else if (at_is(st, "font-face")) {
          st.font_face_block = true;
          st.end = END_OTHER;
        } else if (st.depth == 1) {
          st.media_block = true;
          st.skip = true;
          st.end = END_OTHER;
        }
      }
    } else if (ch == '}') {
      if (st.depth > 0) --st.depth;
      if (st.page_block) {
        st.page_block = false;
        at_close(&st);
        st.end = END_OTHER;
      } else if (st.font_face_block) {
        st.font_face_block = false;
        at_close(&st);
        st.end = END_OTHER;
      } else if (st.depth == 0) {
        if (at_open(st)) {
          at_close(&st);
          st.skip = false;
          st.media_block = false;
          context.media_rule_label = nullptr;
          label_done(&st);
          st.end = END_OTHER;
        } else {
          st.end = END_RULE_SET;
        }
      } else if (st.media_block && st.depth == 1) {
        st.end = END_RULE_SET;
      }
    }
    if (advance) ++st.write;
    if (i < length && st.write >= length) {
      if (st.comment_start >= 0) {
        st.write = st.comment_start;
        st.comment_start = -1;
      } else if (st.end == END_NONE) {
        st.end = END_RULE_SET;
      }
    }
    if (st.end != END_NONE) finish_statement(&st);
  }
  if (context.media_rule_label == st.owned_label) context.media_rule_label = nullptr;
  label_done(&st);
  context.allocator->free(context.allocator, buffer, 0, kCssFreeFlags);
  return ST_OK;
}

}  // namespace qor::css
