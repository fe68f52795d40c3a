// The five class dispatchers: which constructor each (family, class part)
// reaches, without regard to case, and how each module reports a name that
// it does not serve.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/module_frame.h"
#include "common/abi/script_document.h"
#include "host/classes.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// Drives the class dispatchers along two routes and checks what comes back. ask() hands one
// request straight to a named module and returns the status, the inserts, the messages and the
// request as the module left it. class_handle() goes through the host's class system instead, and
// its result is read as a HostClass whose descriptor and counters show what was registered.
// Function vector events from loading a module are still in the host's list when a test starts, so
// the tests on them compare with a snapshot or a count taken first.
struct Reach {
  const char* module;
  const char* family;
  const char* part;
  const char* registered;  // the class the constructor registered or bound onto
};

// A request that reaches a registering constructor ends on the class it
// registered.
TEST_F(ModulesTest, RequestsReachTheirConstructorInEitherLetterCase) {
  // The expected class is not always the requested name: script.Font ends on DC.FONT and
  // measured.document on MEASURED.DOC. For graph_image the family does not count, so ANYTHING, an
  // empty family and template all end on RPX.GRAPH_IMAGE.
  const Reach cases[] = {
      {"qorgraf", "template", "graph", "TEMPLATE.GRAPH"},
      {"qorgraf", "Template", "Graph", "TEMPLATE.GRAPH"},
      {"qorgraf", "TEMPLATE", "GRAPH", "TEMPLATE.GRAPH"},
      {"qorgraf", "template", "scatter3d", "TEMPLATE.SCATTER3D"},
      {"qorgraf", "TEMPLATE", "legendentry", "TEMPLATE.LEGENDENTRY"},
      {"qorgraf", "html", "GRAPH_VIEW", "HTML.GRAPH_VIEW"},
      {"qorgraf", "monospace", "graph_view", "MONOSPACE.GRAPH_VIEW"},
      {"qorgraf", "Rpx", "graph_view", "RPX.GRAPH_VIEW"},
      {"qorgraf", "gendoc", "graph_view", "GENDOC.GRAPH_VIEW"},
      {"qorgraf", "printer", "Graph", "PRINTER.GRAPH"},
      {"qorgraf", "ANYTHING", "graph_image", "RPX.GRAPH_IMAGE"},
      {"qorgraf", "", "GRAPH_IMAGE", "RPX.GRAPH_IMAGE"},
      {"qorgraf", "template", "graph_image", "RPX.GRAPH_IMAGE"},
      {"qortmpc", "template", "TAGSET", "TEMPLATE.TAGSET"},
      {"qortmpc", "GRAPH", "script", "TEMPLATE.SCRIPT"},
      {"qormkup", "TAGSET", "DOCUMENT", "TAGSET.DOCUMENT"},
      {"qormkup", "Tagset", "document", "TAGSET.DOCUMENT"},
      {"qormkup", "tagset", "COLOR", "TAGSET.COLOR"},
      {"qordc", "SCRIPT", "ODA", "SCRIPT.ODA"},
      {"qordc", "Script", "oda", "SCRIPT.ODA"},
      {"qordc", "script", "gen_table_view", "SCRIPT.GEN_TABLE_VIEW"},
      {"qordc", "script", "xml_table_view", "SCRIPT.XML_TABLE_VIEW"},
      {"qordc", "script", "bi_report_view", "SCRIPT.BI_REPORT_VIEW"},
      {"qordc", "script", "Font", "DC.FONT"},
      {"qordc", "script", "bi_rolap_report_view", "DC.BI_ROLAP_REPORT_VIEW"},
      {"qorpagd", "MEASURED", "TABLE", "MEASURED.TABLE"},
      {"qorpagd", "measured", "table", "MEASURED.TABLE"},
      {"qorpagd", "measured", "document", "MEASURED.DOC"},
      {"qorpagd", "Measured", "text_view", "MARKUP.TEXT_VIEW"},
  };
  for (const Reach& c : cases) {
    // The expectations below do not stop the loop, so a failure needs this trace to say which row
    // it belongs to.
    SCOPED_TRACE(std::string(c.module) + " " + c.family + "." + c.part);
    const Answer a = ask(c.module, 1, c.family, c.part);
    EXPECT_EQ(a.status, ST_OK);
    EXPECT_EQ(a.registered, c.registered);
    EXPECT_TRUE(a.inserts.empty());
  }
}

struct Refusal {
  const char* module;
  const char* family;
  const char* part;
  // The part as it was asked for, in its own letter case, then a module text. That text is padded
  // with blanks to eight characters except for qortmpc, and qormkup gives TAGSET rather than its
  // own name.
  std::vector<std::string> inserts;
};

