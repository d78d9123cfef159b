// The description of TRect<float> (TRect.h).
#include "render/device/TRect.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<TRect<float>>::BuildTypeDescription(MetaClassDescription& d) {
  using Rect = TRect<float>;
  // One slot for each of the four Add calls below, so describing another field takes both a new
  // call and a larger array.
  static MetaMemberDescription sMembers[4];
  d.AddFlags(eMetaClassFlag_NoBlock);
  MetaMemberList<Rect> members(d, sMembers);
  members.Add("left", &Rect::left);
  members.Add("right", &Rect::right);
  members.Add("top", &Rect::top);
  members.Add("bottom", &Rect::bottom);
}
