// The annotations of a graph (2923): the annotate observations a chart
// keeps as a list of keyed collections, written in element mode as
// "Annotations" with "AnnotationData" groups split at BREAK observations,
// one "AnnotationElement" per observation and "Polygons" around polygon
// lists; in association mode as one "AnnotationAssociation" per group.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/abi/graph_charts.h"
#include "common/abi/graph_template.h"
#include "common/abi/script_document.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "graph/describe/describe_charts.h"
#include "graph/describe/describe_events.h"
#include "graph/describe/describe_names.h"
#include "graph/describe/describe_text.h"
#include "graph/describe/describe_write.h"
#include "graph/templates/template_frame.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

// The annotate functions the writer tells apart (`AnnotationFunctionNames` rows).
enum AnnotateFunction : int32_t {
  // The gaps in the numbering are functions that need no branch of their own: they take the
  // general names such as "Size", "Line" and "Style".
  kLabel = 1,
  kDraw = 3,
  kFrame = 5,
  kBar = 6,
  kPolygonList = 7,
  kVertex = 8,
  kPie = 9,
  kPieXY = 10,
  // kPush and kCntl2Text are used as the two ends of a range: elements() treats every code from 11
  // to 15 alike, so a code between them needs no name here.
  kPush = 11,
  kCntl2Text = 15,
  kDraw2Text = 17,
  kPieCenter = 21,
  kMarker = 22,
  kArrow = 35,
};
// The highest LINE value that line() accepts as a line style; it replaces values outside 1 to 46
// with 1.
constexpr int32_t kLineStyleLast = 46;
constexpr int32_t kColourCapacity = 40;
constexpr int32_t kPathCapacity = 1024;
// The pairs a polygon list hands its "Polygons" element but not its first point.
constexpr std::string_view kPolygonOnlyPairs[] = {"LineColor", "LineSize", "LineStyle", "FillColor",
                                                  "Pattern",   "When",     "Html"};

bool one_of(int32_t f, std::initializer_list<int32_t> codes) {
  return std::find(codes.begin(), codes.end(), f) != codes.end();
}

// The length travels with the characters, so a name need not end in a null character.
ArgRecord name_record(std::string_view name) {
  return arg_text(ARG_MAIN, name.data(), static_cast<uint32_t>(name.size()));
}

// Whether a keyed collection holds `name` (166).
Status holds(void* collection, std::string_view name, bool* held) {
  // The second record is the slot for the answer. It is read only when the call succeeded, so a
  // failed question reports the name as not held.
  ArgRecord r[2] = {name_record(name), arg_int(ARG_MAIN, 0)};
  const Status s = invoke_method(collection, nullptr, MID_ITEM_PRESENT, 2, r);
  *held = s >= 0 && r[1].as_int() != 0;
  return s;
}

// The value of `name` when the collection holds one of `type` (175); a
// value of another type reads as none.
Status value_of(void* collection, std::string_view name, uint8_t type, ArgRecord* out) {
  // Presence is asked first, so an absent name gives ST_OK with an AT_NONE record instead of a
  // failed get. Callers therefore test both the status and the record's type.
  bool held = false;
  *out = arg_empty(ARG_MAIN, AT_NONE);
  Status s = holds(collection, name, &held);
  if (s < 0 || !held) return s;
  ArgRecord r[2] = {name_record(name), arg_empty(ARG_MAIN, type)};
  if ((s = invoke_method(collection, nullptr, MID_GET, 2, r)) < 0) return s;
  if (r[1].type == type) *out = r[1];
  return ST_OK;
}

// The type code of the value held under `name` (176).
Status type_of(void* collection, std::string_view name, int32_t* type) {
  // A failed call gives AT_NONE, which matches neither of the types text_or_number() writes.
  ArgRecord r[2] = {name_record(name), arg_int(ARG_MAIN, 0)};
  const Status s = invoke_method(collection, nullptr, MID_COUNT, 2, r);
  *type = s >= 0 ? r[1].value.i32 : AT_NONE;
  return s;
}

// Anything but a non-null text gives an empty view, so callers can compare prefixes without
// testing the type first. The view borrows the record's characters and must not outlive them.
std::string_view text_of(const ArgRecord& r) {
  return r.type == AT_TEXT && r.text() != nullptr ? std::string_view(r.text(), r.text_length())
                                                  : std::string_view();
}

// Only the first five characters count, and case matters: "BREAK" followed by blanks or more text
// is a break, "break" is not. A shorter text is compared as it is.
bool is_break(std::string_view function) {
  return function.substr(0, 5) == "BREAK";
}

