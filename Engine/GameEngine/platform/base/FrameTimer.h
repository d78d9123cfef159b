// FrameTimer: the frame number, the game's time step, the average frame time
// and the total game time, advanced once per engine frame; and FrameStats, a
// per-frame event count with an eight-frame history.
//
// Update measures the wall-clock time since the previous update on the
// millisecond timer, drops it (0) when above 5 s, cuts it to 0.1 s otherwise,
// and scales it by the time scale to give the frame time. Positive frame
// times go into a 64-entry ring (indexed by frame number mod 64) whose
// positive entries average to the average frame time, and add up to the
// total time. Setting the time scale asks the next positive frame to clear
// the ring instead of adding to it.
//
// The clock is a function the owner may replace (tests drive time exactly);
// by default it is the system millisecond timer.
//
// Ownership: the engine's frame timer is one global instance (Get); it
// survives an engine restart. Other instances are independent.
// Threads: main thread only (updates and reads). Never allocates or locks.
#pragma once

#include <atomic>
#include <cstdint>

class FrameTimer {
 public:
  using Clock = uint32_t (*)(void* context);  // milliseconds, wrapping at 2^32

  static constexpr int32_t kRingSize = 64;
  static constexpr float kMaxFrameTime = 0.1f;      // seconds a frame may count for
  static constexpr float kDroppedFrameTime = 5.0f;  // longer gaps count as 0

  FrameTimer();                                     // initial state, system millisecond clock
  FrameTimer(Clock clock, void* context);           // initial state, the given clock
  static FrameTimer& Get();                         // the engine's frame timer

  void ResetClock();                                // next update measures from now
  void SetClock(Clock clock, void* context);        // null: the system millisecond clock; then ResetClock
  void Update();                                    // one step per engine frame
  void SetTimeScale(float scale);                   // scale, and clear the ring at the next positive frame
  void SetFixedStep(float seconds);                 // > 0: every frame measures exactly this (captures); 0: the clock

  int32_t GetFrameNumber() const { return mFrameNumber; }          // 0 before the first update
  float GetFrameTime() const { return mFrameTime; }                // game time step, seconds
  float GetRealFrameTime() const { return mRealFrameTime; }        // unclamped, unscaled, seconds
  float GetAverageFrameTime() const { return mAverageFrameTime; }  // mean of the ring's positive entries
  // Sum of positive frame times; also read by the render thread when it
  // asks for texture reads, hence atomic.
  float GetTotalTime() const { return mTotalTime.load(std::memory_order_relaxed); }
  float GetTimeScale() const { return mTimeScale; }                // 1.0 initially
  bool IsRingResetRequested() const { return mbRingResetRequest; } // the next positive frame clears
  float GetRingEntry(int32_t index) const;                         // ring[index mod 64]

 private:
  uint32_t ReadClock() const { return mpClock(mpClockContext); }

  Clock mpClock;
  void* mpClockContext;
  int32_t mFrameNumber = 0;
  float mFrameTime = 0.0f;
  float mRealFrameTime = 0.0f;
  float mAverageFrameTime = 0.0f;
  std::atomic<float> mTotalTime{0.0f};
  float mTimeScale = 1.0f;
  float mFixedStep = 0.0f;
  bool mbRingResetRequest = true;
  float mRing[kRingSize] = {};
  uint32_t mLastClockStamp = 0;
};

// Counts of one event per frame, with the last eight frames' counts.
class FrameStats {
 public:
  static constexpr int32_t kHistorySize = 8;

  static FrameStats& Get();                         // the engine's frame statistics

  void Count() { ++mCount; }                        // one event this frame
  int32_t GetCount() const { return mCount; }       // this frame's events
  int32_t GetRecentCount() const { return mCount + mHistorySum; }  // this frame's plus the history's
  void EndFrame();                                  // EndFrame with the engine frame timer's number
  void EndFrame(int32_t frameNumber);               // history[frameNumber mod 8] = count; count 0

 private:
  int32_t mCount = 0;
  int32_t mHistory[kHistorySize] = {};
  int32_t mHistorySum = 0;
};

// The switch for controller time cheats (a controller's buttons changing the
// game's time). This platform has none: the switch changes nothing and
// answers false, whatever it is given.
bool SetControllerTimeCheatsEnabled(bool enable);
