// The script module's shared routines: the pointer array's growth (and a
// growth that fails), the decimal reader's four states, filling with an
// element, and a status message's text put into the log in UTF-8.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/internal.h"
#include "script/document/module_utilities.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

using namespace qor::script;

// Refuses each request, so growth can be made to fail at a chosen moment.
void* failing_allocate(HostAllocator*, uint64_t, uint32_t, uint64_t) {
  return nullptr;
}
// Leaves the memory alone, which suits an array whose block lies on the stack.
Status no_free(HostAllocator*, void*, uint64_t, uint32_t) {
  return ST_OK;
}

TEST_F(ModulesTest, PtrArrayGrowsAndKeepsItsEntriesWhenGrowthFails) {
  PtrArray a{};
  // Reserving nothing answers 0, the same as the failed reservation at the end of the test; the
  // capacity and the entries have to be looked at to tell more.
  ASSERT_EQ(ptr_array_init(&a, 0, host::host_allocator()), 0);
  int values[200];
  std::vector<int32_t> capacities;
  // 126 pushes cross two limits after the first allocation: the 26th takes the capacity from 25 to
  // 75 and the 76th to 175, steps of 25, 50 and 100. A capacity is noted when it changes.
  for (int i = 0; i < 126; ++i) {
    ASSERT_EQ(ptr_array_push(&a, &values[i]), i + 1);
    if (capacities.empty() || capacities.back() != a.capacity) capacities.push_back(a.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{25, 75, 175}));
  EXPECT_EQ(ptr_array_pop(&a), &values[125]);
  // Of the 125 entries left by the pop, those at 1, 2 and 3 go and the rest move down, so entry 1
  // is now the fifth value.
  EXPECT_EQ(ptr_array_remove_range(&a, 1, 3), 122);
  // 120 + 3 passes the count of 122; the whole range must exist or nothing is removed.
  EXPECT_EQ(ptr_array_remove_range(&a, 120, 3), ST_ARG_REJECTED);
  EXPECT_EQ(ptr_array_remove_range(&a, -1, 1), ST_ARG_REJECTED);
  EXPECT_EQ(a.count, 122);
  EXPECT_EQ(a.entries[0], &values[0]);
  EXPECT_EQ(a.entries[1], &values[4]);
  EXPECT_EQ(ptr_array_free(&a), 0);
  EXPECT_EQ(a.entries, nullptr);
  EXPECT_EQ(ptr_array_pop(&a), nullptr);
  EXPECT_EQ(a.capacity, 0);

  // A full array whose growth fails answers 0 and keeps what it held.
  HostAllocator failing{&failing_allocate, &no_free};
  PtrArray b{};
  void* block[25];
  // Set up by hand instead of through init, with a full block of 25. The first 25 pushes need no
  // memory, so the failing allocator first matters at the 26th.
  b.entries = block;
  b.capacity = 25;
  b.allocator = &failing;
  for (int i = 0; i < 25; ++i) ASSERT_EQ(ptr_array_push(&b, &values[i]), i + 1);
  EXPECT_EQ(ptr_array_push(&b, &values[25]), 0);
  EXPECT_EQ(b.count, 25);
  EXPECT_EQ(b.entries, block);
  EXPECT_EQ(b.entries[24], &values[24]);
  // An initial reservation that fails leaves no capacity.
  PtrArray c{};
  EXPECT_EQ(ptr_array_init(&c, 10, &failing), 0);
  EXPECT_EQ(c.capacity, 0);
  EXPECT_EQ(c.entries, nullptr);
}

