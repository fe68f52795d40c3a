// The event engine (method 2535 of the tagset document) through a document
// class of the test's own, derived from TAGSET.DOCUMENT, whose hooks record
// what the engine hands them, can fail or ask to skip, and otherwise run the
// real hooks of the document. The methods the engine invokes come from the
// host's engine trace, so the style pop (804, bound further up) shows too.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/abi/event_record.h"
#include "host/classes.h"
#include "host/document/event_trace.h"
#include "tests/modules/document_fixture.h"

namespace qor::testing {
namespace {

constexpr int32_t kEventDocBody = 34;

// The tagset of these tests: event 34 (doc_body), events by name, and a
// TRIGGER between two events.
constexpr char kEngineTagset[] =
    "DEFINE EVENT doc_body; start: put 'B'; finish: put 'b'; END;\n"
    "DEFINE EVENT output; put 'o'; END;\n"
    "DEFINE EVENT proc; put 'p'; END;\n"
    "DEFINE EVENT outer; start: put EVENT_NAME '/' STATE '/' VALUE; trigger inner finish;\n"
    "  put EVENT_NAME '/' STATE '/' VALUE; END;\n"
    "DEFINE EVENT inner; finish: put '[' EVENT_NAME '/' STATE ']'; END;\n"
    "DEFINE EVENT charset; put '[' SUPPRESS_CHARSET ']'; END;\n"
    "DEFINE EVENT stamp; put '[' TAGSET '|' OUTPUT_TYPE ']'; END;\n"
    "DEFINE EVENT owned; put '[' VALIDATED_DEVICE '|' PROC_COUNT '|' BODY_NAME ']'; END;\n"
    "DEFINE EVENT dated; put '[' DATE '|' QORLONGVERSION '|' ENCODING ']'; END;\n"
    "DEFINE EVENT defaults; put '[' ANCHOR '|' COLCOUNT '|' AUTHOR '|' OPERATOR '|' OUTPUT_NAME\n"
    "  '|' OUTPUT_LABEL ']'; END;\n";

// A slot as a hook saw it, its text copied.
struct Seen {
  int16_t key = 0;
  uint8_t type = AT_NONE;
  uint32_t length = 0;
  bool has_address = false;
  std::string text;
  int32_t integer = 0;
  double number = 0;
  bool yes = false;
};

Seen seen(const ArgRecord& r) {
  Seen s;
  s.key = r.key;
  s.type = r.type;
  s.integer = r.as_int();
  s.number = r.as_double();
  s.yes = r.as_yes();
  if (r.type == AT_TEXT) {
    s.length = r.text_length();
    s.has_address = r.address != nullptr;
    if (r.address != nullptr) s.text.assign(r.text(), r.text_length());
  }
  return s;
}

struct Failure {
  Status status = ST_OK;
  int32_t times = 0;  // -1: every time
};

// What the test class's hooks do and saw.
struct Hooks {
  std::vector<int32_t> calls;
  std::map<int32_t, Failure> fail;
  bool skip_prepare = false;
  bool skip_filter = false;
  Status filter_status = ST_OK;  // what 5105 returns when it asks to skip
  bool run_output = true;
  std::string post_pass_text;  // when set, 5602 puts it into the builder
  std::string resolve_name;    // when set, 5100 answers it as the event's name
  // Seen by 5107.
  std::vector<Seen> start;
  // Seen by 5036: the record, the extra list and the other records.
  std::vector<Seen> record;
  std::vector<Seen> extras;
  std::vector<ArgRecord> output;
  // Seen by 5602: the builder's text and the records after the builder.
  std::vector<std::string> post_pass_texts;
  std::vector<std::vector<int32_t>> post_pass_values;
  // Seen by 168 (the options of key 3885).
  void* options_given = nullptr;
  // When not 0, 5036 first fires this event on the document (once), as a
  // hook may, and then keeps the dictionary the document holds.
  int32_t nested_event = 0;
  void* dictionary_after_nested = nullptr;
};

Hooks& hooks() {
  static Hooks h;
  return h;
}

std::string builder_text(void* builder) {
  ArgRecord get = arg_text(646, nullptr, 0);
  if (builder == nullptr || object_get_attributes(builder, 1, &get) < 0 || get.address == nullptr) {
    return "";
  }
  return std::string(get.text(), get.text_length());
}

template <int32_t N>
Status hook(void* object, const BindingData* data, int32_t closure, int32_t count,
            ArgRecord* args) {
  Hooks& h = hooks();
  h.calls.push_back(N);
  auto failing = h.fail.find(N);
  if (failing != h.fail.end() && failing->second.times != 0) {
    if (failing->second.times > 0) --failing->second.times;
    return failing->second.status;
  }
  if constexpr (N == MID_HOOK_START) {
    h.start.clear();
    for (int32_t i = 0; i < count; ++i) h.start.push_back(seen(args[i]));
  }
  if constexpr (N == MID_HOOK_OUTPUT) {
    const auto* rec = static_cast<const ArgRecord*>(args[0].address);
    h.record.clear();
    for (int32_t i = 0; i < kEventRecordSlots; ++i) h.record.push_back(seen(rec[i]));
    h.extras.clear();
    const auto* extra = static_cast<const ArgRecord*>(args[1].address);
    for (uint64_t i = 0; i < args[1].length; ++i) h.extras.push_back(seen(extra[i]));
    h.output.assign(args, args + count);
    if (h.nested_event != 0) {
      ArgRecord nested = arg_int(0, h.nested_event);
      h.nested_event = 0;
      invoke_method(object, nullptr, MID_EVENT, 1, &nested);
      h.dictionary_after_nested = tagset_document_part(object)->variable_dictionary;
    }
    if (!h.run_output) return ST_OK;
  }
  if constexpr (N == MID_HOOK_POST_PASS) {
    void* builder = args[0].as_ptr();
    h.post_pass_texts.push_back(builder_text(builder));
    std::vector<int32_t> values;
    for (int32_t i = 1; i < count; ++i) values.push_back(args[i].as_int());
    h.post_pass_values.push_back(values);
    if (!h.post_pass_text.empty()) {
      ArgRecord set =
          arg_text(0, h.post_pass_text.data(), static_cast<uint32_t>(h.post_pass_text.size()));
      object_set_attributes(builder, 1, &set);
    }
  }
  if constexpr (N == MID_SET_CONTEXT) {
    h.options_given = count > 0 ? args[0].as_ptr() : nullptr;
    return ST_OK;
  }
  const Status s = invoke_method(object, data->parent, N, count, args);
  if constexpr (N == MID_HOOK_RESOLVE) {
    if (!h.resolve_name.empty()) {
      args[2] = arg_text(0, h.resolve_name.data(), static_cast<uint32_t>(h.resolve_name.size()));
    }
  }
  if constexpr (N == MID_HOOK_PREPARE) {
    if (h.skip_prepare) args[2] = arg_yesno(0, true);
  }
  if constexpr (N == MID_HOOK_FILTER) {
    if (h.skip_filter) {
      args[3] = arg_yesno(0, true);
      return h.filter_status;
    }
  }
  (void)closure;
  return s;
}

constexpr host::HostMethod kHookMethods[] = {
    {MID_HOOK_RESOLVE, &hook<MID_HOOK_RESOLVE>},
    {MID_HOOK_PREPARE, &hook<MID_HOOK_PREPARE>},
    {MID_HOOK_FILTER, &hook<MID_HOOK_FILTER>},
    {MID_HOOK_CONTRIBUTE, &hook<MID_HOOK_CONTRIBUTE>},
    {MID_HOOK_START, &hook<MID_HOOK_START>},
    {MID_HOOK_POST_PASS, &hook<MID_HOOK_POST_PASS>},
    {MID_HOOK_OUTPUT, &hook<MID_HOOK_OUTPUT>},
    {MID_HOOK_END, &hook<MID_HOOK_END>},
    {MID_HOOK_NUMBER, &hook<MID_HOOK_NUMBER>},
    {MID_HOOK_YESNO, &hook<MID_HOOK_YESNO>},
    {MID_FLUSH, &hook<MID_FLUSH>},
    {MID_SET_CONTEXT, &hook<MID_SET_CONTEXT>},
};

// The methods the engine invoked, event by event, from the host's trace.
struct Traced {
  std::string name;
  int32_t part;
  std::vector<int32_t> methods;
};
std::vector<Traced>& traced() {
  static std::vector<Traced> t;
  return t;
}
void trace_sink(void*, void*, std::string_view name, int32_t part,
                const std::vector<int32_t>& methods) {
  traced().push_back({std::string(name), part, methods});
}

class EventEngineTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    hooks() = Hooks{};
    traced().clear();
    store_tagset("tagsets.engine", kEngineTagset);
    const ClassNode* parent = nullptr;
    ASSERT_EQ(host::class_find("TAGSET", "DOCUMENT", &parent), ST_OK);
    static bool defined = false;
    if (!defined) {
      defined = true;
      ASSERT_NE(host::host_class_define({"TEST", "HOOK_DOCUMENT", "TAGSET.DOCUMENT", 0,
                                         kHookMethods, std::size(kHookMethods)}),
                nullptr);
    }
    ArgRecord name = arg_text(ARG_TAGSET_NAME, "tagsets.engine");
    ASSERT_EQ(host::object_new("test", "hook_document", &doc_, 1, &name), ST_OK);
    documents_.push_back(doc_);
    host::event_trace_set(&trace_sink, nullptr);
  }
  void TearDown() override {
    host::event_trace_set(nullptr, nullptr);
    DocumentFixture::TearDown();
  }

