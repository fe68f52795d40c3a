// The access-module loader: how an "AM=" text names a module, and requests
// through the map access module loaded from the module folder, answering
// with outlines read from map files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/host.h"
#include "common/map_geometry.h"
#include "common/named_store.h"
#include "host/host.h"

namespace qor {
namespace {

// The cases pin how eight bytes are made from the value: a value that begins with "qorka" in any
// case is kept as written, any other gets that prefix, and the result is cut or blank-padded to 8.
// So "abcdefgh" becomes "qorkaabc" and "ab" becomes "qorkaab ". The value ends at ":", "&" or a
// NUL, and must be 1 to 8 characters long, so "abcdefghi" is rejected and not cut.
TEST(AccessMethodName, OptionTexts) {
  host::host_start();
  struct Case {
    std::string text;
    Status status;
    const char* name;  // 8 bytes when the status is 0
  } cases[] = {
      {"AM=map", ST_OK, "qorkamap"},
      {"am=map", ST_OK, "qorkamap"},
      {"Am=map:x", ST_OK, "qorkamap"},
      {"AM=map&DN=y", ST_OK, "qorkamap"},
      {"AM=qorkamap", ST_OK, "qorkamap"},
      {"AM=QORKAmap&DN=y", ST_OK, "QORKAmap"},
      {"AM=ab", ST_OK, "qorkaab "},
      {"AM=a", ST_OK, "qorkaa  "},
      {"AM=abcdefgh", ST_OK, "qorkaabc"},
      {"AM=qorka1", ST_OK, "qorka1  "},
      {"AM=a.b", ST_OK, "qorkaa.b"},
      {"AM=&DN=x", ST_BAD_AM_OPTION, nullptr},
      {"AM=abcdefghi", ST_BAD_AM_OPTION, nullptr},
      {"AM=", ST_BAD_AM_OPTION, nullptr},
      {"map", ST_BAD_AM_OPTION, nullptr},
      {"x", ST_BAD_AM_OPTION, nullptr},
      {"DN=map&AM=map", ST_BAD_AM_OPTION, nullptr},
      {"   ", 0x40803, nullptr},
      {"", 0x40803, nullptr},
      // A NUL ends the value as a terminator does.
      {std::string("AM=m\0p", 6), ST_OK, "qorkam  "},
  };
  // The length goes along with the text, so the case with a NUL inside arrives as its full 6
  // bytes.
  for (const Case& c : cases) {
    char name[8] = {};
    EXPECT_EQ(access_method_name(c.text.data(), static_cast<int64_t>(c.text.size()), name),
              c.status)
        << c.text;
    // The name has no closing NUL, so exactly 8 bytes are compared. For rejected texts its content
    // is left open.
    if (c.name != nullptr) EXPECT_EQ(std::string(name, 8), c.name) << c.text;
  }
}

// Gives each test a map folder of its own, an open store handle and a published allocation block,
// so that a request can run from the option text to outline bytes in buffer_.
class AccessMethodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::host_start();
    // Process id and test name keep test processes that run at the same time out of each other's
    // folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("qor_maps_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // "tri" is one segment of three points, "A B" two segments of three. For "tri" the X,Y and
    // LONG,LAT columns differ, so the bytes of an outline show which pair was read.
    std::ofstream(dir_ / "shapes.csv") << "NAME,CODE,SEGMENT,X,Y,LONG,LAT\n"
                                          "tri,1,1,0,0,10,50\n"
                                          "tri,1,1,4,0,11,50\n"
                                          "tri,1,1,0,3,10,51\n"
                                          "A B,2,1,0,0,0,0\n"
                                          "A B,2,1,1,0,1,0\n"
                                          "A B,2,1,1,1,1,1\n"
                                          "A B,2,2,5,5,5,5\n"
                                          "A B,2,2,6,5,6,5\n"
                                          "A B,2,2,6,6,6,6\n";
    host::map_folder_set(dir_.string());
    // Cleared after the start of the host, so that loads() and messages() count just what the test
    // itself causes.
    host::host_records_clear();
    ASSERT_EQ(named_store_open(host::host_vector()->task, &handle_), ST_OK);
    block_.buffer = buffer_;
    block_.capacity = sizeof buffer_;
    block_.handle = handle_;
    block_.callback = reinterpret_cast<void*>(&map_wkb_alloc);
    // The context is the block itself, so an overflow met during a request can be read back from
    // block_.
    block_.context = &block_;
    StoreValue* v = nullptr;
    ASSERT_EQ(named_store_value_new(handle_, &block_, 0, nullptr, nullptr, &v), ST_OK);
    ASSERT_EQ(named_store_put(handle_, kMapItemWkbAlloc,
                              static_cast<int32_t>(std::strlen(kMapItemWkbAlloc)), v),
              ST_OK);
    // Gives up the test's own reference once the item is stored; the requests that follow still
    // rely on the item.
    named_store_value_release(v);
  }
  void TearDown() override {
    named_store_close(handle_);
    host::map_folder_set("");
    std::filesystem::remove_all(dir_);
  }
  // Runs one request and copies the outline out before the value is released. With a status of
  // zero or more and a null value there was no outline, and bytes stays empty just as on failure,
  // so callers must look at the status to tell the two apart.
  Status request(StoreHandle* h, const std::string& text, std::vector<uint8_t>* bytes) {
    StoreValue* v = nullptr;
    const Status s = access_method_open(h, text.data(), static_cast<int64_t>(text.size()), &v);
    bytes->clear();
    if (s >= 0 && v != nullptr) {
      bytes->assign(buffer_, buffer_ + v->length);
      // The outline has to be in the caller's buffer itself, not in memory of the module.
      EXPECT_EQ(store_value_data(v), buffer_);
      named_store_value_release(v);
    }
    return s;
  }
  // Counts loads by the host's log lines, since a load leaves no other trace that the test reads.
  static int loads() {
    int n = 0;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Log && r.text.find("qorkamap loaded") != std::string::npos) {
        ++n;
      }
    }
    return n;
  }
  static std::vector<int32_t> messages() {
    std::vector<int32_t> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message) out.push_back(r.number);
    }
    return out;
  }

  std::filesystem::path dir_;
  StoreHandle* handle_ = nullptr;
  WkbAllocBlock block_{};
  uint8_t buffer_[4096] = {};
};

