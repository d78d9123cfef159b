// StaticRenderResources: the fixed geometry and textures, made once.
#include "render/device/StaticRenderResources.h"

#include <cmath>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

#include "core/Color.h"
#include "handles/Handle.h"
#include "handles/HandleTable.h"
#include "meta/Meta.h"
#include "handles/HandleObjectInfo.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/Font.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"
#include "render/scene/EffectParameterChain.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderView.h"

namespace {

// Vertex formats of the dynamic draw data that the static buffers use.
enum : int32_t {
  // The fills below write raw data and rely on these layouts: four floats a vertex for
  // Position2DTexCoord, six for PositionTexCoord3, and three floats plus a 4-byte colour for
  // PositionColor.
  eFormat_Position = 0, eFormat_Color = 2, eFormat_TexCoord = 3, eFormat_Float = 4, eFormat_PositionColor = 6,
  eFormat_Position2DTexCoord = 7, eFormat_PositionTexCoord3 = 9,
};

const char* const kWhiteTextureName = "kvcache:static_white_texture.d3dtx";
const char* const kBlackTextureName = "kvcache:static_black_texture.d3dtx";

// The raw pointers are owned here and freed by Destroy; the handles and locks refer to objects of
// the object cache and are merely let go. A null entry means not made yet or failed, and Create
// tries it again.
struct Resources {
  R7VertexArray* mpVertexArrays[StaticRenderResources::eVertexArray_Count] = {};
  R7VertexBuffer* mpVertexBuffers[StaticRenderResources::eVertexBuffer_Count] = {};
  R7IndexBuffer* mpIndexBuffers[StaticRenderResources::eIndexBuffer_Count] = {};
  HandleLock<R7Texture> mWhiteTexture;
  HandleLock<R7Texture> mBlackTexture;
  R7Texture* mpSpotLightTexture = nullptr;
  Handle<R7Texture> mBumpLightmapLookup;
  Handle<R7Texture> mBeckmannLookup;
  Handle<R7Texture> mRandomLookup;
  Handle<R7Texture> mSmaaAreaLookup;
  Handle<R7Texture> mSmaaSearchLookup;
  Handle<Font> mDefaultFont;
  // Keyed by band count. Zero never appears, as GetToonTexture answers it with the white texture.
  std::map<int32_t, R7Texture*> mToonTextures;
};

Resources& Get() {
  static Resources sResources;
  return sResources;
}

// Device objects are made where the device lives: on the render thread when
// it runs, else here.
template <class F>
void RunOnDeviceThread(F&& work) {
  // The captureless lambda becomes a plain function pointer and `work` travels as its argument.
  // Callers capture locals by reference and read results such as `made` straight afterwards, so
  // the work has to be finished when this returns.
  RenderThread::RunOnRenderThread([](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); }, &work);
}

// A 1x1 texture of one colour, registered in the object cache at `name` and
// held locked there for the program's life.
void MakeCachedSolidTexture(HandleLock<R7Texture>& lock, const char* name, const char* debugName, const Color& color) {
  // A filled lock means the texture is registered already, which lets CreateTextures run more than
  // once.
  if (lock.GetHandleObjectInfo()) return;
  HandleTable* table = HandleTable::Get();
  if (!table) return;
  R7Texture* texture = new R7Texture;
  texture->mName = String(debugName);
  bool made = false;
  RunOnDeviceThread([&] { made = texture->CreateSolidColor(color); });
  if (!made) {
    // The table does not know the texture yet, so it has to be destroyed here.
    R7RenderResource::Destroy(texture);
    return;
  }
  lock = table->AddObject(ResourceAddress(name), texture, GetTypeDescription<R7Texture>());
}

// The object behind a handle to a file of the game data, loading it on the
// first request; null when it is missing.
template <class T>
T* Resolve(Handle<T>& handle, const char* fileName) {
  // The name is bound once, while Get runs on every call. After ReleaseTextures has emptied the
  // handle, the next request binds the name again.
  if (!handle.GetHandleObjectInfo()) handle.SetObject(Symbol(fileName));
  T* object = handle.Get();
  return object;
}

