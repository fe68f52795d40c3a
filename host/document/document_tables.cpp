// Container tables of the generic document: a table started with the
// container kind (4119 = 2) writes at once, each step firing its plain
// event on the document (table, colspecs, colspec_entry, table_body, row
// and the cell's event, start and finish), until a destination's own table
// classes take this over. Every other table is the generic table that is
// built and played at its end (host/output/table.cpp).
#include <cstddef>

#include "common/abi/event_record.h"
#include "common/abi/output.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/document/document_scopes.h"
#include "host/internal.h"
#include "host/output/output.h"

namespace qor::host {

namespace {

constexpr int32_t kContainerKind = 2;
constexpr int32_t kFormatColumn = 18;

// The event table object: its row of the table-kind event table, given
// out as attribute 1467 once a caller set it (null before).
struct EventTablePart {
  int32_t* row;
  int32_t has_row;
  int32_t unused;
  int32_t words[kEventRowWords];
};

EventTable* current(void* document) {
  GenericDocumentPart* part = document_part(document);
  auto* d = static_cast<DocumentScopes*>(part->scope_state);
  if (d == nullptr || d->tables.empty() || part->current_table != d->tables.back().object) {
    return nullptr;
  }
  return &d->tables.back();
}

Status fire(void* document, int32_t event, bool finish, int32_t count, ArgRecord* args,
            bool one_call = false) {
  ArgRecord records[4];
  int32_t n = 0;
  records[n++] = arg_int(0, event);
  if (finish) records[n++] = arg_int(ARG_FINISH, 1);
  if (one_call) records[n++] = arg_int(ARG_ONE_CALL, 1);
  records[n++] = arg_ref(ARG_MORE, args, static_cast<uint64_t>(args != nullptr ? count : 0));
  return invoke_method(document, nullptr, MID_EVENT, n, records);
}

}  // namespace

void document_event_table_class_start() {
  static const AttrRow kRows[] = {
      host_attr_row(ARG_EVENT_ROW, offsetof(EventTablePart, row), ATTR_PLAIN, AT_POINTER)};
  host_class_define(
      {"ZODIR", "EVENT_TABLE", "RPX.RPX", sizeof(EventTablePart), nullptr, 0, kRows, 1});
}

Status document_table_format_set(void* document, int32_t event) {
  void* table = document_part(document)->current_table;
  EventTable* t = current(document);
  if (t == nullptr || table == nullptr) return ST_NOT_FOUND;
  auto* p = reinterpret_cast<EventTablePart*>(static_cast<uint8_t*>(table) + kInstanceDataOffset);
  if (p->has_row == 0) {
    for (int32_t& w : p->words) w = -1;
    p->has_row = 1;
    p->row = p->words;
  }
  p->words[kFormatColumn] = event;
  return ST_OK;
}

// 823: a container table starts at once; any other is a generic table.
Status document_container_table_start(void* document, const BindingData* data, int32_t number,
                                      int32_t count, ArgRecord* args) {
  const ArgRecord* kind = arg_find(count, args, ARG_TABLE_KIND);
  if (kind == nullptr || kind->type != AT_INT || kind->as_int() != kContainerKind) {
    return document_table_start_method(document, data, number, count, args);
  }
  void* table = nullptr;
  Status s = object_new("ZODIR", "EVENT_TABLE", &table);
  if (s < 0) return s;
  DocumentScopes* d = document_scopes(document);
  d->tables.push_back(EventTable{table, {}});
  document_part(document)->current_table = table;
  return fire(document, EV_TABLE, false, count, args);
}

// 825: the innermost container table ends; the table before it, or the
// generic one, is current again.
Status document_container_table_end(void* document, const BindingData* data, int32_t number,
                                    int32_t count, ArgRecord* args) {
  if (current(document) == nullptr) {
    return document_table_end_method(document, data, number, count, args);
  }
  const Status s = fire(document, EV_TABLE, true, count, args);
  DocumentScopes* d = document_scopes(document);
  destroy_object(d->tables.back().object);
  d->tables.pop_back();
  void* generic = document_table_current(document);
  document_part(document)->current_table = !d->tables.empty() ? d->tables.back().object : generic;
  return s;
}

// 1627 [1628, 576]: a side block opens; its letter and integer are the
// document's until the next one.
Status document_side_block_start(void* document, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  DocumentTableChain& chain = document_part(document)->table_chain;
  chain.side_letter = 0;
  chain.side_id = 0;
  if (const ArgRecord* r = arg_find(count, args, ARG_SIDE_LETTER); r != nullptr) {
    if (r->type == AT_TEXT && r->text_length() > 0 && r->address != nullptr) {
      chain.side_letter = static_cast<uint8_t>(r->text()[0]);
    } else if (r->type == AT_INT || r->type == AT_FLAG) {
      chain.side_letter = static_cast<uint8_t>(r->type == AT_INT ? r->as_int() : r->value.flag);
    }
  }
  if (const ArgRecord* r = arg_find(count, args, ARG_SIDE_ID); r != nullptr && r->type == AT_INT) {
    chain.side_id = r->as_int();
  }
  return ST_OK;
}

// 826, 827, 828: the container's column specifications.
Status document_colspecs(void* document, const BindingData*, int32_t number, int32_t count,
                         ArgRecord* args) {
  if (current(document) == nullptr) {
    return document_column_method(document, nullptr, number, count, args);
  }
  if (number == MID_COLSPECS_END) {
    if (const ArgRecord* r = arg_find(count, args, EVK_COLCOUNT_ALIAS);
        r != nullptr && r->type == AT_INT) {
      document_part(document)->table_columns = r->as_int();
    }
    return fire(document, EV_COLSPECS, true, count, args);
  }
  if (number == MID_COLSPECS_START) return fire(document, EV_COLSPECS, false, count, args);
  return fire(document, EV_COLSPEC_ENTRY, false, count, args, true);
}

// 829 to 834: a section of the generic table; 831 and 832 are the
// container's body, which has no head or foot.
Status document_container_section(void* document, const BindingData* data, int32_t number,
                                  int32_t count, ArgRecord* args) {
  if (current(document) == nullptr)
    return document_section_method(document, data, number, count, args);
  if (number != MID_SECTION_START && number != MID_SECTION_END) return ST_OK;
  return fire(document, EV_TABLE_BODY, number == MID_SECTION_END, count, args);
}

// 835, 837: a row.
Status document_container_row(void* document, const BindingData* data, int32_t number,
                              int32_t count, ArgRecord* args) {
  if (current(document) == nullptr) return document_row_method(document, data, number, count, args);
  return fire(document, EV_ROW, number == MID_ROW_END, count, args);
}

// 846, 847: a cell: the event that 3164 names, else data; its end fires
// the event its start fired unless 3164 names another.
Status document_container_cell(void* document, const BindingData* data, int32_t number,
                               int32_t count, ArgRecord* args) {
  EventTable* t = current(document);
  if (t == nullptr) {
    return number == MID_CELL_END ? document_cell_end_method(document, data, number, count, args)
                                  : document_cell_method(document, data, number, count, args);
  }
  const ArgRecord* named = arg_find(count, args, ARG_CELL_EVENT);
  int32_t event = named != nullptr && named->type == AT_INT ? named->as_int() : -1;
  if (number == MID_CELL_START) {
    if (event < 0) event = EVENT_DATA_CELL;
    t->cell_events.push_back(event);
    return fire(document, event, false, count, args);
  }
  if (event < 0) event = t->cell_events.empty() ? EVENT_DATA_CELL : t->cell_events.back();
  if (!t->cell_events.empty()) t->cell_events.pop_back();
  return fire(document, event, true, count, args);
}

}  // namespace qor::host
