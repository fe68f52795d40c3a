// Style scopes (803/804), document start and end (805/806), text
// preparation (918) and layout end (2748) of the generic document, the
// small style object whose attributes set-up fills (1879 style switch, 486
// style mode) and the style-sheet object that writes a document's styles.
//
// A scope's style record is the enclosing scope's (the document's base
// record outside any) with the entries of the element the scope names laid
// on top; the current style record is the innermost scope's.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/abi/css.h"
#include "common/abi/easel.h"
#include "common/abi/inline_element.h"
#include "common/abi/measured.h"
#include "common/abi/output.h"
#include "common/abi/style_template.h"
#include "common/abi/tagset_oda.h"
#include "common/abi/vocabulary.h"
#include "common/colour.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/document/document_scopes.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {

namespace {

// Both sides are put in upper case before comparing, so "body" and "BODY" name one element.
// Describing, opening a scope and the default style test all go through this, so they agree on
// what counts as the same element.
bool same_name(std::string_view a, std::string_view b) {
  return upper(a) == upper(b);
}

// Answers the first match in the order described, or null. Elements are appended to a deque and
// not removed while the document lives, so the pointer stays good when further elements are
// described.
const StyleElement* element_named(DocumentScopes* d, std::string_view name) {
  for (const StyleElement& e : d->elements) {
    if (same_name(e.name, name)) return &e;
  }
  return nullptr;
}

// Whether a holder retained the record (its use count is above 0).
bool in_use(const StyleRecord& r) {
  const ArgRecord& count = r[kStyleSlotUseCount];
  return count.type == AT_INT && count.as_int() > 0;
}

// The record a new scope starts from and the one current after a pop. With no scope open it is the
// base record, so the answer is not null.
ArgRecord* top_record(DocumentScopes* d) {
  return d->scopes.empty() ? d->base.data() : d->scopes.back()->data();
}

}  // namespace

DocumentScopes* document_scopes(void* document) {
  GenericDocumentPart* part = document_part(document);
  // Made when first asked for, so calling this on a document without scopes allocates the state.
  // Code that must not do that tests scope_state itself, as stylesheet_write does.
  if (part->scope_state == nullptr) part->scope_state = new DocumentScopes();
  return static_cast<DocumentScopes*>(part->scope_state);
}

void document_scopes_release(GenericDocumentPart* part) {
  auto* d = static_cast<DocumentScopes*>(part->scope_state);
  if (d == nullptr) return;
  if (d->env_manager != nullptr) destroy_object(d->env_manager);
  for (EventTable& t : d->tables) destroy_object(t.object);
  // The part's style_record may point into the state about to be deleted, either at the base
  // record or at a scope still open. It is cleared in those cases so that it does not dangle; a
  // pointer to a record held elsewhere is left as it is.
  if (part->style_record == d->base.data()) part->style_record = nullptr;
  for (const std::unique_ptr<StyleRecord>& r : d->scopes) {
    if (part->style_record == r->data()) part->style_record = nullptr;
  }
  delete d;
  part->scope_state = nullptr;
}

Status document_style_describe(void* document, std::string_view element,
                               const std::vector<std::pair<int32_t, ArgRecord>>& entries) {
  DocumentScopes* d = document_scopes(document);
  StyleElement* e = const_cast<StyleElement*>(element_named(d, element));
  if (e == nullptr) {
    e = &d->elements.emplace_back();
    e->name.assign(element);
  }
  for (auto [number, value] : entries) {
    // Entry 0 and numbers past the record's end are refused here because document_style_push later
    // uses the number as an index without checking it. Entries ahead of the refused one have
    // already been added and stay.
    if (number < 1 || number >= kStyleRecordEntries) return ST_ARG_REJECTED;
    if (value.type == AT_TEXT) {
      // The record keeps a bare pointer, so the text is copied into a deque whose strings do not
      // move when more are added. In a vector, growth would move short strings and leave earlier
      // entries pointing at freed memory.
      const std::string& kept =
          d->texts.emplace_back(value.text() != nullptr ? value.text() : "", value.text_length());
      value = arg_text(value.key, kept.data(), static_cast<uint32_t>(kept.size()));
    } else if (value.type == AT_POINTER && value.length > 0) {
      // For a pointer the length counts doubles, not bytes: length 3 copies three numbers. Only
      // the pointer is exchanged, so type, key and length stay. A pointer with length 0 is kept as
      // the caller gave it.
      const auto* from = static_cast<const double*>(value.as_ptr());
      const std::vector<double>& kept = d->numbers.emplace_back(from, from + value.length);
      value.value.ptr = const_cast<double*>(kept.data());
    }
    // Appended even when the number is already there. Readers go through the list in order and let
    // the last one stand, so a later description overrides an earlier one.
    e->entries.emplace_back(number, value);
  }
  return ST_OK;
}

