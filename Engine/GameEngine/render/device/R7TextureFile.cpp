// R7Texture: the "d3dtx" file (reading, writing, the region table's checks)
// and the texture's type descriptions.
#include <algorithm>
#include <cstring>
#include <utility>

#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "render/device/FrameCapture.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"

namespace {

// One surface's row of blocks and its byte size as a writer stores them: the
// row rounded up to a multiple of 4 bytes.
struct RegionGeometry {
  uint32_t mRowBytes = 0;   // bytes of a row that carry pixels
  uint32_t mPitch = 0;
  uint32_t mRows = 0;
  // 64 bits, because a large surface can pass 32: 16384 pixels a row at 128 bits each make a pitch
  // of 262144, and 16384 such rows are 2^32 bytes.
  uint64_t mDataSize = 0;
};

// Both ValidateRegions (through StoredSurfaceSize) and Write take their sizes from here, so a
// change to the rounding changes which files load as well as what is written. For a 5x5 surface in
// 4x4 blocks of 64 bits: 2 blocks per row, 2 rows, 16 bytes per row, 32 bytes in all.
RegionGeometry ComputeRegionGeometry(int32_t format, uint32_t width, uint32_t height, int32_t mip) {
  const SurfaceFormatInfo g = GetSurfaceFormatInfo(format);
  int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  GetMipSize(w, h, mip);
  RegionGeometry r;
  // A block that is only partly covered is stored whole, so both divisions round up.
  const uint32_t blocksPerRow = static_cast<uint32_t>((w + g.mBlockWidth - 1) / g.mBlockWidth);
  r.mRows = static_cast<uint32_t>((h + g.mBlockHeight - 1) / g.mBlockHeight);
  r.mRowBytes = (static_cast<uint32_t>(g.mBitsPerBlock) * blocksPerRow + 7) / 8;
  // Adding 3 and clearing the low two bits rounds up to a multiple of 4: 15 becomes 16, and 16
  // stays 16.
  r.mPitch = (r.mRowBytes + 3) & ~3u;
  r.mDataSize = static_cast<uint64_t>(r.mPitch) * r.mRows;
  return r;
}

// One auxiliary record: its type as a 64-bit Symbol, then its bytes (a
// 32-bit size first). A size beyond the bytes left fails the record.
bool SerializeAuxiliary(MetaStream* stream, R7Texture::AuxiliaryData& aux) {
  // The same calls serve both directions. When writing, the size is the buffer's own; when
  // reading, the value from the file replaces it and is checked before it is used.
  stream->SerializeSymbol(&aux.mType);
  uint32_t size = static_cast<uint32_t>(aux.mData.GetSize());
  stream->SerializeUInt32(&size);
  if (stream->GetMode() == MetaStream::eMode_Write) {
    if (size > 0) stream->WriteData(aux.mData.GetData(), size);
    return true;
  }
  const uint64_t pos = stream->GetPos(), total = stream->GetSize();
  // The position is compared with the total first, since total - pos is unsigned and would wrap to
  // a huge allowance. The upper limit keeps the cast to int32_t below from turning negative.
  if (stream->HasReadFault() || size > 0x7FFFFFFFu || pos > total || size > total - pos) return false;
  // The buffer gets its size here and its bytes from the ReadData below. A refusal matters only if
  // there are bytes to hold: an empty record still succeeds.
  if (!aux.mData.SetData(static_cast<int32_t>(size), nullptr)) return size == 0;
  return size == 0 || stream->ReadData(aux.mData.GetData(), size) == size;
}

}  // namespace

// --- The region table's checks ----------------------------------------------------------------

bool R7Texture::RegionSurface(const RegionStreamHeader& region, int32_t k, int32_t& face, int32_t& mip) const {
  // Held in 64 bits so that an unsigned mip count from a file cannot turn negative and the
  // products below cannot overflow, even before the count has been checked.
  const int64_t faces = FaceCount(), mips = mNumMipLevels;
  if (region.mFaceIndex < 0 || region.mFaceIndex >= faces || region.mMipIndex < 0 || region.mMipIndex >= mips || k < 0)
    return false;
  // The surface's place in stream order, where the smallest mip comes first. In a cube of 4 mips,
  // a region at mip 3, face 2 with k = 5 gives (4 - 1 - 3) * 6 + 2 + 5 = 7, which turns back into
  // mip 3 - 7 / 6 = 2 and face 7 % 6 = 1: the region has run on from one mip into the next larger
  // one.
  const int64_t surface = (mips - 1 - region.mMipIndex) * faces + region.mFaceIndex + k;
  if (surface >= mips * faces) return false;
  mip = static_cast<int32_t>(mips - 1 - surface / faces);
  face = static_cast<int32_t>(surface % faces);
  return true;
}

