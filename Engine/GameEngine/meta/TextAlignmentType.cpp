#include "meta/TextAlignmentType.h"

#include "core/String.h"
#include "meta/Meta.h"

namespace {

// By value name over the member's list (exact bytes); 0 and unchanged when no
// name matches.
int32_t AlignmentFromString(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription*,
                            void* pUserData) {
  const String* text = static_cast<const String*>(pUserData);
  MetaMemberDescription* member = pObjDescription ? pObjDescription->GetMemberDescription("mAlignmentType") : nullptr;
  if (!pObj || !text || !member) return eMetaOpResult_Failed;
  const MetaEnumDescription* value = member->FindEnumByName(text->c_str());
  if (!value) return eMetaOpResult_Failed;
  static_cast<TextAlignmentType*>(pObj)->mAlignmentType = value->mEnumIntValue;
  return eMetaOpResult_Succeeded;
}

}  // namespace

void MetaBuilder<TextAlignmentType>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  static MetaEnumDescription sValues[7];
  static MetaOperationDescription sOperations[1];
  MetaMemberList<TextAlignmentType> members(d, sMembers);
  MetaMemberDescription& alignment =
      members.Add("mAlignmentType", &TextAlignmentType::mAlignmentType, eMetaMemberFlag_EnumInt);
  MetaEnumList(alignment, sValues)
      .Add("None", TextAlignmentType::eNone)
      .Add("Left Justified", TextAlignmentType::eLeftJustified)
      .Add("Centered", TextAlignmentType::eCentered)
      .Add("Right Justified", TextAlignmentType::eRightJustified)
      .Add("Top", TextAlignmentType::eTop)
      .Add("Middle", TextAlignmentType::eMiddle)
      .Add("Bottom", TextAlignmentType::eBottom);
  MetaOperationList(d, sOperations).Add(eMetaOp_FromString, &AlignmentFromString);
}

void MetaBuilder<EnumHTextAlignmentType>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  static MetaOperationDescription sOperations[4];
  static MetaEnumDescription sValues[4];
  MetaMemberDescription& value = BuildEnumWrapperDescription<EnumHTextAlignmentType>(d, sMembers, sOperations);
  MetaEnumList(value, sValues).Add("None", 0).Add("Left Justified", 1).Add("Centered", 2).Add("Right Justified", 3);
}

void MetaBuilder<EnumVTextAlignmentType>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  static MetaOperationDescription sOperations[4];
  static MetaEnumDescription sValues[4];
  MetaMemberDescription& value = BuildEnumWrapperDescription<EnumVTextAlignmentType>(d, sMembers, sOperations);
  MetaEnumList(value, sValues).Add("None", 0).Add("Top", 1).Add("Middle", 2).Add("Bottom", 3);
}
