// The page furniture of a script table. Titles and dates go in the top
// bands (T shared, A the whole line), footers and page numbers in the bottom
// bands (B shared, F the whole line); items sharing a line push each other
// aside or down, and the band an item takes is reserved in the viewport so
// that the body of the page shrinks.
#include "script/table/table_bands.h"

#include <algorithm>
#include <cmath>

#include "common/abi/easel.h"
#include "common/abi/script_table.h"
#include "common/abi/viewport.h"
#include "common/invoke.h"
#include "script/table/table_support.h"

namespace qor::script {
namespace {

// Works out where a page's title, footer, page number and date go and how much height they take
// from the body. The steps share results through document attributes: the width step stores width,
// band and justification, the position step reads those and stores x, y and height, and the band
// step turns them into viewport reservations. The number has to go before the date, and both
// before the title and footer, because later items read the bands, heights and base lines the
// earlier ones left. Roles 1 to 4 are title, footer, number and date; `block_height` comes from
// the page fit.
#define TRY SCRIPT_TRY

ScriptTableRecord* rec(void* table) {
  return table_part<ScriptTableRecord>(table);
}

int32_t fold(int32_t code) {
  return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}

// One furniture item as the document holds it.
struct Item {
  // A band of 0 equals none of T, A, B and F, so an item left at these defaults pushes nothing
  // aside.
  int32_t width = 0, band = 0, just = 0, height = 0;
};

// Both codes are folded here, which is why the later tests compare capitals alone. `height` is
// written by the item's own position step, so it counts for others once that step has run.
Status read_item(void* document, const FurnitureAttributes& a, Item* item) {
  TRY(attribute_int(document, a.width, &item->width));
  TRY(attribute_int(document, a.band, &item->band));
  TRY(attribute_int(document, a.just, &item->just));
  TRY(attribute_int(document, a.height, &item->height));
  item->band = fold(item->band);
  item->just = fold(item->just);
  return ST_OK;
}

// The page geometry the furniture is placed in.
struct Page {
  int32_t top = 0, bottom = 0, left = 0, height = 0, inner = 0, width = 0, right = 0;
  int32_t avail = 0;
};

Status read_page(const ScriptTableRecord* t, void* viewport, Page* p) {
  TRY(attribute_int(viewport, VP_TOP_INSET, &p->top));
  TRY(attribute_int(viewport, VP_BOTTOM_INSET, &p->bottom));
  TRY(attribute_int(viewport, VP_OUTER_HEIGHT, &p->height));
  TRY(attribute_int(viewport, VP_HEIGHT_LIMIT, &p->inner));
  TRY(attribute_int(viewport, VP_OUTER_WIDTH, &p->width));
  if (t->own.extent_mode == 3) {
    p->avail = p->width;  // the printable extent: the whole page, no left margin
    return ST_OK;
  }
  TRY(attribute_int(viewport, VP_LEFT_INSET, &p->left));
  TRY(attribute_int(viewport, VP_RIGHT_INSET, &p->right));
  // A page 612 wide with insets of 72 on both sides leaves 468. Justification works inside this
  // width, and `left` is added afterwards; in the printable case above `left` stays 0.
  p->avail = p->width - p->left - p->right;
  return ST_OK;
}

bool top_band(int32_t band) {
  return band == 'T' || band == 'A';
}

Status write_results(int32_t count, ArgRecord* args, int32_t x, int32_t y, int32_t w, int32_t h) {
  rewrite_int(count, args, ATTR_VP_X, x);
  rewrite_int(count, args, ATTR_VP_TOP, y);
  rewrite_int(count, args, ATTR_VP_WIDTH, w);
  rewrite_int(count, args, ATTR_VP_HEIGHT, h);
  return ST_OK;
}

// The x of a title or footer beside the page number and date in its band
// (`shared` T or B, `whole` A or F); `base` moves down (title) or up
// (footer) by the items stacked with it.
int32_t side_x(const Page& p, const Item& self, const Item& number, const Item& date,
               int32_t shared, int32_t whole, bool footer, int32_t* base) {
  const int32_t centred = p.left + (p.avail - self.width) / 2;
  const int32_t dir = footer ? -1 : 1;
  // These items have already moved the title's y or the footer base in their own position step, so
  // `base` is left alone; moving it here would count their height twice.
  if ((number.band == shared && number.just == 'C') || date.band == whole ||
      (date.band == shared && date.just == 'C'))
    return centred;
  if (date.band == shared) {
    if (number.band == shared) {
      // With number and date at the sides of one line, an item on its own line clears the taller:
      // heights 12 and 20 move the base by 20. An item sharing the line was narrowed for both, so
      // centring keeps it between them.
      if (self.band == whole) *base += dir * std::max(date.height, number.height);
      return centred;
    }
    if (self.band == whole) {
      *base += dir * date.height;
      return centred;
    }
    // Agrees with centring when the width step narrowed the item to the full gap: 600 available
    // and a date of 100 give a width of 400, and both ways lead to `left` + 100.
    return p.left + date.width;
  }
  if (number.band != shared) return centred;
  if (self.band == whole) {
    *base += dir * number.height;
    return centred;
  }
  return p.left + number.width;
}

// The source's numeric width (0 when absent or not finite), at most `page`.
int32_t requested_width(const ScriptTableRecord* t, int32_t page) {
  // A value below 1 is cut to 0 as well, and 0 leaves the choice to the caller: number and date
  // measure the table, title and footer take the full width. The cap comes before the cast so that
  // a huge double fits.
  const ArgRecord& v = t->generic.source_value;
  if (v.type != AT_DOUBLE || !std::isfinite(v.as_double()) || v.as_double() <= 0) return 0;
  return static_cast<int32_t>(std::min<double>(v.as_double(), std::max(page, 0)));
}

// The table's own width (3636 with a 278 result), or with `store` the
// columns keep the widths measured.
Status own_width(void* table, int32_t* width) {
  ArgRecord r[] = {arg_int(ARG_WIDTH, 0)};
  TRY(object_call(table, MID_GET_SIZE, 1, r));
  *width = arg_whole_number(&r[0], 0);
  return ST_OK;
}
Status store_widths(void* table) {
  ArgRecord r[] = {arg_flag(ARG_STORE_WIDTHS, 1)};
  return object_call(table, MID_GET_SIZE, 1, r);
}
Status measure_at(void* table, int32_t width) {
  ArgRecord r[] = {arg_int(ARG_WIDTH_LIMIT, width)};
  return object_call(table, MID_MEASURE_AT_WIDTH, 1, r);
}

}  // namespace

// 5795 {0: the available width}: the item's width and band, stored in the
// document for the position and reservation steps.
Status script_table_furniture_width(void* table, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  void* document = t->generic.context.document;
  const int32_t available = args != nullptr && count > 0 ? arg_whole_number(&args[0], 0) : 0;
  const int32_t role = t->own.furniture_role;
  // Tables outside the four roles need no band: they are measured at the width offered, and
  // nothing is stored in the document.
  if (role < 1 || role > 4) return measure_at(table, available);
  void* viewport = nullptr;
  TRY(table_viewport(t, &viewport));
  Page p;
  TRY(read_page(t, viewport, &p));
  const int32_t page = p.avail;
  int32_t width = requested_width(t, page);
  const int32_t source_band = fold(static_cast<int32_t>(t->generic.band_code));
  const int32_t source_just = fold(static_cast<int32_t>(t->generic.just_code));
  auto store = [&](const FurnitureAttributes& a, int32_t w, int32_t band, int32_t just) {
    ArgRecord r[] = {arg_int(a.width, w), arg_int(a.band, band), arg_int(a.just, just)};
    return object_set_attributes(document, 3, r);
  };
  Item number, date;
  TRY(read_item(document, kFurniturePageNumber, &number));
  TRY(read_item(document, kFurnitureDate, &date));
  if (role == 3) {
    if (width == 0) TRY(own_width(table, &width));
    // An item as wide as the page leaves no room beside it and gets a whole line, A or F. Any
    // source band but T means the bottom, and a number without a justification goes right.
    const int32_t band =
        width == page ? (source_band == 'T' ? 'A' : 'F') : (source_band == 'T' ? 'T' : 'B');
    TRY(store(kFurniturePageNumber, width, band, source_just != 0 ? source_just : 'R'));
    return store_widths(table);
  }
  if (role == 4) {
    if (width == 0) TRY(own_width(table, &width));
    int32_t band = 0;
    if (width != page) {
      band = source_band == 'T' ? 'T' : 'B';
      // If number and date cannot stand side by side, both move to whole lines: on a page of 600,
      // widths of 350 and 300 make 650, so T becomes A for both. The number is already stored,
      // hence its band is rewritten in the document. The 64-bit sum cannot overflow.
      if (number.band == band && int64_t{page} < int64_t{number.width} + width) {
        band = band == 'T' ? 'A' : 'F';
        TRY(attribute_set_int(document, kFurniturePageNumber.band, band));
      }
    } else {
      band = source_band == 'T' ? 'A' : 'F';
    }
    TRY(store(kFurnitureDate, width, band, source_just != 0 ? source_just : 'L'));
    return store_widths(table);
  }
  // Titles take the top bands, footers the bottom ones.
  const int32_t shared = role == 1 ? 'T' : 'B';
  const int32_t whole = role == 1 ? 'A' : 'F';
  if (width == 0) width = page;
  int32_t band = shared;
  // A number or date centred in the shared band stands where the title would, so the two are
  // stacked and the title needs no narrowing.
  if (!((number.band == shared && number.just == 'C') ||
        (date.band == shared && date.just == 'C'))) {
    int64_t narrowed = width;
    // The side item's width comes off both sides because the title is centred on the page: 600
    // less twice a date of 100 leaves 400. With an item at either side the wider one counts.
    if (number.band != shared && date.band == shared) {
      narrowed = int64_t{page} - 2 * int64_t{date.width};
    } else if (number.band == shared && date.band == shared) {
      narrowed = int64_t{page} - 2 * int64_t{std::max(number.width, date.width)};
    } else if (number.band == shared && date.band != whole) {
      narrowed = int64_t{page} - 2 * int64_t{number.width};
    }
    {
      narrowed = std::min<int64_t>(narrowed, width);
      if (narrowed >= 1) {
        width = static_cast<int32_t>(narrowed);
      } else {
        // No room is left, as in 600 - 2 * 320 = -40, so the item goes to a whole line and keeps
        // the width it had before.
        band = whole;
      }
    }
  }
  TRY(measure_at(table, width));
  return store(role == 1 ? kFurnitureTitle : kFurnitureFooter, width, band, source_just);
}

// 5797 {3198 x offset, 5080 requested width, results 1050, 1051, 278, 924}.
Status script_table_furniture_position(void* table, const BindingData*, int32_t, int32_t count,
                                       ArgRecord* args) {
  ScriptTableRecord* t = rec(table);
  void* document = t->generic.context.document;
  void* viewport = nullptr;
  TRY(table_viewport(t, &viewport));
  Page p;
  TRY(read_page(t, viewport, &p));
  int32_t x_offset = 0, requested = 0;
  for (int32_t i = 0; args != nullptr && i < count; ++i) {
    if (args[i].key == ARG_X_OFFSET) x_offset = arg_whole_number(&args[i], 0);
    if (args[i].key == ARG_FURNITURE_WIDTH) requested = arg_whole_number(&args[i], 0);
  }
  const int32_t block = t->own.block_height;
  Item title, footer, number, date;
  TRY(read_item(document, kFurniturePageNumber, &number));
  TRY(read_item(document, kFurnitureDate, &date));
  int32_t x = 0, y = 0, width = 0;
  switch (t->own.furniture_role) {
    case 1: {
      TRY(read_item(document, kFurnitureTitle, &title));
      // The y starts as the depth of what number and date placed above, and `side_x` may add to
      // it. It is stored relative to the top inset, which is added for the result alone.
      TRY(attribute_int(document, kFurnitureTitle.y, &y));
      x = side_x(p, title, number, date, 'T', 'A', false, &y);
      TRY(attribute_set_int(document, kFurnitureTitle.x, x));
      TRY(attribute_set_int(document, kFurnitureTitle.y, y));
      TRY(attribute_set_int(document, kFurnitureTitle.height, block));
      return write_results(count, args, x, y + p.top, title.width, block);
    }
    case 2: {
      TRY(read_item(document, kFurnitureFooter, &footer));
      int32_t base = 0;
      TRY(attribute_int(document, ATTR_DOC_FOOTER_BASE, &base));
      x = side_x(p, footer, number, date, 'B', 'F', true, &base);
      // The footer grows upward from its base: base 730 and a block of 20 give 710. The base
      // counts from the page's top edge, so no inset is added.
      y = base - block;
      TRY(attribute_set_int(document, kFurnitureFooter.x, x));
      TRY(attribute_set_int(document, kFurnitureFooter.y, y));
      TRY(attribute_set_int(document, kFurnitureFooter.height, block));
      return write_results(count, args, x, y, footer.width, block);
    }
    case 3: {
      const int32_t offset = justify_offset(number.just, p.avail, number.width);
      // At the bottom the block ends on the inset: height 800, inset 50 and block 20 give 730.
      y = top_band(number.band) ? 0 : p.height - p.bottom - block;
      TRY(attribute_set_int(document, kFurniturePageNumber.x, offset));
      TRY(attribute_set_int(document, kFurniturePageNumber.y, y));
      TRY(attribute_set_int(document, kFurniturePageNumber.height, block));
      // At a side of T the number shares its line and moves nothing. Centred or on a whole line it
      // claims the line: at the bottom its y becomes the base the footer ends at, at the top its
      // height becomes the title's starting y.
      if (number.band == 'T' && number.just != 'C') {
        y += p.top;
      } else if ((number.band == 'B' && number.just == 'C') || number.band == 'F') {
        TRY(attribute_set_int(document, ATTR_DOC_FOOTER_BASE, y));
      } else if ((number.band == 'T' && number.just == 'C') || number.band == 'A') {
        TRY(attribute_set_int(document, kFurnitureTitle.y, block));
        y += p.top;
      }
      return write_results(count, args, p.left + offset, y, number.width, block);
    }
    case 4: {
      int32_t title_y = 0;
      TRY(attribute_int(document, kFurnitureTitle.y, &title_y));
      int32_t bottom = p.bottom;
      const bool shares = (number.band == 'B' && date.band == 'B' && number.just == date.just) ||
                          (number.band == 'B' && date.band == 'F') ||
                          (number.band == 'F' && (date.band == 'B' || date.band == 'F')) ||
                          (number.band == 'A' && date.band == 'A');
      // In the bottom bands the number already has that line, so the date goes above it: 800 - (50
      // + 20) - 20 = 710 with both 20 high.
      if (shares) bottom += number.height;
      const int32_t offset = justify_offset(date.just, p.avail, date.width);
      y = top_band(date.band) ? 0 : p.height - bottom - block;
      // Two items in T collide when their justification is the same, and the date then goes below
      // the number; otherwise they keep one line.
      if (number.band == 'T' && date.band == 'T') {
        if (number.just == date.just) y += number.height;
      } else {
        // The date is now the item nearest the body, so the footer has to end at its y instead of
        // the number's.
        if (date.band == 'F' || (date.band == 'B' && date.just == 'C'))
          TRY(attribute_set_int(document, ATTR_DOC_FOOTER_BASE, y));
        if (top_band(number.band) && (date.band == 'A' || (number.band == 'A' && date.band == 'T')))
          y += number.height;
      }
      // The title's y is added to, not replaced, because a centred number has already put its
      // height there: a number of 20 and a date of 15, both centred in T, start the title at 35.
      if (date.band == 'A' || (date.band == 'T' && date.just == 'C')) {
        int32_t moved = block + title_y;
        if (top_band(number.band) && date.band == 'A') moved += number.height;
        TRY(attribute_set_int(document, kFurnitureTitle.y, moved));
      }
      TRY(attribute_set_int(document, kFurnitureDate.x, offset));
      TRY(attribute_set_int(document, kFurnitureDate.y, y));
      TRY(attribute_set_int(document, kFurnitureDate.width, date.width));
      TRY(attribute_set_int(document, kFurnitureDate.height, block));
      if (top_band(date.band)) y += p.top;
      return write_results(count, args, p.left + offset, y, date.width, block);
    }
    case 5: {
      int32_t vx = 0, vy = 0, vtop = 0;
      TRY(attribute_int(viewport, ATTR_VP_X, &vx));
      TRY(attribute_int(viewport, ATTR_VP_Y, &vy));
      TRY(attribute_int(viewport, ATTR_VP_TOP, &vtop));
      x = p.left + x_offset + vx;
      y = p.top + vy + vtop;
      width = requested >= 1 ? requested : p.avail;
      return write_results(count, args, x, y, width, block);
    }
    default:
      return write_results(count, args, 0, 0, 0, block);
  }
}

// 5796: reserves the item's band at the viewport's top or bottom.
Status script_table_furniture_band(void* table, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ScriptTableRecord* t = rec(table);
  void* document = t->generic.context.document;
  if (t->own.furniture_role == 5) return object_call(document, MID_LINE_ADVANCE);
  void* viewport = nullptr;
  TRY(table_viewport(t, &viewport));
  int32_t height = 0, top_res = 0, bottom_res = 0;
  TRY(attribute_int(viewport, ATTR_VP_HEIGHT, &height));
  // Whatever their names suggest, these two attributes hold the heights reserved so far at the top
  // and at the bottom.
  TRY(attribute_int(viewport, VP_ONCE_LIMIT, &top_res));
  TRY(attribute_int(viewport, VP_ONCE_COUNT, &bottom_res));
  auto reserve_top = [&](int32_t size) {
    // The y moves below the strip and the available height loses both strips: 700 with 30 reserved
    // at the bottom and 50 at the top leaves 620.
    ArgRecord r[] = {arg_int(VP_ONCE_LIMIT, size), arg_int(ATTR_VP_Y, size),
                     arg_int(VP_AVAILABLE, std::max(height - bottom_res - size, 0))};
    return object_set_attributes(viewport, 3, r);
  };
  auto reserve_bottom = [&](int32_t size) {
    ArgRecord r[] = {arg_int(VP_ONCE_COUNT, size), arg_int(VP_HEIGHT_LIMIT, height - size),
                     arg_int(VP_AVAILABLE, std::max(height - top_res - size, 0))};
    return object_set_attributes(viewport, 3, r);
  };
  Item number, date;
  TRY(read_item(document, kFurniturePageNumber, &number));
  TRY(read_item(document, kFurnitureDate, &date));
  const int32_t block = t->own.block_height;
  switch (t->own.furniture_role) {
    case 1: {
      int32_t title_y = 0;
      TRY(attribute_int(document, kFurnitureTitle.y, &title_y));
      // The title's y covers the items above it, so one reservation takes in the stack. A size no
      // larger than the present strip changes nothing, here and in the other cases: the strip is a
      // maximum, not a sum, so items on one line are not counted twice.
      const int32_t size = title_y + block;
      return size > top_res ? reserve_top(size) : ST_OK;
    }
    case 2: {
      // Items that claim the middle or a whole line lie below the footer and are added: a footer
      // of 30 over a centred number of 20 needs 50.
      int32_t size = block;
      if ((number.band == 'B' && number.just == 'C') || number.band == 'F') size += number.height;
      if ((date.band == 'B' && date.just == 'C') || date.band == 'F') size += date.height;
      return size > bottom_res ? reserve_bottom(size) : ST_OK;
    }
    case 3:
      if (top_band(number.band)) return block > top_res ? reserve_top(block) : ST_OK;
      return block > bottom_res ? reserve_bottom(block) : ST_OK;
    case 4: {
      int32_t size = block;
      // Same band and same side means stacked, so the strip has to hold both: a date of 15 and a
      // number of 20 need 35.
      if (number.band == date.band && number.just == date.just) size += number.height;
      if ((number.band == 'F' && (date.band == 'B' || date.band == 'F')) ||
          (number.band == 'A' && top_band(date.band)))
        size += number.height;
      if (top_band(date.band)) return size > top_res ? reserve_top(size) : ST_OK;
      if (date.band == 'B' || date.band == 'F')
        return size > bottom_res ? reserve_bottom(size) : ST_OK;
      return ST_OK;
    }
    default:
      return ST_OK;
  }
}

}  // namespace qor::script
