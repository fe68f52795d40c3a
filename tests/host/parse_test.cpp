// The scanner, the token track and the parse engine, through the host
// services as a template class reaches them: grammars generated at build time,
// a test class whose grammar-action method records every action it gets.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "probe_grammar.h"
#include "tree_grammar.h"
#include "wide_grammar.h"

namespace qor {
namespace {

// --- a class that records the actions the engine hands to method 262

struct Reached {
  int16_t operation;
  std::vector<int16_t> operands;
  int16_t kind;
  std::string token;  // raw text of the current token
  int32_t mode;
  int32_t depth;
};

// One global recorder serves all tests, because the grammar action is registered as a plain
// function pointer and can't carry state of its own. SetUp replaces it before each test.
struct Recorder {
  std::vector<Reached> actions;
  // Runs after recording, with the arguments 262 received.
  std::function<void(ParseContext*, Token*, ActionRecord*)> hook;
};
Recorder g_recorder;

// Runs inside host_parse_run, once for each action. It copies the operands and the token text out
// of the records it is handed, so the assertions can read them after the parse has moved on. It
// returns ST_OK in any case; a hook that wants the parse to fail sets ctx->error instead.
Status recording_action(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // EXPECT, not ASSERT: a fatal assertion returns void, which a function returning Status can't
  // do.
  EXPECT_EQ(count, kActionArgCount);
  auto* ctx = static_cast<ParseContext*>(args[kActionArgContext].as_ptr());
  auto* token = static_cast<Token*>(args[kActionArgToken].as_ptr());
  auto* action = static_cast<ActionRecord*>(args[kActionArgAction].as_ptr());
  auto* mode = static_cast<ParseModeRecord*>(args[kActionArgMode].as_ptr());
  Reached r{
      action->operation, std::vector<int16_t>(action->operands, action->operands + action->count),
      token->kind,       std::string(token->raw, static_cast<size_t>(token->raw_length)),
      mode->mode,        ctx->depth};
  // Recorded before the hook runs. A hook may start a nested parse whose actions land in the same
  // list, and this order puts them after the action that started it.
  g_recorder.actions.push_back(r);
  if (g_recorder.hook) g_recorder.hook(ctx, token, action);
  return ST_OK;
}

class ParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::host_start();
    // SetUp runs for each test but the class is defined once per process, hence the static flag.
    // The method table is static too, so its address stays good after SetUp returns.
    static bool defined = false;
    if (!defined) {
      static constexpr host::HostMethod kMethods[] = {{MID_GRAMMAR_ACTION, &recording_action}};
      host::host_class_define({"TEST", "PARSER", "RPX.RPX", 0, kMethods, 1});
      defined = true;
    }
    ASSERT_EQ(host::object_new("TEST", "PARSER", &instance_), ST_OK);
    // This also drops the hook of the test before, which may hold references to that test's
    // locals.
    g_recorder = Recorder{};
    host::host_records_clear();
  }
  void TearDown() override {
    host::object_destroy(instance_);
    if (track_ != nullptr) host_tokens_destroy(track_);
  }

  // Replaces any earlier track, so a test can call this repeatedly, and leaves the new one in
  // track_ for reading on afterwards. Recorded actions and messages are not cleared: a test that
  // compares them after a second call has to clear them itself.
  Status parse(const std::string& text, GrammarBuilder builder = &test_probe_grammar,
               void* classifier = nullptr, ParseModeRecord* mode = nullptr) {
    if (track_ != nullptr) host_tokens_destroy(track_);
    host_tokens_create(nullptr, &track_);
    host_tokens_set_text(track_, text.data(), static_cast<int32_t>(text.size()));
    return run(builder, classifier, mode);
  }
  // Parses whatever is left on track_, for tests that prepare the track themselves. The builder
  // hands over a new descriptor on each call; it belongs to the caller and goes back to the host
  // allocator once the run is over.
  Status run(GrammarBuilder builder, void* classifier = nullptr, ParseModeRecord* mode = nullptr) {
    GrammarDescriptor* d = builder();
    Status s = host_parse_run(instance_, track_, d, 0, classifier, nullptr, nullptr, 0, nullptr, 0,
                              0, 1, mode, 0);
    g_host->allocator->free(g_host->allocator, d, sizeof *d, 0);
    return s;
  }

  // Actions as "op[operands]@token", one string each.
  std::vector<std::string> trail() const {
    std::vector<std::string> out;
    for (const Reached& r : g_recorder.actions) {
      std::string s = std::to_string(r.operation);
      // An action without operands gets no brackets. Operation 4 with operands 2, 3, 0 at 'x'
      // becomes "4[2,3,0]@'x'", and operation 3 at the end of the text becomes "3@", since that
      // token has no raw text.
      if (!r.operands.empty()) {
        s += "[";
        for (size_t i = 0; i < r.operands.size(); ++i) {
          s += (i ? "," : "") + std::to_string(r.operands[i]);
        }
        s += "]";
      }
      out.push_back(s + "@" + r.token);
    }
    return out;
  }

