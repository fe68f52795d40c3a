// What the graph description fuzz targets share: the modules started with
// the generic document, standard output silenced, and the graph XML tagset
// compiled once into a store of the process's own.
#pragma once
#include <filesystem>
#include <string>

#include "host/output/listing.h"

namespace qor::fuzz {

// Starts the modules and compiles the graph XML tagset into a store folder
// named after `target` and this process; the folder is removed at exit.
// Returns the folder, which the target may write its own files into.
std::filesystem::path graph_tagset_start(const std::string& target);
// Writes `csv` as data.csv into `dir` and builds its listing into `listing`.
void graph_listing_build(const std::filesystem::path& dir, const std::string& csv,
                         host::Listing* listing);

}  // namespace qor::fuzz
