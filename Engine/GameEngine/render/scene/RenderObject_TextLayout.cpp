// RenderObject_Text: characters, line breaks, measures, pages and geometry.
//
// Every measure decodes its text once into mChars (code, bytes, glyph,
// advance, and the width of the word at each break) and then walks that
// array, so nested measures (the width of the next word at every break, the
// width of each new line) never decode, look a glyph up or sum a word again.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/base/FrameTimer.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/RenderObject_Text.h"

namespace {

// Dynamic vertex formats: position and texture coordinate; 2D position.
constexpr int32_t kGlyphFormat = 8;
constexpr int32_t kBackgroundFormat = 1;
constexpr int32_t kGlyphFloats = 5;

bool gRenderEmptyChars = false;

// Characters that may not start a line, sorted; with them the small kana
// extensions U+31F0..U+31FF.
constexpr uint32_t kNoLineStart[] = {
    0x0021, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x00BB, 0x2010, 0x2013, 0x2014, 0x2015,
    0x2019, 0x201D, 0x2025, 0x2026, 0x203C, 0x2047, 0x2048, 0x2049, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B,
    0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x301C, 0x301F, 0x3033, 0x3034, 0x3035, 0x303B, 0x3041,
    0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x3095, 0x3096, 0x30A0, 0x30A1,
    0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC,
    0x30FD, 0x30FE, 0xFF01, 0xFF09, 0xFF1A, 0xFF1F, 0xFF5D, 0xFF60,
};
// Characters that may not end a line, sorted.
constexpr uint32_t kNoLineEnd[] = {
    0x0028, 0x005B, 0x00AB, 0x2014, 0x2015, 0x2018, 0x201C, 0x2025, 0x2026, 0x3008, 0x300A, 0x300C,
    0x300E, 0x3010, 0x3014, 0x3016, 0x3018, 0x301D, 0x3033, 0x3034, 0x3035, 0xFF08, 0xFF5B, 0xFF5F,
};

// The two sets as bitmaps over the four 256-character blocks they touch
// (Latin-1, general punctuation, CJK punctuation with kana, full-width
// forms), so a test is a shift and a mask rather than a search.
constexpr int32_t BlockOf(uint32_t c) {
  switch (c >> 8) {
    case 0x00: return 0;
    case 0x20: return 1;
    case 0x30: return 2;
    case 0xFF: return 3;
    default: return -1;
  }
}

struct CodeSet {
  uint64_t mBits[4][4] = {};
  bool Has(uint32_t c) const {
    const int32_t block = BlockOf(c);
    return block >= 0 && ((mBits[block][(c >> 6) & 3] >> (c & 63)) & 1) != 0;
  }
};

template <size_t N>
constexpr bool AllInBlocks(const uint32_t (&codes)[N]) {
  for (uint32_t c : codes)
    if (BlockOf(c) < 0) return false;
  return true;
}

template <size_t N>
constexpr CodeSet MakeCodeSet(const uint32_t (&codes)[N]) {
  CodeSet set;
  for (uint32_t c : codes) set.mBits[BlockOf(c)][(c >> 6) & 3] |= uint64_t{1} << (c & 63);
  return set;
}

static_assert(AllInBlocks(kNoLineStart) && AllInBlocks(kNoLineEnd), "a line break set left its blocks");
constexpr CodeSet kNoLineStartSet = MakeCodeSet(kNoLineStart);
constexpr CodeSet kNoLineEndSet = MakeCodeSet(kNoLineEnd);

bool IsWhiteSpace(uint32_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }
bool IsNewLine(uint32_t c) { return c == 10 || c == 13; }

}  // namespace

// --- Characters and breaks -------------------------------------------------------------------------

uint32_t Utf8Decode(const char*& cursor, const char* end) {
  const auto byte = [](const char* p) { return static_cast<uint32_t>(static_cast<uint8_t>(*p)); };
  const uint32_t lead = byte(cursor);
  int32_t more = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
  }
  // A sequence the end cuts short is one character of the lead byte's value.
  if (more == 0 || end - cursor <= more) {
    ++cursor;
    return lead;
  }
  uint32_t c = 0;
  switch (more) {
    case 1: c = ((lead << 6) & 0x7FF) | (byte(cursor + 1) & 0x3F); break;
    case 2: c = ((lead << 12) & 0xFFFF) | ((byte(cursor + 1) << 6) & 0xFFF) | (byte(cursor + 2) & 0x3F); break;
    default:
      c = ((lead << 18) & 0x1FFFFF) | ((byte(cursor + 1) << 12) & 0x3FFFF) | ((byte(cursor + 2) << 6) & 0xFFF) |
          (byte(cursor + 3) & 0x3F);
      break;
  }
  cursor += more + 1;
  return c;
}

