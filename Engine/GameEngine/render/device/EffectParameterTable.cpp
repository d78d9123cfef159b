// EffectParameterTable: layout, binding and stamping of parameter tables.
#include "render/device/EffectParameterTable.h"

#include <bit>
#include <cstring>
#include <new>

#include "core/LinearHeap.h"
#include "core/MainHeap.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"

// Entries and slots share one Word array, entries first, so an entry wider than a Word would run
// into its neighbour.
static_assert(sizeof(EffectParameterTable::Entry) <= sizeof(EffectParameterTable::Word), "an entry takes one word");
static_assert(sizeof(void*) <= sizeof(EffectParameterTable::Word), "a pointer fits one slot word");
// Entries 0 and 1 each carry 32 bits of that mask.
static_assert(eEffectParameter_Count <= 64, "the stamped-entry mask has a bit per entry");

void OwnedArray::FreeOwned(void* pointer) { MainHeap::Free(pointer); }

// Makes a view: both tables use the same storage, so a value set through one shows in the other.
// The view never frees the storage and must not be used once it is gone.
EffectParameterTable::EffectParameterTable(const EffectParameterTable& other)
    : mpStorage(other.mpStorage), mTotal(other.mTotal), mCount(other.mCount), mbOwns(0) {}

EffectParameterTable& EffectParameterTable::operator=(const EffectParameterTable& other) {
  // Without this, Reset would drop the storage before it is read back from other.
  if (&other == this) return *this;
  Reset();
  mpStorage = other.mpStorage;
  mTotal = other.mTotal;
  mCount = other.mCount;
  return *this;
}

// --- Layout -------------------------------------------------------------------------------------

bool EffectParameterTable::Layout(LinearHeap* heap, const int32_t* ids, int32_t idCount) {
  int32_t slotOffsets[eEffectParameter_Count];
  int32_t slotWords = 0;
  int32_t largestAlignment = 1;
  for (int32_t i = 0; i < idCount; ++i) {
    const int32_t type = IsEffectBufferParameter(ids[i]) ? eEffectValue_Buffer : eEffectValue_Texture;
    const EffectValueTypeSize size = GetEffectValueTypeSize(type);
    // Before the catalogue is built the value-type table is zero; a slot
    // still takes the words its binding needs.
    const int32_t words = size.mWords > 0 ? size.mWords : (type == eEffectValue_Buffer ? 2 : 1);
    const int32_t alignment = size.mAlignment > 0 ? size.mAlignment : 1;
    slotWords = (slotWords + alignment - 1) / alignment * alignment;
    slotOffsets[i] = slotWords;
    slotWords += words;
    if (alignment > largestAlignment) largestAlignment = alignment;
  }
  // Slot offsets were counted from 0, so the entry area is rounded up to keep them aligned once it
  // is added. One buffer and two samplers have slots at 0, 2 and 3, 4 words in all; with 3 entry
  // words the total is 7 and the stored offsets are 3, 5 and 6.
  const int32_t entryArea = (idCount + largestAlignment - 1) / largestAlignment * largestAlignment;
  const int32_t total = entryArea + slotWords;

  // The old storage goes before the new is allocated, so a failed allocation leaves an empty
  // table, not the former one.
  OwnedArray::Reset(mpStorage, mTotal, mbOwns);
  mCount = 0;
  if (total == 0) return true;
  const size_t bytes = static_cast<size_t>(total) * sizeof(Word);
  void* memory = heap ? heap->Alloc(bytes, alignof(Word)) : MainHeap::Alloc(bytes, alignof(Word));
  if (!memory) return false;
  // An entry that is not bound yet therefore reads as a null pointer, with a zero second word for
  // a buffer.
  std::memset(memory, 0, bytes);
  mpStorage = static_cast<Word*>(memory);
  // Memory from a LinearHeap stays the heap's; only a MainHeap block is the table's to free.
  mbOwns = heap ? 0 : 1;
  for (int32_t i = 0; i < idCount; ++i) {
    new (mpStorage + i) Entry{static_cast<uint8_t>(ids[i]), eBinding_None, static_cast<uint16_t>(entryArea + slotOffsets[i]), 0};
  }
  mTotal = static_cast<uint16_t>(total);
  mCount = static_cast<uint16_t>(idCount);
  return true;
}