// 803 {380: element} (continuations followed): opens a scope with the
// element's entries over the enclosing scope's.
namespace {

// The entries of `record` that the template's settings give: the colours
// (as "#RRGGBB" texts), the font family and size, and the image paths.
void style_settings_apply(DocumentScopes* d, void* style, StyleRecord* record) {
  const StylePart* part = style_part_of_object(style);
  // Copies a text into the document's store, so the record does not depend on the template staying
  // alive. These copies are not reclaimed when the scope closes; they last until the scope state
  // is deleted.
  const auto text = [&](std::string_view t) -> std::string_view {
    return d->texts.emplace_back(t);
  };
  for (const StyleAttributeSetting* s = part->settings; s != nullptr; s = s->next) {
    if (s->rejected != 0) continue;
    switch (s->attribute) {
      case SA_COLOR:
      case SA_BACKGROUND_COLOR: {
        // Seven characters and the terminating null fill the buffer exactly: components 255, 128
        // and 0 give "#FF8000".
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", s->argument.colour[0],
                      s->argument.colour[1], s->argument.colour[2]);
        const std::string_view t = text(hex);
        (*record)[s->attribute == SA_COLOR ? kStyleSlotForeground : kStyleSlotBackground] =
            arg_text(0, t.data(), static_cast<uint32_t>(t.size()));
        break;
      }
      case SA_FONT_FAMILY:
        // A setting without a string leaves the family inherited from the record below instead of
        // blanking it.
        if (s->value.string != nullptr) {
          const std::string_view t =
              text(std::string_view(s->value.string->text, s->value.string->length));
          (*record)[kStyleSlotFontFamily] = arg_text(0, t.data(), static_cast<uint32_t>(t.size()));
        }
        break;
      case SA_FONT_SIZE:
        (*record)[kStyleSlotFontSize] = arg_double(0, s->number);
        break;
      case ATTR_STYLE_BACKGROUND_IMAGE:
      case SA_PRE_IMAGE:
      case SA_POST_IMAGE:
        if (s->value.string != nullptr) {
          const std::string_view t =
              text(std::string_view(s->value.string->text, s->value.string->length));
          const int32_t slot = s->attribute == SA_PRE_IMAGE    ? kStyleSlotPreImage
                               : s->attribute == SA_POST_IMAGE ? kStyleSlotPostImage
                                                               : kStyleSlotBackgroundImage;
          (*record)[slot] = arg_text(0, t.data(), static_cast<uint32_t>(t.size()));
        }
        break;
      // Other attributes have no entry filled from a template here, so the record keeps what it
      // had for them.
      default:
        break;
    }
  }
}

}  // namespace

