/*
 * Plays one exchange of a dialog item and keeps the item's progress in a persistent state set, so
 * later instances continue from it. Begin starts a chore or timed text. Its end only marks the
 * line done through EndLine, and the next Update calls End, which runs rules and exit scripts,
 * settles the branch link and picks the next exchange. The visibility and text queries share that
 * state and may themselves move the current exchange. Scripts and callbacks can delete the item
 * during Begin, hence the repeated IsDeleted checks.
 */
#include "dialog/legacy/DialogItemInstance.h"

#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "core/Random.h"
#include "dialog/legacy/DialogExchange.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogLine.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogRunScope.h"
#include "dialog/legacy/DialogUI.h"
#include "gamelogic/Rule.h"
#include "handles/FunctionBase.h"
#include "script/ScriptManager.h"
#include "text/subtitles/Subtitle.h"

namespace {

using ItemChoreEndCallback = MethodOptimizedImpl<DialogItemInstance, void (*)(PlaybackController*)>;

// The shuffle modes mark one exchange per pick, so they end within n picks
// while the marks are kept; the bound also ends them when no state set
// keeps the marks.
constexpr int32_t kShufflePicksPerExchange = 4;

// Needs count above 0, as zero would divide by zero; callers test their candidate lists first. The
// unsigned modulo keeps the result in 0 .. count - 1: a draw of 17 with count 5 gives 2.
int32_t RandomIndex(int32_t count) { return static_cast<int32_t>(Random::Global().Next() % static_cast<uint32_t>(count)); }

}  // namespace

// Construction can already write state: InitState gives a never-used item its visible flag and
// first shuffle pick, so even an instance made only for a query sees them.
DialogItemInstance::DialogItemInstance(const Ptr<DialogItem>& item, const String& stateKeyName,
                                       int32_t dialogInstanceID, int32_t bgChorePriority)
    : DialogBaseInstance<DialogItem>(item, stateKeyName, dialogInstanceID, bgChorePriority) {
  InitState();
}

// The end callback holds a plain pointer to this instance, so it has to be removed here. A chore
// already let go by EndLine is no longer held and is not stopped.
DialogItemInstance::~DialogItemInstance() { ReleaseController(true); }

MetaClassDescription* DialogItemInstance::GetMetaClassDescription() {
  return GetTypeDescription<DialogItemInstance>();
}

// --- Play -------------------------------------------------------------------------------------

