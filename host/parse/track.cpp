// The scanner and the token-track services. A track reads one definition
// text token by token; tokens can be looked at ahead, put back and re-queued,
// and the rest of a statement can be skipped.
//
// Lexical classes: names (letters, digits, "_"), dotted names (a.b.c),
// formats (best12. comma10.2 $char8.), integers and numbers (with an optional
// exponent, and unit letters written straight after them: 12pt), quoted
// strings in single or double quotes with the quote doubled inside, date, time
// and datetime literals ('01jan2020'd, '10:00't, '01jan2020:10:00'dt), name
// literals ('any text'n), missing values (. .A to .Z ._), and special
// characters; operators of several characters are read as one token when the
// running grammar has them. Comments are written /* ... */. A quoted string
// may be written inside a %nrstr( ) call, as the source writers quote texts
// that hold "&" or "%": its value is the string with "%" taken away before
// "%", "(" and ")".
#include "host/parse/track.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/internal.h"
#include "host/parse/grammar_index.h"
#include "host/services.h"

namespace qor::host {
namespace {

constexpr int kNameMax = kTokenInlineText - 1;
constexpr int kTokenMax = 32767;
constexpr int kOptionHexWords = 45;

bool is_name_start(unsigned char c) {
  return std::isalpha(c) != 0 || c == '_';
}
bool is_name_char(unsigned char c) {
  return std::isalnum(c) != 0 || c == '_';
}
bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

char at(const TokenTrack& t, size_t i) {
  return i < t.text.size() ? t.text[i] : '\0';
}

// Moves the read position, keeping line and column in step.
void advance_to(TokenTrack& t, size_t to) {
  for (; t.position < to; ++t.position) {
    if (t.text[t.position] == '\n') {
      ++t.line;
      t.column = 1;
    } else {
      ++t.column;
    }
  }
}

void report(const Token& tok, int32_t number, std::initializer_list<std::string_view> more) {
  std::vector<std::string> ins = {std::to_string(tok.line), std::to_string(tok.column)};
  for (std::string_view m : more) ins.emplace_back(m);
  host_message_list(992, number, ins);
}

// A token longer than its record can hold is reported and marked bad.
void refuse_longer(Token& tok, const char* what, int32_t max) {
  if (tok.raw_length <= max) return;
  report(tok, 6, {what, std::to_string(max)});
  tok.subclass = TS_BAD;
}

void set_text_upper(Token& tok) {
  const int n = std::min(tok.raw_length, kNameMax);
  for (int i = 0; i < n; ++i) {
    tok.inline_text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(tok.raw[i])));
  }
  tok.inline_text[n] = '\0';
  tok.text = tok.inline_text;
  tok.length = static_cast<int16_t>(n);
}

void set_text_raw(Token& tok) {
  tok.text = tok.raw;
  tok.length = static_cast<int16_t>(std::min(tok.raw_length, kTokenMax));
}

// Returns false (after a message) when the comment does not end.
bool skip_blanks(TokenTrack& t) {
  for (;;) {
    size_t p = t.position;
    while (p < t.text.size() && std::strchr(" \t\r\n\f\v", t.text[p]) != nullptr &&
           t.text[p] != '\0') {
      ++p;
    }
    advance_to(t, p);
    if (at(t, p) == '/' && at(t, p + 1) == '*') {
      const size_t end = t.text.find("*/", p + 2);
      if (end == std::string::npos) {
        Token where{};
        where.line = t.line;
        where.column = t.column;
        report(where, 4, {});
        advance_to(t, t.text.size());
        return false;
      }
      advance_to(t, end + 2);
      continue;
    }
    return true;
  }
}

size_t scan_digits(const TokenTrack& t, size_t p) {
  while (is_digit(static_cast<unsigned char>(at(t, p)))) ++p;
  return p;
}

void scan_number(TokenTrack& t, Token& tok, size_t p) {
  bool real = false;
  p = scan_digits(t, p);
  if (at(t, p) == '.' && is_digit(static_cast<unsigned char>(at(t, p + 1)))) {
    real = true;
    p = scan_digits(t, p + 1);
  } else if (at(t, p) == '.' && !is_name_start(static_cast<unsigned char>(at(t, p + 1)))) {
    real = true;  // "12." is the number 12
    ++p;
  }
  const char e = at(t, p);
  if (e == 'e' || e == 'E') {
    size_t q = p + 1;
    if (at(t, q) == '+' || at(t, q) == '-') ++q;
    if (is_digit(static_cast<unsigned char>(at(t, q)))) {
      real = true;
      p = scan_digits(t, q);
    }
  }
  const std::string digits(t.text.data() + tok.offset, p - tok.offset);
  tok.number = std::strtod(digits.c_str(), nullptr);
  tok.kind = real ? TK_NUMBER : TK_INTEGER;
  if (is_name_start(static_cast<unsigned char>(at(t, p)))) {
    while (is_name_char(static_cast<unsigned char>(at(t, p)))) ++p;
    tok.subclass = TS_UNIT;
  }
  tok.raw_length = static_cast<int32_t>(p - tok.offset);
  set_text_upper(tok);
}

