// The named store through the host's named pointer table, as an access
// module given a handle sees it: handle names, items, reference counts,
// release callbacks and the recycling of value cells.
#include "common/named_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/host.h"
#include "host/host.h"

namespace qor {
namespace {

// Opens handles for the host's task, puts reference counted values into them under keys, and finds
// the results again in the host's named pointer table. An item is listed under the handle's name
// followed by its key, so handle Gmb4D9L1 and key K give Gmb4D9L1K. Handles of the task share one
// store, and the numbers in their names start again only when all are closed. Each test therefore
// closes every handle it opens, or the names expected by the others would shift.
class NamedStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { host::host_start(); }
  static TaskRecord* task() { return host::host_vector()->task; }
};

std::string name_of(const StoreHandle* h) {
  return std::string(h->name, static_cast<size_t>(h->name_length));
}

void* lookup(const std::string& name) {
  // Starts as 1, so that a null result shows the host wrote it and not that the variable was left
  // alone.
  void* p = reinterpret_cast<void*>(1);
  host_named_ptr_get(host::host_vector()->task, 2, name.data(), static_cast<int32_t>(name.size()),
                     &p, 0);
  return p;
}

struct Released {
  std::vector<std::string> log;
};
// The user pointer is the Released given when the value was made, so it must outlive the value.
// The bytes are copied into the log, which stays readable after the value is gone.
Status note_release(void* user, void* data, int64_t length) {
  static_cast<Released*>(user)->log.push_back(
      std::string(static_cast<const char*>(data), static_cast<size_t>(length)));
  return ST_OK;
}

TEST_F(NamedStoreTest, HandleNamesCountUpAndRestartWhenAllAreClosed) {
  StoreHandle* a = nullptr;
  StoreHandle* b = nullptr;
  ASSERT_EQ(named_store_open(task(), &a), ST_OK);
  ASSERT_EQ(named_store_open(task(), &b), ST_OK);
  EXPECT_EQ(name_of(a), "Gmb4D9L1");
  EXPECT_EQ(name_of(b), "Gmb4D9L2");
  EXPECT_EQ(a->name_length, 8);
  EXPECT_EQ(lookup("Gmb4D9L2"), b);
  EXPECT_EQ(b->store, a->store);
  // The newest handle is at the head and leads to the one opened before it.
  EXPECT_EQ(a->store->ring, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(named_store_owner(a), task());
  // The store record itself is under its name, passed with its zero byte.
  EXPECT_EQ(lookup(std::string(kNamedStoreName, kNamedStoreNameLength)), a->store);
  // The older handle goes first, so the head must stay on b while a's name disappears from the
  // table.
  named_store_close(a);
  EXPECT_EQ(lookup("Gmb4D9L1"), nullptr);
  EXPECT_EQ(b->store->ring, b);
  named_store_close(b);
  StoreHandle* c = nullptr;
  ASSERT_EQ(named_store_open(task(), &c), ST_OK);
  EXPECT_EQ(name_of(c), "Gmb4D9L1");
  named_store_close(c);
}

TEST_F(NamedStoreTest, KeysAreWrittenLeastSignificantDigitFirst) {
  std::vector<StoreHandle*> open;
  // 0x1A is 26 handles, enough to pass both one hex digit and the number 16. Place i holds handle
  // number i + 1.
  for (int i = 0; i < 0x1A; ++i) {
    StoreHandle* h = nullptr;
    ASSERT_EQ(named_store_open(task(), &h), ST_OK);
    open.push_back(h);
  }
  EXPECT_EQ(name_of(open[9]), "Gmb4D9LA");
  EXPECT_EQ(name_of(open[14]), "Gmb4D9LF");
  // Handle 16 is 10 in hex and is written 01; handle 26 is 1A and is written A1. Handle 17 reads
  // the same both ways.
  EXPECT_EQ(name_of(open[15]), "Gmb4D9L01");
  EXPECT_EQ(name_of(open[16]), "Gmb4D9L11");
  EXPECT_EQ(name_of(open[0x19]), "Gmb4D9LA1");
  EXPECT_EQ(open[0x19]->name_length, 9);
  for (StoreHandle* h : open) named_store_close(h);
}

TEST_F(NamedStoreTest, PutReplacesAndReleasesTheOldValue) {
  Released seen;
  StoreHandle* h = nullptr;
  ASSERT_EQ(named_store_open(task(), &h), ST_OK);
  StoreValue* v1 = nullptr;
  StoreValue* v2 = nullptr;
  // The new value starts with a count of 1 that belongs to the caller, who must release it even
  // after putting it into an item.
  ASSERT_EQ(named_store_value_new(h, "first", 5, &note_release, &seen, &v1), ST_OK);
  EXPECT_EQ(v1->count, 1);
  EXPECT_EQ(h->current, v1);
  EXPECT_EQ(std::memcmp(store_value_data(v1), "first", 5), 0);
  // The lowest bit of the field is set here, so it is not a plain address; read the bytes through
  // store_value_data.
  EXPECT_EQ(v1->data & 1u, 1u);
  ASSERT_EQ(named_store_put(h, "K", 1, v1), ST_OK);
  // The result is the count that remains: the put raised it to 2, and this brings it back to 1.
  EXPECT_EQ(named_store_value_release(v1), 1);  // the item keeps it
  auto* item = static_cast<StoreItem*>(lookup("Gmb4D9L1K"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->value, v1);
  EXPECT_EQ(item->key_length, 1);
  EXPECT_EQ(std::string(item->key, 1), "K");
  EXPECT_EQ(h->items, item);
  EXPECT_EQ(h->last_item, item);

  // Putting the value an item holds again keeps it alive.
  ASSERT_EQ(named_store_put(h, "K", 1, v1), ST_OK);
  // Were the old value released before the new one was counted, the count would fall from 1 to 0
  // here and the callback would run.
  EXPECT_EQ(v1->count, 1);
  EXPECT_TRUE(seen.log.empty());

  ASSERT_EQ(named_store_value_new(h, "second", 6, &note_release, &seen, &v2), ST_OK);
  // The item held the last count on v1, so v1 is released during this call and must not be used
  // afterwards. The item record itself stays and only its value changes.
  ASSERT_EQ(named_store_put(h, "K", 1, v2), ST_OK);
  EXPECT_EQ(seen.log, std::vector<std::string>{"first"});
  EXPECT_EQ(item->value, v2);
  // Gives up the caller's count, which leaves the item as the only holder; the put of null further
  // down then releases the value.
  named_store_value_release(v2);

  // A null value makes an empty item a module finds with no value.
  ASSERT_EQ(named_store_put(h, "EMPTY", 5, nullptr), ST_OK);
  auto* empty = static_cast<StoreItem*>(lookup("Gmb4D9L1EMPTY"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->value, nullptr);
  // And empties an item that held one.
  ASSERT_EQ(named_store_put(h, "K", 1, nullptr), ST_OK);
  EXPECT_EQ(seen.log, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(item->value, nullptr);

  named_store_close(h);
  EXPECT_EQ(lookup("Gmb4D9L1K"), nullptr);
  EXPECT_EQ(lookup("Gmb4D9L1EMPTY"), nullptr);
}

TEST_F(NamedStoreTest, CloseReleasesEveryItemsValue) {
  Released seen;
  StoreHandle* h = nullptr;
  ASSERT_EQ(named_store_open(task(), &h), ST_OK);
  for (const char* key : {"a", "b", "c"}) {
    StoreValue* v = nullptr;
    ASSERT_EQ(named_store_value_new(h, key, 1, &note_release, &seen, &v), ST_OK);
    ASSERT_EQ(named_store_put(h, key, 1, v), ST_OK);
    named_store_value_release(v);
  }
  named_store_close(h);
  // Items are released newest first, the reverse of the order they were put in.
  EXPECT_EQ(seen.log, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(NamedStoreTest, SixteenCellsAreKeptAndTheSeventeenthGoesBack) {
  StoreHandle* h = nullptr;
  ASSERT_EQ(named_store_open(task(), &h), ST_OK);
  int by_reference = 0;
  std::vector<StoreValue*> values;
  for (int i = 0; i < 17; ++i) {
    StoreValue* v = nullptr;
    // With a length of 0 nothing is copied and the value holds the address it was given, so the
    // variable has to outlive the value.
    ASSERT_EQ(named_store_value_new(h, &by_reference, 0, nullptr, nullptr, &v), ST_OK);
    EXPECT_EQ(store_value_data(v), &by_reference);
    EXPECT_EQ(v->length, 0);
    values.push_back(v);
  }
  for (StoreValue* v : values) EXPECT_EQ(named_store_value_release(v), 0);
  EXPECT_EQ(h->free_count, 16);
  // Cells are kept with the latest on top. The first sixteen releases fill the list, so the top is
  // values[15], and values[16] must not be touched again.
  EXPECT_EQ(h->free_cells, values[15]);
  EXPECT_EQ(h->current, nullptr);
  StoreValue* again = nullptr;
  ASSERT_EQ(named_store_value_new(h, nullptr, 0, nullptr, nullptr, &again), ST_OK);
  // The cell on top is taken first and starts again with a count of 1.
  EXPECT_EQ(again, values[15]);
  EXPECT_EQ(again->count, 1);
  EXPECT_EQ(h->free_count, 15);
  // A value with inline data never takes a listed cell.
  StoreValue* copied = nullptr;
  ASSERT_EQ(named_store_value_new(h, "x", 1, nullptr, nullptr, &copied), ST_OK);
  EXPECT_EQ(h->free_count, 15);
  named_store_value_release(again);
  named_store_value_release(copied);
  EXPECT_EQ(h->free_count, 16);
  named_store_close(h);
}

TEST_F(NamedStoreTest, FullNamesAreCutTo256Bytes) {
  StoreHandle* h = nullptr;
  ASSERT_EQ(named_store_open(task(), &h), ST_OK);
  const std::string key(300, 'k');
  StoreValue* v = nullptr;
  ASSERT_EQ(named_store_value_new(h, "v", 1, nullptr, nullptr, &v), ST_OK);
  ASSERT_EQ(named_store_put(h, key.data(), 300, v), ST_OK);
  // The limit covers the handle's name too: 8 bytes of name leave 248 bytes of the key.
  const std::string cut = name_of(h) + key.substr(0, 256 - 8);
  auto* item = static_cast<StoreItem*>(lookup(cut));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->key_length, 300);  // the key is kept whole in the item
  // A longer key with the same first bytes finds the same item.
  const std::string longer = key + "zzz";
  // Keys that agree in the bytes that fit are one item, whatever follows, so a put under the
  // longer key replaces the value of the first.
  EXPECT_EQ(named_store_item_find(h, longer.data(), 303), item);
  StoreValue* w = nullptr;
  ASSERT_EQ(named_store_value_new(h, "w", 1, nullptr, nullptr, &w), ST_OK);
  ASSERT_EQ(named_store_put(h, longer.data(), 303, w), ST_OK);
  EXPECT_EQ(item->value, w);
  named_store_value_release(v);
  named_store_value_release(w);
  named_store_close(h);
  EXPECT_EQ(lookup(cut), nullptr);
}

TEST_F(NamedStoreTest, NullHandleAndNullValueDoNothing) {
  named_store_close(nullptr);
  EXPECT_EQ(named_store_value_release(nullptr), 0);
  // Not null at the start, to show that a failed open still clears the caller's pointer.
  StoreHandle* h = reinterpret_cast<StoreHandle*>(1);
  EXPECT_LT(named_store_open(nullptr, &h), 0);
  EXPECT_EQ(h, nullptr);
}

}  // namespace
}  // namespace qor
