// A 1024 x 1024 ARGB8 texture with all its mips, on the recording device:
// loaded through the object cache from a file held in memory and streamed to
// completion (the description read, the pixel regions read asynchronously
// into the device texture), against the same pixel bytes locked and copied
// straight into a new device texture's levels, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchServices.h"
#include "D3D9/D3D9Shim.h"
#include "handles/Handle.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/JobMemory.h"
#include "platform/base/Thread.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamBuffer.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"
#include "types/EngineTypeRegistration.h"

namespace {

// Files held in memory, addressed as the folder "/bench/".
class MemoryLocation : public ResourceConcreteLocation {
 public:
  MemoryLocation()
      : ResourceConcreteLocation(Symbol("bench")),
        mAddress(Symbol(ResourceAddress::NormalizeFolderPath(String("/bench/"))), eResourceAddressScheme_File) {}
  void Add(const char* name, std::vector<uint8_t> bytes) { mFiles.push_back({String(name), std::move(bytes)}); }

  // A null mask accepts every file. The result is true even when nothing matches, so callers have
  // to look at the set.
  bool GetResourceNames(Set<Symbol>& out, const String* mask) override {
    for (const File& f : mFiles)
      if (!mask || mask->WildcardMatch(f.mName)) out.insert(Symbol(f.mName));
    return true;
  }
  ResourceAddress GetAddress() override { return mAddress; }
  bool HasResource(const Symbol& name) override { return Find(name) != nullptr; }
  // Known names are readable and nothing more, unknown ones get 0. This agrees with the overrides
  // that refuse to change access, delete or create, which keeps the file the same for every
  // iteration.
  uint32_t GetResourceAccess(const Symbol& name) override { return Find(name) ? uint32_t(eResourceAccess_Read) : 0u; }
  bool SetResourceAccess(const Symbol&, uint32_t) override { return false; }
  bool MakeResourceWritable(const Symbol&) override { return false; }
  bool GetResourceInfo(const Symbol&, ResourceInfo&) override { return false; }
  String GetResourceNameString(const Symbol& name) override { return Find(name) ? Find(name)->mName : String(); }
  // The access and mode arguments are ignored. The stream is made from a pointer to the stored
  // bytes, and an unknown name gives a null stream.
  Ptr<DataStream> OpenStream(const Symbol& name, uint32_t, uint32_t) override {
    File* f = Find(name);
    return f ? CreateBufferStream(Symbol(f->mName), f->mBytes.data(), f->mBytes.size()) : nullptr;
  }
  bool DeleteResource(const Symbol&) override { return false; }
  Ptr<DataStream> CreateStream(const String&, uint32_t) override { return nullptr; }

 private:
  struct File {
    String mName;
    std::vector<uint8_t> mBytes;
  };
  // A linear search by symbol, so the first of two files with the same name wins. The pointer
  // leads into mFiles, and a later Add may reallocate the vector and leave it dangling.
  File* Find(const Symbol& name) {
    for (File& f : mFiles)
      if (Symbol(f.mName) == name) return &f;
    return nullptr;
  }
  ResourceAddress mAddress;
  std::vector<File> mFiles;
};

constexpr uint16_t kSide = 1024;

// Only the sides are set here, everything else keeps its default. The callers therefore take the
// number of levels from the created texture.
R7TextureCreateParams Params() {
  R7TextureCreateParams p;
  p.mWidth = p.mHeight = kSide;
  return p;
}

// One run's device, the services the cache needs, the texture file in
// memory and each level's pixel bytes (mip 0 first, rows of 4 x side bytes).
struct TextureSetUp {
  benchsupport::DeviceScope mDevice{&benchsupport::MakeRecordingObject, 64, 64};
  benchsupport::Made mStreams{AsyncStreamManager::Create() != nullptr, &AsyncStreamManager::Destroy};
  benchsupport::EngineServices mServices;
  std::vector<std::vector<uint8_t>> mLevels;
  // Declared last because its initialiser runs Make(), which fills mLevels and needs the device
  // and services. Members are initialised in declaration order, so one moved below this would not
  // exist yet when Make() used it. If the device is not ready, Make() is not run.
  bool mbReady = mDevice.IsReady() && Make();

