// qor graph-template build SCRIPT... --store DIR [--generic]
// qor graph-template load NAME --store DIR [--dump | --json] [--save DIR2] [--generic]
//
// `build` runs scripts of method calls that build graph template trees as
// the converters do, and stores the objects they name; `load` loads a
// stored tree in a new run, prints it as a dump and saves it again.
//
// A script line is one statement ('#' starts a comment; double quotes hold
// a value with blanks):
//   new H CLASS [NAME]        a template of family "template"; 138 = NAME
//   call H MID ARG... [-> H2] invokes MID; the object left in record [0]
//                             becomes H2. A failure ends the script (exit 1,
//                             nothing more stored) unless the line starts
//                             with '!', which expects one.
//   set H ARG...              sets attributes (a negative key sets hidden)
//   get H KEY -> H2           the object an attribute holds
//   store H                   saves the object as the item of its name
//   destroy H
// ARG is KEY=T:VALUE with T one of
//   i d s        integer, double, string value
//   o            a handle (empty: an empty object slot)
//   a16 ad ai ah ab   pointer arrays, elements by ',': 16-character entries
//                (blank padded), doubles, 32-bit and 16-bit integers, bytes
//                of a text
//   ld ls lt     lists of doubles, string values, texts
//   ps           property sets: entries NAME/CODE/VALUE by ',', sets by ';'
//   rN           N-byte zeroed records by ';', each with fields
//                OFFSET/KIND/VALUE by ',' where KIND is u8, i16, i32, i64,
//                f32, f64, cW (W characters, blank padded) or p (the
//                address of the text)
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/graph_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "graph/templates/template_chartdata.h"
#include "graph/templates/template_graph.h"
#include "host/host.h"
#include "host/store/store.h"
#include "host/template/template_instance.h"
#include "tools/qor/commands.h"
#include "tools/qor/graph_json.h"

namespace qor::cli {
namespace {

// Carries the reason a statement was refused up to the loop in run_script, which puts the script's
// path and line number in front of it. The message therefore holds no position of its own.
struct ScriptError {
  std::string message;
};

// Does not return, so a function with a result, such as to_integer or parse_arg, can end in a call
// of it without a return statement.
[[noreturn]] void refuse(const std::string& message) {
  throw ScriptError{message};
}

// What a script made: its handles, and the memory its arrays and texts use.
// `roots` are the objects of 'new' statements that no other object may have
// taken: one passed as an object argument may now belong to its receiver,
// so only the others are destroyed when the script ends, by mistake or not.
struct Script {
  // Names bound by 'new', 'call' and 'get'. Two names may hold one object, and the destructor
  // destroys nothing through this map; that is what `roots` is for.
  std::map<std::string, void*> handles;
  std::map<std::string, void*> roots;
  // Texts whose addresses record_array writes into records. A deque does not move its elements
  // when one is added at the end, so those addresses stay good; in a growing vector a short
  // string's characters would move with it.
  std::deque<std::string> texts;
  // Memory behind pointer arguments. It is kept until the script ends, so an array passed in one
  // statement can still be read during a later one.
  std::deque<std::vector<uint8_t>> blocks;

  Script() = default;
  // A copy would hold the same roots, and both destructors would destroy them.
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;
  ~Script() {
    // The body of a destructor runs before the members go, so `texts` and `blocks` are still there
    // while the objects that may point into them are destroyed.
    for (const auto& [name, object] : roots) host::object_destroy(object);
  }

  void* handle(const std::string& name) {
    auto it = handles.find(name);
    if (it == handles.end()) refuse("unknown handle '" + name + "'");
    return it->second;
  }
};

// Splits a statement at blanks outside double quotes. The quotes are dropped and may stand in the
// middle of a word: 138=s:"My Graph" is the one word 138=s:My Graph. `any` tells a word that is
// empty but quoted ("") from no word at all, so "" yields an empty word while a run of blanks
// yields none. There is no escape for a quote inside a value.
std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> out;
  std::string word;
  bool quoted = false;
  bool any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) out.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (quoted) refuse("unclosed double quote");
  if (any) out.push_back(word);
  return out;
}

