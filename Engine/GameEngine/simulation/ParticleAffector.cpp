#include "simulation/ParticleAffector.h"

#include "scene/SceneParticleSet.h"

ParticleAffector::~ParticleAffector() { LeaveScene(); }

void ParticleAffector::JoinScene(SceneParticleSet* set) {
  if (set == mpSet) return;
  LeaveScene();
  mpSet = set;
  if (mpSet) mpSet->AddAffector(this);
}

void ParticleAffector::LeaveScene() {
  if (mpSet) mpSet->RemoveAffector(this);
  mpSet = nullptr;
}
