// FrameTimer and FrameStats.
#include "platform/base/FrameTimer.h"

#include "platform/base/ProgramServices.h"
#include "platform/base/Timer.h"

namespace {

uint32_t SystemClock(void*) { return GetSystemMilliseconds(); }

// The platform may hold game time still (the frame's game step is then 0).
bool IsTimeSuspended() {
  auto suspended = ProgramServices::GetPlatformQueries().mIsTimeSuspended;
  return suspended != nullptr && suspended();
}

int32_t RingIndex(int32_t n) {
  const int32_t i = n % FrameTimer::kRingSize;
  return i < 0 ? i + FrameTimer::kRingSize : i;
}

}  // namespace

// --- FrameTimer -------------------------------------------------------------------

FrameTimer::FrameTimer() : FrameTimer(&SystemClock, nullptr) {}

FrameTimer::FrameTimer(Clock clock, void* context)
    : mpClock(clock ? clock : &SystemClock), mpClockContext(context) {}

void FrameTimer::SetClock(Clock clock, void* context) {
  mpClock = clock ? clock : &SystemClock;
  mpClockContext = clock ? context : nullptr;
  ResetClock();
}

FrameTimer& FrameTimer::Get() {
  static FrameTimer timer;
  return timer;
}

void FrameTimer::ResetClock() { mLastClockStamp = ReadClock(); }

void FrameTimer::SetFixedStep(float seconds) { mFixedStep = seconds > 0.0f ? seconds : 0.0f; }

void FrameTimer::Update() {
  ++mFrameNumber;
  // Unsigned difference: a clock that wrapped or stepped back gives a huge
  // value, which the clamp below turns into 0.
  float elapsed = static_cast<float>(ReadClock() - mLastClockStamp) * 0.001f;
  mLastClockStamp = ReadClock();
  // A capture steps the game by a fixed time whatever the machine's speed,
  // so the same frame shows the same picture on every run.
  if (mFixedStep > 0.0f) elapsed = mFixedStep;
  mRealFrameTime = elapsed;

  float clamped = elapsed;
  if (clamped > kDroppedFrameTime)
    clamped = 0.0f;
  else if (clamped > kMaxFrameTime)
    clamped = kMaxFrameTime;
  mFrameTime = mTimeScale * clamped;
  if (IsTimeSuspended()) mFrameTime = 0.0f;

  if (mFrameTime > 0.0f) {
    if (mbRingResetRequest) {
      // This frame only clears: neither the ring nor the average takes it.
      for (float& entry : mRing) entry = 0.0f;
      mbRingResetRequest = false;
    } else {
      mRing[RingIndex(mFrameNumber)] = mFrameTime;
      float sum = 0.0f;
      int32_t count = 0;
      for (float entry : mRing) {
        if (entry > 0.0f) {
          sum += entry;
          ++count;
        }
      }
      mAverageFrameTime = count > 0 ? sum / static_cast<float>(count) : 0.0f;
    }
    mTotalTime.store(mTotalTime.load(std::memory_order_relaxed) + mFrameTime, std::memory_order_relaxed);
  }
}

void FrameTimer::SetTimeScale(float scale) {
  mTimeScale = scale;
  mbRingResetRequest = true;
}

float FrameTimer::GetRingEntry(int32_t index) const { return mRing[RingIndex(index)]; }

// --- FrameStats -------------------------------------------------------------------

FrameStats& FrameStats::Get() {
  static FrameStats stats;
  return stats;
}

void FrameStats::EndFrame() { EndFrame(FrameTimer::Get().GetFrameNumber()); }

void FrameStats::EndFrame(int32_t frameNumber) {
  int32_t slot = frameNumber % kHistorySize;
  if (slot < 0) slot += kHistorySize;
  mHistory[slot] = mCount;
  mCount = 0;
  mHistorySum = 0;
  for (int32_t count : mHistory) mHistorySum += count;
}

bool SetControllerTimeCheatsEnabled(bool) { return false; }
