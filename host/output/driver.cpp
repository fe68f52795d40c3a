// The generic output driver GENDOC.ODA: what a destination's driver leaves
// unbound. It keeps the driver record's leading part (documents, anchors,
// the pending by-group entry, the contents level, body file names) and
// writes the job's titles, footnotes, stored title lines and bylines as
// tables on the body document.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/script_oda.h"
#include "common/abi/tagset_table.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/media/image_size.h"
#include "host/output/graph_output.h"
#include "host/output/listing.h"
#include "host/output/output.h"
#include "host/output/trace.h"
#include "host/services.h"

namespace qor::host {
namespace {

struct DriverState {
  std::deque<std::string> texts;
  std::vector<void*> title_items;  // the procedure title's TEMPLATE.TITLE items
  TitleItemList title_list{};
  std::vector<std::string> entries;  // what each 4748 handed over, as the call log writes it
  void* by_group = nullptr;          // the by-group view of the last 733 with one (bygroup_info)
  int32_t bygroups = 0;              // by-groups begun
  bool page_due = false;             // a by-group or the procedure started a page
  std::string last_address;          // the last 4291
  // The destination's option attributes a derived driver sets directly and
  // its documents read: each kept as set, its text copied.
  std::map<int16_t, ArgRecord> options;
};

GendocOdaPart* part(void* driver) {
  return part_of<GendocOdaPart>(driver);
}

std::string_view text_of(const CountedText& t) {
  return t.text == nullptr ? std::string_view() : std::string_view(t.text, t.length);
}

const Listing* listing_of(void* driver) {
  void* output = part(driver)->output;
  if (output == nullptr) return nullptr;
  return static_cast<const Listing*>(part_of<OutputObjectRecord>(output)->listing);
}

void title_items_release(void* driver) {
  auto* state = static_cast<DriverState*>(part(driver)->state);
  for (void* item : state->title_items) destroy_object(item);
  state->title_items.clear();
  state->title_list = TitleItemList{};
  part(driver)->stored_title_lines = nullptr;
}

Status driver_create(void* first, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  void* driver = nullptr;
  Status s = create_through_parent(first, data, count, args, &driver);
  if (status_failed(s)) return s;
  part(driver)->state = new DriverState;
  part(driver)->parent_flags = &part(driver)->parent_flags_word;
  part(driver)->shared_output = &part(driver)->shared_output_record;
  driver_text_set(driver, &GendocOdaPart::anchor_base, "IDX");
  s = object_new("GENDOC", "TITLE_RESOLVER", &part(driver)->title_resolver);
  return status_failed(s) ? s : ST_OK;
}

// MARKUP.ODA's part: its flag pointer addresses its own word; a measured
// document reads the resolutions, which start at twips and screen dots.
Status markup_driver_create(void* first, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  void* driver = nullptr;
  const Status s = create_through_parent(first, data, count, args, &driver);
  if (status_failed(s) || driver == nullptr) return s;
  auto* m = reinterpret_cast<MarkupOdaPart*>(part(driver) + 1);
  m->driver_flags = &m->driver_flags_word;
  m->skip_lines = -1;
  m->resolution = 1440.0;
  m->image_resolution = 96.0;
  m->footnotes_372 = 1;
  // The output job: pages are numbered from 1.
  m->job = new MarkupJobRecord{0, 1, 0, 0, nullptr, nullptr};
  return s;
}

Status driver_destroy(void* driver, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  if (part(driver)->state != nullptr) title_items_release(driver);
  if (part(driver)->title_resolver != nullptr) destroy_object(part(driver)->title_resolver);
  part(driver)->title_resolver = nullptr;
  delete static_cast<DriverState*>(part(driver)->state);
  part(driver)->state = nullptr;
  return destroy_through_parent(driver, data, count, args);
}

// 525: the output request, the tagset and the body file.
Status driver_options(void* driver, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  GendocOdaPart* p = part(driver);
  if (const ArgRecord* r = arg_find(count, args, ARG_MAIN); r != nullptr && r->type == AT_OBJECT) {
    p->output = r->as_ptr();
  }
  std::string_view file;
  if (record_text(arg_find(count, args, ARG_BODY_FILE), &file)) {
    driver_text_set(driver, &GendocOdaPart::body_file, file);
    driver_text_set(driver, &GendocOdaPart::body_file_spec, file);
    const std::filesystem::path path(file);
    driver_text_set(driver, &GendocOdaPart::body_base, (path.parent_path() / path.stem()).string());
    driver_text_set(driver, &GendocOdaPart::body_extension, path.extension().string());
  }
  return ST_OK;
}

// Writes lines as a table of `kind` on the body document, a row per line,
// at the contents depth given (-1: the driver's).
Status write_lines(void* driver, int32_t kind, const std::vector<std::string>& lines,
                   std::string_view style, int32_t depth = -1) {
  void* document = part(driver)->document;
  if (document == nullptr || lines.empty()) return ST_OK;
  void* table = nullptr;
  TableStart start;
  start.kind = kind;
  start.depth = depth >= 0 ? depth : part(driver)->contents_depth;
  Status s = table_start(document, start, &table);
  if (status_failed(s) || table == nullptr) return s;
  int32_t width = 1;
  for (const std::string& line : lines) width = std::max(width, static_cast<int32_t>(line.size()));
  table_column_add(table, style, width, 'C', 1, 0);
  // A table that renders its collected rows itself takes them as calls.
  const bool called = table_renders_collected(table);
  for (const std::string& line : lines) {
    if (called) {
      CellContent cell;
      cell.text = line;
      cell.style_element = style;
      if (status_failed(s = table_row_call(table, SECTION_BODY, {cell}))) break;
      continue;
    }
    void* row = table_row_add(table, SECTION_BODY);
    if (row == nullptr) continue;
    CellContent cell;
    cell.text = line;
    cell.style_element = style;
    table_cell_add(row, cell);
  }
  const Status end = table_end(document, table);
  return status_failed(s) ? s : end;
}

// 779: the job's titles (kind 4, or 6 their set-up form) or footnotes (5,
// or 7) as a table of that kind at the depth of 2538; 2778 answers whether
// footnotes were written.
Status driver_system_titles(void* driver, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  const Listing* listing = listing_of(driver);
  const ArgRecord* kind_record = arg_find(count, args, ARG_TABLE_KIND);
  const int32_t kind = kind_record != nullptr && kind_record->type == AT_INT ? kind_record->as_int()
                                                                             : TABLE_KIND_TITLES;
  if (listing == nullptr || kind < TABLE_KIND_TITLES || kind > TABLE_KIND_FOOTNOTE_SETUP) {
    return ST_OK;
  }
  const bool footnotes = kind == TABLE_KIND_FOOTNOTES || kind == TABLE_KIND_FOOTNOTE_SETUP;
  const std::vector<std::string>& lines = footnotes ? listing->footnotes : listing->titles;
  const ArgRecord* depth = arg_find(count, args, ARG_DEPTH);
  const Status s = write_lines(driver, kind, lines, footnotes ? "SystemFooter" : "SystemTitle",
                               depth != nullptr && depth->type == AT_INT ? depth->as_int() : -1);
  if (status_failed(s)) return s;
  if (kind == TABLE_KIND_FOOTNOTES && !lines.empty() && part(driver)->document != nullptr) {
    part(driver)->footnotes_written = 1;
    if (ArgRecord* r = arg_find(count, args, ARG_FOOTNOTES_WRITTEN); r != nullptr) {
      *r = arg_int(ARG_FOOTNOTES_WRITTEN, 1);
    }
  }
  return ST_OK;
}

// The text of a title item: its 577 through the resolver's 644.
std::string title_item_text(void* item, void* resolver) {
  ArgRecord get = arg_empty(ARG_TITLE_TEXT, AT_TEXT);
  if (status_failed(invoke_method(item, nullptr, MID_GET_ATTRIBUTE, 1, &get))) return {};
  std::string_view text;
  if (resolver != nullptr) {
    ArgRecord resolve[] = {get, arg_yesno(652, false), arg_text(650, "a"),
                           arg_text(ARG_NAME_TEXT, "", 0)};
    resolve[0].key = ARG_RESOLVE_VALUE;
    if (invoke_method(resolver, nullptr, MID_TITLE_RESOLVE, 4, resolve) == ST_OK &&
        record_text(&resolve[3], &text)) {
      return std::string(text);
    }
  }
  return record_text(&get, &text) ? std::string(text) : std::string();
}

// 439: title lines as a procedure-title table: the items of 944, else the
// stored title lines, resolved by 284's resolver, else the driver's; at most
// 10 lines.
Status driver_title_lines(void* driver, const BindingData*, int32_t, int32_t count,
                          ArgRecord* args) {
  const TitleItemList* list = part(driver)->stored_title_lines;
  if (const ArgRecord* r = arg_find(count, args, ARG_TITLE_LIST);
      r != nullptr && r->type == AT_POINTER && r->as_ptr() != nullptr) {
    list = static_cast<const TitleItemList*>(r->as_ptr());
  }
  void* resolver = part(driver)->title_resolver;
  if (const ArgRecord* r = arg_find(count, args, ARG_RESOLVER);
      r != nullptr && r->type == AT_OBJECT && r->as_ptr() != nullptr) {
    resolver = r->as_ptr();
  }
  if (list == nullptr) return ST_OK;
  std::vector<std::string> lines;
  for (int32_t i = 0; i < list->count && lines.size() < kListingTitleLimit; ++i) {
    if (list->items[i] != nullptr) lines.push_back(title_item_text(list->items[i], resolver));
  }
  return write_lines(driver, TABLE_KIND_PROC_TITLE, lines, "ProcTitle");
}

// 5549: a byline as a table of kind 19: (document, depth, text).
Status driver_byline_table(void* driver, const BindingData*, int32_t, int32_t count,
                           ArgRecord* args) {
  std::string_view text;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->type == AT_TEXT || r->type == AT_STRING) record_text(r, &text);
  }
  if (text.empty()) return ST_OK;
  return write_lines(driver, TABLE_KIND_BYLINE, {std::string(text)}, "Byline");
}