const char* Utf8Advance(const char* cursor, const char* end, int32_t n) {
  while (n-- > 0 && cursor < end) Utf8Decode(cursor, end);
  return cursor;
}

bool CanBreakLineBetween(uint32_t next, uint32_t previous) {
  if (IsWhiteSpace(next)) return true;
  if (next < 256 && previous < 256) return false;
  const bool noLineStart = kNoLineStartSet.Has(next) || (next >= 0x31F0 && next <= 0x31FF);
  return !noLineStart && !kNoLineEndSet.Has(previous);
}

void RenderObject_Text::SetRenderEmptyChars(bool on) { gRenderEmptyChars = on; }
bool RenderObject_Text::GetRenderEmptyChars() { return gRenderEmptyChars; }

int32_t RenderObject_Text::GetCharCount(const String& text) const {
  const Font* font = mhFont.Get();
  const char* begin = text.c_str();
  const int32_t bytes = static_cast<int32_t>(text.length());
  if (!font || !font->mbUnicode) return bytes;
  int32_t count = 0;
  for (const char* p = begin; p < begin + bytes; ++count) Utf8Decode(p, begin + bytes);
  return count;
}

void RenderObject_Text::Decode(const String& text) {
  std::vector<LayoutChar>& out = mChars;
  const Font* font = mhFont.Get();
  // The measures of one draw follow each other (pages, then geometry): the
  // text decoded last is kept for the rest of the frame while the font, the
  // kerning, the empty-character switch and the text stay the same. The
  // font is known by its serial, not its address: a font freed and another
  // loaded at the same address within the frame must not pass for the one
  // whose glyphs the characters point to.
  const int32_t frame = FrameTimer::Get().GetFrameNumber();
  const uint64_t serial = font ? font->GetSerial() : 0;
  if (font && serial == mDecodedFontSerial && frame == mDecodedFrame && mKerning == mDecodedKerning &&
      gRenderEmptyChars == mbDecodedEmptyChars && text == mDecodedText)
    return;
  mDecodedFontSerial = serial;
  mDecodedFrame = frame;
  mDecodedKerning = mKerning;
  mbDecodedEmptyChars = gRenderEmptyChars;
  mDecodedText = text;
  out.clear();
  if (!font) return;
  const char* begin = text.c_str();
  const char* end = begin + text.length();
  out.reserve(text.length());
  // Glyph lookups are cached: directly for the characters below 128, which
  // most texts are made of, and in a small table keyed by the low bits for
  // the rest (a Japanese text repeats its kana and kanji). A slot's code 0
  // never matches, since 0 is looked up through the first table.
  const Font::GlyphInfo* ascii[128];
  bool asciiKnown[128] = {};
  struct Recent {
    uint32_t mCode;
    const Font::GlyphInfo* mpGlyph;
  };
  Recent recent[64] = {};
  // Settings in locals: the stores into the array below could otherwise
  // alias them and force a reload at every character.
  const bool unicode = font->mbUnicode;
  const float kerning = mKerning;
  const bool emptyChars = gRenderEmptyChars;
  uint32_t previous = 0;
  bool first = true;
  for (const char* p = begin; p < end;) {
    const int32_t offset = static_cast<int32_t>(p - begin);
    uint32_t c = static_cast<uint8_t>(*p);
    if (unicode && c >= 0x80) {
      c = Utf8Decode(p, end);
    } else {
      ++p;
    }
    const Font::GlyphInfo* glyph;
    if (c < 128) {
      if (!asciiKnown[c]) {
        ascii[c] = font->GetGlyphInfo(c);
        asciiKnown[c] = true;
      }
      glyph = ascii[c];
    } else {
      Recent& slot = recent[c & 63];
      if (slot.mCode != c) {
        slot.mCode = c;
        slot.mpGlyph = font->GetGlyphInfo(c);
      }
      glyph = slot.mpGlyph;
    }
    LayoutChar lc;
    lc.mCode = c;
    lc.mOffset = offset;
    lc.mSize = static_cast<int32_t>(p - begin) - offset;
    lc.mpGlyph = glyph;
    lc.mAdvance = glyph ? glyph->mXAdvance * kerning : 0.0f;
    lc.mWordWidth = 0.0f;
    lc.mbDrawn = glyph && (glyph->mWidth > 0.0f || emptyChars);
    lc.mbBreakBefore = !first && CanBreakLineBetween(c, previous);
    out.push_back(lc);
    previous = c;
    first = false;
  }
  // The width of the word at every break, which each line end tests; summed
  // in the same order as a fresh measure.
  const int32_t count = static_cast<int32_t>(out.size());
  for (int32_t i = 1; i < count; ++i)
    if (out[i].mbBreakBefore) out[i].mWordWidth = MeasureWord(i);
}

