// Fuzz target for the CSV reader. Whatever the bytes, the reader ends with
// the records or a fault that points inside the text; what it reads is valid
// UTF-8 in whole records, every column types as a number or a text, and
// writing the fields back as quoted CSV and reading that again gives the
// same fields; reading the bytes in place gives what reading a copy gives.
// The target runs as every fuzz target does (libFuzzer in the fuzz
// configuration, its seeds replayed elsewhere); built with QOR_CSV_RANDOM it
// is also a bounded random-input run: csv_fuzz_random [SECONDS [SEED]].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "host/output/csv.h"
#include "host/output/json.h"
#include "host/output/listing.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "csv fuzz: %s\n", what);
    std::abort();
  }
}

int csv_fuzz_one(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qor::host::CsvData read;
  qor::host::CsvFault fault;
  const bool parsed = qor::host::csv_parse(text, &read, &fault);
  qor::host::CsvData in_place;
  check(qor::host::csv_parse_in_place(std::string(text), &in_place) == parsed,
        "read in place against a copy");
  if (parsed) {
    check(in_place.bytes == read.bytes && in_place.field_ends() == read.field_ends() &&
              in_place.record_lines == read.record_lines && in_place.columns == read.columns,
          "fields read in place differ");
  }
  if (!parsed) {
    check(fault.number >= qor::host::kCsvUnterminatedQuote &&
              fault.number <= qor::host::kCsvAfterQuote,
          "fault without a known number");
    check(fault.line >= 1 && fault.column >= 1, "fault outside the text");
    return 0;
  }
  check(read.columns > 0 && read.fields() == read.records() * read.columns, "partial record");
  check(read.record_lines.size() == read.records(), "record lines");
  const auto* b = reinterpret_cast<const unsigned char*>(read.bytes.data());
  for (size_t i = 0; i < read.bytes.size();) {
    if (b[i] < 0x80) {
      ++i;
      continue;
    }
    const size_t n = qor::host::utf8_valid_length(b + i, b + read.bytes.size());
    check(n > 0, "invalid UTF-8 let through");
    i += n;
  }
  std::string again;
  for (size_t r = 0; r < read.records(); ++r) {
    for (size_t c = 0; c < read.columns; ++c) {
      if (c > 0) again += ',';
      again += '"';
      for (char ch : read.field(r, c))
        again += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      again += '"';
    }
    again += "\r\n";
  }
  // Typing the columns reads every field as a number or a text.
  for (size_t c = 0; c < read.columns; ++c) {
    qor::host::ListingColumn column;
    column.source = c;
    qor::host::listing_type_column(read, &column);
    check(column.width >= 1 && column.line_width >= 1, "column without a width");
    check(column.just == (column.numeric ? 'R' : 'L'), "justification against the type");
  }
  qor::host::CsvData back;
  check(qor::host::csv_parse(again, &back, &fault), "written-back text refused");
  check(back.bytes == read.bytes && back.field_ends() == read.field_ends(),
        "written-back fields differ");
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return csv_fuzz_one(data, size);
}

#ifdef QOR_CSV_RANDOM
int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261217;
  std::mt19937_64 rng(seed);
  // Inputs are soups of the bytes that matter to CSV, with some UTF-8 and
  // some invalid bytes among them.
  const std::string pieces[] = {",",        "\"",           "\"\"",
                                "\r\n",     "\n",           "\r",
                                "a",        "1.5",          " ",
                                "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                "\xFF",     "\xC3",         "\xEF\xBB\xBF",
                                "x,y",      "\"q,\"\"r\"",  ""};
  const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  uint64_t runs = 0;
  while (std::chrono::steady_clock::now() < stop) {
    for (int i = 0; i < 256; ++i, ++runs) {
      std::string input;
      const size_t n = rng() % 64;
      for (size_t k = 0; k < n; ++k) {
        if (rng() % 8 == 0) {
          input += static_cast<char>(rng() & 0xff);
        } else {
          input += pieces[rng() % std::size(pieces)];
        }
      }
      csv_fuzz_one(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
  }
  std::printf("csv fuzz: %llu inputs (seed %llu)\n", static_cast<unsigned long long>(runs),
              static_cast<unsigned long long>(seed));
  return 0;
}
#endif
