#include "simulation/ParticleEmitter.h"

#include "scene/SceneParticleSet.h"

ParticleEmitter::~ParticleEmitter() { LeaveScene(); }

void ParticleEmitter::JoinScene(SceneParticleSet* set) {
  if (set == mpSet) return;
  LeaveScene();
  mpSet = set;
  if (mpSet) mpSet->AddEmitter(this);
}

void ParticleEmitter::LeaveScene() {
  if (mpBucket) mpBucket->RemoveUser();
  mpBucket = nullptr;
  if (mpSet) mpSet->RemoveEmitter(this);
  mpSet = nullptr;
}

void ParticleEmitter::Update(float) {
  if (mpBucket || !mpSet) return;
  mpBucket = mpSet->GetBucket(mBucketDescription);
  if (mpBucket) mpBucket->AddUser();
}
