// Vertex and index buffers on the recording device: pools and lock flags by
// usage, locks, loading with type substitution, the stored form, and what a
// load refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GeometryTestSupport.h"
#include "core/ScratchStack.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"

namespace r7vertexbuffertest {

namespace {

using namespace geometrytest;
using typetest::StreamBytes;
using rendertest::Calls;
using rendertest::Recorder;
using rendertest::TakeLog;

// Passing the whole set to CreateDevice gives a device that takes U8N, U16N, S16N and F16 as they
// are. S8N and unnormalised U16 have no bit here, so loads still replace them. Tests that want
// more substitution pass fewer bits.
constexpr DWORD kAllDeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N |
                                D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N | D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;

// Builds the form in which the recorder writes an object into its log, "#" and its number, so
// expected log lines can be put together for a buffer whose number is not known beforehand.
std::string Name(IUnknown* object) { return "#" + std::to_string(Recorder()->ObjectNumber(object)); }

class VertexBufferTest : public GeometryFixture {};

// Member names and their order are part of what is checked. The walk to the enum counts on that
// order too, because it takes the third member of R7VertexComponent, which must be mType.
TEST_F(VertexBufferTest, TypeDescriptions) {
  const typetest::DescriptionRow rows[] = {
      {GetTypeDescription<R7VertexComponent>(), "R7VertexComponent", nullptr, 0,
       {{"mOffset", 0, "uint32"}, {"mCount", 0, "uint32"}, {"mType", eMetaMemberFlag_EnumInt, "int32"}},
       {}},
      {GetTypeDescription<R7VertexBuffer>(), "R7VertexBuffer", nullptr, 0,
       {{"mNumVerts", 0, "int32"}, {"mVertSize", 0, "int32"}, {"mFlags", 0, "Flags"}, {"mUsage", 0, "int32"},
        {"mVertexComponents", 0, "SArray<R7VertexComponent,13>"}},
       {eMetaOp_Serialize}},
      {GetTypeDescription<R7IndexBuffer>(), "R7IndexBuffer", nullptr, 0,
       {{"mFormat", 0, "int32"}, {"mNumIndicies", 0, "int32"}, {"mFlags", 0, "Flags"}, {"mUsage", 0, "int32"}},
       {eMetaOp_Serialize}},
  };
  for (const typetest::DescriptionRow& row : rows) typetest::ExpectDescriptionRow(row);
  // The stored names of the first six component types.
  const MetaMemberDescription* type = GetTypeDescription<R7VertexComponent>()->mpFirstMember->mpNextMember->mpNextMember;
  std::vector<std::string> names;
  for (const MetaEnumDescription* e = type->mpEnumDescriptions; e; e = e->mpNext)
    names.push_back(std::string(e->mpEnumName) + "=" + std::to_string(e->mEnumIntValue));
  // Sorting makes the check independent of the order in which the enum list is linked. The sort is
  // by text, so S16N comes before S8N.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"eVTypeFloat=1", "eVTypeNone=0", "eVTypeS16N=4", "eVTypeS8N=2",
                                             "eVTypeU16N=5", "eVTypeU8N=3"}));
}

// The logged creation arguments are length, usage, FVF and pool, in the order Direct3D 9 takes
// them. Each buffer is 4 vertices of 12 bytes, hence 48. The 520 of a dynamic buffer is
// D3DUSAGE_DYNAMIC (512) plus D3DUSAGE_WRITEONLY (8).
TEST_F(VertexBufferTest, UsageSelectsPoolUsageAndLockFlags) {
  CreateDevice(kAllDeclTypes);
  const struct {
    int32_t usage;
    bool ex;        // a 9Ex device: the static pool is the default pool
    bool readOnly;
    std::string create;
    // Flags of the explicit lock only. A dynamic buffer discards whether or not the caller asks
    // for read-only; the other usages pass D3DLOCK_READONLY when asked and 0 otherwise.
    uint32_t lockFlags;
  } cases[] = {
      {eResourceUsage_Static, false, false, "CreateVertexBuffer(48, 0, 0, 1)", 0},
      {eResourceUsage_Static, false, true, "CreateVertexBuffer(48, 0, 0, 1)", D3DLOCK_READONLY},
      {eResourceUsage_Dynamic, false, false, "CreateVertexBuffer(48, 520, 0, 0)", D3DLOCK_DISCARD},
      {eResourceUsage_Dynamic, false, true, "CreateVertexBuffer(48, 520, 0, 0)", D3DLOCK_DISCARD},
      {eResourceUsage_System, false, true, "CreateVertexBuffer(48, 0, 0, 2)", D3DLOCK_READONLY},
      {eResourceUsage_Static, true, false, "CreateVertexBuffer(48, 0, 0, 0)", 0},  // last: the flag stays
  };
  for (const auto& c : cases) {
    if (c.ex) RenderDevice::SetCapability(RenderDevice::eCap_D3D9Ex);
    R7VertexBuffer buffer;
    const float data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Create uploads the data through a device lock of its own with flags 0, even for a dynamic
    // buffer. That is the first Lock and Unlock pair in the expected log.
    ASSERT_TRUE(buffer.Create(4, 12, c.usage, data));
    EXPECT_EQ(buffer.GetSize(), 48u);
    ASSERT_TRUE(buffer.Lock(c.readOnly));
    ASSERT_TRUE(buffer.Lock(c.readOnly));  // nested: no second device lock
    // A discarding lock leaves the old contents undefined, so only the other usages can be read
    // back. Offset 44 is the last of the 12 floats (11 x 4).
    if (c.usage != eResourceUsage_Dynamic) {
      EXPECT_EQ(Get<float>(buffer.GetLockedData(), 44), 12.0f);
    }
    // Unlock returns true only once no lock is left: the inner call lowers the count from 2 to 1
    // and reports false, the outer one releases the device lock.
    EXPECT_FALSE(buffer.Unlock());
    EXPECT_TRUE(buffer.Unlock());
    EXPECT_TRUE(buffer.Unlock());  // not locked: nothing to do
    const std::string n = Name(buffer.GetDeviceBuffer());
    // Comparing the whole log, not just the creation calls, proves that two nested locks cost one
    // device Lock and one Unlock.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{c.create, "Lock(" + n + ", 0, 0, 0)", "Unlock(" + n + ")",
                                                   "Lock(" + n + ", 0, 0, " + std::to_string(c.lockFlags) + ")",
                                                   "Unlock(" + n + ")"}))
        << c.usage << " " << c.readOnly;
  }
}

