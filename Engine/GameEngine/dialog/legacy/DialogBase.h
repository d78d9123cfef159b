// DialogBase: the common part of the six element kinds of a legacy dialog
// resource ("dlg", DialogResource.h): dialogs, branches, items, exchanges,
// lines and texts.
//
// The tree is dialog -> branches -> items (three lists per branch) ->
// exchanges -> lines and notes; texts and solo items hang off the resource.
// Children are named by their id in the resource's table of their kind (every
// step down is a look-up there; a missing id is an ordinary answer of none),
// parents by their unique id mUID (mParentUID, set by LinkChildren after
// loading, never stored).
//
// The engine uses elements read-only: they are made only by the resource's
// reader, which removes the unreferenced ones, links parents and names the
// rules; nothing creates, copies (but a line), renames or reorders them.
// The editing operations (Refresh, ResolveStyleGuides, Move, MoveChild, a
// line's RemapLangResID) are there for authoring tools; the running engine
// never calls them. They run no script and remove no element.
//
// Stored form (the "Baseclass_DialogBase" block of every element):
// mDialogElemType, mUID, mhBackgroundChore, mbHasStyleGuides,
// mDependentVisBranch, mDescriptiveName, mFlags, mTaskID; then the rule when
// bit 0 of mFlags is set, then the style guides when mbHasStyleGuides.
// Empty rules are never written: an element whose rule is empty loses it
// when it is written.
//
// Ownership: the resource's tables own the elements (Ptr<T> of an element
// counts nothing); an element owns its rule and its style-guide array.
// Threads: main thread, or the loading thread that reads its resource.
#pragma once

#include <cstdint>

#include "chore/Chore.h"
#include "chore/StyleGuideRef.h"
#include "containers/ContainerDescriptions.h"
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DialogResource;
class Rule;

class DialogBase {
 public:
  // mDialogElemType: the kinds' type numbers.
  enum DialogElemType : int32_t {
    eDialogLine = 0,
    eDialogExchange = 1,
    eDialogItem = 2,
    eDialogBranch = 3,
    eDialogDialog = 4,
    eDialogText = 5,
  };
  enum : uint32_t { eFlag_HasRule = 0x1 };          // mFlags: a rule exists (and is stored)
  enum : uint32_t { eRuleFlag_DialogElement = 0x4 };  // set on the rules the elements make

  // The names of the kinds' default property sets.
  static constexpr const char* kDefaultDialogProps = "Default_Dialog_Dialog.prop";
  static constexpr const char* kDefaultBranchProps = "Default_Dialog_Branch.prop";
  static constexpr const char* kDefaultItemProps = "Default_Dialog_Item.prop";
  static constexpr const char* kDefaultExchangeProps = "Default_Dialog_Exchange.prop";
  static constexpr const char* kDefaultLineProps = "Default_Dialog_Line.prop";

  DialogBase(const DialogBase&) = delete;
  DialogBase& operator=(const DialogBase&) = delete;

  // --- The element operations, in slot order -------------------------------------------------
  virtual ~DialogBase();                             // deletes the rule and the style guides
  virtual Handle<PropertySet> GetDefaultProps() = 0;
  // Removes the children from the resource (through its RemoveRes*), last
  // first; nothing for the kinds without children. The resource calls it
  // when it removes the element.
  virtual void RemoveChildren() {}
  // Appends (Collect) or counts (Count) the language-line ids of the subtree.
  virtual void CollectLangResIDs(DCArray<int32_t>& ids);
  virtual void CountLangResIDs(Map<int32_t, int32_t>& counts);
  // The element's name; refresh asks the language proxies to refresh first.
  // The empty text here.
  virtual String GetName(bool refresh);
  // Something about the element changed: the owning resource merges its
  // style guides down every tree again (DialogResource::ResolveStyleGuides).
  // Nothing without a resource.
  virtual void Refresh();
  // Takes the guides merged above the element, adds its own (one of its own
  // replaces an inherited one of the same guide) and hands the result to its
  // children. Nothing here: a line or a text keeps no merged set.
  virtual void ResolveStyleGuides(const Map<String, StyleGuideRef>& inherited);
  virtual bool IsVisible() { return false; }
  // Whether the element and its subtree have unique ids (mUID not 0 or -1).
  virtual bool HasUIDs();
  // One place towards the front of its parent's list (up) or towards its end,
  // through the parent's MoveChild. False, and nothing moves, for a
  // top-level element, one whose parent is not found or is not of the kind
  // above its own, or when the parent refuses.
  virtual bool Move(bool up);
  // Moves the child of that table id one place within its list; false when
  // no list holds it or it is already first (up) or last. Children keep
  // their table ids, unique ids and parents: only the order changes. False
  // here.
  virtual bool MoveChild(int32_t childID, bool up);
  // The element's key in its kind's table of the resource; -1 when none.
  virtual int32_t GetID() { return -1; }
  // Every child's mParentUID becomes this element's mUID, then the child
  // links its own children. Nothing here.
  virtual void LinkChildren() {}
  virtual MetaClassDescription* GetMetaClassDescription() = 0;
  virtual DialogBase* GetDialogBase() { return this; }

