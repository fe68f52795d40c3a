// The symbol step of the plot converter: each chart's symbol and pattern
// templates and its interpolation, symbol, point-label, area and bubble
// attributes.
#pragma once
#include <cstdint>

#include "common/abi/graph_procs.h"

namespace qor::graph {

// What the charts of one plot conversion share.
struct CurveCallState {
  int32_t chart_counter = 0;
  int32_t running_symbol = 0;
  int32_t point_label = 0;
  int32_t area_left = 0;
  bool highlow_box = false;
};

bool curve_symbol_in_use(const CurveControl* c, int32_t u);
char curve_symbol_letter(const CurveControl* c, int32_t u);
// The chart kind of an interpolation letter: HighLow (C, H, K), Box (S, X)
// or Plot.
int32_t curve_chart_kind(char letter);
// The box percentile of an interpolation text ("BOX25" 25, "BOXT" -1).
int32_t curve_box_percentile(const char* text8);
// Symbol `u` (within the table) for a request without a third variable.
void curve_symbols_ungrouped(CurveControl* c, const PlotStatement* st, void* root, void* chart,
                             int32_t u, CurveCallState* call);
// A request with a third variable: grouped symbols or the bubble form.
void curve_symbols_grouped(CurveControl* c, const PlotStatement* st, void* root, void* chart,
                           const GroupVariableSlot* z, CurveCallState* call);

}  // namespace qor::graph
