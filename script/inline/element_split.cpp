// MID_ELEMENT_SPLIT on a SCRIPT.ELEMENT: the element keeps what fits a
// width and hands back a new element of its kind with the rest. Blank runs
// and non-breaking-space functions are cut by count; a text run at a
// line-break opportunity, else between characters.
//
// A text run's cut is the one a walk from the end of the text finds: the
// longest prefix of a pass's candidates that fits. Prefix widths only grow,
// so the search first finds the longest prefix that fits at all (a galloping
// search, then a bisection) and then looks for candidates at or below it
// without measuring them. The kept part is copied by the host's text
// service; the rest stays where the text lies: a long text costs per line
// what a line holds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/abi/easel.h"
#include "common/abi/inline_element.h"
#include "common/abi/output.h"
#include "common/abi/template_part.h"
#include "common/abi/text_service.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "script/inline/element_part.h"

namespace qor::script {

namespace {

// A rest this many times longer than the kept part takes its width from
// the text's.
constexpr size_t kEstimatedRestFactor = 16;

ElementPart* part(void* object, const BindingData* data) {
  return instance_part<ElementPart>(object, data);
}

// The remainder: an element of the kind record's kind, made in the memory
// context of the part it was cut from with its easel and style, written as
// that part is (raw and as-is alike); measured unless `measure` is off.
Status make_remainder(const ElementPart* p, ArgRecord kind_record, bool measure, void** out) {
  ArgRecord r[7] = {arg_handle(ARG_MEMORY_CONTEXT, p->pool),
                    arg_object(ARG_EL_EASEL, p->easel),
                    arg_pointer(ARG_STYLE_RECORD, p->style),
                    arg_int(ARG_EL_RAW_MODE, (p->flags & EF_RAW) != 0 ? 2 : 0),
                    arg_int(ARG_EL_ASIS, (p->flags & EF_ASIS) != 0 ? 1 : 0),
                    arg_int(ARG_EL_NO_MEASURE, measure ? 0 : 1),
                    kind_record};
  return element_new(r, 7, out);
}

Status hand_back(Status s, void* element, ArgRecord* out) {
  if (s >= 0) *out = arg_object(0, element);
  return s;
}

// Blank runs (kinds 3 and 4) and "nbspace" functions: as many blanks as
// fit, at least one and at most the element's own; the rest in the
// remainder. A blank of no width keeps the element whole.
Status split_by_count(ElementPart* p, int32_t room, ArgRecord* out) {
  const bool function = p->kind == ELK_FUNCTION;
  const int32_t have = function ? p->repeat : p->count;
  if (have < (function ? 1 : 2)) return ST_OK;
  int32_t height = p->height, blank = 0;
  Status s = element_easel_measure(p, MID_BLANK_EXTENT, {}, &height, &blank);
  if (s < 0 || blank <= 0) return s;
  int32_t fitted = room / blank;
  if (fitted < 1) fitted = 1;
  if (fitted > have) fitted = have;
  if (function) {
    char text[20];
    const int n = std::snprintf(text, sizeof text, "nbspace %d", fitted);
    if ((s = element_text_set(p, std::string_view(text, static_cast<size_t>(n)))) < 0) return s;
    p->repeat = fitted;
    if ((s = element_easel_measure(p, MID_BLANK_EXTENT, {}, &height, &blank)) < 0) return s;
    p->height = height;
  } else {
    p->count = fitted;
  }
  p->width = blank * fitted;
  if (have - fitted < 1) return s;
  void* rest = nullptr;
  if (function) {
    char text[20];
    const int n = std::snprintf(text, sizeof text, "nbspace %d", have - fitted);
    s = make_remainder(p, arg_text(ARG_EL_FUNCTION, text, static_cast<uint32_t>(n)), true, &rest);
    return hand_back(s, rest, out);
  }
  s = make_remainder(p, arg_int(p->kind == ELK_BLANKS ? ARG_EL_BLANKS : ARG_EL_NBSP, have - fitted),
                     true, &rest);
  return hand_back(s, rest, out);
}

// The characters of a text, found from its start as far as they are needed,
// and the widths of its prefixes as far as they were measured.
class TextCut {
 public:
  TextCut(ElementPart* p, std::string_view text) : p_(p), text_(text) { starts_.push_back(0); }