  // Fires 2535 with the event first and then the arguments; the hooks'
  // records and the trace start afresh.
  Status fire(ArgRecord which, std::vector<ArgRecord> arguments = {}) {
    hooks().calls.clear();
    hooks().record.clear();
    hooks().start.clear();
    hooks().post_pass_texts.clear();
    hooks().post_pass_values.clear();
    traced().clear();
    args_ = {which};
    args_.insert(args_.end(), arguments.begin(), arguments.end());
    return invoke_method(doc_, nullptr, MID_EVENT, static_cast<int32_t>(args_.size()),
                         args_.data());
  }
  Status fire34(std::vector<ArgRecord> arguments = {}) {
    return fire(arg_int(0, kEventDocBody), std::move(arguments));
  }
  std::vector<int32_t> methods() const {
    return traced().empty() ? std::vector<int32_t>() : traced().back().methods;
  }
  const Seen& slot(int32_t n) const { return hooks().record.at(static_cast<size_t>(n)); }
  // Destroys the owned document `d` and its owner; what its body file holds.
  std::string body_of_owned(void* d, Owner& o) {
    host::object_destroy(d);
    forget(d);
    free_owner(o);
    return file(dir_ + "/out/body.txt");
  }
  TagsetDocumentPart* tp() const { return tagset_document_part(doc_); }
  size_t messages_numbered(int32_t group, int32_t number) const {
    size_t n = 0;
    for (const host::Recorded& r : messages()) n += r.group == group && r.number == number;
    return n;
  }

  void* doc_ = nullptr;
  std::vector<ArgRecord> args_;
};

const std::vector<int32_t> kCleanRun = {5100, 5104, 5105, 5106, 5107, 5036, 5108};

// --- arguments into slots

struct SlotCase {
  const char* what;
  std::vector<ArgRecord> arguments;
  int32_t slot;
  int16_t key;
  uint8_t type;
  const char* text;  // for a text slot
};

