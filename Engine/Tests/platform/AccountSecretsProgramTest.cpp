// The player's secrets in a real run: a game whose boot script logs in with
// a password, while the launcher's login and password wait in its registry,
// against the loopback "auth" service. Two runs (one ended as a player quits,
// one ended by a crash) leave their preferences, session logs, credential
// store and crash report; the passwords are in no file but the store (the
// player's only) and the token is in none, and neither is ever printed.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Registry/Registry.h"
#include "online/LoopbackServer.h"
#include "online/OnlineTestText.h"
#include "resources/LocationTestSupport.h"
#include "support/ProgramRun.h"

namespace {

constexpr const char* kScriptPassword = "pw-Script-8271";
constexpr const char* kLauncherPassword = "pw-Launch-3391";
constexpr const char* kToken = "tok-Secret-5520";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Printed(const std::string& path, const std::string& line) {
  std::ifstream in(path);
  for (std::string text; std::getline(in, text);)
    if (text == line) return true;
  return false;
}

TEST(AccountSecretsProgram, PasswordsStayInTheStoreAndTheTokenInNoFileOrOutput) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string game = scratch.MakeFolder("game");
  const std::string home = scratch.MakeFolder("home");
  // No core file: the crash below is the engine's report only.
  rlimit noCore{};
  getrlimit(RLIMIT_CORE, &noCore);
  noCore.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &noCore);

  loopback::Certificates certificates(scratch.Path());
  loopback::Server server(certificates.mLeafFile, certificates.mLeafKeyFile);
  std::mutex lock;
  std::vector<std::string> logins;
  server.Post("/api/1/auth/", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard<std::mutex> guard(lock);
      logins.push_back(req.body);
    }
    res.set_header("X-KVX-itemKey", "K7q");
    res.set_content(onlinetest::BulkAnswer("K7q", {{"token", std::string("{\"account\":\"") + kToken + "\"}"}},
                                           {{"token", "success"}}),
                    "application/json");
  });
  ASSERT_TRUE(server.Start());

  // The test's own inputs, which hold the secrets: the boot script and the
  // launcher's registry section.
  const std::string source = scratch.Path() + "boot.lua";
  const std::string boot = std::string("function SecretsDone(ok, err)\n"
                                        "  NetworkAPIWriteCredentials()\n"
                                        "  io.write('Secrets: login ' .. tostring(ok) .. '\\n')\n"
                                        "  io.flush()\n"
                                        "end\n"
                                        "local prefs = GetPreferences()\n"
                                        "if not PropertyExists(prefs, 'Kestrove API URL') then\n"
                                        "  PropertyCreate(prefs, 'Kestrove API URL', 'String')\n"
                                        "end\n"
                                        "PropertySet(prefs, 'Kestrove API URL', '") +
                                server.Url("/api") +
                                "')\n"
                                "NetworkAPILoadCredentials()\n"
                                "NetworkAPIAddCredential('mine', {username = 'player1', password = '" +
                                kScriptPassword + "'}, {}, true, 'SecretsDone')\n";
  scratch.Write("boot.lua", boot.c_str());
  ASSERT_EQ(std::system(("./scriptpack " + source + " " + game + "_boot.lua >/dev/null").c_str()), 0);
  // The demo's resource description makes the folder the game's project.
  std::filesystem::copy_file("Demo/_res_demo.lua", game + "_res_demo.lua");
  // The program finds the game through the player's "GameDataFolder".
  RegistrySetFolder(home + ".config/Kestrove Games/");
  const std::string program = std::string(ENGINE_PROGRAM_PATH).substr(std::string(ENGINE_PROGRAM_PATH).rfind('/') + 1);
  const bool registered = RegistryWrite(program, "GameDataFolder", game) &&
                          RegistryWrite("Launcher", "login", "launcher1") && RegistryWrite("Launcher", "pwd", kLauncherPassword);
  const std::string registry = RegistryGetFolder() + RegistrySectionFileName("Launcher");
  RegistrySetFolder(std::string());
  ASSERT_TRUE(registered);

  // Run 1 ends as a player quits (its logs and stores are saved); run 2 is
  // ended by a crash once it has logged in again.
  for (const int ending : {SIGTERM, SIGABRT}) {
    const std::string output = scratch.Path() + "stdout-" + std::to_string(ending) + ".txt";
    const std::string errors = scratch.Path() + "stderr-" + std::to_string(ending) + ".txt";
    const pid_t child = programtest::StartProgram(ENGINE_PROGRAM_PATH, game, home,
                                                  {"ENGINE_HTTP_AUTHORITY_FILE=" + certificates.mAuthorityFile},
                                                  output, errors);
    ASSERT_GT(child, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    int status = -1;
    while (status == -1 && !Printed(output, "Secrets: login true") && std::chrono::steady_clock::now() < end) {
      status = programtest::WaitForExit(child, std::chrono::milliseconds(0));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (status == -1) {
      kill(child, ending);
      status = programtest::WaitForExit(child, std::chrono::seconds(120));
      if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(Printed(output, "Secrets: login true")) << "its output:\n" << ReadAll(output) << "its error output:\n" << ReadAll(errors);
    EXPECT_EQ(status, ending == SIGTERM ? 0 : 128 + SIGABRT) << ReadAll(errors);
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_FALSE(logins.empty());
    EXPECT_NE(logins.front().find(kScriptPassword), std::string::npos) << "the service is told the password";
  }

  bool crashReport = false, store = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.Path())) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || path == source || path == game + "_boot.lua" || path == registry) continue;
    const std::string name = entry.path().filename().string();
    crashReport = crashReport || name.rfind("crash-", 0) == 0;
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.find(kToken), std::string::npos) << "the token in " << path;
    // The credential store (and its new content while it is written) holds
    // the passwords, readable by the player only.
    const bool inStore = path.find(home) == 0 && (name == "kvcd.prop" || name.rfind(".tmp", 0) == 0);
    for (const char* secret : {kScriptPassword, kLauncherPassword}) {
      if (text.find(secret) == std::string::npos) continue;
      EXPECT_TRUE(inStore) << secret << " in " << path;
      struct stat info {};
      ASSERT_EQ(stat(path.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
      store = store || name == "kvcd.prop";
    }
  }
  EXPECT_TRUE(crashReport) << "the second run's crash report";
  EXPECT_TRUE(store) << "the passwords are kept in the store";
}

}  // namespace
