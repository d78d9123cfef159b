// ActingPaletteClass (ActingPaletteClass.h): groups, palettes, copying,
// serialisation with its repairs, dependants and the description.
#include "chore/ActingPaletteClass.h"

#include <new>
#include <vector>

#include "chore/ActingRead.h"
#include "chore/StyleGuide.h"
#include "core/Random.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"

namespace {

// Empties an owning array. Ptr does not delete its target here, so each object is deleted by hand;
// the array itself ends with no elements and can be filled again.
template <class T>
void DeleteOwned(DCArray<Ptr<T>>& array) {
  for (int32_t i = array.GetSize(); i-- > 0;) {
    T* element = array[i].get();
    // The slot is cleared before the delete, so the array holds no pointer to a dead object while
    // the destructor runs or when ClearElements drops the slots.
    array[i] = nullptr;
    delete element;
  }
  array.ClearElements();
}

}  // namespace

ActingPaletteClass::ActingPaletteClass() : mName("please enter class name") { CreateDefaultGroup(); }

// The bases are copied first: they bring the id counter, the class's own id and the overridable
// values, which CopyFrom then uses as the parent of the palette copies.
ActingPaletteClass::ActingPaletteClass(const ActingPaletteClass& other)
    : UID::Generator(other), UID::Owner(other), ActingOverridablePropOwner(other) {
  CopyFrom(other);
}

ActingPaletteClass& ActingPaletteClass::operator=(const ActingPaletteClass& other) {
  // Without this test CopyFrom would delete the groups and palettes it is about to copy.
  if (this == &other) return *this;
  UID::Generator::operator=(other);
  UID::Owner::operator=(other);
  AssignOverridableValues(const_cast<ActingPaletteClass&>(other));
  CopyFrom(other);
  return *this;
}

ActingPaletteClass::~ActingPaletteClass() {
  // Statuses go first, while the class and the groups they play still exist.
  DeleteStatusesOf(this);
  DeleteOwned(mPalettePtrs);
  DeleteOwned(mPaletteGroupPtrs);
}

MetaClassDescription* ActingPaletteClass::GetTypeDescription() const {
  return ::GetTypeDescription<ActingPaletteClass>();
}
MetaClassDescription* ActingPaletteClass::GetMetaClassDescription() const {
  return ::GetTypeDescription<ActingPaletteClass>();
}

// Replaces names, settings, groups and palettes, but leaves the bases to the callers. An element
// that can't be allocated or added is left out and the copy goes on, so under memory shortage the
// result may be shorter than the source.
void ActingPaletteClass::CopyFrom(const ActingPaletteClass& other) {
  mName = other.mName;
  mAlternateNames = other.mAlternateNames;
  mDefaultPaletteGroupID = other.mDefaultPaletteGroupID;
  mPendingGroupUID = other.mPendingGroupUID;
  mFlags = other.mFlags;
  mInstantChange = other.mInstantChange;
  DeleteAllGroups();
  for (const Ptr<ActingPaletteGroup>& group : other.mPaletteGroupPtrs) {
    auto* copy = new (std::nothrow) ActingPaletteGroup(*group);
    if (copy && !mPaletteGroupPtrs.Add(Ptr<ActingPaletteGroup>(copy))) delete copy;
  }
  DeleteAllPalettes();
  // These are this class's own values, not those of the source, so the copied palettes don't
  // depend on the source staying alive.
  const Handle<PropertySet> values = GetOverridableValues();
  for (const Ptr<ActingPalette>& palette : other.mPalettePtrs) {
    auto* copy = new (std::nothrow) ActingPalette();
    if (!copy) continue;
    if (!mPalettePtrs.Add(Ptr<ActingPalette>(copy))) {
      delete copy;
      continue;
    }
    // CopyInto gives the copy an id from the generator it gets. A throwaway generator absorbs
    // that, so the counter copied from the source does not move; the source's id is then put back,
    // which has to come after CopyInto.
    UID::Generator ids;
    palette->CopyInto(*copy, ids, values);
    copy->miUniqueID = palette->miUniqueID;
  }
}

