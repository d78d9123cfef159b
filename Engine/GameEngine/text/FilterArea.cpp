/*
 * Describes the struct's one text to the meta system, which then knows it by name.
 */
#include "text/FilterArea.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<FilterArea>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<FilterArea>(d, sMembers).Add("mText", &FilterArea::mText);
}
