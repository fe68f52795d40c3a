/*
 * Writes a compiled base template out in two forms, binary store records and a list of source
 * words and marks, and also answers whether a template is no more than plain text. Storing opens a
 * member and a string table, sends the save message to the instance and then finishes the table;
 * the frame itself is a run of tagged sections in a fixed order. Source is written in two calls,
 * head and then body, and the body call ends by asking the instance for its attribute statements.
 * Nested templates are reached from their owner's list by the same save and write-source messages,
 * so both forms recurse through the tree. Both read the lists and switch bits of the TemplatePart,
 * and the counts in the store must agree with the filters of the loops that write the entries.
 */
#include "template/compile/template_template_store.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/store.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "template/compile/template_shared.h"
#include "template/compile/template_text_blocks.h"

namespace qor::tmpl {

namespace {

// Attribute keys.
constexpr int16_t KEY_NAME = 138;
constexpr int16_t KEY_PLAIN_TEXT = 233;
constexpr int16_t KEY_LABEL_TEXT = 620;
constexpr int16_t KEY_UNSTORED = 784;
constexpr int16_t KEY_IDENTIFIER = 5538;
constexpr int16_t KEY_SINGLE_QUOTED = 103;
constexpr int16_t KEY_JUST = 273;
constexpr int16_t KEY_VJUST = 274;

// Parts of a definition that 1810 writes.
constexpr int32_t PART_HEAD = 596;
// The writer compares with PART_HEAD alone, so another value than that gives the body.
constexpr int32_t PART_BODY = 0;

// A value of nested_switch. With 0 the kind word is written in a nested header, with 255 the
// owner's lists decide, and with other values it is left out.
constexpr uint8_t NESTED_ASK_OWNER = 255;
// Inclusive: put_switches runs from 1 up to and including this number.
constexpr int32_t kLastSwitch = 229;

// Brackets a method with two trace messages; the destructor covers the early returns too. The
// trace byte is read afresh at both ends, so the pair is incomplete if tracing is switched in
// between. Only the lowest bit counts: 3 traces, 2 does not, and a null pointer means off.
struct Trace {
  const TemplatePart* part;
  explicit Trace(const TemplatePart* p) : part(p) {
    if (traced()) host_trace_printf("Entered.");
  }
  ~Trace() {
    if (traced()) host_trace_printf("Exited.");
  }
  bool traced() const { return part->trace_byte != nullptr && (*part->trace_byte & 1) != 0; }
};

int32_t list_count(const DeclarationEntry* e) {
  int32_t n = 0;
  for (; e != nullptr; e = e->next) ++n;
  return n;
}

// Store records refer to strings by their index in the shared table and do not hold the text
// itself.
int32_t object_index(void* table, const void* value) {
  int32_t index = 0;
  host_store_object_index(table, value, &index, 1);
  return index;
}

// --- the base frame (183)

Status save_declaration_value(void* writer, void* table, const DeclarationEntry& e) {
  // The caller has just written value_kind, which tells a reader whether a long, a double or a
  // string index follows. For other kinds nothing follows.
  switch (e.value_kind) {
    case DECL_VALUE_INTEGER:
      return host_store_write(writer, "l", e.value.i32);
    case DECL_VALUE_DOUBLE:
      return host_store_write(writer, "d", e.value.dbl);
    case DECL_VALUE_STRING:
      return host_store_write(writer, "i", object_index(table, e.value.string));
    default:
      return ST_OK;
  }
}

// Writes one tag, three counts and then the entries of the three lists with nothing between them,
// so only the counts show where a list ends. With counts 2, 0, 1 the first two entries are dynamic
// and the third is nmvar. When the lists are empty not even the tag is written.
Status save_declarations(void* writer, void* table, const DefinitionScratch* scratch) {
  if (scratch == nullptr) return ST_OK;
  const DeclarationEntry* lists[3] = {scratch->dynamic_list, scratch->mvar_list,
                                      scratch->nmvar_list};
  if (lists[0] == nullptr && lists[1] == nullptr && lists[2] == nullptr) return ST_OK;
  Status s = host_store_write(writer, "siii", TAG_DECLARATIONS, list_count(lists[0]),
                              list_count(lists[1]), list_count(lists[2]));
  for (const DeclarationEntry* list : lists) {
    for (const DeclarationEntry* e = list; s >= 0 && e != nullptr; e = e->next) {
      // An entry is its name index, its label index, the value kind and then the value, if it has
      // one.
      s = host_store_write(writer, "ii", object_index(table, e->name),
                           object_index(table, e->label));
      if (s >= 0) s = host_store_write(writer, "i", e->value_kind);
      if (s >= 0) s = save_declaration_value(writer, table, *e);
    }
  }
  return s;
}

// A rule list is written only when it exists, after its own tag, so the tag alone tells a reader
// which of the two lists follows.
Status save_rules(void* writer, void* table, const TemplatePart* part) {
  Status s = ST_OK;
  if (part->translate_rules != nullptr) {
    s = host_store_write(writer, "s", TAG_TRANSLATE);
    if (s >= 0)
      s = host_rule_list_store(part->translate_rules, part->memory_context, writer, table);
  }
  if (s >= 0 && part->cellstyle_rules != nullptr) {
    s = host_store_write(writer, "s", TAG_CELLSTYLE);
    if (s >= 0)
      s = host_rule_list_store(part->cellstyle_rules, part->memory_context, writer, table);
  }
  return s;
}

// The in-place code of a nested template of family TEMPLATE, else 0.
int16_t in_place_code(const void* object) {
  const char *family = nullptr, *name = nullptr;
  int32_t family_length = 0, name_length = 0;
  // A failed class lookup gives 0, the same answer as for a class of another family or one that is
  // not in the table.
  if (host_object_class_name(object, &family, &family_length, &name, &name_length) < 0) return 0;
  if (name_equal_nocase(family, family_length, "TEMPLATE", 8) == 0) return 0;
  for (int16_t i = 0; i < static_cast<int16_t>(kInPlaceTemplateClassCount); ++i) {
    const char* c = kInPlaceTemplateClasses[i];
    if (name_equal_nocase(name, name_length, c, static_cast<int32_t>(std::strlen(c))) != 0) {
      // Shifted by one so that 0 stays free for "not in place": the first class in the table gives
      // -1 and the third gives -3.
      return static_cast<int16_t>(-1 - i);
    }
  }
  return 0;
}

// The code goes first because it decides what follows. After 0 the host writes the object; after a
// negative code the object writes its own records into the same member through its save method.
Status save_nested_object(void* writer, void* table, void* object) {
  const int16_t code = in_place_code(object);
  Status s = host_store_write(writer, "s", code);
  if (s < 0) return s;
  if (code == 0) return host_store_write_object(writer, object, table);
  ArgRecord args[2] = {arg_handle(0, writer), arg_handle(0, table)};
  return invoke_method(object, nullptr, MID_SAVE, 2, args);
}

// Relinks the entries in place, so A, B, C becomes C, B, A and the old head is now the tail. The
// caller must store the returned head, or it keeps only the last entry.
TemplateNestedEntry* reversed(TemplateNestedEntry* head) {
  TemplateNestedEntry* out = nullptr;
  while (head != nullptr) {
    TemplateNestedEntry* next = head->next;
    head->next = out;
    out = head;
    head = next;
  }
  return out;
}

Status save_nested(void* writer, void* table, TemplatePart* part) {
  Status s = host_store_write(writer, "s", TAG_NESTED);
  const bool reverse =
      part->class_flags != nullptr && (*part->class_flags & TEMPLATE_FLAG_REVERSE_NESTED) != 0;
  // The list itself is turned round for the writing and turned back after the loop. The loop has
  // no return inside, so the order is restored also when a write fails; an early return added here
  // would leave the owner's list reversed.
  if (reverse) part->nested = reversed(part->nested);
  for (TemplateNestedEntry* e = part->nested; s >= 0 && e != nullptr; e = e->next) {
    // The parent can stand in its child's list. Following it would lead back up the tree, and
    // count_entries leaves it out as well, so the written count stays right.
    if (e->object == part->parent_template) continue;
    s = host_store_write_value(writer, &e->record, table);
    if (s >= 0) s = host_store_write(writer, "s", e->in_place);
    if (s >= 0) s = save_nested_object(writer, table, e->object);
  }
  if (reverse) part->nested = reversed(part->nested);
  return s;
}

Status save_references(void* writer, void* table, const TemplatePart* part) {
  Status s = host_store_write(writer, "s", TAG_REFERENCES);
  for (const TemplateRefEntry* e = part->references; s >= 0 && e != nullptr; e = e->next) {
    // The same test as in count_entries; the two must change together, or the stored count no
    // longer fits the records.
    if (e->hidden == 0) s = host_store_write_value(writer, &e->record, table);
  }
  return s;
}

// The frame keeps values and template objects; pointers, handles and host
// collections held in attributes belong to the class groups that know their
// layout (an array and its count, a list of values).
bool attribute_stored(const ArgRecord& r) {
  switch (r.type) {
    case AT_POINTER:
    case AT_HANDLE:
    case AT_BUFFER:
      return false;
    case AT_OBJECT: {
      // A null object has no class to ask for and is kept as a plain value.
      if (r.as_ptr() == nullptr) return true;
      const char* family = nullptr;
      int32_t family_length = 0;
      const char* name = nullptr;
      int32_t name_length = 0;
      if (host_object_class_name(r.as_ptr(), &family, &family_length, &name, &name_length) < 0) {
        return false;
      }
      // The length is compared first, so memcmp does not read past a shorter family name. Unlike
      // in in_place_code, the case must match.
      return family_length == 8 && std::memcmp(family, "TEMPLATE", 8) == 0;
    }
    default:
      return true;
  }
}

Status save_attributes(void* writer, void* table, const TemplatePart* part) {
  Status s = host_store_write(writer, "s", TAG_ATTRIBUTES);
  for (const TemplateAttrEntry* e = part->attributes; s >= 0 && e != nullptr; e = e->next) {
    // Must stay the same filter as in count_entries, because the number of records was written
    // ahead of them.
    if (e->hidden != 0 || !attribute_stored(e->record)) continue;
    s = host_store_write_value(writer, &e->record, table);
    // Only string values are followed by their form. A reader has to look at the type of the value
    // before it knows whether to take this extra integer.
    if (s >= 0 && e->record.type == AT_STRING) s = host_store_write(writer, "i", e->value_form);
  }
  return s;
}

struct Counts {
  int32_t attributes = 0, references = 0, nested = 0;
};

// Applies the filters of the three save functions ahead of them. With three attributes, one hidden
// and one of type AT_POINTER, the count is 1, and save_attributes writes one record.
Counts count_entries(const TemplatePart* part) {
  Counts c;
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    if (e->hidden == 0 && attribute_stored(e->record)) ++c.attributes;
  }
  for (const TemplateRefEntry* e = part->references; e != nullptr; e = e->next) {
    if (e->hidden == 0) ++c.references;
  }
  for (const TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
    if (e->object != part->parent_template) ++c.nested;
  }
  return c;
}

// The definition's NOTES statement, kept under a hidden key.
const TemplateAttrEntry* notes_entry(const TemplatePart* part) {
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    if (e->record.key == ARG_NOTES && e->record.type == AT_STRING &&
        e->record.as_ptr() != nullptr) {
      return e;
    }
  }
  return nullptr;
}

