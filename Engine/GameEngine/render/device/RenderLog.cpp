/*
 * Formats a message once into a stack buffer and writes the same text to stderr and the console. A
 * fatal error is logged first, then goes to the installed handler or, without one, to the
 * platform's callback.
 */
#include "render/device/RenderLog.h"

#include <cstdarg>
#include <atomic>
#include <cstdio>

#include "platform/base/Console.h"
#include "platform/base/ProgramServices.h"

void RenderLog(const char* format, ...) {
  // Longer messages are cut to 511 characters, because vsnprintf keeps the last byte for the
  // terminator.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "render: %s\n", line);
  ConsoleErrorPrintf("%s\n", line);
}

namespace {
std::atomic<RenderFatalErrorHandler> gFatalHandler{nullptr};
}  // namespace

void RenderFatalError(int32_t code) {
  RenderLog("fatal graphics error %d", code);
  // Loaded once into a local, so a handler swapped on another thread cannot become null between
  // the test and the call. An installed handler replaces the platform report even when it returns.
  if (RenderFatalErrorHandler handler = gFatalHandler.load()) {
    handler(code);
    return;
  }
  if (auto fatal = ProgramServices::GetPlatformQueries().mFatalError) fatal(code);
}

RenderFatalErrorHandler SetRenderFatalErrorHandler(RenderFatalErrorHandler handler) { return gFatalHandler.exchange(handler); }
