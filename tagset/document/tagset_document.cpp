// TAGSET.DOCUMENT's registration: its methods in registration order, its
// attribute rows and the shared helpers of its method families.
#include "tagset/document/tagset_document.h"

#include <cstddef>

#include "common/abi/media.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tagset/tagset_classes.h"

namespace qor::tagset {

namespace {

// 5099, 1896 and 5045: nothing here; a derived class binds its own.
Status tagset_document_noop(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  // Reports success and leaves the records as they came, so a caller that checks the status simply
  // carries on.
  return ST_OK;
}

// Rows of methods whose bodies come with later work are declared only: the
// generic document's method of the same number serves until then.
constexpr MethodKind D = MethodKind::DeclaredOnly;

// In registration order: the 69 method rows, then method 5729 (a graph
// image), bound without a row.
constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &tagset_document_create},
    {MID_DERIVED_SETUP, &tagset_document_noop},
    {MID_EVENT, &tagset_document_event},
    {MID_PASS_TO_PARENT, &tagset_document_pass_to_parent},
    {MID_OWNER_ANCHOR, &tagset_document_forward_to_owner},
    {MID_VARIABLE_VALUE, &tagset_document_variable_value},
    {MID_ATTACH_TAGSET, &tagset_document_attach_tagset},
    {MID_CHARACTER_MAP, &tagset_document_character_map},
    {MID_OPEN_FILE, &tagset_document_open_file},
    {MID_STREAM_CHANGE, &tagset_document_stream_change},
    {MID_WRITE_TEXT, &tagset_document_write_text},
    {MID_WRITE_VALUE, &tagset_document_write_text},
    {MID_DOC_EVENT, &tagset_document_doc_event},
    {MID_DOC_START, &tagset_document_start},
    {MID_DOC_END, &tagset_document_end},
    {MID_CODE_START, &tagset_document_code_data_start},
    {MID_DATA_START, &tagset_document_code_data_start},
    {MID_STYLESHEET_START, &tagset_document_stylesheet_start},
    {MID_CONTENTS_START, &tagset_document_contents_start},
    {MID_IS_MARKUP, &tagset_document_is_markup},
    {MID_LIST_START, &tagset_document_list},
    {MID_LIST_ENTRY, &tagset_document_list},
    {MID_LIST_END, &tagset_document_list},
    {MID_ANCHOR, &tagset_document_anchor},
    {MID_LINE_BREAK, &tagset_document_plain_event},
    {MID_LINE, &tagset_document_plain_event},
    {MID_FORMAT_SECTION, &tagset_document_format_section},
    {MID_MAP_START, &tagset_document_plain_event},
    {MID_MAP_END, &tagset_document_plain_event},
    {MID_MAP_AREA, &tagset_document_map_area},
    {MID_IMAGE, &tagset_document_image},
    {MID_VIDEO, &tagset_document_media},
    {MID_AUDIO, &tagset_document_media},
    {MID_FRAME_START, &tagset_document_frame_start},
    {MID_STORED_GRAPH_IMAGE, &tagset_document_stored_graph_image},
    {MID_PARAGRAPH, &tagset_document_plain_event},
    {MID_PARAGRAPH_START, &tagset_document_plain_event},
    {MID_PARAGRAPH_END, &tagset_document_plain_event},
    {MID_HEADING_START, &tagset_document_plain_event},
    {MID_HEADING_END, &tagset_document_plain_event},
    {MID_VERBATIM_START, &tagset_document_plain_event},
    {MID_VERBATIM_END, &tagset_document_plain_event},
    {MID_CENTER_START, &tagset_document_plain_event},
    {MID_CENTER_END, &tagset_document_plain_event},
    {MID_ITEM_TEXT, &tagset_document_item_text},
    {MID_STYLES, &tagset_document_styles},
    {MID_STYLE_PART, &tagset_document_style_part},
    {MID_SPLIT_TEXT, &tagset_document_marker_text},
    {MID_BLANK_TEXT, &tagset_document_marker_text},
    {MID_TAGSET_SETTING, &tagset_document_tagset_setting},
    {MID_GRAPH_APPLET, &tagset_document_graph_applet},
    {MID_GRAPH_DESCRIPTION, &tagset_document_graph_description},
    {MID_ASSOCIATION_START, &tagset_document_association},
    {MID_ASSOCIATION_END, &tagset_document_association},
    {MID_CONTAINER_START, &tagset_document_container_start},
    {MID_CONTAINER_END, &tagset_document_container_end},
    {MID_CONTAINER_ROW_START, &tagset_document_container_row},
    {MID_CONTAINER_ROW_END, &tagset_document_container_row},
    {MID_DATA_NOTE_START, &tagset_document_data_note},
    {MID_DATA_NOTE_END, &tagset_document_data_note},
    {MID_GRAPH_ONLOAD_START, &tagset_document_plain_event},
    {MID_GRAPH_ONLOAD_END, &tagset_document_plain_event},
    {MID_GRAPH_FILLIN, &tagset_document_graph_fillin},
    {MID_HOOK_CONTRIBUTE, &tagset_document_contribute},
    {MID_PUSH_VALUE, &tagset_document_push_value},
    {MID_INITIALIZE, &tagset_document_initialize},
    {MID_PROLOGUE, &tagset_document_noop},
    {MID_NOOP_5045, &tagset_document_noop},
    {MID_DESTROY, &tagset_document_destroy},
    {MID_GRAPH_IMAGE, &tagset_document_graph_image, MethodKind::BoundNoRow},
};
// A method row added or dropped without a change to this number stops the build, which keeps the
// table and the count in the comment above it in step.
static_assert(row_count(kMethods) == 70, "69 method rows and 5729 bound without one");

