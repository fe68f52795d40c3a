// The host's generic document ZODIR.DOCUMENT: the parent of every markup
// document. It owns the document's streams (the body and companion files),
// loads tagsets from the template store and provides the hooks through which
// a tagset document's events run. Its data is GenericDocumentPart
// (common/abi/document.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/abi/document.h"
#include "common/abi/status.h"

namespace qor::host {

struct HostClass;
struct EventCharMap;

// Registers the class's methods, attribute rows and size on the class the
// host has defined under that name.
void document_class_start(HostClass* cls);

// The generic document's part of any document; null for an object that is
// no document.
GenericDocumentPart* document_part(void* object);
// The tagset document's part when the object is a tagset document (or
// derives from one); null otherwise.
TagsetDocumentPart* document_tagset_part(void* object);

// A text the document owns, set from a copy, and freed.
Status owned_text_set(OwnedText* t, std::string_view text);
void owned_text_free(OwnedText* t);
inline std::string_view owned_text_view(const OwnedText& t) {
  return t.address != nullptr ? std::string_view(t.address, t.length) : std::string_view();
}

// --- streams (document_streams.cpp)

// The folder that new documents write their files into ("." until set).
void document_output_folder_set(std::string_view folder);
// Where documents write their files when they are given no folder.
std::string document_output_folder();
// The name of stream 1 to 7 ("body", "contents", ...); empty for any other code.
std::string_view document_stream_name(int32_t code);
// The file a stream writes: FOLDER/NAME.EXT, EXT the output type in lower
// case, else "txt".
std::string document_stream_path(void* document, int32_t code);
// Writes bytes to the document's current stream, opening its file first
// when needed.
Status document_write(void* document, const char* text, size_t length);
// Whether the current stream's last byte written ended a line (true before
// anything was written).
bool document_at_line_start(void* document);
// The document's output type in lower case, as its files' extension.
std::string document_output_extension(void* document);
// Body-stream writes of `document` go into `target`'s current stream.
void document_forward_set(void* document, void* target);
// Flushes (850) or closes every open stream of the document.
Status document_streams_flush(void* document);
void document_streams_release(GenericDocumentPart* part);

// Method bodies of the stream family.
Status document_open_file(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_stream_change(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_flush(void*, const BindingData*, int32_t, int32_t, ArgRecord*);

// The character map of a tagset document (method 925): the bytes with a
// replacement; false when none has one. The texts live in the tagset.
bool document_character_map(void* document, EventCharMap* out);

// --- graph documents (document_graph_doc.cpp)
// ("markup", "document") of kind "graph" asked of the class manager.
bool graph_document_wanted(int32_t count, ArgRecord* args);
// Makes it: a tagset document of the tagset 897 names, on the file 526 or
// on the body stream 907; the object goes to the ARG_OUT_OBJECT record.
Status graph_document_new(int32_t count, ArgRecord* args);
// Binds 915, 355 and 494 and the attributes 915, 907 and 2914.
void document_graph_class_start(HostClass* cls);

// --- tagsets and the event hooks (document_events.cpp)
Status document_load_tagset(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_tagset_named(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_hook_resolve(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_hook_prepare(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_hook_filter(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_hook_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_hook_number(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_hook_yesno(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_hook_post_pass(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_hook_output(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_hook_end(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
// Whether the tagset's statements blocked that event (BLOCK until UNBLOCK).
bool document_event_blocked(void* document, void* event);
// The event object of a name in a tagset: its own events first, then its
// parent tagset's; names compare without regard to case. Null when none.
void* tagset_event_find(void* tagset, std::string_view name);

// --- styles, start and end, text preparation (document_styles.cpp)
Status document_style_push(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_style_pop(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_end(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_prepare_text(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_layout_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_layout_end(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_image_size(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_length_pixels(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_graph_image(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_stored_graph_image(void*, const BindingData*, int32_t, int32_t, ArgRecord*);

// --- container tables (document_tables.cpp)
Status document_container_table_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_container_table_end(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_side_block_start(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_colspecs(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_container_section(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_container_row(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status document_container_cell(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
// The style object class of documents (attributes 1879 and 486).
void document_style_class_start();

// The task context object's class (host/context.cpp).
void context_class_start();

}  // namespace qor::host