// A null list and a failed read both count as 0, so the loops over the observations simply do not
// run.
int32_t item_count(void* list) {
  if (list == nullptr) return 0;
  ArgRecord n = arg_empty(ATTR_ITEM_COUNT, AT_INT);
  return object_get_attributes(list, 1, &n) < 0 ? 0 : n.as_int();
}

// Positions start at 1. A successful call that yields something other than an object gives null,
// and the callers pass over such an observation.
Status observation_at(void* list, int32_t i, void** out) {
  ArgRecord r[2] = {arg_int(ARG_MAIN, i), arg_empty(ARG_MAIN, AT_OBJECT)};
  const Status s = invoke_method(list, nullptr, MID_GET, 2, r);
  *out = s >= 0 && r[1].type == AT_OBJECT ? r[1].as_ptr() : nullptr;
  return s;
}

// "Anno%d" or "Chart%d", in a buffer that holds any number whole.
std::string_view identifier(char* buffer, size_t capacity, const char* format, int32_t n) {
  // A failed or empty formatting gives an empty view. The view lies in the caller's buffer, which
  // has to live until the identifier is written.
  const int32_t length = host_format_text(buffer, capacity, format, n);
  return {buffer, static_cast<size_t>(length > 0 ? length : 0)};
}

// Holds what one call of the annotation writer needs; it owns none of the pointers. The put
// methods gather pairs in `list`, and the next element event sends them, so pairs must be put
// before their event and cleared before the next observation.
struct Writer {
  void* view;
  GraphViewInstance* v;
  void* list;   // the view's attribute list
  void* annos;  // the chart's annotation list
  // Taken once at the start and never below 0; the loops run from 1 up to and including it.
  int32_t count;
  bool swap;  // a horizontal plot: x and y change places

  // Both names are given in upright order. With `swap` set, an observation's X of 5 is written as
  // the pair "Y" with 5, and its Y as "X".
  std::string_view x_or_y(std::string_view x, std::string_view y) const { return swap ? y : x; }

  Status put(std::string_view name, std::string_view value) {
    return put_text_attribute(list, name, value);
  }
  // Returns ST_OK so that it can stand in the same chains of status tests as the other put
  // methods.
  Status put_number(std::string_view name, double value) {
    put_number_attribute(list, name.data(), static_cast<int32_t>(name.size()), value);
    return ST_OK;
  }
  // The rendering reports failure through `s`, which has to be tested before the rendered text is
  // used.
  Status put_rendered(std::string_view name, std::string_view text) {
    Status s = ST_OK;
    const std::string_view rendered = render_view_text(v, text, &s);
    return s < 0 ? s : put(name, rendered);
  }
  Status put_cx(std::string_view name, std::string_view colour) {
    return put_cx_attribute(view, name, colour, kColourCapacity);
  }

  // A one-character setting, through the document's rendering: a markup
  // or control character cannot stand in the description as it is.
  Status letter(void* o, std::string_view variable, std::string_view pair) {
    // The character is held in a local and passed as a view of length 1, so it needs no
    // terminator.
    ArgRecord r;
    const Status s = value_of(o, variable, AT_FLAG, &r);
    if (s < 0 || r.type != AT_FLAG) return s;
    const char c = static_cast<char>(r.value.flag);
    return put_rendered(pair, {&c, 1});
  }
  Status number(void* o, std::string_view variable, std::string_view pair) {
    ArgRecord r;
    const Status s = value_of(o, variable, AT_DOUBLE, &r);
    // An empty `pair` means that the variable has no meaning for the current function: the value
    // is still fetched, so a failed read ends the observation, but nothing is written.
    if (s < 0 || r.type != AT_DOUBLE || pair.empty()) return s;
    return put_number(pair, r.as_double());
  }
  // Follows the same rule as number(): an empty `pair` reads the text and writes nothing.
  Status rendered(void* o, std::string_view variable, std::string_view pair) {
    ArgRecord r;
    const Status s = value_of(o, variable, AT_TEXT, &r);
    if (s < 0 || r.type != AT_TEXT || pair.empty()) return s;
    return put_rendered(pair, text_of(r));
  }
  Status colour(void* o, std::string_view variable, std::string_view pair) {
    ArgRecord r;
    const Status s = value_of(o, variable, AT_TEXT, &r);
    if (s < 0 || r.type != AT_TEXT) return s;
    return put_cx(pair, text_of(r));
  }
  // GROUP, MIDPOINT, SUBGROUP: a text is rendered, a double is a number.
  Status text_or_number(void* o, std::string_view variable, std::string_view pair) {
    // The type is asked before the value because value_of() treats a value of another type as
    // absent. A value that is neither text nor double is passed over without an error.
    bool held = false;
    Status s = holds(o, variable, &held);
    if (s < 0 || !held) return s;
    int32_t type = AT_NONE;
    if ((s = type_of(o, variable, &type)) < 0) return s;
    if (type == AT_TEXT) return rendered(o, variable, pair);
    if (type == AT_DOUBLE) return number(o, variable, pair);
    return ST_OK;
  }

