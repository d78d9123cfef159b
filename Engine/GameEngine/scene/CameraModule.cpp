// The camera module: the create function, the camera keys of an agent's
// property set ("module_camera.prop") and the setters they call, the active
// camera's colour effect, and the camera's type description.
//
// Every key gets one callback bound to this camera (pool "MethodOptimizedImpl"),
// registered in the order of the table below; the destructor and re-attaching
// remove them all.
#include <new>

#include "handles/FunctionBase.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneKeyValueTypes.h"

namespace {

// Registers the callbacks (each ignores a value of another type than its
// setter takes) on a property set, or only counts them.
struct CameraKeyBinder {
  // Null turns the binder into a pure counter: the tally still rises, but no callback is created.
  // CountBoundKeys depends on this.
  PropertySet* mpProps;
  Camera* mpCamera;
  int32_t mCount = 0;

  template <class A>
  void Bind(const char* key, void (Camera::*setter)(A)) {
    // Counted before the null test, so a counting pass and a binding pass treat the key alike.
    ++mCount;
    // The callback keeps a plain pointer to the camera, so it must be removed through Unbind
    // before the camera goes away or changes agent.
    if (mpProps) mpProps->AddKeyCallback(Symbol(key), new MethodTypedImpl<Camera, A>(mpCamera, setter));
  }
  // A key whose value type belongs to the sound layer: its binding is made
  // where that type is described.
  template <class A>
  void BindForeign(const char* key, void (Camera::*setter)(A)) {
    ++mCount;
    if (mpProps) mpProps->AddKeyCallback(Symbol(key), MakeTypedKeyBinding(mpCamera, setter));
  }
  // Taking the member as a template argument yields a separate setter for each field. Use it for
  // fields that need neither clamping nor forwarding to the scene; the others go through Bind with
  // a setter of their own.
  template <class T, T Camera::*kMember>
  void Store(const char* key) {
    Bind(key, &Camera::Store<T, kMember>);
  }
};

// The camera keys, in the order they are bound.
void BindCameraKeys(CameraKeyBinder& b) {
  b.Bind("Field of View", &Camera::SetHFOV);
  b.Bind("Field of View Scale", &Camera::SetHFOVScale);
  b.Bind("Aspect Ratio", &Camera::SetAspectRatio);
  b.Bind("Clip Plane - Near", &Camera::SetNearClip);
  b.Bind("Clip Plane - Far", &Camera::SetFarClip);
  b.Bind("Camera Push", &Camera::SetPushed);
  b.Store<bool, &Camera::mbCullObjects>("Cull Objects");
  // At feature level 1 or below this key is neither bound nor counted, so the total depends on the
  // level.
  if (GetFeatureLevel() > 1) b.Bind("Exclude Agents", &Camera::SetExcludeAgents);
  b.Store<bool, &Camera::mbDOFEnabled>("Depth Of Field Enabled");
  b.Store<float, &Camera::mDOFNear>("Depth Of Field - Near");
  b.Store<float, &Camera::mDOFFar>("Depth Of Field - Far");
  b.Store<float, &Camera::mDOFNearRamp>("Depth Of Field Fall Off - Near");
  b.Store<float, &Camera::mDOFFarRamp>("Depth Of Field Fall Off - Far");
  b.Store<float, &Camera::mExposure>("Exposure");
  b.Bind("FX Color Enabled", &Camera::SetFXColorActive);
  b.Bind("FX Color Tint", &Camera::SetFXColor);
  b.Bind("FX Color Opacity", &Camera::SetFXColorOpacity);
  b.Store<bool, &Camera::mFXLevelsActive>("FX Levels Enabled");
  b.Store<float, &Camera::mFXLevelsBlack>("FX Levels Black Point");
  b.Store<float, &Camera::mFXLevelsWhite>("FX Levels White Point");
  b.Store<float, &Camera::mFXLevelsIntensity>("FX Levels Intensity");
  b.Store<bool, &Camera::mFXRadialBlurActive>("FX Radial Blur Enabled");
  b.Bind("FX Radial Blur Intensity", &Camera::SetFXRadialBlurIntensity);
  b.Bind("FX Radial Blur In Radius", &Camera::SetFXRadialBlurInnerRadius);
  b.Bind("FX Radial Blur Out Radius", &Camera::SetFXRadialBlurOuterRadius);
  b.Store<Color, &Camera::mFXRadialBlurTint>("FX Radial Blur Tint");
  b.Bind("FX Radial Blur Tint Intensity", &Camera::SetFXRadialBlurTintIntensity);
  b.Bind("FX Radial Blur Scale", &Camera::SetFXRadialBlurScale);
  b.Store<bool, &Camera::mFXMotionBlurActive>("FX Motion Blur Enabled");
  b.Store<float, &Camera::mFXMotionBlurIntensity>("FX Motion Blur Intensity");
  b.Store<bool, &Camera::mFXMotionBlurMovementThresholdActive>("FX Motion Blur Movement Threshold Enabled");
  b.Store<float, &Camera::mFXMotionBlurMovementThreshold>("FX Motion Blur Movement Threshold");
  b.Store<bool, &Camera::mFXMotionBlurRotationThresholdActive>("FX Motion Blur Rotation Threshold Enabled");
  b.Store<float, &Camera::mFXMotionBlurRotationThreshold>("FX Motion Blur Rotation Threshold");
  b.Store<bool, &Camera::mFXDelayMotionBlur>("FX Delay Motion Blur");
  b.Bind("Audio Listener Override", &Camera::SetAudioListenerOverride);
  b.Bind("Audio Player Origin Override", &Camera::SetAudioPlayerOriginOverride);
  // Only a set that has the key when the camera is attached gets its callback.
  if (b.mpProps && b.mpProps->ExistKey(Symbol("Audio Reverb Override"), true)) {
    // A counting pass has no property set and therefore never reaches this line, so CountBoundKeys
    // leaves this key out even though an attached camera may have it bound.
    b.BindForeign("Audio Reverb Override", &Camera::SetAudioReverbOverride);
  }
  b.BindForeign("Audio Reverb Event Snapshot Override", &Camera::SetAudioReverbSnapshotOverride);
}

// A value below lo (or NaN) becomes lo; at or above hi, hi.
float ClampRange(float value, float lo, float hi) {
  // The test is negated on purpose: every comparison with NaN is false, so NaN lands here. Written
  // as value < lo, it would slip past both tests and be returned unchanged.
  if (!(value >= lo)) return lo;
  return value >= hi ? hi : value;
}

// The agent of the camera's scene recorded under name, or null.
Agent* FindSceneAgent(const Camera& camera, const String& name) {
  Agent* agent = camera.mpAgent.get();
  Scene* scene = agent ? agent->GetScene() : nullptr;
  // An empty name ends here with null, which is how an override key set to an empty string clears
  // the override.
  if (!scene || name.empty()) return nullptr;
  Scene::AgentInfo* record = scene->FindAgent(Symbol(name));
  // A record can be found while its agent pointer is null; the caller then gets null, just as for
  // an unknown name.
  return record ? record->mpAgent.get() : nullptr;
}

// Answers null when memory runs out instead of throwing, so the caller has to test the result.
void* NewCamera() { return new (std::nothrow) Camera; }
void DeleteCamera(void* pObj) { delete static_cast<Camera*>(pObj); }
void ConstructCamera(void* pMemory) {
  if (pMemory) new (pMemory) Camera;
}
// Builds into memory the caller supplies. Without a source the result is a default camera, so the
// memory holds a constructed object in either case.
void CopyConstructCamera(void* pMemory, const void* pSource) {
  if (!pMemory) return;
  if (pSource) {
    Camera::CopyConstruct(pMemory, *static_cast<const Camera*>(pSource));
  } else {
    new (pMemory) Camera;
  }
}
// Ends the object's life but leaves its memory to the caller; DeleteCamera is the counterpart that
// also frees the block.
void DestroyCamera(void* pObj) {
  if (pObj) static_cast<Camera*>(pObj)->~Camera();
}

}  // namespace

