#include "scene/CameraDistanceLess.h"

#include <cmath>
#include <limits>

#include "scene/Agent.h"

namespace {

// The distance between two agents' world positions; infinite when either has
// no node, so such cameras sort last instead of being dereferenced.
float DistanceBetween(Agent* a, Agent* b) {
  Node* na = a ? a->GetNode() : nullptr;
  Node* nb = b ? b->GetNode() : nullptr;
  if (!na || !nb) return std::numeric_limits<float>::infinity();
  const Vector3 pa = na->GetGlobalTransform().mTrans;      // refreshed when stale
  const Vector3 pb = nb->GetGlobalTransform().mTrans;
  const Vector3 d = pa - pb;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

float DistanceTo(const Ptr<Camera>& camera, Agent* from) {
  if (!camera) return std::numeric_limits<float>::infinity();
  const Ptr<Agent> agent = camera->GetAgent();
  return DistanceBetween(agent.get(), from);
}

}  // namespace

bool CameraDistanceLess::operator()(const Ptr<Camera>& a, const Ptr<Camera>& b) const {
  const float d1 = DistanceTo(a, mpAgent.get());
  const float d2 = DistanceTo(b, mpAgent.get());
  return d2 > d1;
}
