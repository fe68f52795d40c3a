// `qor records` as a person runs it: the listing on standard output and exit
// status 0, or the host's message on standard error and a non-zero status.
#include <cstdio>

#include "tests/host/store_fixture.h"

namespace qor::testing_store {
namespace {

using RecordsCommandTest = StoreTest;

TEST_F(RecordsCommandTest, PrintsTheRecordsOfAStoredItem) {
  void* t = node_new(7, "top", node_new(8, "top"));
  ASSERT_EQ(host::store_save_object("lib.tree", t), ST_OK);
  host::object_destroy(t);
  std::string expected;
  ASSERT_EQ(host::store_records_text("lib.tree", &expected), ST_OK);
  // Saved in lower case and asked for in upper case: the name must be found either way.
  const DriverRun run = run_qor("records LIB.TREE --store " + dir_.string());
  EXPECT_EQ(run.status, 0);
  // The command heads its listing with the name as typed, so the expected text swaps its first
  // line for that and keeps everything from the first newline on.
  EXPECT_EQ(run.out, "item LIB.TREE" + expected.substr(expected.find('\n')));
}

TEST_F(RecordsCommandTest, FailuresPrintTheHostMessageAndExitNonZero) {
  struct Case {
    // Each string ends in "--store " because the test's folder is appended when the command is
    // run.
    const char* arguments;
    const char* message;
  };
  const Case cases[] = {
      {"records missing --store ", "ERROR 990-44: Item missing is not in the store"},
      {"records ../up --store ", "ERROR 990-40: The item name \"../up\" is refused"},
      {"records damaged --store ", "ERROR 990-42: Item damaged is damaged"},
  };
  // Written straight into the store folder under the file name that belongs to the item damaged,
  // so the command finds the item but can't read it.
  std::FILE* f = std::fopen((dir_ / "damaged.qit").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("QORITEM\x01 not really an item", f);
  std::fclose(f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const DriverRun run = run_qor(c.arguments + dir_.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
  // Leaving out the item name gives status 2, distinct from the 1 of a request the host turned
  // down.
  EXPECT_EQ(run_qor("records").status, 2);
}

}  // namespace
}  // namespace qor::testing_store
