// Network resources against the loopback "bulkresource" service: staged
// uploads sent at once or together, their answers, downloads and the
// readers of downloaded documents.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "OnlineTestSupport.h"
#include "online/NetworkResourceMgr.h"

namespace NetworkResourceMgrTest {

using onlinetest::MemberNames;
using onlinetest::Text;

// Stages uploads and downloads documents through the resource manager, then checks what the server
// received, which answers came back and which files remain. The callbacks OnRecord and OnRequest
// append one line of text each to the Answers object passed as their user pointer. Its mutex
// covers both lists, because the test polls while answers may still be arriving. A test starts a
// request, waits with WaitFor and only then reads the lists. An Answers object must outlive the
// uploads that name it, so tests that leave some queued destroy the manager before returning.
struct Answers {
  std::mutex mLock;
  std::vector<std::string> mRecords;   // "name:index=error" per record completion
  std::vector<std::string> mRequests;  // "count=error" per request completion
  size_t Count() {
    std::lock_guard<std::mutex> lock(mLock);
    return mRequests.size();
  }
};

// The user pointer must be the Answers object given with the upload. The second "a" sent without
// error is noted as "a:1=", a refused "b" as "b:0=rejected".
void OnRecord(NetworkResourceInfo* record, const String& error, void* user) {
  auto* answers = static_cast<Answers*>(user);
  std::lock_guard<std::mutex> lock(answers->mLock);
  answers->mRecords.push_back(Text(record->mName) + ":" + std::to_string(record->mIndex) + "=" + Text(error));
}

// Keeps just the number of records and the error: three records sent without error give "3=", a
// download while offline gives "0=Offline".
void OnRequest(const NetworkResourceSet& records, const String& error, void* user) {
  auto* answers = static_cast<Answers*>(user);
  std::lock_guard<std::mutex> lock(answers->mLock);
  answers->mRequests.push_back(std::to_string(records.size()) + "=" + Text(error));
}

class NetworkResourceMgrTest : public onlinetest::OnlineFixture {
 protected:
  // The base goes first, since it makes the folders, the server and the preferences that the
  // manager's requests depend on.
  void SetUp() override {
    onlinetest::OnlineFixture::SetUp();
    NetworkResourceMgr::Create();
    mpManager = NetworkResourceMgr::Get();
    ASSERT_NE(mpManager, nullptr);
  }
  // Waits for running requests before the manager goes, and leaves the base to last because it
  // takes away the client, the server and the folders.
  void TearDown() override {
    Settle();
    NetworkResourceMgr::Destroy();
    onlinetest::OnlineFixture::TearDown();
  }
  // Each call overwrites the same source.json, which works because the manager stages its own
  // copy. With deferred true the upload stays queued until UploadPending; with false it is sent at
  // once. Null answers means no completion callback.
  bool UploadText(const char* name, const std::string& text, bool deferred, Answers* answers) {
    WriteFile(mUser, "source.json", text);
    return mpManager->UploadFile(mUser->GetAddress().CreateChildAddress(Symbol("source.json")), String(name), deferred,
                                 answers ? &OnRecord : nullptr, answers);
  }
  // Polls for up to ten seconds until that many requests have been answered, then lets Settle see
  // the last one out of flight. The count covers the object's whole life, so a second request on
  // the same Answers is awaited with 2.
  bool WaitFor(Answers& answers, size_t requests) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answers.Count() < requests && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return Settle() && answers.Count() >= requests;
  }
  // Sorted, because a directory iterator gives its entries in no fixed order.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mTempPath)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Fetched in SetUp. A test that destroys and recreates the manager must fetch it again before
  // using it further.
  NetworkResourceMgr* mpManager = nullptr;
};

