/*
 * Describes a gradient band to the meta system by pairing the name of each of its three fields
 * with a member pointer.
 */
#include "render/device/R7ToonGradientRegion.h"

#include "meta/MetaMemberDescription.h"

void MetaBuilder<R7ToonGradientRegion>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<R7ToonGradientRegion> members(d, sMembers);
  members.Add("mColor", &R7ToonGradientRegion::mColor);
  members.Add("mSize", &R7ToonGradientRegion::mSize);
  members.Add("mGradientSize", &R7ToonGradientRegion::mGradientSize);
}
