// The drawing properties of graph styles: free texts (caps, connections,
// skins, markers, transforms), line styles and dash lengths, stroke and
// fill colours, stroke widths and marker sizes. The gradient colours, the
// opacities and the marker size by border width are read by the colour
// and border readings.
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

struct LineStyleWord {
  const char* word;
  int32_t length;
  int32_t number;
};
// LineStyleCode: a longer keyword before a shorter one it begins with.
constexpr LineStyleWord kLineStyles[] = {
    {"solid", 5, 1},     {"dotdash", 7, 15}, {"dotthin", 7, 35}, {"dot", 3, 34},
    {"dashshort", 9, 4}, {"dashdot", 7, 41}, {"dashlong", 8, 6}, {"dash", 4, 5}};

}  // namespace

char* css_text_value(CssReaderContext* c, char* position, int32_t attribute, bool keep_empty) {
  if (char* after = css_read_value_form(c, position, attribute)) return after;
  char buffer[1000] = {};
  int32_t length = 0;
  char* end = css_read_free_text(c, css_skip_blanks(c, position), buffer, sizeof buffer, &length);
  CssValue v{};
  v.kind = VK_INTEGER;
  v.text = length > 0 || keep_empty ? buffer : nullptr;
  css_hand_over(c, &v, attribute);
  return end;
}

char* css_text_property(CssReaderContext* c, char* position, int32_t attribute) {
  return css_text_value(c, position, attribute, false);
}

char* css_line_style(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_LINE_STYLE)) return after;
  char* p = css_skip_blanks(c, position);
  CssValue v{};
  v.kind = VK_INTEGER;
  bool keyword = false;
  for (const LineStyleWord& w : kLineStyles) {
    if (css_starts_with(p, w.word, w.length)) {
      v.number = w.number;
      p += w.length;
      keyword = true;
      break;
    }
  }
  if (!keyword) {
    // Any other line style is given by its number.
    char* q = css_read_number(c, p, &v);
    if (v.kind != VK_NONE) p = q;
  }
  p = css_read_important(c, p);
  if (v.kind != VK_NONE) css_hand_over(c, &v, SA_LINE_STYLE);
  return p;
}

char* css_stroke_dasharray(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_LINE_STYLE)) return after;
  char* start = css_skip_blanks(c, position);
  CssValue v{};
  char* p = css_read_number(c, start, &v);
  if (v.kind == VK_NONE) {
    p = css_skip_word(p);
    css_report_span(c, "Invalid stroke-dasharray value", start, p);
    return css_read_important(c, p);
  }
  // Only the first dash length is read; its unit is passed over.
  p = css_read_unit(c, p, &v);
  if (v.number == 0) v.kind = VK_PX;
  p = css_read_important(c, p);
  css_hand_over(c, &v, SA_LINE_STYLE);
  return p;
}

char* css_plain_colour(CssReaderContext* c, char* position, int32_t attribute) {
  if (char* after = css_read_value_form(c, position, attribute)) return after;
  CssValue v{};
  char* p = css_read_important(c, css_read_colour(c, css_skip_blanks(c, position), &v));
  if (v.kind != VK_NONE) css_hand_over(c, &v, attribute);
  return p;
}

char* css_stroke_width(CssReaderContext* c, char* p) {
  return css_unit_length(c, p, SA_STROKE_WIDTH, "Invalid stroke-width value", true);
}

char* css_marker_length(CssReaderContext* c, char* p) {
  // One message for marker-width and marker-height, as the system words it.
  return css_unit_length(c, p, SA_MARKER_SIZE, "Invalid marker-height value", true);
}

}  // namespace qor::css
