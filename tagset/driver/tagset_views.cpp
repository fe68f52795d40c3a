// The tagset batch, report and print views. The batch view turns a listing's
// lines into verbatim blocks, the report view sets report output up (handing
// it, in business-report mode, to a business-report view), and the print
// view writes a listing's column headings as a table-headers block.
#include "tagset/driver/tagset_views.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/measured.h"
#include "common/abi/template_part.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tagset/document/tagset_document_fire.h"
#include "tagset/driver/tagset_records.h"
#include "tagset/tagset_classes.h"

namespace qor::tagset {
namespace {

// The same memory is read here as the generic record and, through view_kind_fields, as the fields
// of one kind of view. Helpers that take a bare view pointer go through this cast, so the pointer
// must be to an object whose instance begins with a GendocViewRecord.
GendocViewRecord* generic_view(void* view) {
  return record_at<GendocViewRecord>(view);
}

// Bit 0 of the flags byte switches tracing on. The byte is read on each call through the pointer,
// so a change shows at the next trace point, and a null pointer means no tracing.
void trace(void* view, const char* cls, int32_t number, const char* what) {
  const uint8_t* flags = generic_view(view)->trace_flags;
  if (flags != nullptr && (*flags & 1) != 0) host_trace_printf("%s %d: %s", cls, number, what);
}

// Every event in this file goes out here as MID_EVENT. A null document drops the event and reports
// success, so callers need no test of their own. The vector is taken by value, which keeps the
// records alive until the call returns. The event's status is passed back: the print view stops on
// a failure, while the batch view ignores it.
Status send(void* document, std::vector<ArgRecord> records) {
  if (document == nullptr) return ST_OK;
  return invoke_method(document, nullptr, MID_EVENT, static_cast<int32_t>(records.size()),
                       records.data());
}

ArgRecord style_batch() {
  return arg_text(ARG_STYLE_ELEMENT, "Batch");
}

// --- TAGSET.BATCH_VIEW

void batch_open(void* document, BatchViewFields* f, bool heading) {
  // The two starts differ only in the ARG_TYPE record, which goes with a container opened for a
  // heading line after a pending page.
  if (heading) {
    send(document, {event_arg("verbatim_container"), style_batch(), arg_text(ARG_TYPE, "Batch")});
  } else {
    send(document, {event_arg("verbatim_container"), style_batch()});
  }
  // The container starts before the verbatim block, and batch_close finishes them in the reverse
  // order. Setting open to 1 is what later lets batch_put or batch_destroy send the finishes.
  send(document, {event_arg("verbatim"), arg_flag(ARG_EXPLICIT_JUST, 'l'), style_batch()});
  f->open = 1;
}

// The closed state is -1 and not 0, because batch_put treats -1 as "blocks were open before" and
// then asks the owner for a new page before it opens the next ones. Clearing started keeps the
// next line from being taken as a continuation of this block.
void batch_close(void* document, BatchViewFields* f) {
  send(document, {event_arg("verbatim"), finish_arg()});
  send(document, {event_arg("verbatim_container"), finish_arg()});
  f->open = -1;
  f->started = 0;
}

// 767: the current line, by its kind letter and carriage control. Event
// results are not tested: the listing goes on whatever a line did.
Status batch_put(void* view, const BindingData*, int32_t number, int32_t, ArgRecord*) {
  // The state kept between lines is in open (above 0 while blocks are open, -1 after batch_close),
  // started (a line was written into the current block) and page_pending (a 'k' line came and
  // nothing has been written since). A line may only steer this state, or it may also be written;
  // write tells which.
  GendocViewRecord* v = generic_view(view);
  BatchViewFields* f = view_kind_fields<BatchViewFields>(v);
  trace(view, "TAGSET.BATCH_VIEW", number, "Entered.");
  void* document = v->document;
  // The kind letter is matched without regard to case. The cast to unsigned char is needed because
  // tolower is undefined for negative values other than EOF.
  const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(f->kind)));
  // A line of length 0 has no carriage control: it is an empty line.
  const int32_t length = f->line != nullptr && f->line_length > 0 ? f->line_length : 0;
  // The first character of a line is its carriage control and never reaches the output; the text
  // starts at the second. A line "0TOTAL" has control '0' and text "TOTAL", and a line of length 1
  // has a control and empty text.
  const char control = length > 0 ? f->line[0] : ' ';
  const std::string_view text = length > 0 ? std::string_view(f->line + 1, length - 1) : "";
  // Control '1' starts a new page only on a 'd' line. On other kinds it is dropped with no effect
  // on the blocks.
  const bool new_page = kind == 'd' && control == '1';
  bool write = true;
  bool opened = false;
  if (kind == 'b') {
    write = false;
  } else if (kind == 'k') {
    // A 'k' line writes nothing and only marks a page as pending. The mark lasts until the next
    // written line clears it, and meanwhile it keeps 'f' and 't' lines from closing the blocks.
    f->page_pending = 1;
    write = false;
  } else if (kind == 'f' || kind == 't') {
    // These kinds end the current block but are not written themselves. A 't' line closes only
    // when a line has been written into the block, while an 'f' line does not ask for that.
    if ((f->started != 0 || kind == 'f') && f->page_pending == 0 && f->open > 0) {
      batch_close(document, f);
    }
    write = false;
  } else if (kind == 'h') {
    // The owner can suppress heading lines by answering a nonzero stop value. With no owner, or
    // when the query fails, the heading is treated as wanted.
    ArgRecord stop = arg_int(ARG_OWNER_BATCH_STOP, 0);
    if (v->owner != nullptr && !status_failed(object_get_attributes(v->owner, 1, &stop)) &&
        stop.as_int() != 0) {
      // A heading after a pending page gets fresh blocks with the heading form of the container,
      // and opened then skips the general opening below. If open is still 0 the general path opens
      // the blocks instead, without the heading type.
      write = false;
    } else if (f->page_pending != 0 && f->open != 0) {
      if (f->open > 0) batch_close(document, f);
      batch_open(document, f, true);
      opened = true;
    }
  }
  if (write) {
    if (!opened) {
      // A new page in the middle of a listing closes the blocks, which sets open to -1, so the
      // next test both calls the owner's page set-up and reopens. For a 'd' line "1Next" with
      // blocks open, the order is close, page set-up, open, then the text "Next".
      if (f->started != 0 && new_page && f->page_pending == 0 && f->open > 0) {
        batch_close(document, f);
      }
      if (f->open <= 0) {
        // The page set-up runs only between blocks, before the new container is opened. When open
        // is 0 and no page is pending, as for a first block, the blocks open without it.
        if ((f->open == -1 || f->page_pending != 0) && v->owner != nullptr) {
          ArgRecord page[] = {arg_int(ARG_NEW_PAGE, 1), arg_int(ARG_PAGE_FLAG_950, 1),
                              arg_int(ARG_PAGE_FLAG_2024, 1)};
          invoke_method(v->owner, nullptr, MID_PAGE_SETUP, 3, page);
        }
        batch_open(document, f, false);
      }
    }
    // Both marks change only for a line that is really written, so a suppressed heading leaves a
    // pending page pending.
    f->page_pending = 0;
    f->started = 1;
    // Controls '0' and '-' ask for extra spacing before the line, sent as one or two verbatim_text
    // events without a value. Control '-' thus gives two empty lines and then the text; every
    // other control gives none.
    const int blanks = control == '0' ? 1 : control == '-' ? 2 : 0;
    for (int i = 0; i < blanks; ++i) {
      send(document, {event_arg("verbatim_text"), style_batch(), arg_int(ARG_UNCHANGED, 1),
                      arg_int(ARG_ONE_CALL, 1)});
    }
    send(document,
         {event_arg("verbatim_text"), arg_int(ARG_POST_PASS, 0),
          arg_text(ARG_VALUE, text.data(), static_cast<uint32_t>(text.size())), style_batch(),
          arg_int(ARG_UNCHANGED, 1), arg_int(ARG_CONVERT_917, 0), arg_int(ARG_ONE_CALL, 1)});
  }
  trace(view, "TAGSET.BATCH_VIEW", number, "Exited.");
  return ST_OK;
}