TEST_F(EventEngineTest, ArgumentsFillTheirSlots) {
  static char bytes[2] = {'r', 'l'};
  ArgRecord left = arg_flag(1628, static_cast<uint8_t>(bytes[1]));
  const SlotCase cases[] = {
      {"153 goes to slot 0 under 577", {arg_text(153, "hello")}, ES_TEXT, 577, AT_TEXT, "hello"},
      {"577 itself", {arg_text(577, "x")}, ES_TEXT, 577, AT_TEXT, "x"},
      {"an empty 287 keeps its key, no text", {arg_text(287, "", 0)}, ES_VALUE, 287, AT_TEXT, ""},
      {"391 = 42 as the text of 2542", {arg_int(391, 42)}, ES_COLCOUNT, 2542, AT_TEXT, "42"},
      {"2542 as a double", {arg_double(2542, 2.5)}, ES_COLCOUNT, 2542, AT_TEXT, "2.5"},
      {"3772 = -1 leaves slot 18 empty", {arg_int(3772, -1)}, 18, 0, AT_NONE, nullptr},
      {"3772 = 7", {arg_int(3772, 7)}, 18, 3772, AT_TEXT, "7"},
      {"3890 is an integer", {arg_int(3890, 9)}, 18, 3890, AT_INT, nullptr},
      {"103 = 5", {arg_int(103, 5)}, ES_TYPE, 103, AT_TEXT, "double"},
      {"103 = 13", {arg_int(103, 13)}, ES_TYPE, 103, AT_TEXT, "bool"},
      {"103 = 9", {arg_int(103, 9)}, ES_TYPE, 103, AT_TEXT, "string"},
      {"103 = 1", {arg_int(103, 1)}, ES_TYPE, 103, AT_TEXT, "char"},
      {"103 = 3", {arg_int(103, 3)}, ES_TYPE, 103, AT_TEXT, "int"},
      {"103 as a text", {arg_text(103, "num")}, ES_TYPE, 103, AT_TEXT, "num"},
      {"103 as a double", {arg_double(103, 5)}, ES_TYPE, 103, AT_TEXT, "string"},
      {"858 = 2", {arg_int(858, 2)}, ES_SECTION, 858, AT_TEXT, "foot"},
      {"858 = 0", {arg_int(858, 0)}, ES_SECTION, 858, AT_TEXT, "head"},
      {"858 as the text body", {arg_text(858, "body")}, ES_SECTION, 858, AT_TEXT, "body"},
      {"858 = 5", {arg_int(858, 5)}, ES_SECTION, 0, AT_NONE, nullptr},
      {"858 = -1", {arg_int(858, -1)}, ES_SECTION, 0, AT_NONE, nullptr},
      {"209 then 1628", {arg_text(209, "f"), left}, 127, 1628, AT_TEXT, "l"},
      {"1628 then 209", {left, arg_text(209, "f")}, 127, 209, AT_TEXT, "f"},
      {"a later argument replaces an earlier one",
       {arg_text(268, "first"), arg_text(268, "second")},
       3,
       268,
       AT_TEXT,
       "second"},
      {"1810 keeps its text",
       {arg_text(1810, "external")},
       ES_METHOD_TEXT,
       1810,
       AT_TEXT,
       "external"},
      {"no 1810: internal", {}, ES_METHOD_TEXT, 1810, AT_TEXT, "internal"},
      {"the current stream", {}, ES_DEST_FILE, 3324, AT_TEXT, "body"},
      {"the event's name", {}, ES_EVENT_NAME, 3164, AT_TEXT, "doc_body"},
      {"the start part", {}, ES_STATE, 1324, AT_TEXT, "start"},
      {"458 = 1", {arg_int(458, 1)}, ES_STATE, 1324, AT_TEXT, "finish"},
      {"458 = -1 alone counts as the finish",
       {arg_int(458, -1)},
       ES_STATE,
       1324,
       AT_TEXT,
       "finish"},
      {"2712 sets EMPTY", {arg_int(2712, 1)}, ES_EMPTY, 845, AT_YESNO, nullptr},
      {"NO_WRAP starts as integer 0", {}, ES_NO_WRAP, 0, AT_INT, nullptr},
      {"1605 through hook 5164", {arg_int(1605, 1)}, ES_NO_WRAP, 1605, AT_YESNO, nullptr},
      {"842 through hook 5114", {arg_text(842, "2")}, ES_COLSPAN, 842, AT_DOUBLE, nullptr},
      {"924 as a double is copied", {arg_double(924, 2.5)}, ES_HEIGHT, 924, AT_DOUBLE, nullptr},
      {"924 as an integer goes through 5114",
       {arg_int(924, 3)},
       ES_HEIGHT,
       924,
       AT_DOUBLE,
       nullptr},
      {"811 = 0 is ignored", {arg_int(811, 0)}, 23, 0, AT_NONE, nullptr},
      {"2713 = -1 is ignored", {arg_int(2713, -1)}, 20, 0, AT_NONE, nullptr},
      {"2754 = -1 is ignored", {arg_int(2754, -1)}, 40, 0, AT_NONE, nullptr},
      {"1989 = -1 is ignored", {arg_int(1989, -1)}, 19, 0, AT_NONE, nullptr},
      {"1989 = 2 through 5114", {arg_int(1989, 2)}, 19, 1989, AT_DOUBLE, nullptr},
      {"3894 = 0 is ignored", {arg_int(3894, 0)}, 119, 0, AT_NONE, nullptr},
      {"3889 = 0 is ignored", {arg_int(3889, 0)}, 133, 0, AT_NONE, nullptr},
      {"3889 = 2", {arg_int(3889, 2)}, 133, 3889, AT_INT, nullptr},
      {"1371 is an integer", {arg_int(1371, 4)}, 14, 1371, AT_INT, nullptr},
      {"231 as an integer", {arg_int(231, 2)}, 110, 231, AT_INT, nullptr},
      {"2539 only as a text", {arg_int(2539, 2)}, 16, 0, AT_NONE, nullptr},
      {"220 is a byte", {arg_flag(220, 'y')}, 151, 220, AT_FLAG, nullptr},
      // Texts of another type: a number becomes its text, anything else the
      // empty text, never the record's words read as an address.
      {"287 as an integer", {arg_int(287, 12)}, ES_VALUE, 287, AT_TEXT, "12"},
      {"153 as a double", {arg_double(153, 0.5)}, ES_TEXT, 577, AT_TEXT, "0.5"},
      {"287 as an object", {arg_object(287, &bytes)}, ES_VALUE, 287, AT_TEXT, ""},
      {"268 as an integer", {arg_int(268, 5)}, 3, 268, AT_TEXT, "5"},
      {"268 as a pointer", {arg_pointer(268, &bytes)}, 3, 268, AT_TEXT, ""},
      {"2211 as a yes/no", {arg_yesno(2211, true)}, 17, 2211, AT_TEXT, ""},
      // Whole numbers in any numeric form; a number as a double.
      {"1371 as a double", {arg_double(1371, 4.9)}, 14, 1371, AT_INT, nullptr},
      {"3895 as a huge double", {arg_double(3895, 1e20)}, 163, 3895, AT_INT, nullptr},
      {"5466 as an integer", {arg_int(5466, 7)}, 194, 5466, AT_DOUBLE, nullptr},
      // Keys the engine ignores or keeps aside do not reach a slot.
      {"key 139 is ignored", {arg_text(139, "x")}, ES_NAME, 0, AT_NONE, nullptr},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(fire34(c.arguments), ST_OK);
    ASSERT_EQ(hooks().record.size(), static_cast<size_t>(kEventRecordSlots));
    const Seen& s = slot(c.slot);
    EXPECT_EQ(s.key, c.key);
    EXPECT_EQ(s.type, c.type);
    if (c.text != nullptr) {
      EXPECT_EQ(s.text, c.text);
      EXPECT_EQ(s.length, std::strlen(c.text));
    }
  }
  // The numbers those forms hold.
  ASSERT_EQ(fire34({arg_double(1371, 4.9), arg_double(3895, 1e20), arg_int(5466, 7),
                    arg_double(458, 1.0)}),
            ST_OK);
  EXPECT_EQ(slot(14).integer, 4);
  EXPECT_EQ(slot(163).integer, INT32_MAX);
  EXPECT_DOUBLE_EQ(slot(194).number, 7.0);
  EXPECT_EQ(slot(ES_STATE).text, "finish");
}

TEST_F(EventEngineTest, EveryNumberGivenAsATextKeepsItsText) {
  // Thirty text slots given numbers in one event: each keeps its own digits.
  constexpr std::pair<int16_t, int32_t> kTextSlots[] = {
      {268, 3},    {784, 6},    {2211, 17},  {292, 36},   {1030, 46},  {1645, 47},
      {1646, 48},  {1586, 49},  {2982, 88},  {2984, 89},  {2985, 90},  {1446, 93},
      {3250, 111}, {1583, 113}, {3328, 115}, {3330, 116}, {3331, 117}, {3339, 118},
      {3354, 120}, {3359, 122}, {3469, 134}, {3470, 135}, {1996, 136}, {3472, 137},
      {2209, 140}, {3095, 148}, {4177, 166}, {1786, 167}, {4246, 168}, {4247, 169}};
  std::vector<ArgRecord> numbers;
  for (const auto& [key, n] : kTextSlots) numbers.push_back(arg_int(key, n * 11));
  numbers.push_back(arg_int(551, 5));  // into the extra list as a text
  numbers.push_back(arg_double(380, 1.5));
  ASSERT_EQ(fire34(numbers), ST_OK);
  for (const auto& [key, n] : kTextSlots) {
    EXPECT_EQ(slot(n).key, key);
    EXPECT_EQ(slot(n).text, std::to_string(n * 11)) << key;
  }
  EXPECT_EQ(hooks().extras.at(0).text, "5");
  EXPECT_EQ(hooks().start.at(4).text, "");  // 380 takes a text, an object or a string only
}

TEST_F(EventEngineTest, EveryEventStartsFromAClearedRecord) {
  ASSERT_EQ(fire34({arg_text(287, "v"), arg_text(153, "t"), arg_int(858, 2), arg_int(3895, 9)}),
            ST_OK);
  EXPECT_EQ(slot(ES_VALUE).text, "v");
  ASSERT_EQ(fire34(), ST_OK);
  for (int32_t n : {int32_t{ES_VALUE}, int32_t{ES_TEXT}, int32_t{ES_SECTION}, int32_t{163}}) {
    EXPECT_EQ(slot(n).type, AT_NONE) << n;
    EXPECT_EQ(slot(n).key, 0) << n;
  }
}

TEST_F(EventEngineTest, TextKeysThroughBuildersAndTheEventsText) {
  // Key 153: slot 0 under 577, and the same text is the event's text for 5107.
  ASSERT_EQ(fire34({arg_text(153, "hello")}), ST_OK);
  ASSERT_EQ(hooks().start.size(), 10u);
  EXPECT_EQ(hooks().start[8].key, 153);
  EXPECT_EQ(hooks().start[8].text, "hello");
  EXPECT_EQ(hooks().start[0].integer, 1);  // the start part
  // An empty 287 makes no builder: with the post-pass on, nothing is passed.
  ASSERT_EQ(fire34({arg_int(818, 0), arg_text(287, "", 0)}), ST_OK);
  EXPECT_TRUE(hooks().post_pass_texts.empty());
  EXPECT_EQ(slot(ES_VALUE).key, 287);
  EXPECT_TRUE(slot(ES_VALUE).has_address);
  // 458 = -1 becomes 1 when a text follows it, and stays -1 otherwise.
  ASSERT_EQ(fire34({arg_int(458, -1), arg_text(287, "v")}), ST_OK);
  EXPECT_EQ(hooks().output.at(6).as_int(), 1);
  EXPECT_EQ(hooks().start[0].integer, 0);
  ASSERT_EQ(fire34({arg_int(458, -1)}), ST_OK);
  EXPECT_EQ(hooks().output.at(6).as_int(), -1);
  ASSERT_EQ(fire34({arg_int(458, -1), arg_text(3357, "u")}), ST_OK);
  EXPECT_EQ(hooks().output.at(6).as_int(), 1);
}

