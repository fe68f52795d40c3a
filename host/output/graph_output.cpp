// The stand-in statistical graph, the generic driver's graph output (422)
// and the shared output object with its target nodes and archives.
#include "host/output/graph_output.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/abi/document.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_view.h"
#include "common/abi/media.h"
#include "common/abi/tagset_oda.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/media/graph_render.h"
#include "host/output/graph_procs.h"
#include "host/output/output.h"
#include "host/output/trace.h"

namespace qor::host {
namespace {

// Gives the key under which shared_entry files an archive, so "Report" and "REPORT" meet in one
// record. The cast to unsigned char is needed because toupper is undefined for a negative char,
// which a byte above 127 can be.
std::string upper_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The state belongs to the play and is only borrowed here. It can be null, so callers test the
// result before using it.
SharedOutputState* state_of(void* shared) {
  return part_of<SharedOutputObject>(shared)->state;
}

// --- the shared output object

// 443: the node list.
Status shared_nodes_attribute(void* shared, const BindingData*, int32_t op, int32_t,
                              ArgRecord* record) {
  // The node list can be read but not set through the object.
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  // A null state still answers with success and a null pointer, so a reader has to test the
  // pointer and not only the status.
  SharedOutputState* s = state_of(shared);
  *record = arg_pointer(record->key, s != nullptr ? &s->list : nullptr);
  return ST_OK;
}
constexpr MethodClosure kNodesAccessor{&shared_nodes_attribute, 0, 0};

// A missing key and a record that is not text both give the empty string, which the callers read
// as "not given". The text is copied, so it does not depend on the argument records afterwards.
std::string text_of_key(int32_t count, ArgRecord* args, int16_t key) {
  std::string_view text;
  return record_text(arg_find(count, args, key), &text) ? std::string(text) : std::string();
}

// Reads a flag strictly: only an AT_INT record with a value other than 0 counts. A missing key,
// another type and 0 are all false.
bool int_of_key(int32_t count, ArgRecord* args, int16_t key) {
  const ArgRecord* r = arg_find(count, args, key);
  return r != nullptr && r->type == AT_INT && r->as_int() != 0;
}

// 4748 on the shared output object: an archive declared ({4759} {708}), an
// entry of it ({527} {791} {4759} {164}), its name and folder ({4749} {103:
// "TO_ARCHIVE"} {105: ARCHIVE_NAME, ARCHIVE_PATH}) and its writing ({494}
// {4750}). Archives are known by their base name in any case.
Status shared_entry(void* shared, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  SharedOutputState* s = state_of(shared);
  if (s == nullptr) return ST_ARG_REJECTED;
  // Every form of the call needs the base name. It is tested before the map is touched, so a call
  // without one creates no record.
  const std::string base = text_of_key(count, args, ARG_NAME);
  if (base.empty()) return ST_ARG_REJECTED;
  // The first mention of a base name creates its record, whichever form the call has. A call
  // rejected further down leaves that record in the map.
  DeclaredArchive& archive = s->archives[upper_text(base)];
  // The spelling of the first call stays: "REPORT" after "Report" finds the same record and leaves
  // base as "Report".
  if (archive.base.empty()) archive.base = base;
  // The flags are tested in a fixed order and the first one set decides what the call means. The
  // order also settles ARG_ARCHIVE_MIME, which is the archive's own type here and the entry's type
  // in the next branch.
  if (int_of_key(count, args, ARG_ARCHIVE_OPEN)) {
    archive.mime = text_of_key(count, args, ARG_ARCHIVE_MIME);
    return ST_OK;
  }
  if (int_of_key(count, args, ARG_ENTRY_FILE)) {
    ArchiveEntry entry{text_of_key(count, args, ARG_BODY_FILE),
                       text_of_key(count, args, ARG_ENTRY_LABEL),
                       text_of_key(count, args, ARG_ARCHIVE_MIME)};
    // Refused before the list is searched, so an entry without a file changes nothing.
    if (entry.file.empty()) return ST_ARG_REJECTED;
    // A later entry of the same name takes the place of the earlier one.
    for (ArchiveEntry& e : archive.entries) {
      // Files are compared exactly, case included, unlike base names. The replacement keeps the
      // earlier entry's position, so the order of writing stays that of first declaration.
      if (e.file == entry.file) {
        e = entry;
        return ST_OK;
      }
    }
    archive.entries.push_back(entry);
    return ST_OK;
  }
  if (int_of_key(count, args, ARG_ARCHIVE_DECLARE)) {
    const ArgRecord* options = arg_find(count, args, ARG_ARCHIVE_OPTIONS);
    // The options come as a reference to an array of records, and length counts those records, not
    // bytes.
    if (options == nullptr || options->type != AT_REF) return ST_ARG_REJECTED;
    auto* list = static_cast<ArgRecord*>(options->address);
    const int32_t n = static_cast<int32_t>(options->length);
    // Records are taken in pairs, a name and then its value. With n = 5 the pairs are 0-1 and 2-3,
    // and the fifth record is ignored. A null array gives no pairs at all.
    for (int32_t i = 0; list != nullptr && i + 1 < n; i += 2) {
      std::string_view name, value;
      // A pair with a part that is not text is skipped and the later pairs still count.
      if (!record_text(&list[i], &name) || !record_text(&list[i + 1], &value)) continue;
      if (name == "ARCHIVE_NAME") archive.name = value;
      if (name == "ARCHIVE_PATH") archive.path = value;
    }
    // Only the name is required, and one kept from an earlier declaration is enough. An empty path
    // is accepted because archive_zip_write then falls back to the document output folder.
    return archive.name.empty() ? ST_ARG_REJECTED : ST_OK;
  }
  if (int_of_key(count, args, ARG_ARCHIVE_WRITE)) {
    // The archive is marked written only after the zip has been closed without error. A second
    // call writes the file again from the entries known by then.
    if (!archive_zip_write(archive)) return ST_WRITER_REFUSED;
    archive.written = true;
    return ST_OK;
  }
  // A call with none of the flags is accepted; its effect is that the base name is registered.
  return ST_OK;
}

// 531 (output object, view, two values, by-group view): recorded.
Status shared_view_notice(void* shared, const BindingData*, int32_t number, int32_t count,
                          ArgRecord* args) {
  SharedOutputState* s = state_of(shared);
  // Unlike shared_entry, a notice without a state is accepted and dropped, since there is nowhere
  // to record it.
  if (s == nullptr) return ST_OK;
  std::string line = call_log_line(shared, number, count, args);
  // Drops the log line's text up to and including its first blank. When there is no blank, npos +
  // 1 wraps to 0 and the whole line is kept.
  s->calls.push_back(line.substr(line.find(' ') + 1));
  return ST_OK;
}

}  // namespace

// Answers a reference into the play's state, so it must not be used after that state is gone. The
// static empty map gives a null object or a null state something lasting to refer to.
const std::map<std::string, DeclaredArchive>& shared_output_archives(void* shared) {
  static const std::map<std::string, DeclaredArchive> kNone;
  SharedOutputState* s = shared != nullptr ? state_of(shared) : nullptr;
  return s != nullptr ? s->archives : kNone;
}

bool archive_zip_write(const DeclaredArchive& archive) {
  // An archive declared without a path goes to the document output folder. The same folder is used
  // below to find entries given by a relative name.
  const std::filesystem::path folder(archive.path.empty() ? document_output_folder()
                                                          : archive.path);
  const std::string path = (folder / archive.name).string();
  int error = 0;
  // ZIP_TRUNCATE makes libzip disregard the contents of an existing file, so a repeated write does
  // not keep entries of the previous one.
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) {
    // Without a handle the error text must be made from the code. The text belongs to z, so the
    // message is issued before zip_error_fini.
    zip_error_t z;
    zip_error_init_with_code(&z, error);
    host_message(990, 701, {path, zip_error_strerror(&z)});
    zip_error_fini(&z);
    return false;
  }
  for (const ArchiveEntry& e : archive.entries) {
    const std::filesystem::path file(e.file);
    const std::filesystem::path source = file.is_absolute() ? file : folder / file;
    // The range from 0 with length -1 means the whole file. libzip takes the data in when the
    // archive is closed, so the source file has to exist until then.
    zip_source_t* data = zip_source_file(zip, source.c_str(), 0, -1);
    // The entry is stored under its bare file name: "a/x.png" and "b/x.png" both become "x.png",
    // and ZIP_FL_OVERWRITE lets the later one replace the earlier. Once added, the source belongs
    // to the zip handle.
    const zip_int64_t index = data != nullptr ? zip_file_add(zip, file.filename().c_str(), data,
                                                             ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
                                              : -1;
    // A source that was not added still belongs to this function and is freed here. The error text
    // is read before zip_discard, which destroys the handle it comes from.
    if (index < 0) {
      if (data != nullptr) zip_source_free(data);
      host_message(990, 702, {source.string(), path, zip_strerror(zip)});
      zip_discard(zip);
      return false;
    }
    // The entry's label and type travel as its comment.
    const std::string comment = e.label + " (" + e.mime + ")";
    // A zip comment's length is a 16-bit number, so a longer comment is cut to its first 65535
    // bytes.
    zip_file_set_comment(zip, static_cast<zip_uint64_t>(index), comment.data(),
                         static_cast<zip_uint16_t>(std::min<size_t>(comment.size(), 0xffff)),
                         ZIP_FL_ENC_UTF_8);
  }
  // The file is written by this call. When it fails the handle stays open, so it must be discarded
  // after its error text has been read.
  if (zip_close(zip) != 0) {
    host_message(990, 701, {path, zip_strerror(zip)});
    zip_discard(zip);
    return false;
  }
  return true;
}

// 422 of the generic driver: a stand-in statistical graph's output starts
// on the driver (its picture comes with the graph views). In archive mode
// the graph's values go to the driver's data document as XML; its
// definition document is the tagset's to write.
Status driver_add_graph(void* driver, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 1 || args[0].type != AT_OBJECT || args[0].as_ptr() == nullptr) {
    return ST_OK;
  }
  void* item = args[0].as_ptr();
  if (class_of(object_class(item))->full != "RPX.OUTPUT") return ST_OK;
  void* graph = part_of<OutputObjectRecord>(item)->template_object;
  if (graph == nullptr || class_of(object_class(graph))->full != "GENDOC.STATGRAPH") return ST_OK;
  const GendocOdaPart* p = driver_part(driver);
  const auto* g = part_of<StatgraphStandIn>(graph);
  // Starts as a null object, so the later tests can tell whether the driver really supplied a
  // document.
  ArgRecord data_record = arg_object(ARG_DATA_DOCUMENT, nullptr);
  // The tests run left to right, and the driver is asked for its data document only after its
  // attribute row was found. When one fails, the XML is left out and the output still starts.
  if (p != nullptr && p->archive_mode != 0 && g->data != nullptr &&
      attribute_row_find(driver, ARG_DATA_DOCUMENT) != nullptr &&
      !status_failed(object_get_attributes(driver, 1, &data_record)) &&
      data_record.type == AT_OBJECT && data_record.as_ptr() != nullptr) {
    const std::string name(g->name.text != nullptr ? g->name.text : "", g->name.length);
    std::string values = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data graph=\"" +
                         xml_escape(name) + "\">\n  <column name=\"" + xml_escape(g->data->name) +
                         "\">\n";
    for (const std::string& v : g->data->values) {
      // A missing value is written as an empty element instead of being left out, so the values
      // "3", "" and "5" give three elements and keep their row positions.
      values += v.empty() ? "    <value/>\n" : "    <value>" + xml_escape(v) + "</value>\n";
    }
    values += "  </column>\n</data>\n";
    const Status s = document_write(data_record.as_ptr(), values.data(), values.size());
    // A failed write ends the call here, so the driver's output is not started for a graph whose
    // values were not stored.
    if (status_failed(s)) return s;
  }
  // The caller's records are passed on unchanged, so the driver's start method sees the same item.
  return invoke_method(driver, nullptr, MID_OUTPUT_START, count, args);
}