void DialogItemInstance::Begin() {
  mbStarted = false;
  mbExchangeStarted = false;
  // With this flag End runs the exit scripts and item-end callbacks even for an item that fails
  // the visibility test below; otherwise such an item just becomes finished.
  if (DialogManager::mBehaviorFlags & DialogManager::eBehavior_BCItemExecute) mbStarted = true;
  if (!mpElement || !IsVisible()) {
    EndLine(true);  // ends at the next update without playing
    return;
  }
  mbStarted = true;
  // A callback or script below may replace this item (a choice selected) or
  // clear every dialog: a deleted item shows nothing more, as a timed text
  // of it would end the line of the item that replaced it.
  DialogUI::CallItemBegin(mDialogInstanceID);
  if (DialogRunScope::IsDeleted(this)) return;
  if (DialogInstance* instance = DialogManager::GetInstance(mDialogInstanceID)) instance->SetSpoken(mpElement->mbSpoken);
  StartBGChore();
  RunDialogScript(mpElement->mEnterScript);
  if (DialogRunScope::IsDeleted(this)) return;

  // Negative means the item has no exchanges. It still counts as started, so the next Update runs
  // End with its exit script and branch link. As mbExchangeStarted is false, EndLine calls no
  // exchange-end callback.
  const int32_t current = GetCurrentExchangeIndex();
  if (current < 0) {
    EndLine(true);
    return;
  }
  mbExchangeStarted = true;
  DialogUI::CallExchangeBegin(mDialogInstanceID);
  if (DialogRunScope::IsDeleted(this)) return;
  const Ptr<DialogExchange> exchange = mpElement->GetExchange(current);
  if (!exchange) {
    EndLine(true);
    return;
  }

  // The list of begun exchanges is kept in the state set by mUID, so a repeat is recognised across
  // instances too. The first play adds the id; later plays report it instead, leaving the list
  // without duplicates.
  if (const Ptr<PropertySet> state = GetStateProps()) {
    const Symbol usedKey(kUsedExchangesKey);
    DCArray<unsigned int> used;
    state->GetKeyValue(usedKey, &used, 1);
    bool heard = false;
    for (int32_t i = 0; i < used.GetSize() && !heard; ++i) heard = used[i] == exchange->mUID;
    if (heard) {
      DialogManager::CallExchangeRepeatedCallback(exchange->mUID);
    } else {
      used.Add(exchange->mUID);
      state->SetKeyValue(usedKey, &used, true);
    }
  }
  RunDialogScript(exchange->mEnterScript);
  if (DialogRunScope::IsDeleted(this)) return;

  // Drops a controller left from an earlier Begin without stopping its chore, so that its end
  // can't finish the line about to start.
  ReleaseController(false);
  if (Chore* chore = exchange->mhChore.Get()) {
    // The dialog's id is published only while the chore is instanced and started, then set back to
    // -1.
    DialogManager::mPlayingInstanceID = mDialogInstanceID;
    Ptr<PlaybackController> controller(new PlaybackController());
    chore->CreateInstance(kChorePriority, &DialogManager::mChoreAgentRemap, controller.get());
    // Registered before Play, so an end reached at once is not missed. Looping is cleared because
    // a looping chore would not come to the end that finishes the line.
    controller->mEndReachedCallbacks.AddCallback(new ItemChoreEndCallback(this, &DialogItemInstance::OnChoreEnd));
    controller->ClearFlag(PlaybackController::eLooping);
    controller->Play();
    mpController = controller;
    DialogManager::mPlayingInstanceID = -1;
  } else {
    // Without a chore the exchange's lines show as timed text.
    DialogUI::AddTimedText(mDialogInstanceID, exchange);
  }
}

void DialogItemInstance::Update() {
  // The request is cleared even when no subtitle is active, so it cannot skip a later line. It is
  // handled before the done test, so a line finished by it can end in this same update.
  if (mbAdvanceLine) {
    if (Subtitle* subtitle = Subtitle::FindActiveByDlgInstanceID(mDialogInstanceID)) subtitle->AdvanceToEnd();
    mbAdvanceLine = false;
  }
  // The item ends here and not in the chore's callback, which keeps rules and exit scripts out of
  // the controller's own notification. The mbFinished test stops a second End.
  if (mbLineDone && !mbFinished) End();
}

void DialogItemInstance::EndLine(bool done) {
  mbLineDone = done;
  if (!done) return;
  // Letting go also removes the end callback, so a chore that plays on after a skipped line does
  // not call EndLine again when it finishes.
  ReleaseController(false);  // the chore plays on
  if (mbExchangeStarted) DialogUI::CallExchangeEnd(mDialogInstanceID);
}

