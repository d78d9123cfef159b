// Texture files ("d3dtx") and their streaming, on the recording device: the
// stored layout, the checks of the region table, the streaming counts and
// what a texture keeps when a read fails. Every file is made here by
// creating a texture, filling its surfaces through locks and writing it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "MemoryLocation.h"
#include "core/LinearHeap.h"
#include "RenderDeviceTestSupport.h"
#include "handles/Handle.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaStream.h"
#include "platform/base/JobMemory.h"
#include "render/device/EffectBindingCache.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7Effect.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/scene/RenderDrawState.h"
#include "render/scene/RenderInst.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamBuffer.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace rendertest;
using typetest::Bytes;

// The bytes of one surface: distinct per mip, face and position.
uint8_t PatternByte(int32_t mip, int32_t face, size_t i) { return static_cast<uint8_t>(mip * 37 + face * 11 + i * 3 + 1); }

bool Fill(R7Texture& t) {
  for (int32_t face = 0; face < t.GetFaceCount(); ++face) {
    for (uint32_t mip = 0; mip < t.mNumMipLevels; ++mip) {
      R7TextureLock lock;
      R7TextureLockRequest request;
      request.mMip = static_cast<int32_t>(mip);
      request.mFace = face;
      request.mbWrite = true;
      if (!t.LockSurface(lock, request)) return false;
      for (int32_t row = 0; row < lock.mRows; ++row) {
        const size_t rowBytes = (static_cast<size_t>(lock.mBitsPerBlock) * lock.mBlocksPerRow + 7) / 8;
        for (size_t i = 0; i < rowBytes; ++i)
          lock.mpData[static_cast<size_t>(row) * lock.mPitch + i] =
              PatternByte(static_cast<int32_t>(mip), face, static_cast<size_t>(row) * rowBytes + i);
      }
      t.UnlockSurface(lock);
    }
  }
  return true;
}

bool Make(R7Texture& t, int32_t layout, int32_t format, uint16_t w, uint16_t h, uint16_t mips) {
  R7TextureCreateParams p;
  p.mLayout = layout;
  p.mFormat = format;
  p.mWidth = w;
  p.mHeight = h;
  p.mMipCount = mips;
  return t.Create(p) && Fill(t);
}

// Whether every surface holds its pattern (surfaces below `fromMip` only).
void ExpectPattern(R7Texture& t, uint32_t fromMip = 0) {
  for (int32_t face = 0; face < t.GetFaceCount(); ++face) {
    for (uint32_t mip = fromMip; mip < t.mNumMipLevels; ++mip) {
      R7TextureLock lock;
      R7TextureLockRequest request;
      request.mMip = static_cast<int32_t>(mip);
      request.mFace = face;
      request.mbRead = true;
      ASSERT_TRUE(t.LockSurface(lock, request)) << "mip " << mip << " face " << face;
      const size_t rowBytes = (static_cast<size_t>(lock.mBitsPerBlock) * lock.mBlocksPerRow + 7) / 8;
      int32_t wrong = 0;
      for (int32_t row = 0; row < lock.mRows; ++row)
        for (size_t i = 0; i < rowBytes; ++i)
          wrong += lock.mpData[static_cast<size_t>(row) * lock.mPitch + i] !=
                   PatternByte(static_cast<int32_t>(mip), face, static_cast<size_t>(row) * rowBytes + i);
      EXPECT_EQ(wrong, 0) << "mip " << mip << " face " << face;
      t.UnlockSurface(lock);
    }
  }
}

Bytes Write(R7Texture& t) {
  int32_t result = -1;
  Ptr<DataStream> out = typetest::WriteBinary(t, &result);
  EXPECT_EQ(result, 1);
  return typetest::StreamBytes(out);
}

// The stream reads bytes that outlive the texture's window over them.
int32_t Read(const Bytes& bytes, R7Texture& t) {
  return typetest::ReadBinary(CreateBufferStream(Symbol("test.d3dtx"), const_cast<uint8_t*>(bytes.data()), bytes.size()),
                              t);
}

Bytes Ints(std::initializer_list<int32_t> values) {
  typetest::Expect e;
  for (int32_t v : values) e.U32(static_cast<uint32_t>(v));
  return e.b;
}

// Where `what` first occurs in `bytes`, or npos.
size_t Find(const Bytes& bytes, const Bytes& what) {
  if (what.empty() || bytes.size() < what.size()) return std::string::npos;
  for (size_t i = 0; i + what.size() <= bytes.size(); ++i)
    if (std::memcmp(&bytes[i], what.data(), what.size()) == 0) return i;
  return std::string::npos;
}

// Runs the main thread's stream completions until the texture has no read in flight.
void Pump(R7Texture& t) {
  for (int32_t i = 0; i < 20000 && t.IsReadPending(); ++i) {
    AsyncStreamManager::Get()->ProcessCompletions(0);
    if (t.IsReadPending()) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  ASSERT_FALSE(t.IsReadPending());
}

class R7TextureTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    JobMemory::Create();
    AsyncStreamManager::Create();
  }
  void TearDown() override {
    RenderDevice::SetTextureQuality(0);
    AsyncStreamManager::Destroy();
    JobMemory::Destroy();
    DeviceFixture::TearDown();
  }
};

