// The engine's preferences: first start, usage counters, the project files,
// the key callbacks, the "autorun.exe" rule and saves that never lose the old
// file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "core/Blowfish.h"
#include "core/EngineKeys.h"
#include "core/Vector.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/JobMemory.h"
#include "platform/program/KVPlatform.h"
#include "platform/base/Thread.h"
#include "resources/AsyncStreamManager.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceLogicalLocation.h"

namespace {

using enginetest::EngineTest;
using enginetest::GetKey;
using enginetest::gRecord;
using enginetest::ReadPropFile;
using enginetest::WritePropFile;

// Runs the engine once: start-up, frames until the first updated frame,
// then the window is closed.
int32_t RunOnce() {
  gRecord.mpOnUpdate = [] { enginetest::PostClose(); };
  return GameEngine::RunMain("");
}

using GamePreferencesTest = EngineTest;

TEST_F(GamePreferencesTest, FirstStartMakesAnEmptyFileAndShutdownSavesOneLaunch) {
  static bool sEmptyAtStart = false;
  static std::string sPath;
  sPath.clear();
  // While the first run goes on, the file made at start-up is present and empty.
  gRecord.mpOnUpdate = [] {
    sPath = enginetest::FindFile(getenv("HOME"), "prefs.prop");
    PropertySet stored;
    sEmptyAtStart = !sPath.empty() && ReadPropFile(sPath, stored) && stored.GetNumKeys(true) == 0;
    PropertySet* preferences = GameEngine::GetPreferences().Get();
    EXPECT_EQ(GetKey<int32_t>(*preferences, "Usage Launch Count"), 1);
    float perLetter = 0.5f;
    preferences->SetKeyValue<float>(Symbol("Timed Text Seconds Per Letter"), &perLetter, true);
    enginetest::PostClose();
  };
  ASSERT_EQ(GameEngine::RunMain(""), 0);
  EXPECT_TRUE(sEmptyAtStart);

  PropertySet saved;
  ASSERT_TRUE(ReadPropFile(PrefsPath(), saved));
  EXPECT_EQ(PrefsPath(), sPath);
  EXPECT_EQ(GetKey<int32_t>(saved, "Usage Launch Count"), 1);
  EXPECT_EQ(GetKey<int32_t>(saved, "Usage Shutdown Count"), 1);
  // Whatever they were during the run.
  EXPECT_FLOAT_EQ(GetKey<float>(saved, "Timed Text Seconds Per Letter"), 0.075f);
  EXPECT_FLOAT_EQ(GetKey<float>(saved, "Timed Text Min Seconds"), 1.0f);
  EXPECT_FALSE(GetKey<String>(saved, "Usage OS").empty());

  ASSERT_EQ(RunOnce(), 0);
  PropertySet second;
  ASSERT_TRUE(ReadPropFile(PrefsPath(), second));
  EXPECT_EQ(GetKey<int32_t>(second, "Usage Launch Count"), 2);
  EXPECT_EQ(GetKey<int32_t>(second, "Usage Shutdown Count"), 2);
}

TEST_F(GamePreferencesTest, ProjectKeysReachTheSavedPreferencesAndProjectFilesAreNeverWritten) {
  PropertySet project;
  const int32_t seven = 7;
  project.SetKeyValue<int32_t>(Symbol("Project Only Key"), &seven, true);
  ASSERT_TRUE(WritePropFile(mData + "project.prop", project));
  PropertySet family;
  const String text("from the family");
  family.SetKeyValue<String>(Symbol("Family Key"), &text, true);
  ASSERT_TRUE(WritePropFile(mData + "project_extra.prop", family));
  PropertySet gameWindow;
  const Vector2 small(640.0f, 480.0f);
  gameWindow.SetKeyValue<Vector2>(Symbol("Fullscreen Size"), &small, true);
  ASSERT_TRUE(WritePropFile(mData + "project_gamewindow.prop", gameWindow));
  const std::string projectBytes = mScratch.Read("game/project.prop");
  const std::string windowBytes = mScratch.Read("game/project_gamewindow.prop");

  static int32_t sSeen = 0;
  static String sFamily;
  static bool sProjectKept = false;
  gRecord.mpOnUpdate = [] {
    PropertySet* preferences = GameEngine::GetPreferences().Get();
    sSeen = GetKey<int32_t>(*preferences, "Project Only Key");
    sFamily = GetKey<String>(*preferences, "Family Key");
    Handle<PropertySet> projectProps;
    projectProps.SetObject(Symbol("project.prop"));
    HandleObjectInfo* record = projectProps.GetHandleObjectInfo();
    sProjectKept = record && record->HasFlags(HandleObjectInfo::eFlag_NonPurgable);
    enginetest::PostClose();
  };
  ASSERT_EQ(GameEngine::RunMain(""), 0);
  EXPECT_EQ(sSeen, 7);
  EXPECT_TRUE(sProjectKept) << "the project settings stay in the cache for the run";
  EXPECT_STREQ(sFamily.c_str(), "from the family");

  PropertySet saved;
  ASSERT_TRUE(ReadPropFile(PrefsPath(), saved));
  EXPECT_EQ(GetKey<int32_t>(saved, "Project Only Key"), 7);
  EXPECT_STREQ(GetKey<String>(saved, "Family Key").c_str(), "from the family");
  // Read, changed in memory, never written back.
  EXPECT_EQ(mScratch.Read("game/project.prop"), projectBytes);
  EXPECT_EQ(mScratch.Read("game/project_gamewindow.prop"), windowBytes);
}

// The preferences' record is marked changed (non-purgeable) as it is made,
// before any key reaches it.
TEST_F(GamePreferencesTest, ThePreferencesAreMarkedChangedAsTheyAreMade) {
  static bool sPrefsMarkedWhenMade = false;
  sPrefsMarkedWhenMade = false;
  // The step right after the preferences are made: nothing has written them yet.
  SetEngineStepObserver(
      [](void*, const char* step) {
        if (std::strcmp(step, "GameEngine::InitializeRenderSystem") != 0) return;
        ObjectCacheManager* cache = ObjectCacheManager::Get();
        HandleBase handle = cache ? cache->FindHandleObjectInfo(ResourceAddress(Symbol("prefs.prop"))) : HandleBase();
        HandleObjectInfo* record = handle.GetHandleObjectInfo();
        sPrefsMarkedWhenMade = record && record->HasFlags(HandleObjectInfo::eFlag_NonPurgable);
      },
      nullptr);
  ASSERT_EQ(RunOnce(), 0);
  SetEngineStepObserver(nullptr, nullptr);
  EXPECT_TRUE(sPrefsMarkedWhenMade);
}

// The start-up takes the engine's cipher and text hash keys from the project
// settings and keys the shared cipher with the project's; a key that is absent
// or malformed leaves the built-in one. Keys are compared, never printed.
TEST_F(GamePreferencesTest, TheEngineKeysComeFromTheProjectSettings) {
  const std::string defaultCipher = GetEngineCipherKey();
  uint32_t length = 0;
  const uint8_t* key = GetTextHashKey(&length);
  const std::string defaultHash(reinterpret_cast<const char*>(key), length);
  const std::string projectHash(64, 'a');
  struct Case {
    const char* what;
    const char* cipher;   // null: no key in the settings
    std::string hash;     // empty: no key in the settings
    bool projectCipher;   // the project's cipher key is in force
    bool projectHash;     // the project's hash key is in force
  };
  const Case cases[] = {
      {"both keys", "project cipher", projectHash, true, true},
      {"no keys", nullptr, "", false, false},
      {"malformed keys", "", std::string(63, 'a') + "A", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PropertySet project;
    if (c.cipher) {
      const String cipher(c.cipher);
      project.SetKeyValue<String>(Symbol("Engine Cipher Key"), &cipher, true);
    }
    if (!c.hash.empty()) {
      const String hash(c.hash.c_str());
      project.SetKeyValue<String>(Symbol("Script Hash Key"), &hash, true);
    }
    ASSERT_TRUE(WritePropFile(mData + "project.prop", project));
    // The preferences a run saves carry the project's keys: each case starts
    // from a first start.
    const std::string prefs = PrefsPath();
    if (!prefs.empty()) {
      std::remove(prefs.c_str());
      std::remove((prefs + ".bak").c_str());
    }

    static bool sProjectCipher, sProjectHash, sDefaultCipher, sDefaultHash, sSharedCipherKeyed;
    static const std::string* spProjectHash;
    static const std::string* spDefaultCipher;
    static const std::string* spDefaultHash;
    spProjectHash = &projectHash;
    spDefaultCipher = &defaultCipher;
    spDefaultHash = &defaultHash;
    gRecord.mpOnUpdate = [] {
      const std::string cipher = GetEngineCipherKey();
      uint32_t n = 0;
      const uint8_t* bytes = GetTextHashKey(&n);
      const std::string hash(reinterpret_cast<const char*>(bytes), n);
      sProjectCipher = cipher == "project cipher";
      sDefaultCipher = cipher == *spDefaultCipher;
      sProjectHash = hash == *spProjectHash;
      sDefaultHash = hash == *spDefaultHash;
      // The shared cipher enciphers as a cipher keyed with the key in force.
      uint8_t shared[8] = {1, 2, 3, 4, 5, 6, 7, 8};
      uint8_t own[8] = {1, 2, 3, 4, 5, 6, 7, 8};
      Blowfish reference(cipher.c_str());
      sSharedCipherKeyed = Blowfish::GetInstance()->EncryptBlocks(shared, 8) && reference.EncryptBlocks(own, 8) &&
                           std::memcmp(shared, own, 8) == 0;
      enginetest::PostClose();
    };
    ASSERT_EQ(GameEngine::RunMain(""), 0);
    EXPECT_EQ(sProjectCipher, c.projectCipher);
    EXPECT_EQ(sDefaultCipher, !c.projectCipher);
    EXPECT_EQ(sProjectHash, c.projectHash);
    EXPECT_EQ(sDefaultHash, !c.projectHash);
    EXPECT_TRUE(sSharedCipherKeyed);
    EXPECT_TRUE(defaultCipher == GetEngineCipherKey()) << "the defaults are back after the run";
  }
}

TEST_F(GamePreferencesTest, TheKeyCallbacksRunOnceAtStartUpInTheirOrder) {
  ASSERT_EQ(RunOnce(), 0);  // makes the user folder and its "prefs.prop"
  const std::string path = PrefsPath();
  ASSERT_FALSE(path.empty());
  PropertySet stored;
  // Each level key gets a value of its own, so a callback that feeds another
  // key's member shows.
  using Values = GameEngine::PreferenceValues;
  const struct {
    const char* mKey;
    float Values::*mMember;
  } levels[] = {
      {"Volume Master", &Values::mVolumeMaster},    {"Volume Voice", &Values::mVolumeVoice},
      {"Volume Sound", &Values::mVolumeSound},      {"Volume Music", &Values::mVolumeMusic},
      {"Volume Ambient", &Values::mVolumeAmbient},  {"Audio Mix Master", &Values::mMixMaster},
      {"Audio Mix Voice", &Values::mMixVoice},      {"Audio Mix Sound", &Values::mMixSound},
      {"Audio Mix Music", &Values::mMixMusic},      {"Audio Mix Ambient", &Values::mMixAmbient},
  };
  auto levelOf = [](size_t row) { return 0.05f * static_cast<float>(row + 1); };
  for (size_t row = 0; row < std::size(levels); ++row) {
    const float level = levelOf(row);
    stored.SetKeyValue<float>(Symbol(levels[row].mKey), &level, true);
  }
  for (const char* key : {"Mute Voices", "Enable Dialog System 2.0", "Chore Agent Group Filter Includes Nonskeleton",
                          "Dialog Debugging Mode", "Use Agent Metatables"}) {
    const bool on = true;
    stored.SetKeyValue<bool>(Symbol(key), &on, true);
  }
  const String database("german.langdb"), language("german");
  stored.SetKeyValue<String>(Symbol("Game Language Database"), &database, true);
  stored.SetKeyValue<String>(Symbol("Game Language"), &language, true);
  Handle<PropertySet> choices;
  stored.SetKeyValue<Handle<PropertySet>>(Symbol("Choice Presentation Properties"), &choices, true);
  ASSERT_TRUE(WritePropFile(path, stored));

  gRecord.mCallbacks.clear();
  ASSERT_EQ(RunOnce(), 0);
  // Each key's callbacks run together: the two of "Game Language" (language
  // database, then node dialogs) come before "Enable Dialog System 2.0",
  // which was registered between them.
  const std::vector<std::string> expected = {
      "Volume Master", "Volume Voice", "Volume Sound", "Volume Music", "Volume Ambient", "Mute Voices",
      "Audio Mix Master", "Audio Mix Voice", "Audio Mix Sound", "Audio Mix Music", "Audio Mix Ambient",
      "Game Language Database", "Game Language", "Game Language", "Enable Dialog System 2.0",
      "Chore Agent Group Filter Includes Nonskeleton", "Dialog Debugging Mode", "Choice Presentation Properties",
      "Use Agent Metatables",
  };
  ASSERT_GE(gRecord.mCallbacks.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(gRecord.mCallbacks.begin(), gRecord.mCallbacks.begin() + expected.size()),
            expected);
  const GameEngine::PreferenceValues& values = GameEngine::GetPreferenceValues();
  for (size_t row = 0; row < std::size(levels); ++row)
    EXPECT_FLOAT_EQ(values.*levels[row].mMember, levelOf(row)) << levels[row].mKey;
  EXPECT_TRUE(values.mbMuteVoices);
  EXPECT_STREQ(values.mGameLanguageDatabase.c_str(), "german.langdb");
  EXPECT_TRUE(GameEngine::GetChoreAgentGroupFilterIncludesNonskeleton());
}

TEST_F(GamePreferencesTest, AProgramNamedAutorunNeverSavesThePreferences) {
  struct Case {
    const char* mProgram;
    int32_t mLaunches;  // in the file after one run
  };
  const Case cases[] = {{"autorun.exe", 0}, {"Autorun.exe", 1}, {"autorun.exe.bak", 1}};
  int32_t index = 0;
  for (const Case& c : cases) {
    // Each program name gets its own user folder: start from a fresh home.
    const std::string home = mScratch.MakeFolder(("home" + std::to_string(index++)).c_str());
    mScratch.MakeFolder(("home" + std::to_string(index - 1) + "/Documents").c_str());
    SetEnv("HOME", home);
    SetEnv("XDG_CONFIG_HOME", home + ".config");
    GameEngine::SetExecutablePath((mScratch.Path() + "bin/" + c.mProgram).c_str());
    // Saving the preferences' own record (as a script's resource save does)
    // goes through the preference saver, and so obeys the rule too.
    static bool sSaved = false;
    gRecord.mpOnUpdate = [] {
      sSaved = GameEngine::GetPreferences().GetHandleObjectInfo()->Save();
      enginetest::PostClose();
    };
    ASSERT_EQ(GameEngine::RunMain(""), 0);
    EXPECT_EQ(sSaved, c.mLaunches == 1) << c.mProgram;
    PropertySet saved;
    const std::string path = enginetest::FindFile(home, "prefs.prop");
    ASSERT_TRUE(ReadPropFile(path, saved)) << c.mProgram;
    EXPECT_EQ(GetKey<int32_t>(saved, "Usage Launch Count"), c.mLaunches) << c.mProgram;
  }
}

TEST_F(GamePreferencesTest, GettersAnswerTheirDefaultsAndTheProjectNameNeverOverflows) {
  EXPECT_FLOAT_EQ(GameEngine::GetPrefTimedTextMinSeconds(), 1.0f);
  EXPECT_FLOAT_EQ(GameEngine::GetPrefTimedTextSecondsPerLetter(), 0.075f);
  EXPECT_FALSE(GameEngine::GetPrefSQLUseOnlyLocalDatabase());
  EXPECT_FALSE(GameEngine::IsSQLConnected());
  EXPECT_STREQ(GameEngine::GetProjectName(), "");  // no platform yet

  ASSERT_TRUE(GameEngine::Initialize(""));
  PropertySet* preferences = GameEngine::GetPreferences().Get();
  ASSERT_NE(preferences, nullptr);
  const String name = String(std::string(70, 'p').c_str()) + "\xC3\xA9";
  preferences->SetKeyValue<String>(Symbol("Project Name"), &name, true);
  EXPECT_EQ(std::strlen(GameEngine::GetProjectName()), 55u);
  const String shortName("My Game");
  preferences->SetKeyValue<String>(Symbol("Project Name"), &shortName, true);
  EXPECT_STREQ(GameEngine::GetProjectName(), "My Game");
}

// --- Damaged preferences ---------------------------------------------------------------------------

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Whatever damage "prefs.prop" takes, the player keeps the preferences: the
// start that read the file last kept it as the backup, the damaged file is
// kept aside, the run uses the backup's values, and the file saved at exit
// carries them on.
TEST_F(GamePreferencesTest, ADamagedFileIsKeptAsideAndTheBackupIsReadInstead) {
  ASSERT_EQ(RunOnce(), 0);  // makes the user folder and its "prefs.prop"
  const std::string path = PrefsPath();
  ASSERT_FALSE(path.empty());
  PropertySet stored;
  const float music = 0.25f;
  stored.SetKeyValue<float>(Symbol("Volume Music"), &music, true);
  const String language("german");
  stored.SetKeyValue<String>(Symbol("Game Language"), &language, true);
  ASSERT_TRUE(WritePropFile(path, stored));
  const std::string good = ReadBytes(path);
  ASSERT_GT(good.size(), 40u);

  // A start that reads the file keeps it, as read, as the backup.
  static float sMusic = 0.0f;
  static String sLanguage;
  gRecord.mpOnUpdate = [] {
    PropertySet* preferences = GameEngine::GetPreferences().Get();
    sMusic = GetKey<float>(*preferences, "Volume Music", 1.0f);
    sLanguage = GetKey<String>(*preferences, "Game Language");
    enginetest::PostClose();
  };
  ASSERT_EQ(GameEngine::RunMain(""), 0);
  EXPECT_FLOAT_EQ(sMusic, 0.25f);
  EXPECT_EQ(ReadBytes(path + ".bak"), good);

  std::string random(good.size(), '\0');
  uint32_t seed = 12345;
  for (char& c : random) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  const struct {
    const char* mName;
    std::string mBytes;
  } damages[] = {
      {"empty", std::string()},
      {"3 bytes", good.substr(0, 3)},
      {"20 bytes", good.substr(0, 20)},
      {"half", good.substr(0, good.size() / 2)},
      {"last byte cut", good.substr(0, good.size() - 1)},
      {"random bytes", random},
      {"zeros", std::string(good.size(), '\0')},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.mName);
    ASSERT_TRUE(WriteBytes(path, damage.mBytes));
    sMusic = 0.0f;
    sLanguage = String();
    ASSERT_EQ(GameEngine::RunMain(""), 0);
    EXPECT_FLOAT_EQ(sMusic, 0.25f);
    EXPECT_STREQ(sLanguage.c_str(), "german");
    EXPECT_EQ(ReadBytes(path + ".damaged"), damage.mBytes) << "the damaged file is kept aside";
    EXPECT_EQ(ReadBytes(path + ".bak"), good) << "a damaged file never becomes the backup";
    PropertySet saved;
    ASSERT_TRUE(ReadPropFile(path, saved));
    EXPECT_FLOAT_EQ(GetKey<float>(saved, "Volume Music"), 0.25f);
    EXPECT_STREQ(GetKey<String>(saved, "Game Language").c_str(), "german");
  }

  // Without a readable backup the run starts from the defaults, and the
  // damaged file is still kept aside before the defaults are saved.
  ASSERT_TRUE(WriteBytes(path + ".bak", good.substr(0, 7)));
  ASSERT_TRUE(WriteBytes(path, good.substr(0, good.size() / 2)));
  ASSERT_EQ(GameEngine::RunMain(""), 0);
  EXPECT_FLOAT_EQ(sMusic, 1.0f);
  EXPECT_EQ(ReadBytes(path + ".damaged"), good.substr(0, good.size() / 2));
  PropertySet defaults;
  ASSERT_TRUE(ReadPropFile(path, defaults));
  EXPECT_EQ(GetKey<int32_t>(defaults, "Usage Launch Count"), 1);
}

// Saves killed half-way leave their unfinished new files in the user folder;
// the next start removes those whose writer is gone, never a running
// process's, and the preferences read as before.
TEST_F(GamePreferencesTest, TheStartRemovesTheNewFilesOfKilledSaves) {
  ASSERT_EQ(RunOnce(), 0);
  const std::string path = PrefsPath();
  ASSERT_FALSE(path.empty());
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(gone, &status, 0), gone);
  char killed[64], running[64];
  snprintf(killed, sizeof(killed), ".tmp%x.4.65f2a9", static_cast<unsigned>(gone));
  snprintf(running, sizeof(running), ".tmp%x.0.1", static_cast<unsigned>(getppid()));
  ASSERT_TRUE(WriteBytes(folder + killed, std::string(4096, 'k')));
  ASSERT_TRUE(WriteBytes(folder + running, std::string(16, 'r')));
  const std::string saved = ReadBytes(path);