void DialogItemInstance::End() {
  // The background chore is popped last, after the exit has run.
  bool popChore = false;
  Symbol choreName;
  // The chore's name is read and the ownership flag cleared before any script runs, so the chore
  // is popped once, under the name it had at this point.
  if (mbOwnsBGChore) {
    popChore = true;
    if (mpElement) choreName = mpElement->GetBackgroundChore(false).GetObjectName();
    mbOwnsBGChore = false;
  }
  if (mbStarted && mpElement) {
    // The exchange's rule, script, link and trigger must be taken before AdvanceExchange below,
    // which makes another exchange current.
    const int32_t current = GetCurrentExchangeIndex();
    String link;
    if (current >= 0) {
      if (const Ptr<DialogExchange> exchange = mpElement->GetExchange(current)) {
        if (exchange->HasRule()) exchange->GetRule()->Execute();
        RunDialogScript(exchange->mExitScript);
        link = exchange->mBranchLink;
        mExitTrigger = exchange->mExitTrigger;
      }
    }
    // The exchange's link wins over the item's.
    if (!link.empty()) {
      mBranchLink = link;
    } else if (!mpElement->mBranchLink.empty()) {
      mBranchLink = mpElement->mBranchLink;
    }
    AdvanceExchange();
    if (mpElement->HasRule()) mpElement->GetRule()->Execute();
    // Set before the exit script and the item-end callbacks, so GetBranchLink already hands out
    // the link while they run.
    mbFinished = true;
    RunDialogScript(mpElement->mExitScript);
    DialogUI::CallItemEnd(mDialogInstanceID);
  }
  if (popChore) {
    if (DialogInstance* instance = DialogManager::GetInstance(mDialogInstanceID)) instance->StopBGChore(choreName);
  }
  mbFinished = true;
}

bool DialogItemInstance::GetBranchLink(String& link) const {
  if (mbFinished) link = mBranchLink;
  return mbFinished;
}

void DialogItemInstance::OnChoreEnd(PlaybackController*) {
  // Held for the whole callback, as EndLine goes on to call code outside this class.
  const DialogRunScope scope;  // the exchange-end callbacks may end this item
  EndLine(true);
}

void DialogItemInstance::ReleaseController(bool kill) {
  if (!mpController) return;
  // The local reference keeps the controller alive through the callback removal and Kill, while
  // the cleared member makes a nested call return at once.
  const Ptr<PlaybackController> controller = mpController;
  mpController = nullptr;
  controller->mEndReachedCallbacks.RemoveCallbacksForTarget(this);
  if (kill && controller->HasFlag(PlaybackController::eActive)) controller->Kill();
}

// --- Visibility and exchanges -----------------------------------------------------------------

bool DialogItemInstance::IsVisible() {
  if (!mpElement) return false;
  bool visible = GetVisible();
  // Asked in every case: it can move the current exchange, or kill the item.
  const bool playable = mpElement->mExchanges.GetSize() > 0 ? HasPlayableExchange() : true;
  visible = visible && playable && mpElement->IsDependentVisBranchOpen();
  // The rule's conditions are tested first, so they are evaluated even when the item is already
  // known to be hidden.
  if (mpElement->HasRule()) return mpElement->GetRule()->TestConditions() && visible;
  return visible;
}

// Keeps the current exchange if it is visible, else advances by the playback mode. That writes
// state: in a die-off mode a mere query can use up the item and hide it for good, until Reset.
bool DialogItemInstance::HasPlayableExchange() {
  if (!mpElement) return false;
  const int32_t count = mpElement->mExchanges.GetSize();
  const int32_t current = GetCurrentExchangeIndex();
  if (count == 0 || current < 0 || current >= count) return false;
  const Ptr<DialogExchange> exchange = mpElement->GetExchange(current);
  if (exchange && exchange->IsVisible()) return true;
  return AdvanceExchange();
}

