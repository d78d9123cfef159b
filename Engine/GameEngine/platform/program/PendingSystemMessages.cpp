// PendingSystemMessages: the deferred-call queue.
#include "platform/program/PendingSystemMessages.h"

PendingSystemMessages& PendingSystemMessages::Get() {
  static PendingSystemMessages sQueue;
  return sQueue;
}

int32_t PendingSystemMessages::Add(Function function) {
  const int32_t id = GetNextUniqueID(true);
  if (mOrder.Add(id) == nullptr) return -1;
  mCalls[id] = function;
  return id;
}

void PendingSystemMessages::Update() {
  // The count is read again after every call: a call may add more.
  for (int32_t i = 0; i < mOrder.GetSize(); ++i) {
    const auto found = mCalls.find(mOrder[i]);
    if (found != mCalls.end() && found->second) found->second();
  }
  mOrder.ClearElements();
  mCalls.clear();
}
