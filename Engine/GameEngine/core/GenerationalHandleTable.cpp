// GenerationalHandleTable: slot words, handles, references and the free list.
#include "core/GenerationalHandleTable.h"

#include "core/MainHeap.h"
#include "core/ScopedCriticalSection.h"

namespace {

constexpr uint32_t kCountMask = 0xFu;
constexpr uint32_t kGenerationShift = 4;
constexpr uint32_t kGenerationMask = 0x3FFu << kGenerationShift;
constexpr uint32_t kIndexShift = 14;
constexpr uint32_t kIndexMask = 0x3FFFu << kIndexShift;

uint32_t CountOf(uint32_t word) { return word & kCountMask; }
uint32_t GenerationBits(uint32_t word) { return word & kGenerationMask; }
// The mask discards a carry out of bit 13, so generation 1023 is followed by 0 and the index bits
// are not disturbed. Count and index bits come back as zero; the caller ORs in the new ones.
uint32_t NextGeneration(uint32_t word) { return (word + (1u << kGenerationShift)) & kGenerationMask; }

}  // namespace

GenerationalHandleTable::~GenerationalHandleTable() { Destroy(); }

bool GenerationalHandleTable::Create(uint32_t capacity) {
  if (mpSlots || capacity > kMaxCapacity) return false;
  Slot* slots = nullptr;
  if (capacity > 0) {
    slots = static_cast<Slot*>(MainHeap::Alloc(sizeof(Slot) * capacity, alignof(Slot)));
    if (!slots) return false;
  }
  for (uint32_t i = 0; i < capacity; ++i) {
    // Capacity 3 gives the links 2, 3 and 0: slot 0 leads to index 1, slot 1 to index 2, and 0
    // ends the list.
    const uint32_t next = i + 1 < capacity ? i + 2 : 0;  // next free index + 1
    slots[i] = {nullptr, next << kIndexShift};
  }
  mpSlots = slots;
  mCapacity = capacity;
  mFreeHead = capacity > 0 ? 0 : -1;
  mUsed = mPeak = 0;
  return true;
}

// Takes no lock, so no other thread may be using the table, and no Ref that holds a slot may
// outlive this call. mPeak keeps its value until the next Create.
void GenerationalHandleTable::Destroy() {
  MainHeap::Free(mpSlots);
  mpSlots = nullptr;
  mCapacity = 0;
  mFreeHead = -1;
  mUsed = 0;
}

uint32_t GenerationalHandleTable::Add(Object* object) {
  ScopedCriticalSection lock(mLock);
  if (mFreeHead < 0) return 0;
  const int32_t index = mFreeHead;
  Slot& slot = mpSlots[index];
  mFreeHead = static_cast<int32_t>((slot.mWord & kIndexMask) >> kIndexShift) - 1;
  slot.mWord = GenerationBits(slot.mWord) | 1u;  // the owner's reference
  slot.mpObject = object;
  if (++mUsed > mPeak) mPeak = mUsed;
  // Slot 0 in generation 5 yields (1 << 14) | (5 << 4) = 16464. The + 1 keeps an issued handle
  // different from 0, the failure value.
  return (static_cast<uint32_t>(index + 1) << kIndexShift) | GenerationBits(slot.mWord);
}

int32_t GenerationalHandleTable::Lookup(uint32_t handle) const {
  if (handle & ~(kIndexMask | kGenerationMask)) return -1;  // not a handle this table issues
  const uint32_t indexPlusOne = (handle & kIndexMask) >> kIndexShift;
  // A table without slots has capacity 0, so this test also keeps a null mpSlots from being
  // indexed.
  if (indexPlusOne == 0 || indexPlusOne > mCapacity) return -1;
  const Slot& slot = mpSlots[indexPlusOne - 1];
  // A free slot has no current handle, whatever its generation reads.
  if (CountOf(slot.mWord) == 0 || GenerationBits(slot.mWord) != GenerationBits(handle)) return -1;
  return static_cast<int32_t>(indexPlusOne - 1);
}

void GenerationalHandleTable::DropReference(int32_t index) {
  Slot& slot = mpSlots[index];
  const uint32_t count = CountOf(slot.mWord) - 1;
  if (count > 0) {
    slot.mWord = (slot.mWord & ~kCountMask) | count;
    return;
  }
  Object* object = slot.mpObject;
  slot.mpObject = nullptr;
  // Add keeps the generation it finds, so advancing it here is what makes handles to the deleted
  // object stale once the slot is reused.
  slot.mWord = NextGeneration(slot.mWord) | (static_cast<uint32_t>(mFreeHead + 1) << kIndexShift);
  mFreeHead = index;
  --mUsed;
  delete object;  // inside the lock; the slot is already consistent if it re-enters
}

bool GenerationalHandleTable::Release(uint32_t handle) {
  ScopedCriticalSection lock(mLock);
  const int32_t index = Lookup(handle);
  if (index < 0) return false;
  Slot& slot = mpSlots[index];
  // The generation moves on at once, so a second Release of the same handle fails in Lookup and
  // cannot take a reference that belongs to a Ref.
  if (CountOf(slot.mWord) > 1) {
    // Other references keep the object; the released handle and its copies
    // stop matching.
    slot.mWord = NextGeneration(slot.mWord) | (CountOf(slot.mWord) - 1);
    return true;
  }
  DropReference(index);
  return true;
}

uint32_t GenerationalHandleTable::GetUsedCount() {
  ScopedCriticalSection lock(mLock);
  return mUsed;
}

uint32_t GenerationalHandleTable::GetPeakUsedCount() {
  ScopedCriticalSection lock(mLock);
  return mPeak;
}

GenerationalHandleTable::Ref::Ref(GenerationalHandleTable& table, uint32_t handle) : mTable(table), mIndex(-1) {
  ScopedCriticalSection lock(mTable.mLock);
  const int32_t index = mTable.Lookup(handle);
  if (index < 0) return;
  Slot& slot = mTable.mpSlots[index];
  if (CountOf(slot.mWord) >= kMaxReferences) return;  // a 16th reference would overflow the count
  ++slot.mWord;
  mIndex = index;
}

GenerationalHandleTable::Ref::~Ref() {
  if (mIndex < 0) return;
  ScopedCriticalSection lock(mTable.mLock);
  // Goes by index, because Release may have advanced the generation since this Ref was made and
  // its handle would no longer match.
  mTable.DropReference(mIndex);
}

GenerationalHandleTable::Object* GenerationalHandleTable::Ref::Get() const {
  // Reads without the lock: the counted reference keeps DropReference from clearing the slot and
  // Add from refilling it.
  return mIndex < 0 ? nullptr : mTable.mpSlots[mIndex].mpObject;
}
