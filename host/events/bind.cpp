// Binding an event template's statements once: operand lists become bound
// operands (slots, memory variables and streams by number, declarations
// found), conditions and calls get their expression names bound, and DO
// blocks are matched with their ELSE and DONE statements.
#include <cctype>
#include <cstdlib>
#include <string>

#include "host/events/bound.h"
#include "host/expr/expr.h"
#include "host/template/event_template.h"
#include "host/template/template_instance.h"

namespace qor::host::events {
namespace {

// Turns the linked statements of an event template into flat, indexed arrays that need no further
// name lookup. bind_template sets up a Binder and runs it over the start list and then the finish
// list, and both runs append to the same operand, root and expression arrays of one BoundTemplate.
// Each statement's operands go through value(), while names inside compiled expressions go through
// collect() and name(); both routes end in add(), whose index is what statements and parent
// operands store. Block matching runs last for each list, because it links statements by their
// final positions. The result keeps pointers into the template's statements, so those must outlive
// it.
std::string_view text_of(const HostString* s) {
  return s == nullptr || s->text == nullptr ? std::string_view()
                                            : std::string_view(s->text, s->length);
}

// A text shorter than the prefix compares unequal, since substr stops at the end of the text.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Empty text is refused, so a bare "e_" or "s_" is not taken for number 0; signs and blanks are
// refused too.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Templates searched for declarations: the event, its tagset, the tagset's
// parents (PARENT=), nearest first.
constexpr int kMaxDeclarationChain = 16;

// Lives for one bind_template call. Operands refer to each other by index, not by address, because
// the arrays keep growing while binding goes on.
class Binder {
 public:
  Binder(EventRuntime* runtime, BoundTemplate* bound, const EventPart* part, void* tagset)
      : runtime_(runtime), bound_(bound) {
    // The event part is expected to sit directly behind its TemplatePart header, so `part` must
    // point at the part in place, never at a copy.
    chain_[count_++] = reinterpret_cast<const TemplatePart*>(
        reinterpret_cast<const uint8_t*>(part) - sizeof(TemplatePart));
    // The event's own tagset wins over the one passed in. With neither, only the event's own
    // declarations are searched.
    void* owner = part->tagset != nullptr ? part->tagset : tagset;
    while (owner != nullptr && count_ < kMaxDeclarationChain) {
      TemplatePart* t = template_part(owner);
      bool seen = false;
      // A parent chain that leads back to a template already listed ends here: A, B, A keeps just
      // A and B.
      for (int i = 0; i < count_; ++i) seen |= chain_[i] == t;
      if (seen) break;
      chain_[count_++] = t;
      // A parent named by the template itself comes first; the loaded parent is only the fallback.
      owner = t->parent_template != nullptr ? t->parent_template
                                            : template_host_fields(t)->loaded_parent;
    }
  }

  // Appends in list order, so a statement's index in `out` is its position in the list. Blocks are
  // matched after the last append, when those indices are final.
  void bind_part(const EventStatement* st, std::vector<BoundStatement>* out) {
    for (; st != nullptr; st = st->next) out->push_back(statement(st));
    match_blocks(out);
  }

 private:
  int32_t add(BoundOp op) {
    bound_->ops.push_back(op);
    return static_cast<int32_t>(bound_->ops.size() - 1);
  }

  // Stores a text with the bound template and returns a view of it. Each string has its own heap
  // object, so the view stays valid when `texts` grows; short strings held directly in a vector
  // would move.
  std::string_view keep(std::string text) {
    bound_->texts.push_back(std::make_unique<std::string>(std::move(text)));
    return *bound_->texts.back();
  }

  // The nearest template with a matching name wins, so an event's declaration hides one of its
  // tagset. Kinds other than the two macro variable kinds search the dynamic list; null means not
  // declared anywhere in the chain.
  const DeclarationEntry* declared(int32_t kind, std::string_view name) const {
    for (int i = 0; i < count_; ++i) {
      const DefinitionScratch* d = chain_[i]->scratch;
      if (d == nullptr) continue;
      const DeclarationEntry* list =
          kind == EOK_MVAR ? d->mvar_list : (kind == EOK_NMVAR ? d->nmvar_list : d->dynamic_list);
      for (const DeclarationEntry* e = list; e != nullptr; e = e->next) {
        if (same_name(text_of(e->name), name)) return e;
      }
    }
    return nullptr;
  }

