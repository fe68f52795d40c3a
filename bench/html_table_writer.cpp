// The bench's yardstick: a hand-written program that reads a CSV file and
// writes the same HTML table the report's tagset writes (a head of
// headings, a body row per record, numbers right-aligned, <, >, & and "
// escaped), as fast as plain C++ does it.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One record of the CSV text from `at`: fields with RFC 4180 quoting.
bool next_record(const std::string& text, size_t* at, std::vector<std::string>* fields) {
  fields->clear();
  // A text ending in a newline leaves *at equal to the size, and one without leaves it one past,
  // so >= ends both with no extra empty record.
  if (*at >= text.size()) return false;
  std::string field;
  bool quoted = false;
  size_t i = *at;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one, so "a""b" gives a"b. The bounds test keeps
      // the look-ahead within the text when the quote is its last character.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields->push_back(field);
      field.clear();
    } else if (c == '\n') {
      // Reached only outside quotes, so a line break inside quotes stays part of the field.
      break;
    } else if (c != '\r') {
      // Carriage returns are dropped here, which makes CRLF and LF files read alike, but the
      // quoted branch above keeps them.
      field += c;
    }
  }
  // The last field has no comma to push it. A blank line therefore yields a record with one empty
  // field.
  fields->push_back(field);
  *at = i + 1;
  return true;
}

void escaped(std::string* out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      case '&':
        *out += "&amp;";
        break;
      case '"':
        *out += "&quot;";
        break;
      default:
        *out += c;
    }
  }
}

bool numeric(const std::string& s) {
  // An empty cell does not stop its column from counting as numeric.
  if (s.empty()) return true;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  // The whole cell must be consumed: "12.5" ends at the terminator, while "12 kg" stops at the
  // blank and is refused.
  return end != nullptr && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: html_table_writer DATA.csv OUT.html\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  size_t at = 0;
  std::vector<std::string> header, fields;
  std::vector<std::vector<std::string>> rows;
  next_record(text, &at, &header);
  while (next_record(text, &at, &fields)) rows.push_back(fields);
  // One non-numeric cell clears its whole column, so all the rows are checked before the first one
  // is written.
  std::vector<bool> number(header.size(), true);
  for (const auto& r : rows) {
    for (size_t c = 0; c < r.size() && c < number.size(); ++c)
      number[c] = number[c] && numeric(r[c]);
  }
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Report</title>\n<style>\ntd.num {text-align: right}\n</style>\n"
      "</head>\n<body>\n<table class=\"table\" id=\"IDX\">\n<thead>\n<tr>";
  for (const auto& h : header) {
    out += "<th scope=\"col\">";
    escaped(&out, h);
    out += "</th>";
  }
  out += "</tr>\n</thead>\n<tbody>\n";
  for (const auto& r : rows) {
    out += "<tr>";
    for (size_t c = 0; c < r.size(); ++c) {
      out += number[c] ? "<td class=\"num\">" : "<td>";
      escaped(&out, r[c]);
      out += "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n</body>\n</html>\n";
  std::FILE* f = std::fopen(argv[2], "wb");
  if (f == nullptr) return 1;
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  return 0;
}