// False does not mean that nothing changed: the index, the shuffle marks and the visible flag may
// have been written on the way. End ignores the result, as the next visibility test judges the new
// current exchange again.
bool DialogItemInstance::AdvanceExchange() {
  if (!mpElement) return false;
  const int32_t n = mpElement->mExchanges.GetSize();
  if (n == 0) return false;
  const int32_t c = GetCurrentExchangeIndex();
  // Makes i current; -1: the exchange is missing, else whether it is visible.
  auto take = [&](int32_t i, bool mark) -> int32_t {
    SetCurrentExchangeIndex(i);
    if (mark) SetShufflePlayed(i, true);
    const Ptr<DialogExchange> exchange = mpElement->GetExchange(i);
    if (!exchange) return -1;
    return exchange->IsVisible() ? 1 : 0;
  };
  // For three exchanges this allows 13 picks.
  const int32_t maxPicks = kShufflePicksPerExchange * n + 1;

  switch (mpElement->mPlaybackMode.mVal) {
    case DialogItem::EnumPlaybackMode::eSequentialLooping:
      // Tries the current exchange last, so a sole visible one repeats. With n = 3 and c = 1 the
      // order is 2, 0, 1. The index is stored only once a visible exchange is found.
      for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = ((c + k) % n + n) % n;
        const Ptr<DialogExchange> exchange = mpElement->GetExchange(i);
        if (!exchange) return false;
        if (exchange->IsVisible()) {
          SetCurrentExchangeIndex(i);
          return true;
        }
      }
      return false;

    case DialogItem::EnumPlaybackMode::eSequentialRepeatFinal:
    case DialogItem::EnumPlaybackMode::eSequentialDieOff:
      // Each step is stored, even onto a hidden exchange. With n = 3, c = 0 and exchange 1 hidden,
      // the index goes to 1, then 2. At the last index the loop does not run, so mode 1 stays
      // there and mode 2 hides the item.
      for (int32_t i = c + 1; i < n; ++i) {
        const int32_t visible = take(i, false);
        if (visible < 0) return false;
        if (visible > 0) return true;
      }
      if (mpElement->mPlaybackMode.mVal == DialogItem::EnumPlaybackMode::eSequentialDieOff) SetVisible(false);
      return false;

    case DialogItem::EnumPlaybackMode::eShuffleRepeatAll:
      // Checked before drawing, so that marks are not used up while nothing can play.
      if (CountVisibleExchanges() == 0) return false;
      for (int32_t pick = 0; pick < maxPicks; ++pick) {
        const DCArray<int32_t> unplayed = CollectUnplayed(0, n - 1);
        if (unplayed.GetSize() > 0) {
          const int32_t visible = take(unplayed[RandomIndex(unplayed.GetSize())], true);
          if (visible < 0) return false;
          if (visible > 0) return true;
        } else {
          // Everything is marked, so a new cycle starts, avoiding the exchange that was current on
          // entry. ResetShuffle has already chosen and marked its pick, which is only tested here;
          // if hidden, the loop draws from the rest.
          ResetShuffle(c);
          const Ptr<DialogExchange> exchange = mpElement->GetExchange(GetCurrentExchangeIndex());
          if (!exchange) return false;
          if (exchange->IsVisible()) return true;
        }
      }
      return false;

    case DialogItem::EnumPlaybackMode::eShuffleRepeatFinal:
      // Once the last exchange is current it stays so. Until then draws come from 0 .. n - 2: with
      // four exchanges, 0 to 2 in random order, then 3 from there on.
      if (c == n - 1 || n == 1) return take(n - 1, true) > 0;
      if (CountVisibleExchanges() == 0) return false;
      for (int32_t pick = 0; pick < maxPicks; ++pick) {
        const DCArray<int32_t> unplayed = CollectUnplayed(0, n - 2);
        if (unplayed.GetSize() == 0) return take(n - 1, true) > 0;
        const int32_t visible = take(unplayed[RandomIndex(unplayed.GetSize())], true);
        if (visible < 0) return false;
        if (visible > 0) return true;
      }
      return false;

    case DialogItem::EnumPlaybackMode::eShuffleDieOff:
      for (int32_t pick = 0; pick < maxPicks; ++pick) {
        const DCArray<int32_t> unplayed = CollectUnplayed(0, n - 1);
        // Hidden exchanges are marked when drawn as well, so one passed over does not come back if
        // it turns visible later. When no unmarked index is left the item dies off.
        if (unplayed.GetSize() == 0) {
          SetVisible(false);
          return false;
        }
        const int32_t visible = take(unplayed[RandomIndex(unplayed.GetSize())], true);
        if (visible < 0) return false;
        if (visible > 0) return true;
      }
      return false;

    default:
      return false;  // mode 6 and unknown modes never advance
  }
}

