// Fuzz target for entry 8 of the converter table (annotate observations).
// The bytes fill observation records (any angle, NaN or infinity, texts
// without a terminator or a trailing blank, any function code and mode)
// and the annotate context's codes and flags; a run of observations is
// followed by the end call. Whatever the bytes, every call returns, writes
// only inside its records, and the end call leaves no object behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/abi/graph_procs.h"
#include "common/abi/module_frame.h"
#include "common/host.h"
#include "host/host.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "annotate fuzz: %s\n", what);
    std::abort();
  }
}

const qor::GraphConverterTable* table() {
  static const qor::GraphConverterTable* t = [] {
    const void* p = nullptr;
    void* data = nullptr;
    qor::host::function_vector(qor::kConverterVectorId, &p, &data);
    return static_cast<const qor::GraphConverterTable*>(p);
  }();
  return t;
}

// An observation whose fixed fields are the input's bytes; the html text
// and the image path are copies the record points to.
struct Observation {
  qor::AnnotateObservation o{};
  std::vector<char> html;
  std::vector<char> path;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::fuzz::start(true);
  const qor::GraphConverterTable* t = table();
  check(t != nullptr, "no converter table");
  void* creator = nullptr;
  qor::host::object_new("rpx", "graph_output", &creator);
  const uint64_t before = qor::host::live_object_count();
  qor::AnnotateContext ctx{};
  if (size >= 5 * sizeof(int32_t)) {
    std::memcpy(&ctx, data, 5 * sizeof(int32_t));
    data += 5 * sizeof(int32_t);
    size -= 5 * sizeof(int32_t);
  }
  ctx.procedure_code &= 7;
  ctx.creator = creator;
  const size_t fixed = offsetof(qor::AnnotateObservation, html_length);
  while (size > 0) {
    Observation ob;
    const size_t n = size < fixed ? size : fixed;
    std::memcpy(&ob.o, data, n);
    data += n;
    size -= n;
    // The html text: up to 64 further bytes, its length exactly theirs.
    const size_t h = size > 0 ? std::min<size_t>(data[0] % 65, size - 1) : 0;
    if (size > 0) {
      ob.html.assign(data + 1, data + 1 + h);
      data += 1 + h;
      size -= 1 + h;
    }
    ob.o.html = ob.html.empty() ? nullptr : ob.html.data();
    ob.o.html_length = static_cast<int64_t>(ob.html.size());
    ob.path.assign(ob.html.begin(), ob.html.end());
    ob.path.push_back('\0');
    ob.o.image_path = ob.path.data();
    // The tail fields: code, mode and flags from the next bytes.
    int32_t tail[4] = {};
    const size_t k = std::min(size, sizeof tail);
    std::memcpy(tail, data, k);
    data += k;
    size -= k;
    ob.o.function_code = tail[0] % 40;
    ob.o.mode = tail[1] % 4 - 1;
    ob.o.style_given = tail[2] & 1;
    ob.o.fixed_angle = tail[3] & 1;
    ob.o.end_flag = 0;
    t->entries[8](&ob.o, &ctx, nullptr, nullptr);
  }
  qor::AnnotateObservation end{};
  end.end_flag = 1;
  t->entries[8](&end, &ctx, nullptr, nullptr);
  check(ctx.collection == nullptr, "the end call leaves the collection");
  check(qor::host::live_object_count() == before, "objects left behind");
  qor::host::object_destroy(creator);
  return 0;
}
