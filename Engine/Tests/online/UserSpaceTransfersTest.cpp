// The user space's cloud transfers against the loopback server: uploads,
// downloads checked by size and MD5 and moved into place, their order, and
// requests that cannot run, which still end with their completions.
#include <gtest/gtest.h>


#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "OnlineTestText.h"
#include "TrustedClient.h"
#include "LoopbackServer.h"
#include "online/CloudTransfers.h"
#include "online/HttpRequest.h"
#include "platform/base/ThreadPool.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceUserSpace.h"
#include "support/WaitUntil.h"

namespace UserSpaceTransfersTest {

using onlinetest::Md5Of;
using onlinetest::Text;

// One call of Done, copied into plain strings so that later changes to the CloudFileInfo don't
// alter what was recorded.
struct Completion {
  std::string mFile;
  std::string mMessage;
};

class UserSpaceTransfersTest : public loctest::LocationTest {
 protected:
  // The order matters: the certificates exist before the server that presents them and the client
  // that trusts them, and the server is started before File asks it for URLs. Both locations are
  // registered before the user space is initialized.
  void SetUp() override {
    mCertificates = std::make_unique<loopback::Certificates>(mFolder.Path());
    mServer = std::make_unique<loopback::Server>(mCertificates->mLeafFile, mCertificates->mLeafKeyFile);
    // Handlers run on the server's threads while the test body fills mBlobs, so both sides take
    // mLock. An unknown key answers 404.
    mServer->Get(R"(/blob/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mLock);
      const auto found = mBlobs.find(req.matches[1]);
      if (found == mBlobs.end()) {
        res.status = 404;
        return;
      }
      res.set_content(found->second, "application/octet-stream");
    });
    // The body is kept under the last part of the path, so an upload to "/blob/up-slot.save" can
    // be read back as mBlobs["up-slot.save"].
    mServer->Put(R"(/blob/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mLock);
      mBlobs[req.matches[1]] = req.body;
      res.set_content("{\"stored\":true}", "application/json");
    });
    ASSERT_TRUE(mServer->Start());
    onlinetest::StartClientTrusting(*mCertificates);
    ThreadPool::CreateDefaultPools(2);
    InstallCloudTransferHooks();
    mCloud = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<CloudUserSpace>/"), mFolder.Sub("net/"), true);
    mUser = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), mFolder.Sub("user/"), true);
    ASSERT_TRUE(mCloud && mUser);
    ResourceUserSpace::Initialize();
    mSpace = GetUserSpace();
    ASSERT_NE(mSpace, nullptr);
  }
  // The user space goes first, while the hooks, the HTTP client and the thread pools its transfers
  // use are still there. This also runs after a test that has already called Shutdown itself. The
  // default configuration is put back so that later tests don't keep trusting this server's
  // authority.
  void TearDown() override {
    ResourceUserSpace::Shutdown();
    RemoveCloudTransferHooks();
    HttpShutdown();
    ThreadPool::DestroyDefaultPools();
    HttpSetConfiguration(HttpConfiguration());
    // The handlers use mLock and mBlobs, which are declared after mServer and so would be
    // destroyed before it; the server therefore has to end here and not in the fixture's
    // destructor.
    mServer.reset();
    mCloud = mUser = nullptr;
    loctest::LocationTest::TearDown();
  }

  // Static because the request takes a plain function pointer; the fixture comes back through
  // mpUserData. mCompletions has no lock, so this relies on completions arriving on the test's own
  // thread, from inside Update, CancelTransfers or Shutdown.
  static void Done(CloudFileInfo* file, const String& message, void* user) {
    auto* self = static_cast<UserSpaceTransfersTest*>(user);
    self->mCompletions.push_back(Completion{file ? Text(file->mName) : "<null>", Text(message)});
  }

  // Builds the record the server would announce for a file and publishes its content. The blob is
  // keyed by its MD5, so files with equal content, such as the several holding "x", share one
  // blob. Hash and size describe the given content; a test that wants a mismatch changes the blob
  // or the record afterwards.
  CloudFileInfo& File(const char* name, int32_t action, const std::string& content = std::string()) {
    CloudFileInfo& file = mFiles[name];
    file.mName = String(name);
    file.mAction = action;
    const std::string md5 = Md5Of(content);
    file.mServerHash = String(md5.c_str());
    file.mServerSize = static_cast<int64_t>(content.size());
    // The URL is made from the hash and not from the name, so a record named "../escape.bin" still
    // has an ordinary, working address and only the name can be the reason it is refused.
    file.mDownloadURL = String(mServer->Url("/blob/" + md5).c_str());
    file.mUploadURL = String(mServer->Url(std::string("/blob/up-") + name).c_str());
    std::lock_guard<std::mutex> lock(mLock);
    mBlobs[md5] = content;
    return file;
  }
  // The request carries a pointer to the record, which must therefore outlive the transfer; mFiles
  // sees to that. The fixture doubles as the sync record, the key by which CancelTransfers later
  // finds these requests.
  void Queue(CloudFileInfo& file, int32_t type, const char* location = "<CloudUserSpace>/") {
    ResourceUserSpace::TransferRequest request;
    request.mpFile = &file;
    request.mpSyncRecord = this;
    request.mSyncType = type;
    request.mLocationName = Symbol(location);
    request.mpCompletion = &Done;
    request.mpUserData = this;
    mSpace->QueueTransfer(request);
  }
  // Transfers advance only through Update, so the wait itself calls it on each try. Enough
  // completions are not sufficient: the user space must also be idle, so that no transfer is still
  // running when the caller looks at the files.
  bool Pump(size_t completions) {
    return WaitUntil([&] {
      mSpace->Update();
      return mCompletions.size() >= completions && !mSpace->IsBusy();
    }, 20000);
  }
  // A failed ASSERT here leaves only this helper; the calling test is marked as failed but goes
  // on.
  void Store(const Ptr<ResourceConcreteLocation>& location, const char* name, const char* content) {
    ASSERT_TRUE(loctest::WriteAll(location->CreateResource(String(name), eResourceAccess_Write), content));
  }

  loctest::ScratchFolder mFolder;
  std::unique_ptr<loopback::Certificates> mCertificates;
  std::unique_ptr<loopback::Server> mServer;
  std::mutex mLock;
  std::map<std::string, std::string> mBlobs;
  Ptr<ResourceConcreteLocation> mCloud, mUser;
  ResourceUserSpace* mSpace = nullptr;
  // A std::map never moves its elements, so the references File returns and the pointers in queued
  // requests stay valid as more files are added.
  std::map<std::string, CloudFileInfo> mFiles;
  std::vector<Completion> mCompletions;
};