// --- Groups ------------------------------------------------------------------------------------

ActingPaletteGroup* ActingPaletteClass::AddGroup(const String& name) {
  auto* group = new (std::nothrow) ActingPaletteGroup();
  if (!group) return nullptr;
  if (!mPaletteGroupPtrs.Add(Ptr<ActingPaletteGroup>(group))) {
    delete group;
    return nullptr;
  }
  group->miUniqueID = GetNextUniqueID(true);
  group->mWeight = 1.0f;
  group->mName = name;
  return group;
}

ActingPaletteGroup* ActingPaletteClass::CreateDefaultGroup() {
  ActingPaletteGroup* group = AddGroup(String("Default"));
  // When no group could be made, the old default id stays as it was.
  if (group) mDefaultPaletteGroupID = group->miUniqueID;
  return group;
}

ActingPaletteGroup* ActingPaletteClass::CreateGroup(const String& name) {
  if (!name.empty()) return AddGroup(name);
  // Takes the lowest free number: with "New Group 1" and "New Group 3" present, n = 1 is taken and
  // n = 2 gives "New Group 2". The lookup ignores case, so "new group 1" blocks the number as
  // well. A name passed in by the caller skips this search.
  for (int32_t n = 1;; ++n) {
    const String candidate = String::Format("New Group %d", n);
    if (!FindGroupByName(candidate)) return AddGroup(candidate);
  }
}

ActingPaletteGroup* ActingPaletteClass::GetGroupByUID(int32_t id) const {
  for (const Ptr<ActingPaletteGroup>& group : mPaletteGroupPtrs) {
    if (group->miUniqueID == id) return group.get();
  }
  return nullptr;
}

// Null only when the class has no groups at all; a default id that names no group falls back to
// the first one.
ActingPaletteGroup* ActingPaletteClass::GetDefaultGroup() const {
  if (ActingPaletteGroup* group = GetGroupByUID(mDefaultPaletteGroupID)) return group;
  return mPaletteGroupPtrs.GetSize() > 0 ? mPaletteGroupPtrs[0].get() : nullptr;
}

ActingPaletteGroup* ActingPaletteClass::FindGroupByName(const String& name) const {
  for (const Ptr<ActingPaletteGroup>& group : mPaletteGroupPtrs) {
    if (group->mName.EqualsIgnoreCase(name)) return group.get();
  }
  return nullptr;
}

bool ActingPaletteClass::SetDefaultGroup(int32_t id) {
  if (!GetGroupByUID(id)) return false;
  mDefaultPaletteGroupID = id;
  return true;
}

void ActingPaletteClass::DeleteGroup(int32_t id, bool deletePalettes) {
  // Asking for the default group does nothing at all: its palettes are neither moved nor deleted.
  if (id == mDefaultPaletteGroupID) return;
  // The ids are gathered first because RemovePalette takes elements out of mPalettePtrs, which
  // must not happen while a loop is walking it.
  std::vector<int32_t> members;
  for (const Ptr<ActingPalette>& palette : mPalettePtrs) {
    if (palette->mGroupMembershipUID == id) members.push_back(palette->miUniqueID);
  }
  const ActingPaletteGroup* fallbackGroup = GetDefaultGroup();
  const int32_t fallback = fallbackGroup ? fallbackGroup->miUniqueID : -1;
  for (int32_t paletteID : members) {
    if (deletePalettes) {
      RemovePalette(paletteID);
    } else if (ActingPalette* palette = GetPaletteByUID(paletteID)) {
      palette->mGroupMembershipUID = fallback;
    }
  }
  for (int32_t i = 0; i < mPaletteGroupPtrs.GetSize(); ++i) {
    ActingPaletteGroup* group = mPaletteGroupPtrs[i].get();
    if (group->miUniqueID != id) continue;
    // The pointer leaves the array before the group is deleted, and the return ends the loop
    // before the changed indices matter.
    mPaletteGroupPtrs.RemoveElement(i);
    delete group;
    return;
  }
}

