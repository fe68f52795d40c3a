// SCRIPT.DOCUMENT's tables: the parent's own table start and end (which
// create a table and write it) with what the script document does around
// them: the container stack, page-region kinds of titles and footnotes,
// captions and side blocks held back for the next table in layout mode, and
// the methods through which a script table's layout writes or lays them out.
//
// The host's table start and end open no style scope of their own, so a
// held table closes none and a held table's write closes the scope it
// opened itself: the document's scopes stay in pairs.
#include "script/document/script_tables.h"

#include <iterator>

#include "common/abi/document.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/script_table.h"
#include "common/abi/viewport.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "script/table/table_support.h"

namespace qor::script {

namespace {

// The kind sets of the table kinds (argument 4119).
constexpr int32_t kNestingKinds[] = {3, 6, 7, 10, 12, 19, 20, 21, 22, 23, 31, 32, 33, 34, 36};
constexpr int32_t kUnlabelledKinds[] = {3, 27, 31, 32, 33, 34, 36};
constexpr int32_t kNoDriverItemKinds[] = {4, 5, 6, 7, 10, 20, 21, 22, 23, 27};
constexpr int32_t kCaptionedKinds[] = {0, 1, 8, 9, 28};

template <size_t N>
bool kind_in(const int32_t (&set)[N], int32_t kind) {
  for (int32_t k : set) {
    if (k == kind) return true;
  }
  return false;
}

GenericDocumentPart* gen(void* d) {
  return generic_document_part(d);
}
ScriptDocumentPart* own(void* d) {
  return script_document_part(d);
}

// Whether a table of the kind nests: a nesting kind, or any kind but a
// side block's when the document nests every table of a layout without
// after-captions.
bool nests(void* document, int32_t kind) {
  const GenericDocumentPart* g = gen(document);
  const DocumentTableChain& c = g->table_chain;
  return kind_in(kNestingKinds, kind) || (c.nest_tables != 0 && kind != TABLE_KIND_CAPTION &&
                                          document_layout_mode(g) && c.after_captions == 0);
}

bool is_title_or_footnote(int32_t kind) {
  return kind == TABLE_KIND_TITLES || kind == TABLE_KIND_FOOTNOTES;
}

// Titles and footnotes inside a page region take the region's own kinds,
// unless the region keeps them or is itself a title or footnote region.
bool region_rewrites(const GenericDocumentPart* g) {
  if (g->layout_region < 0) return false;
  const LayoutRegionRecord* region = current_layout_region(g);
  if (region == nullptr) return true;
  return (region->flags & kRegionKeepKinds) == 0 && !is_title_or_footnote(region->kind);
}

Status container_push(void* document, void* table) {
  ArgRecord r = arg_object(0, table);
  return invoke_method(own(document)->container_stack, nullptr, MID_VIEWPORT_PUSH, 1, &r);
}

// The container stack's top (pop) or its top left in place; null when empty.
Status container_take(void* document, int32_t method, void** out) {
  *out = nullptr;
  ArgRecord r = arg_object(0, nullptr);
  SCRIPT_TRY(invoke_method(own(document)->container_stack, nullptr, method, 1, &r));
  if (r.type == AT_OBJECT) *out = r.as_ptr();
  return ST_OK;
}

void held_clear(HeldTable* h) {
  *h = HeldTable{};
}

// A held table written through the parent's end with {788: 0}: the
// document's current table while it writes, restored after.
Status parent_end_of(void* document, const BindingData* data, void* table, int32_t count,
                     ArgRecord* args) {
  GenericDocumentPart* g = gen(document);
  void* saved = g->current_table;
  g->current_table = table;
  const Status s = invoke_method(document, data->parent, MID_TABLE_END, count, args);
  g->current_table = saved;
  return s;
}

// Writes a caption slot as an ordinary table and empties it.
Status slot_write(void* document, const BindingData* data, HeldTable* slot) {
  if (slot->table == nullptr) return ST_OK;
  ArgRecord render = arg_int(MID_RENDER, 0);
  const Status s = parent_end_of(document, data, slot->table, 1, &render);
  style_use(slot->style, -1);
  held_clear(slot);
  return s;
}

// Before-captions (kind 19) and after-captions (kind 10): the caption goes
// straight to the open table it stands in when that table takes captions,
// else into its slot for the next captioned table.
Status caption_place(void* document, const BindingData* data, HeldTable* slot, int16_t table_key,
                     int16_t style_key) {
  GenericDocumentPart* g = gen(document);
  SCRIPT_TRY(slot_write(document, data, slot));
  void* top = nullptr;
  SCRIPT_TRY(container_take(document, MID_VIEWPORT_TOP, &top));
  int32_t top_kind = -1;
  if (top != nullptr) SCRIPT_TRY(attribute_int(top, ARG_TABLE_KIND, &top_kind));
  if (top != nullptr && (top_kind <= 1 || top_kind == 8 || top_kind == 9 || top_kind == 28)) {
    ArgRecord set[2] = {arg_object(table_key, g->current_table),
                        arg_pointer(style_key, g->style_record)};
    SCRIPT_TRY(object_set_attributes(top, 2, set));
  } else {
    slot->table = g->current_table;
    slot->style = g->style_record;
  }
  style_use(g->style_record, 1);
  return ST_OK;
}

// Hands a caption slot to the captioned table: the table owns it and its
// style use from here.
Status caption_hand(void* table, HeldTable* slot, int16_t table_key, int16_t style_key) {
  if (slot->table == nullptr) return ST_OK;
  ArgRecord set[2] = {arg_object(table_key, slot->table), arg_pointer(style_key, slot->style)};
  SCRIPT_TRY(object_set_attributes(table, 2, set));
  held_clear(slot);
  return ST_OK;
}

// Steps 5 to 10 of a table start, once the parent made the table.
Status table_started(void* document, const BindingData* data, int32_t kind, int32_t caption,
                     int32_t value) {
  GenericDocumentPart* g = gen(document);
  ScriptDocumentPart* p = own(document);
  const DocumentTableChain& c = g->table_chain;
  void* table = g->current_table;
  if ((kind == 0 || kind == 1) && table != nullptr) {
    SCRIPT_TRY(attribute_set_int(table, ATTR_TABLE_3034, value));
  }
  if (!kind_in(kNoDriverItemKinds, kind) && table != nullptr && g->owner != nullptr) {
    // A driver without items (none of the script destinations') hands
    // none.
    void* item = nullptr;
    if (attribute_pointer(g->owner, ATTR_HANDED_OBJECT, &item) >= 0) {
      ArgRecord set = arg_object(ATTR_HANDED_OBJECT, item);
      SCRIPT_TRY(object_set_attributes(table, 1, &set));
    }
  }
  if (c.enclosing_table != nullptr && c.nest_tables == 0) {
    if (c.after_captions != 0 && !document_layout_mode(g)) return ST_OK;
    ArgRecord child = arg_object(ATTR_CHILD_TABLE, table);
    SCRIPT_TRY(object_set_attributes(c.enclosing_table, 1, &child));
  }
  if (!document_layout_mode(g) || table == nullptr) return ST_OK;
  if (caption != 0) {
    // A caption still pending is written before another takes its place.
    SCRIPT_TRY(invoke_method(document, nullptr, MID_PENDING_CAPTION_WRITE, 0, nullptr));
    ArgRecord mark = arg_flag(ATTR_REGION_SWITCH, 1);
    SCRIPT_TRY(object_set_attributes(table, 1, &mark));
    p->pending_caption = table;
    p->pending_caption_style = g->style_record;
    style_use(g->style_record, 1);
  } else if (kind == TABLE_KIND_BYLINE) {
    SCRIPT_TRY(caption_place(document, data, &p->before_caption, ATTR_SECOND_REGION,
                             ATTR_SECOND_REGION_RECORD));
  } else if (kind == TABLE_KIND_PROC_TITLE && c.after_captions != 0) {
    SCRIPT_TRY(caption_place(document, data, &p->after_caption, ATTR_FIRST_REGION,
                             ATTR_FIRST_REGION_RECORD));
  } else if (kind == TABLE_KIND_TITLES || kind == TABLE_KIND_TITLE_SETUP) {
    SCRIPT_TRY(slot_write(document, data, &p->before_caption));
    SCRIPT_TRY(slot_write(document, data, &p->after_caption));
  } else if (kind_in(kCaptionedKinds, kind)) {
    SCRIPT_TRY(
        caption_hand(table, &p->before_caption, ATTR_SECOND_REGION, ATTR_SECOND_REGION_RECORD));
    SCRIPT_TRY(caption_hand(table, &p->after_caption, ATTR_FIRST_REGION, ATTR_FIRST_REGION_RECORD));
  }
  if (c.side_blocks_enabled == 0 || kind == TABLE_KIND_CAPTION) return ST_OK;
  for (int32_t side = 0; side < kSideBlockCount; ++side) {
    HeldTable& h = p->side_blocks[side];
    if (h.table == nullptr) continue;
    ArgRecord hand[4] = {arg_int(0, side), arg_object(ARG_SLOT_OBJECT, h.table),
                         arg_pointer(ARG_STYLE_RECORD, h.style), arg_int(ARG_SLOT_CODE, h.id)};
    SCRIPT_TRY(invoke_method(table, nullptr, MID_TABLE_SLOT_SET, 4, hand));
    held_clear(&h);
  }
  return ST_OK;
}

Status table_start_steps(void* document, const BindingData* data, int32_t count, ArgRecord* args) {
  GenericDocumentPart* g = gen(document);
  const DocumentTableChain& c = g->table_chain;
  int32_t kind = arg_whole_number(arg_find(count, args, ARG_TABLE_KIND), TABLE_KIND_PLAIN);
  const int32_t caption = arg_whole_number(arg_find(count, args, ARG_CAPTION_FLAG), 0);
  const int32_t value = arg_whole_number(arg_find(count, args, ATTR_TABLE_3034), 0);
  bool nesting = nests(document, kind);
  if (is_title_or_footnote(kind)) {
    if (region_rewrites(g)) {
      kind = kind == TABLE_KIND_TITLES ? TABLE_KIND_BODY_TITLES : TABLE_KIND_BODY_FOOTNOTES;
      rewrite_int(count, args, ARG_TABLE_KIND, kind);
      nesting = nests(document, kind);
    } else {
      nesting = true;
    }
  }
  if (nesting) {
    SCRIPT_TRY(container_push(document, g->current_table));
    g->current_table = nullptr;
  }
  // Where the table registers, its number and its label: the caller's own
  // records stand over the document's.
  ArgRecord records[4];
  int32_t n = 0;
  if (c.enclosing_table != nullptr && arg_find(count, args, ARG_ENCLOSING_TABLE) == nullptr) {
    records[n++] = arg_object(ARG_ENCLOSING_TABLE, c.enclosing_table);
  }
  if (arg_find(count, args, ARG_TABLE_NUMBER) == nullptr) {
    records[n++] = arg_int(ARG_TABLE_NUMBER, c.number);
  }
  if (!kind_in(kUnlabelledKinds, kind) && arg_find(count, args, ARG_TABLE_LABEL) == nullptr) {
    records[n++] = arg_text(ARG_TABLE_LABEL, c.label, static_cast<uint32_t>(c.label_length));
  }
  records[n++] = continuation(count, args);
  SCRIPT_TRY(invoke_method(document, data->parent, MID_TABLE_START, n, records));
  return table_started(document, data, kind, caption, value);
}

}  // namespace

Status script_document_table_start(void* object, const BindingData* data, int32_t, int32_t count,
                                   ArgRecord* args) {
  const Status s = table_start_steps(object, data, count, args);
  gen(object)->table_chain.enclosing_table = nullptr;
  return s;
}

Status script_document_table_end(void* object, const BindingData* data, int32_t, int32_t count,
                                 ArgRecord* args) {
  GenericDocumentPart* g = gen(object);
  DocumentTableChain& c = g->table_chain;
  void* table = g->current_table;
  if (table == nullptr) return ST_OK;
  void* enclosing = nullptr;
  int32_t number = 0, marked = 0, value = 0, kind = 0;
  SCRIPT_TRY(attribute_pointer(table, ARG_ENCLOSING_TABLE, &enclosing));
  SCRIPT_TRY(attribute_int(table, ARG_TABLE_NUMBER, &number));
  SCRIPT_TRY(attribute_int(table, ATTR_REGION_SWITCH, &marked));
  SCRIPT_TRY(attribute_int(table, ATTR_TABLE_3034, &value));
  SCRIPT_TRY(attribute_int(table, ARG_TABLE_KIND, &kind));
  c.enclosing_table = enclosing;
  c.number = number;
  const bool caption = marked != 0 || kind == TABLE_KIND_BYLINE ||
                       (kind == TABLE_KIND_PROC_TITLE && c.after_captions != 0);
  if (!document_layout_mode(g) || !caption) {
    ArgRecord end[2] = {arg_int(ATTR_TABLE_3034, value), continuation(count, args)};
    SCRIPT_TRY(invoke_method(object, data->parent, MID_TABLE_END, 2, end));
  } else {
    SCRIPT_TRY(invoke_method(object, nullptr, MID_TABLE_HOLD, count, args));
  }
  if (is_title_or_footnote(kind) || nests(object, kind)) {
    void* popped = nullptr;
    SCRIPT_TRY(container_take(object, MID_VIEWPORT_POP, &popped));
    g->current_table = popped;
  }
  return ST_OK;
}

Status script_document_table_hold(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GenericDocumentPart* g = gen(object);
  void* table = g->current_table;
  if (table == nullptr) return ST_OK;
  void* enclosing = nullptr;
  SCRIPT_TRY(attribute_pointer(table, ARG_ENCLOSING_TABLE, &enclosing));
  g->table_chain.enclosing_table = enclosing;
  void* next = nullptr;
  const Status s = host_table_hold(object, table, &next);
  if (s < 0 && s != ST_NOT_FOUND) return s;
  g->current_table = next;
  return ST_OK;
}

Status script_document_side_block_start(void* object, const BindingData* data, int32_t number,
                                        int32_t count, ArgRecord* args) {
  SCRIPT_TRY(invoke_method(object, data->parent, number, count, args));
  ArgRecord start[2] = {arg_int(ARG_TABLE_KIND, TABLE_KIND_CAPTION), continuation(count, args)};
  SCRIPT_TRY(invoke_method(object, nullptr, MID_TABLE_START, 2, start));
  SCRIPT_TRY(object_call(object, MID_SECTION_START));
  SCRIPT_TRY(object_call(object, MID_ROW_START));
  ArgRecord cell[2] = {arg_flag(ARG_SIDE_LETTER, gen(object)->table_chain.side_letter),
                       continuation(count, args)};
  return invoke_method(object, nullptr, MID_CELL_START, 2, cell);
}

namespace {

// The side a letter keeps its block in; -1 for any other letter.
int32_t side_index(uint8_t letter) {
  for (int32_t i = 0; i < kSideBlockCount; ++i) {
    if (kSideLetters[i] == letter) return i;
  }
  return -1;
}

}  // namespace

Status script_document_side_block_end(void* object, const BindingData* data, int32_t number,
                                      int32_t count, ArgRecord* args) {
  const DocumentTableChain& c = gen(object)->table_chain;
  ArgRecord cell = arg_flag(ARG_SIDE_LETTER, c.side_letter);
  SCRIPT_TRY(invoke_method(object, nullptr, MID_CELL_END, 1, &cell));
  SCRIPT_TRY(object_call(object, MID_ROW_END));
  SCRIPT_TRY(object_call(object, MID_SECTION_END));
  // A block that no side keeps is written where it stands, as a 'T' block
  // with id 0 is: holding it would lose it.
  const bool kept = document_layout_mode(gen(object)) && side_index(c.side_letter) >= 0 &&
                    !(c.side_letter == 'T' && c.side_id == 0);
  if (kept) {
    SCRIPT_TRY(invoke_method(object, nullptr, MID_SIDE_BLOCK_KEEP, 0, nullptr));
    SCRIPT_TRY(invoke_method(object, nullptr, MID_TABLE_HOLD, 0, nullptr));
  } else {
    SCRIPT_TRY(invoke_method(object, nullptr, MID_TABLE_END, 0, nullptr));
  }
  return invoke_method(object, data->parent, number, count, args);
}

Status script_document_side_block_keep(void* object, const BindingData*, int32_t, int32_t,
                                       ArgRecord*) {
  GenericDocumentPart* g = gen(object);
  const int32_t side = side_index(g->table_chain.side_letter);
  if (side < 0) return ST_OK;
  HeldTable& h = own(object)->side_blocks[side];
  if (h.table != nullptr) {
    SCRIPT_TRY(destroy_object(h.table));
    h.table = nullptr;
  }
  style_use(h.style, -1);
  h.table = g->current_table;
  h.id = g->table_chain.side_id;
  h.style = g->style_record;
  style_use(h.style, 1);
  return ST_OK;
}

namespace {

// A held table written through the parent's end in a style scope of the
// method `scope` (and the style element, when given), then its style
// released. The current table and style are the caller's again after.
Status held_write(void* document, const BindingData* data, void* table, ArgRecord* style,
                  int32_t scope, const char* element, int32_t count, ArgRecord* end) {
  GenericDocumentPart* g = gen(document);
  ArgRecord* saved_style = g->style_record;
  ArgRecord push[2] = {arg_int(ARG_CONTEXT_METHOD, scope),
                       arg_text(ARG_SCOPE_ELEMENT, element != nullptr ? element : "")};
  Status s = invoke_method(document, nullptr, MID_STYLE_PUSH, element != nullptr ? 2 : 1, push);
  if (s >= 0) {
    s = parent_end_of(document, data, table, count, end);
    ArgRecord pop = arg_int(ARG_CONTEXT_METHOD, scope);
    const Status popped = invoke_method(document, nullptr, MID_STYLE_POP, 1, &pop);
    if (s >= 0) s = popped;
  }
  style_use(style, -1);
  g->style_record = saved_style;
  return s;
}

// Reads (5155) or clears (5156) the side block at an index of a table.
Status side_block_of(void* table, int32_t side, void** out, ArgRecord** style) {
  ArgRecord read[3] = {arg_int(0, side), arg_object(ARG_SLOT_OBJECT, nullptr),
                       arg_pointer(ARG_STYLE_RECORD, nullptr)};
  SCRIPT_TRY(invoke_method(table, nullptr, MID_TABLE_SLOT_GET, 3, read));
  *out = read[1].type == AT_OBJECT ? read[1].as_ptr() : nullptr;
  *style = read[2].type == AT_POINTER ? static_cast<ArgRecord*>(read[2].as_ptr()) : nullptr;
  return ST_OK;
}

// The caption a table holds before (444, 6520) or after (2558, 6521) it.
struct CaptionKeys {
  int16_t table;
  int16_t style;
};
CaptionKeys caption_keys(int32_t method) {
  return method == MID_BEFORE_CAPTION_WRITE || method == MID_BEFORE_CAPTION_LAYOUT
             ? CaptionKeys{ATTR_SECOND_REGION, ATTR_SECOND_REGION_RECORD}
             : CaptionKeys{ATTR_FIRST_REGION, ATTR_FIRST_REGION_RECORD};
}

Status caption_of(void* table, int32_t method, void** out, ArgRecord** style) {
  const CaptionKeys keys = caption_keys(method);
  ArgRecord read[2] = {arg_object(keys.table, nullptr), arg_pointer(keys.style, nullptr)};
  SCRIPT_TRY(object_get_attributes(table, 2, read));
  *out = arg_not_held(read[0]) == 0 && read[0].type == AT_OBJECT ? read[0].as_ptr() : nullptr;
  *style = arg_not_held(read[1]) == 0 && read[1].type == AT_POINTER
               ? static_cast<ArgRecord*>(read[1].as_ptr())
               : nullptr;
  return ST_OK;
}

void* object_arg(int32_t count, ArgRecord* args, int32_t index) {
  return args != nullptr && count > index && args[index].type == AT_OBJECT ? args[index].as_ptr()
                                                                           : nullptr;
}

}  // namespace

Status script_document_side_block_write(void* object, const BindingData* data, int32_t,
                                        int32_t count, ArgRecord* args) {
  void* table = object_arg(count, args, 0);
  const int32_t side = count > 1 ? arg_whole_number(&args[1], -1) : -1;
  if (table == nullptr) return ST_ARG_REJECTED;
  void* block = nullptr;
  ArgRecord* style = nullptr;
  SCRIPT_TRY(side_block_of(table, side, &block, &style));
  if (block == nullptr) return ST_OK;
  ArgRecord clear[3] = {arg_int(0, side), arg_object(ARG_SLOT_OBJECT, nullptr),
                        arg_pointer(ARG_STYLE_RECORD, nullptr)};
  SCRIPT_TRY(invoke_method(table, nullptr, MID_TABLE_SLOT_SET, 3, clear));
  ArgRecord end[2] = {arg_int(MID_RENDER, 0), arg_int(ARG_TABLE_ENDED, 1)};
  return held_write(object, data, block, style, MID_TABLE_START, nullptr, 2, end);
}

Status script_document_caption_write(void* object, const BindingData* data, int32_t number,
                                     int32_t count, ArgRecord* args) {
  void* table = object_arg(count, args, 0);
  if (table == nullptr) return ST_ARG_REJECTED;
  void* caption = nullptr;
  ArgRecord* style = nullptr;
  SCRIPT_TRY(caption_of(table, number, &caption, &style));
  const CaptionKeys keys = caption_keys(number);
  ArgRecord clear[2] = {arg_object(keys.table, nullptr), arg_pointer(keys.style, nullptr)};
  SCRIPT_TRY(object_set_attributes(table, 2, clear));
  if (caption == nullptr) return ST_OK;
  ArgRecord end[2] = {arg_int(MID_RENDER, 0), continuation(count - 1, args + 1)};
  return held_write(object, data, caption, style, MID_TABLE_START, nullptr, 2, end);
}

Status script_document_pending_caption_write(void* object, const BindingData* data, int32_t,
                                             int32_t, ArgRecord*) {
  ScriptDocumentPart* p = own(object);
  void* caption = p->pending_caption;
  if (caption == nullptr) return ST_OK;
  ArgRecord* style = p->pending_caption_style;
  p->pending_caption = nullptr;
  p->pending_caption_style = nullptr;
  ArgRecord end = arg_int(MID_RENDER, 0);
  return held_write(object, data, caption, style, MID_PENDING_CAPTION_WRITE, "BeforeCaption", 1,
                    &end);
}

Status script_document_held_layout(void* object, const BindingData*, int32_t number, int32_t count,
                                   ArgRecord* args) {
  GenericDocumentPart* g = gen(object);
  ScriptDocumentPart* p = own(object);
  void* item = nullptr;
  ArgRecord* style = nullptr;
  int32_t side = -1;
  if (number == MID_PENDING_CAPTION_LAYOUT) {
    item = p->pending_caption;
    style = p->pending_caption_style;
  } else {
    void* table = object_arg(count, args, 0);
    if (table == nullptr) return ST_ARG_REJECTED;
    if (number == MID_SIDE_BLOCK_LAYOUT) {
      side = count > 1 ? arg_whole_number(&args[1], -1) : -1;
      SCRIPT_TRY(side_block_of(table, side, &item, &style));
      const ArgRecord* advance = arg_find(count, args, MID_LINE_ADVANCE, 2);
      if (item != nullptr && advance != nullptr && arg_whole_number(advance, 0) != 0) {
        SCRIPT_TRY(invoke_method(object, nullptr, MID_LINE_ADVANCE, 0, nullptr));
      }
    } else {
      SCRIPT_TRY(caption_of(table, number, &item, &style));
    }
  }
  if (item == nullptr) return ST_OK;
  const int32_t first = number == MID_PENDING_CAPTION_LAYOUT ? 0 : 1;
  const ArgRecord* offset = arg_find(count, args, ARG_X_OFFSET, first);
  const ArgRecord* width = arg_find(count, args, ARG_WIDTH, first);
  ArgRecord pass[2];
  int32_t n = 0;
  if (offset != nullptr) {
    int32_t at = arg_whole_number(offset, 0);
    // A bottom block's offset counts from the frame's left edge.
    if (side == 1) {
      int32_t x = 0;
      SCRIPT_TRY(attribute_int(p->viewport_stack, ATTR_VP_X, &x));
      at -= x;
    }
    pass[n++] = arg_int(ARG_X_OFFSET, at);
  }
  if (width != nullptr) pass[n++] = arg_int(ARG_WIDTH, arg_whole_number(width, 0));
  ArgRecord* saved = g->style_record;
  g->style_record = style;
  const Status s = invoke_method(item, nullptr, MID_COLLECTED_RENDER, n, pass);
  g->style_record = saved;
  return s;
}

void script_document_held_release(void* object) {
  ScriptDocumentPart* p = own(object);
  HeldTable pending = {p->pending_caption, p->pending_caption_style, 0, 0};
  p->pending_caption = nullptr;
  p->pending_caption_style = nullptr;
  HeldTable* held[] = {&p->before_caption, &p->after_caption,  &pending,
                       &p->side_blocks[0], &p->side_blocks[1], &p->side_blocks[2],
                       &p->side_blocks[3]};
  for (HeldTable* h : held) {
    if (h->table == nullptr) continue;
    // A caption still being built is among the document's open tables:
    // the document takes it off them before it goes.
    void* next = nullptr;
    if (host_table_hold(object, h->table, &next) >= 0 && gen(object)->current_table == h->table) {
      gen(object)->current_table = next;
    }
    destroy_object(h->table);
    held_clear(h);
  }
}

}  // namespace qor::script
