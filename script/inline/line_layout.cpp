// The element manager's line layout. Each layout first undoes the previous
// one (wrap breaks taken out, split pieces joined back, blanks shown), then
// walks the elements filling lines from left to right: a line break ends a
// line, an element that does not fit goes to the next line behind a wrap
// break, a text run too wide for a line of its own is split, and a blank at
// a line's edge is hidden.
#include "script/inline/line_layout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/abi/easel.h"
#include "common/abi/inline_element.h"
#include "common/abi/output.h"
#include "common/abi/script_table.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "common/object_list.h"
#include "script/table/table_support.h"

namespace qor::script {

namespace {

// Break kinds of an element: a line break, a non-breaking element, other.
constexpr int32_t kBreakLine = 1;
constexpr int32_t kBreakNone = 2;

struct ElementInfo {
  int32_t kind = 0;
  int32_t repeat = 0;
  int32_t break_kind = 0;  // as ATTR_EL_BREAK_KIND answers it
};

Status info_of(void* element, ElementInfo* out) {
  ArgRecord r[3] = {arg_int(ATTR_EL_KIND, 0), arg_int(ATTR_EL_BREAK_KIND, 0),
                    arg_int(ATTR_EL_REPEAT, 0)};
  const Status s = object_get_attributes(element, 3, r);
  if (s < 0) return s;
  out->kind = r[0].as_int();
  out->break_kind = r[1].as_int();
  out->repeat = r[2].as_int();
  return s;
}

Status size_of(void* element, int32_t* height, int32_t* width) {
  ArgRecord r[2] = {arg_int(0, 0), arg_int(0, 0)};
  const Status s = invoke_method(element, nullptr, MID_ELEMENT_MEASURE, 2, r);
  *height = r[0].as_int();
  *width = r[1].as_int();
  return s;
}

Status pointer_attribute(void* element, int16_t key, void** out) {
  ArgRecord r = arg_pointer(key, nullptr);
  const Status s = object_get_attributes(element, 1, &r);
  *out = s >= 0 ? r.as_ptr() : nullptr;
  return s;
}

bool is_span(int32_t kind) {
  return kind >= ELK_STYLE && kind <= ELK_SHIFT;
}

// --- undoing a layout

Status list_unwrap(void* list) {
  if (list == nullptr) return ST_OK;
  // The kinds and break kinds of the two elements before the current one,
  // removed ones included.
  ElementInfo before, before_that;
  bool wrap_removed = false;
  ObjectListWalk walk;
  SCRIPT_TRY(walk.start(list));
  for (int32_t p = 1;;) {
    void* e = nullptr;
    SCRIPT_TRY(walk.current(&e));
    if (e == nullptr) break;
    SCRIPT_TRY(invoke_method(e, nullptr, MID_ELEMENT_UNHIDE, 0, nullptr));
    ElementInfo info;
    SCRIPT_TRY(info_of(e, &info));
    const auto step = [&](bool removed_wrap) {
      before_that = before;
      before = info;
      wrap_removed = removed_wrap;
    };
    // A wrap break goes, and so does a piece a split cut off, joined back
    // into the piece before the wrap break; the walk goes on at the same
    // position.
    const bool piece = wrap_removed && p > 1 && before_that.kind == info.kind &&
                       (info.kind == ELK_TEXT || info.kind == ELK_NBSP || info.kind == ELK_BLANKS ||
                        (info.kind == ELK_FUNCTION && info.break_kind == kBreakNone &&
                         before_that.break_kind == kBreakNone));
    if (info.kind == ELK_WRAP || piece) {
      if (piece) {
        void* into = nullptr;
        SCRIPT_TRY(object_list_at(list, p - 1, &into));
        ArgRecord join = arg_object(0, e);
        SCRIPT_TRY(invoke_method(into, nullptr, MID_ELEMENT_JOIN, 1, &join));
      }
      SCRIPT_TRY(object_list_remove_at(list, p));
      SCRIPT_TRY(destroy_object(e));
      SCRIPT_TRY(walk.seek(p));
      step(info.kind == ELK_WRAP);
      continue;
    }
    if (is_span(info.kind)) {
      void* children = nullptr;
      SCRIPT_TRY(pointer_attribute(e, ATTR_EL_CHILDREN, &children));
      SCRIPT_TRY(list_unwrap(children));
    }
    step(false);
    SCRIPT_TRY(walk.next());
    ++p;
  }
  return ST_OK;
}

// --- laying out

struct LineState {
  bool at_start = true;
  int32_t line_height = 0;
  int32_t line_width = 0;
  int32_t total_height = 0;
  int32_t greatest_width = 0;
};

class Wrapper {
 public:
  Wrapper(const LayoutScope& scope, int32_t limit, bool no_split)
      : scope_(scope), style_(scope.style_record), limit_(limit), no_split_(no_split) {}

