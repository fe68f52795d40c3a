// Script elements and their manager through the real script module, with a
// test document (2696 answers "<name:args>", 848 "|", 849 "~", events
// recorded, a style push that answers a record of its own) and a test easel
// of fixed advances (10 a character, 5 a blank, 12 a line).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/easel.h"
#include "common/abi/inline_element.h"
#include "common/abi/measured.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/tagset_oda.h"
#include "common/abi/vocabulary.h"
#include "common/inline_reader.h"
#include "common/invoke.h"
#include "common/object_list.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/measured/escape_convert.h"
#include "host/measured/page_events.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

using StyleEntries = std::array<ArgRecord, kStyleRecordEntries>;

// The method handlers below are free functions with no state of their own, so what they record and
// what a test wants them to answer meets here. A test sets the failure, image and mode members
// before a put or a render and reads the recorded vectors after it.
struct TestDocument {
  std::vector<std::string> events;
  // A deque because push_back leaves the existing elements where they are: doc_push hands out the
  // address of a record, and a vector would move the earlier ones when it grows.
  std::deque<StyleEntries> styles;  // pushed records, kept as a span may hold them
  std::vector<int32_t> style_calls;
  ArgRecord* current = nullptr;
  // Holds the characters of the last function result, since the result record points at them after
  // doc_function has returned.
  std::string answer;
  int32_t raw_markup = 0;
  Status fail_function = ST_OK;
  std::string fail_measure;  // a text the easel refuses to measure
  // Image paths every pushed style names, by style record entry.
  std::vector<std::pair<int32_t, std::string>> images;
  std::string svg_mode, png_mode;  // the tagset's settings 6798 and 6799
  // Each push as "NAME anonymous=N mode=M" (mode - when not given).
  std::vector<std::string> pushes;
  // An entry is added for a refused event too, so this can be longer than events.
  std::vector<void*> event_styles;  // the document's style as each event came
  Status fail_event = ST_OK;
};

// One instance for the whole process; SetUp assigns a fresh TestDocument to it, so nothing set by
// one test reaches the next.
TestDocument& doc() {
  static TestDocument d;
  return d;
}

// The view borrows the record's characters and is good only as long as they are. A record of
// another type, or one without an address, reads as an empty text rather than as an error.
std::string_view text_of(const ArgRecord& r) {
  return r.type == AT_TEXT && r.address != nullptr ? std::string_view(r.text(), r.text_length())
                                                   : std::string_view();
}

// Reads the name and the arguments in a first pass over the records and fills the result in a
// second, so the records may come in any order. The name sub with the value y is answered
// "<sub:y>".
Status doc_function(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (doc().fail_function < 0) return doc().fail_function;
  std::string_view name, value;
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key == ARG_FUNCTION_NAME) name = text_of(args[i]);
    if (args[i].key == ARG_FUNCTION_ARGS) value = text_of(args[i]);
  }
  // The right side is built completely before it is assigned, so the line stays correct even when
  // value is a view of the previous answer, as a nested function could make it.
  doc().answer = "<" + std::string(name) + ":" + std::string(value) + ">";
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key == ARG_FUNCTION_RESULT) {
      args[i] = arg_text(ARG_FUNCTION_RESULT, doc().answer.data(),
                         static_cast<uint32_t>(doc().answer.size()));
    }
  }
  return ST_OK;
}
// Answers success and leaves the records as they came, so a translated text is the text that was
// sent.
Status doc_same(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}
// Serves two methods and tells them apart by the number. The first record is overwritten without a
// look at the count, so the call must bring at least one.
Status doc_marker(void*, const BindingData*, int32_t number, int32_t, ArgRecord* args) {
  args[0] = arg_text(0, number == MID_LINE_BREAK_TEXT ? "|" : "~");
  return ST_OK;
}
// The answer goes into the second record, so the call must bring at least two.
Status doc_is_raw(void*, const BindingData*, int32_t, int32_t, ArgRecord* args) {
  args[1] = arg_int(0, doc().raw_markup);
  return ST_OK;
}
// Reads the style from the document at the moment of the event, which lets a test see which style
// was in force during a render. This happens before the failure check, so a refused event still
// leaves its style behind.
Status doc_event(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ArgRecord style = arg_pointer(ARG_STYLE_RECORD, nullptr);
  object_get_attributes(object, 1, &style);
  doc().event_styles.push_back(style.as_ptr());
  if (doc().fail_event < 0) return doc().fail_event;
  host::measured::PageEvent e;
  // An event that page_event_read does not accept is left out of the list but still answered with
  // success.
  if (host::measured::page_event_read(count, args, &e)) {
    doc().events.push_back(host::measured::page_event_line(e));
  }
  return ST_OK;
}
// Serves push and pop. The number is noted before the two part, so style_calls shows their true
// order; a pop does nothing more.
Status doc_push(void*, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  doc().style_calls.push_back(number);
  if (number == MID_STYLE_POP) return ST_OK;
  std::string name, anonymous = "-", mode = "-";
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key == ARG_SCOPE_ELEMENT) name = text_of(args[i]);
    if (args[i].key == ARG_ANONYMOUS_STYLE) anonymous = std::to_string(args[i].as_int());
    if (args[i].key == ARG_PUSH_MODE) mode = std::to_string(args[i].as_int());
  }
  doc().pushes.push_back(name + " anonymous=" + anonymous + " mode=" + mode);
  StyleEntries next{};
  if (doc().current != nullptr) std::memcpy(next.data(), doc().current, sizeof next);
  // Entry 0 counts the pushes so that spans can be told apart.
  next[0] = arg_int(0, static_cast<int32_t>(doc().styles.size()) + 1);
  // Written after the copy and after the counter, so these paths win over whatever the entry held.
  // An image under entry 0 would overwrite the push counter.
  for (const auto& [entry, path] : doc().images) {
    next[entry] = arg_text(0, path.data(), static_cast<uint32_t>(path.size()));
  }
  // The record is stored first and its address taken from the deque afterwards; the address of the
  // local next would be dead once the function returns.
  doc().styles.push_back(next);
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key == ARG_STYLE_RESULT) {
      args[i] = arg_pointer(ARG_STYLE_RESULT, doc().styles.back().data());
    }
  }
  return ST_OK;
}
// The key of the first record selects the setting and stays on the answer. Any key other than
// ARG_SVG_MODE is answered with the PNG mode.
Status doc_setting(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (count < 1) return ST_ARG_REJECTED;
  const std::string& mode = args[0].key == ARG_SVG_MODE ? doc().svg_mode : doc().png_mode;
  args[0] = arg_text(args[0].key, mode.data(), static_cast<uint32_t>(mode.size()));
  return ST_OK;
}