// A cube with 3 mips writes 18 regions, smallest mip first and faces in
// order within a mip, each a whole surface with rows padded to 4 bytes.
TEST_F(R7TextureTest, CubeFileLayoutAndStreamingBack) {
  ASSERT_TRUE(Create());
  R7Texture cube;
  ASSERT_TRUE(Make(cube, eTextureLayout_Cube, eSurface_ARGB8, 4, 4, 3));
  const Bytes file = Write(cube);
  EXPECT_EQ(cube.mVersion, 5);

  typetest::Expect expected;
  expected.b = Ints({18, 0, 6 * (4 + 16 + 64)});
  Bytes pixels;
  for (int32_t mip = 2; mip >= 0; --mip) {
    const int32_t side = 4 >> mip, size = side * side * 4;
    for (int32_t face = 0; face < 6; ++face) {
      const Bytes header = Ints({face, mip, 1, size, side * 4});
      expected.b.insert(expected.b.end(), header.begin(), header.end());
      for (int32_t i = 0; i < size; ++i) pixels.push_back(PatternByte(mip, face, static_cast<size_t>(i)));
    }
  }
  EXPECT_NE(Find(file, expected.b), std::string::npos) << "stream header and region table";
  EXPECT_NE(Find(file, pixels), std::string::npos) << "pixel bytes in region order";

  R7Texture back;
  ASSERT_EQ(Read(file, back), 1);
  EXPECT_EQ(back.mVersion, 5);
  EXPECT_EQ(back.mTextureLayout, eTextureLayout_Cube);
  EXPECT_EQ(back.mRegions.GetSize(), 18);
  EXPECT_TRUE(back.HasStreamData());
  EXPECT_EQ(back.GetDeviceTexture(), nullptr);
  EXPECT_EQ(back.mNumSurfacesLoaded + back.mNumMipLevelsAllocated + back.mNumSurfacesRequired, 0u);
  EXPECT_EQ(back.GetMemoryCategory(), R7RenderResource::eMemory_DiffuseTexture);

  back.MarkRequested();
  EXPECT_TRUE(back.RequestAllSurfaces());
  Pump(back);
  EXPECT_EQ(back.mNumSurfacesLoaded, 18u);
  EXPECT_EQ(back.mNumMipLevelsAllocated, 3u);
  EXPECT_FALSE(back.HasStreamData()) << "a complete texture drops its pixel stream";
  ExpectPattern(back);
}

