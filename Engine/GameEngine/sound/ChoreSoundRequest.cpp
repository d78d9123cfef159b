/*
 * Turns each block of a chore track into a play window, adds the track's controller and properties
 * to the caller's request and passes it to the scheduler.
 */
#include "sound/ChoreSoundRequest.h"

#include <vector>

#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"

int32_t ScheduleChoreTrackSound(SoundSystem& system, SoundSystem::PlayRequest& request,
                                const AddToChoreContext& context) {
  if (!context.mpController) return -1;
  request.mpController = context.mpController;
  ChoreResource* track = context.mpResource;
  request.mpChoreResource = track;
  if (track) request.mhResourceProperties = track->mResourceProperties.GetHandleToSelf();
  std::vector<SoundSystem::PlayRequest::Window> windows;
  if (track) {
    for (int32_t i = 0; i < track->mBlocks.GetSize(); ++i)
      windows.push_back({track->mBlocks[i].mStartTime, track->mBlocks[i].mEndTime});
  }
  if (!windows.empty()) {
    request.mbPlayAtOnce = false;
    request.mpWindows = windows.data();
    request.mWindowCount = static_cast<int32_t>(windows.size());
    Ptr<PlaybackController> parent = context.mpController->GetParent();
    // Block times are on the chore's clock, so the parent controller gives the time.
    if (parent) request.mpTimeController = parent;
  }
  const int32_t id = system.ScheduleRequest(request);
  // The windows live in a local vector, so the caller's request must not keep a pointer to them
  // after the return.
  request.mpWindows = nullptr;
  request.mWindowCount = 0;
  return id;
}
