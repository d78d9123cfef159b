// SceneLightProbeSet: the light-probe attachments (LightProbe) of a scene's
// agents, listed so that the scene's light-environment settings can reach
// them. Probes add and remove themselves.
//
// Ownership: the scene makes the set on first request (Scene::
// GetLightProbeSet) and clears and deletes it when it closes; clearing
// detaches every probe still listed. The set only lists its probes.
// Ptr<SceneLightProbeSet> counts nothing.
// Threads: main thread only; nothing here locks.
#pragma once

#include "containers/LinkedList.h"
#include "handles/Ptr.h"
#include "render/scene/LightProbe.h"
#include "scene/SceneForward.h"

class SceneLightProbeSet {
 public:
  explicit SceneLightProbeSet(Scene* scene) : mpScene(scene) {}
  SceneLightProbeSet(const SceneLightProbeSet&) = delete;
  SceneLightProbeSet& operator=(const SceneLightProbeSet&) = delete;
  ~SceneLightProbeSet();                                     // Clear

  void Add(LightProbe* probe);                               // appended at the tail
  bool Remove(LightProbe* probe);                            // false when it was not linked
  void Clear();                                              // every listed probe is detached; the scene dropped

  Scene* GetScene() const { return mpScene.get(); }
  const LinkedList<LightProbe, 0>& GetProbes() const { return mProbes; }

 private:
  Ptr<Scene> mpScene;                                        // the owner; no count
  LinkedList<LightProbe, 0> mProbes;
};
