// Cloud file synchronisation against the loopback server: a location syncs
// with upload, download (resumed and checked by MD5) and delete, keeps its
// manifest, refuses conflicts and hostile verdicts, and reports to scripts.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServicesFixture.h"
#include "online/NetworkCloudSyncFileManager.h"
#include "online/OnlineAccount.h"
#include "resources/ResourceUserSpace.h"
#include "support/WaitUntil.h"

namespace CloudSyncTest {

using onlinetest::Md5Of;
using onlinetest::Text;

struct Report {
  std::string mError;
  bool mFlag;
};

class CloudSyncTest : public onlinetest::LoopbackServicesFixture {
 protected:
  CloudSyncTest() : LoopbackServicesFixture("data/") {}

  void AddRoutes(loopback::Server& server) override {
    server.Post("/api/1/cloudsync/", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mLock);
      if (mbRefuse) {
        res.status = 503;
        return;
      }
      // One location per request: {"<name>":<request>}; the answer is a bulk body.
      const size_t colon = req.body.find("\":");
      const std::string name = colon == std::string::npos ? std::string() : req.body.substr(2, colon - 2);
      res.set_header("X-KVX-itemKey", "K7q");
      res.set_content("{\"K7q" + name + "\":" + mAnswer + ",\"K7qmanifest\":{\"doclist\":[{\"doc\":\"" + name +
                          "\",\"status\":\"" + mStatus + "\"}]}}",
                      "application/json");
    });
    server.Get(R"(/blob/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mLock);
      res.set_content(mBlobs[req.matches[1]], "application/octet-stream");
    });
    server.Put(R"(/blob/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mLock);
      mBlobs[req.matches[1]] = req.body;
      res.set_content("{}", "application/json");
    });
  }
  void SetUp() override {
    LoopbackServicesFixture::SetUp();
    if (HasFatalFailure()) return;
    mUser = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), mFolder.Sub("user/"), true);
    ASSERT_TRUE(mUser);
    // Answers' documents pass through "<Temp>/".
    ASSERT_TRUE(ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Temp>/"), mFolder.Sub("temp/"), true));
    NetworkCloudSyncFileManager::Create();
    ResourceUserSpace::Initialize();
    mManager = NetworkCloudSyncFileManager::Get();
    ASSERT_NE(mManager, nullptr);
  }
  void DestroyManagers() override {
    NetworkCloudSyncFileManager::Destroy();
    ResourceUserSpace::Shutdown();
    mUser = nullptr;
  }

  static void Done(const String&, const String& error, bool flag, void* user) {
    static_cast<CloudSyncTest*>(user)->mReports.push_back(Report{Text(error), flag});
  }
  // Reports, then erases the location from inside its own completion.
  static void EraseWhenDone(const String& location, const String& error, bool flag, void* user) {
    Done(location, error, flag, user);
    static_cast<CloudSyncTest*>(user)->mManager->Erase(location);
  }
  struct Progress {
    bool mFinished;
    int64_t mDone, mTotal;
  };
  static bool Progressed(const String&, bool finished, int64_t done, int64_t total, void* user) {
    auto* test = static_cast<CloudSyncTest*>(user);
    std::lock_guard<std::mutex> lock(test->mLock);
    test->mProgress.push_back(Progress{finished, done, total});
    return false;
  }
  // Runs frames until `count` reports arrived.
  bool Pump(size_t count) {
    return WaitUntil([&] {
      mManager->Update();
      if (ResourceUserSpace* space = GetUserSpace()) space->Update();
      return mReports.size() >= count;
    }, 20000);
  }
  void Store(const char* name, const std::string& content) {
    ASSERT_TRUE(loctest::WriteAll(mUser->CreateResource(String(name), eResourceAccess_Write), content.c_str()));
  }
  std::string Answer(const std::string& files, int count, const char* type = "userdatasync") {
    return std::string(R"({"location":"saves","status":"success","errors":0,"conflicts":0,"numfiles":)") +
           std::to_string(count) + R"(,"type":")" + type + R"(","files":[)" + files + "]}";
  }
  std::string File(const char* name, const char* action, const std::string& content = std::string()) {
    const std::string md5 = Md5Of(content);
    {
      std::lock_guard<std::mutex> lock(mLock);
      mBlobs[md5] = content;
    }
    return std::string(R"({"filename":")") + name + R"(","action":")" + action + R"(","serverhash":")" + md5 +
           R"(","serversize":)" + std::to_string(content.size()) + R"(,"uploadurl":")" +
           mServer->Url(std::string("/blob/up-") + name) + R"(","downloadurl":")" + mServer->Url("/blob/" + md5) +
           R"("})";
  }
  void SetAnswer(const std::string& answer, const char* status = "success") {
    std::lock_guard<std::mutex> lock(mLock);
    mAnswer = answer;
    mStatus = status;
  }

  // Runs frames until the scripts heard `count` completions.
  std::string PumpScripts(size_t count) {
    WaitUntil([&] {
      mManager->Update();
      if (ResourceUserSpace* space = GetUserSpace()) space->Update();
      ScriptManager::RunQueuedScriptCalls(L);
      return Run("#results") == luatest::Number(static_cast<float>(count));
    }, 20000);
    return Run("table.concat(results, ',')");
  }

  std::string mAnswer;
  std::string mStatus = "success";
  bool mbRefuse = false;
  std::vector<Progress> mProgress;
  std::map<std::string, std::string> mBlobs;
  Ptr<ResourceConcreteLocation> mUser;
  NetworkCloudSyncFileManager* mManager = nullptr;
  std::vector<Report> mReports;
};

