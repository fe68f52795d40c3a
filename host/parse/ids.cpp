// The host-wide id table: names and numbers of every keyword and attribute.
#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

struct IdRow {
  int32_t id;
  const char* name;
};

constexpr IdRow kIds[] = {
#define QOR_ID(number, name) {number, name},
#include "host/parse/ids.def"
#undef QOR_ID
};

// Numbers rise row by row; names are unique (checked on a sorted copy, so
// that the check stays within the compiler's evaluation limits).
constexpr bool ids_unique() {
  std::array<std::string_view, std::size(kIds)> names{};
  for (size_t i = 0; i < std::size(kIds); ++i) {
    if (i > 0 && kIds[i - 1].id >= kIds[i].id) return false;
    names[i] = kIds[i].name;
  }
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) == names.end();
}
static_assert(ids_unique(), "ids.def: numbers must rise and names be unique");

const std::unordered_map<std::string, int32_t>& by_name() {
  static const auto* map = [] {
    auto* m = new std::unordered_map<std::string, int32_t>();
    for (const IdRow& r : kIds) m->emplace(r.name, r.id);
    return m;
  }();
  return *map;
}

}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

int32_t host_id_lookup(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  auto it = host::by_name().find(host::upper(std::string_view(text, static_cast<size_t>(length))));
  return it != host::by_name().end() ? it->second : 0;
}

Status host_id_name(int32_t id, const char** out_text, int32_t* out_length) {
  if (out_text == nullptr || out_length == nullptr) return ST_ARG_REJECTED;
  // The rows rise by number.
  const auto* end = std::end(host::kIds);
  const auto* it = std::lower_bound(std::begin(host::kIds), end, id,
                                    [](const host::IdRow& r, int32_t v) { return r.id < v; });
  if (it == end || it->id != id) {
    *out_text = nullptr;
    *out_length = 0;
    return ST_NOT_FOUND;
  }
  *out_text = it->name;
  *out_length = static_cast<int32_t>(std::char_traits<char>::length(it->name));
  return ST_OK;
}

}  // namespace qor::hostimpl
