// The sound library's shared inside: lock, handle registry, journal, failure
// injection and the memory path (see SoundCore.h).
#include "Sound/SoundCore.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "Sound/SoundLibraryControl.h"

namespace SoundCore {

namespace CoreState {

// A slot is free when mObject is null. mGeneration outlives the object, so the next Register in
// this slot can tell its handle from older ones.
struct Slot {
  uint32_t mGeneration = 0;
  ObjectKind mKind = ObjectKind::kNone;
  void* mObject = nullptr;
};

// A result to answer, and how many more calls get it. FailCall stores only positive counts, and
// InjectedResult erases the entry once the count reaches zero.
struct Injection {
  FMOD_RESULT mResult = FMOD_OK;
  int32_t mCount = 0;
};

// Memory blocks carry their requested size in a header of this many bytes.
constexpr uint32_t kBlockHeader = 16;

// Shared by every function below. The core lock must be held for any access, since neither Get nor
// Hooked takes it.
struct State {
  std::vector<Slot> mSlots;
  // Indices of free slots, used as a stack: the slot freed last is reused first. mSlots itself
  // never shrinks.
  std::vector<uint32_t> mFreeSlots;
  int32_t mLive[static_cast<int>(ObjectKind::kCount)] = {};

  bool mJournalOn = true;
  std::vector<SoundLibraryControl::JournalEntry> mJournal;

  std::map<std::string, Injection> mInjections;
  std::map<std::string, int32_t> mOpenFailures;
  int32_t mFailAllocations = 0;

