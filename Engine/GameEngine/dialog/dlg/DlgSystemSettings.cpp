// DlgSystemSettings (DlgSystemSettings.h): the settings resource and the
// dialog module's default files.
#include "dialog/dlg/DlgSystemSettings.h"

#include "dialog/dlg/DlgChoicePresentation.h"
#include "dialog/dlg/DlgSystemNames.h"
#include "handles/HandleTable.h"
#include "handles/PropertySet.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceConcreteLocation.h"

namespace {

// An empty property set as a new resource of the location.
bool CreateEmptyDialogPropsFile(ResourceConcreteLocation& location, const String& name) {
  location.SetResourceAccess(Symbol(name), eResourceAccess_Write);
  const Ptr<DataStream> stream = location.CreateResource(name, eResourceAccess_Write);
  if (!stream) return false;
  MetaStream writer;
  if (!writer.Open(stream, MetaStream::eMode_Write, 0)) return false;
  PropertySet empty;
  MetaClassDescription* type = GetTypeDescription<PropertySet>();
  int32_t result = Meta::PerformSerialize(&empty, type, nullptr, &writer);
  // Runs only after a successful serialise and replaces its result, so both steps must succeed.
  if (result == eMetaOpResult_Succeeded) result = Meta::PerformPostSerialize(&empty, type, nullptr, &writer);
  // Close stands first in the condition so that it runs even when serialising failed; an answer of
  // 0 or less fails the file as well.
  const bool written = writer.Close() > 0 && Meta::IsSuccess(result);
  if (!written) stream->AbandonWrite();
  return written;
}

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
    // With this category the module's set matches every child, whatever its class, but no node and
    // no folder.
    group->mGroupCat = DlgObjectPropsMap::eGroup_AllChildren;
    group->mhProps = module;
  }
}

// The pointer leads into this object and is valid only as long as the settings are. Kinds other
// than 1 and 2 give null, which callers must expect.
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

// Null has two causes: the settings could not be had, or the kind is neither 1 nor 2.
DlgObjectPropsMap* GetDlgSystemPropsMap(int32_t kind) {
  DlgSystemSettings* settings = GetDlgSystemSettings().Get();
  return settings ? settings->GetPropsMap(kind) : nullptr;
}

// Empties the maps of the object in memory, including a group added by the constructor; nothing is
// written to the resource here.
void ClearDlgSystemSettings() {
  DlgSystemSettings* settings = GetDlgSystemSettings().Get();
  if (!settings) return;
  settings->mPropsMapUser.Clear();
  settings->mPropsMapProduction.Clear();
}

// True only when every attempted write succeeded. False does not mean that nothing was written: a
// failure stops none of the later files, and those already made stay.
bool WriteDialogModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  if (!location) return false;
  bool written = true;
  for (const String& name : DlgSystemNames::kModulePropsFiles) {
    const Handle<PropertySet> handle{ResourceAddress(name)};
    // A file that the location already has keeps its contents, and skipping it leaves `written`
    // unchanged.
    if (!handle.HasObjectName() || location->HasResource(Symbol(name))) continue;
    // The call stands left of && on purpose: with `written` first, one failure would short-circuit
    // the creation of all remaining files. The three writes below follow the same pattern.
    written = CreateEmptyDialogPropsFile(*location, name) && written;
  }

  PropertySet scriptOutput;
  // SetKeyValue takes the value by address, hence the named local.
  const bool include = true;
  scriptOutput.SetKeyValue<bool>(Symbol("Include In Script Output"), &include, true);
  written = WritePropertySetToLocation(location, DlgSystemNames::kScriptOutputPropsFile, scriptOutput) && written;

  PropertySet outputIndex;
  const int32_t index = 10000;
  outputIndex.SetKeyValue<int32_t>(Symbol("Output Index"), &index, true);
  written = WritePropertySetToLocation(location, DlgSystemNames::kOutputIndexPropsFile, outputIndex) && written;

  PropertySet outdatedChore;
  // One local serves both keys below, which start out false.
  const bool no = false;
  outdatedChore.SetKeyValue<bool>(Symbol("Chore Out Of Date"), &no, true);
  outdatedChore.SetKeyValue<bool>(Symbol("Recently Updated"), &no, true);
  written = WritePropertySetToLocation(location, DlgSystemNames::kOutdatedChorePropsFile, outdatedChore) && written;
  return written;
}
