// Shell: posix_spawn of the desktop opener or a program with an argument vector.
#include "Shell/Shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace {

bool gbRecording = false;
std::vector<std::string> gRecorded;
std::vector<ShellProgramStart> gRecordedStarts;

// Spawns argv[0] (searched on PATH when `search`), in `folder` when it is not
// empty; answers the child's id or 0.
pid_t Spawn(std::vector<std::string> arguments, bool search, const std::string& folder) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return 0;
  }
  pid_t child = 0;
  const int status = search ? posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ)
                            : posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (status != 0) return 0;
  // The child may run for a while; a background wait keeps it from lingering
  // as a zombie without holding the caller.
  std::thread([child] {
    int childStatus = 0;
    waitpid(child, &childStatus, 0);
  }).detach();
  return child;
}

}  // namespace

bool ShellOpenAddress(const std::string& url) {
  if (gbRecording) {
    gRecorded.push_back(url);
    return true;
  }
  return Spawn({"xdg-open", url}, true, std::string()) != 0;
}

int ShellStartProgram(const ShellProgramStart& start) {
  if (gbRecording) {
    gRecordedStarts.push_back(start);
    return kShellRecordedProgramId;
  }
  std::vector<std::string> arguments{start.mProgram};
  arguments.insert(arguments.end(), start.mArguments.begin(), start.mArguments.end());
  return static_cast<int>(Spawn(std::move(arguments), false, start.mFolder));
}

void ShellSetRecording(bool recording) { gbRecording = recording; }
std::vector<std::string> ShellGetRecorded() { return gRecorded; }
std::vector<ShellProgramStart> ShellGetRecordedStarts() { return gRecordedStarts; }
void ShellClearRecorded() {
  gRecorded.clear();
  gRecordedStarts.clear();
}
