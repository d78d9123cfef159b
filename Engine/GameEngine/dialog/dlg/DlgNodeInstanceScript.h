// DlgNodeInstanceScript: the running instance of a Script node. At its first
// step in a run it runs the node's Lua text as a script thread, or, when the
// node runs its text on retirement, leaves the text for the dialog manager to
// run after the run has ended (the run's post-exit script calls). A blocking
// node holds the run until its thread has ended; a non-blocking one is done
// at once. Evaluations and text look-ups run nothing.
//
// Ownership: reference-counted (DlgContext); holds one reference to its
// script thread and drops it without ending the thread. Threads: main
// thread (script threads are coroutines of the main Lua state).
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeInstance.h"
#include "handles/Ptr.h"
#include "script/ScriptObject.h"

class DlgNodeInstanceScript : public DlgNodeInstance {
 public:
  using DlgNodeInstance::DlgNodeInstance;

  void Accept(Ptr<DlgContextVisitor> visitor) override;  // the visitor's VisitScript
  int32_t Update() override;
  void EmptyHook() override {}

  Ptr<ScriptObject> mpScriptThread;                // the thread started by the node; null when none
};