// Marks the texture used on each request, not just when it is first loaded, so callers should
// fetch it anew for each use instead of keeping the pointer.
template <class T>
T* ResolveTexture(Handle<T>& handle, const char* fileName) {
  T* object = Resolve(handle, fileName);
  R7RenderResource::MarkUsed(object);
  return object;
}

// A new buffer in an empty slot, created and locked; a failed allocation
// leaves the slot empty. Null also when the slot is filled already.
template <class T>
T* Lock(R7VertexBuffer*& slot, int32_t format, int32_t count) {
  // Callers treat null as nothing to fill, which covers both a slot that is already made and a
  // failed one. That is what makes a repeated Create keep finished buffers and retry the empty
  // slots.
  if (slot) return nullptr;
  slot = new R7VertexBuffer;
  void* data = DynamicDrawData::CreateAndLockVertices(slot, format, count);
  if (!data) {
    R7RenderResource::Destroy(slot);
    // A pointer left here would make the next Create skip the slot and CreateVertexArrays build on
    // a destroyed buffer.
    slot = nullptr;
  }
  return static_cast<T*>(data);
}
// The index counterpart of Lock, with the same meaning of null. Indices are 16 bits wide, so a
// list made here can reach vertices 0 to 65535.
uint16_t* LockIndices(R7IndexBuffer*& slot, int32_t count) {
  if (slot) return nullptr;
  slot = new R7IndexBuffer;
  void* data = DynamicDrawData::CreateAndLockIndices(slot, count);
  if (!data) {
    R7RenderResource::Destroy(slot);
    slot = nullptr;
  }
  return static_cast<uint16_t*>(data);
}
// The slot's type picks the overload; the data pointer is ignored. Each successful Lock or
// LockIndices needs one Finish after the data is written.
void Finish(R7VertexBuffer* slot, void*) { DynamicDrawData::UnlockVertices(slot); }
void Finish(R7IndexBuffer* slot, void*) { DynamicDrawData::UnlockIndices(slot); }

// A default colour or attribute-6 stream of `count` vertices into an empty
// slot; false for another slot or when it could not be made.
bool FillDefaultStream(R7VertexBuffer*& slot, int32_t which, int32_t count) {
  using namespace StaticRenderResources;
  if (which == eVertexBuffer_Color) {
    uint32_t* colors = Lock<uint32_t>(slot, eFormat_Color, count);
    if (!colors) return false;
    // Red, green and blue are zero and the top byte is 255: opaque black for each vertex.
    for (int32_t i = 0; i < count; ++i) colors[i] = 0xFF000000u;
    Finish(slot, colors);
    return true;
  }
  if (which == eVertexBuffer_Float) {
    float* ones = Lock<float>(slot, eFormat_Float, count);
    if (!ones) return false;
    for (int32_t i = 0; i < count; ++i) ones[i] = 1.0f;
    Finish(slot, ones);
    return true;
  }
  return false;
}

