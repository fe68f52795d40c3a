// The record writer and reader of the template store, through the services
// the modules call: the byte layout of every format letter, typed values and
// objects written whole, the object table of a save, and the reader's
// failures on short or damaged data.
#include <cstring>
#include <functional>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tests/host/store_fixture.h"

namespace qor::testing_store {
namespace {

using Bytes = std::vector<uint8_t>;

// Gives the low n bytes of v, least significant first, so le(0x1234, 2) is 34 12. Keep n at 8 or
// below, because shifting a 64-bit value by 64 or more is undefined.
Bytes le(uint64_t v, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}
// Joins the parts with nothing between them. Padding is never implied, so an expected layout has
// to spell out each gap, either with zeros() or as a literal 0 as in {'A', 0}.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes zeros(size_t n) {
  return Bytes(n, 0);
}
// The bits are copied with memcpy because reading a double through an integer pointer breaks the
// aliasing rules. Going through le() then fixes the byte order that the test expects.
Bytes dbl(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return le(bits, 8);
}
// Leaves out the terminating zero, as the stored character runs hold only their counted
// characters.
Bytes text(const char* t) {
  return Bytes(t, t + std::strlen(t));
}

// The helpers share the handles below. The item is opened first, the member is opened through it,
// and closing runs the other way round. A test that needs the object table opens it while the item
// is open and finishes it before the item is closed.
class StoreRecordsTest : public StoreTest {
 protected:
  // Opens item "t" and its member "m" with the same access.
  void open_member(int32_t access, void** member) {
    // An ASSERT macro returns from the function it stands in, so these helpers must return void,
    // and a failure here ends the helper but not the calling test.
    ASSERT_EQ(host_store_open(nullptr, &entry_, "t", 1, 0, STORE_OPEN_ENTRY, access, nullptr),
              ST_OK);
    ASSERT_EQ(host_store_open(entry_, member, "m", 1, 0, STORE_OPEN_MEMBER, access, nullptr),
              ST_OK);
  }
  void open_writer() { open_member(STORE_WRITE, &writer_); }
  void open_reader() { open_member(STORE_READ, &reader_); }
  // Closes the member and the item, keeping what was written or dropping it.
  void close_member(void* member, int32_t keep) {
    // The member goes first because it was opened through the item. Both get the same keep value,
    // so a drop discards the member and the item together.
    EXPECT_EQ(host_store_close(member, keep), ST_OK);
    EXPECT_EQ(host_store_close(entry_, keep), ST_OK);
  }
  // Closes the writer and returns the member's bytes from the item file.
  Bytes close_and_read() {
    // The item has to be closed with keep before its file is read, since the bytes are taken from
    // the stored item and not from the open writer.
    close_member(writer_, STORE_CLOSE_KEEP);
    return member("t", "m").data;
  }
  // Nothing was written through a reader, so there is nothing to keep.
  void close_reader() { close_member(reader_, STORE_CLOSE_DROP); }
  // A save manager's object table for member "_strings_" of the open item.
  void* open_table() {
    EXPECT_EQ(host::object_new("RPX", "SAVEMANAGER", &manager_), ST_OK);
    // The first argument is the result slot: it goes in as a null handle and holds the table after
    // the call. The second is the open item, so entry_ must be set before this runs.
    ArgRecord args[4] = {arg_handle(0, nullptr), arg_handle(0, entry_), arg_text(0, "_strings_"),
                         arg_int(0, 2)};
    EXPECT_EQ(invoke_method(manager_, nullptr, MID_OBJECT_TABLE, 4, args), ST_OK);
    return args[0].as_ptr();
  }
  // Writes the table into its member and ends the save manager.
  void finish_table(void* table) {
    // Call this after the last typed value, since writing a value can still add an entry, and
    // before entry_ is closed, since the table becomes a member of that item. The table pointer is
    // dead once the manager is destroyed.
    ArgRecord finish = arg_handle(0, table);
    EXPECT_EQ(invoke_method(manager_, nullptr, MID_SAVE_FINISH, 1, &finish), ST_OK);
    host::object_destroy(manager_);
  }
  // Stores raw bytes as member "m" of item "t" (no layout).
  void store_bytes(const Bytes& data) {
    // Goes around the record writer, which lets a test store data that is cut short or claims a
    // false count.
    host::StoreItem item;
    item.members.push_back({"m", 0, data, ""});
    ASSERT_EQ(host::store_item_write("t", item), ST_OK);
  }

