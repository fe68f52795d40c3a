// qor colour [--settings FILE] SPEC...: how each colour specification is
// read: its kind, its red, green, blue and alpha, and what the graph views'
// resolution of it answers.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/abi/colour.h"
#include "common/colour.h"
#include "common/graph_options.h"
#include "common/support.h"
#include "host/host.h"
#include "tools/qor/commands.h"

namespace qor::cli {
namespace {

// Rounds to the nearest step, so 0.5 gives 127.5 + 0.5, cut to 128. The negated comparison also
// sends a NaN to 0, and 1 or more stops at 255, so the cast gets no value outside a byte's range.
uint8_t byte_of(double fraction) {
  if (!(fraction > 0)) return 0;
  return fraction >= 1 ? 255 : static_cast<uint8_t>(fraction * 255 + 0.5);
}

void show(std::string_view spec) {
  const auto length = static_cast<int32_t>(spec.size());
  ColourValue value{};
  value.model = CM_RGBA;
  const int32_t kind = colour_spec_parse(spec.data(), length, &value, 0);
  std::printf("'%.*s': kind %d (%s), red %u green %u blue %u alpha %u\n", length, spec.data(), kind,
              colour_kind_text(kind), byte_of(value.c[0]), byte_of(value.c[1]), byte_of(value.c[2]),
              byte_of(value.fourth));
  // The style name buffer below holds 16 characters, so a longer specification ends here with its
  // parse line already printed.
  if (spec.size() > 16) {
    std::printf("  resolve: a style colour name has at most 16 characters\n");
    return;
  }
  // A name of exactly 16 characters fills the buffer and leaves no terminator, which is why the
  // length goes to the resolver beside it.
  char name[16];
  blank_pad_copy(spec.data(), length, name, 16);
  ResolvedColour out{};
  const int32_t code = graph_colour_resolve(name, &out, length);
  std::printf("  resolve: code %d, red %u green %u blue %u alpha %u\n", code, out.rgba[0],
              out.rgba[1], out.rgba[2], out.rgba[3]);
}

}  // namespace

// The settings option counts in first place alone; anywhere later it is shown as a specification.
// Returns 2 for wrong usage and 1 for unreadable settings, but 0 even when a specification is not
// a colour.
int run_colour(const Args& args) {
  size_t first = 0;
  if (args.size() >= 2 && args[0] == "--settings") {
    std::string error;
    if (!host::settings_load_file(std::string(args[1]), &error)) {
      std::fprintf(stderr, "qor colour: settings: %s\n", error.c_str());
      return 1;
    }
    first = 2;
  }
  if (first >= args.size()) {
    std::fprintf(stderr, "usage: qor colour [--settings FILE] SPEC...\n");
    return 2;
  }
  for (size_t i = first; i < args.size(); ++i) show(args[i]);
  return 0;
}

}  // namespace qor::cli
