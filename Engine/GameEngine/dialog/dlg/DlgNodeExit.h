// DlgNodeExit: the node that leaves the dialog when it runs. It has no data
// of its own.
//
// Stored form: the node base alone.
//
// Ownership: owned by its dialog. Threads: main thread, or the loading thread
// that reads the owning dialog.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "meta/MetaClassDescription.h"

class DlgNodeExit : public DlgNode {
 public:
  static constexpr int32_t kClassID = 5;

  DlgNodeExit();                                   // chain-context type 1
  DlgNodeExit(const DlgNodeExit& other);           // the node base copy
  DlgNodeExit& operator=(const DlgNodeExit&) = delete;
  ~DlgNodeExit() override;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x1
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  static void GetFactory(Ptr<DlgNodeFactory>& out);  // the kind's one factory object
  static DlgNodeExit& GetPrototype();              // a default node, made on first use
  static void RegisterClass();                     // fills sClassInfo and enters it in the registry

  static DlgNodeClassInfo sClassInfo;              // blank until registered
  static Flags sClassFlags;                        // set on the first GetClassFlags
};

class DlgNodeFactoryExit final : public DlgNodeFactoryOf<DlgNodeExit> {};

template <> struct MetaTypeName<DlgNodeExit> { static constexpr MetaName kName{"DlgNodeExit"}; };

// Flag 8; member "Baseclass_DlgNode" (0x10); no operations of its own; the
// cast reaches the complete node.
template <> struct MetaBuilder<DlgNodeExit> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeExit>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
