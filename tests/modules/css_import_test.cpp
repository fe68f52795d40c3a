// The stylesheet reader through the style template's import (4251), with the
// real host and qortmpc: which style elements a sheet makes, the texts and
// dynamic settings they are given, media-rule labels, diagnostics with their
// lines, @import and the faults of reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/abi/css.h"
#include "common/abi/style_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/store/store.h"
#include "tests/modules/definition_test_support.h"

namespace qor::testing {
namespace {

// Writes small stylesheets into a directory of its own, imports them into a new style template
// through MID_STYLE_IMPORT and checks the elements, the texts handed to them, log lines, messages
// and the template dump. import() and import_file() replace style_ and empty texts_ and the host's
// records, so elements(), label() and log() speak of the latest import. Files that a sheet refers
// to must be written before the import. SetUp changes settings that belong to the host, not to the
// fixture, and TearDown has to put them back.
class CssImportTest : public DefinitionTest {
 protected:
  void SetUp() override {
    DefinitionTest::SetUp();
    // Process id and test name together keep test processes that run side by side out of each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("qor_css_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so files left by an earlier run are removed before the
    // directory is made.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    host::option_set(OPT_DEBUG_LIST, "css_import");
    // The host gets the address of texts_ and writes there during imports. TearDown must take the
    // address back before the fixture, and the vector with it, is destroyed.
    host::style_text_settings_record(&texts_);
  }
  void TearDown() override {
    host::style_text_settings_record(nullptr);
    host::option_set(OPT_DEBUG_LIST, "");
    // A test that stops at a failed ASSERT skips its own resets. Setting both fault counters to -1
    // here keeps an armed fault from reaching the next test.
    host::record_stream_fail_after(-1);
    host::allocation_fail_after(-1);
    std::filesystem::remove_all(dir_);
    DefinitionTest::TearDown();
  }

  std::string write(const std::string& name, const std::string& text) {
    const std::filesystem::path p = dir_ / name;
    // Binary mode keeps line ends, NULs and other control bytes just as the test wrote them. The
    // stream is a temporary, so the file is closed before the path is returned and can be read at
    // once.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  // Imports `text` (as sheet.css) into a new style template.
  Status import(const std::string& text, const std::vector<std::string>& media = {}) {
    // Each call writes over the same sheet.css, so a test that needs several sheets at once has to
    // write the others under names of their own.
    return import_file(write("sheet.css", text), media);
  }
  Status import_file(const std::string& path, const std::vector<std::string>& media = {},
                     bool fileref = false) {
    // A new template per import, so no element or setting is carried over from the sheet before.
    // The clearing below comes after this compile, which keeps the compile's own texts and records
    // out of the results.
    EXPECT_EQ(compile("style", "", &style_), ST_OK);
    texts_.clear();
    host::host_records_clear();
    // The path goes first, then the mark that it is a file reference, then one record per medium.
    // With no medium given, the tests expect a screen block to be taken and a print block to be
    // skipped.
    std::vector<ArgRecord> args{arg_text(0, path.c_str())};
    if (fileref) args.push_back(arg_int(ARG_IMPORT_FILEREF, 1));
    for (const std::string& m : media) args.push_back(arg_text(ARG_IMPORT_MEDIA, m.c_str()));
    return invoke_method(style_, nullptr, MID_STYLE_IMPORT, static_cast<int32_t>(args.size()),
                         args.data());
  }

  void* element(const std::string& name) {
    HostString* value =
        host_string_intern(nullptr, name.data(), static_cast<uint32_t>(name.size()));
    // The second record starts as a null object and receives the answer. The status is not looked
    // at, so callers recognise a missing element by the null pointer.
    ArgRecord find[2] = {arg_string(0, value), arg_object(0, nullptr)};
    invoke_method(style_, nullptr, MID_FIND_NESTED, 2, find);
    return find[1].as_ptr();
  }

  // The names of the template's elements, in order.
  std::vector<std::string> elements() {
    std::vector<std::string> out;
    // Follows the chain of nested entries, so the result has the template's own order, which many
    // tests compare.
    for (const TemplateNestedEntry* e = template_part_of(style_)->nested; e != nullptr;
         e = e->next) {
      ArgRecord name = arg_empty(ARG_NAME);
      object_get_attributes(e->object, 1, &name);
      const auto* s = static_cast<const HostString*>(name.as_ptr());
      // An element without a name still adds an empty string, so the size of the result remains
      // the number of elements.
      out.emplace_back(s != nullptr ? std::string(s->text, s->length) : "");
    }
    return out;
  }

  static TemplatePart* template_part_of(void* object) {
    // The template's data lies at a fixed distance behind the start of the object. The pointer
    // belongs to the object and must not be used after it is gone.
    return reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
  }

  static std::vector<std::string> log() {
    std::vector<std::string> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Log) out.push_back(r.text);
    }
    return out;
  }

  // The media-rule label of an element: "feature value comparison link
  // negate" per record.
  std::string label(const std::string& name) {
    void* e = element(name);
    // Kept apart from the empty string, which means that the element exists but carries no media
    // condition.
    if (e == nullptr) return "no element";
    std::string out;
    for (auto* c = static_cast<const CssMediaCondition*>(style_part_of_object(e)->media_queries);
         c != nullptr; c = c->next) {
      if (!out.empty()) out += "; ";
      out += std::string(c->feature->text, c->feature->length) + " " + std::to_string(c->value) +
             " " + std::to_string(c->comparison) + " " + std::to_string(c->link) + " " +
             std::to_string(c->negate);
    }
    return out;
  }

