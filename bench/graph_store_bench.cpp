// Save and load of graph template trees through the template store: a root
// with charts (tile charts with their arrays) and symbols made from
// definition records, beside a hand-written C++ writer and reader of the
// same values in the same run. Arguments: charts, symbols.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// Three names, each padded with blanks to 16 characters, 48 in all. They pair up by index with the
// three positions below.
constexpr char kColours[] = "red             green           blue            ";
constexpr double kPositions[] = {0, 0.5, 1};

const std::filesystem::path& directory() {
  // The first call starts the host, makes the directory and points the store at it; later calls
  // just return the path. A benchmark therefore calls this before it touches any host object.
  static const std::filesystem::path dir = [] {
    host::host_start();
    host::modules_load_default();
    host::option_set(OPT_GENERIC, "1");
    std::string t = (std::filesystem::temp_directory_path() / "qor-graph-bench-XXXXXX").string();
    // The six X characters are overwritten in place, so t holds the real name afterwards and has
    // to be a writable string.
    mkdtemp(t.data());
    host::store_set_root(t);
    return std::filesystem::path(t);
  }();
  return dir;
}

HostString* str(const std::string& text) {
  return host_string_new(nullptr, text.data(), static_cast<uint32_t>(text.size()));
}

std::vector<SymbolDefinition> symbol_records(int64_t n) {
  // The vector sets the records to zero first, so fields not assigned below are zero. Text fields
  // are padded with blanks instead.
  std::vector<SymbolDefinition> defs(static_cast<size_t>(n));
  for (size_t i = 0; i < defs.size(); ++i) {
    SymbolDefinition& d = defs[i];
    for (char* f : {d.colour, d.line_colour, d.marker_colour})
      std::memcpy(f, "CX00FF00        ", 16);
    std::memset(d.name, ' ', 8);
    std::memcpy(d.interpolation_text, "JOIN    ", 8);
    std::memset(d.value_symbol, ' ', 32);
    std::memcpy(d.value_symbol, "DOT", 3);
    d.height = 2.5F;
    d.line_type = 3;
    d.group_number = static_cast<double>(i);
    d.given = 0x57;
    d.given_more = 0x80;
  }
  return defs;
}

// Builds the tree that save and load work on. The caller owns the root and must destroy it.
void* build_tree(int64_t charts, int64_t symbols) {
  void* root = nullptr;
  host::object_new("template", "graph", &root);
  ArgRecord name = arg_string(ARG_NAME, str("bench"));
  object_set_attributes(root, 1, &name);
  for (int64_t i = 0; i < charts; ++i) {
    ArgRecord add[3] = {arg_object(ARG_OUT_OBJECT, nullptr),
                        arg_string(ARG_NAME, str("Chart" + std::to_string(i))),
                        arg_int(GA_CHART_KIND, 14)};
    invoke_method(root, nullptr, MID_ADD_CHART, 3, add);
    ArgRecord arrays[3] = {arg_int(GA_TILE_COUNT, 3),
                           arg_pointer(GA_TILE_COLOURS, const_cast<char*>(kColours)),
                           arg_pointer(GA_TILE_POSITIONS, const_cast<double*>(kPositions))};
    // The new chart comes back in add[0], the out argument of the call before. The count of 3
    // covers both arrays, which are constants and may only be read through these pointers.
    object_set_attributes(add[0].as_ptr(), 3, arrays);
  }
  std::vector<SymbolDefinition> defs = symbol_records(symbols);
  ArgRecord add[2] = {arg_int(GA_SYMBOL_COUNT, static_cast<int32_t>(symbols)),
                      arg_pointer(GA_SYMBOL_LIST, defs.data())};
  // All symbols are added in one call from one array. The records end with this function, so they
  // are valid for the call but not for the life of the tree.
  invoke_method(root, nullptr, MID_ADD_SYMBOL, 2, add);
  return root;
}

void BM_GraphStoreSave(benchmark::State& state) {
  directory();
  void* root = build_tree(state.range(0), state.range(1));
  for (auto _ : state) {
    // The tree is built once outside the loop, and each iteration saves it under the same name.
    if (host::store_save_object("bench", root) < 0) state.SkipWithError("save failed");
  }
  host::object_destroy(root);
}

void BM_GraphStoreLoad(benchmark::State& state) {
  directory();
  void* root = build_tree(state.range(0), state.range(1));
  host::store_save_object("bench", root);
  // The original goes before the loop, so what is timed is objects built from the store.
  // Destroying each loaded tree is part of that time.
  host::object_destroy(root);
  for (auto _ : state) {
    void* loaded = nullptr;
    if (host::store_load_object("bench", &loaded) < 0) state.SkipWithError("load failed");
    host::object_destroy(loaded);
  }
}

// The same values as plain structs, written and read by hand.
struct PlainChart {
  std::string name;
  int32_t kind;
  std::vector<char> colours;
  std::vector<double> positions;
};
struct PlainSymbol {
  std::string name, value_name, interpolation, colour1, colour2, colour3;
  int32_t interpolation_kind, line_type;
  double height, group, extra;
};