// Hidden entries are left out of the attribute records, so NOTES have a
// record of their own: "si" the tag, the text's index.
Status save_notes(void* writer, void* table, const TemplatePart* part) {
  const TemplateAttrEntry* notes = notes_entry(part);
  // Notes that are not hidden already go out with the ordinary attributes, so writing them here
  // too would store them twice.
  if (notes == nullptr || notes->hidden == 0) return ST_OK;
  return host_store_write(writer, "si", TAG_NOTES, object_index(table, notes->record.as_ptr()));
}

// Writes the sections in a fixed order, and the first failure stops the later ones. The switch
// bytes are always there, once for the values and once for which switches were set; the notes,
// declarations, rules and counted entries appear only when there is something to write, so a
// reader must go by the tags.
Status save_frame(void* writer, void* table, TemplatePart* part) {
  Status s = host_store_write(writer, "sl s*c s*c", TAG_FRAME_BEGIN, host_store_version() + 1,
                              TAG_SWITCH_VALUES, kTemplateSwitchBytes, part->switch_values,
                              TAG_SWITCH_SET, kTemplateSwitchBytes, part->switch_set);
  if (s >= 0) s = save_notes(writer, table, part);
  if (s >= 0) s = save_declarations(writer, table, part->scratch);
  if (s >= 0) s = save_rules(writer, table, part);
  const Counts c = count_entries(part);
  // With no entries of the three sorts the counts record is left out altogether. With 0
  // attributes, 2 references and 1 nested template it holds 0, 2, 1, and no attribute section
  // follows.
  if (s >= 0 && (c.attributes != 0 || c.references != 0 || c.nested != 0)) {
    s = host_store_write(writer, "siii", TAG_COUNTS, c.attributes, c.references, c.nested);
  }
  // The sections do not follow the order of the counts: nested templates come first, then
  // references, then attributes.
  if (s >= 0 && c.nested > 0) s = save_nested(writer, table, part);
  if (s >= 0 && c.references > 0) s = save_references(writer, table, part);
  if (s >= 0 && c.attributes > 0) s = save_attributes(writer, table, part);
  if (s >= 0) s = host_store_write(writer, "s", TAG_FRAME_END);
  return s;
}