// Copies the eight bytes because an offset into a byte vector need not be aligned for a double.
double at(const std::vector<uint8_t>& b, size_t offset) {
  double v;
  std::memcpy(&v, b.data() + offset, 8);
  return v;
}

TEST_F(AccessMethodTest, AnAreaComesBackAsItsOutlineAndTheModuleLoadsOncePerHandle) {
  std::vector<uint8_t> bytes;
  // CODE is given here as the converter pads it, 12 characters wide; further down a plain "1"
  // finds the same area.
  ASSERT_EQ(request(handle_, "AM=map&DN=shapes&NAME=tri&CODE=           1", &bytes), ST_OK);
  // 8 bytes of header, 16 for the polygon and four points of 16 bytes make 88. The file has three
  // points; the fourth repeats the first to close the ring. Points therefore start at offset 24,
  // and the second x is at 40.
  ASSERT_EQ(bytes.size(), 88u);
  EXPECT_EQ(at(bytes, 8 + 8 + 8 + 16), 4.0);  // second point's x
  EXPECT_EQ(at(bytes, 8 + 8 + 8 + 48), 0.0);  // the ring closed on (0,0)
  EXPECT_EQ(block_.overflow, 0);
  // Percent-decoded values: "A+B" is "A B"; two segments give two polygons.
  ASSERT_EQ(request(handle_, "am=map&DN=shapes&NAME=A+B&CODE=2", &bytes), ST_OK);
  // Two polygons of 16 + 64 bytes after the header: 168 in all.
  ASSERT_EQ(bytes.size(), 8u + 2 * (16 + 4 * 16));
  int32_t polygons;
  std::memcpy(&polygons, bytes.data() + 4, 4);
  EXPECT_EQ(polygons, 2);
  EXPECT_EQ(loads(), 1);

  // Another handle loads the module again for itself.
  StoreHandle* other = nullptr;
  ASSERT_EQ(named_store_open(host::host_vector()->task, &other), ST_OK);
  // The copy still points at the first handle and the first block, so both fields are set anew.
  // The buffer stays shared, which is why request() can check the data address for this handle
  // too.
  WkbAllocBlock block = block_;
  block.handle = other;
  block.context = &block;
  StoreValue* v = nullptr;
  ASSERT_EQ(named_store_value_new(other, &block, 0, nullptr, nullptr, &v), ST_OK);
  ASSERT_EQ(named_store_put(other, kMapItemWkbAlloc, 15, v), ST_OK);
  named_store_value_release(v);
  ASSERT_EQ(request(other, "AM=map&DN=shapes&NAME=tri&CODE=1", &bytes), ST_OK);
  EXPECT_EQ(bytes.size(), 88u);
  EXPECT_EQ(loads(), 2);
  named_store_close(other);
  // Closing the other handle must not take away the module that this one loaded: the request works
  // and the count stays at 2.
  ASSERT_EQ(request(handle_, "AM=map&DN=shapes&NAME=tri&CODE=1", &bytes), ST_OK);
  EXPECT_EQ(loads(), 2);
}

