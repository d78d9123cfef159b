// Animation (Animation.h): values, the chore and cache operations and the
// stored form.
#include "animation/playback/Animation.h"

#include <new>
#include <vector>

#include "animation/playback/AnimationChoreHooks.h"
#include "animation/playback/AnimationMixerBase.h"
#include "animation/playback/PlaybackController.h"
#include "animation/playback/SkeletonPoseCompoundValue.h"
#include "animation/values/AnimationValueArena.h"
#include "core/MainHeap.h"
#include "core/String.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaCrc.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

using Value = AnimationValueInterfaceBase;

constexpr uint32_t kStorageAlignment = 32;          // both blocks, and each value's key data
constexpr uint32_t kObjectAlignment = 16;           // each value placed in the storage block
// Flags that say who holds a value at run time. A file has no say in that:
// neither the flag words nor a value's own stored flags bring them in.
constexpr uint32_t kRunTimeOwnershipFlags = Value::eAnimValue_EngineCreated | Value::eAnimValue_NotOwned;

MetaClassDescription* ValueBaseType() { return GetTypeDescription<AnimationValueInterfaceBase>(); }

// The value part of an object of `type`, or null when it is not one.
Value* AsValue(void* object, MetaClassDescription* type) {
  return object ? static_cast<Value*>(type->CastToBaseClass(object, ValueBaseType())) : nullptr;
}

// A heap copy of `value` made through its own description, or null.
Value* CopyOfValue(Value* value) {
  MetaClassDescription* type = value->GetTypeDescription();
  if (!type || !type->mpObjectOperations || !type->mpObjectOperations->mpCopyConstruct) return nullptr;
  void* block = type->New();
  if (!block) return nullptr;
  type->Destroy(block);  // the block is reused for the copy
  type->CopyConstruct(block, value->GetMetaObject());
  return AsValue(block, type);
}

// Bytes left to read in the stream's current section.
uint64_t BytesLeft(MetaStream& stream) {
  const uint64_t size = stream.GetSize(), pos = stream.GetPos();
  return pos < size ? size - pos : 0;
}

int32_t Refuse(MetaStream& stream, const char* why) {
  stream.AddError(0, String::Format("%s: %s", stream.GetName().AsString().c_str(), why));
  return eMetaOpResult_Failed;
}

uint32_t RoundUp(uint32_t n, uint32_t step) { return (n + step - 1) / step * step; }

// One entry of a stored type table.
struct StoredType {
  MetaClassDescription* mpType = nullptr;
  uint32_t mCount = 0;
  int32_t mParameter = 0;
};

// Finds and checks a stored type: registered, and an animated value that can
// be made. Null (with the stream's report) otherwise.
MetaClassDescription* FindValueType(MetaStream& stream, const Symbol& name) {
  MetaClassDescription* type = MetaClassDescription::FindBySymbol(name);
  if (!type) {
    Refuse(stream, String::Format("the value type %s is not registered", name.AsString().c_str()).c_str());
    return nullptr;
  }
  const MetaObjectOperations* ops = type->mpObjectOperations;
  if (!type->IsDerivedFrom(ValueBaseType()) || !ops || !ops->mpConstruct || !ops->mpNew || type->mClassSize == 0) {
    Refuse(stream, String::Format("%s is not an animated value", type->GetTypeName().c_str()).c_str());
    return nullptr;
  }
  return type;
}

}  // namespace

// --- Construction ---------------------------------------------------------------------------

Animation::Animation(const Animation& other)
    : mFlags(other.mFlags),
      mVersion(other.mVersion),
      mName(other.mName),
      mLength(other.mLength),
      mAdditiveMask(other.mAdditiveMask),
      mToolProps(other.mToolProps) {
  mValues.Reserve(other.mValues.GetSize());
  for (const Ptr<Value>& entry : other.mValues) {
    if (!entry) continue;
    Value* copy = CopyOfValue(entry.get());
    if (!copy) continue;
    copy->mFlags &= ~uint32_t(Value::eAnimValue_NotOwned);  // the copy is this animation's own
    if (!AddValue(copy)) delete copy;
  }
}

Animation::Animation(Animation&& other) { MoveFrom(other); }

Animation::~Animation() {
  ReleaseRetired();
  DestroyValues();
  mValues.ClearElements();
}

MetaClassDescription* Animation::GetTypeDescription() { return ::GetTypeDescription<Animation>(); }

