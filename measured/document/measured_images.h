// MEASURED.DOC's pictures (809), graph placement (1786), image insertion
// (4240), image writing (4626) and watermark (1845).
#pragma once
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/measured.h"
#include "common/abi/output.h"
#include "common/abi/status.h"

namespace qor::measured {

Status measured_doc_image(void* doc, const BindingData* data, int32_t number, int32_t count,
                          ArgRecord* args);
Status measured_doc_image_insert(void* doc, const BindingData* data, int32_t number, int32_t count,
                                 ArgRecord* args);
Status measured_doc_image_write(void* doc, const BindingData* data, int32_t number, int32_t count,
                                ArgRecord* args);
Status measured_doc_graph_output(void* doc, const BindingData* data, int32_t number, int32_t count,
                                 ArgRecord* args);
Status measured_doc_watermark(void* doc, const BindingData* data, int32_t number, int32_t count,
                              ArgRecord* args);

// A picture's status as its caller sees it: a failure marks the document's
// images failed and becomes 0x8012213f (reported unless it is one of the
// image failures already told).
Status picture_status(MarkupDocumentPart* m, Status s);
// Unloads the image module and frees the image list (the document end,
// and a document destroyed without one).
void images_release(void* doc, PageLayoutState* p);
// Whether the style names a background image (its first two records).
bool background_image_set(const ArgRecord* style);
// Whether the document is inserting its watermark.
bool own_watermark_pending(void* doc);

}  // namespace qor::measured
