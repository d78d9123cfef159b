// DCArray: growth rules, value semantics, failed growth and the index limits
// of the interface operations.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "containers/ContainerMemory.h"
#include "containers/DCArray.h"

namespace {

// Texts long enough to live on the string heap, so ASan sees every copy,
// destruction and leak of an element.
String Text(int i) { return String(("element number " + std::to_string(i) + " with a long tail").c_str()); }

DCArray<String> MakeTexts(int count) {
  DCArray<String> a;
  for (int i = 0; i < count; ++i) a.Add(Text(i));
  return a;
}

std::vector<std::string> Contents(const DCArray<String>& a) {
  std::vector<std::string> out;
  for (const String& s : a) out.push_back(s.c_str());
  return out;
}

std::vector<std::string> Texts(std::initializer_list<int> ids) {
  std::vector<std::string> out;
  for (int i : ids) out.push_back(Text(i).c_str());
  return out;
}

// Makes the next block allocation on this thread fail, and undoes it after.
struct FailNextBlock {
  FailNextBlock() { ContainerMemory::FailNextAllocations(1); }
  ~FailNextBlock() { ContainerMemory::FailNextAllocations(0); }
};

}  // namespace

TEST(DCArrayTest, GrowthRulesOfAddAndAddElement) {
  struct Step {
    int32_t count;     // elements after the append
    int32_t addCapacity;        // capacity when appended with Add
    int32_t interfaceCapacity;  // capacity when appended with AddElement(count, ...)
  };
  const Step steps[] = {{1, 10, 4}, {4, 10, 4}, {5, 10, 8}, {8, 10, 8}, {9, 10, 16},
                        {10, 10, 16}, {11, 20, 16}, {17, 20, 32}, {21, 40, 32}, {41, 80, 64}};
  DCArray<int32_t> added, inserted;
  int32_t value = 0;
  for (const Step& step : steps) {
    while (added.mSize < step.count) {
      ++value;
      ASSERT_NE(added.Add(value), nullptr);
      inserted.AddElement(inserted.GetNumElements(), nullptr, &value, nullptr);
    }
    EXPECT_EQ(added.mCapacity, step.addCapacity) << step.count;
    EXPECT_EQ(inserted.mCapacity, step.interfaceCapacity) << step.count;
  }
  for (int32_t i = 0; i < added.mSize; ++i) {
    EXPECT_EQ(added[i], i + 1);
    EXPECT_EQ(inserted[i], i + 1);
  }
}

TEST(DCArrayTest, InsertRemoveAndClearKeepTheBlock) {
  DCArray<String> a = MakeTexts(3);  // capacity 10
  String* block = a.mpStorage;
  String x = Text(9);
  a.AddElement(0, nullptr, &x, nullptr);
  EXPECT_EQ(Contents(a), Texts({9, 0, 1, 2}));
  a.AddElement(4, nullptr, &x, nullptr);
  EXPECT_EQ(Contents(a), Texts({9, 0, 1, 2, 9}));
  a.RemoveElement(1);
  EXPECT_EQ(Contents(a), Texts({9, 1, 2, 9}));
  a.RemoveElement(3);
  EXPECT_EQ(Contents(a), Texts({9, 1, 2}));
  a.ClearElements();
  EXPECT_EQ(a.mSize, 0);
  EXPECT_EQ(a.mCapacity, 10);
  for (int i = 0; i < 10; ++i) a.AddElement(a.GetNumElements(), nullptr, &x, nullptr);
  EXPECT_EQ(a.mpStorage, block);  // no new block while the count stays within the capacity
  EXPECT_STREQ(a.GetElementName(12).c_str(), "12");
}

// Indexes a script can send: nothing outside 0 .. mSize (add) or
// 0 .. mSize - 1 (set, remove) may change the array or touch memory.
TEST(DCArrayTest, IndexesOutsideTheArrayChangeNothing) {
  const int32_t indexes[] = {-1, -2, INT32_MIN, 4, 5, INT32_MAX};
  String x = Text(9);
  for (int32_t index : indexes) {
    SCOPED_TRACE(index);
    DCArray<String> a = MakeTexts(3);
    a.SetElement(index, nullptr, &x, nullptr);
    a.SetElement(3, nullptr, &x, nullptr);  // the count itself is outside for a set
    a.RemoveElement(index);
    a.RemoveElement(3);
    a.AddElement(index, nullptr, &x, nullptr);
    a.AddElement(index, nullptr, nullptr, nullptr);
    EXPECT_EQ(Contents(a), Texts({0, 1, 2}));
    EXPECT_EQ(a.mCapacity, 10);
    EXPECT_EQ(a.GetElement(index), nullptr);
  }
}

