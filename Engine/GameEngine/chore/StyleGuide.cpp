// StyleGuide (StyleGuide.h): construction, class operations, copy and merge,
// serialisation with its repairs, dependants, resource names and the
// descriptions of the guide and the merge requests.
#include "chore/StyleGuide.h"

#include <algorithm>
#include <new>
#include <vector>

#include "animation/values/EnumeTangentModes.h"
#include "chore/ActingKeys.h"
#include "chore/ActingRead.h"
#include "handles/HandleDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

using namespace ActingKeys;

StyleGuide::StyleGuide() {
  // The keys must exist before the preferences are laid over them. Without preferences, the seven
  // values read below keep what CreateDefaultKeys gave them.
  CreateDefaultKeys();
  PropertySet* values = GetOverridableValuesIfAny();
  if (!values) return;
  const TRange<float> one{1.0f, 1.0f};
  if (PropertySet* preferences = GetActingPreferences()) {
    // The type of the fallback selects the type of the key that is read, so each fallback must
    // have exactly the stored type; that is why the priority is written as int32_t{30}.
    auto read = [preferences](const Symbol& key, auto fallback) {
      using T = decltype(fallback);
      const T* value = preferences->GetKeyValuePtr<T>(key, true);
      return value ? *value : fallback;
    };
    EnumeTangentModes flat;
    flat.mVal = EnumeTangentModes::eTangentFlat;
    const float fade = read(kFadeTimeDefault, 0.25f);
    const float pre = read(kPreDelayDefault, 0.0f);
    const float post = read(kPostDelayDefault, 0.0f);
    const int32_t priority = read(kPriorityDefault, int32_t{30});
    const EnumeTangentModes blending = read(kBlendingDefault, flat);
    const TRange<float> scale = read(kScaleRangeDefault, one);
    const TRange<float> contribution = read(kContributionRangeDefault, one);
    values->SetKeyValue(kFadeTime, &fade, true);
    values->SetKeyValue(kPreDelay, &pre, true);
    values->SetKeyValue(kPostDelay, &post, true);
    values->SetKeyValue(kPriority, &priority, true);
    values->SetKeyValue(kBlending, &blending, true);
    values->SetKeyValue(kScaleRange, &scale, true);
    values->SetKeyValue(kContributionRange, &contribution, true);
  }
  // The three multiplier ranges do not come from the preferences: they are set to 1 to 1, which
  // leaves a multiplied value unchanged.
  values->SetKeyValue(kTimeBetweenActionsMultiplierRange, &one, true);
  values->SetKeyValue(kContributionMultiplierRange, &one, true);
  values->SetKeyValue(kScaleMultiplierRange, &one, true);
}

StyleGuide::~StyleGuide() { DeleteAllClasses(); }

MetaClassDescription* StyleGuide::GetTypeDescription() const { return ::GetTypeDescription<StyleGuide>(); }
MetaClassDescription* StyleGuide::GetMetaClassDescription() const { return ::GetTypeDescription<StyleGuide>(); }

void StyleGuide::DeleteAllClasses() {
  // The guide, not the Ptr, ends the life of a class: the raw pointer is taken out, the counted
  // one is emptied, and only then is the class deleted. The array is cleared once no entry points
  // at anything.
  for (int32_t i = mPaletteClassPtrs.GetSize(); i-- > 0;) {
    ActingPaletteClass* paletteClass = mPaletteClassPtrs[i].get();
    mPaletteClassPtrs[i] = nullptr;
    delete paletteClass;
  }
  mPaletteClassPtrs.ClearElements();
}

// --- Lookups -----------------------------------------------------------------------------------

ActingPaletteClass* StyleGuide::GetPaletteClassByUID(int32_t id) const {
  for (const Ptr<ActingPaletteClass>& paletteClass : mPaletteClassPtrs) {
    if (paletteClass->miUniqueID == id) return paletteClass.get();
  }
  return nullptr;
}

// Null when the stored id names no class, as with -1 in a guide without classes; callers have to
// test for it.
ActingPaletteClass* StyleGuide::GetDefaultPaletteClass() const { return GetPaletteClassByUID(mDefPaletteClassID); }