// 444: the by-group object's byline, through 5549 on the driver itself.
Status driver_byline(void* driver, const BindingData*, int32_t, int32_t, ArgRecord*) {
  void* group = static_cast<DriverState*>(part(driver)->state)->by_group;
  if (group == nullptr) return ST_OK;
  ArgRecord text = arg_text(ARG_BYLINE_TEXT, "", 0);
  if (status_failed(object_get_attributes(group, 1, &text))) return ST_OK;
  ArgRecord records[] = {arg_object(ARG_MAIN, part(driver)->document),
                         arg_int(ARG_DEPTH, part(driver)->contents_depth + 1), text};
  return invoke_method(driver, nullptr, MID_BYLINE_TABLE, 3, records);
}

// 529 {0: contents item}: an item with the by-group flag (0x1000) begins a
// by-group: the pending by-group entry takes a name of its own, the item's
// label "COL=value" and a link to the current anchor, and a page is due.
Status driver_bygroup_start(void* driver, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  const ArgRecord* r = arg_find(count, args, ARG_MAIN);
  if (r == nullptr || r->type != AT_OBJECT || r->as_ptr() == nullptr) return ST_OK;
  if (class_of(object_class(r->as_ptr()))->full != "RPX.CONTENTS_ITEM") return ST_OK;
  const auto* item = part_of<ContentsItemRecord>(r->as_ptr());
  if ((item->flags & CONTENTS_BYGROUP) == 0) return ST_OK;
  auto* state = static_cast<DriverState*>(part(driver)->state);
  state->page_due = true;
  part(driver)->page_state = 1;  // a destination's next view set-up starts the page
  ++state->bygroups;
  driver_text_set(driver, &GendocOdaPart::pending_bygroup_name,
                  "ByGroup" + std::to_string(state->bygroups));
  driver_text_set(driver, &GendocOdaPart::pending_bygroup_label,
                  std::string_view(item->names + item->name_length + 1,
                                   static_cast<size_t>(item->label_length)));
  driver_text_set(driver, &GendocOdaPart::pending_bygroup_link,
                  "#" + std::string(text_of(part(driver)->anchor_name)));
  return ST_OK;
}

