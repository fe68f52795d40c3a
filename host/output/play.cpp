// The output object: plays the print procedure of a listing through a
// destination's output driver. The order of the calls is the driver's
// contract: options, the procedure, per by-group its start, its by-group
// view and item, per output an anchor, the output's start, its view's
// set-up and play, its end and its contents leaf, then the by-group's
// folder, item and end; the procedure's end and the output's close.
#include "host/output/play.h"

#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>

#include "common/abi/document.h"
#include "common/abi/media.h"
#include "common/abi/tagset_oda.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_output.h"
#include "host/output/output.h"
#include "host/output/trace.h"

namespace qor::host {
namespace {

CountedText counted(const std::string& text) {
  return CountedText{text.size(), text.data()};
}

// The view class of a kind: the driver's family's own, else the generic one.
Status view_new(const std::string& family, const char* part, void** view) {
  const ClassNode* node = nullptr;
  if (!status_failed(class_find(family, part, &node, true))) return object_new(family, part, view);
  return object_new("GENDOC", part, view);
}

const char* view_part(PlayView view) {
  switch (view) {
    case PlayView::Table:
      return "table_view";
    case PlayView::Batch:
      return "batch_view";
    default:
      return "print_view";
  }
}

// --- the by-group object: its byline (444), the number of by-variables
// (768), the by-variables put into an associative array (4002) and their
// substitution into a text (3352)

// 4002 {0: associative array}: the by-column's name and the group's value.
Status bygroup_variables(void* group, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  const auto* g = part_of<ByGroupRecord>(group);
  const ArgRecord* array = arg_find(count, args, ARG_MAIN);
  if (array == nullptr || array->type != AT_OBJECT || array->as_ptr() == nullptr) {
    return ST_ARG_REJECTED;
  }
  ArgRecord put[] = {arg_text(ARG_MAIN, g->column.text, static_cast<uint32_t>(g->column.length)),
                     arg_text(ARG_MAIN, g->value.text, static_cast<uint32_t>(g->value.length))};
  return invoke_method(array->as_ptr(), nullptr, MID_PUT, 2, put);
}

// Replaces "#BYVAR1" and "#BYVAL1" (in any case) in the first record's text
// with the column and the value; the result lives until the next call.
Status bygroup_substitute(void* group, const BindingData*, int32_t, int32_t count,
                          ArgRecord* args) {
  static thread_local std::string result;
  std::string_view text;
  if (args == nullptr || count < 1 || !record_text(&args[0], &text)) return ST_ARG_REJECTED;
  const auto* g = part_of<ByGroupRecord>(group);
  result.clear();
  for (size_t i = 0; i < text.size();) {
    const std::string_view rest = text.substr(i);
    const std::string word = upper(rest.substr(0, 7));
    if (word == "#BYVAR1" || word == "#BYVAL1") {
      const CountedText& with = word == "#BYVAR1" ? g->column : g->value;
      result.append(with.text, with.length);
      i += 7;
    } else {
      result.push_back(text[i++]);
    }
  }
  args[0] = arg_text(args[0].key, result.data(), static_cast<uint32_t>(result.size()));
  return ST_OK;
}

// A by-group view answers for its by-group object: the same methods and
// attributes.
void* view_group(void* view) {
  return part_of<GendocViewRecord>(view)->by_group;
}
Status by_view_forward(void* view, const BindingData*, int32_t number, int32_t count,
                       ArgRecord* args) {
  void* group = view_group(view);
  return group != nullptr ? invoke_method(group, nullptr, number, count, args) : ST_OK;
}
Status by_view_attribute(void* view, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  void* group = view_group(view);
  if (group == nullptr) {
    *record = record->key == ARG_BY_COUNT ? arg_int(record->key, 0) : arg_text(record->key, "", 0);
    return ST_OK;
  }
  return object_get_attributes(group, 1, record);
}
constexpr MethodClosure kByViewAccessor{&by_view_attribute, 0, 0};

// The files of a folder with their times, to tell what a play wrote.
std::map<std::string, std::filesystem::file_time_type> folder_files(const std::string& folder) {
  std::map<std::string, std::filesystem::file_time_type> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec)) files[entry.path().string()] = entry.last_write_time(ec);
  }
  return files;
}

