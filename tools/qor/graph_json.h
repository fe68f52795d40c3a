// Graph template trees and the data objects of graph procedures as JSON,
// the form `qor graph-convert --json` and `qor graph-template load --json`
// print (docs/graph-convert.md).
#pragma once
#include <string>

#include "common/abi/arg_record.h"

namespace qor::cli {

// {"class","name","attributes":{"ID":V}}: every attribute (a hidden one under
// its positive id); V a number (non-finite "."), a string, an object (one
// already written: "@NAME"), an array (a list's items) or "pointer".
std::string graph_tree_json(void* root);
// One value as the tree writes it (a list as an array, an associative array
// as an object of its names and values).
std::string graph_value_json(const ArgRecord& r);
// {"name","description","columns":[...],"rows":[[V...]...]}; null without data.
std::string graph_data_json(void* data_object);
// A JSON number, or "." for one that is not finite.
std::string json_number(double v);

}  // namespace qor::cli
