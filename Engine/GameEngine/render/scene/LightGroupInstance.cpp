/*
 * Chooses which lights of a group act on one object and remembers the choice between evaluations.
 * Evaluate ranks the group's candidates, puts the strongest point lights into weighted slots and
 * the others into the SH list, and keeps directional lights in a list of their own. Each record
 * carries a refresh count and a baked mark over to the next choice; change notes raise the first
 * and clear the second, and losing a baked record sets mbChanged. Records hold plain light
 * pointers, so a light that leaves the group has to be reported through OnLightChanged.
 */
#include "render/scene/LightGroupInstance.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "render/device/R7EffectParameterBuffer.h"
#include "render/scene/ObjectLightEnvironment.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"

LightGroupInstance::~LightGroupInstance() {
  LeaveGroup();
  // Frames still in flight may read the buffers: they go once those are done.
  for (R7EffectParameterBuffer*& buffer : mpLightBuffers) {
    R7RenderResource::Destroy(buffer);
    buffer = nullptr;
  }
}

// Made on first demand: without `create` the result may be null. A failed allocation leaves the
// slot empty, so a later call tries again.
R7EffectParameterBuffer* LightGroupInstance::GetLightBuffer(int32_t block, bool create) {
  if (block < 0 || block >= eBlockCount) return nullptr;
  R7EffectParameterBuffer*& buffer = mpLightBuffers[block];
  if (buffer || !create) return buffer;
  auto* made = new R7EffectParameterBuffer();
  // The block the light environment writes: the "BufferLights" layout.
  if (!made->Allocate(ObjectLights::kBlockFloats, -1)) {
    R7RenderResource::Destroy(made);
    return nullptr;
  }
  buffer = made;
  return buffer;
}

// --- Group binding ------------------------------------------------------------------------------

void LightGroupInstance::SetGroup(LightGroup* group) {
  // Rebinding the same group must not go through LeaveGroup, which would throw away the chosen
  // lights and their baked marks.
  if (group == mpLightGroup) return;
  LeaveGroup();
  mpLightGroup = group;
  if (group) group->AddInstance(this);
}

void LightGroupInstance::LeaveGroup() {
  if (mpLightGroup) mpLightGroup->RemoveInstance(this);
  mpLightGroup = nullptr;
  ResetLights();
}

// Unlike LeaveGroup, makes no call to the group, so taking this instance off the group's list is
// left to the caller.
void LightGroupInstance::DetachGroup() {
  mpLightGroup = nullptr;
  ResetLights();
}

void LightGroupInstance::ResetLights() {
  for (LightSlot& slot : mSlots) slot = LightSlot();
  mSHLights.ClearElements();
  mDirectionalLights.ClearElements();
  mpNearestAmbient = nullptr;
  mpNearestLightmapSpecular = nullptr;
  mbNeedsUpdate = true;
}

// --- Change notes -------------------------------------------------------------------------------

void LightGroupInstance::OnLightChanged(LightInstance* light) {
  mbNeedsUpdate = true;
  if (!light) return RefreshAll();
  // Has to run before ForgetLight, which wipes the record together with the baked mark that tells
  // whether mbChanged must be set.
  RefreshLight(light);
  // A light that left the group may be about to go away: no record may
  // point at it until the next evaluation.
  if (mpLightGroup && !mpLightGroup->ContainsLight(light)) ForgetLight(light);
}

void LightGroupInstance::ForgetLight(LightInstance* light) {
  for (LightSlot& slot : mSlots)
    if (slot.mpLight == light) slot = LightSlot();
  for (DCArray<SHLightEntry>* list : {&mSHLights, &mDirectionalLights}) {
    // Runs backwards so that a removal does not shift entries still to be visited.
    for (int32_t i = list->GetSize() - 1; i >= 0; --i)
      if ((*list)[i].mpLight == light) list->RemoveElement(i);
  }
  if (mpNearestAmbient == light) mpNearestAmbient = nullptr;
  if (mpNearestLightmapSpecular == light) mpNearestLightmapSpecular = nullptr;
}

namespace {

template <class Record>
void Refresh(Record& record, bool& changed) {
  // Keeps a longer refresh that is already under way.
  record.mRefresh = std::max(record.mRefresh, LightGroupInstance::kChangedRefresh);
  // Only a baked record sets the change flag: without a bake there is no stored result to go
  // stale.
  if (record.mbBaked) {
    record.mbBaked = false;
    changed = true;
  }
}

}  // namespace