// Adds the place of the tagset part in the whole instance to the place of the field in that part.
// The field's offset alone would point into the generic document's data, which comes first.
// Because offsetof is used, a field moved within TagsetDocumentPart takes its row along.
#define TD(field) static_cast<int32_t>(kTagsetDocumentOffset + offsetof(TagsetDocumentPart, field))
// In registration order; the texts are owned by the instance.
constexpr AttrSpec kAttributes[] = {
    {6291, TD(attr_6291), ATTR_PLAIN, AT_INT},
    {ARG_TAGSET_NAME, TD(tagset_name), ATTR_OWNED, AT_TEXT},
    {ARG_TAGSET, TD(tagset), ATTR_PLAIN, AT_OBJECT},
    {ARG_TAGSET_POOL, TD(string_pool), ATTR_PLAIN, AT_OBJECT},
    {3695, TD(flag_3695), ATTR_PLAIN, AT_INT},
    {2753, TD(flag_2753), ATTR_PLAIN, AT_INT},
    {3047, TD(flag_3047), ATTR_PLAIN, AT_INT},
    {5268, TD(flag_5268), ATTR_PLAIN, AT_INT},
    {ARG_BLANK_TEXT, TD(blank_text), ATTR_OWNED, AT_TEXT},
    {396, TD(split_text), ATTR_OWNED, AT_TEXT},
    {3748, TD(prefix_marker), ATTR_OWNED, AT_TEXT},
    {3749, TD(suffix_marker), ATTR_OWNED, AT_TEXT},
    {4451, TD(option_collection), ATTR_PLAIN, AT_OBJECT},
    {2542, TD(text_2542), ATTR_OWNED, AT_TEXT},
    {946, TD(text_946), ATTR_OWNED, AT_TEXT},
    {1338, TD(run_date), ATTR_OWNED, AT_TEXT},
    {2738, TD(run_time), ATTR_OWNED, AT_TEXT},
    {613, TD(host_id), ATTR_OWNED, AT_TEXT},
    {2739, TD(release), ATTR_OWNED, AT_TEXT},
    {653, TD(language), ATTR_OWNED, AT_TEXT},
    {2774, TD(creation_2774), ATTR_OWNED, AT_TEXT},
    {2768, TD(creation_2768), ATTR_OWNED, AT_TEXT},
    {3244, TD(creation_3244), ATTR_OWNED, AT_TEXT},
    {5109, TD(attr_5109), ATTR_PLAIN, AT_INT},
    {3637, TD(stamp_date), ATTR_OWNED, AT_TEXT},
    {3638, TD(stamp_time), ATTR_OWNED, AT_TEXT},
    {2942, TD(association_a), ATTR_OWNED, AT_TEXT},
    {2943, TD(association_b), ATTR_OWNED, AT_TEXT},
    {630, TD(handle_630), ATTR_PLAIN, AT_HANDLE},
    {5721, TD(attr_5721), ATTR_PLAIN, AT_INT},
    {ARG_CREATION_FLAG, TD(creation_flag), ATTR_PLAIN, AT_INT},
    {6272, TD(flag_6272), ATTR_PLAIN, AT_INT},
    {6766, TD(setting_6766), ATTR_PLAIN, AT_INT},
    {ARG_IMAGE_REGISTRY, TD(object_6797), ATTR_PLAIN, AT_OBJECT},
};
#undef TD
static_assert(row_count(kAttributes) == 34);

}  // namespace

