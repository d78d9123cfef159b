// Text layout: the constructor's settings, the whole pipeline from markup to
// pages, page glyph starts and the fraction queries, a text without glyphs,
// leading, alignment's whitespace rules and the dialog text's fallback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/dlg/Dlg.h"
#include "text/layout/TextLayout.h"
#include "text/layout/TextLayoutTestSupport.h"

namespace {

using textlayouttest::LayoutFixture;
using texttest::kLatinAdvance;
using texttest::kLineHeight;

TEST(TextLayoutDefaults, TheConstructorsSettings) {
  TextLayout layout;
  EXPECT_EQ(layout.leading, 1.0f);
  EXPECT_EQ(layout.maxWidth, 0.0f);
  EXPECT_EQ(layout.maxLinesPerPage, 0);
  EXPECT_EQ(layout.alignment, TextLayout::eAlign_None);
  EXPECT_TRUE(layout.font.IsNull());
  EXPECT_EQ(layout.kerning, 1.0f);
  EXPECT_EQ(layout.skew, 0.0f);
  EXPECT_EQ(layout.color, Color(1, 1, 1, 1));
  EXPECT_EQ(layout.imageColor, Color(1, 1, 1, 1));
  EXPECT_EQ(layout.shadowColor, Color(0, 0, 0, 1));
  EXPECT_EQ(layout.shadowHeight, 0.0f);
  EXPECT_EQ(layout.glyphScale, 1.0f);
  EXPECT_EQ(layout.imageScale, 1.0f);
  EXPECT_TRUE(layout.text.empty());
  EXPECT_FALSE(layout.valid);
  EXPECT_FALSE(layout.dialogTextDirty);
  // Without a font there is nothing to lay out, and that counts as done.
  layout.text = "abc";
  EXPECT_EQ(layout.GetPage(0), nullptr);
  EXPECT_TRUE(layout.valid);
  EXPECT_EQ(layout.GetPageForFraction(0.5f), -2);
}

class TextLayoutTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    EXPECT_TRUE(mLayout.SetFont(mFont));
  }
  void Set(const char* text, int32_t linesPerPage = 0) {
    mLayout.text = text;
    mLayout.maxLinesPerPage = linesPerPage;
    mLayout.valid = false;
  }
  std::vector<int> Starts() {
    mLayout.Update();
    return std::vector<int>(mLayout.pageGlyphStarts.begin(), mLayout.pageGlyphStarts.end());
  }

  TextLayout mLayout;
};

TEST_F(TextLayoutTest, LinesGoOnPagesOfTheMaximumCount) {
  Set("a\nbb\nccc\ndddd\ne\nff\nggg", 3);
  ASSERT_EQ(mLayout.GetPageCount(), 3);
  EXPECT_EQ(mLayout.GetPage(0)->lines.size(), 3u);
  EXPECT_EQ(mLayout.GetPage(1)->lines.size(), 3u);
  EXPECT_EQ(mLayout.GetPage(2)->lines.size(), 1u);
  EXPECT_EQ(mLayout.GetPage(0)->glyphCount, 6);
  EXPECT_EQ(mLayout.GetPage(0)->height, 3 * kLineHeight);
  EXPECT_EQ(Starts(), (std::vector<int>{0, 6, 13, 16}));
  EXPECT_EQ(mLayout.totalGlyphs, 16);
  EXPECT_EQ(mLayout.GetPage(3), nullptr);
  EXPECT_EQ(mLayout.GetPage(-1), nullptr);

  Set("a\nbb\nccc\ndddd\ne\nff\nggg", 0);
  EXPECT_EQ(mLayout.GetPageCount(), 1);
  EXPECT_EQ(mLayout.GetPage(0)->lines.size(), 7u);
  EXPECT_EQ(Starts(), (std::vector<int>{0, 16}));
}

// Pages of 10 glyphs: starts {0, 10, 20, 30}; a fraction exactly at a page
// start belongs to that page.
TEST_F(TextLayoutTest, FractionsFindPagesAndPageStarts) {
  Set("aaaaaaaaaa\nbbbbbbbbbb\ncccccccccc", 1);
  ASSERT_EQ(Starts(), (std::vector<int>{0, 10, 20, 30}));
  const struct {
    float fraction;
    int32_t page;
  } pages[] = {{0.0f, 0}, {10.0f / 30.0f, 1}, {0.5f, 1}, {0.99f, 2}, {1.0f, 2}, {5.0f, 2}, {-1.0f, 0}};
  for (const auto& c : pages) EXPECT_EQ(mLayout.GetPageForFraction(c.fraction), c.page) << c.fraction;
  const struct {
    int32_t page;
    float fraction;
  } starts[] = {{0, 0.0f}, {1, 10.0f / 30.0f}, {2, 20.0f / 30.0f}, {3, 1.0f}, {9, 1.0f}, {-1, 0.0f}};
  for (const auto& c : starts) EXPECT_EQ(mLayout.GetPageStartFraction(c.page), c.fraction) << c.page;
}

