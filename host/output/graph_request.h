// The request file of `qor graph-convert`: a graph procedure's records as
// `KEY = VALUE` lines under sections. Values are numbers (an optional
// exponent, 0x hexadecimal, "." missing), texts (quotes optional, "" for a
// quote inside) or lists of them separated by commas; '#' starts a comment.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::host {

struct RequestValue {
  bool is_text = false;
  bool missing = false;  // "."
  double number = 0;
  std::string text;
};

struct RequestEntry {
  std::string key;  // lower case
  std::vector<RequestValue> values;
  int32_t line = 0;
};

struct RequestSection {
  std::string kind;  // "" for the lines before the first section
  std::string name;  // the axis, legend or variable name
  int32_t line = 0;
  std::vector<RequestEntry> entries;
};

struct GraphRequest {
  std::string file;
  std::vector<RequestSection> sections;
};

// Reads a request text; false with `error` and `line` set on the first line
// it cannot read (an unknown section, a line without "=", a bad quote).
bool graph_request_parse(std::string_view text, GraphRequest* out, std::string* error,
                         int32_t* line);

}  // namespace qor::host
