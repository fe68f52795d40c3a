// The style scheme of the graph description (2594): data styles from the
// graph's colour list or the output style's "GraphData" elements, data
// items from the patterns and symbols, contour levels and radar stars,
// colour ramps, and the background, line, text and fill schemes.
#include <algorithm>
#include <cstring>

#include "common/abi/graph_charts.h"
#include "common/abi/graph_describe.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/media.h"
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

// Fires the events that build a StyleScheme element, holding a GraphScheme, on the view's graph
// document. write_scheme reads the graph's settings and its first chart into a SchemeRead, then
// writes data styles, data items, contour levels or radar stars, ramps, and last the background,
// line, text and fill schemes. The put_ helpers gather attributes in the view's shared
// attribute_list, and the next empty element or element with attributes carries them, so an
// attribute has to be put before the event it belongs to. A negative Status stops the work at once
// and travels back up through the callers.
constexpr int32_t kChartPlot = 1, kChartContour = 3, kChartMap = 5, kChartPie = 6, kChartRadar = 10,
                  kChartBarLine = 15, kChartBar = 2;
// The colour arrays are packed tables with this stride and no terminators: entry 2 starts at byte
// 32.
constexpr int32_t kNameLength = 16;
constexpr int32_t kFileCapacity = 1024;
// Highest line style that put_lines and write_radar_stars turn into a "LineStyle" name; the check
// from 1 to 46 keeps their index within that range.
constexpr int32_t kLastLineStyle = 46;
constexpr int32_t kFillPattern = 2;
// The GA_PATTERN_IMAGE_BYTE value that makes put_fill write "Fit"; any other value gives "Repeat".
constexpr int32_t kImageFitted = 2;
// The output style holds far fewer "GraphData" elements than this.
constexpr int32_t kMostDataStyles = 10000;

// The element of the output style of that name, or null.
void* style_element(GraphViewInstance* v, std::string_view name) {
  // A view without an output style has no elements, so the host is not asked. `element` starts as
  // null, so a lookup that sets nothing reads as "not there".
  void* style = graph_view_host(v)->view_style;
  void* element = nullptr;
  if (style == nullptr) return nullptr;
  host_style_element_in(style, name.data(), static_cast<int32_t>(name.size()), &element);
  return element;
}

// The result points into the caller's buffer and lasts until that buffer is formatted again, which
// is why write_data_styles keeps separate buffers for ids and element names. A negative length
// from the host gives an empty text, and a length beyond the buffer is cut to its size.
std::string_view numbered(char* buffer, size_t size, const char* format, int32_t n) {
  const int32_t length = host_format_text(buffer, static_cast<int32_t>(size), format, n);
  return {buffer, static_cast<size_t>(std::clamp<int32_t>(length, 0, static_cast<int32_t>(size)))};
}

// Fires an element that takes its look from a named element of the output style, not from
// attribute_list. ARG_ONE_CALL makes it complete in one event, so callers send no
// fire_element_finish for it.
Status fire_by_style_element(GraphViewInstance* v, std::string_view name,
                             std::string_view element) {
  ArgRecord event[4] = {
      arg_text(ARG_MAIN, name.data(), static_cast<uint32_t>(name.size())), arg_int(ARG_ONE_CALL, 1),
      arg_text(ARG_STYLE_ELEMENT, element.data(), static_cast<uint32_t>(element.size())),
      arg_yesno(ARG_STYLE_INHERIT, true)};
  return invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 4, event);
}

// Only opens the element; the caller has to close it with fire_element_finish under the same name
// once the child elements are out.
Status fire_start_with_id(GraphViewInstance* v, std::string_view name, std::string_view id) {
  ArgRecord event[2] = {arg_text(ARG_MAIN, name.data(), static_cast<uint32_t>(name.size())),
                        arg_text(ARG_REF_ID, id.data(), static_cast<uint32_t>(id.size()))};
  return invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 2, event);
}

// Needed after events that keep the attribute list, as their attributes would otherwise go out
// with the next element too.
Status clear(GraphViewInstance* v) {
  return invoke_method(v->gendoc.attribute_list, nullptr, MID_CLEAR, 0, nullptr);
}

