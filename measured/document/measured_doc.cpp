// MEASURED.DOC: the class and its method table, initialisation, encoding,
// document start and end, the output files and the page set-up. The text,
// container, inline style and layout methods are in measured_doc_text.cpp.
#include "measured/document/measured_doc.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/abi/measured.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/measured_support.h"
#include "common/support.h"
#include "measured/document/doc_calls.h"
#include "measured/document/measured_doc_text.h"
#include "measured/document/measured_images.h"
#include "measured/measured_classes.h"

namespace qor::measured {
namespace {

MarkupDocumentPart* markup(void* doc) {
  return markup_document_part(doc);
}
MeasuredDocPart* own(void* doc) {
  return measured_doc_part(doc);
}
// Null while the document has no state yet, and also when it was created without measuring.
PageLayoutState* layout_of(void* doc) {
  MeasuredDocState* st = markup(doc)->doc_state;
  return st != nullptr ? st->layout : nullptr;
}

// Starts at data->parent, so the same method number reaches the inherited method instead of coming
// back to the caller.
Status parent(void* doc, const BindingData* data, int32_t number, int32_t count, ArgRecord* args) {
  return invoke_method(doc, data->parent, number, count, args);
}

// --- initialisation

Status doc_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* doc = nullptr;
  Status s = create_through_parent(first, data, count, args, &doc);
  if (status_failed(s) || doc == nullptr) return s;
  MeasuredDocPart* o = own(doc);
  MarkupDocumentPart* m = markup(doc);
  // Defaults that hold until doc_encoding replaces them.
  o->code_page = 1252;
  o->language_id = 1033;
  // The destination name is upper-cased on a copy: the caller's text stays
  // as it was given.
  char destination[16];
  // -1 stands for no usable destination. The buffer is read only when the length is exactly 3, so
  // it needs no initial value.
  int32_t destination_length = -1;
  int32_t passed_2280 = 0;
  int32_t mode = 1;
  ArgScan scan(count, args, 1);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    switch (r->key) {
      case ARG_STRING_POOL:
        if (r->type == AT_OBJECT) o->text_pool = r->as_ptr();
        break;
      case ARG_DESTINATION_NAME: {
        const std::string_view name = record_text_of(r);
        destination_length =
            static_cast<int32_t>(std::min<size_t>(name.size(), sizeof destination));
        std::memcpy(destination, name.data(), static_cast<size_t>(destination_length));
        host_text_upper(destination, destination_length);
        if (name.size() > sizeof destination) destination_length = -1;  // no three-letter name
        break;
      }
      case ARG_PASSED_2280:
        passed_2280 = record_int(r, 0);
        break;
      case ARG_MEASURE_MODE:
        mode = record_int(r, 1);
        break;
      default:
        break;
    }
  }
  // Any other mode leaves a document without layout state, which is why later methods test for it.
  if (mode != 1) return s;
  // A document that cannot measure is destroyed here: the caller gets the
  // status and no instance.
  auto refuse = [&](Status status) {
    destroy_object(doc);
    args[0] = arg_object(args[0].key, nullptr);
    return status;
  };
  void* driver = m->output_driver;
  // attr_double gives the fallback 0.0 for a null driver, so the read may come before the null
  // test.
  const double resolution = attr_double(driver, ARG_RESOLUTION, 0.0);
  if (driver == nullptr || resolution == 0.0) {
    host_message_issue(580, 760, 0, nullptr);
    return refuse(ST_OUTPUT_FAILED);
  }
  if (m->accepted_image_types.length > 0) {
    host_text_upper(const_cast<char*>(m->accepted_image_types.text),
                    static_cast<int32_t>(m->accepted_image_types.length));
  }
  // Zero, or a driver without the attribute, keeps the spacing the document already has.
  if (const int32_t spacing = attr_int(driver, ARG_ROW_SPACING, 0); spacing != 0) {
    m->row_spacing_percent = spacing;
  }
  attr_int(driver, ARG_DEVICE_SET, 0);
  attr_set(driver, arg_int(ARG_DEVICE_SET, 1));
  attr_set(driver, arg_text(ARG_DEVICE_NAME, "RTF Measurement"));
  s = call(
      doc, data->bound_class, MID_MEASURING_SETUP,
      {arg_int(ARG_SETUP_627, 1), arg_int(ARG_SETUP_2264, 0x100000), arg_int(ARG_SETUP_2335, 1),
       arg_int(ARG_PASSED_2280, passed_2280), arg_int(ARG_MEASURE_MODE, 1)});
  if (status_failed(s)) return s;
  // Read only after the set-up call, and tested because everything below writes through it.
  MeasuredDocState* st = m->doc_state;
  if (st == nullptr) return ST_OUTPUT_FAILED;
  st->row_spacing_percent = m->row_spacing_percent;
  st->cleared_at_init = 0;
  st->resolution = resolution;
  // The document owns its page layout state and frees it at its destroy.
  auto* layout = static_cast<PageLayoutState*>(
      pool_alloc(generic_document_part(doc)->allocator, sizeof(PageLayoutState), 0));
  if (layout == nullptr) return refuse(ST_NO_MEMORY);
  // All fields start at zero, so below only those with another starting value are set.
  std::memset(layout, 0, sizeof *layout);
  st->layout = layout;
  // A failing push does not end the creation at once: the remaining layout fields are still
  // filled, and its status is returned at the end.
  s = call(m->viewport, nullptr, MID_VIEWPORT_PUSH,
           {arg_int(ARG_MAIN, -2), arg_int(ARG_MAIN, -2), arg_int(ARG_MAIN, -2),
            arg_int(ARG_MAIN, -2), arg_int(ARG_FRESH_VIEWPORT, 1)});
  // The name was upper-cased above, so "rtf" and "RTF" both match; "RTFX" has length 4 and does
  // not.
  if (destination_length == 3 && std::memcmp(destination, "RTF", 3) == 0) {
    layout->rtf_destination = 1;
  }
  layout->row_spacing_percent = m->row_spacing_percent;
  return s;
}

