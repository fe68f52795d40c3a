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
#include "common/abi/host_vector.h"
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
enum class RecordKind { Message, Inserts, Status, Trace, Log, Abort };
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
void host_records_clear();
// Messages also go to this stream when it is set (the driver sets stderr).
void host_set_echo(std::FILE* stream);
// The catalogue's wording of a message with its inserts filled in.
std::string message_text(int32_t group, int32_t number, const std::vector<std::string>& inserts);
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

// --- options
// Sets an option by number; names are looked up in the host's option table.
Status option_set(int32_t number, std::string_view text);
Status option_set_by_name(std::string_view name, std::string_view text);
int32_t option_number(std::string_view name);  // -1 when unknown

// --- class system
struct HostClass;  // host/classes.h
// A provider answers class requests the host cannot serve from its registry:
// the host's own class definers and the loaded modules, in that order.
using ClassProvider = Status (*)(void* context, int32_t flag, ClassRequest** request_cell);
void class_provider_add(ClassProvider provider, void* context, const char* name);
Status class_find(std::string_view family, std::string_view class_name, const ClassNode** out);
// MID_NEW_OBJECT through the class manager, for host code and tests.
Status object_new(std::string_view family, std::string_view class_name, void** out,
                  int32_t extra_count = 0, ArgRecord* extra = nullptr);
Status object_destroy(void* object);
void* class_manager();
uint64_t live_object_count();

// What the registry keeps of a class, for inspection.
struct ClassInfo {
  std::string family, name, parent, module_text;
  uint32_t instance_size = 0, flags = 0, register_calls = 0, request_count = 0;
  ClassDescriptor descriptor{};  // numeric fields as registered; pointers cleared
  std::vector<int32_t> bound;    // method numbers bound on the last request, in order
  bool host_owned = false;
};
bool class_info(std::string_view full_name, ClassInfo* out);
std::vector<std::string> class_names();

}  // namespace qor::host