// --- Values ---------------------------------------------------------------------------------

void Animation::MoveFrom(Animation& source) {
  if (&source == this) return;
  Clear();
  mName = source.mName;
  mLength = source.mLength;
  if (source.mValues.mCapacity > mValues.mCapacity) mValues.Reserve(source.mValues.mCapacity);
  for (const Ptr<Value>& entry : source.mValues) mValues.Add(entry);
  source.mValues.ClearElements();  // the references moved: counts are unchanged
  mpValueStorage = source.mpValueStorage;
  mValueStorageSize = source.mValueStorageSize;
  mpKeyDataStorage = source.mpKeyDataStorage;
  source.mpValueStorage = nullptr;
  source.mValueStorageSize = 0;
  source.mpKeyDataStorage = nullptr;
}

bool Animation::AddValue(Value* value) {
  if (!value) return false;
  return mValues.Add(Ptr<Value>(value)) != nullptr;
}

Value* Animation::FindValue(const Symbol& name, MetaClassDescription* valueType, int32_t kind) const {
  for (const Ptr<Value>& entry : mValues) {
    Value* v = entry.get();
    if (!v || v->mName != name) continue;
    if (valueType && v->GetValueType() != valueType) continue;
    if (kind != 0 && v->GetKindByte() != kind) continue;
    return v;
  }
  return nullptr;
}

bool Animation::IsInValueStorage(const Value* value) const {
  if (!mpValueStorage || !value) return false;
  const uintptr_t at = reinterpret_cast<uintptr_t>(value), base = reinterpret_cast<uintptr_t>(mpValueStorage);
  return at >= base && at < base + static_cast<uint32_t>(mValueStorageSize);
}

void Animation::DeleteValue(Value* value) {
  // The list's reference is already gone. A value in the storage block is
  // kept alive by the animation's own reference and dies in place; a heap
  // value died with its last reference unless something still holds it.
  if (!value || !IsInValueStorage(value)) return;
  if (!value->HasFlags(Value::eAnimValue_NotOwned)) value->~AnimationValueInterfaceBase();
}

namespace {

// Drops a list entry the way its value is owned; answers the value when the
// animation must still destroy it in place, else null.
Value* DropEntry(Ptr<Value>& entry, const Animation& animation) {
  Value* v = entry.get();
  if (!v) return nullptr;
  const bool inPlace = animation.IsInValueStorage(v);
  // A value the animation does not own keeps the reference it had from the
  // list, so that letting go of the entry never deletes it.
  if (!inPlace && v->HasFlags(Value::eAnimValue_NotOwned)) PtrRefCountHook(v, +1);
  entry = nullptr;
  return inPlace ? v : nullptr;
}

}  // namespace

bool Animation::IsInUse() const { return mpHandleObjectInfo && mpHandleObjectInfo->GetLockCount() > 0; }

void Animation::Clear() {
  if (!IsInUse()) {
    ReleaseRetired();
    DestroyValues();
    return;
  }
  for (Ptr<Value>& entry : mValues) {
    if (entry) mRetiredValues.push_back(entry);
  }
  mValues.ClearElements();
  if (mpValueStorage) mRetiredBlocks.push_back({mpValueStorage, mValueStorageSize});
  if (mpKeyDataStorage) mRetiredBlocks.push_back({mpKeyDataStorage, 0});
  mpValueStorage = nullptr;
  mpKeyDataStorage = nullptr;
  mValueStorageSize = 0;
  mLength = 0.0f;
}

void Animation::DestroyValues() {
  for (Ptr<Value>& entry : mValues) DeleteValue(DropEntry(entry, *this));
  mValues.ClearElements();
  FreeStorage();
  mLength = 0.0f;
}

void Animation::ReleaseRetired() {
  for (Ptr<Value>& entry : mRetiredValues) {
    Value* v = entry.get();
    if (!v) continue;
    bool inPlace = IsInValueStorage(v);
    for (const RetiredBlock& block : mRetiredBlocks) {
      const uintptr_t at = reinterpret_cast<uintptr_t>(v), base = reinterpret_cast<uintptr_t>(block.mpBlock);
      inPlace = inPlace || (at >= base && at < base + static_cast<uint32_t>(block.mValueBytes));
    }
    if (!inPlace && v->HasFlags(Value::eAnimValue_NotOwned)) PtrRefCountHook(v, +1);  // as DropEntry
    entry = nullptr;
    if (inPlace && !v->HasFlags(Value::eAnimValue_NotOwned)) v->~AnimationValueInterfaceBase();
  }
  mRetiredValues.clear();
  for (const RetiredBlock& block : mRetiredBlocks) MainHeap::Free(block.mpBlock);
  mRetiredBlocks.clear();
}

