// GamePreferences: the engine's preferences: the in-memory set, the user and
// temporary locations named after the project, loading "prefs.prop" and the
// "project.prop" family, the key callbacks that feed engine variables, the
// usage keys, and the asynchronous save.
//
// A save never loses the old file: the new file is written under a temporary
// name beside it and renamed over it only when complete (the file stream's
// replacement), a copy that fails or is cancelled leaves the old file, and
// shutdown waits (bounded) for a pending save before cancelling what is left.
// Project files are read, never written back.
//
// A damaged "prefs.prop" never costs the player the preferences: every start
// that reads it keeps a copy as "prefs.prop.bak" (the last good file). One that
// fails to read is first copied aside as "prefs.prop.damaged", then the backup
// is read instead and written back as "prefs.prop". When the damaged file
// cannot be kept aside, nothing writes over it for the rest of the run.
#include <list>
#include <string>

#include "core/Blowfish.h"
#include "core/EngineKeys.h"
#include "core/Utf.h"
#include "core/Vector.h"
#include "dialog/dlg/Dlg.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/Meta.h"
#include "meta/MetaResource.h"
#include "meta/MetaStream.h"
#include "platform/base/Console.h"
#include "platform/program/EngineServiceHooks.h"
#include "platform/program/GameEngine.h"
#include "platform/program/KVPlatform.h"
#include "platform/base/Thread.h"
#include "platform/base/Timer.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamFile.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceLogicalLocation.h"
#include "resources/ResourceUserSpace.h"
#include "scene/SceneInstData.h"
#include "text/language/LanguageDB.h"
#include "text/language/LanguageDatabase.h"

