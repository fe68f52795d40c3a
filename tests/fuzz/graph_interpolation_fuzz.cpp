// Fuzz target for interpolation codes: the input's bytes become the
// interpolation kinds, codes, fill, show-equation and sort flags and group
// values of two plots and of the symbols they take (one plot styled by
// subgroup), which reach the interpolation parser (2082) and writer (2083)
// as the generic-document view describes the graph with the graph tagset.
// Whatever the bytes, no code is read past its eight positions, no flag
// indexes past its table, nothing leaks an object, and the description is
// well-formed XML (libxml2, without network or entities).
#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/graph_procs.h"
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
    std::fprintf(stderr, "graph interpolation fuzz: %s\n", what);
    std::abort();
  }
}

// Low bytes pick one of the kinds the parser and the plot writer tell
// apart; any other byte is a kind as it stands.
uint8_t kind_of(uint8_t b) {
  static constexpr char kKinds[] = "LOPMRTJN>HKXB ";
  return b < 64 ? static_cast<uint8_t>(kKinds[b % (sizeof kKinds - 1)]) : b;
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = qor::fuzz::graph_tagset_start("graph_interpolation_fuzz");
  qor::fuzz::graph_listing_build(g_dir, "Day,Sales\n1,1.5\n2,2\n", &g_listing);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor;
  host::host_records_clear();
  const uint64_t objects = host::live_object_count();
  qor::fuzz::FuzzBytes in{data, size};
  void* root = nullptr;
  check(host::object_new("template", "graph", &root) >= 0, "no template");
  // Up to four symbols, each with its kind, code, sort flag and group value.
  std::vector<SymbolDefinition> symbols(in.next() % 5);
  std::vector<std::string> groups;
  groups.reserve(symbols.size());
  for (SymbolDefinition& d : symbols) {
    std::memset(&d, 0, sizeof d);
    std::memset(d.name, ' ', sizeof d.name);
    std::memset(d.value_symbol, ' ', sizeof d.value_symbol);
    d.interpolation = kind_of(in.next());
    const std::string code = in.text(8);
    std::memset(d.interpolation_text, ' ', sizeof d.interpolation_text);
    std::memcpy(d.interpolation_text, code.data(), code.size());
    groups.push_back(in.text(12));
    d.group_text = groups.back().data();
    d.group_length = static_cast<int64_t>(groups.back().size());
    std::memcpy(&d.group_number, data + (in.at < size ? in.at : 0),
                std::min<size_t>(sizeof d.group_number, in.at < size ? size - in.at : 0));
    in.at += sizeof d.group_number;
  }
  if (!symbols.empty()) {
    ArgRecord add[3] = {arg_int(GA_SYMBOL_COUNT, static_cast<int32_t>(symbols.size())),
                        arg_pointer(GA_SYMBOL_LIST, symbols.data()),
                        arg_int(GA_SYMBOL_EXTRA, in.flag())};
    invoke_method(root, nullptr, MID_ADD_SYMBOL, 3, add);
  }
  void* cd = new_child(root, MID_ADD_CHART_DATA,
                       {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("D"))});
  new_child(cd, MID_ADD_ROLE,
            {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("R")),
             arg_int(GA_ROLE, 9), arg_string(GA_ROLE_COLUMN, str("Sales"))});
  for (int k = 0; k < 2; ++k) {
    if (k == 1) {
      new_child(root, MID_ADD_CHART_DATA,
                {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("E"))});
    }
    void* chart = new_child(root, MID_ADD_CHART,
                            {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("P")),
                             arg_int(GA_CHART_KIND, 1)});
    if (chart == nullptr) continue;
    const uint8_t flags = in.next();
    set(chart, {arg_string(GA_CHART_DATA_NAME, str("D")),
                arg_int(GA_SYMBOL_INTERPOLATION, kind_of(in.next())),
                arg_string(GA_SYMBOL_INTERPOLATION_TEXT, str(in.text(12))),
                arg_int(GA_PLOT_AREA_COUNT, static_cast<int8_t>(in.next())),
                arg_int(GA_PLOT_3709, in.flag()), arg_int(GA_SYMBOL_EXTRA, in.flag()),
                arg_int(GA_STAT_CLASS_KIND, (flags & 1) != 0 ? 5 : 0),
                arg_int(GA_PLOT_GROUP_COUNT, static_cast<int8_t>(in.next())),
                arg_int(GA_PLOT_RIGHT, (flags >> 1) & 1)});
  }
  fuzz::graph_describe_checked(root, g_listing, g_dir, objects);
  return 0;
}
