// FmodFileSystem: the sound library reads every file through these hooks,
// from the engine's resource locations and data streams instead of the
// operating system's files. A file name handed to the library is
// "%llx/%llx": the name Symbol of the concrete resource location, then the
// resource name's Symbol, each in hexadecimal (FmodFileName makes one).
//
// Results: 0; 18 (file not found) for a name that is not two halves of 1 to
// 16 hexadecimal digits, a location that is not there or a resource it does
// not hold; 16 (end of file) for a short read; 13 (bad file) for a failed
// read.
//
// Threads: the hooks run on the library's file threads; a handle is used by
// one file at a time and needs no lock. A thread whose first engine call is
// a read gets a per-thread data block and its container cache there.
// Nothing here throws.
#pragma once

#include <cstdint>

#include "Sound/SoundLibrary.h"
#include "core/Symbol.h"

// Installs the four hooks on the low-level system (no asynchronous reads,
// block alignment -1); answers setFileSystem's result.
FMOD_RESULT InstallFmodFileSystem(FMOD::System* system);
// Forgets the threads the read hook adopted (their blocks return to the
// per-thread system when they end).
void ReleaseFmodFileSystem();
inline void RemoveFmodFileSystem() { ReleaseFmodFileSystem(); }
// Closed, the hooks touch no location, stream or per-thread block: Open
// answers 18, Read 13 with nothing read, Close frees nothing. The engine
// closes them while the only audio threads that may still call them are
// ones a stop left behind (they may outlive the resource locations), and
// opens them when it starts a library again. Open to begin with.
void SetFmodFileSystemClosed(bool closed);
bool IsFmodFileSystemClosed();

namespace FmodFileSystem {

// "%llx/%llx" of a location and a resource name into `out` (at least 34
// bytes); answers `out`.
const char* FmodFileName(char* out, uint32_t size, const Symbol& location, const Symbol& name);
// Reads a name's two halves; false unless each is 1 to 16 hexadecimal digits.
bool ParseFileName(const char* name, uint64_t* location, uint64_t* resource);
int32_t OpenHandleCount();        // files open through the hooks now
int32_t ForeignThreadCount();     // threads the read hook gave a per-thread data block

// The hooks themselves (tests call them directly).
FMOD_RESULT Open(const char* name, uint32_t* filesize, void** handle, void* userdata);
FMOD_RESULT Close(void* handle, void* userdata);
FMOD_RESULT Read(void* handle, void* buffer, uint32_t sizebytes, uint32_t* bytesread, void* userdata);
FMOD_RESULT Seek(void* handle, uint32_t pos, void* userdata);

}  // namespace FmodFileSystem
