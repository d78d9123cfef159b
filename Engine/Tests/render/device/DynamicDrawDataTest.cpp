// The per-frame buffer pool: vertex formats, capacities, reuse two frames
// later, best fit, trimming by age and by bytes, the index kinds, what a
// fill does to a buffer and its array, and the draw wrappers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GeometryTestSupport.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexArrayEffectData_D3D.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"

namespace {

using namespace geometrytest;
using rendertest::Calls;
using rendertest::TakeLog;
using Handout = DynamicDrawData::Handout;

// Drives the static DynamicDrawData pool through whole render frames and checks the record
// pointers it hands out, its free count and the device calls logged as text. A test asks for
// memory through a Handout inside a frame; submitting runs the queued fills, and ending the frame
// makes the records idle and ages them. Reuse shows up as equal mpRecord pointers in later frames,
// trimming as a lower free count and a returned byte total. The pool outlives a single test, so
// the fixture empties it afterwards.
constexpr DWORD kAllDeclTypes = 0xFFFFFFFFu;

class DynamicDrawDataTest : public GeometryFixture {
 protected:
  void SetUp() override {
    GeometryFixture::SetUp();
    CreateDevice(kAllDeclTypes);
  }
  void TearDown() override {
    // The order matters: the pool goes first because its vertex arrays may still point at the
    // shared buffers. Those buffers are locals of a test body and are gone by now, so the static
    // pointers are cleared before another test can reach them.
    DynamicDrawData::ReleaseAll();
    DynamicDrawData::SetSharedBuffers(nullptr, nullptr);
    RenderThread::Flush();
    GeometryFixture::TearDown();
  }
  // One frame: begin, the caller's hand-outs, submit (the uploads run), end.
  template <class F>
  void Frame(F&& body) {
    // A failed ASSERT here leaves only Frame, and one inside body leaves only the lambda; the
    // calling test goes on in both cases.
    ASSERT_TRUE(RenderThread::BeginFrame());
    body();
    // Submit has to come before EndFrame: the memory handed out in body is staging, and its
    // contents reach the device buffers when the frame is submitted.
    RenderThread::SubmitFrame();
    DynamicDrawData::EndFrame();
  }
};

TEST_F(DynamicDrawDataTest, SimpleVertexFormats) {
  // A component reads {slot, {byte offset, element count, type}}. Format 10, for example, has
  // three floats at 0, two floats at 12 and four bytes at 20, which gives a stride of 24. Numbers
  // outside 0 to 10 give stride 0 and leave the components at their defaults.
  const struct {
    int32_t format;
    int32_t stride;
    std::vector<std::pair<int32_t, R7VertexComponent>> components;
  } cases[] = {
      {0, 12, {{0, {0, 3, eVTypeFloat}}}},
      {1, 8, {{0, {0, 2, eVTypeFloat}}}},
      {2, 4, {{5, {0, 4, eVTypeU8N}}}},
      {3, 8, {{1, {0, 2, eVTypeFloat}}}},
      {4, 4, {{6, {0, 1, eVTypeFloat}}}},
      {5, 8, {{3, {0, 4, eVTypeS16N}}}},
      {6, 16, {{0, {0, 3, eVTypeFloat}}, {5, {12, 4, eVTypeU8N}}}},
      {7, 16, {{0, {0, 2, eVTypeFloat}}, {1, {8, 2, eVTypeFloat}}}},
      {8, 20, {{0, {0, 3, eVTypeFloat}}, {1, {12, 2, eVTypeFloat}}}},
      {9, 24, {{0, {0, 3, eVTypeFloat}}, {1, {12, 3, eVTypeFloat}}}},
      {10, 24, {{0, {0, 3, eVTypeFloat}}, {1, {12, 2, eVTypeFloat}}, {5, {20, 4, eVTypeU8N}}}},
      {11, 0, {}},
      {-1, 0, {}},
  };
  for (const auto& c : cases) {
    R7VertexBuffer buffer;
    EXPECT_EQ(DynamicDrawData::SetupVertexFormat(&buffer, c.format), c.stride) << c.format;
    // Starts from default components and fills in just the listed slots, so the comparison also
    // fails if SetupVertexFormat touches a slot the row does not name.
    R7VertexComponents expected;
    for (const auto& [slot, component] : c.components) expected[slot] = component;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.mVertexComponents.begin())) << c.format;
  }
  const struct {
    int32_t engine;
    uint32_t d3d;
  } primitives[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 0}, {-3, 0}};
  // Values 1 to 6 pass through unchanged; anything outside that range, negative included, becomes
  // 0.
  for (const auto& p : primitives) EXPECT_EQ(static_cast<uint32_t>(GetD3DPrimitiveType(p.engine)), p.d3d);
}

