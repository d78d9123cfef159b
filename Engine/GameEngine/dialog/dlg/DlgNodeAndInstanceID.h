// DlgNodeAndInstanceID: a node of a node dialog (weakly: null once the
// dialog is gone) and the unique id of a dialog run. A described type.
//
// Threads: plain data; the owner's thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNode.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"

struct DlgNodeAndInstanceID {
  WeakPtr<DlgNode> mpNode;                         // null by default
  int32_t mInstanceID = -1;                        // the run's unique id; -1: none
};

template <> struct MetaTypeName<DlgNodeAndInstanceID> { static constexpr MetaName kName{"DlgNodeAndInstanceID"}; };

// Member "mInstanceID" (int32); the weak node is not described.
template <> struct MetaBuilder<DlgNodeAndInstanceID> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