struct Player {
  const Listing& listing;
  const PlayOptions& options;
  void* output = nullptr;     // the current output's item
  void* by_output = nullptr;  // the current by-group view's item
  void* driver = nullptr;
  void* resolver = nullptr;  // turns the items' string values into texts
  std::string name = "Print";
  std::string body;
  std::vector<void*> contents;    // every contents item made, destroyed at the end
  std::deque<std::string> names;  // their name and label texts, the bylines
  std::vector<void*> items;       // the current output's item list
  // The shared output object with its one target node, and the stand-in
  // graph's template and values.
  SharedOutputState shared_state;
  void* shared = nullptr;
  void* node_attributes = nullptr;
  void* graph_template = nullptr;
  GraphValues graph_column;
  const ListingColumn* graph_source = nullptr;
  int32_t graphs = 0;  // graphs played so far

  Status call(void* object, int32_t number, std::vector<ArgRecord> records) {
    const Status s = invoke_method(object, nullptr, number, static_cast<int32_t>(records.size()),
                                   records.data());
    return s == ST_NO_METHOD ? ST_OK : s;
  }

  void* contents_item(uint32_t flags, void* parent, const std::string& label) {
    void* item = nullptr;
    if (status_failed(object_new("RPX", "CONTENTS_ITEM", &item))) return nullptr;
    contents.push_back(item);
    auto* r = part_of<ContentsItemRecord>(item);
    const std::string& kept = names.emplace_back(name + '\0' + label);
    r->flags = flags;
    r->id = static_cast<int32_t>(contents.size());
    r->parent = parent;
    r->root = parent != nullptr ? part_of<ContentsItemRecord>(parent)->root : item;
    r->depth = parent != nullptr ? part_of<ContentsItemRecord>(parent)->depth + 1 : 1;
    r->name_length = static_cast<int32_t>(name.size());
    r->label_length = static_cast<int32_t>(label.size());
    r->names = kept.data();
    return item;
  }

  // An output item of a view kind, with its resolver and texts.
  Status output_item(std::string_view kind, std::string_view label, std::string_view link,
                     void** item) {
    Status s = object_new("RPX", "OUTPUT", item);
    if (status_failed(s)) return s;
    auto* r = part_of<OutputObjectRecord>(*item);
    r->resolver = resolver;
    r->label = intern_text(label);
    r->name = intern_text(name);
    r->link = intern_text(link);
    r->kind = intern_text(kind);
    r->driver = driver;
    r->listing = const_cast<Listing*>(&listing);
    return s;
  }

  Status play_output(int32_t group, void* folder) {
    Status s = call(driver, MID_NEXT_ANCHOR, {});
    if (status_failed(s)) return s;
    void* leaf = contents_item(CONTENTS_LEAF, folder, name);
    if (leaf == nullptr) return ST_CREATE_FAILED;
    CountedText anchor{};
    if (const GendocOdaPart* p = driver_part(driver); p != nullptr) anchor = p->anchor_name;
    part_of<ContentsItemRecord>(leaf)->anchor = anchor;
    const std::string& link =
        names.emplace_back("#" + std::string(anchor.text != nullptr ? anchor.text : "",
                                             anchor.text != nullptr ? anchor.length : 0));
    s = output_item(upper(view_part(options.view)), name, link, &output);
    if (status_failed(s)) return s;
    OutputObjectRecord* out = part_of<OutputObjectRecord>(output);
    out->anchor = anchor;
    out->contents = leaf;
    items.clear();
    for (void* up = part_of<ContentsItemRecord>(leaf)->parent; up != nullptr;
         up = part_of<ContentsItemRecord>(up)->parent) {
      items.insert(items.begin(), up);
    }
    out->items = items.data();
    out->item_count = static_cast<int32_t>(items.size());
    out->group = group;
    // In archive mode a driver ends no output but a graph's: a table's
    // output is not started either.
    if (!options.archive) s = call(driver, MID_OUTPUT_START, {arg_object(ARG_MAIN, output)});
    if (status_failed(s)) return s;
    void* view = nullptr;
    s = view_new(options.family, view_part(options.view), &view);
    if (status_failed(s)) return s;
    auto* v = part_of<GendocViewRecord>(view);
    v->listing = const_cast<Listing*>(&listing);
    v->group = group;
    out->view = view;
    s = call(driver, MID_VIEW_INIT, {arg_object(ARG_MAIN, output), arg_object(ARG_MAIN, view)});
    if (!status_failed(s)) s = call(view, MID_VIEW_INIT, {arg_object(ARG_MAIN, driver)});
    if (!status_failed(s)) s = call(view, MID_VIEW_WRITE, {});
    if (!status_failed(s)) pictures_place();
    if (!status_failed(s)) s = call(driver, MID_OUTPUT_END, {arg_object(ARG_MAIN, output)});
    if (!status_failed(s)) s = call(driver, MID_CONTENTS_CLOSE, {arg_object(ARG_MAIN, leaf)});
    out->view = nullptr;
    destroy_object(view);
    destroy_object(output);
    output = nullptr;
    if (!status_failed(s) && graph_template != nullptr) s = play_graph(group, folder);
    return s;
  }

