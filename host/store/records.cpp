// The record printer of `qor records`: every member of an item, one record a
// line. The layout that the writer noted with each member says which letters
// were written where, so the printer needs no knowledge of the classes that
// wrote them; it checks every noted offset against the data as it goes.
//
// A group that starts with "s" prints as its tag, its further letters and
// their values; other groups print as letters and values under the record
// they continue. Frames (613 ... 614) and objects indent what they hold.
#include <cstdio>
#include <sstream>

#include "host/host.h"
#include "host/internal.h"
#include "host/store/format.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

std::string escaped(std::string_view text) {
  std::string out = "\"";
  // The character is unsigned so that bytes from 0x80 up compare as large, not negative: 0xE9
  // prints as \xe9 and a tab as \x09. Escaping the newline keeps a record on one line.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "\"";
}

std::string hex(std::string_view bytes) {
  std::string out = "x";
  for (unsigned char c : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

// 17 significant digits are enough to read any finite double back exactly; 0.1 prints as
// 0.10000000000000001.
std::string number(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", d);
  return text;
}

// Walks the layout and the data in step: run takes one layout line at a time, entry reads what it
// describes through reader_, and emit adds the text. The member, the strings and the output are
// held by reference or pointer and must outlive the printer, which serves for a single run because
// reader_ is not rewound.
class Printer {
 public:
  Printer(std::string_view item, const StoreMember& member, const LoadContext& strings,
          std::string* out)
      : item_(item), member_(member), strings_(strings), out_(out) {
    reader_ = reader_over(member.data);
  }

  Status run() {
    std::istringstream lines(member_.layout);
    std::string line;
    while (std::getline(lines, line)) {
      char kind = 0;
      // Stays -1 when the line holds no number, and is then what the message shows.
      long offset = -1;
      int used = 0;
      if (std::sscanf(line.c_str(), "%c %ld%n", &kind, &offset, &used) < 2 ||
          offset != reader_.position) {
        return mismatch(offset);
      }
      // For the line "w 12 si", used is 4 and rest is "si"; a line that ends after its offset
      // gives an empty rest.
      const std::string_view rest =
          used < static_cast<int>(line.size()) ? std::string_view(line).substr(used + 1) : "";
      Status s = entry(kind, rest);
      // Whatever does not read as the layout says is reported where it stops.
      if (s < 0) return mismatch(reader_.position);
    }
    // Data that the layout does not account for is an error too.
    if (reader_.position != reader_.length) return mismatch(reader_.position);
    return ST_OK;
  }

 private:
  Status entry(char kind, std::string_view rest) {
    switch (kind) {
      case 'w':
        return group(rest);
      case 'v':
        return value();
      case 'o': {
        // The object's family and class come first; the layout line names
        // them too.
        std::string family, name;
        Status s = reader_get_text(&reader_, &family);
        if (s >= 0) s = reader_get_text(&reader_, &name);
        if (s < 0) return s;
        const std::string full = family.empty() && name.empty() ? "-" : family + "." + name;
        if (full != rest) return ST_STORE_DAMAGED;
        emit(level_ + 1, "object " + std::string(rest == "-" ? "none" : rest));
        // The object's line stands one step in, so its contents start two steps in. The flag is
        // cleared here so that an object nested in this one is not taken for the value itself.
        objects_.push_back({level_, next_object_is_value_});
        next_object_is_value_ = false;
        level_ += 2;
        return ST_OK;
      }
      case 'e': {
        if (objects_.empty()) return ST_STORE_DAMAGED;
        const OpenObject o = objects_.back();
        objects_.pop_back();
        // Going back to the saved level also undoes frames left open inside the object.
        level_ = o.level;
        emit(level_ + 1, "end object");
        if (o.is_value) value_done();
        return ST_OK;
      }
      default:
        return ST_STORE_DAMAGED;
    }
  }

  // With the letters "si", a tag of 100 and an int of 7 the line is "100 i 7"; a group of "i"
  // alone gives "i 7", one step further in.
  Status group(std::string_view letters) {
    size_t at = 0;
    Letter l;
    if (!format_next(letters, &at, &l)) return ST_STORE_DAMAGED;
    std::string line;
    int indent = level_ + 1;
    if (l == Letter::Short) {
      int16_t tag = 0;
      Status s = reader_get_i16(&reader_, &tag);
      if (s < 0) return s;
      // A frame's end steps out before its line is printed and its begin steps in only after its
      // own indent is set, so that the two line up.
      if (tag == TAG_FRAME_END && level_ > 1) --level_;
      indent = level_;
      line = std::to_string(tag);
      if (at < letters.size()) line += " " + std::string(letters.substr(at));
      if (tag == TAG_FRAME_BEGIN) ++level_;
    } else {
      at = 0;
      line = std::string(letters);
    }
    while (format_next(letters, &at, &l)) {
      std::string v;
      Status s = letter_value(l, &v);
      if (s < 0) return s;
      line += " " + v;
    }
    emit(indent, line);
    return ST_OK;
  }

  Status letter_value(Letter l, std::string* out) {
    Status s = ST_OK;
    switch (l) {
      case Letter::Short: {
        int16_t v = 0;
        s = reader_get_i16(&reader_, &v);
        *out = std::to_string(v);
        return s;
      }
      case Letter::Int:
      case Letter::Long: {
        int32_t v = 0;
        s = reader_get_i32(&reader_, &v);
        *out = std::to_string(v);
        return s;
      }
      case Letter::Char:
      case Letter::Byte: {
        uint8_t v = 0;
        s = reader_get_u8(&reader_, &v);
        *out =
            l == Letter::Char ? escaped(std::string(1, static_cast<char>(v))) : std::to_string(v);
        return s;
      }
      case Letter::Double: {
        double v = 0;
        s = reader_get_f64(&reader_, &v);
        *out = number(v);
        return s;
      }
      case Letter::Chars16: {
        // The field has no stored count, so all 16 bytes are printed, zeros included as \x00.
        std::string v;
        for (int i = 0; s >= 0 && i < 16; ++i) {
          uint8_t c = 0;
          s = reader_get_u8(&reader_, &c);
          v += static_cast<char>(c);
        }
        *out = escaped(v);
        return s;
      }
      case Letter::CountedChars:
      case Letter::CountedBytes: {
        std::string v;
        s = reader_get_text(&reader_, &v);
        *out = std::to_string(v.size()) + " " + (l == Letter::CountedChars ? escaped(v) : hex(v));
        return s;
      }
      default:
        return counted_numbers(l, out);
    }
  }

  // Three ints print as "3 [1 2 3]".
  Status counted_numbers(Letter l, std::string* out) {
    int32_t n = 0;
    Status s = reader_get_i32(&reader_, &n);
    if (s < 0) return s;
    // A coarse bound of one byte an element: it stops a wild count early, and the reads below
    // catch the rest.
    if (n < 0 || n > reader_.length - reader_.position) return ST_READ_PAST_END;
    *out = std::to_string(n) + " [";
    for (int32_t i = 0; i < n; ++i) {
      std::string v;
      s = letter_value(l == Letter::CountedInts ? Letter::Int : Letter::Double, &v);
      if (s < 0) return s;
      *out += (i == 0 ? "" : " ") + v;
    }
    *out += "]";
    return ST_OK;
  }

  // A typed value as host_store_write_value writes it; the inner records of
  // a reference and the object of an object value follow as entries of their
  // own.
  Status value() {
    int16_t key = 0;
    uint8_t type = 0;
    Status s = reader_get_i16(&reader_, &key);
    if (s >= 0) s = reader_get_u8(&reader_, &type);
    if (s < 0) return s;
    std::string text;
    int32_t inner = 0;
    switch (type) {
      case AT_NONE:
        text = "none";
        break;
      case AT_FLAG:
        s = letter_value(Letter::Byte, &text);
        text = "flag " + text;
        break;
      case AT_INT:
      case AT_YESNO:
        s = letter_value(Letter::Int, &text);
        text = (type == AT_INT ? "int " : "yesno ") + text;
        break;
      case AT_DOUBLE:
        s = letter_value(Letter::Double, &text);
        text = "double " + text;
        break;
      case AT_TEXT:
        s = letter_value(Letter::CountedChars, &text);
        text = "text " + text;
        break;
      case AT_STRING:
        s = string_index(&text);
        break;
      case AT_REF:
        s = reader_get_i32(&reader_, &inner);
        text = "ref " + std::to_string(inner);
        break;
      case AT_OBJECT:
        text = "object";
        break;
      default:
        return ST_STORE_DAMAGED;
    }
    if (s < 0) return s;
    // Each open reference moves its inner records one step further in.
    emit(level_ + 1 + static_cast<int>(refs_.size()), "value " + std::to_string(key) + " " + text);
    // A value with nothing to follow is complete at once. A reference waits for its inner records,
    // and an object for its end line, where entry calls value_done.
    if (inner > 0) {
      refs_.push_back(inner);
    } else if (type == AT_OBJECT) {
      next_object_is_value_ = true;
    } else {
      value_done();
    }
    return ST_OK;
  }

  Status string_index(std::string* out) {
    int32_t index = 0;
    Status s = reader_get_i32(&reader_, &index);
    if (s < 0) return s;
    HostString* v = nullptr;
    *out = "string #" + std::to_string(index);
    // An index that the table cannot resolve still prints, as its bare number, so that an item
    // without the "_strings_" member can be shown.
    if (index != 0 && load_context_value(strings_, index, &v) >= 0 && v != nullptr) {
      *out += " " + escaped(std::string_view(v->text, v->length));
    }
    return ST_OK;
  }

  // One value is complete; a reference whose last inner record it was is
  // complete with it.
  void value_done() {
    // Each entry of refs_ is the number of inner records a reference still awaits, the innermost
    // last. For a reference to two values, the second itself a reference to one, it holds 2, then
    // 1, then 1 and 1; the last value empties it, since finishing the inner reference finishes the
    // outer one's last record.
    while (!refs_.empty()) {
      if (--refs_.back() > 0) return;
      refs_.pop_back();
    }
  }

  void emit(int indent, const std::string& text) {
    out_->append(static_cast<size_t>(indent) * 2, ' ');
    *out_ += text;
    *out_ += '\n';
  }

  Status mismatch(long offset) {
    // The status of the read that failed is not passed on; each mismatch comes out as
    // ST_STORE_DAMAGED.
    host_message(990, 52, {item_, member_.name, std::to_string(offset)});
    return ST_STORE_DAMAGED;
  }

  struct OpenObject {
    int level;
    bool is_value;
  };

  std::string_view item_;
  const StoreMember& member_;
  const LoadContext& strings_;
  std::string* out_;
  StoreReader reader_{};
  // Starts at 1 because the member's own line stands at 0.
  int level_ = 1;
  std::vector<int32_t> refs_;
  std::vector<OpenObject> objects_;
  // Set by value for an object value and taken up by the next object line.
  bool next_object_is_value_ = false;
};

}  // namespace

Status store_records_text(std::string_view name, std::string* out) {
  StoreItem item;
  Status s = store_item_read(name, &item);
  if (s < 0) return s;
  LoadContext strings;
  // Read ahead of the loop because a member printed before "_strings_" may refer to it.
  if (const StoreMember* m = item.find("_strings_")) {
    StoreReader r = reader_over(m->data);
    s = load_context_read(&r, name, m->name, &strings);
    if (s < 0) return s;
  }
  *out += "item " + std::string(name) + "\n";
  for (const StoreMember& m : item.members) {
    *out += "member " + m.name + " (" + std::to_string(m.data.size()) + " bytes)\n";
    // Without a layout the letters are not known, so the bytes print as plain hex.
    if (m.layout.empty()) {
      if (!m.data.empty())
        *out += "  " +
                hex(std::string_view(reinterpret_cast<const char*>(m.data.data()), m.data.size())) +
                "\n";
      continue;
    }
    // The text goes straight into the caller's string, so the lines before a mismatch stay there
    // when the call fails.
    s = Printer(name, m, strings, out).run();
    if (s < 0) return s;
  }
  return ST_OK;
}

}  // namespace qor::host
