// Shell: hands a web address to the desktop's opener, and starts programs.
//
// Both spawn with an argument vector (never through a shell) and reap the
// child in the background. The caller checks what may be opened or run.
// Tests switch to recording: the request is kept and nothing is spawned.
// Threads: main thread.
#pragma once

#include <string>
#include <vector>

bool ShellOpenAddress(const std::string& url);     // true when the opener was started (or recorded)

// One program start: the program's absolute path, its arguments (argv[1..]),
// the working folder (empty: the caller's) and the show mode the caller asked
// for (kept for the record; a program here opens its own windows).
struct ShellProgramStart {
  std::string mProgram;
  std::vector<std::string> mArguments;
  std::string mFolder;
  int mShowMode = 1;
};
// Starts the program and answers its process id, or 0 when it could not be
// started; while recording it answers kShellRecordedProgramId.
constexpr int kShellRecordedProgramId = 4096;
int ShellStartProgram(const ShellProgramStart& start);

void ShellSetRecording(bool recording);            // tests: record instead of spawning
std::vector<std::string> ShellGetRecorded();       // the addresses recorded, oldest first
std::vector<ShellProgramStart> ShellGetRecordedStarts();  // the program starts recorded, oldest first
void ShellClearRecorded();                         // both records
