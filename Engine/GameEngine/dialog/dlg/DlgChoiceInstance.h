// DlgChoiceInstance: one choice on offer in a running dialog. It is the
// choice's condition set at run time (the conditions under which the choice
// is taken: typically the input condition that a script's pick sets, or a
// timer) and a child instance of the Choices node that offered it. It keeps
// the ids of that node and of the choice, the display properties gathered
// for it when it was offered, and the offering instance.
//
// Offered choices live in the run-local property set of the run (see
// DlgNodeInstanceChoices.h), so every context of the run sees them.
//
// Ownership: reference-counted through its child-instance (context) part;
// owns its condition instances and holds the offering Choices instance.
// Threads: main thread.
#pragma once

#include "core/String.h"
#include "dialog/dlg/DlgChildInstance.h"
#include "dialog/dlg/DlgConditionSetInstance.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"

class Dlg;
class DlgChoice;
class DlgNode;
class DlgNodeChoices;
class DlgNodeInstanceChoices;

class DlgChoiceInstance : public DlgConditionSetInstance, public DlgChildInstance {
 public:
  // The condition instances from the choice's conditions (none without a
  // choice), the child-instance part from the other four arguments.
  DlgChoiceInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node,
                    const DlgObjID& childID, DlgChoice* choice);
  ~DlgChoiceInstance() override;

  MetaClassDescription* GetTypeDescription() const override;  // "DlgChoiceInstance"
  void* GetMetaObject() override { return this; }             // the whole choice instance

  // Empties mDisplayProps, then copies every key and value of props into it
  // (nothing more for a null pointer).
  void SetDisplayProps(const Ptr<PropertySet>& props);
  // The Choices node with mChoicesNodeID when the dialog is loaded, or null.
  DlgNodeChoices* GetChoicesNode() const;
  // The choice with mChoiceID in that node's choices, or null.
  DlgChoice* GetChoice() const;
  // The text of the first line of the first Exchange node that the choice
  // leads to, in the current language; empty when there is none. Read by an
  // evaluating walk on a private executor: nothing plays, no callback runs
  // and the dialog state is not changed.
  String GetText();

  DlgObjID mChoicesNodeID;                          // the Choices node that offered it
  DlgObjID mChoiceID;                               // the choice
  PropertySet mDisplayProps;                        // the display properties collected for it
  Ptr<DlgNodeInstanceChoices> mpChoicesInstance;    // the instance that offered it
};

template <> struct MetaTypeName<DlgChoiceInstance> { static constexpr MetaName kName{"DlgChoiceInstance"}; };

// Not serialised; no members and no object operations: the description
// names the whole object behind the child-instance part.
template <> struct MetaBuilder<DlgChoiceInstance> {
  static constexpr const MetaObjectOperations* kObjectOperations = nullptr;
  static void BuildTypeDescription(MetaClassDescription& d);
};
