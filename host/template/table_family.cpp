// The host's side of the table family: the tables' and crosstabs' name
// lists (answered through 263 as counted arrays, read back by the load), a
// column's compiled block, title texts, a crosstab heading's line list and
// its text lines (RPX.XTITLTEXT), each class's switches, and the release of
// what the instances own.
#include "host/template/table_family.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/abi/store.h"
#include "common/abi/table_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/expr/expr.h"
#include "host/internal.h"
#include "host/services.h"
#include "host/store/store.h"
#include "host/template/frame_reader.h"
#include "host/template/template_instance.h"

namespace qor::host {
namespace {

// A stored list holds at most this many entries (the counts are 16-bit).
constexpr int32_t kMaxListEntries = 32767;

// Gives a block back to the host allocator without its size, so it fits blocks that came from that
// allocator, such as list entries and text buffers. Null is accepted.
void release(void* block) {
  if (block != nullptr) host_allocator()->free(host_allocator(), block, 0, FREE_UNSIZED);
}

// Finds a class's own part behind the instance header and the shared TemplatePart. The class is
// not checked: asking for the wrong Part reads another class's fields. Objects that are not
// templates, such as the text lines, go through line_part instead.
template <class T>
T* field_of(void* object) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + kInstanceDataOffset +
                              sizeof(TemplatePart));
}

// --- switch rows: the flags of each class; the bit numbers are stored
// with the templates and never change.
struct SwitchRow {
  const char* keyword;
  // A bit number counted from zero, not a mask.
  int32_t bit;
};
// The same keyword may have another bit in another class: PRINT is 18 here, 5 for a column and 4
// for a cell value. The tables therefore cannot be shared or merged.
constexpr SwitchRow kTitleSwitches[] = {
    {"TRUNCATE", 4},      {"EXPAND_PAGE", 5}, {"REPEAT", 6},      {"SPILL_ADJ", 7},
    {"SPILL_MARGIN", 8},  {"FIRST_PANEL", 9}, {"LAST_PANEL", 10}, {"HIGHLIGHT", 11},
    {"PREFORMATTED", 12}, {"FORCE", 13},      {"GENERIC", 14},    {"OVERLINE", 15},
    {"UNDERLINE", 16},    {"MAXIMIZE", 17},   {"PRINT", 18},      {"DEF_SPLIT", 19},
};
// Bits 4 to 24 are taken without a gap, so a new table switch needs a number above these, and a
// removed one must not pass its number on to a new meaning.
constexpr SwitchRow kTableSwitches[] = {
    {"NEWPAGE", 4},
    {"UNDERLINE", 5},
    {"OVERLINE", 6},
    {"BYLINE", 7},
    {"PRINT_HEADERS", 8},
    {"FORCE", 9},
    {"CENTER", 10},
    {"EVEN", 11},
    {"BALANCE", 12},
    {"PRINT_FOOTERS", 13},
    {"JUSTIFY", 14},
    {"USE_NAME", 15},
    {"SPLIT_STACK", 16},
    {"WRAP", 17},
    {"WRAP_SPACE", 18},
    {"ORDER_DATA", 19},
    {"DOUBLE_SPACE", 20},
    {"USE_FORMAT_DEFAULTS", 21},
    {"DATA_FORMAT_OVERRIDE", 22},
    {"CLASSLEVELS", 23},
    {"MERGE_STYLES", 24},
};
constexpr SwitchRow kColumnSwitches[] = {
    {"PRINT_HEADERS", 4},
    {"PRINT", 5},
    {"ID", 6},
    {"FLOW", 7},
    {"DROP", 8},
    {"OPTIONAL", 9},
    {"JUSTIFY", 10},
    {"OVERLINE", 11},
    {"UNDERLINE", 12},
    {"PREFORMATTED", 13},
    {"MERGE", 14},
    {"PRE_MERGE", 15},
    {"BLANK_DUPS", 16},
    {"BLANK_INTERNAL_DUPS", 17},
    {"DATA_FORMAT_OVERRIDE", 18},
    {"TEXT_GRAPHIC", 19},
    {"MAXIMIZE", 20},
    {"GENERIC", 21},
    {"FIXED", 22},
};
constexpr SwitchRow kCellValueSwitches[] = {{"PRINT", 4}, {"DATA_FORMAT_OVERRIDE", 5}};

