// The descriptions of Font and its glyph record (Font.h).
#include "render/device/Font.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "render/device/R7Texture.h"

Font::~Font() {
  for (R7Texture* page : mTexturePages) R7RenderResource::Destroy(page);
}

const Font::GlyphInfo* Font::GetGlyphInfo(uint32_t character) const {
  auto found = mGlyphInfo.find(character);
  if (found != mGlyphInfo.end() && found->second.mGlyph.right != found->second.mGlyph.left) return &found->second;
  found = mGlyphInfo.find(0);
  return found != mGlyphInfo.end() ? &found->second : nullptr;
}

R7Texture* Font::GetTexture(int32_t page) const {
  return page >= 0 && page < static_cast<int32_t>(mTexturePages.size()) ? mTexturePages[static_cast<size_t>(page)]
                                                                        : nullptr;
}

void Font::AddTexturePage(R7Texture* texture) {
  if (texture) mTexturePages.push_back(texture);
}

void Font::OnDestroy() {
  for (R7Texture* page : mTexturePages) page->MarkDestroyedAndNotify();
}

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
