// R7VertexArrayEffectData_D3D: building the streams and the shared declaration.
#include "render/device/R7VertexArrayEffectData_D3D.h"

#include <cstring>
#include <map>

#include "core/Crc.h"
#include "core/StdAllocator.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderDevice.h"

namespace {

constexpr int32_t kMaxElements = 14;  // 13 slots and the end marker

// The cache holds no COM reference of its own: each user holds one, and the entry stays only while
// mUsers is above zero.
struct CacheEntry {
  IDirect3DVertexDeclaration9* mpDeclaration;
  int32_t mUsers;
};
using Cache = std::multimap<uint32_t, CacheEntry, std::less<uint32_t>,
                            StdAllocator<std::pair<const uint32_t, CacheEntry>>>;

// Keyed by CRC in a multimap, because different declarations can share a checksum and must then
// sit side by side.
Cache& GetCache() {
  static Cache sCache;
  return sCache;
}

struct SlotUsage {
  uint8_t mUsage;
  uint8_t mIndex;
};
// Indexed by slot number, so the order is fixed. Texture coordinate indices skip 1: slot 1 gives
// TEXCOORD 0 and slot 9 gives TEXCOORD 2.
constexpr SlotUsage kSlotUsage[kVertexComponentSlots] = {
    {D3DDECLUSAGE_POSITION, 0},     {D3DDECLUSAGE_TEXCOORD, 0}, {D3DDECLUSAGE_NORMAL, 0},
    {D3DDECLUSAGE_BLENDWEIGHT, 0},  {D3DDECLUSAGE_BLENDINDICES, 0}, {D3DDECLUSAGE_COLOR, 0},
    {D3DDECLUSAGE_COLOR, 1},        {D3DDECLUSAGE_TANGENT, 0},  {D3DDECLUSAGE_NORMAL, 1},
    {D3DDECLUSAGE_TEXCOORD, 2},     {D3DDECLUSAGE_TEXCOORD, 3}, {D3DDECLUSAGE_TEXCOORD, 4},
    {D3DDECLUSAGE_TEXCOORD, 5},
};

}  // namespace

const Symbol& R7VertexArrayEffectData_D3D::ClassKey() {
  static const Symbol sKey("R7VertexArrayEffectData_D3D");
  return sKey;
}

// Integer and half-float kinds exist only in fixed widths, so counts round up: three eVTypeS16
// values become SHORT4. Floats map exactly, 3 giving FLOAT1 + 2, which is FLOAT3. 0xFF means no
// match.
uint8_t R7VertexArrayEffectData_D3D::GetDeclarationType(int32_t type, uint32_t count) {
  if (count < 1 || count > 4) return 0xFF;
  const bool small = count <= 2;
  switch (type) {
    case eVTypeFloat: return static_cast<uint8_t>(D3DDECLTYPE_FLOAT1 + (count - 1));
    case eVTypeU8N: return D3DDECLTYPE_UBYTE4N;
    case eVTypeS16N: return small ? D3DDECLTYPE_SHORT2N : D3DDECLTYPE_SHORT4N;
    case eVTypeU16N: return small ? D3DDECLTYPE_USHORT2N : D3DDECLTYPE_USHORT4N;
    case eVTypeU8: return D3DDECLTYPE_UBYTE4;
    case eVTypeS16: return small ? D3DDECLTYPE_SHORT2 : D3DDECLTYPE_SHORT4;
    case eVTypeF16: return small ? D3DDECLTYPE_FLOAT16_2 : D3DDECLTYPE_FLOAT16_4;
    default: return 0xFF;
  }
}

void R7VertexArrayEffectData_D3D::GetSlotUsage(int32_t slot, uint8_t* usage, uint8_t* usageIndex) {
  const SlotUsage u = (slot >= 0 && slot < kVertexComponentSlots) ? kSlotUsage[slot] : SlotUsage{0, 0};
  *usage = u.mUsage;
  *usageIndex = u.mIndex;
}

R7VertexArrayEffectData_D3D::R7VertexArrayEffectData_D3D() = default;

R7VertexArrayEffectData_D3D::~R7VertexArrayEffectData_D3D() {
  if (mpDeclaration) {
    Cache& cache = GetCache();
    auto range = cache.equal_range(mDeclarationCrc);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second.mpDeclaration != mpDeclaration) continue;
      // The entry goes before the last reference is released, so no later lookup can find a dead
      // pointer. Erasing invalidates the iterator, hence the break straight after.
      if (--it->second.mUsers == 0) cache.erase(it);
      break;
    }
    mpDeclaration->Release();
    mpDeclaration = nullptr;
  }
  if (mpIndexBuffer) mpIndexBuffer->Release();
  mpIndexBuffer = nullptr;
  for (int32_t i = 0; i < mStreamCount; ++i) {
    if (mpStreams[i]) mpStreams[i]->Release();
    mpStreams[i] = nullptr;
  }
  mStreamCount = 0;
}

