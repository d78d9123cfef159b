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
  DescribeEnumWrapper<EnumHTextAlignmentType>(d, {{"None", 0}, {"Left Justified", 1}, {"Centered", 2}, {"Right Justified", 3}});
}

void MetaBuilder<EnumVTextAlignmentType>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<EnumVTextAlignmentType>(d, {{"None", 0}, {"Top", 1}, {"Middle", 2}, {"Bottom", 3}});
}
