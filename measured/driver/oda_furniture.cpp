// MEASURED.ODA: the output statement's options and the fixed furniture
// measured when the destination opens, paragraph skips, the date and
// page-number blocks and the user-text queues.
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "common/host.h"
#include "common/invoke.h"
#include "measured/document/doc_calls.h"
#include "measured/driver/oda_shared.h"

namespace qor::measured {
namespace {

// Carries options, paragraph skips and standing text between the caller's records, the driver's
// own part and the document's page layout. oda_options stores what it scans, lets the parent act,
// then fetches the document and layout and puts out the furniture that later height sums rely on.
// The layout's furniture_kind is the shared switch: furniture_once sets it around its output, and
// oda_parskip charges the skip height to the region it names. Text that has to wait goes through
// queue_text into one of two linked queues, which oda_user_text_flush later writes and frees.
Status queue_text(void* driver, UserTextEntry** queue, std::string_view text) {
  void* builder = nullptr;
  Status s = builder_new(document_of(driver), &builder);
  if (status_failed(s)) return s;
  s = attr_set(builder, arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size())));
  // The entry is allocated only once the text is set, so a null entry covers both failures and s
  // tells them apart. Until the entry is linked no queue owns the builder, so it is destroyed
  // here.
  auto* entry = status_failed(s) ? nullptr : new (std::nothrow) UserTextEntry{nullptr, builder};
  if (entry == nullptr) {
    destroy_object(builder);
    return status_failed(s) ? s : ST_NO_MEMORY;
  }
  // Walking by the address of the link lets an empty queue take the same path as a filled one:
  // tail then stays on the head pointer itself. New entries go last, so texts are written in the
  // order given.
  UserTextEntry** tail = queue;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = entry;
  return ST_OK;
}

// Puts out one piece of furniture as a start event, a table and a finish event, with
// furniture_kind naming it meanwhile. The finish is sent only if the first two succeed, but the
// kind goes back to body on failure too, so later skips are not charged to the wrong region.
Status furniture_once(void* driver, int32_t kind, const char* event, const char* element) {
  void* document = document_of(driver);
  PageLayoutState* l = layout_of_driver(driver);
  l->furniture_kind = kind;
  Status s = event_named(document, event, {});
  if (!status_failed(s)) {
    s = furniture_table(document, {}, {arg_text(ARG_STYLE_ELEMENT, element)});
  }
  if (!status_failed(s)) s = event_named(document, event, {arg_int(ARG_FINISH, 1)});
  l->furniture_kind = FURNITURE_BODY;
  return s;
}

// A queue written as one table: a row per entry, each entry let go as it
// is written.
Status queue_flush(void* driver, UserTextEntry** queue, const char* element) {
  if (*queue == nullptr) return ST_OK;
  void* document = document_of(driver);
  const ArgRecord width = arg_dimension(ARG_WIDTH_278, 100.0, 5);
  Status s =
      call(document, nullptr, MID_TABLE_START, {arg_text(ARG_STYLE_ELEMENT, element), width});
  while (!status_failed(s) && *queue != nullptr) {
    UserTextEntry* e = *queue;
    const std::string_view text = attr_text(e->text, ARG_NAME_TEXT);
    s = call(document, nullptr, MID_ROW_START, {});
    if (!status_failed(s)) {
      s = call(document, nullptr, MID_TEXT_ITEM,
               {arg_text(ARG_STYLE_ELEMENT, element), width,
                arg_text(ARG_TEXT, text.data(), static_cast<uint32_t>(text.size()))});
    }
    if (!status_failed(s)) s = call(document, nullptr, MID_ROW_END, {});
    // Leaving before the unlink keeps this entry and those behind it queued and still owned by the
    // queue.
    if (status_failed(s)) break;
    *queue = e->next;
    // The text view was read from this object, so the object is let go only after the row that
    // uses the view is complete.
    destroy_object(e->text);
    delete e;
  }
  if (!status_failed(s)) s = call(document, nullptr, MID_TABLE_END, {});
  return s;
}

}  // namespace