  // --- Other operations ----------------------------------------------------------------------
  bool HasRule() const { return mpRule != nullptr; }
  // The rule, made on first use: empty, flag 4 set, on the current
  // game-logic set; sets bit 0 of mFlags.
  Rule* GetRule();
  void DeleteRule();                                 // deletes the rule and clears bit 0 of mFlags
  // mhBackgroundChore; when it is empty and inherit is set, the parent's own
  // (one level up, by unique id). Empty otherwise.
  Handle<Chore> GetBackgroundChore(bool inherit);
  // The resource's record in the object cache, by the resource's name (empty
  // for a resource loaded the ordinary way, which has no name).
  Handle<DialogResource> GetResourceHandle();
  // The rule's name: "<resource name>:<GetName(true)>" for a rule that is not
  // empty, the empty text otherwise. Nothing without a rule.
  void NameRule();
  // True when mDependentVisBranch is empty, or when the first branch of the
  // owning resource of that name (any case) has a visible item in mItems
  // that is not in fallback mode. Asked again while it is answering (a
  // branch whose items depend on it, directly or round a loop), it answers
  // false; within one question each element's answer is worked out once.
  bool IsDependentVisBranchOpen();
  // A line's copy: the other's resource when this has none, its type
  // number, rule, background chore and dependent branch.
  void CopyFrom(const DialogBase& other);

  // The meta-operations of the description (74, 75), and the one that
  // answers 1 and does nothing, which the kinds register as id 4 and the
  // resource as id 16.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t OnNothing(void*, MetaClassDescription*, MetaMemberDescription*, void*);  // answers 1
  // The cast entry of every element's description: the most derived object.
  static void CastToConcrete(void** ppObj, MetaClassDescription** ppObjDescription);

  // --- Fields, in declaration order ----------------------------------------------------------
  int32_t mDialogElemType = eDialogLine;
  Rule* mpRule = nullptr;                           // owned; bit 0 of mFlags says it exists
  String mDependentVisBranch;                       // branch whose items this element's visibility needs
  DCArray<StyleGuideRef>* mpStyleGuides = nullptr;  // owned, or null
  bool mbHasStyleGuides = false;                    // stored: the style guides follow
  uint32_t mUID = 0;                                // unique in the resource; 0 and -1: none
  uint32_t mParentUID = 0;                          // not stored; 0 for top-level elements
  DialogResource* mpResource = nullptr;             // the owner; not counted
  String mDescriptiveName;
  Flags mFlags;                                     // bit 0: eFlag_HasRule; the others kept as read
  uint32_t mTaskID = 0;
  Handle<Chore> mhBackgroundChore;

 protected:
  explicit DialogBase(int32_t type) : mDialogElemType(type) {}
  void OnCreated() {}                               // the end of every constructor

  // The kind's default property set among the records the cache knows; an
  // empty handle when none has that name. Neither loads nor creates.
  static Handle<PropertySet> FindDefaultProps(const char* name);
  // `merged` becomes `inherited` with the element's own style guides laid
  // over it, keyed by the guide's name; references without a guide are left
  // out, and of two of the same guide the later wins.
  void MergeOwnStyleGuides(const Map<String, StyleGuideRef>& inherited, Map<String, StyleGuideRef>& merged) const;
  // MoveChild of one id list: the first entry of `id` changes place with its
  // neighbour before (up) or after it. -1 when the list does not hold the id;
  // otherwise 1 when it moved, 0 when it was already at that end.
  static int32_t MoveListEntry(DArray<int32_t>& list, int32_t id, bool up);
};

inline void PtrRefCountHook(DialogBase*, int) {}  // owned by the resource's tables

template <> struct MetaTypeName<DialogBase> { static constexpr MetaName kName{"DialogBase"}; };

// Members, in stored order, "mDialogElemType" (enumeration), "mUID",
// "mhBackgroundChore", "mbHasStyleGuides", "mDependentVisBranch",
// "mDescriptiveName", "mFlags", "mTaskID"; ids 74, 75. No objects are
// made through it; the cast entry answers the most derived element.
template <> struct MetaBuilder<DialogBase> {
  static constexpr MetaObjectOperations kOperations{nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    &DialogBase::CastToConcrete};
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The object operations of an element kind T: New and Construct when it can
// be made empty by reflection (create), the copy entry when it is copied
// that way (copy), Delete and Destroy through the virtual destructor, and
// the cast entry.
template <class T, bool kCreate, bool kCopy>
constexpr MetaObjectOperations DialogElementOperations() {
  MetaObjectOperations table;
  if constexpr (kCreate) {
    table.mpNew = &MetaObjectOps<T>::New;
    table.mpConstruct = &MetaObjectOps<T>::Construct;
  }
  if constexpr (kCopy) table.mpCopyConstruct = &MetaObjectOps<T>::CopyConstruct;
  table.mpDelete = &ObjectOpDeleteVirtual<T>;
  table.mpDestroy = &ObjectOpDestroyVirtual<T>;
  table.mpCastToConcrete = &DialogBase::CastToConcrete;
  return table;
}

// The element kinds' GetObjectsOfType (id 28) walks the kind's own members,
// then, when the request asks for embedded objects (flag bit 0), each child
// through the child kind's operation.
namespace DialogElementMeta {
constexpr uint32_t kEmbeddedObjects = 0x1;
// Id 28 on a child: its kind's registered operation, else the default walk.
// Nothing for a null child.
void GetObjectsOfType(DialogBase* child, void* pInfo);
}  // namespace DialogElementMeta