// A choice made with keepChoice stays in mPendingGroupUID, and later calls return that same group
// without drawing a random number. The first call without keepChoice still returns it, then clears
// it, so the call after that draws anew.
ActingPaletteGroup* ActingPaletteClass::PickRandomGroup(bool keepChoice) {
  if (mPendingGroupUID == -1) {
    double total = 0.0;
    for (const Ptr<ActingPaletteGroup>& group : mPaletteGroupPtrs) total += group->mWeight;
    const uint32_t u = Random::Global().Next();
    // Scales the 32-bit number to a target from 0 up to, but not including, the total weight. With
    // weights 1 and 3 the total is 4, and u = 2147483648 gives target 2.
    const double target = total * static_cast<double>(u) * (1.0 / 4294967296.0);
    const ActingPaletteGroup* picked = nullptr;
    double sum = 0.0;
    for (const Ptr<ActingPaletteGroup>& group : mPaletteGroupPtrs) {
      sum += group->mWeight;
      // The first group whose running sum passes the target wins. For weights 1 and 3 and target
      // 2, the sum 1 fails and the sum 4 picks the second group. The equality test lets an exact
      // hit count, so when all weights are 0 the target 0 equals the first sum and the first group
      // is picked.
      if (sum - 1e-6 > target || sum == target) {
        picked = group.get();
        break;
      }
    }
    // A target less than 1e-6 below the total passes no sum; the first group then stands in, so a
    // class with groups still gets a choice.
    if (!picked && mPaletteGroupPtrs.GetSize() > 0) picked = mPaletteGroupPtrs[0].get();
    mPendingGroupUID = picked ? picked->miUniqueID : -1;
  }
  ActingPaletteGroup* result = GetGroupByUID(mPendingGroupUID);
  if (!keepChoice) mPendingGroupUID = -1;
  return result;
}

void ActingPaletteClass::DeleteAllGroups() { DeleteOwned(mPaletteGroupPtrs); }

// --- Palettes ----------------------------------------------------------------------------------

ActingPalette* ActingPaletteClass::CreatePalette() {
  auto* palette = new (std::nothrow) ActingPalette(mDefaultPaletteGroupID);
  if (!palette) return nullptr;
  if (!mPalettePtrs.Add(Ptr<ActingPalette>(palette))) {
    delete palette;
    return nullptr;
  }
  palette->miUniqueID = GetNextUniqueID(true);
  palette->SetParentProperties(GetOverridableValues());
  return palette;
}

ActingPalette* ActingPaletteClass::GetPaletteByUID(int32_t id) const {
  for (const Ptr<ActingPalette>& palette : mPalettePtrs) {
    if (palette->miUniqueID == id) return palette.get();
  }
  return nullptr;
}

void ActingPaletteClass::RemovePalette(int32_t id) {
  for (int32_t i = 0; i < mPalettePtrs.GetSize(); ++i) {
    ActingPalette* palette = mPalettePtrs[i].get();
    if (palette->miUniqueID != id) continue;
    mPalettePtrs.RemoveElement(i);
    delete palette;
    return;
  }
}

void ActingPaletteClass::DeleteAllPalettes() { DeleteOwned(mPalettePtrs); }

// Whatever out held is dropped first. The pointers put in are borrowed: the class still owns the
// palettes, and RemovePalette or DeleteAllPalettes leaves them dangling.
void ActingPaletteClass::CollectPalettesInGroup(DCArray<Ptr<ActingPalette>>& out, int32_t groupID) const {
  out.ClearElements();
  for (const Ptr<ActingPalette>& palette : mPalettePtrs) {
    if (palette->mGroupMembershipUID == groupID) out.Add(palette);
  }
}

bool ActingPaletteClass::HasLoadedResource() const {
  for (const Ptr<ActingPalette>& palette : mPalettePtrs) {
    for (const Ptr<ActingResource>& resource : palette->mResourcePtrs) {
      if (resource->mResource.IsValid()) return true;
    }
  }
  return false;
}

// --- Copying -----------------------------------------------------------------------------------

