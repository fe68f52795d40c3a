// A fixture for the graph converters: the published converter table, the
// graph procedures' output object and a sink that records every graph
// handed to it, within one host step.
#pragma once
#include <vector>

#include "common/abi/module_frame.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_procs.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {

template <class SeenT, host::GraphProcSink Sink>
class ConverterTest : public StoreModulesTest {
 protected:
  void SetUp() override {
    StoreModulesTest::SetUp();
    const void* table = nullptr;
    void* data = nullptr;
    ASSERT_TRUE(host::function_vector(kConverterVectorId, &table, &data));
    table_ = static_cast<const GraphConverterTable*>(table);
    ASSERT_EQ(host::object_new("rpx", "graph_output", &output_), ST_OK);
    host::graph_proc_sink_set(Sink, &seen_);
    host::context_step_begin(true);
  }
  void TearDown() override {
    host::graph_proc_sink_set(nullptr, nullptr);
    host::context_step_end();
    host::object_destroy(output_);
    StoreModulesTest::TearDown();
  }

  const GraphConverterTable* table_ = nullptr;
  void* output_ = nullptr;
  std::vector<SeenT> seen_;
};

}  // namespace qor::testing
