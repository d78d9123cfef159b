#include "meta/MetaSerialize.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <typeinfo>

#include "core/MainHeap.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"

namespace {

bool IsSerializable(const MetaMemberDescription* m) {
  return m->mpMemberDesc && !(m->mFlags & eMetaMemberFlag_NotSerialized) &&
         !m->mpMemberDesc->HasFlags(eMetaClassFlag_NotSerialized);
}

std::atomic_ref<MetaSerializeAccel*> AccelField(MetaClassDescription* d) {
  return std::atomic_ref<MetaSerializeAccel*>(d->mpSerializeAccel);
}

MetaOperation SerializeFunctionOf(MetaClassDescription* type) {
  MetaOperation f = type->GetOperationSpecialization(eMetaOp_Serialize);
  return f ? f : &Meta::SerializeMembers;
}

MetaOperation PostSerializeFunctionOf(MetaClassDescription* type) {
  MetaOperation f = type->GetOperationSpecialization(eMetaOp_PostSerialize);
  return f ? f : &Meta::PostSerializeMembers;
}

// Begins the object's key on the stream and ends it on every exit: named by
// the member it was reached through, else an anonymous object. The binary
// stream ignores keys; the JSON stream nests by them.
class KeyScope {
 public:
  KeyScope(MetaStream* stream, MetaMemberDescription* member)
      : mpStream(stream), mpName(member ? member->mpName : nullptr) {
    if (mpName) {
      mpStream->BeginKey(mpName, 0);
    } else {
      mToken = mpStream->BeginAnonObject(nullptr);
    }
  }
  ~KeyScope() {
    if (mpName) {
      mpStream->EndKey(mpName);
    } else {
      mpStream->EndAnonObject(mToken);
    }
  }
  KeyScope(const KeyScope&) = delete;
  KeyScope& operator=(const KeyScope&) = delete;

