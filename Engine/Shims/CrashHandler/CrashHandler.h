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
// In sanitizer builds (address, thread or memory sanitizer) a signal that
// already has a handler when the crash handler is installed keeps it: the
// sanitizer's report names the faulting access and its stack, which this
// short report cannot; signals the sanitizer leaves alone (SIGABRT by
// default) still get the report.
//
// Threads: install on the main thread before any other thread starts; the
// handler itself runs on whichever thread faulted and only makes calls that
// are safe inside a signal handler.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CRASH_HANDLER_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CRASH_HANDLER_SANITIZER_BUILD 1
#endif
#endif
#ifdef CRASH_HANDLER_SANITIZER_BUILD
constexpr bool kCrashHandlerKeepsSanitizerHandlers = true;
#else
constexpr bool kCrashHandlerKeepsSanitizerHandlers = false;
#endif

struct CrashHandlerSettings {
  const char* mProgramName = "";   // copied (at most 127 bytes)
  const char* mComment = "";       // the build comment, copied (at most 255 bytes)
};

void CrashHandlerInstall(const CrashHandlerSettings& settings);
bool CrashHandlerWantsFullDump(const char* variableValue);   // the value begins with '1'
bool CrashHandlerIsFullDump();                               // the kind chosen at installation
