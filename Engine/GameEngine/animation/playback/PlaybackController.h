// PlaybackController: the playback state of one playing animation (or of a
// group of them under a parent controller): where it is, whether it is
// paused, how much it counts, and who wants to hear when it ends.
//
// Ending: Kill, or the destruction of a controller that never ended, calls
// the end callbacks once, with the controller (a PlaybackController*) as the
// value; a listener such as a mover drops its values there.
//
// Provisional: only what the mover relies on is here: the paused flag and
// the root controller, the contribution and time, the priority, the end
// callbacks and the count. Advancing time, the global controller list and
// its per-frame step, fades, and the deferred deletion of released
// controllers come with the playback service.
//
// Ownership: counted through Ptr<PlaybackController>; the last reference
// deletes the controller. A parent is not owned. Threads: main thread only.
#pragma once

#include <cstdint>

#include "handles/Callbacks.h"
#include "handles/Ptr.h"

class PlaybackController {
 public:
  PlaybackController() = default;
  ~PlaybackController();                                    // ends the playback when it has not ended
  PlaybackController(const PlaybackController&) = delete;
  PlaybackController& operator=(const PlaybackController&) = delete;

  void Kill();                                              // ends the playback: end callbacks, once
  bool IsEnded() const { return mbEnded; }
  void SetPaused(bool paused) { mbPaused = paused; }
  bool IsPaused() const { return mbPaused; }
  void SetParent(PlaybackController* parent) { mpParent = parent; }
  PlaybackController* GetRootController();                  // the topmost parent, or this one
  void SetPriority(int32_t priority) { mPriority = priority; }
  int32_t GetPriority() const { return mPriority; }

  float mContribution = 1.0f;                               // how much its values count, 0 to 1
  float mTime = 0.0f;                                       // playback position, seconds
  Callbacks mEndCallbacks;                                  // called with the controller when it ends

 private:
  friend void PtrRefCountHook(PlaybackController* controller, int delta);

  PlaybackController* mpParent = nullptr;                   // not owned
  int32_t mPriority = 0;
  int32_t mRefCount = 0;
  bool mbPaused = false;
  bool mbEnded = false;
  bool mbDeleting = false;                                  // counts taken during the destructor free nothing
};

// Adds delta to the controller's count; at 0 the controller is deleted.
void PtrRefCountHook(PlaybackController* controller, int delta);