int32_t RenderObject_Text::FindCharAtOffset(int32_t offset) const {
  const auto found = std::lower_bound(mChars.begin(), mChars.end(), offset,
                                      [](const LayoutChar& c, int32_t o) { return c.mOffset < o; });
  return static_cast<int32_t>(found - mChars.begin());
}

float RenderObject_Text::WrapWidth() const {
  const Font* font = mhFont.Get();
  return font ? mTextWidth / font->mFontScale : mTextWidth;
}

// --- Measures ----------------------------------------------------------------------------------------

float RenderObject_Text::NextWordWidth(int32_t from) const {
  if (from > 0 && from < static_cast<int32_t>(mChars.size()) && mChars[from].mbBreakBefore)
    return mChars[from].mWordWidth;
  return MeasureWord(from);
}

float RenderObject_Text::MeasureWord(int32_t from) const {
  const int32_t count = static_cast<int32_t>(mChars.size());
  float width = 0.0f;
  bool seenWord = false;  // leading spaces are part of the word
  for (int32_t i = from; i < count; ++i) {
    const uint32_t c = mChars[i].mCode;
    if (i > from && (seenWord || c != ' ') && mChars[i].mbBreakBefore) break;
    if (c != ' ') seenWord = true;
    width += mChars[i].mAdvance;
  }
  return width;
}

float RenderObject_Text::LineWidth(int32_t from) const {
  const int32_t count = static_cast<int32_t>(mChars.size());
  const bool wrap = (mFlags & eFlag_Wrap) != 0;
  const float limit = WrapWidth();
  float x = 0.0f;
  for (int32_t i = from; i < count; ++i) {
    const uint32_t c = mChars[i].mCode;
    // The break tests run before c's own advance: a wrapped line's width
    // leaves out its last character.
    if (wrap && i + 1 < count && mChars[i + 1].mbBreakBefore) {
      if (limit < mChars[i + 1].mWordWidth + x) return x;
    } else if (wrap && limit < x) {
      return x;
    }
    if (IsNewLine(c)) return x;
    x += mChars[i].mAdvance;
  }
  return x;
}

float RenderObject_Text::LineStartX(int32_t from) const {
  if (mFlags & eFlag_Left) return 0.0f;
  const float width = LineWidth(from);
  return (mFlags & eFlag_Centered) ? -width * 0.5f : -width;
}

float RenderObject_Text::HeightOfChars() const {
  const Font* font = mhFont.Get();
  if (!font) return 0.0f;
  const int32_t count = static_cast<int32_t>(mChars.size());
  const bool wrap = (mFlags & eFlag_Wrap) != 0;
  const float limit = WrapWidth();
  int32_t counter = 0;
  float x = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t c = mChars[i].mCode;
    bool lineBreak = IsNewLine(c);
    if (wrap) {
      x += mChars[i].mAdvance;
      if (i + 1 < count && mChars[i + 1].mbBreakBefore && mChars[i + 1].mWordWidth + x > limit)
        lineBreak = true;
    }
    if (!lineBreak) continue;
    x = 0.0f;
    if (counter == mMaxLinesToDisplay - 1) break;
    ++counter;
  }
  return static_cast<float>(counter - 1) * font->mHeight;
}

