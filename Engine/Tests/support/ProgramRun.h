// Runs the built program as a player would: in a given folder, with HOME and
// the XDG folders under a given home, a plain PATH and the sanitizer and
// software-driver settings of the test run; and waits for its end with a
// time limit. Also runs code that ends the process in a forked child.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace programtest {

// Starts `program` in `folder`, with any further environment entries; its
// printed lines go to `output` and its error output to `errors` when they are
// named. The child's id, or -1.
inline pid_t StartProgram(const char* program, const std::string& folder, const std::string& home,
                          const std::vector<std::string>& extra = {}, const std::string& output = {},
                          const std::string& errors = {}) {
  const pid_t child = fork();
  if (child != 0) return child;
  if (chdir(folder.c_str()) != 0) _exit(127);
  for (const auto& [name, descriptor] : {std::pair{&output, STDOUT_FILENO}, std::pair{&errors, STDERR_FILENO}}) {
    if (name->empty()) continue;
    const int file = open(name->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || dup2(file, descriptor) < 0) _exit(127);
    close(file);
  }
  std::vector<std::string> environment = {
      "HOME=" + home,
      "XDG_CONFIG_HOME=" + home + ".config",
      "XDG_DATA_HOME=" + home + ".local/share",
      "XDG_RUNTIME_DIR=" + home,
      "TMPDIR=" + home,
      "PATH=/usr/bin:/bin",
      "ASAN_OPTIONS=detect_leaks=1",
  };
  environment.insert(environment.end(), extra.begin(), extra.end());
  // The software GL driver's thread count and the sanitizers' options pass
  // through, so a sanitizer run of the program sees what the tests see; so
  // does the choice of the software driver on machines with a GPU.
  for (const char* name : {"LP_NUM_THREADS", "TSAN_OPTIONS", "LSAN_OPTIONS", "LIBGL_ALWAYS_SOFTWARE"})
    if (const char* value = getenv(name)) environment.push_back(std::string(name) + "=" + value);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program), nullptr};
  execve(program, argv, envp.data());
  _exit(127);
}

// The exit status once the process ends within `limit` (128 + the signal
// when a signal ended it); -1 when it is still running.
inline int WaitForExit(pid_t child, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// How a forked run of code that ends the process ended: its exit status (128
// + the signal when a signal ended it) and what it wrote to its error output.
struct ChildEnd {
  int mStatus = -1;
  std::string mErrors;
};

// Runs `body` in a forked child, which exits with 99 when `body` returns,
// and waits for its end.
inline ChildEnd RunInChild(void (*body)()) {
  ChildEnd end;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return end;
  const pid_t child = fork();
  if (child < 0) return end;
  if (child == 0) {
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    body();
    _exit(99);
  }
  close(pipeEnds[1]);
  char buffer[512];
  ssize_t n;
  while ((n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0) end.mErrors.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return end;
  end.mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return end;
}

// Ends a process that outlived its test, so that it holds nothing after it.
inline void KillIfRunning(pid_t child, int status) {
  if (status != -1) return;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace programtest