// Stops at the first match, relying on a light having one record across the slots and both lists.
void LightGroupInstance::RefreshLight(LightInstance* light) {
  for (LightSlot& slot : mSlots)
    if (slot.mpLight == light) return Refresh(slot, mbChanged);
  for (SHLightEntry& entry : mSHLights)
    if (entry.mpLight == light) return Refresh(entry, mbChanged);
  for (SHLightEntry& entry : mDirectionalLights)
    if (entry.mpLight == light) return Refresh(entry, mbChanged);
}

void LightGroupInstance::RefreshAll() {
  for (LightSlot& slot : mSlots) Refresh(slot, mbChanged);
  for (SHLightEntry& entry : mSHLights) Refresh(entry, mbChanged);
  for (SHLightEntry& entry : mDirectionalLights) Refresh(entry, mbChanged);
}

// Tells whether any record still carries a baked mark. Evaluate runs it on the leftovers of the
// old choice, where such a mark means a stale bake.
bool LightGroupInstance::HasPendingChange() const {
  for (const LightSlot& slot : mSlots)
    if (slot.mbBaked) return true;
  for (const SHLightEntry& entry : mSHLights)
    if (entry.mbBaked) return true;
  for (const SHLightEntry& entry : mDirectionalLights)
    if (entry.mbBaked) return true;
  return false;
}

bool LightGroupInstance::HasVertexLights() const { return HasPendingChange(); }

// Drops the marks without touching mbChanged or the refresh counts.
void LightGroupInstance::ClearBakedLights() {
  for (LightSlot& slot : mSlots) slot.mbBaked = false;
  for (SHLightEntry& entry : mSHLights) entry.mbBaked = false;
  for (SHLightEntry& entry : mDirectionalLights) entry.mbBaked = false;
  mbNeedsUpdate = true;
}

// ForgetLight can leave a gap between filled slots, so this count is not a bound for indexing
// them.
int32_t LightGroupInstance::GetSlotCount() const {
  int32_t n = 0;
  for (const LightSlot& slot : mSlots) n += slot.mpLight ? 1 : 0;
  return n;
}

// --- Choosing the lights ------------------------------------------------------------------------

float LightGroupInstance::ComputeLightFade(LightInstance& light, float radius, const Vector3& centre) {
  // Larger objects skip the fade and keep full weight.
  if (radius > 3.0f) return 1.0f;
  const float c = (light.GetWorldPosition() - centre).Length();
  const float a = light.mMinDistance;
  // The floor avoids a division by zero when both distances are equal.
  const float d = std::max(light.mMaxDistance - a, 0.01f);
  // Linear falloff at the nearest point of the object's sphere; farSide is the same for the
  // farthest point.
  const float nearSide = std::max(1.0f - std::max(std::max(c - radius, 0.0f) - a, 0.0f) / d, 0.0f);
  const float farSide = std::max(1.0f - std::max(c + radius - a, 0.0f) / d, 0.0f);
  const float angle = std::atan2(radius, std::max(c, 0.000001f));
  // The weight grows with the object's apparent size, ten degrees counting 1, and with how much
  // the falloff varies across it. Example: radius 1, distance 10, light range 2 to 12 gives sides
  // 0.3 and 0.1, so 0.57 + 0.8 - 1 = 0.37.
  const float fade = angle * 5.7295775f + std::fabs(farSide * farSide - nearSide * nearSide) * 10.0f - 1.0f;
  return std::clamp(fade, 0.0f, 1.0f);
}

namespace {

// The previous record of a light in a list, taken out of it (its light
// cleared so that it counts as reused); a fresh record when there is none.
LightGroupInstance::SHLightEntry TakeEntry(DCArray<LightGroupInstance::SHLightEntry>& previous, LightInstance* light) {
  for (LightGroupInstance::SHLightEntry& entry : previous) {
    if (entry.mpLight != light) continue;
    LightGroupInstance::SHLightEntry taken = entry;
    // Also clears the baked mark, so the leftover check in Evaluate passes over this entry.
    entry = LightGroupInstance::SHLightEntry();
    return taken;
  }
  return {light, LightGroupInstance::kEntryRefresh, false};
}

bool LightNameLess(const LightGroupInstance::LightSlot& a, const LightGroupInstance::LightSlot& b) {
  if (!a.mpLight || !b.mpLight) return !a.mpLight && b.mpLight;  // a slot without light first
  return a.mpLight->GetAgentName() < b.mpLight->GetAgentName();
}

bool LightPriorityGreater(const LightGroupInstance::LightSlot& a, const LightGroupInstance::LightSlot& b) {
  // Reads both lights unchecked, so it may be used only on filled slots.
  return a.mpLight->mToonPriority > b.mpLight->mToonPriority;
}

}  // namespace