uint64_t R7Texture::StoredSurfaceSize(int32_t mip, uint32_t& pitch) const {
  const RegionGeometry g = ComputeRegionGeometry(mSurfaceFormat, mWidth, mHeight, mip);
  pitch = g.mPitch;
  return g.mDataSize;
}

// Every size, pitch and index of the table later drives a copy or a read
// straight into a locked surface, so a table that does not match the
// description the file gives is refused as a whole. A region may hold
// several surfaces: its size is then theirs together.
bool R7Texture::ValidateRegions(int32_t totalDataSize) const {
  const int32_t regions = mRegions.GetSize();
  // Without regions there is no table to compare with the description, so the checks on format,
  // size and mip count below are not applied.
  if (regions == 0) return true;
  if (totalDataSize < 0) return false;
  // FaceCount answers 1 for every layout but the cube, so any other layout would be measured as if
  // it were 2D.
  if (mTextureLayout != eTextureLayout_2D && mTextureLayout != eTextureLayout_Cube) return false;
  // A format without bits would give rows of zero bytes, and the table would then be compared with
  // sizes of zero.
  if (GetSurfaceFormatInfo(mSurfaceFormat).mBitsPerBlock == 0) return false;
  // Limiting the sizes first makes the casts to int32_t below lossless and keeps the byte sums far
  // from overflowing.
  if (mWidth == 0 || mHeight == 0 || mWidth > kMaxDimension || mHeight > kMaxDimension) return false;
  const uint32_t chain = static_cast<uint32_t>(GetMipLevelCount(mSurfaceFormat, static_cast<int32_t>(mWidth),
                                                                static_cast<int32_t>(mHeight)));
  if (mNumMipLevels == 0 || mNumMipLevels > chain) return false;
  // The most surfaces the table may name in total: a cube of 9 mips has 54.
  const int64_t surfacesInChain = static_cast<int64_t>(mNumMipLevels) * FaceCount();
  int64_t surfaces = 0;
  uint64_t sum = 0;
  for (const RegionStreamHeader& r : mRegions) {
    // Counted before the surfaces are walked: no table makes more than the
    // chain's surfaces of work.
    if (r.mMipCount < 1) return false;
    surfaces += r.mMipCount;
    if (surfaces > surfacesInChain) return false;
    // Adds up the surfaces the region runs through. For a 4x4 ARGB8 texture, one region holding
    // all 3 mips starts at mip 2 and must give 4 + 16 + 64 = 84 bytes, with a pitch of 4.
    uint64_t bytes = 0;
    for (int32_t k = 0; k < r.mMipCount; ++k) {
      int32_t face = 0, mip = 0;
      if (!RegionSurface(r, k, face, mip)) return false;
      uint32_t pitch = 0;
      bytes += StoredSurfaceSize(mip, pitch);
      // The header has room for one pitch, that of the region's first surface. The sign is tested
      // before the cast, which would turn a negative pitch into a large positive one.
      if (k == 0 && (r.mPitch < 0 || static_cast<uint32_t>(r.mPitch) != pitch)) return false;
    }
    if (r.mDataSize < 0 || static_cast<uint64_t>(r.mDataSize) != bytes) return false;
    sum += bytes;
  }
  // The data section may hold more bytes than the regions name, but not fewer: regions of 1000
  // bytes pass with a total of 1200 and fail with 900.
  return sum <= static_cast<uint64_t>(totalDataSize);
}

// --- Reading ------------------------------------------------------------------------------------------

