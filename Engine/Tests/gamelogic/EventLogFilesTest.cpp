// Event-log files: the budget walk (oldest first, never the current log),
// sizes recorded again, the deletion list's 30-second rhythm and its use at
// the next start; uploads of an earlier session's log and the active one;
// the engine's session log; the registry's store replacement and removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gamelogic/EventLogTestSupport.h"
#include "platform/base/Timer.h"

namespace eventlogfilestest {

using eventlogtest::EventLogFixture;
constexpr int32_t kMiB = 1 << 20;

int64_t gNow = 0;
int64_t FakeClock() { return gNow; }

class EventLogFilesTest : public EventLogFixture {
 protected:
  EventLogFileMgr& Files() { return *EventLogFileMgr::Get(); }
  void Configure(const char* current = "session_9") {
    Files().Configure(SessionEventLog::kEngineLogBudget, {String("session")}, String(current));
    ASSERT_TRUE(Files().IsEnabled());
    Files().Rescan();
  }
  static int64_t Seconds(double s) { return static_cast<int64_t>(s / PerformanceTimer::GetSecondsPerTick()); }
};

TEST_F(EventLogFilesTest, MakingRoomDeletesTheOldestButNeverTheCurrentLog) {
  WriteUserFile("session_1_Page3.epage", 4 * kMiB);
  WriteUserFile("session_2_Page9.epage", 3 * kMiB);
  WriteUserFile("session_3_Page1.epage", 2 * kMiB);
  Configure();
  EXPECT_EQ(Files().GetTotal(), 9 * kMiB);
  EXPECT_TRUE(Files().MakeRoom(String("session_9_Page1.epage"), 2 * kMiB));
  EXPECT_FALSE(UserFileExists("session_1_Page3.epage"));
  EXPECT_TRUE(UserFileExists("session_2_Page9.epage"));
  EXPECT_EQ(Files().GetTotal(), 5 * kMiB);

  // Recording a file again replaces its size in the total.
  EXPECT_TRUE(Files().RecordFileSize(String("session_9_Page1.epage"), kMiB));
  EXPECT_TRUE(Files().RecordFileSize(String("session_9_Page1.epage"), 2 * kMiB));
  EXPECT_EQ(Files().GetTotal(), 7 * kMiB);

  // The current storage file stays even when nothing else is left to delete.
  WriteUserFile("session_9.estore", 8 * kMiB);
  Files().Rescan();
  EXPECT_FALSE(Files().MakeRoom(String("session_9_Page2.epage"), 3 * kMiB));
  EXPECT_TRUE(UserFileExists("session_9.estore"));
  EXPECT_FALSE(UserFileExists("session_2_Page9.epage"));
}

TEST_F(EventLogFilesTest, UploadedNamesReachTheDeletionListEveryThirtySecondsAndGoAtTheNextStart) {
  WriteUserFile("session_1_Page3.epage", 10);
  WriteUserFile("session_1_Page4.epage", 10);
  Configure();
  Files().SetClock(&FakeClock);
  gNow = Seconds(1000);
  Files().SaveDeletionList();  // nothing pending: untouched
  EXPECT_TRUE(Files().GetDeletionList().empty());
  Files().AddUploadedFile(String("session_1_Page3.epage"));
  Files().Update();  // the first names go at once
  EXPECT_EQ(Files().GetDeletionList().count(String("session_1_Page3.epage")), 1u);
  Files().AddUploadedFile(String("session_1_Page4.epage"));
  gNow += Seconds(10);
  Files().Update();
  Files().Update();
  EXPECT_EQ(Files().GetDeletionList().size(), 1u) << "within 30 s of the last write";
  gNow += Seconds(25);
  Files().Update();  // 35 s since the write, though checked in between
  EXPECT_EQ(Files().GetDeletionList().size(), 2u);
  Settle();
  EXPECT_TRUE(UserFileExists("elfdl.prop"));

  // A file written again since its upload leaves the list.
  Files().RecordFileSize(String("session_1_Page4.epage"), 10);
  EXPECT_EQ(Files().GetDeletionList().size(), 1u);
  Settle();
  Files().DeleteUploadedAndRescan();
  EXPECT_FALSE(UserFileExists("session_1_Page3.epage"));
  EXPECT_TRUE(UserFileExists("session_1_Page4.epage"));
  EXPECT_TRUE(Files().GetDeletionList().empty());
}

TEST_F(EventLogFilesTest, TheEngineSessionLogKeepsItsKeysAndTimeOnBoot) {
  SessionEventLog::OpenEngineLog();
  const String name = SessionEventLog::MakeLogName(String("session"));
  EXPECT_EQ(name, "session_1699999999");
  EventLog_Store* store = EventLogStoreMgr::Get()->Find(name);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->mEventFilter.mInclude.size(), 16u);
  EXPECT_EQ(store->mKeyFilter.mInclude, store->mEventFilter.mInclude);
  EXPECT_TRUE(Files().IsEnabled());
  EXPECT_EQ(Files().GetBudget(), 10485759);
  EXPECT_TRUE(EventLogUploadMgr::Get()->IsEnabled());
  Record("Frame Time", 1);  // not one of its keys
  Record("Saving", 1);
  EventStorage* storage = store->mhStorage.Get();
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->mName, "session_1699999999.estore");
  EXPECT_EQ(storage->mEventStoragePageSize, 5120);
  std::vector<EventStorage::Query> q(2);
  q[0].mTag = Symbol("Time On Boot");
  q[0].mValue.mLevel = -1;
  q[1].mTag = Symbol("EventFrame");
  q[1].mValue.mLevel = -1;
  const auto matches = storage->RunQuery(q);
  ASSERT_EQ(matches.size(), 1u) << "the boot event only; EventFrame is not stored";
  EXPECT_EQ(matches[0].mValue.mInt, eventlogtest::kBootTime);
  EXPECT_EQ(storage->RunQuery({{Symbol("Saving"), EventValue::MakeInt(1, 10)}}).size(), 1u);
  EXPECT_TRUE(storage->RunQuery({{Symbol("Frame Time"), EventValue::MakeInt(1, 10)}}).empty());
  EventLogStoreMgr::Destroy();  // saves the storage
  Settle();
  EXPECT_TRUE(UserFileExists("session_1699999999.estore"));
}

