// TAGSET.ODA's output objects: a graph handed to the driver (422), the
// output event that opens an output (2945) and the one that closes it
// (428). In archive mode a statistical graph is written as two documents of
// its own, a graph definition and a data file, which are declared to the
// shared output object as the entries of an archive.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/abi/event_record.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/template_part.h"
#include "tagset/driver/tagset_oda_internal.h"

namespace qor::tagset {

namespace {

// Archive and file names are built into areas of this size; a longer base
// name is cut.
constexpr size_t kNameArea = 256;
// An item's kind text is read into an area of this size.
constexpr size_t kKindArea = 32;
constexpr int32_t kPathKind = 527;
constexpr int32_t kFilerefKind = 526;
constexpr char kByView[] = "BY_VIEW";

// Returns the item's instance data, which lies kInstanceDataOffset bytes past the object's start.
// The class check has to come first, because the cast is meaningful only for an OUTPUT object; a
// null item or another class gives null, and the callers then carry on without a record. The
// pointer is borrowed from the item.
const OutputObjectRecord* item_record(void* item) {
  if (item == nullptr || !same_nocase(object_class_part(item), "OUTPUT")) return nullptr;
  return reinterpret_cast<const OutputObjectRecord*>(static_cast<uint8_t*>(item) +
                                                     kInstanceDataOffset);
}

// Only the first argument is looked at, and only if it is tagged as an object or a handle.
// Anything else gives null, which item_record passes on as "no record", so the event methods need
// no argument check of their own.
void* first_object(int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 1) return nullptr;
  return args[0].type == AT_OBJECT || args[0].type == AT_HANDLE ? args[0].as_ptr() : nullptr;
}

bool is_statgraph(void* graph_template) {
  return graph_template != nullptr && same_nocase(object_class_part(graph_template), "STATGRAPH");
}

std::string cut(std::string_view text, size_t area) {
  return std::string(text.substr(0, area));
}

// The texts of string handles through the item's resolver (644, one pair
// {507: handle} {646: result} per handle), each cut to `area` bytes; no
// resolver leaves them empty.
Status resolve_texts(const OutputObjectRecord* r, std::initializer_list<const void*> handles,
                     size_t area, std::string* out) {
  // Returning here leaves `out` untouched, so callers must pass strings that are already empty.
  if (r == nullptr || r->resolver == nullptr) return ST_OK;
  // Room for three handles at two records each; a caller that needs a fourth text must enlarge
  // this array first.
  ArgRecord pairs[6];
  int32_t n = 0;
  for (const void* h : handles) {
    pairs[n++] = arg_string(ARG_RESOLVE_VALUE, const_cast<void*>(h));
    // The resolver puts its result in this second record of the pair. The texts are therefore read
    // back from the odd indexes: handle 0 from pairs[1], handle 1 from pairs[3], handle 2 from
    // pairs[5].
    pairs[n++] = arg_text(ARG_NAME_TEXT, "", 0);
  }
  TRY(invoke_method(r->resolver, nullptr, MID_TITLE_RESOLVE, n, pairs));
  for (int32_t i = 0; i < n / 2; ++i) out[i] = cut(record_text_of(pairs[2 * i + 1]), area);
  return ST_OK;
}

// The item's kind: its kind handle's text, else its template's 620.
Status kind_text(const OutputObjectRecord* r, bool template_fallback, std::string* kind) {
  kind->clear();
  if (r == nullptr) return ST_OK;
  // A kind handle on the item is decisive: the template is not asked even when the handle resolves
  // to an empty text. Method 422 passes false for the fallback and 428 passes true.
  if (r->kind != nullptr) return resolve_texts(r, {r->kind}, kKindArea, kind);
  if (template_fallback && r->template_object != nullptr) {
    *kind = cut(get_text(r->template_object, ARG_GRAPH_KIND_TEXT), kKindArea);
  }
  return ST_OK;
}

// A statistical graph that names either text is kept out of archives.
bool archive_refused(void* graph_template) {
  // One non-empty text of the two is enough. Methods 422 and 428 both ask this, so a refused graph
  // is skipped at its opening as well as at its end.
  return !get_text(graph_template, ARG_GRAPH_NO_ARCHIVE_A).empty() ||
         !get_text(graph_template, ARG_GRAPH_NO_ARCHIVE_B).empty();
}

// The archive target node: its attributes as read in one call.
struct TargetNode {
  // Points into the node list owned by the shared output object, unlike the texts below, which are
  // copies. It stays null when no target node was found, and write_graph_documents tests it before
  // using the identity bytes.
  const OutputNode* node = nullptr;
  void* document = nullptr;  // 765
  std::string alt_path;      // 1012
  int32_t alt_kind = 0;      // 1882
  std::string path;          // 1870
  int32_t kind = 0;          // 1880
  std::string style;         // 880
  double scale = 0;          // 3351
  std::string name;          // 2701
};

// Finds the node whose id equals archive_target and reads its attributes. A missing shared output,
// an empty list or no matching node is not an error: `out` keeps its defaults and the status is
// ST_OK, so callers must cope with an empty name, path and style.
Status target_node(void* self, TargetNode* out) {
  const SharedOutputRecord* shared = gen(self)->shared_output;
  if (shared == nullptr || shared->output == nullptr) return ST_OK;
  ArgRecord list_record = arg_pointer(ARG_OUTPUT_NODES, nullptr);
  TRY(object_get_attributes(shared->output, 1, &list_record));
  const auto* list = static_cast<const OutputNodeList*>(list_record.as_ptr());
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    const OutputNode& node = list->nodes[i];
    // A node with the right id but no attributes is passed over, and the search goes on with the
    // next one.
    if (node.id != gen(self)->archive_target || node.attributes == nullptr) continue;
    ArgRecord r[] = {
        arg_object(ARG_DOCUMENT, nullptr),   arg_text(ARG_OUTPUT_PATH, nullptr, 0),
        arg_int(ARG_OUTPUT_KIND, 0),         arg_text(ARG_OUTPUT_PATH_2, nullptr, 0),
        arg_int(ARG_OUTPUT_KIND_2, 0),       arg_text(ARG_STYLE_NAME, nullptr, 0),
        arg_double(ARG_GRAPH_SCALE_BASE, 0), arg_text(ARG_NODE_NAME, nullptr, 0),
    };
    // The results are picked up by position below, so the order of the records above and the
    // indexes r[0] to r[7] must change together.
    TRY(object_get_attributes(node.attributes, static_cast<int32_t>(std::size(r)), r));
    out->node = &node;
    out->document = r[0].type == AT_OBJECT ? r[0].as_ptr() : nullptr;
    out->alt_path = record_text_of(r[1]);
    out->alt_kind = r[2].as_int();
    out->path = record_text_of(r[3]);
    out->kind = r[4].as_int();
    out->style = record_text_of(r[5]);
    out->scale = r[6].type == AT_DOUBLE ? r[6].as_double() : 0;
    out->name = record_text_of(r[7]);
    return ST_OK;
  }
  return ST_OK;
}