TEST_F(CloudSyncTest, ALocationUploadsDownloadsAndDeletes) {
  Store("a.save", "alpha");
  Store("c.save", "gone soon");
  Store("kvcd.prop", "secret");
  Store("saves.mft.updated", "x");
  Set<String> patterns;
  ASSERT_TRUE(mManager->AddLocation(String("saves"), eCloudTypeUserDataSync, patterns));
  const CloudLocation* location = mManager->FindLocation(String("saves"));
  ASSERT_NE(location, nullptr);
  std::vector<std::string> tracked;
  for (const auto& [name, file] : location->mFiles) tracked.push_back(Text(name));
  EXPECT_EQ(tracked, (std::vector<std::string>{"a.save", "c.save"})) << "the engine's own files never take part";

  // A partly downloaded b.save waits under its hash: the download resumes.
  const std::string bee = "the bee's content";
  const Ptr<ResourceConcreteLocation> space = ResourceConcreteLocation::Find(Symbol("<CloudUserSpace>/"));
  ASSERT_TRUE(space);
  ASSERT_TRUE(loctest::WriteAll(space->CreateResource(String(Md5Of(bee).c_str()), eResourceAccess_Write), "the "));
  SetAnswer(Answer(File("a.save", "upload") + "," + File("b.save", "download", bee) + "," + File("c.save", "delete"), 3));
  ASSERT_TRUE(mManager->Sync(String("saves"), true, &Done, this, nullptr, nullptr));
  EXPECT_FALSE(mManager->Sync(String("saves"), true, &Done, this, nullptr, nullptr)) << "a request is in flight";
  ASSERT_TRUE(Pump(1));
  ASSERT_EQ(mReports.size(), 1u);
  EXPECT_EQ(mReports[0].mError, "");
  EXPECT_TRUE(mReports[0].mFlag) << "the last transfer reports";

  // The request: its body, its path and the service headers.
  const loopback::Request post = mServer->Requests().front();
  EXPECT_EQ(post.mPath, "/api/1/cloudsync/");
  EXPECT_EQ(post.mBody,
            R"({"saves":{"action":"Sync","request":{"type":"userdatasync","location":"saves","files":[)"
            R"({"filename":"a.save","hash":")" + Md5Of("alpha") +
            R"(","size":5,"filetime":0,"prevfiletime":0,"prevhash":"","state":"new"},)"
            R"({"filename":"c.save","hash":")" + Md5Of("gone soon") +
            R"(","size":9,"filetime":0,"prevfiletime":0,"prevhash":"","state":"new"}]}}})");
  EXPECT_EQ(post.Header("X-KVX-game"), "courtyard");
  EXPECT_EQ(post.Header("Content-Type"), "application/json");

  {
    std::lock_guard<std::mutex> lock(mLock);
    EXPECT_EQ(mBlobs["up-a.save"], "alpha");
  }
  EXPECT_EQ(mFolder.Read("user/b.save"), bee);
  EXPECT_FALSE(mFolder.Exists("user/c.save"));
  EXPECT_FALSE(mFolder.Exists(("data/Net/" + Md5Of(bee)).c_str()));
  bool resumed = false;
  for (const loopback::Request& request : mServer->Requests())
    if (request.mPath == "/blob/" + Md5Of(bee)) resumed = request.Header("Range") == "bytes=4-";
  EXPECT_TRUE(resumed);
  EXPECT_EQ(mFolder.Read("user/saves.mft"), mAnswer) << "the carried-out verdict is the manifest";
  EXPECT_EQ(location->mFlags & (eCloudBusy | eCloudPendingActions), 0u);

  // Nothing left to do: reported at once, manifest rewritten.
  SetAnswer(Answer(File("a.save", "noaction") + "," + File("b.save", "noaction") + "," + File("c.save", "deleted"), 3));
  ASSERT_TRUE(mManager->Sync(String("saves"), true, &Done, this, nullptr, nullptr));
  ASSERT_TRUE(Pump(2));
  EXPECT_EQ(mReports[1].mError, "");
  EXPECT_FALSE(mReports[1].mFlag);
  EXPECT_EQ(mManager->GetLocalSize(String("saves")), 5 + static_cast<int64_t>(bee.size()));
}