// The array length is deduced, so a row added to a switch table is picked up without a count to
// maintain.
template <size_t N>
void add_switches(HostClass* cls, const SwitchRow (&rows)[N]) {
  for (const SwitchRow& r : rows) {
    const int32_t id =
        hostimpl::host_id_lookup(r.keyword, static_cast<int32_t>(std::strlen(r.keyword)));
    // A switch has no field of its own: -1 stands where other rows give an offset, and the bit set
    // on the next line tells the switches apart.
    AttrRow row = host_attr_row(id, -1, 0, AT_YESNO);
    row.bit = r.bit;
    cls->attributes.push_back(row);
  }
}

// Appends an entry to a circular list.
Status list_push(TemplateListEntry** cell, int16_t* count, HostString* name, HostString* group,
                 int32_t flag) {
  // Checked before the increment below, so the 16-bit count stops at 32767 instead of overflowing.
  // Nothing has been allocated yet at this point.
  if (*count >= kMaxListEntries) return ST_STORE_DAMAGED;
  HostAllocator* a = host_allocator();
  auto* e = static_cast<TemplateListEntry*>(a->allocate(a, sizeof(TemplateListEntry), 0, 0));
  if (e == nullptr) return ST_NO_MEMORY;
  e->name = name;
  e->group = group;
  e->flag = flag;
  // The cell points at the last entry, whose next is the first. Pushing A gives A to A; pushing B
  // then gives B to A and A to B, with the cell on B. Appending thus needs no walk, and readers
  // start at (*cell)->next.
  e->next = *cell != nullptr ? (*cell)->next : e;
  if (*cell != nullptr) (*cell)->next = e;
  *cell = e;
  ++*count;
  return ST_OK;
}

// Frees the entries but not their name and group strings, and leaves an empty list ready for new
// pushes.
void list_release(TemplateListEntry** cell, int16_t* count) {
  if (*cell != nullptr) {
    // The ring is cut behind the last entry before the walk. Without the cut the loop would come
    // round to entries already freed.
    TemplateListEntry* e = (*cell)->next;
    (*cell)->next = nullptr;
    while (e != nullptr) {
      TemplateListEntry* next = e->next;
      // The successor is saved first because e cannot be read after its release.
      release(e);
      e = next;
    }
  }
  *cell = nullptr;
  *count = 0;
}

// A stored list replaces the one the instance holds.
Status read_list(const FrameReader& f, TemplateListEntry** cell, int16_t* count, bool grouped) {
  // Each entry is stored as a group marker (grouped lists alone), the flag, the name and, if the
  // marker is not zero, the group. The reads must keep this order.
  int16_t n = 0;
  Status s = reader_get_i16(f.r, &n);
  if (s >= 0) s = f.count(n);
  // The old list goes even when the count was bad, and the counter restarts at zero because
  // list_push counts up from there. If a later entry fails, those read before it stay in the list
  // and are released with the instance.
  list_release(cell, count);
  for (int16_t i = 0; s >= 0 && i < n; ++i) {
    int16_t has_group = 0, flag = 0;
    HostString* name = nullptr;
    HostString* group = nullptr;
    // For ungrouped lists the marker keeps its zero, so no group is looked for further down.
    if (grouped) s = reader_get_i16(f.r, &has_group);
    if (s >= 0) s = reader_get_i16(f.r, &flag);
    if (s >= 0) s = f.string(&name);
    if (s >= 0 && has_group != 0) s = f.string(&group);
    // A group may be absent, but an entry without a name is treated as damage.
    if (s >= 0 && name == nullptr) s = ST_STORE_DAMAGED;
    if (s >= 0) s = list_push(cell, count, name, group, flag);
  }
  return s;
}

