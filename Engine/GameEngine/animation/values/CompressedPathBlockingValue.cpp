// CompressedPathBlockingValue: attachments, facing and evaluation.
#include "animation/values/CompressedPathBlockingValue.h"

#include <cmath>

#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "handles/FunctionBase.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/FrameTimer.h"
#include "scene/Agent.h"
#include "scene/Mover.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

using EndSignature = void (*)(PlaybackController*);
using EndCallback = MethodOptimizedImpl<CompressedPathBlockingValue, EndSignature>;

// Applies only while there are no path info keys; otherwise ComputeFacing replaces it with the
// current key's factor.
constexpr float kDefaultDamping = 12.5f;

Vector3 UnitOr(const Vector3& v) { return v * (1.0f / v.LengthOrOne()); }

// Identity unless d is a unit direction (SetDirection leaves it alone then).
Quaternion FacingAlong(const Vector3& d) {
  Quaternion q;
  q.SetDirection(d);
  return q;
}

// Looks the agent up by name on every call and answers null for an agent without a node, so
// callers use GetNode() unchecked.
Agent* FindSceneAgent(const Symbol& name) {
  Scene* scene = Scene::GetBottomScene();
  Scene::AgentInfo* record = scene ? scene->FindAgent(name) : nullptr;
  Agent* agent = record ? record->mpAgent.get() : nullptr;
  return agent && agent->GetNode() ? agent : nullptr;
}

// Compares component by component, so q and -q count as different although they are the same
// rotation.
bool Near(const Quaternion& a, const Quaternion& b) {
  return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f && std::fabs(a.z - b.z) <= 0.001f &&
         std::fabs(a.w - b.w) <= 0.001f;
}

}  // namespace

CompressedPathBlockingValue::CompressedPathBlockingValue() = default;

// Attachments are not copied: the registered callbacks are bound to the source object, so a copy
// starts with none and has to be attached to its controllers itself.
CompressedPathBlockingValue::CompressedPathBlockingValue(const CompressedPathBlockingValue& other)
    : KeyframedValue<Transform>(other),
      mAgentName(other.mAgentName),
      mCompressedPathInfoKeys(other.mCompressedPathInfoKeys) {}

// The callbacks hold this object's address, so they are withdrawn from every controller still
// attached; one ending later would otherwise call into a destroyed value.
CompressedPathBlockingValue::~CompressedPathBlockingValue() {
  for (Attachment& a : mAttachments) {
    if (a.mpController) {
      a.mpController->mEndReachedCallbacks.RemoveCallback(
          EndCallback(this, &CompressedPathBlockingValue::OnControllerEnd));
    }
  }
  mAttachments.clear();
}

// Keeps one entry and one callback per controller. Attaching the same controller again only
// refreshes its parent, which matches the single removal in OnControllerEnd.
void CompressedPathBlockingValue::AttachToController(PlaybackController* controller) {
  if (!controller) return;
  for (Attachment& a : mAttachments) {
    if (a.mpController.get() == controller) {
      a.mpParent = controller->GetParent();
      return;
    }
  }
  mAttachments.push_back(Attachment{Ptr<PlaybackController>(controller), controller->GetParent()});
  controller->mEndReachedCallbacks.AddCallback(new EndCallback(this, &CompressedPathBlockingValue::OnControllerEnd));
}

void CompressedPathBlockingValue::OnControllerEnd(PlaybackController* controller) {
  if (!controller) return;
  // Withdrawn before the erase below, which may drop the last reference to the controller.
  controller->mEndReachedCallbacks.RemoveCallback(EndCallback(this, &CompressedPathBlockingValue::OnControllerEnd));
  for (auto it = mAttachments.begin(); it != mAttachments.end(); ++it) {
    if (it->mpController.get() == controller) {
      mAttachments.erase(it);  // may release the controller: touch nothing after
      return;
    }
  }
}

