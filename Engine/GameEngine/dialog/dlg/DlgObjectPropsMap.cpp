// DlgObjectPropsMap (DlgObjectPropsMap.h): groups, matching, stream form and
// descriptions.
#include "dialog/dlg/DlgObjectPropsMap.h"

#include <algorithm>
#include <new>

#include "handles/HandleDescriptions.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

// --- GroupDefinition ---------------------------------------------------------------------------

DlgObjectPropsMap::GroupDefinition::~GroupDefinition() = default;

MetaClassDescription* DlgObjectPropsMap::GroupDefinition::GetTypeDescription() const {
  return ::GetTypeDescription<DlgObjectPropsMap::GroupDefinition>();
}

// One field holds either a group-wide value or a single class id. A group with category 11 matches
// start nodes (kClassID 11) and no other node kind, while eGroup_AllNodes matches every node.
bool DlgObjectPropsMap::GroupDefinition::MatchesNode(int32_t nodeClassID) const {
  return mGroupCat == eGroup_All || mGroupCat == eGroup_AllNodes || mGroupCat == nodeClassID;
}

bool DlgObjectPropsMap::GroupDefinition::MatchesChild(int32_t childClassID) const {
  return mGroupCat == eGroup_All || mGroupCat == eGroup_AllChildren || mGroupCat == childClassID;
}

// Folders are matched without a class id, so only the two group-wide values can apply.
bool DlgObjectPropsMap::GroupDefinition::MatchesFolder() const {
  return mGroupCat == eGroup_All || mGroupCat == eGroup_Folders;
}

// --- The map -----------------------------------------------------------------------------------

DlgObjectPropsMap::DlgObjectPropsMap(const DlgObjectPropsMap& other) : UID::Generator() { *this = other; }

// Makes deep copies: each group is a new object owned by this map, with the source's id kept so
// that lookups by id find the same groups. If an allocation fails, the groups copied so far
// remain.
DlgObjectPropsMap& DlgObjectPropsMap::operator=(const DlgObjectPropsMap& other) {
  // Without this test, Clear would delete the very groups about to be copied.
  if (this == &other) return *this;
  Clear();
  for (const Ptr<GroupDefinition>& source : other.mGroupDefinitions) {
    GroupDefinition* copy = AddGroupDefinition();
    if (!copy) break;
    // Replaces the id that AddGroupDefinition has just drawn, which is why the generator is set
    // again after the loop.
    copy->miUniqueID = source->miUniqueID;
    copy->mVer = source->mVer;
    copy->mGroupCat = source->mGroupCat;
    copy->mhProps = source->mhProps;
  }
  ContinueAfterLargestID();
  return *this;
}

DlgObjectPropsMap::~DlgObjectPropsMap() { Clear(); }

MetaClassDescription* DlgObjectPropsMap::GetTypeDescription() const {
  return ::GetTypeDescription<DlgObjectPropsMap>();
}

void DlgObjectPropsMap::Clear() {
  for (Ptr<GroupDefinition>& definition : mGroupDefinitions) {
    GroupDefinition* owned = definition.get();
    // The slot is emptied before the delete so that no Ptr in the array still names a freed group.
    definition = nullptr;
    delete owned;
  }
  mGroupDefinitions.ClearElements();
  Reset();
}

DlgObjectPropsMap::GroupDefinition* DlgObjectPropsMap::AddGroupDefinition() {
  auto* definition = new (std::nothrow) GroupDefinition();
  if (!definition) return nullptr;
  // The group joins the array before it draws an id, so a failed add uses up no id and the group
  // is freed here. On success the map owns it and the caller only borrows the pointer.
  if (!mGroupDefinitions.Add(Ptr<GroupDefinition>(definition))) {
    delete definition;
    return nullptr;
  }
  definition->miUniqueID = GetNextUniqueID(true);
  return definition;
}

DlgObjectPropsMap::GroupDefinition* DlgObjectPropsMap::FindGroupDefinition(int32_t id) const {
  for (const Ptr<GroupDefinition>& definition : mGroupDefinitions) {
    if (definition->miUniqueID == id) return definition.get();
  }
  return nullptr;
}

void DlgObjectPropsMap::RemoveGroupDefinition(int32_t id) {
  for (int32_t i = 0; i < mGroupDefinitions.GetSize(); ++i) {
    if (mGroupDefinitions[i]->miUniqueID != id) continue;
    // The raw pointer is taken first because RemoveElement drops the slot that holds it. At most
    // one group is removed, and an unknown id changes nothing.
    GroupDefinition* owned = mGroupDefinitions[i].get();
    mGroupDefinitions.RemoveElement(i);
    delete owned;
    return;
  }
}

bool DlgObjectPropsMap::CollectNodeGroupProps(int32_t nodeClassID, DCArray<Handle<PropertySet>>& out) const {
  bool appended = false;
  for (const Ptr<GroupDefinition>& definition : mGroupDefinitions) {
    // Add stands to the left of || so that it runs for every matching group; the other way round,
    // the first success would short-circuit the rest. Handles go after whatever out already holds,
    // and the result is true if at least one was added.
    if (definition->MatchesNode(nodeClassID)) appended = out.Add(definition->mhProps) != nullptr || appended;
  }
  return appended;
}

