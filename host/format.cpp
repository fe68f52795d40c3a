// Text formatting: numbers as texts.
#include <charconv>
#include <cmath>
#include <cstring>

#include "host/services.h"

namespace qor::hostimpl {

Status host_value_to_text(double value, void*, char* field, int32_t width) {
  if (field == nullptr || width <= 0) return ST_ARG_REJECTED;
  char buffer[64];
  // The shortest form that reads back as the same double; a missing value
  // is written as the definition language writes it, ".".
  const auto [end, error] = std::isnan(value)
                                ? std::to_chars_result{buffer + 1, std::errc()}
                                : std::to_chars(buffer, buffer + sizeof buffer, value);
  if (std::isnan(value)) buffer[0] = '.';
  if (error != std::errc()) return ST_FIELD_OVERFLOW;
  const auto length = static_cast<int32_t>(end - buffer);
  if (length > width) {
    std::memset(field, '*', static_cast<size_t>(width));
    return ST_FIELD_OVERFLOW;
  }
  std::memcpy(field, buffer, static_cast<size_t>(length));
  std::memset(field + length, ' ', static_cast<size_t>(width - length));
  return ST_OK;
}

}  // namespace qor::hostimpl
