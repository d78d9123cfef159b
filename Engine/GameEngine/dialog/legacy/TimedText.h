// TimedText: shows one exchange of a running legacy dialog that is not played
// as a voiced chore. In line mode it shows the exchange's lines one after the
// other as subtitles, each for a time worked out from its text (its length in
// bytes without bracketed spans, times "Timed Text Seconds Per Letter", at
// least "Timed Text Min Seconds") or for the length of its voice, plays the
// voice and the speaker's animation, and when the last line is over ends the
// current line of its DialogInstance. In chore mode (bit eUseCreateChores of
// sTimedTextFlags, set by a script) it plays a chore generated for the
// exchange instead and ends the line when that chore's controller ends.
//
// Each timed text is a Periodic: one step each frame when a step is due (the
// controller's end makes it due). The DialogUI creates them and deletes each
// once it reports itself finished.
//
// The lines are the game database's own (their Ptrs count nothing). While
// lines are left to show, a timed text locks the database it took them
// from, so that a change of the game's language followed by a flush of the
// object cache cannot free them under it; it lets go once the last line is
// shown or it is stopped.
//
// Ownership: the DialogUI owns timed texts (the Ptr hook counts nothing); a
// timed text owns its subtitle and holds its controllers. Threads: main
// thread only.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Periodic.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"

class Chore;
class DialogExchange;
class LanguageDatabase;
class LanguageResource;
class PlaybackController;
class Subtitle;

class TimedText : public Periodic {
 public:
  // sTimedTextFlags bits; only ever set.
  enum : uint32_t { eUseCreateChores = 0x1 };     // play generated chores instead of lines

  TimedText(int32_t dialogInstanceID, const Ptr<DialogExchange>& exchange);
  TimedText(const TimedText&) = delete;
  TimedText& operator=(const TimedText&) = delete;
  ~TimedText() override;
  void Update() override;                           // one step when due

  // Ends the text early: the subtitle ends at once, the chore controller (chore
  // mode) ends, and no later line is shown. In line mode the current line's
  // controller runs to its end; the text finishes at the step after it.
  void Stop();
  void OnControllerEnd(PlaybackController* controller);  // makes the next step due
  bool IsFinished() const { return mbFinished; }
  int32_t GetDialogInstanceID() const { return mDialogInstanceID; }

  // A nameless chore of the exchange's lines (speakers that are action actors
  // left out), registered in the handle table; empty without an exchange.
  static void BuildChore(Handle<Chore>& chore, const Ptr<DialogExchange>& exchange);

  static uint32_t sTimedTextFlags;

  // --- State, in this order ----------------------------------------------------------------
  Ptr<PlaybackController> mpController;            // line mode: times the current line
  Subtitle* mpSubtitle = nullptr;                   // line mode: owned, one per line
  DCArray<Ptr<LanguageResource>> mLanguageResources; // line mode: the lines not yet shown
  int32_t mLineCount = 0;                           // lines collected at creation
  bool mbStepDue = false;
  int32_t mDialogInstanceID = -1;
  int32_t mFirstTextLine = -1;                      // first collected line with text; -1 none
  int32_t mLastTextLine = -1;
  bool mbFinished = false;
  Ptr<PlaybackController> mpChoreController;       // chore mode
  HandleLock<LanguageDatabase> mhLinesDatabase;    // line mode: keeps the lines not yet shown

 private:
  void ConstructLines(const Ptr<DialogExchange>& exchange);
  void ConstructChore(const Ptr<DialogExchange>& exchange);
  void StepLine();
};

inline void PtrRefCountHook(TimedText*, int) {}    // the DialogUI deletes its timed texts

// Plays the line's animation on its speaker's agent (the speaker mapped to an
// agent name, then through the dialog manager's chore agent remap) on the
// controller; true when applied.
bool PlayLanguageResourceAnimation(const Ptr<LanguageResource>& line, const Ptr<PlaybackController>& controller);

// The timed text of one line that something else times (a voice the line
// plays): the controller is marked text-driven, a subtitle shows the line on
// it (opening and closing a sequence of its own when the line has text to
// show) and goes with the controller, and the speaker's agent plays the
// line's animation on it. False without a line or a controller.
bool StartLanguageResourceTimedText(const Ptr<LanguageResource>& line, const Ptr<PlaybackController>& controller);
