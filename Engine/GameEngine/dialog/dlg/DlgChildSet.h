// DlgChildSet: an ordered list of dialog children, owned by a composite node
// (as a member of the node's kind) or, as a base, by a dialog folder.
//
// The set owns its children: Ptr<DlgChild> counts nothing, and the set
// deletes every child when it is cleared or destroyed. A copy of a set clones
// every child through the child's type description (same kinds, same order),
// so two sets never share a child. Every child set kind names the type of its
// children (GetChildTypeDescription) and answers its own type description.
//
// Stored form: the child count (uint32), then per child the name Symbol of
// the child's concrete type and the child object through that type. Reading
// refuses a count larger than the bytes left, and an object whose type is
// registered but is no child is destroyed and fails the read (answer 0). The
// parent link is not stored: a set read from a stream keeps the default one.
//
// Ownership: owns its children. Threads: main thread, or the loading thread
// that reads the owning dialog.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/Symbol.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgNodeLink.h"
#include "handles/Ptr.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"

class DlgChildSet {
 public:
  DlgChildSet() = default;                         // no children, parent (null, 1)
  DlgChildSet(const DlgChildSet& other);           // the parent link and a clone of every child
  DlgChildSet& operator=(const DlgChildSet&) = delete;
  virtual ~DlgChildSet();                          // deletes every child

  // --- Virtual operations, in slot order ------------------------------------------------------
  virtual MetaClassDescription* GetChildTypeDescription() = 0;  // the type of the set's children
  virtual MetaClassDescription* GetTypeDescription();          // the set's own ("DlgChildSet" here)
  virtual void* GetMetaObject() { return this; }               // the complete object

  void Clear();                                    // deletes every child; the capacity stays
  int32_t GetNumChildren() const { return mChildren.GetSize(); }
  // The child at index, or null when index is not below the child count.
  Ptr<DlgChild> GetChild(int32_t index) const;
  // The first child with the id, and its index in *pIndex (when given); null and -1 when none.
  Ptr<DlgChild> FindChild(const DlgObjID& id, int32_t* pIndex = nullptr) const;
  Ptr<DlgChild> FindChildByChainStart(const DlgObjID& id) const;  // first child whose mLink targets id
  int32_t CollectChildIDs(DCArray<DlgObjID>* out) const;          // appends every child's id; the child count
  void CollectChildIDsToSet(Set<DlgObjID, DlgObjIDLess>* out) const;  // inserts every child's id

  DCArray<Ptr<DlgChild>> mChildren;                // the children in order; owned
  DlgNodeLink mParent;                             // the owning object; (null, 1) by default
};

inline void PtrRefCountHook(DlgChildSet*, int) {}  // sets are members of their owners

// The cast entry of the description of T, a child set kind: the complete
// object and its description, asked of the DlgChildSet part.
template <class T>
void ObjectOpCastToConcreteChildSet(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  DlgChildSet* set = static_cast<T*>(*ppObj);
  if (ppObjDescription) *ppObjDescription = set->GetTypeDescription();
  *ppObj = set->GetMetaObject();
}

// T's default object operations with the cast through its DlgChildSet part.
template <class T>
constexpr MetaObjectOperations DlgChildSetOperations() {
  MetaObjectOperations table = MetaObjectOps<T>::MakeTable();
  table.mpCastToConcrete = &ObjectOpCastToConcreteChildSet<T>;
  return table;
}

// The names under which composite nodes enter their child sets in their
// child-set maps (the value of each is the Symbol of its text, spelled out so
// that static nodes built before the program's entry can use them).
namespace DlgChildSetName {
inline constexpr Symbol kChoices{0xD95633003C31F3ACull};      // "choices": the choices of a Choices node
inline constexpr Symbol kPreChoices{0xA64BFF92D2FF8172ull};   // "pre-choices": its pre-choice children
inline constexpr Symbol kPostChoices{0x82F55F49E32A6F2Full};  // "post-choices": its post-choice children
inline constexpr Symbol kCases{0x9BEE894E25F5B77Bull};        // "cases": the cases of a Conditional node
inline constexpr Symbol kElements{0xF50693DC4108797Bull};     // "elements": the elements of a Sequence node
inline constexpr Symbol kPElements{0x2B62C74EE32C1FC8ull};    // "pelements": the elements of a Parallel node
}  // namespace DlgChildSetName

template <> struct MetaTypeName<DlgChildSet> { static constexpr MetaName kName{"DlgChildSet"}; };

// No flags; members "mChildren" (DCArray<Ptr<DlgChild>>, 0x20) and "mParent"
// (DlgNodeLink, 0x20), neither stored as a member. Operations: 74 (the stored
// form above), 75, 15, 28 and 31 (each over the children in order, through
// their own types). Abstract: makes no objects.
template <> struct MetaBuilder<DlgChildSet> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
