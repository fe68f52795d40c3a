/*
 * Defines the chart base template and the wall template. The chart has its own save, load and
 * destroy, while the wall takes the shared pass-through methods with the bare grammar. Destroying
 * a chart first destroys the property sets in its list and only then runs the parent's destroy.
 */
#include "graph/templates/template_chart.h"

#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "graph/templates/template_frame.h"
#include "graph/templates/template_graph_store.h"
#include "graph_bare_grammar.h"
#include "graph_chart_grammar.h"

namespace qor::graph {
namespace {

// 4: the chart's property sets go with it: the sets here, the list that
// holds them with the base template, which owns host collections held in
// visible attributes.
Status template_chart_destroy(void* chart, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  ArgRecord sets = arg_object(GA_PROPERTY_SETS, nullptr);
  Status s = graph_read(chart, &sets, 1);
  if (s < 0) return s;
  // An attribute that is not held, or holds something other than an object, leaves the list null,
  // and the chart simply has no sets to destroy.
  void* list = arg_not_held(sets) == 0 && sets.type == AT_OBJECT ? sets.as_ptr() : nullptr;
  if (list != nullptr) {
    // This must come before the parent's destroy, while the list can still be walked. With three
    // sets, all three are destroyed and the parent is left an empty list. On failure the parent's
    // destroy does not run.
    s = graph_list_empty(list, true);
    if (s < 0) return s;
  }
  destroy_through_parent(chart, data, count, args);
  return s;
}

// The grammar action is the quiet variant, which passes the call up without trace lines.
constexpr MethodSpec kChartMethods[] = {{MID_CREATE, &template_create<&template_chart_grammar>},
                                        {MID_SAVE, &template_chart_save},
                                        {MID_LOAD, &template_chart_load},
                                        {MID_GET_ATTRIBUTE, nullptr, MethodKind::DeclaredOnly},
                                        {MID_DESTROY, &template_chart_destroy},
                                        {MID_GRAMMAR_ACTION, &template_grammar_action_pass_quiet}};

}  // namespace

Status template_chart_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec =
      graph_template_spec("CHART", "TEMPLATE.TEMPLATE", kChartMethods, 6);
  return class_define(request, kSpec);
}

Status template_wall_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec(
      "WALL", "TEMPLATE.TEMPLATE", kPassThroughMethods<&template_bare_grammar>, 6);
  return class_define(request, kSpec);
}

}  // namespace qor::graph