// A download's progress counts from the file's old local size, as the
// total does, so the fraction never passes 1; an answer's own report passes
// no counts; a request that brought no answer reports "NoDocument".
TEST_F(CloudSyncTest, ProgressCountsDownloadsFromTheOldFileAndAnswersReportNoCounts) {
  const std::string old(6000, 'o');
  const std::string fresh(9000, 'n');
  Store("big.save", old);
  Set<String> patterns;
  ASSERT_TRUE(mManager->AddLocation(String("saves"), eCloudTypeUserDataSync, patterns));
  SetAnswer(Answer(File("big.save", "download", fresh), 1));
  ASSERT_TRUE(mManager->Sync(String("saves"), true, &Done, this, &Progressed, this));
  ASSERT_TRUE(Pump(1));
  EXPECT_EQ(mReports[0].mError, "");
  EXPECT_EQ(mFolder.Read("user/big.save"), fresh);
  {
    std::lock_guard<std::mutex> lock(mLock);
    ASSERT_FALSE(mProgress.empty());
    for (const Progress& p : mProgress) {
      EXPECT_EQ(p.mTotal, 3000);
      EXPECT_LE(p.mDone, p.mTotal);
    }
    EXPECT_TRUE(mProgress.back().mFinished);
    EXPECT_EQ(mProgress.back().mDone, 3000);
    mProgress.clear();
  }

  // Nothing to do: the answer's report passes no counts.
  SetAnswer(Answer(File("big.save", "noaction", fresh), 1));
  ASSERT_TRUE(mManager->Sync(String("saves"), true, &Done, this, &Progressed, this));
  ASSERT_TRUE(Pump(2));
  {
    std::lock_guard<std::mutex> lock(mLock);
    ASSERT_EQ(mProgress.size(), 1u);
    EXPECT_TRUE(mProgress[0].mFinished);
    EXPECT_EQ(mProgress[0].mDone, 0);
    EXPECT_EQ(mProgress[0].mTotal, 0);
    mProgress.clear();
    mbRefuse = true;
  }

  // No answer: no document of the location.
  ASSERT_TRUE(mManager->Sync(String("saves"), true, &Done, this, &Progressed, this));
  ASSERT_TRUE(Pump(3));
  EXPECT_EQ(mReports[2].mError, "NoDocument");
  EXPECT_FALSE(mReports[2].mFlag);
}

