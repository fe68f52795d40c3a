// The image module ("QORPELX "): a component the measured document loads by
// name to learn an image file's format, resolution and pixel size, and the
// graph image object loads to convert the renderer's drawing, or a raster
// image (PNG, JPEG, GIF, BMP), into PNG, SVG or GIF. It keeps one open image; every read is bounded
// by the file's size.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/image_module.h"
#include "host/media/chart_draw.h"
#include "host/media/image_size.h"
#include "host/media/raster_image.h"

namespace {

// The largest file the module reads whole, and the most pixels of a raster
// image it converts.
constexpr long long kFileLimit = 256LL * 1024 * 1024;
constexpr int64_t kRasterPixelLimit = int64_t{1} << 26;

const qor::ImageModuleHost* g_host = nullptr;

struct OpenImage {
  bool open = false;
  qor::host::ImageFacts facts;
  // A conversion: the image made by "NEW_IID", selected by 2020, and the
  // drawing 4010 read into it.
  int32_t last_id = 0;
  int32_t selected = 0;
  bool has_drawing = false;
  qor::host::Drawing drawing;
  // A raster image read by 4010: its bytes, decoded when it is converted or
  // resized.
  std::vector<uint8_t> raster_bytes;
  cairo_surface_t* raster = nullptr;

  void raster_clear() {
    raster_bytes.clear();
    if (raster != nullptr) cairo_surface_destroy(raster);
    raster = nullptr;
  }
  ~OpenImage() { raster_clear(); }
};

// The open raster image decoded (once); false when it cannot be.
bool raster_ready(OpenImage* image) {
  if (image->raster != nullptr) return true;
  if (image->raster_bytes.empty()) return false;
  std::string error;
  image->raster = qor::host::raster_surface(image->raster_bytes.data(), image->raster_bytes.size(),
                                            kRasterPixelLimit, &error);
  return image->raster != nullptr;
}

bool read_file(const std::string& path, std::vector<uint8_t>* bytes) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kFileLimit) {
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes->resize(static_cast<size_t>(st.st_size));
  const size_t got = bytes->empty() ? 0 : std::fread(bytes->data(), 1, bytes->size(), f);
  std::fclose(f);
  bytes->resize(got);
  return true;
}

// The path a name stands for: a file reference name (at most 8 characters,
// blank padded) names the file the host assigned to it; anything else is a
// path.
std::string path_of(const char* name) {
  std::string path = name;
  std::string ref = name;
  while (!ref.empty() && ref.back() == ' ') ref.pop_back();
  if (g_host != nullptr && g_host->fileref_path != nullptr && !ref.empty() && ref.size() <= 8) {
    char resolved[4096];
    if (g_host->fileref_path(ref.c_str(), resolved, sizeof resolved) > 0) path = resolved;
  }
  return path;
}

int32_t image_open(OpenImage* image, const char* name) {
  if (name == nullptr || *name == '\0') return 1;
  std::vector<uint8_t> bytes;
  if (!read_file(path_of(name), &bytes)) return 2;
  std::string error;
  const size_t magic = std::strlen(qor::host::kDrawingFormMagic);
  image->has_drawing = false;
  image->raster_clear();
  if (bytes.size() >= magic &&
      std::memcmp(bytes.data(), qor::host::kDrawingFormMagic, magic) == 0) {
    // The renderer's drawing form.
    if (!qor::host::drawing_form_read(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                      &image->drawing, &error)) {
      return 3;
    }
    image->has_drawing = true;
    image->facts = qor::host::ImageFacts{};
    image->facts.format = "DRAWING";
    image->facts.width = image->drawing.width;
    image->facts.height = image->drawing.height;
    image->open = true;
    return 0;
  }
  if (!qor::host::image_facts_of_bytes(bytes.data(), bytes.size(), &image->facts, &error)) {
    return 3;
  }
  image->raster_bytes = std::move(bytes);
  image->open = true;
  return 0;
}

// Writes the open raster image in the format "FORMAT=PNG", "SVG" (the
// image embedded as PNG) or "GIF".
int32_t raster_write(OpenImage* image, const std::string& path, const std::string& format) {
  if (format != "FORMAT=PNG" && format != "FORMAT=SVG" && format != "FORMAT=GIF") return 4;
  if (!raster_ready(image)) return 3;
  std::string error;
  bool ok = false;
  if (format == "FORMAT=PNG") {
    ok = cairo_surface_write_to_png(image->raster, path.c_str()) == CAIRO_STATUS_SUCCESS;
    if (!ok) std::remove(path.c_str());
  } else if (format == "FORMAT=SVG") {
    ok = qor::host::file_write_all(path, qor::host::raster_svg(image->raster), &error);
  } else {
    ok = qor::host::raster_gif(image->raster, path, &error);
  }
  return ok ? 0 : 2;
}

// Writes the open drawing or raster image to `target` in the format
// "FORMAT=PNG", "SVG" or "GIF"; a file that cannot be written is not left
// behind.
int32_t image_write(OpenImage* image, const char* target, const char* option) {
  if (!image->open || image->selected != image->last_id) return 1;
  const std::string format = option;
  const std::string path = path_of(target);
  if (!image->has_drawing) return raster_write(image, path, format);
  std::string error;
  bool ok = false;
  if (format == "FORMAT=PNG") {
    ok = qor::host::drawing_png(image->drawing, path, &error);
  } else if (format == "FORMAT=SVG") {
    ok = qor::host::file_write_all(path, qor::host::drawing_svg(image->drawing), &error);
  } else if (format == "FORMAT=GIF") {
    ok = qor::host::drawing_gif(image->drawing, path, &error);
  } else {
    return 4;
  }
  return ok ? 0 : 2;
}