TEST_F(EventEngineTest, PostPassInItsOrderWithTheTextsItReturns) {
  hooks().post_pass_text = "changed";
  ASSERT_EQ(fire34({arg_int(818, 0), arg_text(138, "n"), arg_text(287, "v"), arg_int(396, 3),
                    arg_text(296, "l"), arg_int(3772, 12), arg_int(917, 4)}),
            ST_OK);
  // 296 (bit 1) before 287 (bit 4) before 138 (bit 256).
  EXPECT_EQ(hooks().post_pass_texts, (std::vector<std::string>{"l", "v", "n"}));
  ASSERT_EQ(hooks().post_pass_values.size(), 3u);
  // {442: 0}, {396: bit when after 396}, {3769: 396 value}, {278: 3772}, {917}, {1779}.
  EXPECT_EQ(hooks().post_pass_values[0], (std::vector<int32_t>{0, 1, 3, 12, 4, 0}));
  EXPECT_EQ(hooks().post_pass_values[1], (std::vector<int32_t>{0, 0, 3, 12, 4, 0}));
  EXPECT_EQ(hooks().post_pass_values[2], (std::vector<int32_t>{0, 0, 3, 12, 4, 0}));
  for (int32_t n : {int32_t{ES_NAME}, int32_t{ES_VALUE}, int32_t{ES_LABEL}}) {
    EXPECT_EQ(slot(n).text, "changed") << n;
  }
  EXPECT_EQ(slot(ES_VALUE).key, 287);
  // Without 818 = 0 nothing is passed.
  ASSERT_EQ(fire34({arg_text(287, "v")}), ST_OK);
  EXPECT_TRUE(hooks().post_pass_texts.empty());
  EXPECT_EQ(slot(ES_VALUE).text, "v");
}

TEST_F(EventEngineTest, KeysThatActOnTheDocument) {
  // 391 = 42: slot 21, the document's 2542, and the caller's record renamed.
  ASSERT_EQ(fire34({arg_int(391, 42)}), ST_OK);
  EXPECT_EQ(text_attr(doc_, 2542), "42");
  EXPECT_EQ(args_[1].key, 2542);
  // Events named output (any case) set 2942 and 2943 from 138 and 296.
  ASSERT_EQ(fire(arg_text(0, "Output"), {arg_text(138, "the name"), arg_text(296, "a label")}),
            ST_OK);
  EXPECT_EQ(text_attr(doc_, 2942), "the name");
  EXPECT_EQ(text_attr(doc_, 2943), "a label");
  // ... and slots 50 and 51 carry them to 5036.
  EXPECT_EQ(slot(50).text, "the name");
  EXPECT_EQ(slot(51).text, "a label");
  // Another event's 138 leaves 2942 alone.
  ASSERT_EQ(fire34({arg_text(138, "other")}), ST_OK);
  EXPECT_EQ(text_attr(doc_, 2942), "the name");
  // An event named proc sets 946 from slot 2, which slot 58 then shows.
  ASSERT_EQ(fire(arg_text(0, "PROC"), {arg_text(138, "means")}), ST_OK);
  EXPECT_EQ(text_attr(doc_, 946), "means");
  ASSERT_EQ(fire34(), ST_OK);
  EXPECT_EQ(slot(58).key, 946);
  EXPECT_EQ(slot(58).text, "means");
  // The arguments of an event the tagset lacks still act; no error.
  ASSERT_EQ(fire(arg_text(0, "nosuch"), {arg_int(391, 7)}), ST_OK);
  EXPECT_EQ(text_attr(doc_, 2542), "7");
  EXPECT_EQ(methods(), (std::vector<int32_t>{5100, 5108}));
  EXPECT_TRUE(messages().empty());
  // The variable-lookup fields last for the event only.
  int context = 0;
  ASSERT_EQ(fire34({arg_pointer(2485, &context)}), ST_OK);
  EXPECT_EQ(tp()->variable_lookup_context, &context);
  ASSERT_EQ(fire34(), ST_OK);
  EXPECT_EQ(tp()->variable_lookup_context, nullptr);
}

TEST_F(EventEngineTest, EventSettingsReachTheHooks) {
  const std::vector<ArgRecord> settings = {
      arg_int(2724, 3), arg_int(2761, 4),       arg_int(2541, 5),         arg_int(4924, 6),
      arg_int(2712, 7), arg_text(380, "Style"), arg_object(380, &hooks())};
  ASSERT_EQ(fire34(settings), ST_OK);
  const std::vector<Seen>& start = hooks().start;
  EXPECT_EQ(start.at(3).integer, static_cast<int32_t>(reinterpret_cast<uintptr_t>(&hooks())));
  EXPECT_EQ(start.at(4).key, 380);
  EXPECT_EQ(start.at(4).text, "Style");
  EXPECT_EQ(start.at(5).integer, 3);
  EXPECT_EQ(start.at(6).integer, 4);
  EXPECT_EQ(start.at(7).integer, 5);
  EXPECT_EQ(hooks().output.at(8).as_int(), 6);
  EXPECT_EQ(hooks().output.at(7).as_int(), 7);
  EXPECT_TRUE(slot(ES_EMPTY).yes);
  // A host string value under 380 gives its text as the style text.
  HostString* pooled = host_string_intern(nullptr, "Pooled", 6);
  ASSERT_EQ(fire34({arg_string(380, pooled)}), ST_OK);
  EXPECT_EQ(hooks().start.at(4).text, "Pooled");
  // A style reset clears the style text and object and makes 2761 1.
  std::vector<ArgRecord> reset = settings;
  reset.push_back(arg_yesno(5312, true));
  ASSERT_EQ(fire34(reset), ST_OK);
  EXPECT_EQ(hooks().start.at(3).integer, 0);
  EXPECT_EQ(hooks().start.at(4).length, 0u);
  EXPECT_EQ(hooks().start.at(6).integer, 1);
  tp()->value_count = 0;
  generic_document_part(doc_)->style_scope_depth = 0;
}

TEST_F(EventEngineTest, OptionsGoToTheObjectOfKey3885) {
  ASSERT_EQ(fire34({arg_object(3885, doc_)}), ST_OK);
  EXPECT_NE(tp()->options_array, nullptr);
  EXPECT_EQ(hooks().options_given, tp()->options_array);
  // Its failure ends the reading: no 5104 and on, and no pop due at a start.
  hooks().fail[MID_SET_CONTEXT] = {-9, -1};
  EXPECT_EQ(fire34({arg_object(3885, doc_)}), -9);
  EXPECT_EQ(methods(), (std::vector<int32_t>{5100, 5108}));
}

TEST_F(EventEngineTest, AddressKeysTakeOnlyAddresses) {
  // Words of another type under a key that wants an address or an object
  // are never used as one.
  GenericDocumentPart* g = generic_document_part(doc_);
  ArgRecord* before = g->style_record;
  ASSERT_EQ(fire34({arg_int(2479, 0x1234), arg_int(3027, 0x1234), arg_int(764, 0x1234),
                    arg_int(3110, 0x1234)}),
            ST_OK);
  EXPECT_EQ(g->style_record, before);
  EXPECT_EQ(hooks().start.at(7).integer, 0);  // 2541 not set by an ignored 2479
  EXPECT_EQ(slot(215).type, AT_NONE);
  EXPECT_NE(fire34({arg_int(3885, 0x1234)}), ST_OK);
  tp()->value_count = 0;
}