// Two buffers without a device object behave differently: one with no vertices locks successfully
// with null data, one whose allocation failed refuses the lock. Callers must therefore check the
// data pointer as well as the result.
TEST_F(VertexBufferTest, CreationWithoutVerticesOrMemory) {
  CreateDevice(kAllDeclTypes);
  R7VertexBuffer empty;
  EXPECT_TRUE(empty.Create(0, 12, eResourceUsage_Static, nullptr));
  EXPECT_EQ(empty.GetDeviceBuffer(), nullptr);
  EXPECT_TRUE(empty.Lock(false));  // nothing to lock
  EXPECT_EQ(empty.GetLockedData(), nullptr);
  EXPECT_TRUE(empty.Unlock());

  // Reading the counter also resets it, so bytes left by earlier work cannot mix with the 160 (10
  // x 16) expected below.
  ScratchStack::TakeCounterB();
  // Just one allocation fails. Create returning false therefore also shows that it does not try
  // again by itself.
  Recorder()->FailNextAllocations(1);
  R7VertexBuffer failed;
  EXPECT_FALSE(failed.Create(10, 16, eResourceUsage_Static, nullptr));
  EXPECT_EQ(failed.GetDeviceBuffer(), nullptr);
  EXPECT_EQ(ScratchStack::TakeCounterB(), 160u) << "the failed bytes are counted for the memory relief";
  // Device allocations would succeed again by now, so this failure shows that locking a static
  // buffer does not create it late, unlike a dynamic one.
  EXPECT_FALSE(failed.Lock(false));
  // A refused lock leaves the count alone, so the caller owes no Unlock.
  EXPECT_EQ(failed.GetLockCount(), 0);
}

TEST_F(VertexBufferTest, DynamicBufferIsMadeAgainByItsLockAfterAReset) {
  CreateDevice(kAllDeclTypes);
  R7VertexBuffer dynamic, stable;
  ASSERT_TRUE(dynamic.Create(8, 16, eResourceUsage_Dynamic, nullptr));
  ASSERT_TRUE(stable.Create(8, 16, eResourceUsage_Static, nullptr));
  // Both buffers get the same call, but only the dynamic one gives up its device object. Direct3D
  // 9 cannot reset a device while default pool resources still exist.
  dynamic.ReleaseDeviceObjects();
  stable.ReleaseDeviceObjects();
  EXPECT_EQ(dynamic.GetDeviceBuffer(), nullptr);
  EXPECT_NE(stable.GetDeviceBuffer(), nullptr) << "the managed pool survives a reset";
  // Throws away the log of the two first creations, so the one found below can only come from the
  // lock.
  TakeLog();
  ASSERT_TRUE(dynamic.Lock(false));
  // The size, 8 x 16 = 128 bytes, and the usage come from what the buffer kept over the release.
  // The old vertices are not restored.
  EXPECT_EQ(Calls(TakeLog(), "CreateVertexBuffer"), (std::vector<std::string>{"CreateVertexBuffer(128, 520, 0, 0)"}));
  dynamic.Unlock();
}

// Position float3 at 0, normal S8N x4 at 12, texture coordinates float2 at 16.
R7VertexBuffer* MakeStoredLayout(R7VertexBuffer& buffer, uint32_t normalCount) {
  buffer.mNumVerts = 2;
  buffer.SetComponent(0, 0, 3, eVTypeFloat);
  buffer.SetComponent(2, 12, normalCount, eVTypeS8N);
  buffer.SetComponent(1, 16, 2, eVTypeFloat);
  // The stride is fixed by hand at 12 + 4 + 8 = 24 whatever normalCount is. With two normals,
  // bytes 14 and 15 of each vertex are padding and the texture coordinates still start at 16.
  buffer.mVertSize = 24;
  return &buffer;
}