// Blocks still open at the end of the listing are finished here, innermost first. This has to come
// before destroy_through_parent, since the document pointer is read from the view's own record.
// Setting open to 0 keeps the finishes from being sent twice.
Status batch_destroy(void* view, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  GendocViewRecord* v = generic_view(view);
  BatchViewFields* f = view_kind_fields<BatchViewFields>(v);
  if (f->open > 0) {
    send(v->document, {event_arg("verbatim"), finish_arg()});
    send(v->document, {event_arg("verbatim_container"), finish_arg()});
    f->open = 0;
  }
  destroy_through_parent(view, data, count, args);
  return ST_OK;
}

constexpr MethodSpec kBatchMethods[] = {
    {MID_DESTROY, &batch_destroy},
    {MID_VIEW_LINE, &batch_put},
};

// --- TAGSET.REPORT_VIEW

TagsetReportViewRecord* report_record(void* view) {
  return record_at<TagsetReportViewRecord>(view);
}

// Each pointer is cleared before or right after its object goes, and each is tested first, so a
// second call does nothing. The inner view must go before the pool, because report_init gave that
// pool as the memory context when it created the view. The link goes too, as it points at the
// business_view field.
void report_release(TagsetReportViewRecord* r) {
  if (r->own.business_view != nullptr) {
    void* inner = r->own.business_view;
    r->own.business_view = nullptr;
    r->own.link = nullptr;
    destroy_object(inner);
  }
  if (r->own.pool != nullptr) {
    host_heap_pool_destroy(r->own.pool);
    r->own.pool = nullptr;
  }
}

