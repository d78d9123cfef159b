// Assertion reports: FormatAssert formats a message and hands it to
// AssertHandler, which ignores it. The pair exists so that checks can be added
// without deciding here how a report is shown.
//
// ENGINE_ASSERT(condition, format, ...) is the engine's invariant check on top
// of that report: active in debug builds and in every sanitizer build
// (ENGINE_ASSERTIONS), compiled out otherwise, where the condition is not
// evaluated. A failed check raises the report, then runs the failure action:
// by default it prints the report to stderr and aborts, so tests and sanitizer
// runs stop at the first broken rule. Checks state rules the engine's own code
// must keep (thread rules, lock order, paired calls); data from files and
// scripts is checked every time, with answers, never with assertions.
//
// Threads: any thread; the message is formatted on the caller's stack.
// Nothing here allocates, locks or throws.
#pragma once

#include <cstdint>

#if !defined(NDEBUG) && !defined(ENGINE_ASSERTIONS)
#define ENGINE_ASSERTIONS 1
#endif

// Formats the message (at most 4,095 characters; empty without a format) and
// answers the handler's result. file and line say where the report was raised.
int32_t FormatAssert(const char* file, int32_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Receives every report; does nothing and answers 1.
int32_t AssertHandler(const char* title, const char* file, int32_t line, const char* message);

// What a failed ENGINE_ASSERT does after its report; the message names the
// check and its text.
using AssertFailureAction = void (*)(const char* file, int32_t line, const char* message);
AssertFailureAction SetAssertFailureAction(AssertFailureAction action);  // null restores the default; the previous one
void AssertFailed(const char* file, int32_t line, const char* condition, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

#if ENGINE_ASSERTIONS
#define ENGINE_ASSERT(condition, ...) \
  ((condition) ? static_cast<void>(0) : AssertFailed(__FILE__, __LINE__, #condition, __VA_ARGS__))
#else
#define ENGINE_ASSERT(condition, ...) static_cast<void>(0)
#endif
