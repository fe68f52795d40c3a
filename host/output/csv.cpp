// The CSV reader: one pass over the bytes, each field copied once into the
// shared buffer, or moved down within the file's own bytes when they are
// read in place. Unquoted runs are copied whole; only bytes at or above 0x80
// are checked as UTF-8, so ASCII data costs a table lookup per byte.
#include "host/output/csv.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/internal.h"
#include "host/output/json.h"

namespace qor::host {
namespace {

// Bytes that end an unquoted run: the separator, line ends, a quote and
// every byte that starts a multi-byte sequence (checked as UTF-8).
constexpr auto kStops = [] {
  std::array<bool, 256> t{};
  t[','] = t['\r'] = t['\n'] = t['"'] = true;
  for (int b = 0x80; b < 256; ++b) t[static_cast<size_t>(b)] = true;
  return t;
}();

// The character column of `at` on the line that starts at `line_start`:
// continuation bytes do not count.
int32_t column_of(const unsigned char* line_start, const unsigned char* at) {
  int32_t column = 1;
  for (const unsigned char* p = line_start; p < at; ++p) {
    if ((*p & 0xC0) != 0x80) ++column;
  }
  return column;
}

struct Reader {
  const unsigned char* p;
  const unsigned char* end;
  const unsigned char* line_start;
  int32_t line = 1;
  CsvData* out;
  CsvFault* fault;
  // Read in place: where the next field byte goes, in the bytes being read.
  // A field is never longer than its source, so it never reaches past p.
  char* place = nullptr;
  const char* base = nullptr;

  void emit(const unsigned char* from, size_t n) {
    if (place != nullptr) {
      std::memmove(place, from, n);
      place += n;
    } else {
      out->bytes.append(reinterpret_cast<const char*>(from), n);
    }
  }
  void emit_byte(char c) {
    if (place != nullptr) {
      *place++ = c;
    } else {
      out->bytes.push_back(c);
    }
  }
  size_t written() const {
    return place != nullptr ? static_cast<size_t>(place - base) : out->bytes.size();
  }

  bool fail(int32_t number, const unsigned char* at, int32_t found = 0) {
    fault->number = number;
    fault->line = line;
    fault->column = column_of(line_start, at);
    fault->found = found;
    return false;
  }

  // Consumes a line end at p (CRLF, LF or a lone CR).
  void line_end() {
    if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
    ++p;
    ++line;
    line_start = p;
  }

  // Appends the bytes up to the next stop, checking any UTF-8 on the way.
  bool unquoted_run() {
    for (;;) {
      const unsigned char* run = p;
      while (p < end && !kStops[*p]) ++p;
      emit(run, static_cast<size_t>(p - run));
      if (p == end || *p < 0x80) return true;
      const size_t n = utf8_valid_length(p, end);
      if (n == 0) return fail(kCsvBadUtf8, p);
      emit(p, n);
      p += n;
    }
  }

  // A quoted field, p at its opening quote.
  bool quoted() {
    const unsigned char* open = p;
    const int32_t open_line = line;
    const unsigned char* open_line_start = line_start;
    ++p;
    for (;;) {
      const unsigned char* run = p;
      while (p < end && *p != '"' && *p != '\n' && *p != '\r' && *p < 0x80) ++p;
      emit(run, static_cast<size_t>(p - run));
      if (p == end) {
        line = open_line;
        line_start = open_line_start;
        return fail(kCsvUnterminatedQuote, open);
      }
      if (*p == '"') {
        if (p + 1 < end && p[1] == '"') {
          emit_byte('"');
          p += 2;
          continue;
        }
        ++p;
        if (p < end && *p != ',' && *p != '\n' && *p != '\r') return fail(kCsvAfterQuote, p);
        return true;
      }
      if (*p == '\n' || *p == '\r') {
        // A line break inside quotes is part of the text, as written.
        const unsigned char* at = p;
        line_end();
        emit(at, static_cast<size_t>(p - at));
        continue;
      }
      const size_t n = utf8_valid_length(p, end);
      if (n == 0) return fail(kCsvBadUtf8, p);
      emit(p, n);
      p += n;
    }
  }

