// An emitter state whose particles fade in between 0.5 and 1 unit from the
// camera and out between 299 and 300, at full global alpha: what the fill
// and submission tests place their particles against.
#pragma once

#include "handles/Ptr.h"
#include "simulation/ParticleEmitterState.h"

namespace particletest {

inline Ptr<ParticleEmitterState> MakeFadeState() {
  auto* s = new ParticleEmitterState;
  s->mFadeNearStart = 1.0f;
  s->mFadeNearEnd = 0.5f;
  s->mFadeFarStart = 299.0f;
  s->mFadeFarEnd = 300.0f;
  s->mGlobalAlpha = 1.0f;
  s->UpdateFadeNearScale();
  s->UpdateFadeFarScale();
  return Ptr<ParticleEmitterState>(s);
}

}  // namespace particletest
