// Fuzz target for the loads (184) of the graph template classes: the first
// byte picks a class, the rest is the member its load reads. The driver
// mutates real saved members of every class (a tree with charts of every
// kind, roles, axes and legends among them) and feeds random bytes. Whatever
// the bytes, a load ends with a status, never reads or writes outside its
// data or blocks, and the object it filled is destroyed without a leak.
//   graph_load_fuzz [SECONDS [SEED]]
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/store/store.h"

namespace qor {
namespace {

constexpr const char* kClasses[] = {
    "Graph",         "Axis",     "Chart",    "Legend",   "LegendValue", "LegendEntry", "Wall",
    "ChartDataRole", "MapChart", "PieChart", "BarChart", "ChartData",   "Plot",        "HighLow",
    "Scatter3D",     "Refline",  "Contour",  "Surface",  "Radar",       "AreaBar",     "Pattern",
    "Symbol",        "Tile",     "Box",      "KPI"};

std::vector<std::vector<uint8_t>> g_seeds;  // a saved member per class, in class order

void set(void* o, ArgRecord r) {
  object_set_attributes(o, 1, &r);
}

HostString* str(const char* text) {
  return host_string_new(nullptr, text, static_cast<uint32_t>(std::strlen(text)));
}

// An object of each class with values in every group its save writes.
void* seed_object(const char* cls) {
  void* o = nullptr;
  if (host::object_new("template", cls, &o) < 0) return nullptr;
  set(o, arg_string(ARG_NAME, str("seed")));
  static const char kEntries[] = "red             green           blue            ";
  static const double kDoubles[] = {0, 0.5, 1};
  static const int32_t kInts[] = {1, 2, 3};
  static const int16_t kShorts[] = {4, 5, 6};
  const std::string c = cls;
  if (c == "Graph") {
    for (int32_t kind : {1, 2, 6, 10, 14}) {
      ArgRecord add[3] = {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("c")),
                          arg_int(GA_CHART_KIND, kind)};
      invoke_method(o, nullptr, MID_ADD_CHART, 3, add);
    }
    ArgRecord data[2] = {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("d"))};
    invoke_method(o, nullptr, MID_ADD_CHART_DATA, 2, data);
    set(o, arg_pointer(-GA_OPTION_ENTRIES, const_cast<char*>(kEntries)));
    set(o, arg_int(GA_OPTION_ENTRY_COUNT, 3));
  } else if (c == "Tile") {
    set(o, arg_int(GA_TILE_COUNT, 3));
    set(o, arg_pointer(GA_TILE_COLOURS, const_cast<char*>(kEntries)));
    set(o, arg_pointer(GA_TILE_POSITIONS, const_cast<double*>(kDoubles)));
  } else if (c == "Radar") {
    set(o, arg_int(GA_RADAR_STAR_COUNT, 3));
    set(o, arg_pointer(GA_RADAR_STAR_FILL_KINDS, const_cast<char*>("SEF")));
    set(o, arg_pointer(GA_RADAR_STAR_STYLES, const_cast<int16_t*>(kShorts)));
    set(o, arg_int(GA_RADAR_CIRCLE_COUNT, 3));
    set(o, arg_pointer(GA_RADAR_CIRCLE_RADII, const_cast<double*>(kDoubles)));
    set(o, arg_pointer(GA_RADAR_CIRCLE_STYLES, const_cast<int32_t*>(kInts)));
  } else if (c == "Contour") {
    set(o, arg_int(GA_CONTOUR_LEVEL_COUNT, 3));
    set(o, arg_pointer(GA_CONTOUR_LEVELS, const_cast<double*>(kDoubles)));
    set(o, arg_int(GA_CONTOUR_COLOUR_COUNT, 3));
    set(o, arg_pointer(GA_CONTOUR_COLOURS, const_cast<char*>(kEntries)));
  } else if (c == "KPI") {
    set(o, arg_int(GA_KPI_RANGE_COUNT, 3));
    set(o, arg_pointer(GA_KPI_RANGES, const_cast<double*>(kDoubles)));
  } else if (c == "PieChart") {
    set(o, arg_pointer(-GA_PIE_LABEL, const_cast<char*>("Total")));
    set(o, arg_int(GA_PIE_LABEL_LENGTH, 5));
  } else if (c == "Legend") {
    ArgRecord add[2] = {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("e"))};
    invoke_method(o, nullptr, MID_LEGEND_ADD_ENTRY, 2, add);
  } else if (c == "ChartData") {
    ArgRecord add[4] = {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("r")),
                        arg_int(GA_ROLE, 1), arg_string(GA_ROLE_COLUMN, str("x"))};
    invoke_method(o, nullptr, MID_ADD_ROLE, 4, add);
  }
  return o;
}

void start(const std::filesystem::path& dir) {
  host::host_start();
  if (host::modules_load_default() < 0) std::abort();
  host::store_set_root(dir);
  for (const char* cls : kClasses) {
    void* o = seed_object(cls);
    if (o == nullptr) std::abort();
    if (host::store_save_object("seed", o) < 0) std::abort();
    host::object_destroy(o);
    host::StoreItem item;
    if (host::store_item_read("seed", &item) < 0) std::abort();
    g_seeds.push_back(item.find("_def_")->data);
  }
}

void load_one(const std::vector<uint8_t>& input) {
  if (input.empty()) return;
  const char* cls = kClasses[input[0] % std::size(kClasses)];
  void* o = nullptr;
  if (host::object_new("template", cls, &o) < 0) std::abort();
  const std::vector<uint8_t> data(input.begin() + 1, input.end());
  StoreReader reader = host::reader_over(data);
  host::LoadContext context;
  ArgRecord args[2] = {arg_handle(0, &reader), arg_handle(0, &context)};
  invoke_method(o, nullptr, MID_LOAD, 2, args);
  if (reader.position < 0 || reader.position > reader.length) std::abort();
  host::object_destroy(o);
}

std::vector<uint8_t> mutate(std::mt19937_64& rng) {
  const size_t c = rng() % g_seeds.size();
  std::vector<uint8_t> out(1, static_cast<uint8_t>(c));
  if (rng() % 8 == 0) {
    const size_t n = rng() % 300;
    for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(rng()));
    return out;
  }
  std::vector<uint8_t> d = g_seeds[c];
  const size_t edits = 1 + rng() % 4;
  for (size_t i = 0; i < edits && !d.empty(); ++i) {
    const size_t at = rng() % d.size();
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
  out.insert(out.end(), d.begin(), d.end());
  return out;
}

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261217;
  std::string dir = (std::filesystem::temp_directory_path() / "qor-load-fuzz-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
  qor::start(dir);
  std::mt19937_64 rng(seed);
  uint64_t runs = 0;
  for (const auto& s : qor::g_seeds) {
    std::vector<uint8_t> input(1, static_cast<uint8_t>(runs++));
    input.insert(input.end(), s.begin(), s.end());
    qor::load_one(input);
  }
  const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < stop) {
    for (int i = 0; i < 64; ++i, ++runs) qor::load_one(qor::mutate(rng));
  }
  std::filesystem::remove_all(dir);
  std::printf("graph load fuzz: %llu inputs (seed %llu)\n", static_cast<unsigned long long>(runs),
              static_cast<unsigned long long>(seed));
  return 0;
}