// 530: a closed contents item brings the contents level back to its
// parent's.
Status driver_contents_close(void* driver, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  const ArgRecord* r = arg_find(count, args, ARG_MAIN);
  if (r == nullptr || r->type != AT_OBJECT || r->as_ptr() == nullptr) return ST_OK;
  const auto* item = part_of<ContentsItemRecord>(r->as_ptr());
  part(driver)->contents_depth =
      item->parent != nullptr ? part_of<ContentsItemRecord>(item->parent)->depth : 0;
  return ST_OK;
}

// 1020: the next anchor name: "IDX", "IDX1", "IDX2", ...
Status driver_next_anchor(void* driver, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GendocOdaPart* p = part(driver);
  std::string name(text_of(p->anchor_base));
  if (p->anchor_serial > 0) name += std::to_string(p->anchor_serial);
  ++p->anchor_serial;
  driver_text_set(driver, &GendocOdaPart::anchor_name, name);
  return ST_OK;
}

// 6779: the current anchor name into the first record.
Status driver_anchor_name(void* driver, const BindingData*, int32_t, int32_t count,
                          ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  const CountedText& name = part(driver)->anchor_name;
  args[0] = arg_text(args[0].key, name.text, static_cast<uint32_t>(name.length));
  return ST_OK;
}

// 1992: a file's address relative to the body file's folder, written back
// into the first record.
Status driver_body_relative(void* driver, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  std::string_view file;
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  // {0: out}, {1776: document}: the address of that document's file, its
  // name without the folder.
  if (const ArgRecord* r = arg_find(count, args, ARG_FOR_DOCUMENT);
      (args[0].address == nullptr || args[0].type != AT_TEXT) && r != nullptr &&
      r->type == AT_OBJECT && document_part(r->as_ptr()) != nullptr) {
    const std::string name =
        std::filesystem::path(std::string(owned_text_view(document_part(r->as_ptr())->file_path)))
            .filename()
            .string();
    auto* state = static_cast<DriverState*>(part(driver)->state);
    const std::string& text = state->texts.emplace_back(name);
    args[0] = arg_text(args[0].key, text.data(), static_cast<uint32_t>(text.size()));
    return ST_OK;
  }
  // {527: a graph's output text}: its path in the output folder (with 2023)
  // or its file name (with 309).
  if (std::string_view graph; record_text(arg_find(count, args, ARG_OUTPUT_TEXT), &graph)) {
    if (graph.size() >= 2 && graph.front() == '\'' && graph.back() == '\'') {
      graph = graph.substr(1, graph.size() - 2);
    }
    const std::string name = std::filesystem::path(std::string(graph)).filename().string();
    const bool path = arg_find(count, args, ARG_IMAGE_FILE) != nullptr;
    auto* state = static_cast<DriverState*>(part(driver)->state);
    const std::string& text =
        state->texts.emplace_back(path ? document_output_folder() + "/" + name : name);
    args[0] = arg_text(args[0].key, text.data(), static_cast<uint32_t>(text.size()));
    return ST_OK;
  }
  if (!record_text(&args[0], &file)) return ST_ARG_REJECTED;
  const std::filesystem::path body(text_of(part(driver)->body_file));
  const std::filesystem::path relative =
      std::filesystem::path(file).lexically_relative(body.parent_path());
  auto* state = static_cast<DriverState*>(part(driver)->state);
  const std::string& text =
      state->texts.emplace_back(relative.empty() ? std::string(file) : relative.generic_string());
  args[0] = arg_text(args[0].key, text.data(), static_cast<uint32_t>(text.size()));
  return ST_OK;
}

// 5113 (document, value, file role): a document ends (806 with {103:
// value}) and the role's stream is selected again for what follows.
Status driver_document_close(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 3 || args[0].type != AT_OBJECT || args[0].as_ptr() == nullptr) {
    return ST_OK;
  }
  void* document = args[0].as_ptr();
  ArgRecord end = arg_int(ARG_TYPE, args[1].as_int());
  Status s = invoke_method(document, nullptr, MID_DOC_END, 1, &end);
  if (status_failed(s) && s != ST_NO_METHOD) return s;
  ArgRecord role = arg_int(ARG_FILE_KIND, args[2].as_int());
  s = invoke_method(document, nullptr, MID_STREAM_CHANGE, 1, &role);
  return s == ST_NO_METHOD ? ST_OK : s;
}

// 4291 {0: address}: the driver keeps the last address a document gave it.
Status driver_address_notice(void* driver, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  std::string_view text;
  if (args != nullptr && count > 0) record_text(&args[0], &text);
  auto* state = static_cast<DriverState*>(part(driver)->state);
  state->last_address.assign(text);
  return ST_OK;
}

