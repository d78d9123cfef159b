// The online services' test fixture: scripts, the object cache, "<User>/" and
// "<Temp>/" folders, the default thread pools and the HTTP client pointed at
// an HTTPS loopback server (through the preference "Kestrove API URL") that
// plays the "auth" and "bulkresource" services and a few plain routes.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "LoopbackServer.h"
#include "TrustedClient.h"
#include "OnlineTestText.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/MetaSerialize.h"
#include "online/HttpRequest.h"
#include "online/ServiceHeaders.h"
#include "platform/base/ProgramServices.h"
#include "platform/base/Thread.h"
#include "platform/base/ThreadPool.h"
#include "resources/AsyncStreamManager.h"
#include "script/ScriptTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace onlinetest {


// Gives each test a complete online setup of its own: engine services, two folders, a loopback
// server, a client that trusts it and fixed identity headers. SetUp builds from the engine's
// tables up to the preferences that point requests at the server, and TearDown stops the client
// before removing what its requests use. The routes answer from the scripted members, which the
// server's handlers read under mAnswerLock. Tests set those members, start a request and wait with
// Settle or Pump before checking. A derived fixture calls this SetUp first and this TearDown last.
class OnlineFixture : public scripttest::ScriptFixture {
 protected:
  // The service answers send this key in the X-KVX-itemKey header and put it in front of their
  // member names. A raw answer written by hand must use the same prefix to be recognized.
  static constexpr const char* kItemKey = "Qz7";

