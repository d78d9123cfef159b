// AsyncStreamManager: stream reads, writes and copies carried out away from
// the calling thread.
//
// Requests wait in one of eight queues chosen by the device behind the stream
// (plain streams of device class c go to queue c + 4; composite streams such
// as containers go to the queue of the class underneath them, 0 to 3, whose
// workers keep a container cache). Each queue has one worker thread, named
// "AsyncStreamManager<queue>", made with the queue's first request. Within a
// queue, higher priority runs first, then the earlier time (the game time at
// submission plus the request's time); an exact tie goes before the request
// already waiting.
//
// When a request finishes, its callback runs either at once on the worker
// (deliver on worker) or later, on the thread that calls ProcessCompletions
// for its completion list (0 the main thread, 1 the render thread), or on the
// thread that waits for or cancels it. A completion runs exactly once.
// Requests are named by handles from a generational table of 2,048 slots: a
// stale handle finds nothing, and Wait, Cancel, Reprioritise and GetParams
// then do nothing. Handle 0 is no request.
//
// Ownership: one manager (Create at engine start, after the thread pools and
// job memory; Destroy at shutdown). The manager owns its requests; buffers it
// allocates come from job memory and are freed with the request (a callback
// that wants the bytes copies them during the call); without job memory such
// requests fail (-1). Requests still waiting at Destroy are dropped without
// their callbacks.
// Threads: any thread may submit, wait, cancel, reprioritise and query. A
// request delivered on its worker belongs to the worker: it is not waited for
// or cancelled. A callback on a queue's worker must not wait for a request of
// the same queue (the worker would wait for itself). A queue's lock and a completion list's lock are never held
// together.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <thread>

#include "containers/LinkedList.h"
#include "core/CriticalSection.h"
#include "core/GenerationalHandleTable.h"
#include "handles/Ptr.h"
#include "platform/base/JobMemory.h"
#include "resources/DataStream.h"

class AsyncStreamManager;
class Thread;
struct AsyncStreamCompletion;

using AsyncStreamCallback = void (*)(const AsyncStreamCompletion& completion);

// What a caller fills; copied into the request and handed back to the callback.
struct AsyncStreamParams {
  int32_t mDecodeMode = -1;               // kept; not used by the manager
  Ptr<DataStream> mpStream;               // read or written; a copy's destination
  Ptr<DataStream> mpSecondStream;         // a copy's source
  int32_t mPriority = 0;                  // larger runs first
  float mTime = 0.0f;                     // seconds; the game time at submission is added
  uint64_t mOffset = 0;                   // stream offset; a copy's destination offset (source from 0)
  uint32_t mSize = 0;                     // bytes; 0 = the stream's size (the source's for a copy)
  void* mpBuffer = nullptr;               // caller's memory; null = job memory of the buffer size
  uint32_t mBufferSize = 0;               // 0 = the request size
  uint32_t mDeliverOnWorker = 0;          // 1: callback on the worker as soon as it finishes
  uint32_t mCompletionList = 0;           // 0 main thread, 1 render thread (when not on the worker)
  AsyncStreamCallback mpCallback = nullptr;  // may be null
  void* mpUserData = nullptr;             // handed back
};

enum AsyncStreamStatus : int32_t {
  eAsyncStream_Queued = 0,
  eAsyncStream_Running = 1,
  eAsyncStream_Done = 2,
  eAsyncStream_Failed = -1,
  eAsyncStream_Cancelled = -2,
};

// What a callback receives.
struct AsyncStreamCompletion {
  AsyncStreamParams mParams;              // the request's parameters, with the buffer actually used
  int32_t mStatus = eAsyncStream_Failed;  // 2 done, -1 failed, -2 cancelled
  uint32_t mBytesProcessed = 0;
};

// One request. Pooled record (tag "AsyncStreamRequest"), owned by the handle table.
class AsyncStreamRequest : public GenerationalHandleTable::Object, public ListNode<AsyncStreamRequest> {
 public:
  enum Kind : int32_t { eRead = 0, eWrite = 1, eCopy = 2 };
  // Where the completion stands; changed only under the completion list's lock.
  enum Phase : int32_t { ePending = 0, eOnList = 1, eCompleting = 2, eCompleted = 3 };

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block, size_t size) noexcept;

  AsyncStreamManager* mpManager = nullptr;
  uint32_t mHandle = 0;
  int32_t mKind = eRead;
  AsyncStreamParams mParams;
  int32_t mQueue = 0;
  JobMemoryList mJobMemory;               // buffers the manager allocated for it
  std::atomic<int32_t> mState{eAsyncStream_Queued};  // 0 queued, 1 running, then the status
  uint32_t mBytesProcessed = 0;
  bool mbInQueue = false;                 // linked in its queue's waiting list
  int32_t mPhase = ePending;
  std::thread::id mCompletingThread;      // the thread running the completion (phase eCompleting)
  DataStreamOp mStreamOp;                 // the operation handed to a stream that runs it itself
  DataStreamCopyOp mStreamCopyOp;
};