Bytes StoredVertices() {
  Bytes data;
  // The two vertices differ only in position x, 1.0 and 2.0, so reading x at one stride past the
  // start tells whether the second vertex landed where it should. Each vertex is 24 bytes,
  // matching MakeStoredLayout.
  for (int32_t v = 0; v < 2; ++v) {
    for (float f : {1.0f + v, 2.0f, 3.0f}) Put(data, f);
    for (int8_t s : {int8_t(-127), int8_t(127), int8_t(0), int8_t(64)}) Put(data, s);
    for (float f : {0.25f, 0.75f}) Put(data, f);
  }
  return data;
}

TEST_F(VertexBufferTest, LoadingWidensTypesTheDeviceLacks) {
  CreateDevice(kAllDeclTypes);  // SHORT2N and SHORT4N: S8N becomes S16N
  R7VertexBuffer stored;
  MakeStoredLayout(stored, 4);
  R7VertexBuffer loaded;
  const ReadResult r = ReadBuffer(WriteMembersAndBytes(stored, StoredVertices()), loaded);
  ASSERT_EQ(r.mMembers, 1);
  ASSERT_EQ(r.mData, 1);
  EXPECT_TRUE(loaded.HasCpuCopy());
  // Four S8N take 4 bytes and four S16N take 8, so the stride grows from 24 to 28. Components
  // behind the widened one must move by the same 4 bytes, those before it stay.
  EXPECT_EQ(loaded.mVertSize, 28) << "4 more bytes per vertex";
  EXPECT_EQ(loaded.GetComponent(2), (R7VertexComponent{12, 4, eVTypeS16N}));
  EXPECT_EQ(loaded.GetComponent(1), (R7VertexComponent{20, 2, eVTypeFloat})) << "the later component moved by 4";
  EXPECT_EQ(loaded.GetComponent(0), (R7VertexComponent{0, 3, eVTypeFloat}));
  ASSERT_TRUE(loaded.Lock(true));
  const void* v = loaded.GetLockedData();
  // The second vertex starts at 28, the new stride. Its x of 2.0 would be missed if the vertices
  // were still 24 bytes apart.
  EXPECT_EQ(Get<float>(v, 28 + 0), 2.0f);
  EXPECT_EQ(Get<int16_t>(v, 12), -32767) << "-127 reads as -1.0 and is written back as -32767";
  EXPECT_EQ(Get<int16_t>(v, 14), 32767);
  EXPECT_EQ(Get<int16_t>(v, 16), 0);
  EXPECT_EQ(Get<int16_t>(v, 18), 16512);  // 64 / 127 x 32767 = 16512.5, truncated
  // The second texture coordinate of the second vertex: the pair moved from 16 to 20, so its
  // second float is at 24.
  EXPECT_EQ(Get<float>(v, 28 + 24), 0.75f);
  loaded.Unlock();

  // Two S8N elements become four bytes of S16N: the rounded sizes are equal,
  // nothing moves, the values are still converted.
  R7VertexBuffer two;
  MakeStoredLayout(two, 2);
  R7VertexBuffer loadedTwo;
  // The same 48 bytes serve here. Only the first two of the four normal bytes belong to the
  // component, the other two are taken as padding.
  ASSERT_EQ(ReadBuffer(WriteMembersAndBytes(two, StoredVertices()), loadedTwo).mData, 1);
  EXPECT_EQ(loadedTwo.mVertSize, 24);
  EXPECT_EQ(loadedTwo.GetComponent(1).mOffset, 16u);
  ASSERT_TRUE(loadedTwo.Lock(true));
  EXPECT_EQ(Get<int16_t>(loadedTwo.GetLockedData(), 12), -32767);
  EXPECT_EQ(Get<int16_t>(loadedTwo.GetLockedData(), 14), 32767);
  loadedTwo.Unlock();
}

