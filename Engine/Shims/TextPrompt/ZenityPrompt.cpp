// The desktop dialog of TextPrompt: the "zenity" program in a child process,
// its answer read from a pipe without blocking the game.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "TextPrompt/TextPrompt.h"
#include "Window/WindowBackend.h"

// Runs one zenity process at a time and turns its exit code and standard output into the prompt's
// answer. Open starts the child with a pipe on its output, and Poll, called repeatedly, collects
// that output until the child has exited and then splits it into fields. The process id doubles as
// the state: above zero a dialog is running, -1 means there is none. Reopening and destruction
// both go through Stop, which ends a dialog still on screen.
extern char** environ;

namespace TextPromptShim {
namespace {

constexpr char kSeparator = '\x1f';  // cannot be typed into the form's fields

bool ProgramOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string folders(path);
  size_t start = 0;
  // The bound is inclusive because the last folder has no colon after it: its end becomes the
  // string's size, and the next start lies one past that and ends the loop. Empty entries are
  // skipped.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

class ZenityPrompt final : public PromptBackend {
 public:
  ~ZenityPrompt() override { Stop(); }

  bool Open(const PromptRequest& request) override {
    Stop();
    std::vector<std::string> args = {"zenity"};
    if (request.mKind == PromptKind::kPassword) {
      args.insert(args.end(), {"--forms", "--title=", std::string("--separator=") + kSeparator,
                               "--add-entry=Email:", "--add-password=Password:"});
      if (request.mbConfirm) args.push_back("--add-password=Confirm Password:");
      if (!request.mPrompt.empty()) args.push_back("--text=" + request.mPrompt);
    } else {
      args.insert(args.end(), {"--entry", "--title=", "--entry-text=" + request.mInitial,
                               "--text=" + (request.mPrompt.empty() ? std::string("Please enter text!")
                                                                     : request.mPrompt)});
    }
    mKind = request.mKind;
    mInitialEmail = request.mInitial;
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on its standard output
    // does not inherit the flag and stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    // These pointers borrow the strings' storage, so `args` must not change until the spawn has
    // returned.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&mPid, "zenity", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
      close(pipeFds[0]);
      mPid = -1;
      return false;
    }
    mReadFd = pipeFds[0];
    // An empty pipe now makes read fail at once, which ends Drain's loop instead of stalling the
    // game.
    fcntl(mReadFd, F_SETFL, O_NONBLOCK);
    mOutput.clear();
    return true;
  }

  PromptStatus Poll(std::vector<std::string>& fields) override {
    if (mPid < 0) return PromptStatus::kCancelled;
    // Emptied while the child still runs, since a child blocked on a full pipe would never exit.
    Drain();
    int status = 0;
    const pid_t done = waitpid(mPid, &status, WNOHANG);
    if (done == 0) return PromptStatus::kOpen;
    // The child is reaped, so its id may be reused; forgetting it keeps Stop from signalling a
    // stranger.
    mPid = -1;
    // Picks up what was written between the first drain and the exit.
    Drain();
    CloseRead();
    const bool ok = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string output;
    output.swap(mOutput);
    if (!output.empty() && output.back() == '\n') output.pop_back();
    fields.clear();
    if (ok) {
      if (mKind == PromptKind::kPassword) {
        size_t start = 0;
        // Always gives three fields: "a@b", separator, "pw" yields "a@b", "pw" and an empty
        // confirmation, because start then rests at the output's size, where substr is still
        // valid.
        for (int i = 0; i < 3; ++i) {
          const size_t end = output.find(kSeparator, start);
          fields.push_back(output.substr(start, end == std::string::npos ? std::string::npos : end - start));
          start = end == std::string::npos ? output.size() : end + 1;
        }
        if (fields[0].empty()) fields[0] = mInitialEmail;  // the form cannot show it in advance
      } else {
        fields.push_back(output);
      }
    }
    std::fill(output.begin(), output.end(), '\0');  // the password does not linger here
    return ok ? PromptStatus::kOk : PromptStatus::kCancelled;
  }

 private:
  void Drain() {
    if (mReadFd < 0) return;
    char buffer[256];
    ssize_t n;
    while ((n = read(mReadFd, buffer, sizeof buffer)) > 0) mOutput.append(buffer, static_cast<size_t>(n));
    std::memset(buffer, 0, sizeof buffer);
  }
  void CloseRead() {
    if (mReadFd >= 0) close(mReadFd);
    mReadFd = -1;
  }
  void Stop() {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      // Blocks until the child has ended, so that no zombie remains.
      waitpid(mPid, nullptr, 0);
    }
    mPid = -1;
    CloseRead();
    std::fill(mOutput.begin(), mOutput.end(), '\0');
    mOutput.clear();
  }

  PromptKind mKind = PromptKind::kText;
  std::string mInitialEmail;
  pid_t mPid = -1;
  int mReadFd = -1;
  std::string mOutput;
};

}  // namespace

std::unique_ptr<PromptBackend> CreatePromptBackend() {
  if (!WindowShim::HasDisplayEnvironment() || !ProgramOnPath("zenity")) return nullptr;
  return std::make_unique<ZenityPrompt>();
}

}  // namespace TextPromptShim
