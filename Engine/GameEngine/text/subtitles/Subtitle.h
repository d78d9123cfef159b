// Subtitle: the engine's record of one localised line while it plays. It ties
// the line (a LanguageResource or a LanguageRes) to the PlaybackController
// that plays it, watches that controller once per frame, and turns the
// moments the line starts and stops showing into script callbacks. It draws
// nothing: the game's scripts decide how a line is shown, through four global
// callback lists (a line starts showing, stops showing, a sequence of lines
// begins, the sequence ends) and through a display agent whose text render
// object the subtitle drives with the line's controller.
//
// Life: made by the code that starts a line (a line added to a chore, which
// attaches the subtitle to the line's controller as object data so that it
// goes with the controller; or the legacy timed text, which owns and deletes
// its subtitle). A display binds a controller and registers an end callback
// on its finished list; the controller's end, a second display, EndAllDisplays
// or the destructor end the display. An ended subtitle keeps its line, id and
// flags and may be displayed again.
//
// Callbacks: every callback receives the subtitle's id (int32). A callback may
// end the display or destroy the subtitle it is called for (for instance by
// releasing the line's controller): the subtitle notices and stops touching
// itself.
//
// Ownership: whoever made it (see above). The display agent is held weakly:
// an agent destroyed while bound reads as none.
// Threads: main thread only; no locks.
#pragma once

#include <cstdint>

#include "animation/playback/PlaybackController.h"
#include "containers/LinkedList.h"
#include "containers/Periodic.h"
#include "containers/Set.h"
#include "core/String.h"
#include "handles/Callbacks.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"
#include "text/language/LanguageRes.h"
#include "text/language/LanguageResource.h"

struct AddToChoreContext;

class Subtitle : public Periodic, public ListNode<Subtitle, 0> {
 public:
  // Bits of mFlags.
  enum : uint32_t {
    eSubtitleFlag_BeginsSequence = 0x1,             // the line opens a sequence
    eSubtitleFlag_EndsSequence = 0x2,               // the line closes a sequence
  };

  Subtitle();                                       // linked, fresh id, no dialog instance (-1)
  // A copy of everything but the links and the id: it joins both lists on its
  // own and takes a fresh id. It registers no controller callback.
  Subtitle(const Subtitle& other);
  Subtitle& operator=(const Subtitle&) = delete;
  ~Subtitle() override;                             // EndDisplay, then unlinked

  // --- Display -------------------------------------------------------------------------------
  void DisplayLanguageResource(const Ptr<PlaybackController>& controller, const Handle<LanguageResource>& line);
  void DisplayLanguageRes(const Ptr<PlaybackController>& controller, const Handle<LanguageRes>& line);
  // A new subtitle for a line that a chore track plays: it opens or closes a
  // sequence as the track's flags say, and the sequence is named after the
  // track's chore. Null when it cannot be made.
  static Subtitle* MakeForLineTrack(const AddToChoreContext& context);
  // Hands the subtitle to the controller's object data, under a name of its
  // own so every line on the controller keeps its subtitle; the controller
  // destroys it with itself. When the controller cannot take it, it is
  // destroyed now.
  void GiveToController(PlaybackController& controller);
  // Binds the controller: a displaying subtitle ends its display first.
  void DisplayCommon(const Ptr<PlaybackController>& controller);
  // Unbinds the display agent, releases the controller, runs the destroy
  // callbacks when the line was showing and closes an ending sequence.
  void EndDisplay();
  void OnControllerEnded(PlaybackController* controller);  // the controller's end callback
  // Binds, replaces or (null) unbinds the display agent; the agent's text
  // render object follows the line's controller while bound.
  void BindDisplayAgent(const Ptr<Agent>& agent);
  void AdvanceToEnd() { mbAdvanceToEnd = true; }   // skipped at the next Update that has a controller
  void Update() override;                           // contribution edges and the skip request

  // --- Queries -------------------------------------------------------------------------------
  Ptr<PlaybackController> GetController() const { return mpController; }
  Handle<LanguageResource> GetLanguageResourceHandle() const { return Handle<LanguageResource>(mhLanguageResource); }
  Handle<LanguageRes> GetLanguageResHandle() const { return Handle<LanguageRes>(mhLanguageRes); }
  Agent* GetDisplayAgent() const;                   // null when none is bound (or it is gone)
  // The line's raw text and prefix (bracketed parts kept), in the current game
  // language; empty without a line.
  String GetLineText() const;
  String GetLinePrefix() const;
  bool HasDisplayText() const;                      // the text without bracketed parts is not empty
  bool IsHidden() const;

  // --- The global state ----------------------------------------------------------------------
  static int32_t AllocateID();                      // the next id no live subtitle has; 1 follows 2147483647
  static Subtitle* FindByID(int32_t id);            // first in the list, or null
  // The first subtitle of that dialog instance whose controller has a
  // contribution above 0, or null.
  static Subtitle* FindActiveByDlgInstanceID(int32_t dlgInstanceID);
  static void AdvanceShortestActive();              // skip request for the showing line that ends soonest
  static void ClearOpenSequences();                 // no callback runs
  static void EndAllDisplays();
  static void ClearAllCallbacks();                  // the four lists emptied
  static void CallCreateCallbacks(int32_t id);      // nothing when that subtitle is hidden
  static void CallDestroyCallbacks(int32_t id);
  void OpenSequence(int32_t id);                    // begin callbacks when the first sequence opens
  void CloseSequence(int32_t id);                   // end callbacks when the last open sequence closes

  static Callbacks& GetCreateCallbacks();
  static Callbacks& GetDestroyCallbacks();
  static Callbacks& GetBeginSequenceCallbacks();
  static Callbacks& GetEndSequenceCallbacks();

  static LinkedList<Subtitle, 0> sList;             // every live subtitle, in creation order
  static int32_t sNextID;                           // the next id candidate; 1 at start
  static Set<String> sOpenSequences;                // names of the sequences now open
  static const String sDialogInstanceKey;           // "dialog_instance"

  // Members, in declaration order.
  WeakPtr<Agent> mpDisplayAgent;                    // the agent showing the line, or none
  Ptr<PlaybackController> mpController;             // set while displaying
  HandleLock<LanguageResource> mhLanguageResource;  // the line when it is a LanguageResource
  HandleLock<LanguageRes> mhLanguageRes;            // the line when it is a LanguageRes
  int32_t mSubtitleID = 0;
  int32_t mDlgInstanceID = -1;                      // the dialog instance playing the line; -1 none
  bool mbAdvanceToEnd = false;                      // skip to the end at the next Update
  String mSequenceName;                             // the chore's name; empty for timed text
  uint32_t mFlags = 0;                              // eSubtitleFlag_ bits
  float mLastContribution = 0.0f;                   // the contribution the last Update saw; 0 when not showing

 private:
  // Marks the subtitle gone for the code that called out while it ran.
  struct LifeGuard;

  static LifeGuard* sLifeGuards;  // innermost running guard of any subtitle, or null
};

// Attaches an agent's text render object to a controller (null detaches): the
// first RenderObject_Text of the agent's node with the empty name. Nothing
// happens when the agent has none.
void SetSubtitleTextObjectController(Agent* agent, const Ptr<PlaybackController>& controller);

template <> struct MetaTypeName<Subtitle> { static constexpr MetaName kName{"Subtitle"}; };
// Members mpController, mhLanguageResource, mhLanguageRes; the object
// operations are the class's own.
template <> struct MetaBuilder<Subtitle> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
