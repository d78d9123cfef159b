// The effect-data set of a vertex array: lookup by key and type, clearing,
// reset; the bound buffers and the declarations built for them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GeometryTestSupport.h"
#include "core/Crc.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexArrayEffectData_D3D.h"

namespace {

// An entry that counts its deletions.
int32_t gDeleted = 0;
// The destructor is virtual, so a delete through an R7VertexArrayEffectData pointer is counted
// too. The count is a global that runs on until the fixture's SetUp sets it back to zero.
struct CountedEntry : R7VertexArrayEffectData {
  CountedEntry(const Symbol& type, uint32_t key) : R7VertexArrayEffectData(type, key) {}
  ~CountedEntry() override { ++gDeleted; }
};

const Symbol kTypeA("R7VertexArrayEffectData_D3D");
const Symbol kTypeB("SomeOtherEffectData");
// A Symbol whose halves each match one half of kTypeA: equal types need both.
const Symbol kTypeMixed((kTypeA.GetCRC() & 0xFFFFFFFFull) | (kTypeB.GetCRC() & 0xFFFFFFFF00000000ull));

// Entries are allocated with new and belong to mArray once inserted. The pointer that Add returns
// is therefore valid only until the set is cleared, reset or destroyed, and a test must not delete
// it itself.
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

// Key 5 is held by two types, so a lookup has to search the whole run of equal keys and not stop
// at its first entry. The entries are also inserted out of key order.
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
  // Only keys are compared, so the two entries with key 5 may stand in either order.
  for (const R7VertexArrayEffectData& e : mArray.mEffectData) order.push_back(e.mKey);
  EXPECT_EQ(order, (std::vector<uint32_t>{5, 5, 7, 0x80000000u, 0xFFFFFFFFu}));
}

TEST_F(R7VertexArrayEffectDataSet, ClearDeletesEveryEntry) {
  // Enough entries, with repeated keys, for a tree several levels deep.
  uint32_t key = 12345;
  for (int32_t i = 0; i < 200; ++i) {
    key = key * 1103515245u + 12345u;
    // The low part is 0 to 63 and two of every three entries also get the top bit. That allows at
    // most 128 different keys for 200 entries, so repeats are certain on both sides of the
    // unsigned order.
    Add(i % 2 ? kTypeA : kTypeB, key % 64 + (i % 3 ? 0x80000000u : 0u));
  }
  // A key and type known to be present, so that the failed lookup after the clear proves
  // something. It is also entry number 201.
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
  // 201 from the first clear and one from the second; the third adds nothing.
  EXPECT_EQ(gDeleted, 202);
}

TEST_F(R7VertexArrayEffectDataSet, ResetClearsBuffersAndEntriesAndDestructionDeletesEntries) {
  // Only the addresses matter here. No buffer object lives behind them, so Reset must set the
  // pointers to null without reading through them.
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
    // Two entries equal in both key and type: each must be deleted exactly once, which takes the
    // count from 2 to 4.
    scoped.InsertEffectData(new CountedEntry(kTypeA, 3));
    scoped.InsertEffectData(new CountedEntry(kTypeA, 3));
  }
  EXPECT_EQ(gDeleted, 4) << "the array's destructor deletes its entries";
}

}  // namespace

// --- Bound buffers and declarations on the recording device ---------------------------------------------

