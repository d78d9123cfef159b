// CrashHandler: sigaction handlers that write a report with write(2) only.
#include "CrashHandler/CrashHandler.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

char gProgram[128];
char gComment[256];
bool gbFullDump = false;
// A fault from a stack overflow needs a stack of its own to run the handler on.
alignas(16) char gAlternateStack[64 * 1024];

void CopyText(char* out, size_t capacity, const char* text) {
  size_t n = text != nullptr ? strlen(text) : 0;
  if (n >= capacity) n = capacity - 1;
  if (n > 0) memcpy(out, text, n);
  out[n] = '\0';
}

// Appends to a fixed buffer; everything here is safe inside a signal handler.
struct ReportBuffer {
  char mText[1024];
  size_t mSize = 0;

  void Add(const char* text) {
    while (*text != '\0' && mSize + 1 < sizeof(mText)) mText[mSize++] = *text++;
  }
  void AddUnsigned(uint64_t value, unsigned base) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value != 0);
    char text[24];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = '\0';
    Add(text);
  }
};

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void OnCrash(int signal, siginfo_t* info, void*) {
  ReportBuffer report;
  report.Add("Program: ");
  report.Add(gProgram);
  report.Add("\nSignal: ");
  report.Add(SignalName(signal));
  report.Add(" (");
  report.AddUnsigned(static_cast<uint64_t>(signal), 10);
  report.Add(")\nAddress: 0x");
  report.AddUnsigned(reinterpret_cast<uintptr_t>(info != nullptr ? info->si_addr : nullptr), 16);
  report.Add("\nDump: ");
  report.Add(gbFullDump ? "full" : "normal");
  report.Add("\nComment: ");
  report.Add(gComment);
  report.Add("\n");

  ReportBuffer name;
  name.Add("crash-");
  name.AddUnsigned(static_cast<uint64_t>(getpid()), 10);
  name.Add(".txt");
  name.mText[name.mSize] = '\0';
  const int fd = open(name.mText, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd >= 0) {
    size_t done = 0;
    while (done < report.mSize) {
      const ssize_t n = write(fd, report.mText + done, report.mSize - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
  }
  // The handler was reset to the default on entry; the signal stays blocked
  // until the handler returns, and then ends the process with its status.
  raise(signal);
}

}  // namespace

bool CrashHandlerWantsFullDump(const char* variableValue) {
  return variableValue != nullptr && variableValue[0] == '1';
}

bool CrashHandlerIsFullDump() { return gbFullDump; }

void CrashHandlerInstall(const CrashHandlerSettings& settings) {
  CopyText(gProgram, sizeof(gProgram), settings.mProgramName);
  CopyText(gComment, sizeof(gComment), settings.mComment);
  gbFullDump = CrashHandlerWantsFullDump(getenv("KESTROVE_ENABLE_FULLDUMP"));

  stack_t stack = {};
  stack.ss_sp = gAlternateStack;
  stack.ss_size = sizeof(gAlternateStack);
  sigaltstack(&stack, nullptr);

  struct sigaction action = {};
  action.sa_sigaction = OnCrash;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) {
    if (kCrashHandlerKeepsSanitizerHandlers) {
      struct sigaction current = {};
      if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)
        continue;  // the sanitizer's own handler
    }
    sigaction(signal, &action, nullptr);
  }
}