// 5473: ends the body document by the driver's document close.
Status driver_body_file_end(void* driver, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  // (kind, document, flag): the document given, else the body document.
  void* document = part(driver)->document;
  for (int32_t i = 0; args != nullptr && i < count; ++i) {
    if (args[i].type == AT_OBJECT && args[i].as_ptr() != nullptr) document = args[i].as_ptr();
  }
  if (document == nullptr) return ST_OK;
  ArgRecord records[] = {arg_object(ARG_MAIN, document), arg_int(ARG_MAIN, 0),
                         arg_int(ARG_MAIN, 1)};
  const Status s = invoke_method(driver, nullptr, MID_DOCUMENT_CLOSE, 3, records);
  return s == ST_NO_METHOD ? ST_OK : s;
}

// 5468: opens the next body file by the body document's 708, named from
// the base name, the file sequence (which the caller has advanced; 0 names
// the first file) and the extension.
Status driver_body_file_start(void* driver, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GendocOdaPart* p = part(driver);
  const std::string name = std::string(text_of(p->body_base)) +
                           (p->file_sequence > 0 ? std::to_string(p->file_sequence) : "") +
                           std::string(text_of(p->body_extension));
  driver_text_set(driver, &GendocOdaPart::body_file, name);
  if (p->document == nullptr) return ST_OK;
  ArgRecord record =
      arg_text(ARG_BODY_FILE, p->body_file.text, static_cast<uint32_t>(p->body_file.length));
  const Status s = invoke_method(p->document, nullptr, MID_OPEN_FILE, 1, &record);
  return s == ST_NO_METHOD ? ST_OK : s;
}

// A destination's driver that binds the page set-up itself writes its own
// titles and footnotes through 779.
bool destination_sets_pages(void* driver) {
  for (const HostClass* c = class_of(object_class(driver)); c != nullptr && c->full != "GENDOC.ODA";
       c = c->parent) {
    if (std::find(c->bound.begin(), c->bound.end(), MID_PAGE_SETUP) != c->bound.end()) return true;
  }
  return false;
}

// 948: a page: the ending page's footnotes, then titles, the stored title
// lines and the byline of the current by-group.
Status driver_page_setup(void* driver, const BindingData*, int32_t, int32_t count,
                         ArgRecord* args) {
  GendocOdaPart* p = part(driver);
  Status s = ST_OK;
  const ArgRecord* page = arg_find(count, args, ARG_NEW_PAGE);
  const bool new_page = page == nullptr || page->as_int() != 0;
  // The output's pages are numbered from 1; each new page has a serial of
  // its own, by which page items know that a page began.
  if (new_page && p->shared_output != nullptr) {
    ++p->shared_output->page_number;
    ++p->shared_output->page_serial;
  }
  if (destination_sets_pages(driver)) return s;
  auto titles = [&](int32_t kind) {
    ArgRecord records[] = {arg_int(ARG_TABLE_KIND, kind), arg_int(ARG_FOOTNOTES_WRITTEN, 0)};
    return invoke_method(driver, nullptr, MID_SYSTEM_TITLES, 2, records);
  };
  if (p->generic_page_open != 0 && p->footnotes_written == 0) s = titles(TABLE_KIND_FOOTNOTES);
  if (!new_page) return s;
  p->generic_page_open = 1;
  p->footnotes_written = 0;
  if (!status_failed(s)) s = titles(TABLE_KIND_TITLES);
  if (!status_failed(s)) s = invoke_method(driver, nullptr, MID_TITLE_LINES, 0, nullptr);
  return s;
}

// 299: the procedure ends with the last page's footnotes.
Status driver_proc_end(void* driver, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GendocOdaPart* p = part(driver);
  p->proc_open = 0;
  if (p->generic_page_open == 0 || p->footnotes_written != 0 || destination_sets_pages(driver)) {
    return ST_OK;
  }
  ArgRecord records[] = {arg_int(ARG_TABLE_KIND, TABLE_KIND_FOOTNOTES),
                         arg_int(ARG_FOOTNOTES_WRITTEN, 0)};
  return invoke_method(driver, nullptr, MID_SYSTEM_TITLES, 2, records);
}

Status driver_proc_start(void* driver, const BindingData*, int32_t, int32_t count,
                         ArgRecord* args) {
  GendocOdaPart* p = part(driver);
  p->proc_open = 1;
  p->generic_page_open = 0;
  std::string_view label;
  if (record_text(arg_find(count, args, ARG_NAME), &label)) {
    driver_text_set(driver, &GendocOdaPart::procedure_label, label);
  }
  // The procedure's stored title line, a title item: "Listing of FILE".
  auto* state = static_cast<DriverState*>(p->state);
  title_items_release(driver);
  state->page_due = true;
  p->page_state = 1;
  state->by_group = nullptr;
  const Listing* listing = listing_of(driver);
  if (listing == nullptr) return ST_OK;
  void* item = nullptr;
  Status s = object_new("TEMPLATE", "TITLE", &item);
  if (status_failed(s)) return s;
  state->title_items.push_back(item);
  // The item keeps the text's address: the driver keeps the text.
  const std::string& text = state->texts.emplace_back(
      "Listing of " + std::filesystem::path(listing->file).filename().string());
  ArgRecord record = arg_text(ARG_TITLE_TEXT, text.data(), static_cast<uint32_t>(text.size()));
  s = object_set_attributes(item, 1, &record);
  if (status_failed(s)) return s;
  state->title_list =
      TitleItemList{static_cast<int32_t>(state->title_items.size()), 0, state->title_items.data()};
  p->stored_title_lines = &state->title_list;
  return ST_OK;
}