namespace {

const Symbol kPreferencesName("prefs.prop");
const char kPreferencesBackupFile[] = "prefs.prop.bak";
const char kPreferencesDamagedFile[] = "prefs.prop.damaged";
const Symbol kProjectPropertiesName("project.prop");
const Symbol kProjectNameKey("Project Name");
constexpr uint32_t kPropertyFlagReadOnly = 0x100000;   // sets read for import only
constexpr uint32_t kShutdownSaveWaitMs = 10000;         // how long shutdown waits for a pending save

// The program's own handle of the preferences; the program's services hold
// the same set for the layers below from creation to release.
Handle<PropertySet> gPreferences;
GameEngine::PreferenceValues& gValues = ProgramServices::GetPreferenceValues();
GameEngine::PreferenceCallbackObserver gObserver = nullptr;

// One pending asynchronous save; leaves the list when its copy completes.
struct PendingSave {
  uint32_t mRequest = 0;
};
std::list<PendingSave*> gPendingSaves;
// The stored preferences failed to read and could not be kept aside: no save
// may replace them in this run.
bool gbKeepStoredPreferences = false;

MetaClassDescription* SetType() { return GetTypeDescription<PropertySet>(); }

// Reads the set stored as `name` in `location` into `out`. A stream that ran
// short or held corrupt data fails the read, whatever the set took from it.
bool ReadSetFromLocation(ResourceConcreteLocation& location, const Symbol& name, PropertySet& out) {
  const Ptr<DataStream> stream = location.OpenStream(name, eResourceAccess_Read, 0);
  if (!stream) return false;
  MetaStream reader;
  if (!reader.Open(stream, MetaStream::eMode_Read, 0)) return false;
  const int32_t result = Meta::SerializeObject(&out, SetType(), nullptr, &reader);
  const bool whole = !reader.HasReadFault();
  reader.Close();
  return Meta::IsSuccess(result) && whole;
}

// Copies the stored bytes of `from` to `to` in `location`; the copy replaces
// an older `to` only when whole. True when `to` then holds every byte.
bool CopyResource(ResourceConcreteLocation& location, const Symbol& from, const String& to) {
  const Ptr<DataStream> source = location.OpenStream(from, eResourceAccess_Read, 0);
  if (!source) return false;
  const uint64_t size = source->GetSize();
  bool copied = false;
  {
    const Ptr<DataStream> target = location.CreateResource(to, eResourceAccess_Write);
    if (!target) return false;
    copied = source->CopyAllTo(target);
  }  // the last reference to the new file puts it in place
  ResourceInfo info;
  return copied && location.GetResourceInfo(Symbol(to), info) && info.mSize == size;
}

// Reads "prefs.prop" from the user location into `out`, falling back on the
// backup when it is damaged (see the top of the file).
bool ReadStoredPreferences(ResourceConcreteLocation& user, PropertySet& out) {
  if (ReadSetFromLocation(user, kPreferencesName, out)) {
    if (!CopyResource(user, kPreferencesName, String(kPreferencesBackupFile))) {
      ConsoleErrorPrintf("Preferences: could not keep a backup of \"prefs.prop\"\n");
    }
    return true;
  }
  const bool keptAside = CopyResource(user, kPreferencesName, String(kPreferencesDamagedFile));
  if (keptAside) {
    ConsoleErrorPrintf("Preferences: \"prefs.prop\" is damaged; kept as \"%s\"\n", kPreferencesDamagedFile);
  } else {
    ConsoleErrorPrintf("Preferences: \"prefs.prop\" could not be read nor kept aside; it will not be replaced\n");
    gbKeepStoredPreferences = true;
  }
  PropertySet backup;
  backup.mPropertyFlags.Set(kPropertyFlagReadOnly);
  const Symbol backupName(kPreferencesBackupFile);
  if (!user.HasResource(backupName) || !ReadSetFromLocation(user, backupName, backup)) {
    ConsoleErrorPrintf("Preferences: no readable backup; starting with the defaults\n");
    return false;
  }
  out.ClearKeys(false);
  out.ImportKeyValues(backup, false, false, Handle<PropertySet>(), true);
  if (keptAside && !CopyResource(user, backupName, String("prefs.prop"))) {
    ConsoleErrorPrintf("Preferences: could not restore \"prefs.prop\" from its backup\n");
  }
  ConsoleErrorPrintf("Preferences: read from the backup \"%s\"\n", kPreferencesBackupFile);
  return true;
}

// Saves killed half-way leave their unfinished new files in the user folder;
// they go before anything reads it.
void RemoveKilledSaves(ResourceConcreteLocation& location) {
  auto* folder = dynamic_cast<ResourceConcreteLocation_Directory*>(&location);
  ResourceDirectory* directory = folder ? folder->GetDirectory() : nullptr;
  if (directory && DataStreamFile_Posix::RemoveStaleReplacements(directory->GetPath()) > 0) directory->Refresh();
}

Handle<PropertySet> NamedSet(const Symbol& name) {
  Handle<PropertySet> handle;
  handle.SetObject(name);
  return handle;
}

// The value of "Project Name" (with parents), "default" without one.
String ProjectName() {
  String name("default");
  if (PropertySet* preferences = gPreferences.Get()) preferences->GetKeyValue<String>(kProjectNameKey, &name, 1);
  return name;
}

// --- Key callbacks ----------------------------------------------------------------------------

void Seen(const char* key) {
  if (gObserver) gObserver(key);
}

template <class T>
void AddCallback(PropertySet& preferences, const char* key, void (*function)(T)) {
  preferences.AddKeyCallback(Symbol(key), new FunctionImpl<void (*)(T)>(function));
}

// The callbacks in the order they are registered. "Game Language" has two:
// the language database's, then the node dialogs'.
void RegisterKeyCallbacks(PropertySet& p) {
  AddCallback<float>(p, "Volume Master", [](float v) { gValues.mVolumeMaster = v; Seen("Volume Master"); });
  AddCallback<float>(p, "Volume Voice", [](float v) { gValues.mVolumeVoice = v; Seen("Volume Voice"); });
  AddCallback<float>(p, "Volume Sound", [](float v) { gValues.mVolumeSound = v; Seen("Volume Sound"); });
  AddCallback<float>(p, "Volume Music", [](float v) { gValues.mVolumeMusic = v; Seen("Volume Music"); });
  AddCallback<float>(p, "Volume Ambient", [](float v) { gValues.mVolumeAmbient = v; Seen("Volume Ambient"); });
  AddCallback<bool>(p, "Mute Voices", [](bool v) { gValues.mbMuteVoices = v; Seen("Mute Voices"); });
  AddCallback<float>(p, "Audio Mix Master", [](float v) { gValues.mMixMaster = v; Seen("Audio Mix Master"); });
  AddCallback<float>(p, "Audio Mix Voice", [](float v) { gValues.mMixVoice = v; Seen("Audio Mix Voice"); });
  AddCallback<float>(p, "Audio Mix Sound", [](float v) { gValues.mMixSound = v; Seen("Audio Mix Sound"); });
  AddCallback<float>(p, "Audio Mix Music", [](float v) { gValues.mMixMusic = v; Seen("Audio Mix Music"); });
  AddCallback<float>(p, "Audio Mix Ambient", [](float v) { gValues.mMixAmbient = v; Seen("Audio Mix Ambient"); });
  // Makes the named database the game's.
  AddCallback<const String&>(p, "Game Language Database", [](const String& v) {
    gValues.mGameLanguageDatabase = v;
    LanguageDatabase::SetGameLangDB(v);
    Seen("Game Language Database");
  });
  // The line search by resource name collects the new language's database
  // names at its next use.
  AddCallback<const String&>(p, "Game Language", [](const String& v) {
    gValues.mGameLanguage = v;
    LanguageDB::OnGameLanguageChanged(v);
    Seen("Game Language");
  });
  // True switches the node dialogs on; false changes nothing.
  AddCallback<bool>(p, "Enable Dialog System 2.0", [](bool v) {
    Dlg::Enable20System(v);
    Seen("Enable Dialog System 2.0");
  });
  // Re-points every loaded dialog that keeps its lines per language.
  AddCallback<const String&>(p, "Game Language", [](const String& v) {
    Dlg::OnGameLanguageChanged(v);
    Seen("Game Language");
  });
  AddCallback<bool>(p, "Chore Agent Group Filter Includes Nonskeleton", [](bool v) {
    gValues.mbChoreGroupFilterIncludesNonskeleton = v;
    Seen("Chore Agent Group Filter Includes Nonskeleton");
  });
  AddCallback<bool>(p, "Dialog Debugging Mode", [](bool v) {
    Dlg::SetDebuggingMode(v);
    Seen("Dialog Debugging Mode");
  });
  AddCallback<const Handle<PropertySet>&>(p, "Choice Presentation Properties", [](const Handle<PropertySet>& v) {
    Dlg::OnChoicePresentationPropertiesChanged(v);
    Seen("Choice Presentation Properties");
  });
  AddCallback<bool>(p, "Use Agent Metatables", [](bool v) {
    gValues.mbUseAgentMetatables = v;
    Seen("Use Agent Metatables");
  });
}

// --- Pending saves ----------------------------------------------------------------------------

// Runs on the main thread (or the thread that cancels). A copy that did not
// complete gives up its replacement, so the old file stays.
void OnSaveCopied(const AsyncStreamCompletion& completion) {
  if (completion.mStatus != eAsyncStream_Done && completion.mParams.mpStream) {
    completion.mParams.mpStream->AbandonWrite();
  }
  auto* record = static_cast<PendingSave*>(completion.mParams.mpUserData);
  gPendingSaves.remove(record);
  delete record;
}

}  // namespace

