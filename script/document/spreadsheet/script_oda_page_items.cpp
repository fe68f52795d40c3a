// The spreadsheet driver's page furniture: the page-number and date items
// of a sheet's header, the header and footer space a placement reserves
// (with the page break of a fixed page that overflows), the furniture
// items run with the easel selected, and the anchor of a procedure that
// begins its own sheet.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/abi/document.h"
#include "common/abi/measured.h"
#include "common/abi/script_document.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/document/spreadsheet/script_oda_internal.h"
#include "script/table/table_support.h"

namespace qor::script {

// Puts the page number and date on a sheet as one-row tables, and works out the header and footer
// space passed to the parent's placement and furniture methods. The page number is carried from
// one call to the next in attributes of the driver. Placement, furniture and anchor methods share
// the page modes, page_started and proc_sheet_rule, so what a placement leaves there decides how a
// later anchor is made. Those methods also end in status_ending, which traces the exit and settles
// the status. The target named by kTargetNoFurniture gets no items and zero reserves.
#define TRY SCRIPT_TRY

namespace {

constexpr int32_t kDateBuffer = 80;
// Length given to the date item when no date could be formatted, so the item still goes out, as 28
// blanks.
constexpr int32_t kBlankDateLength = 28;

// The target that gets no page items and no reserves, compared without
// regard to case with the shorter text taken as blank padded.
bool target_is_excel(void* self) {
  const CountedText& target = oda_gen(self)->target_name;
  const char* text = target.text != nullptr ? target.text : "";
  return blank_padded_compare_nocase(text, static_cast<int32_t>(target.length), kTargetNoFurniture,
                                     static_cast<int32_t>(std::size(kTargetNoFurniture) - 1),
                                     0) == 0;
}

void trace_exit(void* self) {
  // The flags pointer may be null; bit 0 of the byte turns the exit trace on.
  const uint8_t* flags = oda_own(self)->trace_flags;
  if (flags != nullptr && (*flags & 1) != 0) host_trace_printf("%s", "Exited.");
}

// The end of the furniture methods: a failure other than the step-ended
// status is reported once and becomes that status.
Status status_ending(void* self, Status s) {
  trace_exit(self);
  if (s == ST_OK) return ST_OK;
  // A status that already carries the step-ended code is not reported again. This matters when a
  // placement repeats itself through the method call, because the inner run has already ended
  // here.
  if ((static_cast<uint32_t>(s) & kStatusCodeMask) != static_cast<uint32_t>(ST_OUTPUT_FAILED)) {
    host_status_report(nullptr, s);
  }
  // Only negative statuses are replaced; a positive one goes back to the caller unchanged, even
  // when it was reported above.
  return s < 0 ? ST_OUTPUT_FAILED : s;
}

int32_t number_record(const ArgRecord* r, int32_t fallback) {
  return arg_whole_number(r, fallback);
}
double double_record(const ArgRecord* r, double fallback) {
  // An absent record and a record of any other type both give the fallback; an integer is widened.
  if (r == nullptr) return fallback;
  if (r->type == AT_DOUBLE) return r->as_double();
  if (r->type == AT_INT) return r->as_int();
  return fallback;
}

// A one-row table of page furniture on the document: kind, style element,
// then one text item.
Status furniture_table(void* document, int32_t kind, const char* element, ArgRecord* item,
                       int32_t item_count) {
  // The element styles the table only; the text item brings its own style element among its
  // records. The closing calls mirror the opening ones.
  ArgRecord table[2] = {arg_int(ARG_TABLE_KIND, kind), arg_text(ARG_STYLE_ELEMENT, element)};
  TRY(object_call(document, MID_TABLE_START, 2, table));
  TRY(object_call(document, MID_SECTION_START));
  TRY(object_call(document, MID_ROW_START));
  TRY(object_call(document, MID_TEXT_ITEM, item_count, item));
  TRY(object_call(document, MID_ROW_END));
  TRY(object_call(document, MID_SECTION_END));
  return object_call(document, MID_TABLE_END);
}

// The date item's text into buf (80 bytes): the run date, the fixed date
// of the debug switch or today's date in the host's "WEEKDATE" format.
void date_text(void* self, int32_t run_date, bool fake, char* buf, int32_t* length,
               const char** element, int32_t* key_3478) {
  // The buffer is blank filled and never zero terminated, so the text is valid only together with
  // *length.
  std::memset(buf, ' ', kDateBuffer);
  int32_t offset = 0;
  // A run date wins over the debug switch. The key becomes the run date itself, or 1 for the fixed
  // date; today's date below leaves it 0.
  if (run_date != 0 || fake) {
    int32_t n = kDateBuffer;
    if (run_date != 0) {
      char line[kDateBuffer + 1] = {};
      if (host_date_line_text(nullptr, line, &n) < 0) n = 0;
      // n comes back from the host, so it is clamped to the buffer: 95 would copy 80 characters,
      // and the 0 set on failure copies none and leaves blanks.
      std::memcpy(buf, line, static_cast<size_t>(std::clamp(n, 0, kDateBuffer)));
    } else {
      std::memcpy(buf, kFakeDateText, std::size(kFakeDateText) - 1);
    }
    align_in_field(buf, kDateBuffer, 'l', length, &offset);
    *element = "QORDate";
    *key_3478 = run_date != 0 ? run_date : 1;
    return;
  }
  *element = "BodyDate";
  *key_3478 = 0;
  void* format = nullptr;
  const double today = host_date_today();
  const bool made =
      host_format_find(kWeekdateFormat, static_cast<int32_t>(std::size(kWeekdateFormat) - 1),
                       kWeekdateWidth, &format) >= 0 &&
      host_format_apply_number(format, today, 0, buf, kWeekdateWidth) >= 0;
  // The format is released before the result is tested, so it is also given back when it was found
  // but could not be applied.
  if (format != nullptr) host_handle_release(format);
  if (!made) {
    // A failed format call may have written part of the field, so the whole buffer is blanked
    // again.
    std::memset(buf, ' ', kDateBuffer);
    *length = kBlankDateLength;
    return;
  }
  align_in_field(buf, kDateBuffer, 'l', length, &offset);
}

}  // namespace

// 5741 (set-up flag): the sheet's page-number and date items.
Status script_oda_page_items(void* self, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  GendocOdaPart* g = oda_gen(self);
  ScriptOdaPart* s = oda_own(self);
  // Without a record this is an ordinary page. The set-up flag selects other table kinds and keeps
  // the next page number from advancing.
  const int32_t setup = args != nullptr && count > 0 ? args[0].as_int() : 0;
  ArgRecord page[4] = {arg_int(ATTR_PAGE_NUMBER_GIVEN, 0), arg_int(ATTR_PAGE_NUMBER_VALUE, 0),
                       arg_int(ATTR_PAGE_SERIAL_SEEN, 0), arg_int(ATTR_NEXT_PAGE_NUMBER, 0)};
  TRY(object_get_attributes(self, 4, page));
  int32_t number = 0;
  // A number given explicitly is used once: its flag is cleared here, so the next page counts on
  // from the stored number.
  if (page[0].as_int() != 0) {
    number = page[1].as_int();
    TRY(attribute_set_int(self, ATTR_PAGE_NUMBER_GIVEN, 0));
  } else {
    const int32_t serial = g->shared_output != nullptr ? g->shared_output->page_serial : 0;
    // An unchanged serial continues the driver's own count, never below 1. A changed serial
    // restarts it from the shared output's page number.
    if (serial == page[2].as_int()) {
      number = std::max(page[3].as_int(), 1);
    } else {
      s->page_serial_seen = serial;
      number = g->shared_output != nullptr ? g->shared_output->page_number : 0;
      // Stored at once because a set-up call does not advance the number: the next call finds the
      // serial already seen and must read this value, not the old count.
      TRY(attribute_set_int(self, ATTR_NEXT_PAGE_NUMBER, number));
    }
  }
  const bool excel = target_is_excel(self);
  double numbers_on = 0;
  TRY(host_option_get_number(nullptr, OPT_NUMBER, &numbers_on));
  if (numbers_on != 0 && !excel) {
    // Twelve bytes hold the longest int, "-2147483648", with its terminating zero.
    char text[12];
    std::snprintf(text, sizeof text, "%d", number);
    ArgRecord item[3] = {arg_int(ARG_ASIS_818, 0), arg_text(ARG_TEXT, text),
                         arg_text(ARG_STYLE_ELEMENT, "PageNo")};
    TRY(furniture_table(g->document,
                        setup != 0 ? TABLE_KIND_PAGE_NUMBER_SETUP : TABLE_KIND_PAGE_NUMBER,
                        "PageNo", item, 3));
  }
  // Advanced even when the number is switched off or the target takes none, so the count stays in
  // step with the pages. After page 4 the stored value is 5.
  if (setup == 0) TRY(attribute_set_int(self, ATTR_NEXT_PAGE_NUMBER, number + 1));
  const bool fake = debug_list_match(kFakeDateSwitch) != 0;
  double dates_on = 0;
  TRY(host_option_get_number(nullptr, OPT_DATE, &dates_on));
  if (dates_on == 0 || excel) return ST_OK;
  int32_t run_date = 0;
  TRY(attribute_int(self, ATTR_RUN_DATE, &run_date));
  char buf[kDateBuffer];
  int32_t length = 0, key_3478 = 0;
  const char* element = nullptr;
  date_text(self, run_date, fake, buf, &length, &element, &key_3478);
  ArgRecord item[5] = {arg_int(ARG_ITEM_FURNITURE, 1), arg_int(ARG_ASIS_818, 1),
                       arg_text(ARG_TEXT, buf, static_cast<uint32_t>(length)),
                       arg_int(ARG_ITEM_RUN_DATE, key_3478), arg_text(ARG_STYLE_ELEMENT, element)};
  // The table is always styled BodyDate, even when the item inside it is styled QORDate.
  return furniture_table(g->document, setup != 0 ? TABLE_KIND_DATE_SETUP : TABLE_KIND_DATE,
                         "BodyDate", item, 5);
}

namespace {

// The page set-up a placement runs when one is due and the document has
// no page-layout record.
Status placement_page_setup(void* self) {
  const GendocOdaPart* g = oda_gen(self);
  const TagsetOdaPart* t = oda_tagset(self);
  const bool shared_flag = g->shared_output != nullptr && (g->shared_output->flags & 0x4000u) != 0;
  const bool a = g->page_state_a != 0, b = g->page_state_b != 0;
  // The shared flag counts only while page_state_a is clear, and page_state_b alone forces both
  // values to 1. With a set, b clear, titles in the graphs and footnotes outside them, new_page is
  // 0 and footnotes is 1.
  const int32_t new_page = (a && g->titles_in_graphs == 0) || b || (!a && shared_flag) ? 1 : 0;
  const int32_t footnotes = (a && g->footnotes_in_graphs == 0) || b || (!a && shared_flag) ? 1 : 0;
  ArgRecord r[6] = {arg_int(ARG_NEW_PAGE, new_page), arg_int(ARG_NO_BYLINE, 1),
                    arg_int(ARG_SETUP_5448, 1), arg_int(ARG_WRITE_FOOTNOTES, footnotes)};
  // Four records are fixed; the page-started record is optional and the finish record comes last,
  // so n is 5 or 6.
  int32_t n = 4;
  if (t->page_started != 0) r[n++] = arg_int(ARG_PAGE_STARTED, 1);
  r[n++] = arg_int(ARG_PAGE_FINISH_OFF, oda_own(self)->placement_busy);
  return object_call(self, MID_PAGE_SETUP, n, r);
}

// Runs a due page set-up, has the parent place the graph with the reserves, then checks whether a
// fixed page still had room. If not, it breaks the page and places again.
Status placement(void* self, const BindingData* data, int32_t count, ArgRecord* args) {
  GendocOdaPart* g = oda_gen(self);
  TagsetOdaPart* t = oda_tagset(self);
  ScriptOdaPart* s = oda_own(self);
  const int32_t no_setup = number_record(arg_find(count, args, ARG_PLACEMENT_NO_SETUP), 0);
  // The fallback of -1 marks a placement without a top; such a call ends right after the parent's
  // placement.
  const double y = double_record(arg_find(count, args, ATTR_VP_TOP), -1.0);
  const double height = double_record(arg_find(count, args, ATTR_VP_HEIGHT), 0.0);
  void* document = g->document;
  const bool fixed = t->page_mode_a != 0 || t->page_mode_b != 0;
  if (document != nullptr && no_setup == 0) {
    void* layout = nullptr;
    TRY(attribute_pointer(document, ARG_LAYOUT_RECORD, &layout));
    if (!fixed) {
      if (g->proc_open == 0) TRY(oda_self_call(self, MID_PROC_START));
      // State 1 means a set-up is due. It moves to 2 even when a layout record makes the set-up
      // unnecessary, so it is handled once.
      if (s->page_setup_state == 1) {
        if (layout == nullptr) TRY(placement_page_setup(self));
        s->page_setup_state = 2;
      }
    }
    TRY(object_call(document, MID_DOCUMENT_355));
  }
  int32_t top = 0, bottom = 0, frame_y = 0;
  double scale = 0;
  void* stack = t->viewport_stack;
  if (t->viewport_mode != 0 && stack != nullptr) {
    int32_t f[4];
    TRY(oda_frame_ints(stack, {ATTR_VP_Y, ATTR_VP_ROW_GAP, ATTR_VP_HEAD, ATTR_VP_OFFSET}, f));
    frame_y = f[0];
    ArgRecord sc = arg_double(ATTR_DRIVER_SCALE, 0);
    TRY(object_get_attributes(self, 1, &sc));
    scale = double_record(&sc, 0);
    const int32_t head = fixed ? 0 : f[2];
    // The gap is added below a head or when the frame starts below 0: head 20 and gap 5 give 25. A
    // fixed page counts no head, and so reserves at most the gap here.
    top = head + (head > 0 || f[0] > 0 ? f[1] : 0);
    bottom = !fixed && f[3] != 0 ? f[3] + f[1] : 0;
    // With titles outside the graphs, a placement with a given top reserves at least down to the
    // frame's own top: 25 becomes 40 when the frame starts at 40.
    if (y >= 0 && g->titles_in_graphs == 0 && f[0] != 0) top = std::max(top, f[0]);
  }
  if (target_is_excel(self)) top = bottom = 0;
  ArgRecord reserve[3] = {arg_int(ARG_TOP_HEIGHT, top), arg_int(ARG_BOTTOM_HEIGHT, bottom),
                          continuation(count, args)};
  TRY(parent_call(self, data, MID_GRAPH_PLACEMENT, 3, reserve));
  if (y < 0) return ST_OK;
  double placed = height;
  if (g->titles_in_graphs != 0 && frame_y != 0 && g->output_dpi != 0) {
    // The part of the height above the frame, in the units of the height: scale 96, frame top 150
    // and 300 dpi give 48, so a height of 400 becomes 352.
    const double d = std::trunc(scale * frame_y / g->output_dpi);
    if (height > 0) {
      placed = height - d;
      ArgScan scan(count, args);
      for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
        // The record is changed in place, after the parent has used it; the repeat after a page
        // break passes the changed height.
        if (r->key == ATTR_VP_HEIGHT) *r = arg_double(ATTR_VP_HEIGHT, placed);
      }
    }
  }
  int32_t attr_5444 = 0;
  if (document != nullptr) TRY(attribute_int(document, ATTR_DOC_5444, &attr_5444));
  if (t->viewport_mode == 0 || stack == nullptr || oda_companion(self) != nullptr ||
      (attr_5444 & 0xFF) != 0 || g->image_dpi == 0) {
    return ST_OK;
  }
  // The height converted from image to output resolution: 352 at 96 dpi is 1100 at 300 dpi. The
  // test above has already excluded a zero image_dpi.
  const auto h = static_cast<int32_t>(std::trunc(placed * g->output_dpi / g->image_dpi));
  int32_t left = 0;
  TRY(attribute_int(stack, ATTR_VP_HEIGHT_LEFT, &left));
  if (h <= left || !fixed) return ST_OK;
  // The break must come before the repeat, which then places the graph on the new page.
  TRY(object_call(document, MID_PAGE_BREAK));
  TRY(invoke_method(self, nullptr, MID_GRAPH_PLACEMENT, count, args));
  s->page_setup_state = 0;
  t->page_started = 0;
  // Together with page_started at 0, this makes script_oda_anchor_output anchor on the document.
  s->proc_sheet_rule = 1;
  return ST_OK;
}

}  // namespace

