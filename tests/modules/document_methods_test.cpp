// What a script cannot reach of whole documents and their content methods:
// a step of the container start failing (the caller's texts come back), a
// layout that will not close at document end, an owner that keeps refusing
// the stylesheet's address, a full style value stack, the initialisation's
// common attributes and text for the current text item.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/internal.h"
#include "host/media/graph_render.h"
#include "tests/modules/document_fixture.h"
#include "tests/modules/fake_owner.h"

namespace qor::testing {
namespace {

constexpr Status kRefused = static_cast<Status>(0x80008099);
int g_calls = 0;

Status refuse(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ++g_calls;
  return kRefused;
}

Status to_parent(void* object, const BindingData* data, int32_t number, int32_t count,
                 ArgRecord* args) {
  return invoke_method(object, data->parent, number, count, args);
}

host::HostClass* host_class(std::string_view family, std::string_view name) {
  const ClassNode* node = nullptr;
  EXPECT_EQ(host::class_find(family, name, &node), ST_OK);
  return host::class_of(node);
}

bool recorded(int32_t group, int32_t number, size_t times = 1) {
  const auto& r = host::host_records();
  return static_cast<size_t>(std::count_if(r.begin(), r.end(), [&](const host::Recorded& m) {
           return m.group == group && m.number == number;
         })) == times;
}

class DocumentMethodsTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    g_calls = 0;
  }
  // A document of `kind` whose owner shares the tagset of a free-standing one.
  void* owned(int32_t kind) {
    shared_ = named_document();
    owner_ = fake_owner_new();
    EXPECT_EQ(fake_owner_share(owner_, shared_), ST_OK);
    return document({arg_text(ARG_TAGSET_NAME, "tagsets.doc_test"), arg_int(ARG_FILE_KIND, kind),
                     arg_object(ARG_OWNER, owner_)});
  }
  void TearDown() override {
    for (void* d : documents_) {
      if (d != shared_) host::object_destroy(d);
    }
    documents_.clear();
    if (shared_ != nullptr) documents_.push_back(shared_);
    if (owner_ != nullptr) fake_owner_destroy(owner_);
    DocumentFixture::TearDown();
  }
  void* shared_ = nullptr;
  void* owner_ = nullptr;
};

// Each of the six steps of 4115 failing: its status comes back, and the
// caller's 153 and 287 texts are given back while the width stays hidden.
TEST_F(DocumentMethodsTest, ContainerStartGivesTheCallersTextsBackAtEveryFailure) {
  host::HostClass* generic = host_class("ZODIR", "DOCUMENT");
  struct Step {
    int32_t method;
    MethodFn original;
  };
  const Step steps[] = {{MID_CELL_START, &host::document_container_cell},
                        {MID_TABLE_START, &host::document_container_table_start},
                        {MID_COLSPECS_START, &host::document_colspecs},
                        {MID_TABLE_COLUMN, &host::document_colspecs},
                        {MID_COLSPECS_END, &host::document_colspecs},
                        {MID_SECTION_START, &host::document_container_section}};
  for (const Step& step : steps) {
    void* d = named_document();
    host::host_bind(generic, step.method, &refuse);
    ArgRecord args[3] = {arg_text(ARG_TEXT, "content"), arg_text(ARG_VALUE, "value"),
                         arg_int(278, 12)};
    EXPECT_EQ(invoke_method(d, nullptr, MID_CONTAINER_START, 3, args), kRefused) << step.method;
    host::host_bind(generic, step.method, step.original);
    EXPECT_EQ(std::string(args[0].text(), args[0].text_length()), "content") << step.method;
    EXPECT_EQ(std::string(args[1].text(), args[1].text_length()), "value") << step.method;
    EXPECT_EQ(args[2].key, 0) << step.method;
  }
  EXPECT_EQ(g_calls, 6);
}

// A layout that does not close stops the loop after one try; the parent's
// end still runs and the first failure is the result.
TEST_F(DocumentMethodsTest, DocumentEndStopsAtALayoutThatWillNotClose) {
  host::HostClass* generic = host_class("ZODIR", "DOCUMENT");
  void* d = named_document();
  generic_document_part(d)->open_layout_count = 2;
  host::host_bind(generic, MID_LAYOUT_END, &refuse);
  const Status s = invoke_method(d, nullptr, MID_DOC_END, 0, nullptr);
  host::host_bind(generic, MID_LAYOUT_END, &host::document_layout_end);
  EXPECT_EQ(s, kRefused);
  EXPECT_EQ(g_calls, 1);
  EXPECT_TRUE(recorded(580, 1070));
  // Three open levels close one by one when they can.
  host::host_records_clear();
  generic_document_part(d)->open_layout_count = 2;
  EXPECT_EQ(invoke_method(d, nullptr, MID_DOC_END, 0, nullptr), ST_OK);
  EXPECT_EQ(generic_document_part(d)->open_layout_count, -1);
  EXPECT_TRUE(recorded(580, 1070, 3));
}

