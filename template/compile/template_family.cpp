/*
 * Supplies the shared steps with which grammar actions, source writers and save routines handle a
 * template's names, texts and nested objects. While a statement is parsed, the action arguments
 * are unpacked into a GrammarCall, and working state is kept between calls in a scratch block
 * hanging from the template part. Names collect there into circular lists, and title pieces go
 * into a growing buffer with escaped percent signs. Later the lists are walked again to register
 * names in a table or to put them out as source tokens, with nested definitions written in place
 * where they were defined so. Failures travel as negative Status values, and the writing steps
 * stop at the first one.
 */
#include "template/compile/template_family.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/abi/store.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "template/compile/template_pool.h"
#include "template/compile/template_shared.h"

namespace qor::tmpl {

namespace {

// Generated names have the form "^def^ttl^4^": this prefix, a number and a closing caret.
// add_anonymous_heading prints them and anonymous_number reads them back, so both must keep the
// same form. The length leaves out the terminating zero byte.
constexpr char kAnonymousPrefix[] = "^def^ttl^";
constexpr int32_t kAnonymousPrefixLength = sizeof kAnonymousPrefix - 1;

// Compares byte for byte, so case matters. Null equals only null, not an empty string.
bool same_text(const HostString* a, const HostString* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return a->length == b->length && std::memcmp(a->text, b->text, a->length) == 0;
}

}  // namespace

// Needs a context, a token and an action record. Their absence is found only after most of the
// output is filled, so the caller must not use it after a rejection. A missing mode record counts
// as PARSE_MODE_ALL.
Status grammar_call_read(void* instance, const BindingData* data, int32_t count, ArgRecord* args,
                         GrammarCall* out) {
  if (count < kActionArgCount || args == nullptr) return ST_ARG_REJECTED;
  GrammarCall& a = *out;
  a.instance = instance;
  a.data = data;
  a.part = instance_part<TemplatePart>(instance, data);
  a.context = static_cast<ParseContext*>(args[kActionArgContext].as_ptr());
  a.token = static_cast<Token*>(args[kActionArgToken].as_ptr());
  a.record = static_cast<const ActionRecord*>(args[kActionArgAction].as_ptr());
  a.name_table = args[kActionArgNameTable].as_ptr();
  const auto* mode = static_cast<const ParseModeRecord*>(args[kActionArgMode].as_ptr());
  a.mode = mode != nullptr ? mode->mode : PARSE_MODE_ALL;
  if (a.context == nullptr || a.token == nullptr || a.record == nullptr) return ST_ARG_REJECTED;
  a.op = a.record->operation;
  // An operand the record does not carry becomes -1, so that it can be told from a real operand of
  // 0.
  a.a1 = a.record->count > 0 ? a.record->operands[0] : static_cast<int16_t>(-1);
  a.a2 = a.record->count > 1 ? a.record->operands[1] : static_cast<int16_t>(-1);
  return ST_OK;
}

// Made on first use and then kept in the part, so successive actions share one block. It is zeroed
// because a marker of 0 or a null pointer means "not set yet" to the code that uses it.
// list_call_begin views the same block as a TableScratch, so kDefinitionScratchBytes has to cover
// that type too.
void* template_scratch(TemplatePart* part) {
  if (part->scratch == nullptr) {
    auto* d =
        static_cast<DefinitionScratch*>(template_alloc(part, kDefinitionScratchBytes, ALLOC_STATE));
    if (d == nullptr) return nullptr;
    std::memset(d, 0, kDefinitionScratchBytes);
    part->scratch = d;
  }
  return part->scratch;
}

// On false the caller must return *s as it stands: it is negative after a failure, but not when
// the mode merely leaves this action nothing to do. Only a true result guarantees that *d is set.
bool list_call_begin(void* instance, const BindingData* data, int32_t count, ArgRecord* args,
                     GrammarCall* a, TableScratch** d, Status* s) {
  *s = grammar_call_read(instance, data, count, args, a);
  if (*s < 0 || a->mode == PARSE_MODE_NONE) return false;
  // In nested-only mode just operations 9, 10 and 13 go on; the others end here without an error.
  if (a->mode == PARSE_MODE_NESTED_ONLY && a->op != 9 && a->op != 10 && a->op != 13) return false;
  *d = static_cast<TableScratch*>(template_scratch(a->part));
  if (*d == nullptr) {
    *s = action_failed(*a, ST_NO_MEMORY);
    return false;
  }
  return true;
}

// Needs a GrammarCall that was read successfully, since it uses the context. It skips the rest of
// the statement, reports, and sets the error mark that nested_block_end tests. The status comes
// back unchanged, so callers can return the result directly.
Status action_failed(const GrammarCall& a, Status s) {
  host_tokens_skip_statement(a.context->track, -1, 0);
  if (status_is(s, ST_EXPR_SYNTAX)) {
    message_issue(580, 165);
  } else {
    host_status_report(nullptr, s);
  }
  a.context->error = 1;
  return s;
}

HostString* intern(const TemplatePart* part, const char* text, int32_t length) {
  return template_intern(part, text, length);
}

HostString* token_value(const GrammarCall& a) {
  return template_token_value(a.part, a.token);
}

std::string string_text(const HostString* s) {
  return s != nullptr ? std::string(s->text, s->length) : std::string();
}

// --- title texts

Status template_text_insert(TemplatePart* part, TextBuffer* buffer, const char* text,
                            int32_t length, int32_t position, char bracket, int32_t kind) {
  // The piece is built complete with its marks before the buffer is touched, so that the room it
  // needs is known. A name x of KIND_MVAR becomes "%(&x)", and a format 5. becomes "{5.}". The
  // result is the buffer's new length or a negative status.
  std::string piece;
  if (bracket == '(') {
    piece = "%(";
    if (kind == KIND_MVAR) piece += '&';
    if (kind == KIND_NMVAR) piece += '*';
    piece.append(text, static_cast<size_t>(length));
    piece += ')';
  } else if (bracket == '{') {
    piece = "{";
    piece.append(text, static_cast<size_t>(length));
    piece += '}';
  } else {
    // In plain text each percent sign is doubled, "50%" becoming "50%%", because a single one
    // begins a reference. template_text_write_source halves the pairs again.
    for (int32_t i = 0; i < length; ++i) {
      piece += text[i];
      if (text[i] == '%') piece += '%';
    }
  }
  const auto room = static_cast<int32_t>(piece.size());
  // An empty piece (TEXT '') adds nothing; the buffer may have no text yet.
  if (room == 0) return buffer->length;
  // With length 10, capacity 16 and a piece of 8, 18 bytes are needed and the capacity becomes 32.
  // On failure the old text and capacity stay as they were.
  if (buffer->length + room > buffer->capacity) {
    // Grown geometrically, so that a text of many pieces is not copied piece by piece.
    const int64_t wanted =
        std::max<int64_t>(int64_t{buffer->length} + room, int64_t{buffer->capacity} * 2);
    if (wanted > INT32_MAX) return ST_NO_MEMORY;
    const auto capacity = static_cast<int32_t>(wanted);
    auto* grown = static_cast<char*>(template_alloc(part, static_cast<uint64_t>(capacity), 0));
    if (grown == nullptr) return ST_NO_MEMORY;
    if (buffer->length > 0) std::memcpy(grown, buffer->text, static_cast<size_t>(buffer->length));
    template_free(part, buffer->text);
    buffer->text = grown;
    buffer->capacity = capacity;
  }
  // A position outside the text, such as -1, means append.
  const int32_t at = position < 0 || position > buffer->length ? buffer->length : position;
  // The tail moves up before the piece is copied into the gap. Source and target can overlap,
  // hence memmove.
  std::memmove(buffer->text + at + room, buffer->text + at,
               static_cast<size_t>(buffer->length - at));
  std::memcpy(buffer->text + at, piece.data(), piece.size());
  buffer->length += room;
  return buffer->length;
}

void text_buffer_free(TemplatePart* part, TextBuffer* buffer) {
  // Resetting the whole struct drops the freed pointer along with length and capacity, so the
  // buffer can be filled again from empty.
  template_free(part, buffer->text);
  *buffer = TextBuffer{};
}

namespace {

// A reference at `at` (its single "%"): the format in braces, if any, and
// the name up to ")". False when the text there is no whole reference.
bool read_reference(const std::string& text, size_t at, std::string* format, std::string* name,
                    size_t* end) {
  // For "%{5.2}(&x)" at 0 the format is "5.2", the name "x" and the end 10, one past the closing
  // parenthesis. The format may already be set when the result is false, so callers should use the
  // outputs only on true.
  size_t i = at + 1;
  format->clear();
  if (i < text.size() && text[i] == '{') {
    const size_t close = text.find('}', i + 1);
    if (close == std::string::npos) return false;
    *format = text.substr(i + 1, close - i - 1);
    i = close + 1;
  }
  if (i >= text.size() || text[i] != '(') return false;
  const size_t close = text.find(')', i + 1);
  if (close == std::string::npos) return false;
  *name = text.substr(i + 1, close - i - 1);
  // One leading mark is dropped, since it belongs to the stored form and not to the name. A
  // reference with nothing but a mark, "%(&)", is then refused as nameless.
  if (!name->empty() && (name->front() == '&' || name->front() == '*' || name->front() == '#')) {
    name->erase(0, 1);
  }
  if (name->empty()) return false;
  *end = close + 1;
  return true;
}

}  // namespace

Status template_text_write_source(void*, const HostString* value, void* token_list) {
  if (value == nullptr || value->length == 0) return ST_OK;
  const std::string text(value->text, value->length);
  // Literal characters gather here until a reference or the end of the text, so that each stretch
  // becomes one quoted token. "a%%b%(x)" gives the token "a%b" in quotes and then the bare word x.
  std::string literal;
  Status s = ST_OK;
  size_t i = 0;
  // Must run before a reference is put out, or the literal text would land behind it. An empty
  // literal puts no token.
  auto flush = [&]() {
    if (literal.empty() || s < 0) return;
    s = put_word(token_list, quoted_text(literal, QUOTE_DOUBLE));
    literal.clear();
  };
  while (s >= 0 && i < text.size()) {
    if (text[i] != '%') {
      literal += text[i++];
      continue;
    }
    size_t run = 0;
    while (i + run < text.size() && text[i + run] == '%') ++run;
    // Pairs stand for one literal "%" each; an odd one left may begin a reference.
    literal.append(run / 2, '%');
    // After this, i is past the whole run and i - 1 is its last percent sign. "%%%(x)" has a run
    // of three: one literal percent sign, then a reference starting at the third.
    i += run;
    if (run % 2 == 0) continue;
    std::string format, name;
    size_t end = 0;
    if (!read_reference(text, i - 1, &format, &name, &end)) {
      // An odd percent sign that opens no whole reference is kept as ordinary text, and scanning
      // resumes right after it.
      literal += '%';
      continue;
    }
    flush();
    // The stored text has the format before the name, but the source has it after, so the order is
    // swapped here.
    if (s >= 0) s = put_word(token_list, name);
    if (s >= 0 && !format.empty()) s = put_word(token_list, format);
    i = end;
  }
  flush();
  return s;
}

// --- name lists

TemplateListEntry* list_first(TemplateListEntry* cell) {
  // A list is a ring held by its last entry, whose next is the first. Appending therefore needs no
  // walk, and one pointer gives both ends.
  return cell != nullptr ? cell->next : nullptr;
}

// Frees the entries but not the names or groups they point to. The ring is cut at the last entry
// first; otherwise the walk would come round to freed memory.
void list_clear(TemplatePart* part, TemplateListEntry** cell, int16_t* count) {
  if (*cell != nullptr) {
    TemplateListEntry* e = (*cell)->next;
    (*cell)->next = nullptr;
    while (e != nullptr) {
      TemplateListEntry* next = e->next;
      template_free(part, e);
      e = next;
    }
  }
  *cell = nullptr;
  *count = 0;
}

Status list_append(TemplatePart* part, TemplateListEntry** cell, int16_t* count, HostString* name,
                   HostString* group, int32_t flag) {
  // The count is 16 bits wide, so a full list is refused before anything is allocated. Both
  // failure returns leave list and count unchanged.
  if (*count == INT16_MAX) return ST_FIELD_OVERFLOW;
  auto* e = static_cast<TemplateListEntry*>(
      template_alloc(part, sizeof(TemplateListEntry), ALLOC_RECORD));
  if (e == nullptr) return ST_NO_MEMORY;
  std::memset(e, 0, sizeof *e);
  e->name = name;
  e->group = group;
  e->flag = flag;
  // A sole entry points to itself. Otherwise the new entry takes over the link to the first, the
  // old last one points to it, and the cell moves on to it.
  if (*cell == nullptr) {
    e->next = e;
  } else {
    e->next = (*cell)->next;
    (*cell)->next = e;
  }
  *cell = e;
  ++*count;
  return ST_OK;
}

bool list_holds(TemplateListEntry* cell, const HostString* name) {
  TemplateListEntry* first = list_first(cell);
  for (TemplateListEntry* e = first; e != nullptr;) {
    if (same_text(e->name, name)) return true;
    // A ring has no null end, so the walk stops when the next entry would be the first again. The
    // other list walks here end the same way.
    e = e->next == first ? nullptr : e->next;
  }
  return false;
}

Status template_table_add_list_name(const GrammarCall& a, TableScratch* d, HostString* name,
                                    int32_t kind, int32_t flag, bool* added) {
  *added = false;
  // Kind 0 is a name not yet known, which is registered under this statement's keyword before it
  // is listed. A name already known under another positive kind gets a message but ST_OK, so
  // parsing goes on; the caller sees only from *added that it was not listed.
  if (kind == 0) {
    ArgRecord rec = arg_object(d->keyword_id, nullptr);
    const Status s = template_name_table_put(a.name_table, name, &rec, 1);
    if (s < 0) {
      host_status_report(nullptr, s);
      return s;
    }
  } else if (kind > 0 && kind != d->keyword_id) {
    std::string upper(d->keyword);
    host_text_upper(upper.data(), static_cast<int32_t>(upper.size()));
    host_tokens_message_at(a.context->track);
    message_issue(580, 34,
                  {{upper.c_str(), static_cast<uint32_t>(upper.size())},
                   {d->keyword, static_cast<uint32_t>(std::strlen(d->keyword))}});
    return ST_OK;
  }
  // With no list to fill, the name may have been registered above but is not reported as added.
  if (d->cell == nullptr) return ST_OK;
  // The first accepted name discards what the list held before, and the marker makes later names
  // append. As this comes after the kind check, a statement whose names are all refused leaves the
  // old list intact.
  if (d->marker == 0) {
    d->marker = d->keyword_id;
    list_clear(a.part, d->cell, d->count);
  }
  const Status s = list_append(a.part, d->cell, d->count, name, d->group, flag);
  if (s < 0) {
    host_status_report(nullptr, s);
    return s;
  }
  *added = true;
  return ST_OK;
}

// Finds the highest number among the generated names, but never less than start. With start 2 and
// a listed "^def^ttl^5^" the result is 5. Names without the prefix, without digits or with
// unreadable ones are passed over.
int32_t anonymous_number(TemplateListEntry* cell, int32_t start) {
  int32_t best = start;
  TemplateListEntry* first = list_first(cell);
  for (TemplateListEntry* e = first; e != nullptr;) {
    const HostString* n = e->name;
    if (n != nullptr && static_cast<int32_t>(n->length) > kAnonymousPrefixLength &&
        std::memcmp(n->text, kAnonymousPrefix, kAnonymousPrefixLength) == 0) {
      int32_t consumed = 0, value = 0;
      const char* digits = n->text + kAnonymousPrefixLength;
      int32_t length = 0;
      // The digits end at the closing caret or at the end of the name, whichever comes first, so
      // the scan stays inside the text.
      while (kAnonymousPrefixLength + length < static_cast<int32_t>(n->length) &&
             digits[length] != '^') {
        ++length;
      }
      if (length > 0 && host_text_to_int(digits, length, 0, &consumed, &value) >= 0 &&
          value > best) {
        best = value;
      }
    }
    e = e->next == first ? nullptr : e->next;
  }
  return best;
}

// --- source tokens

Status put_word(void* list, const char* text, size_t length) {
  ArgRecord r = arg_text(0, text, static_cast<uint32_t>(length));
  return invoke_method(list, nullptr, MID_PUT, 1, &r);
}

Status put_word(void* list, const std::string& text) {
  return put_word(list, text.data(), text.size());
}

// A mark uses the same put method as a word but passes an integer, which is how the two differ for
// the token list.
Status put_mark(void* list, int32_t marker) {
  ArgRecord r = arg_int(0, marker);
  return invoke_method(list, nullptr, MID_PUT, 1, &r);
}

std::string quoted_text(const std::string& text, int32_t mode) {
  return template_quoted(text, mode);
}

// Only names that the host says need quotes get them; the rest are put out as they are.
std::string source_name(const HostString* name) {
  const std::string text = string_text(name);
  if (host_text_needs_quotes(text.data(), static_cast<int32_t>(text.size())) == 0) return text;
  return quoted_text(text, QUOTE_NAME);
}

std::string entry_name(const TemplateListEntry* e) {
  // A dotted name stands bare: as a name literal it would read back as one name.
  return e->flag != 0 ? string_text(e->name) : source_name(e->name);
}

// Walks the chain and returns the first match. For whole lists put_name_list uses the map from
// nested_by_name instead, which must keep the same choice among duplicates.
void* in_place_nested(const TemplatePart* part, const HostString* name) {
  for (const TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
    if (e->in_place != 0 && e->object != nullptr &&
        same_text(static_cast<const HostString*>(e->record.as_ptr()), name)) {
      return e->object;
    }
  }
  return nullptr;
}

// The order of list, indentation and part is the one source_args_read expects, so the two must
// change together.
Status write_object_source(void* object, void* list, int32_t indentation, int32_t part_number) {
  ArgRecord args[3] = {arg_object(0, list), arg_int(0, indentation), arg_int(0, part_number)};
  return invoke_method(object, nullptr, MID_WRITE_SOURCE, 3, args);
}

// Arguments after the third are accepted and left unread, which leaves room for the ids that
// parent_source appends.
Status source_args_read(int32_t count, const ArgRecord* args, SourceArgs* out) {
  if (args == nullptr || count < 3) return ST_ARG_REJECTED;
  out->list = args[0].as_ptr();
  out->indentation = args[1].as_int();
  out->part = args[2].as_int();
  return out->list != nullptr ? ST_OK : ST_ARG_REJECTED;
}

// Runs the parent class's source method on the same instance, selected through data->parent. The
// ids follow the three usual arguments, so two ids make a call with five.
Status parent_source(void* instance, const BindingData* data, const SourceArgs& a,
                     const int32_t* ids, int32_t id_count) {
  std::vector<ArgRecord> args = {arg_object(0, a.list), arg_int(0, a.indentation),
                                 arg_int(0, a.part)};
  for (int32_t i = 0; i < id_count; ++i) args.push_back(arg_int(0, ids[i]));
  return invoke_method(instance, data->parent, MID_WRITE_SOURCE, static_cast<int32_t>(args.size()),
                       args.data());
}

Status store_expression(HostAllocator* allocator, void* context, void* writer, void* table,
                        ExprNode* expression, int16_t tag) {
  Status s = host_expr_save_begin(expression, table, 1, context);
  ExprChunk* chunks = nullptr;
  if (s >= 0) s = host_expr_store(expression, context, &chunks);
  if (s < 0) {
    host_status_report(nullptr, s);
    return s;
  }
  // The totals go out ahead of the chunks: pieces of 100 and 40 bytes are announced as 140 and 2,
  // then each follows with its own length. This needs a first pass over the chain before anything
  // is written.
  int32_t total = 0, count = 0;
  for (const ExprChunk* c = chunks; c != nullptr; c = c->next) {
    total += c->length;
    ++count;
  }
  // A tag of 0 is not written at all, so the stored record is then one field shorter.
  s = tag != 0 ? host_store_write(writer, "sii", tag, total, count)
               : host_store_write(writer, "ii", total, count);
  // The loop goes on after a failed write, because it also frees the chunks; only the writing
  // stops. The next pointer must be read before its chunk is freed.
  while (chunks != nullptr) {
    ExprChunk* next = chunks->next;
    if (s >= 0) s = host_store_write(writer, "*b", chunks->length, chunks->bytes);
    allocator->free(allocator, chunks, 0, FREE_UNSIZED);
    chunks = next;
  }
  return s;
}

Status text_piece(const GrammarCall& a, TextBuffer* buffer, bool format, int32_t var_position) {
  Status s;
  if (format) {
    // The format goes right behind the percent sign of the reference at var_position: with "%(&x)"
    // at 0, inserting at 1 gives "%{5.}(&x)", the form read_reference takes apart.
    s = template_text_insert(a.part, buffer, a.token->raw, a.token->raw_length, var_position + 1,
                             '{', 0);
  } else {
    HostString* text = token_value(a);
    if (text == nullptr) return ST_NO_MEMORY;
    s = template_text_insert(a.part, buffer, text->text, static_cast<int32_t>(text->length), -1, 0,
                             0);
  }
  // template_text_insert returns a length on success, which callers expecting a plain status must
  // not see.
  return s < 0 ? s : ST_OK;
}

Status add_anonymous_heading(const GrammarCall& a, TableScratch* d, const char* class_name,
                             const std::string& text) {
  // Counted up before use, so a counter of 3 yields "^def^ttl^4^". The number stays used when a
  // later step fails.
  ++d->anonymous;
  HostString* name = nullptr;
  Status s = host_string_printf(a.part->string_pool, &name, 32, "^def^ttl^%d^", d->anonymous);
  if (s < 0) return s;
  ArgRecord create[5] = {arg_text(ARG_FAMILY, "template"), arg_text(ARG_CLASS, class_name),
                         arg_object(ARG_OUT_OBJECT, nullptr),
                         arg_handle(ARG_MEMORY_CONTEXT, a.part->memory_context),
                         arg_object(ARG_STRING_POOL, a.part->string_pool)};
  s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 5, create);
  if (s < 0) return s;
  void* object = create[2].as_ptr();
  HostString* value = intern(a.part, text.data(), static_cast<int32_t>(text.size()));
  ArgRecord attrs[4] = {arg_string(ARG_NAME, name), arg_int(ARG_VALUE_FORM, VALUE_FORM_QUOTED),
                        arg_string(ATTR_TITLE_TEXT, value),
                        arg_int(ARG_VALUE_FORM, VALUE_FORM_QUOTED)};
  object_set_attributes(object, 4, attrs);
  ArgRecord add[3] = {arg_string(0, name), arg_object(0, object), arg_yesno(ARG_IN_PLACE, true)};
  s = invoke_method(a.instance, nullptr, MID_ADD_NESTED, 3, add);
  // Until the nested add succeeds the object is this function's to destroy. After that it must be
  // left alone, even if adding the name to the list fails.
  if (s < 0) {
    destroy_object(object);
    return s;
  }
  bool added = false;
  return template_table_add_list_name(a, d, name, template_name_kind(a.name_table, name, false), 0,
                                      &added);
}