TEST_F(ModulesTest, UnknownNamesEndIn80008008WithTheModulesInserts) {
  // Near misses that a looser comparison would let through: table_vie lacks one letter, "oda " has
  // a trailing blank, and tagsetxx is as long as measured. DOC is refused although
  // measured.document registers MEASURED.DOC, because requests are matched on the part and not on
  // the class name.
  const Refusal cases[] = {
      {"qorgraf", "TEMPLATE", "GRAPHS", {"GRAPHS", "QORGRAF "}},
      {"qorgraf", "HTML", "graph", {"graph", "QORGRAF "}},
      {"qorgraf", "GRAPH", "template", {"template", "QORGRAF "}},
      {"qortmpc", "template", "para", {"para", "QORTMPC"}},
      {"qortmpc", "template", "", {"", "QORTMPC"}},
      {"qormkup", "tagsets", "document", {"document", "TAGSET  "}},
      {"qormkup", "script", "document", {"document", "TAGSET  "}},
      {"qormkup", "tagset", "colour", {"colour", "TAGSET  "}},
      {"qordc", "scripts", "oda", {"oda", "QORDC   "}},
      {"qordc", "tagset", "oda", {"oda", "QORDC   "}},
      {"qordc", "script", "table_vie", {"table_vie", "QORDC   "}},
      {"qordc", "script", "oda ", {"oda ", "QORDC   "}},
      {"qorpagd", "measured", "tablex", {"tablex", "QORPAGD "}},
      {"qorpagd", "measured", "DOC", {"DOC", "QORPAGD "}},
      {"qorpagd", "measure", "table", {"table", "QORPAGD "}},
      {"qorpagd", "measuredx", "table", {"table", "QORPAGD "}},
      {"qorpagd", "tagsetxx", "table", {"table", "QORPAGD "}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " " + c.family + "." + c.part);
    const Answer a = ask(c.module, 1, c.family, c.part);
    // Status is signed and this code has its top bit set, so it is compared as an unsigned value.
    EXPECT_EQ(static_cast<uint32_t>(a.status), 0x80008008u);
    EXPECT_EQ(a.inserts, c.inserts);
    EXPECT_TRUE(a.messages.empty());
    // Both fields are needed: a constructor that completes a host class leaves registration null
    // but sets bind_word to 1, so a null registration alone would not show that none ran.
    EXPECT_EQ(a.request.registration, nullptr) << "no constructor ran";
    EXPECT_EQ(a.request.bind_word, 0u) << "no constructor ran";
  }
}

// Here the module issues the message itself and leaves the answer's inserts empty, while the
// refusals above return inserts and issue nothing. The message names the family, not the part.
// qorgraf serves TEMPLATE for graph but not for graph_view, and htm shows that a shortened html
// does not match.
TEST_F(ModulesTest, GraphViewInAnUnknownFamilyIssues580_388WithoutInserts) {
  for (const char* family : {"TEMPLATE", "TAGSET", "htm"}) {
    SCOPED_TRACE(family);
    const Answer a = ask("qorgraf", 1, family, "graph_view");
    EXPECT_EQ(static_cast<uint32_t>(a.status), 0x80008008u);
    EXPECT_TRUE(a.inserts.empty());
    ASSERT_EQ(a.messages.size(), 1u);
    EXPECT_EQ(a.messages[0].group, 580);
    EXPECT_EQ(a.messages[0].number, 388);
    EXPECT_EQ(a.messages[0].inserts, std::vector<std::string>{family});
  }
}

// The template compiler completes classes the host owns: its constructors
// register nothing and bind onto the class the request names; the family
// part is never looked at.
TEST_F(ModulesTest, TemplateCompilerCompletesHostClassesWhateverTheFamily) {
  // P and PARAGRAPH are both accepted, but not the abbreviations in between: para is among the
  // refusals above.
  const char* const parts[] = {"P",       "p",     "PARAGRAPH", "paragraph", "package",
                               "PACKAGE", "style", "xtitltext", "Template",  "heading"};
  for (const char* part : parts) {
    for (const char* family : {"template", "GRAPH"}) {
      SCOPED_TRACE(std::string(family) + "." + part);
      const Answer a = ask("qortmpc", 1, family, part);
      EXPECT_EQ(a.status, ST_OK);
      EXPECT_EQ(a.request.registration, nullptr) << "a completion registers nothing";
      EXPECT_EQ(a.request.bind_word, 1u) << "the constructor ran its binding steps";
      EXPECT_EQ(a.request.closure_context, host::host_vector()->task->handle);
    }
  }
}