// A hidden string attribute with its value form.
Status set_hidden_text(void* object, int16_t key, HostString* text, int32_t form) {
  // The negated key is what makes the attribute hidden; the value form travels in the same call as
  // the second record.
  ArgRecord recs[2] = {arg_string(static_cast<int16_t>(-key), text), arg_int(ARG_VALUE_FORM, form)};
  return object_set_attributes(object, 2, recs);
}

// --- TEMPLATE.TABLE and TEMPLATE.CROSSTABS

struct ListAnswers {
  // One slot for each key position in the class's key array, not for each list number. Answers
  // hand out pointers into these vectors, so the vectors must outlive the call.
  std::vector<ArgRecord> lists[kTableListCount];
};

// The part holds the answers as an untyped pointer, so the cast back is needed for the vectors to
// be destroyed. An instance that was never asked has null here, which delete accepts.
template <class Part, int32_t N>
void lists_release(Part* p) {
  for (int32_t i = 0; i < N; ++i) list_release(&p->lists[i], &p->counts[i]);
  delete static_cast<ListAnswers*>(p->answers);
  p->answers = nullptr;
}

Status table_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  // The instance's own storage goes first, while its fields can still be reached; the parent's
  // destroy comes last and gives the result.
  lists_release<TablePart, kTableListCount>(field_of<TablePart>(object));
  return destroy_through_parent(object, data, count, args);
}

Status crosstabs_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  lists_release<CrosstabsPart, kCrosstabsListCount>(field_of<CrosstabsPart>(object));
  return destroy_through_parent(object, data, count, args);
}

// 263: the list attributes as counted arrays of {0, string value} records,
// kept with the instance until the next answer or its destroy.
template <class Part>
Status lists_answer(void* object, const BindingData* data, int32_t count, ArgRecord* args,
                    const int16_t* keys, const int32_t* lists, int32_t n) {
  // The parent answers the whole request first. Records with a list key are then overwritten
  // below, and the others keep the parent's answer.
  Status s = invoke_method(object, data->parent, MID_GET_ATTRIBUTE, count, args);
  if (s < 0) return s;
  auto* p = field_of<Part>(object);
  if (p->answers == nullptr) p->answers = new ListAnswers();
  auto* answers = static_cast<ListAnswers*>(p->answers);
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t k = 0; k < n; ++k) {
      if (args[i].key != keys[k]) continue;
      // Refilling reuses the slot, so an array handed out earlier for this key is no longer valid.
      // The other keys' arrays are untouched.
      std::vector<ArgRecord>& out = answers->lists[k];
      out.clear();
      TemplateListEntry* first = p->lists[lists[k]] != nullptr ? p->lists[lists[k]]->next : nullptr;
      for (TemplateListEntry* e = first; e != nullptr;) {
        out.push_back(arg_string(0, e->name));
        // The list is a ring, so the walk ends on coming back to the first entry, not on a null
        // next.
        e = e->next == first ? nullptr : e->next;
      }
      // An empty list is answered with a null pointer and length 0. Groups and flags are not part
      // of the answer; the records carry names alone.
      args[i] = arg_ref(keys[k], out.empty() ? nullptr : out.data(), out.size());
    }
  }
  return ST_OK;
}

Status table_get_attribute(void* object, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  // The two arrays are paired by position: key k is answered from list kLists[k]. Their order is
  // free, but both must change together, along with the 5 passed below. The star list has no key
  // here.
  static constexpr int16_t kKeys[] = {ATTR_COLUMN_LIST, ATTR_ROW_LIST, ATTR_CELL_LIST,
                                      ATTR_HEADER_LIST, ATTR_FOOTER_LIST};
  static constexpr int32_t kLists[] = {TABLE_LIST_COLUMN, TABLE_LIST_ROW, TABLE_LIST_CELL,
                                       TABLE_LIST_HEADER, TABLE_LIST_FOOTER};
  return lists_answer<TablePart>(object, data, count, args, kKeys, kLists, 5);
}

