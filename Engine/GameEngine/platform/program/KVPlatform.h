// KVPlatform: the engine's one door to the operating system and to outside
// platform services (device and user identity, registry-style settings,
// achievements and statistics, URLs, the user's data folders, the folders that
// hold the game's data, fatal errors, and a few start-up and per-frame hooks).
//
// Every operation of the base class answers a harmless default, so a platform
// replaces only what it has; this program makes a Platform_Linux. The class
// also carries platform-independent state: the platform-type table, the
// language-index names and the save-game settings read from "platform.prop".
//
// Ownership: KVPlatform::Create makes the one instance (from the main heap) and
// KVPlatform::Destroy deletes it; KVPlatform::Get answers it, null before
// Create and after Destroy. The class has no instance fields; its settings are
// class-wide and outlive the instance.
// Threads: main thread only; nothing here locks.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "platform/base/PlatformType.h"
#include "resources/ResourceConcreteLocation.h"

struct lua_State;
class R7Texture;
class ScriptObject;
// Script objects are counted; the hook lives with the script objects.
int PtrRefCountHook(ScriptObject* object, int delta);  // answers the old count

// One row of the platform-type table.
struct PlatformTypeEntry {
  const char* mName;    // "None" .. "XBOne"
  Symbol mSymbol;       // Symbol of the name
  int32_t mValue;       // ePlatform value
};

// FatalError codes.
enum eFatalError : int32_t {
  eFatalError_Graphics = 1,   // the graphics device failed to start
  eFatalError_Audio = 2,      // the audio hardware failed to start
  eFatalError_GameData = 3,   // the game data failed to load
};

class KVPlatform {
 public:
  static constexpr int32_t kLanguageCount = 10;            // language indices 0..9
  static constexpr int32_t kPlatformTypeCount = ePlatform_Count;

  // The device record; callers set the count to 1 and the texts empty first.
  struct DeviceInfo {
    uint32_t mProcessorCount = 1;   // logical processors
    String mDeviceType;             // kind of device
    String mDeviceModel;            // model of device
    String mDeviceName;             // the machine's name
  };

  // What the platform asks of the engine. The engine fills it at start-up;
  // a member left null answers its default (noted per member).
  struct EngineHooks {
    String (*mGetExecutablePath)() = nullptr;   // null: the running program's file
    String (*mGetVersionString)() = nullptr;    // null: empty
    void (*mRequestRestart)() = nullptr;        // null: nothing
    bool (*mIsRestartRequested)() = nullptr;    // null: false
  };

  KVPlatform();                                 // sets the constructor's save-game values
  // Numbered 70 with the other operations, but declared first: a virtual
  // destructor takes its table slot where it is declared. Nothing calls a
  // slot by its number.
  virtual ~KVPlatform();                        // 70

  // --- The one instance ----------------------------------------------------
  static void Create();                         // a Platform_Linux when none exists; else nothing
  static void Destroy();                        // deletes it; clears the per-language texts and file name
  static KVPlatform* Get();                     // the instance or null
  static void SetEngineHooks(const EngineHooks& hooks);  // the engine's answers (see EngineHooks)
  static const EngineHooks& GetEngineHooks();

