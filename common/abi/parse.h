// Records of the parse contract between a template class and the host's parse
// engine: the grammar descriptor a grammar builder hands over, the token
// record, the parse context, the parse-mode record and the action record that
// the engine passes to the grammar-action method (262).
#pragma once
#include <cstddef>
#include <cstdint>

namespace qor {

// --- grammar descriptor

inline constexpr int kGrammarTableCount = 15;
inline constexpr int16_t kGrammarLexicalClasses = 19;

// Table numbers (1 to 15) as indexes into GrammarDescriptor::tables.
enum GrammarTable : int {
  GT_RIGHT_SIDES = 0,       // per rule: count, then the symbols last first
  GT_RULE_GROUP = 1,        // per rule: index of its group in GT_RIGHT_SIDES
  GT_RULE_LEFT = 2,         // per rule: left side, nonterminal index
  GT_PREDICT = 3,           // prediction table, row displaced
  GT_PREDICT_BASE = 4,      // per nonterminal: base index into GT_PREDICT
  GT_ACTION_OP = 5,         // per action: operation number
  GT_ACTION_GROUP = 6,      // per action: index into GT_OPERANDS, or -1
  GT_OPERANDS = 7,          // operand groups: count, then operands
  GT_TOKEN_NAMES = 8,       // bytes: length, then characters, per token
  GT_TOKEN_NAME_INDEX = 9,  // per token: byte index of its name
  GT_TOKEN_NUMBER = 10,     // per token: its number, 1 to T
  GT_TOKEN_COST = 11,       // bytes: 1 per token, 127 for "$$$"
  GT_SYMBOL_SHORTEST = 12,  // bytes: per symbol, length of its shortest token string
  GT_SHORTEST_INDEX = 13,   // per nonterminal: index into GT_SHORTEST
  GT_SHORTEST = 14,         // shortest token strings: count, then token numbers
};

struct GrammarDescriptor {
  int16_t one;                // 1
  int16_t first_nonterminal;  // T + 1
  int16_t token_count;        // T, "$$$" included
  int16_t predict_length;     // entries of GT_PREDICT
  const void* tables[kGrammarTableCount];
  int16_t const127;  // 127
  int16_t const63;   // 63
  int32_t generator_number;
  uint8_t zero136[56];
  int16_t lexical_classes;  // 19
  uint8_t zero194[134];
};
static_assert(sizeof(GrammarDescriptor) == 328);
static_assert(offsetof(GrammarDescriptor, first_nonterminal) == 2);
static_assert(offsetof(GrammarDescriptor, token_count) == 4);
static_assert(offsetof(GrammarDescriptor, predict_length) == 6);
static_assert(offsetof(GrammarDescriptor, tables) == 8);
static_assert(offsetof(GrammarDescriptor, const127) == 128);
static_assert(offsetof(GrammarDescriptor, const63) == 130);
static_assert(offsetof(GrammarDescriptor, generator_number) == 132);
static_assert(offsetof(GrammarDescriptor, lexical_classes) == 192);

// A grammar builder: builds a fresh descriptor on every call.
using GrammarBuilder = GrammarDescriptor* (*)();

// --- tokens

// Token kinds: the lexical classes are the first 19 tokens of every grammar,
// in this order; a special character and a keyword have kinds of their own.
enum TokenKind : int16_t {
  TK_NONE = 0,
  TK_END = 1,            // endjb: the end of the definition text
  TK_NAME = 2,           // namex
  TK_QUOTED = 3,         // qs
  TK_INTEGER = 4,        // int
  TK_NUMBER = 5,         // nbr
  TK_COMPOUND = 6,       // a dotted name
  TK_FORMAT = 7,         // fmt
  TK_DATE = 8,           // '...'d
  TK_TIME = 9,           // '...'t
  TK_DATETIME = 10,      // '...'dt
  TK_MISSING = 11,       // . or .A to .Z or ._
  TK_NAME_LITERAL = 12,  // vliteral: '...'n
  TK_CATNAME = 13,
  TK_QORDS = 14,
  TK_R1 = 15,
  TK_R5 = 19,
  TK_SPECIAL = 30,  // a special character or an operator made of several
  TK_KEYWORD = 31,  // a name that is one of the grammar's keywords
};

// Token subclasses.
inline constexpr int16_t TS_NONE = 0;
inline constexpr int16_t TS_END_MARK = 10;  // a classifier made this token the end of input
inline constexpr int16_t TS_UNIT = 1;       // a number written with unit letters (12pt)
inline constexpr int16_t TS_BAD = -1;       // the scanner reported this token already

inline constexpr int kTokenInlineText = 248;

struct Token {
  int32_t line;     // 1-based
  int32_t column;   // 1-based
  uint32_t offset;  // of the raw text in the definition text
  int32_t symbol;   // the grammar's token number once classified, else 0
  int16_t kind;     // TokenKind
  int16_t subclass;
  int32_t raw_length;
  const char* raw;   // into the definition text
  const char* text;  // normalised: names in upper case, else the raw text
  int16_t flags;
  int16_t length;  // of the normalised text
  int32_t value_length;
  const char* value;                   // set by callers to the raw text before host_token_text
  double number;                       // the value of an int or nbr token
  char inline_text[kTokenInlineText];  // holds a normalised or resolved text
  void* track;                         // the track that read the token
};
static_assert(offsetof(Token, kind) == 16);
static_assert(offsetof(Token, subclass) == 18);
static_assert(offsetof(Token, raw) == 24);
static_assert(offsetof(Token, text) == 32);
static_assert(offsetof(Token, length) == 42);
static_assert(offsetof(Token, value) == 48);
static_assert(offsetof(Token, number) == 56);
static_assert(sizeof(Token) == 64 + kTokenInlineText + 8);

// --- parse-mode record

// Parse modes: how far the grammar actions of a parse run.
inline constexpr int32_t PARSE_MODE_ALL = 0;
inline constexpr int32_t PARSE_MODE_NESTED_ONLY = 2;  // only the nested-definition operations
inline constexpr int32_t PARSE_MODE_NONE = 3;         // no action does anything

struct ParseModeRecord {
  uint64_t reserved0;
  int32_t mode;  // 8
  int32_t reserved12;
  int32_t reserved16;
  int32_t nested;  // 20: 1 while a nested compile runs for a caller that asked for it
  void* finder;    // 24: object that finds a template by a dotted name (method 163)
};
static_assert(sizeof(ParseModeRecord) == 32);
static_assert(offsetof(ParseModeRecord, mode) == 8);
static_assert(offsetof(ParseModeRecord, nested) == 20);
static_assert(offsetof(ParseModeRecord, finder) == 24);

// --- action record

inline constexpr int kActionOperandsMax = 8;

struct ActionRecord {
  int16_t operation;
  int16_t count;  // operands given
  int16_t operands[kActionOperandsMax];
};
static_assert(offsetof(ActionRecord, count) == 2);
static_assert(offsetof(ActionRecord, operands) == 4);

// --- parse context

struct ParseContext;

// A token classifier: takes the next token from the context's track
// (host_tokens_next) and gives it its kind, or hands it to
// host_tokens_classify_default. Wrapped with host_callback_make; the engine
// calls it for every token of the parse. `state` is scratch that the engine
// zeroes when the parse starts.
using TokenClassifier = struct Token* (*)(ParseContext* context, uint8_t* state);

// A template class's token hook: reads the next token from the track
// (host_tokens_next with the mode and the context) and may change its kind;
// a kind TK_END with the subclass TS_END_MARK ends the parse, the token
// consumed. A class keeps its hook in TemplatePart::token_hook.
using TokenHook = struct Token* (*)(void* track, int32_t mode, ParseContext* context);

struct ParseContext {
  void* instance;                    // 0: the template being compiled
  const GrammarDescriptor* grammar;  // 8
  void* name_table;                  // 16: compile name table
  ParseModeRecord* mode;             // 24
  void* option_record;               // 32
  void* classifier;                  // 40: host callback, or null
  Token* current;                    // 48: the lookahead
  const char* text;                  // 56: the definition text as handed to the parse
  int32_t text_length;               // 64
  int32_t flag296;                   // 68
  int32_t value524;                  // 72
  int32_t depth;                     // 76: nesting depth of parses on the track
  ParseContext* outer;               // 80: the parse this one runs inside
  uint8_t classifier_state[32];      // 88
  int32_t statements;                // 120: statements parsed
  int32_t syntax_errors;             // 124
  void* engine;                      // 128: the engine's own state
  uint8_t reserved136[40];
  uint8_t error;     // 176: set by an action to fail the compile
  uint8_t end_seen;  // 177: an END statement closed this parse
  uint8_t reserved178[70];
  void* track;  // 248: the token track
};
static_assert(offsetof(ParseContext, error) == 176);
static_assert(offsetof(ParseContext, track) == 248);
static_assert(sizeof(ParseContext) == 256);

// Positions of the grammar-action method's argument records.
inline constexpr int kActionArgContext = 0;
inline constexpr int kActionArgToken = 1;
inline constexpr int kActionArgAction = 2;
inline constexpr int kActionArgNameTable = 3;
inline constexpr int kActionArgOptions = 4;
inline constexpr int kActionArgMode = 5;
inline constexpr int kActionArgCount = 6;

// The operation of the base action that ends a definition (END).
inline constexpr int16_t kOperationEnd = 11;

}  // namespace qor