  Status position(void* o) {
    ArgRecord r;
    const Status s = value_of(o, "POSITION", AT_FLAG, &r);
    if (s < 0 || r.type != AT_FLAG) return s;
    const char c = static_cast<char>(r.value.flag);
    // The two angle brackets are put as ready-made entities and bypass the rendering. For client
    // output the ampersand is escaped once more, so that one decoding still leaves "&lt;" rather
    // than a bare "<".
    const bool client = v->gendoc.output_kind == kOutputKindClient;
    if (c == '<') return put("Position", client ? "&amp;lt;" : "&lt;");
    if (c == '>') return put("Position", client ? "&amp;gt;" : "&gt;");
    return put_rendered("Position", {&c, 1});
  }

  Status line(void* o, int32_t f) {
    ArgRecord r;
    const Status s = value_of(o, "LINE", AT_DOUBLE, &r);
    if (s < 0 || r.type != AT_DOUBLE || f <= 0) return s;
    double value = r.as_double();
    // For these functions LINE is a line style. The test is written in the positive form so that a
    // NaN fails it too: 47, 0 and NaN all become 1, while 46 stays.
    if (one_of(f, {kDraw, kFrame, kPolygonList, kDraw2Text})) {
      if (!(value >= 1 && value <= kLineStyleLast)) value = 1;
      return put_number("LineStyle", value);
    }
    if (f == kBar) return put_number("BarLineStyle", value);
    if (f == kPie) return put_number("PieLineStyle", value);
    // A negative arrowhead size is left out without an error.
    if (f == kArrow) return value >= 0 ? put_number("ArrowheadSize", value) : ST_OK;
    return put_number("Line", value);
  }

  // The same SIZE variable means a text size, a line width, a radius or a marker size, depending
  // on the function. An unknown function gives an empty name, which number() takes as nothing to
  // write.
  static std::string_view size_name(int32_t f) {
    if (f <= 0) return {};
    if (f == kLabel) return "TextSize";
    if (one_of(f, {kDraw, kFrame, kBar, kPolygonList, kDraw2Text, kArrow})) return "LineSize";
    if (f == kPie || f == kPieCenter) return "Radius";
    if (f == kPieXY) return "RadiusMultiplier";
    if (f == kMarker) return "MarkerSize";
    return "Size";
  }

  Status style(void* o, int32_t f) {
    ArgRecord r;
    const Status s = value_of(o, "STYLE", AT_TEXT, &r);
    // A marker's STYLE is not written; its shape comes from TEXT, which pairs() writes as
    // "MarkerShape".
    if (s < 0 || r.type != AT_TEXT || f <= 0 || f == kMarker) return s;
    const std::string_view text = text_of(r);
    if (f == kLabel) {
      // A font text; one holding quotes is no font.
      if (text.find_first_of("\"'") != std::string_view::npos) return ST_OK;
      // A label's font is handed whole to the view's own method instead of being written as one
      // pair here.
      ArgRecord font = name_record(text);
      return invoke_method(view, nullptr, MID_GV_FONT_ATTRIBUTES, 1, &font);
    }
    // For functions that enclose an area STYLE is a fill pattern; the rest keep the general name.
    return put_rendered(one_of(f, {kFrame, kBar, kPolygonList, kPie}) ? "Pattern" : "Style", text);
  }