float RenderObject_Text::TextStartY() const {
  const Font* font = mhFont.Get();
  const float height = font ? font->mHeight : 0.0f;
  if (mFlags & eFlag_Top) return -height;
  if (mFlags & eFlag_Bottom) return HeightOfChars() + height;
  return HeightOfChars() * 0.5f;
}

float RenderObject_Text::GetNextWordWidth(const String& text, int32_t offset) {
  Decode(text);
  return NextWordWidth(FindCharAtOffset(offset));
}

float RenderObject_Text::GetLineWidth(const String& text, int32_t offset) {
  Decode(text);
  return LineWidth(FindCharAtOffset(offset));
}

float RenderObject_Text::GetLineStartX(const String& text, int32_t offset) {
  Decode(text);
  return LineStartX(FindCharAtOffset(offset));
}

float RenderObject_Text::GetTextStartY(const String& text) {
  Decode(text);
  return TextStartY();
}

float RenderObject_Text::GetHeight(const String& text) {
  Decode(text);
  return HeightOfChars();
}

float RenderObject_Text::GetHeight() { return GetHeight(GetDisplayText()); }

float RenderObject_Text::GetWidth(const String& text) {
  Decode(text);
  return LineWidth(0);
}

float RenderObject_Text::GetWidth() { return GetWidth(GetDisplayText()); }

float RenderObject_Text::GetLineHeight() const {
  const Font* font = mhFont.Get();
  return font ? mLeading * font->mHeight : 0.0f;
}

int32_t RenderObject_Text::GetNumLines(const String& text) { return CountLines(nullptr, text); }
int32_t RenderObject_Text::GetNumLines() { return GetNumLines(GetDisplayText()); }
int32_t RenderObject_Text::GetLines(DCArray<String>* out, const String& text) { return CountLines(out, text); }

int32_t RenderObject_Text::CountLines(DCArray<String>* out, const String& text) {
  Decode(text);
  const Font* font = mhFont.Get();
  const int32_t count = static_cast<int32_t>(mChars.size());
  const bool wrap = (mFlags & eFlag_Wrap) != 0;
  const float width = WrapWidth();
  const float limit = (mFlags & eFlag_Right) ? 0.0f : width;
  const float spaceWidth = [&] {
    const Font::GlyphInfo* space = font ? font->GetGlyphInfo(' ') : nullptr;
    return space ? space->mWidth : 0.0f;
  }();
  const char* bytes = text.c_str();
  int32_t lines = 1;
  float x = LineStartX(0);
  String line;
  const auto endLine = [&] {
    if (out) out->Add(line);
    line = String();
  };
  // A line ends the walk once the lines reach the page's line count, so the
  // lines answered are those a page shows.
  const auto full = [&] { return lines >= mMaxLinesToDisplay; };
  for (int32_t i = 0; i < count; ++i) {
    const LayoutChar& ch = mChars[i];
    const uint32_t c = ch.mCode;
    if (out) line.append(bytes + ch.mOffset, static_cast<size_t>(ch.mSize));
    const bool last = i + 1 >= count;
    if (wrap && !last && mChars[i + 1].mbBreakBefore) {
      const float pen = (mFlags & eFlag_Centered) ? 2.0f * x : x;
      if (mChars[i + 1].mWordWidth + pen > limit) {
        while (i + 1 < count && mChars[i + 1].mCode == ' ') ++i;
        if (i + 1 >= count || full()) break;
        ++lines;
        endLine();
        x = LineStartX(i + 1);
        continue;
      }
    } else if (wrap && x > width) {
      if (full()) break;
      ++lines;
      endLine();
      x = LineStartX(std::min(i + 2, count));
      continue;
    }
    if (c == '\t') {
      x += 2.0f * spaceWidth;
    } else if (IsNewLine(c)) {
      ++lines;
      endLine();
      x = LineStartX(std::min(i + 2, count));
    } else if (ch.mbDrawn) {
      x += ch.mAdvance;
    }
  }
  endLine();
  return lines;
}

// --- Pages ---------------------------------------------------------------------------------------------