void Animation::FreeStorage() {
  MainHeap::Free(mpValueStorage);
  MainHeap::Free(mpKeyDataStorage);
  mpValueStorage = nullptr;
  mpKeyDataStorage = nullptr;
  mValueStorageSize = 0;
}

void Animation::RemoveValue(Ptr<Value>& value) { TakeOut(value, IsInUse()); }

void Animation::RetireValue(Ptr<Value>& value) { TakeOut(value, true); }

void Animation::TakeOut(Ptr<Value>& value, bool retire) {
  for (int32_t i = 0; i < mValues.GetSize(); ++i) {
    if (mValues[i] != value) continue;
    if (retire) {
      mRetiredValues.push_back(mValues[i]);
      mValues.RemoveElement(i);
      value = nullptr;
      return;
    }
    Value* target = DropEntry(mValues[i], *this);
    mValues.RemoveElement(i);  // the later entries move down in order
    value = nullptr;
    DeleteValue(target);
    return;
  }
}

bool Animation::HasAdditiveValues() {
  for (Ptr<Value>& entry : mValues) {
    if (entry && entry->IsAdditive()) return true;
  }
  return false;
}

bool Animation::HasValueOfKind(int32_t kind) const {
  for (const Ptr<Value>& entry : mValues) {
    if (entry && entry->GetKindByte() == kind) return true;
  }
  return false;
}

bool Animation::IsConstant() const {
  for (const Ptr<Value>& entry : mValues) {
    if (entry && !entry->IsConstant()) return false;
  }
  return true;
}

bool Animation::IsEmpty() const {
  for (const Ptr<Value>& entry : mValues) {
    if (entry && !entry->IsEmpty()) return false;
  }
  return true;
}

// --- Adding to a chore ------------------------------------------------------------------------

int32_t Animation::AddToChore(AnimationAddToChoreRequest& request) {
  Ptr<PlaybackController> controller(request.mpController);
  // The animation stays loaded, and its values alive, while the controller lives.
  if (controller && mpHandleObjectInfo) controller->AddResourceLock(mpHandleObjectInfo);
  auto add = [&](Value* value) { return request.mAddAnimatedValue ? request.mAddAnimatedValue(value) : false; };
  SkeletonPoseCompoundValue* pose = nullptr;
  for (int32_t i = 0; i < mValues.GetSize(); ++i) {
    Value* value = mValues[i].get();
    if (!value) continue;
    if (request.mbSkipConstantValues && value->IsConstant()) continue;
    const int32_t kind = value->GetKindByte();
    if ((request.mResourceFlags & 1u) && kind == kKindMover) continue;
    if (kind != kKindBone || value->GetMixer()) {
      add(value);  // stays the animation's
      continue;
    }
    if (!pose) {
      pose = new SkeletonPoseCompoundValue();
      if (pose) {
        pose->mName = Symbol("SkeletonPose");
        pose->SetKind(kKindSkeletonPose);
        pose->mFlags |= Value::eAnimValue_EngineCreated;
      }
    }
    if (pose) pose->AddEntry(value, 1.0f);
    if (value->mName == Symbol("root")) {
      // A value that cannot be cloned gives no root copy.
      Value* root = value->Clone();
      if (root) {
        root->SetKind(kKindRootPose);
        root->mFlags |= Value::eAnimValue_EngineCreated;
        if (!add(root)) delete root;
      }
    }
  }
  if (pose && !add(pose)) delete pose;
  return eMetaOpResult_Succeeded;
}

// --- Meta-operations --------------------------------------------------------------------------

int32_t Animation::AddToChoreOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pContext) {
  if (!pObj || !pContext) return eMetaOpResult_Failed;
  // The context is the chore's; the chores read it for us.
  auto read = GetAnimationChoreHooks().mpReadAddToChoreContext;
  AnimationAddToChoreRequest request;
  if (!read || !read(pContext, request)) return eMetaOpResult_Failed;
  return static_cast<Animation*>(pObj)->AddToChore(request);
}