  // The run's pictures after a table, each through the driver's document
  // (809) with the type its name gives; one that cannot be placed is
  // reported by the document and the others still are.
  void pictures_place() {
    const GendocOdaPart* p = driver_part(driver);
    if (p == nullptr || p->document == nullptr) return;
    for (const std::string& image : options.images) {
      const std::string type = picture_type(image);
      ArgRecord picture[] = {arg_text(ARG_NAME, image.data(), static_cast<uint32_t>(image.size())),
                             arg_text(ARG_TYPE, type.data(), static_cast<uint32_t>(type.size()))};
      invoke_method(p->document, nullptr, MID_IMAGE, 2, picture);
    }
  }

  // A stand-in statistical graph: handed to the driver (422), which starts
  // its output, and ended (428).
  Status play_graph(int32_t group, void* folder) {
    // The graph shows its by-group's values.
    graph_column.values.clear();
    for (size_t record : listing.groups[static_cast<size_t>(group)].records) {
      const ListingCell cell = listing.cell(record, *graph_source);
      graph_column.values.emplace_back(cell.missing ? std::string_view() : cell.text);
    }
    Status s = call(driver, MID_NEXT_ANCHOR, {});
    if (status_failed(s)) return s;
    CountedText anchor{};
    if (const GendocOdaPart* p = driver_part(driver); p != nullptr) anchor = p->anchor_name;
    const std::string& link =
        names.emplace_back("#" + std::string(anchor.text != nullptr ? anchor.text : "",
                                             anchor.text != nullptr ? anchor.length : 0));
    const std::string saved = name;
    name = "Graph";
    s = output_item({}, "Graph of " + graph_column.name, link, &output);
    name = saved;
    if (status_failed(s)) return s;
    OutputObjectRecord* out = part_of<OutputObjectRecord>(output);
    out->kind = nullptr;
    out->template_object = graph_template;
    out->anchor = anchor;
    out->group = group;
    (void)folder;
    // Each graph after the first is archived under a numbered name (GRAPH,
    // GRAPH1, GRAPH2, ...), so that no graph takes an earlier one's place.
    if (GendocOdaPart* p = driver_part(driver); p != nullptr) {
      p->archive_sequence = graphs == 0 ? 0 : graphs + 1;
    }
    ++graphs;
    s = call(driver, MID_ADD_GRAPH_OUTPUT, {arg_object(ARG_MAIN, output)});
    if (!status_failed(s)) s = call(driver, MID_OUTPUT_END, {arg_object(ARG_MAIN, output)});
    destroy_object(output);
    output = nullptr;
    return s;
  }

