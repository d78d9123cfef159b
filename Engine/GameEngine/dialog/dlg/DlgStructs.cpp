/*
 * Describes the pair of object id and dialog handle to the meta system, which lists both members
 * by name.
 */
#include "dialog/dlg/DlgStructs.h"

#include "meta/MetaMemberDescription.h"

void MetaBuilder<DlgStructs::DlgObjIDAndDlg>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<DlgStructs::DlgObjIDAndDlg> members(d, sMembers);
  members.Add("mID", &DlgStructs::DlgObjIDAndDlg::mID);
  members.Add("mDlg", &DlgStructs::DlgObjIDAndDlg::mDlg);
}
