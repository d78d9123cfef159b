// SoundLibraryControl: the sound library's controls for tests and tools:
// the call journal, failure injection, the virtual clock, how non-blocking
// opens complete, where the output goes, and queries of effective state.
// Nothing in the engine calls these; the engine sees only SoundLibrary.h.
//
// Every function is thread-safe (it takes the library's lock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sound/SoundLibrary.h"

namespace SoundLibraryControl {

// ---- Call journal -------------------------------------------------------

struct JournalEntry {
  std::string mObject;     // "System", "Sound", "Channel", "ChannelGroup", "DSP", "Memory", Studio kinds
  uintptr_t mHandle;       // the object's handle (0 for global calls)
  std::string mMethod;     // "createSound", "setVolume", ...
  std::string mArguments;  // the arguments as text, e.g. "1a2b/3c4d, 0x0a01008a"
  FMOD_RESULT mResult;
};

std::vector<JournalEntry> Journal();                          // a copy, oldest first
void ClearJournal();
void SetJournalEnabled(bool enabled);                          // on by default
// The entries of one method ("System::createSound" or "createSound"), in order.
std::vector<JournalEntry> JournalOf(const std::string& method);

// ---- Failure injection ------------------------------------------------------

// The next `count` calls of `method` ("System::playSound",
// "Sound::getSubSound", ...) answer `result` without running.
void FailCall(const std::string& method, FMOD_RESULT result, int32_t count);
// The next `count` calls of `method` answer 46 (not ready).
void AnswerNotReady(const std::string& method, int32_t count);
// The next `count` allocations through the memory hooks fail.
void FailAllocations(int32_t count);
// The next `count` file opens of `name` (as given to createSound) fail: the
// sound's open ends in error, or createSound answers 18 when it blocks.
void FailOpen(const std::string& name, int32_t count);
// Forgets every pending injection.
void ClearFailures();

// ---- Virtual clock ------------------------------------------------------------

enum class ClockMode {
  kRealTime,  // System::update advances the clock by the real time since the previous update
  kManual,    // System::update advances nothing; AdvanceClock steps it
};
void SetClockMode(ClockMode mode);                             // kRealTime by default
ClockMode GetClockMode();
// Advances every system's clock by `seconds`: positions move, loops wrap,
// sync points and ends fire their callbacks. Runs as System::update would.
void AdvanceClock(double seconds);
double ClockSeconds(FMOD::System* system);                     // the system's virtual time

// ---- Opens --------------------------------------------------------------------

enum class OpenMode {
  kFileThread,     // non-blocking opens run on the library's file thread
  kDeterministic,  // non-blocking opens run inside the next System::update, in call order
};
void SetOpenMode(OpenMode mode);                               // kFileThread by default
// Waits (at most `timeoutSeconds`) until no open is pending on the file thread.
bool WaitForOpens(double timeoutSeconds);

// ---- Output -------------------------------------------------------------------

enum class OutputMode {
  kAuto,     // the sound device when one opens, else mixed in real time and dropped
  kOffline,  // nothing runs by itself: RenderOffline mixes
  kNone,     // no mixing at all (state only)
};
void SetOutputMode(OutputMode mode);                           // for the next System::init; kAuto by default
OutputMode GetOutputMode();
// Mixes `frames` stereo frames of the system's output (48 kHz) into
// `interleaved` (2 x frames floats) and advances the virtual clock by
// frames / 48000 s, so positions and the mix keep step. Offline mode only;
// answers false otherwise.
bool RenderOffline(FMOD::System* system, float* interleaved, uint32_t frames);

// ---- Queries --------------------------------------------------------------

// The gain the channel is mixed with: its volume x every group's volume up
// to the master, 0 when it or a group on the path is muted or paused, x the
// 3D roll-off from the listener when it is 3D. 0 for a stale handle.
float EffectiveGain(FMOD::Channel* channel);
// The DSP types of a channel's or group's chain, head first.
std::vector<FMOD_DSP_TYPE> DspChain(FMOD::ChannelControl* control);
// Live objects of the low-level kinds.
int32_t LiveSounds();
int32_t LiveChannels();
int32_t LiveChannelGroups();
int32_t LiveDSPs();
int32_t LiveSystems();
int32_t OpenFileCount();                                       // files open through the file hooks

// Puts every control back to its default (journal cleared and on, no
// failures, real-time clock, file-thread opens, automatic output).
void Reset();

}  // namespace SoundLibraryControl
