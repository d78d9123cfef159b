// DlgCondition: the abstract base of the conditions a node dialog waits for
// or offers something under (a rule, an elapsed time, a player input). A
// condition can be the target of weak pointers (the run-time instance made
// for it holds one) and has its own dialog id.
//
// Every concrete kind answers its own description and the complete object
// through its DlgObjIDOwner part; a condition set stores each condition as
// the Symbol of that description's name followed by the object.
//
// Ownership: owned by its condition set (DlgConditionSet); Ptr<DlgCondition>
// is a plain pointer. Threads: main thread.
#pragma once

#include "dialog/dlg/DlgObjIDOwner.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"

class DlgConditionInstance;

class DlgCondition : public WeakPointerID, public DlgObjIDOwner {
 public:
  DlgCondition() = default;                       // no weak slot, the null id
  DlgCondition(const DlgCondition& other) = default;  // the id; a new weak identity
  DlgCondition& operator=(const DlgCondition& other) = default;
  ~DlgCondition() override = default;

  // A new run-time instance of the matching kind that reaches this condition
  // through a weak pointer.
  virtual DlgConditionInstance* CreateInstance() = 0;
};

inline void PtrRefCountHook(DlgCondition*, int) {}  // Ptr<DlgCondition> does not count

template <> struct MetaTypeName<DlgCondition> { static constexpr MetaName kName{"DlgCondition"}; };

// Flag 8; member "Baseclass_DlgObjIDOwner" (0x30); no operations of its own.
// Not creatable; construct and copy do nothing; the cast goes through the
// DlgObjIDOwner part.
template <> struct MetaBuilder<DlgCondition> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
