// DialogInstance: one playing dialog. Here only its id record: the dialog
// systems attach an InstanceID, holding the id of the dialog instance that
// starts a line, to the line's playback controller as object data named
// "dialog_instance", so that the line's subtitle can be found by dialog.
//
// Ownership: the controller owns an attached InstanceID. Threads: main thread.
#pragma once

#include <cstdint>

#include "meta/MetaClassDescription.h"

class DialogInstance {
 public:
  struct InstanceID {
    int32_t mInstanceID = -1;                       // the dialog instance's id; -1 for none
  };
};

template <> struct MetaTypeName<DialogInstance::InstanceID> {
  static constexpr MetaName kName{"DialogInstance::InstanceID"};
};
// Member "mInstanceID".
template <> struct MetaBuilder<DialogInstance::InstanceID> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
