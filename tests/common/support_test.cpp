// The support library's routines on the examples that pin their behaviour.
#include "common/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "common/abi/vocabulary.h"
#include "host/host.h"

namespace qor {
namespace {

// Runs the text, number, web and allocation routines on short inputs, many of them rows of a table
// walked by a loop. Texts mostly travel as a pointer and a length, and several routines take a
// negative length to mean a text ended by a zero byte. Buffers are used again from one check to
// the next, so the order of the checks matters where a routine edits in place. The host is started
// once for the suite, and the debug list test sets its option there.
class SupportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { host::host_start(); }
};

// Takes the length because fields padded with blanks have no zero byte at their end.
std::string s(const char* p, int32_t n) {
  return std::string(p, static_cast<size_t>(n));
}

TEST_F(SupportTest, BlankPaddedCompare) {
  // The shorter text counts as padded with blanks. The result is the place of the first
  // difference, counted from 1, and negative when the first text is lower: AB against ABC differs
  // at 3, where a blank is below C. A tab is below a blank, hence +3, and \xff is above a, so
  // bytes compare unsigned.
  struct Case {
    const char* a;
    int32_t la;
    const char* b;
    int32_t lb;
    int32_t expected;
  } cases[] = {
      {"AB", 2, "AB  ", 4, 0}, {"AB", 2, "ABC", 3, -3},  {"AB", 2, "AB\t", 3, 3},
      {"ABC", 3, "AB", 2, 3},  {nullptr, 5, "  ", 2, 0}, {"b", 1, "a", 1, 1},
      {"\xff", 1, "a", 1, 1},  {"", 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blank_padded_compare(c.a, c.la, c.b, c.lb), c.expected) << c.a << "|" << c.b;
  }
}

TEST_F(SupportTest, BlankPaddedCompareNocase) {
  struct Case {
    const char* a;
    const char* b;
    int32_t expected;
  } cases[] = {
      {"svg", "SVG", 0},      {"Svg ", "SVG", 0}, {"SVG", "svg  ", 0}, {"xhtml", "XHTMLX", -6},
      {"XHTMLX", "xhtml", 6}, {"ab", "ab\t", 3},  {"ab\t", "ab", -3},  {"a", "B", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blank_padded_compare_nocase(c.a, static_cast<int32_t>(std::strlen(c.a)), c.b,
                                          static_cast<int32_t>(std::strlen(c.b)), 0),
              c.expected)
        << c.a << "|" << c.b;
  }
}

TEST_F(SupportTest, NameEqualNocase) {
  // No padding here: texts of different lengths are unequal, and an underscore is not a hyphen.
  EXPECT_EQ(name_equal_nocase("template", 8, "TEMPLATE", 8), 1);
  EXPECT_EQ(name_equal_nocase("Template", 8, "TEMPLATES", 9), 0);
  EXPECT_EQ(name_equal_nocase("", 0, "", 0), 1);
  EXPECT_EQ(name_equal_nocase("graph_view", 10, "GRAPH-VIEW", 10), 0);
}

TEST_F(SupportTest, BinarySearchOverBlankPaddedRows) {
  const char rows[] = "ALPHA   DELTA   OMEGA   ";
  EXPECT_EQ(blank_key_binary_search("DELTA", 5, rows, 3, 8, 8), 1);
  // A miss gives minus the place where the key belongs, less 1. BETA belongs at row 1, so -2; ZETA
  // after the last row, at 3, so -4. Thus a miss is below zero even for an empty table, and row 0
  // stays a clear hit.
  EXPECT_EQ(blank_key_binary_search("BETA", 4, rows, 3, 8, 8), -2);
  EXPECT_EQ(blank_key_binary_search("ZETA", 4, rows, 3, 8, 8), -4);
  EXPECT_EQ(blank_key_binary_search("A", 1, rows, 0, 8, 8), -1);
  const char terminated[3][8] = {"ALPHA", "DELTA", "OMEGA"};
  // A row length of -1 means rows ended by a zero byte; the last argument still gives the distance
  // from row to row.
  EXPECT_EQ(blank_key_binary_search("OMEGA", 5, terminated, 3, -1, 8), 2);
}

TEST_F(SupportTest, SearchingWithinTexts) {
  EXPECT_EQ(trimmed_length("ab  ", 4), 2);
  // Only blanks are trimmed, so the tab counts.
  EXPECT_EQ(trimmed_length("ab\t", 3), 3);
  EXPECT_EQ(trimmed_length(nullptr, 3), 0);
  EXPECT_EQ(all_bytes_equal('*', "***", 3), 1);
  EXPECT_EQ(all_bytes_equal('*', "*-*", 3), 0);
  EXPECT_EQ(all_bytes_equal('*', "x", 0), 1);
  EXPECT_EQ(find_char("abc", 3, 'c'), 2);
  EXPECT_EQ(find_char("abc", 3, 0x100 + 'b'), 1);  // the low byte counts
  EXPECT_EQ(find_char(nullptr, 3, 'c'), -1);
  EXPECT_EQ(first_char_not("  x", 3, ' '), 2);
  EXPECT_EQ(first_char_not("   ", 3, ' '), -1);
  // Returns the byte found, or the low byte of the last argument when there is none, whereas
  // find_first_in_set returns a place in the text.
  EXPECT_EQ(first_char_in_set("abc", 3, "xc", 2, '?'), 'c');
  EXPECT_EQ(first_char_in_set("abc", 3, "xy", 2, 0x100 + '?'), '?');
  EXPECT_EQ(first_char_in_set(nullptr, 3, "xy", 2, '?'), '?');
  EXPECT_EQ(find_first_in_set("abc", 3, "cb", 2), 1);
  EXPECT_EQ(find_first_in_set("abc", 3, nullptr, 2), -1);
  EXPECT_EQ(find_substring("hello", 5, "ll", 2), 2);
  EXPECT_EQ(find_substring("hello", 5, "lo", -1), 3);
  // A null or empty pattern is found at 0, so a result of 0 does not prove that any byte matched.
  EXPECT_EQ(find_substring("hello", 5, nullptr, -1), 0);
  EXPECT_EQ(find_substring("hello", 5, "", 0), 0);
  EXPECT_EQ(find_substring("", 0, "a", 1), -1);
  EXPECT_EQ(find_substring("hi", 2, "high", 4), -1);
}

TEST_F(SupportTest, FieldEditing) {
  char text[] = "a-b-c";
  // The new characters come before the old ones: '-' becomes x and 'a' becomes y. replace_char has
  // the same order.
  translate_chars(text, 5, "xy", "-a", 2);
  EXPECT_STREQ(text, "yxbxc");
  replace_char(text, 5, '.', 'x');
  EXPECT_STREQ(text, "y.b.c");

  char fixed[] = "a,b;c";
  // The return value is the length that remains. A field of fixed length is filled up with blanks,
  // while a length of -1 ends the text with a zero byte.
  EXPECT_EQ(remove_chars(fixed, 5, ",;", 2), 3);
  EXPECT_EQ(s(fixed, 5), "abc  ");
  char terminated[] = "a,b;c";
  EXPECT_EQ(remove_chars(terminated, -1, ",;", -1), 3);
  EXPECT_STREQ(terminated, "abc");

  char quoted[] = "'it''s'";
  // The outer quotes go and the inner pair becomes one, so 7 bytes shrink to 4 and a zero byte
  // follows.
  EXPECT_EQ(collapse_doubled_quotes(quoted, 7), 4);
  EXPECT_STREQ(quoted, "it's");
  char empty_quotes[] = "''";
  EXPECT_EQ(collapse_doubled_quotes(empty_quotes, 2), 0);
  EXPECT_STREQ(empty_quotes, "");

  char field[6];
  blank_pad_copy("abc", 3, field, 6);
  EXPECT_EQ(s(field, 6), "abc   ");
  blank_pad_copy("abcdefgh", 8, field, 6);
  EXPECT_EQ(s(field, 6), "abcdef");
  blank_pad_copy("", 0, field, 6);
  EXPECT_EQ(s(field, 6), "      ");

  char buf[8];
  // A width of -4 means 4 bytes with the zero byte among them, which leaves room for 3. A positive
  // width pads with blanks, and the padding is not in the returned count.
  EXPECT_EQ(copy_to_field("abcdef", 6, buf, -4), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(copy_to_field("ab", 2, buf, 4), 2);
  EXPECT_EQ(s(buf, 4), "ab  ");
  EXPECT_EQ(copy_to_field(nullptr, 2, buf, -4), 0);
  EXPECT_STREQ(buf, "");

  char hex[] = "1f";
  // The digits are raised to upper case in place, so the argument has to be writable and not a
  // literal.
  EXPECT_EQ(hex_to_int(hex, 2), 31);
  EXPECT_STREQ(hex, "1F");

  char up[] = "abc_z";
  upcase_in_place(up, 5);
  EXPECT_STREQ(up, "ABC_Z");
}

TEST_F(SupportTest, JoinFields) {
  char field[8];
  // After the separator comes the number of parts, then a pointer and a length for each. Width 5
  // holds \"abc,\" and one byte of the second part; the rest is cut without an error.
  EXPECT_EQ(join_fields(field, 5, ',', 2, "abc", 3, "defg", 4), 5);
  EXPECT_EQ(s(field, 5), "abc,d");
  EXPECT_EQ(join_fields(field, 4, ',', 2, "abc", 3, "d", 1), 4);
  EXPECT_EQ(s(field, 4), "abc,");
  EXPECT_EQ(join_fields(field, 7, ',', 2, "ab", 2, "c", 1), 4);
  EXPECT_EQ(s(field, 7), "ab,c   ");
  // A negative width ends the text with a zero byte, and a separator of -1 joins the parts with
  // nothing between them.
  EXPECT_EQ(join_fields(field, -8, -1, 2, "ab", 2, "cd", 2), 4);
  EXPECT_STREQ(field, "abcd");
}

TEST_F(SupportTest, AlignInField) {
  // Length is that of the text without outer blanks, offset where it starts afterwards. Centring
  // halves the spare room and rounds down: 10 - 2 leaves 8, so offset 4, while 1 spare byte gives
  // 0. An unknown letter moves nothing but still reports both.
  struct Case {
    const char* field;
    int how;
    const char* expected;
    int32_t length, offset;
  } cases[] = {
      {"  ab      ", 'C', "    ab    ", 2, 4}, {"ab ", 'C', "ab ", 2, 0},
      {"  ab  ", 'l', "ab    ", 2, 0},         {"  ab  ", 'R', "    ab", 2, 4},
      {"  ab  ", 'X', "  ab  ", 2, 2},         {"     ", 'R', "     ", 0, 0},
  };
  for (const Case& c : cases) {
    std::string f = c.field;
    // No valid result is -1, so an output left unwritten shows up.
    int32_t length = -1, offset = -1;
    align_in_field(f.data(), static_cast<int32_t>(f.size()), c.how, &length, &offset);
    EXPECT_EQ(f, c.expected) << c.field << " " << static_cast<char>(c.how);
    EXPECT_EQ(length, c.length) << c.field;
    EXPECT_EQ(offset, c.offset) << c.field;
  }
  std::string f = "  abc ";
  EXPECT_EQ(aligned_length(f.data(), 6, 'L'), 3);
}

TEST_F(SupportTest, Numbers) {
  char buf[16];
  // Written as a subtraction because 2147483648 does not fit an int. The conversion fills buf
  // before s reads it, as arguments are evaluated before the call.
  EXPECT_EQ(s(buf, int_to_text(-2147483647 - 1, buf)), "-2147483648");
  EXPECT_EQ(s(buf, int_to_text(0, buf)), "0");
  int_to_digits(42, 5, buf);
  EXPECT_EQ(s(buf, 5), "00042");
  // A number too long for its digits silently loses the leading ones, unlike int_to_field.
  int_to_digits(12345, 3, buf);
  EXPECT_EQ(s(buf, 3), "345");
  struct Case {
    int32_t value, width;
    const char* expected;
    Status status;
  } cases[] = {{-5, 2, "-5", ST_OK},
               {-10, 2, "**", ST_FIELD_OVERFLOW},
               {7, 3, "  7", ST_OK},
               {123, 2, "**", ST_FIELD_OVERFLOW}};
  // The sign takes a place too: -5 fits in 2 and -10 needs 3, so its whole field becomes
  // asterisks.
  for (const Case& c : cases) {
    char field[8];
    EXPECT_EQ(int_to_field(c.value, field, c.width), c.status) << c.value;
    EXPECT_EQ(s(field, c.width), c.expected) << c.value;
  }
  EXPECT_EQ(min_int(-3, 2), -3);
}

TEST_F(SupportTest, FloatingPoint) {
  const double missing = missing_value_nan();
  uint64_t bits;
  // Compared as bits, since a NaN is not equal even to itself.
  std::memcpy(&bits, &missing, sizeof bits);
  EXPECT_EQ(bits, kMissingValueBits);
  EXPECT_EQ(is_nan_or_inf(missing), 1);
  EXPECT_EQ(is_nan_or_inf(INFINITY), 1);
  EXPECT_EQ(is_nan_or_inf(1e308), 0);
  const double values[] = {1.0, missing};
  EXPECT_EQ(any_nan(values, 2), 1);
  EXPECT_EQ(any_nan(values, 1), 0);
  EXPECT_DOUBLE_EQ(asin_checked(1.0), M_PI / 2);
  const double outside = asin_checked(1.5);
  std::memcpy(&bits, &outside, sizeof bits);
  EXPECT_EQ(bits, kMissingValueBits);
}

TEST_F(SupportTest, WebTexts) {
  char out[32];
  // With no output buffer the call only measures: the slash grows to 3 bytes, so 5 becomes 7.
  EXPECT_EQ(url_encode("a b/c", 5, nullptr), 7);
  EXPECT_EQ(s(out, url_encode("a b/c", 5, out)), "a+b%2Fc");
  EXPECT_EQ(s(out, url_encode("x_-.*(),$@!~", 12, out)), "x_-.*(),$@!%7E");
  int32_t n = 0;
  // An escape that is not two hex digits, or is cut off by the end, stays as it stands, and a plus
  // becomes a blank.
  url_decode("%2f%zz+", 7, out, &n);
  EXPECT_EQ(s(out, n), "/%zz ");
  url_decode("100%", 4, out, &n);
  EXPECT_EQ(s(out, n), "100%");
  url_decode("%4", 2, out, &n);
  EXPECT_EQ(s(out, n), "%4");
  const char with_nul[] = {'a', '\0', 'b'};
  // A zero byte in the input is dropped, so the length falls from 3 to 2.
  url_decode(with_nul, 3, out, &n);
  EXPECT_EQ(s(out, n), "ab");
}

TEST_F(SupportTest, AllocationPassesTheFlagsThrough) {
  // The callbacks receive the base pointer and cast it back to reach these fields, so only a
  // Recording may be passed to them.
  struct Recording : HostAllocator {
    uint32_t last_flags = 0;
    uint64_t last_size = 0, last_extra = 0;
  } rec;
  // Static, so that the lambda can name it without a capture.
  static char block[256];
  rec.allocate = [](HostAllocator* self, uint64_t size, uint32_t flags, uint64_t extra) -> void* {
    auto* r = static_cast<Recording*>(self);
    r->last_size = size;
    r->last_flags = flags;
    r->last_extra = extra;
    return block;
  };
  rec.free = [](HostAllocator* self, void*, uint64_t size, uint32_t flags) -> Status {
    auto* r = static_cast<Recording*>(self);
    r->last_size = size;
    r->last_flags = flags;
    return ST_OK;
  };
  EXPECT_EQ(pool_alloc(&rec, 10, 2), block);
  EXPECT_EQ(rec.last_flags, 2u);
  // The wrappers differ in the flags they add themselves, and these checks pin the exact bits.
  pool_alloc_flagged(&rec, 10);
  EXPECT_EQ(rec.last_flags, 0x2000u);
  pool_alloc_session(&rec, 10, 77);
  EXPECT_EQ(rec.last_flags, 0x2004u);
  EXPECT_EQ(rec.last_extra, 77u);
  pool_alloc_bytes(&rec, 10);
  EXPECT_EQ(rec.last_flags, 0x2006u);
  colour_cache_block_alloc(&rec);
  EXPECT_EQ(rec.last_size, 144u);
  EXPECT_EQ(pool_free(&rec, block, 12, 6), ST_OK);
  EXPECT_EQ(rec.last_size, 12u);
  // With no size to give, the call passes 0, and flags of 4.
  EXPECT_EQ(pool_free_unsized(&rec, block), ST_OK);
  EXPECT_EQ(rec.last_size, 0u);
  EXPECT_EQ(rec.last_flags, 4u);
}

TEST_F(SupportTest, DebugListMatch) {
  // A trailing asterisk matches any name with that beginning; without it the whole name must
  // agree, in either case. A match gives 1, or the number after the equals sign, and of two
  // entries for one name the later counts, hence 5. A dash and blanks before the name are passed
  // over.
  struct Case {
    const char* list;
    const char* name;
    int32_t expected;
  } cases[] = {
      {"css*", "css_import", 1},
      {"css*", "CSS", 1},
      {"css", "css_import", 0},
      {"css_import=3", "css_import", 3},
      {"css_import=3", "-  css_import", 3},
      {"  translate   cellstyle", "cellstyle", 1},
      {"translate=2 TRANSLATE=5", "translate", 5},
      {"tagset_where", "tagset", 0},
      {"*", "anything", 1},
      {"", "css_import", 0},
  };
  for (const Case& c : cases) {
    host::option_set(OPT_DEBUG_LIST, c.list);
    EXPECT_EQ(debug_list_match(c.name), c.expected) << "'" << c.list << "' / " << c.name;
  }
  // The option is kept in the host and not in this test, so it is set back for whatever runs next.
  host::option_set(OPT_DEBUG_LIST, "");
}

}  // namespace
}  // namespace qor