  gRecord.mpOnUpdate = [] {
    PropertySet* preferences = GameEngine::GetPreferences().Get();
    EXPECT_EQ(GetKey<int32_t>(*preferences, "Usage Launch Count"), 2);
    enginetest::PostClose();
  };
  ASSERT_EQ(GameEngine::RunMain(""), 0);
  const std::vector<std::string> left = loctest::ListFolder(folder);
  EXPECT_EQ(std::count(left.begin(), left.end(), std::string(killed)), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), std::string(running)), 1);
  EXPECT_EQ(ReadBytes(path + ".bak"), saved);
}

// --- A save cut short ----------------------------------------------------------------------------

constexpr int32_t kKeys = 4000;

// A set of kKeys keys whose values all carry `generation`.
void FillGeneration(PropertySet& set, int32_t generation) {
  for (int32_t i = 0; i < kKeys; ++i) {
    const String value = String::Format("generation %d of key %d, padded to make the file large", generation, i);
    set.SetKeyValue<String>(Symbol(String::Format("Key %d", i)), &value, true);
  }
  set.SetKeyValue<int32_t>(Symbol("Generation"), &generation, true);
}

// True when the file is one whole generation: every key present and of the
// same generation.
bool IsWholeGeneration(const std::string& path) {
  PropertySet set;
  if (!ReadPropFile(path, set)) return false;
  const int32_t generation = GetKey<int32_t>(set, "Generation", -1);
  if (generation < 0 || set.GetNumKeys(false) != kKeys + 1) return false;
  for (int32_t i = 0; i < kKeys; i += 97) {
    const String expected = String::Format("generation %d of key %d, padded to make the file large", generation, i);
    if (GetKey<String>(set, String::Format("Key %d", i).c_str()) != expected) return false;
  }
  return true;
}

