// SingleInstance: makes sure only one copy of a program runs per user.
//
// The first process takes an exclusive lock on "<program>.lock" in the
// per-user runtime folder ($XDG_RUNTIME_DIR) or, without one, in the temp
// folder as "<program>-<uid>.lock", and writes its process id into it; the
// lock lasts until the process ends or calls SingleInstanceRelease. A second
// process finds the lock taken, and learns from the file which process holds
// it.
//
// Threads: main thread (start-up and shutdown).
#pragma once

#include <string>

// Who holds the lock a process was refused.
struct SingleInstanceHolder {
  std::string mLockPath;  // the lock file
  long mProcessId = 0;    // the holder's process id; 0 when the file does not say
};

// True when this process now holds the program's lock (or already held it);
// false when another process holds it, described in *holder when one is
// given. A lock file that cannot be made at all lets the program run (true):
// a missing runtime folder must not stop a game.
bool SingleInstanceAcquire(const char* programName, SingleInstanceHolder* holder = nullptr);
// The same with the lock file in `folder` (tests).
bool SingleInstanceAcquireIn(const char* folder, const char* programName, SingleInstanceHolder* holder = nullptr);
// Lets the lock go (a restart within the same process keeps it: call only at exit).
void SingleInstanceRelease();