// Takes three transfers from the queue to their final files. They are queued as patch, dlc, save
// and complete as save, dlc, patch, because the newest request is taken first.
TEST_F(UserSpaceTransfersTest, DownloadsAreCheckedAndMovedUploadsSent) {
  CloudFileInfo& patch = File("patch.bin", eCloudActionDownload, "patch content");
  CloudFileInfo& dlc = File("dlc.bin", eCloudActionDownload, "dlc content");
  Store(mUser, "slot.save", "saved game");
  CloudFileInfo& save = File("slot.save", eCloudActionUpload);
  // The length of "saved game"; File was given no content for this record, so its server size is
  // 0.
  save.mSize = 10;
  const CloudFileInfo before = save;
  Queue(patch, eCloudTypeContentPatch);
  Queue(dlc, eCloudTypeContentDLC);
  Queue(save, eCloudTypeUserDataSync, "<User>/");
  EXPECT_EQ(mSpace->GetPendingCount(), 3);
  // A single Update starts a single transfer: of three pending requests one becomes the running
  // one and two remain.
  mSpace->Update();
  EXPECT_TRUE(mSpace->IsBusy()) << "one at a time";
  EXPECT_EQ(mSpace->GetPendingCount(), 2);
  ASSERT_TRUE(Pump(3));
  ASSERT_EQ(mCompletions.size(), 3u);
  // Newest first, each with an empty message.
  EXPECT_EQ(mCompletions[0].mFile, "slot.save");
  EXPECT_EQ(mCompletions[1].mFile, "dlc.bin");
  EXPECT_EQ(mCompletions[2].mFile, "patch.bin");
  for (const Completion& c : mCompletions) EXPECT_EQ(c.mMessage, "") << c.mFile;
  {
    std::lock_guard<std::mutex> lock(mLock);
    EXPECT_EQ(mBlobs["up-slot.save"], "saved game");
  }
  EXPECT_EQ(Text(save.mHash), Text(before.mHash)) << "an upload touches no field";
  EXPECT_EQ(mFolder.Read("net/patch.bin"), "patch content");
  EXPECT_EQ(mFolder.Read("net/dlc.bin"), "dlc content");
  EXPECT_EQ(loctest::ListFolder(mFolder.Path() + "net"), (std::vector<std::string>{"dlc.bin", "patch.bin"}))
      << "no download is left under its hash";
  // Only a finished download rewrites the local fields: both hashes become the digest of the new
  // content, and the size becomes its 13 characters.
  EXPECT_EQ(Text(patch.mHash), Md5Of("patch content"));
  EXPECT_EQ(Text(patch.mPrevHash), Md5Of("patch content"));
  EXPECT_EQ(patch.mSize, 13);
}

// Downloadable content is fetched and checked under its own name in the user
// space's location and is not moved to the request's location.
TEST_F(UserSpaceTransfersTest, ContentDownloadsKeepTheirNameWhereTheyAreFetched) {
  CloudFileInfo& dlc = File("episode.pak", eCloudActionDownload, "episode content");
  // The request names "<User>/", yet the file is expected in "net/", the folder behind
  // "<CloudUserSpace>/".
  Queue(dlc, eCloudTypeContentDLC, "<User>/");
  ASSERT_TRUE(Pump(1));
  ASSERT_EQ(mCompletions.size(), 1u);
  EXPECT_EQ(mCompletions[0].mMessage, "");
  EXPECT_EQ(loctest::ListFolder(mFolder.Path() + "net"), std::vector<std::string>{"episode.pak"});
  EXPECT_TRUE(loctest::ListFolder(mFolder.Path() + "user").empty()) << "not moved";
  EXPECT_EQ(Text(dlc.mHash), Md5Of("episode content"));
}

