/*
 * Ties a scene agent's property set to its scene: each bound key gets a callback object that
 * writes a Scene member, calls a Scene setter or sets an audio level. CreateForAgent makes a
 * SceneInstData for a scene's own agent and hands it to the agent's node. Its constructor runs the
 * binding table and then fires the callbacks, so that values already in the set reach the scene;
 * its destructor takes the callbacks off again, with the scene as their target. The same table,
 * run without a property set, only counts keys. The audio levels are one record shared by all
 * scenes, so the last write stands.
 */
#include "scene/SceneInstData.h"

#include <concepts>
#include <typeinfo>

#include "scene/AgentModules.h"
#include "scene/Scene.h"
#include "scene/SceneKeyValueTypes.h"
#include "scene/SceneLightProbeSet.h"
#include "scene/SceneSoundHooks.h"

namespace {

// Shared by every scene: SceneLevelBinding and ReadBottomSceneAudioLevel both write here, and a
// scene that goes away leaves its levels behind.
SceneAudioLevels gSceneAudio;

// eProbeDirty: a light-environment setting, which the scene's light probes
// follow: on a change the scene's light-probe set is made first.
enum BindKind { eStore, eStoreIfChanged, eDirty, eProbeDirty };

// A key redefined by a file or a script may hold a value of any type: every
// binding (the setters' MethodTypedImpl too) reads only a value of the type
// it takes and ignores any other (a handle or a colour read from a bool's
// bytes is garbage, or a crash).
bool IsValueFor(const FunctionBase& binding, MetaClassDescription* valueType) {
  // A null type is let through and the value is then read as the binding's own type, so a caller
  // that passes null must supply exactly that type.
  return !valueType || valueType == binding.GetArgumentDescription();
}

// Writes a key's value into one member of the scene: always, only when it
// differs, or when it differs and then with render-dirty bits.
// A member store stands in for a one-line setter per key: the key, its value type, equality and effect are the same.
template <class T>
class SceneKeyBinding : public FunctionBase {
 public:
  // The dirty bits count only for eDirty and eProbeDirty; the two store kinds ignore them.
  SceneKeyBinding(Scene* scene, T Scene::*member, BindKind kind, uint32_t dirty)
      : mpScene(scene), mpMember(member), mKind(kind), mDirty(dirty) {}
  bool Equals(const FunctionBase& other) const override {
    // The exact type match includes T, which is what makes the static_cast below valid. Two
    // bindings are equal when scene and member agree; kind and dirty bits are not compared.
    if (typeid(other) != typeid(*this)) return false;
    const auto& o = static_cast<const SceneKeyBinding&>(other);
    return o.mpScene == mpScene && o.mpMember == mpMember;
  }
  // The scene is the target that SceneInstData passes to CallCallbacks and RemoveAllCallbacks, so
  // every binding made here must answer with it.
  void* GetTarget() const override { return mpScene; }
  MetaClassDescription* GetArgumentDescription() const override { return GetTypeDescription<T>(); }
  void Call(const void* value, MetaClassDescription* valueType) override {
    if (!IsValueFor(*this, valueType)) return;
    const T& v = FunctionDetail::ReadArgument<T>(value);
    T& member = mpScene->*mpMember;
    // A type without operator== cannot be compared, so each call counts as a change: it is stored
    // every time and, for the dirty kinds, marks the render state every time.
    if constexpr (std::equality_comparable<T>) {
      if (mKind != eStore && member == v) return;
    }
    // Called for its effect, not its result, and before the member changes. An equal value has
    // already returned above, so it makes no probe set.
    if (mKind == eProbeDirty) mpScene->GetLightProbeSet();
    member = v;
    if (mKind == eDirty || mKind == eProbeDirty) mpScene->SetRenderDirty(mDirty);
  }
  // Both operators use the same pool and size, so they must change together. As this one is
  // noexcept, a null block makes the new expression yield null without running the constructor.
  static void* operator new(size_t size) noexcept { return PooledBlock::Alloc(&gPoolFunctionBase, size, "MethodOptimizedImpl"); }
  static void operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolFunctionBase, block, size); }

 private:
  Scene* mpScene;
  T Scene::*mpMember;
  BindKind mKind;
  uint32_t mDirty;
};

// A float audio level: 0 or more is taken, a negative value ignored. The
// binding names its scene as target, so the scene's unbinding removes it.
// It writes the engine's level directly, as a scene setter for the key would.
class SceneLevelBinding : public FunctionBase {
 public:
  SceneLevelBinding(Scene* scene, float SceneAudioLevels::*level) : mpScene(scene), mpLevel(level) {}
  bool Equals(const FunctionBase& other) const override {
    const auto* o = dynamic_cast<const SceneLevelBinding*>(&other);
    return o && o->mpScene == mpScene && o->mpLevel == mpLevel;
  }
  void* GetTarget() const override { return mpScene; }
  MetaClassDescription* GetArgumentDescription() const override { return GetTypeDescription<float>(); }
  void Call(const void* value, MetaClassDescription* valueType) override {
    if (!IsValueFor(*this, valueType)) return;
    const float v = FunctionDetail::ReadArgument<float>(value);
    // A NaN fails this comparison too, so it leaves the level as it was.
    if (v >= 0.0f) gSceneAudio.*mpLevel = v;
  }
  static void* operator new(size_t size) noexcept { return PooledBlock::Alloc(&gPoolFunctionBase, size, "MethodOptimizedImpl"); }
  static void operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolFunctionBase, block, size); }

 private:
  Scene* mpScene;
  float SceneAudioLevels::*mpLevel;
};

// Works in two modes. With a property set it hooks each binding to its key; with a null one it
// only counts, and the scene is null as well, so a binding's constructor must not read through its
// scene.
struct Binder {
  PropertySet* mpProps;
  Scene* mpScene;
  int32_t mCount = 0;

  template <class T>
  void Member(const char* key, T Scene::*member, BindKind kind, uint32_t dirty = 0) {
    Add(key, new SceneKeyBinding<T>(mpScene, member, kind, dirty));
  }
  template <class A>
  void Method(const char* key, void (Scene::*method)(A)) {
    Add(key, new MethodTypedImpl<Scene, A>(mpScene, method));
  }
  // Keys bound only when the set or a parent holds them (the audio keys).
  bool Present(const char* key) const { return !mpProps || mpProps->GetKeyValuePtr(Symbol(key), true); }
  template <class A>
  void MethodIfPresent(const char* key, void (Scene::*method)(A)) {
    // Present answers true when only counting, so optional keys are part of the count even though
    // a real set may lack them.
    if (Present(key)) Method(key, method);
  }
  // A key whose value type belongs to the walk-box or sound layer: its
  // binding is made where that type is described.
  template <class A>
  void ForeignMethod(const char* key, void (Scene::*method)(A)) {
    Add(key, MakeTypedKeyBinding(mpScene, method));
  }
  template <class A>
  void ForeignMethodIfPresent(const char* key, void (Scene::*method)(A)) {
    if (Present(key)) ForeignMethod(key, method);
  }
  void Level(const char* key, float SceneAudioLevels::*level) {
    // A scene without the key gets no binding and so leaves the shared level to whichever scene
    // last set it.
    if (Present(key)) Add(key, new SceneLevelBinding(mpScene, level));
  }
  void Add(const char* key, FunctionBase* function) {
    // The key's callback list receives the binding when there is a set. Otherwise nothing else
    // holds it, so it is deleted here.
    if (mpProps) {
      mpProps->AddKeyCallback(Symbol(key), function);
    } else {
      delete function;  // only counting
    }
    // Counted in both modes, so a real run differs from a counting run only by the keys Present
    // turned away.
    ++mCount;
  }
};

// The bindings, in the order the keys are bound.
void BindSceneKeys(Binder& b) {
  // Scene keys.
  b.Member("Ambient Color", &Scene::mAmbientColor, eDirty, 0x08);
  b.Member("Shadow Color", &Scene::mShadowColor, eDirty, 0x02);
  // Method is used where a plain store is not enough: this setter parses the text and reaches the
  // camera layers.
  b.Method("Active Camera", &Scene::SetActiveCameraByName);
  b.ForeignMethod("Walk Boxes", &Scene::SetWalkBoxes);
  b.ForeignMethod("Footstep Walk Boxes", &Scene::SetFootstepWalkBoxes);
  b.Method("Scene Render Priority", &Scene::SetRenderPriority);
  b.Method("Exclude From Save Games", &Scene::SetExcludeFromSaveGames);
  b.Method("Scene Time Scale", &Scene::SetTimeScale);
  b.Member("Scene Input Enabled", &Scene::mbInputEnabled, eStore);
  // Audio keys.
  b.MethodIfPresent("Scene Audio: Listener", &Scene::SetAudioListener);
  b.MethodIfPresent("Scene Audio: Player Origin", &Scene::SetAudioPlayerOrigin);
  b.Level("Scene Audio: Master", &SceneAudioLevels::mMaster);
  b.Level("Scene Audio: Voice", &SceneAudioLevels::mVoice);
  b.Level("Scene Audio: SFX", &SceneAudioLevels::mSfx);
  b.Level("Scene Audio: Music", &SceneAudioLevels::mMusic);
  b.Level("Scene Audio: Ambient", &SceneAudioLevels::mAmbient);
  // Add makes no presence check of its own, so it is made here, before the binding is built.
  if (b.Present("Scene Audio: Snapshot Suite")) b.Add("Scene Audio: Snapshot Suite", MakeSnapshotSuiteKeyBinding(b.mpScene));
  b.ForeignMethodIfPresent("Scene Audio: Reverb Definition", &Scene::SetAudioReverbDefinition);
  b.ForeignMethodIfPresent("Scene Audio Reverb", &Scene::SetAudioReverbPreset);
  // Bound whether or not the set holds the key, unlike the other "Scene Audio" keys above.
  b.ForeignMethod("Scene Audio Event Banks", &Scene::SetAudioEventBanks);
  b.Member("Scene Preloadable", &Scene::mbPreloadable, eStore);
  // Post effects.
  b.Member("After Effects Enabled", &Scene::mbAfterEffectsEnabled, eStore);
  b.Member("Glow Clear Color", &Scene::mGlowClearColor, eStore);
  b.Member("FX anti-aliasing", &Scene::mbFXAntiAliasing, eStore);
  // The three FX Color keys raise the same bits as the camera colour setters,
  // SetCameraFXColorActive, SetCameraFXColorTint and SetCameraFXColorOpacity: 0x22 for the switch,
  // 0x02 for tint and opacity. Change them together.
  b.Member("FX Color Enabled", &Scene::mbFXColorEnabled, eDirty, 0x22);
  b.Member("FX Color Tint", &Scene::mFXColorTint, eDirty, 0x02);
  b.Member("FX Color Opacity", &Scene::mFXColorOpacity, eDirty, 0x02);
  b.Member("FX Sharp Shadows Enabled", &Scene::mbFXSharpShadowsEnabled, eStore);
  b.Member("FX Levels Enabled", &Scene::mbFXLevelsEnabled, eStore);
  b.Member("FX Levels Black Point", &Scene::mFXLevelsBlackPoint, eStore);
  b.Member("FX Levels White Point", &Scene::mFXLevelsWhitePoint, eStore);
  b.Member("FX Levels Intensity", &Scene::mFXLevelsIntensity, eStore);
  b.Member("FX Tonemap Type", &Scene::mFXTonemapType, eStore);
  b.Member("FX Tonemap Enabled", &Scene::mbFXTonemapEnabled, eStore);
  b.Member("FX Tonemap DOF Enabled", &Scene::mbFXTonemapDOFEnabled, eStore);
  // Intensity and white point go through setters because these limit the value; a member binding
  // would store it unlimited.
  b.Method("FX Tonemap Intensity", &Scene::SetTonemapIntensity);
  b.Method("FX Tonemap White Point", &Scene::SetTonemapWhitePoint);
  // Ends with the same member value as eStore would; neither kind marks the render state.
  b.Member("FX Tonemap Black Point", &Scene::mFXTonemapBlackPoint, eStoreIfChanged);
  b.Member("FX Tonemap Filmic Pivot", &Scene::mFXTonemapFilmicPivot, eStore);
  b.Member("FX Tonemap Filmic Shoulder Intensity", &Scene::mFXTonemapFilmicShoulderIntensity, eStore);
  b.Member("FX Tonemap Filmic Toe Intensity", &Scene::mFXTonemapFilmicToeIntensity, eStore);
  b.Member("FX Tonemap Far White Point", &Scene::mFXTonemapFarWhitePoint, eStore);
  b.Member("FX Tonemap Far Black Point", &Scene::mFXTonemapFarBlackPoint, eStore);
  b.Member("FX Tonemap Far Filmic Pivot", &Scene::mFXTonemapFarFilmicPivot, eStore);
  b.Member("FX Tonemap Far Filmic Shoulder Intensity", &Scene::mFXTonemapFarFilmicShoulderIntensity, eStore);
  b.Member("FX Tonemap Far Filmic Toe Intensity", &Scene::mFXTonemapFarFilmicToeIntensity, eStore);
  b.Member("FX Bloom Threshold", &Scene::mFXBloomThreshold, eStore);
  b.Member("FX Bloom Intensity", &Scene::mFXBloomIntensity, eStore);
  b.Member("FX Ambient Occlusion Enabled", &Scene::mbFXAmbientOcclusionEnabled, eDirty, 0x0A);
  b.Member("FX Ambient Occlusion Intensity", &Scene::mFXAmbientOcclusionIntensity, eDirty, 0x02);
  b.Member("FX Ambient Occlusion Falloff", &Scene::mFXAmbientOcclusionFalloff, eDirty, 0x02);
  b.Member("FX Ambient Occlusion Radius", &Scene::mFXAmbientOcclusionRadius, eStoreIfChanged);
  b.Member("FX Ambient Occlusion Lightmap", &Scene::mFXAmbientOcclusionLightmap, eDirty, 0x02);
  b.Member("FX DOF Enabled", &Scene::mbFXDOFEnabled, eDirty, 0x20);
  b.Member("FX DOF FOV Adjust Enabled", &Scene::mbFXDOFFOVAdjustEnabled, eStoreIfChanged);
  b.Member("FX DOF Auto Focus Enabled", &Scene::mbFXDOFAutoFocusEnabled, eStore);
  b.Member("FX DOF Near", &Scene::mFXDOFNear, eStore);
  b.Member("FX DOF Far", &Scene::mFXDOFFar, eStore);
  b.Member("FX DOF Near Falloff", &Scene::mFXDOFNearFalloff, eStore);
  b.Member("FX DOF Far Falloff", &Scene::mFXDOFFarFalloff, eStore);
  b.Member("FX DOF Near Max", &Scene::mFXDOFNearMax, eStore);
  b.Member("FX DOF Far Max", &Scene::mFXDOFFarMax, eStore);
  b.Member("FX DOF Vignette Max", &Scene::mFXDOFVignetteMax, eStore);
  b.Member("FX Vignette Tint Enabled", &Scene::mbFXVignetteTintEnabled, eStore);
  b.Member("FX Vignette DOF Enabled", &Scene::mbFXVignetteDOFEnabled, eStore);
  b.Member("FX Vignette Tint", &Scene::mFXVignetteTint, eStore);
  b.Member("FX Vignette Falloff", &Scene::mFXVignetteFalloff, eStore);
  b.Member("FX Vignette Center", &Scene::mFXVignetteCenter, eStore);
  b.Member("FX Vignette Corners", &Scene::mFXVignetteCorners, eStore);
  // Fog and light environment.
  b.Member("Fog Enabled", &Scene::mbFogEnabled, eStoreIfChanged);
  b.Member("Fog Color", &Scene::mFogColor, eStoreIfChanged);
  b.Member("Fog Near Plane", &Scene::mFogNearPlane, eStoreIfChanged);
  b.Member("Fog Far Plane", &Scene::mFogFarPlane, eStoreIfChanged);
  // One of the three eProbeDirty keys, with "LightEnv Enabled" and "LightEnv Probe Data". When the
  // member is false and the key is false too, the call stops at the comparison, so a scene that
  // leaves reflections off gets no probe set from this key.
  b.Member("LightEnv Reflection Enabled", &Scene::mbLightEnvReflectionEnabled, eProbeDirty, 0x28);
  b.Member("LightEnv Reflection Texture", &Scene::mhLightEnvReflectionTexture, eDirty, 0x28);
  b.Member("LightEnv Reflection Intensity", &Scene::mLightEnvReflectionIntensity, eDirty, 0x08);
  b.Member("LightEnv Reflection Tint", &Scene::mLightEnvReflectionTint, eDirty, 0x08);
  b.Member("LightEnv Enabled", &Scene::mbLightEnvEnabled, eProbeDirty, 0x88);
  b.Member("LightEnv Probe Data", &Scene::mhLightEnvProbeData, eProbeDirty, 0x88);
  b.Member("LightEnv Intensity", &Scene::mLightEnvIntensity, eDirty, 0x88);
  b.Member("LightEnv Saturation", &Scene::mLightEnvSaturation, eDirty, 0x88);
  b.Member("LightEnv Tint", &Scene::mLightEnvTint, eDirty, 0x88);
  // Stored without dirty bits, unlike the other light-environment keys.
  b.Member("LightEnv Background Color", &Scene::mLightEnvBackgroundColor, eStore);
  // Brush.
  b.Member("FX Brush DOF Enable", &Scene::mbFXBrushDOFEnabled, eDirty, 0x20);
  b.Member("FX Brush Outline Enable", &Scene::mbFXBrushOutlineEnabled, eDirty, 0x20);
  b.Member("FX Brush Outline Filter Enable", &Scene::mbFXBrushOutlineFilterEnabled, eStore);
  b.Member("FX Brush Outline Size", &Scene::mFXBrushOutlineSize, eStore);
  b.Member("FX Brush Outline Threshold", &Scene::mFXBrushOutlineThreshold, eStore);
  b.Member("FX Brush Outline Color Threshold", &Scene::mFXBrushOutlineColorThreshold, eStore);
  b.Member("FX Brush Outline Falloff", &Scene::mFXBrushOutlineFalloff, eStore);
  b.Member("FX Brush Near Outline Scale", &Scene::mFXBrushNearOutlineScale, eStore);
  b.Member("FX Brush Near Texture", &Scene::mhFXBrushNearTexture, eStore);
  b.Member("FX Brush Far Texture", &Scene::mhFXBrushFarTexture, eStore);
  b.Member("FX Brush Near Scale", &Scene::mFXBrushNearScale, eStore);
  b.Member("FX Brush Near Detail", &Scene::mFXBrushNearDetail, eStore);
  b.Member("FX Brush Far Scale", &Scene::mFXBrushFarScale, eStore);
  b.Member("FX Brush Far Detail", &Scene::mFXBrushFarDetail, eStore);
  b.Member("FX Brush Far Scale Boost", &Scene::mFXBrushFarScaleBoost, eStore);
  b.Member("FX Brush Far Plane", &Scene::mFXBrushFarPlane, eStore);
  b.Member("FX Brush Far Plane Falloff", &Scene::mFXBrushFarPlaneFalloff, eStore);
  b.Member("FX Brush Far Plane Max Scale", &Scene::mFXBrushFarPlaneMaxScale, eStore);
  // Frame buffer, specular and lightmaps.
  b.Member("Frame Buffer Scale Override", &Scene::mbFrameBufferScaleOverride, eStore);
  b.Member("Frame Buffer Scale Factor", &Scene::mFrameBufferScaleFactor, eStore);
  b.Member("Specular Multiplier Enabled", &Scene::mbSpecularMultiplierEnabled, eDirty, 0x08);
  b.Member("Specular Color Multiplier", &Scene::mSpecularColorMultiplier, eDirty, 0x08);
  b.Member("Specular Intensity Multiplier", &Scene::mSpecularIntensityMultiplier, eDirty, 0x08);
  b.Member("Specular Exponent Multiplier", &Scene::mSpecularExponentMultiplier, eDirty, 0x02);
  b.Member("HDR lightmaps Enabled", &Scene::mbHDRLightmapsEnabled, eDirty, 0x08);
  b.Member("HDR lightmaps Intensity", &Scene::mHDRLightmapsIntensity, eDirty, 0x08);
}

// The pointer must be one to a SceneInstData, since the void pointer carries no type. Null is
// harmless to delete.
void DeleteInstData(void* pObj) { delete static_cast<SceneInstData*>(pObj); }
// Ends the object in place and leaves its memory to the caller. The null test is needed here
// because, unlike delete, a direct destructor call on null is undefined.
void DestroyInstData(void* pObj) {
  if (pObj) static_cast<SceneInstData*>(pObj)->~SceneInstData();
}
// The generic operations neither make nor copy an instance: it is meaningful only for the agent
// given to its constructor, and a copy would take the original's callbacks off when destroyed.
void* NewNothing() { return nullptr; }
void ConstructNothing(void*) {}
void CopyNothing(void*, const void*) {}

}  // namespace

// Hands out the record itself, so a caller's write skips the test for negative values that the
// bindings make.
SceneAudioLevels& GetSceneAudioLevels() { return gSceneAudio; }

// Reads and also refreshes: a valid level found on the bottom scene's agent is written to the
// shared record before it is returned.
float ReadBottomSceneAudioLevel(SceneAudioBus bus) {
  float SceneAudioLevels::*level = &SceneAudioLevels::mVoice;
  const char* key = "Scene Audio: Voice";
  // Level and key are chosen as a pair and must stay matched. Voice is preset, so a bus value
  // outside the listed cases reads as voice.
  switch (bus) {
    case SceneAudioBus::eVoice: break;
    case SceneAudioBus::eSFX: level = &SceneAudioLevels::mSfx; key = "Scene Audio: SFX"; break;
    case SceneAudioBus::eAmbient: level = &SceneAudioLevels::mAmbient; key = "Scene Audio: Ambient"; break;
    case SceneAudioBus::eMusic: level = &SceneAudioLevels::mMusic; key = "Scene Audio: Music"; break;
  }
  // Each step may come up empty; then nothing is written and the shared level is returned as it
  // stands.
  Scene* bottom = Scene::GetBottomScene();
  Agent* agent = bottom ? bottom->GetSceneAgent() : nullptr;
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  // With a shared level of 0.8, a key of 0.5 stores and returns 0.5, while a missing key or one of
  // -1 returns 0.8.
  float value = 0.0f;
  // A negative level is ignored here as it is when the key changes.
  if (props && props->GetKeyValue<float>(Symbol(key), &value, 1) && value >= 0.0f) gSceneAudio.*level = value;
  return gSceneAudio.*level;
}

const MetaObjectOperations MetaBuilder<SceneInstData>::kOperations = {&NewNothing,  &DeleteInstData, &ConstructNothing,
                                                                      &CopyNothing, &DestroyInstData, nullptr};

// Without an agent, scene or property set the object is still built, but it binds nothing.
SceneInstData::SceneInstData(Agent* sceneAgent) : mpAgent(sceneAgent), mpScene(sceneAgent ? sceneAgent->GetScene() : nullptr) {
  PropertySet* props = sceneAgent ? sceneAgent->GetAgentProperties() : nullptr;
  if (!props || !mpScene) return;
  Binder binder{props, mpScene};
  BindSceneKeys(binder);
  // Must follow the binding, since only callbacks already added can be called. Without it the
  // scene would keep its earlier member values until each key next changed.
  props->CallCallbacks(mpScene);
}

// The bindings hold a plain pointer to the scene, so they must come off the property set before
// the scene goes, or a later key change would write through a dead pointer.
SceneInstData::~SceneInstData() {
  if (mpAgent && mpScene) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(mpScene);
  }
  mpScene = nullptr;
  mpAgent = nullptr;
}

// Builds and deletes every binding just to count them, so it allocates on each call. The total
// includes the optional audio keys, and is thus the most that one scene can bind.
int32_t SceneInstData::CountBoundKeys() {
  Binder binder{nullptr, nullptr};
  BindSceneKeys(binder);
  return binder.mCount;
}

void SceneInstData::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || agent->mbReferenced) return;
  Scene* scene = agent->GetScene();
  PropertySet* props = agent->GetAgentProperties();
  // Only the agent that its scene names as scene agent qualifies, and its properties must have the
  // module's set among their parents. Any other agent is passed over silently.
  if (!scene || scene->mpSceneAgent != agent || !props || !props->IsMyParent(moduleProps, true)) return;
  // The constructor already binds the keys and applies their values, so the scene is up to date
  // before the node receives the object.
  auto* data = new SceneInstData(agent);
  // When the node refuses the object it still belongs to this function; deleting it also takes its
  // callbacks off.
  if (!agent->GetNode()->AddObjData(data, Symbol())) delete data;
}

// --- The scene's setters -----------------------------------------------------------------------

void Scene::SetExcludeFromSaveGames(bool exclude) {
  if (exclude) {
    mFlags |= eFlag_ExcludeFromSaveGames;
  } else {
    // Clears this one bit and leaves the other flags as they are.
    mFlags &= ~uint32_t(eFlag_ExcludeFromSaveGames);
  }
}

namespace {
// The lock moves to the new set, which is asked to load.
void HoldWalkBoxes(HandleLock<WalkBoxes>& held, const Handle<WalkBoxes>& walkBoxes) {
  held = walkBoxes;
  held.GetHandleObjectPointer();
}
}  // namespace

void Scene::SetWalkBoxes(Handle<WalkBoxes> walkBoxes) { HoldWalkBoxes(mhWalkBoxes, walkBoxes); }

void Scene::SetFootstepWalkBoxes(Handle<WalkBoxes> walkBoxes) { HoldWalkBoxes(mhFootstepWalkBoxes, walkBoxes); }

void Scene::SetAudioSnapshotSuite(const HandleBase& suite) { mhSnapshotSuite = suite; }

void Scene::SetAudioReverbDefinition(Handle<SoundReverbDefinition> definition) { mhReverbDefinition = definition; }

// The scene keeps no copy of the banks: they go straight to the sound layer under the scene's
// name, and are dropped while that hook is empty.
void Scene::SetAudioEventBanks(const DCArray<FileName<SoundEventBankDummy>>& banks) {
  if (auto set = GetSceneSoundHooks().mpSetSceneEventBanks) set(Symbol(mName), banks);
}

// The name is looked up once, now. An unknown name clears the listener, and an agent that later
// takes the name is not picked up until the setter runs again; until then GetAudioListener uses
// its other choices.
void Scene::SetAudioListener(String name) {
  AgentInfo* record = FindAgent(Symbol(name));
  mpAudioListener = record ? record->mpAgent : nullptr;
}

// Resolved once, like the listener; an unknown name leaves GetAudioPlayerOrigin with the camera's
// override or the interface target.
void Scene::SetAudioPlayerOrigin(String name) {
  AgentInfo* record = FindAgent(Symbol(name));
  mpAudioPlayerOrigin = record ? record->mpAgent : nullptr;
}

// Negative values and NaN become 0, since neither is greater than 0: -0.5 stores 0, while 2 stores
// 2.
void Scene::SetTonemapIntensity(float intensity) { mFXTonemapIntensity = intensity > 0.0f ? intensity : 0.0f; }

void Scene::SetTonemapWhitePoint(float whitePoint) {
  constexpr float kMinimum = 0.000001f;
  // Keeps the stored white point above zero: 0 and -3 both become 0.000001, while 4 is kept.
  if (whitePoint <= kMinimum) whitePoint = kMinimum;
  mFXTonemapWhitePoint = whitePoint;
}
