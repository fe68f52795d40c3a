// The event interpreter through real compiled tagsets: small events and the
// exact text each writes, for every statement type, operand kind and
// condition kind, and the bad-input bounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/events/event_doc.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

// Compiles a tagset from the statements of its body (DEFINE EVENT ... END;
// blocks and settings) through the real template compiler.
class CompiledTagset {
 public:
  Status compile(const std::string& body) {
    // Both objects are kept in members even if the compile fails, so the destructor releases them
    // either way. Call this once per object, as another call would overwrite the pointers.
    host::object_new("template", "tagset", &tagset_);
    host::object_new("collection", "associativeArray", &table_);
    // The body holds only the inner statements; the END added here closes the tagset block.
    return compile_text(tagset_, table_, body + "\nEND;");
  }
  ~CompiledTagset() {
    // The null checks cover an object on which compile() was not called.
    if (tagset_ != nullptr) host::object_destroy(tagset_);
    if (table_ != nullptr) host::object_destroy(table_);
  }
  void* tagset() const { return tagset_; }

 private:
  void* tagset_ = nullptr;
  void* table_ = nullptr;
};

using Prepare = std::function<void(FakeEventDocument&)>;

// One row of a table test. The strings are not owned and must live until the run is over. A null
// setup leaves the document as constructed, and a row without a part runs start and finish in one
// call.
struct Case {
  const char* what;
  const char* tagset;  // the tagset's body; "e" is the event run
  Prepare setup;
  const char* expected;
  host::EventRunPart part = host::EVENT_RUN_BOTH;
};

class EventInterpreterTest : public ModulesTest {
 protected:
  // Compiles the case's tagset and runs its event "e"; the document's output.
  std::string run(const Case& c, FakeEventDocument** doc_out = nullptr) {
    // Tagset and document are kept in the fixture, so the pointer handed out through doc_out stays
    // good until TearDown. The unique_ptrs keep both in place while the vectors grow.
    tagsets_.emplace_back(std::make_unique<CompiledTagset>());
    // A failed compile is reported with the tagset's text, but the run still goes on.
    EXPECT_EQ(tagsets_.back()->compile(c.tagset), ST_OK) << c.tagset;
    docs_.emplace_back(std::make_unique<FakeEventDocument>(tagsets_.back()->tagset()));
    FakeEventDocument& doc = *docs_.back();
    // Setup comes before the event is fired, because variables, options and settings are read
    // while it runs.
    if (c.setup) c.setup(doc);
    EXPECT_EQ(doc.fire("e", c.part), ST_OK);
    if (doc_out != nullptr) *doc_out = &doc;
    // Stream code 1 is the document's default; a setup that changes the code would send the text
    // elsewhere.
    return doc.out[1];
  }

  // Each case gets its own tagset and document, so variables, streams and blocked events do not
  // carry over from one row to the next. The trace names the row that failed.
  void run_all(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(run(c), c.expected) << c.tagset;
    }
  }

  // Copies the recorded messages and leaves out other kinds, such as the lines of PUTLOG. Clear
  // the host's records first, or messages from earlier runs are counted too.
  static std::vector<host::Recorded> messages() {
    std::vector<host::Recorded> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message) out.push_back(r);
    }
    return out;
  }

  void TearDown() override {
    // Documents go first, as they hold pointers into the tagsets' events.
    docs_.clear();
    tagsets_.clear();
  }

  std::vector<std::unique_ptr<CompiledTagset>> tagsets_;
  std::vector<std::unique_ptr<FakeEventDocument>> docs_;
};

void value(FakeEventDocument& d, const char* v) {
  d.record.text(ES_VALUE, v);
}

// Statements before START: belong to the start part: 'a' comes out with 'S' but not in the finish
// run. One call joins the parts in order, which gives aS and then F.
TEST_F(EventInterpreterTest, PartsRunByFinishModeAndOneCall) {
  const char* ts = "DEFINE EVENT e; put 'a'; start: put 'S'; finish: put 'F'; END;";
  run_all({
      {"start part: statements before and after START:", ts, nullptr, "aS", host::EVENT_RUN_START},
      {"finish part", ts, nullptr, "F", host::EVENT_RUN_FINISH},
      {"one call: start, then finish", ts, nullptr, "aSF", host::EVENT_RUN_BOTH},
  });
  // A nonzero first argument selects the finish part, and that includes -1. A nonzero second
  // argument asks for both parts in one call, even when the first is 0.
  EXPECT_EQ(host::event_run_part(0, 0), host::EVENT_RUN_START);
  EXPECT_EQ(host::event_run_part(1, 0), host::EVENT_RUN_FINISH);
  EXPECT_EQ(host::event_run_part(-1, 0), host::EVENT_RUN_FINISH);
  EXPECT_EQ(host::event_run_part(0, 1), host::EVENT_RUN_BOTH);
}

