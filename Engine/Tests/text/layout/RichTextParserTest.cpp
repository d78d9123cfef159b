// Rich-text markup: escapes, style markup and its restoring, malformed
// markup ending the text, colours, numbers, pictures and fonts by name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "text/layout/RichTextParser.h"
#include "text/layout/StyleAttributeTable.h"
#include "text/layout/TextLayoutTestSupport.h"

namespace {

using textlayouttest::LayoutFixture;

const Color kWhite(1, 1, 1, 1);
const Color kRed(1, 0, 0, 1);

// A span as its characters (UTF-8 of code points below 128, else '?' and
// U+FFFD as '!') or '#' for a picture.
std::string Characters(const IElementSpan& span) {
  std::string out;
  for (int32_t i = 0; i < span.GetCount(); ++i) {
    const TextElement* text = span.GetElement(i)->AsText();
    if (!text) {
      out += '#';
      continue;
    }
    const uint32_t c = text->GetCodePoint();
    out += c < 128 ? static_cast<char>(c) : c == 0xFFFD ? '!' : '?';
  }
  return out;
}

class RichTextParserTest : public LayoutFixture {};

TEST_F(RichTextParserTest, TextAndMarkupBecomeSpansInTheStyleInForce) {
  struct Span {
    std::string text;
    Color color;
  };
  const struct Case {
    const char* text;
    std::vector<Span> spans;
  } cases[] = {
      {"", {}},
      {"a\\^b", {{"a^b", kWhite}}},
      {"a\\\\b", {{"a\\b", kWhite}}},
      {"abc\\", {{"abc", kWhite}}},
      {"a\\<b>c", {{"a<b>c", kWhite}}},
      {"x > y", {{"x > y", kWhite}}},
      {"Hi ^color:red^there^^!", {{"Hi ", kWhite}, {"there", kRed}, {"!", kWhite}}},
      {"^color:red^A^color:^B", {{"A", kRed}, {"B", kWhite}}},
      {"^ color : dark-blue ^x", {{"x", Color(0, 0, 0.5f, 1)}}},
      {"^color:#ff8000^x", {{"x", Color(1, 128 * 0.003921569f, 0, 1)}}},
      {"^COLOR:red^x", {{"x", kWhite}}},       // no such attribute
      {"^color:Red^x", {{"x", kWhite}}},       // no such colour: white
      {"^:red^x", {{"x", kWhite}}},            // no attribute has an empty name
      {"^a<b:1^x", {{"x", kWhite}}},           // "a<b" is a name, not a picture
      {"Hi ^bold^ there", {{"Hi ", kWhite}}},  // markup without ':' ends the text
      {"Hi ^color:red", {{"Hi ", kWhite}}},    // unclosed markup too
      {"Hi <icon", {{"Hi ", kWhite}}},         // and an unclosed picture
      {"^bold^ there", {}},
      {"caf\xC3\xA9 \xE2\x82", {{"caf? !", kWhite}}},  // a cut-short sequence is U+FFFD
      // Markup right after a cut-short sequence still opens, and an escaped
      // character of several bytes is one character.
      {"\xE2\x82^color:red^x", {{"!", kWhite}, {"x", kRed}}},
      {"\\\xC3\xA9^color:red^\\\xE2\x82", {{"?", kWhite}, {"!", kRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ElementSpanList spans = Parse(c.text);
    ASSERT_EQ(spans.size(), c.spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(Characters(*spans[i]), c.spans[i].text) << i;
      EXPECT_EQ(spans[i]->GetStyle().color, c.spans[i].color) << i;
    }
  }
}

// Styles do not stack: restoring one attribute goes back to the base, and
// '^^' restores all of them; numbers of every attribute reach the style.
TEST_F(RichTextParserTest, AttributesApplyAndRestoreAgainstTheBase) {
  ElementSpanList spans =
      Parse("^kerning:2^^skew:0.5^^shadowHeight:-1^^glyphScale:3^^imageScale:4^^imageColor:gray^^shadowColor:"
            "yellow^a^color:red^^kerning:5^^color:^b^^c");
  ASSERT_EQ(spans.size(), 3u);
  const TextStyle& a = spans[0]->GetStyle();
  EXPECT_EQ(a.kerning, 2.0f);
  EXPECT_EQ(a.skew, 0.5f);
  EXPECT_EQ(a.shadowHeight, -1.0f);  // no lower limit here
  EXPECT_EQ(a.glyphScale, 3.0f);
  EXPECT_EQ(a.imageScale, 4.0f);
  EXPECT_EQ(a.imageColor, Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(a.shadowColor, Color(1, 1, 0, 1));
  const TextStyle& b = spans[1]->GetStyle();
  EXPECT_EQ(b.color, kWhite);
  EXPECT_EQ(b.kerning, 5.0f);
  EXPECT_EQ(b.glyphScale, 3.0f);
  EXPECT_TRUE(spans[2]->GetStyle() == Base());

  // The pieces of a style compare one by one, and a NaN never equals.
  TextStyle nan = Base();
  nan.skew = std::nanf("");
  EXPECT_FALSE(nan == nan);
  TextStyle other = Base();
  other.font = Handle<Font>();
  EXPECT_FALSE(other == Base());
}

TEST_F(RichTextParserTest, ColoursAreHexOrNamesAndWhiteOtherwise) {
  const float k = 0.003921569f;
  const struct Case {
    const char* text;
    Color color;
  } cases[] = {
      {"", kWhite},
      {"#ff8000", Color(1, 128 * k, 0, 1)},
      {"#ff8000ff", Color(1, 128 * k, 0, 1)},
      {"#ff80", kWhite},
      {"#zz0000", kWhite},
      {"black", Color(0, 0, 0, 1)},
      {"dark-magenta", Color(0.5f, 0, 0.5f, 1)},
      {"dark-yellow", Color(0.5f, 0.5f, 0, 1)},
      {"cyan", Color(0, 1, 1, 1)},
      {"Red", kWhite},
  };
  for (const Case& c : cases) {
    Color out(0.25f, 0.25f, 0.25f, 0.25f);
    ParseStyleColor(String(c.text), out);
    EXPECT_EQ(out, c.color) << c.text;
  }
  EXPECT_EQ(GetStyleAttributeTable().GetCount(), 9);
}

TEST_F(RichTextParserTest, NumbersReadTheLongestDecimalPrefix) {
  const struct Case {
    const char* text;
    float value;
  } cases[] = {
      {"2.5px", 2.5f}, {" \t-3", -3.0f}, {"+4", 4.0f}, {".5", 0.5f},  {"1e2", 100.0f}, {"1e", 1.0f},
      {"2E-1x", 0.2f}, {"abc", 0.0f},  {"-", 0.0f},  {"inf", 0.0f}, {"nan", 0.0f},   {"0x10", 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRichTextNumber(String(c.text)), c.value) << c.text;
}

// Pictures by name with ".d3dtx" added unless the name ends in it exactly;
// one that does not load leaves nothing.
TEST_F(RichTextParserTest, PicturesAreNamedTexturesThatMustLoad) {
  const Handle<R7Texture> icon = Picture("icon.d3dtx", 16, 8);
  const Handle<R7Texture> upper = Picture("icon.D3DTX.d3dtx", 32, 8);
  const Handle<R7Texture> caret = Picture("a^b.d3dtx", 4, 4);
  const struct Case {
    const char* text;
    const HandleBase* texture;  // null: no picture
    float offset;
  } cases[] = {
      {"<icon>", &icon, 0.0f},          {"<icon.d3dtx>", &icon, 0.0f}, {"< icon :-4>", &icon, -4.0f},
      {"<icon:>", &icon, 0.0f},         {"<icon.D3DTX>", &upper, 0.0f}, {"<a^b>", &caret, 0.0f},
      {"<missing>", nullptr, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ElementSpanList spans = Parse(c.text);
    if (!c.texture) {
      EXPECT_TRUE(spans.empty());
      continue;
    }
    ASSERT_EQ(spans.size(), 1u);
    ASSERT_EQ(spans[0]->GetCount(), 1);
    const auto* image = dynamic_cast<const ImageElement*>(spans[0]->GetElement(0));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->GetTexture() == *c.texture);
    EXPECT_EQ(image->GetOffset(), c.offset);
  }

  // A picture is a span of its own amid text, in the style in force.
  const ElementSpanList mixed = Parse("a^imageScale:2^<icon>b");
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_EQ(Characters(*mixed[1]), "#");
  EXPECT_EQ(mixed[1]->GetElement(0)->Measure(mixed[1]->GetStyle()), 32.0f);
  EXPECT_EQ(mixed[2]->GetStyle().imageScale, 2.0f);
}

TEST_F(RichTextParserTest, FontsAreNamedAndAFontThatCannotLoadChangesNothing) {
  Font otherObject;
  texttest::FillTestFont(otherObject);
  const Handle<Font> other = Register<Font>("other.font", &otherObject);
  const ElementSpanList spans = Parse("^font:other^a^font:Missing^b^font:^c");
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_TRUE(spans[0]->GetStyle().font == other);
  EXPECT_TRUE(spans[1]->GetStyle().font == other);
  EXPECT_TRUE(spans[2]->GetStyle().font == mFont);
}

}  // namespace
