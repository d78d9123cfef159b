// DlgNodeCancelChoices: the node that ends the offering of choices when it
// runs. It stores a cancel group number with the node; the runtime reads it.
//
// Stored form: the node base, then mCancelGroup.
//
// Ownership: owned by its dialog. Threads: main thread, or the loading thread
// that reads the owning dialog.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "meta/MetaClassDescription.h"

class DlgNodeCancelChoices : public DlgNode {
 public:
  static constexpr int32_t kClassID = 15;

  DlgNodeCancelChoices();                          // chain-context type 1, cancel group 1
  DlgNodeCancelChoices(const DlgNodeCancelChoices& other);  // the node base copy, then the group
  DlgNodeCancelChoices& operator=(const DlgNodeCancelChoices&) = delete;
  ~DlgNodeCancelChoices() override;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x1
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  static void GetFactory(Ptr<DlgNodeFactory>& out);  // the kind's one factory object
  static DlgNodeCancelChoices& GetPrototype();     // a default node, made on first use
  static void RegisterClass();                     // fills sClassInfo and enters it in the registry

  int32_t mCancelGroup = 1;                        // the group of choices to cancel

  static DlgNodeClassInfo sClassInfo;              // blank until registered
  static Flags sClassFlags;                        // set on the first GetClassFlags
};

class DlgNodeFactoryCancelChoices final : public DlgNodeFactoryOf<DlgNodeCancelChoices> {};

template <> struct MetaTypeName<DlgNodeCancelChoices> {
  static constexpr MetaName kName{"DlgNodeCancelChoices"};
};

// Flag 8; members "Baseclass_DlgNode" (0x10), "mCancelGroup" (0x20); no
// operations of its own; the cast reaches the complete node.
template <> struct MetaBuilder<DlgNodeCancelChoices> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeCancelChoices>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