  // A stored graph: the driver starts its output (422), the family's graph
  // view plays it into the driver's document with images in the output
  // folder, the driver ends it (428).
  Status play_stored_graph() {
    Status s = call(driver, MID_NEXT_ANCHOR, {});
    if (status_failed(s)) return s;
    CountedText anchor{};
    const GendocOdaPart* p = driver_part(driver);
    if (p != nullptr) anchor = p->anchor_name;
    const std::string& link =
        names.emplace_back("#" + std::string(anchor.text != nullptr ? anchor.text : "",
                                             anchor.text != nullptr ? anchor.length : 0));
    const std::string saved = name;
    name = "Graph";
    s = output_item({}, "Graph", link, &output);
    name = saved;
    if (status_failed(s)) return s;
    OutputObjectRecord* out = part_of<OutputObjectRecord>(output);
    out->kind = nullptr;
    out->template_object = options.graph_template;
    out->anchor = anchor;
    out->document = p != nullptr ? p->document : nullptr;
    out->device = counted(options.graph_device);
    const std::string& folder =
        names.emplace_back(std::filesystem::absolute(options.out).lexically_normal().string());
    out->body_folder = counted(folder);
    out->body_folder_kind = kOutputKindFolder;
    // The graph's page: its titles come first.
    s = call(driver, MID_PAGE_SETUP, {arg_int(ARG_NEW_PAGE, 1)});
    if (!status_failed(s)) s = call(driver, MID_ADD_GRAPH_OUTPUT, {arg_object(ARG_MAIN, output)});
    if (!status_failed(s)) {
      const std::string family = upper(options.family) == "TAGSET" ? "MARKUP" : options.family;
      s = graph_view_play(family, options.graph_template, options.graph_data, output, {}, {},
                          kGraphBatchLimit);
    }
    if (!status_failed(s)) s = call(driver, MID_OUTPUT_END, {arg_object(ARG_MAIN, output)});
    destroy_object(output);
    output = nullptr;
    return s;
  }

  // The shared output object, its target node (the output folder, the
  // data file's name) and, for graphs, the stand-in template.
  Status shared_start() {
    Status s = object_new("RPX", "OUTPUT_SHARED", &shared);
    if (status_failed(s)) return s;
    part_of<SharedOutputObject>(shared)->state = &shared_state;
    s = object_new("RPX", "OUTPUT_NODE", &node_attributes);
    if (status_failed(s)) return s;
    auto* n = part_of<OutputNodeAttributes>(node_attributes);
    n->path = counted(names.emplace_back(options.out));
    n->kind = 527;
    n->name = counted(names.emplace_back(std::filesystem::path(listing.file).stem().string()));
    OutputNode node{};
    std::memcpy(node.identity, "node 1", 6);
    node.id = 1;
    node.attributes = node_attributes;
    shared_state.nodes.push_back(node);
    shared_state.list = OutputNodeList{1, 0, shared_state.nodes.data()};
    if (GendocOdaPart* p = driver_part(driver); p != nullptr) {
      p->shared_output->output = shared;
      p->archive_mode = options.archive ? 1 : 0;
      p->archive_target = 1;
      p->archive_record = archive_identity;
      std::memcpy(archive_identity, node.identity, sizeof archive_identity);
    }
    if (!options.graph) return ST_OK;
    const ListingColumn* column = listing_graph_column(listing);
    if (column == nullptr) return ST_ARG_REJECTED;
    graph_column.name = column->name;
    graph_source = column;
    s = object_new("GENDOC", "STATGRAPH", &graph_template);
    if (status_failed(s)) return s;
    auto* t = part_of<StatgraphStandIn>(graph_template);
    t->kind = counted(names.emplace_back("Graph"));
    t->name = counted(names.emplace_back("Graph"));
    t->data = &graph_column;
    return ST_OK;
  }

  // After the options: the node's style is the destination's, so that a
  // graph does not restyle the destination.
  void node_style_follow() {
    if (const GendocOdaPart* p = driver_part(driver); p != nullptr && node_attributes != nullptr) {
      part_of<OutputNodeAttributes>(node_attributes)->style = counted(names.emplace_back(
          p->style_name.text != nullptr ? p->style_name.text : "", p->style_name.length));
    }
  }

