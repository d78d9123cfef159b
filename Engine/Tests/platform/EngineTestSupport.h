// Test support for the engine lifecycle tests: a scratch game folder and user
// home (the environment points the user's folders into it and the working
// directory is the game folder), recording script hooks, the step trace, and
// reading and writing property files outside a running engine.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "gamelogic/EventLogMgr.h"
#include "handles/PropertySet.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/program/EngineServiceHooks.h"
#include "platform/program/GameEngine.h"
#include "platform/program/GameWindow.h"
#include "types/EngineTypeRegistration.h"
#include "resources/DataStreamFile.h"
#include "resources/LocationTestSupport.h"
#include "script/ScriptFile.h"

namespace enginetest {

// What the hooks and observers saw.
struct Record {
  std::vector<std::string> mSteps;       // the step trace
  std::vector<std::string> mScript;      // script hook calls, in order
  std::vector<std::string> mData;        // event datum names
  std::vector<std::string> mCallbacks;   // preference key callbacks
  void (*mpOnUpdate)() = nullptr;        // run by each script update
  bool mbHasLuaState = false;
};
inline Record gRecord;

// The first file named `name` below `folder` (depth first), or "".
inline std::string FindFile(const std::string& folder, const char* name) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::string();
  std::string found;
  while (dirent* entry = readdir(dir)) {
    const std::string child = entry->d_name;
    if (child == "." || child == "..") continue;
    const std::string path = folder + "/" + child;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      found = FindFile(path, name);
    } else if (child == name) {
      found = path;
    }
    if (!found.empty()) break;
  }
  closedir(dir);
  return found;
}

// Reads a property file written by the engine; false when it does not parse.
inline bool ReadPropFile(const std::string& path, PropertySet& out) {
  RegisterEngineTypes();
  GetTypeDescription<Map<Symbol, int32_t>>();  // the resource sets the engine keeps in the preferences
  GetTypeDescription<Vector2>();
  const Ptr<DataStream> stream = DataStreamFile_Posix::Open(String(path.c_str()), DataStreamFile_Posix::eAccess_Read,
                                                            DataStreamFile_Posix::eDisposition_OpenExisting);
  if (!stream) return false;
  MetaStream reader;
  if (!reader.Open(stream, MetaStream::eMode_Read, 0)) return false;
  const int32_t result = Meta::SerializeObject(&out, GetTypeDescription<PropertySet>(), nullptr, &reader);
  reader.Close();
  return Meta::IsSuccess(result);
}

inline bool WritePropFile(const std::string& path, PropertySet& set) {
  RegisterEngineTypes();
  const Ptr<DataStream> stream = DataStreamFile_Posix::Open(String(path.c_str()), DataStreamFile_Posix::eAccess_Write,
                                                            DataStreamFile_Posix::eDisposition_CreateAlways);
  if (!stream) return false;
  MetaStream writer;
  if (!writer.Open(stream, MetaStream::eMode_Write, 0)) return false;
  const int32_t result = Meta::SerializeObject(&set, GetTypeDescription<PropertySet>(), nullptr, &writer);
  return writer.Close() > 0 && Meta::IsSuccess(result);
}

template <class T>
T GetKey(PropertySet& set, const char* key, T fallback = T()) {
  T value = fallback;
  set.GetKeyValue<T>(Symbol(key), &value, 1);
  return value;
}

inline void PostClose() {
  WindowMessage close;
  close.mType = eWindowMessage_Close;
  GameWindow::PostMessage(close);
}