// 4963: a placement with the sheet's header and footer reserves.
Status script_oda_graph_placement(void* self, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  ScriptOdaPart* s = oda_own(self);
  s->placement_busy = 1;
  const Status st = placement(self, data, count, args);
  // Cleared on failure too, since the body is a separate function whose early returns end here.
  s->placement_busy = 0;
  return status_ending(self, st);
}

// 5007: the header and footer space of the page furniture.
Status script_oda_furniture_space(void* self, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  const GendocOdaPart* g = oda_gen(self);
  const TagsetOdaPart* t = oda_tagset(self);
  // The body is a lambda so that an early return from TRY still passes through status_ending.
  auto body = [&]() -> Status {
    int32_t f[4] = {};
    if (t->viewport_stack != nullptr) {
      // The frame values come in a different order from those in placement: here the gap is f[3],
      // not f[1].
      TRY(oda_frame_ints(t->viewport_stack,
                         {ATTR_VP_Y, ATTR_VP_HEAD, ATTR_VP_OFFSET, ATTR_VP_ROW_GAP}, f));
    }
    int32_t top = 0, bottom = 0;
    void* layout = nullptr;
    if (g->document != nullptr) TRY(attribute_pointer(g->document, ARG_LAYOUT_RECORD, &layout));
    if (layout != nullptr) {
      // Only the gap is reserved, never the head or offset itself. Without a layout, gap 5, head
      // 20 and offset 0 give top 5 and bottom 0; a fixed page reserves nothing.
      if (f[0] > 0) top = f[3];
    } else if (t->page_mode_a == 0 && t->page_mode_b == 0) {
      if (f[1] > 0) top = f[3];
      if (f[2] > 0) bottom = f[3];
    }
    if (target_is_excel(self)) top = bottom = 0;
    ArgRecord reserve[3] = {arg_int(ARG_TOP_HEIGHT, top), arg_int(ARG_BOTTOM_HEIGHT, bottom),
                            continuation(count, args)};
    return parent_call(self, data, MID_FURNITURE_SPACE, 3, reserve);
  };
  return status_ending(self, body());
}

