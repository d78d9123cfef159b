/*
 * Describes the float and unsigned ranges for reflection, with the same flags and the same two
 * named ends for both.
 */
#include "core/TRange.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<TRange<float>>::BuildTypeDescription(MetaClassDescription& d) {
  // Static, so the entries outlive this call; sized for exactly the two Add calls below.
  static MetaMemberDescription sMembers[2];
  d.AddFlags(eMetaClassFlag_Mark4 | eMetaClassFlag_NoBlock);
  MetaMemberList<TRange<float>> members(d, sMembers);
  members.Add("min", &TRange<float>::min);
  members.Add("max", &TRange<float>::max);
}

void MetaBuilder<TRange<unsigned int>>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  d.AddFlags(eMetaClassFlag_Mark4 | eMetaClassFlag_NoBlock);
  MetaMemberList<TRange<unsigned int>> members(d, sMembers);
  members.Add("min", &TRange<unsigned int>::min);
  members.Add("max", &TRange<unsigned int>::max);
}
