// qor compile FILE... [--trace-actions] [--dump]: reads the definitions of each file,
// written as
//     DEFINE <kind> <name>;  ...statements...  END;
// several to a file, and compiles each with the template class of its kind:
// the template object is created by class ("template", kind), and its
// compile method (522) reads the body from the file's token track up to its
// END. --trace-actions prints every grammar action the parse reaches, with
// its operation, operands and current token. --dump prints each compiled
// template: attributes with their value forms, switches, declarations,
// rules and nested definitions. --store DIR saves every definition that
// compiled into the template store in DIR, as the item of its name; a
// definition that fails leaves the stored item of that name as it was.
// --generic turns the GENERIC option on (repeatable identifiers).
// --fileref NAME=PATH names a file that a script definition's
// IMPORT_FILEREF = NAME reads; --binary-scripts turns COMPILED_SCRIPTS on,
// so that a script stored with BINARY keeps a compiled Lua chunk.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/abi/parse.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/store/store.h"
#include "tools/qor/commands.h"

namespace qor::cli {
namespace {

bool g_tracing = false;
bool g_storing = false;
bool g_dumping = false;

std::string token_text(const Token* t) {
  return std::string(t->raw, static_cast<size_t>(t->raw_length));
}

void message_at(const Token* t, int32_t number, const std::string& insert = {}) {
  const std::string line = std::to_string(t->line);
  const std::string column = std::to_string(t->column);
  message_issue(992, number,
                {{line.c_str(), static_cast<uint32_t>(line.size())},
                 {column.c_str(), static_cast<uint32_t>(column.size())},
                 {insert.c_str(), static_cast<uint32_t>(insert.size())}});
}

// Skips the body of a definition that cannot be compiled: up to and past
// its END statement.
void skip_body(void* track) {
  for (;;) {
    Token* t = host_tokens_next(track, 0, nullptr, 0);
    if (t->kind == TK_END) return;
    if (t->kind == TK_NAME && t->length == 3 && std::string(t->text, 3) == "END") {
      host_tokens_skip_statement(track, -1, 0);
      return;
    }
    host_tokens_skip_statement(track, -1, 0);
  }
}

// The offset just past the END statement that closes the definition whose
// DEFINE stands at `start` of the text, counting the DEFINE, DEF and EDIT
// blocks inside it; the text's length when no END closes it.
uint32_t definition_end(const std::string& text, uint32_t start) {
  void* scan = nullptr;
  host_tokens_create(nullptr, &scan);
  host_tokens_set_text(scan, text.data() + start, static_cast<int32_t>(text.size() - start));
  auto end = static_cast<uint32_t>(text.size());
  int depth = 0;
  for (;;) {
    Token* t = host_tokens_next(scan, 0, nullptr, 0);
    if (t->kind == TK_END) break;
    const std::string word =
        t->kind == TK_NAME ? std::string(t->text, static_cast<size_t>(t->length)) : "";
    if (word == "DEFINE" || word == "DEF" || word == "EDIT") ++depth;
    host_tokens_skip_statement(scan, -1, 0);
    if (word == "END" && --depth <= 0) {
      const Token* after = host_tokens_peek(scan);
      if (after != nullptr && after->kind != TK_END) end = start + after->offset;
      break;
    }
  }
  host_tokens_destroy(scan);
  return end;
}

// After a definition failed, the compile may have stopped anywhere inside
// it: the rest of it, nested definitions included, is passed over up to its
// own END, so that nothing of it is compiled or stored as a definition of
// its own.
void skip_failed_definition(void* track, const std::string& text, uint32_t start) {
  const uint32_t end = definition_end(text, start);
  for (;;) {
    const Token* next = host_tokens_peek(track);
    if (next == nullptr || next->kind == TK_END || next->offset >= end) return;
    host_tokens_next(track, 0, nullptr, 0);
    host_tokens_skip_statement(track, -1, 0);
  }
}

struct Header {
  std::string kind, name;
  Token at;  // the DEFINE keyword
};

// Reads "DEFINE kind name ;". False (after a message) when the text holds
// something else; the statement is then skipped.
bool read_header(void* track, Token* first, Header* h) {
  h->at = *first;
  if (first->kind != TK_NAME ||
      std::string(first->text, static_cast<size_t>(first->length)) != "DEFINE") {
    message_at(first, 9, token_text(first));
    host_tokens_skip_statement(track, -1, 0);
    return false;
  }
  Token* kind = host_tokens_next(track, 0, nullptr, 0);
  const bool kind_ok = kind->kind == TK_NAME;
  h->kind = token_text(kind);
  Token* name = kind_ok ? host_tokens_next(track, 0, nullptr, 0) : kind;
  const bool name_ok = kind_ok && (name->kind == TK_NAME || name->kind == TK_COMPOUND ||
                                   name->kind == TK_NAME_LITERAL);
  if (name_ok) {
    name->value = name->raw;
    const char* text = nullptr;
    int32_t length = 0;
    host_token_text(name, &text, &length);
    h->name.assign(text, static_cast<size_t>(length));
  }
  Token* end = name_ok ? host_tokens_next(track, 0, nullptr, 0) : name;
  if (!name_ok || end->kind != TK_SPECIAL || token_text(end) != ";") {
    message_at(&h->at, 11);
    if (end->kind != TK_END) host_tokens_skip_statement(track, -1, 0);
    skip_body(track);
    return false;
  }
  return true;
}

// Compiles one definition whose header has been read; true on success.
bool compile_definition(void* track, const Header& h, const std::string& text,
                        std::vector<std::string>* stored) {
  void* pool = nullptr;
  void* object = nullptr;
  if (definition_new(h.kind, h.name, &pool, &object) < 0) {
    skip_body(track);
    return false;
  }
  void* table = nullptr;
  host::object_new("collection", "associativeArray", &table);
  if (g_tracing) std::printf("define %s %s\n", h.kind.c_str(), h.name.c_str());
  ParseModeRecord mode{};
  mode.finder = object;  // EDIT finds dotted names from the outermost definition
  ArgRecord args[4] = {
      arg_pointer(0, &mode), arg_handle(ARG_TOKEN_TRACK, track), arg_object(ARG_NAME_TABLE, table),
      arg_text(ARG_DEFINITION_TEXT, text.data(), static_cast<uint32_t>(text.size()))};
  const Status s = invoke_method(object, nullptr, MID_COMPILE, 4, args);
  bool ok = s >= 0;
  if (!host::track_closed_by_end(track)) {
    message_at(&h.at, 8, h.name);
    ok = false;
  }
  if (s < 0) message_at(&h.at, 10, h.name);
  if (ok) std::printf("compiled %s %s\n", h.kind.c_str(), h.name.c_str());
  if (ok && stored != nullptr) {
    ok = host::store_save_object(h.name, object) >= 0;
    if (ok) std::printf("stored %s\n", h.name.c_str());
    if (ok) stored->push_back(h.name);
  }
  if (ok && g_dumping) std::fputs(host::template_dump(object).c_str(), stdout);
  host::object_destroy(table);
  host::object_destroy(object);
  host::object_destroy(pool);
  return ok;
}

int compile_file(const std::string& path, int* compiled) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    message_issue(992, 12, {{path.c_str(), static_cast<uint32_t>(path.size())}});
    return 1;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::vector<std::string> stored;
  return compile_text(buffer.str(), compiled, g_storing ? &stored : nullptr);
}

}  // namespace