int32_t R7Texture::Read(MetaStream* stream) {
  // The description has to come first: the memory category needs mType, and ValidateRegions needs
  // the format, layout, size and mip count.
  int32_t result = Meta::SerializeMembers(this, GetTypeDescription<R7Texture>(), nullptr, stream);
  if (result != eMetaOpResult_Succeeded) return result;
  StreamHeader header;
  stream->SerializeInt32(&header.mRegionCount);
  stream->SerializeInt32(&header.mAuxDataCount);
  stream->SerializeInt32(&header.mTotalDataSize);
  SetMemoryCategory(GetMemoryCategoryForType(mType));
  if (stream->HasReadFault() || header.mRegionCount < 0) return eMetaOpResult_Failed;
  // Five int32 per header: a count the main section cannot hold is refused
  // before anything is allocated for it.
  if (static_cast<uint64_t>(header.mRegionCount) * 20 > stream->GetSize()) return eMetaOpResult_Failed;
  // A texture read again forgets the stream of its earlier file first.
  SetPixelStream(nullptr);
  mRegions.ClearElements();
  if (header.mRegionCount > 0 && !mRegions.AllocateElements(header.mRegionCount)) return eMetaOpResult_OutOfMemory;
  for (RegionStreamHeader& r : mRegions) {
    stream->SerializeInt32(&r.mFaceIndex);
    stream->SerializeInt32(&r.mMipIndex);
    stream->SerializeInt32(&r.mMipCount);
    stream->SerializeInt32(&r.mDataSize);
    stream->SerializeInt32(&r.mPitch);
    // This has to happen before ValidateRegions, which refuses a count below 1.
    if (r.mMipCount == 0) r.mMipCount = 1;
  }
  mAuxiliaryData.clear();
  // A count of zero or less means that no block follows; Write opens the block only when it has
  // records.
  if (header.mAuxDataCount > 0) {
    stream->BeginBlock();
    // The count itself is not checked against the file. A count that is too high ends the loop at
    // the first record that cannot be read.
    for (int32_t i = 0; i < header.mAuxDataCount && !stream->HasReadFault(); ++i) {
      AuxiliaryData aux;
      if (!SerializeAuxiliary(stream, aux)) {
        result = eMetaOpResult_Failed;
        // Leaves the loop instead of returning, so that EndBlock still closes the block before the
        // failure is reported.
        break;
      }
      mAuxiliaryData.push_back(aux);
    }
    stream->EndBlock();
    if (result != eMetaOpResult_Succeeded) return result;
  }
  if (stream->HasReadFault() || !ValidateRegions(header.mTotalDataSize)) {
    // The refused table is emptied, so that no later step can take a size or an index from it.
    mRegions.ClearElements();
    return eMetaOpResult_Failed;
  }
  // Progress starts again from the first region, because the counts and the offset of an earlier
  // file do not apply to the new stream.
  mStreamOffset = 0;
  mRegionsDone = mRegionsIssued = 0;
  Ptr<DataStream> pixels;
  if (stream->BeginDataSection()) {
    if (header.mTotalDataSize > 0) pixels = stream->ReadSubStream(static_cast<uint64_t>(header.mTotalDataSize));
    stream->EndDataSection();
  }
  // The pixel bytes the table names must be in the file: a size made up
  // would otherwise have the device allocate surfaces no read can fill.
  if (header.mTotalDataSize > 0 && (!pixels || pixels->GetSize() != static_cast<uint64_t>(header.mTotalDataSize))) {
    mRegions.ClearElements();
    return eMetaOpResult_Failed;
  }
  // Comes last because it publishes HasStreamData, which other threads read: the region table and
  // the progress counters must be final by then. With no pixel data the pointer is null.
  SetPixelStream(std::move(pixels));
  return eMetaOpResult_Succeeded;
}

// --- Writing ------------------------------------------------------------------------------------------

