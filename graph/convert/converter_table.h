// The graph module's converter table: the entry points through which the
// classic graph procedures reach the converters. The dispatcher publishes it
// on its load-time call.
#pragma once
#include "common/abi/graph_procs.h"
#include "common/abi/module_frame.h"

namespace qor::graph {

extern const GraphConverterTable kGraphConverterTable;

// Entry 0: drops its first argument and hands the other three to the host's
// function vector 0x40115, returning what the host returns.
Status converter_table_entry0(void* first, void* a, void* b, void* c);

// Entries 1 to 13, one per classic graph procedure or statement.
Status tally_to_template(void* control, void*, void*, void*);
void tally_axis_style_align(void* first, void* second, void* group, int32_t plain, int32_t flat);
Status curve_to_template(void* control, void*, void*, void*);
Status terrain_to_template(void* control, void* names, void*, void*);
Status axis_statement_to_template(void* a, void* b, void* c, void* d);
Status legend_statement_to_template(void* a, void* b, void* c, void* d);
Status isoline_to_template(void* control, void*, void*, void*);
Status atlas_to_template(void* control, void*, void*, void*);
// The level attributes of a map's response role.
void map_role_levels(void* role, void* chart, const MapStatement& s, const MapControl& c,
                     const MapResponse& response, MapLevels* levels, bool flag);
Status annotate_observation_to_template(void* observation, void* second, void*, void*);
Status rosette_to_template(void* control, void*, void*, void*);
Status widecol_to_template(void* control, void*, void*, void*);
Status combo_to_template(void* control, void*, void*, void*);
// The bar-line converter's second response axis and shared axis lines.
void combo_second_response_axis(ComboControl* c, void* root, void* chart, int32_t scale,
                                int32_t flags);
void axis_line_style_share(void* first, void* second);
Status meter_to_template(void* control, void*, void*, void*);
Status mosaic_to_template(void* control, void*, void*, void*);

}  // namespace qor::graph