Status crosstabs_get_attribute(void* object, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  static constexpr int16_t kKeys[] = {ATTR_CELLVALUE_LIST, ATTR_HEADER_LIST, ATTR_FOOTER_LIST};
  static constexpr int32_t kLists[] = {XTAB_LIST_CELLVALUE, XTAB_LIST_HEADER, XTAB_LIST_FOOTER};
  return lists_answer<CrosstabsPart>(object, data, count, args, kKeys, kLists, 3);
}

Status table_load(void* object, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  auto* p = field_of<TablePart>(object);
  // The record's tag selects the list through kTableListKinds, and a tag that matches none fails
  // the load. Table entries carry the group marker, hence the true.
  return load_frame(object, data, count, args, [p](const FrameReader& f, int16_t tag) {
    for (int32_t i = 0; i < kTableListCount; ++i) {
      if (tag == kTableListKinds[i]) return read_list(f, &p->lists[i], &p->counts[i], true);
    }
    return ST_LOAD_FAILED;
  });
}

Status crosstabs_load(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  auto* p = field_of<CrosstabsPart>(object);
  return load_frame(object, data, count, args, [p](const FrameReader& f, int16_t tag) {
    for (int32_t i = 0; i < kCrosstabsListCount; ++i) {
      // Crosstab entries are stored without the group marker. Passing true here would take each
      // entry's flag for the marker and put every later read out of step.
      if (tag == kCrosstabsListKinds[i]) return read_list(f, &p->lists[i], &p->counts[i], false);
    }
    return ST_LOAD_FAILED;
  });
}

// --- TEMPLATE.COLUMN and TEMPLATE.CELLVALUE

Status column_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  auto* c = field_of<ColumnPart>(object);
  // The column's block pointer is the owner. The hidden compute attribute set by column_load
  // carries the same pointer and must not be freed as well.
  expr_free(c->block);
  c->block = nullptr;
  return destroy_through_parent(object, data, count, args);
}

// A header text given as a quoted string has value form 3; an emptied one none.
Status header_text_record(const FrameReader& f) {
  // A null text is not an error: the record is still set, with the form that marks it as emptied.
  // Columns and cell values share this reader.
  HostString* text = nullptr;
  const Status s = f.string(&text);
  if (s < 0) return s;
  return set_hidden_text(f.object, ATTR_HEADER_TEXT, text,
                         text != nullptr ? VALUE_FORM_QUOTED : VALUE_FORM_NONE);
}

Status column_load(void* object, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  auto* c = field_of<ColumnPart>(object);
  return load_frame(object, data, count, args, [c](const FrameReader& f, int16_t tag) {
    if (tag == ATTR_HEADER_TEXT) return header_text_record(f);
    if (tag != ATTR_COMPUTE) return ST_LOAD_FAILED;
    // Read into a local first, so that a failed read leaves the column's present block in place.
    ExprNode* block = nullptr;
    const Status s = f.expression(&block);
    if (s < 0) return s;
    expr_free(c->block);
    // The column takes ownership before the attribute is set. If setting it fails, the block is
    // still freed by column_destroy.
    c->block = block;
    ArgRecord rec = arg_handle(static_cast<int16_t>(-ATTR_COMPUTE), block);
    return object_set_attributes(f.object, 1, &rec);
  });
}

Status cellvalue_load(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  return load_frame(object, data, count, args, [](const FrameReader& f, int16_t tag) {
    return tag == ATTR_HEADER_TEXT ? header_text_record(f) : ST_LOAD_FAILED;
  });
}

// --- TEMPLATE.TITLE, HEADER and FOOTER