// Each row stores one component of four elements and loads it on a device with the given
// declaration types. U8N without UBYTE4N goes to U16N if the device has that, else to float. S16
// needs no capability bit, while U16 without normalisation has no Direct3D 9 declaration type and
// becomes float even on the fullest device.
TEST_F(VertexBufferTest, SubstitutionFollowsTheDeviceDeclarationTypes) {
  const struct {
    DWORD declTypes;
    int32_t stored;
    int32_t loaded;
    int32_t stride;
  } cases[] = {
      {kAllDeclTypes, eVTypeU8N, eVTypeU8N, 4},
      {D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N, eVTypeU8N, eVTypeU16N, 8},
      {0, eVTypeU8N, eVTypeFloat, 16},
      {kAllDeclTypes, eVTypeF16, eVTypeF16, 8},
      {0, eVTypeF16, eVTypeFloat, 16},          // halves convert to floats on the processor
      {kAllDeclTypes, eVTypeS16, eVTypeS16, 8},
      {kAllDeclTypes, eVTypeU16, eVTypeFloat, 16},
  };
  for (const auto& c : cases) {
    // Every row needs a device of its own because the declaration types are given at creation. The
    // Shutdown at the end of the loop body makes room for the next one.
    CreateDevice(c.declTypes);
    R7VertexBuffer stored;
    stored.mNumVerts = 1;
    // SetComponent returns the byte size of the component, which is the whole stride here since it
    // is the only one and starts at 0.
    stored.mVertSize = stored.SetComponent(5, 0, 4, c.stored);
    Bytes data;
    if (c.stored == eVTypeU8N) data = {0xFF, 0x00, 0x80, 0x33};
    if (c.stored == eVTypeF16) data = {0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38, 0x00, 0x00};  // 1, -2, 0.5, 0
    if (c.stored == eVTypeS16 || c.stored == eVTypeU16) data = {1, 0, 2, 0, 3, 0, 4, 0};
    R7VertexBuffer loaded;
    ASSERT_EQ(ReadBuffer(WriteMembersAndBytes(stored, data), loaded).mData, 1);
    EXPECT_EQ(loaded.GetComponent(5).mType, c.loaded) << c.declTypes << " " << c.stored;
    EXPECT_EQ(loaded.mVertSize, c.stride);
    float values[4] = {};
    // Reading back through ReadComponent gives floats for any stored type, so one check serves all
    // rows. The 16 is the size of the four floats of one vertex.
    ASSERT_TRUE(loaded.ReadComponent(values, 16, 1, 5, false));
    EXPECT_FLOAT_EQ(values[0], 1.0f) << "the first element (1.0 in every form) survives the conversion";
    if (c.stored == eVTypeF16) {
      EXPECT_EQ(values[1], -2.0f);
    }
    if (c.stored == eVTypeU16 || c.stored == eVTypeS16) {
      // The last element is checked too: with a wrong element width, 4.0 would be read from the
      // wrong place even though the first element was right.
      EXPECT_EQ(values[3], 4.0f);
    }
    RenderDevice::Shutdown();
  }
}

// The first write takes its vertices from a buffer made on the device, the second from the CPU
// copy left by the load, and both must give the same stream. This holds because the device
// supports float and U8N as they are; a type substituted on load would change the bytes.
TEST_F(VertexBufferTest, StoredFormRoundTripsByteForByte) {
  CreateDevice(kAllDeclTypes);
  R7VertexBuffer buffer;
  buffer.SetComponent(0, 0, 3, eVTypeFloat);
  buffer.SetComponent(5, 12, 4, eVTypeU8N);
  // A value other than zero, so that a load which dropped the flags would show.
  buffer.mFlags = Flags(0x21);
  Bytes vertices;
  for (int32_t i = 0; i < 3; ++i) {
    for (float f : {0.5f * i, 1.0f, -1.0f}) Put(vertices, f);
    Put<uint32_t>(vertices, 0xFF102030u + i);
  }
  ASSERT_TRUE(buffer.Create(3, 16, eResourceUsage_Static, vertices.data()));
  int32_t members = 0, data = 0;
  const Bytes written = StreamBytes(WriteBuffer(buffer, &members, &data));
  ASSERT_EQ(members, 1);
  ASSERT_EQ(data, 1);
  // The members in order, then the raw vertices: the stream ends with
  // mNumVerts, mVertSize, mFlags, mUsage, the 13 components and the data.
  Bytes tail;
  // The order is mNumVerts, mVertSize, mFlags, mUsage. These 16 bytes are searched for in the
  // whole stream, since the components stand between them and the vertices.
  for (int32_t v : {3, 16, 0x21, 0}) Put(tail, v);
  // Without this guard a short stream would make the unsigned subtraction below wrap and the
  // iterators run out of range.
  ASSERT_GE(written.size(), tail.size() + vertices.size());
  const size_t dataAt = written.size() - vertices.size();
  EXPECT_EQ(Bytes(written.begin() + static_cast<long>(dataAt), written.end()), vertices);
  const auto found = std::search(written.begin(), written.end(), tail.begin(), tail.end());
  ASSERT_NE(found, written.end()) << "the four scalar members lie together";

  R7VertexBuffer loaded;
  const ReadResult r = ReadBuffer(FromBytes(written), loaded);
  ASSERT_EQ(r.mData, 1);
  EXPECT_EQ(loaded.mFlags.mFlags, 0x21u);
  int32_t members2 = 0, data2 = 0;
  EXPECT_EQ(StreamBytes(WriteBuffer(loaded, &members2, &data2)), written) << "read back, written again: the same bytes";
}

