/*
 * Defines the constant table through which the template converters are reached by position. Entry
 * 0 is the local function, which drops its first argument and forwards the other three to a host
 * function vector.
 */
#include "graph/convert/converter_table.h"

#include "common/host.h"

namespace qor::graph {

// Constant data: the module never writes it.
constexpr GraphConverterTable kGraphConverterTable = {
    {0, 0, 0, 0},
    {&converter_table_entry0, &tally_to_template, &curve_to_template, &terrain_to_template,
     &axis_statement_to_template, &legend_statement_to_template, &isoline_to_template,
     &atlas_to_template, &annotate_observation_to_template, &rosette_to_template,
     &widecol_to_template, &combo_to_template, &meter_to_template, &mosaic_to_template}};

Status converter_table_entry0(void*, void* a, void* b, void* c) {
  return host_function_vector_call(kConverterVectorId, a, b, c);
}

}  // namespace qor::graph