Status doc_destroy(void* doc, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  // The parent's destroy empties the font and colour tables the layout
  // state holds (its environment manager's destroy); the state goes after.
  MarkupDocumentPart* m = markup(doc);
  // Layout and allocator are fetched now, because the instance they are read from may not be
  // touched after the parent's destroy.
  PageLayoutState* layout = m->doc_state != nullptr ? m->doc_state->layout : nullptr;
  HostAllocator* allocator = generic_document_part(doc)->allocator;
  // Needs a living document, so it comes before the parent's destroy.
  if (layout != nullptr) images_release(doc, layout);
  const Status s = destroy_through_parent(doc, data, count, args);
  // The size must be the one given to pool_alloc in doc_create.
  if (layout != nullptr) pool_free(allocator, layout, sizeof(PageLayoutState), 0);
  return s;
}

// --- encoding

Status doc_encoding(void* doc, const BindingData* data, int32_t number, int32_t count,
                    ArgRecord* args) {
  int32_t encoding = 0;
  const std::string_view name = record_text_of(arg_find(count, args, ARG_ENCODING_NAME));
  // A missing name and an unknown one both end as encoding 0.
  if (!name.empty() && status_failed(host_encoding_find(
                           name.data(), static_cast<int32_t>(name.size()), &encoding))) {
    encoding = 0;
  }
  int32_t language = 1033, code_page = 1252, dbcs = 0;
  // All three values are set again on failure, in case the lookup changed some of them before it
  // failed.
  if (status_failed(host_encoding_info_get(encoding, &language, &code_page, &dbcs))) {
    language = 1033;
    code_page = 1252;
    dbcs = 0;
  }
  // Stored before the parent runs, so its method already finds the new values.
  MeasuredDocPart* o = own(doc);
  o->language_id = language;
  o->code_page = code_page;
  o->dbcs_fonts = dbcs;
  return parent(doc, data, number, count, args);
}

// --- document start

// The sixteen standard colours, declared in this order and numbered 1 to 16.
struct StandardColour {
  uint8_t r, g, b;
};
// The order is part of the output: {255, 0, 0} stands sixth and is number 6. Moving an entry
// renumbers the colours after it.
constexpr StandardColour kStandardColours[] = {
    {0, 0, 0},     {0, 0, 255},     {0, 255, 255},   {0, 255, 0},    {255, 0, 255}, {255, 0, 0},
    {255, 255, 0}, {255, 255, 255}, {0, 0, 128},     {0, 128, 128},  {0, 128, 0},   {128, 0, 128},
    {128, 0, 0},   {128, 128, 0},   {128, 128, 128}, {192, 192, 192}};