void CreateVertexBuffers(Resources& r) {
  using namespace StaticRenderResources;
  R7VertexBuffer** vb = r.mpVertexBuffers;
  FillDefaultStream(vb[eVertexBuffer_Color], eVertexBuffer_Color, kDefaultStreamVertices);
  FillDefaultStream(vb[eVertexBuffer_Float], eVertexBuffer_Float, kDefaultStreamVertices);
  if (float* quad = Lock<float>(vb[eVertexBuffer_Quad], eFormat_Position2DTexCoord, 4)) {
    // Each row of four is a 2D position followed by an equal texture coordinate, running round the
    // unit square: (0,0), (0,1), (1,1), (1,0).
    static const float kQuad[16] = {0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0};
    std::memcpy(quad, kQuad, sizeof kQuad);
    Finish(vb[eVertexBuffer_Quad], quad);
  }
  // Texture v runs against clip-space y: the corner (-1,-1) gets (0,1) and (-1,1) gets (0,0). The
  // corners go round the edge, so a triangle fan, as DrawSmaaPass uses, covers the target.
  if (float* quad = Lock<float>(vb[eVertexBuffer_FullscreenQuad], eFormat_PositionTexCoord3, 4)) {
    // Clip space; the third texture coordinate is the corner number.
    static const float kQuad[24] = {-1, -1, 0.5f, 0, 1, 0, -1, 1, 0.5f, 0, 0, 1,
                                    1,  1,  0.5f, 1, 0, 2, 1, -1, 0.5f, 1, 1, 3};
    std::memcpy(quad, kQuad, sizeof kQuad);
    Finish(vb[eVertexBuffer_FullscreenQuad], quad);
  }
  if (float* cube = Lock<float>(vb[eVertexBuffer_Cube], eFormat_Position, 8)) {
    // The bits of the index choose the signs: 4 for x, 2 for y, 1 for z, so vertex 6 is (1, 1,
    // -1). Both box index lists depend on this numbering.
    for (int32_t i = 0; i < 8; ++i) {
      cube[i * 3 + 0] = (i & 4) ? 1.0f : -1.0f;
      cube[i * 3 + 1] = (i & 2) ? 1.0f : -1.0f;
      cube[i * 3 + 2] = (i & 1) ? 1.0f : -1.0f;
    }
    Finish(vb[eVertexBuffer_Cube], cube);
  }
  // 231 is 11 rings of 21 points. The last point of a ring repeats the first one's angle, so
  // segments close without wrapping the index.
  if (float* sphere = Lock<float>(vb[eVertexBuffer_Sphere], eFormat_Position, 231)) {
    const float pi = 3.14159265358979f;
    float* out = sphere;
    for (int32_t i = 0; i <= 10; ++i) {
      // Runs from 0 at the pole y = 1 to pi at y = -1; ring 5 is the equator. The two pole rings
      // collapse to a single point each.
      const float p = static_cast<float>(i) * pi * 0.1f;
      for (int32_t j = 0; j <= 20; ++j) {
        // One full turn in 20 steps: j = 5 gives a quarter turn and j = 20 a whole one.
        const float t = static_cast<float>(j) * 2.0f * pi * 0.05f;
        *out++ = std::cos(t) * std::sin(p);
        *out++ = std::cos(p);
        *out++ = std::sin(t) * std::sin(p);
      }
    }
    Finish(vb[eVertexBuffer_Sphere], sphere);
  }
  if (float* arrow = Lock<float>(vb[eVertexBuffer_Arrow], eFormat_Position, 14)) {
    const float a = 0.075f;
    // The first two vertices are the shaft, a line from the origin to z = 0.75. The other twelve
    // are four triangles, the sides of a pyramid whose tip is at z = 1, so the two parts need
    // separate draws.
    const float kArrow[42] = {0, 0, 0,     0, 0, 0.75f,
                              -a, -a, 0.75f, -a, a, 0.75f, 0, 0, 1,
                              a, -a, 0.75f,  a, a, 0.75f,  0, 0, 1,
                              -a, a, 0.75f,  a, a, 0.75f,  0, 0, 1,
                              -a, -a, 0.75f, a, -a, 0.75f, 0, 0, 1};
    std::memcpy(arrow, kArrow, sizeof kArrow);
    Finish(vb[eVertexBuffer_Arrow], arrow);
  }
  if (uint8_t* axis = Lock<uint8_t>(vb[eVertexBuffer_Axis], eFormat_PositionColor, 6)) {
    // Copied to the buffer byte for byte, so its 16 bytes must match the PositionColor format:
    // three floats, then the packed colour.
    struct AxisVertex {
      float mPosition[3];
      uint32_t mColor;
    };
    // Red, green and blue lines, red in the colour's low byte.
    const AxisVertex kAxis[6] = {{{1, 0, 0}, 0xFF0000FFu}, {{0, 0, 0}, 0xFF0000FFu}, {{0, 1, 0}, 0xFF00FF00u},
                                 {{0, 0, 0}, 0xFF00FF00u}, {{0, 0, 1}, 0xFFFF0000u}, {{0, 0, 0}, 0xFFFF0000u}};
    std::memcpy(axis, kAxis, sizeof kAxis);
    Finish(vb[eVertexBuffer_Axis], axis);
  }
  if (float* corners = Lock<float>(vb[eVertexBuffer_Corners], eFormat_TexCoord, 4)) {
    // The corners go round the square, which is the order the Quads index pattern 0, 1, 2, 2, 3, 0
    // expects. Create hands both buffers to DynamicDrawData as a pair.
    static const float kCorners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    std::memcpy(corners, kCorners, sizeof kCorners);
    Finish(vb[eVertexBuffer_Corners], corners);
  }
}

