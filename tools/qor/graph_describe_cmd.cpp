// qor graph describe NAME --store DIR --data FILE.csv --out DIR [--tagset NAME]
// [--batch N] [--generic]: the description of a stored graph over the rows of
// a CSV file. The CSV's columns (typed as the print procedure types them,
// numbers with their w.d formats) become a data object through the calls a
// converter makes (338, 346, 298, 329, 299); a generic-document graph view
// on a client device writes the description to DIR/NAME.xml with the graph
// tagset (set-up, writes of at most 1,000 rows, the last with the end flag,
// destroy), and the file is printed.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/abi/output.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_output.h"
#include "host/output/graph_procs.h"
#include "host/output/listing.h"
#include "host/services.h"
#include "host/store/store.h"
#include "tools/qor/commands.h"

#ifndef QOR_DEFAULT_STORE
#define QOR_DEFAULT_STORE "store"
#endif

namespace qor::cli {
namespace {

namespace fs = std::filesystem;

constexpr char kDefaultTagset[] = "tagsets.graph_xml";
// A client device: the description is written, no image is made.
constexpr char kClientDevice[] = "ACTIVEX";
constexpr char kDestination[] = "XML";

constexpr char kUsage[] =
    "usage: qor graph describe NAME --store DIR --data FILE.csv --out DIR [--tagset NAME] "
    "[--batch N] [--generic]\n";

struct DescribeArgs {
  std::string name, store, data, out, tagset = kDefaultTagset;
  int32_t batch = host::kGraphBatchLimit;
  bool generic = false;
};

bool parse(const Args& args, DescribeArgs* a) {
  if (args.size() < 2 || args[0] != "describe") return false;
  a->name.assign(args[1]);
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string_view k = args[i];
    const bool has_value = i + 1 < args.size();
    if (k == "--generic") {
      a->generic = true;
    } else if (k == "--store" && has_value) {
      a->store.assign(args[++i]);
    } else if (k == "--data" && has_value) {
      a->data.assign(args[++i]);
    } else if (k == "--out" && has_value) {
      a->out.assign(args[++i]);
    } else if (k == "--tagset" && has_value) {
      a->tagset.assign(args[++i]);
    } else if (k == "--batch" && has_value) {
      const std::string v(args[++i]);
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || n < 1 || n > host::kGraphBatchLimit) return false;
      a->batch = static_cast<int32_t>(n);
    } else {
      return false;
    }
  }
  return !a->name.empty() && !a->store.empty() && !a->data.empty() && !a->out.empty();
}

std::string string_text(const ArgRecord& r) {
  const auto* v = static_cast<const HostString*>(r.as_ptr());
  return r.type == AT_STRING && v != nullptr && v->text != nullptr ? std::string(v->text, v->length)
                                                                   : std::string();
}

void* list_item(void* list, int32_t index) {
  ArgRecord get[2] = {arg_int(ARG_INDEX, index), arg_empty(ARG_ITEM)};
  if (list == nullptr || invoke_method(list, nullptr, MID_GET, 2, get) < 0) return nullptr;
  return get[1].as_ptr();
}

struct RoleColumn {
  std::string role, column;
};

// The roles of the graph's chart data with the columns they name.
std::vector<RoleColumn> role_columns(void* root) {
  std::vector<RoleColumn> out;
  ArgRecord t[2] = {arg_empty(GA_CHART_DATA_COUNT, AT_INT),
                    arg_empty(GA_CHART_DATA_LIST, AT_OBJECT)};
  if (object_get_attributes(root, 2, t) < 0) return out;
  for (int32_t i = 1; i <= t[0].as_int(); ++i) {
    void* data = list_item(t[1].as_ptr(), i);
    ArgRecord d[2] = {arg_empty(GA_ROLE_COUNT, AT_INT), arg_empty(GA_ROLE_LIST, AT_OBJECT)};
    if (data == nullptr || object_get_attributes(data, 2, d) < 0) continue;
    for (int32_t j = 1; j <= d[0].as_int(); ++j) {
      void* role = list_item(d[1].as_ptr(), j);
      ArgRecord r[2] = {arg_empty(ARG_NAME, AT_STRING), arg_empty(GA_ROLE_COLUMN, AT_STRING)};
      if (role == nullptr || object_get_attributes(role, 2, r) < 0) continue;
      out.push_back({string_text(r[0]), string_text(r[1])});
    }
  }
  return out;
}

