// FrameTableTemplate: a parameter table laid out once, with the values of
// its buffer blocks kept beside it, that each frame copies into the frame
// heap with a few word copies instead of laying a table out anew. The owner
// rewrites the values only when their inputs change; the frame copy is what
// the render thread reads, so the owner may change the template while
// earlier frames are still in flight.
//
// Ownership: the template owns its layout and values (main heap); a frame
// copy lives in the frame heap. A copy of a template starts empty, so that
// its owner builds its own on first use.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "render/device/EffectParameterTable.h"

struct EffectParameterChain;
class LinearHeap;

class FrameTableTemplate {
 public:
  FrameTableTemplate() = default;
  FrameTableTemplate(const FrameTableTemplate&) {}
  FrameTableTemplate& operator=(const FrameTableTemplate& other);
  ~FrameTableTemplate() { Reset(); }

  // Laid out for exactly these ids (bit n: parameter id n).
  bool IsBuilt(uint64_t ids) const { return mbBuilt && ids == mIds; }
  // Lays the table out for `ids`; the buffer ids also in `blockIds` get
  // zeroed blocks among the values, one after another as a frame table
  // made for them would have them; the other ids stay unset for the frame
  // copy to bind. False (and empty) when memory ran out.
  bool Build(uint64_t ids, uint64_t blockIds);
  void Reset();

  float* GetBlock(int32_t id) const { return mLayout.GetBlock(id); }   // values of a buffer id, or null
  const EffectParameterTable& GetLayout() const { return mLayout; }
  EffectParameterTable* GetValuesTable() { return &mLayout; }         // for writers of the values

  // The frame's copy: record, layout and values in one block of the heap,
  // pushed on the chain; the blocks bound at Build point into the copied
  // values. Null when not built or the heap refused.
  EffectParameterTable* CopyToFrame(EffectParameterChain& chain, LinearHeap* heap) const;

 private:
  EffectParameterTable mLayout;
  float* mpValues = nullptr;
  int32_t mValueCount = 0;
  uint8_t mBlockEntries[kEffectBufferParameterCount] = {};   // entry indices of the blocks bound at Build
  int32_t mBlockCount = 0;
  uint64_t mIds = 0;
  bool mbBuilt = false;
};
