/*
 * Gives the module tests test classes, direct calls into a module, and results they can compare as
 * plain strings. A request goes through the host's dispatcher and comes back as one Answer holding
 * status, inserts, messages and class name. Objects are driven by method number with arrays of
 * argument records, and the replies are read back out of those same records. The host's record
 * list is shared state, so a call that reports messages clears it first. The store fixture points
 * the host at a folder of its own and removes it after its objects are gone.
 */
#include "tests/modules/module_test_support.h"

#include <stdlib.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "basetest_grammar.h"
#include "common/abi/easel.h"
#include "common/abi/parse.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/internal.h"
#include "host/store/store.h"

namespace qor::testing {

namespace {

// Serves all four measuring methods and tells them apart by number. The digit width is answered by
// position, the others by record key. A text of three characters gives a width of 30, a blank
// extent without text gives 5, and a line extent without text gives 10.
Status fixed_easel_measure(void*, const BindingData*, int32_t number, int32_t count,
                           ArgRecord* args) {
  if (number == MID_DIGIT_ZERO_WIDTH) {
    if (count > 1) args[1] = arg_int(0, 10);
    return ST_OK;
  }
  int32_t width = number == MID_BLANK_EXTENT ? 5 : 10;
  // A text record overrides the default width, and a null address counts as length 0, so its width
  // is 0.
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key == ARG_MEASURED_TEXT && args[i].type == AT_TEXT) {
      width = 10 * static_cast<int32_t>(args[i].address != nullptr ? args[i].text_length() : 0);
    }
  }
  // A second pass, because the width must be settled before it is written: the records may come in
  // any order, with the width record ahead of the text.
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key == ARG_LINE_HEIGHT) args[i] = arg_int(ARG_LINE_HEIGHT, 12);
    if (args[i].key == ARG_TEXT_WIDTH) args[i] = arg_int(ARG_TEXT_WIDTH, width);
  }
  return ST_OK;
}

}  // namespace

void* fixed_easel() {
  host::ClassInfo info;
  // The class is defined on first use only; later calls find it by name and just make another
  // object.
  if (!host::class_info("TEST.FIXED_EASEL", &info)) {
    static constexpr host::HostMethod kEasel[] = {{MID_MEASURE_TEXT, &fixed_easel_measure},
                                                  {MID_LINE_EXTENT, &fixed_easel_measure},
                                                  {MID_BLANK_EXTENT, &fixed_easel_measure},
                                                  {MID_DIGIT_ZERO_WIDTH, &fixed_easel_measure}};
    host::host_class_define({"TEST", "FIXED_EASEL", "BASE.OBJECT", 0, kEasel, 4});
  }
  void* easel = nullptr;
  return host::object_new("TEST", "FIXED_EASEL", &easel) == ST_OK ? easel : nullptr;
}

namespace {

// TEMPLATE.BASETEST's 522: installs the test grammar and passes the compile
// to the base template, as every template class does.
Status basetest_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                        ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  // The grammar must be in the part before the call below hands the same records on to the parent.
  host_callback_make(reinterpret_cast<void*>(&test_base_grammar), &part->grammar_builder,
                     part->memory_context, nullptr);
  // Passing data->parent aims the call at the parent class's compile instead of coming back to
  // this one.
  return invoke_method(instance, data->parent, MID_COMPILE, count, args);
}

}  // namespace

void define_basetest_class() {
  static std::once_flag once;
  // A failed ASSERT returns from the lambda only. That is still a normal return, so the flag is
  // spent and later calls do not try again.
  std::call_once(once, [] {
    const ClassNode* base = nullptr;
    ASSERT_EQ(host::class_find("template", "template", &base), ST_OK);
    static constexpr host::HostMethod kMethods[] = {{MID_COMPILE, &basetest_compile}};
    ASSERT_NE(
        host::host_class_define({"TEMPLATE", "BASETEST", "TEMPLATE.TEMPLATE", 0, kMethods, 1}),
        nullptr);
  });
}

// The request keeps the views' pointers and lengths, not copies, so the Answer's request texts are
// good only while the caller's strings live. An unknown module adds a test failure and returns
// with status still 0.
Answer ask(std::string_view module, int32_t flag, std::string_view family, std::string_view part,
           void* registration) {
  Answer a;
  // Clearing first means the messages gathered below come from this dispatch alone.
  host::host_records_clear();
  a.request.class_text = part.data();
  a.request.class_length = static_cast<uint32_t>(part.size());
  a.request.family_text = family.data();
  a.request.family_length = static_cast<uint32_t>(family.size());
  a.request.registration = registration;
  const host::ModuleInfo* m = host::module_find(module);
  if (m == nullptr) {
    ADD_FAILURE() << "module " << module << " is not loaded";
    return a;
  }
  a.status = host::module_dispatch(*m, flag, &a.request);
  a.inserts = host::host_take_error_inserts();
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Message) a.messages.push_back(r);
  }
  // The handle is read after the dispatch, which may have changed it in the request. A null handle
  // leaves the name empty.
  if (a.request.registration != nullptr) {
    a.registered = static_cast<host::HostClass*>(a.request.registration)->full;
  }
  return a;
}