// Blank-padded texts compared without regard to case.
bool same_padded_nocase(std::string_view a, std::string_view b) {
  while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
  while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
  return same_nocase(a, b);
}

// The archive base name: the shared base text, else the item's name; a
// base naming a by-group ("#BY..." of more than six characters) goes
// through the by-group substitution first. The node's name and the
// sequence number follow as asked; every "." becomes "_".
Status archive_base(void* self, const OutputObjectRecord* r, std::string_view node_name,
                    std::string* base) {
  const GendocOdaPart* g = gen(self);
  std::string text;
  if (g->shared_output != nullptr && g->shared_output->base_name.length > 0) {
    text = view_of(g->shared_output->base_name);
  } else {
    std::string name;
    TRY(resolve_texts(r, {r != nullptr ? r->name : nullptr}, kNameArea, &name));
    text = name;
  }
  const size_t hash = text.find('#');
  // More than six characters must remain from the first "#" on. "#BYVAL1" has seven and is
  // substituted; "#BYVAR" has six and is kept as it stands. Only the first "#" in the text is
  // examined.
  if (hash != std::string::npos && text.size() - hash > 6 && hash + 2 < text.size() &&
      std::toupper(static_cast<unsigned char>(text[hash + 1])) == 'B' &&
      std::toupper(static_cast<unsigned char>(text[hash + 2])) == 'Y') {
    ArgRecord sub = text_arg(0, text);
    // A failed or empty substitution is not reported; the base keeps its unsubstituted text, so
    // there is still something to build a name from.
    if (invoke_method(self, nullptr, MID_BY_SUBSTITUTE, 1, &sub) >= 0) {
      const std::string_view done = record_text_of(sub);
      if (!done.empty()) text.assign(done);
    }
  }
  char area[kNameArea];
  const int base_length = static_cast<int>(std::min(text.size(), kNameArea));
  const int node_length = static_cast<int>(std::min(node_name.size(), kNameArea));
  const int32_t sequence = g->archive_sequence;
  // The first graph carries no number, and later ones carry the sequence less one: sequence 1
  // gives "SALES", 2 gives "SALES1", 3 gives "SALES2". INT_MAX counts as no number.
  const bool numbered = sequence >= 2 && sequence != INT_MAX;
  if (g->archive_add_node_name != 0 && numbered) {
    // The precision arguments are needed because node_name is a view that need not end in a zero
    // byte. With base "SALES", node "N1" and sequence 3 the result is "SALES_N12".
    std::snprintf(area, sizeof area, "%.*s_%.*s%d", base_length, text.data(), node_length,
                  node_name.data(), sequence - 1);
  } else if (g->archive_add_node_name != 0) {
    std::snprintf(area, sizeof area, "%.*s_%.*s", base_length, text.data(), node_length,
                  node_name.data());
  } else if (numbered) {
    std::snprintf(area, sizeof area, "%.*s%d", base_length, text.data(), sequence - 1);
  } else {
    std::snprintf(area, sizeof area, "%.*s", base_length, text.data());
  }
  base->assign(area);
  // Dots go last, so those brought in by the by-group text or the node's name are replaced too:
  // "report.v1" becomes "report_v1". The dot before the archive's extension is added later, in
  // write_graph_archive, and is not affected.
  for (char& c : *base) {
    if (c == '.') c = '_';
  }
  return ST_OK;
}

