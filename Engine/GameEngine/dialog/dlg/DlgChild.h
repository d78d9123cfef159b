// DlgChild: the abstract base of the children of composite nodes and folders.
// A child heads a chain of nodes: its DlgChainHead part carries the child's
// own id and mLink, the first node of its chain. It also carries a name, the
// link to the owner of its child set, object properties, visibility
// conditions and run-time state keys.
//
// Each kind answers its class id, its class record, its text keyword and
// makes its run-time instance; every kind shares Initialize. A kind's
// description lists "Baseclass_DlgChild" first and uses DlgObjectOperations'
// table. Copying a child copies this part member by member, then the kind's
// own members.
//
// Ownership: owned by its child set. Threads: main thread, or the loading
// thread that reads the owning dialog.
#pragma once

#include <cstdint>
#include <new>

#include "containers/DCArray.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "dialog/dlg/DlgChainHead.h"
#include "dialog/dlg/DlgChildClassInfo.h"
#include "dialog/dlg/DlgChildInstance.h"
#include "dialog/dlg/DlgNodeLink.h"
#include "dialog/dlg/DlgObjectPropsOwner.h"
#include "dialog/dlg/DlgStatePropKeyOwner.h"
#include "dialog/dlg/DlgVisibilityConditionsOwner.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"

class Dlg;
class DlgNode;
class PropertySet;

class DlgChild : public DlgChainHead,
                 public DlgObjectPropsOwner,
                 public DlgVisibilityConditionsOwner,
                 public DlgStatePropKeyOwner {
 public:
  DlgChild();                                      // null id, mLink (null, 1), no name, mParent (null, 1)
  DlgChild(const DlgChild& other) = default;       // every member of this part
  DlgChild& operator=(const DlgChild&) = delete;
  ~DlgChild() override;

  // --- Virtual operations, in slot order ------------------------------------------------------
  MetaClassDescription* GetTypeDescription() override;  // "DlgChild"; every kind answers its own
  void* GetMetaObject() override { return this; }       // every kind answers the complete child
  // With newID the child gets a new id (DlgObjIDOwner::AssignNewID); then the
  // user property set is linked to its groups.
  virtual void Initialize(bool newID);
  virtual int32_t GetClassID() = 0;                     // 100 to 106
  virtual Ptr<DlgChildClassInfo> GetClassName() = 0;    // the kind's static record
  // The kind's run-time instance for a running dialog, in *out; kinds without
  // one leave it null.
  virtual void CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg,
                              WeakPtr<DlgNode> node, DlgObjID childID) = 0;
  virtual const String& GetTextKeyword() = 0;           // the kind's keyword ("Case:", "Chain:" ...)

  // Child form: appends the property sets of the groups of that kind (in the
  // dialog-system settings) that match this child's class record's id.
  void GetGroupProps(int32_t kind, DCArray<Handle<PropertySet>>& out) override;

  Symbol mName;                                    // the child's name
  DlgNodeLink mParent;                             // the owner of the child's set; (null, 1) by default

 protected:
  // The shared steps of the kinds' CreateInstance: a new Instance (main heap)
  // from the parent context, the dialog, a weak pointer to the owning node
  // and the child's id, stored in *out (null when it cannot be made); then
  // the instance registers its state keys, unless the caller leaves that to
  // the composite instance that asked (the choice kind).
  template <class Instance>
  static void CreateInstanceOf(Ptr<DlgChildInstance>& out, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                               const WeakPtr<DlgNode>& node, const DlgObjID& childID, bool registerStateKeys = true) {
    const WeakPtr<DlgNode> weak(node);
    out = new (std::nothrow) Instance(parent, dlg, weak, childID);
    if (out && registerStateKeys) out->RegisterStateKeys();
  }
};

inline void PtrRefCountHook(DlgChild*, int) {}  // child sets own their children

template <> struct MetaTypeName<DlgChild> { static constexpr MetaName kName{"DlgChild"}; };

// Flag 8; members "Baseclass_DlgChainHead" (0x30), "mName",
// "Baseclass_DlgVisibilityConditionsOwner" (0x10),
// "Baseclass_DlgObjectPropsOwner" (0x10), "mParent" (0x20). Operation 36
// writes the child's id into the caller's DlgObjID. Abstract: makes no
// objects; the cast reaches the concrete child.
template <> struct MetaBuilder<DlgChild> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgChild>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
