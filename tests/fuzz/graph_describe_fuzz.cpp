// Fuzz target for graph descriptions: the leading bytes build a graph
// template (chart data with roles of any kind on the CSV's columns or on
// columns it lacks, charts of any kind on any chart data or none), the rest
// is the CSV; the generic-document view writes the description with the
// graph tagset in batches of 1 to 5 rows. Whatever the bytes, nothing
// crashes or leaks an object, and a description that was written is
// well-formed XML (libxml2, without network or entities).
#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/output/csv.h"
#include "host/output/listing.h"
#include "host/store/store.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/graph_fuzz_support.h"
#include "tools/qor/commands.h"

namespace {

namespace fs = std::filesystem;

fs::path g_dir;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "graph describe fuzz: %s\n", what);
    std::abort();
  }
}

// Takes bytes from the front of the input; 0 once it is used up.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
};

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

void* build_template(Bytes* b, const std::vector<std::string>& columns) {
  using namespace qor;
  void* root = nullptr;
  if (host::object_new("template", "graph", &root) < 0) return nullptr;
  const int data_count = b->next() % 4;
  for (int k = 0; k < data_count; ++k) {
    const std::string name = "D" + std::to_string(k);
    void* cd = new_child(root, MID_ADD_CHART_DATA,
                         {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str(name))});
    if (cd == nullptr) continue;
    const int role_count = b->next() % 6;
    for (int j = 0; j < role_count; ++j) {
      const int kind = b->next() % 28;
      const uint8_t pick = b->next();
      const std::string column = pick % (columns.size() + 1) < columns.size()
                                     ? columns[pick % (columns.size() + 1)]
                                     : std::string("Lacking");
      new_child(cd, MID_ADD_ROLE,
                {arg_object(ARG_OUT_OBJECT, nullptr),
                 arg_string(ARG_NAME, str("R" + std::to_string(k) + "_" + std::to_string(j))),
                 arg_int(GA_ROLE, kind), arg_string(GA_ROLE_COLUMN, str(column))});
    }
  }
  const int chart_count = b->next() % 4;
  for (int k = 0; k < chart_count; ++k) {
    const int kind = 1 + b->next() % 14;
    void* chart = new_child(
        root, MID_ADD_CHART,
        {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("C" + std::to_string(k))),
         arg_int(GA_CHART_KIND, kind)});
    const int on = b->next() % 5;
    if (chart != nullptr && on < 4) {
      ArgRecord r = arg_string(GA_CHART_DATA_NAME, str("D" + std::to_string(on)));
      object_set_attributes(chart, 1, &r);
    }
  }
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = qor::fuzz::graph_tagset_start("graph_describe_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::host::host_records_clear();
  const uint64_t objects = qor::host::live_object_count();
  Bytes b{data, size};
  const int batch = 1 + b.next() % 5;
  // The template's bytes come first; the CSV is the rest.
  const size_t head = std::min<size_t>(size, b.next() % 48);
  const std::string csv(reinterpret_cast<const char*>(data) + std::min(size, head + 2),
                        size - std::min(size, head + 2));
  const fs::path csv_file = g_dir / "data.csv";
  std::ofstream(csv_file, std::ios::binary) << csv;
  qor::host::Listing listing;
  if (qor::host::listing_build(csv_file.string(), "", {}, {}, &listing) < 0) {
    qor::fuzz::require_message("a CSV");
    return 0;
  }
  std::vector<std::string> columns;
  for (const auto& c : listing.columns) columns.push_back(c.name);
  Bytes t{data + std::min<size_t>(size, 2), std::min(head, size - std::min<size_t>(size, 2))};
  void* root = build_template(&t, columns);
  check(root != nullptr, "no template");
  const fs::path xml = g_dir / "graph.xml";
  fs::remove(xml);
  const qor::Status s =
      qor::cli::graph_describe(root, listing, xml.string(), batch, "tagsets.graph_xml");
  qor::host::object_destroy(root);
  if (s >= 0) {
    xmlDocPtr doc = xmlReadFile(xml.string().c_str(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    check(doc != nullptr, "the description is not well-formed XML");
    xmlFreeDoc(doc);
  }
  if (qor::host::live_object_count() != objects) {
    std::fprintf(stderr, "fuzz: %llu objects left behind\n",
                 static_cast<unsigned long long>(qor::host::live_object_count() - objects));
    std::abort();
  }
  return 0;
}
