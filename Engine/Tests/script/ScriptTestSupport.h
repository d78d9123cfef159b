// Helpers of the script tests: a fixture with a folder of script files that
// the resource system finds by name, scripts packed with the engine's own
// packer code, and short ways to run Lua text and read its results.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <cstring>

#include "handles/FunctionBase.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/Console.h"
#include "resources/LocationTestSupport.h"
#include "script/Lua.h"
#include "script/ScriptFile.h"
#include "platform/program/ScriptLayerHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"

namespace scripttest {

// Sym(text): the Symbol of a text, as scripts receive Symbols.
inline int LuaSymbol(lua_State* L) {
  PushSymbolToScript(L, Symbol(lua_tostring(L, 1)));
  return 1;
}

class ScriptFixture : public testing::Test {
 protected:
  void SetUp() override {
    ResourceLogicalLocation::CreateMaster();
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<ScriptData>/"), mFolder.Sub(""), false);
    ASSERT_TRUE(mLocation);
    loctest::MasterLocation()->AddChild(Symbol("ScriptData"), 0, Ptr<ResourceLogicalLocation>(mLocation));
    InstallScriptLayerHooks();
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
    L = ScriptManager::GetLuaState();
  }
  void TearDown() override {
    ScriptManager::Shutdown();
    ScriptManager::SetPendingStartupScript(String(), false);
    ScriptManager::SetRunAsThread(true);
    mLocation = nullptr;
    ResourceLogicalLocation::ShutdownAll();
    ResourceDirectory::DeleteAll();
  }

  // Packs Lua source as a script file of that name in the folder.
  void WriteScript(const char* name, const std::string& source) {
    std::vector<uint8_t> packed;
    String error;
    ASSERT_TRUE(ScriptFile::CompileAndEncipher(source.data(), source.size(), (std::string("@") + name).c_str(),
                                               &packed, &error))
        << error.c_str();
    WriteBytes(name, packed);
  }
  // Writes the file through its location, so the location lists it.
  void WriteBytes(const char* name, const std::vector<uint8_t>& bytes) {
    Ptr<DataStream> stream = mLocation->CreateResource(String(name), eResourceAccess_Write);
    ASSERT_TRUE(stream) << name;
    if (bytes.empty()) return;
    EXPECT_TRUE(DataStreamCursor(stream).WriteExact(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }

  // DoString's results as standard strings.
  static std::vector<std::string> Do(const char* text) {
    std::vector<std::string> out;
    for (const String& s : ScriptManager::DoString(String(text))) out.emplace_back(s.c_str(), s.size());
    return out;
  }
  // The one result of "return <expression>".
  static std::string Eval(const std::string& expression) {
    const std::vector<std::string> results = Do(("return " + expression).c_str());
    return results.size() == 1 ? results[0] : "<" + std::to_string(results.size()) + " results>";
  }

  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mLocation;
  lua_State* L = nullptr;
};

// A script fixture whose engine console shows whether a script error was
// reported (script functions mark one by selecting the "ScriptError" channel).
class ScriptErrorFixture : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    ConsoleBase::SetEngineConsole(&mConsole);
  }
  void TearDown() override {
    ConsoleBase::SetEngineConsole(nullptr);
    ScriptFixture::TearDown();
  }
  // Runs text in a script thread; answers its results and whether a script
  // error was reported.
  std::vector<std::string> Run(const std::string& text, bool* reported) {
    mConsole.SetChannel("Render");
    std::vector<std::string> results = Do(text.c_str());
    *reported = std::strcmp(mConsole.GetChannel(), "ScriptError") == 0;
    return results;
  }
  // Runs text in a script thread; true when a script error was reported.
  bool Reports(const std::string& text) {
    bool reported = false;
    Run(text, &reported);
    return reported;
  }
  // Runs a table of {Lua expression, its one result as text, reported} rows.
  struct Row {
    const char* mpLua;
    const char* mpResult;
    bool mbReported;
  };
  void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      bool reported = false;
      // The parentheses make exactly one result (nil for none).
      const std::vector<std::string> results = Run(std::string("return (") + row.mpLua + ")", &reported);
      ASSERT_EQ(results.size(), 1u) << row.mpLua;
      EXPECT_EQ(results[0], row.mpResult) << row.mpLua;
      EXPECT_EQ(reported, row.mbReported) << row.mpLua;
    }
  }
  ConsoleBase mConsole;
};

// The same with a handle table and an object cache, for tests that name
// resources from scripts (resources are registered loaded, AddLoaded).
class CachedScriptFixture : public ScriptErrorFixture {
 protected:
  void SetUp() override {
    ScriptErrorFixture::SetUp();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
  }
  void TearDown() override {
    ScriptManager::Shutdown();  // script objects let go of their entries first
    Cache().Shutdown();
    HandleTable::DestroyHandleTable();
    ScriptErrorFixture::TearDown();
  }
  static ObjectCacheManager& Cache() { return *ObjectCacheManager::Get(); }
  // A new object of type T cached, loaded, under the resource name; the cache owns it.
  template <class T>
  static T* AddLoaded(const std::string& name) {
    T* object = static_cast<T*>(GetTypeDescription<T>()->New());
    Cache().AddObject(ResourceAddress(Symbol(name.c_str())), object, GetTypeDescription<T>());
    return object;
  }
  static HandleBase Find(const std::string& name) {
    return Cache().FindHandleObjectInfo(ResourceAddress(Symbol(name.c_str())));
  }
};

// Every load made while one of these lives first runs the sweep given, once:
// what the cache's low-memory pass may do at the start of any load, as the
// running program's keep-responsive callbacks do during a long load. The
// loads reach it through those callbacks, at full rate.
class SweepAtNextLoad {
 public:
  explicit SweepAtNextLoad(std::function<void()> sweep) {
    ObjectCacheManager::SetResponsivenessClock([] { return int64_t{1000000000000}; });
    ObjectCacheManager::SetKeepResponsiveEnabled(true);
    ObjectCacheManager::Get()->GetKeepResponsiveCallbacks().AddCallback(
        new FunctionImpl<void (*)(int32_t)>(&SweepAtNextLoad::Run));
    ObjectCacheManager::KeepResponsiveDuringLoad(true);  // from now on every load runs the callbacks
    sSweep = std::move(sweep);
  }
  ~SweepAtNextLoad() {
    ObjectCacheManager::SetKeepResponsiveEnabled(false);
    ObjectCacheManager::SetResponsivenessClock(nullptr);
    sSweep = nullptr;
  }
  static bool Swept() { return !sSweep; }

 private:
  static void Run(int32_t) {
    std::function<void()> sweep = std::move(sSweep);
    sSweep = nullptr;
    if (sweep) sweep();
  }
  static inline std::function<void()> sSweep;
};

}  // namespace scripttest
