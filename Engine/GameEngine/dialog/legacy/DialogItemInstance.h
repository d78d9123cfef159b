// DialogItemInstance: one play of a legacy dialog item for a running dialog:
// one of its exchanges, chosen by the item's playback mode, plays as a chore
// on a controller of its own or, without a chore, as timed text.
//
// One play: Begin (start check, item-begin callbacks, enter scripts, the
// exchange's chore or timed text) -> the line plays -> EndLine(true) (chore
// end, timed-text end, or the branch) -> next Update -> End (rules, exit
// scripts, branch link, exit trigger, the next exchange, item-end callbacks)
// -> mbFinished, which the owner reads through GetBranchLink.
//
// State keys of the item's state set (DialogBaseInstance), parent
// "Default_Dialog_Item.prop":
//   "dlg visible" (bool)                   false once the item died off
//   "dlg current exchange index" (int32)   the exchange that plays next
//   "dlg used exchange IDs" (DCArray<unsigned int>)  mUIDs of exchanges begun
//   "sp_<index>" (bool)                    shuffle mark of an exchange index
// The set persists across plays and instances, so repeated plays continue
// where the last one stopped.
//
// Playback modes (DialogItem::EnumPlaybackMode), after each play:
//   0 next visible exchange, wrapping;  1 next, the last one stays;
//   2 next, then the item dies off;     3 random unpicked, new cycle when
//   all were picked;  4 random among all but the last, then the last for
//   good;  5 random unpicked, then the item dies off;  6 never advances.
// Random picks take Random::Global().Next() modulo the candidates.
//
// Ownership: a branch instance owns the item instance it plays (temporary
// ones answer choice queries); a DialogInstance owns a solo item's. The
// instance owns its chore controller reference. Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/String.h"
#include "dialog/legacy/DialogBaseInstance.h"
#include "dialog/legacy/DialogItem.h"
#include "handles/Handle.h"
#include "render/device/R7Texture.h"

class PlaybackController;
void PtrRefCountHook(PlaybackController* controller, int delta);

class DialogItemInstance : public DialogBaseInstance<DialogItem> {
 public:
  static constexpr const char* kVisibleKey = "dlg visible";
  static constexpr const char* kCurrentExchangeKey = "dlg current exchange index";
  static constexpr const char* kUsedExchangesKey = "dlg used exchange IDs";
  static constexpr const char* kShufflePrefix = "sp_";
  static constexpr int32_t kChorePriority = 9900;   // the exchange chore's priority

  // The item, the state key name, the DialogInstance's id (-1: none) and the
  // background-chore priority; then InitState.
  DialogItemInstance(const Ptr<DialogItem>& item, const String& stateKeyName, int32_t dialogInstanceID,
                     int32_t bgChorePriority);
  // The chore's end callback removed, its controller killed while active and
  // released.
  ~DialogItemInstance() override;

  MetaClassDescription* GetMetaClassDescription() override;

  // --- Play ----------------------------------------------------------------------------------
  void Begin();
  // The per-frame step: a requested line advance ends the subtitle of the
  // DialogInstance; a done line ends the item.
  void Update();
  void AdvanceLine() { mbAdvanceLine = true; }
  // Stores done; with true the chore controller is let go (not stopped) and
  // the exchange-end callbacks run while an exchange has begun.
  void EndLine(bool done);
  void End();
  // mbFinished; when true, the branch link is copied out.
  bool GetBranchLink(String& link) const;

  // --- Visibility and exchanges --------------------------------------------------------------
  // "dlg visible", a playable exchange (which may move the current one), the
  // dependent branch open, and the item's rule.
  bool IsVisible();
  bool HasPlayableExchange();
  // Moves the current exchange by the playback mode; true when the new
  // current exchange can play.
  bool AdvanceExchange();
  // New shuffle cycle (modes 3, 4, 5 only) avoiding an index (-1: none).
  void ResetShuffle(int32_t avoidIndex);
  // Back to the first exchange, a new shuffle cycle, visible again.
  void Reset();
  // A never-used item gets its first state: a shuffle cycle, visible.
  void InitState();

  // --- Choice texts --------------------------------------------------------------------------
  String GetDisplayText();
  String GetFirstLineText();
  Handle<R7Texture> GetTexture();

  // --- State keys ----------------------------------------------------------------------------
  bool GetVisible();                                 // parents searched; false when absent
  void SetVisible(bool visible);
  int32_t GetCurrentExchangeIndex();                 // -1 without exchanges
  void SetCurrentExchangeIndex(int32_t index);
  static String GetShuffleKeyName(int32_t index);   // "sp_<index>"
  bool IsShufflePlayed(int32_t index);
  void SetShufflePlayed(int32_t index, bool played);
  // The indices first .. last, ascending, without a shuffle mark.
  DCArray<int32_t> CollectUnplayed(int32_t first, int32_t last);
  int32_t CountVisibleExchanges();

  // Runs a script text (nothing when empty); results are discarded.
  static void RunDialogScript(const String& script);

  // --- Fields, in declaration order ----------------------------------------------------------
  bool mbLineDone = false;
  bool mbFinished = false;
  bool mbAdvanceLine = false;
  bool mbStarted = false;
  bool mbExchangeStarted = false;
  String mBranchLink;
  Ptr<PlaybackController> mpController;
  int32_t mExitTrigger = 0;

 private:
  void OnChoreEnd(PlaybackController* controller);  // the controller's end callback
  void ReleaseController(bool kill);
};

template <> struct MetaTypeName<DialogItemInstance> {
  static constexpr MetaName kName{"DialogItemInstance"};
};
template <> struct MetaBuilder<DialogItemInstance> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
