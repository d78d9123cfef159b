// ActingPalette (ActingPalette.h): defaults, resources, the no-repeat random
// choice, copying, serialisation and the descriptions.
#include "chore/ActingPalette.h"

#include <new>
#include <vector>

#include "chore/ActingKeys.h"
#include "chore/ActingRead.h"
#include "core/Random.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"

using namespace ActingKeys;

// Holds a palette's timing settings and the animations or chores it can play, and picks among them
// at random without repeats inside a cycle. The palette owns its ActingResource objects, and the
// parent of each one's values is the palette's own set, so that set must be in place before
// resources are added or copied. A choice is two steps: ChooseRandomResource returns an index, and
// MarkPlayed records it for the following choices. Loading reads the described members first, then
// the resources, and finally links every resource to the palette's values.
ActingPalette::ActingPalette() : mName("please enter palette name") { SetDefaults(); }

ActingPalette::ActingPalette(int32_t groupMembershipUID) : ActingPalette() {
  mGroupMembershipUID = groupMembershipUID;
}

ActingPalette::~ActingPalette() {
  // The slot is emptied before the delete so that no Ptr refers to a destroyed resource. The Ptr
  // itself frees nothing, as the reference hook for ActingResource is empty, so the delete here is
  // needed.
  for (int32_t i = mResourcePtrs.GetSize(); i-- > 0;) {
    ActingResource* resource = mResourcePtrs[i].get();
    mResourcePtrs[i] = nullptr;
    delete resource;
  }
}

MetaClassDescription* ActingPalette::GetMetaClassDescription() const { return ::GetTypeDescription<ActingPalette>(); }
// The leading colons are required: inside the class this member's name hides the global template.
MetaClassDescription* ActingPalette::GetTypeDescription() const { return ::GetTypeDescription<ActingPalette>(); }

// Resets the palette's own settings only; the resources, the group membership and the overridable
// values stay as they are.
void ActingPalette::SetDefaults() {
  mOverrunAllowed = 1;
  mDisableAct = 0;
  mName = String("please enter palette name");
  mActiveDuring.mVal = EnumActiveDuring::eTalking;
  mLastResourceIndex = -1;
  mTimeBetweenActions = TRange<float>{2.0f, 10.0f};
  mJunket = 1;
  // The talking delays are read because mActiveDuring was just set to talking. Each end is
  // replaced only if its key exists, and without preferences the range keeps what it held.
  if (PropertySet* preferences = GetActingPreferences()) {
    if (const float* low = preferences->GetKeyValuePtr<float>(kTalkingGestureDelayMin, true)) {
      mFirstActionDelayRange.min = *low;
    }
    if (const float* high = preferences->GetKeyValuePtr<float>(kTalkingGestureDelayMax, true)) {
      mFirstActionDelayRange.max = *high;
    }
  }
  mSpilloutBufPreRange = TRange<float>{};
  mSpilloutBufPostRange = TRange<float>{};
  mLatestStartOffsetRange = TRange<float>{};
  mFirstActionEndRel.mVal = EnumEndRelativeTo::eBeginning;
  mEndOffsetRel.mVal = EnumEndOffsetRelativeTo::eLangRes;
  mLatestStartOffsetRel.mVal = EnumEndOffsetRelativeTo::eLangRes;
}

void ActingPalette::SetFirstActionDelayDefaults(int32_t kind) {
  PropertySet* preferences = GetActingPreferences();
  // Returns before the range is reset, so without preferences the present delays survive. With
  // preferences the range is always reset, even for a kind that matches no case.
  if (!preferences) return;
  const Symbol* keys = nullptr;
  static const Symbol kAlways[2] = {kAlwaysGestureDelayMin, kAlwaysGestureDelayMax};
  static const Symbol kTalking[2] = {kTalkingGestureDelayMin, kTalkingGestureDelayMax};
  static const Symbol kListening[2] = {kListeningGestureDelayMin, kListeningGestureDelayMax};
  switch (kind) {
    case EnumActiveDuring::eAlways: keys = kAlways; break;
    case EnumActiveDuring::eTalking: keys = kTalking; break;
    case EnumActiveDuring::eListening: keys = kListening; break;
    default: break;
  }
  mFirstActionDelayRange = TRange<float>{};
  if (!keys) return;
  // The two ends are independent: with only the minimum present in the preferences, the maximum
  // stays at the default of an empty TRange.
  if (const float* low = preferences->GetKeyValuePtr<float>(keys[0], true)) mFirstActionDelayRange.min = *low;
  if (const float* high = preferences->GetKeyValuePtr<float>(keys[1], true)) mFirstActionDelayRange.max = *high;
}

