// grammargen: turns a grammar file into the fifteen parser tables, the
// 328-byte descriptor template and the builder of one template class.
//
//   grammargen GRAMMAR_FILE OUT_CPP OUT_HEADER OUT_RULES
//
// The grammar notation (one file per template class, beside its class):
//
//   # a comment runs to the end of the line
//   grammar tree                      the grammar's name
//   builder template_tree_grammar     the builder function's name
//   generator 74                      the number stored at byte 132
//   tokens  ";" "=" B BOTTOM ...      after the 19 lexical classes, in table order
//   actions <13> <14 1 2> ...         the class's own actions, numbered from 49
//   rules
//   start : <2> statement <3> end ;   the first rule's left side is the start symbol
//   end   : ";" | endjb ;
//   opt   : ! "=" value | ;           "!" lets this alternative win a conflict
//                                     with the alternatives written after it
//
// A symbol is a token (a lexical class name, a keyword in upper case, or a
// quoted punctuation mark), a nonterminal (any other name defined by a rule)
// or an action written as <operation operand...>, found among the 48 base
// actions and then the class's own. The generator proves the grammar LL(1):
// two alternatives of one nonterminal that both predict a token are an error
// naming the nonterminal and the token, unless the earlier one is marked "!".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/grammargen/base_actions.h"