// 733: the document and its business-report mode; in that mode a
// business-report view of this view's family serves the report instead of
// the generic set-up.
Status report_init(void* view, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  TagsetReportViewRecord* r = report_record(view);
  void* owner = r->generic.owner;
  // An object passed as ARG_MAIN takes precedence over the owner already in the record; an
  // argument of another type is ignored. With no owner at all there is no document to ask, and the
  // parent's set-up decides.
  if (const ArgRecord* o = arg_find(count, args, ARG_MAIN); o != nullptr && o->type == AT_OBJECT) {
    owner = o->as_ptr();
  }
  if (owner == nullptr) return parent(view, data, number, count, args);
  ArgRecord document = arg_object(ARG_DOCUMENT, nullptr);
  TRY(object_get_attributes(owner, 1, &document));
  // The document is kept in the record because report_gap and report_table take it from there, not
  // from the generic part. It may be null, and then business_report stays 0 and the parent's
  // set-up runs.
  r->own.document = document.as_ptr();
  r->own.business_report = 0;
  if (r->own.document != nullptr) {
    ArgRecord flag = arg_int(ARG_BUSINESS_REPORT, 0);
    TRY(object_get_attributes(r->own.document, 1, &flag));
    r->own.business_report = flag.as_int();
  }
  if (r->own.business_report == 0) return parent(view, data, number, count, args);
  if (r->own.business_view != nullptr) return ST_OK;  // set up already
  // The pool belongs to this view and serves the inner view created below. report_release destroys
  // it, both on a failed creation and at the view's destruction.
  r->own.pool = host_heap_pool_create(1024, 1024, 0);
  const char* inner_class = "bi_report_view";
  ArgRecord options = arg_object(ARG_OPTIONS_ARRAY, nullptr);
  // The ROLAP class is chosen only if the options array exists, the lookup succeeds, and the
  // answer is non-null text that compares equal to "on". Any other outcome keeps bi_report_view,
  // so a missing option is not an error.
  if (!status_failed(object_get_attributes(owner, 1, &options)) && options.as_ptr() != nullptr) {
    ArgRecord ask[] = {arg_text(ARG_MAIN, "ROLAP"), arg_text(ARG_MAIN, nullptr, 0)};
    if (!status_failed(invoke_method(options.as_ptr(), nullptr, MID_GET, 2, ask)) &&
        ask[1].type == AT_TEXT && ask[1].text() != nullptr &&
        host_mbcs_compare_padded_nocase(ask[1].text(), static_cast<int32_t>(ask[1].text_length()),
                                        "on", 2, 0) == 0) {
      inner_class = "bi_rolap_report_view";
    }
  }
  const char* family = nullptr;
  const char* cls = nullptr;
  int32_t family_length = 0, class_length = 0;
  // The family is taken from the view's own class, so the inner view is looked up beside it: a
  // view of family TAGSET asks for the class bi_report_view in family TAGSET.
  Status s = host_object_class_name(view, &family, &family_length, &cls, &class_length);
  if (!status_failed(s)) {
    ArgRecord create[] = {arg_text(ARG_FAMILY, family, static_cast<uint32_t>(family_length)),
                          arg_text(ARG_CLASS, inner_class),
                          arg_object(ARG_OUT_OBJECT, nullptr),
                          arg_handle(ARG_MEMORY_CONTEXT, r->own.pool),
                          arg_int(ARG_POOL_INDEX, -1),
                          arg_int(ARG_CREATE_FLAG_1864, 0)};
    s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 6, create);
    r->own.business_view = status_failed(s) ? nullptr : create[2].as_ptr();
  }
  // A creation that reports success but hands back no object counts as a failure too, and gets
  // ST_CREATE_FAILED. Releasing here gives back the pool that was made before the attempt.
  if (status_failed(s) || r->own.business_view == nullptr) {
    report_release(r);
    return status_failed(s) ? s : ST_CREATE_FAILED;
  }
  // The link holds the address of a field inside this record, so it is valid only as long as the
  // record is, and it has to be cleared along with business_view.
  r->own.link = &r->own.business_view;
  ArgRecord init[] = {arg_object(ARG_INNER_DOCUMENT, r->own.document),
                      arg_pointer(ARG_INNER_ITEM, &r->generic)};
  return invoke_method(r->own.business_view, nullptr, MID_INNER_VIEW_INIT, 2, init);
}

