// Map files: the outlines of a map's areas as rows of a CSV text. The
// columns are the identification columns, SEGMENT, X and Y (LONG and LAT
// optional); an area's rows stand together, a new SEGMENT value opens a
// polygon and a row with X and Y empty separates rings (a hole follows).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

struct MapArea {
  std::vector<std::string> ids;  // one value per identification column
  std::vector<double> xy;        // pairs; NaN pairs separate rings
  std::vector<double> lonlat;    // pairs of LONG and LAT when the file has them
  std::vector<int32_t> starts;   // pair index of each segment's first row
};

struct MapFile {
  std::vector<std::string> id_columns;
  bool has_lonlat = false;
  std::vector<MapArea> areas;  // in file order
};

// Reads a map file's text; false with `error` ("line N: ...") on a bad
// number, an unknown or missing column, a short row or an area whose rows
// are split apart.
bool map_file_parse(std::string_view text, MapFile* out, std::string* error);

// The area whose identification values equal `ids` (compared as written,
// trailing blanks ignored), or null.
const MapArea* map_file_area(const MapFile& file, const std::vector<std::string>& ids);

// Whether `name` is a plain map name: letters, digits and "_" only.
bool map_name_plain(std::string_view name);

}  // namespace qor
