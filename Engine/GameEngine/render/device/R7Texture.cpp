#include "render/device/R7Texture.h"

#include "meta/MetaMemberDescription.h"

void MetaBuilder<R7Texture>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "d3dtx";
  d.AddFlags(eMetaClassFlag_VideoMemory);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<R7Texture> members(d, sMembers);
  members.Add("mVersion", &R7Texture::mVersion);
}
