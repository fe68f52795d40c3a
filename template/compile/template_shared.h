// Routines that the template methods of every class share: quoting a text
// for definition source, the compile name table, reserved value names, the
// names inside compiled expressions, the end of a rule's expression, numbers
// in source and user formats saved with a template.
#pragma once
#include <cstdint>
#include <string>

#include "common/abi/arg_record.h"
#include "common/abi/expr_node.h"
#include "common/abi/host_types.h"
#include "common/abi/parse.h"
#include "common/abi/status.h"
#include "common/abi/template_part.h"
#include "common/host.h"

namespace qor::tmpl {

// Writes "Entered." and "Exited." around a template method when bit 0 of
// the instance's trace byte is set.
class TemplateTraceScope {
 public:
  explicit TemplateTraceScope(void* instance)
      : part_(reinterpret_cast<const TemplatePart*>(static_cast<uint8_t*>(instance) +
                                                    kInstanceDataOffset)) {
    line("Entered.");
  }
  ~TemplateTraceScope() { line("Exited."); }
  TemplateTraceScope(const TemplateTraceScope&) = delete;
  TemplateTraceScope& operator=(const TemplateTraceScope&) = delete;

 private:
  void line(const char* text) const {
    if (part_->trace_byte != nullptr && (*part_->trace_byte & 1) != 0) {
      host_trace_printf("%s", text);
    }
  }
  const TemplatePart* part_;
};

// Layout markers of a source token list (words are text items, markers
// integer items); the host's source printer lays the text out by them.
inline constexpr int32_t MARK_END_STATEMENT = -1;
inline constexpr int32_t MARK_BLOCK = -2;       // a line break: before "define", around a block
inline constexpr int32_t MARK_HEADER_END = -3;  // after a statement's head: indent what follows
inline constexpr int32_t MARK_BEFORE_END = -4;  // before "end": indent back
inline constexpr int32_t MARK_JOIN = -5;        // no blank between the neighbours
inline constexpr int32_t MARK_NO_END = -6;      // no END follows

// Quoting modes of template_quote_text.
inline constexpr int32_t QUOTE_DOUBLE = 1;  // "...", in a %nrstr call when it holds & or %
inline constexpr int32_t QUOTE_SINGLE = 2;  // '...'
inline constexpr int32_t QUOTE_NAME = 3;    // '...'n

// The room template_quote_text needs for a text of `length` characters.
constexpr int32_t template_quote_room(int32_t length) {
  return 2 * length + 10;
}

// Quotes the text in `buffer` in place and returns its new length. The
// buffer must hold template_quote_room(length) characters. A non-zero `end`
// other than the length quotes only the first `end` characters and keeps the
// rest behind the closing quote.
int32_t template_quote_text(char* buffer, int32_t length, int32_t mode, int32_t end);

// The text quoted in `mode` for definition source.
std::string template_quoted(const std::string& text, int32_t mode);

// Interns a text in the instance's string pool.
HostString* template_intern(const TemplatePart* part, const char* text, int32_t length);
// The token's value text (its raw text with quotes resolved), interned.
HostString* template_token_value(const TemplatePart* part, Token* token);

// Puts a name into a compile name table with `record` (a copy of it when
// `copy` is set, else a continuation record that carries it).
Status template_name_table_put(void* table, HostString* name, ArgRecord* record, int32_t copy);

// The kind under which a name is recorded in a compile name table (with its
// parents when `climb` is set), 0 when it is not there.
int32_t template_name_kind(void* table, HostString* name, bool climb);

// 1 for _X_-style reserved value names (longer than 2 characters, "_" at
// both ends) other than the undefine words _UNDEF_, _UNDEFINE_ and _UND_.
int32_t template_is_reserved_value_name(const HostString* name);

// Gives every name node of a compiled expression its kind: 504 for _V_,
// _VAL_ and _VALUE_ when a name table is given, the declared kind (544, 596,
// 625) of a variable, else 5766. Without a name table an unknown name gets
// message 580/32 unless bit 0 of `b` is set.
Status resolve_value_refs(void* context, ExprNode* expression, void* pool, void* name_table,
                          const char* statement, int32_t a, int32_t b);

// The classifier of TRANSLATE and CELLSTYLE expressions: a top-level ",", AS
// or INTO ends the expression.
Token* template_rule_expression_classifier(ParseContext* context, uint8_t* state);

// Puts a number's text into a source token list.
Status template_put_number(double value, void* token_list);

// Saves the user format `name` into `data` when the host knows it as a user
// format; 0 when it is not one.
Status template_save_user_format(void* object, void* data, const char* name, int32_t length);

}  // namespace qor::tmpl