TEST_F(CloudSyncTest, ConflictsAndHostileVerdictsAreRefused) {
  Store("a.save", "alpha");
  Store("kvcd.prop", "secret");
  ASSERT_TRUE(mManager->AddLocation(String("saves"), eCloudTypeUserDataSync, Set<String>()));
  const struct {
    std::string mAnswer;
    const char* mStatus;
    const char* mError;
  } cases[] = {
      {Answer(File("a.save", "conflict"), 1), "success", "ProcessError"},
      {Answer(File("a.save", "error"), 1), "success", "ProcessError"},
      {Answer(File("kvcd.prop", "upload"), 1), "success", "ProcessError"},
      {Answer(File("kvcd.prop", "download", "forged"), 1), "success", "ProcessError"},
      {Answer(File("../escape", "download", "x"), 1), "success", "ParseError"},
      {Answer(File("a.save", "upload"), 2), "success", "ParseError"},
      {"{\"location\":", "success", "ParseError"},
      {Answer(File("a.save", "upload"), 1), "Denied", "Denied"},
  };
  size_t count = 0;
  for (const auto& c : cases) {
    SetAnswer(c.mAnswer, c.mStatus);
    ASSERT_TRUE(mManager->Sync(String("saves"), true, &Done, this, nullptr, nullptr)) << c.mAnswer;
    ASSERT_TRUE(Pump(++count)) << c.mAnswer;
    EXPECT_EQ(mReports.back().mError, c.mError) << c.mAnswer;
  }
  EXPECT_EQ(Text(mManager->GetConflictStatus(String("saves"))), "Conflict") << "the error verdict is still listed";
  EXPECT_EQ(mFolder.Read("user/kvcd.prop"), "secret");
  EXPECT_EQ(mFolder.Read("user/a.save"), "alpha");
  EXPECT_FALSE(mFolder.Exists("escape"));
  std::lock_guard<std::mutex> lock(mLock);
  EXPECT_EQ(mBlobs.count("up-kvcd.prop"), 0u);
  EXPECT_EQ(mBlobs.count("up-a.save"), 0u);
}

// The engine's own files, and every copy it keeps of them, are neither
// listed nor sent; a verdict's addresses get the service headers (the token
// among them) only on the service's own origin.
TEST_F(CloudSyncTest, VerdictsReachNoPrivateFileAndNoOtherOriginGetsTheHeaders) {
  for (const char* name : {"a.save", "prefs.prop.bak", "PREFS.PROP.damaged", "kvcd.prop.bad", "elfdl.prop",
                           "b.save.part", "x.estore", "prefs.properties"})
    Store(name, "private");
  ASSERT_TRUE(mManager->AddLocation(String("saves"), eCloudTypeUserDataSync, Set<String>()));
  std::vector<std::string> tracked;
  for (const auto& [name, file] : mManager->FindLocation(String("saves"))->mFiles) tracked.push_back(Text(name));
  EXPECT_EQ(tracked, (std::vector<std::string>{"a.save", "prefs.properties"}));
  ServiceHeaders::SetToken(String("tok-cloud"));
  const std::string bee = "bee";
  std::string away = File("a.save", "upload");
  away.replace(away.find("127.0.0.1"), 9, "localhost");
  SetAnswer(Answer(away + "," + File("b.save", "download", bee), 2));
  ASSERT_TRUE(mManager->Sync(String("saves"), true, &Done, this, nullptr, nullptr));
  ASSERT_TRUE(Pump(1));
  EXPECT_EQ(mReports.back().mError, "");
  size_t seen = 0;
  for (const loopback::Request& request : mServer->Requests()) {
    if (request.mPath == "/blob/up-a.save") {
      ++seen;
      EXPECT_EQ(request.Header("Host").rfind("localhost", 0), 0u);
      EXPECT_EQ(request.Header("X-KVX-token"), "<none>");
      EXPECT_EQ(request.Header("X-KVX-game"), "<none>");
    } else if (request.mPath == "/blob/" + Md5Of(bee)) {
      ++seen;
      EXPECT_EQ(request.Header("X-KVX-token"), "tok-cloud") << "the service's own origin";
    }
  }
  EXPECT_EQ(seen, 2u);
  size_t reports = 1;
  for (const char* name : {"prefs.prop.bak", "kvcd.prop.bad", "b.save.part"}) {
    SetAnswer(Answer(File(name, "upload"), 1));
    ASSERT_TRUE(mManager->Sync(String("saves"), true, &Done, this, nullptr, nullptr));
    ASSERT_TRUE(Pump(++reports));
    EXPECT_EQ(mReports.back().mError, "ProcessError") << name;
  }

  std::lock_guard<std::mutex> lock(mLock);
  EXPECT_EQ(mBlobs.count("up-prefs.prop.bak"), 0u);
  EXPECT_EQ(mBlobs.count("up-kvcd.prop.bad"), 0u);
}

