// Saves against a program killed at any moment: the packed demo, told by the
// player's setting "Demo Save Every Frame" to save at every frame, is killed
// (SIGKILL) at random moments again and again. After every kill the last
// save in the player's folder reads as a whole save, and once the next run
// has started no unfinished save file of a killed run is left.
//
// ENGINE_SAVE_KILLS sets the number of kills (a handful by default).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "gamelogic/SaveGame.h"
#include "resources/ResourceBundle.h"
#include "support/ProgramRun.h"

namespace {

constexpr const char* kSaveName = "every_frame.bundle";

// Whether the file holds a whole save: a bundle whose "default.save" entry
// reads as a save record naming the script to run again.
bool SaveReads(const std::string& path) {
  RegisterEngineTypes();
  const Ptr<DataStream> stream = DataStreamFile_Posix::Open(String(path.c_str()), DataStreamFile_Posix::eAccess_Read,
                                                            DataStreamFile_Posix::eDisposition_OpenExisting);
  MetaStream reader;
  if (!stream || !reader.Open(stream, MetaStream::eMode_Read, 0)) return false;
  ResourceBundle bundle;
  const int32_t read = Meta::SerializeObject(&bundle, GetTypeDescription<ResourceBundle>(), nullptr, &reader);
  reader.Close();
  if (read != eMetaOpResult_Succeeded) return false;
  ResourceBundle::ResourceInfo* found = bundle.FindEntry(Symbol(SaveGame::kEntryName));
  if (!found) return false;
  found->mState = ResourceBundle::eEntry_Stored;  // as a bundle loaded from its location marks it
  const Ptr<DataStream> entry = bundle.OpenEntryData(Symbol(SaveGame::kEntryName));
  MetaStream saveReader;
  if (!entry || !saveReader.Open(entry, MetaStream::eMode_Read, 0)) return false;
  SaveGame record;
  const int32_t result = Meta::SerializeObject(&record, GetTypeDescription<SaveGame>(), nullptr, &saveReader);
  saveReader.Close();
  return result == eMetaOpResult_Succeeded && !record.mLuaDoFile.empty();
}

bool Printed(const std::string& output, const char* text) {
  std::ifstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The unfinished new files in `folder` whose writer is not `living`.
std::vector<std::string> KilledTemps(const std::string& folder, pid_t living) {
  std::vector<std::string> found;
  const std::string own = ".tmp" + [&] {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%x.", static_cast<unsigned>(living));
    return std::string(hex);
  }();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".tmp", 0) == 0 && name.rfind(own, 0) != 0) found.push_back(name);
  }
  return found;
}

TEST(SaveKillProgram, KillsAtAnyMomentLeaveTheLastSaveWholeAndNoUnfinishedFile) {
  const char* requested = std::getenv("ENGINE_SAVE_KILLS");
  const int32_t kills = requested && std::atoi(requested) > 0 ? std::atoi(requested) : 4;
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  const std::string output = scratch.Path() + "/stdout.txt";
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string demo = std::string(cwd) + "/Demo";

  // A first short run writes the preferences; the setting is then switched on.
  pid_t child = programtest::StartProgram(ENGINE_PROGRAM_PATH, demo, home,
                                          {"ENGINE_CAPTURE_FILE=" + scratch.Path() + "/frame.png",
                                           "ENGINE_CAPTURE_FRAME=2", "ENGINE_CAPTURE_SIZE=64x64"},
                                          output);
  ASSERT_GT(child, 0);
  ASSERT_EQ(programtest::WaitForExit(child, std::chrono::seconds(240)), 0);
  const std::string prefs = enginetest::FindFile(home, "prefs.prop");
  ASSERT_FALSE(prefs.empty());
  const std::string folder = prefs.substr(0, prefs.rfind('/'));
  PropertySet preferences;
  ASSERT_TRUE(enginetest::ReadPropFile(prefs, preferences));
  const bool on = true;
  preferences.SetKeyValue<bool>(Symbol("Demo Save Every Frame"), &on, true);
  ASSERT_TRUE(enginetest::WritePropFile(prefs, preferences));

  std::mt19937 random(68);
  std::uniform_int_distribution<int> moment(0, 1500);  // milliseconds after the first save
  int32_t killedWhileSaving = 0;
  for (int32_t kill = 0; kill <= kills; ++kill) {
    SCOPED_TRACE("run " + std::to_string(kill));
    std::filesystem::remove(output);  // the last run's lines must not be taken for this one's
    child = programtest::StartProgram(ENGINE_PROGRAM_PATH, demo, home,
                                      {"ENGINE_CAPTURE_FILE=" + scratch.Path() + "/frame.png",
                                       "ENGINE_CAPTURE_FRAME=100000", "ENGINE_CAPTURE_SIZE=64x64"},
                                      output);
    ASSERT_GT(child, 0);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (!Printed(output, "Demo saves every frame") && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(Printed(output, "Demo saves every frame"));
    // The run has started and read the player's folder: what killed runs
    // left unfinished is gone.
    EXPECT_EQ(KilledTemps(folder, child), std::vector<std::string>{});
    // The last run only shows the folder clean; it is not judged further.
    if (kill < kills) std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (kill == kills) break;
    if (!KilledTemps(folder, 0).empty()) ++killedWhileSaving;
    const std::string save = folder + "/" + kSaveName;
    ASSERT_TRUE(std::filesystem::exists(save));
    EXPECT_TRUE(SaveReads(save)) << "after kill " << kill;
  }
  std::printf("%d kills, %d of them in the middle of a save\n", kills, killedWhileSaving);
}

}  // namespace