// Registers the class under ZODIR.DOCUMENT. The instance size is that of the whole chain, parent
// data included, because the offsets in kAttributes reach past the parent's part. The spec and
// both tables have static storage, so pointers to them stay valid after the call returns.
Status tagset_document_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "DOCUMENT",
                                      .parent = "ZODIR.DOCUMENT",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = kTagsetDocumentSize};
  return class_define(request, kSpec);
}

// --- helpers shared by the method families

Status attr_set_text(void* object, int16_t key, std::string_view text) {
  // The record carries the view's pointer and length, so the text needs no terminator, but it must
  // stay alive at least until the call below returns.
  ArgRecord r = arg_text(key, text.data(), static_cast<uint32_t>(text.size()));
  return object_set_attributes(object, 1, &r);
}

Status attr_set_int(void* object, int16_t key, int32_t value) {
  // Goes through the object's attribute call instead of writing a field, so it also works for
  // objects whose layout is not known here, such as the style object in style_switch_from_setting.
  ArgRecord r = arg_int(key, value);
  return object_set_attributes(object, 1, &r);
}

// The one way the typed setting readers below reach the tagset. The caller's record says by its
// key which setting is wanted and by its type in what form; the answer comes back in the same
// record. A document with no tagset attached answers ST_NOT_FOUND.
Status tagset_setting_read(void* document, ArgRecord* request) {
  TagsetDocumentPart* tp = doc_part(document);
  if (tp->tagset == nullptr) return ST_NOT_FOUND;
  // The tagset works on a copy of the request, so a failed call leaves the caller's record as it
  // was even if the copy was changed on the way.
  ArgRecord recs[2] = {*request, arg_object(ARG_STRING_POOL, tp->string_pool)};
  // The string pool record goes along only when a text is asked for; a request for a number,
  // double or flag passes the first record alone.
  const int32_t n = request->type == AT_TEXT || request->type == AT_STRING ? 2 : 1;
  const Status s = invoke_method(tp->tagset, nullptr, MID_TAGSET_GET, n, recs);
  if (s >= 0) *request = recs[0];
  return s;
}

// Stores exactly 1 or 0, whatever form the yes took in the record, so the fields filled from here
// can be compared with 0.
Status setting_flag(void* document, int16_t key, int32_t* out) {
  ArgRecord r = arg_yesno(key, false);
  const Status s = tagset_setting_read(document, &r);
  if (s >= 0) *out = r.as_yes() ? 1 : 0;
  return s;
}

