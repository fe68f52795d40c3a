// The instance fields of the table family's template classes that the
// template compiler and the host both read: the name lists of the table and
// the crosstabs, the column's computation block, a crosstab heading's line
// list and one heading text line (RPX.XTITLTEXT). Each class's fields follow
// the base template's part (or, for the text line, begin the data region).
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/expr_node.h"
#include "common/abi/host_types.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"

namespace qor {

// One entry of a name list. A list is a circular chain: the list's cell
// holds the entry appended last, whose link leads to the first.
struct TemplateListEntry {
  TemplateListEntry* next;
  HostString* name;   // star pairs: the left group
  HostString* group;  // the first name of its parenthesised group, or none;
                      // star pairs: the right group
  int32_t flag;       // 1 for a dotted name
  int32_t unused;
};
static_assert(sizeof(TemplateListEntry) == 32);

// The table's lists, in the order of the part's cells.
enum TableListIndex : int32_t {
  TABLE_LIST_COLUMN = 0,
  TABLE_LIST_ROW = 1,
  TABLE_LIST_HEADER = 2,
  TABLE_LIST_FOOTER = 3,
  TABLE_LIST_CELL = 4,
  TABLE_LIST_STAR = 5,
  kTableListCount = 6,
};
// The crosstabs' lists.
enum CrosstabsListIndex : int32_t {
  XTAB_LIST_CELLVALUE = 0,
  XTAB_LIST_HEADER = 1,
  XTAB_LIST_FOOTER = 2,
  kCrosstabsListCount = 3,
};

// List kinds: the ids of the list keywords, which are also the record
// tags of the stored lists and the kinds of the names in a compile name table.
inline constexpr int16_t LIST_KIND_COLUMN = 376;
inline constexpr int16_t LIST_KIND_ROW = 1371;
inline constexpr int16_t LIST_KIND_HEADER = 267;
inline constexpr int16_t LIST_KIND_FOOTER = 595;
inline constexpr int16_t LIST_KIND_CELL = 597;
inline constexpr int16_t LIST_KIND_STAR = 599;
inline constexpr int16_t LIST_KIND_CELLVALUE = 4255;
inline constexpr int16_t LIST_KIND_XTABHEADER = 4253;
inline constexpr int16_t LIST_KIND_XTABFOOTER = 4254;

// The table's lists by index, and the crosstabs' stored kinds.
inline constexpr int16_t kTableListKinds[kTableListCount] = {LIST_KIND_COLUMN, LIST_KIND_ROW,
                                                             LIST_KIND_HEADER, LIST_KIND_FOOTER,
                                                             LIST_KIND_CELL,   LIST_KIND_STAR};
inline constexpr int16_t kCrosstabsListKinds[kCrosstabsListCount] = {
    LIST_KIND_CELLVALUE, LIST_KIND_HEADER, LIST_KIND_FOOTER};

// The attributes through which the host answers the lists (263) as counted
// arrays of {0, string value} records.
inline constexpr int16_t ATTR_HEADER_LIST = 603;
inline constexpr int16_t ATTR_FOOTER_LIST = 604;
inline constexpr int16_t ATTR_COLUMN_LIST = 605;
inline constexpr int16_t ATTR_ROW_LIST = 606;
inline constexpr int16_t ATTR_CELL_LIST = 607;
inline constexpr int16_t ATTR_CELLVALUE_LIST = 4258;

// Attributes of the table family.
inline constexpr int16_t ATTR_TITLE_TEXT = 577;  // TEXT; TEXT2 578, TEXT3 579
inline constexpr int16_t ATTR_TITLE_TEXT2 = 578;
inline constexpr int16_t ATTR_TITLE_TEXT3 = 579;
inline constexpr int16_t ATTR_HEADER_REF = 267;
inline constexpr int16_t ATTR_HEADER_TEXT = 1811;
inline constexpr int16_t ATTR_HEADER_LABEL = 611;
inline constexpr int16_t ATTR_COMPUTE = 283;
inline constexpr int16_t ATTR_CHOOSE_FORMAT = 2960;
inline constexpr int16_t ATTR_CONDITION = 4264;
inline constexpr int16_t ATTR_DEFAULT_CONDITION = 4267;
inline constexpr int16_t ATTR_LINES = 4268;

// The table's fields after the base template's part.
struct TablePart {
  TemplateListEntry* lists[kTableListCount];
  int16_t counts[kTableListCount];
  int32_t unused;
  void* answers;  // the host's counted arrays of the lists (263), kept until destroy
};
static_assert(sizeof(TablePart) == 72);

// The crosstabs' fields after the base template's part.
struct CrosstabsPart {
  TemplateListEntry* lists[kCrosstabsListCount];
  int16_t counts[kCrosstabsListCount];
  int16_t unused;
  void* answers;
};
static_assert(sizeof(CrosstabsPart) == 40);

// The column's (and the cell value's) fields after the base template's part.
struct ColumnPart {
  ExprNode* block;  // the compiled COMPUTE block, also attribute 283
  void* unused;
};
static_assert(sizeof(ColumnPart) == 16);

// A crosstab heading's fields: its text lines, a host list made with the
// instance (attribute 4268).
struct XtabHeadingPart {
  void* lines;
  void* unused;
};
static_assert(sizeof(XtabHeadingPart) == 16);

// One text line of a crosstab heading (RPX.XTITLTEXT).
struct XtitltextPart {
  HostString* text;           // 577: the title text
  ExprNode* condition;        // 4264
  int32_t default_condition;  // 4267: 1 when the condition is the "1" made for a line without one
  int32_t unused;
  void* expression_context;  // the pool the text and condition were made in (139)
};
static_assert(sizeof(XtitltextPart) == 32);
static_assert(offsetof(XtitltextPart, default_condition) == 16);

// A text being built from pieces (owned, from the instance's allocator).
struct TextBuffer {
  char* text;
  int32_t capacity;
  int32_t length;
};
static_assert(sizeof(TextBuffer) == 16);

// The scratch record of a title, header or footer compile.
struct TitleBuildState {
  DefinitionScratch base;
  TextBuffer buffer;
  int32_t var_position;  // where the "%" of the last variable reference stands
  int32_t slot;          // 0 TEXT, 1 TEXT2, 2 TEXT3
};
static_assert(sizeof(TitleBuildState) <= kDefinitionScratchBytes);

// The scratch record of a table or crosstabs compile.
struct TableScratch {
  DefinitionScratch base;
  char keyword[32];    // the list keyword as written
  int16_t keyword_id;  // its id
  int16_t marker;      // 0 until the statement's first entry is added, then its kind
  int16_t anonymous;   // the anonymous-definition counter
  int16_t unused;
  TemplateListEntry** cell;  // the list the current statement fills, or none
  int16_t* count;
  HostString* group;         // the current group
  HostString* pending_star;  // the group before a "*"
  char last_keyword[32];     // the crosstabs: the keyword of the attribute statement
  int32_t last_keyword_length;
  int32_t unused2;
};
static_assert(sizeof(TableScratch) <= kDefinitionScratchBytes);

// The scratch record of a crosstab heading compile.
struct HeadingBuildState {
  DefinitionScratch base;
  ExprNode* condition;  // of the line being read
  TextBuffer buffer;
  int32_t var_position;
  int32_t unused;
};
static_assert(sizeof(HeadingBuildState) <= kDefinitionScratchBytes);

// Instance sizes of the classes' data regions.
inline constexpr uint32_t kTableInstanceSize = sizeof(TemplatePart) + sizeof(TablePart);
inline constexpr uint32_t kCrosstabsInstanceSize = sizeof(TemplatePart) + sizeof(CrosstabsPart);
inline constexpr uint32_t kColumnInstanceSize = sizeof(TemplatePart) + sizeof(ColumnPart);
inline constexpr uint32_t kXtabHeadingInstanceSize = sizeof(TemplatePart) + sizeof(XtabHeadingPart);

// The records of the family's frames in the record stream (each frame opens
// with TAG_FRAME_BEGIN and closes with TAG_FRAME_END).
inline constexpr int16_t kXtitltextText = 577;     // "sii" text index, default flag
inline constexpr int16_t kStoredExpression = 283;  // "sii" total length, chunks; "*b" each chunk

}  // namespace qor