// A growth that cannot get its block keeps the old block and every element.
TEST(DCArrayTest, FailedGrowthChangesNothing) {
  String x = Text(9);
  {
    DCArray<String> a;
    for (int i = 0; i < 4; ++i) a.AddElement(i, nullptr, &x, nullptr);
    String* block = a.mpStorage;
    FailNextBlock fail;
    a.AddElement(2, nullptr, &x, nullptr);
    EXPECT_EQ(a.mpStorage, block);
    EXPECT_EQ(a.mSize, 4);
    EXPECT_EQ(a.mCapacity, 4);
    for (const String& s : a) EXPECT_TRUE(s == x);
  }
  {
    DCArray<String> a = MakeTexts(10);
    String* block = a.mpStorage;
    FailNextBlock fail;
    EXPECT_EQ(a.Add(x), nullptr);
    EXPECT_EQ(a.mpStorage, block);
    EXPECT_EQ(a.mCapacity, 10);
    EXPECT_EQ(Contents(a), Contents(MakeTexts(10)));
  }
  {
    DCArray<String> empty;
    {
      FailNextBlock fail;
      EXPECT_EQ(empty.Add(x), nullptr);
    }
    {
      FailNextBlock fail;
      empty.AddElement(0, nullptr, &x, nullptr);  // must not construct into a null block
    }
    EXPECT_EQ(empty.mpStorage, nullptr);
    EXPECT_EQ(empty.mSize, 0);
  }
  {
    DCArray<String> empty;
    FailNextBlock fail;
    EXPECT_FALSE(empty.AllocateElements(3));
    EXPECT_EQ(empty.mSize, 0);
    EXPECT_EQ(empty.mCapacity, 0);
  }
  {
    DCArray<String> small = MakeTexts(2), large = MakeTexts(11);  // capacities 10 and 20
    FailNextBlock fail;
    small = large;
    EXPECT_EQ(Contents(small), Contents(MakeTexts(2)));
    EXPECT_EQ(small.mCapacity, 10);
  }
  {
    DCArray<String> source = MakeTexts(3);  // capacity 10
    FailNextBlock fail;
    DCArray<String> copy(source);  // a copy that cannot get its block is empty
    EXPECT_EQ(copy.mSize, 0);
    EXPECT_EQ(copy.mCapacity, 0);
    EXPECT_EQ(copy.mpStorage, nullptr);
  }
  {
    // Small plain values take their own growth path.
    DCArray<int32_t> numbers;
    for (int32_t i = 0; i < 10; ++i) numbers.Add(i);
    int32_t* block = numbers.mpStorage;
    {
      FailNextBlock fail;
      EXPECT_EQ(numbers.Add(10), nullptr);
    }
    EXPECT_EQ(numbers.mpStorage, block);
    EXPECT_EQ(numbers.mSize, 10);
    EXPECT_EQ(numbers.mCapacity, 10);
    int32_t* added = numbers.Add(10);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added, numbers.mpStorage + 10);
    for (int32_t i = 0; i <= 10; ++i) EXPECT_EQ(numbers[i], i);
  }
}

// A value that lies inside the array itself survives the growth or the shift
// that the insertion makes.
TEST(DCArrayTest, ValuesFromInsideTheArray) {
  DCArray<String> a = MakeTexts(10);  // full
  a.Add(a[0]);
  EXPECT_STREQ(a[10].c_str(), Text(0).c_str());
  DCArray<int32_t> numbers;
  for (int32_t i = 0; i < 10; ++i) numbers.Add(i + 7);  // full
  numbers.Add(numbers[3]);  // read from the block that the growth frees
  EXPECT_EQ(numbers[10], 10);

  DCArray<String> b;
  for (int i = 0; i < 4; ++i) b.AddElement(i, nullptr, &a[i], nullptr);  // full at capacity 4
  b.AddElement(0, nullptr, b.GetElement(3), nullptr);
  EXPECT_EQ(Contents(b), Texts({3, 0, 1, 2, 3}));
  b.AddElement(1, nullptr, b.GetElement(2), nullptr);
  EXPECT_EQ(Contents(b), Texts({3, 1, 0, 1, 2, 3}));
  b.SetElement(0, nullptr, b.GetElement(0), nullptr);
  EXPECT_EQ(Contents(b), Texts({3, 1, 0, 1, 2, 3}));
}

