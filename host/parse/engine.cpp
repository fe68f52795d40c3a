// The parse engine: a table-driven predictive (LL(1)) parser over the fifteen
// tables of a grammar descriptor. It parses one statement at a time from the
// start symbol, calls method 262 on the instance for every action symbol it
// reaches (the lookahead token being the token after the action), recovers
// from a syntax error by skipping to the end of the statement, and fails the
// compile at its end when the parse context's error flag is set. Parses nest
// on one token track: an action may run another compile on the same track,
// which reads up to its END statement and returns.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/parse/grammar_index.h"
#include "host/parse/track.h"
#include "host/services.h"

namespace qor::host {
namespace {

constexpr int32_t kMaxNesting = 64;
constexpr size_t kMaxStack = 1u << 20;
constexpr int kExpectedShown = 8;

// --- grammar index

bool build_index(const GrammarDescriptor* d, GrammarIndex* g) {
  if (d->one != 1 || d->token_count <= kGrammarLexicalClasses ||
      d->first_nonterminal != d->token_count + 1 || d->predict_length <= 0) {
    return false;
  }
  for (const void* table : d->tables) {
    if (table == nullptr) return false;
  }
  g->tokens = d->token_count;
  g->predict_length = d->predict_length;
  g->rhs = static_cast<const int16_t*>(d->tables[GT_RIGHT_SIDES]);
  g->rule_group = static_cast<const int16_t*>(d->tables[GT_RULE_GROUP]);
  g->rule_left = static_cast<const int16_t*>(d->tables[GT_RULE_LEFT]);
  g->predict = static_cast<const int16_t*>(d->tables[GT_PREDICT]);
  g->predict_base = static_cast<const int16_t*>(d->tables[GT_PREDICT_BASE]);
  g->action_op = static_cast<const int16_t*>(d->tables[GT_ACTION_OP]);
  g->action_group = static_cast<const int16_t*>(d->tables[GT_ACTION_GROUP]);
  g->operands = static_cast<const int16_t*>(d->tables[GT_OPERANDS]);

  // The rules are as many as the largest rule the prediction table names;
  // the last of them is the start symbol's.
  for (int32_t i = 0; i < g->predict_length; ++i) {
    const int32_t e = g->predict[i] < 0 ? -g->predict[i] : g->predict[i];
    g->rules = std::max(g->rules, e);
  }
  if (g->rules < 1) return false;
  int32_t expected_group = 0;
  for (int32_t r = 0; r < g->rules; ++r) {
    if (g->rule_group[r] != expected_group || g->rule_left[r] < 0) return false;
    const int32_t count = g->rhs[expected_group];
    if (count < 0 || count > 4096) return false;
    g->nonterminals = std::max(g->nonterminals, g->rule_left[r] + 1);
    expected_group += count + 1;
  }
  for (int32_t r = 0; r < g->rules; ++r) {
    const int16_t* group = g->rhs + g->rule_group[r];
    for (int32_t i = 1; i <= group[0]; ++i) {
      const int32_t s = group[i];
      if (s > g->tokens + g->nonterminals || s == 0) return false;
      if (s < 0) g->actions = std::max(g->actions, -s);
    }
  }
  g->start = g->tokens + 1 + g->rule_left[g->rules - 1];
  g->end_marker = g->tokens;

  const auto* names = static_cast<const uint8_t*>(d->tables[GT_TOKEN_NAMES]);
  size_t at = 0;
  for (int32_t t = 0; t < g->tokens; ++t) {
    const size_t n = names[at];
    g->names.emplace_back(reinterpret_cast<const char*>(names + at + 1), n);
    at += n + 1;
  }
  g->name_bytes.assign(names, names + at);
  if (g->names.back() != "$$$") return false;

  for (int32_t t = kGrammarLexicalClasses + 1; t < g->tokens; ++t) {
    const std::string& name = g->names[static_cast<size_t>(t - 1)];
    if (name == "__NODEFINE$") g->has_nodefine = true;
    const unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    if (std::isalpha(first) != 0 || first == '_') {
      // Marker tokens ("__" first) can never be written.
      if (name.size() >= 2 && name[0] == '_' && name[1] == '_') continue;
      std::string key = upper(name);
      if (key.size() > 1 && key.back() == '$') key.pop_back();
      g->keywords.emplace(key, t);
      if (key.find(' ') != std::string::npos) g->phrases.push_back(key);
    } else if (!name.empty()) {
      g->punctuation.emplace(name, t);
      if (name.size() > 1) g->operators.push_back(name);
    }
  }
  g->has_end = g->keywords.count("END") != 0;
  std::sort(g->operators.begin(), g->operators.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return true;
}

struct IndexCache {
  std::mutex mutex;
  std::map<const void*, std::unique_ptr<GrammarIndex>> by_names;
};
IndexCache& index_cache() {
  static IndexCache c;
  return c;
}

// --- the engine

std::FILE* g_trace = nullptr;

struct Engine {
  const GrammarIndex* g = nullptr;
  TokenTrack* track = nullptr;
  ParseContext ctx{};
  ParseModeRecord own_mode{};
  Token look{};
  bool have_look = false;
  std::vector<int16_t> stack;
  TokenClassifier classifier = nullptr;
  TokenHook hook = nullptr;  // the template class's token hook
  bool finished = false;     // an end that a classifier made was consumed
};

const std::string& symbol_name(const Engine& e, int32_t s) {
  static const std::string kNone = "?";
  return s >= 1 && s <= e.g->tokens ? e.g->names[static_cast<size_t>(s - 1)] : kNone;
}

// Gives the token its grammar symbol from its kind: a lexical class is its
// own token; keywords and special characters are looked up.
void assign_symbol(const GrammarIndex& g, Token* t) {
  if (t->kind >= TK_END && t->kind <= TK_R5) {
    t->symbol = t->kind;
    if (t->kind != TK_NAME) return;
    auto k = g.keywords.find(std::string(t->text, static_cast<size_t>(t->length)));
    if (k != g.keywords.end()) {
      t->kind = TK_KEYWORD;
      t->symbol = k->second;
    }
    return;
  }
  if (t->kind == TK_SPECIAL) {
    auto p = g.punctuation.find(std::string(t->raw, static_cast<size_t>(t->raw_length)));
    t->symbol = p != g.punctuation.end() ? p->second : 0;
  }
}

void fetch(Engine& e) {
  if (e.have_look) return;
  Token* t = nullptr;
  if (e.classifier != nullptr) t = e.classifier(&e.ctx, e.ctx.classifier_state);
  if (t == nullptr) {
    Token* next = e.hook != nullptr ? e.hook(e.track, 0, &e.ctx)
                                    : hostimpl::host_tokens_next(e.track, 0, &e.ctx, 0);
    t = hostimpl::host_tokens_classify_default(&e.ctx, 1, next);
  }
  token_copy(&e.look, *t);
  // The scanner has reported a bad token: the compile fails, whatever the
  // grammar makes of it.
  if (e.look.subclass == TS_BAD) e.ctx.error = 1;
  // A classifier may change a kind after classifying: the kind decides.
  if (e.look.kind >= TK_END && e.look.kind <= TK_R5) {
    e.look.symbol = e.look.kind;
  } else if (e.look.symbol == 0) {
    assign_symbol(*e.g, &e.look);
  }
  e.have_look = true;
}

// A keyword that the grammar does not take here is read as the name it is.
bool keyword_as_name(Engine& e, bool accepted_as_name) {
  if (e.look.kind != TK_KEYWORD || !accepted_as_name) return false;
  e.look.kind = TK_NAME;
  e.look.symbol = TK_NAME;
  return true;
}

// Before an action runs, a keyword lookahead that the symbols after the
// action take only as a name becomes that name, so the action sees it as one.
void settle_keyword(Engine& e) {
  if (e.look.kind != TK_KEYWORD) return;
  for (auto it = e.stack.rbegin(); it != e.stack.rend(); ++it) {
    const int32_t s = *it;
    if (s < 0) continue;
    if (s <= e.g->tokens) {
      if (s != e.look.symbol) keyword_as_name(e, s == TK_NAME);
      return;
    }
    const int32_t a = s - e.g->tokens - 1;
    if (e.g->predict_entry(a, e.look.symbol) == 0) {
      keyword_as_name(e, e.g->predict_entry(a, TK_NAME) != 0);
    }
    return;
  }
}

void consume(Engine& e) {
  // The true end of the text is never consumed; an end that a classifier
  // made out of a token is.
  if (e.look.kind == TK_END && e.look.subclass != TS_END_MARK) return;
  if (e.look.kind == TK_END) e.finished = true;
  e.have_look = false;
}

std::string expected_tokens(const Engine& e, int32_t top) {
  std::vector<std::string> names;
  if (top >= 1 && top <= e.g->tokens) {
    names.push_back(symbol_name(e, top));
  } else if (top > e.g->tokens) {
    const int32_t a = top - e.g->tokens - 1;
    for (int32_t t = 1; t <= e.g->tokens; ++t) {
      if (e.g->predict_entry(a, t) != 0) names.push_back(symbol_name(e, t));
    }
  }
  std::string out;
  for (size_t i = 0; i < names.size() && i < kExpectedShown; ++i) {
    out += (i == 0 ? "" : ", ") + names[i];
  }
  if (names.size() > kExpectedShown) out += " or another";
  return out.empty() ? "nothing" : out;
}

std::string token_shown(const Token& t) {
  if (t.kind == TK_END) return "the end of the text";
  std::string text(t.raw, static_cast<size_t>(std::min(t.raw_length, 40)));
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return "\"" + text + (t.raw_length > 40 ? "...\"" : "\"");
}

// Skips to the end of the statement: past its ";", or up to the end of the text.
void skip_statement(Engine& e) {
  for (;;) {
    fetch(e);
    if (e.look.kind == TK_END) return;
    const bool semicolon = token_is_semicolon(e.look);
    e.have_look = false;
    if (semicolon) return;
  }
}

void syntax_error(Engine& e, int32_t top) {
  if (e.look.subclass != TS_BAD) {
    host_message_list(992, 1,
                      {std::to_string(e.look.line), std::to_string(e.look.column),
                       token_shown(e.look), expected_tokens(e, top)});
  }
  e.ctx.error = 1;
  ++e.ctx.syntax_errors;
  e.stack.clear();
  skip_statement(e);
}

// One line per action: "action 18: op 4 [2,8]; token compound "a.b" (line 2,
// column 12)", indented by the nesting of the parse.
void trace_action(const Engine& e, int32_t k, const ActionRecord& rec) {
  std::string operands;
  for (int i = 0; i < rec.count && i < kActionOperandsMax; ++i) {
    operands += (i == 0 ? " [" : ",") + std::to_string(rec.operands[i]);
  }
  if (!operands.empty()) operands += "]";
  std::fprintf(g_trace, "%*saction %d: op %d%s; token %s %s (line %d, column %d)\n",
               2 * (e.ctx.depth - 1), "", k, rec.operation, operands.c_str(),
               symbol_name(e, e.look.symbol).c_str(), token_shown(e.look).c_str(), e.look.line,
               e.look.column);
}

void run_action(Engine& e, int32_t k) {
  fetch(e);
  settle_keyword(e);
  ActionRecord rec{};
  rec.operation = e.g->action_op[k - 1];
  const int32_t group = e.g->action_group[k - 1];
  if (group >= 0) {
    rec.count = e.g->operands[group];
    for (int i = 0; i < rec.count && i < kActionOperandsMax; ++i) {
      rec.operands[i] = e.g->operands[group + 1 + i];
    }
  }
  if (g_trace != nullptr) trace_action(e, k, rec);
  ArgRecord args[kActionArgCount] = {arg_pointer(0, &e.ctx),
                                     arg_pointer(0, &e.look),
                                     arg_pointer(0, &rec),
                                     arg_object(0, e.ctx.name_table),
                                     arg_pointer(0, e.ctx.option_record),
                                     arg_pointer(0, e.ctx.mode)};
  e.track->skipped = false;
  const Status s =
      invoke_method(e.ctx.instance, nullptr, MID_GRAMMAR_ACTION, kActionArgCount, args);
  if (s < 0 && s != ST_NO_METHOD) e.ctx.error = 1;
  if (rec.operation == kOperationEnd) e.ctx.end_seen = 1;
  if (e.track->skipped) {
    // The action gave the statement up and skipped to its end.
    e.track->skipped = false;
    e.stack.clear();
    if (e.track->have_current && token_is_semicolon(e.track->current)) {
      e.have_look = false;
    } else if (e.track->have_current) {
      token_copy(&e.look, e.track->current);
      e.look.symbol = TK_END;
      e.have_look = true;
    }
  }
}

void parse_statement(Engine& e) {
  e.stack.assign(1, static_cast<int16_t>(e.g->start));
  while (!e.stack.empty()) {
    const int32_t s = e.stack.back();
    e.stack.pop_back();
    if (s < 0) {
      run_action(e, -s);
      continue;
    }
    fetch(e);
    if (s <= e.g->tokens) {
      if (e.look.symbol == s || keyword_as_name(e, s == TK_NAME)) {
        consume(e);
      } else {
        syntax_error(e, s);
      }
      continue;
    }
    const int32_t a = s - e.g->tokens - 1;
    int32_t entry = e.g->predict_entry(a, e.look.symbol);
    if (entry == 0 && e.look.kind == TK_KEYWORD) {
      entry = e.g->predict_entry(a, TK_NAME);
      if (!keyword_as_name(e, entry != 0)) entry = 0;
    }
    if (entry == 0) {
      syntax_error(e, s);
      continue;
    }
    const int32_t rule = (entry < 0 ? -entry : entry) - 1;
    const int16_t* group = e.g->rhs + e.g->rule_group[rule];
    if (e.stack.size() + static_cast<size_t>(group[0]) > kMaxStack) {
      syntax_error(e, s);
      continue;
    }
    // Stored last symbol first: pushed in order, the first ends on top.
    e.stack.insert(e.stack.end(), group + 1, group + 1 + group[0]);
  }
  ++e.ctx.statements;
}

// A grammar without an END statement still ends at one: a statement that
// begins with the word END closes the parse, its ";" with it, so that such a
// definition nested in another, or alone, ends where its text says.
bool end_without_grammar(Engine& e) {
  if (e.g->has_end || e.look.kind != TK_NAME || e.look.length != 3 ||
      std::memcmp(e.look.text, "END", 3) != 0) {
    return false;
  }
  e.have_look = false;
  const Token* next = hostimpl::host_tokens_peek(e.track);
  if (next != nullptr && token_is_semicolon(*next))
    hostimpl::host_tokens_next(e.track, 0, &e.ctx, 0);
  e.ctx.end_seen = 1;
  return true;
}

Status engine_run(Engine& e) {
  // A compile started with the nested flag reads one statement only: the
  // rest of the statement that made it (an element's inline options). The
  // flag is the caller's to reset; parses inside this one do not see it.
  const bool one_statement = e.ctx.mode != nullptr && e.ctx.mode->nested != 0;
  if (one_statement) e.ctx.mode->nested = 0;
  while (!e.finished && e.ctx.end_seen == 0) {
    fetch(e);
    if (e.look.kind == TK_END) {
      if (e.look.subclass == TS_BAD) e.ctx.error = 1;
      break;
    }
    if (end_without_grammar(e)) break;
    const uint64_t delivered = e.track->delivered;
    parse_statement(e);
    // A statement that took no token would be parsed again for ever.
    if (e.have_look && e.track->delivered == delivered && e.look.kind != TK_END) {
      syntax_error(e, e.g->start);
    }
    if (one_statement) break;
  }
  return e.ctx.error != 0 ? ST_PARSE_FAILED : ST_OK;
}

}  // namespace

const GrammarIndex* grammar_index(const GrammarDescriptor* d) {
  if (d == nullptr || d->tables[GT_TOKEN_NAMES] == nullptr) return nullptr;
  IndexCache& cache = index_cache();
  std::lock_guard lock(cache.mutex);
  auto it = cache.by_names.find(d->tables[GT_TOKEN_NAMES]);
  if (it != cache.by_names.end()) {
    const GrammarIndex& g = *it->second;
    // The same tables at the same address: compare what identifies them.
    if (g.tokens == d->token_count && g.predict_length == d->predict_length &&
        g.predict == d->tables[GT_PREDICT] && g.rhs == d->tables[GT_RIGHT_SIDES] &&
        std::memcmp(g.name_bytes.data(), d->tables[GT_TOKEN_NAMES], g.name_bytes.size()) == 0) {
      return &g;
    }
    cache.by_names.erase(it);
  }
  auto g = std::make_unique<GrammarIndex>();
  if (!build_index(d, g.get())) {
    host_message_list(992, 7, {});
    return nullptr;
  }
  return (cache.by_names[d->tables[GT_TOKEN_NAMES]] = std::move(g)).get();
}

bool track_closed_by_end(void* track) {
  const TokenTrack* t = track_of(track);
  return t != nullptr && t->closed_by_end;
}

void parse_trace_set(std::FILE* out) {
  g_trace = out;
}

std::vector<std::string> grammar_rules_read(const GrammarDescriptor* d) {
  std::vector<std::string> out;
  const GrammarIndex* g = grammar_index(d);
  if (g == nullptr) return out;
  const auto* op = g->action_op;
  for (int32_t r = 0; r < g->rules; ++r) {
    const int16_t* group = g->rhs + g->rule_group[r];
    std::string line = "N" + std::to_string(g->rule_left[r]) + " ->";
    for (int32_t i = group[0]; i >= 1; --i) {
      const int32_t s = group[i];
      line += " ";
      if (s < 0) {
        const int32_t k = -s - 1;
        line += "(" + std::to_string(op[k]);
        const int32_t grp = g->action_group[k];
        if (grp >= 0) {
          line += " [";
          for (int32_t j = 0; j < g->operands[grp]; ++j) {
            line += (j ? "," : "") + std::to_string(g->operands[grp + 1 + j]);
          }
          line += "]";
        }
        line += ")";
      } else if (s <= g->tokens) {
        line += g->names[static_cast<size_t>(s - 1)];
      } else {
        line += "N" + std::to_string(s - g->tokens - 1);
      }
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace qor::host

namespace qor::hostimpl {

using host::Engine;

namespace {
Status parse_run(void* instance, void* track, GrammarDescriptor* descriptor, void* classifier,
                 TokenHook hook, void* option_record, void* name_table, int32_t text_length,
                 const char* text, int32_t flag296, ParseModeRecord* mode, int32_t value524);
}  // namespace

Token* host_tokens_classify_default(ParseContext* context, int32_t, Token* token) {
  if (token == nullptr) return nullptr;
  if (context != nullptr && context->engine != nullptr) {
    host::assign_symbol(*static_cast<Engine*>(context->engine)->g, token);
  }
  return token;
}

Status host_parse_run(void* instance, void* track, GrammarDescriptor* descriptor, int32_t,
                      void* classifier, void* option_record, void* name_table, int32_t text_length,
                      const char* text, int32_t, int32_t, int32_t flag296, ParseModeRecord* mode,
                      int32_t value524) {
  return parse_run(instance, track, descriptor, classifier, nullptr, option_record, name_table,
                   text_length, text, flag296, mode, value524);
}

}  // namespace qor::hostimpl

namespace qor::host {

Status parse_run_with_hook(void* instance, void* track, GrammarDescriptor* descriptor, void* hook,
                           void* name_table, int32_t text_length, const char* text, int32_t flag296,
                           ParseModeRecord* mode, int32_t value524) {
  return hostimpl::parse_run(instance, track, descriptor, nullptr,
                             reinterpret_cast<TokenHook>(callback_function(hook)), nullptr,
                             name_table, text_length, text, flag296, mode, value524);
}

}  // namespace qor::host

namespace qor::hostimpl {
namespace {

Status parse_run(void* instance, void* track, GrammarDescriptor* descriptor, void* classifier,
                 TokenHook hook, void* option_record, void* name_table, int32_t text_length,
                 const char* text, int32_t flag296, ParseModeRecord* mode, int32_t value524) {
  if (instance == nullptr) return ST_ARG_REJECTED;
  const host::GrammarIndex* g = host::grammar_index(descriptor);
  if (g == nullptr) return ST_ARG_REJECTED;

  // Without a track the text is read from a track of the parse's own.
  void* own_track = nullptr;
  host::TokenTrack* t = host::track_of(track);
  if (t == nullptr) {
    if (host_tokens_create(nullptr, &own_track) < 0) return ST_NO_MEMORY;
    host_tokens_set_text(own_track, text, text != nullptr ? text_length : 0);
    t = host::track_of(own_track);
  }

  auto e = std::make_unique<Engine>();
  e->g = g;
  e->track = t;
  e->stack.reserve(256);
  e->classifier = classifier != nullptr
                      ? reinterpret_cast<TokenClassifier>(host::callback_function(classifier))
                      : nullptr;
  e->hook = hook;
  ParseContext& ctx = e->ctx;
  ctx.instance = instance;
  ctx.grammar = descriptor;
  ctx.name_table = name_table;
  ctx.mode = mode != nullptr ? mode : &e->own_mode;
  ctx.option_record = option_record;
  ctx.classifier = classifier;
  ctx.current = &e->look;
  ctx.text = text;
  ctx.text_length = text_length;
  ctx.flag296 = flag296;
  ctx.value524 = value524;
  ctx.outer = t->active;
  ctx.depth = t->active != nullptr ? t->active->depth + 1 : 1;
  ctx.engine = e.get();
  ctx.track = t;

  Status s;
  if (ctx.depth > host::kMaxNesting) {
    Token* at = host_tokens_peek(t);
    host::host_message_list(
        992, 5,
        {std::to_string(at->line), std::to_string(at->column), std::to_string(host::kMaxNesting)});
    s = ST_PARSE_FAILED;
  } else {
    const host::GrammarIndex* outer_grammar = t->grammar;
    t->grammar = g;
    t->active = &ctx;
    s = host::engine_run(*e);
    t->closed_by_end = ctx.end_seen != 0;
    t->active = ctx.outer;
    t->grammar = outer_grammar;
  }
  if (own_track != nullptr) host_tokens_destroy(own_track);
  return s;
}

}  // namespace

}  // namespace qor::hostimpl
