// ProgramServices: what the layers below the program ask of it, held apart
// from the program so that they need not include it: the preferences set and
// the variables its callbacks feed, the render-skip counter, the game name,
// the program path, the script callbacks for shutdown and suspend, the
// platform object's answers the low services need, the feature level, the
// render switch, the game window and cursor answers the scene and render
// layers need, and the writer of other subsystems' ".prop" files.
//
// The program hands over its preferences and their saver at start-up and
// takes them back at shutdown, and clears the shutdown callback there; the
// game name, the program path and the feature level keep their values across
// a restart. The program's own API (GameEngine) forwards to the same state.
// Before start-up every question has a plain answer: no preferences (beyond
// a set a tool registered under "prefs.prop"), nothing saved, an empty name,
// path or callback; after shutdown the preferences, their saver and the
// shutdown callback are gone again.
//
// Ownership: the state is process-wide; the preferences set belongs to the
// object cache; the suspend callback is shared with its last registrar.
// Threads: the render-skip counter may be raised and read from any thread;
// everything else is main thread only.
// Includes nothing above resources/.
#pragma once

#include <cstdint>
#include <memory>

#include "core/String.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "resources/ResourceConcreteLocation.h"

class LuaReference;

class ProgramServices {
 public:
  static constexpr uint32_t kGameNameSize = 512;               // bytes of the game-name buffer

  // --- Preferences ----------------------------------------------------------------------------
  using PreferenceSaver = bool (*)();
  static Handle<PropertySet> GetPreferences();                 // the program's set; else the set named "prefs.prop"
  static void SetPreferences(const Handle<PropertySet>& set, PreferenceSaver saver);  // the program; null at shutdown
  static bool SavePreferences();                               // the program's saver; false while there is none
  static float GetPrefTimedTextMinSeconds();                   // 1.0 by default
  static float GetPrefTimedTextSecondsPerLetter();             // 0.075 by default

  // The engine variables the preference callbacks feed (read by the sound
  // mixer, the script object layer, the chores and the language layers).
  struct PreferenceValues {
    float mVolumeMaster = 1.0f, mVolumeVoice = 1.0f, mVolumeSound = 1.0f, mVolumeMusic = 1.0f, mVolumeAmbient = 1.0f;
    bool mbMuteVoices = false;
    float mMixMaster = 1.0f, mMixVoice = 1.0f, mMixSound = 1.0f, mMixMusic = 1.0f, mMixAmbient = 1.0f;
    bool mbChoreGroupFilterIncludesNonskeleton = false;
    bool mbUseAgentMetatables = false;
    String mGameLanguageDatabase;
    String mGameLanguage;
  };
  static PreferenceValues& GetPreferenceValues();

  // --- Render skip counter ----------------------------------------------------------------------
  static void RaiseRenderSkipCount(int32_t count);             // at least `count` present-only frames; never lowers it
  static int32_t GetRenderSkipCount();
  static bool TakeRenderSkipFrame();                           // uses one skipped frame; false when none is due
  static void ClearRenderSkipCount();                          // a frame was drawn

  // --- Names and paths ----------------------------------------------------------------------------
  static void SetGameName(const char* name);                   // at most 511 bytes, cut at a character boundary
  static const char* GetGameName();                            // empty until set; kept across a restart
  static void SetExecutablePath(const char* path);             // UTF-8; set once by the entry
  static const char* GetExecutablePath();                      // empty until set

  // --- Script callbacks ----------------------------------------------------------------------------
  static void RegisterShutdownCallback(const char* functionName);  // the global Lua function called at shutdown
  static const char* GetShutdownCallback();                    // empty when none
  // The suspend callback is called with true on pause and false on resume. A
  // registration replaces the one before; the reference shared here is the
  // program's own, so the program sees every registration.
  static void RegisterSuspendCallback(std::shared_ptr<LuaReference> callback);
  static LuaReference* GetSuspendCallback();                   // null until one is registered

  // --- The platform object's answers ---------------------------------------------------------------
  // Installed by the platform object while it exists (KVPlatform::Create to
  // Destroy); a null member means there is no platform to ask.
  struct PlatformQueries {
    int32_t (*mGetProcessorCount)() = nullptr;                 // logical processors, at least 1
    bool (*mIsTimeSuspended)() = nullptr;                      // whether game time stands still
    void (*mFatalError)(int32_t code) = nullptr;               // the fatal message of the code, then the end
    void (*mPumpMessages)() = nullptr;                         // processes the pending window messages
  };
  static void SetPlatformQueries(const PlatformQueries& queries);
  static const PlatformQueries& GetPlatformQueries();

