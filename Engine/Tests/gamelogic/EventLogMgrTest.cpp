// Event frames: ids (parents first, kept once given), severities, the merge
// modes, what reaches the logs and when, suppression and suspension, the
// thread heap's rewind, and recording from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "gamelogic/EventLogMgr.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySetTestSupport.h"
#include "platform/base/Thread.h"

namespace eventlogmgrtest {

// One closed event as a log saw it.
struct Seen {
  uint32_t mId = 0;
  uint32_t mParentId = 0;
  int32_t mSeverity = 0;
  std::map<uint64_t, std::vector<EventValue>> mKeys;
};

class RecordingLog : public EventLog {
 public:
  int32_t OnEventEnd(EventLoggerEvent& e) override {
    Seen seen;
    seen.mId = e.mEventID;
    seen.mParentId = e.mpParent ? e.mpParent->mEventID : 0;
    seen.mSeverity = e.mMaxSeverity;
    for (EventKey* k = e.mpFirstKey; k; k = k->mpNext) {
      for (EventValue* v = k->mpFirstValue; v; v = v->mpNext) seen.mKeys[k->mKey.GetCRC()].push_back(*v);
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mEnded.push_back(seen);
    if (mbRecordInside) {
      // What a log's own operation records on the recording thread is dropped.
      EventLogMgr::BeginEvent(__FILE__, __LINE__);
      EventLogMgr::AddEventDatumInt(Symbol("inside"), 1, 10, 0);
      EventLogMgr::EndEvent();
    }
    return mAnswer;
  }
  int32_t OnEventDatum(EventLoggerEvent& e, EventValue& v) override {
    std::lock_guard<std::mutex> lock(mMutex);
    mData.push_back({e.mEventID, v.mLevel});
    return 1;
  }

  std::mutex mMutex;
  std::vector<Seen> mEnded;
  std::vector<std::pair<uint32_t, int32_t>> mData;  // {event id, level} at the time of the call
  bool mbRecordInside = false;
  int32_t mAnswer = 1;
};

// The values an event held under key; none when it held no such key.
const std::vector<EventValue>& ValuesOf(const Seen& s, const char* key) {
  static const std::vector<EventValue> kNone;
  auto found = s.mKeys.find(Symbol(key).GetCRC());
  return found == s.mKeys.end() ? kNone : found->second;
}

class EventLogMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Thread::GetThreadLocalData()) Thread::InitializeThreadData();
    EventLogMgr::Destroy();
    EventLogMgr::Create();
  }
  void TearDown() override { EventLogMgr::Destroy(); }

  static const std::vector<EventValue>& Values(const Seen& s, const char* key) { return ValuesOf(s, key); }
};

TEST_F(EventLogMgrTest, IdsGoToParentsFirstAndOnlyEventsWithReportedData) {
  RecordingLog log;
  EXPECT_EQ(EventLogMgr::GetCurrentMaxSeverity(), -10);
  EventLogMgr::BeginEvent(__FILE__, __LINE__);                 // parent
  EXPECT_EQ(EventLogMgr::GetCurrentMaxSeverity(), -1);
  EventLogMgr::AddEventDatumInt(Symbol("context"), 1, 0, 0);
  EXPECT_EQ(EventLogMgr::GetCurrentMaxSeverity(), 0);
  EventLogMgr::BeginEvent(__FILE__, __LINE__);                 // child with nothing: dropped
  EventLogMgr::EndEvent();
  EventLogMgr::BeginEvent(__FILE__, __LINE__);                 // child reported
  EventLogMgr::AddEventDatumInt(Symbol("n"), 5, 10, 0);
  EXPECT_EQ(EventLogMgr::EndEvent(), 1);
  ASSERT_EQ(log.mEnded.size(), 1u);
  EXPECT_EQ(log.mEnded[0].mParentId, 1u) << "the parent takes the first id";
  EXPECT_EQ(log.mEnded[0].mId, 2u);
  EXPECT_EQ(Values(log.mEnded[0], "EventFrame").size(), 1u);
  EXPECT_EQ(EventLogMgr::EndEvent(), 1);                       // parent: only level 0, never handed over
  ASSERT_EQ(log.mEnded.size(), 1u);

  EventLogMgr::BeginEvent(__FILE__, __LINE__);                 // a parent reported later keeps its id
  EventLogMgr::BeginEvent(__FILE__, __LINE__);
  EventLogMgr::AddEventDatumInt(Symbol("n"), 1, 10, 0);
  EventLogMgr::EndEvent();
  EventLogMgr::AddEventDatumInt(Symbol("n"), 2, 10, 0);
  EventLogMgr::EndEvent();
  ASSERT_EQ(log.mEnded.size(), 3u);
  EXPECT_EQ(log.mEnded[1].mParentId, 3u);
  EXPECT_EQ(log.mEnded[1].mId, 4u);
  EXPECT_EQ(log.mEnded[2].mId, 3u);
  EXPECT_EQ(EventLogMgr::EndEvent(), 1) << "no open event";
  EXPECT_EQ(EventLogMgr::GetCurrentMaxSeverity(), -10);
}

