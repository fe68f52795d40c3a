// Script templates through the real host and qortmpc: where the script is
// stored, the runs it is handed out in, the lines it lists, BINARY with and
// without compiled scripts, and bad sources that leave the store as it was.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "common/abi/script_template.h"
#include "common/abi/store.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/store/store.h"
#include "tests/modules/definition_test_support.h"

namespace qor::testing {
namespace {

// Fixture for the whole script path: write a source file, compile a template that imports it, save
// it as an item, load it back and read the script from the loaded object. The import is read at
// the save and not at the compile, so files, file references and options must be in place before
// stored() or store_save_object runs.
class ScriptTest : public DefinitionTest {
 protected:
  // The option and the file references are set through host functions and not on the fixture, so
  // they are put back here to keep one test's settings from reaching the next.
  void TearDown() override {
    host::option_set(OPT_COMPILED_SCRIPTS, "");
    host::filerefs_clear();
    DefinitionTest::TearDown();
  }
  // A script file in the test's folder; its path.
  std::string script_file(const std::string& name, const std::string& text) const {
    const std::string path = (dir_ / name).string();
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is used. Binary mode keeps each line feed one byte, which the byte counts in the tests
    // rely on.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Compiles a script definition named `name` (its member is __name__).
  Status compile_script(const std::string& name, const std::string& body, void** out) {
    Status s = compile("script", body, out);
    // The body carries no name, so it is set as an attribute after the compile. It has to be there
    // before the save, because the member's name is built from it. The status returned is the
    // compile's.
    HostString* n = host_string_intern(nullptr, name.data(), static_cast<uint32_t>(name.size()));
    ArgRecord r = arg_string(ARG_NAME, n);
    object_set_attributes(*out, 1, &r);
    return s;
  }
  // 136 once: the run's bytes, or the status.
  static Status run(void* object, std::string* bytes) {
    // Both records go in empty and the method fills in key and value, address first and length
    // second. The bytes are copied at once, so the caller's string does not depend on the run's
    // buffer.
    ArgRecord answer[2] = {arg_empty(0), arg_empty(0)};
    const Status s = invoke_method(object, nullptr, MID_READ_CHUNK, 2, answer);
    bytes->clear();
    if (s == ST_OK) {
      EXPECT_EQ(answer[0].key, ARG_CHUNK_ADDRESS);
      EXPECT_EQ(answer[1].key, ARG_CHUNK_LENGTH);
      bytes->assign(static_cast<const char*>(answer[0].as_ptr()),
                    static_cast<size_t>(answer[1].as_int()));
    }
    return s;
  }
  // Every run up to the end, joined.
  static std::string all_runs(void* object) {
    std::string all, piece;
    Status s;
    while ((s = run(object, &piece)) == ST_OK) all += piece;
    // The loop stops at whatever is not ST_OK; this check tells the normal end from a read that
    // failed halfway.
    EXPECT_EQ(s, ST_END_OF_DATA);
    return all;
  }
  static std::string text_attribute(void* object, int16_t key) {
    ArgRecord r = arg_empty(key, AT_TEXT);
    object_get_attributes(object, 1, &r);
    // The text is taken by its length, not up to a terminator. A null address also gives "", so
    // callers cannot tell a missing text from an empty one.
    return r.address != nullptr ? std::string(r.text(), r.text_length()) : std::string();
  }
  // Stores the script as item `item` and loads it back.
  void* stored(const std::string& item, const std::string& name, const std::string& body) {
    void* object = nullptr;
    EXPECT_EQ(compile_script(name, body, &object), ST_OK) << ::testing::PrintToString(messages());
    return store_and_load(item, object);
  }
};

TEST_F(ScriptTest, A600ByteScriptComesBackInRunsOf256) {
  std::string text;
  // The numbered lines differ, so a repeated or swapped run would show in the comparison. Ten
  // lines of 6 bytes and 78 of 7 make 606 bytes; the cut to 600 leaves a lone "x" of the last
  // line, without line feed.
  for (int i = 0; text.size() < 600; ++i) text += "x = " + std::to_string(i) + "\n";
  text.resize(600);
  const std::string path = script_file("six.lua", text);
  void* loaded = stored("six", "six", "IMPORT_FILENAME = '" + path + "';");
  ASSERT_NE(loaded, nullptr);
  std::string bytes;
  std::vector<size_t> sizes;
  std::string joined;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(run(loaded, &bytes), ST_OK);
    sizes.push_back(bytes.size());
    joined += bytes;
  }
  // 256 + 256 + 88 = 600. The short third run still answers ST_OK; the end is reported by a call
  // of its own.
  EXPECT_EQ(sizes, (std::vector<size_t>{256, 256, 88}));
  EXPECT_EQ(joined, text);
  EXPECT_EQ(run(loaded, &bytes), ST_END_OF_DATA);
  // The end closed the members: the next read starts again.
  ASSERT_EQ(run(loaded, &bytes), ST_OK);
  EXPECT_EQ(bytes, text.substr(0, 256));
  EXPECT_EQ(host::store_open_handle_count(),
            3u);  // item, member path and member, open for the runs
  // The object is destroyed in the middle of a read, which must close all three handles. Its
  // pointer then leaves objects_, so that no dangling entry stays behind.
  host::object_destroy(loaded);
  objects_.erase(std::find(objects_.begin(), objects_.end(), loaded));
  EXPECT_EQ(host::store_open_handle_count(), 0u);
}

TEST_F(ScriptTest, TheScriptLiesInTheMemberNamedAfterTheTemplate) {
  const std::string path = script_file("x.lua", "return 1\n");
  void* loaded = stored("work.holder", "X", "IMPORT_FILENAME = '" + path + "';");
  ASSERT_NE(loaded, nullptr);
  const std::string r = records("work.holder");
  EXPECT_NE(r.find("member __X__ "), std::string::npos) << r;
  // "return 1" and its line feed are nine bytes, which agrees with the 9 in the record.
  EXPECT_NE(r.find("*c 9 \"return 1\\n\""), std::string::npos) << r;
  // The member follows the template's name X, while entry and library come from the two parts of
  // the item name work.holder.
  EXPECT_EQ(text_attribute(loaded, ATTR_SCRIPT_MEMBER), "__X__");
  EXPECT_EQ(text_attribute(loaded, ATTR_SCRIPT_ENTRY), "holder");
  EXPECT_EQ(text_attribute(loaded, ATTR_SCRIPT_LIBRARY), "work");
  EXPECT_EQ(text_attribute(loaded, ATTR_SCRIPT_PATH), "");
  EXPECT_EQ(all_runs(loaded), "return 1\n");
  // Reading to the end is enough to close the handles, although the object is still alive.
  EXPECT_EQ(host::store_open_handle_count(), 0u);
}

TEST_F(ScriptTest, SwitchesTypeNameAndRefusedDefine) {
  // BINARY counts as on when it stands alone or is set to 1, and as off when set to NO or left
  // out. The sources named here need not exist, since these templates are compiled but not saved.
  const struct {
    const char* body;
    bool binary;
  } switches[] = {
      {"IMPORT_FILENAME = 'a.lua' BINARY;", true},
      {"BINARY;", true},
      {"IMPORT_FILEREF = src BINARY = NO;", false},
      {"IMPORT_FILEREF = src BINARY = 1 PRIVATE;", true},
      {"IMPORT_FILENAME = 'a.lua';", false},
  };
  for (const auto& c : switches) {
    SCOPED_TRACE(c.body);
    void* object = nullptr;
    ASSERT_EQ(compile("script", c.body, &object), ST_OK) << ::testing::PrintToString(messages());
    ArgRecord binary = arg_empty(ATTR_SCRIPT_BINARY);
    object_get_attributes(object, 1, &binary);
    ASSERT_EQ(binary.type, AT_YESNO);
    EXPECT_EQ(binary.value.yesno.yes != 0, c.binary);
  }
  void* object = nullptr;
  ASSERT_EQ(compile("script", "NOTES 'n'; MVAR m;", &object), ST_OK);
  ArgRecord name = arg_empty(0);
  ASSERT_EQ(invoke_method(object, nullptr, MID_TYPE_NAME, 1, &name), ST_OK);
  ASSERT_EQ(name.type, AT_STRING);
  EXPECT_EQ(name.key, ARG_TYPE_NAME);
  // An AT_STRING record points to a HostString with its own length, unlike the AT_TEXT records
  // that text_attribute reads.
  const auto* s = static_cast<const HostString*>(name.as_ptr());
  EXPECT_EQ(std::string(s->text, s->length), "Base.Template.SCRIPT");

  // Any negative status passes here; the message is what pins down the reason for the refusal.
  EXPECT_LT(compile("script", "DEFINE inner; END;"), 0);
  EXPECT_TRUE(has_message("580/46")) << ::testing::PrintToString(messages());
}

// The listing puts each line whole: across a run's end, a one-byte last
// run, a last line without line feed, empty lines.
TEST_F(ScriptTest, TheSourceListsEveryLineWhole) {
  const std::string long_line(300, 'a');
  // With runs of 256 bytes, the line of 300 starts at byte 12 and crosses into the second run. The
  // 256 d's fill a run exactly, so their line feed arrives alone in the next one.
  const std::string texts[] = {
      "local a = 1\n" + long_line + "\nreturn a\n",
      std::string(255, 'b') + "\nc",  // the last run holds one byte
      std::string(256, 'd') + "\n",
      "one\n\ntwo\n\n\nthree",
      "",
      "\n",
  };
  int n = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(n);
    const std::string item = "l" + std::to_string(n++);
    const std::string path = script_file(item + ".lua", text);
    void* loaded = stored(item, item, "IMPORT_FILENAME = '" + path + "';");
    ASSERT_NE(loaded, nullptr);
    std::string listed;
    ASSERT_EQ(host::script_source(loaded, &listed), ST_OK);
    // The listing ends an unfinished last line with a line feed, so "three" becomes "three\n". An
    // empty script has no line to end and stays empty.
    const std::string expected = text.empty() || text.back() == '\n' ? text : text + "\n";
    EXPECT_EQ(listed, expected);
    // Listed twice: the runs start again.
    ASSERT_EQ(host::script_source(loaded, &listed), ST_OK);
    // The string still held the first listing when the second call began, so equality also shows
    // that the output is replaced and not appended to.
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(host::store_open_handle_count(), 0u);
  }
}

TEST_F(ScriptTest, ByFileReference) {
  const std::string path = script_file("ref.lua", "print('ref')\n");
  // Set in lower case and named in upper case by the template: the lookup must not depend on case.
  host::fileref_set("luasrc", path);
  void* loaded = stored("byref", "byref", "IMPORT_FILEREF = LUASRC;");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(all_runs(loaded), "print('ref')\n");
}

TEST_F(ScriptTest, WithoutAnImportOnlyTheTemplateIsStored) {
  void* object = nullptr;
  ASSERT_EQ(compile_script("bare", "NOTES 'nothing to import';", &object), ST_OK);
  ASSERT_EQ(host::store_save_object("bare", object), ST_OK);
  EXPECT_EQ(records("bare").find("member __bare__"), std::string::npos);
  void* loaded = nullptr;
  ASSERT_EQ(host::store_load_object("bare", &loaded), ST_OK);
  objects_.push_back(loaded);
  // Filled beforehand, so that the empty result shows the call cleared the string and did not just
  // leave it alone.
  std::string listed = "unchanged";
  EXPECT_EQ(host::script_source(loaded, &listed), ST_OK);
  EXPECT_EQ(listed, "");
}

// Compiled: the member holds a Lua 5.4 chunk that the real library loads
// and runs; the listing refuses it.
TEST_F(ScriptTest, BinaryKeepsACompiledChunkWhenCompiledScriptsAreOn) {
  // Must be on before the save, which is when the source is turned into a chunk.
  host::option_set(OPT_COMPILED_SCRIPTS, "1");
  const std::string path =
      script_file("c.lua", "local t = {}\nfunction t.twice(x) return 2 * x end\nreturn t\n");
  void* loaded = stored("compiled", "compiled", "IMPORT_FILENAME = '" + path + "' BINARY;");
  ASSERT_NE(loaded, nullptr);
  const std::string chunk = all_runs(loaded);
  ASSERT_GT(chunk.size(), 4u);
  EXPECT_EQ(chunk.substr(0, 4), "\x1bLua");
  lua_State* L = luaL_newstate();
  // Mode "b" makes Lua refuse source text, so a successful load proves that the member holds a
  // compiled chunk.
  ASSERT_EQ(luaL_loadbufferx(L, chunk.data(), chunk.size(), "=compiled", "b"), LUA_OK);
  // Running the chunk leaves its table on top of the stack; twice is fetched from there and called
  // with 21, which gives 42.
  ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
  lua_getfield(L, -1, "twice");
  lua_pushinteger(L, 21);
  ASSERT_EQ(lua_pcall(L, 1, 1, 0), LUA_OK);
  EXPECT_EQ(lua_tointeger(L, -1), 42);
  lua_close(L);

  // Earlier messages are dropped so that the one found below can only come from the listing.
  host::host_records_clear();
  std::string listed = "unchanged";
  EXPECT_EQ(host::script_source(loaded, &listed), ST_END_OF_DATA);
  EXPECT_EQ(listed, "");
  EXPECT_TRUE(has_message("580/942"));
  EXPECT_EQ(host::store_open_handle_count(), 0u);
}

TEST_F(ScriptTest, BinaryStoresTheTextWithAWarningWhenCompiledScriptsAreOff) {
  const std::string path = script_file("t.lua", "return 'text'\n");
  void* object = nullptr;
  // BINARY is asked for without switching compiled scripts on. The save still succeeds and the
  // script stays listable as text.
  ASSERT_EQ(compile_script("t", "IMPORT_FILENAME = '" + path + "' BINARY;", &object), ST_OK);
  ASSERT_EQ(host::store_save_object("t", object), ST_OK);
  EXPECT_TRUE(has_message("990/343 COMPILED_SCRIPTS")) << ::testing::PrintToString(messages());
  void* loaded = nullptr;
  ASSERT_EQ(host::store_load_object("t", &loaded), ST_OK);
  objects_.push_back(loaded);
  std::string listed;
  ASSERT_EQ(host::script_source(loaded, &listed), ST_OK);
  EXPECT_EQ(listed, "return 'text'\n");
}

// A source that cannot be read or compiled fails the store and leaves the
// item of that name as it was.
TEST_F(ScriptTest, BadSourcesFailTheStoreAndKeepTheItem) {
  const std::string good = script_file("good.lua", "return 'good'\n");
  const std::string bad = script_file("bad.lua", "x = = 1\n");
  // In order: a file that does not exist, a folder in place of a file, a web address, a file
  // reference that was not set, and a readable file with a Lua syntax error. The last one fails
  // only if the script is really compiled, so it alone needs the option on.
  const struct {
    std::string body;
    const char* message;
    bool compiled_scripts;
  } cases[] = {
      {"IMPORT_FILENAME = '" + (dir_ / "missing.lua").string() + "';", "990/340", false},
      {"IMPORT_FILENAME = '" + dir_.string() + "';", "990/340", false},
      {"IMPORT_FILENAME = 'https://example.test/a.lua';", "990/341", false},
      {"IMPORT_FILEREF = nowhere;", "990/342 nowhere", false},
      {"IMPORT_FILENAME = '" + bad + "' BINARY;", "990/344", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    host::option_set(OPT_COMPILED_SCRIPTS, c.compiled_scripts ? "1" : "");
    void* first = nullptr;
    ASSERT_EQ(compile_script("keep", "IMPORT_FILENAME = '" + good + "';", &first), ST_OK);
    ASSERT_EQ(host::store_save_object("keep", first), ST_OK);
    // Taken after the good save of this round, since that save itself rewrites the item left by
    // the round before.
    const std::string before = records("keep");
    void* object = nullptr;
    // The compile accepts every bad source; only the save that follows reads it and fails.
    ASSERT_EQ(compile_script("keep", c.body, &object), ST_OK);
    EXPECT_EQ(host::store_save_object("keep", object), ST_STORE_FAILED);
    EXPECT_TRUE(has_message(c.message)) << ::testing::PrintToString(messages());
    EXPECT_EQ(records("keep"), before);
    EXPECT_EQ(host::store_open_handle_count(), 0u);
  }
}

// A stream that answers no bytes and never ends.
Status stalled_read(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  // The length record is looked up by its key, so a caller must have keyed its records to receive
  // the 0. ST_OK tells the caller that the stream has not ended.
  if (ArgRecord* n = arg_find(count, args, ARG_CHUNK_LENGTH)) *n = arg_int(ARG_CHUNK_LENGTH, 0);
  return ST_OK;
}

// The copy, and the script compiler's read, give up on such a stream: the
// store fails instead of waiting for ever.
TEST_F(ScriptTest, AStreamThatKeepsAnsweringNothingFailsTheStore) {
  const ClassNode* node = nullptr;
  ASSERT_EQ(host::class_find("rpx", "stream_flatfile", &node), ST_OK);
  host::HostClass* cls = host::class_of(node);
  MethodEntry* entry = nullptr;
  for (MethodEntry& e : cls->entries) {
    if (e.number == MID_READ_CHUNK) entry = &e;
  }
  ASSERT_NE(entry, nullptr);
  // The replacement goes into the host's own class, so the old closure is kept to be put back. The
  // entry pointer is used again after the bind, which therefore has to change the entry in place.
  const MethodClosure* kept = entry->closure;
  host::host_bind(cls, MID_READ_CHUNK, &stalled_read);
  const std::string path = script_file("s.lua", "return 1\n");
  // The first round takes the plain copy; the second, with BINARY and the option on, takes the
  // script compiler's read.
  for (const char* binary : {"", " BINARY"}) {
    SCOPED_TRACE(binary);
    host::option_set(OPT_COMPILED_SCRIPTS, *binary != 0 ? "1" : "");
    void* object = nullptr;
    ASSERT_EQ(compile_script("s", "IMPORT_FILENAME = '" + path + "'" + binary + ";", &object),
              ST_OK);
    EXPECT_EQ(host::store_save_object("s", object), ST_STORE_FAILED);
    EXPECT_EQ(host::store_open_handle_count(), 0u);
  }
  // Without this, later reads through stream_flatfile would still get the stalled answer.
  entry->closure = kept;
}

}  // namespace
}  // namespace qor::testing