int32_t R7Texture::Write(MetaStream* stream) {
  // The pixels written below are read back from the texture's surfaces, not from the file it came
  // from, so everything wanted must have arrived first.
  EnsureLoaded();
  mVersion = 5;
  // Without the full mip chain allocated there are no surfaces to read for the larger mips. The
  // test stands before the first byte goes to the stream, so giving up here leaves nothing half
  // written.
  if (mNumMipLevelsAllocated < mNumMipLevels) return eMetaOpResult_NotHandled;
  int32_t result = Meta::SerializeMembers(this, GetTypeDescription<R7Texture>(), nullptr, stream);
  if (result != eMetaOpResult_Succeeded) return result;

  const uint64_t headerPos = stream->GetPos();
  const uint32_t faces = static_cast<uint32_t>(FaceCount());
  StreamHeader header;
  // One region per surface, with the number fixed before the first pass. Both passes of
  // writeHeaders must cover exactly the same bytes: 12 for the counts and 20 per region, so 12 +
  // 54 * 20 = 1092 for a cube of 9 mips.
  std::vector<RegionStreamHeader> regions(mNumMipLevels * faces);
  auto writeHeaders = [&] {
    stream->SerializeInt32(&header.mRegionCount);
    stream->SerializeInt32(&header.mAuxDataCount);
    stream->SerializeInt32(&header.mTotalDataSize);
    for (RegionStreamHeader& r : regions) {
      stream->SerializeInt32(&r.mFaceIndex);
      stream->SerializeInt32(&r.mMipIndex);
      stream->SerializeInt32(&r.mMipCount);
      stream->SerializeInt32(&r.mDataSize);
      stream->SerializeInt32(&r.mPitch);
    }
  };
  writeHeaders();  // placeholders, filled once the pixels are written

  if (!mAuxiliaryData.empty()) {
    stream->BeginBlock();
    // Too late for the placeholder headers already in the stream; the second writeHeaders stores
    // this count, and Read needs it to know that a block follows.
    header.mAuxDataCount = static_cast<int32_t>(mAuxiliaryData.size());
    for (AuxiliaryData& aux : mAuxiliaryData) SerializeAuxiliary(stream, aux);
    stream->EndBlock();
  }

  static const uint8_t kZeros[4] = {};
  if (stream->BeginDataSection()) {
    // Smallest mip first, then the faces in order: the order RegionSurface counts in and streaming
    // reads in.
    for (int32_t mip = static_cast<int32_t>(mNumMipLevels) - 1; mip >= 0; --mip) {
      for (uint32_t face = 0; face < faces; ++face) {
        R7TextureLock lock;
        R7TextureLockRequest request;
        request.mMip = mip;
        request.mFace = static_cast<int32_t>(face);
        // The request's format stays at -1, the texture's own, so the rows match the geometry
        // computed from mSurfaceFormat.
        request.mbRead = true;
        const RegionGeometry g = ComputeRegionGeometry(mSurfaceFormat, mWidth, mHeight, mip);
        RegionStreamHeader& r = regions[static_cast<size_t>(header.mRegionCount)];
        r = RegionStreamHeader{static_cast<int32_t>(face), mip, 1, static_cast<int32_t>(g.mDataSize),
                               static_cast<int32_t>(g.mPitch)};
        ++header.mRegionCount;
        header.mTotalDataSize += r.mDataSize;
        if (!LockSurface(lock, request)) {
          // A surface that cannot be read still takes its place: zeros.
          for (uint64_t i = 0; i < g.mDataSize; i += 4) stream->WriteData(kZeros, 4);
          // Nothing was locked, so UnlockSurface is skipped. The region keeps its full size, and
          // the offsets of the regions after it stay right.
          continue;
        }
        // The device may space its rows differently from the file. If the pitches agree the
        // surface goes out in one piece, otherwise row by row.
        if (lock.mPitch == 0 || static_cast<uint32_t>(lock.mPitch) == g.mPitch) {
          stream->WriteData(lock.mpData, static_cast<uint32_t>(g.mDataSize));
        } else {
          const uint32_t rowBytes =
              (static_cast<uint32_t>(lock.mBitsPerBlock) * static_cast<uint32_t>(lock.mBlocksPerRow) + 7) / 8;
          for (int32_t row = 0; row < lock.mRows; ++row) {
            stream->WriteData(lock.mpData + static_cast<size_t>(row) * static_cast<size_t>(lock.mPitch), rowBytes);
            // Fills the row up to the stored pitch with zeros instead of whatever lies behind the
            // pixels in the locked memory: 15 bytes of pixels get 1 byte of padding.
            for (uint32_t pad = rowBytes; pad < g.mPitch; ++pad) stream->WriteData(kZeros, 1);
          }
        }
        UnlockSurface(lock);
      }
    }
    stream->EndDataSection();
  }

  // The end is kept so that the position can return there after the headers are filled in;
  // otherwise whatever is written next would land on top of the region table.
  const uint64_t end = stream->GetPos();
  stream->SetPos(headerPos);
  writeHeaders();
  stream->SetPos(end);
  return eMetaOpResult_Succeeded;
}