// A keyword of several words ("Cumulative Frequency"), written with one
// blank between its words, is read as one token when the running grammar
// has it: the end of the longest such keyword that starts at `start`, else
// `end` (the end of the first word).
size_t scan_phrase(const TokenTrack& t, size_t start, size_t end) {
  if (t.grammar == nullptr || t.grammar->phrases.empty()) return end;
  size_t best = end;
  for (const std::string& phrase : t.grammar->phrases) {
    const size_t n = phrase.size();
    if (start + n <= best || t.text.size() < start + n) continue;
    bool same = true;
    for (size_t i = 0; same && i < n; ++i) {
      same = std::toupper(static_cast<unsigned char>(t.text[start + i])) ==
             static_cast<unsigned char>(phrase[i]);
    }
    if (same && !is_name_char(static_cast<unsigned char>(at(t, start + n)))) best = start + n;
  }
  return best;
}

// A name, then what a point after it makes of it: a dotted name when a name
// follows the point, else a format.
void scan_name(TokenTrack& t, Token& tok, size_t p) {
  while (is_name_char(static_cast<unsigned char>(at(t, p)))) ++p;
  tok.kind = TK_NAME;
  while (at(t, p) == '.') {
    const unsigned char next = static_cast<unsigned char>(at(t, p + 1));
    if (is_name_start(next) && tok.kind != TK_FORMAT) {
      p += 2;
      while (is_name_char(static_cast<unsigned char>(at(t, p)))) ++p;
      tok.kind = TK_COMPOUND;
    } else if (tok.kind == TK_NAME) {
      p = scan_digits(t, p + 1);
      tok.kind = TK_FORMAT;
      break;
    } else {
      break;
    }
  }
  if (tok.kind == TK_NAME) p = scan_phrase(t, tok.offset, p);
  tok.raw_length = static_cast<int32_t>(p - tok.offset);
  set_text_upper(tok);
  refuse_longer(tok, "name", kNameMax);
}

// Words of hexadecimal digits ("#00ff00" after "#") scan as one name while
// option 45 is on.
void scan_hex_word(TokenTrack& t, Token& tok, size_t p) {
  while (is_name_char(static_cast<unsigned char>(at(t, p)))) ++p;
  tok.kind = TK_NAME;
  tok.raw_length = static_cast<int32_t>(p - tok.offset);
  set_text_upper(tok);
}

void scan_quoted(TokenTrack& t, Token& tok, size_t p) {
  const char quote = t.text[p];
  size_t q = p + 1;
  for (;;) {
    const size_t close = t.text.find(quote, q);
    if (close == std::string::npos) {
      tok.kind = TK_QUOTED;
      tok.subclass = TS_BAD;
      tok.raw_length = static_cast<int32_t>(t.text.size() - tok.offset);
      report(tok, 2, {});
      set_text_raw(tok);
      return;
    }
    if (at(t, close + 1) == quote) {
      q = close + 2;
      continue;
    }
    p = close + 1;
    break;
  }
  tok.kind = TK_QUOTED;
  // A suffix letter straight after the closing quote gives the literal's kind.
  auto suffix = [&](const char* s) {
    const size_t n = std::strlen(s);
    for (size_t i = 0; i < n; ++i) {
      if (std::tolower(static_cast<unsigned char>(at(t, p + i))) != s[i]) return false;
    }
    return !is_name_char(static_cast<unsigned char>(at(t, p + n)));
  };
  if (suffix("dt")) {
    tok.kind = TK_DATETIME;
    p += 2;
  } else if (suffix("d")) {
    tok.kind = TK_DATE;
    p += 1;
  } else if (suffix("t")) {
    tok.kind = TK_TIME;
    p += 1;
  } else if (suffix("n")) {
    tok.kind = TK_NAME_LITERAL;
    p += 1;
  }
  tok.raw_length = static_cast<int32_t>(p - tok.offset);
  set_text_raw(tok);
  refuse_longer(tok, "quoted string", kTokenMax);
}

