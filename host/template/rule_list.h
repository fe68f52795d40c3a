// TRANSLATE and CELLSTYLE rule lists of a template: each rule a condition,
// a value (TRANSLATE) or an element and a style object (CELLSTYLE). A list
// owns what it holds.
#pragma once
#include <vector>

#include "common/abi/expr_node.h"
#include "common/abi/host_types.h"
#include "common/abi/status.h"
#include "host/store/store.h"

namespace qor::host {

struct Rule {
  ExprNode* condition = nullptr;
  ExprNode* value = nullptr;
  HostString* element = nullptr;
  void* style = nullptr;
};

struct RuleList {
  std::vector<Rule> rules;
};

// Appends a rule to the list in `*cell`, making the list when there is none.
Status rule_list_add(void** cell, ExprNode* condition, ExprNode* value, HostString* element,
                     void* style);
void rule_list_free(void* list);
// Reads what host_rule_list_store wrote into a new list in `*cell`.
Status rule_list_load(StoreReader* reader, const LoadContext& context, void** cell);

}  // namespace qor::host
