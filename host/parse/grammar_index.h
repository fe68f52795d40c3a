// What the parse engine and the scanner derive once from a grammar's tables:
// keyword and punctuation lookup, the operators of several characters, and
// typed views of the tables.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/abi/parse.h"
#include "common/abi/status.h"

namespace qor::host {

struct GrammarIndex {
  int32_t tokens = 0;        // T, "$$$" included
  int32_t nonterminals = 0;  // N
  int32_t rules = 0;
  int32_t actions = 0;
  int32_t predict_length = 0;
  int32_t start = 0;  // the start symbol, T + 1 + the left side of the last rule
  int32_t end_marker = 0;
  const int16_t* rhs = nullptr;
  const int16_t* rule_group = nullptr;
  const int16_t* rule_left = nullptr;
  const int16_t* predict = nullptr;
  const int16_t* predict_base = nullptr;
  const int16_t* action_op = nullptr;
  const int16_t* action_group = nullptr;
  const int16_t* operands = nullptr;
  std::vector<std::string> names;                        // per token, as in the table
  std::unordered_map<std::string, int32_t> keywords;     // upper case, "$" dropped
  std::unordered_map<std::string, int32_t> punctuation;  // as written
  std::vector<std::string> operators;  // punctuation of several characters, longest first
  std::vector<std::string> phrases;    // keywords of several words, upper case
  bool has_nodefine = false;           // "__NODEFINE$" is among the tokens
  bool has_end = false;                // END is one of the keywords
  std::vector<uint8_t> name_bytes;     // a copy of table 9, to recognise the grammar again

  // The rule that table 4 predicts for nonterminal index `a` and token `t`,
  // with its sign, or 0.
  int32_t predict_entry(int32_t a, int32_t t) const {
    const int32_t at = predict_base[a] + t;
    if (at < 0 || at >= predict_length) return 0;
    const int32_t e = predict[at];
    if (e == 0) return 0;
    const int32_t rule = (e < 0 ? -e : e) - 1;
    return rule < rules && rule_left[rule] == a ? e : 0;
  }
};

// The index of a descriptor's grammar, made on first use and kept; null (after
// message 992/7) when the descriptor's tables are not consistent.
const GrammarIndex* grammar_index(const GrammarDescriptor* descriptor);

// A parse as host_parse_run runs it, whose tokens come through a template
// class's token hook (a host callback, or null for none).
Status parse_run_with_hook(void* instance, void* track, GrammarDescriptor* descriptor, void* hook,
                           void* name_table, int32_t text_length, const char* text, int32_t flag296,
                           ParseModeRecord* mode, int32_t value524);

}  // namespace qor::host