// A compile's text buffer is the instance's.
Status title_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  // The scratch area is read through a cast, and its layout depends on the class: TitleBuildState
  // for titles, headers and footers, HeadingBuildState for the crosstab headings.
  TemplatePart* part = template_part(object);
  if (auto* st = reinterpret_cast<TitleBuildState*>(part->scratch)) {
    release(st->buffer.text);
    // Reset so that no pointer to the freed text is left behind for the parent's destroy.
    st->buffer = TextBuffer{};
  }
  return destroy_through_parent(object, data, count, args);
}

Status title_load(void* object, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  return load_frame(object, data, count, args, [](const FrameReader& f, int16_t tag) {
    if (tag != ATTR_TITLE_TEXT && tag != ATTR_TITLE_TEXT2 && tag != ATTR_TITLE_TEXT3) {
      return ST_LOAD_FAILED;
    }
    HostString* text = nullptr;
    const Status s = f.string(&text);
    if (s < 0) return s;
    // A text the base frame brought back as a visible attribute (an
    // anonymous header's) stays visible.
    ArgRecord held = arg_empty(tag);
    object_get_attributes(f.object, 1, &held);
    // This compares pointers, not characters: the same words held in another HostString do not
    // match and are set again as a hidden text.
    if (held.type == AT_STRING && held.as_ptr() == text) return ST_OK;
    return set_hidden_text(f.object, tag, text, VALUE_FORM_QUOTED);
  });
}

// --- the crosstab headings

bool is_text_line(const void* object) {
  // The class must be exactly RPX.XTITLTEXT, since the nodes are compared for identity. The null
  // test comes first because heading_load may pass an object that was not read.
  const ClassNode* node = nullptr;
  return object != nullptr && class_find("RPX", "XTITLTEXT", &node) >= 0 &&
         object_class(object) == node;
}

// Each heading owns its line list from creation.
Status heading_create(void* first, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  void* lines = nullptr;
  // A heading without its list is not handed out: it is destroyed again, and args[0] is cleared so
  // that the caller is not left with a pointer to it.
  if (object_new("collection", "list", &lines) < 0 || lines == nullptr) {
    destroy_object(object);
    args[0].value.ptr = nullptr;
    return ST_CREATE_FAILED;
  }
  field_of<XtabHeadingPart>(object)->lines = lines;
  return s;
}

Status heading_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  auto* h = field_of<XtabHeadingPart>(object);
  if (h->lines != nullptr) {
    // Starts at zero, so the loop does nothing if the count call leaves the record unset.
    ArgRecord n = arg_int(0, 0);
    invoke_method(h->lines, nullptr, MID_COUNT, 1, &n);
    // Collection indexes run from 1 to n inclusive.
    for (int32_t i = 1; i <= n.as_int(); ++i) {
      ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
      if (invoke_method(h->lines, nullptr, MID_GET, 2, get) >= 0 && get[1].as_ptr() != nullptr) {
        // The lines belong to the heading and must go before the list, since they could no longer
        // be reached from here once the list is destroyed.
        destroy_object(get[1].as_ptr());
      }
    }
    destroy_object(h->lines);
    h->lines = nullptr;
  }
  TemplatePart* part = template_part(object);
  if (auto* st = reinterpret_cast<HeadingBuildState*>(part->scratch)) {
    release(st->buffer.text);
    st->buffer = TextBuffer{};
    // A condition still held in the build state belongs to the heading, unlike those of finished
    // lines, which line_destroy frees.
    expr_free(st->condition);
    st->condition = nullptr;
  }
  return destroy_through_parent(object, data, count, args);
}

