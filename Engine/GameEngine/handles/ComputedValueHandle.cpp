#include "handles/ComputedValueHandle.h"

MemoryPool gPoolComputedValueDerived(false, "ComputedValueDerived", kPoolBlockSize_ComputedValueDerived, 64, 64,
                                     eErrorAlloc);

int32_t CreateComputedHandleValue(void* userData, uint32_t objectSize,
                                  ComputedHandleValue* (*construct)(void*)) {
  CreateComputedValueInfo* info = static_cast<CreateComputedValueInfo*>(userData);
  if (!info || !info->mppResult) return eMetaOpResult_Failed;
  void* memory = info->mpBuffer;
  if (!memory || info->mBufferSize < objectSize) {
    memory = PoolAlloc(&gPoolComputedValueDerived, objectSize, "ComputedValueDerived");
    if (!memory) return eMetaOpResult_Failed;
  }
  *info->mppResult = construct(memory);
  return eMetaOpResult_Succeeded;
}
