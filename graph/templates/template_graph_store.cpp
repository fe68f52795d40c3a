/*
 * Saves graph objects to a store and loads them back, with one save and load pair for each class
 * that has data of its own. A save lets the parent class write first, then adds its own group: a
 * begin tag with a version (left out by the pie chart), tagged records and an end tag. A load
 * calls the parent the same way, then read_group passes each tag to the class's own reader. Save
 * carries the first error through a chain of writes, and Load carries the stream and the group's
 * version. Counts precede the arrays they size, so record order matters.
 */
#include "graph/templates/template_graph_store.h"

#include <cstring>

#include "common/abi/graph_template.h"
#include "common/abi/store.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "graph/templates/template_axis.h"
#include "graph/templates/template_chartdata.h"
#include "graph/templates/template_frame.h"
#include "graph/templates/template_graph.h"
#include "graph/templates/template_legend.h"
#include "graph/templates/template_statgraph.h"
#include "graph/templates/template_store_io.h"

namespace qor::graph {
namespace {

constexpr int32_t kEntryWidth = 16;  // a colour or value entry: 16 characters

// --- writing

struct Save {
  void* writer = nullptr;
  // Turns a string object into the index that is stored for it, and goes along with each nested
  // object.
  void* table = nullptr;
  Status status = ST_OK;  // the first failing write