// Other formats, odd sizes (rows that need padding) and partial chains
// come back byte for byte.
TEST_F(R7TextureTest, FormatsAndPartialChainsRoundTrip) {
  ASSERT_TRUE(Create());
  const struct {
    int32_t layout, format;
    uint16_t w, h, mips;
    int32_t regions, total;
  } cases[] = {
      {eTextureLayout_2D, eSurface_DXT1, 64, 32, 0, 4, 1024 + 256 + 64 + 16},  // the chain stops at 8x4
      {eTextureLayout_2D, eSurface_DXT1, 64, 64, 3, 3, 2048 + 512 + 128},
      {eTextureLayout_2D, eSurface_DXT5, 16, 16, 0, 3, 256 + 64 + 16},
      {eTextureLayout_2D, eSurface_L8, 5, 3, 0, 2, 8 * 3 + 4},  // rows of 5 bytes stored as 8
      {eTextureLayout_Cube, eSurface_A8, 8, 8, 2, 12, 6 * (64 + 16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.w << "x" << c.h << " mips " << c.mips);
    R7Texture t;
    ASSERT_TRUE(Make(t, c.layout, c.format, c.w, c.h, c.mips));
    const Bytes file = Write(t);
    R7Texture back;
    ASSERT_EQ(Read(file, back), 1);
    EXPECT_EQ(back.mRegions.GetSize(), c.regions);
    int32_t total = 0;
    for (const auto& r : back.mRegions) total += r.mDataSize;
    EXPECT_EQ(total, c.total);
    back.EnsureLoaded();
    EXPECT_EQ(back.mNumSurfacesLoaded, static_cast<uint32_t>(c.regions));
    ExpectPattern(back);
  }
}

TEST_F(R7TextureTest, WantedSurfacesFollowTheQualitySkip) {
  const struct {
    uint32_t mips;
    int32_t layout, type, quality;
    uint32_t wanted;
  } cases[] = {
      {5, eTextureLayout_2D, eTxStandard, 2, 3},
      {5, eTextureLayout_2D, eTxStandard, 9, 1},  // a single mip is never skipped
      {5, eTextureLayout_Cube, eTxStandard, 0, 30},
      {5, eTextureLayout_Cube, eTxNormalMap, 1, 24},
      {5, eTextureLayout_2D, eTxEnvMap, 2, 5},     // no skip for these types
      {5, eTextureLayout_2D, eTxSDFDetailMap, 2, 5},
      {5, eTextureLayout_2D, eTxToonLookup, 2, 5},
      {5, eTextureLayout_2D, eTxPrefilteredEnvCubeMap, 2, 5},
      {1, eTextureLayout_2D, eTxStandard, 3, 1},
      {5, eTextureLayout_2D, eTxStandard, -4, 5},  // negative qualities skip nothing
  };
  for (const auto& c : cases) {
    R7Texture t;
    t.mNumMipLevels = c.mips;
    t.mTextureLayout = c.layout;
    t.mType = c.type;
    RenderDevice::SetTextureQuality(c.quality);
    EXPECT_EQ(t.GetWantedSurfaceCount(), c.wanted) << c.mips << " mips, type " << c.type << ", quality " << c.quality;
  }
}

TEST_F(R7TextureTest, MipRequestsBecomeSurfaceTargets) {
  const struct {
    int32_t layout;
    float n;
    bool optional;
    uint32_t required, requested;
  } cases[] = {
      {eTextureLayout_2D, 2.3f, false, 2, 3},  {eTextureLayout_2D, 2.7f, false, 3, 3},
      {eTextureLayout_2D, -1.0f, false, 0, 1}, {eTextureLayout_2D, 9.0f, false, 5, 5},  // never past the wanted count
      {eTextureLayout_Cube, 1.2f, false, 6, 12}, {eTextureLayout_2D, 2.3f, true, 0, 2},
      {eTextureLayout_2D, 2.7f, true, 0, 3},
  };
  for (const auto& c : cases) {
    R7Texture t;
    t.mNumMipLevels = 5;
    t.mTextureLayout = c.layout;
    EXPECT_TRUE(c.optional ? t.RequestOptionalMipLevels(c.n) : t.RequestMipLevels(c.n));
    EXPECT_EQ(t.mNumSurfacesRequired, c.required) << c.n;
    EXPECT_EQ(t.mNumSurfacesRequested, c.requested) << c.n;
  }
  // Targets only grow.
  R7Texture t;
  t.mNumMipLevels = 5;
  t.RequestMipLevels(3.0f);
  t.RequestMipLevels(1.0f);
  EXPECT_EQ(t.mNumSurfacesRequired, 3u);
  EXPECT_EQ(t.mNumSurfacesRequested, 4u);
}

// 256x256 ARGB8 with 9 mips: 4, 16, 64, 256, 1024, 4096, 16384, 65536 and
// 262144 bytes from the smallest mip up.
TEST_F(R7TextureTest, RequiredNowOptionalAfterTheFrameInBatchesOf64K) {
  ASSERT_TRUE(Create());
  R7Texture source;
  ASSERT_TRUE(Make(source, eTextureLayout_2D, eSurface_ARGB8, 256, 256, 0));
  const Bytes file = Write(source);
  R7Texture t;
  ASSERT_EQ(Read(file, t), 1);

  t.MarkRequested();
  ASSERT_TRUE(t.RequestMipLevels(2.3f));  // 2 required, 3 requested
  EXPECT_EQ(t.GetRegionsIssued(), 2);
  EXPECT_EQ(t.mNumMipLevelsAllocated, 4u) << "room for one surface past the requested ones";
  Pump(t);
  EXPECT_EQ(t.mNumSurfacesLoaded, 2u) << "the optional surface waits for the frame to end";

  // Locking a mip that is not allocated answers nothing.
  R7TextureLock lock;
  R7TextureLockRequest mip0;
  mip0.mbWrite = true;
  EXPECT_FALSE(t.LockSurface(lock, mip0));
  EXPECT_EQ(lock.mpData, nullptr);
  EXPECT_EQ(lock.mMip, -1);

  R7Texture::AdvanceUpdateCounter();
  t.ContinueStreaming();
  Pump(t);
  EXPECT_EQ(t.mNumSurfacesLoaded, 3u);

  // Everything: one batch up to the region that reaches 65536 bytes
  // (mips 5 to 1), then mip 0 alone.
  ASSERT_TRUE(t.RequestAllSurfaces());
  EXPECT_EQ(t.GetRegionsIssued(), 8);
  Pump(t);
  EXPECT_EQ(t.mNumSurfacesLoaded, 9u);
  EXPECT_EQ(t.GetRegionsIssued(), 9);
  ExpectPattern(t);
}

// A copy is a device copy of the source, in its own format with every mip
// (the rest of a streamed source read in first); assigning replaces what a
// texture held. An array of textures moves its elements by copying them.
TEST_F(R7TextureTest, CopiesAreDeviceCopiesAndArraysOfTexturesMoveByCopying) {
  ASSERT_TRUE(Create());
  const int32_t liveBefore = R7RenderResource::GetListCount(0);
  R7Texture source;
  ASSERT_TRUE(Make(source, eTextureLayout_2D, eSurface_ARGB8, 16, 8, 0));  // 4 mips, down to 2x1
  source.mName = "page";
  source.mAlphaMode = eTxAlphaBlend;
  {
    R7Texture copy(source);
    EXPECT_EQ(R7RenderResource::GetListCount(0), liveBefore + 2) << "a resource of its own";
    ASSERT_NE(copy.GetDeviceTexture(), nullptr);
    EXPECT_NE(copy.GetDeviceTexture(), source.GetDeviceTexture());
    EXPECT_EQ(copy.mWidth, 16u);
    EXPECT_EQ(copy.mHeight, 8u);
    EXPECT_EQ(copy.mSurfaceFormat, eSurface_ARGB8);
    EXPECT_EQ(copy.mNumMipLevels, 4u);
    EXPECT_EQ(copy.mNumSurfacesLoaded, 4u);
    EXPECT_EQ(copy.mName, String("page"));
    EXPECT_EQ(copy.mAlphaMode, eTxAlphaBlend);
    ExpectPattern(copy);

    R7Texture other;
    ASSERT_TRUE(Make(other, eTextureLayout_2D, eSurface_L8, 4, 4, 1));
    other = source;
    EXPECT_EQ(other.mWidth, 16u);
    EXPECT_EQ(other.mSurfaceFormat, eSurface_ARGB8);
    ExpectPattern(other);
  }
  EXPECT_EQ(R7RenderResource::GetListCount(0), liveBefore + 1);

  const Bytes file = Write(source);
  R7Texture streamed;
  ASSERT_EQ(Read(file, streamed), 1);
  ASSERT_EQ(streamed.mNumSurfacesLoaded, 0u);
  R7Texture fromFile(streamed);
  EXPECT_EQ(fromFile.mNumMipLevels, 4u);
  EXPECT_EQ(fromFile.mNumSurfacesLoaded, 4u);
  ExpectPattern(fromFile);

  DCArray<R7Texture> pages;
  ASSERT_NE(pages.Add(source), nullptr);
  IDirect3DBaseTexture9* first = pages[0].GetDeviceTexture();
  ASSERT_TRUE(pages.Reserve(pages.mCapacity + 1));  // a new block: the element is copied over
  ASSERT_EQ(pages.GetSize(), 1);
  ASSERT_NE(pages[0].GetDeviceTexture(), nullptr);
  EXPECT_NE(pages[0].GetDeviceTexture(), first);
  ExpectPattern(pages[0]);
}

// A device texture made elsewhere, wrapped: its size, format and levels
// describe the texture, and its surfaces are the texture's mips.
TEST_F(R7TextureTest, AnAttachedDeviceTextureDescribesTheTexture) {
  ASSERT_TRUE(Create());
  IDirect3DTexture9* made = nullptr;
  ASSERT_EQ(RenderDevice::GetDevice()->CreateTexture(32, 16, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made), D3D_OK);
  R7Texture t;
  ASSERT_TRUE(Make(t, eTextureLayout_2D, eSurface_ARGB8, 8, 8, 1));  // its own objects go first
  t.AttachTexture(made);
  made->Release();  // the texture keeps its own reference
  EXPECT_EQ(t.GetDeviceTexture(), made);
  EXPECT_EQ(t.GetDeviceSurface(), nullptr);
  EXPECT_EQ(t.mWidth, 32u);
  EXPECT_EQ(t.mHeight, 16u);
  EXPECT_EQ(t.mSurfaceFormat, eSurface_ARGB8);
  EXPECT_EQ(t.mTextureLayout, eTextureLayout_2D);
  EXPECT_EQ(t.mNumMipLevels, 3u);
  EXPECT_EQ(t.mNumMipLevelsAllocated, 3u);
  EXPECT_EQ(t.mNumSurfacesRequested, 3u);
  EXPECT_EQ(t.mNumSurfacesRequired, 3u);
  EXPECT_EQ(t.mNumSurfacesLoaded, 3u);
  EXPECT_EQ(t.mRenderTargetAccess, 0);
  EXPECT_EQ(t.mResourceUsage, eResourceUsage_Static);
  ASSERT_TRUE(Fill(t));
  ExpectPattern(t);
  IDirect3DSurface9* smallest = t.GetSurface(2, 0);
  ASSERT_NE(smallest, nullptr);
  D3DSURFACE_DESC desc{};
  smallest->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 8u);
  smallest->Release();
  EXPECT_EQ(t.GetSurface(3, 0), nullptr);
}