void ActingPaletteClass::CopyTo(ActingPaletteClass& dest, StyleGuide& guide, const Handle<PropertySet>& parent,
                                const MergeInGuideInfo*) {
  if (&dest == this) return;
  CopyOverridableValuesTo(dest, parent);
  dest.DeleteAllGroups();
  for (const Ptr<ActingPaletteGroup>& group : mPaletteGroupPtrs) {
    if (ActingPaletteGroup* copy = dest.AddGroup(group->mName)) *copy = *group;
  }
  // Set after the groups are added, which discards the ids AddGroup drew. The palette copies below
  // draw from this counter too, so it may end up further on than the source's.
  dest.miNextUniqueID = miNextUniqueID;
  dest.mDefaultPaletteGroupID = mDefaultPaletteGroupID;
  dest.mAlternateNames = mAlternateNames;
  dest.mName = mName;
  dest.DeleteAllPalettes();
  for (const Ptr<ActingPalette>& palette : mPalettePtrs) {
    ActingPalette* copy = dest.CreatePalette();
    if (!copy) continue;
    palette->CopyInto(*copy, dest, dest.GetOverridableValues());
    // CreatePalette and CopyInto each gave the copy a fresh id; the source's id replaces it last,
    // so GetPaletteByUID finds the same palette in both classes.
    copy->miUniqueID = palette->miUniqueID;
  }
  dest.miUniqueID = guide.GetNextUniqueID(true);
}

// --- Serialisation -----------------------------------------------------------------------------

void ActingPaletteClass::RepairAfterSerialize(MetaStream& stream) {
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  auto repaired = [&](const String& what) {
    if (reading) ActingRead::Repaired(stream, String::Format("class %s: %s", mName.c_str(), what.c_str()));
  };
  if (mPaletteGroupPtrs.GetSize() == 0) {
    CreateDefaultGroup();
    repaired(String("no group; \"Default\" made"));
  }
  for (Ptr<ActingPalette>& palette : mPalettePtrs) {
    if (palette->miUniqueID >= 1) continue;
    palette->miUniqueID = GetNextUniqueID(true);
    repaired(String::Format("palette %s given id %d", palette->mName.c_str(), palette->miUniqueID));
  }
  // Group ids are settled before anything is compared with them. If the only group was read with
  // id 0 and is given 5, a default id of 0 no longer matches and becomes 5, and palettes that
  // pointed at group 0 then move to 5.
  for (Ptr<ActingPaletteGroup>& group : mPaletteGroupPtrs) {
    if (group->miUniqueID >= 1) continue;
    group->miUniqueID = GetNextUniqueID(true);
    repaired(String::Format("group %s given id %d", group->mName.c_str(), group->miUniqueID));
  }
  // The size is tested again because making the default group above can fail for lack of memory.
  if (mPaletteGroupPtrs.GetSize() > 0 && !GetGroupByUID(mDefaultPaletteGroupID)) {
    mDefaultPaletteGroupID = mPaletteGroupPtrs[0]->miUniqueID;
    repaired(String("the default group names no group; the first group is the default"));
  }
  for (Ptr<ActingPalette>& palette : mPalettePtrs) {
    if (GetGroupByUID(palette->mGroupMembershipUID)) continue;
    palette->mGroupMembershipUID = mDefaultPaletteGroupID;
    repaired(String::Format("palette %s moved to the default group", palette->mName.c_str()));
  }
  // Done for every palette, repaired or not, so that each one has this class's values as its
  // parent.
  const Handle<PropertySet> values = GetOverridableValues();
  for (Ptr<ActingPalette>& palette : mPalettePtrs) palette->SetParentProperties(values);
}

