// A handle table with named fonts and pictures made in code, for the rich
// text layout tests. The main font is the shared test font (20-unit line,
// Latin advance 10, kanji and kana advance 18) with its baseline 16 below
// the top, so a line's descent is 4, and a wide Latin 'W' advancing 30.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "handles/HandleTable.h"
#include "render/device/Font.h"
#include "render/device/R7Texture.h"
#include "render/scene/TextTestFont.h"
#include "resources/ResourceAddress.h"
#include "text/layout/InlineBox.h"
#include "text/layout/LineBreaking.h"
#include "text/layout/RichTextParser.h"
#include "text/layout/TextStyle.h"

namespace textlayouttest {

constexpr float kBase = 16.0f;
constexpr float kDescent = texttest::kLineHeight - kBase;
constexpr float kWideLatinAdvance = 30.0f;

class LayoutFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HandleTable::CreateHandleTable();
    texttest::FillTestFont(mFontObject);
    mFontObject.mBase = kBase;
    mFontObject.mGlyphInfo['W'] = texttest::MakeGlyph(0, 28.0f, kWideLatinAdvance, 'W');
    mFont = Register<Font>("test.font", &mFontObject);
  }
  void TearDown() override {
    for (HandleBase& handle : mHandles) {
      handle.GetHandleObjectInfo()->SetObject(nullptr);
      handle.Clear();
    }
    mHandles.clear();
    mFont.Clear();
    HandleTable::DestroyHandleTable();
  }

  // Names object in the table as loaded (the object stays the caller's).
  template <class T>
  Handle<T> Register(const char* name, T* object) {
    Handle<T> handle;
    handle.SetObject(ResourceAddress(Symbol(name)));
    handle.GetHandleObjectInfo()->SetObject(object);
    handle.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    mHandles.push_back(handle);
    return handle;
  }
  // A picture of the given size, named and loaded.
  Handle<R7Texture> Picture(const char* name, uint32_t width, uint32_t height) {
    mPictures.push_back(std::make_unique<R7Texture>());
    mPictures.back()->mWidth = width;
    mPictures.back()->mHeight = height;
    return Register<R7Texture>(name, mPictures.back().get());
  }

  TextStyle Base() const {
    TextStyle style;
    style.font = mFont;
    return style;
  }
  ElementSpanList Parse(const char* text) const {
    ElementSpanList spans;
    ParseRichText(String(text), Base(), spans);
    return spans;
  }
  // The boxes of text flowed with the given switches.
  InlineBoxList Flow(const char* text, bool skipLeading, float maxWidth) const {
    const ElementSpanList spans = Parse(text);
    ElementCursor cursor(spans);
    InlineBoxList boxes;
    FlowInlineBoxes(skipLeading, maxWidth > 0.0f, maxWidth, cursor, boxes);
    return boxes;
  }
  static std::vector<TextLine> Lines(const InlineBoxList& boxes, bool trim = false, float leading = 1.0f) {
    std::vector<TextLine> lines;
    TextLine line;
    int32_t taken = 0;
    for (int32_t index = 0; BuildLine(boxes, index, trim, leading, line, taken); index += taken) lines.push_back(line);
    return lines;
  }
  // A line as text: characters as UTF-8 bytes of code points below 128 (else
  // '?'), a picture as '#', nothing for the line break.
  static std::string Show(const TextLine& line) {
    std::string out;
    for (const Ptr<IInlineBox>& box : line.boxes) {
      if (const auto* text = dynamic_cast<const TextInlineBox*>(box.get())) {
        for (uint32_t c : text->GetCodePoints()) out += c < 128 ? static_cast<char>(c) : '?';
      } else if (!box->IsLineBreak()) {
        out += '#';
      }
    }
    return out;
  }
  static std::vector<std::string> Show(const std::vector<TextLine>& lines) {
    std::vector<std::string> out;
    for (const TextLine& line : lines) out.push_back(Show(line));
    return out;
  }

  Font mFontObject;
  Handle<Font> mFont;
  std::vector<HandleBase> mHandles;
  std::vector<std::unique_ptr<R7Texture>> mPictures;
};

}  // namespace textlayouttest