// --- The preferences set ------------------------------------------------------------------------

void GameEngine::CreatePreferences() {
  PropertySet* set = new PropertySet;
  HandleTable* table = HandleTable::Get();
  if (!table) {
    delete set;
    return;
  }
  // Registered under "kvcache:prefs.prop", owned by the object cache.
  Handle<PropertySet> handle(table->CreateHandleForObject(set, SetType(), true, kPreferencesName));
  set->AdoptSelfRecord(handle.GetHandleObjectInfo());
  // Marked changed from the start: the preferences are never purged.
  if (HandleObjectInfo* record = handle.GetHandleObjectInfo()) record->SetNonPurgable(true);
  gPreferences = handle;
  ProgramServices::SetPreferences(handle, &GameEngine::SavePreferences);
}

void GameEngine::ReleasePreferences() {
  ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
  gPreferences = Handle<PropertySet>();
}

Handle<PropertySet> GameEngine::GetPreferences() { return ProgramServices::GetPreferences(); }

GameEngine::PreferenceValues& GameEngine::GetPreferenceValues() { return gValues; }

void GameEngine::SetPreferenceCallbackObserver(PreferenceCallbackObserver observer) { gObserver = observer; }

// --- Locations ----------------------------------------------------------------------------------

bool GameEngine::InitializeUserLocation() {
  KVPlatform* platform = KVPlatform::Get();
  if (!platform) return true;
  Ptr<ResourceConcreteLocation> location;
  platform->CreateUserLocation(location, Symbol("<User>/"), ProjectName());
  if (!location) return true;
  RemoveKilledSaves(*location);
  CreateUserDataPatchSet(location);
  Ptr<ResourceConcreteLocation> bound;
  if (ResourceUserSpace* space = GetUserSpace()) space->GetLocation(bound);
  if (!bound) ResourceUserSpace::Initialize();
  return true;
}