constexpr std::string_view kNrstr = "%nrstr(";

bool nrstr_call_at(const TokenTrack& t, size_t p) {
  if (t.text.size() < p + kNrstr.size() + 1) return false;
  for (size_t i = 0; i < kNrstr.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(t.text[p + i])) != kNrstr[i]) return false;
  }
  const char q = t.text[p + kNrstr.size()];
  return q == '\'' || q == '"';
}

// %nrstr("text"): one quoted string, its raw text the whole call.
void scan_nrstr(TokenTrack& t, Token& tok, size_t p) {
  const size_t open = p + kNrstr.size();
  const char quote = t.text[open];
  size_t q = open + 1;
  size_t close = std::string::npos;
  for (;;) {
    close = t.text.find(quote, q);
    if (close == std::string::npos || at(t, close + 1) != quote) break;
    q = close + 2;
  }
  tok.kind = TK_QUOTED;
  if (close == std::string::npos || at(t, close + 1) != ')') {
    tok.subclass = TS_BAD;
    tok.raw_length =
        static_cast<int32_t>((close == std::string::npos ? t.text.size() : close + 1) - tok.offset);
    report(tok, 2, {});
  } else {
    tok.raw_length = static_cast<int32_t>(close + 2 - tok.offset);
  }
  set_text_raw(tok);
  refuse_longer(tok, "quoted string", kTokenMax);
}

void scan_special(TokenTrack& t, Token& tok, size_t p) {
  const unsigned char c = static_cast<unsigned char>(t.text[p]);
  tok.kind = TK_SPECIAL;
  tok.raw_length = 1;
  if (c < 0x21 || c > 0x7E) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", c);
    tok.subclass = TS_BAD;
    report(tok, 3, {code});
  } else if (t.grammar != nullptr) {
    // The longest operator of the running grammar that starts here.
    for (const std::string& op : t.grammar->operators) {
      if (t.text.compare(p, op.size(), op) == 0) {
        tok.raw_length = static_cast<int32_t>(op.size());
        break;
      }
    }
  }
  set_text_raw(tok);
}

// A grammar that has "$" as a token of its own (the event grammar's $name)
// reads "$" before a name as that token; elsewhere it starts a format.
bool dollar_is_punctuation(const TokenTrack& t) {
  return t.grammar != nullptr && t.grammar->punctuation.count("$") != 0;
}

void scan(TokenTrack& t, Token& tok) {
  std::memset(&tok, 0, offsetof(Token, inline_text));
  tok.inline_text[0] = '\0';
  tok.track = &t;
  const bool blanks_ok = skip_blanks(t);
  tok.line = t.line;
  tok.column = t.column;
  tok.offset = static_cast<uint32_t>(t.position);
  tok.raw = t.text.data() + t.position;
  if (t.position >= t.text.size()) {
    tok.kind = TK_END;
    tok.subclass = blanks_ok ? TS_NONE : TS_BAD;
    set_text_raw(tok);
    return;
  }
  const size_t p = t.position;
  const unsigned char c = static_cast<unsigned char>(t.text[p]);
  const unsigned char next = static_cast<unsigned char>(at(t, p + 1));
  if (t.options[kOptionHexWords] && is_name_char(c)) {
    scan_hex_word(t, tok, p);
  } else if (is_name_start(c)) {
    scan_name(t, tok, p);
  } else if (c == '$' && is_name_char(next) && !dollar_is_punctuation(t)) {
    scan_name(t, tok, p + 1);
    tok.kind = TK_FORMAT;
  } else if (is_digit(c) || (c == '.' && is_digit(next))) {
    scan_number(t, tok, p);
  } else if (c == '.') {
    tok.kind = TK_MISSING;
    tok.raw_length = 1;
    if ((std::isalpha(next) != 0 || next == '_') &&
        !is_name_char(static_cast<unsigned char>(at(t, p + 2)))) {
      tok.raw_length = 2;
    }
    tok.number = std::nan("");
    set_text_upper(tok);
  } else if (c == '\'' || c == '"') {
    scan_quoted(t, tok, p);
  } else if (c == '%' && nrstr_call_at(t, p)) {
    scan_nrstr(t, tok, p);
  } else {
    scan_special(t, tok, p);
  }
  advance_to(t, tok.offset + static_cast<size_t>(tok.raw_length));
}