namespace {

// Attribute rows at fixed offsets of a record.
struct FieldRow {
  int16_t key;
  // Counted in bytes from the start of the class's own record and taken with offsetof, so the
  // tables follow a change in the struct's layout.
  size_t offset;
  // Has to agree with the C++ type of the member at the offset: AT_TEXT for CountedText, AT_INT
  // for int32_t, AT_DOUBLE for double. Nothing here checks it.
  uint8_t type;
};
using N = OutputNodeAttributes;
using G = StatgraphStandIn;
// The graph's data pointer has no row; driver_add_graph reads it straight from the record.
constexpr FieldRow kStatgraphRows[] = {
    {ARG_GRAPH_NO_ARCHIVE_A, offsetof(G, no_archive_a), AT_TEXT},
    {ARG_GRAPH_NO_ARCHIVE_B, offsetof(G, no_archive_b), AT_TEXT},
    {ARG_GRAPH_KIND_TEXT, offsetof(G, kind), AT_TEXT},
    {ARG_NODE_NAME, offsetof(G, name), AT_TEXT},
};
// The unnumbered path and kind keys lead to the alt_ fields, and the keys ending in _2 lead to
// path and kind.
constexpr FieldRow kNodeRows[] = {
    {ARG_DOCUMENT, offsetof(N, document), AT_OBJECT},
    {ARG_OUTPUT_PATH, offsetof(N, alt_path), AT_TEXT},
    {ARG_OUTPUT_KIND, offsetof(N, alt_kind), AT_INT},
    {ARG_OUTPUT_PATH_2, offsetof(N, path), AT_TEXT},
    {ARG_OUTPUT_KIND_2, offsetof(N, kind), AT_INT},
    {ARG_STYLE_NAME, offsetof(N, style), AT_TEXT},
    {ARG_GRAPH_SCALE_BASE, offsetof(N, scale), AT_DOUBLE},
    {ARG_NODE_NAME, offsetof(N, name), AT_TEXT},
};

using O = OutputObjectRecord;
// The keys shared with kNodeRows mean other fields here: ARG_OUTPUT_PATH is the image location and
// ARG_OUTPUT_PATH_2 the body's folder.
constexpr FieldRow kOutputRows[] = {
    {OA_DOCUMENT, offsetof(O, document), AT_OBJECT},
    {OA_STYLE, offsetof(O, style), AT_OBJECT},
    {OA_DEVICE, offsetof(O, device), AT_TEXT},
    {OA_ANCHOR_TEXT, offsetof(O, anchor), AT_TEXT},
    {ARG_OUTPUT_PATH, offsetof(O, image_location), AT_TEXT},
    {ARG_OUTPUT_KIND, offsetof(O, image_location_kind), AT_INT},
    {ARG_OUTPUT_PATH_2, offsetof(O, body_folder), AT_TEXT},
    {ARG_OUTPUT_KIND_2, offsetof(O, body_folder_kind), AT_INT},
    {ARG_GRAPH_SCALE_BASE, offsetof(O, scale_base), AT_DOUBLE},
    {OA_SCALE_RESOLUTION, offsetof(O, scale_resolution), AT_DOUBLE},
};

// 1992 {0: out}, {309}, {1993: the location is usable}, {527: the image's
// file name}: how the body refers to an image file. An output played
// through a driver asks the driver; otherwise the file stands in the
// image location (the current folder when that is unusable), named
// relative to the body's folder.
Status output_file_reference(void* object, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  const auto* r = part_of<OutputObjectRecord>(object);
  if (r->driver != nullptr)
    return invoke_method(r->driver, nullptr, MID_FILE_REFERENCE, count, args);
  std::string_view name;
  if (args == nullptr || count < 1 ||
      !record_text(arg_find(count, args, ARG_IMAGE_FILE_NAME), &name)) {
    host_message(990, 4, {std::to_string(MID_FILE_REFERENCE)});
    return ST_ARG_REJECTED;
  }
  const auto text = [](const CountedText& t) {
    return t.text != nullptr ? std::string(t.text, t.length) : std::string();
  };
  const ArgRecord* usable = arg_find(count, args, ARG_LOCATION_USABLE);
  std::string folder =
      r->image_location_kind == kOutputKindFolder ? text(r->image_location) : text(r->body_folder);
  // Only a record that is present and 0 turns to the current folder; a missing record leaves the
  // location in use.
  if (usable != nullptr && usable->as_int() == 0) folder = ".";
  const std::filesystem::path file = std::filesystem::path(folder.empty() ? "." : folder) / name;
  const std::string body = text(r->body_folder);
  // Worked on the path text alone, without looking at the disk. With body folder "out", image
  // folder "out/img" and name "a.png" the answer is "img/a.png"; with image folder "img" it is
  // "../img/a.png".
  std::filesystem::path relative = body.empty()
                                       ? file
                                       : file.lexically_normal().lexically_relative(
                                             std::filesystem::path(body).lexically_normal());
  // No relative path exists between an absolute and a relative one, and the result is then empty.
  // The full file path is answered instead.
  if (relative.empty()) relative = file;
  // The record handed back points into this string, so the answer holds until the next call on the
  // same thread. That is also why the release method has nothing to free.
  static thread_local std::string answer;
  answer = relative.generic_string();
  args[0] = arg_text(args[0].key, answer.data(), static_cast<uint32_t>(answer.size()));
  return ST_OK;
}

// 4291 {0: a reference 1992 gave}: the texts are the host's; nothing to do.
Status output_file_reference_release(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

// The tagset a graph of the output writes its description with.
constexpr std::string_view kGraphTagset = "tagsets.graph_xml";
// The size of a graph when neither its template nor the options give one.
constexpr double kDefaultPixelWidth = 640, kDefaultPixelHeight = 480;

// 897: the graph tagset of an output that holds a graph, else empty.
Status output_tagset_attribute(void* object, const BindingData*, int32_t op, int32_t,
                               ArgRecord* record) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  // The answer is a constant text, so the pointer placed in the record stays valid.
  const bool graph = part_of<OutputObjectRecord>(object)->template_object != nullptr;
  const std::string_view t = graph ? kGraphTagset : std::string_view();
  *record = arg_text(record->key, t.data(), static_cast<uint32_t>(t.size()));
  return ST_OK;
}
constexpr MethodClosure kOutputTagsetAccessor{&output_tagset_attribute, 0, 0};

// 4004: the output's by-group object; the outputs of this host carry their
// bylines on the driver, so a graph's output has none.
Status output_by_group_attribute(void*, const BindingData*, int32_t op, int32_t,
                                 ArgRecord* record) {
  // A null object with success tells the reader that there is no by-group, which differs from a
  // rejected request.
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  *record = arg_object(record->key, nullptr);
  return ST_OK;
}
constexpr MethodClosure kOutputByGroupAccessor{&output_by_group_attribute, 0, 0};

// What the embedding of a client-drawn graph reads of its output as the
// options object: the code base (1030), the archive (1645), the attribute and
// parameter lists (621, 1893) and the client (1139). This host's outputs
// give none of them, so the document's own choices stand.
constexpr int16_t kAppletOptionRows[][2] = {{ARG_CODE_BASE, AT_TEXT},
                                            {ARG_APPLET_ARCHIVE, AT_TEXT},
                                            {ARG_APPLET_ATTRIBUTES, AT_POINTER},
                                            {ARG_APPLET_PARAMETERS, AT_POINTER},
                                            {ARG_CLIENT, AT_OBJECT}};
Status output_applet_option_attribute(void*, const BindingData*, int32_t op, int32_t,
                                      ArgRecord* record) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  for (const auto& row : kAppletOptionRows) {
    // The type comes from the same table that registers the rows in graph_output_classes_bind, so
    // an answer and its declared type cannot drift apart.
    if (row[0] == record->key) {
      *record = arg_empty(record->key, static_cast<uint8_t>(row[1]));
      return ST_OK;
    }
  }
  return ST_ARG_REJECTED;
}
constexpr MethodClosure kOutputAppletOptionAccessor{&output_applet_option_attribute, 0, 0};

