// Text blocks through the real host and qortmpc: the elements that text
// statements make, their levels and texts, what the store keeps, and the
// source written back.
#include <regex>
#include <string>
#include <vector>

#include "common/abi/table_template.h"
#include "common/abi/template_part.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/store/store.h"
#include "tests/modules/definition_test_support.h"

namespace qor::testing {
namespace {

// Compiles small templates and examines the result from three sides: the nested elements, the
// source written back and the stored records. The static helpers walk a template's nested list and
// read class, level and text from the elements through the host's attribute calls. Some tests go
// on to save the template, load it again and compare both copies, or cut its stored stream short
// and expect the load to fail.
class TextBlockTest : public DefinitionTest {
 protected:
  // The nested definitions of a template, in order.
  static std::vector<void*> elements(void* owner) {
    std::vector<void*> out;
    const auto* part =
        reinterpret_cast<const TemplatePart*>(static_cast<uint8_t*>(owner) + kInstanceDataOffset);
    for (const TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
      out.push_back(e->object);
    }
    return out;
  }
  static std::string class_name(void* object) {
    // The name is returned with its length, so the string is built from both; the family is
    // fetched only because the call returns it too.
    const char *family = nullptr, *name = nullptr;
    int32_t fl = 0, nl = 0;
    host_object_class_name(object, &family, &fl, &name, &nl);
    return std::string(name, static_cast<size_t>(nl));
  }
  static int32_t level(void* element) {
    ArgRecord r = arg_empty(ATTR_LEVEL);
    object_get_attributes(element, 1, &r);
    // An element without a level does not answer with an integer and gives 0, which cannot be
    // confused with a heading's 1 to 6.
    return r.type == AT_INT ? r.as_int() : 0;
  }
  static bool has_text(void* element) {
    ArgRecord r = arg_empty(ATTR_COMPUTE);
    object_get_attributes(element, 1, &r);
    // A handle alone is not enough: it must also be non-null to count as text.
    return r.type == AT_HANDLE && r.as_ptr() != nullptr;
  }
};

struct ElementCase {
  const char* kind;  // the template compiled
  const char* body;
  const char* element_class;
  bool text;
  int32_t level;               // 0: no level
  // An empty string is found in any source, so a row that has one leaves the written text
  // unchecked.
  const char* source_line;     // as written back
  const char* next_statement;  // what the source writes after it ("" for nothing)
};

TEST_F(TextBlockTest, TextStatementsMakeElements) {
  // A digit in the keyword sets the level (H3 gives 3), a plain H gives 1, and a LEVEL option wins
  // over the digit: H2 with LEVEL = 5 gives 5. The heading rows that check the source expect it
  // back as h with a level option.
  const ElementCase cases[] = {
      {"textblock", "P;", "PARAGRAPH", false, 0, "   p;\n", "end;"},
      {"textblock", "PARAGRAPH 'a';", "PARAGRAPH", true, 0, "   p 'a';\n", "end;"},
      {"textblock", "P 'a' / STYLE = s;", "PARAGRAPH", true, 0, "   p 'a' / style = s;\n", ""},
      {"list", "ITEM;", "ITEM", false, 0, "   item;\n   end;\n", ""},
      {"list", "ITEM / STYLE = s;", "ITEM", false, 0, "   item;\n      style = s;\n   end;\n", ""},
      {"list", "ITEM 'one' / VALUE = 3;", "ITEM", true, 0, "   item 'one' / value = 3;\n", ""},
      {"textblock", "H3 'x';", "HEADING", true, 3, "   h 'x' / level = 3;\n", ""},
      {"textblock", "H 'x';", "HEADING", true, 1, "   h 'x' / level = 1;\n", ""},
      {"textblock", "H1 'x';", "HEADING", true, 1, "", ""},
      {"textblock", "HEADING6 'x';", "HEADING", true, 6, "", ""},
      {"textblock", "H2 'x' / LEVEL = 5;", "HEADING", true, 5, "   h 'x' / level = 5;\n", ""},
      {"textblock", "LIST; END;", "LIST", false, 0, "   list;\n   end;\n", ""},
      {"item", "P 'in';", "PARAGRAPH", true, 0, "   p 'in';\n", ""},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.body);
    void* object = nullptr;
    ASSERT_EQ(compile(c.kind, c.body, &object), ST_OK) << ::testing::PrintToString(messages());
    const std::vector<void*> e = elements(object);
    // ASSERT guards the e[0] reads below. The count also shows that an END closing an item or list
    // adds no element.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(class_name(e[0]), c.element_class);
    EXPECT_EQ(has_text(e[0]), c.text);
    EXPECT_EQ(level(e[0]), c.level);
    const std::string src = source(object, c.kind);
    EXPECT_NE(src.find(c.source_line), std::string::npos) << src;
    if (*c.next_statement != 0) {
      // Everything behind the matched line must equal this statement and a line break, so anything
      // extra in between or after it fails. For "P;" the rest is exactly "end;" and its newline.
      EXPECT_EQ(src.substr(src.find(c.source_line) + std::strlen(c.source_line)),
                std::string(c.next_statement) + "\n")
          << src;
    }
  }
}

TEST_F(TextBlockTest, ASlashInsideParenthesesStaysInTheText) {
  void* object = nullptr;
  // The first slash divides n by 2; the second, outside the parentheses, starts the options.
  ASSERT_EQ(compile("textblock", "DYNAMIC n; P 'v' || (n / 2) / STYLE = s;", &object), ST_OK);
  const std::vector<void*> e = elements(object);
  ASSERT_EQ(e.size(), 1u);
  ArgRecord style = arg_empty(ARG_STYLE_ELEMENT);
  object_get_attributes(e[0], 1, &style);
  EXPECT_EQ(style.type, AT_STRING);
  // The source puts the parentheses around the whole expression, which still keeps its slash apart
  // from the one before style.
  EXPECT_NE(source(object, "textblock").find("p ('v' || n / 2) / style = s;"), std::string::npos)
      << source(object, "textblock");
}

TEST_F(TextBlockTest, ALevelOutsideOneToSixKeepsTheLevel) {
  void* object = nullptr;
  // The compile succeeds although 7 is out of range: the option is reported and dropped, and the 4
  // from H4 stays.
  ASSERT_EQ(compile("textblock", "H4 'x' / LEVEL = 7;", &object), ST_OK);
  EXPECT_TRUE(has_message("580/798 LEVEL 7 1.0 6.0")) << ::testing::PrintToString(messages());
  EXPECT_EQ(level(elements(object)[0]), 4);
  // The lower end is checked as well: 0 is reported and the level stays at the 2 from H2.
  ASSERT_EQ(compile("textblock", "H2 'x' / LEVEL = 0;", &object), ST_OK);
  EXPECT_TRUE(has_message("580/798 LEVEL 0"));
  EXPECT_EQ(level(elements(object)[0]), 2);
}

TEST_F(TextBlockTest, BadStatementsFail) {
  const char* bodies[] = {
      "ITEM 'a';",           // an item stands in a list
      "P 'a' +;",            // a text that does not read
      "P 'a' / LEVEL = 2;",  // a paragraph has no level
      "LIST; START = 'x'; END;",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    // Any negative status counts as failure; the test does not tie a body to a particular code.
    EXPECT_LT(compile("textblock", body), 0);
  }
}

TEST_F(TextBlockTest, FramesAndLoads) {
  void* object = nullptr;
  // The bare ITEM opens a block that holds both paragraphs up to its END, while ITEM 'c' has its
  // text and needs none. The second END closes the list.
  ASSERT_EQ(compile("textblock",
                    "MVAR who; P; H2 'Hello ' || who / STYLE = big; LIST; ITEM; P 'a'; P 'b'; "
                    "END; ITEM 'c'; END; NOTES 'n';",
                    &object),
            ST_OK);
  ASSERT_EQ(host::store_save_object("tb", object), ST_OK);
  const std::string r = records("tb");
  // The empty paragraph's frame: the store version as it is, and nothing else.
  EXPECT_TRUE(std::regex_search(r, std::regex("613 l 1\n +614\n"))) << r;
  EXPECT_NE(r.find("283 ii"), std::string::npos) << r;
  void* loaded = nullptr;
  ASSERT_EQ(host::store_load_object("tb", &loaded), ST_OK);
  objects_.push_back(loaded);
  const std::string src = source(object, "textblock");
  // Equal source from the compiled and the loaded template shows that storing lost nothing the
  // source can express.
  EXPECT_EQ(source(loaded, "textblock"), src);
  EXPECT_NE(src.find("   p;\n   h ('Hello ' || who) / level = 2 style = big;\n"
                     "   list;\n      item;\n         p 'a';\n         p 'b';\n      end;\n"
                     "      item 'c';\n   end;\n"),
            std::string::npos)
      << src;
  ASSERT_EQ(host::store_save_object("again", loaded), ST_OK);
  const std::string again = records("again");
  // The comparison starts at the first line break, leaving out the first line of each dump, since
  // the two were saved under different names.
  EXPECT_EQ(again.substr(again.find('\n')), r.substr(r.find('\n')));
}

// A text block whose stream is cut short anywhere fails its load, naming the
// item; the empty text block's frame too.
TEST_F(TextBlockTest, ADamagedFrameFailsTheLoadNamingTheItem) {
  void* object = nullptr;
  // The body mixes a paragraph with text and style, an empty one and an item nested in a list, so
  // cuts fall in different kinds of frame.
  ASSERT_EQ(compile("textblock", "P 'a' || 'b' / STYLE = s; P; LIST; ITEM; END;", &object), ST_OK);
  ASSERT_EQ(host::store_save_object("cut", object), ST_OK);
  expect_truncations_fail("cut", 0);
  ASSERT_EQ(compile("textblock", "", &object), ST_OK);
  ASSERT_EQ(host::store_save_object("cut_empty", object), ST_OK);
  expect_truncations_fail("cut_empty", 0);
}

}  // namespace
}  // namespace qor::testing