void DialogItemInstance::ResetShuffle(int32_t avoidIndex) {
  if (!mpElement) return;
  const int32_t mode = mpElement->mPlaybackMode.mVal;
  if (mode != DialogItem::EnumPlaybackMode::eShuffleRepeatAll &&
      mode != DialogItem::EnumPlaybackMode::eShuffleRepeatFinal && mode != DialogItem::EnumPlaybackMode::eShuffleDieOff)
    return;
  const int32_t visibleCount = CountVisibleExchanges();
  // With nothing visible the old marks and index stay. Past this point the candidate list cannot
  // end up empty without pick being set.
  if (visibleCount <= 0) return;
  const int32_t n = mpElement->mExchanges.GetSize();
  for (int32_t i = 0; i < n; ++i) SetShufflePlayed(i, false);

  auto isVisible = [&](int32_t i) {
    const Ptr<DialogExchange> exchange = mpElement->GetExchange(i);
    return exchange && exchange->IsVisible();
  };
  DCArray<int32_t> candidates;
  int32_t pick = -1;
  if (mode == DialogItem::EnumPlaybackMode::eShuffleRepeatFinal) {
    for (int32_t i = 0; i < n - 1; ++i) {
      if (isVisible(i)) candidates.Add(i);
    }
    if (candidates.GetSize() == 0) pick = n - 1;
  } else {
    for (int32_t i = 0; i < n; ++i) {
      // With a single visible exchange every index is a candidate, hidden ones and avoidIndex
      // included, so the pick may be hidden and callers must test it. With two or more, a visible
      // one other than avoidIndex always remains.
      if (visibleCount < 2 || (i != avoidIndex && isVisible(i))) candidates.Add(i);
    }
  }
  if (pick < 0) pick = candidates[RandomIndex(candidates.GetSize())];
  SetCurrentExchangeIndex(pick);
  SetShufflePlayed(pick, true);
}

void DialogItemInstance::Reset() {
  if (!mpElement || mpElement->mExchanges.GetSize() == 0) return;
  // Index 0 matters to the non-shuffle modes, which ResetShuffle leaves alone; a shuffle mode
  // overwrites it if anything is visible. The list of begun exchanges is kept, so they still count
  // as repeats.
  SetCurrentExchangeIndex(0);
  ResetShuffle(-1);
  SetVisible(true);
}

void DialogItemInstance::InitState() {
  const Handle<PropertySet> runtime = DialogManager::GetRuntimeState();
  PropertySet* state = runtime.GetHandleObjectPointer();
  // An existing set means the item was used before, and its progress must not be overwritten.
  if (!state || mStateKeyName.empty() || state->GetEmbeddedPropertySet(Symbol(mStateKeyName), false)) return;
  ResetShuffle(-1);
  SetVisible(true);  // makes the set when the shuffle did not
}

// --- Choice texts -----------------------------------------------------------------------------

String DialogItemInstance::GetDisplayText() {
  if (!mpElement) return String();
  // This call may move the current exchange, so the index is read only afterwards. An exchange
  // without lines or with an empty text falls back to the item's own text.
  if (mpElement->mExchanges.GetSize() > 0 && HasPlayableExchange()) {
    const Ptr<DialogExchange> exchange = mpElement->GetExchange(GetCurrentExchangeIndex());
    if (exchange && (exchange->GetNumLines() > 0 ||
                     (DialogManager::mBehaviorFlags & DialogManager::eBehavior_AllowDispTextForEmptyExchanges))) {
      String text = exchange->mDispTextProxy.GetText(true);
      if (!text.empty()) return text;
    }
  }
  return mpElement->mDispTextProxy.GetText(true);
}

