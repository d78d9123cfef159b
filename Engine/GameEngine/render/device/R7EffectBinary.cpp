#include "render/device/R7EffectBinary.h"

#include <cstdio>
#include <new>

#include "core/String.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/Thread.h"
#include "render/device/R7EffectManager.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderLog.h"
#include "render/device/RenderThread.h"

R7EffectBinary::R7EffectBinary() { SetMemoryCategory(eMemory_Effect); }

R7EffectBinary::R7EffectBinary(int32_t type, uint32_t features, int32_t technique)
    : mVersion(1), mEffectType(type), mEffectFeatures(features), mEffectTechnique(technique) {
  SetMemoryCategory(eMemory_Effect);
}

R7EffectBinary::~R7EffectBinary() {
  // Effects may still be drawn by frames in flight.
  if (Thread::GetThreadKind() != Thread::kRenderThreadKind) RenderThread::WaitForIdle();
  Clear();
}

void R7EffectBinary::Clear() {
  while (R7EffectBinaryData* data = mDataList.GetHead()) {
    mDataList.Remove(data);
    delete data;
  }
  DeleteEffects();
}

void R7EffectBinary::DeleteEffects() {
  {
    std::lock_guard<std::mutex> lock(mVariantLock);
    mVariantMap.clear();
  }
  while (R7Effect* effect = mEffectList.GetHead()) {
    mEffectList.Remove(effect);
    delete effect;
  }
}

// Only a binary the cache holds lets go of its effects: the cache can read
// it again. One made outside the cache keeps them, shaders and all, through
// the reset; its owner releases it when it wants to.
void R7EffectBinary::ReleaseDeviceObjects() {
  HandleObjectInfo* record = GetCacheEntry();
  if (!record) return;
  DeleteEffects();
  SetSize(0);
  // With no data to make effects from again, the file is read again on the
  // next use: the record forgets this binary, which is destroyed. A locked
  // binary stays attached, without effects, as every cache road keeps what
  // something locks.
  if (mDataList.GetHead() || record->mpObject != this || record->HasFlags(HandleObjectInfo::eFlag_RegisteredObject) ||
      record->GetLockCount() > 0) {
    return;
  }
  record->SetNotLoaded();
  record->SetObject(nullptr);
  R7RenderResource::Destroy(this);
}

R7Effect* R7EffectBinary::GetEffect(uint32_t variance, uint32_t) {
  if (R7Effect* known = FindEffect(variance)) return known;
  uint32_t features = mEffectFeatures;
  uint32_t resolved = variance;
  R7EffectManager::ResolveEffectFeatures(mEffectType, mEffectTechnique, features, resolved);
  if (R7Effect* known = FindEffect(resolved)) {
    std::lock_guard<std::mutex> lock(mVariantLock);
    mVariantMap[variance] = known;  // each distinct request resolves once
    return known;
  }
  R7EffectBinaryData* data = FindVariant(resolved);
  if (!data) return nullptr;
  R7Effect* effect = data->CreateEffect(this);
  if (!effect) return nullptr;
  // The shaders are made where the device is current: on the render thread
  // while it runs the frames, the caller waiting. A device reset drops every
  // effect, so effects are made again here long after their binary loaded.
  struct ShaderTask {
    R7EffectBinaryData* mpData;
    R7Effect* mpEffect;
    R7EffectBinary* mpBinary;
    bool mbMade;
  } task{data, effect, this, false};
  RenderThread::RunOnRenderThread(
      [](void* p) {
        ShaderTask& t = *static_cast<ShaderTask*>(p);
        t.mbMade = t.mpData->CreateShaders(t.mpEffect, t.mpBinary);
      },
      &task);
  if (!task.mbMade) {
    ReportShaderFailure(resolved);
    delete effect;
    return nullptr;
  }
  MapEffect(variance, effect);
  AddSize(data->GetSize());
  return effect;
}

