// What the method families of the tagset output driver share: the record,
// calls on the instance, its parent and its documents, events, and texts
// of the records a caller passes.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/abi/tagset_oda.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tagset/document/tagset_document_fire.h"

namespace qor::tagset {

inline TagsetOdaRecord* oda(void* self) {
  return tagset_oda_record(self);
}
inline TagsetOdaPart* own(void* self) {
  return &tagset_oda_record(self)->tagset;
}
inline GendocOdaPart* gen(void* self) {
  return &tagset_oda_record(self)->gendoc;
}
inline std::string_view view_of(const CountedText& t) {
  return t.text != nullptr ? std::string_view(t.text, t.length) : std::string_view();
}
inline std::string_view view_of(const OwnedText& t) {
  return t.address != nullptr ? std::string_view(t.address, t.length) : std::string_view();
}

// The field of the document of a file role (1 body to 7 data); null for
// another number.
void** document_field(void* self, int32_t role);
// The procedure's contents folder closes: proc_branch's finish and the
// page's end without a new page or byline.
Status proc_branch_finish(void* self);

// Texts compared without regard to case, over their exact lengths.
bool same_nocase(std::string_view a, std::string_view b);
// The second part of an object's class name (and its family).
std::string_view object_class_part(void* object, std::string_view* family = nullptr);
// Both document checks are set and the body document holds an object of
// its own (attribute 5727): the driver leaves the output to it.
bool document_taken(void* self);

// Method `number` on the instance itself (a derived class's binding first).
Status self_call(void* self, int32_t number, std::initializer_list<ArgRecord> records = {});
// Method `number` on an object (the document, a collection, ...).
Status object_call(void* object, int32_t number, std::initializer_list<ArgRecord> records = {});
// A new object of the host's class manager: {143} {146} {144: out} {139}.
Status new_object(void* self, const char* family, const char* class_name, void** out);
// Sets one attribute of the driver (or any object) from a text or integer.
Status set_text(void* object, int16_t key, std::string_view text);
Status set_int(void* object, int16_t key, int32_t value);
// Reads integer (or pointer/object) attributes of an object; a missing row
// leaves the out value 0.
int32_t get_int(void* object, int16_t key);
void* get_object(void* object, int16_t key);
std::string get_text(void* object, int16_t key);

// The message of group 580 (or 990) with inserts.
void message_580(int32_t number, std::initializer_list<std::string_view> inserts = {});
void message_990(int32_t number, std::initializer_list<std::string_view> inserts = {});

// An event on the body document; nothing without one.
Status body_event(void* self, int32_t number, std::initializer_list<ArgRecord> records = {},
                  Part part = Part::Start);
Status body_event_named(void* self, std::string_view name,
                        std::initializer_list<ArgRecord> records = {});

// The failure exit of the options method: message 580/512 and 0x8012213f
// (the host is asked to end the step unless the driver says no).
Status failure_exit(void* self, Status status);

// Closes the DOM file's record stream and releases its file reference.
void dom_release(void* self);

// Method families (one file each).
Status tagset_oda_options(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_proc_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_proc_end(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_file_interval(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_page_setup(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_system_titles(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_section_close(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_interval_close(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_body_file_switch(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_view_init(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_contents_item(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_contents_close(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_contents_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_contents_end(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_bygroup_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_generic(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_anchor_event(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_layout(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_title_lines(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_byline(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_by_variables(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_by_substitute(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_bygroup_end(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_contents_list(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_add_graph(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_output_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status tagset_oda_output_end(void*, const BindingData*, int32_t, int32_t, ArgRecord*);

// Splits a body file's name into base (folder and stem), numeric suffix
// (-1 when none) and extension, numbering a default base name ("qorhtml",
// "qorxml") through the shared file counter; returns the numbered name.
std::string tagset_oda_file_name_split(void* self, std::string_view name, int64_t* number,
                                       std::string* base, std::string* extension);

// The keyed set of contents item ids: 1 when the id is in it; else 0 after
// adding it (`add`), or 0 as a pure test.
Status keyed_set_add_once(void* self, int32_t id, bool add);
void keyed_set_drain(void* self);

}  // namespace qor::tagset