  // --- The script layer's questions ----------------------------------------------------------------
  // What the engine-wide script functions and the script manager ask of the
  // program: filled when the program starts, cleared at its shutdown. A null
  // member means there is no program to ask; the caller then answers as it
  // does without one (an empty text, false, 0, or nothing done).
  struct ScriptQueries {
    const char* (*mGetProjectName)() = nullptr;                // the "Project Name" preference
    bool (*mIsRunningFromCommandLine)() = nullptr;
    bool (*mIsSteamRunning)() = nullptr;
    uint32_t (*mGetResetCode)() = nullptr;                     // the whole reset word
    void (*mSetResetFlags)(uint32_t bits, bool replace) = nullptr;
    void (*mSetResetUserBit)(int32_t index, bool on) = nullptr;
    bool (*mGetResetUserBit)(int32_t index) = nullptr;
    void (*mRequestRestart)() = nullptr;                       // the current run ends, the engine starts again
    void (*mRequestPlatformRestart)() = nullptr;               // the platform object's restart
    void (*mPostQuitMessage)(int32_t code) = nullptr;
    void (*mSetPostUpdateEnabled)(bool enabled) = nullptr;     // "EnginePostUpdate" each frame
    String (*mGetModulePath)() = nullptr;                      // the program file's path
    // The game window: false (and nothing done) while there is none.
    bool (*mGetWindowRect)(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) = nullptr;
    void (*mRestoreWindowPosition)() = nullptr;
    void (*mQueueMouseClick)() = nullptr;                      // a left press and release at the pointer
    // The platform object's answers; empty or false without the object.
    String (*mGetSystemLanguageName)() = nullptr;
    bool (*mIsKeyPressed)(int32_t inputCode) = nullptr;
    String (*mGetUserDataPath)(const String& folderName) = nullptr;
    bool (*mGetRegistryValue)(const String& section, const String& name, String& value) = nullptr;
    bool (*mSetRegistryValue)(const String& section, const String& name, const String& value) = nullptr;
    // Let go of what the input mappers and the cursors hold of a Lua state
    // that is closing.
    void (*mReleaseInputHandlers)() = nullptr;
    void (*mClearRolloverCallbacks)() = nullptr;
  };
  static void SetScriptQueries(const ScriptQueries& queries);
  static const ScriptQueries& GetScriptQueries();

  // --- For the scene and render layers: the render switch, the game window, the cursors ------------
  static void SetRenderingEnabled(bool enabled);               // false: the render step draws nothing
  static bool IsRenderingEnabled();                            // true at start
  // The frame's render step, run at once by the script function Render. The
  // program hands it over at start-up and takes it back at shutdown.
  using RenderStep = bool (*)();
  static void SetRenderStep(RenderStep step);
  static bool RunRenderStep();                                 // true when a frame was drawn; false without a step

  // Installed by the first game window made. Each answer asks the window
  // that is current when it is called, so without one (none made yet, or
  // closed or destroyed) the answers are those of no window.
  struct WindowQueries {
    bool (*mHasWindow)() = nullptr;                            // a current game window
    bool (*mHasEngineWindow)() = nullptr;                      // the engine's own window (kept across a restart)
    void (*mGetClientSize)(int32_t& width, int32_t& height) = nullptr;
    void (*mSetStyle)(bool fullscreen) = nullptr;
    void (*mRestore)(int32_t clientWidth, int32_t clientHeight) = nullptr;
    void (*mRenderOverlay)(void* renderView) = nullptr;
    void (*mRaise)() = nullptr;
  };
  static void SetWindowQueries(const WindowQueries& queries);
  static bool HasGameWindow();                                 // a current game window
  static bool HasEngineGameWindow();                           // the engine has made its window
  static void GetGameWindowClientSize(int32_t& width, int32_t& height);  // (0, 0) without a window
  // The window's look for the display mode: bordered, or borderless over
  // the whole display. Nothing without a window.
  static void SetGameWindowStyle(bool fullscreen);
  // The position kept in the preferences, then the client size. Nothing
  // without a window.
  static void RestoreGameWindow(int32_t clientWidth, int32_t clientHeight);
  // Brings a shown window to the front with the input focus. Nothing without one.
  static void RaiseGameWindow();
  // The window's message mode draws into the frame's whole-window view (a
  // RenderView*): in play mode, the cursors. Nothing without a window.
  static void RenderGameWindowOverlay(void* renderView);

  // Installed when the program's cursor list comes into being; each answer
  // reads the list as it is then. Cursor indices not in the list are
  // ignored.
  struct CursorQueries {
    int32_t (*mGetCount)() = nullptr;
    void (*mGetPosition)(int32_t index, int32_t& x, int32_t& y) = nullptr;
    void (*mSetRolloverCallback)(int32_t index, bool rolledOn, const String& function) = nullptr;
    void (*mResetRollovers)() = nullptr;
  };
  static void SetCursorQueries(const CursorQueries& queries);
  static int32_t GetCursorCount();                             // 0 without cursors
  static void GetCursorPosition(int32_t index, int32_t& x, int32_t& y);  // window pixels; (0, 0) for no such cursor
  // The Lua function a cursor calls when it rolls onto (rolledOn) or off an agent.
  static void SetCursorRolloverCallback(int32_t index, bool rolledOn, const String& function);
  // The input mapper's and every cursor's rolled-over agent are forgotten,
  // without their roll-off.
  static void ResetRollovers();
};

// Writes a subsystem's own ".prop" file into a location: merged into the
// file when it exists (written only when something changed), else a new
// file; the file is left read-only. False when nothing could be written.
bool WritePropertySetToLocation(const Ptr<ResourceConcreteLocation>& location, const String& name, PropertySet& set);
// Writes `set` as a new file `name` in `location`; an older file is replaced
// only when the new one is complete.
bool WriteNewPropertySetFile(ResourceConcreteLocation& location, const String& name, PropertySet& set);
// The engine's feature level: 4 from start-up (0 before). Keys of later
// levels (the camera's "Exclude Agents") are bound only above level 1.
int32_t GetFeatureLevel();
void SetFeatureLevel(int32_t level);
