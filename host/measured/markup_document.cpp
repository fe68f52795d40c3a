/*
 * Gives measured destinations a document class and a driver class to run on. When a driver
 * receives its options, oda_options makes a play: a page writer, an optional event log and a
 * document whose sink feeds both. Events raised on the document reach doc_event, which hands them
 * to that sink, while styles, converted text and handles live in the HostDocState behind the
 * document. Closing or destroying the driver ends the document first and finishes the writer after
 * it. The functions at the end answer requests about encodings, handle texts and font measures.
 */
#include "host/measured/markup_document.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "common/abi/measured.h"
#include "common/cell_wrap.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/fonts/fonts.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/measured/escape_convert.h"
#include "host/measured/measure_pdf.h"
#include "host/measured/page_writer.h"
#include "host/output/output.h"
#include "host/services.h"

namespace qor::host::measured {
namespace {

using StyleArray = std::array<ArgRecord, kStyleRecordEntries>;

// The host's own state of a markup document.
struct HostDocState {
  // The document's doc_state, the page writer and an environment manager that counts fonts are all
  // given the address of this member, so a HostDocState must not move between doc_create and
  // doc_destroy.
  MeasuredDocState state{};
  // A deque leaves its elements in place when more are added at the end. The raw pointers in
  // style_stack, cell_styles and the handle table depend on that. Ending a scope does not remove
  // its record.
  std::deque<StyleArray> styles;        // every style record handed out
  std::vector<ArgRecord*> style_stack;  // the scopes' records, innermost last
  // The position in this list is the number inside a handle text. Entries are therefore only
  // appended, since removing one would make later texts name the wrong object. The objects are not
  // owned here.
  std::vector<void*> handles;           // objects named by handle texts
  // Derived from the document's address and mixed into its handle texts, so that a text made by
  // another document normally fails the check.
  uint32_t handle_check = 0;
  std::string converted;  // what 915 and 918 left
  std::string image_types = "PNG JPG GIF";
  std::string background_image;        // the body style's, held for its style record
  std::array<uint8_t, 256> special{};  // bytes escaped by the conversion
  EventSink sink;
  int32_t layout_depth = -1;         // 4991
  // Integer attributes that have no member of their own. A key that was not set reads as 0.
  std::map<int16_t, int32_t> plain;  // 2232, 2648, 4568, 4973, 5444
  bool landscape = false;
  // Number of page set-ups so far; doc_page_setup treats the first one differently.
  int32_t page_setups = 0;
  PageStyle page = default_page_style();
  fonts::MeasuringFont* device = nullptr;  // the measuring device's default font (1856)
  // The style records of table cells: head, data and number cells.
  std::array<ArgRecord*, 3> cell_styles{};
  // The cell styles hold pointers to these records, so both arrays share the document's lifetime.
  std::array<CellFontRecord, 3> cell_fonts{};
};

// The result is null once doc_destroy has cleared the pointer, and for a document that doc_create
// did not finish setting up.
HostDocState* state_of(void* document) {
  return static_cast<HostDocState*>(markup_document_part(document)->host_state);
}

// --- the viewport (ZODIR.VIEWPORT): a stack of frames

struct ViewportPart {
  // Null stands for a stack not used yet. frames_of makes the vector on first use and
  // viewport_destroy frees it.
  std::vector<std::array<int32_t, 4>>* frames;
};

// The vector is freed before the parent's destroy, because the part that points to it belongs to
// the object being destroyed.
Status viewport_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                        ArgRecord* args) {
  delete part_of<ViewportPart>(object)->frames;
  part_of<ViewportPart>(object)->frames = nullptr;
  return destroy_through_parent(object, data, count, args);
}

std::vector<std::array<int32_t, 4>>& frames_of(void* viewport) {
  auto*& f = part_of<ViewportPart>(viewport)->frames;
  if (f == nullptr) f = new std::vector<std::array<int32_t, 4>>;
  return *f;
}

// 218: a frame of four integers (x, y, width, height; -2 the page's own).
Status viewport_push(void* viewport, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // Values not given keep -2. Integers 720 and 1440 alone give the frame 720, 1440, -2, -2; a
  // fifth integer is ignored, as are arguments with another key or type.
  std::array<int32_t, 4> frame{-2, -2, -2, -2};
  int n = 0;
  for (int32_t i = 0; args != nullptr && i < count && n < 4; ++i) {
    if (args[i].key == ARG_MAIN && args[i].type == AT_INT)
      frame[static_cast<size_t>(n++)] = args[i].as_int();
  }
  frames_of(viewport).push_back(frame);
  return ST_OK;
}

Status viewport_pop(void* viewport, const BindingData*, int32_t, int32_t, ArgRecord*) {
  auto& f = frames_of(viewport);
  // A pop without a matching push succeeds and changes nothing.
  if (!f.empty()) f.pop_back();
  return ST_OK;
}

// 196: back to no frame at all.
Status viewport_reset(void* viewport, const BindingData*, int32_t, int32_t, ArgRecord*) {
  frames_of(viewport).clear();
  return ST_OK;
}

// --- the string builder ("Rpx", "Gentext") the measured classes make

struct GentextPart {
  OwnedText text;
};

Status gentext_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  owned_text_free(&part_of<GentextPart>(object)->text);
  return destroy_through_parent(object, data, count, args);
}

// The view leads into the builder's own buffer and holds only until that text is set again or
// freed. A builder without text gives an empty view.
std::string_view gentext_text(void* object) {
  const OwnedText& t = part_of<GentextPart>(object)->text;
  return t.address != nullptr ? std::string_view(static_cast<const char*>(t.address), t.length)
                              : std::string_view();
}

Status gentext_append(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // The old text is copied first, because setting the new one replaces the buffer that
  // gentext_text looks into. The pieces are gathered in argument order and stored in one step.
  std::string text(gentext_text(object));
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    std::string_view piece;
    if (record_text(r, &piece)) text += piece;
  }
  return owned_text_set(&part_of<GentextPart>(object)->text, text);
}

