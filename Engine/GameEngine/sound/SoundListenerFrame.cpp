// The listener and the reverb snapshot in the main-thread sound frame: where
// the player hears from ("UpdateListener") and which reverb snapshot plays
// for the bottom scene.
//
// Listener moves are sent as they happen; one that did not fit its frame's
// buffer is sent with the next frame (the listener as it is then). A move longer than the listener
// interface's "Max Move Distance Before Lerp" (when above 0) glides instead:
// over 0.25 s of frame time, each step advancing at most 0.05 s.
#include <algorithm>
#include <cmath>

#include "handles/PropertySet.h"
#include "platform/base/Timer.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "sound/SoundAgentInterfaces.h"
#include "sound/SoundKeys.h"
#include "sound/SoundMessageBuffer.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundSystemImplementation.h"

namespace {

constexpr float kGlideSeconds = 0.25f;
// With 0.25 s to cover at no more than 0.05 s a step, a glide takes at least five steps, even when
// single frames stall.
constexpr float kMaxGlideStep = 0.05f;
constexpr float kMoveEpsilonSquared = 1e-4f;      // 0.01 units
constexpr float kTurnEpsilon = 0.001f;            // per quaternion component

double CounterSeconds() {
  return static_cast<double>(PerformanceTimer::ReadCounter()) * PerformanceTimer::GetSecondsPerTick();
}

float DistanceSquared(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

bool Turned(const Quaternion& a, const Quaternion& b) {
  return std::fabs(a.x - b.x) > kTurnEpsilon || std::fabs(a.y - b.y) > kTurnEpsilon ||
         std::fabs(a.z - b.z) > kTurnEpsilon || std::fabs(a.w - b.w) > kTurnEpsilon;
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
  return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// An empty agent name, an agent that is not found, missing properties and a failed key read all
// give the fallback, so callers need no checks of their own.
template <class T>
T ReadAgentKey(const Symbol& agentName, const Symbol& key, T fallback) {
  if (agentName == Symbol()) return fallback;
  Agent* agent = Agent::FindAgent(agentName);
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  T value = fallback;
  if (props && props->GetKeyValue<T>(key, &value, 1)) return value;
  return fallback;
}

}  // namespace

// Target is what the scene last showed, current is what gets sent, and start is where a glide
// began. The scene is compared with the target, which moves only when a threshold is passed, so
// slow drift adds up: steps of 0.004 units are noticed on the third, at 0.012.
void SoundSystem::Implementation::UpdateListenerState(SoundMessageBuffer& buffer, Scene* bottom) {
  ListenerState& l = mListener;
  bool changed = false;
  bool jump = false;
  // Without a bottom scene nothing is sampled, but a running glide and an unsent state are still
  // handled below.
  if (bottom) {
    const float maxMove =
        ReadAgentKey<float>(bottom->mListenerAgentName, SoundKeys::kListenerMaxMoveBeforeLerp, 0.0f);
    const float maxMoveSquared = maxMove * maxMove;

    Ptr<Agent> origin = bottom->GetAudioPlayerOrigin();
    if (origin.get() != l.mpOriginAgent.Get()) {
      l.mpOriginAgent = origin.get();
      changed = true;
    }
    const bool present = origin != nullptr;
    if (present != l.mbTargetHasOrigin) {
      // Gaining or losing the origin takes effect at once; only the positions and the orientation
      // glide.
      l.mbTargetHasOrigin = l.mbCurrentHasOrigin = present;
      changed = true;
    }
    if (present && origin->GetNode()) {
      const Vector3 position = origin->GetWorldTransform().mTrans;
      const float moved = DistanceSquared(position, l.mTargetOrigin);
      if (moved > kMoveEpsilonSquared) {
        l.mTargetOrigin = position;
        if (maxMove > 0.0f && moved > maxMoveSquared) {
          jump = true;
        } else {
          // Start moves too, because a glide may be running for the listener, and its steps lerp
          // the origin from its start as well.
          l.mStartOrigin = l.mCurrentOrigin = position;
        }
        changed = true;
      }
    }

    Ptr<Agent> listener = bottom->GetAudioListener();
    if (listener && listener->GetNode()) {
      const Transform& world = listener->GetWorldTransform();
      const float moved = DistanceSquared(world.mTrans, l.mTargetPosition);
      if (moved > kMoveEpsilonSquared || Turned(world.mRot, l.mTargetOrientation)) {
        l.mTargetPosition = world.mTrans;
        l.mTargetOrientation = world.mRot;
        // Distance alone decides on a glide: a turn on the spot is applied at once, while a turn
        // that comes with a long move glides along with it.
        if (maxMove > 0.0f && moved > maxMoveSquared) {
          jump = true;
        } else {
          l.mStartPosition = l.mCurrentPosition = world.mTrans;
          l.mStartOrientation = l.mCurrentOrientation = world.mRot;
        }
        changed = true;
      }
    }
  }

  const double now = mpListenerClock ? mpListenerClock() : CounterSeconds();
  bool due = false;
  if (jump) {
    // A jump in mid-glide begins again from the pose reached so far, with the full 0.25 s. All
    // three starts are reset because one timer drives them all.
    l.mStartPosition = l.mCurrentPosition;
    l.mStartOrientation = l.mCurrentOrientation;
    l.mStartOrigin = l.mCurrentOrigin;
    l.mCatchUpTimer = kGlideSeconds;
  } else {
    due = changed && l.mCatchUpTimer == 0.0f;
  }
  if (l.mCatchUpTimer > 0.0f) {
    // The times are subtracted as doubles and only the difference becomes a float, since a large
    // counter value in a float would lose small steps. A clock that runs backwards counts as no
    // time. Example: a fresh glide with dt 0.05 leaves 0.20 s, so a = 1 - 0.20 / 0.25 = 0.2.
    const float dt = std::min(static_cast<float>(now - l.mLastStep), kMaxGlideStep);
    l.mCatchUpTimer = std::max(l.mCatchUpTimer - std::max(dt, 0.0f), 0.0f);
    const float a = 1.0f - l.mCatchUpTimer / kGlideSeconds;
    l.mCurrentPosition = Lerp(l.mStartPosition, l.mTargetPosition, a);
    l.mCurrentOrigin = Lerp(l.mStartOrigin, l.mTargetOrigin, a);
    l.mCurrentOrientation = Slerp(l.mStartOrientation, l.mTargetOrientation, a);
    l.mLastStep = now;  // stamped by glide steps only: a glide's first step covers the longest step
    due = true;
  }
  if (l.mbUnsent) due = true;  // the last state did not fit its frame: this one goes instead
  if (!due) return;
  SoundMsgUpdateListener message{};
  message.mPosition = l.mCurrentPosition;
  message.mOrientation[0] = l.mCurrentOrientation.x;
  message.mOrientation[1] = l.mCurrentOrientation.y;
  message.mOrientation[2] = l.mCurrentOrientation.z;
  message.mOrientation[3] = l.mCurrentOrientation.w;
  message.mbHasPlayerOrigin = l.mbCurrentHasOrigin;
  message.mPlayerOrigin = l.mCurrentOrigin;
  l.mbUnsent = !buffer.Post(SoundMessageKind::kUpdateListener, &message, sizeof message);
}

// The snapshot is kept by id and looked up anew in each call, so one that is no longer found
// counts as not playing and is started again while the scene wants it.
void SoundSystem::Implementation::UpdateReverbSnapshot(Scene* bottom) {
  Scheduler* scheduled = mReverbSnapshotId >= 0 ? FindScheduler(mReverbSnapshotId) : nullptr;
  float intensity = 1.0f;
  SoundEventName<1> wanted;
  if (bottom) {
    intensity = ReadAgentKey<float>(bottom->mReverbAgentName, SoundKeys::kReverbIntensity, 1.0f);
    wanted = bottom->GetReverbSnapshot();
  }
  bool same = false;
  if (bottom) {
    const ChannelHolder* source = scheduled ? scheduled->mpSource.get() : nullptr;
    // Only the GUIDs are compared. A scheduler without a source matches nothing and is cancelled;
    // with no scheduler, the state is right only if no snapshot is wanted.
    same = source ? source->mEventName.mEventGuid == wanted.mEventGuid : (!scheduled && wanted.IsEmpty());
  }
  if (!same) {
    if (scheduled) {
      scheduled->Cancel();
      scheduled = nullptr;
    }
    // -1 means no snapshot. It stays when SchedulePlayback gives nothing, so the next call tries
    // again.
    mReverbSnapshotId = -1;
    if (!wanted.IsEmpty()) {
      SoundSystem::PlayRequest request;
      request.mKind = eAudioResource_EventName;
      request.mEventName.mEventGuid = wanted.mEventGuid;
      request.mEventName.mEventName = wanted.mEventName;
      request.mEventNameKind = 1;
      request.mbPlayAtOnce = true;
      request.mbDirect = true;
      request.mVolumeScale = intensity;
      scheduled = SchedulePlayback(request);
      if (scheduled) mReverbSnapshotId = scheduled->mId;
    }
  }
  // The intensity follows its key without restarting the snapshot.
  if (scheduled && scheduled->mpSource) {
    scheduled->mpSource->mVolumeScale = intensity;
    // Channels that already exist get the volume directly; ids whose channel is not found are
    // skipped.
    for (const auto& [window, id] : scheduled->mWindowChannels) {
      if (Channel* channel = FindChannel(id)) channel->mState.SetVolume(intensity);
    }
  }
}