// --- source tokens

Status put_record(void* list, ArgRecord record) {
  // The record is taken by value because the method call needs one it may change; the caller's own
  // record stays as it was.
  return invoke_method(list, nullptr, MID_PUT, 1, &record);
}
Status put_word(void* list, const char* text, size_t length) {
  return put_record(list, arg_text(0, text, static_cast<uint32_t>(length)));
}
Status put_word(void* list, const std::string& text) {
  return put_word(list, text.data(), text.size());
}
// Marks go into the list as integers and words as text. put_block_end relies on this difference to
// recognise a mark.
Status put_mark(void* list, int32_t marker) {
  return put_record(list, arg_int(0, marker));
}

std::string lower(const char* text, size_t length) {
  std::string out(text, length);
  host_text_lower(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

// A null string gives an empty one, so callers need no test of their own.
std::string string_text(const void* value) {
  const auto* s = static_cast<const HostString*>(value);
  return s != nullptr ? std::string(s->text, s->length) : std::string();
}

std::string quoted(const std::string& text, int32_t mode) {
  return template_quoted(text, mode);
}

// Names that can stand as they are go out bare; the rest become name literals.
std::string name_text(const std::string& name) {
  const bool literal = host_text_needs_quotes(name.data(), static_cast<int32_t>(name.size())) != 0;
  return literal ? quoted(name, QUOTE_NAME) : name;
}

// An attribute that no statement names (one a class sets itself, such as
// the view family of a graph) is not written as source.
bool has_keyword(int32_t id) {
  const char* text = nullptr;
  int32_t length = 0;
  return host_id_name(id, &text, &length) >= 0 && text != nullptr && length > 0;
}

// An id without a name comes out as its digits, so 233 would give "233". Attributes are tested
// with has_keyword beforehand; references and switches rely on this fallback.
std::string id_name(int32_t id) {
  const char* text = nullptr;
  int32_t length = 0;
  if (host_id_name(id, &text, &length) < 0 || text == nullptr) return std::to_string(id);
  return lower(text, static_cast<size_t>(length));
}

// Takes the notes whether they are hidden or not, unlike save_notes.
Status put_notes(void* list, const TemplatePart* part) {
  const TemplateAttrEntry* notes = notes_entry(part);
  if (notes == nullptr) return ST_OK;
  Status s = put_word(list, "notes", 5);
  if (s >= 0) s = put_word(list, quoted(string_text(notes->record.as_ptr()), QUOTE_DOUBLE));
  if (s >= 0) s = put_mark(list, MARK_END_STATEMENT);
  return s;
}

Status put_declaration_value(void* list, const DeclarationEntry& e) {
  switch (e.value_kind) {
    case DECL_VALUE_INTEGER:
      return put_word(list, std::to_string(e.value.i32));
    case DECL_VALUE_DOUBLE:
      return template_put_number(e.value.dbl, list);
    default:
      return put_word(list, quoted(string_text(e.value.string), QUOTE_DOUBLE));
  }
}

// The list holds the newest declaration first; the statement names them
// oldest first, so that compiling it again builds the same list.
Status put_declarations(void* list, const char* keyword, const DeclarationEntry* head) {
  if (head == nullptr) return ST_OK;
  std::vector<const DeclarationEntry*> order;
  for (const DeclarationEntry* e = head; e != nullptr; e = e->next) order.push_back(e);
  std::reverse(order.begin(), order.end());
  Status s = put_word(list, keyword, std::strlen(keyword));
  for (size_t i = 0; s >= 0 && i < order.size(); ++i) {
    const DeclarationEntry& e = *order[i];
    // A labelled declaration starts a block of its own. Its parts follow in the order name, "=",
    // value, label.
    if (e.label != nullptr) s = put_mark(list, MARK_BLOCK);
    if (s >= 0) s = put_word(list, string_text(e.name));
    // Kind 0 means that no value was given, so the "=" is left out too.
    if (s >= 0 && e.value_kind != 0) {
      s = put_word(list, "=", 1);
      if (s >= 0) s = put_declaration_value(list, e);
    }
    if (s >= 0 && e.label != nullptr) s = put_word(list, string_text(e.label));
    // The block after a label is closed only when an unlabelled declaration follows, since a
    // labelled one puts its own mark first. For a and b with labels and c without, marks stand
    // before a, before b and after the label of b.
    if (s >= 0 && e.label != nullptr && i + 1 < order.size() && order[i + 1]->label == nullptr) {
      s = put_mark(list, MARK_BLOCK);
    }
  }
  if (s >= 0) s = put_mark(list, MARK_END_STATEMENT);
  return s;
}

Status put_head(void* list, const TemplatePart* part) {
  Status s = put_notes(list, part);
  const DefinitionScratch* d = part->scratch;
  // Without a scratch record the head consists of the notes alone.
  if (s >= 0 && d != nullptr) s = put_declarations(list, "dynamic", d->dynamic_list);
  if (s >= 0 && d != nullptr) s = put_declarations(list, "mvar", d->mvar_list);
  if (s >= 0 && d != nullptr) s = put_declarations(list, "nmvar", d->nmvar_list);
  return s;
}

Status put_rules(void* list, const char* keyword, void* rules, const TemplatePart* part,
                 int32_t indentation) {
  if (rules == nullptr) return ST_OK;
  Status s = put_word(list, keyword, std::strlen(keyword));
  if (s >= 0) {
    // The host writes the rules themselves into the list; only the keyword and the closing mark
    // come from here.
    s = host_rule_list_source(part->memory_context, rules, list, part->string_pool, indentation);
  }
  if (s >= 0) s = put_mark(list, MARK_END_STATEMENT);
  return s;
}

// An attribute of a nested object: false when it has none of that type.
bool object_attribute(void* object, int16_t key, uint8_t type, ArgRecord* out) {
  *out = arg_empty(key);
  // The out record is overwritten even when the answer is false, so a caller must not use it then.
  // put_define_header puts a null name in its place.
  return object_get_attributes(object, 1, out) >= 0 && out->type == type;
}

std::string kind_word(void* object) {
  ArgRecord r;
  // Asks for the kind word first, then for the kind text, and falls back to the class name. The
  // second question is asked only if the first fails, so the record holds the answer that was
  // accepted.
  if (object_attribute(object, ARG_KIND_WORD, AT_TEXT, &r) ||
      object_attribute(object, ARG_KIND_TEXT, AT_TEXT, &r)) {
    return lower(r.text(), r.text_length());
  }
  const char *family = nullptr, *name = nullptr;
  int32_t family_length = 0, name_length = 0;
  host_object_class_name(object, &family, &family_length, &name, &name_length);
  return lower(name, static_cast<size_t>(name_length));
}

// The owner's answer (in argument 0) whether one of its lists holds the name.
Status in_owner_list(void* instance, void* name, bool* out) {
  // Argument 0 carries the name in and the answer out. If it does not come back as an integer, the
  // name counts as not listed.
  ArgRecord args[2] = {arg_string(0, name), arg_int(0, 0)};
  Status s = invoke_method(instance, nullptr, MID_LIST_KIND, 2, args);
  *out = s >= 0 && args[0].type == AT_INT && args[0].as_int() != 0;
  return s;
}

Status last_item(void* list, int32_t* out_index, ArgRecord* out) {
  ArgRecord count = arg_int(0, 0);
  Status s = invoke_method(list, nullptr, MID_COUNT, 1, &count);
  if (s < 0) return s;
  *out_index = count.as_int();
  // The count serves as the index of the last item, so positions start at 1: in a list of 12 items
  // this fetches item 12.
  ArgRecord get[2] = {arg_int(ARG_INDEX, *out_index), arg_empty(ARG_ITEM)};
  s = invoke_method(list, nullptr, MID_GET, 2, get);
  *out = get[1];
  return s;
}

// The closing of a DEFINE block, unless the nested writer's last item says
// that no END follows.
Status put_block_end(void* list) {
  int32_t index = 0;
  ArgRecord last;
  Status s = last_item(list, &index, &last);
  if (s < 0) return s;
  // Must run directly after the nested body was written, because it judges by the last item in the
  // list. The mark is replaced where it stands, so the statement still ends but no "end" is added.
  if (last.type == AT_INT && last.as_int() == MARK_NO_END) {
    ArgRecord replace[2] = {arg_int(ARG_INDEX, index), arg_int(0, MARK_END_STATEMENT)};
    return invoke_method(list, nullptr, MID_REPLACE, 2, replace);
  }
  s = put_mark(list, MARK_BEFORE_END);
  if (s >= 0) s = put_word(list, "end", 3);
  if (s >= 0) s = put_mark(list, MARK_END_STATEMENT);
  return s;
}

// "define kind name;". An anonymous definition is written the same way,
// under the name it was given ("^^tmpl^^N", as a name literal), which
// compiles back to the same nested definition.
Status put_define_header(void* instance, void* list, const TemplatePart* part, void* object) {
  ArgRecord name;
  // A loaded object whose name is no string value (damaged records) has none.
  if (!object_attribute(object, KEY_NAME, AT_STRING, &name)) name = arg_string(KEY_NAME, nullptr);
  Status s = put_mark(list, MARK_BLOCK);
  if (s >= 0) s = put_word(list, "define", 6);
  bool listed = false;
  // Three outcomes are possible. Switch 0 gives "define kind name;". Switch 255 gives "define
  // name;" when the owner lists the name and "define kind name / nolist;" when it does not. Other
  // values give "define name;".
  bool write_kind = part->nested_switch == 0;
  if (s >= 0 && part->nested_switch == NESTED_ASK_OWNER) {
    s = in_owner_list(instance, name.as_ptr(), &listed);
    write_kind = !listed;
  }
  if (s >= 0 && write_kind) s = put_word(list, kind_word(object));
  if (s >= 0) s = put_word(list, name_text(string_text(name.as_ptr())));
  if (s >= 0 && part->nested_switch == NESTED_ASK_OWNER && !listed) {
    s = put_word(list, "/", 1);
    if (s >= 0) s = put_word(list, "nolist", 6);
  }
  if (s >= 0) s = put_mark(list, MARK_END_STATEMENT);
  if (s >= 0) s = put_mark(list, MARK_HEADER_END);
  return s;
}

// A text block's element stands under its keyword alone ("p", "h", "list",
// "item"); its own writer goes on from there.
Status put_element_header(void* list, void* object) {
  std::string word = kind_word(object);
  // Only these two class words have a shorter statement form; the others pass through as they are.
  if (word == "paragraph") word = "p";
  if (word == "heading") word = "h";
  Status s = put_word(list, word);
  if (s >= 0) s = put_mark(list, MARK_END_STATEMENT);
  if (s >= 0) s = put_mark(list, MARK_HEADER_END);
  return s;
}

Status write_object_source(void* object, void* list, int32_t indentation, int32_t part_number) {
  // The three arguments go by position: list, indentation, part. This is the order in which
  // template_base_write_source reads them.
  ArgRecord args[3] = {arg_object(0, list), arg_int(0, indentation), arg_int(0, part_number)};
  return invoke_method(object, nullptr, MID_WRITE_SOURCE, 3, args);
}

Status put_nested(void* instance, void* list, const TemplatePart* part, int32_t indentation) {
  Status s = ST_OK;
  for (const TemplateNestedEntry* e = part->nested; s >= 0 && e != nullptr; e = e->next) {
    // In-place entries are passed over here although save_nested stores them. The parent is passed
    // over for the same reason as there.
    if (e->object == nullptr || e->in_place != 0 || e->object == part->parent_template) continue;
    s = text_element(e->object) ? put_element_header(list, e->object)
                                : put_define_header(instance, list, part, e->object);
    // Head before body: notes and declarations have to stand ahead of the rules, nested
    // definitions and attributes.
    if (s >= 0) s = write_object_source(e->object, list, indentation, PART_HEAD);
    if (s >= 0) s = write_object_source(e->object, list, indentation, PART_BODY);
    if (s >= 0) s = put_block_end(list);
  }
  return s;
}

// --- attribute statements (4797)

struct AttributeArgs {
  void* list = nullptr;
  int32_t indentation = 0;
  // In inline mode StatementWriter drops its marks and puts the lead, if there is one, before the
  // first word.
  bool inline_mode = false;
  // Points into memory of the caller, as lead does too, so this struct must not outlive the method
  // call.
  ArgRecord* leave_out = nullptr;
  int32_t leave_out_count = 0;
  const ArgRecord* lead = nullptr;
};

AttributeArgs read_attribute_args(int32_t count, ArgRecord* args) {
  AttributeArgs a;
  // A missing list stays null, which template_base_write_attributes then refuses.
  if (count >= 1) a.list = args[0].as_ptr();
  if (count >= 2) a.indentation = args[1].as_int();
  for (int32_t i = 2; i < count; ++i) {
    if (args[i].key == ARG_NESTED_FLAG) a.inline_mode = args[i].as_int() != 0;
    if (args[i].key == ARG_LEAVE_OUT && args[i].type == AT_REF) {
      a.leave_out = static_cast<ArgRecord*>(args[i].address);
      // The length of this reference counts argument records, not bytes. A null address forces it
      // to 0, so left_out has nothing to walk through.
      a.leave_out_count = a.leave_out != nullptr ? static_cast<int32_t>(args[i].length) : 0;
    }
    if (args[i].key == ARG_INLINE_LEAD && args[i].type == AT_TEXT) a.lead = &args[i];
  }
  return a;
}

// The records in the leave-out list carry the unwanted attribute ids as their integer values.
bool left_out(const AttributeArgs& a, int32_t key) {
  ArgScan scan(a.leave_out_count, a.leave_out);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->as_int() == key) return true;
  }
  return false;
}

