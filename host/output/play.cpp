// The output object: plays the print procedure of a listing through a
// destination's output driver. The order of the calls is the driver's
// contract: options, the procedure, per by-group its start, its by-group
// view and item, per output an anchor, the output's start, its view's
// set-up and play, its end and its contents leaf, then the by-group's
// folder, item and end; the procedure's end and the output's close.
#include "host/output/play.h"

#include <deque>
#include <filesystem>
#include <map>
#include <memory>

#include "common/abi/document.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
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

// --- the by-group object: its byline (444), its column (768), the
// by-variables (4002) and their substitution into a text (3352)

Status bygroup_variables(void* group, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  const auto* g = part_of<ByGroupRecord>(group);
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  args[0] = arg_text(args[0].key, g->column.text, static_cast<uint32_t>(g->column.length));
  args[1] = arg_text(args[1].key, g->value.text, static_cast<uint32_t>(g->value.length));
  return ST_OK;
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
  void* output = nullptr;
  void* driver = nullptr;
  std::string name = "Print";
  std::string body;
  std::vector<std::string> bylines;
  std::vector<void*> contents;    // every contents item made, destroyed at the end
  std::deque<std::string> names;  // their name and label texts
  std::vector<void*> items;       // the current output's item list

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
    r->depth = parent != nullptr ? part_of<ContentsItemRecord>(parent)->depth + 1 : 1;
    r->name_length = static_cast<int32_t>(name.size());
    r->label_length = static_cast<int32_t>(label.size());
    r->names = kept.data();
    return item;
  }

  Status play_output(int32_t group, void* folder) {
    OutputObjectRecord* out = part_of<OutputObjectRecord>(output);
    Status s = call(driver, MID_NEXT_ANCHOR, {});
    if (status_failed(s)) return s;
    void* leaf = contents_item(CONTENTS_LEAF, folder, name);
    if (leaf == nullptr) return ST_CREATE_FAILED;
    if (const GendocOdaPart* p = driver_part(driver); p != nullptr) {
      part_of<ContentsItemRecord>(leaf)->anchor = p->anchor_name;
      out->anchor = p->anchor_name;
    }
    out->contents = leaf;
    items.clear();
    for (void* up = part_of<ContentsItemRecord>(leaf)->parent; up != nullptr;
         up = part_of<ContentsItemRecord>(up)->parent) {
      items.insert(items.begin(), up);
    }
    out->items = items.data();
    out->item_count = static_cast<int32_t>(items.size());
    out->group = group;
    s = call(driver, MID_OUTPUT_START, {arg_object(ARG_MAIN, output)});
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
    if (!status_failed(s)) s = call(driver, MID_OUTPUT_END, {arg_object(ARG_MAIN, output)});
    if (!status_failed(s)) s = call(driver, MID_CONTENTS_CLOSE, {arg_object(ARG_MAIN, leaf)});
    out->view = nullptr;
    destroy_object(view);
    return s;
  }

  Status play_group(int32_t index, void* top) {
    const ListingGroup& group = listing.groups[static_cast<size_t>(index)];
    if (!listing.has_by) return play_output(index, top);
    void* by_group = nullptr;
    Status s = object_new("RPX", "BYGROUP", &by_group);
    if (status_failed(s)) return s;
    const std::string& byline = bylines.emplace_back(listing.byline(group));
    auto* g = part_of<ByGroupRecord>(by_group);
    g->byline = counted(byline);
    g->column = counted(listing.by.name);
    g->value = counted(group.value);
    g->number = index + 1;
    void* folder = contents_item(CONTENTS_BYGROUP, top, byline);
    void* by_view = nullptr;
    s = call(driver, MID_BYGROUP_START, {arg_object(ARG_MAIN, by_group)});
    if (!status_failed(s)) s = view_new(options.family, "by_view", &by_view);
    if (!status_failed(s)) {
      s = call(driver, MID_VIEW_INIT,
               {arg_object(ARG_MAIN, output), arg_object(ARG_MAIN, by_view)});
    }
    if (!status_failed(s)) s = call(driver, MID_ADD_GRAPH_OUTPUT, {arg_object(ARG_MAIN, by_view)});
    if (!status_failed(s)) s = play_output(index, folder);
    if (!status_failed(s)) s = call(driver, MID_CONTENTS_CLOSE, {arg_object(ARG_MAIN, folder)});
    if (!status_failed(s)) s = call(driver, MID_OUTPUT_END, {arg_object(ARG_MAIN, by_view)});
    if (!status_failed(s)) s = call(driver, MID_BYGROUP_END, {arg_object(ARG_MAIN, by_group)});
    if (by_view != nullptr) destroy_object(by_view);
    destroy_object(by_group);
    return s;
  }

  Status play() {
    Status s = object_new("RPX", "OUTPUT", &output);
    if (status_failed(s)) return s;
    OutputObjectRecord* out = part_of<OutputObjectRecord>(output);
    out->listing = const_cast<Listing*>(&listing);
    out->name = counted(name);
    s = object_new(options.family, "oda", &driver);
    if (status_failed(s)) return s;
    out->driver = driver;
    // The tagset's name, through the driver's attribute set; the text lives
    // as long as the play.
    ArgRecord tagset = arg_text(ARG_TAGSET_NAME, options.tagset.data(),
                                static_cast<uint32_t>(options.tagset.size()));
    if (attribute_row_find(driver, ARG_TAGSET_NAME) != nullptr) {
      s = object_set_attributes(driver, 1, &tagset);
      if (status_failed(s)) return s;
    }
    s = call(
        driver, MID_DESTINATION_OPTIONS,
        {arg_object(ARG_MAIN, output),
         arg_text(ARG_TYPE, options.tagset.data(), static_cast<uint32_t>(options.tagset.size())),
         arg_text(ARG_BODY_FILE, body.data(), static_cast<uint32_t>(body.size()))});
    if (!status_failed(s)) s = call(driver, MID_PROC_START, {arg_text(ARG_NAME, "Print")});
    void* top = contents_item(0, nullptr, name);
    for (size_t g = 0; g < listing.groups.size() && !status_failed(s); ++g) {
      s = play_group(static_cast<int32_t>(g), top);
    }
    if (!status_failed(s)) s = call(driver, MID_PROC_END, {});
    const Status close = call(driver, MID_OUTPUT_CLOSE, {});
    return status_failed(s) ? s : close;
  }

  ~Player() {
    for (void* item : contents) destroy_object(item);
    if (driver != nullptr) destroy_object(driver);
    if (output != nullptr) destroy_object(output);
  }
};

}  // namespace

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
                           "RPX.GRSEG_VIEW", "RPX.OUTPUT", "RPX.BYGROUP"});
  }
  const auto before = folder_files(options.out);
  {
    Player player{listing, options};
    player.body =
        !options.body_file.empty()
            ? options.body_file
            : (std::filesystem::path(options.out) / ("index." + options.output_type)).string();
    s = player.play();
  }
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
        host_attr_row(ARG_BY_COLUMN, offsetof(ByGroupRecord, column), ATTR_PLAIN, AT_TEXT));
  }
}

}  // namespace qor::host
