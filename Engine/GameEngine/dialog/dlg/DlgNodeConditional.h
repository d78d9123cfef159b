// DlgNodeConditional: the Conditional node (node kind 2, registered as
// "Conditional"). It branches a dialog: its cases (mCases, in order) each
// head a chain and carry the visibility conditions that decide whether the
// case runs. The case set is a member, entered in the child-set map as
// "cases"; a copy clones the cases and enters its own set.
//
// Stored form: the node base, then the case set.
//
// Ownership: owned by its dialog; owns its cases. Threads: main thread, or
// the loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "dialog/dlg/DlgChildSetConditionalCase.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgNodeConditional : public DlgNode {
 public:
  static constexpr int32_t kClassID = 2;

  DlgNodeConditional();                            // chain-context type 1, no cases, "cases" entered
  DlgNodeConditional(const DlgNodeConditional& other);  // the node part and a clone of every case
  ~DlgNodeConditional() override;                  // empties the map, then deletes the cases

  MetaClassDescription* GetTypeDescription() override;  // "DlgNodeConditional"
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x62
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }
  int32_t GetChildSets(DCArray<Ptr<DlgChildSet>>* out) override;  // appends mCases; the new count
  Ptr<DlgChildSet> GetChildSet() override { return &mCases; }

  static void GetFactory(Ptr<DlgNodeFactory>& out);  // the kind's static factory
  static DlgNodeConditional& GetPrototype();       // a default node, kept for the class record
  static void RegisterClass();                     // fills sClassInfo and enters it in the node registry

  static DlgNodeClassInfo sClassInfo;              // blank until registered

  DlgChildSetConditionalCase mCases;               // the cases, in order
};

class DlgNodeFactoryConditional final : public DlgNodeFactoryOf<DlgNodeConditional> {};

template <> struct MetaTypeName<DlgNodeConditional> { static constexpr MetaName kName{"DlgNodeConditional"}; };

// Flag 8; members "Baseclass_DlgNode" (0x10), "mCases" (0x20); no operations
// of its own.
template <> struct MetaBuilder<DlgNodeConditional> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeConditional>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
