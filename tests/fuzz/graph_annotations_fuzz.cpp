// Fuzz target for the annotations of a graph description: the input's
// bytes become a collection of annotate observations (variable names, value
// types and values, BREAK observations, polygon lists and their points) kept
// by a plot of a vertical or horizontal graph, which the generic-document
// view describes with the graph tagset, writing the annotations in both
// modes (2923). Whatever the bytes, no value is read as another type,
// nothing leaks an object, and the description is well-formed XML (libxml2,
// without network or entities): groups and polygon lists nest.
#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/graph_charts.h"
#include "common/abi/graph_describe.h"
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
    std::fprintf(stderr, "graph annotations fuzz: %s\n", what);
    std::abort();
  }
}

// The annotate variables, and a name no writer knows.
constexpr const char* kNames[] = {"FUNCTION", "NFUNCTION", "WHEN",     "XSYS",     "YSYS", "ZSYS",
                                  "HSYS",     "POSITION",  "X",        "Y",        "Z",    "ANGLE",
                                  "LINE",     "ROTATE",    "SIZE",     "WIDTH",    "XC",   "YC",
                                  "TEXT",     "STYLE",     "COLOR",    "CBORDER",  "CBOX", "HTML",
                                  "IMGPATH",  "GROUP",     "MIDPOINT", "SUBGROUP", "AXIS", "OTHER"};
constexpr const char* kFunctions[] = {"BREAK", "Label", "Draw", "PolygonList", "Vertex", "BREAKx"};

// One variable: its type chosen by a byte (text, double, integer, one
// character or a 16-bit number), its value from the bytes after it.
qor::ArgRecord value_of(qor::fuzz::FuzzBytes& in, const char* name, std::string* text) {
  using namespace qor;
  const uint8_t type = in.next();
  if (std::strcmp(name, "FUNCTION") == 0 && type % 2 == 0) {
    *text = kFunctions[in.next() % std::size(kFunctions)];
  } else if (std::strcmp(name, "NFUNCTION") == 0 && type % 2 == 0) {
    return arg_int(ARG_VALUE, static_cast<int8_t>(in.next()) % 40);
  } else {
    switch (type % 5) {
      case 0:
        *text = in.text(24);
        break;
      case 1:
        return arg_double(ARG_VALUE, in.number());
      case 2:
        return arg_int(ARG_VALUE, static_cast<int32_t>(static_cast<int8_t>(in.next())));
      case 3:
        return arg_flag(ARG_VALUE, in.next());
      default: {
        ArgRecord r = arg_empty(ARG_VALUE, AT_INT16);
        const int16_t v = static_cast<int16_t>(in.next());
        std::memcpy(&r.value, &v, sizeof v);
        return r;
      }
    }
  }
  return arg_text(ARG_VALUE, text->data(), static_cast<uint32_t>(text->size()));
}

// The observations, each an associative array in the list.
void* observations(qor::fuzz::FuzzBytes& in) {
  using namespace qor;
  void* list = nullptr;
  check(host::object_new("collection", "list", &list) >= 0, "no list");
  const int count = in.next() % 16;
  for (int i = 0; i < count; ++i) {
    void* set = nullptr;
    check(host::object_new("collection", "associativeArray", &set) >= 0, "no set");
    const int variables = in.next() % 10;
    for (int k = 0; k < variables; ++k) {
      const char* name = kNames[in.next() % std::size(kNames)];
      std::string text;
      ArgRecord put[2] = {arg_text(ARG_ENTRY_NAME, name, static_cast<uint32_t>(std::strlen(name))),
                          value_of(in, name, &text)};
      invoke_method(set, nullptr, MID_PUT, 2, put);
    }
    ArgRecord item = arg_object(ARG_ITEM, set);
    invoke_method(list, nullptr, MID_PUT, 1, &item);
  }
  return list;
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = qor::fuzz::graph_tagset_start("graph_annotations_fuzz");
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
  const int32_t orientation = in.next() % 3;
  ArgRecord o = arg_int(GR_ORIENTATION, orientation);
  object_set_attributes(root, 1, &o);
  void* cd = new_child(root, MID_ADD_CHART_DATA,
                       {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("D"))});
  new_child(cd, MID_ADD_ROLE,
            {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("R")),
             arg_int(GA_ROLE, 9), arg_string(GA_ROLE_COLUMN, str("Sales"))});
  void* chart = new_child(root, MID_ADD_CHART,
                          {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("P")),
                           arg_int(GA_CHART_KIND, 1 + in.next() % 2)});
  if (chart != nullptr) {
    // The chart owns the list and its observations from here on.
    ArgRecord set[2] = {arg_string(GA_CHART_DATA_NAME, str("D")),
                        arg_object(GA_PROPERTY_SETS, observations(in))};
    object_set_attributes(chart, 2, set);
  }
  fuzz::graph_describe_checked(root, g_listing, g_dir, objects);
  return 0;
}