// 733 (output item, view): a by-group's view becomes the by-group object
// the bylines read; any other view starts the page that a procedure or
// by-group start made due, with the by-group's byline.
Status driver_view_init(void* driver, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  auto* state = static_cast<DriverState*>(part(driver)->state);
  // (output item, view)
  void* view =
      args != nullptr && count >= 2 && args[1].type == AT_OBJECT ? args[1].as_ptr() : nullptr;
  if (view == nullptr) return ST_OK;
  // The output's folders are open: the contents level is the innermost's
  // (a destination's driver writes them with 780, which leaves it so).
  if (args[0].type == AT_OBJECT && args[0].as_ptr() != nullptr &&
      class_of(object_class(args[0].as_ptr()))->full == "RPX.OUTPUT") {
    const auto* out = part_of<OutputObjectRecord>(args[0].as_ptr());
    if (out->item_count > 0) {
      part(driver)->contents_depth =
          part_of<ContentsItemRecord>(out->items[out->item_count - 1])->depth;
    }
  }
  if (class_of(object_class(view))->name == "BY_VIEW") {
    state->by_group = view;
    return ST_OK;
  }
  if (!state->page_due) return ST_OK;
  state->page_due = false;
  ArgRecord page = arg_int(ARG_NEW_PAGE, 1);
  Status s = invoke_method(driver, nullptr, MID_PAGE_SETUP, 1, &page);
  if (status_failed(s) || state->by_group == nullptr || part(driver)->byline_wanted == 0) return s;
  return invoke_method(driver, nullptr, MID_BYLINE, 0, nullptr);
}

// 431: the by-group has ended; its view goes with it.
Status driver_bygroup_end(void* driver, const BindingData*, int32_t, int32_t, ArgRecord*) {
  static_cast<DriverState*>(part(driver)->state)->by_group = nullptr;
  // The by-group's view goes with its by-group: a destination's driver
  // keeps it no longer.
  part(driver)->bygroup_info = nullptr;
  return ST_OK;
}

// 644 of the resolver (a driver's title items, a table view's column
// names): each value of 507 (a text or a host string; none is empty) is
// answered as a text in the record after it when that is a 153 record, else
// in the 646 record.
Status title_resolve(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  bool answered = false;
  for (int32_t i = 0; args != nullptr && i < count; ++i) {
    if (args[i].key != ARG_RESOLVE_VALUE) continue;
    std::string_view text;
    if (!record_text(&args[i], &text)) text = {};
    // The record right after the value answers when it is a 153 or 646
    // record (several pairs in one call), else the call's 646 record.
    ArgRecord* out =
        i + 1 < count && (args[i + 1].key == ARG_TEXT || args[i + 1].key == ARG_NAME_TEXT)
            ? &args[i + 1]
            : arg_find(count, args, ARG_NAME_TEXT);
    if (out == nullptr) continue;
    *out = arg_text(out->key, text.data(), static_cast<uint32_t>(text.size()));
    answered = true;
  }
  return answered ? ST_OK : ST_ARG_REJECTED;
}

// 4748: the entries a driver hands to the output (contents, archive and
// byline entries) are recorded; the generic output keeps no archive.
Status driver_output_entry(void* driver, const BindingData*, int32_t number, int32_t count,
                           ArgRecord* args) {
  auto* state = static_cast<DriverState*>(part(driver)->state);
  std::string line = call_log_line(driver, number, count, args);
  state->entries.push_back(line.substr(line.find(' ') + 1));
  return ST_OK;
}

// 435: the anchor of the current output on the body document (a body file
// started at a table or by-group boundary begins with it).
Status driver_anchor_output(void* driver, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GendocOdaPart* p = part(driver);
  if (p->document == nullptr || p->anchor_name.length == 0) return ST_OK;
  ArgRecord records[] = {
      arg_int(ARG_MAIN, EV_ANCHOR), arg_int(ARG_ONE_CALL, 1),
      arg_text(ARG_NAME, p->anchor_name.text, static_cast<uint32_t>(p->anchor_name.length))};
  const Status s = invoke_method(p->document, nullptr, MID_EVENT, 3, records);
  return s == ST_NO_METHOD ? ST_OK : s;
}

Status driver_nothing(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

void trace_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  hostimpl::host_trace_vprintf(format, args);
  va_end(args);
}

// A picture call as a trace line: the word, the number and each record's
// key with its text, whole number or double.
std::string picture_line(const char* word, int32_t number, int32_t count, ArgRecord* args) {
  std::string line = word + (" " + std::to_string(number));
  ArgScan scan(count, args);
  for (ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
    line += " " + std::to_string(a->key) + "=";
    if (a->type == AT_TEXT && a->address != nullptr) {
      line.append(a->text(), a->text_length());
    } else if (a->type == AT_INT) {
      line += std::to_string(a->as_int());
    } else if (a->type == AT_DOUBLE) {
      char number_text[40];
      std::snprintf(number_text, sizeof number_text, "%g", a->as_double());
      line += number_text;
    }
  }
  return line;
}

// An image item's reference (5493, or 6120 for a file's) handed to the
// driver's resolving method (5494, 6121) with the item's two texts, so that
// the image is written now; that method frees the text. True when it did.
bool item_reference_resolve(void* driver, int32_t count, ArgRecord* args, ArgRecord* reference) {
  const int32_t method =
      reference->key == ARG_ITEM_REFERENCE ? MID_IMAGE_REFERENCE : MID_IMAGE_REFERENCE_FILE;
  const ArgRecord* first = arg_find(count, args, ARG_IMAGE_TEXT_4999);
  const ArgRecord* second = arg_find(count, args, ARG_ITEM_PASSED);
  const auto text_or_empty = [](const ArgRecord* r) {
    return r != nullptr && r->type == AT_TEXT && r->address != nullptr
               ? arg_text(0, r->text(), r->text_length())
               : arg_text(0, "", 0);
  };
  ArgRecord call[6] = {arg_text(0, reference->text(), reference->text_length()),
                       text_or_empty(first),
                       text_or_empty(second),
                       arg_double(0, 0),
                       arg_double(0, 0),
                       arg_int(0, 0)};
  const Status s = invoke_method(driver, nullptr, method, 6, call);
  if (s == ST_NO_METHOD) return false;
  // The resolver owns the text whatever its status (a failure is its
  // message's, and the item is left out).
  reference->address = nullptr;
  return true;
}