// --- Resources ---------------------------------------------------------------------------------

ActingResource* ActingPalette::AddResource(const Symbol& name, MetaClassDescription* type) {
  // GetOverridableValues creates the palette's set if needed, so the new resource always has a
  // handle to inherit through. The palette owns the result, and the caller must not delete it.
  auto* resource = new (std::nothrow) ActingResource(GetOverridableValues());
  if (!resource) return nullptr;
  if (!mResourcePtrs.Add(Ptr<ActingResource>(resource))) {
    delete resource;
    return nullptr;
  }
  // A null type leaves mResource empty, which Serialize uses for resources whose content comes
  // from the stream. Names are not checked for duplicates, so the same name can be added twice.
  if (type) resource->mResource.SetFromAddress(ResourceAddress(name), type);
  return resource;
}

// With duplicate names the first one in array order is returned, whereas RemoveResource takes them
// all out.
ActingResource* ActingPalette::FindResource(const Symbol& name) const {
  for (const Ptr<ActingResource>& resource : mResourcePtrs) {
    if (resource->mResource.GetName() == name) return resource.get();
  }
  return nullptr;
}

void ActingPalette::RemoveResource(const Symbol& name) {
  for (int32_t i = 0; i < mResourcePtrs.GetSize();) {
    ActingResource* resource = mResourcePtrs[i].get();
    if (resource->mResource.GetName() != name) {
      ++i;
      continue;
    }
    // The index is not advanced after a removal, because slot i then holds an element not yet
    // examined. Removing b from a, b, b, c takes out slot 1 twice before moving on to c.
    mResourcePtrs.RemoveElement(i);
    delete resource;
  }
}

// Validity is tested here alone; ChooseRandomResource goes by the played marks and may return a
// resource that is not valid.
bool ActingPalette::HasAvailableResource() const {
  for (const Ptr<ActingResource>& resource : mResourcePtrs) {
    if (resource->mResource.IsValid()) return true;
  }
  return false;
}

void ActingPalette::ClearPlayedMarks() {
  for (Ptr<ActingResource>& resource : mResourcePtrs) resource->mMarks &= ~ActingResource::eMark_Played;
}

void ActingPalette::MarkPlayed(int32_t index) {
  // Also absorbs the -1 that ChooseRandomResource returns for a palette without resources.
  if (index < 0 || index >= mResourcePtrs.GetSize()) return;
  mResourcePtrs[index]->mMarks |= ActingResource::eMark_Played;
  mLastResourceIndex = index;
}

int32_t ActingPalette::ChooseRandomResource() {
  const int32_t count = mResourcePtrs.GetSize();
  if (count == 0) return -1;  // nothing to choose: the cycle would never end
  std::vector<int32_t> candidates;
  // The second pass is needed only when all are played. With three resources, all marked and index
  // 2 chosen last, pass one finds nothing and clears the marks; pass two finds 0, 1, 2 and drops
  // 2. A random 7 then gives 7 % 2 = 1, so index 1 is returned.
  for (int pass = 0; pass < 2; ++pass) {
    candidates.clear();
    for (int32_t i = 0; i < count; ++i) {
      if (!(mResourcePtrs[i]->mMarks & ActingResource::eMark_Played)) candidates.push_back(i);
    }
    // A fresh cycle never starts with the resource chosen last.
    if (static_cast<int32_t>(candidates.size()) == count && count > 1) {
      // Erases by value, so the initial -1 removes nothing. The count > 1 condition keeps a lone
      // resource eligible; without it the list would be empty in both passes.
      std::erase(candidates, mLastResourceIndex);
    }
    if (!candidates.empty()) break;
    ClearPlayedMarks();
  }
  // At least one candidate is left here, so the remainder never divides by zero. The choice is not
  // recorded: until MarkPlayed is called, the same index can come up again.
  const uint32_t r = Random::Global().Next();
  return candidates[r % static_cast<uint32_t>(candidates.size())];
}