// Later layers win: first a copy of the enclosing record, then the element's entries, then the
// template's settings. With an enclosing foreground of #000000, an element giving #FF0000 and a
// template giving 0, 0, 255, the scope's foreground is #0000FF.
Status document_style_push(void* object, const BindingData*, int32_t, int32_t count,
                           ArgRecord* args) {
  GenericDocumentPart* part = document_part(object);
  DocumentScopes* d = document_scopes(object);
  std::string_view element;
  void* overrides = nullptr;
  bool answer = false;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_SCOPE_ELEMENT) record_text(r, &element);
    if (r->key == ARG_STYLE_OVERRIDES && r->type == AT_OBJECT) overrides = r->as_ptr();
    // Only noted in this pass. The record to answer with does not exist until all arguments are
    // read, so a second scan fills it in at the end.
    if (r->key == ARG_STYLE_RESULT) answer = true;
  }
  // Records of closed scopes are used again before a new one is allocated. What a spare one still
  // holds does not matter, since the copy below overwrites it whole.
  std::unique_ptr<StyleRecord> made;
  if (!d->spare.empty()) {
    made = std::move(d->spare.back());
    d->spare.pop_back();
  } else {
    made = std::make_unique<StyleRecord>();
  }
  StyleRecord& next = *made;
  // This must come before the new record is pushed, while top_record still means the enclosing
  // scope. Texts are shared by pointer, not duplicated.
  std::memcpy(next.data(), top_record(d), sizeof next);
  // Uses of the enclosing scope's record are not this one's.
  next[kStyleSlotUseCount] = ArgRecord{};
  // An empty or unknown name still opens a scope, one that looks like its enclosing scope. A
  // caller can therefore pair each successful push with a pop without checking whether the element
  // exists.
  if (const StyleElement* e = element.empty() ? nullptr : element_named(d, element)) {
    for (const auto& [number, value] : e->entries) next[number] = value;
  }
  // The settings of a style template given with the push stand over the
  // enclosing scope's.
  if (overrides != nullptr) style_settings_apply(d, overrides, &next);
  // Only ownership moves. The record stays at its address, so `next` and any pointer to an outer
  // scope's record remain valid.
  d->scopes.push_back(std::move(made));
  part->style_record = d->scopes.back()->data();
  ++part->style_scope_depth;
  if (answer) {
    // The caller gets a copy, because the scope's own record may be overwritten by a later push
    // once this scope closes. Adding to the end of a deque leaves the copies handed out earlier in
    // place.
    d->kept.push_back(next);
    ArgScan out(count, args);
    for (ArgRecord* r = out.next(); r != nullptr; r = out.next()) {
      if (r->key == ARG_STYLE_RESULT) *r = arg_pointer(ARG_STYLE_RESULT, d->kept.back().data());
    }
  }
  return ST_OK;
}

// 804: closes the innermost scope; closing with none open changes nothing.
Status document_style_pop(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GenericDocumentPart* part = document_part(object);
  if (part->style_scope_depth <= 0) return ST_OK;
  --part->style_scope_depth;
  DocumentScopes* d = document_scopes(object);
  if (!d->scopes.empty()) {
    // A record with a use count above 0 still has a reader, so it is parked in `retained`, where
    // no push will overwrite it. One with no holder goes to `spare` at once. If a holder lets go
    // after the pop, the sweep below finds the count at 0 during this or a later pop and frees the
    // record for use.
    std::unique_ptr<StyleRecord> closed = std::move(d->scopes.back());
    d->scopes.pop_back();
    (in_use(*closed) ? d->retained : d->spare).push_back(std::move(closed));
    // Records released since their scope closed are free again.
    for (auto r = d->retained.begin(); r != d->retained.end();) {
      if (in_use(**r)) {
        ++r;
        continue;
      }
      // The pointer is moved out before its slot is erased. Erasing answers the next position, so
      // the loop does not step on by itself here, or it would skip a record.
      d->spare.push_back(std::move(*r));
      r = d->retained.erase(r);
    }
  }
  // Read after the closed scope has left the stack, so this is the enclosing scope's record, or
  // the base record after the outermost pop.
  part->style_record = top_record(d);
  return ST_OK;
}

// 805: nothing is written before the tagset's own start events; the base
// style record is current from here, and the document has started
// (attribute 708).
Status document_start(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GenericDocumentPart* part = document_part(object);
  // A record that is already current is left alone, so a scope opened before the start stays in
  // force.
  if (part->style_record == nullptr) part->style_record = top_record(document_scopes(object));
  part->started = 1;
  return ST_OK;
}

// 806: what the document wrote reaches its files.
Status document_end(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  // Ended: a driver's later close ends it no second time (attribute 708).
  document_part(object)->started = 0;
  // The document counts as ended even when the flush fails; the failure is reported through the
  // status.
  return document_streams_flush(object);
}

// 2747: a layout level opens; while one is open the document writes into
// layout containers (layout mode).
Status document_layout_start(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ++document_part(object)->open_layout_count;
  return ST_OK;
}

// 2748: the innermost open layout level ends.
Status document_layout_end(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GenericDocumentPart* part = document_part(object);
  if (part->open_layout_count >= 0) --part->open_layout_count;
  return ST_OK;
}

// 918 {0: text}, {396}, {1780}: the prepared text is the text itself; it
// stays valid for as long as the caller's text does.
Status document_prepare_text(void* object, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  std::string_view text;
  // The text is taken from the first record by position, whatever its key. The other arguments are
  // not looked at.
  if (args == nullptr || count < 1 || !record_text(&args[0], &text)) {
    host_message(990, 4, {std::to_string(MID_PREPARE_TEXT)});
    return ST_ARG_REJECTED;
  }
  GenericDocumentPart* part = document_part(object);
  part->prepared_text = TextInsert{text.data(), static_cast<uint32_t>(text.size()), 0};
  return ST_OK;
}

