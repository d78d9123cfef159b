// Assertion reports: FormatAssert formats a message and hands it to
// AssertHandler, which ignores it. The engine's own code raises no report; the
// pair exists so that checks can be added without deciding here how a report
// is shown.
//
// Threads: any thread; the message is formatted on the caller's stack.
// Nothing here allocates, locks or throws.
#pragma once

#include <cstdint>

// Formats the message (at most 4,095 characters; empty without a format) and
// answers the handler's result. file and line say where the report was raised.
int32_t FormatAssert(const char* file, int32_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Receives every report; does nothing and answers 1.
int32_t AssertHandler(const char* title, const char* file, int32_t line, const char* message);
