// A work area from the host allocator, sized to its input and released when
// it goes out of scope.
#pragma once
#include <cstdint>

#include "common/host.h"
#include "common/support.h"

namespace qor {

class Scratch {
 public:
  explicit Scratch(int64_t size)
      : size_(size > 0 ? static_cast<uint64_t>(size) : 1),
        data_(static_cast<char*>(pool_alloc_bytes(g_host->allocator, size_))) {}
  ~Scratch() { release(); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  char* data() const { return data_; }
  bool ok() const { return data_ != nullptr; }
  // Replaces the area by a new one of `size` bytes; its old content is lost.
  bool reset(int64_t size) {
    release();
    size_ = size > 0 ? static_cast<uint64_t>(size) : 1;
    data_ = static_cast<char*>(pool_alloc_bytes(g_host->allocator, size_));
    return data_ != nullptr;
  }

 private:
  void release() {
    if (data_ != nullptr) pool_free(g_host->allocator, data_, size_, ALLOC_BYTES);
    data_ = nullptr;
  }

  uint64_t size_;
  char* data_;
};

}  // namespace qor
