/*
 * Turns a CSV file into a typed, grouped listing and writes that out as JSON or as batch lines.
 * listing_build reads the file, has listing_type_column settle each column's type, width and
 * format, sets the by-column apart and gathers record numbers into groups. The groups hold only
 * these numbers, and both writers fetch the fields through Listing::cell, so the data must stay in
 * place as long as the listing is used. Record 0 is the header throughout, and data starts at
 * record 1.
 */
#include "host/output/listing.h"

#include <charconv>
#include <cstdio>

#include "host/internal.h"
#include "host/output/json.h"

namespace qor::host {
namespace {

// Whether `text` reads as a decimal number: an optional sign, digits, and
// an optional point with digits; `decimals` gets the digits after the point.
bool decimal_form(std::string_view text, int32_t* decimals) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  int32_t after = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++after;
  }
  *decimals = after;
  // A lone "." or a bare sign has no digit and fails, while "5." passes here with no decimals.
  return i == text.size() && digits + static_cast<size_t>(after) > 0;
}

// Powers of ten that a double holds exactly.
constexpr double kExactTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

double number_of(std::string_view text) {
  // A plain decimal of at most 15 digits is its digits over a power of ten:
  // both exact, and the one rounding of the division is the rounding that
  // reading the text gives. Other forms are read in full.
  {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
    uint64_t digits = 0;
    int32_t count = 0, after = 0;
    // An empty text or a bare sign is not plain.
    bool point = false, plain = i < text.size();
    for (; i < text.size() && plain; ++i) {
      const char c = text[i];
      if (c >= '0' && c <= '9') {
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
        ++count;
        after += point ? 1 : 0;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        plain = false;
      }
    }
    // Fifteen digits stay below 2^53, so the integer is exact, and the digits after the point
    // cannot index past the table. "12.50" becomes 1250 / 100 = 12.5. Leading zeros count towards
    // the fifteen too.
    if (plain && count > 0 && count <= 15) {
      const double value = static_cast<double>(digits) / kExactTens[after];
      return negative ? -value : value;
    }
  }
  double value = 0;
  const char* begin = text.data();
  // from_chars accepts a minus but no plus, so the plus is stepped over.
  if (!text.empty() && text[0] == '+') ++begin;
  std::from_chars(begin, text.data() + text.size(), value);
  return value;
}