void RenderObject_Text::BuildPageTable(DCArray<int>& pages) const {
  pages.ClearElements();
  pages.Add(0);
  const int32_t count = static_cast<int32_t>(mChars.size());
  const bool wrap = (mFlags & eFlag_Wrap) != 0;
  const float limit = WrapWidth();
  float lineWidth = 0.0f;
  int32_t lines = 0;
  int32_t chars = 0;
  for (int32_t i = 0; i < count; ++i) {
    ++chars;
    lineWidth += mChars[i].mAdvance;
    if (i + 1 < count && wrap && mChars[i + 1].mbBreakBefore) {
      float word = mChars[i + 1].mWordWidth;
      if (mFlags & eFlag_Centered) word *= 2.0f;
      if (limit < word + lineWidth || IsNewLine(mChars[i + 1].mCode)) {
        while (i + 1 < count && IsWhiteSpace(mChars[i + 1].mCode)) {
          ++i;
          ++chars;
        }
        ++lines;
        lineWidth = 0.0f;
        if (lines == mMaxLinesToDisplay) {
          pages.Add(i + 1);
          lines = 0;
        }
      }
    }
  }
  pages.Add(chars);
}

void RenderObject_Text::BuildPages(const String& text) {
  Decode(text);
  BuildPageTable(mPageStarts);
}

int32_t RenderObject_Text::GetNumPages() {
  if (mPageStarts.GetSize() == 0 || mbLayoutDirty) BuildPages(GetDisplayText());
  return mPageStarts.GetSize() - 1;
}

int32_t RenderObject_Text::GetNumPages(const String& text) {
  // Another text's pages are counted apart: the shown text's table is kept.
  Decode(text);
  DCArray<int> pages;
  BuildPageTable(pages);
  return pages.GetSize() - 1;
}

int32_t RenderObject_Text::PageFromProgress(int32_t charCount) {
  if (!mpPlaybackController) return 0;
  const int32_t entries = mPageStarts.GetSize();
  if (entries < 2 || charCount <= 0) return 0;
  const float fraction = GetVisibleFraction();
  int32_t i = 0;
  while (i < entries && static_cast<float>(mPageStarts[i]) / static_cast<float>(charCount) <= fraction) ++i;
  return std::min(std::max(i - 1, 0), entries - 2);
}

int32_t RenderObject_Text::GetPageFromProgress(const String& text) {
  if (!mpPlaybackController) return 0;
  if (mPageStarts.GetSize() == 0) BuildPages(text);
  return PageFromProgress(GetCharCount(text));
}

int32_t RenderObject_Text::GetPageFromProgress() { return GetPageFromProgress(GetDisplayText()); }

int32_t RenderObject_Text::GetVisibleGlyphCount(const String& text, int32_t texturePage) {
  const int32_t entries = mPageStarts.GetSize();
  if (mCurPage < 0 || mCurPage + 1 >= entries) return 0;
  const int32_t s = mPageStarts[mCurPage], e = mPageStarts[mCurPage + 1];
  int32_t n = e - s;
  const float fraction = GetVisibleFraction();
  if (fraction < 1.0f && n > 0) {
    const float total = static_cast<float>(GetCharCount(text));
    if (total <= 0.0f) return 0;
    const float start = static_cast<float>(s) / total, end = static_cast<float>(e) / total;
    const float shown = (fraction - start) / (end - start) * mPlaybackSpeed * static_cast<float>(n);
    // Truncated toward zero; far out of range (or NaN) counts as nothing.
    const int32_t revealed = std::isfinite(shown) && shown > -1.0f
                                 ? static_cast<int32_t>(std::min(shown, static_cast<float>(n)))
                                 : 0;
    n = std::min(n, revealed);
  }
  n = std::min(n, static_cast<int32_t>(mGlyphTexturePage.size()));
  int32_t visible = 0;
  for (int32_t k = 0; k < n; ++k) visible += mGlyphTexturePage[k] == texturePage ? 1 : 0;
  return visible;
}

// --- Geometry --------------------------------------------------------------------------------------------