  // `i` is needed because a polygon list takes its line colour from the observation after it; the
  // other functions use only their own COLOR.
  Status colours(void* o, int32_t f, int32_t i) {
    if (f <= 0 || f == kVertex) return ST_OK;
    if (f != kPolygonList) return colour(o, "COLOR", "Color");
    ArgRecord r;
    Status s = value_of(o, "COLOR", AT_TEXT, &r);
    if (s < 0 || r.type != AT_TEXT) return s;
    ArgRecord style;
    if ((s = value_of(o, "STYLE", AT_TEXT, &style)) < 0) return s;
    // The list's own COLOR becomes the fill only when STYLE begins with "SOLID"; for another
    // pattern no fill colour is written.
    if (text_of(style).substr(0, 5) == "SOLID" && (s = put_cx("FillColor", text_of(r))) < 0)
      return s;
    // The line takes the colour of the observation that follows.
    if (i >= count) return ST_OK;
    // For a polygon list at position 4 of 6, the COLOR of observation 5 becomes "LineColor". A
    // list in the last position has no follower, and a null follower gives no line colour and no
    // error.
    void* next = nullptr;
    if ((s = observation_at(annos, i + 1, &next)) < 0 || next == nullptr) return s;
    return colour(next, "COLOR", "LineColor");
  }

  Status html(void* o) {
    ArgRecord r;
    Status s = value_of(o, "HTML", AT_TEXT, &r);
    if (s < 0 || r.type != AT_TEXT) return s;
    const std::string_view text = render_view_text_breaks(v, text_of(r), &s);
    return s < 0 ? s : put("Html", text);
  }

  // The image's path as every image file of the description is written:
  // escaped for the RTF and measured destinations, else rendered.
  Status image_path(void* o) {
    ArgRecord r;
    Status s = value_of(o, "IMGPATH", AT_TEXT, &r);
    const std::string_view text = text_of(r);
    // text_of() gives an empty view for an absent path as well, so this one test covers both an
    // absent and an empty IMGPATH.
    if (s < 0 || text.empty()) return s;
    char buffer[kPathCapacity];
    std::string_view path;
    // The resulting path may lie in `buffer`, so it is put before this method returns.
    if ((s = image_file_text(view, v, text, buffer, sizeof buffer, &path)) < 0) return s;
    return put("ImagePath", path);
  }

  // The pairs of observation `i` in the variables' order; `f` receives its function.
  Status pairs(void* o, int32_t i, int32_t* f) {
    ArgRecord r;
    // Without an integer NFUNCTION the function becomes -1. The helpers that depend on the
    // function then write nothing, while those that do not, such as the coordinates, still do.
    Status s = value_of(o, "NFUNCTION", AT_INT, &r);
    if (s < 0) return s;
    *f = r.type == AT_INT ? r.as_int() : -1;
    const int32_t fn = *f;
    // The chain stops at the first failure with its status in `s`, and its order is the order in
    // which the pairs are put. A vertex gets no "When". With `swap` set the coordinate systems
    // change places together with the coordinates: XSYS goes out as "Ysys" when X goes out as "Y".
    if ((fn != kVertex && (s = letter(o, "WHEN", "When")) < 0) ||
        (s = letter(o, "XSYS", x_or_y("Xsys", "Ysys"))) < 0 ||
        (s = letter(o, "YSYS", x_or_y("Ysys", "Xsys"))) < 0 ||
        (s = letter(o, "ZSYS", "Zsys")) < 0 || (s = letter(o, "HSYS", "Hsys")) < 0 ||
        (s = number(o, "X", x_or_y("X", "Y"))) < 0 ||
        (s = rendered(o, "XC", x_or_y("Xc", "Yc"))) < 0 ||
        (s = number(o, "Y", x_or_y("Y", "X"))) < 0 ||
        (s = rendered(o, "YC", x_or_y("Yc", "Xc"))) < 0 || (s = number(o, "Z", "Z")) < 0 ||
        (s = text_or_number(o, "GROUP", "Group")) < 0 ||
        (s = text_or_number(o, "MIDPOINT", "Category")) < 0 ||
        (s = text_or_number(o, "SUBGROUP", "Subgroup")) < 0 ||
        (s = number(o, "ANGLE",
                    fn == kLabel ? "BaselineAngle"
                    : fn > 0     ? "StartAngle"
                                 : "")) < 0 ||
        (s = line(o, fn)) < 0 || (s = number(o, "ROTATE", "Rotate")) < 0 ||
        (s = number(o, "SIZE", size_name(fn))) < 0 ||
        (s = number(o, "WIDTH", fn == kPie ? "Width" : "")) < 0 || (s = position(o)) < 0 ||
        (s = rendered(o, "TEXT",
                      fn == kMarker ? "MarkerShape"
                      : fn > 0      ? "Text"
                                    : "")) < 0 ||
        (s = style(o, fn)) < 0 || (s = colours(o, fn, i)) < 0 ||
        (s = colour(o, "CBORDER", "Cborder")) < 0 || (s = colour(o, "CBOX", "Cbox")) < 0 ||
        (s = html(o)) < 0)
      return s;
    return image_path(o);
  }

