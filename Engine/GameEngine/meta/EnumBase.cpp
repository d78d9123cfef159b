/*
 * Implements the conversion, text and equality operations that the enumeration wrappers share,
 * without knowing the concrete wrapper type. Each operation asks the object's description for its
 * "mVal" member, then reads or writes an int32 at that member's offset inside the object. The
 * named values belong to the same member, so the text operations look them up there by name or by
 * value. Without that member the text operations fail, equality comes out false and conversion
 * goes to the default rules.
 */
#include "meta/EnumBase.h"

#include <cstring>

#include "core/String.h"
#include "meta/Meta.h"

namespace {

// The value member of a wrapper, or null for a description without one.
MetaMemberDescription* ValueMember(MetaClassDescription* d) { return d ? d->GetMemberDescription("mVal") : nullptr; }

// The member must come from the description of pObj's real type and stand for an int32; neither is
// checked here.
int32_t* ValueOf(void* pObj, const MetaMemberDescription* member) {
  return reinterpret_cast<int32_t*>(static_cast<char*>(pObj) + member->mOffset);
}

}  // namespace

void MetaBuilder<EnumBase>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_NotSerialized | eMetaClassFlag_Mark20);
}

int32_t EnumBase::ConvertFromOp(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                                void* pUserData) {
  const ConvertFromInfo* info = static_cast<const ConvertFromInfo*>(pUserData);
  MetaMemberDescription* member = ValueMember(pObjDescription);
  // Descriptions are compared by address. The number is stored even when no listed name has that
  // value.
  if (pObj && member && info && info->mpFromObject && info->mpFromObjDescription == GetTypeDescriptionAddress<int32_t>()) {
    *ValueOf(pObj, member) = *static_cast<const int32_t*>(info->mpFromObject);
    return eMetaOpResult_Succeeded;
  }
  return Meta::ConvertFrom(pObj, pObjDescription, pContext, pUserData);
}

int32_t EnumBase::FromStringOp(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription*,
                               void* pUserData) {
  const String* text = static_cast<const String*>(pUserData);
  MetaMemberDescription* member = ValueMember(pObjDescription);
  if (!pObj || !member || !text) return eMetaOpResult_Failed;
  // The whole text must be the name: a text with a zero byte inside would
  // otherwise match the name that ends at that byte.
  const MetaEnumDescription* value = member->FindEnumByName(text->c_str());
  // For a six-byte text of "Loop", a zero byte and "x", the lookup finds "Loop", but 4 differs
  // from 6 and the text is refused. A refused text leaves the old value in place.
  if (!value || std::strlen(value->mpEnumName) != text->size()) return eMetaOpResult_Failed;
  *ValueOf(pObj, member) = value->mEnumIntValue;
  return eMetaOpResult_Succeeded;
}

int32_t EnumBase::ToStringOp(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription*,
                             void* pUserData) {
  MetaMemberDescription* member = ValueMember(pObjDescription);
  if (!pObj || !member) return eMetaOpResult_Failed;
  const MetaEnumDescription* value = member->FindEnumByValue(*ValueOf(pObj, member));
  if (!value) return eMetaOpResult_Failed;
  // A null output is allowed; the result then tells only whether the value has a name.
  if (String* out = static_cast<String*>(pUserData)) *out = value->mpEnumName;
  return eMetaOpResult_Succeeded;
}

int32_t EnumBase::EquivalenceOp(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription*,
                                void* pUserData) {
  EquivalenceInfo* info = static_cast<EquivalenceInfo*>(pUserData);
  MetaMemberDescription* member = ValueMember(pObjDescription);
  if (!info) return eMetaOpResult_Failed;
  // The other object is read at this type's offset, so it must be of the same type. Anything
  // missing counts as unequal, not as a failure.
  info->mbEqual = pObj && member && info->mpOtherObject &&
                  *ValueOf(pObj, member) == *ValueOf(const_cast<void*>(info->mpOtherObject), member);
  return eMetaOpResult_Succeeded;
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<EnumBase>())
