// FmodMemoryArena: the fixed 80 MiB arena the sound library allocates all of
// its memory from. InstallFmodMemoryHooks takes the region from the main
// heap, places a TLSF heap over it and hands the library its alloc, realloc
// and free hooks; ReleaseFmodMemory gives the region back once the library
// has let go of everything (after the Studio system is released).
//
// Counting: bytes in use are each live block's TLSF size plus 16; the peak is
// the highest value they reached. The sound data loader compares the
// library's own figure (FMOD_Memory_GetStats) with the eviction threshold and
// evicts without its per-tick limit after a failed allocation, which the
// arena reports once through TakeAllocationFailed.
//
// Threads: the hooks run on any thread (the library's own and the audio
// thread) and are serialised by the arena's critical section. The failure
// flag is atomic: the system callback raises it (NoteFmodOutOfMemory) and
// the audio thread reads and clears it in one exchange. A thread that first
// reaches the engine through a hook is given a per-thread data block
// (borrowed from the per-thread system, which takes it back when the thread
// ends). Nothing here throws.
#pragma once

#include <cstdint>

namespace FmodMemoryArena {

constexpr uint32_t kCapacity = 0x5000000;           // 83,886,080 bytes (80 MiB)
constexpr uint32_t kEvictionThreshold = 0x4A00000;  // 77,594,624 bytes (74 MiB)

int32_t BytesInUse();             // live blocks' TLSF size + 16 each
int32_t PeakBytesInUse();         // the highest BytesInUse since the install
int32_t BytesFree();              // kCapacity - BytesInUse
bool IsInstalled();               // between the install and the release
// True once after an allocation or reallocation failed (or the library said
// so through NoteFmodOutOfMemory); clears the report.
bool TakeAllocationFailed();
int32_t ForeignThreadCount();     // threads given a per-thread data block by the hooks

}  // namespace FmodMemoryArena

// Takes the region, places the heap and installs the hooks with every memory
// type. False (and nothing held) when the region cannot be had or the
// library refuses the hooks.
bool InstallFmodMemoryHooks();
// Puts the library back on the C heap, gives the region back and forgets the
// foreign threads. False, with everything kept, while the library still holds
// blocks of the region.
bool ReleaseFmodMemory();
inline bool RemoveFmodMemoryHooks() { return ReleaseFmodMemory(); }
// Raised by the system callback when the library reports a failed allocation.
void NoteFmodOutOfMemory();
