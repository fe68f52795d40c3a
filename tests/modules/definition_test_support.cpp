/*
 * Fixture helpers that wrap the host's status-returning calls, turning statuses into test
 * expectations and out-parameters into return values. Objects from compile and store_and_load are
 * tracked in objects_. Messages come from the host's shared record list, which compile and each
 * truncation round clear first, so a check sees only what was recorded since.
 */
#include "tests/modules/definition_test_support.h"

#include <fstream>

#include "common/invoke.h"
#include "host/host.h"
#include "host/store/store.h"

namespace qor::testing {

Status DefinitionTest::compile(const std::string& kind, const std::string& body, void** out) {
  void* object = nullptr;
  EXPECT_EQ(host::object_new("template", kind, &object), ST_OK);
  objects_.push_back(object);
  if (out != nullptr) *out = object;
  void* table = nullptr;
  host::object_new("collection", "associativeArray", &table);
  objects_.push_back(table);
  host::host_records_clear();
  // The status goes back unchecked, so a test can also expect a body to be rejected.
  return compile_text(object, table, body + "\nEND;");
}

std::string DefinitionTest::source(void* object, const std::string& kind) {
  std::string out;
  EXPECT_EQ(host::template_source(object, kind, "x", &out), ST_OK);
  return out;
}

std::string DefinitionTest::records(const std::string& name) {
  std::string out;
  EXPECT_EQ(host::store_records_text(name, &out), ST_OK);
  return out;
}

void* DefinitionTest::store_and_load(const std::string& name, void* object) {
  EXPECT_EQ(host::store_save_object(name, object), ST_OK);
  void* loaded = nullptr;
  EXPECT_EQ(host::store_load_object(name, &loaded), ST_OK);
  if (loaded != nullptr) objects_.push_back(loaded);
  return loaded;
}

std::vector<std::string> DefinitionTest::messages() {
  std::vector<std::string> out;
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Message) {
      // Group 990, number 53 with inserts A and B becomes "990/53 A B".
      std::string m = std::to_string(r.group) + "/" + std::to_string(r.number);
      for (const std::string& i : r.inserts) m += " " + i;
      out.push_back(m);
    }
  }
  return out;
}

bool DefinitionTest::has_message(const std::string& prefix) {
  for (const std::string& m : messages()) {
    // Searching back from position 0 can match only at the start; "990/5" would therefore also
    // match "990/53 A".
    if (m.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

void DefinitionTest::expect_truncations_fail(const std::string& name, size_t from) {
  host::StoreItem item;
  ASSERT_EQ(host::store_item_read(name, &item), ST_OK);
  // Copied before the loop, since def points into item and its data is shortened there.
  const host::StoreItem kept = item;
  host::StoreMember* def = item.find("_def_");
  ASSERT_NE(def, nullptr);
  const std::vector<uint8_t> whole = def->data;
  std::filesystem::path path;
  ASSERT_EQ(host::store_item_path(name, &path), ST_OK);
  // With 10 bytes and from at 8, cuts 8 and 9 run; the full length is never tried.
  for (size_t cut = from; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    def->data.assign(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
    // Written straight to the file: a replacement that syncs would make the
    // thousands of cuts slow.
    const std::vector<uint8_t> bytes = host::store_item_encode(item);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    host::host_records_clear();
    // Counted before the load, so an equal count afterwards shows the failed load left no live
    // object.
    const uint64_t objects = host::live_object_count();
    void* loaded = nullptr;
    EXPECT_LT(host::store_load_object(name, &loaded), 0);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_TRUE(has_message("990/53 " + name)) << ::testing::PrintToString(messages());
    EXPECT_EQ(host::live_object_count(), objects);
  }
  // Failed EXPECT checks do not leave the loop, so the item is still restored after them.
  ASSERT_EQ(host::store_item_write(name, kept), ST_OK);
}

}  // namespace qor::testing