  // After the first failure every later put does nothing, so writes can be chained without checks
  // and the first error survives. In the formats, s is a 16-bit value, i a 32-bit one, d a double
  // and 16c one entry without a length. A star writes the element count ahead of the elements.
  template <class... A>
  Save& put(const char* format, A... values) {
    if (status >= 0) status = host_store_write(writer, format, values...);
    return *this;
  }
  // Writes n entries back to back with no length, so the reader must already know the count. Entry
  // 3 starts at byte 48; the offset is widened before the multiplication so it does not wrap in 32
  // bits.
  Save& entries(const char* p, int32_t n) {
    for (int32_t i = 0; i < n; ++i) put("16c", p + static_cast<ptrdiff_t>(i) * kEntryWidth);
    return *this;
  }
  // Makes one write per element. No count is written here, so the caller puts it in front.
  template <class T>
  Save& values(const char* letter, const T* p, int32_t n) {
    for (int32_t i = 0; i < n; ++i) put(letter, p[i]);
    return *this;
  }
  Save& object(void* o) {
    if (status >= 0) status = host_store_write_object(writer, o, table);
    return *this;
  }
  // Stores a string as its index in the table. The letter sets the width and must match the
  // reader: "i" for groups read through read_string_index, "s" for the pie values. When the lookup
  // fails, the put sees the status and writes nothing.
  Save& string_index(void* value, const char* letter) {
    int32_t index = 0;
    if (status >= 0) status = host_store_object_index(table, value, &index, 1);
    return put(letter, index);
  }
};

// A save gets the writer in args[0] and the index table in args[1]. Only the writer is required
// here; on false each caller returns a status of its own choice.
bool save_start(int32_t count, ArgRecord* args, Save* out) {
  if (args == nullptr || count < 2) return false;
  out->writer = args[0].as_ptr();
  out->table = args[1].as_ptr();
  return out->writer != nullptr;
}

// Passes the arguments on unchanged, directed at the parent class. Its output lands in front of
// the class's own group, the order in which the loads read.
Status parent_save(void* instance, const BindingData* data, int32_t count, ArgRecord* args) {
  return invoke_method(instance, data->parent, MID_SAVE, count, args);
}

// The version decides the width of string indexes on reading. Groups with 32-bit indexes therefore
// pass the host's version plus one, the others the host's version itself.
Save& begin(Save& w, int32_t version) {
  return w.put("sl", TAG_FRAME_BEGIN, version);
}

// Walks the list from 1 to the count the caller has just written, not to the list's own length.
// When an item cannot be fetched, the status makes the object write below a no-op and ends the
// loop.
Save& write_list_objects(Save& w, void* list, int32_t n) {
  for (int32_t i = 1; i <= n && w.status >= 0; ++i) {
    ArgRecord item = arg_empty(0, AT_OBJECT);
    w.status = graph_list_get(list, i, &item);
    w.object(item.as_ptr());
  }
  return w;
}

// --- reading

struct Load {
  void* handle = nullptr;
  // Plain values are read through this reader, nested objects through the handle it was taken
  // from.
  StoreReader* r = nullptr;
  void* context = nullptr;
  void* instance = nullptr;
  // Filled by the begin tag in read_group and 0 until then. The pie chart's group has no begin
  // tag, so its reader must not depend on this.
  int32_t version = 0;
};

// Only the store handle is required; the context is kept as given and is used to resolve string
// indexes and to read nested objects.
bool load_start(void* instance, int32_t count, ArgRecord* args, Load* out) {
  if (args == nullptr || count < 2 || args[0].as_ptr() == nullptr) return false;
  out->handle = args[0].as_ptr();
  out->r = graph_reader(out->handle);
  out->context = args[1].as_ptr();
  out->instance = instance;
  return true;
}

// The parent's group stands first in the store, so this call must come before read_group. In the
// other order the class would meet the parent's tags and fail on them.
Status parent_load(void* instance, const BindingData* data, int32_t count, ArgRecord* args) {
  return invoke_method(instance, data->parent, MID_LOAD, count, args);
}

// The memory context decides where the new object lives: the root passes its load pool, the other
// classes the context of their own instance.
Status read_object(Load& l, void* memory_context, void** out) {
  return host_store_read_object(l.handle, memory_context, out, l.context, l.instance, 0);
}

void* memory_of(void* instance) {
  return graph_part(instance)->memory_context;
}

// A 16-bit count and that many nested objects appended to a list.
Status read_objects(Load& l, void* memory_context, void* list, int16_t* count) {
  int16_t n = 0;
  Status s = read_i16(l.r, &n);
  if (s < 0) return s;
  // A negative count is refused, while zero reads nothing and succeeds.
  if (n < 0) return ST_GRAPH_LOAD_FAILED;
  for (int16_t i = 0; i < n; ++i) {
    void* object = nullptr;
    s = read_object(l, memory_context, &object);
    // A read may succeed without giving an object. Such an entry is skipped and not counted, so
    // with n = 3 and one null the count grows by 2.
    if (s >= 0 && object != nullptr) {
      s = graph_list_put(list, arg_object(0, object));
      // The count is added to, not set, so a second record of the same tag extends the list and
      // its count together.
      if (s >= 0) ++*count;
    }
    if (s < 0) return s;
  }
  return ST_OK;
}

// `count` elements of `size` bytes into a new block of the instance's
// memory context; sets the block under `id` (negative: hidden).
Status read_array(Load& l, int16_t id, int32_t count, uint32_t size, bool aligned) {
  // Zero elements is no error: nothing is read and the attribute stays as it was. A loader also
  // lands here when an array tag arrives before its count, because its local count is still 0.
  if (count <= 0) return ST_OK;
  // Computed in 64 bits, since 300,000,000 entries of 16 bytes make 4,800,000,000, more than 32
  // bits can hold.
  const int64_t bytes = static_cast<int64_t>(count) * size;
  // Compared with the bytes left in the store before allocating, so a damaged count cannot ask for
  // more memory than the store could fill.
  if (bytes > static_cast<int64_t>(l.r->length) - l.r->position) return ST_GRAPH_LOAD_FAILED;
  void* block = graph_alloc(l.instance, static_cast<uint64_t>(bytes));
  if (block == nullptr) return ST_NO_MEMORY;
  // Numbers of 2, 4 or 8 bytes go through read_elements; text entries and single bytes are copied
  // as they stand.
  const Status s = aligned ? read_elements(l.r, block, count, size) : read_bytes(l.r, block, bytes);
  if (s < 0) return s;
  return graph_set(l.instance, arg_pointer(id, block));
}

// A counted byte run into a new block: sets {length id, length} and {id, block}.
Status read_byte_run(Load& l, int16_t length_id, int16_t id, bool hidden_block) {
  int32_t n = 0;
  Status s = read_run_length(l.r, 1, &n);
  if (s < 0) return s;
  // An empty run still gets a block of one byte, so the attribute points to a block while its
  // length reads 0.
  void* block = graph_alloc(l.instance, n > 0 ? static_cast<uint64_t>(n) : 1);
  if (block == nullptr) return ST_NO_MEMORY;
  s = read_bytes(l.r, block, n);
  if (s < 0) return s;
  // Set only after the bytes have been read, so a failed read leaves both attributes untouched.
  // The length keeps its plain id; only the block's id is negated when it is to be hidden.
  ArgRecord both[2] = {arg_int(length_id, n),
                       arg_pointer(hidden_block ? static_cast<int16_t>(-id) : id, block)};
  return object_set_attributes(l.instance, 2, both);
}

// A string value's index, 32-bit in groups written with a version above the
// host's, 16-bit otherwise.
Status read_string_index(Load& l, HostString** out) {
  int32_t index = 0;
  Status s;
  // With a host version of 9, a group marked 10 has four-byte indexes and one marked 9 has
  // two-byte indexes. Reading the wrong width would shift every record after it.
  if (l.version > host_store_version()) {
    s = read_i32(l.r, &index);
  } else {
    int16_t i16 = 0;
    s = read_i16(l.r, &i16);
    index = i16;
  }
  if (s < 0) return s;
  return host_store_index_object(l.context, out, index);
}

// Reads tags until 614; `record` reads the class's own tags. 613 keeps the
// version; an unknown tag fails with `unknown`.
template <class F>
Status read_group(Load& l, F record, bool require_end = true) {
  for (;;) {
    int16_t tag = 0;
    Status s = read_i16(l.r, &tag);
    // With require_end false, a store that stops before the end tag counts as a complete group; by
    // default it is an error.
    if (s < 0) return require_end ? s : ST_OK;
    if (tag == TAG_FRAME_END) return ST_OK;
    if (tag == TAG_FRAME_BEGIN) {
      s = read_i32(l.r, &l.version);
    } else {
      s = record(tag);
    }
    if (s < 0) return s;
    // A record carries no general length, so an unknown one cannot be skipped to find the next
    // tag, and the whole group has to fail.
    if (s == 1) return ST_GRAPH_LOAD_FAILED;  // not a tag of the class
  }
}

// Positive, to stand apart from the negative failures. A record reader must not return 1 for
// success, because read_group would take it for an unknown tag.
constexpr Status kUnknownTag = 1;

// Gives back a record of the requested type in every case: an attribute that is not held, or is
// held in another type, comes back empty. Callers therefore need to test only for 0 or null.
ArgRecord read_attr(void* instance, int16_t id, uint8_t type) {
  ArgRecord r = arg_empty(id, type);
  graph_read(instance, &r, 1);
  if (arg_not_held(r) != 0 || r.type != type) r = arg_empty(id, type);
  return r;
}

}  // namespace

// --- the graph root

Status template_graph_save(void* root, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  Save w;
  if (!save_start(count, args, &w)) return ST_GRAPH_SAVE_FAILED;
  // The parent's own status is not passed on; for the root each failure becomes the same save
  // error.
  if (parent_save(root, data, count, args) < 0) return ST_GRAPH_SAVE_FAILED;
  GraphRootFields* f = graph_fields<GraphRootFields>(root);
  begin(w, host_store_version());
  // Chart and chart data counts are written even when they are 0, unlike the pattern and symbol
  // lists below.
  w.put("ss", GA_CHART_COUNT, f->charts.count);
  write_list_objects(w, f->charts.list, f->charts.count);
  w.put("ss", GA_CHART_DATA_COUNT, f->chart_data.count);
  write_list_objects(w, f->chart_data.list, f->chart_data.count);
  const struct {
    const GraphList& g;
    int16_t tag;
  } optional[] = {{f->patterns, GA_PATTERN_COUNT},
                  {f->patterns2, GA_PATTERN2_COUNT},
                  {f->symbols, GA_SYMBOL_COUNT}};
  for (const auto& o : optional) {
    // An empty list is left out. Its tag then never reaches root_record, and the loading root
    // keeps the list it already has.
    if (o.g.count == 0) continue;
    w.put("ss", o.tag, o.g.count);
    write_list_objects(w, o.g.list, o.g.count);
  }
  w.put("ss", GA_LEGEND_COUNT, f->legends.count);
  write_list_objects(w, f->legends.list, f->legends.count);
  w.put("ss", GA_AXIS_COUNT, f->axes.count);
  write_list_objects(w, f->axes.list, f->axes.count);
  ArgRecord entries[2] = {arg_int(GA_OPTION_ENTRY_COUNT, 0),
                          arg_pointer(GA_OPTION_ENTRIES, nullptr)};
  if (w.status >= 0) w.status = graph_read(root, entries, 2);
  // Count and block are fetched together but tested one by one, so when either is not held no
  // record is written.
  const int32_t n = arg_not_held(entries[0]) == 0 ? entries[0].as_int() : 0;
  const void* block = arg_not_held(entries[1]) == 0 ? entries[1].as_ptr() : nullptr;
  if (n > 0 && block != nullptr) {
    // Stores both the number of entries and the byte length, 3 entries as 3 and 48; the loader
    // refuses the record when the two disagree.
    w.put("si", GA_OPTION_ENTRY_COUNT, n).put("*b", n * kEntryWidth, block);
  }
  w.put("s", TAG_FRAME_END);
  if (w.status < 0) return ST_GRAPH_SAVE_FAILED;
  // The fifth argument record exists only when the caller passed more than four, and only then is
  // a zero result placed in it.
  if (count > 4) args[4] = arg_int(0, 0);
  return ST_OK;
}

namespace {

// Replaces the list instead of adding to it. The new list is made before the old one is released,
// so a failure to make it leaves the root unchanged. The old items are not destroyed with their
// list.
Status root_replace_list(Load& l, GraphList& g, int16_t count_id, int16_t list_id, void* pool) {
  void* list = nullptr;
  // The list is made without the pool as its memory context, because destroy releases each list by
  // itself before the pool goes.
  Status s = graph_new_list(nullptr, &list);
  if (s < 0) return s;
  if (g.list != nullptr) graph_list_release(g.list, false);
  g.list = list;
  g.count = 0;
  s = read_objects(l, pool, g.list, &g.count);
  // The count and the new list are published again, since the attribute would otherwise still name
  // the released list.
  if (s >= 0) s = graph_set(l.instance, arg_int(static_cast<int16_t>(-count_id), g.count));
  if (s >= 0) s = graph_set(l.instance, arg_object(static_cast<int16_t>(-list_id), g.list));
  return s;
}

Status root_record(Load& l, GraphRootFields* f, int16_t tag) {
  // The children read below are placed in this pool, so destroying it frees them together.
  void* pool = f->load_pool;
  // Charts, chart data, axes and legends are added to the list the root already has, and the count
  // is published only when all objects of the record were read.
  auto append = [&](GraphList& g, int16_t count_id) {
    Status s = read_objects(l, pool, g.list, &g.count);
    if (s >= 0) s = graph_set(l.instance, arg_int(static_cast<int16_t>(-count_id), g.count));
    return s;
  };
  switch (tag) {
    case GA_CHART_COUNT:
      return append(f->charts, GA_CHART_COUNT);
    case GA_CHART_DATA_COUNT:
      return append(f->chart_data, GA_CHART_DATA_COUNT);
    case GA_AXIS_COUNT:
      return append(f->axes, GA_AXIS_COUNT);
    case GA_LEGEND_COUNT:
      return append(f->legends, GA_LEGEND_COUNT);
    case GA_PATTERN_COUNT:
      return root_replace_list(l, f->patterns, GA_PATTERN_COUNT, GA_PATTERN_LIST, pool);
    case GA_PATTERN2_COUNT:
      return root_replace_list(l, f->patterns2, GA_PATTERN2_COUNT, GA_PATTERN2_LIST, pool);
    case GA_SYMBOL_COUNT:
      return root_replace_list(l, f->symbols, GA_SYMBOL_COUNT, GA_SYMBOL_LIST, pool);
    case GA_OPTION_ENTRY_COUNT: {
      int32_t n = 0;
      int32_t length = 0;
      Status s = read_i32(l.r, &n);
      if (s >= 0) s = read_run_length(l.r, 1, &length);
      if (s < 0) return s;
      // The run must be exactly 16 bytes per entry, so 2 entries need 32 bytes. The product is
      // formed in 64 bits, so a huge count cannot wrap to a matching length.
      if (n < 0 || static_cast<int64_t>(n) * kEntryWidth != length) return ST_GRAPH_LOAD_FAILED;
      // The pool itself serves as the allocator, which ties the block's life to the loaded tree.
      auto* allocator = static_cast<HostAllocator*>(pool);
      void* block = allocator->allocate(allocator, length > 0 ? length : 1, ALLOC_FLAGGED, 0);
      if (block == nullptr) return ST_NO_MEMORY;
      s = read_bytes(l.r, block, length);
      // The block is set before its count, so the count never names entries that have no block
      // behind them.
      if (s >= 0) s = graph_set(l.instance, arg_pointer(-GA_OPTION_ENTRIES, block));
      if (s >= 0) s = graph_set(l.instance, arg_int(GA_OPTION_ENTRY_COUNT, n));
      return s;
    }
    default:
      return kUnknownTag;
  }
}

}  // namespace

// A root that cannot make its load pool reports the allocation failure.
Status template_graph_load(void* root, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  Load l;
  if (!load_start(root, count, args, &l)) return ST_GRAPH_LOAD_FAILED;
  GraphRootFields* f = graph_fields<GraphRootFields>(root);
  // The pool has to exist before any child is read. Setting it also marks the root as loaded, so
  // even after a load that fails further on, destroy leaves the children to the pool. A pool from
  // an earlier load is kept.
  if (f->load_pool == nullptr) {
    f->load_pool = host_heap_pool_create(1024, 1024, 2);
    if (f->load_pool == nullptr) {
      host_memory_report_failure(1024);
      return ST_NO_MEMORY;
    }
  }
  if (parent_load(root, data, count, args) < 0) return ST_GRAPH_LOAD_FAILED;
  const Status s = read_group(l, [&](int16_t tag) { return root_record(l, f, tag); });
  return s < 0 ? ST_GRAPH_LOAD_FAILED : ST_OK;
}

// --- the chart base: property sets

namespace {

// Writes the entry count, then a name, a type and a value for each entry. The iterator is shared
// between sets, so it is bound to this set and started anew. The status is overwritten at the
// start, so the call is valid only while no write has failed.
Status write_property_set(Save& w, void* set, void* iterator) {
  int32_t entries = 0;
  w.status = graph_list_count(set, &entries);
  w.put("i", entries);
  ArgRecord bind = arg_object(0, set);
  if (w.status >= 0) w.status = invoke_method(iterator, nullptr, MID_ITERATOR_BIND, 1, &bind);
  if (w.status >= 0) w.status = invoke_method(iterator, nullptr, MID_ITERATOR_START, 0, nullptr);
  for (int32_t e = 0; e < entries && w.status >= 0; ++e) {
    ArgRecord current[2] = {arg_empty(ATTR_ENTRY_NAME, AT_TEXT),
                            arg_empty(ATTR_ENTRY_RECORD, AT_POINTER)};
    w.status = object_get_attributes(iterator, 2, current);
    const auto* value = static_cast<const ArgRecord*>(current[1].as_ptr());
    if (w.status < 0 || value == nullptr) return ST_GRAPH_SAVE_FAILED;
    w.put("*c", static_cast<int32_t>(current[0].text_length()), current[0].text());
    // The type is written for each entry, including types that have no value behind them, so that
    // the reader knows what follows.
    w.put("i", static_cast<int32_t>(value->type));
    switch (value->type) {
      case AT_FLAG:
        w.put("c", static_cast<int32_t>(value->value.flag));
        break;
      case AT_INT16: {
        // The 16-bit value occupies the first two bytes of the value field; the reader fills the
        // same two bytes.
        int16_t v = 0;
        std::memcpy(&v, &value->value, sizeof v);
        w.put("s", static_cast<int32_t>(v));
        break;
      }
      case AT_INT:
        w.put("i", value->value.i32);
        break;
      case AT_DOUBLE:
        w.put("d", value->value.dbl);
        break;
      case AT_TEXT:
        w.put("*c", static_cast<int32_t>(value->text_length()), value->text());
        break;
      default:
        break;  // name and type only
    }
    if (w.status >= 0) w.status = invoke_method(iterator, nullptr, MID_ITERATOR_NEXT, 0, nullptr);
  }
  return w.status;
}

// The first set supplies the iterator and later sets reuse it, so it is destroyed once, after the
// loop, on the early exits as well. With no sets none is made. As the status is overwritten here,
// the caller must check it first.
Status write_property_sets(Save& w, void* list) {
  int32_t sets = 0;
  w.status = graph_list_count(list, &sets);
  w.put("si", GA_PROPERTY_SET_TAG, sets);
  void* iterator = nullptr;
  for (int32_t i = 1; i <= sets && w.status >= 0; ++i) {
    ArgRecord item = arg_empty(0, AT_OBJECT);
    w.status = graph_list_get(list, i, &item);
    if (w.status < 0 || item.as_ptr() == nullptr) break;
    if (iterator == nullptr) {
      ArgRecord out = arg_object(0, nullptr);
      w.status = invoke_method(item.as_ptr(), nullptr, MID_ITERATOR, 1, &out);
      iterator = out.as_ptr();
      if (w.status < 0 || iterator == nullptr) break;
    }
    write_property_set(w, item.as_ptr(), iterator);
  }
  if (iterator != nullptr) destroy_object(iterator);
  return w.status;
}

Status read_property_set(Load& l, void* set) {
  int32_t entries = 0;
  Status s = read_i32(l.r, &entries);
  if (s < 0) return s;
  // Allows at most one entry per 8 bytes left in the store: with 80 bytes left, 11 entries are
  // refused before the loop starts.
  if (entries < 0 || entries > (l.r->length - l.r->position) / 8) return ST_GRAPH_LOAD_FAILED;
  for (int32_t e = 0; e < entries; ++e) {
    char name[kPropertyNameMax];
    int32_t name_length = 0;
    int32_t type = 0;
    s = read_run_length(l.r, 1, &name_length);
    if (s < 0) return s;
    // The length is tested before the bytes go into the fixed buffer. A name of exactly
    // kPropertyNameMax bytes fits, because no terminator is stored and the length travels with the
    // name.
    if (name_length > kPropertyNameMax) return ST_GRAPH_LOAD_FAILED;
    s = read_bytes(l.r, name, name_length);
    if (s >= 0) s = read_i32(l.r, &type);
    if (s < 0) return s;
    ArgRecord value = arg_empty(ARG_VALUE, static_cast<uint8_t>(type));
    // Declared outside the switch because a text value points into this buffer until the put at
    // the end of the turn has run.
    std::string text;
    // Tests the full 32-bit type and not the byte kept in the record, so a number that would match
    // a known type only after narrowing is not taken for it.
    switch (type) {
      case AT_FLAG:
        s = read_bytes(l.r, &value.value.flag, 1);
        break;
      case AT_INT16:
        s = read_elements(l.r, &value.value, 1, 2);
        break;
      case AT_INT:
        s = read_i32(l.r, &value.value.i32);
        break;
      case AT_DOUBLE:
        s = read_f64(l.r, &value.value.dbl);
        break;
      case AT_TEXT: {
        int32_t n = 0;
        s = read_run_length(l.r, 1, &n);
        if (s < 0) return s;
        if (n > kPropertyTextMax) return ST_GRAPH_LOAD_FAILED;
        text.resize(static_cast<size_t>(n));
        s = read_bytes(l.r, text.data(), n);
        value = arg_text(ARG_VALUE, text.data(), static_cast<uint32_t>(n));
        break;
      }
      default:
        continue;  // saved without a value: not kept
    }
    if (s < 0) return s;
    ArgRecord put[2] = {arg_text(ARG_ENTRY_NAME, name, static_cast<uint32_t>(name_length)), value};
    s = invoke_method(set, nullptr, MID_PUT, 2, put);
    if (s < 0) return s;
  }
  return ST_OK;
}

Status read_property_sets(Load& l) {
  int32_t sets = 0;
  Status s = read_i32(l.r, &sets);
  if (s < 0) return s;
  // Every set begins with a 4-byte entry count, so 40 bytes left can hold no more than 10 sets.
  if (sets < 0 || sets > (l.r->length - l.r->position) / 4) return ST_GRAPH_LOAD_FAILED;
  void* list = nullptr;
  s = graph_new_list(memory_of(l.instance), &list);
  if (s < 0) return s;
  // The chart holds the list from the start, so that a failing load leaves
  // nothing unowned.
  s = graph_set(l.instance, arg_object(GA_PROPERTY_SETS, list));
  if (s < 0) {
    destroy_object(list);
    return s;
  }
  for (int32_t i = 0; i < sets; ++i) {
    void* set = nullptr;
    // 16 is the length of the class name, which is passed separately from the text.
    s = graph_new_object("Collection", "AssociativeArray", 16, memory_of(l.instance), &set);
    if (s >= 0) s = graph_list_put(list, arg_object(0, set));
    // Covers both cases: the set could not be made and is still null, or it was made but the list
    // did not take it, and then it is destroyed here.
    if (s < 0) {
      if (set != nullptr) destroy_object(set);
      return s;
    }
    // The set is already in the list, so when its entries cannot be read it stays with the list
    // and needs no clean-up here.
    s = read_property_set(l, set);
    if (s < 0) return s;
  }
  return ST_OK;
}

}  // namespace

// Writes the group that all chart kinds share; a kind's own group follows it. A chart without
// property sets still writes the begin and end tags, because the reader runs until it meets an end
// tag.
Status template_chart_save(void* chart, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  Save w;
  if (!save_start(count, args, &w)) return ST_GRAPH_SAVE_FAILED;
  if (parent_save(chart, data, count, args) < 0) return ST_GRAPH_SAVE_FAILED;
  begin(w, host_store_version());
  const ArgRecord sets = read_attr(chart, GA_PROPERTY_SETS, AT_OBJECT);
  if (w.status >= 0 && sets.as_ptr() != nullptr) write_property_sets(w, sets.as_ptr());
  w.put("s", TAG_FRAME_END);
  return w.status < 0 ? ST_GRAPH_SAVE_FAILED : ST_OK;
}

// The group knows a single record, the property sets. Any other tag fails the load, and the
// precise status is folded into the general load error.
Status template_chart_load(void* chart, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  Load l;
  if (!load_start(chart, count, args, &l)) return ST_GRAPH_LOAD_FAILED;
  if (parent_load(chart, data, count, args) < 0) return ST_GRAPH_LOAD_FAILED;
  const Status s = read_group(l, [&](int16_t tag) -> Status {
    return tag == GA_PROPERTY_SET_TAG ? read_property_sets(l) : kUnknownTag;
  });
  return s < 0 ? ST_GRAPH_LOAD_FAILED : ST_OK;
}

// --- axis and legend: two byte arrays with their lengths

namespace {

// The byte arrays 1772 (length 1773) and 1774 (length 1775); the axis tags
// them 1772 and 1774, the legend 1773 and 1775.
void write_byte_arrays(Save& w, void* instance, bool legend_tags) {
  // A run is written only when its length is above 0 and its block exists, so an absent array
  // leaves no record.
  const ArgRecord n1 = read_attr(instance, GA_BYTES1_LENGTH, AT_INT);
  const ArgRecord n2 = read_attr(instance, GA_BYTES2_LENGTH, AT_INT);
  const ArgRecord b1 = read_attr(instance, GA_BYTES1, AT_POINTER);
  const ArgRecord b2 = read_attr(instance, GA_BYTES2, AT_POINTER);
  if (n1.as_int() > 0 && b1.as_ptr() != nullptr) {
    // The tag differs by class while the run has the same form, so the case labels in the axis and
    // legend loads must follow this choice. An axis tagged the legend's way would end in an
    // unknown tag.
    w.put("s", legend_tags ? GA_BYTES1_LENGTH : GA_BYTES1).put("*b", n1.as_int(), b1.as_ptr());
  }
  if (n2.as_int() > 0 && b2.as_ptr() != nullptr) {
    w.put("s", legend_tags ? GA_BYTES2_LENGTH : GA_BYTES2).put("*b", n2.as_int(), b2.as_ptr());
  }
}

}  // namespace

// Unlike the root and chart saves, this one passes the parent's status and its own first write
// error through unchanged.
Status template_axis_save(void* axis, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  Save w;
  if (!save_start(count, args, &w)) return ST_ARG_REJECTED;
  const Status parent = parent_save(axis, data, count, args);
  if (parent < 0) return parent;
  const AxisFields* f = graph_fields<AxisFields>(axis);
  begin(w, host_store_version());
  write_byte_arrays(w, axis, false);
  // The record is left out when there are no reference lines, and the loading axis then keeps its
  // count as it was.
  if (f->refline_count != 0) {
    w.put("ss", GA_REFLINE_COUNT, f->refline_count);
    write_list_objects(w, f->reflines, f->refline_count);
  }
  int32_t values = 0;
  // The values have no count field, so their number is taken from the list itself; a missing list
  // counts as none.
  if (w.status >= 0 && f->values != nullptr) w.status = graph_list_count(f->values, &values);
  if (values > 0) {
    w.put("ss", GA_AXIS_VALUE_TAG, values);
    for (int32_t i = 1; i <= values && w.status >= 0; ++i) {
      ArgRecord v = arg_empty(0, AT_DOUBLE);
      w.status = graph_list_get(f->values, i, &v);
      w.put("d", v.as_double());
    }
  }
  w.put("s", TAG_FRAME_END);
  return w.status;
}

Status template_axis_load(void* axis, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  Load l;
  if (!load_start(axis, count, args, &l)) return ST_ARG_REJECTED;
  Status s = parent_load(axis, data, count, args);
  if (s < 0) return s;
  AxisFields* f = graph_fields<AxisFields>(axis);
  return read_group(l, [&](int16_t tag) -> Status {
    switch (tag) {
      case GA_BYTES1:
        return read_byte_run(l, GA_BYTES1_LENGTH, GA_BYTES1, false);
      case GA_BYTES2:
        return read_byte_run(l, GA_BYTES2_LENGTH, GA_BYTES2, false);
      case GA_REFLINE_COUNT: {
        int16_t n = 0;
        Status r = read_objects(l, memory_of(axis), f->reflines, &n);
        // Added before the result is tested, because objects appended ahead of a failure are
        // already in the list and the count has to include them.
        f->refline_count += n;
        if (r >= 0) r = graph_set(axis, arg_int(-GA_REFLINE_COUNT, f->refline_count));
        return r;
      }
      case GA_AXIS_VALUE_TAG: {
        int16_t n = 0;
        Status r = read_i16(l.r, &n);
        // The values are appended to the axis's existing list. A count of zero or less reads none,
        // and the first failure ends the loop and with it the group.
        for (int16_t i = 0; r >= 0 && i < n; ++i) {
          double v = 0;
          r = read_f64(l.r, &v);
          if (r >= 0) r = graph_list_put(f->values, arg_double(0, v));
        }
        return r;
      }
      default:
        return kUnknownTag;
    }
  });
}

Status template_legend_save(void* legend, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  Save w;
  if (!save_start(count, args, &w)) return ST_ARG_REJECTED;
  const Status parent = parent_save(legend, data, count, args);
  if (parent < 0) return parent;
  const LegendFields* f = graph_fields<LegendFields>(legend);
  // One above the host's version, because the names and texts below are stored as 32-bit indexes.
  // With the plain version the load would read only two bytes of each.
  begin(w, host_store_version() + 1);
  w.put("ss", GA_LEGEND_COUNT_OWN, f->count);
  for (int32_t i = 0; i < f->count; ++i) w.string_index(f->names[i], "i");
  const ArgRecord texts = read_attr(legend, GA_LEGEND_TEXTS, AT_OBJECT);
  // An existing text list is written even when it is empty, so the loaded legend gets an empty
  // list again and not none.
  if (texts.as_ptr() != nullptr) {
    int32_t n = 0;
    if (w.status >= 0) w.status = graph_list_count(texts.as_ptr(), &n);
    w.put("ss", GA_LEGEND_TEXT_TAG, n);
    for (int32_t i = 1; i <= n && w.status >= 0; ++i) {
      ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM, AT_TEXT)};
      w.status = invoke_method(texts.as_ptr(), nullptr, MID_GET, 2, get);
      if (w.status < 0) break;
      std::string_view text;
      // An item can come back as plain text or as a host string, and both are reduced to a view.
      // Another type leaves the view empty, but an index is still written so that their number
      // matches the count.
      if (get[1].type == AT_TEXT) {
        text = {get[1].text(), get[1].text_length()};
      } else if (get[1].type == AT_STRING && get[1].as_ptr() != nullptr) {
        const auto* v = static_cast<const HostString*>(get[1].as_ptr());
        text = {v->text, v->length};
      }
      // The text is wrapped in a host string first, because the index lookup works on string
      // objects and not on characters.
      w.string_index(graph_string(text.data(), static_cast<uint32_t>(text.size())), "i");
    }
  }
  write_byte_arrays(w, legend, true);
  w.put("s", TAG_FRAME_END);
  return w.status;
}

