/*
 * Passes dialog events on to callback lists filled from Lua function names, and holds the timed
 * texts from AddTimedText until they are deleted. The static functions all work on the single
 * object that Get returns. Texts go through DialogRunScope::Delete, so one that is removed while
 * dialog work is on the stack outlives its place in the array until that work ends.
 */
#include "dialog/legacy/DialogUI.h"

#include "dialog/legacy/DialogExchange.h"
#include "dialog/legacy/DialogRunScope.h"
#include "dialog/legacy/TimedText.h"
#include "handles/FunctionBase.h"
#include "meta/IntrinsicTypes.h"
#include "script/ScriptManager.h"

namespace {

// Built with the other statics before program entry, so it is on the
// periodic list from the first frame.
[[maybe_unused]] DialogUI& gDialogUIAtStart = DialogUI::Get();

// The callbacks get the address of this by-value parameter, so the pointer is good only during the
// call; a callback that needs the id later must copy it.
void CallListWithID(Callbacks& list, int32_t id) { list.Call(&id, GetTypeDescription<int32_t>()); }

// Clearing first keeps the list at one function: registering A and then B leaves only B.
void ReplaceWithLuaFunction(Callbacks& list, const String& functionName) {
  list.Clear();
  list.AddCallback(new LUAFunction(functionName));
}

}  // namespace

DialogUI::DialogUI() = default;

DialogUI::~DialogUI() {
  if (mDlgTestFunctionRef != 0) ScriptManager::ReleaseFunctionRef(mDlgTestFunctionRef);
  mDlgTestFunctionRef = 0;
  // The texts are deleted one by one here, before the array drops its pointers to them.
  for (int32_t i = 0; i < mTimedTexts.GetSize(); ++i) DialogRunScope::Delete(mTimedTexts[i].get());
  mTimedTexts.ClearElements();
  for (Callbacks* list : {&mNewChoiceCallbacks, &mDlgBeginCallbacks, &mDlgEndCallbacks, &mBranchBeginCallbacks,
                          &mBranchEndCallbacks, &mItemBeginCallbacks, &mItemEndCallbacks, &mExchangeBeginCallbacks,
                          &mExchangeEndCallbacks})
    list->Clear();
}

DialogUI& DialogUI::Get() {
  // Built on the first call, so another static initialiser that calls Get early still receives a
  // constructed object.
  static DialogUI sDialogUI;
  return sDialogUI;
}

void DialogUI::Update() {
  // The index advances only past a text that stays, because a removal brings the next one to the
  // same position. With A, B, C and B finished, B is removed at 1, C is then tested at 1, and the
  // loop ends at 2. Empty entries are removed as well.
  for (int32_t i = 0; i < mTimedTexts.GetSize();) {
    TimedText* text = mTimedTexts[i].get();
    if (text && !text->IsFinished()) {
      ++i;
      continue;
    }
    // Taken off the array before the deletion, so code reached from the text's destructor can't
    // find it here. The pointer was fetched above because the entry is gone after this line.
    mTimedTexts.RemoveElement(i);
    DialogRunScope::Delete(text);
  }
}

// --- Events -----------------------------------------------------------------------------------

void DialogUI::CallNewChoice(int32_t id) { CallListWithID(Get().mNewChoiceCallbacks, id); }
void DialogUI::CallDlgBegin(int32_t id) { CallListWithID(Get().mDlgBeginCallbacks, id); }
void DialogUI::CallDlgEnd(int32_t id) { CallListWithID(Get().mDlgEndCallbacks, id); }
void DialogUI::CallBranchBegin(int32_t id) { CallListWithID(Get().mBranchBeginCallbacks, id); }
void DialogUI::CallBranchEnd(int32_t id) { CallListWithID(Get().mBranchEndCallbacks, id); }
void DialogUI::CallItemBegin(int32_t id) { CallListWithID(Get().mItemBeginCallbacks, id); }
void DialogUI::CallItemEnd(int32_t id) { CallListWithID(Get().mItemEndCallbacks, id); }
void DialogUI::CallExchangeBegin(int32_t id) { CallListWithID(Get().mExchangeBeginCallbacks, id); }
void DialogUI::CallExchangeEnd(int32_t id) { CallListWithID(Get().mExchangeEndCallbacks, id); }

