// Expression compiler: a tokenizer and a precedence-climbing parser that
// build the node tree the modules walk.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "common/abi/event_template.h"
#include "common/host.h"
#include "common/support.h"
#include "host/expr/expr.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor {

// Holds what the nodes of one compiled expression point into. The parser first turns the whole
// text into tokens, then climbs the precedence levels and appends nodes, texts and operand lists
// here. Deques are used because growing them at the end leaves earlier elements where they are, so
// the raw pointers between nodes stay valid. On success expr_compile gives the arena up to the
// tree: each node carries its address, and expr_free deletes it through the root.
struct ExprArena {
  std::deque<ExprNode> nodes;
  std::deque<std::string> texts;
  // Operands past the inline slots of a node. The node points at the vector's buffer, so a list
  // must not be changed once it is stored.
  std::deque<std::vector<ExprNode*>> operand_lists;
};

namespace host {
namespace {

enum class Tok { End, Number, Text, NameLiteral, Name, Op, Missing };

// For a quoted token the text is the content without quotes, with doubled quotes already reduced
// to one. The position counts from 0; set_error turns it into a column counted from 1.
struct Token {
  Tok type = Tok::End;
  std::string text;  // operator spelling (upper case for word operators) or name/text
  double number = 0;
  size_t position = 0;
};

// Tried before the single characters, so that "**" is not read as two "*" tokens. Note that "<>"
// is the maximum operator here, not an inequality, and "><" is the minimum.
constexpr const char* kTwoCharOps[] = {
    "**", "||", "!!", "><", "<>", ">=", "=>", "<=", "=<", "^=", "~="};
constexpr const char kOneCharOps[] = "+-*/^~!|&=><:?(),";
// Matched against a whole word in any letter case, so "order" stays a name although it starts with
// "or". A new word operator has to be listed here as well as in its grammar level.
constexpr const char* kWordOps[] = {"AND", "OR", "NOT", "IN", "LIKE", "BETWEEN", "CONTAINS", "EQ",
                                    "NE",  "GT", "GE",  "LT", "LE",   "MIN",     "MAX"};
// Bounds the recursion, not the length. Each parenthesis, argument, IN item, prefix operator and
// exponent goes one deeper: 200 nested parentheses around a name compile, 201 do not. A chain such
// as a+b+c is built by a loop and uses none of this, though its tree still grows one level per
// operator.
constexpr int kMaxDepth = 200;

class Parser {
 public:
  // Keeps only a view of the text and a plain pointer to the arena, so both must outlive the
  // parser. A parser serves one run, since the tokens and the position are not reset.
  Parser(std::string_view text, ExprArena* arena) : text_(text), arena_(arena) {}

  Status run(ExprNode** out, std::string* error) {
    // The whole text is tokenized before any parsing, so a bad character at the end is reported
    // even when the grammar is already broken further left.
    if (!tokenize()) return fail(error);
    ExprNode* root = parse_or(0);
    // The grammar stops at the first token it cannot use, which is an error unless that token is
    // the end. For "a b" the tree for a is complete, and the message is "unexpected 'b' at column
    // 3".
    if (root != nullptr && peek().type != Tok::End) {
      set_error("unexpected '" + peek().text + "'", peek().position);
      root = nullptr;
    }
    if (root == nullptr) return fail(error);
    *out = root;
    return ST_OK;
  }

 private:
  Status fail(std::string* error) {
    if (error != nullptr) *error = error_;
    return ST_EXPR_SYNTAX;
  }
  void set_error(const std::string& what, size_t position) {
    // Only the first message is kept, as it is the one nearest the cause.
    if (error_.empty()) error_ = what + " at column " + std::to_string(position + 1);
  }