// 5873: a gap of four line breaks.
Status report_gap(void* view, const BindingData*, int32_t, int32_t, ArgRecord*) {
  void* document = report_record(view)->own.document;
  if (document == nullptr) return ST_OK;
  // The breaks are separate calls on the document and not events, so they do not pass through
  // send, and the null test above is needed.
  for (int i = 0; i < 4; ++i) TRY(invoke_method(document, nullptr, MID_LINE_BREAK, 0, nullptr));
  return ST_OK;
}

// 967: (reset, integer, text, -, style description): the report's table,
// after a gap and its title when due.
Status report_table(void* view, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  TagsetReportViewRecord* r = report_record(view);
  void* document = r->own.document;
  // All five arguments are read by position below, so a shorter list is refused before anything is
  // touched. The first one is then overwritten with 0 in the caller's own array.
  if (args == nullptr || count < 5) return ST_ARG_REJECTED;
  args[0] = arg_int(ARG_MAIN, 0);
  const int32_t second = args[1].as_int();
  const std::string_view text = args[2].text() != nullptr
                                    ? std::string_view(args[2].text(), args[2].text_length())
                                    : std::string_view();
  // The style description is optional. Without it the table and title get an empty style name and
  // a null style object. The name length is capped at the size of the name array, so the view over
  // it cannot run past the field.
  const auto* style = static_cast<const ReportStyleDescription*>(args[4].as_ptr());
  const std::string_view style_name =
      style != nullptr
          ? std::string_view(style->name, std::min<size_t>(style->name_length, sizeof style->name))
          : std::string_view();
  void* style_object = style != nullptr ? style->style_object : nullptr;
  ReportViewFields* f = view_kind_fields<ReportViewFields>(&r->generic);
  // The gap is made only when flag_728 is set and value_428 is at least 2. The owner can hold it
  // back by answering 2 for ARG_FOOTNOTES_WANTED; without an owner the value stays 0 and the gap
  // is made. It is invoked as a method of the view, not called directly.
  if (f->flag_728 != 0 && f->value_428 > 1) {
    ArgRecord footnotes = arg_int(ARG_FOOTNOTES_WANTED, 0);
    if (r->generic.owner != nullptr) object_get_attributes(r->generic.owner, 1, &footnotes);
    if (footnotes.as_int() != 2) TRY(invoke_method(view, nullptr, MID_REPORT_GAP, 0, nullptr));
  }
  if (document == nullptr) return ST_OK;
  // A title is written only when a title word is set, the second argument is 0 and the text is not
  // empty. Otherwise the table starts straight away.
  if (f->title_word != 0 && second == 0 && !text.empty()) {
    // The third record is an output: pushing the style fills it, and the address it then holds is
    // what the association start receives. That is why the push has to come first, and the pop
    // follows once the association has been started.
    ArgRecord push[] = {
        arg_text(ARG_STYLE_ELEMENT, style_name.data(), static_cast<uint32_t>(style_name.size())),
        arg_object(ARG_STYLE_OBJECT_1830, style_object), arg_ref(ARG_STYLE_OUT, nullptr)};
    TRY(invoke_method(document, nullptr, MID_STYLE_PUSH, 3, push));
    ArgRecord association = arg_pointer(ARG_TITLE_POINTER, push[2].address);
    TRY(invoke_method(document, nullptr, MID_ASSOCIATION_START, 1, &association));
    TRY(invoke_method(document, nullptr, MID_STYLE_POP, 0, nullptr));
    f->style_applied = 1;
    ArgRecord title[] = {arg_flag(ARG_MAIN, 'T'),
                         arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size())),
                         arg_pointer(ARG_MAIN, reinterpret_cast<void*>(f->title_word)),
                         arg_flag(ARG_EXPLICIT_JUST, 'B'), arg_int(ARG_TITLE_FLAG, 1)};
    TRY(invoke_method(view, nullptr, MID_REPORT_TITLE, 5, title));
  }
  // The span total is the sum of two fields: 6 columns and a value_488 of 2 give 8. The table
  // start must succeed before the body method of the view is invoked.
  ArgRecord start[] = {
      arg_text(ARG_STYLE_ELEMENT, style_name.data(), static_cast<uint32_t>(style_name.size())),
      arg_int(ARG_HEADER_COLUMNS, f->row_headers),
      arg_int(ARG_ROW_SPAN_TOTAL, f->column_count + f->value_488),
      arg_object(ARG_STYLE_OBJECT_1830, style_object)};
  TRY(invoke_method(document, nullptr, MID_TABLE_START, 4, start));
  return invoke_method(view, nullptr, MID_REPORT_BODY, 0, nullptr);
}

