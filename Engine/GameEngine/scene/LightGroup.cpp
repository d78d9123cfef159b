/*
 * Keeps a group's lights, meshes and lit-object instances, and answers which lights reach an
 * object. Changes to the lights flow one way: they mark the cached kind bits stale, mark the
 * scene's lights dirty and then notify the instances. The bits are recomputed lazily, by the next
 * query that needs them. CollectLights filters and ranks the lights around a sphere into sets the
 * caller supplies, while the shadow methods compare the group's shadow casters with a light set
 * and add them to one.
 */
#include "scene/LightGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/MemoryPool.h"
#include "scene/Scene.h"
#include "scene/SceneRenderHooks.h"

// --- Candidates --------------------------------------------------------------------------------

bool LightCandidateOrder::operator()(const LightCandidate& a, const LightCandidate& b) const {
  // The key flag decides before any score: a key light scoring 0.1 still comes ahead of an
  // ordinary light scoring 5.
  if (a.mbKeyLight != b.mbKeyLight) return a.mbKeyLight;
  // A NaN score (a light keyed with NaN) ranks with minus infinity, so the
  // order stays a strict weak order and the set stays sound.
  const auto rank = [](float s) { return std::isnan(s) ? -std::numeric_limits<float>::infinity() : s; };
  // Descending, so the weakest candidate sits at the end of the set; the trimming in CollectLights
  // relies on that.
  return rank(a.mScore) > rank(b.mScore);
}

// --- Life --------------------------------------------------------------------------------------

static_assert(sizeof(LightGroup) <= kPoolBlockSize_LightGroup, "a light group fits one pool block");

void* LightGroup::operator new(size_t size) noexcept { return PooledBlock::Alloc(&gPoolLightGroup, size, "LightGroup"); }
void LightGroup::operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolLightGroup, block, size); }

LightGroup::LightGroup(Scene* scene) : mpScene(scene) {}

LightGroup::~LightGroup() {
  // Each instance forgets the group before it is unlinked: none may call
  // back into a group that is going away.
  for (LightGroupInstance* i = mInstances.GetHead(); i; i = LinkedList<LightGroupInstance, 0>::Next(i)) {
    // Only detaches; unlinking waits for the second loop, so the links this loop walks stay
    // intact.
    i->DetachGroup();
  }
  while (LightGroupInstance* i = mInstances.GetHead()) mInstances.Remove(i);
  mLights.clear();
  for (auto& meshes : mMeshes) meshes.clear();
  mpScene = nullptr;
}

// --- Lights ------------------------------------------------------------------------------------

void LightGroup::MarkKindsStale() {
  mFlags |= eFlag_KindsStale;
  if (Scene* scene = mpScene.get()) scene->SetLightsDirty();
}

// The next link is read after the callback returns, so an instance must not unlink itself from
// this group while it handles the change.
void LightGroup::NotifyInstances(LightInstance* light) {
  for (LightGroupInstance* i = mInstances.GetHead(); i; i = LinkedList<LightGroupInstance, 0>::Next(i)) {
    i->OnLightChanged(light);
  }
}

void LightGroup::AddLight(LightInstance* light) {
  // A light added twice is stored twice and would be offered twice by CollectLights; RemoveLight
  // takes out all its entries at once.
  mLights.push_back(Ptr<LightInstance>(light));
  // Comes before the notification, so an instance that asks HasLocalLights from its callback gets
  // bits that include this light.
  MarkKindsStale();
  NotifyInstances(light);
}

void LightGroup::RemoveLight(LightInstance* light) {
  const size_t before = mLights.size();
  mLights.remove(Ptr<LightInstance>(light));
  // An unchanged size means the light was not listed, and then nothing is marked or notified.
  if (mLights.size() == before) return;
  MarkKindsStale();
  NotifyInstances(light);
}

void LightGroup::OnLightChanged(int32_t level, LightInstance* light) {
  // A change up to the placement level does not disturb the kind bits, so the rescan is spared;
  // the instances are told either way.
  if (level > LightInstance::eChange_Placement) MarkKindsStale();
  NotifyInstances(light);
}

bool LightGroup::ContainsLight(const LightInstance* light) const {
  return std::any_of(mLights.begin(), mLights.end(), [light](const Ptr<LightInstance>& l) { return l.get() == light; });
}

// --- Meshes and instances ----------------------------------------------------------------------

