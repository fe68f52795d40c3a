// The host's one graph renderer: a chart model laid out as a drawing (its
// marks in drawing order), kept in the drawing form of docs/graph-render.md,
// and written as PNG (cairo), SVG (a writer of ours), GIF (giflib), an
// image map of XHTML areas, or a text chart.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/media/chart_model.h"

namespace qor::host {

enum class MarkShape : uint8_t { Rect, Path, Circle, Polyline, Text };

// One mark. Numbers by shape: Rect x y width height; Circle cx cy radius;
// Path the corners of a closed outline (x y pairs); Polyline its points;
// Text x y size (the baseline's start, middle or end by `anchor`).
struct Mark {
  MarkShape shape = MarkShape::Rect;
  uint32_t colour = 0;  // 0xRRGGBB
  bool fill = true;
  bool area = false;   // a bar, slice, point or region: an area of the map
  int32_t anchor = 0;  // texts: 0 start, 1 middle, 2 end
  std::vector<double> xy;
  std::string text;  // a text's characters, or the area's alt and title
  std::string link;
};

struct Drawing {
  int32_t width = 0, height = 0;
  std::vector<Mark> marks;
};

Drawing chart_draw(const ChartModel& model);

// The drawing form: a text of one line per mark.
std::string drawing_form_write(const Drawing& drawing);
bool drawing_form_read(const char* data, size_t size, Drawing* drawing, std::string* error);
// The first bytes of every drawing form.
inline constexpr char kDrawingFormMagic[] = "QORDRAW ";

std::string drawing_svg(const Drawing& drawing);
bool drawing_png(const Drawing& drawing, const std::string& path, std::string* error);
bool drawing_gif(const Drawing& drawing, const std::string& path, std::string* error);
// One XHTML <area .../> line per mark that is an area, in drawing order.
std::string drawing_map(const Drawing& drawing);
// A text chart: a line of characters per bar scaled to 60 columns with
// category and value; other kinds as a table of values.
std::string chart_text(const ChartModel& model);

// A text with <, >, & and " written as XML entities.
std::string xml_escape(std::string_view text);

// Writes bytes to a file; false with a reason when it cannot.
bool file_write_all(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace qor::host
