// ConsoleCapture: for tests, an engine console that records every line
// printed while the object lives (text, level, channel); the console that was
// the engine's before is put back when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "handles/FunctionBase.h"
#include "platform/base/Console.h"

// Records every line the engine console prints while this object lives.
class ConsoleCapture {
 public:
  ConsoleCapture() : mpPrevious(ConsoleBase::GetEngineConsole()) {
    mConsole.AddLineListener(
        new MethodOptimizedImpl<ConsoleCapture, void (*)(const TextBuffer::Line&)>(this, &ConsoleCapture::Listen));
    ConsoleBase::SetEngineConsole(&mConsole);
  }
  ~ConsoleCapture() { ConsoleBase::SetEngineConsole(mpPrevious); }

  struct Line {
    std::string mText;
    int32_t mLevel;
    std::string mChannel;  // empty: none
  };
  const std::vector<Line>& Lines() const { return mLines; }
  bool Contains(const std::string& text) const {
    for (const Line& line : mLines) {
      if (line.mText.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  void Listen(const TextBuffer::Line& line) {
    mLines.push_back({std::string(line.Text(), line.GetTextLength()), line.mLevel, line.mpChannel ? line.mpChannel : ""});
  }

  ConsoleBase mConsole;
  ConsoleBase* mpPrevious;
  std::vector<Line> mLines;
};
