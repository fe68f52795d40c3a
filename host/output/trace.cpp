/*
 * Logs method calls on chosen classes by swapping the closure in their method entries for one that
 * prints a line and then forwards to the closure it replaced. A single static state holds the
 * output, the family names, the wrapped entries and the nesting depth, so one log runs at a time.
 * Starting wraps the entries already bound and then sets a hook for later ones; stopping puts the
 * closures back before dropping the list they point into.
 */
#include "host/output/trace.h"

#include <deque>

#include "common/abi/vocabulary.h"
#include "host/classes.h"
#include "host/internal.h"
#include "host/output/json.h"

namespace qor::host {
namespace {

struct Wrapped {
  MethodEntry* entry;
  const MethodClosure* original;
  MethodClosure logging;
};

struct CallLog {
  std::FILE* out = nullptr;
  std::vector<std::string> families;
  std::deque<Wrapped> wrapped;  // stable addresses: entries point at `logging`
  int depth = 0;
};
CallLog& log_state() {
  static CallLog s;
  return s;
}

// The closure's value is the wrapped entry's place in the log's list, from 1
// (a closure value of 0 stands for the invoked number).
Status logging_call(void* instance, const BindingData* data, int32_t place, int32_t count,
                    ArgRecord* args) {
  CallLog& s = log_state();
  const Wrapped& w = s.wrapped[static_cast<size_t>(place - 1)];
  if (s.out != nullptr) {
    const std::string line = call_log_line(instance, w.entry->number, count, args);
    // The empty string is padded to the given width: depth 0 adds nothing, depth 3 adds six
    // spaces.
    std::fprintf(s.out, "%*s%s\n", s.depth * 2, "", line.c_str());
  }
  ++s.depth;
  // The dispatcher passed the place in the list, not what the original expects, so its value is
  // rebuilt here: an original value of 5 gives 5, while 0 on the entry for 767 gives 767.
  const int32_t value = w.original->value != 0 ? w.original->value : w.entry->number;
  const Status status = w.original->fn(instance, data, value, count, args);
  --s.depth;
  return status;
}

// A family name names every class of the family; a full name one class.
bool logged_family(const HostClass* cls) {
  for (const std::string& f : log_state().families) {
    if (f == cls->family || f == cls->full) return true;
  }
  return false;
}

void wrap(HostClass* cls, MethodEntry* entry) {
  CallLog& s = log_state();
  if (s.out == nullptr || !logged_family(cls)) return;
  // Without a closure there is nothing to forward to, and an entry wrapped twice would log each
  // call twice.
  if (entry->closure == nullptr || entry->closure->fn == &logging_call) return;
  const auto place = static_cast<int32_t>(s.wrapped.size()) + 1;
  Wrapped& w = s.wrapped.emplace_back(Wrapped{entry, entry->closure, {&logging_call, place, 0}});
  entry->closure = &w.logging;
}

void append_records(std::string& line, int32_t count, const ArgRecord* args, int depth) {
  // The depth limit ends a chain of continuations that leads back to itself.
  if (args == nullptr || depth > 16) return;
  for (int32_t i = 0; i < count; ++i) {
    const ArgRecord& r = args[i];
    if (r.key == ARG_MORE && r.type == AT_REF) {
      // A continuation's length is the number of records at its address: A, a continuation of B
      // and C, then D prints as A B C D.
      append_records(line, static_cast<int32_t>(r.length), static_cast<const ArgRecord*>(r.address),
                     depth + 1);
      continue;
    }
    line += " {" + std::to_string(r.key) + ":" + call_log_value(r) + "}";
  }
}

}  // namespace

std::string object_class_text(const void* object) {
  if (object == nullptr) return "null";
  return class_of(object_class(object))->full;
}

std::string call_log_value(const ArgRecord& r) {
  std::string out;
  switch (r.type) {
    case AT_FLAG: {  // a byte: a letter such as a justification
      const char byte = static_cast<char>(r.value.flag);
      json_append_string(out, std::string_view(&byte, 1));
      return out;
    }
    case AT_YESNO:
      return r.as_yes() ? "true" : "false";
    case AT_INT:
      return std::to_string(r.as_int());
    case AT_DOUBLE: {
      char text[40];
      // Seventeen significant digits let a double be read back exactly, so 0.1 appears as
      // 0.10000000000000001.
      std::snprintf(text, sizeof text, "%.17g", r.as_double());
      return text;
    }
    case AT_OBJECT:
      return r.as_ptr() == nullptr ? "null" : "@" + object_class_text(r.as_ptr());
    case AT_TEXT:
    case AT_STRING: {
      std::string_view text;
      if (!record_text(&r, &text)) text = {};
      json_append_string(out, text);
      return out;
    }
    case AT_POINTER:
      return r.as_ptr() == nullptr ? "null" : "pointer";
    case AT_HANDLE:
      return r.as_ptr() == nullptr ? "null" : "handle";
    case AT_REF:
      return r.address == nullptr ? "null" : "ref";
    default:
      return "none";
  }
}

std::string call_log_line(const void* receiver, int32_t number, int32_t count,
                          const ArgRecord* args) {
  std::string line = object_class_text(receiver) + " " + std::to_string(number);
  append_records(line, count, args, 0);
  return line;
}

void call_log_start(std::FILE* out, const std::vector<std::string>& families) {
  // Ending a running log first unwraps its entries, which would otherwise go on logging even when
  // their family is not in the new list.
  call_log_stop();
  CallLog& s = log_state();
  // The output and families must be set before the loop, because wrap does nothing without them.
  s.out = out;
  s.families = families;
  for (HostClass* cls : class_list()) {
    for (MethodEntry& e : cls->entries) wrap(cls, &e);
  }
  entry_hook_set(&wrap);
}

void call_log_stop() {
  CallLog& s = log_state();
  entry_hook_set(nullptr);
  // Entries rebound while the log was on hold their new closure: leave those.
  for (Wrapped& w : s.wrapped) {
    if (w.entry->closure == &w.logging) w.entry->closure = w.original;
  }
  s.wrapped.clear();
  s.out = nullptr;
  s.depth = 0;
}

bool call_log_on() {
  return log_state().out != nullptr;
}

}  // namespace qor::host
