// ActingOverridablePropOwner and ActingResource (ActingOverridablePropOwner.h).
#include "chore/ActingOverridablePropOwner.h"

#include <new>
#include <vector>

#include "animation/values/EnumeTangentModes.h"
#include "chore/ActingKeys.h"
#include "chore/ActingRead.h"
#include "handles/HandleDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

using namespace ActingKeys;

// Keeps an object's acting settings in a PropertySet of its own, with the set of the level above
// as parent for whatever the object leaves unset. The set is made on first need: the value getters
// and setters go through CreateOverridableValues, which also links mhParent. The typed helpers
// Read, Write, GetOrCreate and EditOwn carry the public accessors and differ in whether they may
// return a parent's value or must give the own one. Copying and serialising both detach the set
// from its parents, work on the bare keys and then link the parent again through
// SetParentProperties.
ActingOverridablePropOwner::ActingOverridablePropOwner() = default;

ActingOverridablePropOwner::ActingOverridablePropOwner(const Handle<PropertySet>& parent) : mhParent(parent) {}

ActingOverridablePropOwner::ActingOverridablePropOwner(const ActingOverridablePropOwner& other)
    : mhParent(other.mhParent) {
  // A source without a set yields a copy without one; the parent handle is still taken over, so a
  // set made later links to the same parent.
  if (!other.mpOverridableValues) return;
  CreateOverridableValues();
  if (mpOverridableValues) {
    mpOverridableValues->ImportKeyValues(*other.mpOverridableValues, false, false, Handle<PropertySet>(), true);
  }
}

ActingOverridablePropOwner::~ActingOverridablePropOwner() {
  delete mpOverridableValues;
  mpOverridableValues = nullptr;
}

MetaClassDescription* ActingOverridablePropOwner::GetMetaClassDescription() const {
  return GetTypeDescription<ActingOverridablePropOwner>();
}

void* ActingOverridablePropOwner::GetObjectAddress() { return dynamic_cast<void*>(this); }

// Does nothing until both a set and a parent exist, so it can be called whichever of the two
// arrives first. The IsMyParent test keeps a repeated call from adding the same parent twice.
void ActingOverridablePropOwner::LinkParent() {
  if (!mpOverridableValues || mhParent.IsNull()) return;
  if (!mpOverridableValues->IsMyParent(mhParent, true)) mpOverridableValues->AddParent(mhParent, false, true, false, false);
}

void ActingOverridablePropOwner::CreateOverridableValues() {
  if (mpOverridableValues) return;
  mpOverridableValues = new PropertySet();
  LinkParent();
}

Handle<PropertySet> ActingOverridablePropOwner::GetOverridableValues() {
  CreateOverridableValues();
  return mpOverridableValues ? mpOverridableValues->GetHandleToSelf() : Handle<PropertySet>();
}

// The old parents go before the new one is linked, so the set ends with one parent at most.
// Without a set only mhParent changes, and CreateOverridableValues makes the link later.
void ActingOverridablePropOwner::SetParentProperties(const Handle<PropertySet>& parent) {
  if (mpOverridableValues) mpOverridableValues->ClearParents();
  mhParent = parent;
  LinkParent();
}

void ActingOverridablePropOwner::CopyOverridableValuesTo(ActingOverridablePropOwner& dest,
                                                         const Handle<PropertySet>& parent) {
  if (&dest == this) return;  // a copy onto itself would clear what it copies
  // The parents are collected as handles before dest is touched, because the steps below clear
  // dest's parent list and mhParent, or delete its set.
  std::vector<Handle<PropertySet>> candidates;
  auto addCandidate = [&candidates](const Handle<PropertySet>& h) {
    for (const Handle<PropertySet>& c : candidates) {
      // Duplicates are dropped so that they do not count as a choice: parents A and A leave one
      // candidate, which is linked, while A and B leave two, and the copy gets no parent.
      if (c == h) return;
    }
    candidates.push_back(h);
  };
  // The test is for an object behind the handle, not merely a handle that is set. When there is
  // none, dest's present parents stand in, first from its set and otherwise from mhParent.
  if (parent.GetHandleObjectPointer()) {
    addCandidate(parent);
  } else if (dest.mpOverridableValues) {
    for (const Handle<PropertySet>& h : dest.mpOverridableValues->mParentList) addCandidate(h);
  } else if (!dest.mhParent.IsNull()) {
    addCandidate(dest.mhParent);
  }
  if (mpOverridableValues) {
    dest.CreateOverridableValues();
    if (PropertySet* set = dest.mpOverridableValues) {
      set->ClearParents();
      set->ClearKeys(false);
      set->ImportKeyValues(*mpOverridableValues, false, false, Handle<PropertySet>(), true);
      // Clearing once more after the import leaves SetParentProperties below as the one place that
      // decides the parent.
      set->ClearParents();
    }
  } else {
    // A source that overrides nothing must leave dest overriding nothing, so dest's set goes away.
    // A raw pointer obtained earlier from GetOverridableValuesIfAny is dangling after this.
    delete dest.mpOverridableValues;
    dest.mpOverridableValues = nullptr;
  }
  dest.mhParent = Handle<PropertySet>();
  // Several candidates cannot be told apart: the copy gets no parent.
  if (candidates.size() == 1) dest.SetParentProperties(candidates.front());
}

