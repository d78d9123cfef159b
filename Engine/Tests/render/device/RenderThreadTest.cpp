// The frame hand-over: stamps, nested frames, execution order, failed
// uploads coming back and being resubmitted, idle frames, the fallback to
// the main thread, and many hand-overs for the thread sanitizer.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ScratchStack.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrameUpdateList.h"
#include "RenderDeviceTestSupport.h"

namespace {

using rendertest::Counters;
using rendertest::RenderFixture;
using rendertest::TestResource;

// What the executed callbacks saw, in order. Written on the thread that
// executes frames; read by the test after WaitForIdle.
struct Trace {
  std::mutex mLock;
  std::vector<std::string> mEvents;
  void Add(std::string e) {
    std::lock_guard<std::mutex> lock(mLock);
    mEvents.push_back(std::move(e));
  }
  std::vector<std::string> Get() {
    std::lock_guard<std::mutex> lock(mLock);
    return mEvents;
  }
};

struct Step {
  Trace* mpTrace;
  std::string mName;
  int32_t mFailures = 0;          // answer false this many times first
  uint32_t mFailBytes = 4096;     // device bytes reported with a failure
  std::atomic<bool>* mpGate = nullptr;  // wait until it opens
  int32_t mKind = -100;
};

bool RunStep(void* argument, R7RenderResource*) {
  Step& s = *static_cast<Step*>(argument);
  if (s.mpGate)
    while (!s.mpGate->load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  s.mKind = Thread::GetThreadKind();
  if (s.mFailures > 0) {
    --s.mFailures;
    ScratchStack::AddCounterB(s.mFailBytes);
    s.mpTrace->Add(s.mName + "!");
    return false;
  }
  s.mpTrace->Add(s.mName);
  return true;
}

// Any non-null object: the update list skips records without one.
R7RenderResource* Anchor() {
  static Counters counters;
  static TestResource* anchor = nullptr;
  if (!anchor) anchor = new TestResource(&counters);
  return anchor;
}

// The steps' function object, shared by every record (none owns it).
RenderFrameUpdateList::Function* RunStepFunction() {
  static RenderFrameUpdateList::PlainFunction function(&RunStep);
  return &function;
}

void Queue(Step& step) {
  RenderThread::GetFrameUpdateList()->QueueCallback(Anchor(), RunStepFunction(), &step, false);
}

class RenderThreadTest : public RenderFixture, public testing::WithParamInterface<bool> {};

TEST_P(RenderThreadTest, StampsCountFramesAndNestedFramesShareTheOpenOne) {
  StartThread(GetParam());
  EXPECT_EQ(RenderThread::GetFrameStamps(), 0u);
  for (uint64_t frame = 0; frame < 5; ++frame) {
    ASSERT_TRUE(RenderThread::BeginFrame());
    EXPECT_EQ(RenderThread::GetFrameStamps(), frame);
    RenderThread::SubmitFrame();
  }
  Trace trace;
  Step outer{&trace, "outer"}, inner{&trace, "inner"};
  ASSERT_TRUE(RenderThread::BeginFrame());
  Queue(outer);
  ASSERT_TRUE(RenderThread::BeginFrame());  // nested
  EXPECT_EQ(RenderThread::GetFrameStamps(), 5u);
  Queue(inner);
  RenderThread::SubmitFrame();
  EXPECT_EQ(RenderThread::GetFrameStamps(), 5u);  // the enclosing frame is current again
  EXPECT_NE(RenderThread::GetCurrentFrame(), nullptr);
  RenderThread::SubmitFrame();
  EXPECT_EQ(RenderThread::GetFrameStamps(), 6u);
  RenderThread::WaitForIdle();
  EXPECT_EQ(trace.Get(), (std::vector<std::string>{"inner", "outer"}));
  EXPECT_EQ(inner.mKind, GetParam() ? Thread::kRenderThreadKind : Thread::kMainThreadKind);
}

TEST_P(RenderThreadTest, ThreeLevelsOfFramesAtMost) {
  StartThread(GetParam());
  EXPECT_TRUE(RenderThread::BeginFrame());
  EXPECT_TRUE(RenderThread::BeginFrame());
  EXPECT_TRUE(RenderThread::BeginFrame());
  EXPECT_FALSE(RenderThread::BeginFrame());
  for (int i = 0; i < 3; ++i) RenderThread::SubmitFrame();
  EXPECT_TRUE(RenderThread::BeginFrame());
  RenderThread::SubmitFrame();
  EXPECT_TRUE(RenderThread::WaitForIdle());
}

TEST_P(RenderThreadTest, AFailedUploadReturnsItsFrameAndTheFramesBehindItInOrder) {
  StartThread(GetParam());
  Trace trace;
  std::atomic<bool> gate{!GetParam()};
  Step a0{&trace, "a0"}, b0{&trace, "b0"}, b1{&trace, "b1", 1}, b2{&trace, "b2"}, c0{&trace, "c0"};
  a0.mpGate = &gate;
  // Open the gate once three frames are in flight, so the failing frame has
  // one queued behind it when it fails.
  std::thread opener([&] {
    if (!GetParam()) return;
    while (RenderThread::GetInFlightCount() < 3) std::this_thread::sleep_for(std::chrono::microseconds(100));
    gate = true;
  });
  Queue(a0);
  RenderThread::SubmitFrame();
  Queue(b0);
  Queue(b1);
  Queue(b2);
  RenderThread::SubmitFrame();
  Queue(c0);
  RenderThread::SubmitFrame();
  opener.join();
  RenderThread::WaitForIdle();
  RenderThread::CollectFinishedFrames();
  RenderThread::WaitForIdle();
  // b0 ran once: a resubmitted frame continues where its uploads stopped.
  EXPECT_EQ(trace.Get(), (std::vector<std::string>{"a0", "b0", "b1!", "b1", "b2", "c0"}));
  EXPECT_EQ(rendertest::gFatalCalls.load(), 0);
}

TEST_P(RenderThreadTest, AnUploadFailingWithoutMemoryTalliesIsDroppedNotRetried) {
  StartThread(GetParam());
  Trace trace;
  Step bad{&trace, "bad", 100, 0}, next{&trace, "next"};
  Queue(bad);
  Queue(next);
  RenderThread::SubmitFrame();
  RenderThread::WaitForIdle();
  RenderThread::CollectFinishedFrames();
  RenderThread::WaitForIdle();
  EXPECT_EQ(trace.Get(), (std::vector<std::string>{"bad!", "next"}));
}

TEST_F(RenderFixture, ASlotThatKeepsFailingEndsInAFatalErrorNotASpin) {
  StartThread(true);
  Trace trace;
  Step hopeless{&trace, "x", 1000};
  RenderThread::GetFrameUpdateList()->QueueCallback(Anchor(), RunStepFunction(), &hopeless, false);
  RenderThread::SubmitFrame();
  for (int i = 0; i < 20 && rendertest::gFatalCalls.load() == 0; ++i) {
    RenderThread::WaitForIdle();
    RenderThread::CollectFinishedFrames();
  }
  RenderThread::WaitForIdle();
  EXPECT_EQ(rendertest::gFatalCalls.load(), 1);
  EXPECT_EQ(trace.Get().size(), 6u);  // five retries after the first failure, then the report
}

TEST_F(RenderFixture, AnIdleFrameWithoutAFreeSlotIsSkipped) {
  StartThread(true);
  Trace trace;
  std::atomic<bool> gate{false};
  Step held{&trace, "held"};
  held.mpGate = &gate;
  RenderThread::GetFrameUpdateList()->QueueCallback(Anchor(), RunStepFunction(), &held, false);
  RenderThread::SubmitFrame();
  RenderThread::SubmitFrame();  // both other slots are now in flight or being filled
  EXPECT_EQ(RenderThread::GetInFlightCount(), 2);
  RenderThread::SubmitIdleFrame();  // returns at once
  EXPECT_EQ(RenderThread::GetInFlightCount(), 2);
  gate = true;
  RenderThread::WaitForIdle();
  EXPECT_EQ(RenderThread::GetInFlightCount(), 0);
  RenderThread::SubmitIdleFrame();
  RenderThread::WaitForIdle();
}

bool WaitInside(void* argument, R7RenderResource*) {
  *static_cast<bool*>(argument) = RenderThread::WaitForIdle();
  return true;
}

TEST_P(RenderThreadTest, WaitForIdleOnTheRenderContextThreadReturnsAtOnce) {
  StartThread(GetParam());
  bool answered = false;
  static RenderFrameUpdateList::PlainFunction waitInside(&WaitInside);
  RenderThread::GetFrameUpdateList()->QueueCallback(Anchor(), &waitInside, &answered, false);
  RenderThread::SubmitFrame();
  RenderThread::WaitForIdle();
  EXPECT_TRUE(answered);
}

TEST_P(RenderThreadTest, DestroyingAResourceDropsItsQueuedUploads) {
  StartThread(GetParam());
  Trace trace;
  Counters counters;
  Step step{&trace, "upload"};
  auto* resource = new TestResource(&counters);
  RenderThread::GetFrameUpdateList()->QueueCallback(resource, RunStepFunction(), &step, false);
  RenderThread::GetFrameUpdateList()->KeepAlive(resource);
  R7RenderResource::Destroy(resource);
  EXPECT_EQ(RenderThread::GetFrameUpdateList()->GetPendingCount(), 0);
  RenderThread::SubmitFrame();
  RenderThread::SubmitFrame();
  RenderThread::WaitForIdle();
  EXPECT_TRUE(trace.Get().empty());
  EXPECT_EQ(counters.mDeleted.load(), 1);
}

// A resource the main thread deletes outright (not through Destroy) leaves
// no record in the frame it is filling: the frame would run freed memory.
TEST_P(RenderThreadTest, DeletingAResourceOutrightDropsItFromTheFrameBeingFilled) {
  StartThread(GetParam());
  Trace trace;
  Counters counters;
  Step step{&trace, "upload"};
  auto* resource = new TestResource(&counters);
  RenderThread::GetFrameUpdateList()->QueueCallback(resource, RunStepFunction(), &step, false);
  R7RenderResource::Delete(resource);
  EXPECT_EQ(RenderThread::GetFrameUpdateList()->GetPendingCount(), 0);
  RenderThread::SubmitFrame();
  RenderThread::WaitForIdle();
  EXPECT_TRUE(trace.Get().empty());
}

TEST_P(RenderThreadTest, RunOnRenderThreadRunsOnTheThreadThatOwnsTheDevice) {
  StartThread(GetParam());
  int32_t kind = -100;
  RenderThread::RunOnRenderThread([](void* out) { *static_cast<int32_t*>(out) = Thread::GetThreadKind(); }, &kind);
  EXPECT_EQ(kind, GetParam() ? Thread::kRenderThreadKind : Thread::kMainThreadKind);
}

// Many hand-overs with resources made and destroyed on the way: every
// resource is deleted exactly once, after the frames that used it.
TEST_P(RenderThreadTest, ThousandsOfHandOvers) {
  StartThread(GetParam());
  Counters counters;
  std::atomic<int32_t> uploads{0};
  constexpr int kFrames = 3000;
  std::vector<TestResource*> live;
  for (int frame = 0; frame < kFrames; ++frame) {
    ASSERT_TRUE(RenderThread::BeginFrame());
    auto* resource = new TestResource(&counters);
    R7RenderResource::MarkUsed(resource);
    static RenderFrameUpdateList::PlainFunction count(
        [](void* n, R7RenderResource*) { return ++*static_cast<std::atomic<int32_t>*>(n) > 0; });
    RenderThread::GetFrameUpdateList()->QueueCallback(resource, &count, &uploads, false);
    live.push_back(resource);
    if (live.size() > 4) {
      R7RenderResource::Destroy(live.front());
      live.erase(live.begin());
    }
    if (frame % 100 == 0) RenderThread::SubmitIdleFrame();
    RenderThread::SubmitFrame();
  }
  for (TestResource* r : live) R7RenderResource::Destroy(r);
  RenderThread::SubmitFrame();
  RenderThread::SubmitReleaseFrame();
  RenderThread::WaitForIdle();
  EXPECT_EQ(uploads.load(), kFrames);
  EXPECT_EQ(counters.mDeleted.load(), kFrames);
  EXPECT_EQ(counters.mOnDestroy.load(), kFrames);
}

// Frames that draw present through a device.
class RenderThreadPresentTest : public rendertest::DeviceFixture, public testing::WithParamInterface<bool> {};

TEST_P(RenderThreadPresentTest, ADrawnFramePresentsInSubmissionOrder) {
  ASSERT_TRUE(Create(GetParam()));
  const int32_t presents = RenderDevice::GetPresentCount();
  Trace trace;
  std::vector<Step> steps;
  steps.reserve(20);
  for (int i = 0; i < 20; ++i) {
    steps.push_back(Step{&trace, std::to_string(i)});
    if (i % 2 == 0) {
      ASSERT_TRUE(rendertest::BeginDrawnFrame());  // odd frames carry uploads only
    }
    Queue(steps.back());
    RenderThread::SubmitFrame();
  }
  RenderThread::WaitForIdle();
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(trace.Get(), expected);
  EXPECT_EQ(RenderDevice::GetPresentCount() - presents, 10);
}

INSTANTIATE_TEST_SUITE_P(Threading, RenderThreadPresentTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "MainThread"; });

INSTANTIATE_TEST_SUITE_P(Threading, RenderThreadTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "MainThread"; });

