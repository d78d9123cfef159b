// DlgConditionalCase: one case of a Conditional node (child kind 104,
// registered as "Case"). A case heads the chain that runs when the case is
// chosen; its visibility conditions are the case's test. It adds nothing to
// the child base: id, mLink, mName, mParent, conditions, object properties
// and state keys are all the DlgChild part's.
//
// Ownership: owned by its node's case set. Threads: main thread, or the
// loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "dialog/dlg/DlgChild.h"
#include "meta/MetaClassDescription.h"

class DlgConditionalCase : public DlgChild {
 public:
  static constexpr int32_t kClassID = 104;
  static constexpr int32_t kParentClassID = 2;     // the Conditional node kind

  DlgConditionalCase() = default;
  DlgConditionalCase(const DlgConditionalCase& other) = default;  // the child part
  ~DlgConditionalCase() override;

  MetaClassDescription* GetTypeDescription() override;  // "DlgConditionalCase"
  void* GetMetaObject() override { return this; }
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgChildClassInfo> GetClassName() override { return &sClassInfo; }
  // The case's run-time instance, which knows the case by its id.
  void CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg, WeakPtr<DlgNode> node,
                      DlgObjID childID) override;
  const String& GetTextKeyword() override { return kTextKeyword; }

  static DlgConditionalCase& GetPrototype();       // a default case, kept for the class record
  static void RegisterClass();                     // fills sClassInfo and enters it in the child registry

  static DlgChildClassInfo sClassInfo;             // blank until registered
  static const String kTextKeyword;                // "Case:"
};

template <> struct MetaTypeName<DlgConditionalCase> { static constexpr MetaName kName{"DlgConditionalCase"}; };

// Flag 8; member "Baseclass_DlgChild" (0x10); no operations of its own.
template <> struct MetaBuilder<DlgConditionalCase> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgConditionalCase>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