// Stands in for three measuring methods. The first loop works out the width from the measured
// text, the second writes height and width into the records that ask for them. "Area" has 4
// characters and so measures 40 by 12.
Status easel_measure(void*, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  int32_t width = 10;
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key != ARG_MEASURED_TEXT) continue;
    // The whole run must equal the refused text: with "y" set, a run "y" fails while "x" or "xy"
    // is still measured.
    if (!doc().fail_measure.empty() && text_of(args[i]) == doc().fail_measure) {
      return ST_SCRIPT_FAILED;
    }
    width = 10 * static_cast<int32_t>(args[i].text_length());
  }
  // Set after the text loop, so a blank is 5 wide whatever else the call carries.
  if (number == MID_BLANK_EXTENT) width = 5;
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key == ARG_LINE_HEIGHT) args[i] = arg_int(ARG_LINE_HEIGHT, 12);
    if (args[i].key == ARG_TEXT_WIDTH) args[i] = arg_int(ARG_TEXT_WIDTH, width);
  }
  return ST_OK;
}

constexpr host::HostMethod kDocumentMethods[] = {
    {MID_INLINE_FUNCTION, &doc_function}, {MID_TRANSLATE_TEXT, &doc_same},
    {MID_LINE_BREAK_TEXT, &doc_marker},   {MID_NBSP_TEXT, &doc_marker},
    {MID_IS_RAW_MARKUP, &doc_is_raw},     {MID_EVENT, &doc_event},
    {MID_STYLE_PUSH, &doc_push},          {MID_STYLE_POP, &doc_push},
    {MID_TAGSET_SETTING, &doc_setting}};
constexpr host::HostMethod kEaselMethods[] = {{MID_MEASURE_TEXT, &easel_measure},
                                              {MID_LINE_EXTENT, &easel_measure},
                                              {MID_BLANK_EXTENT, &easel_measure}};

// Owns the three script objects of a test. The document and the easel live from SetUp to TearDown,
// while put replaces the manager each time it is called, so attributes kept on the document carry
// over from one put to the next.
class InlineElementsTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    // Static, so the two classes are defined for the first test only and serve the later ones in
    // the same process.
    static bool defined = false;
    if (!defined) {
      defined = true;
      const ClassNode* base = nullptr;
      ASSERT_GE(host::class_find("BASE", "OBJECT", &base), 0);
      // The class's own attributes start where the instance of its base ends. Six slots of 8
      // bytes, at offsets 0 to 40, make up the 48 bytes given to host_class_define; another row
      // needs that size raised as well.
      const int32_t offset = static_cast<int32_t>(host::class_of(base)->instance_size);
      // The document's flag word, the record of its output object and its
      // image registry; its own 4975 when it stands for an output object.
      static const AttrRow rows[] = {
          host::host_attr_row(ARG_STYLE_RECORD, offset, ATTR_PLAIN, AT_POINTER),
          host::host_attr_row(ARG_EASEL, offset + 8, ATTR_PLAIN, AT_OBJECT),
          host::host_attr_row(ARG_DOCUMENT_FLAGS, offset + 16, ATTR_PLAIN, AT_INT),
          host::host_attr_row(ARG_OUTPUT_RECORD, offset + 24, ATTR_PLAIN, AT_POINTER),
          host::host_attr_row(ARG_IMAGE_REGISTRY, offset + 32, ATTR_PLAIN, AT_OBJECT),
          host::host_attr_row(ARG_OUTPUT_OBJECT, offset + 40, ATTR_PLAIN, AT_INT)};
      host::host_class_define({"TEST", "INLINE_DOC", "BASE.OBJECT", 48, kDocumentMethods,
                               static_cast<uint32_t>(std::size(kDocumentMethods)), rows,
                               static_cast<uint32_t>(std::size(rows))});
      host::host_class_define({"TEST", "INLINE_EASEL", "BASE.OBJECT", 0, kEaselMethods,
                               static_cast<uint32_t>(std::size(kEaselMethods))});
    }
    doc() = TestDocument{};
    // Set through a host call and not on one of the objects, so destroying them would not undo it;
    // TearDown sets it back to 0.
    host::inline_escape_set('^');
    ASSERT_GE(host::object_new("test", "inline_easel", &easel_), 0);
    ASSERT_GE(host::object_new("test", "inline_doc", &document_), 0);
    ArgRecord easel = arg_object(ARG_EASEL, easel_);
    // The manager is given only the document, so the easel has to be attached here, before the
    // first put measures anything.
    ASSERT_GE(object_set_attributes(document_, 1, &easel), 0);
  }
  // The manager goes first because its spans still count down their use in the style records when
  // it is destroyed. The registry is read from the document while that still exists, and the
  // document and the easel follow.
  void TearDown() override {
    host::inline_escape_set(0);
    if (manager_ != nullptr) host::object_destroy(manager_);
    ArgRecord registry = arg_object(ARG_IMAGE_REGISTRY, nullptr);
    object_get_attributes(document_, 1, &registry);
    if (registry.as_ptr() != nullptr) host::object_destroy(registry.as_ptr());
    host::object_destroy(document_);
    host::object_destroy(easel_);
  }

  // A fresh manager holding `text`, put with `options` before it.
  Status put(std::string_view text, std::vector<ArgRecord> options = {}) {
    if (manager_ != nullptr) host::object_destroy(manager_);
    // Cleared before the creation is tried, so that a failure there does not leave TearDown a
    // pointer to an object already destroyed.
    manager_ = nullptr;
    ArgRecord create = arg_object(ARG_FOR_DOCUMENT, document_);
    Status s = host::object_new("script", "elementmgr", &manager_, 1, &create);
    if (s < 0) return s;
    // The text is added last because options count only for the texts that come after them.
    options.push_back(arg_text(ARG_PUT_TEXT, text.data(), static_cast<uint32_t>(text.size())));
    // The manager is kept even when this call fails, so a test can look at the elements left
    // behind.
    return invoke_method(manager_, nullptr, MID_PUT, static_cast<int32_t>(options.size()),
                         options.data());
  }

  // Copies the answer into a string, so it does not depend on the manager's buffer after the next
  // call or put.
  std::string as_text() {
    ArgRecord r = arg_text(0, nullptr, 0);
    EXPECT_GE(invoke_method(manager_, nullptr, MID_ELEMENT_AS_TEXT, 1, &r), 0);
    return std::string(text_of(r));
  }

  // Drops the events of earlier renders first, so the result holds this render only. The one
  // record carries 32 as the caller's own event, with no attributes beside it.
  std::vector<std::string> render() {
    doc().events.clear();
    ArgRecord event = arg_int(0, 32);
    EXPECT_GE(invoke_method(manager_, nullptr, MID_ELEMENT_RENDER, 1, &event), 0);
    return doc().events;
  }

  // The elements as "kind:text:h:w" with spans' children in brackets.
  static std::string shape(void* list) {
    std::string out;
    for (void* item : object_list_items(list)) {
      ArgRecord r[7] = {arg_text(ATTR_EL_TEXT, nullptr, 0), arg_object(ATTR_EL_CHILDREN, nullptr),
                        arg_int(ATTR_EL_KIND, 0),           arg_int(ATTR_EL_HEIGHT, 0),
                        arg_int(ATTR_EL_WIDTH, 0),          arg_int(ATTR_EL_REPEAT, 0),
                        arg_int(ATTR_EL_HIDDEN, 0)};
      object_get_attributes(item, 7, r);
      if (!out.empty()) out += ' ';
      out += std::to_string(r[2].as_int()) + ":" + std::string(text_of(r[0])) + ":" +
             std::to_string(r[3].as_int()) + ":" + std::to_string(r[4].as_int());
      // Zero repeats and clear hidden marks are left out of the text. So "4::12:5(h)" is a hidden
      // element of kind 4 without text, 12 high and 5 wide, and "5::12:0*1" has a repeat of 1.
      if (r[5].as_int() != 0) out += "*" + std::to_string(r[5].as_int());
      if (r[6].as_int() != 0) out += "(h)";
      // An element without a child list gets no brackets, which keeps it apart from a span whose
      // list is empty.
      if (r[1].as_ptr() != nullptr) {
        out += "[" + shape(r[1].as_ptr()) + "]";
      }
    }
    return out;
  }
  // The manager holds its top-level elements under the same attribute that a span uses for its
  // children, so shape serves both.
  std::string elements() {
    ArgRecord list = arg_object(ATTR_EL_CHILDREN, nullptr);
    object_get_attributes(manager_, 1, &list);
    return shape(list.as_ptr());
  }

  void* document_ = nullptr;
  void* easel_ = nullptr;
  void* manager_ = nullptr;
};