  Status clear() { return invoke_method(list, nullptr, MID_CLEAR, 0, nullptr); }

  // Groups are numbered from 0, so the observations before the first effective BREAK belong to
  // "Anno0".
  Status start_group(int32_t g) {
    // Four letters, at most 11 characters for a 32-bit number and the terminator make 16, so 24 is
    // enough.
    char id[24];
    return fire_element_with_attributes(v, "AnnotationData",
                                        identifier(id, sizeof id, "Anno%d", g));
  }

  // Runs after "Polygons" was fired with its pairs kept, so that the first point does not repeat
  // the polygon's line, fill and pattern. Each name is looked up first, so no removal is asked for
  // a pair that was never put.
  Status remove_polygon_only_pairs() {
    for (const std::string_view name : kPolygonOnlyPairs) {
      bool held = false;
      Status s = holds(list, name, &held);
      if (s < 0) return s;
      ArgRecord r = name_record(name);
      if (held && (s = invoke_method(list, nullptr, MID_REMOVE_ITEM, 1, &r)) < 0) return s;
    }
    return ST_OK;
  }

  // Nests "Annotations", then "AnnotationData", then optionally "Polygons", then
  // "AnnotationElement". With count 5 and a BREAK at 3, observations 1 and 2 go into "Anno0", and
  // 4 and 5 into "Anno1".
  Status elements() {
    Status s = clear();
    if (s < 0 || (s = fire_element_with_attributes(v, "Annotations")) < 0) return s;
    int32_t group = 0;
    if ((s = start_group(group)) < 0) return s;
    // A "Polygons" element is finished before anything else that is not
    // one of its points, so that the description nests.
    bool polygons = false;
    const auto end_polygons = [&]() -> Status {
      if (!polygons) return ST_OK;
      // The flag falls before the event is fired, so calling this again is harmless and a finish
      // is never sent twice for one start.
      polygons = false;
      return fire_element_finish(v, "Polygons");
    };
    for (int32_t i = 1; i <= count; ++i) {
      void* o = nullptr;
      // Clearing at the top of each turn drops the pairs of an observation that was passed over
      // after pairs() had already put them.
      if ((s = clear()) < 0 || (s = observation_at(annos, i, &o)) < 0) return s;
      if (o == nullptr) continue;
      int32_t f = -1;
      if ((s = pairs(o, i, &f)) < 0) return s;
      ArgRecord function;
      if ((s = value_of(o, "FUNCTION", AT_TEXT, &function)) < 0) return s;
      if (function.type != AT_TEXT) continue;
      if (is_break(text_of(function))) {
        // A BREAK in the first or last position has nothing on one side of it and would only make
        // an empty group, so it is ignored.
        if (i == 1 || i == count) continue;
        // The inner element is finished before the outer one. The clear drops the pairs of the
        // BREAK observation itself, which would otherwise go out with the new "AnnotationData".
        if ((s = end_polygons()) < 0 || (s = fire_element_finish(v, "AnnotationData")) < 0 ||
            (s = clear()) < 0 || (s = start_group(++group)) < 0)
          return s;
        continue;
      }
      // One polygon list observation gives two starts: "Polygons" with all its pairs, then its
      // first point with the pairs that remain, named as a vertex from the function table.
      if (f == kPolygonList) {
        if ((s = end_polygons()) < 0 || (s = fire_element_keeping_attributes(v, "Polygons")) < 0 ||
            (s = remove_polygon_only_pairs()) < 0)
          return s;
        polygons = true;
        // The list's first point: no finish follows it.
        if ((s = put("AnnotationElement", kAnnotationFunctionNames[kVertex])) < 0 ||
            (s = fire_element_with_attributes(v, "AnnotationElement")) < 0)
          return s;
        continue;
      }
      // Vertices stay inside the open "Polygons"; any other function closes it first.
      if (f != kVertex && (s = end_polygons()) < 0) return s;
      // Functions 11 to 15 are written by name alone, so the pairs that pairs() has gathered are
      // thrown away before the name is put.
      if (f >= kPush && f <= kCntl2Text && (s = clear()) < 0) return s;
      // A code that the name table does not hold still gives an element, only without its function
      // name.
      if (kAnnotationFunctionNames.holds(f) &&
          (s = put("AnnotationElement", kAnnotationFunctionNames[f])) < 0)
        return s;
      if ((s = fire_element_with_attributes(v, "AnnotationElement")) < 0 ||
          (s = fire_element_finish(v, "AnnotationElement")) < 0)
        return s;
    }
    // The loop closes a group only at a BREAK, so the last one is closed here. With no
    // observations the result is "Annotations" around an empty "Anno0".
    if ((s = end_polygons()) < 0 || (s = fire_element_finish(v, "AnnotationData")) < 0) return s;
    return fire_element_finish(v, "Annotations");
  }

