// PlaybackController: the per-frame walk, the time rules and the fades.
//
// Fades run in own-contribution space: from, to and the completion test all
// use mContribution, so a fade on a child under a parent at 0.5 starts where
// the child is and reaches its target. The target is held to [0, 1], the
// range the contribution itself is kept in, so every fade completes.
#include <cmath>

#include "animation/playback/PlaybackController.h"
#include "scene/Scene.h"

namespace {

bool sWalking = false;        // an update walk runs
bool sDeleteAgain = false;    // a delete walk was asked for during it

bool Differs(float a, float b) { return !(a == b); }

// A fade target outside [0, 1] could never be reached; a NaN one means none.
float ClampTarget(float to) {
  if (!(to >= 0.0f)) return 0.0f;
  return to > 1.0f ? 1.0f : to;
}

// The smooth curve: -e^3 + 1.5 e^2 + 0.5 e.
float Smooth(float e) { return ((1.5f - e) * e + 0.5f) * e; }

}  // namespace

bool PlaybackController::IsWalking() { return sWalking; }

// --- The update walk ---------------------------------------------------------------------------

void PlaybackController::UpdateAll(float frameTime, float unscaledFrameTime) {
  if (sWalking) {
    // Its walk holds the successor of the controller it handles; a nested
    // walk could free it. The running walk deletes once more instead.
    sDeleteAgain = true;
    return;
  }
  sWalking = true;
  int32_t deleted = Walk(frameTime, unscaledFrameTime);
  while (deleted > 0 || sDeleteAgain) {
    sDeleteAgain = false;
    deleted = Walk(0.0f, 0.0f);
  }
  sWalking = false;
}

void PlaybackController::DeleteReleased() { UpdateAll(0.0f, 0.0f); }

void PlaybackController::KillAll() {
  for (PlaybackController* c = GetList().GetHead(); c; c = LinkedList<PlaybackController, 0>::Next(c)) c->Kill();
  DeleteReleased();
}

int32_t PlaybackController::Walk(float frameTime, float unscaledFrameTime) {
  int32_t deleted = 0;
  for (PlaybackController* c = GetList().GetHead(); c;) {
    const float step = c->HasFlag(eTimeSyncDisabled) ? unscaledFrameTime : frameTime;
    if (step > 0.0f) {
      if (c->HasFlag(eStartPending)) {
        c->ClearFlag(eStartPending);
      } else if (c->HasFlag(eEndReached)) {
        c->CallEndReached();
        c->ClearFlag(eEndReached);
        if (!c->HasFlag(ePaused)) {
          if (c->HasFlag(eActive)) c->SetActive(false);
          c->CallList(c->mFinishedCallbacks);
        }
        c->SetFlag(eFinished);
      } else {
        c->Advance(frameTime, unscaledFrameTime);
      }
    }
    PlaybackController* next = LinkedList<PlaybackController, 0>::Next(c);
    if (c->mRefCount == 0 && c->HasFlag(eHasScriptObject)) {
      // The script object lets go first, while the controller is whole: its
      // release may stop and end it, and the callbacks may take it again.
      c->UnbindScriptObject();
      next = LinkedList<PlaybackController, 0>::Next(c);
    }
    if (c->mRefCount == 0) {
      delete c;
      ++deleted;
    }
    c = next;
  }
  return deleted;
}

void PlaybackController::Advance(float frameTime, float unscaledFrameTime) {
  if (!HasFlag(ePlaying) || HasFlag(ePaused | eExternallyTimed)) return;
  if (!(mLength >= kMinLength)) {
    Kill();
    return;
  }
  Scene* scene = mpParent ? GetScene() : mpScene.Get();  // a root's own scene, the usual case
  const float k = scene ? scene->mTimeScale : 1.0f;
  const bool unsynced = HasFlag(eTimeSyncDisabled);
  float t = mTimeScale * (unsynced ? unscaledFrameTime : frameTime) * k + mEffectiveTime;
  UpdateFade(t, frameTime);
  if (unsynced) {
    SetTime(0.0f);
    return;
  }
  if (t > 0.0f && t <= mLength && t < kInvalidTime) {
    // The usual frame: a time inside the length, which SetTime keeps as it
    // is; only the store and the hand-on to the children remain.
    mTime = t;
    if (!HasFlag(eFollowParentTime) && Differs(t, mEffectiveTime)) {
      if (mpFirstChild) {
        SetEffectiveTime(t);
      } else {
        mEffectiveTime = t;  // no child to follow it
      }
    }
    return;
  }
  if (t >= 0.0f && t <= mLength) {
    SetTime(t);
    return;
  }
  if (HasFlag(eLooping)) {
    // Whole lengths are taken off (or added) in one step; double keeps a
    // long frame over a short length exact enough.
    const double length = mLength;
    double wraps = 0.0;
    if (mTimeScale > 0.0f && t > mLength) {
      wraps = std::ceil((static_cast<double>(t) - length) / length);
      t = static_cast<float>(static_cast<double>(t) - wraps * length);
      mFadeStartTime = static_cast<float>(mFadeStartTime - wraps * length);
    } else if (mTimeScale <= 0.0f && t < 0.0f) {
      wraps = std::ceil(-static_cast<double>(t) / length);
      t = static_cast<float>(static_cast<double>(t) + wraps * length);
      mFadeStartTime = static_cast<float>(mFadeStartTime + wraps * length);
    }
    if (std::isfinite(wraps)) {
      const double loops = static_cast<double>(mLoops) + wraps;
      mLoops = loops >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(loops);
    }
    SetTime(t);
    return;
  }
  if (t > mLength) {
    SetTime(mLength);
    SetFlag(eEndReached);
    if (HasFlag(eEndPause)) SetFlag(ePaused);
  } else if (t < 0.0f) {
    SetTime(0.0f);
    SetFlag(eEndReached);
  }
}

