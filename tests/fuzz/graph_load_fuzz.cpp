// Fuzz target for the loads (184) of the graph template classes: the first
// byte picks a class, the rest is the member its load reads. Whatever the
// bytes, a load ends with a status, never reads or writes outside its data
// or blocks, and the object it filled is destroyed without leaving objects
// behind. The seeds are real saved members of every class (a root with
// charts and chart data, tile, radar, contour, KPI and pie charts with their
// arrays, a legend with an entry, chart data with a role, a statistical graph
// with its object paths and source tokens); the random driver
// (graph_load_random.cpp) mutates them in builds without libFuzzer.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/store/store.h"
#include "tests/fuzz/fuzz_support.h"

namespace qor {
namespace {

constexpr const char* kClasses[] = {
    "Graph",         "Axis",     "Chart",    "Legend",   "LegendValue", "LegendEntry", "Wall",
    "ChartDataRole", "MapChart", "PieChart", "BarChart", "ChartData",   "Plot",        "HighLow",
    "Scatter3D",     "Refline",  "Contour",  "Surface",  "Radar",       "AreaBar",     "Pattern",
    "Symbol",        "Tile",     "Box",      "KPI",      "Statgraph"};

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
  if (c == "Statgraph") {
    void* table = nullptr;
    host::object_new("collection", "associativeArray", &table);
    host::template_compile_text(
        o, table,
        "LINEPLOT X=a Y=(b+1) / CLINE=red INSET='In'; SCATTERPLOT Y=c; OBJECTPATH p.q r.s; END;");
    host::object_destroy(table);
  } else if (c == "Graph") {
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

}  // namespace

// A saved "_def_" member of every class, in class order.
const std::vector<std::vector<uint8_t>>& graph_load_seeds() {
  static const std::vector<std::vector<uint8_t>> seeds = [] {
    std::vector<std::vector<uint8_t>> out;
    fuzz::fresh_store();
    for (const char* cls : kClasses) {
      void* o = seed_object(cls);
      if (o == nullptr || host::store_save_object("seed", o) < 0) std::abort();
      host::object_destroy(o);
      host::StoreItem item;
      if (host::store_item_read("seed", &item) < 0) std::abort();
      std::vector<uint8_t> input(1, static_cast<uint8_t>(out.size()));
      const std::vector<uint8_t>& def = item.find("_def_")->data;
      input.insert(input.end(), def.begin(), def.end());
      out.push_back(input);
    }
    return out;
  }();
  return seeds;
}

namespace {

void load_one(const uint8_t* bytes, size_t size) {
  if (size == 0) return;
  const char* cls = kClasses[bytes[0] % std::size(kClasses)];
  const uint64_t objects = host::live_object_count();
  void* o = nullptr;
  if (host::object_new("template", cls, &o) < 0) std::abort();
  const std::vector<uint8_t> data(bytes + 1, bytes + size);
  StoreReader reader = host::reader_over(data);
  host::LoadContext context;
  ArgRecord args[2] = {arg_handle(0, &reader), arg_handle(0, &context)};
  invoke_method(o, nullptr, MID_LOAD, 2, args);
  if (reader.position < 0 || reader.position > reader.length) std::abort();
  host::object_destroy(o);
  if (host::live_object_count() != objects) {
    std::fprintf(stderr, "fuzz: a graph load left objects behind\n");
    std::abort();
  }
}

}  // namespace
}  // namespace qor

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(true);
  qor::graph_load_seeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::load_one(data, size);
  return 0;
}