  // --- tokens
  bool tokenize() {
    size_t i = 0;
    while (i < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[i]);
      if (std::isspace(c)) {
        ++i;
        continue;
      }
      Token t;
      t.position = i;
      // A point starts a number only when a digit follows, as in ".5"; otherwise it is the missing
      // value.
      if (std::isdigit(c) || (c == '.' && i + 1 < text_.size() &&
                              std::isdigit(static_cast<unsigned char>(text_[i + 1])))) {
        size_t end = i;
        // Takes every digit and point in a row without counting the points. "1.2.3" is gathered
        // whole, strtod stops after "1.2", and the comparison of stop with the end of the digits
        // rejects it as malformed.
        while (end < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[end])) || text_[end] == '.')) {
          ++end;
        }
        // The exponent is taken only when a digit follows the letter and its optional sign. "1e+5"
        // is one number, while "2e" gives the number 2 and then the name e.
        if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
          size_t exp = end + 1;
          if (exp < text_.size() && (text_[exp] == '+' || text_[exp] == '-')) ++exp;
          if (exp < text_.size() && std::isdigit(static_cast<unsigned char>(text_[exp]))) {
            end = exp;
            while (end < text_.size() && std::isdigit(static_cast<unsigned char>(text_[end])))
              ++end;
          }
        }
        // strtod needs a terminated string, which a view into the caller's text does not promise.
        const std::string digits(text_.substr(i, end - i));
        char* stop = nullptr;
        t.number = std::strtod(digits.c_str(), &stop);
        if (stop != digits.c_str() + digits.size()) {
          set_error("malformed number '" + digits + "'", i);
          return false;
        }
        t.type = Tok::Number;
        i = end;
      } else if (c == '.') {
        t.type = Tok::Missing;
        t.text = ".";
        ++i;
      } else if (c == '\'' || c == '"') {
        size_t j = i + 1;
        bool closed = false;
        while (j < text_.size()) {
          if (text_[j] == static_cast<char>(c)) {
            // A doubled quote stands for one quote and does not end the string: 'it''s' yields
            // it's. The other kind of quote needs no doubling.
            if (j + 1 < text_.size() && text_[j + 1] == static_cast<char>(c)) {
              t.text += static_cast<char>(c);
              j += 2;
              continue;
            }
            closed = true;
            ++j;
            break;
          }
          t.text += text_[j++];
        }
        if (!closed) {
          set_error("unterminated string", i);
          return false;
        }
        t.type = Tok::Text;
        // An n directly after the closing quote makes a name literal, but only if no further name
        // character follows. 'a b'n is a name, whereas 'a'nx is a string followed by the name nx.
        if (j < text_.size() && (text_[j] == 'n' || text_[j] == 'N') &&
            (j + 1 == text_.size() ||
             !(std::isalnum(static_cast<unsigned char>(text_[j + 1])) || text_[j + 1] == '_'))) {
          t.type = Tok::NameLiteral;
          ++j;
        }
        i = j;
      } else if (std::isalpha(c) || c == '_') {
        const size_t end = name_end(i);
        t.text = std::string(text_.substr(i, end - i));
        const std::string up = upper(t.text);
        t.type = Tok::Name;
        for (const char* w : kWordOps) {
          if (up == w) {
            t.type = Tok::Op;
            // The upper-case spelling is what is_op compares with. The original spelling can still
            // be read from the text at the token's position.
            t.text = up;
          }
        }
        i = end;
      } else {
        t.type = Tok::Op;
        for (const char* two : kTwoCharOps) {
          // compare cuts its range at the end of the text, so a last lone character simply matches
          // none of the pairs.
          if (text_.compare(i, 2, two) == 0) t.text = two;
        }
        if (t.text.empty()) {
          // strchr also finds the terminating zero of its string, so a zero byte has to be refused
          // separately.
          if (c == 0 || std::strchr(kOneCharOps, c) == nullptr) {
            set_error(std::string("unexpected character '") + static_cast<char>(c) + "'", i);
            return false;
          }
          t.text = std::string(1, static_cast<char>(c));
        }
        i += t.text.size();
      }
      tokens_.push_back(std::move(t));
    }
    // The closing End token means the list is never empty, which peek relies on. Its position is
    // the text's length, so an error there points just past the last character.
    Token end;
    end.position = text_.size();
    tokens_.push_back(end);
    return true;
  }

  // Looking past the end yields the End token again. The reference stays valid while parsing moves
  // on, because no token is added after tokenize.
  const Token& peek(size_t ahead = 0) const {
    const size_t k = pos_ + ahead < tokens_.size() ? pos_ + ahead : tokens_.size() - 1;
    return tokens_[k];
  }
  bool is_op(const char* spelling, size_t ahead = 0) const {
    // The type is checked too, so a quoted '+' is never taken for the operator.
    return peek(ahead).type == Tok::Op && peek(ahead).text == spelling;
  }
  bool accept(const char* spelling) {
    if (!is_op(spelling)) return false;
    ++pos_;
    return true;
  }

  // --- nodes
  ExprNode* node(int16_t kind) {
    ExprNode& n = arena_->nodes.emplace_back();
    // Clears the whole node, union included, so flags, counts and pointers that a caller does not
    // set read as zero. This requires ExprNode to remain a plain type.
    std::memset(&n, 0, sizeof n);
    n.kind = kind;
    n.arena = arena_;
    return &n;
  }
  // Returns a reference to the stored string, not to the argument. Nodes keep its c_str(), which
  // holds because the string object itself does not move.
  const std::string& keep(std::string text) { return arena_->texts.emplace_back(std::move(text)); }
  ExprNode* operator_node(int16_t kind, std::vector<ExprNode*> operands) {
    ExprNode* n = node(kind);
    // The count covers all operands, inline or not. Operand i past the inline slots lies at
    // more_operands[i - kExprInlineOperands], the same split that expr_operand undoes.
    n->operand_count = static_cast<int32_t>(operands.size());
    for (size_t i = 0; i < operands.size() && i < kExprInlineOperands; ++i) {
      n->u.operands[i] = operands[i];
    }
    if (operands.size() > kExprInlineOperands) {
      auto& more = arena_->operand_lists.emplace_back(operands.begin() + kExprInlineOperands,
                                                      operands.end());
      n->more_operands = more.data();
    }
    return n;
  }
  // The end of a name starting at i. An element name of the event
  // translation keeps a quoted key in itself: c_list_Ii_k_'key' is one name.
  size_t name_end(size_t i) const {
    size_t end = i;
    for (;;) {
      while (end < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_')) {
        ++end;
      }
      const std::string_view so_far = text_.substr(i, end - i);
      // A quote continues the name only directly after "_Ii_k_"; after any other name it ends the
      // name and starts a string of its own.
      if (end >= text_.size() || (text_[end] != '\'' && text_[end] != '"') ||
          !so_far.ends_with("_Ii_k_")) {
        return end;
      }
      const char quote = text_[end];
      size_t j = end + 1;
      while (j < text_.size()) {
        // A doubled quote inside the key is stepped over as a pair. The key stays in the name as
        // written, with its quotes and doublings.
        if (text_[j] == quote && !(j + 1 < text_.size() && text_[j + 1] == quote)) break;
        j += text_[j] == quote ? 2 : 1;
      }
      // Without a closing quote the name ends before the key. The tokenizer then starts a string
      // at that quote and reports it as unterminated.
      if (j >= text_.size()) return end;
      end = j + 1;
    }
  }

  ExprNode* name_node(const std::string& name, int16_t flags) {
    ExprNode* n = node(EK_NAME);
    const std::string& kept = keep(name);
    n->flags = flags;
    n->text = kept.c_str();
    n->text_length = static_cast<uint32_t>(kept.size());
    // The inline copy is cut at kExprInlineName characters and its length counts only what was
    // copied. A longer name is complete only in text and text_length.
    const size_t inline_length = kept.size() < kExprInlineName ? kept.size() : kExprInlineName;
    std::memcpy(n->u.name.chars, kept.data(), inline_length);
    n->u.name.length = static_cast<int16_t>(inline_length);
    return n;
  }

  // --- grammar, loosest first
  struct BinaryOp {
    const char* spelling;
    int16_t kind;
  };
  using Level = ExprNode* (Parser::*)(int depth);

  // One left-associative level: operands from `next`, joined by the level's
  // operators.
  template <size_t N>
  ExprNode* binary_level(int depth, const BinaryOp (&ops)[N], Level next) {
    // The loop makes the level left-associative: a-b-c becomes (a-b)-c. A kind of 0 means that no
    // operator of this level follows, so no operator's kind may be 0. A failed right operand sets
    // left to null, which ends the loop and passes the failure up.
    ExprNode* left = (this->*next)(depth);
    while (left != nullptr) {
      int16_t kind = 0;
      for (const BinaryOp& op : ops) {
        if (is_op(op.spelling)) kind = op.kind;
      }
      if (kind == 0) break;
      ++pos_;
      ExprNode* right = (this->*next)(depth);
      left = right != nullptr ? operator_node(kind, {left, right}) : nullptr;
    }
    return left;
  }

  ExprNode* parse_or(int depth) {
    // Parentheses, call arguments and IN items re-enter the grammar here with a greater depth, so
    // this check covers them; parse_unary checks the prefix and power chains.
    if (depth > kMaxDepth) {
      set_error("expression nested too deeply", peek().position);
      return nullptr;
    }
    static constexpr BinaryOp kOps[] = {{"|", EK_OR}, {"!", EK_OR}, {"OR", EK_OR}};
    return binary_level(depth, kOps, &Parser::parse_and);
  }

  ExprNode* parse_and(int depth) {
    static constexpr BinaryOp kOps[] = {{"&", EK_AND}, {"AND", EK_AND}};
    return binary_level(depth, kOps, &Parser::parse_compare);
  }

  // Returns 0 when the current token is no comparison, and leaves the token for the caller to
  // consume.
  int16_t comparison_kind() const {
    struct Op {
      const char* spelling;
      int16_t kind;
    };
    static constexpr Op kOps[] = {{"=", EK_EQ},  {"EQ", EK_EQ}, {"^=", EK_NE}, {"~=", EK_NE},
                                  {"NE", EK_NE}, {">", EK_GT},  {"GT", EK_GT}, {">=", EK_GE},
                                  {"=>", EK_GE}, {"GE", EK_GE}, {"<", EK_LT},  {"LT", EK_LT},
                                  {"<=", EK_LE}, {"=<", EK_LE}, {"LE", EK_LE}};
    for (const Op& op : kOps) {
      if (is_op(op.spelling)) return op.kind;
    }
    return 0;
  }

  ExprNode* parse_compare(int depth) {
    ExprNode* left = parse_minmax(depth);
    // Comparisons chain to the left: a < b < c is built as (a < b) < c, not as a range test.
    while (left != nullptr) {
      bool negate = false;
      // NOT is consumed only when the token after it shows that it belongs to this operator. "a
      // NOT IN (1, 2)" becomes a NOT node above the IN node.
      if (is_op("NOT") &&
          (is_op("IN", 1) || is_op("LIKE", 1) || is_op("BETWEEN", 1) || is_op("CONTAINS", 1))) {
        negate = true;
        ++pos_;
      }
      ExprNode* made = nullptr;
      if (const int16_t kind = comparison_kind(); kind != 0) {
        ++pos_;
        // A colon after any comparison sets the prefix flag on the node. It is a token of its own,
        // so blanks before it do not matter.
        const bool prefix = accept(":");
        ExprNode* right = parse_minmax(depth);
        if (right == nullptr) return nullptr;
        made = operator_node(kind, {left, right});
        if (prefix) made->flags |= EXPR_FLAG_PREFIX_COMPARE;
      } else if (accept("IN")) {
        if (!accept("(")) {
          set_error("'(' expected after IN", peek().position);
          return nullptr;
        }
        // Operand 0 is the value being tested and the items follow from 1. At least one item is
        // required: "IN ()" fails when parse_or meets the closing parenthesis.
        std::vector<ExprNode*> operands = {left};
        do {
          ExprNode* item = parse_or(depth + 1);
          if (item == nullptr) return nullptr;
          operands.push_back(item);
        } while (accept(","));
        if (!accept(")")) {
          set_error("')' expected", peek().position);
          return nullptr;
        }
        made = operator_node(EK_IN, std::move(operands));
      } else if (accept("LIKE")) {
        ExprNode* right = parse_minmax(depth);
        if (right == nullptr) return nullptr;
        made = operator_node(EK_LIKE, {left, right});
      } else if (accept("?") || accept("CONTAINS")) {
        ExprNode* right = parse_minmax(depth);
        if (right == nullptr) return nullptr;
        made = operator_node(EK_CONTAINS, {left, right});
      } else if (accept("BETWEEN")) {
        // The bounds are read at the level below comparisons, which leaves AND alone. In "x
        // BETWEEN 1 AND 5 AND y" the first AND separates the bounds and the second is left for
        // parse_and.
        ExprNode* low = parse_minmax(depth);
        if (low == nullptr) return nullptr;
        if (!accept("AND") && !accept("&")) {
          set_error("AND expected in BETWEEN", peek().position);
          return nullptr;
        }
        ExprNode* high = parse_minmax(depth);
        if (high == nullptr) return nullptr;
        made = operator_node(EK_BETWEEN, {left, low, high});
      } else {
        if (negate) set_error("IN, LIKE, BETWEEN or CONTAINS expected", peek().position);
        return negate ? nullptr : left;
      }
      left = negate ? operator_node(EK_NOT, {made}) : made;
    }
    return left;
  }

  // Minimum and maximum bind tighter than comparisons but looser than concatenation and
  // arithmetic, so a + 1 <> b is the maximum of a + 1 and b.
  ExprNode* parse_minmax(int depth) {
    static constexpr BinaryOp kOps[] = {
        {"><", EK_MIN}, {"MIN", EK_MIN}, {"<>", EK_MAX}, {"MAX", EK_MAX}};
    return binary_level(depth, kOps, &Parser::parse_concat);
  }

  ExprNode* parse_concat(int depth) {
    static constexpr BinaryOp kOps[] = {{"||", EK_CONCAT}, {"!!", EK_CONCAT}};
    return binary_level(depth, kOps, &Parser::parse_add);
  }

  ExprNode* parse_add(int depth) {
    static constexpr BinaryOp kOps[] = {{"+", EK_ADD}, {"-", EK_SUBTRACT}};
    return binary_level(depth, kOps, &Parser::parse_multiply);
  }

  ExprNode* parse_multiply(int depth) {
    static constexpr BinaryOp kOps[] = {{"*", EK_MULTIPLY}, {"/", EK_DIVIDE}};
    return binary_level(depth, kOps, &Parser::parse_unary);
  }

  // Prefix operators bind tighter than every binary operator except the power. NOT a = b is
  // therefore (NOT a) = b, while -2**2 is -(2**2), giving -4.
  ExprNode* parse_unary(int depth) {
    if (depth > kMaxDepth) {
      set_error("expression nested too deeply", peek().position);
      return nullptr;
    }
    int16_t kind = 0;
    if (is_op("-")) kind = EK_NEGATE;
    if (is_op("+")) kind = EK_PLUS;
    if (is_op("NOT") || is_op("^") || is_op("~")) kind = EK_NOT;
    if (kind != 0) {
      ++pos_;
      ExprNode* operand = parse_unary(depth + 1);
      return operand != nullptr ? operator_node(kind, {operand}) : nullptr;
    }
    return parse_power(depth);
  }

  ExprNode* parse_power(int depth) {
    ExprNode* base = parse_primary(depth);
    if (base != nullptr && accept("**")) {
      // Reading the exponent through parse_unary allows a sign, as in 2**-1, and makes the
      // operator right-associative: 2**3**2 is 2**(3**2), that is 2**9 = 512.
      ExprNode* exponent = parse_unary(depth + 1);
      return exponent != nullptr ? operator_node(EK_POWER, {base, exponent}) : nullptr;
    }
    return base;
  }

  // A name, or a function call when "(" follows it.
  ExprNode* call_or_name(int depth) {
    const Token& t = peek();
    ++pos_;
    // Word operators are kept upper-cased; a function name keeps its spelling.
    const std::string spelled =
        t.type == Tok::Op ? std::string(text_.substr(t.position, t.text.size())) : t.text;
    ExprNode* name = name_node(spelled, 0);
    if (!accept("(")) return name;
    // The function's name is operand 0 and the arguments start at 1, so a call without arguments
    // still has one operand.
    std::vector<ExprNode*> operands = {name};
    if (!accept(")")) {
      do {
        ExprNode* arg = parse_or(depth + 1);
        if (arg == nullptr) return nullptr;
        operands.push_back(arg);
      } while (accept(","));
      if (!accept(")")) {
        set_error("')' expected", peek().position);
        return nullptr;
      }
    }
    return operator_node(EK_CALL, std::move(operands));
  }

  ExprNode* parse_primary(int depth) {
    const Token& t = peek();
    switch (t.type) {
      case Tok::Number: {
        ++pos_;
        ExprNode* n = node(EK_NUMBER);
        n->number = t.number;
        return n;
      }
      case Tok::Missing:
        ++pos_;
        return node(EK_MISSING);
      case Tok::Text: {
        ++pos_;
        ExprNode* n = node(EK_TEXT);
        // The text is copied into the arena because the token goes away with the parser.
        const std::string& kept = keep(t.text);
        n->text = kept.c_str();
        n->text_length = static_cast<uint32_t>(kept.size());
        return n;
      }
      case Tok::NameLiteral:
        ++pos_;
        // A name literal is never treated as a function, even when a parenthesis follows it.
        return name_node(t.text, EXPR_FLAG_NAME_LITERAL);
      case Tok::Name:
        return call_or_name(depth);
      case Tok::Op:
        // MIN and MAX before "(" are the functions, not the operators.
        if ((t.text == "MIN" || t.text == "MAX") && is_op("(", 1)) return call_or_name(depth);
        if (accept("(")) {
          // No node is made for the parentheses; the grouping survives only in the shape of the
          // tree.
          ExprNode* inner = parse_or(depth + 1);
          if (inner == nullptr) return nullptr;
          if (!accept(")")) {
            set_error("')' expected", peek().position);
            return nullptr;
          }
          return inner;
        }
        // Reached by an operator where a value should stand: "a + * b" reports '*' at column 5. A
        // variable called like a word operator ends up here too, unless it is written as a name
        // literal such as 'and'n.
        set_error("unexpected '" + t.text + "'", t.position);
        return nullptr;
      case Tok::End:
        set_error("expression ends too early", t.position);
        return nullptr;
    }
    return nullptr;
  }

  std::string_view text_;
  ExprArena* arena_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

