// MEASURED.ODA: the output driver of the measured destination. The class
// and its method table, its initialisation and destroy, the page set-up
// that runs at every new page, the titles refresh, the start of an output
// object and the methods that only forward. Options, paragraph skips, the
// date and page-number blocks and user text are in oda_furniture.cpp;
// bylines, procedure titles and view starts in oda_objects.cpp; the system
// title container in system_titles.cpp.
#include "measured/driver/measured_oda.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "measured/document/doc_calls.h"
#include "measured/driver/oda_shared.h"
#include "measured/driver/title_lines.h"
#include "measured/measured_classes.h"

namespace qor::measured {

// The generic document part starts kInstanceDataOffset bytes into the instance. The pointer is
// computed without a test, so driver must be a real instance of this class chain.
GendocOdaPart* gendoc_of(void* driver) {
  return reinterpret_cast<GendocOdaPart*>(static_cast<uint8_t*>(driver) + kInstanceDataOffset);
}
MarkupOdaPart* markup_of(void* driver) {
  return markup_oda_part(driver);
}
MeasuredOdaPart* own_of(void* driver) {
  return measured_oda_part(driver);
}
void* document_of(void* driver) {
  return gendoc_of(driver)->document;
}
// Null without a document, and also null when the document has no state yet, so callers test the
// result before they use it.
MeasuredDocState* doc_state_of(void* driver) {
  void* doc = document_of(driver);
  return doc != nullptr ? markup_document_part(doc)->doc_state : nullptr;
}
PageLayoutState* layout_of_driver(void* driver) {
  MeasuredDocState* st = doc_state_of(driver);
  return st != nullptr ? st->layout : nullptr;
}
MarkupJobRecord* job_of(void* driver) {
  return static_cast<MarkupJobRecord*>(markup_of(driver)->job);
}

// All four members are filled in even when the answer is false. Only a true answer means that both
// the document and the layout can be used.
bool oda_context(void* driver, OdaContext* out) {
  *out =
      OdaContext{markup_of(driver), own_of(driver), document_of(driver), layout_of_driver(driver)};
  return out->document != nullptr && out->l != nullptr;
}

// Bit 0 of the flags switches tracing on; before oda_create has set the pointer a null one keeps
// it quiet. The text goes through "%s", so a percent sign in it is printed as it is.
void trace_line(void* driver, const char* text) {
  const MeasuredOdaPart* o = own_of(driver);
  if (o->trace_flags != nullptr && (*o->trace_flags & 1) != 0) host_trace_printf("%s", text);
}

// Sends the call to the driver by method number instead of calling the C++ function, so it goes
// through the same method lookup as a call from outside.
Status self_call(void* driver, int32_t number, std::initializer_list<ArgRecord> records) {
  return call(driver, nullptr, number, records);
}

// An option that can't be read counts as the fallback, so callers get a usable number and no
// status to test.
double option_number(int32_t number, double fallback) {
  double v = 0;
  return status_failed(host_option_get_number(nullptr, number, &v)) ? fallback : v;
}

// Writes a table of one row and one item. Each call is made only if the one before it succeeded,
// and the first failure is the status returned.
Status furniture_table(void* document, std::initializer_list<ArgRecord> table,
                       std::initializer_list<ArgRecord> item) {
  Status s = call(document, nullptr, MID_TABLE_START, table);
  if (!status_failed(s)) s = call(document, nullptr, MID_ROW_START, {});
  if (!status_failed(s)) s = call(document, nullptr, MID_TEXT_ITEM, item);
  if (!status_failed(s)) s = call(document, nullptr, MID_ROW_END, {});
  if (!status_failed(s)) s = call(document, nullptr, MID_TABLE_END, {});
  return s;
}

namespace {

// Hands a call on to the parent class. A parent that lacks the method is no error here, so
// ST_NO_METHOD becomes ST_OK; other statuses pass through unchanged.
Status parent(void* driver, const BindingData* data, int32_t number, int32_t count,
              ArgRecord* args) {
  const Status s = invoke_method(driver, data->parent, number, count, args);
  return s == ST_NO_METHOD ? ST_OK : s;
}

// The parent makes the instance first, because the fields set below lie inside it. If that fails
// or yields no driver, its status goes back and nothing is touched.
Status oda_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* driver = nullptr;
  Status s = create_through_parent(first, data, count, args, &driver);
  if (status_failed(s) || driver == nullptr) return s;
  MarkupOdaPart* m = markup_of(driver);
  // The parent's page settings a measured destination starts with.
  m->footnote_area_a = 0;
  m->page_request = 1;
  m->default_skip_lines = 1;
  m->break_lines = 0;
  m->furniture_tracked = 1;
  MeasuredOdaPart* o = own_of(driver);
  // The flags pointer refers to a byte within this same instance, so trace_line has something
  // valid to read from here on.
  o->trace_flags = &o->trace_byte;
  // Half of the source value, with any fraction dropped: 720 gives a gap of 360.
  o->column_gap = static_cast<int32_t>(m->column_gap_source / 2);
  o->table_skips = -1;
  return s;
}

// The order matters: queued user text is flushed while the driver is still whole, then the
// driver's own lists are freed, and the parent goes last because it takes the instance down. The
// flush status is ignored so that teardown carries on.
Status oda_destroy(void* driver, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  self_call(driver, MID_USER_TEXT_FLUSH, {});
  MeasuredOdaPart* o = own_of(driver);
  title_lines_free(&o->title_lists[0]);
  title_lines_free(&o->title_lists[1]);
  keyed_set_free(&o->announced_objects);
  // Entries still queued after the flush belong to the driver. The head moves on before its entry
  // is deleted, as the link to the next one is stored in that entry.
  for (UserTextEntry** queue : {&o->user_text_queue, &o->pre_page_queue}) {
    while (*queue != nullptr) {
      UserTextEntry* e = *queue;
      *queue = e->next;
      if (e->text != nullptr) destroy_object(e->text);
      delete e;
    }
  }
  // The page layout state is the document's: it frees it with itself.
  return destroy_through_parent(driver, data, count, args);
}

// The parent is called with no arguments, whatever the caller passed.
Status oda_proc_end(void* driver, const BindingData* data, int32_t number, int32_t, ArgRecord*) {
  return parent(driver, data, number, 0, nullptr);
}

// Serves more than one method number: the number it was called with goes on to the parent, so one
// function can stand in several rows of kMethods.
Status oda_traced(void* driver, const BindingData* data, int32_t number, int32_t count,
                  ArgRecord* args) {
  trace_line(driver, "Entered.");
  const Status s = parent(driver, data, number, count, args);
  trace_line(driver, "Exited.");
  return s;
}

// Copies the driver's rows_per_page attribute into the page layout, where it takes effect. The
// arguments are not read, and without a layout the call still succeeds and changes nothing.
Status oda_rows_per_page(void* driver, const BindingData*, int32_t, int32_t, ArgRecord*) {
  if (PageLayoutState* l = layout_of_driver(driver); l != nullptr) {
    l->fixed_rows_per_page = own_of(driver)->rows_per_page;
  }
  return ST_OK;
}

// Passes the integer of the first argument on to the document as an attribute. Without a document
// or an argument it does nothing and reports success.
Status oda_doc_4568(void* driver, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  void* document = document_of(driver);
  if (document != nullptr && args != nullptr && count > 0) {
    attr_set(document, arg_int(ARG_DOC_4568, record_int(&args[0], 0)));
  }
  return ST_OK;
}

// Answers the method number with success and does not hand it on to the parent.
Status oda_nothing(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

// Sends the document's page set-up the driver's style, job, graphics and page name, with the
// caller's own arguments attached by reference as a last record. With 3 arguments 7 records are
// sent; with none the last is left off and 6 are sent.
Status oda_page_reset(void* driver, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  MeasuredOdaPart* o = own_of(driver);
  const MarkupJobRecord* job = job_of(driver);
  ArgRecord records[] = {
      arg_int(ARG_CONVERT_442, 0),
      arg_object(ARG_STYLE_ELEMENT, o->style),
      arg_object(ARG_OWNER, driver),
      arg_object(ARG_JOB_OBJECT, job != nullptr ? job->object : nullptr),
      arg_object(ARG_GRAPHICS, o->graphics),
      arg_text(ARG_PAGE_NAME, o->page_name.text, static_cast<uint32_t>(o->page_name.length)),
      arg_ref(ARG_MORE, args, static_cast<uint64_t>(count > 0 ? count : 0))};
  void* document = document_of(driver);
  if (document == nullptr) return ST_OUTPUT_FAILED;
  return invoke_method(document, nullptr, MID_DOC_PAGE_SETUP, count > 0 ? 7 : 6, records);
}

// The page's orientation from the option's text length: 8 portrait, 9
// landscape. True when it changed.
Status orientation(void* driver, bool* changed) {
  *changed = false;
  MeasuredOdaPart* o = own_of(driver);
  char text[32];
  // On the way in this is the size of the buffer, on the way out the length of the option's text.
  int32_t length = static_cast<int32_t>(sizeof text);
  // An unreadable option gives length 0, which matches neither orientation, so the present one is
  // kept.
  if (status_failed(host_option_get_text(nullptr, OPT_ORIENTATION, text, &length, nullptr))) {
    length = 0;
  }
  // Only a real switch passes: with landscape 0, length 9 turns it to 1 and length 8 does nothing.
  // Any other length leaves the page as it is.
  if ((o->landscape != 0 && length == 8) || (o->landscape == 0 && length == 9)) {
    o->landscape = o->landscape != 0 ? 0 : 1;
    *changed = true;
    void* document = document_of(driver);
    Status s = attr_set(document, arg_int(ARG_ORIENTATION_CHANGED, 1));
    if (status_failed(s)) return s;
    const MarkupJobRecord* job = job_of(driver);
    s = call(document, nullptr, MID_DOC_PAGE_SETUP,
             {arg_object(ARG_STYLE_ELEMENT, o->style), arg_object(ARG_OWNER, driver),
              arg_object(ARG_JOB_OBJECT, job != nullptr ? job->object : nullptr),
              arg_object(ARG_GRAPHICS, o->graphics)});
    if (status_failed(s)) return s;
    // The height is summed after the document's set-up call, so it uses the body, offsets and
    // margins the document holds by then.
    if (MeasuredDocState* st = doc_state_of(driver); st != nullptr && st->layout != nullptr) {
      st->layout->page_height =
          st->body_height + st->offset_top + st->offset_bottom + st->margin_top + st->margin_bottom;
    }
  }
  return ST_OK;
}

// Text columns: a new viewport, as many columns as fit (at least one).
Status columns_set(void* driver) {
  MeasuredOdaPart* o = own_of(driver);
  MarkupDocumentPart* md = markup_document_part(document_of(driver));
  MeasuredDocState* st = doc_state_of(driver);
  if (st == nullptr) return ST_OUTPUT_FAILED;
  Status s = ST_OK;
  // An earlier column set-up left a viewport pushed. It is popped first, so that the new one does
  // not nest inside it.
  if (o->columns_in_effect >= 1) {
    s = call(md->viewport, nullptr, MID_VIEWPORT_POP, {arg_int(ARG_VIEWPORT_POP_ALL, 1)});
    if (status_failed(s)) return s;
  }
  s = call(
      md->viewport, nullptr, MID_VIEWPORT_PUSH,
      {arg_int(ARG_MAIN, -2), arg_int(ARG_MAIN, -2), arg_int(ARG_MAIN, -2), arg_int(ARG_MAIN, -2)});
  if (status_failed(s)) return s;
  // Asks the document how many twips one inch has. The answer comes back in the fourth record,
  // which is why the records sit in a named array that can be read after the call.
  ArgRecord convert[] = {arg_dimension(ARG_MAIN, 1.0, 2), arg_int(ARG_MAIN, 0),
                         arg_int(ARG_MAIN, 0), arg_double(ARG_MAIN, 0)};
  s = invoke_method(document_of(driver), nullptr, MID_DIMENSION_TO_TWIPS, 4, convert);
  if (status_failed(s)) return s;
  const double inch = convert[3].type == AT_DOUBLE ? convert[3].as_double() : 1440.0;
  // Columns are allowed down to one inch wide. A body of 9360 twips at 1440 to the inch gives 6,
  // as the integer division drops the half.
  int32_t fit = inch > 0 ? static_cast<int32_t>(st->body_width / static_cast<int32_t>(inch)) : 1;
  if (fit < 1) fit = 1;  // at least one column always fits
  // Asking for more columns than fit is not an error: the count is lowered and a message names the
  // new number. With 8 asked for and 6 fitting, 6 are used.
  if (fit < o->columns) {
    const std::string n = std::to_string(fit);
    message_issue(580, 874, {TextInsert{n.data(), static_cast<uint32_t>(n.size()), 0}});
    o->columns = fit;
  }
  // Guards the division below against a column count of zero or less.
  const int32_t columns = std::max(1, o->columns);
  // The gaps between columns come off before the rest is shared out: 9360 twips in 2 columns with
  // a gap of 360 gives (9360 - 360) / 2 = 4500 each.
  st->regions[st->current_region].width =
      (st->body_width - (columns - 1) * o->column_gap) / columns;
  // oda_page_setup compares this with the wanted count to avoid setting the same columns again,
  // and the next call here uses it to decide whether to pop.
  o->columns_in_effect = o->columns;
  return ST_OK;
}

// The first word sets the marker text and later words are added to it, so LANDSCAPE* followed by
// COLUMNS* gives LANDSCAPE*COLUMNS*. A false first flag also tells oda_page_setup that there is
// text to send.
Status marker_append(void* marker, bool* first, const char* word) {
  if (*first) {
    *first = false;
    return attr_set(marker, arg_text(ARG_MAIN, word));
  }
  return call(marker, nullptr, MID_STRING_APPEND, {arg_text(ARG_MAIN, word)});
}

// Both default to 1, so the date and the page number count as wanted when their options can't be
// read.
void usage_flags(bool* usedate, bool* usenum) {
  *usedate = option_number(OPT_DATE, 1) != 0;
  *usenum = option_number(OPT_NUMBER, 1) != 0;
}

// Writes the footnotes between an opening and a finishing make_footnotes event. The page set-up
// passes mode 3 and the titles refresh mode 4. The layout is used without a test, so callers must
// have checked that there is one.
Status footnote_block(void* driver, int32_t mode) {
  void* document = document_of(driver);
  PageLayoutState* l = layout_of_driver(driver);
  MeasuredOdaPart* o = own_of(driver);
  Status s = event_named(document, "make_footnotes", {arg_int(ARG_PAGE_COLUMNS, o->columns)});
  if (status_failed(s)) return s;
  l->furniture_kind = FURNITURE_FOOTNOTES;
  // A first value of 1 asks for the footnotes; the same method is called with 0 for the titles.
  s = self_call(driver, MID_SYSTEM_TITLES, {arg_int(ARG_MAIN, 1), arg_int(ARG_MAIN, mode)});
  // Put back before the status is tested, so a failure can't leave later output counted as
  // footnotes.
  l->furniture_kind = FURNITURE_BODY;
  if (status_failed(s)) return s;
  return event_named(document, "make_footnotes", {arg_int(ARG_FINISH, 1)});
}

// 948: the page set-up.
Status oda_page_setup(void* driver, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  void* document = document_of(driver);
  if (document == nullptr) return ST_OUTPUT_FAILED;
  ArgRecord depth = arg_int(ARG_LAYOUT_DEPTH, 0);
  Status status = object_get_attributes(document, 1, &depth);
  MarkupOdaPart* m = markup_of(driver);
  MeasuredOdaPart* o = own_of(driver);
  PageLayoutState* l = layout_of_driver(driver);
  MeasuredDocState* st = doc_state_of(driver);
  // A depth of 0 or more ends the call with success before any step, the exit steps included. A
  // record without an integer counts as -1 and lets the set-up go on.
  if (!status_failed(status) && record_int(&depth, -1) >= 0) return ST_OK;
  // Titles, footnotes and the skip after them are made unless the caller turns them off.
  bool titles = true, footnotes = true, skip_after = true, forced = false, no_header = false;
  bool starting = false, made_nothing = false;
  int32_t marker_only = 0, proc_end = 0, setup_2460 = -1;
  void* marker = nullptr;
  bool first_marker = true;
  // A failure is noted instead of returned, so that the exit steps below still run; those that
  // need the layout test for it themselves.
  if (l == nullptr || st == nullptr) status = ST_OUTPUT_FAILED;
  if (!status_failed(status)) {
    trace_line(driver, "Entered.");
    ArgScan scan(count, args);
    for (ArgRecord* r = scan.next(); r != nullptr && !status_failed(status); r = scan.next()) {
      switch (r->key) {
        case ARG_NEW_PAGE:
          titles = record_int(r, 1) != 0;
          break;
        case ARG_MAKE_FOOTNOTES:
          footnotes = record_int(r, 1) != 0;
          break;
        case ARG_SKIP_AFTER:
          skip_after = record_int(r, 1) != 0;
          break;
        case ARG_FORCE_PAGE:
          forced = record_int(r, 0) != 0;
          // oda_object_begin sets a page up only while this is 1, so a forced page stops it from
          // asking for another.
          if (forced) m->page_request = 2;
          break;
        case ARG_NO_HEADER:
          no_header = record_int(r, 0) != 0;
          break;
        case ARG_MARKER_ONLY:
          marker_only = record_int(r, 0);
          break;
        case ARG_PROC_END_PAGE:
          proc_end = record_int(r, 0);
          break;
        case ARG_SETUP_2460:
          setup_2460 = record_int(r, -1);
          break;
        case ARG_ANCHOR_FIRST:
          // Reads forced as the loop has set it so far, so ARG_FORCE_PAGE counts here only if it
          // comes earlier in the argument list.
          if (record_int(r, 0) != 0 && (!forced || o->startpage_state != 0)) {
            status = invoke_method(driver, nullptr, MID_NEXT_ANCHOR, count, args);
            ArgRecord receive[] = {arg_text(ARG_MAIN, "", 0), arg_int(ARG_TABLE_LABEL, 1)};
            if (!status_failed(status)) {
              status = invoke_method(driver, nullptr, MID_BODY_RELATIVE, 2, receive);
            }
            if (!status_failed(status)) {
              // The text received in the first record is used twice under different keys: stored
              // as the driver's URL, then sent out as the address notice.
              ArgRecord url = receive[0];
              url.key = ARG_URL;
              object_set_attributes(driver, 1, &url);
              ArgRecord notice = receive[0];
              notice.key = ARG_MAIN;
              status = invoke_method(driver, nullptr, MID_ADDRESS_NOTICE, 1, &notice);
              // The notice is optional, so a driver without that method carries on.
              if (status == ST_NO_METHOD) status = ST_OK;
            }
            o->anchor_done = 0;
          }
          break;
        default:
          break;
      }
    }
    // A refresh request hands the work to oda_titles_refresh. Success returns at once, without the
    // exit steps; no marker exists yet that would need freeing. A failure falls through to the
    // exit steps.
    if (!status_failed(status)) {
      if (const ArgRecord* r = arg_find(count, args, ARG_REFRESH);
          r != nullptr && record_int(r, 0)) {
        const Status s = invoke_method(driver, nullptr, MID_TITLES_REFRESH, count, args);
        if (!status_failed(s)) return s;
        status = s;
      }
    }
    // The marker gathers the words that tell what changed on this page. It is owned here and must
    // be destroyed on each way out from this point.
    if (!status_failed(status)) status = builder_new(document, &marker);
    if (!status_failed(status) && marker_only == 1) {
      destroy_object(marker);
      return ST_OK;
    }
    // The forced page set up before this call already stands, so only its anchor is written, and
    // the flag is used up. This way out skips the normal exit steps, which is why it destroys the
    // marker itself.
    if (!status_failed(status) && o->anchor_pending != 0 && o->startpage_state != 0) {
      o->anchor_pending = 0;
      const GendocOdaPart* g = gendoc_of(driver);
      status = event_numbered(
          document, EVM_ANCHOR,
          {arg_int(ARG_ONE_CALL, 1),
           arg_text(ARG_NAME, g->anchor_name.text, static_cast<uint32_t>(g->anchor_name.length))});
      o->anchor_done = 0;
      if (!status_failed(status) && titles && o->pre_page_queue != nullptr) {
        status = self_call(driver, MID_USER_TEXT_FLUSH, {arg_int(ARG_SKIP_USER_TEXT, 1)});
      }
      destroy_object(marker);
      return status;
    }
    // Orientation and columns.
    if (!status_failed(status) && titles) {
      bool changed = false;
      status = orientation(driver, &changed);
      // A landscape page is marked each time titles are made, a portrait page only when it has
      // just changed back from landscape.
      if (!status_failed(status) && (o->landscape != 0 || changed)) {
        status =
            marker_append(marker, &first_marker, o->landscape != 0 ? "LANDSCAPE*" : "PORTRAIT*");
      }
    }
    // Columns are set up again only when the count differs from the one in effect, because
    // columns_set replaces the viewport each time.
    if (!status_failed(status) && titles && o->columns >= 2 && o->columns != o->columns_in_effect) {
      status = columns_set(driver);
      if (!status_failed(status)) status = marker_append(marker, &first_marker, "COLUMNS*");
    }
    // The page number.
    if (!status_failed(status) && titles) {
      // Also stands in as the page number in the pagebreak event when the driver has no job.
      ++o->pages_set_up;
      const MarkupJobRecord* job = job_of(driver);
      // This flag works once. Its branch skips the page start comparison and leaves
      // last_page_start alone, so a changed start that still differs is marked on the next page.
      if (o->driver_5563 != 0) {
        o->driver_5563 = 0;
        status = marker_append(marker, &first_marker, "PAGENO*");
      } else if (job != nullptr && job->page_start != o->last_page_start) {
        o->last_page_start = job->page_start;
        status = marker_append(marker, &first_marker, "PAGENO*");
      }
    }
    // True when either footnote area is set, unless a new page is pending in state 1 or 3. With
    // area a at 1 and a page pending, state 2 gives true and state 3 gives false.
    bool area = !((m->footnote_area_a == 0 && m->footnote_area_b == 0) ||
                  (m->new_page_pending != 0 && (m->page_state == 1 || m->page_state == 3)));
    // A suppressed set-up makes nothing unless a page is forced, by the field or by the argument.
    // The exit steps still run, but made_nothing makes them keep body_used.
    if (!status_failed(status) && m->setup_suppressed != 0 && m->page_forced == 0 && !forced) {
      made_nothing = true;
    } else if (!status_failed(status)) {
      starting = o->startpage_state != 0;
      const bool ps = m->page_state == 2 || m->page_state == 3 || m->page_state == 5;
      if (ps && !forced) status = footnote_block(driver, 3);
      const bool done_foot = (m->title_mode == 1 || m->title_mode == 3) && m->footnotes_done != 0;
      if (!status_failed(status) && (footnotes || titles || skip_after) && !done_foot) {
        const bool p125 = m->page_state == 1 || m->page_state == 2 || m->page_state == 5;
        // Footnotes that aren't wanted, have no area or have no occasion yet are marked pending in
        // the document for states 1, 2 and 5. The occasion is a starting page, a procedure end or
        // a forced page.
        if (!footnotes || !area || (!starting && proc_end == 0 && !forced)) {
          if (p125) status = attr_set(document, arg_int(ARG_FOOTNOTES_PENDING, 1));
        } else {
          // A page ended by its procedure gets a paragraph skip of one line instead of the
          // footnotes event, unless it is a starting page.
          if (starting || proc_end == 0) {
            status = event_named(document, "footnotes", {arg_int(ARG_ONE_CALL, 1)});
          } else {
            status = self_call(driver, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, 1)});
          }
          // With proc_end at 0 only states 2 and 5 clear the pending mark, so state 1 keeps it;
          // otherwise state 1 clears it too.
          const bool clear = proc_end == 0 ? (m->page_state == 2 || m->page_state == 5) : p125;
          if (!status_failed(status) && clear) {
            status = attr_set(document, arg_int(ARG_FOOTNOTES_PENDING, 0));
          }
        }
      }
      if (!status_failed(status) && (titles || footnotes)) {
        // The page's room is measured afresh before the footnotes are made. The two heights are
        // zeroed so that the last page's values aren't subtracted again at the exit.
        l->remaining_height = l->page_height - l->reserved_top - l->reserved_bottom;
        l->footnotes_height = 0;
        l->titles_height = 0;
        if (!done_foot) status = footnote_block(driver, 3);
      }
      if (!status_failed(status) && titles) {
        // State 3 is passed on unless ARG_SETUP_2460 came in as 0; its default of -1 lets the call
        // through.
        if (m->page_state == 3 && setup_2460 != 0) {
          status = self_call(driver, MID_PAGE_STATE_947,
                             {arg_int(ARG_MAIN, 3), arg_int(ARG_SETUP_1022, 1)});
        } else if (m->page_state == 2) {
          status = self_call(driver, MID_PAGE_STATE_947,
                             {arg_int(ARG_MAIN, 2), arg_int(ARG_SETUP_1022, 1)});
        }
        if (status == ST_NO_METHOD) status = ST_OK;
      }
      // Left out when only footnotes are asked for or the caller wants no header. With titles and
      // footnotes both off it still runs, which is why steps inside test titles again.
      if (!status_failed(status) && !(footnotes && !titles) && !no_header) {
        o->bylines_on_page = 0;
        bool usedate = true, usenum = true;
        usage_flags(&usedate, &usenum);
        // The date and page-number blocks must not add to the body's count, so it is set aside
        // here and put back after them, or left at 0 on a starting page.
        const int32_t kept = l->body_used;
        l->body_used = 0;
        l->extra_height = 0;
        l->remaining_height = l->page_height - l->titles_height - l->reserved_top -
                              l->header_height - l->reserved_bottom;
        l->furniture_kind = FURNITURE_DATE_PAGE;
        l->header_height = 0;
        date_and_page_blocks(driver, usedate, usenum);
        l->furniture_kind = FURNITURE_BODY;
        // While the page state is kept, the last values stay as they were, so a changed date or
        // number option is still noticed on a later page.
        if (o->keep_page_state == 0) {
          if ((usedate ? 1 : 0) != o->last_usedate) {
            status = marker_append(marker, &first_marker, "USEDATE*");
          }
          if (!status_failed(status) && (usenum ? 1 : 0) != o->last_usenum) {
            status = marker_append(marker, &first_marker, "USENUM*");
          }
          o->last_usedate = usedate ? 1 : 0;
          o->last_usenum = usenum ? 1 : 0;
        }
        l->body_used = starting ? 0 : kept;
        // The "pagebreak" event with the page's geometry in inches.
        std::string_view markers;
        // The view does not own its text, so the marker has to live until the event below is sent.
        // It is destroyed in the exit steps.
        if (!status_failed(status) && !first_marker) {
          markers = attr_text(marker, ARG_NAME_TEXT);
        }
        const MarkupJobRecord* job = job_of(driver);
        // There are 1440 twips to an inch, so 15840 gives 11.0. A negative size is sent as 0.
        auto inches = [](int32_t twips) { return std::max(0, twips) / 1440.0; };
        if (!status_failed(status)) {
          // Opens the page. The titles are written before the matching event with ARG_FINISH
          // closes it, so they fall inside the page break.
          status = event_numbered(
              document, EVM_PAGEBREAK,
              {arg_int(ARG_PAGE_NUMBER, job != nullptr ? job->page_number : o->pages_set_up),
               arg_int(ARG_PAGE_COLUMNS, o->columns),
               arg_text(ARG_VALUE, markers.data(), static_cast<uint32_t>(markers.size())),
               arg_dimension(ARG_PAGE_HEIGHT, inches(page_height_of(*st)), 2),
               arg_dimension(ARG_PAGE_WIDTH, inches(page_width_of(*st)), 2),
               arg_dimension(ARG_HEADER_HEIGHT, inches(l->header_height), 2),
               arg_dimension(ARG_MARGIN_TOP, inches(st->offset_top + st->margin_top), 2),
               arg_dimension(ARG_MARGIN_BOTTOM, inches(st->offset_bottom + st->margin_bottom), 2),
               arg_dimension(ARG_MARGIN_RIGHT, inches(st->offset_right + st->margin_right), 2),
               arg_dimension(ARG_MARGIN_LEFT, inches(st->offset_left + st->margin_left), 2)});
        }
        if (!status_failed(status)) status = event_named(document, "make_titles", {});
        if (!status_failed(status) && titles) {
          l->furniture_kind = FURNITURE_TITLES;
          l->titles_height = 0;
          // In title modes 1 and 3, titles already written are not written again; an anchor event
          // takes their place.
          if ((m->title_mode == 1 || m->title_mode == 3) && m->titles_done != 0) {
            const GendocOdaPart* g = gendoc_of(driver);
            status = event_numbered(
                document, EVM_ANCHOR,
                {arg_int(ARG_ONE_CALL, 1), arg_text(ARG_NAME, g->anchor_name.text,
                                                    static_cast<uint32_t>(g->anchor_name.length))});
            o->anchor_done = 0;
          } else {
            // Mode 4 is for a forced page that isn't a starting page; other pages use 3.
            const int32_t mode = forced ? (starting ? 3 : 4) : 3;
            status = self_call(driver, MID_SYSTEM_TITLES,
                               {arg_int(ARG_MAIN, 0), arg_int(ARG_MAIN, mode)});
          }
          if (!status_failed(status) && m->proc_title_pending != 0) {
            status = self_call(driver, MID_TITLE_LINES, {});
          }
        }
        l->furniture_kind = FURNITURE_BODY;
        if (!status_failed(status))
          status = event_named(document, "make_titles", {arg_int(ARG_FINISH, 1)});
        // The pending field is read again here, so the second call is made only if the title is
        // still pending after the first.
        if (!status_failed(status) && o->startpage_state == 0 && m->proc_title_pending != 0 &&
            o->keep_page_state == 0 && titles) {
          status = self_call(driver, MID_TITLE_LINES, {arg_int(ARG_SKIP_AFTER, 0)});
        }
        if (!status_failed(status)) {
          status = event_numbered(document, EVM_PAGEBREAK, {arg_int(ARG_FINISH, 1)});
        }
        if (!status_failed(status)) {
          status = starting || o->keep_page_state != 0
                       ? event_named(document, "titles", {arg_int(ARG_ONE_CALL, 1)})
                       : self_call(driver, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, 1)});
        }
        o->parskip_state = skip_after ? -1 : 0;
        // These requests are used up here whatever the status. A footnotes-only or headerless
        // set-up doesn't reach this point and leaves them for the next page.
        o->keep_page_state = 0;
        o->titles_cleared = 0;
        m->new_page_pending = 0;
        m->page_forced = 0;
      }
    }
  }
  // The exit steps.
  trace_line(driver, "Exited.");
  // The room left for the body, taken even after a failure. A page of 15840 with 720 reserved at
  // top and bottom, titles 480, header 240, footnotes 240 and the rest 0 leaves 13440.
  if (l != nullptr) {
    l->remaining_height = l->page_height - l->reserved_height - l->titles_height -
                          l->reserved_bottom - l->header_height - l->reserved_top -
                          l->footnotes_height - l->parskip_height - l->continued_height;
  }
  // Waiting user text goes out once the titles are done. A failure here replaces the status, but
  // the remaining exit steps still run.
  if (titles && (o->user_text_queue != nullptr || o->pre_page_queue != nullptr)) {
    const Status s = self_call(driver, MID_USER_TEXT_FLUSH, {});
    if (status_failed(s)) status = s;
  }
  if (m->by_group != nullptr && l != nullptr) {
    const Status s = self_call(driver, MID_BYLINE, {arg_int(ARG_SKIP_AFTER, 1)});
    if (status_failed(s)) status = s;
  }
  if (l != nullptr) {
    // Saved before the reset below, as the count of the page just left can be read as an
    // attribute.
    o->last_body_used = l->body_used;
    l->furniture_kind = FURNITURE_BODY;
    if ((starting || titles || footnotes || skip_after) && !made_nothing) l->body_used = 0;
  }
  if (marker != nullptr) destroy_object(marker);
  // Leaves a note for the next call: if the start page state still holds then, it writes the
  // anchor and does not set up a second page.
  if (forced && o->startpage_state != 0) o->anchor_pending = 1;
  return status;
}