  // Whether the text has at least `k` characters (k + 1 known starts).
  bool has(int32_t k) {
    while (static_cast<int32_t>(starts_.size()) <= k && !ended_) {
      int32_t next = 0;
      if (host_text_seek(text_.data(), length(), starts_.back(), 1, &next) < 0) {
        ended_ = true;
        break;
      }
      starts_.push_back(next);
      if (next >= length()) ended_ = true;
    }
    return static_cast<int32_t>(starts_.size()) > k;
  }
  // The character count once has() has answered no.
  int32_t count() const { return static_cast<int32_t>(starts_.size()) - 1; }
  int32_t start(int32_t k) const { return starts_[static_cast<size_t>(k)]; }
  int32_t classes(int32_t k) const {
    return host_text_char_classes(text_.data(), length(), start(k));
  }
  char byte(int32_t k) const { return text_[static_cast<size_t>(start(k))]; }

  // The width of the first k characters (k known to exist).
  Status width(int32_t k, int32_t* out) {
    for (const auto& [chars, w] : widths_) {
      if (chars == k) {
        *out = w;
        return ST_OK;
      }
    }
    int32_t h = 0;
    const Status s = element_easel_measure(p_, MID_MEASURE_TEXT,
                                           text_.substr(0, static_cast<size_t>(start(k))), &h, out);
    if (s >= 0) widths_.push_back({k, *out});
    return s;
  }

