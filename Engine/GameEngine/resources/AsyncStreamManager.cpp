// AsyncStreamManager: submission, queues and their workers, execution,
// completion lists, Wait, Cancel and Reprioritise.
#include "resources/AsyncStreamManager.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "core/MainHeap.h"
#include "core/MemoryPool.h"
#include "core/ScopedCriticalSection.h"
#include "core/String.h"
#include "platform/base/Console.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/Thread.h"
#include "resources/ContainerCache.h"

namespace {

// Read by the render thread after each frame it runs: published atomically,
// so a manager made while that thread runs is seen whole.
std::atomic<AsyncStreamManager*> gManager{nullptr};
AsyncStreamManager* gAbandoned = nullptr;  // a manager whose worker did not end; never freed

constexpr int32_t kFirstPlainQueue = 4;        // plain device class c uses queue c + 4
constexpr uint32_t kLastPlainClass = 3;
constexpr int32_t kFallbackCompositeQueue = 3;
constexpr int32_t kFallbackPlainQueue = 7;
constexpr int32_t kRenderWaitSliceMs = 1000;  // the rendering owner's wait between keep-alives
constexpr uint32_t kStreamRunsRequestsItself = 1u;  // DataStreamInfo flag bit 0

uint32_t ClampToU32(uint64_t value) { return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX)); }

float GameTime() { return FrameTimer::Get().GetTotalTime(); }

// Without a render layer no thread owns rendering.
bool NoRenderingOwner() { return false; }
void NoKeepAlive() {}
constexpr AsyncStreamManager::RenderWaitHooks kNoRender = {&NoRenderingOwner, &NoKeepAlive};
std::atomic<const AsyncStreamManager::RenderWaitHooks*> gpRenderWait{&kNoRender};

const AsyncStreamManager::RenderWaitHooks& RenderWait() { return *gpRenderWait.load(std::memory_order_acquire); }

}  // namespace

// --- Requests ---------------------------------------------------------------------

void* AsyncStreamRequest::operator new(size_t size) noexcept {
  return PooledBlock::Alloc(nullptr, size, "AsyncStreamRequest");
}

void AsyncStreamRequest::operator delete(void* block, size_t size) noexcept { PooledBlock::Free(nullptr, block, size); }

// --- Life ---------------------------------------------------------------------------

AsyncStreamManager::AsyncStreamManager() {
  for (int32_t i = 0; i < kQueueCount; ++i) {
    mQueues[i].mpManager = this;
    mQueues[i].mIndex = i;
    mQueues[i].mbMakeContainerCache = i < kFirstPlainQueue;  // queues of composite streams decode
  }
}

AsyncStreamManager::~AsyncStreamManager() {
  StopWorkers(0);
  // Nothing runs any more: what still waits is dropped without its callback.
  for (Queue& queue : mQueues) DropRequests(queue.mWaiting);
  for (CompletionList& list : mLists) DropRequests(list.mFinished);
}

void AsyncStreamManager::SetRenderWaitHooks(const RenderWaitHooks* hooks) {
  gpRenderWait.store(hooks ? hooks : &kNoRender, std::memory_order_release);
}

AsyncStreamManager* AsyncStreamManager::Create() {
  if (gManager.load(std::memory_order_acquire)) return nullptr;
  void* storage = MainHeap::Alloc(sizeof(AsyncStreamManager), alignof(AsyncStreamManager));
  if (!storage) return nullptr;
  AsyncStreamManager* manager = new (storage) AsyncStreamManager();
  if (!manager->mRequests.Create(kRequestSlots)) {
    manager->~AsyncStreamManager();
    MainHeap::Free(storage);
    return nullptr;
  }
  gManager.store(manager, std::memory_order_release);
  return manager;
}

