// DynamicDrawData: the pool of vertex and index buffers for geometry rebuilt
// every frame (debug drawing, text, particles, full-screen helpers).
//
// A caller asks for room for so many vertices of a simple vertex format (and
// indices); it gets staging memory to fill for this frame's upload list and
// the vertex array to draw. Records are reused by best fit, but only from the
// second frame after their last use, when the render thread can no longer be
// drawing from them; records unused for 900 frames are destroyed at the end
// of a frame, and the object cache may take those unused for 8 frames.
// Capacities carry a third of slack, rounded to 16, so growing geometry keeps
// its record.
//
// Also here: the simple vertex formats, the helpers for static geometry
// filled once, and the engine's primitive-type values.
//
// Ownership: the pool owns its records and their buffers and arrays (destroyed
// through R7RenderResource::Destroy). Threads: the main thread only; the
// render thread sees the buffers through the frame's upload records and draws.
#pragma once

#include <cstdint>

#include "D3D9/D3D9.h"

class R7IndexBuffer;
class R7VertexArray;
class R7VertexBuffer;
class RenderFrameUpdateList;

class DynamicDrawData {
 public:
  enum IndexKind : int32_t { eIndex_None = 0, eIndex_SharedQuads = 1, eIndex_Own = 2 };
  static constexpr int32_t kFormatCount = 11;               // formats 0..10
  static constexpr int32_t kTrimAgeEndFrame = 900;
  static constexpr int32_t kTrimAgeFreeMemory = 8;

  struct Record;
  // What the caller receives: the record, its vertex array and the staging
  // memory to fill (indices only for a record with its own index buffer).
  struct Handout {
    Record* mpRecord = nullptr;
    R7VertexArray* mpVertexArray = nullptr;
    void* mpVertices = nullptr;
    void* mpIndices = nullptr;
  };

  // --- Per-frame geometry (main thread) -------------------------------------------------------------
  // Vertex staging of `vertexCount` vertices or more, null without a frame or memory.
  static void* Get(Handout& out, int32_t format, int32_t vertexCount, int32_t indexCount, int32_t indexKind,
                   int32_t streamFlag, RenderFrameUpdateList* updates);
  static void* GetVertices(Handout& out, int32_t format, int32_t count, int32_t indexKind);
  static void* GetVertices(Handout& out, int32_t format, int32_t count, int32_t indexKind, int32_t streamFlag);
  static void* GetIndexed(Handout& out, int32_t format, int32_t vertexCount, int32_t indexCount);
  static void* GetIndexed(Handout& out, int32_t format, int32_t vertexCount, int32_t indexCount, int32_t streamFlag);
  static R7VertexArray* TakeVertexArray(Handout& handout);  // the array; the hand-out forgets its record
  static void EndFrame();                                   // once per frame, from the scene render driver
  static uint32_t FreeMemory(uint32_t bytes);               // object cache: unused 8 frames, up to bytes
  static uint32_t Trim(int32_t minimumAge, uint32_t byteLimit);  // byte limit 0: no limit
  static void ReleaseAll();                                 // device reset, shutdown

  // The shared quad index list and corner stream that records bind on request.
  // The static render resources own both: they hand them over here when they
  // are made and take them back (nulls) before they are destroyed.
  static void SetSharedBuffers(R7IndexBuffer* quadIndices, R7VertexBuffer* secondStream);

  // --- Vertex formats and static geometry ----------------------------------------------------------------
  static int32_t SetupVertexFormat(R7VertexBuffer* buffer, int32_t format);  // the stride; 0 for none
  static void CreateVertexBuffer(R7VertexBuffer* buffer, int32_t format, int32_t count);
  static void* QueueVertexFill(R7VertexBuffer* buffer, RenderFrameUpdateList* updates, int32_t format, int32_t count);
  static void* CreateAndLockVertices(R7VertexBuffer* buffer, int32_t format, int32_t count);
  static void UnlockVertices(R7VertexBuffer* buffer);
  static void* CreateAndLockIndices(R7IndexBuffer* buffer, int32_t count);  // 16-bit, usage Static
  static void UnlockIndices(R7IndexBuffer* buffer);

  // --- Queries (tests, statistics) -----------------------------------------------------------------------
  static int32_t GetFreeCount();
  static int32_t GetInUseCount();
  static int32_t GetFrameCounter();
  static int32_t GetVertexCapacity(const Record* record);
  static int32_t GetIndexCapacity(const Record* record);
};

// The engine's primitive types are Direct3D's for 1 (point list) to 6
// (triangle fan); any other value maps to 0.
D3DPRIMITIVETYPE GetD3DPrimitiveType(int32_t primitiveType);
