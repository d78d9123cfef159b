// Font: a bitmap or distance-field font resource ("font"): glyph records keyed
// by character code, and the texture pages that hold the glyph images.
//
// Font::GlyphInfo is one glyph's record: its texture page and channel, its
// rectangle on that page, its quad size and offsets, and the pen advance. A
// new record has width, height and advance -1.0 (no glyph yet).
//
// The file holds the members below in their order, the pages as whole
// textures (their pixel bytes in the stream's data section, page after
// page). Reading reserves room for every page first and builds each in its
// place, so a page never moves or is copied: a texture registers its own
// address with the render resources. Loaded pages stream like any texture
// and count as "Font Texture".
//
// Glyph lookups go through a flat index of the records (a block of 256
// pointers for each 256 code points of the first plane that hold a glyph, a
// hash for the rest) built when the font is read. Code that fills
// mGlyphInfo itself calls IndexGlyphs afterwards; until it does, and
// whenever the number of records differs from the indexed number, lookups
// search the map. The index points into the map, so a record changed in
// place is seen at once.
//
// Ownership: fonts are cached resources reached through Handle<Font>; a
// font owns its texture pages, which go with it.
// Threads: loading on a loading thread (no device object is touched); the
// rest on the main thread; glyph records are plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/SharedTemplateCode.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/TRect.h"

class Font : public R7RenderResource {
 public:
  struct GlyphInfo {
    int32_t mTexturePage = 0;                       // index into the font's texture pages
    int32_t mChannel = 0;                           // colour channel of the page that holds the glyph
    TRect<float> mGlyph;                            // the glyph's rectangle on its page
    float mWidth = -1.0f;                           // quad width
    float mHeight = -1.0f;                          // quad height
    float mXOffset = 0.0f;                          // from the pen position
    float mYOffset = 0.0f;                          // below the top of the line
    float mXAdvance = -1.0f;                        // pen advance after the glyph
  };

  Font() = default;
  ~Font() override = default;                       // the pages go with the font

  // The record of a character; a missing character or one whose rectangle
  // has no width answers the record of character 0; null when that is
  // missing too.
  const GlyphInfo* GetGlyphInfo(uint32_t character) const;
  // Builds the lookup index from mGlyphInfo (reading a font does it).
  void IndexGlyphs();
  // A texture page, or null outside the pages: a glyph on a page the font
  // does not have is not drawn.
  R7Texture* GetTexture(int32_t page = 0);
  int32_t GetTexturePageCount() const { return mTexturePages.GetSize(); }
  // The texture of a glyph's page; null for a null glyph or a page outside
  // the font's.
  R7Texture* GetGlyphTexture(const GlyphInfo* glyph) { return glyph ? GetTexture(glyph->mTexturePage) : nullptr; }
  // Every glyph names one of the font's pages (loading refuses a font that
  // does not).
  bool HasValidGlyphPages() const;
  // What the object cache counts for the font: 360 bytes a page, 44 a glyph
  // record and 128 more.
  uint64_t GetCacheBytes() const;
  // Builds `count` empty pages in their places; false when the font has
  // pages already or the room cannot be had.
  bool CreateTexturePages(int32_t count);
  // Each page's users learn that it goes.
  void OnDestroy() override;
  // A number no other font of this run has had: what remembers a font's
  // glyphs compares it, since a font made where a freed one was would share
  // its address.
  uint64_t GetSerial() const { return mSerial; }

  // --- Type description operations -----------------------------------------------------------------
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord);
  static int32_t OnDeleteObject(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUnused);
  static int32_t OnGetVideoMemorySize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pSize);

  String mName;
  bool mbUnicode = false;                           // UTF-8 text, code-point keys; else one byte per character
  float mHeight = 0.0f;                             // line height
  float mBase = 0.0f;                               // line top to baseline
  float mWiiScale = 0.5f;                           // kept for another platform; not used
  float mFontScale = 1.0f;
  bool mIsDistanceField = false;                    // pages hold signed-distance fields
  Map<uint32_t, GlyphInfo> mGlyphInfo;
  DCArray<R7Texture> mTexturePages;                 // built in place, never moved

 private:
  // Pointers to the records of mGlyphInfo by character. A copy starts
  // empty: its pointers would name another font's records.
  class GlyphIndex {
   public:
    GlyphIndex() = default;
    GlyphIndex(const GlyphIndex&) {}
    GlyphIndex& operator=(const GlyphIndex&) { Clear(); return *this; }

    void Build(const Map<uint32_t, GlyphInfo>& glyphs);
    void Clear();
    // Whether the index was built over a map of this many records.
    bool Covers(size_t records) const { return mbBuilt && mRecords == records; }
    const GlyphInfo* Find(uint32_t character) const;  // the character's own record, or null
    const GlyphInfo* GetZero() const { return mpZero; }

   private:
    static constexpr uint32_t kBlockSize = 256;
    static constexpr uint32_t kDirectLimit = 0x10000;  // characters below it go through the blocks

    bool mbBuilt = false;
    size_t mRecords = 0;
    const GlyphInfo* mpZero = nullptr;                              // character 0's record
    uint16_t mBlockOf[kDirectLimit / kBlockSize] = {};              // 1 + block index; 0: no glyphs there
    std::vector<const GlyphInfo*> mBlocks;                          // kBlockSize pointers a block
    std::unordered_map<uint32_t, const GlyphInfo*> mOthers;         // characters from kDirectLimit on
  };

  static uint64_t NextSerial();                     // fonts are made on loading threads too

  const GlyphInfo* SearchGlyphInfo(uint32_t character) const;  // GetGlyphInfo without the index
  // A record's rectangle has width (a NaN difference counts as width).
  static bool HasArea(const GlyphInfo& glyph) { return glyph.mGlyph.right - glyph.mGlyph.left != 0.0f; }

  GlyphIndex mGlyphIndex;
  const uint64_t mSerial = NextSerial();          // from 1: 0 names no font
};

inline const Font::GlyphInfo* Font::GetGlyphInfo(uint32_t character) const {
  if (!mGlyphIndex.Covers(mGlyphInfo.size())) return SearchGlyphInfo(character);
  const GlyphInfo* glyph = mGlyphIndex.Find(character);
  return glyph && HasArea(*glyph) ? glyph : mGlyphIndex.GetZero();
}

inline const Font::GlyphInfo* Font::GlyphIndex::Find(uint32_t character) const {
  if (character < kDirectLimit) {
    const uint32_t block = mBlockOf[character / kBlockSize];
    return block ? mBlocks[(block - 1) * static_cast<size_t>(kBlockSize) + character % kBlockSize] : nullptr;
  }
  const auto found = mOthers.find(character);
  return found != mOthers.end() ? found->second : nullptr;
}

template <> struct MetaTypeName<Font> { static constexpr MetaName kName{"Font"}; };
template <> struct MetaTypeName<Font::GlyphInfo> { static constexpr MetaName kName{"Font::GlyphInfo"}; };

// Extension "font", flag 0x200000 (holds video memory); members mName,
// mbUnicode, mHeight, mBase, mWiiScale, mFontScale, mGlyphInfo, mTexturePages,
// mIsDistanceField (the file's order); operations 74, 72, 76, 77.
template <> struct MetaBuilder<Font> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Font>())

// No flags; members mTexturePage, mChannel, mGlyph, mWidth, mHeight, mXOffset,
// mYOffset, mXAdvance; no operations.
template <> struct MetaBuilder<Font::GlyphInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Font::GlyphInfo>())