bool is_name(const std::string& text) {
  return host_text_needs_quotes(text.data(), static_cast<int32_t>(text.size())) == 0;
}

std::string reference_name(const ArgRecord& r) {
  // The reference points to another argument record, and that one holds the name. If either of the
  // two is null, "_undef_" is written in its place.
  const auto* inner = static_cast<const ArgRecord*>(r.address);
  if (inner == nullptr || inner->as_ptr() == nullptr) return "_undef_";
  return string_text(inner->as_ptr());
}

std::string string_value_text(const TemplateAttrEntry& e) {
  const int16_t key = e.record.key;
  const std::string text = string_text(e.record.as_ptr());
  // The values of these attributes are names, so they are quoted only when they cannot stand bare,
  // and the stored value form plays no part.
  constexpr int16_t kNameKeys[] = {267, 268, 288, 440, 458, 600};
  for (int16_t k : kNameKeys) {
    if (k == key) return is_name(text) ? text : quoted(text, QUOTE_NAME);
  }
  // Only the quoted form gets quotes; text of other forms goes out exactly as stored.
  if (e.value_form != VALUE_FORM_QUOTED) return text;
  return quoted(text, key == KEY_SINGLE_QUOTED ? QUOTE_SINGLE : QUOTE_DOUBLE);
}