bool short_names(void* self) {
  const SharedOutputRecord* shared = gen(self)->shared_output;
  return shared != nullptr && shared->short_names != 0;
}

// "graph_NODE.xml" / "data_NODE.xml", or with short file names (and an
// archive path that is not absolute) "." with five characters of the base
// name, "grf" or "dat" and ".xml".
std::string graph_file_name(void* self, std::string_view base, std::string_view node, bool graph) {
  const std::string_view path = view_of(gen(self)->archive_name_path);
  char area[kNameArea];
  // Base "SALESREPORT" gives ".SALESgrf.xml" and ".SALESdat.xml" here. The other branch ignores
  // the base and uses the node's name: node "N1" gives "graph_N1.xml" and "data_N1.xml".
  if (short_names(self) && (path.empty() || path.front() != '/')) {
    std::snprintf(area, sizeof area, ".%.*s%s.xml",
                  static_cast<int>(std::min<size_t>(base.size(), 5)), base.data(),
                  graph ? "grf" : "dat");
  } else {
    std::snprintf(area, sizeof area, "%s_%.*s.xml", graph ? "graph" : "data",
                  static_cast<int>(std::min(node.size(), kNameArea)), node.data());
  }
  return area;
}

// The shared output object's 4748 with the records given.
Status shared_entry(void* self, std::initializer_list<ArgRecord> records) {
  const SharedOutputRecord* shared = gen(self)->shared_output;
  // Without a shared output object there is nowhere to declare an archive, so this is an error,
  // while target_node treats the same state as nothing found. The error ends the graph's
  // processing in both archive functions.
  if (shared == nullptr || shared->output == nullptr) return ST_ARG_REJECTED;
  return object_call(shared->output, MID_OUTPUT_ENTRY, records);
}

// The family part of the driver's class name: its documents are of the
// same family.
std::string driver_family(void* self) {
  std::string_view family;
  // The class part that the call returns is not wanted here; the family comes back through the
  // second argument and is copied into a string of its own.
  object_class_part(self, &family);
  return std::string(family);
}

// The tagset's output type (its 2751).
std::string tagset_output_type(void* self) {
  void* tagset = own(self)->tagset;
  if (tagset == nullptr) return {};
  ArgRecord r[] = {arg_text(ARG_OUTPUT_TYPE, nullptr, 0),
                   arg_object(ARG_STRING_POOL, own(self)->string_pool)};
  // A tagset that cannot answer gives an empty type, the same as no tagset at all; the data
  // document is then created with an empty type text.
  if (invoke_method(tagset, nullptr, MID_TAGSET_GET, 2, r) < 0) return {};
  return cut(record_text_of(r[0]), kNameArea);
}

// The graph document's file name, split by the host, on the driver.
Status publish_graph_file(void* self, std::string_view name) {
  int32_t base_length = 0;
  int64_t number = -1;
  int32_t extension_start = static_cast<int32_t>(name.size());
  if (host_filename_split(name.data(), static_cast<int32_t>(name.size()), &base_length, &number,
                          &extension_start) < 0) {
    // The split may have changed its outputs before failing, so they are set again: the whole name
    // becomes the base, the extension is empty and the number is -1.
    base_length = extension_start = static_cast<int32_t>(name.size());
    number = -1;
  }
  // Base and extension are cut at two separate positions, so whatever the split places between
  // them is in neither text; the number is passed on in a record of its own.
  const std::string_view base = name.substr(0, static_cast<size_t>(base_length));
  const std::string_view extension = name.substr(static_cast<size_t>(extension_start));
  ArgRecord r[] = {text_arg(ARG_BODY_ADDRESS, name), text_arg(ARG_GRAPH_FILE_BASE, base),
                   text_arg(ARG_GRAPH_FILE_EXTENSION, extension),
                   arg_int(ARG_GRAPH_FILE_NUMBER, static_cast<int32_t>(number))};
  return object_set_attributes(self, 4, r);
}

