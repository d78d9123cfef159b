// Stub until the real class lands.
#include "dialog/dlg/DlgVisibilityConditions.h"

#include "meta/MetaMemberDescription.h"

void MetaBuilder<DlgVisibilityConditions>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgVisibilityConditions>(d, sMembers).Add("mFlags", &DlgVisibilityConditions::mFlags);
}