// An owner that keeps refusing the stylesheet's address is asked a bounded
// number of times and the last refusal is reported.
TEST_F(DocumentMethodsTest, StylesheetStartGivesUpOnARefusingOwner) {
  void* d = owned(STREAM_STYLESHEET);
  ASSERT_EQ(invoke_method(d, nullptr, MID_OPEN_FILE, 0, nullptr), ST_OK);
  // Opening the file told the document, not the owner, of its address.
  host::HostClass* fake = host_class("TEST", "FAKE_ODA");
  host::host_bind(fake, MID_ADDRESS_NOTICE, &refuse);
  const Status s = invoke_method(d, nullptr, MID_STYLESHEET_START, 0, nullptr);
  host::host_bind(fake, MID_ADDRESS_NOTICE, &to_parent);
  EXPECT_EQ(s, kRefused);
  EXPECT_EQ(g_calls, 3);
  EXPECT_TRUE(recorded(990, 366));
}

// The 101st push finds the stack full: it stays at 100, flushes, reports
// 580/523 and still succeeds.
TEST_F(DocumentMethodsTest, FullStyleValueStackLosesTheValueButSucceeds) {
  void* d = named_document();
  ArgRecord value = arg_int(0, 1);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(invoke_method(d, nullptr, MID_PUSH_VALUE, 1, &value), ST_OK);
  EXPECT_FALSE(recorded(580, 523));
  EXPECT_EQ(invoke_method(d, nullptr, MID_PUSH_VALUE, 1, &value), ST_OK);
  EXPECT_EQ(tagset_document_part(d)->value_count, 100);
  EXPECT_TRUE(recorded(580, 523));
}

// A 994 with a coordinate that is no finite number is refused before any
// event is written.
TEST_F(DocumentMethodsTest, MapAreaRefusesCoordinatesThatAreNoNumbers) {
  void* d = named_document();
  double points[2] = {1.0, std::numeric_limits<double>::infinity()};
  ArgRecord args[2] = {arg_int(1584, 1), arg_pointer(1585, points)};
  EXPECT_EQ(invoke_method(d, nullptr, MID_MAP_AREA, 2, args), ST_ARG_REJECTED);
  EXPECT_TRUE(recorded(990, 367));
}

// Initialisation with setting 6766 = 1 runs "common_attrs" on a record of
// the document's own variables after "initialize".
TEST_F(DocumentMethodsTest, InitializeRunsCommonAttributesWhenTheSettingAsks) {
  store_tagset("tagsets.init",
               "OUTPUT_TYPE = 'txt';\n"
               "DEFINE EVENT initialize; put 'init' NL; END;\n"
               "DEFINE EVENT common_attrs; put 'attrs ' EVENT_NAME ' ' NO_TOP NL; END;\n");
  void* d = named_document("tagsets.init");
  ASSERT_EQ(invoke_method(d, nullptr, MID_INITIALIZE, 0, nullptr), ST_OK);
  tagset_document_part(d)->setting_6766 = 1;
  generic_document_part(d)->no_top_matter = 1;
  ASSERT_EQ(invoke_method(d, nullptr, MID_INITIALIZE, 0, nullptr), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_FLUSH, 0, nullptr), ST_OK);
  EXPECT_EQ(file(dir_ + "/out/body.txt"), "init\ninit\nattrs common_attrs 1\n");
}

// A text item of the test: it keeps the text written to it (820), its
// link (551) and a position attribute (811).
struct TextItemPart {
  OwnedText link;
  int32_t position;
  int32_t unused;
};
std::string g_item_text;

Status item_write(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (count > 0 && args[0].type == AT_TEXT)
    g_item_text.assign(args[0].text(), args[0].text_length());
  return ST_OK;
}

void* text_item() {
  static bool defined = false;
  if (!defined) {
    defined = true;
    static const AttrRow kRows[] = {
        host::host_attr_row(551, offsetof(TextItemPart, link), ATTR_OWNED, AT_TEXT),
        host::host_attr_row(811, offsetof(TextItemPart, position), ATTR_PLAIN, AT_INT)};
    static constexpr host::HostMethod kMethods[] = {{MID_WRITE_TEXT, &item_write}};
    host::host_class_define(
        {"TEST", "TEXT_ITEM", "RPX.RPX", sizeof(TextItemPart), kMethods, 1, kRows, 2});
  }
  void* item = nullptr;
  host::object_new("test", "text_item", &item);
  return item;
}