  // `name` is kept as given, so it must be text that lives as long as the binding: template text,
  // or text passed through keep(). A `decl_kind` of 0 skips the declaration search.
  int32_t named(OpKind kind, int32_t decl_kind, std::string_view name, bool numeric) {
    BoundOp op;
    op.kind = kind;
    op.variable = true;
    op.numeric = numeric;
    op.text = name;
    op.declared = decl_kind != 0 ? declared(decl_kind, name) : nullptr;
    return add(op);
  }

  // Only the number from the runtime is stored, so `name` may be a temporary view.
  int32_t memory(std::string_view name) {
    BoundOp op;
    op.kind = OpKind::Memory;
    op.variable = true;
    op.id = runtime_->var_id(name);
    return add(op);
  }

  int32_t stream(std::string_view name) {
    BoundOp op;
    op.kind = OpKind::Stream;
    op.variable = true;
    op.id = runtime_->stream_id(name);
    return add(op);
  }

  // One value at `op`, which moves past it (an element or a call takes several
  // operands); -1 for an operand that is structure, not a value.
  int32_t value(const EventOperand*& op) {
    const EventOperand* o = op;
    // Advances before the switch, so element() and call() start at the operand after their opening
    // one and can move `op` further. The caller must not pass null.
    op = op->next;
    const std::string_view text = text_of(o->text);
    BoundOp b;
    switch (o->kind) {
      case EOK_LINE_BREAK:
        b.kind = OpKind::LineBreak;
        return add(b);
      case EOK_STRING:
      case EOK_NUMBER:
      case EOK_FORMAT:
        b.kind = OpKind::Literal;
        b.text = text;
        b.numeric = o->kind == EOK_NUMBER;
        // strtod needs a terminated string, which a view does not promise, hence the copy.
        b.number = b.numeric ? std::strtod(std::string(text).c_str(), nullptr) : 0;
        return add(b);
      case EOK_STYLE:
        b.kind = OpKind::Style;
        b.variable = true;
        b.id = o->value.number;
        return add(b);
      case EOK_EVENT_VAR:
        b.kind = OpKind::Slot;
        b.variable = true;
        b.id = o->value.number;
        return add(b);
      case EOK_MVAR:
      case EOK_NMVAR:
        return named(OpKind::Macro, o->kind, text, o->kind == EOK_NMVAR);
      case EOK_DYNAMIC:
        return named(OpKind::Dynamic, EOK_DYNAMIC, text, false);
      case EOK_AT_NAME:
        return named(OpKind::Dynamic, 0, text, false);
      case EOK_MEMORY:
        return memory(text);
      case EOK_STREAM_VAR:
      case EOK_STREAM_NAME:
        return stream(text);
      case EOK_ELEMENT:
        return element(text, op);
      case EOK_FUNCTION:
        return call(o, op);
      default:
        return -1;  // operators, parentheses, separators, the CMP/ANY/... markers
    }
  }

  // Binds an indexed variable, reading up to its closing bracket. An index that is itself an
  // element consumes its own bracket inside value(), so the bracket found here belongs to this
  // element. The first value becomes the index; for a literal number such as 3 the value is also
  // copied to the element, with `numeric` set.
  int32_t element(std::string_view name, const EventOperand*& op) {
    BoundOp b;
    b.kind = OpKind::Element;
    b.variable = true;
    b.id = runtime_->var_id(name);
    int32_t child = -1;
    while (op != nullptr && op->kind != EOK_INDEX_END) {
      const int32_t kind = op->kind;
      const int32_t v = value(op);
      if (v >= 0 && child < 0) {
        child = v;
        if (kind == EOK_NUMBER) {
          b.numeric = true;
          b.number = bound_->ops[static_cast<size_t>(v)].number;
        }
      }
    }
    // `op` is null when the list ended without the bracket; the element is still added.
    if (op != nullptr) op = op->next;  // the "]"
    b.child = child;
    return add(b);
  }

