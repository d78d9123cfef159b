/*
 * Writes one line per frame showing how much processor time the main thread, the render thread,
 * the pool workers and the rest of the process used, next to the elapsed time. Configure opens the
 * file named by an environment variable and takes the first clock readings. EndFrame logs the
 * differences from the previous readings and then replaces them. Close adds the peak memory and
 * ends the log.
 */
#include "platform/program/FrameCpuLog.h"

#include <pthread.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/Thread.h"
#include "platform/base/ThreadPool.h"
#include "render/device/RenderThread.h"

namespace {

// Doubles as the on switch: while it is null, EndFrame and Close do nothing.
FILE* gpFile = nullptr;
int64_t gLastMain = 0;
int64_t gLastRender = 0;
int64_t gLastProcess = 0;
int64_t gLastPools = 0;
int64_t gLastWall = 0;

int64_t ClockNs(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Processor time of every worker of the default pools, in nanoseconds.
int64_t PoolNs() {
  int64_t sum = 0;
  for (int32_t i = 0; i < ThreadPool::kDefaultPoolCount; ++i) {
    auto* pool = static_cast<ThreadPool_Default*>(ThreadPool::GetDefaultPool(i));
    if (!pool) continue;
    for (int32_t w = 0; w < pool->GetStartedThreadCount(); ++w) {
      const auto* worker = static_cast<const Thread_Win*>(pool->GetWorker(w));
      clockid_t clock;
      // Only a running worker's clock is added, so the sum can fall when a worker ends.
      if (worker && worker->IsRunning() && pthread_getcpuclockid(worker->GetHandle(), &clock) == 0) {
        sum += ClockNs(clock);
      }
    }
  }
  return sum;
}

// Peak resident memory of the process, from /proc (0 when unreadable).
int64_t PeakResidentBytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  int64_t kib = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) {
      // strtoll skips the padding and stops at the unit. A value of 2048 kB gives 2048 * 1024 =
      // 2097152 bytes.
      kib = std::strtoll(line + 6, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return kib * 1024;
}

}  // namespace

bool FrameCpuLog::Configure() {
  if (gpFile) return true;  // an engine restart keeps the run's log
  const char* path = std::getenv("ENGINE_FRAME_CPU_FILE");
  if (!path || !*path) return false;
  gpFile = std::fopen(path, "w");
  if (!gpFile) {
    std::fprintf(stderr, "ENGINE_FRAME_CPU_FILE: cannot write %s\n", path);
    return false;
  }
  // Writes the peak line at normal exit even when nobody calls Close.
  std::atexit(Close);
  // This clock belongs to the calling thread, so EndFrame must run on the same thread as Configure
  // for the difference to mean anything.
  gLastMain = ClockNs(CLOCK_THREAD_CPUTIME_ID);
  gLastRender = RenderThread::GetProcessorTimeNs();
  if (gLastRender < 0) gLastRender = 0;
  gLastProcess = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
  gLastPools = PoolNs();
  gLastWall = ClockNs(CLOCK_MONOTONIC);
  return true;
}

bool FrameCpuLog::IsActive() { return gpFile != nullptr; }

void FrameCpuLog::EndFrame(int32_t frameNumber, bool drawn) {
  if (!gpFile) return;
  const int64_t main = ClockNs(CLOCK_THREAD_CPUTIME_ID);
  int64_t render = RenderThread::GetProcessorTimeNs();
  if (render < 0) render = gLastRender;  // no render thread (yet): nothing spent there
  const int64_t pools = PoolNs();
  const int64_t process = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
  const int64_t wall = ClockNs(CLOCK_MONOTONIC);
  const int64_t mainSpent = main - gLastMain;
  const int64_t renderSpent = render - gLastRender;
  // A worker that ended takes its time with it: never a negative share.
  const int64_t poolSpent = pools > gLastPools ? pools - gLastPools : 0;
  // If the process spent 10 ms, with 4 on main, 3 on render and 2 in the pools, the rest is 1 ms.
  int64_t rest = (process - gLastProcess) - mainSpent - renderSpent - poolSpent;
  if (rest < 0) rest = 0;  // the clocks are read a moment apart
  // Columns: frame number, drawn flag, then main, render, pools, rest and elapsed time in
  // nanoseconds.
  std::fprintf(gpFile, "%d %d %lld %lld %lld %lld %lld\n", frameNumber, drawn ? 1 : 0,
               static_cast<long long>(mainSpent), static_cast<long long>(renderSpent),
               static_cast<long long>(poolSpent), static_cast<long long>(rest),
               static_cast<long long>(wall - gLastWall));
  gLastMain = main;
  gLastRender = render;
  gLastProcess = process;
  gLastPools = pools;
  gLastWall = wall;
}

void FrameCpuLog::Close() {
  if (!gpFile) return;
  std::fprintf(gpFile, "peak %lld\n", static_cast<long long>(PeakResidentBytes()));
  std::fclose(gpFile);
  // Makes a second call, such as the one at exit after an explicit Close, return at once.
  gpFile = nullptr;
}