Status heading_load(void* object, const BindingData* data, int32_t, int32_t count,
                    ArgRecord* args) {
  auto* h = field_of<XtabHeadingPart>(object);
  return load_frame(object, data, count, args, [h](const FrameReader& f, int16_t tag) {
    // The list comes from heading_create; without it there is nowhere to put the lines, so the
    // load fails.
    if (tag != ATTR_LINES || h->lines == nullptr) return ST_LOAD_FAILED;
    int32_t n = 0;
    Status s = reader_get_i32(f.r, &n);
    if (s >= 0) s = f.count(n);
    for (int32_t i = 0; s >= 0 && i < n; ++i) {
      void* line = nullptr;
      s = reader_get_object(f.r, *f.strings, &line);
      if (s < 0) return s;
      if (!is_text_line(line)) {
        // An object of another class was still created by the read, so it has to be destroyed here
        // before the load is given up.
        if (line != nullptr) destroy_object(line);
        return ST_STORE_DAMAGED;
      }
      ArgRecord put = arg_object(0, line);
      s = invoke_method(h->lines, nullptr, MID_PUT, 1, &put);
      // The list has the line only once the put succeeds; until then it is this function's to
      // destroy. Lines put earlier stay in the list and go with the heading.
      if (s < 0) destroy_object(line);
    }
    return s;
  });
}

// --- RPX.XTITLTEXT and its parent

XtitltextPart* line_part(void* object) {
  // A text line has no TemplatePart, so its fields begin directly at the instance data. Using
  // field_of here would read past them.
  return reinterpret_cast<XtitltextPart*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

// The frame of a stored object whose class writes records of its own.
Status storable_save(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  // Writes the opening alone: a 16-bit tag and a 32-bit version, as line_load reads them. The
  // records and the closing TAG_FRAME_END that line_load waits for are not written here.
  return qor::host_store_write(args[0].as_ptr(), "sl", TAG_FRAME_BEGIN,
                               hostimpl::host_store_version());
}

// Made from {139 pool}, {577 text}, {4264 condition}, {4267 default flag};
// the line owns its condition.
Status line_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  XtitltextPart* x = line_part(object);
  // Each argument is optional; a missing one leaves the field as the parent's create set it.
  if (const ArgRecord* r = arg_find(count, args, ARG_POOL, 1)) x->expression_context = r->as_ptr();
  if (const ArgRecord* r = arg_find(count, args, ATTR_TITLE_TEXT, 1)) {
    x->text = static_cast<HostString*>(r->as_ptr());
  }
  if (const ArgRecord* r = arg_find(count, args, ATTR_CONDITION, 1)) {
    // The pointer is taken over, not copied, so the caller must not free the condition after a
    // successful create.
    x->condition = static_cast<ExprNode*>(r->as_ptr());
  }
  if (const ArgRecord* r = arg_find(count, args, ATTR_DEFAULT_CONDITION, 1)) {
    x->default_condition = r->as_int();
  }
  return s;
}

Status line_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                    ArgRecord* args) {
  XtitltextPart* x = line_part(object);
  // The condition is the one field the line frees; the text and the expression context are left
  // alone.
  expr_free(x->condition);
  x->condition = nullptr;
  return destroy_through_parent(object, data, count, args);
}

Status line_load(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  StoreReader* reader = store_handle_reader(args[0].as_ptr());
  // The first argument may be a store handle or the reader itself, so what yields no reader as a
  // handle is taken as a reader.
  if (reader == nullptr) reader = static_cast<StoreReader*>(args[0].as_ptr());
  const auto* strings = static_cast<const LoadContext*>(args[1].as_ptr());
  if (reader == nullptr || strings == nullptr) return ST_ARG_REJECTED;
  FrameReader f{reader, strings, object};
  XtitltextPart* x = line_part(object);
  int16_t tag = 0;
  int32_t version = 0;
  Status s = reader_get_i16(reader, &tag);
  if (s >= 0 && tag != TAG_FRAME_BEGIN) return ST_LOAD_FAILED;
  // The version is read to move past it; the records below do not depend on it.
  if (s >= 0) s = reader_get_i32(reader, &version);
  // Records may come in any order, or not at all, until the end tag. An unknown tag fails the
  // load, because its length is not known and it could not be skipped.
  while (s >= 0) {
    s = reader_get_i16(reader, &tag);
    if (s < 0 || tag == TAG_FRAME_END) break;
    if (tag == kXtitltextText) {
      s = f.string(&x->text);
      // The default flag has no tag of its own: it follows the text in the same record, so both
      // must be read together.
      if (s >= 0) s = reader_get_i32(reader, &x->default_condition);
    } else if (tag == kStoredExpression) {
      ExprNode* condition = nullptr;
      s = f.expression(&condition);
      if (s >= 0) {
        // The old condition is freed only after the new one was read, so a repeated record neither
        // leaks nor leaves a dead pointer.
        expr_free(x->condition);
        x->condition = condition;
      }
    } else {
      s = ST_LOAD_FAILED;
    }
  }
  return s;
}

