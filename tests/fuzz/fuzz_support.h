// What the fuzz targets share: the host started once with the modules
// loaded, a scratch template store of the process's own, and the checks that
// every input must pass.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qor {
struct GraphConverterTable;
}

namespace qor::fuzz {

// Starts the host (once); with `modules`, loads the five modules too.
void start(bool modules);
// A store folder of this process's own (in memory where the system has
// /dev/shm), emptied by every call.
const std::filesystem::path& fresh_store();
// A failure always says why: aborts when no message was recorded since the
// records were last cleared.
void require_message(const char* what);
// Loads a stored item and writes its source, as `qor source` does; a load
// that fails must leave a message.
void load_and_write_source(const std::string& name);

// The graph module's converter table, once the modules are loaded.
const GraphConverterTable* converter_table();

}  // namespace qor::fuzz
