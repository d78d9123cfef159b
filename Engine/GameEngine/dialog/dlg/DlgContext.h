// DlgContext: the base of the run-time objects of a running node dialog (the
// dialog instance, node instances, child instances). Run-time objects are
// reference-counted: every Ptr to one holds a count, and the object deletes
// itself when the last lets go.
//
// Provisional: the node-dialog runtime is not built yet. Only the counted
// base that the data model's create-instance operations hand out exists:
// no dialog handle, mode, id generator, state set or evaluation budget.
//
// Ownership: shared by its Ptrs. Threads: the count changes atomically; the
// object itself is used on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

class DlgContext {
 public:
  DlgContext() = default;
  DlgContext(const DlgContext&) = delete;
  DlgContext& operator=(const DlgContext&) = delete;
  virtual ~DlgContext() = default;

  std::atomic<int32_t> mRefCount{0};               // Ptrs holding the object
};

// Adds delta to the count with one atomic addition; at 0 the object is
// deleted through its virtual destructor.
inline void PtrRefCountHook(DlgContext* context, int delta) {
  if (context && context->mRefCount.fetch_add(delta) + delta == 0) delete context;
}
