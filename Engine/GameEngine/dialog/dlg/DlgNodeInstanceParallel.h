// DlgNodeInstanceParallel: the running instance of a Parallel node. When a
// run reaches the node, the chains of all its elements that are visible at
// that moment start together, each as a nested run in an executor of its
// own whose context derives from the element's instance (so every nested run
// shares the outer run's id, state, requests and visitors); the node is done
// once every executor is empty. Which elements play is decided once, when the
// instance is initialised. The node answers "running" at its first update
// and at least once more, however short the chains are.
//
// ElemInstanceData is a registered record holding an element's id; the
// Parallel instance keeps no saved state and does not use it.
//
// Ownership: reference-counted (DlgContext); owns its element instances and
// its executors (a re-initialisation deletes the old executors). Threads:
// main thread.
#pragma once

#include <memory>
#include <vector>

#include "containers/DCArray.h"
#include "dialog/dlg/DlgChildInstance.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"

class Dlg;
class DlgExecutor;
class DlgNode;
class DlgNodeParallel;

class DlgNodeInstanceParallel : public DlgNodeInstance {
 public:
  struct ElemInstanceData {
    DlgObjID mElemID;                               // the element's id (null by default)
  };

  // The run-time state of one element: the parent context of the element's
  // nested run.
  class ElemInstance : public DlgChildInstance {
   public:
    ElemInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node,
                 const DlgObjID& childID);
    ~ElemInstance() override;

    DlgObjID mElemID;                               // the element child it stands for
  };

  DlgNodeInstanceParallel(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node);
  ~DlgNodeInstanceParallel() override;              // the executors first, then the element instances

  void Accept(Ptr<DlgContextVisitor> visitor) override;
  void Init() override;
  int32_t Update() override;
  void EmptyHook() override {}
  void FindChildInstance(Ptr<DlgChildInstance>& out, DlgObjID childID) override;
  void Terminate() override;
  void GetOrganizer(Ptr<DlgInstance>& out) override;

  // Searches downstream from every element's chain (the budget carrying
  // over), then from the node's own link when none of them found a node.
  bool EvaluateDownstreamVisibility() override;

  DCArray<Ptr<ElemInstance>> mElemInstances;        // the visible elements, in child order
  // Owned outright (unique_ptr): the node instance alone holds its executors
  // and deletes them when it is initialised again, so no count is needed.
  std::vector<std::unique_ptr<DlgExecutor>> mExecutors;  // one per element instance, same index

 private:
  DlgNodeParallel* GetParallelNode() const;         // the node, or null once it is gone
  void DeleteExecutors();
};

template <> struct MetaTypeName<DlgNodeInstanceParallel::ElemInstance> {
  static constexpr MetaName kName{"DlgNodeInstanceParallel::ElemInstance"};
};
template <> struct MetaTypeName<DlgNodeInstanceParallel::ElemInstanceData> {
  static constexpr MetaName kName{"DlgNodeInstanceParallel::ElemInstanceData"};
};

// No flags; member "mElemID" (DlgObjID); no operations of its own (built in
// types/DialogTypeDescriptions.cpp).
template <> struct MetaBuilder<DlgNodeInstanceParallel::ElemInstanceData> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