// PUT joins its operands without separators, so 12 and 2.50 give 122.50. A number constant keeps
// its written form, while a computed or stored number loses needless zeros, as 2.0 does when it
// prints as 2.
TEST_F(EventInterpreterTest, PutStatementsAndOperandKinds) {
  // The rows also fix which source wins. A macro variable or option of the host comes before the
  // declared value, and the declared value before nothing. For NMVAR the host's text " 5" is read
  // as a number despite its blank, so n + 1 gives 6, not the 3 of the declaration.
  run_all({
      {"PUT: strings, NL, numbers as written", "DEFINE EVENT e; put 'a' NL \"b\" 12 2.50 CR; END;",
       nullptr, "a\nb122.50\n"},
      {"PUTL adds a line end", "DEFINE EVENT e; putl 'x' VALUE; putl; END;",
       [](FakeEventDocument& d) { value(d, "v"); }, "xv\n\n"},
      {"PUTQ quotes each variable", "DEFINE EVENT e; putq 'a=' VALUE ' b=' LABEL; END;",
       [](FakeEventDocument& d) {
         // With both variables set, each value is put in quotes. In the next two rows one value is
         // unset or empty, and the whole PUTQ is dropped, including its quoted strings; the 'z'
         // shows that the event goes on.
         value(d, "1");
         d.record.text(ES_LABEL, "L");
       },
       "a=\"1\" b=\"L\""},
      {"PUTQ writes nothing when one variable is unset",
       "DEFINE EVENT e; putq 'a=' VALUE ' b=' LABEL; put 'z'; END;",
       [](FakeEventDocument& d) { value(d, "1"); }, "z"},
      {"PUTQ writes nothing when one variable is empty",
       "DEFINE EVENT e; putq VALUE; put 'z'; END;", [](FakeEventDocument& d) { value(d, ""); },
       "z"},
      {"event variables of every slot type",
       "DEFINE EVENT e; put TEXT '|' COLSPAN '|' HEIGHT '|' TOP '|' EMPTY '|' NO_WRAP '|' LABEL; "
       "END;",
       [](FakeEventDocument& d) {
         // One value per kind of slot. LABEL is left unset on purpose, so the last field is empty.
         d.record.text(ES_TEXT, "t");
         d.record.integer(ES_COLSPAN, 3);
         d.record.number(ES_HEIGHT, 2.5);
         // A byte slot prints as its character, here through the variable TOP.
         d.record.byte(151, 'T');
         // A yes prints as 1 and a no as nothing, so the fields end in 1, then two empty ones.
         d.record.yes(ES_EMPTY, true);
         d.record.yes(ES_NO_WRAP, false);
       },
       "t|3|2.5|T|1||"},
      {"a double with an integer value prints without a point", "DEFINE EVENT e; put HEIGHT; END;",
       [](FakeEventDocument& d) { d.record.number(ES_HEIGHT, 2.0); }, "2"},
      {"style attribute: the document's value", "DEFINE EVENT e; put '[' CLASS ']'; END;",
       [](FakeEventDocument& d) { d.every_style = "red"; }, "[red]"},
      {"a style attribute without an event style number is empty",
       "DEFINE EVENT e; put '[' BACKGROUNDCOLOR ']'; END;", nullptr, "[]"},
      {"MVAR: the declared value",
       "MVAR doc_title = 'Default'; DEFINE EVENT e; put doc_title; END;", nullptr, "Default"},
      {"MVAR: the host's macro variable first",
       "MVAR doc_title = 'Default'; DEFINE EVENT e; put doc_title; END;",
       [](FakeEventDocument& d) { d.macros["doc_title"] = "Host"; }, "Host"},
      {"MVAR declared in the event itself", "DEFINE EVENT e; MVAR inner = 'In'; put inner; END;",
       nullptr, "In"},
      {"MVAR without a value is empty", "MVAR bare; DEFINE EVENT e; put '[' bare ']'; END;",
       nullptr, "[]"},
      {"NMVAR: a number, from the host's text",
       "NMVAR n = 2; DEFINE EVENT e; eval $x n + 1; put $x; END;",
       [](FakeEventDocument& d) { d.macros["n"] = " 5"; }, "6"},
      {"NMVAR: the declared number", "NMVAR n = 2; DEFINE EVENT e; eval $x n + 1; put $x n; END;",
       nullptr, "32"},
      {"DYNAMIC and @name: options array, else the declaration",
       "DYNAMIC dv = 'decl'; DEFINE EVENT e; put dv '|' @other '|' @dv '|' @none; END;",
       [](FakeEventDocument& d) {
         // @other is found in the options array. dv and @dv are not in it and fall back to the
         // declared 'decl', and @none has neither and writes nothing.
         d.options = {{"other", "O"}};
       },
       "decl|O|decl|"},
      {"DYNAMIC: the options array first", "DYNAMIC dv = 'decl'; DEFINE EVENT e; put dv; END;",
       [](FakeEventDocument& d) {
         // The same declaration as in the row before, now overridden by the option: opt instead of
         // decl.
         d.options = {{"dv", "opt"}};
       },
       "opt"},
      {"function calls among the operands",
       "DEFINE EVENT e; put upcase(VALUE) '|' substr(VALUE, 2, 1) '|' cat(VALUE, 'x', 1 + 1); END;",
       [](FakeEventDocument& d) { value(d, "abc"); }, "ABC|b|abcx2"},
  });
}

TEST_F(EventInterpreterTest, CharacterMapAppliesToVariablesOnly) {
  // The value holds two of the mapped characters. The double quote is mapped as well, so the PUTQ
  // row proves that the quotes PUTQ adds itself are not replaced.
  const Prepare map = [](FakeEventDocument& d) {
    d.map_char('<', "&lt;");
    d.map_char('&', "&amp;");
    d.map_char('"', "&quot;");
    value(d, "a<b&c");
  };
  // Mapping happens as the last step, on a function's result: upcase gives A<B&C first, and only
  // then come the entities, which would otherwise turn into &LT;. A quoted '<' loses its exemption
  // once it is stored in $a. Stream contents were mapped on the way in, and a second pass would
  // turn &lt; into &amp;lt;.
  run_all({
      {"strings are not mapped, values are",
       "DEFINE EVENT e; put '<b>' VALUE '</b>' upcase(VALUE); END;", map,
       "<b>a&lt;b&amp;c</b>A&lt;B&amp;C"},
      {"PUTQ: the value mapped inside the quotes", "DEFINE EVENT e; putq VALUE; END;", map,
       "\"a&lt;b&amp;c\""},
      {"memory variables are mapped when written, not when set",
       "DEFINE EVENT e; set $a '<' VALUE; put $a; END;", map, "&lt;a&lt;b&amp;c"},
      {"stream contents are not mapped again",
       "DEFINE EVENT e; open s; put '<' VALUE; close; put $$s; putstream s; END;", map,
       "<a&lt;b&amp;c<a&lt;b&amp;c"},
  });
}