  Status wrap(void* list, bool nested);
  LineState line;

 private:
  // The style's line height (the easel's 5619).
  Status style_line_height(int32_t* out) {
    *out = 0;
    if (scope_.easel == nullptr) return ST_OK;
    ArgRecord r[2] = {arg_pointer(ARG_STYLE_RECORD, style_), arg_int(ARG_LINE_HEIGHT, 0)};
    const Status s = invoke_method(scope_.easel, nullptr, MID_LINE_EXTENT, 2, r);
    if (s >= 0) *out = r[1].as_int();
    return s;
  }
  // The first-line indent of a table's cells: entry 95 of the style, unless
  // the table is of kind 8, 9 or 38; with `need_table` only inside a table.
  Status first_line_indent(bool need_table, int32_t* out) {
    *out = 0;
    void* table = nullptr;
    int32_t kind = 0;
    // A document or table that answers neither has no table of a kind.
    if (scope_.document != nullptr &&
        attribute_pointer(scope_.document, ATTR_DOC_CURRENT_TABLE, &table) < 0) {
      table = nullptr;
    }
    if (table != nullptr && attribute_int(table, ARG_TABLE_KIND, &kind) < 0) kind = 0;
    if (need_table && table == nullptr) return ST_OK;
    if (kind == 8 || kind == 9 || kind == 38 || style_ == nullptr) return ST_OK;
    const ArgRecord& entry = style_[kStyleIndentEntry];
    if (entry.type != AT_POINTER || entry.as_ptr() == nullptr) return ST_OK;
    const double value = *static_cast<const double*>(entry.as_ptr());
    if (value > -2147483648.0 && value < 2147483648.0) *out = static_cast<int32_t>(value);
    return ST_OK;
  }
  Status new_wrap(void** out) {
    ArgRecord r[4] = {arg_handle(ARG_MEMORY_CONTEXT, scope_.pool),
                      arg_pointer(ARG_STYLE_RECORD, style_), arg_object(ARG_EL_EASEL, scope_.easel),
                      arg_int(ARG_EL_WRAP, 1)};
    return element_new(r, 4, out);
  }
  // A wrap break at a position (from 1).
  Status insert_wrap(void* list, int32_t at) {
    void* wrap = nullptr;
    Status s = new_wrap(&wrap);
    if (s < 0) return s;
    if ((s = object_list_insert(list, at, wrap)) < 0) destroy_object(wrap);
    return s;
  }
  void add_fitting(int32_t height, int32_t width) {
    line.line_width += width;
    line.line_height = std::max(line.line_height, height);
    line.at_start = false;
  }
  Status span(void* element, const ElementInfo& info);
  Status split(void* list, int32_t at, void* element, int32_t height, int32_t width,
               int32_t* indent, bool* remainder_made);
  Status end_of_list(void* list);