// 525: the options of the output statement.
Status oda_options(void* driver, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  MarkupOdaPart* m = markup_of(driver);
  MeasuredOdaPart* o = own_of(driver);
  const char* noted = nullptr;
  bool now = false;
  int32_t key_559 = 0;
  bool has_559 = false, has_3225 = false, has_4853 = false;
  int32_t key_2232 = 0, columns = 0, unit_4854 = 0;
  double value_4853 = 0;
  std::string_view user_text, pre_page;
  bool has_user = false, has_pre = false;
  // A page forced now keeps user text given with it for the next page
  // set-up (the forced set-up has used the kept page state up).
  bool forced_now = false;
  ArgRecord* record_543 = nullptr;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    switch (r->key) {
      case ARG_START_ON:
        // The event text is noted only on a change of state, so repeating ON while it is already
        // ON sends no startpage event.
        if (o->startpage_state != 1) {
          o->startpage_state = 1;
          noted = "ON";
        }
        o->startpage_never = 0;
        break;
      case ARG_START_OFF:
        if (o->startpage_state != 0) {
          o->startpage_state = 0;
          noted = "OFF";
        }
        o->startpage_never = 0;
        break;
      case ARG_START_NOW:
        noted = "NOW";
        now = true;
        o->startpage_never = 0;
        break;
      case ARG_START_NEVER:
        // NEVER is held as state 1 plus this flag, so code testing startpage_state sees it as ON.
        // A later ON, OFF or NOW record clears the flag again.
        o->startpage_never = 1;
        if (o->startpage_state != 1) {
          o->startpage_state = 1;
          noted = "ON";
        }
        break;
      case ARG_STYLE_ELEMENT:
        if (doc_state_of(driver) != nullptr && r->type != AT_OBJECT &&
            (key_559 != 0 || m->page_state != 0)) {
          *r = arg_text(ARG_STYLE_ELEMENT, "", 0);
          message_issue(580, 781);
        }
        break;
      case ARG_TITLE_TEXT:
        user_text = record_text_of(r);
        has_user = true;
        // The key is changed in the caller's record, so the parent called below finds the text
        // under ARG_MAIN. A 543 record is renamed with it whichever comes first: an earlier one
        // through record_543, a later one through has_user.
        r->key = ARG_MAIN;
        if (record_543 != nullptr) record_543->key = ARG_MAIN;
        break;
      case ARG_USER_TEXT_543:
        record_543 = r;
        if (has_user) r->key = ARG_MAIN;
        break;
      case ARG_TABLE_LABEL:  // 555
        m->anchor_serial_seen = 0;
        break;
      case ARG_FOOTNOTES_WANTED:
        key_559 = record_int(r, 0);
        has_559 = true;
        // The page state is noted before the parent runs, because the parent may change it. The
        // forced page below compares the option with this earlier value.
        m->option_page_state = m->page_state;
        break;
      case ARG_DOC_2232:
        key_2232 = record_int(r, 0);
        break;
      case ARG_COLUMNS:
        columns = record_int(r, 0);
        break;
      case ARG_PRE_PAGE_TEXT:
        pre_page = record_text_of(r);
        has_pre = true;
        break;
      case ARG_ROW_SPACING:
        o->table_value = record_int(r, 0);
        has_3225 = true;
        break;
      case ARG_ROWS_PER_PAGE:
        o->rows_per_page = record_int(r, 0);
        break;
      case ARG_CONTINUING_MARKER:
        o->continuing_marker = record_int(r, 0);
        break;
      case ARG_RESERVED_VALUE:
        value_4853 = r->type == AT_DOUBLE ? r->as_double() : record_int(r, 0);
        has_4853 = true;
        break;
      case ARG_RESERVED_UNIT:
        unit_4854 = record_int(r, 0);
        break;
      default:
        break;
    }
  }
  // The parent's options may start the document, which marks the driver
  // started under the same attribute number (4287); the driver's own page
  // state is not the document's to keep.
  const int32_t keep = o->keep_page_state;
  Status s = invoke_method(driver, data->parent, number, count, args);
  o->keep_page_state = keep;
  // A parent without this method is no error, and the driver's own handling goes on.
  if (s == ST_NO_METHOD) s = ST_OK;
  if (status_failed(s)) return s;
  // Fetched after the parent call because that call may start the document. The options already
  // stored in the driver part stay there even if this returns a failure.
  void* document = document_of(driver);
  PageLayoutState* l = layout_of_driver(driver);
  MeasuredDocState* st = doc_state_of(driver);
  if (document == nullptr || l == nullptr || st == nullptr) return ST_OUTPUT_FAILED;
  if (columns > 0 && columns != o->columns) {
    o->column_gap = static_cast<int32_t>(m->column_gap_source / 2);
    // One column means leaving columns. With none in effect the count simply becomes 0; otherwise
    // every open viewport is popped before columns_in_effect is cleared, so the two stay in step.
    if (columns == 1) {
      if (o->columns_in_effect <= 0) {
        o->columns = 0;
      } else {
        o->columns = 1;
        s = call(markup_document_part(document)->viewport, nullptr, MID_VIEWPORT_POP,
                 {arg_int(ARG_VIEWPORT_POP_ALL, 1)});
        if (status_failed(s)) return s;
        o->columns_in_effect = 0;
      }
    } else {
      o->columns = columns;
    }
  }
  if (has_3225) {
    l->row_spacing_percent = o->table_value;
    st->row_spacing_percent = o->table_value;
  }
  if (has_4853) {
    o->reserved_value = value_4853;
    // The unit counts only together with a value and falls back to 7. Both are read after the
    // scan, so their records may come in either order.
    o->reserved_unit = unit_4854 != 0 ? unit_4854 : 7;
    ArgRecord convert[] = {arg_dimension(ARG_MAIN, o->reserved_value, o->reserved_unit),
                           arg_int(ARG_MAIN, 0), arg_int(ARG_MAIN, 0), arg_double(ARG_MAIN, 0)};
    s = invoke_method(document, nullptr, MID_DIMENSION_TO_TWIPS, 4, convert);
    if (status_failed(s)) return s;
    // The converted size comes back in the fourth record and is rounded to the nearest whole
    // number: 359.4 gives 359 and 359.5 gives 360.
    l->reserved_height = static_cast<int32_t>(std::floor(convert[3].as_double() + 0.5));
  }
  // A positive columns_option overrides the count worked out above: columns 1 with columns_option
  // 2 ends as 2.
  if (m->columns_option > 0 && m->columns_option != o->columns) o->columns = m->columns_option;
  l->continuing_marker = o->continuing_marker;
  m->doc_link = attr_object(document, ARG_OUTPUT_TARGET);
  // A value already on the document is kept, so the first nonzero one wins.
  if (key_2232 != 0 && attr_int(document, ARG_DOC_2232, 0) == 0) {
    attr_set(document, arg_int(ARG_DOC_2232, key_2232));
  }
  // The height left for the body, which oda_view_init and oda_proc_title compare with body_used. A
  // page of 1000 with titles 100, footnotes 50, header 30 and 20 reserved at top and bottom leaves
  // 780.
  l->remaining_height = l->page_height - l->titles_height - l->footnotes_height - l->header_height -
                        l->reserved_top - l->reserved_bottom;
  // Cleared so that the skip furniture below starts from zero instead of adding to an earlier
  // height. Unlike it, the contents title and the continued line are passed over once their flag
  // or height is set.
  l->parskip_height = 0;
  s = furniture_once(driver, FURNITURE_PARSKIP, "make_parskip", "Parskip");
  if (!status_failed(s) && l->contents_title_done == 0) {
    s = furniture_once(driver, FURNITURE_CONTENTS_TITLE, "make_contents_title", "ContentTitle");
    l->contents_title_done = 1;
  }
  if (!status_failed(s) && l->continued_height == 0) {
    s = furniture_once(driver, FURNITURE_CONTINUED, "continue", "Continued");
  }
  if (!status_failed(s) && noted != nullptr) {
    s = event_named(document, "startpage",
                    {arg_int(ARG_ONE_CALL, 1), arg_text(ARG_TITLE_TEXT, noted)});
    // The flag now outlives later records: NOW followed by OFF while the state is ON sends the
    // text OFF, yet still forces the page unless a new page is already pending.
    if (!status_failed(s) && m->new_page_pending == 0 && now) {
      o->keep_page_state = 1;
      forced_now = true;
      const int32_t given_559 = has_559 ? key_559 : 0;
      const int32_t seen = has_559 ? m->option_page_state : 0;
      // With startpage OFF, footnotes go with the forced page if the option equals the page state
      // noted in the scan. For page state 1, an option of 1 or no option at all gives true, while
      // an option of 0 gives false and sends the footnotes event instead.
      const bool foot = m->page_state != 0 && (o->startpage_state != 0 || given_559 == seen);
      if (o->startpage_state == 0 && !foot && m->page_state != 2) {
        s = event_named(document, "footnotes", {arg_int(ARG_ONE_CALL, 1)});
      }
      if (!status_failed(s)) {
        s = self_call(driver, MID_PAGE_SETUP,
                      {arg_int(ARG_NEW_PAGE, 1), arg_int(ARG_MAKE_FOOTNOTES, foot ? 1 : 0),
                       arg_int(ARG_FORCE_PAGE, 1), arg_int(ARG_ANCHOR_FIRST, 1)});
      }
    }
  }
  if (!status_failed(s) && has_pre) s = queue_text(driver, &o->pre_page_queue, pre_page);
  if (!status_failed(s) && has_user) {
    if (o->keep_page_state != 0 || forced_now) {
      s = queue_text(driver, &o->user_text_queue, user_text);
    } else {
      // Cleared because text is written here and now, so a skip asked for after it is not
      // suppressed.
      o->parskip_state = 0;
      const ArgRecord width = arg_dimension(ARG_WIDTH_278, 100.0, 5);
      s = furniture_table(
          document, {arg_text(ARG_STYLE_ELEMENT, "USERTEXT"), width},
          {arg_text(ARG_STYLE_ELEMENT, "USERTEXT"), width,
           arg_text(ARG_TEXT, user_text.data(), static_cast<uint32_t>(user_text.size()))});
    }
  }
  // With startpage ON or a forced page the body starts from zero. With it OFF, a saved
  // last_body_used is put back, so output goes on below what the page already holds.
  if (o->startpage_state != 0 || now) {
    o->last_body_used = 0;
    l->body_used = 0;
  } else if (o->last_body_used != 0) {
    l->body_used = o->last_body_used;
  }
  return document_of(driver) == nullptr ? ST_OUTPUT_FAILED : s;
}