// 5825: date, page number, footnotes and titles made again.
Status oda_titles_refresh(void* driver, const BindingData*, int32_t, int32_t count,
                          ArgRecord* args) {
  void* document = document_of(driver);
  PageLayoutState* l = layout_of_driver(driver);
  MeasuredDocState* st = doc_state_of(driver);
  if (document == nullptr || l == nullptr || st == nullptr) return ST_OUTPUT_FAILED;
  MarkupOdaPart* m = markup_of(driver);
  MeasuredOdaPart* o = own_of(driver);
  bool titles = true, footnotes = true;
  if (const ArgRecord* r = arg_find(count, args, ARG_NEW_PAGE); r != nullptr)
    titles = record_int(r, 1) != 0;
  if (const ArgRecord* r = arg_find(count, args, ARG_MAKE_FOOTNOTES); r != nullptr)
    footnotes = record_int(r, 1) != 0;
  bool usedate = true, usenum = true;
  usage_flags(&usedate, &usenum);
  l->furniture_kind = FURNITURE_DATE_PAGE;
  l->header_height = 0;
  // The blocks are made again from a header height of 0, so the old header isn't counted twice.
  date_and_page_blocks(driver, usedate, usenum);
  l->furniture_kind = FURNITURE_BODY;
  l->remaining_height = l->page_height - l->reserved_top - l->reserved_bottom;
  l->footnotes_height = 0;
  l->titles_height = 0;
  bool changed = false;
  // The changed flag goes unused because a refresh sends no pagebreak event and so has no markers
  // to write.
  Status s = orientation(driver, &changed);
  if (status_failed(s)) return s;
  // Unlike the page set-up, a refresh sets the columns again even when their count hasn't changed.
  if (o->columns >= 2) {
    s = columns_set(driver);
    if (status_failed(s)) return s;
  }
  // Footnotes already done in title modes 1 and 3 are left alone; the titles below follow the same
  // rule.
  if (footnotes && !((m->title_mode == 1 || m->title_mode == 3) && m->footnotes_done != 0)) {
    s = footnote_block(driver, 4);
    if (status_failed(s)) return s;
  }
  if (titles && !((m->title_mode == 1 || m->title_mode == 3) && m->titles_done != 0)) {
    s = event_named(document, "make_titles", {});
    if (status_failed(s)) return s;
    l->furniture_kind = FURNITURE_TITLES;
    s = self_call(driver, MID_SYSTEM_TITLES, {arg_int(ARG_MAIN, 0), arg_int(ARG_MAIN, 4)});
    if (!status_failed(s) && m->proc_title_pending != 0) s = self_call(driver, MID_TITLE_LINES, {});
    // In a refresh the byline is made inside the titles, while the page set-up makes it among its
    // exit steps.
    if (!status_failed(s) && m->by_group != nullptr) {
      s = self_call(driver, MID_BYLINE, {arg_int(ARG_SKIP_AFTER, 1)});
    }
    l->furniture_kind = FURNITURE_BODY;
    if (status_failed(s)) return s;
    s = event_named(document, "make_titles", {arg_int(ARG_FINISH, 1)});
    if (status_failed(s)) return s;
  }
  // Sent after the new titles and footnotes are in place. The room left is worked out only if this
  // succeeds, as it depends on the heights made above.
  s = event_named(document, "purge_titles_footnotes", {arg_int(ARG_ONE_CALL, 1)});
  if (!status_failed(s)) {
    l->remaining_height = l->page_height - l->reserved_height - l->titles_height -
                          l->reserved_bottom - l->header_height - l->reserved_top -
                          l->footnotes_height - l->parskip_height - l->continued_height;
  }
  return s;
}