// With a null group the candidate sets stay empty and the object ends up with no lights.
void LightGroupInstance::Evaluate(LightGroup* group, const Transform& transform, float scale, bool applyFades) {
  const Vector3 centre = transform.mTrans + Quaternion::RotateVector(mLocalCenter, transform.mRot);
  const float radius = mRadius;

  // The group's candidates: point lights strongest first (they may take a
  // slot), directional lights, and the simple local lights (SH only).
  LightCandidateSet pointLights, directionalLights, simpleLights;
  LightInstance* nearestAmbient = nullptr;
  LightInstance* nearestSpecular = nullptr;
  if (group)
    group->CollectLights(centre, radius * scale, nullptr, pointLights, directionalLights, simpleLights, &nearestAmbient,
                         &nearestSpecular);

  // The previous choice, consumed as its lights are chosen again.
  LightSlot previousSlots[kSlotCount];
  std::copy(std::begin(mSlots), std::end(mSlots), previousSlots);
  LightSlot slots[kSlotCount];
  DCArray<SHLightEntry> shLights;
  DCArray<SHLightEntry> directional;
  const bool allDirect = mFlags[eFlag_AllDirect];

  int32_t n = 0;
  float previousStrength = 100000.0f;
  bool previousMark = true;
  while (n < kSlotCount && !pointLights.empty()) {
    const LightCandidate candidate = *pointLights.begin();
    // Removed before the weight is worked out, so that begin() is then the next rival.
    pointLights.erase(pointLights.begin());
    LightInstance* light = candidate.mpLight;
    const bool mark = candidate.mbKeyLight;
    float w = 1.0f;
    // With this flag set, a key light taking the first slot keeps full weight.
    const bool keptDirect = mark && n == 0 && mFlags[eFlag_StrongestStaysDirect];
    if (applyFades && !allDirect && !keptDirect) w = ComputeLightFade(*light, radius, centre);
    // The fourth light fades out as the fifth comes close to its strength.
    if (n == kSlotCount - 1 && !pointLights.empty() && pointLights.begin()->mbKeyLight == mark) {
      const float next = pointLights.begin()->mScore;
      const float d = (previousMark == mark ? previousStrength : candidate.mScore + 0.1f) - next;
      // Example: third 8, fourth 5, fifth 4 gives (5 - 4) / (8 - 4) = 0.25. At equal scores the
      // weight is 0, so two lights trading places do so unseen.
      if (d > 0.0f && w >= (candidate.mScore - next) / d) w = (candidate.mScore - next) / d;
    }
    // A light too faint for a slot does not use one up: n stays and the next candidate is tried.
    if (w > kMinWeight) {
      LightSlot slot{light, std::min(w, 1.0f), kEntryRefresh, false};
      for (LightSlot& old : previousSlots) {
        if (old.mpLight != light) continue;
        slot.mRefresh = old.mRefresh;
        slot.mbBaked = old.mbBaked;
        old = LightSlot();
        break;
      }
      slots[n++] = slot;
    } else {
      shLights.Add(TakeEntry(mSHLights, light));
    }
    // Updated for passed-over lights too, so it is the score of the candidate just before, not of
    // the last filled slot.
    previousStrength = candidate.mScore;
    previousMark = mark;
  }
  for (const LightCandidate& candidate : pointLights) shLights.Add(TakeEntry(mSHLights, candidate.mpLight));
  for (const LightCandidate& candidate : simpleLights) shLights.Add(TakeEntry(mSHLights, candidate.mpLight));
  for (const LightCandidate& candidate : directionalLights)
    directional.Add(TakeEntry(mDirectionalLights, candidate.mpLight));

  // Slot order changes only when the set of lights does: the strongest
  // first, the others by name (or, all direct, everything by priority).
  if (!allDirect || n < 2) {
    // Slot 0 stays out of the sort to keep the strongest light there; with two lights there is
    // nothing to order.
    if (n > 2) std::stable_sort(slots + 1, slots + n, LightNameLess);
  } else {
    // The stable sort leaves lights of equal priority in order of strength.
    std::stable_sort(slots, slots + n, LightPriorityGreater);
  }

  // What is left of the previous choice dropped out; a bake of it is stale.
  std::copy(std::begin(previousSlots), std::end(previousSlots), mSlots);
  // mSlots now holds the slots not reused, and both lists still hold the entries TakeEntry left. A
  // light that moved from a slot to the SH list counts as dropped too, as its old slot was not
  // consumed.
  if (HasPendingChange()) mbChanged = true;

  for (int32_t i = 0; i < kSlotCount; ++i) mSlots[i] = i < n ? slots[i] : LightSlot();
  mSHLights = shLights;
  mDirectionalLights = directional;
  mpNearestAmbient = nearestAmbient;
  mpNearestLightmapSpecular = nearestSpecular;
}
