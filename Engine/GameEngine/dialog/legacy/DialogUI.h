// DialogUI: the bridge between the legacy dialogs and the game's Lua code,
// which draws choices, dialog boxes and text. It keeps the Lua functions the
// game registers for each dialog event and calls them with the id of the
// DialogInstance concerned, and it owns the timed texts that show exchanges
// without voice.
//
// There is one, built before program entry and linked into the periodic list;
// its per-frame pass deletes the timed texts that report themselves finished
// (the timed texts update themselves as Periodic objects of their own).
//
// The new-choice, dialog-begin and dialog-end lists hold at most one function
// (registering replaces); the branch, item and exchange lists append, so a
// function registered twice runs twice. The lists survive Reset, scene
// changes and game loads.
//
// Ownership: the static DialogUI owns its callback lists and timed texts.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Periodic.h"
#include "core/String.h"
#include "handles/Callbacks.h"
#include "handles/Ptr.h"

class DialogExchange;
class TimedText;

class DialogUI : public Periodic {
 public:
  DialogUI();
  DialogUI(const DialogUI&) = delete;
  DialogUI& operator=(const DialogUI&) = delete;
  ~DialogUI() override;                             // test function released, texts deleted, lists cleared
  void Update() override;                           // deletes finished timed texts

  static DialogUI& Get();                           // the one interface

  // --- Events, each calling its list with the id --------------------------------------------
  static void CallNewChoice(int32_t id);
  static void CallDlgBegin(int32_t id);
  static void CallDlgEnd(int32_t id);
  static void CallBranchBegin(int32_t id);
  static void CallBranchEnd(int32_t id);
  static void CallItemBegin(int32_t id);
  static void CallItemEnd(int32_t id);
  static void CallExchangeBegin(int32_t id);
  static void CallExchangeEnd(int32_t id);

  // --- Registration by Lua function name ----------------------------------------------------
  static void SetNewChoiceCallback(const String& functionName);   // replaces
  static void SetDlgBeginCallback(const String& functionName);    // replaces
  static void SetDlgEndCallback(const String& functionName);      // replaces
  static void AddBranchBeginCallback(const String& functionName); // appends
  static void AddBranchEndCallback(const String& functionName);
  static void AddItemBeginCallback(const String& functionName);
  static void AddItemEndCallback(const String& functionName);
  static void AddExchangeBeginCallback(const String& functionName);
  static void AddExchangeEndCallback(const String& functionName);
  // Releases the previous reference, then keeps one to the global function of
  // that name (0 when there is none). Nothing in the engine calls it.
  static void SetDlgTestCallback(const String& functionName);
  static void ClearDlgTestCallback();               // forgets the reference without releasing it

  // --- Timed texts --------------------------------------------------------------------------
  static void AddTimedText(int32_t instanceID, const Ptr<DialogExchange>& exchange);
  static TimedText* FindTimedText(int32_t instanceID);  // the first of that id, or null
  static void StopTimedTexts(int32_t instanceID);   // deleted by the next pass, once finished
  static void Reset();                              // deletes every timed text, first to last

  // --- State, in this order ----------------------------------------------------------------
  Callbacks mNewChoiceCallbacks;
  Callbacks mDlgBeginCallbacks;
  Callbacks mDlgEndCallbacks;
  Callbacks mBranchBeginCallbacks;
  Callbacks mBranchEndCallbacks;
  Callbacks mItemBeginCallbacks;
  Callbacks mItemEndCallbacks;
  Callbacks mExchangeBeginCallbacks;
  Callbacks mExchangeEndCallbacks;
  int32_t mDlgTestFunctionRef = 0;                  // Lua registry reference; 0 when none
  DCArray<Ptr<TimedText>> mTimedTexts;              // creation order; deleted by this object
};
