// The element manager's line layout and the elements' split, through the
// real script module: a test document (events recorded, a current table
// whose kind the test sets) and a test easel of fixed advances (10 a
// character, 5 a blank, 12 a line, 7 the digit zero) that counts what it
// measures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/easel.h"
#include "common/abi/inline_element.h"
#include "common/abi/measured.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/script_table.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "common/object_list.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/measured/page_events.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

struct Fixture {
  std::vector<std::string> events;
  int32_t blank_width = 5;
  int32_t measures = 0;  // texts measured
  int64_t measured_characters = 0;
};

Fixture& fx() {
  static Fixture f;
  return f;
}

std::string_view text_of(const ArgRecord& r) {
  return r.type == AT_TEXT && r.address != nullptr ? std::string_view(r.text(), r.text_length())
                                                   : std::string_view();
}

int32_t characters(std::string_view t) {
  int32_t n = 0;
  for (const char c : t) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

Status easel(void*, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  if (number == MID_DIGIT_ZERO_WIDTH) {
    args[1] = arg_int(0, 7);
    return ST_OK;
  }
  int32_t width = number == MID_BLANK_EXTENT ? fx().blank_width : 10;
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key != ARG_MEASURED_TEXT) continue;
    const int32_t n = characters(text_of(args[i]));
    ++fx().measures;
    fx().measured_characters += n;
    width = 10 * n;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key == ARG_LINE_HEIGHT) args[i] = arg_int(ARG_LINE_HEIGHT, 12);
    if (args[i].key == ARG_TEXT_WIDTH) args[i] = arg_int(ARG_TEXT_WIDTH, width);
  }
  return ST_OK;
}

Status document_event(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  host::measured::PageEvent e;
  if (host::measured::page_event_read(count, args, &e)) {
    fx().events.push_back(host::measured::page_event_line(e));
  }
  return ST_OK;
}
Status document_text(void*, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  if (number == MID_LINE_BREAK_TEXT || number == MID_NBSP_TEXT) {
    args[0] = arg_text(0, number == MID_LINE_BREAK_TEXT ? "|" : "~");
  }
  if (number == MID_IS_RAW_MARKUP && count > 1) args[1] = arg_int(0, 0);
  return ST_OK;
}

constexpr host::HostMethod kDocumentMethods[] = {{MID_EVENT, &document_event},
                                                 {MID_TRANSLATE_TEXT, &document_text},
                                                 {MID_LINE_BREAK_TEXT, &document_text},
                                                 {MID_NBSP_TEXT, &document_text},
                                                 {MID_IS_RAW_MARKUP, &document_text}};
constexpr host::HostMethod kEaselMethods[] = {{MID_MEASURE_TEXT, &easel},
                                              {MID_LINE_EXTENT, &easel},
                                              {MID_BLANK_EXTENT, &easel},
                                              {MID_DIGIT_ZERO_WIDTH, &easel}};

class LineLayoutTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    static bool defined = false;
    if (!defined) {
      defined = true;
      const ClassNode* base = nullptr;
      ASSERT_GE(host::class_find("BASE", "OBJECT", &base), 0);
      const auto at = static_cast<int32_t>(host::class_of(base)->instance_size);
      static const AttrRow document_rows[] = {
          host::host_attr_row(ARG_STYLE_RECORD, at, ATTR_PLAIN, AT_POINTER),
          host::host_attr_row(ARG_EASEL, at + 8, ATTR_PLAIN, AT_OBJECT),
          host::host_attr_row(ATTR_DOC_CURRENT_TABLE, at + 16, ATTR_PLAIN, AT_OBJECT)};
      static const AttrRow table_rows[] = {
          host::host_attr_row(ARG_TABLE_KIND, at, ATTR_PLAIN, AT_INT)};
      host::host_class_define({"TEST", "LAYOUT_DOC", "BASE.OBJECT", 24, kDocumentMethods,
                               static_cast<uint32_t>(std::size(kDocumentMethods)), document_rows,
                               3});
      host::host_class_define({"TEST", "LAYOUT_EASEL", "BASE.OBJECT", 0, kEaselMethods,
                               static_cast<uint32_t>(std::size(kEaselMethods))});
      host::host_class_define(
          {"TEST", "LAYOUT_TABLE", "BASE.OBJECT", 8, nullptr, 0, table_rows, 1});
    }
    fx() = Fixture{};
    host::inline_escape_set('^');
    ASSERT_GE(host::object_new("test", "layout_easel", &easel_), 0);
    ASSERT_GE(host::object_new("test", "layout_doc", &document_), 0);
    ASSERT_GE(host::object_new("test", "layout_table", &table_), 0);
    ArgRecord set[2] = {arg_object(ARG_EASEL, easel_),
                        arg_pointer(ARG_STYLE_RECORD, style_.data())};
    ASSERT_GE(object_set_attributes(document_, 2, set), 0);
  }
  void TearDown() override {
    host::inline_escape_set(0);
    if (manager_ != nullptr) host::object_destroy(manager_);
    host::object_destroy(document_);
    host::object_destroy(easel_);
    host::object_destroy(table_);
  }

  // The document's current table of this kind, or none (kind 0).
  void in_table(int32_t kind) {
    ArgRecord k = arg_int(ARG_TABLE_KIND, kind);
    ASSERT_GE(object_set_attributes(table_, 1, &k), 0);
    ArgRecord t = arg_object(ATTR_DOC_CURRENT_TABLE, kind != 0 ? table_ : nullptr);
    ASSERT_GE(object_set_attributes(document_, 1, &t), 0);
  }
  void indent(double value) {
    indent_ = value;
    style_[kStyleIndentEntry] = arg_pointer(kStyleIndentEntry, &indent_);
  }

  Status put(std::string_view text, std::vector<ArgRecord> options = {}) {
    if (manager_ != nullptr) host::object_destroy(manager_);
    manager_ = nullptr;
    ArgRecord create = arg_object(ARG_FOR_DOCUMENT, document_);
    Status s = host::object_new("script", "elementmgr", &manager_, 1, &create);
    if (s < 0) return s;
    options.push_back(arg_text(ARG_PUT_TEXT, text.data(), static_cast<uint32_t>(text.size())));
    return invoke_method(manager_, nullptr, MID_PUT, static_cast<int32_t>(options.size()),
                         options.data());
  }

  struct Size {
    int32_t height = -1, width = -1;
    bool operator==(const Size&) const = default;
  };
  // MID_CELL_LAYOUT with the keys given; the answers of two records each.
  Size layout(std::vector<ArgRecord> keys, Status* status = nullptr) {
    keys.push_back(arg_int(ARG_HEIGHT, -1));
    keys.push_back(arg_int(ARG_WIDTH, -1));
    const Status s = invoke_method(manager_, nullptr, MID_CELL_LAYOUT,
                                   static_cast<int32_t>(keys.size()), keys.data());
    if (status != nullptr) *status = s;
    EXPECT_TRUE(status != nullptr || s >= 0) << std::hex << s;
    return Size{keys[keys.size() - 2].as_int(), keys.back().as_int()};
  }
  Size at(int32_t limit, bool no_split = false) {
    return layout({arg_int(ARG_WIDTH_LIMIT, limit), arg_yesno(ARG_NO_SPLIT, no_split)});
  }

  void* list() {
    ArgRecord r = arg_object(ATTR_EL_CHILDREN, nullptr);
    object_get_attributes(manager_, 1, &r);
    return r.as_ptr();
  }

  // The laid-out elements as one text: runs as they are, visible blanks as
  // blanks, hidden ones as "_", wrap breaks "/", line breaks "|",
  // non-breaking blanks "+", functions in braces, spans in brackets.
  static std::string lines(void* list) {
    std::string out;
    for (void* item : object_list_items(list)) {
      ArgRecord r[5] = {arg_text(ATTR_EL_TEXT, nullptr, 0), arg_object(ATTR_EL_CHILDREN, nullptr),
                        arg_int(ATTR_EL_KIND, 0), arg_int(ATTR_EL_HIDDEN, 0),
                        arg_int(ATTR_EL_COUNT, 0)};
      object_get_attributes(item, 5, r);
      const bool hidden = (r[3].as_int() & EF_HIDDEN) != 0;
      const auto n = static_cast<size_t>(r[4].as_int());
      switch (r[2].as_int()) {
        case ELK_TEXT:
          out += text_of(r[0]);
          break;
        case ELK_BLANKS:
          out.append(n, hidden ? '_' : ' ');
          break;
        case ELK_NBSP:
          out.append(n, '+');
          break;
        case ELK_WRAP:
          out += '/';
          break;
        case ELK_BREAK:
          out += '|';
          break;
        case ELK_FUNCTION:
          out += "{" + std::string(text_of(r[0])) + "}";
          break;
        default:
          out += "[" + lines(r[1].as_ptr()) + "]";
      }
    }
    return out;
  }
  std::string lines() { return lines(list()); }

  // An element of the manager's list sent MID_ELEMENT_SPLIT with the room;
  // the element's text or count after it and the remainder's, "-" for none.
  struct Cut {
    Status status;
    std::string kept, rest;
    int32_t kept_width, rest_width, rest_flags;
  };
  Cut split(int32_t index, int32_t room, int32_t reserved = 0) {
    void* e = object_list_items(list())[static_cast<size_t>(index)];
    ArgRecord r[4] = {arg_int(0, room), arg_object(0, nullptr),
                      arg_int(ARG_RESERVED_WIDTH, reserved), arg_object(ARG_EL_EASEL, easel_)};
    Cut c{};
    c.status = invoke_method(e, nullptr, MID_ELEMENT_SPLIT, 4, r);
    const auto describe = [](void* element, int32_t* width, int32_t* flags) {
      ArgRecord a[5] = {arg_text(ATTR_EL_TEXT, nullptr, 0), arg_int(ATTR_EL_COUNT, 0),
                        arg_int(ATTR_EL_WIDTH, 0), arg_int(ATTR_EL_RAW, 0),
                        arg_int(ATTR_EL_ASIS, 0)};
      object_get_attributes(element, 5, a);
      *width = a[2].as_int();
      // The raw and as-is flags as the element answers them.
      if (flags != nullptr)
        *flags = (a[3].as_int() == 2 ? EF_RAW : 0) | (a[4].as_int() == 1 ? EF_ASIS : 0);
      return a[0].address != nullptr ? std::string(text_of(a[0])) : std::to_string(a[1].as_int());
    };
    c.kept = describe(e, &c.kept_width, nullptr);
    if (void* rest = r[1].as_ptr(); rest != nullptr) {
      c.rest = describe(rest, &c.rest_width, &c.rest_flags);
      host::object_destroy(rest);
    } else {
      c.rest = "-";
    }
    return c;
  }

  void* document_ = nullptr;
  void* easel_ = nullptr;
  void* table_ = nullptr;
  void* manager_ = nullptr;
  std::array<ArgRecord, kStyleRecordEntries> style_{};
  double indent_ = 0;
};