  // The open helpers overwrite these handles and closing does not reset them, so after a close
  // they are stale until the next open.
  void* entry_ = nullptr;
  void* writer_ = nullptr;
  void* reader_ = nullptr;
  void* manager_ = nullptr;
};

// --- the byte layout of every letter

struct LetterCase {
  const char* what;
  // May make more than one write call on the same writer. The expected bytes cover the whole
  // member from offset 0, which is also where alignment is counted from.
  std::function<Status(void*)> write;
  Bytes expected;
};

// The cases show c and b at any offset, s at multiples of 2, i and l at multiples of 4, and d at
// multiples of 8. A starred letter writes a 4-byte aligned count and then the elements at their
// own alignment: "*d" with two values has its count at 0..3, padding at 4..7 and doubles at 8..23.
TEST_F(StoreRecordsTest, EveryLetterIsWrittenAtItsAlignment) {
  // The array has 17 bytes with its terminator, but "16c" takes exactly 16.
  static const char k16[] = "ABCDEFGHIJKLMNOP";
  static const int32_t kInts[] = {7, -1};
  static const double kDoubles[] = {0.5, -2.0};
  // Padding goes before a value and never after the last one. In the empty frame, 613 is at 0..1,
  // padding at 2..3, the 2 at 4..7 and 614 at 8..9, which makes 10 bytes in all.
  const LetterCase cases[] = {
      {"s after one byte", [](void* w) { return host_store_write(w, "cs", 'A', 0x1234); },
       cat({{'A', 0}, le(0x1234, 2)})},
      {"negative s", [](void* w) { return host_store_write(w, "s", -6); }, le(0xFFFA, 2)},
      {"i after one byte", [](void* w) { return host_store_write(w, "ci", 'A', 0x12345678); },
       cat({{'A'}, zeros(3), le(0x12345678, 4)})},
      {"l after a short", [](void* w) { return host_store_write(w, "sl", 613, -2); },
       cat({le(613, 2), zeros(2), le(0xFFFFFFFE, 4)})},
      {"c and b unaligned",
       [](void* w) { return host_store_write(w, "cbc", 'x', 200, 'y'); },
       {'x', 200, 'y'}},
      {"d after one byte", [](void* w) { return host_store_write(w, "cd", 'A', 1.5); },
       cat({{'A'}, zeros(7), dbl(1.5)})},
      {"16c unaligned", [](void* w) { return host_store_write(w, "c16c", 'A', k16); },
       cat({{'A'}, text(k16)})},
      {"*c after one byte", [](void* w) { return host_store_write(w, "c*c", 'A', 3, "abc"); },
       cat({{'A'}, zeros(3), le(3, 4), text("abc")})},
      {"*c with count 0", [](void* w) { return host_store_write(w, "*c", 0, ""); }, le(0, 4)},
      {"*c with count 0 and no address",
       [](void* w) { return host_store_write(w, "*c", 0, nullptr); }, le(0, 4)},
      {"*b after a short", [](void* w) { return host_store_write(w, "s*b", 9, 2, "\x01\xFF"); },
       cat({le(9, 2), zeros(2), le(2, 4), {1, 255}})},
      {"*i", [](void* w) { return host_store_write(w, "c*i", 'A', 2, kInts); },
       cat({{'A'}, zeros(3), le(2, 4), le(7, 4), le(0xFFFFFFFF, 4)})},
      {"*d elements aligned to 8", [](void* w) { return host_store_write(w, "*d", 2, kDoubles); },
       cat({le(2, 4), zeros(4), dbl(0.5), dbl(-2.0)})},
      {"a blank writes nothing", [](void* w) { return host_store_write(w, "s s", 1, 2); },
       cat({le(1, 2), le(2, 2)})},
      {"empty frame at a multiple of 4",
       [](void* w) { return host_store_write(w, "sl s", 613, 2, 614); },
       cat({le(613, 2), zeros(2), le(2, 4), le(614, 2)})},
      {"groups of one call continue the alignment",
       [](void* w) {
         // The offset lives in the writer and not in the call: 'A' takes offset 0, so the s of the
         // second call skips 1 and lands at 2. A failure of the first call is returned at once so
         // that the second cannot hide it.
         Status s = host_store_write(w, "c", 'A');
         return s < 0 ? s : host_store_write(w, "s", 5);
       },
       cat({{'A', 0}, le(5, 2)})},
  };
  for (const LetterCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh member. Sharing one would start a case at the offset the last one
    // ended on and change its padding.
    open_writer();
    EXPECT_EQ(c.write(writer_), ST_OK);
    EXPECT_EQ(close_and_read(), c.expected);
  }
}

TEST_F(StoreRecordsTest, EmptyBaseFrameIsExact) {
  // A template with nothing compiled into it stores 613, the version, 105 and
  // 615 with 29 bytes each, and 614.
  uint8_t values[29] = {};
  uint8_t marks[29] = {};
  // One nonzero byte makes the first run differ from the second, so swapped runs would show. It is
  // above 127, so a mistake in signed handling would show too.
  values[0] = 0x80;
  open_writer();
  // The version is asked for at run time and used for both the written and the expected bytes, so
  // the test does not depend on its number.
  const int32_t version = host_store_version() + 1;
  ASSERT_EQ(host_store_write(writer_, "sl s*c s*c", 613, version, 105, 29, values, 615, 29, marks),
            ST_OK);
  // A separate call, yet it continues at offset 81 and pads to 82.
  ASSERT_EQ(host_store_write(writer_, "s", 614), ST_OK);
  Bytes switch_values(values, values + 29);
  // Each run has 29 bytes, an odd length, so the short after it needs one pad byte. The first run
  // fills 16..44, 45 is padding and 615 sits at 46..47. Its count is then already aligned at 48,
  // hence zeros(0), and the second run fills 52..80.
  const Bytes expected = cat({le(613, 2), zeros(2), le(static_cast<uint32_t>(version), 4),  // 0..8
                              le(105, 2), zeros(2), le(29, 4), switch_values,               // ..45
                              zeros(1), le(615, 2), zeros(0), le(29, 4), zeros(29),         // ..81
                              zeros(1), le(614, 2)});                                       // ..84
  EXPECT_EQ(close_and_read(), expected);
}

TEST_F(StoreRecordsTest, BadFormatsAreRefused) {
  struct Case {
    const char* what;
    std::function<Status(void*)> write;
  };
  // The last case differs from the accepted "*c" with a null address only in its count: no address
  // is needed for 0 elements, but it is for 2.
  const Case cases[] = {
      {"unknown letter", [](void* w) { return host_store_write(w, "sx", 1); }},
      {"a star before no letter", [](void* w) { return host_store_write(w, "*s", 1, "a"); }},
      {"negative count",
       [](void* w) { return host_store_write(w, "sl s*c", 613, 2, 105, -1, "a"); }},
      {"a count without an address", [](void* w) { return host_store_write(w, "*b", 2, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears earlier messages, so the one found below must come from this case.
    host::host_records_clear();
    open_writer();
    EXPECT_EQ(c.write(writer_), ST_ARG_REJECTED);
    EXPECT_NE(message(990, 49), nullptr);
    // What was written before the bad letter stays, and still lists.
    close_and_read();
    // The negative count leaves a 613 frame without its closing 614, and the listing must still
    // succeed on it.
    std::string listing;
    EXPECT_EQ(host::store_records_text("t", &listing), ST_OK);
  }
}

TEST_F(StoreRecordsTest, WritersAndReadersAreCheckedHandles) {
  int32_t v = 0;
  // The address of a plain local is valid memory but no store handle, so write, read and close
  // each have to recognise their own handles and not just test for null.
  int local = 0;
  EXPECT_EQ(host_store_write(&local, "i", 1), ST_ARG_REJECTED);
  EXPECT_EQ(host_store_read(&local, "i", &v), ST_ARG_REJECTED);
  EXPECT_EQ(host_store_close(&local, STORE_CLOSE_KEEP), ST_ARG_REJECTED);
  open_writer();
  EXPECT_EQ(host_store_read(writer_, "i", &v), ST_ARG_REJECTED);  // a writer is no reader
  close_and_read();
  open_reader();
  EXPECT_EQ(host_store_write(reader_, "i", 1), ST_ARG_REJECTED);  // nor a reader a writer
  close_reader();
}

// --- the reader

TEST_F(StoreRecordsTest, ReaderReadsEveryLetterBack) {
  static const int32_t kInts[] = {3, 4};
  static const double kDoubles[] = {2.25};
  open_writer();
  ASSERT_EQ(host_store_write(writer_, "cs i d 16c", 'q', -7, 99, 0.125, "0123456789abcdef"), ST_OK);
  // After the first call ends at 32, the count of "hello" is at 32..35 and its text at 36..40. The
  // next count is padded to 44, its ints fill 48..55, the last count is at 56..59 and the double
  // is at 64..71.
  ASSERT_EQ(host_store_write(writer_, "*c *i *d", 5, "hello", 2, kInts, 1, kDoubles), ST_OK);
  close_and_read();
  open_reader();
  char c = 0;
  int16_t s = 0;
  int32_t i = 0, n1 = 0, n2 = 0, n3 = 0;
  double d = 0;
  char chars16[16];
  char word[5];
  int32_t ints[2];
  double doubles[1];
  EXPECT_EQ(host_store_read(reader_, "cs i d 16c", &c, &s, &i, &d, chars16), ST_OK);
  // Reading is not the mirror of writing here: the writer's star stores the count itself, while
  // the reader's star expects the count as an argument. It therefore has to be read with "i"
  // first.
  EXPECT_EQ(host_store_read(reader_, "i", &n1), ST_OK);
  EXPECT_EQ(host_store_read(reader_, "*c", n1, word), ST_OK);
  EXPECT_EQ(host_store_read(reader_, "i", &n2), ST_OK);
  EXPECT_EQ(host_store_read(reader_, "*i", n2, ints), ST_OK);
  EXPECT_EQ(host_store_read(reader_, "i", &n3), ST_OK);
  EXPECT_EQ(host_store_read(reader_, "*d", n3, doubles), ST_OK);
  EXPECT_EQ(c, 'q');
  EXPECT_EQ(s, -7);
  EXPECT_EQ(i, 99);
  EXPECT_EQ(d, 0.125);
  // The arrays have no room for a terminator, so the strings are built with an explicit length.
  EXPECT_EQ(std::string(chars16, 16), "0123456789abcdef");
  EXPECT_EQ(std::string(word, 5), "hello");
  EXPECT_EQ(ints[0], 3);
  EXPECT_EQ(ints[1], 4);
  EXPECT_EQ(doubles[0], 2.25);
  // The reader stands exactly at the end, with no bytes left. That gives a different status from a
  // value that starts inside the data and runs out.
  EXPECT_EQ(host_store_read(reader_, "i", &i), ST_END_OF_DATA);
  close_reader();
}

TEST_F(StoreRecordsTest, DataEndingInsideAValueFailsAndStaysFailed) {
  // Six bytes in all: the tag at 0..1, padding at 2..3, and only 4..5 for a value that needs 4..7.
  store_bytes(cat({le(613, 2), zeros(2), le(7, 2)}));  // the "l" after 613 is cut short
  open_reader();
  int16_t tag = 0;
  int32_t version = 0;
  EXPECT_EQ(host_store_read(reader_, "s", &tag), ST_OK);
  EXPECT_EQ(host_store_read(reader_, "l", &version), ST_READ_PAST_END);
  EXPECT_EQ(host::store_handle_reader(reader_)->failure, ST_READ_PAST_END);
  // Even a value that would fit is no longer read from a failed reader.
  EXPECT_EQ(host_store_read(reader_, "s", &tag), ST_READ_PAST_END);
  close_reader();
}

TEST_F(StoreRecordsTest, CountPastTheEndFailsWithoutOverrun) {
  store_bytes(cat({le(1000, 4), text("abc")}));  // a run of 1000 claimed, 3 present
  open_reader();
  int32_t n = 0;
  EXPECT_EQ(host_store_read(reader_, "i", &n), ST_OK);
  ASSERT_EQ(n, 1000);
  // Sized by the claimed count and filled with 'z', so the check below can tell a cleared buffer
  // from an untouched one.
  std::vector<char> room(static_cast<size_t>(n), 'z');
  EXPECT_EQ(host_store_read(reader_, "*b", n, room.data()), ST_READ_PAST_END);
  EXPECT_EQ(room, std::vector<char>(static_cast<size_t>(n), '\0'));  // cleared, not half read
  close_reader();

  // The host's own counted reads check the count before taking any room.
  const Bytes huge = cat({le(0x7FFFFFF0, 4), text("abc")});
  StoreReader r = host::reader_over(huge);
  std::string t;
  // Here the reader takes the count from the data itself, nearly 2 GB against 3 bytes present, and
  // must leave the text empty.
  EXPECT_EQ(host::reader_get_text(&r, &t), ST_READ_PAST_END);
  EXPECT_TRUE(t.empty());
}

// --- typed values and the object table

TEST_F(StoreRecordsTest, TypedValuesComeBackWhole) {
  HostString* name = host_string_intern(nullptr, "Name", 4);
  HostString* other = host_string_intern(nullptr, "Other", 5);
  // The references in the list below point at inner and pair, so both must stay alive until the
  // comparison is done.
  ArgRecord inner = arg_string(596, name);
  ArgRecord pair[2] = {arg_int(1, 5), arg_text(2, "two")};
  ArgRecord yes = arg_yesno(13, true);
  // The list covers the edge forms as well: an empty text, a null string, a null reference and a
  // negative key.
  const ArgRecord values[] = {
      arg_empty(1),
      arg_flag(2, 'L'),
      arg_int(3, -42),
      arg_double(4, 3.75),
      yes,
      arg_text(6, "a text"),
      arg_text(7, ""),
      arg_string(8, name),
      arg_string(9, nullptr),
      arg_ref(10, &inner, 1),
      arg_ref(11, pair, 2),
      arg_ref(12, nullptr),
      arg_string(-13, other),
      arg_string(14, name),
  };
  open_writer();
  void* table = open_table();
  for (const ArgRecord& v : values) EXPECT_EQ(host_store_write_value(writer_, &v, table), ST_OK);
  // The order matters: the member is closed, the table is written with the indexes collected so
  // far, and only then is the item closed.
  EXPECT_EQ(host_store_close(writer_, STORE_CLOSE_KEEP), ST_OK);
  finish_table(table);
  EXPECT_EQ(host_store_close(entry_, STORE_CLOSE_KEEP), ST_OK);

  // "Name" is referred to three times and has one index; none has index 0.
  const host::StoreMember strings = member("t", "_strings_");
  // Entries stand in index order after their number. "Name" is met first, at key 8, and gets 1,
  // and "Other" gets 2. Both lengths fall on multiples of 4 (offsets 4 and 12), so no padding
  // appears.
  EXPECT_EQ(strings.data, cat({le(2, 4), le(4, 4), text("Name"), le(5, 4), text("Other")}));

  StoreReader sr = host::reader_over(strings.data);
  host::LoadContext context;
  // Must come before any value is read, because a stored string is an index that only the loaded
  // table can turn back into a string.
  ASSERT_EQ(host::load_context_read(&sr, "t", "_strings_", &context), ST_OK);
  const host::StoreMember m = member("t", "m");
  StoreReader r = host::reader_over(m.data);
  // Declared outside the loop and passed to the reader for the records behind a reference, so it
  // outlasts each value compared below.
  std::deque<std::vector<ArgRecord>> arena;
  for (const ArgRecord& v : values) {
    SCOPED_TRACE(v.key);
    ArgRecord back{};
    // Values are read in the order they were written. One failed read would leave the rest out of
    // step, so the test stops here.
    ASSERT_EQ(host::reader_get_value(&r, context, &arena, &back), ST_OK);
    EXPECT_EQ(back.key, v.key);
    EXPECT_EQ(back.type, v.type);
    switch (v.type) {
      case AT_TEXT:
        // Compared by content, since a text is not interned and may come back at another address.
        EXPECT_EQ(std::string(back.text(), back.text_length()),
                  std::string(v.text(), v.text_length()));
        break;
      case AT_STRING:
        EXPECT_EQ(back.as_ptr(), v.as_ptr());  // the same interned value
        break;
      case AT_REF: {
        // A null reference counts as zero records: key 12 expects 0, while key 11 expects its 2.
        // Only the key and type of the inner records are compared, not their values.
        const uint64_t n = v.address == nullptr ? 0 : v.length;
        ASSERT_EQ(back.length, n);
        for (uint64_t k = 0; k < n; ++k) {
          const auto* a = static_cast<const ArgRecord*>(v.address) + k;
          const auto* b = static_cast<const ArgRecord*>(back.address) + k;
          EXPECT_EQ(b->key, a->key);
          EXPECT_EQ(b->type, a->type);
        }
        break;
      }
      default:
        // Covers the types held directly in the record, such as flag, int and double. Comparing
        // raw bits makes the double exact.
        EXPECT_EQ(back.value.bits, v.value.bits);
    }
  }
  // Nothing may be left over, which shows that each value read as many bytes as were written for
  // it.
  EXPECT_EQ(r.position, r.length);
}

TEST_F(StoreRecordsTest, ListingShowsInnerRecordsAndObjectsUnderTheirValue) {
  HostString* a = host_string_intern(nullptr, "a", 1);
  ArgRecord pair[2] = {arg_int(1, 5), arg_string(2, a)};
  const ArgRecord ref = arg_ref(10, pair, 2);
  // The node carries 3 and has no child. In the listing the 3 appears under 100 and the missing
  // child as "object none".
  const ArgRecord object = arg_object(11, node_new(3));
  open_writer();
  void* table = open_table();
  EXPECT_EQ(host_store_write(writer_, "s", 622), ST_OK);
  EXPECT_EQ(host_store_write_value(writer_, &ref, table), ST_OK);
  EXPECT_EQ(host_store_write_value(writer_, &object, table), ST_OK);
  EXPECT_EQ(host_store_write(writer_, "i", 3), ST_OK);
  EXPECT_EQ(host_store_close(writer_, STORE_CLOSE_KEEP), ST_OK);
  finish_table(table);
  EXPECT_EQ(host_store_close(entry_, STORE_CLOSE_KEEP), ST_OK);
  // The listing is made from the stored item, so the object can go before it is read.
  host::object_destroy(object.as_ptr());
  std::string listing;
  ASSERT_EQ(host::store_records_text("t", &listing), ST_OK);
  const std::string m = listing.substr(listing.find("member m"));
  // Cuts out the lines between the heading of m and the heading of the table. This relies on m
  // being listed before "_strings_".
  EXPECT_EQ(m.substr(m.find('\n') + 1, m.find("member _strings_") - m.find('\n') - 1),
            "  622\n"
            "    value 10 ref 2\n"
            "      value 1 int 5\n"
            "      value 2 string #1 \"a\"\n"
            "    value 11 object\n"
            "    object TEST.NODE\n"
            "      613 l 2\n"
            "        100 i 3\n"
            "        101\n"
            "          object none\n"
            "          end object\n"
            "      614\n"
            "    end object\n"
            "    i 3\n");
}

TEST_F(StoreRecordsTest, ObjectTableGivesOneIndexPerValueForTheWholeSave) {
  HostString* a = host_string_intern(nullptr, "a", 1);
  HostString* b = host_string_intern(nullptr, "b", 1);
  void* manager = nullptr;
  ASSERT_EQ(host::object_new("RPX", "SAVEMANAGER", &manager), ST_OK);
  // The item handle is null here: the table hands out indexes without an open item as long as it
  // is never written.
  ArgRecord get[4] = {arg_handle(0, nullptr), arg_handle(0, nullptr), arg_text(0, "_strings_"),
                      arg_int(0, 2)};
  ASSERT_EQ(invoke_method(manager, nullptr, MID_OBJECT_TABLE, 4, get), ST_OK);
  void* table = get[0].as_ptr();
  // All start at -1, which is no valid index, so a call that sets nothing is noticed.
  int32_t ia = -1, ib = -1, ia2 = -1, none = -1, looked = -1;
  EXPECT_EQ(host_store_object_index(table, a, &ia, 1), ST_OK);
  EXPECT_EQ(host_store_object_index(table, b, &ib, 1), ST_OK);
  EXPECT_EQ(host_store_object_index(table, a, &ia2, 1), ST_OK);
  EXPECT_EQ(host_store_object_index(table, nullptr, &none, 1), ST_OK);
  // Asked without adding, a value that is not there yet still gets an index.
  HostString* c = host_string_intern(nullptr, "c", 1);
  EXPECT_EQ(host_store_object_index(table, c, &looked, 0), ST_OK);
  EXPECT_EQ(ia, 1);
  EXPECT_EQ(ib, 2);
  EXPECT_EQ(ia2, 1);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(looked, 3);
  int32_t out = -1;
  EXPECT_EQ(host_store_object_index(&out, a, &out, 1), ST_ARG_REJECTED);  // not a table
  host::object_destroy(manager);  // releases the table unwritten
  // The manager owns the table, so destroying it must also make the old table pointer invalid.
  EXPECT_FALSE(host::object_table_valid(table));
}

TEST_F(StoreRecordsTest, ValuesThatCannotBeStoredAreRefused) {
  int local = 0;
  // Both types hold a bare address, which would mean nothing when the data is loaded again.
  const ArgRecord refused[] = {arg_pointer(5, &local), arg_handle(6, &local)};
  for (const ArgRecord& v : refused) {
    host::host_records_clear();
    open_writer();
    EXPECT_EQ(host_store_write_value(writer_, &v, nullptr), ST_ARG_REJECTED);
    const host::Recorded* m = message(990, 47);
    ASSERT_NE(m, nullptr);
    // The message names the type first and the key second, so the first case must report key 5 and
    // the second key 6.
    EXPECT_EQ(m->inserts,
              (std::vector<std::string>{std::to_string(v.type), std::to_string(v.key)}));
    close_member(writer_, STORE_CLOSE_DROP);
  }
}

TEST_F(StoreRecordsTest, ObjectWithoutSaveMethodIsRefused) {
  void* plain = plain_object_new();
  open_writer();
  // The refusal must name the class in its message, since the status alone does not tell which
  // object in a larger save was at fault.
  EXPECT_EQ(host_store_write_object(writer_, plain, nullptr), ST_NO_METHOD);
  const host::Recorded* m = message(990, 48);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->inserts[0], "TEST.PLAIN");
  close_member(writer_, STORE_CLOSE_DROP);
  host::object_destroy(plain);
}

TEST_F(StoreRecordsTest, ObjectWrittenInsideItselfStopsAtTheDepthLimit) {
  void* node = node_new(1);
  node_part(node)->child = node;  // a cycle: the save must end, not recurse for ever
  open_writer();
  // Only a negative status is required, not a particular one; the message checked next identifies
  // the depth limit.
  EXPECT_LT(host_store_write_object(writer_, node, nullptr), 0);
  EXPECT_NE(message(990, 50), nullptr);
  close_member(writer_, STORE_CLOSE_DROP);
  // The cycle is undone first, so that the node is not its own child when it is destroyed.
  node_part(node)->child = nullptr;
  host::object_destroy(node);
}

// --- unique identifiers

TEST_F(StoreRecordsTest, UuidsAreRandomVersion4WithTheirText) {
  uint8_t a[16], b[16];
  char text[kUuidTextLength + 1];
  ASSERT_EQ(host_uuid_generate(a), ST_OK);
  ASSERT_EQ(host_uuid_generate(b), ST_OK);
  // Two random identifiers could in theory be equal, but with 122 random bits the chance is
  // negligible.
  EXPECT_NE(std::memcmp(a, b, 16), 0);
  ASSERT_EQ(host_uuid_format(a, text, sizeof text), ST_OK);
  const std::string t(text);
  ASSERT_EQ(t.size(), 36u);
  // The text has groups of 8, 4, 4, 4 and 12 digits, which puts the hyphens at 8, 13, 18 and 23.
  for (size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(t[i], '-');
  // Index 14 is the first digit of the third group, the version. Index 19 starts the fourth group,
  // whose top two bits are fixed to 10, leaving only 8, 9, a or b.
  EXPECT_EQ(t[14], '4');
  EXPECT_NE(std::string("89ab").find(t[19]), std::string::npos);
  // The text needs 36 characters and a terminator, so 35 bytes must be refused rather than filled
  // with a shortened text.
  char small[35];
  EXPECT_EQ(host_uuid_format(a, small, sizeof small), ST_ARG_REJECTED);
  // Checks byte order, lower case and leading zeros: bytes are printed in array order, and 0x01
  // must appear as 01.
  const uint8_t fixed[16] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0x4d, 0xef,
                             0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xff};
  ASSERT_EQ(host_uuid_format(fixed, text, sizeof text), ST_OK);
  EXPECT_STREQ(text, "12345678-9abc-4def-8001-0203040506ff");
}

}  // namespace
}  // namespace qor::testing_store