// --- Operations of the type description ------------------------------------------------------

int32_t R7Texture::OnSerialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pStream) {
  auto* texture = static_cast<R7Texture*>(pObj);
  auto* stream = static_cast<MetaStream*>(pStream);
  if (stream->GetMode() == MetaStream::eMode_Write) return texture->Write(stream);
  if (stream->GetMode() == MetaStream::eMode_Read) return texture->Read(stream);
  // Any other stream mode leaves the texture untouched and counts as success.
  return eMetaOpResult_Succeeded;
}

// Runs the default step for the members first and asks for pixels only if that succeeded. The
// queued request names the full mip count, as kind 1 (RequestMipLevels) or, during a capture, kind
// 2 (RequestAllSurfaces). Without an update list nothing is queued and the result is still
// success.
int32_t R7Texture::OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  const int32_t result = Meta::PostSerializeMembers(pObj, d, m, pStream);
  if (!Meta::IsSuccess(result)) return result;
  auto* texture = static_cast<R7Texture*>(pObj);
  auto* stream = static_cast<MetaStream*>(pStream);
  // A file of version 0 waits until a draw asks for it.
  if (stream->GetMode() == MetaStream::eMode_Read && texture->mVersion != 0 && texture->HasStreamData() &&
      texture->GetWantedSurfaceCount() != texture->mNumSurfacesLoaded) {
    // Capture mode asks for every surface, finished once its frame is done,
    // so that a captured picture does not depend on how far streaming got.
    if (RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList())
      updates->QueueUpdate(texture, FrameCapture::IsActive() ? 2 : 1, static_cast<float>(texture->mNumMipLevels));
  }
  return eMetaOpResult_Succeeded;
}

namespace {

int32_t TextureSetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pObj || !pName) return eMetaOpResult_Failed;
  static_cast<R7Texture*>(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}

int32_t TextureGetLength(void*, MetaClassDescription*, MetaMemberDescription*, void* pLength) {
  if (pLength) *static_cast<float*>(pLength) = -1.0f;
  return eMetaOpResult_Succeeded;
}

int32_t TextureAddToChore(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

// The pixels are counted by the render-memory counters; the cache counts
// only the texture object itself against main memory.
int32_t TextureAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t result = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (pRecord) static_cast<HandleObjectInfo*>(pRecord)->SetSizeKB(sizeof(R7Texture));
  return result;
}

// Turns streaming into a blocking load: on return, everything wanted has been loaded, or the
// streaming has ended.
int32_t TextureLoadDependants(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  static_cast<R7Texture*>(pObj)->EnsureLoaded();
  return eMetaOpResult_Succeeded;
}

// Goes through the Destroy of the render-resource base instead of a plain delete; the caller must
// not use the pointer afterwards.
int32_t TextureDelete(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  R7RenderResource::Destroy(static_cast<R7Texture*>(pObj));
  return eMetaOpResult_Succeeded;
}

// Unlike the name and length operations above, this one does not test its pointers: both the
// texture and the result must be given.
int32_t TextureVideoMemorySize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pSize) {
  *static_cast<uint32_t*>(pSize) = static_cast<R7Texture*>(pObj)->GetSize();
  return eMetaOpResult_Succeeded;
}

}  // namespace

// --- Type descriptions --------------------------------------------------------------------------------

