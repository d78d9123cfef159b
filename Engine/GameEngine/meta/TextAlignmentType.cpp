/*
 * Builds the runtime descriptions of three text alignment types and gives the combined one a
 * conversion from text. The value names listed in its description are also the lookup table of the
 * conversion, so a name added there can be read without further code.
 */
#include "meta/TextAlignmentType.h"

#include "core/String.h"
#include "meta/Meta.h"

namespace {

// By value name over the member's list (exact bytes); a text that names no
// value leaves the value unchanged, and the conversion still succeeds.
int32_t AlignmentFromString(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription*,
                            void* pUserData) {
  const String* text = static_cast<const String*>(pUserData);
  // The literal must equal the member name given in BuildTypeDescription; with any other name the
  // lookup would find no member and each conversion would end here, still reporting success.
  MetaMemberDescription* member = pObjDescription ? pObjDescription->GetMemberDescription("mAlignmentType") : nullptr;
  if (!pObj || !text || !member) return eMetaOpResult_Succeeded;
  // The named value replaces the whole word and is not merged in: a member holding 9 (left 1 plus
  // top 8) that reads "Centered" becomes 2 and loses its vertical bit.
  if (const MetaEnumDescription* value = member->FindEnumByName(text->c_str()))
    static_cast<TextAlignmentType*>(pObj)->mAlignmentType = value->mEnumIntValue;
  return eMetaOpResult_Succeeded;
}

// Operations 4 and 34 of the type: registered, nothing invokes them.
int32_t AlignmentNothing(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

}  // namespace

void MetaBuilder<TextAlignmentType>::BuildTypeDescription(MetaClassDescription& d) {
  // The three arrays are sized for exactly the entries added below, so another member, value or
  // operation needs a larger array too.
  static MetaMemberDescription sMembers[1];
  static MetaEnumDescription sValues[7];
  static MetaOperationDescription sOperations[3];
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
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_FromString, &AlignmentFromString);
  operations.Add(4, &AlignmentNothing);
  operations.Add(34, &AlignmentNothing);
}

void MetaBuilder<EnumHTextAlignmentType>::BuildTypeDescription(MetaClassDescription& d) {
  // The wrappers count upwards where the combined type uses bits: "Right Justified" is 3 here but
  // 4 there, so the raw numbers cannot be copied across.
  DescribeEnumWrapper<EnumHTextAlignmentType>(d, {{"None", 0}, {"Left Justified", 1}, {"Centered", 2}, {"Right Justified", 3}});
}

void MetaBuilder<EnumVTextAlignmentType>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<EnumVTextAlignmentType>(d, {{"None", 0}, {"Top", 1}, {"Middle", 2}, {"Bottom", 3}});
}
