#include "dialog/dlg/DlgVisibilityConditionsOwner.h"

#include "meta/MetaMemberDescription.h"

void MetaBuilder<DlgVisibilityConditionsOwner>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_Mark8);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgVisibilityConditionsOwner>(d, sMembers).Add("mVisCond", &DlgVisibilityConditionsOwner::mVisCond);
}
