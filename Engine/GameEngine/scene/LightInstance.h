// LightInstance: the light of an agent. The light module gives one to every
// agent whose property set inherits "module_light.prop". The light reads 35
// keys of its agent's property set through key callbacks, mixes its colour,
// follows the world transform of its agent's node, belongs to the light
// groups its "Light Groups" key names, and tells those groups of every
// change with a level: 1 appearance, 2 placement and ranking, 3 type and
// on/off. Callbacks marked "changed only" do nothing for a value equal to
// the one held (a NaN always differs), so a chore writing the same value
// every frame wakes nobody.
//
// Construction registers the callbacks, pushes the current key values
// (joining the groups), adds the light to its scene's light list and starts
// listening to the node; destruction undoes it in reverse: the scene drops
// the light from its list, its groups and its shadow layers.
//
// Ownership: the agent's node (object list, under the empty name); blocks
// from the "LightInstance" pool. Ptr<LightInstance> holds no count.
// Threads: main thread only; nothing here locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/LinkedList.h"
#include "containers/Set.h"
#include "core/Color.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/LightType.h"
#include "scene/Node.h"
#include "scene/SceneForward.h"

class R7Texture;

class LightInstance;
inline void PtrRefCountHook(LightInstance*, int) {}

class LightInstance : public NodeListener, public ListNode<LightInstance, 0> {
 public:
  // Change levels passed to the groups.
  enum : int32_t { eChange_Appearance = 1, eChange_Placement = 2, eChange_Kind = 3 };
  static constexpr int32_t kMinShadowCascades = 1;
  static constexpr int32_t kMaxShadowCascades = 10;
  static constexpr float kMinWrapAround = -0.999999f;
  static constexpr float kDirectionalDistance = 1000.0f;    // how far back a directional light sits

  explicit LightInstance(Agent* agent);                     // binds the keys, joins groups and scene
  ~LightInstance() override;                                // leaves the scene, unbinds the keys
  LightInstance(const LightInstance&) = delete;
  LightInstance& operator=(const LightInstance&) = delete;
  static void* operator new(size_t size) noexcept;          // "LightInstance" pool; null when empty
  static void operator delete(void* block, size_t size);

  // The light module's create function.
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static int32_t CountBoundKeys();                          // the keys a light binds

  void OnChanged(int32_t level);                            // re-mixes the colour, tells the groups
  void OnNodeChanged() override;                            // position stale; level 2
  Vector3 GetWorldPosition();                               // cached; directional kinds far back
  Vector3 GetWorldDirection() const;                        // the node's rotation applied to +Z
  bool IsShadowCaster() const { return mLightType.IsShadowKind() && mbTurnedOn; }
  Ptr<Agent> GetAgent() const { return mpAgent; }
  Symbol GetAgentName() const;
  Scene* GetScene() const;                                  // the agent's scene, or null
  void UpdateMixedColor();

  // Key callbacks with work beyond storing.
  void SetLightType(LightType type);
  void SetGroups(const Set<Symbol>& groups);
  void SetTurnedOn(bool on);
  void SetWrapAround(float wrap);
  void SetShadowCascades(int32_t cascades);
  void SetSpotTexture(const Handle<R7Texture>& texture);
  // The plain ones: store (when changed only, if asked), then the level (0: nothing).
  template <class T, T LightInstance::*Member, int32_t Level>
  void SetIfChanged(T value);
  template <class T, T LightInstance::*Member>
  void Store(T value) { this->*Member = value; }

  // Members in declaration order. Members without a key value keep their
  // initial value; the ones the keys always set start at defined values too.
  Transform mCachedXform;                                   // the node's world pose when last read
  LightType mLightType;                                     // eNone until the key arrives
  float mIntensity = 1.0f;
  float mDimmer = 0.0f;
  float mToonPriority = 1.0f;
  float mToonOpacity = 1.0f;
  float mColorCorrection = 0.0f;
  float mDiffuseIntensity = 1.0f;
  float mSpecularIntensity = 1.0f;
  float mRimIntensity = 0.0f;
  float mAmbientOcclusion = 0.0f;
  float mSpotInnerRadius = 0.2f;
  float mSpotOuterRadius = 0.9f;
  Handle<R7Texture> mhSpotTexture;
  Vector2 mSpotTextureTranslate;
  Vector2 mSpotTextureScale;
  Vector2 mSpotTextureShear;
  Vector2 mSpotTextureShearOrigin;
  float mSpotTextureRotate = 0.0f;
  Vector2 mSpotTextureRotateOrigin;
  bool mbTurnedOn = false;
  bool mbDynamicOnLightMap = false;
  bool mbKeyLight = false;
  bool mbXformStale = true;
  bool mbStatic = false;
  Ptr<Agent> mpAgent;
  Color mColor;
  Color mColorDark;
  Color mMixedColor;                                        // what the renderer uses
  float mMaxDistance = 2.0f;
  float mMinDistance = 1.0f;
  float mWrapAround = 0.0f;
  float mRimWrapAround = 0.0f;
  float mRimOcclusion = 0.0f;
  float mShadowMaxDistance = 0.0f;
  float mShadowDistanceFalloff = 0.0f;
  int32_t mShadowCascades = 1;                              // always 1 to 10
  float mShadowBias = 0.0f;
  Set<Symbol> mGroups;                                      // "Light Groups"
};

template <class T, T LightInstance::*Member, int32_t Level>
void LightInstance::SetIfChanged(T value) {
  if (this->*Member == value) return;
  this->*Member = value;
  if (Level > 0) OnChanged(Level);
}

template <> struct MetaTypeName<LightInstance> { static constexpr MetaName kName{"LightInstance"}; };

// Members mpAgent, mColor, mIntensity, mDiffuseIntensity, mSpecularIntensity,
// mMaxDistance, mDimmer, mColorCorrection, mLightType, mGroups,
// mbDynamicOnLightMap. The description never makes or copies a light: New
// answers null; Delete deletes and Destroy destroys in place.
template <> struct MetaBuilder<LightInstance> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