  // A by-group: its contents folder starts it (529); its view, which
  // answers for its by-group object, is set up with an item of kind
  // "BY_VIEW" (733, 422); its outputs play; the folder closes (530), the
  // item ends (428) and the by-group ends (431).
  Status play_group(int32_t index, void* top) {
    const ListingGroup& group = listing.groups[static_cast<size_t>(index)];
    if (!listing.has_by) return play_output(index, top);
    void* by_group = nullptr;
    Status s = object_new("RPX", "BYGROUP", &by_group);
    if (status_failed(s)) return s;
    const std::string& byline = names.emplace_back(listing.byline(group));
    auto* g = part_of<ByGroupRecord>(by_group);
    g->byline = counted(byline);
    g->column = counted(listing.by.name);
    g->value = counted(group.value);
    g->number = index + 1;
    g->variable_count = 1;
    void* folder = contents_item(CONTENTS_BYGROUP, top, byline);
    void* by_view = nullptr;
    s = call(driver, MID_BYGROUP_START, {arg_object(ARG_MAIN, folder)});
    if (!status_failed(s)) s = view_new(options.family, "by_view", &by_view);
    if (!status_failed(s)) {
      part_of<GendocViewRecord>(by_view)->by_group = by_group;
      s = output_item("BY_VIEW", byline, "", &by_output);
    }
    if (!status_failed(s)) {
      part_of<OutputObjectRecord>(by_output)->view = by_view;
      part_of<OutputObjectRecord>(by_output)->group = index;
      s = call(driver, MID_VIEW_INIT,
               {arg_object(ARG_MAIN, by_output), arg_object(ARG_MAIN, by_view)});
    }
    if (!status_failed(s))
      s = call(driver, MID_ADD_GRAPH_OUTPUT, {arg_object(ARG_MAIN, by_output)});
    if (!status_failed(s)) s = play_output(index, folder);
    if (!status_failed(s)) s = call(driver, MID_CONTENTS_CLOSE, {arg_object(ARG_MAIN, folder)});
    if (!status_failed(s)) s = call(driver, MID_OUTPUT_END, {arg_object(ARG_MAIN, by_output)});
    if (!status_failed(s)) s = call(driver, MID_BYGROUP_END, {});
    if (by_output != nullptr) destroy_object(by_output);
    by_output = nullptr;
    if (by_view != nullptr) destroy_object(by_view);
    destroy_object(by_group);
    return s;
  }

  Status play() {
    Status s = object_new("GENDOC", "TITLE_RESOLVER", &resolver);
    if (status_failed(s)) return s;
    s = object_new(options.family, "oda", &driver);
    if (status_failed(s)) return s;
    // The procedure writes a byline with each by-group's view; the driver
    // knows its destination's name from the start.
    if (GendocOdaPart* p = driver_part(driver); p != nullptr) {
      p->byline_wanted = 1;
      driver_text_set(driver, &GendocOdaPart::destination_name, upper(options.tagset));
      if (!options.target.empty()) {
        driver_text_set(driver, &GendocOdaPart::target_name, options.target);
      }
    }
    // The tagset's name, through the driver's attribute set; the text lives
    // as long as the play.
    ArgRecord tagset = arg_text(ARG_TAGSET_NAME, options.tagset.data(),
                                static_cast<uint32_t>(options.tagset.size()));
    if (attribute_row_find(driver, ARG_TAGSET_NAME) != nullptr) {
      s = object_set_attributes(driver, 1, &tagset);
      if (status_failed(s)) return s;
    }
    s = shared_start();
    if (status_failed(s)) return s;
    // The output request: an item of the procedure, which the driver keeps.
    void* request = nullptr;
    s = output_item("PRINT", name, "", &request);
    if (status_failed(s)) return s;
    request_item = request;
    // The driver's output request, also for a destination's driver that
    // reads its options without its parent.
    if (GendocOdaPart* p = driver_part(driver); p != nullptr) p->output = request;
    std::vector<ArgRecord> records = {
        arg_object(ARG_MAIN, request),
        arg_text(ARG_TYPE, options.tagset.data(), static_cast<uint32_t>(options.tagset.size())),
        arg_text(ARG_BODY_FILE, body.data(), static_cast<uint32_t>(body.size()))};
    if (options.new_file >= 0) records.push_back(arg_int(ARG_NEW_FILE, options.new_file));
    for (const auto& [option, value] : options.option_pairs) {
      records.push_back(
          arg_text(ARG_OPTION_NAME, option.data(), static_cast<uint32_t>(option.size())));
      records.push_back(arg_text(ARG_VALUE, value.data(), static_cast<uint32_t>(value.size())));
    }
    if (!options.style.empty()) {
      records.push_back(arg_text(ARG_STYLE_ELEMENT, options.style.data(),
                                 static_cast<uint32_t>(options.style.size())));
    }
    records.insert(records.end(), options.request_options.begin(), options.request_options.end());
    s = call(driver, MID_DESTINATION_OPTIONS, std::move(records));
    node_style_follow();
    if (!status_failed(s)) s = call(driver, MID_PROC_START, {arg_text(ARG_NAME, "Print")});
    void* top = contents_item(0, nullptr, name);
    if (options.graph_template != nullptr) {
      if (!status_failed(s)) s = play_stored_graph();
    } else {
      for (size_t g = 0; g < listing.groups.size() && !status_failed(s); ++g) {
        s = play_group(static_cast<int32_t>(g), top);
      }
    }
    if (!status_failed(s)) s = call(driver, MID_PROC_END, {});
    const Status close = call(driver, MID_OUTPUT_CLOSE, {});
    return status_failed(s) ? s : close;
  }

