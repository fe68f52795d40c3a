// Shared by the module tests: the five modules loaded into the host, and a
// class request sent straight to one module's dispatcher.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/class_register.h"
#include "host/host.h"

namespace qor::testing {

class ModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::host_start();
    ASSERT_EQ(host::modules_load_default(), ST_OK);
    host::host_records_clear();
  }
  static const host::ModuleInfo& module(std::string_view name) {
    const host::ModuleInfo* m = host::module_find(name);
    EXPECT_NE(m, nullptr) << name;
    return *m;
  }
};

// The modules loaded, a template store of the test's own in a temporary
// folder, the GENERIC option on, and the objects the test made released.
class StoreModulesTest : public ModulesTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path dir_;
  std::vector<void*> objects_;
};

// The source tokens a template's 1810 puts for one part: words as they
// stand, markers as their numbers.
std::vector<std::string> source_tokens(void* object, int32_t part);

// A new measuring easel of fixed advances: 10 a character, 5 a blank,
// 12 a line, 10 the digit zero; the caller destroys it.
void* fixed_easel();

// What one dispatcher call did.
struct Answer {
  Status status = 0;
  ClassRequest request{};
  std::string registered;            // full name of the class the request ended on
  std::vector<std::string> inserts;  // recorded for the returned status
  std::vector<host::Recorded> messages;
};

// Sends (family, class part) to the module's dispatcher with the given flag,
// as a request whose class handle is `registration`.
Answer ask(std::string_view module, int32_t flag, std::string_view family, std::string_view part,
           void* registration = nullptr);

// Registers TEMPLATE.BASETEST once: a class derived from the base template
// whose grammar (modules/grammars/basetest.grammar) holds every base
// statement, DEFINE, EDIT, TRANSLATE and CELLSTYLE among them.
void define_basetest_class();

// The class that a request for (family, part) resolves to through the class
// system, as a handle for a repeated request.
void* class_handle(std::string_view family, std::string_view part);

// Compiles `text` (statements up to END) with the template object's 522 and
// the compile name table `table`, as the driver does for one definition.
Status compile_text(void* object, void* table, const std::string& text);

// The text of a string value or counted text record (empty for others).
std::string text_of(const ArgRecord& r);
// "FAMILY.CLASS" of an object.
std::string class_of(void* object);

// What `xmllint --html --noout` says of an HTML file (empty when it reads it
// without a word), and its exit status.
std::string xmllint_html(const std::string& path, int* status);

// One call's records as a line: "key=value" each, texts quoted, other
// values as "*"; flags as numbers, or as their letter (0 for none).
std::string records_line(int32_t count, const ArgRecord* args, bool flags_as_letters = false);

}  // namespace qor::testing