// Expects keys in ascending time. With keys at 0, 2 and 5, time 3 stops at i = 2 and gives index
// 1, and time 9 gives index 2. A time before the first key still gives key 0, so callers must
// compare its mTime themselves.
const KeyframedSample<CompressedPathInfoKey>* CompressedPathBlockingValue::FindKey(float time, int32_t* pIndex) const {
  const auto& keys = mCompressedPathInfoKeys.mSamples;
  const int32_t n = keys.mSize;
  if (pIndex) *pIndex = 0;
  if (n == 0) return nullptr;
  int32_t i = 1;
  while (i < n && time >= keys[i].mTime) ++i;
  const int32_t index = n < 2 ? 0 : i - 1;
  if (pIndex) *pIndex = index;
  return &keys[index];
}

// Faces the focus agent if one is named and found, otherwise along direction. A bone that is named
// but not found falls back to the agent's own node. The offset turns with the chosen frame: for an
// unrotated agent at (10, 0, 0) with offset (0, 0, 5), a path position of (10, 0, 0) faces (0, 0,
// 1).
Quaternion CompressedPathBlockingValue::FacingFromKey(const CompressedPathInfoKey& key, const Vector3& position,
                                                      const Vector3& direction) {
  Vector3 dir = UnitOr(direction);
  if (key.mFocusAgentName.GetCRC() != 0) {
    if (Agent* focus = FindSceneAgent(key.mFocusAgentName)) {
      Transform frame = focus->GetNode()->GetGlobalTransform();
      if (key.mFocusAgentBoneName.GetCRC() != 0) {
        if (auto* skeleton = focus->GetNode()->GetObjData<SkeletonInstance>(Symbol())) {
          Node* bone = nullptr;
          if (auto* added = skeleton->GetAddedNode(key.mFocusAgentBoneName, false)) {
            bone = added->mJoint.GetNode();
          } else if (SklNodeData* joint = skeleton->FindNode(key.mFocusAgentBoneName)) {
            bone = joint->GetNode();
          }
          if (bone) frame = bone->GetGlobalTransform();
        }
      }
      const Vector3 target = frame.mTrans + Quaternion::RotateVector(key.mFocusAgentOffset, frame.mRot);
      dir = UnitOr(target - position);
    }
  }
  return FacingAlong(dir);
}

// Both keys' facings are worked out anew from the current position on each call, so a moving focus
// agent is followed. damping is taken from the earlier key without blending and is left untouched
// when there are no keys.
Quaternion CompressedPathBlockingValue::ComputeFacing(float time, const Vector3& position, const Vector3& direction,
                                                      float& damping) const {
  int32_t i = 0;
  const KeyframedSample<CompressedPathInfoKey>* key = FindKey(time, &i);
  if (!key) return FacingAlong(direction);
  damping = key->mValue.mfDampingFactor;
  const auto& keys = mCompressedPathInfoKeys.mSamples;
  const Quaternion r = FacingFromKey(key->mValue, position, direction);
  // Holds a single facing after the last key and before the first, where FindKey has answered a
  // key that is still ahead.
  if (i == keys.mSize - 1 || key->mTime > time) return r;
  const auto& next = keys[i + 1];
  if (std::fabs(key->mTime - next.mTime) <= 0.000001f) return r;
  const Quaternion s = FacingFromKey(next.mValue, position, direction);
  if (Near(r, s)) return r;
  // A temporary two-key track does the blending, so the turn follows the tangent modes of the two
  // keys.
  KeyframedValue<Quaternion> turn;
  turn.AddKey(key->mTime, r, key->mTangentMode);
  turn.AddKey(next.mTime, s, next.mTangentMode);
  ComputedValue<Quaternion> out;
  const float full = 1.0f;
  turn.ComputeValue(&out, nullptr, time, &full);
  return out.mValue;
}

MetaClassDescription* CompressedPathBlockingValue::GetTypeDescription() const {
  return ::GetTypeDescription<CompressedPathBlockingValue>();
}

