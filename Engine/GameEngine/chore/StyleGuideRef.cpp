// StyleGuideRef (StyleGuideRef.h): assignment, class lookups, serialisation
// and the type description.
#include "chore/StyleGuideRef.h"

#include "chore/ActingPaletteClass.h"
#include "chore/StyleGuideMapper.h"
#include "handles/HandleDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {
// Holds a guide handle with the ids of a class and a group in it, and checks each id against the
// guide when that guide can be had. Class pointers are looked up from the ids on each call and not
// kept. The override moves the reference to another guide only once a fitting class was found
// there, and reading turns a legacy class position into an id. Set the guide first, then the
// class, then the group, because each check relies on the one before.
constexpr int32_t kMetaOp4 = 4;  // registered; answers 1 and does nothing
}  // namespace

StyleGuideRef& StyleGuideRef::operator=(const StyleGuideRef& other) {
  if (this == &other) return *this;
  mhStyleGuide = other.mhStyleGuide;
  mOverridden = other.mOverridden;
  mPaletteClassUID = other.mPaletteClassUID;
  mPaletteClassGroupUID = other.mPaletteClassGroupUID;
  mPaletteClassIndex = other.mPaletteClassIndex;
  mPalettesUsed = other.mPalettesUsed;
  return *this;
}

void StyleGuideRef::SetStyleGuide(const Handle<StyleGuide>& guide) {
  mhStyleGuide = guide;
  // When the guide can't be had, the class id stays as it was. The group id is left alone in both
  // cases.
  if (StyleGuide* loaded = mhStyleGuide.GetHandleObjectPointer()) {
    ActingPaletteClass* defaultClass = loaded->GetDefaultPaletteClass();
    SetPaletteClassUID(defaultClass ? defaultClass->miUniqueID : -1);
  }
}

void StyleGuideRef::SetPaletteClassUID(int32_t id) {
  mPaletteClassUID = id;
  // Clearing with -1 returns before the handle is asked, so it doesn't make the guide load. An id
  // that can't be checked because there is no guide is kept as given.
  if (id == -1) return;
  StyleGuide* guide = mhStyleGuide.GetHandleObjectPointer();
  if (guide && !guide->GetPaletteClassByUID(id)) mPaletteClassUID = -1;
}

void StyleGuideRef::SetPaletteClassGroupUID(int32_t id) {
  mPaletteClassGroupUID = id;
  if (id == -1) return;
  StyleGuide* guide = mhStyleGuide.GetHandleObjectPointer();
  ActingPaletteClass* paletteClass = guide ? guide->GetPaletteClassByUID(mPaletteClassUID) : nullptr;
  if (paletteClass && !paletteClass->GetGroupByUID(id)) mPaletteClassGroupUID = -1;
}

void StyleGuideRef::ApplyStyleGuideOverride() {
  // The returns after this one leave mOverridden false, so a reference whose guide, replacement or
  // class isn't there yet is tried again at the next GetResolved.
  if (mOverridden) return;
  StyleGuide* guide = mhStyleGuide.GetHandleObjectPointer();
  if (!guide) return;
  const Handle<StyleGuide> replacement = GetStyleGuideOverride(mhStyleGuide);
  StyleGuide* other = replacement.GetHandleObjectPointer();
  if (!other) return;
  ActingPaletteClass* held = GetPaletteClass();
  if (!held) return;
  ActingPaletteClass* target = nullptr;
  // A held default class goes to the other guide's default whatever its name; another class needs
  // a namesake, so "angry" finds "Angry", and the first match wins.
  if (held == guide->GetDefaultPaletteClass()) {
    target = other->GetDefaultPaletteClass();
  } else {
    for (const Ptr<ActingPaletteClass>& candidate : other->mPaletteClassPtrs) {
      if (candidate->mName.EqualsIgnoreCase(held->mName)) {
        target = candidate.get();
        break;
      }
    }
  }
  if (!target) return;
  // The handle moves first because SetPaletteClassUID checks the id against mhStyleGuide; the
  // other way round, the old guide would be asked for the new guide's id and could reset it to -1.
  mhStyleGuide = replacement;
  SetPaletteClassUID(target->miUniqueID);
  mOverridden = true;
}

ActingPaletteClass* StyleGuideRef::GetPaletteClass() const {
  StyleGuide* guide = mhStyleGuide.GetHandleObjectPointer();
  return guide ? guide->GetPaletteClassByUID(mPaletteClassUID) : nullptr;
}

int32_t StyleGuideRef::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) return result;
  StyleGuideRef* ref = static_cast<StyleGuideRef*>(pObj);
  if (ref->mPaletteClassIndex == -1) return eMetaOpResult_Succeeded;
  // A legacy reference names its class by position: turn it into an id.
  if (StyleGuide* guide = ref->mhStyleGuide.GetHandleObjectPointer()) {
    const int32_t index = ref->mPaletteClassIndex;
    // In a guide of three classes, position 2 gives the third class's id, while position 3 or -2
    // falls back to the default class.
    if (index >= 0 && index < guide->mPaletteClassPtrs.GetSize()) {
      ref->mPaletteClassUID = guide->mPaletteClassPtrs[index]->miUniqueID;
    } else if (ActingPaletteClass* defaultClass = guide->GetDefaultPaletteClass()) {
      ref->mPaletteClassUID = defaultClass->miUniqueID;
    }
  }
  // Cleared even when no guide was found; the class id then stays as the members gave it.
  ref->mPaletteClassIndex = -1;
  // The same mark as a converted member: the data changed while it was read.
  static_cast<MetaStream*>(pStream)->SetFlags(MetaStream::eStreamFlag_MembersConverted);
  return eMetaOpResult_Succeeded;
}

int32_t StyleGuideRef::Operation4(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<StyleGuideRef>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(kMetaOp4, &StyleGuideRef::Operation4);
  ops.Add(eMetaOp_Serialize, &StyleGuideRef::Serialize);
  static MetaMemberDescription sMembers[6];
  MetaMemberList<StyleGuideRef> members(d, sMembers);
  members.Add("mhStyleGuide", &StyleGuideRef::mhStyleGuide);
  members.Add("mPaletteClassUID", &StyleGuideRef::mPaletteClassUID);
  members.Add("mPaletteClassGroupUID", &StyleGuideRef::mPaletteClassGroupUID);
  members.Add("mOverridden", &StyleGuideRef::mOverridden, eMetaMemberFlag_Mark20);
  members.Add("mPaletteClassIndex", &StyleGuideRef::mPaletteClassIndex, eMetaMemberFlag_Mark20);
  members.Add("mPalettesUsed", &StyleGuideRef::mPalettesUsed, eMetaMemberFlag_Mark20);
}
