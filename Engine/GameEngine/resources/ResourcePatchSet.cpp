// ResourcePatchSet: the global list of sets, enabling and disabling, the
// unload passes, the preference mirror and the re-resolution of handle records.
#include "resources/ResourcePatchSet.h"

#include <vector>

#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/Console.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceLogicalLocation.h"

namespace {

// Every set, in the order made (the earliest at the head).
LinkedList<ResourcePatchSet, 0> sPatchSets;

const Symbol& ActiveSetsKey() {
  static const Symbol key("Resource Active Sets");
  return key;
}

const Symbol& StickySetsKey() {
  static const Symbol key("Resource Sticky Sets");
  return key;
}

// The records to re-resolve are gathered while the handle table is walked,
// each with one reference that keeps it alive, and re-resolved after the walk:
// the walk holds a bucket lock, under which the location tree is never
// searched (a search may ask a bundle location, which takes bucket locks of
// its own and may load the bundle).
using RecordList = DCArray<HandleObjectInfo*>;

int32_t CollectRecord(HandleObjectInfo* record, RecordList& records) {
  if (records.Add(record)) record->ModifyHandleCount(1);
  return HandleTable::eWalk_Continue;
}

RecordList CollectRecords(bool locatedByNameOnly) {
  RecordList records;
  HandleTable* table = HandleTable::Get();
  if (!table) return records;
  if (locatedByNameOnly) {
    table->ForEach(
        [](HandleObjectInfo* record, void* list) -> int32_t {
          if (!record->mpLocation || !record->HasFlags(HandleObjectInfo::eFlag_FoundByName))
            return HandleTable::eWalk_Continue;
          return CollectRecord(record, *static_cast<RecordList*>(list));
        },
        &records);
  } else {
    table->ForEach(
        [](HandleObjectInfo* record, void* list) { return CollectRecord(record, *static_cast<RecordList*>(list)); },
        &records);
  }
  return records;
}

// A set enabled puts its resources in front of others: every record found by
// name forgets its location and searches the tree again. A record whose new
// search finds nothing keeps the location it had: nothing left the tree, so
// only a record whose type is never searched by name comes back empty.
void ReResolveAfterEnable() {
  for (HandleObjectInfo* record : CollectRecords(false)) {
    Ptr<ResourceConcreteLocation> previous = record->GetLocation();
    record->ForgetLocation();
    record->LocateIfNeeded();
    if (!record->GetLocation()) record->SetLocation(previous);
    record->ModifyHandleCount(-1);
  }
}

// A set disabled takes its resources away: a record found by name whose
// location is the one the set's sources give for its name searches again.
void ReResolveAfterDisable(ResourcePatchSet& set) {
  for (HandleObjectInfo* record : CollectRecords(true)) {
    const Ptr<ResourceConcreteLocation> location = record->GetLocation();
    if (location && set.LocateConcreteLocation(record->mObjectName) == location) {
      record->ForgetLocation();
      record->LocateIfNeeded();
    }
    record->ModifyHandleCount(-1);
  }
}

// One line of a report, delivered at once with level 0 and no channel: the
// stream operators would leave it in the console's buffer until some later
// flush, stamped with whatever level was current then.
void WriteToConsole(const String& text) { ConsoleErrorPrintf("%s\n", text.c_str()); }

bool Matches(const ResourcePatchSet& set, const String* mask) {
  return mask == nullptr || mask->WildcardMatch(set.GetName().AsString());
}

}  // namespace

void PtrRefCountHook(ResourcePatchSet* set, int delta) {
  set->mRefCount.fetch_add(delta, std::memory_order_acq_rel);
}

ResourcePatchSet::ResourcePatchSet() { sPatchSets.InsertBefore(nullptr, this); }

ResourcePatchSet::~ResourcePatchSet() { sPatchSets.Remove(this); }

void ResourcePatchSet::Dump() {
  String text("Resource set ");
  text.append(mName.AsCString());
  WriteToConsole(text);
  for (const SetData& entry : mSetData) {
    String line("  ");
    line.append(entry.mSrcLocation.AsCString());
    line.append(" -> ");
    line.append(entry.mDstLocation.AsCString());
    WriteToConsole(line);
  }
}

