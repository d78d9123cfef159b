#include <gtest/gtest.h>

#include "core/MemoryPool.h"
#include "core/WeakPointerSlot.h"

namespace {

// The slot never looks inside the object: any address stands in for one.
WeakPointerID* FakeObject(int& storage) { return reinterpret_cast<WeakPointerID*>(&storage); }

}  // namespace

TEST(WeakPointerSlot, ObjectDestroyedBeforeItsWeakReferences) {
  int storage = 0;
  WeakPointerID* object = FakeObject(storage);
  WeakPointerSlot* objectSlot = nullptr;  // the object's own slot pointer
  const int64_t usedBefore = gPoolWeakPointerSlot.GetUsedBytes();

  WeakPointerSlot* a = WeakPointerSlot::AddReference(objectSlot, object);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(objectSlot, a);
  EXPECT_EQ(gPoolWeakPointerSlot.GetUsedBytes(), usedBefore + gPoolWeakPointerSlot.GetBlockSize());
  WeakPointerSlot* b = WeakPointerSlot::AddReference(objectSlot, object);
  EXPECT_EQ(b, a);  // one slot shared by all weak references
  EXPECT_EQ(a->mWeakCount, 2);
  EXPECT_EQ(WeakPointerSlot::Read(a), object);

  WeakPointerSlot::ObjectDestroyed(objectSlot);
  EXPECT_EQ(WeakPointerSlot::Read(a), nullptr);  // every weak reference reads null
  WeakPointerSlot::DropReference(a);
  EXPECT_EQ(gPoolWeakPointerSlot.GetUsedBytes(), usedBefore + gPoolWeakPointerSlot.GetBlockSize());
  WeakPointerSlot::DropReference(b);  // the last one returns the slot
  EXPECT_EQ(gPoolWeakPointerSlot.GetUsedBytes(), usedBefore);
}

TEST(WeakPointerSlot, WeakReferencesDroppedBeforeTheObject) {
  int storage = 0;
  WeakPointerID* object = FakeObject(storage);
  WeakPointerSlot* objectSlot = nullptr;
  const int64_t usedBefore = gPoolWeakPointerSlot.GetUsedBytes();
  WeakPointerSlot* a = WeakPointerSlot::AddReference(objectSlot, object);
  WeakPointerSlot::DropReference(a);
  EXPECT_EQ(objectSlot, a);  // the living object keeps its slot
  EXPECT_EQ(a->mWeakCount, 0);
  EXPECT_EQ(WeakPointerSlot::AddReference(objectSlot, object), a);  // and reuses it
  WeakPointerSlot::DropReference(a);
  WeakPointerSlot::ObjectDestroyed(objectSlot);  // unused: back to the pool
  EXPECT_EQ(gPoolWeakPointerSlot.GetUsedBytes(), usedBefore);

  // Without any slot, nothing is touched.
  WeakPointerSlot::ObjectDestroyed(nullptr);
  WeakPointerSlot::DropReference(nullptr);
  EXPECT_EQ(WeakPointerSlot::Read(nullptr), nullptr);
}