// An answer nested 1,000,000 deep, or just past the limit, is a parse error;
// a stored manifest as deep is not restored.
TEST_F(CloudSyncTest, TooDeepAnswersAndManifestsAreRefused) {
  Store("a.save", "alpha");
  ASSERT_TRUE(mManager->AddLocation(String("saves"), eCloudTypeUserDataSync, Set<String>()));
  const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string files = File("a.save", "noaction");
  const struct {
    std::string mAnswer;
    const char* mError;
  } cases[] = {
      {nested(1000000), "ParseError"},
      {Answer(files.substr(0, files.size() - 1) + ",\"extra\":" + nested(300) + "}", 1), "ParseError"},
      {Answer(files.substr(0, files.size() - 1) + ",\"extra\":" + nested(100) + "}", 1), ""},
  };
  size_t count = 0;
  for (const auto& c : cases) {
    SetAnswer(c.mAnswer);
    ASSERT_TRUE(mManager->Sync(String("saves"), true, &Done, this, nullptr, nullptr));
    ASSERT_TRUE(Pump(++count));
    EXPECT_EQ(mReports.back().mError, c.mError) << c.mAnswer.substr(0, 40);
  }
  EXPECT_TRUE(mFolder.Exists("user/saves.mft"));
  NetworkCloudSyncFileManager::Destroy();
  Store("saves.mft", "{\"location\":\"saves\",\"x\":" + nested(1000000) + "}");
  NetworkCloudSyncFileManager::Create();
  mManager = NetworkCloudSyncFileManager::Get();
  mManager->Update();
  EXPECT_FALSE(mManager->HasLocation(String("saves")));
}

// An erase while a transfer of the location is still under way keeps the
// records that transfer uses until it has ended: here the erase comes from
// the completion of its last transfer, which the user space is running.
TEST_F(CloudSyncTest, AnEraseDuringATransferKeepsTheLocationUntilTheTransferEnds) {
  Store("a.save", "alpha");
  ASSERT_TRUE(mManager->AddLocation(String("saves"), eCloudTypeUserDataSync, Set<String>()));
  SetAnswer(Answer(File("a.save", "upload"), 1));
  ASSERT_TRUE(mManager->Sync(String("saves"), true, &EraseWhenDone, this, &Progressed, this));
  ASSERT_TRUE(Pump(1));
  EXPECT_EQ(mReports[0].mError, "");
  EXPECT_TRUE(mReports[0].mFlag);
  {
    std::lock_guard<std::mutex> lock(mLock);
    ASSERT_FALSE(mProgress.empty());
    EXPECT_TRUE(mProgress.back().mFinished) << "the final report still reaches its function";
  }
  EXPECT_FALSE(mManager->HasLocation(String("saves")));
  EXPECT_FALSE(mFolder.Exists("user/saves.mft"));
  mManager->Update();  // the user space is idle: the kept records go

  // Erased with its transfers still queued: the first dropped one reports,
  // and that report erases the location again from inside the erase.
  Store("b.save", "beta");
  ASSERT_TRUE(mManager->AddLocation(String("saves"), eCloudTypeUserDataSync, Set<String>()));
  SetAnswer(Answer(File("a.save", "upload") + "," + File("b.save", "upload"), 2));
  ASSERT_TRUE(mManager->Sync(String("saves"), true, &EraseWhenDone, this, nullptr, nullptr));
  ASSERT_TRUE(WaitUntil([&] {
    mManager->Update();
    return GetUserSpace()->GetPendingCount() == 2;
  }, 20000));
  EXPECT_TRUE(mManager->Erase(String("saves")));
  ASSERT_EQ(mReports.size(), 2u);
  EXPECT_EQ(mReports[1].mError, "Erased");
  EXPECT_FALSE(mManager->HasLocation(String("saves")));
  EXPECT_EQ(GetUserSpace()->GetPendingCount(), 0);
}