// 4963 {278: width out, 924: height out}: the graph's size in pixels, each
// side the template's when positive, else the session's graph options' (the
// options block a task files in its shared name table) when positive, else
// 640 by 480.
Status output_pixel_size(void* object, const BindingData*, int32_t, int32_t count,
                         ArgRecord* args) {
  // The two results are placed by position, width first. The keys of the records are kept as the
  // caller set them.
  if (count < 2 || args == nullptr) {
    host_message(990, 4, {std::to_string(MID_IMAGE_PIXEL_SIZE)});
    return ST_ARG_REJECTED;
  }
  // 0 stands for "not known yet", and each side is settled on its own by the steps below.
  double size[2] = {0, 0};
  void* graph = part_of<OutputObjectRecord>(object)->template_object;
  if (graph != nullptr) {
    ArgRecord t[2] = {arg_empty(GA_OPT_WIDTH, AT_INT), arg_empty(GA_OPT_HEIGHT, AT_INT)};
    // A template that cannot answer leaves both sides at 0. Negative sizes are raised to 0, so
    // they count as not given.
    if (object_get_attributes(graph, 2, t) >= 0) {
      size[0] = std::max(t[0].as_int(), 0);
      size[1] = std::max(t[1].as_int(), 0);
    }
  }
  const auto* options =
      static_cast<const GraphOptionsBlock*>(named_slot_get(name_table_task(), kGraphOptionsSlot));
  if (options != nullptr) {
    // A template width of 800 without a height, together with an options height of 600, gives 800
    // by 600. Without an options block the same template gives 800 by 480.
    if (size[0] <= 0) size[0] = std::max(options->width_pixels, 0);
    if (size[1] <= 0) size[1] = std::max(options->height_pixels, 0);
  }
  args[0] = arg_double(args[0].key, size[0] > 0 ? size[0] : kDefaultPixelWidth);
  args[1] = arg_double(args[1].key, size[1] > 0 ? size[1] : kDefaultPixelHeight);
  return ST_OK;
}