  // A call among a statement's operands: its operands up to the matching ")"
  // are written in the expression language and compiled once.
  int32_t call(const EventOperand* first, const EventOperand*& op) {
    std::string text(text_of(first->text));
    // `depth` starts at 1 for the call already opened by `first`. Nested functions raise it, so
    // the loop ends at this call's own end, or at the end of the operands.
    int depth = 1, brackets = 0;
    while (op != nullptr && depth > 0) {
      const EventOperand* o = op;
      op = op->next;
      const std::string_view t = text_of(o->text);
      switch (o->kind) {
        case EOK_FUNCTION:
          ++depth;
          text += t;
          break;
        case EOK_CALL_END:
          --depth;
          text += ')';
          break;
        case EOK_STRING:
          // Inside brackets a constant gets a type prefix, since the index becomes part of the
          // element's name and name() must tell a text key from a number.
          if (brackets > 0) text += "k_";
          text += '\'';
          // Quotes are doubled to survive the quoting: it's is written as 'it''s'.
          for (char c : t) text += c == '\'' ? std::string("''") : std::string(1, c);
          text += '\'';
          break;
        case EOK_NUMBER:
          if (brackets > 0) text += "n_";
          text += t;
          break;
        case EOK_STYLE:
          // These prefixes are a code shared with name(), which takes them apart after compiling;
          // a prefix changed here must change there too.
          text += "s_" + std::to_string(o->value.number);
          break;
        case EOK_EVENT_VAR:
          text += "e_" + std::to_string(o->value.number);
          break;
        case EOK_MVAR:
          text += "M_" + std::string(t);
          break;
        case EOK_NMVAR:
          text += "N_" + std::string(t);
          break;
        case EOK_DYNAMIC:
        case EOK_AT_NAME:
          text += "d_" + std::string(t);
          break;
        case EOK_MEMORY:
          text += "m_" + std::string(t);
          break;
        case EOK_STREAM_VAR:
          text += "S_" + std::string(t);
          break;
        case EOK_ELEMENT:
          // An element is written as one long name: element `tab` with index 2 becomes
          // c_tab_Ii_n_2. The closing bracket adds no text and only lowers `brackets`.
          text += "c_" + std::string(t) + "_Ii_";
          ++brackets;
          break;
        case EOK_INDEX_END:
          --brackets;
          break;
        case EOK_OPERATOR:
          text += ' ';
          text += t;
          text += ' ';
          break;
        case EOK_SEPARATOR:
          text += ',';
          break;
        default:  // parentheses, formats
          text += t;
          break;
      }
    }
    BoundOp b;
    b.kind = OpKind::Call;
    b.variable = true;
    ExprNode* root = nullptr;
    std::string error;
    // A call that does not compile still yields an operand, of kind Unknown, so it keeps its place
    // among the statement's values.
    if (expr_compile(text, &root, &error) < 0) {
      b.kind = OpKind::Unknown;
      return add(b);
    }
    // The tree was made here, so it is passed as owned too and ~BoundTemplate frees it.
    b.id = expression(root, root);
    return add(b);
  }