Status template_legend_load(void* legend, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  Load l;
  if (!load_start(legend, count, args, &l)) return ST_ARG_REJECTED;
  Status s = parent_load(legend, data, count, args);
  if (s < 0) return s;
  LegendFields* f = graph_fields<LegendFields>(legend);
  return read_group(l, [&](int16_t tag) -> Status {
    switch (tag) {
      case GA_LEGEND_COUNT_OWN: {
        int16_t n = 0;
        Status r = read_i16(l.r, &n);
        if (r < 0) return r;
        // Checked before the loop stores into the names array, so a count above kLegendMaxEntries
        // never gets to write an element.
        if (n < 0 || n > kLegendMaxEntries) return ST_GRAPH_LOAD_FAILED;
        for (int16_t i = 0; i < n; ++i) {
          HostString* name = nullptr;
          r = read_string_index(l, &name);
          if (r < 0) return r;
          f->names[i] = name;
        }
        // Taken over only after the last name was read. If an index fails midway, the old count
        // stays.
        f->count = n;
        return graph_set(legend, arg_int(-GA_LEGEND_COUNT_OWN, f->count));
      }
      case GA_LEGEND_TEXT_TAG: {
        int16_t n = 0;
        Status r = read_i16(l.r, &n);
        void* list = nullptr;
        if (r >= 0) r = graph_new_object("collection", "List", 4, memory_of(legend), &list);
        // The legend gets the list before it is filled, so a failure on a later index does not
        // leave the list without an owner.
        if (r >= 0) r = graph_set(legend, arg_object(GA_LEGEND_TEXTS, list));
        for (int16_t i = 0; r >= 0 && i < n; ++i) {
          HostString* text = nullptr;
          r = read_string_index(l, &text);
          // An index that yields no string is skipped, so the list can end up shorter than the
          // stored count.
          if (r >= 0 && text != nullptr) {
            r = graph_list_put(list, arg_text(0, text->text, text->length));
          }
        }
        return r;
      }
      // The legend's runs are tagged with the length ids, the form write_byte_arrays uses when
      // legend_tags is true.
      case GA_BYTES1_LENGTH:
        return read_byte_run(l, GA_BYTES1_LENGTH, GA_BYTES1, false);
      case GA_BYTES2_LENGTH:
        return read_byte_run(l, GA_BYTES2_LENGTH, GA_BYTES2, false);
      default:
        return kUnknownTag;
    }
  });
}

