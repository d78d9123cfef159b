// DlgNodeInstanceScript: the running instance of a script node.
//
// Provisional: the node-dialog runtime is not built yet; the instance keeps
// only what every node instance keeps (DlgNodeInstance) and runs no script.
//
// Ownership: reference-counted (DlgContext). Threads: main thread.
#pragma once

#include "dialog/dlg/DlgNodeInstance.h"

class DlgNodeInstanceScript : public DlgNodeInstance {
 public:
  using DlgNodeInstance::DlgNodeInstance;
};
