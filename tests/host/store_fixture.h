// A store directory of its own for every test, and a small stored class
// (TEST.NODE) whose save and load follow the frame rules of the record
// stream: an integer, a string value, an optional child node.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/abi/store.h"
#include "host/host.h"
#include "host/store/store.h"

namespace qor::testing_store {

struct NodePart {
  int32_t value;
  int16_t extra_tag;  // written before the child when not 0 (a tag no reader knows)
  uint8_t fail_save;  // the save stops with a failure after its first records
  HostString* label;
  void* child;
};

// Registers TEST.NODE once and creates a node.
void* node_new(int32_t value, const char* label = nullptr, void* child = nullptr);
NodePart* node_part(void* node);
// A node class without a save method.
void* plain_object_new();

// The driver run as a person runs it, standard error joined to standard output.
struct DriverRun {
  int status;
  std::string out;
};
// `folder`, when given, is the current folder of the run.
DriverRun run_qor(const std::string& arguments, const std::filesystem::path& folder = {});

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The message of that group and number, or null.
  const host::Recorded* message(int32_t group, int32_t number) const;
  std::vector<uint8_t> file_bytes(std::string_view item) const;
  std::filesystem::path item_file(std::string_view item) const;
  // One member of a stored item, as the item file holds it.
  host::StoreMember member(std::string_view item, std::string_view name) const;
  // A store folder of that name under the test's own folder.
  std::string store(const char* name) const { return (dir_ / name).string(); }
  // A whole file's bytes (empty when it cannot be read).
  static std::string file(const std::filesystem::path& p);

  std::filesystem::path dir_;
};

}  // namespace qor::testing_store
