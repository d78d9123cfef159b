// DlgNode: the abstract base of the node kinds of a node dialog.
//
// A dialog keeps its nodes in its node list; nodes form chains through the
// ids of their previous and next nodes (mPrev, mNext), never through
// pointers. The first node of a chain (mFlags value 4) names the chain's
// owner, a child or folder child, in mPrev. Composite kinds own child sets as
// members and enter each under a fixed name (DlgChildSetName) in the
// child-set map, which the dialog and the runtime search in ascending order
// of the names' Symbol values.
//
// Each kind answers its class id, its class record (name first, then id),
// its class flags and its child sets, makes its run-time instance
// (CreateInstanceOf below), answers its own type description and complete
// object, and has a description that lists "Baseclass_DlgNode" first and uses
// DlgObjectOperations' table. A kind's factory default-constructs the node
// and then calls Initialize; a node read from a stream is not initialised.
//
// Copying a node (a kind's copy constructor) copies this part member by
// member, except that the copy has its own weak-pointer identity and an
// empty child-set map: a composite kind enters its own copied sets again.
//
// Ownership: owned by its dialog; the child-set map owns nothing (the sets
// are members of the kind, and a composite kind empties the map before its
// sets go). Run-time objects reach a node through weak pointers, which read
// null once the node is destroyed.
// Threads: main thread, or the loading thread that reads the owning dialog.
#pragma once

#include <cstdint>
#include <new>

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/Symbol.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildSet.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgNodeLink.h"
#include "dialog/dlg/DlgObjIDOwner.h"
#include "dialog/dlg/DlgObjectPropsOwner.h"
#include "dialog/dlg/DlgStatePropKeyOwner.h"
#include "dialog/dlg/DlgVisibilityConditionsOwner.h"
#include "dialog/dlg/TaskOwner.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class Dlg;
class LanguageResProxy;
class PropertySet;

using DlgChildSetPtrSet = Set<Ptr<DlgChildSet>, PtrAddressLess<DlgChildSet>>;
using DlgChildPtrSet = Set<Ptr<DlgChild>, PtrAddressLess<DlgChild>>;
using DlgLangResProxySet = Set<Ptr<LanguageResProxy>, PtrAddressLess<LanguageResProxy>>;