void CreateIndexBuffers(Resources& r) {
  using namespace StaticRenderResources;
  R7IndexBuffer** ib = r.mpIndexBuffers;
  if (uint16_t* wire = LockIndices(ib[eIndexBuffer_WireBox], 16)) {
    // Four line strips of four indices. Each strip gives three edges, the first 7-6, 6-2 and 2-3,
    // and together they draw each of the cube's 12 edges once. Run as one strip, the list would
    // add stray lines such as 3-6.
    static const uint16_t kWire[16] = {7, 6, 2, 3, 6, 4, 0, 2, 4, 5, 1, 0, 5, 7, 3, 1};
    std::memcpy(wire, kWire, sizeof kWire);
    Finish(ib[eIndexBuffer_WireBox], wire);
  }
  if (uint16_t* solid = LockIndices(ib[eIndexBuffer_SolidBox], 36)) {
    // Six indices a face, as two triangles. The faces come in the order z = -1, z = 1, y = 1, y =
    // -1, x = -1, x = 1.
    static const uint16_t kSolid[36] = {6, 2, 0, 0, 4, 6, 3, 1, 7, 7, 1, 5, 6, 7, 2, 2, 7, 3,
                                        4, 5, 0, 0, 5, 1, 1, 0, 3, 3, 0, 2, 5, 4, 7, 7, 4, 6};
    std::memcpy(solid, kSolid, sizeof kSolid);
    Finish(ib[eIndexBuffer_SolidBox], solid);
  }
  if (uint16_t* sphere = LockIndices(ib[eIndexBuffer_WireSphere], 800)) {
    uint16_t* out = sphere;
    for (int32_t ring = 0; ring < 10; ++ring) {
      for (int32_t segment = 0; segment < 20; ++segment) {
        const int32_t k = 21 * ring + segment;
        *out++ = static_cast<uint16_t>(k);
        *out++ = static_cast<uint16_t>(k + 1);
        *out++ = static_cast<uint16_t>(k + 1);
        *out++ = static_cast<uint16_t>(k + 22);
      }
    }
    Finish(ib[eIndexBuffer_WireSphere], sphere);
  }
  if (uint16_t* shape = LockIndices(ib[eIndexBuffer_TextBackground], 42)) {
    // Fourteen triangles over 12 vertices. The first ten make a cross, with the centre 3, 4, 7, 8
    // and its four sides; the last four, such as 2, 0, 3, fill the corners between the arms.
    static const uint16_t kShape[42] = {0, 1, 3, 3, 1, 4, 2,  3, 6, 6, 3, 7,  7, 3, 4, 7, 4, 8, 8, 4, 5,
                                        8, 5, 9, 7, 8, 10, 8, 11, 10, 2, 0, 3, 4, 1, 5, 6, 7, 10, 11, 8, 9};
    std::memcpy(shape, kShape, sizeof kShape);
    Finish(ib[eIndexBuffer_TextBackground], shape);
  }
  if (uint16_t* quads = LockIndices(ib[eIndexBuffer_Quads], kQuadListQuads * 6)) {
    uint16_t* out = quads;
    for (int32_t q = 0; q < kQuadListQuads; ++q) {
      // Quad 1 has base 4 and gives 4, 5, 6, 6, 7, 4. The base is cut to 16 bits, so
      // kQuadListQuads may not exceed 16384.
      const uint16_t base = static_cast<uint16_t>(4 * q);
      const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3), base};
      std::memcpy(out, quad, sizeof quad);
      out += 6;
    }
    Finish(ib[eIndexBuffer_Quads], quads);
  }
}