// --- chart data and roles

Status template_chartdata_save(void* instance, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  Save w;
  if (!save_start(count, args, &w)) return ST_GRAPH_SAVE_FAILED;
  if (parent_save(instance, data, count, args) < 0) return ST_GRAPH_SAVE_FAILED;
  const ChartDataFields* f = graph_fields<ChartDataFields>(instance);
  begin(w, host_store_version());
  // The role count is written even when it is 0, so the record is present in each saved group.
  w.put("ss", GA_ROLE_COUNT, f->role_count);
  write_list_objects(w, f->roles, f->role_count);
  w.put("s", TAG_FRAME_END);
  return w.status < 0 ? ST_GRAPH_SAVE_FAILED : ST_OK;
}

Status template_chartdata_load(void* instance, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  Load l;
  if (!load_start(instance, count, args, &l)) return ST_GRAPH_LOAD_FAILED;
  if (parent_load(instance, data, count, args) < 0) return ST_GRAPH_LOAD_FAILED;
  ChartDataFields* f = graph_fields<ChartDataFields>(instance);
  const Status s = read_group(l, [&](int16_t tag) -> Status {
    if (tag != GA_ROLE_COUNT) return kUnknownTag;
    // The field itself is passed as the counter, so it rises with each role added and still
    // matches the list when a later role fails to load.
    Status r = read_objects(l, memory_of(instance), f->roles, &f->role_count);
    if (r >= 0) r = graph_set(instance, arg_int(-GA_ROLE_COUNT, f->role_count));
    return r;
  });
  return s < 0 ? ST_GRAPH_LOAD_FAILED : ST_OK;
}