// Covers how values are stored and printed. Division is not cut to an integer and runs left to
// right: 10 / 4 * 2 is 2.5 * 2, so 5. Dividing by zero gives a missing value, printed as a point,
// and does not end the part. A variable that was not set prints as nothing, yet becomes missing
// once it is used in arithmetic.
TEST_F(EventInterpreterTest, MemoryVariablesListsAndDictionaries) {
  // The row with $n > 9 tells the types apart, since as texts "10" would sort before "9" and the
  // PUT would be skipped. Setting $l[4] on a list of two leaves position 3 empty. A list printed
  // without a position gives nothing. After the last entry, NEXT leaves _NAME_ and _VALUE_ empty,
  // which is what ends a DO /while _NAME_ loop.
  run_all({
      {"SET stores a text, EVAL its result's type",
       "DEFINE EVENT e; set $a 'x' VALUE; eval $n 1 + 1.5; eval $t 'p' || 'q'; eval $u 10 / 4 * 2; "
       "put $a '|' $n '|' $t '|' $u; END;",
       [](FakeEventDocument& d) { value(d, "v"); }, "xv|2.5|pq|5"},
      {"numbers print as 2 or 2.5; missing as a point; unset as nothing",
       "DEFINE EVENT e; eval $a 4 / 2; eval $b 0.1 + 0.2; eval $m 1 / 0; eval $s $nothing + 1; "
       "put $a '|' $b '|' $m '|' $s '|' $never '|'; END;",
       nullptr, "2|0.3|.|.||"},
      {"EVAL keeps a number a number: compares as a number",
       "DEFINE EVENT e; eval $n 10; put 'big' /if $n > 9; END;", nullptr, "big"},
      {"lists: append, by position, past the end",
       "DEFINE EVENT e; set $l[] 'a'; set $l[] 'b'; set $l[4] 'd'; put $l[1] $l[2] '|' $l[3] '|' "
       "$l[4] '|' $l[9] '|' $l; END;",
       nullptr, "ab||d||"},
      {"dictionaries by a quoted key or a variable's value",
       "DEFINE EVENT e; set $d['k'] 'K'; set $d[VALUE] 'V'; set $i 'k'; eval $d['n'] 1 + 2; "
       "put $d['k'] $d[VALUE] '|' $d['v'] '|' $d[$i] '|' $d['n'] '|' $d['none']; END;",
       [](FakeEventDocument& d) { value(d, "v"); }, "KV|V|K|3|"},
      {"a key replaces its entry",
       "DEFINE EVENT e; set $d['k'] 'a'; set $d['k'] 'b'; put $d['k']; END;", nullptr, "b"},
      {"UNSET a variable, an element, ALL",
       "DEFINE EVENT e; set $a 'x'; set $b 'y'; set $l[] 'p'; set $l[] 'q'; unset $a; "
       "put $a '|' $b '|' $l[1] $l[2]; unset all; put '|' $b $l[2]; END;",
       nullptr, "|y|pq|"},
      {"ITERATE/NEXT over a dictionary in the order set",
       "DEFINE EVENT e; set $d['one'] '1'; set $d['two'] '2'; iterate $d; do /while _NAME_; "
       "put _NAME_ '=' _VALUE_ ';'; next $d; done; END;",
       nullptr, "one=1;two=2;"},
      {"ITERATE/NEXT over a list: positions, unset past the end",
       "DEFINE EVENT e; set $l[] 'a'; set $l[] 'b'; iterate $l; put _NAME_ _VALUE_; next $l; "
       "put _NAME_ _VALUE_; next $l; put '[' _NAME_ _VALUE_ ']'; next $l; put '[' _VALUE_ ']'; "
       "END;",
       nullptr, "1a2b[][]"},
      {"ITERATE over an empty variable", "DEFINE EVENT e; iterate $none; put '[' _VALUE_ ']'; END;",
       nullptr, "[]"},
      {"variable names are not case-sensitive", "DEFINE EVENT e; set $Abc 'x'; put $ABC $abc; END;",
       nullptr, "xx"},
  });
}

TEST_F(EventInterpreterTest, VariablesLastAsLongAsTheDocument) {
  // An unset $n counts as false, so the first run takes the ELSE branch and sets 1.
  Case c{"", "DEFINE EVENT e; do /if $n; eval $n $n + 1; else; eval $n 1; done; put $n; END;",
         nullptr, "1"};
  FakeEventDocument* doc = nullptr;
  EXPECT_EQ(run(c, &doc), "1");
  // The event has no START: or FINISH: label, so the start part runs its whole body. The second
  // and third runs find $n still set and write 2 and 3 after the first 1.
  ASSERT_EQ(doc->fire("e", host::EVENT_RUN_START), ST_OK);
  ASSERT_EQ(doc->fire("e", host::EVENT_RUN_START), ST_OK);
  EXPECT_EQ(doc->out[1], "123");
}

// The '.' after DONE appears for each branch taken, which shows that control leaves the block at
// the same place. The value "B" meets 'b' because cmp ignores case.
TEST_F(EventInterpreterTest, BlocksAndLoops) {
  const char* branches =
      "DEFINE EVENT e; do /if cmp(VALUE, 'a'); put 'A'; else /if cmp(VALUE, 'b'); put 'B'; "
      "else; put 'C'; done; put '.'; END;";
  // With CONTINUE, $i has already been raised to 2 when the PUT is skipped, hence 1345 and no
  // endless loop. WHILE on a statement is tested before each repeat: $s grows to xxx and stops at
  // length 3. BREAKIF also guards its own statement, so when the condition fails 'x' is not
  // written and only y remains. BREAK ends the whole part and not just the loop around it.
  run_all({
      {"DO /if: the first branch", branches, [](FakeEventDocument& d) { value(d, "a"); }, "A."},
      {"ELSE /if: the second", branches, [](FakeEventDocument& d) { value(d, "B"); }, "B."},
      {"ELSE: the last", branches, [](FakeEventDocument& d) { value(d, "z"); }, "C."},
      {"DO /if without ELSE skips to DONE",
       "DEFINE EVENT e; do /if VALUE; put 'in'; done; put 'out'; END;", nullptr, "out"},
      {"nested blocks",
       "DEFINE EVENT e; do /if VALUE; do /if LABEL; put 'VL'; else; put 'V'; done; else; "
       "do /if LABEL; put 'L'; else; put '-'; done; done; END;",
       [](FakeEventDocument& d) { d.record.text(ES_LABEL, "l"); }, "L"},
      {"DO /while with CONTINUE",
       "DEFINE EVENT e; eval $i 0; do /while $i < 5; eval $i $i + 1; continue /if $i = 2; put $i; "
       "done; put '.'; END;",
       nullptr, "1345."},
      {"nested loops",
       "DEFINE EVENT e; eval $i 0; do /while $i < 2; eval $i $i + 1; eval $j 0; "
       "do /while $j < 2; eval $j $j + 1; put $i $j ' '; done; done; END;",
       nullptr, "11 12 21 22 "},
      {"a statement WHILE repeats it",
       "DEFINE EVENT e; set $s $s 'x' /while length($s) < 3; put $s; END;", nullptr, "xxx"},
      {"CONTINUE outside a loop does nothing", "DEFINE EVENT e; continue; put 'a'; END;", nullptr,
       "a"},
      {"BREAK ends the part; a one-call event still runs its finish",
       "DEFINE EVENT e; put 'a'; break; put 'b'; finish: put 'F'; END;", nullptr, "aF"},
      {"BREAK /if", "DEFINE EVENT e; put 'a'; break /if VALUE; put 'b'; END;",
       [](FakeEventDocument& d) { value(d, "v"); }, "a"},
      {"BREAKIF: the statement, then the end",
       "DEFINE EVENT e; put 'x' /breakif VALUE; put 'y'; END;",
       [](FakeEventDocument& d) { value(d, "v"); }, "x"},
      {"BREAKIF that does not hold", "DEFINE EVENT e; put 'x' /breakif VALUE; put 'y'; END;",
       nullptr, "y"},
      {"BREAK inside a loop ends the part",
       "DEFINE EVENT e; do /while 1; put 'a'; break; done; put 'b'; END;", nullptr, "a"},
  });
}