bool AsyncStreamManager::StopWorkers(uint32_t limitMs) {
  mbRunning.store(false, std::memory_order_release);
  for (Queue& queue : mQueues)
    if (queue.mpWorker) Signal(queue);
  bool ended = true;
  for (Queue& queue : mQueues) {
    if (!queue.mpWorker) continue;
    if (limitMs == 0) {
      queue.mpWorker->Join();
    } else if (!queue.mpWorker->JoinFor(limitMs)) {
      ended = false;
      continue;
    }
    delete queue.mpWorker;
    queue.mpWorker = nullptr;
  }
  return ended;
}

void AsyncStreamManager::Destroy() {
  AsyncStreamManager* manager = gManager.exchange(nullptr, std::memory_order_acq_rel);
  if (!manager) return;
  // A worker that never comes back from its stream still uses the manager:
  // it is left allocated rather than freed under that worker.
  if (!manager->StopWorkers(kShutdownJoinLimitMs)) {
    ConsoleErrorPrintf("Stream requests still running %u ms after the stream workers were stopped; left running\n",
                       kShutdownJoinLimitMs);
    gAbandoned = manager;
    return;
  }
  manager->~AsyncStreamManager();
  MainHeap::Free(manager);
}

AsyncStreamManager* AsyncStreamManager::Get() { return gManager.load(std::memory_order_acquire); }

void AsyncStreamManager::DropRequests(LinkedList<AsyncStreamRequest>& requests) {
  while (AsyncStreamRequest* request = requests.GetHead()) {
    requests.Remove(request);
    request->mbInQueue = false;
    ReleaseRequest(request->mHandle);
  }
}

void AsyncStreamManager::ReleaseRequest(uint32_t handle) {
  if (mRequests.Release(handle)) mOutstanding.fetch_sub(1, std::memory_order_acq_rel);
}

// --- Submission ---------------------------------------------------------------------

uint32_t AsyncStreamManager::Read(const AsyncStreamParams& params) { return Submit(AsyncStreamRequest::eRead, params); }

uint32_t AsyncStreamManager::Write(const AsyncStreamParams& params) { return Submit(AsyncStreamRequest::eWrite, params); }

uint32_t AsyncStreamManager::Copy(const AsyncStreamParams& params) { return Submit(AsyncStreamRequest::eCopy, params); }

int32_t AsyncStreamManager::ChooseQueue(const DataStreamInfo& info) {
  if (info.mDeviceClass <= kLastPlainClass) return kFirstPlainQueue + static_cast<int32_t>(info.mDeviceClass);
  if (info.mDeviceClass == eDataStreamDevice_Composite)
    return info.mUnderlyingClass <= kLastPlainClass ? static_cast<int32_t>(info.mUnderlyingClass)
                                                     : kFallbackCompositeQueue;
  return kFallbackPlainQueue;  // a stream that does not say what it is
}

uint32_t AsyncStreamManager::Submit(int32_t kind, const AsyncStreamParams& params) {
  if (!params.mpStream || (kind == AsyncStreamRequest::eCopy && !params.mpSecondStream)) return 0;
  if (params.mCompletionList >= static_cast<uint32_t>(kCompletionListCount)) return 0;
  AsyncStreamRequest* request = new AsyncStreamRequest;
  if (!request) return 0;
  request->mpManager = this;
  request->mKind = kind;
  request->mParams = params;
  request->mParams.mTime += GameTime();
  const uint32_t handle = mRequests.Add(request);
  if (handle == 0) {
    delete request;
    return 0;
  }
  request->mHandle = handle;
  mOutstanding.fetch_add(1, std::memory_order_acq_rel);

  DataStreamInfo info;
  request->mParams.mpStream->GetInfo(info);
  request->mQueue = ChooseQueue(info);
  if (request->mParams.mSize == 0 && kind != AsyncStreamRequest::eCopy)
    request->mParams.mSize = ClampToU32(info.mSize);

  // From here the request may finish, and be freed, at any moment.
  if (info.mFlags & kStreamRunsRequestsItself) {
    request->mState.store(eAsyncStream_Running, std::memory_order_release);
    StartOnStream(request);
  } else {
    Enqueue(request);
  }
  return handle;
}