ActingPaletteClass* StyleGuide::FindPaletteClass(const String& name) const {
  // Two passes, so that a class's own name beats an alternate name anywhere in the guide. If the
  // first class has the alternate "Sad" and the third is called "Sad", the third is found.
  for (const Ptr<ActingPaletteClass>& paletteClass : mPaletteClassPtrs) {
    if (paletteClass->mName.EqualsIgnoreCase(name)) return paletteClass.get();
  }
  for (const Ptr<ActingPaletteClass>& paletteClass : mPaletteClassPtrs) {
    for (const String& alternate : paletteClass->mAlternateNames) {
      if (alternate.EqualsIgnoreCase(name)) return paletteClass.get();
    }
  }
  return nullptr;
}

// --- Changes -----------------------------------------------------------------------------------

ActingPaletteClass* StyleGuide::CreatePaletteClass(bool makeDefaultIfOnly) {
  // The class array grows by max(capacity, 4) places.
  const int32_t capacity = mPaletteClassPtrs.mCapacity;
  // Capacity goes 0, 4, 8, 16 and so on. The sum is made in 64 bits so that a large capacity
  // cannot overflow it. Space is secured before the class is made, so a failure here leaves the
  // list of classes as it was.
  if (mPaletteClassPtrs.GetSize() == capacity && !mPaletteClassPtrs.Reserve(int64_t{capacity} + std::max(capacity, 4))) {
    return nullptr;
  }
  auto* paletteClass = new (std::nothrow) ActingPaletteClass();
  if (!paletteClass) return nullptr;
  mPaletteClassPtrs.Add(Ptr<ActingPaletteClass>(paletteClass));
  // The id is provisional for callers that copy or read a class: CopyTo and the legacy conversion
  // write the source's id over it, and reading fills the class from the stream.
  paletteClass->miUniqueID = GetNextUniqueID(true);
  paletteClass->SetParentProperties(GetOverridableValues());
  // The size is tested after the Add, so 1 means that this class is the only one. With false the
  // default stays untouched even in an empty guide.
  if (makeDefaultIfOnly && mPaletteClassPtrs.GetSize() == 1) mDefPaletteClassID = paletteClass->miUniqueID;
  return paletteClass;
}

bool StyleGuide::SetDefaultPaletteClass(int32_t id) {
  // An unknown id is refused and the old default kept, so this method cannot leave the default
  // pointing at nothing.
  if (!GetPaletteClassByUID(id)) return false;
  mDefPaletteClassID = id;
  return true;
}

void StyleGuide::DeletePaletteClass(int32_t id) {
  for (int32_t i = 0; i < mPaletteClassPtrs.GetSize();) {
    ActingPaletteClass* paletteClass = mPaletteClassPtrs[i].get();
    if (paletteClass->miUniqueID != id) {
      ++i;
      continue;
    }
    const bool wasDefault = id == mDefPaletteClassID;
    // The index is not advanced after a removal because the next class has moved into this place.
    // The loop runs to the end, so every class with this id goes.
    mPaletteClassPtrs.RemoveElement(i);
    delete paletteClass;
    // Chosen after the removal, so the first remaining class is meant. With ids 3 and 5 and
    // default 3, deleting 3 makes 5 the default; deleting 5 as well gives -1.
    if (wasDefault) mDefPaletteClassID = mPaletteClassPtrs.GetSize() > 0 ? mPaletteClassPtrs[0]->miUniqueID : -1;
  }
}

ActingPaletteClass* StyleGuide::GetUserPaletteClass() {
  static const String sName(kUserClassName);
  if (ActingPaletteClass* found = FindPaletteClass(sName)) return found;
  // The user class does not become the default, even when it is the first class in the guide. Null
  // is returned when it could not be made.
  ActingPaletteClass* made = CreatePaletteClass(false);
  if (made) made->mName = sName;
  return made;
}

