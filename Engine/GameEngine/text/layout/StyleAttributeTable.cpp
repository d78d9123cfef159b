// Style attributes and colour names (StyleAttributeTable.h).
#include "text/layout/StyleAttributeTable.h"

#include <cstdio>
#include <map>

#include "resources/ResourceAddress.h"
#include "text/layout/RichTextParser.h"

// Turns one markup name and value into a change to the running text style. MarkupChunk::Apply
// reaches the shared table through GetStyleAttributeTable, the table finds the attribute by name,
// and that attribute writes a single TextStyle field, either read from the value or copied back
// from the base. The attribute objects hold no state, so one instance of each serves every parse.
// Input that cannot be read is handled by kind: a font keeps the one in force, a number becomes 0,
// a colour becomes white.
void StyleAttribute_Font::Apply(const String& value, TextStyle& current) const {
  // "title" and "title.font" name the same resource.
  const String resource = value.EndsWith(String(".font")) ? value : value + ".font";
  Handle<Font> font;
  font.SetObject(ResourceAddress(Symbol(resource.c_str())));
  if (font.IsLoaded()) current.font = font;  // a font that cannot be had leaves the one in force
}
void StyleAttribute_Font::Restore(const TextStyle& base, TextStyle& current) const { current.font = base.font; }

void StyleAttribute_Kerning::Apply(const String& value, TextStyle& current) const {
  // Kerning multiplies each glyph's advance in TextElement::Measure, so 1 leaves the spacing
  // alone, while a value without digits reads as 0 and gives characters no width.
  current.kerning = ParseRichTextNumber(value);
}
void StyleAttribute_Kerning::Restore(const TextStyle& base, TextStyle& current) const {
  current.kerning = base.kerning;
}

void StyleAttribute_Skew::Apply(const String& value, TextStyle& current) const {
  current.skew = ParseRichTextNumber(value);
}
void StyleAttribute_Skew::Restore(const TextStyle& base, TextStyle& current) const { current.skew = base.skew; }

void StyleAttribute_Color::Apply(const String& value, TextStyle& current) const {
  // The colour is overwritten even when the name is unknown: a misspelt value gives white, not the
  // colour in force before it.
  ParseStyleColor(value, current.color);
}
void StyleAttribute_Color::Restore(const TextStyle& base, TextStyle& current) const { current.color = base.color; }

void StyleAttribute_ImageColor::Apply(const String& value, TextStyle& current) const {
  ParseStyleColor(value, current.imageColor);
}
void StyleAttribute_ImageColor::Restore(const TextStyle& base, TextStyle& current) const {
  current.imageColor = base.imageColor;
}

void StyleAttribute_ShadowColor::Apply(const String& value, TextStyle& current) const {
  ParseStyleColor(value, current.shadowColor);
}
void StyleAttribute_ShadowColor::Restore(const TextStyle& base, TextStyle& current) const {
  current.shadowColor = base.shadowColor;
}

void StyleAttribute_ShadowHeight::Apply(const String& value, TextStyle& current) const {
  current.shadowHeight = ParseRichTextNumber(value);
}
void StyleAttribute_ShadowHeight::Restore(const TextStyle& base, TextStyle& current) const {
  current.shadowHeight = base.shadowHeight;
}

void StyleAttribute_GlyphScale::Apply(const String& value, TextStyle& current) const {
  current.glyphScale = ParseRichTextNumber(value);
}
void StyleAttribute_GlyphScale::Restore(const TextStyle& base, TextStyle& current) const {
  current.glyphScale = base.glyphScale;
}

void StyleAttribute_ImageScale::Apply(const String& value, TextStyle& current) const {
  // Scales a picture's width in ImageElement::Measure: with 0.5, a texture 64 wide takes 32 units
  // on the line.
  current.imageScale = ParseRichTextNumber(value);
}
void StyleAttribute_ImageScale::Restore(const TextStyle& base, TextStyle& current) const {
  current.imageScale = base.imageScale;
}

// --- The table ----------------------------------------------------------------------------------------

