// SArray and DArray: the two arrays without ContainerInterface.
#include <gtest/gtest.h>

#include "containers/ContainerMemory.h"
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/SArray.h"

TEST(SArrayTest, FixedElementsInPlace) {
  static_assert(sizeof(SArray<int32_t, 3>) == 3 * sizeof(int32_t));
  static_assert(sizeof(SArray<uint16_t, 4>) == 8);
  SArray<int32_t, 3> zeros;
  for (int32_t v : zeros) EXPECT_EQ(v, 0);

  // Arrays of arrays copy each element by its own copy rule.
  SArray<DCArray<int32_t>, 14> lists;
  for (int32_t i = 0; i < 14; ++i) lists[i].Add(i);
  SArray<DCArray<int32_t>, 14> copy(lists);
  for (int32_t i = 0; i < 14; ++i) {
    EXPECT_NE(copy[i].mpStorage, lists[i].mpStorage);
    EXPECT_EQ(copy[i].mCapacity, 10);
    EXPECT_EQ(copy[i][0], i);
  }
  copy[3][0] = 99;
  EXPECT_EQ(lists[3][0], 3);
}

TEST(DArrayTest, CopiesKeepCapacityAndLargerBlocks) {
  DArray<int32_t> a;
  EXPECT_EQ(a.mpStorage, nullptr);
  for (int32_t i = 0; i < 2; ++i) a.Add(i + 1);
  ASSERT_EQ(a.mCapacity, 4);
  DArray<int32_t> copy(a);
  EXPECT_NE(copy.mpStorage, a.mpStorage);
  EXPECT_EQ(copy.mSize, 2);
  EXPECT_EQ(copy.mCapacity, 4);
  EXPECT_EQ(copy[1], 2);

  DArray<int32_t> large;
  for (int32_t i = 0; i < 9; ++i) large.Add(i);  // capacity 16
  int32_t* block = large.mpStorage;
  large = a;  // the larger block stays
  EXPECT_EQ(large.mpStorage, block);
  EXPECT_EQ(large.mCapacity, 16);
  EXPECT_EQ(large.mSize, 2);
  EXPECT_EQ(large[0], 1);

  // Capacity without elements: copied without a block; the next store makes one.
  DArray<int32_t> capacityOnly;
  capacityOnly.mCapacity = 6;
  DArray<int32_t> noBlock(capacityOnly);
  EXPECT_EQ(noBlock.mCapacity, 6);
  EXPECT_EQ(noBlock.mpStorage, nullptr);
  ASSERT_NE(noBlock.Add(5), nullptr);
  EXPECT_NE(noBlock.mpStorage, nullptr);
  EXPECT_EQ(noBlock.mCapacity, 6);
  EXPECT_EQ(noBlock[0], 5);

  DArray<int32_t> full;
  for (int32_t i = 0; i < 4; ++i) full.Add(i);
  full.Add(full[0]);  // a value from the block that growth replaces
  EXPECT_EQ(full[4], 0);

  ContainerMemory::FailNextAllocations(1);
  EXPECT_EQ(a.Add(3), a.mpStorage + 2);  // room left: no allocation
  EXPECT_EQ(a.Add(4), a.mpStorage + 3);
  EXPECT_EQ(a.Add(7), nullptr);  // full, and no block to be had: nothing changes
  EXPECT_EQ(a.mSize, 4);
  EXPECT_EQ(a.mCapacity, 4);
  EXPECT_EQ(a[3], 4);
}
