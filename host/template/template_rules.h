// The host's TRANSLATE and CELLSTYLE rule lists: a template's rules in the
// order their statement gave them.
#pragma once
#include <vector>

#include "common/abi/expr_node.h"
#include "common/abi/host_types.h"
#include "host/store/store.h"

namespace qor::host {

struct Rule {
  ExprNode* condition;
  ExprNode* value;      // TRANSLATE
  HostString* element;  // CELLSTYLE
  void* style;          // CELLSTYLE: the style block's object
};

struct RuleList {
  std::vector<Rule> rules;
};

// Reads a rule list that host_rule_list_store wrote into a new list, which
// replaces the one in `*cell`.
Status rule_list_load(StoreReader* reader, const LoadContext& context, void** cell);

}  // namespace qor::host
