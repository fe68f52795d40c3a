// How a script cell measures itself: its natural size and minimum width
// (cached once), what it adds to its columns' width statistics, its layout
// for the columns it spans, for a given width and for one column group, and
// the paddings all of them use. The text is laid out by the cell's element
// manager; the document's gutter is added to every measured text width.
#include "script/table/cell_measure.h"

#include <algorithm>
#include <cmath>

#include "common/abi/document.h"
#include "common/abi/script_table.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/table/table_support.h"

namespace qor::script {
namespace {

#define TRY SCRIPT_TRY

ScriptCellRecord* rec(void* cell) {
  return table_part<ScriptCellRecord>(cell);
}
const ArgRecord* style_of(const void* style) {
  return static_cast<const ArgRecord*>(style);
}
// Views the cell's own fields, from natural_width on, as one size record. Those fields must
// therefore keep the order and types of CellSizeRecord. Writing through the result changes the
// cell, and the pointer is good only as long as the cell lives.
CellSizeRecord* size_of(ScriptCellRecord* c) {
  return reinterpret_cast<CellSizeRecord*>(&c->generic.natural_width);
}
// A cell may not have its own document yet; the table's context then supplies it. Null means that
// neither is known.
void* document_of(const ScriptCellRecord* c) {
  if (c->generic.document != nullptr) return c->generic.document;
  if (c->generic.table != nullptr) {
    return table_part<ZodirTablePart>(c->generic.table)->context.document;
  }
  return nullptr;
}

// Kinds whose explicit width and height do not apply (layouts, page number
// and date containers).
bool sized_by_layout(int32_t kind) {
  // The kinds listed here answer false, and the explicit width and height in their style are then
  // ignored. Other kinds, 8 and 9 among them, answer true.
  switch (kind) {
    case 3:
    case 20:
    case 21:
    case 22:
    case 23:
    case 31:
    case 32:
    case 33:
    case 34:
    case 36:
      return false;
    default:
      return true;
  }
}

// Reads the first column of the span, not the cell: the values are the largest paddings among the
// column's cells so far, and so can exceed this cell's own. Without a column the sum is 0.
int32_t column_paddings(const ScriptCellRecord* c) {
  const TableColumnRecord* first = c->generic.column;
  return first != nullptr ? first->left_pad + first->right_pad : 0;
}

// Sums are formed in 64 bits and brought back here, so an overflow stops at the limit and does not
// wrap: 2147483647 + 10 stays 2147483647.
int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The gutter G the document adds to measured text widths.
Status gutter(const ScriptCellRecord* c, int32_t* out) {
  return attribute_int(document_of(c), ATTR_DOC_GUTTER, out);
}

// One layout of the cell's text; the answers land in *height and *width
// (left as they are for a record not answered).
struct Layout {
  // A field left at -1 sends no record at all, which differs from sending 0: no_split = 0 states
  // that the text may be split, while -1 leaves the question to the element manager.
  int32_t limit = -1;     // -1: none
  int32_t no_split = -1;  // -1: not given
  int32_t chars = -1;     // 5862 with the style, -1: not given
};
Status lay_out(ScriptCellRecord* c, const Layout& l, int32_t* height, int32_t* width) {
  // Six is the most that can be needed: two for the character width and its style, one for
  // splitting, one for the limit and two for the answers.
  ArgRecord records[6];
  int32_t n = 0;
  if (l.chars >= 0) {
    records[n++] = arg_int(ARG_WIDTH_CHARS, l.chars);
    records[n++] = arg_pointer(ARG_STYLE_RECORD, c->generic.style);
  }
  if (l.no_split >= 0) records[n++] = arg_yesno(ARG_NO_SPLIT, l.no_split != 0);
  if (l.limit >= 0) records[n++] = arg_int(ARG_WIDTH_LIMIT, l.limit);
  // Remembers where the answers start, as the optional records shift them. With a limit and
  // no_split given, those take 0 and 1, the height is read back from 2 and the width from 3.
  const int32_t h = n;
  records[n++] = arg_int(ARG_HEIGHT, height != nullptr ? *height : 0);
  records[n++] = arg_int(ARG_WIDTH, width != nullptr ? *width : 0);
  TRY(object_call(script_cell_element_manager(c), MID_CELL_LAYOUT, n, records));
  if (height != nullptr) *height = arg_whole_number(&records[h], *height);
  if (width != nullptr) *width = arg_whole_number(&records[h + 1], *width);
  return ST_OK;
}

// The cell's current height and width into the caller's 924 and 278.
void answer_size(const ScriptCellRecord* c, int32_t count, ArgRecord* args) {
  rewrite_int(count, args, ARG_HEIGHT, c->own.height);
  rewrite_int(count, args, ARG_WIDTH, c->own.width);
}

// The column records of a cell's span along the grid link, at most n.
template <class F>
void each_spanned(TableColumnRecord* first, int32_t n, F&& f) {
  // Stops at n columns or at the end of the chain, whichever comes first, so a span wider than the
  // grid is harmless. The callback gets the 0-based position as well.
  int32_t k = 0;
  for (TableColumnRecord* col = first; col != nullptr && k < n; col = col->grid_next, ++k) {
    f(col, k);
  }
}

}  // namespace

// The paddings: the cell's style, else the inherited style, else what the
// field holds; a tagset that asks for none zeroes them. The first column
// keeps the largest left and right paddings of its cells.
Status script_cell_paddings(void* cell) {
  ScriptCellRecord* c = rec(cell);
  struct Side {
    int32_t entry;
    int32_t* field;
  };
  const Side sides[] = {{SE_PADDING_TOP, &c->own.pad_top},
                        {SE_PADDING_BOTTOM, &c->own.pad_bottom},
                        {SE_PADDING_LEFT, &c->own.pad_left},
                        {SE_PADDING_RIGHT, &c->own.pad_right}};
  // A style value of 0 counts as not set. A cell whose own style says 0 thus still takes an
  // inherited 5, and if both are 0 the field keeps its earlier value.
  for (const Side& side : sides) {
    if (const int32_t own = style_int(style_of(c->generic.style), side.entry); own != 0) {
      *side.field = own;
    } else if (const int32_t inherited =
                   style_int(style_of(c->generic.inherited_style), side.entry);
               inherited != 0) {
      *side.field = inherited;
    }
  }
  if (void* document = document_of(c); document != nullptr) {
    // Preset to 0, so a document that has no such method leaves the paddings as they are. Other
    // failures end the call.
    ArgRecord setting = arg_flag(ARG_NO_PADDING, 0);
    const Status s = invoke_method(document, nullptr, MID_TAGSET_SETTING, 1, &setting);
    if (s < 0 && s != ST_NO_METHOD) return s;
    // The answer may come back as a flag or as a number, so both forms are read.
    const bool none =
        setting.type == AT_FLAG ? setting.value.flag != 0 : arg_whole_number(&setting, 0) != 0;
    if (none) c->own.pad_top = c->own.pad_bottom = c->own.pad_left = c->own.pad_right = 0;
  }
  if (TableColumnRecord* first = c->generic.column; first != nullptr) {
    // The column's paddings can only grow: a cell with a left padding of 4 leaves a column that
    // holds 6 unchanged. Zeroed paddings likewise do not lower what earlier cells have set.
    first->left_pad = std::max(first->left_pad, c->own.pad_left);
    first->right_pad = std::max(first->right_pad, c->own.pad_right);
  }
  return ST_OK;
}

// 1054: the natural size, measured once.
Status script_cell_measure(void* cell, const BindingData*, int32_t, int32_t count,
                           ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  CellSizeRecord* size = size_of(c);
  Status result = ST_OK;
  // Zero in either field means not measured yet. A cell whose result really is 0 high or 0 wide is
  // therefore measured again on the next call.
  if (size->natural_height == 0 || size->natural_width == 0) {
    void* viewport = nullptr;
    int32_t vw = 0;
    TRY(attribute_pointer(document_of(c), ATTR_DOC_VIEWPORT, &viewport));
    TRY(attribute_int(viewport, ARG_WIDTH, &vw));
    const ArgRecord* style = style_of(c->generic.style);
    const int32_t kind = c->own.kind;
    // Kind 9 is indented by its level: an indent of 20 at level 3 gives 60. The product is formed
    // in 64 bits because both factors come from outside.
    const int32_t indent =
        kind == 9 ? clamp32(int64_t{style_int(style_of(c->own.end_style), SE_LIST_INDENT)} *
                            c->own.list_level)
                  : 0;
    // Held at 1 or more because the widths are divided by it below.
    const int32_t span = std::max(1, c->generic.span_columns);
    TableColumnRecord* first = c->generic.column;
    const bool as_is = style_int(style, SE_ALT_TEXT) != 0;
    // Stays 0 for a cell with a container or with sources, whose minimum width then consists of
    // the paddings alone.
    int32_t min = 0;
    bool explicit_width = false;
    int32_t g = 0;
    if (c->generic.container != nullptr) {
      ArgRecord ask[] = {arg_pointer(ARG_SIZE_RECORD, nullptr), arg_int(ARG_MEASURE_AGAIN, 0)};
      TRY(object_call(c->generic.container, MID_TABLE_EXTENT, 2, ask));
      auto* inner = static_cast<CellSizeRecord*>(ask[0].as_ptr());
      if (inner != nullptr) {
        c->own.height = clamp32(int64_t{inner->natural_height} + inner->extra_height);
        // The record belongs to the container and is changed in place, so the container also sees
        // its natural width cut to the viewport and its minimum raised or lowered to the same
        // value.
        inner->natural_width = std::min(inner->natural_width, vw);
        c->own.width = inner->natural_width;
        inner->minimum_width = inner->natural_width;
        each_spanned(first, span, [&](TableColumnRecord* col, int32_t) {
          col->preferred_width = std::max(col->preferred_width, c->own.width / span);
          col->min_width = std::max(col->min_width, inner->minimum_width / span);
          if (as_is) col->max_flag_width = std::max(col->max_flag_width, col->min_width);
        });
      }
    } else if (c->generic.sources[0] != nullptr || c->generic.sources[1] != nullptr ||
               c->generic.sources[2] != nullptr) {
      // The content's size is taken over as it stands, with no text layout and no gutter.
      c->own.width = c->own.content_width;
      c->own.height = c->own.content_height;
    } else {
      const int32_t width_switch =
          kind == 8 || kind == 9 || kind == 38 ? 0 : style_int(style, SE_WIDTH_SWITCH);
      // Has to come before the column paddings are read two lines on, because it may raise them
      // with this cell's own.
      TRY(script_cell_paddings(cell));
      TRY(gutter(c, &g));
      const int32_t pads = column_paddings(c);
      int32_t h = 0;
      int32_t w = 0;
      // A limit of 1 with splitting forbidden makes the text as narrow as its unsplittable pieces
      // allow. That width plus the gutter is the cell's minimum, for example 40 + 8 = 48.
      TRY(lay_out(c, {.limit = 1, .no_split = 1}, nullptr, &w));
      min = clamp32(int64_t{w} + g);
      // Once the column has a largest width from the layout method, a one-column cell of section 1
      // is laid out against that value, not freely.
      if (c->own.section == 1 && first != nullptr && first->largest_width >= 1 && span == 1) {
        TRY(lay_out(c, {.no_split = 1, .chars = first->largest_width}, &h, &w));
      } else if (indent == 0) {
        TRY(lay_out(c, {}, &h, &w));
      } else {
        // The text gets what the viewport leaves beside the indent, gutter and paddings: 800 - 60
        // - 8 - 10 = 722, and at least 1.
        TRY(lay_out(c, {.limit = std::max(1, clamp32(int64_t{vw} - indent - g - pads))}, &h, &w));
      }
      c->own.height = h;
      c->own.width = clamp32(int64_t{w} + g);
      const int32_t explicit_w = style_int(style, SE_CELL_WIDTH);
      if (explicit_w != 0 && sized_by_layout(kind) && first != nullptr) {
        // Assigned, not maximised: the last cell measured with an explicit width decides the
        // column's declared width. The limit leaves room for the gutter, so 200 with a gutter of 8
        // lays the text out in 192.
        first->declared_width = std::max(1, explicit_w);
        TRY(lay_out(c, {.limit = std::max(1, first->declared_width - g), .no_split = 0}, &h, &w));
        c->own.height = h;
        c->own.width = clamp32(int64_t{g} + w);
        explicit_width = true;
      } else if (width_switch != 0) {
        // Lays the text out at the width just found, this time with splitting allowed.
        TRY(lay_out(c, {.limit = std::max(1, c->own.width), .no_split = 0}, &h, &w));
        c->own.height = h;
        c->own.width = clamp32(int64_t{g} + w);
        explicit_width = true;
      } else {
        // Picks a limit only when the text is too wide. At width 900 in a viewport of 800, a
        // second width of 600 gives 600 and one of 0 gives 800. At width 700 with no second width,
        // the limit stays -1 and the first layout stands.
        const int32_t second = first != nullptr ? first->second_width : 0;
        int32_t limit = -1;
        if (c->own.width > vw) {
          limit = second != 0 && second < c->own.width ? second : vw;
        } else if (second != 0 && second < c->own.width) {
          limit = second;
        }
        if (limit >= 0) {
          // The kinds differ in what the limit covers. Kind 8 uses all of it and adds no gutter
          // afterwards, kind 38 uses all of it and adds the gutter, and the group between takes
          // gutter and paddings off first. Kinds not listed keep the width they have, even beyond
          // the limit.
          switch (kind) {
            case 8:
              TRY(lay_out(c, {.limit = std::max(1, limit), .no_split = 0}, &c->own.height,
                          &c->own.width));
              break;
            case 12:
            case 13:
            case 14:
            case 15:
            case 17:
            case 18:
            case 19:
            case 24:
            case 29:
            case 30:
              TRY(lay_out(c, {.limit = std::max(1, limit - g - pads), .no_split = 0}, &h, &w));
              c->own.height = h;
              c->own.width = clamp32(int64_t{g} + w);
              break;
            case 38:
              TRY(lay_out(c, {.limit = std::max(1, limit), .no_split = 0}, &h, &w));
              c->own.height = h;
              c->own.width = clamp32(int64_t{g} + w);
              break;
            default:
              break;
          }
        }
      }
      const int32_t explicit_h = style_int(style, SE_CELL_HEIGHT);
      if (explicit_h != 0 && sized_by_layout(kind)) {
        // Here the explicit height is a lower bound: with 30 asked for, text 42 high keeps 42.
        c->own.height = std::max(c->own.height, explicit_h);
      }
    }
    // What the cell adds to its columns.
    const bool double_byte = host_double_byte();
    // Kind 9 puts its whole width on the last column of its span and does not share it out. The
    // walk stops early if the grid has fewer columns than the span.
    if (kind == 9) {
      TableColumnRecord* col = first;
      for (int32_t k = 1; col != nullptr && k < span && col->grid_next != nullptr; ++k) {
        col = col->grid_next;
      }
      if (col != nullptr) {
        col->preferred_width = std::max(col->preferred_width, c->own.width);
        col->min_width = std::max(col->min_width, min);
        // On a double-byte host the minimum must not exceed the preferred width.
        if (double_byte) col->min_width = std::min(col->min_width, col->preferred_width);
        if (as_is) col->max_flag_width = std::max(col->max_flag_width, col->min_width);
      }
    } else {
      // For example, a width of 101 over two columns gives 51 to the first and 50 to the second.
      // Each column keeps the larger of its share and what it already holds, so the order in which
      // cells are measured does not matter for the preferred width.
      each_spanned(first, span, [&](TableColumnRecord* col, int32_t k) {
        // Even columns take the rounded share, odd ones the truncated one,
        // so the shares of an odd width add up to it.
        const int32_t share_w =
            k % 2 == 0
                ? static_cast<int32_t>(std::floor(static_cast<double>(c->own.width) / span + 0.5))
                : c->own.width / span;
        const int32_t share_m =
            k % 2 == 0 ? static_cast<int32_t>(std::floor(static_cast<double>(min) / span + 0.5))
                       : min / span;
        col->preferred_width = std::max(col->preferred_width, share_w);
        col->min_width = std::max(col->min_width, share_m);
        if (double_byte) {
          col->min_width = std::min(col->min_width, col->preferred_width);
          min = col->min_width;
        }
        if (as_is) col->max_flag_width = std::max(col->max_flag_width, col->min_width);
      });
    }
    // The final size.
    if (style_int(style, SE_CELL_HEIGHT) == 0) {
      c->own.height = clamp32(int64_t{c->own.height} + c->own.pad_top + c->own.pad_bottom);
    }
    // Read again because the container and source branches have not read it, and the earlier value
    // is out of scope here.
    const int32_t pads = column_paddings(c);
    if (c->own.fixed_width_flag != 0 && explicit_width && first != nullptr) {
      c->own.width = clamp32(int64_t{first->declared_width} + pads);
    } else {
      c->own.width = clamp32(int64_t{c->own.width} + pads);
    }
    // Written last, after every step that can fail. A failed measurement leaves the size
    // unmeasured and the next call starts afresh, though the columns may already have been
    // widened.
    size->natural_height = c->own.height;
    size->natural_width = c->own.width;
    size->minimum_width = clamp32(int64_t{min} + pads);
    size->extra_height = 0;
  }
  // Reached with or without a new measurement, so a cached cell answers the same records. They are
  // rewritten in place; keys not handled below stay untouched.
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    switch (r->key) {
      case ARG_SIZE_RECORD:
        *r = arg_pointer(ARG_SIZE_RECORD, size);
        break;
      case ARG_SIZE_3116:
        *r = arg_int(ARG_SIZE_3116, c->own.size_3116);
        break;
      case ATTR_ROW_HEIGHT:
        *r = arg_int(ATTR_ROW_HEIGHT, clamp32(int64_t{size->natural_height} + size->extra_height));
        break;
      case ARG_NATURAL_WIDTH:
        *r = arg_int(ARG_NATURAL_WIDTH, size->natural_width);
        break;
      case ARG_SIZE_5139:
        *r = arg_pointer(ARG_SIZE_5139, nullptr);
        break;
      default:
        break;
    }
  }
  return result;
}