namespace qor::grammargen {
namespace {

struct Failure {
  std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw Failure{where + ": " + what};
}

// --- reading the notation

struct Lexeme {
  std::string text;
  int line;
  enum Kind { Word, Quoted, Action, Punct } kind;
};

std::vector<Lexeme> read_lexemes(const std::string& src, const std::string& file) {
  std::vector<Lexeme> out;
  int line = 1;
  size_t i = 0;
  while (i < src.size()) {
    const char c = src[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      while (i < src.size() && src[i] != '\n') ++i;
    } else if (c == '"') {
      const size_t end = src.find('"', i + 1);
      if (end == std::string::npos || end == i + 1) {
        fail(file + ":" + std::to_string(line), "bad quoted token");
      }
      out.push_back({src.substr(i + 1, end - i - 1), line, Lexeme::Quoted});
      i = end + 1;
    } else if (c == '<') {
      const size_t end = src.find('>', i);
      if (end == std::string::npos) fail(file + ":" + std::to_string(line), "unclosed action");
      out.push_back({src.substr(i + 1, end - i - 1), line, Lexeme::Action});
      i = end + 1;
    } else if (c == ':' || c == '|' || c == ';' || c == '!') {
      out.push_back({std::string(1, c), line, Lexeme::Punct});
      ++i;
    } else {
      size_t j = i;
      while (j < src.size() && std::string(" \t\r\n#\"<:|;!").find(src[j]) == std::string::npos)
        ++j;
      out.push_back({src.substr(i, j - i), line, Lexeme::Word});
      i = j;
    }
  }
  return out;
}

struct ActionDef {
  int16_t operation;
  std::vector<int16_t> operands;
  bool operator==(const ActionDef&) const = default;
};

ActionDef parse_action(const std::string& text, const std::string& where) {
  std::istringstream in(text);
  ActionDef a{};
  long v;
  if (!(in >> v)) fail(where, "empty action <" + text + ">");
  a.operation = static_cast<int16_t>(v);
  while (in >> v) a.operands.push_back(static_cast<int16_t>(v));
  if (!in.eof()) fail(where, "bad action <" + text + ">");
  return a;
}

std::string action_text(const ActionDef& a) {
  std::string s = "(" + std::to_string(a.operation);
  if (!a.operands.empty()) {
    s += " [";
    for (size_t i = 0; i < a.operands.size(); ++i) {
      s += (i ? "," : "") + std::to_string(a.operands[i]);
    }
    s += "]";
  }
  return s + ")";
}

// A symbol in a rule as written: resolved after all rules are read.
struct Item {
  std::string text;
  Lexeme::Kind kind;
  int line;
};

struct Alternative {
  std::vector<Item> items;
  bool preferred = false;
  int line = 0;
};

struct Production {
  std::string name;
  std::vector<Alternative> alternatives;
  int line = 0;
};

struct Grammar {
  std::string file, name, builder;
  int32_t generator_number = 0;
  std::vector<std::string> tokens;  // all T names, "$$$" last
  std::vector<ActionDef> actions;   // all, base first
  std::vector<Production> productions;
};

void read_grammar(const std::string& file, Grammar* g) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail(file, "cannot read");
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<Lexeme> lx = read_lexemes(ss.str(), file);
  g->file = file;
  for (const char* c : kLexicalClasses) g->tokens.push_back(c);
  for (const BaseAction& b : kBaseActions) {
    g->actions.push_back({b.operation, std::vector<int16_t>(b.operands, b.operands + b.count)});
  }
  enum { None, Tokens, Actions, Rules } section = None;
  for (size_t i = 0; i < lx.size();) {
    const Lexeme& l = lx[i];
    const std::string where = file + ":" + std::to_string(l.line);
    if (l.kind == Lexeme::Word && section != Rules) {
      if (l.text == "grammar" || l.text == "builder" || l.text == "generator") {
        if (i + 1 >= lx.size()) fail(where, l.text + " needs a value");
        const std::string& v = lx[i + 1].text;
        if (l.text == "grammar") g->name = v;
        if (l.text == "builder") g->builder = v;
        if (l.text == "generator") g->generator_number = std::stoi(v);
        i += 2;
        continue;
      }
      if (l.text == "tokens" || l.text == "actions" || l.text == "rules") {
        section = l.text == "tokens" ? Tokens : l.text == "actions" ? Actions : Rules;
        ++i;
        continue;
      }
    }
    if (section == Tokens && (l.kind == Lexeme::Word || l.kind == Lexeme::Quoted)) {
      g->tokens.push_back(l.text);
      ++i;
    } else if (section == Actions && l.kind == Lexeme::Action) {
      ActionDef a = parse_action(l.text, where);
      for (const ActionDef& b : g->actions) {
        if (b == a) fail(where, "action <" + l.text + "> is defined twice");
      }
      g->actions.push_back(a);
      ++i;
    } else if (section == Rules) {
      if (l.kind != Lexeme::Word || i + 1 >= lx.size() || lx[i + 1].text != ":") {
        fail(where, "expected a rule 'name :' at '" + l.text + "'");
      }
      Production p{l.text, {}, l.line};
      i += 2;
      Alternative alt{{}, false, l.line};
      for (;; ++i) {
        if (i >= lx.size()) fail(where, "rule " + p.name + " does not end with ';'");
        const Lexeme& s = lx[i];
        if (s.kind == Lexeme::Punct && (s.text == "|" || s.text == ";")) {
          p.alternatives.push_back(alt);
          alt = Alternative{{}, false, s.line};
          if (s.text == ";") break;
        } else if (s.kind == Lexeme::Punct && s.text == "!") {
          alt.preferred = true;
        } else if (s.kind == Lexeme::Punct) {
          fail(file + ":" + std::to_string(s.line), "unexpected '" + s.text + "'");
        } else {
          alt.items.push_back({s.text, s.kind, s.line});
        }
      }
      ++i;
      for (const Production& q : g->productions) {
        if (q.name == p.name) fail(where, "nonterminal " + p.name + " has two rules; use '|'");
      }
      g->productions.push_back(p);
    } else {
      fail(where, "unexpected '" + l.text + "'");
    }
  }
  g->tokens.push_back("$$$");
  if (g->name.empty() || g->builder.empty()) fail(file, "'grammar' and 'builder' are required");
  if (g->productions.empty()) fail(file, "no rules");
  std::set<std::string> seen;
  for (size_t t = 0; t < g->tokens.size(); ++t) {
    std::string key = g->tokens[t];
    if (!seen.insert(key).second) fail(file, "token " + key + " is listed twice");
    if (t > 19 && t + 1 < g->tokens.size() && g->tokens[t - 1] > key) {
      std::fprintf(stderr, "%s: warning: token %s is not in byte order after %s\n", file.c_str(),
                   key.c_str(), g->tokens[t - 1].c_str());
    }
  }
}

// --- analysis

using Bits = std::vector<uint64_t>;
bool bits_add(Bits& a, const Bits& b) {
  bool changed = false;
  for (size_t i = 0; i < a.size(); ++i) {
    const uint64_t n = a[i] | b[i];
    changed |= n != a[i];
    a[i] = n;
  }
  return changed;
}
void bit_set(Bits& a, int i) {
  a[static_cast<size_t>(i) / 64] |= 1ull << (i % 64);
}
bool bit_get(const Bits& a, int i) {
  return (a[static_cast<size_t>(i) / 64] >> (i % 64)) & 1;
}

struct Rule {
  int left;                  // nonterminal index
  std::vector<int> symbols;  // tokens 1..T, nonterminals T+1.., actions -k
  bool preferred;
  int line;
};

struct Tables {
  int T = 0, N = 0;
  std::vector<Rule> rules;
  std::vector<std::string> nonterminal_names;
  std::vector<int16_t> rhs, rule_group, rule_left, predict, predict_base;
  std::vector<int16_t> action_op, action_group, operands;
  std::vector<uint8_t> names;
  std::vector<int16_t> name_index, token_number;
  std::vector<uint8_t> token_cost, shortest_len;
  std::vector<int16_t> shortest_index, shortest;
};

void build_rules(const Grammar& g, Tables* t) {
  t->T = static_cast<int>(g.tokens.size());
  const int n_prod = static_cast<int>(g.productions.size());
  t->N = n_prod + 1;
  // N0 accepts; the start symbol (the first rule written) is the last
  // nonterminal, so that its rules come last; the others keep file order.
  std::map<std::string, int> nt_index;
  t->nonterminal_names.assign(static_cast<size_t>(t->N), "");
  t->nonterminal_names[0] = "$accept";
  for (int i = 0; i < n_prod; ++i) {
    const int index = i == 0 ? t->N - 1 : i;
    nt_index[g.productions[static_cast<size_t>(i)].name] = index;
    t->nonterminal_names[static_cast<size_t>(index)] = g.productions[static_cast<size_t>(i)].name;
  }
  std::map<std::string, int> token_index;
  for (int i = 0; i < t->T; ++i) token_index[g.tokens[static_cast<size_t>(i)]] = i + 1;

  std::vector<std::vector<Rule>> by_left(static_cast<size_t>(t->N));
  by_left[0].push_back({0, {t->T + t->N - 1 + 1, t->T}, false, 0});
  for (const Production& p : g.productions) {
    const int left = nt_index[p.name];
    for (const Alternative& a : p.alternatives) {
      Rule r{left, {}, a.preferred, a.line};
      for (const Item& it : a.items) {
        const std::string where = g.file + ":" + std::to_string(it.line);
        if (it.kind == Lexeme::Action) {
          const ActionDef def = parse_action(it.text, where);
          int k = 0;
          for (size_t j = 0; j < g.actions.size() && k == 0; ++j) {
            if (g.actions[j] == def) k = static_cast<int>(j) + 1;
          }
          if (k == 0) fail(where, "action <" + it.text + "> is neither a base action nor listed");
          r.symbols.push_back(-k);
        } else if (it.kind == Lexeme::Quoted || token_index.count(it.text) != 0) {
          auto f = token_index.find(it.text);
          if (f == token_index.end() || it.text == "$$$") {
            fail(where, "token \"" + it.text + "\" is not in the token list");
          }
          r.symbols.push_back(f->second);
        } else if (nt_index.count(it.text) != 0) {
          r.symbols.push_back(t->T + 1 + nt_index[it.text]);
        } else {
          fail(where, "'" + it.text + "' is neither a token nor a nonterminal");
        }
      }
      by_left[static_cast<size_t>(left)].push_back(r);
    }
  }
  for (const auto& group : by_left) {
    for (const Rule& r : group) t->rules.push_back(r);
  }
}

void build_predictions(const Grammar& g, Tables* t) {
  const int T = t->T, N = t->N;
  const size_t words = static_cast<size_t>(T + 1 + 63) / 64;
  std::vector<Bits> first(static_cast<size_t>(N), Bits(words)),
      follow(static_cast<size_t>(N), Bits(words));
  std::vector<bool> nullable(static_cast<size_t>(N), false);
  auto is_nt = [&](int s) { return s > T; };
  auto nt = [&](int s) { return static_cast<size_t>(s - T - 1); };

  // FIRST of a symbol string; returns whether the string derives empty.
  auto first_of = [&](const std::vector<int>& syms, size_t from, Bits* out) {
    for (size_t i = from; i < syms.size(); ++i) {
      const int s = syms[i];
      if (s < 0) continue;
      if (!is_nt(s)) {
        bit_set(*out, s);
        return false;
      }
      bits_add(*out, first[nt(s)]);
      if (!nullable[nt(s)]) return false;
    }
    return true;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (const Rule& r : t->rules) {
      Bits f(words);
      const bool empty = first_of(r.symbols, 0, &f);
      changed |= bits_add(first[static_cast<size_t>(r.left)], f);
      if (empty && !nullable[static_cast<size_t>(r.left)]) {
        nullable[static_cast<size_t>(r.left)] = true;
        changed = true;
      }
    }
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (const Rule& r : t->rules) {
      for (size_t i = 0; i < r.symbols.size(); ++i) {
        const int s = r.symbols[i];
        if (s < 0 || !is_nt(s)) continue;
        Bits f(words);
        const bool rest_empty = first_of(r.symbols, i + 1, &f);
        changed |= bits_add(follow[nt(s)], f);
        if (rest_empty) changed |= bits_add(follow[nt(s)], follow[static_cast<size_t>(r.left)]);
      }
    }
  }

  // Dense rows first; conflicts are found here.
  std::vector<std::map<int, int>> rows(static_cast<size_t>(N));  // token -> entry
  std::vector<std::map<int, size_t>> owner(static_cast<size_t>(N));
  for (size_t ri = 0; ri < t->rules.size(); ++ri) {
    const Rule& r = t->rules[ri];
    Bits f(words);
    const bool empty = first_of(r.symbols, 0, &f);
    auto put = [&](int tok, int entry) {
      auto& row = rows[static_cast<size_t>(r.left)];
      auto it = row.find(tok);
      if (it == row.end()) {
        row[tok] = entry;
        owner[static_cast<size_t>(r.left)][tok] = ri;
        return;
      }
      const size_t earlier = owner[static_cast<size_t>(r.left)][tok];
      if (earlier == ri) return;
      if (!t->rules[earlier].preferred) {
        fail(g.file + ":" + std::to_string(r.line),
             "LL(1) conflict in nonterminal " + t->nonterminal_names[static_cast<size_t>(r.left)] +
                 " on token " + g.tokens[static_cast<size_t>(tok - 1)] + " (rules at lines " +
                 std::to_string(t->rules[earlier].line) + " and " + std::to_string(r.line) +
                 "); mark the winning alternative with '!'");
      }
    };
    for (int tok = 1; tok <= T; ++tok) {
      if (bit_get(f, tok)) put(tok, static_cast<int>(ri) + 1);
    }
    if (empty) {
      for (int tok = 1; tok <= T; ++tok) {
        if (bit_get(follow[static_cast<size_t>(r.left)], tok))
          put(tok, -(static_cast<int>(ri) + 1));
      }
    }
  }

  // Row displacement: densest rows first, each at the lowest base where its
  // entries fall on free slots.
  std::vector<int> order(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return rows[static_cast<size_t>(a)].size() > rows[static_cast<size_t>(b)].size();
  });
  std::vector<int16_t>& table = t->predict;
  std::vector<bool> used;
  t->predict_base.assign(static_cast<size_t>(N), 0);
  for (int a : order) {
    const auto& row = rows[static_cast<size_t>(a)];
    if (row.empty()) {
      t->predict_base[static_cast<size_t>(a)] = 0;
      continue;
    }
    const int low = row.begin()->first;
    for (int base = -low;; ++base) {
      bool fits = true;
      for (const auto& [tok, entry] : row) {
        const size_t at = static_cast<size_t>(base + tok);
        if (at < used.size() && used[at]) {
          fits = false;
          break;
        }
      }
      if (!fits) continue;
      for (const auto& [tok, entry] : row) {
        const size_t at = static_cast<size_t>(base + tok);
        if (at >= used.size()) {
          used.resize(at + 1, false);
          table.resize(at + 1, 0);
        }
        used[at] = true;
        table[at] = static_cast<int16_t>(entry);
      }
      t->predict_base[static_cast<size_t>(a)] = static_cast<int16_t>(base);
      break;
    }
  }
  if (table.size() > 32767) fail(g.file, "prediction table too large");
}

