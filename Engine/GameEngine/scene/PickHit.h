// PickHit: one agent found under a logical screen point with its parameter
// along the picking segment, and the set of them the full search fills:
// nearest first, one hit per parameter (the earlier entry of the selectable
// list stays). Plain values; main thread only.
#pragma once

#include <set>

#include "core/StdAllocator.h"
#include "handles/Ptr.h"
#include "scene/SceneForward.h"

struct PickHit {
  Ptr<Agent> mpAgent;
  float mParameter = 0.0f;                                   // along the picking segment, 0 to 1
};
struct PickHitLess {
  bool operator()(const PickHit& a, const PickHit& b) const { return a.mParameter < b.mParameter; }
};
using PickHitSet = std::set<PickHit, PickHitLess, StdAllocator<PickHit>>;
