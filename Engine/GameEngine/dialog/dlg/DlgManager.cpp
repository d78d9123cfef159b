// The node-dialog manager (DlgManager.h).
#include "dialog/dlg/DlgManager.h"

#include <new>

#include "chore/IdleManager.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgClassRegistry.h"
#include "dialog/dlg/DlgDownstreamVisibilityConditions.h"
#include "dialog/dlg/DlgNodeChainContext.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "dialog/dlg/DlgNodeInstanceChoices.h"
#include "dialog/dlg/DlgNodeText.h"
#include "gamelogic/SaveLoadManager.h"
#include "handles/PropertySet.h"
#include "render/scene/TextDialogHooks.h"
#include "scene/SceneDialogHooks.h"
#include "script/ScriptManager.h"

// Ties the node dialogs to the rest of the engine through one root executor. Create builds the
// manager and plugs two functions into hook tables, through which the scene and text layers reach
// the dialogs; Destroy unplugs them before it removes the runs. Each PeriodicUpdate handles
// choices, lets DlgExecutor step the runs and then applies the waiting stops, with mbUpdating
// deciding whether Stop acts or only queues. The callback lists are static, so they do not depend
// on a manager existing and Destroy has to empty them explicitly.
Callbacks DlgManager::sDialogBeginCallbacks;
Callbacks DlgManager::sDialogEndCallbacks;
Callbacks DlgManager::sChoicesAvailableCallbacks;
Callbacks DlgManager::sChoicesChangedCallbacks;
Map<int32_t, String> DlgManager::sNodeBeginCallbacks;
Map<int32_t, String> DlgManager::sNodeEndCallbacks;
DlgManager* DlgManager::spManager = nullptr;

namespace {

// The scene layer's reset of the dialogs when every scene is removed.
void ResetDialogsForScenes() {
  if (DlgManager* manager = DlgManager::Get()) manager->StopAllAndResetRemap();
}

// The text render object's dialog line: a text-mode look-ahead for a Text
// node, from the first node of that name, through the manager's search.
String FindTextNodeTextForTextObject(const HandleBase& dialogHandle, const String& nodeName) {
  DlgManager* manager = DlgManager::Get();
  const Handle<Dlg> dialog(dialogHandle);
  if (!manager || !dialog.IsLoaded() || nodeName.empty()) return String();
  // The look-ahead gets a context of its own in text mode with a null property set, so it is
  // separate from the contexts of the running dialogs.
  const Ptr<DlgContext> context(new DlgContext(dialog, DlgContext::eModeText, manager, Ptr<PropertySet>()));
  DlgNodeCriteria criteria;
  criteria.AddClassID(DlgNodeText::kClassID);
  DlgStructs::DlgObjIDAndDlg found;
  manager->EvaluateToNodeByName(found, context, dialog, criteria, Symbol(nodeName.c_str()), true);
  // The search can end in another dialog. A null mDlg is read as the starting dialog, and the id
  // is looked up only in the dialog chosen here.
  const Dlg* owner = found.mDlg.IsNull() ? dialog.Get() : found.mDlg.Get();
  DlgNode* node = owner ? owner->FindNode(found.mID) : nullptr;
  // The class id test is what makes the static_cast below valid; a missing node or one of another
  // kind gives an empty string.
  if (!node || node->GetClassID() != DlgNodeText::kClassID) return String();
  return static_cast<DlgNodeText*>(node)->mLangResProxy.GetText(true);
}

}  // namespace

DlgManager::DlgManager() { mFlags = eDlgExecutorFlag_Root | eDlgExecutorFlag_Evaluating; }

DlgManager::~DlgManager() = default;

void DlgManager::Create() {
  if (spManager || !Dlg::Is20SystemEnabled()) return;
  spManager = new (std::nothrow) DlgManager();
  if (!spManager) return;
  DlgNodeChainContext::RegisterContexts();
  DlgDownstreamVisibilityConditions::InitNodeTypeMasks();
  RegisterDlgClasses();
  GetSceneDialogHooks().mpResetDialogs = &ResetDialogsForScenes;
  GetTextDialogHooks().mpFindTextNodeText = &FindTextNodeTextForTextObject;
  // Set last, because Destroy does nothing until this flag is true.
  spManager->mbInitialised = true;
}