// 4963: an output object begins.
Status oda_object_begin(void* driver, const BindingData* data, int32_t number, int32_t count,
                        ArgRecord* args) {
  void* document = document_of(driver);
  MarkupOdaPart* m = markup_of(driver);
  Status s = ST_OK;
  bool stop = false;
  if (document != nullptr) {
    ArgRecord r = arg_int(ARG_DOC_2648, 0);
    s = object_get_attributes(document, 1, &r);
    // If the attribute can't be read, the object is not started, but the closing steps still run
    // and report the status. A value that is held and not zero refuses the object at once.
    if (status_failed(s)) {
      stop = true;
    } else if (arg_not_held(r) == 0 && record_int(&r, 0) != 0) {
      return ST_OUTPUT_FAILED;
    }
  }
  if (!stop) {
    const ArgRecord* no_setup = arg_find(count, args, ARG_NO_SETUP);
    // Set for as long as the object is being started, and cleared near the end on success and
    // failure alike.
    m->in_object = 1;
    if (document != nullptr && (no_setup == nullptr || record_int(no_setup, 0) == 0)) {
      // Skipped when a page is forced and the procedure has already started. Otherwise the
      // procedure is started first if need be, since a page is set up within it.
      if (m->page_forced == 0 || m->proc_started == 0) {
        if (m->proc_started == 0) s = self_call(driver, MID_PROC_START, {});
        if (s == ST_NO_METHOD) s = ST_OK;
        if (!status_failed(s) && m->page_request == 1 && m->setup_suppressed == 0 &&
            attr_int(document, ARG_DOC_5444, 0) == 0) {
          const MarkupJobRecord* job = job_of(driver);
          const bool always = job != nullptr && (job->flags & JOB_FURNITURE_ALWAYS) != 0;
          // With tracking on, as oda_create sets it, titles are wanted until they are done. With
          // tracking off, the job's flag decides. The forced field asks for them in either case,
          // and footnotes follow the same rule.
          const bool want_titles = (m->furniture_tracked != 0 && m->titles_done == 0) ||
                                   m->furniture_forced != 0 ||
                                   (m->furniture_tracked == 0 && always);
          const bool want_foot = (m->furniture_tracked != 0 && m->footnotes_done == 0) ||
                                 m->furniture_forced != 0 || (m->furniture_tracked == 0 && always);
          std::vector<ArgRecord> setup = {arg_int(ARG_NEW_PAGE, want_titles ? 1 : 0),
                                          arg_int(ARG_SETUP_2989, 1), arg_int(ARG_SETUP_5448, 1),
                                          arg_int(ARG_MAKE_FOOTNOTES, want_foot ? 1 : 0)};
          if (m->new_page_pending != 0) setup.push_back(arg_int(ARG_SETUP_951, 1));
          // Unless a call has changed it since, in_object is 1 here, which makes oda_page_setup
          // hand over to oda_titles_refresh and not build a whole page.
          setup.push_back(arg_int(ARG_REFRESH, m->in_object));
          s = invoke_method(driver, nullptr, MID_PAGE_SETUP, static_cast<int32_t>(setup.size()),
                            setup.data());
        }
      }
      if (!status_failed(s)) {
        s = call(document, nullptr, MID_DOC_355, {});
        if (s == ST_NO_METHOD) s = ST_OK;
      }
    }
    if (!status_failed(s)) {
      attr_double(driver, 3351, 0);
      const PageLayoutState* l = layout_of_driver(driver);
      // Read after the page set-up, which changes these heights. Titles 480, header 240 and 720
      // reserved, with no byline or skip, give a top of 1440.
      const int32_t top = l != nullptr ? l->titles_height + l->header_height + l->reserved_top +
                                             l->byline_height + l->parskip_height
                                       : 0;
      const int32_t bottom =
          l != nullptr ? l->footnotes_height + l->reserved_bottom + l->parskip_height : 0;
      // The parent gets the two heights first and the caller's arguments by reference in a third
      // record, which is left off when there are none.
      ArgRecord records[] = {arg_int(ARG_TOP_HEIGHT, top), arg_int(ARG_BOTTOM_HEIGHT, bottom),
                             arg_ref(ARG_MORE, args, static_cast<uint64_t>(count > 0 ? count : 0))};
      s = invoke_method(driver, data->parent, number, count > 0 ? 3 : 2, records);
      if (s == ST_NO_METHOD) s = ST_OK;
    }
    // Changes the caller's own record, and only after the parent has seen the original value: -2.5
    // is turned into 2.5.
    if (ArgRecord* r = arg_find(count, args, ARG_OBJECT_924);
        r != nullptr && r->type == AT_DOUBLE && r->as_double() < 0) {
      *r = arg_double(r->key, std::fabs(r->as_double()));
    }
  }
  m->in_object = 0;
  trace_line(driver, "Exited.");
  // The mask drops bits 22 to 30 before comparing, so a status that differs from ST_OUTPUT_FAILED
  // only there counts as the same and is not reported. Other nonzero statuses are, including ones
  // that aren't failures.
  if (s != 0 && (static_cast<uint32_t>(s) & 0x803fffffu) !=
                    (static_cast<uint32_t>(ST_OUTPUT_FAILED) & 0x803fffffu)) {
    host_status_report(nullptr, s);
  }
  // Callers see one failure code whatever went wrong; the detail has gone to the host's report
  // above. Statuses that aren't failures pass unchanged.
  return status_failed(s) ? ST_OUTPUT_FAILED : s;
}