// 5436: the layout for the width of the columns the cell spans.
Status script_cell_layout(void* cell, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  Status s = ST_OK;
  // A lambda, so that its many early returns still lead to the answer at the end. The caller gets
  // the cell's current height and width even when nothing was laid out or a step failed.
  [&]() {
    const PageLayoutRecord* layout = nullptr;
    s = document_layout(document_of(c), &layout);
    if (s < 0 || c->generic.container != nullptr) return;
    TableColumnRecord* first = c->generic.column;
    if (first == nullptr) return;
    const int32_t column_span = std::max(1, c->own.column_span);
    int64_t sum = 0;
    int32_t k = 0;
    // Follows the span link, while the measuring above follows the grid link.
    for (TableColumnRecord* col = first; col != nullptr && k < column_span;
         col = col->span_next, ++k) {
      sum += col->width;
    }
    const int32_t cap = style_int(style_of(c->generic.style), SE_CELL_HEIGHT);
    // With no declared width, any positive sum goes on. With one, the text is laid out again only
    // if no explicit height is set and the columns are no wider than declared: for 200, a sum of
    // 180 goes on and 240 returns.
    if (first->declared_width == 0) {
      if (sum < 1) return;
    } else if (sum == 0 || cap != 0 || first->declared_width < sum) {
      return;
    }
    if ((s = script_cell_paddings(cell)) < 0) return;
    int32_t g = 0;
    if ((s = gutter(c, &g)) < 0) return;
    const int32_t pads = column_paddings(c);
    int64_t a = 0;
    if (column_span < 2) {
      // What one column leaves for the text: 200 - 10 - 8 = 182. Kind 8 is not charged for the
      // gutter, just as in measuring.
      a = int64_t{first->width} - pads - (c->own.kind == 8 ? 0 : g);
      const PageLayoutRecord* r = layout;
      if (r != nullptr && c->own.kind == 9) {
        const int64_t m =
            int64_t{style_int(style_of(c->own.end_style), SE_WIDTH_SWITCH)} * c->own.list_level;
        // Keeps text and indent together within the layout record's width: with 600 there, an
        // indent of 40 and 580 available, the text gets 560.
        if (first->row_span != 0 && r->width < a + m) a = r->width - m;
      }
    } else {
      int32_t groups = 0;
      if ((s = attribute_int(c->generic.table, ATTR_TABLE_GROUPS, &groups)) < 0) return;
      groups = std::max(1, groups);
      // The text must fit the narrowest column group that the span touches. Columns with group -1
      // count in every group. If the groups sum to 300 and 180, a gutter of 8 and paddings of 10
      // leave 180 - 18 = 162.
      int64_t smallest = 2147483645;
      bool found = false;
      for (int32_t gr = 0; gr < groups; ++gr) {
        int64_t group_sum = 0;
        k = 0;
        for (TableColumnRecord* col = first; col != nullptr && k < column_span;
             col = col->span_next, ++k) {
          if (col->column_group == gr || col->column_group == -1) group_sum += col->width;
        }
        // A sum of 0 means no width of the span lies in this group, so it must not win as the
        // smallest. If no group qualifies, the available width is not positive and the layout
        // below is skipped.
        if (group_sum != 0 && group_sum < smallest) {
          smallest = group_sum;
          found = true;
        }
      }
      a = (found ? smallest : 0) - g - pads;
    }
    int32_t h = c->own.height;
    int32_t w = c->own.width;
    if (a > 0) {
      if ((s = lay_out(c, {.limit = clamp32(a)}, &h, &w)) < 0) return;
      c->own.height = h;
      c->own.width = clamp32(int64_t{w} + g);
      // Zero stands for no minimum yet. The column statistics take the width with the gutter but
      // without the paddings, so they have to be updated before the paddings are added.
      if (first->min_width == 0 || first->min_width > c->own.width) {
        first->min_width = c->own.width;
      }
      // This is the value the measuring method uses for later one-column cells of section 1.
      first->largest_width = std::max(first->largest_width, c->own.width);
      c->own.width = clamp32(int64_t{c->own.width} + pads);
      if (cap == 0)
        c->own.height = clamp32(int64_t{c->own.height} + c->own.pad_top + c->own.pad_bottom);
    }
    if (c->own.kind != 8 && c->own.kind != 9 && column_span > 1) {
      // A spanning cell still wider than its columns allow is laid out once more, now with
      // splitting permitted. With a sum of 400, a gutter of 8 and paddings of 10, a cell 390 wide
      // is laid out at 382.
      const int64_t t = sum - g - pads;
      if (t < c->own.width) {
        if ((s = lay_out(c, {.limit = std::max(1, clamp32(t)), .no_split = 0}, &h, &w)) < 0) {
          return;
        }
        c->own.width = clamp32(int64_t{g} + pads + w);
        c->own.height = clamp32(int64_t{h} + c->own.pad_top + c->own.pad_bottom);
      }
    }
  }();
  answer_size(c, count, args);
  return s;
}