namespace {

using geometrytest::GeometryFixture;
using rendertest::Calls;
using rendertest::Recorder;
using rendertest::TakeLog;
using D3DData = R7VertexArrayEffectData_D3D;

// Each test gets its own device. TakeLog hands over the recorded calls and empties the log, so a
// test calls it just before the step whose device calls it wants to count.
class VertexDeclarationTest : public GeometryFixture {
 protected:
  void SetUp() override {
    GeometryFixture::SetUp();
    CreateDevice(0xFFFFFFFFu);
  }
  // Positions and normals in one buffer (float3 at 0 and 12, stride 24).
  static void MakePositionsAndNormals(R7VertexBuffer& b) {
    // The arguments are slot, byte offset, component count and type. Slot 0 is the position, slot
    // 1 the texture coordinates and slot 2 the normal.
    b.SetComponent(0, 0, 3, eVTypeFloat);
    b.SetComponent(2, 12, 3, eVTypeFloat);
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
    // function returning void.
    ASSERT_TRUE(b.Create(4, 24, eResourceUsage_Static, nullptr));
  }
  static void MakeTexCoords(R7VertexBuffer& b) {
    b.SetComponent(1, 0, 2, eVTypeFloat);
    ASSERT_TRUE(b.Create(4, 8, eResourceUsage_Static, nullptr));
  }
  // Bit n of the mask asks for slot n, so 0x5 means slots 0 and 2. The mask also tells the array's
  // entries apart: the same mask gives back the same object.
  static D3DData* Data(R7VertexArray& array, uint32_t mask) {
    return array.GetEffectData(D3DData::ClassKey(), nullptr, mask);
  }
};

TEST_F(VertexDeclarationTest, TablesOfTypesAndUsages) {
  const struct {
    int32_t type;
    uint8_t byCount[4];
  } types[] = {
      {eVTypeFloat, {0, 1, 2, 3}},    {eVTypeU8N, {8, 8, 8, 8}},       {eVTypeS16N, {9, 9, 10, 10}},
      {eVTypeU16N, {11, 11, 12, 12}}, {eVTypeU8, {5, 5, 5, 5}},        {eVTypeS16, {6, 6, 7, 7}},
      {eVTypeF16, {15, 15, 16, 16}},  {eVTypeS8N, {255, 255, 255, 255}}, {eVTypeS11_11_10N, {255, 255, 255, 255}},
      {eVTypeS8, {255, 255, 255, 255}}, {eVTypeU16, {255, 255, 255, 255}}, {eVTypeNone, {255, 255, 255, 255}},
  };
  // 255 means there is no declaration type. Where the device has no exact size the next larger one
  // is used: eVTypeS16N gives 9 for one or two components and 10 for three or four.
  for (const auto& t : types) {
    for (uint32_t count = 1; count <= 4; ++count)
      EXPECT_EQ(D3DData::GetDeclarationType(t.type, count), t.byCount[count - 1]) << t.type << " x" << count;
    EXPECT_EQ(D3DData::GetDeclarationType(t.type, 5), 255);
    EXPECT_EQ(D3DData::GetDeclarationType(t.type, 0), 255);
  }
  // Each row is usage and usage index. No pair occurs twice, because one declaration cannot hold
  // two elements with the same usage and index.
  const uint8_t usages[13][2] = {{0, 0}, {5, 0}, {3, 0}, {1, 0}, {2, 0}, {10, 0}, {10, 1},
                                 {6, 0}, {3, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}};
  for (int32_t slot = 0; slot < 13; ++slot) {
    // 99 is in no row, so an output that was left unwritten fails the comparison.
    uint8_t usage = 99, index = 99;
    D3DData::GetSlotUsage(slot, &usage, &index);
    EXPECT_EQ(usage, usages[slot][0]) << slot;
    EXPECT_EQ(index, usages[slot][1]) << slot;
  }
  EXPECT_EQ(D3DData::ClassKey(), Symbol(6545998771189855942ull));
}

TEST_F(VertexDeclarationTest, TwoBuffersGiveTwoStreamsAndSortedElements) {
  R7VertexBuffer a, b;
  MakePositionsAndNormals(a);
  MakeTexCoords(b);
  R7IndexBuffer indices;
  ASSERT_TRUE(indices.Create(6, 101, eResourceUsage_Static, nullptr));
  R7VertexArray array;
  // Despite its name, this call binds the buffer to the slots it has components for. Slots of
  // other buffers stay, so after both calls a holds slots 0 and 2 and b holds slot 1.
  array.ClearStreams(&a);
  array.ClearStreams(&b);
  array.SetIndexBuffer(&indices);
  TakeLog();

  D3DData* data = Data(array, 0x7);
  ASSERT_NE(data, nullptr);
  // Slot order is position (a), texture coordinates (b), normal (a); the
  // elements come out sorted by stream and offset.
  EXPECT_EQ(Calls(TakeLog(), "CreateVertexDeclaration"),
            (std::vector<std::string>{"CreateVertexDeclaration({0 0 2 0 0 0} {0 12 2 0 3 0} {1 0 1 0 5 0})"}));
  // The normal comes from the same buffer as the position and reuses stream 0, so three slots need
  // only two streams.
  EXPECT_EQ(data->mStreamCount, 2);
  EXPECT_EQ(data->mpStreams[0], a.GetDeviceBuffer());
  EXPECT_EQ(data->mpStreams[1], b.GetDeviceBuffer());
  EXPECT_EQ(data->mStrides[0], 24);
  EXPECT_EQ(data->mStrides[1], 8);
  EXPECT_EQ(data->mFrequencies[0], 1u);
  EXPECT_EQ(data->mFrequencies[1], 1u);
  EXPECT_EQ(data->mpIndexBuffer, indices.GetDeviceBuffer());
  // Eight bytes per element: stream and offset as little-endian 16-bit values, then type, method,
  // usage and usage index. The second element reads stream 0, offset 12, type 2, method 0, usage
  // 3, index 0. The end marker is not part of the checksum.
  const uint8_t elements[24] = {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 12, 0, 2, 0, 3, 0, 1, 0, 0, 0, 1, 0, 5, 0};
  EXPECT_EQ(data->mDeclarationCrc, CRC32(0, elements, 24));
  D3DVERTEXELEMENT9 stored[14];
  uint32_t count = 0;
  ASSERT_EQ(data->mpDeclaration->GetDeclaration(stored, &count), D3D_OK);
  EXPECT_EQ(count, 4u) << "three elements and the end marker";
  EXPECT_EQ(stored[3].Stream, 0xFF);

  // Another mask is another object; the first mask again finds the first.
  D3DData* positionsOnly = Data(array, 0x1);
  EXPECT_NE(positionsOnly, data);
  EXPECT_EQ(positionsOnly->mStreamCount, 1);
  EXPECT_EQ(Data(array, 0x7), data);
  // Only mask 0x1 reached the device; the repeated 0x7 was answered from the set.
  EXPECT_EQ(Calls(TakeLog(), "CreateVertexDeclaration").size(), 1u);
  EXPECT_EQ(VertexDeclarationCache::GetCount(), 2);

  // A change of the bound buffers throws the effect data away.
  array.SetIndexBuffer(nullptr);
  // From here on data and positionsOnly point to deleted objects. Their deletion also gave up both
  // declarations, which is why the cache count drops from 2 to 0.
  EXPECT_TRUE(array.mEffectData.empty());
  EXPECT_EQ(VertexDeclarationCache::GetCount(), 0);
  EXPECT_EQ(Data(array, 0x7)->mpIndexBuffer, nullptr);
  array.ReleaseDeviceObjects();
  EXPECT_TRUE(array.mEffectData.empty()) << "a device reset drops the effect data too";
}

TEST_F(VertexDeclarationTest, EqualLayoutsShareOneDeclaration) {
  R7VertexBuffer a1, a2;
  MakePositionsAndNormals(a1);
  MakePositionsAndNormals(a2);
  // Allocated on the heap so that one array can be deleted while the other still holds the shared
  // declaration.
  auto* first = new R7VertexArray;
  auto* second = new R7VertexArray;
  first->ClearStreams(&a1);
  second->ClearStreams(&a2);
  TakeLog();
  D3DData* d1 = Data(*first, 0x5);
  D3DData* d2 = Data(*second, 0x5);
  EXPECT_EQ(d1->mpDeclaration, d2->mpDeclaration);
  // Only the layout is shared. The stream pointers stay with each array's own effect data.
  EXPECT_NE(d1->mpStreams[0], d2->mpStreams[0]);
  EXPECT_EQ(Calls(TakeLog(), "CreateVertexDeclaration").size(), 1u);
  EXPECT_EQ(VertexDeclarationCache::GetCount(), 1);
  // Taken while both arrays are alive. The vertex buffers outlive both deletions, so the one
  // object missing at the end can only be the declaration.
  const uint32_t liveWithBoth = Recorder()->LiveObjectCount();
  R7RenderResource::Delete(first);
  EXPECT_EQ(VertexDeclarationCache::GetCount(), 1) << "the other array still uses it";
  EXPECT_EQ(Recorder()->LiveObjectCount(), liveWithBoth);
  R7RenderResource::Delete(second);
  EXPECT_EQ(VertexDeclarationCache::GetCount(), 0);
  EXPECT_EQ(Recorder()->LiveObjectCount(), liveWithBoth - 1) << "the last user released the declaration";
}

TEST_F(VertexDeclarationTest, MainBufferMakesTheArrayInstanced) {
  R7VertexBuffer corners, instances;
  MakeTexCoords(corners);
  instances.SetComponent(0, 0, 3, eVTypeFloat);
  instances.SetComponent(1, 12, 2, eVTypeFloat);  // the main buffer keeps slot 1
  ASSERT_TRUE(instances.Create(16, 20, eResourceUsage_Static, nullptr));
  R7VertexArray array;
  // The main buffer has to be set first, so that it already holds slot 1 when instances, which
  // also has a component there, is bound.
  array.SetMainVertexBuffer(&corners);
  array.ClearStreams(&instances);
  EXPECT_TRUE(array.IsInstanced());
  EXPECT_EQ(array.mpVertexBuffer[1], &corners) << "a slot of the main buffer is not replaced";
  EXPECT_EQ(array.mpVertexBuffer[0], &instances);

  D3DData* data = Data(array, 0x3);
  ASSERT_EQ(data->mStreamCount, 2);
  EXPECT_EQ(data->mpStreams[0], corners.GetDeviceBuffer()) << "the main buffer is stream 0";
  // The high bits are the Direct3D 9 stream flags: 0x40000000 marks indexed data and 0x80000000
  // per-instance data. The low part is the count, here 1.
  EXPECT_EQ(data->mFrequencies[0], 0x40000001u);
  EXPECT_EQ(data->mFrequencies[1], 0x80000001u);
  EXPECT_EQ(data->mStrides[1], 20);

  // The copy takes the slots and the index buffer, not the main buffer.
  R7VertexArray copy(array);
  EXPECT_FALSE(copy.IsInstanced());
  EXPECT_EQ(copy.mpVertexBuffer[1], &corners);
  // Entries are owned by one array, so a copy starts with none and builds its own when asked.
  EXPECT_TRUE(copy.mEffectData.empty());
}

TEST_F(VertexDeclarationTest, MissingBuffersAndRefusedDeclarations) {
  R7VertexBuffer loadedOnly;  // no device buffer yet
  loadedOnly.SetComponent(2, 0, 3, eVTypeFloat);
  // The sizes are written directly and Create is not called, so the buffer can be bound to slot 2
  // but has nothing to give the device.
  loadedOnly.mNumVerts = 4;
  loadedOnly.mVertSize = 12;
  R7VertexBuffer positions;
  positions.SetComponent(0, 0, 3, eVTypeFloat);
  ASSERT_TRUE(positions.Create(4, 12, eResourceUsage_Static, nullptr));
  R7VertexArray array;
  array.ClearStreams(&positions);
  array.ClearStreams(&loadedOnly);
  TakeLog();
  // The mask asks for far more slots than are bound; empty slots are skipped, and only slot 0
  // yields an element.
  D3DData* data = Data(array, 0xFFFF);
  EXPECT_EQ(Calls(TakeLog(), "CreateVertexDeclaration"),
            (std::vector<std::string>{"CreateVertexDeclaration({0 0 2 0 0 0})"}))
      << "a slot without a device buffer is left out";

  // A component type the device has no declaration type for: the device
  // refuses, nothing is cached, and the draw gets no declaration.
  R7VertexBuffer odd;
  odd.SetComponent(0, 0, 4, eVTypeS8N);
  ASSERT_TRUE(odd.Create(4, 4, eResourceUsage_Static, nullptr));
  R7VertexArray refused;
  refused.ClearStreams(&odd);
  // Compared with a count taken beforehand, because the first array still keeps its own
  // declaration in the cache.
  const int32_t cached = VertexDeclarationCache::GetCount();
  D3DData* none = Data(refused, 0x1);
  // The effect data object itself is still returned after a refusal, so a caller has to test
  // mpDeclaration and not only the object.
  EXPECT_EQ(none->mpDeclaration, nullptr);
  EXPECT_EQ(VertexDeclarationCache::GetCount(), cached);
  EXPECT_NE(data->mpDeclaration, nullptr);
}

}  // namespace
