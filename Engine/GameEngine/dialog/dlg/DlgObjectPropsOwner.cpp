// Stub until the real class lands.
#include "dialog/dlg/DlgObjectPropsOwner.h"

#include "meta/MetaMemberDescription.h"

DlgObjectPropsOwner::~DlgObjectPropsOwner() = default;

void DlgObjectPropsOwner::SyncGroupParents(int32_t) {}

void MetaBuilder<DlgObjectPropsOwner>::BuildTypeDescription(MetaClassDescription& d) {
  // Static, so the member description outlives this call. The array's size matches the single Add
  // below; a further member needs a larger array.
  static MetaMemberDescription sMembers[1];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgObjectPropsOwner>(d, sMembers).Add("mDlgObjectProps", &DlgObjectPropsOwner::mDlgObjectProps);
}