void CompressedPathBlockingValue::ComputeValue(void* pRecord, PlaybackController* controller, float time,
                                               const float* contribution) {
  // Each early return leaves the record as the caller passed it.
  if (!pRecord || mSamples.mSize == 0) return;
  Agent* agent = FindSceneAgent(mAgentName);
  if (!agent) return;
  Node* node = agent->GetNode();
  // The agent is expected to own a Mover; without one there is no rotation
  // to turn from, and nothing is written.
  Mover* mover = node->GetObjData<Mover>(Symbol());
  if (!mover) return;

  // The attachment made for the evaluating controller; a lone attachment
  // also serves a caller that names none it knows.
  const Attachment* attachment = nullptr;
  for (const Attachment& a : mAttachments) {
    if (a.mpController.get() == controller) attachment = &a;
  }
  if (!attachment && mAttachments.size() == 1) attachment = &mAttachments.front();
  float at = time;
  // The parent's clock wins over the controller's own, and the time argument counts only when no
  // attachment was chosen.
  if (attachment) at = attachment->mpParent ? attachment->mpParent->mTime : attachment->mpController->mTime;

  ComputedValue<Transform> path;
  path.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3());
  KeyframedValue<Transform>::ComputeValue(&path, controller, at, contribution);
  const Quaternion r0 = path.mValue.mRot;
  const Vector3 p = path.mValue.mTrans;

  float damping = kDefaultDamping;
  // The path's own forward axis, +Z turned by its rotation, is the facing used when a key has no
  // focus agent.
  const Vector3 forward = Quaternion::RotateVector(Vector3(0.0f, 0.0f, 1.0f), r0);
  const Quaternion facing = ComputeFacing(at, p, forward, damping);

  const Transform toParent = SkeletonMath::Inverse(node->GetGlobalTransform());
  // Only the translation of this result is used; the rotation is eased separately below.
  const Transform placed =
      SkeletonMath::Multiply(SkeletonMath::Multiply(Transform(facing, p), toParent), node->mLocalXform);
  // The share of the remaining turn made this frame: 0.02 s at 12.5 gives 0.25, while 0.1 s gives
  // 1.25 and is capped at 1 so that the turn cannot overshoot. The result therefore depends on
  // frame time and the mover's last rotation, not on the animation time alone.
  float k = FrameTimer::Get().GetFrameTime() * damping;
  if (1.0f - k < 0.0f) k = 1.0f;
  Quaternion rot = Slerp(mover->mLastTransform.mRot, facing, k);
  const float s = rot.x * rot.x + rot.y * rot.y + rot.z * rot.z + rot.w * rot.w;
  // A quaternion of almost no length cannot be normalized without dividing by nearly zero, so the
  // default one replaces it.
  if (s >= 1e-20f) {
    const float inv = 1.0f / std::sqrt(s);
    rot = Quaternion(rot.x * inv, rot.y * inv, rot.z * inv, rot.w * inv);
  } else {
    rot = Quaternion();
  }

  auto& out = *static_cast<ComputedValue<Transform>*>(pRecord);
  out.mValue = Transform(rot, placed.mTrans);
  // The caller's weight goes to both channels, full when none is given; the contributions computed
  // into path are dropped.
  const float c = contribution ? *contribution : 1.0f;
  out.mTranslationContribution = c;
  out.mRotationContribution = c;
}

const MetaObjectOperations MetaBuilder<CompressedPathBlockingValue>::kOperations =
    AnimatedValueMeta::WithCast<CompressedPathBlockingValue>(&ObjectOpCastToConcreteKeyframed);

void MetaBuilder<CompressedPathBlockingValue>::BuildTypeDescription(MetaClassDescription& d) {
  using V = CompressedPathBlockingValue;
  // Static because the description refers to it after this returns, and sized for the base plus
  // two members, so another member needs a larger array. Attachments are not described: they exist
  // only at run time.
  static MetaMemberDescription sMembers[3];
  MetaMemberList<V> members(d, sMembers);
  members.AddBase<KeyframedValue<Transform>>("Baseclass_KeyframedValue<Transform>");
  members.Add("mCompressedPathInfoKeys", &V::mCompressedPathInfoKeys);
  members.Add("mAgentName", &V::mAgentName);
}
