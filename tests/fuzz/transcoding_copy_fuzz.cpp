// Fuzz target for the transcoding copy of a text stream: the first byte
// gives the stream's record size, the second the host encoding (UTF-8 or
// Latin-1) and the seed of the chunk sizes each read answers, the rest is
// the stream. Checks: the copy answers 1; in UTF-8 the pieces joined are
// the stream less at most five unfinished bytes at its end, and a stream of
// whole characters is cut only between characters; in Latin-1 no piece is
// longer than its input.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/script_template.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "graph/views/transcoding_copy.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace qor;

struct Feed {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t at = 0;
  uint32_t seed = 0;
};
Feed g_feed;
std::vector<std::string> g_pieces;
int g_flushes = 0;

// Answers fewer bytes than asked, as the seed says.
Status feed_read(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ArgRecord* buffer = arg_find(count, args, ARG_CHUNK_BUFFER);
  ArgRecord* room = arg_find(count, args, ARG_CHUNK_ROOM);
  ArgRecord* length = arg_find(count, args, ARG_CHUNK_LENGTH);
  if (buffer == nullptr || room == nullptr || length == nullptr || room->as_int() <= 0)
    std::abort();
  g_feed.seed = g_feed.seed * 1103515245u + 12345u;
  const size_t want = 1 + (g_feed.seed >> 16) % static_cast<uint32_t>(room->as_int());
  const size_t n = std::min(want, g_feed.size - g_feed.at);
  std::memcpy(buffer->as_ptr(), g_feed.bytes + g_feed.at, n);
  g_feed.at += n;
  *length = arg_int(ARG_CHUNK_LENGTH, static_cast<int32_t>(n));
  return n > 0 ? ST_OK : ST_END_OF_FILE;
}

Status piece_write(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  const ArgRecord* text = arg_find(count, args, ARG_TEXT);
  if (text == nullptr || arg_find(count, args, ARG_UNCHANGED) == nullptr) std::abort();
  g_pieces.emplace_back(text->text(), text->text_length());
  return ST_OK;
}

Status piece_flush(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ++g_flushes;
  return ST_OK;
}

constexpr host::HostMethod kFeedMethods[] = {{MID_READ_CHUNK, &feed_read}};
constexpr host::HostMethod kPieceMethods[] = {{MID_WRITE_VALUE, &piece_write},
                                              {MID_FLUSH, &piece_flush}};

// Whole characters only: each lead byte followed by exactly the
// continuation bytes its length announces (lengths 2 to 6, as the copy
// reads them).
bool whole_characters(const std::string& s) {
  for (size_t at = 0; at < s.size();) {
    const auto lead = static_cast<unsigned char>(s[at]);
    size_t n = 1;
    if (lead >= 0x80 && lead < 0xC0) return false;
    if (lead >= 0xC0) n = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : lead < 0xFC ? 5 : 6;
    if (at + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[at + k]) & 0xC0) != 0x80) return false;
    }
    at += n;
  }
  return true;
}

void* g_stream = nullptr;
void* g_document = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::start(false);
  static const AttrRow kFeedAttributes[] = {
      host::host_attr_row(ARG_RECORD_SIZE, 0, ATTR_PLAIN, AT_INT)};
  host::host_class_define({"FUZZ", "FEED", "RPX.RPX", 8, kFeedMethods, 1, kFeedAttributes, 1});
  host::host_class_define({"FUZZ", "PIECES", "RPX.RPX", 0, kPieceMethods, 2});
  if (host::object_new("fuzz", "feed", &g_stream) < 0 ||
      host::object_new("fuzz", "pieces", &g_document) < 0) {
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t record_size = data[0] % 40;  // 0 to 39: below one character too
  const bool latin1 = (data[1] & 1) != 0;
  g_feed = {data + 2, size - 2, 0, data[1]};
  g_pieces.clear();
  g_flushes = 0;
  ArgRecord set = arg_int(ARG_RECORD_SIZE, record_size);
  object_set_attributes(g_stream, 1, &set);
  host::option_set(OPT_ENCODING, latin1 ? "latin1" : "");
  if (graph::transcoding_stream_copy(g_stream, g_document, host::host_allocator()) != 1) {
    std::abort();
  }
  if (g_flushes != static_cast<int>(g_pieces.size())) std::abort();
  const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string joined;
  for (const std::string& p : g_pieces) {
    if (p.empty()) std::abort();
    joined += p;
  }
  if (latin1) {
    if (joined.size() > input.size()) std::abort();
    return 0;
  }
  if (input.compare(0, joined.size(), joined) != 0 || input.size() - joined.size() > 5) {
    std::abort();
  }
  if (whole_characters(input)) {
    if (joined != input) std::abort();
    for (const std::string& p : g_pieces) {
      if (!whole_characters(p)) std::abort();
    }
  }
  return 0;
}
