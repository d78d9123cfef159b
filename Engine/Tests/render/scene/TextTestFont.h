// A font made in code for the text layout tests, fuzzing and benchmarks:
// UTF-8, a 20-unit line. Printable ASCII (the space included) and
// character 0 are 8 x 16 glyphs advancing 10 on page 0; the Japanese
// punctuation, kana and the kanji U+4E00..U+4EFF are 16 x 16 glyphs
// advancing 18 (with 四 and 六 beside them), the kanji spread over pages 1
// to 5, so the font has more pages than the classic four. The pages hold
// no pixels. The glyphs are indexed as a read font's are.
#pragma once

#include <cstdint>

#include "render/device/Font.h"

namespace texttest {

inline Font::GlyphInfo MakeGlyph(int32_t page, float width, float advance, uint32_t c) {
  Font::GlyphInfo g;
  g.mTexturePage = page;
  const float u = static_cast<float>(c % 16) / 16.0f, v = static_cast<float>((c / 16) % 16) / 16.0f;
  g.mGlyph = TRect<float>{u, u + 1.0f / 16.0f, v, v + 1.0f / 16.0f};
  g.mWidth = width;
  g.mHeight = 16.0f;
  g.mXOffset = 1.0f;
  g.mYOffset = 2.0f;
  g.mXAdvance = advance;
  return g;
}

constexpr int32_t kTestFontPages = 6;
constexpr float kLatinAdvance = 10.0f;
constexpr float kWideAdvance = 18.0f;
constexpr float kLineHeight = 20.0f;

inline void FillTestFont(Font& font) {
  font.mName = String("test.font");
  font.mbUnicode = true;
  font.mHeight = kLineHeight;
  font.mGlyphInfo[0] = MakeGlyph(0, 8.0f, kLatinAdvance, 0);
  for (uint32_t c = 32; c < 127; ++c) font.mGlyphInfo[c] = MakeGlyph(0, 8.0f, kLatinAdvance, c);
  for (uint32_t c = 0x3000; c < 0x3100; ++c) font.mGlyphInfo[c] = MakeGlyph(1, 16.0f, kWideAdvance, c);
  for (uint32_t c = 0x4E00; c < 0x4F00; ++c)
    font.mGlyphInfo[c] = MakeGlyph(1 + static_cast<int32_t>(c % 5), 16.0f, kWideAdvance, c);
  for (uint32_t c : {0x56DBu, 0x516Du}) font.mGlyphInfo[c] = MakeGlyph(1, 16.0f, kWideAdvance, c);
  font.CreateTexturePages(kTestFontPages);
  font.IndexGlyphs();  // as reading a font does
}

}  // namespace texttest