// Stands in for the upload of the test below: succeeds at once, with no
// progress report that could see a cancel, and says so.
std::atomic<bool> sUploaded{false};
bool UploadAtOnce(const String&, const Ptr<ResourceConcreteLocation>&, const String&, int64_t, String& answer,
                  String&, bool (*)(void*, int64_t, int64_t), void*) {
  answer = String("{}");
  sUploaded.store(true, std::memory_order_release);
  return true;
}

// A transfer that succeeded before the erase, but whose completion the user
// space had not run yet, ends the sync as erased: ("Erased", false), the
// final progress call, and no manifest.
TEST_F(CloudSyncTest, ATransferThatSucceedsDuringAnEraseEndsAsErased) {
  Store("a.save", "alpha");
  ASSERT_TRUE(mManager->AddLocation(String("saves"), eCloudTypeUserDataSync, Set<String>()));
  SetAnswer(Answer(File("a.save", "upload"), 1));
  ASSERT_TRUE(mManager->Sync(String("saves"), true, &Done, this, &Progressed, this));
  ASSERT_TRUE(WaitUntil([&] {
    mManager->Update();
    return GetUserSpace()->GetPendingCount() == 1;
  }, 20000));
  ResourceUserSpace::TransferHooks hooks;
  hooks.mpUpload = &UploadAtOnce;
  ResourceUserSpace::SetTransferHooks(hooks);
  sUploaded.store(false, std::memory_order_relaxed);
  GetUserSpace()->Update();  // starts the transfer; its completion waits for the next Update
  ASSERT_TRUE(WaitUntil([] { return sUploaded.load(std::memory_order_acquire); }, 20000));
  EXPECT_TRUE(mReports.empty());

  EXPECT_TRUE(mManager->Erase(String("saves")));
  ASSERT_EQ(mReports.size(), 1u);
  EXPECT_EQ(mReports[0].mError, "Erased");
  EXPECT_FALSE(mReports[0].mFlag);
  {
    std::lock_guard<std::mutex> lock(mLock);
    ASSERT_FALSE(mProgress.empty());
    EXPECT_TRUE(mProgress.back().mFinished);
  }
  EXPECT_FALSE(mManager->HasLocation(String("saves")));
  EXPECT_FALSE(mFolder.Exists("user/saves.mft"));
  EXPECT_FALSE(GetUserSpace()->IsBusy());
}

