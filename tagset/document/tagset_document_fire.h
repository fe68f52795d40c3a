// How the tagset document's own methods fire events and read their callers'
// records: an event is method 2535 on the document itself with {0: event}
// first, then its records; a finish part adds {458: 1}.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/document.h"
#include "common/abi/status.h"
#include "common/abi/vocabulary.h"

// Returns a failing status at once.
#define TRY(call)                          \
  do {                                     \
    const Status try_status = (call);      \
    if (try_status < 0) return try_status; \
  } while (0)

namespace qor::tagset {

// Method `method` of the generic document (the binding's parent class) on
// the document.
Status parent(void* self, const BindingData* data, int32_t method, int32_t count, ArgRecord* args);

enum class Part : uint8_t { Start, Finish };

// Event `number` of the built-in vocabulary, or the event named `name`.
Status fire(void* document, int32_t number, std::initializer_list<ArgRecord> records = {},
            Part part = Part::Start);
Status fire_named(void* document, std::string_view name,
                  std::initializer_list<ArgRecord> records = {}, Part part = Part::Start);

inline ArgRecord one_call() {
  return arg_int(ARG_ONE_CALL, 1);
}
// The caller's whole array as a continuation (always the last record).
inline ArgRecord callers(int32_t count, ArgRecord* args) {
  return arg_ref(ARG_MORE, args, static_cast<uint64_t>(args != nullptr && count > 0 ? count : 0));
}
inline ArgRecord text_arg(int16_t key, std::string_view text) {
  return arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
}

// The last record with `key` in the caller's records, continuations
// followed; null when none.
ArgRecord* last_record(int32_t count, ArgRecord* args, int16_t key);
// Its whole number (a byte, yes/no or double taken as one), or `fallback`.
int32_t last_int(int32_t count, ArgRecord* args, int16_t key, int32_t fallback);
// Its counted text, or the empty text.
std::string_view last_text(int32_t count, ArgRecord* args, int16_t key);
// The text of one record (empty when it holds none).
std::string_view record_text_of(const ArgRecord& r);

// Owner's texts (type 20) read in one call; each out view is the empty text
// when the attribute holds none.
Status owner_texts(void* owner, std::initializer_list<int16_t> keys, std::string_view* out);
Status owner_int(void* owner, int16_t key, int32_t* out);

// Two texts equal without regard to case; a text less its trailing blanks.
bool texts_equal_nocase(std::string_view a, std::string_view b);
std::string_view trailing_blanks_cut(std::string_view text);

}  // namespace qor::tagset
