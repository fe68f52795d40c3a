// Gradient notations (linear, radial, each plain or repeating) read into the
// style gradient text: a prefix, the geometry and the colour stops, each
// length as a unit letter and a number.
#include <cmath>
#include <cstdio>
#include <string>

#include "common/abi/style_template.h"
#include "template/css/css_import.h"
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

constexpr int32_t kMaxStops = 20;

struct Length {
  double value = 0;
  char letter = 'u';
};

// A number as "%.3f" writes it, less trailing zeros and a trailing point.
std::string trimmed_number(double v) {
  // "%.3f" puts a point and three decimals in the text, so stripping zeros stops at the point at
  // the latest: 12.5 goes from "12.500" to "12.5", and 10 from "10.000" through "10." to "10".
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", v);
  std::string s = buffer;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative such as -0.0001 prints as "-0.000" and is stripped to "-0"; it has to read the
  // same as zero.
  if (s == "-0") s = "0";
  return s;
}

std::string piece(const Length& l) {
  return std::string(1, l.letter) + trimmed_number(l.value);
}

bool starts_length(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// A number and its unit; `kind` receives the unit's value kind.
char* read_length(CssReaderContext* c, char* p, double* value, int32_t* kind) {
  CssValue v{};
  p = css_read_number(c, p, &v);
  // Without a number the word is skipped and the length counts as 0 with no kind, which
  // read_lettered turns into "u0".
  if (v.kind == VK_NONE) {
    *value = 0;
    *kind = VK_NONE;
    return css_skip_word(p);
  }
  // The unit reader may leave the number in thousandths, marked by is_decimal: 2500 with the mark
  // is 2.5.
  p = css_read_unit(c, p, &v);
  *value = v.is_decimal == 1 ? v.number / 1000.0 : v.number;
  *kind = v.kind;
  return p;
}

// A length converted by the unit letters: the absolute units to points.
char* read_lettered(CssReaderContext* c, char* p, Length* out) {
  int32_t kind = VK_NONE;
  p = read_length(c, p, &out->value, &kind);
  // Absolute units are scaled to points, so "1in" becomes p72 and "2pc" becomes p24; a centimetre
  // is 72 / 2.54 points. The relative units keep their number and change only the letter: "50%" is
  // c50. A bare number, or a unit not listed, ends as 'u'.
  switch (kind) {
    case VK_PT:
      out->letter = 'p';
      break;
    case VK_PC:
      out->letter = 'p', out->value *= 12;
      break;
    case VK_IN:
      out->letter = 'p', out->value *= 72;
      break;
    case VK_CM:
      out->letter = 'p', out->value *= 28.346456692913385;
      break;
    case VK_MM:
      out->letter = 'p', out->value *= 2.8346456692913385;
      break;
    case VK_EM:
      out->letter = 'm';
      break;
    case VK_PX:
      out->letter = 'l';
      break;
    case VK_PERCENT:
      out->letter = 'c';
      break;
    case VK_EX:
      out->letter = 'x';
      break;
    default:
      out->letter = 'u';
      break;
  }
  return p;
}

struct Word {
  const char* text;
  int32_t length;
  char code;  // radial: the size keyword, or 'C' circle, 'E' ellipse
};
// "cover" shares its code with "farthest-corner" and "contain" with "closest-side", so spec_text
// needs no case of its own for them.
constexpr Word kShapeWords[] = {
    {"circle", 6, 'C'},          {"ellipse", 7, 'E'},
    {"closest-corner", 14, '<'}, {"farthest-corner", 15, '>'},
    {"closest-side", 12, '('},   {"farthest-side", 13, ')'},
    {"cover", 5, '>'},           {"contain", 7, '('},
};

const Word* shape_word(const char* p) {
  for (const Word& w : kShapeWords) {
    if (css_starts_with(p, w.text, w.length)) return &w;
  }
  return nullptr;
}

struct Stop {
  uint8_t rgba[4];
  bool positioned;
  Length position;
};

// The initial values are what a notation without geometry gets: centre at 50% 50% and the farthest
// corner as size. A radius_count of 0 means that the size keyword decides, and the radii are then
// not written.
struct Gradient {
  bool repeating = false;
  bool linear = true;
  char vertical = 'c', horizontal = 'c';
  bool angle_read = false;
  int32_t angle = 0;
  bool circle = false;
  char size = '>';
  Length centre[2] = {{50, 'c'}, {50, 'c'}};
  Length radii[2];
  int32_t radius_count = 0;
  Stop stops[kMaxStops];
  int32_t stop_count = 0;
};

// Takes side words and angles in whatever order they come, a later one replacing an earlier one on
// the same axis, and stops at the first text that is neither. The comma after the geometry is
// swallowed, so read_stops starts on a colour; if the notation opens with a colour, nothing is
// consumed and the defaults stand.
char* linear_geometry(CssReaderContext* c, char* p, Gradient* g) {
  for (;;) {
    if (css_starts_with(p, "top", 3)) {
      g->vertical = 't', p += 3;
    } else if (css_starts_with(p, "bottom", 6)) {
      g->vertical = 'b', p += 6;
    } else if (css_starts_with(p, "left", 4)) {
      g->horizontal = 'l', p += 4;
    } else if (css_starts_with(p, "right", 5)) {
      g->horizontal = 'r', p += 5;
    } else if (starts_length(*p)) {
      double value = 0;
      int32_t kind = VK_NONE;
      p = read_length(c, p, &value, &kind);
      if (kind == VK_RAD) value *= 57.29577951308232;
      // Rounds to whole degrees, then folds into 0 to 359. fmod keeps the sign, hence the added
      // turn: -45 becomes 315, 450 becomes 90, and 359.6 rounds to 360 and becomes 0.
      const double turned = std::fmod(std::floor(value + 0.5), 360.0);
      g->angle = static_cast<int32_t>(turned < 0 ? turned + 360 : turned);
      g->angle_read = true;
    } else {
      break;
    }
    p = css_skip_blanks(c, p);
  }
  if (*p == ',') p = css_skip_blanks(c, p + 1);
  return p;
}

// Lengths mean the centre until a comma or a shape word ends position mode, and radii afterwards.
// In "30px 40px, circle 20px, red" the first two fill the centre, the comma switches the mode,
// 20px becomes the only radius, and "red" matches nothing, which ends the geometry.
char* radial_geometry(CssReaderContext* c, char* p, Gradient* g) {
  bool position_mode = true;
  int32_t coordinates = 0;
  for (;;) {
    bool moved = false;
    if (position_mode) {
      static constexpr struct {
        const char* text;
        int32_t length;
        int32_t axis;  // 0 x, 1 y, -1 none
        double value;
      } kPlaces[] = {{"top", 3, 1, 0},
                     {"bottom", 6, 1, 100},
                     {"left", 4, 0, 0},
                     {"right", 5, 0, 100},
                     {"center", 6, -1, 0}};
      for (const auto& w : kPlaces) {
        if (css_starts_with(p, w.text, w.length)) {
          // "center" has no axis: it is consumed but leaves the centre as it is.
          if (w.axis >= 0) g->centre[w.axis] = {w.value, 'c'};
          p += w.length;
          moved = true;
          break;
        }
      }
    }
    if (!moved) {
      if (const Word* w = shape_word(p)) {
        if (w->code == 'C' || w->code == 'E') {
          g->circle = w->code == 'C';
        } else {
          g->size = w->code;
        }
        position_mode = false;
        p += w->length;
      } else if (starts_length(*p)) {
        Length l;
        p = css_skip_blanks(c, read_lettered(c, p, &l));
        // Looks one word ahead before storing: in "20px circle" the length belongs to the shape,
        // so it must go to the radii and not to the centre.
        if (shape_word(p) != nullptr) position_mode = false;
        if (position_mode) {
          g->centre[coordinates == 0 ? 0 : 1] = l;
          ++coordinates;
        } else {
          // A third radius overwrites the second, and the count stays at 2, within the array.
          g->radii[g->radius_count == 0 ? 0 : 1] = l;
          if (g->radius_count < 2) ++g->radius_count;
        }
      } else {
        if (*p == ',') p = css_skip_blanks(c, p + 1);
        return p;
      }
    }
    p = css_skip_blanks(c, p);
    if (*p == ',') {
      position_mode = false;
      p = css_skip_blanks(c, p + 1);
    }
  }
}

// The stops; null when one is no colour or is followed by neither ',' nor
// ')', or when there are more stops than the gradient holds.
char* read_stops(CssReaderContext* c, char* p, Gradient* g) {
  for (;;) {
    uint16_t r = 0, gr = 0, b = 0, a = 0;
    char* after = const_cast<char*>(css_parse_colour(p, &r, &gr, &b, &a));
    // The count is tested before the slot is taken, so a 21st colour fails the whole gradient
    // instead of writing past the array.
    if (after == p || g->stop_count == kMaxStops) return nullptr;
    Stop& s = g->stops[g->stop_count++];
    s.rgba[0] = static_cast<uint8_t>(r);
    s.rgba[1] = static_cast<uint8_t>(gr);
    s.rgba[2] = static_cast<uint8_t>(b);
    s.rgba[3] = static_cast<uint8_t>(a);
    s.positioned = false;
    p = css_skip_blanks(c, after);
    if (starts_length(*p)) {
      s.positioned = true;
      p = read_lettered(c, p, &s.position);
    }
    p = css_skip_blanks(c, p);
    if (*p == ')') return p + 1;
    if (*p != ',') return nullptr;
    p = css_skip_blanks(c, p + 1);
  }
}

// A linear gradient from the left whose first stop has the bytes 255, 0, 0, 255 and no position
// starts ":slg:cl ff0000ff@*".
std::string spec_text(const Gradient& g) {
  // A single radius makes the shape a circle even when the word was not given.
  const bool circle = g.circle || g.radius_count == 1;
  std::string s = ":";
  s += g.repeating ? 'r' : 's';
  s += g.linear ? 'l' : circle ? 'c' : 'e';
  s += "g:";
  if (g.linear) {
    if (g.angle_read) {
      s += "d" + std::to_string(g.angle);
    } else {
      const bool neither = g.vertical == 'c' && g.horizontal == 'c';
      // With no side named the text says "tc", the same as for "top"; with only "left" it says
      // "cl".
      s += neither ? 't' : g.vertical;
      s += g.horizontal;
    }
  } else {
    s += piece(g.centre[0]) + " " + piece(g.centre[1]) + " ";
    if (g.radius_count == 0) {
      s += g.size == '<' ? "cc" : g.size == '>' ? "fc" : g.size == '(' ? "cs" : "fs";
    } else {
      s += piece(g.radii[0]);
      // The second radius is written only if "circle" was not read; with one radius read, the
      // first is repeated.
      if (!g.circle) s += " " + piece(g.radii[g.radius_count == 2 ? 1 : 0]);
    }
  }
  for (int32_t i = 0; i < g.stop_count; ++i) {
    const Stop& stop = g.stops[i];
    // "%02x" of each of the four bytes, written at once: every gradient has
    // stops, and the formatter costs more than the rest of the text.
    constexpr char kHex[] = "0123456789abcdef";
    char bytes[9];
    for (int32_t k = 0; k < 4; ++k) {
      const auto byte = static_cast<uint32_t>(stop.rgba[k]);
      bytes[2 * k] = kHex[(byte >> 4) & 15];
      bytes[2 * k + 1] = kHex[byte & 15];
    }
    bytes[8] = '\0';
    s += " ";
    s += bytes;
    s += "@";
    s += stop.positioned ? piece(stop.position) : "*";
  }
  return s;
}

}  // namespace

