// Background images, repeats, attachments and positions, the background
// shorthand, and border spacing.
#include "common/abi/style_template.h"
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

// Resolves the name from `from` to `to` (cut there for the call) and hands
// it over as the background image.
void hand_over_name(CssReaderContext* c, char* from, char* to, CssResolved* resolved) {
  // Without apply the name is neither resolved nor handed over, but the caller still moves past
  // it.
  if (c->apply != 1) return;
  {
    // The length of -1 makes the resolver rely on a terminator, hence the cut. The inner block
    // ends the cut before parsing goes on, since the caller still reads the character at the end
    // of the name.
    const CssCut cut(to);
    host_url_resolve(c->sheet_location, -1, from, -1, &resolved->text, c->allocator);
  }
  CssValue v{};
  v.kind = VK_INTEGER;
  v.text = resolved->text;
  css_hand_over(c, &v, ATTR_STYLE_BACKGROUND_IMAGE);
}

constexpr const char* kGradientWords[] = {"linear-gradient", "repeating-linear-gradient",
                                          "radial-gradient", "repeating-radial-gradient"};

// Tests only how the text begins, so the arguments that follow the gradient's name do not matter.
bool is_gradient(const char* p) {
  for (const char* word : kGradientWords) {
    if (css_starts_with(p, word)) return true;
  }
  return false;
}

// When no keyword matches, nothing is handed over and the position after the blanks is returned,
// leaving the unread text to the caller.
char* read_repeat(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_BACKGROUND_REPEAT)) return after;
  char* p = css_skip_blanks(c, position);
  // The plain "repeat" has to stay last, because it also begins "repeat-x" and "repeat-y" and
  // would give those code 3 instead of 4 or 5.
  static constexpr struct {
    const char* word;
    int32_t code;
  } kRepeats[] = {{"no-repeat", 1}, {"repeat-y", 5}, {"repeat-x", 4}, {"repeat", 3}};
  for (const auto& r : kRepeats) {
    if (css_starts_with(p, r.word)) {
      CssValue v{};
      v.kind = VK_NUMBER;
      v.number = r.code;
      p = css_read_important(c, css_skip_word(p));
      css_hand_over(c, &v, SA_BACKGROUND_REPEAT);
      return p;
    }
  }
  return p;
}

// An unknown word returns the position just after the blanks. The callers compare against that
// position to tell that nothing was read.
char* read_attachment(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_BACKGROUND_ATTACHMENT)) return after;
  char* p = css_skip_blanks(c, position);
  CssValue v{};
  v.kind = VK_INTEGER;
  if (css_starts_with(p, "scroll", 6)) {
    v.number = 1;
  } else if (css_starts_with(p, "fixed", 5)) {
    v.number = 2;
  } else if (css_starts_with(p, "inherit", 7)) {
    v.kind = VK_INHERIT;
  } else {
    return p;
  }
  css_hand_over(c, &v, SA_BACKGROUND_ATTACHMENT);
  return css_skip_blanks(c, css_skip_word(p));
}