// Archive mode, at 422: the graph definition document becomes `document`
// and the data document `data_document`.
Status write_graph_documents(void* self, void* item) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  const OutputObjectRecord* r = item_record(item);
  // A copy rather than a view: the calls below, which close documents and set options, cannot
  // change it, and both new documents get the same text.
  const std::string text_2020(view_of(g->document_text_2020));
  TargetNode node;
  TRY(target_node(self, &node));
  std::string graph_path;
  int32_t graph_kind = 0;
  // Only when the node names no path itself is one derived from its document's URL. For
  // "/out/run/body.xml" the result is "/out/run/"; with short names the cut is after the last dot
  // instead, which gives "/out/run/body.". A URL without the character sought leaves the kind at
  // 0, so nothing is set from it.
  if (node.document != nullptr && node.alt_path.empty() && node.path.empty()) {
    const std::string path = get_text(node.document, ARG_DOCUMENT_URL);
    const size_t at = short_names(self) ? path.rfind('.') : path.find_last_of("/\\");
    if (at != std::string::npos) {
      graph_path = path.substr(0, at + 1);
      graph_kind = kPathKind;
    }
  }
  // Another target node ends the procedure of the one before.
  if (node.node != nullptr && g->archive_record != nullptr &&
      std::memcmp(node.node->identity, g->archive_record, kOutputNodeIdentity) != 0) {
    // The call must receive the old identity, so the copy of the new one into archive_record comes
    // after it. If the call fails, the record still names the earlier node.
    TRY(self_call(self, MID_PROC_END, {arg_pointer(ARG_NODE_IDENTITY, g->archive_record)}));
    std::memcpy(g->archive_record, node.node->identity, kOutputNodeIdentity);
  }
  // The comparison ignores case and trailing blanks, so "Journal" and "JOURNAL   " count as the
  // same style and the options are not sent again.
  const bool style_changed = !same_padded_nocase(node.style, view_of(g->style_name));
  if (node.alt_kind != 0) {
    if (node.alt_path != view_of(g->archive_alt_path)) {
      TRY(set_text(self, ARG_OUTPUT_PATH_2, node.alt_path));
    }
    if (node.alt_kind != g->archive_alt_kind) {
      TRY(set_int(self, ARG_OUTPUT_KIND_2, node.alt_kind));
    }
  } else if (const int32_t kind = node.kind != 0 ? node.kind : graph_kind; kind != 0) {
    const std::string& path = node.kind != 0 ? node.path : graph_path;
    if (path != view_of(g->archive_name_path)) TRY(set_text(self, ARG_OUTPUT_PATH_2, path));
    if (kind != g->archive_name_kind) TRY(set_int(self, ARG_OUTPUT_KIND_2, kind));
  }
  if (style_changed) {
    TRY(self_call(
        self, MID_DESTINATION_OPTIONS,
        {arg_pointer(ARG_MAIN, g->archive_record), text_arg(ARG_STYLE_ELEMENT, node.style)}));
  }
  std::string base;
  TRY(archive_base(self, r, node.name, &base));
  // The archive is opened under the base name before either document exists; if this is refused,
  // no document has been closed or created yet.
  TRY(shared_entry(self, {text_arg(ARG_NAME, base), text_arg(ARG_ARCHIVE_MIME, "image/wtz+zip"),
                          arg_int(ARG_ARCHIVE_OPEN, 1), arg_int(ARG_ARCHIVE_4982, 1),
                          arg_int(ARG_ARCHIVE_2937, 1)}));
  const std::string output_type = tagset_output_type(self);
  const std::string graph_file = graph_file_name(self, base, node.name, true);
  const std::string family = driver_family(self);
  // A body document still open ends and goes first, so that its file is
  // whole and nothing of it is left behind; so does a data document of an
  // earlier graph that was never archived.
  if (g->document != nullptr) TRY(self_call(self, MID_OUTPUT_CLOSE, {arg_int(ARG_CLOSE_ROLE, 1)}));
  if (t->data_document != nullptr) {
    TRY(self_call(self, MID_OUTPUT_CLOSE, {arg_int(ARG_CLOSE_ROLE, STREAM_DATA)}));
  }
  ArgRecord make[] = {
      text_arg(ARG_FAMILY, family),
      arg_text(ARG_CLASS, "document"),
      arg_object(ARG_OUT_OBJECT, nullptr),
      arg_handle(ARG_ALLOCATION, nullptr),
      arg_object(ARG_STYLE_ELEMENT, t->style),
      arg_object(ARG_OWNER, self),
      arg_object(ARG_JOB_OBJECT, g->shared_output != nullptr ? g->shared_output->output : nullptr),
      arg_object(ARG_STRING_POOL, t->string_pool),
      text_arg(ARG_PAGE_NAME, view_of(g->procedure_label)),
      text_arg(ARG_DOCUMENT_TEXT_898, view_of(g->document_text_898)),
      text_arg(897, view_of(g->document_text_897)),
      text_arg(ARG_DOCUMENT_LOCALE, view_of(g->document_text_2578)),
      text_arg(2020, text_2020),
      text_arg(ARG_BODY_FILE, graph_file),
      arg_int(ARG_CREATION_FLAG, 1),
  };
  static_assert(std::size(make) == 15);
  Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 15, make);
  // make[2] is the ARG_OUT_OBJECT record, so the index depends on the order above. The driver's
  // document is set to null on failure, so that no pointer to the closed body document stays
  // behind. Success without an object is treated as a failure of its own.
  g->document = s >= 0 ? make[2].as_ptr() : nullptr;
  if (s < 0) return s;
  if (g->document == nullptr) return ST_CREATE_FAILED;
  TRY(object_call(g->document, MID_DOC_START, {arg_text(ARG_STYLE_ELEMENT, "Body")}));
  // The name is taken from the created document and not from graph_file, so the driver publishes
  // the address that the document reports for itself.
  TRY(publish_graph_file(self, get_text(g->document, ARG_DOCUMENT_URL)));
  const std::string data_file = graph_file_name(self, base, node.name, false);
  ArgRecord data[] = {
      text_arg(ARG_FAMILY, family),
      arg_text(ARG_CLASS, "document"),
      arg_object(ARG_OUT_OBJECT, nullptr),
      arg_handle(ARG_ALLOCATION, nullptr),
      text_arg(ARG_TYPE, output_type),
      text_arg(ARG_TAGSET_NAME, view_of(t->text_3103)),
      arg_object(ARG_TAGSET, t->tagset),
      arg_object(ARG_TAGSET_POOL, t->item_strings),
      text_arg(ARG_DOCUMENT_TEXT_898, view_of(g->document_text_898)),
      text_arg(897, view_of(g->document_text_897)),
      text_arg(ARG_DOCUMENT_LOCALE, view_of(g->document_text_2578)),
      text_arg(2020, text_2020),
      arg_int(ARG_STYLE_OFF, t->attr_1879),
      arg_object(ARG_OWNER, self),
      arg_object(ARG_STYLE_ELEMENT, t->style),
      arg_handle(ARG_DOCUMENT_HANDLE, g->document_handle_515),
      arg_int(ARG_FILE_KIND, STREAM_DATA),
      arg_int(ARG_DOCUMENT_SCOPE, 3888),
      arg_int(ARG_CREATION_FLAG, 1),
      text_arg(ARG_BODY_FILE, data_file),
  };
  static_assert(std::size(data) == 20);
  s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 20, data);
  // A data document that cannot be made does not fail the graph: the status is reported and the
  // graph document stays open. write_graph_archive leaves early when there is no data document, so
  // no archive is declared then.
  if (s < 0 || data[2].as_ptr() == nullptr) {
    if (s < 0) host_status_report(nullptr, s);
    return ST_OK;
  }
  t->data_document = data[2].as_ptr();
  return object_call(t->data_document, MID_DATA_FILE_START, {arg_int(ARG_FILE_KIND, STREAM_DATA)});
}