// 1707 on a builder: {0 out: the style mark object}, {0: the builder with
// ESC "S=" OPEN spec CLOSE}, 284, 5572, 1776 the document, 381 out: 1 when
// the style text gave a style. The style is a record of the document's
// current style that the mark names by a handle of the document's table.
Status gentext_style_mark(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // args[0] receives the mark and args[1] brings the builder, so both must be present; the
  // document and the flag are found by key instead.
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  void* builder = args[1].type == AT_OBJECT ? args[1].as_ptr() : nullptr;
  const ArgRecord* doc_record = arg_find(count, args, ARG_DOCUMENT_OBJECT);
  void* document = doc_record != nullptr ? doc_record->as_ptr() : nullptr;
  ArgRecord* flag = arg_find(count, args, ARG_LENGTH_381);
  // The flag starts at 0, so each early return below reports that no style was given, even where
  // the status is ST_OK.
  if (flag != nullptr) *flag = arg_int(ARG_LENGTH_381, 0);
  if (builder == nullptr || document == nullptr || state_of(document) == nullptr) return ST_OK;
  HostDocState* st = state_of(document);
  const MarkupDocumentPart* m = markup_document_part(document);
  const std::string_view text = gentext_text(builder);
  // The shortest text that passes is five characters: escape, "S=", open and close. With the
  // default characters, "^S={bold}" has nine, and the spec is the four characters from position 4,
  // "bold".
  if (text.size() < 5 || text[0] != m->escape_char || text.substr(1, 2) != "S=" ||
      text[3] != m->open_char || text.back() != m->close_char) {
    return ST_OK;
  }
  const std::string_view spec = text.substr(4, text.size() - 5);
  // An empty or blank spec makes no mark.
  if (spec.find_first_not_of(' ') == std::string_view::npos) return ST_OK;
  // The copy goes into the document's deque and not onto the stack of this call, because the
  // handle made below must still find it after the call returns.
  StyleArray& style = st->styles.emplace_back();
  if (m->style_record != nullptr) {
    std::memcpy(style.data(), m->style_record, sizeof(StyleArray));
  } else {
    for (size_t i = 0; i < style.size(); ++i) style[i] = arg_empty(static_cast<int16_t>(i));
  }
  char handle[16];
  // Exactly 16 characters come back, without a terminator, which is why the append below passes
  // the length.
  Status s = hostimpl::host_handle_to_text(document, style.data(), handle);
  if (status_failed(s)) return s;
  void* mark = nullptr;
  s = object_new("RPX", "GENTEXT", &mark);
  if (status_failed(s)) return s;
  // The finished mark is 19 bytes long: the lead byte, "S:" and the 16 characters of the handle.
  std::string mark_text = {kMarkLead, 'S', ':'};
  mark_text.append(handle, 16);
  s = owned_text_set(&part_of<GentextPart>(mark)->text, mark_text);
  if (status_failed(s)) {
    // The mark object has not been handed to the caller yet, so it must be destroyed here on
    // failure.
    destroy_object(mark);
    return s;
  }
  args[0] = arg_object(args[0].key, mark);
  if (flag != nullptr) *flag = arg_int(ARG_LENGTH_381, 1);
  return ST_OK;
}

// --- MARKUP.DOCUMENT

ArgRecord* new_style(HostDocState* st, const ArgRecord* from) {
  // Copies all entries of `from`, or makes each entry empty with its own index as key. The
  // returned pointer stays good until the document is destroyed, whatever records are added later.
  StyleArray& style = st->styles.emplace_back();
  for (size_t i = 0; i < style.size(); ++i) {
    style[i] = from != nullptr ? from[i] : arg_empty(static_cast<int16_t>(i));
  }
  return style.data();
}

// The parent creates the object first; after that the host state is attached and the document's
// fields are pointed into it. Viewport and environment manager come last, as the manager is given
// both the document and its state.
Status doc_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* doc = nullptr;
  Status s = create_through_parent(first, data, count, args, &doc);
  if (status_failed(s) || doc == nullptr) return s;
  auto* st = new HostDocState;
  MarkupDocumentPart* m = markup_document_part(doc);
  m->host_state = st;
  GenericDocumentPart* g = generic_document_part(doc);
  m->output_driver = g->owner;
  m->string_pool = g->default_string_pool;
  m->escape_char = '^';
  m->open_char = '{';
  m->close_char = '}';
  m->doc_kind = ' ';
  // This refers to the characters of st->image_types, so that string must not be changed while the
  // document is in use.
  m->accepted_image_types = CountedText{st->image_types.size(), st->image_types.data()};
  // The address is shifted by four bits and multiplied modulo 2^32, which spreads nearby addresses
  // over the whole check value.
  st->handle_check = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(doc) >> 4) * 2654435761u;
  // The page of the measured style, all of it beyond zero offsets.
  MeasuredDocState& ds = st->state;
  ds.document = doc;
  ds.margin_top = st->page.margin_top;
  ds.margin_bottom = st->page.margin_bottom;
  ds.margin_left = st->page.margin_left;
  ds.margin_right = st->page.margin_right;
  // The body is what the margins leave of the page. oda_options and doc_page_setup repeat this sum
  // whenever they change the page, and must keep doing so.
  ds.body_width = st->page.page_width - st->page.margin_left - st->page.margin_right;
  ds.body_height = st->page.page_height - st->page.margin_top - st->page.margin_bottom;
  ds.spacing_height = 30.0 * 20;  // a thirtieth: one point
  ds.current_region = 0;
  m->doc_state = &ds;
  m->style_record = new_style(st, nullptr);
  // The first record is the base of the scope stack. doc_style_pop never removes it, so there is a
  // current style throughout the document's life.
  st->style_stack.push_back(m->style_record);
  st->device = fonts::default_data_font();
  const std::string family = class_of(object_class(doc))->family;
  s = object_new("ZODIR", "VIEWPORT", &m->viewport);
  if (status_failed(s)) return s;
  // The environment manager of the document's family, else the generic one.
  const ClassNode* manager_class = nullptr;
  // The search only decides which class to make; the node it finds is not used.
  s = status_failed(class_find(family, "env_mgr", &manager_class, true))
          ? object_new("ZODIR", "ENV_MGR", &m->env_manager)
          : object_new(family, "env_mgr", &m->env_manager);
  if (status_failed(s)) return s;
  part_of<EnvManagerPart>(m->env_manager)->document = doc;
  // A manager that numbers fonts and colours counts in the document's state.
  if (attribute_row_find(m->env_manager, ARG_DOC_STATE) != nullptr) {
    // Only a manager class that has this attribute is given the state, so a manager without it is
    // not handed an attribute it does not know.
    ArgRecord state = arg_pointer(ARG_DOC_STATE, &ds);
    object_set_attributes(m->env_manager, 1, &state);
  }
  return ST_OK;
}

// The manager goes first, because it may hold the address of the MeasuredDocState inside the host
// state. Only then is the state deleted, and the pointers into it are cleared before the parent's
// destroy runs on the same object.
Status doc_destroy(void* doc, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  MarkupDocumentPart* m = markup_document_part(doc);
  if (m->env_manager != nullptr) {
    // The method is invoked directly rather than through destroy_object so that this argument can
    // be passed along.
    ArgRecord tables = arg_int(ARG_DESTROY_TABLES, 1);
    // The manager's destroy with 573 empties the document's font and
    // colour tables.
    invoke_method(m->env_manager, nullptr, MID_DESTROY, 1, &tables);
    m->env_manager = nullptr;
  }
  if (m->viewport != nullptr) destroy_object(m->viewport);
  m->viewport = nullptr;
  delete state_of(doc);
  m->host_state = nullptr;
  m->doc_state = nullptr;
  m->style_record = nullptr;
  return destroy_through_parent(doc, data, count, args);
}