bool GameEngine::InitializeTempLocations() {
  KVPlatform* platform = KVPlatform::Get();
  if (!platform) return true;
  const String project = ProjectName();
  Ptr<ResourceConcreteLocation> temp;
  platform->CreateTempLocation(temp, Symbol("<Temp>/"), project);
  if (temp) CreateTempSpacePatchSet(temp);
  Ptr<ResourceConcreteLocation> diskCache;
  platform->CreateDiskCacheLocation(diskCache, Symbol("<DiskCache>/"), project);  // released at once
  return true;
}

// --- Loading ------------------------------------------------------------------------------------

bool GameEngine::LoadPreferences() {
  gbKeepStoredPreferences = false;
  const Ptr<ResourceConcreteLocation> user = ResourceConcreteLocation::Find(Symbol("<User>/"));
  if (!user) return false;
  const Ptr<ResourceLogicalLocation> userLogical = ResourceLogicalLocation::Find(Symbol("<User>"));
  const bool present = userLogical && userLogical->FindConcreteLocation(kPreferencesName);
  if (!present) {
    // First start: an empty file, and the preferences stay empty.
    PropertySet empty;
    WriteNewPropertySetFile(*user, String("prefs.prop"), empty);
    return true;
  }
  PropertySet stored;
  stored.mPropertyFlags.Set(kPropertyFlagReadOnly);
  PropertySet* preferences = gPreferences.Get();
  if (ReadStoredPreferences(*user, stored) && preferences) {
    preferences->ImportKeyValues(stored, false, false, Handle<PropertySet>(), true);
  }
  return true;
}

bool GameEngine::LoadProjectProperties() {
  const Ptr<ResourceLogicalLocation> project = ResourceLogicalLocation::Find(Symbol("<Project>"));
  if (project && !project->FindConcreteLocation(kProjectPropertiesName)) {
    const Ptr<ResourceConcreteLocation> properties = ResourceConcreteLocation::Find(Symbol("<Project>/Properties/"));
    if (properties) {
      properties->SetResourceAccess(kProjectPropertiesName, eResourceAccess_Read | eResourceAccess_Write);
      PropertySet empty;
      empty.mPropertyFlags.Set(kPropertyFlagReadOnly);
      WriteNewPropertySetFile(*properties, String("project.prop"), empty);
    }
  }
  Handle<PropertySet> projectProps = NamedSet(kProjectPropertiesName);
  PropertySet* projectSet = projectProps.Get();
  if (project) {
    Set<Symbol> names;
    const String mask("project_*.prop");
    project->GetResourceNames(names, &mask);
    for (const Symbol& name : names) {
      Handle<PropertySet> family = NamedSet(name);
      if (family.Get() && projectSet && !projectSet->IsMyParent(family, true)) {
        projectSet->AddParent(family, false, true, false, false);
      }
    }
  }
  PropertySet* preferences = gPreferences.Get();
  if (projectSet && preferences) {
    preferences->ImportKeyValues(*projectSet, true, false, Handle<PropertySet>(), true);
    // In memory only: the project's own keys now live in the preferences.
    projectSet->ClearKeys(true);
    preferences->AddParent(projectProps, false, true, false, false);
  }
  return true;
}

// --- Engine keys --------------------------------------------------------------------------------

