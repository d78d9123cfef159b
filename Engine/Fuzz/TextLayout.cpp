// Feeds arbitrary bytes as the text of a RenderObject_Text (and of a
// "text2" object with the same settings) laid out on a
// font made in code (UTF-8, Latin on one page, kana and kanji over five
// more). The first six bytes choose the wrap width, the alignment, the lines
// a page, the kerning, the reveal (which picks the page) and the switches
// (background, zero-width characters); the rest is the text, decoded as it
// comes: cut and malformed sequences included. Pages, geometry, the reveal
// per texture page, the measures and the line list must stay inside the
// text and the arrays they build.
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

namespace {

struct TextFuzzState {
  Font mFont;
  Handle<Font> mHandle;
  Ptr<PlaybackController> mpController;
};

TextFuzzState& State() {
  static TextFuzzState* sState = [] {
    FuzzStartServices();
    auto* state = new TextFuzzState;
    texttest::FillTestFont(state->mFont);
    state->mHandle.SetObject(ResourceAddress(Symbol("fuzz-text.font")));
    state->mHandle.GetHandleObjectInfo()->SetObject(&state->mFont);
    state->mHandle.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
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
  };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > (1u << 16)) return 0;
  TextFuzzState& state = State();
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