TEST_F(EventEngineTest, StyleRecordOfKey2479IsTheEventsOnly) {
  ArgRecord lent[kStyleRecordEntries] = {};
  ArgRecord own[kStyleRecordEntries] = {};
  GenericDocumentPart* g = generic_document_part(doc_);
  // A document without a record has none again after the event.
  g->style_record = nullptr;
  ASSERT_EQ(fire34({arg_pointer(2479, lent)}), ST_OK);
  EXPECT_EQ(g->style_record, nullptr);
  EXPECT_TRUE(hooks().start.at(1).yes == false);  // nothing was replaced
  EXPECT_EQ(hooks().start.at(7).integer, 1);      // 2541 became 1
  // One with a record gets its own back.
  g->style_record = own;
  ASSERT_EQ(fire34({arg_pointer(2479, lent)}), ST_OK);
  EXPECT_EQ(g->style_record, own);
  EXPECT_TRUE(hooks().start.at(1).yes);
}

TEST_F(EventEngineTest, ContinuationsAndTheExtraList) {
  // A 174 record ends its array; reading goes on in the array it addresses.
  ArgRecord more[2] = {arg_text(138, "read"), arg_int(675, 4)};
  ASSERT_EQ(fire34({arg_text(287, "first"), arg_ref(ARG_MORE, more, 2), arg_text(296, "unread")}),
            ST_OK);
  EXPECT_EQ(slot(ES_VALUE).text, "first");
  EXPECT_EQ(slot(ES_NAME).text, "read");
  EXPECT_EQ(slot(ES_LABEL).type, AT_NONE);
  // A nested 675 goes to the extra list but not to 5036's 675 value.
  ASSERT_EQ(hooks().extras.size(), 1u);
  EXPECT_EQ(hooks().extras[0].key, 675);
  EXPECT_EQ(hooks().output.at(10).as_int(), 0);
  ASSERT_EQ(fire34({arg_int(675, 4), arg_int(690, 6), arg_int(551, 9), arg_int(1779, 1)}), ST_OK);
  EXPECT_EQ(hooks().output.at(10).as_int(), 4);
  EXPECT_EQ(hooks().output.at(9).as_int(), 6);
  ASSERT_EQ(hooks().extras.size(), 4u);
  EXPECT_EQ(hooks().extras[2].type, AT_TEXT);  // 551 goes in as a text
  EXPECT_EQ(hooks().extras[2].text, "9");

  // 25 unknown keys fill the list; more are dropped with one message.
  for (int32_t n : {25, 26, 40}) {
    SCOPED_TRACE(n);
    host::host_records_clear();
    std::vector<ArgRecord> unknown;
    for (int32_t i = 0; i < n; ++i) unknown.push_back(arg_int(static_cast<int16_t>(7000 + i), i));
    ASSERT_EQ(fire34(unknown), ST_OK);
    ASSERT_EQ(hooks().extras.size(), 25u);
    EXPECT_EQ(hooks().extras[24].key, 7024);
    EXPECT_EQ(hooks().output.at(1).length, 25u);
    EXPECT_EQ(messages_numbered(990, 241), n > 25 ? 1u : 0u);
  }
}

TEST_F(EventEngineTest, NameOfThreeHundredBytesKeepsTheFirst256) {
  const std::string name(300, 'e');
  // An event the tagset lacks: the arguments act, 5108 runs, no error.
  ASSERT_EQ(fire(arg_text(0, name.data(), 300), {arg_int(391, 3)}), ST_OK);
  EXPECT_EQ(methods(), (std::vector<int32_t>{5100, 5108}));
  EXPECT_EQ(text_attr(doc_, 2542), "3");
  ASSERT_EQ(traced().size(), 1u);
  EXPECT_EQ(traced()[0].name, name.substr(0, 256));
  // A resolver that answers a name of 300 bytes for an event it found.
  hooks().resolve_name = name;
  ASSERT_EQ(fire34(), ST_OK);
  EXPECT_EQ(slot(ES_EVENT_NAME).key, 3164);
  EXPECT_EQ(slot(ES_EVENT_NAME).length, 256u);
  EXPECT_EQ(slot(ES_EVENT_NAME).text, name.substr(0, 256));
}

// --- the hooks' order, the style pop and the status

TEST_F(EventEngineTest, HookOrderOfEvent34) {
  ASSERT_EQ(fire34(), ST_OK);
  EXPECT_EQ(methods(), kCleanRun);
  EXPECT_EQ(hooks().calls, kCleanRun);
  EXPECT_EQ(traced().back().name, "doc_body");
  EXPECT_EQ(traced().back().part, 0);
  EXPECT_EQ(slot(ES_STATE).text, "start");
  EXPECT_EQ(slot(ES_METHOD_TEXT).text, "internal");
  EXPECT_EQ(slot(ES_DEST_FILE).text, "body");
  // The start pushed one entry (no style: 0); its finish pops it without 804.
  EXPECT_EQ(tp()->value_count, 1);
  ASSERT_EQ(fire34({arg_int(458, 1)}), ST_OK);
  EXPECT_EQ(methods(), kCleanRun);
  EXPECT_EQ(tp()->value_count, 0);
  host::object_destroy(doc_);
  forget(doc_);
  EXPECT_EQ(file(dir_ + "/out/body.txt"), "Bb");
}

