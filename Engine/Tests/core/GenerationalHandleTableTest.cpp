/*
 * Checks a fixed-capacity table that owns objects and hands out integer handles, each combining a
 * slot with a generation so that old handles stop resolving. Add gives the table ownership, a Ref
 * keeps an object alive while it is in use, and Release ends the owner's hold; the object is
 * deleted when the last hold goes. The tests watch this through a global count of deletions, reset
 * before each test, and finish with several threads using one table.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/GenerationalHandleTable.h"

namespace {

// Atomic because the concurrent test deletes objects on several threads at once.
std::atomic<int> gDeleted{0};

struct Counted : GenerationalHandleTable::Object {
  explicit Counted(int value = 0) : mValue(value) {}
  ~Counted() override { gDeleted.fetch_add(1); }
  int mValue;
};

class GenerationalHandleTableTest : public ::testing::Test {
 protected:
  void SetUp() override { gDeleted = 0; }
};

}  // namespace

TEST_F(GenerationalHandleTableTest, HandlesPackIndexAndGeneration) {
  GenerationalHandleTable table;
  ASSERT_TRUE(table.Create(2));
  // A handle holds the slot number, counted from 1, from bit 14 up, the generation in bits 4 to
  // 13, and zeros in the low four bits. So 0x4000 is slot 1 in generation 0, and 0x8010 is slot 2
  // in generation 1.
  EXPECT_EQ(table.Add(new Counted), 0x4000u);
  EXPECT_EQ(table.Add(new Counted), 0x8000u);
  auto* extra = new Counted;
  EXPECT_EQ(table.Add(extra), 0u);  // full: nothing stored
  // A refused Add does not take ownership, so the caller still has to delete the object.
  delete extra;
  EXPECT_EQ(table.GetUsedCount(), 2u);
  EXPECT_EQ(table.GetPeakUsedCount(), 2u);
  EXPECT_EQ(gDeleted, 1);

  // A released slot is the next one handed out, one generation on.
  EXPECT_TRUE(table.Release(0x8000));
  EXPECT_EQ(gDeleted, 2);
  EXPECT_EQ(table.GetUsedCount(), 1u);
  EXPECT_EQ(table.Add(new Counted), 0x8010u);
  EXPECT_FALSE(table.Release(0x8000));  // stale
  {
    GenerationalHandleTable::Ref stale(table, 0x8000);
    EXPECT_EQ(stale.Get(), nullptr);
  }
  EXPECT_TRUE(table.Release(0x8010));
  EXPECT_TRUE(table.Release(0x4000));
  EXPECT_EQ(table.GetUsedCount(), 0u);
  EXPECT_EQ(table.GetPeakUsedCount(), 2u);
  EXPECT_EQ(gDeleted, 4);
}

TEST_F(GenerationalHandleTableTest, ForeignAndMalformedHandlesAreRefused) {
  GenerationalHandleTable table;
  ASSERT_TRUE(table.Create(4));
  const uint32_t handle = table.Add(new Counted(7));
  ASSERT_EQ(handle, 0x4000u);
  const uint32_t refused[] = {
      0,                 // refers to nothing
      0x4010,            // wrong generation
      0x8000,            // a free slot
      0x14000,           // slot 5 of 4
      0x3FFF << 14,      // the largest index
      0x4001,            // count bits set
      0x10004000,        // bits above the index
  };
  for (uint32_t h : refused) {
    GenerationalHandleTable::Ref ref(table, h);
    EXPECT_EQ(ref.Get(), nullptr) << std::hex << h;
    // A refused Release must not touch the object in slot 1, which the deletion count below
    // confirms.
    EXPECT_FALSE(table.Release(h)) << std::hex << h;
  }
  {
    GenerationalHandleTable::Ref ref(table, handle);
    ASSERT_NE(ref.Get(), nullptr);
    EXPECT_EQ(static_cast<Counted*>(ref.Get())->mValue, 7);
  }
  EXPECT_EQ(gDeleted, 0);
  EXPECT_TRUE(table.Release(handle));
  EXPECT_EQ(gDeleted, 1);

  // A table on which Create was never called refuses every operation instead of failing.
  GenerationalHandleTable unmade;
  GenerationalHandleTable::Ref nothing(unmade, 0x4000);
  EXPECT_EQ(nothing.Get(), nullptr);
  EXPECT_FALSE(unmade.Release(0x4000));
  EXPECT_EQ(unmade.Add(nullptr), 0u);

  GenerationalHandleTable empty, tooBig;
  // Capacity 0 is valid and gives a table that is always full, whereas exceeding kMaxCapacity
  // makes Create fail.
  EXPECT_TRUE(empty.Create(0));
  EXPECT_EQ(empty.Add(nullptr), 0u);
  EXPECT_FALSE(tooBig.Create(GenerationalHandleTable::kMaxCapacity + 1));
}

TEST_F(GenerationalHandleTableTest, ReferencesOutliveTheOwnersRelease) {
  GenerationalHandleTable table;
  ASSERT_TRUE(table.Create(2));
  const uint32_t handle = table.Add(new Counted(3));
  {
    GenerationalHandleTable::Ref ref(table, handle);
    ASSERT_NE(ref.Get(), nullptr);
    // Invalidates the handle at once, although the object stays until the reference ends.
    EXPECT_TRUE(table.Release(handle));
    EXPECT_EQ(gDeleted, 0);  // kept alive by the reference
    EXPECT_EQ(static_cast<Counted*>(ref.Get())->mValue, 3);
    GenerationalHandleTable::Ref late(table, handle);
    EXPECT_EQ(late.Get(), nullptr);  // the old handle no longer resolves
    EXPECT_FALSE(table.Release(handle));
  }
  EXPECT_EQ(gDeleted, 1);  // the last reference deleted it
  EXPECT_EQ(table.GetUsedCount(), 0u);
  // Generation 2: the owner's Release advanced it once, and the end of the last reference advanced
  // it again. A release with no references outstanding advances it only once, as 0x8010 shows in
  // the first test.
  EXPECT_EQ(table.Add(new Counted), 0x4020u);  // advanced by both releases
  EXPECT_TRUE(table.Release(0x4020));
}

TEST_F(GenerationalHandleTableTest, ASixteenthReferenceIsRefused) {
  GenerationalHandleTable table;
  ASSERT_TRUE(table.Create(1));
  const uint32_t handle = table.Add(new Counted);
  std::vector<std::unique_ptr<GenerationalHandleTable::Ref>> refs;
  // The count has four bits, so 15 is its maximum; one more would carry into the generation and
  // break the handle.
  for (int i = 0; i < 14; ++i) {  // the owner's reference plus 14 makes 15
    refs.push_back(std::make_unique<GenerationalHandleTable::Ref>(table, handle));
    ASSERT_NE(refs.back()->Get(), nullptr) << i;
  }
  {
    // A Ref that was refused holds nothing, so its destructor must not lower the count.
    GenerationalHandleTable::Ref sixteenth(table, handle);
    EXPECT_EQ(sixteenth.Get(), nullptr);
  }
  refs.pop_back();  // room again; the handle still resolves
  {
    GenerationalHandleTable::Ref again(table, handle);
    EXPECT_NE(again.Get(), nullptr);
  }
  EXPECT_TRUE(table.Release(handle));
  // The owner's hold has already gone, so dropping the last of these references deletes the
  // object.
  refs.clear();
  EXPECT_EQ(gDeleted, 1);
  EXPECT_EQ(table.Add(new Counted), 0x4020u);  // generation intact
  EXPECT_TRUE(table.Release(0x4020));
}

TEST_F(GenerationalHandleTableTest, GenerationWrapsAfter1024Uses) {
  GenerationalHandleTable table;
  ASSERT_TRUE(table.Create(1));
  const uint32_t first = table.Add(new Counted);
  uint32_t handle = first;
  for (int use = 1; use <= 1024; ++use) {
    ASSERT_TRUE(table.Release(handle));
    handle = table.Add(new Counted);
    // The generation has ten bits, so the 1,024th reuse comes back to 0 and the first handle is
    // valid again. Code that keeps handles for a long time cannot rely on old ones being refused
    // forever.
    ASSERT_EQ(handle, 0x4000u | ((use % 1024) << 4)) << use;
  }
  EXPECT_EQ(handle, first);
  EXPECT_TRUE(table.Release(handle));
  EXPECT_EQ(gDeleted, 1025);
}

TEST_F(GenerationalHandleTableTest, DeletionMayCallBackIntoTheTable) {
  struct Reentrant : GenerationalHandleTable::Object {
    GenerationalHandleTable* mpTable = nullptr;
    uint32_t* mpAdded = nullptr;
    // Runs inside Release, so the table must be in a consistent state and must not hold a lock
    // that Add would wait for when it deletes an object.
    ~Reentrant() override { *mpAdded = mpTable->Add(new Counted); }
  };
  GenerationalHandleTable table;
  ASSERT_TRUE(table.Create(2));
  uint32_t added = 0;
  auto* object = new Reentrant;
  // Both pointers must be set before the object can be deleted, as the destructor uses them
  // without a check.
  object->mpTable = &table;
  object->mpAdded = &added;
  const uint32_t handle = table.Add(object);
  EXPECT_TRUE(table.Release(handle));
  EXPECT_NE(added, 0u);
  EXPECT_TRUE(table.Release(added));
  // Reentrant does not raise the counter; the one deletion is the Counted object it added.
  EXPECT_EQ(gDeleted, 1);
}

TEST_F(GenerationalHandleTableTest, ConcurrentUse) {
  GenerationalHandleTable table;
  // Far more slots than threads, and each thread occupies at most one at a time, so the table does
  // not fill up here.
  ASSERT_TRUE(table.Create(64));
  constexpr int kThreads = 8, kRounds = 2000;
  std::vector<std::thread> threads;
  std::atomic<int> added{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        const uint32_t handle = table.Add(new Counted(i));
        if (!handle) continue;
        added.fetch_add(1);
        {
          GenerationalHandleTable::Ref ref(table, handle);
          // A failed ASSERT leaves only this thread's function, not the whole test.
          ASSERT_NE(ref.Get(), nullptr);
          EXPECT_EQ(static_cast<Counted*>(ref.Get())->mValue, i);
          // The reference is still held, so the object is deleted at the end of this block, by the
          // Ref's destructor.
          EXPECT_TRUE(table.Release(handle));
        }
        // A stale handle is not released again here: freed slots are reused
        // first, so while this thread waits the others may reuse its slot
        // 1,024 times, the generation wraps and the old handle is valid
        // again. The single-threaded tests pin the stale-handle refusal.
      }
    });
  }
  // All threads must finish before the totals are compared, or objects still in use would upset
  // the counts.
  for (auto& t : threads) t.join();
  EXPECT_EQ(table.GetUsedCount(), 0u);
  EXPECT_EQ(gDeleted.load(), added.load());
  // One slot per thread at most, so eight threads can never have more than eight in use.
  EXPECT_LE(table.GetPeakUsedCount(), 8u);
}