// Scales the open drawing or raster image to a new pixel size.
int32_t image_resize(OpenImage* image, int32_t width, int32_t height) {
  if (!image->open || (!image->has_drawing && image->raster_bytes.empty())) return 1;
  if (width < 1 || height < 1 || width > 10000 || height > 10000) return 4;
  if (!image->has_drawing) {
    if (!raster_ready(image)) return 3;
    cairo_surface_t* scaled = qor::host::raster_scaled(image->raster, width, height);
    if (scaled == nullptr) return 2;
    cairo_surface_destroy(image->raster);
    image->raster = scaled;
    image->facts.width = width;
    image->facts.height = height;
    return 0;
  }
  qor::host::Drawing& d = image->drawing;
  const double sx = static_cast<double>(width) / d.width,
               sy = static_cast<double>(height) / d.height;
  for (qor::host::Mark& m : d.marks) {
    for (size_t i = 0; i + 1 < m.xy.size(); i += 2) {
      m.xy[i] *= sx;
      m.xy[i + 1] *= sy;
    }
    if (m.shape == qor::host::MarkShape::Circle || m.shape == qor::host::MarkShape::Text) {
      m.xy[2] *= std::min(sx, sy);
    }
  }
  d.width = width;
  d.height = height;
  image->facts.width = width;
  image->facts.height = height;
  return 0;
}

int32_t module_init(qor::ImageModuleRecord* record, int32_t version) {
  if (record == nullptr || version != 4) return 1;
  record->state = new OpenImage;
  return 0;
}

void module_term(qor::ImageModuleRecord* record) {
  if (record == nullptr) return;
  delete static_cast<OpenImage*>(record->state);
  record->state = nullptr;
}

int32_t module_query(qor::ImageModuleRecord* record, int32_t code, int32_t count, void** args) {
  auto* image = record != nullptr ? static_cast<OpenImage*>(record->state) : nullptr;
  if (image == nullptr) return 1;
  switch (code) {
    case qor::IMAGE_QUERY_OPEN:
      if (count < 1 || args == nullptr || args[0] == nullptr) return 1;
      if (count >= 2 && args[1] != nullptr &&
          std::strcmp(static_cast<const char*>(args[1]), "FORMAT=AUTODET") != 0) {
        return 4;
      }
      image->open = false;
      return image_open(image, static_cast<const char*>(args[0]));
    case qor::IMAGE_CMD_SELECT:
      if (count < 1 || args == nullptr || args[0] == nullptr) return 1;
      if (*static_cast<int32_t*>(args[0]) != image->last_id || image->last_id == 0) return 5;
      image->selected = image->last_id;
      return 0;
    case qor::IMAGE_CMD_WRITE:
      if (count < 2 || args == nullptr || args[0] == nullptr || args[1] == nullptr) return 1;
      return image_write(image, static_cast<const char*>(args[0]),
                         static_cast<const char*>(args[1]));
    case qor::IMAGE_CMD_RESIZE: {
      if (count < 2 || args == nullptr || args[0] == nullptr || args[1] == nullptr) return 1;
      return image_resize(image, *static_cast<int32_t*>(args[0]), *static_cast<int32_t*>(args[1]));
    }
    case qor::IMAGE_QUERY_TEXT: {
      if (!image->open || count < 2 || args == nullptr || args[0] == nullptr ||
          args[1] == nullptr) {
        return 1;
      }
      if (std::strcmp(static_cast<const char*>(args[0]), "FORMAT") != 0) return 4;
      auto* out = static_cast<char*>(args[1]);
      std::snprintf(out, qor::kImagePropertyTextSize, "%s", image->facts.format.c_str());
      return 0;
    }
    case qor::IMAGE_QUERY_NUMBER: {
      if (count < 2 || args == nullptr || args[0] == nullptr || args[1] == nullptr) return 1;
      const std::string name = static_cast<const char*>(args[0]);
      if (!image->open && name != "NEW_IID") return 1;
      if (name == "NEW_IID") {
        // A new, empty image; its identifier goes to args[1].
        image->open = false;
        image->has_drawing = false;
        image->raster_clear();
        image->last_id += 1;
        *static_cast<int32_t*>(args[1]) = image->last_id;
        return 0;
      }
      auto* out = static_cast<double*>(args[1]);
      if (name == "XDPI") {
        *out = image->facts.x_dpi;
      } else if (name == "YDPI") {
        *out = image->facts.y_dpi;
      } else if (name == "WIDTH") {
        *out = image->facts.width;
      } else if (name == "HEIGHT") {
        *out = image->facts.height;
      } else {
        return 4;
      }
      return 0;
    }
    case qor::IMAGE_QUERY_CLOSE:
      image->open = false;
      image->raster_clear();
      return 0;
    default:
      return 4;
  }
}

qor::ImageModuleRecord g_record{nullptr, 0, 0, &module_init, &module_term, &module_query, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) qor::ImageModuleRecord* module_entry(void* a,
                                                                                       void* b) {
  if (a != nullptr || b != nullptr) return nullptr;
  return &g_record;
}

extern "C" __attribute__((visibility("default"))) void module_host_bind(
    const qor::ImageModuleHost* host) {
  g_host = host;
}