TEST_F(EventLogFilesTest, UploadsSendAnEarlierLogWholeAndTheActiveOneByItsSavedPages) {
  // An earlier run's log with one flushed page and a current page.
  {
    Handle<EventStorage> old = MakeStorage("session_1000.estore");
    EventLogStoreMgr::Get()->CreateStore(String("session_1000"), old, {}, {});
    Record("n", 1);
    old.Get()->FlushPage();
    Record("n", 2);
    old.Get()->mPages[0].mhPage->WaitForPendingWrite();
    old.SaveObject();
    old.Get()->WaitForPendingWrite();
    EventLogStoreMgr::Get()->Remove(String("session_1000"));
  }
  SessionEventLog::OpenEngineLog();
  Record("Saving", 1);
  EventLog_Store* active = EventLogStoreMgr::Get()->Find(SessionEventLog::MakeLogName(String("session")));
  ASSERT_NE(active, nullptr);
  active->mhStorage.Get()->FlushPage();
  Settle();

  EventLogUploadMgr& uploads = *EventLogUploadMgr::Get();
  EXPECT_FALSE(uploads.ProcessUploads(false)) << "no connection";
  EventLogUploadMgr::SetConnectionTest([] { return true; });
  EXPECT_TRUE(uploads.ProcessUploads(false));
  const NetworkResourceSet sent = NetworkResourceMgr::Get()->GetRecords(true);
  std::vector<std::string> names;
  for (const Ptr<NetworkResourceInfo>& u : sent) {
    EXPECT_EQ(u->mName, "elog_session");
    EXPECT_EQ(u->mFlags & NetworkResourceInfo::eInFlight, 0u) << "deferred";
    const String& file = *static_cast<String*>(u->mpUserData);
    names.push_back(file.find("session_1000_Page") == 0 ? "old page"
                    : file == "session_1000.estore"     ? "old current"
                    : file.find("session_1699999999_Page") == 0 ? "active page"
                                                                  : std::string("other: ") + file.c_str());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"active page", "old current", "old page"}));
  EXPECT_EQ(uploads.GetFileState(String("session_1000.estore")), 1);
  EXPECT_EQ(uploads.GetFileState(String("session_1699999999.estore")), 0) << "the active log's current page waits";
  EXPECT_FALSE(uploads.ProcessUploads(false)) << "nothing twice in one run";

  // A finished upload puts the file on the deletion list.
  EventLogUploadMgr::OnUploadFinished(nullptr, String(), new String("session_1000_Page1.epage"));
  EventLogUploadMgr::OnUploadFinished(nullptr, String("failed"), new String("session_1000.estore"));
  EXPECT_EQ(uploads.GetFileState(String("session_1000_Page1.epage")), 2);
  EXPECT_EQ(uploads.GetFileState(String("session_1000.estore")), 1);
  Files().SaveDeletionList(true);
  EXPECT_EQ(Files().GetDeletionList().count(String("session_1000_Page1.epage")), 1u);
}

TEST_F(EventLogFilesTest, TheRegistryReplacesAStoreOfTheSameNameAndRemovesWithoutSaving) {
  Handle<EventStorage> a = MakeStorage("a.estore");
  Handle<EventStorage> b = MakeStorage("b.estore");
  EventLogStoreMgr& stores = *EventLogStoreMgr::Get();
  stores.CreateStore(String("log"), a, {}, {});
  stores.CreateStore(String("log"), b, {}, {});
  EXPECT_EQ(stores.GetStores().size(), 1u);
  Record("n", 1);
  EXPECT_EQ(a.Get()->GetCurrentPage(), nullptr) << "the replaced store records nothing";
  ASSERT_NE(b.Get()->GetCurrentPage(), nullptr);
  // The removed log's storage loses the mark that keeps it for a save.
  b.GetHandleObjectInfo()->SetNonPurgable(true);
  EXPECT_TRUE(stores.Remove(String("log")));
  EXPECT_FALSE(b.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  EXPECT_TRUE(stores.Remove(String("none")));
  Record("n", 2);
  EXPECT_EQ(b.Get()->GetCurrentPage()->GetEventCount(), 1);
  EXPECT_EQ(stores.Find(String("log")), nullptr);
}

}  // namespace eventlogfilestest
