// TaskOwner: a base of the dialog, of every node and of every folder,
// carrying the id of a tool task. No object of the engine has a task.
//
// Threads: plain data; the owner's thread.
#pragma once

#include <cstdint>

#include "meta/MetaClassDescription.h"

class TaskOwner {
 public:
  TaskOwner() = default;                            // task id 0
  TaskOwner(const TaskOwner&) = default;
  TaskOwner& operator=(const TaskOwner&) = default;
  virtual ~TaskOwner() = default;

  virtual bool HasTask() { return false; }
  virtual MetaClassDescription* GetTypeDescription();  // of the complete object
  virtual void* GetMetaObject() { return this; }    // the complete object

  uint32_t mTaskID = 0;
};

// The cast entry of the description of T, through its TaskOwner part.
template <class T>
void ObjectOpCastToConcreteTaskOwner(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  TaskOwner* owner = static_cast<T*>(*ppObj);
  if (ppObjDescription) *ppObjDescription = owner->GetTypeDescription();
  *ppObj = owner->GetMetaObject();
}

// T's default object operations with the cast through its TaskOwner part.
template <class T>
constexpr MetaObjectOperations TaskOwnerOperations() {
  MetaObjectOperations table = MetaObjectOps<T>::MakeTable();
  table.mpCastToConcrete = &ObjectOpCastToConcreteTaskOwner<T>;
  return table;
}

template <> struct MetaTypeName<TaskOwner> { static constexpr MetaName kName{"TaskOwner"}; };

// Member "mTaskID" (0x20); id 4 answers 1 and does nothing; serialised
// member-wise.
template <> struct MetaBuilder<TaskOwner> {
  static constexpr MetaObjectOperations kOperations = TaskOwnerOperations<TaskOwner>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