bool DlgObjectPropsMap::CollectChildGroupProps(int32_t childClassID, DCArray<Handle<PropertySet>>& out) const {
  bool appended = false;
  for (const Ptr<GroupDefinition>& definition : mGroupDefinitions) {
    if (definition->MatchesChild(childClassID)) appended = out.Add(definition->mhProps) != nullptr || appended;
  }
  return appended;
}

bool DlgObjectPropsMap::CollectFolderGroupProps(DCArray<Handle<PropertySet>>& out) const {
  bool appended = false;
  for (const Ptr<GroupDefinition>& definition : mGroupDefinitions) {
    if (definition->MatchesFolder()) appended = out.Add(definition->mhProps) != nullptr || appended;
  }
  return appended;
}

// Sets the generator from the ids in use: ids 3 and 7 give 8, and an empty map gives 1. At kWrapID
// or above no 1 is added, which avoids stepping past the limit.
void DlgObjectPropsMap::ContinueAfterLargestID() {
  int32_t largest = 0;
  for (const Ptr<GroupDefinition>& definition : mGroupDefinitions) largest = std::max(largest, definition->miUniqueID);
  miNextUniqueID = largest + (largest < kWrapID ? 1 : 0);
}

// Reads or writes the count and then each group. Reading replaces the map's contents; writing also
// sorts the live map, so its group order can change in memory.
int32_t DlgObjectPropsMap::Serialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  auto* map = static_cast<DlgObjectPropsMap*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  MetaClassDescription* type = ::GetTypeDescription<GroupDefinition>();
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  // Clearing comes before the count is taken, and a read that fails at the count therefore leaves
  // an empty map.
  if (reading) map->Clear();
  int32_t count = map->GetGroupCount();
  stream.SerializeInt32(&count);
  if (reading) {
    // A group takes several bytes: a count beyond the bytes left is not a map.
    const uint64_t pos = stream.GetPos();
    // The comparison keeps the unsigned subtraction from wrapping when the position is past the
    // end. With 40 bytes left, a count of 500 is refused before any group is allocated.
    const uint64_t left = stream.GetSize() > pos ? stream.GetSize() - pos : 0;
    if (stream.HasReadFault() || count < 0 || static_cast<uint64_t>(count) > left) return eMetaOpResult_Failed;
  } else {
    // By the name of the group's set; groups of one name keep their order.
    std::stable_sort(map->mGroupDefinitions.begin(), map->mGroupDefinitions.end(),
                     [](const Ptr<GroupDefinition>& a, const Ptr<GroupDefinition>& b) {
                       return a->mhProps.GetObjectName() < b->mhProps.GetObjectName();
                     });
  }
  int32_t result = eMetaOpResult_Succeeded;
  for (int32_t i = 0; i < count; ++i) {
    GroupDefinition* definition = nullptr;
    if (reading) {
      definition = new (std::nothrow) GroupDefinition();
      // A new group enters the map before its fields are read, so the map owns it even if that
      // read fails. Only a group that could not be added is deleted here.
      if (!definition || !map->mGroupDefinitions.Add(Ptr<GroupDefinition>(definition))) {
        delete definition;
        result = eMetaOpResult_OutOfMemory;
        break;
      }
    } else {
      definition = map->mGroupDefinitions[i].get();
    }
    const int32_t r = Meta::PerformSerialize(definition, type, nullptr, &stream);
    if (r != eMetaOpResult_Succeeded) {
      // Running out of memory keeps its own code; every other failure becomes
      // eMetaOpResult_Failed. The loop stops, but groups already in the map stay.
      result = r == eMetaOpResult_OutOfMemory ? r : static_cast<int32_t>(eMetaOpResult_Failed);
      break;
    }
  }
  // Must precede the loop below: with read ids 4 and 9 the generator is set to 10, so groups
  // stored without an id are not numbered from the start again.
  map->ContinueAfterLargestID();
  if (reading) {
    for (Ptr<GroupDefinition>& definition : map->mGroupDefinitions) {
      if (definition->miUniqueID == UID::Owner::kNoID) definition->miUniqueID = map->GetNextUniqueID(true);
    }
  }
  return result;
}

// --- Descriptions ------------------------------------------------------------------------------

void MetaBuilder<DlgObjectPropsMap>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  // The map describes no members, so its groups reach the stream only through this handler.
  MetaOperationList(d, sOps).Add(eMetaOp_Serialize, &DlgObjectPropsMap::Serialize);
}

void MetaBuilder<DlgObjectPropsMap::GroupDefinition>::BuildTypeDescription(MetaClassDescription& d) {
  using Definition = DlgObjectPropsMap::GroupDefinition;
  d.AddFlags(eMetaClassFlag_Mark8);
  static MetaMemberDescription sMembers[4];
  MetaMemberList<Definition> members(d, sMembers);
  // SerializeMembers goes through these entries, so their order is part of the stored form: the id
  // base, then category, version and property handle.
  members.AddBase<UID::Owner>("Baseclass_UID::Owner");
  members.Add("mGroupCat", &Definition::mGroupCat, eMetaMemberFlag_Mark20);
  members.Add("mVer", &Definition::mVer, eMetaMemberFlag_Mark20);
  members.Add("mhProps", &Definition::mhProps, eMetaMemberFlag_Mark20);
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Meta::SerializeMembers);
  ops.Add(4, &Meta::Handled);
}