// Keeps empty parts, since a part's position can matter: "a,,b" gives three parts and "a," gives
// two. An empty text gives no parts, which callers rely on for empty arrays and lists.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) out.push_back(part);
  // getline reports nothing after a final separator, so the empty last part is added by hand.
  if (text.back() == separator) out.emplace_back();
  return out;
}

// Base 0 lets the text choose its base: "0x10" is 16 and "010" is 8. The whole text must be used,
// so "12x" is refused; an empty text or one beyond 64 bits makes stoll throw and ends in the same
// refusal. Callers that need a narrower type cast the result themselves.
long long to_integer(const std::string& text) {
  try {
    size_t used = 0;
    const long long v = std::stoll(text, &used, 0);
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  refuse("not an integer: '" + text + "'");
}

// Follows to_integer's rule that the whole text must be a number. "nan" and "inf" pass, as stod
// accepts them.
double to_double(const std::string& text) {
  try {
    size_t used = 0;
    const double v = std::stod(text, &used);
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  refuse("not a number: '" + text + "'");
}

HostString* string_value(const std::string& text) {
  return host_string_new(nullptr, text.data(), static_cast<uint32_t>(text.size()));
}

// Copies the values into a block the script owns and returns its address for a pointer argument.
// The block starts zeroed and is one byte longer than the values, so an empty array still has an
// address and a character array ends in a zero byte.
template <class T>
void* array_of(Script& s, const std::vector<T>& values) {
  auto& block = s.blocks.emplace_back(values.size() * sizeof(T) + 1);
  if (!values.empty()) std::memcpy(block.data(), values.data(), values.size() * sizeof(T));
  return block.data();
}

void* new_list() {
  void* list = nullptr;
  if (host::object_new("Collection", "List", &list) < 0) refuse("no list");
  return list;
}

// Works on a copy of the record because the put method is given its value under ARG_ITEM; callers
// can build the value with any key and pass 0.
void list_put(void* list, const ArgRecord& value) {
  ArgRecord r = value;
  r.key = ARG_ITEM;
  if (invoke_method(list, nullptr, MID_PUT, 1, &r) < 0) refuse("cannot fill a list");
}

// Builds the array for an rN argument. With kind "r24", the value "0/i32/5,8/f64/1.5;0/i32/7"
// makes two records in 48 bytes: the first has 5 at offset 0 and 1.5 at offset 8, the second has 7
// at offset 0. Bytes that no field names stay zero. N must lie between 1 and 1,048,576.
void* record_array(Script& s, const std::string& kind, const std::string& value) {
  const long long size = to_integer(kind.substr(1));
  if (size <= 0 || size > 1 << 20) refuse("bad record size '" + kind + "'");
  const std::vector<std::string> records = split(value, ';');
  // An empty value still gets one zeroed record, so the returned address has N readable bytes
  // behind it.
  auto& block =
      s.blocks.emplace_back(static_cast<size_t>(size) * (records.empty() ? 1 : records.size()));
  for (size_t r = 0; r < records.size(); ++r) {
    uint8_t* base = block.data() + r * static_cast<size_t>(size);
    for (const std::string& field : split(records[r], ',')) {
      if (field.empty()) continue;
      const std::vector<std::string> parts = split(field, '/');
      if (parts.size() < 3) refuse("bad record field '" + field + "'");
      std::string text = parts[2];
      // Puts back the slashes that split took out of the value: "0/c8/a/b" writes the text "a/b".
      for (size_t k = 3; k < parts.size(); ++k) text += "/" + parts[k];
      const long long offset = to_integer(parts[0]);
      const std::string& k = parts[1];
      // The one place where fields reach the block. A negative offset is tested first, because the
      // cast to unsigned would turn it into a huge number. With N = 8, an f64 at offset 4 would
      // end at 12 and is refused. memcpy is used since an offset need not be aligned for its type.
      auto put = [&](const void* bytes, size_t n) {
        if (offset < 0 ||
            static_cast<unsigned long long>(offset) + n > static_cast<unsigned long long>(size)) {
          refuse("field '" + field + "' lies outside its record");
        }
        std::memcpy(base + offset, bytes, n);
      };
      if (k == "u8") {
        // The cast keeps the low bits of a number too large for the field: 300 is stored as 44.
        const auto v = static_cast<uint8_t>(to_integer(text));
        put(&v, 1);
      } else if (k == "i16") {
        const auto v = static_cast<int16_t>(to_integer(text));
        put(&v, 2);
      } else if (k == "i32") {
        const auto v = static_cast<int32_t>(to_integer(text));
        put(&v, 4);
      } else if (k == "i64") {
        const auto v = static_cast<int64_t>(to_integer(text));
        put(&v, 8);
      } else if (k == "f32") {
        const auto v = static_cast<float>(to_double(text));
        put(&v, 4);
      } else if (k == "f64") {
        const double v = to_double(text);
        put(&v, 8);
      } else if (k == "p") {
        // What goes into the record is the address, not the characters, so the text is first moved
        // into storage that lasts as long as the script.
        const char* address = s.texts.emplace_back(text).c_str();
        put(&address, sizeof address);
      } else if (k.size() > 1 && k[0] == 'c') {
        const long long width = to_integer(k.substr(1));
        // Tested before the text is padded, so that a huge width is refused without allocating it;
        // put then checks that offset and width together fit.
        if (width <= 0 || width > size) refuse("bad character width '" + k + "'");
        // Cuts or pads to exactly the width, with no zero byte after it: "AB" in a c4 field
        // becomes "AB" and two blanks.
        std::string padded = text.substr(0, static_cast<size_t>(width));
        padded.resize(static_cast<size_t>(width), ' ');
        put(padded.data(), padded.size());
      } else {
        refuse("unknown field kind '" + k + "'");
      }
    }
  }
  return block.data();
}

// Makes a list with one associative array per set. An entry needs exactly three parts, so neither
// its name nor its value can hold a slash; the value may be empty, as "A/CODE/" still splits into
// three. CODE is the number of the record type the value is stored as.
void* property_sets(const std::string& value) {
  void* list = new_list();
  for (const std::string& set_text : split(value, ';')) {
    void* set = nullptr;
    if (host::object_new("Collection", "AssociativeArray", &set) < 0) refuse("no property set");
    list_put(list, arg_object(0, set));
    for (const std::string& entry : split(set_text, ',')) {
      if (entry.empty()) continue;
      const std::vector<std::string> parts = split(entry, '/');
      if (parts.size() != 3) refuse("bad property '" + entry + "'");
      const long long code = to_integer(parts[1]);
      ArgRecord v = arg_empty(ARG_VALUE, static_cast<uint8_t>(code));
      switch (code) {
        case AT_FLAG:
          v.value.flag = static_cast<uint8_t>(to_integer(parts[2]));
          break;
        case AT_INT16: {
          const auto i = static_cast<int16_t>(to_integer(parts[2]));
          // Writes the two bytes at the start of the value, where value_text reads an AT_INT16
          // back in the same way.
          std::memcpy(&v.value, &i, sizeof i);
          break;
        }
        case AT_INT:
          v.value.i32 = static_cast<int32_t>(to_integer(parts[2]));
          break;
        case AT_DOUBLE:
          v.value.dbl = to_double(parts[2]);
          break;
        case AT_TEXT:
          // Replaces the whole record, since a text needs its length as well. `parts` lives until
          // the put below has been made.
          v = arg_text(ARG_VALUE, parts[2].data(), static_cast<uint32_t>(parts[2].size()));
          break;
        default:
          // A code without a case of its own gets the integer as the raw 64 bits of the value.
          v.value.bits = static_cast<uint64_t>(to_integer(parts[2]));
          break;
      }
      ArgRecord put[2] = {
          arg_text(ARG_ENTRY_NAME, parts[0].data(), static_cast<uint32_t>(parts[0].size())), v};
      if (invoke_method(set, nullptr, MID_PUT, 2, put) < 0) refuse("cannot fill a property set");
    }
  }
  return list;
}

// Turns one KEY=T:VALUE word into a record: "138=s:Sales" gives key 138, type "s" and value
// "Sales". The first '=' ends the key and the first ':' after it ends the type, so the value may
// hold both characters.
ArgRecord parse_arg(Script& s, const std::string& text) {
  const size_t eq = text.find('=');
  const size_t colon = eq == std::string::npos ? eq : text.find(':', eq);
  if (eq == std::string::npos || colon == std::string::npos) {
    refuse("an argument is KEY=T:VALUE, not '" + text + "'");
  }
  const long long key = to_integer(text.substr(0, eq));
  // A record's key has 16 bits, so a larger number would turn into some other key without this
  // test. Negative keys are let through because they name hidden attributes.
  if (key < -32768 || key > 32767) refuse("key out of range: " + text.substr(0, eq));
  const auto k = static_cast<int16_t>(key);
  const std::string type = text.substr(eq + 1, colon - eq - 1);
  const std::string value = text.substr(colon + 1);
  const std::vector<std::string> items = split(value, ',');
  if (type == "i") return arg_int(k, static_cast<int32_t>(to_integer(value)));
  if (type == "d") return arg_double(k, to_double(value));
  if (type == "s") return arg_string(k, string_value(value));
  if (type == "o") {
    if (value.empty()) return arg_object(k, nullptr);
    void* object = s.handle(value);
    // The object leaves `roots` but keeps its handle, so later statements can still call it or set
    // its attributes while the script no longer destroys it at the end.
    s.roots.erase(value);
    return arg_object(k, object);
  }
  if (type == "a16") {
    std::string entries;
    for (std::string item : items) {
      // resize pads short entries and cuts long ones, so entry i starts at byte 16 * i: "ab,cde"
      // becomes 32 bytes without separators.
      item.resize(16, ' ');
      entries += item;
    }
    return arg_pointer(k, array_of(s, std::vector<char>(entries.begin(), entries.end())));
  }
  if (type == "ad") {
    std::vector<double> v;
    for (const std::string& item : items) v.push_back(to_double(item));
    return arg_pointer(k, array_of(s, v));
  }
  if (type == "ai") {
    std::vector<int32_t> v;
    for (const std::string& item : items) v.push_back(static_cast<int32_t>(to_integer(item)));
    return arg_pointer(k, array_of(s, v));
  }
  if (type == "ah") {
    std::vector<int16_t> v;
    for (const std::string& item : items) v.push_back(static_cast<int16_t>(to_integer(item)));
    return arg_pointer(k, array_of(s, v));
  }
  // Takes the value as it stands, not the parts split at commas, so a comma is an ordinary
  // character here.
  if (type == "ab")
    return arg_pointer(k, array_of(s, std::vector<char>(value.begin(), value.end())));
  // The three kinds differ in the record type of the items: doubles, string values made by
  // string_value, or texts given by address and length. An empty value gives an empty list.
  if (type == "ld" || type == "ls" || type == "lt") {
    void* list = new_list();
    for (const std::string& item : items) {
      if (type == "ld") {
        list_put(list, arg_double(0, to_double(item)));
      } else if (type == "ls") {
        list_put(list, arg_string(0, string_value(item)));
      } else {
        list_put(list, arg_text(0, item.data(), static_cast<uint32_t>(item.size())));
      }
    }
    return arg_object(k, list);
  }
  if (type == "ps") return arg_object(k, property_sets(value));
  if (type.size() > 1 && type[0] == 'r') return arg_pointer(k, record_array(s, type, value));
  refuse("unknown argument type '" + type + "'");
}

// Reads the name in either form an attribute may hold it, a string value or a text. An empty
// result means there is none; 'store' refuses that, and the dump prints nothing in its place.
std::string object_name(void* object) {
  ArgRecord r = arg_empty(ARG_NAME);
  object_get_attributes(object, 1, &r);
  std::string_view text;
  if (r.type == AT_STRING && r.as_ptr() != nullptr) {
    const auto* v = static_cast<const HostString*>(r.as_ptr());
    return std::string(v->text, v->length);
  }
  if (r.type == AT_TEXT) return std::string(r.text(), r.text_length());
  return {};
}

// Runs one statement; a failure (or, on a '!' line, a success) refuses the
// line with its reason.
void run_line(Script& s, std::vector<std::string> words, bool expect_failure) {
  const std::string& verb = words[0];
  auto need = [&](size_t n) {
    if (words.size() < n) refuse("'" + verb + "' needs more words");
  };
  std::string target;
  // The target is cut off before the words are counted: "get H KEY -> H2" has five words but
  // passes need(3) with three.
  if (words.size() >= 2 && words[words.size() - 2] == "->") {
    target = words.back();
    words.resize(words.size() - 2);
  }
  // Failures come in two kinds. A negative status from the host is what a '!' line expects; a
  // refusal, such as an unknown handle or a malformed argument, is thrown past the check at the
  // end and stops the script on a '!' line too.
  Status status = ST_OK;
  if (verb == "new") {
    need(3);
    void* object = nullptr;
    status = host::object_new("template", words[2], &object);
    if (status >= 0 && words.size() > 3) {
      ArgRecord name = arg_string(ARG_NAME, string_value(words[3]));
      status = object_set_attributes(object, 1, &name);
    }
    // The handle is bound once the object has been made and named. If naming it failed, nothing
    // else knows the object, so it is destroyed here.
    if (status >= 0) {
      s.handles[words[1]] = object;
      s.roots[words[1]] = object;
    } else if (object != nullptr) {
      host::object_destroy(object);
    }
  } else if (verb == "call") {
    need(3);
    void* object = s.handle(words[1]);
    std::vector<ArgRecord> args;
    for (size_t i = 3; i < words.size(); ++i) args.push_back(parse_arg(s, words[i]));
    // The result is read from record [0], so a call without arguments still needs one record for
    // the method to fill.
    if (args.empty()) args.push_back(arg_empty(0));
    status = invoke_method(object, nullptr, static_cast<int32_t>(to_integer(words[2])),
                           static_cast<int32_t>(args.size()), args.data());
    // The result gets a handle but no entry in `roots`, so the script does not destroy it at the
    // end.
    if (status >= 0 && !target.empty()) s.handles[target] = args[0].as_ptr();
  } else if (verb == "set") {
    need(3);
    void* object = s.handle(words[1]);
    // Attributes are set one at a time and the first failure stops the loop; those already set
    // stay set.
    for (size_t i = 2; i < words.size() && status >= 0; ++i) {
      ArgRecord r = parse_arg(s, words[i]);
      status = object_set_attributes(object, 1, &r);
    }
  } else if (verb == "get") {
    need(3);
    ArgRecord r = arg_empty(static_cast<int16_t>(to_integer(words[2])), AT_OBJECT);
    status = object_get_attributes(s.handle(words[1]), 1, &r);
    // An attribute that holds no object counts as not found, so no handle is bound to null here
    // and a '!' line can check that a slot is empty.
    if (status >= 0 && (r.type != AT_OBJECT || r.as_ptr() == nullptr)) status = ST_NOT_FOUND;
    if (status >= 0 && !target.empty()) s.handles[target] = r.as_ptr();
  } else if (verb == "store") {
    need(2);
    void* object = s.handle(words[1]);
    const std::string name = object_name(object);
    if (name.empty()) refuse("the object has no name to store it under");
    status = host::store_save_object(name, object);
  } else if (verb == "destroy") {
    need(2);
    status = host::object_destroy(s.handle(words[1]));
    s.handles.erase(words[1]);
    // Without this the destructor would destroy the object a second time. Another handle bound to
    // the same object keeps its old pointer and must not be used after this statement.
    s.roots.erase(words[1]);
  } else {
    refuse("unknown statement '" + verb + "'");
  }
  // The status check for all verbs: a '!' line must have failed, any other must have succeeded. A
  // result that does not fit is thrown like a mistake in the script.
  if (expect_failure && status >= 0) refuse("expected a failure, the statement succeeded");
  if (!expect_failure && status < 0) refuse(host::status_text(status));
}

int run_script(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "qor: cannot read %s\n", path.c_str());
    return 1;
  }
  // Lives for one file, so handles do not carry over to the next script; objects pass between
  // scripts through the store.
  Script s;
  std::string line;
  int number = 0;
  int result = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t start = line.find_first_not_of(" \t");
    // A '#' makes a comment when it is the first character after the blanks; later in a line it is
    // part of a word.
    if (start == std::string::npos || line[start] == '#') continue;
    bool expect_failure = false;
    std::string text = line.substr(start);
    if (text[0] == '!') {
      expect_failure = true;
      // Blanks after the '!' do no harm, as split_words skips them.
      text = text.substr(1);
    }
    try {
      std::vector<std::string> words = split_words(text);
      if (words.empty()) continue;
      run_line(s, words, expect_failure);
    } catch (const ScriptError& e) {
      std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), number, e.message.c_str());
      result = 1;
      // The rest of the file is skipped, but items stored by earlier lines stay in the store.
      break;
    }
  }
  return result;
}

