// The effect-data set of a vertex array: lookup by key and type, clearing,
// reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/device/R7VertexArray.h"

namespace {

// An entry that counts its deletions.
int32_t gDeleted = 0;
struct CountedEntry : R7VertexArrayEffectData {
  CountedEntry(const Symbol& type, uint32_t key) : R7VertexArrayEffectData(type, key) {}
  ~CountedEntry() override { ++gDeleted; }
};

const Symbol kTypeA("R7VertexArrayEffectData_D3D");
const Symbol kTypeB("SomeOtherEffectData");
// A Symbol whose halves each match one half of kTypeA: equal types need both.
const Symbol kTypeMixed((kTypeA.GetCRC() & 0xFFFFFFFFull) | (kTypeB.GetCRC() & 0xFFFFFFFF00000000ull));

class R7VertexArrayEffectDataSet : public testing::Test {
 protected:
  void SetUp() override { gDeleted = 0; }
  CountedEntry* Add(const Symbol& type, uint32_t key) {
    auto* entry = new CountedEntry(type, key);
    mArray.InsertEffectData(entry);
    return entry;
  }
  R7VertexArray mArray;
};

TEST_F(R7VertexArrayEffectDataSet, EmptySetFindsNothing) {
  EXPECT_EQ(mArray.FindEffectData(kTypeA, 0), nullptr);
  EXPECT_EQ(mArray.FindEffectData(Symbol(), 0xFFFFFFFFu), nullptr);
}

TEST_F(R7VertexArrayEffectDataSet, EntriesAreFoundByKeyAndType) {
  CountedEntry* a5 = Add(kTypeA, 5);
  CountedEntry* top = Add(kTypeA, 0x80000000u);
  CountedEntry* b5 = Add(kTypeB, 5);
  CountedEntry* a7 = Add(kTypeA, 7);
  CountedEntry* bMax = Add(kTypeB, 0xFFFFFFFFu);
  const struct {
    Symbol type;
    uint32_t key;
    R7VertexArrayEffectData* expected;
  } cases[] = {
      {kTypeA, 5, a5},           {kTypeB, 5, b5},        {kTypeA, 7, a7},
      {kTypeA, 0x80000000u, top}, {kTypeB, 0xFFFFFFFFu, bMax},
      {Symbol("third"), 5, nullptr},                          // the key's run holds no such type
      {kTypeMixed, 5, nullptr},                               // one half equal is not enough
      {kTypeA, 6, nullptr},      {kTypeB, 7, nullptr},   {kTypeA, 0, nullptr},
      {kTypeA, 0xFFFFFFFFu, nullptr},                         // run at the end of the set
  };
  for (const auto& c : cases) EXPECT_EQ(mArray.FindEffectData(c.type, c.key), c.expected) << c.key;

  // Unsigned order: keys with the top bit set come after every other key.
  std::vector<uint32_t> order;
  for (const R7VertexArrayEffectData& e : mArray.mEffectData) order.push_back(e.mKey);
  EXPECT_EQ(order, (std::vector<uint32_t>{5, 5, 7, 0x80000000u, 0xFFFFFFFFu}));
}

TEST_F(R7VertexArrayEffectDataSet, ClearDeletesEveryEntry) {
  // Enough entries, with repeated keys, for a tree several levels deep.
  uint32_t key = 12345;
  for (int32_t i = 0; i < 200; ++i) {
    key = key * 1103515245u + 12345u;
    Add(i % 2 ? kTypeA : kTypeB, key % 64 + (i % 3 ? 0x80000000u : 0u));
  }
  Add(kTypeA, 17);
  mArray.ClearEffectData();
  EXPECT_EQ(gDeleted, 201);
  EXPECT_TRUE(mArray.mEffectData.empty());
  EXPECT_EQ(mArray.FindEffectData(kTypeA, 17), nullptr);

  // The set is usable again after a clear.
  CountedEntry* again = Add(kTypeA, 17);
  EXPECT_EQ(mArray.FindEffectData(kTypeA, 17), again);
  mArray.ClearEffectData();
  mArray.ClearEffectData();  // an empty set: nothing to delete
  EXPECT_EQ(gDeleted, 202);
}

TEST_F(R7VertexArrayEffectDataSet, ResetClearsBuffersAndEntriesAndDestructionDeletesEntries) {
  alignas(8) static char buffers[3];
  for (R7VertexBuffer*& slot : mArray.mpVertexBuffer) slot = reinterpret_cast<R7VertexBuffer*>(&buffers[0]);
  mArray.mpMainVertexBuffer = reinterpret_cast<R7VertexBuffer*>(&buffers[1]);
  mArray.mpIndexBuffer = reinterpret_cast<R7IndexBuffer*>(&buffers[2]);
  Add(kTypeA, 1);
  Add(kTypeB, 1);
  mArray.Reset();
  EXPECT_EQ(gDeleted, 2);
  EXPECT_TRUE(mArray.mEffectData.empty());
  for (R7VertexBuffer* slot : mArray.mpVertexBuffer) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(mArray.mpMainVertexBuffer, nullptr);
  EXPECT_EQ(mArray.mpIndexBuffer, nullptr);

  {
    R7VertexArray scoped;
    scoped.InsertEffectData(new CountedEntry(kTypeA, 3));
    scoped.InsertEffectData(new CountedEntry(kTypeA, 3));
  }
  EXPECT_EQ(gDeleted, 4) << "the array's destructor deletes its entries";
}

}  // namespace