  // The result points at the host's own records instead of copying them, so take a new list after
  // each parse and don't use one across host_records_clear.
  std::vector<const host::Recorded*> messages() const {
    std::vector<const host::Recorded*> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message) out.push_back(&r);
    }
    return out;
  }

  void* instance_ = nullptr;
  void* track_ = nullptr;
};

using Trail = std::vector<std::string>;

// --- scanner

struct ScanCase {
  const char* text;
  std::vector<std::pair<int16_t, std::string>> tokens;  // kind, raw text
};

TEST_F(ParseTest, ScannerReadsEveryLexicalClass) {
  // Several cases sit on a boundary. The closing period makes best12. a format, while date9
  // without one is a name. 3000000000 is past the signed 32-bit range and still an integer. A unit
  // stays with its number, as in 12pt. A suffix letter counts only when the word ends there, so
  // 'x'nope is a string followed by a name. The comment between a and ; yields no token.
  const ScanCase cases[] = {
      {"name _x1 Mixed", {{TK_NAME, "name"}, {TK_NAME, "_x1"}, {TK_NAME, "Mixed"}}},
      {"a.b a.b.c lib.x1", {{TK_COMPOUND, "a.b"}, {TK_COMPOUND, "a.b.c"}, {TK_COMPOUND, "lib.x1"}}},
      {"best12. comma10.2 $char8. date9",
       {{TK_FORMAT, "best12."},
        {TK_FORMAT, "comma10.2"},
        {TK_FORMAT, "$char8."},
        {TK_NAME, "date9"}}},
      {"12 3000000000 1.5 .25 2e3 7.",
       {{TK_INTEGER, "12"},
        {TK_INTEGER, "3000000000"},
        {TK_NUMBER, "1.5"},
        {TK_NUMBER, ".25"},
        {TK_NUMBER, "2e3"},
        {TK_NUMBER, "7."}}},
      {"12pt 3ex", {{TK_INTEGER, "12pt"}, {TK_INTEGER, "3ex"}}},
      {"'it''s' \"say \"\"hi\"\"\" ''",
       {{TK_QUOTED, "'it''s'"}, {TK_QUOTED, "\"say \"\"hi\"\"\""}, {TK_QUOTED, "''"}}},
      {"'01jan2020'd '10:00't '01jan2020:10:00'dt 'my name'n 'x'nope",
       {{TK_DATE, "'01jan2020'd"},
        {TK_TIME, "'10:00't"},
        {TK_DATETIME, "'01jan2020:10:00'dt"},
        {TK_NAME_LITERAL, "'my name'n"},
        {TK_QUOTED, "'x'"},
        {TK_NAME, "nope"}}},
      {". .A ._ .b",
       {{TK_MISSING, "."}, {TK_MISSING, ".A"}, {TK_MISSING, "._"}, {TK_MISSING, ".b"}}},
      {"a/*note*/;=[ {",
       {{TK_NAME, "a"},
        {TK_SPECIAL, ";"},
        {TK_SPECIAL, "="},
        {TK_SPECIAL, "["},
        {TK_SPECIAL, "{"}}},
      {"", {}},
  };
  for (const ScanCase& c : cases) {
    void* track = nullptr;
    host_tokens_create(nullptr, &track);
    host_tokens_set_text(track, c.text, static_cast<int32_t>(std::strlen(c.text)));
    // Kinds and raw texts are compared in order, and the end token must follow directly, so a
    // surplus token fails the case as surely as a missing one.
    for (const auto& [kind, raw] : c.tokens) {
      Token* t = host_tokens_next(track, 0, nullptr, 0);
      EXPECT_EQ(t->kind, kind) << c.text << " at " << raw;
      EXPECT_EQ(std::string(t->raw, static_cast<size_t>(t->raw_length)), raw) << c.text;
    }
    EXPECT_EQ(host_tokens_next(track, 0, nullptr, 0)->kind, TK_END) << c.text;
    EXPECT_EQ(host_tokens_next(track, 0, nullptr, 0)->kind, TK_END) << "the end stays";
    host_tokens_destroy(track);
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(ParseTest, TokenTextsNumbersAndPlaces) {
  // Lines and columns count from 1, and a token's place is its first character. On the second line
  // two blanks put the string at column 3; it is six characters long, so after one blank the name
  // literal starts at 10, 42 at 17 and the period at 20.
  const std::string text = "Name 'it''s'\n  \"a\"\"b\" 'x y'n 42 .\n  2.5";
  host_tokens_create(nullptr, &track_);
  host_tokens_set_text(track_, text.data(), static_cast<int32_t>(text.size()));
  struct Expect {
    const char* normalised;
    const char* value;
    int line, column;
  };
  // Only the plain name changes in the normalised text, to upper case; literals keep their quotes
  // and suffix there. The value column is the reverse: Name keeps its case, while quotes, doubled
  // quotes and the n suffix are resolved.
  const Expect expected[] = {{"NAME", "Name", 1, 1},       {"'it''s'", "it's", 1, 6},
                             {"\"a\"\"b\"", "a\"b", 2, 3}, {"'x y'n", "x y", 2, 10},
                             {"42", "42", 2, 17},          {".", ".", 2, 20},
                             {"2.5", "2.5", 3, 3}};
  for (const Expect& e : expected) {
    Token* t = host_tokens_next(track_, 0, nullptr, 0);
    EXPECT_EQ(std::string(t->text, static_cast<size_t>(t->length)), e.normalised);
    // Points value at the source spelling, so host_token_text has to work from that: 'it''s' must
    // come back as it's.
    t->value = t->raw;
    const char* value = nullptr;
    int32_t length = 0;
    ASSERT_EQ(host_token_text(t, &value, &length), ST_OK);
    EXPECT_EQ(std::string(value, static_cast<size_t>(length)), e.value);
    EXPECT_EQ(t->line, e.line) << e.value;
    EXPECT_EQ(t->column, e.column) << e.value;
    double number = 0;
    const Status s = host_token_number(t, &number);
    if (t->kind == TK_INTEGER) {
      EXPECT_EQ(number, 42);
    }
    if (t->kind == TK_NUMBER) {
      EXPECT_EQ(number, 2.5);
    }
    if (t->kind == TK_MISSING) {
      // The expected pattern is a NaN, which compares unequal even to itself, so the test copies
      // out the bits and compares those.
      uint64_t bits;
      std::memcpy(&bits, &number, sizeof bits);
      EXPECT_EQ(bits, 0xFFFFD10000000000ull);
    }
    if (t->kind == TK_NAME || t->kind == TK_QUOTED) {
      EXPECT_EQ(s, ST_ARG_REJECTED);
    }
  }
}

TEST_F(ParseTest, PeekUngetPushAndSkip) {
  const std::string text = "a b c; d e; f";
  host_tokens_create(nullptr, &track_);
  host_tokens_set_text(track_, text.data(), static_cast<int32_t>(text.size()));
  auto next = [&] {
    Token* t = host_tokens_next(track_, 0, nullptr, 0);
    return std::string(t->raw, static_cast<size_t>(t->raw_length));
  };
  EXPECT_EQ(next(), "a");
  EXPECT_EQ(std::string(host_tokens_peek(track_)->raw, 1), "b");
  // A second argument of 2 hands out the token without consuming it: the next plain read returns
  // "b" again.
  EXPECT_EQ(std::string(host_tokens_next(track_, 2, nullptr, 0)->raw, 1), "b");
  EXPECT_EQ(next(), "b");
  ASSERT_EQ(host_tokens_unget(track_, 0), ST_OK);
  EXPECT_EQ(next(), "b");
  // A copy, because the token from peek still belongs to the track and "c" must come out unchanged
  // later.
  Token mark = *host_tokens_peek(track_);  // "c", re-queued as an end of statement
  mark.kind = TK_END;
  mark.subclass = TS_END_MARK;
  // The pushed mark goes in front of the "c" that was already peeked. Its kind is TK_END, yet
  // reading it doesn't finish the track: "c" follows, then the rest of the text.
  ASSERT_EQ(host_tokens_push(track_, &mark), ST_OK);
  Token* pushed = host_tokens_next(track_, 0, nullptr, 0);
  EXPECT_EQ(pushed->kind, TK_END);
  EXPECT_EQ(next(), "c");
  ASSERT_EQ(host_tokens_skip_statement(track_, -1, 0), ST_OK);  // at "c": up to ";"
  EXPECT_EQ(next(), "d");
  // "d" has been read, so the skip drops "e" and the semicolon, and "f" is next.
  ASSERT_EQ(host_tokens_skip_statement(track_, -1, 0), ST_OK);
  EXPECT_EQ(next(), "f");
  ASSERT_EQ(host_tokens_skip_statement(track_, -1, 0), ST_OK);  // runs to the end
  EXPECT_EQ(host_tokens_next(track_, 0, nullptr, 0)->kind, TK_END);
}

struct BadInput {
  const char* what;
  // A std::string, since the binary case contains zero bytes that would cut a C string short.
  std::string text;
  int32_t number;  // message 992/number
  int line, column;
};

TEST_F(ParseTest, BadInputIsReportedWithItsPlaceAndFailsTheCompile) {
  // The place is where the offending item starts, not where the scanner gave up: the open string
  // is reported at its quote in column 8, the open comment at its slash in column 13. For the
  // statement with no end it is the second NAME, the token found where the statement should have
  // closed. The binary input already fails at its first byte, 0x7F, which lies above 0x7E.
  const BadInput cases[] = {
      {"unterminated string", "NAME = 'x;\nNAME = y;", 2, 1, 8},
      {"control character", "NAME = 'x';\n  \x01 NAME = 'y';", 3, 2, 3},
      {"byte above 0x7E", "NAME = \xff;", 3, 1, 8},
      {"unterminated comment", "NAME = 'x'; /* no end", 4, 1, 13},
      {"binary input", std::string("\x7f\x45\x4c\x46\x02\x01\x00\x00", 8), 3, 1, 1},
      {"unknown keyword", "NAME = 'x';\nCOLOR = 'y';", 1, 2, 1},
      {"statement with no end", "NAME = 'x' NAME = 'y'", 1, 1, 12},
      {"name too long", "NAME = " + std::string(300, 'n') + ";", 6, 1, 8},
  };
  for (const BadInput& c : cases) {
    host::host_records_clear();
    EXPECT_EQ(parse(c.text), ST_PARSE_FAILED) << c.what;
    auto m = messages();
    ASSERT_FALSE(m.empty()) << c.what;
    // Only the first message is checked, because recovery from the bad input may add more. The
    // first two inserts are the line and column as text.
    EXPECT_EQ(m[0]->group, 992) << c.what;
    EXPECT_EQ(m[0]->number, c.number) << c.what << ": " << m[0]->text;
    EXPECT_EQ(m[0]->inserts[0], std::to_string(c.line)) << c.what << ": " << m[0]->text;
    EXPECT_EQ(m[0]->inserts[1], std::to_string(c.column)) << c.what << ": " << m[0]->text;
  }
}

// --- engine

TEST_F(ParseTest, ActionsRunWithTheTokenAfterThemOneStatementAtATime) {
  // Operation 2 opens a statement and 3 closes it, even for the lone semicolon and the
  // parenthesised list, which cause no other action. An action sees the token that is current when
  // it runs, so 14 gets a.b and not VALUE. The last ROW has no semicolon: the end of the text
  // closes it, with an empty token.
  ASSERT_EQ(parse("name = 'x';\nVALUE a.b <= 3;\n;( 1, best8. );ROW\n"), ST_OK);
  EXPECT_EQ(trail(), (Trail{"2@name", "4[1]@name", "4[2,3,0]@'x'", "3@;",  //
                            "2@VALUE", "14[1,2,3]@a.b", "3@;",             //
                            "2@;", "3@;",                                  //
                            "2@(", "3@;",                                  //
                            "2@ROW", "13@ROW", "3@"}));
  EXPECT_TRUE(messages().empty());
}

TEST_F(ParseTest, KeywordsMatchWithoutCaseAndWithoutTheirDollar) {
  ASSERT_EQ(parse("row; Row; vAlUe x <= y"), ST_OK);
  // Each ROW statement gives three actions, 2, 13 and 3, so the middle ones of the three
  // statements are at 1, 4 and 7.
  EXPECT_EQ(g_recorder.actions[1].operation, 13);
  EXPECT_EQ(g_recorder.actions[4].operation, 13);
  EXPECT_EQ(g_recorder.actions[7].operation, 14);
  // A keyword where the grammar takes a name is the name it is.
  g_recorder.actions.clear();
  ASSERT_EQ(parse("DEFINE end"), ST_OK);
  EXPECT_EQ(trail(), (Trail{"2@DEFINE", "9[0]@DEFINE", "9[1]@end", "9[3]@", "3@"}));
  // Index 2 is "9[1]@end". END is a keyword elsewhere in this grammar, but here the action must
  // see an ordinary name.
  EXPECT_EQ(g_recorder.actions[2].kind, TK_NAME);
}

TEST_F(ParseTest, MarkerTokenCanNeverBeWritten) {
  for (const char* text : {"__NODEFINE$;", "__nodefine;", "__NODEFINE"}) {
    host::host_records_clear();
    g_recorder.actions.clear();
    EXPECT_EQ(parse(text), ST_PARSE_FAILED) << text;
    ASSERT_EQ(messages().size(), 1u) << text;
    EXPECT_EQ(messages()[0]->number, 1);
    // The reported token is the first ten characters in the case they were written, between double
    // quotes. In the first text the dollar sign is not part of it, so the written word can't match
    // the grammar's marker.
    EXPECT_EQ(messages()[0]->inserts[2], "\"" + std::string(text).substr(0, 10) + "\"") << text;
  }
}

TEST_F(ParseTest, OperatorsOfTwoCharactersAreOneToken) {
  ASSERT_EQ(parse("VALUE 1 <= 2"), ST_OK);
  // The blank makes two tokens where the grammar wants one; in the next line two equals signs
  // don't pass for one. Only the statuses are compared here, as messages pile up across the calls.
  EXPECT_EQ(parse("VALUE 1 < = 2"), ST_PARSE_FAILED);
  EXPECT_EQ(parse("NAME == 'x'"), ST_PARSE_FAILED);
}

TEST_F(ParseTest, SyntaxErrorSkipsToTheNextStatement) {
  EXPECT_EQ(parse("NAME = 'a';\nNAME 'b' junk;\nVALUE 1 <= 2;"), ST_PARSE_FAILED);
  auto m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]->inserts, (std::vector<std::string>{"2", "6", "\"'b'\"", "="}));
  EXPECT_EQ(trail(), (Trail{"2@NAME", "4[1]@NAME", "4[2,3,0]@'a'", "3@;",  //
                            "2@NAME", "4[1]@NAME",                         //
                            "2@VALUE", "14[1,2,3]@1", "3@;"}));
}

