// Host services that documents rely on: cutting a text at a delimiter, the
// named date and time formats, store items and their weak references, flag
// options and the task context's output objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "host/host.h"

namespace qor {
namespace {

class DocumentServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { host::host_start(); }
};

std::vector<std::string> pieces(std::string_view text, char delimiter, int32_t from) {
  std::vector<std::string> out;
  int32_t position = from;
  const char* piece = nullptr;
  int32_t length = 0;
  while (host_text_scan_next(text.data(), static_cast<int32_t>(text.size()), &position, delimiter,
                             &piece, &length) >= 0) {
    out.emplace_back(piece, static_cast<size_t>(length));
    if (out.size() > 10) break;
  }
  return out;
}

TEST_F(DocumentServicesTest, TextScanCutsAtTheDelimiter) {
  struct Case {
    const char* text;
    int32_t from;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"/a/b/c", 1, {"a", "b", "c"}},
      {"/a/b/c/", 1, {"a", "b", "c"}},  // a trailing delimiter ends the text
      {"/a//c", 1, {"a", "", "c"}},     // an empty piece between two is a piece
      {"abc", 0, {"abc"}},
      {"", 0, {}},
      {"/", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pieces(c.text, '/', c.from), c.pieces);
  }
  int32_t position = 0;
  const char* piece = nullptr;
  int32_t length = 0;
  EXPECT_EQ(host_text_scan_next("x", 1, nullptr, '/', &piece, &length), ST_ARG_REJECTED);
  EXPECT_EQ(host_text_scan_next(nullptr, 3, &position, '/', &piece, &length), ST_ARG_REJECTED);
}

TEST_F(DocumentServicesTest, NamedFormatsWriteDatesAndTimes) {
  struct Case {
    const char* name;
    int32_t width;
    double value;
    const char* field;
    Status status;
  };
  const double may4 = 20577;  // days from 1 January 1970 to 4 May 2026
  const Case cases[] = {
      {"YYMMDD", 10, may4, "2026-05-04", ST_OK},
      {"yymmdd", 8, may4, "26-05-04", ST_OK},
      {"YYMMDD", 12, 0, "  1970-01-01", ST_OK},
      {"TIME", 8, 9 * 3600 + 5 * 60 + 3, " 9:05:03", ST_OK},
      {"TIME", 8, 23 * 3600 + 59 * 60 + 59, "23:59:59", ST_OK},
      {"HHMM", 5, 5.5 * 3600, " 5:30", ST_OK},
      {"HHMM", 3, 12 * 3600, "***", ST_FIELD_OVERFLOW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.width));
    void* format = nullptr;
    ASSERT_EQ(host_format_find(c.name, static_cast<int32_t>(std::strlen(c.name)), c.width, &format),
              ST_OK);
    std::string field(static_cast<size_t>(c.width), '?');
    EXPECT_EQ(host_format_apply_number(format, c.value, 0, field.data(), c.width), c.status);
    EXPECT_EQ(field, c.field);
    host_handle_release(format);
  }
  void* format = nullptr;
  EXPECT_EQ(host_format_find("JULIAN", 6, 8, &format), ST_NOT_FOUND);
  EXPECT_EQ(format, nullptr);
}