// Turns the arguments of an event call into a PageEvent and gives it to the sink; the sink's
// status becomes the result of the method. Arguments that form no event are reported and rejected.
Status doc_event(void* doc, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  PageEvent event;
  if (!page_event_read(count, args, &event)) {
    host_message(990, 4, {std::to_string(MID_EVENT)});
    return ST_ARG_REJECTED;
  }
  HostDocState* st = state_of(doc);
  // Without a sink the event is dropped and counts as a success, so a document can run with no
  // page writer.
  if (st == nullptr || !st->sink) return ST_OK;
  // A picture's start carries its size from the style's page slots, where
  // the document put it (twips).
  if ((event.name == "new_image_start" || event.name == "watermark") &&
      event.part != EventPart::Finish) {
    const ArgRecord* style = markup_document_part(doc)->style_record;
    for (int32_t slot : {kStyleSlotPageWidth, kStyleSlotPageHeight}) {
      const ArgRecord& r = style[slot];
      // A slot that holds no dimension was not given a size and adds nothing to the event.
      if (r.type != AT_DIMENSION) continue;
      EventArg a{r.key, 'u'};
      a.number = r.as_double();
      // In a dimension record the length field carries the unit code, the same one doc_to_twips
      // reads.
      a.unit = static_cast<int32_t>(r.length);
      event.args.push_back(a);
    }
  }
  return st->sink(event);
}