// The stream holds the members, then the palette count and palettes, then the group count and
// groups; both directions must keep that order. A failure returns at once and skips the repairs,
// and what was read so far stays in the arrays, owned by the class.
int32_t ActingPaletteClass::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  auto* paletteClass = static_cast<ActingPaletteClass*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  if (reading) {
    // The constructor has already made a "Default" group, which would otherwise remain beside the
    // groups from the stream. With the default id at -1, a stream that sets none leaves the choice
    // to the repairs.
    paletteClass->DeleteAllGroups();
    paletteClass->mDefaultPaletteGroupID = -1;
  } else {
    // Set before the members are written so that the bit reaches the stream; the second Set below
    // covers reading, where the flags have just been replaced.
    paletteClass->mFlags.Set(1);
  }
  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) return result;
  paletteClass->mFlags.Set(1);

  MetaClassDescription* paletteType = ::GetTypeDescription<ActingPalette>();
  uint32_t palettes = static_cast<uint32_t>(paletteClass->mPalettePtrs.GetSize());
  stream.SerializeUInt32(&palettes);
  if (reading) {
    // The count comes from the stream, so it is checked against what the stream can hold before
    // the loop allocates anything for it.
    if (!ActingRead::CountFits(stream, palettes)) {
      return ActingRead::Refuse(stream, String::Format("class %s: %u palettes are more than the stream holds",
                                                       paletteClass->mName.c_str(), palettes));
    }
    // CreatePalette draws an id for each palette it makes, though the palette is then filled from
    // the stream. Putting the counter back undoes those draws: if it stood at 7 before three
    // palettes were read, it stands at 7 again.
    const int32_t next = paletteClass->miNextUniqueID;
    for (uint32_t i = 0; i < palettes; ++i) {
      ActingPalette* palette = paletteClass->CreatePalette();
      if (!palette) return eMetaOpResult_OutOfMemory;
      result = Meta::PerformSerialize(palette, paletteType, nullptr, &stream);
      if (result != eMetaOpResult_Succeeded) return result;
    }
    paletteClass->miNextUniqueID = next;
  } else {
    for (Ptr<ActingPalette>& palette : paletteClass->mPalettePtrs) {
      result = Meta::PerformSerialize(palette.get(), paletteType, nullptr, &stream);
      if (result != eMetaOpResult_Succeeded) return result;
    }
  }

  MetaClassDescription* groupType = ::GetTypeDescription<ActingPaletteGroup>();
  uint32_t groups = static_cast<uint32_t>(paletteClass->mPaletteGroupPtrs.GetSize());
  stream.SerializeUInt32(&groups);
  if (reading) {
    if (!ActingRead::CountFits(stream, groups)) {
      return ActingRead::Refuse(stream, String::Format("class %s: %u groups are more than the stream holds",
                                                       paletteClass->mName.c_str(), groups));
    }
    // AddGroup draws ids in the same way, so the counter is saved and put back here too.
    const int32_t next = paletteClass->miNextUniqueID;
    for (uint32_t i = 0; i < groups; ++i) {
      // The name is read over at once: no generated name is needed.
      ActingPaletteGroup* group = paletteClass->AddGroup(String());
      if (!group) return eMetaOpResult_OutOfMemory;
      result = Meta::PerformSerialize(group, groupType, nullptr, &stream);
      if (result != eMetaOpResult_Succeeded) return result;
    }
    paletteClass->miNextUniqueID = next;
  } else {
    for (Ptr<ActingPaletteGroup>& group : paletteClass->mPaletteGroupPtrs) {
      result = Meta::PerformSerialize(group.get(), groupType, nullptr, &stream);
      if (result != eMetaOpResult_Succeeded) return result;
    }
  }
  // Has to wait until both lists are complete: palettes come before groups in the stream, so their
  // group ids can't be checked any earlier.
  paletteClass->RepairAfterSerialize(stream);
  return eMetaOpResult_Succeeded;
}

