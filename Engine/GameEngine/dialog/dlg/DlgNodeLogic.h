// DlgNodeLogic: the node that applies a game-logic rule when it runs; the
// runtime executes the rule.
//
// Stored form: the node base, then mRule.
//
// Ownership: owned by its dialog; owns its rule by value (a copy has a copy
// of the rule). Threads: main thread, or the loading thread that reads the
// owning dialog.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "gamelogic/Rule.h"
#include "meta/MetaClassDescription.h"

class DlgNodeLogic : public DlgNode {
 public:
  static constexpr int32_t kClassID = 8;

  DlgNodeLogic();                                  // chain-context type 1, a default rule
  DlgNodeLogic(const DlgNodeLogic& other);         // the node base copy, then a copy of the rule
  DlgNodeLogic& operator=(const DlgNodeLogic&) = delete;
  ~DlgNodeLogic() override;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x1
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  static void GetFactory(Ptr<DlgNodeFactory>& out);  // the kind's one factory object
  static DlgNodeLogic& GetPrototype();             // a default node, made on first use
  static void RegisterClass();                     // fills sClassInfo and enters it in the registry

  Rule mRule;                                      // the rule applied

  static DlgNodeClassInfo sClassInfo;              // blank until registered
  static Flags sClassFlags;                        // set on the first GetClassFlags
};

class DlgNodeFactoryLogic final : public DlgNodeFactoryOf<DlgNodeLogic> {};

template <> struct MetaTypeName<DlgNodeLogic> { static constexpr MetaName kName{"DlgNodeLogic"}; };

// Flag 8; members "Baseclass_DlgNode" (0x10), "mRule"; no operations of its
// own; the cast reaches the complete node.
template <> struct MetaBuilder<DlgNodeLogic> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeLogic>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
