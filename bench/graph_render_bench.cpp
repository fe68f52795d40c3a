// The graph renderer's description reader: a description of 100,000 rows
// (a category of 50 values, a response summed) read and aggregated into 50
// bars, against a plain libxml2 reader pass over the same file, in the same
// run. Prints the best wall time of each over five runs and their ratio.
#include <libxml/xmlreader.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/media/chart_model.h"

namespace {

constexpr int kRows = 100000;
// Serves twice: it spreads the rows, 2,000 to a bar, and it is the number of categories that main
// expects back.
constexpr int kBars = 50;
constexpr int kRuns = 5;

std::string description() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GraphRADIdedud>\n<GraphData>\n"
      "<IQGraphData id=\"Data0\">\n<EmbeddedData>\n<Variables>\n"
      "<Variable id=\"Product1\" name=\"Product\" label=\"Product\" kind=\"String\">\n"
      "</Variable>\n<Variable id=\"Sales9\" name=\"Sales\" label=\"Sales\" kind=\"Numeric\">\n"
      "</Variable>\n</Variables>\n<ValuesList>\n";
  // Row 1003 becomes Product 03 with value 6.03, since 1003 % 997 = 6 and 1003 % 100 = 3.
  // Two-digit names make text order equal number order, and a row fits well within 256 bytes.
  char row[256];
  for (int i = 0; i < kRows; ++i) {
    std::snprintf(row, sizeof row,
                  "<DataModelValues>\n<DataModelValue value=\"Product %02d\">\n</DataModelValue>\n"
                  "<DataModelValue value=\"%d.%02d\">\n</DataModelValue>\n</DataModelValues>\n",
                  i % kBars, i % 997, i % 100);
    out += row;
  }
  // The references must match the ids written above: DataID names Data0, and the roles name the
  // variables Product1 and Sales9.
  out +=
      "</ValuesList>\n</EmbeddedData>\n</IQGraphData>\n</GraphData>\n<GraphView>\n<GraphSection>\n"
      "<GraphBody>\n<Graph id=\"Sales\" Width=\"640px\" Height=\"480px\">\n<ChartDataList>\n"
      "<ChartData id=\"ChartData0\" DataID=\"Data0\">\n<Roles>\n"
      "<Role kind=\"Category\" VariableID=\"Product1\" SortOrder=\"Ascending\">\n</Role>\n"
      "<Role kind=\"Response\" VariableID=\"Sales9\" Statistic=\"Sum\">\n</Role>\n"
      "</Roles>\n</ChartData>\n</ChartDataList>\n</Graph>\n</GraphBody>\n</GraphSection>\n"
      "</GraphView>\n</GraphRADIdedud>\n";
  return out;
}

// A steady clock is not moved by changes to the system time, so a difference cannot turn negative.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every node of the file read once, the attributes of elements visited.
size_t plain_pass(const std::string& path) {
  xmlTextReaderPtr reader = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET);
  size_t nodes = 0;
  // The reader returns 1 for a node, 0 at the end and a negative value on an error, so this loop
  // ends on either of the last two.
  while (xmlTextReaderRead(reader) == 1) {
    ++nodes;
    if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT) {
      while (xmlTextReaderMoveToNextAttribute(reader) == 1) ++nodes;
    }
  }
  xmlFreeTextReader(reader);
  return nodes;
}

}  // namespace

int main() {
  const std::string path =
      (std::filesystem::temp_directory_path() / "qor_graph_render_bench.xml").string();
  {
    // The inner block frees this large text before any timing starts.
    const std::string text = description();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) return 1;
    std::fclose(f);
    std::printf("description: %d rows, %.1f MB\n", kRows, text.size() / 1e6);
  }
  // Starting values far above any real run, so that the first measurement replaces them.
  double reader_best = 1e9, plain_best = 1e9;
  size_t bars = 0, nodes = 0;
  // Each run makes the plain pass first and the full read second, so both times come from the same
  // file under much the same conditions.
  for (int run = 0; run < kRuns; ++run) {
    auto start = std::chrono::steady_clock::now();
    nodes = plain_pass(path);
    plain_best = std::min(plain_best, seconds_since(start));
    start = std::chrono::steady_clock::now();
    // The model is new in each run and made after the clock starts, so no totals carry over and
    // its construction is counted.
    qor::host::ChartModel model;
    std::string error;
    if (!qor::host::chart_description_read_file(path, 2, &model, &error)) {
      std::fprintf(stderr, "bench: %s\n", error.c_str());
      return 1;
    }
    reader_best = std::min(reader_best, seconds_since(start));
    bars = model.categories.size();
  }
  std::remove(path.c_str());
  std::printf("plain libxml2 reader pass: %.3f s (%zu nodes)\n", plain_best, nodes);
  std::printf("read and aggregated into %zu bars: %.3f s\n", bars, reader_best);
  std::printf("ratio: %.2f\n", reader_best / plain_best);
  // Doubles as a check: the exit code is 0 only if aggregation gave exactly 50 categories.
  return bars == kBars ? 0 : 1;
}
