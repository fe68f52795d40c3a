// Script templates across processes: `qor compile --store` in one run reads
// the script by name (relative to the current folder) or through a file
// reference, `qor source` in another lists it line for line; with
// --binary-scripts the stored member holds a Lua 5.4 chunk that the real
// library loads and runs.
#include <fstream>
#include <sstream>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "tests/host/store_fixture.h"

namespace qor::testing_store {
namespace {

class ScriptSourceCommandTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    work_ = dir_ / "work";
    std::filesystem::create_directories(work_ / "src");
    std::ofstream(work_ / "src" / "app.lua", std::ios::binary) << kScript;
    std::ofstream(work_ / "scripts.tpl", std::ios::binary) << kDefinitions;
  }
  static DriverRun run_in(const std::filesystem::path& folder, const std::string& arguments) {
    return run_qor(arguments, folder);
  }
  // The bytes of a member's "*c" runs, joined.
  static std::string joined_runs(const host::StoreMember& m) {
    std::string out;
    size_t at = 0;
    while (at + 4 <= m.data.size()) {
      uint32_t n = 0;
      for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(m.data[at + i]) << (8 * i);
      at += 4;
      EXPECT_LE(n, 256u);
      if (at + n > m.data.size()) break;
      out.append(reinterpret_cast<const char*>(m.data.data() + at), n);
      at += n;
      at += (4 - at % 4) % 4;
    }
    return out;
  }

  static constexpr const char* kScript =
      "-- a tagset's script\n"
      "local M = {}\n"
      "\n"
      "function M.greet(who)\n"
      "  return \"Hello, \" .. who .. \"! This line is long enough to cross the end of a run of "
      "two hundred and fifty-six bytes, so that the listing must carry it whole into the next "
      "run of the stored script and never cut it in two.\"\n"
      "end\n"
      "\n"
      "return M";
  static constexpr const char* kDefinitions =
      "define script byname;\n"
      "   import_filename = \"src/app.lua\";\n"
      "end;\n"
      "define script byref;\n"
      "   notes \"through a file reference\";\n"
      "   import_fileref = appsrc;\n"
      "end;\n"
      "define script compiled;\n"
      "   import_filename = \"src/app.lua\" binary;\n"
      "end;\n";
  std::filesystem::path work_;
};

TEST_F(ScriptSourceCommandTest, ScriptsAreListedLineForLineInANewProcess) {
  const DriverRun run =
      run_in(work_, "compile scripts.tpl --store st --fileref appsrc=src/app.lua --binary-scripts");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string expected = std::string(kScript) + "\n";
  for (const char* name : {"byname", "byref"}) {
    SCOPED_TRACE(name);
    const DriverRun source = run_in(work_, std::string("source ") + name + " --store st");
    ASSERT_EQ(source.status, 0) << source.out;
    EXPECT_EQ(source.out, expected);
  }
  const DriverRun compiled = run_in(work_, "source compiled --store st");
  EXPECT_EQ(compiled.status, 0) << compiled.out;
  EXPECT_NE(compiled.out.find("580-942"), std::string::npos) << compiled.out;
  EXPECT_EQ(compiled.out.find("local M"), std::string::npos) << compiled.out;

  // The compiled member loads and runs in the real library.
  host::store_set_root(work_ / "st");
  const std::string chunk = joined_runs(member("compiled", "__compiled__"));
  ASSERT_GT(chunk.size(), 4u);
  lua_State* L = luaL_newstate();
  ASSERT_EQ(luaL_loadbufferx(L, chunk.data(), chunk.size(), "=compiled", "b"), LUA_OK)
      << lua_tostring(L, -1);
  ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
  lua_getfield(L, -1, "greet");
  lua_pushstring(L, "you");
  ASSERT_EQ(lua_pcall(L, 1, 1, 0), LUA_OK) << lua_tostring(L, -1);
  EXPECT_EQ(std::string(lua_tostring(L, -1)).substr(0, 12), "Hello, you! ");
  lua_close(L);
}

TEST_F(ScriptSourceCommandTest, WithoutCompiledScriptsBinaryStoresTheTextWithAWarning) {
  const DriverRun run =
      run_in(work_, "compile scripts.tpl --store st --fileref appsrc=src/app.lua");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("990-343"), std::string::npos) << run.out;
  const DriverRun source = run_in(work_, "source compiled --store st");
  EXPECT_EQ(source.out, std::string(kScript) + "\n");
}

// The file name is read relative to the current folder: from another one it
// is missing, the definition fails and nothing is stored under its name.
TEST_F(ScriptSourceCommandTest, ARelativeFileNameIsReadFromTheCurrentFolder) {
  const DriverRun run = run_in(dir_, "compile work/scripts.tpl --store st");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("990-340"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("990-342"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "st" / "byname.qit"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "st" / "byref.qit"));
}

}  // namespace
}  // namespace qor::testing_store
