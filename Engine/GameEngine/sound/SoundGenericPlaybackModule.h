// SoundGenericPlaybackModuleInstance<T>: what the agent modules that play a
// sound of their own while a key says so (the 3D sound, the event emitter,
// the snapshot) share: the pending change, the controllers of what plays,
// volume, looping and play, and the per-frame driver that starts, restarts,
// adjusts and stops the playback.
//
// A key change raises mPendingChange (1 parameters, 2 play or loop flags,
// 3 source) and puts the instance on its type's pending list. Once per
// posting sound frame UpdatePending (the type's driver) treats every
// pending instance in list order: level 3 ends what plays; level 2 ends
// what plays when looping or not playing, then starts the resource T names
// when play is set; level 1 re-applies volume, looping and T's channel
// settings to every controller. An instance whose resource is named but not
// loaded yet (and whose load has not failed) stays pending at its level
// and is tried again next frame; one whose resource is empty or failed
// leaves the list until its next change. While events are wanted and their
// banks are still loading, every instance waits.
//
// T derives from the base and provides three hooks:
//   void GetPlayResource(SoundSystem::AudioResource& out);
//   void PreparePlayParams(SoundSystem::PlayParams& params);
//   void ApplyChannelParameters(const ControllerEntry& entry);
//
// Ownership: the agent's node owns the instance (object data); the instance
// holds its agent and the controllers it started, each of which carries the
// instance's ended callback (removed when the instance lets it go). The
// lists are intrusive and per T. Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "handles/Ptr.h"
#include "sound/SoundSystem.h"

class Agent;
class PlaybackController;

template <class T>
class SoundGenericPlaybackModuleInstance {
 public:
  struct ControllerEntry {
    Ptr<PlaybackController> mpController;
    int32_t mChannelId = -1;
  };

  SoundGenericPlaybackModuleInstance(const SoundGenericPlaybackModuleInstance&) = delete;
  SoundGenericPlaybackModuleInstance& operator=(const SoundGenericPlaybackModuleInstance&) = delete;

  // The type's per-frame driver: every pending instance, in list order.
  static void UpdatePending();
  static T* GetFirst();                     // the first of all instances (newest first)
  static T* GetPendingHead();               // the first pending instance
  static int32_t GetPendingCount();

  Ptr<Agent> GetAgent() const { return mpAgent; }
  // Puts the instance on the pending list at `level` (a lower level than
  // the current one changes nothing).
  void RaisePendingChange(int32_t level);
  // A started controller's finished callback: drops its entries and those
  // without a controller.
  void OnGenericModuleControllerEnded(PlaybackController* controller);
  bool IsPending() const { return mPendingChange > 0; }

  // Links in the type's list of all instances and in its pending list.
  T* mpAllPrev = nullptr;
  T* mpAllNext = nullptr;
  T* mpPendingPrev = nullptr;
  T* mpPendingNext = nullptr;
  int32_t mPendingChange = 3;               // 0 nothing, 1 parameters, 2 flags, 3 source
  Ptr<Agent> mpAgent;
  std::vector<ControllerEntry> mControllers;  // what plays now
  float mfVolume = 1.0f;
  bool mbLooping = false;
  bool mbPlay = false;

 protected:
  // On both lists at level 3.
  explicit SoundGenericPlaybackModuleInstance(Agent* agent);
  ~SoundGenericPlaybackModuleInstance();
  // A key callback's step: stores a changed value and raises the pending
  // change; an equal value does nothing.
  template <class V>
  void Change(V& field, const V& value, int32_t level) {
    if (field == value) return;
    field = value;
    RaisePendingChange(level);
  }
  // The generic part of destruction, once the module released its own
  // members: the agent's key callbacks of this instance go, every
  // controller is let go and ended, the instance leaves both lists.
  void ReleasePlayback();

 private:
  T* Self() { return static_cast<T*>(this); }
  void Unlink();                            // off the pending list
  void EndControllers();                    // end flag on each; callbacks removed; list emptied
  bool Process();                           // false: stays pending (resource still loading)
  void PlayResource(const SoundSystem::AudioResource& resource);  // level 2's play; the controller is listed
};

// The driver of one module type, as the sound frame calls it.
template <class T>
void UpdateGenericPlaybackModules() {
  SoundGenericPlaybackModuleInstance<T>::UpdatePending();
}
