// Bounded random-input driver for the table family's load fuzz target, for
// compilers without libFuzzer:  table_store_fuzz [SECONDS [SEED]]
// Inputs are the seeds' stored records with bytes flipped, runs cut out or
// repeated, and counts and tags overwritten.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/fuzz/table_store_fuzz.h"

namespace {

std::vector<uint8_t> make_input(std::mt19937_64& rng) {
  const auto& seeds = qor::table_store_fuzz_seeds();
  const size_t which = rng() % seeds.size();
  std::vector<uint8_t> s = seeds[which];
  const size_t edits = 1 + rng() % 4;
  for (size_t i = 0; i < edits && !s.empty(); ++i) {
    const size_t at = rng() % s.size();
    switch (rng() % 4) {
      case 0:
        s[at] = static_cast<uint8_t>(rng());
        break;
      case 1:
        s.erase(s.begin() + static_cast<long>(at),
                s.begin() + static_cast<long>(std::min(s.size(), at + 1 + rng() % 8)));
        break;
      case 2: {
        const size_t n = std::min(s.size() - at, static_cast<size_t>(1 + rng() % 16));
        std::vector<uint8_t> run(s.begin() + static_cast<long>(at),
                                 s.begin() + static_cast<long>(at + n));
        s.insert(s.begin() + static_cast<long>(at), run.begin(), run.end());
        break;
      }
      default: {
        // A 16-bit value: a tag or a count.
        const uint16_t v = static_cast<uint16_t>(rng() % 3 == 0 ? 0xFFFF : rng() % 5000);
        s[at] = static_cast<uint8_t>(v);
        if (at + 1 < s.size()) s[at + 1] = static_cast<uint8_t>(v >> 8);
        break;
      }
    }
  }
  s.insert(s.begin(), static_cast<uint8_t>(which));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261217;
  std::mt19937_64 rng(seed);
  qor::table_store_fuzz_start();
  const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  uint64_t runs = 0;
  while (std::chrono::steady_clock::now() < stop) {
    for (int i = 0; i < 16; ++i, ++runs) {
      const std::vector<uint8_t> input = make_input(rng);
      qor::table_store_fuzz_one(input.data(), input.size());
    }
  }
  qor::table_store_fuzz_finish();
  std::printf("table store fuzz: %llu inputs (seed %llu)\n", static_cast<unsigned long long>(runs),
              static_cast<unsigned long long>(seed));
  return 0;
}