TEST_F(EventInterpreterTest, TriggerBlockStop) {
  // S and F show which part of the triggered event ran.
  const char* inner = "DEFINE EVENT inner; start: put 'S'; finish: put 'F'; END;";
  // The joined strings are temporaries that live until the end of this whole statement, so their
  // c_str() pointers hold during run_all. Storing the cases in a variable first would leave them
  // dangling. In the first row the start part writes S, F and S, and the bare trigger in the
  // finish part writes the last F. STOP unwinds all three events and also drops the finish part of
  // e, while BREAK lets the triggering event go on.
  run_all({
      {"TRIGGER in the part named or the current one",
       (std::string(inner) + "DEFINE EVENT e; trigger inner start; trigger inner finish; "
                             "trigger inner; finish: trigger inner; END;")
           .c_str(),
       nullptr, "SFSF"},
      {"BLOCK skips an event until UNBLOCK",
       (std::string(inner) +
        "DEFINE EVENT e; block inner; trigger inner; unblock inner; trigger inner; END;")
           .c_str(),
       nullptr, "S"},
      {"STOP also ends the events that triggered it",
       "DEFINE EVENT inner; put 'i'; stop; put 'no'; END; DEFINE EVENT mid; put 'm'; trigger "
       "inner; "
       "put 'no'; END; DEFINE EVENT e; put 'e'; trigger mid; put 'no'; finish: put 'no'; END;",
       nullptr, "emi"},
      {"BREAK in a triggered event ends only its part",
       "DEFINE EVENT inner; put 'i'; break; put 'no'; END; DEFINE EVENT e; put 'e1'; trigger "
       "inner; "
       "put 'e2'; END;",
       nullptr, "e1ie2"},
      {"a TRIGGER of an event the tagset lacks writes nothing",
       "DEFINE EVENT e; put 'a'; trigger nosuch; put 'b'; END;", nullptr, "ab"},
      {"the triggered event's text comes in order",
       "DEFINE EVENT inner; put 'I' NL; END; DEFINE EVENT e; put 'a'; trigger inner; put 'b'; END;",
       nullptr, "aI\nb"},
  });
  // The document goes on after a STOP: the next event runs.
  Case c{"", "DEFINE EVENT inner; stop; END; DEFINE EVENT e; trigger inner; put 'x'; END;", nullptr,
         ""};
  FakeEventDocument* doc = nullptr;
  EXPECT_EQ(run(c, &doc), "");
  // Fired directly, not by a TRIGGER statement, so this run adds no entry to triggers.
  ASSERT_EQ(doc->fire("inner", host::EVENT_RUN_START), ST_OK);
  ASSERT_EQ(doc->fire("e", host::EVENT_RUN_START), ST_OK);
  // If STOP did not reach e in this later run too, its 'x' would be here.
  EXPECT_EQ(doc->out[1], "");
  // One entry for each of the two runs of e.
  EXPECT_EQ(doc->triggers, (std::vector<std::string>{"inner start", "inner start"}));
  // STOP ends the running events but does not leave the stopped one blocked for later.
  EXPECT_FALSE(host::event_runtime_blocked(doc->runtime(), "inner"));
}

TEST_F(EventInterpreterTest, BlockedEventsAreAskedWithoutRegardToCase) {
  Case c{"", "DEFINE EVENT e; block Row; END;", nullptr, ""};
  FakeEventDocument* doc = nullptr;
  // Only the runtime's state after the run matters. The block outlives the event that set it.
  run(c, &doc);
  EXPECT_TRUE(host::event_runtime_blocked(doc->runtime(), "ROW"));
  EXPECT_TRUE(host::event_runtime_blocked(doc->runtime(), "row"));
  // The whole name must match; a longer name that starts with the same letters is not blocked.
  EXPECT_FALSE(host::event_runtime_blocked(doc->runtime(), "rows"));
}

TEST_F(EventInterpreterTest, IndentationAndStreams) {
  // With INDENT 2, level 1 gives two blanks and level 2 gives four.
  const Prepare indent2 = [](FakeEventDocument& d) { d.tagset_settings.indent = 2; };
  // In the first row e follows d on the same line and gets no blanks, and the empty line stays
  // empty. Three XDENTs from level 2 stop at 0, so f is at the margin. Text in a memory stream is
  // stored bare and indented when it reaches the document, which avoids indenting it twice.
  // PUTSTREAM into the stream it reads gives ab twice and then ends.
  run_all({
      {"a line's first text gets level x INDENT blanks",
       "DEFINE EVENT e; put 'a' NL; ndent; put 'b' NL 'c' NL; ndent; put 'd'; put 'e' NL NL; "
       "xdent; "
       "xdent; xdent; put 'f' NL; END;",
       indent2, "a\n  b\n  c\n    de\n\nf\n"},
      {"memory streams are not indented",
       "DEFINE EVENT e; ndent; open s; put 'x' NL 'y'; close; put $$s NL; xdent; END;", indent2,
       "  x\n  y\n"},
      {"a value's line breaks in the middle of a line indent the lines after them",
       "DEFINE EVENT e; ndent; put '<'; put VALUE; put '>' NL; putl '['; put VALUE NL; END;",
       [](FakeEventDocument& d) {
         // INDENT has to be set for this row, because only then are the lines inside a value
         // indented.
         d.tagset_settings.indent = 2;
         // The value has an empty line between b and c. It comes out without blanks, while a, b
         // and c each begin at the current level wherever they start a line.
         value(d, "a\nb\n\nc");
       },
       "  <a\n  b\n\n  c>\n  [\n  a\n  b\n\n  c\n"},
      {"without INDENT a value's line breaks are written as they are",
       "DEFINE EVENT e; ndent; put '<'; putl VALUE; put '|'; put VALUE '>'; END;",
       [](FakeEventDocument& d) { value(d, "a\nb\n"); }, "<a\nb\n\n|a\nb\n>"},
      {"a value ending in a line break leaves the next text at a line's start",
       "DEFINE EVENT e; ndent; put '<'; put VALUE; put 'z' NL; END;",
       [](FakeEventDocument& d) {
         d.tagset_settings.indent = 1;
         // The trailing line break puts the output at a line's start, so z gets its one blank as
         // if NL had been written.
         value(d, "a\n");
       },
       " <a\n z\n"},
      {"OPEN appends, CLOSE returns, PUTSTREAM and DELSTREAM",
       "DEFINE EVENT e; open s; put 'x'; close; open s; put 'y'; close; put '[' $$s ']'; "
       "putstream s; delstream s; put '|' $$s '|'; putstream s; END;",
       nullptr, "[xy]xy||"},
      {"nested OPEN and OPEN of a variable's stream",
       "DEFINE EVENT e; set $n 'q'; open a; put '1'; open $n; put '2'; close; put '3'; close; "
       "put $$a '|' $$q; END;",
       nullptr, "13|2"},
      {"SET $$ replaces a stream's contents",
       "DEFINE EVENT e; open s; put 'x'; close; set $$s 'a' VALUE; put $$s; END;",
       [](FakeEventDocument& d) { value(d, "v"); }, "av"},
      {"PUTSTREAM into itself doubles it",
       "DEFINE EVENT e; set $$s 'ab'; open s; putstream s; close; put $$s; END;", nullptr, "abab"},
      {"CLOSE with nothing open", "DEFINE EVENT e; close; put 'a'; END;", nullptr, "a"},
      {"stream names are not case-sensitive",
       "DEFINE EVENT e; open Buf; put 'x'; close; putstream BUF; END;", nullptr, "x"},
  });
}