// The array's length is deduced from the argument, so a table can grow without a count to
// maintain. Each row becomes a plain attribute read at its offset in the record.
template <size_t n>
void rows_add(HostClass* cls, const FieldRow (&rows)[n]) {
  for (const FieldRow& r : rows) {
    cls->attributes.push_back(
        host_attr_row(r.key, static_cast<int32_t>(r.offset), ATTR_PLAIN, r.type));
  }
}

}  // namespace

// Adds to a class according to its full name and leaves a class with another name as it was.
// Attributes kept in the record come from the tables through rows_add; computed ones get an
// accessor.
void graph_output_classes_bind(HostClass* cls) {
  if (cls->full == "RPX.OUTPUT") {
    rows_add(cls, kOutputRows);
    // Offset -1 marks an attribute without a field in the record. The accessor entered under the
    // same key supplies the value, so the two statements belong together.
    cls->attributes.push_back(host_attr_row(OA_GRAPH_TAGSET, -1, ATTR_PLAIN, AT_TEXT));
    cls->accessors[OA_GRAPH_TAGSET] = &kOutputTagsetAccessor;
    cls->attributes.push_back(host_attr_row(OA_BY_GROUP, -1, ATTR_PLAIN, AT_OBJECT));
    cls->accessors[OA_BY_GROUP] = &kOutputByGroupAccessor;
    for (const auto& row : kAppletOptionRows) {
      cls->attributes.push_back(host_attr_row(row[0], -1, ATTR_PLAIN, row[1]));
      cls->accessors[row[0]] = &kOutputAppletOptionAccessor;
    }
    host_bind(cls, MID_IMAGE_PIXEL_SIZE, &output_pixel_size);
    host_bind(cls, MID_FILE_REFERENCE, &output_file_reference);
    host_bind(cls, MID_FILE_REFERENCE_RELEASE, &output_file_reference_release);
  } else if (cls->full == "GENDOC.STATGRAPH") {
    rows_add(cls, kStatgraphRows);
  } else if (cls->full == "RPX.OUTPUT_NODE") {
    rows_add(cls, kNodeRows);
  } else if (cls->full == "RPX.OUTPUT_SHARED") {
    host_bind(cls, MID_OUTPUT_ENTRY, &shared_entry);
    host_bind(cls, MID_VIEW_NOTICE, &shared_view_notice);
    cls->attributes.push_back(host_attr_row(ARG_OUTPUT_NODES, -1, ATTR_PLAIN, AT_POINTER));
    cls->accessors[ARG_OUTPUT_NODES] = &kNodesAccessor;
  }
}