int32_t Animation::GetLength(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (pFloat) *static_cast<float*>(pFloat) = static_cast<Animation*>(pObj)->mLength;
  return eMetaOpResult_Succeeded;
}

int32_t Animation::AddToCRC32(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  Meta::ComputeCRC32(pObj, d, m, pInfo);
  for (const Ptr<Value>& entry : static_cast<Animation*>(pObj)->mValues) {
    if (entry) Meta::ComputeCRC32(entry->GetMetaObject(), entry->GetTypeDescription(), nullptr, pInfo);
  }
  return eMetaOpResult_Succeeded;
}

int32_t Animation::SetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pName) return eMetaOpResult_Failed;
  static_cast<Animation*>(pObj)->mName = Symbol(*static_cast<const String*>(pName));
  return eMetaOpResult_Succeeded;
}

int32_t Animation::AddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t result = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (result != eMetaOpResult_Succeeded) return result;
  static_cast<Animation*>(pObj)->mpHandleObjectInfo = static_cast<HandleObjectInfo*>(pRecord);
  return eMetaOpResult_Succeeded;
}

int32_t Animation::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  Animation* animation = static_cast<Animation*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const bool writing = stream.GetMode() == MetaStream::eMode_Write;
  if (writing) animation->mVersion = kWrittenVersion;
  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) return result;
  stream.BeginBlock();
  if (writing) {
    result = animation->WriteValues(stream);
  } else {
    uint32_t count = 0;
    stream.SerializeUInt32(&count);
    result = animation->ReadValues(stream, count);
    // A damaged stream leaves no half-read values behind.
    if (result != eMetaOpResult_Succeeded) animation->Clear();
  }
  stream.EndBlock();
  return result;
}

// --- Reading ----------------------------------------------------------------------------------

int32_t Animation::ReadValues(MetaStream& stream, uint32_t count) {
  if (stream.HasReadFault()) return Refuse(stream, "the animation is cut short");
  if (mVersion < 0 || mVersion > kWrittenVersion) return Refuse(stream, "unknown version of the value list");
  // Every stored value takes at least one byte.
  if (count > BytesLeft(stream) || count > static_cast<uint32_t>(INT32_MAX)) {
    return Refuse(stream, "more values than the stream holds");
  }
  if (count > 0 && !mValues.Reserve(static_cast<int64_t>(mValues.mCapacity) + count)) {
    return eMetaOpResult_OutOfMemory;
  }
  const int32_t first = mValues.GetSize();
  int32_t result = mVersion == 4 ? ReadPackedValues(stream, count) : ReadHeapValues(stream, count);
  if (result != eMetaOpResult_Succeeded) return result;
  if (stream.HasReadFault()) return Refuse(stream, "the values are cut short");

  if (mVersion >= 3) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t word = 0;
      stream.SerializeUInt32(&word);
      if (!(word & (Value::eAnimValue_Behaviour1 | Value::eAnimValue_Behaviour2))) {
        word |= Value::eAnimValue_Behaviour1;
        stream.SetFlags(MetaStream::eStreamFlag_MembersConverted);  // bit 0: the stream was brought up to date
      }
      mValues[first + static_cast<int32_t>(i)]->mFlags = word & ~kRunTimeOwnershipFlags;
    }
  }
  if (mVersion >= 2) {
    uint16_t namesFollow = 1;
    stream.SerializeUInt16(&namesFollow);
    if (namesFollow == 0) {
      for (uint32_t i = 0; i < count; ++i) stream.SerializeSymbol(&mValues[first + static_cast<int32_t>(i)]->mName);
    }
  }
  if (stream.HasReadFault()) return Refuse(stream, "the value flags or names are cut short");
  return eMetaOpResult_Succeeded;
}