// The host offers a template class it owns to the modules the first time it
// is asked for; the template compiler answers. Other host classes are the
// host's alone.
TEST_F(ModulesTest, HostTemplateClassesAreOfferedToTheModulesOnce) {
  // Only the first element names std::pair; that fixes the element type as two const char
  // pointers, and the bare braces after it convert to it.
  for (const auto& [family, part] : {std::pair{"template", "column"},
                                     {"TEMPLATE", "Heading"},
                                     {"rpx", "xtitltext"},
                                     {"template", "template"}}) {
    SCOPED_TRACE(std::string(family) + "." + part);
    auto* cls = static_cast<host::HostClass*>(class_handle(family, part));
    EXPECT_TRUE(cls->host_owned);
    EXPECT_EQ(cls->served_by, "qortmpc");
    // Taken after the first lookup, which may have made the offer, so the second lookup must leave
    // the count as it is.
    const uint32_t requests = cls->request_count;
    class_handle(family, part);
    EXPECT_EQ(cls->request_count, requests) << "offered once";
  }
  // The counterexample: this host class resolves without a module being asked, so no server is
  // recorded.
  auto* zodir = static_cast<host::HostClass*>(class_handle("zodir", "table"));
  EXPECT_TRUE(zodir->served_by.empty());
  EXPECT_EQ(zodir->request_count, 0u);
}

TEST_F(ModulesTest, FlagZeroCallsNoConstructor) {
  // qorgraf is left out because its flag zero call has work to do: it publishes the converter
  // table, which the next test checks.
  for (const char* name : {"qortmpc", "qormkup", "qordc", "qorpagd"}) {
    SCOPED_TRACE(name);
    const Answer a = ask(name, 0, "tagset", "document");
    EXPECT_EQ(a.status, ST_OK);
    EXPECT_EQ(a.request.bind_word, 0u);
    EXPECT_EQ(a.request.registration, nullptr);
    EXPECT_TRUE(host::host_records().empty()) << "nothing reached the host";
    // The first call passes a valid cell holding an unusable pointer, so following it would fault;
    // the second passes no cell at all, so merely reading the cell would.
    ClassRequest* garbage = reinterpret_cast<ClassRequest*>(0x10);
    EXPECT_EQ(module(name).dispatcher(0, &garbage), ST_OK) << "the cell is not read";
    EXPECT_EQ(module(name).dispatcher(0, nullptr), ST_OK);
  }
}

TEST_F(ModulesTest, GraphFlagZeroNotesThenPublishesTheConverterTable) {
  // A copy of the events so far, including those of the load-time call; the test makes no flag
  // zero call of its own.
  const std::vector<host::FunctionVectorEvent> events = host::function_vector_events();
  // The list's size stands for "not found", since no index can reach it.
  size_t note = events.size(), publish = events.size();
  for (size_t i = 0; i < events.size(); ++i) {
    // Keeps the first note and, on the next line, the last publish: the events Note, Publish, Note
    // give note 0 and publish 1.
    if (events[i].kind == host::FunctionVectorEvent::Note && note == events.size()) note = i;
    if (events[i].kind == host::FunctionVectorEvent::Publish) publish = i;
  }
  ASSERT_LT(publish, events.size()) << "the load-time call published a table";
  // Also proves that a note was found: a missing one would leave note at events.size(), which is
  // above publish. Both assertions must hold before events is indexed.
  ASSERT_LT(note, publish) << "the component note comes first";
  EXPECT_EQ(events[note].id, 0x701D5u);
  EXPECT_EQ(events[note].text, "QORTIVAN");
  EXPECT_EQ(events[publish].id, 0x40115u);
  EXPECT_EQ(module("qorgraf").load_call_status, ST_OK);

  const void* table = nullptr;
  void* data = nullptr;
  ASSERT_TRUE(host::function_vector(0x40115, &table, &data));
  EXPECT_EQ(data, &module("qorgraf")) << "published with the module data";
  const auto* t = static_cast<const GraphConverterTable*>(table);
  for (uint64_t z : t->zero) EXPECT_EQ(z, 0u);
  for (ConverterEntry e : t->entries) EXPECT_NE(e, nullptr);

  // Entry 0 drops its first argument and passes the others to the host.
  int a = 0, b = 0, c = 0, first = 0;
  // Four separate locals have four distinct addresses, so dropping the wrong argument or changing
  // the order would show.
  EXPECT_EQ(t->entries[0](&first, &a, &b, &c), ST_OK);
  // Read again from the host, because the events copy was taken before this call.
  const host::FunctionVectorEvent call = host::function_vector_events().back();
  EXPECT_EQ(call.kind, host::FunctionVectorEvent::Call);
  EXPECT_EQ(call.id, 0x40115u);
  EXPECT_EQ(call.args[0], &a);
  EXPECT_EQ(call.args[1], &b);
  EXPECT_EQ(call.args[2], &c);
}