  // A name of the expression language bound to an operand.
  int32_t name(std::string_view n) {
    BoundOp b;
    // An `l` before a known prefix wraps the variable in a test: le_5 becomes a Test operand whose
    // child is slot 5.
    if (n.size() > 2 && n[0] == 'l' && n[2] == '_' &&
        std::string_view("esMNdmSc").find(n[1]) != std::string_view::npos) {
      b.kind = OpKind::Test;
      b.child = name(n.substr(1));
      return add(b);
    }
    const std::string_view rest = n.size() > 2 ? n.substr(2) : std::string_view();
    if (starts_with(n, "e_") && all_digits(rest)) {
      b.kind = OpKind::Slot;
      b.variable = true;
      b.id = std::atoi(std::string(rest).c_str());
      return add(b);
    }
    if (starts_with(n, "s_") && all_digits(rest)) {
      b.kind = OpKind::Style;
      b.variable = true;
      b.id = std::atoi(std::string(rest).c_str());
      return add(b);
    }
    // `rest` points into the name passed in, so it is copied with keep() before the operand holds
    // on to it.
    if (starts_with(n, "M_")) return named(OpKind::Macro, EOK_MVAR, keep(std::string(rest)), false);
    if (starts_with(n, "N_")) return named(OpKind::Macro, EOK_NMVAR, keep(std::string(rest)), true);
    if (starts_with(n, "d_"))
      return named(OpKind::Dynamic, EOK_DYNAMIC, keep(std::string(rest)), false);
    if (starts_with(n, "m_")) return memory(rest);
    if (starts_with(n, "S_")) return stream(rest);
    if (starts_with(n, "c_")) {
      // Splits at the first marker: for c_tab_Ii_n_2, `rest` is tab_Ii_n_2, `at` is 3 and the
      // index is n_2, giving the number 2.
      const size_t at = rest.find("_Ii_");
      if (at == std::string_view::npos) return add(b);
      b.kind = OpKind::Element;
      b.variable = true;
      b.id = runtime_->var_id(rest.substr(0, at));
      const std::string_view index = rest.substr(at + 4);
      if (starts_with(index, "n_")) {
        b.numeric = true;
        b.number = std::strtod(std::string(index.substr(2)).c_str(), nullptr);
      } else if (starts_with(index, "k_") && index.size() >= 4) {
        std::string key;
        // Drops k_ and both quotes: k_'key' has 7 characters, so 3 are taken from position 3. The
        // size check above leaves room for the empty key k_''.
        const std::string_view q = index.substr(3, index.size() - 4);
        for (size_t i = 0; i < q.size(); ++i) {
          key += q[i];
          // A doubled quote stands for one, undoing what call() wrote; the second is skipped.
          if (q[i] == index[2] && i + 1 < q.size() && q[i + 1] == index[2]) ++i;
        }
        BoundOp k;
        k.kind = OpKind::Literal;
        k.text = keep(std::move(key));
        b.child = add(k);
      } else if (!index.empty()) {
        // Any other index is a name in its own right, so c_a_Ii_m_b is element `a` indexed by
        // memory variable `b`.
        b.child = name(index);
      }
      return add(b);
    }
    return add(b);  // unknown: unset
  }

  // Binds every name node of a compiled expression.
  int32_t expression(const ExprNode* root, ExprNode* owned) {
    BoundExpr e;
    e.root = root;
    e.owned = owned;
    e.direct = direct_shape(root);
    collect(root, &e);
    bound_->exprs.push_back(std::move(e));
    return static_cast<int32_t>(bound_->exprs.size() - 1);
  }

  static bool leaf(const ExprNode* n) {
    return n != nullptr && (n->kind == EK_NAME || n->kind == EK_NUMBER || n->kind == EK_TEXT ||
                            n->kind == EK_MISSING);
  }

  // True for a single leaf, a comparison of two leaves, or such shapes joined by AND, OR and NOT.
  // `a = 1 and not b` qualifies; `a + 1 = 2` does not, because its left side is an operator.
  static bool direct_shape(const ExprNode* n) {
    if (n == nullptr) return false;
    switch (n->kind) {
      case EK_EQ:
      case EK_NE:
      case EK_GT:
      case EK_GE:
      case EK_LT:
      case EK_LE:
        return n->operand_count == 2 && leaf(expr_operand(n, 0)) && leaf(expr_operand(n, 1));
      case EK_AND:
      case EK_OR:
        return n->operand_count == 2 && direct_shape(expr_operand(n, 0)) &&
               direct_shape(expr_operand(n, 1));
      case EK_NOT:
        return n->operand_count == 1 && direct_shape(expr_operand(n, 0));
      default:
        return leaf(n);
    }
  }