TEST_F(ParseTest, AnActionMayGiveUpItsStatement) {
  // The action itself moves the track past the semicolon, issues its own message and sets
  // ctx->error. The engine must then drop the open statement, without action 3 and without
  // complaining about the "(", and carry on at NAME.
  g_recorder.hook = [](ParseContext* ctx, Token*, ActionRecord* a) {
    if (a->operation == 14) {
      host_tokens_skip_statement(ctx->track, -1, 0);
      message_issue(580, 1);
      ctx->error = 1;
    }
  };
  EXPECT_EQ(parse("VALUE 1 <= 2 ( ; NAME = 'x'"), ST_PARSE_FAILED);
  EXPECT_EQ(trail(),
            (Trail{"2@VALUE", "14[1,2,3]@1", "2@NAME", "4[1]@NAME", "4[2,3,0]@'x'", "3@"}));
  auto m = messages();
  ASSERT_EQ(m.size(), 1u) << "no syntax error for the skipped rest";
  // The message is issued after the skip but carries the place of the token the action was given,
  // the 1 in column 7, not the place where the skip stopped.
  EXPECT_EQ(m[0]->line, 1);
  EXPECT_EQ(m[0]->column, 7);
}

// DEFINE compiles a nested definition from the same track, up to its END.
void nest_on_define(ParseContext* ctx, Token*, ActionRecord* a) {
  // Of the actions of a DEFINE statement, 9[0], 9[1] and 9[3], only the last starts the nested
  // parse, when the name has been read. The operation is tested first, since other actions may
  // have no operands to look at.
  if (a->operation != 9 || a->operands[0] != 3) return;
  GrammarDescriptor* d = test_probe_grammar();
  // The nested run gets a mode record of its own with the outer value copied in. It also builds
  // its own descriptor, so each open level holds one until its run returns.
  ParseModeRecord mode{};
  mode.mode = ctx->mode->mode;
  // The nested run calls the same recording action and so this hook again, one level of recursion
  // per DEFINE. A negative status means failure and is passed outwards through ctx->error, or the
  // outer parse would report success.
  if (host_parse_run(ctx->instance, ctx->track, d, 0, nullptr, nullptr, nullptr, 0, nullptr, 0, 0,
                     1, &mode, 0) < 0) {
    ctx->error = 1;
  }
  g_host->allocator->free(g_host->allocator, d, sizeof *d, 0);
}