TEST_F(ModulesTest, GraphDispatcherNotesTheComponentOnEveryCall) {
  // Earlier calls, the load-time one among them, have already left events, so only the difference
  // counts.
  const size_t before = host::function_vector_events().size();
  // qorgraf refuses this name, so the note cannot depend on a constructor having run.
  ask("qorgraf", 1, "TEMPLATE", "GRAPHS");
  const std::vector<host::FunctionVectorEvent> events = host::function_vector_events();
  ASSERT_EQ(events.size(), before + 1);
  EXPECT_EQ(events.back().kind, host::FunctionVectorEvent::Note);
  EXPECT_EQ(events.back().text, "QORTIVAN");
}

// Every class part of every module resolves through the class system to a
// class of the expected name and parent.
struct Served {
  const char* family;
  const char* part;
  const char* name;
  const char* parent;
};

TEST_F(ModulesTest, EveryServedClassResolvesByNameWithItsParent) {
  // The rows also trace inheritance across modules: script.document has as its parent
  // TAGSET.DOCUMENT, which qormkup registers. The graph_view rows form a chain from RTF through
  // GENDOC and RPX to RPX.VIEW, and table_view and gen_table_view are distinct classes with the
  // same parent.
  const Served cases[] = {
      {"template", "Statgraph", "TEMPLATE.STATGRAPH", "TEMPLATE.GRAPH"},
      {"template", "Box", "TEMPLATE.BOX", "TEMPLATE.PLOT"},
      {"template", "KPI", "TEMPLATE.KPI", "TEMPLATE.CHART"},
      {"template", "ChartDataRole", "TEMPLATE.CHARTDATAROLE", "TEMPLATE.TEMPLATE"},
      {"rtf", "graph_view", "RTF.GRAPH_VIEW", "GENDOC.GRAPH_VIEW"},
      {"gendoc", "graph_view", "GENDOC.GRAPH_VIEW", "RPX.GRAPH_VIEW"},
      {"rpx", "graph_view", "RPX.GRAPH_VIEW", "RPX.VIEW"},
      {"template", "tagset", "TEMPLATE.TAGSET", "TEMPLATE.TEMPLATE"},
      {"rpx", "xtitltext", "RPX.XTITLTEXT", "RPX.STORABLE"},
      {"tagset", "document", "TAGSET.DOCUMENT", "ZODIR.DOCUMENT"},
      {"tagset", "oda", "TAGSET.ODA", "GENDOC.ODA"},
      {"tagset", "print_view", "TAGSET.PRINT_VIEW", "GENDOC.PRINT_VIEW"},
      {"script", "document", "SCRIPT.DOCUMENT", "TAGSET.DOCUMENT"},
      {"script", "tcell", "SCRIPT.TCELL", "TAGSET.TCELL"},
      {"script", "color", "DC.COLOR", "TAGSET.COLOR"},
      {"script", "rep_view", "DC.REP_VIEW", "MARKUP.REP_VIEW"},
      {"script", "easel", "SCRIPT.EASEL", "BASE.OBJECT"},
      {"script", "table_view", "SCRIPT.TABLE_VIEW", "GENDOC.TABLE_VIEW"},
      {"script", "gen_table_view", "SCRIPT.GEN_TABLE_VIEW", "GENDOC.TABLE_VIEW"},
      {"measured", "document", "MEASURED.DOC", "MARKUP.DOCUMENT"},
      {"measured", "oda", "MEASURED.ODA", "MARKUP.ODA"},
      {"measured", "grseg_view", "MEASURED.GRSEG_VIEW", "MARKUP.GRSEG_VIEW"},
  };
  for (const Served& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "." + c.part);
    // No module is named here, so the result also depends on the host finding the one that serves
    // the class.
    auto* cls = static_cast<host::HostClass*>(class_handle(c.family, c.part));
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->full, c.name);
    EXPECT_EQ(cls->parent_name, c.parent);
  }
}

struct Registration {
  const char* family;
  const char* part;
  uint32_t instance_size;
  uint32_t flags;
};

