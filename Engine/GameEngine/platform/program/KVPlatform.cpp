// KVPlatform: the base class's defaults, the one instance, the tables and the
// save-game settings. The platform's own answers live in Platform_Linux.cpp.
#include "platform/program/KVPlatform.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "handles/HandleDescriptions.h"
#include "online/OnlineAccount.h"
#include "online/ServiceHeaders.h"
#include "platform/base/ProgramServices.h"
#include "platform/program/Application.h"
#include "platform/program/Platform_Linux.h"
#include "render/device/R7Texture.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"

// --- Class-wide state ---------------------------------------------------------------------

String KVPlatform::sSaveGameFileName("KVX");
String KVPlatform::sSaveGameIcon("icon.png");
// The three text arrays are indexed by language in the order of kLanguageNames; slot 0 is english
// and is read from the key without a language suffix.
String KVPlatform::sSaveGameTitle[kLanguageCount];
String KVPlatform::sSaveGameSubtitle[kLanguageCount];
String KVPlatform::sSaveGameDescription[kLanguageCount];
int32_t KVPlatform::sSaveGameSize = 0x300000;
bool KVPlatform::sbRequireSignIn = false;
Handle<R7Texture> KVPlatform::sResetTexture;
// Owned by Create and Destroy. It is null before the one and after the other, so the free
// functions below check Get() on every call.
KVPlatform* KVPlatform::spInstance = nullptr;
KVPlatform::EngineHooks KVPlatform::sEngineHooks;

namespace {

// GetPlatformTypeName uses the type as a row index, so the rows must stand in the order of the
// enumeration's values, without gaps. A new platform needs its row at the matching position.
const PlatformTypeEntry kPlatformTypes[ePlatform_Count] = {
    {"None", Symbol("None"), ePlatform_None},       {"All", Symbol("All"), ePlatform_All},
    {"PC", Symbol("PC"), ePlatform_PC},             {"Wii", Symbol("Wii"), ePlatform_Wii},
    {"Xbox", Symbol("Xbox"), ePlatform_Xbox},       {"PS3", Symbol("PS3"), ePlatform_PS3},
    {"Mac", Symbol("Mac"), ePlatform_Mac},          {"iPhone", Symbol("iPhone"), ePlatform_iPhone},
    {"Android", Symbol("Android"), ePlatform_Android}, {"Vita", Symbol("Vita"), ePlatform_Vita},
    {"Linux", Symbol("Linux"), ePlatform_Linux},    {"PS4", Symbol("PS4"), ePlatform_PS4},
    {"XBOne", Symbol("XBOne"), ePlatform_XBOne},
};

// The position is the language index that GetLanguageName takes. The texts also form the key names
// looked up in platform.prop, so changing a spelling here changes which keys are found.
const char* const kLanguageNames[KVPlatform::kLanguageCount] = {
    "english", "french", "italian", "german", "spanish",
    "japanese", "dutch", "simple chinese", "korean", "portuguese",
};

}  // namespace

// --- The one instance ---------------------------------------------------------------------

KVPlatform::KVPlatform() {
  // These are class-wide values, set again for each instance because Destroy clears the file name
  // and the titles. LoadPlatformSettings may replace them later.
  sSaveGameFileName = "KVX";
  sSaveGameTitle[0] = "Kestrove Games";
  sSaveGameSize = 0x300000;
  sbRequireSignIn = false;
}

KVPlatform::~KVPlatform() = default;

