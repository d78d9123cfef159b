// DlgNodeChainContextData: the context of data chains (type 3), whose nodes
// are of kinds with class flags 4. The one object is Get().
//
// Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeChainContextCatTyped.h"

class DlgNodeChainContextData final : public DlgNodeChainContextCatTyped<4> {
 public:
  static constexpr int32_t kTypeID = 3;
  int32_t GetTypeID() override { return kTypeID; }
  static DlgNodeChainContextData& Get();
};