TEST_F(LineLayoutTest, LinesFilledGreedilyAtAWidth) {
  struct Case {
    const char* text;
    int32_t limit;
    bool no_split;
    const char* lines;
    int32_t height, width;
  };
  const Case cases[] = {
      // No limit: one line per explicit break, the widest line answered.
      {"aaa bbb^{newline}c", -1, false, "aaa bbb{newline}c", 24, 65},
      {"aaa bbb ccc", 70, false, "aaa bbb_/ccc", 24, 65},
      {"aaa bbb ccc", 30, false, "aaa/_bbb/_ccc", 36, 30},
      // A run too wide for a line of its own is split again and again.
      {"abcdefghijklmnopqrst", 70, false, "abcdefg/hijklmn/opqrst", 36, 70},
      {"x abcdefghijklmnopqrst", 70, false, "x_/abcdefg/hijklmn/opqrst", 48, 70},
      // Without splitting it stands whole on a line of its own.
      {"abcdefghijklmnopqrst", 70, true, "abcdefghijklmnopqrst", 12, 200},
      {"ab abcdefghijklmnopqrst", 70, true, "ab /abcdefghijklmnopqrst", 24, 200},
      {"aaaaaaaaaa bb", 50, true, "aaaaaaaaaa_/bb", 24, 100},
      // Non-breaking blanks hold to the line.
      {"aaaa^3_bb", 50, true, "aaaa+++/bb", 24, 55},
      // A lone blank keeps its width; a trailing one is hidden.
      {" ", 30, false, " ", 12, 5},
      {"ab ", -1, false, "ab_", 12, 20},
      // A break repeated 3 times after a line of 12: 12 + 2 x 12; at a
      // line start only the style's line height.
      {"ab^{newline 3}", -1, false, "ab{newline 3}", 36, 20},
      {"^{newline 3}", -1, false, "{newline 3}", 12, 0},
      // A break of no lines ends no line.
      {"ab^{newline 0}cd", -1, false, "ab{newline 0}cd", 12, 40},
      // Widths of 0 or less: one character on a line.
      {"abc de", 0, false, "a/b/c/_d/e", 60, 10},
      {"abc", -7, false, "a/b/c", 36, 10},
      // Spans are laid out with their children; super and sub nested.
      {"aa^{super bbb cc}", 60, false, "aa[bbb_/cc]", 24, 50},
      // A raw span is one element, of no measured size.
      {"aaa^{raw bbbbbbbbbb}", 60, false, "aaa[bbbbbbbbbb]", 12, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.limit));
    ASSERT_GE(put(c.text), 0);
    const Size size = at(c.limit, c.no_split);
    EXPECT_EQ(lines(), c.lines);
    EXPECT_EQ(size.height, c.height);
    EXPECT_EQ(size.width, c.width);
  }
}

