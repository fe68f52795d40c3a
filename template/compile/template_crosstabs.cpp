// TEMPLATE.CROSSTABS: the lists CELLVALUE, HEADER and FOOTER (whose headers
// and footers are crosstab headings), the eight style statements with their
// override blocks, and the crosstabs' source and store.
#include "template/compile/template_crosstabs.h"

#include <cstring>
#include <string>

#include "common/abi/store.h"
#include "common/abi/table_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "crosstabs_grammar.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_family.h"
#include "template/compile/template_shared.h"

namespace qor::tmpl {

namespace {

// The source writer stores this in part->nested_switch before the style statements are written.
constexpr uint8_t NESTED_ASK_OWNER = 255;

// The style statements in the order they are written, with the attributes
// of their element and their override block.
struct StyleStatement {
  const char* word;
  int16_t element;
  int16_t override_block;
};
constexpr StyleStatement kStyles[] = {
    {"style", 380, 1824},
    {"cell_style", 1138, 4271},
    {"row_total_style", 4259, 4273},
    {"col_total_style", 4260, 4274},
    {"row_var_style", 4261, 4275},
    {"col_var_style", 4263, 4276},
    {"grand_total_style", 4269, 4278},
    {"legend_style", 4266, 4277},
};
// The written-attributes array in template_crosstabs_write_source lists an element key and an
// override key for each of these eight rows, 16 keys in all, so a new row must be added there too
// and its count raised.
static_assert(std::size(kStyles) == 8);

// The crosstabs' own fields lie directly behind the TemplatePart in the instance data, so the
// address depends on sizeof(TemplatePart) and holds no matter which method asks.
CrosstabsPart* crosstabs_part(void* instance, const BindingData* data) {
  return reinterpret_cast<CrosstabsPart*>(instance_part<uint8_t>(instance, data) +
                                          sizeof(TemplatePart));
}

// The list of a grammar kind (4255, 4253, 4254), or -1.
int32_t list_of_kind(int32_t kind) {
  switch (kind) {
    case LIST_KIND_CELLVALUE:
      return XTAB_LIST_CELLVALUE;
    case LIST_KIND_XTABHEADER:
      return XTAB_LIST_HEADER;
    case LIST_KIND_XTABFOOTER:
      return XTAB_LIST_FOOTER;
    default:
      return -1;
  }
}

Status template_crosstabs_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  // The grammar builder is set before the parent's compile is called, so that the parent finds the
  // crosstabs grammar in place and the actions of that parse come to
  // template_crosstabs_grammar_action.
  host_callback_make(reinterpret_cast<void*>(&template_crosstabs_grammar), &part->grammar_builder,
                     part->memory_context, g_module_data);
  return invoke_method(instance, data->parent, MID_COMPILE, count, args);
}

// What one grammar action works on. list_call_begin fills `a` and `d`, and the action handler then
// sets `x`. The scratch record `d` outlives the single action: keyword, keyword_id, last_keyword
// and the list pointers are set by one action and read by later ones.
struct XtabCall {
  GrammarCall a;
  CrosstabsPart* x;
  TableScratch* d;
};

// Adds one name to the list opened by the latest list keyword. A name declared as a plain header
// or footer is first given the crosstab kind, so that it can agree with the keyword_id that
// list_keyword stored.
Status add_item(const XtabCall& t) {
  const GrammarCall& a = t.a;
  TableScratch* d = t.d;
  HostString* name = token_value(a);
  if (name == nullptr) return ST_NO_MEMORY;
  int32_t kind = template_name_kind(a.name_table, name, false);
  if (kind == LIST_KIND_HEADER) kind = LIST_KIND_XTABHEADER;
  if (kind == LIST_KIND_FOOTER) kind = LIST_KIND_XTABFOOTER;
  const bool headings =
      d->keyword_id == LIST_KIND_XTABHEADER || d->keyword_id == LIST_KIND_XTABFOOTER;
  // A dynamic variable cannot stand in a heading list itself, so it is wrapped in an anonymous
  // heading whose text refers to it: a name abc in a HEADER list gives an xtabheader with the text
  // %(abc).
  if (headings && kind == KIND_DYNAMIC) {
    return add_anonymous_heading(
        a, d, d->keyword_id == LIST_KIND_XTABFOOTER ? "xtabfooter" : "xtabheader",
        "%(" + string_text(name) + ")");
  }
  // Message 580/34 shows the keyword as written, without "xtab".
  char saved[32];
  std::memcpy(saved, d->keyword, sizeof saved);
  if (std::strncmp(d->keyword, "xtab", 4) == 0) {
    // The ranges overlap, hence memmove, and the + 1 carries the terminator along: "xtabheader"
    // becomes "header" for the time of the call.
    std::memmove(d->keyword, d->keyword + 4, std::strlen(d->keyword + 4) + 1);
  }
  bool added = false;
  const Status s =
      template_table_add_list_name(a, d, name, kind, a.token->kind == TK_COMPOUND ? 1 : 0, &added);
  // The keyword is put back on success and on failure alike, because the list may have more names
  // and the scratch record keeps the keyword between actions.
  std::memcpy(d->keyword, saved, sizeof saved);
  return s;
}

// Stores the list's keyword and its vocabulary id in the scratch record. add_item and the start of
// the list rely on both, so this action has to run before them.
Status list_keyword(const XtabCall& t) {
  const Token* token = t.a.token;
  TableScratch* d = t.d;
  std::string word(token->raw, static_cast<size_t>(token->raw_length));
  // A nonzero result means the words are equal. "Header" becomes "xtabHeader", whose upper-case
  // form XTABHEADER is looked up below, while "cellvalue" passes unchanged.
  if (name_equal_nocase(word.data(), static_cast<int32_t>(word.size()), "header", 6) != 0 ||
      name_equal_nocase(word.data(), static_cast<int32_t>(word.size()), "footer", 6) != 0) {
    word = "xtab" + word;
  }
  // With its terminator the word then takes at most 32 bytes, the size that add_item saves and
  // restores.
  if (word.size() > 31) word.resize(31);
  std::memcpy(d->keyword, word.c_str(), word.size() + 1);
  std::string upper = word;
  host_text_upper(upper.data(), static_cast<int32_t>(upper.size()));
  d->keyword_id =
      static_cast<int16_t>(host_id_lookup(upper.data(), static_cast<int32_t>(upper.size())));
  return ST_OK;
}

// The end of a style block: its object goes to the statement's _OVERRIDE
// attribute instead of the base's 1824.
Status style_block_end(const XtabCall& t) {
  DefinitionScratch& base = t.d->base;
  if (base.style_or_edit_object == nullptr || base.style_for_cellstyle != 0) return ST_OK;
  std::string name(t.d->last_keyword, static_cast<size_t>(t.d->last_keyword_length));
  host_text_upper(name.data(), static_cast<int32_t>(name.size()));
  name += "_OVERRIDE";
  const int32_t id = host_id_lookup(name.data(), static_cast<int32_t>(name.size()));
  if (id == 0) return ST_NOT_FOUND;
  ArgRecord rec = arg_object(static_cast<int16_t>(id), base.style_or_edit_object);
  const Status s = object_set_attributes(t.a.instance, 1, &rec);
  // When the attribute could not be set, an object owned by the scratch record is destroyed here,
  // because the next lines drop the last pointer held there.
  if (s < 0 && base.style_owned != 0) destroy_object(base.style_or_edit_object);
  // Cleared whatever the result, so that the next style block does not take this object for its
  // own.
  base.style_or_edit_object = nullptr;
  base.style_owned = 0;
  return s;
}

// Ends a nested definition. nested_block_end does the common work and returns the name and kind; a
// cell value, crosstab header or crosstab footer is then appended to its list with its count. For
// another kind, or after a failure, the status goes back unchanged.
Status define_end(const XtabCall& t, int32_t count, ArgRecord* args) {
  HostString* name = nullptr;
  int32_t kind = 0;
  const Status s = nested_block_end(t.a, t.d, count, args, &name, &kind);
  const int32_t i = list_of_kind(kind);
  if (s < 0 || i < 0) return s;
  return list_append(t.a.part, &t.x->lists[i], &t.x->counts[i], name, nullptr, 0);
}

// Handles the operations that touch the three lists, style blocks and nested definitions, and
// passes the rest to the parent. Within a list the order matters: operation 13 stores the keyword,
// 14 with 1 selects the list, and 14 with 2 adds each name.
Status template_crosstabs_grammar_action(void* instance, const BindingData* data, int32_t,
                                         int32_t count, ArgRecord* args) {
  XtabCall t{};
  Status s = ST_OK;
  if (!list_call_begin(instance, data, count, args, &t.a, &t.d, &s)) return s;
  const TemplateTraceScope scope(instance);
  t.x = crosstabs_part(instance, data);
  const GrammarCall& a = t.a;
  if (a.op == 4 && a.a1 == 1) {
    // The keyword is cut to 31 characters and kept for style_block_end, which runs after further
    // tokens have been read. The parent still gets the action.
    const auto n = static_cast<size_t>(std::min<int32_t>(a.token->raw_length, 31));
    std::memcpy(t.d->last_keyword, a.token->raw, n);
    t.d->last_keyword_length = static_cast<int32_t>(n);
    s = invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  } else if (a.op == 5 && a.a1 == 2) {
    s = style_block_end(t);
  } else if (a.op == 13) {
    s = list_keyword(t);
  } else if (a.op == 14 && a.a1 == 1) {
    t.d->marker = 0;
    t.d->group = nullptr;
    const int32_t i = list_of_kind(t.d->keyword_id);
    // Cell and count point into the instance itself, so names added later go straight into its
    // list. Both are null when the keyword names none of the three lists.
    t.d->cell = i >= 0 ? &t.x->lists[i] : nullptr;
    t.d->count = i >= 0 ? &t.x->counts[i] : nullptr;
  } else if (a.op == 14 && a.a1 == 2) {
    // After an error the remaining names are skipped without a new failure.
    s = a.context->error == 0 ? add_item(t) : ST_OK;
  } else if (a.op == 9 && a.a1 == 3) {
    s = define_end(t, count, args);
  } else {
    s = invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
  }
  if (s < 0) {
    host_status_report(nullptr, s);
    // The error flag marks the whole parse as failed and also makes later list names be skipped.
    a.context->error = 1;
  }
  return s;
}

// Answers in args[1] the kind word to use for the one in args[0]: header and footer, in either
// case, become xtabheader and xtabfooter, and another word, or null, comes back as it was.
Status template_crosstabs_kind_word(void* instance, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  auto* word = static_cast<HostString*>(args[0].as_ptr());
  HostString* answer = word;
  const auto* part =
      reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(instance) + kInstanceDataOffset);
  if (word != nullptr) {
    const auto n = static_cast<int32_t>(word->length);
    if (name_equal_nocase(word->text, n, "header", 6) != 0) {
      answer = host_string_intern(part->string_pool, "xtabheader", 10);
    } else if (name_equal_nocase(word->text, n, "footer", 6) != 0) {
      answer = host_string_intern(part->string_pool, "xtabfooter", 10);
    }
  }
  args[1] = arg_string(0, answer);
  return ST_OK;
}

