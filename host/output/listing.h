// The print procedure's listing of a CSV file: its columns typed as numbers
// or texts, its records split into by-groups, the job's titles and
// footnotes, and the line form the batch view plays.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/status.h"
#include "host/output/csv.h"

namespace qor::host {

struct ListingColumn {
  std::string name;
  size_t source = 0;  // its column in the file
  bool numeric = false;
  int32_t width = 1;       // w of the column's format
  int32_t decimals = 0;    // d of the column's format
  std::string format;      // "w.d" for numbers, "$w." for texts
  char just = 'L';         // 'R' for numbers
  int32_t line_width = 1;  // characters of the longest field or name (batch lines)
};

struct ListingGroup {
  std::string value;            // the by-column's value ("" without --by)
  std::vector<size_t> records;  // record numbers of the file (1 is the first after the header)
};

struct ListingCell {
  std::string_view text;  // empty for a missing number
  bool missing = false;   // an empty field of a numeric column
  double value = 0;       // numeric columns
};

struct Listing {
  std::string file;
  CsvData data;
  std::vector<ListingColumn> columns;  // the table's columns: the by-column left out
  bool has_by = false;
  ListingColumn by;
  std::vector<ListingGroup> groups;
  std::vector<std::string> titles, footnotes;
  // Each record is read once, by one table: the texts of the body rows a
  // table has taken are given back as it goes, so a long file is not
  // held whole to its end.
  bool release_played = false;

  ListingCell cell(size_t record, const ListingColumn& column) const;
  // "COL=value" of a by-group; empty without --by.
  std::string byline(const ListingGroup& group) const;
};

// At most this many titles and footnotes.
inline constexpr size_t kListingTitleLimit = 10;

// Reads the file and builds its listing; `by` (may be empty) names the
// by-column. Faults are issued as host messages: the file's, 990/225 for a
// by-column that is not in the header, 990/226 for more than 10 titles or
// footnotes.
Status listing_build(const std::string& path, std::string_view by,
                     const std::vector<std::string>& titles,
                     const std::vector<std::string>& footnotes, Listing* out);
// The typing of one column from its fields (the header's name aside).
void listing_type_column(const CsvData& data, ListingColumn* column);

// The listing as JSON: columns (name, type "num"/"char", format, just),
// groups (byline, rows of texts; a missing number is null), titles,
// footnotes.
std::string listing_json(const Listing& listing);

// A line of the batch view: kind letter "t" title, "h" column heading,
// "d" data, "f" footnote; carriage control "1" opens a page, "0" leaves a
// blank line before, " " none.
struct BatchLine {
  char kind;
  char control;
  std::string text;
};
std::vector<BatchLine> listing_batch_lines(const Listing& listing, const ListingGroup& group);

}  // namespace qor::host