TEST_F(RenderFixture, WithoutItsThreadRenderingFallsBackToTheMainThread) {
  StartThread(false);
  EXPECT_TRUE(RenderThread::IsCreated());
  EXPECT_FALSE(RenderThread::IsMultithreaded());
  RenderThread::SetMultithreaded(true);  // nothing to switch to
  EXPECT_FALSE(RenderThread::IsMultithreaded());
  Trace trace;
  Step step{&trace, "run"};
  ASSERT_TRUE(RenderThread::BeginFrame());
  Queue(step);
  RenderThread::SubmitFrame();  // executed at once, on the main thread
  EXPECT_EQ(trace.Get(), (std::vector<std::string>{"run"}));
  EXPECT_EQ(step.mKind, Thread::kMainThreadKind);
  EXPECT_EQ(RenderThread::GetFrameStamps(), 1u);
  EXPECT_EQ(RenderThread::GetCurrentFrame(), nullptr);
}

// A render thread whose waits are limited to 100 ms (as at shutdown), and
// whose first frame holds it until mGate opens.
class HeldRenderThread : public RenderFixture {
 protected:
  void StartHeld() {
    StartThread(true);
    RenderThread::LimitWaits(100);
    mHeld.mpGate = &mGate;
    Queue(mHeld);
    RenderThread::SubmitFrame();
  }
  Trace mTrace;
  std::atomic<bool> mGate{false};
  Step mHeld{&mTrace, "held"};
};

