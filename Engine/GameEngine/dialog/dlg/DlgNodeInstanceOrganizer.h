// DlgNodeInstanceOrganizer: the second base of the composite node instances
// that run one child chain at a time (Conditional, Jump, Sequence). It runs
// the chain the composite chooses as a nested run of its own executor, so
// the composite keeps control (status 2) while the chain plays and is done
// (status 3) when it ends.
//
// The private executor has no flags: its runs act on no requests, which stay
// in the request list they share with the outer run for the outer run to
// carry out.
//
// Ownership: part of the composite; destroying it removes any nested run.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgExecutor.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/DlgObjID.h"

class Dlg;
class DlgNodeInstance;

class DlgNodeInstanceOrganizer {
 public:
  DlgNodeInstanceOrganizer() = default;
  DlgNodeInstanceOrganizer(const DlgNodeInstanceOrganizer&) = delete;
  DlgNodeInstanceOrganizer& operator=(const DlgNodeInstanceOrganizer&) = delete;

  // --- Virtual operations, in slot order ------------------------------------------------------
  virtual ~DlgNodeInstanceOrganizer() = default;
  // The first node of the chain to run next in outNode (the null id:
  // nothing more to run) and the chosen child in outChild. With visit the
  // kind may record what it chose; with notify it may fire callbacks. A
  // kind whose chain lies in another dialog writes that dialog to *dlg when
  // dlg is given.
  virtual void GetNextNodeID(DlgObjID& outNode, int32_t mode, DlgObjID& outChild, bool visit, bool notify,
                             Handle<Dlg>* dlg) = 0;

  // One update of the composite's nested run; answers the composite's new
  // status (the kind stores it). On the first update (status 1) the node's
  // execution is counted (run and text modes), the chain is chosen and
  // started with one step; later updates step the nested run one frame.
  // The status is 3 once the nested run has ended, or when no chain could
  // be started.
  int32_t Update(const Ptr<DlgNodeInstance>& composite);

  DlgExecutor mExecutor;                           // runs the chosen chain; no flags
};