// Queues seven requests that each fail for a different cause, and checks that each still
// completes, with its own message, and that the files on disk are as they were.
TEST_F(UserSpaceTransfersTest, RequestsThatCannotRunEndWithTheirReason) {
  Store(mCloud, "keep.bin", "the old file");
  CloudFileInfo& wrong = File("keep.bin", eCloudActionDownload, "announced");
  {
    std::lock_guard<std::mutex> lock(mLock);
    // "announced" and "wrong one" both have 9 characters, so the size check passes and only the
    // MD5 can tell them apart.
    mBlobs[Text(wrong.mServerHash)] = "wrong one";  // the announced size, not its digest
  }
  CloudFileInfo& store = File("store.bin", eCloudActionDownload, "x");
  CloudFileInfo& nowhere = File("nowhere.bin", eCloudActionDownload, "x");
  CloudFileInfo& escape = File("../escape.bin", eCloudActionDownload, "x");
  CloudFileInfo& forged = File("forged.bin", eCloudActionDownload, "x");
  // A patch is first fetched under its hash, so the hash is used as a file name too and has to be
  // refused when it holds a path.
  forged.mServerHash = String("../../escape");
  CloudFileInfo& missing = File("missing.save", eCloudActionUpload);
  missing.mSize = 5;
  CloudFileInfo& secret = File("../../kvcd.prop", eCloudActionUpload);
  secret.mSize = 5;
  Queue(wrong, eCloudTypeContentPatch);
  Queue(store, eCloudTypeUserDataStore, "<User>/");
  Queue(nowhere, eCloudTypeContentPatch, "<Nowhere>/");
  Queue(escape, eCloudTypeContentDLC);
  Queue(forged, eCloudTypeContentPatch);
  Queue(missing, eCloudTypeUserDataSync, "<User>/");
  Queue(secret, eCloudTypeUserDataSync, "<User>/");
  ASSERT_TRUE(Pump(7));
  std::map<std::string, std::string> messages;
  // Keyed by file name, so the checks below don't depend on the order of completion.
  for (const Completion& c : mCompletions) messages[c.mFile] = c.mMessage;
  EXPECT_EQ(messages["keep.bin"], "ParseError") << "wrong twice: the second copy is checked and refused";
  EXPECT_EQ(messages["store.bin"], "NotDownloadable");
  EXPECT_EQ(messages["nowhere.bin"], "NoLocation");
  EXPECT_EQ(messages["../escape.bin"], "ErrorFile");
  EXPECT_EQ(messages["forged.bin"], "ErrorFile");
  EXPECT_EQ(messages["missing.save"], "ErrorFile");
  EXPECT_EQ(messages["../../kvcd.prop"], "ErrorFile");
  EXPECT_EQ(mFolder.Read("net/keep.bin"), "the old file") << "a refused download replaces nothing";
  EXPECT_EQ(loctest::ListFolder(mFolder.Path() + "net"), std::vector<std::string>{"keep.bin"});
  EXPECT_FALSE(mFolder.Exists("escape.bin"));
  size_t blobGets = 0;
  for (const loopback::Request& request : mServer->Requests())
    if (request.mMethod == "GET") ++blobGets;
  // Two GETs in all, both for keep.bin, mean that the other downloads were refused before any
  // request was sent.
  EXPECT_EQ(blobGets, 2u) << "only the wrong download was fetched, twice";
}

TEST_F(UserSpaceTransfersTest, CancelledAndShutDownRequestsAreAnswered) {
  CloudFileInfo& a = File("a.bin", eCloudActionDownload, "a");
  CloudFileInfo& b = File("b.bin", eCloudActionDownload, "b");
  Queue(a, eCloudTypeContentPatch);
  Queue(b, eCloudTypeContentPatch);
  // No Update has run yet, so both requests are still waiting; their completions have to arrive
  // before CancelTransfers returns, as the next line counts them without pumping.
  mSpace->CancelTransfers(this, String("Erased"));
  ASSERT_EQ(mCompletions.size(), 2u);
  EXPECT_EQ(mCompletions[0].mMessage, "Erased");
  EXPECT_EQ(mSpace->GetPendingCount(), 0);
  Queue(a, eCloudTypeContentPatch);
  Queue(b, eCloudTypeContentPatch);
  mSpace->Update();  // b starts
  ResourceUserSpace::Shutdown();
  ASSERT_EQ(mCompletions.size(), 4u) << "the running one and the queued one";
  std::map<std::string, std::string> messages;
  // Starts at 2 to pass over the two completions left by the cancellation, which carry the same
  // file names. Only the queued request's message is compared; the running one is covered by the
  // count.
  for (size_t i = 2; i < 4; ++i) messages[mCompletions[i].mFile] = mCompletions[i].mMessage;
  EXPECT_EQ(messages["a.bin"], "Shutdown");
  EXPECT_EQ(GetUserSpace(), nullptr);
}

}  // namespace UserSpaceTransfersTest