TEST_F(EventEngineTest, StylePopAtTheFinish) {
  struct Case {
    const char* what;
    std::vector<ArgRecord> start;   // arguments of the start part
    std::vector<ArgRecord> finish;  // arguments of the finish part (458 = 1 added)
    std::vector<int32_t> after_output;
    int32_t count_after;
  };
  const Case cases[] = {
      {"a scope opened: 5108, 804, 5108", {arg_text(380, "Body")}, {}, {5036, 5108, 804, 5108}, 0},
      {"no scope: the entry goes without 804", {}, {}, {5036, 5108}, 0},
      {"2442 = 0: no pop", {arg_text(380, "Body")}, {arg_int(2442, 0)}, {5036, 5108}, 1},
      {"2442 = 0 with 2712: still no pop",
       {arg_text(380, "Body")},
       {arg_int(2442, 0), arg_int(2712, 1)},
       {5036, 5108},
       1},
      {"2541 = 1 keeps the finish's pop for the start",
       {arg_text(380, "Body")},
       {arg_int(2541, 1)},
       {5036, 5108},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tp()->value_count = 0;
    ASSERT_EQ(fire34(c.start), ST_OK);
    ASSERT_EQ(tp()->value_count, 1);
    std::vector<ArgRecord> finish = c.finish;
    finish.insert(finish.begin(), arg_int(458, 1));
    ASSERT_EQ(fire34(finish), ST_OK);
    const std::vector<int32_t> m = methods();
    ASSERT_GE(m.size(), c.after_output.size());
    EXPECT_EQ(
        std::vector<int32_t>(m.end() - static_cast<ptrdiff_t>(c.after_output.size()), m.end()),
        c.after_output);
    EXPECT_EQ(tp()->value_count, c.count_after);
  }
  tp()->value_count = 0;
  generic_document_part(doc_)->style_scope_depth = 0;
}

TEST_F(EventEngineTest, PopOnAnEmptyStackFlushes) {
  ASSERT_EQ(tp()->value_count, 0);
  ASSERT_EQ(fire34({arg_int(458, 1)}), ST_OK);
  EXPECT_EQ(methods(), (std::vector<int32_t>{5100, 5104, 5105, 5106, 5107, 5036, 850, 5108}));
  EXPECT_EQ(tp()->value_count, 0);
  EXPECT_EQ(messages_numbered(580, 524), 1u);
  // An event fired in one call pops the entry its start pushed.
  host::host_records_clear();
  ASSERT_EQ(fire34({arg_int(2712, 1)}), ST_OK);
  EXPECT_EQ(methods(), kCleanRun);
  EXPECT_EQ(tp()->value_count, 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(EventEngineTest, SkipsAndFailuresEndTheEventAsTheirStepSays) {
  constexpr Status S = -77;
  struct Case {
    const char* what;
    void (*arrange)(Hooks&);
    std::vector<ArgRecord> arguments;
    int32_t stack;  // entries on the stack before (all nonzero)
    Status status;
    std::vector<int32_t> methods;
    int32_t count_after;
  };
  const Case cases[] = {
      {"5104 skip: no 5105 to 5036, no pop",
       [](Hooks& h) { h.skip_prepare = true; },
       {arg_int(458, 1)},
       1,
       ST_OK,
       {5100, 5104, 5108},
       1},
      {"5105 skip",
       [](Hooks& h) { h.skip_filter = true; },
       {arg_int(458, 1)},
       1,
       ST_OK,
       {5100, 5104, 5105, 5108},
       1},
      {"5105 skip returns its status",
       [](Hooks& h) {
         h.skip_filter = true;
         h.filter_status = S;
       },
       {},
       0,
       S,
       {5100, 5104, 5105, 5108},
       0},
      {"5100 fails",
       [](Hooks& h) {
         h.fail[5100] = {S, -1};
       },
       {arg_int(458, 1)},
       1,
       S,
       {5100, 5108},
       1},
      {"5104 fails: the pop still runs",
       [](Hooks& h) {
         h.fail[5104] = {S, -1};
       },
       {arg_int(458, 1)},
       1,
       S,
       {5100, 5104, 5108, 804, 5108},
       0},
      {"5107 fails: no 5602, no 5036, no pop",
       [](Hooks& h) {
         h.fail[5107] = {S, -1};
       },
       {arg_int(458, 1), arg_int(818, 0), arg_text(287, "v")},
       1,
       S,
       {5100, 5104, 5105, 5106, 5107, 5108},
       1},
      {"5036 fails after a clean run",
       [](Hooks& h) {
         h.fail[5036] = {S, -1};
       },
       {},
       0,
       S,
       kCleanRun,
       1},
      {"a failing 5114 ends the reading",
       [](Hooks& h) {
         h.fail[5114] = {S, -1};
       },
       {arg_int(458, 1), arg_int(842, 2), arg_text(287, "v")},
       1,
       S,
       {5100, 5114, 5108, 804, 5108},
       0},
      // The end: a failing 5108 is tried once more and its failure returned.
      {"5108 fails once",
       [](Hooks& h) {
         h.fail[5108] = {S, 1};
       },
       {},
       0,
       S,
       {5100, 5104, 5105, 5106, 5107, 5036, 5108, 5108},
       1},
      {"5108 keeps failing",
       [](Hooks& h) {
         h.fail[5108] = {S, -1};
       },
       {},
       0,
       S,
       {5100, 5104, 5105, 5106, 5107, 5036, 5108, 5108},
       1},
      // A failed pop is retried on the same entry, never on a second one.
      {"the pop's 5108 fails once",
       [](Hooks& h) {
         h.fail[5108] = {S, 1};
       },
       {arg_int(458, 1)},
       2,
       S,
       {5100, 5104, 5105, 5106, 5107, 5036, 5108, 804, 5108, 5108},
       1},
      {"the pop's 5108 keeps failing",
       [](Hooks& h) {
         h.fail[5108] = {S, -1};
       },
       {arg_int(458, 1)},
       2,
       S,
       {5100, 5104, 5105, 5106, 5107, 5036, 5108, 804, 5108, 5108, 5108},
       1},
      // The output's failure beside an earlier one: the earlier is returned.
      {"5036 and the end fail",
       [](Hooks& h) {
         h.fail[5036] = {-78, -1};
         h.fail[5108] = {S, -1};
       },
       {},
       0,
       S,
       {5100, 5104, 5105, 5106, 5107, 5036, 5108, 5108},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hooks() = Hooks{};
    c.arrange(hooks());
    tp()->value_count = c.stack;
    for (int32_t i = 0; i < c.stack; ++i) tp()->value_stack[i] = 1;
    // Each 804 closes one style scope of the document, never more.
    GenericDocumentPart* g = generic_document_part(doc_);
    g->style_scope_depth = 5;
    host::host_records_clear();
    EXPECT_EQ(fire34(c.arguments), c.status);
    EXPECT_EQ(methods(), c.methods);
    EXPECT_EQ(tp()->value_count, c.count_after);
    EXPECT_EQ(g->style_scope_depth, 5 - std::count(c.methods.begin(), c.methods.end(), 804));
  }
  // When both failed, the output's status was reported.
  bool reported = false;
  for (const host::Recorded& r : host::host_records()) {
    reported |= r.kind == host::RecordKind::Status && r.status == -78;
  }
  EXPECT_TRUE(reported);
  hooks() = Hooks{};
  tp()->value_count = 0;
}

TEST_F(EventEngineTest, FailingFlushOnAnEmptyStack) {
  constexpr Status S = -79;
  // Fails once: the second flush succeeds, says 580/524, and its status is
  // not allowed to hide the first failure.
  hooks().fail[850] = {S, 1};
  EXPECT_EQ(fire34({arg_int(458, 1)}), S);
  EXPECT_EQ(methods(), (std::vector<int32_t>{5100, 5104, 5105, 5106, 5107, 5036, 850, 850, 5108}));
  EXPECT_EQ(tp()->value_count, 0);
  EXPECT_EQ(messages_numbered(580, 524), 1u);
  // Keeps failing: two tries, no message, the count never below 0.
  host::host_records_clear();
  hooks().fail[850] = {S, -1};
  EXPECT_EQ(fire34({arg_int(458, 1)}), S);
  EXPECT_EQ(methods(), (std::vector<int32_t>{5100, 5104, 5105, 5106, 5107, 5036, 850, 850, 5108}));
  EXPECT_EQ(tp()->value_count, 0);
  EXPECT_EQ(messages_numbered(580, 524), 0u);
}

TEST_F(EventEngineTest, OwnersVariablesFillTheirSlots) {
  Owner o = make_owner("tagsets.engine");
  ArgRecord created = arg_object(ARG_OWNER, o.object);
  void* d = nullptr;
  ASSERT_EQ(host::object_new("test", "hook_document", &d, 1, &created), ST_OK);
  ArgRecord texts[] = {arg_text(2610, "a2610"), arg_text(2834, "a2834"), arg_text(2608, "author"),
                       arg_text(1008, "body.html"), arg_text(555, "owner anchor")};
  ASSERT_EQ(object_set_attributes(o.object, static_cast<int32_t>(std::size(texts)), texts), ST_OK);
  auto fire_owned = [&](std::vector<ArgRecord> arguments) {
    hooks().record.clear();
    std::vector<ArgRecord> a = {arg_int(0, kEventDocBody)};
    a.insert(a.end(), arguments.begin(), arguments.end());
    return invoke_method(d, nullptr, MID_EVENT, static_cast<int32_t>(a.size()), a.data());
  };
  ASSERT_EQ(fire_owned({}), ST_OK);
  EXPECT_EQ(slot(205).key, 2610);
  EXPECT_EQ(slot(205).text, "a2610");
  EXPECT_EQ(slot(208).text, "a2834");
  EXPECT_EQ(slot(206).key, 4020);  // the owner holds no text: empty under its key
  EXPECT_EQ(slot(206).length, 0u);
  EXPECT_EQ(slot(31).text, "author");
  EXPECT_EQ(slot(65).key, 1008);
  EXPECT_EQ(slot(65).text, "body.html");
  EXPECT_EQ(slot(ES_ANCHOR).text, "owner anchor");
  // An argument's anchor holds over the owner's.
  ASSERT_EQ(fire_owned({arg_text(555, "given")}), ST_OK);
  EXPECT_EQ(slot(ES_ANCHOR).text, "given");
  // The owner's texts as they are at each event, not as first read.
  ArgRecord changed[] = {arg_text(2610, "b2610"), arg_text(4020, "a4020"), arg_text(555, "")};
  ASSERT_EQ(object_set_attributes(o.object, 3, changed), ST_OK);
  ASSERT_EQ(fire_owned({}), ST_OK);
  EXPECT_EQ(slot(205).text, "b2610");
  EXPECT_EQ(slot(206).text, "a4020");
  EXPECT_EQ(slot(ES_ANCHOR).length, 0u);
  host::object_destroy(d);
  free_owner(o);
}

TEST_F(EventEngineTest, OwnersValuesOfOneEventAreGoneAtTheNext) {
  // A plain tagset document: its own 5106 writes the owner's values.
  Owner o = make_owner("tagsets.engine");
  void* d = document({arg_object(ARG_OWNER, o.object)});
  ASSERT_NE(d, nullptr);
  ArgRecord charset = arg_int(3489, 1);
  ArgRecord name = arg_text(0, "charset");
  ASSERT_EQ(object_set_attributes(o.object, 1, &charset), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 1, &name), ST_OK);
  charset = arg_int(3489, 0);
  ASSERT_EQ(object_set_attributes(o.object, 1, &charset), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 1, &name), ST_OK);
  host::object_destroy(d);
  forget(d);
  free_owner(o);
  EXPECT_EQ(file(dir_ + "/out/body.txt"), "[1][]");
}

TEST_F(EventEngineTest, OwnersChangesBetweenEventsShowInTheNextEvent) {
  // Each event writes the owner's values as they are when it runs, however
  // the owner came to hold them.
  Owner first = make_owner("tagsets.engine");
  Owner second = make_owner("tagsets.engine");
  void* d = document({arg_object(ARG_OWNER, first.object)});
  ASSERT_NE(d, nullptr);
  auto set = [](void* object, ArgRecord r) {
    EXPECT_EQ(object_set_attributes(object, 1, &r), ST_OK);
  };
  void* third = nullptr;
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* written;
  };
  const Case cases[] = {
      {"values first set",
       [&] {
         set(first.object, arg_text(4950, "dev1"));
         set(first.object, arg_int(945, 1));
         set(first.object, arg_text(1008, "a.html"));
       },
       "[dev1|1|a.html]"},
      {"nothing changed", [] {}, "[dev1|1|a.html]"},
      {"a text replaced", [&] { set(first.object, arg_text(4950, "dev2")); }, "[dev2|1|a.html]"},
      {"a number replaced", [&] { set(first.object, arg_int(945, 2)); }, "[dev2|2|a.html]"},
      {"a text emptied", [&] { set(first.object, arg_text(1008, "")); }, "[dev2|2|]"},
      {"several in one call",
       [&] {
         ArgRecord both[] = {arg_text(4950, "dev3"), arg_text(1008, "b.html")};
         EXPECT_EQ(object_set_attributes(first.object, 2, both), ST_OK);
       },
       "[dev3|2|b.html]"},
      {"another owner",
       [&] {
         set(second.object, arg_text(4950, "other"));
         set(second.object, arg_int(945, 7));
         set(d, arg_object(ARG_OWNER, second.object));
       },
       "[other|7|]"},
      {"the former owner changed", [&] { set(first.object, arg_text(4950, "dev4")); },
       "[other|7|]"},
      {"back to the first owner", [&] { set(d, arg_object(ARG_OWNER, first.object)); },
       "[dev4|2|b.html]"},
      {"a new owner in the place of a destroyed one",
       [&] {
         fake_owner_destroy(second.object);
         second.object = nullptr;
         third = fake_owner_new();
         set(d, arg_object(ARG_OWNER, third));
       },
       "[|0|]"},
  };
  std::string expected;
  ArgRecord name = arg_text(0, "owned");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 1, &name), ST_OK);
    expected += c.written;
  }
  host::object_destroy(d);
  forget(d);
  fake_owner_destroy(third);
  free_owner(first);
  free_owner(second);
  EXPECT_EQ(file(dir_ + "/out/body.txt"), expected);
}