void AsyncStreamManager::InsertOrdered(Queue& queue, AsyncStreamRequest* request) {
  const int32_t priority = request->mParams.mPriority;
  const float time = request->mParams.mTime;
  AsyncStreamRequest* at = queue.mWaiting.GetHead();
  while (at) {
    const bool pass = priority == at->mParams.mPriority ? time > at->mParams.mTime : priority < at->mParams.mPriority;
    if (!pass) break;
    at = LinkedList<AsyncStreamRequest>::Next(at);
  }
  queue.mWaiting.InsertBefore(at, request);  // null: at the end
  request->mbInQueue = true;
}

void AsyncStreamManager::Enqueue(AsyncStreamRequest* request) {
  Queue& queue = mQueues[request->mQueue];
  bool haveWorker;
  {
    ScopedCriticalSection lock(queue.mLock);
    request->mState.store(eAsyncStream_Queued, std::memory_order_release);
    InsertOrdered(queue, request);
    // Made under the queue's lock: exactly one worker per queue, however
    // many threads submit to a new queue at once.
    haveWorker = queue.mpWorker || StartWorker(queue);
    if (!haveWorker) {
      queue.mWaiting.Remove(request);
      request->mbInQueue = false;
      request->mState.store(eAsyncStream_Running, std::memory_order_release);
    }
  }
  if (haveWorker)
    Signal(queue);
  else
    Execute(request);  // no thread could be made: the request is still carried out
}

bool AsyncStreamManager::StartWorker(Queue& queue) {
  if (!mbRunning.load(std::memory_order_acquire)) return false;
  ThreadParams params;
  params.mName = String::Format("AsyncStreamManager%d", queue.mIndex);
  params.mpEntry = &AsyncStreamManager::WorkerMain;
  params.mpArgument = &queue;
  params.mStackSize = kWorkerStackSize;
  params.mScratchSize = kWorkerScratchSize;
  queue.mpWorker = Thread::Create(params);
  return queue.mpWorker != nullptr;
}

void AsyncStreamManager::Signal(Queue& queue) {
  if (queue.mWakeCount.fetch_add(1, std::memory_order_acq_rel) < 0) queue.mSemaphore.release();
}

// --- Workers ------------------------------------------------------------------------

void AsyncStreamManager::WorkerMain(void* argument) {
  Queue& queue = *static_cast<Queue*>(argument);
  queue.mpManager->WorkerLoop(queue);
}

void AsyncStreamManager::WorkerLoop(Queue& queue) {
  if (queue.mbMakeContainerCache) ContainerCache::Create();
  for (;;) {
    if (queue.mWakeCount.fetch_sub(1, std::memory_order_acq_rel) - 1 < 0) queue.mSemaphore.acquire();
    if (!mbRunning.load(std::memory_order_acquire)) break;
    queue.mBusy.fetch_add(1, std::memory_order_acq_rel);
    AsyncStreamRequest* request;
    {
      ScopedCriticalSection lock(queue.mLock);
      request = queue.mWaiting.GetHead();
      if (request) {
        queue.mWaiting.Remove(request);
        request->mbInQueue = false;
        request->mState.store(eAsyncStream_Running, std::memory_order_release);
      }
    }
    // A cancelled request leaves its wake token behind: such a wake finds nothing.
    if (request) Execute(request);
    queue.mBusy.fetch_sub(1, std::memory_order_acq_rel);
  }
  if (queue.mbMakeContainerCache) ContainerCache::Destroy();
}

// --- Execution ----------------------------------------------------------------------

