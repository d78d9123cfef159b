// R7VertexArray: what one draw binds: for each of the 13 vertex attribute
// slots the vertex buffer that supplies it, a main vertex buffer, an index
// buffer, and the set of per-effect device data made for that combination
// (R7VertexArrayEffectData), found again by the drawing effect's key and the
// kind of data.
//
// The effect data describes the buffers as they were when it was made, so it
// is thrown away (ClearEffectData) whenever a buffer is re-created with a new
// size or layout, before a device reset, and when the array is destroyed.
//
// As a render resource it is destroyed through R7RenderResource::Destroy
// and drops its effect data before a device reset.
//
// The buffers are bound through ClearStreams (a buffer supplies every slot
// its layout has), SetMainVertexBuffer (the geometry an instanced draw
// repeats for every instance while the other buffers advance once per
// instance; the array then draws instanced) and SetIndexBuffer. Every
// change of the bound buffers drops the effect data, so the next draw builds
// fresh declarations for the new combination.
//
// Ownership: the buffer pointers are not owned; the effect-data set owns its
// entries. Threads: the thread that owns the render device; the set has no
// lock of its own. Only GetEffectData allocates (its entries, from the main
// heap); nothing throws.
#pragma once

#include <cstdint>
#include <functional>

#include <boost/intrusive/set.hpp>

#include "core/Symbol.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7VertexArrayEffectData.h"

class R7VertexBuffer;
class R7IndexBuffer;
class R7Effect;
class R7VertexArrayEffectData_D3D;

// The key of an entry in the effect-data set.
struct R7VertexArrayEffectDataKeyOf {
  using type = uint32_t;
  uint32_t operator()(const R7VertexArrayEffectData& entry) const { return entry.mKey; }
};

// Ordered by key as unsigned 32-bit numbers; entries with equal keys keep the
// order in which they were inserted. A multiset because several kinds of data
// may share one key.
using R7VertexArrayEffectDataSet =
    boost::intrusive::multiset<R7VertexArrayEffectData,
                               boost::intrusive::base_hook<IntrusiveSetHook<TagVertexArrayEffectDataSet>>,
                               boost::intrusive::constant_time_size<false>,
                               boost::intrusive::compare<std::less<uint32_t>>,
                               boost::intrusive::key_of_value<R7VertexArrayEffectDataKeyOf>>;

class R7VertexArray : public R7RenderResource {
 public:
  static constexpr int32_t kNumVertexSlots = 13;               // vertex attribute slots

  R7VertexArray() = default;                                   // all null, empty set
  R7VertexArray(const R7VertexArray& other);                   // the other's slots and index buffer; no main buffer
  ~R7VertexArray() override { ClearEffectData(); }             // deletes the effect data
  void ReleaseDeviceObjects() override { ClearEffectData(); }  // the data describes device objects
  R7VertexArray& operator=(const R7VertexArray&) = delete;

  // --- Bound buffers ------------------------------------------------------------------------------------
  void ClearStreams(R7VertexBuffer* buffer);                   // the buffer supplies every slot it has
  void SetMainVertexBuffer(R7VertexBuffer* buffer);            // ClearStreams, then the main buffer
  void SetIndexBuffer(R7IndexBuffer* buffer);
  R7VertexBuffer* GetMainVertexBuffer() const { return mpMainVertexBuffer; }
  R7IndexBuffer* GetIndexBuffer() const { return mpIndexBuffer; }
  bool IsInstanced() const { return mpMainVertexBuffer != nullptr; }

  // --- Effect data (the drawing thread) --------------------------------------------------------------------
  // The declaration and streams for a pass's slot mask, built on first use.
  // The effect plays no part: the result depends on the array and the mask.
  // Only the Direct3D kind is ever made: `type` is its class key.
  R7VertexArrayEffectData_D3D* GetEffectData(const Symbol& type, const R7Effect* effect, uint32_t vertexDecl);
  R7VertexArrayEffectData* FindEffectData(const Symbol& type, uint32_t key);  // that key and type, or null
  void InsertEffectData(R7VertexArrayEffectData* entry);       // the set takes ownership; null is ignored
  void ClearEffectData();                                      // deletes every entry; the set is empty
  void Reset();                                                // ClearEffectData, then every buffer pointer null

  R7VertexBuffer* mpVertexBuffer[kNumVertexSlots] = {};        // per slot, the buffer that supplies it
  R7VertexBuffer* mpMainVertexBuffer = nullptr;                // the further (main) vertex buffer
  R7IndexBuffer* mpIndexBuffer = nullptr;                      // the index buffer
  R7VertexArrayEffectDataSet mEffectData;                      // owned entries
};