// Whether the format w.d writes `value` back as `text`, leading blanks aside
// (fixed notation with `decimals` places, as printf's %.*f writes it).
bool writes_back(std::string_view text, double value, int32_t decimals) {
  // Most numbers fit this buffer; the larger string is made only when to_chars reports that they
  // do not.
  char small[64];
  auto r = std::to_chars(small, small + sizeof small, value, std::chars_format::fixed, decimals);
  if (r.ec == std::errc())
    return std::string_view(small, static_cast<size_t>(r.ptr - small)) == text;
  // The largest double has 309 digits before the point.
  std::string big(static_cast<size_t>(decimals) + 320, '\0');
  r = std::to_chars(big.data(), big.data() + big.size(), value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return false;
  return std::string_view(big.data(), static_cast<size_t>(r.ptr - big.data())) == text;
}

// Whether `text` is a number as the format w.d writes it with `decimals`
// places: an optional minus, no needless leading zero, exactly `decimals`
// digits after a point (none and no point for 0), and at most 15 digits in
// all, which a double holds exactly enough to write back digit for digit.
bool canonical_form(std::string_view text, int32_t decimals) {
  // This is the quick test that spares most fields the conversion in writes_back. A false answer
  // does not make the field a text yet: "1234567890123456" has too many digits for this test but
  // still writes back unchanged.
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  const size_t whole_from = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const size_t whole = i - whole_from;
  if (whole == 0 || (whole > 1 && text[whole_from] == '0')) return false;
  size_t after = 0;
  if (i < text.size()) {
    if (text[i] != '.' || decimals == 0) return false;
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++after;
    if (i != text.size()) return false;
  }
  return after == static_cast<size_t>(decimals) && whole + after <= 15;
}

// Characters of a UTF-8 text (continuation bytes do not count).
int32_t characters(std::string_view text) {
  int32_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void trim_right(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

// A text wider than the column is appended whole, never cut. Width is counted in characters and
// not bytes, so that accented letters do not shift the columns after them.
void pad_to(std::string& line, std::string_view text, int32_t width, char just) {
  const int32_t blanks = width - characters(text);
  if (just == 'R' && blanks > 0) line.append(static_cast<size_t>(blanks), ' ');
  line.append(text);
  if (just != 'R' && blanks > 0) line.append(static_cast<size_t>(blanks), ' ');
}

}  // namespace

// Needs the column's name and source set beforehand. The first pass finds the largest number of
// decimals and the greatest width, and the second checks that one format with those decimals
// reproduces each field exactly. Fields 9.50 and 12.25 under the name "amount" give width 5,
// format "5.2" and a line width of 6, since the name counts only for the line width.
void listing_type_column(const CsvData& data, ListingColumn* column) {
  const size_t records = data.records();
  int32_t decimals = 0;
  int32_t width = 0;
  int32_t line_width = characters(column->name);
  bool numeric = true;
  size_t present = 0;
  for (size_t r = 1; r < records; ++r) {
    const std::string_view text = data.field(r, column->source);
    const int32_t length = characters(text);
    line_width = std::max(line_width, length);
    // Empty fields say nothing about the type; in a numeric column they become missing values.
    if (text.empty()) continue;
    ++present;
    int32_t d = 0;
    if (numeric && !decimal_form(text, &d)) numeric = false;
    decimals = std::max(decimals, d);
    width = std::max(width, length);
  }
  // A column without a single filled field is a text column, with the format "$1.".
  numeric = numeric && present > 0;
  if (numeric) {
    for (size_t r = 1; r < records && numeric; ++r) {
      const std::string_view text = data.field(r, column->source);
      if (!text.empty() && !canonical_form(text, decimals)) {
        // One field that would print differently makes the whole column text: beside 2.25 the
        // field 1.5 would come out as 1.50, and 007 would lose its zeros. This keeps identifiers
        // as they were written.
        numeric = writes_back(text, number_of(text), decimals);
      }
    }
  }
  column->numeric = numeric;
  column->width = std::max(width, 1);
  column->decimals = numeric ? decimals : 0;
  column->just = numeric ? 'R' : 'L';
  column->line_width = std::max(line_width, 1);
  if (numeric) {
    column->format = std::to_string(column->width) + "." +
                     (decimals > 0 ? std::to_string(decimals) : std::string());
  } else {
    column->format = "$" + std::to_string(column->width) + ".";
  }
}

// The cell's text is a view and not a copy. An empty field counts as missing only in a numeric
// column; in a text column it is just an empty text.
ListingCell Listing::cell(size_t record, const ListingColumn& column) const {
  ListingCell c;
  c.text = data.field(record, column.source);
  if (column.numeric) {
    c.missing = c.text.empty();
    c.value = c.missing ? 0 : number_of(c.text);
  }
  return c;
}

std::string Listing::byline(const ListingGroup& group) const {
  return has_by ? by.name + "=" + group.value : std::string();
}

// The arguments must not refer to parts of *out, which is cleared before they are read. On a
// failure *out may be left partly filled, so only a listing returned with ST_OK is complete.
Status listing_build(const std::string& path, std::string_view by,
                     const std::vector<std::string>& titles,
                     const std::vector<std::string>& footnotes, Listing* out) {
  *out = Listing{};
  out->file = path;
  if (titles.size() > kListingTitleLimit || footnotes.size() > kListingTitleLimit) {
    // When both lists are too long, only the titles are reported.
    const bool t = titles.size() > kListingTitleLimit;
    host_message(990, 226,
                 {t ? "titles" : "footnotes", std::to_string(t ? titles.size() : footnotes.size()),
                  std::to_string(kListingTitleLimit)});
    return ST_ARG_REJECTED;
  }
  out->titles = titles;
  out->footnotes = footnotes;
  const Status status = csv_read_file(path, &out->data);
  if (status_failed(status)) return status;
  const CsvData& data = out->data;
  int64_t by_source = -1;
  for (size_t c = 0; c < data.columns; ++c) {
    ListingColumn column;
    column.name = std::string(data.field(0, c));
    column.source = c;
    listing_type_column(data, &column);
    // Only the first column with the by-name is taken; a later one of the same name stays among
    // the table's columns. The name has to be compared before the column is moved away.
    if (!by.empty() && by_source < 0 && column.name == by) {
      by_source = static_cast<int64_t>(c);
      out->by = std::move(column);
      out->has_by = true;
    } else {
      out->columns.push_back(std::move(column));
    }
  }
  if (!by.empty() && by_source < 0) {
    host_message(990, 225, {by, path});
    return ST_ARG_REJECTED;
  }
  // By-groups are runs of equal values in file order; without a by-column
  // the whole file is one group, even when it has no records.
  if (by_source < 0) {
    out->groups.push_back(ListingGroup{});
    // The guard keeps the subtraction from wrapping when there is not even a header.
    out->groups.back().records.reserve(data.records() > 0 ? data.records() - 1 : 0);
  }
  for (size_t r = 1; r < data.records(); ++r) {
    const std::string_view value =
        by_source < 0 ? std::string_view() : data.field(r, static_cast<size_t>(by_source));
    // Values A, A, B, A give three groups, because an earlier group is never reopened. The
    // comparison is between texts, so 1 and 1.0 are different groups. Without a by-column the
    // value is always empty and matches the group made above. With one, a file without records
    // ends up with no groups.
    if (out->groups.empty() || out->groups.back().value != value) {
      out->groups.push_back(ListingGroup{std::string(value), {}});
    }
    out->groups.back().records.push_back(r);
  }
  return ST_OK;
}

// Numbers are written as strings with the file's own digits, so no reader can round them. Only a
// missing number and the byline of a listing without a by-column become null.
std::string listing_json(const Listing& listing) {
  std::string out = "{\n  \"columns\": [";
  for (size_t i = 0; i < listing.columns.size(); ++i) {
    const ListingColumn& c = listing.columns[i];
    out += i == 0 ? "\n    {\"name\": " : ",\n    {\"name\": ";
    json_append_string(out, c.name);
    out += c.numeric ? ", \"type\": \"num\", \"format\": " : ", \"type\": \"char\", \"format\": ";
    json_append_string(out, c.format);
    out += c.numeric ? ", \"just\": \"R\"}" : ", \"just\": \"L\"}";
  }
  out += "\n  ],\n  \"groups\": [";
  for (size_t g = 0; g < listing.groups.size(); ++g) {
    const ListingGroup& group = listing.groups[g];
    out += g == 0 ? "\n    {\"byline\": " : ",\n    {\"byline\": ";
    if (listing.has_by) {
      json_append_string(out, listing.byline(group));
    } else {
      out += "null";
    }
    out += ", \"rows\": [";
    for (size_t r = 0; r < group.records.size(); ++r) {
      out += r == 0 ? "\n      [" : ",\n      [";
      for (size_t i = 0; i < listing.columns.size(); ++i) {
        if (i > 0) out += ", ";
        const ListingCell cell = listing.cell(group.records[r], listing.columns[i]);
        if (cell.missing) {
          out += "null";
        } else {
          json_append_string(out, cell.text);
        }
      }
      out += "]";
    }
    // A group without records closes its bracket on the same line, as no row has started a new
    // one.
    out += group.records.empty() ? "]}" : "\n    ]}";
  }
  out += "\n  ],\n  \"titles\": [";
  for (size_t i = 0; i < listing.titles.size(); ++i) {
    if (i > 0) out += ", ";
    json_append_string(out, listing.titles[i]);
  }
  out += "],\n  \"footnotes\": [";
  for (size_t i = 0; i < listing.footnotes.size(); ++i) {
    if (i > 0) out += ", ";
    json_append_string(out, listing.footnotes[i]);
  }
  out += "]\n}\n";
  return out;
}

// Each call starts its own page: the first line carries '1', whether it is a title or, without
// titles, the heading. Heading and data share the line width and justification of each column,
// with two blanks between columns, so they line up.
std::vector<BatchLine> listing_batch_lines(const Listing& listing, const ListingGroup& group) {
  std::vector<BatchLine> lines;
  for (const std::string& t : listing.titles) {
    lines.push_back({'t', lines.empty() ? '1' : ' ', t});
  }
  std::string heading;
  for (size_t i = 0; i < listing.columns.size(); ++i) {
    const ListingColumn& c = listing.columns[i];
    if (i > 0) heading += "  ";
    pad_to(heading, c.name, c.line_width, c.just);
  }
  // Drops the padding of a left-justified last column.
  trim_right(heading);
  lines.push_back({'h', lines.empty() ? '1' : '0', heading});
  for (size_t record : group.records) {
    std::string line;
    for (size_t i = 0; i < listing.columns.size(); ++i) {
      const ListingColumn& c = listing.columns[i];
      if (i > 0) line += "  ";
      const ListingCell cell = listing.cell(record, c);
      // A missing number shows as a point, which fits because the line width is at least 1.
      pad_to(line, cell.missing ? std::string_view(".") : cell.text, c.line_width, c.just);
    }
    trim_right(line);
    lines.push_back({'d', ' ', std::move(line)});
  }
  for (size_t i = 0; i < listing.footnotes.size(); ++i) {
    lines.push_back({'f', i == 0 ? '0' : ' ', listing.footnotes[i]});
  }
  return lines;
}

}  // namespace qor::host
