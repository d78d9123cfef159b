// DlgNodeInstanceExchange: the running instance of an Exchange node. At its
// first step in a run it plays the exchange's chore on a controller of its
// own, at the exchange's priority (truncated) and through the exchanges'
// shared agent remap (DlgNodeExchange::GetChoreAgentRemap), and holds the run
// until the chore has played out or reached its crossfade point
// (DlgNodeInstanceChorePlayer). It never loops and never fades in. The node
// itself neither shows nor voices the lines.
//
// An exchange without a chore of its own but with at least one line gets a
// generated chore: an empty in-memory chore (length 0) registered in the
// handle table without a name, played at priority 9900 on a controller
// marked PlaybackController::eTextDriven, which owns it as its object data
// "Exchange-generated chore". Its record is locked for as long as the
// controller lives; stopping the instance takes the record out of the
// handle table, and the record goes when the chore instance lets go of it.
// A generated chore has no crossfade point, and its controller ends at its
// first advance, so the node is done soon after.
//
// Ownership and threads: as DlgNodeInstanceChorePlayer; the controller owns
// the generated chore.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "dialog/dlg/DlgNodeInstanceChorePlayer.h"

class DlgNodeInstanceExchange : public DlgNodeInstanceChorePlayer {
 public:
  static constexpr int32_t kGeneratedChorePriority = 9900;
  static const Symbol kGeneratedChoreName;         // "Exchange-generated chore"

  using DlgNodeInstanceChorePlayer::DlgNodeInstanceChorePlayer;

  void Accept(Ptr<DlgContextVisitor> visitor) override;  // the visitor's VisitExchange
  int32_t Update() override;
  // Unless the controller already finished: marks it (PlaybackController::
  // eTimeSet), Stop, Kill. Then a generated chore loses its own handle and
  // its record leaves the handle table; the controller is let go.
  void Stop() override;
  Handle<Chore> GetChore() override;               // the node's mhChore (never the generated chore)

  // A new empty chore registered in the handle table, for an exchange with a
  // line entry; the empty handle otherwise. The caller hands the chore to an
  // owner (a controller's object data) or deletes it.
  Handle<Chore> GenerateChore();

 private:
  bool StartGeneratedChore();                      // plays GenerateChore's chore; false when nothing plays
};