R7EffectBinaryData* R7EffectBinary::FindVariant(uint32_t variance) const {
  for (R7EffectBinaryData* data = mDataList.GetHead(); data; data = data->mpNext) {
    if (data->mVariance == variance && data->mPlatform == ePlatform_PC) return data;
  }
  return nullptr;
}

R7Effect* R7EffectBinary::FindEffect(uint32_t variance) const {
  std::lock_guard<std::mutex> lock(mVariantLock);
  auto it = mVariantMap.find(variance);
  return it == mVariantMap.end() ? nullptr : it->second;
}

void R7EffectBinary::AddData(R7EffectBinaryData* data) {
  if (data) mDataList.InsertBefore(nullptr, data);
}

void R7EffectBinary::RemoveDataOfType(const MetaClassDescription* type) {
  R7EffectBinaryData* data = mDataList.GetHead();
  while (data) {
    R7EffectBinaryData* next = data->mpNext;
    if (data->GetMetaClassDescription() == type) {
      mDataList.Remove(data);
      delete data;
    }
    data = next;
  }
}

void R7EffectBinary::MapEffect(uint32_t variance, R7Effect* effect) {
  mEffectList.InsertBefore(nullptr, effect);
  std::lock_guard<std::mutex> lock(mVariantLock);
  mVariantMap[variance] = effect;
}

int32_t R7EffectBinary::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  auto* binary = static_cast<R7EffectBinary*>(pObj);
  auto* stream = static_cast<MetaStream*>(pStream);
  const bool writing = stream->GetMode() == MetaStream::eMode_Write;
  if (writing) binary->mStateCrc = R7EffectManager::GetEffectTableHash();
  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) return result;

  if (writing) {
    uint32_t count = static_cast<uint32_t>(binary->mDataList.GetCount());
    stream->SerializeUInt32(&count);
    for (R7EffectBinaryData* data = binary->mDataList.GetHead(); data; data = data->mpNext) {
      MetaClassDescription* type = data->GetMetaClassDescription();
      stream->BeginBlock();
      Symbol name = type->GetDescriptionSymbol();
      stream->SerializeSymbol(&name);
      result = Meta::PerformSerialize(data->GetObject(), type, nullptr, stream);
      stream->EndBlock();
      if (result != eMetaOpResult_Succeeded) return result;
    }
    return eMetaOpResult_Succeeded;
  }

  // A binary built for another effect table may hold variants this engine
  // resolves differently; stored files must still load, so only report it.
  const uint32_t current = R7EffectManager::GetEffectTableHash();
  if (current != 0 && binary->mStateCrc != current) {
    char text[160];
    std::snprintf(text, sizeof(text), "Effect binary built for effect table 0x%08X, this engine has 0x%08X",
                  binary->mStateCrc, current);
    stream->AddError(1, text);
    RenderLog("%s", text);
  }

  uint32_t count = 0;
  stream->SerializeUInt32(&count);
  MetaClassDescription* dataBase = GetTypeDescription<R7EffectBinaryData>();
  for (uint32_t i = 0; i < count && !stream->HasReadFault(); ++i) {
    stream->BeginBlock();
    Symbol name;
    stream->SerializeSymbol(&name);
    MetaClassDescription* type = MetaClassDescription::FindBySymbol(name);
    if (!type) {  // a kind this engine does not know: skipped, the rest loads
      stream->EndBlock();
      continue;
    }
    result = eMetaOpResult_OutOfMemory;
    // The stored name picks the type: only effect data may be made from it.
    void* object = type->IsDerivedFrom(dataBase) ? type->New() : nullptr;
    if (object) {
      auto* data = static_cast<R7EffectBinaryData*>(type->CastToBaseClass(object, dataBase));
      result = Meta::PerformSerialize(object, type, nullptr, stream);
      if (result == eMetaOpResult_Succeeded && data->mPlatform == ePlatform_PC) {
        binary->AddSize(data->GetSize());
        if (R7Effect* effect = data->CreateEffect(binary)) {
          binary->MapEffect(data->mVariance, effect);
        } else {
          result = eMetaOpResult_OutOfMemory;
        }
      }
      binary->AddData(data);
    }
    stream->EndBlock();
    if (result != eMetaOpResult_Succeeded) return result;
  }
  return stream->HasReadFault() ? eMetaOpResult_Failed : eMetaOpResult_Succeeded;
}