TEST_F(VertexBufferTest, DynamicBuffersAreNeverWritten) {
  CreateDevice(kAllDeclTypes);
  R7VertexBuffer dynamic;
  dynamic.SetComponent(0, 0, 2, eVTypeFloat);
  ASSERT_TRUE(dynamic.Create(4, 8, eResourceUsage_Dynamic, nullptr));
  // Starting from -1 shows that the 0 checked below was really reported by the write and is not
  // just the initial value.
  int32_t members = -1, data = -1;
  WriteBuffer(dynamic, &members, &data);
  EXPECT_EQ(members, 0);

  // No vertices or no stride: nothing moves, and that is success.
  R7VertexBuffer none;
  none.mVertSize = 12;
  MetaStream writer;
  // SerializeData is called directly here, without the members, so the stream has to be opened for
  // writing first.
  ASSERT_TRUE(writer.BeginWriteToMemory(ResourceAddress(Symbol("none")), 0));
  EXPECT_EQ(none.SerializeData(&writer), 1);
  none.mNumVerts = 5;
  none.mVertSize = 0;
  EXPECT_EQ(none.SerializeData(&writer), 1);
}

// The members are read successfully in every row; it is the data step that refuses, before a CPU
// copy exists. The limits are at most four elements, a component that ends within the stride,
// sizes that are not negative and fit 31 bits, and enough bytes in the stream.
TEST_F(VertexBufferTest, LoadRefusesLayoutsAndSizesItCannotTrust) {
  CreateDevice(kAllDeclTypes);
  // Some rows only fail if the sums are done wide enough. 0xFFFFFFF0 + 12 is -4 as a signed 32-bit
  // number and would seem to lie within the stride; 0x10000000 x 16 is 4 GiB, whose low 32 bits
  // are 0 and would look like an empty buffer.
  const struct {
    const char* what;
    int32_t verts;
    int32_t stride;
    R7VertexComponent component;
    int32_t dataBytes;  // bytes actually behind the members
  } cases[] = {
      {"component past the stride", 2, 12, {4, 3, eVTypeFloat}, 24},
      {"five elements", 2, 20, {0, 5, eVTypeFloat}, 40},
      {"offset beyond 32 bits of room", 2, 12, {0xFFFFFFF0u, 3, eVTypeFloat}, 24},
      {"negative count", -2, 12, {0, 3, eVTypeFloat}, 0},
      {"negative stride", 2, -12, {0, 3, eVTypeFloat}, 0},
      {"more than 2 GiB", 0x10000000, 16, {0, 3, eVTypeFloat}, 16},
      {"short data", 4, 12, {0, 3, eVTypeFloat}, 40},
      // S8N x2 at the very end of a 2-byte stride would widen past it.
      {"widened past the stride", 1, 2, {0, 2, eVTypeS8N}, 2},
  };
  for (const auto& c : cases) {
    R7VertexBuffer stored;
    stored.mNumVerts = c.verts;
    stored.mVertSize = c.stride;
    // Written straight into the array, so that the refusal tested is the loader's own and does not
    // depend on SetComponent.
    stored.mVertexComponents[0] = c.component;
    R7VertexBuffer loaded;
    const ReadResult r = ReadBuffer(WriteMembersAndBytes(stored, Bytes(static_cast<size_t>(c.dataBytes), 0x11)), loaded);
    EXPECT_EQ(r.mMembers, 1) << c.what;
    EXPECT_EQ(r.mData, 0) << c.what;
    // A refused load leaves no copy behind, so there is nothing that could be queued for upload
    // later.
    EXPECT_FALSE(loaded.HasCpuCopy()) << c.what;
  }
}

// Follows one static buffer from load to device: the load fills a CPU copy, the frame's update
// list queues it, and submitting the frame creates the device buffer and drops the copy. Locks
// give the same data before and after, whichever side holds it.
TEST_F(VertexBufferTest, LoadedCopiesReachTheDeviceThroughTheUploadList) {
  CreateDevice(kAllDeclTypes);
  R7VertexBuffer stored;
  stored.mNumVerts = 2;
  stored.mVertSize = stored.SetComponent(0, 0, 2, eVTypeFloat);
  Bytes data;
  for (float f : {1.0f, 2.0f, 3.0f, 4.0f}) Put(data, f);
  R7VertexBuffer loaded;
  ASSERT_EQ(ReadBuffer(WriteMembersAndBytes(stored, data), loaded).mData, 1);
  ASSERT_TRUE(loaded.HasCpuCopy());
  EXPECT_EQ(loaded.GetDeviceBuffer(), nullptr) << "loading touches only the CPU copy";
  ASSERT_TRUE(loaded.Lock(true));  // the copy answers locks while it holds the data
  EXPECT_EQ(Get<float>(loaded.GetLockedData(), 12), 4.0f);
  loaded.Unlock();

  // The frame has to be begun before its update list is filled, and the buffer must stay alive
  // until SubmitFrame, which works on the queued pointer.
  RenderThread::BeginFrame();
  RenderThread::GetFrameUpdateList()->QueueVertexBufferCreate(&loaded);
  R7VertexBuffer made;  // never loaded: nothing to queue
  RenderThread::GetFrameUpdateList()->QueueVertexBufferCreate(&made);
  // Two buffers were offered and one counted: a buffer without a CPU copy is skipped without an
  // error.
  EXPECT_EQ(RenderThread::GetFrameUpdateList()->GetPendingCount(), 1);
  TakeLog();
  RenderThread::SubmitFrame();
  EXPECT_FALSE(loaded.HasCpuCopy());
  ASSERT_NE(loaded.GetDeviceBuffer(), nullptr);
  EXPECT_EQ(Calls(TakeLog(), "CreateVertexBuffer"), (std::vector<std::string>{"CreateVertexBuffer(16, 0, 0, 1)"}));
  ASSERT_TRUE(loaded.Lock(true));
  // The copy is gone by now, so this value comes from the device buffer. Offset 8 is the first
  // float of the second vertex.
  EXPECT_EQ(Get<float>(loaded.GetLockedData(), 8), 3.0f);
  loaded.Unlock();

  // A System buffer read from a file is made on the device at once.
  R7VertexBuffer system;
  // Only the usage differs from the load above, so the missing CPU copy and the pool value 2
  // (system memory) come from it alone.
  stored.mUsage = eResourceUsage_System;
  ASSERT_EQ(ReadBuffer(WriteMembersAndBytes(stored, data), system).mData, 1);
  EXPECT_FALSE(system.HasCpuCopy());
  ASSERT_NE(system.GetDeviceBuffer(), nullptr);
  EXPECT_EQ(Calls(TakeLog(), "CreateVertexBuffer"), (std::vector<std::string>{"CreateVertexBuffer(16, 0, 0, 2)"}));
}