Token* deliver(TokenTrack& t) {
  if (!t.pending.empty()) {
    token_copy(&t.current, t.pending.front());
    t.pending.pop_front();
  } else {
    scan(t, t.current);
  }
  t.have_current = true;
  ++t.delivered;
  t.peeked = 0;
  return &t.current;
}

Token* peek(TokenTrack& t) {
  if (t.options[kOptionLookFurther]) {
    while (t.pending.size() <= t.peeked) {
      t.pending.emplace_back();
      scan(t, t.pending.back());
    }
    return &t.pending[t.peeked++];
  }
  if (t.pending.empty()) {
    t.pending.emplace_back();
    scan(t, t.pending.back());
  }
  return &t.pending.front();
}

}  // namespace

TokenTrack* track_of(void* handle) {
  auto* t = static_cast<TokenTrack*>(handle);
  return t != nullptr && t->magic == TokenTrack::kMagic ? t : nullptr;
}

void token_copy(Token* to, const Token& from) {
  if (to == &from) return;
  std::memcpy(static_cast<void*>(to), &from, sizeof(Token));
  auto inside = [&](const char* p) {
    return p >= from.inline_text && p < from.inline_text + kTokenInlineText;
  };
  if (inside(from.text)) to->text = to->inline_text + (from.text - from.inline_text);
  if (inside(from.value)) to->value = to->inline_text + (from.value - from.inline_text);
}

bool token_is_semicolon(const Token& t) {
  return t.kind == TK_SPECIAL && t.raw_length == 1 && t.raw[0] == ';';
}

}  // namespace qor::host