std::string attribute_value_text(const TemplateAttrEntry& e) {
  const ArgRecord& r = e.record;
  switch (r.type) {
    case AT_FLAG: {
      const char c = static_cast<char>(r.value.flag);
      // These two take their letter bare: a flag c is written as c, while under another key it
      // becomes "c" in double quotes.
      if (r.key == KEY_JUST || r.key == KEY_VJUST) return std::string(1, c);
      return quoted(std::string(1, c), QUOTE_DOUBLE);
    }
    case AT_INT:
      return std::to_string(r.as_int());
    case AT_REF:
      return reference_name(r);
    case AT_STRING:
      return string_value_text(e);
    default:
      return "*** Unknown ***";
  }
}

// Puts statements into the list and hides the inline mode from the callers. One writer must serve
// the whole method call, because it remembers whether the lead has been written. It keeps a
// reference to the arguments, which must live as long as it does.
class StatementWriter {
 public:
  explicit StatementWriter(const AttributeArgs& a) : a_(a) {}
  Status word(const std::string& w) {
    Status s = ST_OK;
    // The lead is written together with the first word and not in advance, so an inline call with
    // nothing to say leaves the list untouched.
    if (a_.inline_mode && a_.lead != nullptr && !lead_written_) {
      s = put_word(a_.list, a_.lead->text(), a_.lead->text_length());
      lead_written_ = true;
    }
    return s >= 0 ? put_word(a_.list, w) : s;
  }
  Status mark(int32_t m) { return a_.inline_mode ? ST_OK : put_mark(a_.list, m); }
  Status assignment(const std::string& name, const std::string& value) {
    Status s = word(name);
    if (s >= 0) s = word("=");
    if (s >= 0) s = word(value);
    if (s >= 0) s = mark(MARK_END_STATEMENT);
    return s;
  }
  // An attribute statement; a number is written as every number of the
  // source is.
  // A setting held as PROPERTY.SETTING is written inside the property's
  // parentheses; a value kept with the tail form follows its keyword
  // without "="; a flag is ON or OFF.
  Status attribute(const TemplateAttrEntry& e) {
    const std::string name = id_name(e.record.key);
    // A name such as a.b with the value 5 is split at the first dot and comes out as a = ( b = 5
    // ). The closing parenthesis is written further down under the same condition.
    const size_t dot = name.find('.');
    Status s = word(dot == std::string::npos ? name : name.substr(0, dot));
    // The tail form returns before "=" is written.
    if (s >= 0 && e.record.type == AT_STRING && e.value_form == VALUE_FORM_TAIL) {
      s = word(string_text(e.record.as_ptr()));
      return s >= 0 ? mark(MARK_END_STATEMENT) : s;
    }
    if (s >= 0) s = word("=");
    if (s >= 0 && dot != std::string::npos) {
      s = word("(");
      if (s >= 0) s = word(name.substr(dot + 1));
      if (s >= 0) s = word("=");
    }
    if (s >= 0) {
      if (e.record.type == AT_DOUBLE) {
        // Puts its words into the list without going through word(). The lead is not lost by this,
        // since the keyword was written first.
        s = template_put_number(e.record.as_double(), a_.list);
      } else if (e.record.type == AT_YESNO) {
        s = word(e.record.as_yes() ? "ON" : "OFF");
      } else {
        s = word(attribute_value_text(e));
      }
    }
    if (s >= 0 && dot != std::string::npos) s = word(")");
    if (s >= 0) s = mark(MARK_END_STATEMENT);
    return s;
  }