bool EffectParameterTable::Init(LinearHeap* heap, const EffectParameterMask& mask) {
  int32_t ids[eEffectParameter_Count];
  int32_t count = 0;
  // Ascending ids put the entries in id order, which BindBlock needs to work out its counts.
  for (int32_t id = 0; id < eEffectParameter_Count; ++id) {
    if (mask.Test(id)) ids[count++] = id;
  }
  return Layout(heap, ids, count);
}

bool EffectParameterTable::InitSingle(LinearHeap* heap, int32_t id) {
  if (!IsEffectParameter(id)) {
    Reset();
    return false;
  }
  return Layout(heap, &id, 1);
}

// Entries name their slots by word offset, not by address, so a plain memcpy gives a working
// table. The buffers, blocks and textures bound in it stay shared with the source. A null heap
// fails for a source that has storage; there is no fallback to MainHeap as in Layout.
bool EffectParameterTable::CopyToHeap(LinearHeap* heap, const EffectParameterTable& source) {
  if (&source == this) return true;
  OwnedArray::Reset(mpStorage, mTotal, mbOwns);
  mCount = 0;
  if (source.mTotal == 0 || !source.mpStorage) return true;
  const size_t bytes = static_cast<size_t>(source.mTotal) * sizeof(Word);
  void* memory = heap ? heap->Alloc(bytes, alignof(Word)) : nullptr;
  if (!memory) return false;
  std::memcpy(memory, source.mpStorage, bytes);
  mpStorage = static_cast<Word*>(memory);
  mTotal = source.mTotal;
  mCount = source.mCount;
  return true;
}

EffectParameterTable* EffectParameterTable::NewHeapCopy(LinearHeap* heap, const EffectParameterTable& source,
                                                        size_t extraBytes, void** extra) {
  // Record, storage and the caller's bytes, each start 16-byte aligned.
  constexpr size_t kRecordBytes = (sizeof(EffectParameterTable) + 15) & ~size_t(15);
  const size_t storageBytes = source.mpStorage ? static_cast<size_t>(source.mTotal) * sizeof(Word) : 0;
  // Storage of 7 words is 56 bytes and is rounded up to 64, where the caller's bytes begin.
  const size_t storageArea = (storageBytes + 15) & ~size_t(15);
  auto* memory = heap ? static_cast<uint8_t*>(heap->Alloc(kRecordBytes + storageArea + extraBytes, 16)) : nullptr;
  // The caller's extra pointer is left unwritten on this path, so the result has to be tested
  // first.
  if (!memory) return nullptr;
  auto* table = new (memory) EffectParameterTable();
  if (storageBytes > 0) {
    std::memcpy(memory + kRecordBytes, source.mpStorage, storageBytes);
    table->mpStorage = reinterpret_cast<Word*>(memory + kRecordBytes);
    table->mTotal = source.mTotal;
    table->mCount = source.mCount;
  }
  if (extra) *extra = extraBytes > 0 ? memory + kRecordBytes + storageArea : nullptr;
  return table;
}

bool EffectParameterTable::CopyOwned(const EffectParameterTable& source) {
  if (&source == this) return true;
  OwnedArray::Reset(mpStorage, mTotal, mbOwns);
  mCount = 0;
  if (source.mTotal == 0 || !source.mpStorage) return true;
  const size_t bytes = static_cast<size_t>(source.mTotal) * sizeof(Word);
  void* memory = MainHeap::Alloc(bytes, alignof(Word));
  if (!memory) return false;
  std::memcpy(memory, source.mpStorage, bytes);
  mpStorage = static_cast<Word*>(memory);
  // Set so that the MainHeap block is released with this table; CopyToHeap leaves its memory to
  // the heap.
  mbOwns = 1;
  mTotal = source.mTotal;
  mCount = source.mCount;
  return true;
}

void EffectParameterTable::Reset() {
  OwnedArray::Reset(mpStorage, mTotal, mbOwns);
  mCount = 0;
}

int32_t EffectParameterTable::ComputeOffsets(int32_t start, const EffectParameterMask& mask,
                                             int32_t offsets[kEffectBufferParameterCount]) {
  // With start 0, a mask of BufferCamera and BufferObject gives offsets 0 and 108 and returns 140.
  // The result is an end position, not a size: start 100 would return 240. Sampler bits are
  // ignored.
  int32_t running = start;
  for (int32_t id = 0; id < kEffectBufferParameterCount; ++id) {
    if (mask.Test(id)) {
      offsets[id] = running;
      running += GetEffectParameterIdInfo(id).mSize;
    } else {
      offsets[id] = -1;
    }
  }
  return running;
}