void StyleGuide::CopyTo(StyleGuide& dest) {
  if (&dest == this) return;  // a copy onto itself would delete what it copies
  // The values are assigned before the classes are copied, since each copy is given the
  // destination's values.
  dest.AssignOverridableValues(*this);
  dest.DeleteAllClasses();
  for (const Ptr<ActingPaletteClass>& source : mPaletteClassPtrs) {
    ActingPaletteClass* copy = dest.CreatePaletteClass(false);
    if (!copy) continue;
    source->CopyTo(*copy, dest, dest.GetOverridableValues(), nullptr);
    // Creation gave the copy a fresh id. Putting the source's id back keeps ids stored elsewhere
    // valid, including the default id copied below.
    copy->miUniqueID = source->miUniqueID;
  }
  // Set after the loop because each CreatePaletteClass call draws an id from the destination's
  // generator.
  dest.miNextUniqueID = miNextUniqueID;
  dest.mDefPaletteClassID = mDefPaletteClassID;
  dest.mbGeneratesLookAts = mbGeneratesLookAts;
}

void StyleGuide::MergeIn(const MergeInGuideInfo& request) {
  StyleGuide* source = request.mhSrcGuide.GetHandleObjectPointer();
  if (!source) return;
  MetaClassDescription* kind = request.GetMetaClassDescription();
  // The comparison is with the exact type of the request. A mood request derives from the guide
  // request but is not full: it brings in only the classes it names and leaves the guide's own
  // values and look-at setting alone.
  const bool full = kind == ::GetTypeDescription<MergeInGuideInfo>();
  const auto* moods = kind == ::GetTypeDescription<MergeInMoodInfo>() ? static_cast<const MergeInMoodInfo*>(&request)
                                                                       : nullptr;
  if (full) {
    AssignOverridableValues(*source);
    mbGeneratesLookAts = source->mbGeneratesLookAts;
  }
  // A snapshot: merging a guide into itself adds to the array being walked.
  std::vector<ActingPaletteClass*> classes;
  for (const Ptr<ActingPaletteClass>& c : source->mPaletteClassPtrs) classes.push_back(c.get());
  // Read before the loop for the same reason as the snapshot: in a merge of a guide into itself,
  // the copying may change these fields.
  const int32_t sourceDefault = source->mDefPaletteClassID;
  const Handle<PropertySet> sourceValues = source->GetOverridableValues();
  int32_t copyOfDefault = -1;
  for (ActingPaletteClass* s : classes) {
    // A mood request selects by the class's own name; its alternate names are not consulted.
    if (moods && moods->mMoodNames.find(s->mName) == moods->mMoodNames.end()) continue;
    const bool isSourceDefault = s->miUniqueID == sourceDefault;
    // The copy of the source's default class becomes the default here only if this guide had no
    // classes; otherwise the existing default stays for now.
    ActingPaletteClass* copy = CreatePaletteClass(isSourceDefault);
    if (!copy) continue;
    // Must be asked before CopyTo, while the copy still has the id that CreatePaletteClass may
    // have stored as the default.
    const bool madeDefault = mDefPaletteClassID == copy->miUniqueID;
    s->CopyTo(*copy, *this, sourceValues, &request);
    // The copy was renumbered: the default follows it.
    if (madeDefault) mDefPaletteClassID = copy->miUniqueID;
    if (isSourceDefault) copyOfDefault = copy->miUniqueID;
  }
  // A full merge takes over the source's choice of default. If that class was not copied, the
  // source's id is stored as it is, and the test below replaces it when it names no class here.
  if (full) mDefPaletteClassID = copyOfDefault != -1 ? copyOfDefault : sourceDefault;
  if (mPaletteClassPtrs.GetSize() > 0 && !GetDefaultPaletteClass()) {
    mDefPaletteClassID = mPaletteClassPtrs[0]->miUniqueID;
  }
}

int32_t StyleGuide::ClearPendingGroupChoices() {
  for (Ptr<ActingPaletteClass>& paletteClass : mPaletteClassPtrs) paletteClass->mPendingGroupUID = -1;
  // The result is the number of classes in the guide, not the number that had a choice pending.
  return mPaletteClassPtrs.GetSize();
}

