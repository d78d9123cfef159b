// TextStyle: the look of a run of rich text (font, colours, kerning, skew,
// drop shadow, glyph and picture scales). Copied by value into every element
// span and inline box; the layout builds the base style from its settings and
// markup changes a copy of it.
//
// Ownership: a style holds one reference on its font's handle record.
// Threads: main thread only.
#pragma once

#include "core/Color.h"
#include "handles/Handle.h"
#include "render/device/Font.h"

struct TextStyle {
  Handle<Font> font;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  Color imageColor{1.0f, 1.0f, 1.0f, 1.0f};   // multiplied into pictures
  Color shadowColor{0.0f, 0.0f, 0.0f, 1.0f};
  float kerning = 1.0f;                        // factor on every glyph advance
  float skew = 0.0f;                           // shear of glyph quads, before glyph scaling
  float shadowHeight = 0.0f;                   // no shadow unless above 0
  float glyphScale = 1.0f;                     // glyph size, advance and line height
  float imageScale = 1.0f;                     // picture size and offset

  // Same font handle and every float equal (a NaN makes styles differ).
  bool operator==(const TextStyle& other) const;
  bool operator!=(const TextStyle& other) const { return !(*this == other); }
};
