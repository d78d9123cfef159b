// ParticleAffectorGroup: the changed mark and the counted lifetime
// (ParticleAffectorGroup.h).
#include "simulation/ParticleAffectorGroup.h"

void ParticleAffectorGroup::Update() {
  if (!mbChanged) return;
  Rebuild();
  mbChanged = false;
}

void ParticleAffectorGroup::ReleaseFromSet(ParticleAffectorGroup* group) {
  if (!group) return;
  group->mpSet = nullptr;
  group->mbReleased = true;
  if (group->mRefCount <= 0) delete group;
}

void PtrRefCountHook(ParticleAffectorGroup* group, int delta) {
  group->mRefCount += delta;
  if (group->mRefCount <= 0 && group->mbReleased) delete group;
}