 private:
  MetaStream* mpStream;
  const char* mpName;
  int32_t mToken = 0;
};

// Folds one member's result into the walk's state: 2 counts as success; 3 is
// remembered apart from 0 so the caller can tell a lack of memory from bad data.
void Combine(int32_t result, bool& allOk, bool& outOfMemory) {
  if (Meta::IsSuccess(result)) return;
  allOk = false;
  if (result == eMetaOpResult_OutOfMemory) outOfMemory = true;
}

int32_t DirectPath(void* o, MetaClassDescription* d, MetaStream* s) {
  bool outOfMemory = false;
  // The published array is taken without a call; the first walk builds it.
  MetaSerializeAccel* accel = AccelField(d).load(std::memory_order_acquire);
  if (!accel) accel = BuildSerializeAccel(d, &outOfMemory);
  // Without the array nothing could be walked: that is not "no members".
  if (!accel) return outOfMemory ? eMetaOpResult_OutOfMemory : eMetaOpResult_Succeeded;
  char* base = static_cast<char*>(o);
  // The binary stream ignores keys, and its own block calls need no dispatch.
  // Streams derived from it (JSON, recording) may mean something by every
  // call, so only a stream of exactly this kind takes the short walk.
  if (typeid(*s) == typeid(MetaStream)) {
    for (; accel->mpMember; ++accel) {
      if (accel->mbBlock) s->MetaStream::BeginBlock();
      const int32_t r = accel->mpSerialize(base + accel->mOffset, accel->mpType, accel->mpMember, s);
      if (accel->mbBlock) s->MetaStream::EndBlock();
      if (!Meta::IsSuccess(r)) return r;
    }
    return eMetaOpResult_Succeeded;
  }
  for (; accel->mpMember; ++accel) {
    MetaMemberDescription* n = accel->mpMember;
    MetaClassDescription* t = n->mpMemberDesc;
    const bool block = !t->HasFlags(eMetaClassFlag_NoBlock) && !(n->mFlags & eMetaMemberFlag_NoBlock);
    if (block) s->BeginBlock();
    s->BeginKey(n->mpName, 0);
    const int32_t r = accel->mpSerialize(base + n->mOffset, t, n, s);
    s->EndKey(n->mpName);
    if (block) s->EndBlock();
    // A member with nothing to do (2) must not stop the walk: the members
    // after it would be lost on writing and misread on reading.
    if (!Meta::IsSuccess(r)) return r;
  }
  return eMetaOpResult_Succeeded;
}

// A stored member that the running type does not take. The stand-in record
// offered to the stream's member handler carries the stored name, the stored
// type (when registered) and the stored block flag.
void DropStoredMember(MetaClassDescription* host, const SerializedVersionInfo::MemberDesc& k,
                      MetaClassDescription* storedType, MetaStream* s) {
  if (k.mbBlocked) s->BeginBlock();
  MetaMemberDescription standIn;
  standIn.mpName = k.mName.c_str();
  standIn.mFlags = k.mbBlocked ? 0u : static_cast<uint32_t>(eMetaMemberFlag_NoBlock);
  standIn.mpHostClass = host;
  standIn.mpMemberDesc = storedType;
  if (s->CallMemberHandler(&standIn)) {
    if (k.mbBlocked) s->EndBlock();
    return;
  }
  if (k.mbBlocked) {
    s->SkipToEndOfBlock();
    s->EndBlock();
    return;
  }
  if (storedType) {
    if (void* temporary = storedType->New()) {
      Meta::PerformSerialize(temporary, storedType, nullptr, s);  // the value is dropped: result ignored
      storedType->Delete(temporary);
      return;
    }
  }
  // The recorded size comes from a version file: a negative one would move
  // the reader backwards. Skipping past the section's end stops at the end.
  if (k.mSize < 0) {
    s->AddError(0, String::Format("Member \"%s\" has the invalid stored size %d", k.mName.c_str(), k.mSize));
    return;
  }
  s->Advance(k.mSize);
}

int32_t RemappingPath(void* o, MetaClassDescription* d, MetaStream* s, uint64_t storedType, uint32_t storedCrc) {
  SerializedVersionInfo* v = LoadSerializedVersionInfo(storedType, storedCrc);
  if (!v) return eMetaOpResult_Failed;
  bool allOk = true;
  bool outOfMemory = false;
  char* base = static_cast<char*>(o);
  for (const SerializedVersionInfo::MemberDesc& k : v->mMembers) {
    MetaMemberDescription* n = d->GetMemberDescription(k.mName);
    MetaClassDescription* t = n ? n->mpMemberDesc : nullptr;
    MetaClassDescription* u = k.mTypeSymbolCrc != 0 ? MetaClassDescription::FindBySymbol(k.mTypeSymbolCrc) : nullptr;
    if (!n || !t || !IsSerializable(n)) {
      DropStoredMember(d, k, u, s);
      continue;
    }
    if (t->mHash.GetCRC() == k.mTypeSymbolCrc) {
      if (k.mbBlocked) s->BeginBlock();
      Combine(Meta::PerformSerialize(base + n->mOffset, t, n, s), allOk, outOfMemory);
      if (k.mbBlocked) s->EndBlock();
      continue;
    }
    if (!u) {
      s->AddError(1, String::Format("While serializing and remapping \"%s\", the type \"%s\" of member \"%s\" had no "
                                    "meta description available.\n\nThis type needs to be \"primed\", attempting to "
                                    "skip the member for now.",
                                    Symbol(s->GetName()).AsString().c_str(), Symbol(k.mTypeSymbolCrc).AsString().c_str(),
                                    k.mName.c_str()));
      DropStoredMember(d, k, nullptr, s);
      continue;
    }
    void* temporary = u->New();
    if (!temporary) {
      // The old value cannot be read, so the member keeps its value and the
      // stored bytes are skipped.
      Combine(eMetaOpResult_OutOfMemory, allOk, outOfMemory);
      DropStoredMember(d, k, nullptr, s);
      continue;
    }
    if (k.mbBlocked) s->BeginBlock();
    const int32_t r1 = Meta::PerformSerialize(temporary, u, nullptr, s);
    const int32_t r2 = Meta::ConvertValue(base + n->mOffset, t, temporary, u);
    Combine(r1, allOk, outOfMemory);
    if (r2 != eMetaOpResult_Succeeded) allOk = false;
    u->Delete(temporary);
    if (k.mbBlocked) s->EndBlock();
    s->SetFlags(MetaStream::eStreamFlag_MembersConverted);
  }
  if (allOk) return eMetaOpResult_Succeeded;
  return outOfMemory ? eMetaOpResult_OutOfMemory : eMetaOpResult_Failed;
}

// --- Intrinsic Serialize operations ------------------------------------------------------------

template <class T, void (MetaStream::*Operation)(T*)>
int32_t SerializeIntrinsic(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!stream || !pObj) return eMetaOpResult_Failed;
  (stream->*Operation)(static_cast<T*>(pObj));
  return eMetaOpResult_Succeeded;
}

template <class T, void (MetaStream::*Operation)(T*)>
void InstallIntrinsic() {
  InstallMetaOperation<T, eMetaOp_Serialize>(&SerializeIntrinsic<T, Operation>);
}

}  // namespace

