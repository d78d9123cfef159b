// EnvGuard: sets an environment variable for the life of the guard, then puts
// back the old value (null value: unset). Tests only; not thread-safe.
#pragma once

#include <cstdlib>
#include <string>

class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : mName(name) {
    const char* old = getenv(name);
    mbHadValue = old != nullptr;
    if (mbHadValue) mOld = old;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvGuard() {
    if (mbHadValue) setenv(mName.c_str(), mOld.c_str(), 1);
    else unsetenv(mName.c_str());
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::string mName, mOld;
  bool mbHadValue = false;
};