  // --- Virtual operations, in slot order -------------------------------------
  virtual void GetDeviceInfo(DeviceInfo& info);                           // 1  default: unchanged
  virtual bool IsConnectedToInternet();                                   // 2  false
  virtual void RequestSignIn(bool flag, Ptr<ScriptObject> waitingThread); // 3  releases the thread
  virtual bool IsUserSpaceAvailable();                                    // 4  true
  virtual bool IsUserSignedIn();                                          // 5  true
  virtual void OpenURL(const String& url);                                // 6  nothing
  virtual void Unnamed7(int32_t, int32_t, int32_t, int32_t);              // 7  nothing; no caller
  virtual bool Unnamed8();                                                // 8  true; no caller
  virtual void Unnamed9(int32_t, int32_t);                                // 9  nothing; no caller
  virtual void RequestRestart();                                          // 10 nothing
  virtual void Unnamed11();                                               // 11 nothing; no caller
  virtual void Shutdown();                                                // 12 nothing
  virtual void Update();                                                  // 13 nothing (once per loop)
  virtual void LoadingTick();                                             // 14 nothing (during long loads)
  virtual String GetMachineID();                                          // 15 empty
  virtual bool IsAgeRestricted();                                         // 16 false
  virtual String GetPlatformName();                                       // 17 "PC"
  virtual String GetRegion();                                             // 18 empty
  virtual String GetUserID();                                             // 19 empty
  virtual String GetApplicationVersion();                                 // 20 empty
  virtual void FatalError(int32_t code);                                  // 21 returns; platforms never return
  virtual bool IsTimeSuspended();                                         // 22 false
  virtual String GetOSString();                                           // 23 empty
  virtual String GetCPUString();                                          // 24 empty
  virtual String GetGPUString();                                          // 25 empty
  virtual String GetNotificationID();                                     // 26 empty
  virtual void Unnamed27();                                               // 27 nothing; no caller
  virtual int32_t GetSystemLanguage();                                    // 28 0
  virtual String GetSystemLanguageName();                                 // 29 name of GetSystemLanguage
  virtual bool VerifyAccess();                                            // 30 true
  virtual bool IsRunningFromPack();                                       // 31 true
  virtual bool IsDebuggerAttached();                                      // 32 false
  virtual bool HasJoystick();                                             // 33 true
  virtual bool Unnamed34();                                               // 34 false; no caller
  virtual bool IsKeyPressed(int32_t inputCode);                           // 35 false
  virtual bool SetRegistryInt(const String& section, const String& name, int32_t value);          // 36 false
  virtual bool SetRegistryValue(const String& section, const String& name, const String& value);  // 37 false
  virtual bool GetRegistryValue(const String& section, const String& name, String& value);        // 38 false
  virtual void UnlockAchievement(const String& id);                       // 39 nothing
  virtual bool SetStat(const String& name, int32_t value);                // 40 false
  virtual bool SetStat(const String& name, float value);                  // 41 false
  virtual bool GetStat(const String& name, int32_t& value);               // 42 false
  virtual bool GetStat(const String& name, float& value);                 // 43 false
  virtual void ResetStatsAndAchievements(bool achievementsToo);           // 44 nothing
  virtual void GetAchievements(Ptr<ScriptObject> waitingThread, DCArray<String>* ids);  // 45 pushes nil; releases
  virtual void StartExternalPlatforms();                                  // 46 nothing
  virtual void OpenAccountPickerUI(Ptr<ScriptObject> waitingThread);      // 47 releases the thread
  virtual void OpenHelpUI();                                              // 48 nothing
  virtual void OpenAchievementUI();                                       // 49 nothing
  virtual void SetPlayerSessionActive(bool active);                       // 50 nothing
  virtual void SetPlayerSessionPaused(bool paused);                       // 51 nothing
  virtual void ReportProgress(float progress);                            // 52 nothing
  virtual void ReportEpisodesCompleted(int32_t count);                    // 53 nothing
  virtual void ReportIncrementChoiceMade();                               // 54 nothing
  virtual void ReportIncrementTimesDied();                                // 55 nothing
  virtual void SetRichPresence(const String& key, const String& value);   // 56 nothing
  virtual void Unnamed57(int32_t);                                        // 57 nothing; no caller
  virtual void NotifyStreamingLoad();                                     // 58 nothing
  virtual void Unnamed59();                                               // 59 nothing; no caller
  virtual void CollectDataDirectories();                                  // 60 nothing
  virtual void* GetCloudUserSpace();                                      // 61 null
  virtual void* Unnamed62();                                              // 62 null; no caller
  virtual void CreateUserLocation(Ptr<ResourceConcreteLocation>& out, const Symbol& name,
                                  const String& folderName);              // 63 out = null
  virtual String GetUserDataPath(const String& folderName);               // 64 empty
  virtual void CreateTempLocation(Ptr<ResourceConcreteLocation>& out, const Symbol& name,
                                  const String& folderName);              // 65 out = null
  virtual uint64_t GetFreeDiskSpace();                                    // 66 0
  virtual void CreateDiskCacheLocation(Ptr<ResourceConcreteLocation>& out, const Symbol& name,
                                       const String& folderName);         // 67 out = null
  virtual bool IsDiscBootGame();                                          // 68 false
  virtual bool Unnamed69(int32_t);                                        // 69 false; no caller
  virtual void ApplyPlatformSettings(Handle<PropertySet>& settings);      // 71 nothing

  // --- Platform settings ("platform.prop") -----------------------------------
  void LoadPlatformSettings();                  // reads "platform.prop", then ApplyPlatformSettings
  static void ReleasePlatformSettings();        // clears the reset-texture handle

  // --- Tables ---------------------------------------------------------------
  static int32_t GetPlatformType();                         // always ePlatform_PC
  static const char* GetPlatformTypeName(int32_t type);     // "Unknown" outside 0..12
  static const PlatformTypeEntry* GetPlatformTypeTable();   // the 13 rows in value order
  static String GetLanguageName(int32_t index);             // "english" outside 0..9

  // --- Helpers for the operations -------------------------------------------------
  // A web address any platform may open: "http://" or "https://" (scheme in
  // any case), something after it, and only the characters a URL is made of
  // (no spaces, controls, quotes, angle brackets, backslashes, pipes, braces,
  // backquotes or bytes above 0x7E).
  static bool IsOpenableURL(const String& url);
  // The Lua state of the script that called into the platform: the running
  // script thread's, else the main state; null without scripting. The
  // operations that answer on the script's stack (GetAchievements) push there.
  static lua_State* GetCallingScriptState();

  // --- Save-game settings (class-wide) ---------------------------------------
  static String sSaveGameFileName;                          // "Save Game File"
  static String sSaveGameIcon;                              // "Save Game Icon"
  static String sSaveGameTitle[kLanguageCount];             // "Save Game Title[ <language>]"
  static String sSaveGameSubtitle[kLanguageCount];          // "Save Game Subtitle[ <language>]"
  static String sSaveGameDescription[kLanguageCount];       // "Save Game Description[ <language>]"
  static int32_t sSaveGameSize;                             // "Save Game Size" in bytes
  static bool sbRequireSignIn;                              // "Require Sign In"
  static Handle<R7Texture> sResetTexture;                   // "Reset Texture"

 private:
  static KVPlatform* spInstance;
  static EngineHooks sEngineHooks;
};

// The engine's input codes are the desktop's virtual-key numbers; these two
// translate between them (mouse buttons are 768..770 as input codes).
int32_t VirtualKeyToInputCode(int32_t virtualKey);
int32_t InputCodeToVirtualKey(int32_t inputCode);