// A 16-character name of a colour array, its trailing blanks dropped.
std::string_view name_at(const char* names, int32_t i) {
  // The result is a view into the array, not a copy. "RED" followed by 13 blanks gives three
  // characters; an entry of blanks alone gives an empty name.
  std::string_view name(names + static_cast<size_t>(i) * kNameLength, kNameLength);
  const size_t end = name.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

// The index is not checked here: callers keep `i` below the array's count and pass a non-null
// array.
Status put_name_colour(void* view, std::string_view name, const char* names, int32_t i) {
  return put_cx_attribute(view, name, name_at(names, i), 20);
}

// The colour of a string value: a 16-character reference "_STYLE_ " to the
// output style writes nothing; any other text its "CX" text.
Status put_value_colour(void* view, std::string_view name, const HostString* colour) {
  if (colour == nullptr) return ST_OK;
  const std::string_view text = graph_string_text(colour);
  // Both the length of exactly 16 and the prefix must match, so a longer text that begins with the
  // same eight characters is still written as a colour.
  if (text.size() == kNameLength && text.substr(0, 8) == "_STYLE_ ") return ST_OK;
  return put_cx_attribute(view, name, text.substr(0, 100), 20);
}

// The graph's settings and its first chart's kind and arrays.
struct SchemeRead {
  GraphAttrs graph, chart;
  int32_t kind = 0;
  Status read(GraphViewInstance* v) {
    // Each add names a value and the type it is read as; a setting that a later step looks up in
    // `graph` has to be added here first.
    graph.add(GA_OPTION_ENTRIES, AT_POINTER)
        .add(GA_OPTION_ENTRY_COUNT, AT_INT)
        .add(GR_BACKGROUND, AT_STRING)
        .add(GS_BACK_IMAGE, AT_STRING)
        .add(GS_BACK_REPEAT, AT_INT)
        .add(GS_UNUSED_1499, AT_INT)
        .add(GS_TEXT_COLOUR, AT_STRING)
        .add(GA_STAT_FONT, AT_STRING)
        .add(GS_TEXT_SIZE, AT_DOUBLE)
        .add(GS_TEXT_UNIT, AT_INT)
        .add(GA_STAT_TITLE, AT_STRING);
    void* templ = graph_view_host(v)->graph_template;
    Status s = templ != nullptr ? graph.read(templ) : ST_OK;
    if (s < 0) return s;
    // A graph without charts has no chart kind.
    void* first = view_chart(v, 0);
    if (first == nullptr) return ST_OK;
    GraphAttrs k;
    k.add(GA_CHART_KIND, AT_INT);
    if ((s = k.read(first)) < 0) return s;
    // Kind 15 is folded into 2, so the later steps see a single bar kind. `kind` stays 0 for a
    // graph without charts.
    kind = k.i(GA_CHART_KIND) == kChartBarLine ? kChartBar : k.i(GA_CHART_KIND);
    if (kind == kChartContour) {
      chart.add(GA_CONTOUR_COLOUR_COUNT, AT_INT)
          .add(GA_CONTOUR_COLOURS, AT_POINTER)
          .add(GA_CONTOUR_STYLE_COUNT, AT_INT)
          .add(GA_CONTOUR_STYLES, AT_POINTER);
    } else if (kind == kChartRadar) {
      chart.add(GA_RADAR_STAR_COUNT, AT_INT)
          .add(GA_RADAR_STAR_LINE_COLOURS, AT_POINTER)
          .add(GA_RADAR_STAR_FILL_COLOURS, AT_POINTER)
          .add(GA_RADAR_LINE_COLOUR_COUNT, AT_INT)
          .add(GA_RADAR_FILL_COLOUR_COUNT, AT_INT)
          .add(GA_RADAR_STAR_STYLES, AT_POINTER)
          .add(GA_RADAR_STAR_THICKNESS, AT_POINTER)
          .add(GA_RADAR_STAR_FILL_KINDS, AT_POINTER);
    } else if (kind == kChartMap) {
      chart.add(GA_MAP_LEVELS_3222, AT_INT);
    } else {
      // Other kinds leave `chart` without entries, so write_scheme asks it for values only under
      // the matching kind test.
      return ST_OK;
    }
    return chart.read(first);
  }
  const char* colours() const { return graph.p(GA_OPTION_ENTRIES); }
  // A null array counts as empty whatever the stored count says, so loops bounded by this never
  // index it.
  int32_t colour_count() const { return colours() != nullptr ? graph.i(GA_OPTION_ENTRY_COUNT) : 0; }
};

// Numbered data styles come from one of two sources: with an entry count of zero they follow the
// output style's own elements, otherwise the graph's colour list supplies the colours and the
// output style only the rest.
Status write_data_styles(void* view, GraphViewInstance* v, const SchemeRead& x) {
  char id[40], element[40];
  Status s = ST_OK;
  // Fires several attribute elements that inherit from the same style element `e`, stopping at the
  // first failure; `s` is the enclosing function's status, captured by reference.
  const auto by_style = [&](std::initializer_list<const char*> names, std::string_view e) {
    for (const char* name : names) {
      if ((s = fire_by_style_element(v, name, e)) < 0) return s;
    }
    return s;
  };
  if (x.graph.i(GA_OPTION_ENTRY_COUNT) == 0) {
    for (int32_t n = 1; n <= kMostDataStyles; ++n) {
      const std::string_view e = numbered(element, sizeof element, "GraphData%d", n);
      // The first missing number ends the walk: with GraphData1, GraphData2 and GraphData4
      // present, only two data styles are written.
      if (style_element(v, e) == nullptr) break;
      if ((s = fire_start_with_id(v, "DataStyle", numbered(id, sizeof id, "GraphDataStyle%d", n))) <
              0 ||
          (s = by_style({"DataStyleColorAttributes", "DataStyleFillAttributes",
                         "DataStyleMarkerAttributes", "DataStyleLineAttributes"},
                        e)) < 0 ||
          (s = fire_element_finish(v, "DataStyle")) < 0)
        return s;
    }
    return ST_OK;
  }
  // `n` counts the styles written and `i` the list entries, so skipped entries leave no gap in the
  // ids. For RED, UNKNOWN, BLUE, entry 0 becomes GraphDataStyle1 and entry 2 becomes
  // GraphDataStyle2.
  int32_t n = 1;
  for (int32_t i = 0; i < x.colour_count(); ++i) {
    const char* entry = x.colours() + static_cast<size_t>(i) * kNameLength;
    // The blank is part of the comparison, so a longer name that merely begins with UNKNOWN is
    // kept. memcmp is used because the entries have no terminator.
    if (std::memcmp(entry, "UNKNOWN ", 8) == 0) continue;
    if ((s = fire_start_with_id(v, "DataStyle", numbered(id, sizeof id, "GraphDataStyle%d", n))) <
            0 ||
        (s = put_name_colour(view, "Color", x.colours(), i)) < 0 ||
        (s = put_name_colour(view, "AltColor", x.colours(), i)) < 0 ||
        (s = fire_empty_element(v, "DataStyleColorAttributes")) < 0)
      return s;
    const std::string_view e = numbered(element, sizeof element, "GraphData%d", n);
    // Fill, marker and line attributes go out only when the output style holds the element of the
    // same number; the colour element above is written either way.
    if (style_element(v, e) != nullptr &&
        (s = by_style(
             {"DataStyleFillAttributes", "DataStyleMarkerAttributes", "DataStyleLineAttributes"},
             e)) < 0)
      return s;
    if ((s = clear(v)) < 0 || (s = fire_element_finish(v, "DataStyle")) < 0) return s;
    ++n;
  }
  return ST_OK;
}

bool starts(std::string_view text, std::string_view prefix) {
  // substr cuts to what is there, so a text shorter than the prefix compares unequal instead of
  // failing.
  return text.substr(0, prefix.size()) == prefix;
}

// The "FillPattern" of a pattern value by the first chart's kind; empty for none.
std::string_view fill_pattern(std::string_view p, int32_t kind) {
  // A leading "S" means solid for every chart kind, so it is tested before the kind. The
  // two-letter forms count only for their own kinds: "PE" is "Empty" for a pie but gives nothing
  // for a bar chart. The comparison is case-sensitive.
  if (starts(p, "S")) return "Solid";
  if (kind == kChartPie) {
    if (starts(p, "PS")) return "Solid";
    if (starts(p, "E") || starts(p, "PE")) return "Empty";
  } else if (kind == kChartPlot || kind == kChartContour || kind == kChartMap) {
    if (starts(p, "MS")) return "Solid";
    if (starts(p, "E") || starts(p, "ME")) return "Empty";
  } else if (starts(p, "E")) {
    return "Empty";
  }
  return {};
}

// Puts the fill attributes of one pattern for the "DataFillAttributes" event that write_data_items
// fires next. An image takes precedence: when one is set, the pattern's colour and value are not
// written.
Status put_fill(void* view, GraphViewInstance* v, void* pattern, int32_t kind) {
  void* list = v->gendoc.attribute_list;
  GraphAttrs a;
  a.add(GA_PATTERN_COLOUR, AT_STRING)
      .add(GA_PATTERN_VALUE, AT_STRING)
      .add(GA_PATTERN_IMAGE, AT_STRING)
      .add(GA_PATTERN_IMAGE_BYTE, AT_FLAG);
  Status s = a.read(pattern);
  if (s < 0) return s;
  if (const HostString* image = a.s(GA_PATTERN_IMAGE); image != nullptr) {
    const std::string_view text = graph_string_text(image).substr(0, kFileCapacity);
    // An image that is set but has an empty text leaves the fill without attributes; it does not
    // fall back to the colour.
    if (text.empty()) return ST_OK;
    std::string_view file;
    if ((s = destination_file_text(view, v, text, &file)) < 0) return s;
    const bool fitted = a.find(GA_PATTERN_IMAGE_BYTE).value.flag == kImageFitted;
    if ((s = put_enum_attribute(list, "FillType", kFillTypeNames, kFillImage)) < 0 ||
        (s = put_text_attribute(list, "FillFile", file)) < 0)
      return s;
    return put_text_attribute(list, "FitStyle", fitted ? "Fit" : "Repeat");
  }
  if ((s = put_enum_attribute(list, "FillType", kFillTypeNames, kFillPattern)) < 0 ||
      (s = put_value_colour(view, "FillColor", a.s(GA_PATTERN_COLOUR))) < 0)
    return s;
  // A value decides the pattern by itself, and one that fill_pattern does not recognise writes no
  // "FillPattern" even if a colour is set. Without a value, a colour alone means "Solid"; with
  // neither, the attribute is left out.
  std::string_view fill;
  if (const HostString* value = a.s(GA_PATTERN_VALUE); value != nullptr) {
    fill = fill_pattern(graph_string_text(value), kind);
  } else if (a.s(GA_PATTERN_COLOUR) != nullptr) {
    fill = "Solid";
  }
  if (fill.empty()) return ST_OK;
  // The mark is set on the view instance and not reset here, so one empty pattern is enough to
  // leave it at 1.
  if (fill == "Empty") v->gendoc.empty_fill_pattern = 1;
  return put_text_attribute(list, "FillPattern", fill);
}

// Whether the text, over its own length, is the beginning of "NONE".
bool names_none(std::string_view text) {
  // An abbreviation counts too: "NO" matches, and so does an empty text. "NONEX" is too long and
  // "none" differs in case.
  return text.size() <= 4 && std::string_view("NONE").substr(0, text.size()) == text;
}

// Puts the marker attributes of one symbol; write_data_items sends them as "DataMarkerAttributes"
// before put_lines fills the same list again.
Status put_markers(void* view, GraphViewInstance* v, const GraphAttrs& y) {
  void* list = v->gendoc.attribute_list;
  Status s = ST_OK;
  if (const HostString* name = y.s(GA_SYMBOL_VALUE_NAME); name != nullptr) {
    std::string_view t = graph_string_text(name);
    char first[256];
    // A name that is empty, begins with DEFAULT, is a quoted text or holds a blank or control
    // character writes no "MarkerSymbol". "MarkerVisible" is still decided below, from the
    // unrendered text.
    if (!t.empty() && !starts(t, "DEFAULT") && !(t.size() >= 2 && t[0] == '\'') &&
        find_blank_or_control(t.data(), static_cast<int32_t>(t.size())) == -1) {
      std::string_view rendered = render_view_text(v, t, false, &s);
      if (s < 0) return s;
      // The rendered text is copied, cut to 256 bytes, so that `t` does not depend on the
      // renderer's storage when the client road renders it a second time. `t` is still needed
      // afterwards for the visibility test.
      const size_t n = std::min(rendered.size(), sizeof first);
      if (n > 0) std::memcpy(first, rendered.data(), n);
      t = {first, n};
      std::string_view symbol = t;
      if (v->gendoc.output_kind == kOutputKindClient) {
        symbol = render_view_text(v, t, false, &s);
        if (s < 0) return s;
      }
      if ((s = put_text_attribute(list, "MarkerSymbol", symbol)) < 0) return s;
    }
    if ((s = put_boolean_attribute(list, "MarkerVisible", !names_none(t))) < 0) return s;
  } else if (y.i(GA_SYMBOL_INTERPOLATION) != ' ') {
    // Without a symbol name, an interpolation other than the blank character hides the marker
    // explicitly; a blank one writes neither attribute.
    if ((s = put_boolean_attribute(list, "MarkerVisible", false)) < 0 ||
        (s = put_text_attribute(list, "MarkerSymbol", "NONE")) < 0)
      return s;
  }
  // Markers prefer the first colour and fall back to the second, while put_lines does the reverse,
  // so a symbol with only one colour uses it for both. The fallback looks at null alone, not at an
  // empty text.
  const HostString* colour = y.s(GA_SYMBOL_COLOUR1);
  if ((s = put_value_colour(view, "MarkerColor",
                            colour != nullptr ? colour : y.s(GA_SYMBOL_COLOUR2))) < 0)
    return s;
  const double size = y.find(GA_SYMBOL_HEIGHT).as_double();
  // A height that was not read and a height of zero both leave "MarkerSize" out; any other value
  // is written as a percentage.
  if (y.held(GA_SYMBOL_HEIGHT) && size != 0) {
    return put_length_attribute(list, "MarkerSize", size, kUnitPercent);
  }
  return ST_OK;
}

Status put_lines(void* view, GraphViewInstance* v, const GraphAttrs& y) {
  void* list = v->gendoc.attribute_list;
  Status s = ST_OK;
  const int32_t style = y.i(GA_SYMBOL_LINE_TYPE), width = y.i(GA_SYMBOL_LINE_WIDTH);
  // The range is tested before `style` indexes the names; a style outside 1 to 46 leaves
  // "LineStyle" out and is not an error.
  if (style >= 1 && style <= kLastLineStyle &&
      (s = put_enum_attribute(list, "LineStyle", kLineStyleNames, style)) < 0)
    return s;
  if (width != 0 && (s = put_pixel_attribute(list, "LineThickness", width)) < 0) return s;
  const HostString* colour = y.s(GA_SYMBOL_COLOUR2);
  return put_value_colour(view, "LineColor", colour != nullptr ? colour : y.s(GA_SYMBOL_COLOUR1));
}

// The item of a list at a 1-based position; null past its end.
Status list_item(void* list, int32_t position, void** out) {
  *out = nullptr;
  if (list == nullptr) return ST_OK;
  int32_t count = 0;
  Status s = graph_list_count(list, &count);
  // A position past the end returns success with a null item, which write_data_items takes as the
  // end of a short list.
  if (s < 0 || position > count) return s;
  ArgRecord item = arg_empty(ARG_ITEM, AT_OBJECT);
  if ((s = graph_list_get(list, position, &item)) < 0) return s;
  *out = item.as_ptr();
  return ST_OK;
}

// Pairs pattern i with symbol i, then appends the map patterns under their own numbering. With 2
// patterns, 3 symbols and 1 map pattern, r is 3: items 1 and 2 have both parts, item 3 only a
// symbol, and i = 3 becomes GraphAltDataItem1.
Status write_data_items(void* view, GraphViewInstance* v, int32_t kind) {
  const GendocGraphViewPart& g = v->gendoc;
  const int32_t patterns = g.pattern_count, symbols = g.added_symbol_count;
  const int32_t maps = g.map_pattern_count;
  const int32_t r = std::max(patterns, symbols);
  char id[40];
  Status s = ST_OK;
  for (int32_t i = 0; i < r + maps; ++i) {
    const std::string_view name = i < r ? numbered(id, sizeof id, "GraphDataItem%d", i + 1)
                                        : numbered(id, sizeof id, "GraphAltDataItem%d", i - r + 1);
    void* pattern = nullptr;
    void* symbol = nullptr;
    // At most one of the two pattern reads applies, since `patterns` never exceeds `r`.
    if (i < patterns && (s = list_item(g.pattern_list, i + 1, &pattern)) < 0) return s;
    if (i >= r && (s = list_item(g.map_pattern_list, i - r + 1, &pattern)) < 0) return s;
    if (i < symbols && (s = list_item(g.symbol_list, i + 1, &symbol)) < 0) return s;
    // A list shorter than its count ends the items.
    if ((i < patterns || i >= r) && pattern == nullptr) break;
    // A missing symbol ends the items only where no pattern was expected; an item that has its
    // pattern is still written without the symbol.
    if (i < symbols && i >= patterns && symbol == nullptr) break;
    if ((s = fire_start_with_id(v, "DataStyle", name)) < 0) return s;
    if (pattern != nullptr) {
      if ((s = put_fill(view, v, pattern, kind)) < 0 ||
          (s = fire_empty_element(v, "DataFillAttributes")) < 0)
        return s;
    }
    if (symbol != nullptr) {
      // Declared inside the loop so that each symbol starts with an empty set and no value of the
      // previous one remains.
      GraphAttrs y;
      y.add(GA_SYMBOL_INTERPOLATION, AT_INT)
          .add(GA_SYMBOL_VALUE_NAME, AT_STRING)
          .add(GA_SYMBOL_HEIGHT, AT_DOUBLE)
          .add(GA_SYMBOL_COLOUR1, AT_STRING)
          .add(GA_SYMBOL_COLOUR3, AT_STRING)
          .add(GA_SYMBOL_COLOUR2, AT_STRING)
          .add(GA_SYMBOL_LINE_TYPE, AT_INT)
          .add(GA_SYMBOL_LINE_WIDTH, AT_INT)
          .add(GA_SYMBOL_QUERY_NAME, AT_STRING);
      if ((s = y.read(symbol)) < 0 || (s = put_markers(view, v, y)) < 0 ||
          (s = fire_empty_element(v, "DataMarkerAttributes")) < 0 ||
          (s = put_lines(view, v, y)) < 0 || (s = fire_empty_element(v, "DataLineAttributes")) < 0)
        return s;
      // The string held under GA_SYMBOL_QUERY_NAME is used as the colour of the data label's text.
      if (const HostString* label = y.s(GA_SYMBOL_QUERY_NAME); label != nullptr) {
        if ((s = put_value_colour(view, "TextColor", label)) < 0 ||
            (s = fire_empty_element(v, "DataLabelAttributes")) < 0)
          return s;
      }
    }
    if ((s = fire_element_finish(v, "DataStyle")) < 0) return s;
  }
  return ST_OK;
}

// Colours and line styles may differ in number, so the loop runs to the larger count and each part
// checks its own. With 3 colours and 5 styles, levels 4 and 5 get only a "LineStyle".
Status write_contour_levels(void* view, GraphViewInstance* v, const GraphAttrs& c) {
  void* list = v->gendoc.attribute_list;
  const char* colours = c.p(GA_CONTOUR_COLOURS);
  const auto* styles = reinterpret_cast<const int32_t*>(c.p(GA_CONTOUR_STYLES));
  // An absent array gives nothing.
  const int32_t colour_count = colours != nullptr ? c.i(GA_CONTOUR_COLOUR_COUNT) : 0;
  const int32_t style_count = styles != nullptr ? c.i(GA_CONTOUR_STYLE_COUNT) : 0;
  char id[40];
  Status s = ST_OK;
  for (int32_t i = 0; i < std::max(colour_count, style_count); ++i) {
    if ((s = fire_start_with_id(v, "DataStyle",
                                numbered(id, sizeof id, "GraphDataItem%d", i + 1))) < 0)
      return s;
    if (i < colour_count) {
      // Both colours are put before the first event. The keeping call leaves them in the list, so
      // "LineColor" is still there for the "DataLineAttributes" event that follows.
      if ((s = put_name_colour(view, "FillColor", colours, i)) < 0 ||
          (s = put_name_colour(view, "LineColor", colours, i)) < 0 ||
          (s = fire_empty_element_keeping(v, "DataFillAttributes")) < 0 ||
          (s = fire_empty_element(v, "DataLineAttributes")) < 0)
        return s;
    }
    if (i < style_count) {
      if ((s = put_enum_attribute(list, "LineStyle", kLineStyleNames, styles[i])) < 0 ||
          (s = fire_empty_element(v, "DataLineAttributes")) < 0)
        return s;
    }
    if ((s = fire_element_finish(v, "DataStyle")) < 0) return s;
  }
  return ST_OK;
}

// Writes one data style per star. The colour arrays are bounded by their own counts, but styles,
// thicknesses and fill kinds are indexed by star alone, so each of those, when present, must hold
// at least `stars` entries.
Status write_radar_stars(void* view, GraphViewInstance* v, const GraphAttrs& c) {
  void* list = v->gendoc.attribute_list;
  const int32_t stars = c.i(GA_RADAR_STAR_COUNT);
  const char* line_colours = c.p(GA_RADAR_STAR_LINE_COLOURS);
  const char* fill_colours = c.p(GA_RADAR_STAR_FILL_COLOURS);
  const int32_t line_count = c.i(GA_RADAR_LINE_COLOUR_COUNT);
  const int32_t fill_count = c.i(GA_RADAR_FILL_COLOUR_COUNT);
  // The radar styles and thicknesses are read as 16-bit numbers, unlike the 32-bit contour styles;
  // a wrong width here would misread each entry after the first.
  const auto* styles = reinterpret_cast<const int16_t*>(c.p(GA_RADAR_STAR_STYLES));
  const auto* widths = reinterpret_cast<const int16_t*>(c.p(GA_RADAR_STAR_THICKNESS));
  const char* flags = c.p(GA_RADAR_STAR_FILL_KINDS);
  char id[40];
  Status s = ST_OK;
  for (int32_t i = 0; i < stars; ++i) {
    if ((s = fire_start_with_id(v, "DataStyle",
                                numbered(id, sizeof id, "GraphDataItem%d", i + 1))) < 0)
      return s;
    // Without the fill kinds no star is solid. "FillColor" is written only for solid stars,
    // "FillPattern" for every star.
    const bool solid = flags != nullptr && flags[i] == 'S';
    if (solid && i < fill_count && fill_colours != nullptr &&
        (s = put_name_colour(view, "FillColor", fill_colours, i)) < 0)
      return s;
    if ((s = put_text_attribute(list, "FillPattern", solid ? "Solid" : "Empty")) < 0 ||
        (s = fire_empty_element(v, "DataFillAttributes")) < 0)
      return s;
    // Line colours are read only up to their own count.
    if (line_colours != nullptr && i < line_count &&
        (s = put_name_colour(view, "LineColor", line_colours, i)) < 0)
      return s;
    // A thickness of 1 or less is left out.
    if (widths != nullptr && widths[i] > 1 &&
        (s = put_pixel_attribute(list, "LineThickness", widths[i])) < 0)
      return s;
    // Without a style array each star gets style 1 and a visible line. Style 0 hides the line, and
    // a value outside 0 to 46 writes neither "LineStyle" nor "LineVisible".
    const int32_t style = styles != nullptr ? styles[i] : 1;
    if (style >= 1 && style <= kLastLineStyle) {
      if ((s = put_enum_attribute(list, "LineStyle", kLineStyleNames, style)) < 0 ||
          (s = put_boolean_attribute(list, "LineVisible", true)) < 0)
        return s;
    } else if (style == 0 && (s = put_boolean_attribute(list, "LineVisible", false)) < 0) {
      return s;
    }
    if ((s = fire_empty_element(v, "DataLineAttributes")) < 0 ||
        (s = fire_element_finish(v, "DataStyle")) < 0)
      return s;
  }
  return ST_OK;
}

// Each ramp's id also names the output style element it inherits from, so the two must stay the
// same text.
Status write_ramps(GraphViewInstance* v) {
  constexpr struct {
    const char* element;
    const char* id;
  } kRamps[] = {{"DataColorRamp", "TwoColorRamp"},
                {"DataColorRamp", "TwoColorAltRamp"},
                {"DataThreeColorRamp", "ThreeColorRamp"},
                {"DataThreeColorRamp", "ThreeColorAltRamp"}};
  for (const auto& r : kRamps) {
    ArgRecord event[5] = {arg_text(ARG_MAIN, r.element), arg_int(ARG_ONE_CALL, 1),
                          arg_text(ARG_REF_ID, r.id), arg_text(ARG_STYLE_ELEMENT, r.id),
                          arg_yesno(ARG_STYLE_INHERIT, true)};
    if (const Status s = invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 5, event);
        s < 0)
      return s;
  }
  return ST_OK;
}

