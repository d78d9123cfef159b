// Style attributes of rich-text markup and the colour names.
//
// The nine attributes by exact (case-sensitive) name: "font", "kerning",
// "skew", "color", "imageColor", "shadowColor", "shadowHeight",
// "glyphScale", "imageScale". Apply reads a trimmed value into the current
// style; Restore copies that one field back from the base style. An unknown
// name does nothing. Colours are "#rrggbb" or one of fifteen names; anything
// else is white.
//
// Ownership: the table and the colour names are built on first use and live
// until program exit. Threads: main thread only (built without a lock).
#pragma once

#include <map>
#include <memory>

#include "core/Color.h"
#include "core/String.h"
#include "text/layout/TextStyle.h"

class IStyleAttribute {
 public:
  virtual ~IStyleAttribute() = default;
  virtual void Restore(const TextStyle& base, TextStyle& current) const = 0;
  virtual void Apply(const String& value, TextStyle& current) const = 0;
};

#define TEXT_STYLE_ATTRIBUTE(Name)                                             \
  class StyleAttribute_##Name final : public IStyleAttribute {                 \
   public:                                                                     \
    void Restore(const TextStyle& base, TextStyle& current) const override;    \
    void Apply(const String& value, TextStyle& current) const override;        \
  };
TEXT_STYLE_ATTRIBUTE(Font)
TEXT_STYLE_ATTRIBUTE(Kerning)
TEXT_STYLE_ATTRIBUTE(Skew)
TEXT_STYLE_ATTRIBUTE(Color)
TEXT_STYLE_ATTRIBUTE(ImageColor)
TEXT_STYLE_ATTRIBUTE(ShadowColor)
TEXT_STYLE_ATTRIBUTE(ShadowHeight)
TEXT_STYLE_ATTRIBUTE(GlyphScale)
TEXT_STYLE_ATTRIBUTE(ImageScale)
#undef TEXT_STYLE_ATTRIBUTE

class StyleAttributeTable {
 public:
  StyleAttributeTable();
  void Apply(const String& name, const String& value, TextStyle& current) const;
  void Restore(const String& name, const TextStyle& base, TextStyle& current) const;
  int32_t GetCount() const { return static_cast<int32_t>(mAttributes.size()); }

 private:
  std::map<String, std::unique_ptr<IStyleAttribute>> mAttributes;  // byte order
};

const StyleAttributeTable& GetStyleAttributeTable();

// Reads a colour into out: "" → white; "#rrggbb" (the first six characters
// after "#", each pair hexadecimal); or a colour name; white otherwise.
void ParseStyleColor(const String& text, Color& out);
