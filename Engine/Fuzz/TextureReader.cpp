// Feeds arbitrary bytes to the texture reader ("d3dtx"), as the main and
// data sections of a well-formed binary meta stream whose version table
// matches the running types (the first two bytes of an input say how many of
// the rest are the main section), then streams every texture the reader
// accepts on the recording device: a few mips, then the rest, then writes it
// back. A region table that does not match its description must be refused,
// so no copy or read into a locked surface may leave its memory (run under
// the address sanitizer), and a texture that streams must never ask the
// device for more levels than its file can fill.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/Thread.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamBuffer.h"
#include "FuzzSeeds.h"
#include "FuzzDevice.h"

namespace {

// A texture of the given shape with every surface filled.
R7Texture* MakeTexture(int32_t layout, int32_t format, uint16_t width, uint16_t height, uint16_t mips) {
  auto* t = new R7Texture;
  R7TextureCreateParams p;
  p.mLayout = layout;
  p.mFormat = format;
  p.mWidth = width;
  p.mHeight = height;
  p.mMipCount = mips;
  if (t->Create(p)) {
    for (int32_t face = 0; face < t->GetFaceCount(); ++face) {
      for (uint32_t mip = 0; mip < t->mNumMipLevels; ++mip) {
        R7TextureLock lock;
        R7TextureLockRequest request;
        request.mMip = static_cast<int32_t>(mip);
        request.mFace = face;
        request.mbWrite = true;
        if (!t->LockSurface(lock, request)) continue;
        for (int32_t i = 0; i < lock.mRows * lock.mPitch; ++i) lock.mpData[i] = static_cast<uint8_t>(i * 7 + mip);
        t->UnlockSurface(lock);
      }
    }
  }
  return t;
}

// A written texture as an input of main and data sections.
std::vector<uint8_t> SeedOf(R7Texture* texture) {
  std::vector<uint8_t> out = FuzzMainAndDataSeed(texture, GetTypeDescription<R7Texture>(), "seed.d3dtx");
  R7RenderResource::Delete(texture);
  return out;
}

const MetaVersionTable& Versions() {
  static const MetaVersionTable sVersions = [] {
    R7Texture* t = MakeTexture(eTextureLayout_2D, eSurface_ARGB8, 4, 4, 0);
    MetaVersionTable versions = FuzzWriteObject(t, GetTypeDescription<R7Texture>(), "fuzz.d3dtx").mVersions;
    R7RenderResource::Delete(t);
    return versions;
  }();
  return sVersions;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartStreamingRecordingDevice();
  return {SeedOf(MakeTexture(eTextureLayout_2D, eSurface_ARGB8, 16, 8, 0)),
          SeedOf(MakeTexture(eTextureLayout_Cube, eSurface_A8, 4, 4, 2)),
          SeedOf(MakeTexture(eTextureLayout_2D, eSurface_DXT1, 16, 16, 0)),
          SeedOf(MakeTexture(eTextureLayout_2D, eSurface_L8, 5, 3, 0))};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!FuzzStartStreamingRecordingDevice() || size < 2 || size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzMainAndDataStream(data, size, Versions());

  auto* texture = new R7Texture;
  int32_t result = 0;
  // Loaded inside a frame, whose upload list then asks for every mip.
  const bool framed = RenderThread::BeginFrame();
  {
    MetaStream reader;
    Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.d3dtx"), bytes.data(), bytes.size());
    if (reader.Open(input, MetaStream::eMode_Read, 0))
      result = Meta::SerializeObject(texture, GetTypeDescription<R7Texture>(), nullptr, &reader);
    reader.Close();
  }
  if (framed) RenderThread::SubmitFrame();
  if (Meta::IsSuccess(result)) {
    texture->MarkRequested();
    texture->RequestMipLevels(2.5f);
    FuzzPumpTextureReads(*texture);
    R7Texture::AdvanceUpdateCounter();
    texture->ContinueStreaming();
    FuzzPumpTextureReads(*texture);
    texture->RequestAllSurfaces();
    FuzzPumpTextureReads(*texture);
    MetaStream writer;
    if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz-out.d3dtx")), 0))
      Meta::SerializeObject(texture, GetTypeDescription<R7Texture>(), nullptr, &writer);
    writer.CloseToDataStream();
  }
  // The pixel stream reads `bytes`: the texture goes before them.
  R7RenderResource::Delete(texture);
  // The recording device logs every call; a long run would keep them all.
  if (D3D9Shim::Recording* recording = D3D9Shim::GetRecording(RenderDevice::GetDevice())) recording->TakeLog();
  return 0;
}