// Ties method numbers to their functions. A call made by number, such as those from self_call,
// relies on these rows and not on the C++ names.
constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &oda_create},
    {MID_PROC_END, &oda_proc_end},
    {MID_CONTENTS_ITEM, &oda_traced},
    {MID_CONTENTS_CLOSE, &oda_traced},
    {MID_DESTINATION_OPTIONS, &oda_options},
    {MID_PAGE_SETUP, &oda_page_setup},
    {MID_OBJECT_BEGIN, &oda_object_begin},
    {MID_TITLES_REFRESH, &oda_titles_refresh},
    {MID_USER_TEXT_FLUSH, &oda_user_text_flush},
    {MID_BYLINE, &oda_byline},
    {MID_TITLE_LINES, &oda_proc_title},
    {MID_CONTENTS_LIST, &oda_bygroup_objects},
    {MID_ROWS_PER_PAGE, &oda_rows_per_page},
    {MID_VIEW_INIT, &oda_view_init},
    {MID_SYSTEM_TITLES, &oda_system_titles},
    {MID_PARSKIP, &oda_parskip},
    {MID_DOC_ATTRIBUTE_4568, &oda_doc_4568},
    {MID_DRIVER_5178, &oda_nothing},
    {MID_PAGE_RESET, &oda_page_reset},
    {MID_DESTROY, &oda_destroy},
};
// Stops the build when a row is added or removed without changing the count here.
static_assert(row_count(kMethods) == 20);