// Every role names a column of the CSV: a role naming none is left out
// (990/1101), a column the CSV lacks stops the run (990/1100).
bool roles_checked(const DescribeArgs& a, void* root, const host::Listing& listing) {
  bool ok = true;
  for (const RoleColumn& r : role_columns(root)) {
    if (r.column.empty()) {
      host::host_message(990, 1101, {a.name, r.role});
      continue;
    }
    const bool found =
        std::any_of(listing.columns.begin(), listing.columns.end(),
                    [&](const auto& c) { return host::upper(c.name) == host::upper(r.column); });
    if (!found) {
      host::host_message(990, 1100, {a.name, r.column, a.data});
      ok = false;
    }
  }
  return ok;
}

Status call(void* object, int32_t method, std::vector<ArgRecord> args) {
  return invoke_method(object, nullptr, method, static_cast<int32_t>(args.size()), args.data());
}

}  // namespace

// The data object of the CSV, filled as a converter fills one: a column
// each (338) with its format (346), then the rows (298, 329 per row, 299).
Status graph_data_object(const host::Listing& listing, void** out) {
  Status s = host::object_new("rpx", "data", out);
  if (s < 0) return s;
  const size_t n = listing.columns.size();
  std::vector<double> numbers(n, 0);
  std::vector<CharValueDescriptor> texts(n);
  std::vector<std::string> buffers(n);
  for (size_t i = 0; i < n; ++i) {
    const host::ListingColumn& c = listing.columns[i];
    const bool numeric = c.numeric;
    void* cell = numeric ? static_cast<void*>(&numbers[i]) : static_cast<void*>(&texts[i]);
    const std::string name = c.name;
    if ((s = call(*out, MID_DATA_COLUMN,
                  {arg_int(ARG_COLUMN_TYPE, numeric ? kColumnNumeric : kColumnCharacter),
                   arg_text(ARG_NAME, name.data(), static_cast<uint32_t>(name.size())),
                   arg_text(ARG_DESCRIPTION, name.data(), static_cast<uint32_t>(name.size())),
                   arg_int(ARG_CELL_SIZE,
                           numeric ? 8 : static_cast<int32_t>(sizeof(CharValueDescriptor))),
                   arg_int(ARG_DISPLAY_WIDTH, c.width), arg_pointer(ARG_VALUE_CELL, cell)})) < 0) {
      return s;
    }
    // Numbers take w.d (no name; decimals -1 for w.), texts $w.
    if ((s = call(*out, MID_DATA_COLUMN_FORMAT,
                  {arg_text(ARG_FORMAT_COLUMN, name.data(), static_cast<uint32_t>(name.size())),
                   arg_text(ARG_DATA_FORMAT_NAME, numeric ? "" : "$"),
                   arg_int(ARG_DATA_FORMAT_WIDTH, c.width),
                   arg_int(ARG_FORMAT_DECIMALS, c.decimals > 0 ? c.decimals : -1)})) < 0) {
      return s;
    }
  }
  if ((s = call(*out, MID_PROC_START, {})) < 0) return s;
  for (size_t record = 1; record < listing.data.records(); ++record) {
    for (size_t i = 0; i < n; ++i) {
      const host::ListingCell cell = listing.cell(record, listing.columns[i]);
      if (listing.columns[i].numeric) {
        numbers[i] = cell.missing ? std::nan("") : cell.value;
      } else {
        buffers[i].assign(cell.text);
        texts[i].width = static_cast<int64_t>(buffers[i].size());
        texts[i].length = static_cast<int64_t>(buffers[i].size());
        texts[i].text = buffers[i].data();
      }
    }
    if ((s = call(*out, MID_DATA_ROW, {})) < 0) return s;
  }
  return call(*out, MID_PROC_END, {});
}

