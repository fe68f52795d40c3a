// The body of the graph description: view, section, body, the graph with
// its size and angles, titles, chart areas with walls and border, charts
// routed by their type, axes, annotations and legends.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/abi/graph_charts.h"
#include "common/abi/graph_describe.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/media.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "graph/describe/describe_events.h"
#include "graph/describe/describe_names.h"
#include "graph/describe/describe_write.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

// Writes a graph description as a run of element events: attributes are put into the view's shared
// attribute list first and then go out with the next element. gendoc_write_body hands over to
// write_body, which reads the template once into a BodyAttrs and passes it to the helpers for
// size, walls and border. Chart, axis, annotation and legend writers are invoked as methods on the
// view. Pairs therefore have to be put directly before the element they belong to, and the list is
// cleared after charts and annotations. A negative status ends the run at the step that returned
// it.
constexpr int16_t GA_TITLE = 292;
constexpr int16_t GA_TWO_D = 1822;
constexpr int16_t GA_TILT = 2448, GA_ROTATE = 2449, GA_TILT_GIVEN = 2789, GA_ROTATE_GIVEN = 2790;
constexpr int16_t GA_ROTATE_Z = 1494;
constexpr int16_t GA_FRAME = 676;
constexpr int16_t GA_STYLE_BY = 1724;
constexpr int16_t GA_WALL_IMAGE = 2652;
constexpr int16_t GA_LINE_STYLE = 1716;
constexpr int16_t GA_LINE_WIDTH = 2079;
constexpr int16_t GA_BORDER_COLOUR = 1987;
constexpr int16_t OA_SCALE = 3351;
// Compared exactly with the stored angle, so 720 itself can't be written as a rotation, while 0
// can.
constexpr double kRotationNotSet = 720;
constexpr int32_t kChartMap = 5, kChartAreaBar = 12, kChartGauge = 13, kChartBarLine = 15;

// The writer slot of each ChartType; 0: none.
constexpr int32_t kChartWriters[] = {0,    1607, 1606, 1609, 1608, 1610, 1606, 2282,
                                     2282, 1608, 3017, 0,    3119, 4811, 4823, 1606};
// write_charts bounds the type by this table's size and treats anything beyond it as having no
// writer, so a new ChartType needs a new entry here or its charts are dropped without an error.
static_assert(std::size(kChartWriters) == 16, "one writer per ChartType 0 to 15");

Status call0(void* object, int32_t method) {
  return invoke_method(object, nullptr, method, 0, nullptr);
}

// Template values copied out once. The strings are borrowed pointers that nothing here frees.
// write_body zero-fills the struct, so without a template the pointers are null and the flags are
// 0.
struct BodyAttrs {
  HostString* label;
  HostString* title;
  int32_t axis_count;
  int32_t two_d;
  double tilt, rotate;
  // Say whether the tilt and rotate above are written at all; a value of 0 with its flag set still
  // goes out.
  int32_t tilt_given, rotate_given;
  int32_t orientation;
  int32_t drill_down;
  // When present, it also hides the back wall in write_walls.
  HostString* background;
  HostString* wall_colour;
  HostString* wall_image;
  int32_t image_fit;
  int32_t border;
  int32_t frame;
  // X, Y and Z in that order, used only when the first chart is a map.
  double rotation[3];
  // Used only for the RTF destination; other destinations take their size from the output object.
  int32_t width, height;
};

