// The descriptions of Font and its glyph record (Font.h).
#include "render/device/Font.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<Font>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_VideoMemory);
  d.mpExt = "font";
}

void MetaBuilder<Font::GlyphInfo>::BuildTypeDescription(MetaClassDescription& d) {
  using Glyph = Font::GlyphInfo;
  static MetaMemberDescription sMembers[8];
  MetaMemberList<Glyph> members(d, sMembers);
  members.Add("mTexturePage", &Glyph::mTexturePage);
  members.Add("mChannel", &Glyph::mChannel);
  members.Add("mGlyph", &Glyph::mGlyph);
  members.Add("mWidth", &Glyph::mWidth);
  members.Add("mHeight", &Glyph::mHeight);
  members.Add("mXOffset", &Glyph::mXOffset);
  members.Add("mYOffset", &Glyph::mYOffset);
  members.Add("mXAdvance", &Glyph::mXAdvance);
}
