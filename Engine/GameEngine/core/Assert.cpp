#include "core/Assert.h"

#include <cstdarg>
#include <cstdio>

namespace {
constexpr size_t kAssertMessageSize = 4096;
}

int32_t FormatAssert(const char* file, int32_t line, const char* format, ...) {
  char message[kAssertMessageSize];
  message[0] = '\0';
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text to the buffer and always terminates it.
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
  }
  return AssertHandler("Enountered Assert", file, line, message);
}

int32_t AssertHandler(const char* title, const char* file, int32_t line, const char* message) {
  return 1;
}
