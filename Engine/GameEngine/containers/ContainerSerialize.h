// ContainerSerialize: the serialise (id 74) and post-serialise (id 75)
// meta-operations of the described container families: DCArray, DArray,
// SArray, List, Set and Map.
//
// A container writes nothing of its own but an element count (SArray not even
// that); every element is written by its element type's own id-74 operation
// (the element rule: the type's registered function, else the member-wise
// default). Around the elements each family makes a fixed sequence of naming
// calls (keys, array marks, anonymous objects) that the binary stream ignores
// and the JSON stream builds its structure from.
//
// Reading appends to what the container holds (a Map merges, an SArray
// overwrites). Stored counts are untrusted: a count with the top bit set reads
// as no elements, and a count larger than the bytes left in the section (on a
// JSON stream: than the text's length) is refused (answer 0) before anything
// is allocated or read, so no count drives an allocation or a loop past the
// end of the data. A read that runs short ends the element loop. A growth
// that fails keeps the elements already held and answers 3.
//
// Threads: one stream and its values are used by one thread at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "containers/ContainerMemory.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

template <class T> class DCArray;
template <class K, class V, class Less> class Map;
template <class T, class Less> class Set;
template <class T> class List;
template <class T, int N> class SArray;
template <class T> class DArray;

namespace ContainerMeta {

// The element rule: the element type's own function of id, else dflt.
inline MetaOperation ElementOperation(MetaClassDescription* element, int32_t id, MetaOperation dflt) {
  MetaOperation f = element ? element->GetOperationSpecialization(id) : nullptr;
  return f ? f : dflt;
}

inline MetaOperation ElementSerialize(MetaClassDescription* element) {
  return ElementOperation(element, eMetaOp_Serialize, &Meta::SerializeMembers);
}

inline MetaOperation ElementPostSerialize(MetaClassDescription* element) {
  return ElementOperation(element, eMetaOp_PostSerialize, &Meta::PostSerializeMembers);
}

inline bool IsWriting(MetaStream& stream) { return stream.GetMode() == MetaStream::eMode_Write; }

// Element types a binary stream holds as their own bytes (bool is not: it is
// stored as the characters '1' and '0').
template <class T>
inline constexpr bool kRawElement =
    (std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 8) || std::is_same_v<T, float> ||
    std::is_same_v<T, double>;

// Whether a stored count of n elements can stand in what is left of the
// current section. Every element takes at least one byte in a binary stream
// and at least one character of a JSON stream's text, so on a JSON stream
// the count is checked against the length of the whole text.
bool StoredCountFits(MetaStream& stream, int32_t n);

// The stored count, as a signed value; while writing, `held` is written.
inline int32_t SerializeCount(MetaStream& stream, int32_t held) {
  uint32_t count = static_cast<uint32_t>(held);
  stream.SerializeUInt32(&count);
  return IsWriting(stream) ? held : static_cast<int32_t>(count);
}

// Applies op to value, naming it by its key (String and Symbol keys) or as an
// anonymous object.
template <class K>
int32_t SerializeNamedValue(MetaStream& stream, const K& key, MetaOperation op, void* value,
                            MetaClassDescription* type) {
  if constexpr (std::is_same_v<K, String>) {
    stream.BeginKey(key.c_str(), 0);
    const int32_t r = op(value, type, nullptr, &stream);
    stream.EndKey(key.c_str());
    return r;
  } else if constexpr (std::is_same_v<K, Symbol>) {
    stream.BeginKeySymbol(key, 0);
    const int32_t r = op(value, type, nullptr, &stream);
    stream.EndKeySymbol(key);
    return r;
  } else {
    const int32_t id = stream.BeginAnonObject(nullptr);
    const int32_t r = op(value, type, nullptr, &stream);
    stream.EndAnonObject(id);
    return r;
  }
}

// --- DCArray -------------------------------------------------------------------------------

// Count, then the elements in index order inside the key "DCArray". Stops at
// the first element that does not answer 1 and answers its result.
template <class T>
int32_t SerializeDCArray(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  DCArray<T>& array = *static_cast<DCArray<T>*>(pObj);
  const int32_t n = SerializeCount(*stream, array.mSize);
  stream->BeginKey("DCArray", 0);
  stream->MarkAsArray();
  int32_t result = eMetaOpResult_Succeeded;
  if (n > 0) {
    MetaClassDescription* element = GetTypeDescription<T>();
    MetaOperation op = ElementSerialize(element);
    const bool bulk = kRawElement<T> && stream->GetStreamType() == 0;
    if (IsWriting(*stream) && bulk) {
      // Fixed-width numbers are stored as their little-endian bytes, one after
      // another: the whole block goes in one call (the binary stream's naming
      // calls do nothing, so they are left out).
      const uint64_t bytes = static_cast<uint64_t>(array.mSize) * sizeof(T);
      if (bytes > UINT32_MAX) return eMetaOpResult_Failed;
      stream->Serialize(array.mpStorage, static_cast<uint32_t>(bytes));
    } else if (IsWriting(*stream)) {
      for (int32_t i = 0; i < array.mSize; ++i) {
        const int32_t id = stream->BeginAnonObject(&array.mpStorage[i]);
        result = op(&array.mpStorage[i], element, nullptr, stream);
        stream->EndAnonObject(id);
        if (result != eMetaOpResult_Succeeded) break;
      }
    } else if (!StoredCountFits(*stream, n)) {
      result = eMetaOpResult_Failed;  // a corrupt count: nothing allocated, nothing read
    } else if (!array.Reserve(static_cast<int64_t>(array.mCapacity) + n)) {
      result = eMetaOpResult_OutOfMemory;  // the elements held stay as they were
    } else if (bulk) {
      const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(T);
      if (bytes > UINT32_MAX) {
        result = eMetaOpResult_Failed;
      } else {
        stream->Serialize(array.mpStorage + array.mSize, static_cast<uint32_t>(bytes));
        if (stream->HasReadFault()) {
          result = eMetaOpResult_Failed;  // a short read: the elements held stay as they were
        } else {
          array.mSize += n;
        }
      }
    } else {
      for (int32_t i = 0; i < n; ++i) {
        const int32_t id = stream->BeginAnonObject(nullptr);
        // The block has room: no growth here. Every element is built in its
        // place and read there: copying a temporary in would cost a render
        // resource (a texture page) a device copy, and its destruction a
        // wait for the render thread.
        T* value = array.AddDefault();
        result = value ? op(value, element, nullptr, stream) : eMetaOpResult_OutOfMemory;
        stream->EndAnonObject(id);
        if (result == eMetaOpResult_Succeeded && stream->HasReadFault()) result = eMetaOpResult_Failed;
        if (result != eMetaOpResult_Succeeded) break;
      }
    }
  }
  stream->EndKey("DCArray");
  return result;
}

// --- DArray --------------------------------------------------------------------------------

// Count, then the elements in index order; no naming calls. Every element is
// read or written; 1 when all answered 1.
template <class T>
int32_t SerializeDArray(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  DArray<T>& array = *static_cast<DArray<T>*>(pObj);
  const int32_t n = SerializeCount(*stream, array.mSize);
  if (n <= 0) return eMetaOpResult_Succeeded;
  MetaClassDescription* element = GetTypeDescription<T>();
  MetaOperation op = ElementSerialize(element);
  bool ok = true;
  if (IsWriting(*stream)) {
    for (int32_t i = 0; i < array.mSize; ++i) ok = op(&array.mpStorage[i], element, nullptr, stream) == 1 && ok;
    return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
  }
  if (!StoredCountFits(*stream, n)) return eMetaOpResult_Failed;
  // One block for the held and the stored elements; the old block stays until
  // the new one is had.
  const int64_t capacity = static_cast<int64_t>(std::max(array.mCapacity, array.mSize)) + n;
  if (capacity > INT32_MAX) return eMetaOpResult_Failed;
  T* block = static_cast<T*>(ContainerMemory::AllocBlock(static_cast<size_t>(capacity) * sizeof(T), alignof(T)));
  if (!block) return eMetaOpResult_OutOfMemory;
  for (int32_t i = 0; i < array.mSize; ++i) block[i] = array.mpStorage[i];
  ContainerMemory::FreeBlock(array.mpStorage);
  array.mpStorage = block;
  array.mCapacity = static_cast<int32_t>(capacity);
  for (int32_t i = 0; i < n; ++i) {
    T* value = &array.mpStorage[array.mSize];
    *value = T{};  // the place holds no stale bytes when the element's read fails
    ++array.mSize;
    ok = op(value, element, nullptr, stream) == 1 && ok;
    if (stream->HasReadFault()) return eMetaOpResult_Failed;
  }
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// --- SArray --------------------------------------------------------------------------------

// The N elements in place inside the key "SArray"; no count. Stops at the
// first element that does not answer 1.
template <class T, int N>
int32_t SerializeSArray(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  SArray<T, N>& array = *static_cast<SArray<T, N>*>(pObj);
  MetaClassDescription* element = GetTypeDescription<T>();
  MetaOperation op = ElementSerialize(element);
  stream->BeginKey("SArray", 0);
  stream->MarkAsArray();
  int32_t result = eMetaOpResult_Succeeded;
  for (int32_t i = 0; i < N; ++i) {
    const int32_t id = stream->BeginAnonObject(&array.mData[i]);
    result = op(&array.mData[i], element, nullptr, stream);
    stream->EndAnonObject(id);
    if (result != eMetaOpResult_Succeeded) break;
  }
  stream->EndKey("SArray");
  return result;
}

// --- List ----------------------------------------------------------------------------------

// Count, then the elements front to back inside the key "List". Every element
// is read or written, also after a failure; 1 when all answered 1.
template <class T>
int32_t SerializeList(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  List<T>& list = *static_cast<List<T>*>(pObj);
  const int32_t n = SerializeCount(*stream, list.GetNumElements());
  stream->BeginKey("List", 0);
  stream->MarkAsArray();
  bool ok = true;
  if (IsWriting(*stream)) {
    for (T& value : list) {
      const int32_t id = stream->BeginAnonObject(&value);
      MetaClassDescription* element = GetTypeDescription<T>();
      ok = ElementSerialize(element)(&value, element, nullptr, stream) == 1 && ok;
      stream->EndAnonObject(id);
    }
  } else if (n > 0 && !StoredCountFits(*stream, n)) {
    ok = false;
  } else {
    for (int32_t i = 0; i < n; ++i) {
      T& value = list.emplace_back();
      const int32_t id = stream->BeginAnonObject(nullptr);
      MetaClassDescription* element = GetTypeDescription<T>();
      ok = ElementSerialize(element)(&value, element, nullptr, stream) == 1 && ok;
      stream->EndAnonObject(id);
      if (stream->HasReadFault()) {
        ok = false;
        break;
      }
    }
  }
  stream->EndKey("List");
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// --- Set -----------------------------------------------------------------------------------

// Count, then the elements in ascending order inside the key "Set". A read
// element is inserted whatever its read answered (an equal element already
// there leaves the set unchanged).
template <class T, class Less>
int32_t SerializeSet(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  Set<T, Less>& set = *static_cast<Set<T, Less>*>(pObj);
  const int32_t n = SerializeCount(*stream, set.GetNumElements());
  stream->BeginKey("Set", 0);
  stream->MarkAsArray();
  MetaClassDescription* element = GetTypeDescription<T>();
  MetaOperation op = ElementSerialize(element);
  bool ok = true;
  if (IsWriting(*stream)) {
    for (const T& value : set) {
      const int32_t id = stream->BeginAnonObject(const_cast<T*>(&value));
      ok = op(const_cast<T*>(&value), element, nullptr, stream) == 1 && ok;
      stream->EndAnonObject(id);
    }
  } else if (n > 0 && !StoredCountFits(*stream, n)) {
    ok = false;
  } else {
    for (int32_t i = 0; i < n; ++i) {
      const int32_t id = stream->BeginAnonObject(nullptr);
      T value{};
      const int32_t r = op(&value, element, nullptr, stream);
      set.insert(value);
      stream->EndAnonObject(id);
      ok = r == 1 && ok;
      if (stream->HasReadFault()) {
        ok = false;
        break;
      }
    }
  }
  stream->EndKey("Set");
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// --- Map -----------------------------------------------------------------------------------

// Count, then per entry in ascending key order the key and the value, the
// value named after its key. An empty map makes no call but the count.
// Reading merges: a key already held has its value read in place.
template <class K, class V, class Less>
int32_t SerializeMap(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  Map<K, V, Less>& map = *static_cast<Map<K, V, Less>*>(pObj);
  const int32_t n = SerializeCount(*stream, map.GetNumElements());
  if (n <= 0) return eMetaOpResult_Succeeded;
  MetaClassDescription* keyType = GetTypeDescription<K>();
  MetaClassDescription* valueType = GetTypeDescription<V>();
  MetaOperation keyOp = ElementSerialize(keyType);
  MetaOperation valueOp = ElementSerialize(valueType);
  bool ok = true;
  if (IsWriting(*stream)) {
    for (auto& entry : map) {
      const int32_t rk = keyOp(const_cast<K*>(&entry.first), keyType, nullptr, stream);
      const int32_t rv = SerializeNamedValue<K>(*stream, entry.first, valueOp, &entry.second, valueType);
      ok = ok && rk == 1 && rv == 1;
    }
    return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
  }
  if (!StoredCountFits(*stream, n)) return eMetaOpResult_Failed;
  for (int32_t i = 0; i < n; ++i) {
    K key{};
    const int32_t rk = keyOp(&key, keyType, nullptr, stream);
    V& value = map.try_emplace(key).first->second;
    const int32_t rv = SerializeNamedValue<K>(*stream, key, valueOp, &value, valueType);
    ok = ok && rk == 1 && rv == 1;
    if (stream->HasReadFault()) return eMetaOpResult_Failed;
  }
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// --- Post-serialisation --------------------------------------------------------------------

// Id 75 on every element in the family's order; every element is visited;
// 1 when all answered 1. An empty container answers 1 without asking for
// its element type (SArray always has elements).
template <class T>
int32_t PostSerializeDCArray(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  DCArray<T>& array = *static_cast<DCArray<T>*>(pObj);
  if (array.mSize <= 0) return eMetaOpResult_Succeeded;
  MetaClassDescription* element = GetTypeDescription<T>();
  MetaOperation op = ElementPostSerialize(element);
  bool ok = true;
  for (int32_t i = 0; i < array.mSize; ++i) ok = op(&array.mpStorage[i], element, nullptr, pUserData) == 1 && ok;
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

template <class T>
int32_t PostSerializeDArray(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  DArray<T>& array = *static_cast<DArray<T>*>(pObj);
  if (array.mSize <= 0 || !array.mpStorage) return eMetaOpResult_Succeeded;
  MetaClassDescription* element = GetTypeDescription<T>();
  MetaOperation op = ElementPostSerialize(element);
  bool ok = true;
  for (int32_t i = 0; i < array.mSize; ++i) ok = op(&array.mpStorage[i], element, nullptr, pUserData) == 1 && ok;
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

template <class T, int N>
int32_t PostSerializeSArray(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  SArray<T, N>& array = *static_cast<SArray<T, N>*>(pObj);
  MetaClassDescription* element = GetTypeDescription<T>();
  MetaOperation op = ElementPostSerialize(element);
  bool ok = true;
  for (int32_t i = 0; i < N; ++i) ok = op(&array.mData[i], element, nullptr, pUserData) == 1 && ok;
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

template <class T>
int32_t PostSerializeList(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  List<T>& list = *static_cast<List<T>*>(pObj);
  bool ok = true;
  for (T& value : list) {
    MetaClassDescription* element = GetTypeDescription<T>();
    ok = ElementPostSerialize(element)(&value, element, nullptr, pUserData) == 1 && ok;
  }
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

template <class T, class Less>
int32_t PostSerializeSet(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  Set<T, Less>& set = *static_cast<Set<T, Less>*>(pObj);
  if (set.empty()) return eMetaOpResult_Succeeded;
  MetaClassDescription* element = GetTypeDescription<T>();
  MetaOperation op = ElementPostSerialize(element);
  bool ok = true;
  for (const T& value : set) ok = op(const_cast<T*>(&value), element, nullptr, pUserData) == 1 && ok;
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

template <class K, class V, class Less>
int32_t PostSerializeMap(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  Map<K, V, Less>& map = *static_cast<Map<K, V, Less>*>(pObj);
  if (map.empty()) return eMetaOpResult_Succeeded;
  MetaClassDescription* keyType = GetTypeDescription<K>();
  MetaClassDescription* valueType = GetTypeDescription<V>();
  MetaOperation keyOp = ElementPostSerialize(keyType);
  MetaOperation valueOp = ElementPostSerialize(valueType);
  bool ok = true;
  for (auto& entry : map) {
    ok = keyOp(const_cast<K*>(&entry.first), keyType, nullptr, pUserData) == 1 && ok;
    ok = valueOp(&entry.second, valueType, nullptr, pUserData) == 1 && ok;
  }
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

}  // namespace ContainerMeta
