#include "handles/HandleDescriptions.h"

#include <cstdint>

#include "core/Crc.h"
#include "core/String.h"
#include "handles/ObjectCacheManager.h"
#include "meta/Flags.h"
#include "meta/Meta.h"
#include "meta/MetaCrc.h"
#include "meta/MetaStream.h"

namespace {

// The type of a resource text: the registered type of the text after its last '.'.
MetaClassDescription* TypeOfText(const String& text) {
  const uint32_t dot = text.rfind('.');
  if (dot == String::npos) return nullptr;
  return MetaClassDescription::FindByExtension(text.c_str() + dot + 1);
}

bool IsEmptyRecord(const HandleBase& handle) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  return cache && handle.GetHandleObjectInfo() == cache->GetEmptyHandle().GetHandleObjectInfo();
}

// Points the handle at (address, type); 0 when the table refused a real name
// (a record of that name has another type): the handle is then the empty handle.
int32_t Bind(HandleBase* handle, const ResourceAddress& address, MetaClassDescription* type) {
  handle->SetObject(address, type);
  if (address.GetResourceName() != Symbol::EmptySymbol && IsEmptyRecord(*handle)) return eMetaOpResult_Failed;
  return eMetaOpResult_Succeeded;
}

// Reads the target an untyped handle stored: its name Symbol and, after a
// real name, its type's Symbol; streams before version 5 hold the name text,
// whose extension gives the type. False for an empty name. *type is null when
// the stream names no registered type.
bool ReadStoredTarget(MetaStream* stream, ResourceAddress& address, MetaClassDescription*& type) {
  type = nullptr;
  if (stream->GetVersion() >= 5) {
    Symbol name;
    stream->SerializeSymbol(&name);
    if (name == Symbol::EmptySymbol) return false;
    uint64_t typeSymbol = 0;
    stream->SerializeUInt64(&typeSymbol);
    type = MetaClassDescription::FindBySymbol(typeSymbol);
    address = ResourceAddress(name);
    return true;
  }
  String text;
  stream->SerializeString(&text);
  if (text.empty()) return false;
  type = TypeOfText(text);
  address = ResourceAddress(text);
  return true;
}

}  // namespace