Status template_crosstabs_declare_names(void* instance, const BindingData* data, int32_t,
                                        int32_t count, ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  // The parent declares its names first; if it fails, the crosstabs' lists are not registered.
  Status s = invoke_method(instance, data->parent, MID_DECLARE_NAMES, count, args);
  if (s < 0 || args == nullptr || count < 1) return s;
  auto* part = instance_part<TemplatePart>(instance, data);
  CrosstabsPart* x = crosstabs_part(instance, data);
  auto* d = static_cast<TableScratch*>(template_scratch(part));
  if (d == nullptr) return ST_NO_MEMORY;
  for (int32_t i = 0; s >= 0 && i < kCrosstabsListCount; ++i) {
    s = register_list_names(args[0].as_ptr(), part, x->lists[i], kCrosstabsListKinds[i]);
  }
  // The header list's number is handed on to the footer list, so that d->anonymous covers both and
  // a new anonymous heading does not reuse a number from either.
  int32_t n = anonymous_number(x->lists[XTAB_LIST_HEADER], 0);
  d->anonymous = static_cast<int16_t>(anonymous_number(x->lists[XTAB_LIST_FOOTER], n));
  return s;
}

// What 2330 answers for a name of each list.
constexpr int32_t kListAnswers[] = {LIST_KIND_CELLVALUE, LIST_KIND_XTABHEADER,
                                    LIST_KIND_XTABFOOTER};

