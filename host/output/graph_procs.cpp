// What the classic graph procedures need of the host around a conversion:
// the data class ("rpx", "data") whose columns read the converter's value
// cells at every row, the graph procedures' output object (435, 422, 428)
// with its graph output items, the rows and catalogue services of a
// procedure's input, format names, unit conversion, catalogue texts and the
// blocks that belong to an object.
#include "common/abi/graph_procs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_procs.h"
#include "host/services.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

// Guards the sink and its context and the tables below that are shared by all conversions. It is
// not recursive, so code holding it must not call another function here that locks it.
std::mutex g_mutex;
// Changed together with g_sink_context under the mutex, so a reader that locks gets a matching
// pair.
GraphProcSink g_sink = nullptr;
// Starts at 2^40, which is 1,099,511,627,776. It is atomic because it is read and set without the
// mutex.
std::atomic<int64_t> g_resource_level{int64_t{1} << 40};
void* g_sink_context = nullptr;

// Adds a call to the data's log and folds repeats: one 338 followed by three 329 is kept as {338,
// 1} and {329, 3}, so the log does not grow with each row. A null data object is ignored, which
// spares the callers a test.
void log_call(GraphData* d, int32_t method) {
  if (d == nullptr) return;
  if (!d->calls.empty() && d->calls.back().method == method) {
    ++d->calls.back().count;
  } else {
    d->calls.push_back({method, 1});
  }
}

// A missing record and one that is not text both give the empty string, so an optional argument
// needs no separate test.
std::string text_of(const ArgRecord* r) {
  std::string_view t;
  return r != nullptr && record_text(r, &t) ? std::string(t) : std::string();
}

// A missing record counts as 0. The record's type is not tested here.
int32_t int_of(const ArgRecord* r) {
  return r != nullptr ? r->as_int() : 0;
}

// --- the data class

struct DataPart {
  // Owned by the object: made in data_create and deleted in data_destroy.
  GraphData* data;
  int32_t data_reference;  // 333: 0 when the data go with the graph
  int32_t unused;
};

// For methods of the data class, where the binding locates the part. Code that holds only an
// object pointer uses graph_data_of instead.
GraphData* data_of(void* object, const BindingData* binding) {
  return instance_part<DataPart>(object, binding)->data;
}

Status data_create(void* first, const BindingData* binding, int32_t, int32_t count,
                   ArgRecord* args) {
  void* object = nullptr;
  // The parent makes the instance first, because the part that receives the GraphData lies inside
  // it. When that fails nothing has been allocated here.
  Status s = create_through_parent(first, binding, count, args, &object);
  if (s < 0) return s;
  auto* d = new GraphData();
  d->name = text_of(arg_find(count, args, ARG_NAME));
  d->description = text_of(arg_find(count, args, ARG_DESCRIPTION));
  instance_part<DataPart>(object, binding)->data = d;
  return s;
}

Status data_destroy(void* object, const BindingData* binding, int32_t, int32_t count,
                    ArgRecord* args) {
  // Deleted before the parent destroys the instance, since the pointer is read from inside that
  // instance.
  delete data_of(object, binding);
  return destroy_through_parent(object, binding, count, args);
}

// 338: a column and the cell it reads at each row.
Status data_column(void* object, const BindingData* binding, int32_t, int32_t count,
                   ArgRecord* args) {
  GraphData* d = data_of(object, binding);
  log_call(d, MID_DATA_COLUMN);
  GraphColumn c;
  c.type = int_of(arg_find(count, args, ARG_COLUMN_TYPE));
  c.label = text_of(arg_find(count, args, ARG_DESCRIPTION));
  c.name = text_of(arg_find(count, args, ARG_NAME));
  c.size = int_of(arg_find(count, args, ARG_CELL_SIZE));
  c.width = int_of(arg_find(count, args, ARG_DISPLAY_WIDTH));
  const ArgRecord* cell = arg_find(count, args, ARG_VALUE_CELL);
  // Only the address is kept; data_row reads the cell anew for each row. The cell must therefore
  // stay in place until the last row has been taken.
  c.cell = cell != nullptr ? cell->as_ptr() : nullptr;
  // Arguments without a field of their own are kept in their order of arrival. ARG_BUFFER_OFFSET
  // is not listed in the switch, so it is kept here as well as being used below.
  for (int32_t i = 0; i < count; ++i) {
    switch (args[i].key) {
      case ARG_COLUMN_TYPE:
      case ARG_DESCRIPTION:
      case ARG_NAME:
      case ARG_CELL_SIZE:
      case ARG_DISPLAY_WIDTH:
      case ARG_VALUE_CELL:
        break;
      default:
        c.other.push_back(args[i]);
    }
  }
  // A column given an offset of 0 or more is read from the row buffer by data_row, even when it
  // also has a cell.
  if (const ArgRecord* at = arg_find(count, args, ARG_BUFFER_OFFSET)) c.offset = at->as_int();
  // An unknown type is refused before the column is stored, so the later steps meet only these six
  // types. The call is already in the log by then.
  if (c.type != kColumnNumeric && c.type != kColumnCharacter && c.type != kColumnFlag &&
      c.type != kColumnCount && c.type != kColumnText && c.type != kColumnGeometry) {
    host_message(990, 531, {c.name, std::to_string(c.type)});
    return ST_ARG_REJECTED;
  }
  d->columns.push_back(std::move(c));
  return ST_OK;
}

// 346: a format attached to a column by name.
Status data_format(void* object, const BindingData* binding, int32_t, int32_t count,
                   ArgRecord* args) {
  GraphData* d = data_of(object, binding);
  log_call(d, MID_DATA_COLUMN_FORMAT);
  const std::string name = text_of(arg_find(count, args, ARG_FORMAT_COLUMN));
  for (GraphColumn& c : d->columns) {
    // The name must match exactly, and the first column that has it takes the format. The column
    // therefore has to be declared before its format, or the call ends with message 532.
    if (c.name != name) continue;
    c.has_format = true;
    c.format = text_of(arg_find(count, args, ARG_DATA_FORMAT_NAME));
    c.format_width = int_of(arg_find(count, args, ARG_DATA_FORMAT_WIDTH));
    c.format_decimals = int_of(arg_find(count, args, ARG_FORMAT_DECIMALS));
    return ST_OK;
  }
  host_message(990, 532, {name});
  return ST_NOT_FOUND;
}

Status data_start(void* object, const BindingData* binding, int32_t, int32_t, ArgRecord*) {
  GraphData* d = data_of(object, binding);
  log_call(d, MID_PROC_START);
  // Only records that the start was seen; data_row does not test the flag.
  d->started = true;
  return ST_OK;
}