// Only puts attributes; the schemes fired next by write_scheme carry them. Unlike in put_fill, an
// image does not exclude the colour: both are written when both are set.
Status put_background(void* view, GraphViewInstance* v, const GraphAttrs& t) {
  void* list = v->gendoc.attribute_list;
  Status s = ST_OK;
  if (const HostString* image = t.s(GS_BACK_IMAGE); image != nullptr) {
    const std::string_view text = graph_string_text(image).substr(0, kFileCapacity);
    if (!text.empty()) {
      // Storage handed to image_file_text; it has to outlive the use of `file`, which may point
      // into it.
      char buffer[kFileCapacity];
      std::string_view file;
      if ((s = image_file_text(view, v, text, buffer, sizeof buffer, &file)) < 0 ||
          (s = put_enum_attribute(list, "FillType", kFillTypeNames, kFillImage)) < 0 ||
          (s = put_text_attribute(list, "FillFile", file)) < 0 ||
          (s = put_text_attribute(list, "BackImageFitStyle",
                                  t.i(GS_BACK_REPEAT) != 0 ? "Repeat" : "Fit")) < 0)
        return s;
    }
  }
  if (const HostString* colour = t.s(GR_BACKGROUND); colour != nullptr) {
    return put_cx_attribute(view, "FillColor", graph_string_text(colour).substr(0, 100), 20);
  }
  return ST_OK;
}