// A surface the processor cannot lock directly (a render target) is locked
// through a zeroed job-memory block of 16-byte alignment.
TEST_F(R7TextureTest, ABufferedLockTakesItsBlockFromJobMemory) {
  ASSERT_TRUE(Create());
  R7TextureCreateParams params;
  params.mUsage = eResourceUsage_RenderTarget;
  params.mWidth = 4;
  params.mHeight = 4;
  params.mMipCount = 1;
  R7Texture target;
  ASSERT_TRUE(target.Create(params));
  R7TextureLock lock;
  R7TextureLockRequest write;
  write.mbWrite = true;
  ASSERT_TRUE(target.LockSurface(lock, write));
  ASSERT_NE(lock.mpBuffer, nullptr);
  EXPECT_FALSE(lock.mbDirect);
  EXPECT_TRUE(JobMemory::IsInRegion(lock.mpBuffer));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(lock.mpBuffer) % 16, 0u);
  EXPECT_EQ(lock.mpData[0] | lock.mpData[63], 0);
  std::memset(lock.mpData, 0x5A, 64);
  target.UnlockSurface(lock);
  R7TextureLockRequest read;
  read.mbRead = true;
  ASSERT_TRUE(target.LockSurface(lock, read));
  EXPECT_EQ(lock.mpData[0], 0x5A);
  EXPECT_EQ(lock.mpData[63], 0x5A);
  target.UnlockSurface(lock);
}

// A frame's all-surfaces update asks for every surface before the frame
// draws and finishes the read only once the frame is done, so the frame
// itself does not wait for the file.
TEST_F(R7TextureTest, AnAllSurfacesUpdateFinishesItsReadAfterTheFrame) {
  ASSERT_TRUE(Create());
  R7Texture source;
  ASSERT_TRUE(Make(source, eTextureLayout_2D, eSurface_ARGB8, 64, 64, 0));  // 7 mips, one batch
  const Bytes file = Write(source);
  R7Texture t;
  ASSERT_EQ(Read(file, t), 1);
  LinearHeap heap(0x10000);
  RenderFrameUpdateList updates(&heap);
  updates.QueueUpdate(&t, 2, 0.0f);
  uint32_t tallies[2] = {1, 1};
  ASSERT_TRUE(updates.Execute(tallies, 0));
  EXPECT_TRUE(t.IsReadPending()) << "asked for, not waited for";
  EXPECT_EQ(t.mNumSurfacesLoaded, 0u);
  updates.PostExecute(0);
  EXPECT_FALSE(t.IsReadPending());
  EXPECT_EQ(t.mNumSurfacesLoaded, 7u);
  ExpectPattern(t);
}

// Every index and size of the table is checked against the description; a
// table that disagrees fails the load and leaves nothing to stream.
TEST_F(R7TextureTest, RegionTableIsCheckedAtLoad) {
  ASSERT_TRUE(Create());
  R7Texture source;
  ASSERT_TRUE(Make(source, eTextureLayout_2D, eSurface_ARGB8, 8, 8, 0));  // 4 mips: 4, 16, 64, 256 bytes
  const Bytes file = Write(source);
  const Bytes table = Ints({4, 0, 340, 0, 3, 1, 4, 4});
  const size_t at = Find(file, table);
  ASSERT_NE(at, std::string::npos);
  const struct {
    const char* what;
    size_t word;   // int32 index from the stream header
    int32_t value;
    int32_t result;
  } cases[] = {
      {"face beyond the faces", 3, 1, 0},
      {"negative face", 3, -1, 0},
      {"mip beyond the mips", 4, 4, 0},
      {"two surfaces in one region of one surface's size", 5, 2, 0},
      {"a stored 0 surfaces reads as 1", 5, 0, 1},
      {"data size not the surface's", 6, 8, 0},
      {"pitch not the surface's", 7, 8, 0},
      {"sizes beyond the total", 2, 339, 0},
      {"a total beyond the pixel bytes in the file", 2, 400, 0},
      {"more regions than surfaces", 0, 5, 0},
      {"negative region count", 0, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes patched = file;
    std::memcpy(&patched[at + 4 * c.word], &c.value, 4);
    R7Texture t;
    const int32_t result = Read(patched, t);
    EXPECT_EQ(result == 1, c.result == 1) << result;
    EXPECT_EQ(t.HasStreamData(), c.result == 1);
    if (c.result == 1) {
      EXPECT_EQ(t.mRegions[0].mMipCount, 1);
      t.EnsureLoaded();
      ExpectPattern(t);
    }
  }
}

// The file with its region table rewritten: `regions` (five int32 each) in
// place of the `written` ones that start at `table`; the main section's size
// in the stream header follows. The pixel bytes stay as written.
Bytes WithRegions(const Bytes& file, const Bytes& table, int32_t written, const std::vector<Bytes>& regions) {
  const size_t at = Find(file, table);
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return file;
  Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
  const int32_t count = static_cast<int32_t>(regions.size());
  const Bytes counts = Ints({count});
  out.insert(out.end(), counts.begin(), counts.end());
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 4), file.begin() + static_cast<std::ptrdiff_t>(at + 12));
  for (const Bytes& r : regions) out.insert(out.end(), r.begin(), r.end());
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 12 + 20 * static_cast<size_t>(written)), file.end());
  uint32_t mainSize = 0;
  std::memcpy(&mainSize, &out[4], 4);
  mainSize = static_cast<uint32_t>(static_cast<int64_t>(mainSize) + 20 * (count - written));
  std::memcpy(&out[4], &mainSize, 4);
  return out;
}