 private:
  const AttributeArgs& a_;
  bool lead_written_ = false;
};

// Builds style = element [ override ]; either part may be null, and the caller makes sure that at
// least one is there.
Status put_style(StatementWriter& out, const AttributeArgs& a, const TemplateAttrEntry* element,
                 const TemplateAttrEntry* override_object) {
  Status s = out.word("style");
  if (s >= 0) s = out.word("=");
  if (s >= 0 && element != nullptr) s = out.word(attribute_value_text(*element));
  if (s >= 0 && override_object != nullptr) {
    s = out.word("[");
    if (s >= 0) s = out.mark(MARK_BLOCK);
    if (s >= 0) {
      // The override object gets the list and not the writer, so inline mode does not hold back
      // the marks it writes itself.
      s = write_object_source(override_object->record.as_ptr(), a.list, a.indentation, PART_BODY);
    }
    if (s >= 0) s = out.mark(MARK_BLOCK);
    if (s >= 0) s = out.word("]");
  }
  if (s >= 0) s = out.mark(MARK_END_STATEMENT);
  return s;
}

Status put_switches(void* instance, StatementWriter& out, const AttributeArgs& a,
                    const TemplatePart* part) {
  Status s = ST_OK;
  for (int32_t j = 1; s >= 0 && j <= kLastSwitch; ++j) {
    // The two bit sets answer different questions: switch_set says whether the switch was given at
    // all, switch_values whether it is on. A switch not given writes nothing, one given and on
    // writes its bare name, and one given and off writes name = OFF.
    if (!template_switch(part->switch_set, j)) continue;
    int32_t key = 0;
    // A switch number for which the class has no key is skipped without failing the whole method.
    if (host_class_switch_key(instance, j, &key) < 0 || left_out(a, key)) continue;
    s = out.word(id_name(key));
    if (s >= 0 && !template_switch(part->switch_values, j)) {
      s = out.word("=");
      if (s >= 0) s = out.word("OFF");
    }
    if (s >= 0) s = out.mark(MARK_END_STATEMENT);
  }
  return s;
}

}  // namespace