TEST_F(DynamicDrawDataTest, CapacityCarriesSlackAndRecordsWaitTwoFrames) {
  Handout first;
  Frame([&] {
    float* v = static_cast<float*>(DynamicDrawData::GetVertices(first, 0, 100, DynamicDrawData::eIndex_None));
    ASSERT_NE(v, nullptr);
    v[0] = 4.5f;
    EXPECT_EQ(DynamicDrawData::GetVertexCapacity(first.mpRecord), 144) << "100 x 4 / 3 = 133, rounded up to 144";
    EXPECT_EQ(first.mpIndices, nullptr);
  });
  // The fill made a dynamic buffer of the capacity and wrote through DISCARD.
  R7VertexBuffer* buffer = first.mpVertexArray->mpVertexBuffer[0];
  ASSERT_NE(buffer, nullptr);
  ASSERT_NE(buffer->GetDeviceBuffer(), nullptr);
  const std::vector<std::string> log = TakeLog();
  // The length is the capacity, not the request: 144 vertices x 12 bytes = 1728.
  EXPECT_EQ(Calls(log, "CreateVertexBuffer"), (std::vector<std::string>{"CreateVertexBuffer(1728, 520, 0, 0)"}));
  EXPECT_EQ(buffer->GetMemoryCategory(), R7RenderResource::eMemory_DynamicMesh);
  EXPECT_EQ(buffer->GetSize(), 1728u);
  ASSERT_TRUE(buffer->Lock(true));
  EXPECT_EQ(Get<float>(buffer->GetLockedData(), 0), 4.5f);
  buffer->Unlock();

  Handout second, third;
  // Asks for the same format and count as the first frame, so only the waiting rule can keep the
  // first record from being chosen.
  Frame([&] { DynamicDrawData::GetVertices(second, 0, 100, DynamicDrawData::eIndex_None); });
  EXPECT_NE(second.mpRecord, first.mpRecord) << "used in the previous frame: not yet";
  Frame([&] { DynamicDrawData::GetVertices(third, 0, 100, DynamicDrawData::eIndex_None); });
  EXPECT_EQ(third.mpRecord, first.mpRecord) << "two frames later it is reused";
  // Taking the log also empties it, so the next TakeLog holds the calls of the refill frame alone.
  TakeLog();
  Handout again;
  // The fit is tested against the plain count, not the count with slack: 120 x 4 / 3 would make a
  // new record of 160, yet the idle one of 144 is taken because 120 fits. The first record was
  // used a frame ago and still waits.
  Frame([&] { DynamicDrawData::GetVertices(again, 0, 120, DynamicDrawData::eIndex_None); });
  EXPECT_EQ(again.mpRecord, second.mpRecord);
  const std::vector<std::string> refill = TakeLog();
  EXPECT_TRUE(Calls(refill, "CreateVertexBuffer").empty()) << "a reused record refills its buffer in place";
  EXPECT_EQ(Calls(refill, "Lock").size(), 1u);
  EXPECT_NE(Calls(refill, "Lock")[0].find(", 0, 0, 8192)"), std::string::npos) << refill.size();
  // Taking the array detaches it from the handout, whose record pointer becomes null.
  EXPECT_EQ(DynamicDrawData::TakeVertexArray(again), again.mpVertexArray);
  EXPECT_EQ(again.mpRecord, nullptr);
}