StyleAttributeTable::StyleAttributeTable() {
  mAttributes[String("font")] = std::make_unique<StyleAttribute_Font>();
  mAttributes[String("kerning")] = std::make_unique<StyleAttribute_Kerning>();
  mAttributes[String("skew")] = std::make_unique<StyleAttribute_Skew>();
  mAttributes[String("color")] = std::make_unique<StyleAttribute_Color>();
  mAttributes[String("imageColor")] = std::make_unique<StyleAttribute_ImageColor>();
  mAttributes[String("shadowColor")] = std::make_unique<StyleAttribute_ShadowColor>();
  mAttributes[String("shadowHeight")] = std::make_unique<StyleAttribute_ShadowHeight>();
  mAttributes[String("glyphScale")] = std::make_unique<StyleAttribute_GlyphScale>();
  mAttributes[String("imageScale")] = std::make_unique<StyleAttribute_ImageScale>();
}

void StyleAttributeTable::Apply(const String& name, const String& value, TextStyle& current) const {
  auto found = mAttributes.find(name);
  // The tokenizer has already consumed the markup, so a misspelt name shows nothing on screen and
  // leaves the style as it was.
  if (found != mAttributes.end()) found->second->Apply(value, current);
}

void StyleAttributeTable::Restore(const String& name, const TextStyle& base, TextStyle& current) const {
  auto found = mAttributes.find(name);
  if (found != mAttributes.end()) found->second->Restore(base, current);
}

const StyleAttributeTable& GetStyleAttributeTable() {
  static const StyleAttributeTable sTable;
  return sTable;
}

// --- Colours ------------------------------------------------------------------------------------------

void ParseStyleColor(const String& text, Color& out) {
  static const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
  // Markup with an empty value goes to Restore instead, so '^color:^' gives the base colour and
  // not this white.
  if (text.empty()) {
    out = kWhite;
    return;
  }
  if (text[0] == '#') {
    const String digits = text.Substr(1, 6);
    unsigned int r = 0, g = 0, b = 0;
    // All three fields must convert. "#ff8000" gives 255, 128 and 0; "#fff" fills only two fields
    // (ff, then f) and falls to white, while five digits pass because the last field accepts a
    // single one.
    if (std::sscanf(digits.c_str(), "%2x%2x%2x", &r, &g, &b) == 3) {
      // About 1/255, so 255 maps to 1.0 and 128 to about 0.502; alpha is set to 1 in either case.
      const float k = 0.003921569f;
      out = Color(static_cast<float>(r) * k, static_cast<float>(g) * k, static_cast<float>(b) * k, 1.0f);
    } else {
      out = kWhite;
    }
    return;
  }
  // Built once, by the first call with a plain name. Matching is exact, so "dark-red" is found and
  // "Dark-Red" gives white.
  static const std::map<String, Color> kNamedColors = {
      {String("black"), Color(0.0f, 0.0f, 0.0f, 1.0f)},        {String("white"), Color(1.0f, 1.0f, 1.0f, 1.0f)},
      {String("red"), Color(1.0f, 0.0f, 0.0f, 1.0f)},          {String("green"), Color(0.0f, 1.0f, 0.0f, 1.0f)},
      {String("blue"), Color(0.0f, 0.0f, 1.0f, 1.0f)},         {String("cyan"), Color(0.0f, 1.0f, 1.0f, 1.0f)},
      {String("magenta"), Color(1.0f, 0.0f, 1.0f, 1.0f)},      {String("yellow"), Color(1.0f, 1.0f, 0.0f, 1.0f)},
      {String("dark-red"), Color(0.5f, 0.0f, 0.0f, 1.0f)},     {String("dark-green"), Color(0.0f, 0.5f, 0.0f, 1.0f)},
      {String("dark-blue"), Color(0.0f, 0.0f, 0.5f, 1.0f)},    {String("dark-cyan"), Color(0.0f, 0.5f, 0.5f, 1.0f)},
      {String("dark-magenta"), Color(0.5f, 0.0f, 0.5f, 1.0f)}, {String("dark-yellow"), Color(0.5f, 0.5f, 0.0f, 1.0f)},
      {String("gray"), Color(0.5f, 0.5f, 0.5f, 1.0f)},
  };
  auto found = kNamedColors.find(text);
  out = found != kNamedColors.end() ? found->second : kWhite;
}