Status template_base_save_to_store(void* instance, const BindingData* data, int32_t, int32_t count,
                                   ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  Trace trace(part);
  if (args == nullptr || count < 2) return ST_STORE_FAILED;
  void* entry = args[0].as_ptr();
  void* manager = args[1].as_ptr();
  uint8_t uuid[16];
  char text[kUuidTextLength + 1];
  // A new identifier is made at each save and has to be set before the save message, so that it is
  // stored with the other attributes. If none can be made, the save goes on without it.
  if (host_uuid_generate(uuid) >= 0 && host_uuid_format(uuid, text, sizeof text) >= 0) {
    ArgRecord id = arg_string(KEY_IDENTIFIER, host_string_intern(manager, text, kUuidTextLength));
    object_set_attributes(instance, 1, &id);
  }
  static constexpr char kStrings[] = "_strings_";
  ArgRecord table_args[4] = {arg_handle(0, nullptr), arg_handle(0, entry),
                             arg_text(0, kStrings, sizeof kStrings - 1), arg_int(0, 2)};
  // The string table comes back in argument 0, which goes in as a null handle.
  if (invoke_method(manager, nullptr, MID_OBJECT_TABLE, 4, table_args) < 0) return ST_STORE_FAILED;
  void* table = table_args[0].as_ptr();
  void* member = nullptr;
  if (host_store_open(entry, &member, "_def_", 5, 0, STORE_OPEN_MEMBER, STORE_WRITE, nullptr) < 0) {
    return ST_STORE_FAILED;
  }
  ArgRecord save_args[2] = {arg_handle(0, member), arg_handle(0, table)};
  // The status is only kept here. The member must be closed and the table finished first, also
  // after a failed save, and both results are judged at the end.
  const Status saved = invoke_method(instance, nullptr, MID_SAVE, 2, save_args);
  host_store_close(member, STORE_CLOSE_KEEP);
  ArgRecord finish = arg_handle(0, table);
  // The table has to stay open until the save is over, because writing the records looks up string
  // indexes in it.
  const Status finished = invoke_method(manager, nullptr, MID_SAVE_FINISH, 1, &finish);
  if (saved < 0 || finished < 0) return ST_STORE_FAILED;
  return finished;
}