namespace HandleMeta {

int32_t ConvertFrom(HandleBase* handle, void* convertFromInfo, MetaClassDescription* requiredType) {
  ConvertFromInfo* info = static_cast<ConvertFromInfo*>(convertFromInfo);
  if (!handle || !info) return eMetaOpResult_Failed;
  MetaClassDescription* sourceType = info->mpFromObjDescription;
  const bool sourceIsHandle = sourceType && sourceType->HasFlags(eMetaClassFlag_Handle);
  if (!requiredType) {
    if (sourceIsHandle) {
      handle->SetHandleObjectInfo(static_cast<const HandleBase*>(info->mpFromObject)->GetHandleObjectInfo());
    } else {
      Meta::ConvertFrom(handle, GetTypeDescription<HandleBase>(), nullptr, info);
    }
    return eMetaOpResult_Succeeded;
  }
  if (sourceType == GetTypeDescription<String>()) {
    handle->Clear();
    return Bind(handle, ResourceAddress(*static_cast<const String*>(info->mpFromObject)), requiredType);
  }
  if (sourceIsHandle) {
    const Symbol name = static_cast<const HandleBase*>(info->mpFromObject)->GetObjectName();
    handle->Clear();
    return Bind(handle, ResourceAddress(name), requiredType);
  }
  return Meta::ConvertFrom(handle, nullptr, nullptr, info);
}

int32_t Equivalence(HandleBase* handle, void* equivalenceInfo) {
  EquivalenceInfo* info = static_cast<EquivalenceInfo*>(equivalenceInfo);
  if (!handle || !info) return eMetaOpResult_Failed;
  info->mbEqual = *handle == *static_cast<const HandleBase*>(info->mpOtherObject);
  return eMetaOpResult_Succeeded;
}

// A text whose extension names no registered type, or names a type other than
// the handle's own, binds nothing: a record is never made without a type, and
// a Handle<T> never refers to an object of another type.
int32_t FromString(HandleBase* handle, const String* text, MetaClassDescription* requiredType) {
  if (!handle) return eMetaOpResult_Failed;
  if (!text || *text == " (empty)") {
    handle->Clear();
    return eMetaOpResult_Succeeded;
  }
  MetaClassDescription* type = TypeOfText(*text);
  if (requiredType) {
    if (type && type != requiredType) {
      handle->Clear();
      return eMetaOpResult_Failed;
    }
    type = requiredType;
  }
  if (!type) {
    handle->Clear();
    return eMetaOpResult_Failed;
  }
  return Bind(handle, ResourceAddress(*text), type);
}

// A target type without a dependant-resource operation of its own answers 2
// (nothing to do); that counts as success, as 2 does wherever results combine.
int32_t LoadDependantResources(HandleBase* handle) {
  HandleObjectInfo* record = handle ? handle->GetHandleObjectInfo() : nullptr;
  if (!record || !record->Load()) return eMetaOpResult_Failed;
  record->ModifyLockCount(1);
  void* object = handle->GetHandleObjectPointer();
  MetaClassDescription* type = record->mpObjectDescription;
  MetaOperation f = type ? type->GetOperationSpecialization(eMetaOp_LoadDependantResources) : nullptr;
  if (!f) f = &DefaultMetaOperation13;
  const int32_t answer = object ? f(object, type, nullptr, nullptr) : eMetaOpResult_Failed;
  record->ModifyLockCount(-1);
  return answer == eMetaOpResult_Succeeded || answer == eMetaOpResult_NotHandled ? eMetaOpResult_Succeeded
                                                                                  : eMetaOpResult_Failed;
}

int32_t AddToCRC32(HandleBase* handle, void* crc32Info) {
  CRC32Info* info = static_cast<CRC32Info*>(crc32Info);
  if (!handle || !info) return eMetaOpResult_Failed;
  if (handle->GetHandleObjectInfo()) {
    const uint64_t name = handle->GetObjectName().GetCRC();
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(name >> (8 * i));
    info->mCrc = CRC32(info->mCrc, bytes, 8);
  }
  return eMetaOpResult_Succeeded;
}

int32_t GetObjectName(HandleBase* handle, String* out) {
  if (!handle || !out) return eMetaOpResult_Failed;
  if (handle->GetHandleObjectInfo()) *out = handle->GetObjectName().AsString();
  return eMetaOpResult_Succeeded;
}

int32_t TouchHandles(HandleBase* handle, const float* priority) {
  HandleObjectInfo* record = handle ? handle->GetHandleObjectInfo() : nullptr;
  if (!record) return eMetaOpResult_Failed;
  record->SetPriority(priority ? *priority : 0.0f);
  return eMetaOpResult_Succeeded;
}

int32_t SerializeUntyped(HandleBase* handle, MetaStream* stream) {
  if (!handle || !stream) return eMetaOpResult_Failed;
  if (stream->GetMode() == MetaStream::eMode_Write) {
    MetaClassDescription* type = handle->GetTypeDescription();
    Symbol name = type ? handle->GetObjectName() : Symbol::EmptySymbol;
    stream->SerializeSymbol(&name);
    if (name != Symbol::EmptySymbol) {
      uint64_t typeSymbol = type->mHash.GetCRC();
      stream->SerializeUInt64(&typeSymbol);
    }
    return eMetaOpResult_Succeeded;
  }
  ResourceAddress address;
  MetaClassDescription* type = nullptr;
  if (!ReadStoredTarget(stream, address, type)) {
    // An empty name is an empty handle: one read into a live object does not
    // keep the target it had.
    handle->Clear();
    return eMetaOpResult_Succeeded;
  }
  if (type) {
    handle->SetObject(address, type);
  } else {
    handle->Clear();  // an unregistered type: no record is made without a type
  }
  return eMetaOpResult_Succeeded;
}

int32_t SerializeTyped(HandleBase* handle, MetaStream* stream, MetaClassDescription* type) {
  if (!handle || !stream) return eMetaOpResult_Failed;
  if (stream->GetMode() == MetaStream::eMode_Write) {
    Symbol name = handle->GetObjectName();
    stream->SerializeSymbol(&name);
    return eMetaOpResult_Succeeded;
  }
  Symbol name;
  if (stream->GetVersion() >= 5 || stream->GetStreamType() == 1) {
    stream->SerializeSymbol(&name);
  } else {
    String text;
    stream->SerializeString(&text);
    if (!text.empty()) name = Symbol(text);
  }
  // A name cut short by the end of the data is not a name: the read failed.
  if (stream->HasReadFault()) return eMetaOpResult_Failed;
  if (name != Symbol::EmptySymbol) {
    handle->SetObject(ResourceAddress(name), type);
  } else {
    handle->Clear();  // an empty name: no target, whatever the handle held before
  }
  return eMetaOpResult_Succeeded;
}

int32_t OpConvertFrom(void* o, MetaClassDescription*, MetaMemberDescription*, void* u) {
  return ConvertFrom(static_cast<HandleBase*>(o), u, nullptr);
}
int32_t OpEquivalence(void* o, MetaClassDescription*, MetaMemberDescription*, void* u) {
  return Equivalence(static_cast<HandleBase*>(o), u);
}
int32_t OpFromString(void* o, MetaClassDescription*, MetaMemberDescription*, void* u) {
  return FromString(static_cast<HandleBase*>(o), static_cast<const String*>(u), nullptr);
}
int32_t OpLoadDependantResources(void* o, MetaClassDescription*, MetaMemberDescription*, void*) {
  return LoadDependantResources(static_cast<HandleBase*>(o));
}
int32_t OpAddToCRC32(void* o, MetaClassDescription*, MetaMemberDescription*, void* u) {
  return AddToCRC32(static_cast<HandleBase*>(o), u);
}
int32_t OpGetObjectName(void* o, MetaClassDescription*, MetaMemberDescription*, void* u) {
  return GetObjectName(static_cast<HandleBase*>(o), static_cast<String*>(u));
}
int32_t OpTouchHandles(void* o, MetaClassDescription*, MetaMemberDescription*, void* u) {
  return TouchHandles(static_cast<HandleBase*>(o), static_cast<const float*>(u));
}
int32_t OpSerialize(void* o, MetaClassDescription*, MetaMemberDescription*, void* u) {
  return SerializeUntyped(static_cast<HandleBase*>(o), static_cast<MetaStream*>(u));
}

// --- HandleLock<T> ----------------------------------------------------------------------------

void RetargetLock(HandleBase* lock, HandleObjectInfo* target) {
  HandleObjectInfo* old = lock->GetHandleObjectInfo();
  if (target) target->ModifyLockCount(1);
  if (old) old->ModifyLockCount(-1);  // the handle still refers to old here
  lock->SetHandleObjectInfo(target);
}

// A lock binds only to a record of its own type, as Handle<T> does: a stream
// that names another type (or none the engine knows) must not make Get()
// cast a record of another type. Such a read fails, is reported on the
// stream, and leaves the lock unbound. A lock that is already bound when it
// is read keeps its old record referenced (and locked) until the record it
// ends with is locked, so it always holds exactly one lock on its target;
// an empty name leaves it unbound and its old target unlocked.
int32_t LockSerialize(HandleBase* lock, MetaStream* stream, MetaClassDescription* lockType) {
  if (!lock || !stream) return eMetaOpResult_Failed;
  if (stream->GetMode() != MetaStream::eMode_Read) {
    SerializeUntyped(lock, stream);
    return eMetaOpResult_Succeeded;
  }
  ResourceAddress address;
  MetaClassDescription* named = nullptr;
  if (!ReadStoredTarget(stream, address, named)) {
    RetargetLock(lock, nullptr);  // empty: the lock lets its old target go
    return eMetaOpResult_Succeeded;
  }
  HandleBase target;
  int32_t answer = eMetaOpResult_Failed;
  if (named != lockType || !lockType) {
    stream->AddError(0, String::Format("A locking handle of %s names a resource of type %s",
                                       lockType ? lockType->GetTypeName().c_str() : "?",
                                       named ? named->GetTypeName().c_str() : "unknown"));
  } else {
    answer = Bind(&target, address, lockType);
    if (!Meta::IsSuccess(answer)) {
      target.Clear();
      stream->AddError(0, String::Format("A locking handle of %s names a resource of another type",
                                         lockType->GetTypeName().c_str()));
    }
  }
  RetargetLock(lock, target.GetHandleObjectInfo());
  return answer;
}

int32_t LockToString(HandleBase* lock, String* out) {
  if (!lock) return eMetaOpResult_Failed;
  if (out) *out = lock->GetObjectName().AsString();
  return eMetaOpResult_Succeeded;
}

// The type is always the lock's own: the extension is not looked at and
// " (empty)" is a name like any other.
int32_t LockFromString(HandleBase* lock, const String* text, MetaClassDescription* type) {
  if (!lock || !text) return eMetaOpResult_Failed;
  const ResourceAddress address(*text);
  HandleBase target;
  const int32_t answer = Bind(&target, address, type);
  RetargetLock(lock, target.GetHandleObjectInfo());
  return answer;
}

int32_t LockConvertFrom(HandleBase* lock, MetaClassDescription* lockType, MetaMemberDescription* context,
                        void* convertFromInfo, MetaClassDescription* type, MetaClassDescription* handleType) {
  ConvertFromInfo* info = static_cast<ConvertFromInfo*>(convertFromInfo);
  if (!lock || !info) return eMetaOpResult_Failed;
  MetaClassDescription* sourceType = info->mpFromObjDescription;
  if (sourceType == GetTypeDescription<String>()) {
    return LockFromString(lock, static_cast<const String*>(info->mpFromObject), type);
  }
  if (sourceType == handleType && info->mpFromObject) {
    RetargetLock(lock, static_cast<const HandleBase*>(info->mpFromObject)->GetHandleObjectInfo());
    return eMetaOpResult_Succeeded;
  }
  return Meta::ConvertFrom(lock, lockType, context, info);
}

int32_t OpLockToString(void* o, MetaClassDescription*, MetaMemberDescription*, void* u) {
  return LockToString(static_cast<HandleBase*>(o), static_cast<String*>(u));
}

void BuildLockDescription(MetaClassDescription& d, MetaOperationDescription (&records)[6], MetaOperation serialize,
                          MetaOperation fromString, MetaOperation convertFrom) {
  d.AddFlags(eMetaClassFlag_Mark4);
  d.mpFirstMember = nullptr;
  MetaOperationList ops(d, records);
  ops.Add(eMetaOp_Serialize, serialize);
  ops.Add(eMetaOp_AddToCRC32, &OpAddToCRC32);
  ops.Add(eMetaOp_ToString, &OpLockToString);
  ops.Add(eMetaOp_FromString, fromString);
  ops.Add(eMetaOp_Equivalence, &OpEquivalence);
  ops.Add(eMetaOp_ConvertFrom, convertFrom);
}

void BuildTypedHandleDescription(MetaClassDescription& d, MetaMemberDescription& baseMember,
                                 MetaOperationDescription (&records)[9], MetaOperation serialize,
                                 MetaOperation convertFrom, MetaOperation fromString,
                                 MetaOperation createComputedValue) {
  d.AddFlags(eMetaClassFlag_Handle | eMetaClassFlag_Mark4);
  baseMember = MetaMemberDescription{};
  baseMember.mpName = "Baseclass_HandleBase";
  baseMember.mOffset = 0;  // Handle<T> adds nothing to HandleBase
  baseMember.mFlags = eMetaMemberFlag_BaseClass;
  baseMember.mpHostClass = &d;
  baseMember.mpMemberDesc = GetTypeDescription<HandleBase>();
  d.mpFirstMember = &baseMember;
  MetaOperationList ops(d, records);
  ops.Add(eMetaOp_Serialize, serialize);
  ops.Add(eMetaOp_AddToCRC32, &OpAddToCRC32);
  ops.Add(eMetaOp_Equivalence, &OpEquivalence);
  ops.Add(eMetaOp_ConvertFrom, convertFrom);
  ops.Add(eMetaOp_LoadDependantResources, &OpLoadDependantResources);
  ops.Add(eMetaOp_GetObjectName, &OpGetObjectName);
  ops.Add(eMetaOp_CreateComputedValue, createComputedValue);
  ops.Add(eMetaOp_FromString, fromString);
  ops.Add(eMetaOp_TouchHandles, &OpTouchHandles);
}

}  // namespace HandleMeta

