// The chart kinds, each derived from the chart base (box and high-low from the plot).
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::graph {

// The dispatcher keeps the address of each of these functions in its constructor table, so they
// must all keep the one signature that ClassConstructor asks for.
Status template_barchart_define_class(ClassRequest* request);
Status template_piechart_define_class(ClassRequest* request);
Status template_mapchart_define_class(ClassRequest* request);
Status template_plot_define_class(ClassRequest* request);
// The order of these declarations has no effect; which class a request gets depends on the order
// of the dispatcher's tables.
Status template_box_define_class(ClassRequest* request);
Status template_highlow_define_class(ClassRequest* request);
Status template_scatter3d_define_class(ClassRequest* request);
Status template_surface_define_class(ClassRequest* request);
Status template_contour_define_class(ClassRequest* request);
Status template_radar_define_class(ClassRequest* request);
Status template_areabar_define_class(ClassRequest* request);
Status template_kpi_define_class(ClassRequest* request);
Status template_tile_define_class(ClassRequest* request);

}  // namespace qor::graph