void StyleGuide::DeleteAllPalettes() {
  // The classes stay in the guide, and with them their ids and the default.
  for (Ptr<ActingPaletteClass>& paletteClass : mPaletteClassPtrs) paletteClass->DeleteAllPalettes();
}

// --- Names ------------------------------------------------------------------------------------

String StyleGuide::GetFileName(const String& guideName) {
  String file(guideName);
  // A guide key can therefore hold the bare name: "Calm" becomes "Calm.style", the extension
  // registered for guides in the type description.
  file.SetExtension("style");
  return file;
}

void StyleGuide::SplitClassAndGroup(const String& text, String& className, String& groupName, bool& hasGroup) {
  const uint32_t open = text.find('(');
  const uint32_t close = text.find(')');
  // One bracket of each kind is enough, in either order. With the closing one first, hasGroup is
  // true but the group name stays empty. Text without a pair is returned as the class name
  // untrimmed.
  hasGroup = open != String::npos && close != String::npos;
  groupName = String();
  if (!hasGroup) {
    className = text;
    return;
  }
  if (open < close) {
    // For "Happy (Calm)" the brackets are at 6 and 11, and places 7 to 10 give "Calm". Only the
    // first pair counts, and a further opening bracket inside it is dropped: "((B)" gives "B".
    for (uint32_t i = open + 1; i < close; ++i) {
      if (text[i] != '(' && text[i] != ')') groupName.push_back(text[i]);
    }
  }
  className = text;
  // Every bracketed part is cut from the class name, not just the one that gave the group: "A (B)
  // (C)" ends as "A" with group "B". The loop stops when no pair is left or a closing bracket
  // comes first, since such a range could not be erased.
  for (;;) {
    const uint32_t from = className.find('(');
    const uint32_t to = className.find(')');
    if (from == String::npos || to == String::npos || from >= to) break;
    className.erase(from, to - from + 1);
  }
  className.Trim();
}

// --- Serialisation -----------------------------------------------------------------------------

int32_t StyleGuide::ReadOrWriteClasses(MetaStream& stream) {
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  MetaClassDescription* classType = ::GetTypeDescription<ActingPaletteClass>();
  uint32_t count = static_cast<uint32_t>(mPaletteClassPtrs.GetSize());
  // The same call writes the count or replaces it with the one in the stream; from here on, a
  // reader must not take it for the size of the array.
  stream.SerializeUInt32(&count);
  if (!reading) {
    for (Ptr<ActingPaletteClass>& paletteClass : mPaletteClassPtrs) {
      const int32_t result = Meta::PerformSerialize(paletteClass.get(), classType, nullptr, &stream);
      if (result != eMetaOpResult_Succeeded) return result;
    }
    return eMetaOpResult_Succeeded;
  }
  // The count comes from the stream, so it is checked against what the stream can hold before
  // memory is reserved for it.
  if (!ActingRead::CountFits(stream, count)) {
    return ActingRead::Refuse(stream, String::Format("%u classes are more than the stream holds", count));
  }
  // Creating a class draws an id, but the ids of read classes come from the stream. The counter
  // that was read with the members is put back at the end, so loading does not move it.
  const int32_t next = miNextUniqueID;
  if (!mPaletteClassPtrs.Reserve(int64_t{mPaletteClassPtrs.GetSize()} + count)) return eMetaOpResult_OutOfMemory;
  for (uint32_t i = 0; i < count; ++i) {
    ActingPaletteClass* paletteClass = CreatePaletteClass(false);
    if (!paletteClass) return eMetaOpResult_OutOfMemory;
    const int32_t result = Meta::PerformSerialize(paletteClass, classType, nullptr, &stream);
    // The first class that fails ends the reading, as the stream's position is no longer known to
    // be at the start of a class. Classes added before it stay in the guide.
    if (result != eMetaOpResult_Succeeded) return result;
  }
  // Ids consumed by making the classes do not count.
  miNextUniqueID = next;
  return eMetaOpResult_Succeeded;
}