  // One record; false on a fault. At entry p < end and p is not at a
  // line end.
  bool record(size_t* count) {
    *count = 0;
    for (;;) {
      if (p < end && *p == '"') {
        if (!quoted()) return false;
      } else {
        // A quote inside an unquoted field is kept as text.
        while (unquoted_run()) {
          if (p == end || *p != '"') break;
          emit_byte('"');
          ++p;
        }
        if (fault->number != 0) return false;
      }
      out->field_end(written());
      ++*count;
      if (p == end) return true;
      if (*p == ',') {
        ++p;
        continue;
      }
      line_end();
      return true;
    }
  }
};

// Gives the whole pages inside [begin, end) of a buffer back to the
// system: they read as zeros if touched again.
void pages_release(const char* begin, const char* end) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
  const uintptr_t last = reinterpret_cast<uintptr_t>(end) / page * page;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

// The separators and the lines of the bytes, counted in one walk eight
// bytes at a time (a byte equal to the one sought shows as its top bit).
// Lines are the larger count of line feeds and carriage returns, plus one:
// exact for files that end lines one way, a fair guess for mixed ones.
struct SeparatorCounts {
  size_t commas = 0;
  size_t lines = 1;
};

SeparatorCounts separator_counts(const unsigned char* begin, size_t size) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  auto zero_bytes = [](uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); };
  size_t commas = 0, feeds = 0, returns = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, begin + i, sizeof w);
    commas += static_cast<size_t>(__builtin_popcountll(zero_bytes(w ^ (kOnes * ','))));
    feeds += static_cast<size_t>(__builtin_popcountll(zero_bytes(w ^ (kOnes * '\n'))));
    returns += static_cast<size_t>(__builtin_popcountll(zero_bytes(w ^ (kOnes * '\r'))));
  }
  for (; i < size; ++i) {
    commas += begin[i] == ',';
    feeds += begin[i] == '\n';
    returns += begin[i] == '\r';
  }
  return {commas, std::max(feeds, returns) + 1};
}

// The records of the bytes [begin, begin + size) into `out`, whose bytes
// are empty (copied) or hold those bytes (read in place).
bool parse(const unsigned char* begin, size_t size, CsvData* out, CsvFault* fault, bool in_place) {
  Reader r{begin, begin + size, begin, 1, out, fault};
  if (in_place) {
    r.place = out->bytes.data();
    r.base = out->bytes.data();
  }
  if (size >= 3 && begin[0] == 0xEF && begin[1] == 0xBB && begin[2] == 0xBF) {
    r.p += 3;
    r.line_start = r.p;
  }
  if (!in_place) out->bytes.reserve(size);
  // At most a field per separator and line end: reserved once, so a large
  // file's field ends are not copied while they grow.
  const SeparatorCounts counts = separator_counts(begin, size);
  out->short_ends.reserve(counts.commas + counts.lines);
  out->starts.reserve(counts.lines);
  out->record_lines.reserve(counts.lines);
  while (r.p < r.end) {
    const unsigned char* start = r.p;
    const int32_t start_line = r.line;
    // A line with nothing on it: skipped at the end of the file; elsewhere
    // it is a record of one empty field.
    if (*r.p == '\n' || *r.p == '\r') {
      const unsigned char* rest = r.p;
      while (rest < r.end && (*rest == '\n' || *rest == '\r')) ++rest;
      if (rest == r.end) break;
    }
    size_t count = 0;
    out->record_begin(r.written(), start_line);
    if (*r.p == '\n' || *r.p == '\r') {
      out->field_end(r.written());
      count = 1;
      r.line_end();
    } else if (!r.record(&count)) {
      return false;
    }
    if (out->columns == 0) {
      out->columns = count;
    } else if (count != out->columns) {
      r.line = start_line;
      r.line_start = start;
      // Point at where the record went wrong: its end when it is short,
      // the first extra field when it is long.
      const unsigned char* at = start;
      size_t fields = 1;
      bool quoting = false;
      while (at < r.end) {
        if (*at == '"') quoting = !quoting;
        if (!quoting && (*at == '\n' || *at == '\r')) break;
        if (!quoting && *at == ',' && ++fields > out->columns) {
          ++at;
          break;
        }
        ++at;
      }
      return r.fail(kCsvFieldCount, at, static_cast<int32_t>(count));
    }
  }
  if (in_place) {
    // The separators, quotes and line ends the fields dropped leave room at
    // the end of the file's bytes that is never read: its pages go back
    // (past the terminating zero), the buffer is not copied to shrink it.
    out->bytes.resize(r.written());
    pages_release(out->bytes.data() + out->bytes.size() + 1,
                  out->bytes.data() + out->bytes.capacity());
  }
  if (out->columns == 0) {
    fault->number = kCsvNoHeader;
    fault->line = 1;
    fault->column = 1;
    return false;
  }
  return true;
}

}  // namespace