Status doc_ok(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

// 803: a style scope whose record starts as the current one; 852 (when
// given) receives it.
Status doc_style_push(void* doc, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  HostDocState* st = state_of(doc);
  MarkupDocumentPart* m = markup_document_part(doc);
  // The new scope gets a copy, so changes made inside it leave the outer record as it was.
  ArgRecord* style = new_style(st, m->style_record);
  st->style_stack.push_back(style);
  m->style_record = style;
  for (int32_t i = 0; args != nullptr && i < count; ++i) {
    // The caller receives the record itself and can change the scope's style through it.
    if (args[i].key == ARG_STYLE_ARRAY) args[i] = arg_pointer(ARG_STYLE_ARRAY, style);
  }
  return ST_OK;
}

Status doc_style_pop(void* doc, const BindingData*, int32_t, int32_t, ArgRecord*) {
  HostDocState* st = state_of(doc);
  MarkupDocumentPart* m = markup_document_part(doc);
  // An unmatched pop leaves the base record in place. style_record is then read from the stack
  // again, so it always names the innermost open scope.
  if (st->style_stack.size() > 1) st->style_stack.pop_back();
  m->style_record = st->style_stack.back();
  return ST_OK;
}

// 915 {0: text} and 918: the converted text in converted_text; 918 also
// as the prepared text.
Status doc_convert(void* doc, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  std::string_view text;
  // Both method numbers arrive here; `number` serves the message and the choice made further down.
  if (args == nullptr || count < 1 || !record_text(&args[0], &text)) {
    host_message(990, 4, {std::to_string(number)});
    return ST_ARG_REJECTED;
  }
  HostDocState* st = state_of(doc);
  MarkupDocumentPart* m = markup_document_part(doc);
  // The bytes that needed escaping are added to st->special, which is not cleared between
  // conversions and so covers the whole document.
  st->converted =
      escape_convert(text, EscapeSyntax{m->escape_char, m->open_char, m->close_char}, &st->special);
  // Both leave the text in the document's text state, where a measured
  // cell takes it; 918 also as the prepared text.
  m->converted_text = CountedText{st->converted.size(), st->converted.data()};
  if (number != MID_CONVERT_TEXT) {
    // This refers to the same string as converted_text; there is no second copy.
    generic_document_part(doc)->prepared_text =
        TextInsert{st->converted.data(), static_cast<uint32_t>(st->converted.size()), 0};
  }
  return ST_OK;
}

// 5662 {0: a length}, {0: 1778 value}, {0}, {0 out: a double}: twips.
Status doc_to_twips(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // The result goes to the fourth argument, so fewer than four are refused. The two in between are
  // not read.
  if (args == nullptr || count < 4) return ST_ARG_REJECTED;
  double v = 0;
  int32_t unit = 0;
  if (args[0].type == AT_DIMENSION) {
    v = args[0].as_double();
    unit = static_cast<int32_t>(args[0].length);
  } else if (args[0].type == AT_DOUBLE) {
    v = args[0].as_double();
  } else if (args[0].type == AT_INT) {
    v = args[0].as_int();
  }
  // Unit codes: 0 twips, 1 points, 2 inches, 3 centimetres, 4 millimetres,
  // 5 pixels at 96 an inch.
  constexpr double kScale[] = {1.0, 20.0, 1440.0, 1440.0 / 2.54, 144.0 / 2.54, 15.0};
  // Half an inch, 0.5 with code 2, gives 0.5 * 1440 = 720; 96 pixels with code 5 give 96 * 15 =
  // 1440. A code outside the table leaves the value unscaled.
  const double scale =
      unit >= 0 && unit < static_cast<int32_t>(std::size(kScale)) ? kScale[unit] : 1.0;
  // A NaN or an infinity is passed on as it came.
  args[3] = arg_double(args[3].key, std::isfinite(v) ? v * scale : v);
  return ST_OK;
}

// 2358: the page set-up of the parent: a document's first set-up restarts
// with the body style, each later one with a new body page.
Status doc_page_setup(void* doc, const BindingData*, int32_t, int32_t, ArgRecord*) {
  MarkupDocumentPart* m = markup_document_part(doc);
  HostDocState* st = state_of(doc);
  // A changed orientation turns the page: width and height change places.
  if (int32_t& changed = st->plain[ARG_ORIENTATION_CHANGED]; changed != 0) {
    // The request is used up here, so one change turns the page once and later set-ups keep the
    // new orientation.
    changed = 0;
    st->landscape = !st->landscape;
    std::swap(st->page.page_width, st->page.page_height);
    MeasuredDocState& ds = st->state;
    // The margins stay on their sides while the page turns. A page of 12240 by 15840 with margins
    // of 1440 all round goes from a body width of 9360 to one of 12960.
    ds.body_width = st->page.page_width - st->page.margin_left - st->page.margin_right;
    ds.body_height = st->page.page_height - st->page.margin_top - st->page.margin_bottom;
  }
  // The flag is added to those already set, and the counter moves on after the comparison, so only
  // the first call sees 0.
  m->restart_flags |= st->page_setups++ == 0 ? RESTART_BODY_STYLE : RESTART_NEW_BODY;
  return ST_OK;
}

// 823 and 825: the generic table, between a "table" event's two parts.
Status doc_table_start(void* doc, const BindingData* data, int32_t number, int32_t count,
                       ArgRecord* args) {
  const ArgRecord* kind = arg_find(count, args, ARG_TABLE_KIND);
  const ArgRecord* style = arg_find(count, args, ARG_STYLE_ELEMENT);
  std::string_view style_text;
  record_text(style, &style_text);
  ArgRecord event[] = {
      arg_text(ARG_MAIN, "table"),
      arg_int(ARG_TABLE_KIND, kind != nullptr && kind->type == AT_INT ? kind->as_int() : 0),
      arg_text(ARG_STYLE_ELEMENT, style_text.data(), static_cast<uint32_t>(style_text.size()))};
  // The start event goes out before the table's own method, so the sink knows of the table before
  // anything the method raises. If the event fails, the table is not started and that status is
  // returned.
  Status s = invoke_method(doc, nullptr, MID_EVENT, 3, event);
  if (!status_failed(s)) s = document_table_start_method(doc, data, number, count, args);
  return s;
}

Status doc_table_end(void* doc, const BindingData* data, int32_t number, int32_t count,
                     ArgRecord* args) {
  // The end runs in the reverse order of the start. The finishing event is sent even when the
  // table's end failed, so the sink sees the table closed; the earlier failure is the one
  // returned.
  Status s = document_table_end_method(doc, data, number, count, args);
  ArgRecord event[] = {arg_text(ARG_MAIN, "table"), arg_int(ARG_FINISH, 1)};
  const Status e = invoke_method(doc, nullptr, MID_EVENT, 2, event);
  return status_failed(s) ? s : e;
}

// Attributes the document computes: 802 and 1777 (the document itself),
// 1856 (the measuring device), 4991 (the layout depth, -1 outside layouts),
// 5713 (the rows a page holds at most).
Status doc_computed(void* doc, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  HostDocState* st = state_of(doc);
  if (st == nullptr) return ST_ARG_REJECTED;
  // A set keeps the layout depth in its own member and other integers in `plain`; a value of
  // another type is refused. A get writes its answer over the caller's record and keeps the key.
  if (op == OP_SET_ATTRIBUTES) {
    if (record->key == ARG_LAYOUT_DEPTH) {
      st->layout_depth = record->as_int();
    } else if (record->type == AT_INT) {
      st->plain[record->key] = record->as_int();
    } else {
      return ST_ARG_REJECTED;
    }
    return ST_OK;
  }
  switch (record->key) {
    case ARG_DOC_2232:
    case ARG_DOC_2648:
    case ARG_DOC_4568:
    case ARG_ORIENTATION_CHANGED:
    case ARG_DOC_5444:
      *record = arg_int(record->key, st->plain[record->key]);
      return ST_OK;
    case ARG_STYLE_CELLS:
    case ARG_OUTPUT_TARGET:
      *record = arg_object(record->key, doc);
      return ST_OK;
    // The pointer refers to the font chosen in doc_create; the caller does not own it.
    case ARG_MEASURING_DEVICE:
      *record = arg_pointer(record->key, st->device);
      return ST_OK;
    case ARG_LAYOUT_DEPTH:
      *record = arg_int(record->key, st->layout_depth);
      return ST_OK;
    // A body height of 12960 and a line height of 240 give 12960 / 240 = 54 rows. Without a device
    // font, or with a line height of 0, the divisor is 1, which avoids a division by zero.
    case ARG_ROWS_ESTIMATE: {
      // No row is lower than one line of the data font: the body holds at
      // most this many rows.
      const int32_t line = st->device != nullptr ? fonts::font_facts(st->device).line_height : 0;
      *record = arg_int(record->key, st->state.body_height / std::max(1, line));
      return ST_OK;
    }
    default:
      return ST_ARG_REJECTED;
  }
}
constexpr MethodClosure kDocComputed{&doc_computed, 0, 0};

// The two conversion numbers share one function that tells them apart by its number argument. The
// numbers bound to doc_ok succeed without doing anything.
constexpr HostMethod kDocMethods[] = {
    {MID_CREATE, &doc_create},
    {MID_DESTROY, &doc_destroy},
    {MID_EVENT, &doc_event},
    {MID_MEASURING_SETUP, &doc_ok},
    {MID_STYLE_PUSH, &doc_style_push},
    {MID_STYLE_POP, &doc_style_pop},
    {MID_DOC_START, &doc_ok},
    {MID_DOC_END, &doc_ok},
    {MID_DOC_ENCODING, &doc_ok},
    {MID_CONVERT_TEXT, &doc_convert},
    {MID_PREPARE_TEXT, &doc_convert},
    {MID_TEXT_BLOCK, &doc_ok},
    {MID_INLINE_FUNCTION, &doc_ok},
    {MID_PARENT_3171, &doc_ok},
    {MID_LAYOUT_START, &doc_ok},
    {MID_LAYOUT_END, &doc_ok},
    {MID_LAYOUT_REGION, &doc_ok},
    {MID_DIMENSION_TO_TWIPS, &doc_to_twips},
    {MID_DOC_PAGE_SETUP, &doc_page_setup},
    {MID_TABLE_START, &doc_table_start},
    {MID_TABLE_END, &doc_table_end},
};

// --- MARKUP.ODA: the attributes a measured document reads and sets, and
// the document it opens for a play.

struct MeasuredPlay {
  // What one driver needs from its options call to its end. The document's sink keeps a plain
  // pointer to this struct, so it is held by unique_ptr, which leaves the address the same when
  // ownership moves into the map.
  std::unique_ptr<PageWriter> writer;
  std::FILE* log = nullptr;
  void* document = nullptr;
  std::string pdf;
  // Set by play_finish so that a close followed by a destroy ends the document and the files once.
  bool finished = false;
};

// A driver is listed here from the end of its options call until play_release; the entry owns the
// writer.
std::map<void*, std::unique_ptr<MeasuredPlay>>& plays() {
  static std::map<void*, std::unique_ptr<MeasuredPlay>> m;
  return m;
}

// One set of settings serves all drivers. Most values are read when a driver receives its options,
// but the picture list is read when the play finishes.
MeasuredOutputSettings& settings() {
  static MeasuredOutputSettings s;
  return s;
}

// Places the configured pictures, ends the document, then lets the writer finish, since ending the
// document may still send events to it. A driver without a play, or with a finished one, gives
// ST_OK.
Status play_finish(void* driver) {
  auto it = plays().find(driver);
  if (it == plays().end() || it->second->finished) return ST_OK;
  MeasuredPlay& play = *it->second;
  // The flag goes up before any method runs, so a nested call during the ending returns at once.
  play.finished = true;
  Status s = ST_OK;
  if (play.document != nullptr) {
    // Each picture goes through the document's 809; one that cannot be
    // placed is reported and the others and the document still are.
    for (const std::string& image : settings().images) {
      // The type string is a named local because the record below refers to its characters.
      const std::string type = picture_type(image);
      ArgRecord picture[] = {arg_text(ARG_NAME, image.data(), static_cast<uint32_t>(image.size())),
                             arg_text(ARG_TYPE, type.data(), static_cast<uint32_t>(type.size()))};
      invoke_method(play.document, nullptr, MID_IMAGE, 2, picture);
      // Cleared after each picture so that one failure does not mark the next picture or the end
      // of the document.
      markup_document_part(play.document)->image_failed = 0;
    }
    s = invoke_method(play.document, nullptr, MID_DOC_END, 0, nullptr);
  }
  std::vector<std::string> written;
  // The writer finishes even if ending the document failed; the document's failure takes
  // precedence in the result.
  const Status w = play.writer != nullptr ? play.writer->finish(&written) : ST_OK;
  if (play.log != nullptr) {
    std::fclose(play.log);
    // The sink tests this pointer, so events raised after this, such as during the document's
    // destroy, no longer reach the closed log.
    play.log = nullptr;
  }
  return status_failed(s) ? s : w;
}

// The order matters: finish while document and writer both exist, then destroy the document, and
// only then erase the play its sink points to.
void play_release(void* driver) {
  auto it = plays().find(driver);
  if (it == plays().end()) return;
  play_finish(driver);
  if (it->second->document != nullptr) {
    if (GendocOdaPart* g = driver_part(driver);
        g != nullptr && g->document == it->second->document) {
      // The driver's reference is cleared first, so that its own later destroy does not reach a
      // document that is already gone.
      g->document = nullptr;
    }
    destroy_object(it->second->document);
  }
  plays().erase(it);
}

std::map<void*, std::string>& driver_addresses();

Status oda_destroy(void* driver, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  // The play ends while the driver is still whole, because finishing it calls methods that may use
  // the driver as the document's owner.
  play_release(driver);
  // The map is keyed by address. Without this, a later driver created at the same address would
  // begin with the old text.
  driver_addresses().erase(driver);
  // The cast names the record's type, which the delete needs; a driver without a job has null
  // here, and deleting null does nothing.
  delete static_cast<MarkupJobRecord*>(markup_oda_part(driver)->job);
  markup_oda_part(driver)->job = nullptr;
  return destroy_through_parent(driver, data, count, args);
}

// 525: the parent's options, then the document of the driver's family with
// its sink: the page writer on the body file, and the event log.
Status oda_options(void* driver, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  // The parent reads the options first, because the body file used below comes from the driver's
  // part.
  Status s = invoke_method(driver, data->parent, number, count, args);
  if (status_failed(s)) return s;
  const std::string family = class_of(object_class(driver))->family;
  // A driver of the plain MARKUP family opens no document of its own here, and a second options
  // call for a driver that already has a play ends after the parent's work.
  if (family == "MARKUP" || plays().count(driver) != 0) return s;
  auto play = std::make_unique<MeasuredPlay>();
  GendocOdaPart* g = driver_part(driver);
  play->pdf =
      std::string(g->body_file.text != nullptr ? g->body_file.text : "", g->body_file.length);
  PageWriterOptions options;
  options.pdf = play->pdf;
  options.style = page_style_for(settings().paper);
  options.rows_per_page = settings().rows_per_page;
  options.panels_across = settings().panels_across;
  if (settings().png) {
    // "report.pdf" gives the base "report". The ending is matched in lower case only, and a name
    // that is nothing but ".pdf" is kept whole.
    const std::string base =
        play->pdf.size() > 4 && play->pdf.substr(play->pdf.size() - 4) == ".pdf"
            ? play->pdf.substr(0, play->pdf.size() - 4)
            : play->pdf;
    options.png_base = base;
  }
  play->writer = std::make_unique<PageWriter>(options);
  if (!settings().event_log.empty()) {
    play->log = std::fopen(settings().event_log.c_str(), "w");
    // A log that was asked for and cannot be opened stops the options call before a document is
    // made.
    if (play->log == nullptr) {
      host_message(990, 230, {settings().event_log});
      return ST_ARG_REJECTED;
    }
  }
  // The driver is given as owner at creation; doc_create then copies the document's owner into
  // output_driver.
  ArgRecord owner = arg_object(ARG_OWNER, driver);
  s = object_new(family, "document", &play->document, 1, &owner);
  if (status_failed(s)) return s;
  // A plain pointer is kept because `play` is moved into the map later, while the sink and the
  // last line still need the struct.
  MeasuredPlay* kept = play.get();
  // The line is logged before the writer handles the event, so an event the writer refuses still
  // appears in the log.
  markup_document_sink_set(play->document, [kept](const PageEvent& e) {
    if (kept->log != nullptr) std::fprintf(kept->log, "%s\n", page_event_line(e).c_str());
    return kept->writer->event(e);
  });
  // The document's page is the paper asked for; the body style's
  // background image is the watermark.
  if (HostDocState* st = state_of(play->document); st != nullptr) {
    if (!settings().watermark.empty()) {
      // The string is stored in the document's state first, since the style record refers to its
      // characters and outlasts this call.
      st->background_image = settings().watermark;
      markup_document_part(play->document)->style_record[1] =
          arg_text(ARG_MAIN, st->background_image.data(),
                   static_cast<uint32_t>(st->background_image.size()));
    }
    // The paper from the settings replaces the default page from doc_create, so the body size is
    // worked out again. This happens before the document starts, and so before its first page
    // set-up.
    st->page = options.style;
    st->state.body_width = st->page.page_width - st->page.margin_left - st->page.margin_right;
    st->state.body_height = st->page.page_height - st->page.margin_top - st->page.margin_bottom;
  }
  g->document = play->document;
  // The writer is given the document's live state. That state goes away with the document, so the
  // writer must have finished by then, which play_release sees to.
  kept->writer->attach_state(markup_document_part(play->document)->doc_state);
  // Tables the destination's classes lay out read the body rows a page
  // holds from the driver.
  if (settings().module_tables && settings().rows_per_page > 0) {
    ArgRecord rows = arg_int(ARG_ROWS_PER_PAGE, settings().rows_per_page);
    s = object_set_attributes(driver, 1, &rows);
    if (status_failed(s)) return s;
  }
  // The play is listed before the document starts, so a close or destroy can still find and end it
  // if the start fails.
  plays()[driver] = std::move(play);
  ArgRecord start = arg_int(ARG_MEASURE_MODE, 1);
  return invoke_method(kept->document, nullptr, MID_DOC_START, 1, &start);
}

// 2963: the document ends and the files are finished before the parent's close.
Status oda_close(void* driver, const BindingData* data, int32_t number, int32_t count,
                 ArgRecord* args) {
  const Status s = play_finish(driver);
  const Status p = invoke_method(driver, data->parent, number, count, args);
  // A failure in the play comes first. A parent that has no close method counts as a success.
  return status_failed(s) ? s : p == ST_NO_METHOD ? ST_OK : p;
}

// 733: a by-group's view becomes the by-group object the driver's bylines
// and titles read; a page that a procedure or by-group start made due gets
// the job's next page number. The destination's page set-up writes the
// byline itself.
Status oda_view_init(void* driver, const BindingData* data, int32_t number, int32_t count,
                     ArgRecord* args) {
  MarkupOdaPart* m = markup_oda_part(driver);
  void* view =
      args != nullptr && count >= 2 && args[1].type == AT_OBJECT ? args[1].as_ptr() : nullptr;
  // The view is remembered until oda_bygroup_end clears it; views of other classes leave the
  // current by-group as it is.
  if (view != nullptr && class_of(object_class(view))->name == "BY_VIEW") m->by_group = view;
  const bool by_view = view != nullptr && class_of(object_class(view))->name == "BY_VIEW";
  // A by-group's view does not count as output on the page, so the number moves on only with
  // another kind of view, and only if a page is due and there is a job to count in.
  if (view != nullptr && !by_view && driver_page_due(driver) && m->job != nullptr) {
    ++static_cast<MarkupJobRecord*>(m->job)->page_number;
  }
  GendocOdaPart* g = driver_part(driver);
  const int32_t wanted = g->byline_wanted;
  // The wish for a byline is hidden during the parent's call, so the parent does not write it as
  // well, and put back afterwards whether or not the call succeeded.
  g->byline_wanted = 0;
  const Status s = invoke_method(driver, data->parent, number, count, args);
  g->byline_wanted = wanted;
  return s;
}

// 431: the by-group has ended.
Status oda_bygroup_end(void* driver, const BindingData* data, int32_t number, int32_t count,
                       ArgRecord* args) {
  markup_oda_part(driver)->by_group = nullptr;
  return invoke_method(driver, data->parent, number, count, args);
}

// 779 in modes 3 and 4: the container of the kind is written by the
// instance's own 779 in mode 0; 2778 tells whether it was.
Status oda_system_titles(void* driver, const BindingData*, int32_t, int32_t count,
                         ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_OK;
  const int32_t mode = args[1].type == AT_INT ? args[1].as_int() : 0;
  // Any other mode ends here. This also ends the recursion when the call below comes back to this
  // method, since it passes mode 0.
  if (mode != 3 && mode != 4) return ST_OK;
  // The first argument, the kind of container, is handed on unchanged; the third record collects
  // the answer in case the method writes to it.
  ArgRecord records[] = {args[0], arg_int(ARG_MAIN, 0), arg_int(ARG_FOOTNOTES_WRITTEN, 0)};
  const Status s = invoke_method(driver, nullptr, MID_SYSTEM_TITLES, 3, records);
  // The answer goes back only if the caller supplied a record for it beyond the first two
  // arguments.
  for (int32_t i = 2; i < count; ++i) {
    if (args[i].key == ARG_FOOTNOTES_WRITTEN) args[i] = records[2];
  }
  return s;
}

Status oda_record_373(void* driver, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  // The value can be read but not set through the attribute.
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  *record = arg_pointer(record->key, markup_oda_part(driver)->record_373);
  return ST_OK;
}
constexpr MethodClosure kRecord373{&oda_record_373, 0, 0};

// 551: the address a driver's page set-up names its anchor by.
std::map<void*, std::string>& driver_addresses() {
  static std::map<void*, std::string> m;
  return m;
}
Status oda_address(void* driver, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  // The first use creates an empty entry, so reading an address that was not set gives an empty
  // text. Map entries do not move when other drivers are added, and the text handed out lasts
  // until this driver's address is set again or the driver is destroyed.
  std::string& kept = driver_addresses()[driver];
  if (op == OP_SET_ATTRIBUTES) {
    std::string_view text;
    record_text(record, &text);
    kept.assign(text);
    return ST_OK;
  }
  *record = arg_text(record->key, kept.data(), static_cast<uint32_t>(kept.size()));
  return ST_OK;
}
constexpr MethodClosure kAddress{&oda_address, 0, 0};

// Ties attribute numbers to fields of the driver's part, so the listed values need no method to be
// read or set. An owned row is a text whose memory belongs to the object.
void oda_attributes(HostClass* cls) {
  struct Row {
    int32_t number;
    size_t offset;
    uint8_t type;
    bool owned;
  };
// The offset counts from the start of the whole object, so the place of the part within it is
// added to the field's own.
#define ODA(field) (kMarkupOdaOffset + offsetof(MarkupOdaPart, field))
  const Row rows[] = {
      {ARG_RESOLUTION, ODA(resolution), AT_DOUBLE, false},
      {3351, ODA(image_resolution), AT_DOUBLE, false},
      {ARG_ROW_SPACING, ODA(row_spacing), AT_INT, false},
      {ARG_DEVICE_SET, ODA(device_set), AT_INT, false},
      {ARG_DEVICE_NAME, ODA(device_name), AT_TEXT, true},
      {ARG_FOOTNOTES_WANTED, ODA(footnotes_wanted), AT_INT, false},
      {ARG_FOOTNOTES_372, ODA(footnotes_372), AT_INT, false},
      {ARG_STARTED_4287, ODA(started_4287), AT_INT, false},
      {ARG_SETTINGS_VALUE, ODA(settings_5004), AT_INT, false},
      {ARG_REGIONS_ON, ODA(regions_on), AT_INT, false},
      {ARG_DOC_TITLE, ODA(title_292), AT_TEXT, true},
      {ARG_DRIVER_TEXT_2608, ODA(text_2608), AT_TEXT, true},
      {ARG_DRIVER_TEXT_2611, ODA(text_2611), AT_TEXT, true},
      {ARG_CODE_META, ODA(code_meta), AT_TEXT, true},
      {ARG_CODE_HEAD, ODA(code_head), AT_TEXT, true},
      {ARG_CODE_TITLE, ODA(code_title), AT_TEXT, true},
  };
#undef ODA
  for (const Row& r : rows) {
    const int32_t offset = static_cast<int32_t>(r.offset);
    cls->attributes.push_back(
        host_attr_row(r.number, offset, r.owned ? ATTR_OWNED : ATTR_PLAIN, r.type));
    // An owned field is listed a second time here; a new text row in the table needs `true` in its
    // last column to get this entry.
    if (r.owned) cls->owned.push_back({ATTR_OWNED_BIT, offset});
  }
  // Offset -1 means that no field stands behind the attribute. The accessor registered with it
  // supplies the value.
  cls->attributes.push_back(host_attr_row(ARG_DRIVER_RECORD_373, -1, ATTR_PLAIN, AT_POINTER));
  cls->accessors[ARG_DRIVER_RECORD_373] = &kRecord373;
  cls->attributes.push_back(host_attr_row(ARG_URL, -1, ATTR_PLAIN, AT_TEXT));
  cls->accessors[ARG_URL] = &kAddress;
}

constexpr HostMethod kGentextMethods[] = {{MID_DESTROY, &gentext_destroy},
                                          {MID_STRING_APPEND, &gentext_append},
                                          {MID_STYLE_MARK, &gentext_style_mark}};
constexpr HostMethod kViewportMethods[] = {{MID_DESTROY, &viewport_destroy},
                                           {MID_VIEWPORT_PUSH, &viewport_push},
                                           {MID_VIEWPORT_POP, &viewport_pop},
                                           {MID_VIEWPORT_RESET, &viewport_reset}};

}  // namespace

