// The image module ("QORPELX "): a component the measured document loads by
// name to learn an image file's format, resolution and pixel size. It keeps
// one open image; every read is bounded by the file's size.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/image_module.h"
#include "host/media/image_size.h"

namespace {

// The largest file the module reads whole.
constexpr long long kFileLimit = 256LL * 1024 * 1024;

const qor::ImageModuleHost* g_host = nullptr;

struct OpenImage {
  bool open = false;
  qor::host::ImageFacts facts;
};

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

int32_t image_open(OpenImage* image, const char* name) {
  if (name == nullptr || *name == '\0') return 1;
  std::string path = name;
  // A file reference name (at most 8 characters, blank padded) names the
  // file the host assigned to it; anything else is a path.
  std::string ref = name;
  while (!ref.empty() && ref.back() == ' ') ref.pop_back();
  if (g_host != nullptr && g_host->fileref_path != nullptr && !ref.empty() && ref.size() <= 8) {
    char resolved[4096];
    if (g_host->fileref_path(ref.c_str(), resolved, sizeof resolved) > 0) path = resolved;
  }
  std::vector<uint8_t> bytes;
  if (!read_file(path, &bytes)) return 2;
  std::string error;
  if (!qor::host::image_facts_of_bytes(bytes.data(), bytes.size(), &image->facts, &error)) {
    return 3;
  }
  image->open = true;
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
      if (count < 1 || args == nullptr) return 1;
      image->open = false;
      return image_open(image, static_cast<const char*>(args[0]));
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
      if (!image->open || count < 2 || args == nullptr || args[0] == nullptr ||
          args[1] == nullptr) {
        return 1;
      }
      const std::string name = static_cast<const char*>(args[0]);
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