static_assert(std::size(kStandardColours) == 16);

// Formats an integer into the document's text pool ("%d").
std::string_view pool_number(void* pool, int32_t value, HostString** kept) {
  // The longest value, -2147483648, has 11 characters.
  char digits[16];
  const int32_t n = int_to_text(value, digits);
  *kept = host_string_new(pool, digits, static_cast<uint32_t>(n));
  if (*kept == nullptr) return {};
  const char* text = nullptr;
  uint32_t length = 0;
  if (status_failed(host_string_text_pooled(pool, *kept, &text, &length))) return {};
  return {text, length};
}

// Each colour takes three steps: the document's "addcolor" event, a request to the environment
// manager for the colour object, and a number stored on that object. The first failure ends the
// loop.
Status declare_standard_colours(void* doc) {
  MarkupDocumentPart* m = markup(doc);
  // Numbering starts afresh, so a second start of the document gives the same numbers.
  m->doc_state->colour_counter = 0;
  for (const StandardColour& c : kStandardColours) {
    Status s =
        event_named(doc, "addcolor",
                    {arg_int(ARG_ONE_CALL, 1), arg_int(ARG_RED, c.r), arg_int(ARG_GREEN, c.g),
                     arg_int(ARG_BLUE, c.b), arg_int(ARG_ALPHA, 255)});
    if (status_failed(s)) return s;
    // The request points to colour_record, which points to bytes, so both must live until the call
    // returns.
    ColourBytes bytes{c.r, c.g, c.b, 255};
    ArgRecord colour_record = arg_pointer(ARG_MAIN, &bytes);
    ArgRecord request[] = {arg_ref(ARG_MORE, &colour_record, 1), arg_int(ARG_MAIN, 0),
                           arg_object(ARG_MAIN, nullptr)};
    // All three records now carry ARG_MAIN, so only their order tells them apart; the third
    // receives the colour object.
    request[0].key = ARG_MAIN;
    s = invoke_method(m->env_manager, nullptr, MID_ENV_COLOUR, 3, request);
    if (status_failed(s)) return s;
    void* colour = request[2].type == AT_OBJECT ? request[2].as_ptr() : nullptr;
    // Without an object there is nothing to number, and the loop goes on with the next colour.
    if (colour != nullptr) {
      // The second record comes back holding the number.
      ArgRecord next[] = {arg_int(ARG_MAIN, 2), arg_int(ARG_MAIN, 0)};
      s = invoke_method(m->env_manager, nullptr, MID_NEXT_NUMBER, 2, next);
      if (status_failed(s)) return s;
      s = attr_set(colour, arg_int(ARG_COLOUR_NUMBER, next[1].as_int()));
      if (status_failed(s)) return s;
    }
  }
  return ST_OK;
}

// Sets a length slot of the style record to a value in twips.
void style_length_set(ArgRecord* style, int32_t slot, int16_t key, int32_t twips) {
  if (style == nullptr) return;
  style[slot] = arg_dimension(key, twips, 0);
}

