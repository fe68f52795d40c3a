// The host allocator object and the memory services. Blocks are zero filled;
// the host's allocation flags need no distinction here.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

std::atomic<uint64_t> g_live_blocks{0};
std::atomic<uint64_t> g_peak_blocks{0};  // the most blocks live at once since the last reset
std::atomic<uint64_t> g_allocations{0};
std::atomic<int64_t> g_fail_after{-1};

void* allocate(HostAllocator*, uint64_t size, uint32_t, uint64_t) {
  if (g_fail_after.load() >= 0 && g_fail_after.fetch_sub(1) == 0) return nullptr;
  // malloc and a fill rather than calloc: calloc passes by the allocator's
  // per-thread cache, and a run makes and releases blocks of the same few
  // sizes for every row of a table. The empty statement between them keeps
  // the compiler from joining the two into calloc again.
  const uint64_t bytes = size > 0 ? size : 1;
  void* p = std::malloc(bytes);
  if (p != nullptr) {
    asm volatile("" : : "r"(p) : "memory");
    std::memset(p, 0, bytes);
    const uint64_t live = ++g_live_blocks;
    for (uint64_t peak = g_peak_blocks.load(); live > peak;) {
      if (g_peak_blocks.compare_exchange_weak(peak, live)) break;
    }
    ++g_allocations;
  }
  return p;
}

Status release(HostAllocator*, void* block, uint64_t, uint32_t) {
  if (block != nullptr) {
    std::free(block);
    --g_live_blocks;
  }
  return ST_OK;
}

HostAllocator g_allocator{&allocate, &release};

}  // namespace

HostAllocator* host_allocator() {
  return &g_allocator;
}

namespace {
char g_owned_empty[1] = {'\0'};
}  // namespace

char* owned_text_empty() {
  return g_owned_empty;
}

void owned_text_release(OwnedText* t) {
  if (t->address != nullptr && t->address != g_owned_empty) {
    g_allocator.free(&g_allocator, t->address, t->capacity, 0);
  }
  *t = OwnedText{};
}
uint64_t live_block_count() {
  return g_live_blocks.load();
}
uint64_t live_block_peak() {
  return g_peak_blocks.load();
}
void live_block_peak_reset() {
  g_peak_blocks = g_live_blocks.load();
}
void allocation_fail_after(int64_t count) {
  g_fail_after = count;
}
uint64_t allocation_count() {
  return g_allocations.load();
}

}  // namespace qor::host

namespace qor::hostimpl {

void* host_memory_resize(HostAllocator* allocator, void* block, uint64_t old_size,
                         uint64_t new_size, uint32_t flags) {
  if (allocator == nullptr) return nullptr;
  void* fresh = allocator->allocate(allocator, new_size, flags, 0);
  if (fresh == nullptr) return nullptr;
  if (block != nullptr) {
    std::memcpy(fresh, block, old_size < new_size ? old_size : new_size);
    allocator->free(allocator, block, old_size, flags);
  }
  return fresh;
}

Status host_memory_report_failure(uint64_t size) {
  return host::host_message(990, 803, {std::to_string(size)});
}

// One allocator serves every pool of the stand-in.
HostAllocator* host_pool_current() {
  return host::host_allocator();
}

}  // namespace qor::hostimpl
