// The host's side of the graph procedure conversion: the data a data object
// collected, the sink that sees each graph as it is completed, and the
// format names a procedure registers for its columns.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/abi/host_types.h"
#include "common/abi/status.h"

namespace qor::host {

struct GraphColumn {
  std::string name, label;
  int32_t type = 0, size = 0, width = 0;
  void* cell = nullptr;
  int32_t offset = -1;  // 104: the value's offset in the row buffer 329 passes
  // Every other record of the column's 338 (value counts 341 and 342, a
  // row-buffer offset 104, the spatial flag 3521, ...), kept as given.
  std::vector<ArgRecord> other;
  bool has_format = false;
  std::string format;
  int32_t format_width = 0, format_decimals = 0;
};
struct GraphValue {
  bool is_text = false;
  double number = 0;
  std::string text;
};
// What a data object ("rpx", "data") holds, and the data and output
// objects' methods in the order they were called.
struct GraphData {
  std::string name, description;
  std::vector<GraphColumn> columns;
  std::vector<std::vector<GraphValue>> rows;
  // Methods in call order, a run of one method counted once.
  struct CallRun {
    int32_t method;
    size_t count;
  };
  std::vector<CallRun> calls;
  // The calls as texts: "329" once, "329x12" for a run.
  std::vector<std::string> call_texts() const;
  bool started = false, ended = false;
  // The columns as a graph view reads them (330, 331, 335), made when first
  // asked: a character column as many bytes as its longest text (its cell
  // size when given), a number as a double at a multiple of 8.
  std::vector<ColumnDescription> described;
  int32_t record_length = 0;
};
GraphData* graph_data_of(void* data_object);
// Rows [first, first + count) as consecutive observation records of the
// described layout (texts blank padded, missing numbers NaN).
void graph_data_records(GraphData* data, size_t first, size_t count, std::vector<uint8_t>* out);

// Called at 428 with the template root (before the converter destroys it),
// the data object, the 310 label and the status of storing the root.
using GraphProcSink = void (*)(void* context, void* root, void* data, const std::string& label,
                               Status stored);
void graph_proc_sink_set(GraphProcSink sink, void* context);
void graph_procs_start();

// The axis definitions a procedure holds, numbered from 1 in order, and
// their names, for host_graph_query_b; an empty list clears them.
void graph_axis_definitions_set(std::vector<const AxisStatement*> definitions,
                                std::vector<std::string> names = {});
// The catalogue of a procedure's rows handle (variables numbered from 1),
// for host_catalog_member_get; an empty list forgets the handle.
void graph_catalog_set(void* rows, std::vector<VariableDescriptor> variables);

// What host_object_query answers for a procedure's query handle: the data
// set name (item 81) and the WHERE condition's text (item 53, compiled on
// each query; empty: none).
struct MapQuery {
  std::string data_set;
  std::string where;
};
void graph_map_query_set(void* query, MapQuery answer);
void graph_map_query_clear(void* query);
// The patterns host_graph_map_query hands out, in order.
void graph_map_patterns_set(std::vector<PatternDefinition> patterns);

// The level host_resource_level answers (tests lower it).
void resource_level_set(int64_t level);

// Blocks that belong to an object (host_object_block_alloc), released when
// it is destroyed.
void object_blocks_release(void* object);

// Text translations that host_text_translate applies through a handle: the
// function rewrites the text in `buffer` (room `capacity` bytes) and its
// length, answering true when it changed it. A handle the host did not
// hand out translates nothing.
using TextTranslation = bool (*)(char* buffer, int32_t* length, int32_t capacity);
void* text_translation_register(TextTranslation translation);
TextTranslation text_translation_of(void* handle);

// Format names by symbol id, for host_symbol_name.
int32_t symbol_name_id(std::string_view name);
std::string symbol_name_of(int32_t id);

// The value of an object's attribute 138 as text ("" when none).
std::string object_name_text(void* object);

std::vector<std::string> to_strings(int32_t count, const TextInsert* inserts);

}  // namespace qor::host
