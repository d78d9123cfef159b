// ContainerDescriptions: the type descriptions of the container families
// (DCArray, Map, Set, List behind ContainerInterface; the fixed SArray and the
// plain DArray), their registry names, object operations and meta-operations
// other than serialisation (ContainerSerialize.h has those).
//
// A container type is described when its element (key and value) types are:
// GetTypeDescription<DCArray<String>>() builds the description on first use,
// with the name composed from the element's name trait ("DCArray<String>",
// "Set<int,less<int>>", "SArray<int,14>"). Deque has no description.
//
// Registered ids, in order of registration:
//   DCArray  74 75 15 9 10 23 54   members Baseclass_ContainerInterface, mSize, mCapacity; flag 0x100
//   Map      74 75 15 9            member  Baseclass_ContainerInterface; flag 0x100
//   List     74 75 15 9            member  Baseclass_ContainerInterface; flag 0x100
//   Set      74 75 9               member  Baseclass_ContainerInterface; flag 0x100
//   SArray   74 75 21              no members, no flags
//   DArray   74 75 15              members mSize, mCapacity; no flags
// List and Set compare element by element (id 9): a property value that is a
// list or a set is then seen to change when its elements do. The checksum of
// a Set goes through its ContainerInterface base, which folds every element
// through the element type's own checksum operation.
//
// Object operations are the default table of each class: New and Construct
// make an empty container, CopyConstruct copies by the family's copy rule,
// Delete and Destroy run the (virtual) destructor.
//
// Threads: as every description; the operations act on the caller's values.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "containers/ContainerSerialize.h"
#include "core/Crc.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/Meta.h"
#include "meta/SerializedVersionInfo.h"

// --- Registry names ---------------------------------------------------------------------------

template <class T> struct MetaTypeName<DCArray<T>> { static constexpr auto kName = MetaTemplateName<T>("DCArray"); };
template <class K, class V, class Less> struct MetaTypeName<Map<K, V, Less>> {
  static constexpr auto kName = MetaTemplateName<K, V, Less>("Map");
};
template <class T, class Less> struct MetaTypeName<Set<T, Less>> {
  static constexpr auto kName = MetaTemplateName<T, Less>("Set");
};
template <class T> struct MetaTypeName<List<T>> { static constexpr auto kName = MetaTemplateName<T>("List"); };
template <class T> struct MetaTypeName<DArray<T>> { static constexpr auto kName = MetaTemplateName<T>("DArray"); };
template <class T, int N> struct MetaTypeName<SArray<T, N>> {
  static constexpr auto kName = MetaName("SArray<") + MetaTypeName<T>::kName + "," + MetaNumberName<N>() + ">";
};

namespace ContainerMeta {

// --- Shared by every DCArray --------------------------------------------------------------------

// Id 10: no text names elements, so an array (never a keyed container) is
// emptied by any text; answers 1 (0 for no object).
int32_t ContainerFromString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData);
// Id 23: writes nothing (the output keeps what the caller put there); answers 1.
int32_t ContainerToString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData);
// Id 21 of every SArray: 2 when reached through a member flagged not
// serialised; otherwise the type's Symbol and size, blocked, and the version
// CRC continued over the type's cleaned name. Answers 1.
int32_t SArrayGetVersionInfo(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                             void* pUserData);

// One element compared with the element rule (default Meta::Equivalence).
inline bool ElementsEqual(void* a, const void* b, MetaClassDescription* type, MetaOperation op) {
  EquivalenceInfo info{false, b};
  op(a, type, nullptr, &info);
  return info.mbEqual;
}

// --- Equivalence (id 9) ---------------------------------------------------------------------

