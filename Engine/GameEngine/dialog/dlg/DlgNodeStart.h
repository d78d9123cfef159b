// DlgNodeStart: the start node of a node dialog (class id 11, "Start"): the
// head of a chain, with production-report properties of its own
// (mProdReportProps) and an output index read from its production property
// set (GetOutputIndex).
//
// Stored form: the node part, mProdReportProps.
//
// Ownership: owned by its dialog; its report properties live inside the node
// (not a resource of their own); holds no children.
// Threads: main thread, or the loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgNodeStart : public DlgNode {
 public:
  static constexpr int32_t kClassID = 11;
  static constexpr int32_t kNoOutputIndex = 10000;  // GetOutputIndex without an index

  DlgNodeStart();                                  // an empty report property set
  DlgNodeStart(const DlgNodeStart& other);         // the node part (DlgNode), then a copy of the set
  ~DlgNodeStart() override;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }

  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x42
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  // The int32 "Output Index" of the node's production property set (kind 2
  // of its object properties), seen through the set's parents; 10000 when
  // the node has no such set (none is made) or the key is missing or holds
  // another type.
  int32_t GetOutputIndex();

  static void GetFactory(Ptr<DlgNodeFactory>& out);
  static DlgNodeStart& GetPrototype();
  static void RegisterClass();                     // as "Start"

  static DlgNodeClassInfo sClassInfo;              // blank until registered

  PropertySet mProdReportProps;                    // production-report properties
};

class DlgNodeFactoryStart final : public DlgNodeFactoryOf<DlgNodeStart> {};

template <> struct MetaTypeName<DlgNodeStart> { static constexpr MetaName kName{"DlgNodeStart"}; };

// Flag 8; members "Baseclass_DlgNode" (0x10), "mProdReportProps"; no
// operations of its own.
template <> struct MetaBuilder<DlgNodeStart> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeStart>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