// On failure the output is null, the arena is freed and the error text, if wanted, is filled in.
// On success the caller owns the tree and ends it with expr_free. The source text is no longer
// needed then, as the nodes refer to copies in the arena.
Status expr_compile(std::string_view text, ExprNode** out, std::string* error) {
  *out = nullptr;
  auto arena = std::make_unique<ExprArena>();
  Parser parser(text, arena.get());
  ExprNode* root = nullptr;
  Status s = parser.run(&root, error);
  if (s < 0) return s;
  arena.release();  // owned by its nodes from here; expr_free releases it
  *out = root;
  return ST_OK;
}

// Frees the complete tree, whichever of its nodes is passed, since all of them share one arena. Do
// not call it for a single operand or a second time for the same tree.
void expr_free(ExprNode* root) {
  if (root != nullptr) delete root->arena;
}

// Gives null for leaves as well as for a bad index. The kind has to be checked first, because a
// name node uses the same union for its characters.
ExprNode* expr_operand(const ExprNode* node, int32_t index) {
  if (node == nullptr || node->kind < EK_FIRST_OPERATOR || index < 0 ||
      index >= node->operand_count) {
    return nullptr;
  }
  return index < kExprInlineOperands ? node->u.operands[index]
                                     : node->more_operands[index - kExprInlineOperands];
}

