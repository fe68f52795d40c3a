#include "host/media/graph_render.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "host/internal.h"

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

constexpr int kMargin = 10;

// The bars' boxes: equal widths across the image, heights by value.
std::vector<GraphArea> layout(const GraphDescription& graph, int width, int height) {
  std::vector<GraphArea> areas;
  const size_t n = graph.bars.size();
  if (n == 0) return areas;
  double top = 0;
  for (const GraphBar& b : graph.bars) top = std::max(top, b.value);
  const double slot = static_cast<double>(width - 2 * kMargin) / static_cast<double>(n);
  const double room = height - 2 * kMargin;
  for (size_t i = 0; i < n; ++i) {
    const GraphBar& b = graph.bars[i];
    const double v = top > 0 && b.value > 0 ? b.value / top : 0;
    GraphArea a;
    a.x0 = kMargin + slot * static_cast<double>(i) + slot * 0.125;
    a.x1 = kMargin + slot * static_cast<double>(i + 1) - slot * 0.125;
    a.y1 = height - kMargin;
    a.y0 = a.y1 - room * v;
    char value[32];
    std::snprintf(value, sizeof value, "%.15g", b.value);
    a.text = b.label + "=" + value;
    areas.push_back(a);
  }
  return areas;
}

std::string svg_text(const GraphDescription& graph, const std::vector<GraphArea>& areas, int width,
                     int height) {
  char head[256];
  std::snprintf(head, sizeof head,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "
                "xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\">\n",
                width, height, width, height);
  std::string out = head;
  out += "<title>" + xml_escape(graph.title) + "</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
  for (const GraphArea& a : areas) {
    char rect[256];
    std::snprintf(rect, sizeof rect,
                  "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#336699\">",
                  a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
    out += rect;
    out += "<title>" + xml_escape(a.text) + "</title></rect>\n";
  }
  return out + "</svg>\n";
}

bool write_file(const std::string& path, const std::string& bytes, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    if (f != nullptr) std::fclose(f);
    *error = "the file " + path + " cannot be written";
    return false;
  }
  return std::fclose(f) == 0 || (*error = "the file " + path + " cannot be written", false);
}

bool write_svgz(const std::string& path, const std::string& text, std::string* error) {
  gzFile f = gzopen(path.c_str(), "wb9");
  if (f == nullptr) {
    *error = "the file " + path + " cannot be written";
    return false;
  }
  const int n = gzwrite(f, text.data(), static_cast<unsigned>(text.size()));
  const int closed = gzclose(f);
  if (n != static_cast<int>(text.size()) || closed != Z_OK) {
    *error = "the file " + path + " cannot be written";
    return false;
  }
  return true;
}

bool write_png(const std::string& path, const std::vector<GraphArea>& areas, int width, int height,
               std::string* error) {
  std::vector<png_byte> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0xFF);
  for (const GraphArea& a : areas) {
    for (int y = static_cast<int>(a.y0); y < static_cast<int>(a.y1) && y < height; ++y) {
      for (int x = static_cast<int>(a.x0); x < static_cast<int>(a.x1) && x < width; ++x) {
        png_byte* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = 0x33;
        p[1] = 0x66;
        p[2] = 0x99;
      }
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = "the file " + path + " cannot be written";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
      png_write_row(png, &pixels[static_cast<size_t>(y) * width * 3]);
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    *error = "the file " + path + " cannot be written";
    return false;
  }
  return true;
}

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

GraphFormat graph_format_of(std::string_view device) {
  const std::string d = upper(device);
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
  *areas = layout(graph, width, height);
  switch (format) {
    case GraphFormat::Svg:
      return write_file(path, svg_text(graph, *areas, width, height), error);
    case GraphFormat::Svgz:
      return write_svgz(path, svg_text(graph, *areas, width, height), error);
    default:
      return write_png(path, *areas, width, height, error);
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
