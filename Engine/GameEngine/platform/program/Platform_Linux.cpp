// Platform_Linux: the platform's answers over the Linux system.
#include "platform/program/Platform_Linux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "MachineId/MachineId.h"
#include "MessageBox/MessageBox.h"
#include "Registry/Registry.h"
#include "Shell/Shell.h"
#include "SystemInfo/SystemInfo.h"
#include "containers/Set.h"
#include "core/Crc.h"
#include "core/Utf.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputDevices.h"
#include "platform/base/PlatformFolders.h"
#include "platform/program/SteamIntegration.h"
#include "platform/program/SystemDescription.h"
#include "resources/ResourceFramer.h"

namespace {

const char kRegistryRoot[] = "Kestrove Games";

uint32_t Utf16Units(const String& text) { return Utf8ToUtf16(text.c_str(), text.size(), nullptr, 0); }

bool IsRestartRequested() {
  const auto hook = KVPlatform::GetEngineHooks().mIsRestartRequested;
  return hook != nullptr && hook();
}

}  // namespace

Platform_Linux::Platform_Linux() = default;

Platform_Linux::~Platform_Linux() {
  // A restart keeps the outside platform running across the new engine.
  if (!IsRestartRequested()) SteamIntegration::Shutdown();
  mUserDataPath.Clear();
  mpUserLocation = nullptr;
}

// --- Device and identity ------------------------------------------------------------------

void Platform_Linux::GetDeviceInfo(DeviceInfo& info) {
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  info.mProcessorCount = processors > 0 ? static_cast<uint32_t>(processors) : 1u;
  info.mDeviceType = "PC";
  info.mDeviceModel = "PC";
  char name[1024] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) name[0] = '\0';
  info.mDeviceName = name;
}

bool Platform_Linux::IsConnectedToInternet() {
  // Asked of the kernel's routing tables, not of the network: no packet is
  // sent, and the answer never waits for a server that does not answer.
  auto read = [](const char* path) {
    std::string text;
    if (FILE* file = std::fopen(path, "r")) {
      char block[4096];
      for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, n);
      std::fclose(file);
    }
    return text;
  };
  return HasDefaultRoute(read("/proc/net/route"), read("/proc/net/ipv6_route"));
}