TEST_F(DynamicDrawDataTest, BestFitOfTheSameFormatAndKind) {
  Handout big, small, other;
  Frame([&] {
    // Capacities after slack and rounding to 16: 300 gives 400, 20 gives 32 (26 rounded up) and
    // 1000 gives 1344 (1333 rounded up).
    DynamicDrawData::GetVertices(big, 6, 300, DynamicDrawData::eIndex_None);
    DynamicDrawData::GetVertices(small, 6, 20, DynamicDrawData::eIndex_None);
    DynamicDrawData::GetVertices(other, 8, 1000, DynamicDrawData::eIndex_None);
  });
  // An empty frame lets the three records pass their waiting time, so all of them are candidates
  // in the next one.
  Frame([] {});
  Handout got, format8, indexed;
  Frame([&] {
    // Both format-6 records could hold 25, and 32 is the tighter fit. The 250 that follow no
    // longer have a choice: 400 is the one record of that format large enough.
    DynamicDrawData::GetVertices(got, 6, 25, DynamicDrawData::eIndex_None);
    DynamicDrawData::GetVertices(format8, 6, 250, DynamicDrawData::eIndex_None);
    DynamicDrawData::GetIndexed(indexed, 6, 10, 30);
  });
  EXPECT_EQ(got.mpRecord, small.mpRecord) << "the smallest record that fits";
  EXPECT_EQ(format8.mpRecord, big.mpRecord) << "a format-8 record is never handed out for format 6";
  EXPECT_NE(indexed.mpRecord, other.mpRecord);
  EXPECT_NE(indexed.mpRecord, small.mpRecord) << "another index kind";
  // Indices get the same slack as vertices: 30 x 4 / 3 = 40, rounded up to 48.
  EXPECT_EQ(DynamicDrawData::GetIndexCapacity(indexed.mpRecord), 48);
}

// Among idle records of the kind asked for, the smallest vertex capacity
// wins, later records win ties, a record without index room is passed
// over, and a record used in the last frame waits; trimmed records are
// never handed out again.
TEST_F(DynamicDrawDataTest, BestFitTiesIndexRoomAndWaitingRecords) {
  Handout a1, a2, b, t1, t2;
  Frame([&] {
    DynamicDrawData::GetIndexed(a1, 0, 100, 300);   // 144 vertices, 400 indices
    DynamicDrawData::GetIndexed(a2, 0, 100, 30);    // 144 vertices, 48 indices
    DynamicDrawData::GetIndexed(b, 0, 200, 300);    // 272 vertices
    DynamicDrawData::GetVertices(t1, 1, 50, DynamicDrawData::eIndex_None);
    DynamicDrawData::GetVertices(t2, 1, 50, DynamicDrawData::eIndex_None);
  });
  Handout c;
  // Both 50-vertex records (capacity 80) would hold 10, but they were used a frame ago, so a new
  // record of 16 is made (13 rounded up). This frame also serves as the waiting time for the
  // records of the first one.
  Frame([&] { DynamicDrawData::GetVertices(c, 1, 10, DynamicDrawData::eIndex_None); });
  EXPECT_NE(c.mpRecord, t1.mpRecord);
  EXPECT_NE(c.mpRecord, t2.mpRecord);
  EXPECT_EQ(DynamicDrawData::GetVertexCapacity(c.mpRecord), 16);

  Handout x1, x2, x3, y1, y2;
  Frame([&] {
    // The order of these calls decides the result, since a record handed out is no longer a
    // candidate. x1 needs 100 indices and skips a2 with its 48; x2 then takes a2; x3 finds both
    // 144s gone and moves up to 272.
    DynamicDrawData::GetIndexed(x1, 0, 90, 100);
    DynamicDrawData::GetIndexed(x2, 0, 90, 40);
    DynamicDrawData::GetIndexed(x3, 0, 90, 40);
    DynamicDrawData::GetVertices(y1, 1, 5, DynamicDrawData::eIndex_None);
    DynamicDrawData::GetVertices(y2, 1, 5, DynamicDrawData::eIndex_None);
  });
  EXPECT_EQ(x1.mpRecord, a1.mpRecord) << "the later equal record has too few indices";
  EXPECT_EQ(x2.mpRecord, a2.mpRecord);
  EXPECT_EQ(x3.mpRecord, b.mpRecord) << "the next capacity up";
  EXPECT_EQ(y1.mpRecord, t2.mpRecord) << "used in the last frame, the smaller record waits; the later equal wins";
  EXPECT_EQ(y2.mpRecord, t1.mpRecord);

  Handout z;
  // The record of 16 has now waited its frame and is the smallest that holds 5, while the two of
  // 80 were used in the frame before.
  Frame([&] { DynamicDrawData::GetVertices(z, 1, 5, DynamicDrawData::eIndex_None); });
  EXPECT_EQ(z.mpRecord, c.mpRecord);

  // FreeMemory leaves young records alone, so they are aged first; the huge byte target then makes
  // it take all the aged ones.
  for (int32_t i = 0; i < 8; ++i) DynamicDrawData::EndFrame();
  const int32_t made = DynamicDrawData::GetFreeCount();
  EXPECT_GT(DynamicDrawData::FreeMemory(0xFFFFFFFFu), 0u);
  EXPECT_EQ(DynamicDrawData::GetFreeCount(), 0);
  Handout fresh;
  Frame([&] { DynamicDrawData::GetVertices(fresh, 1, 5, DynamicDrawData::eIndex_None); });
  EXPECT_NE(fresh.mpRecord, nullptr);
  EXPECT_EQ(DynamicDrawData::GetFreeCount(), 1) << made << " records were trimmed, one made again";
}

