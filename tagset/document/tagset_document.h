// The tagset document TAGSET.DOCUMENT: one markup output file driven by a
// compiled tagset's events. Its data follows the generic document's
// (common/abi/document.h).
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/class_register.h"
#include "common/abi/document.h"
#include "common/abi/event_record.h"
#include "common/abi/status.h"

namespace qor::tagset {

// The instance data of the chain up to the tagset document: the generic
// document's part and the tagset document's own fields.
inline constexpr uint32_t kTagsetDocumentSize = kTagsetDocumentChainSize;

Status tagset_document_define_class(ClassRequest* request);

// Method bodies, one file per family: set-up, tagset attachment and
// queries, termination.
Status tagset_document_create(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_destroy(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_attach_tagset(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_tagset_setting(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_character_map(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_variable_value(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_pass_to_parent(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_forward_to_owner(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_push_value(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
// The event engine (2535) and the owner's variables of an event (5106).
Status tagset_document_event(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_contribute(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
// The slots of the event variable record that method 5106 writes for
// `owner`, a bit per slot (slot s: bit s % 64 of word s / 64).
inline constexpr int32_t kEventSlotWords = (kEventRecordSlots + 63) / 64;
const uint64_t* tagset_document_contributed_slots(void* owner);
// The owner's values that a record kept from one event to the next (the
// event engine's working record): which slots hold them, for which owner at
// which attribute epoch.
struct OwnerResidence {
  void* owner;
  uint64_t epoch;
  uint64_t slots[kEventSlotWords];
};
// Empties the resident slots of `record` but those in `written` (slots
// written in the event under way; may be null) and forgets them all.
void owner_residence_clear(EventVariableRecord* record, OwnerResidence* residence,
                           const uint64_t* written);
// What method 5106 writes into `record` for `owner`, leaving alone the
// slots that already hold the same values and were not written since
// (`written`: the slots others wrote in this event); the slots written that
// are not resident (the defaults) are added to `written`; a slot in
// `stale` but not in `written` holds what an earlier event left and counts
// as empty. Returns the owner's texts as owner_text_slots gives them.
const ArgRecord* owner_values_place(void* owner, EventVariableRecord* record,
                                    OwnerResidence* residence, uint64_t* written,
                                    const uint64_t* stale);
// The owner texts every event reads (2610, 4020, 5209, 2834), in that order.
inline constexpr int16_t kOwnerTextKeys[] = {EVK_OWNER_2610, EVK_OWNER_4020, EVK_OWNER_5209,
                                             EVK_OWNER_2834};
inline constexpr int32_t kOwnerTextCount = 4;
// The slot records of the owner texts, ready for slots 205 to 208 (the
// empty text where the owner holds none). Method 5106 and this read what
// the owner answers once and again only when the host's attribute epoch
// moves.
const ArgRecord* owner_text_slots(void* owner);
// Fills the variables that the document itself gives an event (its texts,
// dates, flags) into a record of kEventRecordSlots slots.
void event_record_document_fill(void* document, const BindingData* data, EventVariableRecord* out);

// Document start and end, the output files (tagset_document_start.cpp).
Status tagset_document_initialize(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_end(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_doc_event(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_open_file(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_stream_change(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_code_data_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_stylesheet_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_contents_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_frame_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
// The content methods (tagset_document_content.cpp).
Status tagset_document_plain_event(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_anchor(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_write_text(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_is_markup(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_list(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_format_section(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_map_area(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_image(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_media(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_stored_graph_image(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_graph_image(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_graph_applet(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_graph_description(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_item_text(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_styles(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_style_part(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_marker_text(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_graph_fillin(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_association(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_container_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_container_end(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_container_row(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_document_data_note(void*, const BindingData*, int32_t, int32_t, ArgRecord*);

// Shared by the families.
inline GenericDocumentPart* doc_generic(void* object) {
  return generic_document_part(object);
}
inline TagsetDocumentPart* doc_part(void* object) {
  return tagset_document_part(object);
}
inline std::string_view text_of(const OwnedText& t) {
  return t.address != nullptr ? std::string_view(t.address, t.length) : std::string_view();
}
// One attribute of the document (or of another object) set from a text,
// an integer or an object.
Status attr_set_text(void* object, int16_t key, std::string_view text);
Status attr_set_int(void* object, int16_t key, int32_t value);
// Tagset setting `key` of the document's tagset in the type asked
// (3, 5, 13, 20); texts are read through the document's string pool.
Status tagset_setting_read(void* document, ArgRecord* request);
// The flag (13), integer (3), double (5) or text (20) of a setting; a
// failure is returned and the out value left as it was.
Status setting_flag(void* document, int16_t key, int32_t* out);
Status setting_int(void* document, int16_t key, int32_t* out);
Status setting_double(void* document, int16_t key, double* out);
Status setting_text(void* document, int16_t key, std::string_view* out);
// Reads settings 3686 ... 3310 into the document's fields, in the order
// set-up and attachment share.
Status settings_into_fields(void* document, bool with_setup_only);
// The style object's 1879: 1 when setting 2342 is off.
Status style_switch_from_setting(void* document);

// Frees a character-map block made by method 925 and all after it.
void character_map_blocks_free(void* document);

}  // namespace qor::tagset
