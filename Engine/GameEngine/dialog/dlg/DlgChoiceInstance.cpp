// A choice on offer (DlgChoiceInstance.h).
#include "dialog/dlg/DlgChoiceInstance.h"

#include "containers/DCArray.h"
#include "core/UID.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChoice.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgExecutor.h"
#include "dialog/dlg/DlgLine.h"
#include "dialog/dlg/DlgNodeChoices.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeInstanceChoices.h"

// The choice goes only to the condition part. mChoicesNodeID and mChoiceID are not taken from the
// arguments; GetChoicesNode and GetChoice depend on them being set afterwards.
DlgChoiceInstance::DlgChoiceInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                     const WeakPtr<DlgNode>& node, const DlgObjID& childID, DlgChoice* choice)
    : DlgConditionSetInstance(choice), DlgChildInstance(parent, dlg, node, childID) {}

// The body runs before members and bases are destroyed, so the offering instance is let go while
// this object is still whole.
DlgChoiceInstance::~DlgChoiceInstance() { mpChoicesInstance = nullptr; }

MetaClassDescription* DlgChoiceInstance::GetTypeDescription() const {
  return ::GetTypeDescription<DlgChoiceInstance>();
}

void DlgChoiceInstance::SetDisplayProps(const Ptr<PropertySet>& props) {
  // Cleared before the null test, so keys of an earlier call never linger and a null props leaves
  // the set empty.
  mDisplayProps.ClearAll();
  if (props) mDisplayProps.ImportKeyValues(*props, false, false, Handle<PropertySet>(), false);
}

DlgNodeChoices* DlgChoiceInstance::GetChoicesNode() const {
  Dlg* dlg = mhDlg.Get();
  return dlg ? dynamic_cast<DlgNodeChoices*>(dlg->FindNode(mChoicesNodeID)) : nullptr;
}

// Looked up by id on each call, with no pointer kept. Null when the dialog is not loaded, the node
// is missing or of another kind, or no child has the id.
DlgChoice* DlgChoiceInstance::GetChoice() const {
  DlgNodeChoices* node = GetChoicesNode();
  return node ? dynamic_cast<DlgChoice*>(node->mChoices.FindChild(mChoiceID).get()) : nullptr;
}

String DlgChoiceInstance::GetText() {
  static const String sEmpty;
  Dlg* dlg = mhDlg.Get();
  DlgChoice* choice = GetChoice();
  DlgNodeChoices* node = GetChoicesNode();
  if (!dlg || !choice || !node) return sEmpty;
  // An evaluating walk on a private executor with its own id: it plays
  // nothing, starts no run of the manager and calls no callback.
  UID::Generator ids;
  // The context takes this instance's state properties, so the walk starts from the current dialog
  // state. As ids is declared first, it is destroyed after the context, executor and result.
  Ptr<DlgContext> context(new DlgContext(Handle<Dlg>(mhDlg), eModeEvaluate, &ids, GetStateProps()));
  DlgExecutor executor;
  DlgExecutor::FoundExchange found;
  executor.FindFirstExchangeFromChild(found, context, Handle<Dlg>(mhDlg), node->GetID(), choice->GetID());
  DlgNodeExchange* exchange = found.mpNode;
  if (!exchange) return sEmpty;
  DCArray<int32_t> lines;
  // The count test guards lines[0] below, which needs at least one entry.
  if (exchange->GetEntryIDsOfType(1, &lines) == 0) return sEmpty;
  DlgLine* line = exchange->GetLine(lines[0]);
  return line ? line->mLangResProxy.GetText(true) : sEmpty;
}

void MetaBuilder<DlgChoiceInstance>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_NotSerialized);
}