// The sink is replaced, not added to. A document without host state is left alone.
void markup_document_sink_set(void* document, EventSink sink) {
  if (HostDocState* st = state_of(document); st != nullptr) st->sink = std::move(sink);
}

// The settings are replaced as a whole. They should be in place before a driver receives its
// options, because paper, file names and the log are fixed at that point.
void measured_output_configure(const MeasuredOutputSettings& s) {
  settings() = s;
}

// Gives the width of a text on a single line and the width of its longest word, which is the least
// a column needs if words are to stay whole. The font comes from the style's font record; without
// one, the result keeps its default values.
CellNatural cell_natural_width(void* document, const ArgRecord* style, std::string_view text) {
  CellNatural n;
  // A text the cell will convert is measured as converted.
  std::string converted;
  const MarkupDocumentPart* m = markup_document_part(document);
  // Plain text skips the conversion. Only an escape character or a control byte can make the
  // converted text differ in what is measured here.
  if (std::any_of(text.begin(), text.end(), [m](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == m->escape_char;
      })) {
    // No table is passed, so measuring a text does not mark bytes as escaped in the document.
    // `converted` is declared outside this block because `text` refers to it from here on.
    converted =
        escape_convert(text, EscapeSyntax{m->escape_char, m->open_char, m->close_char}, nullptr);
    text = converted;
  }
  const ArgRecord& entry = style[kStyleFontRecord];
  const auto* record =
      entry.type == AT_POINTER ? static_cast<const CellFontRecord*>(entry.as_ptr()) : nullptr;
  const auto* font =
      record != nullptr ? static_cast<const fonts::MeasuringFont*>(record->font) : nullptr;
  if (font == nullptr) return n;
  const std::string plain = cell_plain_text(text);
  n.width = fonts::text_width(font, plain.data(), plain.size());
  for (size_t at = 0; at < plain.size();) {
    // The last word has no space after it; find then gives npos and the minimum turns that into
    // the end of the text. "to be" is measured as positions 0 to 2 and 3 to 5.
    const size_t end = std::min(plain.find(' ', at), plain.size());
    n.longest_word = std::max(n.longest_word, fonts::text_width(font, plain.data() + at, end - at));
    at = end + 1;
  }
  return n;
}

