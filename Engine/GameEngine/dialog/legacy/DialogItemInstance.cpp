#include "dialog/legacy/DialogItemInstance.h"

#include "dialog/legacy/DialogExchange.h"
#include "gamelogic/Rule.h"

DialogItemInstance::DialogItemInstance(const Ptr<DialogItem>& item, const String& stateKeyName,
                                       int32_t dialogInstanceID, int32_t priority)
    : mpItem(item), mStateKeyName(stateKeyName), mDialogInstanceID(dialogInstanceID), mPriority(priority) {}

bool DialogItemInstance::HasPlayableExchange() {
  if (!mpItem) return false;
  for (int32_t i = 0; i < mpItem->mExchanges.GetSize(); ++i) {
    Ptr<DialogExchange> exchange = mpItem->GetExchange(i);
    if (exchange && exchange->IsVisible()) return true;
  }
  return false;
}

bool DialogItemInstance::IsVisible() {
  if (!mpItem) return false;
  bool visible = true;  // Provisional: "dlg visible" of the state set
  const bool playable = mpItem->mExchanges.GetSize() > 0 ? HasPlayableExchange() : true;
  visible = visible && playable && mpItem->IsDependentVisBranchOpen();
  if (mpItem->HasRule()) return mpItem->GetRule()->TestConditions() && visible;
  return visible;
}