// Sends "open", declares the colours, lets the parent start the document, then writes page size
// and margins into the style, converts the driver's texts and sends "doc_start". The layout state
// gets its page values last, before a possible watermark.
Status doc_start(void* doc, const BindingData* data, int32_t number, int32_t count,
                 ArgRecord* args) {
  const int32_t mode = record_int(arg_find(count, args, ARG_MEASURE_MODE), 1);
  // One each for the code page, the language and the title. They start as null, so that release
  // can run after only some were made.
  void* builders[3] = {};
  Status s = ST_OK;
  for (void*& b : builders) {
    s = builder_new(doc, &b);
    if (status_failed(s)) break;
  }
  // Every return from here on goes through release. The builders must last that long because the
  // events use views of their text.
  auto release = [&](Status result) {
    for (void* b : builders) {
      if (b != nullptr) destroy_object(b);
    }
    return result;
  };
  if (status_failed(s)) return release(s);
  if (mode != 1) return release(parent(doc, data, number, count, args));
  MarkupDocumentPart* m = markup(doc);
  MeasuredDocPart* o = own(doc);
  MeasuredDocState* st = m->doc_state;
  if (st == nullptr || st->layout == nullptr) return release(ST_OUTPUT_FAILED);
  HostString* kept = nullptr;
  std::string_view code_page, language;
  // The "open" event needs both texts at once; one shared builder would have its first text
  // replaced by the second.
  s = builder_text(builders[0], pool_number(o->text_pool, o->code_page, &kept), &code_page);
  if (!status_failed(s)) {
    s = builder_text(builders[1], pool_number(o->text_pool, o->language_id, &kept), &language);
  }
  if (!status_failed(s)) {
    s = event_named(
        doc, "open",
        {arg_int(ARG_ONE_CALL, 1),
         arg_text(ARG_VALUE, code_page.data(), static_cast<uint32_t>(code_page.size())),
         arg_text(ARG_TITLE_TEXT, language.data(), static_cast<uint32_t>(language.size()))});
  }
  if (status_failed(s)) return release(s);
  // A failure among the standard colours only ends their loop.
  declare_standard_colours(doc);
  void* driver = m->output_driver;
  if (attr_int(driver, ARG_FOOTNOTES_WANTED, 0) != 0) {
    s = call(m->env_manager, nullptr, MID_ANNOUNCE_AGAIN, {});
    if (status_failed(s)) return release(s);
  }
  attr_set(driver, arg_int(ARG_STARTED_4287, 1));
  s = parent(doc, data, number, count, args);
  if (status_failed(s)) return release(s);
  // Option 4316 above 1 gives the option text and passes the settings'
  // integer to the driver.
  std::string_view option;
  char option_text[32];
  int32_t option_length = sizeof option_text;
  // The length must stay below 32 to leave room for the terminator set next, so at most 31
  // characters are accepted.
  if (!status_failed(host_option_get_text(nullptr, 4316, option_text, &option_length, nullptr)) &&
      option_length > 0 && option_length < static_cast<int32_t>(sizeof option_text)) {
    option_text[option_length] = '\0';
    const int32_t value = std::atoi(option_text);
    // "2" gives the option text "2"; "1", and text that is no number and so reads as 0, leave it
    // empty.
    if (value > 1) {
      option = pool_number(o->text_pool, value, &kept);
      attr_set(driver, arg_int(ARG_SETTINGS_VALUE, m->settings_value));
    }
  }
  // Fetched after the parent's start, so that the slots are written in the style record in force
  // now.
  ArgRecord* style = m->style_record;
  style_length_set(style, kStyleSlotPageHeight, ARG_PAGE_HEIGHT, page_height_of(*st));
  style_length_set(style, kStyleSlotPageWidth, ARG_PAGE_WIDTH, page_width_of(*st));
  // The slot holds the distance from the paper's edge: offset 360 and margin 1080 give 1440.
  // margin_from_slot goes the other way and takes the offset off again.
  style_length_set(style, kStyleSlotMarginTop, ARG_MARGIN_TOP, st->offset_top + st->margin_top);
  style_length_set(style, kStyleSlotMarginBottom, ARG_MARGIN_BOTTOM,
                   st->offset_bottom + st->margin_bottom);
  style_length_set(style, kStyleSlotMarginLeft, ARG_MARGIN_LEFT, st->offset_left + st->margin_left);
  style_length_set(style, kStyleSlotMarginRight, ARG_MARGIN_RIGHT,
                   st->offset_right + st->margin_right);
  // The driver's title and its two texts, converted for output.
  std::string_view title;
  const int16_t keys[] = {ARG_DOC_TITLE, ARG_DRIVER_TEXT_2608, ARG_DRIVER_TEXT_2611};
  for (int16_t key : keys) {
    const std::string_view text = attr_text(driver, key);
    // A text the driver does not hold is skipped, so its attribute stays unset and a missing title
    // is sent as empty.
    if (text.empty()) continue;
    s = call(doc, nullptr, MID_CONVERT_TEXT,
             {arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size())),
              arg_int(ARG_CONVERT_442, 1), arg_int(ARG_CONVERT_917, 1)});
    if (status_failed(s)) return release(s);
    // The title stays in the third builder until the start ends; the
    // driver's texts pass through a builder of their own.
    void* builder = builders[2];
    if (key != ARG_DOC_TITLE) {
      s = builder_new(doc, &builder);
      if (status_failed(s)) return release(s);
    }
    std::string_view converted;
    // The conversion leaves its result in m->converted_text, which the next round uses again, so
    // it is moved into a builder at once.
    s = builder_text(builder,
                     {m->converted_text.text, static_cast<size_t>(m->converted_text.length)},
                     &converted);
    if (key == ARG_DOC_TITLE) {
      title = converted;
    } else {
      if (!status_failed(s)) {
        s = attr_set(driver,
                     arg_text(key, converted.data(), static_cast<uint32_t>(converted.size())));
      }
      // Only after attr_set, because converted may point into this builder's text.
      destroy_object(builder);
    }
    if (status_failed(s)) return release(s);
  }
  s = event_named(doc, "doc_start",
                  {arg_int(ARG_ONE_CALL, 1),
                   arg_text(ARG_VALUE, option.data(), static_cast<uint32_t>(option.size())),
                   arg_text(ARG_DOC_TITLE, title.data(), static_cast<uint32_t>(title.size()))});
  if (status_failed(s)) return release(s);
  PageLayoutState* p = st->layout;
  // These repeat the style values in the layout state: the page height and the space taken at top
  // and bottom, offset included.
  p->page_height = page_height_of(*st);
  p->reserved_top = st->offset_top + st->margin_top;
  p->reserved_bottom = st->offset_bottom + st->margin_bottom;
  p->language_id = o->language_id;
  p->code_page = o->code_page;
  p->dbcs_fonts = o->dbcs_fonts;
  if (background_image_set(m->style_record)) s = call(doc, nullptr, MID_WATERMARK, {});
  return release(s);
}

