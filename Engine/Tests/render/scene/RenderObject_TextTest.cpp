// The text render object's layout on a font made in code (TextTestFont.h):
// characters and line breaks, measures, pages, reveal and the quads of the
// current page, built on the CPU without a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "TextTestFont.h"
#include "animation/playback/PlaybackController.h"
#include "handles/HandleTable.h"
#include "meta/MetaOperation.h"
#include "render/scene/RenderObject_Text.h"
#include "resources/ResourceAddress.h"

namespace {

using texttest::kLatinAdvance;
using texttest::kLineHeight;
using texttest::kWideAdvance;

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HandleTable::CreateHandleTable();
    texttest::FillTestFont(*mpFont);
    mFont.SetObject(ResourceAddress(Symbol("test.font")));
    mFont.GetHandleObjectInfo()->SetObject(mpFont);
    mFont.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    mText.SetFont(mFont);
    mText.SetTextWidth(0.0f);
    Left();
  }
  void TearDown() override {
    mText.SetPlaybackController(nullptr);
    PlaybackController::DeleteReleased();
    mText.SetFont(Handle<Font>());
    mFont.GetHandleObjectInfo()->SetObject(nullptr);
    mFont.Clear();
    delete mpFont;
    HandleTable::DestroyHandleTable();
    RenderObject_Text::SetRenderEmptyChars(false);
  }
  void Left() {
    EnumHTextAlignmentType h;
    h.mVal = 1;
    mText.SetAlignmentHorizontal(h);
  }
  void Vertical(int32_t value) {
    EnumVTextAlignmentType v;
    v.mVal = value;
    mText.SetAlignmentVertical(v);
  }
  // The top-left corner (x, y) of each quad written, in order.
  std::vector<std::pair<float, float>> Corners() const {
    std::vector<std::pair<float, float>> out;
    const std::vector<float>& v = mText.GetGlyphVertices();
    const int32_t pages = static_cast<int32_t>(mText.GetTexturePageIndexEnd().size());
    const int32_t quads = pages ? mText.GetTexturePageIndexEnd()[static_cast<size_t>(pages - 1)] / 6 : 0;
    for (int32_t q = 0; q < quads; ++q) out.emplace_back(v[static_cast<size_t>(q) * 20], v[static_cast<size_t>(q) * 20 + 1]);
    return out;
  }
  Ptr<PlaybackController> Controller(float length, float time) {
    Ptr<PlaybackController> c(new PlaybackController);
    c->SetLength(length);
    c->mTime = time;
    mText.SetPlaybackController(c);
    return c;
  }

  Font* mpFont = new Font;
  Handle<Font> mFont;
  RenderObject_Text mText{nullptr};
};

TEST(TextCharacters, Utf8DecodesAgainstTheEndOfTheText) {
  struct Case {
    std::string bytes;
    uint32_t code;
    int32_t consumed;
  };
  const Case cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE3\x80\x81", 0x3001, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\x80", 0x80, 1},                  // a lone continuation byte is itself
      {"\xFF", 0xFF, 1},
      {"\xC3(", ((0xC3u << 6) & 0x7FF) | ('(' & 0x3F), 2},   // continuations are not checked
      {"\xE3\x80", 0xE3, 1},              // cut short by the end: one byte, nothing read past it
      {"\xF0\x9F\x98", 0xF0, 1},
      {"\xC3", 0xC3, 1},
  };
  for (const Case& c : cases) {
    // A copy of exactly the bytes, so a read past the end is caught by the sanitizer.
    std::vector<char> bytes(c.bytes.begin(), c.bytes.end());
    const char* cursor = bytes.data();
    EXPECT_EQ(Utf8Decode(cursor, bytes.data() + bytes.size()), c.code) << c.bytes;
    EXPECT_EQ(cursor - bytes.data(), c.consumed) << c.bytes;
  }
  const std::string mixed = "a\xE3\x80\x81" "b\xE3";
  EXPECT_EQ(Utf8Advance(mixed.data(), mixed.data() + mixed.size(), 2) - mixed.data(), 4);
  EXPECT_EQ(Utf8Advance(mixed.data(), mixed.data() + mixed.size(), 10) - mixed.data(), 6);
}