void RenderObject_Text::BuildGeometry(RenderFrameUpdateList* updates, const String& text) {
  mbLayoutDirty = false;
  mBuildFrame = FrameTimer::Get().GetFrameNumber();
  Font* font = mhFont.Get();
  if (!font) return;
  BuildPages(text);  // decodes the text into mChars
  if (mChars.empty() && !(mFlags & eFlag_Background)) return;

  mCurPage = PageFromProgress(static_cast<int32_t>(mChars.size()));
  ReleaseGeometry();
  mGlyphTexturePage.clear();
  mTexturePageIndexEnd.assign(static_cast<size_t>(std::max(font->GetTexturePageCount(), 0)), 0);
  mTextVertexCount = 0;

  const int32_t count = static_cast<int32_t>(mChars.size());
  float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
  if (count > 0 && mCurPage + 1 < mPageStarts.GetSize()) {
    const int32_t s = std::clamp(mPageStarts[mCurPage], 0, count);
    const int32_t e = std::clamp(mPageStarts[mCurPage + 1], s, count);
    const int32_t n = e - s;
    mTextVertexCount = 4 * n;
    mGlyphTexturePage.assign(static_cast<size_t>(n), -1);

    const bool wrap = (mFlags & eFlag_Wrap) != 0;
    const bool centered = (mFlags & eFlag_Centered) != 0;
    const float limit = (mFlags & eFlag_Right) ? 0.0f : WrapWidth();
    const float lineStep = mLeading * font->mHeight;
    const int32_t pageCount = std::max(font->GetTexturePageCount(), 0);
    // Every texture page sees the same walk, so the text is walked once and
    // each quad goes straight to its page's run: the runs follow each other
    // page by page, each in text order, sized by the page's characters that
    // make a quad (the walk may stop early or skip white space; PackPageRuns
    // closes the gaps then).
    const auto makesQuad = [pageCount](const LayoutChar& ch) {
      return ch.mbDrawn && !IsNewLine(ch.mCode) && ch.mCode != ' ' && ch.mpGlyph->mTexturePage >= 0 &&
             ch.mpGlyph->mTexturePage < pageCount;
    };
    std::vector<int32_t>& runStart = mPageRunStart;
    std::vector<int32_t>& next = mPageCursor;
    runStart.assign(static_cast<size_t>(pageCount) + 1, 0);
    for (int32_t i = s; i < e; ++i) {
      const LayoutChar& ch = mChars[i];
      if (makesQuad(ch)) ++runStart[static_cast<size_t>(ch.mpGlyph->mTexturePage) + 1];
    }
    for (int32_t p = 0; p < pageCount; ++p) runStart[static_cast<size_t>(p) + 1] += runStart[static_cast<size_t>(p)];
    next.assign(runStart.begin(), runStart.end());
    // Not cleared first: every float is written below (quads, then zeros
    // past the last one), so only a longer page fills its new tail.
    mGlyphVertices.resize(static_cast<size_t>(mTextVertexCount) * kGlyphFloats);
    // The half-texel offset of each page's texture, added to every quad on it.
    std::vector<float>& offsets = mPageTexelOffsets;
    offsets.assign(static_cast<size_t>(pageCount) * 2, 0.0f);
    for (int32_t p = 0; p < pageCount; ++p) {
      const R7Texture* texture = font->GetTexture(p);
      if (texture && texture->mWidth) offsets[2 * static_cast<size_t>(p)] = 0.5f / static_cast<float>(texture->mWidth);
      if (texture && texture->mHeight)
        offsets[2 * static_cast<size_t>(p) + 1] = 0.5f / static_cast<float>(texture->mHeight);
    }
    float x = LineStartX(s);
    float y = TextStartY();
    int32_t line = 0;
    // Everything the walk reads through locals: the stores of the quads
    // could otherwise alias the members and force a reload at every glyph.
    const LayoutChar* chars = mChars.data();
    float* quadOut = mGlyphVertices.data();
    int32_t* pageOut = mGlyphTexturePage.data();
    int32_t* cursor = next.data();
    const float* texel = offsets.data();
    const float skew = mSkew;
    const float fontHeight = font->mHeight;
    const int32_t maxLines = mMaxLinesToDisplay;
    for (int32_t i = s, k = 0; i < e; ++i, ++k) {
      const LayoutChar& ch = chars[i];
      if (IsNewLine(ch.mCode)) {
        // New lines do not count against the page's lines.
        x = LineStartX(std::min(i + 1, count));
        y -= lineStep;
      } else if (ch.mbDrawn) {
        const Font::GlyphInfo& g = *ch.mpGlyph;
        if (makesQuad(ch)) {
          const float top = y + fontHeight - g.mYOffset, bottom = top - g.mHeight;
          const float left = x + g.mXOffset, right = left + g.mWidth;
          const float du = texel[2 * g.mTexturePage];
          const float dv = texel[2 * g.mTexturePage + 1];
          const float u0 = g.mGlyph.left + du, u1 = g.mGlyph.right + du;
          const float v0 = g.mGlyph.top + dv, v1 = g.mGlyph.bottom + dv;
          float* q = quadOut + static_cast<size_t>(cursor[g.mTexturePage]++) * 4 * kGlyphFloats;
          q[0] = left + skew;   q[1] = top;     q[2] = 0.0f;  q[3] = u0;  q[4] = v0;   // top left
          q[5] = left - skew;   q[6] = bottom;  q[7] = 0.0f;  q[8] = u0;  q[9] = v1;   // bottom left
          q[10] = right - skew; q[11] = bottom; q[12] = 0.0f; q[13] = u1; q[14] = v1;  // bottom right
          q[15] = right + skew; q[16] = top;    q[17] = 0.0f; q[18] = u1; q[19] = v0;  // top right
          pageOut[k] = g.mTexturePage;
        }
        minX = std::min(minX, x);
        x += ch.mAdvance;
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y + g.mHeight);
      }
      if (!wrap) continue;
      const float pen = centered ? 2.0f * x : x;
      if (i + 1 < e && chars[i + 1].mbBreakBefore) {
        const float word = chars[i + 1].mWordWidth * (centered ? 2.0f : 1.0f);
        if (word + pen > limit) {
          while (i + 1 < e && IsWhiteSpace(chars[i + 1].mCode)) {
            ++i;
            ++k;
          }
          if (line == maxLines - 1) break;
          ++line;
          x = LineStartX(std::min(i + 1, count));
          y -= lineStep;
        }
      } else if (pen > limit) {
        if (line >= maxLines - 1) break;
        ++line;
        while (i + 1 < e && IsWhiteSpace(chars[i + 1].mCode)) {
          ++i;
          ++k;
        }
        x = LineStartX(std::min(i + 1, count));
        y -= lineStep;
      }
    }
    PackPageRuns();
  } else {
    mGlyphVertices.clear();
  }
  if (minX > maxX) minX = maxX = 0.0f;  // nothing measured: the panel grows from the anchor
  if (minY > maxY) minY = maxY = 0.0f;

  if (mFlags & eFlag_Background) {
    BuildBackground(minX, minY, maxX, maxY);
  } else {
    mbBackgroundBuilt = false;
    mBoundsMin = Vector2(minX, minY);
    mBoundsMax = Vector2(maxX, maxY);
  }
  UploadGeometry(updates);
}

