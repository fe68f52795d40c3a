/*
 * Turns the records of an event call into an event that owns copies of its texts, and prints such
 * an event as one log line. The first record gives the name; the rest are flattened, continuations
 * included, into one argument list in call order, which the lookups then search by key.
 */
#include "host/measured/page_events.h"

#include <cstdio>

#include "common/abi/document.h"
#include "common/abi/vocabulary.h"
#include "common/event_names.h"

namespace qor::host::measured {
namespace {

constexpr int kContinuationDepth = 16;  // continuations nest no deeper

// Skips record 0 only in the outermost array, where it names the event; a continuation's record 0
// is already an argument.
void read_args(int32_t count, const ArgRecord* args, bool first_array, int depth, PageEvent* out) {
  for (int32_t i = first_array ? 1 : 0; i < count; ++i) {
    const ArgRecord& r = args[i];
    if (r.key == ARG_MORE && r.type == AT_REF) {
      // The depth limit ends the recursion even if a continuation leads back to itself; deeper
      // arrays are dropped silently.
      if (depth < kContinuationDepth && r.address != nullptr && r.length > 0) {
        read_args(static_cast<int32_t>(r.length), static_cast<const ArgRecord*>(r.address), false,
                  depth + 1, out);
      }
      continue;
    }
    if (r.key == ARG_MAIN) continue;
    if (r.key == ARG_FINISH) {
      // The part flags are consumed here and never reach the argument list. A value other than 1
      // or yes leaves the part as it was, and if both flags are set the later one wins.
      if ((r.type == AT_INT && r.as_int() == 1) || (r.type == AT_YESNO && r.as_yes())) {
        out->part = EventPart::Finish;
      }
      continue;
    }
    if (r.key == ARG_ONE_CALL) {
      if ((r.type == AT_INT && r.as_int() == 1) || (r.type == AT_YESNO && r.as_yes())) {
        out->part = EventPart::One;
      }
      continue;
    }
    // A type not handled below keeps the kind '?' and is still added, so its key can be found.
    EventArg a{r.key, '?'};
    switch (r.type) {
      case AT_INT:
        a.kind = 'i';
        a.integer = r.as_int();
        break;
      case AT_INT16:
        a.kind = 'i';
        // Only the low 16 bits count, read as signed: 0xffff gives -1.
        a.integer = static_cast<int16_t>(r.value.i32 & 0xffff);
        break;
      case AT_FLAG:
        a.kind = 'i';
        a.integer = r.value.flag;
        break;
      case AT_YESNO:
        a.kind = 'i';
        a.integer = r.as_yes() ? 1 : 0;
        break;
      case AT_TEXT:
        a.kind = 't';
        if (r.address != nullptr) a.text.assign(r.text(), r.text_length());
        break;
      case AT_DOUBLE:
        a.kind = 'd';
        a.number = r.as_double();
        break;
      case AT_DIMENSION:
        a.kind = 'u';
        a.number = r.as_double();
        // A dimension record carries its unit in the length field.
        a.unit = static_cast<int32_t>(r.length);
        break;
      case AT_OBJECT:
      case AT_POINTER:
        // The address, for a reader in the same process (a cell's style
        // record); the log writes "object".
        a.kind = 'o';
        a.integer = static_cast<int64_t>(reinterpret_cast<intptr_t>(r.as_ptr()));
        break;
      default:
        break;
    }
    out->args.push_back(std::move(a));
  }
}

void append_number(std::string* out, double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  out->append(buffer);
}

}  // namespace

void append_quoted(std::string* out, std::string_view text) {
  out->push_back('"');
  // Unsigned bytes keep UTF-8 bytes from 0x80 up out of the control range test; as negative chars
  // they would be escaped. Byte 0x1b becomes \x1b.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\t':
        out->append("\\t");
        break;
      case '\r':
        out->append("\\r");
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
          out->append(buffer);
        } else {
          out->push_back(static_cast<char>(c));
        }
    }
  }
  out->push_back('"');
}

// With duplicate keys the first argument wins. The pointer leads into the argument list and is
// invalid once that list changes.
const EventArg* PageEvent::find(int16_t key) const {
  for (const EventArg& a : args) {
    if (a.key == key) return &a;
  }
  return nullptr;
}

// A missing key, another kind and an empty text all give an empty view; use find to tell them
// apart. The view borrows from the event.
std::string_view PageEvent::text(int16_t key) const {
  const EventArg* a = find(key);
  return a != nullptr && a->kind == 't' ? std::string_view(a->text) : std::string_view();
}

// Doubles and dimensions are not converted; they give the fallback.
int64_t PageEvent::integer(int16_t key, int64_t fallback) const {
  const EventArg* a = find(key);
  return a != nullptr && a->kind == 'i' ? a->integer : fallback;
}

bool page_event_read(int32_t count, const ArgRecord* args, PageEvent* out) {
  *out = PageEvent{};
  if (args == nullptr || count < 1) return false;
  const ArgRecord& head = args[0];
  if (head.type == AT_TEXT && head.address != nullptr) {
    out->name.assign(head.text(), head.text_length());
  } else if (head.type == AT_INT) {
    out->number = head.as_int();
    out->name = std::string(event_name_of(out->number));
    // A number without a listed name still gets a printable one, "#" and the number.
    if (out->name.empty()) out->name = "#" + std::to_string(out->number);
  } else {
    return false;
  }
  read_args(count, args, true, 0, out);
  return true;
}

// For example, a start event "row" with integer 3 under key 12 and dimension 1.5 of unit 1 under
// key 20 gives: row start 12=3 20=1.5/1
std::string page_event_line(const PageEvent& event) {
  std::string line = event.name;
  line += event.part == EventPart::Finish ? " finish"
          : event.part == EventPart::One  ? " one"
                                          : " start";
  for (const EventArg& a : event.args) {
    line += ' ';
    line += std::to_string(a.key);
    line += '=';
    switch (a.kind) {
      case 'i':
        line += std::to_string(a.integer);
        break;
      case 't':
        append_quoted(&line, a.text);
        break;
      case 'd':
        append_number(&line, a.number);
        break;
      case 'u':
        append_number(&line, a.number);
        line += '/';
        line += std::to_string(a.unit);
        break;
      case 'o':
        line += "object";
        break;
      default:
        line += '?';
    }
  }
  return line;
}

}  // namespace qor::host::measured