// Equal when both hold the same number of elements and every element pair in
// the family's order is equal. The verdict travels in the EquivalenceInfo; the
// answer is 1.
template <class C>
int32_t SequenceEquivalence(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  EquivalenceInfo* info = static_cast<EquivalenceInfo*>(pUserData);
  if (!info) return eMetaOpResult_Failed;
  info->mbEqual = false;
  if (!pObj || !info->mpOtherObject) return eMetaOpResult_Succeeded;
  C& a = *static_cast<C*>(pObj);
  const C& b = *static_cast<const C*>(info->mpOtherObject);
  if (a.GetNumElements() != b.GetNumElements()) return eMetaOpResult_Succeeded;
  using T = std::remove_cvref_t<decltype(*a.begin())>;
  MetaClassDescription* element = a.GetNumElements() > 0 ? GetTypeDescription<T>() : nullptr;
  MetaOperation op = ElementOperation(element, eMetaOp_Equivalence, &Meta::Equivalence);
  auto j = b.begin();
  for (auto i = a.begin(); i != a.end(); ++i, ++j) {
    if (!ElementsEqual(const_cast<T*>(&*i), &*j, element, op)) return eMetaOpResult_Succeeded;
  }
  info->mbEqual = true;
  return eMetaOpResult_Succeeded;
}

template <class K, class V, class Less>
int32_t MapEquivalence(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  EquivalenceInfo* info = static_cast<EquivalenceInfo*>(pUserData);
  if (!info) return eMetaOpResult_Failed;
  info->mbEqual = false;
  if (!pObj || !info->mpOtherObject) return eMetaOpResult_Succeeded;
  Map<K, V, Less>& a = *static_cast<Map<K, V, Less>*>(pObj);
  const Map<K, V, Less>& b = *static_cast<const Map<K, V, Less>*>(info->mpOtherObject);
  if (a.size() != b.size()) return eMetaOpResult_Succeeded;
  info->mbEqual = true;
  if (a.empty()) return eMetaOpResult_Succeeded;
  MetaClassDescription* keyType = GetTypeDescription<K>();
  MetaClassDescription* valueType = GetTypeDescription<V>();
  MetaOperation keyOp = ElementOperation(keyType, eMetaOp_Equivalence, &Meta::Equivalence);
  MetaOperation valueOp = ElementOperation(valueType, eMetaOp_Equivalence, &Meta::Equivalence);
  auto j = b.begin();
  for (auto i = a.begin(); i != a.end(); ++i, ++j) {
    if (!ElementsEqual(const_cast<K*>(&i->first), &j->first, keyType, keyOp) ||
        !ElementsEqual(&i->second, &j->second, valueType, valueOp)) {
      info->mbEqual = false;
      break;
    }
  }
  return eMetaOpResult_Succeeded;
}

// --- AddToCRC32 (id 15) ---------------------------------------------------------------------

// Each element folded by its own operation, then the CRC increased by one;
// every element is folded; 1 when every element answered exactly 1.
template <class T>
int32_t DCArrayAddToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  CRC32Info* info = static_cast<CRC32Info*>(pUserData);
  if (!pObj || !info) return eMetaOpResult_Failed;
  DCArray<T>& array = *static_cast<DCArray<T>*>(pObj);
  if (array.mSize <= 0) return eMetaOpResult_Succeeded;
  MetaClassDescription* element = GetTypeDescription<T>();
  MetaOperation op = ElementOperation(element, eMetaOp_AddToCRC32, &Meta::ComputeCRC32);
  bool ok = true;
  for (int32_t i = 0; i < array.mSize; ++i) {
    ok = op(&array.mpStorage[i], element, nullptr, info) == eMetaOpResult_Succeeded && ok;
    info->mCrc += 1u;
  }
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// Each element (DArray, List) folded by its own operation, no increment;
// 1 when every element answered non-zero.
template <class T, class Range>
int32_t FoldElements(Range& elements, CRC32Info* info) {
  MetaClassDescription* element = GetTypeDescription<T>();
  MetaOperation op = ElementOperation(element, eMetaOp_AddToCRC32, &Meta::ComputeCRC32);
  bool ok = true;
  for (T& value : elements) ok = op(&value, element, nullptr, info) != eMetaOpResult_Failed && ok;
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

template <class T>
int32_t ListAddToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  CRC32Info* info = static_cast<CRC32Info*>(pUserData);
  if (!pObj || !info) return eMetaOpResult_Failed;
  List<T>& list = *static_cast<List<T>*>(pObj);
  if (list.empty()) return eMetaOpResult_Succeeded;
  return FoldElements<T>(list, info);
}

