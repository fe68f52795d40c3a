// The host's TRANSLATE and CELLSTYLE rule lists: a template's rules in the
// order their statement gave them.
#pragma once
#include <vector>

#include "common/abi/expr_node.h"
#include "common/abi/host_types.h"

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

}  // namespace qor::host