// 816 (a picture item) and 6114 (a picture the output cannot show): a
// destination that places none of its own has them recorded as a trace
// line. An image item owns the image reference it carries (5493, 6120):
// where the driver has an image folder, its resolving method writes the
// image now and frees the text; otherwise the text is freed here.
Status driver_picture_recorded(void* driver, const BindingData*, int32_t number, int32_t count,
                               ArgRecord* args) {
  trace_line("%s", picture_line("picture", number, count, args).c_str());
  if (number != MID_IMAGE_ITEM) return ST_OK;
  ArgScan scan(count, args);
  for (ArgRecord* a = scan.next(); a != nullptr; a = scan.next()) {
    if ((a->key == ARG_ITEM_REFERENCE || a->key == ARG_ITEM_FILE_REFERENCE) && a->type == AT_TEXT &&
        a->address != nullptr) {
      if (part(driver)->archive_alt_path.length != 0 &&
          item_reference_resolve(driver, count, args, a)) {
        continue;
      }
      HostAllocator* pool = hostimpl::host_pool_current();
      pool->free(pool, a->address, 0, FREE_UNSIZED);
      a->address = nullptr;
    }
  }
  return ST_OK;
}

// A free name in `folder` for a copy of `file`: its own name, else
// "stem-2.ext", "stem-3.ext", ... (a file of that name already there and
// not the same file).
std::filesystem::path image_copy_name(const std::filesystem::path& folder,
                                      const std::filesystem::path& file) {
  std::filesystem::path to = folder / file.filename();
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(to, ec) && !std::filesystem::equivalent(to, file, ec);
       ++n) {
    to = folder / (file.stem().string() + "-" + std::to_string(n) + file.extension().string());
  }
  return to;
}

// The file a picture call's reference (record 0, 526) names, copied into the
// driver's image folder (1012); its pixel size answered in records 5 and 6
// (278, 924) and the copy placed through the driver's document (809). A
// blank reference, or a driver without an image folder, writes nothing.
Status image_file_write(void* driver, int32_t count, ArgRecord* args) {
  const GendocOdaPart* p = part(driver);
  if (count < 7 || args[0].type != AT_TEXT || args[0].address == nullptr ||
      p->archive_alt_path.length == 0 || p->archive_alt_path.text == nullptr) {
    return ST_OK;
  }
  std::string reference(args[0].text(), std::min<uint32_t>(args[0].text_length(), 8));
  while (!reference.empty() && reference.back() == ' ') reference.pop_back();
  if (reference.empty()) return ST_OK;
  std::string path;
  if (!fileref_get(reference, &path) || path.empty()) {
    host_message(990, 464, {reference, "no file has that reference"});
    return ST_NOT_FOUND;
  }
  std::string why;
  ImageSize size;
  if (!image_size_of_file(path, 0, 0, &size, &why)) {
    host_message(990, 464, {path, why});
    return ST_OUTPUT_FAILED;
  }
  const std::filesystem::path folder(
      std::string(p->archive_alt_path.text, p->archive_alt_path.length));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path copy = image_copy_name(folder, path);
  if (!std::filesystem::equivalent(copy, path, ec)) {
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, ec);
  }
  if (ec) {
    host_message(990, 464, {path, ec.message()});
    return ST_OUTPUT_FAILED;
  }
  args[5] = arg_double(args[5].key, size.width);
  args[6] = arg_double(args[6].key, size.height);
  if (p->document == nullptr) return ST_OK;
  const std::string placed = copy.string();
  picture_path_allow(placed);
  const std::string type = picture_type(placed);
  ArgRecord picture[] = {arg_text(ARG_NAME, placed.data(), static_cast<uint32_t>(placed.size())),
                         arg_text(ARG_TYPE, type.data(), static_cast<uint32_t>(type.size()))};
  const Status s = invoke_method(p->document, nullptr, MID_IMAGE, 2, picture);
  return s == ST_NO_METHOD ? ST_OK : s;
}

// 5455 and 6119 (an image written now): recorded as a trace line with the
// four picture options as the call finds them, then written (above).
Status driver_image_recorded(void* driver, const BindingData*, int32_t number, int32_t count,
                             ArgRecord* args) {
  std::string line = picture_line("image", number, count, args);
  for (int32_t option :
       {OPT_PICTURE_FORMAT, OPT_PICTURE_TASK_TEXTS, OPT_PICTURE_WIDTH, OPT_PICTURE_HEIGHT}) {
    char text[kPictureOptionSize];
    int32_t length = kPictureOptionSize;
    if (hostimpl::host_option_get_text(nullptr, option, text, &length, nullptr) < 0) length = 0;
    line += " opt" + std::to_string(option) + "=" + std::string(text, static_cast<size_t>(length));
  }
  trace_line("%s", line.c_str());
  return image_file_write(driver, count, args);
}

// 6122 (an image file of a type, 103): this host makes no EMF files; the
// picture named by 4999 is left out with a message.
Status driver_make_image_file(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  std::string_view type, name;
  record_text(arg_find(count, args, ARG_PICTURE_KIND), &type);
  record_text(arg_find(count, args, ARG_IMAGE_TEXT_4999), &name);
  host_message(990, 1415, {std::string(type), std::string(name)});
  return ST_OUTPUT_FAILED;
}

