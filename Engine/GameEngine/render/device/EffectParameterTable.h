// EffectParameterTable: the small per-draw record that binds a set of effect
// parameter ids to values: a parameter buffer at an offset, a raw float
// block, a texture or a render-target id. Draws see a chain of tables (frame,
// scene, camera, object); an effect takes each id from the newest table that
// holds it.
//
// Storage: `count` entries, then the slots, all in machine words (8 bytes, so
// a pointer fits one word; the word positions are those of a 32-bit layout,
// only the byte sizes double). An entry {id, kind, slot} takes one word;
// entries stand in ascending id order; `slot` is the index of the slot's
// first word from the start of the storage. The spare high halves of the
// words of entries 0 and 1 hold bits 0-31 and 32-63 of the mask of entries of
// kind 1 or 3 (the ones frame stamps reach), in the storage so that copies
// sharing it agree. A buffer id's slot has two words, a sampler id's one:
//   kind 0  any      unset: the slot is ignored
//   kind 1  buffer   word 0 the R7EffectParameterBuffer, word 1 the offset in floats
//   kind 2  buffer   word 0 the float block, word 1 its number of floats
//   kind 3  sampler  word 0 the R7Texture
//   kind 4  sampler  word 0 the render-target id, resolved when the draw is made
//
// Ownership: storage from a LinearHeap (a frame's) dies with the heap; storage
// from the main heap (no heap given) belongs to the table, which frees it in
// Reset and its destructor. Copying a table by value shares its storage and
// never owns it (a chain pushes such copies); CopyToHeap copies the storage.
// Threads: written on the main thread while a frame is filled, read by the
// render thread when that frame is drawn; never changed after submission.
// Nothing here locks; Init and CopyToHeap allocate, the rest does not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/device/R7EffectParameterType.h"

struct EffectParameterChain;
class LinearHeap;
class R7EffectParameterBuffer;
class R7Texture;
class RenderFrameUpdateList;

// The release shared by every record of the shape {pointer, 16-bit size,
// owns flag}: frees the pointer when owned (main heap), then clears all three.
struct OwnedArray {
  template <class T>
  static void Reset(T*& pointer, uint16_t& size, uint8_t& owns) {
    if (owns) FreeOwned(pointer);
    pointer = nullptr;
    size = 0;
    owns = 0;
  }
  static void FreeOwned(void* pointer);
};

// One sampler's value as callers hand it to CopyValues: kind 3 with a
// texture or kind 4 with a render-target id; any other kind leaves the
// table's entry alone.
struct EffectSamplerValue {
  int32_t mKind = 0;
  R7Texture* mpTexture = nullptr;
  int32_t mRenderTarget = -1;
};

class EffectParameterTable {
 public:
  using Word = uint64_t;
  enum BindingKind : uint8_t {
    eBinding_None = 0,
    eBinding_Buffer = 1,
    eBinding_Block = 2,
    eBinding_Texture = 3,
    eBinding_RenderTarget = 4,
  };
  struct Entry {
    uint8_t mId;
    uint8_t mKind;
    uint16_t mSlot;
    uint32_t mStampedBits;                          // entries 0 and 1: the halves of the stamped-entry mask
  };

  EffectParameterTable() = default;
  ~EffectParameterTable() { Reset(); }
  EffectParameterTable(const EffectParameterTable& other);             // shares the storage, not owned
  EffectParameterTable& operator=(const EffectParameterTable& other);  // releases own storage, then shares

  // --- Layout --------------------------------------------------------------------------------
  bool Init(LinearHeap* heap, const EffectParameterMask& mask);  // one unset entry per id; false: no memory (left empty)
  bool Init(const EffectParameterMask& mask) { return Init(nullptr, mask); }  // owned storage
  bool InitSingle(LinearHeap* heap, int32_t id);                  // the same for one id
  bool InitSingle(int32_t id) { return InitSingle(nullptr, id); }
  bool CopyToHeap(LinearHeap* heap, const EffectParameterTable& source);  // byte copy, not owned
  // A new record in the heap holding a byte copy of the source's storage,
  // with `extraBytes` more (16-byte aligned, uninitialised) behind it for
  // the caller in `extra`; all in one block. Null when the heap refused it.
  static EffectParameterTable* NewHeapCopy(LinearHeap* heap, const EffectParameterTable& source, size_t extraBytes,
                                           void** extra);
  bool CopyOwned(const EffectParameterTable& source);                     // byte copy into an owned block
  void Reset();                                                   // frees owned storage; empty
  // A new table for the mask in the frame heap, its buffers bound to one
  // block of frame memory, pushed on the chain (built with the chains).
  static EffectParameterTable* Create(EffectParameterChain& chain, LinearHeap* heap, const EffectParameterMask& mask);
  // Offsets (floats) of the mask's buffer ids one after another from
  // `start`, -1 for the absent ones; answers the end offset.
  static int32_t ComputeOffsets(int32_t start, const EffectParameterMask& mask,
                                int32_t offsets[kEffectBufferParameterCount]);