// Fills the struct from two attribute reads. Both must succeed before the first field is assigned,
// so on failure the caller's struct is unchanged. An attribute has to be added to a batch with its
// type before it is looked up in that same batch.
Status read_body_attrs(void* templ, BodyAttrs* a) {
  GraphAttrs t1;
  t1.add(DA_DESCRIPTION, AT_STRING)
      .add(GA_TITLE, AT_STRING)
      .add(GA_AXIS_COUNT, AT_INT)
      .add(GA_TWO_D, AT_INT)
      .add(GA_TILT, AT_DOUBLE)
      .add(GA_ROTATE, AT_DOUBLE)
      .add(GA_TILT_GIVEN, AT_INT)
      .add(GA_ROTATE_GIVEN, AT_INT)
      .add(GR_ORIENTATION, AT_INT)
      .add(GA_LINKS, AT_INT)
      .add(GA_OPT_IMAGE, AT_STRING)
      .add(GA_WALL_COLOUR, AT_STRING)
      .add(GA_WALL_IMAGE, AT_STRING)
      .add(GA_BACKGROUND_PLACEMENT, AT_INT)
      .add(GA_LEGEND_BORDER, AT_INT)
      .add(GA_FRAME, AT_INT);
  Status s = t1.read(templ);
  if (s < 0) return s;
  GraphAttrs t2;
  t2.add(GA_ROTATE_X, AT_DOUBLE)
      .add(GA_ROTATE_Y, AT_DOUBLE)
      .add(GA_ROTATE_Z, AT_DOUBLE)
      .add(GA_OPT_WIDTH, AT_INT)
      .add(GA_OPT_HEIGHT, AT_INT);
  if ((s = t2.read(templ)) < 0) return s;
  const auto str = [](const GraphAttrs& g, int16_t id) {
    return static_cast<HostString*>(g.find(id).as_ptr());
  };
  a->label = str(t1, DA_DESCRIPTION);
  a->title = str(t1, GA_TITLE);
  a->axis_count = t1.i(GA_AXIS_COUNT);
  a->two_d = t1.i(GA_TWO_D);
  a->tilt = t1.find(GA_TILT).as_double();
  a->rotate = t1.find(GA_ROTATE).as_double();
  a->tilt_given = t1.i(GA_TILT_GIVEN);
  a->rotate_given = t1.i(GA_ROTATE_GIVEN);
  a->orientation = t1.i(GR_ORIENTATION);
  a->drill_down = t1.i(GA_LINKS);
  a->background = str(t1, GA_OPT_IMAGE);
  a->wall_colour = str(t1, GA_WALL_COLOUR);
  a->wall_image = str(t1, GA_WALL_IMAGE);
  a->image_fit = t1.i(GA_BACKGROUND_PLACEMENT);
  a->border = t1.i(GA_LEGEND_BORDER);
  a->frame = t1.i(GA_FRAME);
  a->rotation[0] = t2.find(GA_ROTATE_X).as_double();
  a->rotation[1] = t2.find(GA_ROTATE_Y).as_double();
  a->rotation[2] = t2.find(GA_ROTATE_Z).as_double();
  a->width = t2.i(GA_OPT_WIDTH);
  a->height = t2.i(GA_OPT_HEIGHT);
  return ST_OK;
}

// Finds the size in pixels by destination. RTF uses the template's width and height, with 500 by
// 375 standing in, separately, for values of 0 or less. Others ask the output object, and MEA then
// takes the output's scale back out.
Status graph_size(GraphViewInstance* v, const BodyAttrs& a, double* w, double* h) {
  // The name comes as address and length; a null address is replaced so that the view has a valid
  // pointer.
  const std::string_view destination(
      v->gendoc.destination_name.address != nullptr ? v->gendoc.destination_name.address : "",
      v->gendoc.destination_name.length);
  if (destination == "RTF") {
    *w = a.width > 0 ? a.width : 500;
    *h = a.height > 0 ? a.height : 375;
    return ST_OK;
  }
  void* output = graph_view_host(v)->output_object;
  ArgRecord size[2] = {arg_double(GA_OPT_WIDTH, 0), arg_double(GA_OPT_HEIGHT, 0)};
  Status s = invoke_method(output, nullptr, MID_IMAGE_PIXEL_SIZE, 2, size);
  if (s < 0) return s;
  *w = size[0].as_double();
  *h = size[1].as_double();
  if (destination == "MEA") {
    ArgRecord scale = arg_empty(OA_SCALE, AT_DOUBLE);
    if ((s = object_get_attributes(output, 1, &scale)) < 0) return s;
    const double p = scale.as_double();
    // The scale is a percentage: at 200 a width of 800 becomes 800 / 2 = 400. 100 would change
    // nothing and 0 would divide by zero, so both are passed over.
    if (p != 0 && p != 100) {
      *w /= p / 100;
      *h /= p / 100;
    }
  }
  return ST_OK;
}