// A region may hold several surfaces that follow one another in the file's
// order (faces of a mip, then the next larger mip); its bytes are theirs one
// after the other, and each lands in its own surface.
TEST_F(R7TextureTest, ARegionOfSeveralSurfacesStreamsIntoEach) {
  ASSERT_TRUE(Create());
  R7Texture flat, cube;
  ASSERT_TRUE(Make(flat, eTextureLayout_2D, eSurface_ARGB8, 8, 8, 0));   // 4 mips: 4, 16, 64, 256 bytes
  ASSERT_TRUE(Make(cube, eTextureLayout_Cube, eSurface_ARGB8, 4, 4, 3));  // per face 4, 16, 64 bytes
  const Bytes flatFile = Write(flat), cubeFile = Write(cube);
  const Bytes flatTable = Ints({4, 0, 340, 0, 3, 1, 4, 4});
  const Bytes cubeTable = Ints({18, 0, 504, 0, 2, 1, 4, 4});
  const struct {
    const char* what;
    bool cube;
    std::vector<Bytes> regions;
    bool loads;
  } cases[] = {
      {"two mips in one region", false,
       {Ints({0, 3, 1, 4, 4}), Ints({0, 2, 2, 80, 8}), Ints({0, 0, 1, 256, 32})}, true},
      {"the whole chain in one region", false, {Ints({0, 3, 4, 340, 4})}, true},
      {"each mip's faces in one region", true,
       {Ints({0, 2, 6, 24, 4}), Ints({0, 1, 6, 96, 8}), Ints({0, 0, 6, 384, 16})}, true},
      {"regions across mips", true,
       {Ints({0, 2, 4, 16, 4}), Ints({4, 2, 3, 24, 4}), Ints({1, 1, 11, 464, 8})}, true},
      {"more surfaces than the chain", false,
       {Ints({0, 3, 1, 4, 4}), Ints({0, 2, 2, 80, 8}), Ints({0, 0, 2, 256, 32})}, false},
      {"a region past the last surface", false, {Ints({0, 1, 3, 320, 16})}, false},
      {"a size not the surfaces' together", false,
       {Ints({0, 3, 1, 4, 4}), Ints({0, 2, 2, 64, 8}), Ints({0, 0, 1, 256, 32})}, false},
      {"a pitch not the first surface's", false,
       {Ints({0, 3, 1, 4, 4}), Ints({0, 2, 2, 80, 16}), Ints({0, 0, 1, 256, 32})}, false},
      {"a negative surface count", false,
       {Ints({0, 3, 1, 4, 4}), Ints({0, 2, -1, 80, 8}), Ints({0, 0, 1, 256, 32})}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = c.cube ? WithRegions(cubeFile, cubeTable, 18, c.regions)
                              : WithRegions(flatFile, flatTable, 4, c.regions);
    R7Texture t;
    EXPECT_EQ(Read(file, t) == 1, c.loads);
    EXPECT_EQ(t.HasStreamData(), c.loads);
    if (!c.loads) continue;
    t.EnsureLoaded();
    EXPECT_EQ(t.mNumSurfacesLoaded, c.cube ? 18u : 4u);
    ExpectPattern(t);
  }

  // A few mips asked for: the one region reaches into levels beyond them,
  // which are there when its bytes land.
  const Bytes oneRegion = WithRegions(flatFile, flatTable, 4, {Ints({0, 3, 4, 340, 4})});
  R7Texture t;
  ASSERT_EQ(Read(oneRegion, t), 1);
  t.MarkRequested();
  ASSERT_TRUE(t.RequestMipLevels(1.0f));
  Pump(t);
  EXPECT_EQ(t.mNumSurfacesLoaded, 4u);
  EXPECT_EQ(t.mNumMipLevelsAllocated, 4u);
  ExpectPattern(t);
}

// A stream whose reads fail past a byte limit (a medium that went away).
class FailingStream : public DataStream {
 public:
  FailingStream(Ptr<DataStream> inner, uint64_t limit) : DataStream(inner->GetResourceAddress()), mpInner(inner), mLimit(limit) {}
  bool Read(DataStreamOp& op) override { return op.mOffset + op.mSize <= mLimit && mpInner->Read(op); }
  bool Write(DataStreamOp&) override { return false; }
  void GetInfo(DataStreamInfo& info) override { mpInner->GetInfo(info); }

 private:
  Ptr<DataStream> mpInner;
  uint64_t mLimit;
};

// The batch whose read fails ends the streaming; the texture keeps the mips
// that arrived and streams no more.
TEST_F(R7TextureTest, FailedReadKeepsWhatArrived) {
  ASSERT_TRUE(Create());
  R7Texture source;
  ASSERT_TRUE(Make(source, eTextureLayout_2D, eSurface_ARGB8, 256, 256, 0));
  const Bytes file = Write(source);
  R7Texture t;
  Ptr<DataStream> bytes = CreateBufferStream(Symbol("test.d3dtx"), const_cast<uint8_t*>(file.data()), file.size());
  ASSERT_EQ(typetest::ReadBinary(Ptr<DataStream>(new FailingStream(bytes, file.size() - 1000)), t), 1);
  t.MarkRequested();
  ASSERT_TRUE(t.RequestAllSurfaces());
  Pump(t);
  EXPECT_EQ(t.mNumSurfacesLoaded, 8u);
  EXPECT_FALSE(t.HasStreamData());
  ExpectPattern(t, 1);
  EXPECT_TRUE(t.RequestAllSurfaces()) << "nothing left to read: no failure";
  EXPECT_FALSE(t.IsReadPending());
}

// Drawing with a texture asks for it in this frame and finishes its read at
// once: the required surfaces are there when it is sampled, and the optional
// ones wait until the frame has gone by.
TEST_F(R7TextureTest, AnEffectThatBindsATextureFinishesItsReadAndAsksForItThisFrame) {
  ASSERT_TRUE(Create());
  R7Texture source;
  ASSERT_TRUE(Make(source, eTextureLayout_2D, eSurface_ARGB8, 256, 256, 0));
  const Bytes file = Write(source);
  R7Texture t;
  ASSERT_EQ(Read(file, t), 1);
  ASSERT_TRUE(t.RequestMipLevels(2.3f));  // 2 required, 3 requested, asked in no frame yet
  ASSERT_TRUE(t.IsReadPending());

  EffectParameterMask needed;
  needed.Set(Sampler_sDiffuseMap);
  R7HlslEffect_D3D effect(eEffect_SceneSimple_Texture, 0, 0, needed);
  R7HlslEffect_D3D::Pass* pass = effect.AppendPass();
  ASSERT_NE(pass, nullptr);
  pass->mPixelConstants[Sampler_sDiffuseMap] = {0, 1};
  pass->mNeededParameters = needed;
  EffectParameterTable table;
  ASSERT_TRUE(table.Init(needed));
  table.SetTexture(Sampler_sDiffuseMap, &t);
  LinearHeap heap;
  RenderInst inst;
  ASSERT_TRUE(inst.mChain.Push(&heap, &table));
  EffectBindingCache cache;
  RenderDrawContext context;
  context.mpBindingCache = &cache;
  effect.BeginPass(0);
  cache.ClearBindings();
  effect.Draw(inst, context);
  effect.End();

  EXPECT_FALSE(t.IsReadPending()) << "the read was finished before the draw";
  EXPECT_EQ(t.mNumSurfacesLoaded, 2u);
  t.ContinueStreaming();
  EXPECT_FALSE(t.IsReadPending()) << "asked for in this frame: the optional surface waits";
  R7Texture::AdvanceUpdateCounter();
  t.ContinueStreaming();
  Pump(t);
  EXPECT_EQ(t.mNumSurfacesLoaded, 3u);
}

// A loaded file asks for all its mips in the frame being filled; the frame
// streams them. A file of version 0 waits until a draw asks.
TEST_F(R7TextureTest, LoadingQueuesAStreamingRequestUnlessVersion0) {
  ASSERT_TRUE(Create());
  R7Texture source;
  ASSERT_TRUE(Make(source, eTextureLayout_2D, eSurface_DXT1, 32, 32, 0));
  const Bytes file = Write(source);

  ASSERT_TRUE(RenderThread::BeginFrame());
  R7Texture t;
  ASSERT_EQ(Read(file, t), 1);
  EXPECT_EQ(RenderThread::GetFrameUpdateList()->GetUpdateCount(), 1);

  R7Texture old;
  {
    MetaStream reader;
    ASSERT_TRUE(reader.Open(CreateBufferStream(Symbol("old.d3dtx"), const_cast<uint8_t*>(file.data()), file.size()),
                            MetaStream::eMode_Read, 0));
    ASSERT_EQ(R7Texture::OnSerialize(&old, GetTypeDescription<R7Texture>(), nullptr, &reader), 1);
    old.mVersion = 0;
    EXPECT_EQ(R7Texture::OnPostSerialize(&old, GetTypeDescription<R7Texture>(), nullptr, &reader), 1);
  }
  EXPECT_EQ(RenderThread::GetFrameUpdateList()->GetUpdateCount(), 1);
  RenderThread::SubmitFrame();
  Pump(t);
  EXPECT_EQ(t.mNumSurfacesLoaded, t.mNumMipLevels);
  EXPECT_EQ(old.mNumSurfacesLoaded, 0u);
  ExpectPattern(t);
}

// The render thread streams a texture while frames go by.
TEST_F(R7TextureTest, StreamsOnTheRenderThread) {
  ASSERT_TRUE(Create(true));
  R7Texture source;
  ASSERT_TRUE(RenderThread::WaitForIdle());
  ASSERT_TRUE(Make(source, eTextureLayout_2D, eSurface_ARGB8, 256, 256, 0));
  const Bytes file = Write(source);
  R7Texture t;
  ASSERT_TRUE(RenderThread::BeginFrame());
  ASSERT_EQ(Read(file, t), 1);
  RenderThread::SubmitFrame();
  for (int32_t frame = 0; frame < 2000; ++frame) {
    ASSERT_TRUE(RenderThread::WaitForIdle());
    if (t.mNumSurfacesLoaded == 9u && !t.IsReadPending()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(RenderThread::BeginFrame());
    RenderThread::SubmitFrame();
  }
  ASSERT_TRUE(RenderThread::WaitForIdle());
  EXPECT_EQ(t.mNumSurfacesLoaded, 9u);
  ExpectPattern(t);
}

TEST_F(R7TextureTest, CopyingLuminanceIntoAlphaKeepsTheBytes) {
  ASSERT_TRUE(Create());
  R7Texture l8;
  ASSERT_TRUE(Make(l8, eTextureLayout_2D, eSurface_L8, 8, 4, 0));
  l8.mType = eTxLookup;
  R7Texture a8;
  ASSERT_TRUE(a8.CopyFrom(l8, eSurface_A8, 2));
  EXPECT_EQ(a8.mSurfaceFormat, eSurface_A8);
  EXPECT_EQ(a8.mNumMipLevels, 2u);
  EXPECT_EQ(a8.mType, eTxLookup);
  ExpectPattern(a8);
}

}  // namespace

namespace {

// The demo's textures, as texbuild wrote them into the build folder.
TEST_F(R7TextureTest, DemoTexturesLoadWithTheirPixels) {
  ASSERT_TRUE(Create());
  auto load = [](const char* path, R7Texture& t) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << path << " (made by the demo target)";
    EXPECT_EQ(Read(bytes, t), 1) << path;
    t.EnsureLoaded();  // every pixel read while the bytes are here
    return bytes;
  };
  // A texel as 0xAARRGGBB.
  auto texel = [](R7Texture& t, int32_t mip, int32_t x, int32_t y) {
    R7TextureLock lock;
    R7TextureLockRequest request;
    request.mMip = mip;
    request.mbRead = true;
    uint32_t v = 0;
    if (t.LockSurface(lock, request)) {
      std::memcpy(&v, lock.mpData + static_cast<size_t>(y) * lock.mPitch + 4 * x, 4);
      t.UnlockSurface(lock);
    }
    return v;
  };
  R7Texture cursor;
  load("Demo/cursor.d3dtx", cursor);
  EXPECT_EQ(cursor.mWidth, 32u);
  EXPECT_EQ(cursor.mNumMipLevels, 1u);
  EXPECT_EQ(cursor.mAlphaMode, eTxAlphaBlend);
  EXPECT_EQ(cursor.mName, String("cursor.d3dtx"));
  EXPECT_EQ(texel(cursor, 0, 0, 0), 0xFF202020u) << "the outlined tip";
  EXPECT_EQ(texel(cursor, 0, 1, 2), 0xFFFFFFFFu);
  EXPECT_EQ(texel(cursor, 0, 20, 20), 0u) << "clear beside the arrow";

  R7Texture splash;
  load("Demo/splash.d3dtx", splash);
  EXPECT_EQ(splash.mWidth, 256u);
  EXPECT_EQ(splash.mHeight, 128u);
  EXPECT_EQ(splash.mNumMipLevels, 8u);
  EXPECT_EQ(texel(splash, 0, 0, 0), 0xFF1E2A5Au) << "the sky's top colour";
  EXPECT_EQ(texel(splash, 0, 120, 100), 0xFFF2D27Au) << "the lit window";
  // The smallest mip is the box-filtered mean: neither sky nor wall alone.
  const uint32_t smallest = texel(splash, 7, 0, 0);
  EXPECT_NE(smallest, texel(splash, 0, 0, 0));
  EXPECT_EQ(smallest >> 24, 0xFFu);
}

}  // namespace