// Two uploads named "a" get the indexes 0 and 1. On disk they are OUT_a and OUT_a_1, in the
// request "a:0" and "a:1", while "b", which shares its name with nothing, is sent without an
// index.
TEST_F(NetworkResourceMgrTest, QueuedUploadsGoTogetherWithIndexedNamesWhenShared) {
  Answers answers;
  EXPECT_FALSE(mpManager->UploadPending(&OnRequest, &answers)) << "nothing queued";
  EXPECT_EQ(mServer->RequestCount(), 0u);
  ASSERT_TRUE(UploadText("a", "{\"n\":1}", true, &answers));
  ASSERT_TRUE(UploadText("a", "{\"n\":2}", true, &answers));
  ASSERT_TRUE(UploadText("b", "[3]", true, &answers));
  EXPECT_TRUE(UserFileExists("source.json")) << "the caller's file is copied, not taken";
  EXPECT_EQ(TempFiles(), (std::vector<std::string>{"OUT_a", "OUT_a_1", "OUT_b"}));
  // The refusal is for one document: it appears in b's own record, while the request as a whole
  // still ends without error as "3=".
  mStatuses["b"] = "rejected";
  ASSERT_TRUE(mpManager->UploadPending(&OnRequest, &answers));
  ASSERT_TRUE(WaitFor(answers, 1));
  const loopback::Request sent = mServer->Requests().back();
  EXPECT_EQ(sent.mPath, "/api/1/bulkresource/");
  EXPECT_EQ(sent.mMethod, "POST");
  std::vector<std::string> documents = MemberNames(sent.mBody);
  std::sort(documents.begin(), documents.end());
  EXPECT_EQ(documents, (std::vector<std::string>{"a:0", "a:1", "b"}));
  EXPECT_NE(sent.mBody.find("\"b\":[3]"), std::string::npos) << sent.mBody;
  // The fixture sets the project name as "Courtyard Demo"; the header carries it in lower case.
  EXPECT_EQ(sent.Header("X-KVX-game"), "courtyard demo");
  EXPECT_EQ(sent.Header("X-KVX-machineId"), "machine-7");
  std::sort(answers.mRecords.begin(), answers.mRecords.end());
  EXPECT_EQ(answers.mRecords, (std::vector<std::string>{"a:0=", "a:1=", "b:0=rejected"}));
  EXPECT_EQ(answers.mRequests, (std::vector<std::string>{"3="}));
  EXPECT_TRUE(mpManager->GetRecords(true).empty());
  EXPECT_TRUE(TempFiles().empty()) << "staged copies are deleted with their records";
  EXPECT_TRUE(UserFileExists("source.json"));
}

// The first upload stays queued while the second is sent alone. It still goes out as "a:1",
// because index 0 is taken by the queued one.
TEST_F(NetworkResourceMgrTest, AnImmediateUploadOfASecondIndexIsAnsweredToo) {
  Answers answers;
  ASSERT_TRUE(UploadText("a", "{}", true, &answers));
  ASSERT_TRUE(UploadText("a", "{\"x\":1}", false, &answers));
  ASSERT_TRUE(Settle());
  // Settle watches requests, not answers, so Pump gives the record's answer time to arrive. The
  // lock is needed because the list may be written during the check.
  ASSERT_TRUE(Pump([&] {
    std::lock_guard<std::mutex> lock(answers.mLock);
    return answers.mRecords.size() == 1;
  }));
  EXPECT_EQ(MemberNames(mServer->Requests().back().mBody), (std::vector<std::string>{"a:1"}));
  EXPECT_EQ(answers.mRecords, (std::vector<std::string>{"a:1="}));
  // Indexes are not renumbered: the next "a" gets index 1 again.
  ASSERT_TRUE(UploadText("a", "{}", true, nullptr));
  EXPECT_TRUE(mpManager->Find(String("a"), 1, true));
  EXPECT_TRUE(mpManager->Find(String("a"), 0, true));
  NetworkResourceMgr::Destroy();  // answers the queued ones while their answers exist
  // TearDown destroys the manager once more, so one has to exist again.
  NetworkResourceMgr::Create();
}

