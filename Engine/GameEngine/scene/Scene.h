// Scene: the run-time object of a scene resource (extension "scene"): a named
// list of agent records (Scene::AgentInfo), the scenes it references, and the
// state the scene holds while it is active (in the global scene list, its
// agents instantiated).
//
// A stored scene holds mbHidden, mName, mReferencedScenes and then the agent
// records (a block with the count and each record's name and scene
// properties). Scripts only queue opens, adds and removals; UpdateScenes
// carries them out once per frame (SceneLifecycle.cpp). Records, agent
// instantiation, capture and restore are in SceneAgentInfo.cpp; references
// and inherited agents in SceneReferences.cpp; camera layers, the active
// camera and the audio queries in SceneCameras.cpp.
//
// Re-entrancy: Lua runs inside closing (agents' on-destroy callbacks), the
// open's set-up text and hooks. Walks over records and scenes therefore
// re-find their next element after every step that may run Lua, and a scene
// that is closing cannot be closed again from inside its own close.
//
// Ownership: loaded scenes belong to the object cache (Ptr<Scene> holds no
// count). A scene owns its records, each record its scene properties; the
// scene holds one lock per referenced scene and, while active, one lock and
// one handle reference on its own record.
// Threads: main thread only; nothing here locks.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include <boost/intrusive/set.hpp>
#include <boost/intrusive/set_hook.hpp>

#include "containers/DCArray.h"
#include "containers/LinkedList.h"
#include "containers/Set.h"
#include "core/Color.h"
#include "core/SharedTemplateCode.h"
#include "core/Sphere.h"
#include "core/String.h"
#include "render/device/R7Texture.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/MetaStream.h"
#include "resources/PreloadPackage.h"
#include "resources/ResourceAddress.h"
#include "scene/Agent.h"
#include "scene/CameraLayer.h"
#include "scene/EnumTonemapType.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"
#include "scene/LightProbeData.h"
#include "scene/SceneForward.h"
#include "scene/SceneTypedAccessors.h"

struct TagAgentInfoMap;

// Values of the walk-box and sound layers the scene holds or is handed by its
// keys, known here by declaration only (scene/SceneKeyValueTypes.h).
class SoundEventBankDummy;
class SoundReverbDefinition;
class WalkBoxes;
struct SoundReverbPreset;
template <class T> class FileName;
template <int N> struct SoundEventName;

// The auto-focus set's element description is the mesh pointer's, answered
// where the mesh is described (RenderObject_MeshDescriptions.cpp), so that
// every file sees the same.
template <> struct ContainerTypeDescription<RenderObject_Mesh*> {
  static MetaClassDescription* Get();
};

// The scene resource: extension "scene", no flags; members mTimeScale (0x1),
// mbActive (0x1), mbHidden, mName, mAgentList (0x1), mReferencedScenes; ids
// 74, 75, 11, 22, 24, 72, 2, 54. Declared before the class so every handle of
// a scene sees it; the builder is with the engine's type descriptions.
template <> struct MetaTypeName<Scene> { static constexpr MetaName kName{"Scene"}; };
template <> struct MetaBuilder<Scene> { static void BuildTypeDescription(MetaClassDescription& d); };
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Scene>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Handle<Scene>>())

class Scene : public WeakPointerID, public ListNode<Scene, 0> {
 public:
  // Flag bits of mFlags.
  enum : uint32_t { eFlag_ExcludeFromSaveGames = 0x1 };
  // Flags of capture and restore.
  enum : uint32_t { eCapture_Placement = 0x1, eCapture_Visibility = 0x2, eCapture_All = 0x0FFFFFFF };

  // The keys every agent record carries.
  static const Symbol kStartPositionKey;        // "Scene: Start Position"
  static const Symbol kStartQuaternionKey;      // "Scene: Start Quaterion" (the stored spelling)

  // One agent of the scene, as the scene file stores it.
  struct AgentInfo : public ListNode<AgentInfo, 0>,
                     public boost::intrusive::set_base_hook<boost::intrusive::tag<TagAgentInfoMap>,
                                                            boost::intrusive::link_mode<boost::intrusive::auto_unlink>,
                                                            boost::intrusive::optimize_size<true>> {
    AgentInfo() = default;
    AgentInfo(const AgentInfo& other);                      // a copy in no list and no index
    AgentInfo& operator=(const AgentInfo&) = delete;
    ~AgentInfo();                                           // unhooks from the index

    static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);  // 74
    void ResolveReferencedScene(Scene* scene, AgentInfo* caller, int32_t depth);
    // Inherited scene properties become parents. With loadScenes false the
    // chain stops at the first referenced scene that is not in memory.
    void LinkReferencedProps(bool loadScenes = true);
    void UnlinkReferencedProps();                           // and are removed again; never loads
    void ReleaseRuntimeProperties(Scene* scene);            // after the record's agent was destroyed
    bool IsTransient();                                     // "Scene: Transient" true, own or inherited

    Ptr<Agent> mpAgent;                                     // the instantiated agent, or null
    String mAgentName;
    Symbol mAgentNameSymbol;                                // the index key
    PropertySet mAgentSceneProps;                           // the stored start properties
    Handle<PropertySet> mhRuntimeProps;                     // kept across activations
    Handle<Scene> mhReferencedScene;                        // the scene this record inherits from
  };

  // One queued add of a scene beside the open ones (RequestAdd).
  struct AddSceneInfo {
    ResourceAddress mAddress;                               // the scene to add
    String mSetupScript;                                    // a Lua chunk run once it is added; may be empty
  };

  // --- Life -------------------------------------------------------------------------------
  Scene();                                                  // out of line: its member set-up is large
  Scene(const Scene& other);                                // a fresh scene: nothing is copied
  Scene& operator=(const Scene&) = delete;
  ~Scene() override;                                        // Close, then the records and references

  // --- The global scene list and requests (SceneLifecycle.cpp) ----------------------------
  static LinkedList<Scene, 0>& GetSceneList();              // active scenes by render priority
  static Scene* GetBottomScene();                           // first listed scene not hidden
  static Scene* FindSceneByName(const Symbol& name);
  static bool IsSceneOpen(const String& name);              // ignoring case
  static String GetFirstSceneName();
  static void RequestOpen(const ResourceAddress& address, const String& setupScript);  // replaces a pending one
  static void CallPreOpenCallback(const String& sceneName);
  static void RequestAdd(const ResourceAddress& address, const String& setupScript);   // once per address
  static void RequestRemove(const Symbol& sceneName);
  static void UpdateScenes();                               // deletes, open, adds, removals
  static void RemoveAllScenes();
  static int32_t GetScenesOpenedCount();
  static bool HasPendingOpen();
  static void DiscardRequests();                            // tools and tests: forget queued requests
  void InstantiateAgents();                                 // activation
  void Close();
  void TouchAgentHandles();
  void SetRenderPriority(int32_t priority);
  void SetTimeScale(float scale);

  // --- Records and agents (SceneAgentInfo.cpp) --------------------------------------------
  AgentInfo* FindAgent(const Symbol& name) const;           // the record, or null
  Agent* GetSceneAgent() const;                             // the agent named like the scene
  AgentInfo* AddAgentInfo(const String& name, const Handle<PropertySet>& props, const Vector3& position,
                          const Quaternion& orientation, bool transient);
  AgentInfo* AddAgent(const String& name, const Handle<PropertySet>& props);
  Ptr<Agent> CreateAgent(const String& name, const Handle<PropertySet>& props, const Vector3& position,
                         const Quaternion& orientation, bool transient);
  bool InstantiateAgent(AgentInfo* record);                 // false when the agent could not be made
  void GetAgentNames(Set<String>& out) const;
  Handle<PropertySet> GetAgentSceneProperties(const String& name);
  Handle<PropertySet> GetAgentRuntimeProperties(const String& name) const;
  bool RenameAgent(const Symbol& oldName, const String& newName);
  bool Rename(const String& newName);                       // false: the scene agent's record kept its name
  bool MoveAgentRecordBefore(const String& name, const String& otherName);
  void QueueAgentDelete(Agent* agent);
  void DeletePendingAgents();
  void DeleteAgentNow(const Symbol& name);                  // the record and its agent, at once
  void CaptureAgentInfo(Agent* agent, uint32_t flags);
  void RestoreAgent(Agent* agent, uint32_t flags);
  void RestoreAllAgents(uint32_t flags);
  Symbol MakeRuntimePropertiesName(const String& agentName) const;  // "\"A:S\" Runtime Properties"

  // --- References (SceneReferences.cpp) ---------------------------------------------------
  bool AddReferencedScene(const Handle<Scene>& scene);
  void LockReferencedScenes(int32_t delta);                 // +1 on activation, -1 at close
  void AddReferencedAgents();
  void UnlinkReferencedAgentProps();
  static constexpr int32_t kMaxReferenceDepth = 32;          // deeper chains are taken for cycles

  // --- Queries ----------------------------------------------------------------------------
  Handle<Scene> GetHandle() const;                          // a handle on the scene's own record; empty when uncached
  HandleObjectInfo* GetHandleObjectInfo() const { return mpHandleObjectInfo.get(); }  // or null
  const String& GetNameString() const { return mName; }
  HandleBase GetSnapshotSuite() const { return mhSnapshotSuite; }  // "Scene Audio: Snapshot Suite"; may be empty
  Handle<PreloadPackage::RuntimeDataScene> GetPreloadPackageHandle() const { return mhPreloadPackage; }  // named when read
  void SetHidden(bool hidden) { mbHidden = hidden; }
  int32_t GetRenderPriority() const { return mRenderPriority; }
  uint32_t* GetFlags() { return &mFlags; }
  void SetLightsDirty() { mbLightsDirty = true; }
  void SetRenderDirty(uint32_t bits);                       // tells the objects; each bit once per submit
  static void SetRenderDirtyAll(uint32_t bits);             // every listed scene

  // --- Particle and light-probe sets (Scene.cpp, SceneLightProbeSet.cpp) -----------------
  // Made on first request, cleared and deleted when the scene closes.
  SceneParticleSet* GetParticleSet();
  SceneLightProbeSet* GetLightProbeSet();
  void ReleaseEffectSets();                                 // clears and deletes both sets

  // --- Rendering (SceneRender.cpp) ----------------------------------------------------------
  // The render objects, camera render textures and viewports of the scene's
  // agents, each in the order they were added; an object removes itself when
  // it goes. None of them is owned by the scene.
  // Placement 2 puts the object at the front of the list (newest first), 0
  // at the end, and any other ahead of the first object placed with 0 (at
  // the end while there is none). Adding one makes the lights dirty.
  void AddRenderObject(RenderObjectInterface* object, int32_t placement = 0);
  void RemoveRenderObject(RenderObjectInterface* object);
  const std::vector<RenderObjectInterface*>& GetRenderObjects() const { return mRenderObjects; }
  void AddRenderTexture(RenderTexture* texture);
  void RemoveRenderTexture(RenderTexture* texture);
  const std::vector<RenderTexture*>& GetRenderTextures() const { return mRenderTextures; }
  void AddViewport(RenderObject_Viewport* viewport);
  void RemoveViewport(RenderObject_Viewport* viewport);
  const std::vector<RenderObject_Viewport*>& GetViewports() const { return mViewports; }
  int32_t CountVisibleViewports() const;                    // those whose agent is not hidden
  bool UsesBrush() const;                                   // feature "brush" and the outline or brush depth of field
  // Once per frame for every scene in the list: the particle step (unless
  // hidden), then every render object records itself; the render flags clear.
  void SubmitRenderObjects(RenderObjectSubmitContext& context);
  // After the frame went: the active camera and the render textures' cameras
  // keep the pose drawn as their previous one.
  void PostRender();

  // --- Cameras (SceneCameras.cpp) ---------------------------------------------------------
  Camera* GetActiveCamera();                                // the top live camera of the newest layer; or null
  void PushCamera(Camera* camera);                          // on the default layer; nothing without layers
  void PopCamera(Camera* camera);
  void ActivateCamera(Camera* camera);                      // the default layer's only camera
  CameraLayer* AddCameraLayer(const String& name, int32_t number);  // at the head; null without memory
  void RemoveCameraLayer(const String& name, int32_t number);       // the first match from the head
  CameraLayer* GetDefaultCameraLayer() const { return mCameraLayers.GetTail(); }  // or null
  void DeleteAllCameraLayers();                             // at close; the active camera is forgotten
  void OnActiveCameraChanged();                             // tells the cameras, the renderer and Lua
  void SetActiveCameraByName(String value);                 // "Active Camera": "layer:agent" or "name"
  void SetCameraFXColorActive(bool active);                 // the active camera's colour effect
  void SetCameraFXColorTint(Color tint);
  void SetCameraFXColorOpacity(float opacity);
  // The colour effect: on when the scene's or the active camera's is; the
  // camera's tint and opacity while the camera's is on, else the scene's.
  bool IsFXColorActive() const { return mbFXColorEnabled || mbCameraFXColorActive; }
  const Color& GetFXColorTint() const { return mbCameraFXColorActive ? mCameraFXColorTint : mFXColorTint; }
  float GetFXColorOpacity() const { return mbCameraFXColorActive ? mCameraFXColorOpacity : mFXColorOpacity; }
  // Auto focus: a mesh's "Render Auto Focus Enable" key joins or leaves the
  // set; the depth range measures each member by its world bounding sphere.
  void SetAutoFocusMesh(RenderObject_Mesh* mesh, bool enabled);
  void GetAutoFocusRange(Camera* camera, float* pNear, float* pFar);  // near = far clip, far = -1 when none seen
  // Audio: the active camera's overrides first.
  Ptr<Agent> GetAudioListener();
  Ptr<Agent> GetAudioPlayerOrigin();
  SoundEventName<1> GetReverbSnapshot();                    // (SceneKeyValueTypes.cpp)
  // The active camera's "Audio Reverb Override" when it loads, else
  // "Scene Audio: Reverb Definition" (SceneKeyValueTypes.cpp).
  Handle<SoundReverbDefinition> GetReverbDefinition();

  // --- Lights, light groups and light sets (SceneLights.cpp) ------------------------------
  static constexpr int32_t kShadowLayerBitBudget = 6;       // bits the renderer tells light sets apart with
  static constexpr int32_t kMaxShadowLayers = 63;           // light sets the budget can number
  LightGroup* GetLightGroup(const Symbol& name, bool create);  // by name; made at the tail when asked
  LightGroup* CreateLightGroup(const Symbol& name);         // null without memory
  void DeleteLightGroups();                                 // first to last
  void AddLight(LightInstance* light);                      // at the tail; lights dirty
  void RemoveLight(LightInstance* light);                   // from the list, its groups and the light sets
  bool PrepareShadowLayers();                               // rebuilds when dirty; any light set?
  void UpdateShadowLayers();                                // the light-set assignment
  static void UpdateLightsAll(int32_t level);               // every light of every listed scene

  // --- Serialisation ----------------------------------------------------------------------
  int32_t SerializeAgentInfos(MetaStream& stream);          // the records' block
  bool PostSerializeAgentInfos(MetaStream& stream);
  void DeleteAllAgentInfos();

  // The meta-operations the description installs.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);      // 74
  static int32_t OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);  // 75
  static int32_t OnGetLength(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);       // 11
  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);    // 22
  static int32_t OnGetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pString);  // 24
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord);     // 72
  static int32_t OnSetupChoreResource(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* u);   // 2
  static int32_t OnTouchHandles(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);    // 54

  // Members, in the order of the object (described: mTimeScale, mbActive,
  // mbHidden, mName, mAgentList, mReferencedScenes).
  DCArray<String> mCameraChangeCallbacks;                   // Lua functions told of camera changes
  float mTimeScale = 1.0f;                                  // not serialised
  bool mbActive = false;                                    // not serialised
  bool mbHidden = false;
  bool mbInputEnabled = true;
  bool mbClosing = false;
  bool mbPreloadable = true;
  String mName;
  LinkedList<AgentInfo, 0> mAgentList;                      // owned records, not serialised by the member pass
  DCArray<HandleLock<Scene>> mReferencedScenes;             // each element holds one lock on its scene
  uint32_t mFlags = 0;
  Color mAmbientColor;
  Color mShadowColor;
  int32_t mRenderPriority = 0;
  std::vector<Ptr<Agent>> mAgentsToDelete;                  // queued for the next scene step
  std::unordered_map<Agent*, size_t> mQueuedAgentIndex;     // each queued agent's place in mAgentsToDelete
  bool mbLightsDirty = true;
  LinkedList<LightInstance, 0> mLights;                     // not owned
  LinkedList<LightGroup, 0> mLightGroups;                   // owned; names unique
  DCArray<ShadowLayer> mShadowLayers;                       // one per distinct set of shadow lights
  int32_t mShadowLayerBits = 0;                             // light sets with a bit of their own
  uint32_t mRenderDirtyFlags = 0;
  Ptr<Agent> mpSceneAgent;                                  // set on activation
  Ptr<Agent> mpAudioListener;
  Ptr<Agent> mpAudioPlayerOrigin;
  // The agents whose sound interface attachments speak for this scene (empty:
  // none). Written by the attachments as they are made and destroyed.
  Symbol mListenerAgentName;                                // SoundListenerInterface
  Symbol mReverbAgentName;                                  // SoundReverbInterface
  Symbol mAmbienceInterfaceAgent;                           // SoundAmbienceInterface
  Symbol mMusicInterfaceAgent;                              // SoundMusicInterface
  Symbol mSfxInterfaceAgent;                                // SoundSfxInterface
  Handle<PreloadPackage::RuntimeDataScene> mhPreloadPackage;
  Ptr<HandleObjectInfo> mpHandleObjectInfo;                 // the record this scene is cached under, or null
  Ptr<SceneParticleSet> mpParticles;                        // owned; null until first requested
  Ptr<SceneLightProbeSet> mpLightProbes;                    // owned; null until first requested
  LinkedList<CameraLayer, 0> mCameraLayers;                 // owned; newest at the head, the default at the tail
  WeakPtr<Camera> mpActiveCamera;                           // cache of GetActiveCamera
  Set<RenderObject_Mesh*> mAutoFocusMeshes;                 // meshes the depth of field focuses on
  // Vectors, not intrusive lists: an object may remove itself or others
  // while the scene walks them, and the walk copies the vector and checks
  // each object again by its index. A vector grows to the scene's count and
  // keeps its storage, so steady frames allocate nothing.
  std::vector<RenderObjectInterface*> mRenderObjects;        // not owned
  RenderObjectInterface* mpRenderObjectsBack = nullptr;     // the first object placed with 0, or null
  std::vector<RenderTexture*> mRenderTextures;        // not owned
  std::vector<RenderObject_Viewport*> mViewports;           // not owned

  // Render, fog and light-environment settings, written by the scene keys
  // (SceneInstData.cpp). Settings the keys leave unset start at zero/false.
  bool mbAfterEffectsEnabled = false;
  Color mGlowClearColor;
  bool mbFXAntiAliasing = false;
  bool mbFXColorEnabled = false;
  Color mFXColorTint;
  float mFXColorOpacity = 0.0f;
  bool mbCameraFXColorActive = false;
  Color mCameraFXColorTint;
  float mCameraFXColorOpacity = 0.0f;
  bool mbFXSharpShadowsEnabled = false;
  bool mbFXLevelsEnabled = false;
  float mFXLevelsBlackPoint = 0.0f;
  float mFXLevelsWhitePoint = 0.0f;
  float mFXLevelsIntensity = 0.0f;
  EnumTonemapType mFXTonemapType;
  bool mbFXTonemapEnabled = false;
  bool mbFXTonemapDOFEnabled = false;
  float mFXTonemapIntensity = 0.0f;
  float mFXTonemapWhitePoint = 1.0f;
  float mFXTonemapBlackPoint = 0.0f;
  float mFXTonemapFilmicPivot = 0.0f;
  float mFXTonemapFilmicShoulderIntensity = 0.0f;
  float mFXTonemapFilmicToeIntensity = 0.0f;
  float mFXTonemapFarWhitePoint = 0.0f;
  float mFXTonemapFarBlackPoint = 0.0f;
  float mFXTonemapFarFilmicPivot = 0.0f;
  float mFXTonemapFarFilmicShoulderIntensity = 0.0f;
  float mFXTonemapFarFilmicToeIntensity = 0.0f;
  float mFXBloomThreshold = 0.0f;
  float mFXBloomIntensity = 0.0f;
  bool mbFXAmbientOcclusionEnabled = false;
  float mFXAmbientOcclusionIntensity = 0.0f;
  float mFXAmbientOcclusionFalloff = 0.0f;
  float mFXAmbientOcclusionRadius = 0.0f;
  float mFXAmbientOcclusionLightmap = 0.0f;
  bool mbHDRLightmapsEnabled = false;
  float mHDRLightmapsIntensity = 1.0f;
  bool mbFXBrushDOFEnabled = false;
  bool mbFXBrushOutlineEnabled = false;
  bool mbFXBrushOutlineFilterEnabled = false;
  float mFXBrushOutlineSize = 0.0f;
  float mFXBrushOutlineThreshold = 0.0f;
  float mFXBrushOutlineColorThreshold = 0.0f;
  float mFXBrushOutlineFalloff = 0.0f;
  float mFXBrushNearOutlineScale = 0.0f;
  float mFXBrushFarPlane = 0.0f;
  float mFXBrushFarPlaneFalloff = 0.0f;
  float mFXBrushFarPlaneMaxScale = 0.0f;
  float mFXBrushNearScale = 0.0f;
  float mFXBrushNearDetail = 0.0f;
  float mFXBrushFarScale = 0.0f;
  float mFXBrushFarDetail = 0.0f;
  float mFXBrushFarScaleBoost = 0.0f;
  Handle<R7Texture> mhFXBrushNearTexture;
  Handle<R7Texture> mhFXBrushFarTexture;
  bool mbFXDOFEnabled = false;
  bool mbFXDOFFOVAdjustEnabled = false;
  bool mbFXDOFAutoFocusEnabled = false;
  float mFXDOFNear = 0.0f;
  float mFXDOFNearFalloff = 0.0f;
  float mFXDOFFar = 0.0f;
  float mFXDOFFarFalloff = 0.0f;
  float mFXDOFNearMax = 0.0f;
  float mFXDOFFarMax = 0.0f;
  float mFXDOFVignetteMax = 0.0f;
  bool mbFXVignetteTintEnabled = false;
  bool mbFXVignetteDOFEnabled = false;
  Color mFXVignetteTint;
  float mFXVignetteFalloff = 0.0f;
  float mFXVignetteCenter = 0.0f;
  float mFXVignetteCorners = 0.0f;
  bool mbLightEnvReflectionEnabled = false;
  bool mbLightEnvEnabled = false;
  Handle<R7Texture> mhLightEnvReflectionTexture;
  Color mLightEnvReflectionTint;
  float mLightEnvReflectionIntensity = 0.0f;
  Color mLightEnvTint;
  float mLightEnvIntensity = 0.0f;
  float mLightEnvSaturation = 0.0f;
  Color mLightEnvBackgroundColor;
  Handle<LightProbeData> mhLightEnvProbeData;
  bool mbFogEnabled = false;
  Color mFogColor;
  float mFogNearPlane = 0.0f;
  float mFogFarPlane = 0.0f;
  bool mbSpecularMultiplierEnabled = false;
  float mSpecularColorMultiplier = 1.0f;
  float mSpecularIntensityMultiplier = 1.0f;
  float mSpecularExponentMultiplier = 1.0f;
  bool mbFrameBufferScaleOverride = false;
  float mFrameBufferScaleFactor = 1.0f;
  HandleLock<WalkBoxes> mhWalkBoxes;                        // "Walk Boxes", held locked
  HandleLock<WalkBoxes> mhFootstepWalkBoxes;                // "Footstep Walk Boxes", held locked
  // "Scene Audio: Snapshot Suite": a Handle<SoundBusSnapshot::SnapshotSuite>,
  // held untyped since the suite's class is nested in the sound layer's.
  HandleBase mhSnapshotSuite;
  Handle<SoundReverbDefinition> mhReverbDefinition;         // "Scene Audio: Reverb Definition"

  // Setters the scene keys call.
  void SetExcludeFromSaveGames(bool exclude);
  void SetWalkBoxes(Handle<WalkBoxes> walkBoxes);           // locks the new set and asks it to load
  void SetFootstepWalkBoxes(Handle<WalkBoxes> walkBoxes);   // the same for the footstep set
  void SetAudioListener(String name);
  void SetAudioPlayerOrigin(String name);
  void SetAudioSnapshotSuite(const HandleBase& suite);      // a Handle<SoundBusSnapshot::SnapshotSuite>
  void SetAudioReverbDefinition(Handle<SoundReverbDefinition> definition);
  void SetAudioReverbPreset(SoundReverbPreset preset);      // a negative preset is ignored (SceneKeyValueTypes.cpp)
  void SetAudioEventBanks(const DCArray<FileName<SoundEventBankDummy>>& banks);  // re-registers the scene's banks
  void SetTonemapIntensity(float intensity);                // negative stored as 0
  void SetTonemapWhitePoint(float whitePoint);              // at least 0.000001

 private:
  struct AgentInfoOrder {
    bool operator()(const AgentInfo& a, const AgentInfo& b) const {
      return a.mAgentNameSymbol.GetCRC() < b.mAgentNameSymbol.GetCRC();
    }
  };
  struct AgentInfoKeyOrder {  // a name Symbol's value against a record
    bool operator()(uint64_t key, const AgentInfo& a) const { return key < a.mAgentNameSymbol.GetCRC(); }
    bool operator()(const AgentInfo& a, uint64_t key) const { return a.mAgentNameSymbol.GetCRC() < key; }
  };
  using AgentInfoMap =
      boost::intrusive::set<AgentInfo,
                            boost::intrusive::base_hook<boost::intrusive::set_base_hook<
                                boost::intrusive::tag<TagAgentInfoMap>,
                                boost::intrusive::link_mode<boost::intrusive::auto_unlink>,
                                boost::intrusive::optimize_size<true>>>,
                            boost::intrusive::compare<AgentInfoOrder>, boost::intrusive::constant_time_size<false>>;

 public:
  bool IndexAgentInfo(AgentInfo* record);                   // false when the name is indexed already
  void DeleteAgentInfo(AgentInfo* record);                  // unlinks, destroys, frees
  void DeleteRecord(AgentInfo* record);                     // the same after destroying its agent
  AgentInfoMap mAgentInfoMap;                               // records by name Symbol
  void ForgetAgent(Agent* agent);                           // a destroyed agent leaves every pointer

 private:
  bool mbInClose = false;                                   // Close is running
};

// A queued add: no members; made, copied and destroyed as a plain record.
template <> struct MetaTypeName<Scene::AddSceneInfo> { static constexpr MetaName kName{"Scene::AddSceneInfo"}; };
template <> struct MetaBuilder<Scene::AddSceneInfo> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};

// The agent record: members mpAgent, mAgentName, mAgentSceneProps; ids 74, 75.
template <> struct MetaTypeName<Scene::AgentInfo> { static constexpr MetaName kName{"Scene::AgentInfo"}; };
template <> struct MetaBuilder<Scene::AgentInfo> { static void BuildTypeDescription(MetaClassDescription& d); };

// The record list: class flag 0x1 (the scene's own operation writes it), no
// members, id 15. Its object operations never free a record, and a copy
// starts empty (the records stay with the scene that owns them).
template <> struct MetaTypeName<LinkedList<Scene::AgentInfo, 0>> {
  static constexpr MetaName kName{"LinkedList<Scene::AgentInfo,0>"};
};
template <> struct MetaBuilder<LinkedList<Scene::AgentInfo, 0>> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
