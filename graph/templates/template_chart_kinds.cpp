/*
 * Defines the chart kinds as thin classes over the chart base, differing in name, parent, grammar
 * and the way they are stored. Kinds without data of their own share one pass-through method
 * table, while the others put their save and load into a copy of a second table. Each constructor
 * here ends in define_kind, which builds the class spec and registers it.
 */
#include "graph/templates/template_chart_kinds.h"

#include "graph/templates/template_frame.h"
#include "graph/templates/template_graph_store.h"
#include "graph_barchart_grammar.h"
#include "graph_chart_grammar.h"

namespace qor::graph {
namespace {

// The kinds whose charts carry arrays or an object of their own save and
// load them; the others are saved as chart base objects.
template <MethodFn Save, MethodFn Load>
constexpr MethodSpec kOwnStoreMethods[] = {
    {MID_CREATE, &template_create<&template_chart_grammar>},
    {MID_SAVE, Save},
    {MID_LOAD, Load},
    {MID_GET_ATTRIBUTE, nullptr, MethodKind::DeclaredOnly},
    {MID_DESTROY, &method_destroy_pass_to_parent},
    {MID_GRAMMAR_ACTION, &template_grammar_action_pass_to_parent}};

// The method count is fixed at 6, so a table given here must have exactly six entries. The spec
// cannot be a static constant as in the other template classes, because name and parent are known
// only when the call is made.
template <const MethodSpec* Methods>
Status define_kind(ClassRequest* request, const char* name, const char* parent) {
  const ClassSpec spec = graph_template_spec(name, parent, Methods, 6);
  return class_define(request, spec);
}

// Sharing one table means that a change to it reaches plot, box, high-low, scatter, surface and
// area bar together.
constexpr const MethodSpec* kChartBase = kPassThroughMethods<&template_chart_grammar>;

}  // namespace

// Uses the pass-through methods like the plain kinds, but with the bar chart grammar in place of
// the chart grammar.
Status template_barchart_define_class(ClassRequest* request) {
  return define_kind<kPassThroughMethods<&template_barchart_grammar>>(request, "BARCHART",
                                                                      "TEMPLATE.CHART");
}
Status template_plot_define_class(ClassRequest* request) {
  return define_kind<kChartBase>(request, "PLOT", "TEMPLATE.CHART");
}
// The parent is the plot, so calls passed up go to PLOT before they reach CHART; the plot class
// must therefore be obtainable by that name.
Status template_box_define_class(ClassRequest* request) {
  return define_kind<kChartBase>(request, "BOX", "TEMPLATE.PLOT");
}
// Derived from the plot in the same way as the box.
Status template_highlow_define_class(ClassRequest* request) {
  return define_kind<kChartBase>(request, "HIGHLOW", "TEMPLATE.PLOT");
}
Status template_scatter3d_define_class(ClassRequest* request) {
  return define_kind<kChartBase>(request, "SCATTER3D", "TEMPLATE.CHART");
}
Status template_surface_define_class(ClassRequest* request) {
  return define_kind<kChartBase>(request, "SURFACE", "TEMPLATE.CHART");
}
Status template_areabar_define_class(ClassRequest* request) {
  return define_kind<kChartBase>(request, "AREABAR", "TEMPLATE.CHART");
}
// Save and load have the same function type, so a pair taken from two different kinds would still
// compile; both must come from this one. Destroy in this table only passes to the parent and frees
// nothing itself.
Status template_piechart_define_class(ClassRequest* request) {
  return define_kind<kOwnStoreMethods<&template_piechart_save, &template_piechart_load>>(
      request, "PIECHART", "TEMPLATE.CHART");
}
Status template_mapchart_define_class(ClassRequest* request) {
  return define_kind<kOwnStoreMethods<&template_mapchart_save, &template_mapchart_load>>(
      request, "MAPCHART", "TEMPLATE.CHART");
}
Status template_contour_define_class(ClassRequest* request) {
  return define_kind<kOwnStoreMethods<&template_contour_save, &template_contour_load>>(
      request, "CONTOUR", "TEMPLATE.CHART");
}
Status template_radar_define_class(ClassRequest* request) {
  return define_kind<kOwnStoreMethods<&template_radar_save, &template_radar_load>>(
      request, "RADAR", "TEMPLATE.CHART");
}
Status template_kpi_define_class(ClassRequest* request) {
  return define_kind<kOwnStoreMethods<&template_kpi_save, &template_kpi_load>>(request, "KPI",
                                                                               "TEMPLATE.CHART");
}
// Like the other kinds with their own store, it is still created with the chart grammar; only save
// and load differ from the shared table.
Status template_tile_define_class(ClassRequest* request) {
  return define_kind<kOwnStoreMethods<&template_tile_save, &template_tile_load>>(request, "TILE",
                                                                                 "TEMPLATE.CHART");
}

}  // namespace qor::graph
