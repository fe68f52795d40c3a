// The frame every module shares: the two exported entries and the records
// they hand to the host. A module describes itself with a ModuleFrameSpec and
// defines its exports with QOR_MODULE_EXPORTS; the records are filled by
// rur_main, never by static initialisation.
#pragma once
#include <cstdint>

#include "common/abi/host_vector.h"
#include "common/abi/module_frame.h"

namespace qor {

struct ModuleFrameSpec {
  const char* name;            // 8 characters, lower case, blank padded
  const char* component_area;  // "graph", "cbase" or "base"
  uint32_t module_value;       // the module record's value particular to the module
  ClassDispatcher dispatcher;
  const char* notice;      // the module's notice line
  const char* coded_text;  // version record entry 14: "" or a 25-character text
  uint32_t second_value;   // nonzero: the record has a second entry with this value
};

// Keeps the vector and module data, fills the records once and returns the
// image information record.
ImageInfoRecord* module_frame_main(HostVector* vector, void* module_data,
                                   const ModuleFrameSpec& spec);
// Copies the version record and the zero word after it (208 bytes).
int32_t module_frame_version_copy(void* out, const ModuleFrameSpec& spec);

// The build's clock, read from the compiler's date and time (UTC on our
// build machines); exposed for the tests of the frame's texts.
struct BuildClock {
  int year, month, day, hour, minute, second, weekday;  // month 1..12, weekday 0 = Sunday
  int64_t epoch;                                        // seconds since 1 January 1970
};
BuildClock build_clock();

}  // namespace qor

// The two exports of a module; nothing else leaves the library.
#define QOR_MODULE_EXPORTS(spec)                                                      \
  extern "C" __attribute__((visibility("default"))) ::qor::ImageInfoRecord* rur_main( \
      ::qor::HostVector* vector, void* module_data) {                                 \
    return ::qor::module_frame_main(vector, module_data, spec);                       \
  }                                                                                   \
  extern "C" __attribute__((visibility("default"))) int32_t zqvercn1(void* out) {     \
    return ::qor::module_frame_version_copy(out, spec);                               \
  }