// --- Attachment ----------------------------------------------------------------------------------

void Camera::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  AttachModuleObject<Camera>(agent, moduleProps);
}

// Runs the real binding table with no property set, so the number cannot drift from the table. It
// gives 38 when the feature level is above 1 and 37 otherwise.
int32_t Camera::CountBoundKeys() {
  CameraKeyBinder binder{nullptr, nullptr};
  BindCameraKeys(binder);
  return binder.mCount;
}

void Camera::SetAgent(const Ptr<Agent>& agent) {
  // Callbacks left on a previous agent's set would outlive this camera.
  Unbind();
  StopListening();
  // Replaced only after Unbind, which reads the old mpAgent to find the property set that holds
  // the callbacks.
  mpAgent = agent;
  mpScene = agent ? agent->GetScene() : nullptr;
  // World transform, frustum, view and projection were derived under the previous agent, so all
  // four are marked for recomputing, also when the new agent is null.
  mbTransformDirty = mbFrustumDirty = mbViewDirty = mbProjectionDirty = true;
  if (!agent) return;
  if (Node* node = agent->GetNode()) node->AddListener(this);
  if (PropertySet* props = agent->GetAgentProperties()) {
    CameraKeyBinder binder{props, this};
    BindCameraKeys(binder);
    // Has to follow the binding, since before it this camera has no callbacks on the set to call.
    props->CallCallbacks(this);
  }
  // Sends the colour effect to the new scene in full. The colour setters skip values that have not
  // changed, so a camera moved between scenes would otherwise leave the new one without them. An
  // inactive camera sends nothing here.
  SetActive(mpScene.get(), mbActive);
}

