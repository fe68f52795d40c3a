// A tagset's statements running into a real document through hook 5036:
// the example tagset writes its HTML file, and small events show what the
// document supplies to the interpreter (the character map of 925, INDENT,
// TRIGGER, BLOCK through hook 5105, the options array, macro variables,
// streams and the current style record).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/event_record.h"
#include "tests/modules/document_fire.h"
#include "tests/modules/document_fixture.h"

namespace qor::testing {
namespace {

class DocumentEventsTest : public DocumentFixture {
 protected:
  // The example tagset of the main job, stored as tagsets.html_table.
  void store_example() { store_example_tagset("html_table.tpl", "tagsets.html_table"); }

  // A document of a tagset made of the given events, its body file's text
  // once the document is gone.
  std::string run(const std::string& definition, void (*drive)(EventFiring&)) {
    store_tagset("tagsets.small", definition);
    void* d = named_document("tagsets.small");
    EXPECT_NE(d, nullptr);
    if (d == nullptr) return "";
    EventFiring events(d);
    drive(events);
    host::object_destroy(d);
    forget(d);
    return file(dir_ + "/out/body.txt");
  }
};

TEST_F(DocumentEventsTest, ExampleTagsetWritesItsTable) {
  store_example();
  void* d = named_document("tagsets.html_table");
  ASSERT_NE(d, nullptr);
  EventFiring e(d);
  ASSERT_EQ(e.start(kEventDoc), ST_OK);
  e.text(ES_LABEL, "Sales <2026> & more");
  ASSERT_EQ(e.start(kEventTable), ST_OK);
  e.clear();
  ASSERT_EQ(e.start(kEventRow), ST_OK);
  for (const char* h : {"Region", "Units"}) {
    e.text(ES_VALUE, h);
    ASSERT_EQ(e.fire(arg_int(0, kEventHeader), 0, true), ST_OK);
  }
  ASSERT_EQ(e.finish(kEventRow), ST_OK);
  ASSERT_EQ(e.start(kEventRow), ST_OK);
  e.text(ES_VALUE, "North & \"East\"");
  e.text(ES_TYPE, "char");
  ASSERT_EQ(e.fire(arg_text(0, "data"), 0, true), ST_OK);
  e.text(ES_VALUE, "12");
  e.text(ES_TYPE, "num");
  ASSERT_EQ(e.start(kEventData), ST_OK);
  ASSERT_EQ(e.finish(kEventData), ST_OK);
  e.text(ES_VALUE, ".");
  ASSERT_EQ(e.fire(arg_int(0, kEventData), 0, true), ST_OK);
  ASSERT_EQ(e.finish(kEventRow), ST_OK);
  e.clear();
  ASSERT_EQ(e.finish(kEventTable), ST_OK);
  ASSERT_EQ(e.finish(kEventDoc), ST_OK);
  host::object_destroy(d);
  forget(d);
  const std::string path = dir_ + "/out/body.html";
  EXPECT_EQ(file(path),
            "<!DOCTYPE html>\n"
            "<html>\n"
            "<head>\n"
            "<meta charset=\"utf-8\">\n"
            "<title>Tables</title>\n"
            "</head>\n"
            "<body>\n"
            "  <table>\n"
            "  <caption>Sales &lt;2026&gt; &amp; more</caption>\n"
            "    <tr>\n"
            "      <th>Region</th>\n"
            "      <th>Units</th>\n"
            "    </tr>\n"
            "    <tr>\n"
            "      <td>North &amp; &quot;East&quot;</td>\n"
            "      <td style=\"text-align: right\">12</td>\n"
            "      <td style=\"text-align: right\"></td>\n"
            "    </tr>\n"
            "  </table>\n"
            "</body>\n"
            "</html>\n");
  // A browser's parser reads it without complaint.
  int status = 0;
  const std::string complaints = xmllint_html(path, &status);
  EXPECT_EQ(status, 0) << complaints;
  EXPECT_EQ(complaints, "");
}

struct Case {
  const char* name;
  const char* definition;
  void (*drive)(EventFiring&);
  const char* text;
};

void fire_a(EventFiring& e) {
  e.fire(arg_text(0, "a"), 0, true);
}

const Case kCases[] = {
    // Variables' values go through the map; quoted strings do not.
    {"map", "MAP = '<&'; MAPSUB = '/&lt;/&amp;/'; DEFINE EVENT a; put '<b>' VALUE '</b>'; END;",
     [](EventFiring& e) {
       e.text(ES_VALUE, "1 < 2 & 3");
       e.fire(arg_text(0, "a"), 0);
     },
     "<b>1 &lt; 2 &amp; 3</b>"},
    // The trademark texts replace their control bytes in values: 0x01
    // COPYRIGHT, 0x02 REGISTERED_TM, 0x04 TRADEMARK; an empty one none.
    {"trademark", "TRADEMARK = '(tm)'; COPYRIGHT = '(c)'; DEFINE EVENT a; put VALUE; END;",
     [](EventFiring& e) {
       e.text(ES_VALUE, "\x01 Qor\x04\x02");
       e.fire(arg_text(0, "a"), 0);
     },
     "(c) Qor(tm)\x02"},
    // INDENT blanks per level at a line's start.
    {"indent",
     "INDENT = 3; DEFINE EVENT a; put 'x' NL; ndent; put 'y' NL; ndent; put 'z'; put 'w' NL; "
     "xdent; xdent; put 'v' NL; END;",
     fire_a, "x\n   y\n      zw\nv\n"},
    // TRIGGER runs the named event with the current variables, in its part.
    {"trigger",
     "DEFINE EVENT a; start: put '['; trigger b; put ']'; finish: put '('; trigger b start; "
     "put ')'; END; DEFINE EVENT b; start: put 'b-start ' VALUE; finish: put 'b-finish'; END;",
     // Fired through the event engine (2535), whose TRIGGER passes on the
     // caller's arguments.
     [](EventFiring& e) {
       for (int32_t finish : {0, 1}) {
         ArgRecord args[3] = {arg_text(0, "a"), arg_int(ARG_FINISH, finish),
                              arg_text(ARG_VALUE, "v")};
         invoke_method(e.document(), nullptr, MID_EVENT, 3, args);
       }
     },
     "[b-start v](b-start v)"},
    // A blocked event is skipped by hook 5105 until it is unblocked.
    {"block",
     "DEFINE EVENT a; block b; END; DEFINE EVENT c; unblock b; END; DEFINE EVENT b; put 'b'; "
     "END;",
     [](EventFiring& e) {
       e.fire(arg_text(0, "b"), 0);
       e.fire(arg_text(0, "a"), 0);
       e.fire(arg_text(0, "b"), 0);
       e.fire(arg_text(0, "c"), 0);
       e.fire(arg_text(0, "B"), 0);
     },
     "bb"},
    // Memory variables last as long as the document.
    {"memory", "DEFINE EVENT a; set $n VALUE; END; DEFINE EVENT b; put 'n=' $n; END;",
     [](EventFiring& e) {
       e.text(ES_VALUE, "kept");
       e.fire(arg_text(0, "a"), 0);
       e.clear();
       e.fire(arg_text(0, "b"), 0);
     },
     "n=kept"},
    // MVAR: the host's macro variable, else the declared value.
    {"mvar",
     "MVAR heading = 'Declared'; MVAR other = 'Other'; DEFINE EVENT a; put heading '/' other; "
     "END;",
     [](EventFiring& e) {
       host::macro_variable_set("HEADING", "From host");
       e.fire(arg_text(0, "a"), 0);
       host::macro_variables_clear();
     },
     "From host/Other"},
    // A memory stream collects output until it is put into the document.
    {"streams", "DEFINE EVENT a; open s; put 'inner'; close; put 'outer '; putstream s; END;",
     fire_a, "outer inner"},
    // BREAKTEXT_* break a long value; the document's SPLIT goes between pieces.
    {"breaktext",
     "BREAKTEXT_WIDTH = 5; BREAKTEXT_LENGTH = 0; BREAKTEXT_RATIO = 0.5; SPLIT = '|';"
     "DEFINE EVENT a; put VALUE; END;",
     [](EventFiring& e) {
       e.text(ES_VALUE, "aaa bbb ccc");
       e.fire(arg_text(0, "a"), 0);
     },
     "aaa|bbb|ccc"},
    // PUTVARS DYNAMIC walks the document's options array in order.
    {"putvars dynamic", "DEFINE EVENT a; putvars dynamic _NAME_ '=' _VALUE_ ';'; END;",
     [](EventFiring& e) {
       void* options = tagset_document_part(e.document())->options_array;
       ArgRecord a[2] = {arg_text(0, "first"), arg_text(0, "1")};
       ArgRecord b[2] = {arg_text(0, "second"), arg_text(0, "x<y")};
       invoke_method(options, nullptr, MID_PUT, 2, a);
       invoke_method(options, nullptr, MID_PUT, 2, b);
       e.fire(arg_text(0, "a"), 0);
     },
     "first=1;second=x<y;"},
    // Style attributes come from the document's current style record.
    {"style values", "DEFINE EVENT a; putvars style _NAME_ '=' _VALUE_ ';'; END;",
     [](EventFiring& e) {
       static ArgRecord style[kStyleRecordEntries];
       style[5] = arg_text(5, "bold");
       style[20] = arg_int(20, 3);
       generic_document_part(e.document())->style_record = style;
       e.fire(arg_text(0, "a"), 0);
       generic_document_part(e.document())->style_record = nullptr;
     },
     "5=bold;20=3;"},
    // PUTQ quotes values and writes nothing for an unset one; PUTL ends a line.
    {"putq putl", "DEFINE EVENT a; putq 'v=' VALUE; putq 'w=' LABEL; putl ' end'; END;",
     [](EventFiring& e) {
       e.text(ES_VALUE, "a&b");
       e.fire(arg_text(0, "a"), 0);
     },
     "v=\"a&b\" end\n"},
    // EVAL keeps numbers; a while loop counts; ITERATE/NEXT walk a list.
    {"loops",
     "DEFINE EVENT a; eval $i 0; do /while $i < 3; eval $i $i + 1; put $i; done;"
     "set $l[] 'a'; set $l[] 'b'; iterate $l; do /while _VALUE_; put _VALUE_; next $l; done; "
     "END;",
     fire_a, "123ab"},
    // FLUSH reaches the document's file while the document lives.
    {"flush", "DEFINE EVENT a; put 'kept'; flush; END;",
     [](EventFiring& e) {
       e.fire(arg_text(0, "a"), 0);
       std::ifstream in(host::document_stream_path(e.document(), STREAM_BODY));
       std::string seen;
       std::getline(in, seen);
       EXPECT_EQ(seen, "kept");
     },
     "kept"},
    // An event the tagset lacks writes nothing; numbered events resolve too.
    {"missing", "DEFINE EVENT doc; put 'doc'; END;",
     [](EventFiring& e) {
       e.fire(arg_text(0, "nosuch"), 0);
       e.fire(arg_int(0, kEventDoc), 0);
       e.fire(arg_int(0, 500), 0);
     },
     "doc"},
};

TEST_F(DocumentEventsTest, WhatTheDocumentSuppliesToStatements) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.definition, c.drive), c.text);
  }
}