// Puts the text attributes once for all five text schemes that follow, which fire_each sends
// without emptying the list.
Status put_text_scheme(void* view, GraphViewInstance* v, const GraphAttrs& t) {
  void* list = v->gendoc.attribute_list;
  Status s = ST_OK;
  if (const HostString* colour = t.s(GS_TEXT_COLOUR);
      colour != nullptr &&
      (s = put_cx_attribute(view, "TextColor", graph_string_text(colour).substr(0, 100), 20)) < 0)
    return s;
  if (const HostString* font = t.s(GA_STAT_FONT); font != nullptr) {
    const std::string_view text = graph_string_text(font).substr(0, 256);
    ArgRecord record = arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size()));
    // The font goes through the view's own method, cut to 256 characters, instead of being put in
    // the list directly.
    if ((s = invoke_method(view, nullptr, MID_GV_FONT_ATTRIBUTES, 1, &record)) < 0) return s;
  }
  const double size = t.find(GS_TEXT_SIZE).as_double();
  if (t.held(GS_TEXT_SIZE) && size > 0) {
    const int32_t unit = t.i(GS_TEXT_UNIT);
    // Unit 0 stands for "not given" and becomes percent: size 3 with unit 0 is written as 3
    // percent.
    return put_length_attribute(list, "TextSize", size, unit == 0 ? kUnitPercent : unit);
  }
  return ST_OK;
}

