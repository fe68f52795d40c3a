// What the graph description fuzz targets share: the modules started with
// the generic document, standard output silenced, and the graph XML tagset
// compiled once into a store of the process's own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/output/listing.h"

namespace qor::fuzz {

// Starts the modules and compiles the graph XML tagset into a store folder
// named after `target` and this process; the folder is removed at exit.
// Returns the folder, which the target may write its own files into.
std::filesystem::path graph_tagset_start(const std::string& target);
// Writes `csv` as data.csv into `dir` and builds its listing into `listing`.
void graph_listing_build(const std::filesystem::path& dir, const std::string& csv,
                         host::Listing* listing);
// Describes the graph `root` into `dir`/graph.xml with the graph tagset and
// destroys it; aborts unless the description succeeds, is well-formed XML
// and leaves as many live objects as `objects` counted before the input.
void graph_describe_checked(void* root, const host::Listing& listing,
                            const std::filesystem::path& dir, uint64_t objects);

// Takes values from the front of a fuzz input; 0 bytes once it is used up.
struct FuzzBytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
  // A text of up to `most` bytes, its length taken from the input.
  std::string text(size_t most) {
    const size_t n = next() % (most + 1);
    std::string t;
    for (size_t i = 0; i < n; ++i) t.push_back(static_cast<char>(next()));
    return t;
  }
  // Four bytes, most significant first.
  int32_t flag() {
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) v = static_cast<int32_t>(static_cast<uint32_t>(v) << 8 | next());
    return v;
  }
  // The bytes of a double, any bit pattern.
  double number() {
    double d = 0;
    uint8_t raw[sizeof d] = {};
    for (uint8_t& b : raw) b = next();
    std::memcpy(&d, raw, sizeof d);
    return d;
  }
};

}  // namespace qor::fuzz