Status nested_block_end(const GrammarCall& a, const TableScratch* d, int32_t count, ArgRecord* args,
                        HostString** name, int32_t* kind) {
  // With a single word in the block head, that word is the name and there is no kind, so the id
  // stays 0. With two, the kind word is looked up to give the id.
  const DefinitionScratch& base = d->base;
  *name = base.nested_name != nullptr ? base.nested_name : base.kind_word;
  HostString* kind_word = base.nested_name != nullptr ? base.kind_word : nullptr;
  const int32_t id = kind_word != nullptr
                         ? host_id_lookup(kind_word->text, static_cast<int32_t>(kind_word->length))
                         : 0;
  // Must be asked before the parent's action runs, as it is about whether the name was known
  // beforehand.
  const bool fresh = *name != nullptr && template_name_kind(a.name_table, *name, false) == 0;
  const bool nolist = base.nolist != 0;
  *kind = 0;
  const Status s = invoke_method(a.instance, a.data->parent, MID_GRAMMAR_ACTION, count, args);
  // A nonzero kind tells the caller that a new name was defined under a known kind word. It stays
  // 0 after an error, for a name already known, or when the nolist option is set.
  if (s >= 0 && fresh && !nolist && a.context->error == 0) *kind = id;
  return s;
}

namespace {

std::string_view text_view(const HostString* s) {
  return s != nullptr ? std::string_view(s->text, s->length) : std::string_view();
}

// The nested definitions by name (the last of a name wins, as a walk of the
// chain finds it), or only those written in place: made once per list, so
// that a list of thousands of names beside thousands of nested definitions
// is not walked name by name.
std::unordered_map<std::string_view, void*> nested_by_name(const TemplatePart* part,
                                                           bool in_place_only) {
  // The keys are views into the names' own characters, not copies, so the map must not outlive the
  // nested entries' name strings.
  std::unordered_map<std::string_view, void*> out;
  for (const TemplateNestedEntry* n = part->nested; n != nullptr; n = n->next) {
    if (in_place_only && (n->in_place == 0 || n->object == nullptr)) continue;
    const auto* name = static_cast<const HostString*>(n->record.as_ptr());
    if (name == nullptr) continue;
    if (in_place_only) {
      out.emplace(text_view(name), n->object);  // the first, as in_place_nested finds it
    } else {
      out.insert_or_assign(text_view(name), n->object);
    }
  }
  return out;
}

void* find_object(const std::unordered_map<std::string_view, void*>& map, const HostString* name) {
  // Null is turned away first, since text_view would make it look like an empty name.
  if (name == nullptr) return nullptr;
  const auto it = map.find(text_view(name));
  return it != map.end() ? it->second : nullptr;
}

// The innermost open scope on this thread. Scopes link outward through outer_, and threads do not
// see each other's.
thread_local ListKindScope* g_list_kind_scope = nullptr;

}  // namespace