// In business-report mode the generic set-up never ran: the business-report
// view goes, then the grandparent's destruction.
Status report_destroy(void* view, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  TagsetReportViewRecord* r = report_record(view);
  // This has to be worked out before report_release, which sets business_view to null; tested
  // afterwards it would be false every time and the parent's destruction would run.
  const bool business = r->own.business_report != 0 && r->own.business_view != nullptr;
  report_release(r);
  // The generic parent's destruction is skipped by calling the entry two levels up, with that
  // entry's own data. If any link of that chain is absent, destruction goes through the parent as
  // usual.
  if (business && data->parent != nullptr && data->parent->parent != nullptr &&
      data->parent->parent->destroy.fn != nullptr) {
    const DirectEntry& grand = data->parent->parent->destroy;
    return grand.fn(view, grand.data, OP_DESTROY, count, args);
  }
  return destroy_through_parent(view, data, count, args);
}

constexpr MethodSpec kReportMethods[] = {
    {MID_DESTROY, &report_destroy},
    {MID_VIEW_INIT, &report_init},
    {MID_REPORT_GAP, &report_gap},
    {MID_REPORT_TABLE, &report_table},
};

// --- TAGSET.PRINT_VIEW

// The listing's column attribute names, made host string values per call.
constexpr const char* kPrintNames[] = {
    "varlist_type", "markup_col_width",      "label",  "raw_width",   "HeaderStyle", "DataStyle",
    "fmtname",      "format_specified_flag", "obstxt", "vertical_opt"};
// The enumerators are indexes into kPrintNames, so both lists must keep the same order. The first
// eight are asked for each column in one loop; OBSTXT and VERTICAL_OPT are asked separately and
// must stay behind them.
enum PrintName {
  VARLIST_TYPE,
  MARKUP_WIDTH,
  LABEL,
  RAW_WIDTH,
  HEADER_STYLE,
  DATA_STYLE,
  FMTNAME,
  FORMAT_SPECIFIED,
  OBSTXT,
  VERTICAL_OPT
};
// This catches a name added or removed, but not two names exchanged; the order has to be checked
// by hand.
static_assert(std::size(kPrintNames) == 10);

// A null value, a failed lookup and a null text all come back as an empty view, so callers need
// only one test. The result does not own its characters, and callers that keep the text copy it
// into a std::string.
std::string_view string_text(const void* value) {
  const char* text = nullptr;
  uint32_t length = 0;
  if (value == nullptr ||
      status_failed(host_string_text_pooled(nullptr, static_cast<const HostString*>(value), &text,
                                            &length)) ||
      text == nullptr) {
    return {};
  }
  return {text, length};
}

// A name or label as the listing gives it: a leading 0 byte of a text longer
// than one character is dropped, 0 bytes inside become blanks.
std::string cleaned(std::string_view text) {
  // The size test keeps a text that is a single 0 byte, which then becomes one blank. For five
  // bytes 0, A, B, 0, C the result is "AB C".
  if (text.size() > 1 && text.front() == '\0') text.remove_prefix(1);
  std::string out(text);
  for (char& c : out) {
    if (c == '\0') c = ' ';
  }
  return out;
}

// An answer may come as plain text or as a host string object. Other types give an empty text, and
// so does the integer 0 that print_headings puts in each answer slot before asking.
std::string_view record_string(const ArgRecord& r) {
  if (r.type == AT_TEXT && r.text() != nullptr) return {r.text(), r.text_length()};
  if (r.type == AT_STRING) return string_text(r.as_ptr());
  return {};
}

struct PrintStyle {
  std::string name;
  void* object = nullptr;
};
// No style and a failed query both give an empty name and a null object, which callers take as the
// sign to fall back on another style. The name is copied, because the records it is read from end
// with this function.
PrintStyle style_of(void* style) {
  PrintStyle out;
  if (style == nullptr) return out;
  ArgRecord r[] = {arg_text(ARG_NAME, nullptr, 0), arg_object(ARG_STYLE_OBJECT, nullptr)};
  if (status_failed(object_get_attributes(style, 2, r))) return out;
  out.name = std::string(record_string(r[0]));
  out.object = r[1].as_ptr();
  return out;
}