  FMOD_MEMORY_ALLOC_CALLBACK mAlloc = nullptr;
  FMOD_MEMORY_REALLOC_CALLBACK mRealloc = nullptr;
  FMOD_MEMORY_FREE_CALLBACK mFree = nullptr;
  FMOD_MEMORY_TYPE mHookedTypes = 0;
  // Counts each block's header as well as its size, so even a block of size 0 adds 16 and the
  // total is zero only when no block is out.
  int64_t mCurrentBytes = 0;
  int64_t mPeakBytes = 0;
  // Stays set until TakeAllocationFailure reads it, so several failures in between show up as one.
  bool mAllocationFailed = false;
};

State& Get() {
  static State* state = new State;  // lives to the end of the program: the file thread may outlive statics
  return *state;
}

// A type goes to the hooks when the mask holds all its bits. With mask 0x1, type 0x4 gives 0 and
// stays on the C heap, while FMOD_MEMORY_NORMAL (0) passes under any mask as long as an alloc hook
// is set.
bool Hooked(FMOD_MEMORY_TYPE type) {
  State& s = Get();
  return s.mAlloc != nullptr && ((s.mHookedTypes & type) == type || s.mHookedTypes == FMOD_MEMORY_ALL);
}

}  // namespace CoreState

// Never deleted, so a thread still running at exit can lock it. The functions below guard their
// state with CoreMutex instead.
std::recursive_mutex& Mutex() {
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}

// The core's own lock: registry, journal, injections and memory. It is taken
// after the library's lock, never before it, and the file thread takes it
// alone while it reads (memory for the bytes), so a thread that holds the
// library's lock may wait for a read to end.
static std::recursive_mutex& CoreMutex() {
  // Recursive because calls nest: FMOD_Memory_Initialize holds it while InjectedResult and Journal
  // lock it again.
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}

// ---- Handles ----------------------------------------------------------------

uintptr_t Register(ObjectKind kind, void* object) {
  Guard guard(CoreMutex());
  CoreState::State& s = CoreState::Get();
  uint32_t index;
  if (!s.mFreeSlots.empty()) {
    index = s.mFreeSlots.back();
    s.mFreeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(s.mSlots.size());
    s.mSlots.emplace_back();
  }
  CoreState::Slot& slot = s.mSlots[index];
  slot.mGeneration++;
  // Generation 0 is skipped when the counter wraps, so the upper half of a handle is never zero.
  if (slot.mGeneration == 0) slot.mGeneration = 1;
  slot.mKind = kind;
  slot.mObject = object;
  s.mLive[static_cast<int>(kind)]++;
  // The first object ever registered gets slot 0, generation 1: handle 0x0000000100000001. Once
  // that is released, the next one in slot 0 gets 0x0000000200000001. The shift needs a 64-bit
  // uintptr_t.
  return (static_cast<uintptr_t>(slot.mGeneration) << 32) | (index + 1u);
}

// Call with the core lock held, and drop the pointer before releasing it: a Register that grows
// mSlots can move every slot.
static CoreState::Slot* FindSlot(uintptr_t handle) {
  CoreState::State& s = CoreState::Get();
  const uint32_t low = static_cast<uint32_t>(handle & 0xFFFFFFFFu);
  const uint32_t generation = static_cast<uint32_t>(handle >> 32);
  // Low halves count from 1, so 0 is never valid and a value equal to the size names the last
  // slot.
  if (low == 0 || low > s.mSlots.size()) return nullptr;
  CoreState::Slot& slot = s.mSlots[low - 1];
  if (slot.mGeneration != generation || slot.mObject == nullptr) return nullptr;
  return &slot;
}

void* Resolve(uintptr_t handle, ObjectKind kind) {
  Guard guard(CoreMutex());
  CoreState::Slot* slot = FindSlot(handle);
  return slot != nullptr && slot->mKind == kind ? slot->mObject : nullptr;
}

// The kind is written even on failure: a stale handle gives kNone and null.
void* ResolveAny(uintptr_t handle, ObjectKind* kind) {
  Guard guard(CoreMutex());
  CoreState::Slot* slot = FindSlot(handle);
  if (kind != nullptr) *kind = slot != nullptr ? slot->mKind : ObjectKind::kNone;
  return slot != nullptr ? slot->mObject : nullptr;
}

void Unregister(uintptr_t handle) {
  Guard guard(CoreMutex());
  CoreState::Slot* slot = FindSlot(handle);
  // A second Unregister of the same handle stops here, which keeps the index from entering the
  // free list twice and being given to two objects.
  if (slot == nullptr) return;
  CoreState::State& s = CoreState::Get();
  // The count is taken down before mKind is reset, because the kind picks the counter.
  s.mLive[static_cast<int>(slot->mKind)]--;
  slot->mObject = nullptr;
  slot->mKind = ObjectKind::kNone;
  // The generation is left alone; the null object makes the handle stale until Register raises the
  // generation.
  s.mFreeSlots.push_back(static_cast<uint32_t>((handle & 0xFFFFFFFFu) - 1));
}

int32_t LiveCount(ObjectKind kind) {
  Guard guard(CoreMutex());
  return CoreState::Get().mLive[static_cast<int>(kind)];
}

// The list is a copy and does not change with later registrations, but it does not keep the
// objects alive.
std::vector<void*> ObjectsOfKind(ObjectKind kind) {
  Guard guard(CoreMutex());
  std::vector<void*> out;
  for (const CoreState::Slot& slot : CoreState::Get().mSlots) {
    if (slot.mObject != nullptr && slot.mKind == kind) out.push_back(slot.mObject);
  }
  return out;
}

// ---- Journal ------------------------------------------------------------------

const char* KindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::kSystem: return "System";
    case ObjectKind::kSound: return "Sound";
    case ObjectKind::kChannel: return "Channel";
    case ObjectKind::kChannelGroup: return "ChannelGroup";
    case ObjectKind::kDSP: return "DSP";
    case ObjectKind::kStudioSystem: return "Studio::System";
    case ObjectKind::kBank: return "Studio::Bank";
    case ObjectKind::kBus: return "Studio::Bus";
    case ObjectKind::kEventDescription: return "Studio::EventDescription";
    case ObjectKind::kEventInstance: return "Studio::EventInstance";
    case ObjectKind::kParameterInstance: return "Studio::ParameterInstance";
    case ObjectKind::kCueInstance: return "Studio::CueInstance";
    // kNone lands here, the kind the global memory calls are journalled under.
    default: return "Memory";
  }
}

