// The fuzz target of the table family's and the style template's loads,
// shared by the libFuzzer entry and the bounded random-input driver: the
// first byte picks a stored template (a title, table, column, cell value,
// crosstab heading, crosstabs, style, or tree with a style block), the rest
// replaces its records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor {

void table_store_fuzz_start();
void table_store_fuzz_finish();
// The records of the stored seed templates, as the random driver mutates them.
const std::vector<std::vector<uint8_t>>& table_store_fuzz_seeds();
// Loads one input; aborts when the load reports success for records it did
// not read to the end of its frame, and must never crash or leak.
int table_store_fuzz_one(const uint8_t* data, size_t size);

}  // namespace qor