// Fires {175 ...} as one vertical heading: a character per put_value, a
// breakline between characters.
Status vertical_heading(void* document, const std::string& label, int32_t column,
                        const PrintStyle& heading, void* alternative, void* header_object) {
  TRY(send(
      document,
      {event_arg(EV_COL_HEADER_LABEL), arg_int(ARG_FRAME_SPLIT, 1),
       arg_int(ARG_COLUMN_NUMBER, column), arg_int(ARG_ROW_NUMBER, column),
       arg_flag(ARG_DEFAULT_VJUST, 'B'),
       arg_text(ARG_STYLE_ELEMENT, heading.name.data(), static_cast<uint32_t>(heading.name.size())),
       arg_object(ARG_STYLE_OBJECT_1830, alternative),
       arg_object(ARG_STYLE_OBJECT_1830, header_object), arg_yesno(ARG_STYLED_DATA, true)}));
  const auto length = static_cast<int32_t>(label.size());
  for (int32_t at = 0; at < length;) {
    int32_t n = 0;
    // Characters may be several bytes long, so the host is asked for the length at this position
    // and the whole character is sent at once. A failure or a length of 0 counts as one byte,
    // since otherwise the loop would not advance.
    if (status_failed(host_text_char_length(label.data(), length, at, &n)) || n <= 0) n = 1;
    TRY(send(document, {event_arg(EV_PUT_VALUE),
                        arg_text(ARG_VALUE, label.data() + at, static_cast<uint32_t>(n)),
                        arg_int(ARG_NO_BODY, 1)}));
    at += n;
    // The breakline is sent only when more text follows, so "AB" gives A, breakline, B with
    // nothing after the last character.
    if (at < length) TRY(send(document, {event_arg(EV_BREAKLINE), arg_int(ARG_NO_BODY, 1)}));
  }
  return send(document, {event_arg(EV_COL_HEADER_LABEL), finish_arg()});
}