Status register_list_names(void* table, const TemplatePart* part, TemplateListEntry* cell,
                           int16_t kind) {
  TemplateListEntry* first = list_first(cell);
  if (first == nullptr) return ST_OK;
  const auto nested = nested_by_name(part, false);
  for (TemplateListEntry* e = first; e != nullptr;) {
    // A listed name without a nested definition is registered with a null object. If a put fails,
    // the names before it stay in the table.
    ArgRecord rec = arg_object(kind, find_object(nested, e->name));
    const Status s = template_name_table_put(table, e->name, &rec, 1);
    if (s < 0) return s;
    e = e->next == first ? nullptr : e->next;
  }
  return ST_OK;
}

Status put_name_list(void* list, const TemplatePart* part, TemplateListEntry* cell, int16_t count,
                     const char* word, int32_t indentation) {
  // An empty list writes nothing, not even its keyword or the end mark.
  if (count == 0) return ST_OK;
  Status s = put_word(list, word, std::strlen(word));
  const auto in_place = nested_by_name(part, true);
  TemplateListEntry* first = list_first(cell);
  for (TemplateListEntry* e = first; s >= 0 && e != nullptr;) {
    void* object = find_object(in_place, e->name);
    // A definition made in place is written out in full where its name would stand, so the source
    // reads back with the definition inside the list.
    s = object != nullptr ? write_object_source(object, list, indentation, SOURCE_PART_TEXT)
                          : put_word(list, entry_name(e));
    e = e->next == first ? nullptr : e->next;
  }
  if (s >= 0) s = put_mark(list, MARK_END_STATEMENT);
  return s;
}

