// The run-time form of a condition set (DlgConditionSetInstance.h).
#include "dialog/dlg/DlgConditionSetInstance.h"

#include "dialog/dlg/DlgConditionInstance.h"
#include "dialog/dlg/DlgConditionInstanceInput.h"
#include "dialog/dlg/DlgConditionInstanceTime.h"
#include "dialog/dlg/DlgConditionSet.h"
#include "dialog/dlg/DlgContext.h"

DlgConditionSetInstance::DlgConditionSetInstance(DlgConditionSet* set) {
  if (!set) return;
  for (int32_t i = 0; i < set->GetNumConditions(); ++i) {
    DlgCondition* condition = set->GetCondition(i);
    DlgConditionInstance* instance = condition ? condition->CreateInstance() : nullptr;
    // A skipped condition leaves no gap, so an index here may differ from the one in the set.
    if (!instance) continue;
    // Time instances are built inactive and would never hold without this; it also zeroes their
    // clocks.
    instance->SetActive(true);
    mConditionInstances.Add(instance);
  }
}

DlgConditionSetInstance::~DlgConditionSetInstance() {
  // The array holds plain pointers, so emptying it alone would not delete the instances.
  for (DlgConditionInstance* instance : mConditionInstances) delete instance;
  mConditionInstances.ClearElements();
}

bool DlgConditionSetInstance::Evaluate(Ptr<DlgContext> context) {
  for (DlgConditionInstance* instance : mConditionInstances) {
    // A time instance behind a false one keeps its old stamp. If a rule fails for 2 s and then
    // holds, the next evaluation banks those 2 s together.
    if (!instance->Evaluate(context)) return false;
  }
  return true;
}

// The loop runs to the end, so the last input instance wins; a null id just asks whether there is
// one.
bool DlgConditionSetInstance::GetInputConditionID(int32_t* id) {
  bool found = false;
  if (id) *id = -1;
  for (DlgConditionInstance* instance : mConditionInstances) {
    if (auto* input = dynamic_cast<DlgConditionInstanceInput*>(instance)) {
      if (id) *id = input->miUniqueID;
      found = true;
    }
  }
  return found;
}

// Each output may be null. Without a time instance, remaining and duration are left as the caller
// set them.
bool DlgConditionSetInstance::GetTimeCondition(int32_t* id, float* remaining, float* duration) {
  bool found = false;
  if (id) *id = -1;
  for (DlgConditionInstance* instance : mConditionInstances) {
    if (auto* time = dynamic_cast<DlgConditionInstanceTime*>(instance)) {
      if (remaining) *remaining = time->GetTimeRemaining();
      if (duration) *duration = time->GetDuration();
      if (id) *id = time->miUniqueID;
      found = true;
    }
  }
  return found;
}

void DlgConditionSetInstance::Pause() {
  // Only time instances override Pause and Resume; for rule and input instances the calls do
  // nothing.
  for (DlgConditionInstance* instance : mConditionInstances) instance->Pause();
}

void DlgConditionSetInstance::Resume() {
  for (DlgConditionInstance* instance : mConditionInstances) instance->Resume();
}
