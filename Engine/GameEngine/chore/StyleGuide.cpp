// StyleGuide (StyleGuide.h): classes, lookups and the type description.
#include "chore/StyleGuide.h"

#include <algorithm>
#include <new>

#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

StyleGuide::~StyleGuide() {
  for (int32_t i = mPaletteClassPtrs.GetSize(); i-- > 0;) {
    ActingPaletteClass* paletteClass = mPaletteClassPtrs[i].get();
    mPaletteClassPtrs[i] = nullptr;
    delete paletteClass;
  }
}

MetaClassDescription* StyleGuide::GetTypeDescription() const { return ::GetTypeDescription<StyleGuide>(); }

ActingPaletteClass* StyleGuide::CreatePaletteClass(bool makeDefaultIfOnly) {
  ActingPaletteClass* paletteClass = new (std::nothrow) ActingPaletteClass();
  if (!paletteClass) return nullptr;
  // The class array grows by max(capacity, 4) places.
  const int32_t capacity = mPaletteClassPtrs.mCapacity;
  if (mPaletteClassPtrs.GetSize() == capacity && !mPaletteClassPtrs.Reserve(int64_t{capacity} + std::max(capacity, 4))) {
    delete paletteClass;
    return nullptr;
  }
  mPaletteClassPtrs.Add(Ptr<ActingPaletteClass>(paletteClass));
  paletteClass->miUniqueID = GetNextUniqueID(true);
  if (makeDefaultIfOnly && mPaletteClassPtrs.GetSize() == 1) mDefPaletteClassID = paletteClass->miUniqueID;
  return paletteClass;
}

ActingPaletteClass* StyleGuide::GetPaletteClassByUID(int32_t id) const {
  for (int32_t i = 0; i < mPaletteClassPtrs.GetSize(); ++i) {
    if (mPaletteClassPtrs[i]->miUniqueID == id) return mPaletteClassPtrs[i].get();
  }
  return nullptr;
}

ActingPaletteClass* StyleGuide::GetDefaultPaletteClass() const { return GetPaletteClassByUID(mDefPaletteClassID); }

int32_t StyleGuide::Serialize(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  // Provisional: the guide's file form needs the whole acting data model.
  return eMetaOpResult_Failed;
}

namespace {

void* NewGuide() { return new (std::nothrow) StyleGuide(); }
void DeleteGuide(void* pObj) { delete static_cast<StyleGuide*>(pObj); }
void ConstructGuide(void* pMemory) {
  if (pMemory) ::new (pMemory) StyleGuide();
}
void DestroyGuide(void* pObj) {
  if (pObj) static_cast<StyleGuide*>(pObj)->~StyleGuide();
}
void CastGuideToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  StyleGuide* guide = static_cast<StyleGuide*>(*ppObj);
  MetaClassDescription* type = guide->GetTypeDescription();
  *ppObj = guide->GetMetaObject();
  if (ppObjDescription) *ppObjDescription = type;
}

}  // namespace

// Guides are never copied by value: a copy would share the classes it owns.
const MetaObjectOperations MetaBuilder<StyleGuide>::kOperations = {
    &NewGuide, &DeleteGuide, &ConstructGuide, nullptr, &DestroyGuide, &CastGuideToConcrete};

void MetaBuilder<StyleGuide>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "style";
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &StyleGuide::Serialize);
  static MetaMemberDescription sMembers[5];
  MetaMemberList<StyleGuide> members(d, sMembers);
  members.AddBase<UID::Generator>("Baseclass_UID::Generator");
  members.Add("mDefPaletteClassID", &StyleGuide::mDefPaletteClassID);
  members.Add("mbGeneratesLookAts", &StyleGuide::mbGeneratesLookAts);
  members.Add("mFlags", &StyleGuide::mFlags);
  members.Add("mDefPaletteClassIndex", &StyleGuide::mDefPaletteClassIndex, eMetaMemberFlag_Mark20);
}