namespace {

// The instance's answers for the layers below the program (thread pools, the
// frame timer, the render layer's fatal errors).
int32_t PlatformProcessorCount() {
  KVPlatform::DeviceInfo info;
  // The default GetDeviceInfo leaves the record as it is, so the count must hold a usable value
  // before the call.
  info.mProcessorCount = 1;
  if (KVPlatform* platform = KVPlatform::Get()) platform->GetDeviceInfo(info);
  // The count is unsigned: it is capped before the cast, so 0xFFFFFFFF gives 2147483647 rather
  // than -1, and a reported 0 becomes 1. Callers get at least 1.
  return info.mProcessorCount > 0 ? static_cast<int32_t>(std::min<uint32_t>(info.mProcessorCount, INT32_MAX)) : 1;
}

bool PlatformTimeSuspended() {
  KVPlatform* platform = KVPlatform::Get();
  return platform != nullptr && platform->IsTimeSuspended();
}

// Asked by the render layer when the graphics device cannot go on.
void PlatformFatalError(int32_t code) {
  // Without an instance the call simply returns, and so does the base class's FatalError; a caller
  // cannot count on the process ending here.
  if (KVPlatform* platform = KVPlatform::Get()) platform->FatalError(code);
}

// The identity the online services' request headers carry.
String PlatformName() {
  KVPlatform* platform = KVPlatform::Get();
  return platform ? platform->GetPlatformName() : String();
}
String PlatformMachineID() {
  KVPlatform* platform = KVPlatform::Get();
  return platform ? platform->GetMachineID() : String();
}
String PlatformUserID() {
  KVPlatform* platform = KVPlatform::Get();
  return platform ? platform->GetUserID() : String();
}

// The machine's identifiers and the launcher's login the online account sends.
template <String (KVPlatform::*kQuery)()>
String PlatformText() {
  KVPlatform* platform = KVPlatform::Get();
  return platform ? (platform->*kQuery)() : String();
}
bool PlatformAgeRestricted() {
  KVPlatform* platform = KVPlatform::Get();
  return platform != nullptr && platform->IsAgeRestricted();
}
void PlatformDevice(String& model, String& name, String& type) {
  KVPlatform::DeviceInfo info;
  // Without an instance the three outputs are still overwritten, with the texts a fresh DeviceInfo
  // holds.
  if (KVPlatform* platform = KVPlatform::Get()) platform->GetDeviceInfo(info);
  model = info.mDeviceModel;
  name = info.mDeviceName;
  type = info.mDeviceType;
}
bool PlatformRegistryValue(const String& section, const String& name, String& value) {
  KVPlatform* platform = KVPlatform::Get();
  // False without an instance, and then the caller's value is left untouched.
  return platform != nullptr && platform->GetRegistryValue(section, name, value);
}

// The slots hold functions, not the instance: each query looks the platform up when it is called,
// so it gives its neutral answer instead of using a deleted object.
OnlineAccount::PlatformQueries AccountQueries() {
  OnlineAccount::PlatformQueries account;
  account.mGetUserID = &PlatformText<&KVPlatform::GetUserID>;
  account.mGetMachineID = &PlatformText<&KVPlatform::GetMachineID>;
  account.mGetApplicationVersion = &PlatformText<&KVPlatform::GetApplicationVersion>;
  account.mGetCPUString = &PlatformText<&KVPlatform::GetCPUString>;
  account.mGetGPUString = &PlatformText<&KVPlatform::GetGPUString>;
  account.mGetOSString = &PlatformText<&KVPlatform::GetOSString>;
  account.mGetRegion = &PlatformText<&KVPlatform::GetRegion>;
  account.mGetNotificationID = &PlatformText<&KVPlatform::GetNotificationID>;
  account.mGetSystemLanguageName = &PlatformText<&KVPlatform::GetSystemLanguageName>;
  account.mIsAgeRestricted = &PlatformAgeRestricted;
  account.mGetDeviceInfo = &PlatformDevice;
  account.mGetRegistryValue = &PlatformRegistryValue;
  return account;
}

}  // namespace

// A second call does nothing while an instance exists. The instance is made before the queries are
// installed, so a layer that asks as soon as it is given them already gets real answers.
void KVPlatform::Create() {
  if (spInstance != nullptr) return;
  // The pointer is assigned only after the constructor has finished, so Get() still returns null
  // to code that runs inside it.
  spInstance = new Platform_Linux();  // the engine's global new: the main heap
  ProgramServices::PlatformQueries queries;
  queries.mGetProcessorCount = &PlatformProcessorCount;
  queries.mIsTimeSuspended = &PlatformTimeSuspended;
  queries.mFatalError = &PlatformFatalError;
  queries.mPumpMessages = &Application::PumpMessages;
  ProgramServices::SetPlatformQueries(queries);
  ServiceHeaders::IdentityQueries identity;
  identity.mGetPlatformName = &PlatformName;
  identity.mGetMachineID = &PlatformMachineID;
  identity.mGetUserID = &PlatformUserID;
  ServiceHeaders::SetIdentityQueries(identity);
  OnlineAccount::SetPlatformQueries(AccountQueries());
}