TEST_F(EventInterpreterTest, EachDocumentStreamKeepsItsLineState) {
  // Each run of e raises the level by one and writes a single a without ending the line.
  Case c{"", "DEFINE EVENT e; ndent; put 'a'; END; DEFINE EVENT nl; put NL; END;",
         [](FakeEventDocument& d) { d.tagset_settings.indent = 1; }, " a"};
  FakeEventDocument* doc = nullptr;
  EXPECT_EQ(run(c, &doc), " a");
  doc->code = 2;  // another of the document's streams: still at a line's start
  // The level is shared by all streams and is now 2, so this a gets two blanks.
  ASSERT_EQ(doc->fire("e", host::EVENT_RUN_START), ST_OK);
  EXPECT_EQ(doc->out[2], "  a");
  doc->code = 1;
  // The level is 3 by now, but stream 1 is still in the middle of its line, so no blanks are
  // written and the two letters stand together.
  ASSERT_EQ(doc->fire("e", host::EVENT_RUN_START), ST_OK);
  EXPECT_EQ(doc->out[1], " aa");
}

TEST_F(EventInterpreterTest, FlushPutlogPutvarsDovars) {
  FakeEventDocument* doc = nullptr;
  Case flush{"", "DEFINE EVENT e; put 'a'; flush; put 'b'; END;", nullptr, "ab"};
  EXPECT_EQ(run(flush, &doc), "ab");
  // The text before FLUSH must reach the document before the flush does, and the text after it
  // must come later. The joined output ab alone would not show that.
  EXPECT_EQ(doc->writes, (std::vector<std::string>{"a", "<flush>", "b"}));

  // Drops what earlier runs recorded, so a match below can come only from this event.
  host::host_records_clear();
  Case log{"", "DEFINE EVENT e; putlog 'log ' VALUE; END;",
           [](FakeEventDocument& d) { value(d, "v"); }, ""};
  // PUTLOG writes to the log and leaves the document's output empty.
  EXPECT_EQ(run(log), "");
  bool logged = false;
  for (const host::Recorded& r : host::host_records()) {
    // Other log records may stand beside it; one exact match is enough.
    logged |= r.kind == host::RecordKind::Log && r.text == "log v";
  }
  EXPECT_TRUE(logged);

  // PUTVARS repeats its operands once per variable, with _NAME_ and _VALUE_ set for each. Memory
  // variables come in the order first set: giving $b a new value keeps its place, so b3 stands
  // before a1. An entry added by [] is named by its position, 2 after one keyed entry.
  run_all({
      {"PUTVARS EVENT", "DEFINE EVENT e; putvars event _NAME_ '=' _VALUE_ NL; END;",
       [](FakeEventDocument& d) {
         // The values are set in a different order from the one expected below, which shows that
         // the walk does not follow the order of setting. Slots left unset are not listed.
         value(d, "v");
         d.record.text(ES_LABEL, "L");
         d.record.integer(ES_COLSPAN, 2);
       },
       "LABEL=L\nCOLSPAN=2\nVALUE=v\n"},
      {"PUTVARS MEM in the order set",
       "DEFINE EVENT e; set $b '2'; set $a '1'; set $b '3'; putvars mem _NAME_ _VALUE_ ' '; END;",
       nullptr, "b3 a1 "},
      {"PUTVARS $x: its entries",
       "DEFINE EVENT e; set $d['k'] 'v'; set $d[] 'w'; putvars $d _NAME_ '=' _VALUE_ ' '; END;",
       nullptr, "k=v 2=w "},
      {"PUTVARS STREAM",
       "DEFINE EVENT e; set $$s1 'A'; set $$s0 'B'; putvars stream _NAME_ _VALUE_; END;", nullptr,
       "s1As0B"},
      {"PUTVARS DYNAMIC", "DEFINE EVENT e; putvars dynamic _NAME_ '=' _VALUE_ ';'; END;",
       [](FakeEventDocument& d) {
         // Options come out in the order of this vector.
         d.options = {{"o1", "x"}, {"o2", "y"}};
       },
       "o1=x;o2=y;"},
      {"PUTVARS STYLE", "DEFINE EVENT e; putvars style _NAME_ '=' _VALUE_ ';'; END;",
       [](FakeEventDocument& d) {
         // Each style is named by its number. every_style must stay empty here, as it would give
         // other numbers a value too and lengthen the list.
         d.styles = {{3, "red"}, {40, "2px"}};
       },
       "3=red;40=2px;"},
      {"_NAME_ and _VALUE_ are restored after the walk",
       "DEFINE EVENT e; set $l[] 'a'; iterate $l; set $m 'x'; putvars mem ''; put _VALUE_; END;",
       nullptr, "a"},
      {"DOVARS fires an event per variable",
       "DEFINE EVENT show; put _NAME_ '=' _VALUE_ ';'; END; DEFINE EVENT e; set $a '1'; "
       "set $b '2'; dovars mem show; END;",
       nullptr, "a=1;b=2;"},
  });
}

