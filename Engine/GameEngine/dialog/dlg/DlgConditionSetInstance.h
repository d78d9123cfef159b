// DlgConditionSetInstance: the run-time form of a condition set: one
// condition instance per condition, in the set's order, all made active at
// once (so the time conditions' clocks start then), evaluated, paused and
// resumed together. The choice instance and the Wait node instance derive
// from it.
//
// Ownership: owns its condition instances. Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "handles/Ptr.h"

class DlgConditionInstance;
class DlgConditionSet;
class DlgContext;

void PtrRefCountHook(DlgContext* context, int delta);

class DlgConditionSetInstance {
 public:
  explicit DlgConditionSetInstance(DlgConditionSet* set);  // null: no conditions
  DlgConditionSetInstance(const DlgConditionSetInstance&) = delete;
  DlgConditionSetInstance& operator=(const DlgConditionSetInstance&) = delete;
  virtual ~DlgConditionSetInstance();              // deletes every instance

  // True until an instance answers false (later ones are not evaluated);
  // an empty set holds.
  bool Evaluate(Ptr<DlgContext> context);
  // The unique id of the last input instance in *id (-1 when none); whether
  // there is one.
  bool GetInputConditionID(int32_t* id);
  // The last time instance's id (-1 when none), remaining and total seconds;
  // whether there is one.
  bool GetTimeCondition(int32_t* id, float* remaining, float* duration);
  void Pause();                                    // every instance, in order
  void Resume();

  DCArray<DlgConditionInstance*> mConditionInstances;  // owned, in the set's order
};
