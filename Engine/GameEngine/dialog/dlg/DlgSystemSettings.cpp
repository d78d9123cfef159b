// DlgSystemSettings (DlgSystemSettings.h): the settings resource.
#include "dialog/dlg/DlgSystemSettings.h"

#include "dialog/dlg/DlgSystemNames.h"
#include "handles/HandleTable.h"
#include "handles/PropertySet.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

namespace {

// Provisional: the choices node's module accessor does not exist yet; its
// resource name is used directly until it does.
const char kChoicePresentationModuleName[] = "module_dlg_choice_presentation.prop";

}  // namespace

DlgSystemSettings::DlgSystemSettings() {
  // Only a module that something has asked for becomes a group: the lookup
  // comes before the handle, which would make the record itself.
  const ResourceAddress address(kChoicePresentationModuleName);
  HandleTable* table = HandleTable::Get();
  if (!table || !table->HasObject(address)) return;
  const Handle<PropertySet> module{address};
  if (!module.HasObjectName()) return;
  if (DlgObjectPropsMap::GroupDefinition* group = mPropsMapUser.AddGroupDefinition()) {
    group->mGroupCat = DlgObjectPropsMap::eGroup_AllChildren;
    group->mhProps = module;
  }
}

DlgObjectPropsMap* DlgSystemSettings::GetPropsMap(int32_t kind) {
  switch (kind) {
    case 1: return &mPropsMapUser;
    case 2: return &mPropsMapProduction;
    default: return nullptr;
  }
}

void MetaBuilder<DlgSystemSettings>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "dss";
  static MetaMemberDescription sMembers[2];
  MetaMemberList<DlgSystemSettings> members(d, sMembers);
  members.Add("mPropsMapUser", &DlgSystemSettings::mPropsMapUser);
  members.Add("mPropsMapProduction", &DlgSystemSettings::mPropsMapProduction);
}

Handle<DlgSystemSettings> GetDlgSystemSettings() {
  return Handle<DlgSystemSettings>(ResourceAddress(DlgSystemNames::kSystemSettingsName));
}

void ClearDlgSystemSettings() {
  DlgSystemSettings* settings = GetDlgSystemSettings().Get();
  if (!settings) return;
  settings->mPropsMapUser.Clear();
  settings->mPropsMapProduction.Clear();
}