TEST_F(EventInterpreterTest, ConditionKinds) {
  // The trailing blank of "abc " is deliberate: cmp and = must both ignore it. TEXT holds only
  // blanks, which counts as empty, and NAME is left unset for the conditions that need a variable
  // without a value.
  const Prepare values = [](FakeEventDocument& d) {
    d.record.text(ES_VALUE, "abc ");
    d.record.text(ES_LABEL, "L");
    d.record.text(ES_TEXT, "  ");
    d.record.integer(ES_COLSPAN, 2);
    d.macros["doc_title"] = "T";
    d.options = {{"opt", "o"}};
    d.every_style = "red";
  };
  // A condition as written after the statement, and whether the PUT it guards should write its T.
  struct Cond {
    const char* condition;
    bool holds;
  };
  // cmp ignores case but needs the whole text, so 'ab' does not match "abc ", while contains looks
  // for a part and respects case. An unset NAME compares as an empty text, which sorts before "1"
  // and "2.5"; the L of LABEL sorts after both. With arithmetic the rule changes: NAME + 1 is
  // missing, and missing is not greater than 0.
  const Cond conds[] = {
      {"/ VALUE", true},
      {"/ VALUE LABEL", true},
      {"/ VALUE NAME", false},
      {"/when LABEL", true},
      {"/where LABEL", true},
      {"/if TEXT", false},  // all blanks counts as empty
      {"/if exists(VALUE, LABEL)", true},
      {"/if exists(VALUE, NAME)", false},
      {"/if exist(VALUE)", true},
      {"/if any(NAME, LABEL)", true},
      {"/if any(NAME, TEXT)", false},
      {"/if cmp(VALUE, 'ABC')", true},
      {"/if cmp(VALUE, 'x', 'abc')", true},
      {"/if cmp(VALUE, 'ab')", false},
      {"/if ^cmp(VALUE, 'ab')", true},
      {"/if !exists(NAME)", true},
      {"/if ~any(VALUE)", false},
      {"/if contains(VALUE, 'bc')", true},
      {"/if contains(VALUE, 'BC')", false},
      {"/if COLSPAN > 1", true},
      {"/if COLSPAN > 2", false},
      {"/if ^(COLSPAN > 2)", true},
      {"/if COLSPAN = 2 and (LABEL = 'L' or NAME = 'x')", true},
      // A text against a number constant compares with the number's text.
      {"/if NAME > 1", false},
      {"/if 1 > NAME", true},
      {"/if LABEL > 1", true},
      {"/if 1 < LABEL and NAME < 2.5", true},
      {"/if NAME < 2.5 and LABEL < 2.5", false},
      {"/if upcase(VALUE) = 'ABC'", true},
      {"/if NAME = ''", true},
      {"/if NAME + 1 > 0", false},  // unset is missing in arithmetic
      {"/if CLASS = 'red'", true},
      {"/if exists(CLASS)", true},
      {"/if doc_title = 'T'", true},
      {"/if exists(doc_title, @opt)", true},
      {"/if exists(@nope)", false},
      {"/if n > 1", true},
      {"/if dv = 'decl'", true},
      {"/if exists(VALUE) and exists(LABEL)", true},
      {"/if exists(VALUE) and exists(NAME)", false},
      {"/if any(NAME, $set) or 0", true},
  };
  std::vector<Case> cases;
  std::vector<std::string> texts;
  // The cases keep c_str() pointers into these strings. Reserving the full count keeps the vector
  // from reallocating and moving them while the loop adds more.
  texts.reserve(std::size(conds));
  for (const Cond& c : conds) {
    // Each condition gets the same declarations, so it can use doc_title, n, dv and $set without
    // setup of its own. doc_title has no declared value and relies on the macro set above.
    texts.push_back(
        "MVAR doc_title; NMVAR n = 3; DYNAMIC dv = 'decl'; DEFINE EVENT e; set $set 'y'; put 'T' " +
        std::string(c.condition) + "; END;");
    // A condition that does not hold must leave the output empty, not just without the T.
    cases.push_back({c.condition, texts.back().c_str(), values, c.holds ? "T" : ""});
  }
  run_all(cases);
}

// List elements, dictionary entries and stream contents work as operands of a condition like plain
// variables. A key that was not set, such as 'j', does not exist. In the last row the number 2 is
// joined to a text and gives q2.
TEST_F(EventInterpreterTest, ElementsAndStreamsInConditions) {
  run_all({
      {"c_ by position", "DEFINE EVENT e; set $l[] 'a'; put 'T' /if $l[1] = 'a'; END;", nullptr,
       "T"},
      {"c_ by key", "DEFINE EVENT e; set $d['k'] 'v'; put 'T' /if $d['k'] = 'v'; END;", nullptr,
       "T"},
      {"c_ by a variable's value",
       "DEFINE EVENT e; set $d['abc'] 'v'; put 'T' /if $d[VALUE] = 'v'; END;",
       [](FakeEventDocument& d) { value(d, "abc"); }, "T"},
      {"c_ in EXISTS",
       "DEFINE EVENT e; set $d['k'] 'v'; put 'T' /if exists($d['k']); put 'F' /if exists($d['j']); "
       "END;",
       nullptr, "T"},
      {"S_ the stream's contents", "DEFINE EVENT e; set $$s 'x'; put 'T' /if $$s = 'x'; END;",
       nullptr, "T"},
      {"EVAL into an element and a stream in an expression",
       "DEFINE EVENT e; eval $l[2] 1 + 1; set $$s 'q'; eval $t $$s || $l[2]; put $t; END;", nullptr,
       "q2"},
  });
}

TEST_F(EventInterpreterTest, BreaktextSplitsLongValues) {
  // Lines of at most 10 characters; a blank counts as a place to break only if it comes late
  // enough, by the ratio of 0.5.
  const Prepare bt = [](FakeEventDocument& d) {
    d.tagset_settings.breaktext_width = 10;
    d.tagset_settings.breaktext_ratio = 0.5;
    d.tagset_settings.split = "<br>";
    d.map_char('&', "&amp;");
  };
  run_all({
      {"at the last blank", "DEFINE EVENT e; put VALUE; END;",
       [&](FakeEventDocument& d) {
         bt(d);
         // The last blank that fits is the tenth character. The break replaces it, which leaves
         // "aaaa bbbb" and "cccc dddd", both within the width.
         value(d, "aaaa bbbb cccc dddd");
       },
       "aaaa bbbb<br>cccc dddd"},
      {"hard break without a blank late enough", "DEFINE EVENT e; put VALUE; END;",
       [&](FakeEventDocument& d) {
         bt(d);
         // The only blank is the second character, too early for the ratio, so the value is cut
         // after exactly ten characters: "a bcdefghi". Nothing is dropped, and the & in the rest
         // is still mapped.
         value(d, "a bcdefghijklmn&");
       },
       "a bcdefghi<br>jklmn&amp;"},
      {"quoted strings are not broken", "DEFINE EVENT e; put 'aaaa bbbb cccc dddd'; END;", bt,
       "aaaa bbbb cccc dddd"},
      {"only values longer than BREAKTEXT_LENGTH", "DEFINE EVENT e; put VALUE; END;",
       [&](FakeEventDocument& d) {
         bt(d);
         // The value has 19 characters. That is more than the width of 10 but not more than 30, so
         // it stays whole.
         d.tagset_settings.breaktext_length = 30;
         value(d, "aaaa bbbb cccc dddd");
       },
       "aaaa bbbb cccc dddd"},
      {"SPLIT empty: a line end", "DEFINE EVENT e; put VALUE; END;",
       [&](FakeEventDocument& d) {
         bt(d);
         // Overrides the "<br>" set by bt, so this line has to come after that call.
         d.tagset_settings.split = {};
         value(d, "aaaa bbbb cccc");
       },
       "aaaa bbbb\ncccc"},
  });
}

