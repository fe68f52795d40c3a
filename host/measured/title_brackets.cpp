/*
 * Turns a title text with option brackets into plain text plus a byte stream of fixed-size option
 * entries. title_brackets_parse walks the text once, copies plain characters and hands each
 * bracket's body to bracket, which checks it and appends its entries through entry, int_entry or
 * text_entry. A T entry closes each piece, after the entries of the options that belong to it, so
 * a reader of the stream meets the options first. The first malformed bracket ends the parse with
 * its column and reason.
 */
#include "host/measured/title_brackets.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/title_options.h"

namespace qor::host {
namespace {

// The entry is zero-filled, so bytes outside the code and the payload are 0. The caller must keep
// at + size within kTitleOptionEntrySize.
void entry(TitleStoreLine* out, char code, const void* payload = nullptr, size_t at = 0,
           size_t size = 0) {
  uint8_t e[kTitleOptionEntrySize] = {};
  e[0] = static_cast<uint8_t>(code);
  if (payload != nullptr) std::memcpy(e + at, payload, size);
  out->options.insert(out->options.end(), e, e + kTitleOptionEntrySize);
}

void int_entry(TitleStoreLine* out, char code, int32_t value, size_t at) {
  entry(out, code, &value, at, sizeof value);
}

// F and V: a length at 16 and the text from 24 on, over further blocks.
void text_entry(TitleStoreLine* out, char code, std::string_view text) {
  const size_t used = kTitleOptionTextAt + text.size();
  const size_t size =
      (used + kTitleOptionEntrySize - 1) / kTitleOptionEntrySize * kTitleOptionEntrySize;
  std::vector<uint8_t> e(size, 0);
  e[0] = static_cast<uint8_t>(code);
  const int32_t length = static_cast<int32_t>(text.size());
  std::memcpy(e.data() + 16, &length, sizeof length);
  std::memcpy(e.data() + kTitleOptionTextAt, text.data(), text.size());
  out->options.insert(out->options.end(), e.begin(), e.end());
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Despite its name it takes fractions too, such as 10.5 for a height; underline tests for a whole
// value itself. The copy gives strtod its closing NUL, and text left after the number, infinity
// and NaN are refused.
bool whole_number(std::string_view v, double* out) {
  if (v.empty() || v.size() > 12) return false;
  const std::string s(v);
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  if (end == nullptr || *end != '\0' || !std::isfinite(d)) return false;
  *out = d;
  return true;
}

// One bracket's option entries; false with the reason when it is not one.
bool bracket(std::string_view body, TitleStoreLine* out, std::string* why) {
  const size_t eq = body.find('=');
  const std::string name = lower(body.substr(0, eq));
  const std::string_view value =
      eq == std::string_view::npos ? std::string_view() : body.substr(eq + 1);
  // Kept apart from an empty value: [bold=] has a value, though an empty one, and no_value refuses
  // it, while need_value refuses [j=] as well as [j].
  const bool has_value = eq != std::string_view::npos;
  auto need_value = [&]() {
    if (!has_value || value.empty()) {
      *why = "the option " + name + " needs a value";
      return false;
    }
    return true;
  };
  auto no_value = [&]() {
    if (has_value) {
      *why = "the option " + name + " takes no value";
      return false;
    }
    return true;
  };
  if (name == "j") {
    if (!need_value()) return false;
    const std::string v = lower(value);
    if (v != "l" && v != "c" && v != "r") {
      *why = "justification is l, c or r";
      return false;
    }
    const char j = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
    entry(out, 'J', &j, 1, 1);
  } else if (name == "bold") {
    if (!no_value()) return false;
    entry(out, 'E');
  } else if (name == "italic") {
    if (!no_value()) return false;
    entry(out, 'P');
  } else if (name == "underline") {
    double n = 0;
    if (!need_value()) return false;
    if (!whole_number(value, &n) || n < 0 || n > 3 || n != std::floor(n)) {
      *why = "underline is 0, 1, 2 or 3";
      return false;
    }
    int_entry(out, 'U', static_cast<int32_t>(n), 4);
  } else if (name == "colour" || name == "bgcolour") {
    if (!need_value()) return false;
    if (value.size() > 16) {
      *why = "a colour name has at most 16 characters";
      return false;
    }
    // The field is blank-padded to 16 characters without a NUL: RED is stored as three letters and
    // 13 blanks.
    char field[16];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, value.data(), value.size());
    entry(out, name == "colour" ? 'C' : 'O', field, 1, sizeof field);
  } else if (name == "font") {
    if (!need_value()) return false;
    text_entry(out, 'F', value);
  } else if (name == "height") {
    double n = 0;
    if (!need_value()) return false;
    if (!whole_number(value, &n) || n <= 0 || n > 1000) {
      *why = "height is a number of points above 0";
      return false;
    }
    entry(out, 'H', &n, 8, sizeof n);
    const char unit = 'T';  // points
    entry(out, 'I', &unit, 3, 1);
  } else if (name == "link") {
    if (!need_value()) return false;
    // The stored link text carries a delimiter at each end.
    text_entry(out, 'V', "\"" + std::string(value) + "\"");
  } else {
    *why = "unknown option " + name;
    return false;
  }
  return true;
}

}  // namespace

bool title_brackets_parse(std::string_view text, TitleStoreLine* out, TitleBracketError* error) {
  out->text.clear();
  out->options.clear();
  size_t piece_start = 0;
  bool options_pending = false;
  auto piece = [&]() {
    // Offset and length count bytes of out->text, where the brackets are gone and "[[" is one
    // character, not bytes of the source text.
    const int32_t offset = static_cast<int32_t>(piece_start);
    const int32_t length = static_cast<int32_t>(out->text.size() - piece_start);
    if (length == 0 && !options_pending) return;
    uint8_t e[kTitleOptionEntrySize] = {};
    e[0] = 'T';
    std::memcpy(e + 4, &offset, sizeof offset);
    std::memcpy(e + 8, &length, sizeof length);
    out->options.insert(out->options.end(), e, e + kTitleOptionEntrySize);
    piece_start = out->text.size();
    options_pending = false;
  };
  // The text [bold]A[[b] gives the plain text A[b] with an E entry and then a T entry of offset 0
  // and length 4; a ']' outside a bracket is plain text.
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '[') {
      out->text.push_back(text[i++]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '[') {
      out->text.push_back('[');
      i += 2;
      continue;
    }
    const size_t close = text.find(']', i);
    if (close == std::string_view::npos) {
      *error = {static_cast<int32_t>(i + 1), "the bracket is not closed"};
      return false;
    }
    // The text before the bracket is a piece of its own.
    if (out->text.size() > piece_start) piece();
    std::string why;
    if (!bracket(text.substr(i + 1, close - i - 1), out, &why)) {
      *error = {static_cast<int32_t>(i + 1), why};
      return false;
    }
    // Brackets in a row add their entries without a T between them, so [bold][italic]x makes one
    // piece with both options.
    options_pending = true;
    i = close + 1;
  }
  // Options with no text after them still get a T entry, of length 0, so they are not left without
  // a piece.
  if (out->text.size() > piece_start || options_pending) piece();
  return true;
}

}  // namespace qor::host