// The child: saves ever newer generations until it is killed.
[[noreturn]] void SaveForever(const std::string& folder) {
  Thread::InitializeThreadData();
  RegisterEngineTypes();
  HandleTable::CreateHandleTable();
  ObjectCacheManager::Create();
  JobMemory::Create();
  AsyncStreamManager::Create();
  ResourceLogicalLocation::CreateMaster();
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Saves>/"), String(folder.c_str()), false);
  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  master->AddChild(Symbol("<Saves>/"), 0, Ptr<ResourceLogicalLocation>(location.get()));
  PropertySet* set = new PropertySet;
  Handle<PropertySet> handle(HandleTable::Get()->CreateHandleForObject(set, GetTypeDescription<PropertySet>(), false,
                                                                      Symbol("saved.prop")));
  for (int32_t generation = 1;; ++generation) {
    FillGeneration(*set, generation);
    GameEngine::SavePropertySetAsync(String("saved.prop"), handle);
    GameEngine::WaitForPendingSaves(60000);
  }
}

TEST(GamePreferencesSave, ASaveKilledHalfWayLeavesTheOldOrTheNewFileWhole) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string path = scratch.Path() + "saved.prop";
  {
    PropertySet first;
    FillGeneration(first, 0);
    ASSERT_TRUE(WritePropFile(path, first));
  }
  ASSERT_TRUE(IsWholeGeneration(path));
  for (int32_t delayMs : {5, 23, 61, 137, 251}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) SaveForever(scratch.Path());
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(IsWholeGeneration(path)) << "killed after " << delayMs << " ms";
  }
  // A kill between a save's new file and its rename leaves the new file: the
  // next start removes every one of them (their writers are gone) and nothing else.
  DataStreamFile_Posix::RemoveStaleReplacements(String(scratch.Path().c_str()));
  EXPECT_EQ(loctest::ListFolder(scratch.Path()), std::vector<std::string>{"saved.prop"});
  EXPECT_TRUE(IsWholeGeneration(path));
}

}  // namespace

