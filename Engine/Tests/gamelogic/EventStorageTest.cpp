// Event storage: stored ids and "EventParentID", page names and flushing, the
// full-page rule and the rolling window of a storage without a file, the
// stored event's bytes, the "estore" round trip with its page size, queries
// and the deletion of id ranges; handle unloads on several threads recording
// into a storage whose pages fill and flush meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gamelogic/EventLogTestSupport.h"
#include "meta/MetaResource.h"
#include "meta/MetaStream.h"
#include "resources/DataStream.h"
#include "resources/DataStreamMemory.h"

namespace eventstoragetest {

using eventlogtest::EventLogFixture;

// Copies the whole stream, so that a test can search the written bytes for a pattern or patch a
// copy of them.
std::vector<uint8_t> Bytes(const Ptr<DataStream>& stream) {
  std::vector<uint8_t> bytes(static_cast<size_t>(stream->GetSize()));
  DataStreamCursor cursor(stream);
  cursor.ReadExact(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Appends the value's raw bytes in the machine's own byte order. Callers name T explicitly because
// it fixes the field width: Put<uint32_t>(out, 1) adds four bytes, Put<uint8_t>(out, 1) adds one.
// T has to be a plain value without pointers.
template <class T>
void Put(std::vector<uint8_t>& out, T value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

class EventStorageTest : public EventLogFixture {
 protected:
  // The one key list serves as both of CreateStore's sets. An empty list lets every event through;
  // otherwise an event without a listed key is not stored, and "EventParentID" has to be listed
  // too if stored children are to carry it.
  EventLog_Store* Store(const char* name, Handle<EventStorage> storage, std::initializer_list<const char*> keys) {
    Set<Symbol> set;
    for (const char* k : keys) set.insert(Symbol(k));
    EventLogStoreMgr::Get()->CreateStore(String(name), storage, set, set);
    return EventLogStoreMgr::Get()->Find(String(name));
  }
  // Collects ids in walking order, flushed pages before the current one. That is the order of
  // storing, which need not be ascending when events are nested.
  static std::vector<uint32_t> Ids(EventStorage& s) {
    std::vector<uint32_t> ids;
    for (auto it = EventStorage::Iterator::Begin(s); !it.AtEnd(); it.Next()) ids.push_back(it.GetEvent()->mEventID);
    return ids;
  }
};

TEST_F(EventStorageTest, StoredIdsNameTheirParentAndPagesAreNamedAfterTheLastId) {
  Handle<EventStorage> h = MakeStorage("session_1699999999.estore");
  Store("log", h, {"n", "EventParentID"});
  EventStorage& s = *h.Get();
  EventLogMgr::BeginEvent(__FILE__, __LINE__);   // parent, stored after its child
  Record("n", 1);
  EventLogMgr::AddEventDatumInt(Symbol("n"), 2, 10, 0);
  EventLogMgr::EndEvent();
  // The child ends first and is stored first, but it has to name its parent, so the parent's id 1
  // is reserved before the child takes 2. The parent then follows with its reserved id.
  ASSERT_EQ(Ids(s), (std::vector<uint32_t>{2, 1}));
  EventLoggerEvent* child = s.GetCurrentPage()->GetFirstEvent();
  EventKey* parentKey = child->FindKey(EventStorage::GetParentIDKey());
  ASSERT_NE(parentKey, nullptr);
  EXPECT_EQ(child->mpFirstKey, parentKey) << "the new key goes to the front";
  EXPECT_EQ(parentKey->mpFirstValue->mInt, 1);
  // Parent and child used ids 1 and 2, so this loop's values 3 to 57 match the ids given, and the
  // flushed page is named after 57.
  for (int i = 3; i <= 57; ++i) Record("n", i);
  EXPECT_EQ(s.mLastEventID, 57u);
  s.FlushPage();
  ASSERT_EQ(s.mPages.GetSize(), 1);
  EXPECT_EQ(s.mPages[0].mMaxEventID, 57u);
  EXPECT_EQ(s.GetCurrentPage(), nullptr);
  s.FlushPage();  // no new id: nothing more
  EXPECT_EQ(s.mPages.GetSize(), 1);
  // Page and storage are written separately; both writes have to finish before the file is looked
  // for on disk.
  s.mPages[0].mhPage->WaitForPendingWrite();
  s.WaitForPendingWrite();
  EXPECT_TRUE(UserFileExists("session_1699999999_Page57.epage"));
  EXPECT_EQ(Ids(s).size(), 57u) << "the walk reads the flushed page";
}

TEST_F(EventStorageTest, KeyFilterWithoutParentKeyStillReservesTheParentsId) {
  Handle<EventStorage> h = MakeStorage("a.estore");
  Store("log", h, {"child"});
  EventLogMgr::BeginEvent(__FILE__, __LINE__);
  Record("child", 1);
  EventLogMgr::AddEventDatumInt(Symbol("other"), 1, 10, 0);  // the parent is not kept
  EventLogMgr::EndEvent();
  EventStorage& s = *h.Get();
  // Id 1 stays a gap: it was reserved for the parent when the child was stored, and the parent was
  // then filtered out. Ids are therefore unique but not always contiguous.
  ASSERT_EQ(Ids(s), (std::vector<uint32_t>{2}));
  EXPECT_EQ(s.GetCurrentPage()->GetFirstEvent()->FindKey(EventStorage::GetParentIDKey()), nullptr);
  EXPECT_EQ(s.mLastEventID, 2u);
}

TEST_F(EventStorageTest, AFullPageFlushesOnTheMainThreadAndAFilelessLogKeepsItsNewest) {
  Handle<EventStorage> h = MakeStorage("full.estore");
  Store("log", h, {});
  EventStorage& s = *h.Get();
  // Records until a first page is flushed. The limit of 5000 turns a page that never fills into a
  // failed assertion instead of an endless loop. One id goes to each event, so the page's highest
  // id equals the count.
  int added = 0;
  while (s.mPages.GetSize() == 0 && added < 5000) Record("n", ++added);
  ASSERT_EQ(s.mPages.GetSize(), 1);
  EXPECT_EQ(s.mPages[0].mMaxEventID, static_cast<uint32_t>(added));
  s.mPages[0].mhPage->WaitForPendingWrite();

  // A storage with no location trims instead, heap page by heap page.
  auto* loose = new EventStorage(nullptr);
  // Registered directly at a cache address, without the SetLocation call MakeStorage makes, so
  // this storage has nowhere to write its pages.
  Handle<EventStorage> kv(ObjectCacheManager::Get()->AddObject(ResourceAddress("loose.estore", eResourceAddressScheme_KVCache),
                                                              loose, GetTypeDescription<EventStorage>()));
  Store("loose", kv, {});
  // Three times the number that filled a page above, so the trimming has to happen several times
  // over.
  for (int i = 0; i < 3 * added; ++i) Record("n", i);
  // The bound is on the heap pages of the one current page, which is what keeps memory limited
  // when nothing can be flushed.
  EXPECT_LE(loose->GetCurrentPage()->GetHeap().GetPageCount(), 4);
  const std::vector<uint32_t> ids = Ids(*loose);
  ASSERT_FALSE(ids.empty());
  EXPECT_GT(ids.front(), 1u) << "the oldest events went";
  // Trimming takes events from the front only: the newest is still there, and mPages stays empty
  // because no page was flushed.
  EXPECT_EQ(ids.back(), loose->mLastEventID);
  EXPECT_EQ(loose->mPages.GetSize(), 0);
}

TEST_F(EventStorageTest, AStoredEventsBytes) {
  EventStorage storage;
  EventLogFilter all;
  EventStoragePage written;
  // The live event takes its data from the page's own heap; AddEvent still makes a separate stored
  // event, with an id from the storage in place of the live event's 0.
  EventLoggerEvent live(&written.GetHeap());
  live.mEventID = 0;
  live.AddDatum(Symbol("k"), EventValue::MakeInt(0x0102030405060708, 10), 0);
  ASSERT_NE(written.AddEvent(storage, all, live), nullptr);
  int32_t result = 0;
  Ptr<DataStream> bytes = Meta::SerializeToMemory(&written, GetTypeDescription<EventStoragePage>(), Symbol("p.epage"), 0, &result);
  ASSERT_TRUE(bytes);
  std::vector<uint8_t> expected;
  Put<uint32_t>(expected, 1);   // stored id
  Put<int32_t>(expected, 10);   // severity
  // The sum is 34 bytes: this size field, the key count, the zero field, the key's 8-byte CRC, the
  // value count, then kind, integer and level of the one value. Id and severity stand before the
  // block and are not counted.
  Put<uint32_t>(expected, 4 + 4 + 4 + 8 + 4 + 1 + 8 + 1);  // block size, itself included
  Put<uint32_t>(expected, 1);   // keys
  Put<uint32_t>(expected, 0);
  Put<uint64_t>(expected, Symbol("k").GetCRC());
  Put<uint32_t>(expected, 1);   // values
  Put<uint8_t>(expected, 1);    // kind: integer
  Put<int64_t>(expected, 0x0102030405060708);
  Put<int8_t>(expected, 10);
  const std::vector<uint8_t> all_bytes = Bytes(bytes);
  // The serialized page has more in it than this event, so the expected bytes are searched for and
  // not compared with the whole stream.
  EXPECT_NE(std::search(all_bytes.begin(), all_bytes.end(), expected.begin(), expected.end()), all_bytes.end());
}

// Counts read from a page are checked against the bytes left: an event,
// key or value count the rest of the page cannot hold fails the read
// before anything of that size is made.
TEST_F(EventStorageTest, CountsAPageCannotHoldAreRefused) {
  EventStorage storage;
  EventLogFilter all;
  EventStoragePage written;
  EventLoggerEvent live(&written.GetHeap());
  live.AddDatum(Symbol("k"), EventValue::MakeInt(7, 10), 0);
  ASSERT_NE(written.AddEvent(storage, all, live), nullptr);
  int32_t result = 0;
  const Ptr<DataStream> original =
      Meta::SerializeToMemory(&written, GetTypeDescription<EventStoragePage>(), Symbol("p.epage"), 0, &result);
  ASSERT_TRUE(original);
  const std::vector<uint8_t> bytes = Bytes(original);
  std::vector<uint8_t> event;  // the stored event: id 1, severity 10, its block's size and key count
  Put<uint32_t>(event, 1);
  Put<int32_t>(event, 10);
  Put<uint32_t>(event, 4 + 4 + 4 + 8 + 4 + 1 + 8 + 1);
  Put<uint32_t>(event, 1);
  // Offset of the stored event within the stream. If the pattern is not found, search returns the
  // end and the assertion below stops the test before anything is patched.
  const size_t at = static_cast<size_t>(std::search(bytes.begin(), bytes.end(), event.begin(), event.end()) - bytes.begin());
  ASSERT_LT(at, bytes.size());
  uint32_t eventCount = 0;
  std::memcpy(&eventCount, bytes.data() + at - 4, 4);
  ASSERT_EQ(eventCount, 1u) << "the page's event count stands before its first event";

  struct Case {
    const char* mWhat;
    size_t mOffset;
    uint32_t mValue;
    bool mRead;
  };
  // Offsets follow the stored layout from the event's id: the key count is at 12, after id,
  // severity and block size; the value count is at 28, after the key count, the zero field and the
  // 8-byte CRC. The first case writes the id 1 over itself, which proves that an untouched copy
  // still reads. The count of two is the narrowest case, just one more event than the bytes hold.
  const Case cases[] = {
      {"as written", at, 1, true},
      {"event count", at - 4, 0x7FFFFFFF, false},
      {"event count of two", at - 4, 2, false},
      {"key count", at + 12, 0xFFFFFFFF, false},
      {"value count", at + 12 + 8 + 8, 0x40000000, false},
  };
  for (const Case& c : cases) {
    // Every case patches a new copy, so one damaged count cannot carry over into the next case.
    std::vector<uint8_t> patched = bytes;
    std::memcpy(patched.data() + c.mOffset, &c.mValue, 4);
    Ptr<DataStream> stream = CreateMemoryStream(Symbol("q.epage"), 4096, eMemoryStreamAlloc_MainHeap);
    ASSERT_TRUE(stream);
    DataStreamOp op;
    op.mpBuffer = patched.data();
    op.mSize = static_cast<uint32_t>(patched.size());
    op.mOffset = 0;
    ASSERT_TRUE(stream->Write(op)) << c.mWhat;
    MetaStream reader;
    ASSERT_TRUE(reader.Open(stream, MetaStream::eMode_Read, 0)) << c.mWhat;
    EventStoragePage read;
    EXPECT_EQ(Meta::IsSuccess(Meta::PerformSerialize(&read, GetTypeDescription<EventStoragePage>(), nullptr, &reader)),
              c.mRead)
        << c.mWhat;
    // A refused page may keep the event read before the failure, as with the count of two, but
    // never more than that.
    EXPECT_LE(read.GetEventCount(), 1) << c.mWhat;
  }
}

TEST_F(EventStorageTest, EstoreRoundTripWithItsCurrentPageAndPageSizes) {
  // Stored size, size after reading, and heap page size in use. Zero stays zero and means the 8192
  // default, 5120 is taken as it is, -5 is read as 0 and so gets the default too, and 1 << 30 is
  // cut to the maximum, 1 << 20.
  struct Case {
    int32_t mStored;
    int32_t mRead;
    size_t mHeapPage;
  } cases[] = {{0, 0, 8192}, {5120, 5120, 5120}, {-5, 0, 8192}, {1 << 30, EventStoragePage::kMaxHeapPageSize, 1 << 20}};
  for (const Case& c : cases) {
    EventStorage source;
    source.mName = "r.estore";
    source.mEventStoragePageSize = c.mStored;
    EventLoggerEvent live(nullptr);
    LinearHeap heap(4096);
    // The event was made without a heap, so it needs one before AddDatum can store anything.
    live.mpDataHeap = &heap;
    live.AddDatum(Symbol("k"), EventValue::MakeSymbol(Symbol("v"), 10), 0);
    source.AddEvent(EventLogFilter(), live);
    int32_t result = 0;
    Ptr<DataStream> bytes = Meta::SerializeToMemory(&source, GetTypeDescription<EventStorage>(), Symbol("r.estore"), 0, &result);
    ASSERT_TRUE(bytes);
    MetaStream stream;
    ASSERT_TRUE(stream.Open(bytes, MetaStream::eMode_Read, 0));
    EventStorage read;
    EXPECT_TRUE(Meta::IsSuccess(Meta::PerformSerialize(&read, GetTypeDescription<EventStorage>(), nullptr, &stream)));
    EXPECT_EQ(read.mEventStoragePageSize, c.mRead);
    ASSERT_NE(read.GetCurrentPage(), nullptr);
    EXPECT_EQ(read.GetCurrentPage()->GetHeap().GetPageSize(), c.mHeapPage);
    EXPECT_EQ(read.GetCurrentPage()->GetEventCount(), 1);
    EXPECT_EQ(read.mSessionID, static_cast<uint64_t>(eventlogtest::kBootTime));
    EventKey* k = read.GetCurrentPage()->GetFirstEvent()->FindKey(Symbol("k"));
    ASSERT_NE(k, nullptr);
    // The value was written with level 10 and is compared with one of level 0: equality looks at
    // kind and content, not at the level.
    EXPECT_TRUE(*k->mpFirstValue == EventValue::MakeSymbol(Symbol("v"), 0));
  }
}

TEST_F(EventStorageTest, QueriesMatchKindsAndDeletionCutsPagesAndTheCurrentPage) {
  Handle<EventStorage> h = MakeStorage("q.estore");
  Store("log", h, {});
  EventStorage& s = *h.Get();
  // Leaves three flushed pages with ids 1 to 20, 21 to 40 and 41 to 60, and 61 to 70 in the
  // current page. Event 5 carries two values under "n", so 70 events hold 71 values.
  for (int i = 1; i <= 70; ++i) {
    if (i == 5) {
      EventLogMgr::BeginEvent(__FILE__, __LINE__);
      EventLogMgr::AddEventDatumFloat(Symbol("n"), 5.0, 10, 0);
      EventLogMgr::AddEventDatumInt(Symbol("n"), 5, 10, 0);
      EventLogMgr::EndEvent();
    } else {
      Record("n", i);
    }
    if (i == 20 || i == 40 || i == 60) s.FlushPage();
  }
  std::vector<EventStorage::Query> query(2);
  query[0].mTag = Symbol("n");
  query[0].mValue = EventValue::MakeInt(5, 10);
  query[1].mTag = Symbol("n");
  // A level of -1 leaves the value open: the condition then matches any value under its tag.
  query[1].mValue.mLevel = -1;
  const std::vector<EventStorage::Match> matches = s.RunQuery({query[0]});
  ASSERT_EQ(matches.size(), 1u) << "the integer 5, not the double 5.0";
  EXPECT_EQ(matches[0].mEventID, 5u);
  EXPECT_EQ(matches[0].mValue.mKind, EventValue::eKind_Int);
  // The first condition gives 1 match and the open one 71, together 72. Matches are listed per
  // condition and value, so event 5 appears three times.
  EXPECT_EQ(s.RunQuery(query).size(), 72u) << "both conditions on event 5, the open one on every value";

  s.DeleteEventsInRange(100, 4294967295u);  // beyond every id: nothing changes
  EXPECT_EQ(Ids(s).size(), 70u);
  // The upper end is the largest 32-bit id, so this deletes from 30 onwards. The page of 41 to 60
  // goes with its entry, the page of 21 to 40 is cut to 21 to 29, and the current page is emptied
  // but kept.
  s.DeleteEventsInRange(30, 4294967295u);
  ASSERT_EQ(s.mPages.GetSize(), 2);
  EXPECT_EQ(s.GetCurrentPage()->GetEventCount(), 0);
  const std::vector<uint32_t> ids = Ids(s);
  ASSERT_EQ(ids.size(), 29u);
  EXPECT_EQ(ids.back(), 29u);
  EXPECT_EQ(s.mLastEventID, 70u) << "ids are not reused";
  s.DeleteEventsInRange(21, 4294967295u);  // the second page empties and goes with its entry
  EXPECT_EQ(s.mPages.GetSize(), 1);
  EXPECT_EQ(s.FindFirstEvent(Symbol("n"), EventValue::MakeInt(20, 10))->mEventID, 20u);
  EXPECT_EQ(s.FindFirstEvent(Symbol("n"), EventValue::MakeInt(25, 10)), nullptr);
}

TEST_F(EventStorageTest, ValueConversions) {
  EXPECT_EQ(EventValue::MakeInt(42, 0).ToSymbol(), Symbol("42"));
  EXPECT_EQ(EventValue::MakeDouble(0.5, 0).ToSymbol(), Symbol("0.5"));
  EXPECT_EQ(EventValue::MakeSymbol(Symbol("x"), 0).ToSymbol(), Symbol("x"));
  // Conversion to an integer drops the fraction towards zero, so -2.9 gives -2 and not -3.
  EXPECT_EQ(EventValue::MakeDouble(-2.9, 0).AsInt64(), -2);
  EXPECT_EQ(EventValue::MakeInt(3, 0).AsDouble(), 3.0);
  // Doubles compare by the usual floating-point rule, under which NaN equals nothing, not even
  // itself.
  EXPECT_FALSE(EventValue::MakeDouble(std::nan(""), 0) == EventValue::MakeDouble(std::nan(""), 0));
}

// Handle unloads record an event under the handle table's bucket locks. On
// worker threads and on the main thread they reach a storage whose pages fill
// and are flushed (which takes those locks) meanwhile: nothing deadlocks (the
// thread sanitizer checks the lock order), no event is lost and the stored
// ids follow the order of recording across the flushed pages.
struct UnloadWalk {
  // CRCs of the names this test made. Several threads read the set at once without a lock, which
  // holds only because it is complete before the first thread starts.
  const std::set<uint64_t>* mpNames;
  std::atomic<int32_t>* mpCount;
};

// Runs for every handle in the table, on whichever thread walks it. The name check leaves other
// handles alone, among them those of the storage's own flushed pages.
int32_t UnloadOurs(HandleObjectInfo* record, void* context) {
  auto* walk = static_cast<UnloadWalk*>(context);
  if (walk->mpNames->count(record->mObjectName.GetCRC()) != 0) {
    record->Unload();  // records "Unloading Handle" whether or not there is anything to unload
    // One unload records one event, so this counter gives the number of events that did not come
    // from Record.
    walk->mpCount->fetch_add(1);
  }
  return HandleTable::eWalk_Continue;
}

TEST_F(EventStorageTest, HandleUnloadsOnSeveralThreadsRecordWhilePagesFlush) {
  Handle<EventStorage> h = MakeStorage("unloads.estore");
  Store("log", h, {});
  EventStorage& s = *h.Get();
  std::set<uint64_t> names;
  std::vector<HandleBase> records;
  for (int i = 0; i < 24; ++i) {
    const Symbol name(("thing" + std::to_string(i) + ".epage").c_str());
    names.insert(name.GetCRC());
    // Nothing is written under these names, so there is no object to unload. The vector holds on
    // to the handles so that the walks keep finding them.
    records.push_back(HandleTable::Get()->CreateForAddress(mUser->GetAddress().CreateChildAddress(name),
                                                           GetTypeDescription<EventStoragePage>()));
    ASSERT_TRUE(records.back().GetHandleObjectInfo());
  }
  std::atomic<int32_t> unloads{0};
  UnloadWalk walk{&names, &unloads};
  // The workers make 3 * 40 * 24 = 2880 unloads. The main thread records at least 2500 events and
  // walks the table after every hundredth, adding at least 25 * 24 = 600 unloads.
  constexpr int kThreads = 3, kWalks = 40, kMainEvents = 2500;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&walk, &running] {
      Thread::AttachCurrentThread();
      // The copy is per thread, but its pointers still lead to the shared names and the shared
      // counter.
      UnloadWalk mine = walk;
      for (int i = 0; i < kWalks; ++i) HandleTable::Get()->ForEach(&UnloadOurs, &mine);
      running.fetch_sub(1);
    });
  }
  int recorded = 0;
  // Goes on past 2500 until the workers are done, because full pages are flushed on the main
  // thread and the race needs that to happen while they still record.
  while (recorded < kMainEvents || running.load() > 0) {
    Record("n", ++recorded);
    if (recorded % 100 == 0) HandleTable::Get()->ForEach(&UnloadOurs, &walk);  // main-thread unloads too
  }
  for (std::thread& t : threads) t.join();
  Record("n", ++recorded);  // the main thread flushes a page the workers filled

  // Both counts are final only now, after the join and the last Record.
  const uint32_t total = static_cast<uint32_t>(recorded + unloads.load());
  EXPECT_EQ(s.mLastEventID, total);
  ASSERT_GE(s.mPages.GetSize(), 3);
  for (int32_t i = 0; i < s.mPages.GetSize(); ++i) {
    EXPECT_TRUE(s.mPages[i].mhPage.GetHandleObjectInfo()) << "page " << i << " was written";
    if (i > 0) {
      EXPECT_GT(s.mPages[i].mMaxEventID, s.mPages[i - 1].mMaxEventID);
    }
  }
  std::vector<uint32_t> expected(total);
  std::iota(expected.begin(), expected.end(), 1u);
  // Ids have to run from 1 to the total without gap or repeat. No event here is nested or filtered
  // out, so storing order and id order agree; a lost event, or one placed on the wrong side of a
  // flush, would show.
  EXPECT_EQ(Ids(s), expected) << "every event stored once, in the order recorded";
  // The writes have to be finished before the disk is checked and before TearDown removes the
  // directory.
  for (int32_t i = 0; i < s.mPages.GetSize(); ++i) s.mPages[i].mhPage->WaitForPendingWrite();
  s.WaitForPendingWrite();
  EXPECT_TRUE(UserFileExists("unloads_Page" + std::to_string(s.mPages[0].mMaxEventID) + ".epage"));
}

}  // namespace eventstoragetest