// 329: every column's cell as it is now. A character cell gives the text of
// its current length, never more than its field.
Status data_row(void* object, const BindingData* binding, int32_t, int32_t count, ArgRecord* args) {
  GraphData* d = data_of(object, binding);
  log_call(d, MID_DATA_ROW);
  // A row buffer: the columns with an offset read their values there.
  const ArgRecord* buffer_arg = arg_find(count, args, ARG_VALUE_CELL);
  const auto* buffer =
      buffer_arg != nullptr ? static_cast<const uint8_t*>(buffer_arg->as_ptr()) : nullptr;
  // The row is appended first and then filled in column order, so value i of a row belongs to
  // column i.
  std::vector<GraphValue>& row = d->rows.emplace_back();
  row.reserve(d->columns.size());
  for (const GraphColumn& c : d->columns) {
    GraphValue v;
    // The row buffer takes precedence over the cell, and the choice is made for each column, so
    // one row can mix both sources.
    if (c.offset >= 0) {
      // Without a buffer the column still gets a value, so the positions of the later columns do
      // not shift.
      if (buffer == nullptr) {
        v.is_text = c.type == kColumnText;
      } else if (c.type == kColumnText) {
        const auto* field = reinterpret_cast<const char*>(buffer + c.offset);
        // The field need not end in a NUL, so the search is limited to the column's width, with a
        // negative width counting as 0. A field of width 8 holding "AB" and six blanks gives "AB".
        size_t n = strnlen(field, static_cast<size_t>(std::max(c.width, 0)));
        while (n > 0 && field[n - 1] == ' ') --n;
        v.is_text = true;
        v.text.assign(field, n);
      } else {
        // Copied byte by byte because an offset in the buffer need not be aligned for a number.
        std::memcpy(&v.number, buffer + c.offset, sizeof v.number);
      }
    } else if (c.type == kColumnGeometry) {
      // The outline's bytes as upper-case hexadecimal text ("" for none).
      v.is_text = true;
      // A column without a cell gives the empty text. Otherwise the cell is copied into a local,
      // which avoids relying on its alignment.
      if (c.cell != nullptr) {
        GeometryCell g{};
        std::memcpy(&g, c.cell, sizeof g);
        static constexpr char kHex[] = "0123456789ABCDEF";
        // Each byte gives two digits, the high half first: 0x4F becomes "4F". A null outline or a
        // length of 0 adds nothing.
        for (int32_t i = 0; g.bytes != nullptr && i < g.length; ++i) {
          v.text.push_back(kHex[g.bytes[i] >> 4]);
          v.text.push_back(kHex[g.bytes[i] & 15]);
        }
      }
    } else if (c.cell == nullptr) {
      // A column without a cell still takes its place in the row, as text for a character column
      // and as a number otherwise.
      v.is_text = c.type == kColumnCharacter;
    } else if (c.type == kColumnCharacter && c.size > 0 &&
               c.size != static_cast<int32_t>(sizeof(CharValueDescriptor))) {
      // A plain text field of `size` bytes: its text up to a NUL, without
      // trailing blanks.
      const auto* field = static_cast<const char*>(c.cell);
      // Bounded by the declared size, so a field filled to its last byte without a NUL is not read
      // past its end.
      size_t n = strnlen(field, static_cast<size_t>(c.size));
      while (n > 0 && field[n - 1] == ' ') --n;
      v.is_text = true;
      v.text.assign(field, n);
    } else if (c.type == kColumnCharacter) {
      // A character column whose size is 0 or less, or exactly that of a CharValueDescriptor, has
      // a descriptor as its cell and not the text itself.
      const auto* cell = static_cast<const CharValueDescriptor*>(c.cell);
      const int64_t width = static_cast<int32_t>(cell->width);
      // The length is brought into the range 0 to width: a length of 12 in a field of 8 gives 8
      // characters, and a negative length gives none. Trailing blanks within that length are kept,
      // unlike those of a plain field.
      int64_t n = cell->length;
      if (n < 0) n = 0;
      if (n > width) n = width;
      v.is_text = true;
      if (cell->text != nullptr && n > 0) v.text.assign(cell->text, static_cast<size_t>(n));
    } else if (c.type == kColumnFlag || c.type == kColumnCount) {
      // Flags and counts are 32-bit integers in their cell but are stored as numbers, so they are
      // written to a record like any other number.
      int32_t i = 0;
      std::memcpy(&i, c.cell, sizeof i);
      v.number = i;
    } else {
      std::memcpy(&v.number, c.cell, sizeof v.number);
    }
    row.push_back(std::move(v));
  }
  return ST_OK;
}

Status data_end(void* object, const BindingData* binding, int32_t, int32_t, ArgRecord*) {
  GraphData* d = data_of(object, binding);
  log_call(d, MID_PROC_END);
  d->ended = true;
  return ST_OK;
}

// The column descriptions of the data, made once the data is complete.
void describe_columns(GraphData* d) {
  // Runs only once, at the first request that finds columns. Widths and offsets are fixed from
  // then on: a longer text in a later row is cut to them by graph_data_records, and a later column
  // gets no description.
  if (!d->described.empty() || d->columns.empty()) return;
  // Sized in full before the loop, because the descriptions are linked by address and their
  // addresses are handed to readers. Growing the vector afterwards would leave those pointers
  // dangling.
  d->described.resize(d->columns.size());
  int32_t at = 0;
  for (size_t i = 0; i < d->columns.size(); ++i) {
    const GraphColumn& c = d->columns[i];
    ColumnDescription& cd = d->described[i];
    cd.name =
        hostimpl::host_string_intern(nullptr, c.name.data(), static_cast<uint32_t>(c.name.size()));
    cd.label =
        c.label.empty()
            ? nullptr
            : const_cast<HostString*>(static_cast<const HostString*>(hostimpl::host_string_intern(
                  nullptr, c.label.data(), static_cast<uint32_t>(c.label.size()))));
    if (c.type == kColumnCharacter) {
      // A plain text field starts at its declared size and a descriptor column at 1, so a column
      // of empty texts still occupies a byte. The rows can only widen it.
      int32_t width =
          c.size > 0 && c.size != static_cast<int32_t>(sizeof(CharValueDescriptor)) ? c.size : 1;
      for (const std::vector<GraphValue>& row : d->rows) {
        // A row can have fewer values than there are columns when a column was declared after the
        // row was taken.
        if (i < row.size()) width = std::max(width, static_cast<int32_t>(row[i].text.size()));
      }
      cd.type = 1;
      cd.storage_width = width;
    } else {
      // Numbers start at a multiple of 8: after a text of 5 bytes, (5 + 7) / 8 * 8 gives 8, while
      // an offset already at 8 stays 8. Text columns are placed without a gap.
      at = (at + 7) / 8 * 8;
      cd.type = 5;
      cd.storage_width = 8;
    }
    cd.offset = at;
    at += cd.storage_width;
    // An attached format replaces the column's own width, even when the format's width is 0.
    cd.display_width = c.has_format ? c.format_width : c.width;
    cd.decimals = c.has_format ? c.format_decimals : 0;
    // An empty name is a format too: w.d of a number.
    if (c.has_format) {
      cd.format_name =
          const_cast<HostString*>(static_cast<const HostString*>(hostimpl::host_string_intern(
              nullptr, c.format.data(), static_cast<uint32_t>(c.format.size()))));
    }
    // The descriptions form a list in column order, so a reader can go from the first to the last
    // without the count.
    if (i > 0) d->described[i - 1].next = &cd;
  }
  // Rounding keeps the numbers of the following record aligned too. A number and then a text of 3
  // bytes end at 11, so records are 16 bytes apart. The shortest record is 8.
  d->record_length = std::max((at + 7) / 8 * 8, 8);
}

