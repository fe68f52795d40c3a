// The script document SCRIPT.DOCUMENT: a tagset document whose event hooks a
// scripted tagset runs.
#pragma once
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/script_document.h"
#include "common/abi/status.h"

namespace qor::script {

// The instance data of the chain up to the script document: the tagset
// document's (with its generic-document part) and the script document's own.
inline constexpr uint32_t kScriptDocumentSize = kScriptDocumentChainSize;

Status script_document_define_class(ClassRequest* request);

}  // namespace qor::script
