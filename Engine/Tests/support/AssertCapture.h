// Test support: while an AssertCapture lives, a failed ENGINE_ASSERT is
// recorded instead of aborting the test program, so a test can break a rule on
// purpose and check that the rule was noticed.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "core/Assert.h"

class AssertCapture {
 public:
  AssertCapture() {
    Count() = 0;
    mpPrevious = SetAssertFailureAction(&Record);
  }
  ~AssertCapture() { SetAssertFailureAction(mpPrevious); }
  AssertCapture(const AssertCapture&) = delete;
  AssertCapture& operator=(const AssertCapture&) = delete;

  int32_t GetCount() const { return Count().load(); }  // failed checks so far
  std::string GetLastMessage() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return LastMessage();
  }

 private:
  static std::atomic<int32_t>& Count() {
    static std::atomic<int32_t> count{0};
    return count;
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::string& LastMessage() {
    static std::string message;
    return message;
  }
  static void Record(const char*, int32_t, const char* message) {
    std::lock_guard<std::mutex> lock(Mutex());
    LastMessage() = message;
    ++Count();
  }

  AssertFailureAction mpPrevious = nullptr;
};
