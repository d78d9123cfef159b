// The description of Rect (Rect.h).
#include "render/device/Rect.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<Rect>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[4];
  d.AddFlags(eMetaClassFlag_NoBlock);
  MetaMemberList<Rect> members(d, sMembers);
  // Sorting these calls into the struct's order would change the order in which streams hold the
  // edges.
  members.Add("left", &Rect::left);
  members.Add("right", &Rect::right);
  members.Add("top", &Rect::top);
  members.Add("bottom", &Rect::bottom);
}

// Instantiates the lookup that Rect.h declares extern, so its users can link.
template Rect* PropertySet::GetKeyValuePtr<Rect>(const Symbol& key, bool searchParents);
