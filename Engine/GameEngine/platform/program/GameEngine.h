// GameEngine: the engine's lifecycle (process entry, start-up, run, shutdown
// and restart in place), its frame, its preferences and the small process-wide
// state that survives a restart (start time, program path, pause state, reset
// code, game name, the game window).
//
// GameEngine is a namespace of free functions and globals written as a class
// of static members. Start-up creates every service in a fixed order and
// shutdown destroys them in a fixed order; a restart requested during a run
// shuts the services down and starts them again without leaving the process,
// keeping the game window. Each named step of start-up, shutdown and the
// frame is reported to the step trace (EngineServiceHooks.h).
//
// Files: lifecycle (GameEngine.cpp), the frame and the application loop
// (GameLoop.cpp), the preferences (GamePreferences.cpp).
// Ownership: the engine owns every service it creates and the game window.
// Threads: main thread only; the flags are plain variables.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceConcreteLocation.h"

class GameWindow;
class LuaReference;

class GameEngine {
 public:
  static constexpr uint32_t kInitialResetCode = 0x10;
  static constexpr uint32_t kResetFieldMask = 0x70;            // bits a replacing write overwrites
  static constexpr uint32_t kGameNameSize = ProgramServices::kGameNameSize;  // bytes of the game-name buffer
  static constexpr uint32_t kProjectNameSize = 56;             // bytes of the project-name buffer
  static constexpr int32_t kResumeRenderSkip = 4;              // present-only frames after a resume

  // --- Entry and outer loop -----------------------------------------------------------------
  [[noreturn]] static void Main(const char* commandLine);      // RunMain, then exit with its code
  static int32_t RunMain(const char* commandLine);             // initialise, run, shut down, restart; the exit code
  static bool Initialize(const char* commandLine);             // every service, in order; true
  static int32_t Run();                                        // one run of the window and the loop; 1: framework failed
  static void Shutdown();                                      // every service, in order; nothing when not initialised
  static bool IsInitialized();
  static void RequestRestart();                                // the current run ends, the engine starts again
  static bool IsRestartRequested();
  static void SetPaused(bool paused);                          // suspend callback, sound, resume bookkeeping
  static bool IsPaused();
  static void InitializeRenderSystem();                        // window, device, render thread (kept on restart)
  static bool IsRunningFromCommandLine();                      // a non-empty command line, during Initialize only
  static GameWindow* GetGameWindow();                          // the engine's window object, or null

  // --- Program identity ---------------------------------------------------------------------
  static void SetExecutablePath(const char* path);             // UTF-8; set once by the entry
  static const char* GetExecutablePath();                      // empty until set
  static String GetModulePath();                               // the program file's path
  static String GetVersionString();                            // "1.0.0.3" without a version record
  static String GetBuildBranch();                              // "default"
  static int64_t GetEngineStartTime();                         // seconds since 1970; 0 before the first start

  // --- Reset code ---------------------------------------------------------------------------
  static void SetResetFlags(uint32_t bits, bool replace);      // replace: bits | (word & ~0x70)
  static void SetResetUserBit(int32_t n, bool value);          // bit n + 8; n outside 0..7 ignored
  static bool GetResetUserBit(int32_t n);                      // false outside 0..7
  static uint32_t GetResetCode();                              // the whole word
  static bool NeedsReset() { return false; }

  // --- Game name and script callbacks ---------------------------------------------------------
  static void SetGameName(const char* name);                   // at most 511 bytes, cut at a character boundary
  static const char* GetGameName();                            // the buffer; empty at start
  static void RegisterShutdownCallback(const char* functionName);  // the global Lua function called at shutdown
  static void RegisterSuspendCallback(const LuaReference& callback);  // called with true on pause, false on resume
  static LuaReference& GetSuspendCallback();                   // empty when none

  // --- The frame (GameLoop.cpp) ---------------------------------------------------------------
  static bool Loop();                                          // one frame; false when the window is gone or hidden
  static void SetPostUpdateEnabled(bool enabled);              // "EnginePostUpdate" each frame
  static void RaiseRenderSkipCount(int32_t count);             // at least `count` present-only frames
  static int32_t GetRenderSkipCount();
  static void SetRenderingEnabled(bool enabled);               // false: the render step draws nothing
  static bool IsRenderingEnabled();                            // true at start