// ConvertVertices takes the destination layout from the buffer and the source layout and stride
// from its arguments, and writes to plain memory. The buffers here are never created on the
// device.
TEST_F(VertexBufferTest, ConversionsOfVertices) {
  CreateDevice(kAllDeclTypes);
  // One float into four normalised bytes: 0.5 gives 0, 0, 0, 127.
  R7VertexBuffer buffer;
  buffer.mNumVerts = 4;
  buffer.mVertSize = buffer.SetComponent(3, 0, 4, eVTypeU8N);
  R7VertexComponents source;
  source[3] = R7VertexComponent{0, 1, eVTypeFloat};
  const float weights[4] = {0.5f, 0.0f, 1.0f, 0.999f};
  uint8_t out[16];
  // Filled with a pattern because most of the expected bytes are 0; an unwritten byte would
  // otherwise pass unnoticed.
  std::memset(out, 0xCD, sizeof(out));
  buffer.ConvertVertices(out, weights, 4, source, false);
  // In slot 3 a single source float goes to the last byte and the first three are set to 0. Values
  // are truncated: 0.999 x 255 = 254.7 gives 254.
  EXPECT_EQ(Bytes(out, out + 16), (Bytes{0, 0, 0, 127, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 254}));

  // Maxima persist from vertex to vertex: 2.0 scales every later vertex.
  R7VertexBuffer normals;
  normals.mNumVerts = 3;
  normals.mVertSize = normals.SetComponent(2, 0, 1, eVTypeS16N);
  // The source layout is used a second time, so the old slot is cleared and only slot 2 describes
  // the input.
  source[3] = R7VertexComponent{};
  source[2] = R7VertexComponent{0, 1, eVTypeFloat};
  const float in[3] = {0.5f, 2.0f, 0.5f};
  int16_t shorts[3];
  normals.ConvertVertices(shorts, in, 4, source, false);
  // The scale starts at 1.0 and only grows, so the result depends on vertex order. The first 0.5
  // gives 16383 (16383.5 truncated); after 2.0 has raised the scale, the same 0.5 gives 0.25 x
  // 32767 = 8191.75, stored as 8191.
  EXPECT_EQ(shorts[0], 16383);
  EXPECT_EQ(shorts[1], 32767);
  EXPECT_EQ(shorts[2], 8191);
}