int32_t ActingPaletteClass::LoadDependantResources(void* pObj, MetaClassDescription*, MetaMemberDescription*,
                                                   void*) {
  auto* paletteClass = static_cast<ActingPaletteClass*>(pObj);
  if (!paletteClass) return eMetaOpResult_Failed;
  MetaClassDescription* idleType = ::GetTypeDescription<AnimOrChore>();
  for (Ptr<ActingPaletteGroup>& group : paletteClass->mPaletteGroupPtrs) {
    // The idles count for nothing in the answer.
    ActingRead::LoadDependants(&group->mIdle, idleType);
    ActingRead::LoadDependants(&group->mTransitionIn, idleType);
    ActingRead::LoadDependants(&group->mTransitionOut, idleType);
    for (ActingPaletteGroup::ActingPaletteTransition& t : group->mTransitions) {
      ActingRead::LoadDependants(&t.mTransitionIn, idleType);
    }
  }
  bool all = true;
  MetaClassDescription* paletteType = ::GetTypeDescription<ActingPalette>();
  for (Ptr<ActingPalette>& palette : paletteClass->mPalettePtrs) {
    // The load stands to the left of && on purpose: one failed palette makes the answer a failure,
    // but the palettes after it are still loaded. With all first, the loop would skip them.
    all = ActingRead::LoadDependants(palette.get(), paletteType) == eMetaOpResult_Succeeded && all;
  }
  return all ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// --- Description -------------------------------------------------------------------------------

namespace {

void* NewClass() { return new (std::nothrow) ActingPaletteClass(); }
void ConstructClass(void* p) {
  if (p) ::new (p) ActingPaletteClass();
}
// Builds into memory supplied by the caller. A null source gives a default class, with its
// "Default" group, instead of a copy.
void CopyConstructClass(void* p, const void* source) {
  if (!p) return;
  if (source) {
    ::new (p) ActingPaletteClass(*static_cast<const ActingPaletteClass*>(source));
  } else {
    ::new (p) ActingPaletteClass();
  }
}
// Swaps a pointer to the class for the address and type of the whole object, which may be of a
// derived class. The incoming pointer must be to ActingPaletteClass itself: the cast from void*
// can't adjust for a pointer to one of its bases. The description is optional.
void CastClassToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  auto* paletteClass = static_cast<ActingPaletteClass*>(*ppObj);
  MetaClassDescription* type = paletteClass->GetMetaClassDescription();
  *ppObj = paletteClass->GetObjectAddress();
  if (ppObjDescription) *ppObjDescription = type;
}

}  // namespace

// The entries are matched by position: new, delete, construct, copy-construct, destroy, cast.
const MetaObjectOperations MetaBuilder<ActingPaletteClass>::kOperations = {
    &NewClass,           &ObjectOpDeleteVirtual<ActingPaletteClass>,  &ConstructClass,
    &CopyConstructClass, &ObjectOpDestroyVirtual<ActingPaletteClass>, &CastClassToConcrete};

void MetaBuilder<ActingPaletteClass>::BuildTypeDescription(MetaClassDescription& d) {
  using C = ActingPaletteClass;
  // Static, like the member array below, so that the storage outlives this call.
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_LoadDependantResources, &C::LoadDependantResources);
  ops.Add(eMetaOp_Serialize, &C::Serialize);
  // Sized exactly for the three bases and seven members added below; a new member needs a larger
  // array.
  static MetaMemberDescription sMembers[10];
  MetaMemberList<C> members(d, sMembers);
  members.AddBase<UID::Generator>("Baseclass_UID::Generator");
  members.AddBase<UID::Owner>("Baseclass_UID::Owner");
  members.AddBase<ActingOverridablePropOwner>("Baseclass_ActingOverridablePropOwner");
  members.Add("mName", &C::mName);
  // Both pointer arrays are described but kept out of the member pass, because Serialize writes
  // their counts and elements itself. Without the flag they would go through the stream twice.
  members.Add("mPalettePtrs", &C::mPalettePtrs, eMetaMemberFlag_NotSerialized);
  members.Add("mPaletteGroupPtrs", &C::mPaletteGroupPtrs, eMetaMemberFlag_NotSerialized);
  members.Add("mAlternateNames", &C::mAlternateNames);
  members.Add("mDefaultPaletteGroupID", &C::mDefaultPaletteGroupID);
  members.Add("mFlags", &C::mFlags);
  members.Add("mInstantChange", &C::mInstantChange);
}