// 4831: the listing's headings.
Status print_headings(void* view, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GendocViewRecord* v = generic_view(view);
  void* document = v->document;
  void* columns = v->column_attributes;
  if (columns == nullptr) return ST_OK;
  const void* names[std::size(kPrintNames)];
  // The strings are made once per call and then used for every column; name_arg hands out the one
  // at the enumerator's index.
  for (size_t i = 0; i < std::size(kPrintNames); ++i) {
    names[i] = host_string_new(v->string_pool, kPrintNames[i],
                               static_cast<uint32_t>(std::strlen(kPrintNames[i])));
  }
  auto name_arg = [&](PrintName n) {
    return arg_string(ARG_ATTRIBUTE_NAME, const_cast<void*>(names[n]));
  };
  ArgRecord vertical_ask[] = {name_arg(VERTICAL_OPT), arg_int(ARG_VALUE, 0)};
  TRY(invoke_method(columns, nullptr, MID_COLUMN_JUST, 2, vertical_ask));
  const int32_t vertical = vertical_ask[1].as_int();
  ArgRecord count = arg_int(ARG_COLUMN_COUNT, 0);
  TRY(object_get_attributes(columns, 1, &count));
  // The span is the reported count less 3, so a count of 8 gives 5 in both the table and the
  // header spec events.
  const int32_t n = count.as_int() - 3;
  TRY(send(document, {event_arg(EV_TABLE_HEADERS), arg_int(ARG_FRAME_SPLIT, n)}));
  TRY(send(document,
           {event_arg(EV_HEADER_SPEC), arg_int(ARG_FRAME_SPLIT, n), arg_int(ARG_COLUMN_NUMBER, 1),
            arg_int(ARG_ROW_NUMBER, n), arg_int(ARG_CONTAINER_CELL, 1)}));
  int32_t number = 0;
  for (const ListedColumn* c = v->listed_columns; c != nullptr; c = c->next) {
    ++number;
    // The request is one column index followed by eight pairs of name and answer, which makes 1 +
    // 2 * 8 = 17 records. Pair p has its name at 1 + 2p and its answer at 2 + 2p, so FMTNAME,
    // which is 6, is answered in record 14. A change in the number of names asked must change the
    // size, the loop and the count in the call.
    ArgRecord ask[17] = {arg_int(ARG_COLUMN_INDEX, c->index)};
    for (int i = 0; i < 8; ++i) {
      ask[1 + 2 * i] = name_arg(static_cast<PrintName>(i));
      ask[2 + 2 * i] = arg_int(ARG_VALUE, 0);
    }
    TRY(invoke_method(columns, nullptr, MID_COLUMN_FORMAT, 17, ask));
    auto answer = [&](PrintName p) -> ArgRecord& { return ask[2 + 2 * p]; };
    const int32_t varlist = answer(VARLIST_TYPE).as_int();
    const int32_t markup_width = answer(MARKUP_WIDTH).as_int();
    std::string label = cleaned(record_string(answer(LABEL)));
    const int32_t raw_width = answer(RAW_WIDTH).as_int();
    void* header_style =
        answer(HEADER_STYLE).type == AT_OBJECT ? answer(HEADER_STYLE).as_ptr() : nullptr;
    void* data_style = answer(DATA_STYLE).type == AT_OBJECT ? answer(DATA_STYLE).as_ptr() : nullptr;
    std::string format_name(record_string(answer(FMTNAME)));
    const bool format_specified = answer(FORMAT_SPECIFIED).as_int() != 0;
    std::string name;
    char just = 'L';
    int32_t width = 8, type = c->type, format_width = c->format_width;
    // Types 3 and 4 use the identifier styles of the view for data and header; the
    // observation-number column joins them below.
    bool identifier = varlist == 3 || varlist == 4;
    if (varlist != 0) {
      name = cleaned(string_text(c->name));
      // Numeric columns have a fixed width of 8 and decimal justification, and get the format BEST
      // with width 0 when none was specified. Other columns are sent as text, left-justified, with
      // the raw width the listing reports.
      if (c->type == AT_DOUBLE) {
        just = 'D';
        width = 8;
        type = AT_DOUBLE;
        if (!format_specified) {
          format_name = "BEST";
          format_width = 0;
        }
      } else {
        just = 'L';
        width = raw_width;
        type = AT_TEXT;
      }
    } else {
      // The observation-number column.
      char heading[100];
      int32_t heading_length = 0;
      host_message_text_get(247, 13, heading, sizeof heading, &heading_length);
      label.assign(heading, static_cast<size_t>(heading_length));
      ArgRecord obs[] = {arg_int(ARG_COLUMN_INDEX, c->index), name_arg(OBSTXT),
                         arg_int(ARG_VALUE, 0)};
      if (!status_failed(invoke_method(columns, nullptr, MID_COLUMN_FORMAT, 3, obs))) {
        const std::string_view given = record_string(obs[2]);
        // The listing's own text replaces the default heading from the host's messages only if it
        // is longer than one character. A failed query, or a text of one character or none, keeps
        // the default.
        if (given.size() > 1) label = cleaned(given);
      }
      // The heading also serves as the column's name, so this copy has to follow the replacement
      // above.
      name = label;
      just = 'R';
      width = 8;
      type = AT_DOUBLE;
      format_name.clear();
      identifier = true;
    }
    // The data style, and its answer whether values are formatted URLs.
    PrintStyle data = style_of(data_style);
    if (data.object != nullptr) {
      ArgRecord question[] = {arg_yesno(ARG_MAIN, false), arg_int(ARG_CONTEXT_METHOD, ARG_URL)};
      if (!status_failed(invoke_method(data.object, nullptr, MID_STYLE_ASK, 2, question)) &&
          question[0].as_yes()) {
        TRY(send(document, {event_arg("url_formatted_attribute"), arg_int(ARG_NO_BODY, 1)}));
      }
    }
    void* data_alternative = identifier ? v->data_style_id : v->data_style_plain;
    // The column's own style name wins; if it is empty, the name of the view's default style for
    // this sort of column is used. Both style objects are still sent below, the default first and
    // the column's own after it.
    const std::string style_name = !data.name.empty() ? data.name : style_of(data_alternative).name;
    // The column gets the wider of its data width and its markup width: a numeric column of width
    // 8 with a markup width of 12 is sent as 12. The two single values go along in separate
    // arguments.
    const int32_t larger = std::max(width, markup_width);
    TRY(send(document, {event_arg(EV_SUB_HEADER_COLSPEC), arg_int(ARG_COLUMN_WIDTH, larger),
                        arg_flag(ARG_JUST, static_cast<uint8_t>(just)), arg_int(ARG_TYPE, type),
                        text_arg(ARG_NAME, name), text_arg(ARG_COLUMN_LABEL_NAME, name),
                        text_arg(ARG_LABEL, label), text_arg(ARG_FORMAT_NAME, format_name),
                        arg_int(ARG_RAW_WIDTH, markup_width),
                        arg_int(ARG_FORMAT_WIDTH, format_width), arg_int(ARG_TYPE_CODE, type),
                        arg_int(ARG_SECOND_CODE, width), text_arg(ARG_STYLE_ELEMENT, style_name),
                        arg_object(ARG_STYLE_OBJECT_1830, data_alternative),
                        arg_object(ARG_STYLE_OBJECT_1830, data.object),
                        arg_int(ARG_COLUMN_POSITION, number), arg_yesno(ARG_STYLED_DATA, true)}));
    void* header_alternative = identifier ? v->header_style_id : v->header_style_plain;
    PrintStyle heading = style_of(header_style);
    if (heading.name.empty()) heading.name = style_of(header_alternative).name;
    // The name stands in for a missing label only from here on. The column specification above has
    // already been sent with the label as it was, even when empty.
    if (label.empty()) label = name;
    ArgRecord vertical_flag = arg_yesno(ARG_MAIN, false);
    // The view itself is asked whether headings are vertical, and the result is not tested because
    // the flag starts as no. A vertical heading needs both this answer and a nonzero vertical
    // option from the listing.
    invoke_method(view, nullptr, MID_PRINT_COLUMNS, 1, &vertical_flag);
    if (vertical_flag.as_yes() && vertical != 0) {
      TRY(vertical_heading(document, label, number, heading, header_alternative, header_style));
    } else {
      TRY(send(document, {event_arg(EV_COL_HEADER_LABEL), arg_int(ARG_POST_PASS, 0),
                          arg_int(ARG_OVERRIDDEN_VALUE, 0), arg_int(ARG_FRAME_SPLIT, 1),
                          arg_int(ARG_COLUMN_NUMBER, number), arg_int(ARG_ROW_NUMBER, number),
                          arg_flag(ARG_EXPLICIT_JUST, static_cast<uint8_t>(just)),
                          text_arg(ARG_VALUE, label), text_arg(ARG_STYLE_ELEMENT, heading.name),
                          arg_object(ARG_STYLE_OBJECT_1830, header_alternative),
                          arg_object(ARG_STYLE_OBJECT_1830, header_style),
                          arg_int(ARG_TYPE, AT_TEXT), arg_int(ARG_TYPE_CODE, AT_TEXT),
                          arg_int(ARG_SECOND_CODE, static_cast<int32_t>(label.size())),
                          arg_int(ARG_COLUMN_WIDTH, larger), arg_yesno(ARG_STYLED_DATA, true)}));
      // Only the horizontal form is finished here, as vertical_heading sends its own finish. The
      // column specification stays open around the label in both cases and is finished after it,
      // inside the header spec and the table headers.
      TRY(send(document, {event_arg(EV_COL_HEADER_LABEL), finish_arg()}));
    }
    TRY(send(document, {event_arg(EV_SUB_HEADER_COLSPEC), finish_arg()}));
  }
  TRY(send(document, {event_arg(EV_HEADER_SPEC), finish_arg()}));
  return send(document, {event_arg(EV_TABLE_HEADERS), finish_arg()});
}