Status template_role_save(void* role, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  Save w;
  if (!save_start(count, args, &w)) return ST_GRAPH_SAVE_FAILED;
  if (parent_save(role, data, count, args) < 0) return ST_GRAPH_SAVE_FAILED;
  begin(w, host_store_version() + 1);
  const int32_t n = read_attr(role, GA_ROLE_MIDPOINT_COUNT, AT_INT).as_int();
  void* list = read_attr(role, GA_ROLE_MIDPOINTS, AT_OBJECT).as_ptr();
  const int32_t kind = read_attr(role, GA_ROLE_MIDPOINT_KIND, AT_INT).as_int();
  if (n != 0) {
    w.put("ss", GA_ROLE_MIDPOINT_COUNT, n).put("s", kind);
    // Kind 1 stores string indexes and kind 2 doubles. For another kind only the count and kind go
    // out; the loader repeats this test, so both sides agree on where the next tag starts.
    for (int32_t i = 1; i <= n && w.status >= 0 && list != nullptr && (kind == 1 || kind == 2);
         ++i) {
      ArgRecord v = arg_empty(0, kind == 1 ? AT_STRING : AT_DOUBLE);
      w.status = graph_list_get(list, i, &v);
      if (kind == 1) {
        w.string_index(v.as_ptr(), "i");
      } else {
        w.put("d", v.as_double());
      }
    }
  }
  w.put("s", TAG_FRAME_END);
  return w.status < 0 ? ST_GRAPH_SAVE_FAILED : ST_OK;
}

Status template_role_load(void* role, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  Load l;
  if (!load_start(role, count, args, &l)) return ST_GRAPH_LOAD_FAILED;
  if (parent_load(role, data, count, args) < 0) return ST_GRAPH_LOAD_FAILED;
  const Status s = read_group(l, [&](int16_t tag) -> Status {
    if (tag != GA_ROLE_MIDPOINT_COUNT) return kUnknownTag;
    int16_t n = 0;
    int16_t kind = 0;
    Status r = read_i16(l.r, &n);
    if (r >= 0) r = read_i16(l.r, &kind);
    if (r < 0) return r;
    if (n < 0) return ST_GRAPH_LOAD_FAILED;
    void* list = nullptr;
    r = graph_new_list(memory_of(role), &list);
    if (r < 0) return r;
    // Prepared before the loop, but it carries the list's pointer, so the items added afterwards
    // are reached through it too.
    ArgRecord set[3] = {arg_int(GA_ROLE_MIDPOINT_COUNT, n), arg_int(GA_ROLE_MIDPOINT_KIND, kind),
                        arg_object(GA_ROLE_MIDPOINTS, list)};
    for (int16_t i = 0; r >= 0 && i < n && (kind == 1 || kind == 2); ++i) {
      if (kind == 1) {
        HostString* v = nullptr;
        r = read_string_index(l, &v);
        if (r >= 0) r = graph_list_put(list, arg_string(0, v));
      } else {
        double v = 0;
        r = read_f64(l.r, &v);
        if (r >= 0) r = graph_list_put(list, arg_double(0, v));
      }
    }
    // Set even when an item failed, so that the role receives the new list. The read error still
    // takes precedence in the result.
    const Status set_status = object_set_attributes(role, 3, set);
    return r < 0 ? r : set_status;
  });
  return s < 0 ? ST_GRAPH_LOAD_FAILED : ST_OK;
}

// --- chart kinds with arrays of their own

namespace {

// The own part of a chart kind: after the chart base's group, the begin
// record (unless the kind writes none), the class's records, the end record.
template <class Body>
Status kind_save(void* chart, const BindingData* data, int32_t count, ArgRecord* args,
                 bool begin_record, Status failed, Body body) {
  Save w;
  if (!save_start(count, args, &w)) return failed;
  const Status parent = parent_save(chart, data, count, args);
  // The failed argument works as a switch. ST_OK lets the actual status through, and any other
  // code replaces it: a parent status of -5 comes back as -5 for a contour chart, but as
  // ST_GRAPH_SAVE_FAILED for a tile chart.
  if (parent < 0) return failed != ST_OK ? failed : parent;
  if (begin_record) begin(w, host_store_version());
  // The body returns nothing; its errors stay in w, where the end tag and the test below find
  // them.
  body(w);
  w.put("s", TAG_FRAME_END);
  if (w.status < 0) return failed != ST_OK ? failed : w.status;
  return ST_OK;
}

// The reading side of kind_save. The record function gets the Load with each tag, so it can read
// the record's data itself. Bad arguments give the general load error whatever the failed argument
// says; later failures follow the same switch as in kind_save.
template <class Record>
Status kind_load(void* chart, const BindingData* data, int32_t count, ArgRecord* args,
                 Status failed, Record record) {
  Load l;
  if (!load_start(chart, count, args, &l)) return ST_GRAPH_LOAD_FAILED;
  const Status parent = parent_load(chart, data, count, args);
  if (parent < 0) return failed != ST_OK ? failed : parent;
  const Status s = read_group(l, [&](int16_t tag) { return record(l, tag); });
  if (s < 0) return failed != ST_OK ? failed : s;
  return ST_OK;
}

// Keeps the count in the caller's variable, where it sizes the arrays that follow, and sets it as
// an attribute too. A negative count ends the load, so the array reads get 0 or more.
Status set_count_attr(Load& l, int16_t id, int32_t* count) {
  Status s = read_i32(l.r, count);
  if (s < 0) return s;
  if (*count < 0) return ST_GRAPH_LOAD_FAILED;
  return graph_set(l.instance, arg_int(id, *count));
}

}  // namespace