void MetaBuilder<HandleBase>::BuildTypeDescription(MetaClassDescription& d) {
  // Marked a handle although its own entry has no flags: an untyped handle
  // value is then copied, compared and stored as every typed handle is.
  d.AddFlags(eMetaClassFlag_Handle);
  static MetaOperationDescription sOps[8];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_ConvertFrom, &HandleMeta::OpConvertFrom);
  ops.Add(eMetaOp_Equivalence, &HandleMeta::OpEquivalence);
  ops.Add(eMetaOp_FromString, &HandleMeta::OpFromString);
  ops.Add(eMetaOp_LoadDependantResources, &HandleMeta::OpLoadDependantResources);
  ops.Add(eMetaOp_AddToCRC32, &HandleMeta::OpAddToCRC32);
  ops.Add(eMetaOp_GetObjectName, &HandleMeta::OpGetObjectName);
  ops.Add(eMetaOp_TouchHandles, &HandleMeta::OpTouchHandles);
  ops.Add(eMetaOp_Serialize, &HandleMeta::OpSerialize);
}

namespace {

int32_t RecordScriptObjectCreated(void* o, MetaClassDescription*, MetaMemberDescription*, void*) {
  HandleObjectInfo* record = static_cast<HandleObjectInfo*>(o);
  ++record->mScriptObjectCount;
  record->ModifyHandleCount(1);
  return eMetaOpResult_Succeeded;
}

int32_t RecordScriptObjectReleased(void* o, MetaClassDescription*, MetaMemberDescription*, void*) {
  HandleObjectInfo* record = static_cast<HandleObjectInfo*>(o);
  --record->mScriptObjectCount;
  record->ModifyHandleCount(-1);
  return eMetaOpResult_Succeeded;
}

int32_t RecordToString(void* o, MetaClassDescription*, MetaMemberDescription*, void* u) {
  if (u) *static_cast<String*>(u) = static_cast<HandleObjectInfo*>(o)->mObjectName.AsString();
  return eMetaOpResult_Succeeded;
}

int32_t RecordGetObjectName(void* o, MetaClassDescription*, MetaMemberDescription*, void* u) {
  if (u) {
    String text("Cached Object: ");
    text.append(static_cast<HandleObjectInfo*>(o)->mObjectName.AsString());
    *static_cast<String*>(u) = text;
  }
  return eMetaOpResult_Succeeded;
}

}  // namespace

void MetaBuilder<HandleObjectInfo>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<HandleObjectInfo> members(d, sMembers);
  members.Add("mObjectName", &HandleObjectInfo::mObjectName);
  members.AddAs<Flags>("mFlags", &HandleObjectInfo::mFlags);  // the load-state bits, described as Flags
  static MetaOperationDescription sOps[4];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_ScriptObjectCreated, &RecordScriptObjectCreated);
  ops.Add(eMetaOp_ScriptObjectReleased, &RecordScriptObjectReleased);
  ops.Add(eMetaOp_ToString, &RecordToString);
  ops.Add(eMetaOp_GetObjectName, &RecordGetObjectName);
}
