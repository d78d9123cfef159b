// The shared parameter-block cache: the content hash, slots shared by equal
// keys and uploaded once, the free chain and page growth, keys whose hashes
// collide, and handles that name nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/LinearHeap.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/MaterialParameters.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"
#include "render/device/SharedParameterBlockCache.h"
#include "RenderTestSupport.h"

namespace sharedparameterblockcachetest {

namespace {

using rendertest::RenderFixture;
using Cache = SharedParameterBlockCache;
using Handle = SharedParameterBlockCache::Handle;

MaterialDescription Material(float seed) {
  MaterialDescription d;
  for (int32_t i = 0; i < MaterialDescription::kCount; ++i) d[i] = seed + 0.25f * static_cast<float>(i);
  return d;
}

OutlineParameterBlock OutlineFromBits(uint32_t a, uint32_t b) {
  OutlineParameterBlock o;
  std::memcpy(&o.mSilhouetteColor[0], &a, 4);
  std::memcpy(&o.mOutlineSizes[2], &b, 4);
  return o;
}

class SharedParameterBlockCacheTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    BuildEffectParameterCatalogue();
    ASSERT_EQ(Cache::Get(), nullptr);
    ASSERT_TRUE(Cache::Create());
    mpCache = Cache::Get();
    ASSERT_NE(mpCache, nullptr);
  }
  void TearDown() override {
    Cache::Destroy();
    EXPECT_EQ(Cache::Get(), nullptr);
    RenderFixture::TearDown();
  }
  // Copies the queued uploads into their buffers, as the frame would.
  void RunUploads() {
    uint32_t tallies[2];
    ASSERT_TRUE(mUpdates.Execute(tallies, 0));
  }
  static bool Same(Handle a, Handle b) { return a.mPageId == b.mPageId && a.mSlot == b.mSlot; }

  LinearHeap mHeap{0x10000};
  RenderFrameUpdateList mUpdates{&mHeap};
  Cache* mpCache = nullptr;
};

// FNV-1 started from 0, not from the usual offset basis: a key of zero bytes
// hashes to 0 and leading zero bytes change nothing.
TEST_F(SharedParameterBlockCacheTest, HashIsFnv1FromZero) {
  struct Row {
    std::vector<uint8_t> bytes;
    uint32_t hash;
  };
  std::vector<uint8_t> oneThenZeros(44, 0);
  oneThenZeros[0] = 1;
  std::vector<uint8_t> zerosThenOne(44, 0);
  zerosThenOne[43] = 1;
  const Row rows[] = {
      {{}, 0x0u},
      {{'a'}, 0x61u},
      {{'a', 'b'}, 0x610098d1u},
      {{'f', 'o', 'o', 'b', 'a', 'r'}, 0xb74bb5efu},
      {std::vector<uint8_t>(140, 0), 0x0u},
      {oneThenZeros, 0x8cdf232bu},
      {zerosThenOne, 0x1u},
  };
  for (const Row& row : rows) EXPECT_EQ(Cache::HashKey(row.bytes.data(), row.bytes.size()), row.hash);
  OutlineParameterBlock ones;
  for (float& f : ones.mSilhouetteColor) f = 1.0f;
  for (float& f : ones.mSilhouetteInvertColor) f = 1.0f;
  for (float& f : ones.mOutlineSizes) f = 1.0f;
  EXPECT_EQ(Cache::HashKey(&ones, sizeof(ones)), 0xa6b16f6fu);
}