// Works out the kinds once and answers find from them while the object lives. A kind of 0 means
// nested but in none of the lists. The keys view the names' characters, so those strings must stay
// alive as long as the scope does.
ListKindScope::ListKindScope(const void* instance, const TemplatePart* part,
                             TemplateListEntry* const* lists, const int32_t* kinds, int32_t count)
    : instance_(instance), outer_(g_list_kind_scope) {
  // The names asked about are those of the nested definitions, far fewer
  // than the names listed: only they are indexed, and the lists walked once.
  for (const TemplateNestedEntry* n = part->nested; n != nullptr; n = n->next) {
    const auto* name = static_cast<const HostString*>(n->record.as_ptr());
    if (name != nullptr) kinds_.emplace(text_view(name), 0);
  }
  for (int32_t i = 0; i < count && !kinds_.empty(); ++i) {
    TemplateListEntry* first = list_first(lists[i]);
    for (TemplateListEntry* e = first; e != nullptr;) {
      const auto it = kinds_.find(text_view(e->name));
      if (it != kinds_.end() && it->second == 0) it->second = kinds[i];  // the first list wins
      e = e->next == first ? nullptr : e->next;
    }
  }
  // Published last, when the map is complete.
  g_list_kind_scope = this;
}

ListKindScope::~ListKindScope() {
  // Restores the previous scope, so scopes must end in the reverse order of their making and on
  // the thread that made them.
  g_list_kind_scope = outer_;
}