// The direction is reversed here: this object is the destination. The empty handle makes the copy
// fall back on this object's own parent.
void ActingOverridablePropOwner::AssignOverridableValues(ActingOverridablePropOwner& source) {
  source.CopyOverridableValuesTo(*this, Handle<PropertySet>());
}

void ActingOverridablePropOwner::CreateDefaultKeys() {
  CreateOverridableValues();
  PropertySet* set = mpOverridableValues;
  if (!set) return;
  // Each key's type must match the one its accessor asks for, since a value held under another
  // type is not returned by a typed read. A change of type here needs the same change in the
  // accessor.
  MetaClassDescription* range = GetTypeDescription<TRange<float>>();
  set->CreateKey(kPriority, GetTypeDescription<int32_t>());
  set->CreateKey(kFadeTime, GetTypeDescription<float>());
  set->CreateKey(kPreDelay, GetTypeDescription<float>());
  set->CreateKey(kPostDelay, GetTypeDescription<float>());
  set->CreateKey(kScaleRange, range);
  set->CreateKey(kBlending, GetTypeDescription<EnumeTangentModes>());
  set->CreateKey(kContributionRange, range);
  set->CreateKey(kResourceGroups, GetTypeDescription<ResourceGroups>());
  set->CreateKey(kTimeBetweenActionsMultiplierRange, range);
  set->CreateKey(kContributionMultiplierRange, range);
  set->CreateKey(kScaleMultiplierRange, range);
}

// Creates the set even for a plain read, because the parent's values are reached through the set's
// link. With no own priority and 30 in the parent, GetPriority gives 30; with none in either it
// gives the fallback, -9999. An empty set left behind adds nothing to the stream, since Serialize
// treats it as no values.
template <class T>
T ActingOverridablePropOwner::Read(const Symbol& key, T fallback) {
  CreateOverridableValues();
  if (!mpOverridableValues) return fallback;
  const T* value = mpOverridableValues->GetKeyValuePtr<T>(key, true);
  return value ? *value : fallback;
}

template <class T>
void ActingOverridablePropOwner::Write(const Symbol& key, T value) {
  CreateOverridableValues();
  if (mpOverridableValues) mpOverridableValues->SetKeyValue<T>(key, &value, true);
}

// May return a pointer into a parent's set, hence the const result. When the key is found nowhere
// it is created here, so a mere read can add an own key, which then hides a value given to the
// parent later. Callers must handle null, which also covers a key held with another type.
template <class T>
const T* ActingOverridablePropOwner::GetOrCreate(const Symbol& key) {
  CreateOverridableValues();
  PropertySet* set = mpOverridableValues;
  if (!set) return nullptr;
  if (const T* value = set->GetKeyValuePtr<T>(key, true)) return value;
  if (set->ExistKey(key, true)) return nullptr;  // held with another type
  set->CreateKey(key, GetTypeDescription<T>());
  return set->GetKeyValuePtr<T>(key, false);
}

template <class T>
T* ActingOverridablePropOwner::EditOwn(const Symbol& key) {
  CreateOverridableValues();
  PropertySet* set = mpOverridableValues;
  if (!set) return nullptr;
  if (T* own = set->GetKeyValuePtr<T>(key, false)) return own;
  const T* seen = set->GetKeyValuePtr<T>(key, true);
  // The value is copied out first because seen may point into a parent's set. Writing the copy
  // under the own key gives the caller something to change without altering the parent and the
  // other objects that read from it.
  const T value = seen ? *seen : T();
  set->SetKeyValue<T>(key, &value, true);
  return set->GetKeyValuePtr<T>(key, false);
}

