// Thread and Thread_Win: creating, running, naming and joining engine threads.
#include "platform/base/Thread.h"

#include <limits.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "core/MainHeap.h"
#include "core/ScratchStack.h"

// --- Thread ---------------------------------------------------------------------

Thread::Thread(const ThreadParams& params)
    : mName(params.mName),
      mpEntry(params.mpEntry),
      mpArgument(params.mpArgument),
      mKind(params.mKind),
      mPriority(params.mPriority),
      mStackSize(params.mStackSize),
      mScratchSize(params.mScratchSize),
      mProcessor(params.mProcessor) {
  mThreadData.Clear();
}

Thread::~Thread() = default;

void* Thread::operator new(size_t size, const std::nothrow_t&) noexcept {
  return MainHeap::Alloc(size, alignof(std::max_align_t));
}

void Thread::operator delete(void* p) noexcept { MainHeap::Free(p); }

void Thread::operator delete(void* p, const std::nothrow_t&) noexcept { MainHeap::Free(p); }

Thread* Thread::Create(const ThreadParams& params) {
  // The per-thread system must exist before the new thread asks for its block;
  // set up from the new thread, it would make that thread the main thread.
  InitializeThreadData();
  Thread_Win* thread = nullptr;
  try {
    thread = new (std::nothrow) Thread_Win(params);
  } catch (...) {  // the name could not be copied
    return nullptr;
  }
  if (!thread) return nullptr;
  if (!thread->Start()) {
    delete thread;
    return nullptr;
  }
  return thread;
}

void Thread::Sleep(uint32_t milliseconds) { Thread_Win::Sleep(milliseconds); }

void Thread::RunOnThisThread() {
  // The block is set up directly, not through the per-thread queries: those
  // would set the per-thread system up from this thread when nobody has yet.
  InstallOwnBlock(&mThreadData);
  mThreadData.mThreadKind = mKind;
  ScratchStack::CreateRecord(mThreadData.mScratchStack, mScratchSize);
  if (mpEntry) mpEntry(mpArgument);
  RunSlotDestructors(&mThreadData);
  ScratchStack::DestroyRecord(mThreadData.mScratchStack);
  RemoveOwnBlock();
}

// --- Thread_Win -----------------------------------------------------------------

Thread_Win::Thread_Win(const ThreadParams& params) : Thread(params) {}

Thread_Win::~Thread_Win() {
  // Deleting a running thread's object would pull its block from under it:
  // wait for the thread instead (the owner should have joined already).
  if (mbStarted && !mbJoined) {
    if (pthread_equal(pthread_self(), mHandle))
      pthread_detach(mHandle);
    else
      Join();
  }
}

bool Thread_Win::Start() {
  if (mbStarted) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
  size_t stack = std::max<size_t>({static_cast<size_t>(std::max(mStackSize, kMinStackSize)),
                                   static_cast<size_t>(PTHREAD_STACK_MIN)});
  stack = (stack + page - 1) / page * page;
  pthread_attr_setstacksize(&attr, stack);
  const bool started = pthread_create(&mHandle, &attr, &Thread_Win::ThreadProc, this) == 0;
  pthread_attr_destroy(&attr);
  mbStarted = started;
  return started;
}

void* Thread_Win::ThreadProc(void* self) {
  auto* thread = static_cast<Thread_Win*>(self);
  if (!thread->mName.empty()) SetThreadName(pthread_self(), thread->mName.c_str());
  thread->RunOnThisThread();
  return nullptr;
}

void Thread_Win::Join() {
  if (!mbStarted || mbJoined) return;
  pthread_join(mHandle, nullptr);
  mbJoined = true;
}

bool Thread_Win::JoinFor(uint32_t milliseconds) {
  if (!mbStarted || mbJoined) return true;
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += static_cast<time_t>(milliseconds / 1000);
  until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  if (pthread_timedjoin_np(mHandle, nullptr, &until) != 0) return false;
  mbJoined = true;
  return true;
}

void Thread_Win::Sleep(uint32_t milliseconds) {
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Thread_Win::SetThreadName(pthread_t thread, const char* name) {
  if (!name || !*name) return;
  // The OS keeps 15 bytes; cut before a partial UTF-8 character. The full name
  // stays in the Thread object.
  char shortName[kMaxOsNameLength + 1];
  size_t length = std::strlen(name);
  if (length > kMaxOsNameLength) {
    length = kMaxOsNameLength;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(shortName, name, length);
  shortName[length] = '\0';
  pthread_setname_np(thread, shortName);
}
