// CrashHandler: when the program dies of a fault (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT), writes a short text report into the working folder and
// then lets the signal take its default action, so the process still ends
// with the signal's status.
//
// The report is "crash-<pid>.txt": the program, the signal, the fault address,
// the dump kind and the build comment. The dump kind is "full" when the
// environment variable KESTROVE_ENABLE_FULLDUMP begins with '1' at
// installation, else "normal".
//
// Threads: install on the main thread before any other thread starts; the
// handler itself runs on whichever thread faulted and only makes calls that
// are safe inside a signal handler.
#pragma once

struct CrashHandlerSettings {
  const char* mProgramName = "";   // copied (at most 127 bytes)
  const char* mComment = "";       // the build comment, copied (at most 255 bytes)
};

void CrashHandlerInstall(const CrashHandlerSettings& settings);
bool CrashHandlerWantsFullDump(const char* variableValue);   // the value begins with '1'
bool CrashHandlerIsFullDump();                               // the kind chosen at installation