TEST_F(ParseTest, NestedDefinitionsParseOnTheSameTrack) {
  g_recorder.hook = &nest_on_define;
  ASSERT_EQ(parse("DEFINE a; NAME = 'in a'; DEFINE b; ROW; END; END; NAME = 'out'"), ST_OK);
  std::vector<std::pair<std::string, int32_t>> seen;
  for (const Reached& r : g_recorder.actions) {
    // Leaves out the actions that frame statements and those of DEFINE itself. What remains shows
    // the depth: 1 for the outer text, 2 inside a, 3 inside b. An END is still seen at the depth
    // it closes, so they read 3, then 2, and the last NAME is back at 1.
    if (r.operation == 4 || r.operation == 13 || r.operation == 11) {
      seen.emplace_back(r.token, r.depth);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int32_t>>{{"NAME", 2},
                                                                {"'in a'", 2},
                                                                {"ROW", 3},
                                                                {"END", 3},
                                                                {"END", 2},
                                                                {"NAME", 1},
                                                                {"'out'", 1}}));
}

TEST_F(ParseTest, RunawayNestingStopsWithAMessage) {
  g_recorder.hook = &nest_on_define;
  std::string text;
  // Two hundred definitions are opened and none is closed. Each would add another host_parse_run
  // to the native stack, so the engine has to stop with message 992/5 before the text runs out.
  for (int i = 0; i < 200; ++i) text += "DEFINE d" + std::to_string(i) + ";";
  EXPECT_EQ(parse(text), ST_PARSE_FAILED);
  bool nesting = false;
  // Looks through all the messages, as the levels that are abandoned may report errors of their
  // own.
  for (const host::Recorded* m : messages()) nesting |= m->group == 992 && m->number == 5;
  EXPECT_TRUE(nesting);
}