// --- the dump

std::string value_text(const ArgRecord& r) {
  char buffer[64];
  switch (r.type) {
    case AT_FLAG:
      return std::to_string(r.value.flag);
    case AT_INT16: {
      int16_t v = 0;
      std::memcpy(&v, &r.value, sizeof v);
      return std::to_string(v);
    }
    case AT_INT:
      return std::to_string(r.value.i32);
    case AT_YESNO:
      return r.value.yesno.yes != 0 ? "yes" : "no";
    case AT_DOUBLE:
      // 17 digits are enough to tell any two doubles apart, so 0.1 prints as 0.10000000000000001.
      // The longest result has 24 characters and fits the buffer.
      std::snprintf(buffer, sizeof buffer, "%.17g", r.value.dbl);
      return buffer;
    case AT_TEXT:
      return "\"" + std::string(r.text() != nullptr ? r.text() : "", r.text_length()) + "\"";
    case AT_STRING: {
      const auto* v = static_cast<const HostString*>(r.as_ptr());
      // A missing string prints (none), while an empty one prints as two quotes.
      return v != nullptr ? "\"" + std::string(v->text, v->length) + "\"" : "(none)";
    }
    case AT_OBJECT: {
      if (r.as_ptr() == nullptr) return "(none)";
      const char *family = nullptr, *name = nullptr;
      int32_t fl = 0, nl = 0;
      host_object_class_name(r.as_ptr(), &family, &fl, &name, &nl);
      // Prints just the class, as FAMILY.NAME; what the object holds is left to dump_object and
      // dump_list.
      return std::string(family, static_cast<size_t>(fl)) + "." +
             std::string(name, static_cast<size_t>(nl));
    }
    case AT_POINTER:
      // The record has an address but no element count or type, so the contents cannot be printed
      // from it alone.
      return r.as_ptr() != nullptr ? "(array)" : "(none)";
    default:
      return "(type " + std::to_string(r.type) + ")";
  }
}

