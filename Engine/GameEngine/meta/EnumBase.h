// EnumBase: the base of the enumeration wrappers, and their shared operations.
//
// An enumeration wrapper is a 4-byte record holding one int32 `mVal` and
// deriving from EnumBase. Its description carries the flags 0x8008, the
// members "mVal" (int32, eMetaMemberFlag_EnumInt, with the named values) and
// "Baseclass_EnumBase", and four shared operations: ConvertFrom (an int32
// source is copied; other sources go to Meta::ConvertFrom), FromString (the
// value whose name equals the whole text, case-sensitively), ToString (the
// name of the first listed value equal to mVal) and Equivalence (equal mVal).
// DescribeEnumWrapper builds all of it, the values named in order:
//
//   struct EnumPlaybackMode : EnumBase { int32_t mVal = 0; };
//   void MetaBuilder<EnumPlaybackMode>::BuildTypeDescription(MetaClassDescription& d) {
//     DescribeEnumWrapper<EnumPlaybackMode>(d, {{"Loop", 0}, {"Once", 1}});
//   }
//
// BuildEnumWrapperDescription builds all of it but the values, for builders
// that add more.
//
// Threads: as every description (built under its getter lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/SharedTemplateCode.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaMemberDescription.h"

struct EnumBase {
  // The shared operations of every wrapper (ids 6, 10, 23, 9). They find the
  // value through the description's "mVal" member.
  static int32_t ConvertFromOp(void* pObj, MetaClassDescription* pObjDescription,
                               MetaMemberDescription* pContext, void* pUserData);
  static int32_t FromStringOp(void* pObj, MetaClassDescription* pObjDescription,
                              MetaMemberDescription* pContext, void* pUserData);
  static int32_t ToStringOp(void* pObj, MetaClassDescription* pObjDescription,
                            MetaMemberDescription* pContext, void* pUserData);
  static int32_t EquivalenceOp(void* pObj, MetaClassDescription* pObjDescription,
                               MetaMemberDescription* pContext, void* pUserData);
};

template <> struct MetaTypeName<EnumBase> { static constexpr MetaName kName{"EnumBase"}; };

// Not serialised (0x1, with 0x20); no members, no operations.
template <> struct MetaBuilder<EnumBase> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<EnumBase>())

// Flags 0x8008, members "mVal" and "Baseclass_EnumBase", the four shared
// operations; answers the "mVal" member for the values.
template <class T>
MetaMemberDescription& BuildEnumWrapperDescription(MetaClassDescription& d, MetaMemberDescription (&members)[2],
                                                   MetaOperationDescription (&operations)[4]) {
  d.AddFlags(eMetaClassFlag_Mark8 | eMetaClassFlag_EnumWrapper);
  MetaOperationList ops(d, operations);
  ops.Add(eMetaOp_ConvertFrom, &EnumBase::ConvertFromOp);
  ops.Add(eMetaOp_FromString, &EnumBase::FromStringOp);
  ops.Add(eMetaOp_ToString, &EnumBase::ToStringOp);
  ops.Add(eMetaOp_Equivalence, &EnumBase::EquivalenceOp);
  MetaMemberList<T> list(d, members);
  MetaMemberDescription& value = list.Add("mVal", &T::mVal, eMetaMemberFlag_EnumInt);
  list.template AddBase<EnumBase>("Baseclass_EnumBase");
  return value;
}

// One named value of a wrapper.
struct EnumValueName {
  const char* mpName;
  int32_t mValue;
};

// The whole wrapper description with its values, in the order named. The
// records are static per wrapper type, as every builder's are.
template <class T, size_t N>
void DescribeEnumWrapper(MetaClassDescription& d, const EnumValueName (&values)[N]) {
  static MetaMemberDescription sMembers[2];
  static MetaOperationDescription sOperations[4];
  static MetaEnumDescription sValues[N];
  MetaEnumList list(BuildEnumWrapperDescription<T>(d, sMembers, sOperations), sValues);
  for (const EnumValueName& v : values) list.Add(v.mpName, v.mValue);
}