namespace {
// Attributes are read and written straight through the offsets listed in
// document_style_class_start. A field whose type changes needs its AT_INT row there changed too.
struct DocStylePart {
  int32_t style_off;   // 1879
  int32_t style_mode;  // 486
};

// The style-sheet object's 2049 {0: document}: each described element in
// its own scope, its class part asked of the document (1897).
Status stylesheet_write(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  void* document =
      args != nullptr && count > 0 && args[0].type == AT_OBJECT ? args[0].as_ptr() : nullptr;
  // A document with nothing described has nothing to write, which counts as success. Testing
  // scope_state directly avoids creating it just to find it empty.
  if (document == nullptr || document_part(document)->scope_state == nullptr) return ST_OK;
  DocumentScopes* d = document_scopes(document);
  // An index is used because the methods invoked below could describe another element, which would
  // invalidate a deque iterator. An element added that way is then written in its turn.
  for (size_t i = 0; i < d->elements.size(); ++i) {
    const std::string name = d->elements[i].name;
    ArgRecord scope[2] = {
        arg_int(ARG_CONTEXT_METHOD, MID_STYLES),
        arg_text(ARG_SCOPE_ELEMENT, name.data(), static_cast<uint32_t>(name.size()))};
    Status s = invoke_method(document, nullptr, MID_STYLE_PUSH, 2, scope);
    if (s < 0) return s;
    ArgRecord part[2] = {arg_int(0, 0), scope[1]};
    s = invoke_method(document, nullptr, MID_STYLE_PART, 2, part);
    // The scope is closed even when writing the part failed, otherwise the element's style would
    // stay current. The part's failure is reported ahead of one from the pop.
    const Status popped = invoke_method(document, nullptr, MID_STYLE_POP, 1, scope);
    if (s < 0) return s;
    if (popped < 0) return popped;
  }
  return ST_OK;
}
}  // namespace

void document_style_class_start() {
  static const AttrRow kRows[] = {
      host_attr_row(ARG_STYLE_OFF, offsetof(DocStylePart, style_off), ATTR_PLAIN, AT_INT),
      host_attr_row(ARG_STYLE_MODE, offsetof(DocStylePart, style_mode), ATTR_PLAIN, AT_INT)};
  host_class_define({"ZODIR", "DOC_STYLE", "RPX.RPX", sizeof(DocStylePart), nullptr, 0, kRows, 2});
}

// The object has no part of its own (size 0). What it writes comes entirely from the document
// passed to its one method.
void document_stylesheet_class_start() {
  static constexpr HostMethod kMethods[] = {{MID_STYLES, &stylesheet_write}};
  host_class_define({"ZODIR", "STYLESHEET", "RPX.RPX", 0, kMethods, 1});
}

}  // namespace qor::host

