// DlgNodeWait: the wait node of a node dialog (class id 13, "Wait"): a node
// that is also a condition set (its second base), holding the conditions the
// dialog waits for.
//
// Both base parts answer for the whole node: the condition-set part's
// GetTypeDescription and GetMetaObject give the wait node's description and
// the complete node, so operations reached through either part act on the
// node.
//
// Stored form: the node part, then the condition-set part (its count, then
// each condition's type name and the condition).
//
// Ownership: owned by its dialog; its condition-set part owns the conditions
// and a copy holds copies of them. Destroyed condition set first, then the
// node part. Threads: main thread, or the loading thread that reads the
// owning dialog.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgConditionSet.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgNodeWait : public DlgNode, public DlgConditionSet {
 public:
  static constexpr int32_t kClassID = 13;

  DlgNodeWait();                                   // no conditions
  DlgNodeWait(const DlgNodeWait& other);           // the node part (DlgNode), then copies of the conditions
  ~DlgNodeWait() override;

  // Both the node's and the condition set's entries.
  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }

  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x1
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  static void GetFactory(Ptr<DlgNodeFactory>& out);
  static DlgNodeWait& GetPrototype();
  static void RegisterClass();                     // as "Wait"

  static DlgNodeClassInfo sClassInfo;              // blank until registered
};

class DlgNodeFactoryWait final : public DlgNodeFactoryOf<DlgNodeWait> {};

template <> struct MetaTypeName<DlgNodeWait> { static constexpr MetaName kName{"DlgNodeWait"}; };

// Flag 8; members "Baseclass_DlgNode" and "Baseclass_DlgConditionSet"
// (0x10 each); no operations of its own.
template <> struct MetaBuilder<DlgNodeWait> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeWait>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