void RenderObject_Text::PackPageRuns() {
  // Each page's run holds the quads written (from its start to its cursor);
  // runs are moved down over the slots the walk left unused, and the index
  // ends count up page by page. Vertices past the last quad are zeroed.
  const size_t quadFloats = 4 * kGlyphFloats;
  const int32_t pageCount = static_cast<int32_t>(mTexturePageIndexEnd.size());
  int32_t packed = 0;
  for (int32_t p = 0; p < pageCount; ++p) {
    const int32_t start = mPageRunStart[static_cast<size_t>(p)];
    const int32_t written = mPageCursor[static_cast<size_t>(p)] - start;
    if (packed != start && written > 0)
      std::memmove(mGlyphVertices.data() + static_cast<size_t>(packed) * quadFloats,
                   mGlyphVertices.data() + static_cast<size_t>(start) * quadFloats,
                   static_cast<size_t>(written) * quadFloats * sizeof(float));
    packed += written;
    mTexturePageIndexEnd[static_cast<size_t>(p)] = packed * 6;
  }
  std::fill(mGlyphVertices.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(packed) * quadFloats),
            mGlyphVertices.end(), 0.0f);
}

void RenderObject_Text::BuildBackground(float minX, float minY, float maxX, float maxY) {
  if (maxX - minX < mTextMinWidth) {
    if (mFlags & eFlag_Left) {
      maxX = mTextMinWidth;
    } else if (mFlags & eFlag_Centered) {
      minX = -mTextMinWidth * 0.5f;
      maxX = mTextMinWidth * 0.5f;
    } else {
      minX = maxX - mTextMinWidth;
    }
  }
  if (maxY - minY < mTextMinHeight) {
    if (mFlags & eFlag_Top) {
      minY = maxY - mTextMinHeight;
    } else if (mFlags & eFlag_Bottom) {
      maxY = mTextMinHeight;
    } else {
      const float missing = (mTextMinHeight - (maxY - minY)) * 0.5f;
      minY -= missing;
      maxY += missing;
    }
  }
  const float ex = mExtrudeX, ey = mExtrudeY;
  const float v[kBackgroundVertices * 2] = {
      minX - ex, maxY,       minX - ex, minY,  minX, maxY + ey,  minX, maxY,
      minX,      minY,       minX,      minY - ey,  maxX, maxY + ey,  maxX, maxY,
      maxX,      minY,       maxX,      minY - ey,  maxX + ex, maxY,  maxX + ex, minY,
  };
  std::memcpy(mBackgroundVertices, v, sizeof v);
  mbBackgroundBuilt = true;
  mBoundsMin = Vector2(minX - ex, minY - ey);
  mBoundsMax = Vector2(maxX + ex, maxY + ey);
}

