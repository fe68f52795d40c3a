// Words for the measuring benchmarks: `count` words of 2 to 12 letters
// drawn with a fixed seed, some with accented letters.
#pragma once
#include <random>
#include <string>
#include <vector>

namespace qor::bench {

inline std::vector<std::string> random_words(int count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "k", "l", "m", "n",
                           "o", "p", "r", "s", "t", "u", "w", "y", "é", "ü", "ß", "A", "Q"};
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string w;
    const int n = 2 + static_cast<int>(rng() % 11);
    for (int k = 0; k < n; ++k) w += letters[rng() % std::size(letters)];
    out.push_back(std::move(w));
  }
  return out;
}

}  // namespace qor::bench
