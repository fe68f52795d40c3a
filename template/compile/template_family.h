// What the table family's template classes (title, table, column, cell
// value, crosstab headings, crosstabs) share: the arguments of a grammar
// action, the scratch record, failures of an action, title texts built from
// pieces and written back, name lists, and source tokens.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/parse.h"
#include "common/abi/status.h"
#include "common/abi/table_template.h"
#include "common/abi/template_part.h"

namespace qor::tmpl {

// One grammar action as the engine hands it over (method 262).
struct GrammarCall {
  void* instance = nullptr;
  const BindingData* data = nullptr;
  TemplatePart* part = nullptr;
  ParseContext* context = nullptr;
  Token* token = nullptr;
  const ActionRecord* record = nullptr;
  void* name_table = nullptr;
  int32_t mode = PARSE_MODE_ALL;
  int16_t op = 0;
  int16_t a1 = -1, a2 = -1;  // the first two operands (-1 when not given)
};
Status grammar_call_read(void* instance, const BindingData* data, int32_t count, ArgRecord* args,
                         GrammarCall* out);

// The instance's scratch record, made zero-filled with the room of every
// class's record when the instance has none.
void* template_scratch(TemplatePart* part);

// The start of a table's or crosstabs' grammar action: reads the call and
// makes the scratch record. False (with the status to return) when the
// parse mode leaves the action out or the call cannot run; in mode 2 only
// the nesting operations 9 and 10 and the list keyword (13) run.
bool list_call_begin(void* instance, const BindingData* data, int32_t count, ArgRecord* args,
                     GrammarCall* a, TableScratch** d, Status* s);

// A failed action: the rest of the statement is skipped, message 580/165
// for a failed expression, else the status is reported; the compile fails.
Status action_failed(const GrammarCall& a, Status s);

// Interns a text in the instance's string pool.
HostString* intern(const TemplatePart* part, const char* text, int32_t length);
// The token's value (quotes resolved), interned.
HostString* token_value(const GrammarCall& a);
std::string string_text(const HostString* s);

// --- title texts

// Adds a piece to a text buffer: bracket 0 the text with every "%" doubled;
// '(' a reference "%(" name ")" with "&" before it for kind 544 (MVAR) and
// "*" for 625 (NMVAR); '{' "{" text "}". At `position` (-1 = the end) the
// rest of the text moves up. Returns the new length, or ST_NO_MEMORY when
// the buffer cannot grow (the buffer is left as it was).
Status template_text_insert(TemplatePart* part, TextBuffer* buffer, const char* text,
                            int32_t length, int32_t position, char bracket, int32_t kind);
// Releases a text buffer's text.
void text_buffer_free(TemplatePart* part, TextBuffer* buffer);
// Writes a title text back as source tokens: quoted literals, and each
// reference as its name (its leading "&", "*" or "#" dropped) followed by
// its format. A doubled "%" is a literal one.
Status template_text_write_source(void* pool, const HostString* text, void* token_list);

// --- name lists (circular: the cell holds the entry appended last)

void list_clear(TemplatePart* part, TemplateListEntry** cell, int16_t* count);
TemplateListEntry* list_first(TemplateListEntry* cell);
Status list_append(TemplatePart* part, TemplateListEntry** cell, int16_t* count, HostString* name,
                   HostString* group, int32_t flag);
bool list_holds(TemplateListEntry* cell, const HostString* name);

// Adds one name to the list the current statement fills (the table's and
// the crosstabs' routine): a new name is recorded under the statement's
// keyword; a name known under another kind gives 580/34 and is skipped; a
// negative kind is accepted anywhere. The statement's first entry replaces
// the list. `added` tells whether the entry was appended.
Status template_table_add_list_name(const GrammarCall& a, TableScratch* d, HostString* name,
                                    int32_t kind, int32_t flag, bool* added);
// The largest number of the "^def^ttl^N^" names of a list, or `start`.
int32_t anonymous_number(TemplateListEntry* cell, int32_t start);

// --- source tokens

Status put_word(void* list, const char* text, size_t length);
Status put_word(void* list, const std::string& text);
Status put_mark(void* list, int32_t marker);
// A name as it stands in source: bare, or as a name literal when it must be.
std::string source_name(const HostString* name);
// A text quoted in `mode` (template_quote_text).
std::string quoted_text(const std::string& text, int32_t mode);
// A list entry's name as it stands in source (a dotted one bare).
std::string entry_name(const TemplateListEntry* e);
// The nested definition of that name written in place, or none.
void* in_place_nested(const TemplatePart* part, const HostString* name);
// The object writes itself through its 1810: the text only (part 577) or the body.
Status write_object_source(void* object, void* list, int32_t indentation, int32_t part_number);

// Reads {key 0, type 12, list}, {key 0, type 3, indentation}, {key 0, type 3, part}.
struct SourceArgs {
  void* list = nullptr;
  int32_t indentation = 0;
  int32_t part = 0;
};
Status source_args_read(int32_t count, const ArgRecord* args, SourceArgs* out);
// Calls the parent's 1810 with the three arguments and records {0, 3, id}
// naming the attributes written already.
Status parent_source(void* instance, const BindingData* data, const SourceArgs& a,
                     const int32_t* ids, int32_t id_count);

// Parts of a definition that 1810 writes.
inline constexpr int32_t SOURCE_PART_HEAD = 596;
inline constexpr int32_t SOURCE_PART_TEXT = 577;

// Writes an expression's stored form: "sii" tag, total length, chunks (for
// tag 0 "ii" without it); one "*b" per chunk (each chunk freed as it is
// written).
Status store_expression(HostAllocator* allocator, void* context, void* writer, void* table,
                        ExprNode* expression, int16_t tag);

// A quoted literal piece (bracket 0) or a format piece of a text (inserted
// after the "%" of the reference at `var_position`), from the current token.
Status text_piece(const GrammarCall& a, TextBuffer* buffer, bool format, int32_t var_position);

// A header or footer list entry that is a text: a nested template of the
// class named, holding the text, written where the list mentions it and
// named "^def^ttl^N^" from the statement's counter; its name joins the list.
Status add_anonymous_heading(const GrammarCall& a, TableScratch* d, const char* class_name,
                             const std::string& text);
// The end of a nested DEFINE block (the parent's action runs here): the
// definition's name and the id of its kind word when a fresh, listed
// definition should join the list of that kind, else kind 0.
Status nested_block_end(const GrammarCall& a, const TableScratch* d, int32_t count, ArgRecord* args,
                        HostString** name, int32_t* kind);
// Registers every name of a list in the compile name table under `kind`,
// with the nested definition of that name when there is one.
Status register_list_names(void* table, const TemplatePart* part, TemplateListEntry* cell,
                           int16_t kind);
// While a table or a crosstabs writes its source, the base's writer asks it
// (2330) for the list kind of every nested definition. A scope opened around
// that write answers for the nested definitions' names from one walk of the
// lists, not by walking every list for every definition. The lists and the
// nested definitions must not change while it is open.
class ListKindScope {
 public:
  // `lists` in the order they are searched, with the kind each answers.
  ListKindScope(const void* instance, const TemplatePart* part, TemplateListEntry* const* lists,
                const int32_t* kinds, int32_t count);
  ~ListKindScope();
  ListKindScope(const ListKindScope&) = delete;
  ListKindScope& operator=(const ListKindScope&) = delete;
  // The kind of the first list holding `name` (0 for none); false when no
  // scope of `instance` is open or `name` is not a nested definition's.
  static bool find(const void* instance, const HostString* name, int32_t* kind);

 private:
  const void* instance_;
  ListKindScope* outer_;
  std::unordered_map<std::string_view, int32_t> kinds_;
};
// Writes a list statement: the word, then each name (a nested definition
// written in place writes its own text), then the end of the statement.
Status put_name_list(void* list, const TemplatePart* part, TemplateListEntry* cell, int16_t count,
                     const char* word, int32_t indentation);

// The start of a class's save: the parent's save (its failure returned as
// it is), then "sl" TAG_FRAME_BEGIN and `version`.
Status save_frame_begin(void* instance, const BindingData* data, int32_t count, ArgRecord* args,
                        int32_t version, void** writer, void** objects);
// The start of a class's source: reads the arguments; the head part is the
// parent's (then `done` is set and the parent's status returned).
Status source_begin(void* instance, const BindingData* data, int32_t count, ArgRecord* args,
                    SourceArgs* a, bool* done);

// Statuses of the family.
inline constexpr Status ST_EMPTY_CONDITION = static_cast<Status>(0x80045817u);

}  // namespace qor::tmpl