TEST_F(ParseTest, TheParseModeRecordReachesEveryAction) {
  for (int32_t mode : {PARSE_MODE_ALL, PARSE_MODE_NESTED_ONLY, PARSE_MODE_NONE}) {
    g_recorder.actions.clear();
    ParseModeRecord record{};
    record.mode = mode;
    host_tokens_destroy(track_);
    track_ = nullptr;
    host_tokens_create(nullptr, &track_);
    host_tokens_set_text(track_, "NAME = 'x'; ROW", 15);
    ASSERT_EQ(run(&test_probe_grammar, nullptr, &record), ST_OK);
    // Four actions for NAME and three for ROW. Without this check an empty list would pass the
    // loop below.
    ASSERT_EQ(g_recorder.actions.size(), 7u);
    for (const Reached& r : g_recorder.actions) EXPECT_EQ(r.mode, mode);
  }
}

// A classifier that ends the parse at "/" (as text blocks end a condition).
Token* slash_ends(ParseContext* ctx, uint8_t* state) {
  // The classifier reads the track itself, so whatever it returns has already been consumed.
  Token* t = host_tokens_next(ctx->track, 0, ctx, 0);
  ++state[0];
  if (t->kind == TK_SPECIAL && t->raw_length == 1 && t->raw[0] == '/') {
    // Changing the kind in place makes the engine take the slash as the end of its input. The raw
    // text is untouched, which is why the last action below reads "3@/".
    t->kind = TK_END;
    t->subclass = TS_END_MARK;
    return t;
  }
  // Any other token goes to the default classification, which is given the token already read.
  return host_tokens_classify_default(ctx, 1, t);
}