namespace qor::host {

namespace {

// The default style: its Body has a font and two colours.
struct DefaultEntry {
  int32_t slot;
  // Null marks a numeric entry, for which `number` is used instead.
  const char* text;
  double number;
};
constexpr DefaultEntry kDefaultBody[] = {
    {kStyleSlotFontFamily, "Arial, Helvetica, sans-serif", 0},
    {kStyleSlotFontSize, nullptr, 10},
    {kStyleSlotForeground, "#000000", 0},
    {kStyleSlotBackground, "#FFFFFF", 0},
};
// Matched without regard to case, so a described "BODY" takes the place of this default.
constexpr char kDefaultElement[] = "Body";

// The attribute ids the walk reports: the font and the two colours.
constexpr int32_t kFontAttributeId = 6033;       // FONT
constexpr int32_t kForegroundAttributeId = 666;  // FOREGROUND
constexpr int32_t kBackgroundAttributeId = 427;  // BACKGROUND

// Goes through the whole list so that the last entry for the slot wins, as it does when a scope is
// opened: size 10 followed by size 12 answers 12. Null when the slot was not described.
const ArgRecord* entry_of(const StyleElement& e, int32_t slot) {
  const ArgRecord* found = nullptr;
  for (const auto& [number, value] : e.entries) {
    if (number == slot) found = &value;
  }
  return found;
}

// "#RRGGBB" of a colour text, or false.
bool colour_hex(std::string_view text, char out[7]) {
  ColourValue value{};
  value.model = CM_RGBA;
  if (text.empty() ||
      colour_spec_parse(text.data(), static_cast<int32_t>(text.size()), &value, 0) == CK_UNKNOWN) {
    return false;
  }
  // Maps 0 to 1 onto 0 to 255 with rounding: 0.5 gives 127.5, rounded to 128, written "80".
  // Clamping keeps each component at two digits, which the fixed buffer and the seven-character
  // copy depend on.
  auto byte = [](double f) {
    return f <= 0 ? 0 : f >= 1 ? 255 : static_cast<int>(std::lround(f * 255));
  };
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", byte(value.c[0]), byte(value.c[1]),
                byte(value.c[2]));
  // Copies the seven characters without the terminating null, as `out` has no room for it.
  std::memcpy(out, buffer, 7);
  return true;
}

// Reports one element's font and colours to `method`.
Status walk_element(void* object, int32_t method, void* manager, const StyleElement& e) {
  HostString* name =
      host_string_intern(nullptr, e.name.data(), static_cast<uint32_t>(e.name.size()));
  // The manager is given the element's name before any callback, so a method that consults the
  // manager finds the element being reported.
  if (manager != nullptr) {
    ArgRecord element = arg_string(ARG_STYLE_ELEMENT_NAME, name);
    const Status s = object_set_attributes(manager, 1, &element);
    if (status_failed(s)) return s;
  }
  // The family decides whether a font is reported. An element with only a size or a weight makes
  // no font call.
  std::string_view family;
  if (const ArgRecord* r = entry_of(e, kStyleSlotFontFamily);
      r != nullptr && record_text(r, &family) && !family.empty()) {
    StyleFontValue font{};
    font.family = host_string_intern(nullptr, family.data(), static_cast<uint32_t>(family.size()));
    // Stands when the element has no usable size entry: size 0 in SU_PT.
    font.size = LengthValue{0, SU_PT, 0, 0};
    if (const ArgRecord* size = entry_of(e, kStyleSlotFontSize); size != nullptr) {
      if (size->type == AT_DOUBLE || size->type == AT_DIMENSION)
        font.size.value = size->as_double();
      if (size->type == AT_INT) font.size.value = size->as_int();
      // A dimension carries its unit in the record's length. A zero there means no unit was given,
      // so SU_PT stays, as it does for plain numbers.
      if (size->type == AT_DIMENSION && size->length != 0)
        font.size.unit = static_cast<int64_t>(size->length);
    }
    // A missing entry, or one that is not an integer, counts as 0.
    const auto code = [&](int32_t slot) {
      const ArgRecord* r = entry_of(e, slot);
      return r != nullptr && r->type == AT_INT ? r->as_int() : 0;
    };
    font.weight = code(kStyleSlotFontWeight);
    font.style = code(kStyleSlotFontStyle);
    font.width = code(kStyleSlotFontWidth);
    // The first record tells the method what the second one points to, a font here and a colour
    // below. The value is a local variable, so the method must copy whatever it wants to keep
    // after returning.
    ArgRecord call[2] = {arg_int(0, STYLE_WALK_FONT), arg_pointer(kFontAttributeId, &font)};
    const Status s = invoke_method(object, nullptr, method, 2, call);
    if (status_failed(s)) return s;
  }
  // Foreground is reported before background. A colour that is missing or cannot be parsed is
  // passed over without failing the walk, so one bad entry does not hide the others.
  for (const auto& [slot, id] : {std::pair{kStyleSlotForeground, kForegroundAttributeId},
                                 std::pair{kStyleSlotBackground, kBackgroundAttributeId}}) {
    std::string_view text;
    StyleColourValue colour{};
    if (const ArgRecord* r = entry_of(e, slot);
        r == nullptr || !record_text(r, &text) || !colour_hex(text, colour.colour)) {
      continue;
    }
    ArgRecord call[2] = {arg_int(0, STYLE_WALK_COLOUR),
                         arg_pointer(static_cast<int16_t>(id), &colour)};
    const Status s = invoke_method(object, nullptr, method, 2, call);
    if (status_failed(s)) return s;
  }
  return ST_OK;
}

}  // namespace

