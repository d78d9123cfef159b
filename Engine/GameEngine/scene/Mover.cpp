// Mover: mixing the placement values of playing animations into the agent's node.
#include "scene/Mover.h"

#include "handles/FunctionBase.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/PtrDescription.h"
#include "platform/base/FrameTimer.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

const Symbol kAbsoluteNode("absoluteNode");
const Symbol kPathDistanceNode("pathDistanceNode");
const Symbol kRelativeNode("relativeNode");

using EndSignature = void (*)(PlaybackController*);

// A record prepared for one evaluation: no value, no additive part, nothing
// counting. A mixer that is absent leaves it as it is, which moves nothing.
ComputedValue<Transform> PreparedRecord() { return ComputedValue<Transform>(); }

void Evaluate(const Ptr<AnimationMixer<Transform>>& mixer, ComputedValue<Transform>& record) {
  if (mixer) {
    const float full = 1.0f;
    mixer->ComputeValue(&record, nullptr, 0.0f, &full);
  }
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float c) { return a + (b - a) * c; }

// Position moved, then rotation composed, by the record's additive part.
void ApplyAdditive(Transform& t, const ComputedValue<Transform>& record) {
  t.mTrans = t.mTrans + Quaternion::RotateVector(record.mAdditiveValue.mTrans, t.mRot);
  t.mRot = t.mRot * record.mAdditiveValue.mRot;
}

// Pulls t towards the record's value by its contributions.
void BlendTowards(Transform& t, const ComputedValue<Transform>& record) {
  t.mTrans = Lerp(t.mTrans, record.mValue.mTrans, record.mTranslationContribution);
  t.mRot = Slerp(t.mRot, record.mValue.mRot, record.mRotationContribution);
}

// Any rotation component differs, or the positions are 1e-4 or more apart.
bool Differs(const Transform& a, const Transform& b) {
  return !(a.mRot == b.mRot) || (a.mTrans - b.mTrans).LengthSquared() >= 1e-8f;
}

}  // namespace

// --- Life ----------------------------------------------------------------------------------------

LinkedList<Mover, 0>& Mover::GetList() {
  static LinkedList<Mover, 0> list;
  return list;
}

Mover::Mover() { GetList().InsertBefore(nullptr, this); }

Mover::Mover(const Mover& other)
    : ListNode<Mover, 0>(),
      mFlags(other.mFlags),
      mpAgent(other.mpAgent),
      mLastTransform(other.mLastTransform),
      mMixedTransform(other.mMixedTransform),
      mBaseTransform(other.mBaseTransform) {
  GetList().InsertBefore(nullptr, this);
}

Mover::~Mover() {
  RemoveAllControllers();
  mpAbsoluteMixer = nullptr;
  mpOverlayMixer = nullptr;
  mpRelativeMixer = nullptr;
  GetList().Remove(this);
  mpAgent = nullptr;
}

void Mover::SetAgent(const Ptr<Agent>& agent) {
  if (mpAgent != agent) mpAgent = agent;
}

void Mover::SetEnabled(bool enabled) {
  if (enabled) {
    mFlags &= ~static_cast<uint32_t>(eFlag_Disabled);
  } else {
    mFlags |= eFlag_Disabled;
  }
}

// --- Controllers and values --------------------------------------------------------------------

bool Mover::AddController(PlaybackController* controller) {
  if (!controller || mControllers.count(controller) != 0) return true;
  controller->mEndReachedCallbacks.AddCallback(new MethodOptimizedImpl<Mover, EndSignature>(this, &Mover::RemoveController));
  // The mover holds a count while it lists the controller, so the frame's
  // walk cannot delete one that only the mover still knows of.
  PtrRefCountHook(controller, 1);
  mControllers.insert(controller);
  return true;
}