  const LayoutScope& scope_;
  ArgRecord* style_;
  int32_t limit_;
  bool no_split_;
};

Status Wrapper::span(void* element, const ElementInfo& info) {
  void* children = nullptr;
  SCRIPT_TRY(pointer_attribute(element, ATTR_EL_CHILDREN, &children));
  ArgRecord* const outer = style_;
  if (info.kind == ELK_STYLE) {
    void* style = nullptr;
    SCRIPT_TRY(pointer_attribute(element, ATTR_EL_SPAN_STYLE, &style));
    style_ = static_cast<ArgRecord*>(style);
  }
  // What fails inside a span stays inside it.
  wrap(children, true);
  style_ = outer;
  return ST_OK;
}

// A text run too wide for the line it starts: the part that fits stays, the
// rest follows behind a wrap break. A split that neither shortens the run
// nor leaves a rest keeps it whole on its line.
Status Wrapper::split(void* list, int32_t at, void* element, int32_t height, int32_t width,
                      int32_t* indent, bool* remainder_made) {
  int32_t second_indent = 0;
  if (!*remainder_made) SCRIPT_TRY(first_line_indent(false, &second_indent));
  const int32_t room = std::max(0, limit_ - line.line_width - second_indent);
  ArgRecord r[5] = {arg_int(0, room), arg_object(0, nullptr),
                    arg_int(ARG_RESERVED_WIDTH, second_indent),
                    arg_object(ARG_EL_EASEL, scope_.easel), arg_pointer(ARG_STYLE_RECORD, style_)};
  SCRIPT_TRY(invoke_method(element, nullptr, MID_ELEMENT_SPLIT, 5, r));
  void* rest = r[1].as_ptr();
  int32_t h = 0, w = 0;
  SCRIPT_TRY(size_of(element, &h, &w));
  if (rest == nullptr && w >= width) {
    add_fitting(std::max(h, height), w);
    return ST_OK;
  }
  add_fitting(h, w);
  *indent = 0;
  if (rest == nullptr) return ST_OK;
  *remainder_made = true;
  Status s = insert_wrap(list, at + 1);
  if (s >= 0 && (s = object_list_insert(list, at + 2, rest)) >= 0) return s;
  destroy_object(rest);
  return s;
}

// A blank run that ends the text does not count: hidden (unless it is the
// text's only element), with a wrap break that put it on a line of its own
// taken out.
Status Wrapper::end_of_list(void* list) {
  int32_t count = 0;
  SCRIPT_TRY(object_list_count(list, &count));
  if (count == 0) return ST_OK;
  void* last = nullptr;
  SCRIPT_TRY(object_list_at(list, count, &last));
  ElementInfo info;
  SCRIPT_TRY(info_of(last, &info));
  if (info.kind != ELK_BLANKS) return ST_OK;
  int32_t h = 0, w = 0;
  SCRIPT_TRY(size_of(last, &h, &w));
  if (count == 1) {
    SCRIPT_TRY(invoke_method(last, nullptr, MID_ELEMENT_UNHIDE, 0, nullptr));
    add_fitting(h, w);
    return ST_OK;
  }
  SCRIPT_TRY(invoke_method(last, nullptr, MID_ELEMENT_HIDE, 0, nullptr));
  line.line_width = std::max(0, line.line_width - w);
  line.at_start = false;
  void* before = nullptr;
  SCRIPT_TRY(object_list_at(list, count - 1, &before));
  ElementInfo prior;
  SCRIPT_TRY(info_of(before, &prior));
  if (prior.kind != ELK_WRAP) return ST_OK;
  SCRIPT_TRY(object_list_remove_at(list, count - 1));
  SCRIPT_TRY(destroy_object(before));
  int32_t style_height = 0;
  SCRIPT_TRY(style_line_height(&style_height));
  line.line_height = std::max(0, line.line_height - style_height);
  return ST_OK;
}

Status Wrapper::wrap(void* list, bool nested) {
  if (list == nullptr) return ST_OK;
  int32_t indent = 0;
  SCRIPT_TRY(first_line_indent(true, &indent));
  bool remainder_made = false;
  ElementInfo previous;
  void* previous_element = nullptr;
  ObjectListWalk walk;
  SCRIPT_TRY(walk.start(list));
  // i: the position of the current element, from 1.
  for (int32_t i = 1;;) {
    void* e = nullptr;
    SCRIPT_TRY(walk.current(&e));
    if (e == nullptr) break;
    ElementInfo info;
    SCRIPT_TRY(info_of(e, &info));
    if (info.kind == ELK_STYLE || info.kind == ELK_SHIFT) {
      SCRIPT_TRY(span(e, info));
      previous = info;
      previous_element = e;
      SCRIPT_TRY(walk.next());
      ++i;
      continue;
    }
    int32_t h = 0, w = 0;
    SCRIPT_TRY(size_of(e, &h, &w));
    // Where the walk goes on: the next element, or a wrap break just put
    // before or after this one.
    int32_t next = i + 1;
    bool inserted = false;
    const auto wrap_at = [&](int32_t at) {
      inserted = true;
      next = at;
      return insert_wrap(list, at);
    };
    if (info.break_kind == kBreakLine) {
      // A break of no lines renders nothing and ends no line.
      if (info.repeat > 0) {
        line.line_width += w;
        if (line.at_start) SCRIPT_TRY(style_line_height(&h));
        const int32_t height = std::max(line.line_height, h);
        line.total_height += height + (info.repeat - 1) * line.line_height;
        line.greatest_width = std::max(line.greatest_width, line.line_width);
        line.line_height = 0;
        line.line_width = 0;
        line.at_start = true;
      }
    } else if (info.kind == ELK_BLANKS && line.at_start) {
      SCRIPT_TRY(invoke_method(e, nullptr, MID_ELEMENT_HIDE, 0, nullptr));
      line.line_height = std::max(line.line_height, h);
    } else if (indent + w == 0 || limit_ == -1 ||
               static_cast<int64_t>(indent) + w + line.line_width <= limit_) {
      add_fitting(h, w);
    } else if (!no_split_) {
      if (info.kind == ELK_IMAGE && (info.break_kind == kBreakNone || line.at_start)) {
        add_fitting(h, w);
      } else if (info.kind == ELK_IMAGE) {
        SCRIPT_TRY(wrap_at(i));
      } else if (!line.at_start) {
        if (info.kind == ELK_BLANKS) {
          SCRIPT_TRY(invoke_method(e, nullptr, MID_ELEMENT_HIDE, 0, nullptr));
        } else if (previous.kind == ELK_BLANKS && previous_element != nullptr) {
          int32_t ph = 0, pw = 0;
          SCRIPT_TRY(invoke_method(previous_element, nullptr, MID_ELEMENT_HIDE, 0, nullptr));
          SCRIPT_TRY(size_of(previous_element, &ph, &pw));
          line.line_width -= pw;
        }
        SCRIPT_TRY(wrap_at(i));
      } else if (info.kind == ELK_TEXT) {
        // A remainder follows behind a wrap break, where the walk goes on.
        SCRIPT_TRY(split(list, i, e, h, w, &indent, &remainder_made));
      } else {
        // Too wide for any line: it stands alone, its size not counted.
        line.at_start = false;
        SCRIPT_TRY(wrap_at(i + 1));
      }
    } else if (info.break_kind == kBreakNone) {
      add_fitting(h, w);
    } else if (info.kind == ELK_BLANKS) {
      SCRIPT_TRY(invoke_method(e, nullptr, MID_ELEMENT_HIDE, 0, nullptr));
      line.line_height = std::max(line.line_height, h);
      SCRIPT_TRY(wrap_at(i + 1));
    } else if (line.at_start) {
      add_fitting(h, w);
    } else {
      SCRIPT_TRY(wrap_at(i));
    }
    if (next != i) {
      previous = info;
      previous_element = e;
    }
    SCRIPT_TRY(inserted ? walk.seek(next) : walk.next());
    i = next;
  }
  if (!nested) SCRIPT_TRY(end_of_list(list));
  return ST_OK;
}

// Every record with the key, following continuations, takes the value.
void answer(int32_t count, ArgRecord* args, int16_t key, int32_t value) {
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == key) *r = arg_int(key, value);
  }
}

}  // namespace