// A fresh game folder and user home; the engine's hooks record into gRecord.
class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(mScratch.Path().empty());
    mData = mScratch.MakeFolder("game");
    mHome = mScratch.MakeFolder("home");
    mScratch.MakeFolder("home/Documents");
    mScratch.MakeFolder("home/run");
    SetEnv("HOME", mHome);
    SetEnv("XDG_CONFIG_HOME", mHome + ".config");
    SetEnv("XDG_DATA_HOME", mHome + ".local/share");
    SetEnv("XDG_RUNTIME_DIR", mHome + "run");
    // The engine runs headless here even on a desktop: a real window's focus
    // events would pause and resume it between a test's frames. The real
    // window has its own tests.
    UnsetEnv("DISPLAY");
    UnsetEnv("WAYLAND_DISPLAY");
    char cwd[4096];
    mSavedCwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
    ASSERT_EQ(chdir(mData.c_str()), 0);

    gRecord = Record();
    ResetEngineServiceHooks();
    EngineServiceHooks& hooks = GetEngineServiceHooks();
    hooks.mpScriptInitialize = [](bool, bool) {
      gRecord.mScript.push_back("Initialize");
      return true;
    };
    hooks.mpScriptShutdown = [] { gRecord.mScript.push_back("Shutdown"); };
    hooks.mpSetPendingStartupScript = [](const char* name, bool) { gRecord.mScript.push_back(std::string("Pending ") + name); };
    hooks.mpRunScriptFile = [](const char* name) {
      gRecord.mScript.push_back(std::string("Run ") + name);
      return true;
    };
    hooks.mpScriptUpdate = [](float) {
      if (gRecord.mpOnUpdate) gRecord.mpOnUpdate();
    };
    hooks.mpHasLuaState = [] { return gRecord.mbHasLuaState; };
    hooks.mpCallSuspendCallback = [](bool paused) { gRecord.mScript.push_back(paused ? "Suspend true" : "Suspend false"); };
    EventLogMgr::SetDatumObserver([](const char* name, double, int32_t, uint32_t) { gRecord.mData.push_back(name); });
    GameEngine::SetPreferenceCallbackObserver([](const char* key) { gRecord.mCallbacks.push_back(key); });
    // The program lies in the game folder, its data root; the folder
    // describes itself to the resource framer as the demo game does.
    GameEngine::SetExecutablePath((mData + "TestGame").c_str());
    WriteDataDescription(mData);
    GameWindow::ClearMessages();
  }

  void TearDown() override {
    StopTrace();
    if (GameEngine::IsInitialized()) GameEngine::Shutdown();
    GameWindow::ClearMessages();
    EventLogMgr::SetDatumObserver(nullptr);
    GameEngine::SetPreferenceCallbackObserver(nullptr);
    ResetEngineServiceHooks();
    EXPECT_EQ(chdir(mSavedCwd.c_str()), 0);
    for (auto& [name, value] : mSavedEnv) {
      if (value.first)
        setenv(name.c_str(), value.second.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

  void SetEnv(const char* name, const std::string& value) {
    SaveEnv(name);
    setenv(name, value.c_str(), 1);
  }
  void UnsetEnv(const char* name) {
    SaveEnv(name);
    unsetenv(name);
  }
  void SaveEnv(const char* name) {
    const char* old = getenv(name);
    if (mSavedEnv.find(name) == mSavedEnv.end()) mSavedEnv[name] = {old != nullptr, old ? old : ""};
  }

  static void StartTrace() {
    gRecord.mSteps.clear();
    SetEngineStepObserver([](void*, const char* step) { gRecord.mSteps.push_back(step); }, nullptr);
  }
  static void StopTrace() { SetEngineStepObserver(nullptr, nullptr); }

  std::string PrefsPath() const { return FindFile(mHome, "prefs.prop"); }

  // A packed "_res_game.lua" that mounts the folder as "<Project>" under the root "<>".
  static void WriteDataDescription(const std::string& folder) {
    static const char kSource[] =
        "local project = CreateResourceLocationConfiguration('Project')\n"
        "project.logicalDestination = '<>'\n"
        "project.enableMode = 'constant'\n"
        "RegisterResourceLocationConfiguration(project)\n";
    std::vector<uint8_t> packed;
    String error;
    ASSERT_TRUE(ScriptFile::CompileAndEncipher(kSource, sizeof(kSource) - 1, "@_res_game.lua", &packed, &error))
        << error.c_str();
    FILE* file = fopen((folder + "_res_game.lua").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fwrite(packed.data(), 1, packed.size(), file), packed.size());
    fclose(file);
  }

  loctest::ScratchFolder mScratch;
  std::string mData, mHome, mSavedCwd;
  std::map<std::string, std::pair<bool, std::string>> mSavedEnv;
};

}  // namespace enginetest
