/*
 * Registers two template classes, PATTERN and SYMBOL, both children of TEMPLATE.TEMPLATE: the same
 * six pass-through methods around the bare grammar serve both, so their specs differ in the class
 * name alone.
 */
#include "graph/templates/template_pattern_symbol.h"

#include "graph/templates/template_frame.h"
#include "graph_bare_grammar.h"

namespace qor::graph {

Status template_pattern_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec(
      "PATTERN", "TEMPLATE.TEMPLATE", kPassThroughMethods<&template_bare_grammar>, 6);
  return class_define(request, kSpec);
}

Status template_symbol_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec(
      "SYMBOL", "TEMPLATE.TEMPLATE", kPassThroughMethods<&template_bare_grammar>, 6);
  return class_define(request, kSpec);
}

}  // namespace qor::graph