// Declared ahead because dump_list and dump_object call each other.
void dump_object(void* object, int depth, std::string* out);

// The name the views print for a chart kind, a role, a statistic or a sort
// order, after the number.
template <size_t N>
std::string printed(const char* const (&names)[N], int32_t v) {
  // The sign is tested before the cast to size_t. A number outside the table gives an empty text,
  // so the dump line ends with the bare number.
  return v >= 0 && static_cast<size_t>(v) < N ? std::string(" ") + names[v] : std::string();
}
std::string printed_name(const ArgRecord& r) {
  if (r.type != AT_INT) return {};
  const int32_t v = r.as_int();
  switch (r.key) {
    case GA_CHART_KIND:
      return v >= 0 && static_cast<size_t>(v) < std::size(qor::kChartKinds)
                 ? std::string(" ") + qor::kChartKinds[v].name
                 : std::string();
    case GA_ROLE:
      return printed(graph::kChartRoleNames, v);
    case GA_ROLE_STATISTIC:
      return printed(graph::kStatisticNames, v);
    case GA_ROLE_SORT:
      return printed(graph::kSortOrderNames, v);
    default:
      return {};
  }
}

// Lists held in attributes: their items, templates dumped as children.
void dump_list(void* list, int depth, std::string* out) {
  // Items are counted from 1, so the loop includes the count itself.
  ArgRecord n = arg_empty(ATTR_ITEM_COUNT, AT_INT);
  object_get_attributes(list, 1, &n);
  for (int32_t i = 1; i <= n.as_int(); ++i) {
    ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
    // An item that cannot be read is left out and the rest are still printed.
    if (invoke_method(list, nullptr, MID_GET, 2, get) < 0) continue;
    if (get[1].type == AT_OBJECT && host::is_template(get[1].as_ptr())) {
      dump_object(get[1].as_ptr(), depth, out);
    } else {
      *out += std::string(static_cast<size_t>(depth) * 2, ' ') + "- " + value_text(get[1]) + "\n";
    }
  }
}

