// The reader of event scripts: a line is `event NAME|NUMBER [start|finish]
// ARG...` or `call NAME|NUMBER ARG...`, ARG being KEY=VALUE.
#include "host/document/event_script.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "common/abi/document.h"
#include "common/abi/event_record.h"
#include "common/abi/vocabulary.h"

namespace qor::host {
namespace {

// The document methods a script may call by name: the method's name in
// lower case without its MID_ prefix.
struct MethodName {
  const char* name;
  int32_t number;
};
constexpr MethodName kMethodNames[] = {
    {"doc_start", MID_DOC_START},
    {"doc_end", MID_DOC_END},
    {"event", MID_EVENT},
    {"line_break", MID_LINE_BREAK},
    {"anchor", MID_ANCHOR},
    {"image", MID_IMAGE},
    {"write_text", MID_WRITE_TEXT},
    {"flush", MID_FLUSH},
    {"style_push", MID_STYLE_PUSH},
    {"style_pop", MID_STYLE_POP},
    {"container_start", MID_CONTAINER_START},
    {"container_end", MID_CONTAINER_END},
    {"graph_applet", MID_GRAPH_APPLET},
    {"graph_description", MID_GRAPH_DESCRIPTION},
    {"layout_start", MID_LAYOUT_START},
    {"layout_end", MID_LAYOUT_END},
    {"open_file", MID_OPEN_FILE},
    {"stream_change", MID_STREAM_CHANGE},
    {"prepare_text", MID_PREPARE_TEXT},
    {"character_map", MID_CHARACTER_MAP},
    {"attach_tagset", MID_ATTACH_TAGSET},
    {"tagset_setting", MID_TAGSET_SETTING},
    {"variable_value", MID_VARIABLE_VALUE},
    {"push_value", MID_PUSH_VALUE},
    {"prologue", MID_PROLOGUE},
    {"owner_anchor", MID_OWNER_ANCHOR},
};

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// One word of the line: a run up to a blank, with quoted parts kept whole
// (the quotes stay in the word). False when a quote does not close.
bool next_word(std::string_view line, size_t* at, std::string_view* word, bool* comment) {
  size_t i = *at;
  while (i < line.size() && is_blank(line[i])) ++i;
  *comment = i < line.size() && line[i] == '#';
  const size_t start = i;
  while (i < line.size() && !is_blank(line[i]) && !(line[i] == '#' && i == start)) {
    const char c = line[i];
    if (c == '\'' || c == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return false;
        if (line[i] == c) {
          if (i + 1 < line.size() && line[i + 1] == c) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      continue;
    }
    if (c == '#') break;
    ++i;
  }
  *word = line.substr(start, i - start);
  *at = i;
  return true;
}

bool looks_numeric(std::string_view w) {
  size_t i = w[0] == '-' || w[0] == '+' ? 1 : 0;
  return i < w.size() &&
         (std::isdigit(static_cast<unsigned char>(w[i])) != 0 || (w[i] == '.' && i + 1 < w.size()));
}

bool read_integer(std::string_view w, int32_t* out) {
  const std::string text(w);
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == nullptr || *end != '\0' || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

bool read_value(std::string_view w, ScriptValue* v, std::string* error) {
  if (!w.empty() && (w[0] == '\'' || w[0] == '"')) {
    const char q = w[0];
    if (w.size() < 2 || w.back() != q) {
      *error = "the quoted text " + std::string(w) + " does not end where the value does";
      return false;
    }
    v->kind = ScriptValue::Kind::Text;
    v->text.clear();
    for (size_t i = 1; i + 1 < w.size(); ++i) {
      if (w[i] == q) {
        if (i + 2 < w.size() && w[i + 1] == q) {
          v->text += q;
          ++i;
          continue;
        }
        *error = "the quoted text " + std::string(w) + " does not end where the value does";
        return false;
      }
      v->text += w[i];
    }
    return true;
  }
  if (w.empty()) {
    v->kind = ScriptValue::Kind::Text;
    v->text.clear();
    return true;
  }
  if (equal_nocase(w, "yes") || equal_nocase(w, "no")) {
    v->kind = ScriptValue::Kind::YesNo;
    v->integer = equal_nocase(w, "yes") ? 1 : 0;
    return true;
  }
  if (looks_numeric(w)) {
    if (w.find('.') == std::string_view::npos) {
      v->kind = ScriptValue::Kind::Integer;
      if (read_integer(w, &v->integer)) return true;
    } else {
      const std::string text(w);
      char* end = nullptr;
      errno = 0;
      v->kind = ScriptValue::Kind::Double;
      v->number = std::strtod(text.c_str(), &end);
      const bool plain = text.find_first_of("eExXnNiI") == std::string::npos;
      if (errno == 0 && end != nullptr && *end == '\0' && plain) return true;
    }
    *error = "bad number " + std::string(w);
    return false;
  }
  v->kind = ScriptValue::Kind::Text;
  v->text = std::string(w);
  return true;
}

// An argument key: a number, or an event variable's name.
bool read_key(std::string_view w, int16_t* key, std::string* error) {
  if (w.empty()) {
    *error = "an argument without a key";
    return false;
  }
  if (looks_numeric(w)) {
    int32_t n = 0;
    if (!read_integer(w, &n) || n < std::numeric_limits<int16_t>::min() ||
        n > std::numeric_limits<int16_t>::max()) {
      *error = "bad key " + std::string(w);
      return false;
    }
    *key = static_cast<int16_t>(n);
    return true;
  }
  for (int32_t slot = 0; slot < kEventNamedSlots; ++slot) {
    const EventSlotInfo& info = kEventSlotTable[slot];
    if (info.variable != nullptr && info.key > 0 && equal_nocase(w, info.variable)) {
      *key = info.key;
      return true;
    }
  }
  *error = "unknown variable " + std::string(w);
  return false;
}

bool read_target(std::string_view w, ScriptCall* out, std::string* error) {
  if (w.empty()) {
    *error = "no event or method named";
    return false;
  }
  if (looks_numeric(w)) {
    if (!read_integer(w, &out->number)) {
      *error = "bad number " + std::string(w);
      return false;
    }
    out->by_number = true;
    return true;
  }
  if (w[0] == '\'' || w[0] == '"') {
    ScriptValue v;
    if (!read_value(w, &v, error)) return false;
    out->name = v.text;
    return true;
  }
  out->name = std::string(w);
  return true;
}

}  // namespace

int32_t event_script_method(std::string_view name) {
  for (const MethodName& m : kMethodNames) {
    if (equal_nocase(name, m.name)) return m.number;
  }
  return 0;
}

bool event_script_line(std::string_view line, ScriptCall* out, std::string* error) {
  *out = ScriptCall{};
  size_t at = 0;
  std::string_view word;
  bool comment = false;
  if (!next_word(line, &at, &word, &comment)) {
    *error = "a quote does not close";
    return false;
  }
  if (word.empty()) return true;
  if (equal_nocase(word, "event")) {
    out->kind = ScriptCall::Kind::Event;
  } else if (equal_nocase(word, "call")) {
    out->kind = ScriptCall::Kind::Call;
  } else {
    *error = "unknown word " + std::string(word);
    return false;
  }
  if (!next_word(line, &at, &word, &comment)) {
    *error = "a quote does not close";
    return false;
  }
  if (!read_target(word, out, error)) return false;
  if (out->kind == ScriptCall::Kind::Call && !out->by_number) {
    out->number = event_script_method(out->name);
    if (out->number == 0) {
      *error = "unknown method " + out->name;
      return false;
    }
    out->by_number = true;
  }
  bool first = true;
  for (;;) {
    if (!next_word(line, &at, &word, &comment)) {
      *error = "a quote does not close";
      return false;
    }
    if (word.empty()) return true;
    if (first && out->kind == ScriptCall::Kind::Event &&
        (equal_nocase(word, "start") || equal_nocase(word, "finish"))) {
      out->part = equal_nocase(word, "start") ? 0 : 1;
      first = false;
      continue;
    }
    first = false;
    const size_t eq = word.find('=');
    if (eq == std::string_view::npos || word[0] == '\'' || word[0] == '"') {
      *error = "unknown word " + std::string(word);
      return false;
    }
    ScriptArgument a;
    if (!read_key(word.substr(0, eq), &a.key, error)) return false;
    if (!read_value(word.substr(eq + 1), &a.value, error)) return false;
    out->arguments.push_back(std::move(a));
  }
}

std::vector<ArgRecord> event_script_records(const ScriptCall& call) {
  std::vector<ArgRecord> records;
  records.reserve(call.arguments.size() + 2);
  if (call.kind == ScriptCall::Kind::Event) {
    records.push_back(call.by_number
                          ? arg_int(0, call.number)
                          : arg_text(0, call.name.data(), static_cast<uint32_t>(call.name.size())));
    if (call.part == 1) records.push_back(arg_int(ARG_FINISH, 1));
    if (call.part < 0) records.push_back(arg_int(ARG_ONE_CALL, 1));
  }
  for (const ScriptArgument& a : call.arguments) {
    const ScriptValue& v = a.value;
    switch (v.kind) {
      case ScriptValue::Kind::Text:
        records.push_back(arg_text(a.key, v.text.data(), static_cast<uint32_t>(v.text.size())));
        break;
      case ScriptValue::Kind::Integer:
        records.push_back(arg_int(a.key, v.integer));
        break;
      case ScriptValue::Kind::Double:
        records.push_back(arg_double(a.key, v.number));
        break;
      case ScriptValue::Kind::YesNo:
        records.push_back(arg_yesno(a.key, v.integer != 0));
        break;
    }
  }
  return records;
}

}  // namespace qor::host
