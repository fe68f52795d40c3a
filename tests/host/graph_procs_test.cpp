// The host's side of graph conversions: the data class reading its columns'
// value cells, the blocks that belong to an object, unit conversion and
// catalogue texts.
#include "common/abi/graph_procs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_procs.h"
#include "host/services.h"

namespace qor {
namespace {

// Calls the host's graph services as a conversion would and reads back what the host kept.
// column() declares a column by the address of a cell that the test owns; each later MID_DATA_ROW
// reads the cells as they stand at that moment, so a cell must outlive the row calls. The host's
// records are cleared before each of these tests, so the messages of a refusal can be compared as
// a whole list. The service tests at the end need no data object and call the hostimpl functions
// directly.
class GraphProcsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::host_start();
    host::host_records_clear();
    ASSERT_EQ(host::object_new("rpx", "data", &data_), ST_OK);
  }
  void TearDown() override { host::object_destroy(data_); }
  Status column(int32_t type, const char* name, void* cell, int32_t size = 0) {
    ArgRecord r[4] = {arg_int(ARG_COLUMN_TYPE, type), arg_text(ARG_NAME, name),
                      arg_handle(ARG_VALUE_CELL, cell), arg_int(ARG_CELL_SIZE, size)};
    return invoke_method(data_, nullptr, MID_DATA_COLUMN, 4, r);
  }
  void* data_ = nullptr;
};

TEST_F(GraphProcsTest, RowsCopyEveryCellAsItIsAtTheRow) {
  double number = 1.5;
  int32_t count = 7;
  char field[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  CharValueDescriptor text{};
  // The smaller of width and length decides: min(4, 9) gives "abcd" in the first row and min(4, 2)
  // gives "ab" in the second.
  text.width = 4;
  text.text = field;
  text.length = 9;  // longer than its field: only the field is read
  ASSERT_EQ(column(kColumnNumeric, "N", &number), ST_OK);
  ASSERT_EQ(column(3, "C", &count), ST_OK);
  ASSERT_EQ(column(kColumnCharacter, "T", &text, 56), ST_OK);
  ASSERT_EQ(invoke_method(data_, nullptr, MID_DATA_ROW, 0, nullptr), ST_OK);
  number = 2.5;
  count = 8;
  text.length = 2;
  ASSERT_EQ(invoke_method(data_, nullptr, MID_DATA_ROW, 0, nullptr), ST_OK);
  const host::GraphData* d = host::graph_data_of(data_);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->rows.size(), 2u);
  EXPECT_EQ(d->rows[0][0].number, 1.5);
  EXPECT_EQ(d->rows[0][1].number, 7);
  EXPECT_EQ(d->rows[0][2].text, "abcd");
  EXPECT_EQ(d->rows[1][0].number, 2.5);
  EXPECT_EQ(d->rows[1][2].text, "ab");
  // Calls are kept as method number and count: three column calls, then two row calls.
  EXPECT_EQ(d->call_texts(), (std::vector<std::string>{"338x3", "329x2"}));
}

TEST_F(GraphProcsTest, UnknownTypesAndFormatsOfUnknownColumnsAreRefused) {
  double cell = 0;
  EXPECT_LT(column(99, "X", &cell), 0);
  ArgRecord f[2] = {arg_text(ARG_FORMAT_COLUMN, "NOWHERE"), arg_text(ARG_DATA_FORMAT_NAME, "NUM")};
  EXPECT_LT(invoke_method(data_, nullptr, MID_DATA_COLUMN_FORMAT, 2, f), 0);
  std::vector<int32_t> numbers;
  for (const host::Recorded& r : host::host_records()) {
    // Messages of other groups are passed over, so the list holds one number for the bad type and
    // one for the unknown column, in that order.
    if (r.kind == host::RecordKind::Message && r.group == 990) numbers.push_back(r.number);
  }
  EXPECT_EQ(numbers, (std::vector<int32_t>{531, 532}));
}