Status elementmgr_layout(const LayoutScope& scope, int32_t count, ArgRecord* args) {
  int32_t limit = -1, chars = -1;
  bool no_split = false;
  ArgRecord* chars_style = nullptr;
  bool style_given = false;
  {
    ArgScan scan(count, args);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      if (r->key == ARG_WIDTH_LIMIT) limit = arg_whole_number(r, -1);
      if (r->key == ARG_WIDTH_CHARS) chars = arg_whole_number(r, -1);
      if (r->key == ARG_NO_SPLIT) no_split = arg_whole_number(r, 0) != 0;
      if (r->key == ARG_STYLE_RECORD) {
        chars_style = static_cast<ArgRecord*>(r->as_ptr());
        style_given = true;
      }
    }
  }
  if (chars != -1) {
    if (!style_given || scope.easel == nullptr) return ST_ARG_REJECTED;
    ArgRecord r[2] = {arg_pointer(ARG_STYLE_RECORD, chars_style), arg_int(0, 0)};
    SCRIPT_TRY(invoke_method(scope.easel, nullptr, MID_DIGIT_ZERO_WIDTH, 2, r));
    const int64_t product = static_cast<int64_t>(chars) * r[1].as_int();
    limit = static_cast<int32_t>(std::clamp<int64_t>(product, -2147483647, 2147483647));
  }
  LayoutCache& cache = *scope.cache;
  const uint8_t split_bit = no_split ? kLayoutNoSplit : 0;
  if ((cache.flags & kLayoutValid) == 0 || (cache.flags & kLayoutNoSplit) != split_bit ||
      cache.limit != limit) {
    SCRIPT_TRY(list_unwrap(scope.list));
    cache.flags = split_bit;
    cache.limit = limit;
    Wrapper wrapper(scope, limit, no_split);
    SCRIPT_TRY(wrapper.wrap(scope.list, false));
    const int64_t height =
        static_cast<int64_t>(wrapper.line.total_height) + wrapper.line.line_height;
    cache.height = static_cast<int32_t>(std::min<int64_t>(height, 2147483647));
    cache.width = std::max(wrapper.line.greatest_width, wrapper.line.line_width);
    cache.flags |= kLayoutValid;
  }
  answer(count, args, ARG_HEIGHT, cache.height);
  answer(count, args, ARG_WIDTH, cache.width);
  return ST_OK;
}

Status elementmgr_get_size(const LayoutScope& scope, int32_t count, ArgRecord* args) {
  if ((scope.cache->flags & kLayoutValid) == 0) {
    SCRIPT_TRY(invoke_method(scope.manager, nullptr, MID_CELL_LAYOUT, 0, nullptr));
  }
  if (args != nullptr && count > 0) args[0] = arg_int(0, scope.cache->height);
  if (args != nullptr && count > 1) args[1] = arg_int(0, scope.cache->width);
  return ST_OK;
}

}  // namespace qor::script
