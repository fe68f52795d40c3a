// The host's stand-in statistical graph output and the shared output
// object of a play. Until graph views draw graphs into tagset destinations,
// a statistical graph reaches a driver as an output item whose template is
// a GENDOC.STATGRAPH: a host object answering the attributes a driver reads
// of a graph template, with the values of one listing column. The shared
// output object (RPX.OUTPUT_SHARED) holds the output's target nodes (443)
// and takes the archive declarations of method 4748, writing each archive
// as a zip file.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/output.h"
#include "common/abi/status.h"

namespace qor::host {

struct HostClass;

// The values of one listing column a stand-in graph shows.
struct GraphValues {
  std::string name;
  std::vector<std::string> values;  // as the file has them; empty when missing
};

// GENDOC.STATGRAPH's record: texts 4235, 4236 (either keeps the graph out
// of archives), 620 (its view kind) and 2701 (its name), and its data.
struct StatgraphStandIn {
  CountedText no_archive_a;
  CountedText no_archive_b;
  CountedText kind;
  CountedText name;
  const GraphValues* data;
};

// RPX.OUTPUT_NODE's record: a target node's attributes.
struct OutputNodeAttributes {
  void* document;        // 765
  CountedText alt_path;  // 1012
  int32_t alt_kind;      // 1882
  int32_t kind;          // 1880: 527 a path, 526 a file reference
  CountedText path;      // 1870
  CountedText style;     // 880
  double scale;          // 3351
  CountedText name;      // 2701
};

// One archive the shared output object was told of.
struct ArchiveEntry {
  std::string file;   // as declared (527); a bare name is found in the archive's folder
  std::string label;  // 791
  std::string mime;   // 4759
};
struct DeclaredArchive {
  std::string base;  // 138, as first declared
  std::string mime;  // of the archive itself
  std::string name;  // ARCHIVE_NAME
  std::string path;  // ARCHIVE_PATH
  std::vector<ArchiveEntry> entries;
  bool written = false;
};

// What the shared output object keeps for a play.
struct SharedOutputState {
  OutputNodeList list{};
  std::vector<OutputNode> nodes;
  std::deque<std::string> texts;
  std::map<std::string, DeclaredArchive> archives;  // by upper-case base name
  std::vector<std::string> calls;                   // 531 calls, as the call log writes them
};

// RPX.OUTPUT_SHARED's record.
struct SharedOutputObject {
  SharedOutputState* state;  // the play's; not owned
};

// The archives of a state (tests read them).
const std::map<std::string, DeclaredArchive>& shared_output_archives(void* shared);

// Writes an archive's entries as a zip file; false (after message 990/701)
// when it cannot be written.
bool archive_zip_write(const DeclaredArchive& archive);

// 422 of the generic driver.
Status driver_add_graph(void* driver, const BindingData* data, int32_t number, int32_t count,
                        ArgRecord* args);

// Graph views take the rows of a graph's data in writes of at most this many.
inline constexpr int32_t kGraphBatchLimit = 1000;

// A graph view of the family's class ("GENDOC", "MARKUP", ...) over a data
// object: its host part filled (template, data, output object), its
// set-up (733), writes of at most `batch` rows (766, the last with the end
// flag) and its destroy (4). A file given becomes the view's own file
// (526) with the destination's name (3221).
Status graph_view_play(std::string_view family, void* root, void* data, void* output,
                       std::string_view file, std::string_view destination, int32_t batch);

// The classes' methods and attributes.
void graph_output_classes_bind(HostClass* cls);

}  // namespace qor::host