bool AsyncStreamManager::PrepareBuffer(AsyncStreamRequest* request, DataStreamOp& op) {
  AsyncStreamParams& params = request->mParams;
  uint32_t size = params.mSize;
  if (size == 0) size = ClampToU32(params.mpStream->GetSize());
  const uint32_t capacity = params.mBufferSize != 0 ? params.mBufferSize : size;
  void* buffer = params.mpBuffer;
  if (!buffer) {
    buffer = request->mJobMemory.Alloc(std::max<uint32_t>(capacity, 1), kBufferAlignment);
    if (!buffer) return false;
    ScopedCriticalSection lock(mQueues[request->mQueue].mLock);  // GetParams reads under it
    params.mpBuffer = buffer;
  }
  op.mpBuffer = buffer;
  // Never past the buffer: a request larger than its buffer moves what fits.
  op.mSize = std::min(size, capacity);
  op.mOffset = params.mOffset;
  op.mProcessed = 0;
  op.mbLast = request->mKind == AsyncStreamRequest::eWrite;
  op.mPriority = params.mPriority;
  op.mTime = params.mTime;
  return true;
}

static void FillCopyOp(const AsyncStreamParams& params, DataStreamCopyOp& op) {
  op.mpDestination = params.mpStream;
  op.mDestinationOffset = params.mOffset;
  op.mSourceOffset = 0;
  op.mSize = params.mSize != 0 ? params.mSize : params.mpSecondStream->GetSize();
  op.mBytesCopied = 0;
  op.mbLast = true;
  op.mPriority = params.mPriority;
  op.mTime = params.mTime;
}

void AsyncStreamManager::Execute(AsyncStreamRequest* request) {
  AsyncStreamParams& params = request->mParams;
  bool result = false;
  uint32_t bytes = 0;
  if (request->mKind == AsyncStreamRequest::eCopy) {
    DataStreamCopyOp op;
    FillCopyOp(params, op);
    result = params.mpSecondStream->CopyToStream(op);
    bytes = ClampToU32(op.mBytesCopied);
  } else {
    DataStreamOp op;
    if (PrepareBuffer(request, op)) {
      result = request->mKind == AsyncStreamRequest::eRead ? params.mpStream->Read(op) : params.mpStream->Write(op);
      bytes = op.mProcessed;
    }
  }
  Finish(request, result, bytes);
}

void AsyncStreamManager::StartOnStream(AsyncStreamRequest* request) {
  AsyncStreamParams& params = request->mParams;
  AsyncOpCallback callback;
  callback.mpFunction = &AsyncStreamManager::OnStreamDone;
  callback.mpUserData = request;
  if (request->mKind == AsyncStreamRequest::eCopy) {
    FillCopyOp(params, request->mStreamCopyOp);
    Ptr<DataStream> source = params.mpSecondStream;  // the request may be gone when the call returns
    source->CopyAsync(callback, request->mStreamCopyOp);
    return;
  }
  if (!PrepareBuffer(request, request->mStreamOp)) {
    Finish(request, false, 0);
    return;
  }
  Ptr<DataStream> stream = params.mpStream;
  if (request->mKind == AsyncStreamRequest::eRead)
    stream->ReadAsync(callback, request->mStreamOp);
  else
    stream->WriteAsync(callback, request->mStreamOp);
}

void AsyncStreamManager::OnStreamDone(const AsyncOpResult& result) {
  auto* request = static_cast<AsyncStreamRequest*>(result.mpUserData);
  request->mpManager->Finish(request, result.mbResult, result.mBytesProcessed);
}

void AsyncStreamManager::Finish(AsyncStreamRequest* request, bool result, uint32_t bytes) {
  const int32_t status = result ? eAsyncStream_Done : eAsyncStream_Failed;
  request->mBytesProcessed = bytes;
  if (request->mParams.mDeliverOnWorker) {
    // The worker owns it: nobody waits for it or cancels it.
    const uint32_t handle = request->mHandle;
    request->mState.store(status, std::memory_order_release);
    request->mPhase = AsyncStreamRequest::eCompleting;
    RunCompletion(request, status);
    ReleaseRequest(handle);
    return;
  }
  CompletionList& list = mLists[request->mParams.mCompletionList];
  std::lock_guard<std::mutex> lock(list.mMutex);
  request->mState.store(status, std::memory_order_release);
  list.mFinished.InsertBefore(nullptr, request);
  request->mPhase = AsyncStreamRequest::eOnList;
  list.mCondition.notify_all();
  // The request may be taken and freed as soon as the lock is left.
}