// Offsets count from the start of the instance data, the same place line_part returns.
const AttrRow kLineRows[] = {
    host_attr_row(ATTR_TITLE_TEXT, offsetof(XtitltextPart, text), 0, AT_STRING),
    host_attr_row(ATTR_CONDITION, offsetof(XtitltextPart, condition), 0, AT_POINTER),
    host_attr_row(ATTR_DEFAULT_CONDITION, offsetof(XtitltextPart, default_condition), 0, AT_INT),
};

// --- the dump

std::string text_of(const HostString* s) {
  // Built from the stored length, so the text need not end in a zero byte.
  return s != nullptr ? std::string(s->text, s->length) : std::string();
}

// One line of names in list order. With the word "column list", an entry a and a flagged entry b
// in group g give "column list a b@g(dotted)"; in the star list the pair reads b*g.
std::string list_text(const char* word, TemplateListEntry* cell, bool star) {
  std::string out = word;
  TemplateListEntry* first = cell != nullptr ? cell->next : nullptr;
  for (TemplateListEntry* e = first; e != nullptr;) {
    out += " " + text_of(e->name);
    if (e->group != nullptr) out += (star ? "*" : "@") + text_of(e->group);
    if (e->flag != 0) out += "(dotted)";
    e = e->next == first ? nullptr : e->next;
  }
  return out;
}

bool class_is(void* object, const char* family, const char* name) {
  const ClassNode* node = nullptr;
  return class_find(family, name, &node) >= 0 && object_class(object) == node;
}

}  // namespace

// Empty lists, an absent compute block and classes outside the family add nothing, so the result
// may be an empty string. Each item that is printed ends in a newline.
std::string table_family_dump(void* object, int depth) {
  // Two spaces a step, so depth 3 gives six. The depth must not be negative, as the cast would
  // turn it into a huge length.
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  std::string out;
  if (class_is(object, "TEMPLATE", "TABLE")) {
    // The words follow the list numbers, as they are indexed along with p->lists. That is not the
    // order of the keys in table_get_attribute.
    static constexpr const char* kWords[] = {"column list", "row list",  "header list",
                                             "footer list", "cell list", "star pairs"};
    auto* p = field_of<TablePart>(object);
    for (int32_t i = 0; i < kTableListCount; ++i) {
      if (p->counts[i] != 0) {
        out += indent + list_text(kWords[i], p->lists[i], i == TABLE_LIST_STAR) + "\n";
      }
    }
  } else if (class_is(object, "TEMPLATE", "CROSSTABS")) {
    static constexpr const char* kWords[] = {"cellvalue list", "header list", "footer list"};
    auto* p = field_of<CrosstabsPart>(object);
    for (int32_t i = 0; i < kCrosstabsListCount; ++i) {
      if (p->counts[i] != 0) out += indent + list_text(kWords[i], p->lists[i], false) + "\n";
    }
  } else if (class_is(object, "TEMPLATE", "COLUMN")) {
    if (const ExprNode* b = field_of<ColumnPart>(object)->block) {
      out += indent + "compute " + expr_to_text(b) + "\n";
    }
  } else if (class_is(object, "TEMPLATE", "XTABTITLE") ||
             class_is(object, "TEMPLATE", "XTABHEADER") ||
             class_is(object, "TEMPLATE", "XTABFOOTER")) {
    void* lines = field_of<XtabHeadingPart>(object)->lines;
    // Stays zero when there is no list, so the loop below does not run and never uses the null
    // pointer.
    ArgRecord n = arg_int(0, 0);
    if (lines != nullptr) invoke_method(lines, nullptr, MID_COUNT, 1, &n);
    for (int32_t i = 1; i <= n.as_int(); ++i) {
      ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
      if (invoke_method(lines, nullptr, MID_GET, 2, get) < 0 || get[1].as_ptr() == nullptr)
        continue;
      const XtitltextPart* x = line_part(get[1].as_ptr());
      // A line with text Total, a condition and the default flag comes out as: line "Total" /
      // condition text (default).
      out += indent + "line \"" + text_of(x->text) + "\"";
      if (x->condition != nullptr) out += " / " + expr_to_text(x->condition);
      if (x->default_condition != 0) out += " (default)";
      out += "\n";
    }
  }
  return out;
}

