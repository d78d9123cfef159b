// Shell: posix_spawnp of the desktop opener with an argument vector.
#include "Shell/Shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace {

bool gbRecording = false;
std::vector<std::string> gRecorded;

}  // namespace

bool ShellOpenAddress(const std::string& url) {
  if (gbRecording) {
    gRecorded.push_back(url);
    return true;
  }
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // The opener may run for a while; a background wait keeps it from lingering
  // as a zombie without holding the caller.
  std::thread([child] {
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
  return true;
}

void ShellSetRecording(bool recording) { gbRecording = recording; }
std::vector<std::string> ShellGetRecorded() { return gRecorded; }
void ShellClearRecorded() { gRecorded.clear(); }
