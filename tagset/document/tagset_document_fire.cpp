/*
 * Builds the record arrays for events the document fires on itself, and reads values back out of
 * callers' arrays and the owner's attributes. Both firing functions differ in the first record
 * alone, a number or a name under key 0, and share one builder that sends the array on. The
 * readers by key share one search in which a later record wins over an earlier one. Text comes
 * back as views that own nothing, so the storage behind the records must outlive them.
 */
#include "tagset/document/tagset_document_fire.h"

#include "common/host.h"
#include "common/invoke.h"

namespace qor::tagset {

namespace {

// The event's own record counts towards this limit, so an event takes up to 15 further records.
// The two spare slots in the array leave room for the finish record.
constexpr int32_t kMaxRecords = 16;

Status fire_records(void* document, const ArgRecord& first,
                    std::initializer_list<ArgRecord> records, Part part) {
  ArgRecord all[kMaxRecords + 2];
  int32_t n = 0;
  all[n++] = first;
  for (const ArgRecord& r : records) {
    if (n == kMaxRecords) return ST_ARG_REJECTED;
    all[n++] = r;
  }
  if (part == Part::Finish) {
    // Before a trailing continuation, which ends the engine's scan.
    if (n > 1 && all[n - 1].key == ARG_MORE && all[n - 1].type == AT_REF) {
      // For example {event, a, more} becomes {event, a, finish, more} and n goes from 3 to 4.
      all[n] = all[n - 1];
      all[n - 1] = arg_int(ARG_FINISH, 1);
      ++n;
    } else {
      all[n++] = arg_int(ARG_FINISH, 1);
    }
  }
  return invoke_method(document, nullptr, MID_EVENT, n, all);
}

}  // namespace

Status parent(void* self, const BindingData* data, int32_t method, int32_t count, ArgRecord* args) {
  return invoke_method(self, data->parent, method, count, args);
}

Status fire(void* document, int32_t number, std::initializer_list<ArgRecord> records, Part part) {
  return fire_records(document, arg_int(0, number), records, part);
}

Status fire_named(void* document, std::string_view name, std::initializer_list<ArgRecord> records,
                  Part part) {
  return fire_records(document, text_arg(0, name), records, part);
}

ArgRecord* last_record(int32_t count, ArgRecord* args, int16_t key) {
  ArgRecord* found = nullptr;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == key) found = r;
  }
  return found;
}

int32_t last_int(int32_t count, ArgRecord* args, int16_t key, int32_t fallback) {
  return arg_whole_number(last_record(count, args, key), fallback);
}

std::string_view record_text_of(const ArgRecord& r) {
  if (r.type != AT_TEXT || r.address == nullptr || arg_not_held(r) != 0) return {};
  return std::string_view(r.text(), r.text_length());
}

std::string_view last_text(int32_t count, ArgRecord* args, int16_t key) {
  const ArgRecord* r = last_record(count, args, key);
  return r != nullptr ? record_text_of(*r) : std::string_view();
}

Status owner_texts(void* owner, std::initializer_list<int16_t> keys, std::string_view* out) {
  ArgRecord recs[kMaxRecords];
  int32_t n = 0;
  for (int16_t k : keys) {
    if (n == kMaxRecords) return ST_ARG_REJECTED;
    recs[n++] = arg_empty(k, AT_TEXT);
  }
  const Status s = object_get_attributes(owner, n, recs);
  // The out array needs a slot for each key. A failed read empties those slots, so no stale view
  // is left behind.
  for (int32_t i = 0; i < n; ++i) out[i] = s < 0 ? std::string_view() : record_text_of(recs[i]);
  return s;
}

Status owner_int(void* owner, int16_t key, int32_t* out) {
  ArgRecord r = arg_empty(key, AT_INT);
  const Status s = object_get_attributes(owner, 1, &r);
  // On failure *out keeps the value the caller gave it.
  if (s >= 0) *out = r.as_int();
  return s;
}

bool texts_equal_nocase(std::string_view a, std::string_view b) {
  // Lengths are compared first, so "ab" and "ab " differ; cut trailing blanks before calling when
  // they should not count.
  return a.size() == b.size() &&
         host_text_equal_nocase(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                static_cast<int32_t>(b.size())) != 0;
}

std::string_view trailing_blanks_cut(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace qor::tagset
