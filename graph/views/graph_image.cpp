/*
 * Turns a graph description file into an image by running an outside renderer, either a helper
 * command or a Java class, and then converting the result through an image module loaded for that
 * one render. Creation settles the device class and, for the helper, builds the program's path in
 * the instance. Rendering collects its arguments in a RenderCall, lets the renderer write to a
 * temporary file and converts from there to the target. A negative status stops the work, and a
 * positive one from the renderer ends it without conversion. The instance owns the helper path
 * from creation until a render or the destroy frees it.
 */
#include "graph/views/graph_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/graph_image.h"
#include "common/abi/graph_view.h"
#include "common/abi/image_module.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/graph_classes.h"
#include "graph/templates/template_frame.h"
#include "graph/views/temp_fileref.h"

namespace qor::graph {
namespace {

constexpr int32_t kRegistryBufferSize = 1024;
constexpr int32_t kSessionTextLimit = 512;
constexpr int32_t kIdentifierLimit = 8;
constexpr int32_t kImageModuleVersion = 4;
constexpr uint32_t kImageModuleFlagBit = 1u << 2;
constexpr int32_t kRunOptions[] = {31, 14, 0};

// The private part starts kInstanceDataOffset bytes into the host's object, so a method has to
// come through here before it touches a field.
GraphImageInstance* image_of(void* object) {
  return reinterpret_cast<GraphImageInstance*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

// A record's text: a counted text or a string value (a length counting a
// terminating NUL does not count it).
std::string record_text(const ArgRecord* r) {
  if (r == nullptr) return {};
  std::string_view text;
  if (r->type == AT_TEXT && r->text() != nullptr) {
    text = std::string_view(r->text(), r->text_length());
  } else if (r->type == AT_STRING && r->as_ptr() != nullptr) {
    const auto* s = static_cast<const HostString*>(r->as_ptr());
    if (s->text != nullptr) text = std::string_view(s->text, s->length);
  }
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  // The result is a copy, so it stays valid whatever later happens to the record or the host
  // string behind it.
  return std::string(text);
}

// The helper folder named by the settings, 64-bit view first.
bool helper_folder(std::string* out) {
  char buffer[kRegistryBufferSize];
  for (int32_t view : {kRegistryView64, kRegistryView32}) {
    int32_t length = 0;
    // A failed read, an empty value and one longer than kSessionTextLimit are treated alike: the
    // loop goes on to the 32-bit view. `out` is written just before the true return, so a false
    // leaves it as it was.
    if (host_registry_text_read(
            view, kGraphRendererKey, static_cast<int32_t>(std::strlen(kGraphRendererKey)),
            kHelperFolderValue, static_cast<int32_t>(std::strlen(kHelperFolderValue)), buffer,
            kRegistryBufferSize, &length) >= 0 &&
        length > 0 && length <= kSessionTextLimit) {
      out->assign(buffer, static_cast<size_t>(length));
      return true;
    }
  }
  return false;
}

// The sizes and the device class are read from the arguments first, but they can be stored only
// after the parent has made the object. Each value that is not given counts as 0.
Status graph_image_create(void* first, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  int32_t device = 0, width = 0, height = 0;
  for (ArgScan scan(count, args, 1); ArgRecord* r = scan.next();) {
    if (r->key == GI_DEVICE_CLASS) device = arg_whole_number(r, 0);
    if (r->key == GI_WIDTH) width = arg_whole_number(r, 0);
    if (r->key == GI_HEIGHT) height = arg_whole_number(r, 0);
  }
  void* object = nullptr;
  const Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  GraphImageInstance* g = image_of(object);
  g->width = width;
  g->height = height;
  g->helper_path = nullptr;
  g->helper_size = 0;
  // Any device class but the two known ones is stored as 0, and graph_image_render then returns
  // ST_OK without doing anything.
  g->device_class =
      device == kDeviceServerHelper || device == kDeviceServerApplication ? device : 0;
  if (g->device_class != kDeviceServerHelper) return ST_OK;
  std::string folder;
  if (!helper_folder(&folder)) {
    // With no helper folder in the settings the object falls back to the Java renderer. The 1
    // returned is positive, so it is no failure by the `s < 0` test used here, and the object
    // stays usable.
    message_issue(580, 533);
    g->device_class = kDeviceServerApplication;
    return 1;
  }
  const size_t program = std::strlen(kHelperProgram);
  // Folder, program name and one NUL: a folder of 20 characters and a program of 10 need 31 bytes.
  // No separator is put between the two parts.
  g->helper_size = static_cast<int32_t>(folder.size() + program + 1);
  g->helper_path = static_cast<char*>(
      pool_alloc(host_pool_current(), static_cast<uint64_t>(g->helper_size), ALLOC_BYTES));
  if (g->helper_path == nullptr) host_abort(1016, 0);
  std::memcpy(g->helper_path, folder.data(), folder.size());
  // Copying program + 1 bytes brings the terminating NUL along.
  std::memcpy(g->helper_path + folder.size(), kHelperProgram, program + 1);
  return ST_OK;
}

// Both the render and the destroy call this, so it must stand being called twice: the null pointer
// left behind makes the second call return at once. The pool is told the size of the block, so
// helper_size must keep the value it was allocated with.
void helper_path_release(GraphImageInstance* g) {
  if (g->helper_path == nullptr) return;
  pool_free(host_pool_current(), g->helper_path, static_cast<uint64_t>(g->helper_size),
            ALLOC_BYTES);
  g->helper_path = nullptr;
  g->helper_size = 0;
}

// The number right-aligned in `width` characters, all "*" when it does not fit.
std::string aligned(int32_t value, int32_t width) {
  char text[32];
  // The width given to snprintf is a minimum, so a longer number shows up as n > width. With a
  // width of 4, 640 becomes " 640" and 12345 becomes "****".
  const int n = std::snprintf(text, sizeof text, "%*d", width, value);
  if (n > width) return std::string(static_cast<size_t>(width), '*');
  return text;
}

// The image module loaded for one render.
struct LoadedModule {
  // The three members are filled in this order by module_open, and each may be null. A null record
  // tells graph_image_render that there is nothing to convert with.
  void* handle = nullptr;
  ImageModuleRecord* record = nullptr;
  void* pool = nullptr;

  // Works from any partly opened state, since each member is tested. It finishes by resetting the
  // struct, so a second call does nothing.
  void release() {
    // The record came from the module's own entry point, so term has to run while the module is
    // still loaded.
    if (record != nullptr) record->term(record);
    if (handle != nullptr) host_module_unload(handle);
    if (pool != nullptr) host_heap_pool_destroy(pool);
    *this = LoadedModule{};
  }
};

// Loads and initialises the image module. False only when it loaded and
// would not initialise; a module that does not load leaves `m` empty.
bool module_open(LoadedModule* m) {
  void* entry = nullptr;
  if (host_module_load(nullptr, kImageModuleName, kImageModuleLoadFlags, 1, &m->handle) < 0 ||
      m->handle == nullptr || host_module_entry(m->handle, &entry) < 0 || entry == nullptr) {
    // The load may have worked although the entry point was not found, so the handle is given back
    // before the struct is reported as empty.
    if (m->handle != nullptr) host_module_unload(m->handle);
    m->handle = nullptr;
    return true;
  }
  m->record = reinterpret_cast<ImageModuleEntryFn>(entry)(nullptr, nullptr);
  if (m->record == nullptr) {
    host_module_unload(m->handle);
    m->handle = nullptr;
    return true;
  }
  // The record learns its handle and gets its flag bit before init is called, so that init already
  // sees both.
  m->record->handle = m->handle;
  m->record->flags |= kImageModuleFlagBit;
  m->pool = host_heap_pool_create(0, 1024, 6);
  if (m->pool == nullptr) host_abort(1016, 0);
  if (m->record->init(m->record, kImageModuleVersion) != 0) {
    // The record is terminated here and then cleared, because release() would otherwise call term
    // a second time. What is left for release() is the unload and the pool.
    m->record->term(m->record);
    m->record = nullptr;
    m->release();
    return false;
  }
  return true;
}

// Sends one command to the module, whose answer of 0 means success. Another answer is reported
// with the file, the command number and the answer itself, and becomes ST_CREATE_FAILED. `file`
// serves the message alone; the module gets its names through `args`. The record must not be null.
Status module_command(LoadedModule* m, int32_t command, std::vector<void*> args,
                      const std::string& file) {
  const int32_t r =
      m->record->query(m->record, command, static_cast<int32_t>(args.size()), args.data());
  if (r == 0) return ST_OK;
  message_issue(
      990, 1286,
      {text_insert(file), text_insert(std::to_string(command)), text_insert(std::to_string(r))});
  return ST_CREATE_FAILED;
}

// Runs an argument vector through a host service taking (count, texts, lengths).
struct ArgumentVector {
  // The pointers refer to the characters held in `texts`. A text added after seal() could move the
  // strings and leave those pointers dangling, so all add() calls come first, seal() is called
  // once, and the struct must outlive the run.
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  std::vector<int32_t> lengths;
  void add(std::string text) { texts.push_back(std::move(text)); }
  void seal() {
    for (const std::string& t : texts) {
      pointers.push_back(t.c_str());
      lengths.push_back(static_cast<int32_t>(t.size()));
    }
  }
};

// The name of a chart kind the graph application refuses, or null.
const char* refused_kind(int32_t kind) {
  // Tested only on the Java path; the helper command is given these kinds like the others.
  switch (kind) {
    case CHART_RADAR:
      return "PROC DOVERE";
    case CHART_STATGRAPH:
      return "StatGraph";
    case CHART_AREABAR:
      return "PROC ZOZUDIRA";
    case CHART_BARLINE:
      return "PROC ZIZIROZE";
    default:
      return nullptr;
  }
}

// The graph type digit the graph application takes for a kind.
int32_t graph_type_of(int32_t kind) {
  switch (kind) {
    case CHART_MAP:
      return 2;
    case CHART_CONTOUR:
    case CHART_SURFACE:
      return 3;
    default:
      return 1;
  }
}

// Reads a short session setting. The buffer has one byte more than the limit passed to the host,
// and the reported length is clamped to 0 through 8 before use. A failed read gives an empty text,
// for which run_renderer leaves the option out.
std::string setting_text(int32_t kind) {
  char text[kIdentifierLimit + 1] = {};
  int32_t length = 0;
  if (host_setting_text_get(kind, text, kIdentifierLimit, &length) < 0) return {};
  return std::string(text, static_cast<size_t>(std::clamp(length, 0, kIdentifierLimit)));
}

// Looks up the Java class to start under the renderer's registry key. Unlike helper_folder it
// reads the 64-bit view alone, and a failed read gives an empty name.
std::string renderer_class(const char* value) {
  char buffer[kRegistryBufferSize];
  int32_t length = 0;
  if (host_registry_text_read(kRegistryView64, kGraphRendererKey,
                              static_cast<int32_t>(std::strlen(kGraphRendererKey)), value,
                              static_cast<int32_t>(std::strlen(value)), buffer, kRegistryBufferSize,
                              &length) < 0) {
    return {};
  }
  return std::string(buffer, static_cast<size_t>(length));
}

// One render's arguments, copied out of the argument records. A text that was not given stays
// empty, which run_renderer and convert use to tell which options and which target apply.
struct RenderCall {
  std::string description, format, output, map, catalog, map_style;
  int32_t kind = 0;
  bool auto_project = false;
};

// Runs the renderer of the device class; 1 for a refused kind, a failure
// status for a failed run, 0 when the temporary file was written.
Status run_renderer(GraphImageInstance* g, const RenderCall& c, const std::string& temp) {
  ArgumentVector v;
  int32_t result = 0;
  Status s = ST_OK;
  if (g->device_class == kDeviceServerHelper) {
    // helper_size counts the NUL, so one is taken off to get the length of the path.
    v.add(std::string(g->helper_path, static_cast<size_t>(g->helper_size - 1)));
    // Each switch is followed by its value as a separate argument, and an empty map is still
    // passed after "/map". A width of 640 goes out as "/w" and " 640".
    for (const std::string& t :
         {std::string("/in"), c.description, std::string("/out"), temp, std::string("/w"),
          aligned(g->width, 4), std::string("/h"), aligned(g->height, 4), std::string("/map"),
          c.map, std::string("/kind"), std::to_string(c.kind)}) {
      v.add(t);
    }
    v.seal();
    s = host_command_run(static_cast<int32_t>(v.pointers.size()), v.pointers.data(),
                         v.lengths.data(), kRunOptions, &result);
  } else {
    const std::string language = setting_text(kSettingLanguageId);
    const std::string locale = setting_text(kSettingLocaleId);
    if (const char* name = refused_kind(c.kind)) {
      message_issue(580, 532, {text_insert(name), text_insert("JAVAIMG")});
      // Being positive, this is not a failure for the caller, yet it differs from ST_OK, so the
      // conversion is skipped.
      return 1;
    }
    // KPI and tile charts go to another Java class, which gets the batch switches in place of
    // size, graph type and map options.
    const bool report_view = c.kind == CHART_KPI || c.kind == CHART_TILE;
    v.add(c.description);
    v.add(temp);
    if (report_view) {
      v.add("-batch");
      v.add("-keepvmalive");
    } else {
      v.add(aligned(g->width, 7));
      v.add(aligned(g->height, 7));
      // The two sizes and the type digit have no switch before them, so their places after the
      // temporary file must be kept. A 640 by 480 contour chart sends 640 and 480, each filled to
      // 7 characters, and then 3.
      v.add(std::to_string(graph_type_of(c.kind)));
      if (!c.map_style.empty()) {
        v.add("-showOSM");
        v.add(c.map_style);
      }
      if (c.auto_project) v.add("-OSMAutoProject");
      if (!c.map.empty()) {
        v.add("-mapfile");
        v.add(c.map);
      }
    }
    if (!language.empty()) {
      v.add("-langid");
      v.add(language);
    }
    if (!locale.empty()) {
      v.add("-locid");
      v.add(locale);
    }
    v.add("-chartkind");
    v.add(std::to_string(c.kind));
    v.seal();
    const std::string main_class =
        renderer_class(report_view ? kReportViewClassValue : kGraphClassValue);
    s = host_java_run(kGraphClassList, main_class.c_str(), static_cast<int32_t>(v.pointers.size()),
                      v.pointers.data(), v.lengths.data(), &result);
  }
  // The run itself may succeed while the renderer reports a nonzero result; that too counts as a
  // failure and is reported below.
  if (s >= 0 && result != 0) s = ST_CREATE_FAILED;
  if (s < 0) {
    message_issue(990, 1288, {text_insert(c.description), text_insert(std::to_string(result))});
  }
  return s;
}

// The conversion of the temporary file into the asked format at the target.
Status convert(LoadedModule* m, const RenderCall& c, const std::string& temp) {
  // The module hands out a new image number, is switched to it and then opens the temporary file,
  // finding out the format itself. Each step depends on the one before, so the first failure ends
  // the chain.
  int32_t image = 0;
  Status s = module_command(m, IMAGE_QUERY_NUMBER, {const_cast<char*>("NEW_IID"), &image}, temp);
  if (s >= 0) s = module_command(m, IMAGE_CMD_SELECT, {&image}, temp);
  if (s >= 0) {
    s = module_command(m, IMAGE_QUERY_OPEN,
                       {const_cast<char*>(temp.c_str()), const_cast<char*>("FORMAT=AUTODET")},
                       temp);
  }
  if (s < 0) return s;
  // The module's name for JPG is JFIF, so "JPG" gives "FORMAT=JFIF", while "PNG" gives
  // "FORMAT=PNG". The target below keeps the asked name: "out" and "PNG" make "out.PNG".
  const std::string option = "FORMAT=" + (c.format == "JPG" ? std::string("JFIF") : c.format);
  std::string target = c.output + "." + c.format;
  // A catalog reference replaces the file path with its encoded form. If the encoding fails, the
  // path built above stays the target.
  if (!c.catalog.empty()) {
    char* encoded = nullptr;
    int32_t length = 0;
    if (host_text_encode(c.catalog.data(), static_cast<int32_t>(c.catalog.size()),
                         host_pool_current(), &encoded, &length) >= 0 &&
        encoded != nullptr) {
      target.assign(encoded, static_cast<size_t>(length));
      pool_free(host_pool_current(), encoded, static_cast<uint64_t>(length) + 1, ALLOC_BYTES);
    }
  }
  return module_command(m, IMAGE_CMD_WRITE,
                        {const_cast<char*>(target.c_str()), const_cast<char*>(option.c_str())},
                        target);
}

// Runs one render from arguments to clean-up. After the arguments are read there is no early
// return: each step looks at `s`, so the clean-up at the end is reached on failure as well.
Status graph_image_render(void* object, const BindingData*, int32_t, int32_t count,
                          ArgRecord* args) {
  GraphImageInstance* g = image_of(object);
  if (g->device_class == 0) return ST_OK;
  RenderCall c;
  for (ArgScan scan(count, args); ArgRecord* r = scan.next();) {
    switch (r->key) {
      case GI_DESCRIPTION_FILE:
        c.description = record_text(r);
        break;
      case GI_CHART_KIND:
        c.kind = arg_whole_number(r, 0);
        break;
      case GI_FORMAT:
        c.format = record_text(r);
        break;
      case GI_OUTPUT_PATH:
        c.output = record_text(r);
        break;
      case GI_MAP_FILE:
        c.map = record_text(r);
        break;
      case GI_CATALOG_REF:
        c.catalog = record_text(r);
        // Brings the reference to exactly kFilerefNameLength characters, filling a shorter one
        // with blanks and cutting a longer one.
        if (!c.catalog.empty()) c.catalog.resize(kFilerefNameLength, ' ');
        break;
      case GI_MAP_STYLE:
        c.map_style = record_text(r);
        break;
      case GI_AUTO_PROJECT:
        c.auto_project = arg_whole_number(r, 0) != 0;
        break;
      default:
        break;
    }
  }
  g->chart_kind = c.kind;
  const bool helper = g->device_class == kDeviceServerHelper;
  // The module is loaded only when the format is not one taken from the renderer directly. For
  // "BMP" the helper needs no module but the Java renderer does; for "JPG" neither does.
  const bool needed = helper ? c.format != "BMP" && c.format != "JPG" : c.format != "JPG";
  LoadedModule module;
  Status s = ST_OK;
  if (needed && !module_open(&module)) {
    message_issue(580, 503);
    s = ST_CREATE_FAILED;
  }
  char reference[kFilerefNameLength];
  // Filled with blanks before anything can fail, because the clean-up checks the reference even
  // when no temporary file was made.
  std::memset(reference, ' ', sizeof reference);
  std::string temp;
  if (s >= 0) {
    char type[kFilerefNameLength + 1] = "bmp     ";
    if (c.format == "JPG") std::memcpy(type, "jpg     ", kFilerefNameLength);
    TempFileInfo info;
    s = make_temp_fileref(nullptr, type, reference, &info);
    // A file reference without a path is useless to the renderer, so it is turned into a failure
    // here.
    if (s >= 0 && (info.path == nullptr || info.path_length <= 0)) s = ST_CREATE_FAILED;
    if (s < 0) {
      message_issue(990, 1287, {text_insert(c.description)});
    } else {
      temp.assign(info.path, static_cast<size_t>(info.path_length));
    }
  }
  if (s >= 0) s = run_renderer(g, c, temp);
  // The test is for ST_OK and not for `s >= 0`, so that a refused chart kind, which returns 1, is
  // not converted. Without a loaded module the step is left out and the status stays as it is.
  if (s == ST_OK && module.record != nullptr) s = convert(&module, c, temp);
  // Clean-up: the helper path, the module, the temporary file.
  helper_path_release(g);
  module.release();
  if (host_fileref_check(reference) == ST_OK) host_fileref_free(reference);
  return s;
}

// An object destroyed before it rendered still holds its helper path.
Status graph_image_destroy(void* object, const BindingData* data, int32_t method, int32_t count,
                           ArgRecord* args) {
  GraphImageInstance* g = image_of(object);
  // Done before the parent's destroy takes over, while the instance can still be read.
  helper_path_release(g);
  return method_destroy_pass_to_parent(object, data, method, count, args);
}

constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &graph_image_create},
    {MID_DESTROY, &graph_image_destroy},
    {MID_RENDER, &graph_image_render},
};
static_assert(row_count(kMethods) == 3);

#define GI(field) static_cast<int32_t>(offsetof(GraphImageInstance, field))
// Ties attribute keys to field offsets in the private part. The helper path and its size are left
// out, so they stay internal to the methods above.
constexpr AttrSpec kAttributes[] = {
    {GI_DEVICE_CLASS, GI(device_class), ATTR_PLAIN, AT_INT},
    {GI_CHART_KIND, GI(chart_kind), ATTR_PLAIN, AT_INT},
    {GI_WIDTH, GI(width), ATTR_PLAIN, AT_INT},
    {GI_HEIGHT, GI(height), ATTR_PLAIN, AT_INT},
    {GI_FORMAT, GI(format), ATTR_PLAIN, AT_STRING},
    {GI_OUTPUT_PATH, GI(output_path), ATTR_PLAIN, AT_STRING},
    {GI_MAP_FILE, GI(map_path), ATTR_PLAIN, AT_STRING},
    {GI_DESCRIPTION_FILE, GI(description_file), ATTR_PLAIN, AT_STRING},
};
#undef GI
static_assert(row_count(kAttributes) == 8);

}  // namespace

// The spec and the tables it points to have static storage, so they remain valid after this
// function returns.
Status graph_image_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "RPX",
                                      .class_name = "GRAPH_IMAGE",
                                      .parent = "RPX.RPX",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = sizeof(GraphImageInstance)};
  return class_define(request, kSpec);
}

}  // namespace qor::graph
