// DlgNodeInstanceChorePlayer: the common part of the node instances that
// play a chore and hold the run until it has played out (Chore and Exchange
// nodes). It owns the PlaybackController the chore plays on, and finds the
// chore's crossfade point: the last key of the "Chore Crossfade" bool track
// of the chore's scene agent (an agent whose name ends in ".scene"). When
// the controller's time reaches that point (above 0) the node is done while
// the chore fades out, one priority higher, over the rest of its length.
// Pausing, resuming and stopping the dialog pause, resume and stop the
// controller.
//
// Ownership: reference-counted (DlgContext); holds one reference to its
// controller from the chore's start until Stop; the destructor only drops
// it (the controller goes on by itself). Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeInstance.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"

class Chore;
class PlaybackController;

class DlgNodeInstanceChorePlayer : public DlgNodeInstance {
 public:
  static constexpr float kNoCrossfade = -1.0f;     // mCrossfadeTime before the chore starts, or without a point

  DlgNodeInstanceChorePlayer(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node);
  ~DlgNodeInstanceChorePlayer() override;

  void EmptyHook() override {}
  void Pause() override;                           // the controller's Pause
  void Resume() override;                          // Play, only when the controller is paused
  // Unless the controller already finished: Stop, then Kill; then lets it go.
  void Stop() override;
  virtual Handle<Chore> GetChore() = 0;            // the chore this instance plays

  void ComputeCrossfadeTime();                     // mCrossfadeTime from GetChore's crossfade track
  // At the crossfade point: done (status 3), one priority up, and a linear
  // fade-out over the rest of the controller's length. Once only.
  void UpdateCrossfade();

  Ptr<PlaybackController> mpController;            // the controller playing the chore, or null
  float mCrossfadeTime = kNoCrossfade;             // chore time at which the node is done; 0 once handled

 protected:
  // The opening of both kinds' update in a run at status 2: the crossfade
  // point, then Stop (through the virtual table) and status 3 once the
  // controller has finished.
  void UpdatePlaying();
};
