// DlgNodeParallel: the Parallel node (node kind 16, registered as
// "Parallel"). Its parallel elements (PElement, child kind 106 "PElement")
// each head a chain, and the runtime runs them side by side. The node also
// carries criteria for its elements, which the data model stores, copies and
// writes but does not evaluate.
//
// The element set (DlgChildSetElement) is a member, entered in the child-set
// map as "pelements"; a copy clones the elements and enters its own set.
//
// Stored form: the node base, the element set, the criteria. An element:
// the child base only.
//
// Ownership: owned by its dialog; owns its elements. Threads: main thread,
// or the loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/String.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildSet.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgNodeParallel : public DlgNode {
 public:
  static constexpr int32_t kClassID = 16;

  // One parallel element: a child heading a chain, with nothing of its own.
  class PElement : public DlgChild {
   public:
    static constexpr int32_t kClassID = 106;
    static constexpr int32_t kParentClassID = DlgNodeParallel::kClassID;

    PElement() = default;
    PElement(const PElement& other) = default;     // the child part
    ~PElement() override;

    MetaClassDescription* GetTypeDescription() override;  // "DlgNodeParallel::PElement"
    void* GetMetaObject() override { return this; }
    int32_t GetClassID() override { return kClassID; }
    Ptr<DlgChildClassInfo> GetClassName() override { return &sClassInfo; }
    void CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg, WeakPtr<DlgNode> node,
                        DlgObjID childID) override;
    const String& GetTextKeyword() override { return kTextKeyword; }

    static PElement& GetPrototype();               // a default element, kept for the class record
    static void RegisterClass();                   // fills sClassInfo and enters it in the child registry

    static DlgChildClassInfo sClassInfo;           // blank until registered
    static const String kTextKeyword;              // "Element:", as a sequence element's
  };

  // The element set: PElement children in order.
  class DlgChildSetElement : public DlgChildSet {
   public:
    MetaClassDescription* GetChildTypeDescription() override;  // PElement's
    MetaClassDescription* GetTypeDescription() override;       // "DlgNodeParallel::DlgChildSetElement"
  };

  DlgNodeParallel();                               // type 1, no elements, default criteria
  DlgNodeParallel(const DlgNodeParallel& other);   // the node part, a clone of every element, the criteria
  ~DlgNodeParallel() override;                     // empties the map, then the criteria and elements

  MetaClassDescription* GetTypeDescription() override;  // "DlgNodeParallel"
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x62
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }
  int32_t GetChildSets(DCArray<Ptr<DlgChildSet>>* out) override;  // appends mPElements; the new count
  Ptr<DlgChildSet> GetChildSet() override { return &mPElements; }

  static void GetFactory(Ptr<DlgNodeFactory>& out);  // the kind's static factory
  static DlgNodeParallel& GetPrototype();          // a default node, kept for the class record
  static void RegisterClass();                     // fills sClassInfo and enters it in the node registry

  static DlgNodeClassInfo sClassInfo;              // blank until registered

  DlgChildSetElement mPElements;                   // the parallel elements, in order
  DlgNodeCriteria mElemUseCriteria;                // which elements may run
};

class DlgNodeFactoryParallel final : public DlgNodeFactoryOf<DlgNodeParallel> {};

template <> struct MetaTypeName<DlgNodeParallel> { static constexpr MetaName kName{"DlgNodeParallel"}; };
template <> struct MetaTypeName<DlgNodeParallel::PElement> {
  static constexpr MetaName kName{"DlgNodeParallel::PElement"};
};
template <> struct MetaTypeName<DlgNodeParallel::DlgChildSetElement> {
  static constexpr MetaName kName{"DlgNodeParallel::DlgChildSetElement"};
};

// Flag 8; members "Baseclass_DlgNode" (0x10), "mPElements" (0x20),
// "mElemUseCriteria" (0x20); no operations of its own.
template <> struct MetaBuilder<DlgNodeParallel> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeParallel>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// Flag 8; member "Baseclass_DlgChild" (0x10); no operations of its own.
template <> struct MetaBuilder<DlgNodeParallel::PElement> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeParallel::PElement>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// No flags; member "Baseclass_DlgChildSet" (0x10); no operations of its own.
template <> struct MetaBuilder<DlgNodeParallel::DlgChildSetElement> {
  static constexpr MetaObjectOperations kOperations = DlgChildSetOperations<DlgNodeParallel::DlgChildSetElement>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