// Takes down in the reverse order of Create: the lower layers lose their queries first, then the
// instance goes, then the class-wide values. Calling it with no instance is harmless to the
// delete, which accepts null.
void KVPlatform::Destroy() {
  ProgramServices::SetPlatformQueries({});
  ServiceHeaders::SetIdentityQueries({});
  OnlineAccount::SetPlatformQueries({});
  KVPlatform* instance = spInstance;
  // Cleared before the delete, so code reached from the destructor sees no platform rather than a
  // half-destroyed one.
  spInstance = nullptr;
  delete instance;
  // Statics outlive the instance, so the texture handle and the strings are emptied by hand here.
  // The engine hooks stay set.
  sResetTexture.Clear();
  sSaveGameFileName.Clear();
  for (int32_t i = 0; i < kLanguageCount; ++i) {
    sSaveGameTitle[i].Clear();
    sSaveGameSubtitle[i].Clear();
    sSaveGameDescription[i].Clear();
  }
}

KVPlatform* KVPlatform::Get() { return spInstance; }

void KVPlatform::SetEngineHooks(const EngineHooks& hooks) { sEngineHooks = hooks; }
const KVPlatform::EngineHooks& KVPlatform::GetEngineHooks() { return sEngineHooks; }

// --- Defaults -----------------------------------------------------------------------------