Status template_crosstabs_list_kind(void* instance, const BindingData* data, int32_t, int32_t count,
                                    ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  const auto* name = static_cast<const HostString*>(args[0].as_ptr());
  CrosstabsPart* x = crosstabs_part(instance, data);
  int32_t kind = 0;
  // A ListKindScope opened while source is being written is asked first; the instance's own lists
  // are searched when it has no answer.
  if (!ListKindScope::find(instance, name, &kind)) {
    // The loop stops at the first list that holds the name, so a name in both the header and
    // footer lists answers as a header. A name found nowhere, or a null name, gives 0.
    for (int32_t i = 0; i < kCrosstabsListCount && kind == 0; ++i) {
      if (name != nullptr && list_holds(x->lists[i], name)) kind = kListAnswers[i];
    }
  }
  args[0] = arg_int(0, kind);
  return ST_OK;
}

// Walks the linked attribute entries and returns the first with this key, or null when the
// attribute was not set.
const TemplateAttrEntry* attribute_entry(const TemplatePart* part, int16_t key) {
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    if (e->record.key == key) return e;
  }
  return nullptr;
}

// Writes one statement from up to two attributes: with both set, row_total_style gives the word,
// "=", the element name and then the block in braces. With one set the other part is left out, and
// with neither nothing is written.
Status template_crosstabs_write_style(void* list, const TemplatePart* part,
                                      const StyleStatement& st, int32_t indentation) {
  const TemplateAttrEntry* element = attribute_entry(part, st.element);
  const TemplateAttrEntry* block = attribute_entry(part, st.override_block);
  // The record's type is tested before its pointer is read as a string or an object, because the
  // same record can hold other kinds of value.
  const bool has_element = element != nullptr && element->record.type == AT_STRING &&
                           element->record.as_ptr() != nullptr;
  const bool has_block =
      block != nullptr && block->record.type == AT_OBJECT && block->record.as_ptr() != nullptr;
  if (!has_element && !has_block) return ST_OK;
  Status s = put_word(list, st.word, std::strlen(st.word));
  if (s >= 0) s = put_word(list, "=", 1);
  if (s >= 0 && has_element) {
    s = put_word(list, string_text(static_cast<const HostString*>(element->record.as_ptr())));
  }
  if (s >= 0 && has_block) {
    s = put_word(list, "{", 1);
    if (s >= 0) s = put_mark(list, MARK_BLOCK);
    if (s >= 0) s = write_object_source(block->record.as_ptr(), list, indentation, 0);
    if (s >= 0) s = put_mark(list, MARK_BLOCK);
    if (s >= 0) s = put_word(list, "}", 1);
  }
  if (s >= 0) s = put_mark(list, MARK_END_STATEMENT);
  return s;
}

