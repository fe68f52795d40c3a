// The host's stand-in graph renderer: a bar chart of labelled values drawn
// as a real image file (PNG through libpng, SVG, SVGZ through zlib), with
// one clickable area per bar. The graphs a run holds: the one pending for a
// document, and stored graphs by their dotted name.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/media/chart_draw.h"

namespace qor::host {

struct GraphBar {
  std::string label;
  double value = 0;
};

struct GraphDescription {
  std::string title;
  std::vector<GraphBar> bars;
  bool border = false;
};

// One bar's area in pixels, corners (x0, y0) and (x1, y1), and its text.
struct GraphArea {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string text;
};

enum class GraphFormat { Png, Svg, Svgz };

// The format a device name asks for (PNG for any other device).
GraphFormat graph_format_of(std::string_view device);
const char* graph_format_type(GraphFormat format);  // "png", "svg", "svgz"

// Draws the graph into `path`; the areas in bar order. False with the
// reason in `error`.
bool graph_render(const GraphDescription& graph, GraphFormat format, const std::string& path,
                  int width, int height, std::vector<GraphArea>* areas, std::string* error);

// The graph pending for a document (the driver's `graph` line) and the
// stored graphs (`graph LIB.CATALOG.ENTRY ...`).
void graph_pending_set(void* document, const GraphDescription& graph);
bool graph_pending_take(void* document, GraphDescription* out);
void graph_stored_set(std::string_view name, const GraphDescription& graph);
bool graph_stored_get(std::string_view name, GraphDescription* out);
void graphs_clear();

// A renderer that stands in for the drawing behind 5729 (benchmarks and
// tests): it answers the method's records itself. Null puts the host's back.
using GraphRendererOverride = int32_t (*)(void* document, int32_t count, void* args);
void graph_renderer_override(GraphRendererOverride renderer);
GraphRendererOverride graph_renderer_current();

}  // namespace qor::host
