// R7VertexArrayEffectData_D3D: what the device needs to draw one vertex array
// with one slot mask (the slots a pass's vertex shader reads): a vertex
// declaration, the vertex streams with their strides and frequencies, and the
// index buffer. Built on first use by a draw, kept in the array's effect-data
// set under the mask, and thrown away with the set when the array's buffers
// change or the device is reset.
//
// Identical declarations are shared process-wide through the
// VertexDeclarationCache, keyed by the CRC-32 of their elements; the bytes
// are compared after a CRC match, so a collision makes a second declaration
// instead of a wrong one. A cache entry holds no reference of its own: each
// effect-data object using a declaration holds one, and the last of them to
// let go removes the entry. The entry counts its users itself rather than
// trusting the reference count, which the device also raises while a
// declaration is set: an entry outliving its users would name a dead object.
//
// Element layout: slot k becomes usage/usage-index (POSITION 0, TEXCOORD 0,
// NORMAL 0, BLENDWEIGHT 0, BLENDINDICES 0, COLOR 0, COLOR 1, TANGENT 0,
// NORMAL 1, TEXCOORD 2..5), which the GL back end maps to vertex input
// location k.
//
// Ownership: the vertex array owns its effect data; the object holds one
// reference on each device object it names. Threads: the thread that draws
// (the render thread); nothing here locks.
#pragma once

#include <cstdint>

#include "D3D9/D3D9.h"
#include "render/device/R7VertexArrayEffectData.h"

class R7VertexArray;

class R7VertexArrayEffectData_D3D : public R7VertexArrayEffectData {
 public:
  static constexpr int32_t kMaxStreams = 13;
  static constexpr uint32_t kFrequencyIndexedData = 0x40000001u;  // the main buffer: indexed geometry, once
  static constexpr uint32_t kFrequencyInstanceData = 0x80000001u; // other buffers: advance once per instance

  R7VertexArrayEffectData_D3D();                          // unlinked, mask 0, no declaration, no streams
  ~R7VertexArrayEffectData_D3D() override;                // releases its references; the last drops the cache entry

  void Build(const R7VertexArray& array);                 // for this object's mask (mKey)
  static const Symbol& ClassKey();                        // Symbol("R7VertexArrayEffectData_D3D")

  // The device type byte of a component type and count; 0xFF for none.
  static uint8_t GetDeclarationType(int32_t type, uint32_t count);
  // Usage and usage index of an attribute slot.
  static void GetSlotUsage(int32_t slot, uint8_t* usage, uint8_t* usageIndex);

  uint32_t mDeclarationCrc = 0;                           // key in the declaration cache
  IDirect3DVertexDeclaration9* mpDeclaration = nullptr;   // one reference
  IDirect3DIndexBuffer9* mpIndexBuffer = nullptr;         // one reference; null without one
  IDirect3DVertexBuffer9* mpStreams[kMaxStreams] = {};    // one reference each
  int32_t mStrides[kMaxStreams] = {};
  uint32_t mFrequencies[kMaxStreams] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int32_t mStreamCount = 0;

 private:
  int32_t AddStream(IDirect3DVertexBuffer9* buffer, int32_t stride);  // its index, appended when new
};

// The process-wide cache of vertex declarations (drawing thread only).
namespace VertexDeclarationCache {
int32_t GetCount();                                       // entries (tests)
}  // namespace VertexDeclarationCache