TEST_F(DocumentEventsTest, OptionsArrayServesDynamicVariables) {
  store_tagset("tagsets.small",
               "DYNAMIC shown = 'declared'; DEFINE EVENT a; put shown '|' @extra '|' @none; END;");
  void* d = named_document("tagsets.small");
  ASSERT_NE(d, nullptr);
  void* options = tagset_document_part(d)->options_array;
  ArgRecord put[2] = {arg_text(0, "extra"), arg_text(0, "from options")};
  ASSERT_EQ(invoke_method(options, nullptr, MID_PUT, 2, put), ST_OK);
  EventFiring e(d);
  ASSERT_EQ(e.fire(arg_text(0, "a"), 0), ST_OK);
  ArgRecord put2[2] = {arg_text(0, "shown"), arg_text(0, "overridden")};
  ASSERT_EQ(invoke_method(options, nullptr, MID_PUT, 2, put2), ST_OK);
  ASSERT_EQ(e.fire(arg_text(0, "a"), 0), ST_OK);
  host::object_destroy(d);
  forget(d);
  EXPECT_EQ(file(dir_ + "/out/body.txt"), "declared|from options|overridden|from options|");
}

TEST_F(DocumentEventsTest, StreamChangeAndStyleValues) {
  store_tagset("tagsets.small", "OUTPUT_TYPE = 'xml'; DEFINE EVENT a; put VALUE; END;");
  void* d = named_document("tagsets.small");
  ASSERT_NE(d, nullptr);
  EventFiring e(d);
  e.text(ES_VALUE, "to body;");
  ASSERT_EQ(e.fire(arg_text(0, "a"), 0), ST_OK);
  ArgRecord change = arg_int(ARG_FILE_KIND, STREAM_STYLESHEET);
  ASSERT_EQ(invoke_method(d, nullptr, MID_STREAM_CHANGE, 1, &change), ST_OK);
  e.text(ES_VALUE, "to stylesheet;");
  ASSERT_EQ(e.fire(arg_text(0, "a"), 0), ST_OK);
  host::object_destroy(d);
  forget(d);
  EXPECT_EQ(file(dir_ + "/out/body.xml"), "to body;");
  EXPECT_EQ(file(dir_ + "/out/stylesheet.xml"), "to stylesheet;");
}

TEST_F(DocumentEventsTest, RunawayStatementsEndThePartWithAMessage) {
  store_tagset("tagsets.small", "DEFINE EVENT a; put 'a'; trigger a; END;");
  void* d = named_document("tagsets.small");
  ASSERT_NE(d, nullptr);
  EventFiring e(d);
  host::host_records_clear();
  EXPECT_EQ(e.fire(arg_text(0, "a"), 0), ST_OK);
  bool named = false;
  for (const host::Recorded& m : messages()) {
    if (m.group == 990 && m.number == 150 && !m.inserts.empty() && m.inserts[0] == "a")
      named = true;
  }
  EXPECT_TRUE(named);
  host::object_destroy(d);
  forget(d);
}

}  // namespace
}  // namespace qor::testing