void ActingPalette::CopyInto(ActingPalette& dest, UID::Generator& generator, const Handle<PropertySet>& parent) {
  if (&dest == this) return;
  // Has to come before the resources are copied, since it may delete dest's set, and the new
  // resources need a handle to the set that remains.
  CopyOverridableValuesTo(dest, parent);
  dest.miUniqueID = generator.GetNextUniqueID(true);
  dest.mName = mName;
  dest.mTimeBetweenActions = mTimeBetweenActions;
  dest.mFirstActionDelayRange = mFirstActionDelayRange;
  // The resources are added in source order, so the index still names the same one. Their played
  // marks are not copied, so with two or more resources the copy's first choice avoids the one the
  // source played last.
  dest.mLastResourceIndex = mLastResourceIndex;
  dest.mActiveDuring = mActiveDuring;
  dest.mGroupMembershipUID = mGroupMembershipUID;
  dest.mSpilloutBufPreRange = mSpilloutBufPreRange;
  dest.mSpilloutBufPostRange = mSpilloutBufPostRange;
  dest.mLatestStartOffsetRange = mLatestStartOffsetRange;
  dest.mFirstActionEndRel = mFirstActionEndRel;
  dest.mEndOffsetRel = mEndOffsetRel;
  dest.mLatestStartOffsetRel = mLatestStartOffsetRel;
  dest.mMoodOverrunAllowed = mMoodOverrunAllowed;
  dest.mOverrunAllowed = mOverrunAllowed;
  while (dest.mResourcePtrs.GetSize() > 0) {
    ActingResource* first = dest.mResourcePtrs[0].get();
    const int32_t before = dest.mResourcePtrs.GetSize();
    dest.RemoveResource(first->mResource.GetName());
    // One call removes every resource with that name. If the count did not fall, another round
    // would not help either, and the loop would never end.
    if (dest.mResourcePtrs.GetSize() == before) break;
  }
  const Handle<PropertySet> destValues = dest.GetOverridableValues();
  for (const Ptr<ActingResource>& source : mResourcePtrs) {
    // The type only serves to set the address in AddResource; CopyInto then overwrites mResource
    // with the source's own.
    MetaClassDescription* type = source->mResource.mhAnim.IsLoaded() ? ::GetTypeDescription<Animation>()
                                                                       : ::GetTypeDescription<Chore>();
    ActingResource* copy = dest.AddResource(source->mResource.GetName(), type);
    if (copy) source->CopyInto(*copy, destValues);
  }
}

// --- Serialisation and dependants --------------------------------------------------------------

int32_t ActingPalette::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  auto* palette = static_cast<ActingPalette*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  // Set before the members are written so that the stored flags carry the bit. The second Set
  // below restores it after a read whose stored flags lacked it.
  if (!reading) palette->mFlags.Set(1);
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) return result;
  palette->mFlags.Set(1);
  uint32_t count = static_cast<uint32_t>(palette->mResourcePtrs.GetSize());
  stream.SerializeUInt32(&count);
  MetaClassDescription* resourceType = ::GetTypeDescription<ActingResource>();
  if (reading) {
    // The count is checked before the loop, so a damaged one is refused instead of creating
    // resources until memory runs out.
    if (!ActingRead::CountFits(stream, count)) {
      return ActingRead::Refuse(stream, String::Format("palette %s: %u resources are more than the stream holds",
                                                       palette->mName.c_str(), count));
    }
    for (uint32_t i = 0; i < count; ++i) {
      // The resource joins the array before it is read, so if the read fails the palette already
      // owns it and frees it in its destructor. Resources already in the array stay in front of
      // those read.
      ActingResource* resource = palette->AddResource(Symbol(), nullptr);
      if (!resource) return eMetaOpResult_OutOfMemory;
      const int32_t r = Meta::PerformSerialize(resource, resourceType, nullptr, &stream);
      if (r != eMetaOpResult_Succeeded) return r;
    }
  } else {
    for (Ptr<ActingResource>& resource : palette->mResourcePtrs) {
      const int32_t r = Meta::PerformSerialize(resource.get(), resourceType, nullptr, &stream);
      if (r != eMetaOpResult_Succeeded) return r;
    }
  }
  const Handle<PropertySet> values = palette->GetOverridableValues();
  // Runs after writing as well as reading, and leaves each resource with the palette's set as its
  // only parent.
  for (Ptr<ActingResource>& resource : palette->mResourcePtrs) resource->SetParentProperties(values);
  return eMetaOpResult_Succeeded;
}

