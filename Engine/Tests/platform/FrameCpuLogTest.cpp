// The per-frame processor-time log the scale command reads: one line per
// frame of seven numbers, the main thread's share from its own clock, and a
// peak-memory line when it closes; nothing without the variable.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/program/FrameCpuLog.h"

namespace {

// Spends about that much processor time on the calling thread.
void Spin(int64_t ns) {
  timespec start{}, now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  volatile uint64_t sink = 0;
  do {
    for (int i = 0; i < 1000; ++i) sink = sink + static_cast<uint64_t>(i);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  } while ((now.tv_sec - start.tv_sec) * 1000000000 + (now.tv_nsec - start.tv_nsec) < ns);
}

TEST(FrameCpuLogTest, WritesEachFramesShareAndThePeakAtClose) {
  unsetenv("ENGINE_FRAME_CPU_FILE");
  EXPECT_FALSE(FrameCpuLog::Configure());
  EXPECT_FALSE(FrameCpuLog::IsActive());
  FrameCpuLog::EndFrame(1, true);  // no file: nothing happens

  const std::string path = ::testing::TempDir() + "frame_cpu_log_test.txt";
  setenv("ENGINE_FRAME_CPU_FILE", path.c_str(), 1);
  ASSERT_TRUE(FrameCpuLog::Configure());
  unsetenv("ENGINE_FRAME_CPU_FILE");
  EXPECT_TRUE(FrameCpuLog::Configure());  // an engine restart keeps the open log
  Spin(20000000);
  FrameCpuLog::EndFrame(7, true);
  FrameCpuLog::EndFrame(8, false);
  FrameCpuLog::Close();
  EXPECT_FALSE(FrameCpuLog::IsActive());

  std::ifstream in(path);
  std::vector<std::vector<long long>> frames;
  std::string line, peak;
  while (std::getline(in, line)) {
    if (line.rfind("peak ", 0) == 0) {
      peak = line;
      continue;
    }
    std::istringstream fields(line);
    std::vector<long long> values;
    for (long long v; fields >> v;) values.push_back(v);
    frames.push_back(values);
  }
  std::remove(path.c_str());
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(frames[0].size(), 7u);
  ASSERT_EQ(frames[1].size(), 7u);
  EXPECT_EQ(frames[0][0], 7);
  EXPECT_EQ(frames[0][1], 1);
  EXPECT_EQ(frames[1][1], 0);
  // The spin is the first frame's main-thread time, not the second's.
  EXPECT_GE(frames[0][2], 20000000);
  EXPECT_LT(frames[1][2], 20000000);
  EXPECT_GE(frames[0][6], frames[0][2] / 2);  // wall time, on a machine that may be busy
  for (const auto& f : frames) {
    for (size_t i = 2; i < f.size(); ++i) EXPECT_GE(f[i], 0) << "field " << i;
  }
  ASSERT_FALSE(peak.empty());
  EXPECT_GT(std::stoll(peak.substr(5)), 0);
}

}  // namespace
