// Whole documents: initialisation (5162), the body's start (805) and every
// document's end (806), the event that opens a document (5286), the file
// open (708) and stream change (494), and the starts of the six companion
// files: contents and pages (1024), frame (900), stylesheet (3171), code
// (2582) and data (3036). Each frames the file's text with the tagset's
// events; the end keeps the style value stack and the style scopes in step
// with what the start wrote.
#include <cmath>
#include <cstring>
#include <string>

#include "common/abi/event_record.h"
#include "common/abi/output.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "tagset/document/tagset_document.h"
#include "tagset/document/tagset_document_fire.h"

namespace qor::tagset {

namespace {

// This and the two constants after it that begin with kStyleEntry are indexes into the document's
// style_record array.
constexpr int32_t kStyleEntryValue83 = 83;
constexpr int32_t kStyleEntryValue139 = 139;
constexpr int32_t kStyleEntryFrameLayout = 121;
// The longest call text load_function passes on, in characters.
constexpr int32_t kWindowLoadMax = 25;
// How often the stylesheet start offers the owner its address.
constexpr int32_t kAddressAttempts = 3;
constexpr char kEpilogue[] = "EPILOGUE";
constexpr char kPrologue[] = "PROLOGUE";

// The insert points at the text without copying it, so the text must outlive the message call.
TextInsert insert_of(std::string_view t) {
  return TextInsert{t.data(), static_cast<uint32_t>(t.size()), 0};
}

// A companion file's start or open on a document without an owner.
Status no_owner(int32_t method) {
  char digits[16];
  const int32_t n = int_to_text(method, digits);
  message_issue(990, 365, {TextInsert{digits, static_cast<uint32_t>(n), 0}});
  return ST_ARG_REJECTED;
}

// Opens a style scope tagged with a context method. load_function closes its scope with the same
// context number it opened it with.
Status style_scope(void* self, int32_t context, std::string_view element) {
  ArgRecord r[3] = {arg_int(ARG_SCOPE_FLAG, 1), arg_int(ARG_CONTEXT_METHOD, context),
                    text_arg(ARG_STYLE_ELEMENT, element)};
  return invoke_method(self, nullptr, MID_STYLE_PUSH, 3, r);
}

Status style_scope_end(void* self, int32_t context) {
  ArgRecord r = arg_int(ARG_CONTEXT_METHOD, context);
  return invoke_method(self, nullptr, MID_STYLE_POP, 1, &r);
}

// Shared by the starts, which pass PROLOGUE, and by finish_events, which passes EPILOGUE.
Status prologue(void* self, const char* which) {
  ArgRecord r = arg_text(0, which);
  return invoke_method(self, nullptr, MID_PROLOGUE, 1, &r);
}

// The two style-derived values: the integer part of a finite double that
// style attribute 83 points to, and the integer of attribute 139.
void keep_style_values(GenericDocumentPart* g) {
  // Both values are cleared first, so a document without a style record ends up with zeros and not
  // with what an earlier call left.
  g->style_value_83 = 0;
  g->style_value_139 = 0;
  const ArgRecord* style = g->style_record;
  if (style == nullptr) return;
  const ArgRecord& a = style[kStyleEntryValue83];
  if (a.type == AT_POINTER && a.as_ptr() != nullptr) {
    const double v = *static_cast<const double*>(a.as_ptr());
    // Casting a double outside the int range is undefined, so infinities, NaN and large values
    // leave the zero in place. The cast drops the fraction: 12.7 gives 12.
    if (std::isfinite(v) && std::fabs(v) < 2147483647.0)
      g->style_value_83 = static_cast<int32_t>(v);
  }
  g->style_value_139 = style[kStyleEntryValue139].as_int();
}

// The styles embedded in the head when there is no stylesheet link.
Status embedded_styles(void* self, std::string_view link) {
  // Styles are embedded when the link is empty and the document asks for embedding; a linked
  // stylesheet rules them out.
  if (!link.empty() || doc_part(self)->embed_stylesheet == 0) return ST_OK;
  TRY(fire(self, EV_EMBEDDED_STYLESHEET));
  ArgRecord zero = arg_int(0, 0);
  TRY(invoke_method(self, nullptr, MID_STYLES, 1, &zero));
  return fire(self, EV_EMBEDDED_STYLESHEET, {}, Part::Finish);
}

// The load functions of the graphs in one function scope.
Status load_function(void* self, int32_t event, const char* element, int32_t n) {
  // The scope surrounds the event, so it is opened before the event's start and closed after its
  // finish. With n at zero the function is still written, with no calls in it.
  TRY(style_scope(self, MID_DOC_START, element));
  TRY(fire(self, event));
  for (int32_t i = 1; i <= n; ++i) {
    // Graph 1 gives "windowLoad_1()", 14 characters. The longest positive int has ten digits,
    // which makes 11 + 10 + 2 = 23, so the cap of 25 cuts nothing.
    char call[kWindowLoadMax + 16] = "windowLoad_";
    int32_t length = static_cast<int32_t>(std::strlen(call));
    length += int_to_text(i, call + length);
    std::memcpy(call + length, "()", 2);
    length = min_int(length + 2, kWindowLoadMax);
    TRY(fire(self, EV_WINDOWLOAD,
             {arg_text(ARG_VALUE, call, static_cast<uint32_t>(length)), one_call()}));
  }
  TRY(fire(self, event, {}, Part::Finish));
  return style_scope_end(self, MID_DOC_START);
}

}  // namespace

// 5162: the tagset's "initialize" event and, with setting 6766 = 1, its
// "common_attrs" event run on a record of the document's variables.
Status tagset_document_initialize(void* self, const BindingData* data, int32_t, int32_t,
                                  ArgRecord*) {
  TRY(fire_named(self, "initialize", {one_call()}));
  if (doc_part(self)->setting_6766 != 1) return ST_OK;
  // The record comes from the document's pool and is returned to it below with the same size.
  auto* record = static_cast<EventVariableRecord*>(
      pool_alloc(doc_generic(self)->allocator, sizeof(EventVariableRecord), 0));
  if (record == nullptr) return ST_NO_MEMORY;
  // Zeroed so that slots which nothing below fills do not hold stray pool bytes.
  std::memset(record, 0, sizeof *record);
  event_record_document_fill(self, data, record);
  // Set after the fill, so this event name stands whatever the fill put in the slot.
  record->slot[ES_EVENT_NAME] = arg_text(EVK_EVENT_NAME, "common_attrs");
  ArgRecord pointer = arg_pointer(0, record);
  // The status is dropped on purpose of flow: the output step below runs whether or not this
  // contribution succeeds.
  invoke_method(self, nullptr, MID_HOOK_CONTRIBUTE, 1, &pointer);
  if (void* owner = doc_generic(self)->owner; owner != nullptr) {
    std::string_view texts[4];
    owner_texts(owner, {EVK_OWNER_2610, EVK_OWNER_4020, EVK_OWNER_5209, EVK_OWNER_2834}, texts);
    constexpr int16_t kKeys[4] = {EVK_OWNER_2610, EVK_OWNER_4020, EVK_OWNER_5209, EVK_OWNER_2834};
    // The four owner texts take slots 205 to 208 in the order of kKeys. Texts the lookup did not
    // deliver are empty, as its status is not tested.
    for (int32_t i = 0; i < 4; ++i) record->slot[205 + i] = text_arg(kKeys[i], texts[i]);
  }
  ArgRecord output[3] = {arg_ref(0, record, kEventRecordSlots), arg_ref(0, nullptr, 0),
                         arg_int(0, 1)};
  // The status is kept rather than returned at once, because the record has to go back to the pool
  // first.
  const Status s = invoke_method(self, nullptr, MID_HOOK_OUTPUT, 3, output);
  pool_free(doc_generic(self)->allocator, record, sizeof(EventVariableRecord), 0);
  return s;
}

// 805: the head of the body document, and its body opened.
Status tagset_document_start(void* self, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  // The parent's start runs before anything is read or written here, so the style values are taken
  // from the style record in place after it.
  TRY(parent(self, data, MID_DOC_START, count, args));
  GenericDocumentPart* g = doc_generic(self);
  keep_style_values(g);
  void* owner = g->owner;
  std::string_view css_address, css_path, code_link;
  if (owner != nullptr) {
    // With an owner the links and the style setting come from its attributes, read in one call;
    // the caller's arguments supply them only in the branch without one.
    ArgRecord r[4] = {arg_empty(ARG_CSS_ADDRESS, AT_TEXT), arg_empty(ARG_CSS_PATH, AT_TEXT),
                      arg_empty(ARG_CODE_ADDRESS, AT_TEXT), arg_empty(ARG_STYLE_OFF, AT_INT)};
    TRY(object_get_attributes(owner, 4, r));
    css_address = record_text_of(r[0]);
    css_path = record_text_of(r[1]);
    code_link = record_text_of(r[2]);
    g->setting_2342 = r[3].as_int();
    // The code path stands in when the owner has no code address.
    if (code_link.empty()) {
      std::string_view path;
      TRY(owner_texts(owner, {ARG_CODE_PATH}, &path));
      code_link = path;
    }
  } else {
    css_address = last_text(count, args, ARG_CSS_ADDRESS);
    css_path = last_text(count, args, ARG_CSS_PATH);
    // The present setting serves as the default, so a caller that does not pass it leaves it
    // unchanged.
    g->setting_2342 = last_int(count, args, ARG_STYLE_OFF, g->setting_2342);
    // A document without an owner fires "initialize" here itself; an owned one does not do so in
    // this method.
    TRY(fire_named(self, "initialize", {one_call()}));
  }
  const std::string_view css_link = css_address.empty() ? css_path : css_address;
  // Tested before the top matter, so the dynamic event goes out even when the head is left out.
  if (g->dynamic != 0) TRY(fire(self, EV_DYNAMIC, {one_call()}));
  // With no top matter neither the head nor the body is opened. end_steps later makes up for this
  // through skipped_top when an owned document still writes its bottom.
  if (g->no_top_matter != 0) return fire(self, EV_NO_TOP, {one_call()});
  std::string_view head[3];  // meta, head text, title
  if (owner != nullptr)
    TRY(owner_texts(owner, {ARG_META_TEXT, ARG_HEAD_TEXT, ARG_DOC_TITLE}, head));
  // Opens the "doc" event, which stays open until finish_events closes it, so the rest of the head
  // falls inside it.
  TRY(invoke_method(self, nullptr, MID_DOC_EVENT, count, args));
  TRY(prologue(self, kPrologue));
  TRY(fire(self, EV_DOC_HEAD, {text_arg(ARG_VALUE, head[1])}));
  TRY(fire(self, EV_DOC_META, {text_arg(ARG_VALUE, head[0]), one_call()}));
  TRY(fire(self, EV_AUTH_OPER, {one_call()}));
  TRY(fire(self, EV_DOC_TITLE,
           {arg_int(ARG_POST_PASS, 0), text_arg(ARG_VALUE, head[2]), one_call()}));
  TRY(fire(self, EV_STYLESHEET_LINK, {text_arg(ARG_URL, css_link), one_call()}));
  TRY(embedded_styles(self, css_link));
  if (owner != nullptr) {
    if (!code_link.empty())
      TRY(fire(self, EV_CODE_LINK, {text_arg(ARG_URL, code_link), one_call()}));
    int32_t graphs = 0;
    // The scripts are written for an owned document, as the number of graphs is the owner's. Both
    // functions get one call per graph.
    TRY(owner_int(owner, ARG_GRAPH_COUNT, &graphs));
    TRY(fire(self, EV_JAVASCRIPT));
    TRY(load_function(self, EV_STARTUP_FUNCTION, "StartUpFunction", graphs));
    TRY(load_function(self, EV_SHUTDOWN_FUNCTION, "ShutdownFunction", graphs));
    TRY(fire(self, EV_JAVASCRIPT, {}, Part::Finish));
  }
  TRY(fire(self, EV_DOC_HEAD, {}, Part::Finish));
  // The body is left open for the document's content; finish_events closes it and then the doc
  // event.
  return fire(self, EV_DOC_BODY, {arg_text(ARG_STYLE_ELEMENT, "Body")});
}

// 5286: the document's "doc" event, and "graph_var_init" in a live step.
Status tagset_document_doc_event(void* self, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  TRY(fire(self, EV_DOC, {callers(count, args)}));
  const HostContext* context = host_context_get(self);
  if (context == nullptr || context->step_mode == nullptr || context->step_mode_length <= 0) {
    return ST_OK;
  }
  constexpr std::string_view kLive = "LIVE";
  const std::string_view mode(context->step_mode, static_cast<size_t>(context->step_mode_length));
  // The mode may be shortened: "L" or "LIV" matches, while "LIVELY" is too long and "live" differs
  // in case. An empty mode would match too, but it has already returned above.
  if (mode.size() > kLive.size() || kLive.substr(0, mode.size()) != mode) return ST_OK;
  return fire_named(self, "graph_var_init", {one_call()});
}

namespace {

// The style value stack kept in step by document end.
void take_off(void* self, int32_t n) {
  // Taking off more than is there is reported, not returned as a failure. With one entry and n =
  // 2, the count goes from 1 to 0, then to -1, which flushes the output, issues the message and
  // resets the count to 0.
  TagsetDocumentPart* tp = doc_part(self);
  for (int32_t i = 0; i < n; ++i) {
    if (--tp->value_count < 0) {
      invoke_method(self, nullptr, MID_FLUSH, 0, nullptr);
      message_issue(580, 524);
      tp->value_count = 0;
    }
  }
}

void put_on(void* self, int32_t value) {
  TagsetDocumentPart* tp = doc_part(self);
  // On a full stack the value is dropped after the message, and the caller carries on as there is
  // no status.
  if (tp->value_count >= kValueStackSize) {
    invoke_method(self, nullptr, MID_FLUSH, 0, nullptr);
    message_issue(580, 523);
    return;
  }
  tp->value_stack[tp->value_count++] = value;
}

constexpr int32_t kScopeClose = 4;

// The matter the start did not write (no-bottom without no-top): its stack
// entries come off and its scopes close.
Status skipped_bottom(void* self, int32_t kind) {
  // Runs when an owned document wrote its top but not its bottom. The finish events that would
  // have removed these entries are not fired, so the counts per kind have to follow what the start
  // opened.
  TagsetDocumentPart* tp = doc_part(self);
  switch (kind) {
    case STREAM_BODY: {
      take_off(self, 1);
      // The body event accounts for a second entry only if the tagset defines it with some length.
      // The count is tested before the index so that a short event table is not read past its end.
      if (tp->event_table != nullptr && tp->event_count > EV_DOC_BODY &&
          tp->event_table[EV_DOC_BODY].length != 0) {
        take_off(self, 1);
      }
      return style_scope_end(self, kScopeClose);
    }
    case STREAM_CONTENTS:
    case STREAM_PAGES:
      // A contents or pages file gives up three entries and two scopes in all, the same totals
      // that skipped_top sets up for it.
      take_off(self, 2);
      TRY(style_scope_end(self, kScopeClose));
      take_off(self, 1);
      return style_scope_end(self, kScopeClose);
    case STREAM_FRAME:
    case STREAM_STYLESHEET:
      take_off(self, 1);
      return ST_OK;
    default:
      take_off(self, 2);
      return ST_OK;
  }
}

// The entries the unwritten top matter would have left (no-top without
// no-bottom), with their scopes, so that the finish parts find them.
Status skipped_top(void* self, int32_t kind) {
  // Runs when an owned document writes its bottom without its top. Finish events expect entries
  // and scopes from their starts, so one entry is put on for each start event that finish_events
  // will close.
  switch (kind) {
    case STREAM_BODY:
      put_on(self, 0);
      put_on(self, 1);
      return style_scope(self, MID_EVENT, "Body");
    case STREAM_CONTENTS:
    case STREAM_PAGES: {
      const char* element = kind == STREAM_CONTENTS ? "Contents" : "Pages";
      put_on(self, 0);
      put_on(self, 1);
      TRY(style_scope(self, MID_EVENT, element));
      put_on(self, 1);
      return style_scope(self, MID_EVENT, element);
    }
    case STREAM_FRAME:
    case STREAM_STYLESHEET:
      put_on(self, 0);
      return ST_OK;
    default:
      put_on(self, 0);
      put_on(self, 0);
      return ST_OK;
  }
}

// Finishes run in the reverse order of the starts, so nested output closes from the inside. A
// companion file without an owner writes nothing, because its start was refused too.
Status finish_events(void* self, int32_t kind, int32_t count, ArgRecord* args) {
  const bool owned = doc_generic(self)->owner != nullptr;
  switch (kind) {
    case STREAM_STYLESHEET:
      return owned ? fire(self, EV_STYLESHEET, {}, Part::Finish) : ST_OK;
    case STREAM_FRAME:
      if (!owned) return ST_OK;
      TRY(fire(self, EV_TOP_FILE, {}, Part::Finish));
      // Closes the scope that the frame start left open.
      return style_scope_end(self, kScopeClose);
    case STREAM_CODE:
    case STREAM_DATA: {
      if (!owned) return ST_OK;
      const bool code = kind == STREAM_CODE;
      TRY(fire(self, code ? EV_CODE_BODY : EV_DATA_BODY, {}, Part::Finish));
      return fire(self, code ? EV_CODE_FILE : EV_DATA_FILE, {}, Part::Finish);
    }
    case STREAM_CONTENTS:
    case STREAM_PAGES:
      if (!owned) return ST_OK;
      TRY(fire(self, EV_CONTENTS_LIST, {}, Part::Finish));
      TRY(fire(self, EV_CONTENTS_BODY, {}, Part::Finish));
      return fire(self, EV_CONTENTS, {}, Part::Finish);
    default:
      // The epilogue comes first, while the body is still open. This branch also serves unowned
      // documents and any kind not listed above.
      TRY(prologue(self, kEpilogue));
      TRY(fire(self, EV_DOC_BODY, {callers(count, args)}, Part::Finish));
      return fire(self, EV_DOC, {callers(count, args)}, Part::Finish);
  }
}

// Steps before the parent's end; the first failure ends them.
Status end_steps(void* self, int32_t count, ArgRecord* args) {
  GenericDocumentPart* g = doc_generic(self);
  // Each open layout level is closed once; a failing close stops the loop.
  const int32_t levels = g->open_layout_count + 1;
  for (int32_t i = 0; i < levels && g->open_layout_count >= 0; ++i) {
    std::string_view text;
    if (g->owner != nullptr) owner_texts(g->owner, {ARG_LAYOUT_TEXT}, &text);
    // Each level still open is reported before it is closed. The layout text is empty when there
    // is no owner or its lookup fails.
    message_issue(580, 1070, {insert_of(text)});
    TRY(invoke_method(self, nullptr, MID_LAYOUT_END, 0, nullptr));
  }
  const bool no_top = g->no_top_matter != 0, no_bottom = g->no_bottom_matter != 0;
  const bool owned = g->owner != nullptr;
  // The no-bottom event takes the place of all finish events. When the top was left out as well,
  // there is nothing on the stack to correct.
  if (no_bottom) {
    if (!no_top && owned) TRY(skipped_bottom(self, g->file_kind));
    return fire(self, EV_NO_BOTTOM, {one_call()});
  }
  // Must come before finish_events, which relies on these entries and scopes.
  if (no_top && owned) TRY(skipped_top(self, g->file_kind));
  return finish_events(self, g->file_kind, count, args);
}

}  // namespace

// 806: the end of any document; the parent's end always runs, and the
// first failure of the steps before it is what the method returns.
Status tagset_document_end(void* self, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  // The status is stored instead of returned, so that a failed step cannot keep the parent's end
  // from running.
  const Status steps = end_steps(self, count, args);
  const Status s = parent(self, data, MID_DOC_END, count, args);
  return steps < 0 ? steps : s;
}

// --- the output files

namespace {

// The owner's path and address attributes of each file kind (none for the
// body and the stylesheet) and its title attribute.
struct FileKeys {
  int16_t path, address, title;
};
// Indexed by file kind, which starts at 1, so row 0 is a filler. The rows must stay in the order
// of the stream numbers, and a path key of zero means that the owner's attributes are not set on
// opening.
constexpr FileKeys kFileKeys[kStreamCount + 1] = {
    {0, 0, 0}, {0, 0, ARG_DOC_TITLE}, {3040, 3041, 3075}, {3038, 3039, 3074}, {971, 3042, 3076},
    {0, 0, 0}, {2139, 2651, 3070},    {268, 3037, 3072}};

int32_t kind_of(void* self) {
  const int32_t kind = doc_generic(self)->file_kind;
  // A kind outside the table counts as the body, which keeps every index into kFileKeys that comes
  // from here within range.
  return kind >= 1 && kind <= kStreamCount ? kind : STREAM_BODY;
}

// The address of this document's file, by the owner's 1992.
Status file_address(void* self, bool with_mode, std::string_view* out) {
  // Record 0 receives the address. The caller must have checked that there is an owner, as the
  // method is invoked on it.
  ArgRecord r[3] = {arg_text(0, nullptr, 0), arg_object(ARG_FOR_DOCUMENT, self),
                    arg_int(ARG_ADDRESS_MODE, 0)};
  // Changes the order of the last two records, so that the mode comes before the document.
  if (with_mode) std::swap(r[1], r[2]);
  TRY(invoke_method(doc_generic(self)->owner, nullptr, MID_BODY_RELATIVE, 3, r));
  *out = record_text_of(r[0]);
  return ST_OK;
}

}  // namespace

// 708: the file is opened; the owner learns where a companion file lives.
Status tagset_document_open_file(void* self, const BindingData* data, int32_t, int32_t count,
                                 ArgRecord* args) {
  GenericDocumentPart* g = doc_generic(self);
  const int32_t kind = kind_of(self);
  // Checked before the parent's open, so a companion file without an owner is refused before the
  // parent does anything. A body document may go without one.
  if (kind != STREAM_BODY && g->owner == nullptr) return no_owner(MID_OPEN_FILE);
  TRY(parent(self, data, MID_OPEN_FILE, count, args));
  if (kind == STREAM_BODY) return ST_OK;
  std::string_view address;
  TRY(file_address(self, false, &address));
  // The address may live in the owner's storage, which the set below
  // replaces: keep a copy.
  const std::string kept(address);
  const FileKeys& keys = kFileKeys[kind];
  // The stylesheet has no keys in the table and skips this; its address is set by its own start
  // method. The notice below is sent either way.
  if (keys.path != 0) {
    ArgRecord set[2] = {text_arg(keys.path, text_of(g->file_path)), text_arg(keys.address, kept)};
    TRY(object_set_attributes(g->owner, 2, set));
  }
  ArgRecord notice = text_arg(0, kept);
  return invoke_method(self, nullptr, MID_ADDRESS_NOTICE, 1, &notice);
}

// 494: the tagset hears of the new stream when the document asks for it.
Status tagset_document_stream_change(void* self, const BindingData* data, int32_t, int32_t count,
                                     ArgRecord* args) {
  // The notice needs the document's setting, a stream number other than zero and a tagset. If it
  // fails, the failure is reported and the parent's change still goes ahead.
  if (doc_generic(self)->stream_change_notice != 0) {
    const int32_t stream = last_int(count, args, ARG_FILE_KIND, 0);
    void* tagset = doc_part(self)->tagset;
    if (stream != 0 && tagset != nullptr) {
      ArgRecord r = arg_int(0, stream);
      const Status s = invoke_method(tagset, nullptr, MID_NOOP_5045, 1, &r);
      if (s < 0) host_status_report(nullptr, s);
    }
  }
  return parent(self, data, MID_STREAM_CHANGE, count, args);
}

// 2582 and 3036: a code or a data file's head and its body opened.
Status tagset_document_code_data_start(void* self, const BindingData* data, int32_t number,
                                       int32_t count, ArgRecord* args) {
  GenericDocumentPart* g = doc_generic(self);
  if (g->owner == nullptr) return no_owner(number);
  // The parent is called with the general document start, not with the code or data number this
  // method was entered by.
  TRY(parent(self, data, MID_DOC_START, count, args));
  TRY(owner_int(g->owner, ARG_STYLE_OFF, &g->setting_2342));
  std::string_view css[2];
  Status s = owner_texts(g->owner, {ARG_CSS_ADDRESS, ARG_CSS_PATH}, css);
  // Returns the lookup's failure, or its success status when there is no top matter to write.
  if (s < 0 || g->no_top_matter != 0) return s;
  const std::string_view link = css[0].empty() ? css[1] : css[0];
  // The two kinds differ in their event numbers and title key alone, so this flag picks between
  // each pair below.
  const bool code = number == MID_CODE_START;
  std::string_view head[3];
  TRY(owner_texts(g->owner,
                  {ARG_META_TEXT, ARG_HEAD_TEXT, kFileKeys[code ? STREAM_CODE : STREAM_DATA].title},
                  head));
  TRY(fire(self, code ? EV_CODE_FILE : EV_DATA_FILE));
  TRY(fire(self, code ? EV_CODE_HEAD : EV_DATA_HEAD, {text_arg(ARG_VALUE, head[1])}));
  TRY(fire(self, code ? EV_CODE_META : EV_DATA_META, {text_arg(ARG_VALUE, head[0]), one_call()}));
  TRY(fire(self, code ? EV_CODE_AUTH_OPER : EV_DATA_AUTH_OPER, {one_call()}));
  TRY(fire(self, code ? EV_CODE_TITLE : EV_DATA_TITLE, {one_call(), text_arg(ARG_VALUE, head[2])}));
  TRY(fire(self, code ? EV_CODE_STYLESHEET_LINK : EV_DATA_STYLESHEET_LINK,
           {one_call(), text_arg(ARG_URL, link)}));
  TRY(fire(self, code ? EV_CODE_HEAD : EV_DATA_HEAD, {}, Part::Finish));
  // The file event and this body event stay open; finish_events closes the body first and then the
  // file.
  return fire(self, code ? EV_CODE_BODY : EV_DATA_BODY);
}

// 3171: the stylesheet file's styles; the owner gets the file's address
// when it has none yet.
Status tagset_document_stylesheet_start(void* self, const BindingData*, int32_t, int32_t,
                                        ArgRecord*) {
  void* owner = doc_generic(self)->owner;
  if (owner == nullptr) return no_owner(MID_STYLESHEET_START);
  // Left open here and finished by finish_events at the document's end.
  TRY(fire(self, EV_STYLESHEET));
  ArgRecord zero = arg_int(0, 0);
  TRY(invoke_method(self, nullptr, MID_STYLES, 1, &zero));
  std::string_view known;
  TRY(owner_texts(owner, {ARG_CSS_ADDRESS}, &known));
  // An address the owner already has is kept, and no notice is sent for it.
  if (!known.empty()) return ST_OK;
  std::string_view address;
  TRY(file_address(self, true, &address));
  if (address.empty()) return ST_OK;
  const std::string kept(address);
  Status s = ST_OK;
  // An attempt counts as successful when both the setting and the notice go through; if either
  // fails, both are done again. After three failures the message is issued and the last failure is
  // returned.
  for (int32_t attempt = 0; attempt < kAddressAttempts; ++attempt) {
    ArgRecord set = text_arg(ARG_CSS_ADDRESS, kept);
    s = object_set_attributes(owner, 1, &set);
    if (s >= 0) {
      ArgRecord notice = text_arg(0, kept);
      s = invoke_method(owner, nullptr, MID_ADDRESS_NOTICE, 1, &notice);
    }
    if (s >= 0) return s;
  }
  char digits[16];
  const int32_t n = int_to_text(kAddressAttempts, digits);
  message_issue(990, 366, {TextInsert{digits, static_cast<uint32_t>(n), 0}});
  return s;
}

namespace {

// Serves both contents and pages; the kind selects the title key and the style element names. It
// uses the owner without testing it, so the caller has to do that first.
Status contents_steps(void* self, int32_t kind) {
  GenericDocumentPart* g = doc_generic(self);
  keep_style_values(g);
  ArgRecord r[4] = {arg_empty(ARG_STYLE_OFF, AT_INT), arg_empty(ARG_CSS_ADDRESS, AT_TEXT),
                    arg_empty(ARG_CSS_PATH, AT_TEXT), arg_empty(ARG_CODE_ADDRESS, AT_TEXT)};
  TRY(object_get_attributes(g->owner, 4, r));
  g->setting_2342 = r[0].as_int();
  const std::string_view css_link =
      record_text_of(r[1]).empty() ? record_text_of(r[2]) : record_text_of(r[1]);
  std::string_view code_link = record_text_of(r[3]);
  if (code_link.empty()) TRY(owner_texts(g->owner, {ARG_CODE_PATH}, &code_link));
  // As in the body's start, the dynamic event is sent before the top matter is ruled out, but here
  // no event marks the missing top.
  if (g->dynamic != 0) TRY(fire(self, EV_DYNAMIC, {one_call()}));
  if (g->no_top_matter != 0) return ST_OK;
  std::string_view head[3];
  TRY(owner_texts(g->owner, {ARG_META_TEXT, ARG_HEAD_TEXT, kFileKeys[kind].title}, head));
  TRY(fire(self, EV_CONTENTS));
  TRY(prologue(self, kPrologue));
  TRY(fire(self, EV_CONTENTS_HEAD, {text_arg(ARG_VALUE, head[1])}));
  TRY(fire(self, EV_DOC_META, {one_call(), text_arg(ARG_VALUE, head[0])}));
  TRY(fire(self, EV_CONTENT_TITLE, {one_call(), text_arg(ARG_VALUE, head[2])}));
  TRY(fire(self, EV_CONTENTS_AUTH_OPER, {one_call()}));
  TRY(fire(self, EV_CONTENTS_STYLESHEET_LINK, {one_call(), text_arg(ARG_URL, css_link)}));
  TRY(embedded_styles(self, css_link));
  if (!code_link.empty()) TRY(fire(self, EV_CODE_LINK, {one_call(), text_arg(ARG_URL, code_link)}));
  // The head closes here, while the body and list events below stay open. finish_events ends them
  // in the order list, body, contents.
  TRY(fire(self, EV_CONTENTS_HEAD, {}, Part::Finish));
  const bool contents = kind == STREAM_CONTENTS;
  TRY(fire(self, EV_CONTENTS_BODY, {arg_text(ARG_STYLE_ELEMENT, contents ? "Contents" : "Pages")}));
  TRY(fire(self, EV_CONTENTS_TITLE,
           {arg_text(ARG_STYLE_ELEMENT, contents ? "Contenttitle" : "PagesTitle"), one_call()}));
  return fire(self, EV_CONTENTS_LIST,
              {arg_text(ARG_STYLE_ELEMENT, contents ? "Contents" : "Pages")});
}

}  // namespace

// 1024: a contents or pages file's head and its list opened; the owner
// hears of it in every case.
Status tagset_document_contents_start(void* self, const BindingData* data, int32_t, int32_t count,
                                      ArgRecord* args) {
  void* owner = doc_generic(self)->owner;
  if (owner == nullptr) return no_owner(MID_CONTENTS_START);
  // A failure is kept in s and not returned at once, so the owner still gets its notice below.
  // That notice carries an empty address, and its own status is dropped.
  Status s = parent(self, data, MID_DOC_START, count, args);
  if (s >= 0) s = contents_steps(self, kind_of(self));
  ArgRecord empty = arg_text(0, "", 0);
  invoke_method(owner, nullptr, MID_ADDRESS_NOTICE, 1, &empty);
  return s;
}

// 900: the frame file: its head and the frames of the body, contents and
// pages files in the order its layout asks. The scope it opens stays open
// until the document ends.
Status tagset_document_frame_start(void* self, const BindingData* data, int32_t, int32_t count,
                                   ArgRecord* args) {
  GenericDocumentPart* g = doc_generic(self);
  void* owner = g->owner;
  if (owner == nullptr) return no_owner(MID_FRAME_START);
  TRY(parent(self, data, MID_DOC_START, count, args));
  if (g->style_object != nullptr) TRY(attr_set_int(g->style_object, ARG_STYLE_OFF, 0));
  // The caller's arguments go along with the push. It is sent through parent, unlike in
  // style_scope, which invokes the method on the document itself.
  ArgRecord scope[3] = {arg_int(ARG_SCOPE_FLAG, 1), arg_int(ARG_CONTEXT_METHOD, MID_FRAME_START),
                        callers(count, args)};
  TRY(parent(self, data, MID_STYLE_PUSH, 3, scope));
  char layout = 0;
  if (const ArgRecord* style = g->style_record; style != nullptr) {
    // Only the first character of the style's layout text counts, in either case. Zero is left
    // when there is no style record or the text is empty.
    const std::string_view t = record_text_of(style[kStyleEntryFrameLayout]);
    if (!t.empty())
      layout = static_cast<char>(t[0] >= 'A' && t[0] <= 'Z' ? t[0] - 'A' + 'a' : t[0]);
  }
  // Layout t gives split 1, position f and the body last; b gives 1, l and the body first; l or no
  // layout gives 2, f and the body last. Another letter, such as r, gives 2, l and the body first.
  const char* split = layout == 't' || layout == 'b' ? "1" : "2";
  const char* position = layout == 0 || layout == 't' || layout == 'l' ? "f" : "l";
  const bool body_last = layout == 0 || layout == 't' || layout == 'l';
  if (g->dynamic != 0) TRY(fire(self, EV_DYNAMIC, {one_call()}));
  // Leaving out the top matter drops the file and head events, but the frames below are written
  // all the same.
  if (g->no_top_matter == 0) {
    std::string_view head[3];
    TRY(owner_texts(owner, {ARG_META_TEXT, ARG_HEAD_TEXT, kFileKeys[STREAM_FRAME].title}, head));
    TRY(fire(self, EV_TOP_FILE));
    TRY(fire(self, EV_TOP_HEAD, {text_arg(ARG_VALUE, head[1])}));
    TRY(fire(self, EV_TOP_META, {text_arg(ARG_VALUE, head[0]), one_call()}));
    TRY(fire(self, EV_TOP_TITLE, {one_call(), text_arg(ARG_VALUE, head[2])}));
    TRY(fire(self, EV_TOP_HEAD, {}, Part::Finish));
  }
  std::string_view paths[3];  // pages path, body base, contents path
  TRY(owner_texts(owner, {ARG_PAGES_PATH, ARG_BODY_BASE, ARG_CONTENTS_PATH}, paths));
  std::string_view addresses[3];  // body, contents, pages
  // The keys 3041 and 3039 are the address keys in rows 2 and 3 of kFileKeys, which
  // tagset_document_open_file sets on the owner when those files are opened. The order here
  // differs from that of paths above.
  TRY(owner_texts(owner, {ARG_BODY_ADDRESS, 3041, 3039}, addresses));
  const ArgRecord pages = text_arg(ARG_FRAME_PAGES, paths[0]);
  const ArgRecord base = text_arg(ARG_FRAME_BASE, paths[1]);
  const ArgRecord contents = text_arg(ARG_FRAME_CONTENTS, paths[2]);
  const ArgRecord frame = arg_int(ARG_KEEP_SCOPE, 1);
  TRY(fire(self, EV_TOP_CODE,
           {arg_text(ARG_FRAME_SPLIT, split), arg_text(ARG_FRAME_POSITION, position), pages, base,
            contents}));
  // Written once as a lambda because the body frame comes either before or after the other two,
  // with the same records each time.
  auto body_frame = [&] {
    return fire(self, EV_BODY_FRAME, {frame, one_call(), text_arg(ARG_URL, addresses[0]), pages});
  };
  if (!body_last) TRY(body_frame());
  TRY(fire(self, EV_CONTENT_FRAME, {frame, one_call(), text_arg(ARG_URL, addresses[1]), contents}));
  TRY(fire(self, EV_PAGES_FRAME,
           {frame, one_call(), text_arg(ARG_URL, addresses[2]), pages, contents}));
  if (body_last) TRY(body_frame());
  // The finish repeats the three path records but not the split and position. The top file event
  // remains open until finish_events.
  return fire(self, EV_TOP_CODE, {pages, base, contents}, Part::Finish);
}

}  // namespace qor::tagset
