// The map access module: answers "AM=map&DN=NAME&VAR=value..." with the
// outline of the area of map NAME whose identification variables have those
// values, written through the geometry buffer the caller published as
// "AMMAP_WKB_ALLOC" under the request's store handle.
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/named_store.h"
#include "common/host.h"
#include "common/map_file.h"
#include "common/map_geometry.h"
#include "common/support.h"

namespace qor {
namespace {

// Map files read once per load of the module, by path.
std::map<std::string, std::unique_ptr<MapFile>>* g_maps = nullptr;
// Counts map_init calls not yet matched by map_terminate. The cache exists just while this is
// above zero.
int32_t g_inits = 0;

Status map_init(StoreHandle*) {
  // Only the step from 0 to 1 builds the cache. Two inits followed by one terminate leave the
  // count at 1 and the cache in place.
  if (g_inits++ == 0) g_maps = new std::map<std::string, std::unique_ptr<MapFile>>;
  return ST_OK;
}

Status map_terminate(void*, void*, int64_t) {
  // The first test keeps a surplus terminate from taking the count below zero, which would stop
  // the next init from building the cache.
  if (g_inits > 0 && --g_inits == 0) {
    // The map owns the parsed files, so pointers handed out by map_read end here.
    delete g_maps;
    g_maps = nullptr;
  }
  return ST_OK;
}

void issue(int32_t number, const std::string& a, const std::string& b = {}) {
  message_issue(990, number,
                {{a.data(), static_cast<uint32_t>(a.size()), 0},
                 {b.data(), static_cast<uint32_t>(b.size()), 0}});
}

// The item `key` published under the handle, or null.
StoreItem* handle_item(StoreHandle* handle, const char* key) {
  // The stored name is the handle's own name followed directly by the key, which keeps the items
  // of two requests apart. The lookup's status is ignored: found starts as null and stays so
  // unless the call sets it.
  std::string name(handle->name, static_cast<size_t>(handle->name_length));
  name += key;
  void* found = nullptr;
  host_named_ptr_get(handle->owner, 2, name.data(), static_cast<int32_t>(name.size()), &found, 0);
  return static_cast<StoreItem*>(found);
}

// Trims blanks before decoding, so a blank written as an escape at either end of a value survives.
// The output buffer is as long as the trimmed text, which is enough because decoding an escape
// never lengthens it.
std::string decoded(const char* text, int32_t length) {
  while (length > 0 && text[0] == ' ') {
    ++text;
    --length;
  }
  while (length > 0 && text[length - 1] == ' ') --length;
  std::string out(static_cast<size_t>(length), '\0');
  int32_t n = 0;
  url_decode(text, length, out.data(), &n);
  out.resize(static_cast<size_t>(n));
  return out;
}

// The result belongs to the cache and must not be freed by the caller. A file that cannot be
// opened or parsed is not remembered, so the next request tries it again.
const MapFile* map_read(const std::string& name) {
  char folder[4096];
  if (host_map_folder(folder, sizeof folder) < 0) return nullptr;
  const std::string path = std::string(folder) + "/" + name + ".csv";
  // A cached file is not read again, so a change on disk shows only after the last terminate has
  // dropped the cache.
  if (g_maps != nullptr) {
    auto it = g_maps->find(path);
    if (it != g_maps->end()) return it->second.get();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    issue(911, name, folder);
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto file = std::make_unique<MapFile>();
  std::string error;
  if (!map_file_parse(text.str(), file.get(), &error)) {
    issue(912, path, error);
    return nullptr;
  }
  // Taken before the move below, which empties file. The MapFile itself stays at this address when
  // the map grows.
  const MapFile* kept = file.get();
  if (g_maps != nullptr)
    (*g_maps)[path] = std::move(file);
  else
    file.release();  // never without init; kept rather than lost
  return kept;
}

// ST_OK with a null *out_value means there is no outline to show: the area is unknown or the WHERE
// condition does not hold. Problems with the request or the file come back as other statuses.
Status map_open(StoreHandle* handle, const char* text, int64_t length, StoreValue** out_value) {
  if (out_value == nullptr || handle == nullptr || text == nullptr) return ST_ARG_REJECTED;
  *out_value = nullptr;
  // NAME=value pairs after the leading "AM=map".
  std::string dn;
  std::map<std::string, std::string> vars;
  int32_t at = 0;
  const int32_t total = static_cast<int32_t>(length);
  // Each round handles the piece between at and the next '&'. In "AM=map&DN=US" the first round
  // has end 6 and eq 2, and the second starts at 7. The last piece ends at total, which also ends
  // the loop.
  while (at < total) {
    int32_t end = byte_index(text + at, total - at, '&');
    end = end < 0 ? total : at + end;
    const int32_t eq = byte_index(text + at, end - at, '=');
    // Skips a piece without '=' and one with nothing before it. Further '=' signs belong to the
    // value.
    if (eq > 0) {
      std::string name = decoded(text + at, eq);
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      std::string value = decoded(text + at + eq + 1, end - at - eq - 1);
      if (name == "DN") {
        dn = value;
      } else if (name != "AM") {
        vars[name] = value;
      }
    }
    at = end + 1;
  }
  // The name becomes part of a file path in map_read, so this check has to come first.
  if (!map_name_plain(dn)) {
    issue(910, dn);
    return ST_ARG_REJECTED;
  }
  const MapFile* file = map_read(dn);
  if (file == nullptr) return ST_NOT_FOUND;
  std::vector<std::string> ids;
  // Collects the values in the order of the file's id columns, whatever their order in the
  // request, because map_file_area gets them without names. Variables that are not id columns are
  // ignored.
  for (const std::string& column : file->id_columns) {
    std::string key = column;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = vars.find(key);
    if (it == vars.end()) {
      issue(913, column, dn);
      return ST_ARG_REJECTED;
    }
    ids.push_back(it->second);
  }
  const MapArea* area = map_file_area(*file, ids);
  if (area == nullptr) return ST_OK;  // no outline: the area keeps a row without one
  // A WHERE condition keeps the areas whose identification values it holds true.
  if (StoreItem* where = handle_item(handle, kMapItemWhere);
      where != nullptr && where->value != nullptr) {
    std::vector<const char*> names, values;
    for (size_t i = 0; i < ids.size(); ++i) {
      names.push_back(file->id_columns[i].c_str());
      values.push_back(ids[i].c_str());
    }
    int32_t holds = 0;
    const Status s =
        host_expr_test(static_cast<const ExprNode*>(store_value_data(where->value)),
                       static_cast<int32_t>(names.size()), names.data(), values.data(), &holds);
    if (s < 0) return s;
    if (holds == 0) return ST_OK;
  }
  // Only the presence of the item counts; its value is not looked at.
  const bool lonlat = handle_item(handle, kMapItemLatLon) != nullptr;
  if (lonlat && !file->has_lonlat) {
    issue(914, dn);
    return ST_ARG_REJECTED;
  }
  const std::vector<double>& pairs = lonlat ? area->lonlat : area->xy;
  StoreItem* alloc = handle_item(handle, kMapItemWkbAlloc);
  if (alloc == nullptr || alloc->value == nullptr) return ST_ARG_REJECTED;
  auto* block = static_cast<WkbAllocBlock*>(store_value_data(alloc->value));
  const int32_t count = static_cast<int32_t>(pairs.size() / 2);
  const int32_t starts = static_cast<int32_t>(area->starts.size());
  // The size and the write below must get the same arguments, since the buffer is requested with
  // exactly this size.
  const int64_t size = map_geometry_size(pairs.data(), count, area->starts.data(), starts);
  void* buffer = nullptr;
  const Status s = reinterpret_cast<MapWkbAllocFn>(block->callback)(block->context, size, &buffer);
  if (s < 0) return s;
  StoreValue* value = handle->current;
  value->length = static_cast<int32_t>(map_geometry_write(pairs.data(), count, area->starts.data(),
                                                          starts, static_cast<uint8_t*>(buffer)));
  *out_value = value;
  return ST_OK;
}

}  // namespace
}  // namespace qor

extern "C" __attribute__((visibility("default"))) void module_vector_bind(qor::HostVector* vector,
                                                                          void* module_data) {
  qor::module_state_set(vector, module_data);
}

extern "C" __attribute__((visibility("default"))) void module_entry(int32_t request, void** block,
                                                                    qor::Status* status) {
  if (request != qor::kAccessRequestTable || block == nullptr || block[0] == nullptr) {
    if (status != nullptr) *status = qor::ST_ARG_REJECTED;
    return;
  }
  auto* table = static_cast<void**>(block[0]);
  table[0] = reinterpret_cast<void*>(&qor::map_init);
  table[1] = reinterpret_cast<void*>(&qor::map_terminate);
  table[2] = reinterpret_cast<void*>(&qor::map_open);
  *static_cast<qor::Status*>(block[1]) = qor::ST_OK;
}
