// Layout requests of the script document: the layout-event table, the
// request (6027) that fires a layout kind's event with its attributes
// converted into output units, the end of a layout (6046), the size of an
// image in output units (6040) and the three easel measures (6755, 6757,
// 6756).
#pragma once
#include <cstdint>
#include <iterator>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/status.h"

namespace qor::script {

// One row of the layout-event table: a layout kind and its event's name.
struct LayoutEventRow {
  int32_t kind;
  const char* name;
  int32_t length;
};
#define QOR_LAYOUT_ROW(kind, name) \
  { kind, name, static_cast<int32_t>(sizeof name - 1) }
// Searched in this order; kind 12 has no row.
inline constexpr LayoutEventRow kLayoutEventTable[] = {
    QOR_LAYOUT_ROW(13, "layout_page_header_region"),
    QOR_LAYOUT_ROW(14, "layout_page_footer_region"),
    QOR_LAYOUT_ROW(17, "layout_bygroup_region"),
    QOR_LAYOUT_ROW(0, "layout_container"),
    QOR_LAYOUT_ROW(15, "layout_header_region"),
    QOR_LAYOUT_ROW(16, "layout_footer_region"),
    QOR_LAYOUT_ROW(1, "layout_region_container"),
    QOR_LAYOUT_ROW(10, "layout_entry_container"),
    QOR_LAYOUT_ROW(2, "layout_entrytitle"),
    QOR_LAYOUT_ROW(3, "layout_entryfootnote"),
    QOR_LAYOUT_ROW(4, "layout_entry"),
    QOR_LAYOUT_ROW(11, "layout_select_container"),
    QOR_LAYOUT_ROW(5, "layout_select"),
    QOR_LAYOUT_ROW(6, "layout_page"),
    QOR_LAYOUT_ROW(7, "layout_image"),
    QOR_LAYOUT_ROW(8, "layout_date"),
    QOR_LAYOUT_ROW(9, "layout_pageno"),
};
#undef QOR_LAYOUT_ROW
static_assert(std::size(kLayoutEventTable) == 17, "17 layout kinds have an event");

// The first row of the kind; null for a kind without one (12, above 17,
// negative).
const LayoutEventRow* layout_event_row(int32_t kind);

Status script_document_layout_event(void* object, const BindingData* data, int32_t number,
                                    int32_t count, ArgRecord* args);
Status script_document_layout_term(void* object, const BindingData* data, int32_t number,
                                   int32_t count, ArgRecord* args);
Status script_document_image_size(void* object, const BindingData* data, int32_t number,
                                  int32_t count, ArgRecord* args);
Status script_document_easel_measure(void* object, const BindingData* data, int32_t number,
                                     int32_t count, ArgRecord* args);

// The output resolution (dots to the inch) that pictures are sized in: the
// output driver's 4314, or without a driver the easel's resolution.
Status script_document_output_resolution(void* document, double* out);
// A length (a record's value: a whole number, or a pointer to a length
// record) in output units by the document's 5662 against `reference`.
Status length_units(void* document, const ArgRecord& value, int32_t reference, double* out);

}  // namespace qor::script
