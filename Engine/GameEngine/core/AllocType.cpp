#include "core/AllocType.h"

namespace {
const char* const kAllocTypeNames[] = {
    "eLuaAlloc",      "eGraphicsAlloc",  "eTextureAlloc",     "eEffectAlloc",
    "eMeshAlloc",     "eContainerAlloc", "ePoolAlloc",        "eStringAlloc",
    "eUnknownCachedResource", "eAnimation", "eAudio",         "eChore",
    "eSceneAlloc",    "eDlgAlloc",       "ePropertySet",      "eSkeletonAlloc",
    "eFontAlloc",     "eLanguageAlloc",  "eInputMapperAlloc", "eActingAlloc",
    "eBundleAlloc",   "eMiscAlloc",      "eOverhead",
};
}  // namespace

const char* GetAllocTypeName(int32_t type) {
  if (type == eErrorAlloc) return "eErrorAlloc";
  if (type >= 0 && type <= eOverhead) return kAllocTypeNames[type];
  return "Unknown alloc type";
}