namespace {

using rendertest::MemoryLocation;

// A "Texture Quality" change unloads the textures nobody holds, so they
// load again at the new level; a held one stays.
TEST_F(R7TextureTest, TextureQualityChangeReloadsUnusedTextures) {
  ASSERT_TRUE(Create());
  R7Texture source;
  ASSERT_TRUE(Make(source, eTextureLayout_2D, eSurface_ARGB8, 256, 256, 0));
  ResourceLogicalLocation::CreateMaster();
  HandleTable::CreateHandleTable();
  ObjectCacheManager::Create();
  {
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("textures"), 0,
                     Ptr<ResourceLogicalLocation>(new MemoryLocation("wall.d3dtx", Write(source))));
    Handle<R7Texture> wall;
    wall.SetObject(Symbol("wall.d3dtx"));
    ASSERT_NE(wall.Get(), nullptr);
    wall->EnsureLoaded();
    EXPECT_EQ(wall->mNumSurfacesLoaded, 9u);
    // The cache counts the object; the pixels count as render memory.
    EXPECT_EQ(wall.GetHandleObjectInfo()->mSizeKB, (sizeof(R7Texture) + 1023) / 1024);
    EXPECT_EQ(wall->GetSize(), 349524u);

    RenderDevice::SetTextureQuality(2);
    EXPECT_FALSE(wall.IsLoadedFlag()) << "unloaded at the change";
    ASSERT_NE(wall.Get(), nullptr);
    wall->EnsureLoaded();
    EXPECT_EQ(wall->mNumSurfacesLoaded, 7u) << "the two top mips left out";

    HandleLock<R7Texture> held(wall);
    RenderDevice::SetTextureQuality(0);
    EXPECT_TRUE(wall.IsLoadedFlag()) << "a locked texture stays";
  }
  ObjectCacheManager::Get()->Shutdown();
  HandleTable::DestroyHandleTable();
  ResourceLogicalLocation::ShutdownAll();
  // Unloaded textures are deleted by the frames after them.
  for (int32_t frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(RenderThread::BeginFrame());
    RenderThread::SubmitFrame();
  }
}

}  // namespace

