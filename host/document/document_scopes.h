// What the generic document keeps for its style scopes and its event
// tables: the style elements a caller described (by number, the entries of
// the style attribute record), the records of the open scopes, the open
// container tables that fire their events at once, and the last address
// the document heard of (4291).
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/document.h"
#include "common/abi/status.h"

namespace qor::host {

using StyleRecord = std::array<ArgRecord, kStyleRecordEntries>;

struct StyleElement {
  std::string name;
  std::vector<std::pair<int32_t, ArgRecord>> entries;  // by style attribute number
};

// A container table of the document: its row of the table-kind event
// table (entry 18: the format-section event) and the cells it opened.
struct EventTable {
  void* object = nullptr;  // answers attribute 1467
  std::vector<int32_t> cell_events;
};

struct DocumentScopes {
  std::deque<StyleElement> elements;  // in the order described
  std::deque<std::string> texts;      // the entries' texts
  std::deque<std::vector<double>> numbers;
  StyleRecord base{};
  // The open scopes, innermost last. A deque: callers keep the record of
  // an enclosing scope (to put it back) while inner scopes open, so opening
  // one never moves the others, and no doubling copy is made as the stack
  // grows.
  std::deque<StyleRecord> scopes;
  // Records handed to callers that keep them past the scope's end (a push
  // answering 852): they live as long as the document.
  std::deque<StyleRecord> kept;
  std::vector<EventTable> tables;
  std::string address;          // the last 4291
  void* env_manager = nullptr;  // 867, made when first asked
  int32_t line_spacing = 0;     // 6109: line spacing in percent, 0 when not set
  std::string rendered;         // the text 915 converted last
};

DocumentScopes* document_scopes(void* document);
void document_scopes_release(GenericDocumentPart* part);

// The entries of a style element: `entries` are style attribute numbers
// with their values; texts and number lists are copied. A later call for
// the same element (names compare without regard to case) adds to it.
Status document_style_describe(void* document, std::string_view element,
                               const std::vector<std::pair<int32_t, ArgRecord>>& entries);
// 5639 {0: method}: the method called back for every font and colour
// attribute of the style's elements; 867: the document's environment
// manager (of the document's family when it has one).
Status document_style_walk(void* object, const BindingData*, int32_t, int32_t count,
                           ArgRecord* args);
// 6109: the line spacing in percent its measuring fonts keep (0: none).
Status document_line_spacing_attribute(void* object, const BindingData*, int32_t op, int32_t,
                                       ArgRecord* record);
Status document_env_manager_attribute(void* object, const BindingData*, int32_t op, int32_t,
                                      ArgRecord* record);
// The current table's row entry 18, when a container table is current.
Status document_table_format_set(void* document, int32_t event);

// The stylesheet object class (its 2049) and the event table class.
void document_stylesheet_class_start();
void document_event_table_class_start();

}  // namespace qor::host
