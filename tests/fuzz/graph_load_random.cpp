// Bounded random run of the graph load fuzz target, for builds without
// libFuzzer:  graph_load_random [SECONDS [SEED]]
// Inputs are the target's seeds (a saved member of every class) cut short,
// with bytes changed, inserted or overwritten by counts that are negative or
// far too large, and random bytes; the run stops after SECONDS (default 3).
// graph_load_random --write-seeds DIR writes the seeds as a corpus.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace qor {
const std::vector<std::vector<uint8_t>>& graph_load_seeds();
}

namespace {

std::vector<uint8_t> mutate(std::mt19937_64& rng) {
  const auto& seeds = qor::graph_load_seeds();
  std::vector<uint8_t> d = seeds[rng() % seeds.size()];
  if (rng() % 8 == 0) {
    d.resize(1);
    const size_t n = rng() % 300;
    for (size_t i = 0; i < n; ++i) d.push_back(static_cast<uint8_t>(rng()));
    return d;
  }
  const size_t edits = 1 + rng() % 4;
  for (size_t i = 0; i < edits && d.size() > 1; ++i) {
    const size_t at = 1 + rng() % (d.size() - 1);
    switch (rng() % 4) {
      case 0:
        d.resize(at);  // cut short
        break;
      case 1:
        d[at] = static_cast<uint8_t>(rng());
        break;
      case 2: {
        // A count or tag made large or negative.
        const int32_t v = static_cast<int32_t>(rng() % 3 == 0 ? -1 : rng() % 100000);
        std::memcpy(d.data() + at, &v, std::min<size_t>(4, d.size() - at));
        break;
      }
      default:
        d.insert(d.begin() + static_cast<ptrdiff_t>(at), static_cast<uint8_t>(rng()));
        break;
    }
  }
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  if (argc > 2 && std::string(argv[1]) == "--write-seeds") {
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    int n = 0;
    for (const auto& seed : qor::graph_load_seeds()) {
      std::ofstream(dir / ("seed" + std::to_string(n++)), std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.data()),
                 static_cast<std::streamsize>(seed.size()));
    }
    return 0;
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261217;
  std::mt19937_64 rng(seed);
  uint64_t runs = 0;
  for (const auto& s : qor::graph_load_seeds()) {
    LLVMFuzzerTestOneInput(s.data(), s.size());
    ++runs;
  }
  const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < stop) {
    for (int i = 0; i < 64; ++i, ++runs) {
      const std::vector<uint8_t> input = mutate(rng);
      LLVMFuzzerTestOneInput(input.data(), input.size());
    }
  }
  std::printf("graph load fuzz: %llu inputs (seed %llu)\n", static_cast<unsigned long long>(runs),
              static_cast<unsigned long long>(seed));
  return 0;
}