int32_t Animation::ReadPackedValues(MetaStream& stream, uint32_t count) {
  uint32_t keyDataSize = 0, typeCount = 0;
  stream.SerializeUInt32(&keyDataSize);
  stream.SerializeUInt32(&typeCount);
  // A type entry takes at least 12 bytes. Key data is read from the stream,
  // each value's starting on a 32-byte boundary of the block.
  if (stream.HasReadFault() || typeCount > BytesLeft(stream) / 12) return Refuse(stream, "the type table is cut short");
  if (keyDataSize > BytesLeft(stream) + uint64_t(kStorageAlignment) * count) {
    return Refuse(stream, "more key data than the stream holds");
  }

  std::vector<StoredType> types;
  types.reserve(typeCount);
  uint64_t total = 0, values = 0;
  for (uint32_t i = 0; i < typeCount; ++i) {
    Symbol name;
    uint16_t number = 0, parameter = 0;
    stream.SerializeSymbol(&name);
    stream.SerializeUInt16(&number);
    stream.SerializeUInt16(&parameter);
    if (stream.HasReadFault()) return Refuse(stream, "the type table is cut short");
    StoredType t;
    t.mpType = FindValueType(stream, name);
    if (!t.mpType) return eMetaOpResult_Failed;
    t.mCount = number;
    t.mParameter = parameter;
    total += static_cast<uint64_t>(number) * RoundUp(t.mpType->mClassSize, kObjectAlignment);
    values += number;
    types.push_back(t);
  }
  if (values != count) return Refuse(stream, "the type table's counts do not add up to the value count");
  if (total > static_cast<uint64_t>(INT32_MAX)) return eMetaOpResult_OutOfMemory;

  if (total > 0) {
    mpValueStorage = MainHeap::Alloc(total, kStorageAlignment);
    if (!mpValueStorage) return eMetaOpResult_OutOfMemory;
    mValueStorageSize = static_cast<int32_t>(total);
  }
  if (keyDataSize > 0) {
    mpKeyDataStorage = MainHeap::Alloc(keyDataSize, kStorageAlignment);
    if (!mpKeyDataStorage) return eMetaOpResult_OutOfMemory;
  }
  AnimationValueArena arena(&stream, static_cast<uint8_t*>(mpKeyDataStorage), keyDataSize);
  uint8_t* next = static_cast<uint8_t*>(mpValueStorage);
  for (const StoredType& t : types) {
    const uint32_t step = RoundUp(t.mpType->mClassSize, kObjectAlignment);
    for (uint32_t i = 0; i < t.mCount; ++i) {
      arena.Align32();
      void* object = next;
      next += step;
      t.mpType->Construct(object);
      Value* value = AsValue(object, t.mpType);
      if (!value) {
        t.mpType->Destroy(object);
        return Refuse(stream, "a stored type is not an animated value");
      }
      // The animation's own reference: nothing else may free a value that
      // lives in its block.
      PtrRefCountHook(value, +1);
      mValues.Add(Ptr<Value>(value));  // room was reserved for every value
      const int32_t result = value->Serialize(&arena, t.mParameter);
      value->mFlags &= ~kRunTimeOwnershipFlags;  // a value may store its own flags
      if (result != eMetaOpResult_Succeeded) {
        return Refuse(stream, String::Format("a value of %s does not read", t.mpType->GetTypeName().c_str()).c_str());
      }
      if (stream.HasReadFault()) return Refuse(stream, "the values are cut short");
    }
  }
  return eMetaOpResult_Succeeded;
}

int32_t Animation::ReadHeapValues(MetaStream& stream, uint32_t count) {
  uint32_t typeCount = 0;
  stream.SerializeUInt32(&typeCount);
  if (stream.HasReadFault() || typeCount > BytesLeft(stream) / 8) return Refuse(stream, "the type list is cut short");
  uint64_t read = 0;
  AnimationValueArena arena(&stream, nullptr, 0);
  for (uint32_t i = 0; i < typeCount; ++i) {
    Symbol name;
    if (mVersion == 0) {
      String text;
      stream.SerializeString(&text);
      name = Symbol(text);
    } else {
      stream.SerializeSymbol(&name);
    }
    uint32_t number = 0;
    stream.SerializeUInt32(&number);
    if (stream.HasReadFault()) return Refuse(stream, "the type list is cut short");
    MetaClassDescription* type = FindValueType(stream, name);
    if (!type) return eMetaOpResult_Failed;
    if (read + number > count) return Refuse(stream, "the types hold more values than the value count");
    for (uint32_t k = 0; k < number; ++k) {
      void* object = type->New();
      if (!object) return eMetaOpResult_OutOfMemory;
      Value* value = AsValue(object, type);
      if (!value) {
        type->Delete(object);
        return Refuse(stream, "a stored type is not an animated value");
      }
      mValues.Add(Ptr<Value>(value));
      ++read;
      const int32_t result = value->Serialize(&arena, 0);
      value->mFlags &= ~kRunTimeOwnershipFlags;  // a value may store its own flags
      if (result != eMetaOpResult_Succeeded) {
        return Refuse(stream, String::Format("a value of %s does not read", type->GetTypeName().c_str()).c_str());
      }
      if (stream.HasReadFault()) return Refuse(stream, "the values are cut short");
    }
  }
  if (read != count) return Refuse(stream, "the types hold fewer values than the value count");
  return eMetaOpResult_Succeeded;
}