void StyleGuide::RepairAfterSerialize(MetaStream& stream, bool changed) {
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  for (Ptr<ActingPaletteClass>& paletteClass : mPaletteClassPtrs) {
    // Ids start at 1; anything lower counts as missing. This runs before the default is worked
    // out, because the default is stored as an id and a class without one could not be named.
    if (paletteClass->miUniqueID >= 1) continue;
    paletteClass->miUniqueID = GetNextUniqueID(true);
    // Reported, but not counted as a change of the guide.
    if (reading) {
      stream.AddError(1, String::Format("%s: class %s given id %d", stream.GetName().AsString().c_str(),
                                        paletteClass->mName.c_str(), paletteClass->miUniqueID));
    }
  }
  // Older data names the default by position, with -1 for none. With ids 5, 6 and 9, index 2 makes
  // 9 the default, and index 7 falls back to 5. The index is then reset so that the conversion
  // happens once.
  if (mDefPaletteClassIndex != -1) {
    const int32_t index = mDefPaletteClassIndex;
    if (index >= 0 && index < mPaletteClassPtrs.GetSize()) {
      mDefPaletteClassID = mPaletteClassPtrs[index]->miUniqueID;
    } else if (mPaletteClassPtrs.GetSize() > 0) {
      mDefPaletteClassID = mPaletteClassPtrs[0]->miUniqueID;
    }
    mDefPaletteClassIndex = -1;
    changed = true;
  }
  // Also catches a default id that was read but belongs to none of the classes. An empty guide is
  // left as it is, as there is nothing to choose.
  if (mPaletteClassPtrs.GetSize() > 0 && !GetDefaultPaletteClass()) {
    mDefPaletteClassID = mPaletteClassPtrs[0]->miUniqueID;
    if (reading) ActingRead::Repaired(stream, String("the default class names no class; the first class is the default"));
  }
  const Handle<PropertySet> values = GetOverridableValues();
  // Done for all classes, new and read alike, so that they inherit from the values the guide holds
  // now.
  for (Ptr<ActingPaletteClass>& paletteClass : mPaletteClassPtrs) paletteClass->SetParentProperties(values);
  if (changed && reading) ActingRead::Repaired(stream, String("converted from a legacy layout"));
}

int32_t StyleGuide::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  auto* guide = static_cast<StyleGuide*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  if (!reading) {
    // Flag 1 marks the present layout, where the classes follow the members. The two legacy
    // members are emptied before writing, so a reader finds nothing to convert in them.
    guide->mFlags.Set(1);
    guide->mPaletteClasses.ClearElements();
    guide->mDefPaletteClassIndex = -1;
  }
  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) return result;
  bool converted = false;
  // The flag has just been read with the members, so its absence means the classes came by value.
  // The test has to stand before the flag is set below.
  if (reading && !guide->mFlags.Test(1)) {
    // A legacy file: the classes were stored by value among the members.
    DCArray<ActingPaletteClass>& legacy = guide->mPaletteClasses;
    for (int32_t i = 0; i < legacy.GetSize(); ++i) {
      // CopyTo may renumber the new class, so the stored id is kept and written back; a default id
      // from the same file then still finds its class.
      const int32_t id = legacy[i].miUniqueID;
      ActingPaletteClass* paletteClass = guide->CreatePaletteClass(false);
      if (!paletteClass) return eMetaOpResult_OutOfMemory;
      legacy[i].CopyTo(*paletteClass, *guide, guide->GetOverridableValues(), nullptr);
      paletteClass->miUniqueID = id;
    }
    legacy.ClearElements();
    converted = true;
  }
  guide->mFlags.Set(1);
  // A legacy file has no block of classes after the members; reading one would take whatever
  // follows as a count.
  if (!converted) {
    result = guide->ReadOrWriteClasses(stream);
    if (result != eMetaOpResult_Succeeded) return result;
  }
  guide->RepairAfterSerialize(stream, converted);
  return eMetaOpResult_Succeeded;
}