// A statistical graph's object paths: the array 2813 points to, 2825 long.
void dump_paths(void* object, const std::string& indent, std::string* out) {
  ArgRecord r[2] = {arg_empty(GA_STAT_PATH_COUNT, AT_INT), arg_empty(GA_STAT_PATHS, AT_POINTER)};
  object_get_attributes(object, 2, r);
  // Both attributes must be held: the count says nothing without the array, and the array has no
  // length of its own.
  if (arg_not_held(r[0]) != 0 || arg_not_held(r[1]) != 0 || r[1].as_ptr() == nullptr) return;
  const auto* paths = static_cast<HostString* const*>(r[1].as_ptr());
  // Stops at the smaller of the stored count and kStatgraphMaxPaths, and skips empty slots.
  for (int32_t i = 0; i < r[0].as_int() && i < kStatgraphMaxPaths; ++i) {
    if (paths[i] != nullptr) {
      *out += indent + "  path \"" + std::string(paths[i]->text, paths[i]->length) + "\"\n";
    }
  }
}

// Prints one template and, two blanks deeper, what hangs from it: first its own attributes and
// paths, then the objects its attributes hold, then its nested templates. The object must be a
// template, because its template part is read without a test.
void dump_object(void* object, int depth, std::string* out) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  ArgRecord self = arg_object(0, object);
  *out += indent + value_text(self) + " " + object_name(object) + "\n";
  TemplatePart* part = host::template_part(object);
  // Collected first and dumped after the loop, so that an object's attribute lines stay together
  // instead of being broken up by its children. An object that is not a template is treated as a
  // list.
  std::vector<std::pair<void*, bool>> children;  // object, is a list
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    // A hidden attribute prints with a negative key, the same sign a script's 'set' uses for it.
    const int key = e->hidden != 0 ? -e->record.key : e->record.key;
    *out += indent + "  " + std::to_string(key) + " " + std::to_string(e->record.type) + " " +
            value_text(e->record) + printed_name(e->record) + "\n";
    if (e->record.type == AT_OBJECT && e->record.as_ptr() != nullptr) {
      children.emplace_back(e->record.as_ptr(), !host::is_template(e->record.as_ptr()));
    }
  }
  dump_paths(object, indent, out);
  for (const auto& [child, is_list] : children) {
    if (is_list) {
      dump_list(child, depth + 1, out);
    } else {
      dump_object(child, depth + 1, out);
    }
  }
  for (const TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
    // The nested entries can include the object's own parent. Following that one would lead back
    // up, and the parent would dump this object again without end.
    if (e->object != part->parent_template) dump_object(e->object, depth + 1, out);
  }
}