void ActingOverridablePropOwner::SetPriority(int32_t priority) { Write(kPriority, priority); }
void ActingOverridablePropOwner::SetFadeTime(float seconds) { Write(kFadeTime, seconds); }
void ActingOverridablePropOwner::SetPreDelay(float seconds) { Write(kPreDelay, seconds); }
void ActingOverridablePropOwner::SetPostDelay(float seconds) { Write(kPostDelay, seconds); }
void ActingOverridablePropOwner::SetBlending(int32_t mode) {
  // The number is wrapped so that the key holds an EnumeTangentModes, the type GetBlending asks
  // for; a bare int32 would not be found there.
  EnumeTangentModes value;
  value.mVal = mode;
  Write(kBlending, value);
}

int32_t ActingOverridablePropOwner::GetPriority() { return Read<int32_t>(kPriority, -9999); }
// Unlike the -9999 of the priority and the delays, this fallback is an ordinary value, so a caller
// cannot tell a missing fade time from one set to 0.25.
float ActingOverridablePropOwner::GetFadeTime() { return Read<float>(kFadeTime, 0.25f); }
float ActingOverridablePropOwner::GetPreDelay() { return Read<float>(kPreDelay, -9999.0f); }
float ActingOverridablePropOwner::GetPostDelay() { return Read<float>(kPostDelay, -9999.0f); }
int32_t ActingOverridablePropOwner::GetBlending() {
  EnumeTangentModes flat;
  flat.mVal = EnumeTangentModes::eTangentFlat;
  return Read<EnumeTangentModes>(kBlending, flat).mVal;
}

const TRange<float>* ActingOverridablePropOwner::GetScaleRange() { return GetOrCreate<TRange<float>>(kScaleRange); }
const TRange<float>* ActingOverridablePropOwner::GetContributionRange() {
  return GetOrCreate<TRange<float>>(kContributionRange);
}
const TRange<float>* ActingOverridablePropOwner::GetTimeBetweenActionsMultiplierRange() {
  return GetOrCreate<TRange<float>>(kTimeBetweenActionsMultiplierRange);
}
const TRange<float>* ActingOverridablePropOwner::GetContributionMultiplierRange() {
  return GetOrCreate<TRange<float>>(kContributionMultiplierRange);
}
const TRange<float>* ActingOverridablePropOwner::GetScaleMultiplierRange() {
  return GetOrCreate<TRange<float>>(kScaleMultiplierRange);
}
const ResourceGroups* ActingOverridablePropOwner::GetResourceGroups() {
  return GetOrCreate<ResourceGroups>(kResourceGroups);
}
TRange<float>* ActingOverridablePropOwner::EditRange(const Symbol& key) { return EditOwn<TRange<float>>(key); }
ResourceGroups* ActingOverridablePropOwner::EditResourceGroups() { return EditOwn<ResourceGroups>(kResourceGroups); }

int32_t ActingOverridablePropOwner::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                              void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  auto* owner = static_cast<ActingOverridablePropOwner*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  // Remembered so that a stream without the marker can be rewound: if the set starts at position
  // 100, reading the marker moves to 104, and the set must be read from 100 again.
  const uint64_t start = stream.GetPos();
  PropertySet* set = owner->mpOverridableValues;
  owner->mSerializationFlags = Flags();
  // A set without own keys counts as no set, so sets created only by reads are not stored. When
  // reading the current form, the stored flag replaces this one in SerializeMembers.
  if (!set || set->GetNumKeys(false) == 0) owner->mSerializationFlags.Set(eSerialize_NoValues);
  uint32_t marker = kMarker;
  stream.SerializeUInt32(&marker);
  if (marker == kMarker) {
    const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
    if (result != eMetaOpResult_Succeeded) return result;
  } else if (reading) {
    // Data written before the marker existed holds the set directly.
    stream.SetPos(start);
  }
  // The flag says something only in the current form; without the marker it merely describes the
  // set before the read. A read that stops here leaves an existing set as it was.
  if (marker == kMarker && owner->mSerializationFlags.Test(eSerialize_NoValues)) return eMetaOpResult_Succeeded;
  if (reading) {
    owner->CreateOverridableValues();
  } else {
    // The set cannot be null when writing: a missing set would have raised eSerialize_NoValues and
    // returned above.
    set->ClearParents();  // the stored set carries no parent link
  }
  PropertySet* values = owner->mpOverridableValues;
  if (!values) return eMetaOpResult_OutOfMemory;
  // Whether the set registered its own handle record depends on who asked
  // for its handle in this run: it is kept out of the stored values (so the
  // same values write the same bytes) and a read does not drop it.
  const uint32_t ownsRecord = values->mPropertyFlags.mFlags & PropertySet::eFlag_OwnsSelfRecord;
  values->mPropertyFlags.Clear(PropertySet::eFlag_OwnsSelfRecord);
  const int32_t result = Meta::PerformSerialize(values, GetTypeDescription<PropertySet>(), nullptr, &stream);
  // Cleared a second time because a read may bring the bit in from stored flags; after that only
  // the state saved before the call is put back.
  values->mPropertyFlags.Clear(PropertySet::eFlag_OwnsSelfRecord);
  values->mPropertyFlags.Set(ownsRecord);
  // Undoes the ClearParents of a write, and after a read replaces whatever parents the stream
  // brought with mhParent. It runs before the result is examined, so a failed call also leaves the
  // set linked.
  owner->SetParentProperties(owner->mhParent);
  if (reading && result != eMetaOpResult_Succeeded) {
    // Keys of a type this engine does not know, or values cut short.
    ActingRead::Refuse(stream, String("acting values that do not read"));
  }
  return result == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded : result;
}

