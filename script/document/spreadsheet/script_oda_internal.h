// What the spreadsheet driver's method files share: its record's parts,
// calls on its parent and on its scripted tagset, and attribute helpers.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/script_oda.h"
#include "common/abi/status.h"

namespace qor::script {

inline ScriptOdaPart* oda_own(void* self) {
  return &script_oda_record(self)->script;
}
inline TagsetOdaPart* oda_tagset(void* self) {
  return &script_oda_record(self)->tagset.tagset;
}
inline GendocOdaPart* oda_gen(void* self) {
  return &script_oda_record(self)->tagset.gendoc;
}

// Settings of the scripted tagset (5035), one per call; a text is the
// tagset's own.
Status oda_setting(void* tagset, int16_t key, uint8_t type, ArgRecord* out);
Status oda_setting_yes(void* tagset, int16_t key, int32_t* out);
Status oda_setting_text(void* tagset, int16_t key, std::string_view* out);

// A method on the instance itself, from its own class.
Status oda_self_call(void* self, int32_t number, std::initializer_list<ArgRecord> records = {});
// The counted-text attribute of an object (empty when it holds none); the
// text is the object's own.
Status oda_get_text(void* object, int16_t key, std::string_view* out);
// The companion output: the driver's companion object or, when null, the
// shared output's; null when the companion flag is clear.
void* oda_companion(void* self);
// The document's layout record (attribute 2842); null when none.
void* oda_layout_state(void* self);

// Integer attributes of an object (the viewport stack answers its addressed
// frame's), one call; a value not held reads 0.
Status oda_frame_ints(void* object, std::initializer_list<int16_t> keys, int32_t* out);
// A host list's current-entry field set to its last entry; the old value
// comes back in *saved (null when the list is absent or empty).
Status oda_list_to_last(void* list, void** current, void** saved);
// The frames of the sheet re-divided (a routine of the page set-up).
Status script_oda_split_frames(void* self);

// Step 7 of the document options: the sheet broken around an open layout.
Status script_oda_break_sheet(void* self);

// The method bodies of the files beyond the class's own.
Status script_oda_load_tagset(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_make_temp_refs(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_set_options(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_push_item(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_finish_item(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_hand_item(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_document_options(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_layout_event(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_layout_term(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_layout_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_interval_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_interval_end(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_close_document(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_write_byline(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_title_block(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_proc_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_view_init(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_page_setup(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_page_items(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_graph_placement(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_furniture_space(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_furniture_items(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_anchor_output(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_add_graph(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_add_file(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_write_image(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_write_image_file(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_resolve_image(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_resolve_image_file(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_draw_graph_reference(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status script_oda_place_emf(void*, const BindingData*, int32_t, int32_t, ArgRecord*);

}  // namespace qor::script