TEST(ScriptUtilitiesTest, DecimalReaderStates) {
  struct Case {
    const char* text;
    int32_t signs;
    int32_t state, consumed, value;
  };
  // Blanks may stand before and after a sign, but a second sign ends the reading. With signs off,
  // the reader stops in front of the "-" and consumes nothing. The limit applies to the digits
  // alone, so -2147483648 overflows although an int32_t could hold it; an overflow still consumes
  // all the digits and gives the value 0.
  const Case cases[] = {
      {"  42x", 1, DECIMAL_READ, 4, 42},
      {"-17", 1, DECIMAL_READ, 3, -17},
      {"+ 5", 1, DECIMAL_READ, 3, 5},
      {"-5", 0, DECIMAL_SIGN_ONLY, 0, 0},
      {"   ", 1, DECIMAL_BLANK, 3, 0},
      {"", 1, DECIMAL_BLANK, 0, 0},
      {"-", 1, DECIMAL_SIGN_ONLY, 1, 0},
      {"--3", 1, DECIMAL_SIGN_ONLY, 1, 0},
      {"2147483647", 1, DECIMAL_READ, 10, 2147483647},
      {"-2147483648", 1, DECIMAL_OVERFLOW, 11, 0},
      {"99999999999 7", 1, DECIMAL_OVERFLOW, 11, 0},
      {"12 3", 1, DECIMAL_READ, 2, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The -1s prove that both results are written in each state, including the ones that read no
    // number.
    int32_t consumed = -1, value = -1;
    EXPECT_EQ(parse_decimal_int(c.text, -1, c.signs, &consumed, &value), c.state);
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(value, c.value);
  }
  int32_t consumed = -1, value = -1;
  // A length of 2 stops before the "3"; the -1 used above reads up to the terminator.
  EXPECT_EQ(parse_decimal_int("123", 2, 1, &consumed, &value), DECIMAL_READ);
  EXPECT_EQ(value, 12);
}

TEST(ScriptUtilitiesTest, FillWithElement) {
  const uint64_t word = 0x0102030405060708ull;
  uint64_t words[3] = {};
  fill_with_element(&word, 8, words, 3);
  EXPECT_EQ(words[2], word);
  char text[8] = "abcdefg";
  // The count is in elements, not bytes: two of two bytes each overwrite "abcd" and leave the rest
  // and the terminator alone.
  fill_with_element("xy", 2, text, 2);
  EXPECT_STREQ(text, "xyxyefg");
  fill_with_element("z", 1, text, 0);
  EXPECT_STREQ(text, "xyxyefg");
}

// A status message that emits fixed pieces of UTF-16 text.
struct FakeMessage {
  // Must stay the first member: fake() turns a pointer to it back into the whole message.
  StatusMessage ops;
  std::vector<std::u16string> pieces;
  std::vector<int32_t> kinds;
  MessageWriter* writer = nullptr;
  bool refuse = false;
};
FakeMessage* fake(StatusMessage* m) {
  return reinterpret_cast<FakeMessage*>(m);
}

TEST_F(ModulesTest, StatusMessageTextGoesToTheLogInUtf8) {
  FakeMessage m;
  // The lambdas capture nothing, so that they fit plain function pointers, and reach their state
  // through self.
  m.ops.has_text = [](StatusMessage* self) { return fake(self)->pieces.empty() ? 0 : 1; };
  m.ops.set_writer = [](StatusMessage* self, int32_t, int32_t, MessageWriter* w) -> Status {
    if (fake(self)->refuse) return ST_ARG_REJECTED;
    fake(self)->writer = w;
    return ST_OK;
  };
  m.ops.emit = [](StatusMessage* self) -> Status {
    FakeMessage* f = fake(self);
    for (size_t i = 0; i < f->pieces.size(); ++i) {
      // The length passed with the text counts UTF-16 units, not bytes.
      const auto* text = reinterpret_cast<const uint16_t*>(f->pieces[i].data());
      f->writer->write_wide(f->writer, text, static_cast<int64_t>(f->pieces[i].size()),
                            f->kinds[i]);
    }
    return ST_OK;
  };
  m.pieces = {u"ERROR: Caf\u00e9 %s closed.", u"NOTE: ", u"plain: kept whole",
              u"\u0005\u0005\u0005\u0005\u0005\u0005\u0005\u0005"};
  // Paired with the pieces by index, so both lists must have the same length.
  m.kinds = {2, 3, 1, 0};
  host::host_records_clear();
  ASSERT_EQ(attach_session_transcoder(nullptr, &m.ops, WRITER_BREAK_LINES | WRITER_LABELS), ST_OK);
  EXPECT_EQ(m.writer, nullptr);  // taken away again
  std::vector<std::string> lines;
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Log) lines.push_back(r.text);
  }
  // Four pieces give two lines. "ERROR: " becomes the prefix %3z, the bare "NOTE: " and the run of
  // control characters leave no line, and "plain:" is no label and stays. The %s passes through
  // unformatted.
  EXPECT_EQ(lines, (std::vector<std::string>{"%3zCaf\xc3\xa9 %s closed.", "plain: kept whole"}));
  m.refuse = true;
  EXPECT_EQ(attach_session_transcoder(nullptr, &m.ops, 9), ST_WRITER_REFUSED);
  // The message still refuses a writer, yet the call succeeds: without text, no writer is set at
  // all.
  m.pieces.clear();
  EXPECT_EQ(attach_session_transcoder(nullptr, &m.ops, 9), ST_OK);
}

}  // namespace
}  // namespace qor::testing
