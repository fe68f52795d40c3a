// Fuzz target for the request-file reader of `qor graph-convert`. Whatever
// the bytes, the reader ends with the sections or an error on a line of the
// text; what it reads, written back as a request (texts quoted), reads
// again to the same sections, keys and values.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/output/graph_request.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "graph request fuzz: %s\n", what);
    std::abort();
  }
}

// Writes the sections back as request text in their order. For example, kind "a", name "b" and key
// "k" with the text x"y, a missing value and 0.5 give the line [a b] and then k = "x""y", ., 0.5.
std::string written_back(const qor::host::GraphRequest& r) {
  std::string out;
  for (const qor::host::RequestSection& s : r.sections) {
    // A section with an empty kind gets no header line, only its entries.
    if (!s.kind.empty()) out += "[" + s.kind + (s.name.empty() ? "" : " " + s.name) + "]\n";
    for (const qor::host::RequestEntry& e : s.entries) {
      out += e.key + " = ";
      for (size_t i = 0; i < e.values.size(); ++i) {
        const qor::host::RequestValue& v = e.values[i];
        if (i > 0) out += ", ";
        if (v.is_text) {
          out += '"';
          for (char c : v.text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
          out += '"';
        } else if (v.missing) {
          out += ".";
        } else {
          char buffer[40];
          // Seventeen significant digits bring a double back exactly. The longest result has 24
          // characters, as in -1.7976931348623157e+308, so the buffer holds it.
          std::snprintf(buffer, sizeof buffer, "%.17g", v.number);
          out += buffer;
        }
      }
      out += "\n";
    }
  }
  return out;
}

// Compares by position, so a changed order counts as a difference. The sizes are compared before
// each loop, which keeps the indexes into b in range.
bool same(const qor::host::GraphRequest& a, const qor::host::GraphRequest& b) {
  if (a.sections.size() != b.sections.size()) return false;
  for (size_t i = 0; i < a.sections.size(); ++i) {
    const auto& x = a.sections[i];
    const auto& y = b.sections[i];
    if (x.kind != y.kind || x.name != y.name || x.entries.size() != y.entries.size()) return false;
    for (size_t k = 0; k < x.entries.size(); ++k) {
      const auto& p = x.entries[k];
      const auto& q = y.entries[k];
      if (p.key != q.key || p.values.size() != q.values.size()) return false;
      for (size_t j = 0; j < p.values.size(); ++j) {
        const auto& u = p.values[j];
        const auto& w = q.values[j];
        if (u.is_text != w.is_text || u.missing != w.missing || u.text != w.text) return false;
        // The flags already match here, so testing those of u covers both sides; a number counts
        // only when the value is neither text nor missing.
        if (!u.is_text && !u.missing && u.number != w.number) return false;
      }
    }
  }
  return true;
}

int graph_request_fuzz_one(const uint8_t* data, size_t size) {
  // The view carries its own length, so the input needs no closing zero byte.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qor::host::GraphRequest read;
  std::string error;
  int32_t line = 0;
  if (!qor::host::graph_request_parse(text, &read, &error, &line)) {
    // A refusal is a valid outcome, but it must carry a message and a line counted from 1.
    check(!error.empty() && line >= 1, "a refusal without a message or line");
    return 0;
  }
  for (const qor::host::RequestSection& s : read.sections) {
    for (const qor::host::RequestEntry& e : s.entries) {
      check(!e.key.empty() && !e.values.empty(), "an entry without key or value");
      for (char c : e.key) check(!(c >= 'A' && c <= 'Z'), "a key not in lower case");
      for (const qor::host::RequestValue& v : e.values) {
        // An infinity would be written as a word instead of digits, and a NaN would never equal
        // itself in the comparison.
        check(v.is_text || v.missing || std::isfinite(v.number), "a number that is not finite");
      }
    }
  }
  // Texts that hold a line break or a '#' read back differently by design
  // (a line is one entry); only the others are written back.
  const std::string again = written_back(read);
  // Searching the whole output covers keys and section names as well as values. A line feed can't
  // be looked for this way, because the writer ends its own lines with one.
  if (again.find('\r') != std::string::npos) return 0;
  for (const auto& s : read.sections) {
    for (const auto& e : s.entries) {
      for (const auto& v : e.values) {
        if (v.text.find('\n') != std::string::npos) return 0;
      }
    }
    // Names are written without quotes inside the brackets, so these characters have no protection
    // there.
    if (s.name.find_first_of("#]\n") != std::string::npos) return 0;
  }
  qor::host::GraphRequest back;
  check(qor::host::graph_request_parse(again, &back, &error, &line), "written-back text refused");
  // Equality is asked of the parsed requests, not of the two texts, since spacing and number
  // spelling may differ.
  check(same(read, back), "written-back request differs");
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return graph_request_fuzz_one(data, size);
}