// Checks both faces of a put: the tree of measured elements, and the text made from it through the
// document's answers.
TEST_F(InlineElementsTest, TextsAsTextAndTheirMeasuredElements) {
  struct Case {
    const char* text;
    const char* as_text;
    const char* elements;
  };
  // Widths follow from the easel: "nbspace 4" is 4 blanks of 5, so 20. D800 and 1234567 name no
  // character and are kept as plain text, "unicode D800" with 12 characters being 120 wide. A
  // count of 999 line breaks is held at 255. An empty text still gives one empty element with a
  // line's height, and a lone blank stays visible while the outer blanks of " a b " are hidden and
  // missing from the text.
  const Case cases[] = {
      {"Area (km^{super 2})", "Area (km<sup:2>)",
       "1:Area:12:40 4::12:5 1:(km:12:30 11::0:0[1:2:12:10] 1:):12:10"},
      {"", "", "1::12:0"},
      {"a  b", "a  b", "1:a:12:10 4::12:10 1:b:12:10"},
      {" a b ", "a b", "4::12:5(h) 1:a:12:10 4::12:5 1:b:12:10 4::12:5(h)"},
      {" ", " ", "4::12:5"},
      {"x^{sub y}", "x<sub:y>", "1:x:12:10 11::0:0[1:y:12:10]"},
      {"^{dest [RTF]abc}", "<dest:<RTF>abc>", "9:RTF:0:0[1:abc:12:30]"},
      {"^{raw a b}", "<raw:a b>", "10::0:0[1:a:0:0 4::0:0 1:b:0:0]"},
      {"^{dagger}", "<unicode:2020>", "7:unicode 2020:12:10"},
      {"^{NEWLINE 999}x", "<newline:999>x", "7:newline 999:0:0*255 1:x:12:10"},
      {"^{newline}", "<newline:>", "7:newline:0:0*1"},
      {"^{newline x}", "<newline:x>", "7:newline x:0:0*1"},
      {"^{nbspace 4}", "<nbspace:4>", "7:nbspace 4:12:20*4"},
      {"^{unicode 03B1}", "<unicode:03B1>", "7:unicode 03B1:12:10"},
      {"^{unicode D800}", "unicode D800", "7:unicode D800:12:120"},
      {"^{unicode 1234567}", "unicode 1234567", "7:unicode 1234567:12:150"},
      {"a^2_b", "a~~b", "1:a:12:10 3::12:10 1:b:12:10"},
      {"^R/RTF'abc'", "<dest:<RTF><raw:abc>>", "9:RTF:0:0[10::0:0[1:abc:12:30]]"},
      {"^{style [x]w}", "<span:w>", "8::0:0[1:w:12:10]"},
      {"a^{super b^{sub c}}", "a<sup:b<sub:c>>", "1:a:12:10 11::0:0[1:b:12:10 11::0:0[1:c:12:10]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_GE(put(c.text), 0);
    EXPECT_EQ(elements(), c.elements);
    EXPECT_EQ(as_text(), c.as_text);
  }
}

// "\r\n" counts as one break. A text that ends in a line end gets an empty text element after the
// break, "1::12:0", so the last line has a height too.
TEST_F(InlineElementsTest, SplitLinesPutALineBreakBetweenPieces) {
  const struct {
    const char* text;
    const char* elements;
    const char* as_text;
  } cases[] = {
      {"a\nb", "1:a:12:10 5::12:0*1 1:b:12:10", "a|b"},
      {"a\r\n^{super 2}\n", "1:a:12:10 5::12:0*1 11::0:0[1:2:12:10] 5::12:0*1 1::12:0",
       "a|<sup:2>|"},
      {"no line end", "1:no:12:20 4::12:5 1:line:12:40 4::12:5 1:end:12:30", "no line end"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_GE(put(c.text, {arg_int(ARG_SPLIT_LINES, 1)}), 0);
    EXPECT_EQ(elements(), c.elements);
    EXPECT_EQ(as_text(), c.as_text);
  }
  // Without the split the line end is text.
  ASSERT_GE(put("a\nb"), 0);
  // The line end is one of 3 characters in a single run, hence the width of 30.
  EXPECT_EQ(elements(), "1:a\nb:12:30");
}

TEST_F(InlineElementsTest, NestedStyleRecordsAndAppendedPuts) {
  // With 5812 a style record opens a span around the texts after it; the
  // manager's own style is back after the put.
  StyleEntries record{};
  ASSERT_GE(put("a", {arg_int(ARG_NEST_STYLE, 1), arg_pointer(ARG_STYLE_RECORD, record.data())}),
            0);
  EXPECT_EQ(elements(), "8::0:0[1:a:12:10]");
  // The span counts as one user of the caller's record, and goes on counting after the put has
  // ended and the manager has its own style back.
  EXPECT_EQ(record[kStyleSlotUseCount].as_int(), 1);
  // A second put appending to the list trims only its own blanks: the
  // trailing blank of the first stays visible.
  ASSERT_GE(put("x "), 0);
  ArgRecord again[3] = {arg_int(ARG_PUT_APPEND, 1), arg_text(ARG_PUT_TEXT, " y", 2)};
  ASSERT_GE(invoke_method(manager_, nullptr, MID_PUT, 2, again), 0);
  // Both blanks are hidden, each by its own put: the first hid the end of "x ", the second the
  // start of " y".
  EXPECT_EQ(elements(), "1:x:12:10 4::12:5(h) 4::12:5(h) 1:y:12:10");
  ArgRecord fresh[1] = {arg_text(ARG_PUT_TEXT, " z", 2)};
  ASSERT_GE(invoke_method(manager_, nullptr, MID_ADD_LINE_BREAK, 0, nullptr), 0);
  // This put does not carry ARG_PUT_APPEND and still adds behind the elements already there; the
  // option decides how far trimming looks, not whether the list is kept.
  ASSERT_GE(invoke_method(manager_, nullptr, MID_PUT, 1, fresh), 0);
  // A put that does not append walks the whole list: the blank that starts
  // the line after the break is hidden.
  EXPECT_EQ(elements(), "1:x:12:10 4::12:5(h) 4::12:5(h) 1:y:12:10 5::12:0*1 4::12:5(h) 1:z:12:10");
  // Empties the list without destroying the manager, which takes further puts afterwards.
  ASSERT_GE(invoke_method(manager_, nullptr, MID_ELEMENTS_RESET, 0, nullptr), 0);
  EXPECT_EQ(elements(), "");
  EXPECT_EQ(as_text(), "");
  // The no-measure flag a put left set does not outlive the reset.
  ArgRecord unmeasured[2] = {arg_int(ARG_EL_NO_MEASURE, 1), arg_text(ARG_PUT_TEXT, "u", 1)};
  ASSERT_GE(invoke_method(manager_, nullptr, MID_PUT, 2, unmeasured), 0);
  ArgRecord measured[1] = {arg_text(ARG_PUT_TEXT, "m", 1)};
  ASSERT_GE(invoke_method(manager_, nullptr, MID_PUT, 1, measured), 0);
  // The second put did not carry the flag and is unmeasured all the same: the manager keeps it
  // from one put to the next until a reset.
  EXPECT_EQ(elements(), "1:u:0:0 1:m:0:0");
  ASSERT_GE(invoke_method(manager_, nullptr, MID_ELEMENTS_RESET, 0, nullptr), 0);
  ASSERT_GE(invoke_method(manager_, nullptr, MID_PUT, 1, measured), 0);
  EXPECT_EQ(elements(), "1:m:12:10");
}

TEST_F(InlineElementsTest, NoMeasureAndRawMode) {
  ASSERT_GE(put("ab ^{nbspace 4}", {arg_int(ARG_EL_NO_MEASURE, 1)}), 0);
  // Without measuring, the repeat is not worked out either: "nbspace 4" has no "*4" here, while
  // the measured case in the table of the first test has it.
  EXPECT_EQ(elements(), "1:ab:0:0 4::0:0 7:nbspace 4:0:0");
  // Raw markup asked of the document for raw mode 0 only.
  doc().raw_markup = 1;
  ASSERT_GE(put("<b>", {arg_int(ARG_EL_RAW_MODE, 0)}), 0);
  ArgRecord r[2] = {arg_object(ATTR_EL_CHILDREN, nullptr), arg_int(ATTR_EL_RAW, 0)};
  object_get_attributes(manager_, 1, r);
  std::vector<void*> items = object_list_items(r[0].as_ptr());
  ASSERT_EQ(items.size(), 1u);
  object_get_attributes(items[0], 1, &r[1]);
  // Mode 0 takes over the document's answer, and its 1 ends up as 2 on the element.
  EXPECT_EQ(r[1].as_int(), 2);
  ASSERT_GE(put("<b>", {arg_int(ARG_EL_RAW_MODE, 5)}), 0);
  // The put above made a new manager, so the list and the items fetched before belong to the old
  // one and have to be read again.
  object_get_attributes(manager_, 1, r);
  items = object_list_items(r[0].as_ptr());
  object_get_attributes(items[0], 1, &r[1]);
  // The document still answers 1 here, yet mode 5 gives 3, so the answer plays no part for this
  // mode.
  EXPECT_EQ(r[1].as_int(), 3);
}

TEST_F(InlineElementsTest, RenderEventsCarryRunsBreaksAndShifts) {
  struct Case {
    const char* text;
    std::vector<std::string> events;
  };
  // Neighbouring texts and blanks go out as one run, so "a b" is a single text. The first of the
  // two breaks carries that run and the second an empty text, while "c", with no break after it,
  // is a text_run. 4895 adds up through nested spans: super gives 30000, and the sub inside it
  // takes off 25000, leaving 5000. A hidden blank has an event of its own with no finish, and a
  // newline count of 0 sends nothing.
  const Case cases[] = {
      {"a b^2nc",
       {"32 start", "breakline start 818=1 287=\"a b\" 4895=0 6747=0", "breakline finish",
        "breakline start 818=1 287=\"\" 4895=0 6747=0", "breakline finish",
        "text_run start 818=1 287=\"c\" 4895=0", "text_run finish"}},
      {"x^{super y^{sub z}}",
       {"32 start", "text_run start 818=1 287=\"x\" 4895=0", "text_run finish",
        "text_run start 818=1 287=\"y\" 4895=30000", "text_run finish",
        "text_run start 818=1 287=\"z\" 4895=5000", "text_run finish"}},
      {" a ",
       {"32 start", "hidden_space one 818=1 287=\" \" 4895=0",
        "text_run start 818=1 287=\"a\" 4895=0", "text_run finish",
        "hidden_space one 818=1 287=\" \" 4895=0"}},
      {"^{newline 0}", {"32 start"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_GE(put(c.text), 0);
    const std::vector<std::string> got = render();
    // Stops the case here, as the next lines read the first event.
    ASSERT_FALSE(got.empty());
    std::vector<std::string> want = c.events;
    want[0] = got[0];  // the caller's event by its number or name
    EXPECT_EQ(got, want);
  }
}

TEST_F(InlineElementsTest, RenderSplitsTheCallersEventFromTheElementsAndSetsItsStyle) {
  // Two separate records, so that their addresses tell the manager's style from the one the
  // document had before.
  StyleEntries own{}, before{};
  // Without ARG_NEST_STYLE the style record opens no span but becomes the manager's own style.
  ASSERT_GE(put("a^{super b}", {arg_pointer(ARG_STYLE_RECORD, own.data())}), 0);
  ArgRecord was = arg_pointer(ARG_STYLE_RECORD, before.data());
  ASSERT_GE(object_set_attributes(document_, 1, &was), 0);
  doc().events.clear();
  // The render helper is not used here because the call needs three records, so the lists are
  // cleared by hand, the put's traces included.
  doc().event_styles.clear();
  // 296 and 842 belong to the caller's event, 9001 to every element event;
  // a continuation is followed.
  ArgRecord more[2] = {arg_int(842, 2), arg_text(9001, "x")};
  // The last record refers to the array more, so 842 and 9001 reach the render only through it.
  ArgRecord call[3] = {arg_int(0, 32), arg_text(296, "label"), arg_ref(ARG_MORE, more, 2)};
  ASSERT_GE(invoke_method(manager_, nullptr, MID_ELEMENT_RENDER, 3, call), 0);
  const std::vector<std::string> want = {
      "32 start 296=\"label\" 842=2", "text_run start 818=1 287=\"a\" 4895=0 9001=\"x\"",
      "text_run finish", "text_run start 818=1 287=\"b\" 4895=30000 9001=\"x\"", "text_run finish"};
  ASSERT_EQ(doc().events.size(), want.size());
  // Starts at 1 because the caller's event may be written by number or by name; its attributes are
  // looked for separately below.
  for (size_t i = 1; i < want.size(); ++i) EXPECT_EQ(doc().events[i], want[i]);
  EXPECT_NE(doc().events[0].find("296=\"label\" 842=2"), std::string::npos) << doc().events[0];
  EXPECT_EQ(doc().events[0].find("9001"), std::string::npos) << doc().events[0];
  // Every event came in the manager's style; the document's is back.
  for (void* style : doc().event_styles) EXPECT_EQ(style, own.data());
  ArgRecord now = arg_pointer(ARG_STYLE_RECORD, nullptr);
  ASSERT_GE(object_get_attributes(document_, 1, &now), 0);
  EXPECT_EQ(now.as_ptr(), before.data());
  // A failing event puts the document's style back as well.
  doc().fail_event = ST_SCRIPT_FAILED;
  // doc_event refuses the first event it gets, so the render ends early and hands the status back
  // unchanged.
  EXPECT_EQ(invoke_method(manager_, nullptr, MID_ELEMENT_RENDER, 3, call), ST_SCRIPT_FAILED);
  ASSERT_GE(object_get_attributes(document_, 1, &now), 0);
  EXPECT_EQ(now.as_ptr(), before.data());
}

TEST_F(InlineElementsTest, StyleSpansPushAndPopAndCountTheirUse) {
  ASSERT_GE(put("^{style [color=red]a^{style [x]b}}c"), 0);
  // The inner span opens and closes within the outer one, so the pops mirror the pushes.
  EXPECT_EQ(doc().style_calls,
            (std::vector<int32_t>{MID_STYLE_PUSH, MID_STYLE_PUSH, MID_STYLE_POP, MID_STYLE_POP}));
  ASSERT_EQ(doc().styles.size(), 2u);
  // Both styles have been popped by now; the count of 1 comes from the span elements, which keep
  // their records for a later render.
  EXPECT_EQ(doc().styles[0][kStyleSlotUseCount].as_int(), 1);
  EXPECT_EQ(doc().styles[1][kStyleSlotUseCount].as_int(), 1);
  host::object_destroy(manager_);
  manager_ = nullptr;
  // Destroying the manager releases its spans. The records can still be read because the test
  // document owns them.
  EXPECT_EQ(doc().styles[0][kStyleSlotUseCount].as_int(), 0);
  EXPECT_EQ(doc().styles[1][kStyleSlotUseCount].as_int(), 0);
}

TEST_F(InlineElementsTest, AStyleNameTheDocumentDoesNotKnowIsDropped) {
  // The test document is no markup document: its style has no elements.
  ASSERT_GE(put("^{style header a}^{style header[color=red]b}^{style [color=red]c}"), 0);
  // All three pushes look the same: "header" is not passed on as a name, so each asks for an
  // anonymous style and gives no mode.
  EXPECT_EQ(doc().pushes, (std::vector<std::string>{" anonymous=1 mode=-", " anonymous=1 mode=-",
                                                    " anonymous=1 mode=-"}));
  // In the first text the blank after the dropped name belongs to the content, where it stands at
  // the start of a line and is hidden. In the second the bracket follows the name directly, so
  // there is no blank.
  EXPECT_EQ(elements(), "8::0:0[4::12:5(h) 1:a:12:10] 8::0:0[1:b:12:10] 8::0:0[1:c:12:10]");
}

TEST_F(InlineElementsTest, TrimmingHidesBlanksAtLineEdgesInsideSpansToo) {
  const struct {
    const char* text;
    const char* elements;
  } cases[] = {
      // Before and after a line break.
      {"a \n b", "1:a:12:10 4::12:5(h) 5::12:0*1 4::12:5(h) 1:b:12:10"},
      // A span at the start is trimmed at its start; inside a line, not.
      {"^{style [c] x y } z",
       "8::0:0[4::12:5(h) 1:x:12:10 4::12:5 1:y:12:10 4::12:5] 4::12:5 1:z:12:10"},
      // A span before a last blank is trimmed at its end too.
      {"z ^{style [c]x } ", "1:z:12:10 4::12:5 8::0:0[1:x:12:10 4::12:5(h)] 4::12:5(h)"},
      // A span's one blank is never hidden.
      {"z^{style [c] }", "1:z:12:10 8::0:0[4::12:5]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Needed for the first text, whose line end must become a break; the others contain none and
    // read the same without it.
    ASSERT_GE(put(c.text, {arg_int(ARG_SPLIT_LINES, 1)}), 0);
    EXPECT_EQ(elements(), c.elements);
  }
}

TEST_F(InlineElementsTest, AFailingSpanIsTakenOutAndTheStylePoppedOnTheWayOut) {
  // Measuring fails inside the spans: each span goes, each push is undone,
  // and the manager's style is its own again.
  doc().fail_measure = "y";
  // The easel's status comes back from the put unchanged.
  EXPECT_EQ(put("x^{style [c]y}"), ST_SCRIPT_FAILED);
  EXPECT_EQ(doc().style_calls, (std::vector<int32_t>{MID_STYLE_PUSH, MID_STYLE_POP}));
  // The text before the span was complete when the span failed, so it stays in the list.
  EXPECT_EQ(elements(), "1:x:12:10");
  // The failure is in the inner span, but the outer one goes as well, together with its "a", which
  // had been measured without trouble.
  EXPECT_EQ(put("x^{super a^{sub y}}"), ST_SCRIPT_FAILED);
  EXPECT_EQ(elements(), "1:x:12:10");
  // A raw span measures nothing; the text after it is measured again.
  EXPECT_GE(put("^{raw y}"), 0);
  // The raw span only suspends measuring for its own content, so the "y" after it reaches the
  // easel and is refused.
  EXPECT_EQ(put("^{raw a}y"), ST_SCRIPT_FAILED);
  doc().fail_measure.clear();
  EXPECT_GE(put("z"), 0);
  EXPECT_EQ(elements(), "1:z:12:10");
}

TEST_F(InlineElementsTest, CreateWithoutDocumentAndBadEncoding) {
  void* m = nullptr;
  // A creation without ARG_FOR_DOCUMENT is refused with a status of its own and leaves the pointer
  // null.
  EXPECT_EQ(host::object_new("script", "elementmgr", &m, 0, nullptr), ST_ELEMENTMGR_NO_DOCUMENT);
  EXPECT_EQ(m, nullptr);
  // The byte 0xFF occurs in no valid UTF-8 text.
  EXPECT_EQ(put("a\xff"), ST_TEXT_NOT_ENCODED);
}

TEST_F(InlineElementsTest, TextsGivenAtCreationArePutWithTheOptionsBeforeThem) {
  void* m = nullptr;
  // The records are worked through in order: "a  b" comes before ARG_EL_NBSP and keeps plain
  // blanks of kind 4, "c  d" comes after it and gets kind 3, which reads as "~~" in the text.
  ArgRecord create[5] = {arg_object(ARG_FOR_DOCUMENT, document_), arg_text(ARG_PUT_TEXT, "a  b"),
                         arg_int(ARG_EL_NBSP, 1), arg_text(ARG_PUT_TEXT, "c  d"),
                         arg_text(ARG_EL_IMAGE, "pic.png")};
  ASSERT_GE(host::object_new("script", "elementmgr", &m, 5, create), 0);
  ASSERT_NE(m, nullptr);
  // Lent to the fixture because elements and as_text work on manager_. It is taken back before the
  // object is destroyed below, or TearDown would destroy it a second time.
  manager_ = m;
  // The image record is handed to a put, which ignores it.
  EXPECT_EQ(elements(), "1:a:12:10 4::12:10 1:b:12:10 1:c:12:10 3::12:10 1:d:12:10");
  EXPECT_EQ(as_text(), "a  bc~~d");
  manager_ = nullptr;
  host::object_destroy(m);
  // A text that fails its put fails the creation: no manager is made.
  const uint64_t live = host::live_object_count();
  ArgRecord bad[2] = {arg_object(ARG_FOR_DOCUMENT, document_), arg_text(ARG_PUT_TEXT, "x\xff")};
  m = nullptr;
  EXPECT_EQ(host::object_new("script", "elementmgr", &m, 2, bad), ST_TEXT_NOT_ENCODED);
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(host::live_object_count(), live);
}

// The image files a style function's style names, as the host is posted
// them: "path|extension" per record, its head checked.
std::vector<std::string> posted_images() {
  std::vector<std::string> out;
  for (const std::vector<uint8_t>& r : host::posted_records_take()) {
    uint32_t head[7];
    EXPECT_GE(r.size(), sizeof head);
    // EXPECT_GE reports a short record but does not stop, so it is skipped here before the copy
    // would read past its end.
    if (r.size() < sizeof head) continue;
    std::memcpy(head, r.data(), sizeof head);
    // The texts start after the 7 head words of 4 bytes, at byte 28. Each ends in a zero byte,
    // which is where the string constructor stops.
    const std::string path(reinterpret_cast<const char*>(r.data()) + 28);
    const std::string extension(reinterpret_cast<const char*>(r.data()) + 28 + head[4]);
    // For "pre.png" with "png" the texts have 7 + 3 = 10 characters: the record is 10 + 34 = 44
    // bytes, the extension starts 8 bytes into the texts, and both with their zero bytes take 12.
    // That leaves 4 bytes from 40 on, checked to be zero below.
    EXPECT_EQ(head[0], path.size() + extension.size() + 34);
    EXPECT_EQ(head[0], r.size());
    EXPECT_EQ(head[1], path.size() + extension.size());
    EXPECT_EQ(head[2] | head[3] | head[5], 0u);
    EXPECT_EQ(head[4], path.size() + 1);
    EXPECT_EQ(head[6], path.size() + extension.size() + 2);
    // Everything after the texts is zero.
    for (size_t i = 28 + head[6]; i < r.size(); ++i) EXPECT_EQ(r[i], 0) << i;
    out.push_back(path + "|" + extension);
  }
  return out;
}

TEST_F(InlineElementsTest, ImagesAStyleNamesAreRegisteredOncePerDocument) {
  // The document stands for its own output object, whose 4975 asks for
  // image file records.
  void* output = document_;
  // ARG_OUTPUT_RECORD is given the address of the local variable, so the output object is found
  // one step further on. The variable therefore has to live as long as puts are made with it.
  ArgRecord wanted[3] = {arg_int(ARG_DOCUMENT_FLAGS, 0x100),
                         arg_pointer(ARG_OUTPUT_RECORD, &output), arg_int(ARG_OUTPUT_OBJECT, 0x10)};
  ASSERT_GE(object_set_attributes(document_, 3, wanted), 0);
  // Throws away what was posted earlier, so the first case is compared with its own records only.
  host::posted_records_take();
  struct Case {
    std::vector<std::pair<int32_t, std::string>> images;
    const char* svg_mode;
    const char* png_mode;
    std::vector<std::string> posted;
  };
  // The cases share one document and depend on their order, the second relying on what the first
  // registered. The two modes act separately, each "inline" holding back its own kind of file
  // whatever the case of the extension. A path whose last part has no dot is not posted, even with
  // a dot in a directory name, nor is an empty one.
  const Case cases[] = {
      // Post-image, pre-image and background image, in that order.
      {{{1, "back.gif"}, {4, "pre.png"}, {5, "img/post.jpeg"}},
       "",
       "",
       {"img/post.jpeg|jpeg", "pre.png|png", "back.gif|gif"}},
      // Registered already: the first case's files are not posted again.
      {{{4, "pre.png"}, {5, "new.png"}}, "", "", {"new.png|png"}},
      {{{4, "a.SVG"}, {5, "b.png"}}, "inline", "", {"b.png|png"}},
      {{{4, "c.svg"}, {5, "d.PNG"}}, "inline", "inline", {}},
      {{{4, "e.svg"}, {5, "f.png"}}, "", "inline", {"e.svg|svg"}},
      {{{4, "noextension"}, {5, "dir.d/plain"}}, "", "", {}},
      {{{4, ""}}, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.images.empty() ? "" : c.images.back().second);
    doc().images = c.images;
    doc().svg_mode = c.svg_mode;
    doc().png_mode = c.png_mode;
    // Each put makes a new manager, yet files stay known from case to case, because the registry
    // hangs on the document.
    ASSERT_GE(put("x^{style [color=red]y}"), 0);
    EXPECT_EQ(posted_images(), c.posted);
  }
  // A style short code registers nothing.
  doc().images = {{4, "code.png"}};
  ASSERT_GE(put("^S={color=red}y"), 0);
  EXPECT_EQ(posted_images(), std::vector<std::string>{});
  // Without the flag bit, or with an output object that does not ask, nothing.
  for (ArgRecord off : {arg_int(ARG_DOCUMENT_FLAGS, 0), arg_int(ARG_OUTPUT_OBJECT, 0x02)}) {
    // Switches everything on again before one attribute is turned off, so each round tests a
    // single condition.
    ASSERT_GE(object_set_attributes(document_, 3, wanted), 0);
    ASSERT_GE(object_set_attributes(document_, 1, &off), 0);
    // A path not used before; a registered one would not be posted in any case and would prove
    // nothing.
    doc().images = {{4, "unasked.png"}};
    ASSERT_GE(put("^{style [color=red]y}"), 0);
    EXPECT_EQ(posted_images(), std::vector<std::string>{});
  }
}

TEST_F(InlineElementsTest, AnImagePathOutsideTheJobIsRefusedAndItsSpanTakenOut) {
  void* output = document_;
  ArgRecord wanted[3] = {arg_int(ARG_DOCUMENT_FLAGS, 0x100),
                         arg_pointer(ARG_OUTPUT_RECORD, &output), arg_int(ARG_OUTPUT_OBJECT, 0x01)};
  ASSERT_GE(object_set_attributes(document_, 3, wanted), 0);
  // One path is absolute, one climbs at once, and one goes down a step first: a/../../b.png still
  // ends one level above its start.
  for (const char* path : {"/etc/passwd.png", "../up.png", "a/../../b.png"}) {
    SCOPED_TRACE(path);
    // Clears posts, messages and style calls, so the checks below see this path's traces only.
    host::posted_records_take();
    host::host_records_clear();
    doc().style_calls.clear();
    doc().images = {{5, path}};
    // The put stops at the refused span, so the "z" after it is never added.
    EXPECT_EQ(put("x^{style [color=red]y}z"), ST_ARG_REJECTED);
    EXPECT_EQ(posted_images(), std::vector<std::string>{});
    // The span is gone, its style popped; the text before it stays.
    EXPECT_EQ(elements(), "1:x:12:10");
    EXPECT_EQ(doc().style_calls, (std::vector<int32_t>{MID_STYLE_PUSH, MID_STYLE_POP}));
    bool told = false;
    for (const host::Recorded& r : host::host_records()) {
      // The check for an empty list comes before inserts[0] is read, as other messages may carry
      // no inserts.
      told = told || (r.kind == host::RecordKind::Message && r.group == 990 && r.number == 1124 &&
                      !r.inserts.empty() && r.inserts[0] == path);
    }
    EXPECT_TRUE(told);
  }
}

// The element side and a plain recording sink hear the same spans, runs and
// breaks for one table of texts.
class Flat : public inline_syntax::Sink {
 public:
  // The reading in short notation: a letter for each kind of item, blanks between items, and
  // brackets around a span's content. "x^{super 2}" would be "tx s1[t2]".
  std::string out;
  Status text(std::string_view r) override { return add("t" + std::string(r)); }
  Status blanks(int32_t n, bool) override { return add("b" + std::to_string(n)); }
  Status line_break() override { return add("n"); }
  // Keeps only the function's whole text, as the walk in the test below compares nothing else.
  Status function(std::string_view t, std::string_view) override {
    return add("f" + std::string(t));
  }
  Status nbsp(int32_t n) override { return add("~" + std::to_string(n)); }
  // A raw text arrives in one call without span_open or span_close, so both levels of brackets are
  // written here. "^R/RTF'abc'" becomes "dRTF[r[tabc]]", and without a destination only the inner
  // part is written.
  Status raw_text(std::string_view d, std::string_view r) override {
    return add((d.empty() ? "" : "d" + std::string(d) + "[") + "r[t" + std::string(r) + "]" +
               (d.empty() ? "" : "]"));
  }
  Status message(int32_t n) override { return add("m" + std::to_string(n)); }
  Status span_open(const inline_syntax::Span& s) override {
    return add("s" + std::to_string(static_cast<int>(s.kind)) + "[");
  }
  // Appends directly, since add would put a blank before the bracket. The status passed in makes
  // no difference to the notation.
  Status span_close(const inline_syntax::Span&, Status) override {
    out += "]";
    return ST_OK;
  }

 private:
  // Puts a blank before an item unless it is the first of all or the first in a span. The walk
  // below follows the same rule, or the two strings would differ in blanks alone.
  Status add(const std::string& item) {
    if (!out.empty() && out.back() != '[') out += ' ';
    out += item;
    return ST_OK;
  }
};

TEST_F(InlineElementsTest, BothSinksHearTheSameReading) {
  const char* texts[] = {"Area (km^{super 2})", "a  b^3nc", "^{dest [X]y^{sub z}}",
                         "^R/RTF'abc'",         "^{raw q}", "x^{style [a]b}"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Flat flat;
    ASSERT_EQ(inline_syntax::inline_read(inline_syntax::Syntax{.escape = '^'}, text,
                                         inline_syntax::kAll, flat),
              ST_OK);
    ASSERT_GE(put(text, {arg_int(ARG_KEEP_BLANKS, 1)}), 0);
    // The elements in the flat sink's notation.
    std::string got;
    // A std::function because the lambda has to call itself for the children, which it does
    // through this name.
    std::function<void(void*)> walk = [&](void* list) {
      for (void* item : object_list_items(list)) {
        ArgRecord r[5] = {arg_text(ATTR_EL_TEXT, nullptr, 0), arg_object(ATTR_EL_CHILDREN, nullptr),
                          arg_int(ATTR_EL_KIND, 0), arg_int(ATTR_EL_COUNT, 0),
                          arg_int(ATTR_EL_SHIFT, 0)};
        object_get_attributes(item, 5, r);
        if (!got.empty() && got.back() != '[') got += ' ';
        const std::string t(text_of(r[0]));
        switch (r[2].as_int()) {
          case ELK_TEXT:
            got += "t" + t;
            break;
          case ELK_BLANKS:
            got += "b" + std::to_string(r[3].as_int());
            break;
          case ELK_NBSP:
            got += "~" + std::to_string(r[3].as_int());
            break;
          case ELK_BREAK:
            got += "n";
            break;
          case ELK_FUNCTION:
            got += "f" + t;
            break;
          case ELK_STYLE:
            got += "s4[";
            break;
          case ELK_DEST:
            got += "s0[";
            break;
          case ELK_RAW:
            got += "r[";
            break;
          // Super and sub have the same kind and differ by the sign of their shift: above zero is
          // the sink's span 1, otherwise 2.
          case ELK_SHIFT:
            got += r[4].as_int() > 0 ? "s1[" : "s2[";
            break;
          default:
            got += "?";
        }
        // The element for a destination looks the same whether it came from braces or from a short
        // code, but the sink hears the two differently. Only the text tells them apart, so for
        // this one the "s0[" just written is replaced by "dRTF[". Another short code of this sort
        // in the table needs the condition widened.
        if (r[2].as_int() == ELK_DEST && std::string(text) == "^R/RTF'abc'") {
          got.replace(got.size() - 3, 3, "d" + t + "[");
        }
        // The opening bracket comes from the switch and the closing one from here, so the two
        // match only while the span kinds, and no others, have a child list.
        if (r[1].as_ptr() != nullptr) {
          walk(r[1].as_ptr());
          got += "]";
        }
      }
    };
    ArgRecord list = arg_object(ATTR_EL_CHILDREN, nullptr);
    object_get_attributes(manager_, 1, &list);
    walk(list.as_ptr());
    std::string want = flat.out;
    // The flat sink names a raw span "s3"; the walk "r".
    for (size_t at = want.find("s3["); at != std::string::npos; at = want.find("s3[", at)) {
      // Turns "s3[tq]" into "r[tq]". The replacement does not contain the searched text, so the
      // search can go on from the same place.
      want.replace(at, 3, "r[");
    }
    // A style code the reader reports as kind 5 is a style span as well.
    EXPECT_EQ(got, want);
  }
}

// The measured converter and the script elements read one table of texts
// alike: the element tree written in the converter's notation (runs and
// blanks as text, super and subscript groups, brace line breaks as
// "{\\line}", short-code breaks and non-breaking blanks as marks) is the
// converter's output.
TEST_F(InlineElementsTest, TheConverterAndTheElementsReadAlike) {
  // "(*ESC*)" is the long form of the escape and must be read like the "^" of the others. The
  // table keeps to kinds that the walk below can write.
  const char* texts[] = {"plain text",          "Area (km^{super 2})", "H^{sub 2}O  x",
                         "a^{super b^{sub c}}", "one^ntwo^3n",         "a^2_b",
                         "^{newline 3}x",       "(*ESC*){super 1} y",  "a^{super}b"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ASSERT_GE(put(text, {arg_int(ARG_KEEP_BLANKS, 1)}), 0);
    std::string got;
    std::function<void(void*)> walk = [&](void* list) {
      for (void* item : object_list_items(list)) {
        ArgRecord r[6] = {arg_text(ATTR_EL_TEXT, nullptr, 0), arg_object(ATTR_EL_CHILDREN, nullptr),
                          arg_int(ATTR_EL_KIND, 0),           arg_int(ATTR_EL_COUNT, 0),
                          arg_int(ATTR_EL_SHIFT, 0),          arg_int(ATTR_EL_REPEAT, 0)};
        object_get_attributes(item, 6, r);
        const std::string t(text_of(r[0]));
        switch (r[2].as_int()) {
          case ELK_TEXT:
            got += t;
            break;
          case ELK_BLANKS:
            got.append(static_cast<size_t>(r[3].as_int()), ' ');
            break;
          case ELK_NBSP:
            // In "\x03_" the escape ends before the underscore, which is no hex digit; a mark that
            // began with one of 0-9 or a-f would be swallowed into the number.
            for (int32_t k = 0; k < r[3].as_int(); ++k) got += "\x03_";
            break;
          // Only line breaks carry a repeat in this table: "^{newline 3}" has 3 and gives
          // "{\\line}" three times, while "^3n" gives its mark three times.
          case ELK_FUNCTION:
            // A short code's breaks end in two blanks; a brace function's do not.
            for (int32_t k = 0; k < r[5].as_int(); ++k)
              got += t.ends_with("  ") ? "\x03n" : "{\\line}";
            // Other functions are written as they came.
            if (r[5].as_int() == 0) got += "^{" + t + "}";
            break;
          case ELK_SHIFT:
            got += r[4].as_int() > 0 ? "{\\super " : "{\\sub ";
            // Here the group is closed in the same case that opens it, so the walk needs no
            // general step for children.
            walk(r[1].as_ptr());
            got += "}";
            break;
          // Style, destination and raw spans end up here. The "?" makes the comparison fail
          // visibly instead of dropping the element unnoticed.
          default:
            got += "?";
        }
      }
    };
    ArgRecord list = arg_object(ATTR_EL_CHILDREN, nullptr);
    object_get_attributes(manager_, 1, &list);
    walk(list.as_ptr());
    EXPECT_EQ(got, host::measured::escape_convert(text, host::measured::EscapeSyntax{}, nullptr));
  }
}

}  // namespace
}  // namespace qor::testing