TEST_F(EventLogMgrTest, MergeModes) {
  const Symbol a("a"), b("b");
  const EventValue symA = EventValue::MakeSymbol(a, 0), symA10 = EventValue::MakeSymbol(a, 10);
  const EventValue symB = EventValue::MakeSymbol(b, 3);
  const EventValue i5 = EventValue::MakeInt(5, 1), i7 = EventValue::MakeInt(7, 2);
  const EventValue d1 = EventValue::MakeDouble(1.5, 1), d2 = EventValue::MakeDouble(2.0, 4);
  const EventValue nan = EventValue::MakeDouble(std::numeric_limits<double>::quiet_NaN(), 1);
  struct Case {
    const char* mName;
    std::vector<std::pair<EventValue, int32_t>> mAdds;  // {value, mode}
    std::vector<EventValue> mExpected;                   // kinds, payloads and levels
  } cases[] = {
      {"add: equal Symbols merge with the higher level", {{symA, 0}, {symA10, 0}}, {symA10}},
      {"add: different Symbols stay apart", {{symA, 0}, {symB, 0}}, {symA, symB}},
      {"add: integers stay two values in order", {{i7, 0}, {i5, 0}}, {i7, i5}},
      {"set: the first value takes the new one", {{i5, 0}, {i7, 0}, {EventValue::MakeInt(9, 0), 1}},
       {EventValue::MakeInt(9, 1), i7}},
      {"accumulate integers (wrapping)", {{EventValue::MakeInt(INT64_MAX, 1), 2}, {EventValue::MakeInt(1, 2), 2}},
       {EventValue::MakeInt(INT64_MIN, 2)}},
      {"accumulate doubles", {{d1, 2}, {d2, 2}}, {EventValue::MakeDouble(3.5, 4)}},
      {"accumulate an integer into a double: kept, level raised", {{d1, 2}, {i7, 2}}, {EventValue::MakeDouble(1.5, 2)}},
      {"accumulate Symbols: replaced", {{symA, 2}, {symB, 2}}, {symB}},
      {"maximum of integers", {{i7, 3}, {i5, 3}}, {EventValue::MakeInt(7, 2)}},
      {"maximum of doubles: an unordered one replaces", {{d2, 3}, {nan, 3}}, {EventValue::MakeDouble(std::numeric_limits<double>::quiet_NaN(), 4)}},
      {"mode above 3 keeps the first value", {{i5, 7}, {i7, 7}}, {EventValue::MakeInt(5, 2)}},
  };
  for (const Case& c : cases) {
    EventLoggerEvent event(nullptr);
    LinearHeap heap(4096);
    event.mpDataHeap = &heap;
    for (const auto& [value, mode] : c.mAdds) ASSERT_NE(event.AddDatum(Symbol("k"), value, mode), nullptr) << c.mName;
    EventKey* key = event.FindKey(Symbol("k"));
    ASSERT_NE(key, nullptr);
    std::vector<EventValue> got;
    for (EventValue* v = key->mpFirstValue; v; v = v->mpNext) got.push_back(*v);
    ASSERT_EQ(got.size(), c.mExpected.size()) << c.mName;
    for (size_t i = 0; i < got.size(); ++i) {
      if (c.mExpected[i].mKind == EventValue::eKind_Double && std::isnan(c.mExpected[i].mDouble)) {
        EXPECT_TRUE(std::isnan(got[i].mDouble)) << c.mName;
      } else {
        EXPECT_TRUE(got[i] == c.mExpected[i]) << c.mName << " value " << i;
      }
      EXPECT_EQ(got[i].mLevel, c.mExpected[i].mLevel) << c.mName << " value " << i;
    }
  }
}

