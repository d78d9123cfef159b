// Platform_Linux: this program's platform, KVPlatform over the Linux system
// and the stand-ins under Engine/Shims. It answers device and user identity,
// the machine identifier, the per-user settings store, the user's data folder
// and the resource locations over it, the folders that hold the game's data,
// the system language, fatal errors, web addresses and the state of keys.
// Achievements, statistics, rich presence, the overlay and the outside
// platform's user go through SteamIntegration while that platform runs.
//
// Ownership: made and deleted by KVPlatform::Create and KVPlatform::Destroy;
// it keeps one reference to the user location it made.
// Threads: main thread only.
#pragma once

#include <string>

#include "platform/program/KVPlatform.h"
#include "resources/ResourceDirectory.h"

class Platform_Linux : public KVPlatform {
 public:
  static constexpr int32_t kMaxDataDirectoryDepth = 8;     // levels collected below the data folder
  static constexpr uint32_t kRegistryWriteUnits = 259;     // longest value written, in UTF-16 units
  static constexpr uint32_t kRegistryReadBytes = 1024;     // read buffer, terminator included

  Platform_Linux();
  ~Platform_Linux() override;                               // shuts the outside platform down unless restarting

  void GetDeviceInfo(DeviceInfo& info) override;            // processors, "PC", "PC", host name
  bool IsConnectedToInternet() override;                    // a default route leaves by a network device (sends nothing)
  void OpenURL(const String& url) override;                 // web addresses only: the overlay, else the desktop
  void RequestRestart() override;                           // the engine's restart request
  String GetMachineID() override;                           // CRC-32 of the serials; "0" without any
  String GetPlatformName() override;                        // "PC", "PC-steam" while the outside platform runs
  String GetRegion() override;                              // "-1"
  String GetUserID() override;                              // the outside platform's user, else "login" of "Launcher"
  String GetApplicationVersion() override;                  // the engine's version text
  void FatalError(int32_t code) override;                   // two boxes, then exit 1; never returns
  String GetOSString() override;                            // distribution, release, width
  String GetCPUString() override;                           // the processor's model name
  String GetGPUString() override;                           // empty: no adapter record here
  int32_t GetSystemLanguage() override;                     // from LANG
  String GetSystemLanguageName() override;                  // registry "Language" wins
  bool VerifyAccess() override;                             // true: no access control here
  bool IsRunningFromPack() override;                        // false
  bool IsDebuggerAttached() override;                       // a tracer is attached
  bool HasJoystick() override;                              // a controller was chosen at start-up
  bool IsKeyPressed(int32_t inputCode) override;            // the game window's key is down (or was pressed)
  bool SetRegistryInt(const String& section, const String& name, int32_t value) override;
  bool SetRegistryValue(const String& section, const String& name, const String& value) override;
  bool GetRegistryValue(const String& section, const String& name, String& value) override;
  void UnlockAchievement(const String& id) override;
  bool SetStat(const String& name, int32_t value) override;
  bool SetStat(const String& name, float value) override;
  bool GetStat(const String& name, int32_t& value) override;
  bool GetStat(const String& name, float& value) override;
  void ResetStatsAndAchievements(bool achievementsToo) override;
  void GetAchievements(Ptr<ScriptObject> waitingThread, DCArray<String>* ids) override;  // answers at once
  void StartExternalPlatforms() override;                   // asks for the outside platform (once)
  void OpenAchievementUI() override;
  void SetRichPresence(const String& key, const String& value) override;
  void CollectDataDirectories() override;                   // the data root and its subfolders, to the framer
  String GetDataRoot();                                     // "GameDataFolder" setting, else the program's folder
  void CreateUserLocation(Ptr<ResourceConcreteLocation>& out, const Symbol& name,
                          const String& folderName) override;
  String GetUserDataPath(const String& folderName) override;  // "<documents>/Kestrove Games/<game>/"
  void CreateTempLocation(Ptr<ResourceConcreteLocation>& out, const Symbol& name,
                          const String& folderName) override;

  // The text FatalError shows for a code.
  static String GetFatalErrorText(int32_t code);
  // The language index of a locale name such as "de_DE.UTF-8".
  static int32_t GetLanguageIndexOfLocale(const char* locale);
  // The machine identifier of a list of serial texts (board first).
  static String MakeMachineID(const char* const* serials, uint32_t count);
  // Whether the kernel's IPv4 or IPv6 route table (the texts of
  // /proc/net/route and /proc/net/ipv6_route) has a usable default route by a
  // device other than the loopback.
  static bool HasDefaultRoute(const std::string& ipv4Routes, const std::string& ipv6Routes);

 private:
  static String GetProgramPath();                           // the engine's executable path, else the system's
  String GetProgramFileName() const;                        // file name of the program, with extension

  ResourceConcreteLocation* mpUserLocation = nullptr;       // made by CreateUserLocation; not counted (the
                                                             // location list deletes it before the platform)
  String mUserDataPath;                                     // last GetUserDataPath answer
  bool mbRunningFromPack = false;                           // nothing sets it
};