// --- Registration -----------------------------------------------------------------------------

void DialogUI::SetNewChoiceCallback(const String& functionName) { ReplaceWithLuaFunction(Get().mNewChoiceCallbacks, functionName); }
void DialogUI::SetDlgBeginCallback(const String& functionName) { ReplaceWithLuaFunction(Get().mDlgBeginCallbacks, functionName); }
void DialogUI::SetDlgEndCallback(const String& functionName) { ReplaceWithLuaFunction(Get().mDlgEndCallbacks, functionName); }

void DialogUI::AddBranchBeginCallback(const String& functionName) {
  Get().mBranchBeginCallbacks.AddCallback(new LUAFunction(functionName));
}
void DialogUI::AddBranchEndCallback(const String& functionName) {
  Get().mBranchEndCallbacks.AddCallback(new LUAFunction(functionName));
}
void DialogUI::AddItemBeginCallback(const String& functionName) {
  Get().mItemBeginCallbacks.AddCallback(new LUAFunction(functionName));
}
void DialogUI::AddItemEndCallback(const String& functionName) {
  Get().mItemEndCallbacks.AddCallback(new LUAFunction(functionName));
}
void DialogUI::AddExchangeBeginCallback(const String& functionName) {
  Get().mExchangeBeginCallbacks.AddCallback(new LUAFunction(functionName));
}
void DialogUI::AddExchangeEndCallback(const String& functionName) {
  Get().mExchangeEndCallbacks.AddCallback(new LUAFunction(functionName));
}

// The old reference is released before the new one is taken, so setting the same name twice still
// leaves one held. A name without a function stores 0, which the next call and the destructor
// skip.
void DialogUI::SetDlgTestCallback(const String& functionName) {
  DialogUI& ui = Get();
  if (ui.mDlgTestFunctionRef != 0) ScriptManager::ReleaseFunctionRef(ui.mDlgTestFunctionRef);
  ui.mDlgTestFunctionRef = ScriptManager::GetFunctionRef(functionName);
}

// With the number at 0, neither the destructor nor a later SetDlgTestCallback will release the old
// reference.
void DialogUI::ClearDlgTestCallback() { Get().mDlgTestFunctionRef = 0; }

// --- Timed texts ------------------------------------------------------------------------------

void DialogUI::AddTimedText(int32_t instanceID, const Ptr<DialogExchange>& exchange) {
  // Does not look for an earlier text of the same instance, so several can share one id.
  Get().mTimedTexts.Add(Ptr<TimedText>(new TimedText(instanceID, exchange)));
}

// The pointer stays owned by the array: a later Update or Reset may delete the text, so look it up
// again rather than keep it.
TimedText* DialogUI::FindTimedText(int32_t instanceID) {
  DCArray<Ptr<TimedText>>& texts = Get().mTimedTexts;
  for (int32_t i = 0; i < texts.GetSize(); ++i)
    if (texts[i] && texts[i]->GetDialogInstanceID() == instanceID) return texts[i].get();
  return nullptr;
}

// Stops every text of the instance, not just the first as FindTimedText would find, and leaves the
// array itself alone.
void DialogUI::StopTimedTexts(int32_t instanceID) {
  DCArray<Ptr<TimedText>>& texts = Get().mTimedTexts;
  for (int32_t i = 0; i < texts.GetSize(); ++i)
    if (texts[i] && texts[i]->GetDialogInstanceID() == instanceID) texts[i]->Stop();
}

void DialogUI::Reset() {
  // Taken out first: a text's destructor may end controllers whose callbacks
  // reach this array again.
  DCArray<Ptr<TimedText>> texts = Get().mTimedTexts;
  // Emptied before the first deletion, while the local copy keeps the pointers. A text added
  // during the loop lands in the member array and survives this reset.
  Get().mTimedTexts.ClearElements();
  for (int32_t i = 0; i < texts.GetSize(); ++i) DialogRunScope::Delete(texts[i].get());
}