// Brings a size into int32_t range before the cast, which would be undefined for values outside
// it. NaN, infinity and negatives become 0, larger values stop at 2147483647, and fractions are
// cut off: 374.9 gives 374.
Status put_size(void* list, std::string_view name, double value) {
  const double whole = std::isfinite(value) ? std::max(value, 0.0) : 0.0;
  return put_pixel_attribute(list, name, static_cast<int32_t>(std::min(whole, 2147483647.0)));
}

// Starts with everything shown; axes can only take a part away, so their order doesn't matter.
struct WallState {
  bool side = true, floor = true, back = true, line = true;
};

// Writes the walls and then the chart border line. The axes decide which walls are hidden, the
// template gives the fill, and one plain case gets by without a Walls element. Called only when
// the view has axes.
Status write_walls(void* view, GraphViewInstance* v, const BodyAttrs& a) {
  void* list = v->gendoc.attribute_list;
  WallState m;
  for (int32_t i = 0; i < v->base.axis_count; ++i) {
    GraphAttrs x;
    x.add(GA_CHART_KIND, AT_INT).add(GA_AXIS_NO_WALL, AT_INT).add(GA_LINE_STYLE, AT_INT);
    const Status s = x.read(v->base.axes[i].axis);
    if (s < 0) return s;
    const int32_t k = x.i(GA_CHART_KIND);
    const bool e = x.i(GA_AXIS_NO_WALL) != 0;
    if (k == 2 && e) m.back = false;
    // Orientation swaps the walls that axis kinds 1 and 9 stand for. A kind 9 axis without a wall
    // hides the side at orientation 0 and the floor otherwise; kind 2 governs the back in both
    // cases.
    if (a.orientation == 0) {
      if (k == 9 && e) m.side = false;
      if (k == 1 && e) m.floor = false;
    } else {
      if (k == 1 && e) m.side = false;
      if (k == 9 && e) m.floor = false;
    }
    if ((k == 1 || k == 9) && x.i(GA_LINE_STYLE) == 0) m.line = false;
  }
  char cx[20];
  std::string_view colour;
  // The wall colour needs a frame. It is also dropped in a 2D graph when an axis of kind 1 or 9
  // has line style 0.
  const bool colour_applies =
      a.frame != 0 && a.wall_colour != nullptr && !(!m.line && a.two_d != 0);
  Status s = ST_OK;
  if (colour_applies) {
    // Cuts the text to 20 characters, the size of cx.
    const std::string_view text = graph_string_text(a.wall_colour).substr(0, 20);
    if ((s = colour_to_cx(view, text, cx, sizeof cx, &colour)) < 0) return s;
  }
  char image_buffer[1024];
  std::string_view image;
  if (a.wall_image != nullptr) {
    const std::string_view text = graph_string_text(a.wall_image).substr(0, 1024);
    if (!text.empty() &&
        (s = image_file_text(view, v, text, image_buffer, sizeof image_buffer, &image)) < 0) {
      return s;
    }
  }
  const bool has_image = a.wall_image != nullptr;
  // With no fill, a frame, no background, a 3D graph and all three walls shown, there is nothing
  // to say about single walls, so only a hidden border line is written.
  if (!colour_applies && !has_image && a.frame != 0 && a.background == nullptr && a.two_d == 0 &&
      m.side && m.floor && m.back) {
    if ((s = put_text_attribute(list, "LineVisible", "false")) < 0) return s;
    if ((s = fire_empty_element(v, "ChartBorderLine")) < 0) return s;
    return ST_OK;
  }
  if ((s = fire_element_start(v, "Walls")) < 0) return s;
  // The order is floor, back, side, and must match kWallNames, which is indexed from 1 while this
  // array starts at 0.
  const bool hidden[3] = {!m.floor, !m.back || a.background != nullptr, !m.side};
  for (int32_t w = 1; w <= 3; ++w) {
    // A visible wall with no fill needs no element. A hidden one does, as it must carry
    // WallVisible "false".
    if (!hidden[w - 1] && !colour_applies && !has_image) continue;
    if (hidden[w - 1] && (s = put_text_attribute(list, "WallVisible", "false")) < 0) return s;
    if ((s = fire_element_with_attributes(v, "Wall", kWallNames[w])) < 0) return s;
    if (has_image) {
      if ((s = put_text_attribute(list, "FillFile", image)) < 0) return s;
      if ((s = put_text_attribute(list, "FillType", kFillTypeNames[kFillImage])) < 0) return s;
      if ((s = put_text_attribute(list, "FitStyle", a.image_fit != 0 ? "Repeat" : "Fit")) < 0) {
        return s;
      }
    }
    if (colour_applies && (s = put_text_attribute(list, "FillColor", colour)) < 0) return s;
    // The fill pairs put above belong to this Background element inside the wall, not to the Wall
    // itself, which has already been started.
    if ((has_image || colour_applies) && (s = fire_empty_element(v, "Background")) < 0) return s;
    if ((s = fire_element_finish(v, "Wall")) < 0) return s;
  }
  if ((s = fire_element_finish(v, "Walls")) < 0) return s;
  // The chart border.
  if (a.frame != 0 && a.two_d != 0) {
    int32_t visible = 0, style = 0, thickness = 0;
    HostString* border_colour = nullptr;
    bool no_line = false;
    // Runs backwards so that the lowest axis wins. Visibility, style and thickness end up as those
    // of axis 0, while the colour comes from the lowest axis that has one: with none on axis 0,
    // red on 1 and blue on 2, the result is red.
    for (int32_t i = v->base.axis_count - 1; i >= 0; --i) {
      GraphAttrs x;
      x.add(GA_AXIS_GIVEN, AT_INT)
          .add(GA_BORDER_COLOUR, AT_STRING)
          .add(GA_LINE_STYLE, AT_INT)
          .add(GA_LINE_WIDTH, AT_INT);
      if ((s = x.read(v->base.axes[i].axis)) < 0) return s;
      auto* c = static_cast<HostString*>(x.find(GA_BORDER_COLOUR).as_ptr());
      if (c != nullptr) border_colour = c;
      visible = x.i(GA_AXIS_GIVEN);
      style = x.i(GA_LINE_STYLE);
      thickness = x.i(GA_LINE_WIDTH);
      // Kept apart from style because a later pass overwrites style, whereas one axis without a
      // line must count whatever its position.
      if (style <= 0) no_line = true;
    }
    // An axis without a line takes the border's line away for this graph
    // alone; the template keeps its frame.
    if (no_line) style = 0;
    if (border_colour != nullptr) {
      const std::string_view text = graph_string_text(border_colour).substr(0, 20);
      std::string_view c;
      // An empty text or one starting with a blank counts as no colour, and LineColor is left out.
      if (!text.empty() && text[0] != ' ') {
        // Reuses the buffer given to the wall colour, which is possible only because the walls are
        // already written.
        if ((s = colour_to_cx(view, text, cx, sizeof cx, &c)) < 0) return s;
        if (!c.empty() && (s = put_text_attribute(list, "LineColor", c)) < 0) return s;
      }
    }
    // A value of 0 gives a visible line with no style or thickness, even if an axis has no line.
    // Otherwise the style must be a known name of at least 1, and a thickness of 1 or less is left
    // out.
    if (visible == 0) {
      s = put_text_attribute(list, "LineVisible", "true");
    } else if (!kLineStyleNames.holds(style) || style < 1) {
      s = put_text_attribute(list, "LineVisible", "false");
    } else {
      s = put_text_attribute(list, "LineStyle", kLineStyleNames[style]);
      if (s >= 0 && thickness > 1) s = put_pixel_attribute(list, "LineThickness", thickness);
      if (s >= 0) s = put_text_attribute(list, "LineVisible", "true");
    }
  } else {
    s = put_text_attribute(list, "LineVisible", "false");
  }
  if (s < 0) return s;
  return fire_empty_element(v, "ChartBorderLine");
}