TEST_F(CloudSyncTest, ManifestsEraseAndOffline) {
  Store("a.save", "alpha");
  ASSERT_TRUE(mManager->AddLocation(String("saves"), eCloudTypeUserDataSync, Set<String>()));
  EXPECT_FALSE(mManager->AddLocation(String("saves"), eCloudTypeUserDataSync, Set<String>()));
  EXPECT_FALSE(mManager->AddLocation(String("../saves"), eCloudTypeUserDataSync, Set<String>()));
  SetAnswer(Answer(File("a.save", "noaction"), 1));
  ASSERT_TRUE(mManager->Sync(String("saves"), true, &Done, this, nullptr, nullptr));
  ASSERT_TRUE(Pump(1));
  EXPECT_TRUE(mFolder.Exists("user/saves.mft"));
  EXPECT_EQ(mManager->GetLocalSize(String("nowhere")), 0);
  EXPECT_TRUE(mManager->Erase(String("nowhere")));
  EXPECT_TRUE(mManager->Erase(String("saves")));
  EXPECT_FALSE(mFolder.Exists("user/saves.mft"));
  EXPECT_TRUE(mFolder.Exists("user/a.save")) << "user data is never erased";
  EXPECT_FALSE(mManager->HasLocation(String("saves")));
  EXPECT_EQ(Text(mManager->GetPatchPath()), sUserFolder + "Net/");

  // A manifest found at start is restored once "<User>/" exists.
  SetAnswer(Answer(File("a.save", "noaction"), 1));
  ASSERT_TRUE(mManager->AddLocation(String("saves"), eCloudTypeUserDataSync, Set<String>()));
  ASSERT_TRUE(mManager->Sync(String("saves"), true, &Done, this, nullptr, nullptr));
  ASSERT_TRUE(Pump(2));
  NetworkCloudSyncFileManager::Destroy();
  NetworkCloudSyncFileManager::Create();
  mManager = NetworkCloudSyncFileManager::Get();
  mManager->Update();
  ASSERT_TRUE(mManager->HasLocation(String("saves")));
  EXPECT_EQ(mManager->FindLocation(String("saves"))->mType, eCloudTypeUserDataSync);

  // Offline: no service configured.
  ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
  EXPECT_FALSE(mManager->Sync(String("saves"), true, &Done, this, nullptr, nullptr));
}

TEST_F(CloudSyncTest, ScriptsSyncUserDataAndContent) {
  Store("a.save", "alpha");
  Store("b.save", "beta");
  SetAnswer(Answer(File("a.save", "upload"), 1, "userdatastore"));
  EXPECT_EQ(Run("NetworkAPICloudSyncUserData('saves', {'a.save'}, 'Done')"), "true");
  EXPECT_EQ(PumpScripts(1), "'true:'");
  {
    std::lock_guard<std::mutex> lock(mLock);
    EXPECT_EQ(mBlobs["up-a.save"], "alpha");
  }
  std::vector<std::string> tracked;
  for (const auto& [name, file] : mManager->FindLocation(String("saves"))->mFiles) tracked.push_back(Text(name));
  EXPECT_EQ(tracked, std::vector<std::string>{"a.save"}) << "only the listed files";
  EXPECT_EQ(Run("NetworkAPICloudCheckLocalSize('saves')"), "5.00");
  EXPECT_EQ(Run("NetworkAPICloudCheckLocalSize('nowhere')"), "0.00");

  // Content: downloaded into the user space with progress, resuming what an
  // earlier run left under its hash; the patch path is its folder.
  const std::string content = "downloaded content";
  const Ptr<ResourceConcreteLocation> space = ResourceConcreteLocation::Find(Symbol("<CloudUserSpace>/"));
  ASSERT_TRUE(space);
  ASSERT_TRUE(loctest::WriteAll(space->CreateResource(String(Md5Of(content).c_str()), eResourceAccess_Write), "downloaded"));
  std::string answer = Answer(File("pack.bin", "download", content), 1, "contentpatch");
  answer.replace(answer.find("\"saves\""), 7, "\"pack\"");
  SetAnswer(answer);
  EXPECT_EQ(Run("NetworkAPICloudCancelAll()"), "") << "cleared again when the sync starts";
  EXPECT_EQ(Run("NetworkAPICloudSyncContent('pack', true, 'Done', 'Progress')"), "true");
  EXPECT_EQ(PumpScripts(2), "'true:,true:'");
  EXPECT_EQ(mFolder.Read("data/Net/pack.bin"), content);
  EXPECT_EQ(mServer->Requests().back().Header("Range"), "bytes=10-");
  EXPECT_EQ(Run("progress[#progress][1], progress[#progress][3]"), "1.00,18.00");
  EXPECT_EQ(Run("NetworkAPICloudGetPatchPath(7)"), "7.00,'" + sUserFolder + "Net/'");
  EXPECT_EQ(Run("NetworkCloudErase('pack')"), "");
  EXPECT_FALSE(mManager->HasLocation(String("pack")));
  EXPECT_EQ(mFolder.Read("data/Net/pack.bin"), content) << "a patch location keeps its files";

  // Without a service: false at once, no completion.
  ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
  EXPECT_EQ(Run("NetworkAPICloudSyncUserData('other', {}, 'Done')"), "false");
  EXPECT_EQ(Run("NetworkResourceUploadJSON('doc', '')"), "");
}

