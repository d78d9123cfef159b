// The scene's side of its lights: finding and making light groups, dropping
// a light from everything that refers to it, and the light-set assignment.
//
// Light sets: before a scene is drawn, groups that need shadows are grouped
// by the exact set of shadow lights they need; each distinct set is one
// ShadowLayer, and each group gets its set's index and a bit pattern that
// fits the renderer's six-bit budget: the first k sets get a bit each, the
// rest are numbered 1, 2, ... in the bits from k up. At most 63 sets can be
// told apart so; a group that would need a 64th set is drawn without a
// shadow set (index -1, mask 0) instead of sharing another set's pattern.
#include <algorithm>

#include "scene/Scene.h"

LightGroup* Scene::GetLightGroup(const Symbol& name, bool create) {
  for (LightGroup* group = mLightGroups.GetHead(); group; group = LinkedList<LightGroup, 0>::Next(group)) {
    if (group->mName == name) return group;
  }
  return create ? CreateLightGroup(name) : nullptr;
}

LightGroup* Scene::CreateLightGroup(const Symbol& name) {
  auto* group = new LightGroup(this);
  if (!group) return nullptr;
  group->mName = name;
  mLightGroups.InsertBefore(nullptr, group);
  return group;
}

void Scene::DeleteLightGroups() {
  while (LightGroup* group = mLightGroups.GetHead()) {
    mLightGroups.Remove(group);
    delete group;
  }
}

void Scene::AddLight(LightInstance* light) {
  mbLightsDirty = true;
  mLights.InsertBefore(nullptr, light);
}

void Scene::RemoveLight(LightInstance* light) {
  mbLightsDirty = true;
  mLights.Remove(light);
  // Groups are only looked up: a closing scene has deleted its groups before
  // its agents go, and a light leaving must not make them again.
  for (const Symbol& name : light->mGroups) {
    if (LightGroup* group = GetLightGroup(name, false)) group->RemoveLight(light);
  }
  for (ShadowLayer& layer : mShadowLayers) layer.erase(Ptr<LightInstance>(light));
}

bool Scene::PrepareShadowLayers() {
  if (mbLightsDirty) UpdateShadowLayers();
  return mShadowLayers.GetSize() > 0;
}

void Scene::UpdateShadowLayers() {
  mShadowLayers.ClearElements();
  for (LightGroup* group = mLightGroups.GetHead(); group; group = LinkedList<LightGroup, 0>::Next(group)) {
    group->mLightSetIndex = -1;
    if (!group->NeedsShadowLightSet()) continue;
    int32_t index = 0;
    while (index < mShadowLayers.GetSize() && !group->MatchesLightSet(mShadowLayers[index])) ++index;
    if (index == mShadowLayers.GetSize()) {
      if (index >= kMaxShadowLayers) continue;
      const int32_t capacity = mShadowLayers.mCapacity;
      if (index == capacity && !mShadowLayers.Reserve(int64_t(capacity) + std::max(capacity, 4))) continue;
      if (!mShadowLayers.Add(ShadowLayer())) continue;
    }
    group->AddShadowLightsToSet(mShadowLayers[index]);
    group->mLightSetIndex = index;
  }

  const int32_t count = mShadowLayers.GetSize();
  int32_t k = kShadowLayerBitBudget;
  if (count >= kMaxShadowLayers) {
    k = 0;
  } else if (count > kShadowLayerBitBudget) {
    int32_t numbers = 1;  // e: the numbers the bits from k up hold, plus one
    do {
      --k;
      numbers *= 2;
    } while (numbers + k - 1 < count);
  }
  for (LightGroup* group = mLightGroups.GetHead(); group; group = LinkedList<LightGroup, 0>::Next(group)) {
    const int32_t i = group->mLightSetIndex;
    if (i < 0) {
      group->mLightSetMask = 0;
    } else if (i < k) {
      group->mLightSetMask = 1u << i;
    } else {
      group->mLightSetMask = static_cast<uint32_t>(i - k + 1) << k;
    }
  }
  mbLightsDirty = false;
  mShadowLayerBits = k;
}

void Scene::UpdateLightsAll(int32_t level) {
  for (Scene* scene = GetSceneList().GetHead(); scene; scene = LinkedList<Scene, 0>::Next(scene)) {
    for (LightInstance* light = scene->mLights.GetHead(); light; light = LinkedList<LightInstance, 0>::Next(light)) {
      light->OnChanged(level);
    }
  }
}