  // --- Entries ---------------------------------------------------------------------------------
  int32_t FindIndex(int32_t id) const;                            // entry index or -1
  Word* FindSlot(int32_t id) const;                               // slot of the id or null
  Word* GetSlot(int32_t index) const { return mpStorage + GetEntry(index).mSlot; }
  int32_t GetId(int32_t index) const { return GetEntry(index).mId; }
  int32_t GetKind(int32_t index) const { return GetEntry(index).mKind; }
  int32_t GetCount() const { return mCount; }
  int32_t GetTotal() const { return mTotal; }                     // words of storage
  const Word* GetStorage() const { return mpStorage; }
  bool IsOwned() const { return mbOwns != 0; }
  // Bit n: entry n is of kind 1 (buffer) or 3 (texture), one SetFrameStamps reaches.
  uint64_t GetStampedMask() const {
    if (mCount == 0) return 0;
    const uint64_t low = GetEntry(0).mStampedBits;
    return mCount > 32 ? low | uint64_t(GetEntry(1).mStampedBits) << 32 : low;
  }

  // What a slot holds, by kind.
  static R7EffectParameterBuffer* SlotBuffer(const Word* slot) { return reinterpret_cast<R7EffectParameterBuffer*>(slot[0]); }
  static int32_t SlotOffset(const Word* slot) { return static_cast<int32_t>(slot[1]); }
  static float* SlotBlock(const Word* slot) { return reinterpret_cast<float*>(slot[0]); }
  static int32_t SlotCount(const Word* slot) { return static_cast<int32_t>(slot[1]); }
  static R7Texture* SlotTexture(const Word* slot) { return reinterpret_cast<R7Texture*>(slot[0]); }
  static int32_t SlotRenderTarget(const Word* slot) { return static_cast<int32_t>(static_cast<int64_t>(slot[0])); }

  // --- Setters by id (an id the table lacks is ignored) ----------------------------------------
  void SetBuffer(int32_t id, R7EffectParameterBuffer* buffer, int32_t offset);  // kind 1
  void SetBlock(int32_t id, float* floats, int32_t count);                      // kind 2
  void SetTexture(int32_t id, R7Texture* texture);                              // kind 3
  void SetRenderTarget(int32_t id, int32_t target);                             // kind 4

  // --- Bulk binders ------------------------------------------------------------------------------
  // Buffer entries with an offset become kind 1 at it.
  void BindBuffer(R7EffectParameterBuffer* buffer, const int32_t offsets[kEffectBufferParameterCount]);
  // Buffer entries with an offset become kind 2 at block + offset, each as
  // long as the distance to the next bound one (the last to `total`).
  void BindBlock(float* block, const int32_t offsets[kEffectBufferParameterCount], int32_t total);
  // Sampler entries take the caller's kind-3 and kind-4 values (index id - 14).
  void CopyValues(const EffectSamplerValue values[kEffectSamplerParameterCount]);
  // Sets bit 14 + k of a draw's 64-bit table key for every texture input k
  // whose kind is not 0 (bits 0-13 stand for the parameter buffers).
  static void AddTextureInputBits(const EffectSamplerValue values[kEffectSamplerParameterCount], uint64_t& mask);

  // --- Writing buffer values ---------------------------------------------------------------------
  float* GetBlock(int32_t id) const;                              // the block of a kind-2 entry, else null
  // Memory for `bytes` bytes of the id's values: for kind 1 staging memory
  // queued on the update list (copied into the buffer before the frame
  // draws), for kind 2 the block itself when they fit; else null.
  void* FindBuffer(RenderFrameUpdateList* updates, int32_t id, uint32_t bytes) const;

  // --- Frame stamps ------------------------------------------------------------------------------
  void SetFrameStamps(uint64_t stamp) const;                      // every bound buffer and texture
  void MarkUsed() const;                                          // with the stamp of the frame being filled

 private:
  const Entry& GetEntry(int32_t index) const { return *reinterpret_cast<const Entry*>(mpStorage + index); }
  Entry& GetEntry(int32_t index) { return *reinterpret_cast<Entry*>(mpStorage + index); }
  bool Layout(LinearHeap* heap, const int32_t* ids, int32_t idCount);
  // Every change of an entry's kind goes through here, to keep the mask of
  // stamped entries.
  void SetKind(int32_t index, BindingKind kind);
  // A two-word binding: a pointer and a signed count or offset.
  void SetPointerAndValue(int32_t id, BindingKind kind, const void* pointer, int32_t value);

  Word* mpStorage = nullptr;
  uint16_t mTotal = 0;
  uint16_t mCount = 0;
  uint8_t mbOwns = 0;
};