constexpr MethodSpec kPrintMethods[] = {
    {MID_PRINT_HEADINGS, &print_headings},
};

}  // namespace

Status tagset_batch_view_define_class(ClassRequest* request) {
  // The specification is static, so it outlives this call whatever use is made of the reference.
  // The instance size is that of the generic record because the batch fields are reached through
  // view_kind_fields and nothing is added to it.
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "BATCH_VIEW",
                                      .parent = "GENDOC.BATCH_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kBatchMethods,
                                      .method_count = row_count(kBatchMethods),
                                      .instance_size = sizeof(GendocViewRecord)};
  return class_define(request, kSpec);
}

Status tagset_report_view_define_class(ClassRequest* request) {
  // This class needs the larger record: its own part holds the document, pool and business-report
  // view that the methods above use. The size must match the type that report_record casts to, or
  // those fields would lie outside the instance.
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "REPORT_VIEW",
                                      .parent = "GENDOC.REPORT_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kReportMethods,
                                      .method_count = row_count(kReportMethods),
                                      .instance_size = sizeof(TagsetReportViewRecord)};
  return class_define(request, kSpec);
}

Status tagset_print_view_define_class(ClassRequest* request) {
  // The one method given here is the headings; like the batch view, this class adds no fields to
  // the generic record.
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "PRINT_VIEW",
                                      .parent = "GENDOC.PRINT_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kPrintMethods,
                                      .method_count = row_count(kPrintMethods),
                                      .instance_size = sizeof(GendocViewRecord)};
  return class_define(request, kSpec);
}

}  // namespace qor::tagset