TEST_F(AccessMethodTest, LatitudeAndLongitudeWhenAsked) {
  // The item is stored without a value; its presence alone switches the columns.
  ASSERT_EQ(named_store_put(handle_, kMapItemLatLon, 12, nullptr), ST_OK);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(request(handle_, "AM=map&DN=shapes&NAME=tri&CODE=1", &bytes), ST_OK);
  ASSERT_EQ(bytes.size(), 88u);
  EXPECT_EQ(at(bytes, 24), 10.0);
  EXPECT_EQ(at(bytes, 32), 50.0);
  EXPECT_EQ(at(bytes, 40), 11.0);
  // Offset 64 is the y of the third point (24 + 2 * 16 + 8), whose LAT is 51, while its Y column
  // would give 3.
  EXPECT_EQ(at(bytes, 64), 51.0);
}

// Each case pairs a text with the exact messages it may cause. The "a%5Cb" case shows that a map
// name is checked after percent-decoding, since the backslash does not appear in the text as sent.
TEST_F(AccessMethodTest, BadRequests) {
  struct Case {
    std::string text;
    bool fails;
    std::vector<int32_t> messages;
  } cases[] = {
      {"AM=map&DN=../shapes&NAME=tri&CODE=1", true, {910}},
      {"AM=map&DN=a/b&NAME=tri&CODE=1", true, {910}},
      {"AM=map&DN=a%5Cb&NAME=tri&CODE=1", true, {910}},
      {"AM=map&DN=&NAME=tri&CODE=1", true, {910}},
      {"AM=map&DN=nosuch&NAME=tri&CODE=1", true, {911}},
      {"AM=map&DN=shapes&NAME=tri", true, {913}},
      // No such area: no outline, and no failure.
      {"AM=map&DN=shapes&NAME=square&CODE=1", false, {}},
      // A module name that is not plain is refused by the host's loader.
      {"AM=a.b&DN=shapes", true, {730}},
      {"AM=zz&DN=shapes", true, {731}},
  };
  for (const Case& c : cases) {
    // All cases share one handle and one record list, so the list is emptied to keep messages
    // apart.
    host::host_records_clear();
    std::vector<uint8_t> bytes;
    const Status s = request(handle_, c.text, &bytes);
    EXPECT_EQ(s < 0, c.fails) << c.text;
    EXPECT_TRUE(bytes.empty()) << c.text;
    EXPECT_EQ(messages(), c.messages) << c.text;
  }
  // A failed load is not kept: the next request tries again.
  host::host_records_clear();
  std::vector<uint8_t> bytes;
  // This name already failed on the same handle in the table above, so a second 731 shows that the
  // load was really attempted again.
  EXPECT_LT(request(handle_, "AM=zz", &bytes), 0);
  EXPECT_EQ(messages(), std::vector<int32_t>{731});
}

// Access strings as the converter writes them from a row's identification
// values: numbers in exactly 12 characters, texts percent-encoded.
TEST_F(AccessMethodTest, AccessStrings) {
  // Describes a row of 16 bytes: 8 of text for NAME, then 8 holding CODE as a double. The byte
  // strings below are little-endian doubles, such as 00 00 00 00 00 00 08 40 for 3.0. In the
  // second case the NUL ends the text, so the x bytes after it are not written.
  const MapAccessVariable name_code[] = {{"NAME", 4, false, 8}, {"CODE", 4, true, 8}};
  struct Case {
    std::string dn;
    std::string values;  // the row's value area
    std::string expected;
  } cases[] = {
      {"shapes", std::string("A B     ") + std::string("\0\0\0\0\0\0\x08\x40", 8),
       "AM=map&DN=shapes&NAME=A+B&CODE=           3"},
      {"shapes", std::string("tri\0xxxx", 8) + std::string("\0\0\0\0\0\0\xf0\x3f", 8),
       "AM=map&DN=shapes&NAME=tri&CODE=           1"},
      // A blank value is written empty; a value of reserved characters is
      // encoded whole, even at three times its length.
      {"shapes", std::string("        ") + std::string("\0\0\0\0\0\0\xf0\x3f", 8),
       "AM=map&DN=shapes&NAME=&CODE=           1"},
      {"shapes", std::string("&&&&&&&&") + std::string("\0\0\0\0\0\0\xf0\x3f", 8),
       "AM=map&DN=shapes&NAME=%26%26%26%26%26%26%26%26&CODE=           1"},
      {"a&b", std::string("tri     ") + std::string("\x9a\x99\x99\x99\x99\x99\xb9\x3f", 8),
       "AM=map&DN=a%26b&NAME=tri&CODE=         0.1"},
  };
  for (const Case& c : cases) {
    // The capacity must cover the worst case, in which every text byte grows to three: eight "&"
    // become 24 characters.
    std::vector<char> out(
        static_cast<size_t>(map_access_capacity(static_cast<int32_t>(c.dn.size()), name_code, 2)));
    const int32_t n = map_access_string(c.dn.data(), static_cast<int32_t>(c.dn.size()), name_code,
                                        2, reinterpret_cast<const uint8_t*>(c.values.data()),
                                        out.data(), static_cast<int32_t>(out.size()));
    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(n)), c.expected);
  }
  // The written string asks the map access module for the area.
  const std::string row = std::string("A B     ") + std::string("\0\0\0\0\0\0\0\x40", 8);
  char out[128];
  const int32_t n = map_access_string("shapes", 6, name_code, 2,
                                      reinterpret_cast<const uint8_t*>(row.data()), out, 128);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(request(handle_, std::string(out, static_cast<size_t>(n)), &bytes), ST_OK);
  EXPECT_EQ(bytes.size(), 8u + 2 * (16 + 4 * 16));
}

