// DlgNodeInstanceChore: the running instance of a Chore node. At its first
// step in a run it plays the node's chore at the node's priority on a
// controller of its own, looping when the node says so and fading in over
// 0.25 s when the chore asks for a fade (Chore::eFlag_BackgroundFade), and
// holds the run until the chore has played out or reached its crossfade
// point (DlgNodeInstanceChorePlayer). A chore that is missing or does not
// load makes the node done at once. Evaluations and text look-ups play
// nothing.
//
// Ownership and threads: as DlgNodeInstanceChorePlayer.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeInstanceChorePlayer.h"

class DlgNodeInstanceChore : public DlgNodeInstanceChorePlayer {
 public:
  static constexpr float kFadeInTime = 0.25f;      // seconds, for chores with the fade flag

  using DlgNodeInstanceChorePlayer::DlgNodeInstanceChorePlayer;

  void Accept(Ptr<DlgContextVisitor> visitor) override;  // the visitor's VisitChore
  int32_t Update() override;
  Handle<Chore> GetChore() override;               // the node's chore; empty without a Chore node
};