// Runs a view through its whole life. After the first failure the remaining steps are skipped, but
// a view that was created is still destroyed.
Status graph_view_play(std::string_view family, void* root, void* data, void* output,
                       std::string_view file, std::string_view destination, int32_t batch) {
  void* view = nullptr;
  Status s = object_new(family, "graph_view", &view);
  if (status_failed(s)) return s;
  GraphViewInstance* v = graph_view_instance(view);
  GraphViewHostFields* h = graph_view_host(v);
  // The view's flags pointer is aimed at a word inside the same view, so it needs no storage that
  // outlives the view.
  h->trace_flags = &h->trace_word;
  h->view_data = data;
  h->graph_template = root;
  h->output_object = output;
  // Set before the set-up call, so the view already knows its own file and destination when it
  // starts.
  if (!file.empty()) {
    ArgRecord attrs[2] = {
        arg_text(GV_GRAPH_FILE, file.data(), static_cast<uint32_t>(file.size())),
        arg_text(GV_DESTINATION, destination.data(), static_cast<uint32_t>(destination.size()))};
    s = object_set_attributes(view, 2, attrs);
  }
  ArgRecord init = arg_object(ARG_MAIN, nullptr);
  if (!status_failed(s)) s = invoke_method(view, nullptr, MID_VIEW_INIT, 1, &init);
  GraphData* d = graph_data_of(data);
  // Data that is not a data object counts as having no rows; the view then still gets its one
  // closing write.
  const size_t rows = d != nullptr ? d->rows.size() : 0;
  std::vector<uint8_t> records;
  // With 2500 rows and a batch of 1000 the writes take 1000, 1000 and 500, the third with the end
  // flag. No rows give a single write of 0 records with a null pointer and the end flag.
  for (size_t first = 0; !status_failed(s);) {
    // A batch below 1 is taken as 1; otherwise first would not advance and the loop would not end.
    const size_t n = std::min(rows - first, static_cast<size_t>(std::max(batch, 1)));
    // The buffer is refilled on each pass, so the pointer passed to the view is good only until
    // its write call returns.
    graph_data_records(d, first, n, &records);
    first += n;
    // Worked out before the write, so 2000 rows in batches of 1000 end with the second write and
    // no empty one follows.
    const bool last = first >= rows;
    // The view receives records, row count and end flag by position; all three carry the same key.
    ArgRecord write[3] = {arg_pointer(ARG_MAIN, records.empty() ? nullptr : records.data()),
                          arg_int(ARG_MAIN, static_cast<int32_t>(n)),
                          arg_int(ARG_MAIN, last ? 1 : 0)};
    s = invoke_method(view, nullptr, MID_VIEW_WRITE, 3, write);
    if (last) break;
  }
  const Status destroyed = destroy_object(view);
  // The first failure is reported in preference to the result of the destroy, which counts only
  // when everything before it went well.
  return status_failed(s) ? s : destroyed;
}

}  // namespace qor::host
