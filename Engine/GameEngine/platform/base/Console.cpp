#include "platform/base/Console.h"

#include <cstdio>

#include "core/Symbol.h"

namespace {

// The level and channel of the calling thread, for the console whose serial
// they carry; another console reads the defaults (level 0, no channel).
struct ThreadStamp {
  uint64_t mConsoleSerial;
  int32_t mLevel;
  const char* mpChannel;
};
thread_local ThreadStamp tStamp = {0, 0, nullptr};

std::atomic<uint64_t> gNextConsoleSerial{1};
std::atomic<ConsoleBase*> gEngineConsole{nullptr};

ThreadStamp& StampFor(uint64_t serial) {
  if (tStamp.mConsoleSerial != serial) tStamp = {serial, 0, nullptr};
  return tStamp;
}

}  // namespace

// --- ConsoleStreamBuf ---------------------------------------------------------

ConsoleBase::ConsoleStreamBuf::ConsoleStreamBuf(ConsoleBase* console)
    : mpConsole(console), mPending(0) {
  // No put area is given to the stream: every character comes through
  // overflow or xsputn, so that all of them are taken under the lock.
  setp(nullptr, nullptr);
}

void ConsoleBase::ConsoleStreamBuf::SyncLocked() {
  for (uint32_t i = 0; i < mPending; ++i) mpConsole->LineStepLocked(mPutArea[i]);
  mPending = 0;
}

void ConsoleBase::ConsoleStreamBuf::PutLocked(char c) {
  if (mPending < kPutAreaSize) {
    mPutArea[mPending++] = c;
    return;
  }
  // A full area: the pending characters go first, then this one directly.
  SyncLocked();
  mpConsole->LineStepLocked(c);
}

ConsoleBase::ConsoleStreamBuf::int_type ConsoleBase::ConsoleStreamBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  ScopedCriticalSection lock(mpConsole->mLock);
  PutLocked(traits_type::to_char_type(c));
  return c;
}

std::streamsize ConsoleBase::ConsoleStreamBuf::xsputn(const char* text, std::streamsize count) {
  ScopedCriticalSection lock(mpConsole->mLock);
  for (std::streamsize i = 0; i < count; ++i) PutLocked(text[i]);
  return count;
}

int ConsoleBase::ConsoleStreamBuf::sync() {
  ScopedCriticalSection lock(mpConsole->mLock);
  SyncLocked();
  return 0;
}

// --- ConsoleBase --------------------------------------------------------------

ConsoleBase::ConsoleBase()
    : std::ostream(nullptr),
      mStreamBuf(this),
      mRecentText(kRecentTextSize),
      mName("Unnamed console"),
      mSerial(gNextConsoleSerial.fetch_add(1)),
      mVerbosity(0),
      mOutputEnabled(true) {
  rdbuf(&mStreamBuf);  // also clears the bad state of the null buffer above
}

ConsoleBase::~ConsoleBase() {
  ConsoleBase* self = this;
  gEngineConsole.compare_exchange_strong(self, nullptr);
}

void ConsoleBase::SetLevel(int32_t level) { StampFor(mSerial).mLevel = level; }

int32_t ConsoleBase::GetLevel() const {
  return tStamp.mConsoleSerial == mSerial ? tStamp.mLevel : 0;
}

void ConsoleBase::SetChannel(const char* channel) { StampFor(mSerial).mpChannel = channel; }

const char* ConsoleBase::GetChannel() const {
  return tStamp.mConsoleSerial == mSerial ? tStamp.mpChannel : nullptr;
}

void ConsoleBase::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VPrintf(format, args);
  va_end(args);
}

void ConsoleBase::VPrintf(const char* format, va_list args) {
  if (format == nullptr) return;
  char text[kPrintfLimit + 1];
  const int length = vsnprintf(text, sizeof(text), format, args);
  if (length <= 0) return;  // nothing formatted, or a formatting error
  const uint32_t count = static_cast<uint32_t>(length) < kPrintfLimit ? length : kPrintfLimit;
  ScopedCriticalSection lock(mLock);
  for (uint32_t i = 0; i < count; ++i) LineStepLocked(text[i]);
}

void ConsoleBase::AddLineListener(FunctionBase* listener) {
  if (listener == nullptr) return;
  ScopedCriticalSection lock(mLock);
  mLineListeners.AddCallback(listener);
}

// Text and characters take the standard stream path; these overloads exist so
// that they are not taken for a String or a Symbol, which convert from text.
ConsoleBase& ConsoleBase::operator<<(const char* text) {
  static_cast<std::ostream&>(*this) << text;
  return *this;
}

ConsoleBase& ConsoleBase::operator<<(char c) {
  static_cast<std::ostream&>(*this) << c;
  return *this;
}

ConsoleBase& ConsoleBase::operator<<(const String& text) { return *this; }

ConsoleBase& ConsoleBase::operator<<(const Symbol& symbol) { return *this; }

void ConsoleBase::LineStepLocked(char c) {
  if (c == '\n') {
    TextBuffer::Line* line = mRecentText.GetCurrentLine();
    if (line != nullptr) {
      line->mLevel = GetLevel();
      line->mpChannel = GetChannel();
      mLineListeners.Call(line, GetTypeDescription<TextBuffer::Line>());
    }
  }
  mRecentText.Append(c);
}

ConsoleBase* ConsoleBase::GetEngineConsole() { return gEngineConsole.load(); }

void ConsoleBase::SetEngineConsole(ConsoleBase* console) { gEngineConsole.store(console); }

void ConsoleErrorPrintf(const char* format, ...) {
  ConsoleBase* console = ConsoleBase::GetEngineConsole();
  if (console == nullptr) return;
  console->SetLevel(0);
  console->SetChannel(nullptr);
  va_list args;
  va_start(args, format);
  console->VPrintf(format, args);
  va_end(args);
}