class DlgNode : public WeakPointerID,
                public DlgObjIDOwner,
                public DlgObjectPropsOwner,
                public DlgVisibilityConditionsOwner,
                public DlgStatePropKeyOwner,
                public TaskOwner {
 public:
  // Every part default (null id, no weak-pointer slot, task 0), links to the
  // null target, no child sets, no name, no flags; then the chain-context
  // type and both links' required type set to chainContextType.
  explicit DlgNode(int32_t chainContextType);
  DlgNode(const DlgNode& other);                   // see the header block
  DlgNode& operator=(const DlgNode&) = delete;
  ~DlgNode() override;

  // Both base parts' type-description and complete-object entries: every
  // kind answers its own description and the complete node.
  MetaClassDescription* GetTypeDescription() override = 0;
  void* GetMetaObject() override = 0;

  // --- Virtual operations, in slot order ------------------------------------------------------
  // Called once by the kind's factory right after construction: a node of
  // chain-context type 1 takes type 2 when its class flags hold 1, else 3
  // when they hold 4; then its user property set is linked to its groups.
  virtual void Initialize();
  virtual int32_t CollectLangResProxies(DlgLangResProxySet* out);  // adds nothing, answers 0
  // The kind's run-time instance for a running dialog, in *out.
  virtual void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) = 0;
  virtual Flags& GetClassFlags() = 0;              // the kind's static record, never 0
  virtual int32_t GetClassID() = 0;                // 1 to 18
  virtual Ptr<DlgNodeClassInfo> GetClassName() = 0;  // the kind's static record
  virtual int32_t GetChildSets(DCArray<Ptr<DlgChildSet>>* out);  // appends the kind's sets; the new count (0 here)
  virtual Ptr<DlgChildSet> GetChildSet();          // the kind's main set (null here)

  // Node form: appends the property sets of the groups of that kind (in the
  // dialog-system settings) that match this node's class record's id.
  void GetGroupProps(int32_t kind, DCArray<Handle<PropertySet>>& out) override;

  // --- The child-set map ----------------------------------------------------------------------
  void AddChildSet(const Symbol& name, const Ptr<DlgChildSet>& set);  // replaces an entry of that name
  void RemoveChildSet(const Symbol& name);         // erases that entry
  int32_t CollectChildSets(DlgChildSetPtrSet* out) const;  // inserts every set; the map's entry count
  bool CollectChildren(DlgChildPtrSet* out) const;          // inserts every child; whether any set had one
  // Appends this node's id (when asked), then every child's id in map and
  // child order; the number appended.
  int32_t CollectIDs(DCArray<DlgObjID>* out, bool includeSelf) const;
  // Appends the first node of every child's chain (sets in GetChildSets
  // order), then mNext, leaving out null ids; the number appended.
  int32_t CollectFollowingIDs(DCArray<DlgObjID>* out);
  Ptr<DlgChild> FindChildByName(const Symbol& name) const;  // first in map and child order, or null
  // The first set of the map holding a child with the id, its map name in
  // setName and the child's index in *pIndex (when given); null, the empty
  // Symbol and -1 when none.
  Ptr<DlgChildSet> FindChildSetOfChild(const DlgObjID& childID, Symbol& setName, int32_t* pIndex = nullptr) const;
  Ptr<DlgChildSet> FindChildSetByChildType(const MetaClassDescription* childType) const;  // first match, or null
  bool HasChildren() const;                        // whether any set of the map has a child
  void SetChildSetParents();                       // every set's mParent becomes (this node, 1)
  DlgObjID GetChainOwnerID() const;                // mPrev's target when mFlags holds 4, else the null id

  // --- Setters --------------------------------------------------------------------------------
  void SetChainContextType(int32_t type);          // mChainContextTypeID and both links' required type
  // Type 1 takes the type (answers true); another type is kept, answering
  // whether it equals the given one.
  bool AdoptChainContextType(int32_t type);
  void SetName(const Symbol& name) { mName = name; }

  DlgNodeLink mPrev;                               // previous node, or the chain's owner (mFlags 4)
  DlgNodeLink mNext;                               // next node; null at the chain's end
  Map<Symbol, Ptr<DlgChildSet>> mChildSets;        // name -> a set of the kind; owns nothing
  Symbol mName;                                    // the node's name
  Flags mFlags;                                    // 1 notes, 2 lines, 4 first node of a chain
  int32_t mChainContextTypeID;                     // 1 unspecified, 2 action, 3 data

 protected:
  // The kinds' class-flag record: set to value on the first call and again
  // whenever it is found zero.
  static Flags& ClassFlags(Flags& record, uint32_t value) {
    if (record.mFlags == 0) record.mFlags = value;
    return record;
  }

  // The shared steps of the kinds' CreateInstance: a new Instance (main heap)
  // from the context, the dialog and a weak pointer to this node (made on the
  // node's weak-pointer slot), stored in *out and then initialised; *out is
  // null when it cannot be made.
  template <class Instance>
  void CreateInstanceOf(Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& context, const Handle<Dlg>& dlg) {
    const WeakPtr<DlgNode> self(this);
    out = new (std::nothrow) Instance(context, dlg, self);
    if (out) out->Init();
  }
};

inline void PtrRefCountHook(DlgNode*, int) {}  // dialogs own their nodes

template <> struct MetaTypeName<DlgNode> { static constexpr MetaName kName{"DlgNode"}; };

// Flag 8; members "Baseclass_DlgObjIDOwner" (0x30),
// "Baseclass_DlgVisibilityConditionsOwner", "Baseclass_DlgObjectPropsOwner",
// "Baseclass_TaskOwner" (0x10 each), "mPrev", "mNext", "mName", "mFlags",
// "mChainContextTypeID" (0x20 each). Operation 74: the member-wise form,
// answering 0 for anything but 1. Abstract: makes no objects; the cast
// reaches the concrete node.
template <> struct MetaBuilder<DlgNode> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNode>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
