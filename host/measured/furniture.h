// What the host keeps for the page furniture of paginated destinations:
// the title store (titles, footnotes and notes, each line a text and an
// option stream of 64-byte entries) and the style elements the default
// measured style holds.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::host {

inline constexpr size_t kTitleOptionEntry = 64;

struct TitleStoreLine {
  int32_t number = 0;
  std::string text;
  std::vector<uint8_t> options;  // 64-byte entries
};

// Replaces a line of a list ('T', 'F' or 'N'); lines stay in ascending number.
void title_store_set(char letter, const TitleStoreLine& line);
void title_store_clear();

// The style elements the default style holds (titles, footnotes, date,
// page number, byline and the other furniture); a test may drop one.
void style_element_drop(std::string_view name);
void style_elements_reset();

}  // namespace qor::host
