/*
 * Packs plain values into ArgRecord arrays and passes them to the object system, then unpacks what
 * comes back. Events and method calls end in invoke_method. The readers send one record to
 * object_get_attributes, have it filled in place, and give the fallback or an empty value when the
 * read fails or the record is marked as not held. Text is returned as a view, not a copy, so it
 * must be used while its owner still keeps it.
 */
#include "measured/document/doc_calls.h"

#include <vector>

#include "common/host.h"
#include "common/invoke.h"

namespace qor::measured {
namespace {

// The head goes first, since it names or numbers the event.
Status event_with(void* document, ArgRecord head, std::initializer_list<ArgRecord> more) {
  ArgRecord records[24];
  int32_t n = 0;
  records[n++] = head;
  for (const ArgRecord& r : more) {
    // The array has room for the head and 23 further records; the rest are left off.
    if (n == static_cast<int32_t>(std::size(records))) break;
    records[n++] = r;
  }
  return invoke_method(document, nullptr, MID_EVENT, n, records);
}

}  // namespace

Status event_named(void* document, std::string_view name, std::initializer_list<ArgRecord> more) {
  return event_with(document, arg_text(ARG_MAIN, name.data(), static_cast<uint32_t>(name.size())),
                    more);
}

Status event_numbered(void* document, int32_t number, std::initializer_list<ArgRecord> more) {
  return event_with(document, arg_int(ARG_MAIN, number), more);
}

Status call(void* object, const ClassNode* start, int32_t number,
            std::initializer_list<ArgRecord> records) {
  // A copy, because list elements are const and the invoked method takes a writable array. Results
  // written into the records are lost here, so a caller that needs them uses invoke_method itself,
  // as builder_new does.
  std::vector<ArgRecord> list(records);
  return invoke_method(object, start, number, static_cast<int32_t>(list.size()),
                       list.empty() ? nullptr : list.data());
}

int32_t attr_int(void* object, int16_t key, int32_t fallback) {
  if (object == nullptr) return fallback;
  ArgRecord r = arg_int(key, fallback);
  if (status_failed(object_get_attributes(object, 1, &r)) || arg_not_held(r) != 0) return fallback;
  return record_int(&r, fallback);
}

double attr_double(void* object, int16_t key, double fallback) {
  if (object == nullptr) return fallback;
  ArgRecord r = arg_double(key, fallback);
  // The type must be double: an integer record is not converted but gives the fallback.
  if (status_failed(object_get_attributes(object, 1, &r)) || arg_not_held(r) != 0 ||
      r.type != AT_DOUBLE) {
    return fallback;
  }
  return r.as_double();
}

std::string_view attr_text(void* object, int16_t key) {
  if (object == nullptr) return {};
  ArgRecord r = arg_empty(key, AT_TEXT);
  if (status_failed(object_get_attributes(object, 1, &r)) || arg_not_held(r) != 0) return {};
  return record_text_of(&r);
}

void* attr_object(void* object, int16_t key) {
  if (object == nullptr) return nullptr;
  ArgRecord r = arg_object(key, nullptr);
  if (status_failed(object_get_attributes(object, 1, &r)) || arg_not_held(r) != 0) return nullptr;
  return r.type == AT_OBJECT || r.type == AT_POINTER ? r.as_ptr() : nullptr;
}

Status attr_set(void* object, ArgRecord record) {
  if (object == nullptr) return ST_ARG_REJECTED;
  return object_set_attributes(object, 1, &record);
}

Status builder_new(void* document, void** out) {
  *out = nullptr;
  // The new object comes back in the third record, so its place must agree with records[2] below.
  ArgRecord records[] = {arg_text(ARG_FAMILY, "Rpx"), arg_text(ARG_CLASS, "Gentext"),
                         arg_object(ARG_OUT_OBJECT, nullptr),
                         arg_object(ARG_DOCUMENT_OBJECT, document)};
  const Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 4, records);
  if (status_failed(s)) return s;
  *out = records[2].as_ptr();
  // A call that succeeds without delivering an object still counts as a failure.
  return *out != nullptr ? ST_OK : ST_CREATE_FAILED;
}

// Text goes in under one key and is read back under another. On failure *out keeps its earlier
// value.
Status builder_text(void* builder, std::string_view text, std::string_view* out) {
  Status s = attr_set(builder, arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size())));
  if (status_failed(s)) return s;
  ArgRecord r = arg_empty(ARG_NAME_TEXT, AT_TEXT);
  s = object_get_attributes(builder, 1, &r);
  if (!status_failed(s)) *out = record_text_of(&r);
  return s;
}

std::string_view record_text_of(const ArgRecord* r) {
  if (r == nullptr || r->type != AT_TEXT || r->address == nullptr) return {};
  return {r->text(), r->text_length()};
}

int32_t record_int(const ArgRecord* r, int32_t fallback) {
  if (r == nullptr) return fallback;
  switch (r->type) {
    case AT_INT:
      return r->as_int();
    case AT_YESNO:
      return r->as_yes() ? 1 : 0;
    case AT_FLAG:
      return r->value.flag;
    default:
      return fallback;
  }
}

}  // namespace qor::measured