void RenderObject_Text::ReleaseGeometry() {
  for (GlyphChunk& chunk : mGlyphChunks) {
    R7RenderResource::Destroy(chunk.mpVertexArray);
    chunk.mpVertexArray = nullptr;
  }
  R7RenderResource::Destroy(mpBackgroundVertexArray);
  mpBackgroundVertexArray = nullptr;
}

void RenderObject_Text::UploadGeometry(RenderFrameUpdateList* updates) {
  using namespace StaticRenderResources;
  if (!updates) return;  // built on the CPU only
  // The glyph quads in runs the shared quad index list can index, each run
  // with a buffer (kept between builds) and a new array.
  const int32_t quads = mTextVertexCount / 4;
  const size_t chunks = static_cast<size_t>((quads + kQuadsPerChunk - 1) / kQuadsPerChunk);
  if (mGlyphChunks.size() < chunks) mGlyphChunks.resize(chunks);
  for (size_t c = 0; c < chunks; ++c) {
    GlyphChunk& chunk = mGlyphChunks[c];
    if (!chunk.mpVertexBuffer) {
      chunk.mpVertexBuffer = new R7VertexBuffer;
      chunk.mpVertexBuffer->SetMemoryCategory(R7RenderResource::eMemory_TextMesh);
    }
    chunk.mpVertexArray = new R7VertexArray;
    chunk.mpVertexArray->SetIndexBuffer(GetIndexBuffer(eIndexBuffer_Quads));
    const int32_t first = static_cast<int32_t>(c) * kQuadsPerChunk;
    const int32_t vertices = 4 * std::min(kQuadsPerChunk, quads - first);
    const size_t bytes = static_cast<size_t>(vertices) * kGlyphFloats * sizeof(float);
    if (void* staging = DynamicDrawData::QueueVertexFill(chunk.mpVertexBuffer, updates, kGlyphFormat, vertices)) {
      std::memcpy(staging, mGlyphVertices.data() + static_cast<size_t>(first) * 4 * kGlyphFloats, bytes);
    } else {
      DynamicDrawData::SetupVertexFormat(chunk.mpVertexBuffer, kGlyphFormat);
    }
    chunk.mpVertexArray->ClearStreams(chunk.mpVertexBuffer);  // after the fill set the buffer's layout
  }
  if (mbBackgroundBuilt) {
    if (!mpBackgroundVertexBuffer) {
      mpBackgroundVertexBuffer = new R7VertexBuffer;
      mpBackgroundVertexBuffer->SetMemoryCategory(R7RenderResource::eMemory_TextMesh);
    }
    mpBackgroundVertexArray = new R7VertexArray;
    if (void* staging = DynamicDrawData::QueueVertexFill(mpBackgroundVertexBuffer, updates, kBackgroundFormat,
                                                         kBackgroundVertices)) {
      std::memcpy(staging, mBackgroundVertices, sizeof mBackgroundVertices);
    } else {
      DynamicDrawData::SetupVertexFormat(mpBackgroundVertexBuffer, kBackgroundFormat);
    }
    mpBackgroundVertexArray->ClearStreams(mpBackgroundVertexBuffer);
    mpBackgroundVertexArray->SetIndexBuffer(GetIndexBuffer(eIndexBuffer_TextBackground));
  }
}