// Sends the same gathered attributes with each of the named elements, since the list is kept
// between them. Whoever needs an empty list afterwards has to call clear.
Status fire_each(GraphViewInstance* v, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (const Status s = fire_empty_element_keeping(v, name); s < 0) return s;
  }
  return ST_OK;
}

Status write_scheme(void* view, GraphViewInstance* v) {
  SchemeRead x;
  Status s = x.read(v);
  if (s < 0) return s;
  if ((s = fire_start_with_id(v, "StyleScheme", "GraphScheme0")) < 0) return s;
  // A list of colours, or a map chart with a non-zero level value, marks the scheme as coloured by
  // list. The attribute is put before "GraphScheme" opens because it belongs to that element.
  const bool listed = x.graph.i(GA_OPTION_ENTRY_COUNT) != 0 ||
                      (x.kind == kChartMap && x.chart.i(GA_MAP_LEVELS_3222) != 0);
  if (listed && (s = put_text_attribute(v->gendoc.attribute_list, "ColorBy", "List")) < 0) return s;
  if ((s = fire_element_with_attributes(v, "GraphScheme")) < 0 ||
      (s = fire_by_style_element(v, "DataStyleFill", "GraphDataDefault")) < 0 ||
      (s = write_data_styles(view, v, x)) < 0)
    return s;
  // Set once the data styles are out, so it stays 1 even if a later step fails.
  v->gendoc.style_scheme_written = 1;
  if ((s = write_data_items(view, v, x.kind)) < 0) return s;
  if (x.kind == kChartContour && (s = write_contour_levels(view, v, x.chart)) < 0) return s;
  if (x.kind == kChartRadar && (s = write_radar_stars(view, v, x.chart)) < 0) return s;
  // The order matters because the list is shared: the background attributes stay in it through the
  // line and text schemes, the text attributes join them, and clear then empties it so that the
  // wall, floor, legend and shadow schemes go out without any of them.
  if ((s = write_ramps(v)) < 0 || (s = put_background(view, v, x.graph)) < 0 ||
      (s = fire_each(v, {"BackFillScheme", "AxisLineScheme", "GridLineScheme",
                         "ReferenceLineScheme", "OutlineScheme", "BorderLineScheme"})) < 0 ||
      (s = put_text_scheme(view, v, x.graph)) < 0 ||
      (s = fire_each(v, {"TitleTextScheme", "FootnoteTextScheme", "LabelTextScheme",
                         "ValueTextScheme", "DataTextScheme"})) < 0 ||
      (s = clear(v)) < 0 ||
      (s = fire_each(
           v, {"WallFillScheme", "FloorFillScheme", "LegendFillScheme", "DropShadowScheme"})) < 0 ||
      (s = fire_element_finish(v, "GraphScheme")) < 0)
    return s;
  return fire_element_finish(v, "StyleScheme");
}

}  // namespace

