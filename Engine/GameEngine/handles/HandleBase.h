// HandleBase: how the engine refers to a named object. One word: a pointer to
// the object's HandleObjectInfo record, or null.
//
// Copying a handle adds a reference to the record; reaching the object through
// a handle stamps the record as used and loads the object when it is not in
// memory. The null handle (no record) and the empty handle (the shared empty
// record that lookups answer when they find nothing) both have the empty name
// and never yield an object; only the null handle has no record.
//
// Ownership: a non-null handle owns one reference on its record. The record,
// not the handle, carries the object and its load state.
// Threads: reference counting is atomic, so handles may be copied and
// destroyed on any thread; one handle object is used by one thread at a time.
// Loading through GetHandleObjectPointer belongs to the main thread; other
// threads use HandleObjectInfo::RequestLoad. Nothing here throws.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "handles/HandleObjectInfo.h"
#include "handles/Ptr.h"
#include "resources/ResourceAddress.h"

class MetaClassDescription;
class ResourceConcreteLocation;

class HandleBase {
 public:
  static const HandleBase kNullHandle;                    // the static null handle (assigned to reset a handle)

  HandleBase() = default;                                 // null
  explicit HandleBase(HandleObjectInfo* info);            // refers to the record (+1 when not null)
  HandleBase(const HandleBase& other);                    // +1 on the other's record
  HandleBase(HandleBase&& other) noexcept : mpHandleObjectInfo(other.mpHandleObjectInfo) {
    other.mpHandleObjectInfo = nullptr;
  }
  ~HandleBase() { Clear(); }
  HandleBase& operator=(const HandleBase& other);         // +1 new, then -1 old (self-assignment safe)
  HandleBase& operator=(HandleBase&& other) noexcept;     // takes the other's reference

  void Copy(const HandleBase& other) { *this = other; }   // the same as assignment
  void SetHandleObjectInfo(HandleObjectInfo* info);       // +1 new, then -1 old
  void Clear();                                           // null first, then -1 on the old record
  // The table's record for the address and type, found or created; the empty handle when the
  // table refuses (empty name, a record of another type); null before the table exists.
  void SetObject(const ResourceAddress& address, MetaClassDescription* type);
  // A handle for the address and type through the object cache (empty handle when refused).
  static HandleBase CreateForAddress(const ResourceAddress& address, MetaClassDescription* type);

  HandleObjectInfo* GetHandleObjectInfo() const { return mpHandleObjectInfo; }  // the record or null
  Symbol GetObjectName() const;                           // the record's name, or the empty Symbol
  MetaClassDescription* GetTypeDescription() const;       // the record's type, or null
  inline void* GetHandleObjectPointer() const;            // the object, loaded on demand; or null
  bool IsLoaded() const { return GetHandleObjectPointer() != nullptr; }  // the same steps
  bool IsLoadedFlag() const;                              // flag 0x4000; never loads
  bool HasGeneratedName() const;                          // flag 0x2000000
  bool CanUnload() const;                                 // an eviction candidate now
  bool SaveObject();                                      // HandleObjectInfo::Save; false when null
  bool Reload();                                          // HandleObjectInfo::Reload; false when null
  Ptr<ResourceConcreteLocation> GetLocation() const;      // the record's location, or null
  ResourceAddress GetResourceAddress() const;             // or the empty address
  bool IsNull() const { return mpHandleObjectInfo == nullptr; }  // no record at all
  bool HasObjectName() const { return GetObjectName() != Symbol::EmptySymbol; }  // neither null nor empty

  bool operator==(const HandleBase& other) const;         // same object, else same record
  bool operator!=(const HandleBase& other) const { return !(*this == other); }
  bool operator<(const HandleBase& other) const {         // by name, unsigned
    return GetObjectName().GetCRC() < other.GetObjectName().GetCRC();
  }

 protected:
  static void* LoadAndGetObject(HandleObjectInfo* info);  // the slow path of GetHandleObjectPointer

  HandleObjectInfo* mpHandleObjectInfo = nullptr;
};

// Reaching a loaded object costs a null test, one store and one test.
inline void* HandleBase::GetHandleObjectPointer() const {
  HandleObjectInfo* info = mpHandleObjectInfo;
  if (!info) return nullptr;
  info->mLastUsedFrame = FrameCounters::GetEngineFrameNumber();
  if (info->mpObject) return info->mpObject;
  return LoadAndGetObject(info);
}
