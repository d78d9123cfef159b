// DlgNodeJump: the node that moves the flow of a running dialog to another
// node: a node named by name (in this dialog or in mhJumpToDlg), or the node
// that owns the chain the jump stands in. What the runtime does with the
// target (jump, jump and return, return) is the runtime's; node criteria
// read mChoiceTransparency.
//
// Stored form: the node base, mJumpToLink, mJumpToName, mJumpTargetClass,
// mJumpBehavior, mChoiceTransparency, mVisibilityBehavior, mhJumpToDlg (the
// transparency before the visibility behaviour, unlike the field order).
//
// Ownership: owned by its dialog; refers to its target only by name or id
// and to the other dialog through a handle (a copy is bound to the same
// dialog). Threads: main thread, or the loading thread that reads the owning
// dialog.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "dialog/dlg/DlgNodeLink.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"

class DlgNodeJump : public DlgNode {
 public:
  static constexpr int32_t kClassID = 7;
  enum EnumJumpTargetClass : int32_t { eToName = 1, eToParent = 2 };
  enum EnumJumpBehavior : int32_t { eJumpAndExecute = 1, eJumpExecuteAndReturn = 2, eReturn = 3 };
  // The third value is stored under the name "eReturn" as well.
  enum EnumVisibilityBehavior : int32_t { eIgnoreVisibility = 1, eObeyVisibility = 2, eVisibilityReturn = 3 };

  DlgNodeJump();                                   // chain-context type 1, then the defaults below
  DlgNodeJump(const DlgNodeJump& other);           // the node base copy, then the seven fields
  DlgNodeJump& operator=(const DlgNodeJump&) = delete;
  ~DlgNodeJump() override;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x2
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  // The id of the node to jump to, or the null id. The dialog searched is
  // mhJumpToDlg when it is loaded, else `current`. eToName: the first node of
  // the name index named mJumpToName (none for the empty name). eToParent:
  // the walk back over previous ids from this node's id to the first id that
  // names no node (the chain's owning child), then the node that holds that
  // child; none when a folder holds it, and none when the walk takes more
  // steps than the dialog has nodes (the links loop). Other classes: none.
  DlgObjID ResolveTarget(const Handle<Dlg>& current) const;

  static void GetFactory(Ptr<DlgNodeFactory>& out);  // the kind's one factory object
  static DlgNodeJump& GetPrototype();              // a default node, made on first use
  static void RegisterClass();                     // fills sClassInfo and enters it in the registry

  DlgNodeLink mJumpToLink;                         // stored; the target resolution does not read it
  Symbol mJumpToName;                              // the target's name (eToName)
  int32_t mJumpTargetClass = eToName;              // EnumJumpTargetClass
  int32_t mJumpBehavior = eJumpAndExecute;         // EnumJumpBehavior; read by the runtime
  int32_t mVisibilityBehavior = eIgnoreVisibility;  // EnumVisibilityBehavior; read by the runtime
  int32_t mChoiceTransparency = 0;                 // stored; node criteria read it
  Handle<Dlg> mhJumpToDlg;                         // the target's dialog; empty: the running one

  static DlgNodeClassInfo sClassInfo;              // blank until registered
  static Flags sClassFlags;                        // set on the first GetClassFlags
};

class DlgNodeFactoryJump final : public DlgNodeFactoryOf<DlgNodeJump> {};

template <> struct MetaTypeName<DlgNodeJump> { static constexpr MetaName kName{"DlgNodeJump"}; };

// Flag 8; members "Baseclass_DlgNode" (0x10), "mJumpToLink" (0x20),
// "mJumpToName", "mJumpTargetClass" (0x40: "eToName" 1, "eToParent" 2),
// "mJumpBehavior" (0x40: "eJumpAndExecute" 1, "eJumpExecuteAndReturn" 2,
// "eReturn" 3), "mChoiceTransparency", "mVisibilityBehavior" (0x40:
// "eIgnoreVisibility" 1, "eObeyVisibility" 2, "eReturn" 3), "mhJumpToDlg";
// no operations of its own; the cast reaches the complete node.
template <> struct MetaBuilder<DlgNodeJump> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeJump>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
