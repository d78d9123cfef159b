// Test support: run a piece of test code on a fresh engine thread (made by
// Thread::Create) with a chosen scratch stack size and thread kind, and wait
// for it. Each call gets its own per-thread block, so tests do not depend on
// what earlier tests left in the main thread's block.
#pragma once

#include <functional>

#include "platform/base/Thread.h"

inline bool RunOnEngineThread(int32_t scratchSize, const std::function<void()>& body,
                              int32_t kind = Thread::kDefaultThreadKind, const char* name = "") {
  ThreadParams params;
  params.mName = name;
  params.mKind = kind;
  params.mScratchSize = scratchSize;
  params.mpEntry = [](void* argument) { (*static_cast<const std::function<void()>*>(argument))(); };
  params.mpArgument = const_cast<std::function<void()>*>(&body);
  Thread* thread = Thread::Create(params);
  if (!thread) return false;
  thread->Join();
  delete thread;
  return true;
}
