/*
 * Ties an agent's light to the property set, scene and node it depends on. One key list serves
 * both the constructor, which registers callbacks with it, and the key count. A key value arrives
 * through a setter, which stores it and may raise a change level; OnChanged then re-mixes the
 * colour and passes the level to the named groups that exist. Node movement takes the same route,
 * after marking the cached pose stale. Scene access goes through mpAgent, so that pointer has to
 * stay set until teardown has left the scene and dropped the callbacks.
 */
#include "scene/LightInstance.h"

#include <cmath>
#include <typeinfo>

#include "core/MemoryPool.h"
#include "handles/FunctionBase.h"
#include "meta/MetaMemberDescription.h"
#include "scene/Agent.h"
#include "scene/LightGroup.h"
#include "scene/Scene.h"
#include "scene/SceneRenderHooks.h"

namespace {

// Binds the light keys; a value of another type than the key's is not read
// as the key's type (a script may store anything under any name).
struct LightKeyBinder {
  // Null when keys are only being counted; Bind then registers nothing and mpLight is not used.
  PropertySet* mpProps;
  LightInstance* mpLight;
  int32_t mCount = 0;

  template <class A>
  void Bind(const char* key, void (LightInstance::*method)(A)) {
    // Counted before the null test, so a counting pass and a registering pass give the same
    // number.
    ++mCount;
    if (mpProps) mpProps->AddKeyCallback(Symbol(key), new MethodTypedImpl<LightInstance, A>(mpLight, method));
  }
};

// The keys, in the order they are bound.
void BindLightKeys(LightKeyBinder& b) {
  using L = LightInstance;
  // Level 0 still stores a changed value, but SetIfChanged then skips OnChanged, so the groups
  // hear nothing. The level is a template argument, which gives each key its own plain
  // one-argument setter to bind.
  constexpr int32_t kNone = 0;
  constexpr int32_t kLook = L::eChange_Appearance;
  constexpr int32_t kPlace = L::eChange_Placement;
  b.Bind("Light Color", &L::SetIfChanged<Color, &L::mColor, kLook>);
  b.Bind("Light Color Dark", &L::SetIfChanged<Color, &L::mColorDark, kLook>);
  b.Bind("Light Key Light", &L::SetIfChanged<bool, &L::mbKeyLight, kPlace>);
  b.Bind("Light Intensity", &L::SetIfChanged<float, &L::mIntensity, kLook>);
  b.Bind("Light Intensity Diffuse", &L::SetIfChanged<float, &L::mDiffuseIntensity, kLook>);
  b.Bind("Light Intensity Specular", &L::SetIfChanged<float, &L::mSpecularIntensity, kLook>);
  b.Bind("Light Max Distance", &L::SetIfChanged<float, &L::mMaxDistance, kPlace>);
  b.Bind("Light Min Distance", &L::SetIfChanged<float, &L::mMinDistance, kPlace>);
  b.Bind("Light Shadow Max Distance", &L::SetIfChanged<float, &L::mShadowMaxDistance, kNone>);
  b.Bind("Light Shadow Distance Falloff", &L::SetIfChanged<float, &L::mShadowDistanceFalloff, kNone>);
  b.Bind("Light Shadow Cascades", &L::SetShadowCascades);
  // Store writes without comparing and raises no level; a key that must wake the groups needs
  // SetIfChanged or a setter of its own.
  b.Bind("Light Shadow Bias", &L::Store<float, &L::mShadowBias>);
  b.Bind("Light Dimmer", &L::SetIfChanged<float, &L::mDimmer, kLook>);
  b.Bind("Light Color Correction", &L::SetIfChanged<float, &L::mColorCorrection, kLook>);
  b.Bind("Light Toon Priority", &L::SetIfChanged<float, &L::mToonPriority, kPlace>);
  b.Bind("Light Toon Opacity", &L::SetIfChanged<float, &L::mToonOpacity, kLook>);
  b.Bind("Light Type", &L::SetLightType);
  b.Bind("Light Groups", &L::SetGroups);
  b.Bind("Light Turned On", &L::SetTurnedOn);
  b.Bind("Light Wrap Around", &L::SetWrapAround);
  b.Bind("Dynamic on LightMap", &L::SetIfChanged<bool, &L::mbDynamicOnLightMap, kLook>);
  b.Bind("Light Spot Inner Radius", &L::SetIfChanged<float, &L::mSpotInnerRadius, kLook>);
  b.Bind("Light Spot Outer Radius", &L::SetIfChanged<float, &L::mSpotOuterRadius, kLook>);
  b.Bind("Light Ambient Occlusion", &L::SetIfChanged<float, &L::mAmbientOcclusion, kLook>);
  b.Bind("Light Rim Intensity", &L::SetIfChanged<float, &L::mRimIntensity, kLook>);
  b.Bind("Light Rim Wrap Around", &L::SetIfChanged<float, &L::mRimWrapAround, kLook>);
  b.Bind("Light Rim Occlusion", &L::SetIfChanged<float, &L::mRimOcclusion, kLook>);
  b.Bind("Light Spot Texture", &L::SetSpotTexture);
  b.Bind("Light Spot Texture Translate", &L::Store<Vector2, &L::mSpotTextureTranslate>);
  b.Bind("Light Spot Texture Scale", &L::Store<Vector2, &L::mSpotTextureScale>);
  b.Bind("Light Spot Texture Shear", &L::Store<Vector2, &L::mSpotTextureShear>);
  b.Bind("Light Spot Texture Shear Origin", &L::Store<Vector2, &L::mSpotTextureShearOrigin>);
  b.Bind("Light Spot Texture Rotate", &L::Store<float, &L::mSpotTextureRotate>);
  b.Bind("Light Spot Texture Rotate Origin", &L::Store<Vector2, &L::mSpotTextureRotateOrigin>);
  b.Bind("Light Static", &L::SetIfChanged<bool, &L::mbStatic, kPlace>);
}

// A light is made for a particular agent, so generic creation answers null, and the construct and
// copy entries leave the memory they are given untouched.
void* NewNothing() { return nullptr; }
void DeleteLight(void* pObj) { delete static_cast<LightInstance*>(pObj); }
void ConstructNothing(void*) {}
void CopyNothing(void*, const void*) {}
// Runs the destructor but keeps the memory, unlike DeleteLight, which also hands the block back
// through the class's operator delete. An explicit destructor call needs the null test; a delete
// expression does not.
void DestroyLight(void* pObj) {
  if (pObj) static_cast<LightInstance*>(pObj)->~LightInstance();
}

}  // namespace