// 330, 331, 335: the columns as a graph view reads them; 296 the data's
// description; 311 its property set (none).
Status data_attribute(void* object, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  // The data is found through the object's class, since the binding is not used here.
  GraphData* d = graph_data_of(object);
  if (d == nullptr) return ST_ARG_REJECTED;
  // Done before every answer, whatever the key, so length, first column and count describe the
  // same layout whichever is asked for first.
  describe_columns(d);
  switch (record->key) {
    case DA_RECORD_LENGTH:
      *record = arg_int(record->key, d->record_length);
      break;
    // Points into the data object's own list, so it may be used only while that object exists.
    case DA_FIRST_COLUMN:
      *record = arg_pointer(record->key, d->described.empty() ? nullptr : &d->described[0]);
      break;
    case DA_COLUMN_COUNT:
      *record = arg_int(record->key, static_cast<int32_t>(d->described.size()));
      break;
    case DA_DESCRIPTION:
      *record = arg_string(record->key, static_cast<void*>(hostimpl::host_string_intern(
                                            nullptr, d->description.data(),
                                            static_cast<uint32_t>(d->description.size()))));
      break;
    // Of the five keys registered with this accessor, only DA_PROPERTIES arrives here; it is
    // answered with a null object.
    default:
      *record = arg_object(record->key, nullptr);
      break;
  }
  return ST_OK;
}
constexpr MethodClosure kDataAccessor{&data_attribute, 0, 0};

constexpr HostMethod kDataMethods[] = {
    {MID_CREATE, &data_create},      {MID_DESTROY, &data_destroy},
    {MID_DATA_COLUMN, &data_column}, {MID_DATA_COLUMN_FORMAT, &data_format},
    {MID_PROC_START, &data_start},   {MID_DATA_ROW, &data_row},
    {MID_PROC_END, &data_end},
};

// --- the graph procedures' output object and its graph output items

struct OutputPart {
  std::vector<void*>* items;  // graph output items, each owning its data object
  void* current_data;         // the data object made last, whose log takes 435
};
struct ItemPart {
  void* data;  // the data object, owned from 422 on
  void* root;  // the template root until 428
  std::string* description;
  std::string* label;
};

// Answers a reference to the pointer itself, so that output_create can store the new list through
// it.
std::vector<void*>*& items_of(void* object, const BindingData* binding) {
  return instance_part<OutputPart>(object, binding)->items;
}

Status output_create(void* first, const BindingData* binding, int32_t, int32_t count,
                     ArgRecord* args) {
  void* object = nullptr;
  Status s = create_through_parent(first, binding, count, args, &object);
  if (s < 0) return s;
  // Created only after the parent has made the instance. The other methods use the list without a
  // null test and rely on this step.
  items_of(object, binding) = new std::vector<void*>();
  return s;
}

Status output_destroy(void* object, const BindingData* binding, int32_t, int32_t count,
                      ArgRecord* args) {
  std::vector<void*>* items = items_of(object, binding);
  // Each item destroys the data object it owns, so the data of all graphs added to this output
  // ends here as well.
  for (void* item : *items) object_destroy(item);
  delete items;
  return destroy_through_parent(object, binding, count, args);
}

// 147 on the output object: it makes objects as the class manager does (the
// data object, the template root, the name counters).
Status output_new_object(void* object, const BindingData* binding, int32_t, int32_t count,
                         ArgRecord* args) {
  // The class manager fills the caller's records, so the new object can be picked out of them
  // afterwards.
  Status s = invoke_method(class_manager(), nullptr, MID_NEW_OBJECT, count, args);
  const ArgRecord* out = arg_find(count, args, ARG_OUT_OBJECT);
  // Only a data object is remembered. A template root or another kind of object leaves the last
  // data object in place.
  if (s >= 0 && out != nullptr && graph_data_of(out->as_ptr()) != nullptr) {
    instance_part<OutputPart>(object, binding)->current_data = out->as_ptr();
  }
  return s;
}

GraphData* item_data(void* data_object) {
  return graph_data_of(data_object);
}

Status output_prepare(void* object, const BindingData* binding, int32_t, int32_t, ArgRecord*) {
  // After output_add_graph has taken the data object over, current_data is null until another is
  // made, and this call then leaves no trace.
  log_call(item_data(instance_part<OutputPart>(object, binding)->current_data),
           MID_GRAPH_OUTPUT_PREPARE);
  return ST_OK;
}

