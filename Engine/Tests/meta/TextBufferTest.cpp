#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "meta/TextBuffer.h"

namespace {

std::vector<std::string> Lines(const TextBuffer& buffer) {
  std::vector<std::string> lines;
  buffer.ForEachLine([&](const TextBuffer::Line& line) {
    EXPECT_EQ(std::string(line.Text()).size(), line.GetTextLength());
    lines.emplace_back(line.Text(), line.GetTextLength());
  });
  return lines;
}

// Every kept line lies whole inside the area, and no two kept lines overlap.
void ExpectLinesInsideAreaAndApart(const TextBuffer& buffer) {
  const uint8_t* start = buffer.GetArea();
  const uint8_t* end = start + buffer.GetAreaSize();
  std::vector<std::pair<const uint8_t*, const uint8_t*>> spans;
  buffer.ForEachLine([&](const TextBuffer::Line& line) {
    const uint8_t* first = reinterpret_cast<const uint8_t*>(&line);
    const uint8_t* last = reinterpret_cast<const uint8_t*>(line.Text()) + line.mLength;
    EXPECT_GE(first, start);
    EXPECT_LE(last, end);
    EXPECT_EQ(line.mFlags & TextBuffer::Line::kMovedFlag, 0u);
    for (const auto& [a, b] : spans) EXPECT_TRUE(last <= a || first >= b) << "lines overlap";
    spans.emplace_back(first, last);
  });
}

}  // namespace

TEST(TextBuffer, StartsWithOneEmptyLineAndSplitsAtLineBreaks) {
  TextBuffer buffer(2048);
  ASSERT_NE(buffer.GetCurrentLine(), nullptr);
  EXPECT_EQ(buffer.GetCurrentLine()->mLength, 1u);
  EXPECT_EQ(buffer.GetCurrentLine()->mpNext, nullptr);
  EXPECT_EQ(Lines(buffer), (std::vector<std::string>{""}));

  buffer.Append("first\nsecond\n\nfourth");
  EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"first", "second", "", "fourth"}));
  EXPECT_STREQ(buffer.GetCurrentLine()->Text(), "fourth");
  EXPECT_EQ(buffer.GetCurrentLine()->mLength, 7u);

  buffer.Clear();
  EXPECT_EQ(Lines(buffer), (std::vector<std::string>{""}));
  buffer.Append('x');
  EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"x"}));
}

TEST(TextBuffer, ALineLongerThanTheAreaKeepsWhatFitsUntilTheNextBreak) {
  const uint32_t size = 256;
  TextBuffer buffer(size);
  const uint32_t fits = size - sizeof(TextBuffer::Line) - 1;  // the terminator takes one byte
  buffer.Append(std::string(1000, 'a').c_str());
  EXPECT_EQ(buffer.GetCurrentLine()->GetTextLength(), fits);
  EXPECT_EQ(Lines(buffer), (std::vector<std::string>{std::string(fits, 'a')}));

  buffer.Append("\nnext");
  EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"next"}));

  // A long line that starts after others is moved to the start first, then cut.
  buffer.Append("\n");
  buffer.Append(std::string(1000, 'b').c_str());
  EXPECT_EQ(Lines(buffer), (std::vector<std::string>{std::string(fits, 'b')}));
  ExpectLinesInsideAreaAndApart(buffer);
}

TEST(TextBuffer, ALineReachingTheEndMovesToTheStartWhole) {
  // With this layout's 32-byte headers and 8-byte alignment each 40-character
  // line takes 80 bytes: four lines end at 320, and the fifth reaches the end
  // of the 512-byte area at 159 characters.
  ASSERT_EQ(sizeof(TextBuffer::Line), 32u);
  TextBuffer buffer(512);
  std::vector<std::string> lines;
  for (char c = 'a'; c < 'e'; ++c) {
    lines.emplace_back(40, c);
    buffer.Append((lines.back() + "\n").c_str());
  }
  const TextBuffer::Line* before = buffer.GetCurrentLine();
  // The fifth line cannot grow to 200 characters where it started: it moves to
  // the start of the area with what it has, covering the oldest lines there,
  // while the line just before it survives.
  const std::string longer(200, 'm');
  buffer.Append(longer.c_str());
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(buffer.GetCurrentLine()), buffer.GetArea());
  EXPECT_NE(buffer.GetCurrentLine(), before);
  EXPECT_STREQ(buffer.GetCurrentLine()->Text(), longer.c_str());
  EXPECT_EQ(Lines(buffer), (std::vector<std::string>{lines[3], longer}));
  // The copy left behind is marked, and it is not listed.
  EXPECT_EQ(before->mFlags & TextBuffer::Line::kMovedFlag, TextBuffer::Line::kMovedFlag);
  ExpectLinesInsideAreaAndApart(buffer);

  // Growing further reaches the surviving line and drops it.
  buffer.Append(std::string(60, 'm').c_str());
  EXPECT_EQ(Lines(buffer), (std::vector<std::string>{longer + std::string(60, 'm')}));
  ExpectLinesInsideAreaAndApart(buffer);
}

TEST(TextBuffer, WrappingDropsTheOldestLinesFirst) {
  // Random line lengths well below the area: the kept lines must always be
  // exactly the most recent lines written, whole and in order.
  const uint32_t size = 512;
  TextBuffer buffer(size);
  std::mt19937 random(12345);
  std::vector<std::string> written;
  std::string current;
  size_t mostKept = 0;
  for (int i = 0; i < 3000; ++i) {
    const int length = static_cast<int>(random() % 100);
    std::string text;
    for (int k = 0; k < length; ++k) text += static_cast<char>('a' + (i + k) % 26);
    buffer.Append(text.c_str());
    current += text;
    if (random() % 4 != 0) {
      buffer.Append('\n');
      written.push_back(current);
      current.clear();
    }
    const std::vector<std::string> kept = Lines(buffer);
    ASSERT_FALSE(kept.empty());
    ASSERT_EQ(kept.back(), current) << "step " << i;
    ASSERT_LE(kept.size() - 1, written.size());
    for (size_t k = 0; k + 1 < kept.size(); ++k) {
      ASSERT_EQ(kept[k], written[written.size() - (kept.size() - 1) + k]) << "step " << i;
    }
    ExpectLinesInsideAreaAndApart(buffer);
    mostKept = std::max(mostKept, kept.size());
    if (current.size() > 200) {  // keep every line well below the area
      buffer.Append('\n');
      written.push_back(current);
      current.clear();
    }
  }
  EXPECT_GT(written.size(), mostKept);  // old lines were dropped
  EXPECT_GT(mostKept, 3u);             // and several were kept at a time
}
