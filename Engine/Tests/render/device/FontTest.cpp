// Font files ("font") on the recording device: the stored layout, pages
// that load in place and count as font textures, the cache's view of a
// font, refusal of damaged files, and the demo's default font as texbuild
// wrote it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "MemoryLocation.h"
#include "RenderDeviceTestSupport.h"
#include "handles/Handle.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/JobMemory.h"
#include "render/device/Font.h"
#include "render/device/RenderFrameUpdateList.h"
#include "resources/AsyncStreamManager.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace fonttest {

namespace {

using namespace rendertest;
using typetest::Bytes;
using typetest::Expect;

// A texel of a page as 0xAARRGGBB (0 when the surface does not lock).
uint32_t Texel(R7Texture& t, int32_t mip, int32_t x, int32_t y) {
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
}

// An ARGB8 page of one colour over every mip.
bool MakePage(R7Texture& t, uint16_t side, uint16_t mips, uint32_t colour) {
  R7TextureCreateParams p;
  p.mWidth = p.mHeight = side;
  p.mMipCount = mips;
  if (!t.Create(p)) return false;
  for (uint32_t mip = 0; mip < t.mNumMipLevels; ++mip) {
    R7TextureLock lock;
    R7TextureLockRequest request;
    request.mMip = static_cast<int32_t>(mip);
    request.mbWrite = true;
    if (!t.LockSurface(lock, request)) return false;
    for (int32_t row = 0; row < lock.mRows; ++row)
      for (int32_t x = 0; x < lock.mBlocksPerRow; ++x) std::memcpy(lock.mpData + row * lock.mPitch + 4 * x, &colour, 4);
    t.UnlockSurface(lock);
  }
  return true;
}

Font::GlyphInfo Glyph(int32_t page, float left, float right, float width, float advance) {
  Font::GlyphInfo g;
  g.mTexturePage = page;
  g.mChannel = 3;
  g.mGlyph = TRect<float>{left, right, 0.25f, 0.5f};
  g.mWidth = width;
  g.mHeight = 12.0f;
  g.mXOffset = 1.0f;
  g.mYOffset = -2.0f;
  g.mXAdvance = advance;
  return g;
}

// Two glyphs; page 0 a red 4 x 4, page 1 a green 8 x 8 with its whole chain.
bool MakeTwoPageFont(Font& font) {
  font.mName = String("Two Pages");
  font.mHeight = 18.0f;
  font.mBase = 14.0f;
  font.mGlyphInfo[0] = Glyph(0, 0.0f, 0.5f, 8.0f, 9.0f);
  font.mGlyphInfo['A'] = Glyph(1, 0.5f, 1.0f, 8.0f, 10.0f);
  return font.CreateTexturePages(2) && MakePage(*font.GetTexture(0), 4, 1, 0xFFFF0000u) &&
         MakePage(*font.GetTexture(1), 8, 0, 0xFF00FF00u);
}

Bytes WriteFont(Font& font) {
  int32_t result = -1;
  Ptr<DataStream> out = typetest::WriteBinary(font, &result);
  EXPECT_EQ(result, 1);
  return typetest::StreamBytes(out);
}

// The stream reads bytes that outlive the pages' windows over them.
int32_t ReadFont(const Bytes& bytes, Font& font) {
  return typetest::ReadBinary(CreateBufferStream(Symbol("test.font"), const_cast<uint8_t*>(bytes.data()), bytes.size()),
                              font);
}

class FontTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    JobMemory::Create();
    AsyncStreamManager::Create();
  }
  void TearDown() override {
    AsyncStreamManager::Destroy();
    JobMemory::Destroy();
    DeviceFixture::TearDown();
  }
};

// Where `what` first occurs in `bytes`, or npos.
size_t Find(const Bytes& bytes, const Bytes& what) {
  if (what.empty() || bytes.size() < what.size()) return std::string::npos;
  for (size_t i = 0; i + what.size() <= bytes.size(); ++i)
    if (std::memcmp(&bytes[i], what.data(), what.size()) == 0) return i;
  return std::string::npos;
}

