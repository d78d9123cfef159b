// SystemInfo: what the system says about itself, read from uname(2),
// os-release and /proc/cpuinfo.
//
// Files that are missing leave their fields empty. Tests pass their own files.
// Threads: any thread.
#pragma once

#include <string>

struct SystemInfoRecord {
  std::string mSystemName;      // uname: "Linux"
  std::string mKernelRelease;   // uname: "6.1.0-18-amd64"
  std::string mMachine;         // uname: "x86_64"
  std::string mPrettyName;      // os-release PRETTY_NAME, quotes removed
  std::string mCpuModel;        // first "model name" of cpuinfo, the text after ": "
};

SystemInfoRecord SystemInfoRead(const std::string& osReleasePath = "/etc/os-release",
                                const std::string& cpuInfoPath = "/proc/cpuinfo");
