// Font: a bitmap or distance-field font resource ("font"): glyph records keyed
// by character code, and the texture pages that hold the glyph images.
//
// Font::GlyphInfo is one glyph's record: its texture page and channel, its
// rectangle on that page, its quad size and offsets, and the pen advance. A
// new record has width, height and advance -1.0 (no glyph yet).
//
// Ownership: fonts are cached resources reached through Handle<Font>.
// Threads: main thread; glyph records are plain values.
#pragma once

#include <cstdint>

#include "meta/MetaClassDescription.h"
#include "render/device/TRect.h"

// Provisional: the render-resource base, the font's members (name, metrics,
// glyph map, texture pages), glyph lookup and its meta-operations (74, 72, 76,
// 77) wait for the render device layer's textures and render resources; the
// class is only what Handle<Font> and the glyph-record containers need.
class Font {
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
  Font(const Font&) = default;
  Font& operator=(const Font&) = default;
  virtual ~Font() = default;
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
