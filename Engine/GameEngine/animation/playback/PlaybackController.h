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

#include "containers/LinkedList.h"
#include "handles/Callbacks.h"
#include "handles/Ptr.h"

class AnimationMixerValueInfo;

class PlaybackController {
 public:
  // Bits of mFlags that the mixers read.
  enum : uint32_t {
    ePaused = 0x20,                                         // does not advance
    eActive = 0x1000000,                                    // takes part in playback; its values are mixed
  };

  PlaybackController() = default;
  ~PlaybackController();                                    // ends the playback when it has not ended
  PlaybackController(const PlaybackController&) = delete;
  PlaybackController& operator=(const PlaybackController&) = delete;

  void Kill();                                              // ends the playback: end callbacks, once
  bool IsEnded() const { return mbEnded; }
  void SetPaused(bool paused) { paused ? mFlags |= ePaused : mFlags &= ~uint32_t(ePaused); }
  bool IsPaused() const { return (mFlags & ePaused) != 0; }
  void SetParent(PlaybackController* parent) { mpParent = parent; }
  PlaybackController* GetRootController();                  // the topmost parent, or this one
  bool IsRootPaused() { return GetRootController()->IsPaused(); }  // the root of the tree is paused

  // Changes that the mixer entries driven by this controller are told of.
  // Provisional: Play only sets eActive and the active contribution (no
  // parent product, no start one frame late); the playback service owns
  // the real state operations.
  void Play();                                              // active, unpaused
  void SetPriority(int32_t priority);                       // entries re-sort
  int32_t GetPriority() const { return mPriority; }
  void SetContribution(float contribution);                 // own contribution; the active one follows while active
  void SetAdditiveMix(float additiveMix);                   // blend weight of its values in additive mixing

  // The mixer entries this controller drives, linked through the entries'
  // controller links (AnimationMixerValueInfo). Needed by the mixers.
  void AddMixerEntry(AnimationMixerValueInfo* entry);       // appended
  void RemoveMixerEntry(AnimationMixerValueInfo* entry);    // unlinked

  float mContribution = 1.0f;                               // how much its values count, 0 to 1
  float mTime = 0.0f;                                       // playback position, seconds
  // Fields the mixers read (their names as the playback service keeps them).
  float mEffectiveTime = 0.0f;                              // the time its values are evaluated at
  float mActiveContribution = 0.0f;                         // effective contribution while eActive, else 0
  float mAdditiveMix = 1.0f;                                // below 1 its entries count as additive
  int32_t mPriority = 0;                                    // mixing priority of its values
  uint32_t mFlags = 0;                                      // ePaused, eActive
  LinkedList<AnimationMixerValueInfo, 1> mMixerEntries;     // entries it drives
  Callbacks mEndCallbacks;                                  // called with the controller when it ends

 private:
  friend void PtrRefCountHook(PlaybackController* controller, int delta);

  PlaybackController* mpParent = nullptr;                   // not owned
  int32_t mRefCount = 0;
  bool mbEnded = false;
  bool mbDeleting = false;                                  // counts taken during the destructor free nothing
};

// Adds delta to the controller's count; at 0 the controller is deleted.
void PtrRefCountHook(PlaybackController* controller, int delta);