// --- document end

Status doc_end(void* doc, const BindingData* data, int32_t number, int32_t count, ArgRecord* args) {
  MarkupDocumentPart* m = markup(doc);
  if (m->doc_state == nullptr) return parent(doc, data, number, count, args);
  if (void* driver = m->output_driver; driver != nullptr) {
    const int32_t wanted = attr_int(driver, ARG_FOOTNOTES_WANTED, 0);
    const int32_t a372 = attr_int(driver, ARG_FOOTNOTES_372, 0);
    // Two separate reasons: footnotes are wanted and pending, or attribute 372 is zero. A driver
    // that does not hold 372 reads as zero and so gets the event too.
    if ((wanted != 0 && own(doc)->footnotes_pending == 1) || a372 == 0) {
      const Status s = event_named(doc, "footnotes", {arg_int(ARG_ONE_CALL, 1)});
      if (status_failed(s)) return s;
    }
  }
  // Cleared before the parent's end and whatever its result, so that a second end does not count
  // the same footnotes as pending.
  own(doc)->footnotes_pending = 0;
  const Status s = parent(doc, data, number, count, args);
  PageLayoutState* p = layout_of(doc);
  // After a failed end the images stay with the layout state, and doc_destroy releases them.
  if (!status_failed(s) && p != nullptr) {
    images_release(doc, p);
    p->body_used = 0;
  }
  return s;
}

// --- output files

Status data_file_start(void* doc, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  Status s = invoke_method(doc, data->bound_class, MID_DOC_START, count, args);
  const ArgRecord one = arg_int(ARG_ONE_CALL, 1);
  const ArgRecord finish = arg_int(ARG_FINISH, 1);
  if (!status_failed(s)) s = event_numbered(doc, 116, {});
  if (!status_failed(s)) s = event_numbered(doc, 117, {});
  if (!status_failed(s)) s = event_numbered(doc, 118, {one});
  if (!status_failed(s)) s = event_numbered(doc, 149, {one});
  if (!status_failed(s)) s = event_numbered(doc, 119, {one});
  if (!status_failed(s)) s = event_numbered(doc, 120, {one});
  if (!status_failed(s)) s = event_numbered(doc, 117, {finish});
  if (!status_failed(s)) s = event_numbered(doc, 115, {});
  return s;
}

