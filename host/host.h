// The stand-in host: what the driver and the tests use to start the host,
// inspect what it recorded and reach its class system.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/class_register.h"
#include "common/abi/graphics.h"
#include "common/abi/host_types.h"
#include "common/abi/host_vector.h"
#include "common/abi/module_frame.h"
#include "common/abi/status.h"

namespace qor {
struct GrammarDescriptor;
}

namespace qor::host {

// Starts the host once per process: builds the vector, registers the host's
// own classes and points the host's copy of the support library at it.
HostVector* host_start();
HostVector* host_vector();

// --- messages and the record of what the modules reported
// Post: a record a module posted to the host (kind, flag and size in the
// inserts, the bytes in the text); not echoed.
// Idlist: a call of the idlist services (its text says which, with its numbers).
enum class RecordKind { Message, Inserts, Status, Trace, Log, Abort, Post, Idlist };
struct Recorded {
  RecordKind kind;
  int32_t group = 0;
  int32_t number = 0;
  Status status = 0;
  std::vector<std::string> inserts;
  std::string text;  // formatted message, trace or log line
  int32_t line = 0;  // where in a definition a message points, when it does
  int32_t column = 0;
};
const std::vector<Recorded>& host_records();
// Adds a record of a host family outside the messages.
void host_record_add(Recorded r);
void host_records_clear();
// Messages also go to this stream when it is set (the driver sets stderr).
void host_set_echo(std::FILE* stream);
// The catalogue's wording of a message with its inserts filled in.
std::string message_text(int32_t group, int32_t number, const std::vector<std::string>& inserts);
// The wording of a message with its inserts, without the "ERROR G-N: " code.
std::string message_body(int32_t group, int32_t number, const std::vector<std::string>& inserts);
// The inserts recorded for the status returned next, taken once.
std::vector<std::string> host_take_error_inserts();
// One line describing a failed status: "ERROR 580-388: ..." or the code.
std::string status_text(Status status);

// --- parse
// Prints every grammar action the parse engine reaches to `out` (null: off).
void parse_trace_set(std::FILE* out);
// Whether the last parse run on a token track stopped at an END statement.
bool track_closed_by_end(void* track);
// The rules of a grammar read back from its descriptor's tables, one a line:
// "N<left> -> symbols", tokens by name, nonterminals as N<i>, actions as
// "(operation [operands])".
std::vector<std::string> grammar_rules_read(const struct GrammarDescriptor* descriptor);

// --- templates
// Prints a source token list (words and layout markers) as definition text.
Status source_print(void* token_list, std::string* out);
// The definition of a template object as source text:
// "define KIND NAME; ... end;", with the statements its source methods write.
Status template_source(void* object, std::string_view kind, std::string_view name,
                       std::string* out);
// The lines a script template lists as its source, each ended by a line feed.
Status script_source(void* object, std::string* out);

// --- options
// Sets an option by number; names are looked up in the host's option table.
Status option_set(int32_t number, std::string_view text);
Status option_set_by_name(std::string_view name, std::string_view text);
int32_t option_number(std::string_view name);  // -1 when unknown
Status option_reset(int32_t number);           // back to its initial value
// The current task's list of texts (host_task_text answers it).
void task_texts_set(std::vector<std::string> texts);
// The host's macro variables (names without regard to case); a value read
// stays valid until the variable is set again or cleared.
void macro_variable_set(std::string_view name, std::string_view value);
void macro_variables_clear();
bool macro_variable_get(std::string_view name, std::string_view* out);

// --- file references
// Names a file by a reference (names without regard to case), as a
// definition's IMPORT_FILEREF = NAME reads it; an empty path removes it.
void fileref_set(std::string_view name, std::string_view path);
void filerefs_clear();
// The path of a reference; false when none is given.
bool fileref_get(std::string_view name, std::string* out);
// Pictures in documents (host/media/): a text that begins with a URL scheme;
// the records posted so far (taken); temporary file references, removed.
bool url_scheme_present(std::string_view text);
std::vector<std::vector<uint8_t>> posted_records_take();
// Keeps a copy of a record posted through host_record_post.
void posted_record_keep(const void* record, uint32_t size);
void temporary_filerefs_clear();
bool temporary_fileref(std::string_view name);
// A temporary file reference to a new empty file whose name ends in
// `suffix` (".png"), removed with the others; false when none can be made.
bool temporary_fileref_make(std::string_view suffix, std::string* name, std::string* path);
// Pictures named by a play's data or styles: while a root is set, a file
// reference to a path that is absolute or holds a ".." part is refused
// (990/744) unless the path lies under the root or is one of `given` (the
// pictures the command line names). An empty root lifts the limit.
void picture_paths_limit(std::string_view root, std::vector<std::string> given);
// A path that is absolute or holds a ".." part.
bool picture_path_unsafe(std::string_view path);
// A picture the host made itself (a copy in an image folder): read as given.
void picture_path_allow(std::string path);
// Whether a picture's path may be read under the limit in force.
bool picture_path_readable(std::string_view path);
// Whether `path` names something inside the folder `root` (both resolved,
// links followed as far as they exist).
bool path_under(std::string_view root, std::string_view path);
// The type a picture's file name suggests: its extension in upper case
// ("JPEG" as "JPG", none as "PNG"); the image module tells the real one.
std::string picture_type(const std::string& path);
// Tests: every text a style element is given (3003) is appended to `out` as
// "attribute 'text' value-type" (null: none).
void style_text_settings_record(std::vector<std::string>* out);
// Tests: every record stream fails its reads after that many records
// (negative: never).
void record_stream_fail_after(int32_t records);
// Tests: the allocation after `count` more succeed fails (negative: none).
void allocation_fail_after(int64_t count);

// --- class system
struct HostClass;  // host/classes.h
// A provider answers class requests the host cannot serve from its registry:
// the host's own class definers and the loaded modules, in that order.
using ClassProvider = Status (*)(void* context, int32_t flag, ClassRequest** request_cell);
void class_provider_add(ClassProvider provider, void* context, const char* name);
// `quiet`: a class nobody serves gives ST_UNKNOWN_CLASS without a message.
Status class_find(std::string_view family, std::string_view class_name, const ClassNode** out,
                  bool quiet = false);
// MID_NEW_OBJECT through the class manager, for host code and tests.
// A compiled template as text: attributes with their value forms, switches,
// declarations, references, rules and nested definitions.
std::string template_dump(void* object);
// Compiles a definition's statements (up to END) with the template's 522 on
// a track of their own and the compile name table `table`, as the driver
// does for one definition.
Status template_compile_text(void* object, void* table, std::string_view text);

Status object_new(std::string_view family, std::string_view class_name, void** out,
                  int32_t extra_count = 0, ArgRecord* extra = nullptr);
// A new object of a class already found (class_find), for callers that make
// many of one class; the create methods see the same records as object_new's.
Status object_new_of_class(const ClassNode* node, void** out);
Status object_destroy(void* object);
void* class_manager();
uint64_t live_object_count();
// Destroys the text builders kept for reuse by markup events.
void text_builder_free_list_release();

// What the registry keeps of a class, for inspection.
struct ClassInfo {
  std::string family, name, parent, module_text;
  uint32_t instance_size = 0, flags = 0, register_calls = 0, request_count = 0;
  ClassDescriptor descriptor{};  // numeric fields as registered; pointers cleared
  std::vector<int32_t> bound;    // method numbers bound on the last request, in order
  bool host_owned = false;
  // Which tables the descriptor carried (the stored descriptor's pointers
  // are cleared).
  bool had_methods = false, had_attributes = false, had_module_list = false, had_owned = false;
  std::string served_by;  // the provider that answered the request for the class
};
bool class_info(std::string_view full_name, ClassInfo* out);
std::vector<std::string> class_names();

// --- modules
// What the host read from a loaded module.
struct ModuleInfo {
  std::string name;  // the plain name it was loaded by
  std::string file;  // the library
  const ImageInfoRecord* image = nullptr;
  const ModuleEntry* entry = nullptr;  // the module's own entry of its record
  const ModuleTail* tail = nullptr;    // the record's tail, after its entries
  uint32_t entry_count = 0;
  ClassDispatcher dispatcher = nullptr;
  uint8_t version[kVersionCopySize] = {};  // what zqvercn1 wrote
  int32_t version_result = 0;
  Status load_call_status = 0;  // the dispatcher's flag-0 call
};
// The folder modules are loaded from: set here, else QOR_MODULE_PATH, else
// the build tree's modules folder.
std::string module_path();
// The folder of the map files (`qor graph-convert --maps`); empty: the default.
void map_folder_set(std::string_view folder);
std::string map_folder();
void module_path_set(std::string_view folder);
// Loads a module by its plain name (once per process), calls rur_main,
// reads its records, makes the flag-0 call and adds its dispatcher to the
// class providers. A name with anything but letters, digits and underscores
// is refused.
Status module_load(std::string_view name, const ModuleInfo** out = nullptr);
// The five modules, in the order their classes are offered requests.
inline constexpr const char* kModuleNames[] = {"qorgraf", "qortmpc", "qormkup", "qordc", "qorpagd"};
Status modules_load_default();
std::vector<const ModuleInfo*> loaded_modules();
const ModuleInfo* module_find(std::string_view name);
// Calls the module's dispatcher with a request, as the class system does.
Status module_dispatch(const ModuleInfo& module, int32_t flag, ClassRequest* request);

// Function vectors that modules publish, and what passed through them.
struct FunctionVectorEvent {
  enum Kind { Note, Publish, Call } kind;
  uint32_t id = 0;
  std::string text;             // a note's text
  const void* table = nullptr;  // a published table
  void* args[3] = {};           // a call's three arguments
};
bool function_vector(uint32_t id, const void** table, void** module_data);
std::vector<FunctionVectorEvent> function_vector_events();
// --- named slots: the task's name table, its parent (the shared table) and
// the root table above that
void* name_table_task();
void* name_table_shared();
void* name_table_root();
// Ends the three tables, running the destructors of their slots, and starts
// fresh ones, as when a task ends and a new one begins.
void name_tables_restart();
// Files a host-made record under a name; `destroy` (may be null) runs when
// the table ends.
Status named_slot_put(void* table, std::string_view name, void* value, SlotDestructor destroy);
// The record filed under a name in the table or a table above it; null when
// none is filed.
void* named_slot_get(void* table, std::string_view name);

// --- graphics
// Makes host_graphics_init fail (nonzero) while set.
void graphics_init_fail(bool fail);
// Files a graph library entry under `slot_name` ("__RPX_GSUBLIB" or
// "__GCB_GSUBLIB") in the task's table, with a zeroed graph record, a style
// record, and a colour record holding the default colour and substitutions.
struct ColourPair {
  std::string from, to;
};
GraphLibraryEntry* graph_library_install(std::string_view slot_name,
                                         std::string_view default_colour,
                                         const std::vector<ColourPair>& substitutions = {});

// --- device catalogs: <root>/<library>/<member>/<entry>.<type>, lower case
void catalog_root_set(const std::string& path);  // empty: the data folder's catalogs
std::string catalog_root();
// The libraries opened since the last call, in order, and forgets them.
std::vector<std::string> catalog_take_open_log();

// --- settings store (a registry-like tree of keys holding typed values)
inline constexpr int32_t SETTING_BINARY = 1;
inline constexpr int32_t SETTING_TEXT = 2;
void settings_clear();
void settings_set(std::string_view key_path, std::string_view name, int32_t type,
                  std::string_view bytes);
// Loads "[KEY\SUBKEY]" sections with lines `name = "text"` or
// `name = hex:RRGGBB`; false with `error` set on the first bad line.
bool settings_load_text(std::string_view text, std::string* error);
bool settings_load_file(const std::string& path, std::string* error);
// The text values of a key, by value name.
std::vector<std::string> settings_texts(std::string_view key_path);
int32_t settings_open_handles();

// --- clock: a fixed time for the graph entry names, or the system clock
struct ClockTime {
  int32_t year, month, day, hour, minute, second;
};
void clock_set(const ClockTime& time);
void clock_use_system();
// The time zone's offset from universal time that the host reports: fixed
// (seconds), or the system's.
void zone_offset_set(double seconds);
void zone_offset_use_system();

// --- documents
// The folder that new documents write their stream files into.
void document_output_folder_set(std::string_view folder);
// Output objects of the task by name, as the context object's method 5586
// finds them; the step's mode text ("LIVE", ...).
void output_object_register(std::string_view name, void* object);
void output_objects_clear();
void context_step_mode_set(std::string_view mode);
// The session's inline formatting bytes, and its escape character (0: none).
InlineContextRecord& inline_context();
void inline_escape_set(char escape);
// A free-standing script document (no document start) measures in the
// easel's default font: a font made on its easel goes into a copy of the
// document's style that becomes its current style. Both live in `out`
// until it is cleared, after the document is destroyed.
struct DefaultFontStyle {
  void* font = nullptr;
  std::vector<ArgRecord> style;
};
Status script_document_default_font(void* document, DefaultFontStyle* out);
void default_font_style_clear(DefaultFontStyle* out);
// A host step of graph procedures: begun with or without a context record
// (name counters and the pending name live in it until the step ends).
void context_step_begin(bool with_context);
void context_step_end();
void context_pending_name_set(std::string_view name);
int32_t context_pending_name_length();

}  // namespace qor::host