  // The most characters whose prefix is at most `limit` wide (0 when not
  // even one is), measuring prefixes up to about twice that many.
  Status longest_fitting(int32_t limit, int32_t* out) {
    int32_t lo = 0, hi = -1, w = 0;
    Status s = ST_OK;
    for (int32_t k = 1; hi < 0; k *= 2) {
      if (!has(k)) {
        const int32_t n = count();
        if (n <= lo) {
          hi = lo + 1;
          break;
        }
        if ((s = width(n, &w)) < 0) return s;
        if (w <= limit) {
          lo = n;
          hi = n + 1;
        } else {
          hi = n;
        }
        break;
      }
      if ((s = width(k, &w)) < 0) return s;
      if (w <= limit) {
        lo = k;
      } else {
        hi = k;
      }
      if (k > (1 << 29)) break;
    }
    while (hi - lo > 1) {
      const int32_t mid = lo + (hi - lo) / 2;
      if ((s = width(mid, &w)) < 0) return s;
      if (w <= limit) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    *out = lo;
    return s;
  }

  int32_t length() const { return static_cast<int32_t>(text_.size()); }

 private:
  struct Measured {
    int32_t chars;
    int32_t width;
  };
  ElementPart* p_;
  std::string_view text_;
  std::vector<int32_t> starts_;
  std::vector<Measured> widths_;
  bool ended_ = false;
};

// The line-break search: the cut before character L (0-based) of the last
// pass that has one, L at most `top` (its prefix fits), or 0 for none.
int32_t find_break(TextCut& t, int32_t top, int32_t n_at_least_4) {
  for (int32_t l = top; l >= 1; --l) {
    const int32_t here = t.classes(l), before = t.classes(l - 1);
    if ((here & before & TEXT_CHAR_BREAK_BETWEEN) != 0 && (here & TEXT_CHAR_MAY_BEGIN) != 0 &&
        (before & TEXT_CHAR_MAY_END) != 0) {
      return l;
    }
  }
  for (int32_t l = top; l >= 1; --l) {
    const char c = t.byte(l);
    if (c == '(' || c == '{' || c == '[') return l;
  }
  if (n_at_least_4 != 0) {
    for (int32_t l = top; l >= 2; --l) {
      if ((t.classes(l) & (TEXT_CHAR_NO_LINE_START | TEXT_CHAR_WORD)) == 0) return l;
    }
  }
  return 0;
}

// A text run: the room for the text is `room` less `reserved`.
Status split_text(ElementPart* p, const BindingData* data, int32_t room, int32_t reserved,
                  ArgRecord* out) {
  const std::string_view text = element_text(p);
  TextCut t(p, text);
  Status s = ST_OK;
  int32_t cut = 0;
  bool measured_height = false;
  // The word search, for texts of three characters and more.
  if (t.has(3)) {
    int32_t fitting = 0;
    if ((s = t.longest_fitting(room - reserved, &fitting)) < 0) return s;
    const int32_t top = t.has(fitting + 2) ? fitting : t.count() - 2;
    cut = find_break(t, top, t.has(4) ? 1 : 0);
  }
  if (cut == 0) {
    // Between characters: the longest prefix that fits the room itself,
    // at least one character.
    if (!t.has(2)) return kSplitNoCut;
    if (!t.has(3)) {
      cut = 1;
    } else if ((s = t.longest_fitting(room, &cut)) < 0) {
      return s;
    }
    if (cut == 0) cut = 1;
    measured_height = true;
  }
  const auto prefix_bytes = static_cast<size_t>(t.start(cut));
  const size_t rest_bytes = text.size() - prefix_bytes;
  if (rest_bytes == 0) {
    // The whole text fits after all: nothing is cut, its width is the
    // measured one.
    int32_t whole = 0;
    if ((s = t.width(cut, &whole)) < 0) return s;
    p->width = whole;
    return kSplitNoCut;
  }
  int32_t height = p->height, width = 0;
  if (measured_height) {
    if ((s = element_easel_measure(p, MID_MEASURE_TEXT, text.substr(0, prefix_bytes), &height,
                                   &width)) < 0) {
      return s;
    }
  } else if ((s = t.width(cut, &width)) < 0) {
    return s;
  }
  // The rest keeps lying where the text lies: a cut copies only the kept
  // part, so that a line costs what it holds however long the text is. A
  // rest many times longer than the kept part fills many more lines: it is
  // as wide as the text was less the kept part (measuring it would cost
  // each line the whole rest of the text); a rest about a line long is
  // measured.
  void* element = nullptr;
  if ((s = make_remainder(p, arg_text(ARG_EL_TEXT, "", 0), false, &element)) < 0) return s;
  ElementPart* rest = part(element, data);
  element_text_share(rest, p, prefix_bytes);
  const bool long_rest = rest_bytes > kEstimatedRestFactor * std::max<size_t>(prefix_bytes, 16);
  if (long_rest) {
    rest->height = p->height;
    rest->width = std::max(p->width - width, 0);
  } else if ((s = element_easel_measure(rest, MID_MEASURE_TEXT, element_text(rest), &rest->height,
                                        &rest->width)) < 0) {
    destroy_object(element);
    return s;
  }
  if ((s = element_text_keep(p, 0, prefix_bytes)) < 0) {
    destroy_object(element);
    return s;
  }
  p->height = height;
  p->width = width;
  return hand_back(s, element, out);
}

}  // namespace

// {0: width}, {0: out remainder}, keyed ARG_RESERVED_WIDTH, ARG_EL_EASEL,
// ARG_STYLE_RECORD (following continuations).
Status script_element_split(void* object, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  ElementPart* p = part(object, data);
  const int32_t room = arg_whole_number(&args[0], 0);
  args[1] = arg_object(0, nullptr);
  int32_t reserved = 0;
  void* easel = p->easel;
  ArgRecord* style = p->style;
  {
    ArgScan scan(count, args, 2);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      if (r->key == ARG_RESERVED_WIDTH) reserved = arg_whole_number(r, 0);
      if (r->key == ARG_EL_EASEL && r->as_ptr() != nullptr) easel = r->as_ptr();
      if (r->key == ARG_STYLE_RECORD && r->as_ptr() != nullptr) {
        style = static_cast<ArgRecord*>(r->as_ptr());
      }
    }
  }
  // The element measures with the easel and style it is asked to; the
  // remainder is made with them too.
  p->easel = easel;
  p->style = style;
  switch (p->kind) {
    case ELK_BLANKS:
    case ELK_NBSP:
      return split_by_count(p, room, &args[1]);
    case ELK_FUNCTION:
      // Only the non-breaking-space function is cut; a "newline" is not.
      if ((p->flags & EF_NONBREAKING) == 0) return ST_OK;
      return split_by_count(p, room, &args[1]);
    case ELK_TEXT:
      return split_text(p, data, room, reserved, &args[1]);
    default:
      return ST_OK;
  }
}

}  // namespace qor::script