  std::filesystem::path dir_;
  void* style_ = nullptr;
  std::vector<std::string> texts_;
};

TEST_F(CssImportTest, MediaQueriesDecideAndLabel) {
  struct Case {
    const char* query;
    std::vector<std::string> media;
    const char* element;  // "" when the block is skipped
    const char* label;
  };
  // Lengths come out in whole units: 2in is 144, 72 to the inch. A ratio is held as hundredths cut
  // to a whole number, 16/9 giving 177, and 300 per centimetre becomes 300 / 2.54, cut to 118. In
  // the comparison column 1 goes with min- and 2 with max-. A plain media name leaves no
  // condition, so its label is empty and the element has no mq suffix.
  const Case cases[] = {
      {"screen", {}, "!p", ""},
      {"print", {}, "", ""},
      {"not print", {}, "!p", ""},
      {"not screen", {}, "", ""},
      {"all", {}, "!p", ""},
      {"not all", {}, "", ""},
      {"SCREEN", {}, "!p", ""},
      {"screen, print", {"Print", "screen"}, "!p", ""},
      {"only screen", {}, "", ""},
      {"screenx", {}, "", ""},
      {"screen and(color)", {}, "!p", ""},
      {"screen and color", {}, "", ""},
      {"screen and (min-width: 600px)", {}, "!p /*mq-1*/", "width 600 1 0 0"},
      {"(max-width: 2in)", {"print"}, "!p /*mq-1*/", "width 144 2 0 0"},
      {"screen and (orientation: landscape), print and (color)",
       {},
       "!p /*mq-1*/",
       "orientation 1 0 0 0"},
      {"screen and (orientation: landscape), print and (color)",
       {"print", "screen"},
       "!p /*mq-1*/",
       "orientation 1 0 2 0; color 4 0 0 0"},
      {"not (color)", {}, "!p /*mq-1*/", "color 4 0 0 1"},
      {"(aspect-ratio: 16/9)", {}, "!p /*mq-1*/", "aspect-ratio 177 0 0 0"},
      {"(min-resolution: 300dpcm)", {}, "!p /*mq-1*/", "resolution 118 1 0 0"},
  };
  for (const Case& c : cases) {
    const std::string sheet = std::string("@media ") + c.query + " { p { width: 1pt } }\n";
    ASSERT_EQ(import(sheet, c.media), ST_OK) << c.query;
    const std::vector<std::string> names = elements();
    if (c.element[0] == '\0') {
      EXPECT_TRUE(names.empty()) << c.query;
      // A skipped block leaves no element, and names[0] below must not be reached with an empty
      // list.
      continue;
    }
    ASSERT_EQ(names.size(), 1u) << c.query;
    EXPECT_EQ(names[0], c.element) << c.query;
    EXPECT_EQ(label(c.element), c.label) << c.query;
  }
  // Two blocks with one query text bring labels of their own; a rule after
  // them styles the plain element.
  ASSERT_EQ(import("@media (color) { p { width: 1pt } }\n@media (color) { p { width: 2pt } }\n"
                   "p { width: 3pt }"),
            ST_OK);
  // The two queries are equal, but numbers are given per block, not per query text. Sharing one
  // would merge the widths 1pt and 2pt into a single element.
  EXPECT_EQ(elements(), (std::vector<std::string>{"!p /*mq-1*/", "!p /*mq-2*/", "!p"}));
}

TEST_F(CssImportTest, SelectorsNameTheirElements) {
  // Names are a normal form of the selector. Blanks around '>' and '+' become one on either side,
  // attribute values get double quotes, '*' is dropped before a class, and '::' becomes ':'. The
  // last row shows a limit: of six classes after the element name five are kept, so '.g' is
  // missing.
  const std::pair<const char*, const char*> cases[] = {
      {"h1.title  >  p:first-child", "!h1.title > p:first-child"},
      {"*.x", "!.x"},
      {".x", "!.x"},
      {"*", "!*"},
      {"[lang|=en]", "![lang|=\"en\"]"},
      {"a[title]", "!a[title]"},
      {"a[href$='x y']", "!a[href$=\"x y\"]"},
      {"ul li", "!ul li"},
      {"h1+h2", "!h1 + h2"},
      {"a ~ b", "!a ~ b"},
      {"a~b", "!a~b"},
      {":nth-child( 2n+1 )", "!:nth-child(2n+1)"},
      {"p::after", "!p:after"},
      {"#a>b", "!#a>b"},
      {"a.b.c.d.e.f.g", "!a.b.c.d.e.f"},
  };
  for (const auto& [selector, name] : cases) {
    ASSERT_EQ(import(std::string(selector) + " { width: 1pt }"), ST_OK) << selector;
    EXPECT_EQ(elements(), std::vector<std::string>{name}) << selector;
  }
  // One element per selector of a group; rules with one selector share it.
  ASSERT_EQ(import("a, b { width: 1pt }\np.note { width: 2pt } p.note { height: 3pt }"), ST_OK);
  EXPECT_EQ(elements(), (std::vector<std::string>{"!a", "!b", "!p.note"}));
  // A recorded text reads as attribute number, quoted text and value type. 675 is the width and
  // 690 the height. The group hands over its 1pt twice, once per selector, while both p.note rules
  // go to one element, which makes four texts for three elements.
  EXPECT_EQ(texts_, (std::vector<std::string>{"675 '1pt' -1", "675 '1pt' -1", "675 '2pt' -1",
                                              "690 '3pt' -1"}));
}

// A selector met again finds the element it named before, and only that
// one: every name, combinator and media label of its compounds counts.
TEST_F(CssImportTest, SelectorsMetAgainFindTheirOwnElements) {
  struct Case {
    const char* sheet;
    std::vector<std::string> elements;
    std::vector<std::string> texts;
  };
  // The element lists show how many different names were found, the text lists that the repeated
  // selectors were still applied. In the first sheet four rules name two elements and hand over
  // five texts, since the final group counts twice. In the second, "a > b.c" and "a>b.c" are one
  // element, but another combinator or a missing ':first-child' makes a new one.
  const Case cases[] = {
      {"a.x { width: 1pt } b { width: 2pt } a.x { height: 3pt } a.x, b { width: 4pt }",
       {"!a.x", "!b"},
       {"675 '1pt' -1", "675 '2pt' -1", "690 '3pt' -1", "675 '4pt' -1", "675 '4pt' -1"}},
      {"a > b.c:first-child { width: 1pt } a b.c:first-child { width: 2pt }"
       " a>b.c:first-child { height: 1pt } a + b.c { width: 3pt } a b.c { width: 4pt }",
       {"!a > b.c:first-child", "!a b.c:first-child", "!a + b.c", "!a b.c"},
       {"675 '1pt' -1", "675 '2pt' -1", "690 '1pt' -1", "675 '3pt' -1", "675 '4pt' -1"}},
      {"a[x='1'] { width: 1pt } a[x~='1'] { width: 2pt } a[x='2'] { width: 3pt }"
       " a[x] { width: 4pt } a[x='1'] { height: 1pt } li:nth-child(2) { width: 5pt }"
       " li:nth-child(3) { width: 6pt } li:nth-child(2) { height: 2pt }",
       {"!a[x=\"1\"]", "!a[x~=\"1\"]", "!a[x=\"2\"]", "!a[x]", "!li:nth-child(2)",
        "!li:nth-child(3)"},
       {"675 '1pt' -1", "675 '2pt' -1", "675 '3pt' -1", "675 '4pt' -1", "690 '1pt' -1",
        "675 '5pt' -1", "675 '6pt' -1", "690 '2pt' -1"}},
      {"@media (color) { p { width: 1pt } }\n@media (color) { p { width: 2pt } p { height: 2pt } "
       "}\n"
       "p { width: 3pt } @media screen { p { height: 3pt } }",
       {"!p /*mq-1*/", "!p /*mq-2*/", "!p"},
       {"675 '1pt' -1", "675 '2pt' -1", "690 '2pt' -1", "675 '3pt' -1", "690 '3pt' -1"}},
      {"@import 'part.css'; p.a { width: 1pt } p.b { width: 2pt }",
       {"!p.a", "!p.b"},
       {"690 '5pt' -1", "675 '1pt' -1", "675 '2pt' -1"}},
  };
  // Written once ahead of the loop, because the last sheet imports it. The height it sets arrives
  // before the importing sheet's own widths.
  write("part.css", "p.a { height: 5pt }");
  for (const Case& c : cases) {
    ASSERT_EQ(import(c.sheet), ST_OK) << c.sheet;
    EXPECT_EQ(elements(), c.elements) << c.sheet;
    EXPECT_EQ(texts_, c.texts) << c.sheet;
  }
}

TEST_F(CssImportTest, DeclarationsBecomeTexts) {
  struct Case {
    const char* declarations;
    std::vector<std::string> texts;
  };
  // Box shorthands are handed over as top, right, bottom, left, and missing sides are filled in:
  // in "1px 2px 3px" the left side repeats the 2px. A bare 0 is a length, a bare 5 is not and
  // gives no text. Fractions are padded on the left, so 12.5 has two blanks before it, and a whole
  // number too large for 32 bits stops at 2147483647.
  const Case cases[] = {
      {"width: 12.5pt", {"675 '  12.5pt' -1"}},
      {"width: 3px", {"675 '3px' -1"}},
      {"width: auto", {}},
      {"height: inherit", {}},
      {"margin: 1px 2px 3px", {"3908 '1px' -1", "3906 '2px' -1", "3909 '3px' -1", "3907 '2px' -1"}},
      {"padding: 1px 2px", {"3947 '1px' -1", "3948 '2px' -1", "3949 '1px' -1", "3950 '2px' -1"}},
      {"margin: 1px 2px 3px 4px",
       {"3908 '1px' -1", "3906 '2px' -1", "3909 '3px' -1", "3907 '4px' -1"}},
      {"margin: 0", {"3908 '0' -1", "3906 '0' -1", "3909 '0' -1", "3907 '0' -1"}},
      {"margin: 5", {}},
      {"margin-top: -5px", {"3908 '-5px' -1"}},
      {"padding-left: -2em", {"3950 '-2em' -1"}},
      {"width: 50%", {"675 '50%' -1"}},
      {"margin-top: 5 px", {"3908 '5px' -1"}},
      {"margin-top: 5pxx", {"3908 '5px' -1"}},
      {"margin: 1px, 2px", {"3908 '1px' -1", "3906 '1px' -1", "3909 '1px' -1", "3907 '1px' -1"}},
      {"margin: 1px / 2px", {"3908 '1px' -1"}},
      {"width: 12345.678pt", {"675 '12345.7pt' -1"}},
      {"text-indent: 1in; height: 1.23456in", {"3919 '1in' -1", "690 ' 1.234in' -1"}},
      {"width: 99999999999px", {"675 '2147483647px' -1"}},
      {"width: 99999999999.5px", {"675 '2.14748e+06px' -1"}},
      {"WIDTH: 2PX !important", {"675 '2px' -1"}},
      {"margin: inherit", {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(import(std::string("p { ") + c.declarations + " }"), ST_OK) << c.declarations;
    EXPECT_EQ(texts_, c.texts) << c.declarations;
  }
  // What the template holds: the definition language's lengths.
  ASSERT_EQ(import("p { width: 12.5pt; margin-top: -1.25cm }"), ST_OK);
  // The recorded text is not the end of the way. The dump shows that the element has split it into
  // a number and a unit, with padding gone and the sign kept.
  const std::string dump = host::template_dump(style_);
  EXPECT_NE(dump.find("setting CELLWIDTH kind=4 number=12.5 unit=pt"), std::string::npos) << dump;
  EXPECT_NE(dump.find("setting MARGINTOP kind=4 number=-1.25 unit=cm"), std::string::npos);
  // An angle is no length: the element refuses it with a message.
  ASSERT_EQ(import("p { margin-left: 3deg }"), ST_OK);
  // The reader passes the angle on, and it is the element that turns it down. That is why a text
  // is recorded although no setting exists afterwards.
  EXPECT_EQ(texts_, std::vector<std::string>{"3907 '3deg' -1"});
  EXPECT_TRUE(has_message("990/446 MARGINLEFT 3deg")) << ::testing::PrintToString(messages());
  EXPECT_EQ(host::template_dump(style_).find("setting"), std::string::npos);
}

// Without diagnostics the values a reading handed over are handed over
// again rather than read again: to the further selectors of a group, and
// for the further sides of the border shorthand. With them every selector
// and side reads its text. Both hand over the same texts in the same order,
// store the same settings and give the same messages: selectors in error,
// before and after targets, value forms, refused texts and bad values
// included.
TEST_F(CssImportTest, GroupsAndSidesAreTheSameWithAndWithoutDiagnostics) {
  const char* const cases[] = {
      "p.a, div::after { border: 2px dashed blue }",
      "p.a, div::after { border: thin dotted rgba(1, 2, 3, 0.5) !important }",
      "p, q { border: red }",
      "p, q { border: none 0 transparent }",
      "p, q { border: 1px solid red blue }",
      "p, q { border: solid solid }",
      "p, q { border: symget(&b) 1px }",
      "p, q { border: dynamic(d) }",
      "p, q { border: 5 red }",
      "p, q { border: 1px solid red; border: 2pt }",
      "p, q { border: 1.5em\n solid\n LightRed4 }",
      "h1, #a#b, h2 { width: 1pt; color: red }",
      "#a#b, h1, h2 { width: 1pt; color: red }",
      "p::before, p::after, p { content: 'x'; width: symget(&w) }",
      "a, b, c { margin-left: 3deg; height: expression(1 +); colr: red; width: 2px }",
      "a, b { background: red url(a.png) no-repeat; background-image: linear-gradient(red, "
      "blue) }",
      "a, b { font: italic bold 12pt/14pt serif; list-style-type: decimal-leading-zero }",
      "a > b, c + d, e { border-top: 1px solid red; padding: 0 1em; margin: 1px 2px 3px }",
      "a, b { width: 1pt }\nc, d { width: 2pt }\na, c { width: 3pt; height: 4pt }",
  };
  for (const char* sheet : cases) {
    // Diagnostics go on first, so that the run which reads its text for every selector and side
    // supplies the expected values for the second run.
    host::option_set(OPT_DEBUG_LIST, "css_import");
    ASSERT_EQ(import(sheet), ST_OK) << sheet;
    // Copies are needed here: the next import clears texts_ and puts another template into style_.
    const std::vector<std::string> read_each = texts_;
    const std::string dump_each = host::template_dump(style_);
    const std::vector<std::string> messages_each = messages();
    host::option_set(OPT_DEBUG_LIST, "");
    ASSERT_EQ(import(sheet), ST_OK) << sheet;
    EXPECT_EQ(texts_, read_each) << sheet;
    EXPECT_EQ(host::template_dump(style_), dump_each) << sheet;
    EXPECT_EQ(messages(), messages_each) << sheet;
    // Two empty results would also be equal. This makes sure that every sheet in the list stores
    // something to compare.
    EXPECT_NE(dump_each.find("setting"), std::string::npos) << sheet;
  }
  // The sides of the border, in the order they are handed over, for each
  // selector.
  host::option_set(OPT_DEBUG_LIST, "");
  ASSERT_EQ(import("p, q { border: 2px dashed blue }"), ST_OK);
  // Width, style and colour are handed over side by side, not property by property, and the colour
  // name has already become its hex form.
  std::vector<std::string> sides = {"3585 '2px' -1", "3581 'dashed' -1", "3577 '#0000FF' -1",
                                    "3588 '2px' -1", "3584 'dashed' -1", "3580 '#0000FF' -1",
                                    "3586 '2px' -1", "3582 'dashed' -1", "3578 '#0000FF' -1",
                                    "3587 '2px' -1", "3583 'dashed' -1", "3579 '#0000FF' -1"};
  // The whole sequence for p comes before the one for q, so the expected list is the same twelve
  // texts twice.
  std::vector<std::string> both = sides;
  both.insert(both.end(), sides.begin(), sides.end());
  EXPECT_EQ(texts_, both);
  EXPECT_EQ(elements(), (std::vector<std::string>{"!p", "!q"}));
}

TEST_F(CssImportTest, ValueFormsBecomeDynamicSettings) {
  // The ref number tells the forms apart: 2 for symget, 4 for resolve, 5 for expression, 6 for
  // dynamic. A format has a kind of its own, 11, and no ref. The '&' before a symget name and the
  // quotes and blanks around a resolve argument are not part of what is stored, though quotes
  // return in the dump when the argument contains a blank.
  const std::pair<const char*, const char*> cases[] = {
      {"width: symget(&w)", "setting CELLWIDTH kind=1 value=symget argument=w ref=2"},
      {"height: resolve( 'a b' )",
       "setting CELLHEIGHT kind=1 value=resolve argument=\"a b\" ref=4"},
      {"width: dynamic(d) !important", "setting CELLWIDTH kind=1 value=dynamic argument=d ref=6"},
      {"width: format('%5.2f')", "setting CELLWIDTH kind=11 value=%5.2f"},
      {"width: expression(a+1)", "value=expression argument=a+1 ref=5 compiled="},
      {"margin: symget(m)", "setting MARGINLEFT kind=1 value=symget argument=m ref=2"},
  };
  for (const auto& [declaration, expected] : cases) {
    ASSERT_EQ(import(std::string("p { ") + declaration + " }"), ST_OK) << declaration;
    const std::string dump = host::template_dump(style_);
    // A substring is enough, and for the expression it has to be, because its compiled form
    // follows and is not spelled out here.
    EXPECT_NE(dump.find(expected), std::string::npos) << declaration << "\n" << dump;
  }
  // An expression that does not compile is reported and sets nothing.
  ASSERT_EQ(import("p { width: expression(1 +) }"), ST_OK);
  EXPECT_TRUE(has_message("580/1041 1 +")) << ::testing::PrintToString(messages());
  EXPECT_EQ(host::template_dump(style_).find("setting"), std::string::npos);
  // A selector with an error reads its values and sets nothing.
  ASSERT_EQ(import("#a#b { width: symget(x); height: 1pt }"), ST_OK);
  // The element is named after the part before the second id and does exist. Just its settings are
  // held back.
  EXPECT_EQ(elements(), std::vector<std::string>{"!#a"});
  EXPECT_EQ(host::template_dump(style_).find("setting"), std::string::npos);
}

TEST_F(CssImportTest, DiagnosticsNameTheirLines) {
  struct Case {
    const char* sheet;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"a { colr: red; }", {"CSS property ignored: (colr: red) on line 1"}},
      {"a { colr: red }", {"CSS property ignored: (colr: red ) on line 1"}},
      {"\n\n/* one */ a {\n  max-width: 1px;\n  colour: red;\n}",
       {"CSS property ignored: (colour: red) on line 5"}},
      {"", {"Invalid selector () on line 1"}},
      {"a { b: @x; } c { width: 1pt }", {"Invalid selector (}) on line 1"}},
      {"p { margin: 5 }",
       {"Invalid margin-top value (5 ) on line 1", "Invalid margin-right value (5 ) on line 1",
        "Invalid margin-bottom value (5 ) on line 1", "Invalid margin-left value (5 ) on line 1"}},
      {"a, { width: 1pt }", {"Syntax error: () on line 1"}},
      {"#a#b { width: 1pt }", {"Too many ids (b) on line 1"}},
      {"a { width: 1pt height: 2pt }", {"Missing closing ';' (width: 1pt ) on line 1"}},
      {"a { color red; -moz-opacity: .5; }",
       {"CSS property ignored: (color red) on line 1",
        "CSS property ignored: (moz-opacity: .5) on line 1"}},
      {"a { width: 5 }", {"Invalid width value (5 ) on line 1"}},
      {"a { margin-top: 5e }",
       {"Invalid margin-top value (5) on line 1", "Invalid margin-top value (5e) on line 1"}},
      {"a[x~='a b'] { width: 1pt }", {"No space allowed here:  ( b) on line 1"}},
      {"a { width: 1pt } }", {"Invalid selector (}) on line 1"}},
      {"a\n{\n colr: 1;\n}", {"CSS property ignored: (colr: 1) on line 3"}},
      // A property name that a known one only begins is not that property;
      // letter case and blanks before the colon do not matter.
      {"a { widthx: 1pt }", {"CSS property ignored: (widthx: 1pt ) on line 1"}},
      {"a { border-top-colour: red; border-top-color-x: red }",
       {"CSS property ignored: (border-top-colour: red) on line 1",
        "CSS property ignored: (border-top-color-x: red ) on line 1"}},
      {"a { WIDTH\n : 5; Width/**/: 6 }",
       {"Invalid width value (5) on line 2", "Invalid width value (6 ) on line 2"}},
      // Long runs of line breaks, in a rule set, an @media block and after
      // an @page rule that a ';' ends inside.
      {"a {\n\n\n\n\n\n\n\n\n\n\n\n  width: 1pt;\n\n\n\n\n\n\n\n\n\n  colr: red;\n}",
       {"CSS property ignored: (colr: red) on line 23"}},
      {"@media screen {\n a {\n\n\n\n\n\n\n\n\n width: 1pt; width: 2pt;\n\n\n colr: 1;\n }\n}",
       {"CSS property ignored: (colr: 1) on line 14"}},
      {"@page { margin: 1in; }\n\n\n\n\n\n\n\n\n\n\n a { colr: 1 }",
       {"CSS property ignored: (colr: 1 ) on line 12"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(import(c.sheet), ST_OK) << c.sheet;
    // The whole log is compared, so an extra message fails the case just as a missing one does.
    EXPECT_EQ(log(), c.log) << c.sheet;
  }
  // Without css_import in the debug list nothing is written.
  host::option_set(OPT_DEBUG_LIST, "");
  ASSERT_EQ(import("a { colr: red }"), ST_OK);
  EXPECT_TRUE(log().empty());
}

TEST_F(CssImportTest, StatementsAndAtRules) {
  struct Case {
    const char* sheet;
    std::vector<std::string> elements;
  };
  // At-rules such as @page, @font-face, @keyframes and @supports are passed over together with
  // their nested blocks, and the rule behind them must still be found. A rule with an empty body,
  // like "b {}", makes its element all the same. The last sheet puts CRLF pairs between selector
  // and brace, where they count as blanks.
  const Case cases[] = {
      {"a { width: 1pt } /* note */ b { width: 1pt }", {"!a", "!b"}},
      {"@charset \"utf-8\"; a { width: 1pt }", {"!a"}},
      {"@page { margin: 1in } a { width: 1pt }", {"!a"}},
      {"@page { margin: 1in; } a { width: 1pt }", {"!a"}},
      {"@font-face { font-family: x; src: url(a.woff) } a { width: 1pt }", {"!a"}},
      {"@media print { a { width: 1pt } } b { width: 1pt }", {"!b"}},
      {"@media\tprint { a { width: 1pt } } b { width: 1pt }", {"!b"}},
      {"@media\nscreen{ a { width: 1pt } } b { width: 1pt }", {"!b"}},
      {"@keyframes x { from { top: 0 } } @supports (display: grid) { a { width: 1pt } } b {}",
       {"!b"}},
      {"<!-- a { width: 1pt } -->", {"!a"}},
      {"<!-- x {} --> ul > li { width: 1pt }", {"!x", "!li"}},
      {"a { width: 1pt } b { width: 2pt", {"!a"}},
      {"b { width: 2pt", {"!b"}},
      {"a {}\r\nb\r\n{ width: 1pt }", {"!a", "!b"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(import(c.sheet), ST_OK) << c.sheet;
    EXPECT_EQ(elements(), c.elements) << c.sheet;
  }
}

TEST_F(CssImportTest, ImportsFollowTheirRules) {
  write("more.css", "m { width: 1pt }");
  write("print.css", "pr { width: 1pt }");
  const std::string deeper = write("sub/deeper.css", "");
  // The stream in write() creates files but not directories, so sub must exist before the two
  // sheets below are written into it.
  std::filesystem::create_directories(dir_ / "sub");
  write("sub/deeper.css", "@import 'leaf.css'; d { width: 1pt }");
  write("sub/leaf.css", "leaf { width: 1pt }");
  // Registered in capitals and used as cssin2 in the sheet, so the lookup has to ignore letter
  // case.
  host::fileref_set("CSSIN2", (dir_ / "more.css").string());
  struct Case {
    const char* sheet;
    std::vector<std::string> elements;
  };
  // An imported sheet's elements come before those of the sheet that imports it, so deeper.css
  // yields "!leaf" and then "!d". Its 'leaf.css' is found beside it in sub, not beside sheet.css.
  // A file that is missing costs its own rules and no others, and a condition behind the location
  // labels the imported elements just as an @media block would.
  const Case cases[] = {
      {"@import url(more.css);\na { width: 1pt }", {"!m", "!a"}},
      {"@import url( 'more.css' );", {"!m"}},
      {"@import \"more.css\";", {"!m"}},
      {"@import 'sub/deeper.css';", {"!leaf", "!d"}},
      {"a { width: 1pt }\n@import url(more.css);", {"!a"}},
      {"a { width: 1pt }\n@import url(more.css) screen;", {"!a", "!m"}},
      {"@import url(print.css) print;\n@import url(more.css);", {}},
      {"@import fileref(cssin2);", {"!m"}},
      {"@import url(missing.css); a { width: 1pt }", {"!a"}},
      {"@import url(more.css) screen and (color);", {"!m /*mq-1*/"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(import(c.sheet), ST_OK) << c.sheet;
    EXPECT_EQ(elements(), c.elements) << c.sheet;
  }
  // File references live in the host and would otherwise still be there for later tests.
  host::fileref_set("CSSIN2", "");
  // A sheet by file reference: blank-padded or not, cut to eight characters.
  host::fileref_set("CSSIN", (dir_ / "more.css").string());
  for (const char* name : {"CSSIN", "CSSIN   ", "cssin"}) {
    // The last argument makes import_file() add the file reference record, without which the name
    // would be taken as a path.
    ASSERT_EQ(import_file(name, {}, true), ST_OK) << name;
    EXPECT_EQ(elements(), std::vector<std::string>{"!m"}) << name;
  }
  host::fileref_set("CSSIN", "");
}

TEST_F(CssImportTest, CyclesAndDepthEnd) {
  const std::string self = write("self.css", "@import 'self.css'; s { width: 1pt }");
  ASSERT_EQ(import_file(self), ST_OK);
  // The sheet's own rule is read once: refusing the inner import neither drops the outer sheet nor
  // repeats it.
  EXPECT_EQ(elements(), std::vector<std::string>{"!s"});
  EXPECT_TRUE(has_message("990/444")) << ::testing::PrintToString(messages());
  write("b.css", "@import 'a.css'; b { width: 1pt }");
  const std::string a = write("a.css", "@import 'b.css'; a { width: 1pt }");
  ASSERT_EQ(import_file(a), ST_OK);
  // a.css opens b.css, whose import of a.css is refused. So b's rule is read first and a's follows
  // once control returns to it.
  EXPECT_EQ(elements(), (std::vector<std::string>{"!b", "!a"}));
  // A chain of twenty sheets stops at sixteen.
  for (int i = 1; i <= 20; ++i) {
    // Each sheet imports the next one before its own rule, which makes a plain chain without
    // cycles, so that the depth limit and not the cycle check has to stop it.
    write("c" + std::to_string(i) + ".css", "@import 'c" + std::to_string(i + 1) + ".css'; c" +
                                                std::to_string(i) + " { width: 1pt }");
  }
  ASSERT_EQ(import_file((dir_ / "c1.css").string()), ST_OK);
  // The first sheet counts towards the limit, so c1 to c16 give one element each and c17 is not
  // opened.
  EXPECT_EQ(elements().size(), 16u);
  EXPECT_TRUE(has_message("990/445 16")) << ::testing::PrintToString(messages());
}

TEST_F(CssImportTest, UrlsAreRefusedAndNothingIsFetched) {
  // As the sheet itself, a refused location makes the import fail with a negative status. Within a
  // sheet, as tested below, it costs a message and reading goes on.
  EXPECT_LT(import_file("http://example.invalid/site.css"), 0);
  EXPECT_TRUE(has_message("990/440 http://example.invalid/site.css"));
  EXPECT_TRUE(elements().empty());
  ASSERT_EQ(import("@import url(https://example.invalid/x.css); a { width: 1pt }"), ST_OK);
  EXPECT_TRUE(has_message("990/440 https://example.invalid/x.css"));
  EXPECT_EQ(elements(), std::vector<std::string>{"!a"});
  // The setting lets the location be named; it is still not read.
  host::option_set(OPT_URL_IMPORT, "1");
  EXPECT_LT(import_file("http://example.invalid/site.css"), 0);
  // Message 443 in place of 440 shows that the option was seen, though the import still fails.
  EXPECT_TRUE(has_message("990/443 http://example.invalid/site.css"));
  // Options belong to the host, and TearDown does not reset this one.
  host::option_set(OPT_URL_IMPORT, "");
  // A file: location is a path.
  const std::string path = write("local.css", "l { width: 1pt }");
  ASSERT_EQ(import_file("file://" + path), ST_OK);
  EXPECT_EQ(elements(), std::vector<std::string>{"!l"});
}

TEST_F(CssImportTest, ReadingFaults) {
  // A missing file: the host's code, and no element.
  EXPECT_EQ(import_file((dir_ / "missing.css").string()), ST_NOT_FOUND);
  EXPECT_TRUE(has_message("990/441"));
  EXPECT_TRUE(elements().empty());
  // A read error after two records: those are imported, and it is told.
  host::record_stream_fail_after(2);
  // Each line is a record, so the fault strikes at the third and c is lost. The import still
  // answers ST_OK, and the message is the one sign that the sheet was cut short.
  ASSERT_EQ(import("a { width: 1pt }\nb { width: 1pt }\nc { width: 1pt }\n"), ST_OK);
  EXPECT_EQ(elements(), (std::vector<std::string>{"!a", "!b"}));
  EXPECT_TRUE(has_message("990/447"));
  host::record_stream_fail_after(-1);
  // The joined text or the working buffer cannot be had: out of memory.
  const std::string sheet = write("small.css", "a { width: 1pt }");
  for (int64_t at : {0, 1}) {
    // This case goes round import() because the template must be complete before the fault is
    // armed. Otherwise the compile could use up the count and fail in place of the import.
    EXPECT_EQ(compile("style", "", &style_), ST_OK);
    ArgRecord name = arg_text(0, sheet.c_str());
    // 0 lets the first allocation fail and 1 the second, which covers both buffers in turn.
    host::allocation_fail_after(at);
    EXPECT_EQ(invoke_method(style_, nullptr, MID_STYLE_IMPORT, 1, &name), ST_NO_MEMORY) << at;
    // Disarmed before elements() runs, so the check itself does not meet the fault.
    host::allocation_fail_after(-1);
    EXPECT_TRUE(elements().empty()) << at;
  }
}

// A sheet naming thousands of elements, and many of them again later (in
// other letter case): each element keeps its own settings, a name read again
// finds its element, and a later value replaces the earlier one where it
// stands.
TEST_F(CssImportTest, ThousandsOfElementsKeepTheirNamesAndSettings) {
  constexpr int kCount = 6000;
  std::string sheet;
  for (int i = 0; i < kCount; ++i) {
    sheet += ".c" + std::to_string(i) + " { width: " + std::to_string(i) + "pt; margin: 1px }\n";
  }
  // Every seventh class comes again with a capital C, after all the others have been made, so the
  // name must be found among thousands.
  for (int i = 0; i < kCount; i += 7) {
    sheet += ".C" + std::to_string(i) + " { width: " + std::to_string(i) + ".5pt; height: 2em }\n";
  }
  ASSERT_EQ(import(sheet), ST_OK);
  // The repeated rules must not add to the count. If ".C7" were a name different from ".c7", there
  // would be more than 6000 elements.
  ASSERT_EQ(elements().size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    const std::string name = "!.c" + std::to_string(i);
    void* e = element(name);
    ASSERT_NE(e, nullptr) << i;
    // One value per text, however many texts were interned since.
    ArgRecord own = arg_empty(ARG_NAME);
    object_get_attributes(e, 1, &own);
    // Compares addresses, not characters: interning the same text again must return the very
    // string that the element holds.
    EXPECT_EQ(own.as_ptr(),
              host_string_intern(nullptr, name.data(), static_cast<uint32_t>(name.size())))
        << i;
    std::vector<std::string> settings;
    for (const StyleAttributeSetting* s = style_part_of_object(e)->settings; s != nullptr;
         s = s->next) {
      settings.push_back(std::to_string(s->attribute) + "=" +
                         std::string(s->number_text->text, s->number_text->length));
    }
    // For i = 7 the first rule sets 7pt and the repeat 7.5pt, so "7.5" is expected. For i = 8
    // there is no repeat and it stays "8".
    const std::string width = std::to_string(i) + (i % 7 == 0 ? ".5" : "");
    // The width keeps its first place even when replaced later, and the height, new in the
    // repeated rule, goes to the end. The numbers are without units, so 1px appears as 1 and 2em
    // as 2.
    std::vector<std::string> expected = {"675=" + width, "3908=1", "3906=1", "3909=1", "3907=1"};
    if (i % 7 == 0) expected.push_back("690=2");
    EXPECT_EQ(settings, expected) << i;
  }
}

// Whatever the bytes, the reader ends, reads nothing past its text and
// restores what it cut.
TEST_F(CssImportTest, BadInputEnds) {
  std::string nested(50000, '{');
  std::string compounds = "a";
  for (int i = 0; i < 3000; ++i) compounds += " b";
  // The length is passed because the text contains NULs. Built from the pointer alone, the string
  // would end after the first rule.
  std::string nuls("a { width: 1pt }\0b { width: \0 }\0", 31);
  std::string binary;
  // Gives the same bytes on every run. The multiplier is odd, so each stretch of 256 steps goes
  // through all byte values once, NUL, quotes and braces included.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  const std::string long_name(3000, 'n');
  const std::string cases[] = {
      nested + "a { width: 1pt }",
      compounds + " { width: 1pt } c { width: 1pt }",
      nuls,
      binary,
      "a { width: 1pt",
      "a { content: \"x; }",
      "/* never closed a { width: 1pt }",
      "." + long_name + " { width: 1pt }",
      "a[" + long_name + "=\"" + long_name + "\"] { margin: 99999999999999999999px }",
      "@import",
      "@import url(",
      "@media (",
      "@media screen and (min-width:",
      "a { width: symget(",
      "a { width: format('x",
      "a:nth-child((((",
      "}}}}{{{{",
  };
  for (const std::string& c : cases) {
    // Just the status is checked, since the point is that reading comes to an end. The failure
    // text is cut to 40 characters because some of these sheets run to tens of thousands.
    EXPECT_EQ(import(c), ST_OK) << c.substr(0, 40);
  }
  // More than 25 compounds drop the whole selector, and say so.
  ASSERT_EQ(import(compounds + ", c { width: 1pt }"), ST_OK);
  // The selector has 3001 compounds and is dropped alone. Its neighbour in the same group still
  // gets the rule.
  EXPECT_EQ(elements(), std::vector<std::string>{"!c"});
  ASSERT_FALSE(log().empty());
  // rfind with position 0 tests for a prefix, so the long selector text behind it need not be
  // repeated here.
  EXPECT_EQ(log()[0].rfind("Too many compound selectors", 0), 0u) << log()[0];
  // A long class name keeps its whole name.
  ASSERT_EQ(import("." + long_name + " { width: 1pt }"), ST_OK);
  EXPECT_EQ(elements(), std::vector<std::string>{"!." + long_name});
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

// Every text the reader gives an element (3003) becomes a setting whose
// source compiles back to the same records.
TEST_F(CssImportTest, TextSettingsCompileBack) {
  // Pairs of attribute number and value text, covering lengths with and without padding, plain
  // numbers, colours, keywords, and strings with blanks or both kinds of quotes, where writing the
  // source and reading it back could easily differ.
  const std::pair<int16_t, const char*> cases[] = {
      {675, "  12.5pt"},
      {690, " -1.25cm"},
      {3908, "0"},
      {3906, "2em"},
      {3909, "3ex"},
      {3907, "1in"},
      {3947, "4mm"},
      {3948, "1pc"},
      {3949, "50%"},
      {3950, "7px"},
      {2079, "2px"},
      {2273, "3px"},
      {2893, "5pt"},
      {3585, "1px"},
      {5883, "4px"},
      {673, "2px"},
      {6077, "3px"},
      {3919, "-1em"},
      {3410, "14pt"},
      {3410, "7"},
      {2927, " 0.333"},
      {1716, "15"},
      {3945, "2"},
      {3974, "3"},
      {666, "#FF0000"},
      {427, "RGBA00000000"},
      {2080, "RGBAFF000080"},
      {3577, "ButtonFace"},
      {273, "center"},
      {273, "left"},
      {274, "middle"},
      {3411, "bold"},
      {3411, "extra_light"},
      {3412, "italic"},
      {770, "inline_block"},
      {770, "_undef_"},
      {1845, "yes"},
      {2833, "pre_wrap"},
      {3581, "dashed"},
      {3946, "dotted"},
      {3898, "line_through"},
      {3902, "top_right"},
      {3903, "no_repeat"},
      {3922, "collapse"},
      {3932, "e_resize"},
      {4476, "inter_word"},
      {5880, "hidden"},
      {3916, "decimal_leading_zero"},
      {3409, "Times New Roman"},
      {3926, "it's \"quoted\""},
      {694, "before"},
      {678, "a b.png"},
      {385, "_undef_"},
      {5560, "skin"},
      {3897, "rotate(45)"},
      {3201, "#00FF00"},
      {2925, "#0000FF"},
      {3939, "list.png"},
      {4855, "*"},
      {2032, "round"},
  };
  for (const auto& [attribute, text] : cases) {
    SCOPED_TRACE(std::to_string(attribute) + " '" + text + "'");
    void* object = nullptr;
    ASSERT_EQ(compile("style", "CONTEXT 'x';", &object), ST_OK);
    // element() searches style_, so the new template has to be put there before the lookup.
    style_ = object;
    void* e = element("!x");
    ASSERT_NE(e, nullptr);
    ArgRecord args[2] = {arg_text(attribute, text), arg_int(ARG_STYLE_VALUE_TYPE, -1)};
    // The value is set directly on the element, without a stylesheet, so each row tests a single
    // setting by itself.
    ASSERT_EQ(invoke_method(e, nullptr, MID_SET_STYLE_ATTRIBUTE, 2, args), ST_OK);
    ASSERT_EQ(host::store_save_object("set", object), ST_OK);
    const std::string body = source(object, "style");
    // compile() is given the body alone, as in the call above, so the opening statement up to the
    // first ";\n" and the closing "end;" are cut from the source. Searching for "end;" from the
    // back keeps an earlier one in the text from cutting it short.
    const size_t start = body.find(";\n") + 2;
    const size_t end = body.rfind("end;");
    void* again = nullptr;
    const Status compiled = compile("style", body.substr(start, end - start), &again);
    EXPECT_EQ(compiled, ST_OK) << body;
    // Goes on with the next pair, so that one text which does not compile doesn't hide the results
    // of the others.
    if (compiled != ST_OK) continue;
    ASSERT_EQ(host::store_save_object("again", again), ST_OK);
    const std::string one = records("set");
    const std::string two = records("again");
    // Both dumps are compared from their first line break on. The two objects were saved under
    // different names, and their first lines are left out of the comparison.
    EXPECT_EQ(one.substr(one.find('\n')), two.substr(two.find('\n'))) << body;
  }
}

}  // namespace
}  // namespace qor::testing