// Writes the border line and back wall when the first chart is of type 12. With a frame, the wall
// appears only if it has a colour. Without one, the wall is always written: filled if there is a
// colour, marked as not visible if there is none.
Status write_area_bar_frame(void* view, GraphViewInstance* v, const BodyAttrs& a) {
  void* list = v->gendoc.attribute_list;
  char cx[20];
  std::string_view colour;
  Status s = ST_OK;
  if (a.wall_colour != nullptr) {
    const std::string_view text = graph_string_text(a.wall_colour).substr(0, 20);
    if ((s = colour_to_cx(view, text, cx, sizeof cx, &colour)) < 0) return s;
  }
  // Reads colour by reference, so it is called only where a wall colour exists and has been
  // converted.
  const auto background = [&]() -> Status {
    Status r = put_text_attribute(list, "FillColor", colour);
    return r < 0 ? r : fire_empty_element(v, "Background");
  };
  if (a.frame != 0) {
    if ((s = put_text_attribute(list, "LineVisible", "true")) < 0) return s;
    if ((s = fire_empty_element(v, "ChartBorderLine")) < 0) return s;
    if (a.wall_colour == nullptr) return ST_OK;
    if ((s = fire_element_start(v, "Walls")) < 0) return s;
    if ((s = fire_element_with_attributes(v, "Wall", "Back")) < 0) return s;
    if ((s = background()) < 0) return s;
    if ((s = fire_element_finish(v, "Wall")) < 0) return s;
    return fire_element_finish(v, "Walls");
  }
  if ((s = put_text_attribute(list, "LineVisible", "false")) < 0) return s;
  if ((s = fire_element_start(v, "Walls")) < 0) return s;
  if (a.wall_colour == nullptr && (s = put_text_attribute(list, "WallVisible", "false")) < 0) {
    return s;
  }
  if ((s = fire_element_with_attributes(v, "Wall", "Back")) < 0) return s;
  if (a.wall_colour != nullptr && (s = background()) < 0) return s;
  if ((s = fire_element_finish(v, "Wall")) < 0) return s;
  return fire_element_finish(v, "Walls");
}