TEST_F(EventLogMgrTest, ImmediateDataSuppressionSuspensionAndRecordingInsideALog) {
  RecordingLog log;
  log.mbRecordInside = true;
  log.mAnswer = 3;
  EventLogMgr::BeginEvent(__FILE__, __LINE__);
  EXPECT_EQ(EventLogMgr::AddEventDatumInt(Symbol("urgent"), 1, 20, 0), 1);
  ASSERT_EQ(log.mData.size(), 1u);
  EXPECT_EQ(log.mData[0].second, 20);
  EventLogMgr::AddEventDatumInt(Symbol("quiet"), 1, 10, 0);  // below 20: not handed over at once
  EXPECT_EQ(log.mData.size(), 1u);
  {
    EventDataSuppressor suppress;
    EventLogMgr::AddEventDatumInt(Symbol("suppressed"), 1, 10, 0);
  }
  EventLogMgr::SuspendThread();
  EXPECT_TRUE(EventLogMgr::IsThreadSuspended());
  EventLogMgr::AddEventDatumInt(Symbol("suspended"), 1, 10, 0);
  EventLogMgr::BeginEvent(__FILE__, __LINE__);  // nothing opens while suspended
  EventLogMgr::ResumeThread();
  EXPECT_EQ(EventLogMgr::EndEvent(), 3) << "the logs' highest answer";
  ASSERT_EQ(log.mEnded.size(), 1u) << "the log's own event was not recorded";
  const Seen& seen = log.mEnded[0];
  EXPECT_EQ(Values(seen, "urgent").size(), 1u);
  EXPECT_EQ(Values(seen, "quiet").size(), 1u);
  EXPECT_TRUE(Values(seen, "suppressed").empty());
  EXPECT_TRUE(Values(seen, "suspended").empty());
  EXPECT_FALSE(EventLogMgr::HasCurrentEvent());
}

// A key callback records straight into the current event and into one of
// its own.
void RecordFromCallback(bool) {
  EventLogMgr::AddEventDatumInt(Symbol("from callback"), 1, 10, 0);
  EventLogMgr::BeginEvent(__FILE__, __LINE__);
  EventLogMgr::AddEventDatumInt(Symbol("own event"), 1, 10, 0);
  EventLogMgr::EndEvent();
}

class EventLogPropertySetTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    PropertySetFixture::SetUp();
    if (!Thread::GetThreadLocalData()) Thread::InitializeThreadData();
    EventLogMgr::Destroy();
    EventLogMgr::Create();
  }
  void TearDown() override {
    EventLogMgr::Destroy();
    PropertySetFixture::TearDown();
  }
};