namespace qor::hostimpl {

using host::TokenTrack;
using host::track_of;

Status host_tokens_create(void*, void** out_track) {
  if (out_track == nullptr) return ST_ARG_REJECTED;
  *out_track = new TokenTrack();
  return ST_OK;
}

Status host_tokens_init(void* track) {
  TokenTrack* t = track_of(track);
  if (t == nullptr) return ST_ARG_REJECTED;
  t->position = 0;
  t->line = 1;
  t->column = 1;
  t->pending.clear();
  t->have_current = false;
  t->skipped = false;
  t->options.reset();
  t->peeked = 0;
  return ST_OK;
}

Status host_tokens_set_text(void* track, const char* text, int32_t length) {
  TokenTrack* t = track_of(track);
  if (t == nullptr || length < 0 || (text == nullptr && length > 0)) return ST_ARG_REJECTED;
  t->text.assign(text != nullptr ? text : "", static_cast<size_t>(length));
  return host_tokens_init(track);
}

Status host_tokens_destroy(void* track) {
  TokenTrack* t = track_of(track);
  if (t == nullptr) return ST_ARG_REJECTED;
  t->magic = 0;
  delete t;
  return ST_OK;
}

// Mode 2 looks at the next token without taking it; any other mode takes it.
Token* host_tokens_next(void* track, int32_t mode, ParseContext*, int32_t) {
  TokenTrack* t = track_of(track);
  if (t == nullptr) return nullptr;
  return mode == 2 ? host::peek(*t) : host::deliver(*t);
}

Token* host_tokens_peek(void* track) {
  TokenTrack* t = track_of(track);
  return t != nullptr ? host::peek(*t) : nullptr;
}

// Mode 0 puts the token delivered last back in front of the queue. Mode 1
// does the same, except for a token that a classifier turned into the end of
// a nested parse: that parse has consumed it.
Status host_tokens_unget(void* track, int32_t mode) {
  TokenTrack* t = track_of(track);
  if (t == nullptr || !t->have_current) return ST_ARG_REJECTED;
  if (mode == 1 && t->current.kind == TK_END && t->current.subclass == TS_END_MARK) return ST_OK;
  t->pending.emplace_front();
  host::token_copy(&t->pending.front(), t->current);
  t->have_current = false;
  --t->delivered;
  return ST_OK;
}

Status host_tokens_push(void* track, Token* token) {
  TokenTrack* t = track_of(track);
  if (t == nullptr || token == nullptr) return ST_ARG_REJECTED;
  t->pending.emplace_front();
  host::token_copy(&t->pending.front(), *token);
  return ST_OK;
}

// Skips the rest of the statement up to its ";" (which becomes the current
// token) or the end of the text, and points the next message at the token
// that was current.
Status host_tokens_skip_statement(void* track, int32_t, int32_t) {
  TokenTrack* t = track_of(track);
  if (t == nullptr) return ST_ARG_REJECTED;
  if (t->have_current) host::message_location_set(t->current.line, t->current.column);
  t->skipped = true;
  // Bounded by the text: every delivery moves on, and the end stops it.
  while (!t->have_current || (!host::token_is_semicolon(t->current) && t->current.kind != TK_END)) {
    host::deliver(*t);
  }
  return ST_OK;
}

Status host_tokens_set_option(void* track, int32_t option, int32_t on) {
  TokenTrack* t = track_of(track);
  if (t == nullptr || option < 0 || static_cast<size_t>(option) >= t->options.size()) {
    return ST_ARG_REJECTED;
  }
  t->options[static_cast<size_t>(option)] = on != 0;
  if (option == host::kOptionLookFurther) t->peeked = 0;
  return ST_OK;
}

// Glues a following piece onto a token: the token's text becomes the source
// text from its start to the piece's end.
Status host_tokens_classify_finish(void* track, Token* token, Token* piece) {
  if (token == nullptr || piece == nullptr || piece->offset < token->offset) {
    return ST_ARG_REJECTED;
  }
  token->raw_length = static_cast<int32_t>(piece->offset + piece->raw_length - token->offset);
  token->kind = TK_NAME;
  token->symbol = 0;
  host::set_text_upper(*token);
  return ST_OK;
}

// The value text of a token: quoted strings and literals without their
// quotes and suffix, a doubled quote read as one; any other token as written.
Status host_token_text(Token* token, const char** out_text, int32_t* out_length) {
  if (token == nullptr || out_text == nullptr || out_length == nullptr) return ST_ARG_REJECTED;
  if (token->value != nullptr && token->value != token->raw) {
    *out_text = token->value;
    *out_length = token->value_length;
    return ST_OK;
  }
  const char* raw = token->raw;
  int32_t n = token->raw_length;
  const bool quoted = token->kind == TK_QUOTED || token->kind == TK_DATE ||
                      token->kind == TK_TIME || token->kind == TK_DATETIME ||
                      token->kind == TK_NAME_LITERAL;
  const bool opens = raw[0] == '\'' || raw[0] == '"' || (raw[0] == '%' && token->kind == TK_QUOTED);
  if (!quoted || n < 2 || !opens) {
    token->value = raw;
    token->value_length = n;
    *out_text = raw;
    *out_length = n;
    return ST_OK;
  }
  const bool nrstr = raw[0] == '%';
  const size_t skip = nrstr ? host::kNrstr.size() : 0;  // the quote stands after it
  const char quote = raw[skip];
  const int32_t close =
      static_cast<int32_t>(std::string_view(raw, static_cast<size_t>(n)).rfind(quote));
  const std::string_view inner(
      raw + skip + 1,
      static_cast<size_t>(close > static_cast<int32_t>(skip) ? close - skip - 1 : 0));
  if (inner.find(quote) == std::string_view::npos &&
      (!nrstr || inner.find('%') == std::string_view::npos)) {
    token->value = inner.data();
    token->value_length = static_cast<int32_t>(inner.size());
  } else {
    std::string undoubled;
    undoubled.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
      const bool escape = nrstr && inner[i] == '%' && i + 1 < inner.size() &&
                          (inner[i + 1] == '%' || inner[i + 1] == '(' || inner[i + 1] == ')');
      if (escape) ++i;
      undoubled += inner[i];
      if (!escape && inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) ++i;
    }
    TokenTrack* t = track_of(token->track);
    const bool text_inline =
        token->text >= token->inline_text && token->text < token->inline_text + kTokenInlineText;
    if (undoubled.size() < kTokenInlineText && !text_inline) {
      std::memcpy(token->inline_text, undoubled.c_str(), undoubled.size() + 1);
      token->value = token->inline_text;
    } else if (t != nullptr) {
      token->value = t->arena.emplace_back(std::move(undoubled)).c_str();
    } else {
      return ST_NO_MEMORY;
    }
    token->value_length = static_cast<int32_t>(std::strlen(token->value));
  }
  *out_text = token->value;
  *out_length = token->value_length;
  return ST_OK;
}

Status host_token_number(Token* token, double* out_value) {
  if (token == nullptr || out_value == nullptr) return ST_ARG_REJECTED;
  if (token->kind == TK_INTEGER || token->kind == TK_NUMBER) {
    *out_value = token->number;
    return ST_OK;
  }
  if (token->kind == TK_MISSING) {
    const uint64_t bits = 0xFFFFD10000000000ull;
    std::memcpy(out_value, &bits, sizeof bits);
    return ST_OK;
  }
  return ST_ARG_REJECTED;
}

}  // namespace qor::hostimpl
