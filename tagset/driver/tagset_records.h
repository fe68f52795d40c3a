// The records of the tagset table, row, cell and view classes as their
// methods see them, and how those methods fire events: {0: event} first,
// then the records in the order given ({458: 1} among them for a finish).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/abi/class_node.h"
#include "common/abi/tagset_table.h"
#include "common/abi/vocabulary.h"

namespace qor::tagset {

template <class T>
T* record_at(void* object) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}
inline TagsetTableRecord* table_record(void* table) {
  return record_at<TagsetTableRecord>(table);
}
inline TagsetRowRecord* row_record(void* row) {
  return record_at<TagsetRowRecord>(row);
}
inline TagsetCellRecord* cell_record(void* cell) {
  return record_at<TagsetCellRecord>(cell);
}

// MID_EVENT on the document with these records; no document: nothing is
// written and the step succeeds (a missing document is no error).
Status emit(void* document, std::initializer_list<ArgRecord> records);

inline ArgRecord event_arg(int32_t number) {
  return arg_int(ARG_MAIN, number);
}
inline ArgRecord event_arg(std::string_view name) {
  return arg_text(ARG_MAIN, name.data(), static_cast<uint32_t>(name.size()));
}
inline ArgRecord finish_arg() {
  return arg_int(ARG_FINISH, 1);
}
inline ArgRecord int_arg(int16_t key, int32_t value) {
  return arg_int(key, value);
}

}  // namespace qor::tagset