TEST_F(DynamicDrawDataTest, TrimmingByAgeAndByBytes) {
  const int32_t frees = DynamicDrawData::GetFreeCount();
  Handout a, b, c;
  Frame([&] {
    DynamicDrawData::GetVertices(a, 0, 10, DynamicDrawData::eIndex_None);
    DynamicDrawData::GetVertices(b, 1, 10, DynamicDrawData::eIndex_None);
    DynamicDrawData::GetVertices(c, 2, 10, DynamicDrawData::eIndex_None);
  });
  EXPECT_EQ(DynamicDrawData::GetFreeCount(), frees + 3);
  // The end inside Frame already counted as one, so six more make the age 7, one short of what
  // FreeMemory accepts.
  for (int32_t i = 0; i < 6; ++i) DynamicDrawData::EndFrame();
  EXPECT_EQ(DynamicDrawData::FreeMemory(1), 0u) << "aged 7: kept";
  DynamicDrawData::EndFrame();
  // FreeMemory stops as soon as the bytes asked for are reached. With a target of 1 the first
  // record is enough: 10 vertices become 16, times 12 bytes.
  const uint32_t freed = DynamicDrawData::FreeMemory(1);
  EXPECT_EQ(freed, 16u * 12u) << "the first aged record only: its buffer holds 192 bytes";
  EXPECT_EQ(DynamicDrawData::GetFreeCount(), frees + 2);
  // A target that cannot be met takes both remaining records, 16 vertices each at strides 8 and 4:
  // 128 + 64 = 192 bytes.
  EXPECT_EQ(DynamicDrawData::FreeMemory(0xFFFFFFFFu), 16u * 8u + 16u * 4u);
  EXPECT_EQ(DynamicDrawData::GetFreeCount(), frees);

  Handout d, e;
  Frame([&] {
    DynamicDrawData::GetVertices(d, 0, 10, DynamicDrawData::eIndex_None);
    DynamicDrawData::GetVertices(e, 0, 400, DynamicDrawData::eIndex_None);
  });
  // EndFrame trims before it ages. Counting the one in Frame this makes 900 calls, and the last of
  // them still saw an age of 899; the next call sees 900 and drops both records, whatever their
  // size.
  for (int32_t i = 0; i < 899; ++i) DynamicDrawData::EndFrame();
  EXPECT_EQ(DynamicDrawData::GetFreeCount(), frees + 2) << "aged 899 at the last trim: kept";
  DynamicDrawData::EndFrame();
  EXPECT_EQ(DynamicDrawData::GetFreeCount(), frees) << "an end of frame takes every record aged 900";
}