int32_t StyleGuide::LoadDependantResources(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  auto* guide = static_cast<StyleGuide*>(pObj);
  if (!guide) return eMetaOpResult_Failed;
  bool all = true;
  MetaClassDescription* classType = ::GetTypeDescription<ActingPaletteClass>();
  for (Ptr<ActingPaletteClass>& paletteClass : guide->mPaletteClassPtrs) {
    // The load stands left of && so that it runs for every class, even after one has failed;
    // swapping the operands would skip the rest.
    all = ActingRead::LoadDependants(paletteClass.get(), classType) == eMetaOpResult_Succeeded && all;
  }
  return all ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

int32_t StyleGuide::CollectResourceNames(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pInfo) {
  auto* guide = static_cast<StyleGuide*>(pObj);
  auto* info = static_cast<CollectResourceNamesInfo*>(pInfo);
  // Missing arguments count as success with nothing collected, unlike in Serialize and
  // LoadDependantResources, where a null guide is a failure.
  if (!guide || !info) return eMetaOpResult_Succeeded;
  // An empty name stands for nothing to load: it is not collected.
  auto add = [info](const AnimOrChore& value) {
    const Symbol name = value.GetName();
    if (name != Symbol::EmptySymbol) info->mNames.insert(name.AsString());
  };
  // Names are only added to the set, so one info can gather from several guides, and a resource
  // used twice appears once. Each class gives the animations of its groups and their transitions,
  // then the resources of its palettes.
  for (Ptr<ActingPaletteClass>& paletteClass : guide->mPaletteClassPtrs) {
    for (Ptr<ActingPaletteGroup>& group : paletteClass->mPaletteGroupPtrs) {
      add(group->mIdle);
      add(group->mTransitionIn);
      add(group->mTransitionOut);
      for (const ActingPaletteGroup::ActingPaletteTransition& t : group->mTransitions) add(t.mTransitionIn);
    }
    for (Ptr<ActingPalette>& palette : paletteClass->mPalettePtrs) {
      for (Ptr<ActingResource>& resource : palette->mResourcePtrs) add(resource->mResource);
    }
  }
  // The filter in add compares symbols, while the set holds text; this makes sure that no empty
  // text remains in it.
  info->mNames.erase(String());
  return eMetaOpResult_Succeeded;
}

// --- Merge requests ----------------------------------------------------------------------------

MetaClassDescription* MergeInGuideInfo::GetMetaClassDescription() const {
  // MergeIn compares this answer with the known types to choose between a full and a mood merge,
  // so a new kind of request needs its own override.
  return ::GetTypeDescription<MergeInGuideInfo>();
}
MetaClassDescription* MergeInMoodInfo::GetMetaClassDescription() const {
  return ::GetTypeDescription<MergeInMoodInfo>();
}

// --- Descriptions ------------------------------------------------------------------------------

namespace {

void* NewGuide() { return new (std::nothrow) StyleGuide(); }
void ConstructGuide(void* pMemory) {
  if (pMemory) ::new (pMemory) StyleGuide();
}
void CastGuideToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  StyleGuide* guide = static_cast<StyleGuide*>(*ppObj);
  // The type is asked for before the pointer is replaced, because afterwards the pointer may no
  // longer be the address of the StyleGuide part. The caller gets the address and type of the
  // complete object; a null object changes neither.
  MetaClassDescription* type = guide->GetTypeDescription();
  *ppObj = guide->GetMetaObject();
  if (ppObjDescription) *ppObjDescription = type;
}

template <class T>
void* NewRequest() {
  return new (std::nothrow) T();
}
template <class T>
void ConstructRequest(void* p) {
  if (p) ::new (p) T();
}
template <class T>
void CopyConstructRequest(void* p, const void* source) {
  // Without a source the memory still receives a default request, so the caller has a constructed
  // object to destroy in both cases.
  if (!p) return;
  if (source) {
    ::new (p) T(*static_cast<const T*>(source));
  } else {
    ::new (p) T();
  }
}
void CastRequestToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  auto* request = static_cast<MergeInGuideInfo*>(*ppObj);
  // Works as for guides: a mood request held through its base is reported as MergeInMoodInfo, with
  // the address of the whole object.
  MetaClassDescription* type = request->GetMetaClassDescription();
  *ppObj = request->GetObjectAddress();
  if (ppObjDescription) *ppObjDescription = type;
}

}  // namespace

