// Thread: the engine's thread object, and the per-thread data system.
//
// Every engine thread is made by Thread::Create from a ThreadParams record and
// carries its own ThreadLocalData; on start it installs that block for itself,
// creates its scratch stack, runs the entry, then runs the slot destructors
// and frees the scratch stack. Thread_Win is the implementation (over POSIX
// threads here).
//
// The per-thread system (static functions below) gives each thread that runs
// engine code one ThreadLocalData: the main thread's is a global set up by
// InitializeThreadData; threads the engine did not start borrow one with
// AttachCurrentThread, and the block goes back when such a thread ends (or at
// ShutdownThreadData). There is no fixed limit on borrowed blocks: the first
// 32 come from a fixed table, further ones from the main heap.
//
// Ownership: Create returns an object owned by the caller, which must Join it
// before deleting it (the running thread uses the object's block).
// Threads: the static queries may be called from any thread and act on the
// calling thread; Join and delete are called by the owner. The queries never
// allocate except AttachCurrentThread beyond the first 32 borrowed blocks.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/String.h"
#include "platform/base/ThreadLocalData.h"

// The creation record of a thread.
struct ThreadParams {
  String mName;                          // thread name (empty: not named)
  void (*mpEntry)(void*) = nullptr;      // the thread's body
  void* mpArgument = nullptr;            // passed to the entry
  int32_t mKind = -1;                    // copied into the thread's block
  int32_t mPriority = 0;                 // kept with the thread; not applied
  int32_t mStackSize = 8192;             // bytes; see Thread_Win for the floor
  int32_t mScratchSize = 8192;           // scratch stack bytes; 0 gives none
  int32_t mProcessor = -1;               // preferred processor; kept, not applied
};

class Thread {
 public:
  using SlotDestructor = void (*)(void* value);

  static constexpr int32_t kMainThreadKind = 0;      // main thread and borrowed blocks
  static constexpr int32_t kRenderThreadKind = 1;    // the render thread
  static constexpr int32_t kDefaultThreadKind = -1;  // ThreadParams default
  static constexpr int32_t kNoThreadKind = -2;       // GetThreadKind without a block

  // --- Per-thread data (each query first sets the system up when it is not) ---
  static void InitializeThreadData();                // set up once; the caller becomes the main thread
  static void ShutdownThreadData();                  // tear down, on the main thread (last step of shutdown)
  static ThreadLocalData* GetThreadLocalData() { return ThreadLocalData::GetCurrent(); }  // or null
  static int32_t GetThreadKind();                    // its kind, kNoThreadKind without a block
  static bool IsMainThread();                        // the caller ran the set-up
  static bool AttachCurrentThread();                 // true when it gave the caller a block now
  static void DetachThreadData(ThreadLocalData* block);  // return a borrowed block
  static void RegisterSlotDestructor(int32_t index, SlotDestructor destructor);  // index 0..511
  static void RunSlotDestructors(ThreadLocalData* block);  // destroy and clear slot values

  // --- Threads -----------------------------------------------------------------------
  static Thread* Create(const ThreadParams& params);  // started and running, or null
  static void Sleep(uint32_t milliseconds);           // suspend the caller; 0 yields
  virtual ~Thread();                                  // only after Join (joins if the owner did not)
  virtual void Join() = 0;                            // wait until the thread has ended
  virtual bool JoinFor(uint32_t milliseconds) = 0;    // the same, giving up after that long; true when it ended

  const String& GetName() const { return mName; }     // full name, as given
  int32_t GetKind() const { return mKind; }
  int32_t GetPriority() const { return mPriority; }
  int32_t GetStackSize() const { return mStackSize; }
  int32_t GetScratchSize() const { return mScratchSize; }
  int32_t GetProcessor() const { return mProcessor; }

  static void* operator new(size_t size, const std::nothrow_t&) noexcept;  // main heap or null
  static void operator delete(void* p) noexcept;      // main heap
  static void operator delete(void* p, const std::nothrow_t&) noexcept;    // main heap

 protected:
  explicit Thread(const ThreadParams& params);
  void RunOnThisThread();                             // the thread procedure's body
  static void InstallOwnBlock(ThreadLocalData* block);  // the caller's block, valid across set-ups
  static void RemoveOwnBlock();                       // the caller has no block any more

  ThreadLocalData mThreadData;                        // the block of the thread it runs
  String mName;
  void (*mpEntry)(void*);
  void* mpArgument;
  int32_t mKind;
  int32_t mPriority;
  int32_t mStackSize;
  int32_t mScratchSize;
  int32_t mProcessor;
};

class Thread_Win : public Thread {
 public:
  // Stacks smaller than this are raised to it: the platform the engine was
  // made for reserves at least 1 MiB per thread whatever the request.
  static constexpr int32_t kMinStackSize = 1024 * 1024;
  static constexpr size_t kMaxOsNameLength = 15;      // bytes the OS keeps of a name

  explicit Thread_Win(const ThreadParams& params);
  ~Thread_Win() override;                             // joins a thread nobody joined
  void Join() override;                               // waits without time limit
  bool JoinFor(uint32_t milliseconds) override;

  bool Start();                                       // start the OS thread; false on failure
  static void Sleep(uint32_t milliseconds);           // the OS sleep; 0 yields
  static void SetThreadName(pthread_t thread, const char* name);  // debugger name, cut to 15 bytes
  pthread_t GetHandle() const { return mHandle; }     // the OS thread; valid once started, until joined
  bool IsRunning() const { return mbStarted && !mbJoined; }

 private:
  static void* ThreadProc(void* self);

  pthread_t mHandle{};
  bool mbStarted = false;
  bool mbJoined = false;
};
