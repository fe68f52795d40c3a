// The spreadsheet driver's sheets: the interval events that begin and end a
// sheet, the by-line as a one-cell table, the procedure and view set-up
// rules that decide when a new sheet starts, and the page set-up that keeps
// the viewport frames in step with each new sheet.
#include <cstring>
#include <string_view>

#include "common/abi/document.h"
#include "common/abi/script_document.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/document/spreadsheet/script_oda_internal.h"
#include "script/table/table_support.h"

namespace qor::script {

#define TRY SCRIPT_TRY

namespace {

// Interval codes and their names; any other code has an empty name.
struct IntervalName {
  int32_t code;
  std::string_view name;
};
constexpr IntervalName kIntervalNames[] = {
    {0, "none"}, {1, "proc"}, {2, "table"}, {3, "page"}, {5, "bygroup"}};

std::string_view interval_name(int32_t code) {
  for (const IntervalName& n : kIntervalNames) {
    if (n.code == code) return n.name;
  }
  return {};
}

ArgRecord text_record(int16_t key, std::string_view text) {
  return arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
}

// Modes 1, 3 and 4 count as graphs. The page set-up asks this of both the graph mode and the
// footnote graph mode, to leave out titles or footnotes that go into the graphs themselves.
bool graph_kind(int32_t mode) {
  return mode == 1 || mode == 3 || mode == 4;
}

// No arguments give 0, which interval_name turns into "none".
int32_t first_int(const ArgRecord* args, int32_t count) {
  return args != nullptr && count > 0 ? args[0].as_int() : 0;
}

// An integer record by key, following continuations.
int32_t key_int(int32_t count, ArgRecord* args, int16_t key, int32_t fallback) {
  return arg_whole_number(arg_find(count, args, key), fallback);
}

// The deselection of the viewport stack's frame is tried this many times.
constexpr int32_t kDeselectTries = 3;

}  // namespace

// Reads the attributes of the frame currently selected, so the caller sets ARG_FRAME_SELECT first.
// `out` needs room for one value per key and is filled in the order of the keys.
Status oda_frame_ints(void* stack, std::initializer_list<int16_t> keys, int32_t* out) {
  ArgRecord records[12];
  int32_t n = 0;
  for (int16_t key : keys) {
    // A thirteenth key is refused before the stack is asked for anything.
    if (n == static_cast<int32_t>(std::size(records))) return ST_ARG_REJECTED;
    records[n++] = arg_int(key, 0);
  }
  TRY(object_get_attributes(stack, n, records));
  for (int32_t i = 0; i < n; ++i) {
    // An answer that is neither an integer nor a yes/no counts as 0, so callers can calculate with
    // the values without checking types.
    out[i] = records[i].type == AT_INT || records[i].type == AT_YESNO ? records[i].as_int() : 0;
  }
  return ST_OK;
}

// 5468: "interval_start" with the interval's name, the body's extension
// and file texts and the file sequence.
Status script_oda_interval_start(void* self, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  const std::string_view name = interval_name(first_int(args, count));
  std::string_view texts[3];
  constexpr int16_t kKeys[3] = {ARG_BODY_EXTENSION, ARG_INTERVAL_FILE_A, ARG_INTERVAL_FILE_B};
  // texts[i] belongs to kKeys[i]. All three are read before the event is fired, so a failed read
  // fires nothing.
  for (int i = 0; i < 3; ++i) TRY(oda_get_text(self, kKeys[i], &texts[i]));
  const GendocOdaPart* g = oda_gen(self);
  return fire_event(
      g->document, EV_INTERVAL_START,
      {text_record(ARG_INTERVAL_NAME, name), text_record(kKeys[0], texts[0]),
       arg_int(ARG_GRAPH_FILE_NUMBER, g->file_sequence), text_record(kKeys[1], texts[1]),
       text_record(kKeys[2], texts[2]), arg_int(ARG_ONE_CALL, 1)});
}

// 5473 (kind, document, flag): "interval_finish".
Status script_oda_interval_end(void* self, const BindingData*, int32_t, int32_t count,
                               ArgRecord* args) {
  const std::string_view name = interval_name(first_int(args, count));
  // The flag is the third argument and counts as 0 when fewer are given. The second, a document,
  // is not used: the event goes to the driver's current document.
  const uint8_t flag = args != nullptr && count > 2 ? static_cast<uint8_t>(args[2].as_int()) : 0;
  return fire_event(oda_gen(self)->document, EV_INTERVAL_FINISH,
                    {text_record(ARG_INTERVAL_NAME, name),
                     arg_yesno(ARG_INTERVAL_CLOSING, flag != 0), arg_int(ARG_ONE_CALL, 1)});
}

// 5471 (boolean): the current document ends through the tagset driver.
Status script_oda_close_document(void* self, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  // Only a first record that reads as yes gives 1; a call without arguments gives 0.
  const int32_t flag = args != nullptr && count > 0 && args[0].as_yes() ? 1 : 0;
  return oda_self_call(self, MID_DOCUMENT_CLOSE,
                       {arg_object(0, oda_gen(self)->document), arg_int(0, flag), arg_int(0, 1)});
}

// 5549 (document, depth, text): the by-line as a one-cell table of kind 19.
Status script_oda_write_byline(void* self, const BindingData*, int32_t, int32_t count,
                               ArgRecord* args) {
  if (args == nullptr || count < 3) return ST_ARG_REJECTED;
  void* document = args[0].type == AT_OBJECT ? args[0].as_ptr() : nullptr;
  std::string_view text;
  // A third argument that is no text, or has no address, leaves the text empty; the table is still
  // written.
  if (args[2].type == AT_TEXT && args[2].address != nullptr) {
    text = std::string_view(args[2].text(), args[2].text_length());
  }
  ArgRecord table[2] = {arg_int(ARG_TABLE_KIND, TABLE_KIND_BYLINE),
                        arg_text(ARG_STYLE_ELEMENT, "BylineContainer")};
  // Table, row and item are opened and closed strictly in this order. A failing step ends the
  // method there, with byline_written not set.
  TRY(object_call(document, MID_TABLE_START, 2, table));
  TRY(object_call(document, MID_ROW_START));
  ArgRecord item[4] = {arg_int(ARG_ASIS_818, 0), arg_text(ARG_STYLE_ELEMENT, "byline"),
                       arg_int(ARG_DEPTH, args[1].as_int()), text_record(ARG_TEXT, text)};
  TRY(object_call(document, MID_TEXT_ITEM, 4, item));
  TRY(object_call(document, MID_ROW_END));
  TRY(object_call(document, MID_TABLE_END));
  // script_oda_view_init clears this flag before the tagset driver's view set-up and looks at it
  // afterwards: a by-line written in between holds back the new sheet.
  oda_own(self)->byline_written = 1;
  void* layout = nullptr;
  if (document != nullptr) TRY(attribute_pointer(document, ARG_LAYOUT_RECORD, &layout));
  // The by-line is out, so the layout no longer has it pending.
  if (layout != nullptr) static_cast<PageLayoutRecord*>(layout)->flags &= ~kLayoutBylinePending;
  return ST_OK;
}

// 439: notes whether the block holds titles only, then the tagset driver's.
Status script_oda_title_block(void* self, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  const bool notes = key_int(count, args, ARG_TITLE_NOTES, 0) != 0;
  const bool lists = key_int(count, args, ARG_TITLE_START_LIST, 0) != 0 ||
                     key_int(count, args, ARG_TITLE_END_LIST, 0) != 0;
  // Notes without a start or end of a list give 1, and notes with either give 0. At 1 the next
  // view set-up starts no new sheet, and then resets the field.
  oda_own(self)->title_block_only = notes && !lists ? 1 : 0;
  return parent_call(self, data, MID_TITLE_LINES, count, args);
}

// 298: with the procedure sheet rule at 1 the tagset driver's procedure
// start sees a true 5811; a caller's false record is put back afterwards.
Status script_oda_proc_start(void* self, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  ArgRecord* rule = arg_find(count, args, ARG_PROC_ANCHOR);
  const bool rule_true = rule != nullptr && rule->as_yes();
  Status s;
  // The call goes through unchanged when the rule is not 1 or the record is already true. With no
  // record, a true one is added; a false one is turned to true for the length of the call.
  if ((count > 0 && rule_true) || oda_own(self)->proc_sheet_rule != 1) {
    s = parent_call(self, data, MID_PROC_START, count, args);
  } else if (rule == nullptr) {
    // The forced record stands in front and the second one continues into the caller's own list,
    // so the other arguments are still seen without being copied.
    ArgRecord forced[2] = {arg_yesno(ARG_PROC_ANCHOR, true), continuation(count, args)};
    s = parent_call(self, data, MID_PROC_START, 2, forced);
  } else {
    *rule = arg_yesno(ARG_PROC_ANCHOR, true);
    // The status is held in `s` and returned only at the end, so the caller's record is put back
    // even when the parent call fails.
    s = parent_call(self, data, MID_PROC_START, count, args);
    *rule = arg_yesno(ARG_PROC_ANCHOR, false);
  }
  oda_tagset(self)->view_since_boundary = 0;
  return s;
}

// 733 (output item, view): the tagset driver's view set-up, then a new
// sheet when one is due.
Status script_oda_view_init(void* self, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  ScriptOdaPart* s = oda_own(self);
  TagsetOdaPart* t = oda_tagset(self);
  // Fewer than two arguments, or a second one that is no object, mean no view; by_view then stays
  // false.
  void* view =
      args != nullptr && count > 1 && args[1].type == AT_OBJECT ? args[1].as_ptr() : nullptr;
  bool by_view = false;
  const char *family = nullptr, *part = nullptr;
  int32_t family_length = 0, part_length = 0;
  if (view != nullptr &&
      host_object_class_name(view, &family, &family_length, &part, &part_length) >= 0) {
    // Only the class part of exactly seven characters counts, in any case. A view of this class
    // does not start a sheet here.
    by_view = part_length == 7 && name_equal_nocase(part, part_length, "by_view", 7) != 0;
  }
  // Cleared, and the set-up state noted, right before the parent call, so that the tests below see
  // only what that call has done.
  s->byline_written = 0;
  const int32_t state_before = s->page_setup_state;
  TRY(parent_call(self, data, MID_VIEW_INIT, count, args));
  int32_t attr_5444 = 0;
  // Taken after the parent call, so that it is the document current at that point.
  void* document = oda_gen(self)->document;
  if (document != nullptr) TRY(attribute_int(document, ATTR_DOC_5444, &attr_5444));
  const bool pending = s->new_sheet_pending != 0;
  // By-line, by_view, 5444, companion, titles-only and hold can each rule a sheet out, even a
  // pending one. A pending request replaces only the other three tests: with the switch at 0,
  // object mode off and the set-up state changed, it still makes a sheet due.
  const bool due =
      s->byline_written == 0 && !by_view && attr_5444 == 0 && oda_companion(self) == nullptr &&
      s->title_block_only == 0 && t->sheet_hold == 0 && (t->sheet_switch != 0 || pending) &&
      (s->page_setup_state == state_before || pending) && (s->object_mode == 1 || pending);
  Status st = ST_OK;
  if (due) {
    // When none of these holds, a due sheet needs no page set-up and only the flags below are
    // cleared.
    if (t->page_mode_a != 0 || t->page_mode_b != 0 || s->sheet_break_pending != 0 || pending) {
      st = oda_self_call(self, MID_PAGE_SETUP,
                         {arg_int(ARG_NEW_PAGE, 1), arg_int(ARG_WRITE_FOOTNOTES, 1)});
    }
    // Cleared only after success, so a request whose page set-up failed is still there for the
    // next view.
    if (st >= 0) s->sheet_break_pending = s->new_sheet_pending = 0;
  }
  // The titles-only note serves a single view; it is dropped whether or not a sheet was due.
  s->title_block_only = 0;
  return st;
}

// The frames of the sheet re-divided: from the innermost frame outwards each
// frame takes its top and height from the frame inside it.
Status script_oda_split_frames(void* self) {
  void* document = oda_gen(self)->document;
  void* stack = oda_tagset(self)->viewport_stack;
  if (document == nullptr || stack == nullptr) return ST_OK;
  void* layout = nullptr;
  int32_t step = 0;
  TRY(attribute_pointer(document, ARG_LAYOUT_RECORD, &layout));
  TRY(attribute_int(document, ATTR_DOC_LAYOUT_STEP, &step));
  // Without an open layout there is nothing to divide, and the call ends as a success.
  if (layout == nullptr || static_cast<PageLayoutRecord*>(layout)->state != kLayoutOpen) {
    return ST_OK;
  }
  int32_t n = 0;
  TRY(attribute_int(stack, ATTR_ITEM_COUNT, &n));
  // Frames are numbered from 1 and n is the innermost, so the work starts there.
  TRY(attribute_set_int(stack, ARG_FRAME_SELECT, n));
  const bool split_asked = oda_own(self)->frame_split_request != 0;
  // Each turn reads frame n and writes frame n - 1. Frame 1 has none outside it, so the loop ends
  // there, and a single frame is left alone.
  while (n >= 2) {
    int32_t f[9];
    TRY(oda_frame_ints(stack,
                       {ATTR_VP_X, ATTR_VP_TOP, ATTR_VP_Y, ATTR_VP_ROW_GAP, ATTR_VP_WIDTH,
                        ATTR_VP_HEIGHT, ATTR_VP_INNER, ATTR_VP_HEAD, ATTR_VP_OFFSET},
                       f));
    // The positions follow the key list above: 1 is the top, 3 the row gap, 5 the height, 7 the
    // head and 8 the offset used as the foot. Changing the list means changing these indexes.
    const int32_t gap = f[3], head = f[7], foot = f[8];
    // The gap counts only next to a head or foot that exists. Top 10, head 20, gap 2, foot 15 and
    // height 200 give a top of 10 + 20 + 2 = 32 and a height of 200 - 15 - 32 - 2 = 151. With head
    // 0 the top stays 10.
    const int32_t top = f[1] + head + (head > 0 ? gap : 0);
    const int32_t height = f[5] - foot - top - (foot > 0 ? gap : 0);
    // A frame without a top under a split request changes nothing: the
    // frames below it keep theirs.
    if (split_asked && top == 0) return ST_OK;
    // The selection moves outwards before the push, so the values go to the next frame, and the
    // next turn reads them back from there.
    --n;
    TRY(attribute_set_int(stack, ARG_FRAME_SELECT, n));
    // Only the second and fourth places carry values, the top and the height; the other two are
    // -1.
    ArgRecord push[6] = {arg_int(0, -1),
                         arg_int(0, top),
                         arg_int(0, -1),
                         arg_int(0, height),
                         arg_yesno(ARG_FRAME_REUSE, true),
                         arg_yesno(ARG_LAYOUT_3639, true)};
    TRY(object_call(stack, MID_VIEWPORT_PUSH, 6, push));
  }
  return ST_OK;
}

namespace {

// Phase 1 of the page set-up: the sheet's frames reset (and re-divided at a
// sheet break) when a new sheet begins.
struct SheetFrames {
  // Null when there is no document or the document has no layout record.
  PageLayoutRecord* layout = nullptr;
  bool breaking = false;  // bit 0x80000 set and the list entries moved
  // The list entries that were current before the break. script_oda_page_setup puts entry i back
  // after the page, but only where moved[i] is true.
  void* saved[2] = {};
  bool moved[2] = {};
};

Status reset_frames(void* self, int32_t count, ArgRecord* args, SheetFrames* frames) {
  GendocOdaPart* g = oda_gen(self);
  TagsetOdaPart* t = oda_tagset(self);
  ScriptOdaPart* s = oda_own(self);
  const bool new_page = key_int(count, args, ARG_NEW_PAGE, 0) != 0;
  const bool value_299 = key_int(count, args, ARG_PAGE_PROC_END, 0) != 0;
  const bool sheet_break = key_int(count, args, ARG_SHEET_BREAK, 0) != 0;
  // Without a companion, a split asked for earlier is dropped at the start of each page set-up.
  if (oda_companion(self) == nullptr) s->frame_split_request = 0;
  void* layout = nullptr;
  int32_t hold = 0;
  if (g->document != nullptr) {
    TRY(attribute_pointer(g->document, ARG_LAYOUT_RECORD, &layout));
    TRY(attribute_int(g->document, ATTR_DOC_HOLD, &hold));
  }
  frames->layout = static_cast<PageLayoutRecord*>(layout);
  // Page mode b without mode a. A held page is not reset for a new page, only for a sheet break.
  const bool held = t->page_mode_b != 0 && t->page_mode_a == 0;
  // A sheet break resets in any case. A new page does so unless it carries 299 or is held, and
  // then only if there is no layout or the document's hold is non-zero: with a layout, hold 1
  // resets and hold 0 does not.
  const bool reset =
      sheet_break || (new_page && !value_299 && !held && (layout == nullptr || hold != 0));
  if (!reset) {
    // With no reset due, an outstanding split is carried out once there is a layout, the hold is 0
    // and the main page count is past 1. The request is cleared only if the split succeeds.
    if (layout != nullptr && hold == 0 && s->frame_split_request != 0 && t->page_counter_main > 1) {
      TRY(script_oda_split_frames(self));
      s->frame_split_request = 0;
    }
    return ST_OK;
  }
  void* stack = t->viewport_stack;
  if (stack != nullptr) {
    int32_t n = 0;
    TRY(attribute_int(stack, ATTR_ITEM_COUNT, &n));
    // The frames are taken from the outermost inwards, each pushed again with -1 in all four
    // places and marked for reuse, so the number of frames is not meant to grow.
    for (int32_t i = 1; i <= n; ++i) {
      TRY(attribute_set_int(stack, ARG_FRAME_SELECT, i));
      ArgRecord push[5] = {arg_int(0, -1), arg_int(0, -1), arg_int(0, -1), arg_int(0, -1),
                           arg_yesno(ARG_FRAME_REUSE, true)};
      TRY(object_call(stack, MID_VIEWPORT_PUSH, 5, push));
    }
    if (n > 0) {
      TRY(attribute_set_int(stack, ARG_FRAME_SELECT, n));
      int32_t m[3];
      TRY(oda_frame_ints(stack, {ATTR_VP_MARGIN_TOP, ATTR_VP_MARGIN_BOTTOM, ATTR_VP_OUTER_HEIGHT},
                         m));
      // The values in `m` are top margin, bottom margin and outer height, so an outer height of
      // 800 with a bottom margin of 50 sets 5810 to 750. The row start and the other two go back
      // to 0.
      ArgRecord sheet[4] = {arg_int(ATTR_DOC_SHEET_5782, 0),
                            arg_int(ATTR_DOC_SHEET_5810, m[2] - m[1]),
                            arg_int(ATTR_DOC_ROW_START, 0), arg_int(ATTR_DOC_SHEET_4852, 0)};
      if (g->document != nullptr) TRY(object_set_attributes(g->document, 4, sheet));
    }
  }
  // A reset for an ordinary new page ends here; only a sheet break goes on to divide the frames
  // and move the page lists.
  if (!sheet_break) return ST_OK;
  s->frame_split_request = 0;
  const Status split = script_oda_split_frames(self);
  if (split < 0) {
    // Cleared here because frames->breaking is still false, and script_oda_page_setup clears the
    // bit only when that is true.
    if (frames->layout != nullptr) frames->layout->flags &= ~kLayoutBreaking;
    return split;
  }
  if (frames->layout != nullptr) {
    frames->layout->flags |= kLayoutBreaking;
    // Set before the lists are moved. If a move fails, script_oda_page_setup still clears the bit
    // and puts back any entry already moved.
    frames->breaking = true;
    for (int i = 0; i < 2; ++i) {
      TRY(oda_list_to_last(t->page_lists[i], &t->page_list_current[i], &frames->saved[i]));
      frames->moved[i] = frames->saved[i] != nullptr;
    }
  }
  return ST_OK;
}

// In the calls below selector 0 goes with the titles and 1 with the footnotes. Action 1 is used
// while the page furniture is being set up and action 0 outside it.
Status system_titles(void* self, int32_t selector, int32_t action) {
  return oda_self_call(self, MID_SYSTEM_TITLES, {arg_int(0, selector), arg_int(0, action)});
}

// Phase 2: the tagset driver's page set-up around the generic driver's,
// with the sheet's furniture. A failed new body file is kept in *interval.
Status page_proper(void* self, const BindingData* data, int32_t count, ArgRecord* args,
                   Status* interval) {
  GendocOdaPart* g = oda_gen(self);
  TagsetOdaPart* t = oda_tagset(self);
  ScriptOdaPart* s = oda_own(self);
  void* document = g->document;
  // With both checks on, the set-up goes on only for a document whose companion can be read and is
  // null. No document, a failed read or a companion ends it quietly as a success.
  if (g->document_check_a != 0 && g->document_check_b != 0) {
    void* taken = nullptr;
    if (document == nullptr || attribute_pointer(document, ARG_DOCUMENT_COMPANION, &taken) < 0 ||
        taken != nullptr) {
      return ST_OK;
    }
  }
  // Zero while the generic driver's set-up runs; the caller's own value is taken from the
  // arguments afterwards.
  t->page_finish_off = 0;
  // Two steps up the class chain, past the tagset driver, whose share of the work is done in this
  // method. Calling the direct parent would do that share twice.
  const ClassNode* generic = data->parent != nullptr ? data->parent->parent : nullptr;
  if (generic != nullptr) {
    const Status st = invoke_method(self, generic, MID_PAGE_SETUP, count, args);
    // A generic driver without this method is no failure; the set-up simply goes on.
    if (st < 0 && st != ST_NO_METHOD) return st;
  }
  if (t->viewport_mode != 0) t->view_since_boundary = 0;
  const int32_t aux = key_int(count, args, ARG_PAGE_AUX, 0);
  const bool force = key_int(count, args, ARG_PAGE_FORCE, 0) != 0;
  t->page_finish_off = key_int(count, args, ARG_PAGE_FINISH_OFF, 0);
  // With the finish off, a flavour of 0 ends the set-up here. No document leaves the flavour at 0
  // and so ends it as well.
  if (t->page_finish_off != 0) {
    int32_t flavour = 0;
    if (document != nullptr) TRY(attribute_int(document, ARG_GENERIC_FLAVOUR, &flavour));
    if (flavour == 0) return ST_OK;
  }
  const bool new_page = key_int(count, args, ARG_NEW_PAGE, 0) != 0;
  // Footnotes are the one switch here that is on when its record is missing; the others default to
  // 0.
  const bool footnotes = key_int(count, args, ARG_WRITE_FOOTNOTES, 1) != 0;
  const bool key_6754 = key_int(count, args, ARG_PAGE_6754, 0) != 0;
  const int32_t value_299 = key_int(count, args, ARG_PAGE_PROC_END, 0);
  const int32_t anchor_kind = key_int(count, args, ARG_PAGE_ANCHOR_KIND, 0);
  t->page_started = key_int(count, args, ARG_PAGE_STARTED, 0);
  const bool no_byline = key_int(count, args, ARG_NO_BYLINE, 0) != 0;
  int32_t hold = 0;
  if (document != nullptr) TRY(attribute_int(document, ATTR_DOC_HOLD, &hold));
  if (new_page) {
    // Every new page raises this count, but one with a non-zero aux does not raise the main count:
    // from 0, a main page followed by such a page gives 2 and 1.
    ++t->page_counter_all;
    if (aux == 0) ++t->page_counter_main;
  }
  const bool held = t->page_mode_b != 0 && t->page_mode_a == 0;
  // Breaks need output that is pending or carried over, and are off on a started page whose file
  // interval is 1 or 3.
  const bool breaks_on =
      (t->output_pending != 0 || t->output_carried != 0) &&
      !(t->page_started != 0 && (t->new_file_interval == 1 || t->new_file_interval == 3));
  // The footnotes come before the new file is asked for and before the page break, so they stay
  // with the page that is ending.
  if (footnotes && !(graph_kind(t->footnote_graph_mode) && g->footnotes_in_graphs != 0) &&
      breaks_on && !held) {
    TRY(system_titles(self, 1, 0));
  }
  // The status is deliberately not returned: the rest of the page is still set up, and
  // script_oda_page_setup reports the failure afterwards with the destination's name.
  if (new_page && !held && (t->new_file_interval == 3 || t->new_file_interval == 2)) {
    *interval = oda_self_call(self, MID_FILE_INTERVAL,
                              {arg_int(0, t->new_file_interval), arg_int(ARG_CONTENTS_NEW, 1)});
  }
  void* layout = nullptr;
  int32_t attr_887 = 0;
  if (document != nullptr) {
    TRY(attribute_int(document, ATTR_DOC_887, &attr_887));
    TRY(attribute_pointer(document, ARG_LAYOUT_RECORD, &layout));
  }
  if (layout != nullptr && (static_cast<PageLayoutRecord*>(layout)->flags & 0x1u) == 0) {
    ArgRecord boundary[2] = {arg_int(ARG_SHEET_BREAK, 1), arg_int(ARG_PAGE_PROC_END, value_299)};
    TRY(object_call(document, MID_PAGE_BOUNDARY, 2, boundary));
  }
  if (breaks_on && new_page && !held) {
    TRY(fire_event(document, EV_PAGEBREAK,
                   {arg_text(ARG_STYLE_ELEMENT, "Body"), arg_int(ARG_EVENT_FLAG_2442, 1),
                    arg_int(ARG_ONE_CALL, 1)}));
    // The carried output is used up by this break. A failed event leaves the mark standing.
    t->output_carried = 0;
  }
  // The counts have already been raised, so the first main page is anchored with 1 and not 0.
  // Pages with a non-zero aux or anchor kind, and those in graph mode, get no anchor.
  if (aux == 0 && anchor_kind == 0 && new_page && !graph_kind(t->graph_mode)) {
    TRY(fire_event(
        document, EV_PAGE_ANCHOR,
        {arg_text(ARG_STYLE_ELEMENT, "PagesItem"), arg_int(ARG_PAGE_COUNT_ALL, t->page_counter_all),
         arg_int(ARG_PAGE_COUNT_MAIN, t->page_counter_main), arg_int(ARG_ONE_CALL, 1)}));
  }
  const bool stored_titles = g->stored_title_lines != nullptr && g->stored_title_lines->count > 0;
  const bool panel_printable = s->print_area == 3;
  bool furniture = false, titles_after = false;
  if (new_page) {
    // A held page gets neither furniture nor titles unless forced. Otherwise the titles are due,
    // and the furniture too unless there is a layout with hold 0 and no 6754: hold 1 gives both,
    // hold 0 gives titles only.
    if (!held || force) {
      titles_after = true;
      furniture = !(layout != nullptr && hold == 0 && !key_6754);
    }
  } else {
    titles_after = force;
  }
  if (furniture) {
    if (t->page_mode_b == 0 && t->page_finish_off == 0) {
      TRY(oda_self_call(self, MID_OWNER_ANCHOR));
      TRY(fire_event(document, EV_PAGE_SETUP,
                     {arg_int(ARG_EVENT_FLAG_2442, 1), arg_int(ARG_DEPTH, g->contents_depth + 1)}));
      TRY(oda_self_call(self, MID_PAGE_ITEMS, {arg_int(0, 1)}));
    }
    // When the graphs carry the titles, no title set-up is sent. A companion then switches page
    // mode a on, and the view anchor counts as not yet made.
    if (graph_kind(t->graph_mode) && g->titles_in_graphs != 0) {
      if (oda_companion(self) != nullptr) t->page_mode_a = 1;
      t->view_anchor_done = 0;
    } else {
      TRY(system_titles(self, 0, 1));
    }
    // With print area 3 the stored title lines are written here, inside the furniture; with other
    // areas they follow it. The test on panel_printable keeps the two calls apart, so the lines
    // are not written twice.
    if (panel_printable && stored_titles) TRY(oda_self_call(self, MID_TITLE_LINES));
    if (!(graph_kind(t->graph_mode) && g->footnotes_in_graphs != 0)) {
      TRY(system_titles(self, 1, 1));
    }
    if (t->page_finish_off == 0) {
      TRY(fire_event(document, EV_PAGE_SETUP,
                     {arg_int(ARG_FINISH, 1), arg_int(ARG_KEEP_SCOPE, 1)}));
    }
    TRY(oda_self_call(self, MID_PAGE_ITEMS, {arg_int(0, 0)}));
    TRY(system_titles(self, 0, 0));
  }
  if (titles_after && !panel_printable && stored_titles) {
    TRY(oda_self_call(self, MID_TITLE_LINES));
  }
  // The by-line comes after the titles and is sent for every kind of page that gets this far, new
  // or not, unless the caller turned it off.
  if (!no_byline) TRY(oda_self_call(self, MID_BYLINE));
  ArgRecord* slot = arg_find(count, args, ARG_DOCUMENT, 1);
  if (slot != nullptr) *slot = arg_object(ARG_DOCUMENT, document);
  return ST_OK;
}

}  // namespace

// 948: the page set-up of a sheet. Failures are reported; the result is
// that of the viewport stack's final deselection.
Status script_oda_page_setup(void* self, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  TagsetOdaPart* t = oda_tagset(self);
  SheetFrames frames;
  Status interval = ST_OK;
  Status st = reset_frames(self, count, args, &frames);
  // A failed first phase skips the page itself, but the clean-up below still runs.
  if (st >= 0) st = page_proper(self, data, count, args, &interval);
  // Any status other than ST_OK is reported, not only the failures, and it goes no further than
  // this report.
  if (st != ST_OK) host_status_report(nullptr, st);
  if (interval < 0) {
    host_status_report(nullptr, interval);
    const std::string_view name(
        oda_gen(self)->destination_name.text != nullptr ? oda_gen(self)->destination_name.text : "",
        oda_gen(self)->destination_name.length);
    const TextInsert insert{name.data(), static_cast<uint32_t>(name.size())};
    host_message_issue(580, 512, 1, &insert);
  }
  // Undoes what the sheet break changed for the length of the page: the layout's bit and the
  // current entries of the two page lists. It runs even when the page failed, or the driver would
  // stay in the state of a break.
  if (frames.breaking && frames.layout != nullptr) {
    frames.layout->flags &= ~kLayoutBreaking;
    for (int i = 0; i < 2; ++i) {
      if (frames.moved[i]) t->page_list_current[i] = frames.saved[i];
    }
  }
  // Without a viewport stack nothing needs deselecting, and the result is a success even if the
  // page failed above.
  if (t->viewport_stack == nullptr) return ST_OK;
  Status deselect = ST_OK;
  for (int32_t attempt = 0; attempt < kDeselectTries; ++attempt) {
    // Frames are numbered from 1, so 0 selects none. The first attempt that succeeds ends the
    // method.
    deselect = attribute_set_int(t->viewport_stack, ARG_FRAME_SELECT, 0);
    if (deselect >= 0) return deselect;
  }
  // Reached only after all the attempts have failed; this is the one failure the caller gets to
  // see.
  host_status_report(nullptr, deselect);
  return deselect;
}

}  // namespace qor::script
