// The dialog folder (DlgFolder.h).
#include "dialog/dlg/DlgFolder.h"

#include "dialog/dlg/DlgFolderChild.h"
#include "dialog/dlg/DlgSystemSettings.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"

// A hand-written copy constructor default-constructs any base or field it leaves out, so each part
// is named here. A part added to the class later must join this list, or copies will silently lose
// its value.
DlgFolder::DlgFolder(const DlgFolder& other)
    : DlgObjIDOwner(other),
      DlgObjectPropsOwner(other),
      DlgChildSet(other),
      TaskOwner(other),
      mName(other.mName),
      mProdReportProps(other.mProdReportProps) {}

DlgFolder::~DlgFolder() = default;

MetaClassDescription* DlgFolder::GetTypeDescription() { return ::GetTypeDescription<DlgFolder>(); }

MetaClassDescription* DlgFolder::GetChildTypeDescription() { return ::GetTypeDescription<DlgFolderChild>(); }

// When there is no map for the kind, out keeps whatever it already held.
void DlgFolder::GetGroupProps(int32_t kind, DCArray<Handle<PropertySet>>& out) {
  if (DlgObjectPropsMap* map = GetDlgSystemPropsMap(kind)) map->CollectFolderGroupProps(out);
}

void MetaBuilder<DlgFolder>::BuildTypeDescription(MetaClassDescription& d) {
  // The four AddBase calls and two Add calls below take one slot each, 4 + 2 = 6, so describing
  // another member means enlarging this array too.
  static MetaMemberDescription sMembers[6];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgFolder> members(d, sMembers);
  members.AddBase<DlgObjIDOwner>("Baseclass_DlgObjIDOwner", eMetaMemberFlag_Mark20);
  members.AddBase<DlgObjectPropsOwner>("Baseclass_DlgObjectPropsOwner");
  members.AddBase<DlgChildSet>("Baseclass_DlgChildSet", eMetaMemberFlag_Mark20);
  members.AddBase<TaskOwner>("Baseclass_TaskOwner");
  members.Add("mName", &DlgFolder::mName);
  members.Add("mProdReportProps", &DlgFolder::mProdReportProps);
}