void build_shortest(Tables* t) {
  const int T = t->T, N = t->N;
  constexpr int kInf = 1 << 28;
  std::vector<int> len(static_cast<size_t>(N), kInf);
  std::vector<int> via(static_cast<size_t>(N), -1);
  auto sym_len = [&](int s) {
    return s < 0 ? 0 : s <= T ? 1 : len[static_cast<size_t>(s - T - 1)];
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t ri = 0; ri < t->rules.size(); ++ri) {
      const Rule& r = t->rules[ri];
      if (r.left == 0) continue;
      long sum = 0;
      for (int s : r.symbols) sum += sym_len(s);
      if (sum < len[static_cast<size_t>(r.left)]) {
        len[static_cast<size_t>(r.left)] = static_cast<int>(sum);
        via[static_cast<size_t>(r.left)] = static_cast<int>(ri);
        changed = true;
      }
    }
  }
  for (int a = 1; a < N; ++a) {
    if (len[static_cast<size_t>(a)] >= kInf) {
      throw Failure{"nonterminal " + t->nonterminal_names[static_cast<size_t>(a)] +
                    " derives no token string"};
    }
  }
  for (int tok = 1; tok <= T; ++tok) t->shortest_len.push_back(tok == T ? 127 : 1);
  for (int a = 0; a < N; ++a) {
    t->shortest_len.push_back(
        a == 0 ? 127 : static_cast<uint8_t>(std::min(len[static_cast<size_t>(a)], 126)));
  }
  std::vector<int> expanded;
  auto expand = [&](auto&& self, int s) -> void {
    if (s < 0) return;
    if (s <= T) {
      expanded.push_back(s);
      return;
    }
    for (int x : t->rules[static_cast<size_t>(via[static_cast<size_t>(s - T - 1)])].symbols)
      self(self, x);
  };
  for (int a = 0; a < N; ++a) {
    expanded.clear();
    if (a != 0) expand(expand, T + 1 + a);
    t->shortest_index.push_back(static_cast<int16_t>(t->shortest.size()));
    t->shortest.push_back(static_cast<int16_t>(expanded.size()));
    for (int s : expanded) t->shortest.push_back(static_cast<int16_t>(s));
  }
}

