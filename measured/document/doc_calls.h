// Calls the measured objects make on their document, driver and helpers:
// events by name or number, attributes read and set, string builders.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/measured.h"
#include "common/abi/status.h"

namespace qor::measured {

// Sends an event on the document (its most derived event method): by name,
// or by its number in the fixed list, with further records.
Status event_named(void* document, std::string_view name, std::initializer_list<ArgRecord> more);
Status event_numbered(void* document, int32_t number, std::initializer_list<ArgRecord> more);

// Invokes a method with a list of records.
Status call(void* object, const ClassNode* start, int32_t number,
            std::initializer_list<ArgRecord> records);

// Attribute readers; the fallback when the object does not hold it.
int32_t attr_int(void* object, int16_t key, int32_t fallback);
double attr_double(void* object, int16_t key, double fallback);
std::string_view attr_text(void* object, int16_t key);
void* attr_object(void* object, int16_t key);
Status attr_set(void* object, ArgRecord record);

// A string builder ("Rpx", "Gentext") for the document; destroyed by the
// caller (method 4).
Status builder_new(void* document, void** out);
// Sets a builder's text and reads it back (attribute 646).
Status builder_text(void* builder, std::string_view text, std::string_view* out);

// The text of a record (counted text), or empty.
std::string_view record_text_of(const ArgRecord* record);
// The integer of a record (int, yes/no or flag); the fallback otherwise.
int32_t record_int(const ArgRecord* record, int32_t fallback);

}  // namespace qor::measured
