// Line breaking: where lines may break, words flowed into lines with and
// without wrapping (cutting long words, dropping what no line can hold),
// boxes per style, and the measures of built lines.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "text/layout/LineBreaking.h"
#include "text/layout/TextLayoutTestSupport.h"

namespace {

using textlayouttest::kDescent;
using textlayouttest::LayoutFixture;
using texttest::kLatinAdvance;
using texttest::kLineHeight;
using Strings = std::vector<std::string>;

TEST(TextLineBreakClass, BreaksAtWhitespaceAndAroundWideCharactersExceptTheFixedSets) {
  const struct Case {
    uint32_t prev, next;
    bool mayBreak;
  } cases[] = {
      {'a', 'b', false},        {'a', ' ', true},         {' ', 'a', true},         {'a', '\n', true},
      {'\t', 0x65E5, true},     {0x65E5, 0x672C, true},   {0x65E5, 0x3002, false},  {0x300C, 0x65E5, false},
      {'a', 0x65E5, true},      {0x65E5, '.', false},     {'(', 0x65E5, false},     {0x65E5, 0x31F7, false},
      {0x2014, 0x65E5, false},  {0x65E5, 0x2014, false},  {0xFF08, 0x65E5, false},  {0x65E5, 0xFF60, false},
      {0x00E9, 0x00FC, false},  {0x00AB, 0x0100, false},  {0x0100, 0x00BB, false},  {0x30A2, 0x30A1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetLineBreakClass(c.prev, c.next), c.mayBreak) << std::hex << c.prev << " " << c.next;
}

class LineBreakingTest : public LayoutFixture {};

// W is the wrapping width in Latin advances (10 units); 0 turns wrapping off.
TEST_F(LineBreakingTest, WordsFlowIntoLines) {
  const struct Case {
    const char* name;
    const char* text;
    bool skipLeading;
    float width;
    Strings lines;
  } cases[] = {
      {"no wrapping", "aaa bbb ccc ddd eee fff", true, 0.0f, {"aaa bbb ccc ddd eee fff"}},
      {"only explicit breaks", "aaa bbb\nccc", false, 0.0f, {"aaa bbb", "ccc"}},
      {"CR LF is two breaks", "x\r\ny", false, 0.0f, {"x", "", "y"}},
      {"two breaks: an empty line", "x\n\ny", true, 0.0f, {"x", "", "y"}},
      {"a word moves on", "aaa bbb", true, 4.1f, {"aaa ", "bbb"}},
      {"cut at 2.5 advances", "abcdefg", true, 2.5f, {"ab", "cd", "ef", "g"}},
      {"an element too wide is dropped", "aWb", true, 2.5f, {"a", "", "b"}},
      {"dropped at a line start", "Wb", true, 2.5f, {"", "b"}},
      {"ending exactly at W moves on", "a b", true, 3.0f, {"a ", "b"}},
      {"exactly W at a line start is cut", "ab", true, 2.0f, {"a", "b"}},
      {"leading whitespace kept", "  ab", false, 0.0f, {"  ab"}},
      {"leading whitespace dropped", "  ab", true, 0.0f, {"ab"}},
      {"dropped after a wrap too", "aaa   bbb", true, 4.5f, {"aaa ", "bbb"}},
      {"kept after a wrap without skipping", "aaa  bbb", false, 4.5f, {"aaa ", " bbb"}},
      {"no break before a closing mark", "\xE4\xB8\x80\xE4\xB8\x81\xE3\x80\x82", true, 4.0f, {"?", "??"}},
      {"breaks between kanji", "\xE4\xB8\x80\xE4\xB8\x81\xE4\xB8\x82", true, 4.0f, {"??", "?"}},
      {"a picture stands alone", "ab<icon>cd", true, 0.0f, {"ab#cd"}},
      {"a picture wraps like a word", "abc<icon>", true, 4.0f, {"abc", "#"}},
  };
  Picture("icon.d3dtx", 10, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show(Lines(Flow(c.text, c.skipLeading, c.width * kLatinAdvance))), c.lines);
  }
}

TEST_F(LineBreakingTest, OneBoxPerStyleRunAndLineSegment) {
  const struct Case {
    const char* text;
    float width;
    size_t boxes;
  } cases[] = {
      {"abcd", 0.0f, 1},
      {"ab^color:red^cd", 0.0f, 2},
      {"ab^color:white^cd", 0.0f, 1},  // an equal style joins
      {"ab cd", 3.5f, 3},              // "ab ", the break, "cd"
  };
  for (const Case& c : cases) EXPECT_EQ(Flow(c.text, true, c.width * kLatinAdvance).size(), c.boxes) << c.text;
}

// Trimming removes the trailing whitespace of the line's last box and its
// width; a text that begins with a line break has a first empty line of the
// font's height even though nothing came before it.
TEST_F(LineBreakingTest, LinesMeasureWidthHeightAndTrimmedWhitespace) {
  const InlineBoxList boxes = Flow("aaa bbb", true, 41.0f);
  const std::vector<TextLine> plain = Lines(boxes);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].width, 40.0f);
  EXPECT_EQ(plain[0].glyphCount, 4);
  const std::vector<TextLine> trimmed = Lines(Flow("aaa bbb", true, 41.0f), true);
  EXPECT_EQ(trimmed[0].width, 30.0f);
  EXPECT_EQ(trimmed[0].glyphCount, 3);
  EXPECT_EQ(trimmed[1].width, 30.0f);

  const std::vector<TextLine> leadingBreak = Lines(Flow("\nab", true, 0.0f));
  ASSERT_EQ(leadingBreak.size(), 2u);
  EXPECT_EQ(leadingBreak[0].height, kLineHeight);
  EXPECT_EQ(leadingBreak[0].glyphCount, 0);
  EXPECT_EQ(Show(leadingBreak[1]), "ab");

  const std::vector<TextLine> doubled = Lines(Flow("ab", true, 0.0f), false, 2.0f);
  EXPECT_EQ(doubled[0].height, 2 * kLineHeight);
}