String DialogItemInstance::GetFirstLineText() {
  if (!mpElement || mpElement->mExchanges.GetSize() == 0 || !HasPlayableExchange()) return String();
  const Ptr<DialogExchange> exchange = mpElement->GetExchange(GetCurrentExchangeIndex());
  if (!exchange || exchange->GetNumLines() <= 0) return String();
  const Ptr<DialogLine> line = exchange->GetLine(0);
  return line ? line->mLangResProxy.GetText(true) : String();
}

Handle<R7Texture> DialogItemInstance::GetTexture() {
  if (!mpElement) return Handle<R7Texture>();
  // Reads the current exchange as it stands, without the playable test that the text queries make,
  // so asking for the texture moves nothing.
  const int32_t current = GetCurrentExchangeIndex();
  if (current >= 0 && current < mpElement->mExchanges.GetSize()) {
    const Ptr<DialogExchange> exchange = mpElement->GetExchange(current);
    if (exchange && exchange->mhTexture.IsLoaded()) return exchange->mhTexture;
  }
  return mpElement->mhTexture;
}

// --- State keys -------------------------------------------------------------------------------

bool DialogItemInstance::GetVisible() {
  bool visible = false;
  if (const Ptr<PropertySet> state = GetStateProps()) state->GetKeyValue(Symbol(kVisibleKey), &visible, 1);
  return visible;
}

void DialogItemInstance::SetVisible(bool visible) {
  if (const Ptr<PropertySet> state = GetStateProps()) state->SetKeyValue(Symbol(kVisibleKey), &visible, true);
}

int32_t DialogItemInstance::GetCurrentExchangeIndex() {
  if (!mpElement || mpElement->mExchanges.GetSize() == 0) return -1;
  // A missing key reads as 0, so a new sequential item starts at its first exchange. The stored
  // value is not checked against the exchange count here.
  int32_t index = 0;
  if (const Ptr<PropertySet> state = GetStateProps()) state->GetKeyValue(Symbol(kCurrentExchangeKey), &index, 1);
  return index;
}

void DialogItemInstance::SetCurrentExchangeIndex(int32_t index) {
  if (const Ptr<PropertySet> state = GetStateProps()) state->SetKeyValue(Symbol(kCurrentExchangeKey), &index, true);
}

String DialogItemInstance::GetShuffleKeyName(int32_t index) {
  String name(kShufflePrefix);
  name.append(String(index));
  return name;
}

// A missing mark reads as not played, so exchanges need no setup before their first shuffle. Index
// 3 is kept under "sp_3".
bool DialogItemInstance::IsShufflePlayed(int32_t index) {
  bool played = false;
  if (const Ptr<PropertySet> state = GetStateProps()) state->GetKeyValue(Symbol(GetShuffleKeyName(index)), &played, 1);
  return played;
}

void DialogItemInstance::SetShufflePlayed(int32_t index, bool played) {
  if (const Ptr<PropertySet> state = GetStateProps())
    state->SetKeyValue(Symbol(GetShuffleKeyName(index)), &played, true);
}

// An empty range, with last below first, gives an empty list. Visibility is not considered;
// callers test it after the pick.
DCArray<int32_t> DialogItemInstance::CollectUnplayed(int32_t first, int32_t last) {
  DCArray<int32_t> unplayed;
  for (int32_t i = first; i <= last; ++i) {
    if (!IsShufflePlayed(i)) unplayed.Add(i);
  }
  return unplayed;
}

int32_t DialogItemInstance::CountVisibleExchanges() {
  if (!mpElement) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < mpElement->mExchanges.GetSize(); ++i) {
    const Ptr<DialogExchange> exchange = mpElement->GetExchange(i);
    if (exchange && exchange->IsVisible()) ++count;
  }
  return count;
}

void DialogItemInstance::RunDialogScript(const String& script) {
  if (!script.empty()) ScriptManager::DoString(script);
}