  Status association(int32_t group, int32_t chart) {
    char anno[24], chart_id[24];
    Status s = put("AnnoID", identifier(anno, sizeof anno, "Anno%d", group));
    // The list is left with the pairs: the caller clears it.
    if (s < 0 ||
        (s = put("ChartID", identifier(chart_id, sizeof chart_id, "Chart%d", chart))) < 0 ||
        (s = fire_element_keeping_attributes(v, "AnnotationAssociation")) < 0)
      return s;
    return fire_element_finish(v, "AnnotationAssociation");
  }

  // Has to number the groups exactly as elements() does, because each "AnnoID" refers to an
  // identifier written there. LABEL, BREAK with AXIS 2, LABEL gives "Anno0" with "Chart0", then
  // "Anno1" with "Chart2".
  Status associations() {
    Status s = clear();
    if (s < 0) return s;
    int32_t group = 0;
    bool first = true;
    for (int32_t j = 1; j <= count; ++j) {
      void* o = nullptr;
      if ((s = observation_at(annos, j, &o)) < 0) return s;
      if (o == nullptr) continue;
      ArgRecord function;
      if ((s = value_of(o, "FUNCTION", AT_TEXT, &function)) < 0) return s;
      if (function.type != AT_TEXT) continue;
      const bool split = is_break(text_of(function));
      // The first group is named by the first observation that has a
      // function, as element mode writes it whatever comes before.
      if (first) {
        first = false;
        // elements() opens no new group for a BREAK in first position, so it must not use up a
        // number here. Starting from -1, the step further down makes it "Anno0", with the chart
        // taken from its own AXIS.
        if (split) {
          group = -1;
        } else if ((s = association(group, 0)) < 0) {
          return s;
        }
      }
      // As in elements(), a BREAK in the last position begins no group.
      if (!split || j == count) continue;
      ArgRecord axis;
      // The clear removes the identifiers of the previous association, which association() leaves
      // in the list. A BREAK without an integer AXIS refers to chart 0.
      if ((s = clear()) < 0 || (s = value_of(o, "AXIS", AT_INT, &axis)) < 0 ||
          (s = association(++group, axis.type == AT_INT ? axis.as_int() : 0)) < 0)
        return s;
    }
    return ST_OK;
  }
};

constexpr int32_t kModeElements = 0, kModeAssociations = 1;
// Both have to match before x and y are exchanged; a horizontal graph whose last chart is of
// another type keeps them.
constexpr int32_t kChartPlot = 1, kOrientationHorizontal = 2;

}  // namespace

// 2923: [0] the mode (1 associations, 0 elements), [1] the chart's index,
// [2] the chart type of the last chart, [3] the graph's orientation.
Status gendoc_write_annotations(void* view, const BindingData*, int32_t number, int32_t count,
                                ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  // An argument that was not passed reads as 0.
  const auto at = [&](int32_t k) { return count > k && args != nullptr ? args[k].as_int() : 0; };
  // With no arguments the mode must be -1, because the 0 that `at` would give means element mode.
  const int32_t mode = count >= 1 ? at(0) : -1;
  Status s = ST_OK;
  void* chart = view_chart(v, at(1));
  if (chart != nullptr && (mode == kModeElements || mode == kModeAssociations)) {
    // A chart without annotations gives a null list and a count of 0; element mode then still
    // writes its empty frame.
    void* annos = graph_read_ptr(chart, GA_PROPERTY_SETS, AT_OBJECT);
    // The values are matched to the members by position, so they must follow the order of the
    // declarations in Writer.
    Writer w{view,
             v,
             v->gendoc.attribute_list,
             annos,
             std::max(item_count(annos), 0),
             at(2) == kChartPlot && at(3) == kOrientationHorizontal};
    s = mode == kModeElements ? w.elements() : w.associations();
  }
  // Reported on every path: after a failure, and also when there was no chart or the mode was
  // unknown and nothing was written.
  writer_exited(view, number);
  return s < 0 ? s : ST_OK;
}

}  // namespace qor::graph