TEST_F(LineLayoutTest, RelayoutsUndoTheLastOneAndEqualFreshOnes) {
  const char* text = "The quick brown fox^{newline}jumps over abcdefghijklmnopqrstuvwxyz dog";
  const int32_t widths[] = {40, 300, 40, -1, 70, 0, 70};
  for (const int32_t limit : widths) {
    SCOPED_TRACE(limit);
    ASSERT_GE(put(text), 0);
    const Size fresh = at(limit);
    const std::string fresh_lines = lines();
    ASSERT_GE(put(text), 0);
    for (const int32_t before : widths) at(before);
    EXPECT_EQ(at(limit), fresh);
    EXPECT_EQ(lines(), fresh_lines);
  }
  // A blank hidden at a line start is shown again by a wider layout.
  ASSERT_GE(put("aaa bbb"), 0);
  at(30);
  EXPECT_EQ(lines(), "aaa/_bbb");
  at(-1);
  EXPECT_EQ(lines(), "aaa bbb");
}

TEST_F(LineLayoutTest, TheCacheAnswersARepeatedLayoutWithoutTouchingTheList) {
  ASSERT_GE(put("aaa bbb abcdefghijklmnop"), 0);
  const Size first = at(70);
  const std::vector<void*> before = object_list_items(list());
  const int32_t measured = fx().measures;
  EXPECT_EQ(at(70), first);
  EXPECT_EQ(object_list_items(list()), before);
  EXPECT_EQ(fx().measures, measured);
  // The manager's size is the cached layout's; another split setting lays out anew.
  ArgRecord size[2] = {arg_int(0, 0), arg_int(0, 0)};
  ASSERT_GE(invoke_method(manager_, nullptr, MID_ELEMENT_MEASURE, 2, size), 0);
  EXPECT_EQ((Size{size[0].as_int(), size[1].as_int()}), first);
  EXPECT_NE(at(70, true), first);
  // After a reset the size is a layout without a limit of what is put next.
  ASSERT_GE(invoke_method(manager_, nullptr, MID_ELEMENTS_RESET, 0, nullptr), 0);
  ArgRecord more = arg_text(ARG_PUT_TEXT, "ab cd");
  ASSERT_GE(invoke_method(manager_, nullptr, MID_PUT, 1, &more), 0);
  ASSERT_GE(invoke_method(manager_, nullptr, MID_ELEMENT_MEASURE, 2, size), 0);
  EXPECT_EQ((Size{size[0].as_int(), size[1].as_int()}), (Size{12, 45}));
}