ResourcePatchSet::SetData* ResourcePatchSet::AddSetData(const Symbol& source, const Symbol& destination) {
  SetData entry;
  entry.mSrcLocation = source;
  entry.mDstLocation = destination;
  return mSetData.Add(entry);
}

Ptr<ResourceConcreteLocation> ResourcePatchSet::LocateConcreteLocation(const Symbol& name) {
  for (const SetData& entry : mSetData) {
    const Ptr<ResourceLogicalLocation> source = ResourceLogicalLocation::Find(entry.mSrcLocation);
    if (!source) continue;
    Ptr<ResourceConcreteLocation> found = source->FindConcreteLocation(name);
    if (found) return found;
  }
  return nullptr;
}

void ResourcePatchSet::GetResourceAddress(ResourceAddress& out, const Symbol& name) {
  const Ptr<ResourceConcreteLocation> location = LocateConcreteLocation(name);
  out = location ? location->GetAddress().CreateChildAddress(name) : ResourceAddress();
}

// Unloading one object can release the locks that kept others loaded, so the
// passes repeat until one unloads nothing. Only an unload that happened
// counts: an object that could not be unloaded stays on the list and makes
// the answer false.
bool ResourcePatchSet::UnloadResources(DCArray<Symbol>* failed) {
  ResourceAddressMap resources;
  for (const SetData& entry : mSetData) {
    const Ptr<ResourceLogicalLocation> source = ResourceLogicalLocation::Find(entry.mSrcLocation);
    if (source) source->GetResourceAddresses(resources, nullptr);
  }

  ObjectCacheManager* cache = ObjectCacheManager::Get();
  const HandleObjectInfo* empty = cache ? cache->GetEmptyHandle().GetHandleObjectInfo() : nullptr;
  for (;;) {
    int32_t unloaded = 0;
    for (ResourceAddressMap::iterator it = resources.begin(); it != resources.end();) {
      const ResourceAddress locator(it->second.GetResourceName(), eResourceAddressScheme_Locator);
      HandleBase handle = cache ? cache->FindHandleObjectInfo(locator) : HandleBase();
      HandleObjectInfo* record = handle.GetHandleObjectInfo();
      if (record && record != empty && handle.IsLoadedFlag() &&
          record->HasFlags(HandleObjectInfo::eFlag_FoundByName)) {
        if (handle.CanUnload() && record->Unload()) {
          ++unloaded;
          it = resources.erase(it);
        } else {
          ++it;
        }
      } else {
        it = resources.erase(it);
      }
    }
    if (unloaded == 0) break;
  }

  for (const auto& [name, address] : resources) {
    String text("Resource set ");
    text.append(mName.AsCString());
    text.append(": cannot unload ");
    text.append(address.AsString());
    WriteToConsole(text);
    if (failed) failed->Add(name);
  }
  return resources.empty();
}

// A set whose mappings would put a location below itself (a location mapped
// into itself, or two mappings, of this set or of sets already enabled, that
// map locations into each other) is refused before anything changes: every
// lookup through such a tree would recurse without end.
bool ResourcePatchSet::Enable(bool unloadFirst, bool force) {
  if (IsEnabled()) return true;

  struct Mount {
    Ptr<ResourceLogicalLocation> mpSource;
    Ptr<ResourceLogicalLocation> mpDestination;
  };
  std::vector<Mount, StdAllocator<Mount>> mounts;
  ResourceLogicalLocation::AttachmentArray pending;
  for (const SetData& entry : mSetData) {
    Mount mount{ResourceLogicalLocation::Find(entry.mSrcLocation), ResourceLogicalLocation::Find(entry.mDstLocation)};
    if (!mount.mpSource || !mount.mpDestination) continue;
    // Refused, though every other mapping is attached unchecked: this one would close a cycle.
    if (ResourceLogicalLocation::WouldCloseCycle(mount.mpDestination.get(), mount.mpSource.get(), pending)) {
      String text("Resource set ");
      text.append(mName.AsCString());
      text.append(": mapping ");
      text.append(entry.mSrcLocation.AsCString());
      text.append(" into ");
      text.append(entry.mDstLocation.AsCString());
      text.append(" would put a location inside itself; the set stays disabled");
      WriteToConsole(text);
      return false;
    }
    pending.emplace_back(mount.mpDestination.get(), mount.mpSource.get());
    mounts.push_back(mount);
  }
  if (unloadFirst && !UnloadResources(nullptr) && !force) return false;

  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  for (const Mount& mount : mounts) {
    if (mount.mpDestination == master) mount.mpSource->LoadIntoMemory();
    mount.mpDestination->AddChild(mName, mPriority, mount.mpSource);
  }
  mFlags |= eFlag_Enabled;
  WritePreferences(true);

  ObjectCacheManager::ResetFailedLoads();
  ReResolveAfterEnable();
  return true;
}