// Change callbacks, run at once or from the deferred queue, add nothing to
// the event around the change; events they begin themselves keep their data.
TEST_F(EventLogPropertySetTest, ChangeCallbacksAddNothingToTheSurroundingEvent) {
  for (bool immediate : {true, false}) {
    RecordingLog log;
    PropertySet& set = Make();
    if (immediate) set.mPropertyFlags.Set(PropertySet::eFlag_ImmediateCallbacks);
    set.AddKeyCallback(Symbol("Door Open"), new FunctionImpl<void (*)(bool)>(&RecordFromCallback));
    EventLogMgr::BeginEvent(__FILE__, __LINE__);
    EventLogMgr::AddEventDatumInt(Symbol("before"), 1, 10, 0);
    Put<bool>(set, "Door Open", true);
    while (PropertySet::GetDeferredQueueLength() > 0) PropertySet::ProcessDeferredCallbacks();
    EventLogMgr::AddEventDatumInt(Symbol("after"), 1, 10, 0);
    EventLogMgr::EndEvent();
    ASSERT_EQ(log.mEnded.size(), 2u) << immediate;
    const Seen& own = log.mEnded[0];
    const Seen& outer = log.mEnded[1];
    EXPECT_EQ(ValuesOf(own, "own event").size(), 1u) << immediate;
    EXPECT_EQ(ValuesOf(outer, "before").size(), 1u) << immediate;
    EXPECT_EQ(ValuesOf(outer, "after").size(), 1u) << "suppression ends with the callbacks";
    EXPECT_TRUE(ValuesOf(outer, "from callback").empty()) << immediate;
  }
}

TEST_F(EventLogMgrTest, TheThreadHeapIsReusedAndNoLogMeansNoIds) {
  EventLogMgr::BeginEvent(__FILE__, __LINE__);
  EventLoggerEvent* first = EventLogMgr::GetCurrentEvent();
  EventLogMgr::AddEventDatumInt(Symbol("n"), 1, 10, 0);
  EventLogMgr::EndEvent();
  EXPECT_EQ(first->mEventID, 0u) << "no log registered: no id";
  EventThreadContext* context = EventLogMgr::GetThreadContext(false);
  ASSERT_NE(context, nullptr);
  const int32_t pages = context->mHeap.GetPageCount();
  EventLogMgr::BeginEvent(__FILE__, __LINE__);
  EXPECT_EQ(EventLogMgr::GetCurrentEvent(), first) << "the rewound heap hands out the same place";
  EventLogMgr::EndEvent();
  EXPECT_EQ(context->mHeap.GetPageCount(), pages);
}

TEST_F(EventLogMgrTest, WithoutAManagerNothingIsRecordedOrRegistered) {
  EventLogMgr::Destroy();
  RecordingLog log;
  EXPECT_FALSE(EventLogMgr::RegisterLog(&log));
  EventLogMgr::BeginEvent(__FILE__, __LINE__);
  EXPECT_FALSE(EventLogMgr::HasCurrentEvent());
  EXPECT_EQ(EventLogMgr::AddEventDatumInt(Symbol("n"), 1, 30, 0), 1);
  EXPECT_EQ(EventLogMgr::EndEvent(), 1);
  EXPECT_TRUE(log.mEnded.empty());
}

TEST_F(EventLogMgrTest, ThreadsRecordIntoTheirOwnStacksWithUniqueIds) {
  RecordingLog log;
  constexpr int kThreads = 4, kEvents = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      Thread::AttachCurrentThread();
      for (int i = 0; i < kEvents; ++i) {
        EventLogMgr::BeginEvent(__FILE__, __LINE__);
        EventLogMgr::BeginEvent(__FILE__, __LINE__);
        EventLogMgr::AddEventDatumInt(Symbol("thread"), t, 10, 0);
        EventLogMgr::EndEvent();
        EventLogMgr::EndEvent();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(log.mEnded.size(), static_cast<size_t>(kThreads * kEvents));
  std::set<uint32_t> ids;
  for (const Seen& s : log.mEnded) {
    ids.insert(s.mId);
    ids.insert(s.mParentId);
    EXPECT_LT(s.mParentId, s.mId);
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(2 * kThreads * kEvents)) << "every event and parent has its own id";
}

}  // namespace eventlogmgrtest