// One or two position words or percentages as a position code; nothing is
// handed over when nothing was read.
char* read_position(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_BACKGROUND_POSITION)) return after;
  char* p = css_skip_blanks(c, position);
  char* start = p;
  // In each component 0 means not set, 1 means left or top, and 2 means right or bottom. Centres
  // are counted separately because the word alone does not tell its axis.
  int32_t component[2] = {0, 0};  // horizontal, vertical
  int32_t centres = 0;
  // Words choose their own axis, so "top left" and "left top" give the same result. Percentages go
  // by order: the first pass is horizontal, the second vertical.
  for (int32_t pass = 0; pass < 2; ++pass) {
    if (css_starts_with(p, "left", 4)) {
      component[0] = 1, p = css_skip_word(p);
    } else if (css_starts_with(p, "right", 5)) {
      component[0] = 2, p = css_skip_word(p);
    } else if (css_starts_with(p, "top", 3)) {
      component[1] = 1, p = css_skip_word(p);
    } else if (css_starts_with(p, "bottom", 6)) {
      component[1] = 2, p = css_skip_word(p);
    } else if (css_starts_with(p, "center", 6)) {
      ++centres, p = css_skip_word(p);
    } else if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
      CssValue v{};
      p = css_read_number(c, p, &v);
      if (v.kind == VK_NONE) {
        p = css_skip_word(p);
      } else {
        p = css_read_unit(c, p, &v);
        if (v.kind == VK_PERCENT) {
          // A decimal number is held in thousandths, so 12500 stands for 12.5 percent.
          const double percent = v.is_decimal == 1 ? v.number / 1000.0 : v.number;
          // Percentages are reduced to thirds: 20% counts as left or top, 50% as centre and 80% as
          // right or bottom. Exactly 33 is still centre, while 67 is already right or bottom.
          if (percent < 33) {
            component[pass] = 1;
          } else if (percent >= 67) {
            component[pass] = 2;
          } else {
            ++centres;
          }
        }
      }
    }
    p = css_skip_blanks(c, p);
  }
  if (p == start) return p;
  // Rows are horizontal and columns vertical, numbering a three by three grid from the top left.
  // "right bottom" gives [2][2], code 9; "20% 80%" gives [1][2], code 7; "center top" gives
  // [0][1], code 2.
  static constexpr int32_t kCodes[3][3] = {{1, 2, 8}, {4, 1, 7}, {6, 3, 9}};
  int32_t code = kCodes[component[0]][component[1]];
  // The middle needs two centres, or one with no side named. "center" alone gives 5, but "center
  // left" keeps code 4 from the table.
  if (centres >= 2 || (centres == 1 && component[0] == 0 && component[1] == 0)) code = 5;
  CssValue v{};
  v.kind = VK_INTEGER;
  v.number = code;
  css_hand_over(c, &v, SA_BACKGROUND_POSITION);
  return p;
}

}  // namespace

// Tries the general value form first, then none and inherit, an image reference and a gradient.
// Only what is left is taken as a file name, quoted or bare, so a new keyword must be tested
// before that.
char* css_background_image(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, ATTR_STYLE_BACKGROUND_IMAGE)) return after;
  char* p = css_skip_blanks(c, position);
  CssValue v{};
  v.kind = VK_INTEGER;
  if (css_starts_with(p, "none", 4) || css_starts_with(p, "inherit", 7)) {
    const bool none = css_starts_with(p, "none", 4);
    if (!none) v.kind = VK_INHERIT;
    p = css_read_important(c, p + (none ? 4 : 7));
    css_hand_over(c, &v, ATTR_STYLE_BACKGROUND_IMAGE);
    return p;
  }
  if (char* after = css_read_image_reference(c, p, ATTR_STYLE_BACKGROUND_IMAGE, true)) {
    return after;
  }
  if (is_gradient(p)) {
    // The gradient output is switched off for this call and put back afterwards, so that an output
    // set by an outer caller is still in place when reading goes on.
    char* saved = c->gradient_out;
    c->gradient_out = nullptr;
    p = css_read_gradient(c, p);
    c->gradient_out = saved;
    return p;
  }
  // Holds the resolved name, so it must live until hand_over_name has passed the value on.
  CssResolved resolved(c);
  char* name = p;
  char* end = p;
  if (*p == '\'' || *p == '"') {
    name = p + 1;
    end = css_quoted_end(p);
    hand_over_name(c, name, end, &resolved);
    // With a missing closing quote the end is the terminator itself, which must not be stepped
    // over.
    p = *end != '\0' ? end + 1 : end;
  } else {
    while (*end != '\0' && *end != ';' && *end != '}' && !css_is_blank(end)) ++end;
    hand_over_name(c, name, end, &resolved);
    p = end;
  }
  return css_read_important(c, css_skip_blanks(c, p));
}

char* css_background_repeat(CssReaderContext* c, char* p) {
  return css_report_rest(c, read_repeat(c, p), "Invalid background-repeat value");
}

char* css_background_attachment(CssReaderContext* c, char* position) {
  // Only when the position has not moved beyond the blanks is the value reported as invalid.
  char* p = read_attachment(c, position);
  if (p != css_skip_blanks(c, position)) return p;
  // The message is the system's own text, spelled as it is.
  return css_report_rest(c, p, "Invalid background-attachement value");
}

