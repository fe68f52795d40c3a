// A fixture for documents: a fresh template store and output folder, a
// tagset compiled and stored in it, and documents made and destroyed.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/store/store.h"
#include "tagset/document/event_names.h"
#include "tests/modules/fake_owner.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {

// The tagset every document test starts with.
inline constexpr char kDocumentTagsetText[] =
    "MAP = '<>&'; MAPSUB = '/&lt;/&gt;/&amp;/';\n"
    "TRADEMARK = '(tm)'; REGISTERED_TM = '(r)'; COPYRIGHT = '(c)';\n"
    "NOBREAKSPACE = '&nbsp;'; SPLIT = '<br>'; OUTPUT_TYPE = 'html'; INDENT = 2;\n"
    "DEFINE EVENT doc; put 'doc'; END;\n"
    "DEFINE EVENT Row; put 'row'; END;\n";

// Gives each test its own temporary folder with a template store and an output folder, and points
// the host at both. Documents made through document() or named_document() stay in documents_ until
// TearDown destroys them or the test calls forget(). Their output is read back with file() once
// the document is destroyed or flushed.
class DocumentFixture : public ModulesTest {
 protected:
  // The order matters: the store root must be set before store_tagset saves into it, the live
  // counts are taken after that work, and the records are cleared last so that messages() shows
  // only what the test caused.
  void SetUp() override {
    ModulesTest::SetUp();
    dir_ = (std::filesystem::temp_directory_path() / "qor-document-XXXXXX").string();
    // mkdtemp overwrites the X characters in dir_'s own buffer, so from here on dir_ is the real
    // folder name.
    ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    host::store_set_root(dir_ + "/store");
    std::filesystem::create_directories(dir_ + "/store");
    std::filesystem::create_directories(dir_ + "/out");
    host::document_output_folder_set(dir_ + "/out");
    host::option_set(OPT_GENERIC, "1");
    store_tagset("tagsets.doc_test", kDocumentTagsetText);
    objects_ = host::live_object_count();
    blocks_ = host::live_block_count();
    host::host_records_clear();
  }
  void TearDown() override {
    // Documents go first, while the folder their files lie in still exists.
    for (void* d : documents_) host::object_destroy(d);
    host::option_set(OPT_GENERIC, "");
    host::document_output_folder_set(".");
    std::filesystem::remove_all(dir_);
  }

  // Compiles the statements of a tagset and stores it under `name`.
  void store_tagset(const std::string& name, const std::string& body) {
    void* tagset = nullptr;
    void* table = nullptr;
    ASSERT_EQ(host::object_new("template", "tagset", &tagset), ST_OK);
    host::object_new("collection", "associativeArray", &table);
    // The body comes without its closing END, which is added here.
    ASSERT_EQ(compile_text(tagset, table, body + "\nEND;"), ST_OK);
    ASSERT_EQ(host::store_save_object(name, tagset), ST_OK);
    host::object_destroy(table);
    host::object_destroy(tagset);
  }