  // Password and text boxes (TextBoxes.cpp). A request is opened by the next
  // frame's render step; one request slot serves both kinds. Results: 0 while
  // requested or open, 1 closed with OK (the texts are copied out), 2 cancelled.
  static void RequestPasswordBox(const String& initialEmail, const String& prompt, bool confirm);
  static void RequestTextBox(const String& initialText, const String& prompt);
  static int32_t GetPasswordBoxResult(String* email, String* password, String* confirmation);
  static int32_t GetTextBoxResult(String* text);
  static void UpdateTextBoxes();                                // opens a requested box, polls the open one

  // What the frame handed the render thread, for the loop's callers and its tests.
  struct RenderCounters {
    int32_t mSubmittedFrames = 0;     // RenderThread::SubmitFrame (while paused)
    int32_t mIdleFrames = 0;          // RenderThread::SubmitIdleFrame (present-only frames)
    int32_t mDrawnFrames = 0;         // RenderSceneFrame
  };
  static RenderCounters& GetRenderCounters();

  // --- Preferences (GamePreferences.cpp) ------------------------------------------------------
  static Handle<PropertySet> GetPreferences();                 // the in-memory preferences
  static bool InitializeUserLocation();                        // "<User>/" from the project name
  static bool InitializeTempLocations();                       // "<Temp>/"; asks for "<DiskCache>/"
  static bool LoadPreferences();                               // "prefs.prop"; false without "<User>/"
  static bool LoadProjectProperties();                         // "project.prop" and "project_*.prop"
  // The engine's cipher and text hash keys from the preferences (the project
  // settings among them): "Engine Cipher Key" (any text but the empty one) and
  // "Script Hash Key" (64 lower-case hexadecimal characters); a key that is
  // absent or malformed leaves the built-in default. Re-keys the shared cipher
  // when its key changed. Nothing logs a key.
  static void ApplyEngineKeys();
  static void CreatePreferences();                             // the empty "kvcache:prefs.prop" set
  static void ConnectPreferences();                            // key callbacks and start-up keys
  static void UpdateSystemLanguage();                          // "System Language"
  static bool SavePreferences();                               // starts the asynchronous save; false when none
  static bool SavePropertySetAsync(const String& name, const Handle<PropertySet>& set);
  static bool WaitForPendingSaves(uint32_t timeoutMs);         // true when every pending save finished
  static void CancelPendingSaves();                            // waits (bounded), then cancels what is left
  static int32_t GetPendingSaveCount();
  static const char* GetProjectName();                         // "Project Name" in a 56-byte buffer
  static float GetPrefTimedTextMinSeconds();                   // 1.0 by default
  static float GetPrefTimedTextSecondsPerLetter();             // 0.075 by default
  static bool GetPrefSQLUseOnlyLocalDatabase();
  static bool IsSQLConnected() { return false; }
  static bool GetChoreAgentGroupFilterIncludesNonskeleton();
  // The bottom scene's scene-agent audio levels (the last level without one).
  static float GetSceneAudioVoice();
  static float GetSceneAudioSFX();
  static float GetSceneAudioAmbient();
  static float GetSceneAudioMusic();

  // The engine variables the preference callbacks feed (kept with the
  // program's services, which the layers below read them from).
  using PreferenceValues = ProgramServices::PreferenceValues;
  static PreferenceValues& GetPreferenceValues();
  // Every call of a preference key callback reports the key's name here
  // (tests follow the order); null stops it.
  using PreferenceCallbackObserver = void (*)(const char* key);
  static void SetPreferenceCallbackObserver(PreferenceCallbackObserver observer);

 private:
  friend class Application;
  static void ReleasePreferences();                            // clears the preferences handle
};

bool Rendering();                                              // the frame's render step; true when a frame was drawn
// WritePropertySetToLocation and the feature level: ProgramServices.h.
void InstallCrashHandler();                                    // the crash report for this build; before any thread starts
