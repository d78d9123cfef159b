// The common part of the chore-playing node instances (DlgNodeInstanceChorePlayer.h).
#include "dialog/dlg/DlgNodeInstanceChorePlayer.h"

#include "animation/playback/PlaybackController.h"
#include "animation/values/KeyframedValue.h"
#include "chore/Chore.h"

namespace {

// Carries a playing chore from its start to the node's done status. A subclass creates
// mpController, starts it, calls ComputeCrossfadeTime once and then UpdatePlaying on each running
// update. The node finishes either at the crossfade point, where the controller is kept and fades
// out, or when the controller reports it has finished, where it is released.
const Symbol& ChoreCrossfadeKey() {
  static const Symbol sKey("Chore Crossfade");
  return sKey;
}

const String& SceneAgentSuffix() {
  static const String sSuffix(".scene");
  return sSuffix;
}

}  // namespace

DlgNodeInstanceChorePlayer::DlgNodeInstanceChorePlayer(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                       const WeakPtr<DlgNode>& node)
    : DlgNodeInstance(parent, dlg, node) {}

DlgNodeInstanceChorePlayer::~DlgNodeInstanceChorePlayer() = default;

void DlgNodeInstanceChorePlayer::Pause() {
  if (mpController) mpController->Pause();
}

void DlgNodeInstanceChorePlayer::Resume() {
  // The flag test keeps Play from being called on a controller that is not paused, such as one
  // that has finished.
  if (mpController && mpController->HasFlag(PlaybackController::ePaused)) mpController->Play();
}

void DlgNodeInstanceChorePlayer::Stop() {
  if (!mpController) return;
  if (!mpController->HasFlag(PlaybackController::eFinished)) {
    mpController->Stop();
    mpController->Kill();
  }
  mpController = nullptr;
}

void DlgNodeInstanceChorePlayer::ComputeCrossfadeTime() {
  const Chore* chore = GetChore().Get();
  if (!chore) return;
  for (int32_t a = 0; a < chore->GetNumAgents(); ++a) {
    const ChoreAgent* agent = chore->GetAgent(a);
    if (!agent || !agent->mAgentName.EndsWith(SceneAgentSuffix())) continue;
    DCArray<int32_t> tracks;
    if (!chore->FindResources(Symbol(agent->mAgentName), tracks) || tracks.GetSize() == 0) continue;
    const ChoreResource* track = chore->GetResource(tracks[0]);
    if (!track) continue;
    KeyframedValue<bool>* crossfade = track->GetKeyframedValue<bool>(ChoreCrossfadeKey());
    if (!crossfade) continue;
    // Each key overwrites the one before, so keys at 1.0 and 4.5 leave 4.5. Only the time is read,
    // not the key's bool value, and a track without keys changes nothing.
    for (int32_t k = 0; k < crossfade->GetNumKeys(); ++k) mCrossfadeTime = crossfade->mSamples[k].mTime;
  }
}

void DlgNodeInstanceChorePlayer::UpdateCrossfade() {
  PlaybackController* controller = mpController.get();
  // The negated test turns away both -1 (no point) and 0 (already handled).
  if (!controller || !(mCrossfadeTime > 0.0f) || mCrossfadeTime > controller->mTime) return;
  mCrossfadeTime = 0.0f;
  mStatus = eStatusDone;
  controller->SetPriority(controller->mPriority + 1);
  // The fade fills what is left: a length of 10 reached at time 8 fades over 2 seconds.
  controller->FadeOut(controller->mLength - controller->mTime, PlaybackController::eFadeLinear);
}

void DlgNodeInstanceChorePlayer::UpdatePlaying() {
  // Comes first so that a controller that is past its point and also finished is still released
  // below in the same update.
  UpdateCrossfade();
  if (mpController && mpController->HasFlag(PlaybackController::eFinished)) {
    Stop();
    mStatus = eStatusDone;
  }
}