ArgRecord text_record(int16_t key, std::string_view text) {
  return arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
}

// Like data_file_start, but with texts from the driver. Event 19 opens with the head text and
// closes with ARG_FINISH around 20, 148 and 21.
Status code_file_start(void* doc, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  Status s = invoke_method(doc, data->bound_class, MID_DOC_START, count, args);
  if (status_failed(s)) return s;
  void* driver = markup(doc)->output_driver;
  // A text the driver does not hold is an empty view, and its event is still sent, with an empty
  // value.
  const std::string_view meta = attr_text(driver, ARG_CODE_META);
  const std::string_view head = attr_text(driver, ARG_CODE_HEAD);
  const std::string_view title = attr_text(driver, ARG_CODE_TITLE);
  const ArgRecord one = arg_int(ARG_ONE_CALL, 1);
  s = event_numbered(doc, 18, {});
  if (!status_failed(s)) s = event_numbered(doc, 19, {text_record(ARG_VALUE, head)});
  if (!status_failed(s)) s = event_numbered(doc, 20, {text_record(ARG_VALUE, meta), one});
  if (!status_failed(s)) s = event_numbered(doc, 148, {one});
  if (!status_failed(s)) s = event_numbered(doc, 21, {one, text_record(ARG_VALUE, title)});
  if (!status_failed(s)) s = event_numbered(doc, 19, {arg_int(ARG_FINISH, 1)});
  if (!status_failed(s)) s = event_numbered(doc, 17, {});
  return s;
}

Status pages_file_start(void* doc, const BindingData* data, int32_t, int32_t count,
                        ArgRecord* args) {
  Status s = invoke_method(doc, data->bound_class, MID_DOC_START, count, args);
  if (status_failed(s)) return s;
  // Kinds 2 and 3 each add one event after the start; every other kind is a plain document start.
  const int32_t kind = markup(doc)->output_kind;
  if (kind == 2) return event_numbered(doc, 0, {arg_int(ARG_ONE_CALL, 1)});
  if (kind == 3) return event_named(doc, "PAGES_START", {arg_int(ARG_ONE_CALL, 1)});
  return s;
}

// Gives the method a row in this class's table while the parent does the work.
Status parent_only(void* doc, const BindingData* data, int32_t number, int32_t count,
                   ArgRecord* args) {
  return parent(doc, data, number, count, args);
}

// --- page set-up

// A margin beyond the offset from a style slot: max(minimum, v) - offset;
// a slot without a finite length counts as 0, the integer 0x80000001
// leaves the margin as it is.
void margin_from_slot(const ArgRecord* style, int32_t slot, int32_t minimum, int32_t offset,
                      int32_t* margin) {
  double v = 0;
  if (style != nullptr) {
    const ArgRecord& r = style[slot];
    if (r.type == AT_INT && static_cast<uint32_t>(r.as_int()) == 0x80000001u) return;
    // NaN and infinity must not reach lround, whose result for them is unspecified.
    if (r.type == AT_DIMENSION && !is_nan_or_inf(r.as_double())) v = r.as_double();
  }
  const int32_t value = static_cast<int32_t>(std::lround(v));
  *margin = std::max(minimum, value) - offset;
}

