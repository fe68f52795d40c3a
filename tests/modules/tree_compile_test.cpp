// The compile chain through the template compiler module: TEMPLATE.TREE's
// 522 (qortmpc) installs the tree grammar and passes the call to the base
// template's 522 (the host), which runs the parse engine over the track.
// The engine's action trace shows what every statement reached.
#include <cstdio>
#include <string>
#include <vector>

#include "common/abi/parse.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// Compiles short grammar texts with a new TEMPLATE.TREE object and checks the status, the parse
// trace, the messages the host recorded and two fields of the object. One helper does the whole
// run: it prepares a token track and a table, invokes the compile method while tracing goes to a
// temporary file, then reads that file back as lines. It also copies the two fields into the
// fixture, so a test may look at them only after the helper has returned.
class TreeCompileTest : public ModulesTest {
 protected:
  // Compiles `text` with a new TEMPLATE.TREE; the trace lines in `trace`.
  Status compile(const std::string& text, std::vector<std::string>* trace) {
    void* tree = nullptr;
    EXPECT_EQ(host::object_new("template", "tree", &tree), ST_OK);
    void* table = nullptr;
    host::object_new("collection", "associativeArray", &table);
    void* track = nullptr;
    host_tokens_create(nullptr, &track);
    host_tokens_set_text(track, text.data(), static_cast<int32_t>(text.size()));
    std::FILE* out = std::tmpfile();
    // Tracing has to be on before the invoke and off again before the file is closed, or the host
    // would be left holding a closed stream.
    host::parse_trace_set(out);
    ParseModeRecord mode{};
    // The same text travels twice, as the track's content and as the definition text. The
    // arguments point at locals and at the caller's string, which outlive the call.
    ArgRecord args[4] = {
        arg_pointer(0, &mode), arg_handle(ARG_TOKEN_TRACK, track),
        arg_object(ARG_NAME_TABLE, table),
        arg_text(ARG_DEFINITION_TEXT, text.data(), static_cast<uint32_t>(text.size()))};
    const Status s = invoke_method(tree, nullptr, MID_COMPILE, 4, args);
    host::parse_trace_set(nullptr);
    std::rewind(out);
    char line[512];
    while (std::fgets(line, sizeof line, out) != nullptr) {
      std::string l(line);
      // fgets keeps the newline; dropping it lets a line compare equal to an expected string.
      l.pop_back();
      trace->push_back(l);
    }
    std::fclose(out);
    // This points into the object itself, so both fields must be copied out before the object is
    // destroyed.
    const auto* part =
        reinterpret_cast<const TemplatePart*>(static_cast<uint8_t*>(tree) + kInstanceDataOffset);
    builder_installed_ = part->grammar_builder != nullptr;
    no_nodefine_ = part->no_nodefine;
    host_tokens_destroy(track);
    host::object_destroy(table);
    host::object_destroy(tree);
    return s;
  }
  bool builder_installed_ = false;
  uint8_t no_nodefine_ = 0;
};

TEST_F(TreeCompileTest, EachStatementShowsItsActionsInOrder) {
  std::vector<std::string> trace;
  ASSERT_EQ(compile("PARENT = org;\nLHS = 'x' CONNECTOR = 'y';\nEND;", &trace), ST_OK);
  EXPECT_TRUE(builder_installed_);
  EXPECT_EQ(no_nodefine_, 1);
  // Action numbers count from 1 in kBaseActions: action 10 is the entry {4, 3, {2, 3, 0}}, traced
  // as op 4 [2,3,0]. Actions 1 and 2 bracket each statement.
  const std::vector<std::string> expected = {
      "action 1: op 2; token PARENT \"PARENT\" (line 1, column 1)",
      "action 3: op 4 [1]; token PARENT \"PARENT\" (line 1, column 1)",
      "action 18: op 4 [2,8]; token namex \"org\" (line 1, column 10)",
      "action 2: op 3; token ; \";\" (line 1, column 13)",
      "action 1: op 2; token LHS \"LHS\" (line 2, column 1)",
      "action 3: op 4 [1]; token LHS \"LHS\" (line 2, column 1)",
      "action 10: op 4 [2,3,0]; token qs \"'x'\" (line 2, column 7)",
      "action 3: op 4 [1]; token CONNECTOR \"CONNECTOR\" (line 2, column 11)",
      "action 10: op 4 [2,3,0]; token qs \"'y'\" (line 2, column 23)",
      "action 2: op 3; token ; \";\" (line 2, column 26)",
      "action 1: op 2; token END \"END\" (line 3, column 1)",
      "action 39: op 11; token END \"END\" (line 3, column 1)",
      "action 2: op 3; token ; \";\" (line 3, column 4)"};
  EXPECT_EQ(trace, expected);
}

TEST_F(TreeCompileTest, SyntaxErrorsFailTheCompileAndTheNextStatementParses) {
  std::vector<std::string> trace;
  EXPECT_EQ(compile("LHS = ;\nCONNECTOR = 'y';\nEND;", &trace), ST_PARSE_FAILED);
  std::vector<host::Recorded> records;
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Message) records.push_back(r);
  }
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].group, 992);
  EXPECT_EQ(records[0].number, 1);
  // The inserts give line and column as text: in "LHS = ;" the semicolon stands at column 7, where
  // a value was due.
  EXPECT_EQ(records[0].inserts[0], "1");
  EXPECT_EQ(records[0].inserts[1], "7");
  bool connector = false;
  // 'y' occurs only in the second statement, so finding it proves that parsing resumed.
  for (const std::string& l : trace) connector |= l.find("token qs \"'y'\"") != std::string::npos;
  EXPECT_TRUE(connector) << "the statement after the error was parsed";
}

}  // namespace
}  // namespace qor::testing