Status template_base_save(void* instance, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  Trace trace(part);
  if (args == nullptr || count < 2) return ST_STORE_FAILED;
  // Whatever went wrong inside the frame, the caller sees only ST_STORE_FAILED.
  return save_frame(args[0].as_ptr(), args[1].as_ptr(), part) < 0 ? ST_STORE_FAILED : ST_OK;
}

Status template_base_write_source(void* instance, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  Trace trace(part);
  if (args == nullptr || count < 3) return ST_ARG_REJECTED;
  void* list = args[0].as_ptr();
  const int32_t indentation = args[1].as_int();
  // Head and body are asked for in separate calls; the head call returns here and leaves the rest
  // untouched.
  if (args[2].as_int() == PART_HEAD) return put_head(list, part);
  Status s = put_rules(list, "translate", part->translate_rules, part, indentation);
  if (s >= 0) s = put_rules(list, "cellstyle", part->cellstyle_rules, part, indentation);
  if (s >= 0) s = put_nested(instance, list, part, indentation);
  if (s < 0) return s;
  // Arguments after the third are passed on as the ids to leave out. With a count of 5 the
  // reference covers two records, starting at args[3]; with 3 it is null with length 0.
  ArgRecord attr_args[3] = {arg_object(0, list), arg_int(0, indentation),
                            arg_ref(ARG_LEAVE_OUT, count > 3 ? &args[3] : nullptr,
                                    count > 3 ? static_cast<uint64_t>(count - 3) : 0)};
  return invoke_method(instance, nullptr, MID_WRITE_ATTRIBUTES, 3, attr_args);
}

Status template_base_write_attributes(void* instance, const BindingData* data, int32_t,
                                      int32_t count, ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  Trace trace(part);
  const AttributeArgs a = read_attribute_args(count, args);
  if (a.list == nullptr) return ST_ARG_REJECTED;
  StatementWriter out(a);
  // The two halves of the style can stand anywhere in the attribute list but belong in one
  // statement, so they are remembered in the walk and written after it. If a key occurs twice, the
  // later entry wins.
  const TemplateAttrEntry* style_element = nullptr;
  const TemplateAttrEntry* style_override = nullptr;
  Status s = ST_OK;
  for (const TemplateAttrEntry* e = part->attributes; s >= 0 && e != nullptr; e = e->next) {
    const int16_t key = e->record.key;
    // Name, identifier and unstored key are no statements of the body; the name of a nested
    // template already stands in its DEFINE header.
    if (e->hidden != 0 || key == KEY_NAME || key == KEY_UNSTORED || key == KEY_IDENTIFIER ||
        left_out(a, key) || !attribute_stored(e->record)) {
      continue;
    }
    // A style element held as a reference is not collected with these two. It falls through to the
    // last branch and becomes a statement of its own if its key has a keyword.
    if (key == ARG_STYLE_OVERRIDE) {
      // Only an object writes itself (a damaged load may hold anything).
      if (e->record.type == AT_OBJECT && e->record.as_ptr() != nullptr) style_override = e;
    } else if (key == ARG_STYLE_ELEMENT && e->record.type != AT_REF) {
      style_element = e;
    } else if (has_keyword(key)) {
      s = out.attribute(*e);
    }
  }
  if (s >= 0 && (style_element != nullptr || style_override != nullptr)) {
    s = put_style(out, a, style_element, style_override);
  }
  for (const TemplateRefEntry* e = part->references; s >= 0 && e != nullptr; e = e->next) {
    if (e->hidden != 0 || left_out(a, e->record.key)) continue;
    s = out.assignment(id_name(e->record.key), reference_name(e->record));
  }
  if (s >= 0) s = put_switches(instance, out, a, part);
  return s;
}

Status template_base_plain_text(void* instance, const BindingData* data, int32_t, int32_t count,
                                ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  Trace trace(part);
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  // Both results start as null strings, so each later return of ST_OK without a text means "not
  // plain" and not a failure.
  args[0] = arg_string(0, nullptr);
  args[1] = arg_string(0, nullptr);
  bool plain = part->nested == nullptr && part->references == nullptr &&
               part->translate_rules == nullptr && part->cellstyle_rules == nullptr &&
               part->host_count <= 4;
  // A single switch that was given, even one turned off, means the template is more than text.
  for (int32_t i = 0; plain && i < kTemplateSwitchBytes; ++i) plain = part->switch_set[i] == 0;
  if (!plain) return ST_OK;
  void* text = nullptr;
  void* notes = nullptr;
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    const int16_t key = e->record.key;
    // These keys say nothing about the content and do not count against it. The hidden mark is not
    // looked at, so notes under a hidden key are found as well.
    if (key == KEY_NAME || key == KEY_LABEL_TEXT || key == KEY_UNSTORED) continue;
    if (key == KEY_PLAIN_TEXT) {
      text = e->record.as_ptr();
    } else if (key == ARG_NOTES) {
      notes = e->record.as_ptr();
    } else {
      // One attribute of another sort is enough to refuse. The results are filled in only after
      // the whole walk, so a text found earlier does not get out.
      return ST_OK;
    }
  }
  // The text can still be null here, when the template has no such attribute.
  args[0] = arg_string(0, text);
  args[1] = arg_string(0, notes);
  return ST_OK;
}

}  // namespace qor::tmpl
