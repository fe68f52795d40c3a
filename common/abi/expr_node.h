// A node of a compiled expression as the host builds it and the modules walk
// it (resolving names, storing, writing source).
#pragma once
#include <cstddef>
#include <cstdint>

namespace qor {

enum ExprKind : int16_t {
  EK_NAME = 1,
  EK_NUMBER = 2,
  EK_TEXT = 3,
  EK_MISSING = 4,
  // Operators are above 35.
  EK_FIRST_OPERATOR = 36,
  EK_NEGATE = 36,
  EK_PLUS = 37,
  EK_NOT = 38,
  EK_POWER = 39,
  EK_MULTIPLY = 40,
  EK_DIVIDE = 41,
  EK_ADD = 42,
  EK_SUBTRACT = 43,
  EK_CONCAT = 44,
  EK_MIN = 45,
  EK_MAX = 46,
  EK_EQ = 47,
  EK_NE = 48,
  EK_GT = 49,
  EK_GE = 50,
  EK_LT = 51,
  EK_LE = 52,
  EK_IN = 53,
  EK_LIKE = 54,
  EK_CONTAINS = 55,
  EK_BETWEEN = 56,
  EK_AND = 57,
  EK_OR = 58,
  EK_CALL = 59,  // operand 0 is the function's name node, then the arguments
  EK_LAST_OPERATOR = 59,
};

// Flags of a node.
inline constexpr int16_t EXPR_FLAG_PREFIX_COMPARE = 0x1;  // comparison followed by ':'
inline constexpr int16_t EXPR_FLAG_NAME_LITERAL = 0x2;    // name written as 'text'n

inline constexpr int32_t kExprInlineOperands = 15;
inline constexpr int32_t kExprInlineName = 34;

struct ExprArena;

struct ExprNode {
  int16_t kind;
  int16_t flags;
  int32_t unused0;
  double number;     // a number constant
  const char* text;  // a text constant, or the whole name of a name node
  uint32_t text_length;
  uint32_t unused1;
  int32_t operand_count;  // operator nodes
  int32_t unused2;
  union {
    ExprNode* operands[kExprInlineOperands];
    struct {
      char chars[kExprInlineName];  // the name's first characters
      int16_t length;               // the name's length, at most 34
      int16_t result_kind;          // set by the caller
    } name;
  } u;
  ExprNode** more_operands;  // operands from the 16th on
  ExprArena* arena;          // the expression the node belongs to
  uint8_t reserved[80];
};
static_assert(sizeof(ExprNode) == 256);
static_assert(offsetof(ExprNode, operand_count) == 32);
static_assert(offsetof(ExprNode, u) == 40);
static_assert(offsetof(ExprNode, u.name.length) == 74);
static_assert(offsetof(ExprNode, u.name.result_kind) == 76);

}  // namespace qor

namespace qor {

// One chunk of a stored expression (host_expr_store): the chunks of one
// expression, in order, hold its text. The host allocates them from its
// allocator; the caller writes each and frees it with that allocator.
struct ExprChunk {
  ExprChunk* next;
  int32_t length;  // bytes used
  int32_t capacity;
  uint8_t* bytes;  // right after the record
};
static_assert(sizeof(ExprChunk) == 24);
inline constexpr int32_t kExprChunkBytes = 4096;

// One line of an expression's source (host_expr_source), made in the
// caller's heap pool: it goes when the pool is destroyed.
struct ExprSourceLine {
  ExprSourceLine* next;
  const char* text;
  int32_t length;
  int32_t unused;
};
static_assert(sizeof(ExprSourceLine) == 24);

}  // namespace qor
