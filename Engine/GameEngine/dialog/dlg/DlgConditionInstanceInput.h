// DlgConditionInstanceInput: an input condition at run time: holds once the
// input it waits for has arrived (SetInputState with its unique id). Each
// instance draws a new id from the input conditions' generator and enters
// it, not arrived, in sInputStates; it leaves that map when destroyed, so a
// later instance of the same condition starts over under a new id.
//
// Ownership: as DlgConditionInstance. Threads: main thread; the statics have
// no lock.
#pragma once

#include <cstdint>

#include "containers/Map.h"
#include "core/UID.h"
#include "dialog/dlg/DlgConditionInstance.h"

class DlgConditionInstanceInput : public DlgConditionInstance, public UID::Owner {
 public:
  explicit DlgConditionInstanceInput(const WeakPtr<DlgCondition>& condition);  // active; new id, not arrived
  ~DlgConditionInstanceInput() override;           // leaves sInputStates

  bool Evaluate(Ptr<DlgContext> context) override; // active and arrived

  // Stores the flag of a live instance's id; other ids are ignored.
  static void SetInputState(int32_t id, bool arrived);

  static UID::Generator sIDGenerator;              // ids of the input instances (first 1)
  static Map<int32_t, bool> sInputStates;          // live instance id -> input arrived
};
