// The text render objects' page tables and geometry for 2,000 characters of
// mixed Latin and Japanese wrapped to a width, on a font made in code, and
// the rich-text layout of the same characters in 20 styled runs, against the
// least any layout must do in the same run: decode every character, look its
// glyph up once and sum its advance. The "text2" object also reads colour
// markup and pages its lines.
#include <benchmark/benchmark.h>

#include <string>

#include "../Tests/render/scene/TextTestFont.h"
#include "BenchServices.h"
#include "core/UTF8.h"
#include "handles/HandleTable.h"
#include "platform/base/FrameTimer.h"
#include "render/scene/RenderObject_Text.h"
#include "resources/ResourceAddress.h"
#include "text/render/RenderObject_Text2.h"
#include "text/layout/TextLayout.h"

namespace {

// Latin words and runs of kanji with Japanese punctuation, `count` characters.
std::string MixedText(int32_t count) {
  const char* const pieces[] = {"The ", "lamp ", "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89", "\xE3\x80\x81",
                                "guard ", "\xE5\x9B\x9B\xE4\xBA\x94", "\xE3\x80\x82", "waits. "};
  std::string text;
  int32_t chars = 0;
  for (int32_t i = 0; chars < count; ++i) {
    const char* piece = pieces[i % 8];
    for (const char* p = piece; *p && chars < count;) {
      const char* start = p;
      Utf8Decode(p, piece + std::char_traits<char>::length(piece));
      text.append(start, static_cast<size_t>(p - start));
      ++chars;
    }
  }
  return text;
}

struct TextBenchFont {
  TextBenchFont() {
    texttest::FillTestFont(mFont);
    mHandle.SetObject(ResourceAddress(Symbol("bench-text.font")));
    mHandle.GetHandleObjectInfo()->SetObject(&mFont);
    mHandle.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
  }
  ~TextBenchFont() {
    mHandle.GetHandleObjectInfo()->SetObject(nullptr);
    mHandle.Clear();
  }
  benchsupport::HandleTableScope mHandleTable;  // first: it outlives the handle
  Font mFont;
  Handle<Font> mHandle;
};

void BM_TextBuildGeometry(benchmark::State& state) {
  TextBenchFont font;
  const String text(MixedText(static_cast<int32_t>(state.range(0))).c_str());
  RenderObject_Text object(nullptr);
  object.SetFont(font.mHandle);
  object.SetTextWidth(4.0f);                   // 400 units: lines of about 30 characters
  object.SetMaxLinesToDisplay(1000);           // one page: every character is built
  EnumHTextAlignmentType centered;
  centered.mVal = 2;
  object.SetAlignmentHorizontal(centered);
  // Each iteration is one frame's work: the layout keeps its decoded text
  // for the rest of a frame, so the frame number moves on as the engine's
  // frame moves it, and every iteration decodes the text again.
  FrameTimer& timer = FrameTimer::Get();
  for (auto _ : state) {
    timer.Update();
    object.BuildPages(text);
    object.BuildGeometry(nullptr, text);
    benchmark::DoNotOptimize(object.GetGlyphVertices().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextBuildGeometry)->Arg(2000);

// The same characters in colour spans of about forty bytes each, broken
// to the same width, ten lines a page, the page's geometry built: a full
// relayout and rebuild every iteration.
void BM_Text2BuildGeometry(benchmark::State& state) {
  TextBenchFont font;
  const std::string plain = MixedText(static_cast<int32_t>(state.range(0)));
  std::string marked;
  for (size_t i = 0; i < plain.size();) {
    const size_t space = plain.find(' ', i + 40);
    const size_t end = space == std::string::npos ? plain.size() : space;
    marked += "^color:red^" + plain.substr(i, end - i) + "^^";
    i = end;
  }
  RenderObject_Text2 object(nullptr);
  object.SetFont(font.mHandle);
  object.SetString(String(marked.c_str()));
  object.SetWidth(4.0f);                       // 400 units: lines of about 30 characters
  object.SetMaxLinesToDisplay(10);             // pages of ten lines; the first is built
  EnumHTextAlignmentType centered;
  centered.mVal = 2;
  object.SetHorizontalAlignment(centered);
  for (auto _ : state) {
    object.GetLayout().valid = false;        // laid out again, as after a key change
    object.RebuildGeometry(nullptr);
    benchmark::DoNotOptimize(object.GetGeometry());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Text2BuildGeometry)->Arg(2000);

// The same characters cut into `runs` equal runs, each opened by a style
// change (colour, kerning, glyph scale, shadow or back to the base style).
std::string StyledText(int32_t count, int32_t runs) {
  const std::string plain = MixedText(count);
  const char* const styles[] = {"^color:red^", "^kerning:1.1^", "^^", "^glyphScale:1.25^", "^shadowHeight:2^"};
  std::string text;
  const char* p = plain.data();
  const char* end = p + plain.size();
  for (int32_t run = 0; run < runs; ++run) {
    const char* next = run + 1 == runs ? end : UTF8::Advance(p, end, count / runs);
    text += styles[run % 5];
    text.append(p, static_cast<size_t>(next - p));
    p = next;
  }
  return text;
}

// Markup, word breaking with wrapping, lines and pages, laid out afresh each
// iteration, as a text render object does when its text or a setting changes.
void BM_TextLayoutRich(benchmark::State& state) {
  TextBenchFont font;
  TextLayout layout;
  layout.SetFont(font.mHandle);
  layout.text = String(StyledText(static_cast<int32_t>(state.range(0)), 20).c_str());
  layout.maxWidth = 400.0f;                    // lines of about 30 characters
  layout.maxLinesPerPage = 12;
  layout.alignment = TextLayout::eAlign_Centered;
  for (auto _ : state) {
    layout.valid = false;
    layout.Update();
    benchmark::DoNotOptimize(layout.pages.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextLayoutRich)->Arg(2000);

void BM_TextGlyphWalkRaw(benchmark::State& state) {
  TextBenchFont font;
  const std::string text = MixedText(static_cast<int32_t>(state.range(0)));
  const char* end = text.data() + text.size();
  for (auto _ : state) {
    float x = 0.0f;
    for (const char* p = text.data(); p < end;) {
      const Font::GlyphInfo* glyph = font.mFont.GetGlyphInfo(Utf8Decode(p, end));
      x += glyph ? glyph->mXAdvance : 0.0f;
    }
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextGlyphWalkRaw)->Arg(2000);

}  // namespace
