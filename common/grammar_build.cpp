/*
 * Copies a grammar's template into a session block from the host allocator, then overwrites its
 * table pointers with the addresses passed in.
 */
#include "common/grammar_build.h"

#include <cstring>

#include "common/host.h"

namespace qor {

GrammarDescriptor* grammar_descriptor_build(const GrammarDescriptor& descriptor_template,
                                            const void* const (&tables)[kGrammarTableCount]) {
  HostAllocator* allocator = g_host->allocator;
  void* block = allocator->allocate(allocator, sizeof(GrammarDescriptor), ALLOC_SESSION, 0);
  if (block == nullptr) {
    // If host_abort comes back, the null return keeps the copy below from writing through a null
    // block.
    host_abort(1016, 0);
    return nullptr;
  }
  std::memcpy(block, &descriptor_template, sizeof(GrammarDescriptor));
  auto* descriptor = static_cast<GrammarDescriptor*>(block);
  for (int i = 0; i < kGrammarTableCount; ++i) descriptor->tables[i] = tables[i];
  return descriptor;
}

}  // namespace qor
