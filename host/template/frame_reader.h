// Reading a template class's own frame in a load (184): after the parent
// classes' frames, one frame of tagged records that the class reads record
// by record.
#pragma once
#include <new>
#include <string>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/expr_node.h"
#include "common/abi/store.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/expr/expr.h"
#include "host/store/store.h"

namespace qor::host {

struct FrameReader {
  StoreReader* r;
  const LoadContext* strings;
  void* object;

  Status count(int32_t n) const {
    if (n >= 0 && n <= r->length - r->position) return ST_OK;
    r->failure = ST_READ_PAST_END;
    return ST_READ_PAST_END;
  }
  Status string(HostString** out) const {
    int32_t index = 0;
    const Status s = reader_get_i32(r, &index);
    return s < 0 ? s : load_context_value(*strings, index, out);
  }
  // A stored expression: its total length, its chunks, each a counted run.
  Status expression(ExprNode** out) const {
    int32_t total = 0, chunks = 0;
    Status s = reader_get_i32(r, &total);
    if (s >= 0) s = reader_get_i32(r, &chunks);
    if (s >= 0) s = count(total);
    if (s >= 0) s = count(chunks);
    std::string text;
    for (int32_t i = 0; s >= 0 && i < chunks; ++i) {
      std::string piece;
      s = reader_get_text(r, &piece);
      text += piece;
    }
    if (s < 0) return s;
    if (static_cast<int32_t>(text.size()) != total) return ST_STORE_DAMAGED;
    std::string error;
    return expr_compile(text, out, &error) < 0 ? ST_STORE_DAMAGED : ST_OK;
  }
};

// Runs the parent's load, then reads this class's frame record by record;
// `header_words` further 32-bit words follow the frame's version.
template <class Fn>
Status load_frame(void* object, const BindingData* data, int32_t count, ArgRecord* args,
                  Fn&& record, int32_t header_words = 0) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  Status s = invoke_method(object, data->parent, MID_LOAD, count, args);
  if (s < 0) return s;
  StoreReader* reader = store_handle_reader(args[0].as_ptr());
  if (reader == nullptr) reader = static_cast<StoreReader*>(args[0].as_ptr());
  const auto* strings = static_cast<const LoadContext*>(args[1].as_ptr());
  if (reader == nullptr || strings == nullptr) return ST_ARG_REJECTED;
  FrameReader f{reader, strings, object};
  int16_t tag = 0;
  int32_t version = 0;
  try {
    s = reader_get_i16(reader, &tag);
    if (s >= 0 && tag != TAG_FRAME_BEGIN) return ST_LOAD_FAILED;
    if (s >= 0) s = reader_get_i32(reader, &version);
    for (int32_t i = 0; s >= 0 && i < header_words; ++i) s = reader_get_i32(reader, &version);
    while (s >= 0) {
      s = reader_get_i16(reader, &tag);
      if (s < 0 || tag == TAG_FRAME_END) break;
      s = record(f, tag);
    }
  } catch (const std::bad_alloc&) {
    return ST_NO_MEMORY;
  }
  return s;
}

}  // namespace qor::host
