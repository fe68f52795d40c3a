/*
 * Turns a list of labelled bars into an image file with a clickable area per bar, and holds the
 * graph descriptions of a run. graph_render builds a chart model from the bars and draws it once;
 * the areas and the file both come from that one drawing, so they agree. Descriptions wait in two
 * maps under one mutex: a pending one is moved out by the first take for its document, while a
 * stored one is copied on each get and stays until it is replaced or graphs_clear runs. The
 * renderer override lives apart from both, outside that mutex.
 */
#include "host/media/graph_render.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "host/internal.h"
#include "host/media/chart_draw.h"

namespace qor::host {
namespace {

struct Graphs {
  std::mutex mutex;
  std::map<void*, GraphDescription> pending;
  std::map<std::string, GraphDescription> stored;  // upper-case names
};
Graphs& graphs() {
  static Graphs g;
  return g;
}

bool write_svgz(const std::string& path, const std::string& text, std::string* error) {
  gzFile f = gzopen(path.c_str(), "wb9");
  if (f == nullptr) {
    *error = "the file " + path + " cannot be written";
    return false;
  }
  const int n = gzwrite(f, text.data(), static_cast<unsigned>(text.size()));
  const int closed = gzclose(f);
  // gzclose writes out what zlib still buffers, so a write error may show up there first; both
  // results have to be good.
  if (n != static_cast<int>(text.size()) || closed != Z_OK) {
    *error = "the file " + path + " cannot be written";
    return false;
  }
  return true;
}

}  // namespace

GraphFormat graph_format_of(std::string_view device) {
  const std::string d = upper(device);
  // Tested before the prefix, which "SVGZ" matches too; a device such as "svg11" ends up as plain
  // Svg.
  if (d == "SVGZ") return GraphFormat::Svgz;
  if (d.rfind("SVG", 0) == 0) return GraphFormat::Svg;
  return GraphFormat::Png;
}

const char* graph_format_type(GraphFormat format) {
  switch (format) {
    case GraphFormat::Svg:
      return "svg";
    case GraphFormat::Svgz:
      return "svgz";
    default:
      return "png";
  }
}

bool graph_render(const GraphDescription& graph, GraphFormat format, const std::string& path,
                  int width, int height, std::vector<GraphArea>* areas, std::string* error) {
  if (width < 1 || height < 1 || width > 10000 || height > 10000) {
    *error = "its size is not one an image can have";
    return false;
  }
  std::vector<std::string> labels;
  std::vector<double> values;
  for (const GraphBar& b : graph.bars) {
    labels.push_back(b.label);
    values.push_back(b.value);
  }
  ChartModel model = chart_of_values(graph.title, labels, values);
  model.width = width;
  model.height = height;
  const Drawing drawing = chart_draw(model);
  areas->clear();
  size_t bar = 0;
  for (const Mark& m : drawing.marks) {
    // Marks without an area are passed over, and the n-th one kept is paired with the n-th bar, so
    // chart_draw has to emit them in bar order.
    if (!m.area || m.shape != MarkShape::Rect) continue;
    const GraphBar& b = graph.bars[bar++];
    GraphArea a;
    a.x0 = m.xy[0];
    a.y0 = m.xy[1];
    // A Rect holds x, y, width and height: 10, 20, 30, 40 gives the corners (10, 20) and (40, 60).
    a.x1 = m.xy[0] + m.xy[2];
    a.y1 = m.xy[1] + m.xy[3];
    a.text = b.label + "=" + chart_number_text(b.value);
    areas->push_back(std::move(a));
  }
  switch (format) {
    case GraphFormat::Svg:
      return file_write_all(path, drawing_svg(drawing), error);
    case GraphFormat::Svgz:
      return write_svgz(path, drawing_svg(drawing), error);
    default:
      return drawing_png(drawing, path, error);
  }
}

void graph_pending_set(void* document, const GraphDescription& graph) {
  std::lock_guard lock(graphs().mutex);
  graphs().pending[document] = graph;
}

bool graph_pending_take(void* document, GraphDescription* out) {
  std::lock_guard lock(graphs().mutex);
  auto it = graphs().pending.find(document);
  if (it == graphs().pending.end()) return false;
  *out = std::move(it->second);
  // The entry goes with the take, so a second take for the same document returns false.
  graphs().pending.erase(it);
  return true;
}

void graph_stored_set(std::string_view name, const GraphDescription& graph) {
  std::lock_guard lock(graphs().mutex);
  graphs().stored[upper(name)] = graph;
}

bool graph_stored_get(std::string_view name, GraphDescription* out) {
  std::lock_guard lock(graphs().mutex);
  auto it = graphs().stored.find(upper(name));
  if (it == graphs().stored.end()) return false;
  *out = it->second;
  return true;
}

namespace {
GraphRendererOverride& renderer_cell() {
  static GraphRendererOverride renderer = nullptr;
  return renderer;
}
}  // namespace

void graph_renderer_override(GraphRendererOverride renderer) {
  renderer_cell() = renderer;
}

GraphRendererOverride graph_renderer_current() {
  return renderer_cell();
}

void graphs_clear() {
  std::lock_guard lock(graphs().mutex);
  graphs().pending.clear();
  graphs().stored.clear();
}

}  // namespace qor::host