// The node must not be null. The parser sets text on name and string nodes only; for its other
// nodes the view is empty.
std::string_view expr_name(const ExprNode* node) {
  return std::string_view(node->text, node->text_length);
}

}  // namespace host

namespace hostimpl {

Status host_expr_compile(void* pool, const char* text, int32_t length, ExprNode** out_expression) {
  // A null text is accepted with length 0. It is then compiled as an empty expression, which fails
  // as ending too early at column 1.
  if (out_expression == nullptr || (text == nullptr && length > 0) || length < 0) {
    return ST_ARG_REJECTED;
  }
  std::string error;
  Status s =
      host::expr_compile(std::string_view(text != nullptr ? text : "", static_cast<size_t>(length)),
                         out_expression, &error);
  if (s < 0) host_log_printf("Expression not compiled: %s.", error.c_str());
  // An expression compiled with a run item as its pool is kept by the item.
  if (s >= 0) host::item_expression_keep(pool, *out_expression);
  return s;
}

Status host_expr_free(ExprNode* expression) {
  // Done before the tree is freed, while the pointer still refers to a live expression.
  host::item_expression_forget(expression);
  host::expr_free(expression);
  return ST_OK;
}

// Evaluates a condition against two parallel arrays of names and values. The result stays 0 if the
// evaluation fails, so the status has to be checked to tell that from a false condition.
Status host_expr_test(const ExprNode* condition, int32_t count, const char* const* names,
                      const char* const* values, int32_t* out_true) {
  if (condition == nullptr || out_true == nullptr || count < 0 ||
      (count > 0 && (names == nullptr || values == nullptr)))
    return ST_ARG_REJECTED;
  *out_true = 0;
  auto resolve = [&](std::string_view name, host::ExprValue* out) {
    // Entries with a null name or value are skipped, and the first matching name wins over later
    // duplicates.
    for (int32_t i = 0; i < count; ++i) {
      if (names[i] == nullptr || values[i] == nullptr ||
          name_equal_nocase(name.data(), static_cast<int32_t>(name.size()), names[i],
                            static_cast<int32_t>(std::strlen(names[i]))) == 0)
        continue;
      const std::string_view text = values[i];
      char* end = nullptr;
      const std::string copy(text);
      const double number = std::strtod(copy.c_str(), &end);
      // A value counts as a number only if strtod consumes all of it: "12" becomes the number 12,
      // while "12a", "12 " and the empty string stay text.
      if (!copy.empty() && end == copy.c_str() + copy.size()) {
        *out = host::ExprValue::of(number);
      } else {
        *out = host::ExprValue::of(copy);
      }
      return true;
    }
    return false;
  };
  host::ExprValue v;
  std::string error;
  const Status s = host::expr_evaluate(condition, resolve, &v, &error);
  if (s < 0) {
    host_log_printf("Expression not evaluated: %s.", error.c_str());
    return s;
  }
  *out_true = host::expr_true(v) ? 1 : 0;
  return ST_OK;
}

ExprNode* host_expr_node_get(ExprNode* node, int32_t index) {
  return host::expr_operand(node, index);
}

Status host_expr_dump(ExprNode* expression) {
  if (expression == nullptr) return ST_ARG_REJECTED;
  const std::string text = host::expr_to_text(expression);
  host_log_printf("Expression: %s", text.c_str());
  return ST_OK;
}

// Stores the condition as text rebuilt from the tree, since the nodes hold pointers that mean
// nothing outside this process. The expression is only read and remains the caller's.
Status host_condition_store(ExprNode* expression, void*, void* writer, void*, int32_t) {
  if (expression == nullptr || writer == nullptr) return ST_ARG_REJECTED;
  const std::string text = host::expr_to_text(expression);
  return host_store_write(writer, "s*c", kEventExpressionRecord, static_cast<int32_t>(text.size()),
                          text.data());
}

}  // namespace hostimpl
}  // namespace qor
