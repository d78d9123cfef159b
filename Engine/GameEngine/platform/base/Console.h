// ConsoleBase: the engine's text output channel.
//
// An output character stream. What is written to it is cut into lines: each
// line break stamps the current line with the writer's level (0-5) and channel
// ("ScriptError", "ScriptOutput", "Dialog System", "Dlg System", "Render",
// "Cache", "ResourceLocation" or none), hands it to every line listener in the
// order of registration (a Callbacks list of function objects, each called
// with the line and the description of TextBuffer::Line), and the text stays in a 2,048-byte ring of recent
// lines. Printf cuts each formatted call at 8,191 characters. Text written
// with the stream operators waits in the stream buffer (4,096 characters) and
// reaches the line step when the buffer is flushed or full. Inserting a String
// or a Symbol writes nothing.
//
// Ownership: the engine console is created by the engine's start-up and
// deleted at shutdown (SetEngineConsole names it); other consoles belong to
// whoever made them. The console owns its line listeners and deletes them
// with itself.
// Threads: any thread may write. One lock (a re-entrant critical section)
// guards the stream buffer, the ring and the listener list; a Printf call and
// each stream-buffer call run whole under it, so the lines of one call are
// never mixed with another thread's. Listeners are called under it, in order;
// they should not write to the console (the lock is re-entrant, so that does
// not deadlock, but the text joins the line being delivered) and must not
// throw. Level and channel are kept per thread, so a line is stamped with its
// own writer's level and channel; verbosity and the output-enabled flag are
// shared atomic values. Stream-operator text from several threads at once
// shares the stream buffer and may interleave (each character is taken under
// the lock).
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <ostream>
#include <streambuf>

#include "core/CriticalSection.h"
#include "core/ScopedCriticalSection.h"
#include "core/String.h"
#include "handles/Callbacks.h"
#include "meta/TextBuffer.h"

class Symbol;

class ConsoleBase : public std::ostream {
 public:
  static constexpr uint32_t kPrintfLimit = 8191;      // characters kept of one formatted call
  static constexpr uint32_t kPutAreaSize = 4096;      // characters the stream buffer holds
  static constexpr uint32_t kRecentTextSize = 2048;   // bytes of the ring of recent lines

  // The stream buffer below the stream operators. It keeps its characters in
  // its own area and serves every call under the console's lock.
  class ConsoleStreamBuf : public std::streambuf {
   public:
    explicit ConsoleStreamBuf(ConsoleBase* console);

   protected:
    int_type overflow(int_type c) override;         // one character; end-of-file does nothing
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;                            // pending characters through the line step

   private:
    void PutLocked(char c);
    void SyncLocked();

    ConsoleBase* mpConsole;
    uint32_t mPending;                              // characters waiting in mPutArea
    char mPutArea[kPutAreaSize];
  };

  ConsoleBase();                                    // name "Unnamed console", level 0, no channel, output on
  ~ConsoleBase() override;

  void SetLevel(int32_t level);                     // the calling thread's level for its next lines
  int32_t GetLevel() const;                         // the calling thread's level (0 when never set)
  void SetChannel(const char* channel);             // the calling thread's channel; null for none
  const char* GetChannel() const;                   // the calling thread's channel (null when never set)
  void SetVerbosity(int32_t verbosity) { mVerbosity.store(verbosity); }  // stored, not read
  int32_t GetVerbosity() const { return mVerbosity.load(); }
  void SetOutputEnabled(bool enabled) { mOutputEnabled.store(enabled); }  // saved and restored by the object cache
  bool IsOutputEnabled() const { return mOutputEnabled.load(); }
  const String& GetName() const { return mName; }   // "Unnamed console"

  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));  // at most 8,191 characters
  void VPrintf(const char* format, va_list args);   // the same with an argument list
  // Appends a function taking const TextBuffer::Line& (FunctionImpl or
  // MethodOptimizedImpl), called for every completed line; the console owns it.
  void AddLineListener(FunctionBase* listener);

  using std::ostream::operator<<;
  ConsoleBase& operator<<(const char* text);        // the standard insertion of the text
  ConsoleBase& operator<<(char c);                  // the standard insertion of the character
  ConsoleBase& operator<<(const String& text);      // writes nothing
  ConsoleBase& operator<<(const Symbol& symbol);    // writes nothing

  // Calls visit(const TextBuffer::Line&) for every kept recent line, oldest
  // first, under the console's lock.
  template <class Visitor>
  void ForEachRecentLine(Visitor&& visit);

  static ConsoleBase* GetEngineConsole();           // the engine console, or null
  static void SetEngineConsole(ConsoleBase* console);  // set by start-up, cleared at shutdown

 private:
  ConsoleBase(const ConsoleBase&) = delete;
  ConsoleBase& operator=(const ConsoleBase&) = delete;

  void LineStepLocked(char c);                      // one character into the ring, lines to listeners

  CriticalSection mLock;
  Callbacks mLineListeners;
  ConsoleStreamBuf mStreamBuf;
  TextBuffer mRecentText;
  String mName;
  const uint64_t mSerial;                           // tells this console's per-thread settings apart
  std::atomic<int32_t> mVerbosity;
  std::atomic<bool> mOutputEnabled;
};

template <class Visitor>
void ConsoleBase::ForEachRecentLine(Visitor&& visit) {
  ScopedCriticalSection lock(mLock);
  mRecentText.ForEachLine(visit);
}

// Sets level 0 and no channel for the calling thread on the engine console and
// prints there; does nothing while there is no engine console.
void ConsoleErrorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