TEST_F(LineLayoutTest, WidthInCharactersOfTheStyle) {
  ASSERT_GE(put("aaaaaaaaaaaa"), 0);
  // 10 characters of a style whose zero is 7 wide: 70.
  EXPECT_EQ(layout({arg_int(ARG_WIDTH_CHARS, 10), arg_pointer(ARG_STYLE_RECORD, style_.data())}),
            (Size{24, 70}));
  EXPECT_EQ(lines(), "aaaaaaa/aaaaa");
  // The style is required with it.
  Status s = ST_OK;
  layout({arg_int(ARG_WIDTH_CHARS, 10)}, &s);
  EXPECT_EQ(s, ST_ARG_REJECTED);
}

TEST_F(LineLayoutTest, TheFirstLineIndentOfTableCells) {
  indent(20.0);
  struct Case {
    int32_t kind;
    const char* text;
    const char* lines;
  };
  const Case cases[] = {
      // Kind 1: the indent counts on the first line; the split keeps room
      // for it once and the lines after it have none.
      {1, "aaa bbb", "aaa_/bbb"},
      {1, "abcdefghijklmnopqrst", "abcde/fghijkl/mnopqrs/t"},
      // Kind 8: no indent.
      {8, "aaa bbb", "aaa bbb"},
      {8, "abcdefghijklmnopqrst", "abcdefg/hijklmn/opqrst"},
      // Outside a table the first line has none, a split still keeps room.
      {0, "aaa bbb", "aaa bbb"},
      {0, "abcdefghijklmnopqrst", "abcde/fghijkl/mnopqrs/t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.text);
    in_table(c.kind);
    ASSERT_GE(put(c.text), 0);
    at(70);
    EXPECT_EQ(lines(), c.lines);
  }
}

TEST_F(LineLayoutTest, RenderingShowsTheLinesAsWrappedBreaks) {
  ASSERT_GE(put("aaa bbb ccc^{newline}d"), 0);
  at(70);
  fx().events.clear();
  ArgRecord event = arg_int(0, 32);
  ASSERT_GE(invoke_method(manager_, nullptr, MID_ELEMENT_RENDER, 1, &event), 0);
  // The hidden blank at the end of the first line sends out the run before
  // it; the wrap break that ends the line is marked wrapped.
  const std::vector<std::string> want = {"text_run start 818=1 287=\"aaa bbb\" 4895=0",
                                         "text_run finish",
                                         "hidden_space one 818=1 287=\" \" 4895=0",
                                         "breakline start 818=1 287=\"\" 4895=0 6747=1",
                                         "breakline finish",
                                         "breakline start 818=1 287=\"ccc\" 4895=0 6747=0",
                                         "breakline finish",
                                         "text_run start 818=1 287=\"d\" 4895=0",
                                         "text_run finish"};
  ASSERT_FALSE(fx().events.empty());
  EXPECT_EQ(std::vector<std::string>(fx().events.begin() + 1, fx().events.end()), want);
}

TEST_F(LineLayoutTest, SplitsByCountAndAtBreakOpportunities) {
  struct Case {
    const char* text;  // put with --keep-blanks; the first element is split
    int32_t room, reserved;
    Status status;
    const char* kept;
    const char* rest;
  };
  const Case cases[] = {
      // Blanks: as many as fit, at least one.
      {"          ", 15, 0, ST_OK, "3", "7"},
      {"          ", 2, 0, ST_OK, "1", "9"},
      {"          ", 500, 0, ST_OK, "10", "-"},
      {" ", 2, 0, ST_OK, "1", "-"},
      {"^10_", 15, 0, ST_OK, "3", "7"},
      {"^{nbspace 5}", 10, 0, ST_OK, "nbspace 2", "nbspace 3"},
      {"^{nbspace 5}", 0, 0, ST_OK, "nbspace 1", "nbspace 4"},
      {"^{newline 5}", 10, 0, ST_OK, "newline 5", "-"},
      // Texts: at the last opportunity whose prefix fits.
      {"abcdefgh(ijklmn)", 100, 0, ST_OK, "abcdefgh", "(ijklmn)"},
      {"ab((cd", 45, 0, ST_OK, "ab(", "(cd"},
      {"abc+def", 55, 0, ST_OK, "abc", "+def"},
      // Between two ideographs.
      {"\xe6\xbc\xa2\xe5\xad\x97\xe6\xbc\xa2\xe5\xad\x97\xe6\xbc\xa2\xe5\xad\x97", 35, 0, ST_OK,
       "\xe6\xbc\xa2\xe5\xad\x97\xe6\xbc\xa2", "\xe5\xad\x97\xe6\xbc\xa2\xe5\xad\x97"},
      // Never before a character that cannot begin a line.
      {"abc.def", 55, 0, ST_OK, "abc.d", "ef"},
      {"abc)def", 55, 0, ST_OK, "abc)d", "ef"},
      {"abc-def", 55, 0, ST_OK, "abc-d", "ef"},
      // The word search keeps the reserved width free; the cut between
      // characters does not.
      {"abcdef+gh", 70, 0, ST_OK, "abcdef", "+gh"},
      {"abcdef+gh", 70, 20, ST_OK, "abcdef+", "gh"},
      {"abcdefghij", 70, 20, ST_OK, "abcdefg", "hij"},
      // None: between characters, at least one kept.
      {"abcdefghij", 35, 0, ST_OK, "abc", "defghij"},
      {"abcdefghij", 3, 0, ST_OK, "a", "bcdefghij"},
      {"ab", 3, 0, ST_OK, "a", "b"},
      {"a", 3, 0, kSplitNoCut, "a", "-"},
      {"abc", 500, 0, kSplitNoCut, "abc", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " room " + std::to_string(c.room));
    ASSERT_GE(put(c.text, {arg_int(ARG_KEEP_BLANKS, 1)}), 0);
    const Cut cut = split(0, c.room, c.reserved);
    EXPECT_EQ(cut.status, c.status);
    EXPECT_EQ(cut.kept, c.kept);
    EXPECT_EQ(cut.rest, c.rest);
  }
  // A blank of no width keeps the run whole.
  fx().blank_width = 0;
  ASSERT_GE(put("          ", {arg_int(ARG_KEEP_BLANKS, 1)}), 0);
  const Cut whole = split(0, 15);
  EXPECT_EQ(whole.kept, "10");
  EXPECT_EQ(whole.rest, "-");
}

TEST_F(LineLayoutTest, ARemainderIsWrittenAsThePartItWasCutFrom) {
  // Raw and as-is runs keep their flag in the remainder; sizes are measured.
  struct Case {
    std::vector<ArgRecord> options;
    int32_t flag;
  };
  const Case cases[] = {
      {{arg_int(ARG_EL_RAW_MODE, 2)}, EF_RAW}, {{arg_int(ARG_EL_ASIS, 1)}, EF_ASIS}, {{}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    ASSERT_GE(put("abcdefghij", c.options), 0);
    const Cut cut = split(0, 35);
    EXPECT_EQ(cut.rest, "defghij");
    EXPECT_EQ(cut.kept_width, 30);
    EXPECT_EQ(cut.rest_width, 70);
    EXPECT_EQ(cut.rest_flags & (EF_RAW | EF_ASIS), c.flag);
  }
  // Runs beyond the stack buffer: 300 bytes, cut and laid out.
  const std::string long_run(300, 'x');
  ASSERT_GE(put(long_run), 0);
  const Cut cut = split(0, 1000);
  EXPECT_EQ(cut.kept, std::string(100, 'x'));
  EXPECT_EQ(cut.rest, std::string(200, 'x'));
  ASSERT_GE(put(long_run + "(" + long_run), 0);
  EXPECT_EQ(at(2000), (Size{48, 2000}));
  EXPECT_EQ(lines(), std::string(200, 'x') + "/" + std::string(100, 'x') + "/(" +
                         std::string(199, 'x') + "/" + std::string(101, 'x'));
}

// The pieces a layout cuts from a long run (two-byte characters among
// ASCII ones, brackets now and then) keep the text whole: each piece ends
// between characters, the pieces in order are the text, the run and the
// manager's text come back unchanged from narrow, wide and unlimited
// relayouts, and each relayout equals a fresh one.
TEST_F(LineLayoutTest, APieceCutFromALongRunKeepsItsTextThroughRelayouts) {
  std::string text;
  for (int i = 0; text.size() < 4000; ++i) {
    text += i % 7 == 0 ? "(" : "";
    text += i % 3 == 0 ? "\xc3\xa9" : "ab";
    text += i % 11 == 0 ? "\xe6\xbc\xa2\xe6\xbc\xa2" : "c";
  }
  const auto pieces = [&] {
    std::vector<std::string> out;
    for (void* item : object_list_items(list())) {
      ArgRecord r[2] = {arg_int(ATTR_EL_KIND, 0), arg_text(ATTR_EL_TEXT, nullptr, 0)};
      object_get_attributes(item, 2, r);
      if (r[0].as_int() == ELK_TEXT) out.emplace_back(text_of(r[1]));
    }
    return out;
  };
  const auto as_text = [&] {
    ArgRecord r = arg_text(0, nullptr, 0);
    EXPECT_GE(invoke_method(manager_, nullptr, MID_ELEMENT_AS_TEXT, 1, &r), 0);
    return std::string(text_of(r));
  };
  ASSERT_GE(put(text), 0);
  const int32_t widths[] = {50, 400, -1, 0, 50, 1000, -1};
  for (const int32_t limit : widths) {
    SCOPED_TRACE(limit);
    const Size size = at(limit);
    const std::vector<std::string> cut = pieces();
    std::string joined;
    for (const std::string& piece : cut) {
      ASSERT_FALSE(piece.empty());
      // No piece starts inside a character.
      EXPECT_NE(static_cast<unsigned char>(piece[0]) & 0xC0, 0x80);
      if (limit > 0) EXPECT_LE(characters(piece) * 10, std::max(limit, 10));
      joined += piece;
    }
    EXPECT_EQ(joined, text);
    if (limit == -1) {
      EXPECT_EQ(cut.size(), 1u);
      EXPECT_EQ(as_text(), text);
    } else {
      // The manager's text is the pieces with a line break between them.
      std::string want;
      for (const std::string& piece : cut) want += (want.empty() ? "" : "|") + piece;
      EXPECT_EQ(as_text(), want);
    }
    // A fresh manager laid out at this width alone agrees.
    void* kept = manager_;
    manager_ = nullptr;
    ASSERT_GE(put(text), 0);
    EXPECT_EQ(at(limit), size);
    EXPECT_EQ(pieces(), cut);
    host::object_destroy(manager_);
    manager_ = kept;
  }
}

// The search measures what a line holds, however long the text: runs of
// 2,000 and 20,000 characters with an opening bracket every 5 characters,
// at a width of 20 characters.
TEST_F(LineLayoutTest, ALongTextCostsPerLineWhatALineHolds) {
  double per_line[2] = {0, 0}, characters_per_line[2] = {0, 0};
  const int32_t lengths[2] = {2000, 20000};
  for (int k = 0; k < 2; ++k) {
    std::string text;
    while (static_cast<int32_t>(text.size()) < lengths[k]) text += "(abcd";
    ASSERT_GE(put(text), 0);
    const int32_t measures = fx().measures;
    const int64_t measured = fx().measured_characters;
    const Size size = at(200);
    const int32_t lines = size.height / 12;
    EXPECT_EQ(lines, lengths[k] / 20);
    EXPECT_EQ(size.width, 200);
    // Every prefix measured is at most about twice a line.
    per_line[k] = static_cast<double>(fx().measures - measures) / lines;
    characters_per_line[k] = static_cast<double>(fx().measured_characters - measured) / lines;
    EXPECT_LT(characters_per_line[k], 20 * 20);
  }
  EXPECT_LE(per_line[1], per_line[0] * 1.5);
  EXPECT_LE(characters_per_line[1], characters_per_line[0] * 1.5);
}

}  // namespace
}  // namespace qor::testing
