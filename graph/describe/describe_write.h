// The graph description's road through the generic-document graph view:
// the write method (head, observations, tail, client pieces) and the body.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/abi/class_node.h"
#include "common/abi/graph_view.h"
#include "common/abi/status.h"

namespace qor::graph {

Status gendoc_view_write(void* view, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args);
Status gendoc_write_body(void* view, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args);

// The text rendered by the graph document (its 915), copied into `buffer`
// and cut to it; `twice` renders the rendered text once more.
std::string_view render_text(GraphViewInstance* v, std::string_view text, char* buffer,
                             int32_t capacity, bool twice, Status* status);

// Catalogued formats: appends the identifier of the format a text names
// ("DOLLAR10.2", "DATE", "$20") to the view's `format_ids` when the host's
// catalogue holds that format and it is not there yet; a name the host does
// not know adds nothing.
Status catalogue_format(GraphViewInstance* v, std::string_view text);
// Hands the view's `format_ids` to the graph document as an idlist (mode 6
// and flag 2 on the client road, else 5 and 1) and releases the array.
Status hand_catalogued_formats(GraphViewInstance* v);
// Returns the array of `format_ids` to the host allocator, when there is one.
void release_catalogued_formats(GraphViewInstance* v);
// An image file's text as the description writes it: escaped for the RTF
// and measured destinations, rendered (twice on the client road) on the
// markup and client roads, else as it stands; kept within `capacity` bytes
// of `buffer`.
Status image_file_text(void* view, GraphViewInstance* v, std::string_view text, char* buffer,
                       int32_t capacity, std::string_view* out);

}  // namespace qor::graph