// Works in two modes. With gradient_out set, the text goes to that buffer and the result is the
// buffer, or null on failure, with nothing handed over or reported here. Otherwise the text is
// handed over as the background image, and the result is the position after the value.
char* css_read_gradient(CssReaderContext* context, char* position) {
  CssReaderContext* c = context;
  char* p = css_skip_blanks(c, position);
  Gradient g;
  static constexpr struct {
    const char* text;
    int32_t length;
    bool linear;
    bool repeating;
  } kNotations[] = {{"linear-gradient", 15, true, false},
                    {"repeating-linear-gradient", 25, true, true},
                    {"radial-gradient", 15, false, false},
                    {"repeating-radial-gradient", 25, false, true}};
  bool known = false;
  for (const auto& n : kNotations) {
    if (css_starts_with(p, n.text, n.length)) {
      g.linear = n.linear;
      g.repeating = n.repeating;
      p += n.length;
      known = true;
      break;
    }
  }
  // Moves forward as parts are accepted, so that a report covers the text from the part that could
  // not be read.
  char* failed = p;
  std::string spec;
  if (known) {
    p = css_skip_blanks(c, p);
    failed = p;
    if (*p == '(') {
      p = css_skip_blanks(c, p + 1);
      p = g.linear ? linear_geometry(c, p, &g) : radial_geometry(c, p, &g);
      failed = p;
      char* end = read_stops(c, p, &g);
      if (end != nullptr) {
        spec = spec_text(g);
        // The text must fit the caller's buffer.
        if (spec.size() < static_cast<size_t>(kCssGradientBuffer)) {
          p = css_read_important(c, css_skip_blanks(c, end));
          if (c->gradient_out != nullptr) {
            spec.copy(c->gradient_out, spec.size());
            c->gradient_out[spec.size()] = '\0';
            return c->gradient_out;
          }
          CssValue v{};
          v.kind = VK_INTEGER;
          // Points into the local string, so it is valid only until this function returns.
          v.text = spec.c_str();
          css_hand_over(c, &v, ATTR_STYLE_BACKGROUND_IMAGE);
          return p;
        }
      }
    }
  }
  if (c->gradient_out != nullptr) return nullptr;
  char* end = css_find_declaration_end(c, failed);
  if (end != failed && *failed != ',') css_report_span(c, "Invalid gradient value", failed, end);
  return css_read_important(c, end);
}

// The buffer must hold kCssGradientBuffer bytes. The result is the buffer itself and not a place
// in the copy, so it outlives this call; null means the text was no gradient that could be read or
// written in that space.
char* css_parse_gradient(const char* text, char* buffer) {
  if (text == nullptr || buffer == nullptr) return nullptr;
  // The reader works in place and cuts the text for a moment: a copy of it.
  std::string copy(text);
  CssReaderContext context{};
  context.gradient_out = buffer;
  return css_read_gradient(&context, copy.data());
}

}  // namespace qor::css
