// Test support: while a ConsoleLineRecorder lives, the engine console is one of
// its own that records every completed line (text and level). Unlike the meta
// stream tests' capture it is safe when lines come from worker threads.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "handles/FunctionBase.h"
#include "platform/base/Console.h"

class ConsoleLineRecorder {
 public:
  struct Line {
    std::string mText;
    int32_t mLevel;
  };

  ConsoleLineRecorder() {
    mConsole.AddLineListener(new MethodOptimizedImpl<ConsoleLineRecorder, void (*)(const TextBuffer::Line&)>(
        this, &ConsoleLineRecorder::Record));
    ConsoleBase::SetEngineConsole(&mConsole);
  }
  ~ConsoleLineRecorder() { ConsoleBase::SetEngineConsole(nullptr); }
  ConsoleLineRecorder(const ConsoleLineRecorder&) = delete;
  ConsoleLineRecorder& operator=(const ConsoleLineRecorder&) = delete;

  ConsoleBase& GetConsole() { return mConsole; }
  int32_t GetCount() const { return mCount.load(); }  // lines completed so far
  std::vector<Line> GetLines() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLines;
  }

 private:
  void Record(const TextBuffer::Line& line) {
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.push_back({std::string(line.Text(), line.GetTextLength()), line.mLevel});
    ++mCount;
  }

  ConsoleBase mConsole;
  std::mutex mMutex;
  std::vector<Line> mLines;
  std::atomic<int32_t> mCount{0};
};