Status template_tile_save(void* chart, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  return kind_save(chart, data, count, args, true, ST_GRAPH_SAVE_FAILED, [&](Save& w) {
    GraphAttrs a;
    a.add(GA_TILE_COUNT, AT_INT)
        .add(GA_TILE_COLOURS, AT_POINTER)
        .add(GA_TILE_POSITIONS, AT_POINTER);
    if (w.status >= 0) w.status = a.read(chart);
    const int32_t n = a.i(GA_TILE_COUNT);
    if (n > 0 && a.p(GA_TILE_COLOURS) != nullptr) {
      // One format covers two records, the count tag with its 32-bit count and then the colours
      // tag. The entries follow without a length, so the loader relies on that count.
      w.put("sis", GA_TILE_COUNT, n, GA_TILE_COLOURS).entries(a.p(GA_TILE_COLOURS), n);
      // Nested under the colours because positions are stored without a count and need the one
      // written above.
      if (a.p(GA_TILE_POSITIONS) != nullptr) {
        w.put("s", GA_TILE_POSITIONS)
            .values("d", reinterpret_cast<const double*>(a.p(GA_TILE_POSITIONS)), n);
      }
    }
  });
}

Status template_tile_load(void* chart, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  // Lives outside the record function to carry the count from its own record to the arrays. An
  // array ahead of the count would be sized 0, and its bytes would then be read as tags.
  int32_t n = 0;
  return kind_load(chart, data, count, args, ST_GRAPH_LOAD_FAILED,
                   [&](Load& l, int16_t tag) -> Status {
                     switch (tag) {
                       case GA_TILE_COUNT:
                         return set_count_attr(l, GA_TILE_COUNT, &n);
                       case GA_TILE_COLOURS:
                         return read_array(l, GA_TILE_COLOURS, n, kEntryWidth, false);
                       case GA_TILE_POSITIONS:
                         return read_array(l, GA_TILE_POSITIONS, n, 8, true);
                       default:
                         return kUnknownTag;
                     }
                   });
}

Status template_mapchart_save(void* chart, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  return kind_save(chart, data, count, args, true, ST_GRAPH_SAVE_FAILED, [&](Save& w) {
    void* pattern = read_attr(chart, GA_MAP_PATTERN, AT_OBJECT).as_ptr();
    // The pattern is stored as a whole nested object behind its tag; without one the group holds
    // only its begin and end tags.
    if (pattern != nullptr) w.put("s", GA_MAP_PATTERN).object(pattern);
  });
}

Status template_mapchart_load(void* chart, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  return kind_load(chart, data, count, args, ST_GRAPH_LOAD_FAILED,
                   [&](Load& l, int16_t tag) -> Status {
                     if (tag != GA_MAP_PATTERN) return kUnknownTag;
                     void* pattern = nullptr;
                     // The pattern is made in the chart's own memory context, the same one the
                     // chart's arrays are allocated from.
                     Status s = read_object(l, memory_of(chart), &pattern);
                     if (s >= 0) s = graph_set(chart, arg_object(-GA_MAP_PATTERN, pattern));
                     return s;
                   });
}

namespace {

// The ids of one list of pie values. The list's id also serves as the tag of its record in the
// store.
struct PieValues {
  int16_t list_id, count_id, kind_id;
};
// The pie load picks these rows by position, 0 for explode and 1 for invisible, so their order
// must not change.
constexpr PieValues kPieValues[] = {
    {GA_PIE_EXPLODE, GA_PIE_EXPLODE_COUNT, GA_PIE_EXPLODE_KIND},
    {GA_PIE_INVISIBLE, GA_PIE_INVISIBLE_COUNT, GA_PIE_INVISIBLE_KIND}};

void write_pie_values(Save& w, void* chart, const PieValues& p) {
  const int32_t n = read_attr(chart, p.count_id, AT_INT).as_int();
  const int32_t kind = read_attr(chart, p.kind_id, AT_INT).as_int();
  void* list = read_attr(chart, p.list_id, AT_OBJECT).as_ptr();
  // No values means no record, so the loaded chart keeps its attributes as they are.
  if (n == 0) return;
  w.put("sii", p.list_id, n, kind);
  for (int32_t i = 1; i <= n && w.status >= 0; ++i) {
    // Kind 1 stands for doubles here, whereas in a role kind 1 stands for strings. Any other kind
    // is handled as strings.
    ArgRecord v = arg_empty(0, kind == 1 ? AT_DOUBLE : AT_STRING);
    // The count has already been written, so a missing list must fail the save; otherwise the
    // reader would take the following tags for values.
    w.status = list != nullptr ? graph_list_get(list, i, &v) : ST_ARG_REJECTED;
    if (kind == 1) {
      w.put("d", v.as_double());
    } else {
      // A 16-bit index, because this group has no version record that could announce a wider one.
      w.string_index(v.as_ptr(), "s");
    }
  }
}

Status read_pie_values(Load& l, const PieValues& p) {
  int32_t n = 0;
  int32_t kind = 0;
  Status s = read_i32(l.r, &n);
  if (s >= 0) s = read_i32(l.r, &kind);
  if (s < 0) return s;
  // Each value takes at least two bytes, so a count above the number of bytes left cannot be met
  // and is refused before a list is made.
  if (n < 0 || n > l.r->length - l.r->position) return ST_GRAPH_LOAD_FAILED;
  void* list = nullptr;
  s = graph_new_list(memory_of(l.instance), &list);
  if (s < 0) return s;
  for (int32_t i = 0; s >= 0 && i < n; ++i) {
    if (kind == 1) {
      double v = 0;
      s = read_f64(l.r, &v);
      if (s >= 0) s = graph_list_put(list, arg_double(0, v));
    } else {
      // Read directly as 16 bits and not through read_string_index, whose width follows the
      // group's version, while the pie save writes 16 bits in every case.
      int16_t index = 0;
      HostString* v = nullptr;
      s = read_i16(l.r, &index);
      if (s >= 0) s = host_store_index_object(l.context, &v, index);
      if (s >= 0) s = graph_list_put(list, arg_string(0, v));
    }
  }
  ArgRecord set[3] = {arg_int(p.count_id, n), arg_int(p.kind_id, kind),
                      arg_object(p.list_id, list)};
  // As with the role's midpoints, the attributes are set even after a failed value so that the
  // chart holds the list; the read error is still what is returned.
  const Status set_status = object_set_attributes(l.instance, 3, set);
  return s < 0 ? s : set_status;
}

}  // namespace

// The pie chart's own part has no begin record; its load accepts one.
Status template_piechart_save(void* chart, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  return kind_save(chart, data, count, args, false, ST_OK, [&](Save& w) {
    const ArgRecord label = read_attr(chart, GA_PIE_LABEL, AT_POINTER);
    const int32_t length = read_attr(chart, GA_PIE_LABEL_LENGTH, AT_INT).as_int();
    // The label is tagged with its length's id and stored as a counted run, so it needs no
    // separate count record.
    if (label.as_ptr() != nullptr && length > 0) {
      w.put("s", GA_PIE_LABEL_LENGTH).put("*b", length, label.as_ptr());
    }
    for (const PieValues& p : kPieValues) write_pie_values(w, chart, p);
  });
}

Status template_piechart_load(void* chart, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  return kind_load(chart, data, count, args, ST_OK, [&](Load& l, int16_t tag) -> Status {
    switch (tag) {
      case GA_PIE_LABEL_LENGTH:
        // The last argument hides the block: the label is set under its negated id, its length
        // under the plain one.
        return read_byte_run(l, GA_PIE_LABEL_LENGTH, GA_PIE_LABEL, true);
      case GA_PIE_EXPLODE:
        return read_pie_values(l, kPieValues[0]);
      case GA_PIE_INVISIBLE:
        return read_pie_values(l, kPieValues[1]);
      default:
        return kUnknownTag;
    }
  });
}

