// The cost of a style setting against a base statement, in the same run: a
// generated style definition of 1,000 elements with 10 settings each
// (colours, a font, lengths, a justification, keyword and quoted texts)
// compiled by TEMPLATE.STYLE, and a tree definition of 10,000 attribute
// statements compiled by TEMPLATE.TREE, both through the template compiler
// module. The counters give the time per setting and per tree statement,
// their ratio, and the host allocations per setting.
//
// The second benchmark stores, loads and writes back as source the same
// 1,000-element style (one item of 10,000 settings) against trees holding
// as many attributes: 1,000 tree items of 10 attributes each (a tree holds
// at most one value per attribute). The store step makes the records as a
// store does but drops them instead of writing and syncing the item file
// (a cost per item, alike for every class); load reads stored items. The
// counters give the time per setting and per tree attribute of each step and
// their ratios; "ns/empty tree item" is what every tree item costs besides
// its attributes, and the "net" ratio compares a setting with an attribute's
// own share (tree items less empty ones).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/tree_definition.h"
#include "common/abi/parse.h"
#include "common/abi/store.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"
#include "host/store/store.h"

namespace qor {
namespace {

constexpr int kElements = 1000;
constexpr int kSettingsPerElement = 10;
constexpr int kTreeStatements = 10000;

std::string style_definition() {
  std::string text;
  for (int e = 0; e < kElements; ++e) {
    text += "STYLE e" + std::to_string(e) +
            " FROM base / COLOR = red BACKGROUNDCOLOR = light gray"
            " FONT = (\"Arial\", 10pt, bold) MARGINLEFT = 2px PADDING = 4 pt JUST = c"
            " BORDERSTYLE = solid PRETEXT = 'x' FONTWEIGHT = bold BORDERWIDTH = 1px;\n";
  }
  return text + "END;\n";
}

// Compiles `text` with a new template of the kind; the seconds it took and
// the host allocations it made.
bool compile(const char* kind, const std::string& text, double* seconds, uint64_t* allocations) {
  void* object = nullptr;
  void* table = nullptr;
  host::object_new("template", kind, &object);
  host::object_new("collection", "associativeArray", &table);
  const uint64_t before = host::allocation_count();
  const auto start = std::chrono::steady_clock::now();
  const Status s = host::template_compile_text(object, table, text);
  *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *allocations += host::allocation_count() - before;
  host::object_destroy(table);
  host::object_destroy(object);
  return s >= 0;
}

void BM_StyleSettingAgainstTreeStatement(benchmark::State& state) {
  host::host_start();
  if (host::modules_load_default() < 0) {
    state.SkipWithError("the modules could not be loaded");
    return;
  }
  const std::string style = style_definition();
  const std::string tree = tree_definition(kTreeStatements);
  double style_seconds = 0, tree_seconds = 0;
  uint64_t style_allocations = 0, tree_allocations = 0;
  for (auto _ : state) {
    double iteration = 0;
    bool ok = compile("style", style, &iteration, &style_allocations);
    style_seconds += iteration;
    double tree_iteration = 0;
    ok = compile("tree", tree, &tree_iteration, &tree_allocations) && ok;
    tree_seconds += tree_iteration;
    state.SetIterationTime(iteration + tree_iteration);
    if (!ok) state.SkipWithError("a definition did not compile");
  }
  const auto runs = static_cast<double>(state.iterations());
  const double settings = runs * kElements * kSettingsPerElement;
  const double statements = runs * kTreeStatements;
  const double per_setting = style_seconds / settings * 1e9;
  const double per_statement = tree_seconds / statements * 1e9;
  state.counters["ns/setting"] = per_setting;
  state.counters["ns/tree statement"] = per_statement;
  state.counters["setting/statement"] = per_setting / per_statement;
  state.counters["allocs/setting"] = static_cast<double>(style_allocations) / settings;
  state.counters["allocs/tree statement"] = static_cast<double>(tree_allocations) / statements;
}
BENCHMARK(BM_StyleSettingAgainstTreeStatement)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kTreeItems = kElements;
// Ten attributes of a tree, one statement.
constexpr char kTreeAttributes[] =
    "LHS = 'x' CONNECTOR = 'y' CONTENTS_LABEL = 'z' REPEAT = 3 TYPE = function FORMAT = 8.2"
    " JUST = c VJUST = t COMPRESS_BLANKS CONTENTS = off;\nEND;\n";

struct Steps {
  double store = 0, load = 0, source = 0;
};

using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void* compiled(const char* kind, const std::string& text) {
  void* object = nullptr;
  void* table = nullptr;
  host::object_new("template", kind, &object);
  host::object_new("collection", "associativeArray", &table);
  const Status s = host::template_compile_text(object, table, text);
  host::object_destroy(table);
  if (s < 0) {
    host::object_destroy(object);
    return nullptr;
  }
  return object;
}

// The object's whole save (326) into an entry that is dropped afterwards:
// the records are made as a store makes them, without the item file's write
// and sync, which every item pays alike.
bool save_in_memory(const std::string& name, void* object) {
  void* entry = nullptr;
  Status s =
      hostimpl::host_store_open(nullptr, &entry, name.data(), static_cast<int32_t>(name.size()), 0,
                                STORE_OPEN_ENTRY, STORE_WRITE, nullptr);
  if (s < 0) return false;
  void* manager = nullptr;
  s = host::object_new("RPX", "SAVEMANAGER", &manager);
  if (s >= 0) {
    ArgRecord args[2] = {arg_handle(0, entry), arg_object(0, manager)};
    s = invoke_method(object, nullptr, MID_SAVE_TO_STORE, 2, args);
    host::object_destroy(manager);
  }
  hostimpl::host_store_close(entry, STORE_CLOSE_DROP);
  return s >= 0;
}

// Stores, loads and writes back each object under its name; the items were
// written once before.
bool round_trip(const std::vector<void*>& objects, const std::string& kind, Steps* steps) {
  bool ok = true;
  auto start = Clock::now();
  for (size_t i = 0; i < objects.size(); ++i) {
    ok = save_in_memory(kind + std::to_string(i), objects[i]) && ok;
  }
  steps->store += since(start);
  std::vector<void*> loaded(objects.size(), nullptr);
  start = Clock::now();
  for (size_t i = 0; i < objects.size(); ++i) {
    ok = host::store_load_object(kind + std::to_string(i), &loaded[i]) >= 0 && ok;
  }
  steps->load += since(start);
  start = Clock::now();
  for (size_t i = 0; i < objects.size(); ++i) {
    std::string text;
    ok = loaded[i] != nullptr && host::template_source(loaded[i], kind, "x", &text) >= 0 && ok;
  }
  steps->source += since(start);
  for (void* o : loaded) {
    if (o != nullptr) host::object_destroy(o);
  }
  return ok;
}

bool store_all(const std::vector<void*>& objects, const std::string& kind) {
  bool ok = true;
  for (size_t i = 0; i < objects.size(); ++i) {
    ok = host::store_save_object(kind + std::to_string(i), objects[i]) >= 0 && ok;
  }
  return ok;
}

void BM_StyleStoreLoadSourceAgainstTrees(benchmark::State& state) {
  host::host_start();
  if (host::modules_load_default() < 0) {
    state.SkipWithError("the modules could not be loaded");
    return;
  }
  std::string dir = (std::filesystem::temp_directory_path() / "qor-sbench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no store directory");
    return;
  }
  host::store_set_root(dir);
  void* style = compiled("style", style_definition());
  std::vector<void*> trees;
  for (int i = 0; i < kTreeItems; ++i) trees.push_back(compiled("tree", kTreeAttributes));
  std::vector<void*> empty_trees;
  for (int i = 0; i < kTreeItems; ++i) empty_trees.push_back(compiled("tree", "END;\n"));
  if (style == nullptr || !store_all({style}, "style") || !store_all(trees, "tree") ||
      !store_all(empty_trees, "empty")) {
    state.SkipWithError("the definitions could not be compiled and stored");
    return;
  }
  Steps style_steps, tree_steps, empty_steps;
  for (auto _ : state) {
    const auto start = Clock::now();
    bool ok = round_trip({style}, "style", &style_steps);
    ok = round_trip(trees, "tree", &tree_steps) && ok;
    ok = round_trip(empty_trees, "empty", &empty_steps) && ok;
    state.SetIterationTime(since(start));
    if (!ok) state.SkipWithError("a store, load or source failed");
  }
  const auto runs = static_cast<double>(state.iterations());
  const double settings = runs * kElements * kSettingsPerElement;
  const double attributes = runs * kTreeItems * 10;
  auto counters = [&](const char* step, double style_seconds, double tree_seconds,
                      double empty_seconds) {
    const double per_setting = style_seconds / settings * 1e9;
    const double per_attribute = tree_seconds / attributes * 1e9;
    state.counters[std::string("ns/setting ") + step] = per_setting;
    state.counters[std::string("ns/tree attribute ") + step] = per_attribute;
    state.counters[std::string("setting/attribute ") + step] = per_setting / per_attribute;
    state.counters[std::string("ns/empty tree item ") + step] =
        empty_seconds / (runs * kTreeItems) * 1e9;
    // The attributes' own share: what the items cost besides empty ones.
    const double net_attribute = (tree_seconds - empty_seconds) / attributes * 1e9;
    state.counters[std::string("setting/attribute net ") + step] = per_setting / net_attribute;
  };
  counters("store", style_steps.store, tree_steps.store, empty_steps.store);
  counters("load", style_steps.load, tree_steps.load, empty_steps.load);
  counters("source", style_steps.source, tree_steps.source, empty_steps.source);
  host::object_destroy(style);
  for (void* o : trees) host::object_destroy(o);
  for (void* o : empty_trees) host::object_destroy(o);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_StyleStoreLoadSourceAgainstTrees)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor
