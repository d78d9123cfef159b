// The scene's and camera's key values whose classes belong to the walk-box
// and sound layers (see scene/SceneKeyValueTypes.h): their bindings, and the
// scene and camera operations that read such a value.
#include "scene/SceneKeyValueTypes.h"

#include "containers/ContainerDescriptions.h"
#include "handles/FunctionBase.h"
#include "handles/HandleDescriptions.h"
#include "navigation/WalkBoxes.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneInstData.h"
#include "sound/FileName.h"
#include "sound/SoundAgentInterfaces.h"
#include "sound/SoundBusSnapshot.h"
#include "sound/SoundEventBankDummy.h"
#include "sound/SoundEventName.h"
#include "sound/SoundReverbDefinition.h"

// Wraps a setter in a binding that takes the setter's exact parameter type as its argument type.
// The result comes from new and is handed over as a raw pointer; nothing in this function keeps
// track of it.
template <class C, class A>
FunctionBase* MakeTypedKeyBinding(C* object, void (C::*setter)(A)) {
  return new MethodTypedImpl<C, A>(object, setter);
}

// The template's body is in this source file, so other files can link only to the instances listed
// here. A key with a new pair of class and parameter type needs its own line. The type must match
// the setter's parameter exactly: the handles go by value, the bank array by const reference.
template FunctionBase* MakeTypedKeyBinding<Scene, Handle<WalkBoxes>>(Scene*, void (Scene::*)(Handle<WalkBoxes>));
template FunctionBase* MakeTypedKeyBinding<Scene, Handle<SoundReverbDefinition>>(
    Scene*, void (Scene::*)(Handle<SoundReverbDefinition>));
template FunctionBase* MakeTypedKeyBinding<Scene, SoundReverbPreset>(Scene*, void (Scene::*)(SoundReverbPreset));
template FunctionBase* MakeTypedKeyBinding<Scene, const DCArray<FileName<SoundEventBankDummy>>&>(
    Scene*, void (Scene::*)(const DCArray<FileName<SoundEventBankDummy>>&));
template FunctionBase* MakeTypedKeyBinding<Camera, Handle<SoundReverbDefinition>>(
    Camera*, void (Camera::*)(Handle<SoundReverbDefinition>));
template FunctionBase* MakeTypedKeyBinding<Camera, const SoundEventName<1>&>(
    Camera*, void (Camera::*)(const SoundEventName<1>&));

namespace {

// The scene's setter takes the handle untyped (the suite's class is nested in
// the sound layer's); the binding still takes only values of the typed handle.
class SnapshotSuiteKeyBinding final : public MethodOptimizedImpl<Scene, void (*)(const HandleBase&)> {
 public:
  using Base = MethodOptimizedImpl<Scene, void (*)(const HandleBase&)>;
  using Base::Base;
  // Reports the typed suite handle, although the setter's parameter is a HandleBase; Call below
  // compares against this same description.
  MetaClassDescription* GetArgumentDescription() const override {
    return FunctionDetail::DescriptionOf<Handle<SoundBusSnapshot::SnapshotSuite>>();
  }
  void Call(const void* value, MetaClassDescription* valueType) override {
    // A value of another type is dropped without a call to the setter. A null type is let through,
    // so a caller that gives none must itself make sure the value is a suite handle.
    if (valueType && valueType != GetArgumentDescription()) return;
    Base::Call(value, valueType);
  }
};

}  // namespace

FunctionBase* MakeSnapshotSuiteKeyBinding(Scene* scene) {
  return new SnapshotSuiteKeyBinding(scene, &Scene::SetAudioSnapshotSuite);
}

MetaClassDescription* GetWalkBoxesDescription() { return GetTypeDescription<WalkBoxes>(); }

// Converts the untyped handle first, so that the property is stored under the type
// Handle<WalkBoxes> and not as a bare HandleBase. The local handle has only to live until
// SetKeyValue returns its result.
bool SetWalkBoxesKey(PropertySet& props, const HandleBase& walkBoxes) {
  const Handle<WalkBoxes> typed(walkBoxes);
  return props.SetKeyValue<Handle<WalkBoxes>>(Symbol("Walk Boxes"), &typed, true);
}

