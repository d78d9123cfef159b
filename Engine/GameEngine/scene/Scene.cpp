#include "scene/Scene.h"

#include <cstdint>
#include <new>

#include "containers/ContainerSerialize.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaCrc.h"
#include "meta/MetaOperation.h"
#include "meta/MetaSerialize.h"
#include "render/scene/RenderObjectInterface.h"
#include "scene/SceneParticleSet.h"

const Symbol Scene::kStartPositionKey("Scene: Start Position");
const Symbol Scene::kStartQuaternionKey("Scene: Start Quaterion");

// --- Life --------------------------------------------------------------------------------------

Scene::Scene() = default;

// A scene copied through its description starts as a new scene: the copy
// shares no records, references or run-time state with its source.
Scene::Scene(const Scene&) : WeakPointerID(), ListNode<Scene, 0>() {}

Scene::~Scene() {
  Close();
  DeleteLightGroups();
  // Agents made for this scene outside its records must not keep a pointer to it.
  for (Agent* a = Agent::GetAllAgents().GetHead(); a; a = LinkedList<Agent, 0>::Next(a)) {
    if (a->mpScene == this) a->mpScene = nullptr;
  }
  DeleteAllAgentInfos();
  ReleaseEffectSets();  // sets made after the close, by a key or an attachment
  mAgentsToDelete.clear();
  mQueuedAgentIndex.clear();
  mpSceneAgent = nullptr;
  mpAudioListener = nullptr;
  mpAudioPlayerOrigin = nullptr;
  mAgentInfoMap.clear();
}

void Scene::DeleteAllAgentInfos() {
  while (AgentInfo* record = mAgentList.GetHead()) DeleteAgentInfo(record);
}

bool Scene::IndexAgentInfo(AgentInfo* record) {
  if (record->is_linked()) return true;
  return mAgentInfoMap.insert_unique(*record).second;
}

void Scene::DeleteAgentInfo(AgentInfo* record) {
  if (!record) return;
  mAgentList.Remove(record);
  delete record;
}

Handle<Scene> Scene::GetHandle() const {
  const Ptr<HandleObjectInfo> record = mpHandleObjectInfo;
  Handle<Scene> handle;
  handle.SetHandleObjectInfo(record.get());
  return handle;
}

void Scene::SetRenderDirty(uint32_t bits) {
  // Between two submits each bit reaches each render object once, however
  // often the settings behind it change.
  if ((mRenderDirtyFlags & bits) == bits) return;
  for (RenderObjectInterface* object : mRenderObjects) object->SetDirty(bits);
  mRenderDirtyFlags |= bits;
}

void Scene::SetRenderDirtyAll(uint32_t bits) {
  for (Scene* scene = GetSceneList().GetHead(); scene; scene = LinkedList<Scene, 0>::Next(scene))
    scene->SetRenderDirty(bits);
}

SceneParticleSet* Scene::GetParticleSet() {
  if (!mpParticles) mpParticles = new SceneParticleSet(this);
  return mpParticles.get();
}

// --- Serialisation -----------------------------------------------------------------------------

int32_t Scene::SerializeAgentInfos(MetaStream& stream) {
  MetaClassDescription* type = GetTypeDescription<AgentInfo>();
  stream.BeginBlock();
  int32_t result = eMetaOpResult_Succeeded;
  if (stream.GetMode() == MetaStream::eMode_Read) {
    uint32_t count = 0;
    stream.SerializeUInt32(&count);
    // The stored count is untrusted: one that cannot stand in what is left of
    // the section is refused before any record is made, and a record that
    // runs short ends the block, so no count drives a loop past the data.
    if (count > INT32_MAX || !ContainerMeta::StoredCountFits(stream, static_cast<int32_t>(count))) {
      result = eMetaOpResult_Failed;
      count = 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
      AgentInfo* record = new (std::nothrow) AgentInfo;
      if (!record) {
        result = eMetaOpResult_OutOfMemory;
        break;
      }
      result = Meta::PerformOperation(record, type, nullptr, eMetaOp_Serialize, &stream);
      if (result == eMetaOpResult_Succeeded && stream.HasReadFault()) result = eMetaOpResult_Failed;
      if (result != eMetaOpResult_Succeeded) {
        delete record;
        break;
      }
      mAgentList.InsertBefore(nullptr, record);
    }
  } else {
    uint32_t count = static_cast<uint32_t>(mAgentList.GetCount());
    stream.SerializeUInt32(&count);
    for (AgentInfo* record = mAgentList.GetHead(); record; record = LinkedList<AgentInfo, 0>::Next(record)) {
      result = Meta::PerformOperation(record, type, nullptr, eMetaOp_Serialize, &stream);
      if (result != eMetaOpResult_Succeeded) break;
    }
  }
  stream.EndBlock();
  return result;
}

