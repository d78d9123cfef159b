// The type descriptions of the handle types: HandleBase, every Handle<T>, and
// the HandleObjectInfo record, with their meta-operations.
//
// HandleBase carries the operations that act on a handle's target:
// serialisation as the target's name and type (74), conversion (6), equality
// (9), reading from text (10), dependent loading (13), checksum (15), name
// text (24) and touching (54). Each Handle<T> (flags 0x20004, base member
// "Baseclass_HandleBase") installs the same bodies through thin per-T entries
// that pass T's description, plus its own serialise, convert and
// computed-value operations. A Handle<T> bound by text or by another handle
// only ever refers to a record of type T: a name already used by another type
// leaves the handle at the empty handle and the operation answers 0.
//
// Every HandleLock<T> (flag 0x4 only: it is not flagged as a handle type; no
// members) installs 74, 15, 23, 10, 9, 6 in that order. 74 is the untyped
// handle serialisation (name and type Symbols), but a read binds only to a
// target of T (another type fails the read); after a read the lock holds
// one lock, on the target the handle ends with; 23 writes the target name's
// decimal text; 10 and 6
// bind a temporary Handle<T> and move the lock to its target. Its object
// operations are HandleLock<T>'s own constructors and destructor (a copy
// takes one more lock, destruction drops it).
//
// Include this header wherever a Handle<T> is described (a member of a
// described type, a property-set value); T must itself be described.
// Threads: as every description (built once under its getter lock).
#pragma once

#include "handles/ComputedValueHandle.h"
#include "handles/Handle.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"

class MetaStream;

template <> struct MetaTypeName<HandleBase> { static constexpr MetaName kName{"HandleBase"}; };
template <> struct MetaTypeName<HandleObjectInfo> { static constexpr MetaName kName{"HandleObjectInfo"}; };
template <class T> struct MetaTypeName<Handle<T>> { static constexpr auto kName = MetaTemplateName<T>("Handle"); };
template <class T> struct MetaTypeName<HandleLock<T>> {
  static constexpr auto kName = MetaTemplateName<T>("HandleLock");
};

// The shared bodies. requiredType is T's description for a Handle<T>, null for
// HandleBase (any type).
namespace HandleMeta {
int32_t ConvertFrom(HandleBase* handle, void* convertFromInfo, MetaClassDescription* requiredType);
int32_t Equivalence(HandleBase* handle, void* equivalenceInfo);
int32_t FromString(HandleBase* handle, const String* text, MetaClassDescription* requiredType);
int32_t LoadDependantResources(HandleBase* handle);
int32_t AddToCRC32(HandleBase* handle, void* crc32Info);
int32_t GetObjectName(HandleBase* handle, String* out);
int32_t TouchHandles(HandleBase* handle, const float* priority);
int32_t SerializeUntyped(HandleBase* handle, MetaStream* stream);
int32_t SerializeTyped(HandleBase* handle, MetaStream* stream, MetaClassDescription* type);

// The registered entries (the MetaOperation signature).
int32_t OpConvertFrom(void*, MetaClassDescription*, MetaMemberDescription*, void*);
int32_t OpEquivalence(void*, MetaClassDescription*, MetaMemberDescription*, void*);
int32_t OpFromString(void*, MetaClassDescription*, MetaMemberDescription*, void*);
int32_t OpLoadDependantResources(void*, MetaClassDescription*, MetaMemberDescription*, void*);
int32_t OpAddToCRC32(void*, MetaClassDescription*, MetaMemberDescription*, void*);
int32_t OpGetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*);
int32_t OpTouchHandles(void*, MetaClassDescription*, MetaMemberDescription*, void*);
int32_t OpSerialize(void*, MetaClassDescription*, MetaMemberDescription*, void*);

template <class T>
int32_t OpTypedSerialize(void* o, MetaClassDescription*, MetaMemberDescription*, void* stream) {
  return SerializeTyped(static_cast<HandleBase*>(o), static_cast<MetaStream*>(stream), GetTypeDescription<T>());
}
template <class T>
int32_t OpTypedConvertFrom(void* o, MetaClassDescription*, MetaMemberDescription*, void* info) {
  return ConvertFrom(static_cast<HandleBase*>(o), info, GetTypeDescription<T>());
}
template <class T>
int32_t OpTypedFromString(void* o, MetaClassDescription*, MetaMemberDescription*, void* text) {
  return FromString(static_cast<HandleBase*>(o), static_cast<const String*>(text), GetTypeDescription<T>());
}

