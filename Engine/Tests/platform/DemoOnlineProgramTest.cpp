// The packed demo against the loopback services: the player's preference
// "Kestrove API URL" names them and the program trusts their authority, so
// the demo sends its session log's pages up and syncs the player's saves.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "online/LoopbackServer.h"
#include "online/OnlineTestText.h"
#include "support/ProgramRun.h"

namespace {

using onlinetest::BulkAnswer;
using onlinetest::Md5Of;
using onlinetest::MemberNames;

// The services the demo reaches: "bulkresource" takes every document it is
// sent, "cloudsync" asks for the player's earlier save to be uploaded and
// "/blob/" keeps what is put there.
class DemoServices {
 public:
  explicit DemoServices(const std::string& folder)
      : mCertificates(folder), mServer(mCertificates.mLeafFile, mCertificates.mLeafKeyFile) {
    mServer.Post("/api/1/bulkresource/", [this](const httplib::Request& req, httplib::Response& res) {
      std::vector<std::pair<std::string, std::string>> statuses;
      std::lock_guard<std::mutex> lock(mLock);
      for (const std::string& name : MemberNames(req.body)) {
        statuses.emplace_back(name, "success");
        mDocuments.push_back(name);
      }
      res.set_header("X-KVX-itemKey", "K7q");
      res.set_content(BulkAnswer("K7q", {}, statuses), "application/json");
    });
    mServer.Post("/api/1/cloudsync/", [this](const httplib::Request&, httplib::Response& res) {
      const std::string verdict =
          R"({"location":"demo_saves","status":"success","errors":0,"conflicts":0,"numfiles":1,)"
          R"("type":"userdatastore","files":[{"filename":"old.bundle","action":"upload","serverhash":")" +
          Md5Of(kSave) + R"(","serversize":)" + std::to_string(kSave.size()) + R"(,"uploadurl":")" +
          mServer.Url("/blob/up-old.bundle") + R"(","downloadurl":""}]})";
      res.set_header("X-KVX-itemKey", "K7q");
      res.set_content(BulkAnswer("K7q", {{"demo_saves", verdict}}, {{"demo_saves", "success"}}), "application/json");
    });
    mServer.Put(R"(/blob/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mLock);
      mBlobs[req.matches[1]] = req.body;
      res.set_content("{}", "application/json");
    });
  }

  bool Start() { return mServer.Start(); }
  std::string Url(const char* path) const { return mServer.Url(path); }
  const std::string& AuthorityFile() const { return mCertificates.mAuthorityFile; }
  // Whether a document sent to "bulkresource" starts with `prefix`.
  bool Received(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(mLock);
    return std::any_of(mDocuments.begin(), mDocuments.end(),
                       [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
  }
  std::string Blob(const std::string& name) {
    std::lock_guard<std::mutex> lock(mLock);
    const auto found = mBlobs.find(name);
    return found == mBlobs.end() ? std::string("<none>") : found->second;
  }

  static inline const std::string kSave = "the player's earlier save";

 private:
  loopback::Certificates mCertificates;
  loopback::Server mServer;
  std::mutex mLock;
  std::vector<std::string> mDocuments;
  std::map<std::string, std::string> mBlobs;
};

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A file's whole text; what a child wrote to its error output.
std::string Text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Printed(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(DemoOnlineProgram, TheDemoSendsItsSessionLogAndSyncsThePlayersSaves) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string demo = std::string(cwd) + "/Demo";
  const std::string output = scratch.Path() + "stdout.txt";

  // A first short run without services makes the player's folder and
  // preferences; its online calls answer offline at once.
  const pid_t first = programtest::StartProgram(ENGINE_PROGRAM_PATH, demo, home,
                                                {"ENGINE_CAPTURE_FILE=" + scratch.Path() + "frame.png",
                                                 "ENGINE_CAPTURE_FRAME=2", "ENGINE_CAPTURE_SIZE=64x64"},
                                                output);
  ASSERT_GT(first, 0);
  int status = programtest::WaitForExit(first, std::chrono::seconds(240));
  if (status == -1) kill(first, SIGKILL), waitpid(first, nullptr, 0);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(Printed(Lines(output), "Demo online: session log upload offline, cloud saves offline"));
  // The session log is named by the boot time in seconds: a second run that
  // boots in the same second as the first finds the first's log file and has
  // no session log of its own.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));

  const std::string prefsPath = enginetest::FindFile(home, "prefs.prop");
  ASSERT_FALSE(prefsPath.empty());
  const std::string user = prefsPath.substr(0, prefsPath.rfind('/') + 1);
  {
    std::ofstream save(user + "old.bundle", std::ios::binary);
    save << DemoServices::kSave;
  }
  DemoServices services(scratch.Path());
  ASSERT_TRUE(services.Start());
  PropertySet preferences;
  ASSERT_TRUE(enginetest::ReadPropFile(prefsPath, preferences));
  const String api(services.Url("/api").c_str());
  preferences.SetKeyValue<String>(Symbol("Kestrove API URL"), &api, true);
  ASSERT_TRUE(enginetest::WritePropFile(prefsPath, preferences));

  // The run with the services: it is ended once the log's pages are in and
  // the saves' manifest is written (after the last transfer).
  const std::string errors = scratch.Path() + "stderr.txt";
  const pid_t child = programtest::StartProgram(ENGINE_PROGRAM_PATH, demo, home,
                                                {"ENGINE_HTTP_AUTHORITY_FILE=" + services.AuthorityFile()}, output,
                                                errors);
  ASSERT_GT(child, 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  // The child's exit status once it has ended (and been reaped), else -1.
  int exitStatus = -1;
  const auto running = [&] {
    if (exitStatus == -1) exitStatus = programtest::WaitForExit(child, std::chrono::milliseconds(0));
    return exitStatus == -1;
  };
  bool synced = false;
  while (!synced && std::chrono::steady_clock::now() < end && running()) {
    synced = services.Received("elog_session_") && std::filesystem::exists(user + "demo_saves.mft");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The completion reaches the script a frame or more after the manifest
  // (frames are slow under a sanitizer); the script writes its line out at once.
  while (synced && !Printed(Lines(output), "Demo online: cloud saves synced true") &&
         std::chrono::steady_clock::now() < end && running())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (running()) {
    kill(child, SIGTERM);
    exitStatus = programtest::WaitForExit(child, std::chrono::seconds(60));
    if (exitStatus == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  }
  status = exitStatus;
  // A sanitizer's report (exit status 66 for a data race) is in the error
  // output, which goes with the scratch folder.
  EXPECT_EQ(status, 0) << "the demo's error output:\n" << Text(errors);
  EXPECT_TRUE(synced) << "the demo's error output:\n" << Text(errors) << "\nits printed lines:\n" << Text(output);
  EXPECT_EQ(services.Blob("up-old.bundle"), DemoServices::kSave);
  const std::vector<std::string> lines = Lines(output);
  EXPECT_TRUE(Printed(lines, "Demo online: session log upload sent, cloud saves syncing"));
  EXPECT_TRUE(Printed(lines, "Demo online: cloud saves synced true"));
}

}  // namespace