// --- Entries -----------------------------------------------------------------------------------

int32_t EffectParameterTable::FindIndex(int32_t id) const {
  for (int32_t i = 0; i < mCount; ++i) {
    if (GetEntry(i).mId == id) return i;
  }
  return -1;
}

EffectParameterTable::Word* EffectParameterTable::FindSlot(int32_t id) const {
  const int32_t index = FindIndex(id);
  return index < 0 ? nullptr : GetSlot(index);
}

// Keeps the stamped-entry mask in step with the kinds, so a change of mKind must go through here.
// The old kind is read before it is replaced, and the bit flips only when the two states differ,
// so binding a texture twice leaves it set. Index 35 is bit 3 of entry 1.
void EffectParameterTable::SetKind(int32_t index, BindingKind kind) {
  Entry& entry = GetEntry(index);
  const bool was = entry.mKind == eBinding_Buffer || entry.mKind == eBinding_Texture;
  const bool now = kind == eBinding_Buffer || kind == eBinding_Texture;
  entry.mKind = kind;
  if (was != now) GetEntry(index < 32 ? 0 : 1).mStampedBits ^= uint32_t(1) << (index & 31);
}

// --- Setters -------------------------------------------------------------------------------------

void EffectParameterTable::SetPointerAndValue(int32_t id, BindingKind kind, const void* pointer, int32_t value) {
  const int32_t index = FindIndex(id);
  if (index < 0) return;
  SetKind(index, kind);
  Word* slot = GetSlot(index);
  slot[0] = reinterpret_cast<uintptr_t>(pointer);
  // Only for buffer ids, whose slots have two words; on a sampler's single word this would
  // overwrite the next slot. The step through int64_t keeps the sign of a negative value.
  slot[1] = static_cast<Word>(static_cast<int64_t>(value));
}

void EffectParameterTable::SetBuffer(int32_t id, R7EffectParameterBuffer* buffer, int32_t offset) {
  SetPointerAndValue(id, eBinding_Buffer, buffer, offset);
}

void EffectParameterTable::SetBlock(int32_t id, float* floats, int32_t count) {
  SetPointerAndValue(id, eBinding_Block, floats, count);
}

void EffectParameterTable::SetTexture(int32_t id, R7Texture* texture) {
  const int32_t index = FindIndex(id);
  if (index < 0) return;
  SetKind(index, eBinding_Texture);
  GetSlot(index)[0] = reinterpret_cast<uintptr_t>(texture);
}

void EffectParameterTable::SetRenderTarget(int32_t id, int32_t target) {
  const int32_t index = FindIndex(id);
  if (index < 0) return;
  // A target number is not a resource pointer, so this also takes an entry that held a texture out
  // of frame stamping.
  SetKind(index, eBinding_RenderTarget);
  GetSlot(index)[0] = static_cast<Word>(static_cast<int64_t>(target));
}

// --- Bulk binders --------------------------------------------------------------------------------

void EffectParameterTable::BindBuffer(R7EffectParameterBuffer* buffer, const int32_t offsets[kEffectBufferParameterCount]) {
  for (int32_t i = 0; i < mCount; ++i) {
    const int32_t id = GetEntry(i).mId;
    // The id is tested first because offsets has an element per buffer id only. A negative offset
    // leaves the entry's earlier binding in place.
    if (id >= kEffectBufferParameterCount || offsets[id] < 0) continue;
    SetKind(i, eBinding_Buffer);
    Word* slot = GetSlot(i);
    slot[0] = reinterpret_cast<uintptr_t>(buffer);
    slot[1] = static_cast<Word>(static_cast<int64_t>(offsets[id]));
  }
}

