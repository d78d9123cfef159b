// ActingPaletteClass::PaletteClassStatus: one idle an agent plays in one style
// slot, either the idle of a palette class's group or an animation or chore
// given directly. A new status cross-fades from the slot's latest one: it
// fades its own controller in at one priority above the old one, and once it
// is fully in the old one fades out over 0.01 s and is forgotten.
//
// States: 1 made or restarted, 2 fading in, 3 fully in (or nothing could
// play), 4 fading out, 5 released (no controller, no previous status, no
// class) and waiting for the sweep. State 5 is entered only through Release,
// which tells the sweep there is work.
//
// Ownership: the registry (five maps, one per style slot, agent name to the
// agent's statuses in creation order) owns every status. Statuses are
// deleted only by the monitor's once-a-frame sweep (those in state 5), by
// ClearAllStatuses and by the destructor of their palette class, never
// inside the operations that finish them, so a callback may re-enter the
// registry. A status never keeps an Agent pointer: it finds its agent by
// name each time, so a callback that destroys the agent leaves nothing
// dangling.
// Threads: main thread only; nothing here locks.
#pragma once

#include <cstdint>

#include "chore/ActingPaletteClass.h"
#include "chore/AnimOrChore.h"
#include "containers/Periodic.h"
#include "handles/Callbacks.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"

class PlaybackController;

class ActingPaletteClass::PaletteClassStatus : public Periodic {
 public:
  enum : int32_t { eState_Made = 1, eState_FadingIn = 2, eState_In = 3, eState_FadingOut = 4, eState_Released = 5 };
  enum : int32_t { eSource_Class = 1, eSource_Idle = 2 };
  static constexpr int32_t kBasePriority = -600;

  PaletteClassStatus() = default;
  ~PaletteClassStatus() override;                   // mOnFinished, Release, then drops everything
  PaletteClassStatus(const PaletteClassStatus&) = delete;
  PaletteClassStatus& operator=(const PaletteClassStatus&) = delete;

  void Update() override;                           // start, end of fade-in, end of fade-out
  void Start();                                     // state 1 only: plays the idle, cross-fading
  void FadeOut(float time);                         // -1: the group's time; 0 or less ends at once
  void Finish();                                    // to 3, mOnFinished, Release
  void Release();                                   // lets go of previous status and controller; state 5

  // Plays idle on the agent named agentName; null when nothing plays.
  static Ptr<PlaybackController> PlayIdle(const AnimOrChore& idle, const HandleBase& styleGuide, int32_t priority,
                                          const String& agentName, float transitionTime, bool eased);
  float GetSpecialTransitionTime(float time) const; // the title rule, else time
  ActingPaletteGroup* GetGroup() const;             // the class's group with mPaletteGroupUID, or null

  void OnPreviousFinished(PaletteClassStatus* previous);
  void OnControllerEnded(PlaybackController* controller);

  String mAgentName;
  ActingPaletteClass* mpPaletteClass = nullptr;     // counts nothing; null for direct idles and once released
  int32_t mPaletteGroupUID = -1;
  Ptr<PlaybackController> mpController;
  PaletteClassStatus* mpPreviousStatus = nullptr;   // while the cross-fade runs
  int32_t mDialogID = -1;
  int32_t mState = eState_Made;
  int32_t mPriority = kBasePriority;
  Handle<StyleGuide> mhStyleGuide;                  // locked by the controller while the idle plays
  AnimOrChore mIdle;                                // the directly given idle
  int32_t mSource = eSource_Class;
  Callbacks mOnFinished;                            // called with this status when it finishes and when deleted

 private:
  void FadePreviousOut();                           // the previous status over 0.01 s
  void FinishSteps();                               // previous out, state 3, mOnFinished, Release
  void RemoveControllerCallback();
};

// The sweep that deletes released statuses once per frame; one global
// instance.
class ActingPaletteClass::PaletteClassMonitor : public Periodic {
 public:
  void Update() override;
};