void build_tables(const Grammar& g, Tables* t) {
  build_rules(g, t);
  build_predictions(g, t);
  build_shortest(t);
  for (const Rule& r : t->rules) {
    t->rule_group.push_back(static_cast<int16_t>(t->rhs.size()));
    t->rule_left.push_back(static_cast<int16_t>(r.left));
    t->rhs.push_back(static_cast<int16_t>(r.symbols.size()));
    for (auto it = r.symbols.rbegin(); it != r.symbols.rend(); ++it) {
      t->rhs.push_back(static_cast<int16_t>(*it));
    }
  }
  // Operand groups: an identical group is shared.
  std::map<std::vector<int16_t>, int16_t> groups;
  for (const ActionDef& a : g.actions) {
    t->action_op.push_back(a.operation);
    if (a.operands.empty()) {
      t->action_group.push_back(-1);
      continue;
    }
    auto it = groups.find(a.operands);
    if (it == groups.end()) {
      const auto at = static_cast<int16_t>(t->operands.size());
      t->operands.push_back(static_cast<int16_t>(a.operands.size()));
      for (int16_t o : a.operands) t->operands.push_back(o);
      it = groups.emplace(a.operands, at).first;
    }
    t->action_group.push_back(it->second);
  }
  for (size_t i = 0; i < g.tokens.size(); ++i) {
    const std::string& name = g.tokens[i];
    if (name.size() > 255) fail(g.file, "token name too long: " + name);
    t->name_index.push_back(static_cast<int16_t>(t->names.size()));
    t->names.push_back(static_cast<uint8_t>(name.size()));
    for (char c : name) t->names.push_back(static_cast<uint8_t>(c));
    t->token_number.push_back(static_cast<int16_t>(i + 1));
    t->token_cost.push_back(i + 1 == g.tokens.size() ? 127 : 1);
  }
  if (t->rhs.size() > 32767 || t->names.size() > 32767) fail(g.file, "tables too large");
}

