// A fixture for tests that compile definition bodies of one kind through the
// real host and qortmpc, store and load them, and read their records,
// source and messages.
#pragma once
#include <string>
#include <vector>

#include "common/abi/status.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {

class DefinitionTest : public StoreModulesTest {
 protected:
  // Compiles `body` (END; is added) into a new template of `kind`, kept for
  // the test.
  Status compile(const std::string& kind, const std::string& body, void** out = nullptr);
  // The source the template writes back (as `qor source` prints it).
  static std::string source(void* object, const std::string& kind);
  // The records of a stored item, as `qor records` lists them.
  static std::string records(const std::string& name);
  // Stores and loads the object; the loaded one is kept for the test.
  void* store_and_load(const std::string& name, void* object);
  // "group/number insert..." of each message recorded since the last compile.
  static std::vector<std::string> messages();
  static bool has_message(const std::string& prefix);
  // Stores the item again with its record stream ("_def_") cut short at
  // every length from `from` bytes on: each load fails, names the item and
  // leaves nothing behind. The item is then put back as it was.
  static void expect_truncations_fail(const std::string& name, size_t from);
};

}  // namespace qor::testing