class AsyncStreamManager {
 public:
  static constexpr int32_t kQueueCount = 8;
  static constexpr int32_t kCompletionListCount = 2;
  static constexpr uint32_t kRequestSlots = 2048;
  static constexpr int32_t kWorkerStackSize = 0x40000;   // 256 KiB: decoding needs more than 48 KiB on 64-bit
  static constexpr int32_t kWorkerScratchSize = 8192;
  static constexpr size_t kBufferAlignment = 4;          // job memory raises it to its minimum
  static constexpr uint32_t kShutdownJoinLimitMs = 2000;  // Destroy's wait for each worker to end

  // What a waiting thread asks of the render layer, which stands above this
  // one: whether it is the thread that owns rendering (it then waits in
  // slices), and how to tell the render layer between slices that it is
  // waiting, not hung. The render layer installs them when it starts; without
  // them no thread owns rendering. Read from any thread.
  struct RenderWaitHooks {
    bool (*mpIsRenderingOwner)() = nullptr;              // the calling thread owns rendering
    void (*mpKeepAlive)() = nullptr;                     // the owner is waiting, not hung
  };
  static void SetRenderWaitHooks(const RenderWaitHooks* hooks);  // a table with static storage; null: none

  static AsyncStreamManager* Create();                   // the manager; null when it exists already
  static void Destroy();                                 // stops the workers (bounded wait); drops waiting requests
  static AsyncStreamManager* Get();                      // the manager or null

  uint32_t Read(const AsyncStreamParams& params);        // handle, 0 without a stream
  uint32_t Write(const AsyncStreamParams& params);       // handle, 0 without a stream
  uint32_t Copy(const AsyncStreamParams& params);        // handle, 0 without both streams
  void Wait(uint32_t handle);                            // until finished and its callback has run
  void Cancel(uint32_t handle);                          // ends it with -2; callback on this thread
  void Reprioritise(uint32_t handle, int32_t priority, float timeOffset);  // a queued request only
  bool GetParams(uint32_t handle, AsyncStreamParams& out);  // false for a stale handle
  void ProcessCompletions(int32_t list);                 // run the finished requests' callbacks

  int32_t GetOutstandingCount() const { return mOutstanding.load(std::memory_order_acquire); }
  int32_t GetQueuedCount(int32_t queue);                 // requests waiting in a queue
  int32_t GetBusyCount(int32_t queue) const;             // 1 while the queue's worker runs a request
  const Thread* GetWorker(int32_t queue) const;          // null until the queue's first request
  static int32_t ChooseQueue(const DataStreamInfo& info);  // the queue for a stream's device

 private:
  struct Queue {
    AsyncStreamManager* mpManager = nullptr;
    int32_t mIndex = 0;
    Thread* mpWorker = nullptr;
    bool mbMakeContainerCache = false;
    CriticalSection mLock;
    LinkedList<AsyncStreamRequest> mWaiting;
    std::atomic<int32_t> mWakeCount{0};                // negative: the worker sleeps
    std::counting_semaphore<0x7FFFFFFF> mSemaphore{0};
    std::atomic<int32_t> mBusy{0};
  };
  struct CompletionList {
    std::mutex mMutex;
    std::condition_variable mCondition;                // phase changes of its requests
    LinkedList<AsyncStreamRequest> mFinished;
    std::atomic<int32_t> mDepth{0};
  };

  AsyncStreamManager();
  ~AsyncStreamManager();
  bool StopWorkers(uint32_t limitMs);                    // false when a worker did not end in time (0: no limit)
  uint32_t Submit(int32_t kind, const AsyncStreamParams& params);
  void Enqueue(AsyncStreamRequest* request);
  static void InsertOrdered(Queue& queue, AsyncStreamRequest* request);
  bool StartWorker(Queue& queue);                        // under the queue's lock
  static void WorkerMain(void* queue);
  void WorkerLoop(Queue& queue);
  static void Signal(Queue& queue);
  void StartOnStream(AsyncStreamRequest* request);       // a stream that runs requests itself
  static void OnStreamDone(const AsyncOpResult& result);
  void Execute(AsyncStreamRequest* request);
  bool PrepareBuffer(AsyncStreamRequest* request, DataStreamOp& op);
  void Finish(AsyncStreamRequest* request, bool result, uint32_t bytes);
  void RunCompletion(AsyncStreamRequest* request, int32_t status);
  void CompleteAndRelease(AsyncStreamRequest* request, int32_t status);  // the caller holds phase eCompleting
  static void WaitForPhase(std::unique_lock<std::mutex>& lock, CompletionList& list, AsyncStreamRequest* request,
                           int32_t phase);               // until the phase is at least `phase`
  void ReleaseRequest(uint32_t handle);
  void DropRequests(LinkedList<AsyncStreamRequest>& requests);
  bool TakeForCompletion(AsyncStreamRequest* request);  // true: the caller runs its completion

  GenerationalHandleTable mRequests;
  Queue mQueues[kQueueCount];
  CompletionList mLists[kCompletionListCount];
  std::atomic<int32_t> mOutstanding{0};
  std::atomic<bool> mbRunning{true};
};