struct DriverMethodRow {
  int32_t number;
  MethodFn fn;
};
constexpr DriverMethodRow kDriverMethods[] = {
    {MID_CREATE, &driver_create},
    {MID_DESTROY, &driver_destroy},
    {MID_IMAGE_ITEM, &driver_picture_recorded},
    {MID_EMF_PICTURE, &driver_picture_recorded},
    {MID_DRIVER_IMAGE_WRITE, &driver_image_recorded},
    {MID_DRIVER_IMAGE_FILE, &driver_image_recorded},
    {MID_MAKE_IMAGE_FILE, &driver_make_image_file},
    {MID_DESTINATION_OPTIONS, &driver_options},
    {MID_PROC_START, &driver_proc_start},
    {MID_PROC_END, &driver_proc_end},
    {MID_BYGROUP_START, &driver_bygroup_start},
    {MID_CONTENTS_CLOSE, &driver_contents_close},
    {MID_SYSTEM_TITLES, &driver_system_titles},
    {MID_TITLE_LINES, &driver_title_lines},
    {MID_BYLINE_TABLE, &driver_byline_table},
    {MID_BYLINE, &driver_byline},
    {MID_NEXT_ANCHOR, &driver_next_anchor},
    {MID_ANCHOR_NAME, &driver_anchor_name},
    {MID_BODY_RELATIVE, &driver_body_relative},
    {MID_ADDRESS_NOTICE, &driver_address_notice},
    {MID_BODY_FILE_END, &driver_body_file_end},
    {MID_BODY_FILE_START, &driver_body_file_start},
    {MID_PAGE_SETUP, &driver_page_setup},
    {MID_OUTPUT_ENTRY, &driver_output_entry},
    {MID_VIEW_INIT, &driver_view_init},
    {MID_OUTPUT_START, &driver_nothing},
    {MID_OUTPUT_END, &driver_nothing},
    {MID_ADD_GRAPH_OUTPUT, &driver_add_graph},
    {MID_BYGROUP_END, &driver_bygroup_end},
    {MID_OUTPUT_CLOSE, &driver_nothing},
    {MID_DOCUMENT_CLOSE, &driver_document_close},
    {MID_BY_VARIABLES, &driver_nothing},
    {MID_BY_SUBSTITUTE, &driver_nothing},
    {MID_ANCHOR_OUTPUT, &driver_anchor_output},
    // The contents tree and its links, and layouts, are the destination's:
    // the generic driver has nothing to add.
    {MID_CONTENTS_LIST, &driver_nothing},
    {MID_CONTENTS_ENTRY_START, &driver_nothing},
    {MID_CONTENTS_ENTRY_END, &driver_nothing},
    {MID_CONTENTS_LINK, &driver_nothing},
    {MID_LAYOUT_START, &driver_nothing},
    {MID_LAYOUT_END, &driver_nothing},
    // A placement's reserves, the furniture's space and items: the generic
    // driver lays nothing out; the call (and its values) is all there is.
    {MID_GRAPH_PLACEMENT, &driver_nothing},
    {MID_FURNITURE_SPACE, &driver_nothing},
    {MID_FURNITURE_ITEMS, &driver_nothing},
};

// The option attributes of every destination: kept by the driver as they
// are set (texts copied); one never set reads as the empty value of the
// type asked for.
constexpr int16_t kOptionAttributes[] = {
    // texts
    4950, 4958, 3068, 479, 6770, 1881, 552, 1014, 1023, 555, 2608, 2611, 771, 6095, 3921, 1877,
    1878, 292, 2701, 4849, 4850, 4851, 4753, 897, 898, 2578, 2020, 1792, 1989, 4951, 380, 4952,
    5758,
    // a by-group view item's label, name and link
    2987, 2986, 2988,
    // numbers
    945, 2962, 435, 2965, 951, 3489, 5726, 5757, 5725, 3351, 4314, 4748, 5068, 5069, 5071, 6749,
    2700, 554, 5011, 5204, 5942, 1815, 946, 4848, 5002,
    // page furniture: a page number given once (5563, 5562), the next page
    // number (5697) and the run-date switch (3035)
    5563, 5562, 5697, 3035,
    // objects
    1139, 443, 907};

Status driver_option_attribute(void* driver, const BindingData*, int32_t op, int32_t,
                               ArgRecord* record) {
  auto* state = static_cast<DriverState*>(part(driver)->state);
  if (state == nullptr) return ST_ARG_REJECTED;
  if (op == OP_SET_ATTRIBUTES) {
    ArgRecord kept = *record;
    std::string_view text;
    if ((record->type == AT_TEXT || record->type == AT_STRING) && record_text(record, &text)) {
      const std::string& copy = state->texts.emplace_back(text);
      kept = arg_text(record->key, copy.data(), static_cast<uint32_t>(copy.size()));
    }
    state->options[record->key] = kept;
    return ST_OK;
  }
  auto it = state->options.find(record->key);
  if (it != state->options.end()) {
    *record = it->second;
    return ST_OK;
  }
  const int16_t key = record->key;
  const uint8_t type = record->type;
  *record = type == AT_TEXT ? arg_text(key, "", 0) : arg_empty(key, type);
  return ST_OK;
}
constexpr MethodClosure kOptionAccessor{&driver_option_attribute, 0, 0};

// The driver's texts kept in its part, each by its attribute.
struct TextField {
  int16_t number;
  CountedText GendocOdaPart::*field;
};
constexpr TextField kTextFields[] = {
    {ARG_TAGSET_NAME, &GendocOdaPart::tagset_name},
    {ARG_STYLE_NAME, &GendocOdaPart::style_name},
    {ARG_ANCHOR_BASE, &GendocOdaPart::anchor_base},
    {ARG_BODY_BASE, &GendocOdaPart::body_base},
    {ARG_BODY_EXTENSION, &GendocOdaPart::body_extension},
    // The output path and the image path: where graph archives go.
    {ARG_OUTPUT_PATH_2, &GendocOdaPart::archive_name_path},
    {ARG_OUTPUT_PATH, &GendocOdaPart::archive_alt_path},
};

