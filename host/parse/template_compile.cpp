// The base template's compile (method 522) as the host runs it: a class's
// own 522 has put its grammar builder into the instance's grammar-builder
// cell; this builds the descriptor, notes whether the grammar has the token
// "__NODEFINE$", and runs the parse engine over the token track. A compile
// whose parse reported errors fails, so that callers see it.
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/parse/grammar_index.h"
#include "host/parse/track.h"
#include "host/services.h"

namespace qor::host {

namespace {

struct CompileArgs {
  ParseModeRecord* mode = nullptr;
  void* track = nullptr;
  void* name_table = nullptr;
  const char* text = nullptr;
  int32_t text_length = 0;
  int32_t flag296 = 1;
  int32_t value524 = 0;
};

// Argument 0 (any key) is the parse-mode record when one compile starts
// another; the rest are read by key, continuations followed.
CompileArgs read_compile_args(int32_t count, ArgRecord* args) {
  CompileArgs a;
  if (args == nullptr || count < 1) return a;
  if (args[0].type == AT_POINTER && args[0].key != ARG_MORE) {
    a.mode = static_cast<ParseModeRecord*>(args[0].as_ptr());
  }
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    switch (r->key) {
      case ARG_TOKEN_TRACK:
        a.track = r->as_ptr();
        break;
      case ARG_NAME_TABLE:
        a.name_table = r->as_ptr();
        break;
      case ARG_DEFINITION_TEXT:
        a.text = r->text();
        a.text_length = static_cast<int32_t>(r->text_length());
        break;
      case ARG_COMPILE_FLAG:
        a.flag296 = r->as_int();
        break;
      case ARG_COMPILE_VALUE:
        a.value524 = static_cast<int32_t>(r->value.bits >> 32);
        break;
      default:
        break;
    }
  }
  return a;
}

}  // namespace

Status template_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                        ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  auto builder = reinterpret_cast<GrammarBuilder>(callback_function(part->grammar_builder));
  if (builder == nullptr) return ST_OK;
  const CompileArgs a = read_compile_args(count, args);
  // A compile that no other parse runs inside first records what the
  // template holds already (a loaded one's declarations and list names), so
  // that its statements see them.
  const TokenTrack* running = track_of(a.track);
  if (a.name_table != nullptr && (running == nullptr || running->active == nullptr)) {
    ArgRecord table = arg_object(0, a.name_table);
    const Status declared = invoke_method(instance, nullptr, MID_DECLARE_NAMES, 1, &table);
    if (declared < 0 && declared != ST_NO_METHOD) return declared;
  }
  GrammarDescriptor* descriptor = builder();
  const GrammarIndex* index = grammar_index(descriptor);
  part->no_nodefine = index != nullptr && !index->has_nodefine ? 1 : 0;
  // A class's token hook, when it has one, reads every token of the parse.
  const Status s =
      parse_run_with_hook(instance, a.track, descriptor, part->token_hook, a.name_table,
                          a.text_length, a.text, a.flag296, a.mode, a.value524);
  // The host keeps nothing of a descriptor after the parse.
  HostAllocator* allocator = host_allocator();
  allocator->free(allocator, descriptor, sizeof(GrammarDescriptor), 0);
  return s;
}

Status template_compile_text(void* object, void* table, std::string_view text) {
  void* track = nullptr;
  if (hostimpl::host_tokens_create(nullptr, &track) < 0) return ST_NO_MEMORY;
  hostimpl::host_tokens_set_text(track, text.data(), static_cast<int32_t>(text.size()));
  ParseModeRecord mode{};
  ArgRecord args[4] = {
      arg_pointer(0, &mode), arg_handle(ARG_TOKEN_TRACK, track), arg_object(ARG_NAME_TABLE, table),
      arg_text(ARG_DEFINITION_TEXT, text.data(), static_cast<uint32_t>(text.size()))};
  const Status s = invoke_method(object, nullptr, MID_COMPILE, 4, args);
  hostimpl::host_tokens_destroy(track);
  return s;
}

}  // namespace qor::host