// False for a missing entry or one with a null column in any role; an entry with no roles counts
// as complete.
bool chart_data_complete(const ChartDataEntry* e) {
  if (e == nullptr) return false;
  for (int32_t j = 0; j < e->role_count; ++j) {
    if (e->roles[j].column == nullptr) return false;
  }
  return true;
}

// Sends each chart to the view method listed for its type. last_type receives the type of the last
// chart even if that chart is skipped, while annotations is set only by charts that pass the data
// test and have property sets.
Status write_charts(void* view, GraphViewInstance* v, int32_t* last_type, bool* annotations) {
  void* list = v->gendoc.attribute_list;
  Status s = fire_element_with_attributes(v, "Charts");
  if (s < 0) return s;
  for (int32_t i = 0; i < v->base.chart_count; ++i) {
    void* chart = v->base.charts[i].chart;
    GraphAttrs c;
    c.add(GA_CHART_KIND, AT_INT).add(GA_STYLE_BY, AT_INT).add(GA_PROPERTY_SETS, AT_OBJECT);
    if ((s = c.read(chart)) < 0) return s;
    const int32_t type = c.i(GA_CHART_KIND);
    // A chart is paired with the chart data of its position; one without a
    // partner, or whose partner lacks a column, is written only as a gauge.
    const ChartDataEntry* data = i < v->base.chart_data_count ? &v->base.chart_data[i] : nullptr;
    *last_type = type;
    if (!chart_data_complete(data) && type != kChartGauge) continue;
    if (c.find(GA_PROPERTY_SETS).as_ptr() != nullptr) *annotations = true;
    char id[32];
    // Uses the chart's position, so skipped charts leave gaps: if chart 1 is skipped, ChartData0
    // is followed by ChartData2.
    const int32_t n = host_format_text(id, sizeof id, "ChartData%d", i);
    if ((s = put_text_attribute(list, "ChartDataID", {id, static_cast<size_t>(n)})) < 0) return s;
    const int32_t style_by = c.i(GA_STYLE_BY);
    if (style_by != 0 && (s = put_enum_attribute(list, "StyleBy", kStyleByNames, style_by)) < 0) {
      return s;
    }
    // Types 0 and 11 and those outside the table have no writer. The pairs put above must be
    // cleared, or they would go out with the next element.
    if (type < 0 || type >= static_cast<int32_t>(std::size(kChartWriters)) ||
        kChartWriters[type] == 0) {
      if ((s = invoke_method(list, nullptr, MID_CLEAR, 0, nullptr)) < 0) return s;
      continue;
    }
    // Type 15 shares the writer slot of type 2 and is announced to it as type 2.
    ArgRecord args[2] = {arg_int(ARG_MAIN, type == kChartBarLine ? 2 : type), arg_int(ARG_MAIN, i)};
    if ((s = invoke_method(view, nullptr, kChartWriters[type], 2, args)) < 0) return s;
    // The chart's pairs are its writer's: none goes on to the next element.
    if ((s = invoke_method(list, nullptr, MID_CLEAR, 0, nullptr)) < 0) return s;
  }
  return fire_element_finish(v, "Charts");
}