// Where the archive goes: the path of the output path option (or the
// physical path of its file reference), replaced by the alternative path
// when that is set.
std::string archive_location(void* self) {
  const GendocOdaPart* g = gen(self);
  auto resolve = [](std::string_view text, int32_t kind) {
    if (kind != kFilerefKind) return std::string(text);
    // Nine bytes hold a name of up to eight characters and its closing zero; the copy is limited
    // to eight bytes, so the last byte stays zero.
    char name[9] = {};
    std::memcpy(name, text.data(), std::min<size_t>(text.size(), 8));
    char device[9] = {};
    char path[1024] = {};
    int32_t length = 0;
    if (host_fileref_info(name, FILEREF_INFO_PATH, device, path, sizeof path, &length) < 0) {
      return std::string();
    }
    return std::string(path, static_cast<size_t>(std::max(0, length)));
  };
  std::string location;
  if (g->archive_name_path.length > 0) {
    location = resolve(view_of(g->archive_name_path), g->archive_name_kind);
  }
  // This replaces the first result even if it resolves to nothing: an alternative file reference
  // that the host cannot look up gives an empty location, not the ordinary path.
  if (g->archive_alt_path.length > 0) {
    location = resolve(view_of(g->archive_alt_path), g->archive_alt_kind);
  }
  return location;
}

