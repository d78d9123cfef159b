// The fixture of the tests that sync files with the loopback services from
// C++ and from Lua: an HTTPS server the HTTP client trusts (the test adds its
// routes), the default pools, preferences whose "Kestrove API URL" names the
// server, the user's data folder inside the test's scratch folder and a Lua
// state whose Done(ok, err) and Progress(f, done, total) fill the tables
// "results" and "progress".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "LoopbackServer.h"
#include "TrustedClient.h"
#include "OnlineTestText.h"
#include "handles/PropertySetTestSupport.h"
#include "online/HttpRequest.h"
#include "online/ServiceHeaders.h"
#include "platform/base/ProgramServices.h"
#include "platform/base/ThreadPool.h"
#include "script/LuaResultsSupport.h"
#include "script/ScriptTestSupport.h"

namespace onlinetest {

class LoopbackServicesFixture : public proptest::PropertySetFixture {
 protected:
  // `dataFolder`: the user's data folder, relative to the scratch folder.
  explicit LoopbackServicesFixture(const char* dataFolder) : mDataFolder(dataFolder) {}

  virtual void AddRoutes(loopback::Server& server) = 0;
  // The test's own managers, ended after the client (no answer is on its
  // way while they go) and before the scripts.
  virtual void DestroyManagers() {}

  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    sUserFolder = mFolder.Path() + mDataFolder;
    mCertificates = std::make_unique<loopback::Certificates>(mFolder.Path());
    mServer = std::make_unique<loopback::Server>(mCertificates->mLeafFile, mCertificates->mLeafKeyFile);
    AddRoutes(*mServer);
    ASSERT_TRUE(mServer->Start());
    onlinetest::StartClientTrusting(*mCertificates);
    ThreadPool::CreateDefaultPools(2);
    PropertySet& prefs = MakeNamed("services-test-prefs.prop", &mPrefs);
    Put<String>(prefs, "Project Name", String("Courtyard"));
    Put<String>(prefs, "Kestrove API URL", String(mServer->Url("/api").c_str()));
    ProgramServices::SetPreferences(mPrefs, nullptr);
    mSavedQueries = ProgramServices::GetScriptQueries();
    InstallScriptLayerHooks();
    ProgramServices::ScriptQueries queries = ProgramServices::GetScriptQueries();
    queries.mGetUserDataPath = [](const String&) { return String(sUserFolder.c_str()); };
    ProgramServices::SetScriptQueries(queries);
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
    L = ScriptManager::GetLuaState();
    ASSERT_EQ(luaL_dostring(L, "results = {} progress = {} "
                               "function Done(ok, err) results[#results + 1] = tostring(ok) .. ':' .. err end "
                               "function Progress(f, done, total) progress[#progress + 1] = {f, done, total} end"),
              0);
    ServiceHeaders::Clear();
  }
  void TearDown() override {
    HttpShutdown();
    DestroyManagers();
    ScriptManager::Shutdown();
    ThreadPool::DestroyDefaultPools();
    HttpSetConfiguration(HttpConfiguration());
    ServiceHeaders::Clear();
    ProgramServices::SetScriptQueries(mSavedQueries);
    ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
    mServer.reset();
    // Handle records name their locations: the handle table goes first,
    // then the locations.
    proptest::PropertySetFixture::TearDown();
    ResourceDirectory::DeleteAll();
  }

  std::string Run(const std::string& code) { return luatest::Results(L, code); }

  static inline std::string sUserFolder;  // the query above cannot hold the fixture
  const char* mDataFolder;
  lua_State* L = nullptr;
  loctest::ScratchFolder mFolder;
  std::unique_ptr<loopback::Certificates> mCertificates;
  std::unique_ptr<loopback::Server> mServer;
  std::mutex mLock;  // guards what the routes serve and record
  Handle<PropertySet> mPrefs;
  ProgramServices::ScriptQueries mSavedQueries;
};

}  // namespace onlinetest
