// The CSV reader against a plain hand-written reader, on a generated file of
// 100,000 records of 10 fields (fixed seed; texts, two-decimal numbers,
// quoted fields with commas, quotes and line breaks, UTF-8), in one run.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "host/output/csv.h"

namespace {

// Parses one shared text with two readers so that their throughput can be compared. The text is
// built on the first call and kept, and both benchmarks fetch it before their timed loops, so
// making it is not measured. The library reader fills its own data object, while hand_written
// returns one flat list of fields without record boundaries.
const std::string& sample() {
  static const std::string text = [] {
    std::mt19937_64 rng(42);
    const char* words[] = {"north",      "south", "Zürich", "a,b",   "say \"hi\"",
                           "two\nlines", "€uro",  "plain",  "<tag>", "x&y"};
    std::string out = "c0,c1,c2,c3,c4,c5,c6,c7,c8,c9\n";
    char number[32];
    for (int r = 0; r < 100000; ++r) {
      for (int c = 0; c < 10; ++c) {
        if (c > 0) out += ',';
        if (c % 2 == 1) {
          // Ranges from -5000.00 to 4999.99, which fits the buffer easily.
          std::snprintf(number, sizeof number, "%.2f",
                        static_cast<double>(rng() % 1000000) / 100.0 - 5000.0);
          out += number;
          continue;
        }
        const std::string w = words[rng() % std::size(words)];
        if (w.find_first_of(",\"\n") == std::string::npos) {
          out += w;
        } else {
          out += '"';
          // Doubles each quote inside the field, so say "hi" is written as "say ""hi""".
          for (char ch : w) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
          out += '"';
        }
      }
      out += '\n';
    }
    return out;
  }();
  return text;
}

// What one would write by hand: a state machine that collects each field
// into its own string.
std::vector<std::string> hand_written(const std::string& text) {
  // A field is stored only when a comma or line break follows it, so the text has to end with a
  // line break, as the sample does.
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Two quotes in a row inside a quoted field stand for one; the second is skipped so that
        // it does not close the field.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == '\n') {
      fields.push_back(std::move(field));
      // A moved-from string has no guaranteed content, so it is emptied before reuse.
      field.clear();
    } else if (c != '\r') {
      field += c;
    }
  }
  return fields;
}

void BM_CsvReader(benchmark::State& state) {
  const std::string& text = sample();
  for (auto _ : state) {
    qor::host::CsvData data;
    qor::host::CsvFault fault;
    if (!qor::host::csv_parse(text, &data, &fault)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(data.short_ends.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CsvReader)->Unit(benchmark::kMillisecond);

void BM_HandWrittenReader(benchmark::State& state) {
  const std::string& text = sample();
  for (auto _ : state) {
    std::vector<std::string> fields = hand_written(text);
    // Ten header names plus 100,000 records of ten fields make 1,000,010.
    if (fields.size() != 1000010) state.SkipWithError("miscounted");
    benchmark::DoNotOptimize(fields.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HandWrittenReader)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
