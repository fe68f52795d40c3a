// Fuzz target for encoded text runs: the input's bytes become the runs of
// an axis (its tick value texts, decoded piece by piece, and its label,
// decoded whole) and of a legend (its title and entry labels) of a bar
// chart, which the generic-document view describes with the graph tagset.
// Whatever the runs hold, the decoder reads none past its length, every
// loop ends, nothing leaks an object, and the description is well-formed
// XML (libxml2, without network or entities).
#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/graph_describe.h"
#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/output/listing.h"
#include "host/store/store.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/graph_fuzz_support.h"
#include "tools/qor/commands.h"

namespace {

namespace fs = std::filesystem;

fs::path g_dir;
qor::host::Listing g_listing;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "graph runs fuzz: %s\n", what);
    std::abort();
  }
}

qor::HostString* str(const std::string& text) {
  return qor::host_string_new(nullptr, text.data(), static_cast<uint32_t>(text.size()));
}

void* new_child(void* parent, int32_t method, std::vector<qor::ArgRecord> args) {
  if (qor::invoke_method(parent, nullptr, method, static_cast<int32_t>(args.size()), args.data()) <
      0) {
    return nullptr;
  }
  return args[0].as_ptr();
}

void set(void* object, std::vector<qor::ArgRecord> records) {
  qor::object_set_attributes(object, static_cast<int32_t>(records.size()), records.data());
}

// Each run in a block of its own exact size, so that a read past it is seen.
struct Runs {
  std::vector<std::vector<uint8_t>> blocks;
  qor::ArgRecord pointer(int16_t key, size_t k) {
    return qor::arg_pointer(key, blocks[k].empty() ? nullptr : blocks[k].data());
  }
  int32_t length(size_t k) const { return static_cast<int32_t>(blocks[k].size()); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = qor::fuzz::graph_tagset_start("graph_runs_fuzz");
  qor::fuzz::graph_listing_build(g_dir, "Region,Sales\nEast,1.5\nWest,2\n", &g_listing);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor;
  host::host_records_clear();
  const uint64_t objects = host::live_object_count();
  if (size < 4) return 0;
  // Byte 0: the axis kind and flags; bytes 1 to 3: where the runs part.
  const uint8_t flags = data[0];
  const uint8_t* body = data + 4;
  const size_t n = size - 4;
  size_t cuts[5] = {0, data[1] * n / 255, data[2] * n / 255, data[3] * n / 255, n};
  std::sort(cuts, cuts + 5);
  Runs runs;
  for (int k = 0; k < 4; ++k) runs.blocks.emplace_back(body + cuts[k], body + cuts[k + 1]);

  void* root = nullptr;
  check(host::object_new("template", "graph", &root) >= 0, "no template");
  set(root, {arg_int(GR_TEXT_UNIT, flags >> 5)});
  void* cd = new_child(root, MID_ADD_CHART_DATA,
                       {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("D"))});
  new_child(cd, MID_ADD_ROLE,
            {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("R")),
             arg_int(GA_ROLE, 1), arg_string(GA_ROLE_COLUMN, str("Region"))});
  void* chart = new_child(root, MID_ADD_CHART,
                          {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("C")),
                           arg_int(GA_CHART_KIND, 2)});
  if (chart != nullptr) set(chart, {arg_string(GA_CHART_DATA_NAME, str("D"))});
  static constexpr int32_t kKinds[] = {1, 2, 3, 9};
  void* axis = nullptr;
  if (host::object_new("template", "axis", &axis) >= 0) {
    set(axis, {arg_int(AX_KIND, kKinds[flags & 3]), arg_string(AX_VALUE_COLOUR, str("red")),
               arg_string(AX_LABEL_COLOUR, str("blue")), runs.pointer(RUN_VALUES, 0),
               arg_int(RUN_VALUES_LENGTH, runs.length(0)), runs.pointer(RUN_LABEL, 1),
               arg_int(RUN_LABEL_LENGTH, runs.length(1))});
    ArgRecord attach[2] = {arg_string(ARG_NAME, str("X")), arg_object(GA_AXIS_ARG, axis)};
    invoke_method(root, nullptr, MID_ATTACH_AXIS, 2, attach);
  }
  void* legend = nullptr;
  if (host::object_new("template", "legend", &legend) >= 0) {
    set(legend, {arg_int(LG_NO_TEXT, (flags >> 2) & 1), arg_string(LG_TEXT_COLOUR, str("green")),
                 runs.pointer(RUN_LABEL, 2), arg_int(RUN_LABEL_LENGTH, runs.length(2)),
                 runs.pointer(RUN_VALUES, 3), arg_int(RUN_VALUES_LENGTH, runs.length(3))});
    ArgRecord attach[2] = {arg_string(ARG_NAME, str("L")), arg_object(GA_LEGEND_ARG, legend)};
    invoke_method(root, nullptr, MID_ATTACH_LEGEND, 2, attach);
  }
  fuzz::graph_describe_checked(root, g_listing, g_dir, objects);
  return 0;
}