  void SetUp() override {
    // Thread data outlives a single test, so it is set up only when this thread has none yet.
    if (!Thread::GetThreadLocalData()) Thread::InitializeThreadData();
    Meta::RegisterIntrinsicSerializeOps();
    Meta::RegisterCoreTypeStreamOps();
    scripttest::ScriptFixture::SetUp();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    AsyncStreamManager::Create();
    RegisterEngineTypes();
    ThreadPool::CreateDefaultPools(2);
    mUserPath = mFolder.MakeFolder("user");
    mTempPath = mFolder.MakeFolder("temp");
    mUser = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), String(mUserPath.c_str()), false);
    mTemp = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Temp>/"), String(mTempPath.c_str()), false);
    ASSERT_TRUE(mUser && mTemp);

    mCertificates = std::make_unique<loopback::Certificates>(mFolder.Path());
    mServer = std::make_unique<loopback::Server>(mCertificates->mLeafFile, mCertificates->mLeafKeyFile);
    // Routes are in place before the server starts, so no request can meet it without them.
    AddRoutes();
    ASSERT_TRUE(mServer->Start());
    onlinetest::StartClientTrusting(*mCertificates);

    // Drops whatever an earlier test left in the shared headers, such as a token.
    ServiceHeaders::Clear();
    ServiceHeaders::IdentityQueries queries;
    // Fixed identity answers let tests compare headers literally, as with "machine-7" in
    // X-KVX-machineId.
    queries.mGetPlatformName = [] { return String("PC"); };
    queries.mGetMachineID = [] { return String("machine-7"); };
    queries.mGetUserID = [] { return String("player"); };
    ServiceHeaders::SetIdentityQueries(queries);
    mPrefs = std::make_unique<PropertySet>();
    // The fixture keeps ownership of the set through mPrefs; the handle gives it a record under a
    // name, which needs the handle table created above.
    Handle<PropertySet> prefs(HandleTable::Get()->CreateHandleForObject(mPrefs.get(), GetTypeDescription<PropertySet>(),
                                                                         false, Symbol("online-test-prefs.prop")));
    mPrefs->AdoptSelfRecord(prefs.GetHandleObjectInfo());
    SetPreference("Project Name", "Courtyard Demo");
    SetPreference("Kestrove API URL", mServer->Url("/api"));
    ProgramServices::SetPreferences(prefs, nullptr);
  }

  void TearDown() override {
    // The client stops before the pools and the server go, so no request is left using them.
    HttpShutdown();
    ThreadPool::DestroyDefaultPools();
    // A default configuration removes the trust in this test's certificates, which the next test
    // replaces with its own.
    HttpSetConfiguration(HttpConfiguration());
    mServer.reset();
    ServiceHeaders::Clear();
    ServiceHeaders::SetIdentityQueries({});
    // The program's handle to the preferences is cleared before mPrefs frees the object behind it.
    ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
    mUser = nullptr;
    mTemp = nullptr;
    // Scripts, then the cache and its records, while the locations they
    // name still exist.
    ScriptManager::Shutdown();
    mPrefs.reset();
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    AsyncStreamManager::Destroy();
    HandleTable::DestroyHandleTable();
    scripttest::ScriptFixture::TearDown();
    ResourceLogicalLocation::ShutdownAll();
    ResourceDirectory::DeleteAll();
  }

  // Tests call this in mid-run to steer later requests: a URL under /nowhere reaches no route, an
  // empty one puts the services offline.
  void SetPreference(const char* key, const std::string& value) {
    String text(value.c_str());
    mPrefs->SetKeyValue<String>(Symbol(key), &text, true);
  }

  // Runs queued script calls until the condition holds or 10 seconds pass.
  template <class Condition>
  bool Pump(Condition condition) {
    // The condition is checked before the first update, so one that already holds returns at once.
    // A false return means the time ran out, so callers should assert on the result.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      ScriptManager::Update(0.01f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Waits until no request is in flight.
  static bool Settle() {
    // Only waits and runs no script updates: an answer that needs a script frame to be delivered
    // has to be awaited with Pump.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (HttpGetRequestsInFlight() > 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  std::string Url(const char* path) const { return mServer->Url(path); }
  bool TempFileExists(const std::string& name) const { return std::filesystem::exists(mTempPath + name); }
  bool UserFileExists(const std::string& name) const { return std::filesystem::exists(mUserPath + name); }
  // An empty text creates the file but writes nothing to it, which is how tests get a source of
  // zero length.
  void WriteFile(const Ptr<ResourceConcreteLocation>& location, const char* name, const std::string& bytes) {
    Ptr<DataStream> stream = location->CreateResource(String(name), eResourceAccess_Write);
    ASSERT_TRUE(stream) << name;
    if (!bytes.empty()) {
      EXPECT_TRUE(DataStreamCursor(stream).WriteExact(bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
  }

  // Handlers capture this and run on the server's threads, so the server has to be gone before the
  // members they read. TearDown resets it for that reason.
  void AddRoutes() {
    mServer->Get("/t/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "application/json"); });
    mServer->Get("/t/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("x", "text/plain");
    });
    mServer->Post("/t/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "text/plain"); });
    mServer->Get("/t/slow", [](const httplib::Request&, httplib::Response& res) {
      // Three seconds, so that a request with a shorter time limit runs out before the answer
      // comes.
      std::this_thread::sleep_for(std::chrono::seconds(3));
      res.set_content("late", "text/plain");
    });
    mServer->Get("/t/redirect-away", [this](const httplib::Request&, httplib::Response& res) {
      // The same server under another host name: to the client this is a different host, although
      // no second server is needed.
      res.set_redirect(mServer->Url("/t/text", "localhost"));
    });
    // Uploads: every top-level document answered with the scripted status
    // ("success" unless set), or the scripted raw answer.
    mServer->Post("/api/1/bulkresource/", [this](const httplib::Request& req, httplib::Response& res) {
      // Held for the whole answer. A test that takes this lock itself holds the reply back until
      // it lets go.
      std::lock_guard<std::mutex> lock(mAnswerLock);
      res.set_header("X-KVX-itemKey", kItemKey);
      if (!mRawAnswer.empty()) {
        res.set_content(mRawAnswer, "application/json");
        return;
      }
      std::vector<std::pair<std::string, std::string>> statuses;
      for (const std::string& name : MemberNames(req.body)) {
        // Looked up by the name as sent: when two uploads share the name "a", the status has to be
        // set for "a:0" or "a:1".
        auto found = mStatuses.find(name);
        statuses.emplace_back(name, found == mStatuses.end() ? "success" : found->second);
      }
      res.set_content(BulkAnswer(kItemKey, {}, statuses), "application/json");
    });
    // Downloads: the configured documents, only those named by "X-KVX-includeOnly".
    mServer->Get("/api/1/bulkresource/", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mAnswerLock);
      res.set_header("X-KVX-itemKey", kItemKey);
      if (!mRawAnswer.empty()) {
        res.set_content(mRawAnswer, "application/json");
        return;
      }
      const std::string only = req.get_header_value("X-KVX-includeOnly");
      std::vector<std::pair<std::string, std::string>> documents, statuses;
      for (const auto& [name, value] : mDocuments) {
        // Commas around both sides make the match whole: with "a,b" requested, ",a," is found in
        // ",a,b,", but a document named "ab" is not. Without the header every document is offered.
        if (!only.empty() && ("," + only + ",").find("," + name + ",") == std::string::npos) continue;
        documents.emplace_back(name, value);
        statuses.emplace_back(name, "success");
      }
      res.set_content(BulkAnswer(kItemKey, documents, statuses), "application/json");
    });
    mServer->Post("/api/1/auth/", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mAnswerLock);
      res.set_header("X-KVX-itemKey", kItemKey);
      // The token document goes in as JSON, not as quoted text, so tests can script objects,
      // arrays and broken values alike.
      res.set_content(mRawAnswer.empty() ? BulkAnswer(kItemKey, {{"token", mTokenDocument}}, {{"token", "success"}}) : mRawAnswer,
                      "application/json");
    });
  }
  // Stays in force for the upload, download and auth routes until it is set again. The mutex is
  // not recursive, so a test must not call this while holding mAnswerLock.
  void SetRawAnswer(const std::string& answer) {
    std::lock_guard<std::mutex> lock(mAnswerLock);
    mRawAnswer = answer;
  }

  std::string mUserPath, mTempPath;
  Ptr<ResourceConcreteLocation> mUser, mTemp;
  std::unique_ptr<loopback::Certificates> mCertificates;
  std::unique_ptr<loopback::Server> mServer;
  std::unique_ptr<PropertySet> mPrefs;
  // Guards the scripted answers below. Change those without a setter before a request starts, or
  // while holding this lock.
  std::mutex mAnswerLock;
  std::string mRawAnswer;                               // answered as is when set
  std::map<std::string, std::string> mStatuses;         // upload statuses per document
  std::map<std::string, std::string> mDocuments;        // documents a download offers
  // The default login reply: its string member "account" becomes the token, here tok-1.
  std::string mTokenDocument = "{\"account\":\"tok-1\"}";
};

}  // namespace onlinetest
