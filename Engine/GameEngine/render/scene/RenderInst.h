// RenderInst: one recorded draw: an effect, a vertex array, the parameter
// tables it sees, a render-state block, the ranges to draw and a 64-bit sort
// key. Render objects record instances into the passes of the views they are
// drawn in; the render thread sorts each pass's instances by key and draws
// them grouped by effect, each group once per effect pass.
//
// Draw ranges and the vertex range hold 32-bit starts and counts: meshes
// with 32-bit indices need them, and these records are never stored.
//
// Ownership: everything lives in the frame heap and goes with the frame.
// Threads: written on the main thread before the frame is handed over, read
// (and the list sorted) on the render thread after.
#pragma once

#include <cstdint>

#include "core/Color.h"
#include "core/Matrix4.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/scene/EffectParameterChain.h"

class LinearHeap;
class R7Effect;
class R7VertexArray;
struct RenderDrawContext;
struct RenderObjectParams;

struct RenderDrawRange {
  uint32_t mStart = 0;            // start index for indexed draws, start vertex otherwise
  uint32_t mPrimitiveCount = 0;
  uint32_t mInstanceCount = 0;    // for instanced vertex arrays
  uint8_t mPrimitiveType = 0;     // Direct3D primitive type 1..6; others draw nothing
  RenderDrawRange* mpNext = nullptr;
};

struct RenderInst {
  uint64_t mKey = 0;
  R7Effect* mpEffect = nullptr;                    // null: not drawn
  EffectParameterChain mChain;
  R7RenderStateBlock mRenderState;                 // the default block
  RenderDrawRange* mpDrawRanges = nullptr;         // newest first
  R7VertexArray* mpVertexArray = nullptr;
  int32_t mPassIndex = -1;                         // -1: every effect pass; n: effect pass n only
  uint32_t mMinVertexIndex = 0;
  uint32_t mMaxVertexIndex = 65535;
  const char* mpDebugName = nullptr;               // what the draw is, for debugging (frame heap); may be null
  RenderInst* mpNext = nullptr;                    // in the pass's list

  void SetSortKey(int32_t bucket, int32_t priority, int32_t order);   // RenderSortKey::Make
  void SetDrawCounts(uint32_t minVertexIndex, uint32_t maxVertexIndex);
  // Pushes a range at the head of the range list; false when the heap refused it.
  bool AddDrawRange(LinearHeap* heap, uint8_t primitiveType, uint32_t start, uint32_t primitiveCount,
                    uint32_t instanceCount);

  // Block writers into table storage (RenderParameterBlocks.cpp): BufferObject
  // from a world matrix and the object's values; BufferSimple from a colour
  // and a clip plane.
  static void SetWorldMatrixParams(float* storage, const Matrix4& world, const RenderObjectParams& object);
  static void FillParameterBlock40(float* storage, const Color& color, const float clipPlane[4]);
};

// The instances of one pass: pushed newest first; sorted once, on the render
// thread, into an array in the frame heap ending with the sentinel.
class RenderInstList {
 public:
  void Push(RenderInst* inst);
  int32_t GetCount() const { return mCount; }
  RenderInst* GetHead() const { return mpHead; }
  // Sorts by key (ascending, equal keys in no guaranteed order); a list that
  // is already sorted keeps its array. False when the heap refused the array.
  bool Sort(LinearHeap* heap);
  RenderInst* const* GetSorted() const { return mpSorted; }   // count + 1 entries after Sort
  // Sorts, then draws the instances group by group (consecutive instances of
  // one effect), each group once per effect pass.
  void Draw(LinearHeap* heap, RenderDrawContext& context);

 private:
  RenderInst* mpHead = nullptr;
  RenderInst** mpSorted = nullptr;
  int32_t mCount = 0;
  RenderInst mEnd;                                  // the sentinel: no effect
};