// --- Writing ----------------------------------------------------------------------------------

namespace {

// The values grouped by type in order of first appearance, as the stored
// form lists them; a type with more values than a uint16 counts takes
// several entries.
struct WrittenType {
  MetaClassDescription* mpType = nullptr;
  std::vector<Value*> mValues;
};

std::vector<WrittenType> GroupByType(const DCArray<Ptr<Value>>& list) {
  std::vector<WrittenType> groups;
  for (const Ptr<Value>& entry : list) {
    if (!entry) continue;
    MetaClassDescription* type = entry->GetTypeDescription();
    WrittenType* group = nullptr;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
      if (it->mpType == type) {
        group = &*it;
        break;
      }
    }
    if (!group || group->mValues.size() >= 0xFFFF) {
      groups.push_back(WrittenType{type, {}});
      group = &groups.back();
    }
    group->mValues.push_back(entry.get());
  }
  return groups;
}

// The key-data bytes a reader of these values will take from its arena:
// each value writes itself once to a scratch stream with a counting arena.
uint32_t MeasureKeyData(const std::vector<WrittenType>& groups, bool& ok) {
  MetaStream scratch;
  ok = scratch.BeginWriteToMemory(ResourceAddress(Symbol("animation-key-data")), 0);
  AnimationValueArena arena(&scratch, nullptr, 0);
  for (const WrittenType& g : groups) {
    for (Value* v : g.mValues) {
      arena.Align32();
      if (ok && v->Serialize(&arena, 0) != eMetaOpResult_Succeeded) ok = false;
    }
  }
  scratch.CloseToDataStream();
  return arena.mUsed;
}

}  // namespace

int32_t Animation::WriteValues(MetaStream& stream) {
  const std::vector<WrittenType> groups = GroupByType(mValues);
  uint32_t count = 0;
  for (const WrittenType& g : groups) count += static_cast<uint32_t>(g.mValues.size());
  bool measured = false;
  uint32_t keyDataSize = MeasureKeyData(groups, measured);
  if (!measured) return eMetaOpResult_Failed;
  uint32_t typeCount = static_cast<uint32_t>(groups.size());
  stream.SerializeUInt32(&count);
  stream.SerializeUInt32(&keyDataSize);
  stream.SerializeUInt32(&typeCount);
  for (const WrittenType& g : groups) {
    Symbol name = g.mpType->mHash;
    uint16_t number = static_cast<uint16_t>(g.mValues.size());
    // No value family reads the per-type number (the packed families have
    // no writing form, and every reader ignores it): the writer stores 0.
    uint16_t parameter = 0;
    stream.SerializeSymbol(&name);
    stream.SerializeUInt16(&number);
    stream.SerializeUInt16(&parameter);
  }
  AnimationValueArena arena(&stream, nullptr, 0);
  for (const WrittenType& g : groups) {
    for (Value* v : g.mValues) {
      arena.Align32();
      const int32_t result = v->Serialize(&arena, 0);
      if (result != eMetaOpResult_Succeeded) return result;
    }
  }
  for (const WrittenType& g : groups) {
    for (Value* v : g.mValues) {
      // A word without either behaviour bit reads as an old one (it gains
      // 0x80000 and marks the stream); the writer stores the current form.
      uint32_t word = v->mFlags & ~kRunTimeOwnershipFlags;
      if (!(word & (Value::eAnimValue_Behaviour1 | Value::eAnimValue_Behaviour2))) word |= Value::eAnimValue_Behaviour1;
      stream.SerializeUInt32(&word);
    }
  }
  uint16_t namesFollow = 0;
  stream.SerializeUInt16(&namesFollow);
  for (const WrittenType& g : groups) {
    for (Value* v : g.mValues) stream.SerializeSymbol(&v->mName);
  }
  return eMetaOpResult_Succeeded;
}
