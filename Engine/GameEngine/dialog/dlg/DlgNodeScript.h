// DlgNodeScript: the script node of a node dialog: a script text that runs
// when the node is reached, whether the dialog waits for it (mbBlocking), and
// whether it also runs when the node's instance retires.
//
// A newly constructed node takes the process-wide blocking default; a copy
// keeps the source's flag, and existing nodes keep theirs when the default
// changes.
//
// Provisional: the node base (DlgNode), the node's type description and its
// run-time instance do not exist yet; only the node's own members and the
// blocking default are here.
//
// Ownership: owned by its dialog. Threads: main thread.
#pragma once

#include "core/String.h"

class DlgNodeScript {
 public:
  DlgNodeScript();                               // empty text, blocking default, no retire run

  static void SetBlockingDefault(bool blocking); // the flag of nodes constructed afterwards
  static bool GetBlockingDefault();              // false until set

  String mScriptText;                            // the script to run
  bool mbBlocking;                               // the dialog waits for the script
  bool mbExecuteOnInstanceRetire = false;        // also run when the node's instance retires
};