// Records located in the set search again (see ReResolveAfterDisable): one
// left pointing into a detached source would otherwise keep loading the set's
// version of its resource after the set was disabled. Objects that stayed
// loaded under force keep their data.
bool ResourcePatchSet::Disable(bool force, DCArray<Symbol>* failed) {
  if (!UnloadResources(failed) && !force) return false;

  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  for (const SetData& entry : mSetData) {
    const Ptr<ResourceLogicalLocation> source = ResourceLogicalLocation::Find(entry.mSrcLocation);
    const Ptr<ResourceLogicalLocation> destination = ResourceLogicalLocation::Find(entry.mDstLocation);
    if (!source || !destination) continue;
    destination->RemoveChild(mName, source);
    if (destination == master) source->ReleaseMemory();
  }
  mFlags &= ~static_cast<uint32_t>(eFlag_Enabled);
  WritePreferences(false);

  ReResolveAfterDisable(*this);
  return true;
}

// The keys are read with the parents (a missing key or a value of another
// type reads as empty) and written to the preferences' own key.
void ResourcePatchSet::WritePreferences(bool enabled) {
  const Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  PropertySet* set = preferences.GetHandleObjectPointer();
  if (!set) return;

  Map<Symbol, int32_t> active;
  set->GetKeyValue(ActiveSetsKey(), &active, 1);
  if (enabled)
    active[mName] = mPriority;
  else
    active.erase(mName);
  set->SetKeyValue(ActiveSetsKey(), &active, true);

  if (mFlags & eFlag_Sticky) {
    Set<Symbol> sticky;
    set->GetKeyValue(StickySetsKey(), &sticky, 1);
    if (enabled)
      sticky.insert(mName);
    else
      sticky.erase(mName);
    set->SetKeyValue(StickySetsKey(), &sticky, true);
  }
}

Ptr<ResourcePatchSet> ResourcePatchSet::Find(const Symbol& name) {
  for (ResourcePatchSet* at = sPatchSets.GetHead(); at != nullptr; at = sPatchSets.Next(at))
    if (at->mName == name) return Ptr<ResourcePatchSet>(at);
  return nullptr;
}

void ResourcePatchSet::CollectNames(Set<Symbol>& out, const String* mask) {
  for (ResourcePatchSet* at = sPatchSets.GetHead(); at != nullptr; at = sPatchSets.Next(at))
    if (Matches(*at, mask)) out.insert(at->mName);
}

void ResourcePatchSet::CollectAll(Map<Symbol, Ptr<ResourcePatchSet>>& out, const String* mask) {
  for (ResourcePatchSet* at = sPatchSets.GetHead(); at != nullptr; at = sPatchSets.Next(at))
    if (Matches(*at, mask)) out[at->mName] = Ptr<ResourcePatchSet>(at);
}

void ResourcePatchSet::DestroyAll() {
  while (ResourcePatchSet* head = sPatchSets.GetHead()) delete head;  // the destructor unlinks it
}

void MetaBuilder<ResourcePatchSet::SetData>::BuildTypeDescription(MetaClassDescription& d) {
  using Entry = ResourcePatchSet::SetData;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<Entry> members(d, sMembers);
  members.Add("mSrcLocation", &Entry::mSrcLocation);
  members.Add("mDstLocation", &Entry::mDstLocation);
}