void Journal(ObjectKind kind, uintptr_t handle, const char* method, const std::string& arguments,
             FMOD_RESULT result) {
  Guard guard(CoreMutex());
  CoreState::State& s = CoreState::Get();
  // Switching the journal off only stops new entries; those already there stay until ClearJournal.
  if (!s.mJournalOn) return;
  s.mJournal.push_back({KindName(kind), handle, method, arguments, result});
}

std::string Args(const char* format, ...) {
  char buffer[512];
  va_list list;
  va_start(list, format);
  // Text longer than 511 characters is cut, and the result still ends in a null.
  vsnprintf(buffer, sizeof(buffer), format, list);
  va_end(list);
  return buffer;
}

// ---- Failure injection -------------------------------------------------------------

FMOD_RESULT InjectedResult(const char* method) {
  Guard guard(CoreMutex());
  CoreState::State& s = CoreState::Get();
  if (s.mInjections.empty()) return FMOD_OK;
  auto it = s.mInjections.find(method);
  if (it == s.mInjections.end() || it->second.mCount <= 0) return FMOD_OK;
  // Copied out first, since the erase below ends the iterator's life.
  const FMOD_RESULT result = it->second.mResult;
  if (--it->second.mCount == 0) s.mInjections.erase(it);
  return result;
}

bool InjectedOpenFailure(const char* name) {
  Guard guard(CoreMutex());
  CoreState::State& s = CoreState::Get();
  if (s.mOpenFailures.empty() || name == nullptr) return false;
  auto it = s.mOpenFailures.find(name);
  if (it == s.mOpenFailures.end()) return false;
  // With a count of 2, the first open leaves 1, the second erases the entry, and the third goes
  // through.
  if (--it->second <= 0) s.mOpenFailures.erase(it);
  return true;
}

// ---- Memory -------------------------------------------------------------------

void* Alloc(uint32_t size, FMOD_MEMORY_TYPE type, const char* source) {
  Guard guard(CoreMutex());
  CoreState::State& s = CoreState::Get();
  // Sizes above 0xFFFFFFEF would wrap once the header is added and yield a tiny block.
  if (size > 0xFFFFFFFFu - CoreState::kBlockHeader) return nullptr;
  const uint32_t total = size + CoreState::kBlockHeader;
  void* raw = nullptr;
  // An injected failure skips the heap and leaves raw null, so it takes the same path as a real
  // one.
  if (s.mFailAllocations > 0) {
    s.mFailAllocations--;
  } else if (CoreState::Hooked(type)) {
    raw = s.mAlloc(total, type, source);
  } else {
    raw = std::malloc(total);
  }
  if (raw == nullptr) {
    s.mAllocationFailed = true;
    return nullptr;
  }
  auto* header = static_cast<uint32_t*>(raw);
  header[0] = size;
  // Free and Realloc go by this mark, not by the type passed to them, so a block returns to the
  // heap it came from even if the two types differ.
  header[1] = CoreState::Hooked(type) ? 1u : 0u;  // which heap gave it
  s.mCurrentBytes += total;
  if (s.mCurrentBytes > s.mPeakBytes) s.mPeakBytes = s.mCurrentBytes;
  return static_cast<uint8_t*>(raw) + CoreState::kBlockHeader;
}

void Free(void* block, FMOD_MEMORY_TYPE type, const char* source) {
  if (block == nullptr) return;
  Guard guard(CoreMutex());
  CoreState::State& s = CoreState::Get();
  void* raw = static_cast<uint8_t*>(block) - CoreState::kBlockHeader;
  auto* header = static_cast<uint32_t*>(raw);
  // Read from the header before the block goes; widened first so that the sum is not done in 32
  // bits.
  s.mCurrentBytes -= static_cast<int64_t>(header[0]) + CoreState::kBlockHeader;
  if (header[1] != 0 && s.mFree != nullptr) {
    s.mFree(raw, type, source);
  } else {
    std::free(raw);
  }
}