// --- Completions --------------------------------------------------------------------

void AsyncStreamManager::RunCompletion(AsyncStreamRequest* request, int32_t status) {
  AsyncStreamCompletion completion;
  {
    // The record holds its own references to the streams; the request's go now.
    ScopedCriticalSection lock(mQueues[request->mQueue].mLock);
    completion.mParams = std::move(request->mParams);
  }
  request->mState.store(status, std::memory_order_release);
  completion.mStatus = status;
  completion.mBytesProcessed = request->mBytesProcessed;
  if (completion.mParams.mpCallback) completion.mParams.mpCallback(completion);
}

void AsyncStreamManager::CompleteAndRelease(AsyncStreamRequest* request, int32_t status) {
  const uint32_t handle = request->mHandle;
  CompletionList& list = mLists[request->mParams.mCompletionList];
  RunCompletion(request, status);
  {
    std::lock_guard<std::mutex> lock(list.mMutex);
    request->mPhase = AsyncStreamRequest::eCompleted;
    list.mCondition.notify_all();
  }
  ReleaseRequest(handle);
}

void AsyncStreamManager::ProcessCompletions(int32_t index) {
  if (index < 0 || index >= kCompletionListCount) return;
  CompletionList& list = mLists[index];
  // Only the outermost call works: a callback that processes completions
  // itself returns at once.
  if (list.mDepth.fetch_add(1, std::memory_order_acq_rel) != 0) {
    list.mDepth.fetch_sub(1, std::memory_order_acq_rel);
    return;
  }
  for (;;) {
    AsyncStreamRequest* request;
    {
      std::lock_guard<std::mutex> lock(list.mMutex);
      request = list.mFinished.GetHead();
      if (!request) break;
      list.mFinished.Remove(request);
      request->mPhase = AsyncStreamRequest::eCompleting;
      request->mCompletingThread = std::this_thread::get_id();
    }
    CompleteAndRelease(request, request->mState.load(std::memory_order_acquire));
  }
  list.mDepth.fetch_sub(1, std::memory_order_acq_rel);
}

void AsyncStreamManager::WaitForPhase(std::unique_lock<std::mutex>& lock, CompletionList& list,
                                      AsyncStreamRequest* request, int32_t phase) {
  // The thread that owns rendering waits in slices of a second and tells the
  // render layer between them that it is waiting, not hung.
  const RenderWaitHooks& render = RenderWait();
  if (!render.mpIsRenderingOwner()) {
    list.mCondition.wait(lock, [&] { return request->mPhase >= phase; });
    return;
  }
  while (!list.mCondition.wait_for(lock, std::chrono::milliseconds(kRenderWaitSliceMs),
                                   [&] { return request->mPhase >= phase; }))
    render.mpKeepAlive();
}

bool AsyncStreamManager::TakeForCompletion(AsyncStreamRequest* request) {
  CompletionList& list = mLists[request->mParams.mCompletionList];
  std::unique_lock<std::mutex> lock(list.mMutex);
  WaitForPhase(lock, list, request, AsyncStreamRequest::eOnList);
  if (request->mPhase == AsyncStreamRequest::eOnList) {
    list.mFinished.Remove(request);
    request->mPhase = AsyncStreamRequest::eCompleting;
    request->mCompletingThread = std::this_thread::get_id();
    return true;
  }
  // Another thread runs (or ran) the completion. Its own callback, asking
  // for it, must not wait for itself.
  if (request->mPhase == AsyncStreamRequest::eCompleting &&
      request->mCompletingThread == std::this_thread::get_id())
    return false;
  WaitForPhase(lock, list, request, AsyncStreamRequest::eCompleted);
  return false;
}