// Each pool writes its own block size at slot x size, filled by its own
// conversion, and binds its own id in the caller's table.
TEST_F(SharedParameterBlockCacheTest, EachPoolUploadsItsBlockAtTheSlotOffset) {
  TextureParameterBlock texture;
  for (int32_t i = 0; i < 6; ++i) texture.mDiffuseTransform[i] = 1.0f + i, texture.mDetailTransform[i] = 10.0f + i;
  texture.mDiffuseWidth = 256;
  texture.mDiffuseHeight = 128;
  TextureParameterBlock texture2 = texture;
  texture2.mDiffuseWidth = 512;
  OutlineParameterBlock outline = OutlineFromBits(0x3f800000u, 0x40000000u);
  OutlineParameterBlock outline2 = OutlineFromBits(0x3f800000u, 0x40400000u);
  const MaterialDescription material = Material(1.0f);
  const MaterialDescription material2 = Material(2.0f);

  struct Row {
    int32_t pool;
    int32_t id;
    int32_t floats;
    const void* first;
    const void* second;
  };
  const Row rows[] = {
      {Cache::ePool_Material, 5, 36, &material, &material2},
      {Cache::ePool_Texture, 4, 24, &texture, &texture2},
      {Cache::ePool_Outline, 8, 12, &outline, &outline2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    EffectParameterMask mask;
    mask.Set(row.id);
    EffectParameterTable table;
    ASSERT_TRUE(table.Init(&mHeap, mask));
    Handle a, b;
    auto acquire = [&](Handle& h, const void* key) {
      switch (row.pool) {
        case Cache::ePool_Material:
          return mpCache->AcquireMaterial(h, &table, &mUpdates, *static_cast<const MaterialDescription*>(key));
        case Cache::ePool_Texture:
          return mpCache->AcquireTexture(h, &table, &mUpdates, *static_cast<const TextureParameterBlock*>(key));
        default:
          return mpCache->AcquireOutline(h, &table, &mUpdates, *static_cast<const OutlineParameterBlock*>(key));
      }
    };
    ASSERT_TRUE(acquire(a, row.first));
    ASSERT_TRUE(acquire(b, row.second));
    EXPECT_EQ(a.mPageId, 0);
    EXPECT_EQ(a.mSlot, 0);
    EXPECT_EQ(b.mPageId, 0);
    EXPECT_EQ(b.mSlot, 1);
    EXPECT_EQ(mUpdates.GetParameterBytes(row.id), 2u * row.floats * 4u);
    R7EffectParameterBuffer* buffer = mpCache->GetPageBuffer(row.pool, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_GE(buffer->GetCapacity(), 256 * row.floats);
    const EffectParameterTable::Word* slot = table.FindSlot(row.id);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(table.GetKind(table.FindIndex(row.id)), EffectParameterTable::eBinding_Buffer);
    EXPECT_EQ(EffectParameterTable::SlotBuffer(slot), buffer);
    EXPECT_EQ(EffectParameterTable::SlotOffset(slot), row.floats);  // the last binding: slot 1

    RunUploads();
    float expected[2][36] = {};
    if (row.pool == Cache::ePool_Material) {
      FillMaterialParameters(expected[0], material);
      FillMaterialParameters(expected[1], material2);
    } else if (row.pool == Cache::ePool_Texture) {
      CopyTextureParameters(expected[0], texture);
      CopyTextureParameters(expected[1], texture2);
    } else {
      CopyOutlineParameters(expected[0], outline);
      CopyOutlineParameters(expected[1], outline2);
    }
    EXPECT_EQ(std::memcmp(buffer->GetStorage(), expected[0], row.floats * 4u), 0);
    EXPECT_EQ(std::memcmp(buffer->GetStorage() + row.floats, expected[1], row.floats * 4u), 0);
    EXPECT_EQ(buffer->GetStorage()[2 * row.floats], 0.0f);       // nothing past the second slot
  }
  // The texture block's sizes arrive as floats in the last two words.
  const float* tex = mpCache->GetPageBuffer(Cache::ePool_Texture, 0)->GetStorage();
  EXPECT_EQ(tex[22], 256.0f);
  EXPECT_EQ(tex[23], 128.0f);
  EXPECT_EQ(tex[24 + 22], 512.0f);
}

TEST_F(SharedParameterBlockCacheTest, EqualContentsShareOneSlotUntilTheLastRelease) {
  const MaterialDescription material = Material(3.0f);
  Handle a, b;
  ASSERT_TRUE(mpCache->AcquireMaterial(a, nullptr, &mUpdates, material));
  const MaterialDescription copy = material;                     // equal bytes, another object
  ASSERT_TRUE(mpCache->AcquireMaterial(b, nullptr, &mUpdates, copy));
  EXPECT_TRUE(Same(a, b));
  EXPECT_EQ(mUpdates.GetPendingCount(), 1);                      // one upload for both
  EXPECT_EQ(mpCache->GetReferenceCount(Cache::ePool_Material, a), 2);

  const Handle kept = a;
  mpCache->ReleaseMaterial(a);
  EXPECT_TRUE(a.IsNone());
  EXPECT_EQ(mpCache->GetReferenceCount(Cache::ePool_Material, kept), 1);
  Handle c;
  ASSERT_TRUE(mpCache->AcquireMaterial(c, nullptr, &mUpdates, material));
  EXPECT_TRUE(Same(c, kept));                                    // still found
  EXPECT_EQ(mUpdates.GetPendingCount(), 1);
  mpCache->ReleaseMaterial(c);
  mpCache->ReleaseMaterial(b);
  EXPECT_EQ(mpCache->GetReferenceCount(Cache::ePool_Material, kept), 0);

  // Freed: the same key takes the slot again and is uploaded again; the
  // free chain hands out the freed slot before untouched ones.
  Handle d;
  ASSERT_TRUE(mpCache->AcquireMaterial(d, nullptr, &mUpdates, Material(4.0f)));
  EXPECT_TRUE(Same(d, kept));
  EXPECT_EQ(mUpdates.GetPendingCount(), 2);
  Handle e;
  ASSERT_TRUE(mpCache->AcquireMaterial(e, nullptr, &mUpdates, material));
  EXPECT_EQ(e.mSlot, 1);
  EXPECT_EQ(mUpdates.GetPendingCount(), 3);
  mpCache->ReleaseMaterial(d);
  mpCache->ReleaseMaterial(e);
}

// Acquiring into a handle that holds a reference moves it: the old slot loses
// it (and is freed with its last), the same key keeps its slot.
TEST_F(SharedParameterBlockCacheTest, ReacquiringMovesTheReference) {
  Handle h;
  ASSERT_TRUE(mpCache->AcquireOutline(h, nullptr, &mUpdates, OutlineFromBits(1, 1)));
  ASSERT_TRUE(mpCache->AcquireOutline(h, nullptr, &mUpdates, OutlineFromBits(2, 2)));
  // The old key's slot lost its only reference and came back first: the new
  // key reuses it with a count of one, not two.
  EXPECT_EQ(h.mSlot, 0);
  EXPECT_EQ(mpCache->GetReferenceCount(Cache::ePool_Outline, h), 1);
  EXPECT_EQ(mUpdates.GetPendingCount(), 2);
  Handle other;
  ASSERT_TRUE(mpCache->AcquireOutline(other, nullptr, &mUpdates, OutlineFromBits(2, 2)));
  EXPECT_TRUE(Same(other, h));
  ASSERT_TRUE(mpCache->AcquireOutline(other, nullptr, &mUpdates, OutlineFromBits(2, 2)));
  EXPECT_TRUE(Same(other, h));
  EXPECT_EQ(mpCache->GetReferenceCount(Cache::ePool_Outline, h), 2);
  mpCache->ReleaseOutline(h);
  mpCache->ReleaseOutline(other);
}

TEST_F(SharedParameterBlockCacheTest, The257thDistinctKeyOpensPageOne) {
  std::vector<Handle> handles(257);
  for (int32_t i = 0; i < 257; ++i) {
    ASSERT_TRUE(mpCache->AcquireMaterial(handles[i], nullptr, &mUpdates, Material(static_cast<float>(i))));
  }
  EXPECT_EQ(handles[255].mPageId, 0);
  EXPECT_EQ(handles[255].mSlot, 255);
  EXPECT_EQ(handles[256].mPageId, 1);
  EXPECT_EQ(handles[256].mSlot, 0);
  EXPECT_EQ(mpCache->GetPageCount(Cache::ePool_Material), 2);
  EXPECT_EQ(mpCache->GetPageCount(Cache::ePool_Texture), 0);
  EXPECT_NE(mpCache->GetPageBuffer(Cache::ePool_Material, 1), mpCache->GetPageBuffer(Cache::ePool_Material, 0));

  // A slot freed on page 0 is taken before page 1's free ones; pages stay.
  mpCache->ReleaseMaterial(handles[7]);
  Handle h;
  ASSERT_TRUE(mpCache->AcquireMaterial(h, nullptr, &mUpdates, Material(1000.0f)));
  EXPECT_EQ(h.mPageId, 0);
  EXPECT_EQ(h.mSlot, 7);
  mpCache->ReleaseMaterial(h);
  for (Handle& handle : handles) mpCache->ReleaseMaterial(handle);
  EXPECT_EQ(mpCache->GetPageCount(Cache::ePool_Material), 2);
}

// Two different keys with one hash: each has its own slot and its own
// values, and each is found again by its bytes.
TEST_F(SharedParameterBlockCacheTest, KeysWithTheSameHashTakeTheirOwnSlots) {
  std::unordered_map<uint32_t, uint32_t> seen;
  seen.reserve(1u << 18);
  uint32_t first = 0, second = 0;
  bool found = false;
  for (uint32_t i = 1; i < (1u << 22) && !found; ++i) {
    const OutlineParameterBlock key = OutlineFromBits(i, i * 2654435761u);
    const uint32_t hash = Cache::HashKey(&key, sizeof(key));
    auto [it, inserted] = seen.emplace(hash, i);
    if (!inserted) first = it->second, second = i, found = true;
  }
  ASSERT_TRUE(found);
  const OutlineParameterBlock a = OutlineFromBits(first, first * 2654435761u);
  const OutlineParameterBlock b = OutlineFromBits(second, second * 2654435761u);
  ASSERT_EQ(Cache::HashKey(&a, sizeof(a)), Cache::HashKey(&b, sizeof(b)));
  ASSERT_NE(std::memcmp(&a, &b, sizeof(a)), 0);

  Handle ha, hb;
  ASSERT_TRUE(mpCache->AcquireOutline(ha, nullptr, &mUpdates, a));
  ASSERT_TRUE(mpCache->AcquireOutline(hb, nullptr, &mUpdates, b));
  EXPECT_FALSE(Same(ha, hb));
  EXPECT_EQ(mUpdates.GetPendingCount(), 2);
  RunUploads();
  const float* storage = mpCache->GetPageBuffer(Cache::ePool_Outline, 0)->GetStorage();
  EXPECT_EQ(std::memcmp(storage + ha.mSlot * 12, &a, sizeof(a)), 0);
  EXPECT_EQ(std::memcmp(storage + hb.mSlot * 12, &b, sizeof(b)), 0);

  // Releasing one leaves the other findable under the shared hash.
  const Handle kept = hb;
  mpCache->ReleaseOutline(ha);
  Handle again;
  ASSERT_TRUE(mpCache->AcquireOutline(again, nullptr, &mUpdates, b));
  EXPECT_TRUE(Same(again, kept));
  EXPECT_EQ(mpCache->GetReferenceCount(Cache::ePool_Outline, kept), 2);
  ASSERT_TRUE(mpCache->AcquireOutline(ha, nullptr, &mUpdates, a));
  EXPECT_FALSE(Same(ha, kept));
  EXPECT_EQ(mpCache->GetReferenceCount(Cache::ePool_Outline, ha), 1);
  mpCache->ReleaseOutline(ha);
  mpCache->ReleaseOutline(hb);
  mpCache->ReleaseOutline(again);
}

// Handles that name nothing live only become none; a stale copy of a
// released handle cannot free a slot twice.
TEST_F(SharedParameterBlockCacheTest, ReleasingNothingOnlyClearsTheHandle) {
  struct Row {
    Handle handle;
  };
  const Row rows[] = {{{-1, -1}}, {{0, 0}}, {{5, 3}}, {{0, 300}}, {{0, -7}}, {{-1, 2}}};
  for (const Row& row : rows) {
    Handle h = row.handle;
    mpCache->ReleaseTexture(h);
    EXPECT_TRUE(h.IsNone());
  }

  Handle a;
  ASSERT_TRUE(mpCache->AcquireTexture(a, nullptr, &mUpdates, TextureParameterBlock{}));
  const Handle stale = a;
  mpCache->ReleaseTexture(a);
  Handle copy = stale;
  mpCache->ReleaseTexture(copy);                                   // already free: nothing
  Handle x, y;
  TextureParameterBlock k1, k2;
  k1.mDiffuseWidth = 1;
  k2.mDiffuseWidth = 2;
  ASSERT_TRUE(mpCache->AcquireTexture(x, nullptr, &mUpdates, k1));
  ASSERT_TRUE(mpCache->AcquireTexture(y, nullptr, &mUpdates, k2));
  EXPECT_FALSE(Same(x, y));                                        // the slot was on the chain once
  mpCache->ReleaseTexture(x);
  mpCache->ReleaseTexture(y);
}

// A new entry needs its upload: without an update list there is none, and the
// handle is none; an entry that exists needs no upload.
TEST_F(SharedParameterBlockCacheTest, ANewEntryNeedsTheFramesUpdateList) {
  Handle h{0, 0};
  EXPECT_FALSE(mpCache->AcquireOutline(h, nullptr, nullptr, OutlineFromBits(9, 9)));
  EXPECT_TRUE(h.IsNone());
  EXPECT_EQ(mpCache->GetPageCount(Cache::ePool_Outline), 0);

  Handle a, b;
  ASSERT_TRUE(mpCache->AcquireOutline(a, nullptr, &mUpdates, OutlineFromBits(9, 9)));
  ASSERT_TRUE(mpCache->AcquireOutline(b, nullptr, nullptr, OutlineFromBits(9, 9)));
  EXPECT_TRUE(Same(a, b));
  mpCache->ReleaseOutline(a);
  mpCache->ReleaseOutline(b);
}

TEST_F(SharedParameterBlockCacheTest, CreateIsOnceUntilDestroy) {
  EXPECT_FALSE(Cache::Create());
  EXPECT_EQ(Cache::Get(), mpCache);
  Handle h;
  ASSERT_TRUE(mpCache->AcquireMaterial(h, nullptr, &mUpdates, Material(0.5f)));
  RunUploads();
  // Destroying with live entries frees every page (ASan sees a leak else).
  Cache::Destroy();
  EXPECT_EQ(Cache::Get(), nullptr);
  ASSERT_TRUE(Cache::Create());
  mpCache = Cache::Get();
  EXPECT_EQ(mpCache->GetPageCount(Cache::ePool_Material), 0);
}

class SharedParameterBlockCacheFrameTest : public SharedParameterBlockCacheTest,
                                          public testing::WithParamInterface<bool> {};

// Through the frames of the render thread: the upload reaches the page buffer
// when the frame that created the slot runs, and Destroy hands the buffers to
// the deferred release, which deletes them once later frames ran.
TEST_P(SharedParameterBlockCacheFrameTest, UploadsRunWithTheFrameAndPagesGoDeferred) {
  StartThread(GetParam());
  EffectParameterMask mask;
  mask.Set(BufferOutline);
  EffectParameterTable table;
  ASSERT_TRUE(table.Init(mask));
  Handle h;
  const OutlineParameterBlock outline = OutlineFromBits(0x3f800000u, 0x40a00000u);
  ASSERT_TRUE(mpCache->AcquireOutline(h, &table, RenderThread::GetFrameUpdateList(), outline));
  R7EffectParameterBuffer* buffer = mpCache->GetPageBuffer(Cache::ePool_Outline, 0);
  ASSERT_NE(buffer, nullptr);
  table.MarkUsed();
  RenderThread::SubmitFrame();
  RenderThread::WaitForIdle();
  float expected[12];
  CopyOutlineParameters(expected, outline);
  EXPECT_EQ(std::memcmp(buffer->GetStorage(), expected, sizeof(expected)), 0);

  // A second user of the same key queues nothing in the next frame.
  Handle other;
  ASSERT_TRUE(mpCache->AcquireOutline(other, &table, RenderThread::GetFrameUpdateList(), outline));
  EXPECT_EQ(RenderThread::GetFrameUpdateList()->GetPendingCount(), 0);
  mpCache->ReleaseOutline(other);
  mpCache->ReleaseOutline(h);

  Cache::Destroy();
  EXPECT_EQ(R7RenderResource::GetListCount(R7RenderResource::eList_Deferred), 1);  // the page buffer waits for a frame
  RenderThread::SubmitFrame();
  RenderThread::SubmitFrame();
  RenderThread::WaitForIdle();
  EXPECT_EQ(R7RenderResource::GetListCount(R7RenderResource::eList_Deferred), 0);
  ASSERT_TRUE(Cache::Create());
  mpCache = Cache::Get();
}

INSTANTIATE_TEST_SUITE_P(Threads, SharedParameterBlockCacheFrameTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Threaded" : "MainThread";
                         });

}  // namespace

}  // namespace sharedparameterblockcachetest
