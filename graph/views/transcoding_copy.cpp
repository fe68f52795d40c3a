#include "graph/views/transcoding_copy.h"

#include <algorithm>
#include <cstring>

#include "common/abi/document.h"
#include "common/abi/script_template.h"
#include "common/abi/text_service.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"

namespace qor::graph {
namespace {

// The longest character a lead byte announces (111111xx and above).
constexpr int32_t kLongestCharacter = 6;

int32_t lead_length(unsigned char lead) {
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return kLongestCharacter;
}

// The buffers and converter of one copy, given back whatever way it ends.
struct CopyState {
  HostAllocator* pool = nullptr;
  unsigned char* input = nullptr;
  int32_t input_size = 0;
  char* output = nullptr;
  int32_t output_size = 0;
  void* converter = nullptr;
  ~CopyState() {
    if (converter != nullptr) host_converter_close(converter);
    if (output != nullptr) pool_free(pool, output, static_cast<uint64_t>(output_size), ALLOC_BYTES);
    if (input != nullptr) pool_free(pool, input, static_cast<uint64_t>(input_size), ALLOC_BYTES);
  }
};

// Writes one piece as it stands, then flushes.
bool write_piece(void* document, const char* text, int32_t length) {
  ArgRecord write[3] = {arg_text(ARG_TEXT, text, static_cast<uint32_t>(length)),
                        arg_int(ARG_UNCHANGED, 1), arg_int(ARG_LINE_END, 0)};
  if (invoke_method(document, nullptr, MID_WRITE_VALUE, 3, write) < 0) return false;
  ArgRecord flush = arg_int(ARG_FLUSH_ALL, 1);
  return invoke_method(document, nullptr, MID_FLUSH, 1, &flush) >= 0;
}

}  // namespace

int32_t utf8_complete_end(const unsigned char* bytes, int32_t total) {
  for (int32_t at = total - 1; at >= 0; --at) {
    const unsigned char b = bytes[at];
    if (b < 0x80) return at + 1;
    if (b < 0xC0) continue;  // a continuation byte
    const int32_t end = at + lead_length(b);
    if (end <= total) return end;
    // An incomplete character: the search goes on before it.
  }
  return 0;
}

int32_t transcoding_stream_copy(void* stream, void* document, HostAllocator* pool) {
  ArgRecord size_record = arg_int(ARG_RECORD_SIZE, 0);
  if (stream == nullptr || document == nullptr ||
      object_get_attributes(stream, 1, &size_record) < 0) {
    return 0;
  }
  // Room for the carried start of a character and at least one whole
  // character beside it, however small the record size.
  const int32_t record = std::max(size_record.as_int(), kLongestCharacter);
  CopyState st;
  st.pool = pool;
  st.input_size = record + kLongestCharacter;
  st.input = static_cast<unsigned char*>(
      pool_alloc(pool, static_cast<uint64_t>(st.input_size), ALLOC_BYTES));
  if (st.input == nullptr) return 0;

  int32_t encoding = ENCODING_UTF8;
  if (host_encoding_current_get(&encoding) < 0) encoding = ENCODING_UTF8;
  if (encoding != ENCODING_UTF8 &&
      host_converter_open(ENCODING_UTF8, encoding, &st.converter) < 0) {
    return 0;
  }

  int32_t carried = 0;
  for (;;) {
    ArgRecord read[3] = {arg_handle(ARG_CHUNK_BUFFER, st.input + carried),
                         arg_int(ARG_CHUNK_ROOM, record - carried), arg_int(ARG_CHUNK_LENGTH, 0)};
    if (invoke_method(stream, nullptr, MID_READ_CHUNK, 3, read) < 0) return 0;
    const int32_t got = read[2].as_int();
    if (got < 0 || got > record - carried) return 0;
    if (got == 0) break;
    const int32_t total = carried + got;
    int32_t cut = utf8_complete_end(st.input, total);
    // More bytes after the cut than any unfinished character holds can
    // never all complete one: they go out as they are rather than pile up,
    // all but the start of an unfinished character at their end.
    if (total - cut >= kLongestCharacter) {
      int32_t at = total - 1;
      while (at > cut && (st.input[at] & 0xC0) == 0x80) --at;
      cut = st.input[at] >= 0xC0 && total - at < kLongestCharacter ? at : total;
    }

    const char* piece = reinterpret_cast<const char*>(st.input);
    int32_t length = cut;
    if (st.converter != nullptr && cut > 0) {
      int32_t need = 0;
      if (host_convert_measure(ENCODING_UTF8, piece, cut, encoding, &need) < 0) return 0;
      if (need > st.output_size) {
        if (st.output != nullptr) {
          pool_free(pool, st.output, static_cast<uint64_t>(st.output_size), ALLOC_BYTES);
        }
        st.output_size = 0;
        st.output = static_cast<char*>(pool_alloc(pool, static_cast<uint64_t>(need), ALLOC_BYTES));
        if (st.output == nullptr) return 0;
        st.output_size = need;
      }
      if (host_convert(st.converter, piece, cut, st.output, st.output_size, &length) < 0) return 0;
      piece = st.output;
    }
    if (cut > 0 && !write_piece(document, piece, length)) return 0;
    carried = total - cut;
    if (carried > 0) std::memmove(st.input, st.input + cut, static_cast<size_t>(carried));
  }
  if (carried > 0) {
    host_log_printf(
        "NOTE: The copy of a text stream ended inside a character; its last %d "
        "byte(s) were not written.",
        carried);
  }
  return 1;
}

}  // namespace qor::graph
