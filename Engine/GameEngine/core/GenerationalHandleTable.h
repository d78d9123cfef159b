// GenerationalHandleTable: a locked table of reference-counted object slots
// addressed by packed 32-bit handles that go stale when their object is
// released.
//
// Slot word: bits 0-3 reference count (0-15), bits 4-13 generation (wraps),
// bits 14-27 for a free slot the next free index + 1 (0: none).
// Handle: bits 14-27 slot index + 1, bits 4-13 the generation when issued,
// bits 0-3 zero; handle 0 refers to nothing. Every release of a handle or of
// a slot advances the slot's generation, so a handle matches only the use of
// the slot it was issued for (until the generation wraps after 1,024 uses).
// A slot holds at most 15 references: a Ref beyond that fails (yields null)
// instead of overflowing into the generation.
// Ownership: the table owns each stored object until its last reference goes,
// then deletes it through its virtual destructor; objects still held when the
// table is destroyed are not deleted.
// Threads: every operation except Create and Destroy runs under the table's
// lock; objects are deleted inside it (the lock is re-entrant).
#pragma once

#include <cstdint>

#include "core/CriticalSection.h"

class GenerationalHandleTable {
 public:
  // Base of the objects the table stores.
  class Object {
   public:
    virtual ~Object() = default;
  };

  // A scoped reference: keeps the object alive while it exists.
  class Ref {
   public:
    Ref(GenerationalHandleTable& table, uint32_t handle);  // a reference when the handle is current
    ~Ref();                                                // drops it; the last one deletes the object
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Object* Get() const;                                   // the object, or null when the lookup failed

   private:
    GenerationalHandleTable& mTable;
    int32_t mIndex;  // -1 when the lookup failed
  };

  static constexpr uint32_t kMaxCapacity = 16383;   // addressable slots
  static constexpr uint32_t kMaxReferences = 15;    // per slot

  GenerationalHandleTable() = default;
  ~GenerationalHandleTable();                       // Destroy
  GenerationalHandleTable(const GenerationalHandleTable&) = delete;
  GenerationalHandleTable& operator=(const GenerationalHandleTable&) = delete;

  bool Create(uint32_t capacity);                   // all slots free; false if over kMaxCapacity or no memory
  void Destroy();                                   // frees the slots; held objects are not deleted
  uint32_t Add(Object* object);                     // handle of a free slot holding it (count 1), or 0 when full
  bool Release(uint32_t handle);                    // drops the owner's reference; false for a stale handle

  uint32_t GetCapacity() const { return mCapacity; }
  uint32_t GetUsedCount();                          // slots in use
  uint32_t GetPeakUsedCount();                      // most slots ever in use at once

 private:
  struct Slot {
    Object* mpObject;
    uint32_t mWord;
  };

  int32_t Lookup(uint32_t handle) const;            // slot index of a current handle, or -1; under the lock
  void DropReference(int32_t index);                // count - 1; frees the slot at 0; under the lock

  CriticalSection mLock;
  Slot* mpSlots = nullptr;
  uint32_t mCapacity = 0;
  int32_t mFreeHead = -1;
  uint32_t mUsed = 0;
  uint32_t mPeak = 0;
};