// A kerning that is not a number makes the line width so far not a number
// either; whitespace dropped at the end of the text then leaves an empty
// word, which places nothing, at any wrapping width.
TEST_F(LineBreakingTest, WhitespaceDroppedAtTheEndPlacesNothingWhateverTheWidths) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const float width : {0.0f, 10.0f * kLatinAdvance, inf}) {
    SCOPED_TRACE(width);
    TextStyle style = Base();
    style.kerning = nan;
    ElementSpanList spans;
    ParseRichText(String("ab  "), style, spans);
    ElementCursor cursor(spans);
    InlineBoxList boxes;
    FlowInlineBoxes(true, width > 0.0f, width, cursor, boxes);
    for (const Ptr<IInlineBox>& box : boxes) EXPECT_FALSE(box->IsLineBreak());
    EXPECT_EQ(Show(Lines(boxes)), Strings{"ab"});
  }
}

// Text boxes share the baseline of the smallest descent; a bigger glyph
// scale reaches further down, which gives the line its depth. Pictures take
// no part: a line of pictures has baseline 0 and each picture stands its
// offset above the reference line.
TEST_F(LineBreakingTest, LinesShareOneBaseline) {
  const std::vector<TextLine> mixed = Lines(Flow("^glyphScale:2^A^^b", true, 0.0f));
  ASSERT_EQ(mixed.size(), 1u);
  EXPECT_EQ(mixed[0].baseline, kDescent);
  EXPECT_EQ(mixed[0].depth, kDescent);                      // 2 x 4 - 4 below the reference line
  EXPECT_EQ(mixed[0].height, 2 * kLineHeight);              // from -4 up to 36
  EXPECT_EQ(mixed[0].width, 2 * kLatinAdvance + kLatinAdvance);

  Picture("icon.d3dtx", 12, 10);
  const std::vector<TextLine> pictures = Lines(Flow("<icon:3><icon:-2>", true, 0.0f));
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].baseline, 0.0f);
  EXPECT_EQ(pictures[0].depth, 2.0f);
  EXPECT_EQ(pictures[0].height, 3.0f + 10.0f + 2.0f);
  EXPECT_EQ(pictures[0].glyphCount, 2);
  EXPECT_EQ(pictures[0].boxes[0]->GetBottom(0.0f), 3.0f);
}

// A font with neither the character nor character 0 has nothing to measure
// or draw: the character takes no room and makes no quad.
TEST_F(LineBreakingTest, CharactersWithoutAnyGlyphTakeNoRoom) {
  mFontObject.mGlyphInfo.erase(0);
  const std::vector<TextLine> lines = Lines(Flow("a\xC3\xA9" "b", true, 0.0f));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].width, 2 * kLatinAdvance);
  EXPECT_EQ(lines[0].glyphCount, 3);
}

}  // namespace
