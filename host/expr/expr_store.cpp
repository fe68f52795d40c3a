// Compiled expressions kept with a template: the stored form (the
// expression's text in a chain of chunks), the source lines of an
// expression, an expression made of one symbol, made in a heap pool.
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
