// Feeds arbitrary bytes to the font reader ("font"), as the main and data
// sections of a well-formed binary meta stream whose version table matches
// the running types (the first two bytes of an input say how many of the
// rest are the main section). A font the reader accepts streams every page
// on the recording device, looks up its glyphs and is written back. Counts
// of glyphs and pages beyond the bytes must be refused before anything is
// built, and a font that fails part way must go with the pages it began.
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/Thread.h"
#include "render/device/Font.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamBuffer.h"
#include "FuzzSeeds.h"
#include "FuzzDevice.h"

namespace {

// A font of `pages` pages, page i of side 4 << i with its whole chain, and
// a few glyphs spread over them (character 0 among them).
Font* MakeFont(int32_t pages, bool unicode) {
  auto* font = new Font;
  font->mName = String("Fuzz");
  font->mbUnicode = unicode;
  font->mHeight = 12.0f;
  font->mBase = 9.0f;
  for (uint32_t c : {0u, 32u, 65u, 66u, 0x263Au}) {
    Font::GlyphInfo g;
    g.mTexturePage = static_cast<int32_t>(c % 3);
    g.mGlyph = TRect<float>{0.0f, c == 32u ? 0.0f : 0.5f, 0.0f, 0.5f};
    g.mWidth = g.mHeight = 4.0f;
    g.mXAdvance = 5.0f;
    font->mGlyphInfo[c] = g;
  }
  if (pages > 0 && font->CreateTexturePages(pages)) {
    for (int32_t i = 0; i < pages; ++i) {
      R7Texture& page = *font->GetTexture(i);
      R7TextureCreateParams p;
      p.mWidth = p.mHeight = static_cast<uint16_t>(4 << i);
      if (!page.Create(p)) continue;
      for (uint32_t mip = 0; mip < page.mNumMipLevels; ++mip) {
        R7TextureLock lock;
        R7TextureLockRequest request;
        request.mMip = static_cast<int32_t>(mip);
        request.mbWrite = true;
        if (!page.LockSurface(lock, request)) continue;
        for (int32_t b = 0; b < lock.mRows * lock.mPitch; ++b) lock.mpData[b] = static_cast<uint8_t>(b * 5 + i);
        page.UnlockSurface(lock);
      }
    }
  }
  return font;
}

std::vector<uint8_t> SeedOf(Font* font) {
  std::vector<uint8_t> out = FuzzMainAndDataSeed(font, GetTypeDescription<Font>(), "seed.font");
  R7RenderResource::Delete(font);
  return out;
}

const MetaVersionTable& Versions() {
  static const MetaVersionTable sVersions = [] {
    Font* font = MakeFont(1, false);
    MetaVersionTable versions = FuzzWriteObject(font, GetTypeDescription<Font>(), "fuzz.font").mVersions;
    R7RenderResource::Delete(font);
    return versions;
  }();
  return sVersions;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartStreamingRecordingDevice();
  return {SeedOf(MakeFont(0, false)), SeedOf(MakeFont(1, false)), SeedOf(MakeFont(2, true)),
          SeedOf(MakeFont(3, false))};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!FuzzStartStreamingRecordingDevice() || size < 2 || size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzMainAndDataStream(data, size, Versions());

  auto* font = new Font;
  // Loaded inside a frame, whose upload list then asks for every page's mips.
  const bool framed = RenderThread::BeginFrame();
  const bool read = FuzzReadObject(bytes, *font);
  if (framed) RenderThread::SubmitFrame();
  if (read) {
    for (R7Texture& page : font->mTexturePages) {
      page.MarkRequested();
      page.RequestAllSurfaces();
      FuzzPumpTextureReads(page);
    }
    for (uint32_t c : {0u, 32u, 65u, 200u, 0x263Au}) {
      const Font::GlyphInfo* glyph = font->GetGlyphInfo(c);
      if (glyph) (void)font->GetTexture(glyph->mTexturePage);
    }
    MetaStream writer;
    if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz-out.font")), 0))
      Meta::SerializeObject(font, GetTypeDescription<Font>(), nullptr, &writer);
    writer.CloseToDataStream();
  }
  // The pages' pixel streams read `bytes`: the font goes before them.
  R7RenderResource::Delete(font);
  if (D3D9Shim::Recording* recording = D3D9Shim::GetRecording(RenderDevice::GetDevice())) recording->TakeLog();
  return 0;
}