std::vector<size_t> CsvData::field_ends() const {
  if (!long_ends.empty()) return long_ends;
  std::vector<size_t> ends(short_ends.size());
  for (size_t i = 0; i < ends.size(); ++i) {
    ends[i] = starts[columns == 0 ? 0 : i / columns] + short_ends[i];
  }
  return ends;
}

void CsvData::record_begin(size_t at, int32_t line) {
  // Past 4 GiB a start no longer fits: the ends are offsets in the buffer
  // from there on, and they give the starts.
  if (at > UINT32_MAX && long_ends.empty()) to_long_ends();
  last_start = at;
  starts.push_back(long_ends.empty() ? static_cast<uint32_t>(at) : 0);
  record_lines.push_back(line);
}

void CsvData::to_long_ends() {
  long_ends = field_ends();
  std::vector<uint16_t>().swap(short_ends);
}

void CsvData::field_end(size_t at) {
  if (!long_ends.empty()) {
    long_ends.push_back(at);
    return;
  }
  const size_t from_start = at - last_start;
  if (from_start <= UINT16_MAX) {
    short_ends.push_back(static_cast<uint16_t>(from_start));
    return;
  }
  // A record of 64 KiB or more: every end becomes an offset in the buffer.
  to_long_ends();
  long_ends.push_back(at);
}

void CsvData::release_before(size_t record) {
  if (record <= released || record >= records()) return;
  // Only pages wholly inside the texts already given out: the buffer's
  // first partial page (the allocator's own bytes before it) is kept.
  pages_release(bytes.data(), bytes.data() + record_start(record));
  released = record;
}

bool csv_parse(std::string_view text, CsvData* out, CsvFault* fault) {
  *out = CsvData{};
  *fault = CsvFault{};
  return parse(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, fault, false);
}

bool csv_parse_in_place(std::string text, CsvData* out) {
  *out = CsvData{};
  CsvFault fault;
  out->bytes = std::move(text);
  const auto* begin = reinterpret_cast<const unsigned char*>(out->bytes.data());
  return parse(begin, out->bytes.size(), out, &fault, true);
}

void csv_fault_issue(const CsvFault& fault, std::string_view file, size_t header_columns) {
  const std::string line = std::to_string(fault.line);
  const std::string column = std::to_string(fault.column);
  if (fault.number == kCsvFieldCount) {
    host_message(990, fault.number,
                 {file, line, column, std::to_string(fault.found), std::to_string(header_columns)});
  } else {
    host_message(990, fault.number, {file, line, column});
  }
}

namespace {

// The whole file as one text, read straight into it; false when it cannot
// be read.
bool file_text(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  text->resize(static_cast<size_t>(size));
  in.seekg(0);
  in.read(text->data(), size);
  if (in.gcount() != size) return false;
  // A file that grew since its size was taken: the rest too.
  text->append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

Status csv_read_file(const std::string& path, CsvData* out) {
  std::string text;
  if (!file_text(path, &text)) {
    host_message(992, 12, {path});
    return ST_ARG_REJECTED;
  }
  // The file's bytes become the fields' buffer, so a large file is held
  // once. A file that is refused is read again and copied, so that the
  // fault names the very line and column.
  if (csv_parse_in_place(std::move(text), out)) return ST_OK;
  CsvFault fault;
  if (!file_text(path, &text) || !csv_parse(text, out, &fault)) {
    if (fault.number == 0) {
      host_message(992, 12, {path});
    } else {
      csv_fault_issue(fault, path, out->columns);
    }
    return ST_ARG_REJECTED;
  }
  return ST_OK;
}

}  // namespace qor::host
