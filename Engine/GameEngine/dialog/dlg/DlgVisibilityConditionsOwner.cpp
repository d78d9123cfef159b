// Stub until the real class lands.
#include "dialog/dlg/DlgVisibilityConditionsOwner.h"

#include "meta/MetaMemberDescription.h"

// Describes the class to the meta system through one member, mVisCond, whose description sits in
// static storage.
void MetaBuilder<DlgVisibilityConditionsOwner>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgVisibilityConditionsOwner>(d, sMembers).Add("mVisCond", &DlgVisibilityConditionsOwner::mVisCond);
}