int32_t cell_inset_x(void* document) {
  // A missing document, or one without host state, has an inset of 0.
  const HostDocState* st = document != nullptr ? state_of(document) : nullptr;
  return st != nullptr ? st->page.cell_inset_x : 0;
}

bool measured_module_tables() {
  return settings().module_tables;
}

int32_t measured_table_layout_flags() {
  return settings().panels_across ? TABLE_PANELS_ACROSS : 0;
}

// Builds one style for each of the three kinds of cell on first request and returns the same
// record afterwards. Fonts and insets are taken from the page at that moment, so the page style
// must be settled before the first call.
ArgRecord* markup_document_cell_style(void* document, bool header, bool numeric) {
  HostDocState* st = document != nullptr ? state_of(document) : nullptr;
  if (st == nullptr) return nullptr;
  // Being a head decides first: a head over a numeric column is kind 0, not 2.
  const size_t kind = header ? 0 : numeric ? 2 : 1;
  if (st->cell_styles[kind] != nullptr) return st->cell_styles[kind];
  // Starts from an empty record and not from the current style, so open style scopes have no
  // influence on cells.
  ArgRecord* style = new_style(st, nullptr);
  const StyleFont& f = header ? st->page.header_font : st->page.data_font;
  fonts::MeasuringFont* font = font_choose(FontChoice{f.name, f.deci_points, f.bold, f.italic});
  const fonts::FontFacts facts = fonts::font_facts(font);
  CellFontRecord& record = st->cell_fonts[kind];
  // Line heights are kept at 1 or more, so a font without a height still gives rows that take up
  // room.
  record = CellFontRecord{font, std::max<int32_t>(1, facts.line_height),
                          std::max<int32_t>(1, facts.line_height), f.deci_points, header ? 1 : 0};
  // The style refers to the record inside the host state, so it must not be used after the
  // document is destroyed.
  style[kStyleFontRecord] = arg_pointer(kStyleFontRecord, &record);
  // Insets: top and bottom, left and right.
  for (int i = 0; i < 4; ++i) {
    const int32_t inset = i < 2 ? st->page.cell_inset_y : st->page.cell_inset_x;
    const auto at = static_cast<int16_t>(kSlotInsets[i].position);
    style[at] = arg_int(at, inset);
  }
  style[kStyleJustify] = arg_flag(kStyleJustify, header ? 'C' : numeric ? 'D' : 'L');
  st->cell_styles[kind] = style;
  return style;
}