namespace {

IDirect3D9* MakeGLObject(HWND window) { return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kGL, window); }

// Every mip of a texture one solid colour of its own (DXT1: blocks whose two
// end colours are equal), so a level read back names the mip it holds.
uint32_t MipColour(uint32_t mip) { return 0xFF000000u | (mip * 0x1F) << 16 | (0xF8u - mip * 0x10) << 8 | 0x40u; }
uint16_t To565(uint32_t c) {
  return static_cast<uint16_t>(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
}
// The colour a mip reads back as: DXT1 keeps 5, 6 and 5 bits.
uint32_t StoredColour(int32_t format, uint32_t mip) {
  const uint32_t c = MipColour(mip);
  if (format != eSurface_DXT1) return c;
  const uint16_t v = To565(c);
  const uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
  return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}
// Channels within 2 levels: decoders round 5- and 6-bit values differently.
bool NearColour(uint32_t a, uint32_t b) {
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const int32_t d = static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF);
    if (d > 2 || d < -2) return false;
  }
  return true;
}
void FillSolid(R7Texture& t) {
  for (uint32_t mip = 0; mip < t.mNumMipLevels; ++mip) {
    R7TextureLock lock;
    R7TextureLockRequest request;
    request.mMip = static_cast<int32_t>(mip);
    request.mbWrite = true;
    if (!t.LockSurface(lock, request)) continue;
    for (int32_t row = 0; row < lock.mRows; ++row) {
      for (int32_t b = 0; b < lock.mBlocksPerRow; ++b) {
        uint8_t* p = lock.mpData + static_cast<size_t>(row) * lock.mPitch;
        if (t.mSurfaceFormat == eSurface_DXT1) {
          const uint16_t c = To565(MipColour(mip));
          const uint8_t block[8] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 8), 0, 0, 0, 0};
          std::memcpy(p + 8 * b, block, 8);
        } else {
          const uint32_t c = MipColour(mip);
          std::memcpy(p + 4 * b, &c, 4);
        }
      }
    }
    t.UnlockSurface(lock);
  }
}