TEST(DCArrayTest, CopyAndAssignmentKeepCapacities) {
  DCArray<String> source = MakeTexts(3);  // capacity 10
  DCArray<String> copy(source);
  EXPECT_EQ(copy.mSize, 3);
  EXPECT_EQ(copy.mCapacity, 10);
  EXPECT_NE(copy.mpStorage, source.mpStorage);
  EXPECT_EQ(Contents(copy), Contents(source));

  DCArray<String> empty;
  DCArray<String> emptyCopy(empty);
  EXPECT_EQ(emptyCopy.mpStorage, nullptr);
  EXPECT_EQ(emptyCopy.mCapacity, 0);

  // Capacity 4 into capacity 16: the 16-place block stays.
  DCArray<int32_t> four, sixteen;
  for (int32_t i = 0; i < 4; ++i) four.AddElement(i, nullptr, &i, nullptr);
  for (int32_t i = 0; i < 9; ++i) sixteen.AddElement(i, nullptr, &i, nullptr);
  ASSERT_EQ(four.mCapacity, 4);
  ASSERT_EQ(sixteen.mCapacity, 16);
  int32_t* block = sixteen.mpStorage;
  DCArray<int32_t> big(sixteen);
  big = four;
  sixteen = four;
  EXPECT_EQ(sixteen.mpStorage, block);
  EXPECT_EQ(sixteen.mCapacity, 16);
  EXPECT_EQ(sixteen.mSize, 4);
  // Capacity 16 into capacity 4: a new 16-place block.
  DCArray<int32_t> small(four);
  small = big;
  EXPECT_EQ(small.mCapacity, 16);
  EXPECT_EQ(small.mSize, 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(small[i], i);

  copy = copy;  // self-assignment keeps everything
  EXPECT_EQ(Contents(copy), Contents(source));
}

// The in-place reading form: the block grows by n places (the held elements
// moved into it) and the array then holds n elements to fill through
// GetElement.
TEST(DCArrayTest, AllocateElementsForInPlaceReading) {
  DCArray<int32_t> a;
  ASSERT_TRUE(a.AllocateElements(3));
  EXPECT_EQ(a.mSize, 3);
  EXPECT_EQ(a.mCapacity, 3);
  for (int32_t i = 0; i < 3; ++i) *static_cast<int32_t*>(a.GetElement(i)) = 7 * i;
  EXPECT_EQ(a[2], 14);
  EXPECT_FALSE(a.AllocateElements(-4));
  EXPECT_EQ(a.mSize, 3);
  EXPECT_TRUE(a.AllocateElements(0));  // holds none afterwards; the block stays
  EXPECT_EQ(a.mSize, 0);
  EXPECT_EQ(a.mCapacity, 3);
  EXPECT_TRUE(a.AllocateElements(2));
  EXPECT_EQ(a.mCapacity, 5);  // capacity + n

  // One element in a block of 4: two places more (6) and two elements, the
  // first one moved.
  DCArray<int32_t> one;
  ASSERT_TRUE(one.Reserve(4));
  one.Add(42);
  ASSERT_TRUE(one.AllocateElements(2));
  EXPECT_EQ(one.mCapacity, 6);
  EXPECT_EQ(one.mSize, 2);
  EXPECT_EQ(one[0], 42);

  // Elements with a constructor are live objects to assign into; held
  // elements past n are destroyed (the sanitizer build would see a leaked
  // text), the others keep their values.
  DCArray<String> texts;
  ASSERT_TRUE(texts.AllocateElements(2));
  *static_cast<String*>(texts.GetElement(1)) = Text(1);
  EXPECT_EQ(Contents(texts), (std::vector<std::string>{"", Text(1).c_str()}));
  texts.Add(Text(2));
  ASSERT_TRUE(texts.AllocateElements(4));
  EXPECT_EQ(Contents(texts), (std::vector<std::string>{"", Text(1).c_str(), Text(2).c_str(), ""}));
  ASSERT_TRUE(texts.AllocateElements(2));
  EXPECT_EQ(Contents(texts), (std::vector<std::string>{"", Text(1).c_str()}));
}

// An element that knows its own address and cannot be copied, as a render
// resource registers itself: the array must build it in place and never move it.
struct Pinned {
  Pinned() : mpSelf(this) {}
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;
  const Pinned* mpSelf;
};

TEST(DCArrayTest, ElementsThatCannotBeCopiedAreBuiltInPlaceAndNeverMove) {
  static_assert(!std::is_copy_constructible_v<DCArray<Pinned>>);
  DCArray<Pinned> a;
  ASSERT_TRUE(a.Reserve(3));
  Pinned* first = a.AddDefault();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(a.AddDefault(), nullptr);
  EXPECT_NE(a.AddDefault(), nullptr);
  EXPECT_EQ(a.AddDefault(), nullptr) << "growing would move them";
  EXPECT_FALSE(a.Reserve(10));
  a.RemoveElement(0);
  a.AddElement(0, nullptr, nullptr, nullptr);
  a.SetElement(0, nullptr, nullptr, nullptr);
  ASSERT_EQ(a.GetSize(), 3);
  EXPECT_EQ(&a[0], first);
  for (const Pinned& p : a) EXPECT_EQ(p.mpSelf, &p);

  DCArray<Pinned> empty;  // an empty array takes its block at once
  ASSERT_TRUE(empty.AllocateElements(2));
  EXPECT_EQ(empty[1].mpSelf, &empty[1]);
  empty.ClearElements();
  EXPECT_EQ(empty.AddDefault(), &empty[0]) << "room kept after clearing";
}
