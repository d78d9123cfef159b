// StaticRenderResources: the render resources every part of the renderer can
// use without loading anything: small geometry (unit and full-screen quads,
// a cube, a sphere, an arrow, an axis cross, the shared quad index list),
// the white and black textures, lookup textures read from the game data on
// first use, generated toon ramps and the default font.
//
// The white and black textures are made before the effects (the parameter
// catalogue resolves the black one); Create makes the rest after them.
//
// Ownership: one process-wide record; the geometry and the toon and
// spot-light textures belong to it, the white and black textures to the
// object cache (held locked), the lookup textures and the font to the cache.
// Threads: creation, getters and shutdown on the main thread; the render
// thread only reads the resources through recorded frames and performs the
// queued toon fills.
#pragma once

#include <cstdint>

#include "handles/Handle.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7EffectParameterType.h"
#include "render/device/R7RenderStateBlock.h"

class Font;
class R7EffectBinary;
class R7IndexBuffer;
class R7Texture;
class R7VertexArray;
class R7VertexBuffer;
class RenderFrameUpdateList;
class RenderPass;
struct EffectParameterChain;
struct RenderInst;

namespace StaticRenderResources {

enum VertexArraySlot : int32_t {
  eVertexArray_Quad = 0, eVertexArray_FullscreenQuad = 1, eVertexArray_WireBox = 2, eVertexArray_SolidBox = 3,
  eVertexArray_WireSphere = 4, eVertexArray_Arrow = 5, eVertexArray_Axis = 6, eVertexArray_Count = 7,
};
enum VertexBufferSlot : int32_t {
  eVertexBuffer_Color = 0, eVertexBuffer_Float = 1, eVertexBuffer_Quad = 3, eVertexBuffer_FullscreenQuad = 4,
  eVertexBuffer_Cube = 5, eVertexBuffer_Sphere = 6, eVertexBuffer_Arrow = 7, eVertexBuffer_Axis = 8,
  eVertexBuffer_Corners = 9, eVertexBuffer_Count = 10,
};
enum IndexBufferSlot : int32_t {
  eIndexBuffer_WireBox = 0, eIndexBuffer_SolidBox = 1, eIndexBuffer_WireSphere = 2, eIndexBuffer_TextBackground = 3,
  eIndexBuffer_Quads = 4, eIndexBuffer_Count = 5,
};

constexpr int32_t kQuadListQuads = 16384;   // quads the shared quad index list covers
constexpr int32_t kDefaultStreamVertices = 65535;   // vertices of the shared colour and attribute-6 streams

// The white and black textures only (start-up, before the effects).
void CreateTextures();
// Makes every missing resource; a filled slot is kept, so a second call changes nothing.
void Create();
void ReleaseTextures();   // unlocks the white and black textures, clears the lookup handles
void Destroy();           // everything Create made, then ReleaseTextures

R7VertexArray* GetVertexArray(int32_t slot);
R7VertexBuffer* GetVertexBuffer(int32_t slot);
// A stream of `count` vertices filled as the shared one of the slot
// (eVertexBuffer_Color: opaque black; eVertexBuffer_Float: 1.0), for a mesh
// with more vertices than the shared streams hold: a CPU copy whose device
// buffer is queued on `updates` (when given). The caller owns it (and lets it
// go with R7RenderResource::Destroy); null for another slot, a count below 1,
// or when memory ran out.
R7VertexBuffer* CreateDefaultStream(int32_t slot, int32_t count, RenderFrameUpdateList* updates);
R7IndexBuffer* GetIndexBuffer(int32_t slot);

R7Texture* GetStaticWhiteTexture();
R7Texture* GetSpotLightTexture();
R7Texture* GetBumpLightmapLookupTexture();
R7Texture* GetBeckmannLookupTexture();
R7Texture* GetRandomLookupTexture();
R7Texture* GetSmaaAreaLookupTexture();
R7Texture* GetSmaaSearchLookupTexture();
Font* GetDefaultFont();
// Band count 0 answers the white texture; a new count queues its ramp's fill
// on the update list (made at once without one).
R7Texture* GetToonTexture(RenderFrameUpdateList* updates, int32_t bands);

// Fills the lookup samplers that the effect needs (kind 3, the texture).
void BindLookupTextures(EffectSamplerValue values[kEffectSamplerParameterCount], const EffectParameterMask& needed);

// One full-screen instance of an anti-aliasing pass in `pass`: the binary's
// effect of variance 0, the render state (culling off), a table of the
// pass's camera, an identity world and the two SMAA lookups, with `chain`
// merged on top. The draw word picks the effect pass drawn (-1: every one).
// Null (nothing recorded) without an effect or heap room.
RenderInst* DrawSmaaPass(RenderPass* pass, Handle<R7EffectBinary>& binary, const EffectParameterChain& chain,
                         const R7RenderStateBlock& state, int16_t drawWord);

// Buffers made in a slot and locked (vertices of 12 bytes, one 3-float
// position; 16-bit indices): the data pointer, or null.
void* CreateStaticVertexBuffer(int32_t slot, int32_t count);
void* CreateStaticIndexBuffer(int32_t slot, int32_t count);
void UnlockStaticVertexBuffer(int32_t slot);
void UnlockStaticIndexBuffer(int32_t slot);

}  // namespace StaticRenderResources

// The static black texture, or null before it is made.
R7Texture* GetStaticBlackTexture();

// Sets every entry of a draw's sampler value array to {0, 0}.
namespace SamplerValueArray {
void Clear(EffectSamplerValue values[kEffectSamplerParameterCount]);
}