// --- HandleLock<T> ----------------------------------------------------------------------------
// Bodies shared by every HandleLock<T>; `lock` is the lock's HandleBase part.

// Points the lock at target (may be null): the new target is locked before the
// old one is unlocked and released, as HandleLock<T>::operator= does.
void RetargetLock(HandleBase* lock, HandleObjectInfo* target);
// 74: the untyped handle serialisation; reading binds only to a target of
// lockType and leaves exactly one lock on the target the handle ends with
// (none when it ends empty). Answers 1; reading a target of another type (or
// of none known) answers 0, reports on the stream and leaves the lock unbound.
int32_t LockSerialize(HandleBase* lock, MetaStream* stream, MetaClassDescription* lockType);
// 23: the decimal text of the target's name Symbol ("0" for an unbound lock). Answers 1.
int32_t LockToString(HandleBase* lock, String* out);
// 10: the text as a resource address of `type`; the lock moves there. 1, or 0
// when the name is already used by another type (the lock is then on the
// empty handle).
int32_t LockFromString(HandleBase* lock, const String* text, MetaClassDescription* type);
// 6: from a String (as 10) or from a handle of handleType (the lock moves to
// its target); any other source goes to Meta::ConvertFrom, whose answer it is.
int32_t LockConvertFrom(HandleBase* lock, MetaClassDescription* lockType, MetaMemberDescription* context,
                        void* convertFromInfo, MetaClassDescription* type, MetaClassDescription* handleType);

int32_t OpLockToString(void*, MetaClassDescription*, MetaMemberDescription*, void*);

template <class T>
int32_t OpLockSerialize(void* o, MetaClassDescription*, MetaMemberDescription*, void* stream) {
  return LockSerialize(static_cast<HandleBase*>(o), static_cast<MetaStream*>(stream), GetTypeDescription<T>());
}
template <class T>
int32_t OpLockFromString(void* o, MetaClassDescription*, MetaMemberDescription*, void* text) {
  return LockFromString(static_cast<HandleBase*>(o), static_cast<const String*>(text), GetTypeDescription<T>());
}
template <class T>
int32_t OpLockConvertFrom(void* o, MetaClassDescription* d, MetaMemberDescription* m, void* info) {
  return LockConvertFrom(static_cast<HandleBase*>(o), d, m, info, GetTypeDescription<T>(),
                         GetTypeDescription<Handle<T>>());
}

// Flag 0x4, no members, the six operations in their order.
void BuildLockDescription(MetaClassDescription& d, MetaOperationDescription (&records)[6], MetaOperation serialize,
                          MetaOperation fromString, MetaOperation convertFrom);

// Links the base member and installs the operations shared by every Handle<T>.
void BuildTypedHandleDescription(MetaClassDescription& d, MetaMemberDescription& baseMember,
                                 MetaOperationDescription (&records)[9], MetaOperation serialize,
                                 MetaOperation convertFrom, MetaOperation fromString,
                                 MetaOperation createComputedValue);
}  // namespace HandleMeta

// Flag 0x20000; the operations listed above.
template <> struct MetaBuilder<HandleBase> { static void BuildTypeDescription(MetaClassDescription& d); };

// Members "mObjectName" and "mFlags"; ids 18, 19, 23, 24. Records are never
// made through the description.
template <> struct MetaBuilder<HandleObjectInfo> {
  static constexpr const MetaObjectOperations* kObjectOperations = nullptr;
  static void BuildTypeDescription(MetaClassDescription& d);
};

template <class T> struct MetaBuilder<Handle<T>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sBase[1];
    static MetaOperationDescription sOps[9];
    HandleMeta::BuildTypedHandleDescription(d, sBase[0], sOps, &HandleMeta::OpTypedSerialize<T>,
                                            &HandleMeta::OpTypedConvertFrom<T>, &HandleMeta::OpTypedFromString<T>,
                                            &CreateComputedValueForHandle<T>);
  }
};

template <class T> struct MetaBuilder<HandleLock<T>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaOperationDescription sOps[6];
    HandleMeta::BuildLockDescription(d, sOps, &HandleMeta::OpLockSerialize<T>, &HandleMeta::OpLockFromString<T>,
                                     &HandleMeta::OpLockConvertFrom<T>);
  }
};
