// Title statement lines of a measured page: the titles or footnotes of the
// host's title store (or the job's title provider) turned into a list of
// segments grouped into output lines by justification.
#pragma once
#include <cstdint>

#include "common/abi/measured.h"

namespace qor::measured {

struct TitleBuildInput {
  int32_t kind = 0;       // 0 titles, 1 footnotes
  bool defaults = false;  // take defaults from the graphics options
  void* document = nullptr;
  void* style = nullptr;
  void* by_group = nullptr;
  void* provider = nullptr;
};

// Builds the list of a kind into *slot (none when there are no lines).
Status title_lines_build(const TitleBuildInput& in, TitleLineList** slot);
// Frees a list and clears the slot.
Status title_lines_free(TitleLineList** slot);
// The colour value of a 16-character colour name.
void title_colour_value(const char* name16, MeasuredColourValue* out);

}  // namespace qor::measured