TEST_F(GraphProcsTest, BlocksOfAnObjectGoWithIt) {
  void* owner = nullptr;
  ASSERT_EQ(host::object_new("collection", "list", &owner), ST_OK);
  // Taken while the owner is alive, so falling below it later shows that the owner's own memory
  // went along with its ten blocks.
  const uint64_t before = host::live_block_count();
  for (int i = 0; i < 10; ++i) ASSERT_NE(hostimpl::host_object_block_alloc(owner, 64), nullptr);
  EXPECT_GT(host::live_block_count(), before);
  host::object_destroy(owner);
  EXPECT_LT(host::live_block_count(), before);
  EXPECT_EQ(hostimpl::host_object_block_alloc(nullptr, 8), nullptr);
}

TEST(GraphProcsServicesTest, UnitsAndCatalogueTexts) {
  host::host_start();
  EXPECT_NEAR(hostimpl::host_unit_convert(nullptr, 0, 2, 2.5), 2.5 * 2.3255813953, 1e-9);
  EXPECT_NEAR(hostimpl::host_unit_convert(nullptr, 1, 6, 1.0), 72.0, 1e-9);
  EXPECT_EQ(hostimpl::host_unit_convert(nullptr, 3, 1, 7.0), 7.0);
  char buffer[16];
  const int32_t n = hostimpl::host_message_text(buffer, sizeof buffer, 203, 63, 0, nullptr);
  // The answer is the length without the terminator; 15 characters and the null fill the 16 bytes
  // exactly.
  EXPECT_EQ(n, 15);
  EXPECT_EQ(std::strlen(buffer), 15u);
  const char* texts[] = {"C", "8"};
  char line[128];
  hostimpl::host_message_text_args(line, sizeof line, 990, 531, 2, texts);
  EXPECT_EQ(std::string(line), host::message_body(990, 531, {"C", "8"}));
  HostString* v = hostimpl::host_message_text_value(139, 4, 0, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v->text, v->length), host::message_body(139, 4, {}));
}

TEST(GraphProcsServicesTest, NamePairsSplitACodeIntoItsWordAndFinalNumber) {
  host::host_start();
  const struct {
    const char* code;
    int32_t answer;
    const char* word;
    int32_t number;
  } cases[] = {
      {"RLCLM99 ", 1, "RLCLM   ", 99}, {"RQ0CLI  ", 0, "RQ0CLI  ", 0},
      {"BOX50", 1, "BOX     ", 50},    {"12345678", 1, "        ", 12345678},
      {"        ", 0, "        ", 0},  {"", 0, "        ", 0},
  };
  // Only digits at the end count, and trailing blanks are skipped: "RLCLM99 " gives RLCLM and 99,
  // while the 0 inside RQ0CLI stays in the word. The word is padded with blanks to the buffer's
  // size and has no terminator, so it is read by size. number starts at -1 to show that 0 is
  // written even when nothing is split.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    char word[8];
    int32_t number = -1;
    EXPECT_EQ(hostimpl::host_name_pair_lookup(1, c.code, static_cast<int32_t>(std::strlen(c.code)),
                                              word, sizeof word, &number),
              c.answer);
    EXPECT_EQ(std::string(word, sizeof word), c.word);
    EXPECT_EQ(number, c.number);
  }
  // A long run of digits keeps its last nine; a small word buffer is not overrun.
  char small[3];
  int32_t number = 0;
  // Of the eleven digits 12345678901 the last nine, 345678901, remain; nine digits fit an int32_t,
  // whose largest value is 2147483647, and ten may not.
  EXPECT_EQ(hostimpl::host_name_pair_lookup(1, "AB12345678901", 13, small, sizeof small, &number),
            1);
  EXPECT_EQ(number, 345678901);
  EXPECT_EQ(std::string(small, sizeof small), "AB ");
}

}  // namespace
}  // namespace qor