int32_t ActingPalette::LoadDependantResources(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  auto* palette = static_cast<ActingPalette*>(pObj);
  if (!palette) return eMetaOpResult_Failed;
  bool all = true;
  for (Ptr<ActingResource>& resource : palette->mResourcePtrs) {
    // The load stands on the left of the && so that it runs for every resource, even after one has
    // failed. Swapping the operands would stop loading at the first failure. A palette without
    // resources succeeds.
    all = ActingRead::LoadDependants(&resource->mResource, ::GetTypeDescription<AnimOrChore>()) ==
              eMetaOpResult_Succeeded &&
          all;
  }
  return all ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// --- Descriptions ------------------------------------------------------------------------------

namespace {

void* NewPalette() { return new (std::nothrow) ActingPalette(); }
void ConstructPalette(void* p) {
  if (p) ::new (p) ActingPalette();
}
// Palettes own their resources, so a by-value copy is a fresh palette that
// receives the source's settings and copies of its resources.
void CopyConstructPalette(void* p, const void* source) {
  if (!p) return;
  auto* palette = ::new (p) ActingPalette();
  if (!source) return;
  // CopyInto is not a const method, although it only reads the source's settings here.
  auto* from = const_cast<ActingPalette*>(static_cast<const ActingPalette*>(source));
  // A temporary generator satisfies CopyInto without using up an id of a real one. The source's id
  // is assigned afterwards, so a by-value copy keeps the same id, unlike a direct CopyInto, which
  // gives dest a new one.
  UID::Generator keep;
  keep.miNextUniqueID = from->miUniqueID;
  from->CopyInto(*palette, keep, from->GetParentProperties());
  palette->miUniqueID = from->miUniqueID;
}
// Runs the destructor, which also deletes the resources, but does not free the palette's storage.
void DestroyPalette(void* p) {
  if (p) static_cast<ActingPalette*>(p)->~ActingPalette();
}
void CastPaletteToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  auto* palette = static_cast<ActingPalette*>(*ppObj);
  MetaClassDescription* type = palette->GetMetaClassDescription();
  *ppObj = palette->GetObjectAddress();
  if (ppObjDescription) *ppObjDescription = type;
}

}  // namespace

const MetaObjectOperations MetaBuilder<ActingPalette>::kOperations = {
    &NewPalette, &ObjectOpDeleteVirtual<ActingPalette>, &ConstructPalette, &CopyConstructPalette, &DestroyPalette,
    &CastPaletteToConcrete};

void MetaBuilder<ActingPalette>::BuildTypeDescription(MetaClassDescription& d) {
  using P = ActingPalette;
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &P::Serialize);
  ops.Add(eMetaOp_LoadDependantResources, &P::LoadDependantResources);
  // The size must match the entries added below: two bases and seventeen members.
  // mLastResourceIndex is not among them, so a newly built palette that is then loaded still has
  // -1 there.
  static MetaMemberDescription sMembers[19];
  MetaMemberList<P> members(d, sMembers);
  members.AddBase<ActingOverridablePropOwner>("Baseclass_ActingOverridablePropOwner");
  members.AddBase<UID::Owner>("Baseclass_UID::Owner");
  members.Add("mName", &P::mName);
  members.Add("mActiveDuring", &P::mActiveDuring);
  members.Add("mTimeBetweenActions", &P::mTimeBetweenActions);
  members.Add("mFirstActionDelayRange", &P::mFirstActionDelayRange);
  members.Add("mSpilloutBufPreRange", &P::mSpilloutBufPreRange);
  members.Add("mSpilloutBufPostRange", &P::mSpilloutBufPostRange);
  members.Add("mLatestStartOffsetRange", &P::mLatestStartOffsetRange);
  // Kept out of the automatic member pass because Serialize writes the count and the resources
  // itself, after the members.
  members.Add("mResourcePtrs", &P::mResourcePtrs, eMetaMemberFlag_NotSerialized);
  members.Add("mGroupMembershipUID", &P::mGroupMembershipUID);
  members.Add("mFlags", &P::mFlags);
  members.Add("mFirstActionEndRel", &P::mFirstActionEndRel);
  members.Add("mEndOffsetRel", &P::mEndOffsetRel);
  members.Add("mLatestStartOffsetRel", &P::mLatestStartOffsetRel);
  members.Add("mOverrunAllowed", &P::mOverrunAllowed);
  members.Add("mMoodOverrunAllowed", &P::mMoodOverrunAllowed);
  members.Add("mDisableAct", &P::mDisableAct);
  members.Add("mJunket", &P::mJunket);
}

void MetaBuilder<ActingPalette::EnumActiveDuring>::BuildTypeDescription(MetaClassDescription& d) {
  // The text and number pairs have to agree with the constants used in the code, such as eTalking
  // in SetDefaults and the cases of SetFirstActionDelayDefaults.
  DescribeEnumWrapper<ActingPalette::EnumActiveDuring>(d, {{"always", 1}, {"talking", 2}, {"listening", 3}});
}
void MetaBuilder<ActingPalette::EnumEndRelativeTo>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<ActingPalette::EnumEndRelativeTo>(d, {{"beginning", 1}, {"end", 2}, {"transition", 3}});
}
void MetaBuilder<ActingPalette::EnumEndOffsetRelativeTo>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<ActingPalette::EnumEndOffsetRelativeTo>(d, {{"langres", 1}, {"mood", 2}, {"both", 3}});
}