void LightGroup::AddMesh(int32_t set, RenderObject_Mesh* mesh) {
  if (set < 0 || set >= eLightGroupMeshSetCount || !mesh) return;
  mMeshes[set].insert(Ptr<RenderObject_Mesh>(mesh));
  if (Scene* scene = mpScene.get()) scene->SetLightsDirty();
}

int32_t LightGroup::RemoveMesh(int32_t set, RenderObject_Mesh* mesh) {
  if (set < 0 || set >= eLightGroupMeshSetCount) return 0;
  const int32_t removed = static_cast<int32_t>(mMeshes[set].erase(Ptr<RenderObject_Mesh>(mesh)));
  // Marks the scene's lights dirty even when the mesh was not in the set.
  if (Scene* scene = mpScene.get()) scene->SetLightsDirty();
  return removed;
}

void LightGroup::AddInstance(LightGroupInstance* instance) {
  if (instance) mInstances.InsertBefore(nullptr, instance);
}

void LightGroup::RemoveInstance(LightGroupInstance* instance) {
  if (instance) mInstances.Remove(instance);
}

void LightGroup::UpdateLightKinds() {
  if (!(mFlags & eFlag_KindsStale)) return;
  // Clears the stale bit together with the old answers, so a kind whose last light has left does
  // not linger.
  mFlags = 0;
  for (const Ptr<LightInstance>& light : mLights) {
    if (light->mLightType.IsLocalKind()) mFlags |= eFlag_HasLocalLights;
    if (light->IsShadowCaster()) mFlags |= eFlag_HasShadowLight;
  }
}

bool LightGroup::HasLocalLights() {
  UpdateLightKinds();
  return (mFlags & eFlag_HasLocalLights) != 0;
}

// --- Light sets --------------------------------------------------------------------------------

bool LightGroup::NeedsShadowLightSet() {
  UpdateLightKinds();
  if (!(mFlags & eFlag_HasShadowLight)) return false;
  // One registered receiver is enough; the lit meshes are examined only when there is none.
  if (!mMeshes[eLightGroupMeshSet_ShadowReceive].empty()) return true;
  const auto& lit = mMeshes[eLightGroupMeshSet_Lit];
  const SceneRenderHooks& hooks = GetSceneRenderHooks();
  // The hook is optional. Without it no lit mesh counts as a receiver.
  if (!hooks.mpMeshReceivesShadows) return false;
  return std::any_of(lit.begin(), lit.end(),
                     [&hooks](const Ptr<RenderObject_Mesh>& m) { return hooks.mpMeshReceivesShadows(*m); });
}

bool LightGroup::MatchesLightSet(const ShadowLayer& set) const {
  size_t matched = 0;
  for (const Ptr<LightInstance>& light : mLights) {
    if (!light->IsShadowCaster()) continue;
    if (set.find(light) == set.end()) return false;
    ++matched;
  }
  // Finding each caster in the set is only half of the comparison; the count catches extra lights.
  // With casters {A} and a set {A, B}, one match against a size of two gives false.
  return matched == set.size();
}

// Adds to what the set already holds and does not empty it first.
void LightGroup::AddShadowLightsToSet(ShadowLayer& set) const {
  for (const Ptr<LightInstance>& light : mLights) {
    if (light->IsShadowCaster()) set.insert(light);
  }
}

// --- Light collection --------------------------------------------------------------------------

float LightGroup::ScorePointLight(const LightInstance& light, float brightness, float distance, float radius) {
  // Averages the squared linear falloff at two points, half a radius nearer and half a radius
  // farther than the centre. With distances 1 to 5, distance 4, radius 2, brightness 1, wrap 0.5
  // and no specular, the terms are 0.5 and 0, the falloff is 0.125 and the score is (0.5 + 1.5) *
  // 0.125 = 0.25.
  constexpr float kMinRange = 0.01f;
  float range = light.mMaxDistance - light.mMinDistance;
  // Avoids dividing by zero, or by a negative range, when the maximum distance does not exceed the
  // minimum.
  if (range <= kMinRange) range = kMinRange;
  const float half = radius * 0.5f;
  float nearTerm = 1.0f - std::max(distance - half - light.mMinDistance, 0.0f) / range;
  if (nearTerm <= 0.0f) nearTerm = 0.0f;
  float farTerm = 1.0f - std::max(distance + half - light.mMinDistance, 0.0f) / range;
  if (farTerm <= 0.0f) farTerm = 0.0f;
  const float falloff = (nearTerm * nearTerm + farTerm * farTerm) * 0.5f;
  // A negative wrap cuts brightness to a hundredth of its weight, so such a light ranks mostly by
  // its specular part and its falloff.
  const float wrap = light.mWrapAround < 0.0f ? brightness * 0.01f : light.mWrapAround + brightness;
  return ((light.mSpecularIntensity + 1.0f) * 0.5f + wrap) * falloff;
}

