// Feeds arbitrary bytes as text on a font made in code (UTF-8, Latin on one
// page, kana and kanji over five more), in two modes chosen by bit 0x80 of
// the sixth byte.
//
// Clear: the text of a RenderObject_Text (and of a "text2" object with the
// same settings). The first six bytes choose the wrap width, the alignment,
// the lines a page, the kerning, the reveal (which picks the page) and the
// switches (background, zero-width characters); the rest is the text,
// decoded as it comes: cut and malformed sequences included. Pages, geometry, the reveal per texture page, the
// measures and the line list must stay inside the text and the arrays they
// build.
//
// Set: rich text with style markup and pictures ("icon", "wide", "tall")
// laid out by a TextLayout. The first five bytes choose the wrap width, the
// alignment, the lines a page, the kerning and glyph scale, and the shadow
// and leading. Every page is drawn into a quad builder as the text render
// object draws it; the page glyph starts must rise to the total, every
// glyph index must stay inside its page, and the vertices written must be
// the ones counted and the ones the draw ranges cover.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../Tests/render/scene/TextTestFont.h"
#include "FuzzSeeds.h"
#include "animation/playback/PlaybackController.h"
#include "render/scene/RenderObject_Text.h"
#include "text/render/RenderObject_Text2.h"
#include "resources/ResourceAddress.h"
#include "text/layout/TextLayout.h"
#include "text/layout/TextQuadBuilder.h"

