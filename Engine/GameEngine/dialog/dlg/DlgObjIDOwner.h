// DlgObjIDOwner: the base of every object of a node dialog that has an id
// (the dialog's folders, nodes, children, conditions, lines and notes).
//
// Objects of a dialog name each other only by id (meta/DlgObjID.h). Code
// that holds just this part of an object reaches the complete object and its
// description through GetMetaObject and GetTypeDescription, which every
// derived class answers for itself.
//
// Renewing ids (meta-operation 31) gives this part the new id and walks its
// members; links (DlgNodeLink) keep their targets.
//
// Threads: plain data; the owner's thread.
#pragma once

#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"

class DlgObjIDOwner {
 public:
  DlgObjIDOwner() = default;                        // the null id
  explicit DlgObjIDOwner(const DlgObjID& id) : mDlgObjID(id) {}
  DlgObjIDOwner(const DlgObjIDOwner&) = default;
  DlgObjIDOwner& operator=(const DlgObjIDOwner&) = default;
  virtual ~DlgObjIDOwner() = default;

  virtual MetaClassDescription* GetTypeDescription();  // of the complete object
  virtual void* GetMetaObject();                    // the complete object

  DlgObjID& GetID() { return mDlgObjID; }
  const DlgObjID& GetID() const { return mDlgObjID; }
  // The id becomes the Symbol of the empty text, the value 0: every renewed
  // object gets the same id, and none of them is null.
  void AssignNewID();

  DlgObjID mDlgObjID;
};

// The cast entry of the description of T, a class with a DlgObjIDOwner part:
// the complete object and its description, asked of that part.
template <class T>
void ObjectOpCastToConcreteDlgObject(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  DlgObjIDOwner* owner = static_cast<T*>(*ppObj);
  if (ppObjDescription) *ppObjDescription = owner->GetTypeDescription();
  *ppObj = owner->GetMetaObject();
}

// T's default object operations with the cast through its DlgObjIDOwner part.
template <class T>
constexpr MetaObjectOperations DlgObjectOperations() {
  MetaObjectOperations table = MetaObjectOps<T>::MakeTable();
  table.mpCastToConcrete = &ObjectOpCastToConcreteDlgObject<T>;
  return table;
}

template <> struct MetaTypeName<DlgObjIDOwner> { static constexpr MetaName kName{"DlgObjIDOwner"}; };

// Member "mDlgObjID" (0x20); id 31 renews the id, then walks the members.
template <> struct MetaBuilder<DlgObjIDOwner> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgObjIDOwner>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
