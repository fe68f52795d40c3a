// Host services that documents rely on: cutting a text at a delimiter, the
// named date and time formats, store items and their weak references, flag
// options and the task context's output objects.
#include <gtest/gtest.h>

#include <cstring>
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
  EXPECT_EQ(host_format_find("COMMA", 5, 8, &format), ST_NOT_FOUND);
  EXPECT_EQ(format, nullptr);
  EXPECT_EQ(host_format_find("", 0, 0, &format), ST_ARG_REJECTED);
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
