// The CSV reader: one pass over the bytes, each field copied once into the
// shared buffer. Unquoted runs are copied whole; only bytes at or above 0x80
// are checked as UTF-8, so ASCII data costs a table lookup per byte.
#include "host/output/csv.h"

#include <array>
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
      out->bytes.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
      if (p == end || *p < 0x80) return true;
      const size_t n = utf8_valid_length(p, end);
      if (n == 0) return fail(kCsvBadUtf8, p);
      out->bytes.append(reinterpret_cast<const char*>(p), n);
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
      out->bytes.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
      if (p == end) {
        line = open_line;
        line_start = open_line_start;
        return fail(kCsvUnterminatedQuote, open);
      }
      if (*p == '"') {
        if (p + 1 < end && p[1] == '"') {
          out->bytes.push_back('"');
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
        out->bytes.append(reinterpret_cast<const char*>(at), static_cast<size_t>(p - at));
        continue;
      }
      const size_t n = utf8_valid_length(p, end);
      if (n == 0) return fail(kCsvBadUtf8, p);
      out->bytes.append(reinterpret_cast<const char*>(p), n);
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
          out->bytes.push_back('"');
          ++p;
        }
        if (fault->number != 0) return false;
      }
      out->ends.push_back(out->bytes.size());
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

}  // namespace

bool csv_parse(std::string_view text, CsvData* out, CsvFault* fault) {
  *out = CsvData{};
  *fault = CsvFault{};
  auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  Reader r{begin, begin + text.size(), begin, 1, out, fault};
  if (text.size() >= 3 && begin[0] == 0xEF && begin[1] == 0xBB && begin[2] == 0xBF) {
    r.p += 3;
    r.line_start = r.p;
  }
  out->bytes.reserve(text.size());
  out->ends.reserve(text.size() / 8 + 16);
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
    if (*r.p == '\n' || *r.p == '\r') {
      out->ends.push_back(out->bytes.size());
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
    out->record_lines.push_back(start_line);
  }
  if (out->columns == 0) {
    fault->number = kCsvNoHeader;
    fault->line = 1;
    fault->column = 1;
    return false;
  }
  return true;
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

Status csv_read_file(const std::string& path, CsvData* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    host_message(992, 12, {path});
    return ST_ARG_REJECTED;
  }
  // Read straight into one string of the file's size: no second copy of
  // the file while it is read.
  // A file that cannot be sized (a pipe) is read as it comes.
  std::string text;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size > 0) {
    in.seekg(0, std::ios::beg);
    text.resize(static_cast<size_t>(size));
    in.read(text.data(), size);
    text.resize(static_cast<size_t>(in.gcount()));
  } else {
    in.clear();
    in.seekg(0, std::ios::beg);
    in.clear();
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (in.bad()) {
    host_message(992, 12, {path});
    return ST_ARG_REJECTED;
  }
  CsvFault fault;
  if (!csv_parse(text, out, &fault)) {
    csv_fault_issue(fault, path, out->columns);
    return ST_ARG_REJECTED;
  }
  // The data stays for the whole run: no room kept beyond it.
  out->ends.shrink_to_fit();
  out->bytes.shrink_to_fit();
  return ST_OK;
}

}  // namespace qor::host