// One call to read_position takes up to two components. If text remains, a second call is tried,
// and it hands over a code of its own; the message is given only when a call makes no progress.
char* css_background_position(CssReaderContext* c, char* position) {
  static constexpr const char* kMessage = "Invalid background-position value";
  char* start = css_skip_blanks(c, position);
  char* p = read_position(c, start);
  if (p == start) return css_report_rest(c, p, kMessage);
  // "!important" after the position is no second position.
  p = css_read_important(c, p);
  if (*p == ';' || *p == '\0') return p;
  char* rest = p;
  p = read_position(c, rest);
  if (p != rest) return css_read_important(c, p);
  return css_report_rest(c, p, kMessage);
}

// Takes the parts of the shorthand in any order, choosing a reader by how each begins. Each reader
// hands over its own attribute, and text that fits none is tried as a colour. Reading stops at a
// semicolon, a comma or the end of the text.
char* css_background(CssReaderContext* c, char* position) {
  char* p = css_skip_blanks(c, position);
  if (*p == ';') return p;
  while (*p != '\0' && *p != ',') {
    char* start = p;
    static constexpr const char* kImageWords[] = {"url", "fileref", "none"};
    bool image = is_gradient(p);
    for (const char* w : kImageWords) image = image || css_starts_with(p, w);
    if (image) {
      p = css_background_image(c, p);
    } else if (css_starts_with(p, "scroll", 6) || css_starts_with(p, "fixed", 5)) {
      p = read_attachment(c, p);
    } else if (css_starts_with(p, "no-repeat", 9) || css_starts_with(p, "repeat", 6)) {
      p = read_repeat(c, p);
    } else if (css_starts_with(p, "left", 4) || css_starts_with(p, "right", 5) ||
               css_starts_with(p, "center", 6) || css_starts_with(p, "top", 3) ||
               css_starts_with(p, "bottom", 6) || (*p >= '0' && *p <= '9') || *p == '-' ||
               *p == '.') {
      p = read_position(c, p);
    } else {
      // The colour attempt may advance the line counter. If it gets nowhere, the saved line is
      // restored before the search for the declaration's end starts again from the same place.
      const int32_t line = c->line;
      if (char* after = css_read_value_form(c, p, SA_BACKGROUND_COLOR)) {
        p = after;
      } else {
        CssValue v{};
        p = css_read_important(c, css_read_colour_or_transparent(c, p, &v));
        if (v.kind != VK_NONE) css_hand_over(c, &v, SA_BACKGROUND_COLOR);
      }
      if (p == start) {
        c->line = line;
        p = css_find_declaration_end(c, p);
      }
    }
    p = css_skip_blanks(c, p);
    // A round that made no progress must end the loop, or it would repeat for ever at the same
    // character.
    if (*p == ';' || p == start) return p;
  }
  return p;
}

char* css_border_spacing(CssReaderContext* c, char* position) {
  if (char* after = css_read_value_form(c, position, SA_BORDER_SPACING)) return after;
  char* p = css_skip_blanks(c, position);
  if (css_starts_with(p, "inherit", 7)) {
    CssValue v{};
    v.kind = VK_INHERIT;
    p = css_read_important(c, p + 7);
    css_hand_over(c, &v, SA_BORDER_SPACING);
    return p;
  }
  // The first number goes to the first attribute and the second to the other, so "2px 4px" sets
  // both. Where no number is read, that attribute gets no value.
  for (const int32_t attribute : {SA_BORDER_SPACING, SA_BORDER_SPACING_2}) {
    CssValue v{};
    p = css_read_number(c, css_skip_blanks(c, p), &v);
    if (v.kind != VK_NONE) {
      p = css_read_unit(c, p, &v);
      css_hand_over(c, &v, attribute);
    } else {
      p = css_skip_word(p);
    }
    p = css_skip_blanks(c, p);
  }
  return css_read_important(c, p);
}

}  // namespace qor::css