TEST_F(DocumentServicesTest, NumberAndTextFormatsFillTheirWidth) {
  // An empty name is w.d (decimals given when applied, -1 for w.), "$" is $w.
  struct Case {
    const char* name;
    int32_t width;
    int32_t decimals;
    double value;
    const char* text;  // applied as a text when not null
    const char* field;
    Status status;
  };
  const Case cases[] = {
      {"", 8, 2, 200.75, nullptr, "  200.75", ST_OK},
      {"", 6, 2, -3.005, nullptr, " -3.00", ST_OK},
      {"", 4, 1, 12.25, nullptr, "12.2", ST_OK},
      {"", 5, -1, 41.6, nullptr, "   42", ST_OK},
      {"  ", 3, 0, 1234, nullptr, "***", ST_FIELD_OVERFLOW},
      {"", 3, 0, 0, nullptr, "  0", ST_OK},
      {"$", 6, 0, 0, "Chairs", "Chairs", ST_OK},
      {"$", 8, 0, 0, "East", "East    ", ST_OK},
      {"$", 3, 0, 0, "Desks", "Des", ST_OK},
      {"$", 4, 0, 0, "", "    ", ST_OK},
      // A number through a text format, a text through a number format.
      {"$", 4, 0, 7, nullptr, "????", ST_ARG_REJECTED},
      {"", 4, 0, 0, "East", "????", ST_ARG_REJECTED},
      {"YYMMDD", 4, 0, 0, "East", "????", ST_ARG_REJECTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.name + "' " + std::to_string(c.width) + " " + c.field);
    void* format = nullptr;
    ASSERT_EQ(host_format_find(c.name, static_cast<int32_t>(std::strlen(c.name)), c.width, &format),
              ST_OK);
    std::string field(static_cast<size_t>(c.width), '?');
    const Status s =
        c.text != nullptr
            ? host_format_apply_text(format, c.text, static_cast<int32_t>(std::strlen(c.text)),
                                     field.data(), c.width)
            : host_format_apply_number(format, c.value, c.decimals, field.data(), c.width);
    EXPECT_EQ(s, c.status);
    EXPECT_EQ(field, c.field);
    host_handle_release(format);
  }
  void* format = nullptr;
  EXPECT_EQ(host_format_find("ROMAN", 5, 8, &format), ST_NOT_FOUND);
  EXPECT_EQ(format, nullptr);
  EXPECT_EQ(host_format_find("", 0, 0, &format), ST_ARG_REJECTED);
}

// Format identifiers carry their class: the named formats are catalogued,
// w.d and $w. are not; each name has its own identifier.
TEST_F(DocumentServicesTest, FormatIdentifiersAndTheIdlistServices) {
  struct Case {
    const char* name;
    uint32_t cls;
  };
  const Case cases[] = {{"DOLLAR", kFormatClassCatalogued},
                        {"date", kFormatClassCatalogued},
                        {"WEEKDATE", kFormatClassCatalogued},
                        {"", kFormatClassPlain},
                        {"$", kFormatClassPlain}};
  std::vector<int32_t> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* format = nullptr;
    ASSERT_EQ(host_format_find(c.name, static_cast<int32_t>(std::strlen(c.name)), 8, &format),
              ST_OK);
    const int32_t id = static_cast<const FormatHandle*>(format)->identifier;
    EXPECT_EQ(format_class(id), c.cls);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0);
    ids.push_back(id);
    host_handle_release(format);
  }

  // A list of two items, recorded call by call; the end releases the list.
  host::host_records_clear();
  int document = 0;
  void* list = nullptr;
  ASSERT_EQ(host_idlist_begin(&list, &document), ST_OK);
  for (int32_t id : {ids[0], ids[1]}) {
    void* item = nullptr;
    ASSERT_EQ(host_idlist_item_make(id, &item, 5, ids.data(), 2), ST_OK);
    ASSERT_EQ(host_idlist_add(list, item, 1), ST_OK);
    ASSERT_EQ(host_idlist_item_release(item), ST_OK);
  }
  ASSERT_EQ(host_idlist_end(list, 2), ST_OK);
  std::vector<std::string> calls;
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Idlist) calls.push_back(r.text);
  }
  const std::string a = std::to_string(ids[0]), b = std::to_string(ids[1]);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"begin", "item " + a + " mode 5 of 2", "add " + a + " flag 1",
                                      "release " + a, "item " + b + " mode 5 of 2",
                                      "add " + b + " flag 1", "release " + b, "end 2"}));

  // Refused: no document, no list or item, identifiers without an array, an
  // end whose count is not the items added (the list is released all the same).
  EXPECT_EQ(host_idlist_begin(&list, nullptr), ST_ARG_REJECTED);
  EXPECT_EQ(list, nullptr);
  void* item = nullptr;
  EXPECT_EQ(host_idlist_item_make(ids[0], &item, 5, nullptr, 1), ST_ARG_REJECTED);
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(host_idlist_add(nullptr, nullptr, 1), ST_ARG_REJECTED);
  EXPECT_EQ(host_idlist_item_release(nullptr), ST_ARG_REJECTED);
  EXPECT_EQ(host_idlist_end(nullptr, 0), ST_ARG_REJECTED);
  ASSERT_EQ(host_idlist_begin(&list, &document), ST_OK);
  EXPECT_EQ(host_idlist_end(list, 3), ST_ARG_REJECTED);
}

