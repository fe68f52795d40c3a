// Texts of the graph description: encoded text runs, their text and font
// attributes, and the rendering of a text through the graph document.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/class_node.h"
#include "common/abi/graph_view.h"
#include "common/abi/status.h"

namespace qor::graph {

Status gendoc_decode_text_run(void* view, const BindingData* data, int32_t number, int32_t count,
                              ArgRecord* args);
Status gendoc_write_text_attributes(void* view, const BindingData* data, int32_t number,
                                    int32_t count, ArgRecord* args);
Status gendoc_write_label_text(void* view, const BindingData* data, int32_t number, int32_t count,
                               ArgRecord* args);
Status gendoc_write_font_attributes(void* view, const BindingData* data, int32_t number,
                                    int32_t count, ArgRecord* args);

// The missing value of a text run's angles.
double text_run_missing();
// Zeroes a record, its angles missing and no text.
void text_run_prepare(TextRunRecord* record);
// Decodes the next piece of a run (mode 1: the whole run) into the record;
// the position and the remaining length move past what was read, at least
// one byte while any remains.
void decode_text_run(GraphViewInstance* v, TextRunRecord* record, const uint8_t** position,
                     int32_t* remaining, int32_t mode);
// The text as the graph document renders it (twice on the client road);
// valid until the document renders another.
std::string_view render_view_text(GraphViewInstance* v, std::string_view text, Status* status);
std::string_view render_view_text(GraphViewInstance* v, std::string_view text, bool twice,
                                  Status* status);
// The text rendered with its line breaks joined at "^[n]^" (918), rendered
// once more without them on the client road.
std::string_view render_view_text_breaks(GraphViewInstance* v, std::string_view text,
                                         Status* status);

// The texts of a run's pieces, one `element` each with its "Index" inside
// `container` (written when any is), then the common attributes of the
// run's defaults put for the caller's next element.
Status write_indexed_texts(void* view, GraphViewInstance* v, const uint8_t* run, int32_t length,
                           int32_t no_text, std::string_view container, std::string_view element);

}  // namespace qor::graph