void DlgManager::Destroy() {
  if (!spManager || !spManager->mbInitialised) return;
  // The hooks go first, so neither layer can enter the manager through them while its runs are
  // being removed.
  GetSceneDialogHooks().mpResetDialogs = nullptr;
  GetTextDialogHooks().mpFindTextNodeText = nullptr;
  // Emptied before the runs are removed, so a removal that reaches OnInstanceRemoved finds no
  // dialog end callback to fire. Post-exit script calls are not kept in these lists and are not
  // held back by this.
  ClearCallbacks();
  spManager->RemoveAllInstances();
  ClearDlgClasses();
  spManager->mbInitialised = false;
  delete spManager;
  spManager = nullptr;
}

DlgManager* DlgManager::Get() { return spManager; }

void DlgManager::ClearCallbacks() {
  sChoicesAvailableCallbacks.Clear();
  sChoicesChangedCallbacks.Clear();
  sDialogBeginCallbacks.Clear();
  sDialogEndCallbacks.Clear();
  sNodeBeginCallbacks.clear();
  sNodeEndCallbacks.clear();
}

void DlgManager::PeriodicUpdate() {
  // Raised before the choices pass, not just before the stepping, so a stop asked for by a
  // choice's callback is queued too.
  mbUpdating = true;
  // A copy of the set: a choice's callbacks may start or stop runs.
  const auto runs = mInstances;
  for (const Ptr<DlgInstance>& run : runs) DlgNodeInstanceChoices::ProcessChoices(Ptr<DlgContext>(run));
  DlgExecutor::Update();
  // Must drop before the queue is processed: Stop tests this flag and would otherwise put every
  // command back in the queue without stopping anything.
  mbUpdating = false;
  ProcessStopCommands();
}

void DlgManager::ProcessStopCommands() {
  // A stop asked for while these run (from a callback) is applied at once:
  // the manager is no longer updating.
  DCArray<StopCommand> commands;
  // The queue is copied and emptied before the first Stop, so the loop walks an array that no
  // callback can change. Stops queued for ids 7, 9 and 7 are passed on in that order, the repeated
  // one included.
  commands = mStopCommands;
  mStopCommands.ClearElements();
  for (const StopCommand& command : commands) Stop(command.mID, command.mbNow, command.mbFireEndCallbacks);
}

void DlgManager::StopAllAndResetRemap() {
  StopAll();
  DlgNodeExchange::ClearChoreAgentRemap();
}

void DlgManager::ClearRuntimeState() {
  const Handle<PropertySet> state = SaveLoadManager::GetRuntimeProperties(DlgContext::kStatePropsName);
  if (PropertySet* set = state.Get()) set->ClearAll();
}

void DlgManager::Stop(int32_t id, bool now, bool fireEndCallbacks) {
  // The id is not checked when it is queued. The run may have ended by the time the command is
  // applied, and the executor is then still asked to stop it.
  if (mbUpdating) {
    StopCommand command;
    command.mID = id;
    command.mbNow = now;
    command.mbFireEndCallbacks = fireEndCallbacks;
    mStopCommands.Add(command);
    return;
  }
  DlgExecutor::Stop(id, now, fireEndCallbacks);
}

void DlgManager::OnInstanceStarted(const Ptr<DlgInstance>& instance) {
  // Other modes leave here, so look-ahead contexts such as the text one above fire no begin
  // callback.
  if (!instance || instance->mMode != DlgContext::eModeRun) return;
  const int32_t id = instance->miUniqueID;
  sDialogBeginCallbacks.CallInt32(&id);
}

void DlgManager::OnInstanceRemoved(const Ptr<DlgInstance>& instance) {
  if (!instance || instance->mMode != DlgContext::eModeRun) return;
  const Ptr<DlgContext> run(instance);
  // Choices and idles are released before the end callbacks, so the callbacks see a run that has
  // already let go of both.
  DlgNodeInstanceChoices::ReleaseAllChoices(run);
  if (IdleGroup* group = IdleManager::Get().FindGroup(instance->GetName())) group->StopAll(1, -1.0f);
  const int32_t id = instance->miUniqueID;
  sDialogEndCallbacks.CallInt32(&id);
  // Collected only after the end callbacks have returned, which makes these scripts the last step
  // of a run's removal.
  DCArray<String> calls;
  instance->GetPostExitScriptCalls(calls);
  for (const String& call : calls) {
    if (!call.empty()) ScriptManager::DoString(call);
  }
}

bool DlgManager::CanStart(DlgVisibilityConditionsOwnerInstance*, DlgVisibilityConditionsOwner*,
                          const Ptr<DlgContext>&) {
  // Every start is accepted; the root manager applies no visibility test of its own here.
  return true;
}

void DlgManager::OnContextNotice(Ptr<DlgContext>, int32_t, int32_t) {}
