// Counts heap allocations: replaces the global operator new and delete, so
// include it in exactly one source file of a program. Allocations are
// counted while g_count_allocations is set.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <new>

namespace qor::testing {
inline thread_local bool g_count_allocations = false;
inline thread_local uint64_t g_allocations = 0;
}  // namespace qor::testing

void* operator new(std::size_t size) {
  if (qor::testing::g_count_allocations) ++qor::testing::g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