void EffectParameterTable::BindBlock(float* block, const int32_t offsets[kEffectBufferParameterCount], int32_t total) {
  // Entries stand in id order, so the next bound entry holds the next offset.
  int32_t previous = -1;
  for (int32_t i = 0; i < mCount; ++i) {
    const int32_t id = GetEntry(i).mId;
    if (id >= kEffectBufferParameterCount || offsets[id] < 0) continue;
    if (previous >= 0) {
      const int32_t previousId = GetEntry(previous).mId;
      // A block's length is known only when the next bound entry turns up. Offsets 0 and 108 with
      // total 140 give BufferCamera 108 floats here and BufferObject 32 after the loop.
      GetSlot(previous)[1] = static_cast<Word>(static_cast<int64_t>(offsets[id] - offsets[previousId]));
    }
    SetKind(i, eBinding_Block);
    Word* slot = GetSlot(i);
    slot[0] = reinterpret_cast<uintptr_t>(block + offsets[id]);
    previous = i;
  }
  // total is an end position counted like the offsets, as ComputeOffsets returns it.
  if (previous >= 0) {
    const int32_t previousId = GetEntry(previous).mId;
    GetSlot(previous)[1] = static_cast<Word>(static_cast<int64_t>(total - offsets[previousId]));
  }
}

void EffectParameterTable::CopyValues(const EffectSamplerValue values[kEffectSamplerParameterCount]) {
  for (int32_t i = 0; i < mCount; ++i) {
    const int32_t id = GetEntry(i).mId;
    if (!IsEffectSamplerParameter(id)) continue;
    const EffectSamplerValue& value = values[id - eEffectParameter_FirstSampler];
    // A value of neither kind leaves the entry as it was.
    if (value.mKind == eBinding_Texture) {
      SetKind(i, eBinding_Texture);
      GetSlot(i)[0] = reinterpret_cast<uintptr_t>(value.mpTexture);
    } else if (value.mKind == eBinding_RenderTarget) {
      SetKind(i, eBinding_RenderTarget);
      GetSlot(i)[0] = static_cast<Word>(static_cast<int64_t>(value.mRenderTarget));
    }
  }
}

// --- Writing buffer values -------------------------------------------------------------------------

float* EffectParameterTable::GetBlock(int32_t id) const {
  const int32_t index = FindIndex(id);
  if (index < 0 || GetEntry(index).mKind != eBinding_Block) return nullptr;
  return SlotBlock(GetSlot(index));
}

void* EffectParameterTable::FindBuffer(RenderFrameUpdateList* updates, int32_t id, uint32_t bytes) const {
  const int32_t index = FindIndex(id);
  if (index < 0) return nullptr;
  const Word* slot = GetSlot(index);
  switch (GetEntry(index).mKind) {
    case eBinding_Buffer: {
      R7EffectParameterBuffer* buffer = SlotBuffer(slot);
      if (!updates || !buffer) return nullptr;
      const int32_t offset = SlotOffset(slot);
      if (offset < 0) return nullptr;
      // The offset is in floats and the upload in bytes: 108 becomes 432.
      return updates->QueueParameterUpload(buffer, static_cast<uint32_t>(offset) * 4u, bytes, id);
    }
    case eBinding_Block: {
      // The block lies in the frame heap between its neighbours: a write
      // longer than the block would overwrite them.
      const int32_t count = SlotCount(slot);
      // The sign is tested first, since a count of -1 cast to uint32_t would become a huge limit.
      // A block of 32 floats takes up to 128 bytes.
      if (count < 0 || bytes > static_cast<uint32_t>(count) * sizeof(float)) return nullptr;
      return SlotBlock(slot);
    }
    default:
      return nullptr;
  }
}

// --- Frame stamps ----------------------------------------------------------------------------------

void EffectParameterTable::SetFrameStamps(uint64_t stamp) const {
  // Only the buffer and texture bindings, in entry order; most tables have none.
  for (uint64_t mask = GetStampedMask(); mask != 0; mask &= mask - 1) {
    // This is the lowest set bit, which the loop step then clears: a mask of binary 1010 visits
    // entries 1 and 3.
    const int32_t i = std::countr_zero(mask);
    // SetKind sets bits for two kinds only, so an entry here that is not a buffer is a texture.
    if (GetEntry(i).mKind == eBinding_Buffer)
      R7RenderResource::SetFrameStamp(SlotBuffer(GetSlot(i)), stamp);
    else
      R7RenderResource::SetFrameStamp(SlotTexture(GetSlot(i)), stamp);
  }
}

void EffectParameterTable::MarkUsed() const { SetFrameStamps(RenderThread::GetFrameStamps()); }
