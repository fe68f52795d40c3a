// A style gradient text written back as gradient notation. The text is the
// compact form the stylesheet reader makes of a gradient:
//   ":" s|r  l|e|c  "g:"  geometry  " " stop [" " stop]...
// linear geometry "dANGLE" or two side letters (t/b/c, l/r/c); radial
// geometry the centre x and y and an extent code (cc, fc, cs, fs) or one or
// two radii; a coordinate, radius or stop position is a unit letter and a
// number; a stop is its four colour bytes in "%2x" form, "@" and a position
// or "*". The notation written here reads back to the same text (docs/
// gradients.md holds the mapping).
#include <cctype>
#include <string>
#include <string_view>

#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

struct UnitRow {
  char letter;
  const char* unit;
};
// Unit letters and the units they are written with.
constexpr UnitRow kUnits[] = {{'c', "%"},  {'l', "px"}, {'p', "pt"},
                              {'m', "em"}, {'x', "ex"}, {'u', ""}};

struct ExtentRow {
  std::string_view code;
  const char* words;
};
constexpr ExtentRow kExtents[] = {{"cc", "closest-corner"},
                                  {"fc", "farthest-corner"},
                                  {"cs", "closest-side"},
                                  {"fs", "farthest-side"}};

class SpecReader {
 public:
  explicit SpecReader(std::string_view text) : t_(text) {}
  bool done() const { return at_ >= t_.size(); }
  char peek(size_t ahead = 0) const { return at_ + ahead < t_.size() ? t_[at_ + ahead] : '\0'; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }
  // A number as "%.3f" with trailing zeros removed writes it.
  bool number(std::string* out) {
    const size_t start = at_;
    if (peek() == '-' || peek() == '+') ++at_;
    while (std::isdigit(static_cast<unsigned char>(peek())) != 0 || peek() == '.') ++at_;
    *out = std::string(t_.substr(start, at_ - start));
    return at_ > start && std::isdigit(static_cast<unsigned char>(out->back())) != 0;
  }
  // A unit letter and its number, written as the number and its unit; the
  // piece ends at a blank or the end of the text.
  bool piece(std::string* out) {
    const size_t start = at_;
    const char letter = peek();
    for (const UnitRow& u : kUnits) {
      if (u.letter != letter) continue;
      ++at_;
      std::string value;
      if (number(&value) && (peek() == ' ' || done())) {
        *out = value + u.unit;
        return true;
      }
    }
    at_ = start;
    return false;
  }
  // An extent code standing alone.
  bool extent(const char** words) {
    for (const ExtentRow& e : kExtents) {
      if (t_.substr(at_, 2) == e.code && (peek(2) == ' ' || at_ + 2 == t_.size())) {
        at_ += 2;
        *words = e.words;
        return true;
      }
    }
    return false;
  }
  // A radius piece after a blank; the position stays when none follows.
  bool blank_piece(std::string* out) {
    const size_t start = at_;
    if (take(' ') && piece(out)) return true;
    at_ = start;
    return false;
  }
  // One colour byte: two hexadecimal digits, the first may be a blank.
  bool colour_byte(int* out) {
    int v = 0;
    for (int i = 0; i < 2; ++i) {
      const char c = peek();
      ++at_;
      if (i == 0 && c == ' ') continue;
      if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
      v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) != 0
                        ? c - '0'
                        : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    *out = v;
    return true;
  }
  bool stop(std::string* out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string colour = "#";
    for (int i = 0; i < 4; ++i) {
      int v = 0;
      if (!colour_byte(&v)) return false;
      colour += kHex[v >> 4];
      colour += kHex[v & 15];
    }
    if (!take('@')) return false;
    if (take('*')) {
      *out = colour;
      return peek() == ' ' || done();
    }
    std::string position;
    if (!piece(&position)) return false;
    *out = colour + " " + position;
    return true;
  }

 private:
  std::string_view t_;
  size_t at_ = 0;
};

bool linear_geometry(SpecReader& r, std::string* out) {
  if (r.take('d')) {
    std::string angle;
    if (!r.number(&angle)) return false;
    *out = angle + "deg";
    return true;
  }
  const char vertical = r.peek();
  const char horizontal = r.peek(1);
  if (!r.take(vertical) || !r.take(horizontal)) return false;
  std::string words;
  if (vertical == 't') words = "top";
  if (vertical == 'b') words = "bottom";
  if (vertical != 't' && vertical != 'b' && vertical != 'c') return false;
  if (horizontal == 'l' || horizontal == 'r') {
    if (!words.empty()) words += ' ';
    words += horizontal == 'l' ? "left" : "right";
  } else if (horizontal != 'c') {
    return false;
  }
  *out = words;
  return true;
}

// The centre, then the shape and extent: an extent code, or the radii. A
// circle with one radius was read with its keyword; a circle given two
// (equal) radii was read from a single radius without the keyword.
bool radial_geometry(SpecReader& r, bool circle, std::string* out) {
  std::string x, y;
  if (!r.piece(&x) || !r.take(' ') || !r.piece(&y) || !r.take(' ')) return false;
  *out = x + " " + y + ", ";
  const char* words = nullptr;
  if (r.extent(&words)) {
    *out += std::string(circle ? "circle " : "ellipse ") + words;
    return true;
  }
  std::string first, second;
  if (!r.piece(&first)) return false;
  const bool two = r.blank_piece(&second);
  if (circle) {
    *out += two ? (second == first ? first : first + " " + second) : "circle " + first;
  } else {
    *out += "ellipse " + first + (two ? " " + second : "");
  }
  return true;
}

}  // namespace

bool gradient_spec_notation(std::string_view spec, std::string* out) {
  if (spec.size() < 6 || spec[0] != ':' || spec[3] != 'g' || spec[4] != ':') return false;
  const bool repeating = spec[1] == 'r';
  if (!repeating && spec[1] != 's') return false;
  const char shape = spec[2];
  if (shape != 'l' && shape != 'e' && shape != 'c') return false;
  SpecReader r(spec.substr(5));
  std::string geometry;
  const bool read =
      shape == 'l' ? linear_geometry(r, &geometry) : radial_geometry(r, shape == 'c', &geometry);
  if (!read) return false;
  std::string text = repeating ? "repeating-" : "";
  text += shape == 'l' ? "linear-gradient(" : "radial-gradient(";
  text += geometry;
  int stops = 0;
  while (r.take(' ')) {
    std::string stop;
    if (!r.stop(&stop)) return false;
    if (stops > 0 || !geometry.empty()) text += ", ";
    text += stop;
    ++stops;
  }
  if (!r.done() || stops == 0) return false;
  *out = text + ")";
  return true;
}

}  // namespace qor::host

namespace qor::hostimpl {

Status host_gradient_spec_value(void* pool, const char* spec, int32_t length,
                                HostString** out_value) {
  if (spec == nullptr || out_value == nullptr || length < 0) return ST_ARG_REJECTED;
  *out_value = nullptr;
  std::string text;
  if (!host::gradient_spec_notation(std::string_view(spec, static_cast<size_t>(length)), &text)) {
    return ST_ARG_REJECTED;
  }
  *out_value = host_string_intern(pool, text.data(), static_cast<uint32_t>(text.size()));
  return *out_value != nullptr ? ST_OK : ST_NO_MEMORY;
}

}  // namespace qor::hostimpl