// --- Wait, Cancel, Reprioritise, queries ---------------------------------------------

void AsyncStreamManager::Wait(uint32_t handle) {
  if (handle == 0) return;
  GenerationalHandleTable::Ref ref(mRequests, handle);
  auto* request = static_cast<AsyncStreamRequest*>(ref.Get());
  if (!request || request->mParams.mDeliverOnWorker) return;
  {
    Queue& queue = mQueues[request->mQueue];
    ScopedCriticalSection lock(queue.mLock);
    if (request->mbInQueue) {
      queue.mWaiting.Remove(request);
      request->mParams.mPriority = 1;
      request->mParams.mTime = -1.0f;
      queue.mWaiting.InsertBefore(queue.mWaiting.GetHead(), request);
    }
  }
  if (TakeForCompletion(request)) CompleteAndRelease(request, request->mState.load(std::memory_order_acquire));
}

void AsyncStreamManager::Cancel(uint32_t handle) {
  if (handle == 0) return;
  GenerationalHandleTable::Ref ref(mRequests, handle);
  auto* request = static_cast<AsyncStreamRequest*>(ref.Get());
  if (!request || request->mParams.mDeliverOnWorker) return;
  bool removed = false;
  {
    Queue& queue = mQueues[request->mQueue];
    ScopedCriticalSection lock(queue.mLock);
    if (request->mbInQueue) {
      queue.mWaiting.Remove(request);
      request->mbInQueue = false;
      removed = true;
    }
  }
  if (removed) {
    // It never ran and never will: nobody else can reach its completion.
    CompletionList& list = mLists[request->mParams.mCompletionList];
    {
      std::lock_guard<std::mutex> lock(list.mMutex);
      request->mPhase = AsyncStreamRequest::eCompleting;
      request->mCompletingThread = std::this_thread::get_id();
    }
    CompleteAndRelease(request, eAsyncStream_Cancelled);
    return;
  }
  // Running or finished: wait for it to finish, then end it as cancelled.
  if (TakeForCompletion(request)) CompleteAndRelease(request, eAsyncStream_Cancelled);
}

void AsyncStreamManager::Reprioritise(uint32_t handle, int32_t priority, float timeOffset) {
  if (handle == 0) return;
  const float time = timeOffset + GameTime();
  GenerationalHandleTable::Ref ref(mRequests, handle);
  auto* request = static_cast<AsyncStreamRequest*>(ref.Get());
  if (!request) return;
  Queue& queue = mQueues[request->mQueue];
  ScopedCriticalSection lock(queue.mLock);
  if (!request->mbInQueue) return;
  if (!(request->mParams.mTime > time || request->mParams.mPriority != priority)) return;
  queue.mWaiting.Remove(request);
  request->mParams.mPriority = priority;
  request->mParams.mTime = time;
  InsertOrdered(queue, request);
}

bool AsyncStreamManager::GetParams(uint32_t handle, AsyncStreamParams& out) {
  if (handle == 0) return false;
  GenerationalHandleTable::Ref ref(mRequests, handle);
  auto* request = static_cast<AsyncStreamRequest*>(ref.Get());
  if (!request) return false;
  ScopedCriticalSection lock(mQueues[request->mQueue].mLock);
  out = request->mParams;
  return true;
}

int32_t AsyncStreamManager::GetQueuedCount(int32_t index) {
  if (index < 0 || index >= kQueueCount) return 0;
  ScopedCriticalSection lock(mQueues[index].mLock);
  return mQueues[index].mWaiting.GetCount();
}

int32_t AsyncStreamManager::GetBusyCount(int32_t index) const {
  if (index < 0 || index >= kQueueCount) return 0;
  return mQueues[index].mBusy.load(std::memory_order_acquire);
}

const Thread* AsyncStreamManager::GetWorker(int32_t index) const {
  if (index < 0 || index >= kQueueCount) return nullptr;
  return mQueues[index].mpWorker;
}