// A missing value of the missing-value character `c` ("." is the ordinary
// one): top 16 bits all ones, byte 5 the character's complement.
double missing(char c) {
  const uint64_t bits =
      0xFFFF000000000000ull | (static_cast<uint64_t>(~static_cast<uint8_t>(c) & 0xFF) << 40);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

TEST_F(DocumentServicesTest, NamedNumberAndDateFormatsFillTheirWidth) {
  // Numbers grouped by commas, with "$", as percentages and in their best
  // form; dates by day, month and year in the layouts the width takes. A
  // value too wide (an infinity or a date outside the years 1 to 9999 too)
  // fills the field with "*"; a missing value shows its character.
  struct Case {
    const char* name;
    int32_t width;
    int32_t decimals;
    double value;
    const char* field;
    Status status;
  };
  const double may4 = 20577;  // days from 1 January 1970 to 4 May 2026
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"COMMA", 12, 2, 1234567.891, "1,234,567.89", ST_OK},
      {"comma", 9, 0, -1234.6, "   -1,235", ST_OK},
      {"COMMA", 8, 0, 1000, "   1,000", ST_OK},
      {"COMMA", 4, -1, 999, " 999", ST_OK},
      {"COMMA", 6, 2, 0, "  0.00", ST_OK},
      {"COMMA", 6, 2, -0.001, "  0.00", ST_OK},  // rounds to zero: no sign
      {"COMMA", 5, 0, 123456, "*****", ST_FIELD_OVERFLOW},
      {"COMMA", 6, 2, inf, "******", ST_FIELD_OVERFLOW},
      {"COMMA", 6, 2, missing('.'), "     .", ST_OK},
      {"DOLLAR", 10, 2, 1234.5, " $1,234.50", ST_OK},
      {"DOLLAR", 10, 2, -1234.5, "-$1,234.50", ST_OK},
      {"DOLLAR", 5, 2, 0, "$0.00", ST_OK},
      {"DOLLAR", 4, 2, 12, "****", ST_FIELD_OVERFLOW},
      {"DOLLAR", 3, 2, missing('A'), "  A", ST_OK},
      {"PERCENT", 7, 1, 0.125, "  12.5%", ST_OK},
      {"PERCENT", 7, 0, -0.5, "   -50%", ST_OK},
      {"PERCENT", 4, 0, 0, "  0%", ST_OK},
      {"PERCENT", 4, 0, 12.34, "****", ST_FIELD_OVERFLOW},
      {"BEST", 8, 0, 1234.5678, "1234.568", ST_OK},
      {"BEST", 6, 3, -0.25, " -0.25", ST_OK},  // decimals are the format's own
      {"BEST", 5, 0, 1e20, "1E+20", ST_OK},
      {"BEST", 4, 0, 0, "   0", ST_OK},
      {"BEST", 3, 0, 123456, "***", ST_FIELD_OVERFLOW},
      {"BEST", 3, 0, missing('_'), "  _", ST_OK},
      {"DATE", 9, 0, may4, "04MAY2026", ST_OK},
      {"date", 7, 0, may4, "04MAY26", ST_OK},
      {"DATE", 11, 0, 0, "  01JAN1970", ST_OK},
      {"DATE", 5, 0, may4 + 0.75, "04MAY", ST_OK},  // the time of day is dropped
      {"DATE", 4, 0, may4, "****", ST_FIELD_OVERFLOW},
      {"DATE", 9, 0, 1e9, "*********", ST_FIELD_OVERFLOW},
      {"DATE", 9, 0, missing('.'), "        .", ST_OK},
      {"MMDDYY", 10, 0, may4, "05/04/2026", ST_OK},
      {"MMDDYY", 8, 0, -1, "12/31/69", ST_OK},
      {"MMDDYY", 6, 0, may4, "050426", ST_OK},
      {"DDMMYY", 10, 0, may4, "04/05/2026", ST_OK},
      {"DDMMYY", 9, 0, may4, " 04/05/26", ST_OK},
      {"YEAR", 4, 0, may4, "2026", ST_OK},
      {"YEAR", 2, 0, may4, "26", ST_OK},
      {"YEAR", 1, 0, may4, "*", ST_FIELD_OVERFLOW},
      {"MONYY", 7, 0, may4, "MAY2026", ST_OK},
      {"MONYY", 5, 0, -1, "DEC69", ST_OK},
      {"YYMMDD", 10, 0, -719163, "**********", ST_FIELD_OVERFLOW},  // 31 December 0
      {"", 4, 0, -inf, "****", ST_FIELD_OVERFLOW},
      {"", 4, 0, std::numeric_limits<double>::quiet_NaN(), "   .", ST_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + std::to_string(c.width) + " " + c.field);
    void* format = nullptr;
    ASSERT_EQ(host_format_find(c.name, static_cast<int32_t>(std::strlen(c.name)), c.width, &format),
              ST_OK);
    std::string field(static_cast<size_t>(c.width), '?');
    EXPECT_EQ(host_format_apply_number(format, c.value, c.decimals, field.data(), c.width),
              c.status);
    EXPECT_EQ(field, c.field);
    host_handle_release(format);
  }
  // Texts only through $w.
  void* format = nullptr;
  ASSERT_EQ(host_format_find("COMMA", 5, 6, &format), ST_OK);
  std::string field(6, '?');
  EXPECT_EQ(host_format_apply_text(format, "East", 4, field.data(), 6), ST_ARG_REJECTED);
  host_handle_release(format);
}