  // A tagset of the examples (FILE, a DEFINE TAGSET ... END; definition)
  // stored under `name`.
  void store_example_tagset(const std::string& file_name, const std::string& name) {
    std::ifstream in(std::string(QOR_EXAMPLES_DIR) + "/" + file_name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    // Finds the semicolon that ends the DEFINE TAGSET statement. Without that statement the inner
    // find gives npos and the outer one finds nothing either, so the assertion covers both cases.
    const size_t header = source.find(';', source.find("DEFINE TAGSET"));
    ASSERT_NE(header, std::string::npos);
    // The body ends with the definition's own END.
    const std::string body = source.substr(header + 1);
    // Events have END statements of their own, so the cut is at the last one: "DEFINE EVENT a;
    // END; END;" leaves "DEFINE EVENT a; END; ", and store_tagset adds the closing END again.
    store_tagset(name, body.substr(0, body.rfind("END;")));
  }

  // A document (of the family's document class) with these creation
  // records; kept for TearDown.
  void* document(std::vector<ArgRecord> extra, Status* status = nullptr,
                 std::string_view family = "tagset") {
    void* d = nullptr;
    const Status s =
        host::object_new(family, "document", &d, static_cast<int32_t>(extra.size()), extra.data());
    if (status != nullptr) *status = s;
    if (d != nullptr) documents_.push_back(d);
    return d;
  }
  void* named_document(std::string_view name = "tagsets.doc_test") {
    return document({arg_text(ARG_TAGSET_NAME, name.data(), static_cast<uint32_t>(name.size()))});
  }
  // Call this after destroying a document by hand, or TearDown would destroy it a second time.
  void forget(void* d) { std::erase(documents_, d); }

  static std::string text_attr(void* object, int16_t key) {
    ArgRecord r = arg_text(key, nullptr, 0);
    // A failed call and an attribute without text both give an empty string.
    if (object_get_attributes(object, 1, &r) < 0 || r.text() == nullptr) return "";
    return std::string(r.text(), r.text_length());
  }
  static int32_t int_attr(void* object, int16_t key) {
    // -999 remains when the call does not fill the record, so an unanswered key does not pass for
    // 0.
    ArgRecord r = arg_int(key, -999);
    object_get_attributes(object, 1, &r);
    return r.as_int();
  }
  static void set_text(void* object, int16_t key, std::string_view text) {
    ArgRecord r = arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
    ASSERT_EQ(object_set_attributes(object, 1, &r), ST_OK);
  }
  static std::vector<host::Recorded> messages() {
    std::vector<host::Recorded> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message) out.push_back(r);
    }
    return out;
  }
  static std::string file(const std::string& path) {
    // A missing file reads as an empty string, just like an empty one.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // An owner whose shared tagset, pool, options and event table are loaded
  // and made as an output driver would make them.
  struct Owner {
    void* object = nullptr;
    void* tagset = nullptr;
    void* collection = nullptr;
    void* options = nullptr;
    DocumentEventEntry* table = nullptr;
    ItemRef ref{};
    void* item = nullptr;
  };
  // Uses EXPECT because ASSERT needs a function returning void. The owner is not in documents_, so
  // the test must hand it to free_owner itself.
  Owner make_owner(std::string_view tagset_name = "tagsets.doc_test") {
    Owner o;
    o.object = fake_owner_new();
    EXPECT_EQ(host::store_load_object(tagset_name, &o.tagset), ST_OK);
    host::object_new("collection", "associativeArray", &o.collection);
    host::object_new("collection", "associativeArray", &o.options);
    o.table = tagset::event_table_build(host::host_allocator());
    host_item_create(nullptr, "owner_item", 10, 0, &o.item);
    host_item_open(o.item, &o.ref);
    ArgRecord set[] = {
        arg_object(ARG_TAGSET, o.tagset),
        arg_object(ARG_TAGSET_POOL, nullptr),
        arg_object(ARG_OPTION_COLLECTION, o.collection),
        arg_object(ARG_OPTIONS_ARRAY, o.options),
        arg_pointer(ARG_EVENT_TABLE, o.table),
        arg_int(ARG_EVENT_COUNT, kEventNameCount),
        arg_pointer(ARG_TAGSET_ITEM_REF, &o.ref),
        arg_text(ARG_TAGSET_NAME, tagset_name.data(), static_cast<uint32_t>(tagset_name.size()))};
    EXPECT_EQ(object_set_attributes(o.object, static_cast<int32_t>(std::size(set)), set), ST_OK);
    return o;
  }
  void free_owner(Owner& o) {
    host::object_destroy(o.tagset);
    host::object_destroy(o.collection);
    host::object_destroy(o.options);
    // The table is a plain block from the host allocator, not an object, so it goes back to that
    // allocator.
    host::host_allocator()->free(host::host_allocator(), o.table, 0, 0);
    host_item_free(o.item);
    fake_owner_destroy(o.object);
  }

  std::string dir_;
  std::vector<void*> documents_;
  // Live counts from the end of SetUp; a test can compare with them to see whether its own objects
  // and blocks are gone.
  uint64_t objects_ = 0, blocks_ = 0;
};

}  // namespace qor::testing
