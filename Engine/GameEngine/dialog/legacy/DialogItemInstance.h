// DialogItemInstance: plays one legacy dialog item for a running dialog.
//
// Provisional: only the visibility test that DialogItem::IsVisible asks of a
// temporary instance is here. Missing until the legacy run time is built:
// the item's state set in the run-time dialog state ("dlg visible", "dlg
// current exchange index", the used exchanges and shuffle marks, with
// "Default_Dialog_Item.prop" as parent), the playback modes that move the
// current exchange (AdvanceExchange), playing exchanges as chores or timed
// text, the scripts, and the begin and end reports. Until then an item
// counts as not died off and its current exchange as its first visible one.
//
// Ownership: holds its item (not counted). Threads: main thread.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "dialog/legacy/DialogItem.h"
#include "handles/Ptr.h"

class DialogItemInstance {
 public:
  // The item, the name of its state key (empty: the item's mUID), the
  // dialog instance's id (-1: none) and the background-chore priority.
  DialogItemInstance(const Ptr<DialogItem>& item, const String& stateKeyName, int32_t dialogInstanceID,
                     int32_t priority);

  // Visible (not died off), playable (no exchanges, or a visible one to
  // play), the dependent branch open, and the item's rule holding when it
  // has one.
  bool IsVisible();
  // Whether an exchange can play: one of the item's exchanges is visible.
  bool HasPlayableExchange();

  Ptr<DialogItem> mpItem;
  String mStateKeyName;
  int32_t mDialogInstanceID = -1;
  int32_t mPriority = 0;
};
