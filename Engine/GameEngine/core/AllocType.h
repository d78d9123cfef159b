// AllocType: the allocation-type tag passed by most allocation calls.
// The main heap ignores it; the memory pools store it and hand it back to the
// heap unchanged. Unnamed values -2 and -3 are used by pools and overflow paths.
#pragma once

#include <cstdint>

enum AllocType : int32_t {
  eErrorAlloc = -1,
  eLuaAlloc = 0,
  eGraphicsAlloc = 1,
  eTextureAlloc = 2,
  eEffectAlloc = 3,
  eMeshAlloc = 4,
  eContainerAlloc = 5,
  ePoolAlloc = 6,
  eStringAlloc = 7,
  eUnknownCachedResource = 8,
  eAnimation = 9,
  eAudio = 10,
  eChore = 11,
  eSceneAlloc = 12,
  eDlgAlloc = 13,
  ePropertySet = 14,
  eSkeletonAlloc = 15,
  eFontAlloc = 16,
  eLanguageAlloc = 17,
  eInputMapperAlloc = 18,
  eActingAlloc = 19,
  eBundleAlloc = 20,
  eMiscAlloc = 21,
  eOverhead = 22,
};

// The tag's name, or "Unknown alloc type" for values outside the table.
const char* GetAllocTypeName(int32_t type);