// 2164: paragraph skips.
Status oda_parskip(void* driver, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  trace_line(driver, "Entered.");
  const int32_t n = record_int(arg_find(count, args, ARG_PARSKIP_LINES), 0);
  const bool force = record_int(arg_find(count, args, ARG_PARSKIP_FORCE), 0) != 0;
  if (n == 0) return ST_OK;
  MeasuredOdaPart* o = own_of(driver);
  PageLayoutState* l = layout_of_driver(driver);
  void* document = document_of(driver);
  Status s = ST_OK;
  // A negative parskip_state suppresses the skip unless it is forced; oda_byline sets -1 for this.
  if ((o->parskip_state >= 0 || force) && l != nullptr && document != nullptr) {
    for (int32_t i = 0; i < n && !status_failed(s); ++i) {
      switch (l->furniture_kind) {
        case FURNITURE_TITLES:
          l->titles_height += l->parskip_height;
          break;
        case FURNITURE_FOOTNOTES:
          l->footnotes_height += l->parskip_height;
          break;
        case FURNITURE_DATE_PAGE:
          l->header_height += l->parskip_height;
          break;
        case FURNITURE_BYLINE:
          // Byline space is charged twice on purpose of the layout: to the body it takes up and to
          // the byline's own height.
          l->body_used += l->parskip_height;
          l->byline_height += l->parskip_height;
          break;
        // These kinds add to no region's height, though the parskip event below is still sent.
        case FURNITURE_PARSKIP:
        case FURNITURE_CONTENTS_TITLE:
        case FURNITURE_CONTINUED:
          break;
        default:
          l->body_used += l->parskip_height;
          break;
      }
      s = event_named(document, "parskip", {arg_int(ARG_ONE_CALL, 1)});
    }
  }
  // A forced skip leaves parskip_state alone, so a byline's -1 survives the byline's own skips. An
  // unforced one resets it even when suppressed: after -1 the first request writes nothing and the
  // next one is written.
  if (force || status_failed(s)) return s;
  o->parskip_state = 0;
  return s;
}