// The entry's file text: the file's name and extension without its folder.
std::string entry_file(std::string_view path) {
  int32_t base_length = 0;
  int64_t number = -1;
  int32_t extension_start = static_cast<int32_t>(path.size());
  if (host_filename_split(path.data(), static_cast<int32_t>(path.size()), &base_length, &number,
                          &extension_start) < 0) {
    return std::string(path);
  }
  const std::string_view base = path.substr(0, static_cast<size_t>(extension_start));
  const size_t slash = base.find_last_of("/\\");
  // The part after the last slash is joined again with the extension, so it does not matter on
  // which side of the cut the dot lies: "/out/graph_N1.xml" gives "graph_N1.xml".
  const std::string_view name = slash == std::string_view::npos ? base : base.substr(slash + 1);
  return std::string(name) + std::string(path.substr(static_cast<size_t>(extension_start)));
}

// Archive mode, at 428: every document is closed, the two files are
// declared as the archive's entries, then the archive itself.
Status write_graph_archive(void* self, void* item) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  if (g->document == nullptr || t->data_document == nullptr) return ST_OK;
  // Both addresses are copied while the documents are still open. The close call below names no
  // role and ends them all, after which the two pointers must not be relied on for their paths.
  const std::string graph_path = get_text(g->document, ARG_DOCUMENT_URL);
  const std::string data_path = get_text(t->data_document, ARG_DOCUMENT_URL);
  TargetNode node;
  TRY(target_node(self, &node));
  std::string base;
  TRY(archive_base(self, item_record(item), node.name, &base));
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  TRY(self_call(self, MID_OUTPUT_CLOSE));
  // The entries refer to the two path strings above without copying them, so those strings must
  // outlive the loop.
  struct Entry {
    const std::string& path;
    const char* label;
  };
  for (const Entry& e : {Entry{graph_path, "Graph Definition"}, Entry{data_path, "Data"}}) {
    char label[kNameArea];
    // The label is what distinguishes the two entries under the one base name: "SALES Graph
    // Definition" and "SALES Data".
    std::snprintf(label, sizeof label, "%s %s", base.c_str(), e.label);
    TRY(shared_entry(self, {text_arg(ARG_NAME, base), text_arg(ARG_BODY_FILE, entry_file(e.path)),
                            arg_text(ARG_ENTRY_LABEL, label),
                            arg_text(ARG_ARCHIVE_MIME, "text/xml"), arg_int(ARG_ENTRY_FILE, 1)}));
  }
  const bool second = g->shared_output != nullptr && g->shared_output->second_extension != 0;
  const char* extension = second ? "obn" : "wtz";
  const std::string location = archive_location(self);
  char name[kNameArea];
  if (short_names(self) && (location.empty() || location.front() != '/')) {
    const int32_t sequence = g->archive_sequence;
    char number[16] = {};
    // Cutting the base to five characters would lose the number that archive_base put at its end,
    // so it is added again: "SALESREPORT2" at sequence 3 becomes "SALES2.WTZ".
    if (sequence >= 2) std::snprintf(number, sizeof number, "%d", sequence - 1);
    std::snprintf(name, sizeof name, "%.*s%s.%s",
                  static_cast<int>(std::min<size_t>(base.size(), 5)), base.data(), number,
                  extension);
    for (char* c = name; *c != 0; ++c) {
      *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
  } else {
    // A base name too long for the area is cut so that the extension stays.
    const size_t room = sizeof name - 2 - std::strlen(extension);
    // With a three-letter extension the room is 256 - 2 - 3 = 251 characters; 251, the dot and the
    // extension make 255, which leaves one byte for the closing zero.
    std::snprintf(name, sizeof name, "%.*s.%s", static_cast<int>(std::min(base.size(), room)),
                  base.data(), extension);
  }
  // Two name and value pairs that the declaration refers to by address, so `name`, `location` and
  // this array must stay alive until the call returns.
  ArgRecord options[] = {arg_text(ARG_OPTION_NAME, "ARCHIVE_NAME"), arg_text(ARG_VALUE, name),
                         arg_text(ARG_OPTION_NAME, "ARCHIVE_PATH"), text_arg(ARG_VALUE, location)};
  const Status declared = shared_entry(
      self, {text_arg(ARG_NAME, base), arg_int(ARG_ARCHIVE_DECLARE, 1),
             arg_text(ARG_TYPE, "TO_ARCHIVE"), arg_ref(ARG_ARCHIVE_OPTIONS, options, 4)});
  // Any status other than ST_OK stops here, so the archive is written only after a declaration
  // that was fully accepted.
  if (declared != ST_OK) return declared;
  TRY(shared_entry(
      self, {text_arg(ARG_NAME, base), arg_int(ARG_PAGE_AUX, 1), arg_int(ARG_ARCHIVE_WRITE, 1)}));
  if (second) message_580(961, {node.name, name});
  return ST_OK;
}

}  // namespace

