// Fuzz target for the loads of the table family and of style templates
// (their settings, and style blocks in a tree): seed templates of every
// class are compiled and stored once; each input picks one and gives its
// "_def_" records, which the class's load reads with the seed's string
// values. A load either fails with a status or gives a template whose
// source can be written; nothing crashes or leaks.
#include "tests/fuzz/table_store_fuzz.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/abi/parse.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/store/store.h"

namespace qor {
namespace {

// A template to compile once at start. kind does double duty: it is the class name asked of the
// "template" family and the name of the stored item. family and name make the empty object that
// each fuzz input is loaded into. body leaves out the closing END, which is added at compile time.
struct Seed {
  const char* kind;
  const char* family;
  const char* name;
  const char* body;
};
// The order matters: an input's first byte is an index into this table, and g_stored and g_records
// are filled in the same order.
constexpr Seed kSeeds[] = {
    {"title", "TEMPLATE", "TITLE", "MVAR t; TEXT 'A 100%' t 8.2; TEXT2 _page_; UNDERLINE;"},
    {"table", "TEMPLATE", "TABLE",
     "DYNAMIC dv; COLUMN a (b c) * (d e) x1 - x3 f.g; ROW r; HEADER 'h' dv hh; FOOTER 'f';"
     " CELL c; NEWPAGE; PANELS = 2; DEFINE COLUMN a; HEADER = 'A'; COMPUTE AS b + c; END;"
     " DEFINE HEADER hh; TEXT 'H'; END;"},
    {"column", "TEMPLATE", "COLUMN", "DYNAMIC v; HEADER = v; COMPUTE AS v * 2 >= 1; FLOW;"},
    {"cellvalue", "TEMPLATE", "CELLVALUE", "HEADER = 'Pct'; PRINT;"},
    {"xtabheader", "TEMPLATE", "XTABHEADER",
     "DYNAMIC d; TEXT 'a' _ROW_LABEL_ 8.2 / d > 1; TEXT 'b'; TEXT d;"},
    {"crosstabs", "TEMPLATE", "CROSSTABS",
     "DYNAMIC dv; CELLVALUE a b.c; HEADER dv h; FOOTER f; STYLE = T;"
     " DEFINE HEADER h; TEXT 'x' / _COL_NAME_ = 'y'; END;"},
    {"style", "TEMPLATE", "STYLE",
     "PARENT = p; LIGHT_ON_DARK; SCHEME 'S' / ACCENT1 = red; STYLE a FROM b 't' /"
     " COLOR = #ff00ff FONT = (\"A\", 2pt, bold italic wide) MARGINLEFT = * WIDTH = 3em"
     " PRETEXT = 'x' FRAME = box ASIS = on JUST = c FONTWEIGHT = bold FONTSTYLE = italic"
     " FONTWIDTH = wide FONTSIZE = best12. VJUST = _undef_ BORDERCOLOR = SYMGET('s')"
     " LINKCOLOR = EXPRESSION('1 + 2') OUTLINECOLOR = f(color) 'n' =| 'v';"
     " CLASS k; CONTEXT 'c.d' / FONT = heading_font;"},
    {"tree", "TEMPLATE", "TREE", "STYLE = Data [ COLOR = red FONT = (\"A\", 9pt) ];"},
};
constexpr size_t kSeedCount = sizeof kSeeds / sizeof kSeeds[0];

// What one seed leaves for the runs: its record bytes, and the string values those records refer
// to. Inputs replace the first and keep the second.
struct Stored {
  std::vector<uint8_t> records;
  host::LoadContext strings;
};
// Filled by table_store_fuzz_start, which must run before table_store_fuzz_one indexes it.
std::vector<Stored> g_stored;
std::vector<std::vector<uint8_t>> g_records;
std::filesystem::path g_dir;

// Compiles statement text into object by invoking its MID_COMPILE with a token track and a fresh
// name table. Both belong to this call and are destroyed before the status is returned, so a
// failed compile releases them too.
Status compile(void* object, const std::string& text) {
  void* table = nullptr;
  host::object_new("collection", "associativeArray", &table);
  void* track = nullptr;
  host_tokens_create(nullptr, &track);
  host_tokens_set_text(track, text.data(), static_cast<int32_t>(text.size()));
  ParseModeRecord mode{};
  ArgRecord args[3] = {arg_pointer(0, &mode), arg_handle(ARG_TOKEN_TRACK, track),
                       arg_object(ARG_NAME_TABLE, table)};
  const Status s = invoke_method(object, nullptr, MID_COMPILE, 3, args);
  host_tokens_destroy(track);
  host::object_destroy(table);
  return s;
}

}  // namespace

void table_store_fuzz_start() {
  host::host_start();
  if (host::modules_load_default() < 0) std::abort();
  std::string dir = (std::filesystem::temp_directory_path() / "qor-tfuzz-XXXXXX").string();
  // mkdtemp writes the chosen name over the XXXXXX in place, so dir must be a writable string, and
  // g_dir is taken from it only afterwards.
  if (mkdtemp(dir.data()) == nullptr) std::abort();
  g_dir = dir;
  host::store_set_root(g_dir);
  host::option_set(OPT_GENERIC, "1");
  for (const Seed& seed : kSeeds) {
    void* object = nullptr;
    if (host::object_new("template", seed.kind, &object) < 0) std::abort();
    // A seed that fails to compile, save or read back aborts the start, since its index would
    // otherwise have no records to run against.
    if (compile(object, std::string(seed.body) + " END;") < 0) std::abort();
    if (host::store_save_object(seed.kind, object) < 0) std::abort();
    host::object_destroy(object);
    host::StoreItem item;
    if (host::store_item_read(seed.kind, &item) < 0) std::abort();
    Stored stored;
    stored.records = item.find("_def_")->data;
    StoreReader reader = host::reader_over(item.find("_strings_")->data);
    if (host::load_context_read(&reader, seed.kind, "_strings_", &stored.strings) < 0) {
      std::abort();
    }
    // Copied before the move on the next line, which empties stored.
    g_records.push_back(stored.records);
    g_stored.push_back(std::move(stored));
  }
  host::host_records_clear();
}

void table_store_fuzz_finish() {
  host::option_set(OPT_GENERIC, "");
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing at the end of a run.
  std::filesystem::remove_all(g_dir, ec);
}

const std::vector<std::vector<uint8_t>>& table_store_fuzz_seeds() {
  return g_records;
}

int table_store_fuzz_one(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Any byte picks a seed: with eight seeds, 10 gives 10 % 8 = 2, the column template.
  const size_t which = data[0] % kSeedCount;
  // A one-byte input gives empty records and is still loaded. The vector has to outlive the reader
  // made over it.
  const std::vector<uint8_t> records(data + 1, data + size);
  StoreReader reader = host::reader_over(records);
  void* object = nullptr;
  if (host::object_new(kSeeds[which].family, kSeeds[which].name, &object) < 0) std::abort();
  ArgRecord args[2] = {arg_handle(0, &reader),
                       arg_handle(0, const_cast<host::LoadContext*>(&g_stored[which].strings))};
  const Status s = invoke_method(object, nullptr, MID_LOAD, 2, args);
  // A negative status is an accepted outcome for mutated records, so only a successful load goes
  // on to the source writer.
  if (s >= 0) {
    // What loaded can be written back.
    std::string source;
    host::template_source(object, kSeeds[which].kind, "x", &source);
  }
  // Reached after failed loads as well, so each input gives up its object and starts the next one
  // with cleared host records.
  host::object_destroy(object);
  host::host_records_clear();
  return 0;
}

}  // namespace qor