// 422: a graph output item for the template and its data object, which the
// item owns from now on; the item comes back in the first record.
Status output_add_graph(void* object, const BindingData* binding, int32_t, int32_t count,
                        ArgRecord* args) {
  if (count < 2 || args == nullptr) {
    host_message(990, 4, {std::to_string(MID_ADD_GRAPH_OUTPUT)});
    return ST_ARG_REJECTED;
  }
  void* item = nullptr;
  Status s = object_new("rpx", "graph_output_item", &item);
  if (s < 0) return s;
  // No binding of the item's class is at hand here, so its part is reached at the fixed instance
  // offset.
  auto* part = reinterpret_cast<ItemPart*>(static_cast<uint8_t*>(item) + kInstanceDataOffset);
  // The data object is taken by position, while the root and the texts are found by key. A second
  // record that is not an object gives an item without data.
  part->data = args[1].type == AT_OBJECT ? args[1].as_ptr() : nullptr;
  const ArgRecord* root = arg_find(count, args, ARG_TEMPLATE_ROOT);
  part->root = root != nullptr ? root->as_ptr() : nullptr;
  // Both strings belong to the item and are deleted in item_destroy.
  part->description = new std::string(text_of(arg_find(count, args, ARG_DESCRIPTION)));
  part->label = new std::string(text_of(arg_find(count, args, ARG_OUTPUT_LABEL)));
  log_call(item_data(part->data), MID_ADD_GRAPH_OUTPUT);
  // The data object now belongs to the item, so later prepare calls must not be logged to it.
  instance_part<OutputPart>(object, binding)->current_data = nullptr;
  // From here the output object owns the item and destroys it in output_destroy.
  items_of(object, binding)->push_back(item);
  // The first record is overwritten last, after all arguments have been read from the same array.
  args[0] = arg_object(args[0].key, item);
  return ST_OK;
}

// 428: the graph is complete. The root is stored under its name and handed
// to the sink before the converter destroys it.
Status output_complete(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  void* item =
      count >= 1 && args != nullptr && args[0].type == AT_OBJECT ? args[0].as_ptr() : nullptr;
  if (item == nullptr) {
    host_message(990, 4, {std::to_string(MID_GRAPH_OUTPUT_COMPLETE)});
    return ST_ARG_REJECTED;
  }
  auto* part = reinterpret_cast<ItemPart*>(static_cast<uint8_t*>(item) + kInstanceDataOffset);
  GraphData* d = item_data(part->data);
  log_call(d, MID_GRAPH_OUTPUT_COMPLETE);
  Status s = ST_OK;
  // An item without a root is still completed: nothing is stored, and the sink is called with a
  // null root.
  if (part->root != nullptr) {
    const std::string name = object_name_text(part->root);
    s = store_save_object(name, part->root);
    // A failed save is reported but does not stop the call. The sink receives the status and the
    // same status is returned.
    if (s < 0) host_message(990, 533, {name, status_text(s)});
  }
  GraphProcSink sink;
  void* context;
  {
    // The pair is copied under the mutex and the sink called after its release, so the sink can
    // use functions here that lock the same mutex.
    std::lock_guard lock(g_mutex);
    sink = g_sink;
    context = g_sink_context;
  }
  if (sink != nullptr) sink(context, part->root, part->data, *part->label, s);
  // The converter destroys the root after this call, so the item must not keep its address. A
  // second completion of the item would find no root to store.
  part->root = nullptr;
  return s;
}

constexpr HostMethod kOutputMethods[] = {
    {MID_CREATE, &output_create},
    {MID_DESTROY, &output_destroy},
    {MID_NEW_OBJECT, &output_new_object},
    {MID_GRAPH_OUTPUT_PREPARE, &output_prepare},
    {MID_ADD_GRAPH_OUTPUT, &output_add_graph},
    {MID_GRAPH_OUTPUT_COMPLETE, &output_complete},
};

Status item_destroy(void* object, const BindingData* binding, int32_t, int32_t count,
                    ArgRecord* args) {
  auto* part = instance_part<ItemPart>(object, binding);
  // The item owns its data object but not the template root, which is therefore left alone.
  if (part->data != nullptr) object_destroy(part->data);
  delete part->description;
  delete part->label;
  *part = ItemPart{};
  return destroy_through_parent(object, binding, count, args);
}

constexpr HostMethod kItemMethods[] = {{MID_DESTROY, &item_destroy}};

// --- blocks that belong to an object

const std::vector<std::string>*& symbol_names() {
  // Null until symbol_name_id is called for the first time; symbol_name_of treats that as a list
  // without names.
  static const std::vector<std::string>* names = nullptr;
  return names;
}

std::map<void*, std::vector<void*>>& owned_blocks() {
  // Keyed by the object's address, so an entry must go when the object does, or a new object at
  // the same address would inherit the old blocks.
  static std::map<void*, std::vector<void*>> m;
  return m;
}
// How many objects own blocks, kept with the map under the mutex and read
// without it: every destroyed object asks, and almost none owns a block.
std::atomic<size_t> g_block_owners{0};

std::vector<const AxisStatement*>& axis_definitions() {
  // The statements are borrowed, not copied, and have to outlive their use here. Statement number
  // k stands at index k - 1.
  static std::vector<const AxisStatement*> v;
  return v;
}

// The AXIS statements' names, upper case, beside the definitions.
std::vector<std::string>& axis_names() {
  // Entry i names the definition at index i, so both lists are replaced together under one lock.
  static std::vector<std::string> v;
  return v;
}

std::map<void*, std::vector<VariableDescriptor>>& catalogs() {
  // Pointers to these descriptors are handed out by host_catalog_member_get, so a set must stay
  // unchanged while a reader still uses one.
  static std::map<void*, std::vector<VariableDescriptor>> m;
  return m;
}

std::map<void*, MapQuery>& map_queries() {
  // Keyed by the address of the query that the converter passes back to host_object_query.
  static std::map<void*, MapQuery> m;
  return m;
}

std::vector<PatternDefinition>& map_patterns() {
  static std::vector<PatternDefinition> v;
  return v;
}

}  // namespace

// Turns the runs of the log into short texts: {338, 1} and {329, 3} become "338" and "329x3". A
// single call carries no count.
std::vector<std::string> GraphData::call_texts() const {
  std::vector<std::string> out;
  out.reserve(calls.size());
  for (const CallRun& r : calls) {
    out.push_back(std::to_string(r.method) + (r.count > 1 ? "x" + std::to_string(r.count) : ""));
  }
  return out;
}

GraphData* graph_data_of(void* data_object) {
  if (data_object == nullptr) return nullptr;
  const char *family = nullptr, *name = nullptr;
  int32_t fl = 0, nl = 0;
  if (hostimpl::host_object_class_name(data_object, &family, &fl, &name, &nl) < 0) return nullptr;
  // The class name "DATA", in either case, decides the answer; the family is read but not
  // compared. An object of that name must have a DataPart at the start of its instance data.
  if (upper(std::string_view(name, static_cast<size_t>(nl))) != "DATA") return nullptr;
  return reinterpret_cast<DataPart*>(static_cast<uint8_t*>(data_object) + kInstanceDataOffset)
      ->data;
}