template <class T>
int32_t DArrayAddToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  CRC32Info* info = static_cast<CRC32Info*>(pUserData);
  if (!pObj || !info) return eMetaOpResult_Failed;
  DArray<T>& array = *static_cast<DArray<T>*>(pObj);
  if (array.mSize <= 0 || !array.mpStorage) return eMetaOpResult_Succeeded;
  struct Span {
    T* first;
    T* last;
    T* begin() const { return first; }
    T* end() const { return last; }
  } span{array.mpStorage, array.mpStorage + array.mSize};
  return FoldElements<T>(span, info);
}

template <class K, class V, class Less>
int32_t MapAddToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  CRC32Info* info = static_cast<CRC32Info*>(pUserData);
  if (!pObj || !info) return eMetaOpResult_Failed;
  Map<K, V, Less>& map = *static_cast<Map<K, V, Less>*>(pObj);
  if (map.empty()) return eMetaOpResult_Succeeded;
  MetaClassDescription* keyType = GetTypeDescription<K>();
  MetaClassDescription* valueType = GetTypeDescription<V>();
  MetaOperation keyOp = ElementOperation(keyType, eMetaOp_AddToCRC32, &Meta::ComputeCRC32);
  MetaOperation valueOp = ElementOperation(valueType, eMetaOp_AddToCRC32, &Meta::ComputeCRC32);
  bool ok = true;
  for (auto& entry : map) {
    ok = keyOp(const_cast<K*>(&entry.first), keyType, nullptr, info) != eMetaOpResult_Failed && ok;
    ok = valueOp(&entry.second, valueType, nullptr, info) != eMetaOpResult_Failed && ok;
  }
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// --- TouchHandles (id 54) -------------------------------------------------------------------

// Every element visited with the caller's argument; element results are
// ignored; answers 1.
template <class T>
int32_t DCArrayTouchHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  DCArray<T>& array = *static_cast<DCArray<T>*>(pObj);
  if (array.mSize <= 0) return eMetaOpResult_Succeeded;
  MetaClassDescription* element = GetTypeDescription<T>();
  MetaOperation op = ElementOperation(element, eMetaOp_TouchHandles, &Meta::NotHandled);
  for (int32_t i = 0; i < array.mSize; ++i) op(&array.mpStorage[i], element, nullptr, pUserData);
  return eMetaOpResult_Succeeded;
}

// The base-class member every interface container describes first.
template <class C>
void AddContainerBase(MetaMemberList<C>& members) {
  members.template AddBase<ContainerInterface>("Baseclass_ContainerInterface");
}

}  // namespace ContainerMeta

// --- Builders ---------------------------------------------------------------------------------

template <class T>
  requires MetaDescribed<T>
struct MetaBuilder<DCArray<T>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[3];
    static MetaOperationDescription sOperations[7];
    using C = DCArray<T>;
    d.AddFlags(eMetaClassFlag_Container);
    MetaMemberList<C> members(d, sMembers);
    ContainerMeta::AddContainerBase(members);
    MetaOperationList operations(d, sOperations);
    operations.Add(eMetaOp_Serialize, &ContainerMeta::SerializeDCArray<T>);
    operations.Add(eMetaOp_PostSerialize, &ContainerMeta::PostSerializeDCArray<T>);
    operations.Add(eMetaOp_AddToCRC32, &ContainerMeta::DCArrayAddToCRC32<T>);
    operations.Add(eMetaOp_Equivalence, &ContainerMeta::SequenceEquivalence<C>);
    operations.Add(eMetaOp_FromString, &ContainerMeta::ContainerFromString);
    operations.Add(eMetaOp_ToString, &ContainerMeta::ContainerToString);
    operations.Add(eMetaOp_TouchHandles, &ContainerMeta::DCArrayTouchHandles<T>);
    members.Add("mSize", &C::mSize);
    members.Add("mCapacity", &C::mCapacity);
  }
};