// 5798: the layout for a width the caller gives (at least 1 once the gutter
// and paddings are taken off).
Status script_cell_measure_at_width(void* cell, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  // A missing limit counts as 0, and a missing split record means the text is not split.
  const int32_t limit = arg_whole_number(arg_find(count, args, ARG_WIDTH_LIMIT), 0);
  const int32_t no_split = arg_whole_number(arg_find(count, args, ARG_NO_SPLIT), 1);
  int32_t g = 0;
  TRY(gutter(c, &g));
  const int32_t pads = column_paddings(c);
  // For example, 100 - 8 - 10 = 82, while a limit of 0 still lays the text out at 1.
  const int32_t a = std::max<int64_t>(1, int64_t{limit} - g - pads);
  int32_t h = 0;
  int32_t w = 0;
  const Status s = lay_out(c, {.limit = a, .no_split = no_split != 0 ? 1 : 0}, &h, &w);
  if (s >= 0) {
    // Uses the paddings as they were last set; this method does not refresh them.
    c->own.height = clamp32(int64_t{c->own.pad_top} + c->own.pad_bottom + h);
    // The cell fills at least the width asked for: at a limit of 100, text of 60 gives 100, and
    // text of 120 that cannot be split gives 120 + 18 = 138.
    c->own.width = std::max<int64_t>(limit, int64_t{g} + w + pads);
  }
  answer_size(c, count, args);
  return s;
}