// An event that triggers itself is the simplest way to reach the bound on nested runs. run() also
// expects ST_OK from fire, so hitting the bound must not turn into a failing status.
TEST_F(EventInterpreterTest, TriggerPastTheDepthBoundEndsThePartWithAMessage) {
  host::host_records_clear();
  Case c{"", "DEFINE EVENT e; put 'x'; trigger e; put 'y'; END;", nullptr, ""};
  const std::string out = run(c);
  // 50 nested runs each wrote x; the innermost TRIGGER failed and ended its
  // part, the outer ones went on.
  EXPECT_EQ(out, std::string(50, 'x') + std::string(49, 'y'));
  const std::vector<host::Recorded> m = messages();
  // Exactly one message: the outer runs must not report the inner failure again as it unwinds.
  // Being an ASSERT, it also guards the access to m[0] below.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].group, 990);
  EXPECT_EQ(m[0].number, 150);
  // The inserts are the event's name, the statement that failed and the bound.
  EXPECT_EQ(m[0].inserts, (std::vector<std::string>{"e", "trigger e", "50"}));
}

// The bound ends only the part that loops. 'after' is not reached, but the finish part of the same
// call still runs and writes F.
TEST_F(EventInterpreterTest, EndlessLoopEndsThePartWithAMessage) {
  host::host_records_clear();
  Case c{"", "DEFINE EVENT e; do /while 1; done; put 'after'; finish: put 'F'; END;", nullptr, "F"};
  EXPECT_EQ(run(c), "F");
  const std::vector<host::Recorded> m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].number, 151);
  // The statement named is the DO that loops, and the last insert is the bound on its repeats.
  EXPECT_EQ(m[0].inserts, (std::vector<std::string>{"e", "do /while 1", "100000"}));

  // Cleared so that the count below covers the second loop alone.
  host::host_records_clear();
  Case w{"", "DEFINE EVENT e; put 'a' /while 1; END;", nullptr, ""};
  // A WHILE on a plain statement has the same bound. Each pass writes one a before the limit stops
  // it, so the size of the output is the number of passes.
  EXPECT_EQ(run(w).size(), 100000u);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].number, 151);
}

// A function that cannot be called stops the part at that statement: 'a' was already written and
// stays, 'b' is skipped, and the finish part still writes F.
TEST_F(EventInterpreterTest, FailingEvalEndsThePartWithAMessage) {
  host::host_records_clear();
  Case c{"", "DEFINE EVENT e; put 'a'; eval $x nosuch(1); put 'b'; finish: put 'F'; END;", nullptr,
         "aF"};
  EXPECT_EQ(run(c), "aF");
  std::vector<host::Recorded> m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].group, 990);
  EXPECT_EQ(m[0].number, 152);
  // Three inserts are expected, but only the first two are compared; the text of the third is left
  // open.
  ASSERT_EQ(m[0].inserts.size(), 3u);
  EXPECT_EQ(m[0].inserts[0], "e");
  EXPECT_EQ(m[0].inserts[1], "eval $x nosuch(1)");

  // The same for a failing call in a condition or among PUT's operands.
  host::host_records_clear();
  // The condition fails before the statement runs, so not even the 'a' it guards is written.
  Case d{"", "DEFINE EVENT e; put 'a' /if nosuch(VALUE) = 1; put 'b'; END;", nullptr, ""};
  EXPECT_EQ(run(d), "");
  ASSERT_EQ(messages().size(), 1u);
  host::host_records_clear();
  // The operand 'b' stands before the failing call and yet does not appear: a PUT with a failing
  // operand writes none of its text.
  Case p{"", "DEFINE EVENT e; put 'a'; put 'b' nosuch(VALUE); put 'c'; END;", nullptr, "a"};
  EXPECT_EQ(run(p), "a");
  ASSERT_EQ(messages().size(), 1u);
  // The statement is reported with "b" in double quotes although the source has single ones, so
  // compare with this form and not with the source.
  EXPECT_EQ(messages()[0].inserts[1], "put \"b\" nosuch(VALUE)");
}

TEST_F(EventInterpreterTest, AFailingWriteIsReturned) {
  // Declared before the document so that it is destroyed after it. run() cannot be used here,
  // because it expects ST_OK.
  CompiledTagset ts;
  ASSERT_EQ(ts.compile("DEFINE EVENT e; put 'a'; END;"), ST_OK);
  FakeEventDocument doc(ts.tagset());
  // Any status other than ST_OK would serve; what matters is that fire returns the very one that
  // write gave.
  doc.write_status = ST_ARG_REJECTED;
  EXPECT_EQ(doc.fire("e", host::EVENT_RUN_START), ST_ARG_REJECTED);
}