// Writes the "Continued" line as a table of one row with one text. The caller must have checked
// that doc_state and its layout are not null, since both are used without a test.
Status continued_line(void* doc) {
  MarkupDocumentPart* m = markup(doc);
  MeasuredDocState* st = m->doc_state;
  PageLayoutState* p = st->layout;
  ArgRecord empty_style = arg_empty(ARG_MAIN);
  // The fourth record works both ways: it goes in as a reference to an empty style and may come
  // back as a pointer to the resolved array.
  ArgRecord push[] = {arg_int(ARG_STYLE_425, 1), arg_int(ARG_CONTEXT_METHOD, MID_DOC_START),
                      arg_text(ARG_STYLE_ELEMENT, "Body"),
                      arg_ref(ARG_STYLE_ARRAY, &empty_style, 0)};
  Status s = invoke_method(doc, nullptr, MID_STYLE_PUSH, 4, push);
  if (status_failed(s)) return s;
  // When no array comes back, the style record in force is kept.
  if (push[3].type == AT_POINTER && push[3].as_ptr() != nullptr) {
    m->style_record = static_cast<ArgRecord*>(push[3].as_ptr());
  }
  const ArgRecord* style = m->style_record;
  // The margins follow the "Body" style just pushed, so they are worked out before any part of the
  // line is written.
  margin_from_slot(style, kStyleSlotMarginTop, st->min_margin_top, st->offset_top, &st->margin_top);
  margin_from_slot(style, kStyleSlotMarginBottom, st->min_margin_bottom, st->offset_bottom,
                   &st->margin_bottom);
  margin_from_slot(style, kStyleSlotMarginRight, st->min_margin_right, st->offset_right,
                   &st->margin_right);
  margin_from_slot(style, kStyleSlotMarginLeft, st->min_margin_left, st->offset_left,
                   &st->margin_left);
  // Marks the output that follows as belonging to the continued line, whose height starts again
  // from zero.
  p->furniture_kind = FURNITURE_CONTINUED;
  p->continued_height = 0;
  s = event_named(doc, "continue", {});
  if (!status_failed(s)) s = call(doc, nullptr, MID_TABLE_START, {});
  if (!status_failed(s)) s = call(doc, nullptr, MID_ROW_START, {});
  if (!status_failed(s))
    s = call(doc, nullptr, MID_TEXT_ITEM, {arg_text(ARG_STYLE_ELEMENT, "Continued")});
  if (!status_failed(s)) s = call(doc, nullptr, MID_ROW_END, {});
  if (!status_failed(s)) s = call(doc, nullptr, MID_TABLE_END, {});
  if (!status_failed(s)) s = event_named(doc, "continue", {arg_int(ARG_FINISH, 1)});
  // Put back after a failure as well; otherwise later body output would still count as part of the
  // continued line.
  p->furniture_kind = FURNITURE_BODY;
  return s;
}

// The parent's set-up runs first; the restart flags then decide what is repeated: viewport and
// measuring set-up for a new body, the body style or the continued line, and the watermark.
Status doc_page_setup(void* doc, const BindingData* data, int32_t number, int32_t count,
                      ArgRecord* args) {
  MarkupDocumentPart* m = markup(doc);
  // The parent gets one record that refers to the whole argument list. A negative count is passed
  // as 0.
  ArgRecord more = arg_ref(ARG_MORE, args, static_cast<uint64_t>(count > 0 ? count : 0));
  Status s = invoke_method(doc, data->parent, number, 1, &more);
  if (status_failed(s)) {
    // The restart requests serve one page only. They are cleared on failure too, or the next page
    // would repeat them.
    m->restart_flags &= RESTART_KEEP_MASK;
    return s;
  }
  // A copy taken after the parent's set-up, so the steps below all decide on the same value even
  // if a call changes the field.
  const int32_t flags = m->restart_flags;
  if ((flags & RESTART_NEW_BODY) != 0) {
    s = call(m->viewport, nullptr, MID_VIEWPORT_RESET, {});
    if (!status_failed(s))
      s = invoke_method(doc, data->bound_class, MID_MEASURING_SETUP, count, args);
    if (!status_failed(s)) {
      // The same push as in doc_create, made again because the reset came before it.
      s = call(m->viewport, nullptr, MID_VIEWPORT_PUSH,
               {arg_int(ARG_MAIN, -2), arg_int(ARG_MAIN, -2), arg_int(ARG_MAIN, -2),
                arg_int(ARG_MAIN, -2), arg_int(ARG_FRESH_VIEWPORT, 1)});
    }
    if (void* record = attr_object(m->output_driver, ARG_DRIVER_RECORD_373); record != nullptr) {
      static_cast<int32_t*>(record)[1] = 0;
    }
  }
  if (!status_failed(s) && m->env_manager != nullptr) {
    // Handed over after the measuring set-up, so that the manager gets the state pointer in force
    // now.
    s = attr_set(m->env_manager, arg_pointer(ARG_DOC_STATE, m->doc_state));
  }
  if (!status_failed(s) && m->doc_state != nullptr && m->doc_state->layout != nullptr) {
    // The body style has precedence: when both kinds of flag are set, no continued line is
    // written.
    if ((flags & RESTART_BODY_STYLE) != 0) {
      m->body_restart = 1;
      // Starts at the parent, so doc_start above is passed over and neither "open" nor the
      // standard colours are sent a second time. body_restart is set just for this call.
      s = call(doc, data->parent, MID_DOC_START, {arg_text(ARG_STYLE_ELEMENT, "Body")});
      m->body_restart = 0;
    } else if ((flags & (RESTART_CONTINUED | RESTART_NEW_BODY)) != 0) {
      s = continued_line(doc);
    }
  }
  // A new body needs its background again; a page that only continues the body does not come here.
  if (!status_failed(s) && (flags & RESTART_NEW_BODY) != 0 &&
      background_image_set(m->style_record)) {
    s = call(doc, nullptr, MID_WATERMARK, {});
  }
  m->restart_flags &= RESTART_KEEP_MASK;
  return s;
}