// Once waits are limited, a render thread that stops answering holds the main thread no longer than the limit: the wait for the
// last frames gives up, later frames are dropped without waiting and device
// work is left undone. A thread that comes back in time still ends normally.
TEST_F(HeldRenderThread, LimitedWaitsGiveUpOnARenderThreadThatStopsAnswering) {
  StartHeld();
  RenderThread::SubmitFrame();  // both other slots are in flight or being filled

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RenderThread::WaitForIdle());
  EXPECT_TRUE(RenderThread::IsStuck());
  for (int i = 0; i < 5; ++i) RenderThread::SubmitFrame();  // dropped, not queued
  bool ran = false;
  RenderThread::RunOnRenderThread([](void* out) { *static_cast<bool*>(out) = true; }, &ran);
  EXPECT_FALSE(RenderThread::WaitForIdle());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(ran);
  EXPECT_EQ(RenderThread::GetInFlightCount(), 2);

  mGate = true;
  RenderThread::LimitWaits(30000);  // time enough on a busy machine
  RenderThread::Stop();  // the thread answers again and ends: it is joined
  EXPECT_FALSE(RenderThread::IsCreated());
  EXPECT_EQ(mTrace.Get(), (std::vector<std::string>{"held"}));
}

// The number of this process's threads named `name`.
int ThreadsNamed(const std::string& name) {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* task = readdir(tasks)) {
      std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
      std::string line;
      if (task->d_name[0] != '.' && std::getline(comm, line) && line == name) ++count;
    }
    closedir(tasks);
  }
  return count;
}

// A render thread that never ends (a draw that never returns) does not hold
// Stop: it is left behind, told to end, and ends by itself if it ever wakes.
TEST_F(HeldRenderThread, StopLeavesBehindARenderThreadThatDoesNotEnd) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread left behind on purpose is reported as a leak by this build";
#endif
  const int before = ThreadsNamed("RenderThread");
  StartHeld();
  const auto start = std::chrono::steady_clock::now();
  RenderThread::Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(RenderThread::IsCreated());
  EXPECT_EQ(ThreadsNamed("RenderThread"), before + 1);

  mGate = true;  // it wakes, finishes its frame and ends
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ThreadsNamed("RenderThread") > before && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ThreadsNamed("RenderThread"), before);
  EXPECT_EQ(mTrace.Get(), (std::vector<std::string>{"held"}));
}

}  // namespace