void* class_handle(std::string_view family, std::string_view part) {
  const ClassNode* node = nullptr;
  EXPECT_EQ(host::class_find(family, part, &node), ST_OK) << family << "." << part;
  return host::class_of(node);
}

void StoreModulesTest::SetUp() {
  ModulesTest::SetUp();
  // mkdtemp replaces the six X characters in place, so it needs a writable string, which
  // afterwards holds the real folder name.
  std::string templ = (std::filesystem::temp_directory_path() / "qor-tstore-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  dir_ = templ;
  host::store_set_root(dir_);
  host::option_set(OPT_GENERIC, "1");
}

void StoreModulesTest::TearDown() {
  // Objects go before the handle count is checked and before the folder is removed. A test must
  // not destroy an object it leaves in objects_.
  for (void* o : objects_) host::object_destroy(o);
  host::option_set(OPT_GENERIC, "");
  EXPECT_EQ(host::store_open_handle_count(), 0u);
  // With an error code the removal reports failure without throwing, so a leftover folder does not
  // fail the test.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

Status compile_text(void* object, void* table, const std::string& text) {
  return host::template_compile_text(object, table, text);
}

std::string xmllint_html(const std::string& path, int* status) {
  // popen reads standard output only, so the error stream is joined to it to catch the complaints.
  const std::string command = "xmllint --html --noout " + path + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  *status = -1;
  if (p == nullptr) return "xmllint could not be started";
  std::string said;
  char buf[256];
  while (fgets(buf, sizeof buf, p) != nullptr) said += buf;
  *status = pclose(p);
  // The status is in the form pclose gives, where 0 is a normal exit with code 0. It stays -1 if
  // the command could not be started.
  return said;
}

std::string text_of(const ArgRecord& r) {
  // A string value is reached through a pointer, while a text record gives its address and length
  // itself. A null string pointer falls through to the empty result.
  if (r.type == AT_STRING && r.as_ptr() != nullptr) {
    const auto* v = static_cast<const HostString*>(r.as_ptr());
    return {v->text, v->length};
  }
  if (r.type == AT_TEXT) return {r.text(), r.text_length()};
  return {};
}

std::string class_of(void* object) {
  const char *family = nullptr, *name = nullptr;
  int32_t fl = 0, nl = 0;
  host_object_class_name(object, &family, &fl, &name, &nl);
  return std::string(family, static_cast<size_t>(fl)) + "." +
         std::string(name, static_cast<size_t>(nl));
}

std::vector<std::string> source_tokens(void* object, int32_t part) {
  void* list = nullptr;
  // EXPECT is used because a fatal ASSERT cannot return from a function that yields a value.
  EXPECT_EQ(host::object_new("collection", "list", &list), ST_OK);
  ArgRecord args[3] = {arg_object(0, list), arg_int(0, 0), arg_int(0, part)};
  EXPECT_EQ(invoke_method(object, nullptr, MID_WRITE_SOURCE, 3, args), ST_OK);
  ArgRecord count = arg_int(0, 0);
  invoke_method(list, nullptr, MID_COUNT, 1, &count);
  std::vector<std::string> out;
  // The list counts its items from 1, so the last index is the count itself.
  for (int32_t i = 1; i <= count.as_int(); ++i) {
    ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
    invoke_method(list, nullptr, MID_GET, 2, get);
    // An integer item becomes its decimal text, so marker -1 reads "-1" beside the words. The copy
    // is made before the list is destroyed.
    out.push_back(get[1].type == AT_INT ? std::to_string(get[1].as_int())
                                        : std::string(get[1].text(), get[1].text_length()));
  }
  host::object_destroy(list);
  return out;
}

std::string records_line(int32_t count, const ArgRecord* args, bool flags_as_letters) {
  std::string line;
  for (int32_t i = 0; i < count; ++i) {
    if (!line.empty()) line += ' ';
    line += std::to_string(args[i].key) + '=';
    std::string_view text;
    // A text record that record_text cannot read drops through the later branches and shows as
    // "*".
    if (args[i].type == AT_TEXT && host::record_text(&args[i], &text)) {
      line += '"' + std::string(text) + '"';
    } else if (args[i].type == AT_FLAG && flags_as_letters) {
      const uint8_t f = args[i].value.flag;
      // Flag 0 is written as the digit, since as a character it would put a NUL into the line.
      line += f != 0 ? std::string(1, static_cast<char>(f)) : "0";
    } else if (args[i].type == AT_INT || args[i].type == AT_FLAG) {
      line += std::to_string(args[i].as_int());
    } else {
      line += "*";
    }
  }
  return line;
}

}  // namespace qor::testing
