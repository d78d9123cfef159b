// DlgNodeInstanceExchange: the running instance of an exchange node.
//
// Provisional: the node-dialog runtime is not built yet; the instance keeps
// only what every node instance keeps (DlgNodeInstance).
//
// Ownership: reference-counted (DlgContext). Threads: main thread.
#pragma once

#include "dialog/dlg/DlgNodeInstance.h"

class DlgNodeInstanceExchange : public DlgNodeInstance {
 public:
  using DlgNodeInstance::DlgNodeInstance;
};