TEST_F(ModulesTest, RegistrationsCarryTheSizesAndFlagsOfTheirClasses) {
  // The two document sizes are named constants, while sizes such as 368 are literals that must
  // change together with the class. Size does not settle the flags: cfreq_view has size 0 and
  // flags 0, xml_freq_view size 0 and flags 1.
  const Registration cases[] = {
      {"template", "graph", 368, 1},
      {"template", "tile", 248, 1},
      {"template", "tagset", 288, 1},
      {"template", "script", 384, 0x801},
      {"tagset", "document", kTagsetDocumentChainSize, 0x801},
      {"script", "document", kScriptDocumentChainSize, 1},
      {"script", "cfreq_view", 0, 0},
      {"script", "tfreq_view", 0, 0},
      {"script", "xml_freq_view", 0, 1},
      {"measured", "by_view", 0, 1},
  };
  for (const Registration& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "." + c.part);
    auto* cls = static_cast<host::HostClass*>(class_handle(c.family, c.part));
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->descriptor.instance_size, c.instance_size);
    EXPECT_EQ(cls->descriptor.flags, c.flags);
    // These two constants and the single parent are the same for all the rows, so they are not
    // listed in the table.
    EXPECT_EQ(cls->descriptor.const701, 701u);
    EXPECT_EQ(cls->descriptor.const64, 64u);
    EXPECT_EQ(cls->descriptor.parent_count, 1u);
  }
}

// The script template: 13 method rows of which 11 bound (263 and 264 only
// declared again), five attributes of which four owned texts.
TEST_F(ModulesTest, TheScriptTemplateRegistersItsRows) {
  auto* cls = static_cast<host::HostClass*>(class_handle("template", "script"));
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->parent_name, "TEMPLATE.TEMPLATE");
  // Eight characters with the trailing blank, unlike the unpadded QORTMPC that this module puts in
  // a refusal.
  EXPECT_EQ(cls->module_text, "QORTMPC ");
  EXPECT_EQ(cls->descriptor.method_count, 13u);
  EXPECT_EQ(cls->descriptor.bound_method_count, 11u);
  EXPECT_EQ(cls->descriptor.attribute_count, 5u);
  EXPECT_EQ(cls->descriptor.owned_count, 4u);
}

// A class with no rows registers with null tables, no module list and zero
// counts, and binds nothing.
TEST_F(ModulesTest, AClassWithNoRowsRegistersWithNullTables) {
  for (const auto& [family, part] : {std::pair{"measured", "by_view"}, {"tagset", "color"}}) {
    SCOPED_TRACE(std::string(family) + "." + part);
    auto* cls = static_cast<host::HostClass*>(class_handle(family, part));
    ASSERT_NE(cls, nullptr);
    // The had_ fields tell whether a table was passed, and the counts what the descriptor claimed;
    // both are checked because the two must agree.
    EXPECT_FALSE(cls->had_methods);
    EXPECT_FALSE(cls->had_attributes);
    EXPECT_FALSE(cls->had_module_list);
    EXPECT_FALSE(cls->had_owned);
    EXPECT_EQ(cls->descriptor.module_text_count, 0u);
    EXPECT_EQ(cls->descriptor.create_flag, 0u);
    EXPECT_EQ(cls->descriptor.method_count, 0u);
    EXPECT_EQ(cls->descriptor.bound_method_count, 0u);
    EXPECT_EQ(cls->descriptor.attribute_count, 0u);
    EXPECT_TRUE(cls->module_text.empty());
    EXPECT_TRUE(cls->bound.empty());
  }
}

// A repeated request carries the class handle: the constructor registers
// nothing and runs its binding steps again; the measured classes and the
// tagset colour, having nothing to bind, stop once registered.
TEST_F(ModulesTest, ASecondRequestBindsAgainWithoutRegistering) {
  struct Repeat {
    const char* module;
    const char* family;
    const char* part;
    bool binds;
  };
  const Repeat cases[] = {{"qorgraf", "template", "Graph", true},
                          {"qormkup", "tagset", "document", true},
                          {"qordc", "script", "oda", true},
                          {"qormkup", "tagset", "color", false},
                          {"qorpagd", "measured", "null_view", false}};
  for (const Repeat& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "." + c.part);
    // Resolving the class first makes sure it is registered, whichever tests ran before, so the
    // request below is a true repeat.
    void* handle = class_handle(c.family, c.part);
    const uint32_t registered = static_cast<host::HostClass*>(handle)->register_calls;
    // The handle as last argument is what makes this a repeat; the requests in the first test
    // carry none and register.
    const Answer a = ask(c.module, 1, c.family, c.part, handle);
    EXPECT_EQ(a.status, ST_OK);
    EXPECT_EQ(static_cast<host::HostClass*>(handle)->register_calls, registered);
    EXPECT_EQ(a.request.bind_word, c.binds ? 1u : 0u);
  }
}

}  // namespace
}  // namespace qor::testing