Status graph_template_load(const std::string& name, const std::string& store,
                           const std::string& tagset, void** root) {
  *root = nullptr;
  host::store_set_root(store);
  Status s = host::store_load_object(name, root);
  if (s < 0 || *root == nullptr) return s < 0 ? s : ST_NOT_FOUND;
  const char *family = nullptr, *cls = nullptr;
  int32_t fl = 0, cl = 0;
  hostimpl::host_object_class_name(*root, &family, &fl, &cls, &cl);
  if (family == nullptr ||
      host::upper(std::string_view(family, static_cast<size_t>(fl))) != "TEMPLATE") {
    host::host_message(990, 1102, {name});
    host::object_destroy(*root);
    *root = nullptr;
    return ST_ARG_REJECTED;
  }
  // The tagset comes from the store when it is there, else from the
  // build's store of the examples.
  fs::path item;
  if (host::store_item_path(tagset, &item) < 0 || !fs::exists(item)) {
    host::store_set_root(QOR_DEFAULT_STORE);
  }
  return ST_OK;
}

Status graph_describe(void* root, const host::Listing& listing, const std::string& file,
                      int32_t batch, std::string_view tagset) {
  // Column names become variable names and ids of the description, some of
  // them written as they are: only letters, digits, blanks and underscores.
  for (const host::ListingColumn& c : listing.columns) {
    const bool plain = !c.name.empty() && std::all_of(c.name.begin(), c.name.end(), [](char ch) {
      return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_' || ch == ' ';
    });
    if (!plain) {
      host::host_message(990, 1104, {c.name, listing.file});
      return ST_ARG_REJECTED;
    }
  }
  void* data = nullptr;
  void* output = nullptr;
  void* document = nullptr;
  Status s = graph_data_object(listing, &data);
  ArgRecord named = arg_text(ARG_TAGSET_NAME, tagset.data(), static_cast<uint32_t>(tagset.size()));
  if (s >= 0) s = host::object_new("tagset", "document", &document, 1, &named);
  if (s >= 0) s = host::object_new("RPX", "OUTPUT", &output);
  if (s >= 0) {
    auto* o =
        reinterpret_cast<OutputObjectRecord*>(static_cast<uint8_t*>(output) + kInstanceDataOffset);
    o->template_object = root;
    o->document = document;
    o->device = CountedText{sizeof kClientDevice - 1, kClientDevice};
    s = host::graph_view_play("GENDOC", root, data, output, file, kDestination, batch);
  }
  for (void* o : {output, document, data}) {
    if (o != nullptr) host::object_destroy(o);
  }
  return s;
}

int run_graph(const Args& args) {
  DescribeArgs a;
  if (!parse(args, &a)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::error_code ec;
  fs::create_directories(a.out, ec);
  if (ec || !fs::is_directory(a.out)) {
    std::fprintf(stderr, "qor: the output folder %s cannot be made\n", a.out.c_str());
    return 1;
  }
  if (host::modules_load_default() < 0) return 1;
  if (a.generic) host::option_set(OPT_GENERIC, "1");
  void* root = nullptr;
  if (graph_template_load(a.name, a.store, a.tagset, &root) < 0) return 1;
  host::Listing listing;
  int rc = 0;
  if (host::listing_build(a.data, "", {}, {}, &listing) < 0 || !roles_checked(a, root, listing)) {
    rc = 1;
  }
  const std::string file = (fs::path(a.out) / (a.name + ".xml")).string();
  if (rc == 0) {
    const Status s = graph_describe(root, listing, file, a.batch, a.tagset);
    if (s < 0) {
      host::host_message(990, 1103, {a.name, host::status_text(s)});
      rc = 1;
    }
  }
  host::object_destroy(root);
  if (rc != 0) return rc;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::fputs(text.str().c_str(), stdout);
  return 0;
}

}  // namespace qor::cli