Status template_contour_save(void* chart, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  return kind_save(chart, data, count, args, true, ST_OK, [&](Save& w) {
    GraphAttrs a;
    a.add(GA_CONTOUR_LEVEL_COUNT, AT_INT).add(GA_CONTOUR_LEVELS, AT_POINTER);
    a.add(GA_CONTOUR_COLOUR_COUNT, AT_INT).add(GA_CONTOUR_COLOURS, AT_POINTER);
    a.add(GA_CONTOUR_STYLE_COUNT, AT_INT).add(GA_CONTOUR_STYLES, AT_POINTER);
    if (w.status >= 0) w.status = a.read(chart);
    if (a.i(GA_CONTOUR_LEVEL_COUNT) > 0 && a.p(GA_CONTOUR_LEVELS) != nullptr) {
      // The starred format stores the number of levels and then the doubles. The loader gets the
      // count from that run length and needs no second record.
      w.put("s", GA_CONTOUR_LEVEL_COUNT)
          .put("*d", a.i(GA_CONTOUR_LEVEL_COUNT), a.p(GA_CONTOUR_LEVELS));
    }
    const int32_t colours = a.i(GA_CONTOUR_COLOUR_COUNT);
    if (colours > 0 && a.p(GA_CONTOUR_COLOURS) != nullptr) {
      // Colours carry both the number of entries and the byte length: 5 colours are stored as 5
      // and 80, and the loader checks one against the other.
      w.put("si", GA_CONTOUR_COLOUR_COUNT, colours)
          .put("*b", colours * kEntryWidth, a.p(GA_CONTOUR_COLOURS));
    }
    if (a.i(GA_CONTOUR_STYLE_COUNT) > 0 && a.p(GA_CONTOUR_STYLES) != nullptr) {
      w.put("s", GA_CONTOUR_STYLE_COUNT)
          .put("*i", a.i(GA_CONTOUR_STYLE_COUNT), a.p(GA_CONTOUR_STYLES));
    }
  });
}

Status template_contour_load(void* chart, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  return kind_load(chart, data, count, args, ST_OK, [&](Load& l, int16_t tag) -> Status {
    // Local to each record, unlike the counts of the tile and radar loads, because each contour
    // record brings its own count.
    int32_t n = 0;
    Status s;
    switch (tag) {
      case GA_CONTOUR_LEVEL_COUNT:
        s = read_run_length(l.r, 8, &n);
        // The array is set first, under its hidden id, and the count after it. With 0 levels no
        // block is made and only the count is set.
        if (s >= 0) s = read_array(l, -GA_CONTOUR_LEVELS, n, 8, true);
        if (s >= 0) s = graph_set(chart, arg_int(GA_CONTOUR_LEVEL_COUNT, n));
        return s;
      case GA_CONTOUR_COLOUR_COUNT: {
        int32_t length = 0;
        s = read_i32(l.r, &n);
        if (s >= 0) s = read_run_length(l.r, 1, &length);
        if (s < 0) return s;
        // The run must hold exactly the entries its count names.
        if (n < 0 || static_cast<int64_t>(n) * kEntryWidth != length) return ST_GRAPH_LOAD_FAILED;
        s = read_array(l, -GA_CONTOUR_COLOURS, n, kEntryWidth, false);
        if (s >= 0) s = graph_set(chart, arg_int(GA_CONTOUR_COLOUR_COUNT, n));
        return s;
      }
      case GA_CONTOUR_STYLE_COUNT:
        s = read_run_length(l.r, 4, &n);
        if (s >= 0) s = read_array(l, -GA_CONTOUR_STYLES, n, 4, true);
        if (s >= 0) s = graph_set(chart, arg_int(GA_CONTOUR_STYLE_COUNT, n));
        return s;
      default:
        return kUnknownTag;
    }
  });
}

Status template_radar_save(void* chart, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  return kind_save(chart, data, count, args, true, ST_GRAPH_SAVE_FAILED, [&](Save& w) {
    GraphAttrs a;
    // GraphAttrs has room for 16 records and this set uses 15, so at most one more attribute fits
    // into the same read.
    a.add(GA_RADAR_SIDE, AT_POINTER).add(GA_RADAR_TOP, AT_POINTER);
    a.add(GA_RADAR_CELL_COUNT, AT_INT).add(GA_RADAR_CELLS, AT_POINTER);
    a.add(GA_RADAR_STAR_COUNT, AT_INT).add(GA_RADAR_STAR_LINE_COLOURS, AT_POINTER);
    a.add(GA_RADAR_STAR_FILL_COLOURS, AT_POINTER).add(GA_RADAR_STAR_STYLES, AT_POINTER);
    a.add(GA_RADAR_STAR_THICKNESS, AT_POINTER).add(GA_RADAR_STAR_FILL_KINDS, AT_POINTER);
    a.add(GA_RADAR_CIRCLE_COUNT, AT_INT).add(GA_RADAR_CIRCLE_COLOURS, AT_POINTER);
    a.add(GA_RADAR_CIRCLE_STYLES, AT_POINTER).add(GA_RADAR_CIRCLE_THICKNESS, AT_POINTER);
    a.add(GA_RADAR_CIRCLE_RADII, AT_POINTER);
    if (w.status >= 0) w.status = a.read(chart);
    for (int16_t id : {GA_RADAR_TOP, GA_RADAR_SIDE}) {
      // Each is a single 16-character entry behind its tag. No count is stored, as the loader asks
      // for exactly one.
      if (a.p(id) != nullptr) w.put("s16c", id, a.p(id));
    }
    const int32_t cells = a.i(GA_RADAR_CELL_COUNT);
    if (cells > 0 && a.p(GA_RADAR_CELLS) != nullptr) {
      w.put("sis", GA_RADAR_CELL_COUNT, cells, GA_RADAR_CELLS).entries(a.p(GA_RADAR_CELLS), cells);
    }
    const int32_t stars = a.i(GA_RADAR_STAR_COUNT);
    if (stars > 0) {
      // Must come before the star arrays: most of them are stored without a length and are sized
      // by this count on loading.
      w.put("si", GA_RADAR_STAR_COUNT, stars);
      const char* fill = a.p(GA_RADAR_STAR_FILL_COLOURS);
      // A block whose first byte is 0 counts as not set and is left out, so the loaded chart gets
      // no such attribute from this record.
      if (fill != nullptr && fill[0] != 0) {
        w.put("s", GA_RADAR_STAR_FILL_COLOURS).entries(fill, stars);
      }
      if (a.p(GA_RADAR_STAR_FILL_KINDS) != nullptr) {
        // Unlike the other star arrays this one is a counted run, with one byte per star.
        w.put("s", GA_RADAR_STAR_FILL_KINDS).put("*c", stars, a.p(GA_RADAR_STAR_FILL_KINDS));
      }
      if (a.p(GA_RADAR_STAR_LINE_COLOURS) != nullptr) {
        w.put("s", GA_RADAR_STAR_LINE_COLOURS).entries(a.p(GA_RADAR_STAR_LINE_COLOURS), stars);
      }
      for (int16_t id : {GA_RADAR_STAR_THICKNESS, GA_RADAR_STAR_STYLES}) {
        if (a.p(id) == nullptr) continue;
        // The star thicknesses and styles are 16-bit in memory and in the store; the ones for
        // circles below are 32-bit, so the two loops cannot be merged.
        const auto* v = reinterpret_cast<const int16_t*>(a.p(id));
        w.put("s", id);
        for (int32_t i = 0; i < stars; ++i) w.put("s", static_cast<int32_t>(v[i]));
      }
    }
    const int32_t circles = a.i(GA_RADAR_CIRCLE_COUNT);
    if (circles > 0) {
      w.put("si", GA_RADAR_CIRCLE_COUNT, circles);
      const char* colours = a.p(GA_RADAR_CIRCLE_COLOURS);
      if (colours != nullptr && colours[0] != 0) {
        w.put("s", GA_RADAR_CIRCLE_COLOURS).entries(colours, circles);
      }
      for (int16_t id : {GA_RADAR_CIRCLE_THICKNESS, GA_RADAR_CIRCLE_STYLES}) {
        if (a.p(id) == nullptr) continue;
        w.put("s", id).values("i", reinterpret_cast<const int32_t*>(a.p(id)), circles);
      }
      if (a.p(GA_RADAR_CIRCLE_RADII) != nullptr) {
        w.put("s", GA_RADAR_CIRCLE_RADII)
            .values("d", reinterpret_cast<const double*>(a.p(GA_RADAR_CIRCLE_RADII)), circles);
      }
    }
  });
}