// A text of line breaks has pages but no glyphs: it counts as fully shown,
// never as 0 / 0.
TEST_F(TextLayoutTest, ATextWithoutGlyphsCountsAsFullyShown) {
  Set("\n\n\n", 2);
  ASSERT_EQ(mLayout.GetPageCount(), 2);
  EXPECT_EQ(mLayout.totalGlyphs, 0);
  for (float fraction : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(mLayout.GetPageForFraction(fraction), 1) << fraction;
  for (int32_t page : {0, 1, 2}) EXPECT_EQ(mLayout.GetPageStartFraction(page), 1.0f) << page;

  // Empty text, or text that is malformed from its first chunk, has no pages.
  for (const char* text : {"", "^bold^ x"}) {
    Set(text);
    EXPECT_EQ(mLayout.GetPageCount(), 0) << text;
    EXPECT_EQ(mLayout.GetPageForFraction(0.5f), -2) << text;
    EXPECT_TRUE(mLayout.pageGlyphStarts.GetSize() == 0) << text;
  }
}

// Leading scales each line's height once and each page's share once more.
TEST_F(TextLayoutTest, LeadingAppliesToLinesAndAgainToPages) {
  Set("a\nb");
  mLayout.leading = 2.0f;
  ASSERT_EQ(mLayout.GetPageCount(), 1);
  const TextPage& page = *mLayout.GetPage(0);
  EXPECT_EQ(page.lines[0].height, 2 * kLineHeight);
  EXPECT_EQ(page.height, 2 * (2 * kLineHeight) * 2);
}

// Left, centred and right drop the whitespace at line starts; centred and
// right also trim it from line ends; none keeps both.
TEST_F(TextLayoutTest, AlignmentDecidesWhichWhitespaceStays) {
  const struct {
    int32_t alignment;
    float firstWidth, secondWidth;
  } cases[] = {
      {TextLayout::eAlign_None, 4, 3},
      {TextLayout::eAlign_Left, 3, 2},
      {TextLayout::eAlign_Centered, 2, 2},
      {TextLayout::eAlign_Right, 2, 2},
  };
  for (const auto& c : cases) {
    Set(" ab \n cd");
    mLayout.alignment = c.alignment;
    ASSERT_EQ(mLayout.GetPageCount(), 1);
    const TextPage& page = *mLayout.GetPage(0);
    EXPECT_EQ(page.lines[0].width, c.firstWidth * kLatinAdvance) << c.alignment;
    EXPECT_EQ(page.lines[1].width, c.secondWidth * kLatinAdvance) << c.alignment;
  }
}

TEST_F(TextLayoutTest, WrappingAndMarkupReachTheLines) {
  Set("^glyphScale:2^ab^^ cd ef");
  mLayout.maxWidth = 60.0f;
  mLayout.alignment = TextLayout::eAlign_Left;
  ASSERT_EQ(mLayout.GetPageCount(), 1);
  const TextPage& page = *mLayout.GetPage(0);
  ASSERT_EQ(page.lines.size(), 2u);
  EXPECT_EQ(Show(page.lines[0]), "ab ");
  EXPECT_EQ(Show(page.lines[1]), "cd ef");
  EXPECT_EQ(page.lines[0].height, 2 * kLineHeight);
  EXPECT_EQ(page.glyphCount, 8);
}

// Setting an equal font changes nothing; a changed setting lays out again.
TEST_F(TextLayoutTest, OnlyChangesClearTheLayout) {
  Set("ab");
  mLayout.Update();
  EXPECT_FALSE(mLayout.SetFont(mFont));
  EXPECT_TRUE(mLayout.valid);
  EXPECT_FALSE(mLayout.SetDlg(Handle<Dlg>()));
  EXPECT_TRUE(mLayout.valid);
  EXPECT_TRUE(mLayout.SetFont(Handle<Font>()));
  EXPECT_FALSE(mLayout.valid);
  EXPECT_EQ(mLayout.GetPageCount(), 0);
}

// With node dialogs off there is no manager to find the node: the plain text
// shows, and the look-up is not retried until the dialog or node changes.
TEST_F(TextLayoutTest, ADialogLineFallsBackToThePlainText) {
  Set("plain");
  mLayout.dialogNodeName = "greeting";
  mLayout.dialogTextDirty = true;
  EXPECT_EQ(mLayout.GetDisplayText(), String("plain"));
  EXPECT_FALSE(mLayout.dialogTextDirty);
  EXPECT_EQ(mLayout.GetPageCount(), 1);
  EXPECT_EQ(mLayout.totalGlyphs, 5);
}

}  // namespace
