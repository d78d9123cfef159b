// Stub until the real class lands.
#include "dialog/dlg/DlgObjectProps.h"

#include "meta/MetaMemberDescription.h"

// Only the flag word is described; another member needs its own entry and a larger sMembers array.
void MetaBuilder<DlgObjectProps>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgObjectProps>(d, sMembers).Add("mFlags", &DlgObjectProps::mFlags, eMetaMemberFlag_Mark20);
}