// --- Time --------------------------------------------------------------------------------------

void PlaybackController::SetTime(float t) {
  // A length taken from a time must be a real one (a NaN one never ends).
  if (mLength == 0.0f && std::isfinite(t)) mLength = t;
  bool wrap = false;
  if (t > mLength) {
    if (HasFlag(eLooping))
      wrap = true;
    else
      t = mLength;
  } else if (t < 0.0f) {
    wrap = true;  // also without looping
  }
  if (wrap) {
    const float r = std::fmod(t, mLength);
    t = r < 0.0f ? r + mLength : r;
  }
  if (mLength > 0.0f) {
    if (t <= 0.0f)
      t = 0.0f;
    else if (!(t <= mLength))
      t = mLength;  // a NaN too
  }
  mTime = (std::isfinite(t) && std::fabs(t) < kInvalidTime) ? t : 0.0f;
  if (!HasFlag(eFollowParentTime)) SetEffectiveTime(mTime);
}

void PlaybackController::SetTimePercent(float fraction) { SetTime(mLength * fraction); }

// --- Fades -------------------------------------------------------------------------------------

void PlaybackController::UpdateFade(float newTime, float frameTime) {
  if (!HasFlag(eFading)) return;
  const bool rising = mFadeTo > mFadeFrom;
  float c = 0.0f;
  if (mFadeCurve == eFadeLinear || mFadeCurve == eFadeSmooth) {
    if (mFadeCurve == eFadeLinear) {
      c = mContribution + (mFadeTo - mFadeFrom) / mFadeDuration * frameTime;
    } else {
      float e = (newTime - mFadeStartTime) / mFadeDuration;
      e = e < 0.0f ? 0.0f : (e > 1.0f ? 1.0f : e);
      c = mFadeFrom + (mFadeTo - mFadeFrom) * Smooth(e);
    }
    if (!(c >= 0.0f)) c = 0.0f;
  }
  if (c >= 1.0f) c = 1.0f;
  SetContribution(c);

  if (rising) {
    if (!(mContribution >= mFadeTo)) return;
    ClearFlag(eFadingIn | eFadingOut | eFading);
    SetContribution(mFadeTo);
    if (HasFlag(ePauseAtFadeEnd)) {
      ClearFlag(ePauseAtFadeEnd);
      if (!HasFlag(eActive)) SetActive(true);
      SetFlag(ePaused | eStartPending);
    }
  } else {
    if (!(mFadeTo >= mContribution)) return;
    SetContribution(mFadeTo);
    ClearFlag(eFading);
    if (HasFlag(eFadingOut)) {
      ClearFlag(eFadingOut);
      SetFlag(eEndReached);
    } else if (HasFlag(ePauseAtFadeEnd)) {
      Pause();
      ClearFlag(ePauseAtFadeEnd);
    }
  }
  CallList(mFadeDoneCallbacks);
  mFadeStartTime = 0.0f;
  mFadeDuration = 0.0f;
  mFadeFrom = 0.0f;
  mFadeTo = 0.0f;
}

void PlaybackController::FadeTo(float duration, float from, float to, bool pauseAtEnd, int32_t curve) {
  to = ClampTarget(to);
  if (Differs(from, to) && duration > 0.0f) {
    mFadeStartTime = mEffectiveTime;
    mFadeDuration = duration;
    mFadeFrom = from;
    mFadeTo = to;
    mFadeCurve = curve;
    SetContribution(from);
    SetFlag(eFading);
    if (pauseAtEnd) SetFlag(ePauseAtFadeEnd);
    return;
  }
  SetContribution(to);
  ClearFlag(eFadingIn | eFadingOut | eFading | ePauseAtFadeEnd);
  if (pauseAtEnd) {
    if (!HasFlag(eActive)) SetActive(true);
    SetFlag(ePaused | eStartPending);
  }
}

void PlaybackController::FadeIn(float duration, int32_t curve) {
  if (duration > 0.0f) {
    ClearFlag(eFadingOut | eFading | ePauseAtFadeEnd);
    SetFlag(eFadingIn);
    const float target = ClampTarget(mContribution);
    if (target != 0.0f) {
      mFadeStartTime = mEffectiveTime;
      mFadeDuration = duration;
      mFadeFrom = 0.0f;
      mFadeTo = target;
      mFadeCurve = curve;
      SetContribution(0.0f);
      SetFlag(eFading);
    } else {
      SetContribution(0.0f);
      ClearFlag(eFadingIn | eFadingOut | eFading | ePauseAtFadeEnd);
    }
  }
  if (!HasFlag(eActive)) SetActive(true);
  SetFlag(eStartPending);
  ClearFlag(ePaused);
}

void PlaybackController::FadeOut(float duration, int32_t curve) {
  if (!(mContribution > 0.0f) || !(duration > 0.0f)) {
    Stop();
    End();
    return;
  }
  ClearFlag(eFadingIn | eFading | ePauseAtFadeEnd);
  SetFlag(eFadingOut);
  mFadeStartTime = mEffectiveTime;
  mFadeDuration = duration;
  mFadeFrom = mContribution;
  mFadeTo = 0.0f;
  mFadeCurve = curve;
  SetContribution(mContribution);
  SetFlag(eFading);
}

void PlaybackController::CrossFade(Ptr<PlaybackController> outgoing, Ptr<PlaybackController> incoming,
                                   float duration, float target, int32_t curve) {
  if (target >= -1.000001f && target <= -0.999999f) target = outgoing ? outgoing->mContribution : 1.0f;
  if (outgoing) outgoing->FadeOut(duration, curve);
  if (incoming) incoming->FadeTo(duration, incoming->mContribution, target, curve != 0, eFadeLinear);
}