// Returns the stream number for a device buffer. A buffer supplying several slots gets one stream
// and one reference, which the destructor releases.
int32_t R7VertexArrayEffectData_D3D::AddStream(IDirect3DVertexBuffer9* buffer, int32_t stride) {
  for (int32_t i = 0; i < mStreamCount; ++i) {
    if (mpStreams[i] == buffer) return i;
  }
  const int32_t i = mStreamCount++;
  buffer->AddRef();
  mpStreams[i] = buffer;
  mStrides[i] = stride;
  return i;
}

// Needs mKey set beforehand, since it is the slot mask: a key of 5 takes slots 0 and 2.
void R7VertexArrayEffectData_D3D::Build(const R7VertexArray& array) {
  D3DVERTEXELEMENT9 elements[kMaxElements] = {};
  int32_t n = 0;

  if (R7IndexBuffer* indices = array.GetIndexBuffer(); indices && indices->GetDeviceBuffer()) {
    mpIndexBuffer = indices->GetDeviceBuffer();
    mpIndexBuffer->AddRef();
  }
  R7VertexBuffer* main = array.GetMainVertexBuffer();
  // Added ahead of the slot walk, so the main buffer gets stream 0.
  if (main && main->GetDeviceBuffer()) AddStream(main->GetDeviceBuffer(), main->mVertSize);

  for (int32_t slot = 0; slot < kVertexComponentSlots; ++slot) {
    R7VertexBuffer* source = array.mpVertexBuffer[slot];
    if (!source || (mKey & (1u << slot)) == 0 || !source->GetDeviceBuffer()) continue;
    const R7VertexComponent& c = source->mVertexComponents[slot];
    const int32_t stream = AddStream(source->GetDeviceBuffer(), source->mVertSize);
    D3DVERTEXELEMENT9& e = elements[n++];
    e.Stream = static_cast<uint16_t>(stream);
    e.Offset = static_cast<uint16_t>(c.mOffset);
    e.Type = GetDeclarationType(c.mType, c.mCount);
    e.Method = 0;
    GetSlotUsage(slot, &e.Usage, &e.UsageIndex);
    // With a main buffer, its stream repeats per instance and the others advance per instance;
    // without one, every stream used has the plain frequency 1.
    if (main) mFrequencies[stream] = source == main ? kFrequencyIndexedData : kFrequencyInstanceData;
    else mFrequencies[stream] = 1;
  }

  // By stream, then offset: at most 13 elements, an insertion sort.
  for (int32_t i = 1; i < n; ++i) {
    // Sorting gives equal layouts equal bytes whatever slots they came from, so they can share a
    // declaration. Stream and offset pairs (1,0), (0,12), (0,0) become (0,0), (0,12), (1,0).
    const D3DVERTEXELEMENT9 e = elements[i];
    int32_t j = i;
    for (; j > 0 && (elements[j - 1].Stream > e.Stream ||
                     (elements[j - 1].Stream == e.Stream && elements[j - 1].Offset > e.Offset));
         --j)
      elements[j] = elements[j - 1];
    elements[j] = e;
  }
  // Written after the sort so that it stays last; the checksum and the comparison below leave it
  // out.
  elements[n] = D3DDECL_END;
  const uint32_t bytes = static_cast<uint32_t>(n) * sizeof(D3DVERTEXELEMENT9);
  mDeclarationCrc = CRC32(0, elements, bytes);

  Cache& cache = GetCache();
  auto range = cache.equal_range(mDeclarationCrc);
  for (auto it = range.first; it != range.second; ++it) {
    D3DVERTEXELEMENT9 stored[kMaxElements] = {};
    uint32_t count = 0;
    // A null array asks only for the count, which includes the end marker, hence n + 1. A match
    // also proves that stored is large enough.
    if (FAILED(it->second.mpDeclaration->GetDeclaration(nullptr, &count)) || count != static_cast<uint32_t>(n) + 1)
      continue;
    it->second.mpDeclaration->GetDeclaration(stored, &count);
    // An equal checksum is only a hint; the bytes decide.
    if (std::memcmp(stored, elements, bytes) != 0) continue;
    mpDeclaration = it->second.mpDeclaration;
    mpDeclaration->AddRef();
    // The reference and the user count rise together, as the destructor lowers both.
    ++it->second.mUsers;
    return;
  }

  IDirect3DDevice9* device = RenderDevice::GetDevice();
  IDirect3DVertexDeclaration9* declaration = nullptr;
  // On failure nothing enters the cache, while the streams and index buffer stay held until
  // destruction.
  if (!device || FAILED(device->CreateVertexDeclaration(elements, &declaration)) || !declaration) return;
  mpDeclaration = declaration;
  // The reference from creation belongs to this first user, so no AddRef is needed.
  cache.emplace(mDeclarationCrc, CacheEntry{declaration, 1});
}

// Counts distinct live declarations, not their users.
int32_t VertexDeclarationCache::GetCount() { return static_cast<int32_t>(GetCache().size()); }
