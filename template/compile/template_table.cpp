// TEMPLATE.TABLE: the list statements COLUMN, ROW, HEADER, FOOTER and CELL
// (names, groups, star pairs, numbered ranges, anonymous headers and
// footers), and the lists' source and store.
#include "template/compile/template_table.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "common/abi/store.h"
#include "common/abi/table_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "table_grammar.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_family.h"
#include "template/compile/template_shared.h"
#include "template/compile/template_template_store.h"

namespace qor::tmpl {

namespace {

// Builds and writes out the column, row, header, footer and cell lists of a table template, plus
// the star list that pairs column groups. During compilation the grammar calls
// template_table_grammar_action for each event; the TableScratch carries the current list, group
// and pending star from one event to the next. The finished lists are circular, so a walk ends
// when it is back at the first entry. Declaring names, finding a name's kind, writing source and
// saving all read these lists, and most of the methods also call the parent class for what tables
// share with other templates.
constexpr uint8_t NESTED_ASK_OWNER = 255;

// The table's part lies directly behind the TemplatePart in the same instance data, so its address
// is the start of the data plus the size of that part.
TablePart* table_part(void* instance, const BindingData* data) {
  return reinterpret_cast<TablePart*>(instance_part<uint8_t>(instance, data) +
                                      sizeof(TemplatePart));
}

int32_t list_index(int32_t kind) {
  for (int32_t i = 0; i < kTableListCount; ++i) {
    if (kTableListKinds[i] == kind) return i;
  }
  // Callers have to test for -1 before they index the lists or counts.
  return -1;
}

bool is_variable(int32_t kind) {
  return kind == KIND_DYNAMIC || kind == KIND_MVAR || kind == KIND_NMVAR;
}

Status template_table_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  const TemplateTraceScope scope(instance);
  // The table grammar is put in place before the parent's compile is invoked, so that it is there
  // when the parent runs.
  host_callback_make(reinterpret_cast<void*>(&template_table_grammar), &part->grammar_builder,
                     part->memory_context, g_module_data);
  return invoke_method(instance, data->parent, MID_COMPILE, count, args);
}

struct TableCall {
  // Built anew for each grammar event; what must survive between events belongs in the scratch
  // record d.
  GrammarCall a;
  TablePart* table;
  TableScratch* d;
};

Status add_anonymous(const TableCall& t, const std::string& text) {
  return add_anonymous_heading(t.a, t.d, t.d->keyword_id == LIST_KIND_FOOTER ? "footer" : "header",
                               text);
}

// Adds one name, clearing the star pairs when it is a COLUMN statement's first.
Status add_name(const TableCall& t, HostString* name, int32_t flag) {
  // Read before the call below, which receives the scratch record. list_action sets the marker to
  // 0 when a statement starts.
  const bool first = t.d->marker == 0;
  bool added = false;
  const Status s = template_table_add_list_name(
      t.a, t.d, name, template_name_kind(t.a.name_table, name, false), flag, &added);
  // Star pairs of an earlier COLUMN statement are dropped once a new one really adds a name; a
  // name that was not added leaves them alone.
  if (added && first && t.d->keyword_id == LIST_KIND_COLUMN) {
    list_clear(t.a.part, &t.table->lists[TABLE_LIST_STAR], &t.table->counts[TABLE_LIST_STAR]);
  }
  return s;
}

// The prefix (up to the first digit) and the number of a name of a range.
bool split_numbered(const std::string& name, std::string* prefix, int32_t* number) {
  // For "q12" the scan stops at index 1, which gives the prefix "q" and the number 12. A name
  // without a digit is refused.
  size_t i = 0;
  while (i < name.size() && (name[i] < '0' || name[i] > '9')) ++i;
  if (i == name.size()) return false;
  *prefix = name.substr(0, i);
  int32_t consumed = 0;
  return host_text_to_int(name.data() + i, static_cast<int32_t>(name.size() - i), 0, &consumed,
                          number) >= 0;
}

// Grammar errors travel in the context's error flag while the callers return ST_OK. A negative
// status would make template_table_grammar_action report it as a system failure as well.
void range_failed(const TableCall& t, bool with_message) {
  if (with_message) {
    host_tokens_message_at(t.a.context->track);
    message_issue(580, 37);
  }
  t.a.context->error = 1;
}

// A numbered range after the name just added: "-" and a second name.
Status add_range(const TableCall& t, const HostString* first) {
  void* track = t.a.context->track;
  // The token is only peeked at, so when no range follows it is still there for the grammar.
  const Token* next = host_tokens_peek(track);
  if (next == nullptr || next->kind != TK_SPECIAL || next->raw_length != 1 || next->raw[0] != '-') {
    return ST_OK;
  }
  host_tokens_next(track, 0, nullptr, 0);
  Token* second = host_tokens_next(track, 0, nullptr, 0);
  // A special character or the end of input cannot be the second name. It is put back so that the
  // grammar sees it in its normal place.
  if (second->kind == TK_SPECIAL || second->kind == TK_END) {
    host_tokens_unget(track, 0);
    range_failed(t, true);
    return ST_OK;
  }
  second->value = second->raw;
  const char* text = nullptr;
  int32_t length = 0;
  host_token_text(second, &text, &length);
  std::string p1, p2;
  int32_t n1 = 0, n2 = 0;
  if (!split_numbered(string_text(first), &p1, &n1) ||
      !split_numbered(std::string(text, static_cast<size_t>(length)), &p2, &n2)) {
    range_failed(t, false);
    return ST_OK;
  }
  // Both names need the same prefix, compared without regard to case: Q1-q3 is a range, q1-r3 is
  // not.
  if (p1.size() != p2.size() ||
      name_equal_nocase(p1.data(), static_cast<int32_t>(p1.size()), p2.data(),
                        static_cast<int32_t>(p2.size())) == 0) {
    range_failed(t, true);
    return ST_OK;
  }
  // The kind of the second name decides the flag of all the names the range generates.
  const int32_t flag = second->kind == TK_COMPOUND ? 1 : 0;
  const int32_t step = n2 < n1 ? -1 : 1;
  // The first name is already in the list, so the loop steps before it adds. c1-c3 adds c2 and c3,
  // c3-c1 adds c2 and c1, and c1-c1 adds nothing.
  for (int32_t n = n1; n != n2;) {
    n += step;
    // Generated names keep the spelling of the first prefix, so Q1-q3 gives Q2 and Q3.
    const std::string name = p1 + std::to_string(n);
    HostString* value = intern(t.a.part, name.data(), static_cast<int32_t>(name.size()));
    if (value == nullptr) return ST_NO_MEMORY;
    const Status s = add_name(t, value, flag);
    if (s < 0) return s;
    // add_name can flag a grammar error without a failing status, so both are checked before the
    // next name is made.
    if (t.a.context->error != 0) return ST_OK;
  }
  return ST_OK;
}

Status add_item(const TableCall& t) {
  const GrammarCall& a = t.a;
  const int16_t list = t.d->keyword_id;
  const bool headings = list == LIST_KIND_HEADER || list == LIST_KIND_FOOTER;
  const int16_t kind = a.token->kind;
  if (kind == TK_NAME || kind == TK_COMPOUND || kind == TK_NAME_LITERAL) {
    HostString* name = token_value(a);
    if (name == nullptr) return ST_NO_MEMORY;
    const int32_t found = template_name_kind(a.name_table, name, false);
    // In a header or footer a dynamic or macro variable is not the name of a definition. It
    // becomes an anonymous heading whose text is the reference, such as %(x).
    if (headings && is_variable(found)) return add_anonymous(t, "%(" + string_text(name) + ")");
    const Status s = add_name(t, name, kind == TK_COMPOUND ? 1 : 0);
    if (s < 0 || a.context->error != 0) return s;
    // Reached for a name that went in without an error, because it may be the start of a range.
    return add_range(t, name);
  }
  if (headings) {
    if (kind == TK_QUOTED) {
      HostString* value = token_value(a);
      if (value == nullptr) return ST_NO_MEMORY;
      return add_anonymous(t, string_text(value));
    }
    // A header or footer also takes other tokens, whose text is wrapped as a reference in the same
    // way.
    return add_anonymous(
        t, "%(" + std::string(a.token->text, static_cast<size_t>(a.token->length)) + ")");
  }
  // COLUMN, ROW and CELL take names alone; the message number tells a quoted text (38) from other
  // tokens (39).
  host_tokens_message_at(a.context->track);
  message_issue(580, kind == TK_QUOTED ? 38 : 39);
  a.context->error = 1;
  return ST_OK;
}

// A group closes: a pending star group pairs with it; a "*" after it makes
// it the pending one.
Status group_close(const TableCall& t) {
  TableScratch* d = t.d;
  TablePart* table = t.table;
  // The pair is completed before the look ahead for another star, so groups chain. For (a)*(b)*(c)
  // the close of b stores the pair a-b and then makes b pending, and the close of c stores b-c.
  if (d->pending_star != nullptr && d->group != nullptr) {
    // The first pair of a statement clears the pairs left by an earlier one. Moving the marker to
    // LIST_KIND_STAR keeps later pairs of the same statement from clearing it again.
    if (d->marker == LIST_KIND_COLUMN || d->marker == 0) {
      d->marker = LIST_KIND_STAR;
      list_clear(t.a.part, &table->lists[TABLE_LIST_STAR], &table->counts[TABLE_LIST_STAR]);
    }
    const Status s = list_append(t.a.part, &table->lists[TABLE_LIST_STAR],
                                 &table->counts[TABLE_LIST_STAR], d->pending_star, d->group, 0);
    d->pending_star = nullptr;
    if (s < 0) return s;
  }
  const Token* next = host_tokens_peek(t.a.context->track);
  if (next != nullptr && next->kind == TK_SPECIAL && next->raw_length == 1 && next->raw[0] == '*') {
    // The star is peeked at and not consumed; the group waits here until the next one closes.
    d->pending_star = d->group;
  }
  d->group = nullptr;
  return ST_OK;
}

// The first code gives the step: 1 starts a statement, 2 is an item, 3 opens or closes a group
// according to the second code.
Status list_action(const TableCall& t) {
  const GrammarCall& a = t.a;
  TableScratch* d = t.d;
  if (a.a1 == 1) {
    d->marker = 0;
    d->group = nullptr;
    d->pending_star = nullptr;
    const int32_t i = list_index(d->keyword_id);
    // The star list has no statement of its own, so it and an unknown keyword leave both pointers
    // null.
    d->cell = i >= 0 && i != TABLE_LIST_STAR ? &t.table->lists[i] : nullptr;
    d->count = i >= 0 && i != TABLE_LIST_STAR ? &t.table->counts[i] : nullptr;
    return ST_OK;
  }
  // After an error the items and groups are skipped, but the start of a statement above still
  // resets the state.
  if (a.context->error != 0) return ST_OK;
  if (a.a1 == 2) return add_item(t);
  if (a.a1 == 3 && a.a2 == 1) {
    // The group's string is what ties its columns together, both in the star pairs and when the
    // parentheses are written again.
    d->group = token_value(a);
    return d->group != nullptr ? ST_OK : ST_NO_MEMORY;
  }
  if (a.a1 == 3 && a.a2 == 2) return group_close(t);
  return ST_OK;
}

// The end of a nested DEFINE block: a new definition of a list kind joins
// its list.
Status define_end(const TableCall& t, int32_t count, ArgRecord* args) {
  HostString* name = nullptr;
  int32_t kind = 0;
  const Status s = nested_block_end(t.a, t.d, count, args, &name, &kind);
  const int32_t i = list_index(kind);
  // A block whose kind has no list here needs nothing further, so the result of nested_block_end
  // is returned as it is.
  if (s < 0 || kind == 0 || i < 0 || i == TABLE_LIST_STAR) return s;
  return list_append(t.a.part, &t.table->lists[i], &t.table->counts[i], name, nullptr, 0);
}

Status template_table_grammar_action(void* instance, const BindingData* data, int32_t,
                                     int32_t count, ArgRecord* args) {
  TableCall t{};
  Status s = ST_OK;
  // A false result means the call is already settled, and the status it left is the answer.
  if (!list_call_begin(instance, data, count, args, &t.a, &t.d, &s)) return s;
  const TemplateTraceScope scope(instance);
  t.table = table_part(instance, data);
  switch (t.a.op) {
    case 13: {
      // At most 31 characters are copied, which leaves room for the terminating null in a field of
      // 32.
      const auto n = static_cast<size_t>(std::min<int32_t>(t.a.token->raw_length, 31));
      std::memcpy(t.d->keyword, t.a.token->raw, n);
      t.d->keyword[n] = '\0';
      // This id selects the list for the events that follow, so the keyword event has to come
      // before the statement's start.
      t.d->keyword_id = static_cast<int16_t>(host_id_lookup(t.a.token->text, t.a.token->length));
      t.d->pending_star = nullptr;
      return ST_OK;
    }
    case 14:
      s = list_action(t);
      break;
    case 9:
      if (t.a.a1 == 3) {
        s = define_end(t, count, args);
        break;
      }
      // For this operation the table handles the code 3 alone, the end of a nested block.
      return invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
    default:
      return invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  }
  if (s < 0) {
    // Failures of the table's own steps are reported here and also stop the grammar. Calls handed
    // to the parent return directly and do not pass this point.
    host_status_report(nullptr, s);
    t.a.context->error = 1;
  }
  return s;
}

bool any_list(const TablePart* table) {
  for (int32_t i = 0; i < kTableListCount; ++i) {
    if (table->counts[i] != 0) return true;
  }
  return false;
}

Status template_table_plain_text(void* instance, const BindingData* data, int32_t, int32_t count,
                                 ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  // The result is set to a null string first, so it is defined even if the parent does not fill it
  // in.
  args[0] = arg_string(0, nullptr);
  invoke_method(instance, data->parent, MID_PLAIN_TEXT, count, args);
  // A table with any list, even just star pairs, is more than plain text, so the parent's answer
  // is discarded.
  if (any_list(table_part(instance, data))) args[0] = arg_string(0, nullptr);
  return ST_OK;
}

Status template_table_declare_names(void* instance, const BindingData* data, int32_t, int32_t count,
                                    ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  Status s = invoke_method(instance, data->parent, MID_DECLARE_NAMES, count, args);
  if (s < 0 || args == nullptr || count < 1) return s;
  auto* part = instance_part<TemplatePart>(instance, data);
  TablePart* table = table_part(instance, data);
  // The counter lives in the scratch record, which a loaded table may lack.
  auto* d = static_cast<TableScratch*>(template_scratch(part));
  if (d == nullptr) return ST_NO_MEMORY;
  // The loop stops at the star list, whose entries are pairs of groups and not names to declare.
  for (int32_t i = 0; s >= 0 && i < TABLE_LIST_STAR; ++i) {
    s = register_list_names(args[0].as_ptr(), part, table->lists[i], kTableListKinds[i]);
  }
  // The headers' result goes into the footers' call, so both lists share one counter, and headings
  // added later continue from it.
  int32_t n = anonymous_number(table->lists[TABLE_LIST_HEADER], 0);
  n = anonymous_number(table->lists[TABLE_LIST_FOOTER], n);
  d->anonymous = static_cast<int16_t>(n);
  return s;
}

// The lists 2330 searches for a name, in order.
constexpr int32_t kListKindOrder[] = {TABLE_LIST_COLUMN, TABLE_LIST_ROW, TABLE_LIST_CELL,
                                      TABLE_LIST_HEADER, TABLE_LIST_FOOTER};

Status template_table_list_kind(void* instance, const BindingData* data, int32_t, int32_t count,
                                ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  const auto* name = static_cast<const HostString*>(args[0].as_ptr());
  TablePart* table = table_part(instance, data);
  int32_t kind = 0;
  // While source is being written, the scope that template_table_write_source opened may answer
  // first. Otherwise the lists are searched.
  if (!ListKindScope::find(instance, name, &kind)) {
    for (int32_t i : kListKindOrder) {
      // The first list that holds the name wins: a name in both the column and the cell list is
      // reported as a column. If no list has it, the kind stays 0.
      if (name != nullptr && list_holds(table->lists[i], name)) {
        kind = kTableListKinds[i];
        break;
      }
    }
  }
  // The same argument carries the name in and the kind out, so the name has to be read before this
  // line.
  args[0] = arg_int(0, kind);
  return ST_OK;
}

// Groups are compared by their text when they are different string objects. No group matches only
// no group.
bool same_group(const HostString* a, const HostString* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return a->length == b->length && std::memcmp(a->text, b->text, a->length) == 0;
}

Status put_column_list(void* list, TablePart* table) {
  if (table->counts[TABLE_LIST_COLUMN] == 0) return ST_OK;
  Status s = put_word(list, "column", 6);
  const HostString* open = nullptr;
  TemplateListEntry* stars = table->lists[TABLE_LIST_STAR];
  // The star entries were appended in the order the pairs closed, so one position moving along
  // with the columns is enough to place the stars.
  TemplateListEntry* star = list_first(stars);
  TemplateListEntry* first = list_first(table->lists[TABLE_LIST_COLUMN]);
  for (TemplateListEntry* e = first; s >= 0 && e != nullptr;) {
    // A change of group closes the open parentheses before the next column is written, also when
    // that column has no group.
    if (open != nullptr && !same_group(open, e->group)) {
      s = put_mark(list, MARK_JOIN);
      if (s >= 0) s = put_word(list, ")", 1);
      open = nullptr;
    }
    if (s >= 0 && e->group != nullptr && open == nullptr) {
      // A star entry's name is the left group and its group the right one, so the star goes in
      // front of the group now opening. Columns a and b in one group, c in a second and the pair
      // of both give (a b) * (c).
      if (star != nullptr && same_group(star->group, e->group)) {
        s = put_word(list, "*", 1);
        // A pair is used once; after the last one the position becomes null and no more stars are
        // written.
        star = star->next == list_first(stars) ? nullptr : star->next;
      }
      if (s >= 0) s = put_word(list, "(", 1);
      if (s >= 0) s = put_mark(list, MARK_JOIN);
      open = e->group;
    }
    if (s >= 0) s = put_word(list, entry_name(e));
    e = e->next == first ? nullptr : e->next;
  }
  // The loop closes a group when a later column differs, so a group that reaches the end of the
  // list is closed here.
  if (s >= 0 && open != nullptr) {
    s = put_mark(list, MARK_JOIN);
    if (s >= 0) s = put_word(list, ")", 1);
  }
  if (s >= 0) s = put_mark(list, MARK_END_STATEMENT);
  return s;
}

Status template_table_write_source(void* instance, const BindingData* data, int32_t, int32_t count,
                                   ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  SourceArgs a;
  bool done = false;
  Status s = source_begin(instance, data, count, args, &a, &done);
  if (done) return s;
  auto* part = instance_part<TemplatePart>(instance, data);
  TablePart* table = table_part(instance, data);
  // The columns have a writer of their own because of groups and stars; the other four lists share
  // put_name_list.
  s = put_column_list(a.list, table);
  if (s >= 0) {
    s = put_name_list(a.list, part, table->lists[TABLE_LIST_ROW], table->counts[TABLE_LIST_ROW],
                      "row", a.indentation);
  }
  if (s >= 0) {
    s = put_name_list(a.list, part, table->lists[TABLE_LIST_HEADER],
                      table->counts[TABLE_LIST_HEADER], "header", a.indentation);
  }
  if (s >= 0) {
    s = put_name_list(a.list, part, table->lists[TABLE_LIST_FOOTER],
                      table->counts[TABLE_LIST_FOOTER], "footer", a.indentation);
  }
  if (s >= 0) {
    s = put_name_list(a.list, part, table->lists[TABLE_LIST_CELL], table->counts[TABLE_LIST_CELL],
                      "cell", a.indentation);
  }
  if (s < 0) return s;
  part->nested_switch = NESTED_ASK_OWNER;
  TemplateListEntry* lists[std::size(kListKindOrder)];
  int32_t kinds[std::size(kListKindOrder)];
  for (size_t i = 0; i < std::size(kListKindOrder); ++i) {
    lists[i] = table->lists[kListKindOrder[i]];
    kinds[i] = kTableListKinds[kListKindOrder[i]];
  }
  // A named object, so that it lasts until the parent's call has returned; a temporary would end
  // at the semicolon. The lists and kinds arrays are locals of this function and remain valid just
  // as long.
  const ListKindScope kinds_of_names(instance, part, lists, kinds,
                                     static_cast<int32_t>(std::size(kListKindOrder)));
  return invoke_method(instance, data->parent, MID_WRITE_SOURCE, count, args);
}

Status template_table_save(void* instance, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  void* writer = nullptr;
  void* objects = nullptr;
  Status s =
      save_frame_begin(instance, data, count, args, host_store_version() + 1, &writer, &objects);
  TablePart* table = table_part(instance, data);
  for (int32_t i = 0; s >= 0 && i < kTableListCount; ++i) {
    // An empty list leaves no record, not even a zero count.
    if (table->counts[i] == 0) continue;
    s = host_store_write(writer, "ss", kTableListKinds[i], table->counts[i]);
    TemplateListEntry* first = list_first(table->lists[i]);
    for (TemplateListEntry* e = first; s >= 0 && e != nullptr;) {
      int32_t index = 0;
      s = host_store_object_index(objects, e->name, &index, 1);
      if (s >= 0) {
        // The first field tells whether a group index follows the record. A grouped entry is
        // stored as 1, flag, name index and then the group index, an ungrouped one as 0, flag,
        // name index.
        s = host_store_write(writer, "ssi", static_cast<int16_t>(e->group != nullptr ? 1 : 0),
                             static_cast<int16_t>(e->flag != 0 ? 1 : 0), index);
      }
      if (s >= 0 && e->group != nullptr) {
        s = host_store_object_index(objects, e->group, &index, 1);
        if (s >= 0) s = host_store_write(writer, "i", index);
      }
      // The list is circular, so reaching the first entry again ends it; without this test the
      // loop would not stop.
      e = e->next == first ? nullptr : e->next;
    }
  }
  if (s >= 0) s = host_store_write(writer, "s", TAG_FRAME_END);
  return s < 0 ? ST_STORE_FAILED : ST_OK;
}

constexpr MethodSpec kMethods[] = {
    {MID_COMPILE, &template_table_compile},
    {MID_GRAMMAR_ACTION, &template_table_grammar_action},
    {MID_PLAIN_TEXT, &template_table_plain_text},
    {MID_DECLARE_NAMES, &template_table_declare_names},
    {MID_LIST_KIND, &template_table_list_kind},
    {MID_WRITE_SOURCE, &template_table_write_source},
    {MID_SAVE, &template_table_save},
};

}  // namespace

Status template_table_define_class(ClassRequest* request) {
  // Static storage keeps the specification valid after the call returns.
  static constexpr ClassSpec kSpec = host_template_completion(kMethods);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
