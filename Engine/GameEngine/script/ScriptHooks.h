// ScriptHooks: what the script runtime and the engine-wide script functions
// ask of the subsystems above the script layer: agents and their tables,
// the render device's window and viewport, the render thread, playback
// controllers, skeletons' look-at nodes, walk animators, the note
// categories and the runs of the dialog layer, and the subtitles and localised lines of
// the text layer.
//
// The script layer sits below all of them, so it never names their classes:
// the program fills these hooks when it starts those subsystems and clears
// them at shutdown. A null member means the subsystem is absent; every
// caller then gives the answer it gives without that subsystem (no agents,
// no window, no controllers: nil, 0, false, or nothing done).
//
// Ownership: process-wide plain data. Threads: main thread only.
#pragma once
#include <cstdint>

#include "core/Color.h"
#include "core/String.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"

struct lua_State;
struct BoundingBox;
class MetaClassDescription;
class PlaybackController;
class ScriptObject;

class ScriptHooks {
 public:
  // --- Agents -------------------------------------------------------------------------------
  struct Agents {
    MetaClassDescription* (*mGetAgentDescription)() = nullptr;         // the agent's type
    Handle<PropertySet> (*mGetAgentProperties)(void* agent) = nullptr;  // the agent's own set
    void (*mInstallAgentMetamethods)(lua_State* L) = nullptr;          // on the table at the top
    // The selection box of the agent an argument names, in its own frame;
    // null without the agent or its box.
    const BoundingBox* (*mFindSelectionBox)(lua_State* L, int index) = nullptr;
    // The world position of the look-at node of the agent an argument names;
    // false when the agent, its skeleton or its look-at key is missing.
    bool (*mGetLookAtPosition)(lua_State* L, int index, Vector3& out) = nullptr;
  };

  // --- Walk animators -------------------------------------------------------------------------
  // Each takes the agent from a script argument; a missing agent or walk
  // animator does nothing and answers false, null or 0.
  struct WalkAnimators {
    void (*mUseCurrentPriorities)() = nullptr;
    void (*mUsePrioritiesVer2)() = nullptr;
    bool (*mSetPrevPos)(lua_State* L, int index, const Vector3& position) = nullptr;
    // Empties the stack, then pushes the idle (or forward) controller's
    // table, nil for none.
    void (*mPushController)(lua_State* L, int index, bool forward) = nullptr;
    float (*mGetForwardAnimSpeed)(lua_State* L, int index) = nullptr;
  };

  // --- Playback controllers and animated values ---------------------------------------------
  struct Animation {
    void (*mDeleteReleased)() = nullptr;                               // controllers let go of
    // A thread waiting for a controller is woken when it reaches its end;
    // the wake is taken away again when the wait ends some other way.
    void (*mWakeAtEnd)(PlaybackController* controller, ScriptObject* thread) = nullptr;
    void (*mStopWakingAtEnd)(PlaybackController* controller, ScriptObject* thread) = nullptr;
    void (*mPush)(lua_State* L, PlaybackController* controller) = nullptr;  // its table, or nil
    // Gives a script enumeration's description the operations of animated
    // values; without them the enumeration still works as text.
    void (*mRegisterScriptEnumOperations)(MetaClassDescription& description) = nullptr;
    MetaClassDescription* (*mGetControllerDescription)() = nullptr;   // PlaybackController's
  };

  // --- Render device and thread -------------------------------------------------------------
  struct Screen {
    bool (*mIsWindowed)() = nullptr;
    void (*mToggleFullscreen)(bool storeAsPreference) = nullptr;
    void (*mGetWindowSize)(int32_t& width, int32_t& height) = nullptr;
    void (*mGetViewportOffset)(int32_t& x, int32_t& y) = nullptr;
    void (*mGetViewportSize)(int32_t& width, int32_t& height) = nullptr;
    void (*mFlushRenderThread)() = nullptr;                            // the frames queued so far are drawn
  };

  // --- Event logs ----------------------------------------------------------------------------
  struct EventLogs {
    bool (*mProcessUploads)(bool doNotStart) = nullptr;               // send the logs' pending files
  };

  // --- Note categories -----------------------------------------------------------------------
  struct Notes {
    // Registers a note category unless one of the name (ignoring case)
    // exists or the registry is full.
    void (*mAddCategory)(const String& name, const Color& color) = nullptr;
  };

  // --- Subtitles ----------------------------------------------------------------------------
  // What the script manager's shutdown does to the playing lines' subtitles:
  // every display ends first (its destroy callbacks may still run scripts),
  // and the four subtitle callback lists let go of their script functions
  // before the state closes.
  struct Subtitles {
    void (*mEndAllDisplays)() = nullptr;
    void (*mClearCallbacks)() = nullptr;
  };

  // --- Dialog runs ---------------------------------------------------------------------------------
  // A script thread waiting for a node-dialog run: the run wakes the thread
  // when it goes away, however that happens. mAddRunWaiter answers false
  // (nothing registered) when no run has the id; mRemoveRunWaiter takes the
  // wake away again when the wait ends some other way.
  // The same for a legacy dialog instance, which wakes the thread when it
  // finishes. The script manager's shutdown forgets the legacy interface's
  // test function (mForgetLegacyTestFunction) before the state closes.
  struct Dialogs {
    bool (*mAddRunWaiter)(ScriptObject* thread, int32_t runID) = nullptr;
    void (*mRemoveRunWaiter)(ScriptObject* thread, int32_t runID) = nullptr;
    bool (*mAddLegacyWaiter)(ScriptObject* thread, int32_t instanceID) = nullptr;
    void (*mRemoveLegacyWaiter)(ScriptObject* thread, int32_t instanceID) = nullptr;
    void (*mForgetLegacyTestFunction)() = nullptr;
  };

  // --- Localised lines --------------------------------------------------------------------------
  struct Localization {
    // The text of the localised line of that id in the game language; empty
    // when no loaded language database has it.
    String (*mGetLineText)(int32_t lineId) = nullptr;
  };

  static Agents& GetAgents();
  static WalkAnimators& GetWalkAnimators();
  static Animation& GetAnimation();
  static Screen& GetScreen();
  static Notes& GetNotes();
  static Subtitles& GetSubtitles();
  static Localization& GetLocalization();
  static Dialogs& GetDialogs();
  static EventLogs& GetEventLogs();
  static void ClearAll();                                              // every hook null again
};
