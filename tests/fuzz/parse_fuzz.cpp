// Fuzz target for the scanner and the parse engine: the first byte picks a
// grammar, the rest is a definition text. The grammar-action method nests a
// parse on DEFINE (as nested definitions do), reads token values and numbers,
// and looks ahead and puts back, so that every track service is driven.
// Whatever the text, the parse ends with success or a failure status, a
// failure leaves a message behind, and nothing leaks or crashes. Two of the
// first byte's choices compile the text through the template compiler
// module instead: as a style definition (the style grammar, its classifier
// and actions) and as a tree whose STYLE = [ ... ] blocks run the style
// attribute-list grammar. From 192 on, the first byte picks a graph
// template class whose grammar (with its property statements, or the plot
// statements of a statistical graph) compiles the text.
#include "tests/fuzz/parse_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "probe_grammar.h"
#include "tree_grammar.h"

namespace qor {
namespace {

void* g_instance = nullptr;

Status fuzz_action(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (count != kActionArgCount) std::abort();
  auto* ctx = static_cast<ParseContext*>(args[kActionArgContext].as_ptr());
  auto* token = static_cast<Token*>(args[kActionArgToken].as_ptr());
  auto* action = static_cast<ActionRecord*>(args[kActionArgAction].as_ptr());
  token->value = token->raw;
  const char* text = nullptr;
  int32_t length = 0;
  if (host_token_text(token, &text, &length) != ST_OK || length < 0) std::abort();
  double number = 0;
  host_token_number(token, &number);
  if (action->operation == 9 && action->count >= 1 && action->operands[0] == 3) {
    GrammarDescriptor* d = test_probe_grammar();
    if (host_parse_run(ctx->instance, ctx->track, d, 0, nullptr, nullptr, nullptr, 0, nullptr, 0, 0,
                       1, ctx->mode, 0) < 0) {
      ctx->error = 1;
    }
    g_host->allocator->free(g_host->allocator, d, sizeof *d, 0);
  } else if (action->operation == 14) {
    host_tokens_peek(ctx->track);
    host_tokens_next(ctx->track, 0, ctx, 0);
    host_tokens_unget(ctx->track, 0);
  } else if (action->operation == 7) {
    host_tokens_skip_statement(ctx->track, -1, 0);
    message_issue(580, 1);
    ctx->error = 1;
  }
  return ST_OK;
}

}  // namespace

void parse_fuzz_start() {
  host::host_start();
  static constexpr host::HostMethod kMethods[] = {{MID_GRAMMAR_ACTION, &fuzz_action}};
  host::host_class_define({"FUZZ", "PARSER", "RPX.RPX", 0, kMethods, 1});
  host::object_new("FUZZ", "PARSER", &g_instance);
  if (host::modules_load_default() < 0) std::abort();
}

void parse_fuzz_finish() {
  host::object_destroy(g_instance);
  g_instance = nullptr;
}

// A failed parse or compile always says why.
void check_failure_reported(Status s) {
  if (s >= 0) return;
  bool reported = false;
  for (const host::Recorded& r : host::host_records()) {
    // A message, or a log line of an error (the statistical graph's).
    reported |= r.kind == host::RecordKind::Message ||
                (r.kind == host::RecordKind::Log && r.text.rfind("ERROR:", 0) == 0);
  }
  if (!reported) std::abort();
}

// Compiles the text with a new template of the kind, as the driver does.
void compile_with_module(const char* kind, const char* text, int32_t length) {
  void* object = nullptr;
  void* table = nullptr;
  if (host::object_new("template", kind, &object) < 0) std::abort();
  host::object_new("collection", "associativeArray", &table);
  const Status s = host::template_compile_text(object, table,
                                               std::string_view(text, static_cast<size_t>(length)));
  host::object_destroy(table);
  host::object_destroy(object);
  check_failure_reported(s);
}

int parse_fuzz_one(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const auto length = static_cast<int32_t>(size - 1);
  // From 192 on, the first byte picks a graph template class: the text is
  // compiled with that class's grammar and the base template's actions.
  static constexpr const char* kGraphKinds[] = {
      "graph",       "barchart",  "chart",         "axis", "legend",
      "legendvalue", "chartdata", "chartdatarole", "wall", "statgraph"};
  if (data[0] >= 192) {
    host::host_records_clear();
    compile_with_module(kGraphKinds[(data[0] - 192) % std::size(kGraphKinds)], text, length);
    return 0;
  }
  switch (data[0] & 3) {
    case 2:
      host::host_records_clear();
      compile_with_module("style", text, length);
      return 0;
    case 3:
      host::host_records_clear();
      compile_with_module("tree", text, length);
      return 0;
    default:
      break;
  }
  const GrammarBuilder builder = (data[0] & 1) != 0 ? &template_tree_grammar : &test_probe_grammar;
  host::host_records_clear();
  void* track = nullptr;
  host_tokens_create(nullptr, &track);
  host_tokens_set_text(track, reinterpret_cast<const char*>(data + 1),
                       static_cast<int32_t>(size - 1));
  GrammarDescriptor* d = builder();
  const Status s = host_parse_run(g_instance, track, d, 0, nullptr, nullptr, nullptr, 0, nullptr, 0,
                                  0, 1, nullptr, 0);
  g_host->allocator->free(g_host->allocator, d, sizeof *d, 0);
  host_tokens_destroy(track);
  if (s != ST_OK && s != ST_PARSE_FAILED) std::abort();
  check_failure_reported(s);
  return 0;
}

}  // namespace qor