Status template_radar_load(void* chart, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  // Three separate counts, since stars, circles and cells each size their own arrays. They start
  // at 0 and hold for one load only.
  int32_t stars = 0;
  int32_t circles = 0;
  int32_t cells = 0;
  return kind_load(chart, data, count, args, ST_GRAPH_LOAD_FAILED,
                   [&](Load& l, int16_t tag) -> Status {
                     switch (tag) {
                       case GA_RADAR_STAR_COUNT:
                         return set_count_attr(l, GA_RADAR_STAR_COUNT, &stars);
                       case GA_RADAR_CIRCLE_COUNT:
                         return set_count_attr(l, GA_RADAR_CIRCLE_COUNT, &circles);
                       case GA_RADAR_CELL_COUNT:
                         return set_count_attr(l, GA_RADAR_CELL_COUNT, &cells);
                       case GA_RADAR_STAR_STYLES:
                       case GA_RADAR_STAR_THICKNESS:
                         // The tag is also the attribute's id, so one call serves both cases; the
                         // same holds for the other grouped cases.
                         return read_array(l, tag, stars, 2, true);
                       case GA_RADAR_STAR_LINE_COLOURS:
                       case GA_RADAR_STAR_FILL_COLOURS:
                         return read_array(l, tag, stars, kEntryWidth, false);
                       case GA_RADAR_STAR_FILL_KINDS: {
                         // The run must hold exactly one byte per star.
                         int32_t length = 0;
                         const Status s = read_run_length(l.r, 1, &length);
                         if (s < 0) return s;
                         // When no star count came before, stars is still 0 and a run with any
                         // bytes in it fails here.
                         if (length != stars) return ST_GRAPH_LOAD_FAILED;
                         return read_array(l, tag, stars, 1, false);
                       }
                       case GA_RADAR_CIRCLE_COLOURS:
                         return read_array(l, tag, circles, kEntryWidth, false);
                       case GA_RADAR_CIRCLE_STYLES:
                       case GA_RADAR_CIRCLE_THICKNESS:
                         return read_array(l, tag, circles, 4, true);
                       case GA_RADAR_CIRCLE_RADII:
                         return read_array(l, tag, circles, 8, true);
                       case GA_RADAR_SIDE:
                       case GA_RADAR_TOP:
                         return read_array(l, tag, 1, kEntryWidth, false);
                       case GA_RADAR_CELLS:
                         return read_array(l, tag, cells, kEntryWidth, false);
                       default:
                         return kUnknownTag;
                     }
                   });
}

Status template_kpi_save(void* chart, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  return kind_save(chart, data, count, args, true, ST_OK, [&](Save& w) {
    GraphAttrs a;
    a.add(GA_KPI_RANGE_COUNT, AT_INT).add(GA_KPI_RANGES, AT_POINTER);
    a.add(GA_KPI_ACTIVE_COUNT, AT_INT).add(GA_KPI_ACTIVE, AT_POINTER);
    a.add(GA_KPI_RANGE_COLOUR_COUNT, AT_INT).add(GA_KPI_RANGE_COLOURS, AT_POINTER);
    if (w.status >= 0) w.status = a.read(chart);
    const int32_t ranges = a.i(GA_KPI_RANGE_COUNT);
    if (ranges > 0 && a.p(GA_KPI_RANGES) != nullptr) {
      // The count and the array are separate records; the doubles have no length of their own and
      // depend on the count standing first.
      w.put("si", GA_KPI_RANGE_COUNT, ranges)
          .put("s", GA_KPI_RANGES)
          .values("d", reinterpret_cast<const double*>(a.p(GA_KPI_RANGES)), ranges);
    }
    // Active entries and range colours have the same form: count tag, 32-bit count, array tag,
    // then 16 characters per entry. Each array is written only with its own positive count, so one
    // can be absent without the other.
    for (const auto& [count_id, id] :
         {std::pair{GA_KPI_ACTIVE_COUNT, GA_KPI_ACTIVE},
          std::pair{GA_KPI_RANGE_COLOUR_COUNT, GA_KPI_RANGE_COLOURS}}) {
      const int32_t n = a.i(count_id);
      if (n > 0 && a.p(id) != nullptr) w.put("si", count_id, n).put("s", id).entries(a.p(id), n);
    }
  });
}

Status template_kpi_load(void* chart, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  // Each array has its own count. If they shared a variable, the count read last would size all
  // three arrays.
  int32_t ranges = 0;
  int32_t active = 0;
  int32_t colours = 0;
  return kind_load(chart, data, count, args, ST_OK, [&](Load& l, int16_t tag) -> Status {
    switch (tag) {
      case GA_KPI_RANGE_COUNT:
        return set_count_attr(l, GA_KPI_RANGE_COUNT, &ranges);
      case GA_KPI_ACTIVE_COUNT:
        return set_count_attr(l, GA_KPI_ACTIVE_COUNT, &active);
      case GA_KPI_RANGE_COLOUR_COUNT:
        return set_count_attr(l, GA_KPI_RANGE_COLOUR_COUNT, &colours);
      case GA_KPI_RANGES:
        return read_array(l, GA_KPI_RANGES, ranges, 8, true);
      case GA_KPI_ACTIVE:
        return read_array(l, GA_KPI_ACTIVE, active, kEntryWidth, false);
      case GA_KPI_RANGE_COLOURS:
        return read_array(l, GA_KPI_RANGE_COLOURS, colours, kEntryWidth, false);
      default:
        return kUnknownTag;
    }
  });
}

// --- the statistical graph: its object paths and source tokens

Status template_statgraph_save(void* graph, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  Save w;
  if (!save_start(count, args, &w)) return ST_GRAPH_SAVE_FAILED;
  if (parent_save(graph, data, count, args) < 0) return ST_GRAPH_SAVE_FAILED;
  StatgraphFields* f = statgraph_fields(graph);
  // The paths and tokens are stored as 32-bit indexes, so the group is marked one above the host's
  // version.
  begin(w, host_store_version() + 1);
  w.put("ss", GA_STAT_PATH_COUNT, static_cast<int16_t>(f->path_count));
  for (int32_t i = 0; i < f->path_count; ++i) w.string_index(f->paths[i], "i");
  int32_t n = 0;
  if (w.status >= 0) w.status = graph_list_count(f->tokens, &n);
  w.put("si", GA_STAT_TOKEN_TAG, n);
  // A token that cannot be fetched fails the save: the count is written.
  for (int32_t i = 1; i <= n && w.status >= 0; ++i) {
    ArgRecord item = arg_empty(0, AT_STRING);
    w.status = graph_list_get(f->tokens, i, &item);
    // The load refuses a token without a string, so an item of another type or a null one has to
    // fail already here.
    if (w.status >= 0 && (item.type != AT_STRING || item.as_ptr() == nullptr)) {
      w.status = ST_GRAPH_SAVE_FAILED;
    }
    w.string_index(item.as_ptr(), "i");
  }
  w.put("s", TAG_FRAME_END);
  if (w.status < 0) return ST_GRAPH_SAVE_FAILED;
  if (count > 4) args[4] = arg_int(0, 0);
  return ST_OK;
}

Status template_statgraph_load(void* graph, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  Load l;
  if (!load_start(graph, count, args, &l)) return ST_GRAPH_LOAD_FAILED;
  if (parent_load(graph, data, count, args) < 0) return ST_GRAPH_LOAD_FAILED;
  StatgraphFields* f = statgraph_fields(graph);
  const Status s = read_group(l, [&](int16_t tag) -> Status {
    if (tag == GA_STAT_PATH_COUNT) {
      int16_t n = 0;
      Status r = read_i16(l.r, &n);
      if (r < 0) return r;
      // The paths array holds 30: a larger count is never read into it.
      if (n < 0 || n > kStatgraphMaxPaths) return ST_GRAPH_LOAD_FAILED;
      // The paths are replaced, not added to. The count rises with each path stored, so after a
      // failure midway it covers exactly the paths that were read.
      f->path_count = 0;
      for (int16_t i = 0; i < n; ++i) {
        HostString* path = nullptr;
        r = read_string_index(l, &path);
        if (r < 0) return r;
        f->paths[f->path_count++] = path;
      }
      return graph_set(graph, arg_int(-GA_STAT_PATH_COUNT, f->path_count));
    }
    if (tag == GA_STAT_TOKEN_TAG) {
      int32_t n = 0;
      Status r = read_i32(l.r, &n);
      if (r < 0) return r;
      if (n < 0) return ST_GRAPH_LOAD_FAILED;
      for (int32_t i = 0; i < n; ++i) {
        HostString* token = nullptr;
        r = read_string_index(l, &token);
        if (r < 0) return r;
        // A token without a string fails the load, whereas the legend simply skips such a text.
        if (token == nullptr) return ST_GRAPH_LOAD_FAILED;
        // Tokens are added to the graph's existing list, so a second token record would extend it
        // and not replace it.
        r = graph_list_put(f->tokens, arg_string(0, token));
        if (r < 0) return r;
      }
      return ST_OK;
    }
    return kUnknownTag;
  });
  return s < 0 ? ST_GRAPH_LOAD_FAILED : ST_OK;
}

}  // namespace qor::graph