// The members in their order: the name, the glyph map and the page array
// each in a block that counts its own size, the bools as '1' / '0', the
// floats and the glyph records bare, keys ascending.
TEST_F(FontTest, FileLayoutHoldsTheMembersInOrder) {
  Font font;
  font.mName = String("Mono");
  font.mbUnicode = true;
  font.mHeight = 20.0f;
  font.mBase = 15.0f;
  font.mIsDistanceField = true;
  font.mGlyphInfo['B'] = Glyph(0, 0.5f, 0.75f, 6.0f, 7.0f);
  font.mGlyphInfo[0] = Glyph(0, 0.0f, 0.25f, 5.0f, 6.0f);
  RecordingMetaStream s;
  ASSERT_EQ(Meta::PerformSerialize(&font, GetTypeDescription<Font>(), nullptr, &s), 1);

  Expect e;
  e.U32(12).Text("Mono").U8('1').F32(20).F32(15).F32(0.5f).F32(1);
  e.U32(4 + 4 + 2 * 48).U32(2);
  e.U32(0).U32(0).U32(3).F32(0).F32(0.25f).F32(0.25f).F32(0.5f).F32(5).F32(12).F32(1).F32(-2).F32(6);
  e.U32('B').U32(0).U32(3).F32(0.5f).F32(0.75f).F32(0.25f).F32(0.5f).F32(6).F32(12).F32(1).F32(-2).F32(7);
  e.U32(8).U32(0);  // no pages
  e.U8('1');
  EXPECT_EQ(s.bytes, e.b);

  // Every glyph names a page the font has, so a font without pages is
  // refused; with one page, read back, every record keeps the file's values.
  {
    Font back;
    EXPECT_NE(ReadFont(WriteFont(font), back), 1);
  }
  ASSERT_TRUE(Create());
  ASSERT_TRUE(font.CreateTexturePages(1) && MakePage(*font.GetTexture(0), 4, 1, 0xFFFFFFFFu));
  const Bytes file = WriteFont(font);
  const Bytes head(e.b.begin(), e.b.end() - 9);  // up to the page array
  const size_t main = Find(file, head);
  ASSERT_NE(main, std::string::npos);
  Font back;
  ASSERT_EQ(ReadFont(file, back), 1);
  EXPECT_EQ(back.mName, String("Mono"));
  EXPECT_TRUE(back.mbUnicode);
  EXPECT_TRUE(back.mIsDistanceField);
  EXPECT_EQ(std::make_tuple(back.mHeight, back.mBase, back.mWiiScale, back.mFontScale),
            std::make_tuple(20.0f, 15.0f, 0.5f, 1.0f));
  ASSERT_EQ(back.mGlyphInfo.size(), 2u);
  const Font::GlyphInfo& b = back.mGlyphInfo['B'];
  EXPECT_EQ(b.mGlyph, (TRect<float>{0.5f, 0.75f, 0.25f, 0.5f}));
  EXPECT_EQ(std::make_tuple(b.mChannel, b.mWidth, b.mHeight, b.mXOffset, b.mYOffset, b.mXAdvance),
            std::make_tuple(3, 6.0f, 12.0f, 1.0f, -2.0f, 7.0f));
  EXPECT_EQ(back.GetTexturePageCount(), 1);

  // A page count the bytes left cannot hold is refused before anything is built.
  Bytes corrupt = file;
  const size_t count = main + head.size() + 4;  // after the array's block size
  ASSERT_EQ(corrupt[count], 1u);
  std::memcpy(&corrupt[count], "\xff\xff\xff\x7f", 4);
  Font refused;
  EXPECT_NE(ReadFont(corrupt, refused), 1);
  EXPECT_EQ(refused.GetTexturePageCount(), 0);
}