TEST_F(ParseTest, AClassifierCanEndTheParseAndTheTrackGoesOn) {
  void* callback = nullptr;
  // The engine takes a callback object, not a bare function pointer. The test owns it and frees it
  // only when the run is over.
  ASSERT_EQ(host_callback_make(reinterpret_cast<void*>(&slash_ends), &callback, nullptr, nullptr),
            ST_OK);
  host_tokens_create(nullptr, &track_);
  const std::string text = "NAME = 'x'; ROW / VALUE";
  host_tokens_set_text(track_, text.data(), static_cast<int32_t>(text.size()));
  ASSERT_EQ(run(&test_probe_grammar, callback), ST_OK);
  EXPECT_EQ(trail(),
            (Trail{"2@NAME", "4[1]@NAME", "4[2,3,0]@'x'", "3@;", "2@ROW", "13@ROW", "3@/"}));
  host_tokens_unget(track_, 1);  // the end mark was consumed: nothing goes back
  Token* after = host_tokens_next(track_, 0, nullptr, 0);
  EXPECT_EQ(std::string(after->raw, static_cast<size_t>(after->raw_length)), "VALUE");
  host_callback_free(callback);
}

// --- descriptors

TEST_F(ParseTest, TreeDescriptorReadsBackIntoItsRules) {
  GrammarDescriptor* d = template_tree_grammar();
  EXPECT_EQ(d->one, 1);
  // Tokens are numbered from 1 to 76 and the nonterminals follow on from 77, so these two values
  // move together when the grammar changes.
  EXPECT_EQ(d->token_count, 76);
  EXPECT_EQ(d->first_nonterminal, 77);
  EXPECT_EQ(d->const127, 127);
  EXPECT_EQ(d->const63, 63);
  EXPECT_EQ(d->generator_number, 74);
  EXPECT_EQ(d->lexical_classes, 19);
  const auto* bytes = reinterpret_cast<const uint8_t*>(d);
  // Checks the descriptor byte by byte. Bytes 192 and 193 are left out of the two zero ranges.
  for (size_t i = 136; i < 192; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (size_t i = 194; i < 328; ++i) EXPECT_EQ(bytes[i], 0) << i;

  // The token names of the tree template, in table order.
  const auto* names = static_cast<const uint8_t*>(d->tables[GT_TOKEN_NAMES]);
  const auto* index = static_cast<const int16_t*>(d->tables[GT_TOKEN_NAME_INDEX]);
  // Token numbers start at 1, hence t - 1. The index gives an offset into the name bytes, where
  // one length byte comes before the characters; there is no terminator to rely on.
  auto name = [&](int t) {
    const uint8_t* at = names + index[t - 1];
    return std::string(reinterpret_cast<const char*>(at + 1), at[0]);
  };
  EXPECT_EQ(name(1), "endjb");
  // The 19 lexical classes come first, so r5 is the last of them and the semicolon, number 20, is
  // the first literal token.
  EXPECT_EQ(name(19), "r5");
  EXPECT_EQ(name(20), ";");
  EXPECT_EQ(name(55), "PRIVATE$");
  EXPECT_EQ(name(75), "{");
  EXPECT_EQ(name(76), "$$$");

  // Every rule read back from the tables is the rule the grammar file wrote.
  std::ifstream listing(std::string(QOR_GRAMMAR_DIR) + "/tree.rules");
  ASSERT_TRUE(listing.good());
  std::vector<std::string> written;
  // Reading stops at a line holding only "#", which is not added itself.
  for (std::string line; std::getline(listing, line) && line != "#";) written.push_back(line);
  EXPECT_EQ(host::grammar_rules_read(d), written);
  // Two empty lists would compare equal, so the file must have supplied at least one rule.
  ASSERT_FALSE(written.empty());

  // Every prediction names a rule of its own nonterminal, and the base
  // actions open the action tables.
  const auto* op = static_cast<const int16_t*>(d->tables[GT_ACTION_OP]);
  EXPECT_EQ(op[0], 2);
  EXPECT_EQ(op[1], 3);
  EXPECT_EQ(op[17], 4);
  EXPECT_EQ(op[38], 11);
  EXPECT_EQ(op[47], 12);
  g_host->allocator->free(g_host->allocator, d, sizeof *d, 0);
}

TEST_F(ParseTest, TreeStatementsReachTheBaseActions) {
  // One statement may set several attributes: LHS and CONNECTOR share a single pair of 2 and 3.
  // CONTENTS alone gives 4[2,5,1] at the semicolon. With "= off" that same action still runs, at
  // the equals sign, and 4[2,5]@off comes after it, so whoever handles these actions must let the
  // later one win.
  ASSERT_EQ(parse("PARENT = base.tree; LHS = 'x' CONNECTOR = 'y';\n"
                  "CONTENTS; contents = off; JUST = r; REPEAT = _undef_;\n"
                  "DYNAMIC a = 1 'label' b; NOTES 'n'; END;",
                  &template_tree_grammar),
            ST_OK);
  EXPECT_EQ(trail(), (Trail{"2@PARENT",
                            "4[1]@PARENT",
                            "4[2,8]@base.tree",
                            "3@;",  //
                            "2@LHS",
                            "4[1]@LHS",
                            "4[2,3,0]@'x'",
                            "4[1]@CONNECTOR",
                            "4[2,3,0]@'y'",  //
                            "3@;",           //
                            "2@CONTENTS",
                            "4[1]@CONTENTS",
                            "4[2,5,1]@;",
                            "3@;",  //
                            "2@contents",
                            "4[1]@contents",
                            "4[2,5,1]@=",
                            "4[2,5]@off",
                            "3@;",  //
                            "2@JUST",
                            "4[1]@JUST",
                            "4[2,3,1]@r",
                            "3@;",  //
                            "2@REPEAT",
                            "4[1]@REPEAT",
                            "4[2,1,99]@_undef_",
                            "3@;",  //
                            "2@DYNAMIC",
                            "8[1,1]@a",
                            "8[1,5]@1",
                            "8[1,4]@'label'",
                            "8[1,1]@b",
                            "3@;",  //
                            "2@NOTES",
                            "7[1]@'n'",
                            "3@;",  //
                            "2@END",
                            "11@END",
                            "3@;"}));
}

TEST_F(ParseTest, GrammarsOfMoreThanFiveHundredTokens) {
  GrammarDescriptor* d = test_wide_grammar();
  // The sum is 522, more than one byte can number. A token number narrowed to eight bits anywhere
  // in the tables would mix up keywords.
  EXPECT_EQ(d->token_count, 19 + 2 + 500 + 1);
  g_host->allocator->free(g_host->allocator, d, sizeof *d, 0);
  // Keywords from the start, middle and end of the range, in either case. As a value the plain
  // name b gives 4[2,1], while k049, itself a keyword, gives 4[2,5].
  ASSERT_EQ(parse("k000 = 'a' K499 = b K250 = 12; K007 = k049", &test_wide_grammar), ST_OK);
  EXPECT_EQ(trail(),
            (Trail{"2@k000", "4[1]@k000", "4[2,3,0]@'a'", "4[1]@K499", "4[2,1]@b", "4[1]@K250",
                   "4[2,2,0]@12", "3@;", "2@K007", "4[1]@K007", "4[2,5]@k049", "3@"}));
  EXPECT_EQ(parse("K499 = ;", &test_wide_grammar), ST_PARSE_FAILED);
}

// --- ids

TEST_F(ParseTest, IdsByNameAndNumber) {
  EXPECT_EQ(host_id_lookup("name", 4), 138);
  EXPECT_EQ(host_id_lookup("PARENT", 6), 233);
  EXPECT_EQ(host_id_lookup("Style", 5), 380);
  // Zero means not found, which the loop at the end of this test relies on. Case doesn't matter,
  // and the length is passed in, not taken from a terminator.
  EXPECT_EQ(host_id_lookup("NO_SUCH_WORD", 12), 0);
  const char* text = nullptr;
  int32_t length = 0;
  ASSERT_EQ(host_id_name(616, &text, &length), ST_OK);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "NOTES");
  EXPECT_EQ(host_id_name(1, &text, &length), ST_NOT_FOUND);
  // Every keyword of the tree grammar that names an attribute has an id.
  for (const char* word : {"LHS", "CONNECTOR", "CONTENTS_LABEL", "REPEAT", "TYPE", "FORMAT", "JUST",
                           "VJUST", "COMPRESS_BLANKS", "CONTENTS", "PRIVATE", "PARENT", "STYLE"}) {
    EXPECT_NE(host_id_lookup(word, static_cast<int32_t>(std::strlen(word))), 0) << word;
  }
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// --- the base compile (522): builder cell, arguments by key, continuation

class TemplateCompileTest : public ParseTest {
 protected:
  // The base runs first because it starts the host and resets the recorder. This class pairs the
  // real compile method with the recording action, so compiling through compiled_ fills the same
  // g_recorder. The static flag is separate from the one in the base.
  void SetUp() override {
    ParseTest::SetUp();
    static bool defined = false;
    if (!defined) {
      static constexpr host::HostMethod kMethods[] = {{MID_COMPILE, &host::template_compile},
                                                      {MID_GRAMMAR_ACTION, &recording_action}};
      host::host_class_define({"TEST", "COMPILED", "RPX.RPX", sizeof(TemplatePart), kMethods, 2});
      defined = true;
    }
    ASSERT_EQ(host::object_new("TEST", "COMPILED", &compiled_), ST_OK);
    ASSERT_EQ(host::object_new("collection", "associativeArray", &table_), ST_OK);
  }
  void TearDown() override {
    TemplatePart* part = this->part();
    // The callback is kept in the object's own data, so it must be freed before the object is
    // destroyed. The cell is null in a test that installed nothing.
    if (part->grammar_builder != nullptr) host_callback_free(part->grammar_builder);
    host::object_destroy(table_);
    host::object_destroy(compiled_);
    ParseTest::TearDown();
  }
  // The instance data starts kInstanceDataOffset bytes into the object. The pointer is good only
  // while compiled_ exists.
  TemplatePart* part() {
    return reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(compiled_) + kInstanceDataOffset);
  }
  // Writes straight into the builder cell without freeing what was there, so call it at most once
  // per test.
  void install(GrammarBuilder builder) {
    host_callback_make(reinterpret_cast<void*>(builder), &part()->grammar_builder, nullptr,
                       nullptr);
  }
  void* compiled_ = nullptr;
  void* table_ = nullptr;
};

