// The tagset document TAGSET.DOCUMENT: one markup output file driven by a compiled
// tagset's events.
#pragma once
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tagset {

// The instance data of the chain up to the tagset document: the generic
// document's part and the tagset document's own fields.
inline constexpr uint32_t kTagsetDocumentSize = 32872;

Status tagset_document_define_class(ClassRequest* request);

}  // namespace qor::tagset
