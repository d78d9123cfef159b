// The program's entry: one instance per user, graphics present, the program
// path kept, Ctrl-C and `kill` routed to the window's close; then the engine
// runs until the game ends. The command line is not interpreted: it is only
// kept while the engine starts.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "GraphicsProbe/GraphicsProbe.h"
#include "MessageBox/MessageBox.h"
#include "SingleInstance/SingleInstance.h"
#include "platform/program/GameEngine.h"
#include "platform/program/GameWindow.h"
#include "sound/SoundSystem.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }

  char path[1024];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  path[length > 0 ? length : 0] = '\0';
  if (length <= 0 && argc > 0) {
    std::string fallback(argv[0]);
    fallback.copy(path, sizeof path - 1);
    path[fallback.size() < sizeof path ? fallback.size() : sizeof path - 1] = '\0';
  }

  // Another copy running: leave at once with 0, showing no window or box.
  // One line on the error output says why, naming the running copy and its
  // lock file: a silent exit looks like a game that never started to someone
  // whose earlier run is still going (or still shutting down).
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  SingleInstanceHolder holder;
  if (name[0] != '\0' && !SingleInstanceAcquire(name, &holder)) {
    if (holder.mProcessId > 0)
      std::fprintf(stderr, "%s is already running (process %ld, lock file %s); this copy ends.\n", name,
                   holder.mProcessId, holder.mLockPath.c_str());
    else
      std::fprintf(stderr, "%s is already running (lock file %s); this copy ends.\n", name, holder.mLockPath.c_str());
    return 0;
  }

  if (!GraphicsProbeAvailable()) {
    MessageBoxShow("Please install Direct3D.\n", "Kestrove Games");
    return 0;
  }

  // The program tests read the sounds it plays from standard output.
  SoundSystem::SetReportPlays(true);
  GameEngine::SetExecutablePath(path);
  GameWindow::InstallCloseSignals();
  GameEngine::Main(commandLine.c_str());
}
