// R7Texture: streaming the pixel regions of a loaded texture into its device
// texture, smallest mip first, one asynchronous read at a time.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"
#include "resources/AsyncStreamManager.h"

namespace {

// Frames executed so far. Written by the thread that executes frames; read
// there and, while the render thread is idle, by the main thread.
std::atomic<int32_t> gTextureUpdateCounter{0};

int32_t CompletionListForThisThread() {
  // The render thread runs list 1 after each slot; without one the main
  // thread owns the device and runs list 0.
  return RenderThread::IsMultithreaded() ? 1 : 0;
}

}  // namespace

int32_t R7Texture::GetUpdateCounter() { return gTextureUpdateCounter.load(std::memory_order_relaxed); }
void R7Texture::AdvanceUpdateCounter() { gTextureUpdateCounter.fetch_add(1, std::memory_order_relaxed); }

int32_t R7Texture::GetMemoryCategoryForType(int32_t type) {
  switch (type) {
    case eTxLightmap_V0: case eTxStaticShadowMap: case eTxLightmapHDR: case eTxLightmapHDRScaled:
      return eMemory_LightmapTexture;
    case eTxBumpmap: case eTxNormalMap: case 20: case eTxNormalGlossMap: return eMemory_NormalmapTexture;
    case eTxDetailMap: case eTxSDFDetailMap: return eMemory_DetailTexture;
    case eTxStandard: return eMemory_DiffuseTexture;
    case eTxParticleProperties: return eMemory_ParticleTexture;
    case eTxAmbientOcclusion: return eMemory_AOTexture;
    default: return eMemory_MiscTexture;
  }
}

bool R7Texture::IsMipSkipAllowed(int32_t type) {
  return type != eTxSDFDetailMap && type != eTxEnvMap && type != eTxToonLookup && type != eTxPrefilteredEnvCubeMap;
}

uint32_t R7Texture::GetWantedSurfaceCount() const {
  uint32_t m = mNumMipLevels;
  if (m > 1 && IsMipSkipAllowed(mType)) {
    const uint32_t skip = static_cast<uint32_t>(std::max(RenderDevice::GetTextureQuality(), 0));
    m -= std::min(skip, m - 1);
  }
  return m * static_cast<uint32_t>(FaceCount());
}

void R7Texture::MarkRequested() { mRequestStamp = GetUpdateCounter(); }

void R7Texture::SetPixelStream(Ptr<DataStream> stream) {
  mpPixelStream = std::move(stream);
  // Released after the stream is set or dropped: a thread that sees the flag
  // also sees the stream it names.
  mbHasStreamData.store(mpPixelStream && mRegions.GetSize() > 0, std::memory_order_release);
}

// --- Requests ------------------------------------------------------------------------------------------

bool R7Texture::RequestMipLevels(float n) {
  const float m = std::max(n, 0.0f);
  const uint32_t faces = static_cast<uint32_t>(FaceCount());
  // Clamped before the conversion: a huge or non-finite request is "all".
  const float required = std::min(std::floor(m + 0.5f), 65536.0f);
  const float requested = std::min(std::floor(m + 1.0f), 65536.0f);
  return RequestSurfaces(static_cast<uint32_t>(required) * faces, static_cast<uint32_t>(requested) * faces);
}

bool R7Texture::RequestOptionalMipLevels(float n) {
  const float m = std::min(std::floor(std::max(n, 0.0f) + 0.5f), 65536.0f);
  return RequestSurfaces(0, static_cast<uint32_t>(m) * static_cast<uint32_t>(FaceCount()));
}

bool R7Texture::RequestAllSurfaces() {
  const uint32_t all = mNumMipLevels * static_cast<uint32_t>(FaceCount());
  if (mNumSurfacesLoaded == all) return true;
  return RequestSurfaces(all, all);
}

bool R7Texture::NeedsMoreStreaming() const {
  return mNumSurfacesLoaded < mNumSurfacesRequired ||
         (mNumSurfacesLoaded < mNumSurfacesRequested && mRequestStamp != GetUpdateCounter());
}