TEST_F(VertexBufferTest, ChangeFormatRebuildsTheCpuCopy) {
  CreateDevice(kAllDeclTypes);
  R7VertexBuffer stored;
  stored.mNumVerts = 2;
  stored.SetComponent(0, 0, 3, eVTypeFloat);
  // SetComponent returns only the 12 bytes of this component, so the position in front of it is
  // added to reach the stride of 24.
  stored.mVertSize = 12 + stored.SetComponent(2, 12, 3, eVTypeFloat);
  Bytes data;
  for (float f : {1.0f, 2.0f, 3.0f, 0.0f, -1.0f, 0.0f, 4.0f, 5.0f, 6.0f, 1.0f, 0.0f, 0.0f}) Put(data, f);
  R7VertexBuffer buffer;
  ASSERT_EQ(ReadBuffer(WriteMembersAndBytes(stored, data), buffer).mData, 1);

  R7VertexComponents same = buffer.mVertexComponents;
  // False covers both a layout that is already in place and, further down, a buffer that cannot be
  // changed. The caller cannot tell the two apart by the result.
  EXPECT_FALSE(buffer.ChangeFormat(same, false)) << "an equal layout changes nothing";
  R7VertexComponents packed;
  packed[0] = R7VertexComponent{0, 3, eVTypeFloat};
  packed[2] = R7VertexComponent{12, 4, eVTypeS16N};
  ASSERT_TRUE(buffer.ChangeFormat(packed, false));
  // The caller gives no stride; it is worked out from the new layout as 12 bytes of position plus
  // 8 for four S16N.
  EXPECT_EQ(buffer.mVertSize, 20);
  ASSERT_TRUE(buffer.Lock(true));
  EXPECT_EQ(Get<float>(buffer.GetLockedData(), 20 + 8), 6.0f);
  // Element y of the first normal: the normal starts at 12 and each element takes 2 bytes, so the
  // -1.0 is at 14.
  EXPECT_EQ(Get<int16_t>(buffer.GetLockedData(), 14), -32767);
  EXPECT_EQ(Get<int16_t>(buffer.GetLockedData(), 18), 32767) << "a missing fourth element reads 1.0";
  EXPECT_EQ(Get<int16_t>(buffer.GetLockedData(), 20 + 12), 32767);
  buffer.Unlock();

  R7VertexBuffer onDevice;
  ASSERT_TRUE(onDevice.Create(2, 12, eResourceUsage_Static, nullptr));
  EXPECT_FALSE(onDevice.ChangeFormat(packed, false)) << "only a CPU copy can change";
}

TEST_F(VertexBufferTest, WholeAndSingleVertexCopies) {
  CreateDevice(kAllDeclTypes);
  R7VertexBuffer source, target, small;
  ASSERT_TRUE(source.Create(4, 8, eResourceUsage_Static, nullptr));
  ASSERT_TRUE(target.Create(4, 8, eResourceUsage_Static, nullptr));
  ASSERT_TRUE(small.Create(2, 8, eResourceUsage_Static, nullptr));
  const float data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  source.SetData(data);
  source.SetComponent(0, 0, 2, eVTypeFloat);
  // Copies only the layout. The vertices of the target stay as they were, and both buffers use a
  // stride of 8, which the vertex copy below relies on.
  target.CopyComponents(source);
  EXPECT_EQ(target.GetComponent(0), (R7VertexComponent{0, 2, eVTypeFloat}));

  target.CopyVertices(&source, 3);
  ASSERT_TRUE(target.Lock(false));
  // Offset 20 is the second float of the third vertex, the last one copied.
  EXPECT_EQ(Get<float>(target.GetLockedData(), 20), 6.0f);
  // The 0.0 relies on the target having been zero since its creation without data.
  EXPECT_EQ(Get<float>(target.GetLockedData(), 24), 0.0f) << "the fourth vertex was not copied";
  const float vertex[2] = {9, 10};
  // SetVertex writes through the lock that is already held; offset 28 below is its second float (3
  // x 8 + 4).
  target.SetVertex(3, vertex);
  target.SetVertex(4, vertex);  // past the end: nothing
  target.Unlock();
  ASSERT_TRUE(target.Lock(true));
  EXPECT_EQ(Get<float>(target.GetLockedData(), 28), 10.0f);
  target.Unlock();

  small.CopyVertices(&source, 4);  // never more than the smaller buffer holds
  ASSERT_TRUE(small.Lock(true));
  // Offset 12 is the last float that fits in two vertices of 8 bytes. Four were asked for, but the
  // copy stops at the size of the target.
  EXPECT_EQ(Get<float>(small.GetLockedData(), 12), 4.0f);
  small.Unlock();
  // CopyVertices and SetData take and release their own locks, so nothing may be left over on any
  // of the three buffers.
  EXPECT_EQ(source.GetLockCount() + target.GetLockCount() + small.GetLockCount(), 0);
}

// --- Index buffers -----------------------------------------------------------------------------------------

class IndexBufferTest : public GeometryFixture {};

