// Event definitions compiled through the real host, for the event tests.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/event_template.h"
#include "common/abi/parse.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {

struct Declared {
  const char* name;
  int16_t kind;  // 544 MVAR, 625 NMVAR, 596 DYNAMIC
};

class EventCompileTest : public ModulesTest {
 protected:
  void TearDown() override {
    if (event_ != nullptr) host::object_destroy(event_);
    if (table_ != nullptr) host::object_destroy(table_);
    host::option_set(OPT_DEBUG_LIST, "");
  }

  // Compiles `body` (the statements of one event, up to END) with the names
  // declared in the compile name table.
  Status compile(const std::string& body, std::vector<Declared> declared = {}) {
    host::option_set(OPT_DEBUG_LIST, "tagset_where");
    EXPECT_EQ(host::object_new("template", "event", &event_), ST_OK);
    host::object_new("collection", "associativeArray", &table_);
    for (const Declared& d : declared) {
      HostString* s =
          host_string_intern(nullptr, d.name, static_cast<uint32_t>(std::strlen(d.name)));
      ArgRecord recs[2] = {arg_string(0, s), arg_object(d.kind, nullptr)};
      EXPECT_EQ(invoke_method(table_, nullptr, MID_PUT, 2, recs), ST_OK);
    }
    return compile_text(event_, table_, body + "\nEND;");
  }

  const EventPart& part() const {
    return *reinterpret_cast<const EventPart*>(static_cast<uint8_t*>(event_) + kInstanceDataOffset +
                                               sizeof(TemplatePart));
  }

  // The translated texts in the order the debug listing showed them.
  static std::vector<std::string> listed() {
    std::vector<std::string> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind != host::RecordKind::Log) continue;
      if (r.text.rfind("If: ", 0) == 0 || r.text.rfind("Eval: ", 0) == 0) out.push_back(r.text);
    }
    return out;
  }

  static std::vector<host::Recorded> messages() {
    std::vector<host::Recorded> out;
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Message) out.push_back(r);
    }
    return out;
  }

  static std::vector<int32_t> kinds(const EventOperand* op) {
    std::vector<int32_t> out;
    for (; op != nullptr; op = op->next) out.push_back(op->kind);
    return out;
  }

  void* event_ = nullptr;
  void* table_ = nullptr;
};

}  // namespace qor::testing
