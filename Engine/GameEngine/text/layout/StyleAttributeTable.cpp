// Style attributes and colour names (StyleAttributeTable.h).
#include "text/layout/StyleAttributeTable.h"

// TODO(text): attributes
#define TEXT_STYLE_ATTRIBUTE_STUB(Name)                                              \
  void StyleAttribute_##Name::Restore(const TextStyle&, TextStyle&) const {}         \
  void StyleAttribute_##Name::Apply(const String&, TextStyle&) const {}
TEXT_STYLE_ATTRIBUTE_STUB(Font)
TEXT_STYLE_ATTRIBUTE_STUB(Kerning)
TEXT_STYLE_ATTRIBUTE_STUB(Skew)
TEXT_STYLE_ATTRIBUTE_STUB(Color)
TEXT_STYLE_ATTRIBUTE_STUB(ImageColor)
TEXT_STYLE_ATTRIBUTE_STUB(ShadowColor)
TEXT_STYLE_ATTRIBUTE_STUB(ShadowHeight)
TEXT_STYLE_ATTRIBUTE_STUB(GlyphScale)
TEXT_STYLE_ATTRIBUTE_STUB(ImageScale)
#undef TEXT_STYLE_ATTRIBUTE_STUB

StyleAttributeTable::StyleAttributeTable() = default;  // TODO(text): the nine attributes
void StyleAttributeTable::Apply(const String&, const String&, TextStyle&) const {}
void StyleAttributeTable::Restore(const String&, const TextStyle&, TextStyle&) const {}

const StyleAttributeTable& GetStyleAttributeTable() {
  static const StyleAttributeTable sTable;
  return sTable;
}

void ParseStyleColor(const String&, Color& out) { out = Color(1.0f, 1.0f, 1.0f, 1.0f); }  // TODO(text): colours