MetaSerializeAccel* BuildSerializeAccel(MetaClassDescription* d, bool* pOutOfMemory) {
  if (pOutOfMemory) *pOutOfMemory = false;
  if (!d) return nullptr;
  if (MetaSerializeAccel* published = AccelField(d).load(std::memory_order_acquire)) return published;
  size_t count = 0;
  for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) {
    if (IsSerializable(m)) ++count;
  }
  if (count == 0) return nullptr;
  MetaSerializeAccel* array = nullptr;
  if (count < SIZE_MAX / sizeof(MetaSerializeAccel) - 1) {
    array = static_cast<MetaSerializeAccel*>(
        MainHeap::Alloc((count + 1) * sizeof(MetaSerializeAccel), alignof(MetaSerializeAccel)));
  }
  if (!array) {
    if (pOutOfMemory) *pOutOfMemory = true;
    return nullptr;
  }
  size_t i = 0;
  for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) {
    if (!IsSerializable(m)) continue;
    array[i].mpSerialize = SerializeFunctionOf(m->mpMemberDesc);
    array[i].mpPostSerialize = PostSerializeFunctionOf(m->mpMemberDesc);
    array[i].mpMember = m;
    array[i].mpType = m->mpMemberDesc;
    array[i].mOffset = m->mOffset;
    array[i].mbBlock = !m->mpMemberDesc->HasFlags(eMetaClassFlag_NoBlock) && !(m->mFlags & eMetaMemberFlag_NoBlock);
    ++i;
  }
  array[i] = MetaSerializeAccel{};
  MetaSerializeAccel* expected = nullptr;
  if (!AccelField(d).compare_exchange_strong(expected, array, std::memory_order_acq_rel)) {
    MainHeap::Free(array);
    return expected;
  }
  return array;
}

namespace Meta {

int32_t SerializeMembers(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  MetaStream* s = static_cast<MetaStream*>(pUserData);
  if (!d || !s) return eMetaOpResult_Failed;
  if (d->HasFlags(eMetaClassFlag_NotSerialized) || (m && (m->mFlags & eMetaMemberFlag_NotSerialized))) {
    return eMetaOpResult_NotHandled;
  }
  // The binary stream ignores keys: only the streams derived from it get them.
  std::optional<KeyScope> scope;
  if (typeid(*s) != typeid(MetaStream)) scope.emplace(s, m);
  if (s->GetMode() == MetaStream::eMode_Write) {
    if (SerializedVersionInfo* current = GetSerializedVersionInfo(d)) s->AddVersionInfo(*current);
    return DirectPath(pObj, d, s);
  }
  if (s->GetFlags() & MetaStream::eStreamFlag_VersionsMatch) return DirectPath(pObj, d, s);
  const MetaVersionInfo* entry = s->GetVersionInfo(d);
  if (!entry) return eMetaOpResult_Failed;
  // Copied: the table may move while members are read.
  const uint64_t storedType = entry->mTypeSymbolCrc;
  const uint32_t storedCrc = entry->mVersionCrc;
  SerializedVersionInfo* current = GetSerializedVersionInfo(d);
  if (current && current->mVersionCrc == storedCrc) return DirectPath(pObj, d, s);
  return RemappingPath(pObj, d, s, storedType, storedCrc);
}

int32_t PostSerializeMembers(void* pObj, MetaClassDescription* d, MetaMemberDescription*, void* pUserData) {
  bool outOfMemory = false;
  MetaSerializeAccel* accel = BuildSerializeAccel(d, &outOfMemory);
  if (!accel) return outOfMemory ? eMetaOpResult_OutOfMemory : eMetaOpResult_Succeeded;
  char* base = static_cast<char*>(pObj);
  for (; accel->mpMember; ++accel) {
    const int32_t r = accel->mpPostSerialize(base + accel->mOffset, accel->mpType, accel->mpMember, pUserData);
    if (!IsSuccess(r)) return r;
  }
  return eMetaOpResult_Succeeded;
}

int32_t PerformSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, MetaStream* s) {
  if (!d) return eMetaOpResult_Failed;
  return SerializeFunctionOf(d)(pObj, d, m, s);
}

int32_t PerformPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, MetaStream* s) {
  if (!d) return eMetaOpResult_Failed;
  return PostSerializeFunctionOf(d)(pObj, d, m, s);
}

int32_t SerializeObject(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, MetaStream* s) {
  const int32_t r = PerformSerialize(pObj, d, m, s);
  if (r != eMetaOpResult_Succeeded) return r;
  return PerformPostSerialize(pObj, d, m, s);
}

void RegisterIntrinsicSerializeOps() {
  InstallIntrinsic<float, &MetaStream::SerializeFloat>();
  InstallIntrinsic<double, &MetaStream::SerializeDouble>();
  InstallIntrinsic<bool, &MetaStream::SerializeBool>();
  InstallIntrinsic<int8_t, &MetaStream::SerializeInt8>();
  InstallIntrinsic<int16_t, &MetaStream::SerializeInt16>();
  InstallIntrinsic<int32_t, &MetaStream::SerializeLong>();
  InstallIntrinsic<uint8_t, &MetaStream::SerializeUInt8>();
  InstallIntrinsic<uint16_t, &MetaStream::SerializeUInt16>();
  InstallIntrinsic<uint32_t, &MetaStream::SerializeULong>();
  InstallIntrinsic<String, &MetaStream::SerializeString>();
  InstallIntrinsic<int64_t, &MetaStream::SerializeInt64>();
  InstallIntrinsic<uint64_t, &MetaStream::SerializeUInt64>();
  InstallIntrinsic<Symbol, &MetaStream::SerializeSymbol>();
}

}  // namespace Meta