bool Scene::PostSerializeAgentInfos(MetaStream& stream) {
  MetaClassDescription* type = GetTypeDescription<AgentInfo>();
  int32_t result = eMetaOpResult_Succeeded;
  for (AgentInfo* record = mAgentList.GetHead(); record; record = LinkedList<AgentInfo, 0>::Next(record)) {
    result = Meta::PerformOperation(record, type, nullptr, eMetaOp_PostSerialize, &stream);
    if (result != eMetaOpResult_Succeeded) break;
  }
  return result == eMetaOpResult_Succeeded;
}

int32_t Scene::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  Scene* scene = static_cast<Scene*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const int32_t members = Meta::SerializeMembers(pObj, d, m, pStream);
  if (members != eMetaOpResult_Succeeded) return members;
  const int32_t records = scene->SerializeAgentInfos(stream);
  if (records != eMetaOpResult_Succeeded) return records;
  if (stream.GetMode() != MetaStream::eMode_Read) return eMetaOpResult_Succeeded;

  // Index the records. A file naming an agent twice keeps the first record
  // (the index and the agent set hold one agent per name) and says so in the
  // stream's report.
  for (AgentInfo* record = scene->mAgentList.GetHead(); record;) {
    AgentInfo* next = LinkedList<AgentInfo, 0>::Next(record);
    if (!scene->IndexAgentInfo(record)) {
      stream.AddError(1, String::Format("scene \"%s\" names the agent \"%s\" more than once; the first record is kept",
                                        scene->mName.c_str(), record->mAgentName.c_str()));
      scene->DeleteAgentInfo(record);
    }
    record = next;
  }
  // Transient agents belong to one activation and are never kept.
  for (bool removed = true; removed;) {
    removed = false;
    for (AgentInfo* record = scene->mAgentList.GetHead(); record; record = LinkedList<AgentInfo, 0>::Next(record)) {
      if (record->IsTransient()) {
        scene->DeleteAgentInfo(record);
        removed = true;
        break;
      }
    }
  }
  String packageName = scene->mName;
  packageName.append(".");
  packageName.append(GetTypeDescription<PreloadPackage::RuntimeDataScene>()->mpExt);
  scene->mhPreloadPackage.SetObject(ResourceAddress(packageName));
  if (HandleObjectInfo* info = scene->mhPreloadPackage.GetHandleObjectInfo()) {
    if (info->mpObject) static_cast<PreloadPackage::RuntimeDataScene*>(info->mpObject)->mName = packageName;
  }
  return eMetaOpResult_Succeeded;
}

int32_t Scene::OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  const int32_t members = Meta::PostSerializeMembers(pObj, d, m, pStream);
  bool records = true;
  if (pObj && pStream) records = static_cast<Scene*>(pObj)->PostSerializeAgentInfos(*static_cast<MetaStream*>(pStream));
  // A failure of either step is the scene's failure.
  return Meta::IsSuccess(members) && records ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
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

int32_t Scene::OnTouchHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (!pObj) return eMetaOpResult_Succeeded;
  Scene* scene = static_cast<Scene*>(pObj);
  for (AgentInfo* record = scene->mAgentList.GetHead(); record; record = LinkedList<AgentInfo, 0>::Next(record)) {
    Meta::PerformOperation(&record->mAgentSceneProps, GetTypeDescription<PropertySet>(), nullptr,
                           eMetaOp_TouchHandles, pFloat);
  }
  return eMetaOpResult_Succeeded;
}

// --- Records' serialisation --------------------------------------------------------------------

Scene::AgentInfo::AgentInfo(const AgentInfo& other)
    : ListNode<AgentInfo, 0>(),
      mpAgent(other.mpAgent),
      mAgentName(other.mAgentName),
      mAgentNameSymbol(other.mAgentNameSymbol),
      mAgentSceneProps(other.mAgentSceneProps),
      mhRuntimeProps(other.mhRuntimeProps),
      mhReferencedScene(other.mhReferencedScene) {}

Scene::AgentInfo::~AgentInfo() = default;  // the auto-unlink hook leaves the index

int32_t Scene::AgentInfo::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  AgentInfo* record = static_cast<AgentInfo*>(pObj);
  const bool writing = static_cast<MetaStream*>(pStream)->GetMode() == MetaStream::eMode_Write;
  // Inherited parents are not stored with the record. Only a reference scene
  // in memory can have lent any: a write never loads one, nor relinks
  // through one that is not in memory.
  const HandleObjectInfo* reference = record->mhReferencedScene.GetHandleObjectInfo();
  const bool linked = writing && reference && reference->mpObject;
  if (linked) record->UnlinkReferencedProps();
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  // Linked again whatever the write answered: a failed save must not strip
  // the live property chain of its inherited parents.
  if (linked) record->LinkReferencedProps(false);
  if (result != eMetaOpResult_Succeeded) return result;
  record->mAgentNameSymbol = Symbol(record->mAgentName);
  return eMetaOpResult_Succeeded;
}

bool Scene::AgentInfo::IsTransient() {
  const bool* transient = mAgentSceneProps.GetKeyValuePtr<bool>(Agent::kTransientKey, true);
  return transient && *transient;
}