bool R7Texture::RequestSurfaces(uint32_t required, uint32_t requested) {
  const uint32_t wanted = GetWantedSurfaceCount();
  const uint32_t loaded = mNumSurfacesLoaded;
  if (loaded >= required && loaded >= requested) return true;
  mNumSurfacesRequired = std::min(std::max(mNumSurfacesRequired, required), wanted);
  mNumSurfacesRequested = std::min(std::max(mNumSurfacesRequested, requested), wanted);
  if (mPendingRead == 0) {
    // Asked this frame: the required surfaces now, the optional ones after it.
    if (NeedsMoreStreaming()) return StreamNext();
    return true;
  }
  if (loaded < mNumSurfacesRequired) {
    if (AsyncStreamManager* streams = AsyncStreamManager::Get()) streams->Reprioritise(mPendingRead, 1, 0.0f);
  }
  return true;
}

// --- Batches -------------------------------------------------------------------------------------------

bool R7Texture::StreamNext() {
  if (!HasStreamData()) return true;
  AsyncStreamManager* streams = AsyncStreamManager::Get();
  if (!streams || mPendingRead != 0) return true;
  const uint32_t faces = static_cast<uint32_t>(FaceCount());
  const uint32_t wanted = GetWantedSurfaceCount();
  const uint32_t loaded = mNumSurfacesLoaded;
  // Never more levels than the surfaces left in the table can fill.
  uint32_t available = loaded;
  for (int32_t i = mRegionsIssued; i < mRegions.GetSize(); ++i) available += static_cast<uint32_t>(mRegions[i].mMipCount);
  const uint32_t target = std::min({wanted, mNumSurfacesRequested + 1, available});
  // Levels counted up, so a cube's first surfaces have a level to land in.
  const uint32_t levels = (target + faces - 1) / faces;
  if (mNumMipLevelsAllocated < levels && !AllocateMipLevels(levels)) return false;

  const uint32_t limit = loaded >= mNumSurfacesRequired ? mNumSurfacesRequested : mNumSurfacesRequired;
  const int32_t first = mRegionsIssued;
  int32_t end = first;
  uint32_t surfaces = loaded;
  uint64_t bytes = 0;
  const int32_t regionCount = mRegions.GetSize();
  while (end < regionCount && surfaces < limit && bytes < kStreamBatchBytes) {
    surfaces += static_cast<uint32_t>(mRegions[end].mMipCount);
    bytes += static_cast<uint64_t>(mRegions[end].mDataSize);
    ++end;
  }
  if (end == first) return true;  // nothing more to read for these targets
  // A region of several surfaces may reach past the levels counted above:
  // every surface of the batch has its level before the read lands.
  uint32_t batchLevels = levels;
  for (int32_t i = first; i < end; ++i) {
    int32_t face = 0, mip = 0;
    if (RegionSurface(mRegions[i], mRegions[i].mMipCount - 1, face, mip))
      batchLevels = std::max(batchLevels, mNumMipLevels - static_cast<uint32_t>(mip));
  }
  if (mNumMipLevelsAllocated < batchLevels && !AllocateMipLevels(batchLevels)) return false;
  mRegionsIssued = end;

  AsyncStreamParams params;
  params.mpStream = mpPixelStream;
  params.mOffset = mStreamOffset;
  params.mSize = static_cast<uint32_t>(bytes);
  params.mCompletionList = static_cast<uint32_t>(CompletionListForThisThread());
  params.mpCallback = &R7Texture::OnStreamReadDone;
  params.mpUserData = this;
  if (loaded < mNumSurfacesRequired) {
    params.mPriority = 1;
    params.mTime = 0.0f;
  } else {
    // Surfaces further beyond the required ones wait longer.
    params.mPriority = 0;
    params.mTime = static_cast<float>(static_cast<int64_t>(loaded) - static_cast<int64_t>(mNumSurfacesRequired) + 1);
  }
  if (end - first == 1 && mRegions[first].mMipCount == 1) {
    // One region of one surface: its bytes go straight into the locked
    // surface when the rows are laid out alike.
    const RegionStreamHeader& r = mRegions[first];
    R7TextureLockRequest request;
    request.mMip = r.mMipIndex;
    request.mFace = r.mFaceIndex;
    request.mbWrite = true;
    if (!mbLocked && LockSurface(mStreamLock, request)) {
      if (mStreamLock.mPitch == r.mPitch) {
        params.mpBuffer = mStreamLock.mpData;
        params.mBufferSize = params.mSize;
      }
    }
  }
  mPendingRead = streams->Read(params);
  if (mPendingRead == 0) {
    // The read could not even start: the texture keeps what it has.
    if (mbLocked) UnlockSurface(mStreamLock);
    SetPixelStream(nullptr);
  }
  return true;
}

void R7Texture::OnStreamReadDone(const AsyncStreamCompletion& completion) {
  static_cast<R7Texture*>(completion.mParams.mpUserData)->StreamReadDone(completion);
}

