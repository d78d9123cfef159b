// SoundCore: what both halves of the sound library share inside: the one
// lock, the handle registry, the call journal, failure injection and the
// memory path through the installed hooks. The engine never includes this;
// the library's sources (low-level and Studio) do.
//
// Lock: one recursive mutex guards every object of both halves. Each public
// call takes it for its whole body (SoundCore::Guard). User callbacks (file,
// channel, non-blocking open) may call back into the library on the same
// thread. The file thread takes it only around library state, never while it
// reads a file, so the audio thread never waits on a disk.
//
// Handles: a handle is (generation << 32) | slot index + 1; slots are reused
// with a new generation, so a stale handle never resolves to a newer object.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Sound/SoundLibrary.h"

namespace SoundCore {

enum class ObjectKind : uint8_t {
  kNone = 0,
  kSystem,
  kSound,
  kChannel,
  kChannelGroup,
  kDSP,
  kStudioSystem,
  kBank,
  kBus,
  kEventDescription,
  kEventInstance,
  kParameterInstance,
  kCueInstance,
  kCount,
};

// The library's lock.
std::recursive_mutex& Mutex();
using Guard = std::lock_guard<std::recursive_mutex>;

// Handle registry. Register answers a handle (never 0) for the object;
// Resolve answers the object when the handle is live and of that kind, else
// null; Unregister makes the handle stale. ResolveAny accepts any kind and
// tells it.
uintptr_t Register(ObjectKind kind, void* object);
void* Resolve(uintptr_t handle, ObjectKind kind);
void* ResolveAny(uintptr_t handle, ObjectKind* kind);
void Unregister(uintptr_t handle);
int32_t LiveCount(ObjectKind kind);
// Every live object of a kind, in slot order.
std::vector<void*> ObjectsOfKind(ObjectKind kind);

template <class T>
T* ToHandle(uintptr_t handle) {
  return reinterpret_cast<T*>(handle);
}
template <class T>
uintptr_t FromHandle(const T* handle) {
  // The handle's value, hidden from the optimiser so that `this == null`
  // tests made through it survive.
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  asm("" : "+r"(value));
  return value;
}

// Call journal: one entry per public call, with its object, method, the
// arguments as text and the result.
void Journal(ObjectKind kind, uintptr_t handle, const char* method, const std::string& arguments,
             FMOD_RESULT result);
const char* KindName(ObjectKind kind);

// Failure injection: the result a call must answer instead of running, or
// FMOD_OK. `method` is "Class::method", e.g. "System::createSound".
FMOD_RESULT InjectedResult(const char* method);
// True when the file open of `name` is set to fail (one count is used up).
bool InjectedOpenFailure(const char* name);

// Memory through the installed hooks (or the C heap when none is installed).
// Failed allocations answer null and raise the system callback's
// allocation-failed event at the next update.
void* Alloc(uint32_t size, FMOD_MEMORY_TYPE type, const char* source);
void* Realloc(void* block, uint32_t size, FMOD_MEMORY_TYPE type, const char* source);
void Free(void* block, FMOD_MEMORY_TYPE type, const char* source);
// True once since the last call when an allocation failed.
bool TakeAllocationFailure();

// Text helpers for the journal.
std::string Args(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace SoundCore
