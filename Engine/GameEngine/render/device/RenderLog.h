// RenderLog: one line of the render layer's own reports (device failures,
// fallbacks, leftovers at shutdown) on the engine console and on stderr, so a
// headless run shows them too.
//
// Threads: any thread. Never allocates beyond the console's own buffering.
#pragma once

#include <cstdint>

void RenderLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the program through the platform's fatal report (code 1: the graphics
// device). Tests install a handler that records the call instead; a handler
// or platform that returns leaves the caller to carry on safely.
using RenderFatalErrorHandler = void (*)(int32_t code);
void RenderFatalError(int32_t code);
RenderFatalErrorHandler SetRenderFatalErrorHandler(RenderFatalErrorHandler handler);  // the previous one
