// Chore (Chore.h): construction and the type description with its operations.
#include "chore/Chore.h"

#include "handles/HandleObjectInfo.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaCrc.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

Chore::Chore() : mFlags(eFlag_BackgroundLoop) {}

Chore::Chore(const Chore& other)
    : mName(other.mName),
      mFlags(other.mFlags),
      mLength(other.mLength),
      mNumResources(other.mNumResources),
      mNumAgents(other.mNumAgents),
      mEditorProps(other.mEditorProps),
      mRenderDelay(other.mRenderDelay),
      mSynchronizedToLocalization(other.mSynchronizedToLocalization),
      mChoreSceneFile(other.mChoreSceneFile),
      mToolProps(other.mToolProps),
      mWalkPaths(other.mWalkPaths) {}

Chore& Chore::operator=(const Chore& other) {
  if (this == &other) return *this;
  mName = other.mName;
  mFlags = other.mFlags;
  mLength = other.mLength;
  mNumResources = other.mNumResources;
  mNumAgents = other.mNumAgents;
  mEditorProps = other.mEditorProps;
  mRenderDelay = other.mRenderDelay;
  mSynchronizedToLocalization = other.mSynchronizedToLocalization;
  mChoreSceneFile = other.mChoreSceneFile;
  mToolProps = other.mToolProps;
  mWalkPaths = other.mWalkPaths;
  return *this;
}

namespace {

Chore* AsChore(void* pObj) { return static_cast<Chore*>(pObj); }

int32_t ChoreGetLength(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (pFloat) *static_cast<float*>(pFloat) = AsChore(pObj)->mLength;
  return eMetaOpResult_Succeeded;
}

int32_t ChoreLoadDependantResources(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  // The chore stays loaded while its tracks load theirs.
  HandleObjectInfo* record = AsChore(pObj)->mpHandleObjectInfo;
  if (record) record->ModifyLockCount(1);
  // Provisional: the tracks are not built, so there is nothing to load.
  if (record) record->ModifyLockCount(-1);
  return eMetaOpResult_Succeeded;
}

int32_t ChoreSetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pName) return eMetaOpResult_Failed;
  AsChore(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}

int32_t ChoreAddToCRC32(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  Meta::ComputeCRC32(pObj, d, m, pInfo);
  // Provisional: the tracks and agents would be folded here.
  return eMetaOpResult_Succeeded;
}

int32_t ChoreSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  Chore* chore = AsChore(pObj);
  MetaStream* stream = static_cast<MetaStream*>(pStream);
  // Provisional: without track and agent records the counts describe empty
  // arrays, and a stored chore that has tracks or agents cannot be read.
  if (stream->GetMode() == MetaStream::eMode_Write) {
    chore->mNumResources = 0;
    chore->mNumAgents = 0;
  }
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) return result;
  if (chore->mNumResources != 0 || chore->mNumAgents != 0) return eMetaOpResult_Failed;
  return eMetaOpResult_Succeeded;
}

int32_t ChoreAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t result = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (Meta::IsSuccess(result)) AsChore(pObj)->mpHandleObjectInfo = static_cast<HandleObjectInfo*>(pRecord);
  return result;
}

int32_t ChoreGetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  // Provisional: the tracks' and agents' objects would be collected too.
  return Meta::GetObjectsOfType(pObj, d, m, pInfo);
}

int32_t ChoreTouchHandles(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  // Provisional: the float goes to every track once tracks exist.
  return eMetaOpResult_Succeeded;
}

}  // namespace

void MetaBuilder<Chore>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "chore";
  static MetaOperationDescription sOps[9];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_GetLength, &ChoreGetLength);
  ops.Add(eMetaOp_LoadDependantResources, &ChoreLoadDependantResources);
  ops.Add(eMetaOp_SetObjectName, &ChoreSetObjectName);
  ops.Add(eMetaOp_AddToCRC32, &ChoreAddToCRC32);
  ops.Add(eMetaOp_Serialize, &ChoreSerialize);
  ops.Add(eMetaOp_PostSerialize, &Meta::PostSerializeMembers);
  ops.Add(eMetaOp_AddToCache, &ChoreAddToCache);
  ops.Add(eMetaOp_GetObjectsOfType, &ChoreGetObjectsOfType);
  ops.Add(eMetaOp_TouchHandles, &ChoreTouchHandles);

  static MetaMemberDescription sMembers[12];
  MetaMemberList<Chore> members(d, sMembers);
  members.Add("mName", &Chore::mName);
  members.Add("mFlags", &Chore::mFlags);
  members.Add("mLength", &Chore::mLength);
  members.Add("mNumResources", &Chore::mNumResources);
  members.Add("mNumAgents", &Chore::mNumAgents);
  members.Add("mEditorProps", &Chore::mEditorProps);
  members.Add("mChoreSceneFile", &Chore::mChoreSceneFile);
  members.Add("mRenderDelay", &Chore::mRenderDelay);
  members.Add("mSynchronizedToLocalization", &Chore::mSynchronizedToLocalization);
  members.Add("mDependencies", &Chore::mDependencies);
  members.Add("mToolProps", &Chore::mToolProps, eMetaMemberFlag_Mark20);
  members.Add("mWalkPaths", &Chore::mWalkPaths);
}