TEST_F(EventInterpreterTest, ATemplateRecompiledIsBoundAgain) {
  CompiledTagset ts;
  ASSERT_EQ(ts.compile("DEFINE EVENT e; put 'a'; END;"), ST_OK);
  FakeEventDocument doc(ts.tagset());
  ASSERT_EQ(doc.fire("e", host::EVENT_RUN_START), ST_OK);
  // Drops what the runtime remembers about templates between two runs of the same event. The
  // second run must work from the tagset again and write the same a, which gives aa.
  host::event_runtime_forget_templates(doc.runtime());
  ASSERT_EQ(doc.fire("e", host::EVENT_RUN_START), ST_OK);
  EXPECT_EQ(doc.out[1], "aa");
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

std::string read_file(const std::string& path) {
  // Binary mode keeps the bytes and line ends as they are in the file. A file that cannot be
  // opened gives an empty text, not an error here.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The example tagset's events for a captioned table with a spanning header
// and data cells, as the engine would fire them.
class ExampleTagsetTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    host::object_new("template", "tagset", &tagset_);
    host::object_new("collection", "associativeArray", &table_);
    // tagset_body cuts off the DEFINE TAGSET line and keeps the closing END, so none is added as
    // in CompiledTagset. A failure here ends the set-up before the document is made.
    ASSERT_EQ(
        compile_text(tagset_, table_, tagset_body(read_file(QOR_EXAMPLES_DIR "/html_table.tpl"))),
        ST_OK);
    // Made after the compile, because its constructor collects the tagset's events once and would
    // miss any added later.
    doc_ = std::make_unique<FakeEventDocument>(tagset_);
    // What the document reads from the tagset: MAP/MAPSUB through 925, INDENT.
    doc_->map_char('<', "&lt;");
    doc_->map_char('>', "&gt;");
    doc_->map_char('&', "&amp;");
    doc_->map_char('"', "&quot;");
    // The expected HTML counts on two blanks per level.
    doc_->tagset_settings.indent = 2;
  }
  void TearDown() override {
    // The document goes before the tagset whose events it points to. If the set-up stopped early,
    // doc_ is still null and the reset does nothing.
    doc_.reset();
    host::object_destroy(table_);
    host::object_destroy(tagset_);
  }

  void fire(const char* name, host::EventRunPart part,
            const std::function<void(EventRecord&)>& args = nullptr) {
    // Without this, a variable of the last event, such as a COLSPAN, would leak into the next one.
    // The record is left filled after the run, so the same event can be fired again with the same
    // values.
    doc_->record.clear();
    if (args) args(doc_->record);
    // An ASSERT in a helper returns only from the helper; the test itself goes on with its next
    // line.
    ASSERT_EQ(doc_->fire(name, part), ST_OK) << name;
  }
  // A null type or a colspan of 0 leaves that variable unset, which an event can tell from a value
  // that was given. Both parts run in one call, as a cell holds no other events.
  void cell(const char* name, const char* type, const char* v, double colspan = 0) {
    fire(name, host::EVENT_RUN_BOTH, [&](EventRecord& r) {
      r.text(ES_VALUE, v);
      if (type != nullptr) r.text(ES_TYPE, type);
      if (colspan != 0) r.number(ES_COLSPAN, colspan);
    });
  }

  void* tagset_ = nullptr;
  void* table_ = nullptr;
  std::unique_ptr<FakeEventDocument> doc_;
};

TEST_F(ExampleTagsetTest, WritesAnIndentedHtmlTable) {
  // Document, table and rows are fired as separate start and finish parts, since other events come
  // between them. The pairs must nest properly, or the indentation levels no longer match the
  // expected text.
  fire("doc", host::EVENT_RUN_START);
  fire("table", host::EVENT_RUN_START, [](EventRecord& r) {
    r.text(ES_ANCHOR, "t1");
    // Has three of the mapped characters, so the caption shows that each is replaced.
    r.text(ES_LABEL, "Sales <2026> & more");
  });
  fire("row", host::EVENT_RUN_START);
  // The colspan is passed as a double and must appear as "2" without a point. The next header
  // gives none and gets no attribute at all.
  cell("header", nullptr, "Region", 2.0);
  cell("header", nullptr, "Q1");
  fire("row", host::EVENT_RUN_FINISH);
  fire("row", host::EVENT_RUN_START);
  cell("data", "num", "1.5");
  // A numeric cell with a single point comes out empty but keeps its alignment.
  cell("data", "num", ".");
  cell("data", "char", "a<b & \"c\"");
  fire("row", host::EVENT_RUN_FINISH);
  fire("table", host::EVENT_RUN_FINISH);
  fire("doc", host::EVENT_RUN_FINISH);
  const std::string html = doc_->out[1];
  EXPECT_EQ(html,
            "<!DOCTYPE html>\n"
            "<html>\n"
            "<head>\n"
            "<meta charset=\"utf-8\">\n"
            "<title>Tables</title>\n"
            "</head>\n"
            "<body>\n"
            "  <table id=\"t1\">\n"
            "  <caption>Sales &lt;2026&gt; &amp; more</caption>\n"
            "    <tr>\n"
            "      <th colspan=\"2\">Region</th>\n"
            "      <th>Q1</th>\n"
            "    </tr>\n"
            "    <tr>\n"
            "      <td style=\"text-align: right\">1.5</td>\n"
            "      <td style=\"text-align: right\"></td>\n"
            "      <td>a&lt;b &amp; &quot;c&quot;</td>\n"
            "    </tr>\n"
            "  </table>\n"
            "</body>\n"
            "</html>\n");
  // A real HTML reader accepts it without a word.
  const std::string path = ::testing::TempDir() + "qor_example_table.html";
  // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
  // before the reader opens it.
  std::ofstream(path, std::ios::binary) << html;
  int status = 0;
  const std::string said = xmllint_html(path, &status);
  EXPECT_EQ(status, 0) << said;
  // Checked besides the status, because a reader may print warnings and still return 0.
  EXPECT_EQ(said, "");
  std::remove(path.c_str());
}

TEST_F(ExampleTagsetTest, MvarFromTheHostReplacesTheDeclaredTitle) {
  // Set before the doc event, which writes the title in its start part. The & in the value shows
  // that macro values pass through the character map as well.
  doc_->macros["report_title"] = "Q&A";
  fire("doc", host::EVENT_RUN_START);
  EXPECT_NE(doc_->out[1].find("<title>Q&amp;A</title>\n"), std::string::npos) << doc_->out[1];
}

}  // namespace
}  // namespace qor::testing

#if !defined(QOR_SANITIZED)
// The sanitizers replace operator new themselves.
#include "tests/host/events/counting_new.h"

namespace qor::testing {
namespace {

TEST_F(ExampleTagsetTest, CellEventsAllocateNothingOnceWarm) {
  // The list of writes would itself allocate a string or grow for each piece of output and spoil
  // the count.
  doc_->keep_writes = false;
  // Document and row are opened first so that the cells are written at a nested level, with
  // indentation.
  fire("doc", host::EVENT_RUN_START);
  fire("row", host::EVENT_RUN_START);
  // The first round warms up buffers and caches. The counter is set back at the start of each
  // round, so the check at the end sees only the second.
  for (int round = 0; round < 2; ++round) {
    g_allocations = 0;
    for (int i = 0; i < 200; ++i) {
      // Fills the record and runs the event once uncounted, because storing the texts in the
      // record may allocate. Every tenth value holds characters to be mapped, which takes the
      // replacing path too.
      cell("data", i % 2 == 0 ? "num" : "char", i % 10 == 0 ? "a<b&c" : "12.5");
      g_count_allocations = true;
      // Only this second run with the same record is counted. It includes the copy of the name in
      // fire(), so the name should stay short enough for a string's inline buffer.
      ASSERT_EQ(doc_->fire("data", host::EVENT_RUN_BOTH), ST_OK);
      g_count_allocations = false;
      // Emptied each time so the text does not grow. Clearing a string keeps its capacity in the
      // common libraries, so later writes reuse it.
      doc_->out[1].clear();
    }
  }
  EXPECT_EQ(g_allocations, 0u);
}

}  // namespace
}  // namespace qor::testing
#endif
