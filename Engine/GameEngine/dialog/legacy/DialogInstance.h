// DialogInstance: one running dialog of the older dialog system, and the tag
// that names it on the controller of a line it plays.
//
// A line started by a dialog instance carries an InstanceID as object data
// named "dialog_instance" on its playback controller, so that the line's
// subtitle and the scripts can tell which instance plays it.
//
// Ownership: the legacy DialogManager owns running instances; a controller
// owns its InstanceID tag. Threads: main thread.
#pragma once

#include <cstdint>

#include "meta/MetaClassDescription.h"

// Provisional: the instance's dialog, items, exchanges and playback do not
// exist until the legacy dialog system is built; only its id and its spoken
// flag, which subtitles read.
class DialogInstance {
 public:
  // The controller tag of a line played by an instance.
  struct InstanceID {
    int32_t mID = -1;                               // the instance's id; -1 when none
  };

  // A copy of the mbSpoken of the dialog item the instance is playing; true
  // when the instance is made.
  bool mbSpoken = true;
  int32_t mID = -1;                                 // the instance's id
};

template <> struct MetaTypeName<DialogInstance::InstanceID> {
  static constexpr MetaName kName{"DialogInstance::InstanceID"};
};
// Member "mID" (int32).
template <> struct MetaBuilder<DialogInstance::InstanceID> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