// 4960: the parent's furniture items with the document's easel selected;
// the deselection is made whatever happened and its status is the result.
Status script_oda_furniture_items(void* self, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  void* document = oda_gen(self)->document;
  ArgRecord on = arg_int(ARG_TYPE, 1);
  // If the selection fails, the parent's items are skipped, but the deselection below is still
  // made. The parent's own status is dropped.
  if (object_call(document, MID_EASEL_SELECT, 1, &on) >= 0) {
    parent_call(self, data, MID_FURNITURE_ITEMS, count, args);
  }
  ArgRecord off = arg_int(ARG_TYPE, 0);
  return status_ending(self, object_call(document, MID_EASEL_SELECT, 1, &off));
}

// 435: a procedure that begins its own sheet anchors on the document
// before its page starts; otherwise the parent's anchor.
Status script_oda_anchor_output(void* self, const BindingData* data, int32_t, int32_t count,
                                ArgRecord* args) {
  const GendocOdaPart* g = oda_gen(self);
  Status st;
  if (oda_own(self)->proc_sheet_rule == 1 && oda_tagset(self)->page_started == 0) {
    st = fire_event(g->document, EV_ANCHOR,
                    {arg_int(ARG_ONE_CALL, 1),
                     arg_text(ARG_NAME, g->anchor_name.text,
                              static_cast<uint32_t>(
                                  g->anchor_name.text != nullptr ? g->anchor_name.length : 0))});
  } else {
    st = parent_call(self, data, MID_ANCHOR_OUTPUT, count, args);
  }
  return status_ending(self, st);
}

}  // namespace qor::script
