// DlgNodeChainContextAction: the context of action chains (type 2), whose
// nodes are of kinds with class flags 1. The one object is Get().
//
// Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeChainContextCatTyped.h"

class DlgNodeChainContextAction final : public DlgNodeChainContextCatTyped<1> {
 public:
  static constexpr int32_t kTypeID = 2;
  int32_t GetTypeID() override { return kTypeID; }
  static DlgNodeChainContextAction& Get();
};