// 422 (graph output item, ...).
Status tagset_oda_add_graph(void* self, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  // Cleared before the parent's method runs. Method 2945 sets it to 1, so the test at the end can
  // tell whether the output event was already opened on the way and must not be opened twice.
  t->graph_written = 0;
  void* item = first_object(count, args);
  const OutputObjectRecord* r = item_record(item);
  void* graph_template = r != nullptr ? r->template_object : nullptr;
  if (is_statgraph(graph_template)) {
    if (g->archive_mode != 0) {
      // Leaving here also skips the parent's method and the output event, so a refused graph
      // leaves no trace in the output; the same holds for a graph of another kind in archive mode.
      if (archive_refused(graph_template)) return ST_OK;
      TRY(write_graph_documents(self, item));
    } else {
      if (g->document == nullptr) return ST_OK;
      // A document that lists no image formats cannot show the graph, so a message is issued and
      // the graph is dropped without an error. Method 428 makes the same test, so that it does not
      // close an output that was never opened.
      if (get_text(g->document, ARG_IMAGE_FORMATS).empty()) {
        message_580(604, {get_text(g->document, ARG_TAGSET_NAME)});
        return ST_OK;
      }
    }
  } else if (g->archive_mode != 0) {
    return ST_OK;
  }
  TRY(self_call(self, MID_FILE_INTERVAL, {arg_int(0, 2)}));
  TRY(parent(self, data, MID_ADD_GRAPH_OUTPUT, count, args));
  void* taken = nullptr;
  if (g->document_check_a != 0 && g->document_check_b != 0 && g->document != nullptr) {
    taken = get_object(g->document, ARG_COMPANION_OBJECT);
  }
  std::string kind;
  TRY(kind_text(r, false, &kind));
  if (kind == kByView) {
    std::string texts[3];
    TRY(resolve_texts(r, {r->label, r->name, r->link}, kNameArea, texts));
    ArgRecord set[] = {text_arg(ARG_BYVIEW_LABEL, texts[0]), text_arg(ARG_BYVIEW_NAME, texts[1]),
                       text_arg(ARG_BYVIEW_LINK, texts[2])};
    // A by-view item opens no output event. Its texts are only kept on the driver, and 428
    // correspondingly closes no output event for it.
    return object_set_attributes(self, 3, set);
  }
  if (taken != nullptr || t->graph_written != 0 || (r != nullptr && r->written != 0)) return ST_OK;
  return invoke_method(self, nullptr, MID_OUTPUT_START, count, args);
}

