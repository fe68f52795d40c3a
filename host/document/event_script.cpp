// The reader of event scripts: a line is `event NAME|NUMBER [start|finish]
// ARG...` or `call NAME|NUMBER ARG...`, ARG being KEY=VALUE.
#include "host/document/event_script.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "common/abi/document.h"
#include "common/abi/event_record.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/abi/vocabulary.h"

namespace qor::host {
namespace {

// The document methods a script may call by name: the method's name in
// lower case without its MID_ prefix.
struct MethodName {
  const char* name;
  int32_t number;
};
// event_script_method walks this table from the top without regard to case and takes the first
// match, so order matters only if a name were listed twice. The script name may differ from the
// constant: "column" stands for MID_TABLE_COLUMN and "columns_end" for MID_COLSPECS_END.
constexpr MethodName kMethodNames[] = {
    {"doc_start", MID_DOC_START},
    {"doc_end", MID_DOC_END},
    {"event", MID_EVENT},
    {"line_break", MID_LINE_BREAK},
    {"anchor", MID_ANCHOR},
    {"image", MID_IMAGE},
    {"video", MID_VIDEO},
    {"graph_image", MID_GRAPH_IMAGE},
    {"stored_graph_image", MID_STORED_GRAPH_IMAGE},
    {"audio", MID_AUDIO},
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
    {"initialize", MID_INITIALIZE},
    {"doc_event", MID_DOC_EVENT},
    {"code_start", MID_CODE_START},
    {"data_start", MID_DATA_START},
    {"stylesheet_start", MID_STYLESHEET_START},
    {"contents_start", MID_CONTENTS_START},
    {"frame_start", MID_FRAME_START},
    {"write_value", MID_WRITE_VALUE},
    {"is_markup", MID_IS_MARKUP},
    {"list_start", MID_LIST_START},
    {"list_end", MID_LIST_END},
    {"list_entry", MID_LIST_ENTRY},
    {"line", MID_LINE},
    {"format_section", MID_FORMAT_SECTION},
    {"map_start", MID_MAP_START},
    {"map_end", MID_MAP_END},
    {"map_area", MID_MAP_AREA},
    {"paragraph", MID_PARAGRAPH},
    {"paragraph_start", MID_PARAGRAPH_START},
    {"paragraph_end", MID_PARAGRAPH_END},
    {"heading_start", MID_HEADING_START},
    {"heading_end", MID_HEADING_END},
    {"verbatim_start", MID_VERBATIM_START},
    {"verbatim_end", MID_VERBATIM_END},
    {"center_start", MID_CENTER_START},
    {"center_end", MID_CENTER_END},
    {"item_text", MID_ITEM_TEXT},
    {"styles", MID_STYLES},
    {"style_part", MID_STYLE_PART},
    {"split_text", MID_SPLIT_TEXT},
    {"blank_text", MID_BLANK_TEXT},
    {"association_start", MID_ASSOCIATION_START},
    {"association_end", MID_ASSOCIATION_END},
    {"container_row_start", MID_CONTAINER_ROW_START},
    {"container_row_end", MID_CONTAINER_ROW_END},
    {"data_note_start", MID_DATA_NOTE_START},
    {"data_note_end", MID_DATA_NOTE_END},
    {"graph_onload_start", MID_GRAPH_ONLOAD_START},
    {"graph_onload_end", MID_GRAPH_ONLOAD_END},
    {"graph_fillin", MID_GRAPH_FILLIN},
    {"table_start", MID_TABLE_START},
    {"table_end", MID_TABLE_END},
    {"column", MID_TABLE_COLUMN},
    {"columns_end", MID_COLSPECS_END},
    {"head_start", MID_HEAD_START},
    {"head_end", MID_HEAD_END},
    {"body_start", MID_BODY_START},
    {"body_end", MID_BODY_END},
    {"foot_start", MID_FOOT_START},
    {"foot_end", MID_FOOT_END},
    {"row_start", MID_ROW_START},
    {"row_end", MID_ROW_END},
    {"cell_start", MID_CELL_START},
    {"cell_end", MID_CELL_END},
};

// The fields of `set`, by name.
struct FieldName {
  const char* name;
  // read_pairs stores this enum value, cast to int16_t, as the key of a `set` argument, so such a
  // key is a field number and not an event variable's key.
  ScriptField field;
};
constexpr FieldName kFieldNames[] = {
    {"no_top", ScriptField::NoTop},
    {"no_bottom", ScriptField::NoBottom},
    {"dynamic", ScriptField::Dynamic},
    {"stream_notice", ScriptField::StreamNotice},
    {"association", ScriptField::Association},
    {"layouts", ScriptField::Layouts},
    {"table_format", ScriptField::TableFormat},
    {"mode", ScriptField::Mode},
    {"region", ScriptField::Region},
    {"image_records", ScriptField::ImageRecords},
    {"generic", ScriptField::Generic},
};

// The fields of `source`, by name, and the letters Just and Band take.
struct SourceName {
  const char* name;
  SourceField field;
  // Letters are compared as written, so `just=L` passes while `just=l` is refused.
  const char* letters;  // null: any text; "#": a whole number
};
constexpr SourceName kSourceNames[] = {
    {"label", SourceField::Label, nullptr},
    {"note_before", SourceField::NoteBefore, nullptr},
    {"text_before", SourceField::TextBefore, nullptr},
    {"text_after", SourceField::TextAfter, nullptr},
    {"note_after", SourceField::NoteAfter, nullptr},
    {"just", SourceField::Just, "LCRD"},
    {"band", SourceField::Band, "TB"},
    {"width", SourceField::Width, "#"},
};

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char holds for bytes above 127 where char is signed.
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

// A carriage return counts as a blank, so a line cut from a text with CRLF endings reads the same
// as one with LF. A newline is not a blank here: the reader expects one line without its
// terminator.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// One word of the line: a run up to a blank, with quoted parts kept whole
// (the quotes stay in the word). False when a quote does not close.
bool next_word(std::string_view line, size_t* at, std::string_view* word, bool* comment) {
  // The position is written back only on success. An empty word with a true result means that the
  // line has ended or a comment has begun, and the reading loops in this reader stop on it. A #
  // that starts a comment is not stepped over, so asking again gives the empty word again.
  size_t i = *at;
  while (i < line.size() && is_blank(line[i])) ++i;
  *comment = i < line.size() && line[i] == '#';
  const size_t start = i;
  // A quote or brace may begin anywhere in the word, not just at its start. That is how
  // `label="two words"` stays one word, with the blank inside and both quotes kept for read_value
  // to take off.
  while (i < line.size() && !is_blank(line[i]) && !(line[i] == '#' && i == start)) {
    const char c = line[i];
    if (c == '\'' || c == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return false;
        if (line[i] == c) {
          // A doubled quote stands for one quote character and does not close the part. Both are
          // stepped over here and read_value later turns the pair into one.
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
    if (c == '{') {
      // A list runs to its matching brace, blanks and quotes included.
      int32_t depth = 0;
      // Braces inside a quoted part must not count towards the depth, so `{a="}"}` ends at its
      // last brace. A doubled quote closes and reopens at once, which leaves the state as it was.
      char quote = 0;
      for (; i < line.size(); ++i) {
        const char d = line[i];
        if (quote != 0) {
          if (d == quote) quote = 0;
        } else if (d == '\'' || d == '"') {
          quote = d;
        } else if (d == '{') {
          ++depth;
        } else if (d == '}' && --depth == 0) {
          break;
        }
      }
      // The scan stops on the matching brace, so reaching the end of the line means that the list
      // was left open.
      if (i >= line.size()) return false;
      ++i;
      continue;
    }
    // A # straight after a word ends that word too. In `a=1#note` the word is `a=1`, and the next
    // call starts at the # and reports a comment.
    if (c == '#') break;
    ++i;
  }
  *word = line.substr(start, i - start);
  *at = i;
  return true;
}

// Tells whether a word is to be read as a number, judging by its beginning alone: `-5`, `.5` and
// `12pt` qualify, while `-` and `.` do not. The word needs at least one character. A true answer
// commits the caller to a number, so `12abc` becomes an error and not a text.
bool looks_numeric(std::string_view w) {
  size_t i = w[0] == '-' || w[0] == '+' ? 1 : 0;
  return i < w.size() &&
         (std::isdigit(static_cast<unsigned char>(w[i])) != 0 || (w[i] == '.' && i + 1 < w.size()));
}

// Reads a whole decimal number that fills the entire word and fits 32 bits. An empty word would
// pass as 0, so callers test with looks_numeric first. Base 10 keeps leading zeros harmless: `010`
// is ten.
bool read_integer(std::string_view w, int32_t* out) {
  const std::string text(w);
  // strtoll needs a terminated string, hence the copy above. It reports overflow through errno but
  // does not clear it on success, so a value left by an earlier call would look like a failure
  // without this reset.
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

// A number followed by a unit (`12pt`, `2.5cm`, `50%`): true when the word
// is one, with `error` set when its unit is unknown; false when the word is
// no number with a unit.
bool read_length(std::string_view w, ScriptValue* v, std::string* error) {
  // Splits the word after its sign, digits and dots. For `2.5cm` the number is `2.5` and the unit
  // `cm`.
  size_t end = w[0] == '-' || w[0] == '+' ? 1 : 0;
  while (end < w.size() &&
         (std::isdigit(static_cast<unsigned char>(w[end])) != 0 || w[end] == '.')) {
    ++end;
  }
  const std::string_view unit = w.substr(end);
  // A rest that contains digits is not taken as a unit. `1e5` therefore leaves here as no length,
  // and read_value goes on to refuse it as a bad number and not as an unknown unit.
  if (unit.empty() || unit.find_first_of("0123456789") != std::string_view::npos) return false;
  const std::string number(w.substr(0, end));
  char* stop = nullptr;
  errno = 0;
  const double value = std::strtod(number.c_str(), &stop);
  // The digit scan accepts several dots, so `1.2.3pt` gets this far. strtod stops at the second
  // dot and the word is handed back as no length.
  if (errno != 0 || stop == nullptr || *stop != '\0') return false;
  for (const LengthUnitName& u : kLengthUnitNames) {
    // LU_NONE is passed over because it marks the absence of a unit and must not match a suffix.
    if (u.unit != LU_NONE && equal_nocase(unit, u.suffix)) {
      v->kind = ScriptValue::Kind::Length;
      v->length = LengthRecord{value, u.unit, 0, 0};
      return true;
    }
  }
  *error = "unknown unit " + std::string(unit) + " in the length " + std::string(w);
  return true;
}

// Declared ahead because lists are recursive: read_value hands a braced word to read_list, which
// reads each pair with read_key and read_value again.
bool read_key(std::string_view w, int16_t* key, std::string* error);
bool read_value(std::string_view w, ScriptValue* v, std::string* error);

// `{KEY=VALUE ...}`: the pairs between the braces, in order.
bool read_list(std::string_view w, ScriptValue* v, std::string* error) {
  if (w.size() < 2 || w.back() != '}') {
    *error = "the list " + std::string(w) + " does not end with }";
    return false;
  }
  // Lists nest at most this deep: a deeper one is refused, never read by a
  // recursion as deep as the line is long.
  constexpr int32_t kListDepthLimit = 16;
  // The depth is counted per thread across the recursion between read_list and read_value. Sixteen
  // levels are accepted: the outermost list enters with 0, the sixteenth with 15, and a
  // seventeenth finds 16 and is refused.
  static thread_local int32_t depth = 0;
  if (depth >= kListDepthLimit) {
    *error = "lists nest more than " + std::to_string(kListDepthLimit) + " deep";
    return false;
  }
  // Its destructor lowers the count on every way out, including the error returns below. Without
  // that, one bad list would leave the count raised and later lists on the thread would be refused
  // too early.
  struct Nested {
    Nested() { ++depth; }
    ~Nested() { --depth; }
  } nested;
  v->kind = ScriptValue::Kind::List;
  v->list.clear();
  // The outer braces come off and the rest is split by the same next_word that splits the line, so
  // quotes and inner lists follow the same rules. `{}` leaves nothing to split and gives an empty
  // list.
  const std::string_view inner = w.substr(1, w.size() - 2);
  size_t at = 0;
  for (;;) {
    std::string_view word;
    bool comment = false;
    if (!next_word(inner, &at, &word, &comment)) {
      *error = "a quote or list does not close in " + std::string(w);
      return false;
    }
    if (word.empty()) return true;
    const size_t eq = word.find('=');
    // A word that opens with a quote is refused even if it contains an equals sign, since that
    // sign may belong to the quoted text and not separate a key from a value.
    if (comment || eq == std::string_view::npos || word[0] == '\'' || word[0] == '"') {
      *error = "unknown word " + std::string(word) + " in the list " + std::string(w);
      return false;
    }
    ScriptArgument a;
    if (!read_key(word.substr(0, eq), &a.key, error) ||
        !read_value(word.substr(eq + 1), &a.value, error)) {
      return false;
    }
    v->list.push_back(std::move(a));
  }
}

// Decides the kind of a value from its spelling, testing in this order: quoted text, empty, `[`
// numbers, `{` list, yes or no, length, number, and text for what remains. Quoting therefore
// forces text: `'12'` and `'yes'` stay text, while `12` is an integer and `yes` a flag. The error
// string must arrive empty, because the length case judges success by it.
bool read_value(std::string_view w, ScriptValue* v, std::string* error) {
  if (!w.empty() && (w[0] == '\'' || w[0] == '"')) {
    const char q = w[0];
    if (w.size() < 2 || w.back() != q) {
      *error = "the quoted text " + std::string(w) + " does not end where the value does";
      return false;
    }
    v->kind = ScriptValue::Kind::Text;
    v->text.clear();
    // The loop covers what lies between the outer quotes. In `'it''s'`, seven characters long,
    // index 3 is a quote followed by another at index 4, so one quote is added and the result is
    // it's.
    for (size_t i = 1; i + 1 < w.size(); ++i) {
      if (w[i] == q) {
        // The bound keeps the closing quote from being taken as the second half of a pair. A
        // single quote inside, as in `'a'b'c'`, means that the word went on after its text had
        // ended, and is refused.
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
  // `KEY=` with nothing after it is a valid, empty text. The tests below read the first character
  // and rely on this return.
  if (w.empty()) {
    v->kind = ScriptValue::Kind::Text;
    v->text.clear();
    return true;
  }
  if (w[0] == '[') {
    if (w.back() != ']') {
      *error = "the list " + std::string(w) + " does not end with ]";
      return false;
    }
    v->kind = ScriptValue::Kind::Doubles;
    v->numbers.clear();
    // Numbers are separated by commas without blanks, as a blank would already have ended the word
    // in next_word. `[]` gives an empty array, and `[1,]` is refused below.
    std::string_view rest = w.substr(1, w.size() - 2);
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      const std::string item(rest.substr(0, comma));
      char* end = nullptr;
      errno = 0;
      const double d = std::strtod(item.c_str(), &end);
      // strtod also accepts hexadecimal, infinity and NaN, and the letter test shuts these out. An
      // exponent is allowed here, so `[1e3]` is valid although `1e3` as a single value is not.
      if (item.empty() || errno != 0 || end == nullptr || *end != '\0' ||
          item.find_first_of("xXnNiI") != std::string::npos) {
        *error = "bad number " + item + " in the list";
        return false;
      }
      v->numbers.push_back(d);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
      if (rest.empty()) {
        *error = "the list " + std::string(w) + " ends with a comma";
        return false;
      }
    }
    return true;
  }
  if (w[0] == '{') return read_list(w, v, error);
  if (equal_nocase(w, "yes") || equal_nocase(w, "no")) {
    v->kind = ScriptValue::Kind::YesNo;
    v->integer = equal_nocase(w, "yes") ? 1 : 0;
    return true;
  }
  // A true result from read_length says that the word has the form of a length, not that it is a
  // good one. An unknown unit leaves its message in the error string, and the value then fails
  // here without being tried as a plain number.
  if (looks_numeric(w) && read_length(w, v, error)) return error->empty();
  if (looks_numeric(w)) {
    // A dot decides between the two kinds: `12` is an integer and must fit 32 bits, `12.0` is a
    // double.
    if (w.find('.') == std::string_view::npos) {
      v->kind = ScriptValue::Kind::Integer;
      if (read_integer(w, &v->integer)) return true;
    } else {
      const std::string text(w);
      char* end = nullptr;
      errno = 0;
      v->kind = ScriptValue::Kind::Double;
      v->number = std::strtod(text.c_str(), &end);
      // Exponents are refused along with hexadecimal, infinity and NaN, so `2.5e3` is a bad number
      // even though strtod reads all of it.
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
    // Keys are 16 bits wide, so a number such as 40000 is refused here instead of being cut down
    // to another key.
    if (!read_integer(w, &n) || n < std::numeric_limits<int16_t>::min() ||
        n > std::numeric_limits<int16_t>::max()) {
      *error = "bad key " + std::string(w);
      return false;
    }
    *key = static_cast<int16_t>(n);
    return true;
  }
  // Names are looked up in the table of event slots, first match first. Slots without a variable
  // name or without a positive key cannot be addressed by name.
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

// Reads what an `event`, `call` or `ask` line addresses. A number sets by_number and a name is
// kept as text. A quoted name may contain blanks or look like a number: `event '12'` names an
// event called 12, while `event 12` addresses number 12.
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

// Checks that a finished line holds nothing further; a trailing comment is accepted because it
// reads as an empty word. The position is passed by value, so the caller's own stays where it was.
bool no_more(std::string_view line, size_t at, std::string* error) {
  std::string_view word;
  bool comment = false;
  if (!next_word(line, &at, &word, &comment)) {
    *error = "a quote or a list does not close";
    return false;
  }
  if (word.empty()) return true;
  *error = "unknown word " + std::string(word);
  return false;
}

// KEY=VALUE pairs to the end of the line: owner attributes (a number or a
// variable name), `set` fields by name, style attribute numbers.
bool read_pairs(std::string_view line, size_t at, ScriptCall* out, std::string* error) {
  // The kind already set in the call decides how keys are read: field names for `set` and
  // `source`, bounded numbers for `style`, and read_key for the rest. The pairs are appended in
  // line order, and repeated keys are all kept.
  for (;;) {
    std::string_view word;
    bool comment = false;
    if (!next_word(line, &at, &word, &comment)) {
      *error = "a quote or a list does not close";
      return false;
    }
    if (word.empty()) return true;
    // The first equals sign divides the pair, so the value may contain more of them.
    const size_t eq = word.find('=');
    if (eq == std::string_view::npos || word[0] == '\'' || word[0] == '"') {
      *error = "unknown word " + std::string(word);
      return false;
    }
    ScriptArgument a;
    const std::string_view key = word.substr(0, eq);
    if (out->kind == ScriptCall::Kind::Set) {
      bool known = false;
      for (const FieldName& f : kFieldNames) {
        if (equal_nocase(key, f.name)) {
          a.key = static_cast<int16_t>(f.field);
          known = true;
        }
      }
      if (!known) {
        *error = "unknown field " + std::string(key);
        return false;
      }
    } else if (out->kind == ScriptCall::Kind::Source) {
      const SourceName* found = nullptr;
      for (const SourceName& f : kSourceNames) {
        if (equal_nocase(key, f.name)) found = &f;
      }
      if (found == nullptr) {
        *error = "unknown source field " + std::string(key);
        return false;
      }
      a.key = static_cast<int16_t>(found->field);
      // This branch reads and checks its own value, then skips the shared code at the end of the
      // loop, because the kind a value must have depends on the field.
      if (!read_value(word.substr(eq + 1), &a.value, error)) return false;
      const bool number = found->letters != nullptr && found->letters[0] == '#';
      const bool letter = found->letters != nullptr && !number;
      // A field that takes text refuses an unquoted word that reads as something else: `label=12`
      // and `label=yes` fail, `label='12'` passes. A letter field needs exactly one character from
      // its set, so an empty value fails there.
      if ((number && a.value.kind != ScriptValue::Kind::Integer) ||
          (!number && a.value.kind != ScriptValue::Kind::Text) ||
          (letter &&
           (a.value.text.size() != 1 ||
            std::string_view(found->letters).find(a.value.text[0]) == std::string_view::npos))) {
        *error = std::string("source ") + found->name + " takes " +
                 (number   ? "a whole number"
                  : letter ? std::string("one of ") + found->letters
                           : std::string("a text"));
        return false;
      }
      out->arguments.push_back(std::move(a));
      continue;
    } else if (out->kind == ScriptCall::Kind::Style) {
      int32_t n = 0;
      // Style attribute numbers run from 1 to kStyleRecordEntries - 1.
      if (!looks_numeric(key) || !read_integer(key, &n) || n < 1 || n >= kStyleRecordEntries) {
        *error = "unknown style attribute " + std::string(key);
        return false;
      }
      a.key = static_cast<int16_t>(n);
    } else if (!read_key(key, &a.key, error)) {
      return false;
    }
    // The region bypasses read_value and keeps its spelling, so `region=12` stays the text 12 and
    // does not become an integer. Quotes, if written, stay in the text as well.
    if (out->kind == ScriptCall::Kind::Set && a.key == static_cast<int16_t>(ScriptField::Region)) {
      a.value.kind = ScriptValue::Kind::Text;
      a.value.text = std::string(word.substr(eq + 1));
    } else if (!read_value(word.substr(eq + 1), &a.value, error)) {
      return false;
    }
    out->arguments.push_back(std::move(a));
  }
}

// `graph [LIB.CATALOG.ENTRY] "TITLE" LABEL=VALUE... [border]`.
bool read_graph(std::string_view line, size_t at, ScriptCall* out, std::string* error) {
  std::string_view word;
  bool comment = false;
  bool titled = false;
  // The title divides the line. Before it one unquoted word may name the entry; after it come the
  // bars and `border`, in any order. `graph "Sales" East=10 West=12.5 border` gives the bars East
  // 10 and West 12.5 and sets the border.
  for (;;) {
    if (!next_word(line, &at, &word, &comment)) {
      *error = "a quote or a list does not close";
      return false;
    }
    if (word.empty()) break;
    if (!titled && (word[0] == '"' || word[0] == '\'')) {
      ScriptValue v;
      if (!read_value(word, &v, error)) return false;
      out->text = v.text;
      titled = true;
      continue;
    }
    if (!titled && out->name.empty() && word.find('=') == std::string_view::npos) {
      out->name = std::string(word);
      continue;
    }
    if (titled && equal_nocase(word, "border")) {
      out->border = true;
      continue;
    }
    const size_t eq = word.find('=');
    ScriptValue v;
    // A bar needs the title before it, a label and a plain number. A length such as `50%` is read
    // without error but has the wrong kind, so it is refused too.
    if (!titled || eq == std::string_view::npos || eq == 0 ||
        !read_value(word.substr(eq + 1), &v, error) ||
        (v.kind != ScriptValue::Kind::Integer && v.kind != ScriptValue::Kind::Double)) {
      // A message that read_value has already set is more exact and is kept; the general one fills
      // in when the form of the line is at fault.
      if (error->empty()) *error = "a graph line is [NAME] \"TITLE\" LABEL=NUMBER... [border]";
      return false;
    }
    out->bars.emplace_back(std::string(word.substr(0, eq)),
                           v.kind == ScriptValue::Kind::Integer ? v.integer : v.number);
  }
  if (!titled) {
    *error = "a graph line names its title";
    return false;
  }
  return true;
}

}  // namespace

// Gives the method number for a script name in any case, or 0 for an unknown one.
// event_script_line relies on that 0 to report the error.
int32_t event_script_method(std::string_view name) {
  for (const MethodName& m : kMethodNames) {
    if (equal_nocase(name, m.name)) return m.number;
  }
  return 0;
}

// Reads one line into a call that is first reset, so the caller may reuse the same object. The
// first word picks the kind; most kinds finish in their own branch, while `event`, `call` and
// `ask` go on to the shared target and argument code below. The error string is not cleared here
// and should be empty on entry. After a false result the call may be partly filled.
bool event_script_line(std::string_view line, ScriptCall* out, std::string* error) {
  *out = ScriptCall{};
  size_t at = 0;
  std::string_view word;
  bool comment = false;
  if (!next_word(line, &at, &word, &comment)) {
    *error = "a quote or a list does not close";
    return false;
  }
  // A blank line or one holding just a comment succeeds and leaves the call as reset.
  if (word.empty()) return true;
  if (equal_nocase(word, "event")) {
    out->kind = ScriptCall::Kind::Event;
  } else if (equal_nocase(word, "call") || equal_nocase(word, "ask")) {
    // `ask` is read exactly like `call` and differs only in the flag.
    out->kind = ScriptCall::Kind::Call;
    out->ask = equal_nocase(word, "ask");
  } else if (equal_nocase(word, "source")) {
    out->kind = ScriptCall::Kind::Source;
    return read_pairs(line, at, out, error);
  } else if (equal_nocase(word, "owner") || equal_nocase(word, "set") ||
             equal_nocase(word, "setting")) {
    out->kind = equal_nocase(word, "owner") ? ScriptCall::Kind::Owner
                : equal_nocase(word, "set") ? ScriptCall::Kind::Set
                                            : ScriptCall::Kind::Setting;
    return read_pairs(line, at, out, error);
  } else if (equal_nocase(word, "document")) {
    out->kind = ScriptCall::Kind::Document;
    if (!next_word(line, &at, &word, &comment)) {
      *error = "a quote or a list does not close";
      return false;
    }
    // Stream names are numbered from 1, which leaves 0 in file_kind to mean that no name matched.
    for (int32_t k = 1; k <= kStreamCount; ++k) {
      if (equal_nocase(word, kStreamNames[k])) out->file_kind = k;
    }
    if (out->file_kind == 0) {
      *error = "unknown document kind " + std::string(word);
      return false;
    }
    return no_more(line, at, error);
  } else if (equal_nocase(word, "graph")) {
    out->kind = ScriptCall::Kind::Graph;
    return read_graph(line, at, out, error);
  } else if (equal_nocase(word, "object")) {
    out->kind = ScriptCall::Kind::Object;
    if (!next_word(line, &at, &word, &comment)) {
      *error = "a quote or a list does not close";
      return false;
    }
    if (word.empty() || word.find('=') != std::string_view::npos) {
      *error = "an object line names its object first";
      return false;
    }
    out->name = std::string(word);
    return read_pairs(line, at, out, error);
  } else if (equal_nocase(word, "fileref")) {
    out->kind = ScriptCall::Kind::Fileref;
    std::string_view path;
    ScriptValue v;
    if (!next_word(line, &at, &word, &comment) || !next_word(line, &at, &path, &comment)) {
      *error = "a quote or a list does not close";
      return false;
    }
    // The path must come out as text, so one that reads as a number, a flag or a list has to be
    // quoted. The reference name is taken as written, up to 8 characters.
    if (word.empty() || word.size() > 8 || path.empty() || !read_value(path, &v, error) ||
        v.kind != ScriptValue::Kind::Text) {
      if (error->empty()) *error = "a fileref line names a reference (8 characters) and a path";
      return false;
    }
    out->name = std::string(word);
    out->text = v.text;
    return no_more(line, at, error);
  } else if (equal_nocase(word, "style")) {
    out->kind = ScriptCall::Kind::Style;
    if (!next_word(line, &at, &word, &comment)) {
      *error = "a quote or a list does not close";
      return false;
    }
    ScriptValue element;
    // The element may be quoted, but a word with an equals sign is refused even then, which
    // catches a line that starts with its attributes and forgot the element.
    if (word.empty() || word.find('=') != std::string_view::npos ||
        !read_value(word, &element, error) || element.kind != ScriptValue::Kind::Text ||
        element.text.empty()) {
      *error = "a style line names its element first";
      return false;
    }
    out->name = element.text;
    return read_pairs(line, at, out, error);
  } else {
    *error = "unknown word " + std::string(word);
    return false;
  }
  if (!next_word(line, &at, &word, &comment)) {
    *error = "a quote or a list does not close";
    return false;
  }
  if (!read_target(word, out, error)) return false;
  // A method name is turned into its number at once, so an unknown one fails while the line is
  // read. Event names are left as text and are not checked here.
  if (out->kind == ScriptCall::Kind::Call && !out->by_number) {
    out->number = event_script_method(out->name);
    if (out->number == 0) {
      *error = "unknown method " + out->name;
      return false;
    }
    out->by_number = true;
  }
  // `start` and `finish` count only directly after the event's name. Later in the line, or on a
  // `call`, they are unknown words, since they have no equals sign.
  bool first = true;
  for (;;) {
    if (!next_word(line, &at, &word, &comment)) {
      *error = "a quote or a list does not close";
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
    if (out->kind == ScriptCall::Kind::Set && a.key == static_cast<int16_t>(ScriptField::Region)) {
      a.value.kind = ScriptValue::Kind::Text;
      a.value.text = std::string(word.substr(eq + 1));
    } else if (!read_value(word.substr(eq + 1), &a.value, error)) {
      return false;
    }
    out->arguments.push_back(std::move(a));
  }
}

// Turns a call into the argument records for invoking it. For an event, key 0 carries its number
// or name, followed by the finish or one-call mark; other kinds get just their own arguments. The
// records are built from addresses inside the call, so keep it alive and unchanged while they are
// in use.
std::vector<ArgRecord> event_script_records(const ScriptCall& call) {
  std::vector<ArgRecord> records;
  // The two extra places are for an event's key 0 and its one mark; part cannot be both 1 and
  // below 0.
  records.reserve(call.arguments.size() + 2);
  if (call.kind == ScriptCall::Kind::Event) {
    records.push_back(call.by_number
                          ? arg_int(0, call.number)
                          : arg_text(0, call.name.data(), static_cast<uint32_t>(call.name.size())));
    if (call.part == 1) records.push_back(arg_int(ARG_FINISH, 1));
    // A part of 0, from `start`, adds no mark. A part below 0 means that neither word was given,
    // and the event is marked as one call.
    if (call.part < 0) records.push_back(arg_int(ARG_ONE_CALL, 1));
  }
  for (const ScriptArgument& a : call.arguments) {
    records.push_back(event_script_value_record(a.key, a.value));
  }
  return records;
}

// Builds one record from a value. Arrays, lengths and lists are passed by address and not copied,
// so the value must outlive the record.
ArgRecord event_script_value_record(int16_t key, const ScriptValue& v) {
  switch (v.kind) {
    case ScriptValue::Kind::Integer:
      return arg_int(key, v.integer);
    case ScriptValue::Kind::Double:
      return arg_double(key, v.number);
    case ScriptValue::Kind::YesNo:
      return arg_yesno(key, v.integer != 0);
    case ScriptValue::Kind::Doubles: {
      ArgRecord r = arg_pointer(key, const_cast<double*>(v.numbers.data()));
      // The length counts the numbers, not their bytes.
      r.length = v.numbers.size();
      return r;
    }
    case ScriptValue::Kind::Length:
      return arg_pointer(key, const_cast<LengthRecord*>(&v.length));
    case ScriptValue::Kind::List: {
      // The nested records need storage that outlives this call, so they are kept in the value
      // itself, even though it is const. Converting the same value again rebuilds them and makes
      // an earlier list record stale, and two threads must not convert one value at once.
      v.list_records.clear();
      for (const ScriptArgument& a : v.list) {
        // Growing this vector does not disturb deeper lists, because each inner list keeps its
        // records in its own value. The address of this level is taken only after the loop, when
        // the vector has stopped growing.
        v.list_records.push_back(event_script_value_record(a.key, a.value));
      }
      // An empty list is passed as a null address with a count of 0.
      return arg_ref(key, v.list_records.empty() ? nullptr : v.list_records.data(),
                     v.list_records.size());
    }
    case ScriptValue::Kind::Text:
    default:
      return arg_text(key, v.text.data(), static_cast<uint32_t>(v.text.size()));
  }
}

}  // namespace qor::host