TEST_F(EventEngineTest, OwnersValuesStayWithTheEventsOfTheirOwnersDocuments) {
  // A document with an owner and the test document without one take turns:
  // the second never sees the first's owner values.
  Owner o = make_owner("tagsets.engine");
  void* plain = document({arg_object(ARG_OWNER, o.object)});
  ASSERT_NE(plain, nullptr);
  ArgRecord values[] = {arg_text(4950, "dev"), arg_text(1008, "a.html"), arg_int(945, 3)};
  ASSERT_EQ(object_set_attributes(o.object, 3, values), ST_OK);
  ArgRecord owned = arg_text(0, "owned");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(invoke_method(plain, nullptr, MID_EVENT, 1, &owned), ST_OK);
    ASSERT_EQ(fire34(), ST_OK);
    for (int32_t s : {53, 65, 173}) EXPECT_EQ(slot(s).type, AT_NONE) << s;
  }
  // An argument for a slot that the owner fills gives way to the owner's
  // value, in its own event and in the next.
  ArgRecord given[] = {arg_text(0, "owned"), arg_text(6600, "given.html")};
  ASSERT_EQ(invoke_method(plain, nullptr, MID_EVENT, 2, given), ST_OK);
  ASSERT_EQ(invoke_method(plain, nullptr, MID_EVENT, 1, &owned), ST_OK);
  host::object_destroy(plain);
  forget(plain);
  free_owner(o);
  EXPECT_EQ(file(dir_ + "/out/body.txt"),
            "[dev|3|a.html][dev|3|a.html][dev|3|a.html][dev|3|a.html]");
}

// Fires on `d` the named event, one the tagset lacks and the named event
// again, then the named event once after each value of setting 6766 in turn.
void fire_around_6766(void* d, const char* event, std::initializer_list<int32_t> settings) {
  ArgRecord named = arg_text(0, event);
  ArgRecord none = arg_text(0, "nosuch");
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 1, &named), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 1, &none), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 1, &named), ST_OK);
  for (const int32_t value : settings) {
    ArgRecord setting = arg_int(6766, value);
    ASSERT_EQ(object_set_attributes(d, 1, &setting), ST_OK);
    ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 1, &named), ST_OK);
  }
}

TEST_F(EventEngineTest, DocumentsVariablesOfOneEventAreGoneWhenTheNextHasNone) {
  // Plain tagset documents: the first writes its variables; an event the
  // tagset lacks comes between; with setting 6766 = 1 the slots are empty.
  void* d = named_document("tagsets.engine");
  ASSERT_NE(d, nullptr);
  fire_around_6766(d, "stamp", {1});
  host::object_destroy(d);
  forget(d);
  EXPECT_EQ(file(dir_ + "/out/body.txt"), "[tagsets.engine|][tagsets.engine|][|]");
}

TEST_F(EventEngineTest, DocumentsVariablesOfAnOwnedDocumentAreGoneWhenTheNextHasNone) {
  // A plain document with an owner (its own 5106, as a run has it): the
  // document's variables and the owner's texts of one event, an event the
  // tagset lacks, then setting 6766 = 1 leaves the document's slots empty.
  Owner o = make_owner("tagsets.engine");
  void* d = document({arg_object(ARG_OWNER, o.object)});
  ASSERT_NE(d, nullptr);
  fire_around_6766(d, "dated", {1, 0});
  const std::string filled = "[YYYY-MM-DD|X.XX.XXLXDXXXXXXXX|]";
  EXPECT_EQ(body_of_owned(d, o), filled + filled + "[||]" + filled);
}