// Lookups answer the same records whether the font's index is built or not:
// a character's own record when its rectangle has width (a NaN width
// counts), else character 0's. The index follows records changed in place,
// and a map whose record count has changed since is searched directly.
TEST(FontGlyphLookupTest, IndexedAndMapLookupsAgree) {
  Font font;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  font.mGlyphInfo[0] = Glyph(0, 0.0f, 0.5f, 8.0f, 9.0f);
  font.mGlyphInfo['A'] = Glyph(0, 0.5f, 1.0f, 8.0f, 10.0f);
  font.mGlyphInfo['E'] = Glyph(0, 0.25f, 0.25f, 8.0f, 10.0f);
  font.mGlyphInfo['N'] = Glyph(0, nan, 0.25f, 8.0f, 10.0f);
  font.mGlyphInfo[0x4E00] = Glyph(0, 0.0f, 0.25f, 16.0f, 18.0f);
  font.mGlyphInfo[0x1F600] = Glyph(0, 0.25f, 0.5f, 16.0f, 18.0f);
  const Font::GlyphInfo* zero = &font.mGlyphInfo[0];
  const struct {
    uint32_t character;
    const Font::GlyphInfo* expected;
  } cases[] = {
      {'A', &font.mGlyphInfo['A']},         {'E', zero} /* empty rectangle */,
      {'Z', zero} /* missing */,            {'N', &font.mGlyphInfo['N']},
      {0x4E00, &font.mGlyphInfo[0x4E00]},   {0x4E01, zero},
      {0x1F600, &font.mGlyphInfo[0x1F600]}, {0x1F601, zero},
      {0xFFFFFFFFu, zero},                  {0, zero},
  };
  for (bool indexed : {false, true}) {
    if (indexed) font.IndexGlyphs();
    for (const auto& c : cases) EXPECT_EQ(font.GetGlyphInfo(c.character), c.expected) << indexed << " " << c.character;
  }

  font.mGlyphInfo['A'].mGlyph.right = 0.5f;  // now empty, in place
  EXPECT_EQ(font.GetGlyphInfo('A'), zero);
  font.mGlyphInfo['Q'] = Glyph(0, 0.5f, 0.75f, 8.0f, 10.0f);  // added after indexing
  EXPECT_EQ(font.GetGlyphInfo('Q'), &font.mGlyphInfo['Q']);
  font.IndexGlyphs();
  font.mGlyphInfo.erase(0);
  EXPECT_EQ(font.GetGlyphInfo('Z'), nullptr) << "no character 0 left";
  EXPECT_EQ(font.GetGlyphInfo('Q'), &font.mGlyphInfo['Q']);
}

// Both pages are built in their places as the file is read (the registry
// sees exactly two new resources and the array no spare room), count as
// "Font Texture", and stream each its own pixels from the data section.
TEST_F(FontTest, TwoPagesLoadInPlaceAndCountAsFontTexture) {
  ASSERT_TRUE(Create());
  Bytes file;
  {
    Font font;
    ASSERT_TRUE(MakeTwoPageFont(font));
    file = WriteFont(font);
  }
  Font back;
  const int32_t live = R7RenderResource::GetListCount(R7RenderResource::eList_Live);
  ASSERT_EQ(ReadFont(file, back), 1);
  EXPECT_EQ(R7RenderResource::GetListCount(R7RenderResource::eList_Live), live + 2);
  ASSERT_EQ(back.GetTexturePageCount(), 2);
  EXPECT_EQ(back.mTexturePages.mCapacity, 2);
  EXPECT_EQ(back.GetTexture(2), nullptr);
  EXPECT_EQ(back.GetTexture(-1), nullptr);

  for (int32_t i = 0; i < 2; ++i) {
    R7Texture& page = *back.GetTexture(i);
    EXPECT_EQ(page.GetMemoryCategory(), R7RenderResource::eMemory_FontTexture) << i;
    EXPECT_EQ(page.GetListId(), R7RenderResource::eList_Live) << i;
    page.EnsureLoaded();
  }
  R7Texture& red = *back.GetTexture(0);
  R7Texture& green = *back.GetTexture(1);
  EXPECT_EQ(red.mNumSurfacesLoaded, 1u);
  EXPECT_EQ(green.mNumSurfacesLoaded, 4u);
  EXPECT_EQ(Texel(red, 0, 3, 3), 0xFFFF0000u);
  EXPECT_EQ(Texel(green, 0, 7, 7), 0xFF00FF00u);
  EXPECT_EQ(Texel(green, 3, 0, 0), 0xFF00FF00u);

  const uint32_t pixels = red.GetSize() + green.GetSize();
  EXPECT_EQ(pixels, 4u * 4 * 4 + 4u * (64 + 16 + 4 + 1));
  EXPECT_EQ(R7RenderResource::GetCategoryMemory(R7RenderResource::eMemory_FontTexture), pixels);
  uint32_t video = 0;
  EXPECT_EQ(typetest::RunOp(back, eMetaOp_GetVideoMemorySize, &video), 1);
  EXPECT_EQ(video, pixels);
  EXPECT_EQ(back.GetGlyphInfo('A')->mTexturePage, 1);
}