Status document_line_spacing_attribute(void* object, const BindingData*, int32_t op, int32_t,
                                       ArgRecord* record) {
  DocumentScopes* d = document_scopes(object);
  if (op == OP_GET_ATTRIBUTES) {
    *record = arg_int(record->key, d->line_spacing);
    return ST_OK;
  }
  // Any operation other than a read lands here as a set. A refused value leaves the old spacing in
  // place, while 0 is accepted and clears it.
  if (record->type != AT_INT || record->as_int() < 0) return ST_ARG_REJECTED;
  d->line_spacing = record->as_int();
  return ST_OK;
}

Status document_env_manager_attribute(void* object, const BindingData*, int32_t op, int32_t,
                                      ArgRecord* record) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  DocumentScopes* d = document_scopes(object);
  // Made once and then reused. The scope state owns it, and document_scopes_release destroys it.
  if (d->env_manager == nullptr) {
    const char* family = nullptr;
    const char* cls = nullptr;
    int32_t family_length = 0, cls_length = 0;
    hostimpl::host_object_class_name(object, &family, &family_length, &cls, &cls_length);
    const std::string own(family != nullptr ? family : "", static_cast<size_t>(family_length));
    ArgRecord document = arg_object(ARG_DOCUMENT, object);
    const ClassNode* node = nullptr;
    Status s = ST_NOT_FOUND;
    // The document's own family is tried first. If it has no name, no such class, or the object
    // cannot be made, the status is still a failure and the general class below is used.
    if (!own.empty() && !status_failed(class_find(own, "ENV_MGR", &node, true))) {
      s = object_new(own, "ENV_MGR", &d->env_manager, 1, &document);
    }
    if (status_failed(s)) s = object_new("ZODIR", "ENV_MGR", &d->env_manager, 1, &document);
    if (status_failed(s)) return s;
  }
  *record = arg_object(record->key, d->env_manager);
  return ST_OK;
}

Status document_style_walk(void* object, const BindingData*, int32_t, int32_t count,
                           ArgRecord* args) {
  if (args == nullptr || count < 1 || args[0].type != AT_INT) return ST_ARG_REJECTED;
  const int32_t method = args[0].as_int();
  DocumentScopes* d = document_scopes(object);
  ArgRecord manager = arg_object(ARG_ENV_MANAGER, nullptr);
  // Asking through the attribute creates the manager if there is none yet, so the walk has one to
  // give the element names to.
  Status s = document_env_manager_attribute(object, nullptr, OP_GET_ATTRIBUTES, 1, &manager);
  if (status_failed(s)) return s;
  // The default style's elements come first unless the document describes
  // an element of that name itself.
  if (element_named(d, kDefaultElement) == nullptr) {
    // A local element that is walked but not added to the document's list. Opening a scope named
    // "Body" therefore does not find these values, and the style sheet does not write them.
    StyleElement body;
    body.name = kDefaultElement;
    for (const DefaultEntry& e : kDefaultBody) {
      body.entries.emplace_back(e.slot, e.text != nullptr
                                            ? arg_text(static_cast<int16_t>(e.slot), e.text,
                                                       static_cast<uint32_t>(std::strlen(e.text)))
                                            : arg_double(static_cast<int16_t>(e.slot), e.number));
    }
    if (status_failed(s = walk_element(object, method, manager.as_ptr(), body))) return s;
  }
  // Elements are reported in the order described, and the first failure ends the walk. The method
  // called back must not describe a new element, because growing the deque would invalidate this
  // loop's iterator.
  for (const StyleElement& e : d->elements) {
    if (status_failed(s = walk_element(object, method, manager.as_ptr(), e))) return s;
  }
  return ST_OK;
}

}  // namespace qor::host

namespace qor::hostimpl {

int32_t host_style_element_known(void* document, const char* name, int32_t length) {
  if (document == nullptr || name == nullptr || length <= 0) return 0;
  static const ClassNode* generic = nullptr;
  if (generic == nullptr && host::class_find("ZODIR", "DOCUMENT", &generic) < 0) return 0;
  // Scope state exists only on the generic document class and classes derived from it, so the
  // parent chain is searched before document_scopes touches the object. Any other object answers
  // 0.
  for (const ClassNode* n = object_class(document); n != nullptr; n = n->parent) {
    if (n != generic) continue;
    const std::string_view wanted(name, static_cast<size_t>(length));
    // Only described elements count. The walk's default "Body" answers 0 unless the document
    // describes one itself.
    return host::element_named(host::document_scopes(document), wanted) != nullptr ? 1 : 0;
  }
  return 0;
}

}  // namespace qor::hostimpl
