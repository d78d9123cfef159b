// Frame-heap strings.
#include "render/scene/RenderFrameHeap.h"

#include <cstdio>
#include <cstring>

// Formats on the stack first, so the heap gives up only the text's own bytes and its terminator.
const char* FormatFrameStringV(LinearHeap* heap, const char* format, va_list args) {
  char buffer[1024];
  const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
  if (n < 0) buffer[0] = '\0';
  // Measured rather than taken from n, which counts the uncut text: 2,000 characters give n = 2000
  // but length 1,024.
  const size_t length = std::strlen(buffer) + 1;
  char* text = static_cast<char*>(heap ? heap->Alloc(length, 1) : nullptr);
  if (text) std::memcpy(text, buffer, length);
  return text;
}

const char* FormatFrameString(LinearHeap* heap, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatFrameStringV(heap, format, args);
  va_end(args);
  return text;
}
