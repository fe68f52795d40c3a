/*
 * Turns a class request from the host into a call of the constructor for the class it names. The
 * place of a name in one of the ordered name lists picks the constructor at the same place in the
 * matching table here, so the two orders form one contract. Template classes are tried first, then
 * graph views, where the family chooses the destination, then the printer graph and the graph
 * image. Called with flag 0, the same entry point publishes the converter table instead, and the
 * module frame carries that entry point to the host.
 */
#include "graph/graph_module.h"

#include "common/abi/host_types.h"
#include "common/host.h"
#include "common/module_frame.h"
#include "graph/convert/converter_table.h"
#include "graph/graph_classes.h"
#include "graph/templates/template_axis.h"
#include "graph/templates/template_chart.h"
#include "graph/templates/template_chart_kinds.h"
#include "graph/templates/template_chartdata.h"
#include "graph/templates/template_graph.h"
#include "graph/templates/template_legend.h"
#include "graph/templates/template_pattern_symbol.h"
#include "graph/templates/template_statgraph.h"
#include "graph/views/gendoc_graph_view.h"
#include "graph/views/graph_image.h"
#include "graph/views/graph_view.h"
#include "graph/views/html_graph_view.h"
#include "graph/views/markup_graph_view.h"
#include "graph/views/measured_graph_view.h"
#include "graph/views/printer_graph.h"
#include "graph/views/rtf_graph_view.h"
#include "graph/views/script_graph_view.h"

namespace qor::graph {

namespace {

constexpr uint32_t kComponentNoteId = 0x701D5;
constexpr char kComponentNoteText[] = "QORTIVAN";
constexpr int32_t kMessageGroup = 580;
constexpr int32_t kUnknownViewFamily = 388;

// In step with kTemplateParts.
constexpr ClassConstructor kTemplateConstructors[] = {
    &template_graph_define_class,         &template_statgraph_define_class,
    &template_axis_define_class,          &template_chart_define_class,
    &template_legend_define_class,        &template_legendentry_define_class,
    &template_legendvalue_define_class,   &template_wall_define_class,
    &template_chartdatarole_define_class, &template_barchart_define_class,
    &template_piechart_define_class,      &template_mapchart_define_class,
    &template_chartdata_define_class,     &template_plot_define_class,
    &template_box_define_class,           &template_highlow_define_class,
    &template_scatter3d_define_class,     &template_surface_define_class,
    &template_contour_define_class,       &template_refline_define_class,
    &template_radar_define_class,         &template_areabar_define_class,
    &template_pattern_define_class,       &template_symbol_define_class,
    &template_kpi_define_class,           &template_tile_define_class};
// Only the lengths are compared. Two swapped entries still compile and would define the wrong
// class: the part "Statgraph" is found at 1, so entry 1 must be the statgraph constructor.
static_assert(std::size(kTemplateConstructors) == std::size(kTemplateParts),
              "graph template constructors must stay in step with their class parts");

// In step with kGraphViewFamilies.
constexpr ClassConstructor kGraphViewConstructors[] = {
    &monospace_graph_view_define_class, &html_graph_view_define_class,
    &rtf_graph_view_define_class,       &measured_graph_view_define_class,
    &markup_graph_view_define_class,    &printer_graph_view_define_class,
    &graph_view_define_class,           &gendoc_graph_view_define_class,
    &script_graph_view_define_class};
// Families and constructors pair by place, not by name: RPX is found at 6 and gets the plain
// graph_view constructor.
static_assert(std::size(kGraphViewConstructors) == std::size(kGraphViewFamilies),
              "graph view constructors must stay in step with their families");

// The class part has already matched "graph_view" when this runs, so only the family is left to
// decide.
Status graph_view_request(ClassRequest* request) {
  const int32_t i = class_part_index(kGraphViewFamilies, std::size(kGraphViewFamilies),
                                     request->family_text, request->family_length);
  // A negative index means the family is not in the list, so the table may be read only from 0 up.
  if (i >= 0) return kGraphViewConstructors[i](request);
  message_issue(kMessageGroup, kUnknownViewFamily,
                {{request->family_text, request->family_length}});
  return ST_UNKNOWN_CLASS;
}

}  // namespace

Status graph_handle_class_request(int32_t flag, ClassRequest** request_cell) {
  // The note comes before the flag test, so it is made on every call, whichever kind it is.
  host_component_note(kComponentNoteId, kComponentNoteText, 1);
  // This path returns before request_cell is looked at, so a null cell does no harm here.
  if (flag == 0) {
    host_function_vector_publish(kConverterVectorId, &kGraphConverterTable, g_module_data);
    return ST_OK;
  }
  // Both the cell and the pointer in it must be set before a field of the request is read.
  if (request_cell == nullptr || *request_cell == nullptr) return ST_ARG_REJECTED;
  ClassRequest* request = *request_cell;
  const char* part = request->class_text;
  const uint32_t length = request->class_length;
  // A template family with a part that is not in the list is not refused here but falls through to
  // the tests below, so "template" with "graph_image" still reaches the image constructor.
  if (class_part_equal(request->family_text, request->family_length, kTemplateFamily)) {
    const int32_t i = class_part_index(kTemplateParts, std::size(kTemplateParts), part, length);
    if (i >= 0) return kTemplateConstructors[i](request);
  }
  if (class_part_equal(part, length, kGraphViewPart)) return graph_view_request(request);
  // The part "graph" alone is not enough: with a family other than PRINTER the request goes on to
  // the unknown answer.
  if (class_part_equal(part, length, kPrinterGraphPart) &&
      class_part_equal(request->family_text, request->family_length, kPrinterFamily)) {
    return printer_graph_define_class(request);
  }
  if (class_part_equal(part, length, kGraphImagePart)) return graph_image_define_class(request);
  // The length leaves out the terminating null, giving 8 for the module text with its trailing
  // blank.
  return class_request_unknown(request, kModuleText, sizeof kModuleText - 1);
}

namespace {
constexpr ModuleFrameSpec kFrame = {
    .name = "qorgraf ",
    .component_area = "graph",
    .module_value = 0x47524146,
    .dispatcher = &graph_handle_class_request,
    .notice = "qorgraf: graph templates, graph conversion and graph views.",
    .coded_text = "",
    .second_value = 0};
}  // namespace

}  // namespace qor::graph

// The macro stands at global scope, so it needs the full name; members of the unnamed namespace
// can be reached through qor::graph within this source file.
QOR_MODULE_EXPORTS(::qor::graph::kFrame)