// The method table in its row order.
constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &doc_create},
    {MID_LAYOUT_START, &doc_layout_start},
    {MID_LAYOUT_END, &doc_layout_end},
    {MID_LAYOUT_REGION, &doc_layout_region},
    {MID_DATA_FILE_START, &data_file_start},
    {MID_CODE_FILE_START, &code_file_start},
    {MID_PARENT_3171, &parent_only},
    {MID_PAGES_FILE_START, &pages_file_start},
    {MID_SYSTEM_CONTAINER, &doc_system_container},
    {MID_INLINE_FUNCTION, &doc_inline_function},
    {MID_DOC_ENCODING, &doc_encoding},
    {MID_USER_TEXT, &doc_user_text},
    {MID_CONTAINER_START, &doc_container_start},
    {MID_CONTAINER_END, &doc_container_end},
    {MID_CONTAINER_TEXT, &doc_container_text},
    {MID_CONTAINER_BREAK, &doc_container_break},
    {MID_CELL_TEXT_STYLED, &doc_cell_text_styled},
    {MID_DOC_START, &doc_start},
    {MID_DOC_END, &doc_end},
    {MID_STYLED_TEXT, &doc_styled_text},
    {MID_WRITE_TEXT, &doc_write_text},
    {MID_LINE_BREAK, &doc_line_break},
    {MID_LINE_BREAK_TEXT, &doc_line_break_text},
    {MID_NBSP_TEXT, &doc_nbsp_text},
    {MID_IMAGE, &measured_doc_image},
    {MID_IMAGE_INSERT, &measured_doc_image_insert},
    {MID_IMAGE_WRITE, &measured_doc_image_write},
    {MID_GRAPH_OUTPUT, &measured_doc_graph_output},
    {MID_TEXT_BLOCK, &doc_text_block},
    {MID_DOC_PAGE_SETUP, &doc_page_setup},
    {MID_WATERMARK, &measured_doc_watermark},
    // Frees the page layout state the document allocated; bound without a
    // row of its own, the host's destroy entry finds it.
    {MID_DESTROY, &doc_destroy, MethodKind::BoundNoRow},
};
// Stops the build when a row is added or lost without this count being changed.
static_assert(row_count(kMethods) == 32, "31 method rows and the destroy");

// Offset from the start of the whole instance: where this class's part begins, plus the field's
// place inside it.
#define MD(field) static_cast<int32_t>(kMeasuredDocOffset + offsetof(MeasuredDocPart, field))
constexpr AttrSpec kAttributes[] = {
    {ARG_FOOTNOTES_PENDING, MD(footnotes_pending), ATTR_PLAIN, AT_INT},
};
#undef MD

}  // namespace

Status measured_doc_define_class(ClassRequest* request) {
  // Static storage keeps the specification valid after class_define returns. The instance size
  // covers the whole chain of parts, the inherited ones included.
  static constexpr ClassSpec kSpec = {.family = "MEASURED",
                                      .class_name = "DOC",
                                      .parent = "MARKUP.DOCUMENT",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = kMeasuredDocChainSize};
  return class_define(request, kSpec);
}

}  // namespace qor::measured