// Escapes a file name only for the destinations named exactly "RTF" or "MEA"; for others, and when
// escaping fails, `*file` remains the text passed in. An escaped result is a view of what the
// method returned, not a copy.
Status destination_file_text(void* view, GraphViewInstance* v, std::string_view text,
                             std::string_view* file) {
  *file = text;
  // The length is used as stored, so a null address has to come with length 0.
  const std::string_view destination(
      v->gendoc.destination_name.address != nullptr ? v->gendoc.destination_name.address : "",
      v->gendoc.destination_name.length);
  if (destination != "RTF" && destination != "MEA") return ST_OK;
  ArgRecord esc[2] = {arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size())),
                      arg_text(ARG_MAIN, "", 0)};
  const Status s = invoke_method(view, nullptr, MID_GV_ESCAPE_TEXT, 2, esc);
  if (s >= 0) *file = {esc[1].text(), esc[1].text_length()};
  return s;
}

Status gendoc_write_style_scheme(void* view, const BindingData*, int32_t number, int32_t,
                                 ArgRecord*) {
  // writer_exited is called whether or not the scheme succeeded, so the status is kept and judged
  // afterwards. Only negative statuses reach the caller; a positive one becomes ST_OK.
  const Status s = write_scheme(view, graph_view_instance(view));
  writer_exited(view, number);
  return s < 0 ? s : ST_OK;
}

}  // namespace qor::graph