const MetaObjectOperations MetaBuilder<LightInstance>::kOperations = {&NewNothing,  &DeleteLight, &ConstructNothing,
                                                                      &CopyNothing, &DestroyLight, nullptr};

void MetaBuilder<LightInstance>::BuildTypeDescription(MetaClassDescription& d) {
  // Static, so the member records outlive this call. The size equals the number of Add calls
  // below; change both together.
  static MetaMemberDescription sMembers[11];
  MetaMemberList<LightInstance> members(d, sMembers);
  members.Add("mpAgent", &LightInstance::mpAgent);
  members.Add("mColor", &LightInstance::mColor);
  members.Add("mIntensity", &LightInstance::mIntensity);
  members.Add("mDiffuseIntensity", &LightInstance::mDiffuseIntensity);
  members.Add("mSpecularIntensity", &LightInstance::mSpecularIntensity);
  members.Add("mMaxDistance", &LightInstance::mMaxDistance);
  members.Add("mDimmer", &LightInstance::mDimmer);
  members.Add("mColorCorrection", &LightInstance::mColorCorrection);
  members.Add("mLightType", &LightInstance::mLightType);
  members.Add("mGroups", &LightInstance::mGroups);
  members.Add("mbDynamicOnLightMap", &LightInstance::mbDynamicOnLightMap);
}

