// TextStyle: comparison (TextStyle.h).
#include "text/layout/TextStyle.h"

// Comparison is exact, with no tolerance: kerning 1.0 against 1.001 already makes two styles
// differ, whatever their other fields hold.
bool TextStyle::operator==(const TextStyle& other) const {
  return font == other.font && color == other.color && imageColor == other.imageColor &&
         shadowColor == other.shadowColor && kerning == other.kerning && skew == other.skew &&
         shadowHeight == other.shadowHeight && glyphScale == other.glyphScale && imageScale == other.imageScale;
}
