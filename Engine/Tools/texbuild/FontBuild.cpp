// FontBuild: printable ASCII rasterised onto font pages (FontBuild.h).
//
// Character 0 is the face's missing-glyph box: lookups of characters the
// font lacks answer its record. Glyphs are packed left to right in shelves,
// one clear texel around each so filtering never reaches a neighbour; a
// glyph with no pixels (the space) still takes one clear texel, because a
// record whose rectangle has no width is looked up as character 0. Such a
// glyph's width is its advance: text layout neither advances over nor
// measures a glyph of no width, so a space of width 0 would vanish, and a
// tab is twice the space's width.
#include "FontBuild.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "render/device/Font.h"
#include "resources/DataStreamFile.h"

namespace {

struct RasterGlyph {
  uint32_t mCharacter = 0;
  int32_t mWidth = 0, mRows = 0;      // the bitmap's size (0 for a blank glyph)
  int32_t mLeft = 0, mTop = 0;        // bitmap origin from the pen, FreeType's sense (top is up)
  int32_t mAdvance = 0;
  std::vector<uint8_t> mCoverage;     // mRows x mWidth
  int32_t mPage = 0, mX = 0, mY = 0;  // where it landed
};

struct FreeTypeFace {
  FT_Library mLibrary = nullptr;
  FT_Face mFace = nullptr;
  ~FreeTypeFace() {
    if (mFace) FT_Done_Face(mFace);
    if (mLibrary) FT_Done_FreeType(mLibrary);
  }
};

bool Rasterise(FT_Face face, uint32_t character, RasterGlyph& out) {
  const FT_UInt index = character == 0 ? 0 : FT_Get_Char_Index(face, character);
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0) return false;
  out.mCharacter = character;
  out.mWidth = static_cast<int32_t>(bitmap.width);
  out.mRows = static_cast<int32_t>(bitmap.rows);
  out.mLeft = slot->bitmap_left;
  out.mTop = slot->bitmap_top;
  out.mAdvance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  out.mCoverage.resize(static_cast<size_t>(out.mWidth) * out.mRows);
  for (int32_t y = 0; y < out.mRows; ++y)
    for (int32_t x = 0; x < out.mWidth; ++x)
      out.mCoverage[static_cast<size_t>(y) * out.mWidth + x] = bitmap.buffer[y * bitmap.pitch + x];
  return true;
}

// Shelf packing: a glyph takes its cell plus one clear texel on each side.
bool Pack(std::vector<RasterGlyph>& glyphs, int32_t pageWidth, int32_t pageHeight, int32_t& pages) {
  int32_t page = 0, x = 0, y = 0, shelf = 0;
  for (RasterGlyph& g : glyphs) {
    const int32_t w = std::max(g.mWidth, 1) + 2, h = std::max(g.mRows, 1) + 2;
    if (w > pageWidth || h > pageHeight) return false;
    if (x + w > pageWidth) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    if (y + h > pageHeight) {
      ++page;
      x = y = shelf = 0;
    }
    g.mPage = page;
    g.mX = x + 1;
    g.mY = y + 1;
    x += w;
    shelf = std::max(shelf, h);
  }
  pages = page + 1;
  return true;
}

bool FillPage(R7Texture& page, const std::vector<RasterGlyph>& glyphs, int32_t index, int32_t width, int32_t height) {
  R7TextureCreateParams params;
  params.mFormat = eSurface_ARGB8;
  params.mWidth = static_cast<uint16_t>(width);
  params.mHeight = static_cast<uint16_t>(height);
  params.mMipCount = 1;
  if (!page.Create(params)) return false;
  R7TextureLock lock;
  R7TextureLockRequest request;
  request.mbWrite = true;
  if (!page.LockSurface(lock, request)) return false;
  // White everywhere; the alpha is the coverage (ARGB8 texels are stored
  // blue, green, red, alpha).
  for (int32_t y = 0; y < lock.mRows; ++y) {
    uint8_t* row = lock.mpData + static_cast<size_t>(y) * static_cast<size_t>(lock.mPitch);
    for (int32_t x = 0; x < lock.mBlocksPerRow; ++x) {
      row[4 * x + 0] = row[4 * x + 1] = row[4 * x + 2] = 0xFF;
      row[4 * x + 3] = 0;
    }
  }
  for (const RasterGlyph& g : glyphs) {
    if (g.mPage != index) continue;
    for (int32_t y = 0; y < g.mRows; ++y) {
      uint8_t* row = lock.mpData + static_cast<size_t>(g.mY + y) * static_cast<size_t>(lock.mPitch);
      for (int32_t x = 0; x < g.mWidth; ++x) row[4 * (g.mX + x) + 3] = g.mCoverage[static_cast<size_t>(y) * g.mWidth + x];
    }
  }
  page.UnlockSurface(lock);
  page.mAlphaMode = eTxAlphaBlend;
  page.mColorMode = eTxColorFull;
  page.mSurfaceGamma = eSurfaceGamma_Linear;
  return true;
}

}  // namespace