void LightGroup::CollectLights(const Vector3& centre, float radius, const LightInstance* preferred,
                               LightCandidateSet& pointLights, LightCandidateSet& directionalLights,
                               LightCandidateSet& simpleLights, LightInstance** nearestAmbient,
                               LightInstance** nearestLightmapSpecular) {
  constexpr float kPreferredFactor = 10.0f;
  LightInstance* ambient = nullptr;
  LightInstance* specular = nullptr;
  float ambientDistance = 0.0f;
  float specularDistance = 0.0f;
  // Keeps the nearest light of one kind; on a tie the earlier one stays.
  const auto keepNearest = [&centre](LightInstance* light, LightInstance*& nearest, float& nearestDistance) {
    // Squared distances order the lights just as true ones do, without the square root.
    const float d = (light->GetWorldPosition() - centre).LengthSquared();
    if (!nearest || nearestDistance > d) {
      nearest = light;
      nearestDistance = d;
    }
  };

  for (const Ptr<LightInstance>& entry : mLights) {
    LightInstance* light = entry.get();
    const Color& mixed = light->mMixedColor;
    if (!light->mbTurnedOn || (mixed.r == 0.0f && mixed.g == 0.0f && mixed.b == 0.0f && mixed.a == 0.0f)) continue;
    const Color& c = light->mColor;
    // Luma of the colour, scaled by intensity and dimmer: white at intensity 2 and dimmer 0.5
    // gives 1.
    const float brightness = (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * light->mIntensity * light->mDimmer;
    switch (light->mLightType.mLightType) {
      case LightType::eDirectional:
        directionalLights.insert({light, brightness, light->mbKeyLight});
        break;
      case LightType::ePointLight:
      case LightType::ePointLightSimple:
      case LightType::eLocalAmbientFalloff: {
        const float d = (light->GetWorldPosition() - centre).Length();
        // Drops the light when its reach ends short of the sphere. With radius 3 and a maximum
        // distance of 10, a light 12 away stays (9) and one 14 away goes (11).
        if (d - radius > light->mMaxDistance) break;
        if (light->mLightType.mLightType != LightType::ePointLight) {
          // Simple and ambient falloff lights rank by brightness alone; distance only decides
          // whether they are offered.
          simpleLights.insert({light, brightness, light->mbKeyLight});
          break;
        }
        float score = ScorePointLight(*light, brightness, d, radius);
        // Favours this light over close rivals: a score of 0.2 becomes 2 and beats 1.5. Key lights
        // still come first.
        if (light == preferred) score *= kPreferredFactor;
        pointLights.insert({light, score, light->mbKeyLight});
        break;
      }
      case LightType::eLocalAmbientLight:
        keepNearest(light, ambient, ambientDistance);
        break;
      case LightType::eLightmapSpecular:
        keepNearest(light, specular, specularDistance);
        break;
      default:
        break;
    }
  }

  const SceneRenderHooks& hooks = GetSceneRenderHooks();
  if (hooks.mpUsesLegacyLightLimits && hooks.mpUsesLegacyLightLimits()) {
    while (pointLights.size() > static_cast<size_t>(kLegacyPointLights)) pointLights.erase(std::prev(pointLights.end()));
    // Erasing from the end drops the lowest-ranked lights first, so a key light outlasts the
    // ordinary ones.
    while (directionalLights.size() > static_cast<size_t>(kLegacyDirectionalLights)) {
      directionalLights.erase(std::prev(directionalLights.end()));
    }
    simpleLights.clear();
  }
  // Either pointer may be null when the caller does not want that answer; otherwise it receives
  // null if no such light was found.
  if (nearestAmbient) *nearestAmbient = ambient;
  if (nearestLightmapSpecular) *nearestLightmapSpecular = specular;
}