  void collect(const ExprNode* n, BoundExpr* e) {
    if (n == nullptr) return;
    if (n->kind == EK_NAME) {
      // Entries are keyed by node, so a name used twice in an expression gets two operands.
      e->names.emplace_back(n, name(expr_name(n)));
      return;
    }
    // Kinds below the first operator have no operands to walk.
    if (n->kind < EK_FIRST_OPERATOR) return;
    // A call's first operand is the function's name, not a variable.
    for (int32_t i = n->kind == EK_CALL ? 1 : 0; i < n->operand_count; ++i) {
      collect(expr_operand(n, i), e);
    }
  }

  // Binds the rest of a list into one unbroken range of `roots`. Index and child operands go only
  // to `ops`, so nested values cannot split the range; structural operands leave no entry.
  void operands(const EventOperand* op, int32_t* first, int32_t* count) {
    *first = static_cast<int32_t>(bound_->roots.size());
    while (op != nullptr) {
      const int32_t v = value(op);
      if (v >= 0) bound_->roots.push_back(v);
    }
    *count = static_cast<int32_t>(bound_->roots.size()) - *first;
  }

  BoundStatement statement(const EventStatement* st) {
    BoundStatement b;
    b.type = st->type;
    b.source = st;
    b.vars_kind = st->vars_kind;
    b.part = st->part;
    if (st->condition != nullptr) {
      const EventCondition* c = st->condition;
      b.has_condition = true;
      b.condition.kind = c->kind;
      b.condition.negated = c->negated != 0;
      b.condition.simple = c->simple;
      // A condition has either a compiled expression or a plain operand list. The list is bound
      // before the statement's own operands, so the two ranges in `roots` stay apart.
      if (c->simple == 0) {
        if (c->expression != nullptr) b.condition.expr = expression(c->expression, nullptr);
      } else {
        operands(c->operands, &b.condition.first, &b.condition.count);
      }
    }
    b.first = static_cast<int32_t>(bound_->roots.size());
    // Statements with a name leave here; their operands are not bound, apart from the target
    // picked out below.
    if (event_statement_has_name(st->type)) {
      const std::string_view n = text_of(st->name);
      b.name = lower(n);
      if (st->type == EST_ITERATE || st->type == EST_NEXT) b.target = memory(n);
      // DOVARS $x: the variable's operand stays reachable as the last operand.
      if (st->type == EST_DOVARS && st->vars_kind == 6 && st->last_operand != nullptr &&
          st->last_operand->kind == EOK_MEMORY) {
        b.target = memory(text_of(st->last_operand->text));
      }
      return b;
    }
    const EventOperand* op = st->operands;
    switch (st->type) {
      case EST_SET:
      case EST_EVAL:
      case EST_OPEN:
      case EST_PUTSTREAM:
      case EST_DELSTREAM:
        // The first operand is what the statement acts on. value() moves `op` past it, so for SET
        // $x 'a' 'b' the target is $x and the range below holds just 'a' and 'b'.
        if (op != nullptr) b.target = value(op);
        break;
      case EST_UNSET:
        if (op != nullptr && op->kind == EOK_ALL) {
          // Unsetting everything has no single target: the target stays unbound and the operand
          // range comes out empty.
          op = nullptr;
        } else if (op != nullptr) {
          b.target = value(op);
        }
        break;
      case EST_PUTVARS:
        if (st->vars_kind == 6 && op != nullptr) b.target = value(op);
        break;
      default:
        break;
    }
    if (st->type == EST_EVAL) {
      if (st->expression != nullptr) b.expr = expression(st->expression, nullptr);
      // The right side of an EVAL is its compiled expression, so operands after the target are not
      // bound as values.
      return b;
    }
    operands(op, &b.first, &b.count);
    if (st->type == EST_PUT || st->type == EST_PUTL || st->type == EST_PUTQ) literal_text(&b);
    return b;
  }