// A file cut short anywhere fails to load, and the partly read font goes
// cleanly with whatever pages it had begun.
TEST_F(FontTest, TruncatedFilesAreRefused) {
  ASSERT_TRUE(Create());
  Bytes file;
  {
    Font font;
    ASSERT_TRUE(MakeTwoPageFont(font));
    file = WriteFont(font);
  }
  for (size_t keep : {file.size() / 8, file.size() / 4, file.size() / 2, file.size() - 100, file.size() - 1}) {
    SCOPED_TRACE(keep);
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
    Font back;
    EXPECT_NE(ReadFont(cut, back), 1);
  }
}

// A glyph on a page the font does not have is refused at load, wherever it
// points; the count that the cache records grows by 360 bytes a page and 44
// a glyph.
TEST_F(FontTest, GlyphsOnMissingPagesAreRefusedAndTheCacheSizeFollowsTheCounts) {
  ASSERT_TRUE(Create());
  for (int32_t page : {-1, 2, 1000}) {
    SCOPED_TRACE(page);
    Bytes file;
    {
      Font font;
      ASSERT_TRUE(MakeTwoPageFont(font));
      font.mGlyphInfo['B'] = Glyph(page, 0.0f, 0.5f, 8.0f, 9.0f);
      EXPECT_FALSE(font.HasValidGlyphPages());
      file = WriteFont(font);
    }
    Font back;
    EXPECT_NE(ReadFont(file, back), 1);
  }

  Font font;
  ASSERT_TRUE(font.CreateTexturePages(2));
  for (uint32_t c = 32; c < 127; ++c) font.mGlyphInfo[c] = Glyph(static_cast<int32_t>(c % 2), 0.0f, 0.5f, 8.0f, 9.0f);
  EXPECT_TRUE(font.HasValidGlyphPages());
  EXPECT_EQ(font.GetCacheBytes(), 5028u);
  EXPECT_EQ(font.GetGlyphTexture(font.GetGlyphInfo('!')), font.GetTexture(1));
  EXPECT_EQ(font.GetGlyphTexture(nullptr), nullptr);
}

// Through a handle: the cache counts 360 bytes a page, 44 a glyph record
// and 128 more; unloading destroys the font, whose pages learn they go,
// and the frames after it delete them. Loaded while a frame is being
// filled, each page asks that frame to stream it in; the requests go with
// the pages, or the frame, which may delete the font as it starts, would
// run them on freed pages.
TEST_F(FontTest, TheCacheSizesAndDestroysALoadedFont) {
  ASSERT_TRUE(Create());
  Bytes file;
  {
    Font font;
    ASSERT_TRUE(MakeTwoPageFont(font));
    file = WriteFont(font);
  }
  ResourceLogicalLocation::CreateMaster();
  HandleTable::CreateHandleTable();
  ObjectCacheManager::Create();
  {
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("fonts"), 0, Ptr<ResourceLogicalLocation>(new MemoryLocation("two.font", file, "fonts")));
    ASSERT_TRUE(RenderThread::BeginFrame());
    Handle<Font> handle;
    handle.SetObject(Symbol("two.font"));
    Font* font = handle.Get();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(RenderThread::GetFrameUpdateList()->GetUpdateCount(), 2);
    ASSERT_EQ(font->GetTexturePageCount(), 2);
    EXPECT_EQ(font->GetCacheBytes(), 2u * 360 + 2u * 44 + 128);
    EXPECT_EQ(handle.GetHandleObjectInfo()->mSizeKB, 1);
    R7Texture* pages[2] = {font->GetTexture(0), font->GetTexture(1)};

    EXPECT_EQ(ObjectCacheManager::Get()->UnloadAllOfType(GetTypeDescription<Font>()), 1);
    EXPECT_FALSE(handle.IsLoadedFlag());
    EXPECT_EQ(font->GetListId(), R7RenderResource::eList_Deferred);
    for (R7Texture* page : pages) EXPECT_TRUE(page->GetFlags() & R7RenderResource::kFlag_DestroyRequested);
    EXPECT_EQ(RenderThread::GetFrameUpdateList()->GetUpdateCount(), 0) << "the pages' requests went with them";
    RenderThread::SubmitFrame();

    // The frames after it delete the font and its pages with it (while the
    // file's bytes are still there for any page read in flight).
    const int32_t live = R7RenderResource::GetListCount(R7RenderResource::eList_Live);
    for (int32_t frame = 0; frame < 3; ++frame) {
      ASSERT_TRUE(RenderThread::BeginFrame());
      RenderThread::SubmitFrame();
      AsyncStreamManager::Get()->ProcessCompletions(0);
    }
    EXPECT_EQ(R7RenderResource::GetListCount(R7RenderResource::eList_Deferred), 0);
    EXPECT_EQ(R7RenderResource::GetListCount(R7RenderResource::eList_Live), live - 2) << "the pages went with the font";
  }
  ObjectCacheManager::Get()->Shutdown();
  HandleTable::DestroyHandleTable();
  ResourceLogicalLocation::ShutdownAll();
}