Status definition_new(const std::string& kind, const std::string& name, void** out_pool,
                      void** out_object) {
  // The definition's string pool: a string manager of its own.
  void* pool = nullptr;
  host::object_new("rpx", "string_manager", &pool);
  ArgRecord pool_record = arg_object(ARG_STRING_POOL, pool);
  void* object = nullptr;
  const Status s = host::object_new("template", kind, &object, 1, &pool_record);
  if (s < 0) {
    host::object_destroy(pool);
    return s;
  }
  // The definition's name, as a nested definition's owner sets it.
  HostString* value = host_string_intern(nullptr, name.data(), static_cast<uint32_t>(name.size()));
  ArgRecord name_records[2] = {arg_string(ARG_NAME, value), arg_int(ARG_VALUE_FORM, 3)};
  object_set_attributes(object, 2, name_records);
  *out_pool = pool;
  *out_object = object;
  return ST_OK;
}

int compile_text(const std::string& text, int* compiled, std::vector<std::string>* stored) {
  void* track = nullptr;
  host_tokens_create(nullptr, &track);
  host_tokens_set_text(track, text.data(), static_cast<int32_t>(text.size()));
  int failures = 0;
  for (;;) {
    Token* first = host_tokens_next(track, 0, nullptr, 0);
    if (first->kind == TK_END) break;
    Header h;
    if (!read_header(track, first, &h)) {
      ++failures;
      continue;
    }
    if (compile_definition(track, h, text, stored)) {
      ++*compiled;
    } else {
      ++failures;
      skip_failed_definition(track, text, h.at.offset);
    }
  }
  host_tokens_destroy(track);
  return failures;
}

int run_compile(const Args& args) {
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--store" && i + 1 < args.size()) {
      host::store_set_root(std::string(args[++i]));
      g_storing = true;
    } else if (a == "--generic") {
      host::option_set(OPT_GENERIC, "1");
    } else if (a == "--trace-actions") {
      host::parse_trace_set(stdout);
      g_tracing = true;
    } else if (a == "--dump") {
      g_dumping = true;
    } else if (a == "--binary-scripts") {
      host::option_set(OPT_COMPILED_SCRIPTS, "1");
    } else if (a == "--fileref" && i + 1 < args.size()) {
      const std::string_view ref = args[++i];
      const size_t eq = ref.find('=');
      if (eq == std::string_view::npos || eq == 0) {
        std::fprintf(stderr, "qor compile: --fileref takes NAME=PATH, not '%.*s'\n",
                     static_cast<int>(ref.size()), ref.data());
        return 2;
      }
      host::fileref_set(ref.substr(0, eq), ref.substr(eq + 1));
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "qor compile: unknown option '%.*s'\n", static_cast<int>(a.size()),
                   a.data());
      return 2;
    } else {
      files.emplace_back(a);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr,
                 "usage: qor compile FILE... [--store DIR] [--generic] [--trace-actions] "
                 "[--dump] [--fileref NAME=PATH]... [--binary-scripts]\n");
    return 2;
  }
  if (host::modules_load_default() < 0) return 1;
  int compiled = 0;
  int failures = 0;
  for (const std::string& f : files) failures += compile_file(f, &compiled);
  std::fflush(stdout);
  host::parse_trace_set(nullptr);
  std::printf("%d definitions compiled, %d failed\n", compiled, failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace qor::cli
