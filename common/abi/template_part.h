// The data region of TEMPLATE.TEMPLATE, shared by the host's template code
// and the template methods of the modules. Every template class's fields
// follow it (a class chain's data is one region).
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "common/abi/arg_record.h"
#include "common/abi/expr_node.h"
#include "common/abi/host_types.h"
#include "common/abi/host_vector.h"
#include "common/abi/status.h"

namespace qor {

// Methods of the template classes.
inline constexpr int32_t MID_FIND_DOTTED = 163;     // find a template by a dotted name
inline constexpr int32_t MID_FIND_NESTED = 264;     // a nested definition by name
inline constexpr int32_t MID_ADD_NESTED = 265;      // add (or replace) a nested definition
inline constexpr int32_t MID_SET_REFERENCES = 266;  // reference values into the reference list
inline constexpr int32_t MID_DECLARE_NAMES = 798;
inline constexpr int32_t MID_LIST_KIND = 2330;  // which of the owner's lists holds a name
inline constexpr int32_t MID_STYLE_READ_BLOCK = 1825;
inline constexpr int32_t MID_SET_ATTRIBUTE_ID = 3519;
inline constexpr int32_t MID_GET_ATTRIBUTE_ID = 3520;
inline constexpr int32_t MID_KIND_WORD = 4794;
inline constexpr int32_t MID_DEFINE_NESTED = 4796;
inline constexpr int32_t MID_TYPE_NAME = 4038;  // answers {339, the class's type name}

// Attributes and argument keys of the template classes.
inline constexpr int16_t ARG_MEMORY_CONTEXT = 118;
inline constexpr int16_t ARG_STRING_POOL = 284;
inline constexpr int16_t ARG_DEFINE_OUT = 339;  // receives the nested definition's object
inline constexpr int16_t ARG_TYPE_NAME = 339;   // a class's type name (4038)
inline constexpr int16_t ARG_RECOMPILE = 342;
inline constexpr int16_t ARG_VALUE_FORM = 633;
inline constexpr int16_t ARG_NOTES = 616;
inline constexpr int16_t ARG_STYLE_BRACKETS = 1217;
inline constexpr int16_t ARG_IN_PLACE = 1813;
inline constexpr int16_t ARG_KIND_TEXT = 1815;
inline constexpr int16_t ARG_STYLE_OVERRIDE = 1824;
inline constexpr int16_t ARG_STYLE_NESTED = 1976;
inline constexpr int16_t ARG_KIND_WORD = 4270;
inline constexpr int16_t ARG_ANONYMOUS = 4795;
inline constexpr int16_t ARG_NESTED_FLAG = 4798;
inline constexpr int16_t ARG_NO_BODY = 845;
// Attribute statements (4797): keys left out, and the word before the
// first of them when they follow their element's statement (inline mode,
// ARG_NESTED_FLAG = 1).
inline constexpr int16_t ARG_LEAVE_OUT = 4308;
inline constexpr int16_t ARG_INLINE_LEAD = 3095;
inline constexpr int16_t ATTR_LEVEL = 231;     // a text block heading's level, 1 to 6
inline constexpr int16_t ATTR_DIGITS = 270;    // 0 to 32
inline constexpr int16_t ATTR_POSITIVE = 272;  // above 0

// Kinds of names in a compile name table.
inline constexpr int16_t KIND_MVAR = 544;
inline constexpr int16_t KIND_DYNAMIC = 596;
inline constexpr int16_t KIND_NMVAR = 625;
inline constexpr int16_t KIND_VALUE = 504;     // _V_, _VAL_, _VALUE_ in a rule expression
inline constexpr int16_t KIND_UNKNOWN = 5766;  // any other name of an expression

// Statuses reported for attribute values.
inline constexpr Status ST_VALUE_RANGE = 1188002;
inline constexpr Status ST_VALUE_NOT_POSITIVE = 1188410;
inline constexpr Status ST_WIDTH_BELOW_DECIMALS = 1188411;
inline constexpr Status ST_RULE_EXPRESSION = static_cast<Status>(0x80045816u);
inline constexpr Status ST_USER_FORMAT = static_cast<Status>(0x801221C3u);

// Value forms kept with an attribute (the value of attribute 633 given with it).
inline constexpr int32_t VALUE_FORM_NONE = 0;
inline constexpr int32_t VALUE_FORM_KEYWORD = 1;
inline constexpr int32_t VALUE_FORM_PARENT = 2;
inline constexpr int32_t VALUE_FORM_QUOTED = 3;
// Words written straight after the keyword, without "=" (a graph legend
// value's Symbol ????).
inline constexpr int32_t VALUE_FORM_TAIL = 4;

struct TemplateAttrEntry {
  ArgRecord record;
  int32_t value_form;
  int32_t unused;
  TemplateAttrEntry* next;
  int32_t hidden;  // 1 when set under the negative of its key
  int32_t unused2;
};
static_assert(sizeof(TemplateAttrEntry) == 56);

struct TemplateNestedEntry {
  ArgRecord record;  // value: the definition's name (string value)
  void* object;
  TemplateNestedEntry* next;
  int32_t in_place;  // written where its owner mentions it, not as a DEFINE block
  int32_t unused;
};
static_assert(sizeof(TemplateNestedEntry) == 56);

// A reference-list entry: {key = id, type 28, count 1, inner} where inner is
// the entry's own copy of {key = variable kind or 0, type 66, the name}.
struct TemplateRefEntry {
  ArgRecord record;
  ArgRecord inner;
  TemplateRefEntry* next;
  int32_t hidden;
  int32_t unused;
};
static_assert(sizeof(TemplateRefEntry) == 80);

// A DYNAMIC, MVAR or NMVAR declaration.
struct DeclarationEntry {
  DeclarationEntry* next;
  HostString* name;
  HostString* label;   // as written, quotes included
  int32_t value_kind;  // 0 none, 4 integer, 5 double, 66 string value
  int32_t unused;
  union {
    int32_t i32;
    double dbl;
    HostString* string;
  } value;
};
static_assert(sizeof(DeclarationEntry) == 40);

// The compile-time record of a template instance (classes may allocate a
// larger one that begins with this).
struct DefinitionScratch {
  DeclarationEntry* dynamic_list;  // newest first
  DeclarationEntry* mvar_list;
  DeclarationEntry* nmvar_list;
  void* classifier_cell;  // host callback of the rule-expression classifier
  HostString* nested_name;
  HostString* kind_word;
  HostString* cellstyle_element;
  ExprNode* condition;
  ExprNode* value;
  int32_t attribute_id;  // -999: ignore the rest of a declaration
  // 1 while style_or_edit_object is a style block made by this template and
  // owned by no one else yet (not the object of an EDIT).
  int32_t style_owned;
  void* style_or_edit_object;
  uint8_t expression_listing;  // set by TREE$
  uint8_t edit_dotted;
  uint8_t style_for_cellstyle;
  uint8_t nolist;
  // The size of the record this scratch begins, when a class made a larger
  // one; 0 for the plain record (made by the base template or a load).
  uint32_t record_size;
};
static_assert(sizeof(DefinitionScratch) == 96);

// The room of every scratch record, whichever class makes it first (the
// base's own actions, a class's own or the host's load): a class's larger
// record begins with DefinitionScratch and fits in this.
inline constexpr uint32_t kDefinitionScratchBytes = 512;

inline constexpr int32_t kTemplateSwitchBytes = 29;  // switches 1 to 229
inline constexpr uint32_t TEMPLATE_FLAG_REVERSE_NESTED = 0x8000000;

struct TemplatePart {
  uint8_t* trace_byte;  // bit 0: trace method entry and exit
  uint32_t* class_flags;
  void* grammar_builder;  // host callback that builds the class's grammar
  TemplateAttrEntry* attributes;
  int32_t host_count;  // kept by the host
  int32_t unused0;
  TemplateNestedEntry* nested;
  int32_t anonymous_count;
  int32_t unused1;
  TemplateRefEntry* references;
  void* parent_template;  // named by PARENT =
  void* string_pool;
  void* translate_rules;
  void* cellstyle_rules;
  DefinitionScratch* scratch;
  uint8_t switch_values[kTemplateSwitchBytes];
  uint8_t switch_set[kTemplateSwitchBytes];
  uint8_t no_nodefine;    // 1 when the grammar has no "__NODEFINE$" token
  uint8_t nested_switch;  // how DEFINE blocks write their kind word
  // The host's own fields.
  uint8_t trace;  // the byte trace_byte points at
  uint8_t unused2[3];
  uint32_t unused3;
  void* memory_context;      // the instance's memory context (argument 118)
  HostAllocator* allocator;  // the instance's allocator
  // A class's token hook (a host callback of the form TokenHook), or null:
  // the compile's parse reads every token of the definition through it.
  void* token_hook;
  uint8_t host_reserved[48];
};
static_assert(offsetof(TemplatePart, grammar_builder) == 16);
static_assert(offsetof(TemplatePart, scratch) == 96);
static_assert(offsetof(TemplatePart, switch_values) == 104);
static_assert(offsetof(TemplatePart, switch_set) == 133);
static_assert(offsetof(TemplatePart, no_nodefine) == 162);
static_assert(offsetof(TemplatePart, nested_switch) == 163);
static_assert(sizeof(TemplatePart) == 248);

// Record tags of the base template's frame in the record stream, in the
// order the save writes them (between TAG_FRAME_BEGIN and TAG_FRAME_END).
inline constexpr int16_t TAG_SWITCH_VALUES = 105;  // "*c" the 29 switch value bytes
inline constexpr int16_t TAG_SWITCH_SET = 615;     // "*c" the 29 switch-set bytes
inline constexpr int16_t TAG_NOTES = 616;          // "i" the index of the NOTES text
inline constexpr int16_t TAG_DECLARATIONS = 1814;  // "iii" counts, then the entries
inline constexpr int16_t TAG_TRANSLATE = 630;      // a rule list
inline constexpr int16_t TAG_CELLSTYLE = 631;      // a rule list
inline constexpr int16_t TAG_COUNTS = 628;         // "iii" attributes, references, nested
inline constexpr int16_t TAG_NESTED = 144;
inline constexpr int16_t TAG_REFERENCES = 623;
inline constexpr int16_t TAG_ATTRIBUTES = 622;

// Value kinds of a declaration entry.
inline constexpr int32_t DECL_VALUE_NONE = 0;
inline constexpr int32_t DECL_VALUE_INTEGER = 4;
inline constexpr int32_t DECL_VALUE_DOUBLE = 5;
inline constexpr int32_t DECL_VALUE_STRING = 66;

// An unnamed nested definition is named this prefix and a number; a
// definition of such a name (compiled from its written source, or loaded) is
// marked anonymous again.
inline constexpr char kAnonymousNamePrefix[] = "^^tmpl^^";
inline constexpr bool is_anonymous_name(const char* text, size_t length) {
  constexpr size_t n = sizeof kAnonymousNamePrefix - 1;
  if (text == nullptr || length < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] != kAnonymousNamePrefix[i]) return false;
  }
  return true;
}

// Nested templates of family TEMPLATE whose class part is in this list are
// written in place with the code -1 minus their position; others whole.
inline constexpr const char* kInPlaceTemplateClasses[] = {"COLUMN", "TITLE", "TABLE",
                                                          "TREE",   "STYLE", "LIST"};
inline constexpr int32_t kInPlaceTemplateClassCount = 6;
static_assert(std::size(kInPlaceTemplateClasses) == kInPlaceTemplateClassCount);

// Switch j lives in byte j / 8 under the mask 0x80 >> (j % 8).
constexpr bool template_switch(const uint8_t* block, int32_t j) {
  return (block[j / 8] & (0x80u >> (j % 8))) != 0;
}

}  // namespace qor