void CreateVertexArrays(Resources& r) {
  using namespace StaticRenderResources;
  struct Source {
    int32_t mVertexBuffer;
    int32_t mIndexBuffer;
  };
  // Rows follow the order of the eVertexArray values, and -1 means drawn without indices. The two
  // box arrays share the cube's vertices and differ only in their index lists.
  static const Source kSources[eVertexArray_Count] = {
      {eVertexBuffer_Quad, -1},        {eVertexBuffer_FullscreenQuad, -1}, {eVertexBuffer_Cube, eIndexBuffer_WireBox},
      {eVertexBuffer_Cube, eIndexBuffer_SolidBox}, {eVertexBuffer_Sphere, eIndexBuffer_WireSphere},
      {eVertexBuffer_Arrow, -1},       {eVertexBuffer_Axis, -1}};
  for (int32_t i = 0; i < eVertexArray_Count; ++i) {
    if (r.mpVertexArrays[i]) continue;
    R7VertexBuffer* vertices = r.mpVertexBuffers[kSources[i].mVertexBuffer];
    R7IndexBuffer* indices = kSources[i].mIndexBuffer >= 0 ? r.mpIndexBuffers[kSources[i].mIndexBuffer] : nullptr;
    // An array is made only when all its buffers exist. Otherwise its slot stays null and a later
    // Create tries it again.
    if (!vertices || (kSources[i].mIndexBuffer >= 0 && !indices)) continue;
    R7VertexArray* array = new R7VertexArray;
    array->ClearStreams(vertices);
    array->SetIndexBuffer(indices);
    r.mpVertexArrays[i] = array;
  }
}

const Color kToonRampStart(0.7f, 0.7f, 0.7f, 1.0f);
const Color kToonRampEnd(1.0f, 1.0f, 1.0f, 1.0f);

}  // namespace