void Camera::Unbind() {
  if (!mpAgent) return;
  if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
}

// The remembered scene serves only while there is no agent. An agent that is in no scene gives
// null, not mpScene.
Scene* Camera::AgentScene() const { return mpAgent ? mpAgent->GetScene() : mpScene.get(); }

// Activation copies all three colour values to the scene, because the setters hold them back while
// the camera is inactive. Deactivation sends nothing, so the scene keeps the last values until
// someone sets others. The flag is stored even without a scene.
void Camera::SetActive(Scene* scene, bool active) {
  if (active && scene) {
    scene->SetCameraFXColorActive(mFXColorActive);
    scene->SetCameraFXColorOpacity(mFXColorOpacity);
    scene->SetCameraFXColorTint(mFXColor);
  }
  mbActive = active;
}

// Far comes before near in both pairs. All four are float references, so swapped arguments would
// compile without complaint.
void Camera::GetDepthOfField(float& farDepth, float& nearDepth, float& farRamp, float& nearRamp) const {
  farDepth = mDOFFar;
  nearDepth = mDOFNear;
  farRamp = mDOFFarRamp;
  nearRamp = mDOFNearRamp;
}

void Camera::ClearDelayMotionBlur() {
  if (!mFXDelayMotionBlur) return;
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  if (!props) {
    mFXDelayMotionBlur = false;                             // no key to go through
    return;
  }
  const bool off = false;
  // Cleared through the key and not directly in the member, so that the stored property does not
  // keep saying true. The Store callback bound to this key is what writes the member.
  props->SetKeyValue<bool>(Symbol("FX Delay Motion Blur"), &off, true);
}

// --- Key setters ---------------------------------------------------------------------------------

void Camera::SetPushed(bool pushed) {
  // Setting the key again to the same value must not push or pop a second time; mbPushed remembers
  // which of the two came last.
  if (pushed == mbPushed) return;
  mbPushed = pushed;
  Scene* scene = AgentScene();
  if (!scene) return;
  if (pushed) {
    scene->PushCamera(this);
  } else {
    scene->PopCamera(this);
  }
}

void Camera::SetExcludeAgents(const Set<Symbol>& agents) { mExcludeAgents = agents; }

void Camera::SetFXColorActive(bool active) {
  if (active == mFXColorActive) return;
  mFXColorActive = active;
  // Only the active camera may write the scene's effect. An inactive one just keeps the value, and
  // SetActive delivers it later; the tint and opacity setters follow the same rule.
  if (Scene* scene = mbActive ? AgentScene() : nullptr) scene->SetCameraFXColorActive(active);
}

void Camera::SetFXColor(const Color& color) {
  if (color == mFXColor) return;
  mFXColor = color;
  if (Scene* scene = mbActive ? AgentScene() : nullptr) scene->SetCameraFXColorTint(color);
}

void Camera::SetFXColorOpacity(float opacity) {
  if (opacity == mFXColorOpacity) return;
  mFXColorOpacity = opacity;
  if (Scene* scene = mbActive ? AgentScene() : nullptr) scene->SetCameraFXColorOpacity(opacity);
}

// For example 2.5 is stored as 2, while -1 and NaN are stored as 0.
void Camera::SetFXRadialBlurIntensity(float intensity) { mFXRadialBlurIntensity = ClampRange(intensity, 0.0f, 2.0f); }