int run_build(const Args& args) {
  std::vector<std::string> scripts;
  std::string_view store;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--store" && i + 1 < args.size()) {
      store = args[++i];
    } else if (args[i] == "--generic") {
      host::option_set(OPT_GENERIC, "1");
    } else if (args[i].substr(0, 2) == "--") {
      // An unknown option, or --store as the last word, ends here. Clearing both values makes the
      // test below print the usage.
      store = {};
      scripts.clear();
      break;
    } else {
      scripts.emplace_back(args[i]);
    }
  }
  if (scripts.empty() || store.empty()) {
    std::fprintf(stderr, "usage: qor graph-template build SCRIPT... --store DIR [--generic]\n");
    return 2;
  }
  if (host::modules_load_default() < 0) return 1;
  host::store_set_root(std::string(store));
  for (const std::string& script : scripts) {
    // The first script that fails ends the run; what earlier scripts stored remains.
    if (run_script(script) != 0) return 1;
  }
  return 0;
}

int run_load(const Args& args) {
  std::string_view name, store, save;
  bool dump = false, json = false;
  bool usage_error = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--store" && i + 1 < args.size()) {
      store = args[++i];
    } else if (args[i] == "--save" && i + 1 < args.size()) {
      save = args[++i];
    } else if (args[i] == "--dump") {
      dump = true;
    } else if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--generic") {
      host::option_set(OPT_GENERIC, "1");
    } else if (name.empty() && args[i].substr(0, 2) != "--") {
      name = args[i];
    } else {
      usage_error = true;
    }
  }
  if (usage_error || name.empty() || store.empty()) {
    std::fprintf(stderr,
                 "usage: qor graph-template load NAME --store DIR [--dump | --json] [--save DIR2] "
                 "[--generic]\n");
    return 2;
  }
  if (host::modules_load_default() < 0) return 1;
  host::store_set_root(std::string(store));
  void* object = nullptr;
  Status s = host::store_load_object(name, &object);
  // --dump and --json are tested separately, so when both are given the dump comes first and the
  // JSON follows.
  if (s >= 0 && dump) {
    std::string text;
    dump_object(object, 0, &text);
    std::fputs(text.c_str(), stdout);
  }
  if (s >= 0 && json) std::printf("%s\n", graph_tree_json(object).c_str());
  if (s >= 0 && !save.empty()) {
    // The store's root is switched after the load, so the object is read from --store and written
    // under the same name to --save. A failed save is reported after the dump or JSON has been
    // printed.
    host::store_set_root(std::string(save));
    s = host::store_save_object(name, object);
  }
  // Reached after success and failure alike, so the object is released before the status decides
  // the exit code.
  if (object != nullptr) host::object_destroy(object);
  if (s < 0) {
    std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Passes on the words after "build" or "load". The exit code is 2 for a wrong command line, 1 for
// a failure while running and 0 for success.
int run_graph_template(const Args& args) {
  if (!args.empty() && args[0] == "build") return run_build(Args(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "load") return run_load(Args(args.begin() + 1, args.end()));
  std::fprintf(stderr,
               "usage: qor graph-template build SCRIPT... --store DIR [--generic]\n"
               "       qor graph-template load NAME --store DIR [--dump | --json] [--save DIR2] "
               "[--generic]\n");
  return 2;
}

}  // namespace qor::cli
