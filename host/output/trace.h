// The call log of a destination: a line per method invoked on the
// destination's objects, "CLASS NUMBER {KEY:VALUE}...", the receiver's class
// first, records in order with continuations flattened; integers in
// decimal, flags true/false, texts and bytes JSON strings, objects @CLASS; a call made
// inside another is indented two spaces deeper. While the log is on, the
// method entries of the named families' classes call through a logging
// closure; when it is off the entries are as bound, so it costs nothing.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/arg_record.h"

namespace qor::host {

// Starts logging calls on the classes of these families or full class
// names (upper case) to `out`; entries bound later on those classes are
// wrapped as they come.
void call_log_start(std::FILE* out, const std::vector<std::string>& families);
// Restores every wrapped entry; lines already written stay.
void call_log_stop();
bool call_log_on();

// One log line without its indentation.
std::string call_log_line(const void* receiver, int32_t number, int32_t count,
                          const ArgRecord* args);
// The text of one record's value as the log writes it.
std::string call_log_value(const ArgRecord& record);
// "FAMILY.CLASS" of an object; "null" for none.
std::string object_class_text(const void* object);

}  // namespace qor::host
