// Helpers of the render tests: a render resource that reports its deletion,
// and a fixture that gives each test a fresh registry and render thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/base/Thread.h"
#include "render/device/R7RenderResource.h"
#include "render/device/RenderLog.h"
#include "render/device/RenderThread.h"

namespace rendertest {

// Counts deletions and OnDestroy calls, and remembers the thread kind of the
// OnDestroy call.
struct Counters {
  std::atomic<int32_t> mDeleted{0};
  std::atomic<int32_t> mOnDestroy{0};
  std::atomic<int32_t> mOnDestroyKind{-100};
  std::atomic<int32_t> mReleased{0};
  std::atomic<int32_t> mRestored{0};
};

class TestResource : public R7RenderResource {
 public:
  explicit TestResource(Counters* counters) : mpCounters(counters) {}
  ~TestResource() override { ++mpCounters->mDeleted; }
  void OnDestroy() override {
    ++mpCounters->mOnDestroy;
    mpCounters->mOnDestroyKind = Thread::GetThreadKind();
  }
  void ReleaseDeviceObjects() override { ++mpCounters->mReleased; }
  void RestoreDeviceObjects() override { ++mpCounters->mRestored; }
  Counters* mpCounters;
};

inline std::atomic<int32_t> gFatalCalls{0};
inline void RecordFatal(int32_t) { ++gFatalCalls; }

// A registry and, when asked, a render thread (threaded or not) per test.
class RenderFixture : public testing::Test {
 protected:
  void SetUp() override {
    Thread::InitializeThreadData();
    R7RenderResource::InitRegistry();
    gFatalCalls = 0;
    mPreviousFatal = SetRenderFatalErrorHandler(&RecordFatal);
  }
  void TearDown() override {
    RenderThread::Stop();
    RenderThread::SetThreadCreationEnabled(true);
    R7RenderResource::ShutdownRegistry();
    SetRenderFatalErrorHandler(mPreviousFatal);
  }
  static void StartThread(bool threaded) {
    RenderThread::SetThreadCreationEnabled(threaded);
    RenderThread::Start();
  }
  RenderFatalErrorHandler mPreviousFatal = nullptr;
};

}  // namespace rendertest
