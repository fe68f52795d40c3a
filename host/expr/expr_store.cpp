// Compiled expressions kept with a template: the stored form (the
// expression's text in a chain of chunks), the source lines of an
// expression, an expression made of one symbol, and heap pools, the scratch
// memory that source lines and other short-lived records are made in.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/invoke.h"
#include "host/expr/expr.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

// A heap pool: blocks handed out one after another, released together.
struct HeapPool {
  static constexpr uint64_t kMagic = 0x4C4F'4F50'5041'4548ull;
  uint64_t magic = kMagic;
  int32_t block_size = 0;
  std::vector<std::vector<uint8_t>> blocks;
  size_t used = 0;  // in the last block
};

HeapPool* pool_of(void* handle) {
  auto* p = static_cast<HeapPool*>(handle);
  return p != nullptr && p->magic == HeapPool::kMagic ? p : nullptr;
}

ExprChunk* chunk_new(int32_t capacity) {
  HostAllocator* a = host_allocator();
  auto* c = static_cast<ExprChunk*>(
      a->allocate(a, sizeof(ExprChunk) + static_cast<uint64_t>(capacity), 0, 0));
  if (c == nullptr) return nullptr;
  c->next = nullptr;
  c->length = 0;
  c->capacity = capacity;
  c->bytes = reinterpret_cast<uint8_t*>(c + 1);
  return c;
}

}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

Status host_heap_pool_create(int32_t, int32_t block_size, void** out_pool) {
  if (out_pool == nullptr) return ST_ARG_REJECTED;
  *out_pool = nullptr;
  auto* p = new (std::nothrow) host::HeapPool();
  if (p == nullptr) return ST_NO_MEMORY;
  p->block_size = block_size > 0 ? block_size : 1024;
  *out_pool = p;
  return ST_OK;
}

void* host_heap_pool_alloc(void* pool, uint64_t size) {
  host::HeapPool* p = host::pool_of(pool);
  if (p == nullptr || size > (1ull << 31)) return nullptr;
  const size_t need = (static_cast<size_t>(size) + 15) & ~size_t{15};
  try {
    if (p->blocks.empty() || p->used + need > p->blocks.back().size()) {
      p->blocks.emplace_back(std::max(need, static_cast<size_t>(p->block_size)));
      p->used = 0;
    }
    void* at = p->blocks.back().data() + p->used;
    p->used += need;
    std::memset(at, 0, need);
    return at;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

Status host_heap_pool_destroy(void* pool) {
  host::HeapPool* p = host::pool_of(pool);
  if (p == nullptr) return ST_ARG_REJECTED;
  p->magic = 0;
  delete p;
  return ST_OK;
}

// The stored form keeps no object of its own: nothing to add to the table.
Status host_expr_save_begin(ExprNode* expression, void*, int32_t, void*) {
  return expression != nullptr ? ST_OK : ST_ARG_REJECTED;
}

// The expression's text, as the compiler reads it back, in chunks of at
// most kExprChunkBytes bytes.
Status host_expr_store(ExprNode* expression, void*, ExprChunk** out_chunks) {
  if (expression == nullptr || out_chunks == nullptr) return ST_ARG_REJECTED;
  *out_chunks = nullptr;
  const std::string text = host::expr_to_text(expression);
  ExprChunk** link = out_chunks;
  size_t at = 0;
  do {
    const auto n =
        static_cast<int32_t>(std::min(text.size() - at, static_cast<size_t>(kExprChunkBytes)));
    ExprChunk* c = host::chunk_new(kExprChunkBytes);
    if (c == nullptr) {
      for (ExprChunk* e = *out_chunks; e != nullptr;) {
        ExprChunk* next = e->next;
        host::host_allocator()->free(host::host_allocator(), e, 0, FREE_UNSIZED);
        e = next;
      }
      *out_chunks = nullptr;
      return ST_NO_MEMORY;
    }
    std::memcpy(c->bytes, text.data() + at, static_cast<size_t>(n));
    c->length = n;
    *link = c;
    link = &c->next;
    at += static_cast<size_t>(n);
  } while (at < text.size());
  return ST_OK;
}

// The expression as one line of source text, made in the caller's pool.
Status host_expr_source(void*, void* pool, ExprNode* expression, int32_t, int32_t,
                        Status* out_status, ExprSourceLine** out_lines, int32_t, int32_t, int32_t) {
  if (out_lines == nullptr || expression == nullptr) return ST_ARG_REJECTED;
  *out_lines = nullptr;
  const std::string text = host::expr_to_text(expression);
  auto* line = static_cast<ExprSourceLine*>(host_heap_pool_alloc(pool, sizeof(ExprSourceLine)));
  auto* chars = static_cast<char*>(host_heap_pool_alloc(pool, text.size() + 1));
  if (line == nullptr || chars == nullptr) {
    if (out_status != nullptr) *out_status = ST_NO_MEMORY;
    return ST_NO_MEMORY;
  }
  std::memcpy(chars, text.data(), text.size());
  line->text = chars;
  line->length = static_cast<int32_t>(text.size());
  *out_lines = line;
  if (out_status != nullptr) *out_status = ST_OK;
  return ST_OK;
}

Status host_expr_symbol_add(void*, const char* text, int32_t length, ExprNode** out_expression) {
  return host_expr_compile(nullptr, text, length, out_expression);
}

}  // namespace qor::hostimpl