namespace {

// The update that makes one loaded variant's shaders before its frame draws.
// A program the device refuses leaves that effect without passes, so it
// draws nothing; the frame's other uploads go on, and the binary reports
// the refusal once. The effect is looked up when the update runs: a device
// reset in between may have released the one the binary had at loading.
bool CreateLoadedShaders(R7EffectBinary* binary, R7EffectBinaryData* data) {
  R7Effect* effect = binary->FindEffect(data->mVariance);
  if (effect && !data->CreateShaders(effect, binary)) binary->ReportShaderFailure(data->mVariance);
  return true;
}

// The effect-shader update of one data object, owned by its update record.
class EffectShaderUpdate final : public RenderFrameUpdateList::Function {
 public:
  explicit EffectShaderUpdate(R7EffectBinaryData* data) : mpData(data) {}
  bool Call(void*, R7RenderResource* object) override {
    return CreateLoadedShaders(static_cast<R7EffectBinary*>(object), mpData);
  }

 private:
  R7EffectBinaryData* mpData;
};

}  // namespace

void R7EffectBinary::ReportShaderFailure(uint32_t variance, const char* reason) {
  if (mbShaderFailureReported.exchange(true)) return;
  RenderLog("Effect binary (type %d, features 0x%X): the device refused the shaders of variance 0x%X: %s",
            mEffectType, mEffectFeatures, variance, reason ? reason : "no reason given");
}

int32_t R7EffectBinary::OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                        void* pStream) {
  const int32_t result = Meta::PostSerializeMembers(pObj, d, m, pStream);
  if (!Meta::IsSuccess(result)) return result;
  auto* binary = static_cast<R7EffectBinary*>(pObj);
  RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList();
  // Without a frame being filled the shaders are made at once when a device
  // exists; without a device nothing could draw them, so nothing is made.
  if (!updates && !RenderDevice::GetDevice()) return result;
  for (R7EffectBinaryData* data = binary->mDataList.GetHead(); data; data = data->mpNext) {
    if (!binary->FindEffect(data->mVariance) || data->mPlatform != ePlatform_PC) continue;
    if (updates) {
      auto* update = new (std::nothrow) EffectShaderUpdate(data);
      if (!update || !updates->QueueCallback(binary, update, nullptr, true)) return eMetaOpResult_OutOfMemory;
    } else {
      CreateLoadedShaders(binary, data);  // no frame to wait for: made now
    }
  }
  return result;
}

int32_t R7EffectBinary::OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t result = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  auto* binary = static_cast<R7EffectBinary*>(pObj);
  auto* record = static_cast<HandleObjectInfo*>(pRecord);
  if (binary && record) {
    binary->mCacheEntry.SetHandleObjectInfo(record);
    // The cache weighs binaries by their record, not their shader bytes.
    if (binary->GetSize() > 0) record->SetSizeKB(kCachedSizeBytes);
  }
  return result;
}

int32_t R7EffectBinary::OnDeleteObject(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  R7RenderResource::Destroy(static_cast<R7EffectBinary*>(pObj));
  return eMetaOpResult_Succeeded;
}

int32_t R7EffectBinary::OnGetVideoMemorySize(void* pObj, MetaClassDescription*, MetaMemberDescription*,
                                             void* pSize) {
  *static_cast<uint32_t*>(pSize) = static_cast<R7EffectBinary*>(pObj)->GetSize();
  return eMetaOpResult_Succeeded;
}