// 5925 {799 group, 5086 mode}: the height the cell needs narrowed to the
// columns of one group. Mode 1 leaves the text laid out for the group, mode
// 2 lays it out again for the cell's own width, mode 0 does both.
Status script_cell_group_fit(void* cell, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  ScriptCellRecord* c = rec(cell);
  const int32_t group = arg_whole_number(arg_find(count, args, ARG_COLUMN_GROUP), 0);
  const int32_t mode = arg_whole_number(arg_find(count, args, ARG_GROUP_FIT_MODE), 0);
  int32_t fit = 0;
  int64_t s = 0;
  const int32_t pads = column_paddings(c);
  // A cell in a single column cannot be cut by a group, so its sum stays 0 and it answers a height
  // of 0.
  if (c->own.column_span > 1) {
    bool first_taken = false;
    for (TableColumnRecord* col = c->generic.column; col != nullptr; col = col->grid_next) {
      if (col->column_group != group && col->column_group != -1) continue;
      s += col->width;
      // The paddings are taken off for each column after the first: two columns of 100 with
      // paddings of 10 give 190.
      if (first_taken) s -= pads;
      first_taken = true;
    }
  }
  if (s != 0) {
    int32_t g = 0;
    TRY(gutter(c, &g));
    // The cell's present text width, without gutter and paddings. Work is needed only if the group
    // offers less.
    const int64_t cur = int64_t{c->own.width} - g - pads;
    if (s < cur) {
      // Keeps the height from before either layout, since the second one may replace it.
      c->own.narrow_height = c->own.height;
      int32_t h = 0;
      int32_t w = 0;
      if (mode == 0 || mode == 1) {
        TRY(lay_out(c, {.limit = std::max(1, clamp32(s)), .no_split = 0}, &h, &w));
        // Goes to the caller only; the cell's own height stays as it was.
        fit = clamp32(int64_t{h} + c->own.pad_top + c->own.pad_bottom);
      }
      if (mode == 0 || mode == 2) {
        // Returns the element manager to the cell's full width after the narrow layout, so that
        // its text and the cell's stored size agree again.
        TRY(lay_out(c, {.limit = std::max(1, clamp32(cur)), .no_split = 0}, &h, &w));
        c->own.height = clamp32(int64_t{c->own.pad_top} + c->own.pad_bottom + h);
        c->own.width = clamp32(int64_t{g} + w + pads);
      }
    }
  }
  // Zero tells the caller that no narrower height was worked out: the text fits the group, the
  // group has no width here, or mode 2 was asked for.
  rewrite_int(count, args, ARG_HEIGHT, fit);
  return ST_OK;
}

// 3636: the current size, nothing measured.
Status script_cell_get_size(void* cell, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  const ScriptCellRecord* c = rec(cell);
  answer_size(c, count, args);
  return ST_OK;
}

}  // namespace qor::script