  // A PUT of constants only writes the same text every time: made once here.
  void literal_text(BoundStatement* b) {
    std::string text;
    for (int32_t i = 0; i < b->count; ++i) {
      const BoundOp& op =
          bound_->ops[static_cast<size_t>(bound_->roots[static_cast<size_t>(b->first + i)])];
      if (op.kind == OpKind::LineBreak) {
        text += '\n';
      } else if (op.kind == OpKind::Literal) {
        text += op.text;
      } else {
        // One operand that is not constant leaves the statement unmarked, and the text gathered so
        // far is dropped.
        return;
      }
    }
    // Added even without operands, so an empty PUTL becomes the literal of one line end.
    if (b->type == EST_PUTL) text += '\n';
    b->literal_only = true;
    b->literal_newline = text.find('\n') != std::string::npos;
    b->literal = keep(std::move(text));
  }

  // DO ... ELSE ... DONE: each branch knows the next and the block's end; a
  // while's DONE and the CONTINUEs inside it know the loop's DO.
  static void match_blocks(std::vector<BoundStatement>* list) {
    std::vector<BoundStatement>& s = *list;
    const int32_t end = static_cast<int32_t>(s.size());
    std::vector<int32_t> open;  // DO statements
    std::vector<int32_t> last;  // the last branch of each open block
    // Ends the innermost block at `done`. With DO at 2, ELSE at 5 and DONE at 8, the branches run
    // 2, 5, 8, and both 2 and 5 get `done` 8. If the DO is a while, statement 8 also gets `loop`
    // 2.
    auto close = [&](int32_t done) {
      const int32_t d = open.back();
      s[static_cast<size_t>(last.back())].next_branch = done;
      for (int32_t i = d; i >= 0 && i < done;) {
        s[static_cast<size_t>(i)].done = done;
        i = s[static_cast<size_t>(i)].next_branch;
      }
      // `done` equals `end` for a block without a DONE; there is no statement at that index to
      // write to.
      if (done < end && s[static_cast<size_t>(d)].is_while) s[static_cast<size_t>(done)].loop = d;
      open.pop_back();
      last.pop_back();
    };
    for (int32_t i = 0; i < end; ++i) {
      BoundStatement& st = s[static_cast<size_t>(i)];
      switch (st.type) {
        case EST_DO:
          st.is_while = st.has_condition && st.condition.kind == 6;
          open.push_back(i);
          last.push_back(i);
          break;
        case EST_ELSE:
          // An ELSE outside a block is left unlinked, as is a DONE below.
          if (open.empty()) break;
          s[static_cast<size_t>(last.back())].next_branch = i;
          last.back() = i;
          break;
        case EST_DONE:
          if (!open.empty()) close(i);
          break;
        case EST_CONTINUE:
          // Searches outward past plain DO blocks for the nearest while; outside a while, `loop`
          // keeps its initial value.
          for (size_t k = open.size(); k-- > 0;) {
            if (s[static_cast<size_t>(open[k])].is_while) {
              st.loop = open[k];
              break;
            }
          }
          break;
        default:
          break;
      }
    }
    while (!open.empty()) close(end);
  }

  EventRuntime* runtime_;
  BoundTemplate* bound_;
  const TemplatePart* chain_[kMaxDeclarationChain] = {};
  int count_ = 0;
};

}  // namespace

// Compares names without regard to ASCII case; other bytes must match exactly.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Names are ASCII: folding by hand keeps the locale out of a hot path.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, so the character is made unsigned
  // first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

BoundTemplate::~BoundTemplate() {
  for (BoundExpr& e : exprs) {
    // Only trees compiled by Binder::call are owned; the others belong to the template's
    // statements.
    if (e.owned != nullptr) expr_free(e.owned);
  }
}

std::unique_ptr<BoundTemplate> bind_template(EventRuntime* runtime, const EventPart* part,
                                             void* tagset) {
  auto bound = std::make_unique<BoundTemplate>();
  // Records which lists, and how many statements, this binding was made from.
  bound->start_list = part->start_list;
  bound->finish_list = part->finish_list;
  bound->start_count = part->start_count;
  bound->finish_count = part->finish_count;
  Binder binder(runtime, bound.get(), part, tagset);
  binder.bind_part(part->start_list, &bound->parts[0]);
  binder.bind_part(part->finish_list, &bound->parts[1]);
  return bound;
}

}  // namespace qor::host::events