bool BuildFont(const FontDescription& d, const std::string& folder, std::string& error) {
  FreeTypeFace ft;
  if (FT_Init_FreeType(&ft.mLibrary) != 0) {
    error = "cannot start FreeType";
    return false;
  }
  if (FT_New_Face(ft.mLibrary, d.mTrueTypePath.c_str(), 0, &ft.mFace) != 0) {
    error = "cannot load the TrueType file " + d.mTrueTypePath;
    return false;
  }
  if (FT_Set_Pixel_Sizes(ft.mFace, 0, static_cast<FT_UInt>(d.mPixelHeight)) != 0) {
    error = "the face has no size " + std::to_string(d.mPixelHeight);
    return false;
  }

  std::vector<RasterGlyph> glyphs;
  for (uint32_t c = 0; c < 127; c = c == 0 ? 32 : c + 1) {
    RasterGlyph g;
    if (!Rasterise(ft.mFace, c, g)) {
      error = "character " + std::to_string(c) + " does not rasterise";
      return false;
    }
    glyphs.push_back(std::move(g));
  }
  int32_t pages = 0;
  if (!Pack(glyphs, d.mPageWidth, d.mPageHeight, pages)) {
    error = "a glyph is larger than a page";
    return false;
  }

  Font font;
  font.mName = String(ft.mFace->family_name ? ft.mFace->family_name : "");
  const FT_Size_Metrics& metrics = ft.mFace->size->metrics;
  const int32_t ascender = static_cast<int32_t>((metrics.ascender + 32) >> 6);
  font.mHeight = static_cast<float>((metrics.height + 32) >> 6);
  font.mBase = static_cast<float>(ascender);
  const float pw = static_cast<float>(d.mPageWidth), ph = static_cast<float>(d.mPageHeight);
  for (const RasterGlyph& g : glyphs) {
    Font::GlyphInfo info;
    info.mTexturePage = g.mPage;
    const float left = static_cast<float>(g.mX), top = static_cast<float>(g.mY);
    info.mGlyph = TRect<float>{left / pw, (left + static_cast<float>(std::max(g.mWidth, 1))) / pw, top / ph,
                               (top + static_cast<float>(std::max(g.mRows, 1))) / ph};
    info.mWidth = static_cast<float>(g.mWidth > 0 || g.mRows > 0 ? g.mWidth : g.mAdvance);
    info.mHeight = static_cast<float>(g.mRows);
    info.mXOffset = static_cast<float>(g.mLeft);
    info.mYOffset = static_cast<float>(ascender - g.mTop);
    info.mXAdvance = static_cast<float>(g.mAdvance);
    font.mGlyphInfo[g.mCharacter] = info;
  }
  if (!font.CreateTexturePages(pages)) {
    error = "cannot make the pages";
    return false;
  }
  const size_t slash = d.mFileName.find_last_of('/');
  const std::string base = slash == std::string::npos ? d.mFileName : d.mFileName.substr(slash + 1);
  for (int32_t i = 0; i < pages; ++i) {
    R7Texture& page = *font.GetTexture(i);
    if (!FillPage(page, glyphs, i, d.mPageWidth, d.mPageHeight)) {
      error = "cannot fill page " + std::to_string(i);
      return false;
    }
    page.mName = String((base + "_page" + std::to_string(i)).c_str());
  }

  const std::string outPath = folder + "/" + d.mFileName;
  Ptr<DataStream> target = DataStreamFile_Posix::Open(String(outPath.c_str()), DataStreamFile_Posix::eAccess_Write,
                                                     DataStreamFile_Posix::eDisposition_CreateAlways);
  MetaStream writer;
  if (!target || !writer.Open(target, MetaStream::eMode_Write, 0)) {
    error = "cannot write " + outPath;
    return false;
  }
  if (Meta::SerializeObject(&font, GetTypeDescription<Font>(), nullptr, &writer) != 1) {
    error = "the font does not write";
    return false;
  }
  if (writer.Close() == 0) {
    error = "cannot write " + outPath;
    return false;
  }
  return true;
}