void graph_data_records(GraphData* d, size_t first, size_t count, std::vector<uint8_t>* out) {
  // Emptied first, so a null data object and a range beyond the last row both leave no records in
  // the buffer.
  out->clear();
  if (d == nullptr) return;
  describe_columns(d);
  const size_t length = static_cast<size_t>(d->record_length);
  // The range is cut at the last row: with 2500 rows, a request for 1000 from row 2000 gives 500
  // records.
  const size_t end = std::min(d->rows.size(), first + count);
  if (first >= end) return;
  // Filled with zeros, so the alignment gaps and any columns that a short row lacks have defined
  // contents.
  out->assign((end - first) * length, 0);
  for (size_t r = first; r < end; ++r) {
    uint8_t* record = out->data() + (r - first) * length;
    const std::vector<GraphValue>& row = d->rows[r];
    for (size_t i = 0; i < d->described.size() && i < row.size(); ++i) {
      const ColumnDescription& cd = d->described[i];
      uint8_t* at = record + cd.offset;
      if (cd.type == 1) {
        // Text is padded with blanks and carries no NUL: "AB" in a column of 5 becomes "AB" and
        // three blanks. A text longer than the column is cut.
        std::memset(at, ' ', static_cast<size_t>(cd.storage_width));
        std::memcpy(at, row[i].text.data(),
                    std::min(row[i].text.size(), static_cast<size_t>(cd.storage_width)));
      } else {
        // Copied as bytes, because a vector of bytes holds no double objects to assign to.
        std::memcpy(at, &row[i].number, sizeof(double));
      }
    }
  }
}

// An id is a name's position counted from 1, and names are not removed, so an id keeps its
// meaning. Asking for "Best" and then "BEST" gives the same id, as names are compared in upper
// case.
int32_t symbol_name_id(std::string_view name) {
  std::lock_guard lock(g_mutex);
  // The list is kept on the heap and not destroyed at exit, so names can still be looked up while
  // other static objects are being torn down.
  static std::vector<std::string>& names = *new std::vector<std::string>();
  const std::string u = upper(name);
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == u) return static_cast<int32_t>(i) + 1;
  }
  names.push_back(u);
  // Makes the list visible to symbol_name_of. It is set under the mutex that the reader also
  // takes.
  symbol_names() = &names;
  return static_cast<int32_t>(names.size());
}

// Answers a copy, since another thread may add a name and move the list once the lock is gone. An
// id below 1 or beyond the last name gives an empty text.
std::string symbol_name_of(int32_t id) {
  std::lock_guard lock(g_mutex);
  const std::vector<std::string>* names = symbol_names();
  if (names == nullptr || id < 1 || static_cast<size_t>(id) > names->size()) return {};
  return (*names)[static_cast<size_t>(id) - 1];
}

// A null object, a failed read and a name that is not text all give the empty string, so an empty
// result does not tell which of them happened.
std::string object_name_text(void* object) {
  ArgRecord r = arg_empty(ARG_NAME);
  if (object == nullptr || object_get_attributes(object, 1, &r) < 0) return {};
  std::string_view text;
  return record_text(&r, &text) ? std::string(text) : std::string();
}

// Function and context change under one lock, so output_complete cannot pair a new sink with the
// old context. A call already past its copy still uses the previous pair.
void graph_proc_sink_set(GraphProcSink sink, void* context) {
  std::lock_guard lock(g_mutex);
  g_sink = sink;
  g_sink_context = context;
}

// Defines the three classes the procedures use. The data class comes first and also gets computed
// attributes; the output and item classes have methods only.
void graph_procs_start() {
  static const AttrRow kDataRows[] = {
      host_attr_row(GA_DATA_REFERENCE, static_cast<int32_t>(offsetof(DataPart, data_reference)),
                    ATTR_PLAIN, AT_INT)};
  HostClass* data = host_class_define({"RPX", "DATA", "RPX.RPX", sizeof(DataPart), kDataMethods,
                                       static_cast<uint32_t>(std::size(kDataMethods)), kDataRows,
                                       static_cast<uint32_t>(std::size(kDataRows))});
  if (data != nullptr) {
    // These attributes have no field in DataPart, hence offset -1, and are answered by
    // data_attribute. A key added here needs a case there, or it is answered with a null object.
    for (const auto& [key, type] : {std::pair<int16_t, uint8_t>{DA_RECORD_LENGTH, AT_INT},
                                    {DA_FIRST_COLUMN, AT_POINTER},
                                    {DA_COLUMN_COUNT, AT_INT},
                                    {DA_DESCRIPTION, AT_STRING},
                                    {DA_PROPERTIES, AT_OBJECT}}) {
      data->attributes.push_back(host_attr_row(key, -1, ATTR_PLAIN, type));
      data->accessors[key] = &kDataAccessor;
    }
  }
  host_class_define({"RPX", "GRAPH_OUTPUT", "RPX.RPX", sizeof(OutputPart), kOutputMethods,
                     static_cast<uint32_t>(std::size(kOutputMethods))});
  host_class_define({"RPX", "GRAPH_OUTPUT_ITEM", "RPX.RPX", sizeof(ItemPart), kItemMethods,
                     static_cast<uint32_t>(std::size(kItemMethods))});
}

void graph_axis_definitions_set(std::vector<const AxisStatement*> definitions,
                                std::vector<std::string> names) {
  std::lock_guard lock(g_mutex);
  axis_definitions() = std::move(definitions);
  // Put in upper case once here, because host_graph_query_b compares them with an upper-case name.
  for (std::string& n : names) n = upper(n);
  axis_names() = std::move(names);
}

void resource_level_set(int64_t level) {
  g_resource_level = level;
}

void graph_map_query_set(void* query, MapQuery answer) {
  // An answer filed earlier for the same query is replaced. It should be cleared before the
  // query's address can be used for another one.
  std::lock_guard lock(g_mutex);
  map_queries()[query] = std::move(answer);
}

void graph_map_query_clear(void* query) {
  std::lock_guard lock(g_mutex);
  map_queries().erase(query);
}

void graph_map_patterns_set(std::vector<PatternDefinition> patterns) {
  std::lock_guard lock(g_mutex);
  // The order is kept: pattern i goes to record i of host_graph_map_query.
  map_patterns() = std::move(patterns);
}

void graph_catalog_set(void* rows, std::vector<VariableDescriptor> variables) {
  std::lock_guard lock(g_mutex);
  // An empty list removes the entry, so a lookup on those rows answers "not found". Either way,
  // descriptor pointers given out earlier for the same rows are no longer valid.
  if (variables.empty()) {
    catalogs().erase(rows);
  } else {
    catalogs()[rows] = std::move(variables);
  }
}

