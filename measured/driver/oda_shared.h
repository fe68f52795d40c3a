// What the measured output driver's methods share: its records, its
// document and page state, trace lines and the furniture tables.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/abi/measured.h"

namespace qor::measured {

GendocOdaPart* gendoc_of(void* driver);
MarkupOdaPart* markup_of(void* driver);
MeasuredOdaPart* own_of(void* driver);
void* document_of(void* driver);
MeasuredDocState* doc_state_of(void* driver);
PageLayoutState* layout_of_driver(void* driver);
MarkupJobRecord* job_of(void* driver);

void trace_line(void* driver, const char* text);

// The driver's records, its document and page layout state; false when
// the driver has no document yet.
struct OdaContext {
  MarkupOdaPart* m;
  MeasuredOdaPart* o;
  void* document;
  PageLayoutState* l;
};
bool oda_context(void* driver, OdaContext* out);

// A one-cell furniture table: table start (with the records given), row
// start, one text item, row end, table end.
Status furniture_table(void* document, std::initializer_list<ArgRecord> table,
                       std::initializer_list<ArgRecord> item);

// Invokes a method of this driver (its most derived body).
Status self_call(void* driver, int32_t number, std::initializer_list<ArgRecord> records);

// Host options read as numbers: `fallback` when they cannot be read.
double option_number(int32_t number, double fallback);

// The date and page-number blocks.
void date_and_page_blocks(void* driver, bool usedate, bool usenum);

Status oda_options(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status oda_parskip(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status oda_user_text_flush(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status oda_byline(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status oda_proc_title(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status oda_view_init(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status oda_bygroup_objects(void*, const BindingData*, int32_t, int32_t, ArgRecord*);
Status oda_system_titles(void*, const BindingData*, int32_t, int32_t, ArgRecord*);

// The keyed set of announced objects: 1 when the object was in it, 0 when
// it was added now, ST_INIT_FAILED-like status when there is no memory.
Status keyed_set_add_once(void** set, void* object);
void keyed_set_free(void** set);

}  // namespace qor::measured