template <class K, class V, class Less>
  requires MetaDescribed<K> && MetaDescribed<V>
struct MetaBuilder<Map<K, V, Less>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    static MetaOperationDescription sOperations[4];
    using C = Map<K, V, Less>;
    d.AddFlags(eMetaClassFlag_Container);
    MetaMemberList<C> members(d, sMembers);
    ContainerMeta::AddContainerBase(members);
    MetaOperationList operations(d, sOperations);
    operations.Add(eMetaOp_Serialize, &ContainerMeta::SerializeMap<K, V, Less>);
    operations.Add(eMetaOp_PostSerialize, &ContainerMeta::PostSerializeMap<K, V, Less>);
    operations.Add(eMetaOp_AddToCRC32, &ContainerMeta::MapAddToCRC32<K, V, Less>);
    operations.Add(eMetaOp_Equivalence, &ContainerMeta::MapEquivalence<K, V, Less>);
  }
};

template <class T>
  requires MetaDescribed<T>
struct MetaBuilder<List<T>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    static MetaOperationDescription sOperations[4];
    using C = List<T>;
    d.AddFlags(eMetaClassFlag_Container);
    MetaMemberList<C> members(d, sMembers);
    ContainerMeta::AddContainerBase(members);
    MetaOperationList operations(d, sOperations);
    operations.Add(eMetaOp_Serialize, &ContainerMeta::SerializeList<T>);
    operations.Add(eMetaOp_PostSerialize, &ContainerMeta::PostSerializeList<T>);
    operations.Add(eMetaOp_AddToCRC32, &ContainerMeta::ListAddToCRC32<T>);
    operations.Add(eMetaOp_Equivalence, &ContainerMeta::SequenceEquivalence<C>);
  }
};

template <class T, class Less>
  requires MetaDescribed<T>
struct MetaBuilder<Set<T, Less>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    static MetaOperationDescription sOperations[3];
    using C = Set<T, Less>;
    d.AddFlags(eMetaClassFlag_Container);
    MetaMemberList<C> members(d, sMembers);
    ContainerMeta::AddContainerBase(members);
    MetaOperationList operations(d, sOperations);
    operations.Add(eMetaOp_Serialize, &ContainerMeta::SerializeSet<T, Less>);
    operations.Add(eMetaOp_PostSerialize, &ContainerMeta::PostSerializeSet<T, Less>);
    operations.Add(eMetaOp_Equivalence, &ContainerMeta::SequenceEquivalence<C>);
  }
};

template <class T, int N>
  requires MetaDescribed<T>
struct MetaBuilder<SArray<T, N>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaOperationDescription sOperations[3];
    d.mpFirstMember = nullptr;
    MetaOperationList operations(d, sOperations);
    operations.Add(eMetaOp_Serialize, &ContainerMeta::SerializeSArray<T, N>);
    operations.Add(eMetaOp_PostSerialize, &ContainerMeta::PostSerializeSArray<T, N>);
    operations.Add(eMetaOp_GetVersionInfo, &ContainerMeta::SArrayGetVersionInfo);
  }
};

template <class T>
  requires MetaDescribed<T>
struct MetaBuilder<DArray<T>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    static MetaOperationDescription sOperations[3];
    using C = DArray<T>;
    MetaOperationList operations(d, sOperations);
    operations.Add(eMetaOp_Serialize, &ContainerMeta::SerializeDArray<T>);
    operations.Add(eMetaOp_PostSerialize, &ContainerMeta::PostSerializeDArray<T>);
    operations.Add(eMetaOp_AddToCRC32, &ContainerMeta::DArrayAddToCRC32<T>);
    MetaMemberList<C> members(d, sMembers);
    members.Add("mSize", &C::mSize);
    members.Add("mCapacity", &C::mCapacity);
  }
};

// The classes themselves, for files that include this header first.
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/List.h"
#include "containers/Map.h"
#include "containers/SArray.h"
#include "containers/Set.h"