// An erase while the sync request is still in flight ends that sync at once
// with both reports, the completion ("Erased", false) and the final progress
// call; the late answer finds no location and reports nothing more. From a
// script, the final progress call frees the progress function's name (the
// leak check of the sanitizer build sees it).
TEST_F(CloudSyncTest, AnEraseWhileTheRequestIsInFlightEndsTheSyncWithBothReports) {
  // The answer is handled only by the manager's Update: until then the
  // request is in flight, whenever the service answered.
  SetAnswer(Answer(File("pack.bin", "download", "late content"), 1, "contentdlc"));
  ASSERT_TRUE(mManager->AddLocation(String("pack"), eCloudTypeContentDLC, Set<String>()));
  ASSERT_TRUE(mManager->Sync(String("pack"), true, &Done, this, &Progressed, this));
  EXPECT_TRUE(mManager->Erase(String("pack")));
  ASSERT_EQ(mReports.size(), 1u);
  EXPECT_EQ(mReports[0].mError, "Erased");
  EXPECT_FALSE(mReports[0].mFlag);
  {
    std::lock_guard<std::mutex> lock(mLock);
    ASSERT_EQ(mProgress.size(), 1u);
    EXPECT_TRUE(mProgress[0].mFinished);
  }

  EXPECT_EQ(Run("NetworkAPICloudSyncContent('pack', false, 'Done', 'Progress')"), "true");
  EXPECT_EQ(Run("NetworkCloudErase('pack')"), "");
  EXPECT_EQ(PumpScripts(1), "'false:Erased'");
  EXPECT_EQ(Run("#progress, progress[1][1]"), "1.00,1.00");

  // The late answers find no location.
  ASSERT_TRUE(WaitUntil([&] { return mServer->RequestCount() >= 2; }, 20000));
  HttpShutdown();  // waits for the requests' answers to be posted
  mManager->Update();
  EXPECT_EQ(mReports.size(), 1u);
  EXPECT_FALSE(mManager->HasLocation(String("pack")));
  EXPECT_FALSE(mFolder.Exists("data/Net/pack.bin"));
}

TEST_F(CloudSyncTest, ScriptsKeepCredentials) {
  OnlineAccount::Create();
  EXPECT_EQ(Run("next(NetworkAPIGetCredentialList())"), "nil");
  EXPECT_EQ(Run("NetworkAPIGetCredential('kvxaccount')"), "nil") << "a credential the store lacks";
  // Five arguments without upload: stored, nothing sent, no completion.
  EXPECT_EQ(Run("NetworkAPIAddCredential('kvxaccount', {username = 'u', [7] = 'seven'}, {}, false, 'Done')"), "");
  EXPECT_EQ(Run("NetworkAPIGetCredential('kvxaccount').username, NetworkAPIGetCredential('kvxaccount')['7']"),
            "'u','seven'");
  EXPECT_EQ(Run("NetworkAPIGetCredentialList()[1]"), "'kvxaccount'");
  EXPECT_EQ(Run("NetworkAPIWriteCredentials()"), "");
  EXPECT_EQ(Run("NetworkAPIClearCredential('kvxaccount')"), "");
  EXPECT_EQ(Run("NetworkAPIGetCredential('kvxaccount')"), "nil");
  EXPECT_EQ(Run("#results"), "0.00");
  OnlineAccount::Destroy();
}

}  // namespace CloudSyncTest