// Called with a class while it is being set up; classes with other names are left untouched. The
// document branch also defines the builder and viewport classes, which doc_create and
// gentext_style_mark make objects of.
void measured_classes_bind(HostClass* cls) {
  if (cls->full == "MARKUP.DOCUMENT") {
    for (const HostMethod& m : kDocMethods) host_bind(cls, m.number, m.fn);
    for (int16_t key :
         {ARG_STYLE_CELLS, ARG_OUTPUT_TARGET, ARG_MEASURING_DEVICE, ARG_LAYOUT_DEPTH, ARG_DOC_2232,
          ARG_DOC_2648, ARG_DOC_4568, ARG_ORIENTATION_CHANGED, ARG_DOC_5444, ARG_ROWS_ESTIMATE}) {
      // The type declared here has to match what doc_computed returns for the same key: an object
      // for the document itself, a pointer for the device and an integer for the rest.
      const bool object = key == ARG_STYLE_CELLS || key == ARG_OUTPUT_TARGET;
      cls->attributes.push_back(host_attr_row(key, -1, ATTR_PLAIN,
                                              key == ARG_MEASURING_DEVICE ? AT_POINTER
                                              : object                    ? AT_OBJECT
                                                                          : AT_INT));
      cls->accessors[key] = &kDocComputed;
    }
    // Both attributes lie at offset 0, so they are two names for the one text that GentextPart
    // holds.
    static const AttrRow kGentextRows[] = {host_attr_row(ARG_MAIN, 0, ATTR_OWNED, AT_TEXT),
                                           host_attr_row(ARG_NAME_TEXT, 0, ATTR_OWNED, AT_TEXT)};
    host_class_define({"RPX", "GENTEXT", "RPX.RPX", sizeof(GentextPart), kGentextMethods,
                       static_cast<uint32_t>(std::size(kGentextMethods)), kGentextRows, 2});
    host_class_define({"ZODIR", "VIEWPORT", "RPX.RPX", sizeof(ViewportPart), kViewportMethods,
                       static_cast<uint32_t>(std::size(kViewportMethods))});
  } else if (cls->full == "MARKUP.ODA") {
    host_bind(cls, MID_DESTROY, &oda_destroy);
    host_bind(cls, MID_DESTINATION_OPTIONS, &oda_options);
    host_bind(cls, MID_OUTPUT_CLOSE, &oda_close);
    host_bind(cls, MID_VIEW_INIT, &oda_view_init);
    host_bind(cls, MID_BYGROUP_END, &oda_bygroup_end);
    host_bind(cls, MID_SYSTEM_TITLES, &oda_system_titles);
    oda_attributes(cls);
  }
}

}  // namespace qor::host::measured