Status template_crosstabs_write_source(void* instance, const BindingData* data, int32_t,
                                       int32_t count, ArgRecord* args) {
  SourceArgs a;
  bool done = false;
  Status s = source_begin(instance, data, count, args, &a, &done);
  if (done) return s;
  auto* part = instance_part<TemplatePart>(instance, data);
  CrosstabsPart* x = crosstabs_part(instance, data);
  // The words stand in the same order as x->lists and kListAnswers; one index serves all of them.
  static constexpr const char* kWords[] = {"cellvalue", "header", "footer"};
  for (int32_t i = 0; s >= 0 && i < kCrosstabsListCount; ++i) {
    s = put_name_list(a.list, part, x->lists[i], x->counts[i], kWords[i], a.indentation);
  }
  // Set before the styles, because their override blocks are written as nested objects.
  part->nested_switch = NESTED_ASK_OWNER;
  for (const StyleStatement& st : kStyles) {
    if (s >= 0) s = template_crosstabs_write_style(a.list, part, st, a.indentation);
  }
  if (s < 0) return s;
  // The keys from kStyles, handed to parent_source as the attributes this class has already
  // written.
  static constexpr int32_t kWritten[] = {380,  1138, 4266, 4259, 4260, 4261, 4263, 4269,
                                         4271, 1824, 4277, 4273, 4274, 4275, 4276, 4278};
  // Must stay alive across the call to parent_source, so that template_crosstabs_list_kind can
  // answer from these lists while the parent writes its part.
  const ListKindScope kinds_of_names(instance, part, x->lists, kListAnswers, kCrosstabsListCount);
  return parent_source(instance, data, a, kWritten, 16);
}