TEST_F(EventEngineTest, DefaultsReturnAfterAnEventThatGaveItsOwnValues) {
  // A plain owned document, as a run has it: the slots that the document
  // and its owner fill only when no argument did. An anchor given to one
  // event is gone at the next, which shows the owner's anchor again; a
  // column count given becomes the document's own and stays; author and
  // operator come from the owner only; the output's name and label are the
  // document's whatever the arguments say.
  Owner o = make_owner("tagsets.engine");
  void* d = document({arg_object(ARG_OWNER, o.object)});
  ASSERT_NE(d, nullptr);
  ArgRecord values[] = {arg_text(2608, "author"), arg_text(555, "owner_anchor")};
  ASSERT_EQ(object_set_attributes(o.object, 2, values), ST_OK);
  ArgRecord plain = arg_text(0, "defaults");
  ArgRecord given[] = {arg_text(0, "defaults"), arg_text(555, "a1"),  arg_int(2542, 7),
                       arg_text(2608, "au"),    arg_text(2611, "op"), arg_text(2942, "on"),
                       arg_text(2943, "ol")};
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 1, &plain), ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, static_cast<int32_t>(std::size(given)), given),
            ST_OK);
  ASSERT_EQ(invoke_method(d, nullptr, MID_EVENT, 1, &plain), ST_OK);
  EXPECT_EQ(body_of_owned(d, o),
            "[owner_anchor||author|||][a1|7|author|||][owner_anchor|7|author|||]");
}

TEST_F(EventEngineTest, Setting6766FillsOnlyProcNameAndTheSameStyleFlag) {
  ArgRecord style[kStyleRecordEntries] = {};
  style[152] = arg_int(152, 11);
  style[27] = arg_text(27, "td");
  generic_document_part(doc_)->style_record = style;
  // Without the setting the (d) slots come from the document.
  ASSERT_EQ(fire34(), ST_OK);
  EXPECT_EQ(slot(33).key, 1338);  // DATE
  EXPECT_EQ(slot(ES_SAME_STYLE).type, AT_NONE);
  EXPECT_EQ(slot(ES_STYLE_ELEMENT_TEXT).text, "td");
  ArgRecord on = arg_int(6766, 1);
  ASSERT_EQ(object_set_attributes(doc_, 1, &on), ST_OK);
  ASSERT_EQ(fire34({arg_text(1338, "given")}), ST_OK);
  EXPECT_EQ(slot(33).type, AT_NONE);
  EXPECT_EQ(slot(58).key, 946);
  EXPECT_EQ(slot(ES_SAME_STYLE).key, 6765);
  EXPECT_EQ(slot(ES_SAME_STYLE).type, AT_YESNO);
  EXPECT_FALSE(slot(ES_SAME_STYLE).yes);
  EXPECT_FALSE(hooks().output.at(13).as_yes());
  // The same style value again: the flag is yes; another value: no.
  ASSERT_EQ(fire34(), ST_OK);
  EXPECT_TRUE(slot(ES_SAME_STYLE).yes);
  EXPECT_TRUE(hooks().output.at(13).as_yes());
  style[152] = arg_int(152, 12);
  ASSERT_EQ(fire34(), ST_OK);
  EXPECT_FALSE(slot(ES_SAME_STYLE).yes);
  // No current record: no flag.
  generic_document_part(doc_)->style_record = nullptr;
  ASSERT_EQ(fire34(), ST_OK);
  EXPECT_EQ(slot(ES_SAME_STYLE).type, AT_NONE);
  tp()->value_count = 0;
}

TEST_F(EventEngineTest, DocumentSlotsOfAnEarlierEventNeverReachALaterOneWithout) {
  // The document's slots of one event, then events that end before their
  // record is complete (skipped at the prepare and the filter step), then
  // an event with setting 6766 = 1: none of those slots reaches it.
  ASSERT_EQ(fire34(), ST_OK);
  for (int32_t n : {26, 33, 58, 101, 159}) EXPECT_NE(slot(n).type, AT_NONE) << n;
  hooks().skip_prepare = true;
  ASSERT_EQ(fire34(), ST_OK);
  hooks().skip_prepare = false;
  hooks().skip_filter = true;
  ASSERT_EQ(fire34(), ST_OK);
  hooks().skip_filter = false;
  ArgRecord on = arg_int(6766, 1);
  ASSERT_EQ(object_set_attributes(doc_, 1, &on), ST_OK);
  ASSERT_EQ(fire34(), ST_OK);
  for (int32_t n : {26, 28, 33, 44, 101, 102, 103, 129, 156, 159}) {
    EXPECT_EQ(slot(n).type, AT_NONE) << n;
    EXPECT_EQ(slot(n).key, 0) << n;
  }
  EXPECT_EQ(slot(58).key, 946);
  EXPECT_EQ(slot(ES_STATE).text, "start");
}

TEST_F(EventEngineTest, TriggerLeavesTheOuterEventItsVariables) {
  ASSERT_EQ(fire(arg_text(0, "outer"), {arg_text(287, "v")}), ST_OK);
  host::object_destroy(doc_);
  forget(doc_);
  EXPECT_EQ(file(dir_ + "/out/body.txt"), "outer/start/v[inner/finish]outer/start/v");
}

TEST_F(EventEngineTest, NestedEventLeavesTheOuterItsLookupFields) {
  void* dictionary = nullptr;
  ASSERT_EQ(host::object_new("collection", "associativeArray", &dictionary), ST_OK);
  hooks().nested_event = kEventDocBody;
  ASSERT_EQ(fire34({arg_object(3027, dictionary)}), ST_OK);
  EXPECT_EQ(hooks().dictionary_after_nested, dictionary);
  // After the outermost event the fields stay until the next event.
  EXPECT_EQ(tp()->variable_dictionary, dictionary);
  ASSERT_EQ(fire34(), ST_OK);
  EXPECT_EQ(tp()->variable_dictionary, nullptr);
  host::object_destroy(dictionary);
  tp()->value_count = 0;
}

TEST_F(EventEngineTest, DocumentWhoseTagsetItemIsGoneIgnoresEvents) {
  void* tagset = tp()->tagset;
  ASSERT_EQ(host_item_free(tp()->tagset_item), ST_OK);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(fire34({arg_int(391, 5)}), ST_OK);
    EXPECT_TRUE(hooks().calls.empty());
  }
  EXPECT_EQ(text_attr(doc_, 2542), "");
  EXPECT_LE(messages_numbered(990, 240), 1u);
  host::object_destroy(doc_);
  forget(doc_);
  host::object_destroy(tagset);
}

TEST_F(EventEngineTest, PushOntoAFullStackFlushesAndSaysSo) {
  for (int32_t i = 0; i < kValueStackSize; ++i) {
    ArgRecord push = arg_int(0, i + 1);
    ASSERT_EQ(invoke_method(doc_, nullptr, MID_PUSH_VALUE, 1, &push), ST_OK);
  }
  EXPECT_TRUE(hooks().calls.empty());
  ArgRecord push = arg_int(0, 7);
  // Even a failing flush leaves 5110's result at 0.
  hooks().fail[850] = {-5, 1};
  EXPECT_EQ(invoke_method(doc_, nullptr, MID_PUSH_VALUE, 1, &push), ST_OK);
  EXPECT_EQ(messages_numbered(580, 523), 0u);
  EXPECT_EQ(invoke_method(doc_, nullptr, MID_PUSH_VALUE, 1, &push), ST_OK);
  EXPECT_EQ(hooks().calls, (std::vector<int32_t>{850, 850}));
  EXPECT_EQ(tp()->value_count, kValueStackSize);
  EXPECT_EQ(tp()->value_stack[kValueStackSize - 1], kValueStackSize);
  EXPECT_EQ(messages_numbered(580, 523), 1u);
  tp()->value_count = 0;
}

}  // namespace
}  // namespace qor::testing