  bool Make();
};

bool TextureSetUp::Make() {
  auto* texture = new R7Texture;
  if (!texture->Create(Params())) return false;
  for (uint32_t mip = 0; mip < texture->mNumMipLevels; ++mip) {
    R7TextureLock lock;
    R7TextureLockRequest request;
    request.mMip = static_cast<int32_t>(mip);
    request.mbWrite = true;
    if (!texture->LockSurface(lock, request)) return false;
    // Tightly packed, four bytes a pixel: 1024 x 1024 x 4 = 4,194,304 bytes for mip 0 and a
    // quarter of that for mip 1.
    std::vector<uint8_t> level(static_cast<size_t>(lock.mRows) * lock.mBlocksPerRow * 4);
    // A repeatable pattern that wraps at 256 and differs between neighbouring mips: byte 20 of mip
    // 1 is 20 * 13 + 1 = 261, stored as 5.
    for (size_t i = 0; i < level.size(); ++i) level[i] = static_cast<uint8_t>(i * 13 + mip);
    // Copied row by row because the locked surface steps by its pitch, which may exceed the row's
    // own bytes. Row 2 of mip 0 starts at byte 8192 of the packed level but at 2 * mPitch in the
    // surface.
    for (int32_t row = 0; row < lock.mRows; ++row)
      std::memcpy(lock.mpData + static_cast<size_t>(row) * lock.mPitch,
                  level.data() + static_cast<size_t>(row) * lock.mBlocksPerRow * 4,
                  static_cast<size_t>(lock.mBlocksPerRow) * 4);
    texture->UnlockSurface(lock);
    // Pushed in mip order, so the index in mLevels is the mip number; the direct upload relies on
    // that.
    mLevels.push_back(std::move(level));
  }
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("bench.d3dtx")), 0) ||
      Meta::SerializeObject(texture, GetTypeDescription<R7Texture>(), nullptr, &writer) != 1)
    return false;
  Ptr<DataStream> written = writer.CloseToDataStream();
  std::vector<uint8_t> bytes(written->GetSize());
  DataStreamOp op;
  op.mpBuffer = bytes.data();
  op.mSize = static_cast<uint32_t>(bytes.size());
  if (!written->Read(op)) return false;
  // The texture served only to produce the file. From here on the benchmarks use the serialized
  // bytes and mLevels.
  R7RenderResource::Delete(texture);

  auto* folder = new MemoryLocation;
  folder->Add("bench.d3dtx", std::move(bytes));
  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  // Attaching the folder to the master location lets a handle find the texture by its bare name.
  master->AddChild(Symbol("bench"), 0, Ptr<ResourceLogicalLocation>(folder));
  return true;
}

// A frame, so textures destroyed before it are deleted.
void RunFrame() {
  // A frame is submitted only if it could be begun.
  if (RenderThread::BeginFrame()) RenderThread::SubmitFrame();
}

void BM_TextureLoadAndStream(benchmark::State& state) {
  // Built before the timed loop, so making the pattern and writing the file are not measured.
  const TextureSetUp setUp;
  if (!setUp.mbReady) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    Handle<R7Texture> handle;
    handle.SetObject(Symbol("bench.d3dtx"));
    R7Texture* texture = handle.Get();
    if (!texture) {
      state.SkipWithError("the texture did not load");
      return;
    }
    texture->EnsureLoaded();
    // Every mip must have arrived, otherwise a partly streamed texture would pass for a fast load.
    if (texture->mNumSurfacesLoaded != texture->mNumMipLevels) {
      state.SkipWithError("the texture did not stream");
      return;
    }
    benchmark::DoNotOptimize(texture->GetDeviceTexture());
    // Unloading makes the next iteration read the file again instead of finding the cached object.
    // The handle is then cleared before the frame runs, so the texture's deletion falls within the
    // iteration that loaded it.
    ObjectCacheManager::Get()->UnloadObject(handle);
    handle = Handle<R7Texture>();
    RunFrame();
  }
}
// The argument only labels the run, since neither benchmark reads it; the size comes from kSide
// through Params().
BENCHMARK(BM_TextureLoadAndStream)->Arg(kSide)->Unit(benchmark::kMillisecond);

void BM_TextureUploadDirect(benchmark::State& state) {
  const TextureSetUp setUp;
  if (!setUp.mbReady) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    // A new texture each time, so creating the device texture is timed here as it is in the
    // streamed load.
    auto* texture = new R7Texture;
    texture->Create(Params());
    for (uint32_t mip = 0; mip < texture->mNumMipLevels; ++mip) {
      R7TextureLock lock;
      R7TextureLockRequest request;
      request.mMip = static_cast<int32_t>(mip);
      request.mbWrite = true;
      if (!texture->LockSurface(lock, request)) continue;
      const std::vector<uint8_t>& level = setUp.mLevels[mip];
      const size_t rowBytes = static_cast<size_t>(lock.mBlocksPerRow) * 4;
      for (int32_t row = 0; row < lock.mRows; ++row)
        std::memcpy(lock.mpData + static_cast<size_t>(row) * lock.mPitch, level.data() + row * rowBytes, rowBytes);
      texture->UnlockSurface(lock);
    }
    benchmark::DoNotOptimize(texture->GetDeviceTexture());
    // Destroying and running a frame stay inside the loop, as in the streamed benchmark, so both
    // times include the clean-up and textures do not pile up between iterations.
    R7RenderResource::Destroy(texture);
    RunFrame();
  }
}
BENCHMARK(BM_TextureUploadDirect)->Arg(kSide)->Unit(benchmark::kMillisecond);

}  // namespace
