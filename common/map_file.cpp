/*
 * Turns CSV text into a list of areas, each with its coordinate pairs and the pair indices where
 * its segments start, and looks an area up by its identification values. The parser makes one pass
 * over the lines: the first non-blank one fixes the role of each column, and later ones add to the
 * last area or open a new one. It stops at the first bad line, and areas read before that stay in
 * the output.
 */
#include "common/map_file.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

namespace qor {
namespace {

// One CSV record: fields split at commas, a quoted field may hold commas and
// doubled quotes.
bool split_record(std::string_view line, std::vector<std::string>* fields) {
  // A quote opens a quoted part only while the field is still empty; later ones are kept as text.
  // The line "a""b",c gives the two fields a"b and c. False means the line ended inside quotes.
  fields->clear();
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == ',') {
      fields->push_back(std::move(field));
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  fields->push_back(std::move(field));
  return !quoted;
}

// Also drops a trailing carriage return, so lines ending in CR LF parse like those ending in LF.
std::string trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Empty text is accepted and becomes NaN, the mark of a missing value. from_chars can also read
// nan and inf, so the isfinite test makes sure that a NaN after success means an empty field.
// Comparing p with end refuses trailing text, as in 12abc.
bool number(const std::string& text, double* out) {
  if (text.empty()) {
    *out = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && p == end && std::isfinite(*out);
}

}  // namespace

bool map_name_plain(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
  }
  return true;
}

bool map_file_parse(std::string_view text, MapFile* out, std::string* error) {
  *out = MapFile{};
  std::vector<std::string> fields;
  int32_t segment_col = -1, x_col = -1, y_col = -1, lon_col = -1, lat_col = -1;
  std::vector<int32_t> id_cols;
  size_t columns = 0;
  int64_t line_number = 0;
  bool header = true;
  std::set<std::vector<std::string>> finished;  // areas whose rows have ended
  std::string segment;
  bool segment_seen = false;
  const auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(line_number) + ": " + why;
    return false;
  };
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++line_number;
    if (trimmed(line).empty()) continue;
    if (!split_record(line, &fields)) return fail("a quoted field is not closed");
    if (header) {
      header = false;
      columns = fields.size();
      std::set<std::string> seen;
      for (size_t i = 0; i < fields.size(); ++i) {
        // Roles and duplicates are matched in upper case, so x and X clash, while id_columns keeps
        // the file's spelling.
        const std::string name = upper(trimmed(fields[i]));
        if (!map_name_plain(name))
          return fail("column \"" + trimmed(fields[i]) + "\" is not a plain name");
        if (!seen.insert(name).second) return fail("column " + name + " is named twice");
        const int32_t c = static_cast<int32_t>(i);
        if (name == "SEGMENT") {
          segment_col = c;
        } else if (name == "X") {
          x_col = c;
        } else if (name == "Y") {
          y_col = c;
        } else if (name == "LONG") {
          lon_col = c;
        } else if (name == "LAT") {
          lat_col = c;
        } else {
          id_cols.push_back(c);
          out->id_columns.push_back(trimmed(fields[i]));
        }
      }
      if (segment_col < 0 || x_col < 0 || y_col < 0) return fail("SEGMENT, X and Y are needed");
      if (id_cols.empty()) return fail("no identification column");
      if ((lon_col < 0) != (lat_col < 0)) return fail("LONG and LAT go together");
      out->has_lonlat = lon_col >= 0;
      continue;
    }
    if (fields.size() != columns) {
      return fail(std::to_string(fields.size()) + " fields where the header has " +
                  std::to_string(columns));
    }
    std::vector<std::string> ids;
    for (int32_t c : id_cols) ids.push_back(trimmed(fields[static_cast<size_t>(c)]));
    if (out->areas.empty() || out->areas.back().ids != ids) {
      // With rows for areas A, A, B, A, the third row puts A into finished, and the fourth then
      // fails because A is found there.
      if (!out->areas.empty()) finished.insert(out->areas.back().ids);
      if (finished.count(ids) != 0) return fail("the rows of an area are split apart");
      out->areas.push_back(MapArea{ids, {}, {}, {}});
      segment.clear();
      segment_seen = false;
    }
    MapArea& area = out->areas.back();
    double xy[2], ll[2] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::quiet_NaN()};
    if (!number(trimmed(fields[static_cast<size_t>(x_col)]), &xy[0]) ||
        !number(trimmed(fields[static_cast<size_t>(y_col)]), &xy[1])) {
      return fail("X and Y must be numbers or both empty");
    }
    // An empty field reads as NaN, so this refuses a row with just one of the two empty.
    if (std::isnan(xy[0]) != std::isnan(xy[1]))
      return fail("X and Y must be numbers or both empty");
    if (out->has_lonlat && (!number(trimmed(fields[static_cast<size_t>(lon_col)]), &ll[0]) ||
                            !number(trimmed(fields[static_cast<size_t>(lat_col)]), &ll[1]))) {
      return fail("LONG and LAT must be numbers or empty");
    }
    const std::string seg = trimmed(fields[static_cast<size_t>(segment_col)]);
    const int32_t index = static_cast<int32_t>(area.xy.size() / 2);
    // Segment starts count from the area's first row; separator rows take
    // no part in telling segments apart.
    if (area.starts.empty()) area.starts.push_back(0);
    if (!std::isnan(xy[0])) {
      // The index counts separator rows too: rows with segments 1, 1, a separator and then 2 give
      // the starts 0 and 3.
      if (segment_seen && seg != segment) area.starts.push_back(index);
      segment = seg;
      segment_seen = true;
    }
    area.xy.insert(area.xy.end(), {xy[0], xy[1]});
    if (out->has_lonlat) area.lonlat.insert(area.lonlat.end(), {ll[0], ll[1]});
  }
  // Still set when no line had any content; a header without rows below it succeeds with no areas.
  if (header) {
    *error = "line 1: the file is empty";
    return false;
  }
  return true;
}

// Searches in file order and returns the first match. Letter case and leading blanks count in the
// comparison. The pointer refers into file.areas, so it holds only while that vector is left
// unchanged.
const MapArea* map_file_area(const MapFile& file, const std::vector<std::string>& ids) {
  for (const MapArea& area : file.areas) {
    if (area.ids.size() != ids.size()) continue;
    bool same = true;
    for (size_t i = 0; i < ids.size() && same; ++i) {
      std::string_view a = area.ids[i], b = ids[i];
      while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
      while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
      same = a == b;
    }
    if (same) return &area;
  }
  return nullptr;
}

}  // namespace qor