// --- Scene and camera operations on these values ---------------------------------------------

void Scene::SetAudioReverbPreset(SoundReverbPreset preset) {
  // A negative preset leaves the current level untouched: -1 changes nothing, while 0 is stored
  // like any higher number.
  if (preset.mPreset >= 0) GetSceneAudioLevels().mReverbPreset = preset.mPreset;
}

// Looks in two places in order: the active camera's override, then the scene's reverb agent. If
// neither supplies a snapshot the result is a default-constructed name, so callers should test it
// with IsEmpty.
SoundEventName<1> Scene::GetReverbSnapshot() {
  if (Camera* camera = GetActiveCamera()) {
    SoundEventName<1> snapshot = camera->GetAudioReverbSnapshotOverride();
    if (!snapshot.IsEmpty()) return snapshot;
  }
  SoundEventName<1> snapshot;
  if (mReverbAgentName == Symbol()) return snapshot;
  Agent* agent = Agent::FindAgent(mReverbAgentName);
  // The agent, its node and the node's reverb data can each be absent; a null at one step carries
  // through to the next, and the default name is returned.
  Node* node = agent ? agent->GetNode() : nullptr;
  if (const auto* reverb = node ? node->GetObjData<SoundReverbInterface>() : nullptr) {
    snapshot.mEventGuid = reverb->mSnapshot.mEventGuid;
    snapshot.mEventName = reverb->mSnapshot.mEventName;
  }
  return snapshot;
}

Handle<SoundReverbDefinition> Scene::GetReverbDefinition() {
  if (Camera* camera = GetActiveCamera()) {
    Handle<SoundReverbDefinition> override = camera->GetAudioReverbOverride();
    // An override still being loaded does not count yet. Until it is ready the scene's own
    // definition is returned, and that one is not checked for being null or loaded.
    if (!override.IsNull() && override.IsLoaded()) return override;
  }
  return mhReverbDefinition;
}

// Resolves two names in turn: the scene's listener agent, then the agent named in that one's
// listener data. Null comes back when a step finds nothing, and also when the chosen name is
// empty.
Ptr<Agent> FindListenerInterfaceTarget(const Scene& scene, bool playerOrigin) {
  if (scene.mListenerAgentName == Symbol()) return nullptr;
  Agent* agent = Agent::FindAgent(scene.mListenerAgentName);
  Node* node = agent ? agent->GetNode() : nullptr;
  const auto* listener = node ? node->GetObjData<SoundListenerInterface>() : nullptr;
  if (!listener) return nullptr;
  const String& name = playerOrigin ? listener->mPlayerOrigin : listener->mListenerAgent;
  if (name.empty()) return nullptr;
  return Ptr<Agent>(Agent::FindAgent(Symbol(name)));
}

// Defined here, where the full event name type is included, because delete needs the complete
// class to run its destructor.
void SoundEventNameDelete::operator()(SoundEventName<1>* name) const { delete name; }

SoundEventName<1> Camera::GetAudioReverbSnapshotOverride() const {
  return mAudioReverbSnapshotOverride ? *mAudioReverbSnapshotOverride : SoundEventName<1>();
}

// A source without an override leaves this camera's own as it was.
void Camera::CopyAudioReverbSnapshotOverride(const Camera& source) {
  if (source.mAudioReverbSnapshotOverride) SetAudioReverbSnapshotOverride(*source.mAudioReverbSnapshotOverride);
}

void Camera::SetAudioReverbSnapshotOverride(const SoundEventName<1>& snapshot) {
  // Allocated at the first set and reused afterwards. An empty name is stored too;
  // GetReverbSnapshot then treats it as no override.
  if (!mAudioReverbSnapshotOverride) mAudioReverbSnapshotOverride.reset(new SoundEventName<1>);
  mAudioReverbSnapshotOverride->mEventGuid = snapshot.mEventGuid;
  mAudioReverbSnapshotOverride->mEventName = snapshot.mEventName;
}
