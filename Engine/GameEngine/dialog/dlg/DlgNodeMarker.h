// DlgNodeMarker: the marker node of a node dialog (class id 17, "Marker"): a
// node without data of its own that marks a place in a chain.
//
// Stored form: the node part only. Its description answers meta-operation 4
// with 1 and does nothing else.
//
// Ownership: owned by its dialog; holds no children.
// Threads: main thread, or the loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgNodeMarker : public DlgNode {
 public:
  static constexpr int32_t kClassID = 17;

  DlgNodeMarker();
  DlgNodeMarker(const DlgNodeMarker& other);       // the node part (DlgNode)
  ~DlgNodeMarker() override;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }

  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x1
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  static void GetFactory(Ptr<DlgNodeFactory>& out);
  static DlgNodeMarker& GetPrototype();
  static void RegisterClass();                     // as "Marker"

  static DlgNodeClassInfo sClassInfo;              // blank until registered
};

class DlgNodeFactoryMarker final : public DlgNodeFactoryOf<DlgNodeMarker> {};

template <> struct MetaTypeName<DlgNodeMarker> { static constexpr MetaName kName{"DlgNodeMarker"}; };

// Flag 8; member "Baseclass_DlgNode" (0x10); operation 4 answers 1.
template <> struct MetaBuilder<DlgNodeMarker> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeMarker>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