// Guides are never copied by value: a copy would share the classes it owns.
const MetaObjectOperations MetaBuilder<StyleGuide>::kOperations = {
    &NewGuide, &ObjectOpDeleteVirtual<StyleGuide>, &ConstructGuide, nullptr, &ObjectOpDestroyVirtual<StyleGuide>,
    &CastGuideToConcrete};

void MetaBuilder<StyleGuide>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "style";
  static MetaOperationDescription sOps[3];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_LoadDependantResources, &StyleGuide::LoadDependantResources);
  ops.Add(StyleGuide::kMetaOp_CollectResourceNames, &StyleGuide::CollectResourceNames);
  ops.Add(eMetaOp_Serialize, &StyleGuide::Serialize);
  // The size equals the number of entries added below, the two bases included; a new member needs
  // a larger array.
  static MetaMemberDescription sMembers[8];
  MetaMemberList<StyleGuide> members(d, sMembers);
  members.AddBase<UID::Generator>("Baseclass_UID::Generator");
  members.AddBase<ActingOverridablePropOwner>("Baseclass_ActingOverridablePropOwner");
  members.Add("mDefPaletteClassID", &StyleGuide::mDefPaletteClassID);
  members.Add("mbGeneratesLookAts", &StyleGuide::mbGeneratesLookAts);
  // Left out of the member pass because Serialize writes these classes itself, as a counted block
  // after the members.
  members.Add("mPaletteClassPtrs", &StyleGuide::mPaletteClassPtrs, eMetaMemberFlag_NotSerialized);
  members.Add("mFlags", &StyleGuide::mFlags);
  // Kept in the description so that legacy files can still be read; Serialize and
  // RepairAfterSerialize empty both members once their content is converted.
  members.Add("mPaletteClasses", &StyleGuide::mPaletteClasses, eMetaMemberFlag_Mark20);
  members.Add("mDefPaletteClassIndex", &StyleGuide::mDefPaletteClassIndex, eMetaMemberFlag_Mark20);
}

const MetaObjectOperations MetaBuilder<MergeInGuideInfo>::kOperations = {
    &NewRequest<MergeInGuideInfo>, &ObjectOpDeleteVirtual<MergeInGuideInfo>,
    &ConstructRequest<MergeInGuideInfo>, &CopyConstructRequest<MergeInGuideInfo>,
    &ObjectOpDestroyVirtual<MergeInGuideInfo>, &CastRequestToConcrete};

void MetaBuilder<MergeInGuideInfo>::BuildTypeDescription(MetaClassDescription& d) {
  using R = MergeInGuideInfo;
  static MetaMemberDescription sMembers[7];
  MetaMemberList<R> members(d, sMembers);
  members.Add("mhSrcGuide", &R::mhSrcGuide);
  members.Add("mbRenameChoresAndAgents", &R::mbRenameChoresAndAgents);
  members.Add("mbRenameJoints", &R::mbRenameJoints);
  members.Add("mCurrentAgentName", &R::mCurrentAgentName);
  members.Add("mNewAgentName", &R::mNewAgentName);
  members.Add("mRemapInChoreName", &R::mRemapInChoreName);
  members.Add("mRemapInJointName", &R::mRemapInJointName);
}

const MetaObjectOperations MetaBuilder<MergeInMoodInfo>::kOperations = {
    &NewRequest<MergeInMoodInfo>, &ObjectOpDeleteVirtual<MergeInMoodInfo>, &ConstructRequest<MergeInMoodInfo>,
    &CopyConstructRequest<MergeInMoodInfo>, &ObjectOpDestroyVirtual<MergeInMoodInfo>, &CastRequestToConcrete};

void MetaBuilder<MergeInMoodInfo>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<MergeInMoodInfo> members(d, sMembers);
  // The base fills one of the two places and brings in the source guide and renaming settings,
  // which a mood merge uses as well.
  members.AddBase<MergeInGuideInfo>("Baseclass_MergeInGuideInfo");
  members.Add("mMoodNames", &MergeInMoodInfo::mMoodNames);
}