namespace {

TEST_F(GamePreferencesTest, WritingAPropertyFileMergesIntoItAndLeavesItReadOnly) {
  ASSERT_TRUE(GameEngine::Initialize(""));
  const std::string folder = mScratch.MakeFolder("settings");
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Settings>/"), String(folder.c_str()), false);
  ASSERT_TRUE(location);

  PropertySet first;
  const int32_t one = 1, two = 2;
  first.SetKeyValue<int32_t>(Symbol("Kept"), &one, true);
  ASSERT_TRUE(WritePropertySetToLocation(location, String("module_test.prop"), first));
  EXPECT_EQ(location->GetResourceAccess(Symbol("module_test.prop")), uint32_t(eResourceAccess_Read));

  PropertySet second;
  second.SetKeyValue<int32_t>(Symbol("Added"), &two, true);
  ASSERT_TRUE(WritePropertySetToLocation(location, String("module_test.prop"), second));
  EXPECT_EQ(location->GetResourceAccess(Symbol("module_test.prop")), uint32_t(eResourceAccess_Read));

  PropertySet stored;
  ASSERT_TRUE(ReadPropFile(folder + "module_test.prop", stored));
  EXPECT_EQ(GetKey<int32_t>(stored, "Kept"), 1);
  EXPECT_EQ(GetKey<int32_t>(stored, "Added"), 2);
  EXPECT_FALSE(WritePropertySetToLocation(Ptr<ResourceConcreteLocation>(), String("x.prop"), second));
}

}  // namespace