namespace {

std::vector<std::unique_ptr<TextTranslation>>& translations() {
  // Each translation has its own allocation, because its address serves as the handle and must not
  // move when the vector grows.
  static auto* all = new std::vector<std::unique_ptr<TextTranslation>>();
  return *all;
}

}  // namespace

// The handle is the address of the stored function, not the function itself. Entries are not
// removed, so a handle stays valid, and registering one function twice gives two handles.
void* text_translation_register(TextTranslation translation) {
  std::lock_guard lock(g_mutex);
  translations().push_back(std::make_unique<TextTranslation>(translation));
  return translations().back().get();
}

TextTranslation text_translation_of(void* handle) {
  if (handle == nullptr) return nullptr;
  std::lock_guard lock(g_mutex);
  // The handle is compared with the known entries and not dereferenced, so an address that was not
  // registered simply gives no translation.
  for (const auto& t : translations()) {
    if (t.get() == handle) return *t;
  }
  return nullptr;
}

void object_blocks_release(void* object) {
  // An object that owns blocks was registered before it is destroyed, by
  // the thread that destroys it or one that handed it over since.
  if (g_block_owners.load(std::memory_order_acquire) == 0) return;
  // The list is moved out under the mutex and its blocks are freed after the release, so other
  // threads do not wait for the allocator.
  std::vector<void*> blocks;
  {
    std::lock_guard lock(g_mutex);
    auto& m = owned_blocks();
    if (m.empty()) return;
    auto it = m.find(object);
    if (it == m.end()) return;
    blocks = std::move(it->second);
    m.erase(it);
    // The new number of owners is stored while the lock is still held, so it cannot overwrite a
    // count from a later change to the map.
    g_block_owners.store(m.size(), std::memory_order_release);
  }
  // The sizes were not recorded when the blocks were made, hence size 0 together with
  // FREE_UNSIZED.
  for (void* b : blocks) host_allocator()->free(host_allocator(), b, 0, FREE_UNSIZED);
}

}  // namespace qor::host