bool Mover::AddAnimatedValue(PlaybackController* controller, AnimationValueInterfaceBase* value) {
  if (!value || value->GetValueType() != GetTypeDescription<Transform>()) return true;
  if (value->mName == kAbsoluteNode || value->mName == kPathDistanceNode) {
    if (!mpAbsoluteMixer) mpAbsoluteMixer = new AnimationMixer<Transform>;
    if (!mpOverlayMixer) mpOverlayMixer = new AnimationMixer<Transform>;
    const bool overlay = value->HasFlags(AnimationValueInterfaceBase::eFlag_Overlay);
    (overlay ? mpOverlayMixer : mpAbsoluteMixer)->AddValue(controller, value);
  } else if (value->mName == kRelativeNode) {
    if (!mpRelativeMixer) {
      mpRelativeMixer = new AnimationMixer<Transform>;
      mpRelativeMixer->mFlags |= AnimationValueInterfaceBase::eAnimValue_IgnorePaused;
    }
    mpRelativeMixer->AddValue(controller, value);
  }
  return true;
}

void Mover::RemoveController(PlaybackController* controller) {
  Ptr<PlaybackController> hold(controller);  // the mixers may hold its last counts
  if (mpAbsoluteMixer) mpAbsoluteMixer->RemoveValuesOf(controller);
  if (mpOverlayMixer) mpOverlayMixer->RemoveValuesOf(controller);
  if (mpRelativeMixer) mpRelativeMixer->RemoveValuesOf(controller);
  if (controller) controller->mEndReachedCallbacks.RemoveCallbacksForTarget(this);
  if (mControllers.erase(controller) != 0) PtrRefCountHook(controller, -1);
}

void Mover::RemoveAllControllers() {
  while (!mControllers.empty()) RemoveController(*mControllers.begin());
}

// --- The step ------------------------------------------------------------------------------------

void Mover::Update() {
  if (mFlags & eFlag_Disabled) return;
  Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
  if (!node) return;  // a mover made through its description before it was given an agent
  const FrameTimer& timer = FrameTimer::Get();
  // The game frame time carries the global time scale already; it is not
  // applied a second time.
  const Scene* scene = mpAgent->GetScene();
  const float dt = timer.GetFrameTime() * (scene ? scene->mTimeScale : 1.0f);
  if (dt == 0.0f) return;
  // Relative motion is a velocity: a second step in one frame would move the
  // agent twice as far.
  if (mSteppedFrame == timer.GetFrameNumber()) return;
  mSteppedFrame = timer.GetFrameNumber();

  if (mpRelativeMixer) {
    ComputedValue<Transform> r = PreparedRecord();
    Evaluate(mpRelativeMixer, r);
    Transform delta(Slerp(Quaternion(), r.mValue.mRot, r.mRotationContribution),
                    Lerp(Vector3(), r.mValue.mTrans, r.mTranslationContribution));
    ApplyAdditive(delta, r);
    mBaseTransform.mTrans = mBaseTransform.mTrans + Quaternion::RotateVector(delta.mTrans, node->mLocalXform.mRot) * dt;
  }

  // Something else placed the node since the last step: continue from there.
  if (Differs(node->mLocalXform, mLastTransform)) mBaseTransform = node->mLocalXform;

  ComputedValue<Transform> a = PreparedRecord();
  Evaluate(mpAbsoluteMixer, a);
  BlendTowards(mBaseTransform, a);
  mMixedTransform = mBaseTransform;
  ApplyAdditive(mBaseTransform, a);

  Transform placed = mBaseTransform;
  ComputedValue<Transform> o = PreparedRecord();
  Evaluate(mpOverlayMixer, o);
  BlendTowards(placed, o);
  ApplyAdditive(placed, o);

  if (Differs(placed, node->mLocalXform)) {
    node->mLocalXform = placed;
    node->Invalidate();
  }
  mLastTransform = placed;
}

void Mover::UpdateAll() {
  // A step calls no script and destroys no mover, so the plain walk is safe.
  for (Mover* mover = GetList().GetHead(); mover; mover = LinkedList<Mover, 0>::Next(mover)) mover->Update();
}

// --- Description ---------------------------------------------------------------------------------

void MetaBuilder<Mover>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<Mover> members(d, sMembers);
  members.Add("mpAgent", &Mover::mpAgent);
}
