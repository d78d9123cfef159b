/*
 * Drives AsyncStreamManager through its whole request life: queue choice, ordering, waiting,
 * cancelling, delivery and shutdown. FakeStream stands in for a device and logs the offsets it was
 * asked for, while Seen records what each callback received and on which thread. A typical test
 * submits through the fixture's ReadParams, lets a queue's worker run the operation, then pumps
 * completion list 0 with DrainUntil and compares the two records. Tests that depend on order first
 * block the worker with HoldWorker, queue their requests behind it, and only then open the gate.
 * Streams, gates and Seen objects are locals of each test, so they must outlive the requests that
 * use them.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/SyncEvent.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/JobMemory.h"
#include "platform/base/Thread.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamFile.h"
#include "platform/base/Thread.h"
#include "render/device/RenderHooks.h"
#include "render/device/RenderThread.h"
#include "support/WaitUntil.h"

namespace {


// The multiplier alone repeats every 256 bytes, so the shifted term makes data read from the wrong
// 256-byte block show up: offset 44 gives 0x3C, while offset 300 gives 0x3D.
uint8_t PatternByte(uint64_t i) { return static_cast<uint8_t>((i * 13) ^ (i >> 8)); }

// A stream of a chosen device class whose bytes are PatternByte(offset). It
// logs the offset of every read and write (the tests use offsets as request
// names), can hold reads at a gate, fail, or run asynchronous requests itself.
class FakeStream : public DataStream {
 public:
  FakeStream(uint32_t deviceClass, uint32_t underlyingClass, uint64_t size, uint32_t flags = 0)
      : DataStream(ResourceAddress()),
        mDeviceClass(deviceClass),
        mUnderlyingClass(underlyingClass),
        mSize(size),
        mFlags(flags),
        mWritten(size, 0) {}

  bool Read(DataStreamOp& op) override {
    // Logged before the gate, and with the log's lock already released again, so a test can see
    // that a read has started while it is still blocked.
    Log(op.mOffset);
    if (mpGate) mpGate->Wait();
    if (mbFail) return false;
    uint32_t n = 0;
    // Stops at the end of the stream and still succeeds: with a size of 64, a read of 8 bytes at
    // offset 60 reports 4. The bytes come from the pattern alone, so earlier writes do not change
    // what is read.
    for (; n < op.mSize && op.mOffset + n < mSize; ++n)
      static_cast<uint8_t*>(op.mpBuffer)[n] = PatternByte(op.mOffset + n);
    op.mProcessed = n;
    return true;
  }
  bool Write(DataStreamOp& op) override {
    Log(op.mOffset);
    if (mbFail) return false;
    uint32_t n = 0;
    // Bytes beyond mSize are dropped and left out of mProcessed, which also keeps the index inside
    // mWritten.
    for (; n < op.mSize && op.mOffset + n < mSize; ++n) mWritten[op.mOffset + n] = static_cast<uint8_t*>(op.mpBuffer)[n];
    op.mProcessed = n;
    mbLastSeen = op.mbLast;
    return true;
  }
  void GetInfo(DataStreamInfo& info) override {
    info.mSize = mSize;
    info.mFlags = mFlags;
    info.mDeviceClass = mDeviceClass;
    info.mUnderlyingClass = mUnderlyingClass;
  }
  // Counts the call, then leaves the work to the base class, so a test can tell a request handed
  // to the stream from one that a queue's worker ran through Read.
  void ReadAsync(const AsyncOpCallback& callback, DataStreamOp& op) override {
    mAsyncCalls.fetch_add(1);
    DataStream::ReadAsync(callback, op);
  }

  // Returns a copy taken under the lock, because the worker may still be appending while the test
  // compares.
  std::vector<uint64_t> GetLog() {
    std::lock_guard<std::mutex> lock(mLogMutex);
    return mLog;
  }

  uint32_t mDeviceClass;
  uint32_t mUnderlyingClass;
  uint64_t mSize;
  // Reported through GetInfo. The tests leave it 0 except StreamThatRunsRequestsItself, where the
  // value 1 makes the manager call ReadAsync instead of using a queue.
  uint32_t mFlags;
  // Not owned. It has to be set before the read is submitted, and the event must live until that
  // read has returned. Writes ignore it.
  SyncEvent* mpGate = nullptr;
  bool mbFail = false;
  bool mbLastSeen = false;
  // Kept apart from the read pattern and zero at first, so untouched bytes around a write can be
  // checked.
  std::vector<uint8_t> mWritten;
  std::atomic<int> mAsyncCalls{0};

 private:
  void Log(uint64_t offset) {
    std::lock_guard<std::mutex> lock(mLogMutex);
    mLog.push_back(offset);
  }
  std::mutex mLogMutex;
  std::vector<uint64_t> mLog;
};

// What the callbacks saw.
struct Seen {
  std::mutex mMutex;
  std::vector<AsyncStreamCompletion> mCompletions;
  std::vector<std::thread::id> mThreads;
  std::vector<std::vector<uint8_t>> mBytes;

  // A plain static function, so it finds its Seen through mpUserData; every request that names it
  // as callback must set that pointer.
  static void Record(const AsyncStreamCompletion& completion) {
    auto* seen = static_cast<Seen*>(completion.mParams.mpUserData);
    std::lock_guard<std::mutex> lock(seen->mMutex);
    seen->mCompletions.push_back(completion);
    seen->mThreads.push_back(std::this_thread::get_id());
    const auto* bytes = static_cast<const uint8_t*>(completion.mParams.mpBuffer);
    // Copies the bytes during the callback, so that later checks do not depend on the buffer
    // outliving it. A null buffer gives an empty entry, which keeps the indices aligned.
    seen->mBytes.emplace_back(bytes, bytes + (bytes ? completion.mBytesProcessed : 0));
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCompletions.size();
  }
};

constexpr uint32_t kMemoryClass = eDataStreamDevice_Memory;
// The queue that ChooseQueue gives for kMemoryClass with no underlying device, as the table in
// QueueByDeviceClass checks.
constexpr int32_t kMemoryQueue = 7;

class AsyncStreamManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Job memory exists before the manager and goes after it, since reads without a caller's
    // buffer are delivered in it.
    JobMemory::Create();
    mpManager = AsyncStreamManager::Create();
    ASSERT_NE(mpManager, nullptr);
  }
  void TearDown() override {
    // DestroyDropsWaitingRequestsWithoutCallbacks has already destroyed the manager when this
    // runs, so a second Destroy has to do nothing.
    AsyncStreamManager::Destroy();
    JobMemory::Destroy();
  }

  // A read of `size` bytes at `offset` delivered through completion list 0.
  AsyncStreamParams ReadParams(const Ptr<DataStream>& stream, uint64_t offset, uint32_t size, Seen* seen) {
    // No buffer is set, so the manager supplies one unless the test fills in mpBuffer. Write tests
    // reuse these parameters and must add their own buffer.
    AsyncStreamParams params;
    params.mpStream = stream;
    params.mOffset = offset;
    params.mSize = size;
    params.mpCallback = &Seen::Record;
    params.mpUserData = seen;
    return params;
  }

  // Holds the memory queue's worker inside a read until the gate opens.
  uint32_t HoldWorker(const Ptr<DataStream>& gated, SyncEvent& gate, Seen& seen) {
    // The gate stays attached to the stream afterwards, which is why tests send their other
    // requests to a second, ungated stream. Someone must open the gate before the manager is
    // destroyed, or the worker stays in the read.
    static_cast<FakeStream*>(gated.get())->mpGate = &gate;
    const uint32_t handle = mpManager->Read(ReadParams(gated, 999, 1, &seen));
    // A busy worker may not have reached the stream yet; the log entry shows that it is inside
    // Read. From then on new requests for this queue can only pile up behind it.
    EXPECT_TRUE(WaitUntil([&] { return mpManager->GetBusyCount(kMemoryQueue) == 1 && !static_cast<FakeStream*>(gated.get())->GetLog().empty(); }));
    return handle;
  }

  // Runs list 0 until `count` callbacks have been seen.
  bool DrainUntil(Seen& seen, size_t count) {
    return WaitUntil([&] {
      // Callbacks run on the thread that calls this, which the thread checks rely on. The test is
      // "at least", so callbacks delivered by other threads count as well.
      mpManager->ProcessCompletions(0);
      return seen.Count() >= count;
    });
  }

  AsyncStreamManager* mpManager = nullptr;
};

}  // namespace

TEST(AsyncStreamManagerQueues, QueueByDeviceClass) {
  // A composite goes four below the queue of what it wraps: a file is 4 and a composite over a
  // file 0, memory is 7 and a composite over memory 3. An unknown device is treated like memory,
  // giving 7 alone and 3 inside a composite.
  const struct {
    uint32_t deviceClass;
    uint32_t underlyingClass;
    int32_t queue;
  } cases[] = {
      {eDataStreamDevice_File, eDataStreamDevice_None, 4},
      {1, eDataStreamDevice_None, 5},
      {2, eDataStreamDevice_None, 6},
      {eDataStreamDevice_Memory, eDataStreamDevice_None, 7},
      {eDataStreamDevice_Composite, eDataStreamDevice_File, 0},    // a container over a file
      {eDataStreamDevice_Composite, eDataStreamDevice_Memory, 3},
      {eDataStreamDevice_Composite, eDataStreamDevice_None, 3},    // composite over an unknown device
      {eDataStreamDevice_None, eDataStreamDevice_None, 7},         // a stream that says nothing
  };
  for (const auto& c : cases) {
    DataStreamInfo info;
    info.mDeviceClass = c.deviceClass;
    info.mUnderlyingClass = c.underlyingClass;
    EXPECT_EQ(AsyncStreamManager::ChooseQueue(info), c.queue) << c.deviceClass << "/" << c.underlyingClass;
  }
}

TEST(AsyncStreamManagerLifecycle, CreatedOnce) {
  // Runs without the fixture, whose SetUp would already have made the one instance. A second
  // Create gives null rather than the existing manager; Get is the way to reach that.
  AsyncStreamManager* manager = AsyncStreamManager::Create();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(AsyncStreamManager::Create(), nullptr);
  EXPECT_EQ(AsyncStreamManager::Get(), manager);
  AsyncStreamManager::Destroy();
  EXPECT_EQ(AsyncStreamManager::Get(), nullptr);
}

TEST_F(AsyncStreamManagerTest, FirstRequestMakesTheQueueWorker) {
  const struct {
    uint32_t deviceClass;
    uint32_t underlyingClass;
    int32_t queue;
  } cases[] = {{kMemoryClass, eDataStreamDevice_None, 7}, {eDataStreamDevice_Composite, eDataStreamDevice_File, 0}};
  Seen seen;
  for (const auto& c : cases) {
    // Both cases need different queues, otherwise the worker made by the first would already be
    // there for the second.
    EXPECT_EQ(mpManager->GetWorker(c.queue), nullptr);
    Ptr<DataStream> stream(new FakeStream(c.deviceClass, c.underlyingClass, 64));
    mpManager->Read(ReadParams(stream, 0, 8, &seen));
    // Checked straight after Read with no waiting, so the worker has to be made within the
    // submitting call.
    const Thread* worker = mpManager->GetWorker(c.queue);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetName(), String::Format("AsyncStreamManager%d", c.queue));
    EXPECT_GE(worker->GetStackSize(), 256 * 1024);
    EXPECT_EQ(worker->GetScratchSize(), 8192);
  }
  // Lets both requests finish while the Seen they write to still exists.
  EXPECT_TRUE(DrainUntil(seen, 2));
  EXPECT_EQ(mpManager->GetWorker(4), nullptr);  // no request, no thread
}

TEST_F(AsyncStreamManagerTest, EngineStreamsUseTheirDeviceQueues) {
  std::vector<uint8_t> memoryBytes(64);
  // Values 0x80 to 0xBF, distinct from each other and from the file's 0x11, so a swapped or
  // shifted half of the composite would show.
  for (size_t i = 0; i < memoryBytes.size(); ++i) memoryBytes[i] = static_cast<uint8_t>(0x80 + i);
  Ptr<DataStream> memory = CreateBufferStream(Symbol("async-buffer"), memoryBytes.data(), memoryBytes.size());
  Ptr<DataStream> file = DataStreamFile_Posix::CreateTemp(ResourceAddress());
  ASSERT_TRUE(memory && file);

  // A file written through the manager, then read back behind a composite
  // (file first, memory second), which decodes on the file's composite queue.
  std::vector<uint8_t> fileBytes(64, 0x11);
  Seen seen;
  AsyncStreamParams write = ReadParams(file, 0, 64, &seen);
  write.mpBuffer = fileBytes.data();
  ASSERT_NE(mpManager->Write(write), 0u);
  // The write must have finished before the composite is built and read, so that the file really
  // holds its 64 bytes. Its completion takes index 0, which puts the read at index 1.
  ASSERT_TRUE(DrainUntil(seen, 1));
  Ptr<DataStream> composite = file->Append(memory);
  ASSERT_TRUE(composite);

  const struct {
    Ptr<DataStream> stream;
    int32_t queue;
  } cases[] = {{memory, 7}, {file, 4}, {composite, 0}};
  for (const auto& c : cases) {
    DataStreamInfo info;
    c.stream->GetInfo(info);
    EXPECT_EQ(AsyncStreamManager::ChooseQueue(info), c.queue);
  }
  EXPECT_NE(mpManager->GetWorker(4), nullptr);
  // Size 0 asks for the whole stream, here 64 file bytes followed by 64 memory bytes.
  ASSERT_NE(mpManager->Read(ReadParams(composite, 0, 0, &seen)), 0u);
  EXPECT_NE(mpManager->GetWorker(0), nullptr);
  ASSERT_TRUE(DrainUntil(seen, 2));
  EXPECT_EQ(seen.mCompletions[1].mStatus, eAsyncStream_Done);
  std::vector<uint8_t> expected = fileBytes;
  expected.insert(expected.end(), memoryBytes.begin(), memoryBytes.end());
  EXPECT_EQ(seen.mBytes[1], expected);
}

TEST_F(AsyncStreamManagerTest, ReadIntoJobMemoryDeliveredOnTheProcessingThread) {
  Ptr<DataStream> stream(new FakeStream(kMemoryClass, eDataStreamDevice_None, 5000));
  Seen seen;
  AsyncStreamParams params = ReadParams(stream, 100, 1000, &seen);
  const uint32_t handle = mpManager->Read(params);
  ASSERT_NE(handle, 0u);
  AsyncStreamParams stored;

  // Nothing is delivered until someone processes list 0.
  ASSERT_TRUE(WaitUntil([&] { return !static_cast<FakeStream*>(stream.get())->GetLog().empty(); }));
  // The log entry only marks the start of the read, so this gives the worker time to finish it. A
  // completion delivered without ProcessCompletions would then be seen.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(seen.Count(), 0u);
  mpManager->ProcessCompletions(1);  // the other list
  EXPECT_EQ(seen.Count(), 0u);
  ASSERT_TRUE(DrainUntil(seen, 1));

  const AsyncStreamCompletion& done = seen.mCompletions[0];
  EXPECT_EQ(done.mStatus, eAsyncStream_Done);
  EXPECT_EQ(done.mBytesProcessed, 1000u);
  EXPECT_NE(done.mParams.mpBuffer, nullptr);  // the job-memory buffer actually used
  EXPECT_EQ(done.mParams.mpStream, stream);
  EXPECT_EQ(seen.mThreads[0], std::this_thread::get_id());
  ASSERT_EQ(seen.mBytes[0].size(), 1000u);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(seen.mBytes[0][i], PatternByte(100 + i)) << i;

  EXPECT_EQ(mpManager->GetOutstandingCount(), 0);
  EXPECT_FALSE(mpManager->GetParams(handle, stored));  // released: the handle is stale
  // The request let go of the stream: only the test's copies hold it.
  params.mpStream = nullptr;
  stored.mpStream = nullptr;
  // Each recorded completion holds its own reference to the stream and has to go before the count
  // can be 1. The reference named done points into this vector and must not be used after this.
  seen.mCompletions.clear();
  EXPECT_EQ(stream->GetRefCount(), 1);
}

TEST_F(AsyncStreamManagerTest, WholeStreamReadWithCallerBufferAndFailures) {
  Ptr<DataStream> stream(new FakeStream(kMemoryClass, eDataStreamDevice_None, 300));
  Ptr<DataStream> failing(new FakeStream(kMemoryClass, eDataStreamDevice_None, 300));
  static_cast<FakeStream*>(failing.get())->mbFail = true;
  std::vector<uint8_t> buffer(512, 0);
  Seen seen;
  // Falling priorities keep the three in submission order.
  AsyncStreamParams whole = ReadParams(stream, 0, 0, &seen);  // size 0: the stream's size
  whole.mpBuffer = buffer.data();
  whole.mPriority = 3;
  const uint32_t a = mpManager->Read(whole);
  AsyncStreamParams small = ReadParams(stream, 0, 300, &seen);  // never past a given buffer size
  small.mBufferSize = 16;
  small.mPriority = 2;
  const uint32_t b = mpManager->Read(small);
  AsyncStreamParams broken = ReadParams(failing, 0, 10, &seen);
  broken.mPriority = 1;
  const uint32_t c = mpManager->Read(broken);
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(DrainUntil(seen, 3));
  std::vector<int32_t> status;
  std::vector<uint32_t> bytes;
  for (const auto& done : seen.mCompletions) {
    status.push_back(done.mStatus);
    bytes.push_back(done.mBytesProcessed);
  }
  // The failure comes through the same callback as the successes, with its own status and no
  // bytes. The limited read counts as done although it delivered 16 of the 300 bytes asked for.
  EXPECT_EQ(status, (std::vector<int32_t>{eAsyncStream_Done, eAsyncStream_Done, eAsyncStream_Failed}));
  EXPECT_EQ(bytes, (std::vector<uint32_t>{300, 16, 0}));
  EXPECT_EQ(seen.mCompletions[0].mParams.mpBuffer, buffer.data());
  EXPECT_EQ(buffer[299], PatternByte(299));
  // The buffer is larger than the stream, so the first byte past its 300 must be untouched.
  EXPECT_EQ(buffer[300], 0);
}

TEST_F(AsyncStreamManagerTest, RequestsWithoutStreamsAreRefused) {
  AsyncStreamParams none;
  EXPECT_EQ(mpManager->Read(none), 0u);
  EXPECT_EQ(mpManager->Write(none), 0u);
  AsyncStreamParams destinationOnly;
  destinationOnly.mpStream = Ptr<DataStream>(new FakeStream(kMemoryClass, eDataStreamDevice_None, 8));
  EXPECT_EQ(mpManager->Copy(destinationOnly), 0u);
  // Has a valid stream, so the completion list is the only reason left to refuse it; the tests use
  // lists 0 and 1.
  AsyncStreamParams badList = destinationOnly;
  badList.mCompletionList = 2;
  EXPECT_EQ(mpManager->Read(badList), 0u);
  // Refused requests leave no trace: nothing is outstanding, and no worker was started for the
  // queue they would have used.
  EXPECT_EQ(mpManager->GetOutstandingCount(), 0);
  EXPECT_EQ(mpManager->GetWorker(kMemoryQueue), nullptr);
}

TEST_F(AsyncStreamManagerTest, PriorityThenTimeOrderWithinAQueue) {
  Ptr<DataStream> gated(new FakeStream(kMemoryClass, eDataStreamDevice_None, 4096));
  Ptr<DataStream> stream(new FakeStream(kMemoryClass, eDataStreamDevice_None, 4096));
  SyncEvent gate;
  Seen seen;
  // With the worker held, all seven requests are in the queue together before the first is chosen;
  // otherwise the order would depend on when each arrived.
  HoldWorker(gated, gate, seen);
  // Some game time passes, so that submission has something to add.
  FrameTimer::Get().ResetClock();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  FrameTimer::Get().Update();
  ASSERT_GT(FrameTimer::Get().GetTotalTime(), 0.0f);
  // {offset (the request's name), priority, time}
  const struct {
    uint64_t name;
    int32_t priority;
    float time;
  } submitted[] = {
      {1, 1, 0.0f}, {2, 5, 0.0f},   // the later, higher priority runs first
      {3, 0, 0.0f}, {4, 0, 0.0f},   // equal priority and time: the later runs first
      {5, 0, 2.0f}, {6, 0, 1.0f},   // equal priority: the earlier time first
      {7, -3, -5.0f},
  };
  for (const auto& s : submitted) {
    AsyncStreamParams params = ReadParams(stream, s.name, 1, &seen);
    params.mPriority = s.priority;
    params.mTime = s.time;
    const uint32_t handle = mpManager->Read(params);
    ASSERT_NE(handle, 0u);
    AsyncStreamParams stored;
    ASSERT_TRUE(mpManager->GetParams(handle, stored));
    // The timer is not updated inside the loop, so every request gets the same amount added. Equal
    // times stay equal and the order among them is unchanged.
    EXPECT_EQ(stored.mTime, s.time + FrameTimer::Get().GetTotalTime());  // the game time is added
  }
  EXPECT_EQ(mpManager->GetQueuedCount(kMemoryQueue), 7);
  gate.Set();
  // Seven requests and the held read. The held one belongs to the other stream and so is missing
  // from the log below.
  ASSERT_TRUE(DrainUntil(seen, 8));
  // Priority decides first: 2 with priority 5, then 1 with priority 1. Among the four at 0 the
  // times give 4, 3, 6, 5. Request 7 comes last despite its early time, because its priority is
  // the lowest.
  EXPECT_EQ(static_cast<FakeStream*>(stream.get())->GetLog(), (std::vector<uint64_t>{2, 1, 4, 3, 6, 5, 7}));
}

TEST_F(AsyncStreamManagerTest, ReprioritiseAndWaitReorderTheQueue) {
  Ptr<DataStream> gated(new FakeStream(kMemoryClass, eDataStreamDevice_None, 4096));
  Ptr<DataStream> stream(new FakeStream(kMemoryClass, eDataStreamDevice_None, 4096));
  SyncEvent gate;
  Seen seen;
  HoldWorker(gated, gate, seen);
  // Indexed by request name from 1 to 4; slot 0 is unused.
  uint32_t handles[5] = {};
  for (uint64_t name = 1; name <= 4; ++name) {
    AsyncStreamParams params = ReadParams(stream, name, 1, &seen);
    params.mPriority = 10 - static_cast<int32_t>(name);  // runs 1, 2, 3, 4 as submitted
    handles[name] = mpManager->Read(params);
  }
  mpManager->Reprioritise(handles[4], 20, 0.0f);   // to the front
  mpManager->Reprioritise(handles[1], 1, 0.0f);    // behind 2 and 3
  mpManager->Reprioritise(0, 50, 0.0f);            // nothing
  AsyncStreamParams params;
  ASSERT_TRUE(mpManager->GetParams(handles[4], params));
  EXPECT_EQ(params.mPriority, 20);

  // Waiting for a queued request moves it to the head with priority 1, time -1.
  std::thread::id waiterThread;
  std::thread waiter([&] {
    waiterThread = std::this_thread::get_id();
    mpManager->Wait(handles[3]);
  });
  // The gate may open only after the waiter has moved request 3, or the worker could pick 4 first.
  // The changed priority and time are the sign that Wait has got that far.
  ASSERT_TRUE(WaitUntil([&] {
    AsyncStreamParams p;
    return mpManager->GetParams(handles[3], p) && p.mPriority == 1 && p.mTime == -1.0f;
  }));
  gate.Set();
  waiter.join();  // returns once request 3 has run and its callback with it
  ASSERT_TRUE(DrainUntil(seen, 5));
  // The two changes alone would give 4, 2, 3, 1. Waiting puts 3 in front of 4 even though 4 has
  // priority 20 and 3 now has 1, so the move goes to the head and is not a sort by priority.
  EXPECT_EQ(static_cast<FakeStream*>(stream.get())->GetLog(), (std::vector<uint64_t>{3, 4, 2, 1}));
  // Request 3's callback ran on the waiting thread, and only once.
  int runsOf3 = 0;
  for (size_t i = 0; i < seen.mCompletions.size(); ++i) {
    if (seen.mCompletions[i].mParams.mOffset != 3) continue;
    ++runsOf3;
    EXPECT_EQ(seen.mThreads[i], waiterThread);
  }
  EXPECT_EQ(runsOf3, 1);
}

// The thread that owns rendering waits in slices and says between them that
// it lives; any other thread waits plainly.
TEST_F(AsyncStreamManagerTest, TheRenderingOwnerKeepsAliveWhileItWaits) {
  // Prepares this thread's data before the ownership check on it.
  Thread::InitializeThreadData();
  InstallRenderHooks();  // the render layer has started
  ASSERT_TRUE(RenderThread::IsRenderingOwner());  // no render thread: the main thread owns rendering
  Ptr<DataStream> gated(new FakeStream(kMemoryClass, eDataStreamDevice_None, 4096));
  SyncEvent gate;
  Seen seen;
  const uint32_t held = HoldWorker(gated, gate, seen);
  const uint64_t before = RenderThread::GetKeepAliveTime();
  // The gate must be opened from another thread, because this one is blocked in Wait until the
  // held read ends.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // more than one slice
    gate.Set();
  });
  std::thread plain([&] { EXPECT_FALSE(RenderThread::IsRenderingOwner()); });
  plain.join();
  mpManager->Wait(held);
  opener.join();
  EXPECT_GT(RenderThread::GetKeepAliveTime(), before);
  EXPECT_EQ(seen.Count(), 1u);
}

TEST_F(AsyncStreamManagerTest, WaitOnAFinishedRequestRunsItsCallbackOnce) {
  Ptr<DataStream> stream(new FakeStream(kMemoryClass, eDataStreamDevice_None, 64));
  Seen seen;
  const uint32_t first = mpManager->Read(ReadParams(stream, 1, 4, &seen));
  const uint32_t second = mpManager->Read(ReadParams(stream, 2, 4, &seen));
  // A read is logged when it starts, so two log entries do not mean that both have ended; the busy
  // and queued counts cover the rest.
  ASSERT_TRUE(WaitUntil([&] { return mpManager->GetBusyCount(kMemoryQueue) == 0 && mpManager->GetQueuedCount(kMemoryQueue) == 0 &&
                                     static_cast<FakeStream*>(stream.get())->GetLog().size() == 2; }));
  std::thread::id waiterThread;
  // Waits on a separate thread so that the recorded thread id tells whose call ran the callback.
  // The first request's completion must stay on list 0 for the main thread.
  std::thread waiter([&] {
    waiterThread = std::this_thread::get_id();
    mpManager->Wait(second);
  });
  waiter.join();
  ASSERT_EQ(seen.Count(), 1u);
  EXPECT_EQ(seen.mCompletions[0].mParams.mOffset, 2u);
  EXPECT_EQ(seen.mThreads[0], waiterThread);
  mpManager->ProcessCompletions(0);  // the first only
  ASSERT_EQ(seen.Count(), 2u);
  EXPECT_EQ(seen.mCompletions[1].mParams.mOffset, 1u);
  mpManager->Wait(second);  // stale now: nothing
  mpManager->Wait(first);
  mpManager->Wait(0);
  EXPECT_EQ(seen.Count(), 2u);
  EXPECT_EQ(mpManager->GetOutstandingCount(), 0);
}

TEST_F(AsyncStreamManagerTest, CancelInEveryState) {
  Ptr<DataStream> gated(new FakeStream(kMemoryClass, eDataStreamDevice_None, 4096));
  Ptr<DataStream> stream(new FakeStream(kMemoryClass, eDataStreamDevice_None, 4096));
  SyncEvent gate;
  Seen seen;
  const uint32_t running = HoldWorker(gated, gate, seen);
  const uint32_t queued = mpManager->Read(ReadParams(stream, 1, 4, &seen));

  // Queued: the callback runs at once on this thread, and the stream never sees it.
  mpManager->Cancel(queued);
  ASSERT_EQ(seen.Count(), 1u);
  EXPECT_EQ(seen.mCompletions[0].mStatus, eAsyncStream_Cancelled);
  EXPECT_EQ(seen.mThreads[0], std::this_thread::get_id());

  // Running: Cancel waits for the end of the operation, then reports -2.
  std::thread canceller([&] { mpManager->Cancel(running); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Still only the queued request's callback: a running request must not be reported before its
  // operation is over.
  EXPECT_EQ(seen.Count(), 1u);
  gate.Set();
  canceller.join();
  ASSERT_EQ(seen.Count(), 2u);
  EXPECT_EQ(seen.mCompletions[1].mParams.mOffset, 999u);
  EXPECT_EQ(seen.mCompletions[1].mStatus, eAsyncStream_Cancelled);

  // Finished and waiting on its list: still reported as cancelled, once.
  const uint32_t finished = mpManager->Read(ReadParams(stream, 2, 4, &seen));
  // One entry, not two, because the request cancelled while queued was never given to the stream.
  ASSERT_TRUE(WaitUntil([&] { return static_cast<FakeStream*>(stream.get())->GetLog().size() == 1 &&
                                     mpManager->GetBusyCount(kMemoryQueue) == 0; }));
  mpManager->Cancel(finished);
  mpManager->ProcessCompletions(0);
  mpManager->Cancel(finished);  // stale: nothing
  ASSERT_EQ(seen.Count(), 3u);
  EXPECT_EQ(seen.mCompletions[2].mStatus, eAsyncStream_Cancelled);
  // Cancelled does not mean that nothing was transferred: this read had finished, so its 4 bytes
  // are still reported.
  EXPECT_EQ(seen.mCompletions[2].mBytesProcessed, 4u);

  EXPECT_EQ(static_cast<FakeStream*>(stream.get())->GetLog(), (std::vector<uint64_t>{2}));
  EXPECT_EQ(mpManager->GetOutstandingCount(), 0);
}

namespace {

// A callback that processes completions itself: it must not reach the others.
struct Reentrant {
  static AsyncStreamManager* sManager;
  static std::atomic<int> sRuns;
  static std::atomic<int> sRunsSeenInside;
  static void Callback(const AsyncStreamCompletion&) {
    // Only the first run calls back into the manager. If that inner call delivered the two others,
    // the count noted after it would be 3; it must still be 1.
    const int run = sRuns.fetch_add(1) + 1;
    if (run == 1) {
      sManager->ProcessCompletions(0);
      sRunsSeenInside = sRuns.load();
    }
  }
};
AsyncStreamManager* Reentrant::sManager = nullptr;
std::atomic<int> Reentrant::sRuns{0};
std::atomic<int> Reentrant::sRunsSeenInside{0};

}  // namespace

TEST_F(AsyncStreamManagerTest, CallbackThatProcessesCompletionsDoesNotRecurse) {
  Reentrant::sManager = mpManager;
  // Static state outlives the test, and the callback recognises the first run by its number, so
  // the count has to start at 0 if the test is repeated in one process.
  Reentrant::sRuns = 0;
  Ptr<DataStream> stream(new FakeStream(kMemoryClass, eDataStreamDevice_None, 64));
  for (int i = 0; i < 3; ++i) {
    AsyncStreamParams params;
    params.mpStream = stream;
    params.mSize = 4;
    params.mpCallback = &Reentrant::Callback;
    mpManager->Read(params);
  }
  // All three must have finished before the single call below, so that the first callback has
  // others it could wrongly reach and that one call can deliver them all.
  ASSERT_TRUE(WaitUntil([&] { return static_cast<FakeStream*>(stream.get())->GetLog().size() == 3 &&
                                     mpManager->GetBusyCount(kMemoryQueue) == 0; }));
  mpManager->ProcessCompletions(0);
  EXPECT_EQ(Reentrant::sRunsSeenInside.load(), 1);
  EXPECT_EQ(Reentrant::sRuns.load(), 3);
}

TEST_F(AsyncStreamManagerTest, DeliverOnWorkerRunsTheCallbackThere) {
  Ptr<DataStream> stream(new FakeStream(kMemoryClass, eDataStreamDevice_None, 64));
  Seen seen;
  AsyncStreamParams params = ReadParams(stream, 8, 16, &seen);
  params.mDeliverOnWorker = 1;
  const uint32_t handle = mpManager->Read(params);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(WaitUntil([&] { return seen.Count() == 1; }));  // nobody processes a list
  EXPECT_NE(seen.mThreads[0], std::this_thread::get_id());
  EXPECT_EQ(seen.mCompletions[0].mStatus, eAsyncStream_Done);
  EXPECT_EQ(seen.mBytes[0][0], PatternByte(8));
  // A separate wait, because the callback is recorded while the request is still being completed
  // on the worker; the count falls only afterwards.
  ASSERT_TRUE(WaitUntil([&] { return mpManager->GetOutstandingCount() == 0; }));
  mpManager->Wait(handle);  // released: nothing to wait for
  mpManager->ProcessCompletions(0);
  EXPECT_EQ(seen.Count(), 1u);
}

TEST_F(AsyncStreamManagerTest, WriteAndCopy) {
  // The raw pointers serve to inspect the fakes; the Ptr objects below own them for the rest of
  // the test.
  auto* destination = new FakeStream(kMemoryClass, eDataStreamDevice_None, 256);
  auto* source = new FakeStream(eDataStreamDevice_File, eDataStreamDevice_None, 100);
  Ptr<DataStream> destinationStream(destination);
  Ptr<DataStream> sourceStream(source);
  Seen seen;

  std::vector<uint8_t> bytes(32, 0x5A);
  AsyncStreamParams write = ReadParams(destinationStream, 10, 32, &seen);
  write.mpBuffer = bytes.data();
  ASSERT_NE(mpManager->Write(write), 0u);
  ASSERT_TRUE(DrainUntil(seen, 1));
  EXPECT_EQ(seen.mCompletions[0].mStatus, eAsyncStream_Done);
  EXPECT_EQ(seen.mCompletions[0].mBytesProcessed, 32u);
  EXPECT_TRUE(destination->mbLastSeen);  // queued writes are the last piece
  EXPECT_EQ(destination->mWritten[10], 0x5A);
  // Offset 10 and size 32 cover bytes 10 to 41, so 41 is the last one written and 42 keeps its
  // zero.
  EXPECT_EQ(destination->mWritten[41], 0x5A);
  EXPECT_EQ(destination->mWritten[42], 0);

  // Copy: the whole source (size 0) into the destination at offset 128; the
  // queue is the destination's.
  AsyncStreamParams copy;
  copy.mpStream = destinationStream;
  copy.mpSecondStream = sourceStream;
  copy.mOffset = 128;
  copy.mpCallback = &Seen::Record;
  copy.mpUserData = &seen;
  ASSERT_NE(mpManager->Copy(copy), 0u);
  EXPECT_NE(mpManager->GetWorker(kMemoryQueue), nullptr);
  // Queue 7 already had a worker from the write, so it is the absence of one on queue 4, where the
  // file-class source would go, that shows which stream chose the queue.
  EXPECT_EQ(mpManager->GetWorker(4), nullptr);
  ASSERT_TRUE(DrainUntil(seen, 2));
  EXPECT_EQ(seen.mCompletions[1].mStatus, eAsyncStream_Done);
  EXPECT_EQ(seen.mCompletions[1].mBytesProcessed, 100u);
  EXPECT_EQ(seen.mCompletions[1].mParams.mpSecondStream, sourceStream);
  // The offset applies to the destination only: byte 0 of the source lands at 128 and byte 99 at
  // 227, inside the 256 available.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(destination->mWritten[128 + i], PatternByte(i)) << i;
}

TEST_F(AsyncStreamManagerTest, StreamThatRunsRequestsItself) {
  auto* fake = new FakeStream(kMemoryClass, eDataStreamDevice_None, 64, 1u);
  Ptr<DataStream> stream(fake);
  Seen seen;
  const uint32_t handle = mpManager->Read(ReadParams(stream, 4, 8, &seen));
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(fake->mAsyncCalls.load(), 1);
  EXPECT_EQ(mpManager->GetWorker(kMemoryQueue), nullptr);  // no queue was used
  // Waiting works for a request that was in no queue, and runs its callback without anyone
  // processing a list.
  mpManager->Wait(handle);
  ASSERT_EQ(seen.Count(), 1u);
  EXPECT_EQ(seen.mCompletions[0].mStatus, eAsyncStream_Done);
  EXPECT_EQ(seen.mBytes[0][0], PatternByte(4));
}

TEST_F(AsyncStreamManagerTest, DestroyDropsWaitingRequestsWithoutCallbacks) {
  Ptr<DataStream> gated(new FakeStream(kMemoryClass, eDataStreamDevice_None, 4096));
  Ptr<DataStream> stream(new FakeStream(kMemoryClass, eDataStreamDevice_None, 4096));
  SyncEvent gate;
  Seen seen;
  HoldWorker(gated, gate, seen);
  for (uint64_t name = 1; name <= 3; ++name) mpManager->Read(ReadParams(stream, name, 4, &seen));
  // Destroy blocks this thread until the held read returns, so another thread has to open the
  // gate.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.Set();
  });
  AsyncStreamManager::Destroy();  // waits for the held read, runs nothing more
  opener.join();
  // Even the held read, which did run to its end, gets no callback.
  EXPECT_EQ(seen.Count(), 0u);
  EXPECT_TRUE(static_cast<FakeStream*>(stream.get())->GetLog().empty());
  EXPECT_EQ(stream->GetRefCount(), 1);  // the dropped requests let go of the stream
  EXPECT_EQ(gated->GetRefCount(), 1);
}

TEST_F(AsyncStreamManagerTest, ManyThreadsSubmitAndWait) {
  Ptr<DataStream> stream(new FakeStream(kMemoryClass, eDataStreamDevice_None, 1 << 16));
  Ptr<DataStream> other(new FakeStream(eDataStreamDevice_File, eDataStreamDevice_None, 1 << 16));
  Seen seen;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // Odd and even requests go to queues 7 and 4, so two workers are busy at once. The offsets
        // reach at most 3049, far inside the streams.
        const uint32_t handle = mpManager->Read(ReadParams((i & 1) ? stream : other, t * 1000 + i, 64, &seen));
        // Of each thread's 50 requests, 17 are waited for, 5 cancelled (7, 14, 28, 35 and 49) and
        // the other 28 left for the main thread. Cancelled requests also run their callback, so
        // all 200 are counted.
        if (i % 3 == 0)
          mpManager->Wait(handle);
        else if (i % 7 == 0)
          mpManager->Cancel(handle);
      }
    });
  }
  // The main thread keeps delivering list 0 meanwhile.
  const bool delivered = DrainUntil(seen, 200);
  // Joined before the assertion, because leaving the test with a joinable thread would end the
  // process.
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(delivered);
  // One more pass gives any completion delivered twice a chance to push the count above 200.
  mpManager->ProcessCompletions(0);
  EXPECT_EQ(seen.Count(), 200u);  // each exactly once
  EXPECT_EQ(mpManager->GetOutstandingCount(), 0);
}