bool Platform_Linux::HasDefaultRoute(const std::string& ipv4Routes, const std::string& ipv6Routes) {
  constexpr unsigned long kRouteUp = 0x0001;
  constexpr unsigned long kRouteReject = 0x0200;
  auto usable = [](const char* device, unsigned long flags) {
    return std::strcmp(device, "lo") != 0 && (flags & kRouteUp) != 0 && (flags & kRouteReject) == 0;
  };
  // "Iface Destination Gateway Flags ..." after a heading line; hex fields.
  size_t start = ipv4Routes.find('\n');
  while (start != std::string::npos && start + 1 < ipv4Routes.size()) {
    const size_t end = ipv4Routes.find('\n', start + 1);
    const std::string line = ipv4Routes.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    char device[64] = {};
    char destination[16] = {};
    char gateway[16] = {};
    unsigned long flags = 0;
    if (std::sscanf(line.c_str(), "%63s %15s %15s %lx", device, destination, gateway, &flags) == 4 &&
        std::strcmp(destination, "00000000") == 0 && usable(device, flags))
      return true;
    start = end;
  }
  // "destination prefix-length source prefix-length next-hop metric
  // references uses flags device", no heading.
  size_t at = 0;
  while (at < ipv6Routes.size()) {
    const size_t end = ipv6Routes.find('\n', at);
    const std::string line = ipv6Routes.substr(at, end == std::string::npos ? std::string::npos : end - at);
    char destination[40] = {};
    unsigned prefix = 1;
    unsigned long flags = 0;
    char device[64] = {};
    if (std::sscanf(line.c_str(), "%39s %x %*s %*s %*s %*s %*s %*s %lx %63s", destination, &prefix, &flags, device) ==
            4 &&
        prefix == 0 && std::strspn(destination, "0") == 32 && usable(device, flags))
      return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

void Platform_Linux::OpenURL(const String& url) {
  // Only web pages are opened: anything else could start a program or open a
  // local file for whoever controls the address (a script, downloaded data).
  if (!IsOpenableURL(url)) return;
  if (SteamIntegration::OpenURLInOverlay(url)) return;
  ShellOpenAddress(std::string(url.c_str()));
}

void Platform_Linux::RequestRestart() {
  if (GetEngineHooks().mRequestRestart != nullptr) GetEngineHooks().mRequestRestart();
}

String Platform_Linux::MakeMachineID(const char* const* serials, uint32_t count) {
  // Each serial counts as its UTF-16 bytes (little-endian, no terminator), as
  // the desktop's system-management strings are kept; one checksum runs on
  // over all of them.
  uint32_t checksum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t bytes = static_cast<uint32_t>(strlen(serials[i]));
    const uint32_t units = Utf8ToUtf16(serials[i], bytes, nullptr, 0);
    std::vector<char16_t> wide(units);
    Utf8ToUtf16(serials[i], bytes, wide.data(), units);
    std::vector<uint8_t> raw;
    raw.reserve(units * 2u);
    for (char16_t unit : wide) {
      raw.push_back(static_cast<uint8_t>(unit & 0xFF));
      raw.push_back(static_cast<uint8_t>(unit >> 8));
    }
    checksum = CRC32(checksum, raw.data(), static_cast<uint32_t>(raw.size()));
  }
  return String::Format("%u", checksum);
}

String Platform_Linux::GetMachineID() {
  const std::vector<std::string> serials = MachineIdReadSerials();
  std::vector<const char*> texts;
  for (const std::string& serial : serials) texts.push_back(serial.c_str());
  return MakeMachineID(texts.data(), static_cast<uint32_t>(texts.size()));
}

String Platform_Linux::GetPlatformName() {
  String name(GetPlatformTypeName(GetPlatformType()));
  if (SteamIntegration::IsRunning()) name += "-steam";
  return name;
}

String Platform_Linux::GetRegion() { return String("-1"); }

String Platform_Linux::GetUserID() {
  if (SteamIntegration::IsRunning())
    return String::Format("%llu", static_cast<unsigned long long>(SteamIntegration::GetSteamUserID()));
  String login;
  GetRegistryValue(String("Launcher"), String("login"), login);
  return login;
}

String Platform_Linux::GetApplicationVersion() {
  const auto hook = GetEngineHooks().mGetVersionString;
  return hook != nullptr ? hook() : String();
}

// --- Fatal errors -------------------------------------------------------------------------

String Platform_Linux::GetFatalErrorText(int32_t code) {
  switch (code) {
    case eFatalError_Graphics:
      return String(
          "Could not initialize Direct3D.\nMake sure you have current video drivers and\nclose any other "
          "applications that might be running.\nYou will need a video card that supports at least pixel shader "
          "version 1.2.\n");
    case eFatalError_Audio:
      return String(
          "Could not initialize Audio Hardware.\nMake sure you have current audio drivers and\nclose any other "
          "applications that might be running.\n");
    case eFatalError_GameData:
      return String(
          "Could not load game data!\nMake sure you are running the application from the\ndirectory it was "
          "installed to.\n");
    default: {
      char text[512];
      snprintf(text, sizeof(text), "Unknown error has occured: %d", code);
      return String(text);
    }
  }
}

void Platform_Linux::FatalError(int32_t code) {
  MessageBoxShow(GetFatalErrorText(code).c_str(), "Error");
  MessageBoxShow("Unfortunately, this error cannot be recovered.", "Error");
  _exit(1);  // the quick exit: no exit-time destructors run
}

// --- System description -------------------------------------------------------------------

String Platform_Linux::GetOSString() {
  const SystemInfoRecord record = SystemInfoRead();
  return FormatLinuxOSLine(String(record.mPrettyName.c_str()), String(record.mSystemName.c_str()),
                           String(record.mKernelRelease.c_str()), String(record.mMachine.c_str()));
}

String Platform_Linux::GetCPUString() { return String(SystemInfoRead().mCpuModel.c_str()); }

// This system keeps no assessed adapter record; the line is empty as it is on
// a desktop without one.
String Platform_Linux::GetGPUString() { return String(); }

// --- Language -----------------------------------------------------------------------------

int32_t Platform_Linux::GetLanguageIndexOfLocale(const char* locale) {
  if (locale == nullptr || strlen(locale) < 2) return 0;
  if (locale[2] != '\0' && locale[2] != '_' && locale[2] != '.' && locale[2] != '@') return 0;
  const char a = static_cast<char>(locale[0] | 0x20), b = static_cast<char>(locale[1] | 0x20);
  if (a == 'd' && b == 'e') return 3;
  if (a == 'e' && b == 's') return 4;
  if (a == 'f' && b == 'r') return 1;
  if (a == 'i' && b == 't') return 2;
  return 0;
}

int32_t Platform_Linux::GetSystemLanguage() { return GetLanguageIndexOfLocale(getenv("LANG")); }

String Platform_Linux::GetSystemLanguageName() {
  String name = GetLanguageName(GetSystemLanguage());
  GetRegistryValue(GetProgramFileName(), String("Language"), name);
  return name;
}

// --- Access, debugger, keys ---------------------------------------------------------------

bool Platform_Linux::VerifyAccess() { return true; }
bool Platform_Linux::IsRunningFromPack() { return mbRunningFromPack; }

bool Platform_Linux::IsDebuggerAttached() {
  FILE* status = fopen("/proc/self/status", "r");
  if (status == nullptr) return false;
  char line[256];
  bool attached = false;
  while (fgets(line, sizeof(line), status) != nullptr) {
    if (strncmp(line, "TracerPid:", 10) == 0) {
      attached = atoi(line + 10) != 0;
      break;
    }
  }
  fclose(status);
  return attached;
}

// A controller was chosen when the input devices started.
bool Platform_Linux::HasJoystick() { return DirectInputController::IsPresent(); }

// The game window keeps the keys' state; without a window no key is down.
bool Platform_Linux::IsKeyPressed(int32_t inputCode) {
  const int32_t key = InputCodeToVirtualKey(inputCode);
  GameWindow* window = GameWindow::GetCurrent();
  return key != 0 && window != nullptr && window->IsVirtualKeyDown(key);
}

// --- Per-user settings --------------------------------------------------------------------

bool Platform_Linux::SetRegistryInt(const String& section, const String& name, int32_t value) {
  return SetRegistryValue(section, name, String(static_cast<int>(value)));
}

// A value longer than the store takes is refused, not cut: a cut value would
// read back as something the caller never wrote.
bool Platform_Linux::SetRegistryValue(const String& section, const String& name, const String& value) {
  if (Utf16Units(value) > kRegistryWriteUnits) return false;
  return RegistryWrite(std::string(section.c_str(), section.size()), std::string(name.c_str(), name.size()),
                       std::string(value.c_str(), value.size()));
}

bool Platform_Linux::GetRegistryValue(const String& section, const String& name, String& value) {
  std::string text;
  if (!RegistryRead(std::string(section.c_str(), section.size()), std::string(name.c_str(), name.size()), text))
    return false;
  // The value and its terminator must fit the read buffer, as UTF-16.
  const String found(text.c_str());
  if ((Utf16Units(found) + 1u) * 2u > kRegistryReadBytes) return false;
  value = found;
  return true;
}

// --- The outside platform ------------------------------------------------------------------

void Platform_Linux::StartExternalPlatforms() {
  // The main thread is not pinned to the first processor here: on this system
  // every thread it starts later would inherit the pin.
  if (IsRestartRequested() || SteamIntegration::IsRequested()) return;
  SteamIntegration::Request();
}

void Platform_Linux::UnlockAchievement(const String& id) { SteamIntegration::UnlockAchievement(id); }
bool Platform_Linux::SetStat(const String& name, int32_t value) { return SteamIntegration::SetStat(name, value); }
bool Platform_Linux::SetStat(const String& name, float value) { return SteamIntegration::SetStat(name, value); }
bool Platform_Linux::GetStat(const String& name, int32_t& value) { return SteamIntegration::GetStat(name, value); }
bool Platform_Linux::GetStat(const String& name, float& value) { return SteamIntegration::GetStat(name, value); }

void Platform_Linux::ResetStatsAndAchievements(bool achievementsToo) {
  SteamIntegration::ResetStatsAndAchievements(achievementsToo);
}

void Platform_Linux::GetAchievements(Ptr<ScriptObject> waitingThread, DCArray<String>* ids) {
  if (ids != nullptr) SteamIntegration::FindOrAddAchievements(*ids);
  if (lua_State* L = GetCallingScriptState()) SteamIntegration::PushAchievements(L);
  waitingThread.Release();  // answered at once: the thread never sleeps
}

void Platform_Linux::OpenAchievementUI() { SteamIntegration::OpenAchievementUI(); }

void Platform_Linux::SetRichPresence(const String& key, const String& value) {
  SteamIntegration::SetRichPresence(key, value);
}

// --- Folders and locations ----------------------------------------------------------------

String Platform_Linux::GetProgramPath() {
  const auto hook = GetEngineHooks().mGetExecutablePath;
  return hook != nullptr ? hook() : PlatformGetExecutablePath();
}

String Platform_Linux::GetProgramFileName() const { return GetProgramPath().FileName(); }

// The game's data lies below the data root: the folder that the setting
// "GameDataFolder" of the program's section names (an absolute path), else
// the program's own folder. Never the working folder: its description
// scripts would run as code, and the working folder is wherever the program
// happened to be started from.
String Platform_Linux::GetDataRoot() {
  String root;
  String configured;
  const String program = GetProgramPath();
  if (GetRegistryValue(program.FileName(), String("GameDataFolder"), configured) && !configured.empty() &&
      configured[0] == '/')
    root = configured;
  else
    root = program.Path();
  if (root.empty()) return root;
  if (root[root.size() - 1] != '/') root += "/";
  return root;
}

void Platform_Linux::CollectDataDirectories() {
  ResourceFramer* framer = ResourceFramer::Get();
  if (framer == nullptr) return;
  const String root = GetDataRoot();
  if (root.empty() || root[0] != '/') return;
  ResourceDirectory* top = ResourceDirectory::GetOrCreate(root, false);
  if (top == nullptr) return;
  framer->AddPendingDirectory(top);

  // The whole tree below, level by level and at most kMaxDataDirectoryDepth
  // deep; listing uses lstat, so a link never leads out of the tree or round
  // in a loop.
  Set<String> paths;
  std::vector<ResourceDirectory*> level{top};
  for (int32_t depth = 0; depth < kMaxDataDirectoryDepth && !level.empty(); ++depth) {
    std::vector<ResourceDirectory*> next;
    for (ResourceDirectory* directory : level) {
      Set<String> subfolders;
      directory->GetSubdirectories(subfolders, nullptr);
      for (const String& subfolder : subfolders) {
        if (paths.find(subfolder) != paths.end()) continue;
        paths.insert(subfolder);
        if (ResourceDirectory* child = ResourceDirectory::GetOrCreate(subfolder, false)) next.push_back(child);
      }
    }
    level.swap(next);
  }
  for (const String& path : paths) framer->AddPendingDirectory(ResourceDirectory::GetOrCreate(path, false));
}

String Platform_Linux::GetUserDataPath(const String&) {
  String path = PlatformGetDocumentsFolder();
  if (path.empty() || path[path.size() - 1] != '/') path += "/";
  path += kRegistryRoot;
  path += "/";
  mkdir(path.c_str(), 0700);

  const String program = GetProgramPath();
  String folderName = program.FolderName();
  String configured;
  if (GetRegistryValue(program.FileName(), String("SaveGameFolderName"), configured)) folderName = configured;
  // One folder name only: a configured "../x" must not move the user's data
  // out of the vendor folder.
  path += PlatformMakeFolderName(folderName);
  if (path[path.size() - 1] != '/') path += "/";
  mUserDataPath = path;
  return path;
}

void Platform_Linux::CreateUserLocation(Ptr<ResourceConcreteLocation>& out, const Symbol& name,
                                        const String& folderName) {
  out = ResourceConcreteLocation_Directory::FindOrCreate(name, GetUserDataPath(folderName), true);
  mpUserLocation = out.get();
}

void Platform_Linux::CreateTempLocation(Ptr<ResourceConcreteLocation>& out, const Symbol& name,
                                        const String& folderName) {
  if (!mpUserLocation) {
    Ptr<ResourceConcreteLocation> user;
    // Made under its own name: under the temp location's name the player's
    // folder would be bound to "<Temp>/".
    CreateUserLocation(user, Symbol("<User>/"), folderName);
  }
  if (!mpUserLocation) {
    out = nullptr;
    return;
  }
  const String path = mUserDataPath + "Temp/";
  mkdir(path.c_str(), 0700);
  out = ResourceConcreteLocation_Directory::FindOrCreate(name, path, true);
}