TEST_F(NetworkResourceMgrTest, AFailedRequestStillAnswersAndRemovesEveryRecord) {
  Answers answers;
  ASSERT_TRUE(UploadText("a", "{}", true, &answers));
  SetPreference("Kestrove API URL", Url("/nowhere"));
  ASSERT_TRUE(mpManager->UploadPending(&OnRequest, &answers));
  ASSERT_TRUE(WaitFor(answers, 1));
  // Record and request report different errors: the record that its answer had no body, the
  // request that the fetch came back empty.
  EXPECT_EQ(answers.mRecords, (std::vector<std::string>{"a:0=Missing Body"}));
  EXPECT_EQ(answers.mRequests.size(), 1u);
  EXPECT_EQ(answers.mRequests[0], "1=FetchString Empty Result") << "the unknown route's empty 404";
  EXPECT_TRUE(mpManager->GetRecords(true).empty());
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(NetworkResourceMgrTest, BadNamesAndEmptySourcesAreRefusedAndShutdownAnswersQueuedUploads) {
  Answers answers;
  // Slashes would turn the name into a path below the temp folder or out of it, and the colon
  // already separates name and index in a request, as in "a:1".
  for (const char* name : {"../x", "a/b", "", "c:d"}) EXPECT_FALSE(UploadText(name, "{}", true, &answers)) << name;
  // An empty text still creates the source file, with no bytes in it; the next case names a file
  // that does not exist.
  EXPECT_FALSE(UploadText("empty", "", true, &answers));
  EXPECT_FALSE(mpManager->UploadFile(mUser->GetAddress().CreateChildAddress(Symbol("absent.json")), String("a"), true,
                                     &OnRecord, &answers));
  EXPECT_TRUE(TempFiles().empty());
  ASSERT_TRUE(UploadText("kept", "{}", true, &answers));
  // Offline: nothing is sent, the upload stays queued, a download answers at once.
  SetPreference("Kestrove API URL", "");
  EXPECT_FALSE(mpManager->UploadPending(&OnRequest, &answers));
  EXPECT_FALSE(mpManager->GetRecords(true).empty());
  // The call returns true although nothing is sent, and its callback has already run on return, so
  // the next check needs no wait.
  EXPECT_TRUE(mpManager->DownloadDocuments(nullptr, &OnRequest, &answers));
  EXPECT_EQ(answers.mRequests, (std::vector<std::string>{"0=Offline"}));
  EXPECT_EQ(mServer->RequestCount(), 0u);
  // The queued upload is answered from inside Destroy, while the local Answers object is still
  // alive.
  NetworkResourceMgr::Destroy();
  EXPECT_EQ(answers.mRecords, (std::vector<std::string>{"kept:0=Not sent"}));
  EXPECT_TRUE(TempFiles().empty());
  NetworkResourceMgr::Create();
}

TEST_F(NetworkResourceMgrTest, DownloadsRegisterDocumentsForTheReaders) {
  mDocuments = {{"a", "\"alpha\\r\\n\""}, {"b", "{\"Level\":3}"}, {"c", "{\"ignored\":1}"}};
  Answers answers;
  ASSERT_TRUE(mpManager->DownloadDocuments(nullptr, &OnRequest, &answers));
  ASSERT_TRUE(WaitFor(answers, 1));
  EXPECT_EQ(mServer->Requests().back().Header("X-KVX-includeOnly"), "<none>");
  EXPECT_EQ(answers.mRequests.back(), "3=");

  Set<String> names;
  names.insert(String("b"));
  names.insert(String("a"));
  // Changing the document between the downloads shows that the second one replaces the first text
  // instead of keeping it.
  mDocuments["a"] = "{\"second\":2}\r\n\n";
  ASSERT_TRUE(mpManager->DownloadDocuments(&names, &OnRequest, &answers));
  ASSERT_TRUE(WaitFor(answers, 2));
  // The names went in as b, then a; the header lists them in sorted order, joined by a comma.
  EXPECT_EQ(mServer->Requests().back().Header("X-KVX-includeOnly"), "a,b");
  EXPECT_EQ(answers.mRequests.back(), "2=");
  EXPECT_EQ(mpManager->GetRecords(false).size(), 3u) << "a download replaces the record of a name";

  String text;
  // The last argument asks for removal: the record and its IN_a file go with the read, so the same
  // call fails the second time.
  ASSERT_TRUE(mpManager->RetrieveText(text, String("a"), true));
  EXPECT_EQ(Text(text), "{\"second\":2}") << "line ends at the end removed";
  EXPECT_FALSE(mpManager->HasResource(String("a"), false));
  EXPECT_FALSE(TempFileExists("IN_a"));
  EXPECT_FALSE(mpManager->RetrieveText(text, String("a"), true));

  PropertySet set;
  ASSERT_TRUE(mpManager->LoadPropertySet(set, String("b"), false));
  // Starts at 0, so the 3 checked below can only come from the downloaded document.
  int32_t level = 0;
  EXPECT_TRUE(set.GetKeyValue<int32_t>(Symbol("Level"), &level, 1));
  EXPECT_EQ(level, 3);
  EXPECT_TRUE(mpManager->HasResource(String("b"), false)) << "kept without remove";
}

TEST_F(NetworkResourceMgrTest, HostileDownloadsWriteNothingOutsideTheTempFolder) {
  const std::string key = kItemKey;
  // Two answers name documents with path parts, one is plain text and one is JSON that stops after
  // a member name. Each must end as "0=": no record and no error.
  const std::string answers[] = {
      onlinetest::BulkAnswer(key, {{"../../escape", "{}"}}, {{"../../escape", "success"}}),
      onlinetest::BulkAnswer(key, {{"sub\\x", "{}"}}, {}),
      "not json at all",
      "{\"" + key + "a\":",
  };
  for (const std::string& answer : answers) {
    SetRawAnswer(answer);
    // A fresh object for each answer, so that waiting for one request means this one and not an
    // earlier round's.
    Answers seen;
    ASSERT_TRUE(mpManager->DownloadDocuments(nullptr, &OnRequest, &seen));
    ASSERT_TRUE(WaitFor(seen, 1)) << answer;
    EXPECT_EQ(seen.mRequests.back(), "0=") << answer;
  }
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() + "escape"));
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() + "IN_escape"));
}

}  // namespace NetworkResourceMgrTest