// 810 writes its text to the current text item, sets the item's link from
// 789 and its attribute from an 811 record; without an item it does
// nothing.
TEST_F(DocumentMethodsTest, ItemTextGoesToTheCurrentTextItem) {
  void* d = named_document();
  ArgRecord args[3] = {arg_text(ARG_TEXT, "cell text"), arg_text(789, "#link"), arg_int(811, 4)};
  EXPECT_EQ(invoke_method(d, nullptr, MID_ITEM_TEXT, 3, args), ST_OK);
  EXPECT_TRUE(g_item_text.empty());
  void* item = text_item();
  ASSERT_NE(item, nullptr);
  generic_document_part(d)->current_text_item = item;
  EXPECT_EQ(invoke_method(d, nullptr, MID_ITEM_TEXT, 3, args), ST_OK);
  EXPECT_EQ(g_item_text, "cell text");
  ArgRecord got[2] = {arg_text(551, nullptr, 0), arg_int(811, 0)};
  ASSERT_EQ(object_get_attributes(item, 2, got), ST_OK);
  EXPECT_EQ(std::string(got[0].text(), got[0].text_length()), "#link");
  EXPECT_EQ(got[1].as_int(), 4);
  generic_document_part(d)->current_text_item = nullptr;
  host::object_destroy(item);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// A renderer that reports areas whose point counts are out of bounds, then
// one sound area, and answers a base name and a type.
int32_t bad_counts(void*, int32_t count, void* records) {
  auto* args = static_cast<ArgRecord*>(records);
  ArgRecord* base = arg_find(count, args, ARG_MEDIA_SOURCE);
  std::memcpy(const_cast<char*>(base->text()), "g", 1);
  *base = arg_text(base->key, base->text(), 1);
  auto* c = static_cast<MapCollector*>(arg_find(count, args, ARG_IMAGE_EXTRA)->as_ptr());
  auto fn = reinterpret_cast<MapAreaCollect>(host::callback_function(c->callback));
  MapAreaRecord area{};
  area.text = "t";
  area.text_length = 1;
  std::memcpy(area.shape, "POLY", 4);
  area.collector = c;
  for (double n : {101.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e300, 2.0}) {
    area.point_count = n;
    if (fn(&area) != ST_OK) return ST_ARG_REJECTED;
  }
  return ST_OK;
}

class GraphImageTest : public DocumentFixture {
 protected:
  void TearDown() override {
    host::graph_renderer_override(nullptr);
    DocumentFixture::TearDown();
  }
};

// Counts outside 0 to 100 (and counts that are no number) are left out
// with a message before anything is copied; the sound area makes the map.
TEST_F(GraphImageTest, MapAreasWithPointCountsOutOfBoundsAreLeftOut) {
  store_tagset("tagsets.maps",
               "OUTPUT_TYPE = 'txt';\n"
               "DEFINE EVENT map; start: put 'map ' NAME NL; END;\n"
               "DEFINE EVENT map_area; start: put 'area ' SHAPE ' ' VALUE NL; END;\n");
  void* d = named_document("tagsets.maps");
  host::graph_renderer_override(&bad_counts);
  generic_document_part(d)->graph_pending = 1;
  ASSERT_EQ(invoke_method(d, nullptr, MID_GRAPH_IMAGE, 0, nullptr), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_FLUSH, 0, nullptr), ST_OK);
  EXPECT_EQ(file(dir_ + "/out/body.txt"), "map g_map\narea POLY t\n");
  int32_t left_out = 0;
  for (const host::Recorded& m : messages()) left_out += m.group == 990 && m.number == 465;
  EXPECT_EQ(left_out, 4);
  // Without a pending graph nothing is drawn or written.
  ASSERT_EQ(invoke_method(d, nullptr, MID_GRAPH_IMAGE, 0, nullptr), ST_OK);
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

class XhtmlGraphTest : public DocumentFixture {
 protected:
  void TearDown() override {
    host::option_reset(OPT_GRAPH_MARKUP);
    host::graphs_clear();
    DocumentFixture::TearDown();
  }
  // An XHTML document whose tagset's 6021 is `setting`.
  void* xhtml_document(std::string_view setting) {
    store_tagset("XHTML", "OUTPUT_TYPE = 'txt';\n");
    void* d = named_document("XHTML");
    TagsetDocumentPart* tp = tagset_document_part(d);
    HostString* value =
        host_string_new(tp->string_pool, setting.data(), static_cast<uint32_t>(setting.size()));
    ArgRecord r = arg_string(ARG_XHTML_GRAPH_SETTING, value);
    EXPECT_EQ(object_set_attributes(tp->tagset, 1, &r), ST_OK);
    return d;
  }
  static std::string option_text() {
    char buffer[64];
    int32_t length = sizeof buffer;
    host_option_get_text(nullptr, OPT_GRAPH_MARKUP, buffer, &length, nullptr);
    return std::string(buffer, static_cast<size_t>(length));
  }
};

// Setting 6021 replaces option 4325 while a stored graph is made, and the
// option is put back afterwards; with "default" the option is left alone,
// a value of the user's included.
TEST_F(XhtmlGraphTest, OptionIsReplacedWhileTheGraphIsMadeAndPutBackOnlyThen) {
  host::graph_stored_set("LIB.CAT.G", host::GraphDescription{"G", {{"A", 1}}, false});
  const struct {
    const char* setting;
    const char* before;
  } cases[] = {{"xhtml-graphs", "mine"}, {"default", "mine"}, {"DEFAULT", "mine"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    void* d = xhtml_document(c.setting);
    host::option_set(OPT_GRAPH_MARKUP, c.before);
    ArgRecord name = arg_text(ARG_GRAPH_NAME, "lib.cat.g", 9);
    ASSERT_EQ(invoke_method(d, nullptr, MID_STORED_GRAPH_IMAGE, 1, &name), ST_OK);
    EXPECT_EQ(option_text(), c.before);
  }
}

}  // namespace
}  // namespace qor::testing
