// PlaybackController: playback state and the end of playback.
#include "animation/playback/PlaybackController.h"

#include "animation/playback/AnimationMixerBase.h"
#include "core/Assert.h"

PlaybackController::~PlaybackController() { Kill(); }

void PlaybackController::Kill() {
  if (mbEnded) return;
  mbEnded = true;
  PlaybackController* self = this;
  mEndCallbacks.Call(&self, nullptr);
}

PlaybackController* PlaybackController::GetRootController() {
  PlaybackController* root = this;
  // A parent chain is a tree built by the playback code; the bound only
  // guards against a cycle made by mistake.
  for (int32_t depth = 0; root->mpParent && depth < 64; ++depth) root = root->mpParent;
  return root;
}

void PtrRefCountHook(PlaybackController* controller, int delta) {
  if (!controller) return;
  controller->mRefCount += delta;
  ENGINE_ASSERT(controller->mRefCount >= 0, "controller released more often than taken");
  if (controller->mRefCount == 0 && !controller->mbDeleting) {
    controller->mbDeleting = true;  // end listeners may take and drop a reference while it goes
    delete controller;
  }
}

void PlaybackController::Play() {
  mFlags = (mFlags | eActive) & ~uint32_t(ePaused);
  const float old = mActiveContribution;
  mActiveContribution = mContribution;
  for (AnimationMixerValueInfo* e = mMixerEntries.GetHead(); e; e = mMixerEntries.Next(e)) {
    e->ContributionChanged(old, mActiveContribution);
  }
}

void PlaybackController::SetPriority(int32_t priority) {
  if (priority == mPriority) return;
  const int32_t old = mPriority;
  mPriority = priority;
  for (AnimationMixerValueInfo* e = mMixerEntries.GetHead(); e; e = mMixerEntries.Next(e)) {
    e->PriorityChanged(old, priority);
  }
}

void PlaybackController::SetContribution(float contribution) {
  mContribution = contribution;
  if (!(mFlags & eActive)) return;
  const float old = mActiveContribution;
  mActiveContribution = contribution;
  for (AnimationMixerValueInfo* e = mMixerEntries.GetHead(); e; e = mMixerEntries.Next(e)) {
    e->ContributionChanged(old, contribution);
  }
}

void PlaybackController::SetAdditiveMix(float additiveMix) {
  const float old = mAdditiveMix;
  mAdditiveMix = additiveMix;
  for (AnimationMixerValueInfo* e = mMixerEntries.GetHead(); e; e = mMixerEntries.Next(e)) {
    e->AdditiveMixChanged(old, additiveMix);
  }
}

void PlaybackController::AddMixerEntry(AnimationMixerValueInfo* entry) { mMixerEntries.InsertBefore(nullptr, entry); }

void PlaybackController::RemoveMixerEntry(AnimationMixerValueInfo* entry) { mMixerEntries.Remove(entry); }