// --- output

template <class V>
void write_array(std::ostream& out, const char* type, const char* name, const V& values) {
  out << "constexpr " << type << " " << name << "[] = {";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i % 16 == 0) out << "\n    ";
    out << static_cast<int>(values[i]) << ",";
  }
  out << "\n};\n";
}

std::string rule_text(const Grammar& g, const Tables& t, const Rule& r) {
  std::string s = "N" + std::to_string(r.left) + " ->";
  for (int sym : r.symbols) {
    s += " ";
    if (sym < 0) {
      s += action_text(g.actions[static_cast<size_t>(-sym - 1)]);
    } else if (sym <= t.T) {
      s += g.tokens[static_cast<size_t>(sym - 1)];
    } else {
      s += "N" + std::to_string(sym - t.T - 1);
    }
  }
  return s;
}

void write_outputs(const Grammar& g, const Tables& t, const std::string& cpp_path,
                   const std::string& header_path, const std::string& rules_path) {
  std::ofstream h(header_path);
  h << "// Generated by grammargen from " << g.file << "; do not edit.\n"
    << "#pragma once\n#include \"common/abi/parse.h\"\n\nnamespace qor {\n\n"
    << "// Builds a fresh descriptor of the " << g.name << " grammar (" << t.T << " tokens, " << t.N
    << " nonterminals, " << t.rules.size() << " rules, " << g.actions.size()
    << " actions).\nGrammarDescriptor* " << g.builder << "();\n\n}  // namespace qor\n";

  std::ofstream c(cpp_path);
  c << "// Generated by grammargen from " << g.file << "; do not edit.\n"
    << "#include \"" << header_path.substr(header_path.find_last_of('/') + 1) << "\"\n\n"
    << "#include \"common/grammar_build.h\"\n\nnamespace qor {\nnamespace {\n\n";
  write_array(c, "int16_t", "kRightSides", t.rhs);
  write_array(c, "int16_t", "kRuleGroup", t.rule_group);
  write_array(c, "int16_t", "kRuleLeft", t.rule_left);
  write_array(c, "int16_t", "kPredict", t.predict);
  write_array(c, "int16_t", "kPredictBase", t.predict_base);
  write_array(c, "int16_t", "kActionOp", t.action_op);
  write_array(c, "int16_t", "kActionGroup", t.action_group);
  std::vector<int16_t> operands = t.operands;
  if (operands.empty()) operands.push_back(0);
  write_array(c, "int16_t", "kOperands", operands);
  write_array(c, "uint8_t", "kTokenNames", t.names);
  write_array(c, "int16_t", "kTokenNameIndex", t.name_index);
  write_array(c, "int16_t", "kTokenNumber", t.token_number);
  write_array(c, "uint8_t", "kTokenCost", t.token_cost);
  write_array(c, "uint8_t", "kSymbolShortest", t.shortest_len);
  write_array(c, "int16_t", "kShortestIndex", t.shortest_index);
  write_array(c, "int16_t", "kShortest", t.shortest);
  c << "\nconstexpr GrammarDescriptor kDescriptorTemplate = {1, " << t.T + 1 << ", " << t.T << ", "
    << t.predict.size() << ", {}, 127, 63, " << g.generator_number << ", {}, "
    << "kGrammarLexicalClasses, {}};\n\n"
    << "constexpr const void* kTables[kGrammarTableCount] = {\n"
    << "    kRightSides, kRuleGroup,  kRuleLeft,       kPredict,        kPredictBase,\n"
    << "    kActionOp,   kActionGroup, kOperands,      kTokenNames,     kTokenNameIndex,\n"
    << "    kTokenNumber, kTokenCost,  kSymbolShortest, kShortestIndex, kShortest};\n\n"
    << "}  // namespace\n\nGrammarDescriptor* " << g.builder << "() {\n"
    << "  return grammar_descriptor_build(kDescriptorTemplate, kTables);\n}\n\n"
    << "}  // namespace qor\n";

  // The rules as the reading rule of the tables gives them back, one a line,
  // with the names of the nonterminals after them.
  std::ofstream r(rules_path);
  for (const Rule& rule : t.rules) r << rule_text(g, t, rule) << "\n";
  r << "#\n";
  for (int a = 0; a < t.N; ++a)
    r << "# N" << a << " " << t.nonterminal_names[static_cast<size_t>(a)] << "\n";
}

}  // namespace
}  // namespace qor::grammargen

int main(int argc, char** argv) {
  using namespace qor::grammargen;
  if (argc != 5) {
    std::fprintf(stderr, "usage: grammargen GRAMMAR OUT_CPP OUT_HEADER OUT_RULES\n");
    return 2;
  }
  try {
    Grammar g;
    read_grammar(argv[1], &g);
    Tables t;
    build_tables(g, &t);
    write_outputs(g, t, argv[2], argv[3], argv[4]);
  } catch (const Failure& f) {
    std::fprintf(stderr, "grammargen: error: %s\n", f.message.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "grammargen: error: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