// The 0 in the request is only a starting value: it reaches `out` if the call succeeds without
// changing the record, and not at all if the call fails.
Status setting_int(void* document, int16_t key, int32_t* out) {
  ArgRecord r = arg_int(key, 0);
  const Status s = tagset_setting_read(document, &r);
  if (s >= 0) *out = r.as_int();
  return s;
}

// Asks with a double record, so the type in the request, not a conversion afterwards, decides the
// form of the answer.
Status setting_double(void* document, int16_t key, double* out) {
  ArgRecord r = arg_double(key, 0.0);
  const Status s = tagset_setting_read(document, &r);
  if (s >= 0) *out = r.as_double();
  return s;
}

// Hands out a view, not a copy: it is good only as long as the text behind the answer stays in
// place, so a caller that keeps the value must copy it. A successful answer that is no AT_TEXT
// record, or has a null address, gives an empty view and still returns success.
Status setting_text(void* document, int16_t key, std::string_view* out) {
  ArgRecord r = arg_text(key, nullptr, 0);
  const Status s = tagset_setting_read(document, &r);
  if (s >= 0) {
    *out = r.type == AT_TEXT && r.text() != nullptr ? std::string_view(r.text(), r.text_length())
                                                    : std::string_view();
  }
  return s;
}

// Copies tagset settings into fields of the generic part and the tagset part. It stops at the
// first failure: fields read before it keep their new values, later ones their old values, so a
// failed call can leave a mixture. With no tagset attached the first read already fails and
// nothing changes.
Status settings_into_fields(void* document, bool with_setup_only) {
  GenericDocumentPart* g = doc_generic(document);
  TagsetDocumentPart* tp = doc_part(document);
  Status s;
  if ((s = setting_double(document, 3686, &g->setting_3686)) < 0) return s;
  if ((s = setting_int(document, 3684, &g->setting_3684)) < 0) return s;
  if ((s = setting_int(document, 3685, &g->setting_3685)) < 0) return s;
  if ((s = setting_flag(document, 3756, &g->setting_3756)) < 0) return s;
  if ((s = setting_flag(document, 2342, &g->setting_2342)) < 0) return s;
  if ((s = setting_flag(document, 5016, &g->setting_5016)) < 0) return s;
  if ((s = setting_flag(document, 3695, &tp->flag_3695)) < 0) return s;
  // The setting's number is not the attribute's: setting 2750 fills the field that attribute 2753
  // exposes. In the same way setting 3310, two lines on, fills the field behind attribute 3047.
  if ((s = setting_flag(document, 2750, &tp->flag_2753)) < 0) return s;
  if ((s = setting_flag(document, 2966, &tp->embed_stylesheet)) < 0) return s;
  if ((s = setting_flag(document, 3310, &tp->flag_3047)) < 0) return s;
  // The ten settings above are read on each call; the four below are read only when the caller
  // asks for them, and otherwise their fields keep what they held.
  if (!with_setup_only) return ST_OK;
  if ((s = setting_flag(document, 5083, &g->setting_5083)) < 0) return s;
  if ((s = setting_flag(document, 5268, &tp->flag_5268)) < 0) return s;
  if ((s = setting_flag(document, 6272, &tp->flag_6272)) < 0) return s;
  return setting_int(document, 6766, &tp->setting_6766);
}

// Works from the field setting_2342, not from the tagset, so settings_into_fields has to run first
// for a new tagset's value to count. A document with no style object has nothing to switch and
// succeeds.
Status style_switch_from_setting(void* document) {
  GenericDocumentPart* g = doc_generic(document);
  if (g->style_object == nullptr) return ST_OK;
  // The sense is turned round, because the attribute says "off" while the setting says "on":
  // setting 0 sends 1, and setting 1 sends 0.
  return attr_set_int(g->style_object, ARG_STYLE_OFF, g->setting_2342 == 0 ? 1 : 0);
}

}  // namespace qor::tagset
