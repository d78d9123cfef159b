// A benchmark run's scratch state: a folder under /tmp, environment
// variables set for the run and the working folder changed for it. The
// destructor puts the working folder and the variables back and removes the
// folder; a run that starts the engine derives from it and shuts the engine
// down in its own destructor, which runs first.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>

namespace benchsupport {

class ScratchRun {
 public:
  ScratchRun() = default;
  ~ScratchRun() {
    if (!mSavedCwd.empty() && chdir(mSavedCwd.c_str()) != 0) mSavedCwd.clear();
    for (const auto& [name, value] : mSavedEnv) {
      if (value.first)
        setenv(name.c_str(), value.second.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ignored;
    if (!mRoot.empty()) std::filesystem::remove_all(mRoot, ignored);
  }
  ScratchRun(const ScratchRun&) = delete;
  ScratchRun& operator=(const ScratchRun&) = delete;

 protected:
  // Makes the scratch folder from a mkdtemp pattern; false when it could not.
  bool MakeRoot(const char* pattern) {
    std::string name = pattern;
    const char* root = mkdtemp(name.data());
    if (root == nullptr) return false;
    mRoot = root;
    return true;
  }
  void SetEnv(const char* name, const std::string& value) {
    const char* old = getenv(name);
    mSavedEnv.emplace(name, std::make_pair(old != nullptr, std::string(old ? old : "")));
    setenv(name, value.c_str(), 1);
  }
  // Enters `folder`, keeping `cwd` to come back to; false when it could not.
  bool EnterFolder(const std::string& folder, const char* cwd) {
    if (chdir(folder.c_str()) != 0) return false;
    mSavedCwd = cwd;
    return true;
  }

  std::string mRoot;

 private:
  std::string mSavedCwd;
  std::map<std::string, std::pair<bool, std::string>> mSavedEnv;
};

}  // namespace benchsupport