void R7Texture::StreamReadDone(const AsyncStreamCompletion& completion) {
  mPendingRead = 0;
  const bool inPlace = mbLocked;  // a one-region read landed in the locked surface
  const bool ok = completion.mStatus == eAsyncStream_Done && completion.mBytesProcessed == completion.mParams.mSize &&
                  completion.mParams.mpBuffer != nullptr;
  if (!ok) {
    // The texture keeps what it has and streams no more.
    if (inPlace) UnlockSurface(mStreamLock);
    SetPixelStream(nullptr);
    mRegionsIssued = mRegionsDone;
    return;
  }
  const uint8_t* source = static_cast<const uint8_t*>(completion.mParams.mpBuffer);
  for (int32_t i = mRegionsDone; i < mRegionsIssued; ++i) {
    const RegionStreamHeader& r = mRegions[i];
    for (int32_t k = 0; k < r.mMipCount; ++k) {
      // The table was checked at load: each surface's stored bytes follow
      // the one before it, and together they are the region's.
      int32_t face = 0, mip = 0;
      const bool inChain = RegionSurface(r, k, face, mip);
      uint32_t pitch = 0;
      const uint64_t size = inChain ? StoredSurfaceSize(mip, pitch) : 0;
      if (!inPlace) {
        R7TextureLockRequest request;
        request.mMip = mip;
        request.mFace = face;
        request.mbWrite = true;
        if (!inChain || !LockSurface(mStreamLock, request)) {
          // A region for a surface that is not there (a table out of
          // order): stop here with what arrived.
          mRegionsDone = mRegionsIssued = i;
          SetPixelStream(nullptr);
          return;
        }
      }
      if (mStreamLock.mPitch == 0 || static_cast<uint32_t>(mStreamLock.mPitch) == pitch) {
        if (!inPlace) std::memcpy(mStreamLock.mpData, source, static_cast<size_t>(size));
      } else {
        const size_t rowBytes = std::min<size_t>(
            (static_cast<size_t>(mStreamLock.mBitsPerBlock) * static_cast<size_t>(mStreamLock.mBlocksPerRow) + 7) / 8,
            static_cast<size_t>(pitch));
        for (int32_t row = 0; row < mStreamLock.mRows; ++row)
          std::memcpy(mStreamLock.mpData + static_cast<size_t>(row) * static_cast<size_t>(mStreamLock.mPitch),
                      source + static_cast<size_t>(row) * static_cast<size_t>(pitch), rowBytes);
      }
      mNumSurfacesLoaded += static_cast<uint32_t>(mStreamLock.mSurfaceCount);
      mStreamOffset += size;
      source += size;
      UnlockSurface(mStreamLock);
    }
  }
  mRegionsDone = mRegionsIssued;
  if (NeedsMoreStreaming()) {
    StreamNext();
  } else if (mNumSurfacesLoaded >= GetWantedSurfaceCount()) {
    SetPixelStream(nullptr);  // complete
  }
}

void R7Texture::ContinueStreaming() {
  if (mPendingRead != 0) return;
  if (NeedsMoreStreaming()) StreamNext();
}

void R7Texture::FinishPendingRead() {
  AsyncStreamManager* streams = AsyncStreamManager::Get();
  while (streams && mPendingRead != 0) {
    const uint32_t pending = mPendingRead;
    streams->Wait(pending);
    if (mPendingRead == pending) mPendingRead = 0;  // a stale handle must not keep us here
  }
}

void R7Texture::EnsureLoaded() {
  // Off the render thread the surface counters are the render thread's until
  // it is idle: only the published flag is read before waiting.
  if (!HasStreamData()) return;
  if (RenderThread::IsRenderContextThread() && GetWantedSurfaceCount() == mNumSurfacesLoaded) return;
  RenderThread::WaitForIdle();
  if (!HasStreamData() || GetWantedSurfaceCount() == mNumSurfacesLoaded) return;
  if (RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList()) updates->RemoveResourceUpdate(this);
  const uint32_t all = mNumMipLevels * static_cast<uint32_t>(FaceCount());
  if (mNumSurfacesLoaded != all) RequestSurfaces(all, all);
  // Each completion issues the next batch until everything wanted is in.
  FinishPendingRead();
}

bool R7Texture::EnsureLoadedAndValid() {
  EnsureLoaded();
  return mpDeviceTexture != nullptr || mpDeviceSurface != nullptr;
}