namespace {

const Symbol kCipherKeyName("Engine Cipher Key");
const Symbol kTextHashKeyName("Script Hash Key");
constexpr uint32_t kTextHashKeyLength = 64;

// The form of the text hash key: 64 lower-case hexadecimal characters.
bool IsTextHashKey(const String& key) {
  if (key.size() != kTextHashKeyLength) return false;
  for (uint32_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

void GameEngine::ApplyEngineKeys() {
  PropertySet* preferences = gPreferences.Get();
  String cipherKey;
  String hashKey;
  const bool hasCipherKey =
      preferences && preferences->GetKeyValue<String>(kCipherKeyName, &cipherKey, 1) && !cipherKey.empty();
  const bool hasHashKey = preferences && preferences->GetKeyValue<String>(kTextHashKeyName, &hashKey, 1);
  if (hasHashKey && !IsTextHashKey(hashKey)) {
    ConsoleErrorPrintf("Preferences: \"Script Hash Key\" is not 64 lower-case hexadecimal characters; "
                       "the built-in key is used\n");
  }

  const std::string before = GetEngineCipherKey();
  SetEngineCipherKey(hasCipherKey ? cipherKey.c_str() : nullptr);
  if (hasHashKey && IsTextHashKey(hashKey)) {
    SetTextHashKey(hashKey.c_str(), hashKey.size());
  } else {
    SetTextHashKey(nullptr, 0);
  }
  // The shared cipher was keyed before the settings could be read.
  if (before != GetEngineCipherKey()) Blowfish::ResetToEngineKey(Blowfish::GetInstance());
}

// --- Wiring -------------------------------------------------------------------------------------

void GameEngine::ConnectPreferences() {
  PropertySet* preferences = gPreferences.Get();
  if (!preferences) return;
  RegisterKeyCallbacks(*preferences);
  String database;
  if (preferences->GetKeyValue<String>(Symbol("Game Language Database"), &database, 1)) {
    gValues.mGameLanguageDatabase = database;
    LanguageDatabase::SetGameLangDB(database);
  }
  UpdateSystemLanguage();
  // The project records are kept in the cache for the whole run (flag 0x1:
  // never evicted); nothing writes such a record back.
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (cache && cache->HasObject(ResourceAddress(Symbol("tool.prop")))) {
    Handle<PropertySet> tool = NamedSet(Symbol("tool.prop"));
    if (HandleObjectInfo* record = tool.GetHandleObjectInfo()) record->SetNonPurgable(true);
  }
  Handle<PropertySet> project = NamedSet(kProjectPropertiesName);
  if (HandleObjectInfo* record = project.GetHandleObjectInfo()) record->SetNonPurgable(true);
  Handle<PropertySet> gameWindow = NamedSet(Symbol("project_gamewindow.prop"));
  if (PropertySet* set = gameWindow.Get()) {
    const Vector2 size(1024.0f, 768.0f);
    set->SetKeyValue<Vector2>(Symbol("Fullscreen Size"), &size, true);
  }
  Handle<PropertySet> general = NamedSet(Symbol("project_general.prop"));
  if (PropertySet* set = general.Get()) {
    const bool off = false;
    set->SetKeyValue<bool>(Symbol("Enable Subtitles"), &off, true);
  }
  int32_t launches = 0;
  preferences->GetKeyValue<int32_t>(Symbol("Usage Launch Count"), &launches, 1);
  ++launches;
  preferences->SetKeyValue<int32_t>(Symbol("Usage Launch Count"), &launches, true);
  if (KVPlatform* platform = KVPlatform::Get()) {
    const String os = platform->GetOSString();
    const String cpu = platform->GetCPUString();
    const String gpu = platform->GetGPUString();
    preferences->SetKeyValue<String>(Symbol("Usage OS"), &os, true);
    preferences->SetKeyValue<String>(Symbol("Usage CPU"), &cpu, true);
    preferences->SetKeyValue<String>(Symbol("Usage GPU"), &gpu, true);
    KVPlatform::DeviceInfo device;
    device.mProcessorCount = 1;
    platform->GetDeviceInfo(device);
    preferences->SetKeyValue<String>(Symbol("Usage Device Type"), &device.mDeviceType, true);
    preferences->SetKeyValue<String>(Symbol("Usage Device Model"), &device.mDeviceModel, true);
    preferences->SetKeyValue<String>(Symbol("Usage Device Name"), &device.mDeviceName, true);
  }
  preferences->CallCallbacks(nullptr);
}

void GameEngine::UpdateSystemLanguage() {
  PropertySet* preferences = gPreferences.Get();
  KVPlatform* platform = KVPlatform::Get();
  if (!preferences || !platform) return;
  const String language = platform->GetSystemLanguageName();
  preferences->SetKeyValue<String>(Symbol("System Language"), &language, true);
}

// --- Saving -------------------------------------------------------------------------------------

bool GameEngine::SavePreferences() {
  // A program file named exactly "autorun.exe" never writes the preferences.
  if (String(GetExecutablePath()).FileName() == "autorun.exe") return false;
  if (gbKeepStoredPreferences) return false;  // a damaged file that could not be kept aside stays
  return SavePropertySetAsync(String("prefs.prop"), gPreferences);
}

bool GameEngine::SavePropertySetAsync(const String& name, const Handle<PropertySet>& handle) {
  Ptr<ResourceConcreteLocation> location;
  ResourceLogicalLocation::LocateConcreteLocation(Symbol(name), location);
  if (!location) return false;
  // A snapshot: later changes of the set do not reach this save.
  PropertySet snapshot;
  if (PropertySet* set = handle.Get()) snapshot.ImportKeyValues(*set, false, false, Handle<PropertySet>(), true);
  const Ptr<DataStream> target = location->CreateResource(name, eResourceAccess_Write);
  if (!target) return false;
  int32_t result = 0;
  const Ptr<DataStream> bytes = Meta::SerializeToMemory(&snapshot, SetType(), Symbol(name), 0, &result);
  if (!bytes) {
    target->AbandonWrite();
    return false;
  }
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  if (!manager) {
    // Without the stream manager (tools) the copy runs now.
    return bytes->CopyAllTo(target);
  }
  auto* record = new PendingSave;
  AsyncStreamParams params;
  params.mpStream = target;
  params.mpSecondStream = bytes;
  params.mpCallback = &OnSaveCopied;
  params.mpUserData = record;
  gPendingSaves.push_back(record);
  record->mRequest = manager->Copy(params);
  if (record->mRequest == 0) {
    gPendingSaves.remove(record);
    delete record;
    target->AbandonWrite();
    return false;
  }
  return true;
}

bool GameEngine::WaitForPendingSaves(uint32_t timeoutMs) {
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  const int64_t start = PerformanceTimer::ReadCounter();
  const double limit = static_cast<double>(timeoutMs) / 1000.0;
  while (!gPendingSaves.empty() && manager) {
    manager->ProcessCompletions(0);
    if (gPendingSaves.empty()) break;
    if (static_cast<double>(PerformanceTimer::ReadCounter() - start) * PerformanceTimer::GetSecondsPerTick() >= limit) {
      break;
    }
    Thread::Sleep(1);
  }
  return gPendingSaves.empty();
}

void GameEngine::CancelPendingSaves() {
  // A save still running is given time to finish: cancelling it would lose it.
  WaitForPendingSaves(kShutdownSaveWaitMs);
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  while (!gPendingSaves.empty()) {
    PendingSave* first = gPendingSaves.front();
    if (manager) manager->Cancel(first->mRequest);
    // The completion removed it; a request the manager no longer knows is dropped here.
    if (!gPendingSaves.empty() && gPendingSaves.front() == first) {
      gPendingSaves.pop_front();
      delete first;
    }
  }
}

int32_t GameEngine::GetPendingSaveCount() { return static_cast<int32_t>(gPendingSaves.size()); }

// --- Getters ------------------------------------------------------------------------------------

const char* GameEngine::GetProjectName() {
  static char sBuffer[kProjectNameSize] = {};
  if (!KVPlatform::Get()) return sBuffer;
  String name;
  if (PropertySet* preferences = gPreferences.Get()) preferences->GetKeyValue<String>(kProjectNameKey, &name, 1);
  Utf8CopyBounded(sBuffer, name.c_str(), kProjectNameSize);
  return sBuffer;
}

float GameEngine::GetPrefTimedTextMinSeconds() { return ProgramServices::GetPrefTimedTextMinSeconds(); }

float GameEngine::GetPrefTimedTextSecondsPerLetter() { return ProgramServices::GetPrefTimedTextSecondsPerLetter(); }

bool GameEngine::GetPrefSQLUseOnlyLocalDatabase() {
  bool value = false;
  if (PropertySet* preferences = gPreferences.Get()) {
    preferences->GetKeyValue<bool>(Symbol("SQL Use Only Local Database"), &value, 1);
  }
  return value;
}

bool GameEngine::GetChoreAgentGroupFilterIncludesNonskeleton() { return gValues.mbChoreGroupFilterIncludesNonskeleton; }

float GameEngine::GetSceneAudioVoice() { return ReadBottomSceneAudioLevel(SceneAudioBus::eVoice); }
float GameEngine::GetSceneAudioSFX() { return ReadBottomSceneAudioLevel(SceneAudioBus::eSFX); }
float GameEngine::GetSceneAudioAmbient() { return ReadBottomSceneAudioLevel(SceneAudioBus::eAmbient); }
float GameEngine::GetSceneAudioMusic() { return ReadBottomSceneAudioLevel(SceneAudioBus::eMusic); }