TEST_F(TemplateCompileTest, ArgumentsSplitAcrossAContinuationReadAsOneList) {
  install(&test_probe_grammar);
  ParseModeRecord mode{};
  mode.mode = PARSE_MODE_NESTED_ONLY;
  const std::string text = "NAME = 'x'; END; NAME = 'after'";
  host_tokens_create(nullptr, &track_);
  host_tokens_set_text(track_, text.data(), static_cast<int32_t>(text.size()));
  // The table and the text travel in a second array that ARG_MORE points to. It has to stay alive
  // until invoke_method returns, and the compile must find these keys as if they stood in the
  // first array.
  ArgRecord rest[2] = {
      arg_object(ARG_NAME_TABLE, table_),
      arg_text(ARG_DEFINITION_TEXT, text.data(), static_cast<uint32_t>(text.size()))};
  ArgRecord args[3] = {arg_pointer(0, &mode), arg_handle(ARG_TOKEN_TRACK, track_),
                       arg_ref(ARG_MORE, rest, 2)};
  void* seen_table = nullptr;
  // The name table is seen only in the parse context, so the hook picks it up during the run; that
  // it arrives proves the continuation was read.
  g_recorder.hook = [&](ParseContext* ctx, Token*, ActionRecord*) { seen_table = ctx->name_table; };
  ASSERT_EQ(invoke_method(compiled_, nullptr, MID_COMPILE, 3, args), ST_OK);
  EXPECT_EQ(seen_table, table_);
  // The compile reads up to its END; the track goes on after it.
  EXPECT_EQ(trail(),
            (Trail{"2@NAME", "4[1]@NAME", "4[2,3,0]@'x'", "3@;", "2@END", "11@END", "3@;"}));
  for (const Reached& r : g_recorder.actions) EXPECT_EQ(r.mode, PARSE_MODE_NESTED_ONLY);
  EXPECT_EQ(part()->no_nodefine, 0) << "the probe grammar has __NODEFINE$";
  // With both a track and the text passed, the compile has advanced the caller's track: the next
  // token is the NAME after END.
  Token* after = host_tokens_next(track_, 0, nullptr, 0);
  EXPECT_EQ(std::string(after->raw, static_cast<size_t>(after->raw_length)), "NAME");
}

TEST_F(TemplateCompileTest, FailedParseFailsTheCompileAndAnEmptyCellParsesNothing) {
  const std::string text = "LHS = ;";
  ArgRecord args[2] = {arg_pointer(0, nullptr), arg_text(ARG_DEFINITION_TEXT, text.data(),
                                                         static_cast<uint32_t>(text.size()))};
  // With no builder installed the compile succeeds without looking at the text, although that text
  // is malformed. The same arguments fail below once a grammar is there.
  EXPECT_EQ(invoke_method(compiled_, nullptr, MID_COMPILE, 2, args), ST_OK);
  EXPECT_TRUE(g_recorder.actions.empty());
  install(&template_tree_grammar);
  EXPECT_EQ(invoke_method(compiled_, nullptr, MID_COMPILE, 2, args), ST_PARSE_FAILED);
  // The flag is set although the parse failed. The single message also shows that the first
  // compile, without a grammar, issued none.
  EXPECT_EQ(part()->no_nodefine, 1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0]->inserts[2], "\";\"");
}

}  // namespace
}  // namespace qor