void date_and_page_blocks(void* driver, bool usedate, bool usenum) {
  void* document = document_of(driver);
  MeasuredDocState* st = doc_state_of(driver);
  MeasuredOdaPart* o = own_of(driver);
  if (document == nullptr || st == nullptr) return;
  const int32_t region = st->current_region;
  // The blocks are put out under region 0, and the caller's region is put back at the end whether
  // or not they succeed.
  st->current_region = 0;
  const ArgRecord width = arg_dimension(ARG_WIDTH_278, 100.0, 5);
  auto block = [&](const char* event, const char* element, std::string_view text) -> Status {
    int32_t just = 0, value_274 = 0;
    if (status_failed(host_style_element_lookup(
            o->style, element, static_cast<int32_t>(std::strlen(element)), &just, &value_274))) {
      return ST_OK;  // no element: nothing is sent
    }
    Status s = event_named(document, event, {arg_int(ARG_ELEMENT_274, value_274)});
    if (!status_failed(s)) {
      s = furniture_table(document,
                          {arg_text(ARG_FURNITURE_ALIGN, "R"), arg_int(ARG_INSET_674, 0),
                           arg_int(ARG_INSET_673, 0), width},
                          {arg_text(ARG_STYLE_ELEMENT, element),
                           arg_text(ARG_TEXT, text.data(), static_cast<uint32_t>(text.size())),
                           arg_text(ARG_FURNITURE_ALIGN, "R"), width});
    }
    if (!status_failed(s)) s = event_named(document, event, {arg_int(ARG_FINISH, 1)});
    return s;
  };
  // Sends the start and finish events without a table, so an unwanted date or page number still
  // has its event pair, unlike a block whose style element is not found.
  auto empty_block = [&](const char* event) {
    Status s = event_named(document, event, {});
    if (!status_failed(s)) s = event_named(document, event, {arg_int(ARG_FINISH, 1)});
    return s;
  };
  Status s = ST_OK;
  if (usedate) {
    char date[80];
    int32_t length = static_cast<int32_t>(sizeof date);
    // length goes in as the buffer size and is then used as the text length. If the host fails it
    // is set to 0, and the block goes out with empty text.
    if (status_failed(host_date_line_text(nullptr, date, &length))) length = 0;
    s = block("make_bodydate", "BodyDate", std::string_view(date, static_cast<size_t>(length)));
  } else {
    s = empty_block("make_bodydate");
  }
  if (!status_failed(s)) {
    s = usenum ? block("make_pageno", "PageNo", kPageNumberField) : empty_block("make_pageno");
  }
  st->current_region = region;
}

// 3451: the queued user text, then the pre-page text.
Status oda_user_text_flush(void* driver, const BindingData*, int32_t, int32_t count,
                           ArgRecord* args) {
  MeasuredOdaPart* o = own_of(driver);
  if (document_of(driver) == nullptr) return ST_OK;
  const bool skip = record_int(arg_find(count, args, ARG_SKIP_USER_TEXT), 0) != 0;
  Status s = ST_OK;
  // Skipped user text stays queued for a later flush, while the pre-page text is still written. A
  // failure here leaves the pre-page queue untouched.
  if (!skip) s = queue_flush(driver, &o->user_text_queue, "USERTEXT");
  if (!status_failed(s)) s = queue_flush(driver, &o->pre_page_queue, "PrePage");
  return s;
}

}  // namespace qor::measured
