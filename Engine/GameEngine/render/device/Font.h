// Font: a bitmap or distance-field font resource ("font"): glyph records keyed
// by character code, and the texture pages that hold the glyph images.
//
// Font::GlyphInfo is one glyph's record: its texture page and channel, its
// rectangle on that page, its quad size and offsets, and the pen advance. A
// new record has width, height and advance -1.0 (no glyph yet).
//
// Ownership: fonts are cached resources reached through Handle<Font>; a
// font owns its texture pages.
// Threads: main thread; glyph records are plain values.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/Map.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "render/device/R7RenderResource.h"
#include "render/device/TRect.h"

class R7Texture;

// Provisional: the "font" file's loading, its meta-operations (74, 72, 76, 77)
// and the member descriptions come with the textures; until then the texture
// pages are owned pointers (mTexturePages), and fonts are made in code.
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
  ~Font() override;                                 // destroys the pages it owns

  // The record of a character; a missing character or one whose rectangle
  // has no width answers the record of character 0; null when that is
  // missing too.
  const GlyphInfo* GetGlyphInfo(uint32_t character) const;
  R7Texture* GetTexture(int32_t page = 0) const;    // a texture page, or null
  void AddTexturePage(R7Texture* texture);          // the font takes it
  // Each page's users learn that it goes.
  void OnDestroy() override;

  String mName;
  bool mbUnicode = false;                           // UTF-8 text, code-point keys; else one byte per character
  float mHeight = 0.0f;                             // line height
  float mBase = 0.0f;                               // line top to baseline
  float mWiiScale = 0.5f;                           // kept for another platform; not used
  float mFontScale = 1.0f;
  bool mIsDistanceField = false;                    // pages hold signed-distance fields
  Map<uint32_t, GlyphInfo> mGlyphInfo;
  std::vector<R7Texture*> mTexturePages;            // owned
};

template <> struct MetaTypeName<Font> { static constexpr MetaName kName{"Font"}; };
template <> struct MetaTypeName<Font::GlyphInfo> { static constexpr MetaName kName{"Font::GlyphInfo"}; };

// Extension "font", flag 0x200000 (holds video memory).
template <> struct MetaBuilder<Font> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// No flags; members mTexturePage, mChannel, mGlyph, mWidth, mHeight, mXOffset,
// mYOffset, mXAdvance; no operations.
template <> struct MetaBuilder<Font::GlyphInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