TEST(TextCharacters, LinesBreakAtWhiteSpaceAndBetweenWideCharactersByTheJapaneseRules) {
  struct Case {
    uint32_t next, previous;
    bool allowed;
  };
  const Case cases[] = {
      {' ', 'a', true},     {'\t', 'a', true},     {'\n', 0x3042, true},  {'b', 'a', false},
      {0xE9, 'a', false},   {0x3042, 'a', true},   {'a', 0x3042, true},   {0x4E00, 0x4E01, true},
      {0x3001, 0x4E00, false}, {0x3002, 0x4E00, false}, {0x31F5, 0x4E00, false},  // may not start a line
      {0x4E00, 0x300C, false}, {0x4E00, 0xFF08, false},                           // may not end a line
      {'!', 0x4E00, false},    {0x4E00, '(', false},  {0x300C, 0x4E00, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CanBreakLineBetween(c.next, c.previous), c.allowed) << std::hex << c.next << " after " << c.previous;
}

// The whole of both Japanese sets, and nothing else: next to a kanji, every
// code point of the Basic Multilingual Plane is tried as the next and as the
// previous character, and exactly the listed ones refuse the break.
TEST(TextCharacters, ExactlyTheListedCharactersRefuseToStartOrEndALine) {
  std::vector<uint32_t> noStart = {
      0x0029, 0x005D, 0xFF5D, 0x3015, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3019, 0x3017, 0x301F, 0x2019,
      0x201D, 0xFF60, 0x00BB, 0x30FD, 0x30FE, 0x30FC, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3,
      0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085,
      0x3087, 0x308E, 0x3095, 0x3096, 0x3005, 0x303B, 0x2010, 0x30A0, 0x2013, 0x301C, 0x003F, 0x0021, 0x203C,
      0x2047, 0x2048, 0x2049, 0x30FB, 0x3001, 0x003A, 0x003B, 0x002C, 0x3002, 0x002E, 0x2014, 0x2026, 0x2025,
      0x3033, 0x3034, 0x3035, 0x2015, 0xFF01, 0xFF09, 0xFF1A, 0xFF1F};
  for (uint32_t c = 0x31F0; c <= 0x31FF; ++c) noStart.push_back(c);
  const std::vector<uint32_t> noEnd = {0x0028, 0x005B, 0xFF5B, 0x3014, 0x3008, 0x300A, 0x300C, 0x300E,
                                       0x3010, 0x3018, 0x3016, 0x301D, 0x2018, 0x201C, 0xFF5F, 0x00AB,
                                       0x2014, 0x2026, 0x2025, 0x3033, 0x3034, 0x3035, 0x2015, 0xFF08};
  ASSERT_EQ(noStart.size(), 89u);
  ASSERT_EQ(noEnd.size(), 24u);
  const uint32_t kanji = 0x4E00;
  std::vector<uint32_t> refusedStart, refusedEnd;
  for (uint32_t c = 0; c < 0x10000; ++c) {
    if (!CanBreakLineBetween(c, kanji)) refusedStart.push_back(c);
    if (!CanBreakLineBetween(kanji, c)) refusedEnd.push_back(c);
  }
  std::sort(noStart.begin(), noStart.end());
  std::vector<uint32_t> noEndSorted = noEnd;
  std::sort(noEndSorted.begin(), noEndSorted.end());
  EXPECT_EQ(refusedStart, noStart);
  EXPECT_EQ(refusedEnd, noEndSorted);
  // White space after a character that may not end a line still breaks.
  for (uint32_t previous : noEnd) EXPECT_TRUE(CanBreakLineBetween(' ', previous)) << std::hex << previous;
}

TEST(TextAlignment, AnUnknownNameLeavesTheValueAndStillSucceeds) {
  MetaClassDescription* d = GetTypeDescription<TextAlignmentType>();
  MetaOperation fromString = d->GetOperationSpecialization(eMetaOp_FromString);
  ASSERT_NE(fromString, nullptr);
  TextAlignmentType value;
  value.mAlignmentType = TextAlignmentType::eBottom;
  String text("centered");
  EXPECT_EQ(fromString(&value, d, nullptr, &text), eMetaOpResult_Succeeded);
  EXPECT_EQ(value.mAlignmentType, TextAlignmentType::eBottom);
  text = String("Centered");
  EXPECT_EQ(fromString(&value, d, nullptr, &text), eMetaOpResult_Succeeded);
  EXPECT_EQ(value.mAlignmentType, TextAlignmentType::eCentered);
  for (int32_t id : {4, 34}) {
    MetaOperation nothing = d->GetOperationSpecialization(id);
    ASSERT_NE(nothing, nullptr) << id;
    EXPECT_EQ(nothing(&value, d, nullptr, nullptr), eMetaOpResult_Succeeded);
  }
}

TEST_F(TextLayoutTest, FlagsFollowTheirThresholds) {
  struct Case {
    const char* what;
    void (*set)(RenderObject_Text&);
    uint32_t flag;
    bool on;
  };
  const Case cases[] = {
      {"width 0.1 (product 10)", [](RenderObject_Text& t) { t.SetTextWidth(0.1f); }, RenderObject_Text::eFlag_Wrap, false},
      {"width 0.11", [](RenderObject_Text& t) { t.SetTextWidth(0.11f); }, RenderObject_Text::eFlag_Wrap, true},
      {"shadow 0.1", [](RenderObject_Text& t) { t.SetShadowHeight(0.1f); }, RenderObject_Text::eFlag_Shadow, true},
      {"shadow 0.09", [](RenderObject_Text& t) { t.SetShadowHeight(0.09f); }, RenderObject_Text::eFlag_Shadow, false},
      {"background", [](RenderObject_Text& t) { t.SetBackground(true); }, RenderObject_Text::eFlag_Background, true},
      {"confine", [](RenderObject_Text& t) { t.SetConfine(true); }, RenderObject_Text::eFlag_Confine, true},
  };
  for (const Case& c : cases) {
    c.set(mText);
    EXPECT_EQ((mText.GetFlags() & c.flag) != 0, c.on) << c.what;
  }
  EXPECT_FLOAT_EQ(mText.mShadowHeight, 0.09f) << "the height is kept either way";
  EXPECT_FLOAT_EQ(mText.mTextWidth, 11.0f);

  mText.SetExtrudeX(-5.0f);
  mText.SetExtrudeY(0.0f);
  EXPECT_EQ(mText.mExtrudeX, 0.0f);
  EXPECT_EQ(mText.mExtrudeY, 0.0f);

  // Alignment: 1..3 pick one bit of the direction, anything else clears all three.
  const int32_t horizontal[] = {1, 2, 3, 0, 7};
  const uint32_t hBits[] = {0x1, 0x2, 0x4, 0, 0};
  for (int32_t i = 0; i < 5; ++i) {
    EnumHTextAlignmentType h;
    h.mVal = horizontal[i];
    mText.SetAlignmentHorizontal(h);
    EXPECT_EQ(mText.GetFlags() & RenderObject_Text::eFlag_Horizontal, hBits[i]) << horizontal[i];
  }
  for (int32_t i = 0; i < 5; ++i) {
    Vertical(horizontal[i]);
    EXPECT_EQ(mText.GetFlags() & RenderObject_Text::eFlag_Vertical, hBits[i] * 8) << horizontal[i];
  }
}

TEST_F(TextLayoutTest, OnlyLayoutKeysThatChangeMarkTheLayoutDirty) {
  mText.BuildGeometry(nullptr, String("ab"));
  ASSERT_FALSE(mText.IsLayoutDirty());
  mText.SetKerning(1.0f);
  mText.SetColor(Color(1, 0, 0, 1));
  mText.SetScale(3.0f);
  mText.SetShadowHeight(4.0f);
  EXPECT_FALSE(mText.IsLayoutDirty());
  mText.SetKerning(1.5f);
  EXPECT_TRUE(mText.IsLayoutDirty());
  mText.BuildGeometry(nullptr, String("ab"));
  mText.SetTextWidth(0.0f);  // always
  EXPECT_TRUE(mText.IsLayoutDirty());
}

// The decoded characters of a text are kept for the frame; a kerning change
// alone must still measure the same text again in the same frame.
TEST_F(TextLayoutTest, AKerningChangeMeasuresTheSameTextAgainInTheSameFrame) {
  const String text("ab");
  const float width = mText.GetWidth(text);
  ASSERT_GT(width, 0.0f);
  mText.SetKerning(2.0f);
  EXPECT_FLOAT_EQ(mText.GetWidth(text), 2.0f * width);
  mText.SetKerning(1.0f);
  EXPECT_FLOAT_EQ(mText.GetWidth(text), width);
}

// The font is freed and another made in its place within the frame: the
// text is decoded again against the new glyphs (the old characters would
// point into the freed font's glyph records).
TEST_F(TextLayoutTest, AFontMadeWhereAFreedOneWasIsDecodedAgainInTheSameFrame) {
  const String text("ab");
  ASSERT_FLOAT_EQ(mText.GetWidth(text), 2.0f * kLatinAdvance);
  Font* const place = mpFont;
  place->~Font();
  Font* remade = new (place) Font;
  ASSERT_EQ(remade, mFont.Get()) << "the same address, as a reload there gives";
  texttest::FillTestFont(*remade);
  for (uint32_t c : {'a', 'b'}) remade->mGlyphInfo[c] = texttest::MakeGlyph(0, 8.0f, 3.0f * kLatinAdvance, c);
  remade->IndexGlyphs();
  EXPECT_FLOAT_EQ(mText.GetWidth(text), 6.0f * kLatinAdvance);
  // The quads are placed by the new glyphs too.
  mText.BuildGeometry(nullptr, text);
  const auto corners = Corners();
  ASSERT_EQ(corners.size(), 2u);
  EXPECT_FLOAT_EQ(corners[1].first - corners[0].first, 3.0f * kLatinAdvance);
}

TEST_F(TextLayoutTest, TheSameTextKeepsThePageAndANewTextReturnsToTheFirst) {
  const String text("aa bb cc dd ee");
  mText.SetTextWidth(0.25f);
  mText.SetText(text);
  ASSERT_EQ(mText.GetNumPages(), 3);
  mText.SetCurPage(2);
  EXPECT_EQ(mText.GetCurPage(), 2);
  for (int32_t ignored : {-1, 3}) {
    mText.SetCurPage(ignored);
    EXPECT_EQ(mText.GetCurPage(), 2) << ignored;
  }
  mText.SetText(text);
  EXPECT_EQ(mText.GetCurPage(), 2);
  mText.SetText(String("other"));
  EXPECT_EQ(mText.GetCurPage(), 0);
}

// A one-letter word, a space and a one-letter word, wrapping narrower than
// the space and the second word: the first line measures without its last
// character (0), while the geometry draws the two words on two lines.
TEST_F(TextLayoutTest, AWrappedFirstLineMeasuresWithoutItsLastCharacter) {
  mText.SetTextWidth(0.15f);
  const String text("a b");
  EXPECT_EQ(mText.GetWidth(text), 0.0f);
  Vertical(1);
  mText.BuildGeometry(nullptr, text);
  const auto corners = Corners();
  ASSERT_EQ(corners.size(), 2u);
  EXPECT_FLOAT_EQ(corners[0].first, 1.0f);              // x offset 1
  EXPECT_FLOAT_EQ(corners[1].first, 1.0f);              // the second line starts again at 0
  EXPECT_FLOAT_EQ(corners[0].second - corners[1].second, kLineHeight);
}

TEST_F(TextLayoutTest, ALineFeedWithoutWrappingDrawsTwoLinesOnOnePage) {
  const String text("ab\ncd");
  mText.BuildGeometry(nullptr, text);
  EXPECT_EQ(mText.GetPageStarts().GetSize(), 2);
  EXPECT_EQ(mText.GetHeight(text), 0.0f);
  EXPECT_EQ(mText.GetHeight(String("ab")), -kLineHeight);
  EXPECT_EQ(mText.GetHeight(String("a\nb\nc")), 0.0f) << "the default two lines a page stop the count at two";
  const auto corners = Corners();
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_FLOAT_EQ(corners[2].first, corners[0].first);
  EXPECT_FLOAT_EQ(corners[0].second - corners[2].second, kLineHeight);
  EXPECT_EQ(mText.GetNumLines(text), 2);
}

TEST_F(TextLayoutTest, FiveWrappedLinesMakeThreePagesAndOnlyTheCurrentPageIsBuilt) {
  const String text("aa bb cc dd ee");
  mText.SetTextWidth(0.25f);
  mText.SetText(text);
  mText.BuildPages(text);
  const DCArray<int>& pages = mText.GetPageStarts();
  ASSERT_EQ(pages.GetSize(), 4);
  EXPECT_EQ(pages[0], 0);
  EXPECT_EQ(pages[1], 6);
  EXPECT_EQ(pages[2], 12);
  EXPECT_EQ(pages[3], 14);
  EXPECT_EQ(mText.GetNumPages(), 3);

  mText.BuildGeometry(nullptr, text);
  EXPECT_EQ(mText.GetTextVertexCount(), 24);             // 4 per character of "aa bb "
  EXPECT_EQ(Corners().size(), 4u);

  // The page follows the controller's progress: 0.6 of the way is the second page.
  Ptr<PlaybackController> controller = Controller(10.75f, 6.0f);
  EXPECT_EQ(mText.GetPageFromProgress(text), 1);
  mText.SetPlaybackSpeed(1.0f);
  mText.BuildGeometry(nullptr, text);
  EXPECT_EQ(mText.GetCurPage(), 1);
  EXPECT_EQ(Corners().size(), 4u);                       // "cc dd"
  // Of the page's six characters, (0.6 - 6/14) / (12/14 - 6/14) x 6 = 2.4 are shown.
  EXPECT_EQ(mText.GetVisibleGlyphCount(text, 0), 2);
  controller->mTime = 20.0f;
  EXPECT_EQ(mText.GetPageFromProgress(text), 2);
  controller = nullptr;
}

TEST_F(TextLayoutTest, CountingAnotherTextLeavesTheShownTextsPages) {
  mText.SetTextWidth(0.25f);
  mText.SetText(String("aa bb cc dd ee"));
  ASSERT_EQ(mText.GetNumPages(), 3);
  EXPECT_EQ(mText.GetNumPages(String("aa")), 1);
  EXPECT_EQ(mText.GetPageStarts().GetSize(), 4);
}

TEST_F(TextLayoutTest, JapaneseWrapsBetweenAnyCharactersButKeepsItsPunctuation) {
  mText.SetTextWidth(0.5f);                              // three wide characters a line
  mText.SetMaxLinesToDisplay(4);
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // 一二三四五六: three a line.
      {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE4\xBA\x94\xE5\x85\xAD",
       {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89", "\xE5\x9B\x9B\xE4\xBA\x94\xE5\x85\xAD"}},
      // 一二三、四: the comma may not start a line, so 三 and the comma move on together.
      {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE3\x80\x81\xE5\x9B\x9B",
       {"\xE4\xB8\x80\xE4\xBA\x8C", "\xE4\xB8\x89\xE3\x80\x81\xE5\x9B\x9B"}},
      // 一二三「四五: the opening bracket may not end a line and moves with 四.
      {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE3\x80\x8C\xE5\x9B\x9B\xE4\xBA\x94",
       {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89", "\xE3\x80\x8C\xE5\x9B\x9B\xE4\xBA\x94"}},
  };
  for (const Case& c : cases) {
    DCArray<String> lines;
    EXPECT_EQ(mText.GetLines(&lines, String(c.text)), static_cast<int32_t>(c.lines.size())) << c.text;
    std::vector<std::string> got;
    for (const String& line : lines) got.emplace_back(line.c_str());
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

TEST_F(TextLayoutTest, LinesOfTwoWrappedWordsStartWithTheSecondWordsFirstLetter) {
  mText.SetTextWidth(0.35f);
  DCArray<String> lines;
  EXPECT_EQ(mText.GetLines(&lines, String("abc def")), 2);
  ASSERT_EQ(lines.GetSize(), 2);
  EXPECT_STREQ(lines[0].c_str(), "abc");
  EXPECT_STREQ(lines[1].c_str(), "def");
  // A line feed stays at the end of its line.
  mText.SetTextWidth(0.0f);
  DCArray<String> fed;
  EXPECT_EQ(mText.GetLines(&fed, String("ab\ncd")), 2);
  ASSERT_EQ(fed.GetSize(), 2);
  EXPECT_STREQ(fed[0].c_str(), "ab\n");
}

// Centered "ab cd" in 60 units: the page table doubles the next word (2 x 30)
// against the line so far (20) and breaks after "ab "; the geometry doubles
// the pen too, which starts at -25, and keeps the line whole. Pages follow
// the table; left-justified, neither breaks.
TEST_F(TextLayoutTest, CenteredTextIsPagedByTheTableWhileTheGeometryKeepsItsLine) {
  const String text("ab cd");
  mText.SetText(text);
  mText.SetTextWidth(0.6f);
  EnumHTextAlignmentType centered;
  centered.mVal = 2;
  mText.SetAlignmentHorizontal(centered);
  mText.SetMaxLinesToDisplay(1);
  EXPECT_EQ(mText.GetNumPages(text), 2);
  mText.SetMaxLinesToDisplay(2);
  mText.BuildGeometry(nullptr, text);
  EXPECT_EQ(mText.GetNumPages(), 1);
  const auto corners = Corners();
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_FLOAT_EQ(corners[0].first, -25.0f + 1.0f);
  for (const auto& corner : corners) EXPECT_FLOAT_EQ(corner.second, corners[0].second) << "one line";
  EXPECT_FLOAT_EQ(corners[3].first - corners[0].first, 4 * kLatinAdvance);

  Left();
  mText.SetMaxLinesToDisplay(1);
  EXPECT_EQ(mText.GetNumPages(text), 1);
}

TEST_F(TextLayoutTest, VerticalAlignmentPutsTheLineBoxAtTheAnchor) {
  struct Case {
    int32_t vertical;
    float startY;   // the line's y; its box runs from y to y + line height
  };
  const Case cases[] = {{1, -kLineHeight}, {3, 0.0f}, {2, -kLineHeight * 0.5f}, {0, -kLineHeight * 0.5f}};
  for (const Case& c : cases) {
    Vertical(c.vertical);
    EXPECT_FLOAT_EQ(mText.GetTextStartY(String("A")), c.startY) << c.vertical;
    mText.BuildGeometry(nullptr, String("A"));
    ASSERT_EQ(Corners().size(), 1u);
    EXPECT_FLOAT_EQ(Corners()[0].second, c.startY + kLineHeight - 2.0f) << "top = line top - y offset";
  }
}

TEST_F(TextLayoutTest, HorizontalAlignmentStartsTheLineAtZeroHalfOrAllOfItsWidth) {
  const float width = 3 * kLatinAdvance;
  const int32_t values[] = {1, 2, 3, 0};
  const float starts[] = {0.0f, -width * 0.5f, -width, -width};
  for (int32_t i = 0; i < 4; ++i) {
    EnumHTextAlignmentType h;
    h.mVal = values[i];
    mText.SetAlignmentHorizontal(h);
    EXPECT_FLOAT_EQ(mText.GetLineStartX(String("abc"), 0), starts[i]) << values[i];
  }
}

TEST_F(TextLayoutTest, RevealFollowsThePercentOrTheController) {
  const String text("abcde");
  mText.BuildGeometry(nullptr, text);
  struct Case {
    float percent, speed, length;
    int32_t visible;
  };
  const Case cases[] = {
      {0.5f, 1.0f, 0.0f, 2},     // half of five, rounded down
      {0.5f, 0.0f, 0.0f, 0},     // speed 0: nothing until the whole is due
      {1.0f, 0.0f, 0.0f, 5},
      {1.0f, 0.0f, 0.75f, 5},    // a controller of 0.75 s or less shows everything
      {1.0f, 1.0f, 2.75f, 2},    // time 1 of 2 s: half
      {0.0f, 1.0f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    mText.SetPercentToDisplay(c.percent);
    mText.SetPlaybackSpeed(c.speed);
    Ptr<PlaybackController> controller;
    if (c.length > 0.0f) controller = Controller(c.length, 1.0f);
    EXPECT_EQ(mText.GetVisibleGlyphCount(text, 0), c.visible) << c.percent << " " << c.speed << " " << c.length;
    mText.SetPlaybackController(nullptr);
  }
}

TEST_F(TextLayoutTest, AdvancingMovesTheRootToThePagesEnd) {
  EXPECT_FALSE(mText.AdvancePage()) << "no controller";
  mText.SetText(String("aa bb cc dd ee"));
  mText.SetTextWidth(0.25f);
  Ptr<PlaybackController> root(new PlaybackController);
  root->SetLength(20.0f);
  Ptr<PlaybackController> controller = Controller(14.0f, 0.0f);
  controller->SetParent(root);
  ASSERT_TRUE(mText.AdvancePage());
  // The first page ends at character 6 of 14.
  EXPECT_FLOAT_EQ(root->mTime, 6.0f);
  EXPECT_TRUE(root->HasFlag(PlaybackController::eTimeSet));
  EXPECT_TRUE(controller->HasFlag(PlaybackController::eTimeSkipped));
  // On the last page the root goes to its length, no further.
  mText.SetCurPage(2);
  controller->mTime = 0.0f;
  ASSERT_TRUE(mText.AdvancePage());
  EXPECT_FLOAT_EQ(root->mTime, 20.0f);
  controller->SetParent(nullptr);
  controller = nullptr;
  root = nullptr;
}

TEST_F(TextLayoutTest, ZeroWidthGlyphsNeitherDrawNorAdvanceUnlessAsked) {
  mpFont->mGlyphInfo['i'].mWidth = 0.0f;
  mText.BuildGeometry(nullptr, String("aia"));
  ASSERT_EQ(Corners().size(), 2u);
  EXPECT_FLOAT_EQ(Corners()[1].first - Corners()[0].first, kLatinAdvance);
  RenderObject_Text::SetRenderEmptyChars(true);
  mText.SetKerning(2.0f);  // also marks the layout dirty
  mText.BuildGeometry(nullptr, String("aia"));
  ASSERT_EQ(Corners().size(), 3u);
  EXPECT_FLOAT_EQ(Corners()[2].first - Corners()[0].first, 4 * kLatinAdvance);
}

// Kanji spread over five texture pages: every page gets its quads, the
// index ends count up page by page, and the reveal counts per page.
TEST_F(TextLayoutTest, FontsWithMoreThanFourPagesBuildEveryPage) {
  std::string text;
  for (uint32_t c = 0x4E00; c < 0x4E0A; ++c) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  mText.BuildGeometry(nullptr, String(text.c_str()));
  const std::vector<int32_t>& ends = mText.GetTexturePageIndexEnd();
  ASSERT_EQ(ends.size(), static_cast<size_t>(texttest::kTestFontPages));
  EXPECT_EQ(ends[0], 0);
  for (size_t page = 1; page < ends.size(); ++page) EXPECT_EQ(ends[page] - ends[page - 1], 12) << page;
  int32_t visible = 0;
  for (int32_t page = 0; page < texttest::kTestFontPages; ++page)
    visible += mText.GetVisibleGlyphCount(String(text.c_str()), page);
  EXPECT_EQ(visible, 10);
  EXPECT_FLOAT_EQ(mText.GetWidth(String(text.c_str())), 10 * kWideAdvance);
}

// "ab", a tab and a kanji in 25 units: the line breaks after "ab" and the tab
// (drawn with the fallback glyph on page 0) is skipped, so page 0 has one
// quad fewer than its characters; the kanji's quad on page 4 still follows
// page 0's directly, on the second line.
TEST_F(TextLayoutTest, ASkippedCharacterLeavesNoGapBeforeTheNextPagesQuads) {
  const String text("ab\t\xE4\xB8\x80");
  mText.SetTextWidth(0.25f);
  mText.BuildGeometry(nullptr, text);
  EXPECT_EQ(mText.GetTexturePageIndexEnd(), (std::vector<int32_t>{12, 12, 12, 12, 18, 18}));
  const auto corners = Corners();
  ASSERT_EQ(corners.size(), 3u);
  EXPECT_FLOAT_EQ(corners[1].first - corners[0].first, kLatinAdvance);
  EXPECT_FLOAT_EQ(corners[2].first, corners[0].first) << "the kanji starts the second line";
  EXPECT_FLOAT_EQ(corners[0].second - corners[2].second, kLineHeight);
  EXPECT_EQ(mText.GetVisibleGlyphCount(text, 0), 2);
  EXPECT_EQ(mText.GetVisibleGlyphCount(text, 4), 1);
  // Past the quads the vertices are zero.
  const std::vector<float>& v = mText.GetGlyphVertices();
  ASSERT_EQ(v.size(), 4u * 4u * 5u);
  for (size_t i = 3 * 20; i < v.size(); ++i) EXPECT_EQ(v[i], 0.0f) << i;
}

TEST_F(TextLayoutTest, TheBackgroundGrowsToTheMinimumSizeAndExtrudes) {
  mText.SetBackground(true);
  mText.SetExtrudeX(5.0f);
  mText.SetExtrudeY(3.0f);
  mText.SetTextMinWidth(1.0f);   // 100 units
  mText.SetTextMinHeight(0.5f);  // 50 units
  Vertical(1);
  mText.BuildGeometry(nullptr, String("ab"));
  // Left-justified: the width grows to the right; top: the height downward.
  EXPECT_FLOAT_EQ(mText.GetBoundsMin().x, -5.0f);
  EXPECT_FLOAT_EQ(mText.GetBoundsMax().x, 105.0f);
  EXPECT_FLOAT_EQ(mText.GetBoundsMax().y, -kLineHeight + 16.0f + 3.0f);
  EXPECT_FLOAT_EQ(mText.GetBoundsMin().y, -kLineHeight + 16.0f - 50.0f - 3.0f);
  const float* v = mText.GetBackgroundVertices();
  EXPECT_FLOAT_EQ(v[0], -5.0f);                          // vertex 0: min x - extrude
  EXPECT_FLOAT_EQ(v[2 * 11], 105.0f);                    // vertex 11: max x + extrude
  // An empty text with a background still has its panel.
  mText.BuildGeometry(nullptr, String());
  EXPECT_FLOAT_EQ(mText.GetBoundsMax().x - mText.GetBoundsMin().x, 110.0f);
}

TEST_F(TextLayoutTest, WithoutAFontNothingIsMeasuredOrBuilt) {
  mText.SetFont(Handle<Font>());
  EXPECT_EQ(mText.GetLineHeight(), 0.0f);
  EXPECT_EQ(mText.GetWidth(String("abc")), 0.0f);
  mText.BuildGeometry(nullptr, String("abc"));
  EXPECT_EQ(mText.GetTextVertexCount(), 0);
  EXPECT_FALSE(mText.IsLayoutDirty());
  EXPECT_EQ(mText.GetCharCount(String("\xE4\xB8\x80")), 3) << "bytes without a UTF-8 font";
}

}  // namespace
