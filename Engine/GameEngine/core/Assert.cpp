/*
 * Turns a failed check into text in fixed stack buffers. AssertFailed formats the caller's text,
 * adds the condition, sends the result through FormatAssert to AssertHandler and then runs the
 * current failure action. That action is one atomic pointer shared by the whole process, so it can
 * be swapped while other threads report.
 */
#include "core/Assert.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr size_t kAssertMessageSize = 4096;

void DefaultFailureAction(const char* file, int32_t line, const char* message) {
  std::fprintf(stderr, "%s:%d: engine assertion failed: %s\n", file, line, message);
  std::fflush(stderr);
  std::abort();
}

// Holds no null: SetAssertFailureAction swaps null for the default, so AssertFailed can call it
// untested.
std::atomic<AssertFailureAction> gFailureAction{&DefaultFailureAction};

// vsnprintf cuts the text to the buffer and always terminates it; without a
// format the text is empty.
void FormatMessage(char* out, size_t size, const char* format, va_list args) {
  out[0] = '\0';
  if (format != nullptr) vsnprintf(out, size, format, args);
}
}  // namespace

int32_t FormatAssert(const char* file, int32_t line, const char* format, ...) {
  char message[kAssertMessageSize];
  va_list args;
  va_start(args, format);
  FormatMessage(message, sizeof(message), format, args);
  va_end(args);
  return AssertHandler("Enountered Assert", file, line, message);
}

int32_t AssertHandler(const char* title, const char* file, int32_t line, const char* message) {
  return 1;
}

AssertFailureAction SetAssertFailureAction(AssertFailureAction action) {
  return gFailureAction.exchange(action ? action : &DefaultFailureAction);
}

void AssertFailed(const char* file, int32_t line, const char* condition, const char* format, ...) {
  char text[kAssertMessageSize / 2];
  va_list args;
  va_start(args, format);
  FormatMessage(text, sizeof(text), format, args);
  va_end(args);
  char message[kAssertMessageSize];
  snprintf(message, sizeof(message), "%s (%s)", text, condition);
  // Passed as an argument to "%s", so a percent sign in the condition, as in a % b, is not read as
  // a format.
  FormatAssert(file, line, "%s", message);
  gFailureAction.load()(file, line, message);
}