// The converter's set-up publishes what the module reads; the condition
// goes with the handle (the sanitizer build sees a leak or a double free).
TEST_F(AccessMethodTest, SetUpPublishesTheItemsAndTheConditionGoesWithTheHandle) {
  ExprNode* where = nullptr;
  // A condition the area holds true: the module keeps it.
  ASSERT_EQ(host_expr_compile(nullptr, "code >= 1", 9, &where), ST_OK);
  WkbAllocBlock block{};
  uint8_t buffer[256];
  StoreHandle* h = nullptr;
  ASSERT_EQ(
      map_access_open(host::host_vector()->task, &block, buffer, sizeof buffer, true, where, &h),
      ST_OK);
  // The block was passed in zeroed; the set-up itself fills handle, context and capacity, which
  // the fixture does by hand for its own block.
  EXPECT_EQ(block.handle, h);
  EXPECT_EQ(block.context, &block);
  EXPECT_EQ(block.capacity, 256);
  StoreItem* latlon = named_store_item_find(h, kMapItemLatLon, 12);
  ASSERT_NE(latlon, nullptr);
  // Asking for latitude and longitude yields the same valueless item that the fixture tests put by
  // hand.
  EXPECT_EQ(latlon->value, nullptr);
  StoreItem* alloc = named_store_item_find(h, kMapItemWkbAlloc, 15);
  ASSERT_NE(alloc, nullptr);
  EXPECT_EQ(store_value_data(alloc->value), &block);
  EXPECT_EQ(alloc->value->count, 1);
  StoreItem* condition = named_store_item_find(h, kMapItemWhere, 11);
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(store_value_data(condition->value), where);
  EXPECT_EQ(condition->value->user, h);
  // The outline in latitude and longitude, into the converter's buffer.
  StoreValue* v = nullptr;
  const std::string text = "AM=map&DN=shapes&NAME=tri&CODE=1";
  ASSERT_EQ(access_method_open(h, text.data(), static_cast<int64_t>(text.size()), &v), ST_OK);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->length, 88);
  double x;
  std::memcpy(&x, buffer + 24, 8);
  // The first x is LONG 10 and not X 0, so the published item was read.
  EXPECT_EQ(x, 10.0);
  // The value is released before the handle it came from is closed.
  named_store_value_release(v);
  named_store_close(h);
}

TEST_F(AccessMethodTest, AnAreaTheConditionHoldsFalseHasNoOutline) {
  ExprNode* where = nullptr;
  // "tri" has code 1, so "code > 1" is false for it, whereas "code >= 1" in the test above keeps
  // it.
  ASSERT_EQ(host_expr_compile(nullptr, "code > 1", 8, &where), ST_OK);
  WkbAllocBlock block{};
  uint8_t buffer[256];
  StoreHandle* h = nullptr;
  ASSERT_EQ(
      map_access_open(host::host_vector()->task, &block, buffer, sizeof buffer, false, where, &h),
      ST_OK);
  StoreValue* v = nullptr;
  const std::string text = "AM=map&DN=shapes&NAME=tri&CODE=1";
  EXPECT_EQ(access_method_open(h, text.data(), static_cast<int64_t>(text.size()), &v), ST_OK);
  // A filtered area looks like one that does not exist: ST_OK and no value.
  EXPECT_EQ(v, nullptr);
  named_store_close(h);
}

TEST_F(AccessMethodTest, AnOutlineLargerThanTheBufferOverflows) {
  // The outline needs 88 bytes. The change takes effect after SetUp because the callback's context
  // is block_ and not a copy of it.
  block_.capacity = 40;
  std::vector<uint8_t> bytes;
  EXPECT_EQ(request(handle_, "AM=map&DN=shapes&NAME=tri&CODE=1", &bytes), ST_NO_MEMORY);
  // The flag lets a caller tell a buffer that is too small from other memory failures.
  EXPECT_EQ(block_.overflow, 1);
}

}  // namespace
}  // namespace qor
