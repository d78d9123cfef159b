#include "scene/SceneLightProbeSet.h"

#include "scene/Scene.h"

SceneLightProbeSet::~SceneLightProbeSet() { Clear(); }

void SceneLightProbeSet::Add(LightProbe* probe) {
  if (probe) mProbes.InsertBefore(nullptr, probe);
}

bool SceneLightProbeSet::Remove(LightProbe* probe) { return probe && mProbes.Remove(probe); }

void SceneLightProbeSet::Clear() {
  // A probe's detach unlinks it; one that stays listed is unlinked here, so
  // the walk always ends.
  while (LightProbe* probe = mProbes.GetHead()) {
    probe->Detach();
    if (mProbes.GetHead() == probe) mProbes.Remove(probe);
  }
  mpScene = nullptr;
}

// --- The scene's set ---------------------------------------------------------------------------

SceneLightProbeSet* Scene::GetLightProbeSet() {
  if (!mpLightProbes) mpLightProbes = new SceneLightProbeSet(this);
  return mpLightProbes.get();
}
