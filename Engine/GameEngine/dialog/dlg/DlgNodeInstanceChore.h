// DlgNodeInstanceChore: the running instance of a chore node.
//
// Provisional: the node-dialog runtime is not built yet; the instance keeps
// only what every node instance keeps (DlgNodeInstance).
//
// Ownership: reference-counted (DlgContext). Threads: main thread.
#pragma once

#include "dialog/dlg/DlgNodeInstance.h"

class DlgNodeInstanceChore : public DlgNodeInstance {
 public:
  using DlgNodeInstance::DlgNodeInstance;
};