void KVPlatform::GetDeviceInfo(DeviceInfo&) {}
bool KVPlatform::IsConnectedToInternet() { return false; }
// The default starts no request and reports no result; it only lets go of the waiting script
// thread.
void KVPlatform::RequestSignIn(bool, Ptr<ScriptObject> waitingThread) { waitingThread.Release(); }
bool KVPlatform::IsUserSpaceAvailable() { return true; }
bool KVPlatform::IsUserSignedIn() { return true; }
void KVPlatform::OpenURL(const String&) {}
void KVPlatform::Unnamed7(int32_t, int32_t, int32_t, int32_t) {}
bool KVPlatform::Unnamed8() { return true; }
void KVPlatform::Unnamed9(int32_t, int32_t) {}
void KVPlatform::RequestRestart() {}
void KVPlatform::Unnamed11() {}
void KVPlatform::Shutdown() {}
void KVPlatform::Update() {}
void KVPlatform::LoadingTick() {}
String KVPlatform::GetMachineID() { return String(); }
bool KVPlatform::IsAgeRestricted() { return false; }
// Built from GetPlatformType, so a platform that overrides only its type also gets the matching
// name from the table.
String KVPlatform::GetPlatformName() { return String(GetPlatformTypeName(GetPlatformType())); }
String KVPlatform::GetRegion() { return String(); }
String KVPlatform::GetUserID() { return String(); }
String KVPlatform::GetApplicationVersion() { return String(); }
void KVPlatform::FatalError(int32_t) {}
bool KVPlatform::IsTimeSuspended() { return false; }
String KVPlatform::GetOSString() { return String(); }
String KVPlatform::GetCPUString() { return String(); }
String KVPlatform::GetGPUString() { return String(); }
String KVPlatform::GetNotificationID() { return String(); }
void KVPlatform::Unnamed27() {}
int32_t KVPlatform::GetSystemLanguage() { return 0; }
// Follows GetSystemLanguage in the same way; the default index 0 gives "english".
String KVPlatform::GetSystemLanguageName() { return GetLanguageName(GetSystemLanguage()); }
bool KVPlatform::VerifyAccess() { return true; }
bool KVPlatform::IsRunningFromPack() { return true; }
bool KVPlatform::IsDebuggerAttached() { return false; }
bool KVPlatform::HasJoystick() { return true; }
bool KVPlatform::Unnamed34() { return false; }
bool KVPlatform::IsKeyPressed(int32_t) { return false; }
bool KVPlatform::SetRegistryInt(const String&, const String&, int32_t) { return false; }
bool KVPlatform::SetRegistryValue(const String&, const String&, const String&) { return false; }
bool KVPlatform::GetRegistryValue(const String&, const String&, String&) { return false; }
void KVPlatform::UnlockAchievement(const String&) {}
bool KVPlatform::SetStat(const String&, int32_t) { return false; }
bool KVPlatform::SetStat(const String&, float) { return false; }
bool KVPlatform::GetStat(const String&, int32_t&) { return false; }
bool KVPlatform::GetStat(const String&, float&) { return false; }
void KVPlatform::ResetStatsAndAchievements(bool) {}
void KVPlatform::GetAchievements(Ptr<ScriptObject> waitingThread, DCArray<String>*) {
  // The script that called expects a value, so nil is pushed on its stack as the answer.
  // lua_checkstack makes room for that one slot first; with no state or no room nothing is pushed.
  // The array is not touched.
  if (lua_State* L = GetCallingScriptState(); L != nullptr && lua_checkstack(L, 1)) lua_pushnil(L);
  waitingThread.Release();
}
void KVPlatform::StartExternalPlatforms() {}
void KVPlatform::OpenAccountPickerUI(Ptr<ScriptObject> waitingThread) { waitingThread.Release(); }
void KVPlatform::OpenHelpUI() {}
void KVPlatform::OpenAchievementUI() {}
void KVPlatform::SetPlayerSessionActive(bool) {}
void KVPlatform::SetPlayerSessionPaused(bool) {}
void KVPlatform::ReportProgress(float) {}
void KVPlatform::ReportEpisodesCompleted(int32_t) {}
void KVPlatform::ReportIncrementChoiceMade() {}
void KVPlatform::ReportIncrementTimesDied() {}
void KVPlatform::SetRichPresence(const String&, const String&) {}
void KVPlatform::Unnamed57(int32_t) {}
void KVPlatform::NotifyStreamingLoad() {}
void KVPlatform::Unnamed59() {}
void KVPlatform::CollectDataDirectories() {}
void* KVPlatform::GetCloudUserSpace() { return nullptr; }
void* KVPlatform::Unnamed62() { return nullptr; }
// Null tells the caller that there is no such location, and replaces whatever the pointer held
// before.
void KVPlatform::CreateUserLocation(Ptr<ResourceConcreteLocation>& out, const Symbol&, const String&) { out = nullptr; }
String KVPlatform::GetUserDataPath(const String&) { return String(); }
void KVPlatform::CreateTempLocation(Ptr<ResourceConcreteLocation>& out, const Symbol&, const String&) { out = nullptr; }
uint64_t KVPlatform::GetFreeDiskSpace() { return 0; }
void KVPlatform::CreateDiskCacheLocation(Ptr<ResourceConcreteLocation>& out, const Symbol&, const String&) {
  out = nullptr;
}
bool KVPlatform::IsDiscBootGame() { return false; }
bool KVPlatform::Unnamed69(int32_t) { return false; }
void KVPlatform::ApplyPlatformSettings(Handle<PropertySet>&) {}

// --- Platform settings --------------------------------------------------------------------

namespace {

// Copies a String key (with parents) into `target` when it exists and holds a String.
void ReadStringKey(PropertySet* set, const Symbol& key, String& target) {
  // Read into a local first, so a missing key leaves the target with its earlier value.
  String value;
  if (set->GetKeyValue(key, &value, 1)) target = value;
}

}  // namespace