// Called twice by write_body when a chart has property sets: with inside 1 within the chart area,
// and with 0 once the chart areas are finished.
Status annotations_call(void* view, int32_t inside, int32_t type, int32_t orientation) {
  ArgRecord args[4] = {arg_int(ARG_MAIN, inside), arg_int(ARG_MAIN, 0), arg_int(ARG_MAIN, type),
                       arg_int(ARG_MAIN, orientation)};
  return invoke_method(view, nullptr, MID_GV_ANNOTATIONS, 4, args);
}

// Fires the whole body in document order; the order of the calls is the nesting of the elements. A
// failure returns at once, without finish events for elements still open.
Status write_body(void* view, GraphViewInstance* v) {
  GendocGraphViewPart& g = v->gendoc;
  GraphViewHostFields* h = graph_view_host(v);
  void* list = g.attribute_list;
  Status s = call0(view, MID_GV_STYLE_SCHEME);
  if (s < 0) return s;
  // Read after the style scheme call, so that it reflects what that call has done.
  const std::string_view scheme = g.style_scheme_written != 0 ? "GraphScheme0" : "";
  if ((s = put_text_attribute(list, "StyleSchemeID", scheme)) < 0) return s;
  if ((s = fire_element_with_attributes(v, "GraphView")) < 0) return s;
  if ((s = fire_element_start(v, "GraphSection")) < 0) return s;
  if ((s = fire_element_start(v, "GraphBody")) < 0) return s;
  if ((s = call0(view, MID_GV_GRAPH_ID)) < 0) return s;
  BodyAttrs a{};
  if (h->graph_template != nullptr && (s = read_body_attrs(h->graph_template, &a)) < 0) return s;
  // Kept in the view, where it outlasts the local BodyAttrs.
  g.graph_border_flag = a.border;
  double width = 0, height = 0;
  if ((s = graph_size(v, a, &width, &height)) < 0) return s;
  if ((s = put_size(list, "Width", width)) < 0) return s;
  if ((s = put_size(list, "Height", height)) < 0) return s;
  int32_t first_type = 0;
  // The first chart alone decides on map rotation and the type 12 frame; with no charts the type
  // stays 0. Annotations go by the last chart's type instead.
  if (v->base.chart_count > 0) first_type = graph_read_int(v->base.charts[0].chart, GA_CHART_KIND);
  if (first_type == kChartMap) {
    const char* names[] = {"RotateX", "RotateY", "RotateZ"};
    for (int r = 0; r < 3; ++r) {
      if (a.rotation[r] == kRotationNotSet) continue;
      s = put_number_attribute(list, names[r], static_cast<int32_t>(std::strlen(names[r])),
                               a.rotation[r]);
      if (s < 0) return s;
    }
  }
  if ((s = put_boolean_attribute(list, "View2D", a.two_d != 0)) < 0) return s;
  // The number after the name is its length, 7 here and 9 for V3URotate, and must change with the
  // literal.
  if (a.tilt_given != 0 && (s = put_number_attribute(list, "V3UTilt", 7, a.tilt)) < 0) return s;
  if (a.rotate_given != 0 && (s = put_number_attribute(list, "V3URotate", 9, a.rotate)) < 0) {
    return s;
  }
  if (a.drill_down != 0) {
    if ((s = put_text_attribute(list, "DrillDownEnabled", "true")) < 0) return s;
    if ((s = put_text_attribute(list, "DrillDownMode", "URL")) < 0) return s;
  }
  char label_buffer[256];
  // The result may lie in label_buffer, so the buffer has to live until the Graph element is
  // fired. Failure is reported through s, not the returned text.
  const std::string_view label = render_text(v, graph_string_text(a.label).substr(0, 256),
                                             label_buffer, sizeof label_buffer, false, &s);
  if (s < 0) return s;
  if ((s = fire_element_with_attributes(v, "Graph", label)) < 0) return s;
  if (a.title != nullptr) {
    char title_buffer[256];
    const std::string_view title = render_text(v, graph_string_text(a.title).substr(0, 256),
                                               title_buffer, sizeof title_buffer, false, &s);
    if (s < 0) return s;
    if ((s = put_text_attribute(list, "textvalue", title)) < 0) return s;
    ArgRecord titles[3] = {
        arg_text(ARG_MAIN, "GraphTitles"),
        arg_make(ARG_ATTRIBUTE_LOOKUP, AT_CALLBACK, arg_bits(g.attribute_lookup)),
        arg_handle(ARG_ATTRIBUTE_LIST, list)};
    // Both elements carry "textvalue": the list is cleared after the second.
    if ((s = invoke_method(g.graph_document, nullptr, MID_EVENT, 3, titles)) < 0) return s;
    if ((s = fire_empty_element(v, "GraphTitle")) < 0) return s;
    if ((s = fire_element_finish(v, "GraphTitles")) < 0) return s;
  }
  if ((s = call0(view, MID_GV_CHART_DATA_LIST)) < 0) return s;
  if ((s = fire_element_with_attributes(v, "ChartAreas")) < 0) return s;
  if (a.orientation != 0 &&
      (s = put_enum_attribute(list, "Orientation", kOrientationNames, a.orientation)) < 0) {
    return s;
  }
  if ((s = fire_element_with_attributes(v, "ChartArea")) < 0) return s;
  if (v->base.axis_count != 0 && (s = write_walls(view, v, a)) < 0) return s;
  if (first_type == kChartAreaBar && (s = write_area_bar_frame(view, v, a)) < 0) return s;
  int32_t last_type = 0;
  bool annotations = false;
  if ((s = write_charts(view, v, &last_type, &annotations)) < 0) return s;
  if ((s = call0(view, MID_GV_AXES)) < 0) return s;
  if (annotations) {
    if ((s = fire_element_with_attributes(v, "AnnotationAssociations")) < 0) return s;
    if ((s = annotations_call(view, 1, last_type, a.orientation)) < 0) return s;
    if ((s = fire_element_finish(v, "AnnotationAssociations")) < 0) return s;
    if ((s = invoke_method(list, nullptr, MID_CLEAR, 0, nullptr)) < 0) return s;
  }
  // Legends are written once: inside the chart area when statgraph is set, otherwise after the
  // chart areas and any outer annotations.
  if (g.statgraph != 0 && (s = call0(view, MID_GV_LEGENDS)) < 0) return s;
  if ((s = fire_element_finish(v, "ChartArea")) < 0) return s;
  if ((s = fire_element_finish(v, "ChartAreas")) < 0) return s;
  if (annotations) {
    if ((s = annotations_call(view, 0, last_type, a.orientation)) < 0) return s;
    if ((s = invoke_method(list, nullptr, MID_CLEAR, 0, nullptr)) < 0) return s;
  }
  if (g.statgraph == 0 && (s = call0(view, MID_GV_LEGENDS)) < 0) return s;
  return ST_OK;
}

}  // namespace

// Traces the exit whether or not the body succeeded, then passes the status on.
Status gendoc_write_body(void* view, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  const Status s = write_body(view, graph_view_instance(view));
  graph_view_trace(view, number, "Exited.");
  return s;
}

}  // namespace qor::graph