// The demo's font as texbuild wrote it: printable ASCII and the missing-glyph
// box as character 0 on one page, white with the coverage in alpha; the
// space has no pixels but a texel of its own, so it keeps its own record,
// and its width is its advance (text skips glyphs of no width: a space of
// width 0 would join the words around it).
TEST_F(FontTest, TheDemoFontHoldsPrintableAscii) {
  ASSERT_TRUE(Create());
  std::ifstream in("Demo/default.font", std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(file.empty()) << "Demo/default.font (made by the demo target)";
  Font font;
  ASSERT_EQ(ReadFont(file, font), 1);
  EXPECT_EQ(font.mName, String("DejaVu Sans"));
  EXPECT_EQ(font.mGlyphInfo.size(), 96u);
  EXPECT_EQ(font.GetTexturePageCount(), 1);
  EXPECT_GT(font.mHeight, 16.0f);
  EXPECT_GT(font.mBase, 10.0f);
  EXPECT_LT(font.mBase, font.mHeight);

  const Font::GlyphInfo* space = font.GetGlyphInfo(' ');
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space, &font.mGlyphInfo[' ']);
  EXPECT_GT(space->mXAdvance, 0.0f);
  EXPECT_EQ(space->mWidth, space->mXAdvance);
  EXPECT_EQ(space->mHeight, 0.0f);
  EXPECT_LT(space->mXAdvance, font.mGlyphInfo['M'].mXAdvance);
  EXPECT_EQ(font.GetGlyphInfo(200), &font.mGlyphInfo[0]) << "a character the font lacks";

  // The middle of the "l" stem is covered; the corner of its cell is clear.
  R7Texture& page = *font.GetTexture(0);
  page.EnsureLoaded();
  const Font::GlyphInfo& l = font.mGlyphInfo['l'];
  const float w = static_cast<float>(page.mWidth), h = static_cast<float>(page.mHeight);
  const int32_t x = static_cast<int32_t>(l.mGlyph.left * w + l.mWidth / 2), y = static_cast<int32_t>(l.mGlyph.top * h + l.mHeight / 2);
  EXPECT_EQ(Texel(page, 0, x, y) & 0x00FFFFFFu, 0x00FFFFFFu);
  EXPECT_GE(Texel(page, 0, x, y) >> 24, 0xC0u);
  EXPECT_EQ(Texel(page, 0, static_cast<int32_t>(l.mGlyph.left * w) - 1, static_cast<int32_t>(l.mGlyph.top * h) - 1),
            0x00FFFFFFu);
  EXPECT_EQ(page.GetMemoryCategory(), R7RenderResource::eMemory_FontTexture);
}

}  // namespace

}  // namespace fonttest
