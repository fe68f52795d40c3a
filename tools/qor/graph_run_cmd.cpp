// qor graph run NAME --store DIR --data FILE.csv --out DIR [--tagset NAME]
// [--device NAME] [--image-type TYPE] [--size WxH] [--border] [--accessible]
// [--title T]... [--generic]: a stored graph over the rows of a CSV file
// written into DIR/index.html by a markup destination. The tagset's document
// writes the page (titles, an output block); the graph plays through the
// markup graph view (set-up, writes of at most 1,000 rows with the end
// flag last, destroy) with an output object whose images go to DIR. On an
// image device the page carries the image and its map, and the image file
// stands beside it.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_output.h"
#include "host/output/listing.h"
#include "host/output/play.h"
#include "host/services.h"
#include "tools/qor/commands.h"

namespace qor::cli {
namespace {

namespace fs = std::filesystem;

constexpr char kDefaultTagset[] = "tagsets.html";
// The catalog's image device (class 7201) when neither --device nor the
// DEVICE option names one.
constexpr char kImageDevice[] = "ACTXIMG";
constexpr int32_t kBorderOn = 32;

constexpr char kUsage[] =
    "usage: qor graph run NAME --store DIR --data FILE.csv --out DIR [--tagset NAME] "
    "[--device NAME] [--image-type TYPE] [--size WxH] [--border] [--accessible] [--title T]... "
    "[--generic]\n";

struct RunArgs {
  std::string name, store, data, out, tagset = kDefaultTagset, device, image_type;
  std::vector<std::string> titles;
  int32_t width = 0, height = 0;
  bool border = false, generic = false, accessible = false;
};

bool size_of(std::string_view text, int32_t* w, int32_t* h) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  const auto number = [](std::string_view t, int32_t* out) {
    if (t.empty() || t.size() > 5) return false;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
    }
    *out = std::atoi(std::string(t).c_str());
    return *out > 0;
  };
  return number(text.substr(0, x), w) && number(text.substr(x + 1), h);
}

bool parse(const Args& args, RunArgs* a) {
  if (args.empty()) return false;
  a->name.assign(args[0]);
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string_view k = args[i];
    const bool has_value = i + 1 < args.size();
    if (k == "--generic") {
      a->generic = true;
    } else if (k == "--border") {
      a->border = true;
    } else if (k == "--accessible") {
      a->accessible = true;
    } else if (!has_value) {
      return false;
    } else if (k == "--store") {
      a->store.assign(args[++i]);
    } else if (k == "--data") {
      a->data.assign(args[++i]);
    } else if (k == "--out") {
      a->out.assign(args[++i]);
    } else if (k == "--tagset") {
      a->tagset.assign(args[++i]);
    } else if (k == "--device") {
      // Device names are upper case, as the DEVICE option gives them (the
      // embedding tells a control from an applet by the name).
      a->device = host::upper(args[++i]);
    } else if (k == "--title") {
      a->titles.emplace_back(args[++i]);
    } else if (k == "--image-type") {
      // PNG, SVG and GIF are drawn as themselves; another type of up to 8
      // letters and digits is drawn as PNG (the image writer says so).
      a->image_type = host::upper(args[++i]);
      if (a->image_type.empty() || a->image_type.size() > 8) return false;
      for (char c : a->image_type) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
      }
    } else if (k == "--size") {
      if (!size_of(args[++i], &a->width, &a->height)) return false;
    } else {
      return false;
    }
  }
  return !a->name.empty() && !a->store.empty() && !a->data.empty() && !a->out.empty();
}

// A graph's name names a stored item and the image's file: one plain name,
// no folder, no blanks, no control characters.
bool plain_graph_name(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

// The graph's template takes the options as a converter's copy of the
// graph options gives them: the device, the image type, the size, the
// border and the image map.
Status template_options(void* root, const RunArgs& a, const std::string& device) {
  std::vector<ArgRecord> set = {
      arg_string(GA_OPT_DEVICE, hostimpl::host_string_new(nullptr, device.data(),
                                                          static_cast<uint32_t>(device.size()))),
      arg_int(GA_OPT_3320, 1)};
  if (!a.image_type.empty()) {
    set.push_back(arg_string(
        GA_OPT_774, hostimpl::host_string_new(nullptr, a.image_type.data(),
                                              static_cast<uint32_t>(a.image_type.size()))));
  }
  if (a.width > 0) set.push_back(arg_int(GA_OPT_WIDTH, a.width));
  if (a.height > 0) set.push_back(arg_int(GA_OPT_HEIGHT, a.height));
  if (a.border) set.push_back(arg_int(GA_LEGEND_BORDER, kBorderOn));
  return object_set_attributes(root, static_cast<int32_t>(set.size()), set.data());
}

}  // namespace

int run_graph_run(const Args& args) {
  RunArgs a;
  if (!parse(args, &a)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (host::modules_load_default() < 0) return 1;
  if (a.generic) host::option_set(OPT_GENERIC, "1");
  if (!plain_graph_name(a.name)) {
    host::host_message(990, 1442, {a.name});
    return 1;
  }
  std::error_code ec;
  fs::create_directories(a.out, ec);
  if (ec || !fs::is_directory(a.out)) {
    host::host_message(990, 1443, {a.out});
    return 1;
  }
  void* root = nullptr;
  if (graph_template_load(a.name, a.store, a.tagset, &root) < 0) return 1;
  std::string device = a.device;
  if (device.empty()) {
    Status got = ST_OK;
    const char* option = hostimpl::host_option_get_string("DEVICE", &got);
    if (got >= 0 && option != nullptr) device = option;
  }
  if (device.empty()) device = kImageDevice;
  host::Listing listing;
  void* data = nullptr;
  Status s = host::listing_build(a.data, "", a.titles, {}, &listing);
  if (s >= 0) s = graph_data_object(listing, &data);
  if (s >= 0) s = template_options(root, a, device);
  // --accessible turns the options block's accessibility switch on, so a
  // client graph's view also writes its description in words.
  if (a.accessible) {
    // The block the views read (opened, with the graphics, when the run
    // has not opened it yet).
    GraphOptionsBlock* b = graph_options_block_open(0);
    if (b != nullptr) b->accessible_switch = 1;
  }
  host::PlayOptions options;
  options.tagset = a.tagset;
  options.out = a.out;
  options.graph_template = root;
  options.graph_data = data;
  options.graph_device = device;
  std::vector<std::string> written;
  if (s >= 0) s = host::play_listing(listing, options, &written);
  if (data != nullptr) host::object_destroy(data);
  host::object_destroy(root);
  if (s < 0) {
    host::host_message(990, 1444, {a.name, host::status_text(s)});
    return 1;
  }
  for (const std::string& file : written) std::printf("wrote: %s\n", file.c_str());
  return 0;
}

}  // namespace qor::cli