Status driver_text_field(void* driver, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  for (const TextField& f : kTextFields) {
    if (f.number != record->key) continue;
    if (op == OP_SET_ATTRIBUTES) {
      std::string_view text;
      if (!record_text(record, &text)) text = {};
      driver_text_set(driver, f.field, text);
      return ST_OK;
    }
    const CountedText& t = part(driver)->*f.field;
    *record = arg_text(record->key, t.text, static_cast<uint32_t>(t.length));
    return ST_OK;
  }
  return ST_ARG_REJECTED;
}
constexpr MethodClosure kTextFieldAccessor{&driver_text_field, 0, 0};

// The kinds of the two paths: 527 a path, 526 a file reference.
struct IntField {
  int16_t number;
  int32_t GendocOdaPart::*field;
};
constexpr IntField kIntFields[] = {
    {ARG_OUTPUT_KIND_2, &GendocOdaPart::archive_name_kind},
    {ARG_OUTPUT_KIND, &GendocOdaPart::archive_alt_kind},
};

Status driver_int_field(void* driver, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  for (const IntField& f : kIntFields) {
    if (f.number != record->key) continue;
    if (op == OP_SET_ATTRIBUTES) {
      part(driver)->*f.field =
          record->type == AT_DOUBLE ? static_cast<int32_t>(record->as_double()) : record->as_int();
      return ST_OK;
    }
    *record = arg_int(record->key, part(driver)->*f.field);
    return ST_OK;
  }
  return ST_ARG_REJECTED;
}
constexpr MethodClosure kIntFieldAccessor{&driver_int_field, 0, 0};

// 3379: the batch view's stop flag for heading lines. This host never stops
// them, so the flag reads 0 and cannot be set.
Status driver_batch_stop(void*, const BindingData*, int32_t op, int32_t, ArgRecord* record) {
  if (op == OP_SET_ATTRIBUTES) return ST_ARG_REJECTED;
  *record = arg_int(record->key, 0);
  return ST_OK;
}
constexpr MethodClosure kBatchStopAccessor{&driver_batch_stop, 0, 0};

// The driver's attributes: its documents, output object and texts.
void driver_attributes(HostClass* cls) {
  for (int16_t key : kOptionAttributes) {
    cls->attributes.push_back(host_attr_row(key, -1, ATTR_PLAIN, AT_TEXT));
    cls->accessors[key] = &kOptionAccessor;
  }
  cls->attributes.push_back(
      host_attr_row(ARG_DOCUMENT, offsetof(GendocOdaPart, document), ATTR_PLAIN, AT_OBJECT));
  cls->attributes.push_back(host_attr_row(
      ARG_CONTENTS_DOCUMENT, offsetof(GendocOdaPart, contents_document), ATTR_PLAIN, AT_OBJECT));
  cls->attributes.push_back(host_attr_row(
      ARG_PAGES_DOCUMENT, offsetof(GendocOdaPart, pages_document), ATTR_PLAIN, AT_OBJECT));
  // The texts are copied when set: a caller's text need not outlive the call.
  for (const TextField& f : kTextFields) {
    cls->attributes.push_back(host_attr_row(f.number, -1, ATTR_PLAIN, AT_TEXT));
    cls->accessors[f.number] = &kTextFieldAccessor;
  }
  for (const IntField& f : kIntFields) {
    cls->attributes.push_back(host_attr_row(f.number, -1, ATTR_PLAIN, AT_INT));
    cls->accessors[f.number] = &kIntFieldAccessor;
  }
  cls->attributes.push_back(host_attr_row(ARG_OWNER_BATCH_STOP, -1, ATTR_PLAIN, AT_INT));
  cls->accessors[ARG_OWNER_BATCH_STOP] = &kBatchStopAccessor;
}

}  // namespace

GendocOdaPart* driver_part(void* driver) {
  if (driver == nullptr) return nullptr;
  for (const HostClass* c = class_of(object_class(driver)); c != nullptr; c = c->parent) {
    if (c->full == "GENDOC.ODA") return part(driver);
  }
  return nullptr;
}

std::vector<std::string> driver_entries(void* driver) {
  const GendocOdaPart* p = driver_part(driver);
  if (p == nullptr || p->state == nullptr) return {};
  return static_cast<const DriverState*>(p->state)->entries;
}

bool driver_page_due(void* driver) {
  const GendocOdaPart* p = driver_part(driver);
  return p != nullptr && p->state != nullptr && static_cast<const DriverState*>(p->state)->page_due;
}

void driver_text_set(void* driver, CountedText GendocOdaPart::*field, std::string_view text) {
  auto* state = static_cast<DriverState*>(part(driver)->state);
  if (state == nullptr) return;
  const std::string& kept = state->texts.emplace_back(text);
  part(driver)->*field = CountedText{kept.size(), kept.data()};
  // Some of these texts are served as the driver's attributes.
  attribute_epoch_touch(driver);
}

void driver_classes_bind(HostClass* cls) {
  if (cls->full == "GENDOC.TITLE_RESOLVER") host_bind(cls, MID_TITLE_RESOLVE, &title_resolve);
  if (cls->full == "MARKUP.ODA") host_bind(cls, MID_CREATE, &markup_driver_create);
  if (cls->full != "GENDOC.ODA") return;
  for (const DriverMethodRow& m : kDriverMethods) host_bind(cls, m.number, m.fn);
  driver_attributes(cls);
}

}  // namespace qor::host
