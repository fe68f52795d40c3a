// The CSV reader of the print procedure: comma-separated records with
// doubled quotes inside quoted fields and line breaks inside quotes, records
// ending in CRLF or LF, a leading byte-order mark dropped, texts kept as
// UTF-8 byte for byte.
#pragma once
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/status.h"

namespace qor::host {

// Every field of a file, header record first, texts back to back in one
// buffer. A record's fields begin at its start; each field's end is kept
// as two bytes from its record's start while every record is shorter than
// 64 KiB and the buffer smaller than 4 GiB, else as its offset in the
// buffer, so a long file's field ends cost a quarter of full offsets.
struct CsvData {
  std::string bytes;
  std::vector<uint32_t> starts;       // each record's first byte (0 once the ends are long)
  std::vector<uint16_t> short_ends;   // field ends from their record's start
  std::vector<size_t> long_ends;      // field ends in `bytes`, once a record is long
  std::vector<int32_t> record_lines;  // the line each record starts on
  size_t columns = 0;                 // fields per record: the header's
  size_t released = 0;                // records before this one may no longer be read
  size_t last_start = 0;              // while reading: the record's start

  size_t records() const { return columns == 0 ? 0 : starts.size(); }
  size_t fields() const { return long_ends.empty() ? short_ends.size() : long_ends.size(); }
  size_t record_start(size_t record) const {
    if (long_ends.empty()) return starts[record];
    return record == 0 ? 0 : long_ends[record * columns - 1];
  }
  std::string_view field(size_t record, size_t column) const {
    assert(record >= released);
    const size_t i = record * columns + column;
    if (!long_ends.empty()) {
      const size_t begin = i == 0 ? 0 : long_ends[i - 1];
      return std::string_view(bytes).substr(begin, long_ends[i] - begin);
    }
    const size_t start = starts[record];
    const size_t begin = column == 0 ? 0 : short_ends[i - 1];
    return std::string_view(bytes).substr(start + begin, short_ends[i] - begin);
  }
  // Every field's end in `bytes`, in order.
  std::vector<size_t> field_ends() const;
  // While reading: a record begins, a field ends (offsets in `bytes`).
  void record_begin(size_t at, int32_t line);
  void field_end(size_t at);
  // Gives the memory of the texts of the records before `record` back to
  // the system (the whole pages they fill); they are not read again.
  void release_before(size_t record);

 private:
  void to_long_ends();
};

// What stopped a read: the message number (group 990) and where.
struct CsvFault {
  int32_t number = 0;  // 0: none
  int32_t line = 0;
  int32_t column = 0;  // in characters, from 1
  int32_t found = 0;   // fields found, for a count fault
};

// Message numbers of the faults.
inline constexpr int32_t kCsvUnterminatedQuote = 220;
inline constexpr int32_t kCsvFieldCount = 221;
inline constexpr int32_t kCsvBadUtf8 = 222;
inline constexpr int32_t kCsvNoHeader = 223;
inline constexpr int32_t kCsvAfterQuote = 224;

// Reads `text` into `out`. On a fault returns false with `fault` filled
// and nothing issued; csv_fault_issue reports it.
bool csv_parse(std::string_view text, CsvData* out, CsvFault* fault);
// Reads `text` as csv_parse does, its own bytes becoming the fields'
// buffer (a file's bytes held once); false on a fault, which csv_parse
// finds in a copy of the text.
bool csv_parse_in_place(std::string text, CsvData* out);
// Issues the host message of a fault, naming the file.
void csv_fault_issue(const CsvFault& fault, std::string_view file, size_t header_columns);

// Reads a file: 992/12 when it cannot be read, else csv_parse's faults as
// messages. ST_OK, else ST_ARG_REJECTED (the messages say why).
Status csv_read_file(const std::string& path, CsvData* out);

}  // namespace qor::host