TEST_F(DynamicDrawDataTest, IndexKindsAndTheSharedBuffers) {
  R7IndexBuffer quads;
  ASSERT_TRUE(quads.Create(24, 101, eResourceUsage_Static, nullptr));
  R7VertexBuffer corners;
  DynamicDrawData::CreateVertexBuffer(&corners, 3, 4);
  EXPECT_EQ(corners.mVertSize, 8);
  // The pool only borrows these two buffers, so they must stay alive while any record's array
  // refers to them.
  DynamicDrawData::SetSharedBuffers(&quads, &corners);

  Handout own, shared, instanced;
  Frame([&] {
    DynamicDrawData::GetIndexed(own, 0, 8, 12);
    ASSERT_NE(own.mpIndices, nullptr);
    const uint16_t list[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(own.mpIndices, list, sizeof(list));
    DynamicDrawData::GetVertices(shared, 7, 8, DynamicDrawData::eIndex_SharedQuads);
    // The extra argument makes the array instanced: the record's own vertices stay in stream 0,
    // while the shared corners go to stream 1 and count as the main vertex buffer.
    DynamicDrawData::GetVertices(instanced, 0, 8, DynamicDrawData::eIndex_SharedQuads, 1);
  });
  R7IndexBuffer* ownIndices = own.mpVertexArray->GetIndexBuffer();
  ASSERT_NE(ownIndices, nullptr);
  EXPECT_EQ(ownIndices->GetMemoryCategory(), R7RenderResource::eMemory_DynamicMesh);
  // 12 indices x 4 / 3 = 16, already a multiple of 16. Only the first six were filled in, and
  // index 4 of that list is 3.
  EXPECT_EQ(ownIndices->mNumIndicies, 16);
  ASSERT_TRUE(ownIndices->Lock(true));
  EXPECT_EQ(ownIndices->GetIndex(4), 3);
  ownIndices->Unlock();
  EXPECT_EQ(shared.mpIndices, nullptr);
  EXPECT_EQ(shared.mpVertexArray->GetIndexBuffer(), &quads);
  EXPECT_FALSE(shared.mpVertexArray->IsInstanced());
  EXPECT_EQ(instanced.mpVertexArray->GetMainVertexBuffer(), &corners);
  EXPECT_EQ(instanced.mpVertexArray->mpVertexBuffer[1], &corners);
  EXPECT_NE(instanced.mpVertexArray->mpVertexBuffer[0], nullptr);

  // Releasing the pool destroys each record's own buffers, never the shared ones.
  DynamicDrawData::ReleaseAll();
  RenderThread::Flush();
  EXPECT_EQ(DynamicDrawData::GetFreeCount() + DynamicDrawData::GetInUseCount(), 0);
  ASSERT_TRUE(quads.Lock(true));
  quads.Unlock();
  EXPECT_NE(corners.GetDeviceBuffer(), nullptr);
}

TEST_F(DynamicDrawDataTest, ADeviceResetReleasesThePool) {
  Handout h;
  Frame([&] { DynamicDrawData::GetVertices(h, 0, 10, DynamicDrawData::eIndex_Own); });
  ASSERT_GT(DynamicDrawData::GetFreeCount(), 0);
  // Direct3D 9 cannot reset a device while default-pool resources are alive, so handling the reset
  // has to empty the pool, idle and in-use records alike.
  RenderDevice::RequestReset();
  RenderDevice::HandleDeviceReset();
  EXPECT_EQ(DynamicDrawData::GetFreeCount() + DynamicDrawData::GetInUseCount(), 0);
}

// A fill in place keeps the array's declarations; a fill that makes the
// buffer again drops them, since they name the old device buffer.
TEST_F(DynamicDrawDataTest, FillsInPlaceOrMadeAgain) {
  R7VertexBuffer buffer;
  DynamicDrawData::CreateVertexBuffer(&buffer, 0, 4);
  R7VertexArray array;
  array.ClearStreams(&buffer);
  // Asks for the effect data anew at each call, so after a fill has dropped it the same lambda
  // builds it again from the current device buffer.
  auto data = [&] { return array.GetEffectData(R7VertexArrayEffectData_D3D::ClassKey(), nullptr, 1); };
  const IDirect3DVertexBuffer9* old = data()->mpStreams[0];
  const float three[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

  ASSERT_TRUE(RenderThread::BeginFrame());
  // Three vertices of 12 bytes (36 in all) fit the four the buffer was made with, so the device
  // buffer is kept.
  std::memcpy(RenderThread::GetFrameUpdateList()->QueueVertexBufferFill(&buffer, &array, 3, 12, 0), three, 36);
  RenderThread::SubmitFrame();
  EXPECT_EQ(buffer.GetDeviceBuffer(), old);
  EXPECT_FALSE(array.mEffectData.empty()) << "filled in place";

  ASSERT_TRUE(RenderThread::BeginFrame());
  // Six vertices exceed the four the buffer can hold, which forces a new device buffer; the
  // staging memory is 6 x 12 = 72 bytes.
  void* staging = RenderThread::GetFrameUpdateList()->QueueVertexBufferFill(&buffer, &array, 6, 12, 0);
  std::memset(staging, 0, 72);
  RenderThread::SubmitFrame();
  EXPECT_EQ(buffer.mNumVerts, 6);
  EXPECT_TRUE(array.mEffectData.empty()) << "made again: the declarations go";
  EXPECT_NE(data()->mpStreams[0], nullptr);

  // A destroyed array takes its queued fills with it; large staging comes
  // from job memory and is freed with the record.
  ASSERT_TRUE(RenderThread::BeginFrame());
  RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList();
  ASSERT_NE(updates->QueueVertexBufferFill(&buffer, &array, 30000, 12, 0), nullptr);
  EXPECT_EQ(updates->GetVertexIndexBytes(), 360000u);
  // The fill is found through its array, though the data was meant for the buffer. Nothing is left
  // to run at submit, so the buffer keeps its six vertices instead of growing to 30000.
  updates->RemoveResource(&array);
  EXPECT_EQ(updates->GetPendingCount(), 0);
  RenderThread::SubmitFrame();
  EXPECT_EQ(buffer.mNumVerts, 6);

  // The static helpers lock what they made.
  R7VertexBuffer locked;
  auto* v = static_cast<float*>(DynamicDrawData::CreateAndLockVertices(&locked, 9, 2));
  ASSERT_NE(v, nullptr);
  // Format 9 has a stride of 24 bytes, or six floats, so two vertices hold twelve and index 11 is
  // the last one.
  v[11] = 7.0f;
  DynamicDrawData::UnlockVertices(&locked);
  EXPECT_EQ(locked.GetLockCount(), 0);
  R7IndexBuffer indices;
  auto* i = static_cast<uint16_t*>(DynamicDrawData::CreateAndLockIndices(&indices, 6));
  ASSERT_NE(i, nullptr);
  i[5] = 9;
  DynamicDrawData::UnlockIndices(&indices);
  EXPECT_EQ(indices.GetIndexSize(), 2);
  EXPECT_EQ(indices.mFormat, 101);
}

TEST_F(DynamicDrawDataTest, DrawWrappers) {
  TakeLog();
  EXPECT_TRUE(RenderDevice::BeginScene());
  // The refused call does not reach the device, and neither does the second EndScene below: the
  // log shows one of each.
  EXPECT_FALSE(RenderDevice::BeginScene()) << "a scene is open already";
  RenderDevice::Draw(4, 3, 2);
  // The wrapper takes no base vertex; the device call gets 0 in that place, ahead of the other
  // arguments.
  RenderDevice::DrawIndexed(5, 2, 6, 12, 4);
  // An unknown primitive type is not filtered out: it is mapped to 0 and the draw is still issued.
  RenderDevice::Draw(7, 0, 1);
  RenderDevice::EndScene();
  RenderDevice::EndScene();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"BeginScene()", "DrawPrimitive(4, 3, 2)",
                                                 "DrawIndexedPrimitive(5, 0, 2, 6, 12, 4)", "DrawPrimitive(0, 0, 1)",
                                                 "EndScene()"}));
}

}  // namespace