// Keeps the inner radius strictly below the outer one. A value that would break this is dropped,
// not adjusted: with an outer radius of 0.5, a request for 0.7 leaves the inner radius as it was.
void Camera::SetFXRadialBlurInnerRadius(float radius) {
  radius = ClampRange(radius, 0.0f, 1.0f);
  if (radius < mFXRadialBlurOuterRadius) mFXRadialBlurInnerRadius = radius;
}

// The mirror of the inner setter, tested against the current inner radius. The order of calls
// therefore matters: to go from 0.2 and 0.4 to 0.6 and 0.8 the outer radius must be set first, and
// to go back down the inner one.
void Camera::SetFXRadialBlurOuterRadius(float radius) {
  radius = ClampRange(radius, 0.0f, 1.0f);
  if (radius > mFXRadialBlurInnerRadius) mFXRadialBlurOuterRadius = radius;
}

void Camera::SetFXRadialBlurTintIntensity(float intensity) {
  mFXRadialBlurTintIntensity = ClampRange(intensity, 0.0f, 2.0f);
}

// There is no upper limit. NaN fails the comparison and becomes 0, like a negative scale.
void Camera::SetFXRadialBlurScale(float scale) { mFXRadialBlurScale = scale >= 0.0f ? scale : 0.0f; }

// The name is resolved at the moment the key is set and is not kept. An empty or unknown name, or
// a camera without a scene, clears the override.
void Camera::SetAudioListenerOverride(const String& agentName) {
  mpAudioListenerOverride = FindSceneAgent(*this, agentName);
}

void Camera::SetAudioPlayerOriginOverride(const String& agentName) {
  mpAudioPlayerOriginOverride = FindSceneAgent(*this, agentName);
}

// --- Type description ----------------------------------------------------------------------------

const MetaObjectOperations MetaBuilder<Camera>::kOperations = {&NewCamera,           &DeleteCamera,  &ConstructCamera,
                                                               &CopyConstructCamera, &DestroyCamera, nullptr};

void MetaBuilder<Camera>::BuildTypeDescription(MetaClassDescription& d) {
  // Exactly as many slots as there are Add calls below, so describing another member means
  // enlarging the array too. Exposure, object culling and the motion blur fields have keys but no
  // entry here.
  static MetaMemberDescription sMembers[24];
  MetaMemberList<Camera> members(d, sMembers);
  members.Add("mpAgent", &Camera::mpAgent);
  members.Add("mHFOV", &Camera::mHFOV);
  members.Add("mHFOVScale", &Camera::mHFOVScale);
  members.Add("mNearClip", &Camera::mNearClip);
  members.Add("mFarClip", &Camera::mFarClip);
  members.Add("mDOFNear", &Camera::mDOFNear);
  members.Add("mDOFFar", &Camera::mDOFFar);
  members.Add("mDOFNearRamp", &Camera::mDOFNearRamp);
  members.Add("mDOFFarRamp", &Camera::mDOFFarRamp);
  members.Add("mbDOFEnabled", &Camera::mbDOFEnabled);
  members.Add("mFXColorActive", &Camera::mFXColorActive);
  members.Add("mFXColor", &Camera::mFXColor);
  members.Add("mFXColorOpacity", &Camera::mFXColorOpacity);
  members.Add("mFXLevelsActive", &Camera::mFXLevelsActive);
  members.Add("mFXLevelsBlack", &Camera::mFXLevelsBlack);
  members.Add("mFXLevelsWhite", &Camera::mFXLevelsWhite);
  members.Add("mFXLevelsIntensity", &Camera::mFXLevelsIntensity);
  members.Add("mFXRadialBlurActive", &Camera::mFXRadialBlurActive);
  members.Add("mFXRadialBlurInnerRadius", &Camera::mFXRadialBlurInnerRadius);
  members.Add("mFXRadialBlurOuterRadius", &Camera::mFXRadialBlurOuterRadius);
  members.Add("mFXRadialBlurIntensity", &Camera::mFXRadialBlurIntensity);
  members.Add("mFXRadialBlurTint", &Camera::mFXRadialBlurTint);
  members.Add("mFXRadialBlurTintIntensity", &Camera::mFXRadialBlurTintIntensity);
  members.Add("mFXRadialBlurScale", &Camera::mFXRadialBlurScale);
}