void* Realloc(void* block, uint32_t size, FMOD_MEMORY_TYPE type, const char* source) {
  if (block == nullptr) return Alloc(size, type, source);
  Guard guard(CoreMutex());
  CoreState::State& s = CoreState::Get();
  void* raw = static_cast<uint8_t*>(block) - CoreState::kBlockHeader;
  auto* header = static_cast<uint32_t*>(raw);
  // Saved now because the old header may be gone after the move.
  const uint32_t oldSize = header[0];
  if (size > 0xFFFFFFFFu - CoreState::kBlockHeader) return nullptr;
  void* moved = nullptr;
  if (s.mFailAllocations > 0) {
    // Injected failures are drawn from the same count as those of Alloc.
    s.mFailAllocations--;
  } else if (header[1] != 0 && s.mRealloc != nullptr) {
    moved = s.mRealloc(raw, size + CoreState::kBlockHeader, type, source);
  } else if (header[1] == 0) {
    // The heap mark moves along with the block's contents, so only the size is rewritten below.
    moved = std::realloc(raw, size + CoreState::kBlockHeader);
  }
  if (moved == nullptr) {
    // The old block stays as it was, and so does its count.
    s.mAllocationFailed = true;
    return nullptr;
  }
  auto* movedHeader = static_cast<uint32_t*>(moved);
  movedHeader[0] = size;
  // The header is in the count already, so only the difference matters: going from 100 to 40
  // lowers it by 60.
  s.mCurrentBytes += static_cast<int64_t>(size) - oldSize;
  if (s.mCurrentBytes > s.mPeakBytes) s.mPeakBytes = s.mCurrentBytes;
  return static_cast<uint8_t*>(moved) + CoreState::kBlockHeader;
}

bool TakeAllocationFailure() {
  Guard guard(CoreMutex());
  CoreState::State& s = CoreState::Get();
  const bool failed = s.mAllocationFailed;
  s.mAllocationFailed = false;
  return failed;
}

// Used by the system to refuse hook changes while objects live.
int64_t CurrentBytes() {
  Guard guard(CoreMutex());
  return CoreState::Get().mCurrentBytes;
}

}  // namespace SoundCore

// ---- Global calls ------------------------------------------------------------------

FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int32_t poollen, FMOD_MEMORY_ALLOC_CALLBACK useralloc,
                                   FMOD_MEMORY_REALLOC_CALLBACK userrealloc, FMOD_MEMORY_FREE_CALLBACK userfree,
                                   FMOD_MEMORY_TYPE typeflags) {
  using namespace SoundCore;
  // Held to the end, so no block can be handed out between the check of mCurrentBytes and the
  // change of hooks.
  Guard guard(CoreMutex());
  CoreState::State& s = CoreState::Get();
  // The injection key is "Memory::Initialize", while the journal entry's method is
  // "Memory_Initialize".
  FMOD_RESULT result = InjectedResult("Memory::Initialize");
  if (result == FMOD_OK) {
    if (poolmem != nullptr || poollen != 0) {
      result = FMOD_ERR_UNSUPPORTED;  // no fixed pool: the hooks are the only way
    } else if ((useralloc == nullptr) != (userfree == nullptr) || (userrealloc != nullptr && useralloc == nullptr)) {
      // Alloc and free hooks come as a pair or not at all, and a realloc hook needs an alloc hook
      // beside it.
      result = FMOD_ERR_INVALID_PARAM;
    } else if (s.mCurrentBytes != 0) {
      // A hooked block must go back through the free hook that matches its alloc, so the hooks may
      // change only while nothing is out.
      result = FMOD_ERR_INITIALIZED;  // blocks of the old heap are still out
    } else {
      s.mAlloc = useralloc;
      s.mRealloc = userrealloc;
      s.mFree = userfree;
      s.mHookedTypes = typeflags;
      s.mPeakBytes = 0;
    }
  }
  Journal(ObjectKind::kNone, 0, "Memory_Initialize",
          Args("%p, %d, %s, 0x%08x", poolmem, poollen, useralloc != nullptr ? "hooks" : "none", typeflags), result);
  return result;
}