void MetaBuilder<R7Texture>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "d3dtx";
  d.AddFlags(eMetaClassFlag_VideoMemory);
  // One slot for each Add below; another operation needs a larger array.
  static MetaOperationDescription sOps[9];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_SetObjectName, &TextureSetObjectName);
  ops.Add(eMetaOp_GetLength, &TextureGetLength);
  ops.Add(eMetaOp_AddToChore, &TextureAddToChore);
  ops.Add(eMetaOp_AddToCache, &TextureAddToCache);
  ops.Add(eMetaOp_LoadDependantResources, &TextureLoadDependants);
  ops.Add(eMetaOp_Serialize, &R7Texture::OnSerialize);
  ops.Add(eMetaOp_PostSerialize, &R7Texture::OnPostSerialize);
  ops.Add(eMetaOp_DeleteObject, &TextureDelete);
  ops.Add(eMetaOp_GetVideoMemorySize, &TextureVideoMemorySize);

  // The stored order of the file's main section.
  static MetaMemberDescription sMembers[30];
  // The array must have room for every Add below, 29 at present, including the members that are
  // not stored.
  MetaMemberList<R7Texture> members(d, sMembers);
  members.Add("mVersion", &R7Texture::mVersion);
  members.Add("mSamplerState", &R7Texture::mSamplerState);
  members.Add("mPlatform", &R7Texture::mPlatform);
  members.Add("mName", &R7Texture::mName);
  members.Add("mImportName", &R7Texture::mImportName);
  members.Add("mImportScale", &R7Texture::mImportScale);
  members.Add("mImportSpecularPower", &R7Texture::mImportSpecularPower);
  members.Add("mToolProps", &R7Texture::mToolProps);
  members.Add("mNumMipLevels", &R7Texture::mNumMipLevels);
  members.Add("mWidth", &R7Texture::mWidth);
  members.Add("mHeight", &R7Texture::mHeight);
  members.Add("mSurfaceFormat", &R7Texture::mSurfaceFormat);
  members.Add("mTextureLayout", &R7Texture::mTextureLayout);
  members.Add("mSurfaceGamma", &R7Texture::mSurfaceGamma);
  members.Add("mResourceUsage", &R7Texture::mResourceUsage);
  members.Add("mType", &R7Texture::mType);
  members.Add("mNormalMapFormat", &R7Texture::mNormalMapFormat);
  members.Add("mSpecularGlossExponent", &R7Texture::mSpecularGlossExponent);
  members.Add("mHDRLightmapScale", &R7Texture::mHDRLightmapScale);
  members.Add("mToonGradientCutoff", &R7Texture::mToonGradientCutoff);
  members.Add("mAlphaMode", &R7Texture::mAlphaMode);
  members.Add("mColorMode", &R7Texture::mColorMode);
  members.Add("mUVOffset", &R7Texture::mUVOffset);
  members.Add("mUVScale", &R7Texture::mUVScale);
  members.Add("mToonRegions", &R7Texture::mToonRegions);
  // These four describe what this run has allocated, asked for and loaded. They are listed but
  // kept out of the file, since a stored value would claim surfaces that a freshly loaded texture
  // does not hold.
  members.Add("mNumMipLevelsAllocated", &R7Texture::mNumMipLevelsAllocated, eMetaMemberFlag_NotSerialized);
  members.Add("mNumSurfacesRequested", &R7Texture::mNumSurfacesRequested, eMetaMemberFlag_NotSerialized);
  members.Add("mNumSurfacesRequired", &R7Texture::mNumSurfacesRequired, eMetaMemberFlag_NotSerialized);
  members.Add("mNumSurfacesLoaded", &R7Texture::mNumSurfacesLoaded, eMetaMemberFlag_NotSerialized);
}

// Read and Write handle these three counts field by field and do not go through this description,
// so a change to the struct has to be made in all three places.
void MetaBuilder<R7Texture::StreamHeader>::BuildTypeDescription(MetaClassDescription& d) {
  using T = R7Texture::StreamHeader;
  static MetaMemberDescription sMembers[3];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mRegionCount", &T::mRegionCount);
  members.Add("mAuxDataCount", &T::mAuxDataCount);
  members.Add("mTotalDataSize", &T::mTotalDataSize);
}

// Five int32_t members, 20 bytes in the file. Read relies on that number when it tests the region
// count against the size of the stream.
void MetaBuilder<R7Texture::RegionStreamHeader>::BuildTypeDescription(MetaClassDescription& d) {
  using T = R7Texture::RegionStreamHeader;
  static MetaMemberDescription sMembers[5];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mFaceIndex", &T::mFaceIndex);
  members.Add("mMipIndex", &T::mMipIndex);
  members.Add("mMipCount", &T::mMipCount);
  members.Add("mDataSize", &T::mDataSize);
  members.Add("mPitch", &T::mPitch);
}

// SerializeAuxiliary stores these members by hand, in this order, with the size ahead of the
// bytes.
void MetaBuilder<R7Texture::AuxiliaryData>::BuildTypeDescription(MetaClassDescription& d) {
  using T = R7Texture::AuxiliaryData;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mType", &T::mType);
  members.Add("mData", &T::mData);
}

// The counterparts of the extern declarations in the header, placed in the file that defines the
// BuildTypeDescription functions.
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<R7Texture>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Handle<R7Texture>>())
