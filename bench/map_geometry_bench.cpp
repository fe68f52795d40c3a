// Outlines of 10,000 areas of 1,000 pairs each (an outer ring and a hole)
// through the builder, against a writer hand-made for exactly that shape
// producing the same bytes; and the cost per area of fetching an outline
// through the map access module instead.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "common/map_geometry.h"
#include "common/named_store.h"
#include "host/host.h"

namespace {

constexpr int kAreas = 10000;
constexpr int kPairs = 1000;
constexpr int kOuter = 600;  // then a separator and the hole's pairs

// Area a: a polygon of kOuter points on a circle and a hole of the rest.
std::vector<double> area_pairs(int a) {
  std::vector<double> p;
  const double cx = a % 100, cy = a / 100;
  for (int i = 0; i < kOuter; ++i) {
    const double t = 2 * M_PI * i / kOuter;
    p.push_back(cx + std::cos(t));
    p.push_back(cy + std::sin(t));
  }
  p.push_back(std::numeric_limits<double>::quiet_NaN());
  p.push_back(std::numeric_limits<double>::quiet_NaN());
  for (int i = kOuter + 1; i < kPairs; ++i) {
    const double t = 2 * M_PI * i / (kPairs - kOuter - 1);
    p.push_back(cx + 0.3 * std::cos(t));
    p.push_back(cy + 0.3 * std::sin(t));
  }
  return p;
}

const std::vector<std::vector<double>>& areas() {
  static const auto* all = [] {
    auto* v = new std::vector<std::vector<double>>;
    for (int a = 0; a < kAreas; ++a) v->push_back(area_pairs(a));
    return v;
  }();
  return *all;
}

// The same bytes, written knowing the shape: one polygon, two rings, each
// closed by repeating its first point.
int64_t hand_write(const double* p, uint8_t* out) {
  uint8_t* o = out;
  const auto i32 = [&o](int32_t v) {
    std::memcpy(o, &v, 4);
    o += 4;
  };
  *o++ = 1;
  *o++ = 0;
  const uint16_t collection = 6, polygon = 3;
  std::memcpy(o, &collection, 2);
  o += 2;
  i32(1);
  *o++ = 1;
  *o++ = 0;
  std::memcpy(o, &polygon, 2);
  o += 2;
  i32(2);
  const auto ring = [&](const double* first, int n) {
    i32(n + 1);
    i32(0);
    std::memcpy(o, first, 16 * static_cast<size_t>(n));
    o += 16 * n;
    std::memcpy(o, first, 16);
    o += 16;
  };
  ring(p, kOuter);
  ring(p + 2 * (kOuter + 1), kPairs - kOuter - 1);
  return o - out;
}

void BM_Builder(benchmark::State& state) {
  // The buffer starts empty and grows to exactly the size an area needs,
  // as the converter's does.
  std::vector<uint8_t> buffer;
  const int32_t start = 0;
  // The areas are made once, before the timing.
  benchmark::DoNotOptimize(areas().data());
  for (auto _ : state) {
    int64_t total = 0;
    for (const auto& a : areas()) {
      int64_t size = 0;
      int64_t written = qor::map_geometry_write_within(a.data(), kPairs, &start, 1, buffer.data(),
                                                       static_cast<int64_t>(buffer.size()), &size);
      if (written < 0) {
        buffer.resize(static_cast<size_t>(size));
        written = qor::map_geometry_write(a.data(), kPairs, &start, 1, buffer.data());
      }
      total += written;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kAreas);
}
BENCHMARK(BM_Builder)->Unit(benchmark::kMillisecond);

void BM_HandWriter(benchmark::State& state) {
  std::vector<uint8_t> buffer(64 * 1024);
  // Same bytes as the builder, checked once.
  std::vector<uint8_t> built(64 * 1024);
  const int32_t start = 0;
  const auto& first = areas()[7];
  const int64_t n = qor::map_geometry_write(first.data(), kPairs, &start, 1, built.data());
  if (n != hand_write(first.data(), buffer.data()) ||
      std::memcmp(built.data(), buffer.data(), static_cast<size_t>(n)) != 0) {
    state.SkipWithError("the hand-made writer differs from the builder");
    return;
  }
  for (auto _ : state) {
    int64_t total = 0;
    for (const auto& a : areas()) total += hand_write(a.data(), buffer.data());
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kAreas);
}
BENCHMARK(BM_HandWriter)->Unit(benchmark::kMillisecond);

// One request per area of a 1,000-area map through the loader and the map
// access module, outlines of 1,000 pairs as above.
void BM_AccessModePerArea(benchmark::State& state) {
  constexpr int kMapAreas = 1000;
  qor::host::host_start();
  const auto dir = std::filesystem::temp_directory_path() / "qor_map_bench";
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(dir / "bench.csv");
    out << "ID,SEGMENT,X,Y\n";
    for (int a = 0; a < kMapAreas; ++a) {
      const auto& p = areas()[static_cast<size_t>(a)];
      for (int i = 0; i < kPairs; ++i) {
        if (std::isnan(p[2 * i])) {
          out << a << ",1,,\n";
        } else {
          out << a << ",1," << p[2 * i] << "," << p[2 * i + 1] << "\n";
        }
      }
    }
  }
  qor::host::map_folder_set(dir.string());
  qor::StoreHandle* h = nullptr;
  qor::named_store_open(qor::host::host_vector()->task, &h);
  std::vector<uint8_t> buffer(64 * 1024);
  qor::WkbAllocBlock block{};
  block.buffer = buffer.data();
  block.capacity = static_cast<int32_t>(buffer.size());
  block.handle = h;
  block.context = &block;
  block.callback = reinterpret_cast<void*>(&qor::map_wkb_alloc);
  qor::StoreValue* v = nullptr;
  qor::named_store_value_new(h, &block, 0, nullptr, nullptr, &v);
  qor::named_store_put(h, qor::kMapItemWkbAlloc, 15, v);
  qor::named_store_value_release(v);
  std::vector<std::string> requests;
  for (int a = 0; a < kMapAreas; ++a) requests.push_back("AM=map&DN=bench&ID=" + std::to_string(a));
  // The first request loads the module and reads the file.
  qor::access_method_open(h, requests[0].data(), static_cast<int64_t>(requests[0].size()), &v);
  qor::named_store_value_release(v);
  for (auto _ : state) {
    int64_t total = 0;
    for (const std::string& r : requests) {
      if (qor::access_method_open(h, r.data(), static_cast<int64_t>(r.size()), &v) < 0 ||
          v == nullptr) {
        state.SkipWithError("a request failed");
        break;
      }
      total += v->length;
      qor::named_store_value_release(v);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kMapAreas);
  qor::named_store_close(h);
  qor::host::map_folder_set("");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AccessModePerArea)->Unit(benchmark::kMillisecond);

}  // namespace