// --- Life --------------------------------------------------------------------------------------

static_assert(sizeof(LightInstance) <= kPoolBlockSize_LightInstance, "a light fits one pool block");

// Being noexcept, a null result makes the new expression skip the constructor and yield null, so
// callers must test the pointer.
void* LightInstance::operator new(size_t size) noexcept {
  return PooledBlock::Alloc(&gPoolLightInstance, size, "LightInstance");
}
void LightInstance::operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolLightInstance, block, size); }

LightInstance::LightInstance(Agent* agent) : mpAgent(agent) {
  // Without an agent the light keeps its default values and is attached to nothing; the destructor
  // skips the matching teardown by testing mpAgent.
  if (!agent) return;
  if (PropertySet* props = agent->GetAgentProperties()) {
    LightKeyBinder binder{props, this};
    BindLightKeys(binder);
    // Runs after all keys are bound, so every setter can receive its current value. The scene is
    // already reachable through mpAgent here, so SetGroups can join groups before the light enters
    // the scene's list.
    props->CallCallbacks(this);
  }
  if (Scene* scene = GetScene()) scene->AddLight(this);
  if (Node* node = agent->GetNode()) node->AddListener(this);
}

LightInstance::~LightInstance() {
  // The callbacks hold a raw pointer to this light, so they must be gone before its memory is.
  // Both steps need mpAgent, which is why it is cleared only afterwards.
  if (mpAgent) {
    if (Scene* scene = GetScene()) scene->RemoveLight(this);
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  mGroups.clear();
  mpAgent = nullptr;
  mhSpotTexture.Clear();
}

// Attaches a light only if the agent has a node to own it and its properties descend from the
// module's.
void LightInstance::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  auto* light = new LightInstance(agent);
  // The first test covers a null from the pool. If the node does not take the light, nobody owns
  // it, so it is deleted here.
  if (light && !agent->GetNode()->AddObjData(light, Symbol())) delete light;
}

int32_t LightInstance::CountBoundKeys() {
  LightKeyBinder binder{nullptr, nullptr};
  BindLightKeys(binder);
  return binder.mCount;
}

Scene* LightInstance::GetScene() const { return mpAgent ? mpAgent->GetScene() : nullptr; }

Symbol LightInstance::GetAgentName() const { return mpAgent ? mpAgent->GetNameSymbol() : Symbol(); }

// --- Changes -----------------------------------------------------------------------------------

void LightInstance::OnChanged(int32_t level) {
  // Every named level is at least 1, so placement and kind changes re-mix too. Mixing comes before
  // the loop so that a group reading mMixedColor during the call sees the new colour.
  if (level >= eChange_Appearance) UpdateMixedColor();
  Scene* scene = GetScene();
  if (!scene) return;
  for (const Symbol& name : mGroups) {
    // Passing false avoids creating a group merely to notify it.
    if (LightGroup* group = scene->GetLightGroup(name, false)) group->OnLightChanged(level, this);
  }
}

void LightInstance::OnNodeChanged() {
  // Set before the groups are told, so one that asks for the position during the call gets the new
  // pose.
  mbXformStale = true;
  OnChanged(eChange_Placement);
}

void LightInstance::UpdateMixedColor() {
  // Works on copies: converting the members themselves would apply the gamma step again at each
  // change.
  Color color = mColor;
  Color dark = mColorDark;
  const SceneRenderHooks& hooks = GetSceneRenderHooks();
  if (hooks.mpIsGammaCorrect && hooks.mpIsGammaCorrect()) {
    color.GammaToLinear();
    dark.GammaToLinear();
  }
  // The dimmer blends from dark (0) to full colour (1), then intensity scales the result. With
  // dark 0.2, colour 1.0, dimmer 0.5 and intensity 2, the channel is (0.2 + 0.8 * 0.5) * 2 = 1.2;
  // nothing clamps it to 1.
  mMixedColor.r = (dark.r + (color.r - dark.r) * mDimmer) * mIntensity;
  mMixedColor.g = (dark.g + (color.g - dark.g) * mDimmer) * mIntensity;
  mMixedColor.b = (dark.b + (color.b - dark.b) * mDimmer) * mIntensity;
  // Alpha carries the colour correction, untouched by dimmer and intensity.
  mMixedColor.a = mColorCorrection;
}