TEST_F(DocumentServicesTest, WeakReferencesResolveWhileTheItemLives) {
  void* item = nullptr;
  ASSERT_EQ(host_item_create(nullptr, "__RPX_TAGSET", 12, 1024, &item), ST_OK);
  ItemRef ref{};
  ASSERT_EQ(host_item_open(item, &ref), ST_OK);
  EXPECT_EQ(host_weakref_resolve(&ref), item);
  ItemRef stale = ref;
  ++stale.serial;
  EXPECT_EQ(host_weakref_resolve(&stale), nullptr);
  EXPECT_EQ(host_item_close(item), ST_OK);
  EXPECT_EQ(host_weakref_resolve(&ref), item);
  EXPECT_EQ(host_item_free(item), ST_OK);
  EXPECT_EQ(host_weakref_resolve(&ref), nullptr);
  EXPECT_EQ(host_item_free(item), ST_NOT_FOUND);
  EXPECT_EQ(host_weakref_resolve(nullptr), nullptr);
}

// An item keeps the expressions compiled with it as their pool: all are
// freed at once, one freed on its own leaves the item, and the item's free
// takes what is left (the sanitizer build sees a double free or a leak).
TEST_F(DocumentServicesTest, AnItemFreesTheExpressionsCompiledWithIt) {
  void* item = nullptr;
  ASSERT_EQ(host_item_create(nullptr, "_O_TAGS", 7, 1024, &item), ST_OK);
  ExprNode* kept[3] = {};
  for (ExprNode*& e : kept) ASSERT_EQ(host_expr_compile(item, "a + 1", 5, &e), ST_OK);
  EXPECT_EQ(host_expr_free(kept[1]), ST_OK);
  EXPECT_EQ(host_expr_free_all(item), ST_OK);
  EXPECT_EQ(host_expr_free_all(item), ST_OK);  // nothing left
  ExprNode* last = nullptr;
  ASSERT_EQ(host_expr_compile(item, "b", 1, &last), ST_OK);
  EXPECT_EQ(host_item_free(item), ST_OK);
  EXPECT_EQ(host_expr_free_all(item), ST_NOT_FOUND);
  EXPECT_EQ(host_expr_free_all(nullptr), ST_NOT_FOUND);
  // An expression of no item is the caller's.
  ExprNode* own = nullptr;
  ASSERT_EQ(host_expr_compile(nullptr, "c", 1, &own), ST_OK);
  EXPECT_EQ(host_expr_free(own), ST_OK);
}

TEST_F(DocumentServicesTest, FlagOptionsAndTheTaskContext) {
  for (const char* off : {"", "0", "no", "NOGENERIC", "off"}) {
    host::option_set(OPT_GENERIC, off);
    EXPECT_EQ(host_option_get_flag("GENERIC", 0), 0) << off;
  }
  host::option_set(OPT_GENERIC, "1");
  EXPECT_EQ(host_option_get_flag(nullptr, OPT_GENERIC), 1);
  host::option_set(OPT_GENERIC, "");
  HostContext* context = host_context_get(nullptr);
  ASSERT_NE(context, nullptr);
  ASSERT_NE(context->object, nullptr);
  host::context_step_mode_set("LIVE");
  context = host_context_get(nullptr);
  EXPECT_EQ(std::string(context->step_mode, static_cast<size_t>(context->step_mode_length)),
            "LIVE");
  host::context_step_mode_set("");
}

}  // namespace
}  // namespace qor