namespace qor::hostimpl {
namespace {

// Several names may share an id. Rows with the same id carry the same values, so either lookup can
// stop at the first match.
struct EncodingRow {
  const char* name;
  int32_t id, language, code_page, dbcs;
};
constexpr EncodingRow kEncodings[] = {
    {"utf-8", 1, 1033, 65001, 0},  {"utf8", 1, 1033, 65001, 0},
    {"wlatin1", 2, 1033, 1252, 0}, {"windows-1252", 2, 1033, 1252, 0},
    {"latin1", 3, 1033, 28591, 0}, {"iso-8859-1", 3, 1033, 28591, 0},
};

host::measured::HostDocState* doc_state_checked(void* document) {
  if (document == nullptr) return nullptr;
  return host::measured::state_of(document);
}

}  // namespace

Status host_encoding_find(const char* name, int32_t length, int32_t* out_encoding) {
  // The result is 0 until a row matches, and no row has that id, so 0 reliably means that nothing
  // was found.
  if (out_encoding == nullptr) return ST_ARG_REJECTED;
  *out_encoding = 0;
  if (name == nullptr || length <= 0) return ST_NOT_FOUND;
  // A name of digits only is a code page number.
  int32_t code_page = 0;
  for (int32_t i = 0; i < length && code_page >= 0; ++i) {
    // "1252" builds up 1, 12, 125, 1252 and finds id 2. Any other character makes the value -1,
    // which ends the loop and leaves only the comparison by name. The limit is tested before
    // multiplying, so the number cannot pass 9999999 and overflow.
    code_page = name[i] >= '0' && name[i] <= '9' && code_page < 1000000
                    ? code_page * 10 + (name[i] - '0')
                    : -1;
  }
  for (const EncodingRow& e : kEncodings) {
    if (code_page > 0 && e.code_page == code_page) {
      *out_encoding = e.id;
      return ST_OK;
    }
    if (host_text_equal_nocase(name, length, e.name, static_cast<int32_t>(std::strlen(e.name))) !=
        0) {
      *out_encoding = e.id;
      return ST_OK;
    }
  }
  return ST_NOT_FOUND;
}

// Each output may be null when the caller does not want it. An unknown id leaves all of them
// unchanged.
Status host_encoding_info_get(int32_t encoding, int32_t* out_language, int32_t* out_code_page,
                              int32_t* out_dbcs) {
  for (const EncodingRow& e : kEncodings) {
    if (e.id == encoding) {
      if (out_language != nullptr) *out_language = e.language;
      if (out_code_page != nullptr) *out_code_page = e.code_page;
      if (out_dbcs != nullptr) *out_dbcs = e.dbcs;
      return ST_OK;
    }
  }
  return ST_NOT_FOUND;
}

// Handle texts: "H", the table index in 7 hexadecimal digits, then a check
// of 8 digits that only this document's table gives for that index.
Status host_handle_to_text(void* document, void* object, char* out_sixteen) {
  host::measured::HostDocState* st = doc_state_checked(document);
  if (st == nullptr || out_sixteen == nullptr || object == nullptr) return ST_ARG_REJECTED;
  // An object that is already listed keeps its index, so asking twice gives the same text and the
  // list does not grow.
  size_t index = 0;
  while (index < st->handles.size() && st->handles[index] != object) ++index;
  if (index == st->handles.size()) {
    // Seven hexadecimal digits hold at most 0xFFFFFFF; a larger index would make the text longer
    // than 16 characters.
    if (index >= 0xFFFFFFF) return ST_NO_MEMORY;
    st->handles.push_back(object);
  }
  // The buffer has room for the terminator that snprintf adds, but only the 16 characters are
  // copied out. Index 26 begins "H000001A", and the check follows.
  char text[24];
  std::snprintf(
      text, sizeof text, "H%07X%08X", static_cast<unsigned>(index),
      static_cast<unsigned>(st->handle_check ^ (static_cast<uint32_t>(index) * 2246822519u)));
  std::memcpy(out_sixteen, text, 16);
  return ST_OK;
}

Status host_handle_from_text(void* document, const char* text, int32_t length, void** out_object) {
  if (out_object == nullptr) return ST_ARG_REJECTED;
  *out_object = nullptr;
  host::measured::HostDocState* st = doc_state_checked(document);
  // Characters after the sixteenth are ignored, so a handle can be read from the front of a longer
  // text.
  if (st == nullptr || text == nullptr || length < 16 || text[0] != 'H') return ST_NOT_FOUND;
  uint32_t index = 0, check = 0;
  for (int i = 1; i < 16; ++i) {
    const char c = text[i];
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    // Only capital letters are accepted, which is how host_handle_to_text writes them.
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0) return ST_NOT_FOUND;
    // Positions 1 to 7 form the index and positions 8 to 15 the check.
    if (i < 8) {
      index = index * 16 + static_cast<uint32_t>(v);
    } else {
      check = check * 16 + static_cast<uint32_t>(v);
    }
  }
  // The check is worked out again with the same 32-bit wrapping product as in host_handle_to_text;
  // the two formulas must change together. The bound is tested first, before the list is read.
  if (index >= st->handles.size() || check != (st->handle_check ^ (index * 2246822519u))) {
    return ST_NOT_FOUND;
  }
  *out_object = st->handles[index];
  return ST_OK;
}

Status host_gfx_text_extent(void*, void* font, const char* text, int32_t length,
                            int32_t* out_width) {
  // A null text is accepted with length 0, and a negative length is refused before it is turned
  // into a size.
  if (out_width == nullptr || font == nullptr || length < 0 || (text == nullptr && length > 0)) {
    return ST_ARG_REJECTED;
  }
  *out_width = host::fonts::text_width(static_cast<const host::fonts::MeasuringFont*>(font), text,
                                       static_cast<size_t>(length));
  return ST_OK;
}

Status host_gfx_font_metrics(void* font, int32_t, GfxFontMetrics* out) {
  if (font == nullptr || out == nullptr) return ST_ARG_REJECTED;
  const host::fonts::FontFacts f =
      host::fonts::font_facts(static_cast<const host::fonts::MeasuringFont*>(font));
  *out = GfxFontMetrics{};
  out->ascent = f.ascent;
  out->descent = f.descent;
  out->line_height = f.line_height;
  out->em_width = f.em_width;
  out->space_width = f.space_width;
  out->x_height = f.x_height;
  // A family name longer than the field is cut to fit, and no terminator is added, so a reader
  // must go by face_name_length.
  out->face_name_length =
      static_cast<int32_t>(std::min<size_t>(f.family.size(), sizeof out->face_name));
  std::memcpy(out->face_name, f.family.data(), static_cast<size_t>(out->face_name_length));
  return ST_OK;
}

}  // namespace qor::hostimpl