namespace qor::hostimpl {

// The translation of a handle: 1 when it rewrote the text (buffer and
// length), 0 when not; the buffer holds 256 bytes.
Status host_text_translate(void* handle, char* buffer, int32_t* length) {
  if (length == nullptr) return ST_ARG_REJECTED;
  const host::TextTranslation translation = host::text_translation_of(handle);
  // An unknown handle, a missing buffer and a length outside 0 to 256 leave the text as it is and
  // answer 0, not an error.
  if (translation == nullptr || buffer == nullptr || *length < 0 || *length > 256) return ST_OK;
  return translation(buffer, length, 256) ? 1 : ST_OK;
}

// Format names by symbol id: the host's names of the formats a request
// names, registered by the procedure that fills the control block.
Status host_symbol_name(void*, int32_t id, char* out) {
  if (out == nullptr) return ST_ARG_REJECTED;
  // The result is a field of 32 bytes padded with blanks, without a NUL, so the caller's buffer
  // must hold all 32. A longer name is cut. An unknown id leaves the field blank and answers
  // ST_NOT_FOUND.
  std::memset(out, ' ', 32);
  const std::string name = host::symbol_name_of(id);
  std::memcpy(out, name.data(), std::min<size_t>(name.size(), 32));
  return name.empty() ? ST_NOT_FOUND : ST_OK;
}

// Unit codes of the conversion and their length in centimetres (the table
// in docs/graph-convert.md); 3, percent of the graph, is not converted. A
// height in centimetres (0) becomes cells (2) as the fallback without a
// library entry does: divided by 0.43.
double host_unit_convert(void*, int32_t from, int32_t to, double value) {
  // Gives the length of one unit in centimetres. 0.0 means that the code has no fixed length,
  // which covers code 3 and any unknown code.
  auto in_cm = [](int32_t unit) {
    switch (unit) {
      case 0:
        return 1.0;
      case 1:
      case 5:
        return 2.54;
      case 2:
      case 4:
        return 0.43;
      case 6:
        return 2.54 / 72.0;
      case 7:
        return 2.54 / 6.0;
      default:
        return 0.0;
    }
  };
  const double f = in_cm(from);
  const double t = in_cm(to);
  // Without a length for both units the value comes back unchanged; this also keeps the division
  // from meeting a zero.
  if (f == 0.0 || t == 0.0) return value;
  // Goes through centimetres: 72 of unit 6 are 72 * (2.54 / 72) = 2.54 cm, which is 1 of unit 1.
  // From unit 0 to unit 2, 0.86 gives 2.
  return value * f / t;
}

int32_t host_message_text(char* buffer, int32_t size, int32_t group, int32_t number,
                          int32_t insert_count, const TextInsert* inserts) {
  if (buffer == nullptr || size <= 0) return 0;
  // A text for a value: the message's wording without its code.
  const std::string text =
      host::message_body(group, number, host::to_strings(insert_count, inserts));
  // One byte is kept back for the NUL, so a buffer of 10 holds at most 9 characters. The answer is
  // the length stored, without the NUL, and does not show that a text was cut.
  const auto n = static_cast<int32_t>(std::min<size_t>(text.size(), static_cast<size_t>(size - 1)));
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

HostString* host_message_text_value(int32_t group, int32_t number, int32_t insert_count,
                                    const TextInsert* inserts) {
  const std::string text =
      host::message_body(group, number, host::to_strings(insert_count, inserts));
  return host_string_new(nullptr, text.data(), static_cast<uint32_t>(text.size()));
}

int32_t host_message_text_args(char* buffer, int32_t size, int32_t group, int32_t number,
                               int32_t count, const char* const* texts) {
  std::vector<TextInsert> inserts;
  for (int32_t i = 0; i < count && texts != nullptr; ++i) {
    // A null text becomes an empty insert instead of being left out, so the later texts keep their
    // places in the message.
    const char* t = texts[i] != nullptr ? texts[i] : "";
    inserts.push_back(TextInsert{t, static_cast<uint32_t>(std::strlen(t)), 0});
  }
  return host_message_text(buffer, size, group, number, static_cast<int32_t>(inserts.size()),
                           inserts.data());
}

Status host_graphics_term(void*, uint32_t) {
  return ST_OK;
}

Status host_rows_option(RowsHandle* handle, int32_t option) {
  if (handle == nullptr) return ST_ARG_REJECTED;
  handle->option = option;
  return ST_OK;
}

// The first row: the handle's cursor read from its start.
Status host_rows_first(void* cursor) {
  auto* handle = static_cast<RowsHandle*>(cursor);
  if (handle == nullptr || handle->read == nullptr) return ST_ARG_REJECTED;
  // Cleared before the read, because the read function gets the handle and can see the flag.
  handle->from_start = 0;
  Status s = handle->read(handle, handle->cursor);
  // Taken after the read, so it holds the row that the read left as current. It is set whatever
  // status the read gave.
  handle->first_row = handle->current_row;
  return s;
}

Status host_rows_next(void*, int32_t) {
  return ST_OK;
}

Status host_catalog_member_init(void* cursor, int32_t) {
  return cursor != nullptr ? ST_OK : ST_ARG_REJECTED;
}

void* host_object_block_alloc(void* object, uint64_t size) {
  // Sizes up to and including 2^31 = 2,147,483,648 bytes are served. A refused request and a
  // failed allocation both give null.
  if (object == nullptr || size == 0 || size > (1ull << 31)) return nullptr;
  void* block = host::host_allocator()->allocate(host::host_allocator(), size, ALLOC_BYTES, 0);
  if (block == nullptr) return nullptr;
  // Cleared before the block is registered, so callers can count on zeroed memory.
  std::memset(block, 0, size);
  std::lock_guard lock(host::g_mutex);
  auto& m = host::owned_blocks();
  // The object becomes the owner: the block is freed by object_blocks_release when the object
  // goes, and the caller must not free it.
  m[object].push_back(block);
  // Counts objects, not blocks, so a second block for the same object leaves the number as it was.
  // Storing it under the lock keeps it in step with the map.
  host::g_block_owners.store(m.size(), std::memory_order_release);
  return block;
}

// This host does not run low: it answers a level far above what the
// converters ask for, unless a test lowers it.
int64_t host_resource_level(HostAllocator*) {
  return host::g_resource_level.load();
}

Status host_graph_query_b(void*, AxisQuery* query, void** out_definition) {
  if (query == nullptr || out_definition == nullptr) return ST_ARG_REJECTED;
  // A cell that holds a record of the caller's is filled; an empty cell is
  // pointed at the host's own definition.
  auto* into = static_cast<AxisStatement*>(*out_definition);
  *out_definition = nullptr;
  std::lock_guard lock(host::g_mutex);
  const auto& v = host::axis_definitions();
  int32_t statement = query->statement;
  // The name is a field of 16 bytes, so the view is given its length and does not look for a NUL.
  const std::string_view name(query->names[0], 16);
  // Finds the last character that is neither a blank nor a NUL. The set needs its explicit length
  // of 2, as a plain literal would stop at the NUL. A field of padding only means that no name was
  // given.
  const size_t end = name.find_last_not_of(std::string_view(" \0", 2));
  // A statement number in the query takes precedence; the name is used only when the number is 0.
  if (statement == 0 && end != std::string_view::npos) {
    // By the name at byte 76: the AXIS statement of that name, if any.
    const std::string wanted = host::upper(std::string(name.substr(0, end + 1)));
    const auto& names = host::axis_names();
    // The search ends at the first match, so of two statements with the same name the earlier one
    // is used. Index i gives statement number i + 1.
    for (size_t i = 0; i < names.size() && statement == 0; ++i) {
      if (names[i] == wanted) statement = static_cast<int32_t>(i) + 1;
    }
    // A name that is not known is an error, unlike a query with neither number nor name, which
    // gets the zeroed definition below.
    if (statement == 0) return ST_NOT_FOUND;
  }
  const AxisStatement* found = nullptr;
  // Static, because its address can be handed to the caller and must outlast this call.
  static const AxisStatement kZeroed{};
  if (statement == 0) {
    // No statement: the definition of an axis nobody described.
    found = &kZeroed;
  } else if (statement < 0 || static_cast<size_t>(statement) > v.size()) {
    return ST_NOT_FOUND;
  } else {
    found = v[static_cast<size_t>(statement) - 1];
  }
  // A caller with its own record gets a copy it may change. The other gets the address of a
  // definition that is const here and shared, so it must only read it.
  if (into != nullptr) {
    *into = *found;
    *out_definition = into;
  } else {
    *out_definition = const_cast<AxisStatement*>(found);
  }
  return ST_OK;
}

// Splits a code into the word before the number that ends it and that
// number: "RLCLM99" gives "RLCLM" and 99 and answers 1; a code that does not
// end in digits (trailing blanks aside) gives the whole code and 0 and
// answers 0. At most nine digits are taken, the last nine.
int32_t host_name_pair_lookup(int32_t, const char* text, int32_t length, char* out_word,
                              int32_t word_size, int32_t* out_number) {
  // Both results are set before the input is tested, so a null or empty code still leaves a blank
  // word and 0.
  if (out_word != nullptr && word_size > 0)
    std::memset(out_word, ' ', static_cast<size_t>(word_size));
  if (out_number != nullptr) *out_number = 0;
  if (text == nullptr || length <= 0) return 0;
  int32_t end = length;
  while (end > 0 && text[end - 1] == ' ') --end;
  // Moves back over the digits at the end. A code made of digits alone leaves start at 0: "99"
  // gives a blank word and 99.
  int32_t start = end;
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  const int32_t word_length = start;
  if (out_word != nullptr && word_size > 0) {
    // The word is cut to the caller's field or stays padded with blanks, and it gets no NUL.
    std::memcpy(out_word, text, static_cast<size_t>(std::min(word_length, word_size)));
  }
  if (start == end) return 0;
  int32_t number = 0;
  // Starting at most nine digits from the end keeps the number at 999,999,999 or below, which fits
  // 32 bits. "A1234567890123" gives the word "A" and 567890123.
  for (int32_t i = std::max(start, end - 9); i < end; ++i) number = number * 10 + (text[i] - '0');
  if (out_number != nullptr) *out_number = number;
  return 1;
}

Status host_object_query(void* query, int32_t item, void* out) {
  if (out == nullptr) return ST_ARG_REJECTED;
  // Holds a copy of the condition's text, so it can be compiled after the mutex is released and
  // does not depend on the map entry any more.
  std::string where;
  {
    std::lock_guard lock(host::g_mutex);
    auto it = host::map_queries().find(query);
    if (it == host::map_queries().end()) return ST_NOT_FOUND;
    if (item == kQueryDataSetName) {
      const std::string& dn = it->second.data_set;
      // The answer is a 16-bit length followed by the text at byte 2, without a NUL: a name of 7
      // characters fills 9 bytes. At 256 characters at most, out needs room for up to 258 bytes.
      const auto n = static_cast<int16_t>(std::min<size_t>(dn.size(), 256));
      std::memcpy(out, &n, sizeof n);
      std::memcpy(static_cast<char*>(out) + 2, dn.data(), static_cast<size_t>(n));
      return ST_OK;
    }
    if (item != kQueryWhere) return ST_ARG_REJECTED;
    where = it->second.where;
  }
  // The null pointer is stored first, so an empty condition and one that fails to compile both
  // leave the caller with no expression.
  ExprNode* condition = nullptr;
  std::memcpy(out, &condition, sizeof condition);
  if (where.empty()) return ST_OK;
  const Status s =
      host_expr_compile(nullptr, where.data(), static_cast<int32_t>(where.size()), &condition);
  if (s < 0) return s;
  // Copied as bytes because out is an untyped address whose contents depend on the item asked for.
  std::memcpy(out, &condition, sizeof condition);
  return ST_OK;
}

Status host_graph_map_query(int32_t count, PatternDefinition* records, int32_t letter, void*) {
  if (records == nullptr || count < 0) return ST_ARG_REJECTED;
  std::lock_guard lock(host::g_mutex);
  const std::vector<PatternDefinition>& all = host::map_patterns();
  for (int32_t i = 0; i < count; ++i) {
    PatternDefinition& r = records[i];
    // Each record is reset before anything else, so those beyond the last pattern come back as
    // zeros with a blank value and colour.
    std::memset(&r, 0, sizeof r);
    std::memset(r.value, ' ', sizeof r.value);
    std::memset(r.colour, ' ', sizeof r.colour);
    // Asking for more records than there are patterns is not an error; the surplus ones stay
    // blank.
    if (static_cast<size_t>(i) >= all.size()) continue;
    const PatternDefinition& p = all[static_cast<size_t>(i)];
    // Map-area patterns (flag bit 0, a value beginning "M") only when asked.
    if (letter != 'M' && (p.kind & 1) != 0 && p.value[0] == 'M') continue;
    // A record skipped above stays blank in its own place. Later patterns are not moved up, so
    // record i still matches pattern i.
    r = p;
  }
  return ST_OK;
}

Status host_catalog_member_get(void* rows, int32_t number,
                               const VariableDescriptor** out_descriptor) {
  if (out_descriptor == nullptr) return ST_ARG_REJECTED;
  *out_descriptor = nullptr;
  // Members are numbered from 1. The pointer given out leads into the stored list and is used
  // after the lock is gone, so it holds until graph_catalog_set is called again for the same rows.
  std::lock_guard lock(host::g_mutex);
  auto it = host::catalogs().find(rows);
  if (it == host::catalogs().end() || number < 1 ||
      static_cast<size_t>(number) > it->second.size()) {
    return ST_NOT_FOUND;
  }
  *out_descriptor = &it->second[static_cast<size_t>(number) - 1];
  return ST_OK;
}

Status host_graph_output_write(const double* values, int32_t count, void* owner,
                               CharValueDescriptor** out_descriptors, int32_t width,
                               int32_t format_id, int32_t format_width, int32_t) {
  if (out_descriptors == nullptr) return ST_ARG_REJECTED;
  *out_descriptors = nullptr;
  // No values is a success with a null result, so the caller has to test the pointer before using
  // it.
  if (count <= 0) return ST_OK;
  if (values == nullptr || width < 1) return ST_ARG_REJECTED;
  const auto n = static_cast<uint64_t>(count);
  // One block holds the descriptors and then the texts: 3 values of width 12 need 3 descriptors
  // and 36 bytes. It belongs to the owner and goes when the owner's blocks are released. A null
  // owner gets no block and ends in ST_NO_MEMORY.
  auto* d = static_cast<CharValueDescriptor*>(host_object_block_alloc(
      owner, n * (sizeof(CharValueDescriptor) + static_cast<uint64_t>(width))));
  if (d == nullptr) return ST_NO_MEMORY;
  // The texts begin right after the last descriptor. Characters need no alignment, so no gap is
  // left between them.
  char* texts = reinterpret_cast<char*>(d + n);
  std::memset(d, 0, n * sizeof(CharValueDescriptor));
  for (uint64_t i = 0; i < n; ++i) {
    char* t = texts + i * static_cast<uint64_t>(width);
    char buffer[64];
    int len = 0;
    const double v = values[i];
    // A value that is not finite is shown as a single period, as no decimal text could read back
    // as it.
    if (std::isnan(v) || std::isinf(v)) {
      len = std::snprintf(buffer, sizeof buffer, ".");
    } else {
      // The shortest text that reads back as the same double: plain
      // decimals for ordinary magnitudes, else significant digits.
      const double a = std::fabs(v);
      bool done = false;
      // For 0.1 the first try gives "0" and the second "0.1", which reads back equal and ends the
      // loop. With at most 15 digits before the point and 20 after it, the text fits the buffer.
      if (a == 0 || (a >= 1e-4 && a < 1e15)) {
        for (int decimals = 0; decimals <= 20 && !done; ++decimals) {
          len = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
          done = std::strtod(buffer, nullptr) == v;
        }
      }
      // Takes over for very large or small values and for those that 20 decimals did not settle:
      // 1e20 becomes "1e+20" at the first try. 17 significant digits are enough to identify any
      // double, so the loop finds a text.
      for (int digits = 1; digits <= 17 && !done; ++digits) {
        len = std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
        done = std::strtod(buffer, nullptr) == v;
      }
    }
    // With a format the text is right-aligned in the format's width.
    const int field =
        format_id != -1 && format_width > len && format_width < 64 ? format_width : len;
    // The number of blanks before the text: "1.5" in a format of width 8 gets 5. Without a format,
    // or when the text already fills the width, it is 0.
    const int pad = field - len;
    // Never more than the cell's width, so one value cannot run into the text of the next.
    const int total = std::min(field, width);
    std::memset(t, ' ', static_cast<size_t>(width));
    for (int c = 0; c < total; ++c) t[c] = c < pad ? ' ' : buffer[c - pad];
    d[i].width = width;
    // The length covers the field with its leading blanks, while the width is that of the whole
    // cell. With "1.5", format width 8 and cell width 12 they are 8 and 12, and the last 4 bytes
    // are blank.
    d[i].length = total;
    d[i].text = t;
  }
  *out_descriptors = d;
  return ST_OK;
}

}  // namespace qor::hostimpl
