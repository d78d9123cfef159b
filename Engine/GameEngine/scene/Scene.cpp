#include "scene/Scene.h"

#include "handles/HandleObjectInfo.h"
#include "meta/MetaSerialize.h"
#include "scene/Agent.h"

Scene::Scene(const Scene& other)
    : mTimeScale(other.mTimeScale),
      mbActive(other.mbActive),
      mbHidden(other.mbHidden),
      mName(other.mName),
      mReferencedScenes(other.mReferencedScenes) {}

Handle<Scene> Scene::GetHandle() const {
  const Ptr<HandleObjectInfo> record = mpHandleObjectInfo;
  Handle<Scene> handle;
  handle.SetHandleObjectInfo(record.get());
  return handle;
}

Agent* Scene::GetSceneAgent() const {
  Agent* agent = Agent::FindAgent(Symbol(mName));
  return agent && agent->GetScene() == this ? agent : nullptr;
}

int32_t Scene::SerializeAgentInfos(MetaStream& stream) {
  stream.BeginBlock();
  uint32_t count = 0;  // Provisional: no agent infos are kept yet
  stream.SerializeUInt32(&count);
  const int32_t result = count == 0 ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
  stream.EndBlock();
  return result;
}

// --- Meta-operations --------------------------------------------------------------------------

int32_t Scene::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  const int32_t members = Meta::SerializeMembers(pObj, d, m, pStream);
  if (members != eMetaOpResult_Succeeded) return members;
  return static_cast<Scene*>(pObj)->SerializeAgentInfos(*static_cast<MetaStream*>(pStream));
}

int32_t Scene::OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  Meta::PostSerializeMembers(pObj, d, m, pStream);
  return eMetaOpResult_Succeeded;
}

int32_t Scene::OnGetLength(void*, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (pFloat) *static_cast<float*>(pFloat) = 1.0f;
  return eMetaOpResult_Succeeded;
}

int32_t Scene::OnSetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

int32_t Scene::OnGetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pString) {
  if (!pObj) return eMetaOpResult_Failed;
  if (pString) {
    String text("Scene: ");
    text.append(static_cast<Scene*>(pObj)->mName);
    *static_cast<String*>(pString) = text;
  }
  return eMetaOpResult_Succeeded;
}

int32_t Scene::OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t attached = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (attached != eMetaOpResult_Succeeded) return attached;
  static_cast<Scene*>(pObj)->mpHandleObjectInfo = static_cast<HandleObjectInfo*>(pRecord);
  return eMetaOpResult_Succeeded;
}

// A chore makes no default set-up for a scene.
int32_t Scene::OnSetupChoreResource(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

int32_t Scene::OnTouchHandles(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  // Provisional: touches the agent infos' scene properties once agent infos exist.
  return eMetaOpResult_Succeeded;
}