struct GLStreamCase {
  int32_t mFormat = eSurface_ARGB8;
  Bytes mFile;
  R7Texture* mpTexture = nullptr;
  std::vector<uint32_t> mLevelColours;  // the top-left texel of each allocated level, 0xAARRGGBB
};

// On the render thread, which owns the GL context.
void MakeAndWrite(void* p) {
  auto& c = *static_cast<GLStreamCase*>(p);
  R7Texture source;
  R7TextureCreateParams params;
  params.mFormat = c.mFormat;
  params.mWidth = params.mHeight = 64;
  if (!source.Create(params)) return;
  FillSolid(source);
  c.mFile = Write(source);
}
void ReadLevels(void* p) {
  auto& c = *static_cast<GLStreamCase*>(p);
  c.mLevelColours.clear();
  R7Texture& t = *c.mpTexture;
  for (uint32_t mip = t.mNumMipLevels - t.mNumMipLevelsAllocated; mip < t.mNumMipLevels; ++mip) {
    IDirect3DSurface9* surface = t.GetSurface(static_cast<int32_t>(mip), 0);
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    const bool ok = surface && D3D9Shim::ReadSurfaceRGBA(surface, rgba, w, h);
    if (surface) surface->Release();
    c.mLevelColours.push_back(ok ? (uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2])
                                 : 0u);
  }
}
void RequestTwoMips(void* p) {
  R7Texture& t = *static_cast<GLStreamCase*>(p)->mpTexture;
  t.MarkRequested();
  t.RequestMipLevels(2.0f);  // 2 required now, a third after the frame
  t.FinishPendingRead();
}

// ARGB8 and DXT1 textures stream into GL device textures smallest mip first:
// the required mips at once, the device texture growing (its levels copied
// on the device) until every mip holds its own colour.
TEST_F(R7TextureTest, StreamsIntoGLTextures) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "GL is not driven under the thread sanitizer";
#endif
  RenderDevice::SetDirect3DMaker(&MakeGLObject);
  StartThread(true);
  if (!RenderDevice::CreateDevice(0)) {
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0) FAIL() << "no GL device on CI: " << D3D9Shim::LastError();
    GTEST_SKIP() << "no GL device: " << D3D9Shim::LastError();
  }
  ASSERT_FALSE(D3D9Shim::IsRecording(RenderDevice::GetDevice()));
  for (int32_t format : {eSurface_ARGB8, eSurface_DXT1}) {
    SCOPED_TRACE(testing::Message() << "format " << format);
    GLStreamCase c;
    c.mFormat = format;
    RenderThread::RunOnRenderThread(&MakeAndWrite, &c);
    ASSERT_FALSE(c.mFile.empty());
    R7Texture t;
    c.mpTexture = &t;
    ASSERT_EQ(Read(c.mFile, t), 1);
    if (RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList()) updates->RemoveResourceUpdate(&t);
    const uint32_t mips = t.mNumMipLevels;

    RenderThread::RunOnRenderThread(&RequestTwoMips, &c);
    EXPECT_EQ(t.mNumSurfacesLoaded, 2u);
    RenderThread::RunOnRenderThread(&ReadLevels, &c);
    ASSERT_EQ(c.mLevelColours.size(), 4u) << "room for the requested mip and one more";
    EXPECT_TRUE(NearColour(c.mLevelColours[2], StoredColour(format, mips - 2))) << "the two smallest mips arrived";
    EXPECT_TRUE(NearColour(c.mLevelColours[3], StoredColour(format, mips - 1)));

    // Frames go by: the texture asks for everything and completes.
    for (int32_t frame = 0; frame < 200 && t.mNumSurfacesLoaded < mips; ++frame) {
      ASSERT_TRUE(RenderThread::BeginFrame());
      RenderThread::GetFrameUpdateList()->QueueUpdate(&t, 2, 0.0f);
      RenderThread::SubmitFrame();
      RenderThread::WaitForIdle();
    }
    EXPECT_EQ(t.mNumSurfacesLoaded, mips);
    RenderThread::RunOnRenderThread(&ReadLevels, &c);
    ASSERT_EQ(c.mLevelColours.size(), mips);
    for (uint32_t mip = 0; mip < mips; ++mip)
      EXPECT_TRUE(NearColour(c.mLevelColours[mip], StoredColour(format, mip))) << std::hex << c.mLevelColours[mip] << " mip " << mip;
    RenderThread::RunOnRenderThread([](void* p) { static_cast<R7Texture*>(p)->FreeDeviceObjects(); }, &t);
  }
}

}  // namespace