// Gives a field's offset from the start of the whole instance: where this class's part begins plus
// the field's place within it.
#define MO(field) static_cast<int32_t>(kMeasuredOdaOffset + offsetof(MeasuredOdaPart, field))
// These fields are reached by offset, not through code of this class, so the type in each row has
// to match the field's real type.
constexpr AttrSpec kAttributes[] = {
    {ARG_ROWS_PER_PAGE, MO(rows_per_page), ATTR_PLAIN, AT_INT},
    {ARG_CONTINUING_MARKER, MO(continuing_marker), ATTR_PLAIN, AT_INT},
    {ARG_KEEP_PAGE_STATE, MO(keep_page_state), ATTR_PLAIN, AT_INT},
    {ARG_LAST_BODY_USED, MO(last_body_used), ATTR_PLAIN, AT_INT},
    {ARG_RESERVED_VALUE, MO(reserved_value), ATTR_PLAIN, AT_DOUBLE},
    {ARG_RESERVED_UNIT, MO(reserved_unit), ATTR_PLAIN, AT_INT},
    {ARG_ROW_SPACING, MO(table_value), ATTR_PLAIN, AT_INT},
    {ARG_ROW_PANEL_SPACE, MO(row_panel_space), ATTR_PLAIN, AT_INT},
    {ARG_BREAK_HINT, MO(break_hint), ATTR_PLAIN, AT_INT},
    {ARG_SKIP_371, MO(table_skips), ATTR_PLAIN, AT_INT},
};
#undef MO
static_assert(row_count(kAttributes) == 10);

}  // namespace

// The specification is static, so it and the tables it points to outlive the call. The instance
// size has to cover the parents' parts as well as this one, because they share a single block.
Status measured_oda_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "ODA",
                                      .parent = "MARKUP.ODA",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = kMeasuredOdaChainSize};
  return class_define(request, kSpec);
}

}  // namespace qor::measured
