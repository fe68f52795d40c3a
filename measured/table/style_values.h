// Reading the entries of a style record (one argument record a style
// position): whether an entry is set, and its length, integer or text.
#pragma once
#include <cmath>
#include <cstdint>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/measured.h"

namespace qor::measured {

// Set: a type, and not marked as the default.
inline bool style_set(const ArgRecord& r) {
  return r.type != AT_NONE && arg_not_held(r) != kDefaultMarker;
}

// A length held behind a pointer: its value and unit.
struct StyleMeasurement {
  double value;
  int32_t unit;
};

// A length as whole units; 0 when the entry holds no usable one.
inline int32_t style_length(const ArgRecord& r) {
  if (r.type == AT_INT) return r.as_int();
  double v = 0;
  if (r.type == AT_DIMENSION || r.type == AT_DOUBLE) {
    v = r.as_double();
  } else if (r.type == AT_POINTER && r.as_ptr() != nullptr) {
    v = static_cast<const StyleMeasurement*>(r.as_ptr())->value;
  } else {
    return 0;
  }
  return std::isfinite(v) && std::fabs(v) < 2147483647.0 ? static_cast<int32_t>(v) : 0;
}

inline int32_t style_int(const ArgRecord& r) {
  return r.type == AT_INT || r.type == AT_FLAG ? r.as_int() : 0;
}

inline std::string_view style_text(const ArgRecord& r) {
  if (r.type != AT_TEXT || r.address == nullptr) return {};
  return {static_cast<const char*>(r.address), static_cast<size_t>(r.length & 0xffffffffu)};
}

}  // namespace qor::measured
