// A recording graph document and the output object a generic-document
// graph view writes to in tests: each event the view fires becomes one
// line of `g_events` ("name", "/name" for a finish, "name/" for an element
// complete in one call, then "#id", the event's name and value records and
// the pairs it carries, in put order); 915 renders a text as it stands.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/abi/output.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {

extern std::vector<std::string> g_events;
// The texts the document has rendered (915) since the test set it to 0.
extern int32_t g_renders;

// The output object: its document, style, graph tagset and device.
struct FakeOutput {
  void* document;
  void* style;
  uint64_t tagset_length;
  const char* tagset;
  uint64_t device_length;
  const char* device;
  double pixel_width;  // 4963 answers 640 by 480 unless these are set
  double pixel_height;
  void* by_group;  // 4004: a FakeByGroup, or none
  // What the image writer reads: the anchor (555), the scale (3351, 4953)
  // and the image location (1012 and 1882, else 1870 and 1880). 1992
  // answers the file name it is given; 4291 is recorded.
  uint64_t anchor_length;
  const char* anchor;
  double scale_base;
  double scale_resolution;
  uint64_t location_length;
  const char* location;
  int32_t location_kind;
  int32_t folder_kind;
  uint64_t folder_length;
  const char* folder;
};
// The by-group object of an output: its byline text (444).
struct FakeByGroup {
  uint64_t byline_length;
  const char* byline;
};
// The output document.
struct FakeDocument {
  int32_t separate;
  int32_t kind;
  uint64_t destination_length;
  const char* destination;
  uint64_t rendered_length;
  const char* rendered_text;
  char rendered[256];
  uint64_t tagset_length;  // 3103: the document's tagset
  const char* tagset;
  uint64_t encoding_length;  // 2578
  const char* encoding;
  int32_t handover;  // 5083
  int32_t unused;
  void* owner;  // 443
};

// The pairs of an attribute list, " name=value" in put order.
std::string pairs_of(void* list);
// Defines the output and document classes once.
void define_fakes();

// A device catalog under `root`, made the host's: the devices ACTIVEX
// (7200), PNG (7201), JAVA (7202), JAVAIMG (7203) and ODD (7204).
inline void graph_devices_make(const std::filesystem::path& root) {
  for (int i = 0; i < 10; ++i) {
    std::filesystem::create_directories(root / ("gdevice" + std::to_string(i)) / "devices");
  }
  std::filesystem::create_directories(root / "qorhelp" / "devices");
  host::catalog_root_set(root.string());
  for (const auto& [name, cls] : std::vector<std::pair<std::string, int>>{
           {"activex", 7200}, {"png", 7201}, {"java", 7202}, {"javaimg", 7203}, {"odd", 7204}}) {
    std::ofstream(root / "gdevice0" / "devices" / (name + ".dev")) << "class = " << cls << "\n";
  }
}

// The host's data object ("rpx", "data") of a character column Region and a
// numeric column Sales over these rows, filled as a converter fills one.
inline void* region_sales_data(const std::vector<std::pair<std::string, double>>& rows) {
  void* data = nullptr;
  EXPECT_EQ(host::object_new("rpx", "data", &data), ST_OK);
  if (data == nullptr) return nullptr;
  double number = 0;
  char field[64] = {};
  CharValueDescriptor text{};
  text.width = sizeof field;
  text.text = field;
  auto column = [&](const char* name, int32_t type, int32_t size, void* cell) {
    ArgRecord c[4] = {arg_int(ARG_COLUMN_TYPE, type), arg_text(ARG_NAME, name),
                      arg_int(ARG_CELL_SIZE, size), arg_pointer(ARG_VALUE_CELL, cell)};
    EXPECT_EQ(invoke_method(data, nullptr, MID_DATA_COLUMN, 4, c), ST_OK);
  };
  column("Region", kColumnCharacter, sizeof(CharValueDescriptor), &text);
  column("Sales", kColumnNumeric, 8, &number);
  for (const auto& [region, sales] : rows) {
    const size_t n = std::min(region.size(), sizeof field);
    std::memcpy(field, region.data(), n);
    text.length = static_cast<int64_t>(n);
    number = sales;
    EXPECT_EQ(invoke_method(data, nullptr, MID_DATA_ROW, 0, nullptr), ST_OK);
  }
  return data;
}

template <class T>
T* part(void* object) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

class GraphViewFixture : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    define_fakes();
    g_events.clear();
    std::string root = (std::filesystem::temp_directory_path() / "qor-gview-XXXXXX").string();
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    root_ = root;
    graph_devices_make(root_);
    document_ = make("VIEWTEST", "GRAPHDOC");
    output_ = make("VIEWTEST", "GRAPHOUT");
    part<FakeOutput>(output_)->document = document_;
    part<FakeDocument>(document_)->kind = kOutputKindMarkup;
  }
  void TearDown() override {
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) host::object_destroy(*it);
    host::catalog_root_set("");
    std::filesystem::remove_all(root_);
  }
  void* make(const char* family, const char* cls) {
    void* o = nullptr;
    EXPECT_EQ(host::object_new(family, cls, &o), ST_OK) << family << "." << cls;
    if (o != nullptr) objects_.push_back(o);
    return o;
  }
  void set_device(const char* name) {
    part<FakeOutput>(output_)->device = name;
    part<FakeOutput>(output_)->device_length = std::strlen(name);
  }
  GraphViewInstance* view(void* templ = nullptr) {
    view_ = make("GENDOC", "graph_view");
    GraphViewInstance* v = graph_view_instance(view_);
    GraphViewHostFields* h = graph_view_host(v);
    h->trace_flags = &h->trace_word;
    h->graph_template = templ;
    h->output_object = output_;
    return v;
  }
  static HostString* str(std::string_view text) {
    return host_string_new(nullptr, text.data(), static_cast<uint32_t>(text.size()));
  }
  // Sets the records on a template.
  static void set(void* o, std::vector<ArgRecord> records) {
    ASSERT_GE(object_set_attributes(o, static_cast<int32_t>(records.size()), records.data()), 0);
  }
  static Status call(void* o, int32_t method, std::vector<ArgRecord> args) {
    return invoke_method(o, nullptr, method, static_cast<int32_t>(args.size()), args.data());
  }
  static std::vector<int32_t> messages() {
    std::vector<int32_t> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message) out.push_back(r.group * 10000 + r.number);
    }
    return out;
  }
  std::string lookup(const char* name) {
    GraphViewInstance* v = graph_view_instance(view_);
    const char* text = nullptr;
    int32_t length = 0;
    auto fn =
        reinterpret_cast<GraphAttributeLookup>(host::callback_function(v->gendoc.attribute_lookup));
    EXPECT_EQ(
        fn(v->gendoc.attribute_list, name, static_cast<int32_t>(std::strlen(name)), &text, &length),
        ST_OK);
    return text != nullptr ? std::string(text, static_cast<size_t>(length)) : "<none>";
  }

  std::filesystem::path root_;
  void* document_ = nullptr;
  void* output_ = nullptr;
  void* view_ = nullptr;
  std::vector<void*> objects_;
};

}  // namespace qor::testing