namespace StaticRenderResources {

// May be called apart from Create, which calls it too; textures already registered are kept.
void CreateTextures() {
  Resources& r = Get();
  MakeCachedSolidTexture(r.mWhiteTexture, kWhiteTextureName, "Static White Texture", Color(1, 1, 1, 1));
  MakeCachedSolidTexture(r.mBlackTexture, kBlackTextureName, "Static Black Texture", Color(0, 0, 0, 0));
}

void Create() {
  Resources& r = Get();
  CreateTextures();
  // The buffers have to be filled before CreateVertexArrays, which reads their slots and skips any
  // array whose buffer is still null.
  RunOnDeviceThread([&] {
    CreateVertexBuffers(r);
    CreateIndexBuffers(r);
  });
  CreateVertexArrays(r);
  if (!r.mpSpotLightTexture) {
    R7Texture* texture = new R7Texture;
    texture->mName = String("Static Spot Light White Texture");
    R7SamplerStateBlock sampler;
    sampler.SetField(0, 2);
    sampler.SetField(1, 2);
    sampler.SetField(3, 0);
    sampler.SetField(2, 0);
    texture->mSamplerState = sampler;
    bool made = false;
    RunOnDeviceThread([&] { made = texture->CreateSolidColor(Color(1, 1, 1, 1)); });
    // The slot is filled only on success, so GetSpotLightTexture gives null after a failure and
    // the next Create tries again.
    if (made) {
      r.mpSpotLightTexture = texture;
    } else {
      R7RenderResource::Destroy(texture);
    }
  }
  // Instanced quads and strings of glyphs draw through these two.
  DynamicDrawData::SetSharedBuffers(r.mpIndexBuffers[eIndexBuffer_Quads], r.mpVertexBuffers[eVertexBuffer_Corners]);
}

// Lets go of the cached textures and the font, but not of the spot light and toon textures, which
// are owned here and go in Destroy. With the locks empty, CreateTextures can register the two
// solid textures again.
void ReleaseTextures() {
  Resources& r = Get();
  r.mWhiteTexture = HandleLock<R7Texture>();
  r.mBlackTexture = HandleLock<R7Texture>();
  r.mBumpLightmapLookup = Handle<R7Texture>();
  r.mBeckmannLookup = Handle<R7Texture>();
  r.mRandomLookup = Handle<R7Texture>();
  r.mSmaaAreaLookup = Handle<R7Texture>();
  r.mSmaaSearchLookup = Handle<R7Texture>();
  r.mDefaultFont = Handle<Font>();
}

void Destroy() {
  Resources& r = Get();
  DynamicDrawData::ReleaseAll();
  // Cleared before the buffers go, since DynamicDrawData was given pointers to the quad indices
  // and corner vertices destroyed below.
  DynamicDrawData::SetSharedBuffers(nullptr, nullptr);
  // The arrays go before the vertex and index buffers they refer to. Each slot is nulled so that
  // Create can fill it again.
  for (R7VertexArray*& array : r.mpVertexArrays) {
    R7RenderResource::Destroy(array);
    array = nullptr;
  }
  for (R7VertexBuffer*& buffer : r.mpVertexBuffers) {
    R7RenderResource::Destroy(buffer);
    buffer = nullptr;
  }
  for (R7IndexBuffer*& buffer : r.mpIndexBuffers) {
    R7RenderResource::Destroy(buffer);
    buffer = nullptr;
  }
  R7RenderResource::Destroy(r.mpSpotLightTexture);
  r.mpSpotLightTexture = nullptr;
  for (auto& [bands, texture] : r.mToonTextures) R7RenderResource::Destroy(texture);
  r.mToonTextures.clear();
  ReleaseTextures();
}

// Null for a slot out of range and also for one whose creation failed or has not run, so callers
// must check even with a valid slot.
R7VertexArray* GetVertexArray(int32_t slot) {
  return slot >= 0 && slot < eVertexArray_Count ? Get().mpVertexArrays[slot] : nullptr;
}
R7VertexBuffer* GetVertexBuffer(int32_t slot) {
  return slot >= 0 && slot < eVertexBuffer_Count ? Get().mpVertexBuffers[slot] : nullptr;
}
// Makes a separate stream of `count` vertices with the same contents as the shared colour or float
// stream. It is not stored here, so the caller owns it. Without `updates` no device buffer is
// queued and the stream returns with its CPU copy alone.
R7VertexBuffer* CreateDefaultStream(int32_t slot, int32_t count, RenderFrameUpdateList* updates) {
  if (count < 1 || (slot != eVertexBuffer_Color && slot != eVertexBuffer_Float)) return nullptr;
  auto* stream = new R7VertexBuffer();
  const int32_t stride = DynamicDrawData::SetupVertexFormat(stream, slot == eVertexBuffer_Color ? eFormat_Color : eFormat_Float);
  uint32_t value = 0xFF000000u;
  if (slot == eVertexBuffer_Float) {
    const float one = 1.0f;
    // Copying the bits of 1.0f into the integer lets a single array of 32-bit values serve both
    // formats.
    std::memcpy(&value, &one, sizeof value);
  }
  // One 4-byte value a vertex, as the shared streams hold.
  const std::vector<uint32_t> values(stride == 4 ? static_cast<size_t>(count) : 0, value);
  // A stride other than 4 left the array empty, so it ends in the same failure path as a failed
  // copy, and the stream is destroyed.
  if (values.empty() || !stream->CreateCpuCopy(count, stride, values.data())) {
    R7RenderResource::Destroy(stream);
    return nullptr;
  }
  // Its device buffer comes with the frame's uploads.
  if (updates && stream->HasCpuCopy()) updates->QueueVertexBufferCreate(stream);
  return stream;
}
R7IndexBuffer* GetIndexBuffer(int32_t slot) {
  return slot >= 0 && slot < eIndexBuffer_Count ? Get().mpIndexBuffers[slot] : nullptr;
}

R7Texture* GetStaticWhiteTexture() {
  R7Texture* texture = Get().mWhiteTexture.Get();
  R7RenderResource::MarkUsed(texture);
  return texture;
}
R7Texture* GetSpotLightTexture() { return Get().mpSpotLightTexture; }
R7Texture* GetBumpLightmapLookupTexture() {
  return ResolveTexture(Get().mBumpLightmapLookup, "bumplightmap_lookup.d3dtx");
}
R7Texture* GetBeckmannLookupTexture() { return ResolveTexture(Get().mBeckmannLookup, "beckmann_lookup.d3dtx"); }
R7Texture* GetRandomLookupTexture() { return ResolveTexture(Get().mRandomLookup, "random_lookup.d3dtx"); }
R7Texture* GetSmaaAreaLookupTexture() { return ResolveTexture(Get().mSmaaAreaLookup, "smaa_area_lookup.d3dtx"); }
R7Texture* GetSmaaSearchLookupTexture() {
  return ResolveTexture(Get().mSmaaSearchLookup, "smaa_search_lookup.d3dtx");
}
// Not marked used: the font is a cached resource, not a render resource
// that frames retire, and a release holds every frame built before it.
Font* GetDefaultFont() { return Resolve(Get().mDefaultFont, "default.font"); }

R7Texture* GetToonTexture(RenderFrameUpdateList* updates, int32_t bands) {
  // Zero bands means no ramp: the white texture is used, and nothing is added to the map.
  if (bands == 0) return GetStaticWhiteTexture();
  Resources& r = Get();
  auto found = r.mToonTextures.find(bands);
  if (found != r.mToonTextures.end()) {
    R7RenderResource::MarkUsed(found->second);
    return found->second;
  }
  R7Texture* texture = new R7Texture;
  R7SamplerStateBlock sampler;
  sampler.SetField(0, 0);
  sampler.SetField(1, 0);
  texture->mSamplerState = sampler;
  texture->mName = String("ToonTexture_") + String(std::to_string(bands).c_str());
  // The ramp is made where the device lives: on the frame's update list.
  if (!updates || !updates->QueueGradientFill(texture, kToonRampStart, kToonRampEnd, bands)) {
    // Reached without an update list or when the list refuses the fill. The gradient is then made
    // at once through the device thread instead of with the frame's uploads.
    RunOnDeviceThread([&] { texture->CreateToonGradient(kToonRampStart, kToonRampEnd, bands); });
  }
  // Kept until Destroy, so a band count is built once however many callers ask for it.
  r.mToonTextures[bands] = texture;
  R7RenderResource::MarkUsed(texture);
  return texture;
}

// Writes just the entries whose bit is set in `needed` and leaves the others as they were, so the
// array should be cleared beforehand, for instance with SamplerValueArray::Clear.
void BindLookupTextures(EffectSamplerValue values[kEffectSamplerParameterCount], const EffectParameterMask& needed) {
  struct Lookup {
    int32_t mId;
    R7Texture* (*mpGet)();
  };
  // Holds getters instead of textures, so a lookup file is not loaded until some pass needs it.
  static const Lookup kLookups[] = {{Sampler_sBumpLightmapLookup, &GetBumpLightmapLookupTexture},
                                    {Sampler_sRandomLookup, &GetRandomLookupTexture},
                                    {Sampler_sSMAAAreaLookup, &GetSmaaAreaLookupTexture},
                                    {Sampler_sSMAASearchLookup, &GetSmaaSearchLookupTexture}};
  for (const Lookup& lookup : kLookups) {
    if (!needed.Test(lookup.mId)) continue;
    // The array starts at the first sampler parameter, so the id is made relative to it. The
    // texture may be null when its file is missing, though the kind still says texture.
    EffectSamplerValue& value = values[lookup.mId - eEffectParameter_FirstSampler];
    value.mKind = EffectParameterTable::eBinding_Texture;
    value.mpTexture = lookup.mpGet();
  }
}

// Adds a full-screen draw with the given effect to the pass. It returns null when the pass, the
// effect or the view's heap is missing; those checks come before NewInst, so a failure there
// leaves no half-filled instance in the pass.
RenderInst* DrawSmaaPass(RenderPass* pass, Handle<R7EffectBinary>& binary, const EffectParameterChain& chain,
                         const R7RenderStateBlock& state, int16_t drawWord) {
  if (!pass) return nullptr;
  HandleObjectInfo* info = binary.GetHandleObjectInfo();
  if (!info) return nullptr;
  // Stamped before Get, so a request counts as use even when the effect cannot be resolved this
  // time.
  info->StampLastUsed();
  R7EffectBinary* resolved = binary.Get();  // loads it when it may
  if (!resolved) return nullptr;
  R7RenderResource::MarkUsed(resolved);
  R7Effect* effect = resolved->GetEffect(0, 0xFFFFFFFFu);
  if (!effect) return nullptr;
  RenderView* view = pass->GetOwner();
  LinearHeap* heap = view ? view->GetHeap() : nullptr;
  RenderInst* inst = heap ? pass->NewInst() : nullptr;
  if (!inst) return nullptr;
  inst->mpVertexArray = GetVertexArray(eVertexArray_FullscreenQuad);
  // The fan turns the quad's four corners into the triangles 0, 1, 2 and 0, 2, 3.
  inst->AddDrawRange(heap, D3DPT_TRIANGLEFAN, 0, 2, 1);
  inst->mPassIndex = drawWord;
  inst->mpEffect = effect;
  inst->mRenderState = state;
  // Must follow the copy above, which would otherwise overwrite it; the caller's cull mode is thus
  // ignored.
  inst->mRenderState.SetField(R7RenderStateBlock::eCullMode, 0);

  EffectParameterMask mask;
  mask.Set(BufferCamera);
  mask.Set(BufferObject);
  mask.Set(Sampler_sSMAAAreaLookup);
  mask.Set(Sampler_sSMAASearchLookup);
  // The table comes from the view's heap. If it cannot be made, the instance is still returned,
  // with just the parameters from `chain`.
  if (EffectParameterTable* table = EffectParameterTable::Create(inst->mChain, heap, mask)) {
    if (float* camera = table->GetBlock(BufferCamera)) {
      // The camera of the pass's view, over the pass's viewport and target.
      RenderCameraParams params;
      // Fill comes first so that the pass's viewport and target size, set next, win over whatever
      // the camera supplied. A view without a camera keeps the default parameters but still gets
      // these three.
      if (Camera* seen = view->GetCamera()) params.Fill(*seen);
      params.mViewport = pass->GetViewport();
      params.mTargetWidth = pass->GetTargetWidth();
      params.mTargetHeight = pass->GetTargetHeight();
      SetCameraParameterBuffer(camera, params);
    }
    if (float* world = table->GetBlock(BufferObject)) {
      RenderInst::SetWorldMatrixParams(world, Matrix4(), RenderObjectParams::GetDefault());
    }
    table->SetTexture(Sampler_sSMAAAreaLookup, GetSmaaAreaLookupTexture());
    table->SetTexture(Sampler_sSMAASearchLookup, GetSmaaSearchLookupTexture());
    table->MarkUsed();
  }
  inst->mChain.Merge(heap, chain);
  return inst;
}

// Unlike Lock, this also works on a filled slot: it reuses the buffer object and locks it anew for
// `count` vertices. The format is position only, whatever the slot. The caller writes the data and
// then calls UnlockStaticVertexBuffer with the same slot.
void* CreateStaticVertexBuffer(int32_t slot, int32_t count) {
  if (slot < 0 || slot >= eVertexBuffer_Count || count <= 0) return nullptr;
  R7VertexBuffer*& buffer = Get().mpVertexBuffers[slot];
  if (!buffer) buffer = new R7VertexBuffer;
  return DynamicDrawData::CreateAndLockVertices(buffer, eFormat_Position, count);
}
// Works like CreateStaticVertexBuffer and pairs with UnlockStaticIndexBuffer.
void* CreateStaticIndexBuffer(int32_t slot, int32_t count) {
  if (slot < 0 || slot >= eIndexBuffer_Count || count <= 0) return nullptr;
  R7IndexBuffer*& buffer = Get().mpIndexBuffers[slot];
  if (!buffer) buffer = new R7IndexBuffer;
  return DynamicDrawData::CreateAndLockIndices(buffer, count);
}
void UnlockStaticVertexBuffer(int32_t slot) { DynamicDrawData::UnlockVertices(GetVertexBuffer(slot)); }
void UnlockStaticIndexBuffer(int32_t slot) { DynamicDrawData::UnlockIndices(GetIndexBuffer(slot)); }

}  // namespace StaticRenderResources

// Null before CreateTextures has succeeded and after ReleaseTextures. Its one texel is zero in all
// four channels, alpha included. Unlike the white texture's getter, this one does not mark the
// texture used.
R7Texture* GetStaticBlackTexture() { return Get().mBlackTexture.Get(); }

namespace SamplerValueArray {
// Resets both fields of each entry, so no texture pointer from an earlier use survives.
// BindLookupTextures can then fill in the entries it needs.
void Clear(EffectSamplerValue values[kEffectSamplerParameterCount]) {
  for (int32_t i = 0; i < kEffectSamplerParameterCount; ++i) {
    values[i].mKind = 0;
    values[i].mpTexture = nullptr;
  }
}
}  // namespace SamplerValueArray