// Appends the raw bytes of a value. This suits plain number types, and the file can be read back
// only with the same byte order and type sizes.
template <class T>
void put(std::vector<uint8_t>& out, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}
// A text is its length as four bytes followed by its characters without a terminator: DOT takes 7
// bytes.
void put_text(std::vector<uint8_t>& out, const std::string& s) {
  put(out, static_cast<int32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}
template <class T>
T get(const uint8_t*& p) {
  T v;
  // Copied rather than read through a cast pointer, because after texts of odd length the position
  // need not be aligned. No bounds are checked, so the reads must mirror the writes in type and
  // order.
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}
std::string get_text(const uint8_t*& p) {
  const auto n = get<int32_t>(p);
  std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  p += n;
  return s;
}

struct PlainTree {
  std::vector<PlainChart> charts;
  std::vector<PlainSymbol> symbols;
};

PlainTree plain_tree(int64_t charts, int64_t symbols) {
  PlainTree t;
  for (int64_t i = 0; i < charts; ++i) {
    t.charts.push_back({"Chart" + std::to_string(i), 14, std::vector<char>(kColours, kColours + 48),
                        std::vector<double>(kPositions, kPositions + 3)});
  }
  for (int64_t i = 0; i < symbols; ++i) {
    t.symbols.push_back({"symbol" + std::to_string(i + 1) + ".", "DOT", "JOIN    ",
                         "CX00FF00        ", "CX00FF00        ", "CX00FF00        ", 0, 3, 2.5,
                         static_cast<double>(i), 0});
  }
  return t;
}

void write_plain(const PlainTree& t, const std::filesystem::path& file) {
  std::vector<uint8_t> out;
  put(out, static_cast<int32_t>(t.charts.size()));
  for (const PlainChart& c : t.charts) {
    put_text(out, c.name);
    put(out, c.kind);
    put(out, static_cast<int32_t>(c.positions.size()));
    // The colours carry no length of their own: the reader derives it as 16 bytes for each
    // position, 48 for three. A chart with another proportion would put the reader out of step.
    out.insert(out.end(), c.colours.begin(), c.colours.end());
    for (double d : c.positions) put(out, d);
  }
  put(out, static_cast<int32_t>(t.symbols.size()));
  for (const PlainSymbol& s : t.symbols) {
    for (const std::string* text :
         {&s.name, &s.value_name, &s.interpolation, &s.colour1, &s.colour2, &s.colour3}) {
      put_text(out, *text);
    }
    put(out, s.interpolation_kind);
    put(out, s.line_type);
    put(out, s.height);
    put(out, s.group);
    put(out, s.extra);
  }
  const std::filesystem::path temp = file.string() + ".tmp";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the rename. Writing beside the target and renaming keeps a half-written file from
  // appearing under the final name.
  std::ofstream(temp, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  std::filesystem::rename(temp, file);
}

PlainTree read_plain(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. The whole file is
  // read into memory first and then decoded.
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  const uint8_t* p = data.data();
  PlainTree t;
  t.charts.resize(static_cast<size_t>(get<int32_t>(p)));
  for (PlainChart& c : t.charts) {
    c.name = get_text(p);
    c.kind = get<int32_t>(p);
    const auto n = get<int32_t>(p);
    c.colours.assign(p, p + 16 * n);
    p += 16 * n;
    for (int32_t i = 0; i < n; ++i) c.positions.push_back(get<double>(p));
  }
  t.symbols.resize(static_cast<size_t>(get<int32_t>(p)));
  for (PlainSymbol& s : t.symbols) {
    for (std::string* text :
         {&s.name, &s.value_name, &s.interpolation, &s.colour1, &s.colour2, &s.colour3}) {
      *text = get_text(p);
    }
    s.interpolation_kind = get<int32_t>(p);
    s.line_type = get<int32_t>(p);
    s.height = get<double>(p);
    s.group = get<double>(p);
    s.extra = get<double>(p);
  }
  return t;
}

void BM_PlainSave(benchmark::State& state) {
  const PlainTree t = plain_tree(state.range(0), state.range(1));
  // The tree is made once, so the time covers encoding, writing and renaming, which is set against
  // saving through the store.
  for (auto _ : state) write_plain(t, directory() / "plain.bin");
}

void BM_PlainLoad(benchmark::State& state) {
  write_plain(plain_tree(state.range(0), state.range(1)), directory() / "plain.bin");
  // The file is opened and decoded afresh in each iteration, and DoNotOptimize keeps the unused
  // result from being removed.
  for (auto _ : state) benchmark::DoNotOptimize(read_plain(directory() / "plain.bin"));
}

// 1,000 charts and 10,000 symbols, and twice as many.
#define GRAPH_SIZES ->Args({1000, 10000})->Args({2000, 20000})->Unit(benchmark::kMillisecond)
// The macro gives all four benchmarks the same two pairs of sizes, charts as range(0) and symbols
// as range(1), so their times can be compared line by line.
BENCHMARK(BM_GraphStoreSave) GRAPH_SIZES;
BENCHMARK(BM_GraphStoreLoad) GRAPH_SIZES;
BENCHMARK(BM_PlainSave) GRAPH_SIZES;
BENCHMARK(BM_PlainLoad) GRAPH_SIZES;

}  // namespace
}  // namespace qor
