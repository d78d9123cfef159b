// Animation (Animation.h): the description accessor and the meta-operations.
#include "animation/playback/Animation.h"

#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {
constexpr int32_t kAnimationVersion = 4;  // the version every write stores
}  // namespace

MetaClassDescription* Animation::GetTypeDescription() { return ::GetTypeDescription<Animation>(); }

int32_t Animation::GetLength(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (pFloat) *static_cast<float*>(pFloat) = static_cast<Animation*>(pObj)->mLength;
  return eMetaOpResult_Succeeded;
}

int32_t Animation::SetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pName) return eMetaOpResult_Failed;
  static_cast<Animation*>(pObj)->mName = Symbol(*static_cast<const String*>(pName));
  return eMetaOpResult_Succeeded;
}

int32_t Animation::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  Animation* animation = static_cast<Animation*>(pObj);
  if (static_cast<MetaStream*>(pStream)->GetMode() == MetaStream::eMode_Write) animation->mVersion = kAnimationVersion;
  // Provisional: the animated values' own section follows the members once
  // the animated values exist.
  return Meta::SerializeMembers(pObj, d, m, pStream);
}
