// The handle table: lookups by address kind, type checks, renames, walks,
// resumable walks and concurrent creation from several threads.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "HandleTestSupport.h"

using namespace hndtest;

namespace {

// Drives the handle table directly, without loading anything: records are created by address or
// around objects the test owns, then found, renamed, walked and removed. The checks rest on two
// things, the bucket a name falls in and the handle count of a record, in which the table's own
// reference is one. Walk callbacks are plain functions that get their state through a void pointer
// and steer the walk by the value they return. The last test creates the same names from several
// threads and checks the counts afterwards.
class HandleTableTest : public HandleFixture {
 protected:
  static MetaClassDescription* Type() { return GetTypeDescription<TestResource>(); }
  static ResourceAddress Cached(const char* name) {
    return ResourceAddress(Symbol(name), eResourceAddressScheme_KVCache);
  }
};

TEST_F(HandleTableTest, EmptyNamesAnswerTheEmptyHandle) {
  // An empty name can arrive with no scheme given or with the cache scheme. Creating must behave
  // like finding here: both answer the shared empty record, and the count stays 0 because no
  // record is added.
  const ResourceAddress cases[] = {ResourceAddress(), ResourceAddress(Symbol()),
                                   ResourceAddress(Symbol(), eResourceAddressScheme_KVCache)};
  for (const ResourceAddress& address : cases) {
    EXPECT_EQ(Table().FindHandleObjectInfo(address).GetHandleObjectInfo(), EmptyRecord());
    EXPECT_EQ(Table().CreateForAddress(address, Type()).GetHandleObjectInfo(), EmptyRecord());
    EXPECT_FALSE(Table().HasObject(address));
  }
  EXPECT_EQ(Table().GetCount(), 0);
}

TEST_F(HandleTableTest, CacheAndLocatorRecordsOfOneNameShareABucket) {
  HandleBase cacheRecord = Table().CreateForAddress(Cached("same.hndres"), Type());
  HandleBase viaLocator = Table().FindHandleObjectInfo(ResourceAddress("same.hndres"));
  EXPECT_EQ(viaLocator, cacheRecord) << "the cache record carries 0x200000 too";
  HandleBase viaCache = Table().FindHandleObjectInfo(Cached("same.hndres"));
  EXPECT_EQ(viaCache.GetHandleObjectInfo(), cacheRecord.GetHandleObjectInfo());
  // HasObject follows the same matching rule as the lookup: the locator address finds the record
  // that was created with a cache address.
  EXPECT_TRUE(Table().HasObject(ResourceAddress("same.hndres")));
  EXPECT_FALSE(Table().HasObject(ResourceAddress("other.hndres")));
}

TEST_F(HandleTableTest, AddObjectAttachesAndFindOrAddKeepsTheFoundRecord) {
  TestResource first, second;
  HandleBase a = Table().AddObject(Cached("obj"), &first, Type());
  EXPECT_TRUE(a.IsLoadedFlag());
  EXPECT_EQ(a.GetHandleObjectPointer(), &first);
  // The record already holds first, so second is ignored. AddObject below differs: it keeps the
  // record but replaces its object, which a sees too because it shares that record.
  HandleBase b = Table().FindOrAddObject(Cached("obj"), &second, Type());
  EXPECT_EQ(b.GetHandleObjectPointer(), &first);
  HandleBase c = Table().AddObject(Cached("obj"), &second, Type());
  EXPECT_EQ(c.GetHandleObjectInfo(), a.GetHandleObjectInfo());
  EXPECT_EQ(a.GetHandleObjectPointer(), &second);
  // The table keeps the record after this test's body ends, while second lives on the stack.
  // Detaching it leaves no pointer to a dead object for the teardown.
  a.GetHandleObjectInfo()->SetObject(nullptr);
}

TEST_F(HandleTableTest, RenameMovesTheRecordToItsNewName) {
  // Names whose low bits differ land in different buckets.
  Symbol oldName("rename-old"), newName("rename-new-0");
  // With both names in one bucket the move between buckets would go untested, so the number in the
  // new name is raised until the bucket indices differ.
  for (int i = 1; HandleTable::GetBucketIndex(newName) == HandleTable::GetBucketIndex(oldName); ++i) {
    newName = Symbol((String("rename-new-") + String(i)).c_str());
  }
  HandleBase h = Table().CreateForAddress(ResourceAddress(oldName, eResourceAddressScheme_KVCache), Type());
  Table().Rename(ResourceAddress(oldName, eResourceAddressScheme_KVCache), newName);
  // The handle was bound before the rename and still refers to the same record, so it reports the
  // new name without being bound again.
  EXPECT_EQ(h.GetObjectName(), newName);
  EXPECT_FALSE(Table().HasObject(ResourceAddress(oldName, eResourceAddressScheme_KVCache)));
  EXPECT_EQ(Table().FindHandleObjectInfo(ResourceAddress(newName, eResourceAddressScheme_KVCache)), h);
  EXPECT_EQ(Table().GetCount(), 1);
}

TEST_F(HandleTableTest, ForEachRemovingEveryRecordEmptiesTheTableButKeepsHeldRecords) {
  HandleBase kept = Table().CreateForAddress(Cached("kept"), Type());
  // The handles returned here die at once, yet the records stay because the table holds a
  // reference of its own. With the kept one that makes 41.
  for (int i = 0; i < 40; ++i) Table().CreateForAddress(Cached((String("r") + String(i)).c_str()), Type());
  EXPECT_EQ(Table().GetCount(), 41);
  int32_t visited = 0;
  Table().ForEach(
      [](HandleObjectInfo*, void* n) -> int32_t {
        ++*static_cast<int32_t*>(n);
        return HandleTable::eWalk_Remove;
      },
      &visited);
  EXPECT_EQ(visited, 41);
  EXPECT_EQ(Table().GetCount(), 0);
  EXPECT_EQ(kept.GetObjectName(), Symbol("kept"));
  // The count was 2, the table's reference and this handle. Removal gave up the table's, so the
  // record lives on through the handle alone.
  EXPECT_EQ(kept.GetHandleObjectInfo()->GetHandleCount(), 1);
  EXPECT_FALSE(kept.GetHandleObjectInfo()->is_linked());
}

// A walk's callback that lets a registered record of another bucket go (its
// last outside handle dropped, as an unloaded object's deletion does) never
// takes that bucket's lock under its own: here the two buckets' callbacks do
// it in opposite orders, which two threads could turn into a deadlock (the
// ThreadSanitizer build reports the inversion). The records are released once
// the walk holds no lock.
TEST_F(HandleTableTest, ARecordLetGoDuringAWalkIsReleasedAfterTheBucketLock) {
  // Two names in each of two buckets.
  std::vector<Symbol> names[2];
  // The bucket of the first generated name is side 0, and the first different bucket met becomes
  // side 1. Names from any other bucket get side -1 and are skipped until each side has two.
  const int32_t first = HandleTable::GetBucketIndex(Symbol("held-0"));
  int32_t second = -1;
  for (int i = 0; names[0].size() < 2 || names[1].size() < 2; ++i) {
    const Symbol name((String("held-") + String(i)).c_str());
    const int32_t bucket = HandleTable::GetBucketIndex(name);
    if (second < 0 && bucket != first) second = bucket;
    const int side = bucket == first ? 0 : bucket == second ? 1 : -1;
    if (side >= 0 && names[side].size() < 2) names[side].push_back(name);
  }
  // Each bucket's first record holds the only outside handle of a registered
  // record in the other bucket.
  TestResource objects[4];
  struct Pair {
    HandleObjectInfo* mpHolder;
    HandleBase mLetGo;
  } pairs[2];
  HandleBase holders[2];
  for (int side = 0; side < 2; ++side) {
    holders[side] = Table().CreateHandleForObject(&objects[side], Type(), false, names[side][0]);
    pairs[side].mpHolder = holders[side].GetHandleObjectInfo();
    // The index 1 - side crosses the buckets: for side 0 the holder is named names[0][0] and the
    // record to let go names[1][1], around objects[0] and objects[2].
    pairs[side].mLetGo = Table().CreateHandleForObject(&objects[2 + side], Type(), false, names[1 - side][1]);
  }
  ASSERT_EQ(Table().GetCount(), 4);

  int32_t letGo = 0;
  struct Walk {
    Pair* mpPairs;
    int32_t* mpLetGo;
  } walk{pairs, &letGo};
  Table().ForEach(
      [](HandleObjectInfo* record, void* context) -> int32_t {
        Walk& w = *static_cast<Walk*>(context);
        for (int side = 0; side < 2; ++side) {
          // Clearing makes the handle null, so this test also keeps a side from being counted
          // twice.
          if (record != w.mpPairs[side].mpHolder || w.mpPairs[side].mLetGo.IsNull()) continue;
          // This drops the last outside handle of a registered record, which makes the table
          // remove it. That record sits in the other bucket, whose lock must not be taken while
          // the walk holds this one.
          w.mpPairs[side].mLetGo.Clear();
          ++*w.mpLetGo;
        }
        return HandleTable::eWalk_Continue;
      },
      &walk);
  EXPECT_EQ(letGo, 2);
  EXPECT_EQ(Table().GetCount(), 2) << "released once the walk let go of its lock";
  for (int side = 0; side < 2; ++side) {
    EXPECT_FALSE(Table().HasObject(ResourceAddress(names[1 - side][1], eResourceAddressScheme_KVCache)));
    EXPECT_TRUE(Table().HasObject(ResourceAddress(names[side][0], eResourceAddressScheme_KVCache)));
  }
}

TEST_F(HandleTableTest, ResumableWalkVisitsEachRecordOnceAndRestartsAStoppedBucket) {
  std::vector<HandleBase> held;
  for (int i = 0; i < 64; ++i) held.push_back(Table().CreateForAddress(Cached((String("w") + String(i)).c_str()), Type()));

  struct Visits {
    // A multiset keeps repeated visits. Its size of 64 together with 64 distinct pointers shows
    // that no record was missed or seen twice.
    std::multiset<HandleObjectInfo*> seen;
  } all;
  HandleTable::Cursor cursor;
  EXPECT_TRUE(Table().ForEachResumable(
      cursor,
      [](HandleObjectInfo* r, void* v) -> int32_t {
        static_cast<Visits*>(v)->seen.insert(r);
        return HandleTable::eWalk_Continue;
      },
      &all));
  EXPECT_EQ(cursor.mBucket, HandleTable::kBucketCount);
  EXPECT_EQ(all.seen.size(), 64u);
  EXPECT_EQ(std::set<HandleObjectInfo*>(all.seen.begin(), all.seen.end()).size(), 64u);
  EXPECT_TRUE(Table().ForEachResumable(cursor, [](HandleObjectInfo*, void*) { return 1; }, nullptr))
      << "a finished cursor does nothing";

  // Stop at the last record of the first non-empty bucket: the next call
  // begins that bucket again from its first record.
  struct StopAtLast {
    uint64_t lastName = 0;
    // Starts at the largest value so that the first std::min takes over whatever name comes first.
    uint64_t firstName = ~0ull;
    int32_t bucket = -1;
    std::vector<uint64_t> names;
  } stop;
  for (HandleBase& h : held) {
    const int32_t b = HandleTable::GetBucketIndex(h.GetObjectName());
    // The walk goes through the buckets in rising order, so the lowest occupied index is the one
    // it reaches first.
    if (stop.bucket < 0 || b < stop.bucket) stop.bucket = b;
  }
  for (HandleBase& h : held) {
    if (HandleTable::GetBucketIndex(h.GetObjectName()) == stop.bucket) {
      // Records in a bucket are visited in rising order of their name's CRC, so the largest value
      // marks the last record and the smallest the first.
      stop.lastName = std::max(stop.lastName, h.GetObjectName().GetCRC());
      stop.firstName = std::min(stop.firstName, h.GetObjectName().GetCRC());
    }
  }
  HandleTable::Cursor c2;
  EXPECT_FALSE(Table().ForEachResumable(
      c2,
      [](HandleObjectInfo* r, void* v) -> int32_t {
        auto& s = *static_cast<StopAtLast*>(v);
        return r->mObjectName.GetCRC() == s.lastName ? HandleTable::eWalk_Stop : HandleTable::eWalk_Continue;
      },
      &stop));
  EXPECT_EQ(c2.mBucket, stop.bucket);
  // The cursor notes the name it stopped at, but the next call does not continue from there: it
  // goes through the whole bucket again. A callback that stops must therefore expect to see
  // earlier records of that bucket twice.
  EXPECT_EQ(c2.mName, stop.lastName);
  Table().ForEachResumable(
      c2,
      [](HandleObjectInfo* r, void* v) -> int32_t {
        static_cast<StopAtLast*>(v)->names.push_back(r->mObjectName.GetCRC());
        return HandleTable::eWalk_Stop;
      },
      &stop);
  ASSERT_EQ(stop.names.size(), 1u);
  EXPECT_EQ(stop.names[0], stop.firstName) << "the stopped bucket starts again from its first record";
}

TEST_F(HandleTableTest, ThreadsCreatingTheSameNamesGetOneRecordPerName) {
  constexpr int kThreads = 4, kNames = 200;
  std::vector<std::vector<HandleBase>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &results] {
      for (int i = 0; i < kNames; ++i) {
        // 7 shares no factor with 200, so each thread goes through every name exactly once. The
        // offset of 13 per thread varies the order: thread 0 begins 0, 7, 14 and thread 1 begins
        // 13, 20, 27.
        const int n = (i * 7 + t * 13) % kNames;
        // Each thread appends only to its own inner vector, and the outer one was sized
        // beforehand, so the results need no lock.
        results[t].push_back(HandleTable::Get()->CreateForAddress(
            ResourceAddress(Symbol((String("mt") + String(n)).c_str()), eResourceAddressScheme_KVCache), Type()));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(Table().GetCount(), kNames);
  for (int i = 0; i < kNames; ++i) {
    HandleBase h = Table().FindHandleObjectInfo(Cached((String("mt") + String(i)).c_str()));
    // The table's reference, h itself and one handle from each of the 4 threads make 6. A lost
    // update of the count, or a second record for the name, would show here.
    EXPECT_EQ(h.GetHandleObjectInfo()->GetHandleCount(), 1 + 1 + kThreads);
  }
}

}  // namespace