void KVPlatform::LoadPlatformSettings() {
  Handle<PropertySet> settings;
  settings.SetObject(Symbol("platform.prop"));
  // Without the property set the values already in place stay.
  if (PropertySet* set = settings.Get()) {
    static const char* const kBaseKeys[3] = {"Save Game Title", "Save Game Subtitle", "Save Game Description"};
    // Paired by position with kBaseKeys: key k fills array k.
    String* const targets[3] = {sSaveGameTitle, sSaveGameSubtitle, sSaveGameDescription};
    for (int32_t i = 0; i < kLanguageCount; ++i) {
      for (int32_t k = 0; k < 3; ++k) {
        Symbol key(kBaseKeys[k]);
        // English uses the bare key. For i = 1 and k = 0 the key becomes "Save Game Title french".
        // A language whose key is missing keeps its own slot as it was; the English text is not
        // copied into it.
        if (i > 0) {
          key.Concat(" ");
          key.Concat(GetLanguageName(i).c_str());
        }
        ReadStringKey(set, key, targets[k][i]);
      }
    }
    ReadStringKey(set, Symbol("Save Game File"), sSaveGameFileName);
    ReadStringKey(set, Symbol("Save Game Icon"), sSaveGameIcon);
    int32_t size = 0;
    if (set->GetKeyValue(Symbol("Save Game Size"), &size, 1)) sSaveGameSize = size;
    bool requireSignIn = false;
    if (set->GetKeyValue(Symbol("Require Sign In"), &requireSignIn, 1)) sbRequireSignIn = requireSignIn;
    Handle<R7Texture> texture;
    if (set->GetKeyValue(Symbol("Reset Texture"), &texture, 1)) {
      sResetTexture.Clear();
      sResetTexture = texture;
    }
  }
  // Runs whether or not the property set was found, so an override must cope with a handle that
  // yields no object. It comes after the common keys, so it can replace what they set.
  ApplyPlatformSettings(settings);
  settings.Clear();
}

// Drops only the texture; the texts, the size and the sign-in flag stay. Destroy clears the same
// handle again, whichever runs first.
void KVPlatform::ReleasePlatformSettings() { sResetTexture.Clear(); }

// --- Tables -------------------------------------------------------------------------------

int32_t KVPlatform::GetPlatformType() { return ePlatform_PC; }

const char* KVPlatform::GetPlatformTypeName(int32_t type) {
  // The check keeps the index inside the table; ePlatform_Count itself also gives "Unknown".
  if (type < 0 || type >= ePlatform_Count) return "Unknown";
  return kPlatformTypes[type].mName;
}

// The table has ePlatform_Count rows and no end marker, so a caller must use that count as its
// limit.
const PlatformTypeEntry* KVPlatform::GetPlatformTypeTable() { return kPlatformTypes; }

String KVPlatform::GetLanguageName(int32_t index) {
  // An index out of range gives "english" rather than an empty string, so the result can always go
  // into a key or a display.
  if (index < 0 || index >= kLanguageCount) return String(kLanguageNames[0]);
  return String(kLanguageNames[index]);
}

// --- Helpers ------------------------------------------------------------------------------

bool KVPlatform::IsOpenableURL(const String& url) {
  // Accepts a URL only when its scheme, the two slashes and then every character pass; the first
  // failure answers false.
  const uint32_t colon = url.find(':');
  if (colon == String::npos) return false;
  const String scheme = url.Substr(0, colon);
  // The text before the first colon is compared as a whole and without regard to case: "HTTPS"
  // passes, "file" does not.
  if (!scheme.EqualsIgnoreCase(String("http")) && !scheme.EqualsIgnoreCase(String("https"))) return false;
  if (url.size() < colon + 4 || url[colon + 1] != '/' || url[colon + 2] != '/') return false;
  for (uint32_t i = 0; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    // Leaves 0x21 to 0x7E. Spaces, control characters and every byte of a non-ASCII UTF-8
    // character are refused, so such text must arrive percent-encoded.
    if (c <= 0x20 || c >= 0x7F) return false;
    switch (c) {
      // Printable characters that the URL syntax does not allow unencoded.
      case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
        return false;
      default:
        break;
    }
  }
  return true;
}

lua_State* KVPlatform::GetCallingScriptState() {
  // A result must go on the stack of the coroutine that made the call, so the running thread is
  // preferred; the main state serves when no thread runs. The result may be null, which
  // GetAchievements checks.
  if (lua_State* thread = ScriptManager::GetCurrentThreadState()) return thread;
  return ScriptManager::GetLuaState();
}
