// The event template's store (183), source tokens (1810) and statement text
// (3759), from events compiled through the real host.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/abi/store.h"
#include "host/classes.h"
#include "host/store/store.h"
#include "tests/modules/event_fixture.h"

namespace qor::testing {
namespace {

// Works on the event that compile() leaves in event_, or on a loaded one passed in, and looks at
// it three ways: as store records, as source tokens and as the text of one statement. Store items
// go to a directory made anew for each test, so no test sees another's items.
class EventStoreTest : public EventCompileTest {
 protected:
  void SetUp() override {
    EventCompileTest::SetUp();
    // mkdtemp writes the chosen name over the six X's in place, so the template has to be a
    // mutable string. dir_ is set only once the directory exists.
    std::string dir = (std::filesystem::temp_directory_path() / "qor-event-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    host::store_set_root(dir_);
  }
  // The base destroys the event and its name table first, while the store directory is still
  // there. With ec given, a failed removal is reported there instead of being thrown as a
  // filesystem_error.
  void TearDown() override {
    EventCompileTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Stores the event's frame (its 183) as member "_def_" of item `item`,
  // with its class in "_class_", and gives back the item's records, one a
  // line.
  std::string stored(void* event = nullptr, const char* item = "work.ev") {
    if (event == nullptr) event = event_;
    void* entry = nullptr;
    // The entry stays open around the steps that follow, since both members and the string table
    // are opened under it. The name's length goes in without its terminator, 7 for "work.ev".
    EXPECT_EQ(host_store_open(nullptr, &entry, item, static_cast<int32_t>(std::strlen(item)), 0,
                              STORE_OPEN_ENTRY, STORE_WRITE, nullptr),
              ST_OK);
    void* class_member = nullptr;
    EXPECT_EQ(host_store_open(entry, &class_member, "_class_", 7, 0, STORE_OPEN_MEMBER, STORE_WRITE,
                              nullptr),
              ST_OK);
    // Each *c in the format takes two arguments, a length and then the text: 8 with "TEMPLATE", 5
    // with "EVENT".
    EXPECT_EQ(host_store_write(class_member, "*c *c", 8, "TEMPLATE", 5, "EVENT"), ST_OK);
    host_store_close(class_member, STORE_CLOSE_KEEP);
    void* manager = nullptr;
    EXPECT_EQ(host::object_new("RPX", "SAVEMANAGER", &manager), ST_OK);
    // The first record goes in as null and comes back with the handle of the string table; the
    // save and the finish below both need it.
    ArgRecord get[4] = {arg_handle(0, nullptr), arg_handle(0, entry), arg_text(0, "_strings_"),
                        arg_int(0, 2)};
    EXPECT_EQ(invoke_method(manager, nullptr, MID_OBJECT_TABLE, 4, get), ST_OK);
    void* member = nullptr;
    EXPECT_EQ(
        host_store_open(entry, &member, "_def_", 5, 0, STORE_OPEN_MEMBER, STORE_WRITE, nullptr),
        ST_OK);
    ArgRecord save[2] = {arg_handle(0, member), arg_handle(0, get[0].as_ptr())};
    // The status is kept rather than checked here, so that each test can decide what it expects of
    // the save.
    saved_ = invoke_method(event, nullptr, MID_SAVE, 2, save);
    host_store_close(member, STORE_CLOSE_KEEP);
    // The string table can be finished only after the save, because the frame refers to its
    // strings by number and adds them as it goes.
    ArgRecord finish[1] = {arg_handle(0, get[0].as_ptr())};
    EXPECT_EQ(invoke_method(manager, nullptr, MID_SAVE_FINISH, 1, finish), ST_OK);
    host::object_destroy(manager);
    host_store_close(entry, STORE_CLOSE_KEEP);
    std::string out;
    // The records are read back by item name after the entry is closed, so they show what reached
    // the store.
    EXPECT_EQ(host::store_records_text(item, &out), ST_OK);
    return out;
  }

  // The source tokens of the event: words as they are, markers as numbers.
  std::vector<std::string> source(void* event = nullptr) {
    if (event == nullptr) event = event_;
    void* list = nullptr;
    EXPECT_EQ(host::object_new("collection", "list", &list), ST_OK);
    ArgRecord args[3] = {arg_object(0, list), arg_int(0, 0), arg_int(0, 0)};
    EXPECT_EQ(invoke_method(event, nullptr, MID_WRITE_SOURCE, 3, args), ST_OK);
    std::vector<std::string> out;
    // Items are numbered from 1. The list is not asked for its length: the first GET that does not
    // return ST_OK ends the loop.
    for (int32_t i = 1;; ++i) {
      ArgRecord item[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
      if (invoke_method(list, nullptr, MID_GET, 2, item) != ST_OK) break;
      out.push_back(item[1].type == AT_TEXT ? std::string(item[1].text(), item[1].text_length())
                                            : std::to_string(item[1].as_int()));
    }
    host::object_destroy(list);
    return out;
  }

  std::string statement_text(const EventStatement* st) {
    // The second record goes in empty and comes back holding an object, whose attribute 646 is the
    // text. That object belongs to the caller, so the text is copied into a string before the
    // object is destroyed.
    ArgRecord args[2] = {arg_pointer(0, const_cast<EventStatement*>(st)), arg_empty(0)};
    EXPECT_EQ(invoke_method(event_, nullptr, MID_STATEMENT_TEXT, 2, args), ST_OK);
    ArgRecord text = arg_empty(646);
    EXPECT_EQ(object_get_attributes(args[1].as_ptr(), 1, &text), ST_OK);
    std::string out(text.text(), text.text_length());
    host::object_destroy(args[1].as_ptr());
    return out;
  }

  std::filesystem::path dir_;
  // What MID_SAVE returned in the latest call of stored().
  Status saved_ = ST_OK;
};

// The last number on an operand's line is its string's number, given at first use and shared
// afterwards. VALUE is "3 3" in both the put and the condition, and $a in the EVAL gets number 1,
// which 'a' in the first put already took. The 505 counts match the operands: 2 for 'a' NL, 1 for
// VALUE, 4 for $t $a + 1.
TEST_F(EventStoreTest, FrameHoldsBothPartsWithTheirStatements) {
  ASSERT_EQ(compile("put 'a' NL;\nfinish: put VALUE /if exists($v, VALUE);\neval $t $a + 1;"),
            ST_OK);
  const std::string records = stored();
  EXPECT_EQ(saved_, ST_OK);
  // After the base template's frame, the event's: version 3; the start part
  // (one statement, no START: label), the finish
  // part; an EVAL's expression stands before its operand count; a plain
  // EXISTS condition keeps its operands and no expression.
  const std::string expected =
      "  613 l 3\n"
      "    440 ii 1 0\n"
      "    1603 i 0\n"
      "    505 i 2\n"
      "    2689\n"
      "      ii 1 1\n"
      "      ii 0 2\n"
      "    458 ii 2 1\n"
      "    1603 i 0\n"
      "    505 i 1\n"
      "    2689\n"
      "      ii 3 3\n"
      "      i 45\n"
      "    120 iiii 3 0 5 23\n"
      "    2689\n"
      "      ii 23 4\n"
      "      ii 8 5\n"
      "      ii 17 6\n"
      "      ii 3 3\n"
      "      i 45\n"
      "      ii 20 7\n"
      "    1603 i 18\n"
      "    283 *c 9 \"(m_a + 1)\"\n"
      "    505 i 4\n"
      "    2689\n"
      "      ii 8 8\n"
      "      ii 8 1\n"
      "      ii 14 9\n"
      "      ii 11 10\n"
      "  614\n";
  EXPECT_NE(records.find(expected), std::string::npos) << records;
}

TEST_F(EventStoreTest, StatementTextJoinsWordsAsTheSourceDoes) {
  struct Case {
    const char* body;
    const char* text;
  };
  // Each text starts with a blank, and literals come back in double quotes although the source has
  // single ones. A blank follows an opening parenthesis and precedes a closing bracket, but none
  // precedes a closing parenthesis or a comma. A literal with an ampersand is wrapped in %nrstr.
  const Case cases[] = {
      {"put 'a' NL TEXT $x $b[1];", " put \"a\" NL TEXT $x $b[1 ]"},
      {"put 'y' /if $a = 'x';", " put \"y\" /if $a = \"x\""},
      {"put 'y' /if exists($a, VALUE);", " put \"y\" /if exists( $a, VALUE)"},
      {"trigger cell start /when cmp(TEXT, 'x');", " trigger cell start /when cmp( TEXT, \"x\")"},
      {"putvars event 'x';", " putvars event \"x\""},
      {"dovars mem each;", " dovars mem each"},
      {"iterate $list;", " iterate $list"},
      {"eval $t $a + 1;", " eval $t $a + 1"},
      {"put 'R&D';", " put %nrstr(\"R&D\")"},
      {"put 'y' /if $a max || $b > 2;", " put \"y\" /if $a max || $b > 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_EQ(compile(c.body), ST_OK);
    EXPECT_EQ(statement_text(part().start_list), c.text);
    // compile() makes a new event and table without releasing the old ones, so both go here. The
    // pointers are then set to null, or TearDown would destroy the last pair a second time.
    host::object_destroy(event_);
    host::object_destroy(table_);
    event_ = table_ = nullptr;
  }
}

TEST_F(EventStoreTest, SourceWritesLabelsAndEveryStatement) {
  ASSERT_EQ(compile("start: put 'a';\nfinish: put 'b';"), ST_OK);
  // Every statement's head marker is taken back after it: the layout stays
  // level from one statement and one part to the next.
  const std::vector<std::string> expected = {"start:", "-2", "put",   "-3",      "\"a\"",
                                             "-1",     "-4", "-2",    "finish:", "-2",
                                             "put",    "-3", "\"b\"", "-1",      "-4"};
  EXPECT_EQ(source(), expected);
}

// A token list that refuses one put, the n-th, and takes all others.
int g_puts_left = 0;
// The counter is tested before it is decremented. Set to 3, it lets three puts pass, fails the
// fourth, which sees 0, and lets the later ones pass on negative values. A writer that ignored the
// failure would therefore end with ST_OK and be caught.
Status limited_put(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return g_puts_left-- == 0 ? ST_NO_MEMORY : ST_OK;
}

TEST_F(EventStoreTest, SourceReturnsTheFirstFailingPut) {
  static constexpr host::HostMethod kPut[] = {{MID_PUT, &limited_put}};
  static bool defined = false;
  // The flag lasts as long as the process, so a repeated run of the test does not define the class
  // again.
  if (!defined) {
    host::host_class_define({"TEST", "LIMITEDLIST", "RPX.RPX", 8, kPut, 1});
    defined = true;
  }
  ASSERT_EQ(compile("put 'a' 'b' 'c' /if $x = 'y';\nput 'd';"), ST_OK);
  // One put fails inside the first statement's words, or inside its
  // condition: the source fails with that status rather than hand back a
  // text with a hole in it.
  for (int allowed : {3, 8}) {
    SCOPED_TRACE(allowed);
    void* list = nullptr;
    ASSERT_EQ(host::object_new("TEST", "LIMITEDLIST", &list), ST_OK);
    g_puts_left = allowed;
    ArgRecord args[3] = {arg_object(0, list), arg_int(0, 0), arg_int(0, 0)};
    EXPECT_EQ(invoke_method(event_, nullptr, MID_WRITE_SOURCE, 3, args), ST_NO_MEMORY);
    host::object_destroy(list);
  }
}

TEST_F(EventStoreTest, LoadedEventIsWholeAgain) {
  // Every statement type, operand kinds of every sort, nested conditions.
  ASSERT_EQ(compile("put 'a' NL TEXT @x 12 $$s $b[1] /if $a = 'x';\n"
                    "putq 'q' /when exists($a, VALUE);\n"
                    "putl CLASS /where cmp(TEXT, 'x');\n"
                    "set $a 'v' TEXT;\nset $$s 'w';\nunset $a;\nunset _all_;\n"
                    "eval $t $a + 1;\neval $u[2] upcase(TEXT) || 'x';\n"
                    "trigger cell start /if any($a, $b);\nblock cell;\nunblock cell;\n"
                    "break /breakif $a = '1';\nndent;\nxdent;\nopen body;\nclose;\n"
                    "putstream $s;\ndelstream body;\nflush;\nputvars event 'x' NL;\n"
                    "putlog 'log' TEXT;\ndovars mem each;\n"
                    "do /while ^ contains(TEXT, 'y');\nelse /if $a;\ndone;\n"
                    "iterate $list;\nnext $list;\nstop /if $x = 'y';\ncontinue;\n"
                    "finish: put '</x>' NL;\nfinish: put 'z';"),
            ST_OK);
  // A status of ST_OK alone would not show that the compiler had nothing to say about any of these
  // statements.
  ASSERT_TRUE(messages().empty());
  const std::string first = stored();
  ASSERT_EQ(saved_, ST_OK);
  void* loaded = nullptr;
  ASSERT_EQ(host::store_load_object("work.ev", &loaded), ST_OK);
  EXPECT_EQ(source(loaded), source());
  std::string again = stored(loaded, "work.again");
  // The first line names the item, the one expected difference between the two listings, so it is
  // replaced before they are compared.
  again.replace(0, again.find('\n'), "item work.ev");
  EXPECT_EQ(again, first);
  // The same address arithmetic as part(), applied to the loaded object: the event's part lies
  // behind the instance header and the base template's part.
  const EventPart& e = *reinterpret_cast<const EventPart*>(
      static_cast<uint8_t*>(loaded) + kInstanceDataOffset + sizeof(TemplatePart));
  EXPECT_EQ(e.start_count, part().start_count);
  EXPECT_EQ(e.finish_count, 2);
  host::object_destroy(loaded);
}

TEST_F(EventStoreTest, DamagedFrameFailsTheLoad) {
  ASSERT_EQ(compile("put 'a';"), ST_OK);
  stored();
  host::StoreItem item;
  ASSERT_EQ(host::store_item_read("work.ev", &item), ST_OK);
  host::StoreMember* def = item.find("_def_");
  ASSERT_NE(def, nullptr);
  // Only the end of the frame is cut, by 6 bytes; the item's other members are written back as
  // they were read. The load has to notice the short frame itself, return a negative status and
  // leave the pointer null.
  def->data.resize(def->data.size() - 6);
  ASSERT_EQ(host::store_item_write("work.ev", item), ST_OK);
  void* loaded = nullptr;
  EXPECT_LT(host::store_load_object("work.ev", &loaded), 0);
  EXPECT_EQ(loaded, nullptr);
}

}  // namespace
}  // namespace qor::testing