// Unlike vertex buffers, System usage goes to pool 1 here, and locks carry no flags for any usage.
// Formats 101 and 102 are D3DFMT_INDEX16 and D3DFMT_INDEX32; any format but 101 counts 4 bytes per
// index.
TEST_F(IndexBufferTest, FormatsUsagesAndLocks) {
  CreateDevice(kAllDeclTypes);
  const struct {
    int32_t count;
    int32_t format;
    int32_t usage;
    int32_t indexSize;
    std::vector<std::string> log;
  } cases[] = {
      {6, 102, eResourceUsage_Static, 4, {"CreateIndexBuffer(24, 0, 102, 1)"}},
      {6, 101, eResourceUsage_Static, 2, {"CreateIndexBuffer(12, 0, 101, 1)"}},
      {6, 0, eResourceUsage_Dynamic, 4, {"CreateIndexBuffer(24, 8, 101, 0)"}},  // not 101: 4 bytes, 16-bit type
      {6, 101, eResourceUsage_System, 2, {"CreateIndexBuffer(12, 0, 101, 1)"}},
      {0, 102, eResourceUsage_Static, 4, {}},
  };
  for (const auto& c : cases) {
    R7IndexBuffer buffer;
    EXPECT_EQ(buffer.mFormat, 101);
    ASSERT_TRUE(buffer.Create(c.count, c.format, c.usage, nullptr));
    EXPECT_EQ(buffer.GetIndexSize(), c.indexSize);
    EXPECT_EQ(Calls(TakeLog(), "CreateIndexBuffer"), c.log) << c.format;
    EXPECT_EQ(buffer.GetDeviceBuffer() != nullptr, c.count > 0);
    if (c.count == 0) continue;
    ASSERT_TRUE(buffer.Lock(true));
    // The values lie above 65535 so that the index width shows: 70005 reads back whole from 4
    // bytes, but as 70005 - 65536 = 4469 from 2.
    for (int32_t i = 0; i < c.count; ++i) buffer.SetIndex(i, 70000 + i);
    buffer.SetIndex(c.count, 5);  // past the end: nothing
    EXPECT_EQ(buffer.GetIndex(5), c.indexSize == 2 ? (70005 & 0xFFFF) : 70005);
    // Reading outside the range on either side gives 0, which is also a valid index, so callers
    // cannot use the result to detect the end.
    EXPECT_EQ(buffer.GetIndex(c.count), 0);
    EXPECT_EQ(buffer.GetIndex(-1), 0);
    buffer.Unlock();
    const std::string n = Name(buffer.GetDeviceBuffer());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Lock(" + n + ", 0, 0, 0)", "Unlock(" + n + ")"}))
        << "index buffers lock without flags";
  }
  R7IndexBuffer absent;
  // Sets a count without calling Create. With a count of 0 there would be nothing to lock; with 3
  // indices and no storage the lock has to fail.
  absent.mNumIndicies = 3;
  EXPECT_FALSE(absent.Lock(false)) << "a lock never makes the device buffer";
}

TEST_F(IndexBufferTest, StoredFormAndRefusedLoads) {
  CreateDevice(kAllDeclTypes);
  for (const int32_t format : {101, 102}) {
    R7IndexBuffer buffer;
    // The same 12 bytes serve both formats: three 32-bit indices or, in little-endian order, the
    // six 16-bit indices 1 to 6.
    const uint32_t indices[3] = {0x00020001u, 0x00040003u, 0x00060005u};
    ASSERT_TRUE(buffer.Create(format == 101 ? 6 : 3, format, eResourceUsage_Static, indices));
    int32_t members = 0, data = 0;
    const Bytes written = StreamBytes(WriteBuffer(buffer, &members, &data));
    ASSERT_EQ(data, 1);
    EXPECT_EQ(Bytes(written.end() - 12, written.end()), Bytes(reinterpret_cast<const uint8_t*>(indices),
                                                              reinterpret_cast<const uint8_t*>(indices) + 12));
    R7IndexBuffer loaded;
    ASSERT_EQ(ReadBuffer(FromBytes(written), loaded).mData, 1);
    EXPECT_TRUE(loaded.HasCpuCopy());
    EXPECT_EQ(loaded.GetIndexSize(), format == 101 ? 2 : 4);
    int32_t m2 = 0, d2 = 0;
    EXPECT_EQ(StreamBytes(WriteBuffer(loaded, &m2, &d2)), written);

    // The same frame order as for vertex buffers: begin, queue, submit. Only after the submit do
    // locks reach the device buffer instead of the copy.
    RenderThread::BeginFrame();
    RenderThread::GetFrameUpdateList()->QueueIndexBufferCreate(&loaded);
    RenderThread::SubmitFrame();
    EXPECT_FALSE(loaded.HasCpuCopy());
    ASSERT_TRUE(loaded.Lock(true));
    EXPECT_EQ(loaded.GetIndex(1), format == 101 ? 2 : 0x00040003);
    loaded.Unlock();
  }

  // Ten 16-bit indices need 20 bytes and find 12. The row with format 57 has enough bytes even at
  // 4 per index, so it can only be refused for the format.
  const struct {
    const char* what;
    int32_t format;
    int32_t count;
    int32_t bytes;
  } refused[] = {
      {"short data", 101, 10, 12},
      {"unknown format", 57, 2, 8},
      {"negative count", 101, -4, 8},
  };
  for (const auto& c : refused) {
    R7IndexBuffer stored;
    stored.mFormat = c.format;
    stored.mNumIndicies = c.count;
    R7IndexBuffer loaded;
    const ReadResult r = ReadBuffer(WriteMembersAndBytes(stored, Bytes(static_cast<size_t>(c.bytes), 1)), loaded);
    EXPECT_EQ(r.mMembers, 1) << c.what;
    EXPECT_EQ(r.mData, 0) << c.what << ": a failed load is not success";
  }
  R7IndexBuffer empty;
  MetaStream writer;
  ASSERT_TRUE(writer.BeginWriteToMemory(ResourceAddress(Symbol("none")), 0));
  // No indices means nothing to move, which counts as success, unlike the refused loads above.
  EXPECT_EQ(empty.SerializeData(&writer), 1);
}

}  // namespace

}  // namespace r7vertexbuffertest