// Chooses by the class's full name and leaves a class it does not know unchanged. The family's
// classes get their load here, and those that own something also get a destroy; the two belong
// together when a new owned field is added.
void table_family_class_start(HostClass* cls) {
  const std::string& full = cls->full;
  if (full == "TEMPLATE.TABLE") {
    host_bind(cls, MID_LOAD, &table_load);
    host_bind(cls, MID_DESTROY, &table_destroy);
    host_bind(cls, MID_GET_ATTRIBUTE, &table_get_attribute);
    add_switches(cls, kTableSwitches);
  } else if (full == "TEMPLATE.CROSSTABS") {
    host_bind(cls, MID_LOAD, &crosstabs_load);
    host_bind(cls, MID_DESTROY, &crosstabs_destroy);
    host_bind(cls, MID_GET_ATTRIBUTE, &crosstabs_get_attribute);
  } else if (full == "TEMPLATE.COLUMN") {
    host_bind(cls, MID_LOAD, &column_load);
    host_bind(cls, MID_DESTROY, &column_destroy);
    add_switches(cls, kColumnSwitches);
  } else if (full == "TEMPLATE.CELLVALUE") {
    host_bind(cls, MID_LOAD, &cellvalue_load);
    add_switches(cls, kCellValueSwitches);
  } else if (full == "TEMPLATE.TITLE" || full == "TEMPLATE.HEADER" || full == "TEMPLATE.FOOTER") {
    host_bind(cls, MID_LOAD, &title_load);
    host_bind(cls, MID_DESTROY, &title_destroy);
    add_switches(cls, kTitleSwitches);
  } else if (full == "TEMPLATE.XTABTITLE" || full == "TEMPLATE.XTABHEADER" ||
             full == "TEMPLATE.XTABFOOTER") {
    host_bind(cls, MID_CREATE, &heading_create);
    host_bind(cls, MID_LOAD, &heading_load);
    host_bind(cls, MID_DESTROY, &heading_destroy);
    // The offset is that of the first field behind the TemplatePart, so lines must stay first in
    // XtabHeadingPart for this attribute to reach it.
    cls->attributes.push_back(host_attr_row(ATTR_LINES, sizeof(TemplatePart), 0, AT_OBJECT));
  } else if (full == "RPX.STORABLE") {
    host_bind(cls, MID_SAVE, &storable_save);
  } else if (full == "RPX.XTITLTEXT") {
    host_bind(cls, MID_CREATE, &line_create);
    host_bind(cls, MID_DESTROY, &line_destroy);
    host_bind(cls, MID_LOAD, &line_load);
    // Replaces the whole attribute table, where the other classes add their rows to what is
    // already there.
    cls->attributes.assign(std::begin(kLineRows), std::end(kLineRows));
  }
}

}  // namespace qor::host