// 2945 (output item): the output event that opens it.
Status tagset_oda_output_start(void* self, const BindingData*, int32_t, int32_t count,
                               ArgRecord* args) {
  if (document_taken(self)) return ST_OK;
  const OutputObjectRecord* r = item_record(first_object(count, args));
  std::string texts[3];
  if (r != nullptr) TRY(resolve_texts(r, {r->label, r->name, r->link}, kNameArea, texts));
  if (r != nullptr && r->attributes != nullptr) {
    constexpr std::string_view kFactoid = "___FACTOID___";
    // The interned string is preferred for the query; if interning gives nothing, the same name is
    // passed as plain text, so the attribute is still asked for.
    HostString* name = host_string_intern(own(self)->string_pool, kFactoid.data(),
                                          static_cast<uint32_t>(kFactoid.size()));
    ArgRecord ask[] = {name != nullptr ? arg_string(ARG_ATTRIBUTE_NAME, name)
                                       : text_arg(ARG_ATTRIBUTE_NAME, kFactoid),
                       arg_int(ARG_VALUE, 0)};
    // A failed query counts as "not a factoid". When the attribute is set, the extra event comes
    // before the output event itself.
    if (invoke_method(r->attributes, nullptr, MID_OUTPUT_ATTRIBUTE, 2, ask) >= 0 &&
        ask[1].as_int() != 0) {
      TRY(body_event_named(self, "output_factoid", {one_call()}));
    }
  }
  TRY(body_event(
      self, EV_OUTPUT,
      {arg_int(ARG_POST_PASS, 0), text_arg(ARG_LABEL, texts[0]), text_arg(ARG_NAME, texts[1]),
       text_arg(EVK_OUTPUT_LABEL, texts[0]), text_arg(EVK_OUTPUT_NAME, texts[1]),
       text_arg(ARG_LINK, texts[2]), arg_int(ARG_KEEP_SCOPE, 1), arg_int(ARG_EVENT_FLAG_2442, 1)}));
  if (r != nullptr && r->start_list != nullptr) {
    TRY(self_call(self, MID_CONTENTS_LIST,
                  {arg_object(0, r->resolver), arg_object(0, r->start_list),
                   arg_yesno(ARG_TITLE_NOTES, true), arg_int(ARG_TITLE_START_LIST, 1)}));
  }
  // Set only after the event and the start list have succeeded. A taken document returns at the
  // top without setting it.
  own(self)->graph_written = 1;
  return ST_OK;
}

// 428 (output item; 4576: no output finish): the output event that closes
// it, the archive of a statistical graph, the documents flushed.
Status tagset_oda_output_end(void* self, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  void* item = first_object(count, args);
  const OutputObjectRecord* r = item_record(item);
  std::string kind;
  TRY(kind_text(r, true, &kind));
  void* graph_template = r != nullptr ? r->template_object : nullptr;
  bool by_view = false;
  if (is_statgraph(graph_template)) {
    if (g->archive_mode != 0) {
      // These early returns mirror the ones in 422: an item that was not opened there gets no
      // closing event, flush or flag changes here.
      if (archive_refused(graph_template)) return ST_OK;
      TRY(write_graph_archive(self, item));
    } else if (g->document == nullptr || get_text(g->document, ARG_IMAGE_FORMATS).empty()) {
      return ST_OK;
    }
  } else {
    by_view = kind == kByView;
    if (!by_view && g->archive_mode != 0) return ST_OK;
  }
  // Read only now, because write_graph_archive closes the documents, and a pointer taken before it
  // could be out of date.
  void* document = g->document;
  auto* layout = document != nullptr
                     ? static_cast<PageLayoutRecord*>(get_object(document, ARG_LAYOUT_RECORD))
                     : nullptr;
  if (!document_taken(self)) {
    if (by_view) {
      // For a by-view item the only thing to end is an open by-group folder. The flag is cleared
      // after the event succeeds, so the folder is not closed a second time by the next item.
      if (t->bygroup_folder_open != 0) {
        TRY(body_event(self, EV_BYGROUP, {}, Part::Finish));
        t->bygroup_folder_open = 0;
      }
      return ST_OK;
    }
    t->page_layout_done = 1;
    t->view_anchor_done = 0;
    if (document != nullptr) TRY(set_int(document, ARG_OUTPUT_ENDED, 1));
    if (r != nullptr && r->end_list != nullptr) {
      TRY(self_call(self, MID_CONTENTS_LIST,
                    {arg_object(0, r->resolver), arg_object(0, r->end_list),
                     arg_yesno(ARG_TITLE_NOTES, true), arg_int(ARG_TITLE_END_LIST, 1)}));
    }
    // The closing event is sent only if the caller did not suppress it with 4576, the item is not
    // already marked as written and the document is at layout depth 0 or less. Inside a layout, at
    // depth 1 or more, the output event is left open here.
    if (document != nullptr && last_int(count, args, ARG_NO_OUTPUT_FINISH, 0) == 0 &&
        (r == nullptr || r->written == 0) && get_int(document, ARG_LAYOUT_DEPTH) < 1) {
      TRY(body_event(self, EV_OUTPUT, {arg_int(ARG_EVENT_FLAG_2442, 0)}, Part::Finish));
    }
  }
  for (void* d : {g->document, g->contents_document, g->pages_document}) {
    TRY(object_call(d, MID_FLUSH));
  }
  // A by-view item gets this far only when the document is taken, since otherwise it returned
  // above; it is flushed, but it does not count as a finished output.
  if (!by_view) {
    TRY(object_call(g->document, MID_OUTPUT_DONE));
    if (layout != nullptr) layout->flags |= kLayoutPagesMarked;
  }
  t->footnote_graph_mode = t->graph_mode;
  return ST_OK;
}

}  // namespace qor::tagset