// Stores each list that has names as its kind and count, followed by a flag and an object index
// for each name; a tag ends the frame. Two headers give the header kind, 2, flag, index, flag,
// index. An empty list leaves no record at all.
Status template_crosstabs_save(void* instance, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  void* writer = nullptr;
  void* objects = nullptr;
  Status s =
      save_frame_begin(instance, data, count, args, host_store_version() + 1, &writer, &objects);
  CrosstabsPart* x = crosstabs_part(instance, data);
  for (int32_t i = 0; s >= 0 && i < kCrosstabsListCount; ++i) {
    if (x->counts[i] == 0) continue;
    s = host_store_write(writer, "ss", kCrosstabsListKinds[i], x->counts[i]);
    TemplateListEntry* first = list_first(x->lists[i]);
    for (TemplateListEntry* e = first; s >= 0 && e != nullptr;) {
      int32_t index = 0;
      s = host_store_object_index(objects, e->name, &index, 1);
      if (s >= 0) s = host_store_write(writer, "si", static_cast<int16_t>(e->flag != 0), index);
      // The list is a ring whose last entry points back to the first, so the walk ends there and
      // not at a null link.
      e = e->next == first ? nullptr : e->next;
    }
  }
  if (s >= 0) s = host_store_write(writer, "s", TAG_FRAME_END);
  return s;
}

// Compile and declare-names also call the parent's method, while kind-word and list-kind answer on
// their own.
constexpr MethodSpec kMethods[] = {
    {MID_COMPILE, &template_crosstabs_compile},
    {MID_GRAMMAR_ACTION, &template_crosstabs_grammar_action},
    {MID_KIND_WORD, &template_crosstabs_kind_word},
    {MID_DECLARE_NAMES, &template_crosstabs_declare_names},
    {MID_WRITE_SOURCE, &template_crosstabs_write_source},
    {MID_LIST_KIND, &template_crosstabs_list_kind},
    {MID_SAVE, &template_crosstabs_save},
};

}  // namespace

Status template_crosstabs_define_class(ClassRequest* request) {
  // The spec points at kMethods and does not copy the rows, so both are constants that last as
  // long as the module.
  static constexpr ClassSpec kSpec = host_template_completion(kMethods);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
