// qor graph-image DESC --out BASE [--format png|svg|gif] [--kind N]
// [--device-class 7201|7203] [--width W] [--height H] [--map FILE]: a graph
// description drawn as an image. A graph image object (RPX.GRAPH_IMAGE) is
// created with the device class and size and rendered once; the render's
// result and the files written are printed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/abi/graph_image.h"
#include "common/abi/graph_view.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "tools/qor/commands.h"

namespace qor::cli {
namespace {

constexpr char kUsage[] =
    "usage: qor graph-image DESC --out BASE [--format png|svg|gif] [--kind N] "
    "[--device-class 7201|7203] [--width W] [--height H] [--map FILE]\n";

struct ImageArgs {
  std::string description, out, map, format = "PNG";
  int32_t kind = CHART_UNKNOWN;
  int32_t device = kDeviceServerHelper;
  int32_t width = 640, height = 480;
};

// Takes the text only when all of it is one base 10 number: the parse must stop at the terminator,
// so "640" passes while "640px" and "" fail. The range test also catches the limit values strtol
// gives on overflow and keeps the cast within 32 bits. On failure the target keeps its old value.
bool whole(std::string_view text, int32_t* out) {
  const std::string v(text);
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  if (v.empty() || *end != '\0' || n < -1000000 || n > 1000000) return false;
  *out = static_cast<int32_t>(n);
  return true;
}

// Every option here takes a value, so the loop moves by pairs and a last option without one fails
// the parse. An option given twice keeps its last value.
bool parse(const Args& args, ImageArgs* a) {
  if (args.empty()) return false;
  a->description.assign(args[0]);
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string_view k = args[i];
    if (i + 1 >= args.size()) return false;
    const std::string_view v = args[++i];
    if (k == "--out") {
      a->out.assign(v);
    } else if (k == "--map") {
      a->map.assign(v);
    } else if (k == "--format") {
      // Upper-cased before the test, so "svg" and "SVG" are the same; the render call and the file
      // name printed later both use this form.
      a->format = host::upper(v);
      if (a->format != "PNG" && a->format != "SVG" && a->format != "GIF") return false;
    } else if (k == "--kind") {
      if (!whole(v, &a->kind)) return false;
    } else if (k == "--device-class") {
      if (!whole(v, &a->device)) return false;
    } else if (k == "--width") {
      if (!whole(v, &a->width)) return false;
    } else if (k == "--height") {
      if (!whole(v, &a->height)) return false;
    } else {
      return false;
    }
  }
  return !a->description.empty() && !a->out.empty();
}

}  // namespace

int run_graph_image(const Args& args) {
  ImageArgs a;
  if (!parse(args, &a)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (host::modules_load_default() < 0) return 1;
  ArgRecord create[] = {arg_int(GI_DEVICE_CLASS, a.device), arg_int(GI_WIDTH, a.width),
                        arg_int(GI_HEIGHT, a.height)};
  void* image = nullptr;
  // The count 3 must match the records in the create array.
  const Status made = host::object_new("RPX", "graph_image", &image, 3, create);
  if (made < 0 || image == nullptr) return 1;
  std::printf("created: %d\n", made);
  const std::string description = a.description;
  // The description's length counts its terminating zero, so "g.xml" goes in as 6 characters. The
  // count 5 in the call below must follow any change to this list.
  ArgRecord render[] = {
      arg_text(GI_DESCRIPTION_FILE, description.c_str(),
               static_cast<uint32_t>(description.size() + 1)),
      arg_int(GI_CHART_KIND, a.kind),
      arg_text(GI_FORMAT, a.format.c_str()),
      arg_text(GI_OUTPUT_PATH, a.out.c_str()),
      arg_text(GI_MAP_FILE, a.map.c_str()),
  };
  const Status s = invoke_method(image, nullptr, MID_RENDER, 5, render);
  host::object_destroy(image);
  std::printf("render: %d\n", s);
  // The extension is the upper-case format: base "out/g" with svg is looked for as "out/g.SVG".
  const std::string target = a.out + "." + a.format;
  std::error_code ec;
  // With an error code passed, a failed look-up counts as no file instead of throwing.
  if (s == 0 && std::filesystem::exists(target, ec)) std::printf("wrote: %s\n", target.c_str());
  if (s == 0 && !a.map.empty() && std::filesystem::exists(a.map, ec)) {
    std::printf("wrote: %s\n", a.map.c_str());
  }
  // Only status 0 is success; a positive status also ends with 1 and lists no files.
  return s == 0 ? 0 : 1;
}

}  // namespace qor::cli
