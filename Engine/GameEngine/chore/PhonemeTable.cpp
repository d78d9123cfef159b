// PhonemeTable (PhonemeTable.h): the default table and the table's operations.
#include "chore/PhonemeTable.h"

#include "meta/MetaSerialize.h"

PhonemeTable::PhonemeTable() {
  static const char* const kPhonemes[] = {"AA", "EE", "I", "O", "U", "MM", "FV", "TH", "LL", "NN", "SH", "Default"};
  for (const char* phoneme : kPhonemes) mAnimations[Symbol(phoneme)] = PhonemeEntry();
}

int32_t PhonemeTable::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  // "Nothing to do" from the member serialiser is a failure for a table.
  return Meta::SerializeMembers(pObj, d, m, pStream) == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded
                                                                                : eMetaOpResult_Failed;
}

int32_t PhonemeTable::SetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pName) return eMetaOpResult_Failed;
  static_cast<PhonemeTable*>(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}

int32_t PhonemeTable::LoadDependantResources(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  // Asking for the object loads it; what the entries yield does not change the answer.
  for (auto& [phoneme, entry] : static_cast<PhonemeTable*>(pObj)->mAnimations) entry.mAnimation.GetObject();
  return eMetaOpResult_Succeeded;
}

int32_t PhonemeTable::TouchHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  const float priority = pFloat ? *static_cast<const float*>(pFloat) : 0.0f;
  for (auto& [phoneme, entry] : static_cast<PhonemeTable*>(pObj)->mAnimations) entry.mAnimation.TouchHandles(priority);
  return eMetaOpResult_Succeeded;
}