FMOD_RESULT FMOD_Memory_GetStats(int32_t* currentalloced, int32_t* maxalloced, bool blocking) {
  using namespace SoundCore;
  Guard guard(CoreMutex());
  CoreState::State& s = CoreState::Get();
  FMOD_RESULT result = InjectedResult("Memory::GetStats");
  // Totals past the 32-bit range are capped: 3000000000 reads as 2147483647.
  auto clamp = [](int64_t v) { return static_cast<int32_t>(v > 0x7FFFFFFF ? 0x7FFFFFFF : v); };
  if (currentalloced != nullptr) *currentalloced = result == FMOD_OK ? clamp(s.mCurrentBytes) : 0;
  if (maxalloced != nullptr) *maxalloced = result == FMOD_OK ? clamp(s.mPeakBytes) : 0;
  // blocking changes nothing but this text.
  Journal(ObjectKind::kNone, 0, "Memory_GetStats", blocking ? "blocking" : "not blocking", result);
  return result;
}

// ---- Controls kept here (journal and failures) ----------------------------------------

namespace SoundLibraryControl {

// Answers a copy, so the caller can walk it while other threads go on journalling.
std::vector<JournalEntry> Journal() {
  SoundCore::Guard guard(SoundCore::CoreMutex());
  return SoundCore::CoreState::Get().mJournal;
}

void ClearJournal() {
  SoundCore::Guard guard(SoundCore::CoreMutex());
  SoundCore::CoreState::Get().mJournal.clear();
}

void SetJournalEnabled(bool enabled) {
  SoundCore::Guard guard(SoundCore::CoreMutex());
  SoundCore::CoreState::Get().mJournalOn = enabled;
}

std::vector<JournalEntry> JournalOf(const std::string& method) {
  SoundCore::Guard guard(SoundCore::CoreMutex());
  std::vector<JournalEntry> out;
  for (const JournalEntry& e : SoundCore::CoreState::Get().mJournal) {
    // "release" finds the entries of every kind of object, "Sound::release" only those of sounds.
    // Matches come oldest first.
    if (e.mMethod == method || e.mObject + "::" + e.mMethod == method) out.push_back(e);
  }
  return out;
}

void FailCall(const std::string& method, FMOD_RESULT result, int32_t count) {
  SoundCore::Guard guard(SoundCore::CoreMutex());
  if (count <= 0) {
    SoundCore::CoreState::Get().mInjections.erase(method);
    return;
  }
  // Replaces an earlier setting and does not add to it: a count of 3 followed by 1 leaves one
  // failure.
  SoundCore::CoreState::Get().mInjections[method] = {result, count};
}

void AnswerNotReady(const std::string& method, int32_t count) { FailCall(method, FMOD_ERR_NOTREADY, count); }

// Applies to the next allocations and reallocations of any type; zero or less cancels what is
// left.
void FailAllocations(int32_t count) {
  SoundCore::Guard guard(SoundCore::CoreMutex());
  SoundCore::CoreState::Get().mFailAllocations = count > 0 ? count : 0;
}

// The name must match the one being opened exactly. A new count replaces the old one, and zero or
// less removes it.
void FailOpen(const std::string& name, int32_t count) {
  SoundCore::Guard guard(SoundCore::CoreMutex());
  if (count <= 0) {
    SoundCore::CoreState::Get().mOpenFailures.erase(name);
    return;
  }
  SoundCore::CoreState::Get().mOpenFailures[name] = count;
}

// Cancels failures still to come. One that has already happened stays flagged for
// TakeAllocationFailure, and the journal and hooks are untouched.
void ClearFailures() {
  SoundCore::Guard guard(SoundCore::CoreMutex());
  SoundCore::CoreState::State& s = SoundCore::CoreState::Get();
  s.mInjections.clear();
  s.mOpenFailures.clear();
  s.mFailAllocations = 0;
}

}  // namespace SoundLibraryControl