namespace {

struct TextFuzzState {
  Font mFont;
  Handle<Font> mHandle;
  Font mAltFont;                                  // "alt": the same glyphs as distance fields
  Handle<Font> mAltHandle;
  R7Texture mPictures[3];                         // "icon", "wide", "tall"
  std::vector<HandleBase> mPictureHandles;
  Ptr<PlaybackController> mpController;
};

template <class T>
Handle<T> NameLoaded(const char* name, T* object) {
  Handle<T> handle;
  handle.SetObject(ResourceAddress(Symbol(name)));
  handle.GetHandleObjectInfo()->SetObject(object);
  handle.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
  return handle;
}

TextFuzzState& State() {
  static TextFuzzState* sState = [] {
    FuzzStartServices();
    auto* state = new TextFuzzState;
    texttest::FillTestFont(state->mFont);
    state->mHandle.SetObject(ResourceAddress(Symbol("fuzz-text.font")));
    state->mHandle.GetHandleObjectInfo()->SetObject(&state->mFont);
    state->mHandle.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    texttest::FillTestFont(state->mAltFont);
    state->mAltFont.mIsDistanceField = true;
    state->mAltFont.mBase = 15.0f;
    state->mAltHandle = NameLoaded<Font>("alt.font", &state->mAltFont);
    const char* const names[3] = {"icon.d3dtx", "wide.d3dtx", "tall.d3dtx"};
    const uint32_t sizes[3][2] = {{16, 16}, {400, 8}, {4, 120}};
    for (int32_t i = 0; i < 3; ++i) {
      state->mPictures[i].mWidth = sizes[i][0];
      state->mPictures[i].mHeight = sizes[i][1];
      state->mPictureHandles.push_back(NameLoaded<R7Texture>(names[i], &state->mPictures[i]));
    }
    state->mpController = new PlaybackController;
    state->mpController->SetLength(10.75f);
    return state;
  }();
  return *sState;
}

std::vector<uint8_t> Seed(std::initializer_list<uint8_t> header, const std::string& text) {
  std::vector<uint8_t> out(header);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  return {
      Seed({30, 0x01 | 0x08, 2, 10, 255, 0}, "aa bb cc dd ee ff"),
      Seed({50, 0x02 | 0x10, 3, 10, 128, 1}, "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE3\x80\x81\xE5\x9B\x9B\xE3\x80\x8C\xE4\xBA\x94"),
      Seed({0, 0x03 | 0x18, 1, 20, 60, 3}, "line one\nline two\r\n\ttabbed"),
      Seed({90, 0x00, 0, 0, 200, 2}, "mixed \xE4\xB8\x80 text \xE3\x80\x82 and \xE3"),
      Seed({40, 0x01, 3, 10, 0x21, 0x80}, "Hi ^color:red^there^^! <icon> ^font:alt^\xE4\xB8\x80\xE3\x80\x82^^ end"),
      Seed({10, 0x02, 2, 12, 0x10, 0x80}, "a<wide>b\n\n<tall:-5>^glyphScale:3^big^glyphScale:^ \\^ \\< x"),
      Seed({0, 0x03, 0, 10, 0x05, 0x80}, "^shadowColor:#ff8000^^shadowHeight:2^^skew:0.5^text^ kerning : 2 ^more<icon"),
  };
}

namespace {

// Rich text through a TextLayout, every page drawn and written.
int32_t FuzzRichText(TextFuzzState& state, const uint8_t* data, size_t size) {
  TextLayout layout;
  layout.SetFont(state.mHandle);
  layout.maxWidth = static_cast<float>(data[0]) * 4.0f;
  layout.alignment = data[1] & 0x3;
  layout.maxLinesPerPage = static_cast<int32_t>(data[2] % 8) - 1;
  layout.kerning = static_cast<float>(static_cast<int8_t>(data[3])) / 10.0f;
  layout.glyphScale = 0.5f + static_cast<float>(data[3] & 0x3);
  layout.shadowHeight = static_cast<float>(data[4] & 0xF) / 4.0f;
  layout.leading = 0.5f + static_cast<float>(data[4] >> 4) / 4.0f;
  const char* bytes = reinterpret_cast<const char*>(data);
  layout.text = String(bytes + 6, bytes + size);
  layout.Update();

  const int32_t pages = static_cast<int32_t>(layout.pages.size());
  const DCArray<int>& starts = layout.pageGlyphStarts;
  if (pages > 0 ? starts.GetSize() != pages + 1 || starts[pages] != layout.totalGlyphs : starts.GetSize() != 0)
    __builtin_trap();
  for (int32_t page = 0; page < pages; ++page) {
    if (starts[page + 1] - starts[page] != layout.pages[static_cast<size_t>(page)].glyphCount) __builtin_trap();
    const float fraction = layout.GetPageStartFraction(page);
    if (!(fraction >= 0.0f && fraction <= 1.0f)) __builtin_trap();
  }
  const int32_t timed = layout.GetPageForFraction(static_cast<float>(data[4]) / 200.0f);
  if (pages > 0 ? timed < 0 || timed >= pages : timed != -2) __builtin_trap();

  for (const TextPage& page : layout.pages) {
    TextGlyphTextureTable mainTextures, shadowTextures;
    for (int32_t i = 0; i < page.glyphCount; ++i) {
      mainTextures.Add(nullptr);
      shadowTextures.Add(nullptr);
    }
    TextQuadBuilder builder(mainTextures, shadowTextures);
    int32_t drawn = 0;
    float y = 0.0f;
    for (const TextLine& line : page.lines) {
      y -= line.height;
      float x = -line.width / 2;
      for (const Ptr<IInlineBox>& box : line.boxes) {
        box->Draw(x, y + line.depth, line.baseline, drawn, builder);
        drawn += box->GetGlyphCount();
        x += box->GetWidth();
      }
    }
    if (drawn != page.glyphCount) __builtin_trap();
    const int32_t count = builder.CountVertices();
    if (count % 4 != 0 || count > 8 * page.glyphCount) __builtin_trap();
    std::vector<TextVertex> vertices(static_cast<size_t>(count));
    TextDrawRangeList mainRanges, shadowRanges;
    if (builder.WriteVertices(vertices.data(), mainRanges, shadowRanges) != count) __builtin_trap();
    int32_t covered = 0;
    for (const TextDrawRangeList* ranges : {&shadowRanges, &mainRanges})
      for (const TextDrawRange& range : *ranges) {
        if (range.vertexCount <= 0 || range.indexCount != range.vertexCount / 4 * 6 || !range.texture) __builtin_trap();
        covered += range.vertexCount;
      }
    if (covered != count) __builtin_trap();
    TextFontSet fonts;
    builder.CollectFonts(fonts);
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > (1u << 16)) return 0;
  TextFuzzState& state = State();
  if (data[5] & 0x80) return FuzzRichText(state, data, size);
  RenderObject_Text text(nullptr);
  text.SetFont(state.mHandle);
  text.SetTextWidth(static_cast<float>(data[0]) / 100.0f);
  EnumHTextAlignmentType h;
  h.mVal = data[1] & 0x7;
  EnumVTextAlignmentType v;
  v.mVal = (data[1] >> 3) & 0x7;
  text.SetAlignmentHorizontal(h);
  text.SetAlignmentVertical(v);
  text.SetMaxLinesToDisplay(static_cast<int32_t>(data[2] % 8) - 1);
  text.SetKerning(static_cast<float>(static_cast<int8_t>(data[3])) / 10.0f);
  // The reveal: below 128 a percentage; above, the controller's time picks the page.
  if (data[4] < 128) {
    text.SetPercentToDisplay(static_cast<float>(data[4]) / 100.0f);
    text.SetPlaybackSpeed(static_cast<float>(data[4] % 7));
  } else {
    state.mpController->mTime = static_cast<float>(data[4] - 128) / 12.0f;
    text.SetPlaybackController(state.mpController);
  }
  text.SetBackground((data[5] & 1) != 0);
  RenderObject_Text::SetRenderEmptyChars((data[5] & 2) != 0);

  const char* bytes = reinterpret_cast<const char*>(data);
  const String body(bytes + 6, bytes + size);
  text.SetText(body);
  text.BuildPages(body);
  text.BuildGeometry(nullptr, body);
  int32_t drawn = 0;
  for (int32_t page = 0; page < texttest::kTestFontPages; ++page) drawn += text.GetVisibleGlyphCount(body, page);
  if (drawn > text.GetTextVertexCount() / 4) __builtin_trap();
  text.SetCurPage(static_cast<int32_t>(data[4] % 4));
  (void)text.GetNumPages();
  (void)text.GetNumPages(body);
  (void)text.GetWidth(body);
  (void)text.GetHeight(body);
  for (int32_t offset = 0; offset < static_cast<int32_t>(body.length()); offset += 7) {
    (void)text.GetLineWidth(body, offset);
    (void)text.GetNextWordWidth(body, offset);
  }
  DCArray<String> lines;
  const int32_t count = text.GetLines(&lines, body);
  if (count < 1 || lines.GetSize() < 1) __builtin_trap();
  text.SetPlaybackController(nullptr);
  RenderObject_Text::SetRenderEmptyChars(false);

  // The "text2" object: the switch byte's third bit adds a shadow. Its page's
  // quads and the revealed glyph range stay inside the page.
  RenderObject_Text2 text2(nullptr);
  text2.SetFont(state.mHandle);
  text2.SetWidth(static_cast<float>(data[0]) / 100.0f);
  text2.SetHorizontalAlignment(h);
  text2.SetVerticalAlignment(v);
  text2.SetMaxLinesToDisplay(static_cast<int32_t>(data[2] % 8) - 1);
  text2.SetKerning(static_cast<float>(static_cast<int8_t>(data[3])) / 10.0f);
  text2.SetBackground((data[5] & 1) != 0);
  text2.SetShadowHeight((data[5] & 4) ? 1.5f : 0.0f);
  if (data[4] < 128) {
    text2.SetPercentToDisplay(static_cast<float>(data[4]) / 100.0f);
    text2.SetPlaybackSpeed(static_cast<float>(data[4] % 7));
  } else {
    text2.SetPlaybackController(state.mpController);
  }
  text2.SetString(body);
  text2.RebuildGeometry(nullptr);
  int32_t first = 0, last = 0;
  text2.GetVisibleGlyphRange(first, last);
  const TextPage* shown = text2.GetLayout().GetPage(text2.GetCurPage());
  if (last < first || (shown && last - first > shown->glyphCount)) __builtin_trap();
  if (const TextGeometry* geometry = text2.GetGeometry())
    if (geometry->GetVerticesWritten() > geometry->GetVertexCount()) __builtin_trap();
  text2.SetCurPage(static_cast<int32_t>(data[4] % 4));
  (void)text2.AdvancePage();
  text2.SetPlaybackController(nullptr);
  return 0;
}