  void* request_item = nullptr;
  uint8_t archive_identity[kOutputNodeIdentity] = {};

  // The contents items and the driver go; the driver's destroy closes what
  // is still open (a document's end runs its tagset), so its failure is
  // the play's.
  Status release_driver() {
    for (void* item : contents) destroy_object(item);
    contents.clear();
    const Status s = driver != nullptr ? destroy_object(driver) : ST_OK;
    driver = nullptr;
    return s;
  }

  ~Player() {
    for (void* item : contents) destroy_object(item);
    if (driver != nullptr) destroy_object(driver);
    for (void* o :
         {output, by_output, request_item, resolver, graph_template, node_attributes, shared}) {
      if (o != nullptr) destroy_object(o);
    }
  }
};

}  // namespace

const ListingColumn* listing_graph_column(const Listing& listing) {
  for (const ListingColumn& c : listing.columns) {
    if (c.numeric) return &c;
  }
  return nullptr;
}

Status play_listing(const Listing& listing, const PlayOptions& options,
                    std::vector<std::string>* written) {
  Status s = ST_OK;
  std::FILE* trace = nullptr;
  if (!options.trace.empty()) {
    trace = std::fopen(options.trace.c_str(), "w");
    if (trace == nullptr) {
      host_message(990, 230, {options.trace});
      return ST_ARG_REJECTED;
    }
    // The destination's objects: the driver's family and the host's output
    // classes they derive from.
    call_log_start(trace, {upper(options.family), "GENDOC", "ZODIR", "MARKUP", "RPX.VIEW",
                           "RPX.GRSEG_VIEW", "RPX.OUTPUT", "RPX.OUTPUT_SHARED", "RPX.BYGROUP"});
  }
  const auto before = folder_files(options.out);
  if (options.graph && listing_graph_column(listing) == nullptr) {
    host_message(990, 700, {listing.file});
    if (trace != nullptr) {
      call_log_stop();
      std::fclose(trace);
    }
    return ST_ARG_REJECTED;
  }
  // Files a destination names without a folder (graph and data documents)
  // go to the output folder.
  const std::string folder = document_output_folder();
  document_output_folder_set(options.out);
  {
    Player player{listing, options};
    player.body =
        !options.body_file.empty()
            ? options.body_file
            : (std::filesystem::path(options.out) / ("index." + options.output_type)).string();
    s = player.play();
    const Status gone = player.release_driver();
    if (!status_failed(s)) s = gone;
  }
  document_output_folder_set(folder);
  if (trace != nullptr) {
    call_log_stop();
    std::fclose(trace);
  }
  for (const auto& [file, time] : folder_files(options.out)) {
    auto it = before.find(file);
    if (it == before.end() || it->second != time) written->push_back(file);
  }
  return s;
}

void play_classes_bind(HostClass* cls) {
  if (cls->full == "RPX.BYGROUP") {
    host_bind(cls, MID_BY_VARIABLES, &bygroup_variables);
    host_bind(cls, MID_BY_SUBSTITUTE, &bygroup_substitute);
    cls->attributes.push_back(
        host_attr_row(ARG_BYLINE_TEXT, offsetof(ByGroupRecord, byline), ATTR_PLAIN, AT_TEXT));
    cls->attributes.push_back(
        host_attr_row(ARG_BY_COUNT, offsetof(ByGroupRecord, variable_count), ATTR_PLAIN, AT_INT));
  } else if (cls->full == "GENDOC.BY_VIEW") {
    host_bind(cls, MID_BY_VARIABLES, &by_view_forward);
    host_bind(cls, MID_BY_SUBSTITUTE, &by_view_forward);
    for (int16_t key : {ARG_BYLINE_TEXT, ARG_BY_COUNT}) {
      cls->attributes.push_back(
          host_attr_row(key, -1, ATTR_PLAIN, key == ARG_BY_COUNT ? AT_INT : AT_TEXT));
      cls->accessors[key] = &kByViewAccessor;
    }
  }
}

}  // namespace qor::host