// --- ActingResource ----------------------------------------------------------------------------

ActingResource::ActingResource(const ActingResource& other)
    : ActingOverridablePropOwner(other), mResource(other.mResource), mMarks(other.mMarks) {}

MetaClassDescription* ActingResource::GetMetaClassDescription() const { return GetTypeDescription<ActingResource>(); }

// The marks stay behind, unlike in the copy constructor, so a resource copied this way keeps
// dest's own played state.
void ActingResource::CopyInto(ActingResource& dest, const Handle<PropertySet>& parent) {
  CopyOverridableValuesTo(dest, parent);
  if (&dest != this) dest.mResource = mResource;
}

// --- Descriptions ------------------------------------------------------------------------------

namespace {

// This type is used only as a base, so generic creation answers null and the two construct
// operations leave the storage untouched.
void* NewNoOwner() { return nullptr; }
void ConstructNoOwner(void*) {}
void CopyConstructNothing(void*, const void*) {}
// Uses the virtual calls to turn a base pointer into the address and description of the complete
// object, which may start at another address than its base part. The description pointer is
// optional.
void CastOwnerToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  auto* owner = static_cast<ActingOverridablePropOwner*>(*ppObj);
  MetaClassDescription* type = owner->GetMetaClassDescription();
  *ppObj = owner->GetObjectAddress();
  if (ppObjDescription) *ppObjDescription = type;
}

void* NewResource() { return new (std::nothrow) ActingResource(); }
void ConstructResource(void* p) {
  if (p) ::new (p) ActingResource();
}
// A null source gives a default resource, so the storage holds a constructed object whenever p is
// not null.
void CopyConstructResource(void* p, const void* source) {
  if (!p) return;
  if (source) {
    ::new (p) ActingResource(*static_cast<const ActingResource*>(source));
  } else {
    ::new (p) ActingResource();
  }
}

}  // namespace

// The entries are matched by position: new, delete, construct, copy construct, destroy, cast.
const MetaObjectOperations MetaBuilder<ActingOverridablePropOwner>::kOperations = {
    &NewNoOwner,
    &ObjectOpDeleteVirtual<ActingOverridablePropOwner>,
    &ConstructNoOwner,
    &CopyConstructNothing,
    &ObjectOpDestroyVirtual<ActingOverridablePropOwner>,
    &CastOwnerToConcrete};

void MetaBuilder<ActingOverridablePropOwner>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &ActingOverridablePropOwner::Serialize);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<ActingOverridablePropOwner> members(d, sMembers);
  members.Add("mSerializationFlags", &ActingOverridablePropOwner::mSerializationFlags);
}

const MetaObjectOperations MetaBuilder<ActingResource>::kOperations = {
    &NewResource,           &ObjectOpDeleteVirtual<ActingResource>, &ConstructResource, &CopyConstructResource,
    &ObjectOpDestroyVirtual<ActingResource>, &CastOwnerToConcrete};

// mMarks is left undescribed, so the played state is not stored and a loaded resource starts
// unplayed. The array has room for just these two entries.
void MetaBuilder<ActingResource>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<ActingResource> members(d, sMembers);
  members.AddBase<ActingOverridablePropOwner>("Baseclass_ActingOverridablePropOwner");
  members.Add("mResource", &ActingResource::mResource);
}
