// SingleInstance: makes sure only one copy of a program runs per user.
//
// The first process takes an exclusive lock on "<program>.lock" in the
// per-user runtime folder ($XDG_RUNTIME_DIR) or, without one, in the temp
// folder as "<program>-<uid>.lock"; the lock lasts until the process ends or
// calls SingleInstanceRelease. A second process finds the lock taken.
//
// Threads: main thread (start-up and shutdown).
#pragma once

// True when this process now holds the program's lock (or already held it);
// false when another process holds it. A lock file that cannot be made at all
// lets the program run (true): a missing runtime folder must not stop a game.
bool SingleInstanceAcquire(const char* programName);
// The same with the lock file in `folder` (tests).
bool SingleInstanceAcquireIn(const char* folder, const char* programName);
// Lets the lock go (a restart within the same process keeps it: call only at exit).
void SingleInstanceRelease();