void LightInstance::SetLightType(LightType type) {
  if (type == mLightType) return;
  mLightType = type;
  if (Scene* scene = GetScene()) scene->SetLightsDirty();
  OnChanged(eChange_Kind);
}

void LightInstance::SetTurnedOn(bool on) {
  if (on == mbTurnedOn) return;
  mbTurnedOn = on;
  OnChanged(eChange_Kind);
  if (Scene* scene = GetScene()) scene->SetLightsDirty();
}

void LightInstance::SetWrapAround(float wrap) {
  // The negated comparison is deliberate: wrap < kMinWrapAround would be false for a NaN and let
  // it through.
  if (!(wrap >= kMinWrapAround)) wrap = kMinWrapAround;  // a NaN too
  SetIfChanged<float, &LightInstance::mWrapAround, eChange_Appearance>(wrap);
}

void LightInstance::SetShadowCascades(int32_t cascades) {
  // Clamps to 1 through 10, so 0 becomes 1 and 12 becomes 10. No change level is raised.
  mShadowCascades = cascades <= kMinShadowCascades ? kMinShadowCascades
                    : cascades >= kMaxShadowCascades ? kMaxShadowCascades
                                                     : cascades;
}

void LightInstance::SetSpotTexture(const Handle<R7Texture>& texture) { mhSpotTexture = texture; }

void LightInstance::SetGroups(const Set<Symbol>& groups) {
  Scene* scene = GetScene();
  if (scene) {
    // Leave the groups of the old value (only those that exist), then join
    // those of the new one: a group named in both ends with the light last.
    for (const Symbol& name : mGroups) {
      // Going from {A, B} to {B, C} removes the light from A and B, then adds it to B and C.
      // mGroups must keep the old names until this loop is done.
      if (LightGroup* group = scene->GetLightGroup(name, false)) group->RemoveLight(this);
    }
    for (const Symbol& name : groups) {
      if (LightGroup* group = scene->GetLightGroup(name, true)) group->AddLight(this);
    }
  }
  // Without a scene the names are still stored, though no group is joined. The address test skips
  // copying the set onto itself.
  if (&groups != &mGroups) mGroups = groups;
  if (scene) scene->SetLightsDirty();
}

// --- Place -------------------------------------------------------------------------------------

Vector3 LightInstance::GetWorldDirection() const {
  Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
  // Without a node, the last pose read supplies the rotation.
  if (!node) return Quaternion::RotateVector(Vector3(0, 0, 1), mCachedXform.mRot);
  return Quaternion::RotateVector(Vector3(0, 0, 1), node->GetGlobalTransform().mRot);
}

Vector3 LightInstance::GetWorldPosition() {
  const int32_t type = mLightType.mLightType;
  // No type, or one outside the known range, gives the zero vector and leaves the stale flag as it
  // was.
  if (type == LightType::eNone || type > LightType::eLightmapSpecular || type < 0) return Vector3();
  const bool directional = mLightType.IsDirectionalKind();
  const Vector3 direction = directional ? GetWorldDirection() : Vector3();
  if (mbXformStale) {
    if (Node* node = mpAgent ? mpAgent->GetNode() : nullptr) mCachedXform = node->GetGlobalTransform();
    mbXformStale = false;
  }
  // A directional light is placed 1000 units against its direction: a node at the origin facing +Z
  // gives (0, 0, -1000).
  if (directional) return mCachedXform.mTrans - direction * kDirectionalDistance;
  return mCachedXform.mTrans;
}
