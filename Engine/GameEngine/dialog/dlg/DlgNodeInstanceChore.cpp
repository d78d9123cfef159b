// The Chore node's instance (DlgNodeInstanceChore.h).
#include "dialog/dlg/DlgNodeInstanceChore.h"

#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNodeChore.h"

// Runs one chore as a small state machine on mStatus: the update that finds it ready builds a
// controller, puts the chore on it and starts it, and later updates leave the polling to the base
// class until the status is done. GetChore is the hook through which the base class finds the same
// chore for its crossfade search.
void DlgNodeInstanceChore::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitChore(Ptr<DlgNodeInstanceChore>(this));
}

Handle<Chore> DlgNodeInstanceChore::GetChore() {
  const DlgNodeChore* node = dynamic_cast<const DlgNodeChore*>(mpNode.Get());
  return node ? node->mChore : Handle<Chore>();
}

int32_t DlgNodeInstanceChore::Update() {
  if (!BeginFullFrame() || TakeLookAheadStep()) return mStatus;

  if (mStatus == eStatusReady) {
    mStatus = eStatusDone;  // whatever fails below leaves the node done
    const DlgNodeChore* node = dynamic_cast<const DlgNodeChore*>(mpNode.Get());
    const Handle<Chore> handle = GetChore();
    Chore* chore = handle.Get();
    if (!node || !chore) return mStatus;
    const float fadeIn = (chore->mFlags.mFlags & Chore::eFlag_BackgroundFade) ? kFadeInTime : 0.0f;
    mpController = PlaybackController::New();
    if (!mpController) return mStatus;
    DlgManager* manager = DlgManager::Get();
    // The id is set only around CreateInstance, so what is made during that call can read which
    // run it belongs to. Keep the two calls paired, with no return between them.
    if (manager) manager->SetCurrentDlgInstanceID(miUniqueID);
    chore->CreateInstance(node->mPriority, nullptr, mpController.get());
    if (manager) manager->SetCurrentDlgInstanceID(-1);
    mpController->SetFlag(PlaybackController::eLooping, node->mLooping);
    if (fadeIn > 0.0f) {
      mpController->FadeIn(fadeIn, PlaybackController::eFadeLinear);
    } else {
      mpController->Play();
    }
    ComputeCrossfadeTime();
    // Replaces the done status set at the top, and is reached only with a playing controller, so
    // UpdatePlaying has one to poll.
    mStatus = eStatusRunning;
  } else if (mStatus == eStatusRunning) {
    UpdatePlaying();
  }
  return mStatus;
}
