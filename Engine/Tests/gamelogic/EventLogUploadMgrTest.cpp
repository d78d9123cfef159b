// Session-log uploads that finish while the engine shuts down: the upload
// registry and the file manager go before the network stops, so answers
// still on their way meet neither; a page the service took is still put on
// the deletion list (and not sent again next run), one it refused is not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "gamelogic/EventLogFileMgr.h"
#include "gamelogic/EventLogUploadMgr.h"
#include "gamelogic/SessionEventLog.h"
#include "online/NetworkResourceMgr.h"
#include "online/OnlineTestSupport.h"

namespace EventLogUploadMgrTest {

class EventLogUploadMgrTest : public onlinetest::OnlineFixture {
 protected:
  void SetUp() override {
    onlinetest::OnlineFixture::SetUp();
    EventLogFileMgr::Create();
    EventLogUploadMgr::Create();
    NetworkResourceMgr::Create();
  }
  void TearDown() override {
    Settle();
    EventLogFileMgr::Destroy();
    EventLogUploadMgr::Destroy();
    EventLogFileMgr::SaveLateUploads();
    NetworkResourceMgr::Destroy();
    onlinetest::OnlineFixture::TearDown();
  }

  // The file manager as the session log sets it up, at this run's start.
  static EventLogFileMgr& StartFiles() {
    EventLogFileMgr::Create();
    EventLogFileMgr& files = *EventLogFileMgr::Get();
    files.Configure(SessionEventLog::kEngineLogBudget, {String("session")}, String("session_9"));
    EXPECT_TRUE(files.IsEnabled());
    return files;
  }

  // A page of an earlier session queued as the upload scan queues it: its
  // JSON copy in "<Temp>/", tracked under the page's file name.
  void QueuePage(const char* page, const char* copy) {
    WriteFile(mUser, page, "page");
    WriteFile(mTemp, copy, "{\"events\":[]}");
    ASSERT_TRUE(NetworkResourceMgr::Get()->UploadFile(mTemp->GetAddress().CreateChildAddress(Symbol(copy)),
                                                      String("elog_session"), true,
                                                      &EventLogUploadMgr::OnUploadFinished, new String(page)));
    EventLogUploadMgr::Get()->SetFileState(String(page), 1);
  }

  template <class Condition>
  static bool WaitUntil(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

TEST_F(EventLogUploadMgrTest, AnUploadAnsweredAfterTheServicesWentIsRecordedForTheNextRun) {
  StartFiles();
  QueuePage("session_1_Page1.epage", "session_1_0.tmp");
  QueuePage("session_1_Page2.epage", "session_1_1.tmp");
  mStatuses["elog_session:1"] = "failed";  // the second page is refused
  {
    // The service holds its answer until the event-log services are gone.
    std::unique_lock<std::mutex> hold(mAnswerLock);
    ASSERT_TRUE(NetworkResourceMgr::Get()->UploadPending(nullptr, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return mServer->RequestCount() >= 1; }));
    EventLogFileMgr::Destroy();
    EventLogUploadMgr::Destroy();
  }
  ASSERT_TRUE(WaitUntil([] { return NetworkResourceMgr::Get()->GetRecords(true).empty(); }));
  HttpShutdown();
  EventLogFileMgr::SaveLateUploads();

  // The next run deletes the page that went up and keeps the refused one.
  EventLogFileMgr& files = StartFiles();
  const Set<String> listed = files.GetDeletionList();
  EXPECT_EQ(listed.count(String("session_1_Page1.epage")), 1u);
  EXPECT_EQ(listed.count(String("session_1_Page2.epage")), 0u);
  files.DeleteUploadedAndRescan();
  EXPECT_FALSE(UserFileExists("session_1_Page1.epage"));
  EXPECT_TRUE(UserFileExists("session_1_Page2.epage"));
}

// Completions racing the services' end: every successful one is recorded,
// whether it came before, during or after Destroy (the sanitizers see any
// touch of a deleted manager).
TEST_F(EventLogUploadMgrTest, CompletionsRacingTheServicesEndAreAllRecorded) {
  StartFiles();
  std::atomic<bool> started{false};
  std::atomic<bool> gone{false};
  int32_t sent = 0;
  std::thread worker([&] {
    for (int32_t after = 0; after < 50; ++sent) {
      EventLogUploadMgr::OnUploadFinished(nullptr, String(),
                                          new String(("session_2_Page" + std::to_string(sent) + ".epage").c_str()));
      started.store(true);
      if (gone.load()) ++after;
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  EventLogFileMgr::Destroy();
  EventLogUploadMgr::Destroy();
  gone.store(true);
  worker.join();
  EventLogFileMgr::SaveLateUploads();
  EXPECT_EQ(StartFiles().GetDeletionList().size(), static_cast<size_t>(sent));
}

}  // namespace EventLogUploadMgrTest