// The innermost scope for this instance decides alone: if it lacks the name, outer ones are not
// asked. A true result may still carry kind 0, and *kind is untouched on false.
bool ListKindScope::find(const void* instance, const HostString* name, int32_t* kind) {
  for (const ListKindScope* s = g_list_kind_scope; s != nullptr; s = s->outer_) {
    if (s->instance_ != instance) continue;
    const auto it = name != nullptr ? s->kinds_.find(text_view(name)) : s->kinds_.end();
    if (it == s->kinds_.end()) return false;
    *kind = it->second;
    return true;
  }
  return false;
}

Status save_frame_begin(void* instance, const BindingData* data, int32_t count, ArgRecord* args,
                        int32_t version, void** writer, void** objects) {
  // The parent saves first, so its data precedes this class's frame in the store. The writer is
  // taken from the arguments only afterwards, and the frame opens with its tag and version.
  const Status s = invoke_method(instance, data->parent, MID_SAVE, count, args);
  if (s < 0) return s;
  if (args == nullptr || count < 2) return ST_STORE_FAILED;
  *writer = args[0].as_ptr();
  *objects = args[1].as_ptr();
  return host_store_write(*writer, "sl", TAG_FRAME_BEGIN, version);
}

Status source_begin(void* instance, const BindingData* data, int32_t count, ArgRecord* args,
                    SourceArgs* a, bool* done) {
  *done = true;
  // The flag is already true here, so a failed read also tells the caller to return at once. It
  // turns false only when the caller has source of its own to write; the head part is left wholly
  // to the parent.
  const Status s = source_args_read(count, args, a);
  if (s < 0) return s;
  if (a->part == SOURCE_PART_HEAD) {
    return invoke_method(instance, data->parent, MID_WRITE_SOURCE, count, args);
  }
  *done = false;
  return ST_OK;
}

}  // namespace qor::tmpl
