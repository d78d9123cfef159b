// SystemInfo: uname, os-release and cpuinfo.
#include "SystemInfo/SystemInfo.h"

#include <sys/utsname.h>

#include <fstream>

namespace {

// The value of `key` in "KEY=value" lines, with one pair of quotes removed.
std::string ReadOsReleaseValue(const std::string& path, const std::string& key) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    // The "=" is part of the comparison, so a longer key that merely starts with `key` does not
    // match; a line shorter than the key simply compares unequal.
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value = line.substr(key.size() + 1);
    // The length test keeps a value that is a lone quote character from counting as its own
    // closing quote.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::string();
}

std::string ReadCpuModel(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.compare(0, 10, "model name") != 0) continue;
    // A model line without ": " is passed over and the search goes on to the next processor's
    // entry.
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) return line.substr(colon + 2);
  }
  return std::string();
}

}  // namespace

SystemInfoRecord SystemInfoRead(const std::string& osReleasePath, const std::string& cpuInfoPath) {
  SystemInfoRecord record;
  utsname names = {};
  // If uname fails, its three fields stay empty and the two files are still read.
  if (uname(&names) == 0) {
    record.mSystemName = names.sysname;
    record.mKernelRelease = names.release;
    record.mMachine = names.machine;
  }
  record.mPrettyName = ReadOsReleaseValue(osReleasePath, "PRETTY_NAME");
  record.mCpuModel = ReadCpuModel(cpuInfoPath);
  return record;
}
