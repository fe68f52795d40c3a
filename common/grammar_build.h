// The body every generated grammar builder shares: a fresh 328-byte
// descriptor from the host allocator, filled from the grammar's template and
// the addresses of its fifteen tables.
#pragma once
#include "common/abi/parse.h"

namespace qor {

// Stops through host_abort (code 1016) when the block cannot be allocated.
GrammarDescriptor* grammar_descriptor_build(const GrammarDescriptor& descriptor_template,
                                            const void* const (&tables)[kGrammarTableCount]);

}  // namespace qor
